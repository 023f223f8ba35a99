#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the code page of description, trace and crash-recovery files written on Windows.
// Characters it cannot hold are written as '?'. The five bytes that 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the control characters of the same value, so that a
// read and a write keep every byte.
QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);
QString fromCp1252(const char* bytes, qsizetype length);
// One character as one byte ('?' when it has no 1252 form).
char charToCp1252(QChar c);

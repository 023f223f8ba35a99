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

// A text for a file that people and other programs read as Windows-1252: the text as 1252 when
// the code page holds every character of it, else as UTF-8 (an Ohm sign stays an Ohm sign). The
// reader tells the two apart: 1252 text with a byte above 0x7F is practically never valid UTF-8.
QByteArray toCp1252OrUtf8(const QString& text);
QString fromCp1252OrUtf8(const QByteArray& bytes);

// A file path in a field of such a file. A path the code page cannot hold (a folder named in
// another script) is written as UTF-8 rather than cut to '?'; the Windows-1252 text of a real path
// is practically never valid UTF-8 with a byte above 0x7F, which tells the reader which it is.
QByteArray pathToCp1252(const QString& path);
QString pathFromCp1252(const QByteArray& bytes);

#pragma once

#include <QByteArray>
#include <QList>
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
// reader tells the two apart by whether the bytes are valid UTF-8; the rare 1252 text that is
// goes as UTF-8 too, so that every text reads back as it was written.
QByteArray toCp1252OrUtf8(const QString& text);
QString fromCp1252OrUtf8(const QByteArray& bytes);

// A file path in a field of such a file. A path the code page cannot hold (a folder named in
// another script) is written as UTF-8 rather than cut to '?'; the Windows-1252 text of a real path
// is practically never valid UTF-8 with a byte above 0x7F, which tells the reader which it is.
QByteArray pathToCp1252(const QString& path);
QString pathFromCp1252(const QByteArray& bytes);

// While one lives, the characters the 1252 helpers above write as '?' are noted under the field
// being written (Cp1252Field), so a writer can tell what a file could not keep. Recorders nest:
// what an inner one saw goes on to the outer one when it ends.
class Cp1252Unkept {
public:
    struct Loss {
        QString field;
        QString chars;
    };
    Cp1252Unkept();
    ~Cp1252Unkept();
    Cp1252Unkept(const Cp1252Unkept&) = delete;
    Cp1252Unkept& operator=(const Cp1252Unkept&) = delete;

    const QList<Loss>& losses() const { return m_losses; }
    void note(const QString& field, QChar c);
    // '"Ω" in the title is stored as "?"' for every field; empty when nothing was lost.
    QString summary() const;

private:
    QList<Loss> m_losses;
    Cp1252Unkept* m_outer = nullptr;
};

// Names the field the helpers write while it lives ("the title"); unnamed texts count as "the
// description".
class Cp1252Field {
public:
    explicit Cp1252Field(const QString& name);
    ~Cp1252Field();
    Cp1252Field(const Cp1252Field&) = delete;
    Cp1252Field& operator=(const Cp1252Field&) = delete;

private:
    QString m_outer;
};

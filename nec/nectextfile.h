#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A text file opened for reading NEC cards line by line. The whole file is held in memory and
// read as UTF-8 when it is valid UTF-8 with some letter beyond ASCII, else one character per byte
// (Windows-1252). Positions are 1-based byte positions, as the card readers
// note and restore them.
//
// A line ends at CR LF, at a lone CR or at a lone LF, so that a deck reads the same whatever line
// ends it was saved with.
class NecTextFile {
public:
    // Reads the file; false with errNo and errText set when it cannot be read.
    bool open(const QString& path, int32_t& errNo, QString& errText);
    // Takes the bytes of a file already read.
    void openBytes(const QByteArray& bytes);
    void close();

    bool isOpen() const { return m_open; }
    bool atEnd() const { return !m_open || m_pos >= m_bytes.size(); }
    // Position of the next byte to be read, 1 at the start.
    int64_t position() const { return m_pos + 1; }
    // Moves to a 1-based position; positions past the end mean the end.
    void seek(int64_t position);
    // The next line without its line end. Raises error 62 (input past end of file) at the end.
    QString readLine();
    // Whether the file starts with UTF-8's byte-order mark, which the lines are read without.
    bool isUtf8() const { return m_utf8; }
    bool hasByteOrderMark() const { return m_utf8 && m_bytes.startsWith("\xEF\xBB\xBF"); }

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    bool m_open = false;
    bool m_utf8 = false;
};

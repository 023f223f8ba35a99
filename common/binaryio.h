#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Field-by-field little-endian writing and reading of binary files and records. Texts are
// Windows-1252, one byte a character. Reading past the end raises run-time error 62 (input past
// end of file) instead of returning garbage; remaining() lets readers check a length before they
// trust it.
class BinaryWriter {
public:
    void putInt16(int16_t v);
    void putInt32(int32_t v);
    void putInt64(int64_t v);
    void putFloat(float v);
    void putDouble(double v);
    void putBytes(const QByteArray& bytes);
    // Exactly width bytes: the text in Windows-1252, blank-padded or cut.
    void putFixedText(const QString& text, int width);

    const QByteArray& bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

private:
    template <typename U>
    void putLE(U v);
    QByteArray m_bytes;
};

class BinaryReader {
public:
    explicit BinaryReader(const QByteArray& bytes, qsizetype start = 0);

    int16_t getInt16();
    int32_t getInt32();
    int64_t getInt64();
    float getFloat();
    double getDouble();
    QByteArray getBytes(qsizetype n);
    // width bytes as text (Windows-1252), kept at full width.
    QString getFixedText(int width);

    qsizetype pos() const { return m_pos; }
    void seek(qsizetype pos);
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    template <typename U>
    U getLE();
    void need(qsizetype n) const;
    QByteArray m_bytes;
    qsizetype m_pos;
};

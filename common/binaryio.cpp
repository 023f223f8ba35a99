/*
 * Converts numbers and fixed-width text to and from a little-endian byte sequence. The writer
 * appends, while the reader moves a position forward and checks bounds before it takes bytes.
 * Fields carry no tags or lengths, so they must be read in the order and widths in which they were
 * written.
 */
#include "common/binaryio.h"

#include "common/cp1252.h"
#include "common/fixedtext.h"
#include "common/vberror.h"

#include <bit>
#include <cstring>

template <typename U>
void BinaryWriter::putLE(U v) {
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        // Lowest byte first on every host: 0x1234 is stored as 34 12.
        m_bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

void BinaryWriter::putInt16(int16_t v) {
    putLE(static_cast<uint16_t>(v));
}
void BinaryWriter::putInt32(int32_t v) {
    putLE(static_cast<uint32_t>(v));
}
void BinaryWriter::putInt64(int64_t v) {
    putLE(static_cast<uint64_t>(v));
}
void BinaryWriter::putFloat(float v) {
    // Copies the bit pattern, so no numeric conversion alters the value.
    putLE(std::bit_cast<uint32_t>(v));
}
void BinaryWriter::putDouble(double v) {
    putLE(std::bit_cast<uint64_t>(v));
}
void BinaryWriter::putBytes(const QByteArray& bytes) {
    m_bytes.append(bytes);
}
void BinaryWriter::putFixedText(const QString& text, int width) {
    m_bytes.append(toCp1252(fitFixedText(text, width)));
}

BinaryReader::BinaryReader(const QByteArray& bytes, qsizetype start)
    : m_bytes(bytes), m_pos(start) {
    // A start equal to the size is accepted and leaves nothing to read.
    if (start < 0 || start > bytes.size()) {
        raiseError(vberr::InputPastEnd);
    }
}

void BinaryReader::need(qsizetype n) const {
    // Comparing with the remainder avoids the overflow that adding a huge n to the position could
    // cause.
    if (n < 0 || n > remaining()) {
        raiseError(vberr::InputPastEnd);
    }
}

template <typename U>
U BinaryReader::getLE() {
    need(static_cast<qsizetype>(sizeof(U)));
    U v = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        // Going through unsigned char stops a byte such as 0x80 from sign-extending over the
        // higher bytes.
        v |= static_cast<U>(static_cast<unsigned char>(m_bytes[m_pos + static_cast<qsizetype>(i)]))
             << (8 * i);
    }
    m_pos += static_cast<qsizetype>(sizeof(U));
    return v;
}

int16_t BinaryReader::getInt16() {
    return static_cast<int16_t>(getLE<uint16_t>());
}
int32_t BinaryReader::getInt32() {
    return static_cast<int32_t>(getLE<uint32_t>());
}
int64_t BinaryReader::getInt64() {
    return static_cast<int64_t>(getLE<uint64_t>());
}
float BinaryReader::getFloat() {
    return std::bit_cast<float>(getLE<uint32_t>());
}
double BinaryReader::getDouble() {
    return std::bit_cast<double>(getLE<uint64_t>());
}

QByteArray BinaryReader::getBytes(qsizetype n) {
    need(n);
    QByteArray out = m_bytes.mid(m_pos, n);
    m_pos += n;
    return out;
}

QString BinaryReader::getFixedText(int width) {
    // Width counts bytes, which match characters because CP1252 is a single-byte encoding.
    return fromCp1252(getBytes(width));
}

void BinaryReader::seek(qsizetype pos) {
    if (pos < 0 || pos > m_bytes.size()) {
        raiseError(vberr::InputPastEnd);
    }
    m_pos = pos;
}

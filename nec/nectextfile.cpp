/*
 * Holds a whole text file in memory and hands it out line by line, decoded as UTF-8 or
 * Windows-1252. The decoding is settled once, when the bytes are taken in; readLine and seek then
 * share one byte offset that counts from 0, although positions count from 1.
 */
#include "nec/nectextfile.h"

#include "common/cp1252.h"
#include "common/fileread.h"
#include "common/vberror.h"

#include <QStringDecoder>

bool NecTextFile::open(const QString& path, int32_t& errNo, QString& errText) {
    close();
    errNo = 0;
    errText.clear();
    QByteArray bytes;
    const UserFileCheck read = ReadUserFile(path, UserFileKind::Description, bytes);
    if (!read.ok()) {
        errNo = read.vbErrorNumber();
        errText = read.refused() ? UserFileMessage(path, read) : vbErrorText(errNo);
        return false;
    }
    openBytes(bytes);
    return true;
}

void NecTextFile::openBytes(const QByteArray& bytes) {
    m_bytes = bytes;
    m_pos = 0;
    m_open = true;
    // A deck saved as UTF-8 ("Dipôle 50 Ω") reads as such; Windows-1252 text with a letter above
    // 127 is hardly ever valid UTF-8, so every other file is read as Windows-1252.
    m_utf8 = false;
    // Pure ASCII never reaches the decoder and leaves m_utf8 false, which does no harm as both
    // decodings give the same text.
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder.decode(bytes);
            m_utf8 = !decoder.hasError();
            break;
        }
    }
}

void NecTextFile::close() {
    m_bytes.clear();
    m_pos = 0;
    m_open = false;
}

void NecTextFile::seek(int64_t position) {
    if (position < 1) {
        position = 1;
    }
    m_pos = position - 1 > m_bytes.size() ? m_bytes.size() : static_cast<qsizetype>(position - 1);
}

QString NecTextFile::readLine() {
    if (atEnd()) {
        throw VBError(vberr::InputPastEnd);
    }
    const qsizetype n = m_bytes.size();
    // The mark is skipped at offset 0 only, so a seek back to position 1 passes over it again.
    if (m_pos == 0 && m_utf8 && m_bytes.startsWith("\xEF\xBB\xBF")) {
        m_pos = 3;
    }
    const qsizetype start = m_pos;
    qsizetype end = start;
    while (end < n && m_bytes[end] != '\r' && m_bytes[end] != '\n') {
        ++end;
    }
    m_pos = end;
    if (m_pos < n) {
        const bool cr = m_bytes[m_pos] == '\r';
        ++m_pos;
        // CR LF counts as one line end; without this step the LF would yield an extra empty line.
        if (cr && m_pos < n && m_bytes[m_pos] == '\n') {
            ++m_pos;
        }
    }
    if (m_utf8) {
        return QString::fromUtf8(m_bytes.constData() + start, end - start);
    }
    return fromCp1252(m_bytes.constData() + start, end - start);
}

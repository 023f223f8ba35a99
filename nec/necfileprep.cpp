#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/sessionlog.h"
#include "common/vberror.h"
#include "nec/neccardreader.h"
#include "nec/necdecktranslator.h"
#include "nec/nectextfile.h"

#include <QFileInfo>

namespace {

inline constexpr int kTitleWidth = 30;

// The bytes of a file; raises the file error when it cannot be read.
QByteArray readSource(const QString& path) {
    QByteArray bytes;
    const UserFileCheck read = ReadUserFile(path, UserFileKind::Description, bytes);
    if (!read.ok()) {
        raiseError(read.vbErrorNumber(), read.refused() ? UserFileMessage(path, read) : QString(),
                   path);
    }
    return bytes;
}

// Writes the whole copy before it replaces an older one.
void writeCopy(const QString& path, const QByteArray& bytes) {
    QString err;
    if (!SaveWholeFile(path, bytes, &err)) {
        raiseError(vberr::PathFileAccess, err, path);
    }
}

}  // namespace

void NecDeckTranslator::ConvertUnixLineEnds(const QString& sourcePath, const QString& destPath,
                                            bool& converted) {
    converted = false;
    const QByteArray text = readSource(sourcePath);
    if (text.isEmpty()) {
        return;
    }
    const qsizetype firstLf = text.indexOf('\n');
    if (firstLf < 0) {
        writeCopy(destPath, text);
        converted = true;
        return;
    }
    if (firstLf > 0 && text[firstLf - 1] == '\r') {
        return;
    }
    QByteArray out;
    out.reserve(text.size() + (text.size() + 25) / 50);
    qsizetype start = 0;
    for (qsizetype lf = firstLf; lf >= 0; lf = text.indexOf('\n', start)) {
        out.append(text.constData() + start, lf - start);
        if (lf == 0 || text[lf - 1] != '\r') {
            out.append('\r');
        }
        out.append('\n');
        start = lf + 1;
    }
    out.append(text.constData() + start, text.size() - start);
    while (!out.isEmpty() && out.back() == ' ') {
        out.chop(1);
    }
    writeCopy(destPath, out);
    converted = true;
}

QString NecDeckTranslator::ReadNecComments(const QString& path, NecTextFile* file,
                                           int64_t& firstCardPos, QString& title,
                                           int32_t& lineCounter) {
    NecTextFile own;
    NecTextFile* in = file;
    if (!in) {
        if (!QFileInfo(path).isFile()) {
            return QString();
        }
        int32_t errNo = 0;
        QString errText;
        if (!own.open(path, errNo, errText)) {
            LogLine(QStringLiteral("** Error %1 reading comments of %2: %3")
                        .arg(errNo)
                        .arg(path, errText));
            firstCardPos = 1;
            return QString();
        }
        in = &own;
    }
    firstCardPos = 1;
    QString result;
    if (!in->isOpen()) {
        return result;
    }
    NecCardReader reader;
    QStringList lines;
    bool haveTitle = false;
    QString line;
    QString mnemonic;
    VArray<float, 1> values;
    VArray<QString, 1> texts;
    int32_t fieldCount = 0;
    while (!in->atEnd()) {
        const int64_t pos = in->position();
        try {
            reader.ReadCard(*in, line, mnemonic, values, texts, fieldCount, lineCounter, false,
                            QStringLiteral("ALL"));
        } catch (const VBError&) {
            break;
        }
        if (mnemonic.isEmpty()) {
            continue;
        }
        if (mnemonic == QLatin1String("CM") || mnemonic == QLatin1String("CE")) {
            if (!haveTitle) {
                if (!line.isEmpty()) {
                    title = line.left(kTitleWidth);
                    haveTitle = true;
                }
            } else {
                lines.append(line);
            }
            continue;
        }
        firstCardPos = pos;
        if (!lines.isEmpty()) {
            qsizetype used = lines.size();
            while (used > 0 && lines[used - 1].isEmpty()) {
                --used;
            }
            if (used > 0) {
                lines.resize(used);
            }
            result = JoinCommentLines(lines);
        }
        break;
    }
    return result;
}

QString NecDeckTranslator::JoinCommentLines(const QStringList& lines) {
    static const QString crlf = QStringLiteral("\r\n");
    QString text;
    bool paragraphStart = true;
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            text += crlf + crlf;
            paragraphStart = true;
        } else if (paragraphStart) {
            text += line;
            paragraphStart = false;
        } else {
            text += QLatin1Char(' ') + line;
        }
        text += crlf;
    }
    return text;
}

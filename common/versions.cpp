/*
 * Converts program versions between three integers, a single code and text, and judges an engine's
 * answer to the version query. GetVersionText and VersionCodeToText split their input and leave
 * the wording to FormatVersion, so the letter form is built in one place. ReadVersionAnswer
 * decodes the answer file, and EngineAccepts compares its two codes with a required one.
 * ProgramStamp and IsProgramStamp share one layout and must change together.
 */
#include "common/versions.h"

#include "common/cp1252.h"
#include "common/filehelpers.h"

#include "common/startvalues.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Parses in 64 bits and then checks the range, so a number too large for int32_t fails instead of
// wrapping. out is written only on success.
bool parsePart(const QString& text, int32_t& out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

// Builds the value from the highest byte down: 7C 17 00 00 gives 0x177C, or 6012. The unsigned
// char cast stops bytes from 0x80 up from sign-extending over the others. The caller must ensure
// that four bytes exist at offset.
int32_t le32(const QByteArray& bytes, qsizetype offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t GetVersionCode() {
    // Minor must stay below 1000 and revision below 10000, or one field spills into the next;
    // 7.0.0 gives 70000000.
    return kPgmMajor * 10000000 + kPgmMinor * 10000 + kPgmRevision;
}

QString FormatVersion(int32_t major, int32_t minor, int32_t revision, bool letterForm,
                      bool withRevision) {
    QString text;
    if (major != 0 || !letterForm) {
        text = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    } else {
        // The thousands of the revision choose the letter and are then removed from it: minor 71
        // with revision 2345 gives "C7.1.345" when the revision is shown.
        const int32_t f = revision / 1000;
        QChar letter(QLatin1Char('A').unicode() + f);
        if (f == 9) {
            // From 9000 on, the hundreds choose the letter too: 9050 gives J with revision 50,
            // 9512 gives O with revision 12.
            const int32_t g = (revision - 9000) / 100;
            revision = (revision - 9000) % 100;
            if (g > 0) {
                letter = QChar(QLatin1Char('J').unicode() + g);
            }
        } else {
            revision -= 1000 * f;
        }
        const QString digits = QString::number(minor);
        text =
            QString(letter) + digits.left(digits.size() - 1) + QLatin1Char('.') + digits.right(1);
    }
    if (withRevision) {
        text += QLatin1Char('.') + QString::number(revision);
    }
    return text;
}

bool ParseVersionText(const QString& text, int32_t& major, int32_t& minor, int32_t& revision) {
    const qsizetype d1 = text.indexOf(QLatin1Char('.'));
    if (d1 < 0) {
        return false;
    }
    const qsizetype d2 = text.indexOf(QLatin1Char('.'), d1 + 1);
    if (d2 < 0) {
        return false;
    }
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    if (!parsePart(text.left(d1), a) || !parsePart(text.mid(d1 + 1, d2 - d1 - 1), b) ||
        !parsePart(text.mid(d2 + 1), c)) {
        return false;
    }
    major = a;
    minor = b;
    revision = c;
    return true;
}

QString GetVersionText(bool letterForm, bool withRevision, bool fromText, const QString& text) {
    if (!fromText) {
        return FormatVersion(kPgmMajor, kPgmMinor, kPgmRevision, letterForm, withRevision);
    }
    if (text.isEmpty()) {
        return QString();
    }
    // With the revision wanted, only text that starts with 0 and is asked for in letter form is
    // reformatted: "0.71.2345" becomes "C7.1.345". Other text is returned without being parsed.
    if (withRevision && (!text.startsWith(QLatin1Char('0')) || !letterForm)) {
        return text;
    }
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    if (!ParseVersionText(text, major, minor, revision)) {
        return QString();
    }
    return FormatVersion(major, minor, revision, letterForm, withRevision);
}

QString PgmVersionText() {
    return GetVersionText(true, false, false, QString());
}

QString ProgramStamp() {
    const QDateTime now = QDateTime::currentDateTime();
    return startValues().PgmName + QStringLiteral(" v. ") + PgmVersionText() +
           QStringLiteral("  ") + now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QLocale::system().toString(now.time(), QLocale::LongFormat);
}

bool IsProgramStamp(const QString& text) {
    // The name is escaped because it may hold characters special to a pattern. The version is any
    // run of non-blanks, so stamps of other versions match too; the time is left open because its
    // format follows the system locale.
    const QRegularExpression stamp(QStringLiteral("^") +
                                   QRegularExpression::escape(startValues().PgmName) +
                                   QStringLiteral(" v\\. \\S+  \\d{4}-\\d{2}-\\d{2} \\S.*$"));
    return stamp.match(text).hasMatch();
}

QString VersionCodeToText(int32_t code) {
    if (code == 0) {
        return QString();
    }
    // Padding to nine digits keeps the cuts in place: 712345 becomes "000712345", which splits
    // into 0, 71 and 2345 and reads "C7.1.345".
    const QString digits = QStringLiteral("%1").arg(code, 9, 10, QLatin1Char('0'));
    return FormatVersion(digits.left(2).toInt(), digits.mid(2, 3).toInt(), digits.mid(5, 4).toInt(),
                         true, true);
}

QString AddVersionFolder(const QString& path, bool withBackslash) {
    QString p = StripTrailingBackslash(path);
    if (!p.endsWith(kVersionFolderName, Qt::CaseInsensitive)) {
        p += QLatin1Char('/') + kVersionFolderName;
    }
    return withBackslash ? AddTrailingBackslash(p) : p;
}

bool ReadVersionAnswer(const QString& path, VersionAnswer& answer, int32_t& errNo,
                       QString& errText) {
    // Reset first, so a failed read leaves no figures from an earlier answer and a 28-byte file
    // leaves memThird at 0.
    answer = VersionAnswer{};
    if (!QFileInfo(path).isFile()) {
        errNo = 53;
        errText = QStringLiteral("File not found: ") + path;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errNo = 75;
        errText = QStringLiteral("Path/File access error: ") + path;
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 20) {
        errNo = 62;
        errText = QStringLiteral("Input past end of file: ") + path;
        return false;
    }
    answer.rawText = fromCp1252(bytes.left(12));
    answer.oldestCode = le32(bytes, 12);
    answer.compatCode = le32(bytes, 16);
    // The figures are there only in longer answers; each is read while the file holds it.
    if (bytes.size() > 21) {
        if (bytes.size() >= 24) {
            answer.memTotalMB = le32(bytes, 20);
        }
        if (bytes.size() >= 28) {
            answer.memAvailMB = le32(bytes, 24);
        }
        if (bytes.size() >= 32) {
            answer.memThird = le32(bytes, 28);
        }
    }
    return true;
}

QString VersionTextOfAnswer(const QString& rawText, int32_t& platform) {
    platform = 0;
    QString text = rawText.trimmed();
    const qsizetype first = text.indexOf(QLatin1Char('/'));
    if (first >= 0) {
        const qsizetype second = text.indexOf(QLatin1Char('/'), first + 1);
        if (second > first + 1) {
            bool ok = false;
            // "7.0.1/1/" gives platform 1 and "7.0.1 (x64)". A marker that is no number leaves
            // platform 0, but the text is still cut at the first slash.
            const int v = text.mid(first + 1, second - first - 1).trimmed().toInt(&ok);
            if (ok) {
                platform = v;
            }
            text = text.left(first);
        }
    }
    text += platform == 1 ? QStringLiteral(" (x64)") : QStringLiteral(" (x86)");
    while (!text.isEmpty() && text.back() == QLatin1Char(' ')) {
        text.chop(1);
    }
    return text;
}

int32_t RequiredEngineCode(int32_t engineIndex) {
    switch (engineIndex) {
        case 1:
            return 6012;
        case 2:
            return 16012;
        case 3:
        case 4:
        case 7:
            return 6005;
        default:
            // With 0, EngineAccepts still needs oldestCode at or below 0 and compatCode at or
            // above 0.
            return 0;
    }
}

int32_t RequiredLibCode(int32_t libNo) {
    switch (libNo) {
        case 1:
            return 6012;
        case 2:
        case 3:
            return 6002;
        default:
            return 0;
    }
}

QString LibFileName(int32_t libNo) {
    switch (libNo) {
        case 1:
            return QStringLiteral("QXWf17.so");
        case 2:
            return QStringLiteral("QXWf27.so");
        case 3:
            return QStringLiteral("QXWf37.so");
        default:
            return QString();
    }
}

bool EngineAccepts(int32_t requiredCode, const VersionAnswer& answer) {
    // Both limits are inclusive: with oldest 6005 and compatibility 6012, a required 6012 is
    // accepted and 6013 is refused.
    return answer.compatCode >= requiredCode && requiredCode >= answer.oldestCode;
}

/*
 * Looks up hand-written options in an INI file and turns them into typed values.
 * GetSpecialOptionOf takes an option's default, type and range from the table and passes them
 * through GetSpecialOption to ReadIniOption, which has ReadIniString read the file and walk it
 * with an IniLineReader. The text comes back in a NUL-closed buffer, is cut by TrimAtNull and, for
 * numbers, checked by QualData. The reader moves forward, apart from one step back at a section's
 * end, so the section has to be found before its key is looked for.
 */
#include "common/tarvoini.h"

#include "common/cp1252.h"
#include "common/fileread.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"

#include <QStringDecoder>

namespace {

QStringList splitLines(const QString& text) {
    QString t = text;
    // The pair has to go first: replacing single CRs before it would turn each CR LF into two line
    // breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

using namespace QualDataType;
using namespace QualBoundCode;

const VVariant kNone;

QList<SpecialOptionSpec> buildTable() {
    auto text = [](const char* key, VVariant def = VVariant(), bool upper = false) {
        return SpecialOptionSpec{key, def, Text, None, kNone, kNone, upper};
    };
    // A default is given back without a range check, so it may lie outside its own rule: MaxRamMB
    // defaults to 0 under Positive, and 2DDataBoxDispFontSize to 0 under Between with 4 and 30.
    auto num = [](const char* key, VVariant def, int16_t type, int16_t rule,
                  VVariant b1 = VVariant(), VVariant b2 = VVariant()) {
        return SpecialOptionSpec{key, def, type, rule, b1, b2, false};
    };
    return {
        text("EnableNegRLC"),
        text("EnableNegLC"),
        text("WriteCMADiag"),
        num("WSPad", int32_t(0), Int32, NonNegative),
        num("MaxRamMB", int32_t(0), Int32, Positive),
        text("QXNIF5", "QXN5.NEC"),
        text("QXNIF", "QX.NEC"),
        text("QXNOF5", "NEC5.OUT"),
        text("QXNOF", "NEC.OUT"),
        num("WireInfoDist", int32_t(3), Int32, AtLeast, int32_t(-1)),
        text("SDCLog"),
        text("PrinterMargin"),
        text("WriteQXCalcDiagI"),
        text("Analyze"),
        text("NECRadials"),
        text("SaveQXCalcIO"),
        text("SDCOptRunTimeQuery"),
        num("MaxNFSteps", int32_t(100000), Int32, AtLeast, int32_t(100000)),
        num("CalcProgReduction", int32_t(0), Int32, ZeroToLimit, int32_t(3)),
        num("PlotTextSizePct", 8.75f, Single, Between, 1.0f, 50.0f),
        num("VAObjTextSizePct", 5.0f, Single, Between, 1.0f, 50.0f),
        num("SDC0LenTolPct", 15.0f, Single, Positive),
        text("QXSDCC"),
        text("SDCSLPosCk"),
        text("dBuVperM"),
        text("PeakNFVals"),
        num("SrcZSigDig", int16_t(4), Int16, Between, int16_t(3), int16_t(7)),
        num("MaxGLCLines", int16_t(50), Int16, AtLeast, int16_t(10)),
        text("ForceGndCalc"),
        text("FFPhase"),
        text("AltFont"),
        text("NEC45Cat"),
        text("WriteMonInfo"),
        num("2DDataBoxDispFontSize", 0.0f, Single, Between, 4.0f, 30.0f),
        text("2DPolLines"),
        num("MaxSLTRows", int16_t(15), Int16, AtLeast, int16_t(2)),
        text("CursorBorder"),
        num("MaxCMWidth", int32_t(75), Int32, None),
        text("QXETWK"),
        text("Util"),
        text("ButtonFontName"),
        num("ButtonFontSize", 0.0f, Single, Positive),
        text("NoUnixCk", VVariant(), true),
        text("PrDataLineSp", "1.1"),
        text("GNFile"),
        text("S1PZ0", VVariant(), true),
        text("S1PParamType", "S", true),
        text("S1PFormat", "MA", true),
        num("x64MinUnusedRAMMB", int32_t(1024), Int32, NonNegative),
        num("x64MaxUsedAvailRAMPct", 100.0f, Single, ZeroToLimit, 100.0f),
        num("x64MaxUsedRAMPct", 75.0f, Single, ZeroToLimit, 100.0f),
        text("SinglePrecision", VVariant(), true),
        text("RWQX1", VVariant(), true),
        text("ReadTmp", VVariant(), true),
        text("ReadEN", VVariant(), true),
    };
}

}  // namespace

// ---- Line reader -------------------------------------------------------------------------------

bool IniLineReader::readFile(const QString& path, QStringList& lines, int32_t& errNo) {
    lines.clear();
    QByteArray bytes;
    const UserFileCheck read = ReadUserFile(path, UserFileKind::Settings, bytes);
    if (!read.ok()) {
        // What is no file at all counts as no file.
        errNo = read.error == UserFileError::Missing || read.error == UserFileError::NotRegular
                    ? 53
                    : 75;
        return false;
    }
    // Stateless makes a sequence cut off at the end of the file an error as well, so such a file
    // is read as Windows-1252. Decoding runs when the result becomes a QString, so hasError has to
    // be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        text = fromCp1252(bytes);
    }
    // A byte order mark left in place would stand before the "[" of a header on the first line,
    // and headerName would not recognise it.
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    lines = splitLines(text);
    return true;
}

QString IniLineReader::headerName(const QString& line, bool& isHeader) {
    isHeader = false;
    // A value that holds brackets (AltFont=[x]) is no header: a header begins with its "[".
    if (!line.startsWith(QLatin1Char('['))) {
        return QString();
    }
    const qsizetype close = line.indexOf(QLatin1Char(']'), 1);
    if (close < 0) {
        return QString();
    }
    isHeader = true;
    return line.mid(1, close - 1).trimmed();
}

QString IniLineReader::NextIniDataLine(bool allowHeaders) {
    while (m_next < m_lines.size()) {
        // The position moves on before the line is judged, so a refused header is used up too, and
        // m_next - 1 is the index of the line just returned.
        const QString line = m_lines[m_next++].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) {
            continue;
        }
        if (line.contains(QLatin1Char('[')) && !allowHeaders) {
            return QString();
        }
        return line;
    }
    return QString();
}

QString IniLineReader::NextIniSection() {
    while (!atEnd()) {
        const QString line = NextIniDataLine(true);
        bool isHeader = false;
        const QString name = headerName(line, isHeader);
        if (isHeader) {
            return name;
        }
    }
    return QString();
}

QString IniLineReader::FindIniKeyValue(const QString& key, const QString& def, bool sectionBound) {
    const QString wanted = key.trimmed();
    while (!atEnd()) {
        const QString line = NextIniDataLine(true);
        // A line such as AltFont=[x] is passed over here as well, and the search goes on below it.
        if (line.contains(QLatin1Char('['))) {
            bool isHeader = false;
            headerName(line, isHeader);
            if (isHeader && sectionBound) {
                // Puts the header back, so that a following NextIniSection call returns it.
                --m_next;
                return def;
            }
            continue;
        }
        // Only the first "=" separates: Util=a=b has the value a=b.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            continue;
        }
        // The first matching key wins; a repeat further down is not reached.
        if (line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            QString value = line.mid(eq + 1);
            while (!value.isEmpty() && value.front().isSpace()) {
                value.remove(0, 1);
            }
            return value;
        }
    }
    return def;
}

// ---- Reading options ---------------------------------------------------------------------------

QString TrimAtNull(const QString& text) {
    QString t = text;
    // The cut comes before the trimming: blanks in front of the NUL become trailing ones only once
    // it is gone, and whatever the buffer held behind it must not count.
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0) {
        t.truncate(nul);
    }
    while (!t.isEmpty() && t.back().isSpace()) {
        t.chop(1);
    }
    return t;
}

int32_t ReadIniString(const QString& section, const QString& key, const QString& def,
                      QString& buffer, int32_t bufferSize, const QString& path, int32_t& errNo,
                      bool sectionBound) {
    QStringList lines;
    if (!IniLineReader::readFile(path, lines, errNo)) {
        return 0;
    }
    IniLineReader reader(lines);
    QString value = def;
    while (!reader.atEnd()) {
        const QString name = reader.NextIniSection();
        // An empty name also means that no header was left, so it must not match even when section
        // itself is empty.
        if (name.compare(section.trimmed(), Qt::CaseInsensitive) == 0 && !name.isEmpty()) {
            value = reader.FindIniKeyValue(key, def, sectionBound);
            break;
        }
    }
    if (bufferSize < 1) {
        return 0;
    }
    // Leaves room for the closing NUL: a size of 1024 keeps at most 1023 characters.
    value.truncate(bufferSize - 1);
    // Keeps what the buffer held further on, and so its length: "512" written into 1024 blanks
    // gives 3 characters, the NUL and 1020 blanks.
    const QString rest =
        buffer.size() > value.size() + 1 ? buffer.mid(value.size() + 1) : QString();
    buffer = value + QChar(0) + rest;
    return static_cast<int32_t>(value.size());
}

VVariant ReadIniOption(const QString& section, const QString& key, const VVariant& def,
                       int16_t dataType, int16_t rule, const VVariant& bound1,
                       const VVariant& bound2, bool upperCase, const QString& path) {
    const QString file = path.isEmpty() ? startValues().IniFilePath : path;
    QString buffer(kIniValueBufferSize, QLatin1Char(' '));
    // ReadIniString sets errNo only on failure, so it has to start at 0 for the test below to mean
    // success.
    int32_t errNo = 0;
    // The marker stands in for the default because def may be a number or Empty, while the buffer
    // carries only text; finding it there means that the section or key is missing.
    const int32_t length =
        ReadIniString(section, key, kNoKeyMarker, buffer, kIniValueBufferSize, file, errNo);

    VVariant result = def;
    if (errNo == 0 && length > 0) {
        // An empty value takes the default too: an Empty would pass no range check.
        const QString text = TrimAtNull(buffer);
        if (text.compare(kNoKeyMarker, Qt::CaseInsensitive) == 0 || text.isEmpty()) {
            result = def;
        } else if (dataType == QualDataType::Text) {
            result = VVariant(text);
        } else {
            const QualDataResult q = QualData(VVariant(text), dataType, rule, bound1, bound2, true);
            result = q.ok ? q.result : def;
        }
    }
    // This applies to the default too, and the result is text whatever type it had before.
    if (upperCase) {
        result = VVariant(VariantToText(result).toUpper());
    }
    return result;
}

VVariant GetSpecialOption(const QString& key, const VVariant& def, int16_t dataType, int16_t rule,
                          const VVariant& bound1, const VVariant& bound2, bool upperCase) {
    if (key.isEmpty()) {
        return VVariant();
    }
    return ReadIniOption(kSpecialOptionsSection, key, def, dataType, rule, bound1, bound2,
                         upperCase, QString());
}

const QList<SpecialOptionSpec>& SpecialOptionTable() {
    // Built on the first call and then shared; the options' values are not kept here.
    static const QList<SpecialOptionSpec> table = buildTable();
    return table;
}

VVariant GetSpecialOptionOf(const QString& key) {
    for (const SpecialOptionSpec& s : SpecialOptionTable()) {
        if (key.compare(QLatin1String(s.key), Qt::CaseInsensitive) == 0) {
            return GetSpecialOption(QString::fromLatin1(s.key), s.def, s.dataType, s.rule, s.bound1,
                                    s.bound2, s.upperCase);
        }
    }
    return VVariant();
}

float PrinterMarginInches(const VVariant& option) {
    if (!option.isText()) {
        return -1.0f;
    }
    QString text = option.toText().trimmed();
    bool centimetres = false;
    if (text.endsWith(QLatin1Char('C'), Qt::CaseInsensitive)) {
        centimetres = true;
        text.chop(1);
        text = text.trimmed();
    }
    double v = 0;
    if (!ParseLocalNumber(ToLocalDecimal(text), v)) {
        return -1.0f;
    }
    // Conversion comes before the limit: "10C" is 3.94 inches and gives 3, while "5 c" gives about
    // 1.97.
    if (centimetres) {
        v /= 2.54;
    }
    return static_cast<float>(v > 3.0 ? 3.0 : v);
}

bool OptionIs(const QString& key, const QString& word) {
    // The default takes part in the test: with no S1PFormat entry in the file, the word "ma"
    // matches its default "MA".
    return GetSpecialOptionOf(key).toText().trimmed().compare(word, Qt::CaseInsensitive) == 0;
}

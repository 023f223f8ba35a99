/*
 * Writes and reads program information and engine blocks, and converts between date/time values
 * and the day counts stored in them. A block is a header followed by a body whose texts are cp1252
 * bytes, each preceded by its byte count. Since the header holds the total length, the body is
 * measured before anything is written. The readers start at the body, after the header, and take a
 * negative body length as unknown, leaving the end of the file as the only bound. The engine in
 * use comes from shared engine state, and the time from a replaceable clock.
 */
#include "common/binaryio.h"
#include "common/cp1252.h"
#include "common/enginecaps.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "model/descarraytools.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace {

constexpr int32_t kProgInfoType = 101;
constexpr int32_t kEngineType = 102;
constexpr int32_t kBlockRevision = 2;
constexpr double kMsPerDay = 86400000.0;

const QString kCrLf = QStringLiteral("\r\n");

// The one clock shared by setter, getter and writer. A function-local static is built on first
// use, so it does not depend on the order in which other statics start. An empty function means
// the system clock.
std::function<QDateTime()>& clockFn() {
    static std::function<QDateTime()> fn;
    return fn;
}

QDateTime nowForBlock() {
    return clockFn() ? clockFn()() : QDateTime::currentDateTime();
}

// Day 0 of the date values used by Visual Basic and OLE.
QDate dayZero() {
    return QDate(1899, 12, 30);
}

// An engine outside the table rows gives an empty name, which is stored as a text of length 0.
QString engineProgramName(int32_t engine) {
    if (engine < kEngineRowFirst || engine > kEngineRowLast) {
        return QString();
    }
    return engineTableText(engine, enginecol::ProgramFile);
}

// The notes as block 101 carries them: the caller's notes, then the engine in use.
QString notesWithEngine(const QString& notes, DescArrayTools& tools) {
    const int32_t engine = engineState().CurCEType;
    QString text =
        notes + kCrLf + QStringLiteral("Calc Engine = ") + engineProgramName(engine) + kCrLf;
    if (CEHasCapability(capExtNEC, engine)) {
        text += QStringLiteral("  (") + tools.ExtNECPath(engine) + QStringLiteral(")") + kCrLf;
    }
    return text;
}

// A counted text: its length is checked against what is left of the block and of the file
// before any byte is taken, so a damaged length cannot make the reader run wild.
QString readCountedText(BinaryReader& file, qsizetype bodyEnd, int32_t& length) {
    length = file.getInt32();
    if (length == 0) {
        return QString();
    }
    // A negative bodyEnd leaves only the file as bound. If reading has already passed bodyEnd,
    // left is negative and any text that is not empty is refused.
    const qsizetype left =
        bodyEnd >= 0 ? std::min(bodyEnd - file.pos(), file.remaining()) : file.remaining();
    if (length < 0 || length > left) {
        throw VBError(vberr::InputPastEnd,
                      QStringLiteral("Text length %1 does not fit in the block").arg(length));
    }
    return fromCp1252(file.getBytes(length));
}

}  // namespace

// The whole part is the day and the size of the fraction is the time: 31 December 1899 06:00 is
// 1.25, and 29 December 1899 06:00 is -1.25.
double DateTimeToDayCount(const QDateTime& when) {
    const double days = static_cast<double>(dayZero().daysTo(when.date()));
    const double frac = when.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before day 0 the fraction still counts forward in the day, away from zero.
    return days < 0 ? days - frac : days + frac;
}

QDateTime DayCountToDateTime(double days) {
    // Infinite, NaN and very large values are turned away before the integer conversions below,
    // where they would be undefined. The invalid result shows as empty text in
    // GeneralDateTimeText.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6) {
        return QDateTime();
    }
    const double whole = std::trunc(days);
    // The sign belongs to the day alone, so -1.25 is day -1 at 06:00.
    const double frac = std::fabs(days - whole);
    // Rounding can reach a full 86400000 ms, as for 1.9999999999, which QTime cannot hold; that
    // case is carried into the day, here day 2 at midnight.
    int64_t ms = std::llround(frac * kMsPerDay);
    int64_t dayNo = static_cast<int64_t>(whole);
    if (ms >= static_cast<int64_t>(kMsPerDay)) {
        ms -= static_cast<int64_t>(kMsPerDay);
        dayNo += whole < 0 ? -1 : 1;
    }
    return QDateTime(dayZero().addDays(dayNo),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

QString GeneralDateTimeText(const QDateTime& when) {
    if (!when.isValid()) {
        return QString();
    }
    const QLocale locale;
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    // Exact midnight is shown as a date alone, as a day count without a fraction cannot tell the
    // two apart.
    if (when.time().msecsSinceStartOfDay() != 0) {
        // The long time format without its time zone: the stored value has none.
        QString fmt = locale.timeFormat(QLocale::LongFormat);
        fmt.remove(QLatin1Char('t'));
        text += QLatin1Char(' ') + locale.toString(when.time(), fmt.trimmed());
    }
    return text;
}

// Passing an empty function restores the system clock. The clock stays in force for all later
// blocks, so a temporary one should be put back using the value from progInfoClock.
void setProgInfoClock(std::function<QDateTime()> clock) {
    clockFn() = std::move(clock);
}

std::function<QDateTime()> progInfoClock() {
    return clockFn();
}

void DescArrayTools::WriteBlockHeader(int32_t type, int32_t revision, int32_t bodyLength,
                                      BinaryWriter& file, bool longForm, int32_t& headerLength,
                                      int32_t& blockLength) {
    // The long form is three 4-byte fields, 12 bytes; the short form is 2 + 4 + 1 = 7. The stored
    // length includes the header, so a body of 40 bytes gives 52 or 47. In the short form the type
    // must fit 16 bits and the revision one byte.
    headerLength = longForm ? 12 : 7;
    blockLength = bodyLength + headerLength;
    if (longForm) {
        file.putInt32(type);
        file.putInt32(blockLength);
        file.putInt32(revision);
    } else {
        file.putInt16(static_cast<int16_t>(type));
        file.putInt32(blockLength);
        file.putBytes(QByteArray(1, static_cast<char>(revision)));
    }
}

void DescArrayTools::ProgInfoBlockBody(const QString& programName, bool write, BinaryWriter* file,
                                       int32_t& bodyLength, int32_t& revision,
                                       const QString& versionText, const QString& notes) {
    // Texts are converted first because the lengths count encoded bytes, not QString characters.
    const QByteArray name = toCp1252(programName);
    const QByteArray version = toCp1252(
        versionText.isEmpty() ? GetVersionText(true, true, false, QString()) : versionText);
    const QByteArray noteBytes = toCp1252(notesWithEngine(notes, *this));
    revision = kBlockRevision;
    // The fixed 28 bytes are the revision (4), the date (8), three text lengths (12) and the
    // version code (4). Any field added to the writing part below must be added here too.
    bodyLength = 28 + static_cast<int32_t>(name.size() + version.size() + noteBytes.size());
    if (!write || file == nullptr) {
        return;
    }
    file->putInt32(revision);
    file->putDouble(DateTimeToDayCount(nowForBlock()));
    file->putInt32(static_cast<int32_t>(name.size()));
    file->putBytes(name);
    file->putInt32(static_cast<int32_t>(version.size()));
    file->putBytes(version);
    file->putInt32(GetVersionCode());
    file->putInt32(static_cast<int32_t>(noteBytes.size()));
    file->putBytes(noteBytes);
}

void DescArrayTools::WriteProgInfoBlock(BinaryWriter& file, const QString& programName,
                                        int32_t type, bool longForm, const QString& versionText,
                                        const QString& notes) {
    int32_t bodyLength = 0;
    int32_t revision = 0;
    // The first call only measures. The second builds the texts again, so the engine, its path and
    // the version text must not change in between, or the header's length would be wrong. The
    // clock may move on, since the date has a fixed size.
    ProgInfoBlockBody(programName, false, nullptr, bodyLength, revision, versionText, notes);
    int32_t headerLength = 0;
    int32_t blockLength = 0;
    WriteBlockHeader(type, revision, bodyLength, file, longForm, headerLength, blockLength);
    ProgInfoBlockBody(programName, true, &file, bodyLength, revision, versionText, notes);
}

void DescArrayTools::WriteEngineBlock(BinaryWriter* file, bool write, bool longForm,
                                      int32_t& bodyLength) {
    const int32_t engine = engineState().CurCEType;
    const QByteArray name = toCp1252(engineProgramName(engine));
    const QByteArray path = toCp1252(ExtNECPath(engine));
    // The fixed 12 bytes are the engine number and two text lengths. bodyLength leaves out the
    // header and is set even when nothing is written.
    bodyLength = 12 + static_cast<int32_t>(name.size() + path.size());
    if (!write || file == nullptr) {
        return;
    }
    int32_t headerLength = 0;
    int32_t blockLength = 0;
    WriteBlockHeader(kEngineType, kBlockRevision, bodyLength, *file, longForm, headerLength,
                     blockLength);
    file->putInt32(engine);
    file->putInt32(static_cast<int32_t>(name.size()));
    file->putBytes(name);
    file->putInt32(static_cast<int32_t>(path.size()));
    file->putBytes(path);
}

void DescArrayTools::ReadEngineBlock(BinaryReader& file, int32_t revision, int32_t& engine,
                                     QString& name, QString& path, int32_t bodyLength) {
    const qsizetype bodyEnd = bodyLength >= 0 ? file.pos() + bodyLength : -1;
    int32_t length = 0;
    const int32_t readEngine = file.getInt32();
    QString readName = readCountedText(file, bodyEnd, length);
    QString readPath;
    // Revision 1 bodies end after the name, so a path is read only from revision 2 on. The
    // revision must come from the caller, as this body does not hold one.
    if (revision >= 2) {
        readPath = readCountedText(file, bodyEnd, length);
    }
    // The results are handed over only after every read has succeeded; an error thrown earlier
    // leaves the caller's values as they were.
    engine = readEngine;
    name = readName;
    path = readPath;
}

void DescArrayTools::ReadProgInfoBlock(BinaryReader& file, QList<VVariant>& lines,
                                       int32_t bodyLength) {
    const qsizetype bodyEnd = bodyLength >= 0 ? file.pos() + bodyLength : -1;
    try {
        const int32_t revision = file.getInt32();
        // A revision of zero or less ends the reading with nothing appended and no error code.
        if (revision <= 0) {
            return;
        }
        const double date = file.getDouble();
        int32_t nameLength = 0;
        const QString name = readCountedText(file, bodyEnd, nameLength);
        int32_t versionLength = 0;
        const QString version = readCountedText(file, bodyEnd, versionLength);
        const int32_t code = file.getInt32();
        int32_t notesLength = 0;
        const QString notes = readCountedText(file, bodyEnd, notesLength);

        // The leading 6 is the number of display lines that follow. After them come the nine raw
        // values in file order, each text preceded by its length.
        lines.append(VVariant(int32_t(6)));
        lines.append(QStringLiteral("Block revision: ") + QString::number(revision));
        lines.append(QStringLiteral("Date/time: ") + GeneralDateTimeText(DayCountToDateTime(date)));
        lines.append(nameLength == 0 ? QStringLiteral("No program name info.")
                                     : QStringLiteral("Program name: ") + name);
        lines.append(versionLength == 0 ? QStringLiteral("No version info.")
                                        : QStringLiteral("Version: ") + version);
        lines.append(QStringLiteral("Version code: ") + QString::number(code));
        lines.append(notesLength == 0 ? QStringLiteral("No notes.")
                                      : QStringLiteral("Notes: ") + notes);
        lines.append(VVariant(revision));
        lines.append(VVariant(date));
        lines.append(VVariant(nameLength));
        lines.append(VVariant(name));
        lines.append(VVariant(versionLength));
        lines.append(VVariant(version));
        lines.append(VVariant(code));
        lines.append(VVariant(notesLength));
        lines.append(VVariant(notes));
    } catch (const VBError& e) {
        // Nothing is appended before the whole body is read, so lines still holds what it held.
        if (lines.isEmpty()) {
            lines.append(VVariant(QString()));
        }
        lines.append(VVariant(int32_t(-e.number())));
    }
}

QString DescArrayTools::ExtNECPath(int32_t engine) {
    // -1 stands for the engine in use. Engines other than the two external ones have no path and
    // give an empty text.
    if (engine == -1) {
        engine = engineState().CurCEType;
    }
    if (engine == cetype::ExtNEC42) {
        return cfg().ExtNEC4FileSpec;
    }
    if (engine == cetype::ExtNEC5) {
        return cfg().ExtNEC5FileSpec;
    }
    return QString();
}

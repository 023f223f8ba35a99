/*
 * Turns calculation results into text reports and sends them to a report window or to the sweep
 * data file. The Report entries choose a kind and its options and hand over to WriteResultReport,
 * which clears the shared buffer, has a builder make the body and then delivers it. Builders share
 * g_buffer and the layout helpers here, so one report must be finished before the next begins. For
 * the sweep file the order matters: each write is followed by RecordOwnFile, and openSweepFile
 * refuses an existing file that no longer matches that record.
 */
#include "results/reportwriter.h"

#include "common/cp1252.h"
#include "common/filewrite.h"
#include "common/mathhelpers.h"
#include "common/msgwindow.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/vberror.h"
#include "common/vvariant.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"
#include "model/upkeep.h"
#include "plot/plot2d.h"
#include "results/currentsreport.h"
#include "results/desclisting.h"
#include "results/farfieldtable.h"
#include "results/nearfieldreport.h"
#include "results/patternanalysis.h"
#include "results/sourceloadreport.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// AddReportLine keeps nextPos one past the length of text, so nextPos - 1 is the number of
// characters written. Code that changes text through ReportBuffer must keep the two in step, or
// the growth test there goes wrong.
ReportBufferState g_buffer;
QString g_titleOverride;

const QString kCrLf = QStringLiteral("\r\n");

// A negative count gives an empty string, so callers may pass a computed indent or gap without
// checking it first.
QString blanks(int32_t n) {
    return QString(std::max(0, n), QLatin1Char(' '));
}

// Passing either test is enough. ParseDotNumber takes the form with a dot, which the delimited
// layout uses whatever the local decimal separator is; the parsed value itself is dropped.
bool isNumericText(const QString& text) {
    double v = 0;
    return IsNumber(VVariant(text)) || ParseDotNumber(text, v);
}

}  // namespace

ReportBufferState& ReportBuffer() {
    return g_buffer;
}

// Also clears longestLine, so a caller that still needs that width must read it first, as
// WriteResultReport does. A negative capacity counts as 0.
void ResetReportBuffer(int32_t capacity) {
    g_buffer.text.clear();
    g_buffer.text.reserve(std::max(0, capacity));
    g_buffer.nextPos = 1;
    g_buffer.capacity = std::max(0, capacity);
    g_buffer.longestLine = 0;
}

// Only blanks at the very end are cut. A text that ends in CR LF comes back whole, including
// blanks in front of that line end.
QString ReportBufferText() {
    qsizetype end = g_buffer.text.size();
    while (end > 0 && g_buffer.text.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    return g_buffer.text.left(end);
}

QString& ReportTitleOverride() {
    return g_titleOverride;
}

// The options value -1 has every bit set, so the test of bit 0 in WriteResultReport is false until
// other options are stored. Clearing the far-field range makes the next 3D table ask for one
// again, even when reuse is requested.
void resetReportState() {
    ResetReportBuffer(0);
    AutoReportOptions() = -1;
    farFieldRange() = FarFieldRangeState();
    g_titleOverride.clear();
}

// Capacity grows in whole steps until the text and its line end fit. With 32760 characters written
// and a capacity of 32768, a line of 20 needs 22 more; 32782 is too many, so capacity becomes
// 65536.
void AddReportLine(const QString& text, bool endLine) {
    const int32_t needed = static_cast<int32_t>(text.size()) + (endLine ? 2 : 0);
    while (g_buffer.nextPos - 1 + needed > g_buffer.capacity) {
        g_buffer.capacity += kReportBufferStep;
    }
    // The capacity field is only a count. The string's own storage is brought up to it here, so
    // that the appends that follow need not reallocate each time.
    if (g_buffer.text.capacity() < g_buffer.capacity) {
        g_buffer.text.reserve(g_buffer.capacity);
    }
    g_buffer.text += text;
    if (endLine) {
        // Only the text of the call that ends the line is measured. Pieces added earlier with
        // endLine false do not count towards the width.
        g_buffer.longestLine = std::max(g_buffer.longestLine, static_cast<int32_t>(text.size()));
        g_buffer.text += kCrLf;
    }
    g_buffer.nextPos += needed;
}

// Raises capacity straight to the estimate instead of step by step and keeps what is already
// written. An estimate that fits leaves grew false and shows no notice.
void EnsureReportBuffer(int32_t estimate, const QString& windowName, bool notify, bool& grew,
                        bool& notified) {
    notified = false;
    grew = estimate > g_buffer.capacity;
    if (grew) {
        g_buffer.capacity = estimate;
        g_buffer.text.reserve(estimate);
    }
    // Leaving here also skips the busy pointer, so a report that fits in the buffer changes
    // nothing on screen.
    if (!notify || !grew) {
        return;
    }
    ReportWindowPort& w = reportWindows();
    int32_t left = -1;
    int32_t top = -1;
    w.reportWindowPos(windowName, left, top);
    int32_t ffLeft = -1;
    int32_t ffTop = -1;
    // When frmTA is there, the notice goes into that report window as its text and the report
    // later replaces it. There is then no message window to close, so notified stays false.
    if (w.reportWindowPos(QStringLiteral("frmTA"), ffLeft, ffTop)) {
        w.ShowReportWindow(reportkind::FarFieldTable, false,
                           QStringLiteral("Formatting. . . Please wait."), 0);
    } else {
        ShowMsg(QStringLiteral("Formatting. . . please wait."), AddInstanceSuffix(PgmTitle(true)),
                false, top, left, true, 0);
        notified = true;
    }
    // Set for both forms of the notice. EndReportNotice is therefore needed even when notified is
    // false, or the pointer stays busy.
    w.setBusyPointer(true);
}

void EndReportNotice(bool notified) {
    if (notified) {
        UnloadMsg();
    }
    reportWindows().setBusyPointer(false);
}

// The delimited form writes the extra line before the frequency and ignores blankFlags and pad. A
// frequency of 14.2 gives a quoted label, a comma and the bare number, so a reader of the file
// gets two fields.
void AddSectionHead(const QString& title, float frequencyMHz, bool delimited, int32_t blankFlags,
                    int32_t pad, const QString& extraLine) {
    if (delimited) {
        AddReportLine(QuoteText(title), true);
        if (!extraLine.isEmpty()) {
            AddReportLine(QuoteText(extraLine), true);
        }
        AddReportLine(QuoteText(QStringLiteral("Frequency (MHz):")) + QLatin1Char(',') +
                          FormatSigDigits(frequencyMHz, 6, true),
                      true);
        return;
    }
    if ((blankFlags & 1) != 0) {
        AddReportLine(QString(), true);
    }
    AddReportLine(blanks(pad) + title, true);
    AddReportLine(QString(), true);
    if (!extraLine.isEmpty()) {
        AddReportLine(extraLine, true);
    }
    AddReportLine(QStringLiteral("Frequency = ") + FormatSigDigits(frequencyMHz, 6, false) +
                      QStringLiteral(" MHz"),
                  true);
    if ((blankFlags & 2) != 0) {
        AddReportLine(QString(), true);
    }
}

// The meaning of angle depends on groundWave: a height there, otherwise the fixed angle of the
// slice. The delimited branches return early, so blankFlags and pad act on the fixed layout only.
void AddSliceHead(bool groundWave, const QString& plotType, float angle, bool bearing,
                  bool delimited, float distance, int32_t blankFlags, int32_t pad) {
    const QString unit = curDesc().LenUnitText;
    QString line;
    if (groundWave) {
        if (delimited) {
            AddReportLine(QuoteText(QStringLiteral("Azimuth Pattern   Distance:")) +
                              QLatin1Char(',') + FormatLength(distance, true) + QLatin1Char(',') +
                              QuoteText(QStringLiteral("Height(") + unit + QStringLiteral("):")) +
                              QLatin1Char(',') + FormatLength(angle, true),
                          true);
            return;
        }
        line = blanks(pad) + QStringLiteral("Azimuth Pattern   Distance = ") +
               FormatLength(distance) + QLatin1Char(' ') + unit + QStringLiteral("  Height = ") +
               FormatLength(angle) + QLatin1Char(' ') + unit;
    } else {
        // Only "A", in either case, gives an azimuth slice; any other plot type is headed as an
        // elevation slice. The bearing flag changes just one word of the elevation head, so the
        // caller must already have converted the angle.
        const QString name =
            plotType.compare(QStringLiteral("A"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("Azimuth Pattern   Elevation angle")
                : QStringLiteral("Elevation Pattern   Azimuth ") +
                      (bearing ? QStringLiteral("bearing") : QStringLiteral("angle"));
        if (delimited) {
            AddReportLine(QuoteText(name + QStringLiteral(" (deg):")) + QLatin1Char(',') +
                              FormatSigDigits(angle, 6, true),
                          true);
            return;
        }
        line = blanks(pad) + name + QStringLiteral(" = ") + FormatSigDigits(angle, 6, false) +
               QStringLiteral(" deg.");
    }
    if ((blankFlags & 1) != 0) {
        AddReportLine(QString(), true);
    }
    AddReportLine(line, true);
    if ((blankFlags & 2) != 0) {
        AddReportLine(QString(), true);
    }
}

// Each text is put in place by padding from what has been written so far. With origin 1, positions
// 1 and 20 and letters "LR", "Wire" fills columns 1 to 4; "12.5" then gets 20 - 1 - 3 - 4 = 12
// blanks and ends in column 20.
QString FixedColumnsRow(const QStringList& texts, const std::vector<int32_t>& positions,
                        const QString& align, int32_t origin) {
    // More positions than texts are allowed and the surplus is ignored.
    if (positions.size() < static_cast<std::size_t>(texts.size())) {
        return QString();
    }
    QString row;
    int32_t written = 0;
    // Declared outside the loop so that a text with an unknown or missing letter inherits the
    // offset computed for the one before it. The first text starts from 0, which acts as "L".
    int32_t offset = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& t = texts.at(i);
        const int32_t len = static_cast<int32_t>(t.size());
        const int32_t target = positions[static_cast<std::size_t>(i)] - origin + 1;
        const QChar a = align.isEmpty()     ? QChar()
                        : align.size() == 1 ? align.at(0)
                                            : (i < align.size() ? align.at(i) : QChar());
        switch (a.toUpper().unicode()) {
            case 'L':
                offset = 0;
                break;
            case 'R':
                offset = len - 1;
                break;
            case 'C':
                offset = len / 2;
                break;
            default:
                break;
        }
        // When earlier text already reaches past the target, the gap becomes 0 instead of
        // negative. Since written counts real characters, later columns return to their own places
        // as soon as there is room.
        const int32_t pad = std::max(0, target - 1 - offset - written);
        row += blanks(pad) + t;
        written += pad + len;
    }
    return row;
}

// Quoting is decided on the text after trimming. In NonNumeric mode "Wire" and "12.5" become a
// quoted word, a comma and a bare number. trailingComma lets the caller append further fields, but
// an empty list gives an empty row without a comma.
QString DelimitedRow(const QStringList& texts, int32_t quoteMode, bool trim, bool trailingComma) {
    QString row;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString t = trim ? texts.at(i).trimmed() : texts.at(i);
        bool quote = false;
        switch (quoteMode) {
            case quotemode::NonNumeric:
                quote = !isNumericText(t);
                break;
            case quotemode::All:
                quote = true;
                break;
            case quotemode::FirstOnly:
                quote = i == 0;
                break;
            case quotemode::SecondOnly:
                quote = i == 1;
                break;
            default:
                break;
        }
        row += quote ? QuoteText(t) : t;
        if (i + 1 < texts.size() || trailingComma) {
            row += QLatin1Char(',');
        }
    }
    return row;
}

// Lets a builder describe a row once for both layouts. The delimited form trims the texts and
// ignores positions, align and origin; the fixed form ignores quoteMode and trailingComma.
QString FormatRow(const QStringList& texts, bool delimited, int32_t quoteMode,
                  const std::vector<int32_t>& positions, const QString& align, int32_t origin,
                  bool trailingComma) {
    if (delimited) {
        return DelimitedRow(texts, quoteMode, true, trailingComma);
    }
    return FixedColumnsRow(texts, positions, align, origin);
}

// An empty second text is left out in the delimited layout and with separator 0. Separators 1 and
// 2 still print their sign, so an empty value then shows as a label followed by " = " or ": ".
QString LabelValueText(const QString& first, const QString& second, bool delimited,
                       int32_t separator, int32_t quoteMode) {
    if (delimited) {
        return DelimitedRow(second.isEmpty() ? QStringList{first} : QStringList{first, second},
                            quoteMode, true, false);
    }
    switch (separator) {
        case 0:
            return second.isEmpty() ? first : first + QLatin1Char(' ') + second;
        case 1:
            return first + QStringLiteral(" = ") + second;
        case 2:
            return first + QStringLiteral(": ") + second;
        default:
            return QString();
    }
}

QString QuoteText(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// longestLine is overwritten with the widest head line, not raised from its old value, so the
// caller has to combine it with the width of the body.
QString ReportHead(bool delimited, const QString& title, int32_t& longestLine) {
    QString t = title;
    if (title == kCurrentTitleMarker) {
        t = curDesc().DescRecord.Title.text();
        // Characters with code 0 in the record's title would otherwise be carried into the window
        // and the file, so they become blanks, which the delimited form then trims at the ends.
        t.replace(QChar(0), QLatin1Char(' '));
    }
    QStringList lines;
    if (delimited) {
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale locale;
        lines << QuoteText(PgmTitle(false))
              << QuoteText(t.trimmed()) + QLatin1Char(',') +
                     QuoteText(locale.toString(now.date(), QLocale::ShortFormat)) +
                     QLatin1Char(',') +
                     QuoteText(locale.toString(now.time(), QLocale::ShortFormat));
    } else {
        // Centres the name around column 25: a PgmName of 10 characters gives 25 - 5 = 20 blanks.
        // From 52 characters on the result is negative and no indent is added.
        const int32_t indent = 25 - static_cast<int32_t>(startValues().PgmName.size()) / 2;
        lines << blanks(indent) + PgmTitle(false) << QString() << TitleDateTimeLine(t) << QString();
    }
    longestLine = 0;
    QString head;
    for (const QString& line : lines) {
        longestLine = std::max(longestLine, static_cast<int32_t>(line.size()));
        head += line + kCrLf;
    }
    return head;
}

namespace {

// Adds to the sweep data file only while it is as the program last left it (or makes it where
// nothing is): a line the user put in meanwhile is not buried under the step's, nor cut away with
// them when the step fails.
void openSweepFile(QFile& file, const QString& path) {
    const QFileInfo there(path);
    // The link test stands beside exists() because exists() is false for a link whose target is
    // gone; without it such a link would pass for a free name.
    if (path.isEmpty() ||
        ((there.exists() || there.isSymLink()) && !IsOwnFileOf(path, OwnFileKind::SweepData))) {
        raiseError(vberr::PathFileAccess,
                   path + QStringLiteral(" was left as it is: it was changed since the sweep last "
                                         "wrote it"),
                   QStringLiteral("WriteResultReport"));
    }
    // A FIFO put in its place meanwhile would hold the open until a reader came; a link is not
    // written through.
    QString why;
    if (!OpenForWriting(file, path, false, &why)) {
        raiseError(vberr::PathFileAccess, why, QStringLiteral("WriteResultReport"));
    }
}

// The sweep data file is read back, shown and saved by the text window, which keeps every file
// in Windows-1252: it is written in that code page too.
// What got into the file is the program's, also the part of a write that failed: a failed step is
// cut back to before it by the record.
void writeRecord(QFile& file, const QString& text) {
    // The line end is added here, so each record closes its own last line and the next append
    // starts on a new one.
    const QByteArray bytes = toCp1252(text + kCrLf);
    QString err;
    const bool written = WriteAndFlush(file, bytes, &err);
    file.close();
    // Must come before the error is raised. If the record were left as it was, the next
    // openSweepFile would take the program's own new bytes for a change from elsewhere and refuse
    // the file.
    RecordOwnFile(file.fileName(), OwnFileKind::SweepData);
    if (!written) {
        raiseError(WriteErrorNumber(err), err, QStringLiteral("WriteResultReport"));
    }
}

// The marker is only resolved in ReportHead, so the description's title is read when the head is
// made.
QString reportTitle() {
    return g_titleOverride.isEmpty() ? kCurrentTitleMarker : g_titleOverride;
}

}  // namespace

// Destination 2 adds another head to the file in use; any other value puts a new file in place.
// The head carries the description's title even when a title override is set.
void StartSweepDataFile(const QString& path, int32_t destination, bool delimited) {
    int32_t longest = 0;
    QString head = ReportHead(delimited, kCurrentTitleMarker, longest);
    head.chop(2);  // the record's own line end follows
    if (destination == reportdest::AppendSweepFile) {
        QFile file;
        openSweepFile(file, path);
        writeRecord(file, head);
        return;
    }
    // Begun as a new file put in the name's place: another name the old file has (a hard link
    // the user made of an older sweep's data file) keeps what it holds.
    QString why;
    bool openFailed = false;
    if (path.isEmpty() || !SaveWholeFile(path, toCp1252(head + kCrLf), &why, &openFailed)) {
        // The two kinds of failure carry different error numbers: a file that could not be opened
        // is an access error, while for a failed write the number is derived from the message.
        raiseError(openFailed ? vberr::PathFileAccess : WriteErrorNumber(why), why,
                   QStringLiteral("WriteResultReport"));
    }
    // Needed before the body can follow: WriteResultReport opens the file again through
    // openSweepFile, which accepts it only with this record.
    RecordOwnFile(path, OwnFileKind::SweepData);
}

// The body is built completely before any output is opened, so a builder that fails leaves window
// and file as they were. The title chosen here reaches the window head only; an appended record
// has no head of its own.
void WriteResultReport(int32_t kind, int32_t destination, bool delimited, bool nearFieldArg,
                       float rangeStart, float rangeStop, bool wiresOnly, bool dBuVDisplay) {
    ResetReportBuffer(kReportBufferStep);
    const QString title = kind == reportkind::PatternAnalysis ? reportTitle() : kCurrentTitleMarker;
    QString body;
    try {
        switch (kind) {
            case reportkind::Currents:
                body = MakeCurrentsReport(delimited, destination, (AutoReportOptions() & 1) == 0);
                break;
            case reportkind::SourceData:
            case reportkind::LoadData:
                body = MakeSourceLoadReport(kind, delimited);
                break;
            case reportkind::NearFieldTable:
                body = MakeNearFieldReport(nearFieldArg, delimited, destination < 4);
                // The builder must see the destination before it is reduced. For 6 it is told that
                // the value is not below 4, and 6 % 4 = 2 then appends to the sweep file like any
                // other report.
                destination %= 4;
                break;
            case reportkind::DescListing:
                body = MakeDescriptionListing(wiresOnly);
                break;
            case reportkind::FarFieldTable:
                body =
                    MakeFarFieldTable(delimited, rangeStart, rangeStop, destination, dBuVDisplay);
                break;
            case reportkind::PatternAnalysis:
                body = MakePatternAnalysisReport(delimited);
                break;
            // A kind without a case, such as the SweepData of ReportFreqSweep, keeps an empty
            // body, so the window is given the head alone.
            default:
                break;
        }
    } catch (...) {
        // Frees the half-filled buffer before the error goes on to the caller, so the next report
        // does not inherit its lines.
        ResetReportBuffer(0);
        throw;
    }
    // Read before the reset on the next line sets it to 0.
    const int32_t longest = g_buffer.longestLine;
    ResetReportBuffer(0);
    if (destination == reportdest::Window) {
        int32_t headLongest = 0;
        const QString head = ReportHead(delimited, title, headLongest);
        reportWindows().ShowReportWindow(kind, delimited, head + body,
                                         std::max(longest, headLongest));
        return;
    }
    const QString& path = calcState().SweepDataFileName;
    // Two separate writes: StartSweepDataFile makes the file with its head and closes it, then the
    // body is appended as a record of its own. A failure in the second leaves a file with just the
    // head.
    if (destination == reportdest::StartSweepFile) {
        StartSweepDataFile(path, reportdest::StartSweepFile, delimited);
        QFile file;
        openSweepFile(file, path);
        writeRecord(file, body);
        return;
    }
    QFile file;
    openSweepFile(file, path);
    // The record before this one ended its line, so the leading CR LF makes an empty line between
    // two steps of the sweep.
    writeRecord(file, kCrLf + body);
}

void ReportCurrents(int32_t destination, bool delimited) {
    WriteResultReport(reportkind::Currents, destination, delimited, false, 0, 0, false, false);
}

void ReportSourceLoad(int32_t kind, int32_t destination, bool delimited) {
    WriteResultReport(kind, destination, delimited, false, 0, 0, false, false);
}

// Same report kind as ReportDescription; only the wiresOnly flag passed to the listing differs.
void ReportWireList() {
    WriteResultReport(reportkind::DescListing, 0, false, false, 0, 0, true, false);
}

// Only a 3D pattern needs a range; otherwise both limits stay 0. Reuse works once a range has been
// stored, so a sweep can ask at its first step and go on with the same limits.
void ReportFarFieldTable(int32_t destination, bool reuseRange, bool delimited, bool dBuVDisplay) {
    float start = 0.0f;
    float stop = 0.0f;
    if (patternView().Is3D) {
        FarFieldRangeState& r = farFieldRange();
        if (!reuseRange || !r.RangeSet) {
            bool cancelled = false;
            // A copy is handed to the dialog so that a cancelled one leaves the stored slice type
            // and range untouched. Cancelling also means that no report is made.
            QString sliceType = r.SliceType;
            reportWindows().GetTableRange(sliceType, cancelled, start, stop);
            if (cancelled) {
                return;
            }
            r.SliceType = sliceType;
            r.RangeStart = start;
            r.RangeStop = stop;
            r.RangeSet = true;
        }
        start = r.RangeStart;
        stop = r.RangeStop;
    }
    WriteResultReport(reportkind::FarFieldTable, destination, delimited, false, start, stop, false,
                      dBuVDisplay);
}

void ReportNearField(int32_t destination, bool nearFieldArg, bool delimited) {
    WriteResultReport(reportkind::NearFieldTable, destination, delimited, nearFieldArg, 0, 0, false,
                      false);
}

void ReportPatternAnalysis(int32_t destination, bool delimited) {
    // A recalled trace chosen for display carries its own title into the head.
    const Plot2DData& d = plot2DData();
    const auto selected = static_cast<std::size_t>(std::max(d.ActiveTrace, 0));
    // Trace 0 or an index past the list gives no override. The title is padded or cut to exactly
    // 30 characters, so a trace without a title gives 30 blanks, which still counts as an
    // override. It stays set until the next call here or resetReportState; other kinds do not read
    // it.
    g_titleOverride = selected >= 1 && selected < d.traces.size()
                          ? d.traces[selected].info.Title.leftJustified(30, QLatin1Char(' '), true)
                          : QString();
    WriteResultReport(reportkind::PatternAnalysis, destination, delimited, false, 0, 0, false,
                      false);
}

void ReportDescription() {
    WriteResultReport(reportkind::DescListing, 0, false, false, 0, 0, false, false);
}

void ReportFreqSweep() {
    WriteResultReport(reportkind::SweepData, 0, false, false, 0, 0, false, false);
}

// The leading :: in these members picks the free function; without it the name would find the
// member itself, which would call itself without end.
void ReportResultsPort::ReportCurrents(int32_t mode, bool commaDelimited) {
    ::ReportCurrents(mode, commaDelimited);
}
void ReportResultsPort::ReportSourceLoad(int32_t kind, int32_t mode, bool commaDelimited) {
    ::ReportSourceLoad(kind, mode, commaDelimited);
}
// The port's refresh becomes reuseRange, so refreshing a table does not ask for the range again,
// and a non-zero extra selects the dBuV display.
void ReportResultsPort::ReportFarFieldTable(int32_t mode, bool refresh, bool commaDelimited,
                                            int32_t extra) {
    ::ReportFarFieldTable(mode, refresh, commaDelimited, extra != 0);
}
// option is passed on as the destination and may carry the added 4 that WriteResultReport splits
// off.
void ReportResultsPort::ReportNearField(int32_t option, bool refresh, bool commaDelimited) {
    ::ReportNearField(option, refresh, commaDelimited);
}
void ReportResultsPort::ReportPatternAnalysis(int32_t mode, bool commaDelimited) {
    ::ReportPatternAnalysis(mode, commaDelimited);
}
void ReportResultsPort::ReportDescription() {
    ::ReportDescription();
}
int32_t ReportResultsPort::nearFieldOptions() {
    return cfg().MiscFlags;
}

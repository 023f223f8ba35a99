/*
 * Manages the recalled 2D traces and the field component shown for them. plot2DData().traces keeps
 * the primary trace at index 0 and the recalled ones from 1 on. fieldMenuMap() remembers a menu
 * item for each field choice; ApplyMultTraceField turns the present one into a data column and
 * marks the traces that have it, so it must run after a change of the item or the list.
 * ReadRecalledTrace fills a trace from a file, and LoadSweepPatternTraces does this for the steps
 * of a finished sweep.
 */
#include "plot/recalledtraces.h"

#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/fileread.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/plotsettings.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "files/tracefile.h"
#include "plot/plot2dpanel.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"

#include <QFileInfo>

#include <algorithm>

// Slots repeat after ten, so trace 11 gets slot 1 again. Index 0 shares slot 1 as well.
int32_t TraceColorSlot(int32_t k) {
    return k < 1 ? 1 : (k - 1) % 10 + 1;
}

int32_t TraceColor(int32_t k) {
    const VArray<int32_t, 1>& t = plotTables().Plot2DTraceColors;
    const int32_t slot = TraceColorSlot(k);
    return t.isAllocated() && slot <= t.UBound(1) ? t(slot) : 0;
}

namespace {

struct FieldItem {
    int32_t column;
    const char* name;
    const char* caption;
};
// Item numbers are positions counted from 1, and the column is the one in the trace data, so item
// 2 reads column 3. The first three entries must stay in front, as a ground wave allows only
// those.
constexpr FieldItem kItems[7] = {
    {1, "Total Field", "&Total"},        {3, "Vertical Pol", "&Vert"},
    {2, "Horizontal Pol", "&Horiz"},     {18, "RH Circular Pol", "&RH Circ"},
    {17, "LH Circular Pol", "&LH Circ"}, {8, "Linear Major Pol", "Lin Ma&j"},
    {9, "Linear Minor Pol", "Lin Mi&n"},
};
// Default item and choosable range by field choice 1..7.
constexpr int32_t kDefault[8] = {0, 1, 1, 3, 4, 4, 5, 6};
// Entry 0 is padding, since field choices count from 1. Choice 3, for example, allows items 2 to
// 3.
constexpr int32_t kFirst[8] = {0, 1, 1, 2, 4, 4, 5, 6};
constexpr int32_t kLast[8] = {0, 1, 3, 3, 5, 4, 5, 7};

bool groundWaveNow() {
    return plot2DData().GroundWaveDist != 0;
}

}  // namespace

int32_t MultTraceFieldColumn(int32_t item, bool groundWave) {
    if (item < 1 || item > 7 || (groundWave && item > 3)) {
        return -1;
    }
    return kItems[item - 1].column;
}

QString MultTraceFieldName(int32_t item) {
    if (item < 1 || item > 7) {
        return {};
    }
    return QString::fromLatin1(kItems[item - 1].name);
}

QStringList MultTraceFieldCaptions() {
    QStringList c;
    for (const FieldItem& i : kItems) {
        c << QString::fromLatin1(i.caption);
    }
    return c;
}

std::vector<int32_t>& fieldMenuMap() {
    static std::vector<int32_t> map;
    return map;
}

// Puts the field choices back to their default items, dropping earlier selections. The resulting
// size, 4 with a ground wave and 8 without, tells CurrentFieldMenuItem which kind the map was
// built for.
void BuildFieldMenuMap(bool groundWave) {
    std::vector<int32_t>& m = fieldMenuMap();
    const int32_t n = groundWave ? 3 : 7;
    m.assign(static_cast<size_t>(n) + 1, 0);
    for (int32_t f = 1; f <= n; ++f) {
        // With a ground wave "Vert, Horiz" starts on "&Vert".
        m[static_cast<size_t>(f)] = groundWave && f == 3 ? 2 : kDefault[f];
    }
}

void FieldMenuRange(int32_t fieldChoice, bool groundWave, int32_t& first, int32_t& last) {
    const int32_t f = std::clamp(fieldChoice, 1, groundWave ? 3 : 7);
    first = kFirst[f];
    last = kLast[f];
}

int32_t CurrentFieldMenuItem() {
    std::vector<int32_t>& m = fieldMenuMap();
    const bool gw = groundWaveNow();
    // Another size means the map is still empty or belongs to the other kind of data, so it is
    // rebuilt before it is indexed.
    if (m.size() != (gw ? 4u : 8u)) {
        BuildFieldMenuMap(gw);
    }
    const auto f = static_cast<size_t>(std::clamp(plot2DData().FieldChoice, 1, gw ? 3 : 7));
    return m[f];
}

void SetCurrentFieldMenuItem(int32_t item) {
    // Called for its side effect of bringing the map to the right size; without it the write below
    // could fall outside the map.
    CurrentFieldMenuItem();
    const bool gw = groundWaveNow();
    const auto f = static_cast<size_t>(std::clamp(plot2DData().FieldChoice, 1, gw ? 3 : 7));
    fieldMenuMap()[f] = item;
    ApplyMultTraceField();
}

// Indexes below 1 pass without a check. A recalled trace is judged by its own ground wave flag,
// not by that of the primary data, which is why MultTraceFieldColumn gets false here.
bool TraceHasField(int32_t k) {
    const Plot2DData& d = plot2DData();
    if (k < 1) {
        return true;
    }
    if (static_cast<size_t>(k) >= d.traces.size()) {
        return false;
    }
    const PlotTrace& t = d.traces[static_cast<size_t>(k)];
    const int32_t e = CurrentFieldMenuItem();
    if (t.info.GroundWave && e > 3) {
        return false;
    }
    const int32_t c = MultTraceFieldColumn(e, false);
    if (c < 0 || !t.data.isAllocated() || c > t.data.UBound(2)) {
        return false;
    }
    // Row 0 holds the column's maximum, and one below -99.99 counts as a missing field.
    return t.data(0, c) >= -99.99f;
}

void ApplyMultTraceField() {
    Plot2DData& d = plot2DData();
    const int32_t e = CurrentFieldMenuItem();
    // An item without a column falls back to column 1, so -1 is not stored as an index.
    d.MultTraceColumn = std::max(MultTraceFieldColumn(e, false), 1);
    d.MultTraceFieldName = MultTraceFieldName(e);
    for (size_t k = 1; k < d.traces.size(); ++k) {
        d.traces[k].hasField = TraceHasField(static_cast<int32_t>(k));
        // Slots follow the position in the list, so after a removal the later traces move up one
        // slot.
        d.traces[k].colorSlot = TraceColorSlot(static_cast<int32_t>(k));
    }
}

// Stores a copy and returns its index. That index is at least 1, because an empty list first gets
// a blank entry for the primary trace.
int32_t AddRecalledTrace(const PlotTrace& trace) {
    Plot2DData& d = plot2DData();
    if (d.traces.empty()) {
        d.traces.emplace_back();
    }
    d.traces.push_back(trace);
    // Once it is the active trace, its analysis runs over the angles it holds.
    PlotTrace& added = d.traces.back();
    const TraceArray& a = added.data;
    const int32_t n = a.isAllocated() ? std::min(CLng(a(0, 0)), a.UBound(1)) : 0;
    if (n >= 1) {
        added.info.StartAngle = a(1, 0);
        added.info.StopAngle = a(n, 0);
    }
    ApplyMultTraceField();
    return static_cast<int32_t>(d.traces.size()) - 1;
}

void RemoveRecalledTrace(int32_t k) {
    Plot2DData& d = plot2DData();
    if (k < 1 || static_cast<size_t>(k) >= d.traces.size()) {
        return;
    }
    // Keeps ActiveTrace on the same trace: with 3 active, removing 1 makes it 2. Removing the
    // active trace itself goes back to the primary one.
    if (k == d.ActiveTrace) {
        d.ActiveTrace = 0;
    } else if (k < d.ActiveTrace) {
        d.ActiveTrace -= 1;
    }
    d.traces.erase(d.traces.begin() + k);
    ApplyMultTraceField();
}

bool SelectDisplayedTrace(int32_t k, bool skipIfSame) {
    Plot2DData& d = plot2DData();
    if (skipIfSame && k == d.ActiveTrace) {
        return true;
    }
    if (!TraceHasField(k)) {
        MsgBox(QStringLiteral("No valid data for the specified field for this trace"),
               mb::Exclamation, QStringLiteral("Choose 2D Trace"));
        return false;
    }
    // The cursor keeps its direction on the new trace.
    float angle = 0;
    // The angle must be read before ActiveTrace changes, while CursorIndex still belongs to the
    // old trace. A trace without points gives angle 0.
    if (const TraceArray* t = ActiveTraceData()) {
        const int32_t i = std::clamp(d.CursorIndex, 1, std::max(t->UBound(1), 1));
        angle = t->UBound(1) >= 1 ? (*t)(i, 0) : 0.0f;
    }
    d.ActiveTrace = k;
    d.CursorIndex = AngleToTracePoint(angle);
    return true;
}

void SelectCurrentResultTrace() {
    Plot2DData& d = plot2DData();
    d.ActiveTrace = 0;
    d.SelectedComponent = 1;
}

std::vector<QStringList> CurrentTraceRows() {
    const Plot2DData& d = plot2DData();
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("No."), QStringLiteral("   Title"), QStringLiteral("File Name"),
                    QStringLiteral("Freq (MHz)")});
    // With this empty row under the headings, trace k stands in row k + 1.
    rows.push_back({QString(), QString(), QString(), QString()});
    for (size_t k = 1; k < d.traces.size(); ++k) {
        const PlotTraceInfo& t = d.traces[k].info;
        QString name = ShortenMiddle(t.FileName.trimmed(), 32);
        // Added after the shortening, so the cut letter and angle are not cut away. The fixed
        // angle of an "E" cut is an azimuth and may be shown as a bearing.
        if (t.SliceMark) {
            const float a = t.CutLetter == QLatin1String("E")
                                ? AzToBearing(t.FixedAngle, true, false)
                                : t.FixedAngle;
            name += QStringLiteral(" ") + t.CutLetter + FormatSigDigits(a, 7);
        }
        rows.push_back(
            {QString::number(k), t.Title.trimmed(), name, FormatSigDigits(t.Frequency, 7)});
    }
    return rows;
}

// Only the status Read means that t is filled. The error text is set just for a thrown VBError, so
// a caller must expect it to be empty with other failures.
int32_t ReadRecalledTrace(const QString& path, PlotTrace& t, bool& is3D, float& step, float& power,
                          QString& error) {
    int32_t status = tracestatus::Read;
    int32_t points = 0;
    power = 1;
    int32_t shape = -1;
    is3D = false;
    step = 0;
    const int32_t reader = TraceReaderOf(path);
    if (reader == 0) {
        return tracestatus::NotViewable;
    }
    try {
        if (reader == 2) {
            ReadOldTraceFile(path, status, t.data, false, power);
            shape = 0;
        } else {
            ReadTraceFile(path, status, is3D, step, points, t.data, false, power, shape);
        }
    } catch (const VBError& e) {
        error = e.description().isEmpty() ? QStringLiteral("Error number %1").arg(e.number())
                                          : e.description();
        return tracestatus::Invalid;
    }
    if (status != tracestatus::Read) {
        return status;
    }
    // The newest traceInfo() entry is taken as that of the file just read, so no other trace may
    // be read in between.
    const TraceInfoEntry entry = traceInfo().empty() ? TraceInfoEntry{} : traceInfo().back();
    t.info.FileName = QFileInfo(path).fileName();
    t.info.GroundLetter = entry.GroundLetter;
    t.info.CutLetter =
        entry.PlotTypeLetter == QLatin1String("E") ? QStringLiteral("E") : QStringLiteral("A");
    t.info.Step = step;
    t.info.GroundWave = shape == 1;
    // The title and frequency of the header, read again without asking the user twice.
    QByteArray bytes;
    // If this second read fails, the title and frequency stay as they were and the status is still
    // Read.
    if (ReadUserFile(path, UserFileKind::Trace, bytes).ok()) {
        SilentDialogPort silent;
        DialogPort* previous = &dialogs();
        setDialogPort(&silent);
        const TraceReadResult r = reader == 2 ? ParseOldTraceFile(bytes) : ParseTraceFile(bytes);
        // The earlier port must be back before the local silent port goes out of scope.
        setDialogPort(previous);
        t.info.Title = r.record1.title.text().trimmed();
        t.info.Frequency = r.record2.traceFrequencyMHz;
        if (reader == 2) {
            // The older reader gives no step of its own: it is the header's 2-D step.
            step = r.step;
            t.info.Step = step;
        }
    }
    return status;
}

// Loads nothing unless the lowest bit of SweepOptions is set and a sweep of two or more steps has
// reached its last step.
int32_t LoadSweepPatternTraces() {
    const CalcState& s = calcState();
    if ((s.SweepOptions & 1) == 0 || s.SweepStepCount < 2 || s.SweepStep < s.SweepStepCount ||
        s.SweepPlotFileName.isEmpty()) {
        return 0;
    }
    // A sweep that stopped early leaves the last step it finished as the results: the files
    // before that one are the other traces, and no step after it has one.
    const SweepEnd& end = lastSweepEnd();
    // Ten steps give the files .P1 to .P9; a sweep that ended early after 4 steps gives .P1 to
    // .P3.
    const int32_t last = end.endedEarly() ? end.stepsDone - 1 : s.SweepStepCount - 1;
    int32_t added = 0;
    for (int32_t i = 1; i <= last; ++i) {
        const QString path = s.SweepPlotFileName + QStringLiteral(".P") + QString::number(i);
        PlotTrace t;
        bool is3D = false;
        float step = 0;
        float power = 1;
        QString error;
        const int32_t status = ReadRecalledTrace(path, t, is3D, step, power, error);
        // An unreadable or 3D file is logged and passed over, so the other steps still load and
        // the result counts only the traces added.
        if (status != tracestatus::Read || is3D) {
            LogLine(QStringLiteral("*** Sweep pattern file ") + path +
                    QStringLiteral(" not shown: ") +
                    (error.isEmpty() ? QStringLiteral("not a 2D trace") : error));
            continue;
        }
        t.info.SweepMark = true;
        AddRecalledTrace(t);
        ++added;
    }
    return added;
}

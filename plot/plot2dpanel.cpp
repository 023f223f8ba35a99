/*
 * Builds the text of the 2D plot's data panel and its trace legend, and works out the column
 * widths for the panel. Fill2DDataPanel writes strings into one shared cell table: cursor readings
 * go in columns 4 and 5, cut and slice figures in columns 1 and 2. Slice figures come from
 * Analyze2DSlice, which leaves its results in a second shared record that the panel text then
 * reads. Most helpers choose between the current result (trace 0) and a recalled trace by
 * ActiveTrace, so plot2DData() and the outer ring in plot2DGeometry() must be up to date before a
 * fill. BuildLegendModel reads the same plot data separately and returns rows for drawing.
 */
#include "plot/plot2dpanel.h"

#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/plotsettings.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "model/reportformat.h"
#include "results/sourceloadreport.h"

#include <algorithm>
#include <cmath>

namespace {

// Used with the elevation cut to decide whether the front/back row is left out of the analysis.
bool isGroundLetter(const QString& g) {
    return g == QLatin1String("R") || g == QLatin1String("M") || g == QLatin1String("P");
}

QString f1(float v) {
    return FormatDecimals(v, 1, 1, false);
}
QString f2(float v) {
    return FormatDecimals(v, 1, 2, false);
}

bool bearingsShown() {
    return cfg().Bear;
}

float compassBearing(float az) {
    return AzToBearing(az, false, false);
}

// A negative ActiveTrace counts as 0. The result is null when the index lies past the end of the
// trace list, so callers must test it. The pointer refers into the vector and does not survive a
// resize of it.
const PlotTrace* activeTrace() {
    const Plot2DData& d = plot2DData();
    const auto a = static_cast<size_t>(std::max(d.ActiveTrace, 0));
    return a < d.traces.size() ? &d.traces[a] : nullptr;
}

// A recalled trace carries its own ground wave flag, while the current result counts as ground
// wave when its distance is above zero.
bool activeIsGroundWave() {
    const Plot2DData& d = plot2DData();
    if (d.ActiveTrace > 0) {
        const PlotTrace* t = activeTrace();
        return t && t->info.GroundWave;
    }
    return d.GroundWaveDist > 0;
}

QString activeGroundLetter() {
    const Plot2DData& d = plot2DData();
    if (d.ActiveTrace > 0) {
        const PlotTrace* t = activeTrace();
        return t ? t->info.GroundLetter : QString();
    }
    return d.GroundLetter;
}

// An unallocated table or a slot outside its bounds gives colour 0 instead of an out-of-range
// read.
int32_t colour2D(int32_t slot) {
    const VArray<int32_t, 1>& c = plotTables().Plot2DColors;
    return c.isAllocated() && slot >= c.LBound(1) && slot <= c.UBound(1) ? c(slot) : 0;
}

int32_t traceColour(int32_t slot) {
    const VArray<int32_t, 1>& c = plotTables().Plot2DTraceColors;
    return c.isAllocated() && slot >= c.LBound(1) && slot <= c.UBound(1) ? c(slot) : 0;
}

// The recalled-trace markers: " *N/A*" for a trace without the displayed field, up to and with
// the first frequency-sweep trace.
std::vector<QString> traceMarkers(bool& sweepShown) {
    const Plot2DData& d = plot2DData();
    std::vector<QString> markers(d.traces.size());
    sweepShown = false;
    // Entry 0, the current result, never gets a marker. The vector is as long as the trace list,
    // so callers can index it by trace number.
    for (size_t j = 1; j < d.traces.size(); ++j) {
        if (!d.traces[j].hasField) {
            markers[j] = QStringLiteral(" *N/A*");
        }
        if (d.traces[j].info.SweepMark) {
            sweepShown = true;
            // Traces after the first sweep trace keep empty markers. The N/A test comes before
            // this exit, so the sweep trace itself can still be marked.
            break;
        }
    }
    return markers;
}

// Reduces the trace's file path to a short name: folders are dropped, a PF or PF3 extension is
// hidden, and any other extension is kept. For PF3 the cut letter and fixed angle are added, since
// the file name alone does not tell which slice is shown. An index outside the trace list gives an
// empty text.
QString legendTextWithMarker(int32_t j, const QString& marker) {
    const Plot2DData& d = plot2DData();
    if (j < 0 || static_cast<size_t>(j) >= d.traces.size()) {
        return {};
    }
    const PlotTraceInfo& info = d.traces[static_cast<size_t>(j)].info;
    QString path = info.FileName;
    // Trailing blanks would become part of the extension and defeat the PF and PF3 comparison
    // below.
    while (path.endsWith(QLatin1Char(' '))) {
        path.chop(1);
    }
    // Either separator may appear in the path. With neither, both searches give -1 and mid(0)
    // keeps the whole name.
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    QString base = name;
    QString ext;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // The dot stays with the base, so "beam.out" splits into "beam." and "out" and joins up
        // again below. A name without a dot keeps an empty extension.
        base = name.left(dot + 1);
        ext = name.mid(dot + 1);
    }
    QString addition;
    const QString upper = ext.toUpper();
    if (upper == QLatin1String("PF") || upper == QLatin1String("PF3")) {
        // Removes the dot kept above, as the extension is not shown in this case.
        base.chop(1);
        if (upper == QLatin1String("PF3")) {
            addition = QStringLiteral(" ") + info.CutLetter +
                       GeneralFormSng(DisplayAngle(info.FixedAngle, info.CutLetter, true, true));
        }
    } else {
        addition = ext;
    }
    // Just the base is shortened, so the extension or slice text and the marker stay readable
    // however long the name is.
    return ShortenMiddle(base, 32) + addition + marker;
}

}  // namespace

// The cells persist between calls, which lets Fill2DDataPanel refresh some of them and leave the
// others as they were.
DataPanelCells& dataPanelCells() {
    static DataPanelCells cells;
    return cells;
}

// Holds the figures of the latest Analyze2DSlice call. The next call overwrites them, so a caller
// that needs them longer must copy them.
SliceFigures& sliceAnalysis() {
    static SliceFigures figures;
    return figures;
}

// An active trace number past the end of the list falls back to the letter of the displayed
// layout.
QString DisplayedCutLetter() {
    const Plot2DData& d = plot2DData();
    if (d.ActiveTrace > 0) {
        const PlotTrace* t = activeTrace();
        if (t) {
            return t->info.CutLetter;
        }
    }
    return d.CutLetter;
}

// Converts a stored angle to the one shown. Elevations above 180 become negative, so 350 shows as
// -10; azimuths become compass bearings when the setting is on and the caller allows it. Any
// letter other than E is handled as azimuth.
float DisplayAngle(float angle, const QString& letter, bool isFixedAngle, bool allowBearing) {
    QString l = letter;
    if (isFixedAngle) {
        // The fixed angle of a cut lies in the other plane: an azimuth cut is taken at a fixed
        // elevation and an elevation cut at a fixed azimuth. The letter is therefore swapped
        // before the rule is chosen.
        l = l == QLatin1String("A") ? QStringLiteral("E") : QStringLiteral("A");
    }
    if (l == QLatin1String("E")) {
        if (angle > 180.0f) {
            angle -= 360.0f;
        }
    } else if (allowBearing && bearingsShown()) {
        angle = compassBearing(angle);
    }
    // Done after the conversions so that a bearing of 360 also shows as 0. The tolerance catches
    // values such as 359.9995 that rounding would print as 360.
    if (std::fabs(angle - 360.0f) < 0.001f) {
        angle = 0.0f;
    }
    return angle;
}

// Keeps equal parts of both ends around two dots. With n = 32, k is 15 and the result has 15 + 2 +
// 15 = 32 characters; with an odd n = 7, k is 2 and the result has 6.
QString ShortenMiddle(const QString& text, int32_t n) {
    if (text.size() <= n) {
        return text;
    }
    const int32_t k = std::max(n / 2 - 1, 0);
    return text.left(k) + QStringLiteral("..") + text.right(k);
}

QString LegendTraceText(int32_t trace) {
    bool sweepShown = false;
    const std::vector<QString> markers = traceMarkers(sweepShown);
    // Trace 0 and numbers outside the list get no marker; legendTextWithMarker makes its own check
    // of the index.
    const QString marker = trace > 0 && static_cast<size_t>(trace) < markers.size()
                               ? markers[static_cast<size_t>(trace)]
                               : QString();
    return legendTextWithMarker(trace, marker);
}

QString TraceGainUnit() {
    const Plot2DData& d = plot2DData();
    const PlotTrace* t = activeTrace();
    // The source kind follows the active trace, whereas the circular field setting below applies
    // to all traces alike.
    const int32_t kind = (d.ActiveTrace > 0 && t) ? t->info.SourceKind : d.SourceKind;
    if (kind == 1) {
        return QStringLiteral("dBsw");
    }
    return d.circularField ? QStringLiteral("dBic") : QStringLiteral("dBi");
}

// Any nonzero reference level replaces the absolute unit by dBref, matching the values, from which
// the callers subtract RefLevel.
QString DisplayGainUnit() {
    const Plot2DData& d = plot2DData();
    if (d.ActiveTrace == 0) {
        return d.RefLevel != 0 ? QStringLiteral("dBref") : CurrentGainUnitText();
    }
    return d.RefLevel != 0 ? QStringLiteral("dBref") : TraceGainUnit();
}

// Analyses the active trace in the cursor's column and stores the full figures in sliceAnalysis();
// the three outputs are copies of some of them. Both are reset first, so an early return leaves
// -100, the mark for not found, instead of figures from an earlier trace.
void Analyze2DSlice(float& frontBack, float& frontSide, float& beamwidth) {
    const Plot2DData& d = plot2DData();
    SliceFigures& s = sliceAnalysis();
    s = SliceFigures{};
    const PlotTrace* t = activeTrace();
    frontBack = frontSide = beamwidth = -100;
    if (!t || !t->data.isAllocated()) {
        return;
    }
    // The span and step of the current result are kept in the plot data; a recalled trace brings
    // its own, which may differ.
    float start = d.SpanStart;
    float stop = d.SpanStop;
    float step = d.PatternStepDeg;
    if (d.ActiveTrace > 0) {
        start = t->info.StartAngle;
        stop = t->info.StopAngle;
        step = t->info.Step;
    }
    const int32_t column = CursorColumn();
    const TraceArray& a = t->data;
    // The point count is stored as a float in element (0, 0). It is capped by the allocated size
    // so that the loop cannot run past the array.
    const int32_t n = std::min(CLng(a(0, 0)), a.UBound(1));
    if (n < 1 || column > a.UBound(2)) {
        return;
    }
    if (d.analyzer) {
        d.analyzer(start, stop, step, column, a, s);
    } else {
        // Without the analyser only the maximum is known.
        int32_t best = 1;
        // The strict comparison keeps the first of several equal maxima. Starting from point 1 is
        // valid because n is at least 1 here.
        for (int32_t i = 2; i <= n; ++i) {
            if (a(i, column) > a(best, column)) {
                best = i;
            }
        }
        // The gain is rounded to two decimals, for example 7.126 to 7.13, while the angle is taken
        // as stored. The other figures stay at their not-found values.
        s.maxGain = static_cast<float>(std::round(a(best, column) * 100.0) / 100.0);
        s.maxAngle = a(best, 0);
    }
    frontBack = s.frontBack;
    frontSide = s.frontSide;
    beamwidth = s.beamwidth;
}

namespace {

// Writes the labels of rows 1 to 3 and blanks the unused cells beside and below them. Row 2 names
// the quantity held fixed, so an azimuth plot gets an elevation label, or a height with a ground
// wave, and an elevation plot gets an azimuth or bearing label.
void cutLabels(DataPanelCells& c) {
    const Plot2DData& d = plot2DData();
    const QString letter = DisplayedCutLetter();
    c(1, 1) = letter == QLatin1String("A") ? QStringLiteral("Azimuth Plot")
                                           : QStringLiteral("Elevation Plot");
    if (letter == QLatin1String("A")) {
        c(2, 1) = (!d.NoGroundWaveAllowed && activeIsGroundWave())
                      ? QStringLiteral("Observation Ht")
                      : QStringLiteral("Elevation Angle");
    } else {
        c(2, 1) = bearingsShown() ? QStringLiteral("Bearing") : QStringLiteral("Azimuth Angle");
    }
    c(3, 1) = QStringLiteral("Outer Ring");
    c(1, 2).clear();
    c(4, 1).clear();
    c(4, 2).clear();
}

// Fills the fixed angle or height and the outer ring value. It can also write to the plot data, as
// the 3D case below shows.
void fixedAngleValues(DataPanelCells& c) {
    Plot2DData& d = plot2DData();
    const QString letter = DisplayedCutLetter();
    if (activeIsGroundWave()) {
        c(2, 2) =
            FormatSigDigits(d.PlotAngle * d.LenFactor, 6) + QStringLiteral(" ") + d.LengthUnitText;
    } else {
        float angle = d.PlotAngle;
        if (d.ActiveTrace > 0) {
            const PlotTrace* t = activeTrace();
            angle = t ? t->info.FixedAngle : 0.0f;
        } else if (d.PlotIs3D) {
            // Slice numbers start at 1, so slice 3 with a 5 degree step lies at (3 - 1) * 5 = 10
            // degrees.
            angle = static_cast<float>(d.SliceIndex - 1) * d.PatternStepDeg;
            if (!d.traces.empty()) {
                // Records the chosen slice in the current trace, because the legend text of a PF3
                // file is made from these two fields. Without this the legend could name a
                // different slice than the panel.
                d.traces[0].info.FixedAngle = angle;
                d.traces[0].info.CutLetter = letter;
            }
        }
        c(2, 2) = f1(DisplayAngle(angle, letter, true, true)) + QStringLiteral(" deg.");
    }
    // The ring is shown relative to the reference level: a ring at 10 with a reference of 2 reads
    // 8.
    c(3, 2) =
        f2(plot2DGeometry().OuterRingInUse - d.RefLevel) + QStringLiteral(" ") + DisplayGainUnit();
}

void cursorLabels(DataPanelCells& c) {
    const Plot2DData& d = plot2DData();
    const QString letter = DisplayedCutLetter();
    if (letter == QLatin1String("E")) {
        c(1, 4) = QStringLiteral("Cursor Elev");
    } else {
        c(1, 4) = bearingsShown() ? QStringLiteral("Cursor Bear") : QStringLiteral("Cursor Az");
    }
    c(2, 4) = d.SourceKind == 1 ? QStringLiteral("Scat. CS") : QStringLiteral("Gain");
    c(3, 4).clear();
    c(4, 4).clear();
}

// Fills column 5 with the angle and the gain at the cursor, then the gain relative to the slice
// maximum and, where one applies, to a further reference. The cells are cleared first, so missing
// data leaves blanks instead of old readings.
void cursorValues(DataPanelCells& c) {
    const Plot2DData& d = plot2DData();
    for (int r = 1; r <= 4; ++r) {
        c(r, 5).clear();
    }
    const PlotTrace* t = activeTrace();
    if (!t || !t->data.isAllocated()) {
        return;
    }
    const TraceArray& a = t->data;
    const int32_t n = std::min(CLng(a(0, 0)), a.UBound(1));
    const int32_t col = CursorColumn();
    if (n < 1 || col > a.UBound(2)) {
        return;
    }
    // A cursor index left over from another pattern is kept within the trace.
    const int32_t i = std::clamp(d.CursorIndex, 1, n);
    const float v = a(i, col);
    const float angle = a(i, 0);
    const QString u = DisplayGainUnit();
    c(1, 5) = f1(DisplayAngle(angle, DisplayedCutLetter(), false, true)) + QStringLiteral(" deg.");
    // The floor of -99.99 keeps the number within the width that BuildDataPanelLabels reserves; a
    // missing value of -100.99 with a zero reference level shows as -99.99.
    c(2, 5) = f2(std::max(v - d.RefLevel, -99.99f)) + QStringLiteral(" ") + u;
    // Row 0 of the trace holds the maximum of each column, so no search is needed.
    c(3, 5) = f2(std::max(v - a(0, col), -99.99f)) + QStringLiteral(" dBmax");
    if (d.ActiveTrace == 0 && d.PlotIs3D) {
        // SelectedComponent counts from 1 and the vector from 0; values below 1 are taken as the
        // first component.
        const auto k = static_cast<size_t>(std::max(d.SelectedComponent, 1) - 1);
        const float m3 = k < d.components.size() ? d.components[k].maximum3D : kNoGain;
        c(4, 5) = f2(std::max(v - m3, -99.99f)) + QStringLiteral(" dBmax3D");
    } else if (d.ActiveTrace > 0 && !d.traces.empty() && d.traces[0].data.isAllocated()) {
        // The current result is looked up by angle, not by point number, because the two traces
        // may have different steps or spans. With 5.2 dB here and 3.1 dB there the difference is
        // 2.1; a value below -99.99 in the current result counts as missing and shows a question
        // mark.
        const float p = TraceValueAtAngle(angle, col, d.traces[0].data);
        c(4, 5) =
            (p >= -99.99f ? f2(ClampDb(v - p)) : QStringLiteral("?")) + QStringLiteral(" dBPrTrc");
    }
}

// Fixed labels for a full set of rows. analysisValues writes its own labels over them, since its
// rows move up when some do not apply, so this must run before it.
void analysisLabels(DataPanelCells& c) {
    const bool pw = plot2DData().SourceKind == 1;
    c(5, 1) = pw ? QStringLiteral("3D Max SCS") : QStringLiteral("3D Max Gain");
    c(6, 1) = pw ? QStringLiteral("Slice Max SCS") : QStringLiteral("Slice Max Gain");
    c(7, 1) = QStringLiteral("Front/Back");
    c(8, 1) = QStringLiteral("Beamwidth");
    c(9, 1) = pw ? QStringLiteral("Sidelobe SCS") : QStringLiteral("Sidelobe Gain");
    c(10, 1) = QStringLiteral("Front/Sidelobe");
}

// Runs the slice analysis and writes labels and values together from row 5 on, using a running row
// number. A 3D plot adds a row and an elevation cut over ground drops one, so a plot that is not
// 3D, cut in elevation over ground, uses just rows 5 to 8.
void analysisValues(DataPanelCells& c) {
    const Plot2DData& d = plot2DData();
    float fb = -100;
    float fs = -100;
    float bw = -100;
    Analyze2DSlice(fb, fs, bw);
    const SliceFigures& s = sliceAnalysis();
    const QString letter = DisplayedCutLetter();
    const bool az = letter == QLatin1String("A");
    const bool bear = az && bearingsShown();
    const QString u = DisplayGainUnit();
    const QString angleName = letter == QLatin1String("E")
                                  ? QStringLiteral("Elev Angle")
                                  : (bear ? QStringLiteral("Bearing") : QStringLiteral("Az Angle"));
    // Bearings are applied to azimuth cuts alone; elevation angles pass through unchanged.
    auto shown = [bear](float a) { return bear ? compassBearing(a) : a; };
    const bool pw = d.SourceKind == 1;
    int32_t row = 5;
    if (d.PlotIs3D) {
        const auto k = static_cast<size_t>(std::max(d.SelectedComponent, 1) - 1);
        const float m3 = k < d.components.size() ? d.components[k].maximum3D : kNoGain;
        c(row, 1) = pw ? QStringLiteral("3D Max SCS") : QStringLiteral("3D Max Gain");
        c(row, 2) = f2(m3 - d.RefLevel) + QStringLiteral(" ") + u;
        ++row;
    }
    c(row, 1) = pw ? QStringLiteral("Slice Max SCS") : QStringLiteral("Slice Max Gain");
    // The reference level is subtracted for display alone; the stored figures stay absolute. A
    // maximum of 7.5 with a reference of 2 reads 5.50.
    c(row, 2) = f2(s.maxGain - d.RefLevel) + QStringLiteral(" ") + u + QStringLiteral(" @ ") +
                angleName + QStringLiteral(" = ") + f1(shown(s.maxAngle)) + QStringLiteral(" deg.");
    ++row;
    // For an elevation cut over ground the row is omitted and those below move up.
    if (!(letter == QLatin1String("E") && isGroundLetter(activeGroundLetter()))) {
        // A front/back ratio that was not found, or is practically zero because front and back are
        // equally strong, is replaced by the front/side ratio.
        if (fb != -100 && std::fabs(fb) > 0.01f) {
            c(row, 1) = QStringLiteral("Front/Back");
            c(row, 2) = f2(fb) + QStringLiteral(" dB");
        } else {
            c(row, 1) = QStringLiteral("Front/Side");
            c(row, 2) = f2(fs) + QStringLiteral(" dB");
        }
        ++row;
    }
    c(row, 1) = QStringLiteral("Beamwidth");
    auto angleText = [&](float a) { return f1(shown(a)); };
    if (bw != -100) {
        // With bearings the upper edge is printed first, otherwise the lower one.
        const QString first = bear ? angleText(s.upper3dB) : angleText(s.lower3dB);
        const QString second = bear ? angleText(s.lower3dB) : angleText(s.upper3dB);
        c(row, 2) = f1(bw) + QStringLiteral(" deg.") + QStringLiteral("; -3dB @ ") + first +
                    QStringLiteral(", ") + second + QStringLiteral(" deg.");
    } else if (s.upper3dB >= 0 || s.lower3dB >= 0) {
        // With no beamwidth, one -3 dB edge may still be known and is shown after the question
        // mark; the upper edge is preferred.
        const float one = s.upper3dB >= 0 ? s.upper3dB : s.lower3dB;
        c(row, 2) = QStringLiteral("?") + QStringLiteral("; -3dB @ ") + angleText(one) +
                    QStringLiteral(" deg.");
    } else {
        c(row, 2) = QStringLiteral("?");
    }
    ++row;
    c(row, 1) = pw ? QStringLiteral("Sidelobe SCS") : QStringLiteral("Sidelobe Gain");
    if (s.sidelobeGain <= -100) {
        // This limit has no reference level subtracted, so it carries the absolute unit instead of
        // the dBref that DisplayGainUnit may give.
        c(row, 2) = QStringLiteral("< -100 ") + TraceGainUnit();
    } else {
        c(row, 2) = f2(s.sidelobeGain - d.RefLevel) + QStringLiteral(" ") + u +
                    QStringLiteral(" @ ") + angleName + QStringLiteral(" = ") +
                    f1(shown(s.sidelobeAngle)) + QStringLiteral(" deg.");
    }
    ++row;
    c(row, 1) = QStringLiteral("Front/Sidelobe");
    // The reference level would cancel in this difference and is left out. A maximum of 7.5 with
    // the not-found sidelobe of -100 gives 107.5, which shows as "> 100 dB".
    c(row, 2) = (s.maxGain - s.sidelobeGain >= 100)
                    ? QStringLiteral("> 100 dB")
                    : f2(s.maxGain - s.sidelobeGain) + QStringLiteral(" dB");
    ++row;
    // Clears rows left by an earlier fill that needed more of them.
    for (; row <= kPanelRows; ++row) {
        c(row, 1).clear();
        c(row, 2).clear();
    }
}

}  // namespace

// Refreshes as much of the panel as the mode asks for. Mode 0 rebuilds everything, 1 suits a
// cursor move and skips the slice analysis, 2 renews the values but not the cursor and cut labels,
// and other modes renew those labels too. Without far-field results it returns false and leaves
// the cells as they are.
bool Fill2DDataPanel(int mode) {
    if (!plot2DData().FFResultsPresent) {
        return false;
    }
    DataPanelCells& c = dataPanelCells();
    switch (mode) {
        case 0:
            c = DataPanelCells{};
            cursorLabels(c);
            cursorValues(c);
            analysisLabels(c);
            analysisValues(c);
            cutLabels(c);
            fixedAngleValues(c);
            break;
        case 1:
            cursorValues(c);
            break;
        case 2:
            cursorValues(c);
            analysisValues(c);
            fixedAngleValues(c);
            break;
        default:
            cursorLabels(c);
            cursorValues(c);
            analysisValues(c);
            cutLabels(c);
            fixedAngleValues(c);
            break;
    }
    return true;
}

// Measures column widths in the target's own font. It uses every label alternative and sample
// values instead of the current cells, so the columns do not shift when the cut, the cursor or the
// angle setting changes.
DataColumns BuildDataPanelLabels(const PlotTarget& s) {
    const Plot2DData& d = plot2DData();
    DataColumns cols;
    const auto W = static_cast<int32_t>(std::lround(s.textWidth(QStringLiteral("W"))));
    auto widest = [&s](const QStringList& texts) {
        double w = 0;
        for (const QString& t : texts) {
            w = std::max(w, s.textWidth(t));
        }
        return static_cast<int32_t>(std::lround(w));
    };
    const bool pw = d.SourceKind == 1;
    QStringList labels = {QStringLiteral("Elevation Plot"),
                          QStringLiteral("Azimuth Plot"),
                          QStringLiteral("Elevation Angle"),
                          QStringLiteral("Azimuth Angle"),
                          QStringLiteral("Bearing"),
                          QStringLiteral("Outer Ring"),
                          pw ? QStringLiteral("3D Max SCS") : QStringLiteral("3D Max Gain"),
                          pw ? QStringLiteral("Slice Max SCS") : QStringLiteral("Slice Max Gain"),
                          QStringLiteral("Front/Back"),
                          QStringLiteral("Front/Side"),
                          QStringLiteral("Beamwidth"),
                          pw ? QStringLiteral("Sidelobe SCS") : QStringLiteral("Sidelobe Gain"),
                          QStringLiteral("Front/Sidelobe")};
    if (!d.NoGroundWaveAllowed) {
        labels << QStringLiteral("Observation Ht");
    }
    cols.widths[0] = W + widest(labels);
    cols.widths[1] = W + widest({QStringLiteral("-000.0 deg."), QStringLiteral("-99.99 dBref")});
    // The third column takes no room; no fill function here writes text into it.
    cols.widths[2] = 0;
    cols.widths[3] = W + widest({QStringLiteral("Cursor Az"), QStringLiteral("Cursor Elev"),
                                 QStringLiteral("Cursor Bear"),
                                 pw ? QStringLiteral("Scat. CS") : QStringLiteral("Gain")});
    cols.widths[4] = W + widest({QStringLiteral("-000.0 deg."), QStringLiteral("-99.99 dBref"),
                                 QStringLiteral("-99.99 dBmax"), QStringLiteral("-99.99 dBmax3D")});
    // The total is the left margin of one W plus the columns, each of which already includes a W
    // of spacing. With W = 10 and widths 110, 90, 0, 80 and 100 it is 390.
    cols.left = W;
    cols.total = W;
    for (int32_t w : cols.widths) {
        cols.total += w;
    }
    return cols;
}

// Chooses among three legends: kind 1 lists the field components when nothing is recalled, kind 2
// lists the current result and the recalled traces, and kind 3 does the same for a frequency
// sweep.
LegendModel BuildLegendModel() {
    const Plot2DData& d = plot2DData();
    LegendModel m;
    if (RecalledTraceCount() == 0) {
        m.kind = 1;
        const auto count = static_cast<int32_t>(d.components.size());
        for (int32_t i = 1; i <= count; ++i) {
            const PlotComponent& comp = d.components[static_cast<size_t>(i - 1)];
            LegendRow row;
            // The colour index counts from 0 and also selects the line style, while the colour
            // table slot is one higher.
            const int32_t ci = ComponentColorIndex(i, count);
            row.colour = colour2D(ci + 1);
            row.styleIndex = ci;
            row.nameOnly = comp.name;
            row.bold = count > 1 && i == d.SelectedComponent;
            row.text = (row.bold ? QStringLiteral("* ") : QString()) + comp.name;
            m.rows.push_back(row);
        }
        return m;
    }
    m.heading = d.MultTraceFieldName;
    // This call sets sweepShown, so it must come before the kind is chosen.
    const std::vector<QString> markers = traceMarkers(m.sweepShown);
    m.kind = m.sweepShown ? 3 : 2;
    const auto n = static_cast<int32_t>(d.traces.size()) - 1;
    auto recalledRow = [&](int32_t j) {
        const PlotTrace& t = d.traces[static_cast<size_t>(j)];
        LegendRow row;
        row.colour = traceColour(t.colorSlot);
        row.traceNo = j;
        // Sweep traces are told apart by frequency; other traces recalled alongside them keep
        // their file names.
        if (m.kind == 3 && t.info.SweepMark) {
            row.text = FormatSigDigits(t.info.Frequency, 6) + QStringLiteral(" MHz") +
                       markers[static_cast<size_t>(j)];
        } else {
            row.text = legendTextWithMarker(j, markers[static_cast<size_t>(j)]);
        }
        return row;
    };
    LegendRow primary;
    primary.colour = colour2D(1);
    primary.traceNo = 0;
    if (m.kind == 2) {
        primary.text =
            d.TraceViewMode ? legendTextWithMarker(0, QString()) : QStringLiteral("Primary");
        m.rows.push_back(primary);
        for (int32_t j = 1; j <= n; ++j) {
            m.rows.push_back(recalledRow(j));
        }
    } else {
        // In a sweep the current result goes last, after the recalled traces, and is labelled with
        // its own frequency.
        for (int32_t j = 1; j <= n; ++j) {
            m.rows.push_back(recalledRow(j));
        }
        primary.text = FormatSigDigits(d.CurFreqMHz, 6) + QStringLiteral(" MHz");
        m.rows.push_back(primary);
    }
    // The active row is found by trace number, not by position, because the current result may be
    // first or last. The component legend has returned earlier and marks its own selection.
    for (LegendRow& row : m.rows) {
        if (row.traceNo == d.ActiveTrace) {
            row.text.prepend(QStringLiteral("* "));
            row.bold = true;
        }
    }
    return m;
}

// One shared layout record, which GetLegendLayout hands out piece by piece.
LegendLayout& legendLayout() {
    static LegendLayout layout;
    return layout;
}

void GetLegendLayout(int32_t& top, int32_t& left, int32_t& textHeight, double& pitch,
                     std::vector<int32_t>& widths, int32_t& count, int32_t& kind) {
    const LegendLayout& l = legendLayout();
    top = l.top;
    left = l.left;
    textHeight = l.textHeight;
    // Component rows are spaced wider than trace rows: a text height of 12 gives a pitch of 18 for
    // kind 1 and 12 otherwise.
    pitch = l.kind == 1 ? 1.5 * l.textHeight : l.textHeight;
    widths = l.widths;
    kind = l.kind;
    // Kind 0 reports no columns even if widths remain from an earlier layout, so callers should go
    // by count, not by the size of the vector.
    count = l.kind == 0 ? 0 : static_cast<int32_t>(l.widths.size());
}

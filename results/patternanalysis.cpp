/*
 * Reports the figures of one pattern slice, such as its gain, -3 dB angles and side values, as
 * aligned text or delimited rows. gather picks the trace, its angles and the field column from the
 * plot or the current result; SliceAnalyzer then works out the figures, and the rest only decides
 * which to show and how. Marker values such as -100 stand for a figure that was not found and must
 * be tested before printing. Both layouts make the same choices, so a change to one usually
 * belongs in the other.
 */
#include "results/patternanalysis.h"

#include "common/mathhelpers.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "model/plotangles.h"
#include "model/reportformat.h"
#include "plot/plot2d.h"
#include "results/patterntraces.h"
#include "results/reportwriter.h"
#include "results/sliceanalyzer.h"
#include "state/calcstate.h"
#include "state/fieldtypes.h"
#include "state/patternlayout.h"

#include <cmath>

namespace {

// Returns a copy, so several parts can be joined in one expression although each call reloads the
// shared MsgParts. An index past the loaded count gives an empty text; a negative one is not
// caught.
QString part(int32_t msgNo, int32_t index) {
    int32_t count = 0;
    LoadMessage(msgNo, count);
    return index < count ? MsgParts[static_cast<std::size_t>(index)] : QString();
}

QString blanks(int32_t n) {
    return QString(std::max(0, n), QLatin1Char(' '));
}

// Lets a unit go between label and colon: "Gain:" becomes "Gain" and then "Gain (deg):" or the
// like.
QString withoutColon(QString text) {
    if (text.endsWith(QLatin1Char(':'))) {
        text.chop(1);
    }
    return text;
}

// Everything the analysis needs about one slice. The angles must describe the rows of trace, and
// column selects the field within them; the defaults stay wherever gather finds nothing better.
struct Values {
    VArray<float, 2> trace;
    float start = 0, stop = 360, step = 1;
    float frequency = 0;
    float sliceAngle = 0;
    bool groundWave = false;
    QString letter = QStringLiteral("A");
    QString fieldName;
    int32_t column = 1;
};

Values gather() {
    Values v;
    const Description& desc = curDesc();
    const DescRec& rec = desc.DescRecord;
    const Plot2DData& d = plot2DData();
    const int32_t selected = d.ActiveTrace;
    // A selected trace from 1 up brings its own angles, frequency and cut, so the report fits that
    // trace even if the current description has changed. Selection 0 or an index past the list
    // falls back to the current result.
    if (selected >= 1 && static_cast<std::size_t>(selected) < d.traces.size()) {
        const PlotTrace& t = d.traces[static_cast<std::size_t>(selected)];
        v.trace = t.data;
        v.start = t.info.StartAngle;
        v.stop = t.info.StopAngle;
        v.step = t.info.Step;
        v.frequency = t.info.Frequency;
        v.sliceAngle = t.info.FixedAngle;
        v.groundWave = t.info.GroundWave;
        v.letter = t.info.CutLetter;
    } else {
        const PatternView& view = patternView();
        v.letter = patternLayout().PlotTypeLetter.isEmpty() ? rec.PlotTypeLetter.text()
                                                            : patternLayout().PlotTypeLetter;
        if (view.Is3D) {
            // A 3-D result has no trace of its own: the slice the 2-D plot shows is analysed.
            v.letter = d.CutLetter;
            if (!d.traces.empty()) {
                v.trace = d.traces[0].data;
            }
        } else {
            v.trace = CurrentResultTrace();
        }
        // Called after the letter is final, since a 3-D view has just replaced it and the span
        // depends on the cut.
        GetTraceAngleSpan(v.letter, v.start, v.stop, view.Is3D, -1e10f, -1e10f, QString());
        v.step = view.ActiveStep;
        v.frequency = calcState().CurFreqMHz;
        v.sliceAngle = rec.PlotAngle;
        v.groundWave = rec.GndWaveDist != 0;
    }
    // With recalled traces in the plot, name and column come from the plot data. Otherwise they
    // are looked up by field choice and component: component 0 is raised to 1 and so reads entry 0
    // of the list. A choice outside the table leaves column 1 and an empty name.
    if (RecalledTraceCount() > 0) {
        v.fieldName = d.MultTraceFieldName;
        v.column = d.MultTraceColumn;
    } else {
        const std::vector<FieldType>& table = FieldTypeTable();
        const auto f = static_cast<std::size_t>(rec.FieldsToPlot);
        const int32_t comp = std::max(d.SelectedComponent, 1);
        if (f >= 1 && f < table.size() &&
            static_cast<std::size_t>(comp) <= table[f].patternColumns.size()) {
            v.column = table[f].patternColumns[static_cast<std::size_t>(comp - 1)];
            v.fieldName = table[f].componentNames.value(comp - 1);
        }
    }
    return v;
}

}  // namespace

QString MakePatternAnalysisReport(bool delimited) {
    const DescRec& rec = curDesc().DescRecord;
    Values v = gather();
    const float ref = rec.RefLevel;
    const QString u = GainUnitText(curDesc().SourceKind, rec.FieldsToPlot);
    // With a reference level set, gains are printed relative to it: a gain of 7.5 with a reference
    // of 2 is shown as 5.5 dBref.
    const QString shownUnit = ref != 0 ? QStringLiteral("dBref") : u;
    const bool bearing = v.letter == QLatin1String("A") && cfg().Bear;
    auto gainText = [delimited](float x) { return FormatDecimals(x, 1, 2, delimited); };
    auto angleText = [delimited](float x) { return FormatDecimals(x, 1, 1, delimited); };
    auto shown = [bearing](float a) { return bearing ? AzToBearing(a, false, false) : a; };

    // These are the "not found" markers that the tests below rely on, so keep both in step.
    float G = -100, angle = -100, fb = -100, fs = 0, bw = -100, upper = -100, lower = -100,
          lobe = -250, lobeAngle = -250;
    const bool haveTrace = v.trace.isAllocated() && v.trace.UBound(1) >= 1;
    if (haveTrace) {
        SliceAnalyzer analyzer;
        analyzer.Analyze(v.start, v.stop, v.step, v.column, v.trace, false, G, angle, fb, fs, bw,
                         upper, lower, lobe, lobeAngle);
    }

    AddSectionHead(part(701, 0), v.frequency, delimited, 2, 9, QString());
    AddReportLine(delimited ? QuoteText(v.fieldName) : blanks(10) + v.fieldName, true);
    // For an "E" cut the fixed angle is itself an azimuth, so it is converted before it goes into
    // the heading.
    float slice = v.sliceAngle;
    if (v.letter == QLatin1String("E")) {
        slice = AzToBearing(slice, true, false);
    }
    AddSliceHead(v.groundWave, v.letter, slice, cfg().Bear, delimited, rec.GndWaveDist, 2, 10);
    if (!haveTrace) {
        // Nothing is displayed that could be analysed (a 3-D result before its 2-D plot).
        AddReportLine(delimited ? QuoteText(part(710, 1)) : blanks(10) + part(710, 1), true);
        return ReportBufferText();
    }

    const QString pad = blanks(10);
    // A label longer than 23 characters is not cut; it pushes its value to the right.
    auto line = [&](const QString& label, const QString& value) {
        // Label and filling blanks take 23 characters, so every value starts in column 34.
        AddReportLine(pad + label.leftJustified(23) + value, true);
    };
    // Only the label is quoted here, so a text value has to be passed through QuoteText by the
    // caller, while numbers go in as formatted.
    auto csv = [&](const QString& label, const QStringList& values) {
        AddReportLine(QuoteText(label) + QLatin1Char(',') + values.join(QLatin1Char(',')), true);
    };
    const bool overGround = IsElevationOverGround(1);
    // A value within 0.01 of zero is treated like a missing one, and the fs line is then tried
    // instead.
    const bool fbShown = fb != -100 && std::fabs(fb) > 0.01f;
    const QString lobeWord = bearing ? part(708, 0) : part(708, 1);  // "bearing:" / "angle:"
    // Bearings turn the opposite way to azimuths, so the two ends swap to keep the smaller first:
    // if lower 20 and upper 50 become 70 and 40, the line shows 40 and then 70.
    const QString firstAngle = bearing ? angleText(shown(upper)) : angleText(lower);
    const QString secondAngle = bearing ? angleText(shown(lower)) : angleText(upper);
    // Used only when no width was found but one edge was: with lower at -100 and upper at 42 it is
    // 42.
    const float oneAngle = lower >= 0 ? lower : upper;

    if (!delimited) {
        QString gainLine = gainText(G - ref) + QLatin1Char(' ') + shownUnit;
        if (ref != 0) {
            gainLine += blanks(3) + part(730, 0) + FormatSigDigits(ref, 6) + QLatin1Char(' ') + u +
                        part(730, 1);
        }
        line(part(705, 0), gainLine);
        AddReportLine(QString(), true);
        if (overGround) {
            line(part(707, 0), angleText(angle) + QStringLiteral(" deg."));
        } else {
            line(part(708, 2) + lobeWord, angleText(shown(angle)) + QStringLiteral(" deg."));
            if (fbShown) {
                line(part(709, 0), gainText(fb) + QStringLiteral(" dB"));
            } else if (fs != -100) {
                line(part(709, 1), gainText(fs) + QStringLiteral(" dB"));
            }
        }
        if (bw != -100) {
            line(part(710, 0), angleText(bw) + QStringLiteral(" deg."));
            line(part(710, 2), firstAngle + part(710, 3) + secondAngle + QStringLiteral(" deg."));
        } else {
            line(part(710, 0), part(710, 1));
            if (lower >= 0 || upper >= 0) {
                line(part(710, 2), angleText(shown(oneAngle)) + QStringLiteral(" deg."));
            }
        }
        AddReportLine(QString(), true);
        // This catches the starting -250 as well as levels too low to matter, and prints a message
        // instead of a figure.
        if (lobe <= -100) {
            line(part(731, 0), part(731, 1) + u + part(731, 2));
        } else {
            line(part(731, 0), gainText(lobe - ref) + QLatin1Char(' ') + shownUnit);
            line(part(712, 0) + lobeWord, angleText(shown(lobeAngle)) + QStringLiteral(" deg."));
            // The reference level is left out because it would cancel: 7.5 less -5.5 is 13 dB
            // either way.
            line(part(712, 1), gainText(G - lobe) + QStringLiteral(" dB"));
        }
        return ReportBufferText();
    }

    const QString deg = QStringLiteral(" (deg):");
    csv(withoutColon(part(705, 0)) + QStringLiteral(" (") + shownUnit + QStringLiteral("):"),
        {gainText(G - ref)});
    // The reference gets a row of its own here, where the text layout appends it to the gain line.
    if (ref != 0) {
        csv(QStringLiteral("Ref (") + u + QStringLiteral("):"), {FormatSigDigits(ref, 6, true)});
    }
    if (overGround) {
        csv(withoutColon(part(707, 0)) + deg, {angleText(angle)});
    } else {
        csv(part(708, 2) + withoutColon(lobeWord) + deg, {angleText(shown(angle))});
        if (fbShown) {
            csv(withoutColon(part(709, 0)) + QStringLiteral(" (dB):"), {gainText(fb)});
        } else if (fs != -100) {
            csv(withoutColon(part(709, 1)) + QStringLiteral(" (dB):"), {gainText(fs)});
        }
    }
    if (bw != -100) {
        csv(withoutColon(part(710, 0)) + deg, {angleText(bw)});
        // Both angles go into one row as separate fields; when only one edge is known, the row
        // below has a single value.
        csv(QStringLiteral("-3 dB angles") + deg, {firstAngle, secondAngle});
    } else {
        csv(withoutColon(part(710, 0)) + deg, {QuoteText(part(710, 1))});
        if (lower >= 0 || upper >= 0) {
            csv(QStringLiteral("-3 dB angles") + deg, {angleText(shown(oneAngle))});
        }
    }
    if (lobe <= -100) {
        csv(withoutColon(part(731, 0)) + QStringLiteral(" (") + u + QStringLiteral("):"),
            {QuoteText(part(731, 1) + u + part(731, 2))});
    } else {
        csv(withoutColon(part(731, 0)) + QStringLiteral(" (") + shownUnit + QStringLiteral("):"),
            {gainText(lobe - ref)});
        csv(part(712, 0) + withoutColon(lobeWord) + deg, {angleText(shown(lobeAngle))});
        csv(withoutColon(part(712, 1)) + QStringLiteral(" (dB):"), {gainText(G - lobe)});
    }
    return ReportBufferText();
}

/*
 * Turns the computed far-field or ground-wave pattern into report lines, one table of rows per
 * slice, and hands back the report buffer's text. The unit code is settled first from the settings
 * and the description, because the unit line, the column set, the column widths and the number
 * formats all follow from it. The slices come next: the single plot angle in 2-D, or a range of
 * angles in 3-D. For each slice BuildTrace delivers the chosen columns as numbers, which are
 * formatted row by row from left to right. Settings, description, view and results are shared
 * program state, and a 2-D run also stores its slice type there.
 */
#include "results/farfieldtable.h"

#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/tarvoini.h"
#include "common/vbconv.h"
#include "common/vvariant.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "model/reportformat.h"
#include "model/reporttexts.h"
#include "model/sourcedata.h"
#include "results/patterntraces.h"
#include "results/reportwriter.h"
#include "state/calcstate.h"
#include "state/fieldtypes.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Decides how a number becomes text. Value follows the unit of the table, Plain is printed with
// two decimals whatever the unit, Phase is set to 0 when its magnitude shows no field, and Sense
// turns 1, 2 or 3 into a word.
enum class ColKind { Value, Phase, Plain, Sense };

// One column of the table. The two lookup functions below fill in all but the width, which
// MakeFarFieldTable sets once the unit is known.
struct Column {
    int32_t number = 0;
    QString heading;
    ColKind kind = ColKind::Value;
    int32_t pairs = 0;  // a phase column: the position (1..3) of its magnitude in the set
    // Keeps the reference level from being subtracted in a dB table. The axial ratio needs this,
    // since a ratio of two fields does not depend on the reference.
    bool noOffset = false;
    int32_t width = 7;
};

// The pairs given to the phase columns rely on the order of the sets in MakeFarFieldTable. V or
// RCP stands first and H or RCP's counterpart LCP second, so V Pha and RCP Pha carry 1 while H Pha
// and LCP Pha carry 2.
Column ordinaryColumn(int32_t c) {
    switch (c) {
        case 1:
            return {c, QStringLiteral(" Tot dB")};
        case 2:
            return {c, QStringLiteral(" H dB")};
        case 3:
            return {c, QStringLiteral(" V dB")};
        case 4:
            return {c, QStringLiteral(" H Pha"), ColKind::Phase, 2};
        case 5:
            return {c, QStringLiteral(" V Pha"), ColKind::Phase, 1};
        case 6:
            return {c, QStringLiteral(" Maj Fld")};
        case 7:
            return {c, QStringLiteral(" Min Fld")};
        case 8:
            return {c, QStringLiteral(" Maj dB")};
        case 9:
            return {c, QStringLiteral(" Min dB")};
        case 10:
            return {c, QStringLiteral("  Tilt"), ColKind::Plain};
        case 11:
            return {c, QStringLiteral("Sense"), ColKind::Sense};
        case 12:
            return {c, QStringLiteral(" Ax Rat"), ColKind::Plain};
        case 13:
            return {c, QStringLiteral(" H Fld")};
        case 14:
            return {c, QStringLiteral(" V Fld")};
        case 15:
            return {c, QStringLiteral(" LCP Fld")};
        case 16:
            return {c, QStringLiteral(" RCP Fld")};
        case 17:
            return {c, QStringLiteral(" LCP dB")};
        case 18:
            return {c, QStringLiteral(" RCP dB")};
        case 19:
            return {c, QStringLiteral(" LCP Pha"), ColKind::Phase, 2};
        case 20:
            return {c, QStringLiteral(" RCP Pha"), ColKind::Phase, 1};
        case 22:
            return {c, QStringLiteral(" Tot Fld")};
        case 23:
            return {c, QStringLiteral(" AxR dB"), ColKind::Value, 0, true};
        case 24:
            return {c, QStringLiteral(" Maj/Min"), ColKind::Plain};
        default:
            return {c, QString()};
    }
}

// Ground-wave numbers are a separate series: 4 is a field here but a phase in ordinaryColumn, so a
// set must be looked up in its own function. Rad Pha pairs with position 3, where the field set
// has Rad Fld.
Column groundWaveColumn(int32_t c) {
    switch (c) {
        case 1:
            return {c, QStringLiteral("Tot dB")};
        case 2:
            return {c, QStringLiteral("H dB")};
        case 3:
            return {c, QStringLiteral("V dB")};
        case 4:
            return {c, QStringLiteral("H Fld")};
        case 5:
            return {c, QStringLiteral("V Fld")};
        case 6:
            return {c, QStringLiteral("Rad Fld")};
        case 7:
            return {c, QStringLiteral("H Pha"), ColKind::Phase, 2};
        case 8:
            return {c, QStringLiteral("V Pha"), ColKind::Phase, 1};
        case 9:
            return {c, QStringLiteral("Rad Pha"), ColKind::Phase, 3};
        default:
            return {c, QString()};
    }
}

// Phases are on unless the option holds the text "Off" in upper or lower case; a value that is not
// text counts as on.
bool ffPhaseOn() {
    const VVariant v = GetSpecialOptionOf(QStringLiteral("FFPhase"));
    return !(v.isText() &&
             v.toText().trimmed().compare(QStringLiteral("Off"), Qt::CaseInsensitive) == 0);
}

// Field type 0 is refused, and a negative one turns into a huge unsigned index that fails the size
// test, so the table is never read out of bounds.
bool needsPolData() {
    const std::vector<FieldType>& t = FieldTypeTable();
    const auto f = static_cast<std::size_t>(curDesc().DescRecord.FieldsToPlot);
    return f >= 1 && f < t.size() && t[f].tableKind == 1;
}

QString blanks(int32_t n) {
    return QString(std::max(0, n), QLatin1Char(' '));
}

// Pads on the left only. A text longer than the width comes back uncut, and the row builder trims
// it to its column.
QString rightIn(const QString& text, int32_t width) {
    return blanks(width - static_cast<int32_t>(text.size())) + text;
}

QString twoDecimals(float v, bool delimited) {
    return FormatDecimals(v, 2, 2, delimited);
}

}  // namespace

// The order of the tests matters. Setting 3 gives dB even for a ground wave, a ground-wave
// distance comes before the kind of source, and a setting outside 0..3 counts as 0. Setting 1
// therefore gives V with a ground-wave distance, N with a plane wave and M otherwise.
QString FarFieldTableUnitCode() {
    int32_t u = cfg().TabUnits;
    if (u < 0 || u > 3) {
        u = 0;
    }
    if (u == 3) {
        return QStringLiteral("D");
    }
    if (curDesc().DescRecord.GndWaveDist > 0) {
        return QStringLiteral("V");
    }
    if (curDesc().SourceKind == 1) {
        return u == 1 || u == 2 ? QStringLiteral("N") : QStringLiteral("D");
    }
    return u == 1 ? QStringLiteral("M") : (u == 2 ? QStringLiteral("K") : QStringLiteral("D"));
}

QString TableGainUnit() {
    if (curDesc().SourceKind == 1) {
        return QStringLiteral("dBsw");
    }
    return needsPolData() ? QStringLiteral("dBic") : QStringLiteral("dBi");
}

// Counts the characters after the point in the formatted step, so a step of 0.5 gives 1 and a step
// of 0.25 gives 2.
int32_t StepDecimals() {
    const QString t = FormatDecimals(patternView().ActiveStep, 0, 2, true);
    const qsizetype p = t.indexOf(QLatin1Char('.'));
    return p < 0 ? 0 : static_cast<int32_t>(t.size() - p - 1);
}

// Without decimals the angle is rounded to a whole number and right-aligned in three characters in
// both forms; the delimited row trims it afterwards.
QString FormatTableAngle(float angle, int32_t decimals, bool delimited) {
    if (decimals > 0) {
        return FormatFixedWidth(angle, decimals, 3, false, delimited, false);
    }
    return FormatIntWidth(CLng(angle), 3, QStringLiteral("R"));
}

// Judges by the printed magnitude and not by the raw number, so a field that rounds to zero in the
// table also shows a zero phase. Text that is not a number counts as 0, which means no field in
// the field units but an ordinary 0 dB gain with code D.
float PhaseIfFieldPresent(float phase, const QString& magnitudeText, const QString& unitCode) {
    QString t = magnitudeText.trimmed();
    // The text may carry a point while ParseLocalNumber expects the local decimal sign.
    if (DecimalDelim() != QLatin1Char('.')) {
        t.replace(QLatin1Char('.'), DecimalDelim());
    }
    double v = 0;
    if (!ParseLocalNumber(t, v)) {
        v = 0;
    }
    // Gains are held at -99.99 when they are printed, so the limit lies just above that value to
    // catch it.
    const bool noField = unitCode == QLatin1String("D") ? v < -99.989 : v == 0.0;
    return noField ? 0.0f : phase;
}

// The range arguments and the destination matter only for a 3-D view; a 2-D table takes its one
// slice from the description.
QString MakeFarFieldTable(bool delimited, float rangeStart, float rangeStop, int32_t destination,
                          bool dBuVDisplay) {
    const Description& desc = curDesc();
    const DescRec& rec = desc.DescRecord;
    const PatternView& view = patternView();
    const bool is3D = view.Is3D;
    const float step = view.ActiveStep;

    const bool groundWave = rec.GndWaveDist != 0;
    const float distFactor = groundWave ? rec.GndWaveDist : 1.0f;
    const int32_t gwMode = groundWave ? 1 : 0;
    // This is a reference into the shared range record. In 2-D it is overwritten with the plot
    // type, while in 3-D the type already stored there selects the slices.
    QString& sliceType = farFieldRange().SliceType;
    if (!is3D) {
        sliceType = rec.PlotTypeLetter.text();
    }
    const bool azSlice = sliceType == QLatin1String("A");
    // In an azimuth slice the row angles become bearings. In an elevation slice the rows stay
    // elevations and only the angle of the slice itself is a bearing.
    const bool bearingAz = cfg().Bear && azSlice;
    const bool bearingEl = cfg().Bear && !azSlice;
    const bool pol = needsPolData();
    const bool planeWave = desc.SourceKind == 1;
    // A trace's fields belong to the power stored with them; Trace View's description has no
    // sources to work it out from.
    if (!shellState().TraceViewMode) {
        bool noPower = false;
        ComputeTotalSourcePower(noPower);
    }
    const float tsp = calcResults().TotalSrcPower;
    // Changes V/m into mV/m and, when a power is set, rescales the field by the square root of the
    // power ratio. With 400 W set and 100 W computed the factor is 2000. Plane-wave excitation has
    // no source power to scale by, and a zero power would divide by zero.
    double fieldScale = 1000.0;
    if (cfg().Pwr > 0 && !planeWave && tsp > 0) {
        fieldScale = 1000.0 * std::sqrt(static_cast<double>(cfg().Pwr) / tsp);
    }
    const QString code = FarFieldTableUnitCode();
    const bool dB = code == QLatin1String("D");
    const bool dBuV = code == QLatin1String("V") && dBuVDisplay;

    // The unit line and the number format of the value columns.
    QString unitLine;
    float unitDistance = 1.0f;
    if (dB) {
        const QString r = FormatSigDigits(rec.RefLevel, 6);
        // The note is used only in the delimited line; the text form adds its own bracket with the
        // reference level below.
        const QString note = planeWave ? QStringLiteral("; dBsw for Maj, Min")
                             : pol     ? QStringLiteral("; dBi for Maj, Min")
                                       : QString();
        const QString unit = planeWave ? QStringLiteral("dBsw") : TableGainUnit();
        if (delimited) {
            unitLine =
                QuoteText(QStringLiteral("Reference (") + unit + note + QStringLiteral("):")) +
                QLatin1Char(',') + FormatSigDigits(rec.RefLevel, 6, true);
        } else {
            unitLine = QStringLiteral("   Reference = ") + r;
            if (planeWave) {
                unitLine +=
                    groundWave
                        ? QStringLiteral(" dBsw (0 dBsw = 1 sq. WL free space scat. cross sctn.)")
                        : QStringLiteral(" dBsw (0 dBsw = 1 sq. wavelen. scattering cross sctn.)");
            } else {
                unitLine += QLatin1Char(' ') + unit;
            }
            if (pol) {
                unitLine += QStringLiteral(" (") + r +
                            (planeWave ? QStringLiteral(" dBsw for Maj, Min)")
                                       : QStringLiteral(" dBi for Maj, Min)"));
            }
        }
    } else if (code == QLatin1String("V")) {
        // Without a power setting the fields stay unscaled, so the power to quote is the computed
        // source power.
        const float P = cfg().Pwr > 0 ? cfg().Pwr : tsp;
        const float amp =
            desc.PlaneWave.isAllocated() && desc.PlaneWave.UBound(1) >= 6 ? desc.PlaneWave(6) : 0;
        if (delimited) {
            unitLine = planeWave ? QuoteText(QStringLiteral("Plane wave source ampl. (V/m):")) +
                                       QLatin1Char(',') + FormatSigDigits(amp, 6, true)
                                 : QuoteText(QStringLiteral("Power (watts):")) + QLatin1Char(',') +
                                       FormatSigDigits(P, 6, true);
        } else {
            const QString lead = dBuV ? QStringLiteral("Actual field strength (dBuV/m) for ")
                                      : QStringLiteral("Actual field strength (mV/m) for ");
            unitLine =
                planeWave
                    ? lead + FormatSigDigits(amp, 6) + QStringLiteral(" V/m plane wave source")
                    : lead + QStringLiteral("power = ") + FormatSigDigits(P, 6) +
                          (P == 1.0f ? QStringLiteral(" watt") : QStringLiteral(" watts"));
        }
    } else {
        QString text;
        if (code == QLatin1String("M")) {
            // One mile in metres, the distance for which FieldAtRefPower is asked below.
            unitDistance = 1609.344f;
            text = QStringLiteral("mV/m for 1 kW at 1 mile");
        } else if (code == QLatin1String("K")) {
            unitDistance = 1000.0f;
            text = QStringLiteral("mV/m for 1 kW at 1 km");
        } else {
            text = QStringLiteral("mV/m * distance(m)");
        }
        unitLine = delimited ? QuoteText(text) : QStringLiteral("    ") + text;
    }

    // The column set.
    const bool phase = ffPhaseOn();
    // The order within a set is part of the logic. A phase finds its magnitude by position among
    // the first three columns, and that text must already be formatted when the phase is reached.
    // Adding or moving a column at the front means changing the pairs in the lookup functions too.
    std::vector<int32_t> set;
    if (groundWave) {
        set = dB ? std::vector<int32_t>{3, 2, 1, 8, 7} : std::vector<int32_t>{5, 4, 6, 8, 7, 9};
    } else if (pol) {
        set = dB ? std::vector<int32_t>{18, 17, 1} : std::vector<int32_t>{16, 15, 22};
        // The phases go in after the three magnitudes and before the remaining columns, so
        // positions 1 and 2 stay valid. Ground-wave sets hold their phases regardless of this
        // option.
        if (phase) {
            set.insert(set.end(), {20, 19});
        }
        const std::vector<int32_t> rest =
            dB ? std::vector<int32_t>{8, 9, 23, 10, 11} : std::vector<int32_t>{6, 7, 24, 10, 11};
        set.insert(set.end(), rest.begin(), rest.end());
    } else {
        set = dB ? std::vector<int32_t>{3, 2, 1} : std::vector<int32_t>{14, 13, 22};
        if (phase) {
            set.insert(set.end(), {5, 4});
        }
    }
    std::vector<Column> cols;
    // Gains take 7 characters, ground-wave mV/m takes 9, and the other field units, dBuV included,
    // take 8.
    const int32_t valueWidth = dB ? 7 : (code == QLatin1String("V") && !dBuV ? 9 : 8);
    for (int32_t c : set) {
        Column col = groundWave ? groundWaveColumn(c) : ordinaryColumn(c);
        col.width = col.kind == ColKind::Value ? valueWidth : col.kind == ColKind::Sense ? 6 : 7;
        cols.push_back(col);
    }
    const QString angleHeading =
        bearingAz ? QStringLiteral("Bear")
                  : (groundWave ? QStringLiteral("Deg") : QStringLiteral(" Deg"));

    // The "please wait" notice of a large table is closed whichever way the builder ends.
    struct Notice {
        bool active = false;
        bool opened = false;
        ~Notice() {
            if (active) {
                EndReportNotice(opened);
            }
        }
    } notice;

    // Points per slice, and the slices.
    const PatternLayout& layout = patternLayout();
    int32_t L = 0;
    std::vector<float> slices;
    int32_t index180 = layout.UpTo180;
    int32_t pointsPerCut = layout.CountC;
    int32_t cutCount = layout.CountB;
    if (is3D) {
        int32_t a = 0, b = 0, c = 0, n = 0, d4 = 0, u90 = 0, u180 = 0, u270 = 0;
        // In 3-D the number of points depends on the slice type, so it is worked out anew for the
        // step and ground; n becomes the number of rows per slice.
        GetPatternPointCounts(true, step, rec.GroundLetter.text(), sliceType, a, b, c, n, d4, 0.0f,
                              0.0f, u90, u180, u270);
        L = n;
        index180 = u180;
        pointsPerCut = c;
        cutCount = b;
        // A size estimate in characters for L - 1 slices, whatever range was asked for. A text
        // table in dB with L = 361 needs 361 * 34 + 82 = 12356 per slice, times 360 plus 228, or
        // 4448388, before the phase columns are added.
        const double lOf = L;
        const double per = delimited ? (dB ? lOf * 27.3 + 72 : lOf * 23.5 + 75) : lOf * 34 + 82;
        double estimate = per * (lOf - 1) + (delimited ? 175 : 228);
        if (phase) {
            estimate += (delimited ? lOf * 12 + 16 : lOf * 28 + 27) * (lOf - 1);
        }
        bool grew = false;
        EnsureReportBuffer(CLng(estimate), QStringLiteral("frmTA"), destination == 0, grew,
                           notice.opened);
        // Set only after EnsureReportBuffer has filled in opened, which the destructor passes on.
        // A 2-D table never gets here and so ends no notice.
        notice.active = true;
        // The small allowance keeps the last slice when repeated adding of the step leaves s
        // slightly above rangeStop.
        for (float s = rangeStart; s <= rangeStop + step * 0.001f; s += step) {
            slices.push_back(s);
        }
    } else {
        const VArray<float, 2>& t0 = CurrentResultTrace();
        // Element (0, 0) of a trace holds its number of points; the layout supplies the count when
        // there is no trace.
        L = t0.isAllocated() ? CLng(t0(0, 0)) : layout.NPoints;
        float angle = rec.PlotAngle;
        // Only the 2-D plot angle is converted here. The 3-D slice angles go to AngleToIndex
        // together with the bearing setting instead.
        if (bearingEl && !groundWave) {
            angle = AzToBearing(angle, false, false);
        }
        slices.push_back(angle);
    }

    AddSectionHead(QStringLiteral("--------------- ") +
                       (groundWave ? QStringLiteral("GROUND WAVE") : QStringLiteral("FAR FIELD")) +
                       QStringLiteral(" PATTERN DATA ---------------"),
                   calcState().CurFreqMHz, delimited, 2, 9, QString());
    AddReportLine(unitLine, true);

    // The heading line: each heading starts 3 characters after the previous field.
    QString heading;
    if (delimited) {
        QStringList h;
        h << QuoteText(QString(angleHeading).remove(QLatin1Char(' ')));
        for (const Column& c : cols) {
            h << QuoteText(QString(c.heading).remove(QLatin1Char(' ')));
        }
        heading = h.join(QLatin1Char(','));
    } else {
        // A heading longer than its field runs on into the gap; the next one keeps its place.
        heading = angleHeading;
        // The angle takes 6 characters, as in the rows below. With 7-character dB columns the
        // headings start at offsets 9, 19 and 29.
        int32_t fieldEnd = 6;
        for (const Column& c : cols) {
            const int32_t start = fieldEnd + 3;
            heading = heading.leftJustified(start) + c.heading;
            fieldEnd = start + c.width;
        }
        while (heading.endsWith(QLatin1Char(' '))) {
            heading.chop(1);
        }
    }

    const int32_t decimals = StepDecimals();
    const int32_t sliceStart3D = 0;
    for (float b : slices) {
        VArray<float, 2> trace;
        SliceMapping map;
        float start = view.PlotStart;
        if (is3D) {
            // Only a 3-D pattern needs this mapping to pick one slice out of the whole array; in
            // 2-D it keeps its default values.
            map.mapSlice = true;
            map.sliceLetter = sliceType;
            map.index180 = index180;
            map.sliceIndex = AngleToIndex(sliceType, step, b, cfg().Bear);
            map.pointsPerCut = pointsPerCut;
            map.cutCount = cutCount;
            // A slice of a 3-D pattern always starts at 0 degrees.
            start = static_cast<float>(sliceStart3D);
        }
        // Column 0 of the trace receives the angle and column k + 1 the quantity set[k], so cols
        // and the trace columns run in step.
        BuildTrace(step, L, trace, gwMode, start, map, calcResults().FarFieldPattern,
                   traceselect::ColumnList, set);
        AddSliceHead(groundWave, sliceType, b, bearingEl, delimited, rec.GndWaveDist, 1, 0);
        AddReportLine(heading, true);

        // The order of the rows: from bearing 0 clockwise when bearings are shown.
        std::vector<int32_t> order;
        if (!bearingAz) {
            for (int32_t j = 1; j <= L; ++j) {
                order.push_back(j);
            }
        } else if (!is3D && rec.RangeLetter.text() != QLatin1String("F")) {
            // Bearings run against the pattern angle, so a partial range is read backwards to make
            // them rise.
            for (int32_t j = L; j >= 1; --j) {
                order.push_back(j);
            }
        } else {
            int32_t i90 = 0, i180 = 0, i270 = 0;
            GetQuadrantPoints(step, i90, i180, i270);
            // A full circle starts at the 90 degree point, which is bearing 0, and counts down
            // past angle 0. With i90 = 91 and L = 361 the rows are points 91 to 1, then 360 to 91.
            // Point 361 is skipped because it repeats point 1, and point 91 closes the circle.
            for (int32_t j = std::min(i90, L); j >= 1 && static_cast<int32_t>(order.size()) < L;
                 --j) {
                order.push_back(j);
            }
            for (int32_t j = L - 1; j >= 1 && static_cast<int32_t>(order.size()) < L; --j) {
                order.push_back(j);
            }
        }

        std::vector<double> sums(4, 0.0);
        const auto rows = static_cast<int32_t>(order.size());
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t j = order[static_cast<std::size_t>(r)];
            const bool lastRow = r == rows - 1;
            float angle = trace(j, 0);
            if (bearingAz) {
                angle = 90.0f - angle;
            }
            angle = Angle0To360(angle);
            // Makes a full circle read from 0 to 360: the same direction is written as 0 in an
            // earlier row and as 360 in the last one.
            if (std::fabs(angle - 360.0f) <= 0.01f && !lastRow) {
                angle = 0.0f;
            } else if (std::fabs(angle) <= 0.01f && lastRow) {
                angle = 360.0f;
            }
            const QString angleText = FormatTableAngle(angle, decimals, delimited);
            std::vector<QString> texts(cols.size());
            for (std::size_t k = 0; k < cols.size(); ++k) {
                const Column& c = cols[k];
                const float v = trace(j, static_cast<int32_t>(k) + 1);
                QString t;
                // A phase of -100 degrees or less is a phase like any other, not missing data.
                if (v < -99.99f && c.kind != ColKind::Phase) {
                    // The notice appears once, in the row of trace point 1; the other rows leave
                    // the column blank.
                    t = j == 1 ? QStringLiteral("Nt Avl") : QString();
                } else if (c.kind == ColKind::Phase) {
                    // Positions count from 1. The test p < k lets a phase read only a text already
                    // made in this row.
                    const auto p = static_cast<std::size_t>(std::max(c.pairs, 1) - 1);
                    const float ph = PhaseIfFieldPresent(v, p < k ? texts[p] : QString(), code);
                    t = rightIn(twoDecimals(ph, delimited), 7);
                } else if (c.kind == ColKind::Plain) {
                    t = rightIn(twoDecimals(v, delimited), 7);
                } else if (c.kind == ColKind::Sense) {
                    const int32_t s = CLng(v);
                    t = s == 1   ? QStringLiteral("Linear")
                        : s == 2 ? QStringLiteral("Right")
                        : s == 3 ? QStringLiteral("Left")
                                 : QString();
                } else if (dB) {
                    const float off = c.noOffset ? 0.0f : rec.RefLevel;
                    // The reference is subtracted and the result held at -99.99. A gain of -95
                    // with a reference of 10 would be -105 and prints as -99.99, which
                    // PhaseIfFieldPresent then takes as no field.
                    t = rightIn(twoDecimals(std::max(v - off, -99.99f), delimited), 6);
                } else if (code == QLatin1String("M") || code == QLatin1String("K")) {
                    t = FormatFitWidth(FieldAtRefPower(v, distFactor, tsp, 1000.0f, unitDistance),
                                       c.width, 0, delimited, 5);
                } else if (code == QLatin1String("N")) {
                    t = FormatFitWidth(v * 1000.0f, c.width, 0, delimited, 5);
                } else {
                    // Only code V is left here, as the other units were handled above.
                    const double x = static_cast<double>(v) * fieldScale;
                    if (dBuV) {
                        t = FormatFixedWidth(MvPerMToDbuV(static_cast<float>(x)), 2, 4, false,
                                             delimited);
                        // Squares are summed in mV/m, before the change to dB, for the first three
                        // columns only. The last row is left out so that the direction a full
                        // circle prints twice counts once.
                        if (!lastRow && k < 3) {
                            sums[k + 1] += x * x;
                        }
                    } else {
                        t = FormatFitWidth(static_cast<float>(x), c.width, 0, delimited, 5);
                    }
                }
                texts[k] = t;
            }
            QString row;
            if (delimited) {
                QStringList parts;
                parts << angleText.trimmed();
                for (const QString& t : texts) {
                    qsizetype lead = 0;
                    while (lead < t.size() && t.at(lead) == QLatin1Char(' ')) {
                        ++lead;
                    }
                    parts << t.mid(lead);
                }
                row = parts.join(QLatin1Char(','));
            } else {
                row = angleText.left(6).leftJustified(6);
                for (std::size_t k = 0; k < cols.size(); ++k) {
                    // Cutting and padding each text to the column width keeps one long value from
                    // shifting the columns after it.
                    row += blanks(3) + texts[k].left(cols[k].width).leftJustified(cols[k].width);
                }
            }
            AddReportLine(row, true);
        }
        if (dBuV && !delimited && L > 1) {
            AddReportLine(QString(), true);
            AddReportLine(QStringLiteral("db(RMS uV/m):"), true);
            QString line = blanks(8);
            for (int32_t p = 1; p <= 3; ++p) {
                // The divisor is L - 1 because the last row was not summed, and the L > 1 test
                // above keeps it from being zero.
                const double rms = std::sqrt(sums[static_cast<std::size_t>(p)] / (L - 1));
                line += FormatFixedWidth(MvPerMToDbuV(static_cast<float>(rms)), 2, 4) + blanks(5);
            }
            AddReportLine(line, true);
        }
    }
    return ReportBufferText();
}

/*
 * Holds the texts of a grid with four columns a row (tooltip, marker, caption, value) and the
 * tooltips of the buttons 101 to 130, worked out from the current description, the engine in use
 * and the pattern layout. The helpers in the unnamed namespace turn a row code into a text without
 * storing it; the public functions store those texts in arrays shared across the program.
 * InitCCGridTexts leaves the value column blank, so FillCCRowValue or RefreshCCGridTexts must
 * follow before values show. Filling a value can also renew a tooltip, marker or caption that
 * depends on the same state. Nothing is drawn here: callers read the cells through the references
 * they are given.
 */
#include "app/ccgrid.h"

#include "app/commanddispatch.h"
#include "app/dispatcher.h"
#include "app/shellglobals.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/vbconv.h"
#include "common/winhelpers.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/enginerestrictions.h"
#include "model/fieldtypes.h"
#include "model/itemtexts.h"
#include "model/reporttexts.h"
#include "model/wireloss.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"

#include <array>

namespace {

// Row code first, then column, the reverse of CCGridText's argument order. The extra row lets a
// code serve as the index without an offset.
std::array<std::array<QString, 4>, kCCLastRow + 1> g_text;
std::array<QString, 30> g_tips;
// Stands in for a cell when a caller passes a code out of range. It is shared and cleared at each
// such call, so whatever was written to it does not last.
QString g_scratch;
CCTextWidth g_measure;

// The test is needed because calling an empty std::function throws. Without a measure each
// character counts as one unit, bold or not, so the padding still works out when no font is at
// hand.
double widthOf(const QString& text, bool bold) {
    return g_measure ? g_measure(text, bold) : double(text.size());
}

const DescRec& rec() {
    return curDesc().DescRecord;
}

bool traceView() {
    return shellState().TraceViewMode;
}

// Only the lowest bit of SweepOptions says whether a sweep is on; the other bits do not matter
// here.
bool sweepOn() {
    return (calcState().SweepOptions & 1) != 0;
}

// One-letter fields are compared with capitals throughout, so a lower case letter counts as its
// capital and a blank field gives an empty text that matches no case.
QString letter(const FixedText<1>& f) {
    return f.trimmed().toUpper();
}

bool plot3D() {
    return letter(rec().PlotTypeLetter) == QLatin1String("3");
}

// A distance left over a ground that cannot have a ground wave gives none: the angle row is an
// elevation then, as the run sees it.
bool groundWaveOn() {
    // A distance of exactly 0 is the off state. When GroundWaveRefusal gives a reason, the
    // distance stays in the description, yet row 22 shows OFF and row 17 goes back to an angle.
    return rec().GndWaveDist != 0.0f && GroundWaveRefusal(rec()).isEmpty();
}

QString counted(int32_t n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word +
           (n != 1 ? QStringLiteral("s") : QString());
}

QString lengthText(float metres) {
    return FormatLength(metres) + QLatin1Char(' ') + curDesc().LenUnitText;
}

// The plot type letter of the current result, or the description's before any result.
QString resultPlotType() {
    // The result's type can differ from the description's once the user picks another plot type.
    // With E in the description and A in the result, row 16 shows "Elevation" while row 17 is
    // still captioned "Elevation Angle", which belongs to the azimuth plot at hand.
    const QString l = patternLayout().PlotTypeLetter.trimmed().toUpper();
    return l.isEmpty() ? letter(rec().PlotTypeLetter) : l;
}

// The same letter gives a different name by engine: H is "Extended Accuracy" only with NEC-5, X
// with NEC-4 or NEC-5, and both are "High Accuracy" otherwise. Any other letter falls through to
// MININEC.
QString analysisName() {
    const QString a = letter(rec().AnalysisLetter);
    const EngineState& e = engineState();
    if (a == QLatin1String("H")) {
        return e.CurCEIsNEC5 ? QStringLiteral("Extended Accuracy")
                             : QStringLiteral("High Accuracy");
    }
    if (a == QLatin1String("X")) {
        return e.CurCEIsNEC4or5 ? QStringLiteral("Extended Accuracy")
                                : QStringLiteral("High Accuracy");
    }
    return QStringLiteral("MININEC");
}

QString mediaText() {
    const Description& d = curDesc();
    const int32_t media = rec().NMedia;
    // An engine that takes one medium shows "1 Medium" whatever NMedia holds, and the second
    // medium's constants are left out below for the same reason.
    const bool oneOnly = NoSecondMediumAllowed();
    QString t = oneOnly || media == 1 ? QStringLiteral("1 Medium")
                                      : QString::number(media) + QStringLiteral(" Media");
    // With radials in use the row gives their number in place of the ground constants, hence the
    // early return.
    if (NECRadialGndInUse() && rec().NRadials > 0) {
        t += QStringLiteral(", ") + QString::number(rec().NRadials) +
             (rec().NRadials == 1 ? QStringLiteral(" Radial") : QStringLiteral(" Radials"));
        return t;
    }
    // Gives " (conductivity, dielectric constant)" of medium m to 3 significant digits. The index
    // is checked against both arrays, as their bounds are not tied together here; outside either
    // one the group is left out.
    auto group = [&d](int m) {
        if (m > d.MedCond.UBound(1) || m < d.MedCond.LBound(1) || m > d.MedDielC.UBound(1) ||
            m < d.MedDielC.LBound(1)) {
            return QString();
        }
        return QStringLiteral(" (") + FormatSigDigits(d.MedCond(m), 3) + QStringLiteral(", ") +
               FormatSigDigits(d.MedDielC(m), 3) + QLatin1Char(')');
    };
    if (d.MedCond.isAllocated() && d.MedDielC.isAllocated()) {
        t += group(1);
        // The second group needs exactly two media. With more, the count is shown with the first
        // medium's constants alone, and Trace View shows only the first in any case.
        if (!oneOnly && media == 2 && !traceView()) {
            t += group(2);
        }
    }
    return t;
}

QString wireLossText() {
    return wireLossState().CurWireLossName;
}

QString rowCaption(int32_t code) {
    switch (code) {
        case 2:
            return QStringLiteral("File");
        case 3:
            return QStringLiteral("Frequency");
        case 4:
            return QStringLiteral("Wavelength");
        case 5:
            return QStringLiteral("Wires");
        case 6:
            return QStringLiteral("Sources");
        case 7:
            return QStringLiteral("Loads");
        case 8:
            return QStringLiteral("Trans Lines");
        case 9:
            return QStringLiteral("Transformers");
        case 10:
            return QStringLiteral("L Networks");
        case 11:
            return QStringLiteral("Y Param Networks");
        case 12:
            return QStringLiteral("Ground Type");
        case 13:
            return IsRealGround() ? QStringLiteral("Ground Descrip") : QString();
        case 14:
            return QStringLiteral("Wire Loss");
        case 15:
            return QStringLiteral("Units");
        case 16:
            return QStringLiteral("Plot Type");
        // The order of the tests (3D, ground wave, then plot type) is the same in rowTip and
        // rowValue. Change them together, or the caption would name one quantity and the value
        // show another.
        case 17:
            if (plot3D()) {
                return QString();
            }
            if (groundWaveOn()) {
                return QStringLiteral("Observation Ht");
            }
            // An elevation plot is a slice at a fixed azimuth and an azimuth plot one at a fixed
            // elevation, so the caption names the angle that stays fixed, not the one plotted.
            if (resultPlotType() != QLatin1String("A")) {
                return cfg().Bear ? QStringLiteral("Azimuth Bearing")
                                  : QStringLiteral("Azimuth Angle");
            }
            return QStringLiteral("Elevation Angle");
        case 18:
            return QStringLiteral("Step Size");
        case 19:
            return QStringLiteral("Ref Level");
        case 20:
            return QStringLiteral("Alt SWR Z0");
        case 21:
            return QStringLiteral("Desc Options");
        case 22:
            return QStringLiteral("Gnd Wave Dist");
        default:
            return QString();
    }
}

QString rowTip(int32_t code) {
    switch (code) {
        case 3:
            return QStringLiteral("Set frequency; rescale");
        case 5:
            return QStringLiteral("Define wire coordinates, diameter, segments");
        case 6:
            return curDesc().SourceKind == 1
                       ? QStringLiteral("Define plane wave direction, characteristics")
                       : QStringLiteral("Define source locations, magnitude, phase");
        case 7:
            return QStringLiteral("Define load locations, types, values");
        case 8:
            return QStringLiteral("Define transmission lines");
        case 9:
            return QStringLiteral("Define transformers");
        case 10:
            return QStringLiteral("Define L networks");
        case 11:
            return QStringLiteral("Define Y parameter networks");
        case 12:
            return QStringLiteral("Select type of ground");
        case 13:
            return IsRealGround() && !traceView()
                       ? QStringLiteral("Define Real ground characteristics")
                       : QString();
        case 14:
            return QStringLiteral("Set amount of wire loss");
        case 15:
            return QStringLiteral("Select measurement units");
        case 16:
            return QStringLiteral("Select type of plot: Azimuth, Elevation, 3D");
        case 17:
            if (plot3D()) {
                return QString();
            }
            return groundWaveOn() ? QStringLiteral("Select observation height")
                                  : QStringLiteral("Define angle of the 2D slice");
        case 18:
            return QStringLiteral("Select step size for plots");
        case 19:
            return QStringLiteral("Select dB reference level");
        case 20:
            return QStringLiteral("Select second Z0 value for SWR");
        case 21:
            return QStringLiteral("Select options for this description");
        case 22:
            return NoGroundWaveAllowed()
                       ? QStringLiteral("Not available")
                       : QStringLiteral("Turn ground wave analysis on/off, select distance");
        default:
            return QString();
    }
}

// Rows without a marker: those showing something the user cannot set here (file, wavelength), and
// those with nothing to set at present, such as the frequency during a sweep or the slice angle of
// a 3D plot.
bool rowHasNoMarker(int32_t code) {
    return (plot3D() && code == 17) || (code == 3 && sweepOn()) || code == 2 || code == 4 ||
           (code == 13 && !IsRealGround()) || (code == 22 && NoGroundWaveAllowed());
}

QString rowValue(int32_t code) {
    const DescRec& r = rec();
    const Description& d = curDesc();
    switch (code) {
        case 2:
            return GetFileName(traceView() ? shellState().PrimaryTraceFile
                                           : workFileNames().descFilePath);
        case 3:
            return sweepOn() ? QStringLiteral("(Sweep On)")
                             : FormatSigDigits(r.FreqMHz, 6) + QStringLiteral(" MHz");
        case 4:
            if (sweepOn()) {
                return QString();
            }
            // Wavelength is held in metres. Under units letter W it is printed in metres directly,
            // without lengthText and its LenUnitText.
            if (letter(r.UnitsLetter) == QLatin1String("W")) {
                return FormatSigDigits(d.Wavelength, 6) + QStringLiteral(" m");
            }
            return lengthText(d.Wavelength);
        case 5: {
            QString t = counted(r.NWires, QStringLiteral("Wire"));
            if (!traceView()) {
                // The segment array is summed only once it is allocated and there are wires; a
                // description without wires shows 0.
                const int32_t m = d.WireSegs.isAllocated() && r.NWires > 0
                                      ? SumWireSegs(r.NWires, d.WireSegs)
                                      : 0;
                t += QStringLiteral(", ") + QString::number(m) + QStringLiteral(" segment") +
                     (m > 1 ? QStringLiteral("s") : QString());
            }
            return t;
        }
        case 6:
            return d.SourceKind == 1 ? QStringLiteral("1 Plane wave source")
                                     : counted(r.NSources, QStringLiteral("Source"));
        case 7:
            return counted(r.NLoads, QStringLiteral("Load"));
        case 8:
            return counted(r.NTLines, QStringLiteral("Transmission Line"));
        case 9:
            return counted(r.NXfmrs, QStringLiteral("Transformer"));
        case 10:
            return counted(r.NLNets, QStringLiteral("L Network"));
        case 11:
            return counted(r.NNets, QStringLiteral("Y Param Network"));
        case 12: {
            const QString g = letter(r.GroundLetter);
            if (g == QLatin1String("P")) {
                return QStringLiteral("Perfect");
            }
            if (g == QLatin1String("F")) {
                return QStringLiteral("Free Space");
            }
            if (g == QLatin1String("R")) {
                return QStringLiteral("Real/") + analysisName();
            }
            return QString();
        }
        case 13:
            return IsRealGround() ? mediaText() : QString();
        case 14:
            return wireLossText();
        case 15:
            return UnitsName();
        case 16: {
            const QString p = letter(r.PlotTypeLetter);
            if (p == QLatin1String("3")) {
                return QStringLiteral("3D");
            }
            return p == QLatin1String("A") ? QStringLiteral("Azimuth")
                                           : QStringLiteral("Elevation");
        }
        case 17:
            if (plot3D()) {
                return QString();
            }
            // With ground wave analysis on, PlotAngle holds the observation height in metres, not
            // degrees, so it is formatted as a length and must not be normalized as an angle.
            if (groundWaveOn()) {
                return lengthText(r.PlotAngle);
            }
            if (resultPlotType() != QLatin1String("A")) {
                return GeneralFormSng(AzToBearing(r.PlotAngle, true, false)) +
                       QStringLiteral(" Deg.");
            }
            return GeneralFormSng(NormalizeAngle(r.PlotAngle)) + QStringLiteral(" Deg.");
        case 18:
            return GeneralFormSng(patternView().ActiveStep) + QStringLiteral(" Deg.");
        case 19:
            return FormatSigDigits(r.RefLevel, 6) + QLatin1Char(' ') +
                   GainUnitText(d.SourceKind, 1);
        case 20:
            return FormatSigDigits(r.AltZ0, 6) + QStringLiteral(" ohms");
        case 21:
            return QString();
        case 22:
            // Tests groundWaveOn and not the distance alone, so a distance the ground cannot use
            // reads OFF, in step with row 17.
            return groundWaveOn() ? lengthText(r.GndWaveDist) : QStringLiteral("OFF");
        default:
            return QString();
    }
}

}  // namespace

// Returns the stored cell itself, so callers write through it as well as read. The arrays never
// move, which keeps the reference valid for the whole run; one from a bad column or code refers to
// the shared scratch text instead.
QString& CCGridText(int32_t column, int32_t code) {
    if (column < 0 || column > 3 || code < kCCFirstRow || code > kCCLastRow) {
        g_scratch.clear();
        return g_scratch;
    }
    return g_text[static_cast<size_t>(code)][static_cast<size_t>(column)];
}

QString& ButtonTips(int32_t code) {
    if (code < 101 || code > 130) {
        g_scratch.clear();
        return g_scratch;
    }
    return g_tips[static_cast<size_t>(code - 101)];
}

void setCCTextWidth(CCTextWidth measure) {
    g_measure = std::move(measure);
}

// The engine's restrictions come as a bit mask, of which only the ground wave bit is tested. The
// answer is asked afresh at each call, so it follows a change of engine.
bool NoGroundWaveAllowed() {
    return (GetEngineRestrictions(-1, QString(), QString())& restrict ::GroundWave) != 0;
}

bool NoSecondMediumAllowed() {
    return (GetEngineRestrictions(-1, QString(), QString())& restrict ::SecondMedium) != 0;
}

void InitCCGridTexts() {
    for (auto& row : g_text) {
        for (QString& cell : row) {
            cell.clear();
        }
    }
    for (int32_t code = kCCFirstRow; code <= kCCLastRow; ++code) {
        FillCCRowTip(code);
        FillCCRowCaption(code);
    }
    static const char* const kTips[] = {
        "Open new description", "Save description as. . .",   "Edit current Ant Notes file",
        "Show currents",        "Source data (V, I, Z, SWR)", "Load data (V, I, P, loss)",
        "Far field table",      "Near field table",           "SWR graph",
        "View antenna display"};
    for (QString& tip : g_tips) {
        tip.clear();
    }
    // The ten tips go to buttons 101 to 110. Button 111 gets its own from PlotButtonCaption below,
    // called for that effect with its caption dropped; 112 to 130 stay empty.
    for (int i = 0; i < 10; ++i) {
        ButtonTips(101 + i) = QString::fromLatin1(kTips[i]);
    }
    PlotButtonCaption(111);
}

void FillCCRowTip(int32_t code) {
    if (code < kCCFirstRow || code > kCCLastRow) {
        return;
    }
    if (code == 1) {
        CCGridText(0, 1).clear();
        CCGridText(1, 1) = traceView() ? QString() : kCCMarker;
        return;
    }
    // A row Trace View does not offer loses both tooltip and marker, while its caption and value
    // are stored as usual.
    if (traceView() && !TraceViewAllows(code)) {
        CCGridText(0, code).clear();
        CCGridText(1, code).clear();
        return;
    }
    CCGridText(0, code) = rowTip(code);
    CCGridText(1, code) = rowHasNoMarker(code) ? QString() : kCCMarker;
}

void FillCCRowCaption(int32_t code) {
    if (code < kCCFirstRow || code > kCCLastRow) {
        return;
    }
    CCGridText(2, code) = rowCaption(code);
}

void FillCCRowValue(int32_t code) {
    if (code < kCCFirstRow || code > kCCLastRow) {
        return;
    }
    if (code == 1) {
        // A copy, because PadMenuCaption trims the text it is given; the description's own title
        // is left alone here, unlike in RefreshCCGridTexts.
        QString title = curDesc().DescRecord.Title.trimmed();
        CCGridText(3, 1) = PadMenuCaption(title, !traceView());
    } else {
        CCGridText(3, code) = rowValue(code);
    }
    // The sources row's tooltip follows the excitation kind, which its value shows too.
    if (code == 3 || code == 6) {
        FillCCRowTip(code);
    } else if (code == 13 || code == 17) {
        FillCCRowTip(code);
        FillCCRowCaption(code);
    }
    // Whether ground wave analysis is offered depends on the engine's restrictions and not on the
    // row being filled, so row 22's tooltip and marker are renewed each time.
    FillCCRowTip(22);
}

void RefreshCCRowValue(int32_t code) {
    FillCCRowValue(code);
    // Items go and come with their wires (deleted, copied, reflected) and a source type change
    // rewrites the sources row: whatever a change was about, the counts are shown as they are.
    constexpr int32_t kWiresRow = 5, kNetworksRow = 11;
    for (int32_t row = kWiresRow; row <= kNetworksRow; ++row) {
        // The row asked for was filled above already, so it is not done twice.
        if (row != code) {
            FillCCRowValue(row);
        }
    }
}

// Trims text in place, then pads it with blanks so that the marker stands near the right edge
// whatever the title's width. The caller's string is changed, which RefreshCCGridTexts uses to
// store the trimmed title.
QString PadMenuCaption(QString& text, bool withMarker) {
    const double m = widthOf(kCCMarker, true);
    const QString marker = withMarker ? kCCMarker : QString();
    const double markerWidth = withMarker ? m : 0.0;
    const double w = widthOf(QStringLiteral("W"), true);
    text = text.trimmed();
    // A hundred blanks are measured together, which spreads the rounding of a single blank's
    // width.
    const double b = widthOf(QString(100, QLatin1Char(' ')), true);
    const double t = widthOf(text, true);
    double n = 0;
    if (b > 0) {
        // The free room is 32 W widths less the text; without a marker, the marker's width is
        // added to it. Since b is the width of 100 blanks, 50 / b fills half that room, less one
        // blank. Counting one unit a character, a 10-character text with marker gets (32 - 10) *
        // 50 / 100 - 1 = 10 blanks. A text too wide gives a negative number, taken as none.
        n = roundHalfEven((32.0 * w + m - t - markerWidth) * 50.0 / b - 1.0);
    }
    const int blanks = n > 0 ? static_cast<int>(n) : 0;
    return text + QString(blanks, QLatin1Char(' ')) + marker;
}

void SetNoPrimaryTraceText() {
    // Clears the values of the last trace first, so that none remains beside the message in row 1.
    // Tooltips, markers and captions are not touched.
    for (int32_t code = kCCFirstRow; code <= kCCLastRow; ++code) {
        CCGridText(3, code).clear();
    }
    QString text = QStringLiteral("* No Primary Trace Selected *");
    CCGridText(3, 1) = PadMenuCaption(text, false);
}

void FillCCRowTipsAndCaptions() {
    for (int32_t code = kCCFirstRow; code <= kCCLastRow; ++code) {
        FillCCRowTip(code);
        FillCCRowCaption(code);
    }
}

QString RefreshCCGridTexts() {
    // Without trace data the values would come from a description that belongs to no trace, so
    // only the message is shown and the title is not written back.
    if (traceView() && !dispatchState().TraceViewHasData) {
        SetNoPrimaryTraceText();
        return DoubleAmpersands(CCGridText(3, 1));
    }
    Description& d = curDesc();
    QString title = d.DescRecord.Title.trimmed();
    const QString caption = PadMenuCaption(title, !traceView());
    // Writes the title back as PadMenuCaption trimmed it, so a refresh can change the
    // description's stored title.
    d.DescRecord.Title = title;
    for (int32_t code = kCCFirstRow; code <= kCCLastRow; ++code) {
        FillCCRowValue(code);
    }
    CCGridText(3, 1) = caption;
    // The cell keeps the title as typed, while the returned text has its ampersands doubled, since
    // Qt takes a single one in a menu or button caption as a shortcut mark.
    return DoubleAmpersands(caption);
}

QString PlotButtonCaption(int32_t code) {
    QString caption;
    QString tip;
    if (code == 111) {
        caption = QStringLiteral("FF Plot");
        tip = QStringLiteral("Far field plot");
    } else if (code == 115) {
        caption = QStringLiteral("Freq Swp");
        tip = QStringLiteral("Run frequency sweep");
    }
    // The plot and sweep captions share button 111, so its tooltip is set for code 115 too. Any
    // other code returns an empty caption and blanks that tooltip.
    ButtonTips(111) = tip;
    return caption;
}

/*
 * Turns the special options into typed fields of startOptions() and copies some of them into the
 * state that plotting, deck writing, the dispatcher and the calculation keep for themselves.
 * MainInitialize runs the first batch, then the font option, then the deck-name suffixes when the
 * instance number is above 1, and the second batch last. The suffix step rewrites names the first
 * batch stored, so it has to come after it.
 */
#include "app/startoptions.h"

#include "app/commanddispatch.h"
#include "calc/enginechoice.h"
#include "calc/steppeddia.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/screenport.h"
#include "common/sessionlog.h"
#include "common/tarvoini.h"
#include "model/qualdescdata.h"
#include "nec/necdeckwriter.h"
#include "plot/plotlayout.h"
#include "state/calcstate.h"
#include "state/filestate.h"

#include <algorithm>

namespace {

VVariant opt(const char* key) {
    return GetSpecialOptionOf(QString::fromLatin1(key));
}

// A value that is not numeric gives 0, so callers cannot tell that from an option set to 0; a
// fraction is cut toward zero, 2.9 giving 2.
int32_t optLong(const char* key) {
    const VVariant v = opt(key);
    return v.isNumeric() ? static_cast<int32_t>(v.toDouble()) : 0;
}

float optSingle(const char* key) {
    const VVariant v = opt(key);
    return v.isNumeric() ? static_cast<float>(v.toDouble()) : 0.0f;
}

// A value held as a number gives an empty string, not its digits.
QString optText(const char* key) {
    const VVariant v = opt(key);
    return v.isText() ? v.toText() : QString();
}

bool is(const char* key, const char* word) {
    return OptionIs(QString::fromLatin1(key), QString::fromLatin1(word));
}

// The name with the suffix put before its first ".", within the 32-character field.
QString suffixed(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString rest = dot < 0 ? QString() : name.mid(dot);
    // The cut comes after the suffix is added, so a name that grows past 32 characters loses the
    // end of its extension first.
    return (AddInstSuffix(base, false) + rest).left(32);
}

}  // namespace

void ReadFirstOptionBatch() {
    StartOptions& o = startOptions();
    // Either spelling of the key turns it on.
    o.EnableNegRLC = is("EnableNegRLC", "On") || is("EnableNegLC", "On");
    setNegRLCAllowed(o.EnableNegRLC);
    o.WriteCMADiag = is("WriteCMADiag", "True");
    o.WSPad = optLong("WSPad");
    o.MaxRamMB = optLong("MaxRamMB");
    o.DeckInputNameNEC5 = optText("QXNIF5").left(32);
    o.DeckInputName = optText("QXNIF").left(32);
    o.DeckOutputNameNEC5 = optText("QXNOF5").left(32);
    o.DeckOutputName = optText("QXNOF").left(32);
    o.WireInfoDist = optLong("WireInfoDist");
    o.SDCLog = is("SDCLog", "On");
    o.PrinterMargin = PrinterMarginInches(opt("PrinterMargin"));
    o.WriteQXCalcDiagI = is("WriteQXCalcDiagI", "True");
    o.AnalyzeOn = is("Analyze", "On");
    // The dispatcher's own copy decides whether Plot Analysis runs.
    dispatchState().AnalyzeOn = o.AnalyzeOn;
    o.NECRadials = is("NECRadials", "On");
    fileState().RadialScreenAllowed = o.NECRadials;
    o.SaveQXCalcIO = is("SaveQXCalcIO", "True");
    o.SDCOptRunTimeQuery = is("SDCOptRunTimeQuery", "True");
    // When the correction asks at every run, these three fields are not touched here and keep what
    // they held.
    if (!o.SDCOptRunTimeQuery) {
        o.SDC0LenTolPct = optSingle("SDC0LenTolPct");
        o.QXSDCCOff = is("QXSDCC", "OFF");
        o.SDCSLPosCkOff = is("SDCSLPosCk", "OFF");
    }
    o.MaxNFSteps = optLong("MaxNFSteps");
    o.CalcProgReduction = optLong("CalcProgReduction");
    static constexpr int32_t kFactors[] = {1, 2, 5, 10};
    static constexpr float kFractions[] = {0.0f, 0.5f, 0.5f, 1.0f};
    // Out-of-range settings are clamped for the table lookup only: 7 uses entry 3, factor 10 and
    // fraction 1.0, while CalcProgReduction itself stays 7.
    const int32_t level = std::clamp(o.CalcProgReduction, 0, 3);
    o.CalcProgFactor = kFactors[level];
    o.CalcProgFraction = kFractions[level];
    o.PlotTextSizePct = optSingle("PlotTextSizePct");
    o.VAObjTextSizePct = optSingle("VAObjTextSizePct");
    o.dBuVperM = is("dBuVperM", "True");
    o.PeakNFVals = is("PeakNFVals", "True");
    o.SrcZSigDig = optLong("SrcZSigDig");
    o.MaxGLCLines = optLong("MaxGLCLines");
    o.ForceGndCalc = is("ForceGndCalc", "Yes");
    // On unless switched off, unlike the options around it, which need their word to be set.
    o.FFPhase = !is("FFPhase", "Off");
    PlotOptions& plot = plotOptions();
    plot.PlotTextSizePct = o.PlotTextSizePct;
    plot.VAObjTextSizePct = o.VAObjTextSizePct;
    // The stepped-diameter correction takes its options now unless it asks at every run.
    LoadSDCStartOptions();
}

void ReadAltFontOption() {
    QString face = optText("AltFont").trimmed();
    if (!face.isEmpty() && !screenPort().fontOnScreen(face)) {
        // A face the display cannot show would silently become its general fallback face.
        LogLine(QStringLiteral("** AltFont ") + face + QStringLiteral(" not available"));
        MsgBox(QStringLiteral("The font \"") + face +
                   QStringLiteral("\" named by AltFont in TARVO.INI is not available. Arial is "
                                  "used instead."),
               mb::OKOnly | mb::Exclamation);
        face.clear();
    }
    // An absent option and a face rejected above both arrive here empty and get Arial; only the
    // rejected one is reported.
    startOptions().AltFont = face.isEmpty() ? QStringLiteral("Arial") : face;
    plotOptions().FontName = startOptions().AltFont;
}

void ReadSecondOptionBatch() {
    StartOptions& o = startOptions();
    o.DataBoxFontSize2D = optSingle("2DDataBoxDispFontSize");
    o.PolLinesSolid2D = is("2DPolLines", "Solid");
    o.MaxSLTRows = optLong("MaxSLTRows");
    o.CursorBorderNone = is("CursorBorder", "None");
    PlotOptions& plot = plotOptions();
    plot.DataBoxFontSize2D = o.DataBoxFontSize2D;
    plot.PolLinesSolid2D = o.PolLinesSolid2D;
    plot.CursorNoBorder = o.CursorBorderNone;
    // The floor of 33 applies before the 3 is taken off, so the width is at least 30: an unset
    // option gives 30, and 80 gives 77.
    o.NecCommentWidth = std::max(optLong("MaxCMWidth"), int32_t(33)) - 3;
    necDeckState().CMTextWidth = o.NecCommentWidth;
    // Three states: 0 when neither word is given, -1 for ON, -2 for OFF.
    o.QXETWK = 0;
    if (is("QXETWK", "ON")) {
        o.QXETWK = -1;
    } else if (is("QXETWK", "OFF")) {
        o.QXETWK = -2;
    }
    calcState().ExtKernelFlag = o.QXETWK;
    o.UtilLevel = UtilMenuLevel();
    o.WriteMonInfo = is("WriteMonInfo", "True");
}

int32_t UtilMenuLevel() {
    if (is("Util", "2") || is("Util", "All9")) {
        return 2;
    }
    return is("Util", "1") ? 1 : 0;
}

void AddInstanceSuffixToDeckNames() {
    StartOptions& o = startOptions();
    o.DeckInputName = suffixed(o.DeckInputName);
    o.DeckInputNameNEC5 = suffixed(o.DeckInputNameNEC5);
    o.DeckOutputName = suffixed(o.DeckOutputName);
    o.DeckOutputNameNEC5 = suffixed(o.DeckOutputNameNEC5);
    // Taken after the suffixes are on, so that the current deck name carries the suffix too.
    necDeckState().CurDeckName = engineState().CurCEIsNEC5 ? o.DeckInputNameNEC5 : o.DeckInputName;
}

/*
 * Carries out the numbered commands that change a description's settings, such as title,
 * frequency, ground, units and plot choices. SettingCommand passes an MMWork to the handler for
 * its code; the handler asks for a value, stores it in the current DescRec, updates what depends
 * on it and reports back through fields such as ok and subCode. When w.replay is set the record
 * already holds the restored values, so handlers skip the prompt and at most refresh derived
 * state. Plot type and ground wave changes share a fixed order: SavePlotTypeSettings while the old
 * record is intact, then the change, then ApplyPlotTypeChange, which brings back the settings
 * remembered for the new state.
 */
#include "app/dispatchservices.h"
#include "app/inputdialog.h"
#include "app/mmwork.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helpcaller.h"
#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/qualdata.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "model/descfields.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "model/itemtexts.h"
#include "model/plotangles.h"
#include "model/rowops.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "model/wireloss.h"
#include "results/farfieldtable.h"
#include "state/calcstate.h"
#include "state/editorport.h"
#include "state/patternlayout.h"
#include "state/resultsport.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kMaxFreqMHz = 1e10f;
// An OuterRing equal to this is a marker and not a gain, so cmdRefLevel neither shifts it nor
// copies it to OuterRingGain. The exact comparison works because a float holds 1304 without
// rounding.
constexpr float kAutoOuterRing = 1304.0f;
constexpr int32_t kMaxSegments = 45000;

void row(int32_t code) {
    shell().UpdateCCRow(code);
}

bool sameLetter(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Trims and upper-cases a stored one-letter field, so that the comparisons with capital literals
// below hold however the letter was stored.
QString letter(const FixedText<1>& f) {
    return f.trimmed().toUpper();
}

// Plain decimal text of a limit in a prompt ("-90", "0.1").
QString plain(double v) {
    return GeneralFormDbl(v);
}

// Picks the slot of PlotTypeMemory from the record's present ground wave state and plot type. With
// a direction of 1 the slot is 0 without a ground wave and 2 with one; a direction of 2 gives 1
// and 3. Both inputs come from the record, so calling this before or after a change selects
// different slots.
int memoryIndex(const DescRec& rec) {
    const int direction = PlotTypeIndex(rec.PlotTypeLetter.trimmed());
    return 2 * (rec.GndWaveDist != 0 ? 1 : 0) + direction - 1;
}

// Nothing here is derived from the title, so a replay has no work to do.
void cmdTitle(MMWork& w) {
    if (w.replay) {
        return;
    }
    DescRec& rec = curDesc().DescRecord;
    InputRequest r;
    r.title = QStringLiteral("Title");
    r.prompt = QStringLiteral("Enter title (30 characters maximum).");
    r.label = QStringLiteral("Title");
    r.value = rec.Title.trimmed();
    r.dataType = QualDataType::Text;
    r.maxLength = 30;
    r.helpId = 33;
    InputAnswer a;
    if (!GetInput(r, a)) {
        return;
    }
    rec.Title = a.value.toText();
    w.ok = true;
}

void cmdFrequency(MMWork& w) {
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    DispatchServices& s = dispatchServices();
    // The record already has the frequency. What is left is to copy it to the calculation state
    // and recompute what depends on it, in the same order as after a typed entry.
    if (w.replay) {
        calcState().CurFreqMHz = rec.FreqMHz;
        RecalcZAtFrequency();
        SetUnitFactors();
        row(4);
        w.prevValid = true;
        w.recheckGeometry = true;
        if (editors().SDCWinOpen()) {
            editors().closeSDCWin();
            s.ShowSDCInfo(false);
        }
        return;
    }
    // While bit 0 of SweepOptions is set, the frequency cannot be entered here; the user gets a
    // message and the record stays as it is.
    if (calcState().SweepOptions & 1) {
        MsgBox(ExpandCharEscapes(MessageText(350)), mb::OKOnly);
        return;
    }
    InputRequest r;
    r.title = QStringLiteral("Frequency");
    r.prompt = ExpandCharEscapes(MessageText(293));
    r.label = QStringLiteral("Frequency (MHz)");
    r.value = GeneralFormSng(rec.FreqMHz);
    r.dataType = QualDataType::Single;
    r.rule = QualBoundCode::Between;
    r.limit1 = 0.0;
    r.limit2 = kMaxFreqMHz;
    r.checkCaption = QStringLiteral("Rescale");
    r.helpId = 33;
    InputAnswer a;
    if (!GetInput(r, a)) {
        return;
    }
    float freq = float(a.value.toDouble());
    // An entry of 0 stands for the frequency whose free-space wavelength is 1 m: the speed of
    // light is 299.792458 m per microsecond. It also keeps zero out of the division in
    // RescaleToFrequency.
    if (freq == 0.0f) {
        freq = 299.792458f;
    }
    // The field shows fewer digits than a float holds: what comes back as it was shown is the
    // stored value, not a new one a last bit away.
    if (GeneralFormSng(freq) == r.value) {
        freq = rec.FreqMHz;
    }
    // The open state has to be remembered before closing, because the information is shown again
    // at the end, once the new frequency is in force.
    const bool sdcOpen = editors().SDCWinOpen();
    if (sdcOpen) {
        editors().closeSDCWin();
    }
    // Rescaling must come before the two assignments of the new frequency below, since
    // RescaleToFrequency takes the old one from CurFreqMHz. Done afterwards, its factor would be 1
    // and no dimension would change.
    if (a.checked) {
        w.fullRestore = true;
        RescaleToFrequency(freq);
        w.subCode = 1;
        // With a ground wave on, rescaling also changes the observation height kept in PlotAngle
        // and the distance, so both of their rows are refreshed.
        if (rec.GndWaveDist != 0) {
            row(17);
            row(22);
        }
    }
    rec.FreqMHz = freq;
    calcState().CurFreqMHz = freq;
    RecalcZAtFrequency();
    SetUnitFactors();
    row(4);
    // Read before MarkDescChanged, so that it reflects the change level from before this edit.
    w.prevValid = changeState().DescChangeLevel < 3;
    MarkDescChanged(5, a.checked);
    w.recheckGeometry = true;
    w.ok = true;
    if (sdcOpen) {
        s.ShowSDCInfo(false);
    }
}

// Brings the editor window for a code to the front, or opens it if it isn't shown. Codes 5 to 11
// index kLetters after subtracting 5, so code 10 gives entry 5, "LN". Code 13 lies outside that
// run and is handled apart; the order of the table must follow the codes.
void cmdEditWindow(MMWork& w) {
    static const char* const kLetters[] = {"G", "S", "L", "T", "X", "LN", "N"};
    EditorPort& ed = editors();
    QString l;
    if (w.code == 13) {
        // The media window has a use only over real ground, so over other grounds the command ends
        // without opening anything.
        if (!IsRealGround()) {
            return;
        }
        l = QStringLiteral("M");
    } else {
        l = QLatin1String(kLetters[w.code - 5]);
    }
    if (w.code == 5 && ed.SDCWinOpen()) {
        ed.closeSDCWin();
    }
    if (ed.isShown(l)) {
        ed.focus(l);
    } else {
        ed.show(l, WiresGridPos{});
    }
}

// Changes the ground type and the real-ground analysis, then brings everything that depends on
// them into line: media, radials, results, wire contacts, ground wave and plot angles. The old
// state is captured first, because each later step is chosen by comparing old with new. The bits
// collected on the way go out in w.subCode.
void cmdGround(MMWork& w) {
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    DispatchServices& s = dispatchServices();
    ShellState& sh = shellState();

    // Only a ground with media replaces the saved constants: real -> perfect -> real brings the
    // medium's earlier constants back.
    if (rec.NMedia >= 1) {
        sh.SavedMediaConsts.clear();
        for (int i = 1; i <= rec.NMedia; ++i) {
            sh.SavedMediaConsts.append({d.MedCond(i), d.MedDielC(i)});
        }
    }
    // Taken before the choice is made; the same call further down shows whether the permission for
    // wires below ground has changed.
    const int32_t oldBelow =
        BelowGroundAllowed(rec.GroundLetter.trimmed(), rec.AnalysisLetter.trimmed(), -1);

    QString prevType = letter(rec.GroundLetter);
    QString prevAnalysis = letter(rec.AnalysisLetter);
    bool ok = false;
    if (w.replay) {
        // On a replay the record already shows the new ground, so the letters to compare with come
        // from the caller: the earlier type first, then the earlier analysis.
        if (w.values.size() >= 2) {
            prevType = w.values[0].toText().trimmed().toUpper();
            prevAnalysis = w.values[1].toText().trimmed().toUpper();
        }
        ok = true;
    } else {
        ChooseMMSetting(12, ok);
        if (!ok) {
            return;
        }
    }
    // A true result means the change does not go ahead. The question comes after the record was
    // altered, which is why the old letters have to be written back here.
    if (s.ConfirmEngineRestrictions(3)) {
        // Declined: the ground and the media constants go back as they were.
        w.ok = false;
        rec.GroundLetter = prevType;
        rec.AnalysisLetter = prevAnalysis;
        for (int i = 1; i <= rec.NMedia && i <= sh.SavedMediaConsts.size(); ++i) {
            d.MedCond(i) = sh.SavedMediaConsts[i - 1].first;
            d.MedDielC(i) = sh.SavedMediaConsts[i - 1].second;
        }
        return;
    }
    w.ok = true;
    const QString newType = letter(rec.GroundLetter);
    QString newAnalysis = letter(rec.AnalysisLetter);
    // For engines not of this kind, X counts as H on both sides of the comparison, so a move
    // between the two is not seen as a change. Only the local copies are altered; the record keeps
    // its letter.
    if (!s.EngineIsNec4Kind()) {
        if (newAnalysis == QLatin1String("X"))
            newAnalysis = QStringLiteral("H");
        if (prevAnalysis == QLatin1String("X"))
            prevAnalysis = QStringLiteral("H");
    }
    int32_t bits = 0;
    const bool typeChanged = newType != prevType;
    if (typeChanged) {
        // A new ground type drops the radials. The gauge of -1 is negative, which elsewhere in
        // this code marks a wire size given by its diameter and not by a gauge number.
        rec.RadialGauge = -1;
        rec.NRadials = 0;
        rec.RadialDia = 0;
        ClearFFResults();
        ClearNFResults();
        // Free space allows elevation angles down to -90 degrees, while over ground the prompt in
        // cmdPlotAngle starts at 0, so the plot angles are reset when crossing between the two.
        if (newType == QLatin1String("F") || prevType == QLatin1String("F")) {
            bits |= 1 | 2;
            ResetPlotAngles();
        }
        // Real ground starts with one medium and the other types have none. The array and NMedia
        // must change together, as loops over the media run from 1 to NMedia. The constants of the
        // new medium are filled in further down.
        if (newType == QLatin1String("R")) {
            ResizeKindArrays(d, QStringLiteral("M"), 1, false);
            rec.NMedia = 1;
        } else {
            ResizeKindArrays(d, QStringLiteral("M"), 0, false);
            rec.NMedia = 0;
            bits |= 8;
        }
    }
    const auto realHigh = [](const QString& t, const QString& a) {
        return t == QLatin1String("R") && a == QLatin1String("H");
    };
    // Applies when either the old or the new state is real ground with High Accuracy, so leaving
    // that state counts as much as entering it.
    if (realHigh(newType, newAnalysis) || realHigh(prevType, prevAnalysis)) {
        bits |= 1 | 4;
    }
    // The analysis letter matters only over real ground: switching H to M there marks the
    // description as changed, but a different letter stored under perfect ground does not.
    if (typeChanged || (newType == QLatin1String("R") && newAnalysis != prevAnalysis)) {
        // Perfect ground and MININEC-type real ground give the same currents.
        const auto pOrRM = [](const QString& t, const QString& a) {
            return t == QLatin1String("P") || (t == QLatin1String("R") && a == QLatin1String("M"));
        };
        // Going from perfect to real ground with M keeps the currents, so the description is not
        // marked. Going from real H to real M leaves typeChanged false, so it is marked. A
        // SourceKind of 1 is excluded from the exception.
        const bool sameCurrents = typeChanged && pOrRM(newType, newAnalysis) &&
                                  pOrRM(prevType, prevAnalysis) && d.SourceKind != 1;
        if (!sameCurrents) {
            MarkDescChanged(5, true);
        }
    }
    const int32_t newBelow =
        BelowGroundAllowed(rec.GroundLetter.trimmed(), rec.AnalysisLetter.trimmed(), -1);
    // Into or out of free space every wire's ground contact and status change, also where no
    // end is faulty (a wire lying on the ground, a grounded end): all are computed again.
    if (typeChanged && (newType == QLatin1String("F") || prevType == QLatin1String("F"))) {
        int32_t unmatched = 0;
        CalcWireConnections(unmatched, false);
        bits |= 1;
    } else if (newBelow != oldBelow) {
        bool changed = false;
        RecheckGndConnections(changed);
        if (changed) {
            bits |= 1;
        }
    }
    // The manual's rule: a ground wave needs a real ground analysed by High Accuracy or Extended.
    // A ground it cannot be done over turns it off, and the fixed angle is an elevation again.
    if (const QString refusal = GroundWaveRefusal(rec);
        !w.replay && rec.GndWaveDist != 0.0f && !refusal.isEmpty()) {
        // Must run before the distance is cleared, because the memory slot is chosen from
        // GndWaveDist. ApplyPlotTypeChange then finds the distance at 0 and restores the angles
        // and field type remembered for plots without a ground wave.
        SavePlotTypeSettings();
        rec.GndWaveDist = 0.0f;
        bool plotTypeChanged = false;
        bool waveChanged = true;
        BuildFieldTypeTable(-1);
        ApplyPlotTypeChange(false, plotTypeChanged, waveChanged);
        const BoxHelpTopic help(VVariant(QStringLiteral("ground.html#ground-wave")));
        MsgBox(refusal + QStringLiteral(" The ground wave has been turned off."),
               mb::OKOnly | mb::Information, QStringLiteral("Ground Wave"));
    }
    FoldAzPlotElevation(rec.GndWaveDist, rec.PlotTypeLetter.trimmed(), newType, rec.PlotAngle);
    ResetPlotAngles();
    if (newType == QLatin1String("R")) {
        // NMedia was just set to 1, so medium 1 needs constants. The saved pair is used if it has
        // a nonzero dielectric constant; otherwise, as when no real ground has been saved yet, the
        // configured defaults are taken.
        if (typeChanged && rec.NMedia >= 1) {
            const bool hadMedium =
                !sh.SavedMediaConsts.isEmpty() && sh.SavedMediaConsts[0].second != 0.0f;
            d.MedCond(1) = hadMedium ? sh.SavedMediaConsts[0].first : cfg().DGSig;
            d.MedDielC(1) = hadMedium ? sh.SavedMediaConsts[0].second : cfg().DGEps;
        }
        // Contact with real ground is checked for the analyses other than MININEC, after the media
        // and the wire connections are up to date.
        if (newAnalysis != QLatin1String("M")) {
            bool found = false;
            CkRealGndContact(true, found);
        }
    }
    row(13);
    row(17);
    w.subCode = bits;
}

void cmdWireLoss(MMWork& w) {
    if (w.replay) {
        // The restored wires say which material is in use; the record's common values cannot
        // tell a mixed description.
        FindWireLossMaterial(curDesc(), false);
        return;
    }
    dispatchServices().ShowWireLossDialog(w.ok);
    // The list shows wire data, so it is refreshed if it is open. Its letter depends on whether
    // the SDC window is up: "C" if it is, "G" if not.
    if (editors().isShown(QStringLiteral("G"))) {
        editors().RefreshListWindow(
            editors().SDCWinOpen() ? QStringLiteral("C") : QStringLiteral("G"), 0);
    }
}

// A replay applies the restored units without asking and leaves w.ok alone. A cancelled choice
// changes nothing.
void cmdUnits(MMWork& w) {
    bool ok = false;
    if (!w.replay) {
        ChooseMMSetting(15, ok);
        w.ok = ok;
    }
    if (ok || w.replay) {
        ApplyUnitsChange(false, true);
    }
}

void setPlot3D(bool on) {
    patternView().Is3D = on;
}

// Switches between azimuth, elevation and 3D plots. An interactive change saves the settings of
// the old type, obtains the new letter and may start a sweep setup; from there on it shares its
// path with a replay, which updates the view state and calls ApplyPlotTypeChange.
void cmdPlotType(MMWork& w) {
    DescRec& rec = curDesc().DescRecord;
    const bool groundWave = rec.GndWaveDist > 0;
    if (groundWave && !w.replay) {
        MsgBox(QStringLiteral("Only azimuth plot is allowed for Ground Wave analysis"),
               mb::OKOnly | mb::Exclamation);
        return;
    }
    if (!w.replay) {
        // The memory slot depends on PlotTypeLetter, so the old type's angles and range must be
        // saved before the letter is replaced.
        SavePlotTypeSettings();
        const QString previous = letter(rec.PlotTypeLetter);
        bool ok = false;
        // Without windows the wanted letter comes in w.value. An empty text or the present type is
        // no change and gives an itemStatus of 0; a different letter gives -1.
        if (w.auxFlags & mmaux::NoWindows) {
            const QString wanted =
                w.value.isText() ? w.value.toText().trimmed().toUpper() : QString();
            ok = !wanted.isEmpty() && !sameLetter(wanted, previous);
            w.out->itemStatus = ok ? -1 : 0;
            if (ok) {
                rec.PlotTypeLetter = wanted;
            }
        } else {
            ChooseMMSetting(16, ok);
        }
        if (!ok) {
            return;
        }
        w.ok = true;
        // Choosing 3D while the sweep is on runs command 115 from within this one. MMBusy is
        // lowered for the nested call and then put back, and CurMMCode is set to 16 again because
        // this command is still in progress.
        if (!(w.auxFlags & mmaux::NoWindows) && letter(rec.PlotTypeLetter) == QLatin1String("3") &&
            previous != QLatin1String("3") && (calcState().SweepOptions & 1)) {
            setPlot3D(true);
            row(16);
            DispatchState& st = dispatchState();
            const bool busy = st.MMBusy;
            st.MMBusy = false;
            MMOut sweepOut;
            RunMM(115, 0, sweepOut, false, VVariant::null(), false, 0);
            st.MMBusy = busy;
            st.CurMMCode = 16;
            // A result of -1 means the 3D choice is withdrawn. View flag, letter and row go back
            // together, and w.ok, set to true above, has to be cleared.
            if (sweepOut.setupOut == -1) {
                setPlot3D(false);
                rec.PlotTypeLetter = previous;
                row(16);
                w.ok = false;
                return;
            }
        }
    }
    const QString type = letter(rec.PlotTypeLetter);
    setPlot3D(type == QLatin1String("3"));
    // The layout keeps the last two-dimensional letter: it is not overwritten with "3". An open 3D
    // plot no longer fits a 2D type and is unloaded.
    if (type != QLatin1String("3")) {
        patternLayout().PlotTypeLetter = type;
        if (plots().isPlotShown(QStringLiteral("3"))) {
            plots().unloadPlot(QStringLiteral("3"));
        }
    }
    // Reached with a ground wave only on a replay, since the interactive path has already returned
    // above.
    if (groundWave) {
        MsgBox(MessageText(513), mb::OKOnly | mb::Exclamation);
        return;
    }
    PatternView& pv = patternView();
    // A 3D plot needs the full range, and a stored step of 0 means that none was chosen yet, so
    // the configured default is used.
    if (pv.Is3D) {
        rec.RangeLetter = QStringLiteral("F");
        if (rec.Step3D == 0) {
            rec.Step3D = cfg().Def3DStep;
        }
    }
    FitStoredPlotStep(pv.Is3D, 90, rec.Step2D, pv.ActiveStep, rec.Step3D, 0.1f, true);
    bool typeChanged = true;
    bool waveChanged = false;
    // Passing w.replay keeps the restored record from being overwritten by the remembered
    // settings.
    ApplyPlotTypeChange(w.replay, typeChanged, waveChanged);
}

// The layout's letter takes precedence and the record's is used only while the layout has none.
// The two can differ, because the layout is not given the letter "3".
bool isElevationPlot(const DescRec& rec) {
    const QString t = patternLayout().PlotTypeLetter.isEmpty() ? letter(rec.PlotTypeLetter)
                                                               : patternLayout().PlotTypeLetter;
    return t == QLatin1String("E");
}

// Sets the angle held fixed in a 2D plot: the elevation for an azimuth plot, the azimuth or
// bearing for an elevation plot. A 3D plot has no such angle, so the command does nothing there.
// With a ground wave on, the same field PlotAngle holds the height of the observation point.
void cmdPlotAngle(MMWork& w) {
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    if (patternView().Is3D) {
        return;
    }
    const bool groundWave = rec.GndWaveDist > 0;
    const bool elevationPlot = isElevationPlot(rec);
    if (w.replay) {
        w.ok = true;
        return;
    }
    InputRequest r;
    r.helpId = 33;
    r.dataType = QualDataType::Single;
    if (groundWave) {
        r.title = QStringLiteral("Observation Point Height");
        r.prompt = QStringLiteral("Enter ") + r.title.toLower() + QStringLiteral(" (") +
                   d.LenUnitText + QStringLiteral(") (>=0).");
        // PlotAngle is a length here. With a LenFactor of 2, a stored 3 is shown as 6, and the
        // entry is divided by the same factor before it is stored.
        r.value = FormatSigDigits(rec.PlotAngle * d.LenFactor, 6);
        r.rule = QualBoundCode::NonNegative;
        r.helpId = 66;
    } else {
        double lo = 0;
        double hi = 0;
        if (!elevationPlot) {
            r.title = QStringLiteral("Elevation Angle");
            r.value = GeneralFormSng(NormalizeAngle(rec.PlotAngle));
            // Below-horizon angles make sense only in free space; over ground the lowest elevation
            // is 0.
            lo = letter(rec.GroundLetter) == QLatin1String("F") ? -90 : 0;
            hi = 90;
        } else if (cfg().Bear) {
            r.title = QStringLiteral("Azimuth Bearing");
            r.value = GeneralFormSng(AzToBearing(rec.PlotAngle, false, true));
            lo = 0;
            hi = 360;
        } else {
            r.title = QStringLiteral("Azimuth Angle");
            r.value = GeneralFormSng(rec.PlotAngle);
            lo = -360;
            hi = 360;
        }
        r.prompt = QStringLiteral("Enter ") + r.title.toLower() + QStringLiteral(" (") + plain(lo) +
                   QStringLiteral(" to ") + plain(hi) + QStringLiteral(" deg.)");
        r.rule = QualBoundCode::Between;
        r.limit1 = lo;
        r.limit2 = hi;
    }
    r.label = r.title;
    InputAnswer a;
    if (!GetInput(r, a)) {
        return;
    }
    w.ok = true;
    ClearFFResults();
    const float entry = float(a.value.toDouble());
    if (groundWave) {
        rec.PlotAngle = entry / d.LenFactor;
    } else {
        rec.PlotAngle = Angle0To360(entry);
        // For elevation plots the result is taken from the entry as typed and replaces the value
        // stored one line earlier.
        if (elevationPlot) {
            rec.PlotAngle = AzToBearing(entry, true, false);
        }
    }
}

void cmdPlotStep(MMWork& w) {
    DescRec& rec = curDesc().DescRecord;
    PatternView& pv = patternView();
    if (w.replay) {
        // ActiveStep is not part of the record, so it is picked again from the stored step for the
        // present kind of plot before being fitted.
        pv.ActiveStep = pv.Is3D ? rec.Step3D : rec.Step2D;
        FitStoredPlotStep(pv.Is3D, 90, rec.Step2D, pv.ActiveStep, rec.Step3D, 0.1f, true);
        SetPatternDims();
        return;
    }
    float minimum = 1;
    float maximum = 90;
    // A 2D step may be as fine as 0.1 degree but not wider than the plotted span, with a ceiling
    // of 90. A plot from 0 to 30 allows at most 30, while one from 0 to 360 allows 90. In 3D the
    // limits are 1 and 90.
    if (!pv.Is3D) {
        minimum = 0.1f;
        maximum = std::min(90.0f, pv.PlotStop - pv.PlotStart);
    }
    InputRequest r;
    r.title = QStringLiteral("Plot Step Size");
    r.prompt = QStringLiteral("Enter step size (deg.) (") + GeneralFormSng(minimum) +
               QStringLiteral(" minimum, ") + GeneralFormSng(maximum) + QStringLiteral(" maximum)");
    r.label = QStringLiteral("Step Size");
    r.value = GeneralFormSng(pv.ActiveStep);
    r.dataType = QualDataType::Single;
    r.rule = QualBoundCode::Between;
    r.limit1 = minimum;
    r.limit2 = maximum;
    r.helpId = 33;
    InputAnswer a;
    if (!GetInput(r, a)) {
        return;
    }
    w.ok = true;
    ClearFFResults();
    pv.ActiveStep = std::max(float(a.value.toDouble()), minimum);
    SetPatternDims();
    (pv.Is3D ? rec.Step3D : rec.Step2D) = pv.ActiveStep;
    FitStoredPlotStep(pv.Is3D, 90, rec.Step2D, pv.ActiveStep, rec.Step3D, 0.1f, true);
}

bool tableInDB() {
    // The far-field table shows dB values unless a power or field-strength unit was chosen.
    return FarFieldTableUnitCode() == QLatin1String("D");
}

// Sets the reference level and keeps the outer ring at the same distance from it. The subCode
// tells the caller whether the far-field table is in dB, the case in which its values depend on
// the reference.
void cmdRefLevel(MMWork& w) {
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    DispatchState& st = dispatchState();
    if (w.replay) {
        if (rec.OuterRing != kAutoOuterRing) {
            st.OuterRingGain = rec.OuterRing;
        }
        GainUnitTextRef(rec.RefLevel, d.SourceKind, rec.FieldsToPlot);
    } else {
        const QString unit = GainUnitText(d.SourceKind, rec.FieldsToPlot);
        InputRequest r;
        r.title = QStringLiteral("Plot/Analysis Reference");
        r.prompt = QStringLiteral("Enter reference value (") + unit + QStringLiteral(").");
        r.label = QStringLiteral("Reference (") + unit + QLatin1Char(')');
        r.value = GeneralFormSng(rec.RefLevel);
        r.dataType = QualDataType::Single;
        r.rule = QualBoundCode::Between;
        r.limit1 = -99.99;
        r.limit2 = 99.99;
        r.helpId = 33;
        InputAnswer a;
        if (!GetInput(r, a)) {
            return;
        }
        w.ok = true;
        const float entry = float(a.value.toDouble());
        if (rec.OuterRing != kAutoOuterRing) {
            // The old RefLevel is still needed here, so it is replaced only afterwards. With a
            // ring at 10 and a reference of 2, an entry of 5 moves the ring to 13, again 8 above
            // the reference.
            rec.OuterRing = rec.OuterRing - rec.RefLevel + entry;
            st.OuterRingGain = rec.OuterRing;
        }
        rec.RefLevel = entry;
        GainUnitTextRef(rec.RefLevel, d.SourceKind, rec.FieldsToPlot);
    }
    w.subCode = tableInDB() ? 1 : 0;
}

void cmdAltZ0(MMWork& w) {
    DescRec& rec = curDesc().DescRecord;
    if (w.replay) {
        return;
    }
    InputRequest r;
    r.title = QStringLiteral("Alternate SWR Z0");
    r.prompt = QStringLiteral("Enter alternate Z0 value for SWR reports.");
    r.label = QStringLiteral("Alternate SWR Z0");
    r.value = GeneralFormSng(rec.AltZ0);
    r.dataType = QualDataType::Single;
    r.rule = QualBoundCode::Positive;
    r.helpId = 33;
    InputAnswer a;
    // Cancelling here also sets failed and ends the command through Next::Exit, unlike the other
    // prompts in these handlers, which just return.
    if (!GetInput(r, a)) {
        w.next = MMWork::Next::Exit;
        w.failed = true;
        return;
    }
    rec.AltZ0 = float(a.value.toDouble());
    w.ok = true;
    if (changeState().SweepFlags & 1) {
        dispatchServices().WriteLastZFile();
    }
}

// Applies several display options at once, described by a bit mask. The dialog returns the mask,
// which is kept in undoSubCode. On a replay values[0] holds the mask and values[1] the earlier
// field type. A mask of 10 has bits 1 and 3, so the outer ring and the reference with its field
// type are refreshed.
void cmdDescOptions(MMWork& w) {
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    if (w.replay) {
        const int32_t change = w.values.isEmpty() ? 0 : int32_t(w.values[0].toDouble());
        const int32_t prevField = w.values.size() > 1 ? int32_t(w.values[1].toDouble()) : 0;
        if (change & (1 << 2)) {
            ResetPlotAngles();
            MMChangeComplete(23);
        }
        if (change & (1 << 1)) {
            dispatchState().OuterRingGain = rec.OuterRing;
            MMChangeComplete(24);
        }
        if (change & (1 << 3)) {
            GainUnitTextRef(rec.RefLevel, d.SourceKind, rec.FieldsToPlot);
            row(19);
            const std::vector<FieldType>& table = FieldTypeTable();
            // Field types are numbered from 1. Zero, negative or too large numbers give kind 0 and
            // do not read outside the table.
            const auto kindOf = [&table](int32_t t) {
                return t >= 1 && size_t(t) < table.size() ? table[size_t(t)].tableKind : 0;
            };
            const bool kindChanged = kindOf(prevField) != kindOf(rec.FieldsToPlot);
            plots().CurrentFieldColumn();
            MMChangeComplete(25, kindChanged ? 1 : 0);
            if (plots().isPlotShown(QStringLiteral("3"))) {
                dispatchServices().Redraw3DPlot();
            }
        }
        if ((change & (1 << 4)) && plots().isPlotShown(QStringLiteral("2")) &&
            cfg().GridStyle == 1) {
            dispatchServices().Redraw2DPlot();
        }
        return;
    }
    bool cancelled = true;
    int32_t change = 0;
    bool fieldTypeChanged = false;
    bool tableKindChanged = false;
    dispatchServices().ShowDescOptions(cancelled, change, fieldTypeChanged, tableKindChanged);
    if (fieldTypeChanged) {
        // A changed field type is completed at once, ahead of the report in w.ok; the second
        // argument says whether the table's kind changed with it.
        MMChangeComplete(25, tableKindChanged ? 1 : 0);
    }
    w.ok = change != 0;
    w.undoSubCode = change;
}

// Turns the ground wave on or off or changes its distance. Only a switch between on and off counts
// as a wave change: going from 100 to 200 keeps the field types and the plot settings, and on the
// interactive path just clears the far-field results.
void cmdGroundWave(MMWork& w) {
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    bool typeChanged = false;
    bool waveChanged = false;
    if (w.replay) {
        // values[0] is the distance before the replayed step and values[1] the plot type before
        // it. Without them the wave counts as having been off and the type as unchanged.
        const float prevDist = w.values.isEmpty() ? 0.0f : float(w.values[0].toDouble());
        const QString prevType = w.values.size() > 1 ? w.values[1].toText().trimmed().toUpper()
                                                     : letter(rec.PlotTypeLetter);
        const bool wasOn = prevDist > 0;
        typeChanged = prevType != letter(rec.PlotTypeLetter);
        waveChanged = (rec.GndWaveDist > 0) != wasOn;
        ResetPlotAngles();
        if (typeChanged) {
            patternView().Is3D = letter(rec.PlotTypeLetter) == QLatin1String("3");
        }
        if (waveChanged) {
            BuildFieldTypeTable(-1);
            ApplyPlotTypeChange(true, typeChanged, waveChanged);
        }
        return;
    }
    // Saved before the distance is touched, since the slot for the old state is chosen from it.
    SavePlotTypeSettings();
    const bool wasOn = rec.GndWaveDist > 0;
    bool off = true;
    float entry = 0;
    // The dialog appears only if the command came without a value. With one, off keeps its initial
    // true and the ground wave is turned off without asking.
    if (w.value.isNull() && w.values.isEmpty()) {
        InputRequest r;
        r.title = QStringLiteral("Ground Wave Distance");
        r.prompt = QStringLiteral("Enter distance for ground wave observation.");
        r.label = QStringLiteral("Ground wave distance (") + d.LenUnitText + QLatin1Char(')');
        r.value = wasOn ? GeneralFormSng(rec.GndWaveDist * d.LenFactor) : QString();
        r.dataType = QualDataType::Single;
        r.rule = QualBoundCode::Positive;
        r.checkCaption = QStringLiteral("Ground Wave Off");
        r.checked = !wasOn;
        r.checkDisablesEntry = true;
        r.helpId = 66;
        InputAnswer a;
        if (!GetInput(r, a)) {
            return;
        }
        off = a.checked;
        if (!off) {
            entry = float(a.value.toDouble());
        }
    }
    // The ground is checked only for turning the wave on; switching it off is possible over every
    // ground. Returning here leaves the stored distance and the results as they were.
    if (const QString refusal = GroundWaveRefusal(rec); !off && !refusal.isEmpty()) {
        const BoxHelpTopic help(VVariant(QStringLiteral("ground.html#ground-wave")));
        MsgBox(refusal + QStringLiteral(" Choose such a ground first."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Ground Wave"));
        return;
    }
    w.ok = true;
    // Zero means off throughout this code. A distance is typed in display units, so it is divided
    // by LenFactor, the reverse of the multiplication used for the prompt.
    rec.GndWaveDist = off ? 0.0f : entry / d.LenFactor;
    ClearFFResults();
    const bool isOn = rec.GndWaveDist > 0;
    if (isOn) {
        // A ground wave is plotted in azimuth only, so another type is replaced by azimuth
        // defaults. The letters pass through local strings and are written back afterwards.
        if (letter(rec.PlotTypeLetter) != QLatin1String("A")) {
            typeChanged = true;
            QString plotType = letter(rec.PlotTypeLetter);
            QString range = letter(rec.RangeLetter);
            QString layoutType = patternLayout().PlotTypeLetter;
            bool is3D = patternView().Is3D;
            float a = 0;
            float b = 0;
            SetAzimuthPlotDefaults(letter(rec.GroundLetter), plotType, range, layoutType, is3D,
                                   rec.StartAngle, rec.EndAngle, a, b, true);
            rec.PlotTypeLetter = plotType;
            rec.RangeLetter = range;
            patternLayout().PlotTypeLetter = layoutType;
        }
        patternView().Is3D = false;
    }
    if (isOn != wasOn) {
        waveChanged = true;
        // The field types on offer depend on whether the wave is on, so the table is rebuilt
        // before ApplyPlotTypeChange brings back the field type remembered for the new state.
        BuildFieldTypeTable(-1);
        ApplyPlotTypeChange(false, typeChanged, waveChanged);
    }
}

}  // namespace

// Hands the command to the handler for its code. Codes 5 to 11 and 13 share the editor window
// handler, while 12 between them is the ground. A code not listed leaves w untouched.
void SettingCommand(MMWork& w) {
    switch (w.code) {
        case 1:
            cmdTitle(w);
            break;
        case 3:
            cmdFrequency(w);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 13:
            cmdEditWindow(w);
            break;
        case 12:
            cmdGround(w);
            break;
        case 14:
            cmdWireLoss(w);
            break;
        case 15:
            cmdUnits(w);
            break;
        case 16:
            cmdPlotType(w);
            break;
        case 17:
            cmdPlotAngle(w);
            break;
        case 18:
            cmdPlotStep(w);
            break;
        case 19:
            cmdRefLevel(w);
            break;
        case 20:
            cmdAltZ0(w);
            break;
        case 21:
            cmdDescOptions(w);
            break;
        case 22:
            cmdGroundWave(w);
            break;
        default:
            break;
    }
}

// Shows the choice box for units (15), plot type (16) or ground (12) and writes the chosen letters
// to the record. Each letter string runs parallel to its captions: with "MLFIW", the third button,
// Feet, yields "F". The record is written only after a valid choice; on cancel or an unknown code
// ok stays false and nothing changes.
void ChooseMMSetting(int32_t code, bool& ok) {
    ok = false;
    DescRec& rec = curDesc().DescRecord;
    QString title;
    QString prompt;
    QString letters;
    QStringList captions;
    QString current;
    QString secondTitle;
    QString secondLetters;
    QStringList secondCaptions;
    QString secondCurrent;
    bool wide = false;
    int helpId = 33;
    switch (code) {
        case 15:
            title = QStringLiteral("Units");
            prompt = QStringLiteral("Select Units");
            letters = QStringLiteral("MLFIW");
            captions = {QStringLiteral("&Meters"), QStringLiteral("Mi&llimeters"),
                        QStringLiteral("&Feet"), QStringLiteral("&Inches"),
                        QStringLiteral("&Wavelengths")};
            current = letter(rec.UnitsLetter);
            secondTitle = QStringLiteral("Wire Diameter Units");
            secondLetters = QStringLiteral("LIW");
            secondCaptions = {QStringLiteral("Millime&ters"), QStringLiteral("I&nches"),
                              QStringLiteral("W&avelengths")};
            secondCurrent = letter(rec.DiaUnitsLetter);
            break;
        case 16:
            title = QStringLiteral("Plot Type");
            prompt = QStringLiteral("Select Plot Type");
            letters = QStringLiteral("AE3");
            captions = {QStringLiteral("&Azimuth"), QStringLiteral("&Elevation"),
                        QStringLiteral("&3 Dimensional")};
            current = letter(rec.PlotTypeLetter);
            break;
        case 12: {
            title = QStringLiteral("Ground Type");
            prompt = QStringLiteral("Select Ground Type");
            letters = DescFieldLetters(QStringLiteral("D"), QStringLiteral("GroundLetter"));
            captions = {QStringLiteral("&Free Space"), QStringLiteral("&Perfect"),
                        QStringLiteral("&Real")};
            current = letter(rec.GroundLetter);
            secondTitle = QStringLiteral("Real Ground Types");
            DispatchServices& s = dispatchServices();
            // The real-ground analyses offered depend on the engine. Letters and captions must be
            // kept in step within each branch, because only the button's position comes back.
            if (s.EngineIsNec4Kind()) {
                secondLetters = QStringLiteral("HXM");
                secondCaptions = {QStringLiteral("&High Accuracy"),
                                  QStringLiteral("E&xtended Acc (slows Z calc)"),
                                  QStringLiteral("&MININEC")};
                wide = true;
            } else if (s.EngineIsNec5Kind()) {
                secondLetters = QStringLiteral("XM");
                secondCaptions = {QStringLiteral("E&xtended Acc"), QStringLiteral("&MININEC")};
            } else {
                secondLetters =
                    DescFieldLetters(QStringLiteral("D"), QStringLiteral("AnalysisLetter"));
                secondCaptions = {QStringLiteral("&High Accuracy"), QStringLiteral("&MININEC")};
            }
            secondCurrent = letter(rec.AnalysisLetter);
            helpId = 4;
            break;
        }
        default:
            return;
    }
    // Gives the button number counted from 1, or 0 if the letter is not offered, since indexOf
    // returns -1 for it. The test for an empty letter is needed because an empty text is found at
    // index 0 and would select the first button.
    const auto position = [](const QString& all, const QString& l) {
        return l.isEmpty() ? 0 : int(all.indexOf(l, 0, Qt::CaseInsensitive)) + 1;
    };
    int selected = position(letters, current);
    int secondSelected = position(secondLetters, secondCurrent);
    bool changed = false;
    bool cancelled = false;
    // The plot type has no second group, so a null pointer is passed in place of its selection.
    GetChoice(int(captions.size()), title, prompt, selected, changed, cancelled, false, captions,
              int(secondCaptions.size()), secondTitle,
              secondCaptions.isEmpty() ? nullptr : &secondSelected, secondCaptions, wide, helpId);
    if (cancelled || selected < 1 || selected > letters.size()) {
        return;
    }
    ok = true;
    const QString chosen = letters.mid(selected - 1, 1);
    // A second choice that the engine does not offer keeps the stored letter.
    const bool haveSecond = secondSelected >= 1 && secondSelected <= secondLetters.size();
    switch (code) {
        case 15:
            rec.UnitsLetter = chosen;
            if (haveSecond)
                rec.DiaUnitsLetter = secondLetters.mid(secondSelected - 1, 1);
            break;
        case 16:
            rec.PlotTypeLetter = chosen;
            break;
        case 12:
            rec.GroundLetter = chosen;
            if (haveSecond)
                rec.AnalysisLetter = secondLetters.mid(secondSelected - 1, 1);
            break;
        default:
            break;
    }
}

// Exactly 45000 segments still pass; from 45001 on the user is told the total and the result is
// false.
bool CheckSegmentLimit() {
    const Description& d = curDesc();
    const int32_t total = SumWireSegs(d.DescRecord.NWires, d.WireSegs);
    if (total <= kMaxSegments) {
        return true;
    }
    MsgBox(QStringLiteral("The antenna contains ") + QString::number(total) +
               QStringLiteral(" segments.  Maximum number permitted is ") +
               QString::number(kMaxSegments) +
               QStringLiteral(". The total number of segments must be reduced."),
           mb::OKOnly | mb::Exclamation);
    return false;
}

// Scales the lengths so that the antenna keeps its size in wavelengths. Going from 14 to 28 MHz
// gives a factor of 0.5 and halves them. CurFreqMHz must still hold the old frequency, and
// newFreqMHz must not be 0; storing the new frequency is left to the caller.
void RescaleToFrequency(float newFreqMHz) {
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    const float k = calcState().CurFreqMHz / newFreqMHz;
    for (int w = 1; w <= rec.NWires; ++w) {
        for (int e = 1; e <= 2; ++e) {
            for (int c = 1; c <= 3; ++c) {
                d.WireEnds(c, e, w) *= k;
            }
        }
        // A negative gauge means the diameter was given directly and scales with the antenna. A
        // wire with a gauge number keeps the diameter that belongs to it.
        if (d.WireGauge(w) < 0) {
            d.WireDia(w) *= k;
        }
        d.WireInsul(2, w) *= k;
    }
    for (int m = 1; m <= rec.NMedia; ++m) {
        d.MedHeight(m) *= k;
        d.MedCoord(m) *= k;
    }
    for (int t = 1; t <= rec.NTLines; ++t) {
        // Only a positive value is a length to scale; zero and negative values stay as they are.
        if (d.TLData(2, t) > 0) {
            d.TLData(2, t) *= k;
        }
    }
    if (rec.RadialGauge < 0) {
        rec.RadialDia *= k;
    }
    rec.GndWaveDist *= k;
    // While the ground wave is on, PlotAngle is a height and scales like other lengths. Otherwise
    // it is an angle, which frequency does not affect.
    if (rec.GndWaveDist > 0) {
        rec.PlotAngle *= k;
    }
    // Lengths and connections are derived from the wire ends, so they are computed after the last
    // end has moved.
    CalcWireLengths(rec.NWires, d.WireEnds, d.WireLength, 0, 0);
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);
}

// Remembers angles and range for the present plot type and ground wave state, and the field type
// by ground wave state alone. Call it before changing PlotTypeLetter or GndWaveDist, or the old
// values land in the new state's slot.
void SavePlotTypeSettings() {
    const DescRec& rec = curDesc().DescRecord;
    DispatchState& st = dispatchState();
    const int k = memoryIndex(rec);
    // The range is kept as a number among floats: F becomes 1, P becomes 2 and a letter not in the
    // list 0. On restoring, 2 gives P and other values give F.
    const int range =
        int(QStringLiteral("FP").indexOf(rec.RangeLetter.trimmed(), 0, Qt::CaseInsensitive)) + 1;
    // With a ground wave on, PlotAngle is a height, so 0 is remembered in its place.
    st.PlotTypeMemory[size_t(k)] = {rec.GndWaveDist != 0 ? 0.0f : rec.PlotAngle, rec.StartAngle,
                                    rec.EndAngle, float(range)};
    st.FieldTypeMemory[rec.GndWaveDist != 0 ? 1 : 0] = rec.FieldsToPlot;
}

// The counterpart of SavePlotTypeSettings, to be called after the new plot type and distance are
// in the record, since they select the slot. It overwrites the record's angles, range and field
// type.
void RestorePlotTypeSettings() {
    DescRec& rec = curDesc().DescRecord;
    const DispatchState& st = dispatchState();
    const std::array<float, 4>& m = st.PlotTypeMemory[size_t(memoryIndex(rec))];
    rec.PlotAngle = m[0];
    rec.StartAngle = m[1];
    rec.EndAngle = m[2];
    rec.RangeLetter = int(m[3]) == 2 ? QStringLiteral("P") : QStringLiteral("F");
    rec.FieldsToPlot = st.FieldTypeMemory[rec.GndWaveDist != 0 ? 1 : 0];
}

// Last step of a plot type or ground wave change. The flags say what changed and are cleared once
// handled; with neither set nothing happens, not even the clearing of results. A replay skips the
// restore, because the record already carries the right settings.
void ApplyPlotTypeChange(bool replayed, bool& typeChanged, bool& waveChanged) {
    if (!typeChanged && !waveChanged) {
        return;
    }
    DescRec& rec = curDesc().DescRecord;
    if (!replayed) {
        RestorePlotTypeSettings();
    }
    // Comes after the restore, as it works on the angle just brought back together with the
    // present ground, which may have changed since that angle was saved.
    FoldAzPlotElevation(rec.GndWaveDist, rec.PlotTypeLetter.trimmed(), rec.GroundLetter.trimmed(),
                        rec.PlotAngle);
    ResetPlotAngles();
    if (typeChanged) {
        PatternView& pv = patternView();
        // Each kind of plot has its own stored step, so a new type needs the matching one made
        // active. Is3D must therefore be set before this function is called.
        SetActivePlotStep(pv.Is3D, rec.Step2D, rec.Step3D, pv.ActiveStep);
        typeChanged = false;
        row(16);
    }
    if (waveChanged) {
        waveChanged = false;
        row(22);
    }
    row(17);
    row(18);
    ClearFFResults();
}

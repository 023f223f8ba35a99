/*
 * Carries out what the Control Center's menus ask for, above all the Options menu. DoOptionCommand
 * takes a command code, hands it to a helper or dialog, and the new value goes into the settings
 * held by cfg() before the windows that show it are redrawn or rebuilt. Changes that affect
 * results, such as stepped diameter correction or the engine program in use, also mark the
 * description changed and close stale plots. The remaining port methods mostly forward to program
 * functions, with "::" picking the global function where the method has the same name.
 */
#include "app/ui/programccmenu.h"

#include "app/ccgrid.h"
#include "app/ccmenus.h"
#include "app/dispatchservices.h"
#include "app/enginetable.h"
#include "app/inputdialog.h"
#include "app/ui/antnotes.h"
#include "app/ui/frmchoosepath.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/smalldialogs.h"
#include "calc/enginechoice.h"
#include "calc/steppeddia.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/fonttext.h"
#include "common/helpcaller.h"
#include "common/notavailable.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/qualdata.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "common/ui/formhelpers.h"
#include "common/versions.h"
#include "editors/ui/frmmedsigeps.h"
#include "editors/ui/wireops.h"
#include "files/descfilekinds.h"
#include "files/undo.h"
#include "geometry/geomframe.h"
#include "model/description.h"
#include "model/enginerestrictions.h"
#include "model/plotangles.h"
#include "model/reporttexts.h"
#include "model/upkeep.h"
#include "plot/ui/frmplot.h"
#include "results/farfieldtable.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmtableunits.h"
#include "state/editorport.h"
#include "state/filestate.h"
#include "state/sdcstate.h"

#include <cmath>

namespace {

// Control Center row of the angle convention.
constexpr int32_t kAngleRow = 17;

// True when the user declined the changes the engine needs in the description.
bool ConfirmEngineChange(int32_t engine) {
    // Only the return value decides here; what these three flags hold after the call is not read.
    bool groundWaveOff = false;
    bool deleteSecondMedium = false;
    bool clearInsulation = false;
    return ConfirmEngineRestrictions(2, -1, engine, QString(), QString(), groundWaveOff,
                                     deleteSecondMedium, clearInsulation);
}

// DoOptionCommand silently drops any code not listed here while Trace View is on. For example, 317
// (change of engine) is refused, while 316 (save the settings as default) still works.
bool allowedInTraceView(int32_t code) {
    switch (code) {
        case 306:
        case 307:
        case 310:
        case 311:
        case 314:
        case 316:
            return true;
        default:
            return false;
    }
}

// The open checks keep a change of setting from asking for a redraw of a window the user does not
// have.
void redrawPatternPlots() {
    DispatchServices& s = dispatchServices();
    if (Plot2DOpen()) {
        s.Redraw2DPlot();
    }
    if (Plot3DOpen()) {
        s.Redraw3DPlot();
    }
}

// The new convention is stored first, so that everything refreshed or reopened below is built
// after the change.
void changeAngleConvention(bool bearing) {
    cfg().Bear = bearing;
    shell().UpdateCCRow(kAngleRow);
    // The pattern windows are rebuilt in the new convention; their bars follow from the data.
    if (Plot2DOpen() && Plot3DOpen()) {
        // With both windows open, both are unloaded before either is shown again, so neither is
        // rebuilt beside one still in the old convention. The 2D plot is shown last.
        Unload2DPlot();
        Unload3DPlot();
        Show3DPlot(false);
        Show2DPlot();
    } else {
        if (Plot2DOpen()) {
            Reopen2DPlot();
        }
        if (Plot3DOpen()) {
            Unload3DPlot();
            Show3DPlot(false);
        }
    }
    UpdateResultWindow(reportkind::FarFieldTable);
    UpdateResultWindow(reportkind::PatternAnalysis);
}

// Nothing is refreshed when the dialog was cancelled or left the level as it was, since
// EditPowerLevel reports only a real change.
void changePowerLevel() {
    if (!EditPowerLevel()) {
        return;
    }
    for (const int32_t kind : {reportkind::PatternAnalysis, reportkind::Currents,
                               reportkind::SweepData, reportkind::SourceData, reportkind::LoadData,
                               reportkind::NearFieldTable, reportkind::DescListing}) {
        UpdateResultWindow(kind);
    }
    // The far-field table follows the power level only in the unit with code "V"; in the other
    // units it is left alone.
    if (FarFieldTableUnitCode() == QLatin1String("V")) {
        UpdateResultWindow(reportkind::FarFieldTable);
    }
    // The sources' amplitudes become relative to the power level, or absolute again.
    editors().RefreshListWindow(QStringLiteral("S"), 1);
}

// The setting has three states, mapped to the choices both ways: 0 is choice 1 (depends on the
// engine), -1 is choice 2 (always off) and 1 is choice 3 (always on). With -1 stored the dialog
// opens at choice 2, and picking choice 3 stores 1.
void chooseSDC() {
    const bool wasOn = IsSDCOn();
    int32_t& flag = cfg().SDCorrFlag;
    int choice = flag == 0 ? 1 : flag == -1 ? 2 : 3;
    bool changed = false;
    bool cancelled = false;
    GetChoice(3, QStringLiteral("Stepped Diameter Correction"),
              QStringLiteral("Choose operation of stepped diameter correction. ") +
                  QStringLiteral("The first Choice is recommended."),
              choice, changed, cancelled, false,
              {QStringLiteral("NEC-2: On, NEC-4, -5: Off (rec.)"), QStringLiteral("Always off"),
               QStringLiteral("Always on")},
              0, QString(), nullptr, {}, false, 150);
    if (!cancelled && changed) {
        flag = choice == 1 ? 0 : choice == 2 ? -1 : 1;
    }
    // What counts is whether the correction is now effectively on or off, not whether the flag
    // moved. Going from "depends on the engine" to "always on" while it was already on stores the
    // new flag but leaves results and plots valid.
    if (IsSDCOn() != wasOn) {
        MarkDescChanged(4, true);
        CloseStalePlots(viewaction::Redraw, true, false);
        bool switched = false;
        RefreshSDCView(switched);
        // The correction state takes its copies of the wire ends and diameters from the current
        // description, after the view has been refreshed.
        SDCState& sdc = sdcState();
        sdc.SDCWireEnds = curDesc().WireEnds;
        sdc.SDCWireDia = curDesc().WireDia;
    }
}

// The undo snapshot and the old engine's restrictions are taken before CurCEType changes, because
// they must describe the state being left. Each early return below comes before that assignment,
// so a declined or cancelled change keeps the engine in use.
void changeEngine(int32_t index) {
    SnapshotTag tag{5, 0, 0, 0, 0, 0};
    WriteUndoTmp(tag);
    DispatchServices& s = dispatchServices();
    engineChoiceState().PrevEngineRestrictions = s.GetEngineRestrictions();
    const int32_t engine = fcetCEIndexToTypeEnum(index);
    // A negative type means the menu index stands for no engine.
    if (engine < 0) {
        return;
    }
    bool fileChanged = false;
    // An external engine needs a program file first. The dialog appears only when no readable file
    // is set, so switching back to a configured engine asks nothing here.
    if (CEHasCapability(capExternal, engine)) {
        bool cancelled = false;
        QString path;
        ChooseExternalEngineFile(engine, true, cancelled, fileChanged, path);
        if (cancelled) {
            return;
        }
    }
    // True means the user declined, so this leaves before the engine is switched.
    if (ConfirmEngineChange(engine)) {
        return;
    }
    EngineState& es = engineState();
    const int32_t previous = es.CurCEType;
    es.CurCEType = engine;
    // Picking the engine already in use adds no undo step unless its program file changed. The
    // previous engine is passed negated: leaving engine 6 passes -6.
    if (engine != previous || fileChanged) {
        AddUndo(QStringLiteral("change calculating engine"), true, -previous, 0,
                QStringLiteral("DoOptionCommand"));
    }
    // CurCEType already holds the new engine, so the old one has to be passed along.
    SetCalcEngine(previous, true, false, false, false);
    shell().RefreshCCGrid();
    s.ApplyEngineRestrictions(2);
}

}  // namespace

// A handled command ends by giving the focus back to the main window, even if its dialog was
// cancelled. An unknown code, or one refused in Trace View, returns before that.
void ProgramCCMenuPort::DoOptionCommand(int32_t code, int32_t value) {
    CheckDecimalDelimChange();
    if (shellState().TraceViewMode && !allowedInTraceView(code)) {
        return;
    }
    CfgSettings& c = cfg();
    switch (code) {
        case 306:
            // Choosing the grid style already set costs no redraw.
            if (value != c.GridStyle) {
                c.GridStyle = value;
                redrawPatternPlots();
                if (dispatchServices().ViewShowsPattern()) {
                    dispatchServices().RedrawViewAntenna();
                }
            }
            break;
        case 307:
            changeAngleConvention(value != 0);
            break;
        case 309:
            EditDefaultGroundConstants();
            break;
        case 310:
            // The sense is inverted: value 0 turns the frequency on in the 2D plot, any other
            // value turns it off.
            c.FreqOn2DPlot = value == 0;
            redrawPatternPlots();
            break;
        case 311: {
            bool changed = false;
            ChooseTableUnits(changed, !NoGroundWaveAllowed());
            if (changed) {
                UpdateResultWindow(reportkind::FarFieldTable);
                UpdateResultWindow(reportkind::PatternAnalysis);
            }
            break;
        }
        case 313:
            EditGroundFileTolerance();
            break;
        case 314:
            changePowerLevel();
            break;
        case 315:
            chooseSDC();
            break;
        case 316:
            // The engine in use is copied into its setting first, so that the save that follows
            // includes it.
            c.CalcEng7 = engineState().CurCEType;
            SaveAllCfg();
            break;
        case 317:
            changeEngine(value);
            break;
        case 318: {
            bool cancelled = false;
            bool changed = false;
            QString path;
            // Here value is the engine type, not a menu index. Passing false for onlyIfMissing
            // opens the dialog even when a readable file is set; the function stores the choice
            // itself, so the results are not needed here.
            ChooseExternalEngineFile(value, false, cancelled, changed, path);
            break;
        }
        case 319:
            UpdateResultWindow(reportkind::NearFieldTable);
            break;
        case 320: {
            bool changed = false;
            ShowAutoCSDialog(changed);
            break;
        }
        case 321:
            EditDefault3DStep();
            break;
        default:
            return;
    }
    FocusMainWindow(false);
}

void EditGroundFileTolerance() {
    InputRequest r;
    r.title = QStringLiteral("Ground File Tolerance");
    // The value is kept for the settings file, but nec2c keeps no ground file to re-use.
    r.prompt = QStringLiteral("Enter ground file tolerance. This determines how ") +
               QStringLiteral("closely matched a ground file must be in order ") +
               QStringLiteral("to be re-used. The engine computes its ground tables in each run ") +
               QStringLiteral("and keeps no ground file, so the tolerance has no effect here.");
    r.label = QStringLiteral("Tolerance (%)");
    r.value = GeneralFormSng(cfg().GndFileTol);
    r.dataType = QualDataType::Single;
    r.rule = QualBoundCode::ZeroToLimit;
    // The upper bound for the ZeroToLimit rule, giving a range of 0 to 100 percent.
    r.limit1 = VVariant(int32_t{100});
    r.helpId = 109;
    InputAnswer a;
    // A cancelled dialog or an answer that is not a number leaves the setting untouched.
    if (GetInput(r, a) && a.value.isNumeric()) {
        cfg().GndFileTol = static_cast<float>(a.value.toDouble());
    }
}

void EditDefault3DStep() {
    InputRequest r;
    r.title = QStringLiteral("Default 3D Step Size");
    r.prompt = QStringLiteral(
                   "This will be the initial step size when plot type is changed to 3D, if the ") +
               QStringLiteral("description file doesn't contain a value. The value must divide ") +
               QStringLiteral("90 degrees evenly.");
    r.label = QStringLiteral("Step Size (1 - 10 deg)");
    r.value = GeneralFormSng(cfg().Def3DStep);
    r.dataType = QualDataType::Single;
    r.rule = QualBoundCode::Between;
    r.limit1 = VVariant(int32_t{1});
    r.limit2 = VVariant(int32_t{10});
    r.helpId = 109;
    InputAnswer a;
    if (GetInput(r, a) && a.value.isNumeric()) {
        // The range check alone is not enough: 4 lies between 1 and 10, but 90 / 4 is 22.5. The
        // entry therefore goes through FitPlotStep before it is stored.
        cfg().Def3DStep = FitPlotStep(static_cast<float>(a.value.toDouble()), true,
                                      QStringLiteral("Default "), 0.1f, true);
    }
}

// A power level of 0 stands for absolute sources, so it is shown as a ticked box with an empty
// entry and never as a number. The Positive rule on the entry leaves the tick as the way to get 0.
bool EditPowerLevel() {
    // A reference into the settings: assigning to it below changes the stored level directly,
    // which is why the old value is copied first.
    float& pwr = cfg().Pwr;
    const float old = pwr;
    InputRequest r;
    r.title = QStringLiteral("Power Level");
    r.prompt = QStringLiteral(
        "Results are scaled to this power fed to the antenna. With "
        "\"Absolute V, I sources\" ticked, the sources' voltages and "
        "currents are taken as they are entered.");
    r.label = QStringLiteral("Power level (watts)");
    r.value = pwr == 0.0f ? QString() : GeneralFormSng(pwr);
    r.dataType = QualDataType::Single;
    r.rule = QualBoundCode::Positive;
    r.checkCaption = QStringLiteral("Absolute V, I sources");
    r.checked = pwr == 0.0f;
    r.checkDisablesEntry = true;
    r.helpId = 109;
    const BoxHelpTopic help(VVariant(QStringLiteral("sources.html#power")), false);
    InputAnswer a;
    if (GetInput(r, a)) {
        // The tick wins over whatever the entry still holds.
        if (a.checked) {
            pwr = 0.0f;
        } else if (a.value.isNumeric()) {
            pwr = static_cast<float>(a.value.toDouble());
        }
    }
    return pwr != old;
}

void ChooseExternalEngineFile(int32_t engine, bool onlyIfMissing, bool& cancelled, bool& changed,
                              QString& path) {
    cancelled = false;
    changed = false;
    // Only 8 selects the NEC-5 setting; any other engine number falls to the NEC-4.2 one.
    const bool nec5 = engine == 8;
    QString& setting = nec5 ? cfg().ExtNEC5FileSpec : cfg().ExtNEC4FileSpec;
    const QString key =
        nec5 ? QStringLiteral("ExtNEC5Filespec") : QStringLiteral("ExtNEC4Filespec");
    const QString label = nec5 ? QStringLiteral("NEC-5") : QStringLiteral("NEC-4.2");
    path = setting;
    if (!path.isEmpty()) {
        int code = 0;
        QString text;
        CkDir(path, CkReadable, code, text);
        // An unreadable path is dropped from the working copy only; the setting keeps it until the
        // user picks another file.
        if (code != CkPassed) {
            path.clear();
        }
    }
    if (!path.isEmpty() && onlyIfMissing) {
        return;
    }
    // Empty when the stored file was unreadable, so picking that same path again counts as a
    // change.
    const QString old = path;
    FileSpecArgs args;
    args.title =
        AddInstanceSuffix(QStringLiteral("Select External ") + label + QStringLiteral(" Program"));
    args.defaultFolder = workFileNames().outputFolder;
    args.mustExist = true;
    // Linux programs carry no extension: any file may be the program, so no extension is
    // required either.
    args.filter = label + QStringLiteral(" files (*)|*");
    args.helpTopic = QStringLiteral("engines.html#engine-file");
    if (!GetFileSpec(path, args)) {
        cancelled = true;
        return;
    }
    // Choosing the program changes no engine: the engine change asks its own question.
    changed = path.compare(old, Qt::CaseInsensitive) != 0;
    setting = path;
    if (!changed) {
        return;
    }
    // Only the engine in use has results that depend on this file; for another engine the
    // description and plots stay as they are.
    if (engine == engineState().CurCEType) {
        UpdateCalcEngPaths();
        MarkDescChanged(5, true);
        CloseStalePlots(viewaction::Redraw, true, false);
    }
    // The choice already holds for this session. The question about the stored default is asked
    // only if the settings store has a different path or none.
    VVariant stored;
    GetCfgValue(key, stored, settype::Text);
    if (stored.isText() && stored.toText().compare(path, Qt::CaseInsensitive) == 0) {
        return;
    }
    const BoxHelpTopic help(VVariant(QStringLiteral("engines.html#engine-file")), false);
    if (MsgBox(QStringLiteral("Would you like to save this choice now as the default ") +
                   QStringLiteral("for this engine? (It will also be made the default ") +
                   QStringLiteral("if you click 'Save as default' in the Options menu.)"),
               mb::YesNo) == mb::Yes) {
        SetCfgValue(key, VVariant(path), settype::Text);
    }
}

bool ProgramCCMenuPort::ChooseFolder(const QString& promptWord, QString& folderSetting,
                                     const QString& folderCode) {
    return ChooseProgramFolder(promptWord, folderSetting, folderCode);
}

void ProgramCCMenuPort::SetOutputFolder(bool atStart) {
    ::SetOutputFolder(atStart);
}

void ProgramCCMenuPort::RestoreDefaultFolder() {
    // Only the working folder name is put back; no setting is written here.
    workFileNames().descFolder = DescFolder();
}

void ProgramCCMenuPort::RunWireOp(int32_t op, bool replace) {
    if (!::RunWireOp(op, replace)) {
        NotAvailable(QStringLiteral("This wire operation"), QStringLiteral("RunWireOp"));
    }
}

void ProgramCCMenuPort::EditAntNotes(bool current) {
    ::EditAntNotes(current);
}

void ProgramCCMenuPort::OpenFileInEditor(const QString& path, bool wordWrap, bool fixedFont) {
    ::OpenFileInEditor(path, false, false, wordWrap, fixedFont);
}

void ProgramCCMenuPort::ShowAbout() {
    ShowAboutBox();
}

bool ProgramCCMenuPort::EditPrinterDataFont(QString& fontText) {
    FontChoice font;
    // Text that names no usable font falls back to the default, so the dialog starts from a valid
    // choice.
    if (!FontFromText(fontText, font)) {
        FontFromText(DefaultFontText(), font);
    }
    const BoxHelpTopic help(VVariant(QStringLiteral("options.html#plot-printing")), false);
    // On cancel the caller's text stays exactly as it was, even if it could not be parsed.
    if (!dialogs().chooseFont(font)) {
        return false;
    }
    fontText = FontToText(font);
    return true;
}

int32_t ProgramCCMenuPort::LastFilePgmVerCode() {
    // The version comes from the description now in memory, not from a fresh read of its file.
    return curDesc().DescRecord.WriterVersion;
}

QStringList ProgramCCMenuPort::FileInfoList() {
    QStringList list;
    for (const VVariant& v : fileState().FileInfoLines) {
        list << v.toText();
    }
    return list;
}

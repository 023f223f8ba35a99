#include "app/startup.h"

#include "app/appfolders.h"
#include "app/ccgrid.h"
#include "app/commanddispatch.h"
#include "app/dispatcher.h"
#include "app/filecmds.h"
#include "app/instances.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/startoptions.h"
#include "app/startupnotices.h"
#include "app/traceviewcmds.h"
#include "calc/componentcheck.h"
#include "calc/sweepahead.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/helpcaller.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/osinfo.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/screeninfo.h"
#include "common/screenport.h"
#include "common/sessionlog.h"
#include "common/sessionlogcount.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "files/descfilekinds.h"
#include "files/recordfileport.h"
#include "files/undo.h"
#include "model/description.h"
#include "model/newdesc.h"
#include "model/wireloss.h"
#include "nec/necdeckwriter.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/patternlayout.h"

#include <QDir>

#include <cmath>

void installSessionLogSources() {
    setSessionLogHeaderSource([] {
        SessionLogHeader h = defaultSessionLogHeader();
        h.pgmName = startValues().PgmName;
        h.versionText = GetVersionText(false, true);
        OSInfo os;
        os.IsSafeMode(h.safeMode);
        float dpi = 96.0f;
        screenMetrics().GetLogPixels(false, dpi);
        h.dpi = static_cast<int32_t>(std::lround(dpi));
        h.dpiFactor = GetDPIFactor(false);
        return h;
    });
    setSweepStateSource([] {
        const CalcState& c = calcState();
        return SweepLogState{c.SweepOptions, changeState().SweepFlags, c.SweepStep,
                             c.SweepStepCount};
    });
}

namespace {

CoreStartup g_defaultPort;
StartupPort* g_port = nullptr;

}  // namespace

void CoreStartup::ShowControlCenter() {
    shellState().StartingUp = false;
    startValues().startingUp = false;
    ReleaseStartMutex();
    RunStartupFollowUps();
}

void CoreStartup::EnterTraceViewAtStartup() {
    UnloadSplash();
    LogLine(QStringLiteral("Starting TraceViewMode"));
    shellState().TraceViewMode = true;
}

bool CoreStartup::CkComponent(int32_t index, bool fatal, const QString& folder,
                              const QString& workFolder, int32_t libNo, bool store) {
    return ::CkComponent(index, fatal, folder, workFolder, libNo, store);
}

StartupPort& startupPort() {
    return g_port ? *g_port : g_defaultPort;
}

void setStartupPort(StartupPort* port) {
    g_port = port;
}

void OpenSessionLogAtStart() {
    // A log that tells of work an earlier session lost, or lacks lines the user has not been told
    // of, stays until the user has been told.
    // So does a crashed session's log that no archive could take.
    // So does one that holds records of kept work the settings store refuses still.
    const QString path = AddTrailingBackslash(sessionLog().folder) + sessionLog().fileName;
    QStringList recordedAgain;
    const bool allStored = TakeUnrecordedKeptWork(path, recordedAgain);
    const bool keep = UntoldWorkNamesLog(path) || sessionLog().keepEarlier || !allStored;
    sessionLog().keepEarlier = keep;
    QString notOpened;
    try {
        OpenSessionLog(false);
        NoteEarlierLogKept(keep);
        LogRecordedAgain(recordedAgain);
    } catch (const VBError& err) {
        // Without its log the program still runs, and says so: its lines go to the standard
        // error, not into memory for a log that never opens.
        KeepNoSessionLog();
        notOpened =
            path + QStringLiteral(" cannot be written (") + err.description() + QLatin1Char(')');
    }
    sessionLog().reopenPerLine = true;
    if (const QString left = sessionLog().leftAlone; !left.isEmpty()) {
        LogLine(QStringLiteral("*** The session log is not written: ") + left);
        MsgBox(QStringLiteral("This session keeps no log: ") + left +
                   QStringLiteral(". It was left as it is. Make it a writable file or move it "
                                  "away to have the next session logged."),
               mb::Exclamation, QString());
    } else if (!notOpened.isEmpty()) {
        LogLine(QStringLiteral("*** The session log is not written: ") + notOpened);
        MsgBox(QStringLiteral("This session keeps no log: ") + notOpened +
                   QStringLiteral(". Its lines go to the standard error. Once the file and its "
                                  "folder can be written, the next session is logged."),
               mb::Exclamation, QString());
    }
}

void resetStartupState() {
    resetKeptWorkState();
    ForgetNotedDescNotes();
    resetAppGlobals();
    resetStartOptions();
    ReleaseStartMutex();
    UnlockInstance();
}

void PreInitialize(int32_t& status) {
    status = 0;
    AppGlobals& g = appGlobals();
    BuildDefaultFolders();
    g.SoleInstance = RunningInstances(0).isEmpty();
    fileState().SpecialSwitches.fill(false);
    g.DefaultCEType = 2;
    // Set before the splash's first paint lets events in: what arrives then finds the start on.
    shellState().StartingUp = true;
    startValues().startingUp = true;
    startupPort().ShowSplash();
    g.ProgramFolder = programFolder();
    g.ProgramFolderSlash = MakeAbsoluteFolder(g.ProgramFolder);
    // The program folder is read-only: nothing is written there, but relative paths of the
    // command line are taken from where the user started the program.
    g.HelpFilePath = g.ProgramFolderSlash + QStringLiteral("QXW70.chm");
    setDecimalDelim(DetectDecimalDelim());
    ScreenMetrics& sm = screenMetrics();
    g.ScreenTwipsPerPixelY = sm.TwipsPerPixel(true);
    g.ScreenHeightPx = sm.ScreenPixels(true);
    g.Log10Const = std::log(10.0);
}

void MainInitialize(int32_t& status) {
    status = 0;
    AppGlobals& g = appGlobals();
    StartupPort& port = startupPort();

    // 1.
    traceInfo().assign(1, TraceInfoEntry{});
    osInfo().Is64BitWindows(g.Is64BitOS);
    curDesc().SourceKind = 0;
    SetPlaneWaveDefaults(curDesc().PlaneWave);
    ScreenMetrics& sm = screenMetrics();
    g.ScrollBarAllowance =
        float(screenPort().scrollBarWidth()) * sm.TwipsPerPixel(false) * GetDPIFactor(false) +
        sm.TwipsPerPixel(false);
    InitWireLossTable();
    // 2.
    startValues().RegAppName = QStringLiteral("Tarvo");
    setBearingDisplaySource([] { return cfg().Bear; });
    // 3.
    BuildDefaultFolders();
    if (!CreateDefaultFolders()) {
        status = -2;
        return;
    }
    // Names a killed session claimed and never made are free again before anything is written.
    PruneOwnFileRecord();
    // 4.
    RunSettingsMigration();
    // 5.
    LoadAllSettings();
    // 6.
    SetOutputFolder(true);
    // 7.
    ReadFirstOptionBatch();
    // 8.
    sessionLog().reopenPerLine = true;
    // 9.
    shellState().TraceViewMode = CommandLineAsksTraceView(g.CommandLine);
    // 10.
    ReadAltFontOption();
    // 11.
    g.ShowTooltips = (cfg().MiscFlags & (1 << 6)) == 0;
    g.ShowChargeDensity = (cfg().MiscFlags & (1 << 9)) != 0;
    necDeckState().ShowChargeDensityOn = g.ShowChargeDensity;
    // 12.
    if (cfg().CalcEng7 == -1) {
        cfg().CalcEng7 = 2;
        SetCfgValue(QStringLiteral("CalcEng7"), VVariant(int32_t(2)), settype::Long);
    }
    EngineState& e = engineState();
    e.CurCEType = cfg().CalcEng7 >= 0 && cfg().CalcEng7 <= 8 ? cfg().CalcEng7 : 0;
    // 13.
    SetOutsideLibNames();
    g.EngineBaseFolder = AddTrailingBackslash(g.ProgramFolder);
    // 14.
    LoadEngineTableSwitches();
    e.CurCEX64 = CEHasCapability(capX64Build, -1);
    // 15.
    BuildEngineTable();
    // 16.
    TakeStartMutex();
    // 17.
    CleanInstanceFolder(0, 0, true);
    // The settings first: Qt's lock beside an older version's copy goes only while the record
    // still names the copy.
    ClearSettingsLeftovers();
    ClearSaveLeftovers();
    // 18.
    ChooseInstance();
    LockChosenInstance();
    // The automation link, for the instance that was alone at its start.
    shell().PublishAutoHandles(false);
    // 19.
    if (startValues().instanceNumber > 1) {
        AddInstanceSuffixToDeckNames();
    }
    // 20.
    g.OutputFolderAtStart = cfg().OF7Path;
    necDeckState().NecOutputFolder = AddTrailingBackslash(cfg().OF7Path);
    MakeInstanceFileNames();
    // 21. The log's header and its error reports describe this program and its sweep.
    installSessionLogSources();
    OpenSessionLogAtStart();
    // 22.
    LogLine(QStringLiteral("Program directory = ") + g.ProgramFolder);
    if (!g.SoleInstance) {
        LogLine(QStringLiteral("Instance ") + QString::number(startValues().instanceNumber));
    }
    LogLine(QStringLiteral("Undo directory = ") + workFileNames().undoFolder);
    // 23.
    if (OptionIs(QStringLiteral("WriteMonInfo"), QStringLiteral("True"))) {
        MonitorInfo().LogMonitorInfo();
    }
    WritePendingLogLines();
    // 24.
    LogLine(QStringLiteral("DEP Results: not applicable on this system"));
    if (!g.RestoreWanted) {
        if (!EnsureWorkFolders(workFileNames().undoFolder, workFileNames().instanceFolder)) {
            status = -2;
            return;
        }
    }
    if (startValues().instanceNumber > 1) {
        int errNo = 0;
        QString errText;
        bool failed = false;
        const QString appData = AppDataInstanceFolder();
        MakeFolder(appData, errNo, errText, failed, true);
        if (failed) {
            FatalFolderError(appData, errText);
            status = -2;
            return;
        }
    }
    g.AppDataInstance = AppDataInstanceFolder();
    // No engine of this instance runs yet: what engines left here belongs to a session that
    // ended abruptly.
    removeLeftEngineFolders(g.AppDataInstance);
    // 25 - 27.
    auto check = [&port](int32_t index, bool fatal, const QString& folder, const QString& work,
                         int32_t libNo, bool store) {
        return port.CkComponent(index, fatal, folder, work, libNo, store);
    };
    for (int32_t lib = 1; lib <= 3; ++lib) {
        if (!check(-1, true, g.ProgramFolder, QString(), lib, false)) {
            LogLine(QStringLiteral("** QXWf") + QString::number(lib) +
                    QStringLiteral(" compatibility error"));
            status = -1;
            return;
        }
    }
    if (!CheckEnginesAtStart(check)) {
        LogLine(QStringLiteral("** Calculating engine compatibility error"));
        status = -1;
        return;
    }
    // 28.
    auto state = [](int32_t slot) {
        const VVariant& v = startValues().EngineTable(slot, enginecolx::State);
        return v.isNumeric() ? static_cast<int32_t>(v.toDouble()) : 0;
    };
    if (state(e.CurCEType) == 0) {
        e.CurCEType = 2;
        if (state(2) == 0) {
            e.CurCEType = g.DefaultCEType;
        }
    }
    UpdateCalcEngPaths();
    int32_t current = e.CurCEType;
    UpdateEngineTableAvailability(g.MultipleEngines, current, g.DefaultCEType);
    MakeOutputFileNames();
    // 29.
    ReadSecondOptionBatch();
    // 30.
    calcState().SweepFreqFileName.clear();
    calcState().SweepPlotFileName.clear();
    calcState().SweepDataFileName.clear();
    InitCCGridTexts();
    // 31.
    port.ApplyUtilMenuLevel(startOptions().UtilLevel);
    // 32 - 35.
    // A mistyped switch or a file name taken for one must not pass unnoticed.
    const QStringList unknown = CommandLineUnknownSwitches(g.CommandLine);
    if (!unknown.isEmpty()) {
        const QString words = unknown.join(QLatin1Char(' '));
        LogLine(QStringLiteral("Command line argument not understood, ignored: ") + words);
        MsgBox(QStringLiteral("Command line argument not understood and ignored: ") + words +
                   QStringLiteral("\n\nThe program's one switch is -TV (Trace View); any other "
                                  "argument names a description file."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Command Line"));
    }
    bool restored = false;
    if (shellState().TraceViewMode) {
        port.EnterTraceViewAtStartup();
    } else {
        // F1 on the boxes of the restore and of the description to start with opens the
        // manual where the next start is told.
        const BoxHelpTopic help(VVariant(QStringLiteral("files.html#session")), false);
        if (g.RestoreWanted) {
            restored = RestoreAfterCrash();
            // The session taken over is this one now: its own end says how it ended.
            ForgetEndedKeepingWork();
            if (!restored) {
                MsgBox(QStringLiteral("Sorry, unable to restore. Starting with Last.QX file."),
                       mb::Exclamation);
            }
        }
        const QString named = CommandLineFileName(g.CommandLine);
        if (!restored) {
            LoadStartDescription(named);
        } else if (!named.isEmpty()) {
            // The restored work comes first; the file the program was started with must not
            // pass for it, nor be missed.
            LogLine(QStringLiteral("Command line file ") + named +
                    QStringLiteral(" not opened: description restored ") +
                    (g.RestoreEndedInOrder.isEmpty() ? QStringLiteral("after crash")
                                                     : QStringLiteral("from the last session")));
            MsgBox(QStringLiteral("The description from the last session has been restored, so ") +
                       named + QStringLiteral(" was not opened. Use File > Open to open it."),
                   mb::OKOnly | mb::Information);
        }
        port.UpdateMenuVisibility();
    }
    // 36.
    if (g.RestoreWanted && g.RestoreEndedInOrder.isEmpty()) {
        LogLine(restored ? QStringLiteral("Restored after crash")
                         : QStringLiteral("Unsuccessful attempt to restore after crash"));
    } else if (g.RestoreWanted) {
        // No crash: the last session ended in order, its description kept in the undo files.
        LogLine((restored ? QStringLiteral("Restored the description the last session kept (")
                          : QStringLiteral("Unsuccessful attempt to restore the description the "
                                           "last session kept (")) +
                g.RestoreEndedInOrder + QLatin1Char(')'));
    }
    if (shellState().TraceViewMode) {
        LogLine(QStringLiteral("* TraceView mode"));
    }
}

bool StartMain(const QString& commandLine) {
    appGlobals().CommandLine = commandLine;
    int32_t status = 0;
    PreInitialize(status);
    if (status == 0) {
        MainInitialize(status);
    }
    if (status == -2) {
        // A folder failure has ended the program already.
        return false;
    }
    if (status != 0) {
        EndPgm(false);
        return false;
    }
    LogLine(QStringLiteral("Initialization complete"));
    // What LAST.QX holds as this session begins: another instance may write it before this ends.
    NoteLastDescFile(LastDescFilePath());
    NoteDescNotes();
    startupPort().ShowControlCenter();
    if (shellState().TraceViewMode) {
        BeginTraceViewAtStartup();
    }
    return true;
}

bool RunExitCommand(int32_t code) {
    DispatchState& d = dispatchState();
    d.LastDescWritten = false;
    d.LastDescProblem.clear();
    d.LastDescKeptIn.clear();
    d.ExitRunning = true;
    const MMResult r = MM(code, 0, VVariant::null(), false);
    d.ExitRunning = false;
    if (r.exitOk != 1) {
        return false;
    }
    if (code == 120 && boxWait() == BoxWait::SessionEnd) {
        EndSessionKeepingWork();
    } else {
        EndPgm(true);
    }
    return true;
}

void EndSessionKeepingWork() {
    const DispatchState& d = dispatchState();
    const bool lostWork = SessionLostWork();
    // In Trace View mode the description went to LAST.QX when the mode was entered, unless
    // another wrote LAST.QX since and only the undo files hold it.
    const bool descKept =
        d.LastDescWritten || (shellState().TraceViewMode && !TraceViewDescriptionLeftToUndoFiles());
    // Work that nothing could keep: no normal end; the next start says what was lost. A
    // description LAST.QX did not take is still the undo files' to offer, below.
    if (lostWork) {
        LogLine(QStringLiteral("Session end: work was lost, see above"));
    }
    if (lostWork && descKept) {
        EndPgm(false);
        return;
    }
    if (descKept) {
        if (d.LastDescWritten && !d.LastDescKeptIn.isEmpty()) {
            LogLine(QStringLiteral("Session end: the description is kept in ") + d.LastDescKeptIn);
        }
        EndPgm(true);
        return;
    }
    // Nobody chose to drop the work: it stays in the instance's undo and recovery files, which
    // only an abnormal end keeps for the next start to offer.
    // A disk that could take no snapshot of this session holds nothing to restore: no promise.
    const QString problem =
        d.LastDescProblem.isEmpty() ? QStringLiteral("the exit did not run") : d.LastDescProblem;
    // Undo files that lack the last changes are no place to leave them: they are kept aside too.
    const bool kept = UndoFilesHoldStateAtHand();
    LogLine(QStringLiteral("Session end: LAST.QX was not written (") + problem +
            (kept ? QStringLiteral("); the undo files stay for the next start to restore")
             : !DescHasUnsavedChanges()
                 ? QStringLiteral("); the description is as its file holds it")
                 : QStringLiteral("); the undo files do not hold its last changes (not "
                                  "written, or not the program's)")));
    // Changes no file holds go where kept texts go (the data folder, the runtime folder), told
    // at the next start; where nothing takes them, the next start says they are lost.
    QString keptAside;
    if (!kept && DescHasUnsavedChanges()) {
        QString why;
        const QString path =
            WriteKeptText(QString(), QStringLiteral("UnsavedDescription_"), QStringLiteral(".QX"),
                          true, DescriptionFileContent(), why);
        if (!path.isEmpty()) {
            keptAside = path;
            LogLine(QStringLiteral("Session end: the description is kept in ") + path);
            RecordKeptWork(keptkind::Description, path,
                           QStringLiteral("the description at hand, with changes that neither "
                                          "LAST.QX nor the undo files could take at the session "
                                          "end"));
        } else {
            LogLine(QStringLiteral("** Session end: the description could not be kept: ") + why);
            RecordLostWork(QStringLiteral("The changes of the description at hand could not be "
                                          "kept (") +
                           why + QStringLiteral(")."));
        }
    }
    // The end is an orderly one: the next start must not take it for a crash, and says where the
    // changes the undo files lack are.
    if (kept) {
        MarkEndedKeepingWork(QStringLiteral("Last.qx was not written: ") + problem);
    } else if (!keptAside.isEmpty() && UndoFilesHoldDescription()) {
        MarkEndedKeepingWork(QStringLiteral("Last.qx was not written: ") + problem +
                             QStringLiteral("; its last changes are kept in ") + keptAside);
    }
    EndPgm(false);
}

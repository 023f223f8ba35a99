#include "app/traceviewcmds.h"

#include "app/ccgrid.h"
#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/filecmds.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/startup.h"
#include "common/boxbuttons.h"
#include "common/dialogport.h"
#include "common/filechoice.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "common/vberror.h"
#include "files/descfilekinds.h"
#include "files/tracefile.h"
#include "files/undo.h"
#include "model/descops.h"
#include "state/calcstate.h"
#include "state/patternbuildport.h"
#include "state/resultstate.h"

#include <optional>
#include <utility>

namespace {

const QString kTraceFilterKey = QStringLiteral("DefTrcFilesToShow");

QString messageWith(int32_t msgNo, const QString& value) {
    const QStringList parts = SplitAtPlaceholders(ExpandCharEscapes(MessageText(msgNo)));
    return parts.isEmpty() ? QString() : parts.join(value);
}

void updateTraceViewControls() {
    dispatchState().TraceViewHasData = false;
    FillCCRowTipsAndCaptions();
    startupPort().UpdateMenuVisibility();
    shell().RefreshCCGrid();
}

// Reads the primary trace; status as the trace reader gives it (3 for a file no reader takes).
// old: the file is of the older layout (ENT, F<n>).
int32_t readPrimary(const QString& path, bool& is3D, bool& old) {
    int32_t status = tracestatus::NotViewable;
    is3D = false;
    old = false;
    const int32_t reader = TraceReaderOf(path);
    if (reader == 0) {
        return status;
    }
    float step = 0;
    int32_t points = 0;
    TraceArray trace;
    float power = 0;
    int32_t shape = 0;
    try {
        if (reader == 2) {
            ReadOldTraceFile(path, status, trace, true, power);
            old = status == tracestatus::Read;
        } else {
            ReadTraceFile(path, status, is3D, step, points, trace, true, power, shape);
        }
    } catch (const VBError& e) {
        LogLine(QStringLiteral("** Error ") + QString::number(e.number()) +
                QStringLiteral(" reading trace ") + path + QStringLiteral(": ") + e.description());
        status = tracestatus::Invalid;
    }
    return status;
}

// The session's end has kept what this mode's LAST.QX no longer holds: the exit and the end that
// follows it keep it once.
bool g_keptAtEnd = false;
// This session put the description into LAST.QX as the mode began; a session started in the mode
// has none of its own there: the LAST.QX it began on is the earlier session's, which another's
// exit replaces as any exit does.
bool g_enteredHere = false;
bool g_leftToUndoFiles = false;

// With the mode on: the results are stale, the Control Center shows the mode and the primary
// trace is opened (asked for when no file is named). Returns the open command's item status.
int32_t beginTraceView(const QString& traceFile) {
    g_keptAtEnd = false;
    g_leftToUndoFiles = false;
    CalcState& c = calcState();
    if (c.SweepOptions & 1) {
        c.SweepOptions &= ~1;
        dispatchServices().SetPlotButton(111);
    }
    MarkDescChanged(5, true);
    updateTraceViewControls();
    MMOut opened;
    RunMM(101, 0, opened, false, traceFile.isEmpty() ? VVariant::null() : VVariant(traceFile),
          false, 0);
    return opened.itemStatus;
}

}  // namespace

QString TraceRefusalText(int32_t status, const QString& path) {
    if (status == tracestatus::Invalid) {
        return messageWith(159, path);
    }
    if (status == tracestatus::NotViewable) {
        return messageWith(160, path);
    }
    return QString();
}

void GetTraceFileSpec(QString& spec, const QString& mode, bool& cancel, bool only3D, bool primary) {
    const bool isOpen = mode.compare(QLatin1String("R"), Qt::CaseInsensitive) == 0;
    FileSpecArgs args;
    args.save = !isOpen;
    args.defaultFolder =
        appGlobals().TraceFolder.isEmpty() ? DescFolder() : appGlobals().TraceFolder;
    args.mustExist = true;
    args.filterIndex = 1;
    if (only3D) {
        args.filter = QStringLiteral("3D trace files (*.PF3)|*.PF3");
        args.allowedExts = QStringLiteral("PF3");
    } else if (!isOpen) {
        args.filter = QStringLiteral("Trace files (*.PF, *.PF3)|*.PF;*.PF3");
        args.allowedExts = QStringLiteral("PF, PF3");
    } else {
        args.filter = QStringLiteral(
            "V. 2+ trace files (*.PF, *.PF3, *.P#)|*.PF;*.PF3;*.P1*;*.P2*;*.P3*;*.P4*;*.P5*;*.P6*;"
            "*.P7*;*.P8*;*.P9*|V. 1+ trace files (*.PF,.PF3,.ENT,.F#,.P#)|*.PF;*.PF3;*.ENT;*.P1*;"
            "*.P2*;*.P3*;*.P4*;*.P5*;*.P6*;*.P7*;*.P8*;*.P9*;*.F1*;*.F2*;*.F3*;*.F4*;*.F5*;*.F6*;"
            "*.F7*;*.F8*;*.F9*");
        args.allowedExts = QStringLiteral("PF,PF3,ENT,P#,F#");
        bool ok = false;
        args.filterIndex = GetSettingsValue(kTraceFilterKey, VVariant(int32_t{1})).toInt(&ok);
        if (!ok) {
            args.filterIndex = 1;
        }
    }
    if (primary) {
        args.title = QStringLiteral("Select Primary Trace");
        spec = shellState().PrimaryTraceFile;
    } else {
        args.title = isOpen ? QStringLiteral("Add Trace") : QStringLiteral("Save Trace");
        spec.clear();
    }
    args.helpTopic = QStringLiteral("files.html#traces");
    {
        // Asked by a request entering Trace View without a trace, the dialog waits for the user,
        // and his exit gives it up as it gives up request 1's.
        const UserAnswersQuestions asking;
        cancel = !GetFileSpec(spec, args);
    }
    if (cancel) {
        return;
    }
    if (isOpen && !only3D) {
        SetSettingsValue(kTraceFilterKey, VVariant(static_cast<int32_t>(args.filterIndex)),
                         settype::Long);
    }
    QString base;
    QString ext;
    SplitPath(spec, appGlobals().TraceFolder, base, ext, true, true);
}

void OpenPrimaryTrace(const QString& traceFile, bool& failed) {
    failed = true;
    const bool named = !traceFile.isEmpty();
    QString path = traceFile;
    bool is3D = false;
    bool old = false;
    bool pickedBefore = false;
    for (;;) {
        if (!named) {
            bool cancel = false;
            // Back after his pick was refused, the dialog is where he types.
            std::optional<UserSeesNotices> his;
            if (pickedBefore) {
                his.emplace();
            }
            GetTraceFileSpec(path, QStringLiteral("R"), cancel, false, true);
            if (cancel) {
                return;
            }
        }
        const UserFileCheck check = CheckUserFile(path, UserFileKind::Trace);
        const int32_t status =
            check.refused() ? tracestatus::Invalid : readPrimary(path, is3D, old);
        if (status == tracestatus::Read) {
            break;
        }
        if (named) {
            return;
        }
        pickedBefore = true;
        const QString refusal =
            check.refused() ? UserFileMessage(path, check) : TraceRefusalText(status, path);
        if (!refusal.isEmpty()) {
            // His pick in the dialog, also one a request asked him for: he is at the screen,
            // and is told before the dialog comes back.
            const UserAnswersQuestions asking;
            const UserSeesNotices his;
            MsgBox(refusal, mb::OKOnly | mb::Exclamation);
        }
    }
    if (!named) {
        RunBeforePickedFileIsRead();
    }
    shellState().PrimaryTraceFile = path;
    shellState().PrimaryTraceIsOld = old;
    if (!is3D) {
        patternBuilder().BuildCurrentTrace();
    }
    DispatchState& st = dispatchState();
    const bool hadData = st.TraceViewHasData;
    st.TraceViewHasData = true;
    if (!hadData) {
        // Rows whose commands need a primary trace become allowed.
        FillCCRowTipsAndCaptions();
    }
    shell().RefreshCCGrid();
    RecalcZAtFrequency();
    calcResults().CalcSettings.FFResultsValid = true;
    failed = false;
}

void EnterTraceView(const QString& traceFile, bool automated, bool& failed, int32_t& status,
                    const std::function<bool()>& beforeLeaving) {
    failed = false;
    const BoxHelpTopic help(VVariant(QStringLiteral("traceview.html#entering")), false);
    if (!automated &&
        MsgBox(QStringLiteral("This will end normal program operation. The description will be "
                              "saved in the Last.QX file."),
               mb::OKCancel) == mb::Cancel) {
        failed = true;
        return;
    }
    if (beforeLeaving && !beforeLeaving()) {
        failed = true;
        return;
    }
    MMOut saved;
    RunMM(120, 0, saved, false, VVariant::null(), false, mmaux::BeforeTraceView);
    dispatchState().CurMMCode = 121;
    if (saved.result == 0) {
        failed = true;
        return;
    }
    UnloadAllForms(0);
    LogLine(QStringLiteral("Starting TraceViewMode"));
    shellState().TraceViewMode = true;
    g_enteredHere = true;
    const int32_t opened = beginTraceView(traceFile);
    if (!traceFile.isEmpty()) {
        status = opened;
    }
}

void BeginTraceViewAtStartup() {
    g_enteredHere = false;
    beginTraceView(QString());
}

namespace {

// The LAST.QX that took the description as the mode began: the description folder may be another
// by now (Options > Folders and Save As Default, here or in another instance).
QString modesLastDescPath() {
    const QString noted = LastDescNotedPath();
    return noted.isEmpty() ? LastDescFilePath() : noted;
}

QString lostNotesText(const QString& kept, const QString& why) {
    return QStringLiteral("The antenna notes of the description kept in ") + kept +
           QStringLiteral(" could not be kept (") + why + QStringLiteral(").");
}

// LAST.QX took the description as the mode began; where another wrote it since, the description
// is kept in a file of its own, with the notes it went there with, and recorded as kept. The kept
// path and its record; both empty when LAST.QX still holds it, or (why said) when no folder took
// it. replaced: LAST.QX was written by another. notesLost: why its notes could be kept nowhere.
// notesKeptIn: where they are, when kept in a file not beside it (kept already as the mode began).
QString keepIfReplaced(const QString& what, bool& replaced, QString& why, QString& record,
                       QString& notesLost, QString* notesKeptIn = nullptr) {
    const QByteArray ours =
        g_enteredHere ? LastDescNotedIfReplaced(modesLastDescPath()) : QByteArray();
    replaced = !ours.isEmpty();
    if (!replaced) {
        return {};
    }
    // Another instance's exit may have kept these very bytes already, finding them in LAST.QX:
    // one copy, told once, in this session's words for it.
    QString theirs;
    QString kept = KeptDescriptionHolding(ours, theirs);
    if (!kept.isEmpty()) {
        LogLine(QStringLiteral("LAST.QX was written over in Trace View: the description was kept "
                               "already in ") +
                kept);
        ForgetKeptWork({theirs});
    } else {
        // Where kept texts go: beside the log, else the data folder, else the runtime folder.
        kept = WriteKeptText(QString(), QStringLiteral("UnsavedDescription_"),
                             QStringLiteral(".QX"), true, ours, why);
        if (kept.isEmpty()) {
            LogLine(QStringLiteral("** LAST.QX was written over in Trace View and the description "
                                   "could not be kept: ") +
                    why);
            return {};
        }
        LogLine(
            QStringLiteral("LAST.QX was written over in Trace View: the description is kept in ") +
            kept);
    }
    record = RecordKeptWork(keptkind::Description, kept, what);
    // Its notes, which went into LAST.txt with it, come back beside it.
    const QString keptNotes = QFileInfo(kept).path() + QLatin1Char('/') +
                              QFileInfo(kept).completeBaseName() + QStringLiteral(".txt");
    if (const QByteArray notes = LastDescNotesNoted();
        !notes.isEmpty() && !KeptFileHolds(keptNotes, notes)) {
        // A deck's notes this session kept aside at the mode's start (No to keeping them in the
        // deck) are these very notes: kept already.
        if (const QString already = KeptTextHolding(notes); !already.isEmpty()) {
            LogLine(QStringLiteral("Its notes are kept already in ") + already);
            if (notesKeptIn != nullptr) {
                *notesKeptIn = already;
            }
            return kept;
        }
        QString notesWhy;
        if (WriteKeptFile(QFileInfo(kept).path(), QFileInfo(kept).completeBaseName(),
                          QStringLiteral(".txt"), false, notes, notesWhy)
                .isEmpty()) {
            LogLine(QStringLiteral("** Its notes could not be kept beside it: ") + notesWhy);
            // Where kept texts go, told at the next start.
            QString textWhy;
            if (const QString text = WriteKeptText(
                    QString(), QStringLiteral("UnsavedText_") + QFileInfo(kept).completeBaseName(),
                    QStringLiteral(".txt"), false, notes, textWhy);
                !text.isEmpty()) {
                LogLine(QStringLiteral("Its notes are kept in ") + text);
                RecordKeptWork(
                    keptkind::Text, text,
                    QStringLiteral("the antenna notes of the description kept in ") + kept);
            } else {
                // The caller tells it: the user may go back and free a folder.
                LogLine(QStringLiteral("** Its notes could not be kept: ") + textWhy);
                notesLost = textWhy;
            }
        }
    }
    return kept;
}

// What no folder took of the description the mode began with (the description, or, kept in
// kept without them, its notes), told before the user leaves it behind, with a way back to free a
// folder and try again. True where he goes on without it.
bool goOnWithoutWhatNoFolderTook(const QString& kept, const QString& why, const QString& notesLost,
                                 bool exit) {
    const bool notesOnly = !kept.isEmpty();
    const QString goOn =
        exit ? QStringLiteral("Exit Without Saving") : QStringLiteral("Leave Without Saving");
    const BoxButtonTexts texts(
        QMap<int, QString>{{mb::OK, goOn}, {mb::Cancel, QStringLiteral("Go Back")}});
    const bool lastThere = QFileInfo::exists(modesLastDescPath());
    const QString head = lastThere ? QStringLiteral(
                                         "LAST.QX was written while Trace View was on (by another "
                                         "Tarvo, or a save under its name)")
                                   : QStringLiteral("LAST.QX was removed while Trace View was on");
    const QString prompt =
        notesOnly
            ? head + QStringLiteral(". The description you had before Trace View is kept in ") +
                  kept + EmptiedAtLogoutWarning(kept) +
                  QStringLiteral(", but its antenna notes could not be kept (") + notesLost +
                  QStringLiteral(").\n\n") + goOn + QStringLiteral(" loses them.")
            : head +
                  QStringLiteral(
                      ", and the description you had before Trace View could not "
                      "be kept in a file of its own (") +
                  why + QStringLiteral(").\n\n") + goOn + QStringLiteral(" loses it") +
                  (exit        ? QString()
                   : lastThere ? QStringLiteral(" and loads the description LAST.QX holds now")
                               : QStringLiteral(" and loads the internal default description")) +
                  QStringLiteral(".");
    const QString back = exit ? QStringLiteral(
                                    " Go Back returns to the program: free the folders "
                                    "named, and exit again.")
                              : QStringLiteral(
                                    " Go Back stays in Trace View: free the folders "
                                    "named, and leave it again.");
    if (MsgBox(prompt + back, mb::Exclamation | mb::OKCancel | mb::DefaultButton2 | mb::UserOnly) !=
        mb::OK) {
        const QString what = notesOnly ? QStringLiteral(
                                             "the notes of the description Trace "
                                             "View began with could not be kept")
                                       : QStringLiteral(
                                             "the description Trace View began with "
                                             "could not be kept");
        LogLine(
            (exit ? QStringLiteral("Exit called off: ") : QStringLiteral("Trace View not left: ")) +
            what);
        return false;
    }
    const QString chose = exit ? QStringLiteral("the user chose to exit without saving")
                               : QStringLiteral(
                                     "the user chose to leave Trace View without "
                                     "saving");
    LogLine((notesOnly ? QStringLiteral("Its notes not kept: ")
                       : QStringLiteral("LAST.QX not kept: ")) +
            chose);
    return true;
}

}  // namespace

bool LeaveTraceView() {
    // The description comes back before the Control Center's rows are shown again: in the mode
    // the record holds the trace's wire count without the wire tables behind it. LAST.QX, which
    // took it as the mode began, may hold another's by now: the user's own comes back from a
    // file of its own, and the other's stays where it is.
    QString told;
    QString keptRecord;
    bool loaded = false;
    bool replaced = false;
    QString why;
    QString notesLost;
    QString notesKeptIn;
    const QString kept =
        keepIfReplaced(QStringLiteral("the description at hand as Trace View began, whose "
                                      "LAST.QX was written over while Trace View was on"),
                       replaced, why, keptRecord, notesLost, &notesKeptIn);
    // What no folder took is asked about first: the user may stay and free a folder.
    if (replaced && (kept.isEmpty() || !notesLost.isEmpty()) &&
        !goOnWithoutWhatNoFolderTook(kept, why, notesLost, false)) {
        // The mode stays as it was, its primary trace too; View > TraceView's check follows it.
        startupPort().UpdateMenuVisibility();
        return false;
    }
    ShellState& s = shellState();
    s.TraceViewMode = false;
    LogLine(QStringLiteral("Ending TraceView mode"));
    if (replaced) {
        told = QFileInfo::exists(modesLastDescPath())
                   ? QStringLiteral(
                         "LAST.QX was written while Trace View was on (by another "
                         "Tarvo, or a save under its name), and is left as it is. ")
                   : QStringLiteral("LAST.QX was removed while Trace View was on. ");
        if (kept.isEmpty()) {
            // The user chose to leave it behind, told why.
            told.clear();
        } else {
            loaded = LoadStartDescription(kept);
            told += QStringLiteral("The description you had before Trace View is kept in\n") +
                    kept + EmptiedAtLogoutWarning(kept) +
                    (loaded ? QStringLiteral("\nand loaded from there.")
                            : QStringLiteral("\nbut could not be loaded from there."));
            if (!notesLost.isEmpty()) {
                told += QStringLiteral("\nIts antenna notes could not be kept (") + notesLost +
                        QStringLiteral(").");
            } else if (!notesKeptIn.isEmpty()) {
                // Kept as the mode began, not beside it: its Ant Notes start empty.
                told += QStringLiteral("\nIts antenna notes are kept in\n") + notesKeptIn +
                        EmptiedAtLogoutWarning(notesKeptIn) +
                        QStringLiteral("\n(open them with File > Edit File).");
            }
        }
    }
    if (!loaded) {
        const QString last = modesLastDescPath();
        LoadStartDescription(last == LastDescFilePath() ? QString() : last);
    }
    updateTraceViewControls();
    shell().UpdateCCRow(2);
    if (!told.isEmpty()) {
        // Seen here, the kept description is not told again at the next start; a box the
        // session's end gives up unread leaves it to that start.
        const WhenBoxSeen seen([keptRecord] {
            if (!keptRecord.isEmpty()) {
                ForgetKeptWork({keptRecord});
            }
        });
        MsgBox(told, mb::OKOnly | mb::Exclamation, QStringLiteral("Trace View"));
    }
    return true;
}

bool TraceViewDescriptionLeftToUndoFiles() {
    return g_leftToUndoFiles;
}

bool KeepTraceViewDescriptionAtEnd(bool userAsked) {
    if (!shellState().TraceViewMode || g_keptAtEnd) {
        return true;
    }
    bool replaced = false;
    QString why;
    QString record;
    const QString what = QStringLiteral(
        "the description at hand as Trace View began, whose LAST.QX was written over while "
        "Trace View was on, when the session ended in Trace View");
    QString notesLost;
    const QString kept = keepIfReplaced(what, replaced, why, record, notesLost);
    // The description folder named since (Options > Folders and Save As Default): the next start
    // reads another LAST.QX, and is told where the description is.
    if (const QString modes = modesLastDescPath();
        !replaced && g_enteredHere && modes != LastDescFilePath() && QFileInfo(modes).isFile()) {
        LogLine(QStringLiteral("The description Trace View began with stays in ") + modes +
                QStringLiteral(", not in the LAST.QX of the description folder named since"));
        RecordKeptWork(keptkind::Description, modes,
                       QStringLiteral("the description at hand as Trace View began, in the "
                                      "LAST.QX of the description folder named before ") +
                           QFileInfo(LastDescFilePath()).path() +
                           QStringLiteral(" took its place"));
    }
    if (!replaced || (!kept.isEmpty() && notesLost.isEmpty())) {
        g_keptAtEnd = true;
        return true;
    }
    // What no folder took: the description, or (kept without them) its notes.
    const bool notesOnly = !kept.isEmpty();
    // The user is here: told before the exit, with a way back to free a folder and exit again.
    if (userAsked) {
        if (!goOnWithoutWhatNoFolderTook(kept, why, notesLost, true)) {
            return false;
        }
    } else if (!notesOnly && boxWait() == BoxWait::SessionEnd && UndoFilesHoldStateAtHand()) {
        // The undo files still hold it, as the mode began: the end keeps them, and the next start
        // asks about it as about any description LAST.QX did not take. Nothing is lost.
        g_leftToUndoFiles = true;
        dispatchState().LastDescProblem =
            QStringLiteral(
                "LAST.QX, which held the description Trace View began with, was "
                "written by another while Trace View was on, and no folder took it (") +
            why + QLatin1Char(')');
        LogLine(QStringLiteral("** The description Trace View began with is left to the undo "
                               "files: ") +
                dispatchState().LastDescProblem);
    } else {
        RecordLostWork(notesOnly
                           ? lostNotesText(kept, notesLost)
                           : QStringLiteral("The description at hand as Trace View began could "
                                            "not be kept (") +
                                 why +
                                 QStringLiteral("): LAST.QX, which held it, was written by "
                                                "another while Trace View was on."));
    }
    g_keptAtEnd = true;
    return true;
}

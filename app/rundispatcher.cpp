#include "app/rundispatcher.h"

#include "calc/enginechoice.h"
#include "calc/prerunchecks.h"
#include "calc/rundriver.h"
#include "common/enginecaps.h"
#include "model/description.h"
#include "model/enginerestrictions.h"
#include "model/runchecks.h"

#include "app/commanddispatch.h"
#include "app/filecmds.h"
#include "app/keptwork.h"
#include "calc/sweep.h"
#include "common/boxbuttons.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "files/descfilekinds.h"
#include "files/qxrecordfile.h"
#include "files/recordfileport.h"
#include "model/descops.h"
#include "state/calcstate.h"

#include <QFileInfo>
#include <QMap>

void CommandDispatcher::MM(int32_t code, int32_t option, MMResult& result, bool replay,
                           const VVariant& value, bool noUndo, int32_t aux) {
    MMOut out;
    RunMM(code, option, out, replay, value, noUndo, aux);
    result.exitOk = out.result;
    result.out2 = out.itemStatus;
    result.status = out.status;
    result.out = out.setupOut;
}

void CommandReplay::ReplayCommand(int32_t code, const QList<VVariant>& values) {
    MMOut out;
    RunMM(code, 0, out, true, VVariant::null(), false, 0, values);
}

void AppDispatchServices::CheckDescBeforeRun(bool askDelete, bool& failed, bool planeWave,
                                             bool& tolerateSourceErrors) {
    ::CheckDescBeforeRun(askDelete, failed, planeWave, tolerateSourceErrors);
}

void AppDispatchServices::CheckBeforeRun(int32_t kind, bool& stop) {
    int16_t result = 0;
    ::CheckBeforeRun(kind, result);
    stop = result != 0;
}

void AppDispatchServices::SetRunFieldType() {
    ::SetRunFieldType();
}

int32_t AppDispatchServices::GetEngineRestrictions() {
    return ::GetEngineRestrictions(-1, QString(), QString());
}

bool AppDispatchServices::NoGroundWaveAllowed() {
    return (GetEngineRestrictions()& restrict ::GroundWave) != 0;
}

void AppDispatchServices::ApplyEngineRestrictions(int32_t mode) {
    ::ApplyEngineRestrictions(mode);
}

bool AppDispatchServices::ConfirmEngineRestrictions(int32_t mode) {
    const DescRec& rec = curDesc().DescRecord;
    bool groundWaveOff = false;
    bool deleteSecondMedium = false;
    bool clearInsulation = false;
    // Mask -1: the restrictions of the new ground, narrowed to what the description has.
    return ::ConfirmEngineRestrictions(mode, -1, -1, rec.GroundLetter.trimmed(),
                                       rec.AnalysisLetter.trimmed(), groundWaveOff,
                                       deleteSecondMedium, clearInsulation);
}

bool AppDispatchServices::EngineIsNec4Kind() {
    return CEHasCapability(capNEC4Kind);
}

bool AppDispatchServices::EngineIsNec5Kind() {
    return CEHasCapability(capNEC5Kind);
}

bool AppDispatchServices::EngineIsOwn() {
    return !CEHasCapability(capExternal);
}

void AppDispatchServices::WriteUndoTmp(SnapshotTag& tag) {
    ::WriteUndoTmp(tag);
}

void AppDispatchServices::AddUndo(const QString& caption, bool renameTmp, int32_t kind,
                                  int32_t subCode, const QString& callerPath) {
    ::AddUndo(caption, renameTmp, kind, subCode, callerPath);
}

namespace {

// LAST.QX is something of the user's by its name (a link, a folder, a pipe): it stays as it is,
// and the session's description goes into a kept file of its own, told until the user has seen
// it. Only when that fails too does the exit fail, the undo files staying for the next start.
void keepInPlaceOfLastDesc(const QString& refusal, bool& failed) {
    DispatchState& d = dispatchState();
    // Said within a sentence.
    QString reason = refusal;
    reason[0] = reason[0].toLower();
    const QString what =
        QStringLiteral("the description of a session that ended with Last.qx left as it is (") +
        reason + QLatin1Char(')');
    const QString lastPath = LastDescFilePath();
    // LAST.QX left alike at every end: the earlier session's kept file takes this description, as
    // LAST.QX would have, and the user is not told the same again.
    if (const QString standing = StandingKeptDescription(lastPath); !standing.isEmpty()) {
        const QStringList untold = UntoldRecordsOf(standing);
        int32_t result = -1;
        SaveDescRecordFile(standing, 0, result, QString(), QString());
        if (result == 0) {
            NoteStandingKeptDescription(lastPath, standing);
            if (IsDescQXOrNec()) {
                ReplaceNotesBeside(standing, NotesOfDescriptionAtHand());
            }
            // Not seen yet: still told at the next start, with what it holds now.
            if (!untold.isEmpty()) {
                ForgetKeptWork(untold);
                RecordKeptWork(keptkind::Description, standing, what);
            }
            LogLine(QStringLiteral("LAST.QX left as it is (") + refusal +
                    QStringLiteral("): the description is kept again in ") + standing);
            failed = false;
            d.LastDescWritten = true;
            d.LastDescProblem.clear();
            d.LastDescKeptIn = standing;
            return;
        }
        LogLine(QStringLiteral("** ") + standing +
                QStringLiteral(" could not take the description again: status ") +
                QString::number(result));
    }
    QString why;
    const QString kept = WriteDescriptionAside(why);
    if (kept.isEmpty()) {
        d.LastDescProblem = QStringLiteral("it cannot be replaced: ") + refusal +
                            QStringLiteral(", and the description could not be kept aside: ") + why;
        failed = true;
        LogLine(QStringLiteral("** The description could not be kept aside either: ") + why);
        MsgBox(QStringLiteral("Unable to save Last.qx file. Reported error is '") + refusal +
                   QStringLiteral("'. The description could not be kept in another file either (") +
                   why + QStringLiteral(")."),
               mb::OKOnly | mb::Exclamation);
        return;
    }
    if (IsDescQXOrNec()) {
        const QString notes = NotesOfDescriptionAtHand();
        KeepNotesBeside(kept, notes);
    }
    NoteStandingKeptDescription(lastPath, kept);
    const QString record = RecordKeptWork(keptkind::Description, kept, what);
    LogLine(QStringLiteral("LAST.QX left as it is (") + refusal +
            QStringLiteral("): the description is kept in ") + kept);
    failed = false;
    d.LastDescWritten = true;
    d.LastDescProblem.clear();
    d.LastDescKeptIn = kept;
    // Told again at the next start until the user has seen this box.
    const WhenBoxSeen seen([record] { ForgetKeptWork({record}); });
    MsgBox(QStringLiteral("The Last.qx file is not one Tarvo may replace (") + reason +
               QStringLiteral("), so it is left as it is. This description is kept in\n") + kept,
           mb::OKOnly | mb::Information, QStringLiteral("Description Kept"));
}

}  // namespace

void AppDispatchServices::SaveLastDescription(bool& failed, bool beforeTraceView) {
    // Every box of this save is about the exit or about entering Trace View.
    const BoxHelpTopic help(VVariant(beforeTraceView ? QStringLiteral("traceview.html#entering")
                                                     : QStringLiteral("files.html#session")),
                            false);
    const QString path = LastDescFilePath();
    // A link that leads nowhere is left too: there is nothing of the session's to keep aside.
    if (const WorkFileNames& names = workFileNames();
        names.descStandIn && (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) &&
        DescriptionFileContent() == names.descStandInContent) {
        LogLine(
            QStringLiteral("LAST.QX kept: the description holds the internal default, "
                           "loaded in place of a file that could not be read"));
        failed = false;
        dispatchState().LastDescWritten = true;
        dispatchState().LastDescProblem.clear();
        return;
    }
    // A link, a folder or a pipe by its name is the user's, never written over or through.
    const QFileInfo last(path);
    int32_t attributes = 0;
    bool readError = false;
    if (last.exists() && !last.isSymLink() && last.isFile() &&
        IsReadOnly(path, attributes, readError)) {
        if (beforeTraceView) {
            // Trace View reloads LAST.QX when it ends: going on without saving would lose the
            // description.
            const int answer = MsgBox(
                QStringLiteral("The Last.qx file is read-only, so Tarvo can't save the current "
                               "description. Do you want to remove the read-only attribute? (If "
                               "you click 'No', Trace View is not entered.)"),
                mb::YesNo | mb::Exclamation | mb::UserOnly);
            if (answer != mb::Yes) {
                dispatchState().LastDescProblem = QStringLiteral("it is read-only");
                failed = true;
                return;
            }
        } else {
            const int answer = MsgBox(ExpandCharEscapes(MessageText(291)),
                                      mb::YesNoCancel | mb::Exclamation | mb::UserOnly);
            if (answer == mb::Cancel || answer == mb::No) {
                dispatchState().LastDescProblem = QStringLiteral("it is read-only");
            }
            if (answer == mb::Cancel) {
                failed = true;
                return;
            }
            if (answer == mb::No) {
                failed = false;  // end without saving
                return;
            }
        }
        bool clearFailed = false;
        ClearReadOnly(path, clearFailed);
    }
    // Taken after the questions, and let go before any box: another instance's exit would wait
    // for the user's answer here.
    LastDescLock lock(path);
    // A file far larger than a description (the start left it, unread) is none the program
    // wrote: it stays, as a link or a pipe by the name does.
    const auto refusalOf = [&path] {
        QString refusal = ReplaceRefusalFor(OwnRoad::LastDescFile, path, false);
        if (const QFileInfo info(path); refusal.isEmpty() && info.isFile() && !info.isSymLink() &&
                                        info.size() > UserFileLimit(UserFileKind::Description)) {
            refusal = QStringLiteral("it is far larger than a description can be");
        }
        return refusal;
    };
    if (const QString refusal = refusalOf(); !refusal.isEmpty()) {
        LogLine(QStringLiteral("** LAST.QX not written: ") + refusal);
        lock.release();
        if (beforeTraceView) {
            // Nothing is lost: the description stays at hand, outside Trace View.
            dispatchState().LastDescProblem = QStringLiteral("it cannot be replaced: ") + refusal;
            failed = true;
            MsgBox(QXRecordFile::SaveErrorPrompt(path, true, refusal) +
                       QStringLiteral("\n\nTrace View is not entered."),
                   mb::OKOnly | mb::Exclamation);
            return;
        }
        keepInPlaceOfLastDesc(refusal, failed);
        return;
    }
    // One LAST.QX for every instance: what another wrote meanwhile is kept before this one's
    // replaces it, and only then (a LAST.QX left as it was needs no copy). A box on the way (the
    // settings store's own failure) let the lock go: another exit may have written it since.
    const auto keptOthers = [&](QString& why) {
        bool kept = KeepLastDescOfOthers(path, why);
        for (int again = 0; kept && again < 3 && lock.takeAgainIfLetGo(); ++again) {
            kept = KeepLastDescOfOthers(path, why);
        }
        return kept;
    };
    if (QString why; !keptOthers(why)) {
        dispatchState().LastDescProblem =
            QStringLiteral("it was written over during this session and could not be kept aside");
        failed = true;
        lock.release();
        MsgBox(QStringLiteral("The Last.qx file was written during this session by another Tarvo "
                              "or a save under its name, and it could not be kept aside (") +
                   why + QStringLiteral("), so this description is not saved in it."),
               mb::OKOnly | mb::Exclamation);
        return;
    }
    int32_t result = 0;
    QString err;
    if (!WriteDescriptionFileQuietly(path, err)) {
        lock.release();
        QString prompt = QXRecordFile::SaveErrorPrompt(path, true, err);
        if (beforeTraceView) {
            // Trace View reloads LAST.QX when it ends, so a failed write leaves the mode off
            // whatever the user answers: the box tells it, without a Cancel that does what OK
            // does.
            prompt += QStringLiteral("\n\nTrace View is not entered.");
            MsgBox(prompt, mb::OKOnly | mb::Exclamation);
            result = -1;
        } else {
            // The exit takes away the undo files as well: changes no file holds are told before
            // the user chooses to lose them.
            // A description restored at the start is held only by the undo files too.
            if (DescHasUnsavedChanges()) {
                prompt += QStringLiteral(
                    "\n\nThe description has changes that no file holds: Exit Without Saving "
                    "loses them. Go Back returns to the program, where File > Save Description "
                    "As can keep them.");
            }
            const BoxButtonTexts texts(
                QMap<int, QString>{{mb::OK, QStringLiteral("Exit Without Saving")},
                                   {mb::Cancel, QStringLiteral("Go Back")}});
            result = MsgBox(prompt, mb::Exclamation | mb::OKCancel | mb::DefaultButton2 |
                                        mb::UserOnly) == mb::Cancel
                         ? 1
                         : -1;
        }
        LogLine(QStringLiteral("** ") +
                QString(prompt).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
    }
    failed = result != 0;
    if (!failed) {
        NoteLastDescFile(path, true);
    }
    // Written without the lock, LAST.QX may be written over by its holder, which checked it
    // before this one wrote: the description is kept in a file of its own too, told at the next
    // start.
    if (!failed && lock.goneWithout()) {
        QString why;
        if (const QString kept =
                WriteKeptText(QString(), QStringLiteral("UnsavedDescription_"),
                              QStringLiteral(".QX"), true, DescriptionFileContent(), why);
            !kept.isEmpty()) {
            LogLine(QStringLiteral("LAST.QX was written without its lock: the description is "
                                   "kept in ") +
                    kept + QStringLiteral(" too"));
            RecordKeptWork(keptkind::Description, kept,
                           QStringLiteral("the description this session wrote to LAST.QX while "
                                          "another program held its lock, which may have "
                                          "written LAST.QX after it"));
        } else {
            LogLine(QStringLiteral("** LAST.QX was written without its lock, and the description "
                                   "could not be kept beside it: ") +
                    why);
        }
    }
    dispatchState().LastDescWritten = !failed;
    dispatchState().LastDescProblem =
        failed ? QStringLiteral("writing it failed") +
                     (err.isEmpty() ? QString() : QStringLiteral(": ") + err)
               : QString();
    dispatchState().LastDescKeptIn = failed ? QString() : path;
    // Status -1: the user chose to exit without saving (1: he went back).
    if (result == -1 && !beforeTraceView) {
        LogLine(QStringLiteral("LAST.QX not written: the user chose to exit without saving"));
        failed = false;
        return;
    }
    // The next start opens LAST.QX: its notes are the ones of the description it now holds.
    // Trace View's end brings the description back with them, should LAST.txt be another's then.
    if (!failed) {
        const bool withNotes = IsDescQXOrNec();
        const QString notes = withNotes ? NotesOfDescriptionAtHand() : QString();
        NoteLastDescNotes(notes);
        if (withNotes) {
            bool cancelled = false;
            CarryNotesFile(notes, path, cancelled, true);
        }
        NoteLastDescNotesBeside(path);
    }
}

void AppDispatchServices::CheckFreqSweepFile(bool swr, bool storeRange, bool offerEdit, bool& ok) {
    int32_t count = 0;
    bool edited = false;
    ::CheckFreqSweepFile(calcState().SweepFreqFileName, ok, count, edited, swr, storeRange,
                         offerEdit);
}

void AppDispatchServices::WriteLastZFile() {
    ::WriteLastZFile();
}

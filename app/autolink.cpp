#include "app/autolink.h"

#include "app/commanddispatch.h"
#include "app/dispatcher.h"
#include "app/filecmds.h"
#include "app/keptwork.h"
#include "app/shellglobals.h"
#include "calc/rundriver.h"
#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/logbytes.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/sessionlogcount.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/shellstate.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "files/descfilekinds.h"
#include "files/recordfileport.h"
#include "files/tracefile.h"
#include "files/undo.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/reportstate.h"
#include "state/resultstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QTime>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

namespace {

AutoLinkState g_auto;

// A field that reads as a number within 32 bits, rounded halves to even (a flags word); blanks
// around it are no part of it, in every request. whole: only a whole number is taken (a request
// code, a choice such as a folder or a stopwatch mark, where 0.5 chooses nothing).
bool numericField(const QString& text, int32_t& value, bool whole = false) {
    // Written with the point whatever the user's desktop uses: a client's "1.5" is no number
    // on one desktop and 1.5 on the next otherwise.
    double d = 0.0;
    if (!ParseDotNumber(text.trimmed(), d) || !std::isfinite(d)) {
        return false;
    }
    const double r = std::nearbyint(d);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max() ||
        (whole && r != d)) {
        return false;
    }
    value = static_cast<int32_t>(r);
    return true;
}

// The choice a field names: its whole number, or -1 for anything else (no choice is negative).
int32_t choiceField(const QString& text) {
    int32_t value = -1;
    return numericField(text, value, true) && value >= 0 ? value : -1;
}

std::function<QString()> g_unsavedText;
TextWindowsQuestions g_textWindowsQuestions;

// Where the user's work went is written to the log, whatever its share for requests.
void logWhereUsersWorkWent(const QString& line);
QString g_linkFolder;

// True when path lies in the link's own folder (by whatever name leads there).
bool inLinkFolder(const QString& path) {
    struct stat link {};
    struct stat folder {};
    return !g_linkFolder.isEmpty() &&
           ::stat(QFile::encodeName(g_linkFolder).constData(), &link) == 0 &&
           ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0 &&
           link.st_dev == folder.st_dev && link.st_ino == folder.st_ino;
}

QString unsavedTextWindow() {
    return g_unsavedText ? g_unsavedText() : QString();
}

// True, with the reply and a log line, when a request that would close every window finds one
// holding the user's unsaved text: writing it to its file or waiting on a Save As the client
// never sees would both decide for him.
bool refusedForUnsavedText(QString& reply) {
    const QString title = unsavedTextWindow();
    if (title.isEmpty()) {
        return false;
    }
    LogLine(QStringLiteral("AutoQX request not run: the text window \"") + title +
            QStringLiteral("\" holds unsaved changes"));
    reply = QString::fromLatin1(kAutoReplyUnsavedText);
    return true;
}

// Whether an edit window refuses the entry typed in it (a letter for a number), which a request
// closing the window would drop: the request is not carried out, and the log says why.
bool entryRefused(const QString& outcome) {
    bool committed = true;
    CommitEditWindows(committed);
    if (!committed) {
        LogLine(QStringLiteral("AutoQX: ") + outcome +
                QStringLiteral(": an edit window holds an entry it refuses"));
    }
    return !committed;
}

// A run, a trace or the antenna view would take the description without the row an edit window
// refuses, where the user's own buttons wait for it to be mended: not carried out.
bool refusedEntryHoldsUp(QString& reply) {
    if (!entryRefused(QStringLiteral("the request is not carried out"))) {
        return false;
    }
    reply = QString::fromLatin1(kAutoReplyUnsavedText);
    return true;
}

QString num(int32_t v) {
    return QString::number(v);
}

// A command that runs the engine, with its run status; a run the user cancelled answers his
// cancel, not a failed run.
int32_t runStatusOf(int32_t code, int32_t auxFlags) {
    runDriverState().LastRunCancelled = false;
    const int32_t status = MM(code, 0, VVariant::null(), false, false, auxFlags).status;
    return status != 0 && runDriverState().LastRunCancelled
               ? QByteArray(kAutoReplyCancelled).toInt()
               : status;
}

float secondsOfDay() {
    return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

// A request that replaces the description does not ask whether to save the changed one: no one
// may be there to answer, and its caller relies on the file being opened. The changes are kept
// in a file beside the session log first; the log and a box that leaves the keyboard alone name
// it once the description has gone (see tellKeptDescription).
struct KeptDescription {
    bool ok = true;      // false: the changes could not be kept, the request must not go on
    QString path;        // the file that holds them, empty when nothing needed keeping
    QString descBefore;  // the description's file when it was kept
    QString record;      // its record among the kept work, told until the user has seen it
};

KeptDescription keepChangedDescriptionAside() {
    const WorkFileNames& names = workFileNames();
    KeptDescription kept;
    // An undo back to the first step is a change too (no file holds that state).
    if (shellState().TraceViewMode || !DescHasUnsavedChanges()) {
        return kept;
    }
    QString why;
    const QString path = WriteDescriptionAside(why);
    if (path.isEmpty()) {
        LogLine(QStringLiteral("** AutoQX: the changed description could not be kept: ") + why);
        MsgBox(QStringLiteral("A request of another program was to replace the description "
                              "you changed and did not save. Your changes could not be kept "
                              "in\n") +
                   why + QStringLiteral("\nso the request was not carried out."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Description Not Replaced"));
        kept.ok = false;
        return kept;
    }
    // Ours to take away again while the request has made no use of it.
    RecordOwnFile(path);
    kept.path = path;
    kept.descBefore = names.descFilePath;
    kept.record = RecordKeptWork(
        keptkind::Description, path,
        QStringLiteral("the changed description a request of another program replaced (") +
            (names.descFilePath.isEmpty() ? QStringLiteral("no file") : names.descFilePath) +
            QLatin1Char(')'));
    return kept;
}

// After the request: where the changed description is still the one at hand (the open or the
// entering failed before replacing it), the kept copy is not needed and nothing is told.
void tellKeptDescription(const KeptDescription& kept) {
    if (kept.path.isEmpty()) {
        return;
    }
    const WorkFileNames& names = workFileNames();
    if (!shellState().TraceViewMode && (names.descModified || names.descRestored) &&
        names.descFilePath == kept.descBefore) {
        ForgetKeptWork({kept.record});
        RemoveOwnFile(OwnRoad::KeptWork, kept.path);
        return;
    }
    // Handed over to the user: no longer the program's to remove.
    ForgetOwnFile(kept.path);
    logWhereUsersWorkWent(QStringLiteral("AutoQX: the changed description is kept in ") +
                          kept.path);
    // Told again at the next start until the user has seen this notice.
    const WhenBoxSeen seen([record = kept.record] { ForgetKeptWork({record}); });
    MsgBox(QStringLiteral("A request of another program replaced the description you changed and "
                          "did not save (it opened a file or entered Trace View). Your changes "
                          "are kept in\n") +
               kept.path,
           mb::OKOnly | mb::Information, QStringLiteral("Description Replaced"));
}

QString openDescription(const QStringList& args) {
    AutoLinkState& a = g_auto;
    a.AutoFlags = 0;
    int32_t flags = 0;
    if (args.size() >= 2 && numericField(args[1], flags)) {
        a.AutoFlags = flags;
    }
    std::optional<UserAnswersQuestions> asking;
    if (args.isEmpty() || args[0].isEmpty()) {
        // The user picks the file, and is asked, also about his texts: his answers wait for him.
        asking.emplace();
    } else if (QString refused; refusedForUnsavedText(refused)) {
        return refused;
    }
    QString path;
    int32_t status = -2;
    if (!args.isEmpty()) {
        QString errText;
        CheckAutoFileArg(args[0], path, status, errText, true, shellState().TraceViewMode);
        // Refused before anything is done: the user's windows stay as they are.
        if (status != 0 && status != -2) {
            return num(status);
        }
    }
    // Closing the windows would drop a row an edit window refuses: it stays to be mended, as
    // the Open button leaves it.
    if (entryRefused(QStringLiteral("no description is opened"))) {
        return QString::fromLatin1(kAutoReplyUnsavedText);
    }
    KeptDescription kept;
    // The user may still give the request up in its questions or its dialog, which then does
    // nothing: the windows close only once he has picked a file to open.
    std::optional<BeforePickedFileIsRead> closing;
    // He has just answered: the next question or the dialog is his to type in.
    std::optional<UserSeesNotices> answered;
    if (status == 0) {
        UnloadAllForms(static_cast<int16_t>(a.AutoFlags));
        if (!(kept = keepChangedDescriptionAside()).ok) {
            return QString::fromLatin1(kAutoReplyNotKept);
        }
    } else {
        // The windows' own questions come first, as at the exit: asked as they close after the
        // pick, a Cancel could no longer give the request up.
        bool asked = false;
        if (g_textWindowsQuestions.ask && !g_textWindowsQuestions.ask(asked)) {
            LogLine(QStringLiteral("AutoQX: opening given up in a text window's question"));
            return QString::fromLatin1(kAutoReplyCancelled);
        }
        if (asked) {
            answered.emplace();
        }
        closing.emplace([flags = a.AutoFlags] { UnloadAllForms(static_cast<int16_t>(flags)); });
    }
    const int32_t opened =
        MM(101, 0, status == 0 ? VVariant(path) : VVariant::null(), false, false, a.AutoFlags).out2;
    closing.reset();
    answered.reset();
    // Windows the request left open ask again when they close.
    if (status != 0 && g_textWindowsQuestions.forget) {
        g_textWindowsQuestions.forget();
    }
    tellKeptDescription(kept);
    // A view kept open through the request would otherwise go on showing the previous antenna.
    if ((a.AutoFlags & 1) != 0 && plots().isPlotShown(QStringLiteral("V"))) {
        plots().ShowViewAntenna(true, false);
    }
    return num(opened);
}

// A sweep switched on with the range of the description, which gives no step to run (no range,
// a step of 0, a stop below the start): why, or empty when it can run. A frequency file brings
// its own steps.
QString sweepWithoutFrequencies(int32_t flags) {
    if ((flags & 1) == 0 || (flags & (1 << 5)) != 0) {
        return QString();
    }
    const CalcState& c = calcState();
    if (!(c.SweepStepMHz > 0)) {
        return QStringLiteral("no sweep range");
    }
    int32_t steps = 0;
    QString why;
    if (!SweepStepCountFor(c.SweepStartMHz, c.SweepStopMHz, c.SweepStepMHz, steps, why)) {
        return why;
    }
    return steps < 1 ? QStringLiteral("no step from start to stop") : QString();
}

QString writeTrace(const QStringList& args) {
    if (args.size() < 2) {
        return QStringLiteral("9998");
    }
    AutoLinkState& a = g_auto;
    a.AutoFlags |= 2;
    PatternLayout& layout = patternLayout();
    // The user's pattern set-up, put back whole afterwards: going back to a plot type chooses
    // that type's default angles and steps, not the ones he had.
    const DescRec setupBefore = curDesc().DescRecord;
    const PatternView viewBefore = patternView();
    const QString layoutLetterBefore = layout.PlotTypeLetter;
    const auto plotMemoryBefore = dispatchState().PlotTypeMemory;
    const auto fieldMemoryBefore = dispatchState().FieldTypeMemory;
    const QString wanted = args[0].toUpper();
    // One letter of the three, or none for the description's own: "AE" or "X" names no plot
    // type, and a trace of another type would pass for the one asked for.
    if (!wanted.isEmpty() && (wanted.size() != 1 || !QStringLiteral("AE3").contains(wanted))) {
        LogLine(QStringLiteral("AutoQX: no trace written, plot type ") + args[0] +
                QStringLiteral(" is not A, E or 3"));
        return QString::fromLatin1(kAutoReplyBadArgument);
    }
    // The trace file is checked as an opened one is, so that a bad name is refused before the
    // pattern is computed.
    QString path;
    int32_t status = 0;
    QString errText;
    CheckAutoFileArg(args[1], path, status, errText, false, true);
    if (status != 0) {
        return num(status);
    }
    // The link's folder goes at the session's end, with only what the link made in it: a trace
    // there would keep it for good, or go with it.
    if (inLinkFolder(path)) {
        const FailureLines failure;
        LogLine(QStringLiteral("AutoQX: no trace written into the link's own folder: ") + path);
        return num(vberr::PermissionDenied);
    }
    if (QString refused; refusedEntryHoldsUp(refused)) {
        return refused;
    }
    bool changed = false;
    {
        const MMResult r = MM(16, 0, VVariant(wanted), false, true, a.AutoFlags);
        changed = r.out2 != 0;
        if (!wanted.isEmpty()) {
            layout.PlotTypeLetter = wanted;
        }
    }
    // Ground wave analysis knows the azimuth pattern only, and Trace View the type of its trace:
    // the type asked for may not be the one at hand.
    const QString made = curDesc().DescRecord.PlotTypeLetter.trimmed().toUpper();
    const bool otherType =
        wanted.size() == 1 && QStringLiteral("AE3").contains(wanted) && made != wanted;
    if (otherType) {
        layout.PlotTypeLetter = layoutLetterBefore;
    }
    // A near-field run leaves no pattern a trace can be made of: the far field is computed.
    CalcSettingsRecord& settings = calcResults().CalcSettings;
    if (!otherType && !shellState().TraceViewMode && settings.PatternRequest == 2) {
        settings.FFResultsValid = false;
    }
    const int32_t tableStatus = otherType ? 0 : runStatusOf(107, a.AutoFlags);
    QString reply;
    if (otherType) {
        const FailureLines failure;
        LogLine(QStringLiteral("AutoQX: no trace written, the pattern is of plot type ") + made +
                QStringLiteral(", not ") + wanted);
        reply = QString::fromLatin1(kAutoReplyOtherPlotType);
    } else if (tableStatus != 0) {
        // No pattern to write: a failed or refused run is no success.
        reply = num(tableStatus);
    } else {
        try {
            const QString letter = layout.PlotTypeLetter;
            const bool is3D = letter.compare(QLatin1String("3"), Qt::CaseInsensitive) == 0;
            WriteTraceFile(path, letter, is3D, is3D);
            reply = QFileInfo(path).isFile() ? QStringLiteral("0") : num(vberr::PathFileAccess);
        } catch (const VBError& e) {
            // The file's own reasons, as the table of replies names them; the rest are the
            // trace format's limits (a block or a text too long for it).
            static const QList<int> kFileReasons{vberr::DeviceIO, vberr::DiskFull,
                                                 vberr::PermissionDenied, vberr::PathFileAccess,
                                                 vberr::PathNotFound};
            // A folder that is there may still say "no such file" (/proc/self): its reason is
            // the system's, not a missing folder.
            const int reason = e.number() == vberr::PathNotFound &&
                                       QFileInfo(QFileInfo(path).absolutePath()).isDir()
                                   ? vberr::DeviceIO
                                   : e.number();
            reply = kFileReasons.contains(reason) ? num(reason)
                                                  : QString::fromLatin1(kAutoReplyTraceTooLarge);
            // Past the requests' share of the log too: the reply leaves the reason to the log.
            const FailureLines failure;
            if (!kFileReasons.contains(e.number())) {
                LogLine(QStringLiteral("AutoQX: no trace written, the pattern does not fit a trace "
                                       "file (error %1)")
                            .arg(e.number()));
            } else {
                // The number alone does not tell a device error from a name the system refuses.
                LogLine(QStringLiteral("AutoQX: no trace written: ") + e.description());
            }
        }
    }
    if (changed) {
        MM(16, 0, VVariant(setupBefore.PlotTypeLetter.trimmed()), false, true, a.AutoFlags);
        DescRec& rec = curDesc().DescRecord;
        rec.PlotTypeLetter = setupBefore.PlotTypeLetter;
        rec.PlotAngle = setupBefore.PlotAngle;
        rec.StartAngle = setupBefore.StartAngle;
        rec.EndAngle = setupBefore.EndAngle;
        rec.Step2D = setupBefore.Step2D;
        rec.Step3D = setupBefore.Step3D;
        rec.RangeLetter = setupBefore.RangeLetter;
        rec.FieldsToPlot = setupBefore.FieldsToPlot;
        patternView() = viewBefore;
        layout.PlotTypeLetter = layoutLetterBefore;
        dispatchState().PlotTypeMemory = plotMemoryBefore;
        dispatchState().FieldTypeMemory = fieldMemoryBefore;
        for (const int32_t row : {16, 17, 18}) {
            shell().UpdateCCRow(row);
        }
    }
    return reply;
}

// Whether LAST.QX still begins with the description desc (its file's program block follows). A
// FIFO or a folder put there is not opened: it holds no description, and reading a FIFO would wait.
bool lastDescHolds(const QByteArray& desc) {
    QFile last(LastDescFilePath());
    return !desc.isEmpty() && QFileInfo(last).isFile() && last.open(QIODevice::ReadOnly) &&
           last.read(desc.size()) == desc;
}

QString traceView(const QStringList& args) {
    const bool on = shellState().TraceViewMode;
    // Any other whole number toggles; 1.5 or a word would toggle as if it had been meant.
    int32_t m = 0;
    if (!args.isEmpty() && !numericField(args[0], m, true)) {
        LogLine(QStringLiteral("AutoQX request not run: its mode \"") + args[0] +
                QStringLiteral("\" is no whole number"));
        return QString::fromLatin1(kAutoReplyBadArgument);
    }
    int32_t mode = 0;
    if (m == 1) {
        mode = on ? 1 : 0;
    } else if (m == 2) {
        mode = on ? 0 : 2;
    } else {
        mode = on ? 1 : 2;
    }
    if (mode == 0) {
        return QStringLiteral("9997");
    }
    // Entering and leaving both close every window.
    if (QString refused; refusedForUnsavedText(refused)) {
        return refused;
    }
    if (mode == 1) {
        const QString reply = num(MM(121, 0, VVariant::null(), false, false, 1).out2);
        // Not left: the description the mode began with could be kept nowhere.
        return shellState().TraceViewMode ? QStringLiteral("9989") : reply;
    }
    QString path;
    if (args.size() >= 2) {
        int32_t status = 0;
        QString errText;
        CheckAutoFileArg(args[1], path, status, errText, true, true);
        if (status != 0) {
            return num(status);
        }
    }
    // Entering saves the description in LAST.QX, which comes back when Trace View ends: a cell
    // half-typed in a window goes in first, and the changes are kept aside as an open keeps them.
    // The windows close only once the mode is entered: a refused entry leaves them as they were
    // (a cell its window refuses stays there to be mended, as View > TraceView leaves it).
    if (entryRefused(QStringLiteral("Trace View is not entered"))) {
        return QStringLiteral("-4");
    }
    const KeptDescription kept = keepChangedDescriptionAside();
    if (!kept.ok) {
        return QString::fromLatin1(kAutoReplyNotKept);
    }
    const WorkFileNames namesBefore = workFileNames();
    const QByteArray descBefore = DescriptionFileContent();
    const int32_t entered =
        MM(121, 0, path.isEmpty() ? VVariant::null() : VVariant(path), false, false, 2).out2;
    // Leaving brings the description back from LAST.QX under that name and unchanged: it is
    // given back its own file and its unsaved mark, so that nothing was replaced and the copy
    // kept aside goes again. Only what went in may take that name: LAST.QX may have gone or been
    // written by another instance while the trace dialog waited, and what came back instead
    // stays under its own name, the copy told.
    const auto leaveAgain = [&namesBefore, &descBefore](const char* why) {
        LogLine(QLatin1String(why));
        const bool lastAsItWent = lastDescHolds(descBefore);
        MM(121, 0, VVariant::null(), false, false, 1);
        if (!shellState().TraceViewMode && lastAsItWent) {
            workFileNames() = namesBefore;
            shell().UpdateCCRow(2);
            // The deck is at hand again: notes its entry could keep nowhere are its own again,
            // asked about at the next leave, and not lost.
            GiveBackNotesLeft();
        }
    };
    QString reply = num(entered);
    if (path.isEmpty()) {
        // The user cancelled the trace dialog: the mode without a trace is left again, so that
        // the cancel leaves the program as it was.
        if (shellState().TraceViewMode && !dispatchState().TraceViewHasData) {
            leaveAgain("AutoQX: no primary trace was chosen, Trace View is left");
            reply = QString::fromLatin1(kAutoReplyCancelled);
        }
    } else if (entered != 0 && shellState().TraceViewMode) {
        // The trace named could not be opened: the mode is left again, with the description
        // it began with, so that the failure means Trace View is off.
        leaveAgain("AutoQX: the trace could not be opened, Trace View is left");
    }
    tellKeptDescription(kept);
    return reply;
}

}  // namespace

const QList<int32_t>& AutoReplyNumbers() {
    static const QList<int32_t> kReplies = [] {
        // Done; the file checks; the statuses of a run that was not made.
        QList<int32_t> r{0, -1, -2, -3, -4, 1, 2, 3, 4, 5, 6, 7};
        // The reasons a file could not be written or opened.
        r << vberr::DeviceIO << vberr::DiskFull << vberr::PermissionDenied << vberr::PathFileAccess
          << vberr::PathNotFound;
        for (const char* fixed :
             {kAutoReplyTraceTooLarge, kAutoReplySweepStopped, kAutoReplyNotKept,
              kAutoReplyOtherPlotType, kAutoReplyNoSweepFrequencies, kAutoReplyNothingMade,
              kAutoReplyNotInTraceView, kAutoReplyUnsavedText, kAutoReplyCancelled, kAutoReplyBusy,
              kAutoReplyBadArgument, "9998", "9999"}) {
            r << QByteArray(fixed).toInt();
        }
        return r;
    }();
    return kReplies;
}

namespace {

// Each request the link knows, with its arguments in order.
const QHash<int32_t, QList<AutoArg>>& requestArgs() {
    using A = AutoArg;
    static const QHash<int32_t, QList<AutoArg>> kArgs{
        {0, {}},
        {1, {A::File, A::Flags}},
        {2, {}},
        {3, {A::Flags, A::Flags}},
        {4, {A::Flags}},
        {5, {}},
        {6, {A::PlotType, A::File}},
        {7, {A::Choice, A::File}},
        {8, {A::Choice}},
        {9, {}},
        {10, {}},
        {11, {A::Choice}},
        {12, {A::Choice}},
    };
    return kArgs;
}

}  // namespace

const QList<int32_t>& AutoRequestCodes() {
    static const QList<int32_t> kCodes = [] {
        QList<int32_t> codes = requestArgs().keys();
        std::sort(codes.begin(), codes.end());
        return codes;
    }();
    return kCodes;
}

const QList<AutoArg>& AutoRequestArgs(int32_t code) {
    static const QList<AutoArg> kNone;
    const auto it = requestArgs().constFind(code);
    return it == requestArgs().cend() ? kNone : *it;
}

void setAutoLinkFolder(const QString& folder) {
    g_linkFolder = folder;
}

void setUnsavedTextQuery(std::function<QString()> query) {
    g_unsavedText = std::move(query);
}

void setTextWindowsQuestions(TextWindowsQuestions questions) {
    g_textWindowsQuestions = std::move(questions);
}

AutoLinkState& autoLinkState() {
    return g_auto;
}

void resetAutoLinkState() {
    g_auto = AutoLinkState();
}

bool IsTraceFileExt(const QString& ext) {
    const QString e = ext.toUpper();
    if (e.size() <= 1) {
        return false;
    }
    if (e == QLatin1String("PF") || e == QLatin1String("PF3") || e == QLatin1String("ENT")) {
        return true;
    }
    if (e[0] != QLatin1Char('P') && e[0] != QLatin1Char('F')) {
        return false;
    }
    const QString rest = e.mid(1);
    return rest[0].isDigit() && IsNumber(VVariant(rest));
}

void CheckAutoFileArg(const QString& fileText, QString& fullPath, int32_t& status, QString& errText,
                      bool mustExist, bool traceKinds) {
    fullPath.clear();
    status = 0;
    errText.clear();
    try {
        if (fileText.isEmpty()) {
            status = -2;
            return;
        }
        QString folder;
        QString base;
        QString ext;
        SplitPath(fileText, folder, base, ext, false, false);
        const bool extOk = traceKinds ? IsTraceFileExt(ext)
                                      : ext.compare(QLatin1String("QX"), Qt::CaseInsensitive) == 0;
        if (!extOk) {
            status = -1;
            return;
        }
        fullPath = folder.isEmpty() ? AddTrailingBackslash(cfg().EN7Path) + fileText : fileText;
        if (mustExist && !QFileInfo(fullPath).isFile()) {
            // A folder, a pipe or a device by the name is there, but is no file to read.
            const bool there = QFileInfo::exists(fullPath);
            fullPath.clear();
            status = there ? vberr::PathFileAccess : -3;
            if (there) {
                errText = QStringLiteral("Path/File access error");
            }
        }
    } catch (const VBError& e) {
        fullPath.clear();
        status = e.number();
        errText = e.description();
    }
}

namespace {

const QString kRequestLine = QStringLiteral("AutoQX request: ");
// Of a longer request only this many characters are read.
constexpr qsizetype kMostRequestChars = 1024;

// What the link sends for the request that runs, given by its caller.
AutoReplySent g_sent;

// The log's line of what the client was sent for reply.
QString responseLine(const QString& reply) {
    const AutoReplyOut out = g_sent ? g_sent(reply) : AutoReplyOut{true, reply};
    if (!out.sent) {
        return QStringLiteral("AutoQX request not answered: ") + out.text +
               QStringLiteral(" (its reply would have been ") +
               (reply.isEmpty() ? QStringLiteral("the previous one") : reply) + QLatin1Char(')');
    }
    if (reply.isEmpty() && g_sent) {
        return QStringLiteral("AutoQX response: ") + out.text +
               QStringLiteral(" (none of its own: the previous reply again)");
    }
    return QStringLiteral("AutoQX response: ") + out.text;
}

// Runs the request text; its own log lines go through note. cut: the request was longer than
// the text.
void runRequest(const QString& text, bool cut, QString& reply, bool userDialogOpen,
                const std::function<void(const QString&)>& note) {
    // Filled in below; every way out tells what was sent.
    const auto answered = qScopeGuard([&] { note(responseLine(reply)); });
    note(kRequestLine + text);
    const QStringList fields = text.split(QLatin1Char('|'));
    int32_t code = 0;
    if (!numericField(fields[0], code, true)) {
        note(QStringLiteral("**Non-numeric AutoQX request"));
        // The client waits for an answer: the previous reply would pass for this one's.
        reply = QStringLiteral("9999");
        return;
    }
    const QStringList args = fields.mid(1);
    // The start of a file name can name another file (a.PF of a.PF.old.PF), and the start of a
    // number another number: a request whose arguments were cut is not carried out on them.
    if (cut && code >= 1 && code <= 12 && code != 9 && code != 10) {
        reply = QString::fromLatin1(kAutoReplyBadArgument);
        note(QStringLiteral("AutoQX request not run: it is longer than %1 characters")
                 .arg(kMostRequestChars));
        return;
    }
    // An argument a request does not take, or a flags word that is no number (an empty one too,
    // as for every argument given), would be passed over or read as 0: refused, nothing done.
    if (AutoRequestCodes().contains(code)) {
        const QList<AutoArg>& takes = AutoRequestArgs(code);
        if (args.size() > takes.size()) {
            reply = QString::fromLatin1(kAutoReplyBadArgument);
            note(QStringLiteral("AutoQX request not run: it takes %1 argument(s), not %2")
                     .arg(takes.size())
                     .arg(args.size()));
            return;
        }
        for (qsizetype i = 0; i < args.size(); ++i) {
            // Request 4 answers its own reply for that.
            int32_t value = 0;
            if (code != 4 && takes[i] == AutoArg::Flags && !numericField(args[i], value)) {
                reply = QString::fromLatin1(kAutoReplyBadArgument);
                note(QStringLiteral("AutoQX request not run: its flags word \"") + args[i] +
                     QStringLiteral("\" is no number"));
                return;
            }
        }
    }
    AutoLinkState& a = g_auto;
    // Bytes that are no UTF-8 text (kept for the log as lone surrogates) or U+FFFD: a file name
    // holding them would name another file than the client's, opened or written in its place.
    const auto notUtf8 = [](QChar c) {
        return c == QChar::ReplacementCharacter ||
               (c.unicode() >= kNotUtf8Byte + 0x80 && c.unicode() <= kNotUtf8Byte + 0xFF);
    };
    if ((code == 1 || code == 6 || code == 7) && std::any_of(text.begin(), text.end(), notUtf8)) {
        reply = QString::fromLatin1(kAutoReplyBadArgument);
        note(QStringLiteral("AutoQX request not run: its file name is not UTF-8 text"));
        return;
    }
    // The system ends a name at a NUL: what stands before it is another file, one the extension
    // check never saw.
    if ((code == 1 || code == 6 || code == 7) && text.contains(QChar(0))) {
        reply = QString::fromLatin1(kAutoReplyBadArgument);
        note(QStringLiteral("AutoQX request not run: its file name holds a NUL byte"));
        return;
    }
    // The dispatcher would ignore the command and leave a reply of success; opening a file
    // would also close the windows a run or a dialog is working in.
    // The user's exit waits for a command to end: no request may begin another meanwhile, but
    // the ones that act on nothing are still answered.
    const bool exitWaits = dispatchState().ExitWaiting != 0;
    const bool usersTurn = !shellState().UsersTurn.hasExpired();
    if (code >= 1 && code <= 7 &&
        (dispatchState().MMBusy || userDialogOpen || exitWaits || usersTurn)) {
        reply = QString::fromLatin1(kAutoReplyBusy);
        note(QStringLiteral("AutoQX request not run: ") +
             (dispatchState().MMBusy ? QStringLiteral("a command is running")
              : exitWaits            ? QStringLiteral("the user's exit waits")
              : userDialogOpen       ? QStringLiteral("a dialog waits for the user")
                                     : QStringLiteral("the user's turn: an item he chose was "
                                                            "refused for a request's run")));
        return;
    }
    // The dispatcher passes over a command Trace View does not offer, leaving success behind.
    static const QHash<int32_t, int32_t> kRequestCommand{{2, 110}, {4, 115}, {5, 108}};
    if (shellState().TraceViewMode && kRequestCommand.contains(code) &&
        !TraceViewAllows(kRequestCommand.value(code))) {
        reply = QString::fromLatin1(kAutoReplyNotInTraceView);
        note(QStringLiteral("AutoQX request not run: not available in Trace View"));
        return;
    }
    switch (code) {
        case 0:
            break;
        case 1:
            reply = openDescription(args);
            break;
        case 2:
            if (refusedEntryHoldsUp(reply)) {
                break;
            }
            MM(110);
            reply = plots().isPlotShown(QStringLiteral("V"))
                        ? QStringLiteral("0")
                        : QString::fromLatin1(kAutoReplyNothingMade);
            break;
        case 3: {
            if (refusedEntryHoldsUp(reply)) {
                break;
            }
            a.AutoFlags = 0;
            int32_t flags = 0;
            if (!args.isEmpty() && numericField(args[0], flags)) {
                a.AutoFlags = flags;
            }
            if (!args.isEmpty() && (calcState().SweepOptions & 1) != 0) {
                AutoReportOptions() = 0;
                int32_t reportFlags = 0;
                if (args.size() >= 2 && numericField(args[1], reportFlags)) {
                    AutoReportOptions() = reportFlags;
                }
            }
            const bool sweep = (calcState().SweepOptions & 1) != 0;
            const int32_t status = runStatusOf(111, a.AutoFlags);
            reply = num(status);
            // A sweep that did not reach its last step, or whose result files were not written,
            // is no success, though each step ran.
            // One stopped at its first step calculated nothing, which leaves the run's status -1,
            // no reply of the table's.
            if (status == 0 && sweep && lastSweepEnd().cancelled) {
                reply = QString::fromLatin1(kAutoReplyCancelled);
            } else if ((status == 0 || status == -1) && sweep &&
                       (lastSweepEnd().stoppedAt > 0 || lastSweepEnd().filesNotWritten)) {
                reply = QString::fromLatin1(kAutoReplySweepStopped);
            }
            break;
        }
        case 4: {
            int32_t flags = 0;
            if (args.isEmpty()) {
                reply = QStringLiteral("9998");
            } else if (!numericField(args[0], flags)) {
                reply = QStringLiteral("-2");
            } else if (const QString why = sweepWithoutFrequencies(flags); !why.isEmpty()) {
                note(QStringLiteral("AutoQX request not run: the sweep has no frequencies to "
                                    "step through (") +
                     why + QLatin1Char(')'));
                reply = QString::fromLatin1(kAutoReplyNoSweepFrequencies);
            } else {
                const MMResult r = MM(115, 0, VVariant(flags), false, false, 0);
                // A frequency file that gives no frequencies leaves the set-up as it was: say so.
                if (r.out == -1) {
                    note(
                        QStringLiteral("AutoQX request not run: the sweep's frequency file "
                                       "gives no frequencies"));
                    reply = QString::fromLatin1(kAutoReplyNoSweepFrequencies);
                } else {
                    reply = num(r.out2 != 0 ? r.out2 : r.status);
                }
            }
            break;
        }
        case 5: {
            if (refusedEntryHoldsUp(reply)) {
                break;
            }
            // "0" only for a table made: a refused or failed run is no success.
            const int32_t status = runStatusOf(108, 0);
            reply = status != 0                    ? num(status)
                    : shell().IsResultWinOpen(108) ? QStringLiteral("0")
                                                   : QString::fromLatin1(kAutoReplyNothingMade);
            break;
        }
        case 6:
            reply = writeTrace(args);
            break;
        case 7:
            reply = traceView(args);
            break;
        case 8: {
            a.AutoFlags = 0;
            int32_t which = 0;
            if (!args.isEmpty() && numericField(args[0], which)) {
                a.AutoFlags = which;
            }
            // An argument given that is no whole number (empty, too) names no folder, as for
            // requests 11 and 12: the output folder would pass for the answer to it.
            if (!args.isEmpty() && choiceField(args[0]) < 0) {
                reply = QString::fromLatin1(kAutoReplyBadArgument);
            } else if (a.AutoFlags == 0) {
                reply = StripTrailingBackslash(cfg().OF7Path);
            } else if (a.AutoFlags == 1) {
                reply = appGlobals().ProgramFolder;
            } else {
                // The previous reply would pass for a folder.
                reply = QStringLiteral("9997");
            }
            break;
        }
        case 9:
            reply = QStringLiteral("%1").arg(GetVersionCode(), 9, 10, QLatin1Char('0'));
            break;
        case 10:
            reply = num(engineState().CurCEType);
            break;
        case 11:
            if (args.isEmpty()) {
                reply = QStringLiteral("9998");
            } else if (choiceField(args[0]) == 0) {
                AutoReportOptions() = -1;
                reply = QStringLiteral("0");
            } else if (choiceField(args[0]) == 1) {
                reply = QStringLiteral("0");
            } else {
                reply = QStringLiteral("9997");
            }
            break;
        case 12:
            if (args.isEmpty()) {
                break;
            }
            if (const int32_t mark = choiceField(args[0]); mark == 0) {
                a.StopwatchA = secondsOfDay();
                reply = DotText(a.StopwatchA);
            } else if (mark == 1) {
                a.StopwatchB = secondsOfDay();
                reply = DotText(a.StopwatchB);
            } else if (mark == 2) {
                a.StopwatchDiff = a.StopwatchA - a.StopwatchB;
                reply = DotText(a.StopwatchDiff);
            } else {
                reply = QStringLiteral("9997");
            }
            break;
        default:
            reply = QStringLiteral("9999");
            break;
    }
}

// A client that polls asks the same again and again: written line by line, its requests would
// fill the session log without end. A request whose log lines are the ones it had a moment ago,
// with nothing else written meanwhile, is counted instead, and the count written once the window
// has passed, or before any other line, so that it stands where the repeats were.
struct Repeat {
    QStringList lines;
    qint64 since = 0;
    qint64 count = 0;
    QString reply;
};
constexpr qint64 kRepeatWindowMs = 5000;
// Kinds of requests watched at once: a client that varies its requests is held to the log's
// share instead.
constexpr qsizetype kMostRepeatKinds = 64;
QHash<QString, Repeat> g_repeats;

qint64 repeatClock() {
    static QElapsedTimer clock;
    if (!clock.isValid()) {
        clock.start();
    }
    return clock.elapsed();
}

// A client that varies its requests (a counter in an argument, a stopwatch read again and again,
// a reply that differs each time) repeats none of them: of its requests the log keeps the first
// of each window, up to a number of bytes as written (binary bytes take four each, escaped), and
// counts the rest. The counts of repeats take their share of it too.
struct Budget {
    qint64 since = -1;
    qint64 written = 0;
    qint64 left = 0;
    bool actingLeft = false;  // of those not written, some had the larger share
};
constexpr qint64 kMostBytesPerWindow = 16000;
// A request that made the log tell more than its own lines (a command it ran, a message it raised,
// a file it kept) has a larger share: what it did is worth more of the log.
constexpr qint64 kMostActingBytesPerWindow = 4 * kMostBytesPerWindow;
Budget g_budget;

// However the requests vary, the session's log stays one a person can open after a night of
// polling: once the requests have written this much in all, they are no longer written one by one
// but counted with their replies, one line a minute, below the log's start.
constexpr qint64 kMostRequestBytesPerSession = 2 * 1024 * 1024;
constexpr qint64 kCutCountEveryMs = 60000;
// Replies counted apart in a count line; the others as one.
constexpr qsizetype kMostCountedReplies = 16;
struct SessionShare {
    qint64 most = kMostRequestBytesPerSession;
    qint64 written = 0;
    bool cut = false;
    qint64 since = -1;
    qint64 count = 0;
    QMap<QString, qint64> replies;
    qint64 dropped = 0;  // lines of those requests past the most a request keeps
    // Failure lines of requests are written past the share too, up to a number a minute, each
    // with the request it belongs to, and once a minute for the same request.
    qint64 failuresSince = -1;
    qint64 failuresWritten = 0;
    qint64 failuresNotWritten = 0;
    QSet<QString> failuresTold;
    qint64 failuresRepeated = 0;
};
constexpr qint64 kMostFailureLinesPerCount = 100;
SessionShare g_share;

// The lines of a request that runs are kept back until it has ended, when it is known whether
// they repeat or fit the log's share. A request that takes longer (a run, a dialog that waits for
// the user, the requests of other clients answered meanwhile), or the session's end, has them
// written as they come, as everything else the program does then; once the session's share is
// used up, only the session's end does: a client that runs and opens all night is counted too.
constexpr qint64 kMostKeptMs = 200;
constexpr qsizetype kMostKeptLines = 200;
struct Kept {
    QStringList lines;
    qsizetype own = 0;  // the request's own lines among them: the request, its reply, a refusal
    QStringList told;   // where the user's work went: written whatever the share
    qint64 since = 0;
    bool writing = false;      // no longer kept back: written as they come
    bool requestTold = false;  // past the share: its request line went before a failure of it
    qint64 written = 0;        // the bytes of the lines written as they came
    qint64 dropped = 0;        // lines past the most kept of a request that is to be counted
};
// The requests running, the innermost last (one may run within another's wait).
QList<Kept*> g_kept;

// Count lines are written as they come, whatever is kept.
bool g_writingCount = false;
// The request's own line (itself, its reply, its refusal of what it was sent): counted with it,
// whatever it says.
bool g_requestsOwnLine = false;

void logCounted(const QString& line) {
    if (g_budget.since < 0) {
        g_budget.since = repeatClock();
    }
    g_budget.written += SessionLogLineBytes(line);
    g_share.written += SessionLogLineBytes(line);
    g_writingCount = true;
    LogLine(line);
    g_writingCount = false;
}

void writeRepeats(const QString& text, const Repeat& r, qint64 now) {
    if (r.count > 0) {
        // The reply and the request both named: a request such as 3 has a number for a reply too.
        logCounted(QStringLiteral("AutoQX request repeated %1 more time(s) in %2 s, each with the "
                                  "same reply: ")
                       .arg(r.count)
                       .arg(std::max<qint64>(1, (now - r.since + 500) / 1000)) +
                   r.reply + QStringLiteral(" (request: ") + text + QLatin1Char(')'));
    }
}

// Before another line of the log: the repeats counted so far are told first, and counting goes
// on from there.
void writeCountsBeforeOtherLine() {
    if (g_writingCount) {
        return;
    }
    const qint64 now = repeatClock();
    for (auto it = g_repeats.begin(); it != g_repeats.end(); ++it) {
        writeRepeats(it.key(), it.value(), now);
        if (it->count > 0) {
            it->count = 0;
            it->since = now;
        }
    }
}

// Every request running has its lines written from now on, those kept so far first.
void stopKeeping() {
    if (std::none_of(g_kept.cbegin(), g_kept.cend(), [](const Kept* k) { return !k->writing; })) {
        return;
    }
    writeCountsBeforeOtherLine();
    for (Kept* k : std::as_const(g_kept)) {
        if (!k->writing) {
            k->writing = true;
            for (const QString& line : std::as_const(k->lines)) {
                LogLine(line);
            }
            if (k->dropped > 0) {
                LogLine(QStringLiteral("AutoQX: %1 more line(s) of this request were not kept "
                                       "(the session's share of the log for requests is used up)")
                            .arg(k->dropped));
            }
        }
    }
}

bool onProgramThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

bool beforeLogLine(const QString& text, bool closing) {
    // Only the program's own thread runs requests and counts them.
    if (g_writingCount || !onProgramThread()) {
        return true;
    }
    // The user's own lines are no request's: written as they come, and not held to the requests'
    // share. Before the share, the request's lines kept so far go first, as for a request that
    // waits. Past it, a failure (a sweep stopped by a full disk, settings not saved) is written
    // too, not counted away with its request.
    if (!closing &&
        (LinesAreUsersOwn() || (g_share.cut && !g_requestsOwnLine && LineMustBeWritten(text)))) {
        if (!g_share.cut) {
            stopKeeping();
        } else if (!LinesAreUsersOwn()) {
            // A client that fails the same way all night is still held to a bound.
            const qint64 now = repeatClock();
            if (g_share.failuresSince < 0 || now - g_share.failuresSince >= kCutCountEveryMs) {
                g_share.failuresSince = now;
                g_share.failuresWritten = 0;
                g_share.failuresTold.clear();
            }
            // The request's own line is counted with it, but a failure alone names no file.
            Kept* k = g_kept.isEmpty() ? nullptr : g_kept.last();
            const QString request =
                k != nullptr && !k->lines.isEmpty() && k->lines.first().startsWith(kRequestLine)
                    ? k->lines.first()
                    : QString();
            const QString told = request + QLatin1Char('\n') + text;
            if (g_share.failuresTold.contains(told)) {
                ++g_share.failuresRepeated;
                return false;
            }
            if (g_share.failuresWritten >= kMostFailureLinesPerCount) {
                ++g_share.failuresNotWritten;
                return false;
            }
            ++g_share.failuresWritten;
            g_share.failuresTold.insert(told);
            writeCountsBeforeOtherLine();
            if (!request.isEmpty() && !k->requestTold) {
                k->requestTold = true;
                const QScopedValueRollback counting(g_writingCount, true);
                LogLine(request);
            }
            return true;
        }
        writeCountsBeforeOtherLine();
        return true;
    }
    if (!g_kept.isEmpty() && !g_kept.last()->writing) {
        Kept& k = *g_kept.last();
        if (closing || boxWait() == BoxWait::SessionEnd ||
            (!g_share.cut &&
             (repeatClock() - k.since > kMostKeptMs || k.lines.size() >= kMostKeptLines))) {
            stopKeeping();
        } else if (k.lines.size() >= kMostKeptLines) {
            ++k.dropped;
            return false;
        } else {
            k.lines << text;
            return false;
        }
    }
    if (!g_kept.isEmpty()) {
        g_kept.last()->written += SessionLogLineBytes(text);
    }
    if (!closing) {
        writeCountsBeforeOtherLine();
    }
    return true;
}

void flushBudget(bool everything, qint64 now) {
    if (g_budget.since < 0 || (!everything && now - g_budget.since < kRepeatWindowMs)) {
        return;
    }
    if (g_budget.left > 0) {
        g_writingCount = true;
        LogLine(QStringLiteral("AutoQX: %1 more request(s) in %2 s not written one by one (the "
                               "log keeps the first %3 bytes of requests of every %4 s%5)")
                    .arg(g_budget.left)
                    .arg(std::max<qint64>(1, (now - g_budget.since + 500) / 1000))
                    .arg(kMostBytesPerWindow)
                    .arg(kRepeatWindowMs / 1000)
                    .arg(g_budget.actingLeft
                             ? QStringLiteral(", %1 bytes of those that made it tell more")
                                   .arg(kMostActingBytesPerWindow)
                             : QString()));
        g_writingCount = false;
    }
    g_budget = Budget{};
}

// Writes the counts of the requests whose window has passed (all with everything) and forgets
// them.
void flushRepeats(bool everything) {
    const qint64 now = repeatClock();
    for (auto it = g_repeats.begin(); it != g_repeats.end();) {
        if (everything || now - it->since >= kRepeatWindowMs) {
            writeRepeats(it.key(), it.value(), now);
            it = g_repeats.erase(it);
        } else {
            ++it;
        }
    }
}

void flushCut(bool everything, qint64 now) {
    if (g_share.count == 0 || (!everything && now - g_share.since < kCutCountEveryMs)) {
        return;
    }
    QStringList replies;
    for (auto it = g_share.replies.cbegin(); it != g_share.replies.cend(); ++it) {
        replies << it.key() + QStringLiteral(" x%1").arg(it.value());
    }
    g_writingCount = true;
    LogLine(QStringLiteral("AutoQX: %1 more request(s) in %2 s not written one by one (the "
                           "session's share of the log for requests is used up); their replies: ")
                .arg(g_share.count)
                .arg(std::max<qint64>(1, (now - g_share.since + 500) / 1000)) +
            replies.join(QStringLiteral(", ")) +
            (g_share.dropped > 0
                 ? QStringLiteral("; %1 more line(s) of theirs, past the first %2 of a request, "
                                  "were dropped")
                       .arg(g_share.dropped)
                       .arg(kMostKeptLines)
                 : QString()) +
            (g_share.failuresNotWritten > 0
                 ? QStringLiteral("; %1 line(s) of their failures past the first %2 a minute "
                                  "were not written")
                       .arg(g_share.failuresNotWritten)
                       .arg(kMostFailureLinesPerCount)
                 : QString()) +
            (g_share.failuresRepeated > 0
                 ? QStringLiteral("; %1 line(s) of their failures, each the same as one written "
                                  "before in the same minute, were not written again")
                       .arg(g_share.failuresRepeated)
                 : QString()));
    g_writingCount = false;
    g_share.count = 0;
    g_share.dropped = 0;
    g_share.failuresNotWritten = 0;
    g_share.failuresRepeated = 0;
    g_share.replies.clear();
    g_share.since = -1;
}

// The log tells that from here on requests are counted, after the counts kept so far.
void cutShare() {
    if (g_share.cut) {
        return;
    }
    g_share.cut = true;
    flushRepeats(true);
    flushBudget(true, repeatClock());
    g_writingCount = true;
    LogLine(QStringLiteral("AutoQX: the requests of this session have written %1 bytes to the "
                           "log, their share: from here on they are not written one by one but "
                           "counted with their replies, a line every %2 s")
                .arg(g_share.written)
                .arg(kCutCountEveryMs / 1000));
    g_writingCount = false;
}

// A request past the session's share: counted by its reply.
void countPastShare(const QString& reply) {
    const qint64 now = repeatClock();
    cutShare();
    if (g_share.since < 0) {
        g_share.since = now;
    }
    ++g_share.count;
    // A number as such; a text (a folder, a time) varies and would make every count a line.
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,9}$"));
    QString key = reply.isEmpty()                  ? QStringLiteral("none")
                  : number.match(reply).hasMatch() ? reply
                                                   : QStringLiteral("a text");
    if (!g_share.replies.contains(key) && g_share.replies.size() >= kMostCountedReplies) {
        key = QStringLiteral("other");
    }
    ++g_share.replies[key];
}

void logWhereUsersWorkWent(const QString& line) {
    if (!g_kept.isEmpty()) {
        g_kept.last()->told << line;
    }
    LogLine(line);
}

qint64 linesBytes(const QStringList& lines) {
    qint64 bytes = 0;
    for (const QString& line : lines) {
        bytes += SessionLogLineBytes(line);
    }
    return bytes;
}

}  // namespace

qint64 AutoRequestRepeatWindowMs() {
    return kRepeatWindowMs;
}

bool AutoRequestRepeatsPending() {
    return g_budget.left > 0 || g_share.count > 0 ||
           std::any_of(g_repeats.cbegin(), g_repeats.cend(),
                       [](const Repeat& r) { return r.count > 0; });
}

void FlushAutoRequestRepeats(bool all) {
    flushRepeats(all);
    flushBudget(all, repeatClock());
    flushCut(all, repeatClock());
}

void setAutoRequestLogShare(qint64 bytes) {
    g_share = SessionShare{};
    g_share.most = bytes > 0 ? bytes : kMostRequestBytesPerSession;
}

void HandleAutoRequest(const QString& request, QString& reply, bool userDialogOpen,
                       const AutoReplySent& sent) {
    reply.clear();
    const QString whole = request.trimmed();
    const QString text = whole.left(kMostRequestChars);
    if (text.isEmpty()) {
        return;
    }
    static const bool hooked = [] {
        setBeforeLogLine(&beforeLogLine);
        return true;
    }();
    (void)hooked;
    // One that runs within another's wait: that one waits, and its lines go as they come (past
    // the share, both are counted).
    if (!g_share.cut) {
        stopKeeping();
    }
    FlushAutoRequestRepeats();
    if (g_budget.since < 0) {
        g_budget.since = repeatClock();
    }
    Kept kept;
    kept.since = repeatClock();
    // Nothing else may go on meanwhile for its lines to be kept: a request that waits has them
    // written once it has waited a moment.
    QTimer waited;
    waited.setSingleShot(true);
    QObject::connect(&waited, &QTimer::timeout, [] {
        if (!g_share.cut) {
            stopKeeping();
        }
    });
    if (QCoreApplication::instance() != nullptr) {
        waited.start(static_cast<int>(kMostKeptMs));
    }
    g_kept << &kept;
    {
        const auto unkeep = qScopeGuard([&kept] {
            g_kept.removeLast();
            // A request that failed on its way: what it wrote is told, not kept for a count.
            if (std::uncaught_exceptions() > 0 && !kept.writing) {
                for (const QString& line : std::as_const(kept.lines)) {
                    LogLine(line);
                }
            }
        });
        // A request may run within another's wait: each tells its own caller's reply.
        const AutoReplySent outer = std::exchange(g_sent, sent);
        const auto restore = qScopeGuard([&] { g_sent = outer; });
        runRequest(text, whole.size() > text.size(), reply, userDialogOpen,
                   [&kept](const QString& line) {
                       ++kept.own;
                       const QScopedValueRollback own(g_requestsOwnLine, true);
                       LogLine(line);
                   });
    }
    waited.stop();
    // Its record is looked up once it has run: the requests of other clients answered while it
    // ran and the session end change the records meanwhile.
    const auto seen = g_repeats.find(text);
    // Written whole (unless its lines went as they came), after the count of its repeats so far.
    const auto writeWhole = [&] {
        if (seen != g_repeats.end()) {
            writeRepeats(text, *seen, repeatClock());
            g_repeats.erase(seen);
        }
        if (!kept.writing) {
            for (const QString& line : std::as_const(kept.lines)) {
                LogLine(line);
            }
        }
    };
    // It took its time or ran beside others: written whole (as it went), and not one to count;
    // the requests after it are counted once the share is used up.
    const qint64 bytes = linesBytes(kept.lines) + kept.written;
    if (kept.writing) {
        writeWhole();
        g_share.written += bytes;
        if (g_share.written > g_share.most) {
            cutShare();
        }
        return;
    }
    if (g_share.cut || g_share.written + bytes > g_share.most) {
        // Where the user's work went is told whatever the share, after the line that says
        // requests are counted from here on.
        cutShare();
        for (const QString& line : std::as_const(kept.told)) {
            logCounted(line);
        }
        g_share.dropped += kept.dropped;
        countPastShare(reply);
        return;
    }
    if (!kept.told.isEmpty()) {
        writeWhole();
        g_share.written += bytes;
        return;
    }
    // One that carried out a command again (its "MM" lines: a description opened once more) is
    // written again, or the log would have the requests after it change what it had before; one
    // that only answered, or was refused alike, is a repeat.
    const bool ranCommand =
        std::any_of(kept.lines.cbegin(), kept.lines.cend(),
                    [](const QString& line) { return line.startsWith(QLatin1String("MM ")); });
    if (seen != g_repeats.end() && seen->lines == kept.lines && !ranCommand) {
        ++seen->count;
        return;
    }
    const bool acted = kept.lines.size() > kept.own;
    if (g_budget.written + bytes > (acted ? kMostActingBytesPerWindow : kMostBytesPerWindow)) {
        ++g_budget.left;
        g_budget.actingLeft = g_budget.actingLeft || acted;
        return;
    }
    writeWhole();
    g_budget.written += bytes;
    g_share.written += bytes;
    if (g_repeats.size() >= kMostRepeatKinds) {
        flushRepeats(true);
    }
    g_repeats.insert(text, Repeat{kept.lines, repeatClock(), 0, reply});
}

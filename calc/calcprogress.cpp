#include "calc/calcprogress.h"

#include "calc/calcengines.h"
#include "calc/memoryplan.h"
#include "calc/processrunner.h"
#include "calc/rundriver.h"
#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "platform/childprocess.h"
#include "platform/commandline.h"
#include "platform/pipes.h"
#include "state/calcstate.h"
#include "state/resultstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A slot folder the program makes and marks, so that the sweep's clean-up may remove it; one left
// unmarked by an older session is used but kept.

bool g_busy = false;

// Ends an engine the program started and still holds. True when it was running and has ended: it
// could not take its solver folder away, which goes once the runs ahead have ended too.
bool endEngine(int32_t& handle) {
    if (handle == 0) {
        return false;
    }
    int32_t result = 0;
    ProcessRunner::TerminateChild(handle, result);
    bool ended = false;
    bool failed = false;
    ProcessRunner::PollProcess(handle, ended, 2000, failed);
    handle = 0;
    return ended;
}

constexpr int kLauncherFirstWaitMs = 50;

bool sweepIsSWR() {
    return BitIsSet(changeState().SweepFlags, 1);
}

QString sweepKind() {
    return sweepIsSWR() ? QStringLiteral("SWR") : QStringLiteral("Frequency");
}

// Where a step prepared ahead of its turn shows its progress: nowhere.
class QuietProgressView : public CalcProgressView {
public:
    void setOperation(int, const QString&, bool, bool) override {}
    void setProgress(int, int, bool) override {}
    void setFrequencyText(const QString&) override {}
    void setSDCVisible(bool) override {}
    void setOOCVisible(bool) override {}
    void startPollTimer(int) override {}
    void stopPollTimer() override {}
    bool pollTimerActive() const override { return false; }
    void closeWindow() override {}
};

// The progress text as a 32-bit integer; error 13 when it is no number.
int32_t progressValue(const QString& text) {
    double v = 0;
    if (!ParseDotNumber(text.trimmed(), v) && !ParseLocalNumber(text.trimmed(), v)) {
        raiseError(vberr::TypeMismatch);
    }
    return CLng(v);
}

}  // namespace

bool& calcBusyMarker() {
    return g_busy;
}

CalcProgress::CalcProgress(CalcProgressView& view)
    : m_view(view), m_quietView(std::make_unique<QuietProgressView>()) {
    m_channels.setProgressHandler([this](const QString& line) { progressText(line); });
    m_channels.setDataHandler([this](const QString& line) { dataText(line); });
}

CalcProgress::~CalcProgress() {
    stopWatches();
    endRunsAhead();
    endLauncher();
    // A window never leaves an engine behind, nor the folder it worked in.
    if (endEngine(m_handle)) {
        removeLeftEngineFolders(startValues().engineWorkFolder);
    }
    m_channels.close();
    closeAbortPipe();
}

const std::array<QString, 18>& CalcProgress::stageTexts() {
    static const std::array<QString, 18> texts = {
        QString(),
        QStringLiteral("Ground calculations complete"),
        QStringLiteral("Ground calculations. . ."),
        QStringLiteral("Ground calculations (2 of 2). . ."),
        QStringLiteral("Impedance calculations complete"),
        QStringLiteral("Calculating impedances. . ."),
        QStringLiteral("Current calculations complete"),
        QStringLiteral("Calculating currents. . ."),
        QString(),
        QStringLiteral("Processing data saved to disk. . ."),
        QStringLiteral("Calculating far field pattern. . ."),
        QStringLiteral("Calculating near field pattern. . ."),
        QStringLiteral("Current calculation: Factor complete"),
        QStringLiteral("Current calculation: Solve complete"),
        QStringLiteral("Calculating currents: Factoring. . ."),
        QStringLiteral("Calculating currents: Solving. . ."),
        QStringLiteral("Checking geometry. . ."),
        QStringLiteral("Geometry check complete"),
    };
    return texts;
}

int32_t CalcProgress::pollIntervalFor(int32_t segments, bool realNonMininec) {
    float n = static_cast<float>(segments);
    if (realNonMininec) {
        n = static_cast<float>(CLng(static_cast<double>(n * 1.4f)));
    }
    const float q = n / 1000.0f;
    const float ms = std::max(10.0f, std::min(1000.0f, q * q * 1000.0f));
    return CLng(static_cast<double>(ms));
}

void CalcProgress::prepare(bool sweep, bool optimise) {
    m_sweep = sweep;
    m_optimise = optimise;
    m_cancelled = false;
    m_curLine = 0;
    m_engineError = false;
    m_mouseCancel = false;
    m_external = CEHasCapability(capExternal);
    m_layout = 1;
    if (!m_external && CountEngineNetworks(0, 0) > 0) {
        m_layout = 2;
    }
    m_savedBusy = g_busy;
    g_busy = true;
}

QString CalcProgress::abortQuestion() {
    return QStringLiteral("Do you really want to abort the calculations?");
}

bool CalcProgress::sweepLineShown() const {
    return m_sweep && runDriverState().RunPhase == 2 && calcState().SweepStepCount > 0;
}

void CalcProgress::resetProgressLines() {
    // From the second step on line 1 shows the steps done.
    const int first = sweepLineShown() ? 2 : 1;
    for (int t = first; t <= 5; ++t) {
        m_view.setOperation(t, QString(), false, false);
        m_view.setProgress(t, 0, false);
    }
    m_curLine = 0;
}

void CalcProgress::activate() {
    if (m_activated) {
        return;
    }
    m_activated = true;
    RunDriverState& st = runDriverState();
    st.RunPhase = 0;
    if (m_sweep) {
        st.RunPhase = 1;
        LogLine(QStringLiteral("Beginning ") +
                (sweepIsSWR() ? QStringLiteral("SWR") : QStringLiteral("frequency")) +
                QStringLiteral(" sweep ") + QString::number(calcState().SweepOptions));
        runDriverPort().BeginSweep();
        runDriverPort().SetSweepStepFrequency();
    }
    m_dataHeader = -1;
    m_firstRun = true;
    bool ask = false;
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.ReservedSegs = PlanRunMemory(ask);
    s.IRNGFCount = CalcIRNGF();
    if (st.ExtSweepBar) {
        m_view.setProgress(1, 0, true);
        m_view.setOperation(1, sweepKind() + QStringLiteral(" Sweep Progress"), true, true);
    }
    StartRun(*this, 0, m_sweep || m_optimise);
    m_firstRun = false;
    if (m_left) {
        return;
    }
    if (m_handle != 0) {
        SetPollInterval();
        if (m_sweep && !m_external) {
            m_engines = SweepEngineCount(calcState().SweepStepCount);
            m_passedSlots.clear();
            m_slotsRemoved = false;
            if (m_engines > 1) {
                LogLine(QStringLiteral("Sweep steps run %1 at a time").arg(m_engines));
            } else {
                endLauncher();  // no step starts ahead
            }
            launchAhead();
        }
    }
    if (!m_view.pollTimerActive()) {
        if (m_sweep) {
            runDriverPort().FinishSweepStep();
            LogLine(sweepKind() + QStringLiteral(" sweep complete: *** DataStatus = %1")
                                      .arg(calcResults().DataStatus));
        }
        leave();
    }
}

void CalcProgress::SetPollInterval() {
    const Description& d = curDesc();
    const int32_t n = SumWireSegs(d.DescRecord.NWires, d.WireSegs);
    m_view.startPollTimer(pollIntervalFor(
        n,
        IsRealNonMininecGnd(d.DescRecord.GroundLetter.text(), d.DescRecord.AnalysisLetter.text())));
}

QString CalcProgress::openRunChannels(bool withoutPipe, int32_t& progress, int32_t& abortRead,
                                      int32_t& data) {
    CalcResults& r = calcResults();
    if (m_preparing != nullptr) {
        // A step ahead shows no progress; it gets its own stop channel.
        progress = NoChannelFd;
        data = NoChannelFd;
        abortRead = NoChannelFd;
        if (!withoutPipe) {
            AbortPipe::OpenPipe(m_preparing->abortRead, m_preparing->abortWrite, 0);
            if (m_preparing->abortRead != 0) {
                abortRead = AbortPipeFd;
            }
        }
        return QString();
    }
    closeAbortPipe();
    // Let go after a run that found no descriptors; taken again once there are some to spare.
    platform::holdDescriptorReserve();
    int error = 0;
    progress = NoChannelFd;
    data = NoChannelFd;
    abortRead = NoChannelFd;
    if (m_channels.open(error)) {
        progress = ProgressChannelFd;
        data = DataChannelFd;
    } else {
        LogLine(QStringLiteral("*** Engine channels not opened, error %1").arg(error));
        // Without them the engine's progress, and its end, would never be seen.
        return QString::fromLocal8Bit(std::strerror(error));
    }
    if (!withoutPipe) {
        int32_t readEnd = 0;
        int32_t writeEnd = 0;
        AbortPipe::OpenPipe(readEnd, writeEnd, 0);
        r.AbortReadHandle = readEnd;
        r.AbortWriteHandle = writeEnd;
        if (readEnd != 0) {
            abortRead = AbortPipeFd;
        }
    }
    return QString();
}

bool CalcProgress::StartEngine(const QString& exe, const QString& args, int32_t priority,
                               const QString& folder, bool show) {
    CalcResults& r = calcResults();
    const QString work = folder.isEmpty() ? startValues().engineWorkFolder : folder;
    if (m_preparing != nullptr) {
        // Starting a process waits until it runs the engine program, which takes milliseconds
        // on a busy machine: the steps ahead start side by side while the next one is prepared.
        // A step that cannot start now is started in its turn, which tells the user.
        ChildChannels own;
        own.abortRead = m_preparing->abortRead != 0 ? m_preparing->abortRead : -1;
        const int32_t abortRead = m_preparing->abortRead;
        // The first step ahead waits a little for the launcher, which is then mostly ready.
        const int wait = m_launcherAsked ? 0 : kLauncherFirstWaitMs;
        m_launcherAsked = true;
        if (m_launcher && m_launcher->ready(kLauncherHello, wait)) {
            std::vector<platform::FdMapping> fds;
            if (own.abortRead >= 0) {
                fds.push_back({own.abortRead, AbortPipeFd});
            }
            int error = 0;
            const int32_t handle = m_launcher->launch(
                QFile::encodeName(ProcessRunner::workingFolder(exe, work)).toStdString(), fds,
                error);
            if (handle != 0) {
                AbortPipe::ClosePipeHandle(abortRead);
                std::promise<int32_t> started;
                started.set_value(handle);
                m_preparing->starting = started.get_future();
                r.DataStatus = 0;
                return true;
            }
            LogLine(QStringLiteral("*** Sweep engine launcher failed, error %1").arg(error));
        }
        if (m_launcher && m_launcher->failed()) {
            endLauncher();
        }
        m_preparing->starting =
            std::async(std::launch::async, [exe, args, work, priority, show, own, abortRead] {
                int32_t handle = 0;
                int32_t lastError = 0;
                int32_t timeoutCode = 0;
                ProcessRunner::StartProcess(exe, args, handle, false, false, work, -1, -1, priority,
                                            lastError, timeoutCode, show, own);
                if (abortRead != 0) {
                    AbortPipe::ClosePipeHandle(abortRead);
                }
                return handle;
            });
        r.DataStatus = 0;
        return true;
    }
    ChildChannels channels;
    if (!m_external) {
        channels = m_channels.childChannels(r.AbortReadHandle != 0 ? r.AbortReadHandle : -1);
    }
    int32_t handle = 0;
    int32_t lastError = 0;
    int32_t timeoutCode = 0;
    ProcessRunner::StartProcess(exe, args, handle, false, false, work, -1, -1, priority, lastError,
                                timeoutCode, show, channels);
    m_channels.releaseWriteEnds();
    // The engine holds its own copy of the read end now.
    if (r.AbortReadHandle != 0) {
        AbortPipe::ClosePipeHandle(r.AbortReadHandle);
    }
    if (handle == 0) {
        // Why the start failed (a missing program, no descriptors left) is part of the message.
        MsgBox(QStringLiteral("Unable to run calculating engine ") + exe +
                   (lastError != 0
                        ? QStringLiteral(" due to '") +
                              QString::fromLocal8Bit(std::strerror(lastError)) + QLatin1Char('\'')
                        : QString()) +
                   QLatin1Char('.'),
               mb::Exclamation, QString());
        r.DataStatus = 2;
        m_channels.close();
        closeAbortPipe();
        leave();
        return false;
    }
    r.DataStatus = 0;
    m_handle = handle;
    m_cancelHandle = handle;
    m_stopSent = false;
    m_terminatedByUs = false;
    m_endSignal = 0;
    if (m_sweep && !m_external && !m_launcherTried && calcState().SweepStepCount > 1) {
        // Loads while the first steps are prepared; the steps it is not ready for yet start as
        // programs. A program that is no launcher ends without saying so.
        m_launcherTried = true;
        startLauncher(exe, priority, show);
    }
    startWatches();
    if (onEngineStarted) {
        onEngineStarted();
    }
    return true;
}

void CalcProgress::startLauncher(const QString& exe, int32_t priority, bool show) {
    // Its own folder, which the sweep's slot folders' clean-up removes with them.
    const QString folder = sweepSlotFolder(0);
    platform::ChildSpec child;
    const QByteArray line =
        QFile::encodeName(ProcessRunner::commandLine(exe, engineLauncherArgs()));
    child.program = QFile::encodeName(exe).toStdString();
    child.argv = splitWindowsCommandLine(std::string_view(line.constData(), line.size()));
    child.folder = QFile::encodeName(ProcessRunner::workingFolder(exe, folder)).toStdString();
    child.quiet = !show;
    child.niceDelta = ProcessRunner::niceForPriority(priority);
    auto launcher = std::make_unique<platform::ChildLauncher>();
    int error = 0;
    if (!makeSweepSlotFolder(folder)) {
        return;
    }
    m_launcherFolderMade = true;
    if (launcher->start(child, LauncherSocketFd, error)) {
        m_launcher = std::move(launcher);
    }
}

void CalcProgress::endLauncher() {
    m_launcher.reset();
    // Its folder goes with it: no step works there, and a sweep of one engine at a time (or one
    // ended early) never reaches the clean-up of the steps' folders.
    if (m_launcherFolderMade) {
        m_launcherFolderMade = false;
        RemoveClaimedFolder(OwnRoad::EngineFolders, sweepSlotFolder(0));
    }
}

bool CalcProgress::StartExternal(const QString& exe, const QString& args) {
    const int32_t mode = cfg().ShowConsole;
    const bool sweepOn =
        BitIsSet(calcState().SweepOptions, 0) || BitIsSet(changeState().SweepFlags, 1);
    const bool show = mode == 2 || (mode == 1 && !sweepOn);
    return StartEngine(exe, args, 0, startValues().engineWorkFolder, show);
}

bool CalcProgress::sendStopRequest() {
    const int32_t h = calcResults().AbortWriteHandle;
    int32_t written = 0;
    AbortPipe::WriteStop(StopRequest, h, written);
    if (!m_stopSent) {
        m_stopSent = true;
        m_sinceStop.start();
    }
    return written == 4;
}

void CalcProgress::closeAbortPipe() {
    CalcResults& r = calcResults();
    if (r.AbortWriteHandle != 0) {
        AbortPipe::ClosePipeHandle(r.AbortWriteHandle);
        r.AbortWriteHandle = 0;
    }
}

void CalcProgress::drainChannels() {
    if (m_channels.isOpen()) {
        m_channels.drain();
    }
}

void CalcProgress::pollTick() {
    if (m_handle != 0) {
        drainChannels();
        if (m_left || m_handle == 0) {
            return;
        }
        if (holdingForAnswer()) {
            return;
        }
        if (!runDriverState().EngineRunning && CEHasCapability(capOwnEngine)) {
            LogLine(QStringLiteral("*** QXCalc not running, calling CIT"));
        }
        bool ended = false;
        bool failed = false;
        ProcessRunner::PollProcess(m_handle, ended, 0, failed, &m_endSignal);
        if (!ended) {
            // An engine that ignores the stop request is ended after a grace period, so that the
            // window never waits for ever.
            if (m_stopSent && m_sinceStop.elapsed() >= m_stopGraceMs) {
                LogLine(QStringLiteral("*** Calculating engine did not stop; ending it"));
                int32_t result = 0;
                ProcessRunner::TerminateChild(m_handle, result);
                m_terminatedByUs = true;
                m_stopSent = false;
            }
            return;
        }
        // What the engine wrote before it ended is still handled.
        stopWatches();
        drainChannels();
        m_channels.close();
        m_view.stopPollTimer();
        runDriverState().EngineRunning = false;
        m_handle = 0;
        afterEngineEnded();
        return;
    }
    leave();
}

namespace {

// A notifier may be dropped from inside its own signal: it goes quiet now and away later.
void dropWatch(std::unique_ptr<QSocketNotifier>& watch) {
    if (watch) {
        watch->setEnabled(false);
        watch.release()->deleteLater();
    }
}

}  // namespace

void CalcProgress::startWatches() {
    stopWatches();
    auto watch = [this](int fd) {
        auto n = std::make_unique<QSocketNotifier>(static_cast<qintptr>(fd), QSocketNotifier::Read);
        QObject::connect(n.get(), &QSocketNotifier::activated, n.get(), [this] { onWatchEvent(); });
        return n;
    };
    if (m_channels.progressReadFd() >= 0) {
        m_progressWatch = watch(m_channels.progressReadFd());
    }
    if (m_channels.dataReadFd() >= 0) {
        m_dataWatch = watch(m_channels.dataReadFd());
    }
    m_exitFd = platform::openExitWatch(m_handle);
    if (m_exitFd >= 0) {
        m_exitWatch = watch(m_exitFd);
    }
}

void CalcProgress::stopWatches() {
    dropWatch(m_progressWatch);
    dropWatch(m_dataWatch);
    dropWatch(m_exitWatch);
    if (m_exitFd >= 0) {
        platform::closeFd(m_exitFd);
        m_exitFd = -1;
    }
}

void CalcProgress::onWatchEvent() {
    if (m_inWatchEvent || m_left || m_handle == 0) {
        return;
    }
    m_inWatchEvent = true;
    try {
        // A channel at its end stays readable: its notifier goes quiet.
        drainChannels();
        if (m_progressWatch && m_channels.progressReadFd() < 0) {
            dropWatch(m_progressWatch);
        }
        if (m_dataWatch && m_channels.dataReadFd() < 0) {
            dropWatch(m_dataWatch);
        }
        if (holdingForAnswer()) {
            // An engine that has ended keeps its watch readable: it waits for the answer.
            if (m_exitWatch) {
                m_exitWatch->setEnabled(false);
            }
        } else if (m_handle != 0 && !m_left) {
            pollTick();
        }
    } catch (const VBError& e) {
        m_inWatchEvent = false;
        failRun(e.number(), e.description());
    } catch (const std::exception& e) {
        m_inWatchEvent = false;
        failRun(0, QString::fromUtf8(e.what()));
    }
    m_inWatchEvent = false;
}

void CalcProgress::failRun(int32_t number, const QString& text) {
    if (m_failing) {
        return;
    }
    m_failing = true;
    const QString what = text.isEmpty() ? vbErrorText(number) : text;
    ReportError(number, what, QStringLiteral("frmCalcProgress"), QString(), QString(), fileop::None,
                m_sweep, QString(), false);
    CalcResults& r = calcResults();
    r.DataStatus = 2;
    m_engineError = true;
    try {
        // The tables may be half rebuilt: none of them counts as a result any more.
        MarkDescChanged(5, false);
        if (m_sweep && runDriverState().RunPhase != 3) {
            // A failed step ends the sweep; the files of the steps done are still written.
            runDriverState().RunPhase = 3;
            runDriverPort().FinishSweepStep();
        }
    } catch (const VBError& e) {
        LogLine(QStringLiteral("*** Error %1 while ending the failed run: ").arg(e.number()) +
                e.description());
    }
    leave();
    MsgBox(QStringLiteral("The calculation was stopped by an error: ") + what +
               QStringLiteral(" (error ") + QString::number(number) + QStringLiteral(").\r\n") +
               QStringLiteral("No results are available."),
           mb::Exclamation, QStringLiteral("Calculation Error"));
    m_failing = false;
}

void CalcProgress::endNow() {
    if (m_left) {
        return;
    }
    m_cancelled = true;
    LogLine(QStringLiteral("Calculation ended by the end of the session"));
    calcResults().DataStatus = 2;
    leave();
}

void CalcProgress::endUnbegun() {
    if (m_activated) {
        return;
    }
    if (!m_left) {
        LogLine(
            QStringLiteral("** The calculation did not begin: its window closed before its run "
                           "started"));
    }
    calcResults().DataStatus = 2;
    if (m_sweep) {
        NoteSweepNotBegun();
    }
}

void CalcProgress::afterEngineEnded() {
    RunDriverState& st = runDriverState();
    CalcState& cs = calcState();
    struct Stepping {
        bool& on;
        explicit Stepping(bool& flag) : on(flag) { on = true; }
        ~Stepping() { on = false; }
    } stepping(m_stepping);
    if (m_sweep) {
        // The engine slot this step held goes to a later step before its results are read.
        launchAhead();
        // A taken engine left its results in its own folder.
        setEngineRunFolder(m_takenFolder);
        try {
            ReturnFromQXCalc(*this, m_engineError, st.RunPhase, m_cancelled);
        } catch (...) {
            setEngineRunFolder(QString());
            m_takenFolder.clear();
            throw;
        }
        setEngineRunFolder(QString());
        m_takenFolder.clear();
        if (st.ExtSweepBar && cs.SweepStepCount > 0) {
            m_view.setProgress(1, std::min(100, cs.SweepStep * 100 / cs.SweepStepCount), true);
        }
        // A step the cancel stopped has nothing to record.
        if (!m_cancelled || calcResults().DataStatus == 0) {
            runDriverPort().FinishSweepStep();
        }
        if (m_cancelled && cs.SweepStep <= cs.SweepStepCount) {
            CancelSweep();
        }
        if (!m_cancelled && cs.SweepStep <= cs.SweepStepCount) {
            showStepsDone();
            st.RunPhase = 2;
            runDriverPort().SetSweepStepFrequency();
            StartRun(*this, 1, true);
            if (m_left) {
                return;
            }
            if (m_handle != 0) {
                SetPollInterval();
                // Engines that ended while the last step's results were taken or this step was
                // started are replaced now.
                launchAhead();
                return;
            }
        } else {
            endRunsAhead();
            st.RunPhase = 3;
            if (sweepIsSWR()) {
                MarkDescChanged(5, false);
            }
            // A sweep stopped by a failed step has said where already.
            const SweepEnd& end = lastSweepEnd();
            if (end.cancelled) {
                LogLine(sweepKind() + QLatin1Char(' ') + SweepEndText());
            } else if (!end.endedEarly()) {
                LogLine(sweepKind() + QStringLiteral(" sweep calculations complete"));
            }
        }
    } else {
        ReturnFromQXCalc(*this, m_engineError, st.RunPhase, m_cancelled);
        // Only a run that gave results is complete; a cancelled one or an output that was not
        // this run's is not.
        const int32_t status = calcResults().DataStatus;
        LogLine(m_cancelled   ? QStringLiteral("Calculations cancelled")
                : status == 0 ? QStringLiteral("Calculations complete")
                              : QStringLiteral("Calculations ended without results: *** "
                                               "DataStatus = %1")
                                    .arg(status));
    }
    leave();
}

void CalcProgress::leave() {
    RunDriverState& st = runDriverState();
    st.LastRunCancelled = m_cancelled;
    if (st.ExtSweepBar) {
        m_view.setProgress(1, 0, false);
        st.ExtSweepBar = false;
    }
    unload();
}

void CalcProgress::unload() {
    if (m_left) {
        return;
    }
    m_left = true;
    stopWatches();
    m_view.stopPollTimer();
    g_busy = m_savedBusy;
    if (!m_sweep) {
        LogLine(QStringLiteral("Post calculation operations complete"));
    }
    const bool engineEnded = endEngine(m_handle);
    // Left for good by an engine ended in its course, the listing's name would count a file the
    // user puts there later as the program's.
    SettleClaimedListing();
    m_takenFolder.clear();
    m_channels.close();
    closeAbortPipe();
    endRunsAhead();
    endLauncher();
    // An engine ended in its course (the session's end, a stop) left its solver folder: it goes
    // now, not at the next start.
    if (engineEnded) {
        removeLeftEngineFolders(startValues().engineWorkFolder);
    }
    endUnfinishedSweep();
    m_view.closeWindow();
}

void CalcProgress::endUnfinishedSweep() {
    // A sweep that leaves between its steps (an engine that could not be started, the session's
    // end) still writes the files of the steps it did, so that no older sweep's files stand for
    // this one.
    const CalcState& cs = calcState();
    if (!m_sweep || !m_activated || cs.SweepStep > cs.SweepStepCount) {
        return;
    }
    try {
        if (m_cancelled) {
            CancelSweep();
        } else {
            if (calcResults().DataStatus == 0) {
                calcResults().DataStatus = 2;
            }
            runDriverPort().FinishSweepStep();
        }
        runDriverState().RunPhase = 3;
    } catch (const VBError& e) {
        LogLine(QStringLiteral("*** Error %1 while ending the sweep: ").arg(e.number()) +
                e.description());
    }
}

void CalcProgress::cancelClicked(bool byMouse) {
    if (byMouse) {
        m_mouseCancel = true;
    }
    const bool mouse = m_mouseCancel;
    m_mouseCancel = false;
    if (m_left) {
        return;
    }
    if (m_activated && m_handle == 0 && !m_view.pollTimerActive()) {
        // No engine left to wait for: nothing else would ever close the window.
        m_cancelled = true;
        LogLine(QStringLiteral("*** Calculation cancelled with no engine running"));
        calcResults().DataStatus = 2;
        leave();
        return;
    }
    if (m_external) {
        m_cancelled = true;
        if (m_cancelHandle != 0) {
            int32_t result = 0;
            ProcessRunner::TerminateChild(m_cancelHandle, result);
            m_cancelHandle = 0;
        }
        return;
    }
    if (!mouse) {
        m_asking = true;
        // His own cancel: the question waits for him, also in a request's run.
        const UserAnswersQuestions his;
        const int answer = MsgBox(abortQuestion(), mb::YesNo | mb::Exclamation | mb::DefaultButton2,
                                  QStringLiteral("Cancel"));
        m_asking = false;
        // The run may have ended while the question was up.
        if (m_left) {
            return;
        }
        if (m_exitWatch) {
            m_exitWatch->setEnabled(true);
        }
        if (answer != mb::Yes) {
            // The sweep goes on where it was: the steps ahead held back meanwhile start now.
            if (m_sweep && !m_stepping) {
                launchAhead();
            }
            return;
        }
    }
    m_cancelled = true;
    // The steps after the current one are not kept: their engines go at once.
    endRunsAhead();
    if (!runDriverState().StopAtEngineCall) {
        sendStopRequest();
    }
}

void CalcProgress::progressText(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    try {
        const int32_t v = progressValue(text);
        if (v >= 0 && m_curLine > 0) {
            m_lastPct = v;
            m_view.setProgress(m_curLine, std::min(v, 100), true);
        } else if (v >= -29 && v <= -1) {
            selectStage(v);
        }
    } catch (const VBError& e) {
        channelError(e.number(), e.description());
    }
}

void CalcProgress::channelError(int32_t number, const QString& text) {
    calcResults().DataStatus = 2;
    m_engineError = true;
    if (!runDriverState().StopAtEngineCall) {
        sendStopRequest();
    }
    LogLine(QStringLiteral("txtPctComplete calling ShowQXCalcError"));
    ShowQXCalcError(-10, text, 0, false, number);
}

void CalcProgress::selectStage(int code) {
    const bool l2 = m_layout == 2;
    int text = 0;
    int line = 0;
    switch (code) {
        case -1:
            text = 2;
            line = 1;
            m_geomStage = false;
            break;
        case -11:
            text = 3;
            line = 1;
            m_geomStage = false;
            break;
        case -21:
            text = 16;
            line = 1;
            m_geomStage = true;
            m_geomCompletionDue = true;
            break;
        case -2:
            text = 5;
            line = 2;
            break;
        case -3:
            text = l2 ? 14 : 7;
            line = 3;
            break;
        case -24:
            if (l2) {
                text = 15;
                line = 4;
            }
            break;
        case -23:
            text = 9;
            line = 3;
            break;
        case -4:
            text = 10;
            line = l2 ? 5 : 4;
            break;
        case -14:
            text = 11;
            line = l2 ? 5 : 4;
            break;
        default:
            break;
    }
    if (line == 1 && sweepLineShown()) {
        return;  // line 1 counts the sweep's steps
    }
    if (line == 0) {
        if (m_curLine > 0) {
            m_view.setOperation(m_curLine, QString(), true, false);
            m_view.setProgress(m_curLine, 0, true);
        }
        return;
    }
    m_view.setOperation(line, stageTexts()[static_cast<std::size_t>(text)], true, false);
    m_view.setProgress(line, 0, true);
    m_curLine = line;
    if (m_curLine > 1) {
        completeLine(m_curLine - 1);
    }
}

void CalcProgress::completeLine(int line) {
    if (line == 1 && sweepLineShown()) {
        return;
    }
    const bool l2 = m_layout == 2;
    int text = 0;
    switch (line) {
        case 1:
            if (m_geomStage) {
                text = m_geomCompletionDue ? 17 : 8;
                m_geomCompletionDue = false;
            } else {
                text = 1;
            }
            break;
        case 2:
            text = 4;
            break;
        case 3:
            text = l2 ? 12 : 6;
            break;
        case 4:
            text = l2 ? 13 : 10;
            break;
        default:
            text = 10;
            break;
    }
    m_view.setOperation(line, stageTexts()[static_cast<std::size_t>(text)], true, false);
}

void CalcProgress::dataText(const QString& text) {
    RunDriverState& st = runDriverState();
    if (m_sweep && st.RunPhase != 1) {
        return;
    }
    const QString line = text.trimmed().toUpper();
    if (line.isEmpty()) {
        return;
    }
    if (m_dataHeader == -1) {
        if (line == QLatin1String("CMALLOC")) {
            m_dataHeader = 0;
        } else if (line == QLatin1String("MEMINFO1")) {
            m_dataHeader = 1;
            st.CalcDataLines.clear();
        }
    } else if (m_dataHeader == 1) {
        if (line == QLatin1String("ENDDATA")) {
            m_dataHeader = -1;
        } else {
            st.CalcDataLinesSet = true;
            st.CalcDataLines.append(line);
        }
    } else {
        m_dataHeader = -1;
    }
}

void CalcProgress::showStepsDone() {
    const CalcState& cs = calcState();
    if (cs.SweepStepCount <= 0) {
        return;
    }
    const int done = std::clamp(cs.SweepStep - 1, 0, cs.SweepStepCount);
    m_view.setOperation(
        1,
        sweepKind() +
            QStringLiteral(" Sweep Progress: step %1 of %2").arg(done).arg(cs.SweepStepCount),
        true, true);
    m_view.setProgress(1, done * 100 / cs.SweepStepCount, true);
}

void CalcProgress::launchAhead() {
    if (m_engines <= 1 || m_cancelled || m_left) {
        return;
    }
    const CalcState& cs = calcState();
    // The step whose engine runs now counts among the engines; so does its folder. A step done
    // ahead keeps its folder until its turn, but its engine slot is free for the next step.
    // A step whose results are being taken, or which is being started in its turn, is not
    // started ahead.
    const bool running = m_handle != 0;
    int32_t busy = running ? 1 : 0;
    for (const SweepAheadRun& r : m_ahead) {
        busy += r.ended ? 0 : 1;
    }
    // Steps done ahead wait for their turn with their folders: a few per engine keep the engines
    // busy while results are taken, and more would only fill the disk and slow every start.
    const std::size_t aheadLimit = static_cast<std::size_t>(m_engines) * 3;
    const int32_t first = running || m_stepping ? cs.SweepStep + 1 : cs.SweepStep;
    for (int32_t step = first;
         step <= cs.SweepStepCount && busy < m_engines && m_ahead.size() < aheadLimit; ++step) {
        if (std::any_of(m_ahead.begin(), m_ahead.end(),
                        [step](const SweepAheadRun& r) { return r.step == step; })) {
            continue;
        }
        QString folder;
        const int32_t slotCount = m_engines + cs.SweepStepCount;
        for (int32_t slot = 1; slot <= slotCount && folder.isEmpty(); ++slot) {
            const QString f = sweepSlotFolder(slot);
            const bool used = f == m_takenFolder || m_passedSlots.contains(f) ||
                              std::any_of(m_ahead.begin(), m_ahead.end(),
                                          [&f](const SweepAheadRun& r) { return r.folder == f; });
            if (!used) {
                folder = f;
            }
        }
        if (folder.isEmpty()) {
            break;
        }
        const std::size_t before = m_ahead.size();
        prepareAhead(step, folder);
        if (m_ahead.size() > before) {
            ++busy;
        } else if (!IsRemovableOwnFolder(folder)) {
            // A folder the program did not make (or a file by its name) that refused the step:
            // the step goes to the next name, and this one is left alone for the rest of the
            // sweep rather than tried again at every step.
            m_passedSlots << folder;
            LogLine(QStringLiteral("Sweep step folder ") + folder +
                    QStringLiteral(" is not used for the rest of this sweep: not a folder the "
                                   "program made, and the step could not start in it"));
            --step;
        }
    }
    settleStarts();
}

void CalcProgress::watchRunAhead(SweepAheadRun& run) {
    run.exitFd = platform::openExitWatch(run.handle);
    if (run.exitFd < 0) {
        return;  // without a process descriptor the step's slot is refilled in its turn
    }
    run.exitWatch =
        std::make_unique<QSocketNotifier>(static_cast<qintptr>(run.exitFd), QSocketNotifier::Read);
    const int32_t step = run.step;
    QObject::connect(run.exitWatch.get(), &QSocketNotifier::activated, run.exitWatch.get(),
                     [this, step] { runAheadEnded(step); });
}

void CalcProgress::runAheadEnded(int32_t step) {
    const auto it = std::find_if(m_ahead.begin(), m_ahead.end(),
                                 [step](const SweepAheadRun& r) { return r.step == step; });
    if (it == m_ahead.end() || it->ended) {
        return;
    }
    it->ended = true;
    dropWatch(it->exitWatch);
    platform::closeFd(it->exitFd);
    it->exitFd = -1;
    // Its results are taken in its turn; its engine slot goes to the next step now, unless a
    // step is being taken or started (this may be a dialog's event loop inside it).
    if (m_stepping || m_preparing != nullptr || m_inWatchEvent || m_left || m_cancelled ||
        holdingForAnswer()) {
        return;
    }
    try {
        launchAhead();
    } catch (const VBError& e) {
        failRun(e.number(), e.description());
    } catch (const std::exception& e) {
        failRun(0, QString::fromUtf8(e.what()));
    }
}

void CalcProgress::prepareAhead(int32_t step, const QString& folder) {
    if (!makeSweepSlotFolder(folder)) {
        return;
    }
    SweepAheadRun run;
    run.step = step;
    run.folder = folder;
    {
        SweepStateSnapshot saved;
        m_preparing = &run;
        setEngineRunFolder(folder);
        try {
            runDriverState().RunPhase = 2;
            calcState().SweepStep = step;
            runDriverPort().SetSweepStepFrequency();
            StartRun(*this, 1, true);
        } catch (const VBError& e) {
            LogLine(QStringLiteral("*** Sweep step %1 not prepared ahead: ").arg(step) +
                    e.description());
        }
        m_preparing = nullptr;
        setEngineRunFolder(QString());
        saved.restore();
    }
    if (run.starting.valid() && !run.input.isEmpty()) {
        // Watched once it has started (settleStarts).
        m_ahead.push_back(std::move(run));
    } else {
        endRunAhead(run);
    }
}

void CalcProgress::settleStarts() {
    for (auto it = m_ahead.begin(); it != m_ahead.end();) {
        if (it->starting.valid()) {
            it->handle = it->starting.get();
            if (it->handle == 0) {
                endRunAhead(*it);
                it = m_ahead.erase(it);
                continue;
            }
            watchRunAhead(*it);
        }
        ++it;
    }
}

bool CalcProgress::takeRunAhead(const CalcInputData& data) {
    if (m_preparing != nullptr) {
        m_preparing->input = comparableInput(data);
        m_preparing->runId = data.runId();
        return false;
    }
    if (!m_sweep || m_ahead.empty()) {
        return false;
    }
    settleStarts();
    const int32_t step = calcState().SweepStep;
    const auto it = std::find_if(m_ahead.begin(), m_ahead.end(),
                                 [step](const SweepAheadRun& r) { return r.step == step; });
    if (it == m_ahead.end()) {
        return false;
    }
    SweepAheadRun run = std::move(*it);
    m_ahead.erase(it);
    // From now on the window's own watch follows this engine.
    dropWatch(run.exitWatch);
    if (run.exitFd >= 0) {
        platform::closeFd(run.exitFd);
        run.exitFd = -1;
    }
    if (run.input != comparableInput(data)) {
        LogLine(QStringLiteral("Sweep step %1 was started with another input; it runs again")
                    .arg(step));
        endRunAhead(run);
        return false;
    }
    CalcResults& r = calcResults();
    // The channels and the pipe opened for this step are not needed: the engine has its own.
    m_channels.close();
    closeAbortPipe();
    if (r.AbortReadHandle != 0) {
        AbortPipe::ClosePipeHandle(r.AbortReadHandle);
    }
    r.AbortReadHandle = run.abortRead;
    r.AbortWriteHandle = run.abortWrite;
    r.RunId = run.runId;
    r.DataStatus = 0;
    m_handle = run.handle;
    m_cancelHandle = run.handle;
    m_stopSent = false;
    m_terminatedByUs = false;
    m_takenFolder = run.folder;
    startWatches();
    if (onEngineStarted) {
        onEngineStarted();
    }
    return true;
}

void CalcProgress::endRunAhead(SweepAheadRun& run) {
    if (run.starting.valid()) {
        run.handle = run.starting.get();
    }
    dropWatch(run.exitWatch);
    if (run.exitFd >= 0) {
        platform::closeFd(run.exitFd);
        run.exitFd = -1;
    }
    if (run.handle != 0) {
        int32_t result = 0;
        ProcessRunner::TerminateChild(run.handle, result);
        bool ended = false;
        bool failed = false;
        ProcessRunner::PollProcess(run.handle, ended, 2000, failed);
        run.handle = 0;
    }
    if (run.abortWrite != 0) {
        AbortPipe::ClosePipeHandle(run.abortWrite);
        run.abortWrite = 0;
    }
}

void CalcProgress::endRunsAhead() {
    for (SweepAheadRun& run : m_ahead) {
        endRunAhead(run);
    }
    m_ahead.clear();
    // Once a sweep: each pass says again of every folder of the user's that it stays.
    if (m_engines > 1 && m_takenFolder.isEmpty() && m_handle == 0 && !m_slotsRemoved) {
        m_slotsRemoved = true;
        removeSweepSlotFolders(m_engines, m_passedSlots);
    }
}

#pragma once

#include "calc/enginechannels.h"
#include "calc/sweepahead.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {
class ChildLauncher;
}

// What the progress window shows; the window implements it. Lines are 1..5.
class CalcProgressView {
public:
    virtual ~CalcProgressView() = default;
    virtual void setOperation(int line, const QString& text, bool visible, bool bold) = 0;
    virtual void setProgress(int line, int value, bool visible) = 0;
    virtual void setFrequencyText(const QString& text) = 0;
    virtual void setSDCVisible(bool on) = 0;
    virtual void setOOCVisible(bool on) = 0;
    virtual void startPollTimer(int ms) = 0;
    virtual void stopPollTimer() = 0;
    virtual bool pollTimerActive() const = 0;
    // The window leaves (once), and with it the question whether to stop when that is still up.
    virtual void closeWindow() = 0;
};

// The logic of the calculation progress window for one calculation or one whole sweep: the
// engine's start, its progress and data channels, the poll of the process, the stop request and
// the hand-over to the result reading.
class CalcProgress {
public:
    explicit CalcProgress(CalcProgressView& view);
    ~CalcProgress();
    CalcProgress(const CalcProgress&) = delete;
    CalcProgress& operator=(const CalcProgress&) = delete;

    // Stage texts 1..17.
    static const std::array<QString, 18>& stageTexts();
    // Interval of the poll timer in ms for n segments (n taken 1.4 times over a real ground that
    // is not of the MININEC type).
    static int32_t pollIntervalFor(int32_t segments, bool realNonMininec);

    // Before the window shows: the sweep and optimiser flags, the layout for own engines.
    void prepare(bool sweep, bool optimise);
    int layout() const { return m_layout; }
    bool isExternal() const { return m_external; }

    // The window's events.
    void activate();
    void pollTick();
    void cancelClicked(bool byMouse);
    void progressText(const QString& text);
    void dataText(const QString& text);
    // Leaves the window: channels and pipe closed, a running engine ended.
    void unload();
    // Ends the run on an error met while the window works (starting a step, reading or arranging
    // the results): logged, the engine ended, the window gone, the results stale, the user told.
    void failRun(int32_t number, const QString& text);
    // Ends the run at once, as when the session ends: no question, the engine ended.
    void endNow();
    // After the window has closed: when it closed before its run began (its loop could not
    // turn, the program ending), the run counts as failed, so that what the last run left
    // does not pass for this one's results.
    void endUnbegun();

    // For the run driver. While a step is prepared ahead, nothing of it shows.
    CalcProgressView& view() { return m_preparing != nullptr ? *m_quietView : m_view; }
    void resetProgressLines();
    // Opens the channels (and, unless withoutPipe, the abort pipe) of an own-engine run; the
    // descriptors the engine finds them on come back in progress, abortRead and data.
    // Empty when the run's channels are open, else why they could not be.
    QString openRunChannels(bool withoutPipe, int32_t& progress, int32_t& abortRead, int32_t& data);
    bool StartEngine(const QString& exe, const QString& args, int32_t priority,
                     const QString& folder, bool show);
    bool StartExternal(const QString& exe, const QString& args);
    void SetPollInterval();
    // Sends the stop request to an own engine; false when it could not be delivered.
    bool sendStopRequest();
    // Closes the program's end of the abort pipe.
    void closeAbortPipe();
    // A sweep step is being prepared ahead of its turn (its engine starts in a folder of its own).
    bool preparingAhead() const { return m_preparing != nullptr; }
    // With the input of a step prepared in its turn: takes the engine that already works on the
    // same input as the step's engine. False when there is none; the step's engine is to be
    // started then.
    bool takeRunAhead(const CalcInputData& data);
    // Engines a sweep runs at once (1 until the sweep has begun).
    int32_t sweepEngines() const { return m_engines; }

    bool engineError() const { return m_engineError; }
    bool cancelled() const { return m_cancelled; }
    bool sweep() const { return m_sweep; }
    int32_t engineHandle() const { return m_handle; }
    int currentLine() const { return m_curLine; }
    int lastPercent() const { return m_lastPct; }
    int32_t dataHeader() const { return m_dataHeader; }
    bool firstRun() const { return m_firstRun; }
    bool engineTerminated() const { return m_terminatedByUs; }
    // The signal that ended the engine from outside (a kill, a crash), 0 when it ended by itself.
    int engineEndSignal() const { return m_endSignal; }
    // The keyboard's question whether to stop, and whether it is on the screen now.
    static QString abortQuestion();
    bool askingWhetherToStop() const { return m_asking; }

    // How long an own engine may take to honour a stop request before it is ended (ms).
    void setStopGraceMs(int ms) { m_stopGraceMs = ms; }
    // Called right after an engine has been started (tests prepare its output there).
    std::function<void()> onEngineStarted;

private:
    void selectStage(int code);
    void completeLine(int line);
    void channelError(int32_t number, const QString& text);
    void drainChannels();
    void finishRun();
    void afterEngineEnded();
    void leave();
    // The engine's lines and its end wake the window at once; the poll timer only backs them up.
    void startWatches();
    void stopWatches();
    void onWatchEvent();
    // Starts the engines of the steps after the current one, up to the sweep's engine count.
    void launchAhead();
    void prepareAhead(int32_t step, const QString& folder);
    // Waits for the engines of the steps prepared ahead to have started, and watches them.
    void settleStarts();
    // Starts the engine as the launcher of the steps ahead (they start as copies of it, which
    // spares each the loading of the program); until it is ready, or when it does not serve,
    // their engines start as programs.
    void startLauncher(const QString& exe, int32_t priority, bool show);
    // Ends the launcher and takes its folder away.
    void endLauncher();
    void endRunAhead(SweepAheadRun& run);
    void watchRunAhead(SweepAheadRun& run);
    void runAheadEnded(int32_t step);
    void endRunsAhead();
    void showStepsDone();
    // From a sweep's second step on, line 1 counts the steps done.
    bool sweepLineShown() const;
    // A sweep left between its steps ends there, its files written.
    void endUnfinishedSweep();
    // While the user is asked whether to stop a sweep, no step's results are taken and no step
    // is begun: his answer decides whether there is a next one.
    bool holdingForAnswer() const { return m_asking && m_sweep; }

    CalcProgressView& m_view;
    EngineChannels m_channels;
    bool m_sweep = false;
    bool m_optimise = false;
    bool m_external = false;
    bool m_cancelled = false;
    bool m_engineError = false;
    bool m_mouseCancel = false;
    bool m_activated = false;
    bool m_firstRun = false;
    bool m_left = false;
    int m_curLine = 0;
    int m_lastPct = 0;
    int m_layout = 1;
    bool m_geomStage = false;
    bool m_geomCompletionDue = false;
    int32_t m_dataHeader = -1;
    int32_t m_handle = 0;
    int32_t m_cancelHandle = 0;
    bool m_savedBusy = false;
    bool m_stopSent = false;
    bool m_terminatedByUs = false;
    int m_endSignal = 0;
    QElapsedTimer m_sinceStop;
    int m_stopGraceMs = 10000;
    std::unique_ptr<QSocketNotifier> m_progressWatch;
    std::unique_ptr<QSocketNotifier> m_dataWatch;
    std::unique_ptr<QSocketNotifier> m_exitWatch;
    int m_exitFd = -1;
    bool m_inWatchEvent = false;
    int32_t m_engines = 1;
    std::vector<SweepAheadRun> m_ahead;
    std::unique_ptr<platform::ChildLauncher> m_launcher;
    bool m_launcherTried = false;
    bool m_launcherFolderMade = false;
    bool m_launcherAsked = false;
    // A step's results are being taken or its engine started: no step is started ahead meanwhile.
    bool m_stepping = false;
    SweepAheadRun* m_preparing = nullptr;
    std::unique_ptr<CalcProgressView> m_quietView;
    // The folder of the taken engine whose results are still to be read.
    QString m_takenFolder;
    // Step folders of someone else's a step could not be started in: not tried again this sweep.
    QStringList m_passedSlots;
    bool m_slotsRemoved = false;
    bool m_failing = false;
    // The keyboard's question whether to stop is on the screen.
    bool m_asking = false;
};

// Program-wide marker read by the plot windows' mouse handlers while a calculation runs.
bool& calcBusyMarker();

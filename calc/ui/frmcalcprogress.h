/*
 * Declares the modal window that shows a running calculation and passes the user's wish to stop on
 * to CalcProgress. The window owns the CalcProgress object and is at the same time its view, so
 * calls go both ways: events and timer ticks go in, and texts, bars and the closing come back
 * through the overrides.
 */
#pragma once

#include "calc/calcprogress.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The modal calculation progress window.
class frmCalcProgress : public QDialog, public CalcProgressView {
    Q_OBJECT
public:
    explicit frmCalcProgress(QWidget* parent = nullptr);
    ~frmCalcProgress() override;

    CalcProgress& progress() { return m_progress; }
    void prepare(bool sweep, bool optimise);

    QLabel* lblFreq() const { return m_lblFreq; }
    QLabel* lblSDC() const { return m_lblSDC; }
    QLabel* lblOOC() const { return m_lblOOC; }
    // Lines count from 1 to 5, and the index is not checked.
    QLabel* lblOperation(int line) const { return m_lblOperation[static_cast<std::size_t>(line)]; }
    QProgressBar* prgProgress(int line) const {
        return m_prgProgress[static_cast<std::size_t>(line)];
    }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QTimer* tmrPoll() const { return m_tmrPoll; }

    // CalcProgressView
    void setOperation(int line, const QString& text, bool visible, bool bold) override;
    void setProgress(int line, int value, bool visible) override;
    void setFrequencyText(const QString& text) override;
    void setSDCVisible(bool on) override;
    void setOOCVisible(bool on) override;
    void startPollTimer(int ms) override;
    void stopPollTimer() override;
    bool pollTimerActive() const override;
    void closeWindow() override;

    // Ends the run at once (the session ends).
    void endNow();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitNotices();
    void widenTo(int need);
    // Runs work and turns an exception into a failed run, since none may pass through Qt's event
    // loop.
    void guarded(const std::function<void()>& work);
    void failRun(int32_t number, const QString& text);

    CalcProgress m_progress;
    QLabel* m_lblFreq = nullptr;
    QLabel* m_lblSDC = nullptr;
    QLabel* m_lblOOC = nullptr;
    // Six places for five lines: index 0 stays null so that line numbers serve as indexes.
    std::array<QLabel*, 6> m_lblOperation{};
    std::array<QProgressBar*, 6> m_prgProgress{};
    QPushButton* m_cmdCancel = nullptr;
    QTimer* m_tmrPoll = nullptr;
    // Set by a mouse press on Cancel and taken back by the click, which tells a mouse click from a
    // key.
    bool m_mouseDown = false;
    // Once set, reject() and closeEvent() no longer turn a close into a cancel.
    bool m_closing = false;
};

// Shows the window modally for one calculation or sweep; returns whether the user cancelled.
void ShowCalcProgress(bool sweep, bool optimise, bool& cancelled);

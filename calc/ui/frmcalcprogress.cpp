#include "calc/ui/frmcalcprogress.h"

#include "common/enginecaps.h"
#include "common/sessionlog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/qtdialogport.h"
#include "common/vberror.h"
#include "model/reporttexts.h"
#include "state/resultstate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// Twips of the form designer at 96 dpi.
int px(int twips) {
    return twips / 15;
}

QString captionFor(int engine) {
    switch (engine) {
        case 1:
            return QStringLiteral("Running NEC-2");
        case 2:
            return QStringLiteral("Running NEC-2D");
        case 3:
            return QStringLiteral("Running NEC-4");
        case 4:
            return QStringLiteral("Running NEC-4D");
        case 6:
            return QStringLiteral("Running Ext NEC-4.2");
        case 8:
            return QStringLiteral("Running Ext NEC-5");
        default:
            return QString();
    }
}

}  // namespace

void frmCalcProgress::guarded(const std::function<void()>& work) {
    // No error of the run may reach the event loop: it ends the run as a failed one.
    try {
        work();
    } catch (const VBError& e) {
        failRun(e.number(), e.description());
    } catch (const std::exception& e) {
        failRun(0, QString::fromUtf8(e.what()));
    }
}

void frmCalcProgress::failRun(int32_t number, const QString& text) {
    qWarning("calculation stopped by error %d: %s", number, qPrintable(text));
    m_progress.failRun(number, text);
}

frmCalcProgress::frmCalcProgress(QWidget* parent) : QDialog(parent), m_progress(*this) {
    setObjectName(QStringLiteral("frmCalcProgress"));
    setProperty("helpContextId", 154);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setCursor(Qt::WaitCursor);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setFixedSize(px(4365), px(4365));

    m_lblFreq = new QLabel(this);
    m_lblFreq->setAlignment(Qt::AlignCenter);
    m_lblFreq->setGeometry(px(720), 0, px(2775), px(255));

    QFont boldItalic = bold;
    boldItalic.setItalic(true);
    const QString orange = QStringLiteral("color: #FF8000;");
    m_lblSDC = new QLabel(QStringLiteral("Stepped Diameter Correction in use"), this);
    m_lblSDC->setGeometry(px(360), px(240), px(3615), px(255));
    m_lblOOC = new QLabel(QStringLiteral("Using disk for virtual memory"), this);
    m_lblOOC->setGeometry(px(360), px(480), px(3615), px(255));
    for (QLabel* l : {m_lblSDC, m_lblOOC}) {
        l->setFont(boldItalic);
        l->setStyleSheet(orange);
        l->setAlignment(Qt::AlignCenter);
        l->hide();
    }
    for (int t = 1; t <= 5; ++t) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblOperation%1").arg(t));
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(px(240), px(720 + 600 * (t - 1)), px(3855), px(255));
        label->hide();
        m_lblOperation[static_cast<std::size_t>(t)] = label;
        auto* bar = new QProgressBar(this);
        bar->setObjectName(QStringLiteral("prgProgress%1").arg(t));
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        bar->setGeometry(px(120), px(960 + 600 * (t - 1)), px(4095), px(255));
        bar->hide();
        m_prgProgress[static_cast<std::size_t>(t)] = bar;
    }
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cmdCancel->setCursor(Qt::ArrowCursor);
    m_cmdCancel->setGeometry(px(3240), px(3840), px(975), px(375));
    m_cmdCancel->setAutoDefault(false);
    m_cmdCancel->installEventFilter(this);
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        const bool mouse = m_mouseDown;
        m_mouseDown = false;
        guarded([&] { m_progress.cancelClicked(mouse); });
    });

    m_tmrPoll = new QTimer(this);
    connect(m_tmrPoll, &QTimer::timeout, this,
            [this] { guarded([this] { m_progress.pollTick(); }); });

    fitNotices();

    const int engine = engineState().CurCEType;
    setWindowTitle(AddInstanceSuffix(captionFor(engine)));
    if (CEHasCapability(capExternal)) {
        setFixedHeight(px(2430));
        m_cmdCancel->move(m_cmdCancel->x(), px(1440));
    }
}

frmCalcProgress::~frmCalcProgress() = default;

// The notices span the window, which widens when one of them needs more in this font; the bars
// follow and Cancel keeps to the right edge.
void frmCalcProgress::fitNotices() {
    const int margin = px(120);
    for (const QLabel* l : {m_lblSDC, m_lblOOC}) {
        widenTo(l->fontMetrics().horizontalAdvance(l->text()) + 2 * margin + 2);
    }
    for (QLabel* l : {m_lblSDC, m_lblOOC}) {
        l->setGeometry(margin, l->y(), width() - 2 * margin, l->height());
    }
}

void frmCalcProgress::widenTo(int need) {
    const int grow = need - width();
    if (grow <= 0) {
        return;
    }
    setFixedWidth(need);
    for (QLabel* l : {m_lblSDC, m_lblOOC}) {
        l->resize(l->width() + grow, l->height());
    }
    for (int t = 1; t <= 5; ++t) {
        QWidget* bar = m_prgProgress[static_cast<std::size_t>(t)];
        bar->resize(bar->width() + grow, bar->height());
        QWidget* label = m_lblOperation[static_cast<std::size_t>(t)];
        label->resize(label->width() + grow, label->height());
    }
    m_lblFreq->move(m_lblFreq->x() + grow / 2, m_lblFreq->y());
    m_cmdCancel->move(m_cmdCancel->x() + grow, m_cmdCancel->y());
}

void frmCalcProgress::prepare(bool sweep, bool optimise) {
    m_progress.prepare(sweep, optimise);
    if (m_progress.layout() == 1 && !m_progress.isExternal()) {
        // Four lines: everything below line 4 moves up by one line.
        const int shift = m_prgProgress[5]->y() - m_prgProgress[4]->y();
        const int limit = m_prgProgress[4]->y();
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->y() > limit) {
                w->move(w->x(), w->y() - shift);
            }
        }
        setFixedHeight(height() - shift);
    }
}

void frmCalcProgress::setOperation(int line, const QString& text, bool visible, bool bold) {
    QLabel* l = lblOperation(line);
    l->setText(text);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    // A line longer than the window (the sweep's step count) widens it rather than losing its ends.
    widenTo(l->fontMetrics().horizontalAdvance(text) + 2 * l->x() + 2);
    l->setVisible(visible);
}

void frmCalcProgress::setProgress(int line, int value, bool visible) {
    QProgressBar* bar = prgProgress(line);
    bar->setValue(value);
    bar->setVisible(visible);
    // The bar leaves out a repaint for a step it counts too small to show; a sweep of many steps
    // then keeps showing an old value until something else paints the window.
    bar->repaint();
}

void frmCalcProgress::setFrequencyText(const QString& text) {
    m_lblFreq->setText(text);
}

void frmCalcProgress::setSDCVisible(bool on) {
    m_lblSDC->setVisible(on);
}

void frmCalcProgress::setOOCVisible(bool on) {
    m_lblOOC->setVisible(on);
}

void frmCalcProgress::startPollTimer(int ms) {
    m_tmrPoll->start(ms);
}

void frmCalcProgress::stopPollTimer() {
    m_tmrPoll->stop();
}

bool frmCalcProgress::pollTimerActive() const {
    return m_tmrPoll->isActive();
}

void frmCalcProgress::closeWindow() {
    m_closing = true;
    m_tmrPoll->stop();
    if (m_progress.askingWhetherToStop()) {
        // Nothing is left to stop: the question goes unanswered, as No (its Escape button).
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box != nullptr && box->isVisible() &&
                box->text() == CalcProgress::abortQuestion()) {
                box->close();
            }
        }
    }
    QDialog::done(QDialog::Accepted);
}

void frmCalcProgress::reject() {
    // Escape stands for the Cancel button pressed from the keyboard.
    if (!m_closing) {
        guarded([this] { m_progress.cancelClicked(false); });
    }
}

void frmCalcProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, [this] { guarded([this] { m_progress.activate(); }); });
}

void frmCalcProgress::closeEvent(QCloseEvent* event) {
    // The window leaves when the work is done; a close asked from outside (the window manager)
    // cancels the run as the Cancel button pressed with the mouse does, without a question.
    if (!m_closing) {
        event->ignore();
        guarded([this] { m_progress.cancelClicked(true); });
        return;
    }
    QDialog::closeEvent(event);
}

void frmCalcProgress::endNow() {
    guarded([this] { m_progress.endNow(); });
}

bool frmCalcProgress::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_cmdCancel && event->type() == QEvent::MouseButtonPress) {
        m_mouseDown = true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowCalcProgress(bool sweep, bool optimise, bool& cancelled) {
    cancelled = false;
    // Over the Control Center: a click on it would otherwise bury the run's window and its
    // Cancel (the window takes no keyboard when a request opens it, so nothing else keeps it up).
    frmCalcProgress window(controlCenterWindow());
    window.prepare(sweep, optimise);
    // A run a request started shows its progress without taking the keyboard from the user.
    QtDialogPort::execDialog(window);
    window.progress().endUnbegun();
    cancelled = window.progress().cancelled();
}

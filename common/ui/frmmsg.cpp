/*
 * Shows one small message window sized to its text, for use while the program is busy.
 * installMsgWindow registers a port that turns show and unload requests into calls on a single
 * shared window, created when first needed. ShowMsg measures the text, lays out and places the
 * window, and paints it before returning. g_instance is a guarded pointer, so it becomes null when
 * the window is destroyed by closing or along with its parent.
 */
#include "common/ui/frmmsg.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kTwipsPerPixel = 15;  // Qt's logical pixels are 96 per inch

QPointer<frmMsg> g_instance;

// Whole pixels, remainder dropped: 3405 twips give 227 and 1200 give 80.
int toPixels(int twips) {
    return twips / kTwipsPerPixel;
}

class QtMsgWindowPort : public MsgWindowPort {
public:
    void showMsg(const MsgWindowRequest& request) override { frmMsgInstance()->ShowMsg(request); }
    void unloadMsg() override { unloadFrmMsg(); }
};

}  // namespace

frmMsg::frmMsg(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_txtMsg(new QPlainTextEdit(this)),
      m_command1(new QPushButton(QStringLiteral("Command1"), this)) {
    setObjectName(QStringLiteral("frmMsg"));
    // Closing destroys the window, so the next request builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(toPixels(3405), toPixels(1200));
    m_txtMsg->setObjectName(QStringLiteral("txtMsg"));
    m_txtMsg->setReadOnly(true);
    m_txtMsg->setFrameShape(QFrame::NoFrame);
    m_txtMsg->setTextInteractionFlags(Qt::NoTextInteraction);
    m_txtMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_txtMsg->document()->setDocumentMargin(0);
    m_txtMsg->move(toPixels(360), toPixels(360));
    m_txtMsg->installEventFilter(this);
    m_command1->setObjectName(QStringLiteral("Command1"));
}

bool frmMsg::eventFilter(QObject* watched, QEvent* event) {
    // No caret or selection ever shows in the message.
    if (watched == m_txtMsg && event->type() == QEvent::FocusIn) {
        m_command1->setFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void frmMsg::ShowMsg(const MsgWindowRequest& request) {
    QString text = request.text;
    // Single line feeds, so that measuring and display break the lines alike.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFontMetrics metrics(m_txtMsg->font());
    // The rectangle is huge and no word wrap is asked for, so only the text's own line breaks
    // count. The pixel sizes go back to twips for msgWindowLayout.
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, text);
    const MsgWindowLayout l =
        msgWindowLayout(bounds.width() * kTwipsPerPixel, bounds.height() * kTwipsPerPixel,
                        metrics.horizontalAdvance(QStringLiteral("XX")) * kTwipsPerPixel);
    setFixedSize(toPixels(l.clientWidth), toPixels(l.clientHeight));
    m_command1->move(toPixels(l.command1Left), 0);
    m_txtMsg->setGeometry(toPixels(360), toPixels(360), toPixels(l.boxWidth),
                          toPixels(l.boxHeight));
    m_txtMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    if (request.hourglass) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }

    QPoint pos = this->pos();
    if (request.centre) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->geometry();
            // Includes the frame and relies on the size fixed above. A frame 400 wide on a screen
            // of 1920 starts at 760.
            const QSize size = frameGeometry().size();
            pos = QPoint(area.x() + (area.width() - size.width()) / 2,
                         area.y() + (area.height() - size.height()) / 2);
        }
    } else {
        // -1 keeps the present coordinate, for each axis on its own.
        if (request.left != -1) {
            pos.setX(toPixels(request.left));
        }
        if (request.top != -1) {
            pos.setY(toPixels(request.top));
        }
    }
    move(pos);

    setWindowTitle(request.caption);
    QPalette pal = m_txtMsg->palette();
    // Red sits in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
    const uint32_t c = request.textColour;
    pal.setColor(QPalette::Text,
                 QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    pal.setColor(QPalette::Base, palette().color(QPalette::Button));
    m_txtMsg->setPalette(pal);
    m_txtMsg->setPlainText(text);

    show();
    // Painted at once, since a busy caller may not get back to the event loop soon. User input is
    // held back so that no click or key is handled in the middle of the caller's work.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

frmMsg* frmMsgInstance() {
    if (!g_instance) {
        // The active window becomes the parent and takes this one with it when destroyed; with
        // none active there is no parent.
        g_instance = new frmMsg(QApplication::activeWindow());
    }
    return g_instance;
}

frmMsg* loadedFrmMsg() {
    return g_instance;
}

void unloadFrmMsg() {
    if (g_instance) {
        delete g_instance.data();
    }
    g_instance = nullptr;
}

void installMsgWindow() {
    // Static because the port is registered by address and must outlive this call.
    static QtMsgWindowPort port;
    setMsgWindowPort(&port);
}

#include "common/ui/qtdialogport.h"

#include "app/shellglobals.h"
#include "common/boxbuttons.h"
#include "common/filewrite.h"
#include "common/helpcaller.h"
#include "common/ownfiles.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "common/ui/frmantnotesaction.h"
#include "common/ui/frmchoice.h"
#include "common/ui/frminput.h"
#include "common/ui/frmmsgboxsub1.h"
#include "common/ui/textprint.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Nobody will answer any more: every dialog gives up as a Cancel does.
bool sessionEnding() {
    return boxWait() == BoxWait::SessionEnd;
}

QString titleOr(const QString& title) {
    return title.isEmpty() ? QApplication::applicationName() : title;
}

QMessageBox::StandardButton standardButton(int answer) {
    switch (answer) {
        case mb::OK:
            return QMessageBox::Ok;
        case mb::Cancel:
            return QMessageBox::Cancel;
        case mb::Abort:
            return QMessageBox::Abort;
        case mb::Retry:
            return QMessageBox::Retry;
        case mb::Ignore:
            return QMessageBox::Ignore;
        case mb::Yes:
            return QMessageBox::Yes;
        case mb::No:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
    }
}

// Why a file dialog cannot be shown for a request, with the classic dialog's error numbers;
// false when it can.
bool fileDialogRefused(const FileDialogRequest& request, FileDialogResult& result) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QGuiApplication::screens().isEmpty()) {
        result.errorNumber = -32768;
        result.errorMessage = QStringLiteral("No screen to show the file dialog on");
        return true;
    }
    // A proposed name the file system could never take (NUL, a name or path beyond its limits).
    const QByteArray name = QFile::encodeName(request.fileName);
    const QList<QByteArray> parts = name.split('/');
    const bool tooLong = name.size() >= 4096 ||
                         std::any_of(parts.cbegin(), parts.cend(),
                                     [](const QByteArray& part) { return part.size() > 255; });
    if (request.fileName.contains(QChar(0)) || tooLong) {
        result.errorNumber = 20477;
        result.errorMessage = QStringLiteral("Invalid file name");
        return true;
    }
    return false;
}

// "Text (*.a)|*.a|All (*.*)|*.*" -> Qt's ";;"-separated name filters.
QStringList qtFilters(const QString& filter) {
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

// The 1-based entry of a name filter the dialog reports, 0 when none. With the details hidden
// some Qt versions report the entry as shown, without the patterns appended to it.
int filterIndexOf(const QString& filter, const QString& selected) {
    const QStringList full = qtFilters(filter);
    if (const qsizetype at = full.indexOf(selected); at >= 0) {
        return static_cast<int>(at) + 1;
    }
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].simplified() == selected.simplified()) {
            return static_cast<int>(i / 2) + 1;
        }
    }
    return 0;
}

QColor fromColorRef(uint32_t ref) {
    return QColor(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

uint32_t toColorRef(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

}  // namespace

// A dialog without a parent is placed by the window system, away from the window that asked, and
// raised with every window of the program.
QWidget* QtDialogPort::parentWindow() {
    return dialogOwner();
}

namespace {

// The Control Center's menu bar, or one of its menus.
bool inControlCenterMenus(QWidget* w) {
    bool menu = false;
    for (; w != nullptr; w = w->parentWidget()) {
        menu = menu || qobject_cast<QMenuBar*>(w) != nullptr || qobject_cast<QMenu*>(w) != nullptr;
        if (w == controlCenterWindow()) {
            return menu;
        }
    }
    return false;
}

// Gives dialog the keyboard back once the window system is done activating another window, where
// the window then active is one behind it; a window that came meanwhile (the manual) keeps it.
void handKeyboardBackOnceActivated(QWidget* dialog,
                                   const std::function<bool(const QWidget*)>& behind) {
    QTimer::singleShot(0, dialog, [dialog = QPointer<QWidget>(dialog), behind] {
        const QWidget* active = QApplication::activeWindow();
        if (dialog && dialog->isVisible() && active != nullptr && active != dialog &&
            behind(active) && QApplication::activePopupWidget() == nullptr) {
            dialog->raise();
            dialog->activateWindow();
        }
    });
}

// A popup (a menu) has closed: it activates no window again.
bool isPopupHidden(const QObject* watched, const QEvent* event) {
    return event->type() == QEvent::Hide && watched->isWidgetType() &&
           static_cast<const QWidget*>(watched)->windowType() == Qt::Popup;
}

// Keeps the user's input from the program's other windows while a dialog of a request waits, as
// a modal dialog would; windows that open meanwhile (the manual, a question over the dialog) are
// free. The Control Center may be closed and its menus opened all the same: the exit waits for
// the request's command, so that a client that asks for one run after another cannot keep the
// user from ending, and an item that cannot run now tells him so.
class InputOnlyForNewWindows : public QObject {
public:
    // keepsKeyboard: the dialog took the keyboard, and a window behind it that the window system
    // activates (a click on it) hands it back, as to a modal dialog, where its keys went nowhere.
    InputOnlyForNewWindows(QWidget* dialog, bool keepsKeyboard)
        : m_dialog(dialog), m_keepsKeyboard(keepsKeyboard) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == dialog || !w->isVisible()) {
                continue;
            }
            // A popup still up (the name completion of the dialog the box answers) holds the
            // mouse and keyboard: blocked, it left the user no way to answer the box. It goes as a
            // click elsewhere would take it; the Control Center's menus stay his.
            if (w->windowType() == Qt::Popup && !inControlCenterMenus(w)) {
                w->close();
                continue;
            }
            m_blocked.insert(w);
        }
        qApp->installEventFilter(this);
    }
    ~InputOnlyForNewWindows() override { qApp->removeEventFilter(this); }
    InputOnlyForNewWindows(const InputOnlyForNewWindows&) = delete;
    InputOnlyForNewWindows& operator=(const InputOnlyForNewWindows&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            handBackKeyboard(watched);
            return false;
        }
        // A menu opened on a window behind the dialog gets that window activated while it is up,
        // which hands nothing back, and its closing activates no window again.
        if (isPopupHidden(watched, event)) {
            handBackKeyboard(nullptr);
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Close:
                break;
            default:
                return false;
        }
        if (event->type() == QEvent::Shortcut && !watched->isWidgetType()) {
            return refusedItem(watched);
        }
        if (!watched->isWidgetType() ||
            !m_blocked.contains(static_cast<QWidget*>(watched)->window()) ||
            (event->type() == QEvent::Close && watched == controlCenterWindow()) ||
            inControlCenterMenus(static_cast<QWidget*>(watched))) {
            return false;
        }
        tellIfRefused(static_cast<QWidget*>(watched), event);
        event->ignore();
        return true;
    }

private:
    // activated: the window the window system activated, or none where the one active is to be
    // judged once it is done.
    void handBackKeyboard(QObject* activated) const {
        if (!m_keepsKeyboard || !m_dialog || !m_dialog->isVisible() ||
            (activated != nullptr && (!activated->isWidgetType() ||
                                      !m_blocked.contains(static_cast<QWidget*>(activated)))) ||
            QApplication::activePopupWidget() != nullptr) {
            return;
        }
        handKeyboardBackOnceActivated(m_dialog, [blocked = m_blocked](const QWidget* active) {
            return blocked.contains(const_cast<QWidget*>(active));
        });
    }

    // A window's key goes to its item (an action, no widget), so it would act beneath the request
    // where the window's clicks and typing do not. The Control Center's items tell their own
    // refusal; the manual stays free.
    bool refusedItem(QObject* watched) const {
        auto* item = qobject_cast<QAction*>(watched);
        if (item == nullptr ||
            item->shortcuts().contains(QKeySequence(QKeySequence::HelpContents))) {
            return false;
        }
        bool blocked = false;
        for (QObject* o : item->associatedObjects()) {
            if (!o->isWidgetType()) {
                continue;
            }
            auto* w = static_cast<QWidget*>(o);
            if (inControlCenterMenus(w)) {
                return false;
            }
            // A menu is a window of its own: the window it belongs to is the one that counts.
            for (; w != nullptr; w = w->parentWidget()) {
                blocked = blocked || m_blocked.contains(w);
            }
        }
        if (blocked) {
            tell(item->text().remove(QStringLiteral(". . .")));
        }
        return blocked;
    }

    // A click or key that would have started something in the Control Center gets the answer its
    // menus give, where it did nothing and the user kept clicking without seeing the question.
    static void tellIfRefused(QWidget* watched, QEvent* event) {
        if (watched->window() != controlCenterWindow()) {
            return;
        }
        QString caption;
        QString kind;
        QWidget* target = watched;
        QPoint at;
        bool byKey = false;
        if (event->type() == QEvent::MouseButtonRelease ||
            event->type() == QEvent::MouseButtonDblClick) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                return;
            }
            at = mouse->position().toPoint();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) {
                return;
            }
            target = QApplication::focusWidget() ? QApplication::focusWidget() : watched;
            byKey = true;
        } else if (event->type() == QEvent::Shortcut) {
            byKey = true;  // a button's access key
        } else {
            return;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(target)) {
            if (!button->isEnabled() || (!byKey && !button->rect().contains(at))) {
                return;
            }
            const QVariant item = button->property(kItemNameProperty);
            caption = item.isValid() ? item.toString() : button->text();
            kind = QStringLiteral("Button");
        } else {
            QAbstractItemView* view = qobject_cast<QAbstractItemView*>(target);
            if (view == nullptr && target->parentWidget() != nullptr) {
                view = qobject_cast<QAbstractItemView*>(target->parentWidget());
                if (view != nullptr && view->viewport() != target) {
                    view = nullptr;
                }
            }
            if (view == nullptr || event->type() == QEvent::Shortcut) {
                return;
            }
            const QModelIndex index = byKey ? view->currentIndex() : view->indexAt(at);
            if (!index.isValid()) {
                return;
            }
            // The Control Center's rows carry their item's name in the second column.
            const QString name = index.siblingAtColumn(1).data().toString();
            caption = name.trimmed().isEmpty() ? index.data().toString() : name;
            kind = QStringLiteral("Table row");
        }
        tell(caption, kind);
    }

    static void tell(QString caption, const QString& kind = QStringLiteral("Menu item")) {
        caption.remove(QRegularExpression(QStringLiteral("&(?!&)")))
            .replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (caption.trimmed().isEmpty() || s_telling) {
            return;
        }
        // Told once the event is done with: the box waits for the user, the filter must not.
        s_telling = true;
        QTimer::singleShot(0, qApp, [caption, kind] {
            TellItemRefusedWhileCommandRuns(caption, kind);
            s_telling = false;
        });
    }

    static inline bool s_telling = false;
    QSet<QWidget*> m_blocked;
    QPointer<QWidget> m_dialog;
    bool m_keepsKeyboard = false;
};

// The name box completes as Options > AutoComplete/Suggest says: suggestions in a list below it,
// or the rest of a name written ahead of the cursor; "" leaves the toolkit's own (a list).
void applyNameCompletion(QFileDialog& dialog, const QString& complete, const QString& suggest) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr || name->completer() == nullptr) {
        return;
    }
    const auto is = [](const QString& setting, const char* word) {
        return setting.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (!is(suggest, "no")) {
        name->completer()->setCompletionMode(QCompleter::PopupCompletion);
    } else if (is(complete, "yes")) {
        name->completer()->setCompletionMode(QCompleter::InlineCompletion);
    } else {
        name->setCompleter(nullptr);
    }
}

}  // namespace

namespace {

// A dialog asked for one command of a window explains that command, not the window: F1 opens
// the topic given for it, else the fallback, else what the dialog or the window below carries.
void takeHelpTopic(QDialog& dlg, const char* fallback) {
    const VVariant topic = currentBoxHelpTopic();
    QString page = topic.isText() ? topic.toText() : QString();
    if (page.isEmpty() && fallback) {
        page = QString::fromLatin1(fallback);
    }
    if (!page.isEmpty()) {
        dlg.setProperty("helpContextId", 0);
        dlg.setProperty("helpTopic", page);
    }
}

}  // namespace

// A dialog asked for by a request waits for the user without taking the keyboard from the window
// he is typing in: the window system is not told it is modal, since that hands it the focus.
int QtDialogPort::execDialog(QDialog& dialog) {
    return runDialog(dialog, dialogTakesKeyboard());
}

bool QtDialogPort::dialogTakesKeyboard() {
    // Where such a box would take the keys, the dialog he answers in it takes them too.
    return BoxAnswersUsersPick(mb::OKOnly);
}

int QtDialogPort::runDialog(QDialog& dialog, bool takesKeyboard) {
    if (sessionEnding()) {
        return QDialog::Rejected;
    }
    if (!shellState().AutomationBusy) {
        return dialog.exec();
    }
    dialog.setWindowModality(Qt::NonModal);
    dialog.setAttribute(Qt::WA_ShowWithoutActivating, !takesKeyboard);
    MarkRequestsQuestion(&dialog);
    const InputOnlyForNewWindows block(&dialog, takesKeyboard);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    if (takesKeyboard) {
        dialog.raise();
        dialog.activateWindow();
    }
    if (dialog.isVisible()) {
        loop.exec(QEventLoop::DialogExec);
    }
    return dialog.result();
}

namespace {

constexpr char kUnattendedBox[] = "tarvoUnattendedBox";

bool g_usersOwnBox = false;

void logUnattended(int answer, const QString& prompt, const QString& title, bool notice = false) {
    // The user's own box is told apart from the request's, whose client it does not hold up
    // either.
    LogLine(QStringLiteral("Message not waited for (") +
            (boxWait() == BoxWait::SessionEnd ? QStringLiteral("session end")
             : notice                         ? QStringLiteral("a notice of the program's own")
             : g_usersOwnBox                  ? QStringLiteral("the user's own, a request runs")
                                              : QStringLiteral("automation request")) +
            QStringLiteral("), answered %1: ").arg(answer) + titleOr(title) + QStringLiteral(": ") +
            QString(prompt).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

constexpr char kNoticePending[] = "tarvoNoticePending";

// Runs a call once the modal dialog it watches is hidden or gone.
class WhenModalGone : public QObject {
public:
    WhenModalGone(QWidget* modal, std::function<void()> then)
        : QObject(modal), m_then(std::move(then)) {
        modal->installEventFilter(this);
    }
    ~WhenModalGone() override {
        // From the event loop: the dialog's own hiding is over, and the window system has
        // been told of it before the next window is mapped.
        if (qApp) {
            QTimer::singleShot(0, qApp, m_then);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

constexpr char kTakesKeyboard[] = "tarvoTakesKeyboard";

// Keys still down as the box closes are held back from the windows behind it.
void holdKeysPastBox(QMessageBox* box);

// The box of an item the user chose that a request's run refused: while that run goes on the
// Control Center takes none of his input but its menus and close box, so a click on it, or one of
// its menus closed again, leaves the keyboard with the box, where Return and Escape went to the
// Control Center and the box stayed.
class KeyboardBackFromControlCenter : public QObject {
public:
    explicit KeyboardBackFromControlCenter(QWidget* box) : QObject(box), m_box(box) {
        qApp->installEventFilter(this);
    }
    ~KeyboardBackFromControlCenter() override {
        if (qApp) {
            qApp->removeEventFilter(this);
        }
    }
    KeyboardBackFromControlCenter(const KeyboardBackFromControlCenter&) = delete;
    KeyboardBackFromControlCenter& operator=(const KeyboardBackFromControlCenter&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool activated =
            event->type() == QEvent::WindowActivate && watched == controlCenterWindow();
        if ((activated || isPopupHidden(watched, event)) && shellState().AutomationBusy &&
            m_box->isVisible() && QApplication::activePopupWidget() == nullptr) {
            handKeyboardBackOnceActivated(
                m_box, [](const QWidget* active) { return active == controlCenterWindow(); });
        }
        return false;
    }

private:
    QWidget* m_box;
};

void placeAndShowNotice(QMessageBox* box) {
    // Shown without the keyboard, a window manager stacks it below the active window, and
    // every later click on the Control Center or a report of it covers it again: it stands
    // above the Control Center as its dialogs do, still a window of its own.
    if (const QWidget* main = controlCenterWindow(); main && main->isVisible()) {
        box->winId();
        if (QWindow* own = box->windowHandle(); own && main->windowHandle()) {
            own->setTransientParent(main->windowHandle());
        }
    }
    // Nobody asked for it just now: a click meant for the Control Center must not land on it.
    // Placed before it shows, where the window system takes the place it is given, and
    // again once shown, when its size has settled.
    if (const QWidget* main = controlCenterWindow(); main && main->isVisible()) {
        box->move(main->frameGeometry().center() - QPoint(box->width() / 2, box->height() / 2));
    }
    KeepClearOfMainButtons(box);
    if (box->property(kTakesKeyboard).toBool()) {
        // His answer to what he just chose: his next key is for it, not for the Control Center
        // behind it, where Return pressed its focused button.
        holdKeysPastBox(box);
        new KeyboardBackFromControlCenter(box);
        box->show();
        box->raise();
        box->activateWindow();
    } else {
        ShowWithoutKeyboard(box);
    }
    KeepClearOfMainButtons(box);
}

// A notice mapped while a modal dialog is up is next in the window manager's line for the
// keyboard, which the dialog's close then hands it instead of the window the dialog came from:
// it waits until no modal dialog is up.
void showWhenNoModalIsUp(const QPointer<QMessageBox>& box) {
    if (!box || sessionEnding()) {
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != box) {
        new WhenModalGone(modal, [box] { showWhenNoModalIsUp(box); });
        return;
    }
    box->setProperty(kNoticePending, false);
    placeAndShowNotice(box);
}

// A box no one waits for: logged, and during an automation request left on the screen for
// whoever looks later.
int unattendedBox(QMessageBox* box, const QString& prompt, int style, const QString& title,
                  QAbstractButton* help, const VVariant& helpTopic,
                  const std::function<void()>& seen) {
    const int answer = mb::unattendedAnswerOf(style);
    logUnattended(answer, prompt, title, (style & mb::Notice) != 0);
    // A question answered for the client stays as a notice of that answer: buttons offering the
    // choice again would do nothing.
    if (const QList<int> answers = mb::buttonsOf(style); answers.size() > 1) {
        const QAbstractButton* given = box->button(standardButton(answer));
        const QString name =
            given ? given->text().remove(QLatin1Char('&')) : QString::number(answer);
        for (const int a : answers) {
            if (QAbstractButton* b = box->button(standardButton(a))) {
                box->removeButton(b);
                delete b;
            }
        }
        box->setText(prompt + QStringLiteral("\n\nAnswered \"") + name +
                     QStringLiteral("\" for a request of another program."));
        QPushButton* ok = box->addButton(QMessageBox::Ok);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    // The same message again (a client repeating a request) is on the screen already: one box
    // each, however often it is answered.
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool shownAlready = std::any_of(windows.cbegin(), windows.cend(), [&](QWidget* w) {
        const auto* other = qobject_cast<QMessageBox*>(w);
        return other && other != box &&
               (other->isVisible() || other->property(kNoticePending).toBool()) &&
               other->property(kUnattendedBox).toBool() &&
               other->windowTitle() == box->windowTitle() && other->text() == box->text() &&
               other->icon() == box->icon();
    });
    if (!sessionEnding() && !shownAlready) {
        box->setProperty(kUnattendedBox, true);
        if (seen) {
            // Closed by the user; the session end gives it up and the program's end deletes it
            // unread.
            QObject::connect(box, &QDialog::finished, box, [seen] {
                if (!sessionEnding()) {
                    seen();
                }
            });
        }
        box->setAttribute(Qt::WA_DeleteOnClose);
        const bool usersOwn = g_usersOwnBox && (style & mb::Notice) == 0;
        box->setProperty(kTakesKeyboard, usersOwn);
        box->setAttribute(Qt::WA_ShowWithoutActivating, !usersOwn);
        box->setWindowModality(Qt::NonModal);
        if (help) {
            // Whoever reads the box later may want its explanation; the box itself stays until
            // it is closed, as a box waited for does.
            QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
            QObject::connect(help, &QAbstractButton::clicked, box, [helpTopic] {
                HelpCaller().ShowHelp(appGlobals().HelpFilePath, helpTopic);
            });
        }
        box->setProperty(kNoticePending, true);
        showWhenNoModalIsUp(box);
    } else {
        delete box;
    }
    return answer;
}

}  // namespace

UsersOwnBox::UsersOwnBox() : m_before(std::exchange(g_usersOwnBox, true)) {}

UsersOwnBox::~UsersOwnBox() {
    g_usersOwnBox = m_before;
}

bool IsUnattendedBox(const QWidget* window) {
    return qobject_cast<const QMessageBox*>(window) && window->property(kUnattendedBox).toBool();
}

namespace {
constexpr char kRequestsQuestion[] = "tarvoRequestsQuestion";
}  // namespace

void MarkRequestsQuestion(QWidget* dialog) {
    dialog->setProperty(kRequestsQuestion, true);
}

QWidget* RequestsQuestionUp() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->property(kRequestsQuestion).toBool() && !IsUnattendedBox(w)) {
            return w;
        }
    }
    return nullptr;
}

namespace {

constexpr char kRepeatsName[] = "tarvoToldAgain";

// Counts a refusal told again while its box is still up; the log has the count once the box goes.
class ToldAgain : public QObject {
public:
    ToldAgain(QObject* box, QString line) : QObject(box), m_line(std::move(line)) {
        setObjectName(QString::fromLatin1(kRepeatsName));
    }
    ~ToldAgain() override {
        const UsersOwnLines own;
        LogLine(m_line +
                QStringLiteral(" (chosen %1 more time(s) while its box was up)").arg(m_count));
    }
    ToldAgain(const ToldAgain&) = delete;
    ToldAgain& operator=(const ToldAgain&) = delete;
    int m_count = 0;

private:
    QString m_line;
};

// A key held down repeats its refusal many times a second, each of which would log the same two
// lines for the one box on the screen: the repeats are counted on that box instead.
bool toldAgainWhileBoxUp(const QString& prompt, const QString& title, const QString& line) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !IsUnattendedBoxUp(box) || box->windowTitle() != titleOr(title) ||
            box->text() != prompt) {
            continue;
        }
        auto* count = static_cast<ToldAgain*>(box->findChild<QObject*>(
            QString::fromLatin1(kRepeatsName), Qt::FindDirectChildrenOnly));
        if (count == nullptr) {
            count = new ToldAgain(box, line);
        }
        ++count->m_count;
        return true;
    }
    return false;
}

constexpr char kRefusedForRequest[] = " (a request of another program)";

// Once no box is up telling him an item was refused for a request's run, the turn that refusal
// gave him lasts a while longer, unless he has taken it meanwhile (a command of his own began).
void startUsersTurnOnceBoxesClosed() {
    // While the request's command he was refused for still runs, he cannot choose the item
    // again: his time begins once it has ended.
    if (!shellState().UsersTurn.isForever() || shellState().AutomationBusy) {
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (const auto* box = qobject_cast<QMessageBox*>(w);
            box && IsUnattendedBoxUp(box) &&
            box->text().contains(QLatin1String(kRefusedForRequest))) {
            return;
        }
    }
    constexpr qint64 kUsersTurnMs = 10000;
    shellState().UsersTurn.setRemainingTime(kUsersTurnMs);
}

}  // namespace

void TellItemRefusedWhileCommandRuns(const QString& caption, const QString& kind) {
    const UsersOwnBox own;
    const QString line = kind + QStringLiteral(" not carried out, a command runs: ") + caption;
    if (boxWait() == BoxWait::AutomationAsksUser) {
        LogLine(line);
        // Waiting, as the usual box tells, would never end this command: it waits for him.
        const QPointer<QWidget> question = RequestsQuestionUp();
        // The box stands in front of the question and waits for his OK: the key that closes
        // it must not answer the question behind it.
        const UserSeesNotices his;
        MsgBox(QStringLiteral("\"") + caption.trimmed() +
                   QStringLiteral("\" cannot be carried out while a request of another "
                                  "program waits for your answer") +
                   (question ? QStringLiteral(" in the \"") + question->windowTitle() +
                                   QStringLiteral("\" window, brought to the front once you close "
                                                  "this message")
                             : QString()) +
                   QStringLiteral(". Answer it, then choose the item again.\n\nFile > "
                                  "Exit can be chosen meanwhile: the request's question is "
                                  "then given up and the program ends."),
               mb::OKOnly | mb::Information, QStringLiteral("Busy"));
        if (question) {
            question->raise();
            question->activateWindow();
        }
        return;
    }
    const bool requests = shellState().AutomationBusy;
    const QString prompt = QStringLiteral("\"") + caption.trimmed() +
                           QStringLiteral("\" cannot be carried out while a command runs") +
                           (requests ? QString::fromLatin1(kRefusedForRequest) : QString()) +
                           QStringLiteral(
                               ". Choose it again once the command has ended.\n\nFile > "
                               "Exit can be chosen meanwhile: the program then ends as "
                               "soon as the command has ended.");
    const QString title = QStringLiteral("Busy");
    if (requests) {
        // A client that asks for one run after another would refuse him again and again: no
        // request begins a command while the box is up, nor for a while after he closed it.
        shellState().UsersTurn = QDeadlineTimer(QDeadlineTimer::Forever);
    }
    if (toldAgainWhileBoxUp(prompt, title, line)) {
        return;
    }
    LogLine(line);
    if (!requests) {
        MsgBox(prompt, mb::OKOnly | mb::Information, title);
        return;
    }
    {
        // The request does not wait for the box, which stays up: its close starts the time.
        const WhenBoxSeen closed([] { startUsersTurnOnceBoxesClosed(); });
        MsgBox(prompt, mb::OKOnly | mb::Information, title);
    }
    // Answered before it returned, or not shown at all.
    startUsersTurnOnceBoxesClosed();
}

void StartUsersTurnOnceRequestEnded() {
    startUsersTurnOnceBoxesClosed();
}

bool RefusedWhileRequestRuns(const QString& caption) {
    if (!shellState().AutomationBusy) {
        return false;
    }
    TellItemRefusedWhileCommandRuns(caption);
    return true;
}

bool IsUnattendedBoxUp(const QWidget* window) {
    return IsUnattendedBox(window) &&
           (window->isVisible() || window->property(kNoticePending).toBool());
}

void CloseUnattendedBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->property(kUnattendedBox).toBool()) {
            // Nobody saw it: what it told stays to be told. Closed as a window is, so that the
            // program ends once no other window is left.
            box->blockSignals(true);
            if (!box->close()) {
                box->hide();
                box->deleteLater();
            }
        }
    }
}

namespace {

// A box closes on the press of Enter or Esc, or as Space is let go. Held down, the key goes on
// repeating into whatever window has the keyboard next, where it answers what stands there (the
// request's question the Busy box brings forward). The window system repeats a key as a release
// and a press stamped alike, not always marked as a repeat, and never as a press alone: a key
// down when the box closed, or let go on it, reaches no window until it is pressed anew.
class KeysHeldPastBox : public QObject {
public:
    KeysHeldPastBox() : QObject(qApp) { qApp->installEventFilter(this); }
    ~KeysHeldPastBox() override {
        if (qApp) {
            qApp->removeEventFilter(this);
        }
    }
    KeysHeldPastBox(const KeysHeldPastBox&) = delete;
    KeysHeldPastBox& operator=(const KeysHeldPastBox&) = delete;

    // From here on, the keys still down or let go on the box are held back.
    void boxClosed() {
        m_boxClosed = true;
        if (m_keys.isEmpty()) {
            end();
        }
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress && m_boxClosed) {
            endUnlessHeld();
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!m_boxClosed) {
            if (type == QEvent::KeyPress) {
                m_keys.insert(key->key(), Held{});
            } else if (type == QEvent::KeyRelease && !key->isAutoRepeat()) {
                // Space closes a box as it is let go: held on, its next press comes stamped as
                // this release.
                m_keys.insert(key->key(), Held{false, key->timestamp()});
            }
            return false;
        }
        const auto held = m_keys.find(key->key());
        if (held == m_keys.end()) {
            if (type == QEvent::KeyPress) {
                // The window system repeats only the key pressed last: after another key none
                // held before repeats, even one whose release went to no window of ours.
                if (isModifier(key->key())) {
                    endUnlessHeld();
                } else {
                    end();
                }
            }
            return false;
        }
        const quint64 at = key->timestamp();
        if (type == QEvent::KeyRelease) {
            if (!held->down) {
                return false;
            }
            held->down = false;
            held->releasedAt = at;
        } else if (!key->isAutoRepeat() && (held->down || at == 0 || at != held->releasedAt)) {
            // A press with no release just before it stamped alike is pressed anew: its own
            // release went where the program did not see it (the box gone, the next window not
            // yet active), however soon or late it comes. The stamps are the window system's,
            // so a program busy after the box does not make a waiting repeat look new.
            if (type == QEvent::KeyPress) {
                m_keys.erase(held);
                endUnlessHeld();
            }
            return false;
        } else if (type == QEvent::KeyPress) {
            held->down = true;
        }
        event->accept();
        return true;
    }

private:
    static bool isModifier(int key) {
        switch (key) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_AltGr:
            case Qt::Key_Meta:
            case Qt::Key_Super_L:
            case Qt::Key_Super_R:
            case Qt::Key_CapsLock:
            case Qt::Key_NumLock:
                return true;
            default:
                return false;
        }
    }

    void endUnlessHeld() {
        for (auto k = m_keys.begin(); k != m_keys.end();) {
            k = k->down ? std::next(k) : m_keys.erase(k);
        }
        if (m_keys.isEmpty()) {
            end();
        }
    }

    void end() {
        m_keys.clear();
        qApp->removeEventFilter(this);
        deleteLater();
    }

    struct Held {
        bool down = true;
        quint64 releasedAt = 0;
    };
    QHash<int, Held> m_keys;
    bool m_boxClosed = false;
};

void holdKeysPastBox(QMessageBox* box) {
    const QPointer<KeysHeldPastBox> keys = new KeysHeldPastBox;
    const auto closed = [keys] {
        if (keys) {
            keys->boxClosed();
        }
    };
    QObject::connect(box, &QDialog::finished, keys, closed);
    QObject::connect(box, &QObject::destroyed, keys, closed);
}

// The window system writes the title in a bold face between the box's icon and its three
// buttons; Qt leaves room for it in a plain face only, and a short text cut it.
void leaveRoomForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics face(bold);
    // No wider than Qt lets a box grow before it wraps the text.
    const QScreen* screen = box.screen();
    const int room = std::min({face.horizontalAdvance(box.windowTitle()) + 6 * face.height(), 500,
                               screen ? screen->availableGeometry().width() / 2 : 500});
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

int QtDialogPort::msgBox(const QString& prompt, int style, const QString& title) {
    const QList<int> answers = mb::buttonsOf(style);
    const bool unattended = !BoxWaitsForAnswer(style);
    auto owned = std::make_unique<QMessageBox>(unattended ? nullptr : parentWindow());
    QMessageBox& box = *owned;
    box.setWindowTitle(titleOr(title));
    box.setText(prompt);
    switch (style & 0x70) {
        case mb::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case mb::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case mb::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case mb::Information:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    leaveRoomForTitle(box);
    const QMap<int, QString> texts = currentBoxButtonTexts();
    for (int a : answers) {
        QAbstractButton* b = box.addButton(standardButton(a));
        if (texts.contains(a)) {
            b->setText(texts.value(a));
        }
    }
    box.setDefaultButton(standardButton(mb::defaultAnswerOf(style)));
    if (answers.contains(mb::Cancel)) {
        box.setEscapeButton(standardButton(mb::Cancel));
    } else if (answers.size() == 1) {
        // A Help button beside it would otherwise leave Escape and the close box without effect.
        box.setEscapeButton(standardButton(answers.first()));
    } else if ((style & mb::YesKeeps) != 0) {
        // Qt would take No, which here throws the user's work away: Esc gives nothing up.
        box.setEscapeButton(standardButton(mb::Yes));
    }
    // A box that points to the manual offers it; the box stays until it is answered.
    const VVariant helpTopic = currentBoxHelpTopic();
    QAbstractButton* help = nullptr;
    if (!helpTopic.isEmpty()) {
        if (currentBoxHelpButton()) {
            help = box.addButton(QMessageBox::Help);
        }
        box.setProperty(helpTopic.isInteger() ? "helpContextId" : "helpTopic",
                        helpTopic.isInteger() ? QVariant(int(helpTopic.toDouble()))
                                              : QVariant(helpTopic.toText()));
    }
    const std::function<void()> seen = currentBoxSeenAction();
    if (unattended) {
        return unattendedBox(owned.release(), prompt, style, title, help, helpTopic, seen);
    }
    if (help) {
        // Enter answers the box, never asks for the manual again.
        if (auto* helpButton = qobject_cast<QPushButton*>(help)) {
            helpButton->setAutoDefault(false);
        }
    }
    if (currentBoxOfItsOwn()) {
        // From the middle of its owner, where it would stand, to where it leaves the buttons
        // free; once shown, its size has settled and it is placed again.
        if (const QWidget* owner = box.parentWidget()) {
            box.move(owner->frameGeometry().center() - QPoint(box.width() / 2, box.height() / 2));
        }
        KeepClearOfMainButtons(&box);
        QTimer::singleShot(0, &box, [&box] { KeepClearOfMainButtons(&box); });
    }
    // The answer to the user's own pick in a request's dialog: his next key is for it.
    const bool usersPick = BoxAnswersUsersPick(style);
    QPointer<KeysHeldPastBox> keys = new KeysHeldPastBox;
    runDialog(box, usersPick);
    while (help && box.clickedButton() == help && !sessionEnding()) {
        // Shown once the box is up again, so that the manual stands above it and takes input.
        QTimer::singleShot(
            0, &box, [helpTopic] { HelpCaller().ShowHelp(appGlobals().HelpFilePath, helpTopic); });
        if (QPushButton* answer = box.defaultButton()) {
            answer->setFocus();
        }
        runDialog(box, usersPick);
    }
    if (keys) {
        keys->boxClosed();
    }
    if (sessionEnding()) {
        // The box was up when the session ended and was closed unanswered: whatever button that
        // reports, the user chose nothing.
        const int answer = mb::cautiousAnswerOf(style);
        logUnattended(answer, prompt, title);
        return answer;
    }
    if (seen) {
        seen();
    }
    const auto clicked = box.standardButton(box.clickedButton());
    for (int a : answers) {
        if (standardButton(a) == clicked) {
            return a;
        }
    }
    return answers.contains(mb::Cancel) ? mb::Cancel : answers.first();
}

bool QtDialogPort::inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                            QString& answer) {
    if (sessionEnding()) {
        return SilentDialogPort().inputBox(prompt, title, defaultText, answer);
    }
    bool ok = false;
    answer = QInputDialog::getText(parentWindow(), titleOr(title), prompt, QLineEdit::Normal,
                                   defaultText, &ok);
    if (!ok || sessionEnding()) {
        ok = false;
        answer.clear();
    }
    return ok;
}

namespace {

// The toolkit's dialog says a typed name to open is not there, and asks whether to replace a file
// saved over, in boxes of its own, past the program's: a session end left them up, a request did
// not hand them to the user, and no test could answer them. It says the same in the program's box.
class FileDialogWithOwnBoxes : public QFileDialog {
public:
    // The box bears the dialog's title ("Open", "Save As" where the caller gave none).
    using Ask = std::function<int(const QString& prompt, int style, const QString& title)>;
    FileDialogWithOwnBoxes(QWidget* parent, const QString& title, const QString& folder, Ask ask)
        : QFileDialog(parent, title, folder), m_ask(std::move(ask)) {}

    void accept() override {
        const QStringList files = selectedFiles();
        const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = name ? name->text() : QString();
        // "..", and a name the toolkit reads as an environment variable, are its own to handle.
        if (files.isEmpty() || typed == QLatin1String("..") || typed.startsWith(QLatin1Char('$'))) {
            QFileDialog::accept();
            return;
        }
        if (acceptMode() == AcceptOpen &&
            (fileMode() == ExistingFile || fileMode() == ExistingFiles)) {
            for (const QString& file : files) {
                const QFileInfo info(file);
                if (info.isDir()) {
                    break;  // the dialog goes into the folder
                }
                if (!info.exists()) {
                    m_ask(info.fileName() +
                              QStringLiteral("\nFile not found.\nPlease verify the correct file "
                                             "name was given."),
                          mb::OKOnly | mb::Exclamation, windowTitle());
                    return;
                }
            }
        } else if (acceptMode() == AcceptSave && fileMode() == AnyFile &&
                   !testOption(DontConfirmOverwrite)) {
            if (const QFileInfo info(files.first()); info.exists() && !info.isDir()) {
                if (m_ask(info.fileName() +
                              QStringLiteral(" already exists.\nDo you want to replace it?"),
                          mb::YesNo | mb::Exclamation | mb::DefaultButton2,
                          windowTitle()) != mb::Yes) {
                    return;
                }
                setOption(DontConfirmOverwrite);
                QFileDialog::accept();
                setOption(DontConfirmOverwrite, false);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    Ask m_ask;
};

}  // namespace

bool QtDialogPort::fileDialog(const FileDialogRequest& request, FileDialogResult& result) {
    if (sessionEnding()) {
        return SilentDialogPort().fileDialog(request, result);
    }
    result = FileDialogResult{};
    result.filterIndex = request.filterIndex;
    if (fileDialogRefused(request, result)) {
        LogLine(QStringLiteral("** File dialog not shown: ") + result.errorMessage);
        return false;
    }
    KeepQtDialogsOffUnreadableSettings();
    FileDialogWithOwnBoxes dlg(parentWindow(), request.title, request.folder,
                               [this](const QString& prompt, int style, const QString& title) {
                                   // It answers the name he has just typed, also in a request's
                                   // dialog: he is there.
                                   const UserAnswersQuestions asking;
                                   const UserSeesNotices his;
                                   return msgBox(prompt, style, title);
                               });
    // Qt writes the dialog's settings as the dialog goes: looked at again before then.
    const auto lookAgain =
        qScopeGuard([] { KeepQtDialogsOffUnreadableSettings(QtDialogLook::Closing); });
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // F1 here, and in the questions asked over it, explains the file rather than the window.
    if (const VVariant topic = currentBoxHelpTopic(); topic.isText()) {
        dlg.setProperty("helpTopic", topic.toText());
    }
    if (request.save) {
        dlg.setFileMode(QFileDialog::AnyFile);
    } else {
        dlg.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                            : (request.mustExist ? QFileDialog::ExistingFile
                                                                 : QFileDialog::AnyFile));
    }
    if (!request.overwritePrompt) {
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    }
    const QStringList filters = qtFilters(request.filter);
    // The descriptions already show their patterns ("Text files (*.txt)").
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        const int index = qBound(1, request.filterIndex, static_cast<int>(filters.size()));
        dlg.selectNameFilter(filters[index - 1]);
    }
    if (!request.defaultExt.isEmpty()) {
        dlg.setDefaultSuffix(request.defaultExt);
    }
    if (!request.fileName.isEmpty()) {
        dlg.selectFile(request.fileName);
    }
    applyNameCompletion(dlg, request.autoComplete, request.autoSuggest);
    // Room for the name, size and date columns: two thirds of the screen, at most 960 x 600.
    if (const QScreen* screen = dlg.screen()) {
        const QRect avail = screen->availableGeometry();
        dlg.resize(std::max(dlg.sizeHint().width(), std::min(960, avail.width() * 2 / 3)),
                   std::max(dlg.sizeHint().height(), std::min(600, avail.height() * 2 / 3)));
    }
    // The detail columns wide enough for a size and a date with time; the name takes the rest.
    if (auto* tree = dlg.findChild<QTreeView*>(); tree && tree->header()->count() >= 4) {
        QHeaderView* header = tree->header();
        const QFontMetrics fm(tree->font());
        const int pad = fm.horizontalAdvance(QLatin1Char('M')) * 2;
        const int sizeWidth = fm.horizontalAdvance(QStringLiteral("888.88 KiB")) + pad;
        const int typeWidth = fm.horizontalAdvance(QStringLiteral("QX File")) + pad;
        const int dateWidth = fm.horizontalAdvance(QStringLiteral("88/88/8888 88:88 PM")) + pad;
        header->resizeSection(1, sizeWidth);
        header->resizeSection(2, typeWidth);
        header->resizeSection(3, dateWidth);
        header->resizeSection(0, std::max(header->sectionSize(0),
                                          dlg.width() * 3 / 4 - sizeWidth - typeWidth - dateWidth));
    }
    for (;;) {
        if (execDialog(dlg) != QDialog::Accepted || sessionEnding()) {
            return false;
        }
        result.files = dlg.selectedFiles();
        if (!request.createPrompt || result.files.isEmpty() ||
            QFileInfo::exists(result.files.first())) {
            break;
        }
        // A new name for a file to open is confirmed, else the dialog comes back.
        if (msgBox(result.files.first() +
                       QStringLiteral("\nThis file does not exist.\nDo you want to create it?"),
                   mb::YesNo | mb::Exclamation, dlg.windowTitle()) == mb::Yes) {
            break;
        }
    }
    result.filterIndex = filterIndexOf(request.filter, dlg.selectedNameFilter());
    if (result.filterIndex < 1) {
        result.filterIndex = request.filterIndex;
    }
    return !result.files.isEmpty();
}

bool QtDialogPort::chooseColor(uint32_t& color) {
    if (sessionEnding()) {
        return SilentDialogPort().chooseColor(color);
    }
    KeepQtDialogsOffUnreadableSettings(QtDialogLook::OpeningColours);
    QColorDialog dlg(fromColorRef(color), parentWindow());
    const auto lookAgain =
        qScopeGuard([] { KeepQtDialogsOffUnreadableSettings(QtDialogLook::Closing); });
    takeHelpTopic(dlg, nullptr);
    if (dlg.exec() != QDialog::Accepted || sessionEnding()) {
        return false;
    }
    const QColor c = dlg.selectedColor();
    if (!c.isValid()) {
        return false;
    }
    color = toColorRef(c);
    return true;
}

namespace {

// The face a style of family stands for, as the dialog hands it back (QFontDatabase::italic()
// takes an oblique style for an upright one).
QFont faceOf(const QString& family, const QString& style) {
    return QFontDatabase::font(family, style, 12);
}

// The style of font's family that draws its weight and slant, as the family's list names it; the
// face drawn for the font itself when the list has it, else the nearest weight of the same slant
// (the shortest name: "Italic" before "Condensed Italic").
QString listedStyleOf(const QFont& font) {
    const QString family = font.family();
    const QStringList styles = QFontDatabase::styles(family);
    const QString drawn = QFontInfo(font).styleName();
    if (styles.contains(drawn)) {
        return drawn;
    }
    QString best;
    int bestGap = 0;
    for (const QString& style : styles) {
        if (faceOf(family, style).italic() != font.italic()) {
            continue;
        }
        const int gap = std::abs(QFontDatabase::weight(family, style) - font.weight());
        if (best.isEmpty() || gap < bestGap || (gap == bestGap && style.size() < best.size())) {
            best = style;
            bestGap = gap;
        }
    }
    return best;
}

// The dialog's list of the current family's styles.
QListView* styleListOf(QFontDialog& dlg) {
    const QStringList styles = QFontDatabase::styles(dlg.currentFont().family());
    for (QListView* list : dlg.findChildren<QListView*>()) {
        const QAbstractItemModel* model = list->model();
        if (model != nullptr && model->rowCount() == styles.size() && !styles.isEmpty() &&
            model->index(0, 0).data().toString() == styles[0]) {
            return list;
        }
    }
    return nullptr;
}

// A style the choice keeps: the font handed back holds a family, a weight that is bold or not and
// a slant, and opens again on the style listedStyleOf names for them ("Condensed" and
// "ExtraLight" come back as "Book").
bool styleKept(const QString& family, const QString& style) {
    QFont kept(family);
    const QFont face = faceOf(family, style);
    kept.setBold(face.bold());
    kept.setItalic(face.italic());
    return listedStyleOf(kept) == style;
}

// Selects in the dialog's style list the style of the current family that draws the weight and
// slant of chosen.
void selectStyleLike(QFontDialog& dlg, const QFont& chosen) {
    const QFont current = dlg.currentFont();
    QFont wanted(current.family());
    wanted.setPointSizeF(current.pointSizeF());
    wanted.setWeight(chosen.weight());
    wanted.setItalic(chosen.italic());
    const QString style = listedStyleOf(wanted);
    if (style.isEmpty() || style == current.styleName()) {
        return;
    }
    if (QListView* list = styleListOf(dlg)) {
        const QAbstractItemModel* model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == style) {
                list->setCurrentIndex(model->index(row, 0));
                return;
            }
        }
    }
}

// Hides the styles of the current family that the choice would not keep.
void offerKeptStylesOnly(QFontDialog& dlg) {
    QListView* list = styleListOf(dlg);
    if (list == nullptr) {
        return;
    }
    const QString family = dlg.currentFont().family();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        list->setRowHidden(row, !styleKept(family, list->model()->index(row, 0).data().toString()));
    }
}

// Another family, typed or picked, keeps the weight and slant chosen so far: the dialog itself
// keeps only a style of the same name, else falls on the first of the new family's list. Only the
// styles the choice keeps are offered; one reached all the same (by typing in the list) gives way
// to the kept style of its weight and slant.
void keepWeightAndSlant(QFontDialog& dlg, const QFont& initial) {
    struct Chosen {
        QFont font;
        bool pending = false;
    };
    auto chosen = std::make_shared<Chosen>();
    chosen->font = initial;
    offerKeptStylesOnly(dlg);
    const auto changed = [&dlg, chosen](const QFont& now) {
        if (chosen->pending) {
            return;
        }
        if (now.family() == chosen->font.family() &&
            (now.styleName().isEmpty() || styleKept(now.family(), now.styleName()))) {
            chosen->font = now;
            return;
        }
        const bool sameFamily = now.family() == chosen->font.family();
        chosen->pending = true;
        // After the dialog has done with the key: it fills the style list first.
        QTimer::singleShot(0, &dlg, [&dlg, chosen, sameFamily] {
            chosen->pending = false;
            if (sameFamily) {
                chosen->font.setBold(dlg.currentFont().weight() > QFont::Medium);
                chosen->font.setItalic(dlg.currentFont().italic());
            }
            chosen->font.setFamily(dlg.currentFont().family());
            offerKeptStylesOnly(dlg);
            selectStyleLike(dlg, chosen->font);
        });
    };
    QObject::connect(&dlg, &QFontDialog::currentFontChanged, &dlg, changed);
}

}  // namespace

bool QtDialogPort::chooseFont(FontChoice& font) {
    if (sessionEnding()) {
        return SilentDialogPort().chooseFont(font);
    }
    QFont initial(font.name);
    initial.setPointSizeF(font.size > 0 ? font.size : 8.25);
    initial.setBold(font.bold);
    initial.setItalic(font.italic);
    initial.setUnderline(font.underline);
    initial.setStrikeOut(font.strikeout);
    // Named by its listed style, the dialog opens on the face in use and not on the first style
    // of the family's list (a condensed or italic one), which Ok would then hand back.
    initial.setStyleName(listedStyleOf(initial));
    QFontDialog dlg(initial, parentWindow());
    if (font.fixedPitchOnly) {
        dlg.setOption(QFontDialog::MonospacedFonts);
    }
    keepWeightAndSlant(dlg, initial);
    takeHelpTopic(dlg, nullptr);
    // Tab runs down the left column to the writing system before the sample beside it.
    auto* sample = dlg.findChild<QLineEdit*>(QStringLiteral("qt_fontDialog_sampleEdit"));
    auto* writing = dlg.findChild<QComboBox*>();
    if (sample && writing) {
        QWidget::setTabOrder(writing, sample);
    }
    if (dlg.exec() != QDialog::Accepted || sessionEnding()) {
        return false;
    }
    const QFont f = dlg.selectedFont();
    font.name = f.family();
    font.size = f.pointSizeF();
    font.bold = f.bold();
    font.italic = f.italic();
    font.underline = f.underline();
    font.strikeout = f.strikeOut();
    return true;
}

namespace {

// The print dialog's own check of the output file opens it for appending before the dialog
// closes: a FIFO there would hold the program for ever. The name is checked first; one that
// cannot take pages keeps the dialog open, with the reason. Something already there is asked
// about in the program's own box, which tests and a session's end can answer, and the dialog's
// own check is then passed over: its question would be Qt's box, and for a link that leads
// nowhere it makes the file the link names and then removes the user's link.
void refuseUnprintableFile(QPrintDialog& dlg) {
    auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dlg.findChild<QDialogButtonBox*>();
    if (!name || !buttons) {
        return;
    }
    // clicked comes before accepted, which starts the dialog's check.
    QObject::connect(
        buttons, &QDialogButtonBox::clicked, &dlg, [&dlg, name, buttons](QAbstractButton* button) {
            if (buttons->buttonRole(button) != QDialogButtonBox::AcceptRole || !name->isEnabled()) {
                return;
            }
            const QString file = name->text();
            const QFileInfo there(file);
            const bool refused = !PrintFileRefusal(file).isEmpty();
            if (!refused && !there.exists() && !there.isSymLink()) {
                return;
            }
            buttons->blockSignals(true);
            QTimer::singleShot(0, &dlg, [&dlg, buttons, file, refused] {
                buttons->blockSignals(false);
                if (refused) {
                    PrintFileRefused(file, dlg.windowTitle());
                    return;
                }
                const int answer =
                    MsgBox(file + QStringLiteral(" already exists.\nDo you want to overwrite it?"),
                           mb::YesNo | mb::Question | mb::DefaultButton2, dlg.windowTitle());
                if (answer == mb::Yes && !sessionEnding()) {
                    dlg.accept();
                }
            });
        });
}

}  // namespace

bool QtDialogPort::choosePrinter(PrinterChoice& printer) {
    if (sessionEnding()) {
        return SilentDialogPort().choosePrinter(printer);
    }
    QPrinter p;
    if (!printer.printerName.isEmpty()) {
        p.setPrinterName(printer.printerName);
    }
    p.setCopyCount(printer.copies);
    p.setPageOrientation(printer.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Without a printer the pages can only go to a file: offer the caller's file, not the
    // dialog's own "print.pdf" in the home folder.
    // A name that cannot take pages (a FIFO, a device, a folder) is not offered.
    if (!printer.suggestedFile.isEmpty() && QPrinterInfo::availablePrinterNames().isEmpty() &&
        PrintFileRefusal(printer.suggestedFile).isEmpty()) {
        p.setOutputFileName(printer.suggestedFile);
    }
    KeepQtDialogsOffUnreadableSettings();
    // The print dialog's "..." opens Qt's own file dialog, round this layer and its look at the
    // dialogs' settings: while the print dialog is up, they are not read or kept.
    SetQtDialogSettingsAside(true);
    const auto lookAgain = qScopeGuard([] {
        SetQtDialogSettingsAside(false);
        KeepQtDialogsOffUnreadableSettings(QtDialogLook::Closing);
    });
    QPrintDialog dlg(&p, parentWindow());
    dlg.setOption(QAbstractPrintDialog::PrintSelection, printer.selectionAvailable);
    takeHelpTopic(dlg, "files.html#printing");
    refuseUnprintableFile(dlg);
    if (dlg.exec() != QDialog::Accepted || sessionEnding()) {
        return false;
    }
    printer.printerName = p.printerName();
    printer.copies = p.copyCount();
    printer.landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    printer.outputFile = p.outputFileName();
    // The dialog takes a file that is there only once the user has answered Yes to replacing it.
    printer.outputFileAgreed = StampOfFile(printer.outputFile);
    printer.selectionOnly = printer.selectionAvailable && p.printRange() == QPrinter::Selection;
    return true;
}

bool QtDialogPort::getChoice(const ChoiceRequest& request, ChoiceResult& result) {
    if (sessionEnding()) {
        return SilentDialogPort().getChoice(request, result);
    }
    result.selected = request.selected;
    result.secondarySelected = request.secondarySelected;
    result.changed = false;
    if (boxWait() == BoxWait::Automation) {
        // The client waits for its reply: the choice takes its default, as a message box does.
        const QString taken = request.selected >= 1 && request.selected <= request.captions.size()
                                  ? QString(request.captions[request.selected - 1]).remove(u'&')
                                  : QString::number(request.selected);
        LogLine(QStringLiteral("Choice not waited for (automation request), took its default ") +
                taken + QStringLiteral(": ") + titleOr(request.title) + QStringLiteral(": ") +
                QString(request.prompt).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return true;
    }
    frmChoice dlg(request, parentWindow());
    takeHelpTopic(dlg, nullptr);
    const int code = dlg.exec();
    // Closing the window by its frame counts as Cancel.
    return dlg.finish(result) && code == QDialog::Accepted && !sessionEnding();
}

bool QtDialogPort::getInputs(const InputsDialogRequest& request, InputsDialogResult& result) {
    if (sessionEnding()) {
        return SilentDialogPort().getInputs(request, result);
    }
    frmInput dlg(request, parentWindow());
    takeHelpTopic(dlg, nullptr);
    RestoreFocus(nullptr);
    dlg.exec();
    return dlg.finish(result) && !sessionEnding();
}

YesNoAllAnswer QtDialogPort::askYesNoAll(const QString& prompt, const QString& title, int mode) {
    if (sessionEnding()) {
        return SilentDialogPort().askYesNoAll(prompt, title, mode);
    }
    frmMsgBoxSub1 box(prompt, title, mode, parentWindow());
    RestoreFocus(nullptr);
    box.exec();
    return sessionEnding() ? YesNoAllAnswer{} : box.answer();
}

int QtDialogPort::askNotesAction(const QString& targetName, const QString& currentNotes,
                                 const QString& existingNotes) {
    if (sessionEnding()) {
        return SilentDialogPort().askNotesAction(targetName, currentNotes, existingNotes);
    }
    frmAntNotesAction form(targetName, currentNotes, existingNotes, parentWindow());
    RestoreFocus(nullptr);
    form.exec();
    return sessionEnding() ? mb::Cancel : form.answer();
}

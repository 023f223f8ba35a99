#include "common/ui/formhelpers.h"
#include "common/dialogport.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/shellstate.h"
#include "common/ui/cancellabledialog.h"
#include "common/ui/qtdialogport.h"
#include "common/winhelpers.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

TEST(FormHelpers, SelectAllTextOnlyWhereItMay) {
    QWidget form;
    auto* box = new QLineEdit(QStringLiteral("12.5"), &form);
    box->setEnabled(false);
    SelectAllText(box);
    EXPECT_FALSE(box->hasSelectedText());

    box->setEnabled(true);
    SelectAllText(box);  // hidden: selected, no focus taken
    EXPECT_EQ(box->selectedText(), "12.5");
    EXPECT_FALSE(box->hasFocus());
}

TEST(FormHelpers, NoFocusMovesDuringAnAutomationRequest) {
    resetShellState();
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* first = new QLineEdit(&form);
    auto* second = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 30000));
    SafeSetFocus(first);
    ASSERT_TRUE(first->hasFocus());

    shellState().AutomationBusy = true;
    SafeSetFocus(second);
    SelectAllText(second);
    EXPECT_TRUE(first->hasFocus());
    shellState().AutomationBusy = false;
    SafeSetFocus(second);
    EXPECT_TRUE(second->hasFocus());
}

TEST(FormHelpers, DoubleAmpersands) {
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("A&B")), "A&&B");
    EXPECT_EQ(DoubleAmpersands(QStringLiteral("Dipole")), "Dipole");
}

TEST(FormHelpers, RemoveFromCollection) {
    QList<int> items{4, 7, 7};
    RemoveFromCollection(items, 7, true);
    EXPECT_EQ(items, QList<int>({4, 7}));
    items = {7, 4, 7};
    RemoveFromCollection(items, 7, false);
    EXPECT_EQ(items, QList<int>({4}));
    items = {7, 4};
    RemoveFromCollection(items, 7, true);
    EXPECT_EQ(items, QList<int>({4}));
}

TEST(FormHelpers, MenuChecksAndClampedValues) {
    QAction a(nullptr);
    QAction b(nullptr);
    QAction c(nullptr);
    CheckMenuItemByIndex({&a, &b, &c}, 1);
    EXPECT_FALSE(a.isChecked());
    EXPECT_TRUE(b.isChecked());
    EXPECT_FALSE(c.isChecked());

    QScrollBar bar;
    bar.setRange(0, 10);
    SetCtlValueClamped(&bar, 25);
    EXPECT_EQ(bar.value(), 10);
    SetCtlValueClamped(&bar, -3);
    EXPECT_EQ(bar.value(), 0);
}

struct TabbedDialog {
    QWidget form;
    QTabBar* tabs = new QTabBar(&form);
    QList<QWidget*> frames;
    explicit TabbedDialog(const QList<int>& tags) {
        for (int i = 0; i < tags.size(); ++i) {
            tabs->addTab(QStringLiteral("Tab %1").arg(i + 1));
            tabs->setTabData(i, tags[i]);
            auto* frame = new QGroupBox(&form);
            frame->setProperty("Tag", 2);
            frame->hide();
            frames.append(frame);
        }
    }
};

TEST(SelectTabFrame, RemovedTabsShiftThePositionNotThePage) {
    TabbedDialog dlg({2, 0, 2});
    int index = 3;
    SelectTabFrame(dlg.tabs, dlg.frames, index, false, &dlg.form);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(dlg.tabs->count(), 2);
    EXPECT_EQ(dlg.tabs->currentIndex(), 1);
    EXPECT_FALSE(dlg.frames[2]->isHidden());
}

TEST(SelectTabFrame, InvalidIndexTakesTheFirstShownTab) {
    TabbedDialog dlg({2, 2, 2});
    int index = -1;
    SelectTabFrame(dlg.tabs, dlg.frames, index, false, &dlg.form);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(dlg.tabs->currentIndex(), 0);

    TabbedDialog none({});
    index = 2;
    SelectTabFrame(none.tabs, none.frames, index, false, &none.form);
    EXPECT_EQ(index, 1);
}

TEST(EnableFramesByTag, TagOneDisablesEverythingInsideAtAnyDepth) {
    QWidget form;
    auto* outer = new QGroupBox(&form);
    outer->setProperty("Tag", 1);
    auto* button = new QPushButton(outer);
    auto* inner = new QGroupBox(outer);
    inner->setProperty("Tag", 2);
    auto* deep = new QLineEdit(inner);
    auto* other = new QGroupBox(&form);
    other->setProperty("Tag", 2);
    auto* free = new QLineEdit(other);

    EnableFramesByTag({outer, other}, &form, false);
    EXPECT_FALSE(outer->isEnabled());
    EXPECT_FALSE(button->isEnabledTo(&form));
    EXPECT_FALSE(inner->isEnabledTo(outer));
    EXPECT_FALSE(deep->isEnabledTo(inner));
    EXPECT_TRUE(other->isEnabled());
    EXPECT_TRUE(free->isEnabled());
}

}  // namespace

namespace {

// Between a dialog closing and the window system handing the focus back, no window of the
// program is active. A box, a dialog or a focus restored then belongs to the window the user was
// in, not to the Control Center, which would rise over that window with the box.
TEST(DialogOwner, TheWindowLastActiveOwnsWhatOpensWhileNoneIsActive) {
    resetShellState();
    QWidget controlCenter;
    QWidget plot;
    controlCenter.setWindowTitle(QStringLiteral("Control Center"));
    plot.setWindowTitle(QStringLiteral("3D Plot"));
    controlCenter.show();
    plot.show();
    setControlCenterWindow(&controlCenter);
    QApplication::setActiveWindow(&plot);
    ASSERT_EQ(QApplication::activeWindow(), &plot);
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    EXPECT_EQ(dialogOwner(), &plot);
    {
        // A tool dialog made without a parent.
        CancellableDialog tool;
        ASSERT_NE(tool.windowHandle(), nullptr);
        EXPECT_EQ(tool.windowHandle()->transientParent(), plot.windowHandle());
    }
    // The program's own message box.
    QtDialogPort port;
    QWidget* boxOwner = nullptr;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&boxOwner] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxOwner = box->parentWidget();
            box->accept();
        }
    });
    answer.start(20);
    port.msgBox(QStringLiteral("File extension must be PF3"), mb::OKOnly, QString());
    answer.stop();
    EXPECT_EQ(boxOwner, &plot);

    QApplication::setActiveWindow(nullptr);
    RestoreFocus(nullptr);
    EXPECT_NE(QApplication::activeWindow(), &controlCenter);

    // A window hidden since owns nothing: the Control Center then stands in.
    plot.hide();
    QApplication::setActiveWindow(nullptr);
    EXPECT_EQ(dialogOwner(), &controlCenter);
    setControlCenterWindow(nullptr);
}

}  // namespace

namespace {

// Esc and the close box give nothing up: a question whose No throws the user's work away (the
// start's offer to restore a session) takes Yes; the others keep Qt's choice (Cancel, No, the one
// button).
TEST(MessageBoxKeys, EscTakesTheAnswerThatGivesNothingUp) {
    resetShellState();
    struct Case {
        const char* box;
        int style;
        int answer;
    };
    const Case cases[] = {
        {"a question whose Yes keeps the work", mb::YesNo | mb::YesKeeps | mb::UserOnly, mb::Yes},
        {"a plain question", mb::YesNo, mb::No},
        {"a question with Cancel", mb::YesNoCancel, mb::Cancel},
        {"a notice", mb::OKOnly, mb::OK},
    };
    QtDialogPort port;
    for (const Case& c : cases) {
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        press.start(20);
        const int answer = port.msgBox(QString::fromLatin1(c.box), c.style, QString());
        press.stop();
        EXPECT_EQ(answer, c.answer) << c.box;
    }
}

// The window system writes a box's title in a bold face between its icon and its three buttons:
// a box sized to a short text cut its title ("Extensio... Allowed").
TEST(MessageBoxLooks, AShortTextLeavesTheTitleWhole) {
    resetShellState();
    struct Case {
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"Extension Not Allowed", "File extension must be PF3"},
        {"Description Changed", "Description has changed. Do you want to save it?"},
    };
    QtDialogPort port;
    for (const Case& c : cases) {
        int width = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&width] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                width = box->width();
                box->accept();
            }
        });
        answer.start(20);
        port.msgBox(QString::fromLatin1(c.text), mb::OKOnly, QString::fromLatin1(c.title));
        answer.stop();
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics face(bold);
        // The icon and three buttons each take at least a line's height.
        EXPECT_GE(width, face.horizontalAdvance(QString::fromLatin1(c.title)) + 4 * face.height())
            << c.title;
    }
}

// Enter held down on a box closes it on its press; the key, repeated by the window system as a
// release and a press stamped alike and not always marked as a repeat, must not go on to answer
// the question that then has the keyboard (the Busy box brings a request's question forward). A
// key let go and pressed anew answers it.
TEST(MessageBoxKeys, AKeyHeldOnABoxAnswersNothingBehindIt) {
    resetShellState();
    struct Key {
        QEvent::Type type;
        quint64 stamp;
        bool repeat;
        int key = 0;  // the case's own
    };
    const QEvent::Type P = QEvent::KeyPress;
    const QEvent::Type R = QEvent::KeyRelease;
    struct Case {
        const char* keys;
        bool releasedOnTheBox;
        std::vector<Key> after;
        bool answers;
        int key = Qt::Key_Return;
        // The program reads no input for longer than a key takes to start repeating (a start
        // after the box): the repeats wait meanwhile, stamped when they happened.
        bool busyAfterTheBox = false;
    };
    const Case cases[] = {
        {"repeated as a release and a press stamped alike",
         false,
         {{R, 1660, false}, {P, 1660, false}, {R, 1700, false}, {P, 1700, false}},
         false},
        {"repeated, marked as such", false, {{P, 1660, true}}, false},
        // X repeats a held key only as a release and a press stamped alike (Qt asks for no
        // detectable repeat), so a press alone is pressed anew, however soon: a quick second tap.
        {"let go unseen, pressed again soon after", false, {{P, 1300, false}}, true},
        {"let go, then pressed anew", false, {{R, 1100, false}, {P, 2000, false}}, true},
        {"repeated, let go, pressed anew",
         false,
         {{R, 1660, false}, {P, 1660, false}, {R, 1800, false}, {P, 2500, false}},
         true},
        {"let go on the box, pressed anew", true, {{P, 2000, false}}, true},
        // The release went to no window of ours (the box was gone, the next not yet active).
        {"let go unseen, another key, pressed anew",
         false,
         {{P, 1200, false, Qt::Key_A}, {R, 1250, false, Qt::Key_A}, {P, 2000, false}},
         true},
        // Space closes the box as it is let go; held, its next press is stamped as that release.
        {"Space repeated after the release that closed the box",
         true,
         {{P, 1100, false}, {R, 1140, false}, {P, 1140, false}, {R, 1180, false}},
         false,
         Qt::Key_Space},
        {"repeated while the program was busy after the box",
         false,
         {{R, 1660, false}, {P, 1660, false}, {R, 1700, false}, {P, 1700, false}},
         false,
         Qt::Key_Return,
         true},
        {"let go unseen, pressed anew long after", false, {{P, 3000, false}}, true},
    };
    QtDialogPort port;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        QMessageBox question(QMessageBox::Question, QStringLiteral("Description Changed"),
                             QStringLiteral("Save the changes?"),
                             QMessageBox::Yes | QMessageBox::No);
        question.setDefaultButton(QMessageBox::Yes);
        question.show();
        QWidget* keys = question.focusWidget() ? question.focusWidget() : &question;
        const auto send = [&c](QWidget* to, const Key& k) {
            QKeyEvent event(k.type, k.key != 0 ? k.key : c.key, Qt::NoModifier, QString(),
                            k.repeat);
            event.setTimestamp(k.stamp);
            QApplication::sendEvent(to, &event);
        };
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Space acts on the button that has the keyboard, Enter on the box too.
                QWidget* button = box->focusWidget() ? box->focusWidget() : box;
                send(button, {P, 1000, false});
                if (c.releasedOnTheBox) {
                    send(button, {R, 1100, false});
                }
            }
        });
        port.msgBox(QStringLiteral("Busy"), mb::OKOnly, QString());
        if (c.busyAfterTheBox) {
            QTest::qSleep(2000);
            QCoreApplication::processEvents();
        }
        for (const Key& k : c.after) {
            send(keys, k);
        }
        EXPECT_EQ(question.clickedButton() != nullptr, c.answers);
        if (!c.answers) {
            // Let go at last: the next press is his.
            send(keys, {R, 9000, false});
            send(keys, {P, 9500, false});
            send(keys, {R, 9600, false});
        }
        EXPECT_EQ(question.clickedButton(), question.button(QMessageBox::Yes));
    }
}

// During a request, a box raised while a popup of the window behind it is up (the name completion
// of the Save As the box answers: "already exists, replace it?") is answered: the popup, which
// holds the mouse and keyboard while it is open, goes, where it stayed up blocked and no click or
// key reached the box or anything else.
TEST(MessageBoxKeys, APopupUpBehindARequestsBoxLeavesItToBeAnswered) {
    resetShellState();
    QWidget controlCenter;
    controlCenter.show();
    setControlCenterWindow(&controlCenter);
    QWidget dialog;
    auto* name = new QLineEdit(&dialog);
    auto* completer =
        new QCompleter(new QStringListModel({QStringLiteral("fifo.txt")}, name), name);
    name->setCompleter(completer);
    dialog.show();
    name->setText(QStringLiteral("fi"));
    completer->complete();
    QWidget* popup = completer->popup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 30000));
    ASSERT_EQ(QApplication::activePopupWidget(), popup);
    shellState().AutomationBusy = true;
    boxWait() = BoxWait::Automation;
    QtDialogPort port;
    testsupport::Watchdog guard(QStringLiteral("a box over a popup"));
    bool seen = false;
    bool popupUp = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !seen) {
                seen = true;
                popupUp = popup->isVisible() || QApplication::activePopupWidget() != nullptr;
                box->button(QMessageBox::No)->click();
            }
        }
    });
    look.start(20);
    int answer = 0;
    {
        const UserAnswersQuestions asking;
        const UserSeesNotices his;
        answer = port.msgBox(QStringLiteral("fifo.txt already exists. Replace it?"),
                             mb::YesNo | mb::Exclamation, QStringLiteral("Save As"));
    }
    look.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, mb::No);
    EXPECT_FALSE(popupUp);
    boxWait() = BoxWait::User;
    shellState().AutomationBusy = false;
    setControlCenterWindow(nullptr);
}

// During a request, a box that answers what the user has just picked in the request's dialog (a
// file that cannot be opened) is his: it comes up in front with the keyboard, where his next key
// went to the window behind it, and so does the dialog when it comes back after that box. A
// question the request itself asks him, and its dialog the first time, stay without it.
TEST(MessageBoxKeys, TheAnswerToTheUsersPickInARequestsDialogTakesTheKeyboard) {
    resetShellState();
    QWidget controlCenter;
    controlCenter.show();
    setControlCenterWindow(&controlCenter);
    controlCenter.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&controlCenter, 30000));
    shellState().AutomationBusy = true;
    boxWait() = BoxWait::Automation;
    struct Case {
        const char* window;
        bool fileDialog;
        bool usersPick;
        int style;
        bool takesKeyboard;
    };
    const Case cases[] = {
        {"the file picked is no description", false, true, mb::OKOnly | mb::Exclamation, true},
        {"the request asks whether to save first", false, false, mb::YesNoCancel, false},
        {"the dialog back after the box about his pick", true, true, 0, true},
        {"the request's dialog shown first", true, false, 0, false},
    };
    QtDialogPort port;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        bool withoutActivating = true;
        bool active = false;
        // A window that never takes the keyboard is answered once the window system had ample
        // time.
        QElapsedTimer up;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                auto* dialog = qobject_cast<QFileDialog*>(w);
                if ((box == nullptr && dialog == nullptr) || !w->isVisible()) {
                    continue;
                }
                if (!up.isValid()) {
                    up.start();
                }
                withoutActivating = w->testAttribute(Qt::WA_ShowWithoutActivating);
                active = QApplication::activeWindow() == w;
                if (active || !c.takesKeyboard || up.elapsed() > 10000) {
                    box != nullptr ? box->defaultButton()->click() : dialog->reject();
                }
            }
        });
        look.start(20);
        {
            const UserAnswersQuestions asking;
            std::optional<UserSeesNotices> his;
            if (c.usersPick) {
                his.emplace();
            }
            if (c.fileDialog) {
                FileDialogRequest request;
                request.title = QString::fromLatin1(c.window);
                FileDialogResult result;
                port.fileDialog(request, result);
            } else {
                port.msgBox(QString::fromLatin1(c.window), c.style, QString());
            }
        }
        look.stop();
        EXPECT_EQ(withoutActivating, !c.takesKeyboard);
        // Whether a window shown without activating stays inactive is the window system's say.
        if (c.takesKeyboard) {
            EXPECT_TRUE(active);
        }
        controlCenter.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&controlCenter, 30000));
    }
    boxWait() = BoxWait::User;
    shellState().AutomationBusy = false;
    setControlCenterWindow(nullptr);
}

// While it lives a request of another program runs, and the boxes it raises are told to told;
// it leaves nothing behind, also when a test stops half-way.
struct RequestRuns {
    RequestRuns() {
        setDialogPort(&told);
        shellState().AutomationBusy = true;
        boxWait() = BoxWait::Automation;
    }
    ~RequestRuns() {
        setDialogPort(nullptr);
        boxWait() = BoxWait::User;
        shellState().AutomationBusy = false;
        setControlCenterWindow(nullptr);
    }
    RequestRuns(const RequestRuns&) = delete;
    RequestRuns& operator=(const RequestRuns&) = delete;
    ScriptedDialogPort told;
};

// Runs what while a request's question, "Description Changed", waits for the user; then it is
// given up.
void whileRequestsQuestionWaits(const std::function<void()>& what) {
    QDialog question;
    question.setWindowTitle(QStringLiteral("Description Changed"));
    QTimer::singleShot(0, &question, [&] {
        what();
        question.reject();
    });
    const UserAnswersQuestions asks;
    QtDialogPort().execDialog(question);
}

// While a request's question waits, a click or key that would have started something in the
// Control Center behind it says why it did not, as its menus do, where it did nothing at all.
TEST(RequestsQuestion, AClickOrKeyOnTheControlCenterBehindItIsRefusedAloud) {
    resetShellState();
    QWidget controlCenter;
    auto* layout = new QVBoxLayout(&controlCenter);
    auto* button = new QPushButton(QStringLiteral("&View Ant"));
    // A heading's caption is data (a title), or stands for no item at all (Trace View's).
    auto* heading = new QPushButton(QStringLiteral("Dipole for 20 m"));
    heading->setProperty(kItemNameProperty, QStringLiteral("Description title"));
    auto* traceHeading = new QPushButton(QStringLiteral("* No Primary Trace Selected *"));
    traceHeading->setProperty(kItemNameProperty, QString());
    auto* rows = new QTableWidget(1, 3);
    const char* const cells[] = {"GW", "Wires", "2"};
    for (int c = 0; c < 3; ++c) {
        rows->setItem(0, c, new QTableWidgetItem(QString::fromLatin1(cells[c])));
    }
    layout->addWidget(button);
    layout->addWidget(heading);
    layout->addWidget(traceHeading);
    layout->addWidget(rows);
    int started = 0;
    for (QPushButton* b : {button, heading, traceHeading}) {
        QObject::connect(b, &QPushButton::clicked, [&] { ++started; });
    }
    QObject::connect(rows, &QTableWidget::cellClicked, [&] { ++started; });
    controlCenter.show();
    setControlCenterWindow(&controlCenter);
    controlCenter.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&controlCenter, 30000));
    RequestRuns request;
    ScriptedDialogPort& told = request.told;
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* caption;  // null: nothing told
        const char* logged;   // what the log names it by
    };
    const auto enterOn = [](QPushButton* b) {
        return [b] {
            b->setFocus();
            QTest::keyClick(b, Qt::Key_Return);
        };
    };
    const QPoint valueCell = rows->visualRect(rows->model()->index(0, 2)).center();
    const Case cases[] = {
        {"a click on a button", [&] { QTest::mouseClick(button, Qt::LeftButton); }, "View Ant",
         "Button"},
        {"Enter on a button", enterOn(button), "View Ant", "Button"},
        {"Enter on the heading", enterOn(heading), "Description title", "Button"},
        {"Enter on Trace View's heading", enterOn(traceHeading), nullptr, nullptr},
        {"a click on a row's value",
         [&] { QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, valueCell); }, "Wires",
         "Table row"},
    };
    QStringList prompts;
    QStringList logged;
    whileRequestsQuestionWaits([&] {
        for (const Case& c : cases) {
            const qsizetype before = told.asked().size();
            const qsizetype logBefore = sessionLog().pendingLines.size();
            c.act();
            // A refusal is told from the event loop, by a call queued before this one; what
            // came (or did not) is judged from the boxes told, just below.
            bool queuedDone = false;
            QTimer::singleShot(0, [&queuedDone] { queuedDone = true; });
            static_cast<void>(QTest::qWaitFor([&queuedDone] { return queuedDone; }, 30000));
            prompts << (told.asked().size() == before + 1
                            ? told.asked().last().title + QLatin1Char('|') +
                                  told.asked().last().prompt
                            : QStringLiteral("%1 boxes").arg(told.asked().size() - before));
            logged << sessionLog().pendingLines.mid(logBefore);
        }
    });
    ASSERT_EQ(prompts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString& p = prompts[static_cast<qsizetype>(i)];
        if (cases[i].caption == nullptr) {
            EXPECT_EQ(p, QStringLiteral("0 boxes"));
            continue;
        }
        EXPECT_TRUE(p.startsWith(QStringLiteral("Busy|\"") + QString::fromLatin1(cases[i].caption) +
                                 QStringLiteral("\" cannot be carried out")))
            << p.toStdString();
        EXPECT_TRUE(p.contains(QStringLiteral("\"Description Changed\""))) << p.toStdString();
        // A button is no menu item.
        const QString line = QString::fromLatin1(cases[i].logged) +
                             QStringLiteral(" not carried out, a command runs: ") +
                             QString::fromLatin1(cases[i].caption);
        EXPECT_TRUE(logged[static_cast<qsizetype>(i)].contains(line))
            << logged[static_cast<qsizetype>(i)].toStdString();
    }
    EXPECT_EQ(started, 0);
}

// Behind a request's question a window's keys reach its items, which are no widgets: they are
// refused as its clicks and typing are, and told. The Control Center's items tell their own
// refusal and the manual stays free.
TEST(RequestsQuestion, AWindowsKeysBehindItReachNoItemOfIt) {
    resetShellState();
    QMainWindow controlCenter;
    QMainWindow text;
    QMap<QString, int> acted;
    const auto item = [&acted](QMainWindow& window, const char* caption, const QKeySequence& key) {
        QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&Edit"));
        const QString name = QString::fromLatin1(caption);
        menu->addAction(name, key, [&acted, name] { ++acted[name]; });
    };
    item(controlCenter, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    item(text, "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    item(text, "&Open. . .", QKeySequence(Qt::CTRL | Qt::Key_O));
    item(text, "&Topical", QKeySequence(Qt::Key_F1));
    // Plain widgets: a line edit would take Ctrl+V for itself.
    controlCenter.setCentralWidget(new QWidget);
    text.setCentralWidget(new QWidget);
    controlCenter.show();
    text.show();
    setControlCenterWindow(&controlCenter);
    RequestRuns request;
    ScriptedDialogPort& told = request.told;
    struct Case {
        const char* what;
        QMainWindow* window;
        QKeySequence key;
        const char* item;
        bool refused;
    };
    const Case cases[] = {
        {"Ctrl+V in a text window", &text, QKeySequence(Qt::CTRL | Qt::Key_V), "&Paste", true},
        {"Ctrl+O in a text window", &text, QKeySequence(Qt::CTRL | Qt::Key_O), "&Open. . .", true},
        {"F1 in a text window", &text, QKeySequence(Qt::Key_F1), "&Topical", false},
        {"Ctrl+Z in the Control Center", &controlCenter, QKeySequence(Qt::CTRL | Qt::Key_Z),
         "&Undo", false},
    };
    QStringList seen;
    whileRequestsQuestionWaits([&] {
        for (const Case& c : cases) {
            c.window->activateWindow();
            if (!QTest::qWaitForWindowActive(c.window, 30000)) {
                seen << QStringLiteral("window not active");
                continue;
            }
            const qsizetype before = told.asked().size();
            QTest::keySequence(c.window->centralWidget(), c.key);
            // A refusal is told from the event loop, by a call queued before this one.
            bool queuedDone = false;
            QTimer::singleShot(0, [&queuedDone] { queuedDone = true; });
            if (!QTest::qWaitFor([&queuedDone] { return queuedDone; }, 30000)) {
                seen << QStringLiteral("event loop not reached");
                continue;
            }
            seen << QStringLiteral("%1 acted, %2 boxes: %3")
                        .arg(acted.value(QString::fromLatin1(c.item)))
                        .arg(told.asked().size() - before)
                        .arg(told.asked().size() > before ? told.asked().last().prompt : QString());
        }
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QString& s = seen[static_cast<qsizetype>(i)];
        if (cases[i].refused) {
            QString caption = QString::fromLatin1(cases[i].item).remove(QLatin1Char('&'));
            caption.remove(QStringLiteral(". . ."));
            EXPECT_TRUE(s.startsWith(QStringLiteral("0 acted, 1 boxes: \"") + caption +
                                     QStringLiteral("\" cannot be carried out")))
                << s.toStdString();
            EXPECT_TRUE(s.contains(QStringLiteral("\"Description Changed\""))) << s.toStdString();
        } else {
            EXPECT_EQ(s, QStringLiteral("1 acted, 0 boxes: ")) << s.toStdString();
        }
    }
    // With the question answered the window's keys act again.
    text.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&text, 30000));
    QTest::keySequence(text.centralWidget(), QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_EQ(acted.value(QStringLiteral("&Paste")), 1);
}

// A key held down on a window while a request's run shows its progress repeats many times a
// second: one Busy box stands for all of them, and so does one entry in the log, which counts the
// repeats once the box is closed.
TEST(RequestsQuestion, AKeyHeldBehindARequestsRunIsLoggedOnceForItsBox) {
    resetShellState();
    QMainWindow text;
    int pasted = 0;
    text.menuBar()
        ->addMenu(QStringLiteral("&Edit"))
        ->addAction(QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                    [&pasted] { ++pasted; });
    text.setCentralWidget(new QWidget);
    text.show();
    QtDialogPort port;
    setDialogPort(&port);
    shellState().AutomationBusy = true;
    boxWait() = BoxWait::Automation;
    sessionLog().pendingLines.clear();
    constexpr int kPresses = 6;
    const QString refused = QStringLiteral("Menu item not carried out, a command runs: Paste");
    int boxesUp = -1;
    int pressed = 0;
    QString logWhileUp;
    QPointer<QMessageBox> busy;
    QDialog progress;
    progress.setWindowTitle(QStringLiteral("Calculating"));
    QTimer::singleShot(0, &progress, [&] {
        text.activateWindow();
        if (QTest::qWaitForWindowActive(&text, 30000)) {
            for (int i = 0; i < kPresses; ++i) {
                // The box came without the keyboard: the window keeps it, as it does on a display.
                text.activateWindow();
                if (!QTest::qWaitForWindowActive(&text, 30000)) {
                    break;
                }
                QTest::keySequence(text.centralWidget(), QKeySequence(Qt::CTRL | Qt::Key_V));
                // A refusal is told from the event loop, by a call queued before this one.
                bool queuedDone = false;
                QTimer::singleShot(0, [&queuedDone] { queuedDone = true; });
                static_cast<void>(QTest::qWaitFor([&queuedDone] { return queuedDone; }, 30000));
                ++pressed;
            }
        }
        boxesUp = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && IsUnattendedBoxUp(box)) {
                ++boxesUp;
                busy = box;
            }
        }
        logWhileUp = sessionLog().pendingLines;
        if (busy) {
            busy->close();
            static_cast<void>(QTest::qWaitFor([&busy] { return busy.isNull(); }, 30000));
        }
        progress.reject();
    });
    port.execDialog(progress);
    setDialogPort(nullptr);
    boxWait() = BoxWait::User;
    shellState().AutomationBusy = false;
    ASSERT_EQ(pressed, kPresses);
    EXPECT_EQ(pasted, 0);
    EXPECT_EQ(boxesUp, 1);
    EXPECT_EQ(logWhileUp.count(refused), 1) << logWhileUp.toStdString();
    EXPECT_EQ(logWhileUp.count(QStringLiteral("Message not waited for")), 1)
        << logWhileUp.toStdString();
    EXPECT_TRUE(busy.isNull());
    // The repeats are not lost: the log counts them once the box is gone.
    EXPECT_TRUE(sessionLog().pendingLines.contains(
        refused +
        QStringLiteral(" (chosen %1 more time(s) while its box was up)").arg(kPresses - 1)))
        << sessionLog().pendingLines.toStdString();
}

}  // namespace

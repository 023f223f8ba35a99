// Every dialog the program opens, each reached by its own road (the walker lists them from the
// program's windows), keeps the one rule of the keyboard: Escape before typing cancels; after a
// change it moves the focus visibly to Cancel and a second Escape cancels; Enter from every field
// answers Ok and on a focused button presses that button; Tab follows the fields as they lie on
// the screen; no two controls share an access key; F1 lands on the dialog's own section; and on
// a real screen the dialog lies whole on it. Runs offscreen; run on a display with a window
// manager (QT_QPA_PLATFORM=xcb) it also checks each dialog's place at that screen's size.
#include "apptestfixture.h"
#include "dialogroads.h"
#include "ownenginewiring.h"
#include "privatedisplay.h"
#include "testsupport.h"

#include "app/ccgrid.h"
#include "app/shellglobals.h"
#include "app/ui/frmchoosepath.h"
#include "app/ui/programccmenu.h"
#include "app/ui/programports.h"
#include "common/ui/dialogkeys.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "platform/helpviewer.h"
#include "results/ioncapfile.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOption>
#include <QTabBar>
#include <QTemporaryDir>

#include <iostream>

namespace {

// Records where F1 would open the manual.
class RecordingViewer : public HelpViewer {
public:
    bool showPage(const QString& path, const QString& anchor) override {
        page = QFileInfo(path).fileName();
        this->anchor = anchor;
        return true;
    }
    QString page;
    QString anchor;
};

bool offscreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void press(QDialog& d, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QApplication::setActiveWindow(&d);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == &d ? focus : &d, key, modifiers);
}

bool isField(QWidget* w) {
    if (qobject_cast<QPushButton*>(w)) {
        return false;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return !e->isReadOnly();
    }
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w);
}

// The fields a user can be in: each takes the keyboard, is shown and enabled.
QList<QWidget*> fieldsOf(QDialog& d) {
    QList<QWidget*> fields;
    for (QWidget* w : d.findChildren<QWidget*>()) {
        QWidget* taker = w->focusProxy() ? w->focusProxy() : w;
        if (isField(w) && w->isVisibleTo(&d) && w->isEnabled() &&
            (taker->focusPolicy() & Qt::TabFocus) && !fields.contains(w) &&
            !(qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget()))) {
            fields << w;
        }
    }
    return fields;
}

QString nameOf(QWidget* w) {
    QString name = w->objectName();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && name.isEmpty()) {
        name = dialogroads::plain(b->text());
    }
    if (name.isEmpty() && w->parentWidget()) {
        name = w->parentWidget()->objectName();
    }
    return name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
}

// The button has the focus and the style draws its focus frame.
bool focusShownOn(QWidget* button) {
    QStyleOption o;
    o.initFrom(button);
    return button->hasFocus() && (o.state & QStyle::State_HasFocus) &&
           (o.state & QStyle::State_KeyboardFocusChange);
}

// Tab from each field goes on to the one that follows it on the screen: down the column, or
// along the row to the right, or to the top of a column further right; Ok and Cancel come after
// the fields.
QStringList tabOrderFaults(QDialog& d) {
    const QList<QWidget*> fields = fieldsOf(d);
    if (fields.isEmpty()) {
        return {};
    }
    // From the first control of the focus chain, as Tab pressed from the last one comes to it.
    QWidget* first = nullptr;
    for (QWidget* w = d.nextInFocusChain(); w && w != &d; w = w->nextInFocusChain()) {
        if (w->isVisibleTo(&d) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->window() == &d) {
            first = w;
            break;
        }
    }
    if (!first) {
        return {QStringLiteral("no control takes the focus by Tab")};
    }
    QApplication::setActiveWindow(&d);
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    for (int i = 0; i < 60; ++i) {
        QWidget* now = QApplication::focusWidget();
        if (!now || visited.contains(now)) {
            break;
        }
        visited << now;
        press(d, Qt::Key_Tab);
    }
    const auto rectOf = [&d](QWidget* w) { return QRect(w->mapTo(&d, QPoint(0, 0)), w->size()); };
    QStringList faults;
    bool buttonsReached = false;
    for (int i = 0; i + 1 < visited.size(); ++i) {
        QWidget* a = visited[i];
        QWidget* b = visited[i + 1];
        const bool dialogButton = b == DialogOkButton(&d) || b == DialogCancelButton(&d);
        if (dialogButton) {
            buttonsReached = true;
            continue;
        }
        if (!isField(b)) {
            continue;
        }
        const QString step = nameOf(a) + QStringLiteral(" -> ") + nameOf(b);
        if (buttonsReached && isField(b)) {
            faults << QStringLiteral("Tab reaches %1 only after Ok or Cancel").arg(nameOf(b));
            continue;
        }
        const QRect ra = rectOf(a);
        const QRect rb = rectOf(b);
        const bool up = rb.bottom() < ra.top();
        const bool leftOnRow = !up && rb.top() <= ra.bottom() && rb.right() < ra.left();
        const bool newColumn = rb.left() >= ra.right() - 2;
        if ((up && !newColumn) || leftOnRow) {
            faults << QStringLiteral("Tab goes back on the screen: ") + step;
        }
    }
    return faults;
}

struct Counted {
    int ok = 0;
    int cancel = 0;
};

// Makes a change as the user would in the first field that takes one; false where none does.
bool makeChange(QDialog& d) {
    QApplication::setActiveWindow(&d);
    for (QWidget* w : fieldsOf(d)) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(e, QStringLiteral("7"));
            return true;
        }
        if (auto* b = qobject_cast<QComboBox*>(w); b && b->isEditable()) {
            b->lineEdit()->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(b->lineEdit(), QStringLiteral("7"));
            return true;
        }
    }
    for (QWidget* w : fieldsOf(d)) {
        if (auto* r = qobject_cast<QRadioButton*>(w); r && !r->isChecked()) {
            r->setFocus(Qt::TabFocusReason);
            r->click();
            return true;
        }
        if (auto* b = qobject_cast<QComboBox*>(w); b && b->count() > 1) {
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, b->currentIndex() + 1 < b->count() ? Qt::Key_Down : Qt::Key_Up);
            return true;
        }
    }
    return false;
}

// What Enter and Escape press, counted on the dialog's own Ok and Cancel, whose own work is
// taken off them: the dialog stays up for the next key.
QStringList keyFaults(QDialog& d) {
    QPushButton* ok = DialogOkButton(&d);
    QPushButton* cancel = DialogCancelButton(&d);
    auto counted = std::make_shared<Counted>();
    for (QPushButton* b : {ok, cancel}) {
        if (b) {
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
        }
    }
    if (ok) {
        QObject::connect(ok, &QAbstractButton::clicked, [counted] { ++counted->ok; });
    }
    if (cancel) {
        QObject::connect(cancel, &QAbstractButton::clicked, [counted] { ++counted->cancel; });
    }
    QStringList faults;
    const QList<QWidget*> fields = fieldsOf(d);
    const auto focusOn = [&d](QWidget* w) {
        QApplication::setActiveWindow(&d);
        auto* combo = qobject_cast<QComboBox*>(w);
        (combo && combo->isEditable() ? combo->lineEdit() : w)->setFocus(Qt::TabFocusReason);
    };
    if (cancel) {
        if (!fields.isEmpty()) {
            focusOn(fields.first());
        }
        press(d, Qt::Key_Escape);
        if (counted->cancel != 1 || counted->ok != 0 || !d.isVisible()) {
            faults << QStringLiteral("Escape before typing does not cancel");
        }
    }
    if (ok && ok->isEnabled()) {
        for (QWidget* field : fields) {
            if (!field->isEnabled() || !field->isVisible()) {
                continue;
            }
            focusOn(field);
            const int before = counted->ok;
            press(d, Qt::Key_Return);
            if (counted->ok != before + 1) {
                faults << QStringLiteral("Enter in %1 does not answer Ok").arg(nameOf(field));
            }
            if (!d.isVisible()) {
                faults
                    << QStringLiteral("Enter in %1 closed the dialog by itself").arg(nameOf(field));
                return faults;
            }
        }
    }
    if (cancel) {
        QApplication::setActiveWindow(&d);
        cancel->setFocus(Qt::TabFocusReason);
        const int before = counted->cancel;
        press(d, Qt::Key_Return);
        if (counted->cancel != before + 1) {
            faults << QStringLiteral("Enter on the focused Cancel does not press it");
        }
    }
    if (cancel && makeChange(d)) {
        const int before = counted->cancel;
        press(d, Qt::Key_Escape);
        if (counted->cancel != before || !d.isVisible()) {
            faults << QStringLiteral("one Escape after a change cancels");
        } else if (!focusShownOn(cancel)) {
            faults << QStringLiteral("Escape after a change does not show the focus on Cancel");
        }
        press(d, Qt::Key_Escape);
        if (counted->cancel != before + 1) {
            faults << QStringLiteral("a second Escape after a change does not cancel");
        }
    }
    return faults;
}

QString placeOfF1(QDialog& d) {
    RecordingViewer viewer;
    setHelpViewer(&viewer);
    QApplication::setActiveWindow(&d);
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == &d ? focus : &d, Qt::Key_F1);
    setHelpViewer(nullptr);
    return viewer.anchor.isEmpty() ? viewer.page : viewer.page + QLatin1Char('#') + viewer.anchor;
}

// Faults found and not mended yet, each as the walk words it (a fault that starts so).
const QStringList kKnownFaults = {};

bool known(const QString& fault) {
    return std::any_of(kKnownFaults.begin(), kKnownFaults.end(),
                       [&fault](const QString& k) { return fault.startsWith(k); });
}

// The roads of the walks but the report buttons, which start a run first (the dialogs of runs
// are the run tests' own), and the notes roads, which hang offscreen (not found why yet).
bool noRunNorNotes(const UiRoad& road) {
    static const QStringList runs = {"Currents", "Src Dat", "Load Dat", "FF Tab",
                                     "NF Tab",   "SWR",     "FF Plot"};
    if (road.name.contains(QLatin1String("Ant Notes"))) {
        return false;
    }
    return !(road.name.startsWith(QLatin1String("button ")) && runs.contains(road.name.mid(7)));
}

class DialogRule : public ProgramWindowsTest {
protected:
    void SetUp() override {
        ProgramWindowsTest::SetUp();
        appGlobals().HelpFilePath = QStringLiteral(TARVO_BUILD_DIR "/QXW70.chm");
    }
};

TEST_F(DialogRule, EveryDialogKeepsTheKeysTabAccessKeysHelpAndScreen) {
    testsupport::Watchdog guard(QStringLiteral("the walk over every dialog"), 600000);
    DialogRoadWalker walker(*shell, [] { fresh(); });
    walker.setRoadFilter(noRunNorNotes);
    QStringList faults;
    QSet<QString> windowsSeen;
    int ruled = 0;
    const QList<DialogRoad> roads = walker.walk([&](const DialogRoad& road, QDialog& d) {
        // The window the road was taken from keeps its own access keys apart too.
        for (QWidget* w : dialogroads::shownWindows()) {
            const QString kind = QString::fromLatin1(w->metaObject()->className()) +
                                 QLatin1Char('|') + w->windowTitle();
            if (w != &d && !w->isModal() && !windowsSeen.contains(kind)) {
                windowsSeen.insert(kind);
                for (const QString& f : dialogroads::clashingAccessKeys(*w)) {
                    faults << w->windowTitle() + QStringLiteral(": ") + f;
                }
            }
        }
        if (!DialogKeepsKeyRule(&d)) {
            return;  // a message box or the platform's file dialog: their keys are their own
        }
        ++ruled;
        const QString where =
            road.road.name + QStringLiteral(" [") + d.windowTitle() + QStringLiteral("]: ");
        QStringList found;
        if (!offscreen()) {
            // The window manager frames and places the dialog after it shows, and hands it the
            // keyboard: until then its place and its layout are not its own yet. A dialog the
            // window manager leaves outside the screen stays so. A busy machine may take long.
            const QRect screen = d.screen()->availableGeometry();
            const auto placed = [&d, &screen] {
                return d.isActiveWindow() && d.frameGeometry() != d.geometry() &&
                       screen.contains(d.frameGeometry());
            };
            // The walk opens the dialog without a user's input, and the window manager may then
            // leave the focus where it was: the dialog asks for it as a user's click would.
            if (!QTest::qWaitFor(placed, 10000)) {
                d.activateWindow();
                (void)QTest::qWaitFor(placed, 20000);
            }
            if (!screen.contains(d.frameGeometry())) {
                found << QStringLiteral("lies outside the screen: %1x%2 at %3,%4")
                             .arg(d.frameGeometry().width())
                             .arg(d.frameGeometry().height())
                             .arg(d.frameGeometry().x())
                             .arg(d.frameGeometry().y());
            }
        }
        found << dialogroads::clashingAccessKeys(d);
        found << tabOrderFaults(d);
        const QString help = placeOfF1(d);
        if (help.isEmpty() || help.startsWith(QLatin1String("index.html")) ||
            !help.contains(QLatin1Char('#'))) {
            found << QStringLiteral("F1 opens ") + (help.isEmpty() ? "nothing" : help);
        }
        found << keyFaults(d);
        for (const QString& f : found) {
            faults << where + f;
        }
    });
    for (const DialogRoad& r : roads) {
        std::cout << "  " << r.road.name.toStdString() << " -> " << r.dialogClass.toStdString()
                  << " [" << r.dialogTitle.toStdString() << "]\n";
    }
    std::cout << "[ walked ] " << walker.roadsTaken() << " roads, " << roads.size()
              << " brought up a dialog, " << ruled << " with Ok or Cancel\n";
    EXPECT_GT(ruled, 100);
    QStringList open;
    for (const QString& f : faults) {
        if (known(f)) {
            std::cout << "[ known  ] " << f.toStdString() << "\n";
        } else {
            open << f;
        }
    }
    EXPECT_TRUE(open.isEmpty()) << open.size() << " faults:\n"
                                << open.join(QLatin1Char('\n')).toStdString();
}

// Answers a dialog as a box may refuse it: an open dialog with a damaged file of the first kind it
// lists, a save dialog with a name of an extension it does not list, and a dialog with an Ok with
// each field in turn holding a text no number reads or a negative number, then Ok (the field
// given back its text while the dialog stays). Each box that comes meanwhile is handed to atBox
// and given up, as is every other dialog that comes.
void answerToBeRefused(QDialog& d, const QString& folder,
                       const std::function<void(QMessageBox&)>& atBox) {
    const QPointer<QDialog> dialog(&d);
    QList<QPointer<QMessageBox>> met;
    QTimer others;
    others.setInterval(20);
    QObject::connect(&others, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == dialog) {
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box != nullptr && !met.contains(box)) {
            met << QPointer<QMessageBox>(box);
            const QPointer<QMessageBox> guard(box);
            atBox(*box);
            if (!guard || !guard->isVisible()) {
                return;
            }
        }
        if (auto* other = qobject_cast<QDialog*>(modal)) {
            other->reject();
        } else {
            modal->close();
        }
    });
    if (auto* files = qobject_cast<QFileDialog*>(&d)) {
        static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
        const QRegularExpressionMatch kind = pattern.match(files->selectedNameFilter());
        const QString ext = kind.hasMatch() ? kind.captured(1) : QStringLiteral("txt");
        QString name;
        if (files->acceptMode() == QFileDialog::AcceptOpen) {
            name = folder + QStringLiteral("/damaged.") + ext;
            QFile f(name);
            if (f.open(QIODevice::WriteOnly)) {
                f.write("not what its name says\r\n\x01\x02\xff");
            }
        } else {
            // A name of its own each time: the file dialog asks nothing of its own first.
            static int saved = 0;
            name = folder + QStringLiteral("/named%1.").arg(++saved) +
                   (ext == QLatin1String("zz") ? "zy" : "zz");
        }
        others.start();
        files->selectFile(name);
        // The file dialog's own Ok: it checks the name first.
        static_cast<QDialog*>(files)->accept();
        return;
    }
    QPushButton* ok = DialogOkButton(&d);
    if (!DialogKeepsKeyRule(&d) || ok == nullptr) {
        return;
    }
    QList<QPointer<QLineEdit>> fields;
    for (QLineEdit* e : d.findChildren<QLineEdit*>()) {
        if (e->isVisibleTo(&d) && e->isEnabled() && !e->isReadOnly()) {
            fields << QPointer<QLineEdit>(e);
        }
    }
    others.start();
    const QPointer<QPushButton> okButton(ok);
    for (const QPointer<QLineEdit>& field : fields) {
        for (const QString& value : {QStringLiteral("x"), QStringLiteral("-1")}) {
            if (!dialog || !dialog->isVisible() || !field || !okButton) {
                return;
            }
            if (!field->isEnabled() || !okButton->isEnabled()) {
                continue;
            }
            const QString was = field->text();
            field->setText(value);
            // Clicked as a user clicks it: in the dialog in front.
            QApplication::setActiveWindow(dialog);
            okButton->click();
            if (field && dialog && dialog->isVisible()) {
                field->setText(was);
            }
        }
    }
}

// Whether the manual has the page and the anchor of a topic ("page.html#anchor").
bool manualHas(const QString& topic) {
    const QString page = topic.section(QLatin1Char('#'), 0, 0);
    const QString anchor = topic.section(QLatin1Char('#'), 1);
    QFile f(QStringLiteral(TARVO_TEST_DATA "/../../help/") + page);
    if (anchor.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        return false;
    }
    return QString::fromUtf8(f.readAll())
        .contains(QStringLiteral("id=\"") + anchor + QLatin1Char('"'));
}

// Every message box a road brings up, as the program records the boxes it shows, answers F1 with
// a section of the manual of its own: the box carries its topic itself (not the window below) or
// stands over the dialog whose entries it speaks of, and the manual has that page and anchor. The
// roads of a fresh description with every dialog given up, the same roads with their first
// dialog answered as a box may refuse it (each field with a wrong entry, a damaged file, a name
// of a kind not offered), the questions of windows closed for the next road, and the Control
// Center's buttons (runs among them) over a description whose wires cross (a geometry error).
TEST_F(DialogRule, EveryBoxARoadRaisesOpensItsOwnSectionOnF1) {
    testsupport::Watchdog guard(QStringLiteral("the walk over every box"), 840000);
    struct Seen {
        QString road;
        QString title;
        QString help;      // where F1 opened the manual
        bool own = false;  // the box carries the topic itself
        // The box stands over a dialog, whose entries it refuses or confirms: the dialog's
        // section is its own.
        bool overDialog = false;
    };
    QMap<QString, Seen> seen;  // by the box's text
    const auto hook = [&seen](const UiRoad& road, QMessageBox& box) {
        Seen s{road.name, box.windowTitle(), QString(), false};
        const QVariant id = box.property("helpContextId");
        const QVariant page = box.property("helpTopic");
        s.own = (id.isValid() && id.toInt() != 0) || (page.isValid() && !page.toString().isEmpty());
        QWidget* below = box.parentWidget() ? box.parentWidget()->window() : nullptr;
        s.overDialog = qobject_cast<QDialog*>(below) && !qobject_cast<QMessageBox*>(below);
        RecordingViewer viewer;
        setHelpViewer(&viewer);
        QApplication::setActiveWindow(&box);
        QTest::keyClick(&box, Qt::Key_F1);
        setHelpViewer(nullptr);
        s.help =
            viewer.anchor.isEmpty() ? viewer.page : viewer.page + QLatin1Char('#') + viewer.anchor;
        seen.insert(box.text(), s);
    };
    const ShownBoxes shown;
    {
        DialogRoadWalker walker(*shell, [] { fresh(); });
        walker.setRoadFilter(noRunNorNotes);
        walker.setBoxHook(hook);
        walker.walk([](const DialogRoad&, QDialog&) {});
    }
    {
        // The same roads with the first dialog answered as a box may refuse it.
        const QString folder = dir.path();
        DialogRoadWalker walker(*shell, [] { fresh(); });
        walker.setRoadFilter(noRunNorNotes);
        walker.setBoxHook(hook);
        walker.walk([&hook, folder](const DialogRoad& road, QDialog& d) {
            answerToBeRefused(d, folder,
                              [&hook, &road](QMessageBox& box) { hook(road.road, box); });
        });
    }
    {
        // Two wires crossing at their middles, off a segment junction.
        const auto crossed = [] {
            fresh();
            Description& d = curDesc();
            DescArrayTools().InsertDefaultWires(d, d.DescRecord.NWires, 1, d.DescRecord.NWires + 1);
            d.WireEnds(1, 1, 2) = -0.25f;
            d.WireEnds(1, 2, 2) = 0.25f;
            d.WireEnds(2, 1, 2) = 0.0f;
            d.WireEnds(2, 2, 2) = 0.0f;
            d.WireEnds(3, 1, 2) = 0.0f;
            d.WireEnds(3, 2, 2) = 0.0f;
            d.WireSegs(2) = 10;
            d.WireDia(2) = 0.001f;
            NormalizeDescription(QString(), false, 0);
        };
        DialogRoadWalker walker(*shell, crossed);
        walker.setRoadFilter(
            [](const UiRoad& road) { return road.name.startsWith(QLatin1String("button ")); });
        walker.setWindowFilter([](const UiRoad&) { return false; });
        walker.setBoxHook(hook);
        walker.walk([](const DialogRoad&, QDialog&) {});
    }
    QStringList rows;
    QStringList faults;
    QStringList prompts = shown.prompts();
    prompts.removeDuplicates();
    for (const QString& prompt : prompts) {
        const QString text = prompt.simplified().left(70);
        const Seen* it = nullptr;
        for (auto s = seen.cbegin(); s != seen.cend(); ++s) {
            if (s.key().simplified().left(70) == text) {
                it = &s.value();
            }
        }
        if (it == nullptr) {
            faults << QStringLiteral("shown but not met by the walk: ") + text;
            continue;
        }
        rows << QStringLiteral("%1 | %2 | %3 | %4").arg(it->road, it->title, text, it->help);
        if ((!it->own && !it->overDialog) || it->help.startsWith(QLatin1String("index.html")) ||
            !manualHas(it->help)) {
            faults << it->road + QStringLiteral(" [") + it->title + QStringLiteral("] ") + text +
                          QStringLiteral(": F1 opens ") +
                          (it->help.isEmpty() ? "nothing" : it->help) +
                          (it->own || it->overDialog
                               ? QString()
                               : QStringLiteral(" (the window's, not the box's)"));
        }
    }
    std::cout << "[ boxes  ] " << rows.size() << " message boxes the roads raised:\n";
    for (const QString& r : rows) {
        std::cout << "  " << r.toStdString() << '\n';
    }
    EXPECT_GT(rows.size(), 5);
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " boxes:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
}

// F1 in the dialogs and boxes that opened the manual elsewhere: the External NEC-4.2 chooser and
// its question, the IONCAP step-size box and the Folders > Description chooser each open their own
// section (the Geometry Error box is met by the walk over every box above).
TEST_F(DialogRule, EachOfTheseOpensItsOwnSectionOnF1) {
    testsupport::Watchdog guard(QStringLiteral("the dialogs that missed F1"));
    const QString program = dir.filePath(QStringLiteral("nec42"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    QStringList opened;
    QList<QPointer<QDialog>> handled;
    // Every dialog up: F1 pressed in it, then given up (a file dialog takes the program first).
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d == nullptr || !d->isVisible() || handled.contains(d)) {
            return;
        }
        handled << QPointer<QDialog>(d);
        opened << d->windowTitle() + QStringLiteral(": ") + placeOfF1(*d);
        if (auto* files = qobject_cast<QFileDialog*>(d)) {
            // Typed as a user types it: the name field, then Enter.
            if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                name->setText(program);
                QTest::keyClick(name, Qt::Key_Return);
            }
        } else {
            d->reject();
        }
    });
    answer.start();
    bool cancelled = false;
    bool changed = false;
    QString path;
    ChooseExternalEngineFile(6, false, cancelled, changed, path);
    WriteIONCAPFile();
    QString folder = cfg().EN7Path;
    ChooseProgramFolder(QStringLiteral("description"), folder, QStringLiteral("EN"));
    answer.stop();
    const QStringList expected = {
        QStringLiteral("engines.html#engine-file"),  // the chooser
        QStringLiteral("engines.html#engine-file"),  // its question
        QStringLiteral("files.html#ioncap"),         // the step-size box
        QStringLiteral("files.html#folders"),        // the folder chooser
    };
    ASSERT_EQ(opened.size(), expected.size()) << opened.join('\n').toStdString();
    for (int i = 0; i < opened.size(); ++i) {
        EXPECT_TRUE(opened[i].endsWith(QStringLiteral(": ") + expected[i]))
            << opened[i].toStdString();
    }
}

// The same walk in a program of its own on a real display under a window manager, at the two
// screen sizes users have at the least: every dialog must lie whole on each.
TEST(DialogRuleOnScreen, EveryDialogLiesWholeOnSmallScreens) {
    if (!offscreen()) {
        GTEST_SKIP() << "the walk on this display is the walk itself";
    }
    const QString missing = missingPrograms({QStringLiteral("Xvfb"), QStringLiteral("openbox")});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the walk on small screens"), 840000);
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        PrivateDisplay display;
        ASSERT_TRUE(display.start(size));
        ASSERT_TRUE(display.startWindowManager());
        QTemporaryDir home;
        QProcess walk;
        QProcessEnvironment env =
            display.programEnvironment(testsupport::privateHomeEnvironment(home.path()));
        // The whole walk, whichever shard of the suite this is.
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        walk.setProcessEnvironment(env);
        walk.setWorkingDirectory(home.path());
        walk.setProcessChannelMode(QProcess::MergedChannels);
        // Only the walk that judges each dialog's place: the boxes' walk judges F1 alone.
        walk.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral(
                "--gtest_filter=DialogRule.EveryDialogKeepsTheKeysTabAccessKeysHelpAndScreen")});
        ASSERT_TRUE(walk.waitForFinished(400000)) << "the walk did not end";
        const QByteArray said = walk.readAll();
        const qsizetype walked = said.indexOf("[ walked ]");
        std::cout << size.width() << 'x' << size.height() << ": "
                  << said.mid(walked, said.indexOf('\n', walked) - walked).toStdString() << '\n';
        // The keys are the offscreen walk's to judge: here the window manager, not a user,
        // decides where the focus lies, and on a busy machine it may still be on the window below
        // when F1 is pressed. What only a real screen shows is the dialog's place.
        ASSERT_GE(walked, 0) << said.right(6000).toStdString();
        QStringList outside;
        for (const QByteArray& line : said.split('\n')) {
            if (line.contains("lies outside the screen")) {
                outside << QString::fromUtf8(line);
            }
        }
        EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace

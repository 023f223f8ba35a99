#include "app/dispatcher.h"
#include "app/instances.h"
#include "app/keptwork.h"
#include "app/startup.h"
#include "app/startupnotices.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/enginechoice.h"
#include "calc/rundriver.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/formplacement.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "common/ui/qtdialogport.h"
#include "files/descfilekinds.h"
#include "files/fileservices.h"
#include "fullfolder.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "nec/necdeckwriter.h"
#include "plot/plot2dpanel.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/frmswrplot.h"
#include "plot/ui/frmviewant.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmnfsetup.h"
#include "results/ui/frmshowlist.h"
#include "results/ui/frmtableunits.h"
#include "state/calcstate.h"
#include "state/editorport.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <utility>

namespace {

// nec2c's own run of a deck: the largest total gain of its radiation pattern, and the input
// impedance of its one source.
struct NecFigures {
    double maxGain = -999;
    double r = 0;
    double x = 0;
};

// nec2c's printed output for a deck; empty when it could not run.
QString runNec2cText(const QString& deck) {
    QTemporaryDir dir;
    QFile in(dir.filePath("deck.nec"));
    if (!dir.isValid() || !in.open(QIODevice::WriteOnly)) {
        return QString();
    }
    in.write(deck.toLatin1());
    in.close();
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start("nec2c", {"-i" + in.fileName(), "-o" + dir.filePath("deck.out")});
    if (!p.waitForFinished(60000)) {
        return QString();
    }
    QFile out(dir.filePath("deck.out"));
    return out.open(QIODevice::ReadOnly) ? QString::fromLatin1(out.readAll()) : QString();
}

NecFigures runNec2c(const QString& deck) {
    NecFigures f;
    const QStringList lines = runNec2cText(deck).split('\n');
    bool pattern = false;
    bool impedance = false;
    for (const QString& line : lines) {
        const QStringList w = line.split(' ', Qt::SkipEmptyParts);
        if (line.contains("RADIATION PATTERNS")) {
            pattern = true;
            continue;
        }
        if (line.contains("ANTENNA INPUT PARAMETERS")) {
            impedance = true;
            continue;
        }
        bool ok = false;
        if (pattern && w.size() >= 5) {
            w[0].toDouble(&ok);
            if (ok) {
                f.maxGain = std::max(f.maxGain, w[4].toDouble());
            }
        }
        // TAG SEG VOLTAGE(re im) CURRENT(re im) IMPEDANCE(re im) ...
        if (impedance && w.size() >= 8) {
            w[0].toInt(&ok);
            if (ok) {
                f.r = w[6].toDouble();
                f.x = w[7].toDouble();
                impedance = false;
            }
        }
    }
    return f;
}

// The numbers of the table rows of a report: the rows whose first field is a number.
std::vector<QStringList> numericRows(const QString& text) {
    std::vector<QStringList> rows;
    for (const QString& line : text.split("\r\n")) {
        const QStringList w = line.split(' ', Qt::SkipEmptyParts);
        bool ok = false;
        bool ok2 = false;
        if (w.size() >= 4) {
            w[0].toDouble(&ok);
            w[1].toDouble(&ok2);
        }
        if (ok && ok2) {
            rows.push_back(w);
        }
    }
    return rows;
}

// The File > Print item of a window's menus.
QAction* printItem(QWidget* window) {
    QAction* print = nullptr;
    for (QAction* a : window->findChildren<QAction*>()) {
        if (a->text() == QStringLiteral("&Print")) {
            print = a;
        }
    }
    return print;
}

// Writes a deck file whole; false when it could not.
bool writeDeck(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The list window on the screen under a title; nullptr when none is.
frmShowList* shownList(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* l = qobject_cast<frmShowList*>(w);
            l && l->isVisible() && l->list().title == title) {
            return l;
        }
    }
    return nullptr;
}

// The program as a user starts it, with its own ports; the test answers the dialogs.
class ResultsWiring : public ::testing::Test {
protected:
    // The lines of the user's TARVO.INI below [Special Options].
    virtual QByteArray specialOptions() const { return "Analyze=On\r\n"; }
    void SetUp() override {
        // The engines and libraries are built beside the program.
        setProgramFolder(testsupport::buildDir());
        // The pattern analysis is offered when the INI file switches it on.
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                             QStringLiteral("/Tarvo 7.0");
        QDir().mkpath(docs);
        QFile ini(docs + QStringLiteral("/TARVO.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Special Options]\r\n" + specialOptions());
        ini.close();
        // Every test starts from the default dipole: the end of the one before wrote its
        // description as LAST.QX, which the start would open.
        for (const char* name : {"/Ant/LAST.QX", "/Ant/LAST.txt"}) {
            QFile::remove(docs + QLatin1String(name));
        }
        // Nor an undo folder a test before left, which the start would offer to restore.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
             QStringLiteral("/Tarvo/Tarvo 7.0/Temp"))
            .removeRecursively();
        m_shell = &installProgramPorts();
        m_answers = std::make_unique<ScriptedDialogPort>();
        ASSERT_TRUE(StartMain(QString())) << m_answers->messages().join('\n').toStdString();
        // What the start-up said (a first start has no LAST file) is not the commands' concern.
        m_answers->clear();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_answers.reset();
        removeProgramPorts();
        setProgramFolder(QString());
        // The start took an instance; its lock goes with the test, not after the test's home.
        UnlockInstance();
    }
    // Presses an action button of the Control Center and gives back the text of the report
    // window that the command opened.
    QString press(int button, int32_t kind) {
        frmMainMenu* cc = m_shell->controlCenter();
        if (!cc) {
            return QString();
        }
        QTest::mouseClick(cc->cmdMMAction(button), Qt::LeftButton);
        frmEditor* w = ResultWin(kind);
        return w ? w->scinWrap().GetText() : QString();
    }

    // The Control Center's action buttons on the screen, the Control Center moved to the screen's
    // left edge: the test screen is small, and a window fits beside the buttons only from there.
    QRect buttonsAtTheLeftEdge() {
        frmMainMenu* cc = m_shell->controlCenter();
        if (!cc) {
            return QRect();
        }
        cc->move(cc->screen()->availableGeometry().topLeft());
        const QWidget* column = cc->findChild<QWidget*>(QStringLiteral("fraActions"));
        return column ? QRect(column->mapToGlobal(QPoint(0, 0)), column->size()) : QRect();
    }

    AppShell* m_shell = nullptr;
    std::unique_ptr<ScriptedDialogPort> m_answers;
};

// The default dipole: 0.5 m along y, 11 segments of 1 mm diameter, 1 A at its centre, at
// 299.792458 MHz in free space; the azimuth pattern at elevation 0 in 1-degree steps.
const QString kDefaultDipoleDeck = QStringLiteral(
    "CE\n"
    "GW 1 11 0 -0.25 0 0 0.25 0 0.0005\n"
    "GE 0\n"
    "EX 0 1 6 0 1 0\n"
    "FR 0 1 0 0 299.792458 0\n"
    "RP 0 1 361 1000 90 0 1 1\n"
    "EN\n");

TEST_F(ResultsWiring, FarFieldTableOfTheDefaultDipoleHoldsNec2csMaximumGain) {
    ASSERT_EQ(curDesc().DescRecord.NWires, 1);
    const NecFigures nec = runNec2c(kDefaultDipoleDeck);
    ASSERT_GT(nec.maxGain, -999) << "nec2c gave no pattern";

    const QString table = press(7, 107);  // FF Tab
    ASSERT_FALSE(table.isEmpty()) << m_answers->messages().join('\n').toStdString();
    EXPECT_TRUE(m_answers->asked().isEmpty()) << m_answers->messages().join('\n').toStdString();
    EXPECT_TRUE(table.contains("FAR FIELD PATTERN DATA"));
    const std::vector<QStringList> rows = numericRows(table);
    ASSERT_EQ(rows.size(), 361u) << table.left(2000).toStdString();
    double best = -999;
    for (const QStringList& r : rows) {
        best = std::max(best, r.value(3).toDouble());  // Deg, V dB, H dB, Tot dB
    }
    EXPECT_NEAR(best, nec.maxGain, 0.015) << table.left(1500).toStdString();

    // The pattern analysis of the same run states that gain as its forward gain.
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    auto* item = cc->findChild<QAction*>(QStringLiteral("mnuOutputsAnalyze"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    item->trigger();  // Outputs > Plot Analysis
    frmEditor* window = ResultWin(114);
    const QString analysis = window ? window->scinWrap().GetText() : QString();
    const QRegularExpression gain(QStringLiteral("Forward gain: +(-?[0-9.]+) dBi"));
    const QRegularExpressionMatch m = gain.match(analysis);
    ASSERT_TRUE(m.hasMatch()) << analysis.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), nec.maxGain, 0.015);
}

TEST_F(ResultsWiring, SourceDataOfTheDefaultDipoleHoldsNec2csImpedance) {
    const NecFigures nec = runNec2c(kDefaultDipoleDeck);
    ASSERT_GT(nec.r, 0) << "nec2c gave no impedance";
    const QString report = press(5, 105);  // Src Dat
    ASSERT_FALSE(report.isEmpty()) << m_answers->messages().join('\n').toStdString();
    // "Impedance = R + J X ohms" in the report's own words.
    const QRegularExpression z(QStringLiteral("Impedance = (-?[0-9.]+) ([+-]) J ([0-9.]+) ohms"));
    const QRegularExpressionMatch m = z.match(report);
    ASSERT_TRUE(m.hasMatch()) << report.toStdString();
    const double r = m.captured(1).toDouble();
    const double x = (m.captured(2) == "-" ? -1 : 1) * m.captured(3).toDouble();
    EXPECT_NEAR(r, nec.r, std::fabs(nec.r) * 0.002);
    EXPECT_NEAR(x, nec.x, std::max(0.05, std::fabs(nec.x) * 0.002));
}

// A report opening for the first time leaves the Control Center's buttons free to click.
TEST_F(ResultsWiring, ReportsFirstOpenBesideTheControlCentersButtons) {
    // A first opening: no report keeps a place from a test before, which the user's choice would
    // be and is kept wherever it lies.
    for (const auto& [key, value] : ReadSectionValues(section::Settings)) {
        if (key.endsWith(QStringLiteral("_Pos"), Qt::CaseInsensitive) &&
            key.compare(QStringLiteral("frmMainMenu_Pos"), Qt::CaseInsensitive) != 0) {
            DeleteSettingKey(section::Settings, key);
        }
    }
    const QRect buttons = buttonsAtTheLeftEdge();
    ASSERT_TRUE(buttons.isValid());
    const struct {
        int button;
        int32_t kind;
        const char* name;
    } reports[] = {{5, 105, "Src Dat"}, {4, 104, "Currents"}, {7, 107, "FF Tab"}};
    for (const auto& r : reports) {
        SCOPED_TRACE(r.name);
        ASSERT_FALSE(press(r.button, r.kind).isEmpty())
            << m_answers->messages().join('\n').toStdString();
        const frmEditor* w = ResultWin(r.kind);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->frameGeometry().intersects(buttons))
            << w->frameGeometry().x() << "," << w->frameGeometry().width() << " over "
            << buttons.x() << "," << buttons.width();
    }
}

// The plot windows and View Antenna opening for the first time leave the Control Center's buttons
// free to click, also where the program's default place (across the middle of the screen) lies
// over them: the Control Center at the screen's right edge, its buttons in the middle. View
// Antenna, wider than the room beside them, is narrowed there.
TEST_F(ResultsWiring, PlotFirstOpensBesideTheControlCentersButtons) {
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    const QRect avail = cc->screen()->availableGeometry();
    const QPoint right(avail.right() + 1 - cc->frameGeometry().width(), avail.top());
    cc->move(right);
    ASSERT_TRUE(
        QTest::qWaitFor([cc, right] { return cc->frameGeometry().topLeft() == right; }, 30000));
    const QWidget* column = cc->findChild<QWidget*>(QStringLiteral("fraActions"));
    ASSERT_NE(column, nullptr);
    const QRect buttons(column->mapToGlobal(QPoint(0, 0)), column->size());
    const auto button = [cc](const char* text) {
        for (int i = 1; i <= 11; ++i) {
            if (cc->cmdMMAction(i)->text() == QLatin1String(text)) {
                return cc->cmdMMAction(i);
            }
        }
        return static_cast<QPushButton*>(nullptr);
    };
    const auto plotType = [](const char* letter) {
        curDesc().DescRecord.PlotTypeLetter = QString::fromLatin1(letter);
        patternView().Is3D = qstrcmp(letter, "3") == 0;
        NormalizeDescription(QString(), false, 0);
    };
    struct Case {
        const char* name;
        std::function<void()> before;
        const char* button;
        std::function<QWidget*()> window;
    };
    const Case cases[] = {
        {"2-D plot", [&] { plotType("A"); }, "FF Plot", [] { return frm2DPlot(); }},
        {"3-D plot", [&] { plotType("3"); }, "FF Plot", [] { return frm3DPlot(); }},
        {"View Antenna", {}, "View Ant", [] { return frmVAPlot(); }},
        // The SWR button ends in this call after its sweep.
        {"SWR plot", [] { ShowPlotWindow(QStringLiteral("S")); }, nullptr,
         [] { return frmSWRPlot(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            c.before();
        }
        if (c.button) {
            QPushButton* b = button(c.button);
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QWidget* w = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                w = c.window();
                return w && w->isVisible();
            },
            120000))
            << m_answers->messages().join('\n').toStdString();
        // Once its size has settled, the program fits it on the screen.
        QRect frame;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                frame = w->frameGeometry();
                return avail.contains(frame);
            },
            30000))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_FALSE(frame.intersects(buttons)) << frame.x() << "," << frame.width() << " over "
                                                << buttons.x() << "," << buttons.width();
        w->close();
    }
}

// The start's notice of kept work is the program's own news, not an answer to a click: it comes
// up beside the Control Center's buttons, not centred on the Control Center over them, waits for
// nobody and leaves the keyboard where it was; the work is told again until the user closes it.
TEST_F(ResultsWiring, TheStartsKeptWorkNoticeLeavesTheButtonsAndTheKeyboardFree) {
    const QRect buttons = buttonsAtTheLeftEdge();
    ASSERT_TRUE(buttons.isValid());
    const QString kept = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                         QStringLiteral("/Tarvo 7.0/Ant/Kept_description.QX");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const auto removeKept = qScopeGuard([&kept] { QFile::remove(kept); });
    // The start tells what ended sessions kept: the record as an older version's ended session
    // left it, whose id names no running process.
    const QString id = RecordKeptWork(keptkind::Description, kept, QString());
    ASSERT_FALSE(id.isEmpty());
    const QString section = QStringLiteral("Kept Work");
    SaveSettingText(section, id.section(QLatin1Char('_'), 0, 2), ReadSettingText(section, id));
    DeleteSettingKey(section, id);
    const auto untold = [&kept] {
        const QList<KeptWork> all = UntoldKeptWork(KeptOf::EndedSessions);
        return std::any_of(all.cbegin(), all.cend(),
                           [&kept](const KeptWork& w) { return w.path == kept; });
    };
    // A notice that holds the start up until answered is answered, so that the test goes on.
    bool heldTheStart = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box->isVisible() && box->text().contains(QStringLiteral("not saved"))) {
            heldTheStart = true;
            box->accept();
        }
    });
    watch.start();
    QtDialogPort real;
    setDialogPort(&real);
    ShowStartupNotices();
    setDialogPort(m_answers.get());
    watch.stop();
    EXPECT_FALSE(heldTheStart);
    QMessageBox* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->text().contains(QStringLiteral("not saved"))) {
            notice = box;
        }
    }
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isModal());
    EXPECT_TRUE(notice->testAttribute(Qt::WA_ShowWithoutActivating));
    // Looked at once it has settled (it is placed again once shown).
    QRect frame;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QRect now = notice->frameGeometry();
            return std::exchange(frame, now) == now;
        },
        30000));
    EXPECT_FALSE(frame.intersects(buttons))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " over " << buttons.x() << "," << buttons.width();
    EXPECT_TRUE(m_shell->controlCenter()->screen()->availableGeometry().contains(frame));
    EXPECT_TRUE(untold());
    QTest::mouseClick(notice->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(untold());
}

// What the program shows by itself comes up where it hides nothing it showed so before: a later
// notice beside an earlier one of the same size, the check list beside both, and none of them
// over the Control Center's buttons.
TEST_F(ResultsWiring, WindowsShownUnaskedHideNoneShownBefore) {
    const QRect buttons = buttonsAtTheLeftEdge();
    ASSERT_TRUE(buttons.isValid());
    QtDialogPort real;
    setDialogPort(&real);
    QList<QPointer<QWidget>> shown;
    for (const char* text : {"The first notice.", "The other notice."}) {
        const QWidgetList before = QApplication::topLevelWidgets();
        MsgBox(QString::fromLatin1(text), mb::OKOnly | mb::Information | mb::Notice,
               QStringLiteral("Notice"));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!before.contains(w) && qobject_cast<QMessageBox*>(w) && w->isVisible()) {
                shown << w;
            }
        }
    }
    ASSERT_EQ(shown.size(), 2);
    // One segment on the half-wave dipole: far beyond the guidelines.
    curDesc().WireSegs(1) = 1;
    NormalizeDescription(QString(), false, 0);
    int32_t result = 0;
    RunAutoGeomCheck(1, true, false, result, false);
    setDialogPort(m_answers.get());
    shown << checkListWindow();
    const auto restore = qScopeGuard([&] {
        for (const QPointer<QWidget>& w : shown) {
            if (w) {
                w->close();
            }
        }
        curDesc().WireSegs(1) = 11;
        NormalizeDescription(QString(), false, 0);
    });
    ASSERT_TRUE(shown.last() && shown.last()->isVisible());
    const auto text = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " +
               std::to_string(r.x()) + "," + std::to_string(r.y());
    };
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QRect frame = shown[i]->frameGeometry();
        EXPECT_FALSE(frame.intersects(buttons)) << i << ": " << text(frame);
        for (qsizetype j = 0; j < i; ++j) {
            EXPECT_FALSE(frame.intersects(shown[j]->frameGeometry()))
                << i << ": " << text(frame) << " over " << j << ": "
                << text(shown[j]->frameGeometry());
        }
    }
}

// The Control Center's caption and menu bar, in screen pixels.
QRect menuStripOf(const QWidget* cc) {
    const auto* bar = cc->findChild<QMenuBar*>();
    const int bottom = bar ? bar->mapToGlobal(QPoint(0, bar->height())).y() : cc->y();
    const QRect frame = cc->frameGeometry();
    return QRect(frame.left(), frame.top(), frame.width(), bottom - frame.top());
}

// What a window covers of the Control Center's caption, menu titles and action buttons.
QStringList coveredOf(const QWidget* cc, const QRect& frame) {
    QStringList covered;
    if (frame.intersects(menuStripOf(cc))) {
        covered << QStringLiteral("the caption or the menu titles");
    }
    for (const QPushButton* b :
         cc->findChild<QWidget*>(QStringLiteral("fraActions"))->findChildren<QPushButton*>()) {
        if (b->isVisible() && frame.intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) {
            covered << b->text();
        }
    }
    return covered;
}

// The check list lies on the screen and covers none of the Control Center's action buttons, its
// caption or its menu titles, whatever the length of its lines, shown afresh or refreshed while
// it is up, also where the user had left it over them; lines too long for the room beside the
// buttons wrap.
TEST_F(ResultsWiring, TheCheckListCoversNoActionButton) {
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    const QWidget* column = cc->findChild<QWidget*>(QStringLiteral("fraActions"));
    ASSERT_NE(column, nullptr);
    const QString ground = QStringLiteral(
        "Wire 1 lies on (or in) the ground. Its Z coordinate must be changed or free space "
        "analysis selected before a calculation. See manual.");
    const QList<QStringList> texts = {
        {QStringLiteral("--------------- All Segmentation Checks ok ---------------")},
        {QStringLiteral("Wire 1 has zero or near-zero length.")},
        {QStringLiteral("--------------- All Geometry Checks ok ---------------"), ground},
        {ground + QLatin1Char(' ') + ground, ground},
    };
    struct Left {
        const char* name;
        std::function<QPoint()> at;  // where the user left the list; none: shown afresh
    };
    const Left places[] = {
        {"shown afresh", {}},
        {"left beside the buttons",
         [column] { return column->mapToGlobal(QPoint(column->width() + 8, 0)); }},
        {"left over the menu titles",
         [cc, column] {
             return QPoint(column->mapToGlobal(QPoint(column->width() + 8, 0)).x(),
                           cc->frameGeometry().top());
         }},
    };
    // Lower on the screen, where a list placed afresh comes up near its caption and grows over it
    // once shown; whole on the screen, or the program pulls it up while the lists are placed.
    const QRect avail = cc->screen()->availableGeometry();
    const QPoint low(169, std::min(205, avail.bottom() + 1 - cc->frameGeometry().height()));
    cc->move(low);
    ASSERT_TRUE(QTest::qWaitFor([cc, low] { return cc->frameGeometry().topLeft() == low; }, 30000));
    for (const QStringList& lines : texts) {
        for (const Left& place : places) {
            SCOPED_TRACE(lines.last().left(40).toStdString() + ", " + place.name);
            ListShow list;
            list.title = QStringLiteral("Geometry and Segmentation Check");
            list.formId = QStringLiteral("G");
            list.mode = 5;
            list.takeFocus = false;
            for (const QString& line : lines) {
                list.rows.push_back({line});
            }
            frmShowList* w = ShowList(list);
            ASSERT_NE(w, nullptr);
            if (place.at) {
                w->move(place.at());
                w = ShowList(list);
                ASSERT_NE(w, nullptr);
            }
            QApplication::processEvents();
            const QRect frame = w->frameGeometry();
            EXPECT_TRUE(w->screen()->availableGeometry().contains(frame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            const QStringList covered = coveredOf(cc, frame);
            EXPECT_TRUE(covered.isEmpty())
                << covered.join(QStringLiteral(", ")).toStdString() << ": list " << frame.x() << ","
                << frame.y() << " " << frame.width() << "x" << frame.height() << ", menus "
                << menuStripOf(cc).y() << "-" << menuStripOf(cc).bottom();
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// A notice the program puts up by itself, while nobody waits for it (a request of another
// program), comes up clear of the Control Center's caption, menu titles and buttons, where a
// click meant for them would otherwise land.
TEST_F(ResultsWiring, ANoticeNobodyAskedForLeavesTheControlCenterFree) {
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    const QWidget* column = cc->findChild<QWidget*>(QStringLiteral("fraActions"));
    ASSERT_NE(column, nullptr);
    // The Control Center in the middle of the screen, its buttons under the middle, where a box
    // comes up, with room for the box beside them.
    const QRect screen = cc->screen()->availableGeometry();
    cc->move(screen.center().x() - 150 - column->mapTo(cc, QPoint(0, 0)).x(), screen.top() + 20);
    QApplication::processEvents();
    const BoxWait before = boxWait();
    boxWait() = BoxWait::Automation;
    // As wide as the path of a kept description makes it.
    QtDialogPort().msgBox(
        QStringLiteral("Your changes are kept in\n/home/user/Documents/Tarvo_7.0/Ant/Kept/"
                       "changed_description_replaced_by_a_request.QX"),
        mb::OKOnly | mb::Information, QStringLiteral("Description Replaced"));
    boxWait() = before;
    QApplication::processEvents();
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
            box = b;
        }
    }
    ASSERT_NE(box, nullptr);
    const QRect frame = box->frameGeometry();
    EXPECT_TRUE(screen.contains(frame));
    const QStringList covered = coveredOf(cc, frame);
    EXPECT_TRUE(covered.isEmpty())
        << covered.join(QStringLiteral(", ")).toStdString() << ": box " << frame.x() << ","
        << frame.y() << " " << frame.width() << "x" << frame.height() << ", buttons "
        << column->mapToGlobal(QPoint(0, 0)).x() << "," << column->mapToGlobal(QPoint(0, 0)).y()
        << " " << column->width() << "x" << column->height() << ", screen " << screen.width() << "x"
        << screen.height();
    // Shown without the keyboard, a window manager stacks a window of its own below the active
    // one and under every later click on the Control Center: the notice stands above it.
    ASSERT_NE(box->windowHandle(), nullptr);
    EXPECT_EQ(box->windowHandle()->transientParent(), cc->windowHandle());
    box->close();
}

// The import report of a deck opened from the Control Center comes up beside it, clear of its
// caption, menu titles and buttons, and leaves the keyboard with it: the next keys and clicks are
// the user's work there, not the report's.
TEST_F(ResultsWiring, TheImportReportLeavesTheControlCenterFree) {
    // Line ends of one byte: the report says the file is converted.
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unix.nec"));
    ASSERT_TRUE(writeDeck(path,
                          "CM unix\nCE\nGW 1 11 0 -0.25 0 0 0.25 0 0.0005\nGE 0\n"
                          "EX 0 1 6 0 1 0\nFR 0 1 0 0 299.792458 0\nEN\n"));
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    const QRect screen = cc->screen()->availableGeometry();
    cc->move(screen.left() + 20, screen.top() + 20);
    QApplication::processEvents();
    m_answers->answerFile({path});
    cc->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
    QApplication::processEvents();
    frmShowList* report = shownList(QStringLiteral("NEC File Input"));
    ASSERT_NE(report, nullptr) << m_answers->messages().join('\n').toStdString();
    const QRect frame = report->frameGeometry();
    EXPECT_TRUE(screen.contains(frame));
    const QStringList covered = coveredOf(cc, frame);
    EXPECT_TRUE(covered.isEmpty())
        << covered.join(QStringLiteral(", ")).toStdString() << ": report " << frame.x() << ","
        << frame.y() << " " << frame.width() << "x" << frame.height();
    // Shown without being made the active window (the test platform makes every shown window
    // the active one; the window system does not where asked so).
    EXPECT_TRUE(report->testAttribute(Qt::WA_ShowWithoutActivating));
    report->close();
}

// A deck opened from the Control Center shows the open item windows anew; the keyboard stays with
// the Control Center, also where the Open dialog that had it has just closed and no window has it
// yet. (It went to the last window shown, and the next keys into the source's Wire # cell.) A deck
// whose check finds something brings the check list up in front, without the keyboard either.
TEST_F(ResultsWiring, ADeckOpenedLeavesTheKeyboardWithTheControlCenter) {
    const QTemporaryDir dir;
    const struct {
        const char* name;
        const char* wire2;  // the second wire's card
        bool findings;
    } decks[] = {
        {"two.nec", "GW 2 11 0 -0.25 1 0 0.25 1 0.0005", false},
        // Segments shorter than their diameter.
        {"thick.nec", "GW 2 11 0 -0.25 1 0 0.25 1 0.03", true},
    };
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    editors().show(QStringLiteral("G"), {});
    editors().show(QStringLiteral("S"), {});
    for (const auto& deck : decks) {
        const QString path = dir.filePath(QLatin1String(deck.name));
        ASSERT_TRUE(writeDeck(path, QByteArray("CM two wires\r\nCE\r\nGW 1 11 0 -0.25 0 0 0.25 0 "
                                               "0.0005\r\n") +
                                        deck.wire2 +
                                        "\r\nGE 0\r\nEX 0 1 6 0 1 0\r\n"
                                        "FR 0 1 0 0 299.792458 0\r\nEN\r\n"));
        for (const bool noneActive : {false, true}) {
            SCOPED_TRACE(std::string(deck.name) +
                         (noneActive ? ", no window active" : ", the Control Center active"));
            if (frmShowList* list = checkListWindow()) {
                list->close();
            }
            QApplication::processEvents();
            QApplication::setActiveWindow(noneActive ? nullptr : cc);
            m_answers->answerFile({path});
            cc->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
            QApplication::processEvents();
            ASSERT_EQ(curDesc().DescRecord.NWires, 2)
                << m_answers->messages().join('\n').toStdString();
            ASSERT_TRUE(editors().isShown(QStringLiteral("S")));
            const frmShowList* list = checkListWindow();
            ASSERT_EQ(list != nullptr && list->isVisible(), deck.findings);
            const QWidget* active = QApplication::activeWindow();
            EXPECT_EQ(active, cc) << (active ? active->windowTitle().toStdString() : "none");
        }
    }
    editors().unload(QStringLiteral("S"));
    editors().unload(QStringLiteral("G"));
}

// The check list comes up only where a check was made and found something: a change that makes
// no check leaves an open list as it stands, a check that finds nothing takes an open list away,
// and with the check set to Manual no change brings it up. Asked for from the Outputs menu, it
// shows what it found, also that all is well.
TEST_F(ResultsWiring, TheCheckListShowsOnlyWhatAMadeCheckFound) {
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The default dipole is within the guidelines; at 500 MHz its 45 mm segments are longer than
    // the conservative 0.05 wavelength.
    const QString clean = dir.filePath(QStringLiteral("clean.QX"));
    const QString longSegs = dir.filePath(QStringLiteral("long.QX"));
    int32_t saved = 0;
    SaveDescRecordFile(clean, 0, saved, QString(), QString());
    ASSERT_EQ(saved, 0);
    // Two such dipoles crossing at their middles: within the guidelines, a geometry error.
    const QString crossed = dir.filePath(QStringLiteral("crossed.nec"));
    ASSERT_TRUE(writeDeck(crossed,
                          "CM crossed\r\nCE\r\nGW 1 11 0 -0.25 0 0 0.25 0 0.0005\r\n"
                          "GW 2 11 -0.25 0 0 0.25 0 0 0.0005\r\nGE 0\r\nEX 0 1 6 0 1 0\r\n"
                          "FR 0 1 0 0 299.792458 0\r\nEN\r\n"));
    const auto frequency = [this](const char* mhz) {
        m_answers->answerInputs({QString::fromLatin1(mhz)});
        MM(3);
    };
    const auto open = [this, cc](const QString& path) {
        m_answers->answerMsgBox(mb::No);  // the changed description is not saved
        m_answers->answerFile({path});
        cc->findChild<QAction*>(QStringLiteral("mnuFileOpen"))->trigger();
    };
    const auto trigger = [cc](const char* name) {
        cc->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    };
    const auto rows = [] {
        QStringList text;
        if (const frmShowList* w = checkListWindow(); w != nullptr && w->isVisible()) {
            for (const QStringList& row : w->list().rows) {
                text << row.join(QLatin1Char(' '));
            }
        }
        return text;
    };
    const QString tooLong = QStringLiteral("segment length too long");
    const QString allOk = QStringLiteral("All Segmentation Checks ok");
    const QString intersect = QStringLiteral("intersect at other than a segment junction");
    struct Step {
        const char* what;
        std::function<void()> act;
        const QString* says;  // the line the list shows; nullptr: no list
        bool unchanged;       // the list stands as it was: no check was made
    };
    const std::vector<Step> steps = {
        {"a frequency that makes the segments too long", [&] { frequency("500"); }, &tooLong,
         false},
        {"saved", [&] { SaveDescRecordFile(longSegs, 0, saved, QString(), QString()); }, &tooLong,
         true},
        {"a title change with the list up",
         [&] {
             m_answers->answerInputs({QStringLiteral("Renamed")});
             MM(1);
         },
         &tooLong, true},
        {"the list closed, a title change",
         [&] {
             checkListWindow()->close();
             m_answers->answerInputs({QStringLiteral("Renamed again")});
             MM(1);
         },
         nullptr, false},
        {"a file within the guidelines opened", [&] { open(clean); }, nullptr, false},
        {"a file with segments too long opened", [&] { open(longSegs); }, &tooLong, false},
        {"a file within the guidelines opened with the list up", [&] { open(clean); }, nullptr,
         false},
        {"Outputs > Segmentation Check", [&] { trigger("mnuOutputsSegCk"); }, &allOk, false},
        {"segments too long with the list up", [&] { frequency("500"); }, &tooLong, false},
        {"back within the guidelines with the list up", [&] { frequency("299.792458"); }, nullptr,
         false},
        // A check that looks at less than the open list showed does not take its findings away.
        {"Outputs > Geometry Check on crossing wires",
         [&] {
             open(crossed);
             trigger("mnuOutputsGeomCk");
         },
         &intersect, false},
        {"a frequency change with the geometry list up", [&] { frequency("299"); }, &intersect,
         false},
        {"a file within the guidelines opened over it", [&] { open(clean); }, nullptr, false},
        {"Manual, segments too long",
         [&] {
             trigger("mnuOptionsSegCkMan");
             frequency("500");
         },
         nullptr, false},
    };
    // The next test's start takes over what this one leaves in its undo files: the default
    // dipole, checked automatically, as this one began.
    const auto restore = qScopeGuard([&] {
        trigger("mnuOptionsSegCkAuto");
        frequency("299.792458");
        if (frmShowList* w = checkListWindow()) {
            w->close();
        }
        m_answers->clear();
    });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const QStringList before = rows();
        step.act();
        QApplication::processEvents();
        const QStringList after = rows();
        const std::string said = after.join(QLatin1Char('\n')).toStdString() + "\n" +
                                 m_answers->messages().join(QLatin1Char('\n')).toStdString();
        if (step.says == nullptr) {
            EXPECT_TRUE(after.isEmpty()) << said;
        } else {
            EXPECT_TRUE(after.join(QLatin1Char(' ')).contains(*step.says)) << said;
        }
        if (step.unchanged) {
            EXPECT_EQ(after.join(QLatin1Char('\n')).toStdString(),
                      before.join(QLatin1Char('\n')).toStdString());
        }
        m_answers->clear();
    }
}

// FF Plot: the 2-D plot's data panel gives the slice analysis of the run, the maximum as nec2c
// has it and the beamwidth of a half-wave dipole (the 3 dB points where cos(90 cos a)/sin a
// falls to 0.707: 78 degrees).
TEST_F(ResultsWiring, DataPanelOfTheFarFieldPlotAnalysesTheSlice) {
    const NecFigures nec = runNec2c(kDefaultDipoleDeck);
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    QTest::mouseClick(cc->cmdMMAction(11), Qt::LeftButton);  // FF Plot
    ASSERT_TRUE(Fill2DDataPanel(0)) << m_answers->messages().join('\n').toStdString();
    const DataPanelCells& c = dataPanelCells();
    QStringList rows;
    for (int r = 5; r <= 10; ++r) {
        rows << c(r, 1) + " | " + c(r, 2);
    }
    const QString text = rows.join('\n');
    ASSERT_EQ(c(5, 1), "Slice Max Gain") << text.toStdString();
    EXPECT_NEAR(c(5, 2).section(' ', 0, 0).toDouble(), nec.maxGain, 0.015) << text.toStdString();
    // Front and back are equal: the side ratio is given.
    EXPECT_EQ(c(6, 1), "Front/Side") << text.toStdString();
    ASSERT_EQ(c(7, 1), "Beamwidth");
    EXPECT_NEAR(c(7, 2).section(' ', 0, 0).toDouble(), 78.0, 1.5) << text.toStdString();
    // The back lobe is the strongest other lobe, as strong as the front.
    EXPECT_EQ(c(9, 1), "Front/Sidelobe");
    EXPECT_EQ(c(9, 2), "0.0 dB") << text.toStdString();
}

// Currents and NF Tab of the same run: the currents along the wire and the near field 1 m along
// x. The program's 1 A source is an RMS value, so its fields and currents, RMS, equal nec2c's
// peak values for a drive of 1 A peak; nec2c is driven with a voltage equal to the input
// impedance, which gives that current.
TEST_F(ResultsWiring, CurrentsAndNearFieldHoldNec2csValues) {
    const NecFigures z = runNec2c(kDefaultDipoleDeck);
    ASSERT_GT(z.r, 0);
    QString deck = kDefaultDipoleDeck;
    deck.replace("EX 0 1 6 0 1 0", QStringLiteral("EX 0 1 6 0 %1 %2").arg(z.r).arg(z.x));
    deck.replace("RP 0 1 361 1000 90 0 1 1", "NE 0 1 1 1 1 0 0 0 0 0");
    const QString out = runNec2cText(deck);
    double nearEy = -1;
    double endCurrent = -1;
    const QStringList lines = out.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains("NEAR ELECTRIC FIELDS") && i + 4 < lines.size()) {
            nearEy = lines[i + 4].split(' ', Qt::SkipEmptyParts).value(5).toDouble();
        }
        if (lines[i].contains("CURRENTS AND LOCATION") && i + 5 < lines.size()) {
            endCurrent = lines[i + 5].split(' ', Qt::SkipEmptyParts).value(8).toDouble();
        }
    }
    ASSERT_GT(nearEy, 0) << out.toStdString();
    ASSERT_GT(endCurrent, 0) << out.toStdString();

    NearFieldState& nf = nearFieldState();
    nf.NFRange(1, 1) = 1;
    nf.NFRange(1, 2) = 1;
    const QString table = press(8, 108);  // NF Tab
    const QRegularExpression row(QStringLiteral("\\n1 +0 +0 +\\S+ +(\\S+) +\\S+ +(\\S+)"));
    const QRegularExpressionMatch m = row.match(table);
    ASSERT_TRUE(m.hasMatch()) << table.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), nearEy, nearEy * 1e-3) << table.toStdString();
    EXPECT_NEAR(m.captured(2).toDouble(), nearEy, nearEy * 1e-3);

    const QString currents = press(4, 104);  // Currents
    const QRegularExpression first(QStringLiteral("\\n1 +Open +(\\S+) "));
    const QRegularExpressionMatch c = first.match(currents);
    ASSERT_TRUE(c.hasMatch()) << currents.toStdString();
    EXPECT_NEAR(c.captured(1).toDouble(), endCurrent, endCurrent * 1e-3);

    // The source's own segment: nec2c given the 1 A current source as a gyrator fed from a far
    // one-segment wire prints 1.0000E+00 there; the report, to its five decimals, the same.
    QString gyrator = kDefaultDipoleDeck;
    gyrator.replace("GE 0", "GW 2 1 100 0 -0.5 100 0 0.5 0.005\nGE 0\nLD 4 2 1 1 1e10 0");
    gyrator.replace("EX 0 1 6 0 1 0", "EX 0 2 1 0 0 1\nNT 2 1 1 6 0 0 0 1 0 0");
    gyrator.replace("RP 0 1 361 1000 90 0 1 1", "XQ");
    const QStringList printed = runNec2cText(gyrator).split('\n');
    double sourceCurrent = -1;
    for (qsizetype i = 0; i < printed.size(); ++i) {
        if (printed[i].contains("CURRENTS AND LOCATION") && i + 10 < printed.size()) {
            sourceCurrent = printed[i + 10].split(' ', Qt::SkipEmptyParts).value(8).toDouble();
        }
    }
    ASSERT_GT(sourceCurrent, 0) << printed.join('\n').toStdString();
    const QRegularExpression sixth(QStringLiteral("\\n6 +(\\S+) +\\S+ *\\r"));
    const QRegularExpressionMatch s = sixth.match(currents);
    ASSERT_TRUE(s.hasMatch()) << currents.toStdString();
    EXPECT_EQ(std::lround(s.captured(1).toDouble() * 1e5), std::lround(sourceCurrent * 1e5))
        << currents.toStdString();
}

// Two angles whose gains round to the same 0.01 dB: the maximum lies where nec2c's field is the
// larger, not at the first of the two. A horizontal half-wave dipole 0.65 wavelength over perfect
// ground, its elevation cut broadside: nec2c prints 9.00 dBi at 22 and 23 degrees, the field is
// larger at 23.
TEST_F(ResultsWiring, MaximumOfTheSliceIsWhereNec2csFieldIsLargest) {
    const QString deck = QStringLiteral(
        "CE\n"
        "GW 1 11 0 -0.25 0.65 0 0.25 0.65 0.0005\n"
        "GE 1\n"
        "GN 1\n"
        "EX 0 1 6 0 1 0\n"
        "FR 0 1 0 0 299.792458 0\n"
        "RP 0 91 1 1000 0 0 1 1\n"
        "EN\n");
    // nec2c's elevation (90 - theta) of the largest total field, and its printed gain there.
    double bestField = -1;
    double bestElevation = -1;
    bool pattern = false;
    for (const QString& line : runNec2cText(deck).split('\n')) {
        const QStringList w = line.split(' ', Qt::SkipEmptyParts);
        if (line.contains("RADIATION PATTERNS")) {
            pattern = true;
            continue;
        }
        bool ok = false;
        if (pattern && w.size() >= 11) {
            const double theta = w[0].toDouble(&ok);
            if (!ok) {
                continue;
            }
            const int k = w.size() >= 12 ? 8 : 7;
            const double et = w[k].toDouble();
            const double ep = w[k + 2].toDouble();
            if (et * et + ep * ep > bestField) {
                bestField = et * et + ep * ep;
                bestElevation = 90.0 - theta;
            }
        }
    }
    ASSERT_GT(bestField, 0) << "nec2c gave no pattern";
    ASSERT_EQ(bestElevation, 23.0) << "the case is one of a tie at 22 and 23 degrees";

    Description& d = curDesc();
    for (int e = 1; e <= 2; ++e) {
        d.WireEnds(3, e, 1) = 0.65f;
    }
    d.DescRecord.GroundLetter = QStringLiteral("P");
    d.DescRecord.PlotTypeLetter = QStringLiteral("E");
    d.DescRecord.PlotAngle = 0.0f;
    d.DescRecord.Step2D = 1.0f;
    NormalizeDescription(QString(), false, 0);
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    QTest::mouseClick(cc->cmdMMAction(11), Qt::LeftButton);  // FF Plot
    ASSERT_TRUE(Fill2DDataPanel(0)) << m_answers->messages().join('\n').toStdString();
    const QString max = dataPanelCells()(5, 2);
    static const QRegularExpression at(QStringLiteral("Elev Angle = ([0-9.]+) deg"));
    const QRegularExpressionMatch m = at.match(max);
    ASSERT_TRUE(m.hasMatch()) << max.toStdString();
    // The cut over ground runs through both sides: the mirror angle is the same maximum.
    const double angle = m.captured(1).toDouble();
    EXPECT_TRUE(angle == bestElevation || angle == 180.0 - bestElevation) << max.toStdString();
}

// After a failed run the engine's printed output is offered; Yes opens it in a text window.
TEST_F(ResultsWiring, EnginesOutputOpensInATextWindowOnYes) {
    const QString name = QStringLiteral("NEC.OUT");
    calcResults().CalcSettings.OutputFileName = name;
    engineChoiceState().EngineOutFileName = name;
    const QString path = GetNecFileFolder() + name;
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
    out.write("ERROR: GEOMETRY DATA CARD ERROR\n");
    out.close();
    m_answers->answerMsgBox(mb::Yes);
    OfferEngineOutputFile(nullptr, QStringLiteral("The engine ended with an error."));
    ASSERT_EQ(m_answers->asked().size(), 1);
    EXPECT_TRUE(m_answers->asked()[0].prompt.endsWith(
        "Would you like to view the NEC calculating engine output file NEC.OUT?"));
    frmEditor* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* e = qobject_cast<frmEditor*>(w); e && e->isVisible()) {
            viewer = e;
        }
    }
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->windowTitle().startsWith(name));
    EXPECT_TRUE(viewer->scinWrap().GetText().contains("GEOMETRY DATA CARD ERROR"));
    EXPECT_TRUE(viewer->scinWrap().GetReadOnly());
    QFile::remove(path);
}

// The geometry check's findings are listed in the list window that the messages point to.
TEST_F(ResultsWiring, GeometryCheckListsItsFindings) {
    MM(117, 2);  // Outputs > Geometry Check
    frmShowList* list = checkListWindow();
    ASSERT_NE(list, nullptr) << m_answers->messages().join('\n').toStdString();
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->windowTitle().startsWith("Geometry Check"));
    EXPECT_GT(list->grid()->rowCount(), 0);
}

// The check list that a change brings up leaves the Control Center's buttons free to click, and
// a change after that (a new title) shows it again where it stands, not as a new window.
TEST_F(ResultsWiring, CheckListAfterAChangeLeavesTheButtonsFree) {
    const QRect buttons = buttonsAtTheLeftEdge();
    ASSERT_TRUE(buttons.isValid());
    // One segment on the half-wave dipole: far beyond the guidelines.
    curDesc().WireSegs(1) = 1;
    NormalizeDescription(QString(), false, 0);
    int32_t result = 0;
    RunAutoGeomCheck(1, true, false, result, false);
    ASSERT_NE(result, 0);
    const QPointer<frmShowList> list(checkListWindow());
    ASSERT_TRUE(list && list->isVisible()) << m_answers->messages().join('\n').toStdString();
    EXPECT_FALSE(list->frameGeometry().intersects(buttons))
        << list->frameGeometry().x() << "," << list->frameGeometry().width() << " over "
        << buttons.x() << "," << buttons.width();
    m_answers->answerInput(QStringLiteral("Renamed dipole"));
    MM(1, 0);  // the Title row
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(list && list->isVisible());
    EXPECT_EQ(checkListWindow(), list.data());
    EXPECT_FALSE(list->frameGeometry().intersects(buttons));
    // The next test's start takes over the undo files: the dipole is left as it was.
    curDesc().WireSegs(1) = 11;
    NormalizeDescription(QString(), false, 0);
    m_answers->answerInput(QStringLiteral("Default"));
    MM(1, 0);
}

// A check list that comes after a change made at the Control Center covers as little of it as
// the screen lets it, and never the row just changed, its value included. It came back where the
// user had left it, over the rows Frequency .. Ground Type, and the next double-click on the Wires
// row went into the list.
TEST_F(ResultsWiring, ACheckListAfterAControlCenterChangeCoversTheLeastOfIt) {
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    QTableWidget* grid = cc->Grid1();
    ASSERT_NE(grid, nullptr);
    const auto coveredArea = [cc](const QRect& frame) {
        const QRect covered = frame.intersected(cc->frameGeometry());
        return covered.isEmpty() ? 0 : covered.width() * covered.height();
    };
    cc->move(cc->screen()->availableGeometry().topLeft());
    cc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(cc, 30000));
    // The user left the list over the rows, beside the buttons.
    MM(117, 2);  // Outputs > Geometry Check
    QPointer<frmShowList> list(checkListWindow());
    ASSERT_TRUE(list);
    const QRect rows(grid->viewport()->mapToGlobal(QPoint(0, 0)), grid->viewport()->size());
    list->move(rows.left(), rows.top() + 40);
    QApplication::processEvents();
    const QPoint left = list->frameGeometry().topLeft();
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    cc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(cc, 30000));
    // The Frequency row double-clicked: far above what the dipole's segments allow, the check
    // finds them too long.
    const QList<QTableWidgetItem*> named =
        grid->findItems(QStringLiteral("Frequency"), Qt::MatchExactly);
    ASSERT_EQ(named.size(), 1);
    grid->setCurrentItem(named[0]);
    grid->setFocus();
    m_answers->answerInputs({QStringLiteral("3000")});
    MM(3);
    QApplication::processEvents();
    list = checkListWindow();
    ASSERT_TRUE(list && list->isVisible()) << m_answers->messages().join('\n').toStdString();
    const QRect at = list->frameGeometry();
    // The whole row: its value is what the user looks at next.
    const QRect changed = grid->visualRect(grid->currentIndex());
    const QRect row(grid->viewport()->mapToGlobal(QPoint(0, changed.top())),
                    QSize(grid->viewport()->width(), changed.height()));
    EXPECT_FALSE(at.intersects(row)) << "list " << at.x() << "," << at.y() << " " << at.width()
                                     << "x" << at.height() << ", row at " << row.y();
    EXPECT_LT(coveredArea(at), coveredArea(QRect(left, at.size())))
        << "list " << at.x() << "," << at.y() << ", left at " << left.x() << "," << left.y();
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The list window's File > Print offers the file a report window offers: the window's title in
// the output folder.
TEST_F(ResultsWiring, ListWindowOffersItsPrintFileInTheOutputFolder) {
    MM(117, 2);  // Outputs > Geometry Check
    frmShowList* list = checkListWindow();
    ASSERT_NE(list, nullptr) << m_answers->messages().join('\n').toStdString();
    QAction* print = printItem(list);
    ASSERT_NE(print, nullptr);
    print->trigger();  // the dialog is cancelled
    ASSERT_EQ(m_answers->printerRequests().size(), 1);
    const QFileInfo offered(m_answers->printerRequests()[0].suggestedFile);
    EXPECT_EQ(QDir(offered.path()), QDir(OutputFolder())) << offered.filePath().toStdString();
    EXPECT_TRUE(offered.fileName().startsWith(QStringLiteral("Geometry Check")))
        << offered.filePath().toStdString();
    EXPECT_EQ(offered.suffix(), QStringLiteral("pdf"));
}

// A text or list window printing to a file picked in the print dialog, on a full disk: the file
// that was there stays as it was, nothing is left beside it and the user is told the disk is full.
TEST_F(ResultsWiring, APrintThatDoesNotFitLeavesThePickedFileWhole) {
    testsupport::Watchdog guard(QStringLiteral("the text and list prints to a full disk"));
    const QString full = QDir::temp().filePath(
        QStringLiteral("tarvo-printfull-%1").arg(QCoreApplication::applicationPid()));
    const QByteArray users(4096, 'u');
    struct Window {
        const char* name;
        std::function<QAction*()> open;  // opens the window, gives its File > Print
    };
    const Window windows[] = {
        {"text window",
         [this]() -> QAction* {
             press(5, 105);  // Src Dat
             return ResultWin(105) ? ResultWin(105)->mnuPrint() : nullptr;
         }},
        {"list window",
         [this]() -> QAction* {
             MM(117, 2);  // Outputs > Geometry Check
             return checkListWindow() ? printItem(checkListWindow()) : nullptr;
         }},
    };
    for (const Window& win : windows) {
        SCOPED_TRACE(win.name);
        QAction* print = win.open();
        ASSERT_NE(print, nullptr) << m_answers->messages().join('\n').toStdString();
        FullFolder disk(full, true, {{QStringLiteral("mine.pdf"), users}}, "size=400k");
        if (!disk.ready()) {
            GTEST_SKIP() << "this machine mounts no file system for the test";
        }
        PrinterChoice choice;
        choice.outputFile = full + QStringLiteral("/mine.pdf");
        m_answers->answerPrinter(choice);
        m_answers->clear();
        print->trigger();
        const QStringList said = m_answers->messages();
        ASSERT_EQ(said.size(), 1) << said.join('|').toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("The disk is full (No space left on device)")))
            << said[0].toStdString();
        EXPECT_EQ(disk.read(QStringLiteral("mine.pdf")), users);
        const QStringList there = QDir(full).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
        EXPECT_EQ(there.join('|').toStdString(), "filler|mine.pdf");
    }
    QDir(full).removeRecursively();
}

// Setups > Near Field: the dialog defines the near-field points.
TEST_F(ResultsWiring, NearFieldSetupDefinesTheGrid) {
    QString total;
    QTimer::singleShot(0, [&total] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<frmNFSetup*>(w);
            if (!d || !d->isVisible()) {
                continue;
            }
            const char* v[] = {"-1", "1", "0.5", "0", "0", "0", "2", "3", "1"};
            for (int i = 1; i <= 9; ++i) {
                d->txtVal(i)->setText(v[i - 1]);
            }
            QTest::keyClick(d->txtVal(9), Qt::Key_1);
            QTest::keyClick(d->txtVal(9), Qt::Key_Backspace);
            d->recount(true);
            total = d->lblTotSteps()->text();
            QTest::mouseClick(d->cmdOk(), Qt::LeftButton);
        }
    });
    MM(116);
    EXPECT_EQ(total, "10");  // 5 x 1 x 2 points
    const NearFieldState& nf = nearFieldState();
    EXPECT_FLOAT_EQ(nf.NFRange(1, 1), -1.0f);
    EXPECT_FLOAT_EQ(nf.NFRange(1, 3), 0.5f);
    EXPECT_FLOAT_EQ(nf.NFRange(3, 2), 3.0f);
    EXPECT_EQ(nf.setup.ModeLetter, "S");
    EXPECT_TRUE(m_answers->asked().isEmpty()) << m_answers->messages().join('\n').toStdString();
}

// Options > Far Field Table Units: a new unit rebuilds the open far-field table.
TEST_F(ResultsWiring, TableUnitsRebuildTheOpenTable) {
    ASSERT_TRUE(press(7, 107).contains("Reference = 0 dBi"));
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<frmTableUnits1*>(w); d && d->isVisible()) {
                d->optChoice(1)->click();
                d->cmdOk()->click();
            }
        }
    });
    auto* item = m_shell->controlCenter()->findChild<QAction*>("mnuOptionsTableUnits");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(ResultWin(107)->scinWrap().GetText().contains("mV/m for 1 kW at 1 mile"));
    EXPECT_TRUE(m_answers->asked().isEmpty()) << m_answers->messages().join('\n').toStdString();
}

// With the frequency sweep on, the plot button runs the sweep and says so.
TEST_F(ResultsWiring, PlotButtonFollowsTheSweepSwitch) {
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->cmdMMAction(11)->text(), "FF Plot");
    calcState().SweepStartMHz = 290;
    calcState().SweepStopMHz = 310;
    calcState().SweepStepMHz = 10;
    MM(115, 0, VVariant(int32_t(1)));  // the sweep switched on, as automation does it
    EXPECT_EQ(cc->cmdMMAction(11)->text(), "Freq Swp");
    MM(115, 0, VVariant(int32_t(0)));
    EXPECT_EQ(cc->cmdMMAction(11)->text(), "FF Plot");
}

// The words of a PDF with their boxes, as pdftotext -bbox gives them (points from the page's
// top left), and the size of their page.
struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    int page = 0;
    double pageWidth = 0;
    double pageHeight = 0;
};
std::vector<PdfWord> pdfWords(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<PdfWord> words;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(10000);
        return words;
    }
    const QRegularExpression page(
        QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    int pages = 0;
    double width = 0;
    double height = 0;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (const QRegularExpressionMatch m = page.match(line); m.hasMatch()) {
            ++pages;
            width = m.captured(1).toDouble();
            height = m.captured(2).toDouble();
        } else if (const QRegularExpressionMatch w = word.match(line); w.hasMatch()) {
            words.push_back({w.captured(5), w.captured(1).toDouble(), w.captured(2).toDouble(),
                             w.captured(3).toDouble(), w.captured(4).toDouble(), pages, width,
                             height});
        }
    }
    return words;
}

// Printing a report window: 0.75 inch margins (not the text layer's own 2 cm on top of them), so
// the report's lines keep whole; the selection alone when the dialog says so; a message instead
// of an empty page; and the output folder offered for the PDF file.
// Show Description lists the default dipole's 1 mm wire with its 11 segments apart, under their
// headings.
TEST_F(ResultsWiring, DescriptionListingKeepsDiameterAndSegmentsApart) {
    frmMainMenu* cc = m_shell->controlCenter();
    ASSERT_NE(cc, nullptr);
    cc->menuItem(QStringLiteral("mnuOutputsShowDescrip"))->trigger();
    frmEditor* w = ResultWin(118);
    ASSERT_NE(w, nullptr) << m_answers->messages().join('\n').toStdString();
    const QStringList lines = w->scinWrap().GetText().split(QStringLiteral("\r\n"));
    const qsizetype head = lines.indexOf(QRegularExpression(QStringLiteral("No\\. .*Segs.*")));
    ASSERT_GE(head, 0);
    const QString row = lines.value(head + 2);
    ASSERT_TRUE(row.startsWith(QStringLiteral("1 "))) << row.toStdString();
    const qsizetype dia = lines[head].indexOf(QStringLiteral("Dia ("));
    const QStringList fields = row.mid(dia).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GE(fields.size(), 2) << row.toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("1")) << row.toStdString();
    EXPECT_EQ(fields[1], QStringLiteral("11")) << row.toStdString();
}

TEST_F(ResultsWiring, ReportWindowPrintsItsTextInsideTheMargins) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext is missing";
    }
    const QString report = press(5, 105);  // Src Dat
    ASSERT_FALSE(report.isEmpty()) << m_answers->messages().join('\n').toStdString();
    frmEditor* w = ResultWin(105);
    ASSERT_NE(w, nullptr);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    // The whole report.
    PrinterChoice whole;
    whole.outputFile = out.filePath(QStringLiteral("whole.pdf"));
    m_answers->answerPrinter(whole);
    w->mnuPrint()->trigger();
    ASSERT_EQ(m_answers->printerRequests().size(), 1);
    EXPECT_TRUE(m_answers->printerRequests()[0].suggestedFile.startsWith(OutputFolder()))
        << m_answers->printerRequests()[0].suggestedFile.toStdString();
    EXPECT_FALSE(m_answers->printerRequests()[0].selectionAvailable);
    const std::vector<PdfWord> words = pdfWords(whole.outputFile);
    ASSERT_FALSE(words.empty());
    double left = 1e9;
    double top = 1e9;
    for (const PdfWord& pw : words) {
        left = std::min(left, pw.xMin);
        top = std::min(top, pw.yMin);
    }
    EXPECT_NEAR(left, 54.0, 3.0) << "left margin in points";
    EXPECT_NEAR(top, 54.0, 6.0) << "top margin in points";
    // Every line of the report holding "Impedance" is printed on one line, none broken in two.
    const QString impedanceLine =
        report.split(QStringLiteral("\r\n")).filter(QStringLiteral("Impedance =")).value(0);
    ASSERT_FALSE(impedanceLine.isEmpty());
    const QString lastWord = impedanceLine.split(' ', Qt::SkipEmptyParts).last();
    double impedanceY = -1;
    double lastY = -2;
    for (const PdfWord& pw : words) {
        if (pw.text == QStringLiteral("Impedance") && impedanceY < 0) {
            impedanceY = pw.yMin;
        }
        if (impedanceY >= 0 && pw.text == lastWord && lastY < -1) {
            lastY = pw.yMin;
        }
    }
    EXPECT_NEAR(lastY, impedanceY, 1.0) << impedanceLine.toStdString();

    // Only the selection.
    w->scinWrap().SetSelStart(0);
    w->scinWrap().SetSelLength(int32_t(report.indexOf(QStringLiteral("\r\n"))));
    const QString selected = w->scinWrap().GetSelText().trimmed();
    ASSERT_FALSE(selected.isEmpty());
    PrinterChoice part;
    part.outputFile = out.filePath(QStringLiteral("part.pdf"));
    part.selectionOnly = true;
    m_answers->answerPrinter(part);
    w->mnuPrint()->trigger();
    EXPECT_TRUE(m_answers->printerRequests().last().selectionAvailable);
    QStringList printed;
    for (const PdfWord& pw : pdfWords(part.outputFile)) {
        printed << pw.text;
    }
    EXPECT_EQ(printed.join(' '), selected.simplified());

    // Nothing to print.
    w->scinWrap().SetText(QString());
    PrinterChoice none;
    none.outputFile = out.filePath(QStringLiteral("none.pdf"));
    m_answers->answerPrinter(none);
    m_answers->clear();
    w->mnuPrint()->trigger();
    EXPECT_EQ(
        m_answers->messages(),
        QStringList{QStringLiteral("Unable to print. Reported error is 'No text to print'.")});
    EXPECT_FALSE(QFile::exists(none.outputFile));
}

// The inked area of the first page of a PDF, in points from the page's top left, and the page's
// size; rendered, since the text of a line continued on the next page is also in the page, clipped.
struct PageInk {
    QRectF ink;
    QSizeF page;
};
PageInk firstPageInk(const QString& pdf) {
    QTemporaryDir dir;
    QProcess p;
    constexpr int dpi = 144;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
             QStringLiteral("-gray"), pdf, dir.filePath(QStringLiteral("page"))});
    PageInk result;
    if (!dir.isValid() || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(10000);
        return result;
    }
    const QImage image(dir.filePath(QStringLiteral("page.pgm")));
    int left = image.width();
    int top = image.height();
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    const double pt = 72.0 / dpi;
    result.page = QSizeF(image.width() * pt, image.height() * pt);
    if (right > left && bottom > top) {
        result.ink = QRectF(left * pt, top * pt, (right - left) * pt, (bottom - top) * pt);
    }
    return result;
}

// The special option PrinterMargin sets the margin on all four sides of a printed text window
// and list window; without it the margin is 0.75 inch.
struct MarginCase {
    const char* option;  // the line in [Special Options]
    double inches;
};

class PrintMargin : public ResultsWiring, public ::testing::WithParamInterface<MarginCase> {
protected:
    QByteArray specialOptions() const override { return GetParam().option; }
};

TEST_P(PrintMargin, TextAndListWindowsPrintInsideIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
        GTEST_SKIP() << "pdftoppm is missing";
    }
    const double margin = GetParam().inches * 72.0;
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    // A report window holding a line longer than the page is wide, wrapped at the right margin,
    // and more lines than a page holds, so that the first page ends at the bottom margin.
    ASSERT_FALSE(press(5, 105).isEmpty()) << m_answers->messages().join('\n').toStdString();
    frmEditor* w = ResultWin(105);
    ASSERT_NE(w, nullptr);
    QStringList lines{QStringList(200, QStringLiteral("ab")).join(' ')};
    for (int i = 1; i <= 150; ++i) {
        lines << QStringLiteral("line%1").arg(i);
    }
    w->scinWrap().SetText(lines.join(QStringLiteral("\r\n")));
    PrinterChoice report;
    report.outputFile = out.filePath(QStringLiteral("report.pdf"));
    m_answers->answerPrinter(report);
    w->mnuPrint()->trigger();
    const PageInk page = firstPageInk(report.outputFile);
    ASSERT_FALSE(page.ink.isEmpty()) << m_answers->messages().join('\n').toStdString();
    // Glyphs ink a little inside their boxes; a wrapped line ends within a word ("ab ") of the
    // right margin, and the page's last line within two lines of the bottom margin.
    const QRectF inside(margin, margin, page.page.width() - 2 * margin,
                        page.page.height() - 2 * margin);
    const QRectF& ink = page.ink;
    EXPECT_NEAR(ink.left(), inside.left() + 1.5, 2.0) << "left";
    EXPECT_NEAR(ink.top(), inside.top() + 3.0, 3.5) << "top";
    EXPECT_LE(ink.right(), inside.right() + 0.5) << "right";
    EXPECT_GE(ink.right(), inside.right() - 24.0) << "right";
    EXPECT_LE(ink.bottom(), inside.bottom() + 0.5) << "bottom";
    EXPECT_GE(ink.bottom(), inside.bottom() - 30.0) << "bottom";

    // The geometry check's list window.
    MM(117, 2);
    frmShowList* list = checkListWindow();
    ASSERT_NE(list, nullptr) << m_answers->messages().join('\n').toStdString();
    QAction* print = printItem(list);
    ASSERT_NE(print, nullptr);
    PrinterChoice listed;
    listed.outputFile = out.filePath(QStringLiteral("list.pdf"));
    m_answers->answerPrinter(listed);
    print->trigger();
    const QRectF listInk = firstPageInk(listed.outputFile).ink;
    ASSERT_FALSE(listInk.isEmpty()) << m_answers->messages().join('\n').toStdString();
    EXPECT_NEAR(listInk.left(), inside.left() + 1.5, 2.0) << "list left";
    EXPECT_NEAR(listInk.top(), inside.top() + 3.0, 3.5) << "list top";
}

INSTANTIATE_TEST_SUITE_P(SpecialOption, PrintMargin,
                         ::testing::Values(MarginCase{"", 0.75},
                                           MarginCase{"PrinterMargin=2.54C\r\n", 1.0},
                                           MarginCase{"PrinterMargin=0.5\r\n", 0.5}));

// The fonts a PDF embeds, as pdffonts names them (subset prefixes taken off).
QStringList pdfFonts(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    QStringList fonts;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(10000);
        return fonts;
    }
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(' ', 0, 0);
        if (!name.isEmpty()) {
            fonts << name.section('+', -1);
        }
    }
    return fonts;
}

// Edit > Set Font of a text window offers fixed-pitch faces only where the window shows its text
// in a fixed font (the reports' columns), and File > Print prints in the font the window shows.
TEST_F(ResultsWiring, TextWindowsPrintInTheFontChosenForThem) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty()) {
        GTEST_SKIP() << "pdffonts is missing";
    }
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString textFile = out.filePath(QStringLiteral("notes.txt"));
    QFile f(textFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Folded dipole for 2 m\r\n");
    f.close();

    struct Case {
        const char* window;
        const char* face;
        bool fixedPitchOnly;
        const char* printedFont;  // as the PDF names it
    };
    const Case cases[] = {
        {"report window", "Nimbus Mono PS", true, "NimbusMonoPS-Bold"},
        {"File > View File", "DejaVu Serif", false, "DejaVuSerif-Bold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        frmEditor* w = nullptr;
        if (QString::fromLatin1(c.window) == QStringLiteral("report window")) {
            ASSERT_FALSE(press(5, 105).isEmpty());
            w = ResultWin(105);
        } else {
            m_answers->answerFile({textFile});
            MM(113);
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* e = qobject_cast<frmEditor*>(top);
                    e && e->isVisible() && e->fileSpec() == textFile) {
                    w = e;
                }
            }
        }
        ASSERT_NE(w, nullptr) << m_answers->messages().join('\n').toStdString();
        QAction* setFont = nullptr;
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->text() == QStringLiteral("Set &Font. . .")) {
                setFont = a;
            }
        }
        ASSERT_NE(setFont, nullptr);
        FontChoice chosen;
        chosen.name = QString::fromLatin1(c.face);
        chosen.size = 14;
        chosen.bold = true;
        m_answers->answerFont(chosen);
        setFont->trigger();
        ASSERT_FALSE(m_answers->fontRequests().isEmpty());
        EXPECT_EQ(m_answers->fontRequests().last().fixedPitchOnly, c.fixedPitchOnly);

        PrinterChoice printer;
        printer.outputFile = out.filePath(QStringLiteral("print.pdf"));
        QFile::remove(printer.outputFile);
        m_answers->answerPrinter(printer);
        w->mnuPrint()->trigger();
        EXPECT_EQ(pdfFonts(printer.outputFile).join(' ').toStdString(), c.printedFont)
            << m_answers->messages().join('\n').toStdString();
        w->close();
    }
}

// Every write into a file past a number of bytes fails while this lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit cut{bytes, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &cut);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A print into an existing PDF file says it was printed only when this print wrote the file
// whole: a file the print could not open (a running program's file) or could write only in part
// (a full disk) is named with the reason, in the text, list and plot windows alike.
TEST_F(ResultsWiring, PrintIntoAFileSaysSoOnlyWhenTheFileWasWrittenWhole) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QByteArray oldPdf = "%PDF-1.4\n% an older print\ntrailer\n<<>>\n%%EOF\n";
    // A copy of a program, running: its file takes no writing, also not from root.
    const QString busy = out.filePath(QStringLiteral("busy.pdf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), busy));
    ASSERT_TRUE(
        QFile::setPermissions(busy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess running;
    running.start(busy, {QStringLiteral("600")});
    bool busyRefuses = false;
    if (running.waitForStarted(60000)) {
        const int fd = ::open(QFile::encodeName(busy).constData(), O_WRONLY | O_CLOEXEC);
        busyRefuses = fd < 0;
        if (fd >= 0) {
            ::close(fd);
        }
    }
    const QByteArray busyBytes = fileBytes(busy);

    enum class Fault { None, NotOpened, CutShort };
    struct Road {
        const char* name;
        std::function<void(const QString&)> print;
    };
    auto printerFor = [this](const QString& file) {
        PrinterChoice c;
        c.outputFile = file;
        m_answers->answerPrinter(c);
    };
    const Road roads[] = {
        {"report window",
         [&](const QString& file) {
             ASSERT_FALSE(press(5, 105).isEmpty());
             printerFor(file);
             ResultWin(105)->mnuPrint()->trigger();
         }},
        {"check list window",
         [&](const QString& file) {
             MM(117, 2);  // Outputs > Geometry Check
             ASSERT_NE(checkListWindow(), nullptr);
             QAction* print = printItem(checkListWindow());
             ASSERT_NE(print, nullptr);
             printerFor(file);
             print->trigger();
         }},
        {"far-field plot",
         [&](const QString& file) {
             QTest::mouseClick(m_shell->controlCenter()->cmdMMAction(11), Qt::LeftButton);
             ASSERT_NE(frm2DPlot(), nullptr);
             plotPrinter() = PrinterChoice{};
             plotPrinter().outputFile = file;
             frm2DPlot()->action("mnu2DFilePrint")->trigger();
         }},
        {"antenna view",
         [&](const QString& file) {
             ShowViewAntennaWindow();
             ASSERT_NE(frmVAPlot(), nullptr);
             plotPrinter() = PrinterChoice{};
             plotPrinter().outputFile = file;
             QAction* print = frmVAPlot()->findChild<QAction*>(QStringLiteral("mnuVAFilePrint"));
             ASSERT_NE(print, nullptr);
             print->trigger();
         }},
    };
    int n = 0;
    for (const Road& road : roads) {
        for (const Fault fault : {Fault::None, Fault::NotOpened, Fault::CutShort}) {
            if (fault == Fault::NotOpened && !busyRefuses) {
                continue;  // this system lets a running program's file be written
            }
            SCOPED_TRACE(std::string(road.name) + " fault " +
                         std::to_string(static_cast<int>(fault)));
            QString file = busy;
            if (fault != Fault::NotOpened) {
                file = out.filePath(QStringLiteral("old%1.pdf").arg(++n));
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(oldPdf);
            }
            m_answers->clear();
            {
                testsupport::Watchdog guard(QString::fromLatin1(road.name), 120000);
                std::optional<FileSizeLimit> limit;
                if (fault == Fault::CutShort) {
                    limit.emplace(2000);
                }
                road.print(file);
            }
            plotPrinter() = PrinterChoice{};
            const QString said = m_answers->messages().join(QLatin1Char('|'));
            if (fault == Fault::None) {
                EXPECT_TRUE(said.endsWith(QStringLiteral(" was printed to the file ") + file +
                                          QLatin1Char('.')))
                    << said.toStdString();
                EXPECT_TRUE(fileBytes(file).trimmed().endsWith("%%EOF"));
                EXPECT_NE(fileBytes(file), oldPdf);
                continue;
            }
            EXPECT_FALSE(said.contains(QStringLiteral("was printed"))) << said.toStdString();
            // A file the program did not print is first asked about; the answer is Yes here.
            const QString last =
                m_answers->messages().isEmpty() ? QString() : m_answers->messages().last();
            EXPECT_TRUE(last.startsWith(QStringLiteral("Unable to print to the file ") + file +
                                        QStringLiteral(". Reported error is '")))
                << said.toStdString();
            if (fault == Fault::NotOpened) {
                EXPECT_EQ(fileBytes(file), busyBytes);
            }
        }
    }
    running.kill();
    running.waitForFinished(60000);
}

}  // namespace

// The Utilities menu's displays: their content from the program's state, and each menu item of
// the Control Center showing its list window or message through the program's own ports.
#include "app/apptestfixture.h"

#include "app/enginetable.h"
#include "app/shellglobals.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "app/utilitycmds.h"
#include "calc/rundriver.h"
#include "common/numformat.h"
#include "common/scripteddialogport.h"
#include "common/ui/formposition.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "nec/necoutputreader.h"
#include "platform/outsidelib.h"
#include "results/ui/frmshowlist.h"
#include "state/startoptions.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

// Uses value(0) instead of operator[], so a row without cells gives an empty string. Blank lines
// keep their place, and the result has one entry per row.
QStringList firstCells(const InfoList& l) {
    QStringList out;
    for (const QStringList& row : l.rows) {
        out << row.value(0);
    }
    return out;
}

// The first row with this name wins. The marker for an absent row differs from an empty string, so
// a failed comparison tells a row that is not there from a row whose second cell is empty.
QString valueOf(const InfoList& l, const QString& name) {
    for (const QStringList& row : l.rows) {
        if (row.value(0) == name) {
            return row.value(1);
        }
    }
    return QStringLiteral("<missing>");
}

// Takes the text between the first `before` and the last `after`: in "Skin depth = 0.08 meters"
// with "= " and " meters" that is "0.08". The line must contain both marks, because indexOf gives
// -1 for an absent one and the cut would land elsewhere; callers check the line's start and end
// first.
double numberIn(const QString& line, const char* before, const char* after) {
    const qsizetype a = line.indexOf(QLatin1String(before)) + qsizetype(strlen(before));
    const qsizetype b = line.lastIndexOf(QLatin1String(after));
    double v = 0;
    // The return value is ignored: v starts at 0, and a parse that leaves it there falls outside
    // the ranges the callers accept.
    ParseLocalNumber(line.mid(a, b - a).trimmed(), v);
    return v;
}

class Utilities : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Run times and NEC-5 identification lines are program-wide state, so they are cleared
        // before each test. The "No calculations done." and "has not been run" texts depend on
        // this.
        resetRunDriverState();
        resetNecOutputState();
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
    }
    // As a fixture member it is created anew for each test and removed with its contents when the
    // fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(Utilities, NumberForms) {
    struct Case {
        int32_t mb;
        const char* text;
    };
    // The values sit on both sides of the first thousands separator (999 and 1000), then need two
    // separators, then show that a minus sign does not upset the grouping.
    const Case cases[] = {{0, "0 MB"},          {999, "999 MB"},           {1000, "1,000 MB"},
                          {65536, "65,536 MB"}, {1234567, "1,234,567 MB"}, {-2048, "-2,048 MB"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMB(c.mb), QString::fromLatin1(c.text)) << c.mb;
    }
    EXPECT_EQ(FormatSeconds(0), "0.0");
    EXPECT_EQ(FormatSeconds(12.349f), "12.3");
    // 0.05f is stored slightly above 0.05, so one decimal rounds up to 0.1.
    EXPECT_EQ(FormatSeconds(0.05f), "0.1");
    // With a decimal comma the grouping mark changes to a point, so the two cannot be confused.
    setDecimalDelim(QLatin1Char(','));
    EXPECT_EQ(FormatMB(1234567), "1.234.567 MB");
    // 3.25 is exact in binary, a true tie between 3.2 and 3.3; the expected text takes the even
    // digit.
    EXPECT_EQ(FormatSeconds(3.25f), "3,2");
    // Put the point back so the comma does not outlast this test. The checks above are EXPECTs,
    // which do not leave the function, so this line is reached even after a mismatch.
    setDecimalDelim(QLatin1Char('.'));
}

TEST_F(Utilities, FoldersNameEachSetting) {
    // The paths are plain text made up for the test; none of these folders is created here.
    CfgSettings& c = cfg();
    c.OF7Path = QStringLiteral("/home/u/Docs/");
    c.EN7Path = QStringLiteral("/home/u/Docs/Ant/");
    c.AD7Path = QStringLiteral("/home/u/.local/share/Tarvo/");
    c.IV7Path = QStringLiteral("/home/u/Docs/IONCAP/");
    workFileNames().instanceFolder = QStringLiteral("/tmp/Tarvo/Instance_2/");
    appGlobals().CurEngineFolder = QStringLiteral("/opt/velmora/x64");
    const InfoList l = FolderInfo();
    EXPECT_EQ(l.title, "Folders");
    // Comparing the whole list fixes the order and number of the rows as well as their names.
    EXPECT_EQ(firstCells(l), QStringList({"Program folder", "Docs and output file folder",
                                          "Descrip file folder", "Temp folder", "Calc eng folder",
                                          "Misc app data file folder", "IONCAP/VOCAP folder"}));
    EXPECT_EQ(valueOf(l, "Docs and output file folder"), c.OF7Path);
    EXPECT_EQ(valueOf(l, "Descrip file folder"), c.EN7Path);
    // The instance folder is set with a trailing slash but listed without it, while the docs,
    // descrip and IONCAP folders are listed exactly as set.
    EXPECT_EQ(valueOf(l, "Temp folder"), "/tmp/Tarvo/Instance_2");
    EXPECT_EQ(valueOf(l, "Calc eng folder"), "/opt/velmora/x64");
    EXPECT_EQ(valueOf(l, "IONCAP/VOCAP folder"), c.IV7Path);
}

TEST_F(Utilities, GroundCharacteristics) {
    Description& d = curDesc();
    // For these two ground letters the display is a single line, whatever the media hold.
    for (const char* letter : {"F", "P"}) {
        d.DescRecord.GroundLetter = QString::fromLatin1(letter);
        const InfoList l = GroundInfo();
        EXPECT_EQ(l.title, "Ground Characteristics");
        EXPECT_EQ(firstCells(l), QStringList({"  Output given for Real ground only"})) << letter;
    }
    // Sea water at 10 MHz, MININEC-type (no ground file): epsilon = 81 - j 60 x 4 x 30 = 81 -
    // j7190.4; the skin depth is about 0.08 m.
    d.DescRecord.GroundLetter = QStringLiteral("R");
    d.DescRecord.AnalysisLetter = QStringLiteral("M");
    // The media arrays must have a first entry before the lines below write to it; they are
    // indexed from 1 here.
    DescArrayTools().ResizeMedia(d, 1, false);
    d.MedCond(1) = 4.0f;
    d.MedDielC(1) = 81.0f;
    calcState().CurFreqMHz = 10.0f;
    const InfoList l = GroundInfo();
    const QStringList lines = firstCells(l);
    // Stops the test here if the list is short, since the fixed indexes below would run past its
    // end.
    ASSERT_GE(lines.size(), 11);
    EXPECT_EQ(lines[0], "           Properties of first ground medium:");
    // The value is shown as magnitude and angle: the square root of 81² + 7190.4² is about 7190.9,
    // so the real part hardly changes the leading digits, and the line ends in degrees.
    EXPECT_TRUE(lines[2].startsWith("  Complex relative epsilon  = 7190"))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(" deg.")) << lines[2].toStdString();
    EXPECT_TRUE(lines[6].startsWith("    Phase const (imag part) = ")) << lines[6].toStdString();
    ASSERT_TRUE(lines[8].startsWith("    Skin depth = ")) << lines[8].toStdString();
    ASSERT_TRUE(lines[8].endsWith(" meters"));
    // For a good conductor the depth is sqrt(2 / (ωμσ)): with 2π x 10^7, 4π x 10^-7 and 4 S/m this
    // is sqrt(2 / 315.8), about 0.0796 m.
    EXPECT_NEAR(numberIn(lines[8], "= ", " meters"), 0.0796, 0.0005);
    // Metres: no second skin-depth line; the list ends in two blank lines and names no file.
    EXPECT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines[9].isEmpty() && lines[10].isEmpty());
    EXPECT_FALSE(lines.join('|').contains("ground file"));

    // Feet add the skin depth in feet.
    d.DescRecord.UnitsLetter = QStringLiteral("F");
    // Changing the units letter is followed by SetUnitFactors, so that the factors match the
    // description before the list is built again.
    SetUnitFactors(d);
    const QStringList feet = firstCells(GroundInfo());
    ASSERT_GE(feet.size(), 10);
    // The line in feet takes index 9, which held the first blank line in metres. Its label is
    // blank up to the equals sign, so the two figures stand under each other.
    ASSERT_TRUE(feet[9].startsWith("               = ")) << feet[9].toStdString();
    ASSERT_TRUE(feet[9].endsWith(" ft")) << feet[9].toStdString();
    // 0.0796 m is about 0.261 ft; the tolerance is the metric one scaled by 3.28 and rounded up.
    EXPECT_NEAR(numberIn(feet[9], "= ", " ft"), 0.0796 * 3.28084, 0.002);
}

TEST_F(Utilities, InstancesMarkThisOne) {
    // The number is set by hand, so the expected row does not depend on how many copies of the
    // program are running. contains() on a string list compares whole entries, so the star and the
    // spacing count too.
    startValues().instanceNumber = 3;
    const InfoList l = InstanceInfo();
    EXPECT_EQ(l.title, "Instances");
    EXPECT_TRUE(firstCells(l).contains("*    3")) << firstCells(l).join('|').toStdString();
}

TEST_F(Utilities, MemoryFiguresInMegabytes) {
    // The figures depend on the machine, so the test checks names, order and units, and for total
    // memory that it is not zero.
    const InfoList l = MemoryInfo();
    EXPECT_EQ(l.title, "Memory Information");
    const QStringList names = firstCells(l);
    EXPECT_EQ(names.mid(0, 8),
              QStringList({"Avail memory", "Total memory", "Avail virtual memory",
                           "Total virtual memory", "Avail page file", "Total page file",
                           "Approx mem use", "Mem avail to calc eng"}));
    EXPECT_TRUE(valueOf(l, "Total memory").endsWith(" MB"));
    EXPECT_NE(valueOf(l, "Total memory"), "0 MB");
    EXPECT_TRUE(valueOf(l, "Approx mem use").endsWith("%"));
    // Without a limit there is no ninth row; the limit set below adds one.
    EXPECT_EQ(names.size(), 8);
    // A limit from the special options shows why the engine gets less.
    startOptions().MaxRamMB = 100;
    const InfoList limited = MemoryInfo();
    EXPECT_EQ(valueOf(limited, "** Avail mem limited by Spec Opt"), "100 MB");
    // Zero means no limit, so the 100 MB does not carry over into later tests.
    startOptions().MaxRamMB = 0;
}

TEST_F(Utilities, CalculationTimes) {
    EXPECT_EQ(CalculationTimeText(), "No calculations done.");
    RunDriverState& r = runDriverState();
    // The times are written straight into the driver's state; no engine is started.
    r.RunStartTime = 3600.0f;
    r.LastRunSeconds = 2.46f;
    const QString own = CalculationTimeText();
    // 2.46 rounds to 2.5 at one decimal. The blank line before the total separates it from the
    // part about the engine's own time, which here says "not reported".
    EXPECT_TRUE(own.endsWith("\n\nTotal last run time = 2.5 seconds.")) << own.toStdString();
    EXPECT_TRUE(own.contains("not reported")) << own.toStdString();
    // A run across midnight.
    r.LastRunSeconds = 2.0f - 86400.0f;
    EXPECT_TRUE(CalculationTimeText().endsWith("= 2.0 seconds."))
        << CalculationTimeText().toStdString();
    // For this engine type the text is the total alone, so the comparison is with the whole string
    // and not just its end.
    engineState().CurCEType = cetype::ExtNEC5;
    r.LastRunSeconds = 7.0f;
    EXPECT_EQ(CalculationTimeText(), "Total last run time = 7.0 seconds.");
}

TEST_F(Utilities, Nec5Identification) {
    struct Case {
        const char* first;
        const char* second;
        QStringList lines;
    };
    // The second identification line decides the verdict: empty means unmodified, "x12 build" is
    // named as the type, and "X9" and "patched" count as unknown, so a capital X is not taken for
    // a small one. Once NEC-5 has run there are five rows, with the two lines repeated at the end
    // even when the second is empty.
    const Case cases[] = {
        {"",
         "",
         {"NEC-5 has not been run since starting Tarvo.",
          "No ID information is available until after it is."}},
        {"NEC-5.0 run",
         "",
         {"Last run NEC-5 appears to be unmodified.", "Calculation errors might occur.",
          "First two lines of the output file:", "NEC-5.0 run", ""}},
        {"NEC-5.0 run",
         "x12 build",
         {"Last run NEC-5 is modified type x12 build.", "",
          "First two lines of the output file:", "NEC-5.0 run", "x12 build"}},
        {"NEC-5.0 run",
         "X9",
         {"Last run NEC-5 appears to be modified but source is unknown.",
          "Calculation errors might occur.", "First two lines of the output file:", "NEC-5.0 run",
          "X9"}},
        {"NEC-5.0 run",
         "patched",
         {"Last run NEC-5 appears to be modified but source is unknown.",
          "Calculation errors might occur.", "First two lines of the output file:", "NEC-5.0 run",
          "patched"}},
    };
    for (const Case& c : cases) {
        // Both lines are replaced in each pass, so no case sees the text of the one before.
        necOutputState().NEC5OutputIdLines = {QString::fromLatin1(c.first),
                                              QString::fromLatin1(c.second)};
        const InfoList l = Nec5IdInfo();
        EXPECT_EQ(l.title, "NEC-5 ID");
        EXPECT_EQ(firstCells(l), c.lines) << c.second;
    }
}

// The libraries of the build answer with their versions; an offered own engine that is not
// there is a red line with the reason.
TEST_F(Utilities, VersionNumbersOfTheComponents) {
    setLibraryFolder(testsupport::buildDir());
    VArray<VVariant, 2>& table = startValues().EngineTable;
    // Marks the NEC2 entry as offered and names a program file that does not exist in the empty
    // temporary folder set as the engine base below. That produces the error line checked at the
    // end.
    table(cetype::NEC2, enginecolx::Offered) = VVariant(true);
    table(cetype::NEC2, enginecolx::ProgramFile) = VVariant(QStringLiteral("NoSuchEngine"));
    appGlobals().EngineBaseFolder = dir.path();
    workFileNames().instanceFolder = dir.path() + QLatin1Char('/');
    const InfoList l = VersionInfo();
    // Restored before the first ASSERT, which would leave the function and keep the build folder
    // set for later tests.
    setLibraryFolder(QString());
    EXPECT_EQ(l.title, "Version Numbers");
    const QStringList lines = firstCells(l);
    // One line for the program, three for the libraries and one for the offered engine.
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("Velmora version number ")) << lines[0].toStdString();
    const char* const libs[] = {"QXWf17", "QXWf27", "QXWf37"};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QString::fromLatin1(libs[i - 1]) +
                                        QStringLiteral(".so version number ")))
            << lines[i].toStdString();
        EXPECT_EQ(l.colors[static_cast<size_t>(i)], 0);
    }
    EXPECT_TRUE(lines[4].startsWith("NoSuchEngine is missing or defective. Reported error is: "))
        << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith("."));
    // The colours run parallel to the rows: 255 is the red of the failed engine, 0 the colour of
    // the lines that answered.
    EXPECT_EQ(l.colors[4], 255);
}

// Through the program's own ports: every Utilities item of the Control Center shows its list
// window with its title, Calculation Time its message.
class UtilitiesWiring : public Utilities {
protected:
    void SetUp() override {
        Utilities::SetUp();
        resetUndoState();
        // The program's ports go in before the scripted dialog port, and the main menu comes last,
        // so its items find both in place. TearDown undoes this in reverse.
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        cc = std::make_unique<frmMainMenu>();
    }
    void TearDown() override {
        // The windows are gathered first and deleted afterwards. QPointer turns null if deleting
        // one window takes another with it, and deleting null does nothing.
        QList<QPointer<QWidget>> lists;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmShowList*>(w)) {
                lists << w;
            }
        }
        for (const QPointer<QWidget>& w : lists) {
            delete w.data();
        }
        cc.reset();
        dialogs.reset();
        removeProgramPorts();
        resetUndoState();
        Utilities::TearDown();
    }
    // Looks at the title in the list's data, not the window caption, and does not ask whether the
    // window is visible. Returns null when there is no match.
    frmShowList* listTitled(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* l = qobject_cast<frmShowList*>(w);
            if (l && l->list().title == title) {
                return l;
            }
        }
        return nullptr;
    }
    std::unique_ptr<ScriptedDialogPort> dialogs;
    std::unique_ptr<frmMainMenu> cc;
};

TEST_F(UtilitiesWiring, EachItemShowsItsDisplay) {
    setLibraryFolder(testsupport::buildDir());
    struct Case {
        const char* item;
        const char* title;
        const char* firstCell;
    };
    const Case cases[] = {
        {"mnuUtilShowFolders", "Folders", "Program folder"},
        {"mnuUtilGroundInfo", "Ground Characteristics", "  Output given for Real ground only"},
        {"mnuUtilInstances", "Instances", nullptr},
        {"mnuUtilMemoryInfo", "Memory Information", "Avail memory"},
        {"mnuUtilCompVer", "Version Numbers", nullptr},
        {"mnuUtilIdentifyNEC5", "NEC-5 ID", "NEC-5 has not been run since starting Tarvo."},
    };
    // Windows from earlier passes stay open, which is why each one is looked up by its title.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* a = cc->menuItem(QString::fromLatin1(c.item));
        ASSERT_NE(a, nullptr);
        a->trigger();
        frmShowList* w = listTitled(QString::fromLatin1(c.title));
        ASSERT_NE(w, nullptr);
        ASSERT_GT(w->grid()->rowCount(), 0);
        // Null marks the displays whose first cell is not compared; for those a non-empty list is
        // enough.
        if (c.firstCell) {
            EXPECT_EQ(w->grid()->item(0, 0)->text(), QString::fromLatin1(c.firstCell));
        }
    }
    // The list items must not raise a message. This also makes the count of one below belong to
    // Calculation Time alone.
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
    EXPECT_EQ(listTitled("Folders")->grid()->columnCount(), 2);

    cc->menuItem(QStringLiteral("mnuUtilCalcTime"))->trigger();
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages()[0], "No calculations done.");
    setLibraryFolder(QString());
}

// Over real ground with the high-accuracy method the list claims no ground file: nec2c works its
// ground tables out inside each run and keeps none.
TEST_F(UtilitiesWiring, GroundInfoNamesNoGroundFile) {
    Description& d = curDesc();
    d.DescRecord.GroundLetter = QStringLiteral("R");
    d.DescRecord.AnalysisLetter = QStringLiteral("S");
    DescArrayTools().ResizeMedia(d, 1, false);
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13.0f;
    calcState().CurFreqMHz = 14.0f;
    cc->menuItem(QStringLiteral("mnuUtilGroundInfo"))->trigger();
    frmShowList* w = listTitled(QStringLiteral("Ground Characteristics"));
    ASSERT_NE(w, nullptr);
    QStringList lines;
    for (int r = 0; r < w->grid()->rowCount(); ++r) {
        lines << w->grid()->item(r, 0)->text();
    }
    // The pattern covers both verbs, so neither reading nor writing a ground file may be mentioned
    // on any line.
    EXPECT_FALSE(lines.join('|').contains(
        QRegularExpression(QStringLiteral("(Reading|Writing) ground file"))))
        << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("  Ground tables are computed in each run; no ground file is kept")));
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->messages().join('|').toStdString();
}

// Every list fits its lines whatever size a list window had before: all columns and rows show,
// and so does the caption.
TEST_F(UtilitiesWiring, ListsFitTheirLines) {
    setLibraryFolder(testsupport::buildDir());
    {
        // A small place stored for the lists by an earlier version must not shrink them.
        QWidget earlier;
        // The object name lets this plain widget stand in for a list window when its place is
        // saved.
        earlier.setObjectName(QStringLiteral("frmShowList"));
        earlier.setGeometry(50, 50, 131, 89);
        SaveFormPos(&earlier);
    }
    for (const char* item : {"mnuUtilInstances", "mnuUtilMemoryInfo", "mnuUtilCompVer"}) {
        SCOPED_TRACE(item);
        cc->menuItem(QString::fromLatin1(item))->trigger();
        frmShowList* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Each pass ends by closing and deleting its window, so the visible one is the list
            // just opened.
            if (auto* l = qobject_cast<frmShowList*>(top); l && l->isVisible()) {
                w = l;
            }
        }
        ASSERT_NE(w, nullptr);
        QTableWidget* g = w->grid();
        int columns = 0;
        for (int c = 0; c < g->columnCount(); ++c) {
            columns += g->columnWidth(c);
        }
        // If the columns together were wider than the viewport, part of the list would be
        // reachable only by scrolling.
        EXPECT_LE(columns, g->viewport()->width());
        // Row 0's height stands for all the rows, which assumes they are equally high.
        EXPECT_LE(g->rowCount() * g->rowHeight(0), g->viewport()->height());
        // The extra 100 pixels leave room beside the caption text for the title bar's icon and
        // buttons.
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(w->windowTitle()) + 100);
        w->close();
        // Deferred deletion normally waits for the event loop, which is not running here, so the
        // events are delivered by hand. Otherwise closed windows would pile up between passes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    setLibraryFolder(QString());
}

// The check results come back where the user left them, the same place every time.
TEST_F(UtilitiesWiring, CheckResultsKeepTheirPlace) {
    cc->menuItem(QStringLiteral("mnuOutputsGeomCk"))->trigger();
    frmShowList* w = checkListWindow();
    ASSERT_NE(w, nullptr);
    const QPoint place(200, 150);
    w->move(place);
    // Several rounds reveal a drift that one might hide: saving the position with the window frame
    // and restoring it without would shift the window a little each time.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Proves the old window is gone, so the next one is new and takes its position from what
        // was stored. The old pointer is dead from here until w is set again.
        ASSERT_EQ(checkListWindow(), nullptr);
        cc->menuItem(QStringLiteral("mnuOutputsGeomCk"))->trigger();
        w = checkListWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), place);
        // Restoring the place must not cut the height below what the rows need.
        EXPECT_LE(w->grid()->rowCount() * w->grid()->rowHeight(0), w->grid()->viewport()->height());
    }
}

}  // namespace

/*
 * Checks the Control Center in two layers: the grid texts worked out from the current description,
 * and the window that shows them and turns clicks into command codes. The text tests change the
 * global description or calculation state, call RefreshCCGridTexts and read the result back by row
 * code. The window tests either build a frmMainMenu over a dispatcher that records codes, or
 * install the program's ports and use the shell's own window. Those ports, the engine state and
 * the calculation results are global, so a test that changes them puts them back before it ends.
 */
#include "apptestfixture.h"

#include "app/ccgrid.h"
#include "app/dispatcher.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/enginechoice.h"
#include "common/enginecaps.h"
#include "common/scripteddialogport.h"
#include "model/newdesc.h"
#include "model/reporttexts.h"
#include "state/resultstate.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

namespace {

// Registers itself as the dispatcher port for its own lifetime and leaves a null port behind.
// Tests declare it before the window, so the window is destroyed first and has a port to the end.
class RecordingDispatcher : public SilentDispatcherPort {
public:
    RecordingDispatcher() { setDispatcherPort(this); }
    ~RecordingDispatcher() override { setDispatcherPort(nullptr); }
    // Notes the code and carries out nothing. Of the result only exitOk is written, which is the
    // answer a closing window waits for.
    void MM(int32_t code, int32_t, MMResult& r, bool, const VVariant&, bool, int32_t) override {
        codes << code;
        r.exitOk = allowExit ? 1 : 0;
    }
    QList<int32_t> codes;
    bool allowExit = false;
};

class ControlCenter : public ShellTest {
protected:
    // The base set-up comes first, then the default description. The grid texts are not refreshed
    // here: a test that reads them calls RefreshCCGridTexts itself, after its own changes.
    void SetUp() override {
        ShellTest::SetUp();
        LoadDefaultDesc();
        InitCCGridTexts();
    }
    // Value text of a grid row by its caption.
    static QString valueOf(int32_t code) { return CCGridText(3, code); }
};

// CCGridText takes a column and a row code: column 0 is the explaining line, 1 the marker, 2 the
// caption and 3 the value.
TEST_F(ControlCenter, DefaultDescriptionRows) {
    RefreshCCGridTexts();
    struct Row {
        int32_t code;
        const char* caption;
        // Null means the value is not compared, as for Wavelength; an empty string is compared and
        // demands a blank value.
        const char* value;
        bool marker;
    };
    const Row rows[] = {
        {5, "Wires", "1 Wire, 11 segments", true},
        {6, "Sources", "1 Source", true},
        {7, "Loads", "0 Loads", true},
        {8, "Trans Lines", "0 Transmission Lines", true},
        {9, "Transformers", "0 Transformers", true},
        {10, "L Networks", "0 L Networks", true},
        {11, "Y Param Networks", "0 Y Param Networks", true},
        {2, "File", "", false},
        {4, "Wavelength", nullptr, false},
        {21, "Desc Options", "", true},
        {22, "Gnd Wave Dist", "OFF", true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CCGridText(2, r.code), QString::fromLatin1(r.caption)) << r.code;
        if (r.value) {
            EXPECT_EQ(valueOf(r.code), QString::fromLatin1(r.value)) << r.code;
        }
        EXPECT_EQ(CCGridText(1, r.code), r.marker ? kCCMarker : QString()) << r.code;
    }
    EXPECT_TRUE(valueOf(3).endsWith(QStringLiteral(" MHz")));
    EXPECT_EQ(CCGridText(0, 5), QStringLiteral("Define wire coordinates, diameter, segments"));
    // The title, code 1, carries its marker at the end of the value text itself.
    EXPECT_TRUE(CCGridText(3, 1).endsWith(kCCMarker));
}

TEST_F(ControlCenter, CountsSweepAndGroundRows) {
    Description& d = curDesc();
    d.DescRecord.NWires = 0;
    d.DescRecord.NSources = 0;
    RefreshCCGridTexts();
    // The singular "segment" after a zero count is the exact text expected.
    EXPECT_EQ(valueOf(5), QStringLiteral("0 Wires, 0 segment"));
    EXPECT_EQ(valueOf(6), QStringLiteral("0 Sources"));

    // With the sweep on, the frequency row shows only that and loses its marker, and the
    // wavelength row goes blank.
    calcState().SweepOptions = 1;
    RefreshCCGridTexts();
    EXPECT_EQ(valueOf(3), QStringLiteral("(Sweep On)"));
    EXPECT_EQ(valueOf(4), QString());
    EXPECT_EQ(CCGridText(1, 3), QString());
    calcState().SweepOptions = 0;

    // Perfect ground leaves nothing to choose in row 13, so its caption, explanation and marker
    // must all go, not just its value.
    d.DescRecord.GroundLetter = "P";
    RefreshCCGridTexts();
    EXPECT_EQ(valueOf(12), QStringLiteral("Perfect"));
    EXPECT_EQ(CCGridText(2, 13), QString());
    EXPECT_EQ(CCGridText(0, 13), QString());
    EXPECT_EQ(CCGridText(1, 13), QString());

    // The source kind outranks the count: NSources is still 0 from above, yet the row reads one
    // plane wave source.
    d.SourceKind = 1;
    RefreshCCGridTexts();
    EXPECT_EQ(valueOf(6), QStringLiteral("1 Plane wave source"));
    EXPECT_EQ(CCGridText(0, 6), QStringLiteral("Define plane wave direction, characteristics"));

    d.DescRecord.PlotTypeLetter = "3";
    RefreshCCGridTexts();
    EXPECT_EQ(CCGridText(2, 17), QString());
    EXPECT_EQ(valueOf(17), QString());
    EXPECT_EQ(CCGridText(1, 17), QString());
}

TEST_F(ControlCenter, TitleIsTrimmedAndAmpersandsShowLiterally) {
    curDesc().DescRecord.Title = QStringLiteral("  Yagi & Co");
    // The returned caption doubles the ampersand because Qt takes a single one as a shortcut mark.
    // The grid text keeps it single, and the description's title must not pick up the doubling.
    const QString caption = RefreshCCGridTexts();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Yagi && Co")));
    EXPECT_TRUE(CCGridText(3, 1).startsWith(QStringLiteral("Yagi & Co")));
    EXPECT_EQ(curDesc().DescRecord.Title.trimmed(), QStringLiteral("Yagi & Co"));
}

TEST_F(ControlCenter, ChoosingARowOrAButtonSendsItsCommand) {
    RecordingDispatcher dispatch;
    frmMainMenu w;
    w.ShowControlCenter();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    QTableWidget* grid = w.Grid1();
    // Grid columns lie one below those of CCGridText: grid column 1 is the caption (2 there), grid
    // column 2 the value (3 there).
    EXPECT_EQ(grid->item(3, 1)->text(), QStringLiteral("Wires"));
    EXPECT_EQ(grid->item(3, 2)->text(), valueOf(5));

    // Row 3 of the grid is the row of code 5.
    const QRect cell = grid->visualItemRect(grid->item(3, 1));
    // An item view receives its mouse events on the viewport, and visualItemRect gives viewport
    // coordinates, so the click goes there.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // Compares the whole list, so a click that sent its command twice would fail.
    ASSERT_EQ(dispatch.codes, QList<int32_t>({5}));

    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(dispatch.codes.last(), 5);
    QTest::mouseClick(w.gridCaption(), Qt::LeftButton);
    EXPECT_EQ(dispatch.codes.last(), 1);
    // A button sends 100 plus its index: button 4 gives 104.
    QTest::mouseClick(w.cmdMMAction(4), Qt::LeftButton);
    EXPECT_EQ(dispatch.codes.last(), 104);
    // SetPlotButton changes the caption of button 11 but not its command: it still sends 111, not
    // 115.
    w.SetPlotButton(115);
    EXPECT_EQ(w.cmdMMAction(11)->text(), QStringLiteral("Freq Swp"));
    QTest::mouseClick(w.cmdMMAction(11), Qt::LeftButton);
    EXPECT_EQ(dispatch.codes.last(), 111);

    // The argument works in reverse of the name: 1 disables buttons 5 and 9, 0 enables them again.
    w.EnableSourceActions(1);
    EXPECT_FALSE(w.cmdMMAction(5)->isEnabled());
    EXPECT_FALSE(w.cmdMMAction(9)->isEnabled());
    w.EnableSourceActions(0);
    EXPECT_TRUE(w.cmdMMAction(5)->isEnabled());
}

// In the running program every action button shows its caption whole, the buttons do not overlap,
// and a window shown partly off the screen is brought onto it.
TEST_F(ControlCenter, ButtonsShowTheirCaptionsAndWindowsStayOnTheScreen) {
    AppShell& shell = installProgramPorts();
    shell.ShowControlCenter();
    frmMainMenu* cc = shell.controlCenter();
    ASSERT_NE(cc, nullptr);
    // Starts at -1 so that a first button at y 0 passes. QRect's bottom is the last pixel inside:
    // a button at y 10, 20 high, ends at 29, and the next may start at 30.
    int previousBottom = -1;
    for (int i = 1; i <= 11; ++i) {
        const QPushButton* b = cc->cmdMMAction(i);
        const QFontMetrics fm(b->font());
        EXPECT_GE(b->width(), fm.horizontalAdvance(b->text()) + 8) << b->text().toStdString();
        EXPECT_GE(b->height(), fm.height() + 6) << b->text().toStdString();
        EXPECT_GT(b->y(), previousBottom) << b->text().toStdString();
        previousBottom = b->geometry().bottom();
    }

    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget report;
    report.setObjectName(QStringLiteral("frmReportProbe"));
    // Starts 50 pixels above the bottom edge with a height of 200, so about 150 pixels hang off
    // the screen. The probe is a plain QWidget and does not move itself.
    report.setGeometry(avail.left() + 10, avail.bottom() - 50, 300, 200);
    report.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return avail.contains(report.frameGeometry()); }, 30000));
    report.close();
    cc->hide();
    removeProgramPorts();
}

// After a run the average gain line shows whole inside the Control Center, its loss note beside
// with a blank between them, also for the widest gain text.
TEST_F(ControlCenter, AverageGainShowsWhole) {
    AppShell& shell = installProgramPorts();
    shell.ShowControlCenter();
    frmMainMenu* cc = shell.controlCenter();
    ASSERT_NE(cc, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cc));
    const QString ground = curDesc().DescRecord.GroundLetter.text();
    // The two gains take both branches: 0.987 over ground F leaves the loss note empty, 0.078 over
    // ground R must fill it.
    for (const float avg : {0.987f, 0.078f}) {
        SCOPED_TRACE(avg);
        resetCalcResults();
        calcResults().AvgGain = avg;
        curDesc().DescRecord.GroundLetter = avg < 0.5f ? "R" : "F";  // real ground: loss
        ShowAvgGain();
        const QLabel* gain = cc->lblAvgGain();
        ASSERT_TRUE(gain->text().startsWith(QStringLiteral("Average Gain = ")));
        EXPECT_LE(gain->fontMetrics().horizontalAdvance(gain->text()),
                  gain->contentsRect().width());
        EXPECT_LE(gain->fontMetrics().height(), gain->contentsRect().height());
        // The label's position is relative to its parent, so it is mapped to the window before the
        // two rectangles are compared.
        const QRect inWindow(gain->mapTo(cc, QPoint(0, 0)), gain->size());
        EXPECT_TRUE(cc->rect().contains(inWindow))
            << inWindow.bottom() << " " << cc->rect().bottom();
        const QLabel* loss = cc->findChild<QLabel*>(QStringLiteral("lblLossInModel"));
        ASSERT_NE(loss, nullptr);
        EXPECT_EQ(loss->text().isEmpty(), avg > 0.5f);
        if (!loss->text().isEmpty()) {
            const QFontMetrics fm = gain->fontMetrics();
            // Measures the gain text with one blank added: the note may start only after that,
            // even if the label itself is wider.
            EXPECT_GE(loss->x(), gain->x() + fm.horizontalAdvance(gain->text() + QLatin1Char(' ')))
                << gain->text().toStdString();
        }
    }
    curDesc().DescRecord.GroundLetter = ground;
    cc->hide();
    resetCalcResults();
    removeProgramPorts();
}

TEST_F(ControlCenter, ClosingRunsTheExitCommandAndStaysWhenRefused) {
    RecordingDispatcher dispatch;
    frmMainMenu w;
    w.ShowControlCenter();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    // Closing sends command 120 and obeys exitOk. Refused, the window stays and the program's end
    // has not run; allowed, the same close goes through and runs it.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dispatch.codes, QList<int32_t>({120}));
    EXPECT_FALSE(endPgmDone());

    dispatch.allowExit = true;
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(endPgmDone());
}

TEST_F(ControlCenter, NearFieldButtonFollowsTheEngineAndGroundOfEachDescription) {
    // An external NEC-4 engine over MININEC-type ground computes no near field: the description
    // loaded at start-up, before the window exists, and each one opened later set the button.
    AppShell& shell = installProgramPorts();
    engineState().CurCEType = cetype::ExtNEC42;
    DescRec& r = curDesc().DescRecord;
    r.GroundLetter = "R";
    r.AnalysisLetter = "M";
    // Applied while no window exists yet, so the button can be right only if the window takes up
    // the restriction when it is made or shown.
    ApplyEngineRestrictions(1);
    shell.ShowControlCenter();
    frmMainMenu* cc = shell.controlCenter();
    ASSERT_NE(cc, nullptr);
    QPushButton* nf = cc->cmdMMAction(8);
    EXPECT_FALSE(nf->isEnabled());
    r.AnalysisLetter = "H";
    ApplyEngineRestrictions(1);
    EXPECT_TRUE(nf->isEnabled());
    // The second round of M and H shows that the button follows each change both ways and does not
    // stick after the first.
    r.AnalysisLetter = "M";
    ApplyEngineRestrictions(1);
    EXPECT_FALSE(nf->isEnabled());
    r.AnalysisLetter = "H";
    ApplyEngineRestrictions(1);
    EXPECT_TRUE(nf->isEnabled());
    engineState().CurCEType = cetype::NEC2D;
    cc->hide();
    removeProgramPorts();
}

TEST_F(ControlCenter, ADisabledNearFieldButtonExplainsItself) {
    RecordingDispatcher dispatch;
    ScriptedDialogPort dialogs;
    frmMainMenu w;
    w.ShowControlCenter();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    QPushButton* nf = w.cmdMMAction(8);
    // Disabled directly, so the test needs no particular engine or ground.
    nf->setEnabled(false);
    QWidget* frame = nf->parentWidget();
    // Right clicks at the same place must stay silent; only the left button asks for the
    // explanation.
    QTest::mouseClick(frame, Qt::RightButton, {}, nf->geometry().center());
    QTest::mouseClick(nf, Qt::RightButton);
    EXPECT_TRUE(dialogs.asked().isEmpty());
    // The press lands on the button itself, which swallows it while disabled, and on the frame
    // where the button's edge meets it.
    QTest::mouseClick(nf, Qt::LeftButton);
    QTest::mouseClick(frame, Qt::LeftButton, {}, nf->geometry().topLeft());
    ASSERT_EQ(dialogs.asked().size(), 2);
    EXPECT_EQ(dialogs.asked()[0].title, QStringLiteral("Near Field Disabled"));
    EXPECT_EQ(dialogs.asked()[1].title, QStringLiteral("Near Field Disabled"));
    // Explaining is all a disabled button does: no command may reach the dispatcher.
    EXPECT_TRUE(dispatch.codes.isEmpty());
}

}  // namespace

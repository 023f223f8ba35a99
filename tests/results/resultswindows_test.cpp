#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "patternfixture.h"
#include "results/ioncapfile.h"
#include "results/ui/frm3dtablerange.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmnfsetup.h"
#include "results/ui/frmshowlist.h"
#include "results/ui/frmtableunits.h"
#include "results/ui/qtreportwindows.h"
#include "state/nearfieldsetup.h"
#include "state/startoptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace {

class ResultsWindows : public PatternFixture {
protected:
    void SetUp() override {
        PatternFixture::SetUp();
        cfg().OF7Path = path("out") + "/";
        QDir().mkpath(path("out"));
        resetNearFieldState();
        startOptions().MaxNFSteps = 100000;
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PatternFixture::TearDown();
    }
    // Runs f once the next modal dialog of type T is up.
    template <typename T>
    static void whenShown(std::function<void(T&)> f) {
        QTimer::singleShot(0, [f] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                    f(*d);
                    return;
                }
            }
        });
    }
    ScriptedDialogPort dialogsPort;
};

// The check results reach a list window of their own, coloured by line, and the upkeep sees it.
TEST_F(ResultsWindows, CheckListIsShownSavedAndClosed) {
    QtResultsPort port;
    CheckListShow show;
    show.lines = {"GEOMETRY CHECK", "Wire 2 crosses wire 3", "Notice: short segment"};
    show.colors = {0, 255, 8421376};
    show.title = "Geometry Check";
    show.kind = 2;
    show.displayMode = 4;  // segmentation can be fixed
    EXPECT_FALSE(port.checkListShown());
    port.ShowCheckList(show);
    ASSERT_TRUE(port.checkListShown());
    frmShowList* w = checkListWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), AddInstanceSuffix("Geometry Check"));
    ASSERT_EQ(w->grid()->rowCount(), 3);
    EXPECT_EQ(w->grid()->item(1, 0)->text(), "Wire 2 crosses wire 3");
    EXPECT_EQ(w->grid()->item(1, 0)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(w->grid()->item(2, 0)->foreground().color(), QColor(0, 128, 128));
    EXPECT_GT(port.checkListTextWidth("WWW"), port.checkListTextWidth("W"));
    EXPECT_TRUE(w->mnuSegmentation()->menuAction()->isVisible());
    EXPECT_TRUE(w->mnuSegmentation()->menuAction()->isEnabled());
    EXPECT_TRUE(w->mnuEdit()->menuAction()->isVisible());

    // A new check replaces the list in the same window.
    show.lines = {"SEGMENTATION CHECK"};
    show.colors = {0};
    show.displayMode = 5;  // nothing to fix
    port.ShowCheckList(show);
    EXPECT_EQ(checkListWindow(), w);
    EXPECT_EQ(w->grid()->rowCount(), 1);
    EXPECT_FALSE(w->mnuSegmentation()->menuAction()->isEnabled());

    const QString file = path("out/list.txt");
    dialogsPort.answerFile({file});
    w->SaveAs();
    ASSERT_EQ(dialogsPort.asked().size(), 1);
    EXPECT_EQ(dialogsPort.asked()[0].file.folder, path("out"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("SEGMENTATION CHECK\r\n"));

    QTest::keyClick(w, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(port.checkListShown());
}

// The check list's lines wrap at blanks only, at any width of the window: Qt's line breaking also
// broke between a point and the digits after it, and ".01799" came out split as "." and "01799".
TEST_F(ResultsWindows, CheckListLinesWrapAtBlanksOnly) {
    QtResultsPort port;
    CheckListShow show;
    show.lines = {
        "Wire 1 segment length too long. L = .02 m; recommended max. = .01799 m. "
        "(conservative max. = .00749 m)."};
    show.colors = {255};
    show.title = "Segmentation Check";
    show.kind = 2;
    show.displayMode = 5;
    port.ShowCheckList(show);
    frmShowList* w = checkListWindow();
    ASSERT_NE(w, nullptr);
    const QTableWidgetItem* item = w->grid()->item(0, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), show.lines[0]);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(
        w->grid()->itemDelegateForIndex(w->grid()->model()->index(0, 0)));
    ASSERT_NE(delegate, nullptr);
    const QString shown = delegate->displayText(item->data(Qt::DisplayRole), w->grid()->locale());
    const QFontMetrics fm(item->font());
    QStringList faults;
    for (int width = fm.horizontalAdvance(QLatin1Char('W')) * 4;
         width < fm.horizontalAdvance(shown); width += 2) {
        QTextLayout layout(shown, item->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            const int end = line.textStart() + line.textLength();
            if (end < shown.size() && !shown.at(end - 1).isSpace()) {
                faults << QStringLiteral("%1 px: %2|%3")
                              .arg(width)
                              .arg(shown.mid(end - 10, 10), shown.mid(end, 10));
            }
        }
        layout.endLayout();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// A check list that comes up by itself after a change in the window the user is typing in (the
// Wires window) leaves that window free where the screen has room, and its keyboard with it: it
// came over the fields being typed in. Where there is no room beside it (a small screen), the list
// still leaves the window's title and menus free: it came over the title bar. So too over a
// maximised window, from the place at the top of the screen the user left the list at: it came
// over the Wires window maximised to its own height, on the row being typed in. And after a tool
// dialog of the window closed by its Ok, before the window system gives the window the keyboard
// back: the list came over it as if nothing were typed in. Over a window that fills the screen, the
// cell typed in stays free too: left there, the list came back over it and took the next click.
// The Control Center is such a window too: the list came over its rows.
TEST_F(ResultsWindows, ACheckListLeavesTheWindowTypedInFree) {
    QtResultsPort port;
    CheckListShow show;
    show.lines = {"SEGMENTATION CHECK", "Wire 1 segment length too long."};
    show.colors = {0, 255};
    show.title = "Segmentation Check";
    show.kind = 2;
    show.displayMode = 5;
    port.ShowCheckList(show);
    frmShowList* list = checkListWindow();
    ASSERT_NE(list, nullptr);
    // The window typed in stands where the list came by itself.
    const QRect firstPlace = list->frameGeometry();
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect typedIn;
        bool maximised;
        bool toolClosed;
        bool listLeftOnIt;  // where the list comes back
        bool wholeWindowFree;
        bool typingLow = false;  // in a table's cell near the bottom, where the list was left
        bool controlCenter = false;
    };
    const QRect roomBeside(firstPlace.topLeft(), QSize(std::max(firstPlace.width(), 320),
                                                       std::max(firstPlace.height(), 160)));
    const Case cases[] = {
        {"room beside", roomBeside, false, false, false, true},
        {"no room beside", screen.adjusted(0, 40, 0, 0), false, false, false, false},
        {"maximised", screen, true, false, true, false},
        {"a tool of it just closed", roomBeside, false, true, true, true},
        {"filling the screen, a cell low in it", screen, true, false, false, false, true},
        {"the Control Center", roomBeside, false, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.listLeftOnIt) {
            port.ShowCheckList(show);
            list = checkListWindow();
            ASSERT_NE(list, nullptr);
            list->move(c.typedIn.topLeft());
            list->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QMainWindow wires;
        wires.setWindowTitle(QStringLiteral("Wires"));
        if (c.controlCenter) {
            wires.setObjectName(QStringLiteral("frmMainMenu"));
        }
        wires.menuBar()->addMenu(QStringLiteral("&File"));
        auto* rows = new QTableWidget(200, 4);
        if (c.typingLow) {
            wires.setCentralWidget(rows);
        } else {
            delete rows;
            rows = nullptr;
            wires.setCentralWidget(new QLabel(QStringLiteral("wires")));
        }
        wires.setGeometry(c.typedIn);
        if (c.maximised) {
            wires.showMaximized();
        } else {
            wires.show();
        }
        wires.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&wires, 30000));
        if (c.toolClosed) {
            auto* tool = new QDialog(&wires);
            tool->show();
            tool->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(tool, 30000));
            delete tool;
            // The window system gives the keyboard back only after the list has come.
            QApplication::setActiveWindow(nullptr);
        }
        QRect cell;
        if (c.typingLow) {
            const QRect view = rows->viewport()->rect();
            const int low = rows->rowAt(view.bottom() - rows->rowHeight(0) * 3 / 2);
            ASSERT_GT(low, 2);
            rows->setCurrentCell(low, 1);
            rows->setFocus();
            const QRect inView = rows->visualRect(rows->currentIndex());
            cell = QRect(rows->viewport()->mapToGlobal(inView.topLeft()), inView.size());
            port.ShowCheckList(show);
            list = checkListWindow();
            ASSERT_NE(list, nullptr);
            list->move(cell.topLeft() - QPoint(cell.width(), list->frameGeometry().height() / 2));
            list->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            wires.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&wires, 30000));
        }
        ASSERT_FALSE(port.checkListShown());
        port.ShowCheckList(show);
        list = checkListWindow();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        const QRect at = list->frameGeometry();
        const QRect head(
            wires.frameGeometry().topLeft(),
            QPoint(wires.frameGeometry().right(),
                   wires.menuBar()->mapToGlobal(QPoint(0, wires.menuBar()->height())).y() - 1));
        EXPECT_FALSE(at.intersects(c.wholeWindowFree ? wires.frameGeometry() : head))
            << "list " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
            << ", window " << wires.frameGeometry().y() << " to " << head.bottom();
        EXPECT_FALSE(at.intersects(cell))
            << "list " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
            << ", cell at " << cell.x() << "," << cell.y();
        EXPECT_TRUE(c.toolClosed || wires.isActiveWindow());
        list->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ResultsWindows, SavedListPadsAllButTheLastColumn) {
    ListShow list;
    list.rows = {{"1", "Wire one"}, {"12", "Wire twelve"}};
    frmShowList* w = ShowList(list);
    EXPECT_FALSE(w->mnuEdit()->menuAction()->isVisible());  // not a check list
    EXPECT_EQ(w->savedLines(), QStringList({"1    Wire one", "12   Wire twelve"}));
}

// Report windows save and print into the output folder; without a printer the pages become a
// PDF file there.
TEST_F(ResultsWindows, ReportWindowSavesAndPrintsIntoTheOutputFolder) {
    QtReportWindowPort windows;
    windows.ShowReportWindow(104, false, "CURRENTS\r\nline", 8);
    frmEditor* win = ResultWin(104);
    ASSERT_NE(win, nullptr);
    dialogsPort.cancelFile();
    win->SaveAs();
    ASSERT_EQ(dialogsPort.asked().size(), 1);
    EXPECT_EQ(dialogsPort.asked()[0].file.folder, path("out"));

    PrinterChoice pdf;
    pdf.outputFile = path("out/currents.pdf");
    dialogsPort.answerPrinter(pdf);
    ASSERT_TRUE(win->mnuPrint()->isVisible());
    win->mnuPrint()->trigger();
    QFile f(pdf.outputFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
}

// The IONCAP item of a far-field table window runs the writer, which refuses a pattern that is
// not of one-degree steps over ground.
TEST_F(ResultsWindows, IoncapItemOfTheFarFieldWindowRunsTheWriter) {
    patternView().Is3D = true;
    curDesc().DescRecord.Step3D = 2.0f;
    curDesc().DescRecord.GroundLetter = "R";
    QtReportWindowPort windows;
    windows.ShowReportWindow(107, false, "table", 5);
    frmEditor* win = ResultWin(107);
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(win->mnuIONCAP()->isVisible());
    dialogsPort.answerMsgBox(mb::OK);
    win->mnuIONCAP()->trigger();
    ASSERT_EQ(dialogsPort.asked().size(), 1);
    EXPECT_EQ(dialogsPort.asked()[0].prompt,
              "Plot step size must be one degree, and some type of ground specified.");
}

// A 3-D pattern of one-degree steps over ground whose gain is the elevation angle plus a tenth of
// the azimuth, so every value tells where it came from.
void make3DPattern() {
    Description& d = curDesc();
    d.DescRecord.PlotTypeLetter = "3";
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.Step3D = 1.0f;
    d.DescRecord.FieldsToPlot = 1;
    d.DescRecord.Title = "Ioncap test";
    PatternView& v = patternView();
    v.Is3D = true;
    v.ActiveStep = 1.0f;
    SetPatternDims();
    VArray<float, 3>& p = calcResults().FarFieldPattern;
    p.ReDim(0, 181, 0, 20, 1, 180);
    for (int c = 0; c <= 20; ++c) {
        p(0, c, 1) = 1;
    }
    // Cut c is the great circle through azimuth c - 1; point k at elevation k - 1 from its
    // horizon, over the zenith to the horizon at azimuth + 180.
    for (int cut = 1; cut <= 180; ++cut) {
        for (int k = 1; k <= 181; ++k) {
            const float az = k <= 91 ? static_cast<float>(cut - 1) : static_cast<float>(cut + 179);
            const float el = k <= 91 ? static_cast<float>(k - 1) : static_cast<float>(181 - k);
            p(k, 1, cut) = el / 10.0f + az / 1000.0f;
        }
    }
    BuildFieldTypeTable(0);
    ResultsPatternBuilder().FindPatternMaxima(181, 180, 0, "R");
}

TEST_F(ResultsWindows, IoncapFileHoldsEveryBearingAndElevation) {
    make3DPattern();
    cfg().IONCAPAngle = 0;
    calcState().CurFreqMHz = 14.2f;
    QString error;
    const QString file = path("out/ant.13");
    ASSERT_TRUE(WriteIONCAPBody(file, curDesc().DescRecord.Title.text(), 14.2f, error))
        << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 3607);  // 3606 lines, each ending in CR LF
    EXPECT_EQ(lines[0], QString("Ioncap test").leftJustified(30));
    EXPECT_EQ(lines[1], " 4     4 parameters");
    EXPECT_EQ(lines[3], "  13    [ 2] Antenna Type..: 360 x 91 gain values follow");
    EXPECT_EQ(lines[5], "  14.2  [ 4] Frequency");
    // Relative bearing 0 is north: azimuth 90, gains 0.09, 0.19, ... (the azimuth adds 0.09).
    EXPECT_EQ(lines[6].size(), 79);
    EXPECT_EQ(lines[6].mid(2, 3), "  0");
    EXPECT_EQ(lines[6].mid(10, 6), "  0.09");
    EXPECT_EQ(lines[6].mid(17, 6), "  0.19");
    EXPECT_EQ(lines[15], QString(10, ' ') + "  9.09");  // elevation 90 alone on the last line
    // Bearing 90 is azimuth 0 (block 90 starts at line 6 + 900).
    EXPECT_EQ(lines[906].mid(2, 3), " 90");
    EXPECT_EQ(lines[906].mid(17, 6), "  0.1 ");  // trailing zeros blanked
    // Bearing 180 is azimuth 270, seen from the cut through azimuth 90 backwards.
    EXPECT_EQ(lines[1806].mid(10, 6), "  0.27");
}

TEST_F(ResultsWindows, IoncapZeroBearingFollowsThePatternMaximum) {
    make3DPattern();
    for (int cut = 1; cut <= 180; ++cut) {
        calcResults().FarFieldPattern(91, 1, cut) = 20.0f;  // the maximum at the zenith
    }
    ResultsPatternBuilder().FindPatternMaxima(181, 180, 0, "R");
    cfg().IONCAPAngle = 1;  // a maximum at the zenith leaves the zero bearing north
    QString error;
    ASSERT_TRUE(WriteIONCAPBody(path("out/a.13"), "t", 7.0f, error));
    QFile f(path("out/a.13"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
    EXPECT_EQ(lines[6].mid(10, 6), "  0.09");

    // A maximum at elevation 10, azimuth 0 (bearing 90): the file starts at bearing 90.
    calcResults().FarFieldPattern(11, 1, 1) = 50.0f;
    ResultsPatternBuilder().FindPatternMaxima(181, 180, 0, "R");
    ASSERT_TRUE(WriteIONCAPBody(path("out/b.13"), "t", 7.0f, error));
    QFile g(path("out/b.13"));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QStringList l2 = QString::fromLatin1(g.readAll()).split("\r\n");
    EXPECT_EQ(l2[6].mid(2, 3), "  0");
    EXPECT_EQ(l2[7].mid(10, 6), " 50.  ");  // elevation 10 of azimuth 0
}

// The near-field set-up dialog: counts, units, bearings and coordinate changes, and what Ok
// refuses.
TEST_F(ResultsWindows, NearFieldGridIsCountedAndStored) {
    struct Case {
        const char* name;
        std::function<void(frmNFSetup&)> edit;
        const char* message;  // expected message box, "" none
        bool cancelled;
    };
    const Case cases[] = {
        {"unchanged", [](frmNFSetup&) {}, "", true},
        {"X -10..10 step 1",
         [](frmNFSetup& d) {
             d.txtVal(1)->setText("-10");
             d.txtVal(2)->setText("10");
             d.txtVal(3)->setText("1");
             emit d.txtVal(3)->textEdited("1");
             d.recount(true);
             EXPECT_EQ(d.lblTotSteps()->text(), "21");
         },
         "", false},
        {"not a number",
         [](frmNFSetup& d) {
             d.txtVal(5)->setText("abc");
             emit d.txtVal(5)->textEdited("abc");
             d.recount(true);
             EXPECT_EQ(d.lblTotSteps()->text(), "");
         },
         "One or more cells contain invalid data. Correct or select 'Cancel'.", false},
        {"too many",
         [](frmNFSetup& d) {
             const char* v[] = {"0", "100", "1", "0", "100", "1", "0", "10", "1"};
             for (int i = 1; i <= 9; ++i) {
                 d.txtVal(i)->setText(v[i - 1]);
             }
             emit d.txtVal(9)->textEdited("1");
             d.recount(true);
             EXPECT_EQ(d.lblTotSteps()->text(), "");
         },
         "Too many steps. Maximum is 100000.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetNearFieldState();
        dialogsPort.clear();
        frmNFSetup d;
        c.edit(d);
        if (*c.message) {
            dialogsPort.answerMsgBox(mb::OK);
        }
        d.Ok();
        if (*c.message) {
            ASSERT_EQ(dialogsPort.asked().size(), 1);
            EXPECT_EQ(dialogsPort.asked()[0].prompt, c.message);
            EXPECT_TRUE(d.isVisible() || !d.result());  // still open: nothing stored
            EXPECT_EQ(nearFieldState().NFRange(1, 2), 0.0f);
            continue;
        }
        EXPECT_TRUE(dialogsPort.asked().isEmpty());
        EXPECT_EQ(d.cancelled(), c.cancelled);
    }
    EXPECT_EQ(nearFieldState().NFRange(1, 1), 0.0f);
}

TEST_F(ResultsWindows, NearFieldUnitsBearingsAndCoordinateChange) {
    // Feet: 1 m shows as 3.28084; typing 10 stores 3.048 m.
    Description& d = curDesc();
    d.LenFactor = 3.28084f;
    d.LenUnitText = "ft";
    nearFieldState().NFRange(1, 1) = 1.0f;
    {
        frmNFSetup dlg;
        EXPECT_EQ(dlg.txtVal(1)->text(), "3.28084");
        EXPECT_EQ(dlg.lblCoord(1)->text(), "X (ft)");
        dlg.txtVal(1)->setText("10");
        emit dlg.txtVal(1)->textEdited("10");
        dlg.Ok();
        EXPECT_NEAR(nearFieldState().NFRange(1, 1), 3.048f, 1e-4);
    }
    // Bearings 0..90 step 5 store azimuths 90..360 step -5 and show as typed again.
    d.LenFactor = 1.0f;
    d.LenUnitText = "m";
    cfg().Bear = true;
    nearFieldState().setup.GridCoordLetter = "S";
    {
        frmNFSetup dlg;
        EXPECT_EQ(dlg.lblCoord(3)->text(), "Az Bear (deg)");
        dlg.txtVal(7)->setText("0");
        dlg.txtVal(8)->setText("90");
        dlg.txtVal(9)->setText("5");
        emit dlg.txtVal(9)->textEdited("5");
        dlg.Ok();
        EXPECT_FLOAT_EQ(nearFieldState().NFRange(3, 1), 90.0f);
        EXPECT_FLOAT_EQ(nearFieldState().NFRange(3, 2), 360.0f);
        EXPECT_FLOAT_EQ(nearFieldState().NFRange(3, 3), -5.0f);
    }
    {
        frmNFSetup dlg;
        EXPECT_EQ(dlg.txtVal(7)->text(), "0");
        EXPECT_EQ(dlg.txtVal(8)->text(), "90");
        EXPECT_EQ(dlg.txtVal(9)->text(), "5");
        EXPECT_EQ(dlg.lblTotSteps()->text(), "19");
    }
    // Cartesian (0, 1, 0) becomes distance 1, zenith 90, azimuth 90.
    cfg().Bear = false;
    resetNearFieldState();
    nearFieldState().NFRange(2, 1) = 1.0f;
    frmNFSetup dlg;
    dlg.optSpherical()->click();
    EXPECT_EQ(dlg.lblCoord(1)->text(), "Dist (m)");
    EXPECT_EQ(dlg.txtVal(1)->text(), "1");
    EXPECT_EQ(dlg.txtVal(4)->text(), "90");
    EXPECT_EQ(dlg.txtVal(7)->text(), "90");
    dlg.Ok();
    EXPECT_EQ(nearFieldState().setup.GridCoordLetter, "S");
}

TEST_F(ResultsWindows, NearFieldArrowKeysMoveBetweenBoxes) {
    frmNFSetup dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg, 30000));
    struct Step {
        Qt::Key key;
        int box;  // the box that has the focus afterwards
    };
    // From box 1 (X start): left wraps to the third column, up wraps to the step row.
    const Step steps[] = {{Qt::Key_Left, 7}, {Qt::Key_Right, 1}, {Qt::Key_Up, 3},
                          {Qt::Key_Down, 1}, {Qt::Key_Right, 4}, {Qt::Key_Down, 5}};
    dlg.txtVal(1)->setFocus();
    for (const Step& s : steps) {
        QTest::keyClick(QApplication::focusWidget(), s.key);
        EXPECT_EQ(QApplication::focusWidget(), dlg.txtVal(s.box)) << s.box;
    }
}

TEST_F(ResultsWindows, NearFieldLineNeedsAPoint) {
    nearFieldState().setup.ModeLetter = "L";
    frmNFSetup dlg;
    EXPECT_TRUE(dlg.windowTitle().startsWith("Near Field Analysis -- Line"));
    EXPECT_FALSE(dlg.txtVal(3)->isVisibleTo(&dlg));
    dlg.txtLinePts()->setText("0");
    emit dlg.txtLinePts()->textEdited("0");
    dialogsPort.answerMsgBox(mb::OK);
    dlg.Ok();
    ASSERT_EQ(dialogsPort.asked().size(), 1);
    EXPECT_EQ(dialogsPort.asked()[0].prompt, "There must be at least one step.");
    dlg.txtLinePts()->setText("11");
    dlg.Ok();
    EXPECT_EQ(nearFieldState().setup.LinePointCount, 11);
    EXPECT_EQ(nearFieldState().setup.ModeLetter, "L");
}

TEST_F(ResultsWindows, TableRangeOfAOneDegreePattern) {
    patternView().ActiveStep = 1.0f;
    struct Case {
        const char* ground;
        bool azimuth;
        float lo, hi;
        const char* caption;
    };
    const Case cases[] = {{"R", true, 0, 90, "Elevation Angle Range"},
                          {"F", true, -90, 90, "Elevation Angle Range"},
                          {"R", false, 0, 359, "Azimuth Angle Range"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        curDesc().DescRecord.GroundLetter = c.ground;
        frm3DTableRange d(false);
        (c.azimuth ? d.optAz() : d.optEl())->setChecked(true);
        EXPECT_EQ(d.fraSliceRange()->title(), c.caption);
        EXPECT_FLOAT_EQ(d.minAngle(), c.lo);
        EXPECT_FLOAT_EQ(d.maxAngle(), c.hi);
    }
    // Bars crossed: the angles come back in order; the choice is remembered on Ok only.
    curDesc().DescRecord.GroundLetter = "R";
    whenShown<frm3DTableRange>([](frm3DTableRange& d) {
        d.optAz()->setChecked(true);
        d.chkFullRange()->setChecked(false);
        d.hsbMinBearAng()->setValue(61);
        d.hsbMaxBearAng()->setValue(11);
        d.cmdOk()->click();
    });
    QString type;
    bool cancelled = true;
    float lo = 0;
    float hi = 0;
    GetTableRange(type, cancelled, lo, hi, false);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(type, "A");
    EXPECT_FLOAT_EQ(lo, 10.0f);
    EXPECT_FLOAT_EQ(hi, 60.0f);
    whenShown<frm3DTableRange>([](frm3DTableRange& d) {
        EXPECT_TRUE(d.optAz()->isChecked());
        d.optEl()->setChecked(true);
        d.cmdCancel()->click();
    });
    GetTableRange(type, cancelled, lo, hi, true);
    EXPECT_TRUE(cancelled);
    frm3DTableRange again(true);
    EXPECT_TRUE(again.optAz()->isChecked());
    EXPECT_FALSE(again.cmdWriteIONCAP()->isVisibleTo(&again));
}

TEST_F(ResultsWindows, TableUnitsChangeTheUnitCode) {
    struct Case {
        const char* name;
        int tabUnits;
        int sourceKind;
        bool groundWave;
        int pick;  // option clicked, -1 none
        bool cancel;
        int storedUnits;  // TabUnits afterwards
        bool changed;
    };
    const Case cases[] = {
        {"mile", 0, 0, false, 1, false, 1, true},
        {"cancelled", 0, 0, false, 2, true, 0, false},
        {"unchanged option", 1, 0, false, -1, false, 1, false},
        {"plane wave: the code stays N", 2, 1, false, 1, false, 1, false},
        {"ground-wave option hidden", 3, 0, false, -1, false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cfg().TabUnits = c.tabUnits;
        curDesc().SourceKind = c.sourceKind;
        whenShown<frmTableUnits1>([c](frmTableUnits1& d) {
            EXPECT_EQ(d.optChoice(3)->isVisibleTo(&d), c.groundWave);
            // Option 3 is not offered without ground wave: the dialog opens on option 0.
            EXPECT_TRUE(d.optChoice(c.tabUnits <= 2 ? c.tabUnits : 0)->isChecked());
            if (c.pick >= 0) {
                d.optChoice(c.pick)->click();
            }
            (c.cancel ? d.cmdCancel() : d.cmdOk())->click();
        });
        bool changed = false;
        ChooseTableUnits(changed, c.groundWave);
        EXPECT_EQ(cfg().TabUnits, c.storedUnits);
        EXPECT_EQ(changed, c.changed);
    }
}

// The near-field set-up's frame titles show whole in the window's font.
TEST(NearFieldSetupWindow, FrameTitlesShowWhole) {
    frmNFSetup dlg;
    for (QGroupBox* g : dlg.findChildren<QGroupBox*>()) {
        const int needed = g->fontMetrics().horizontalAdvance(g->title()) + 16;
        EXPECT_GE(g->width(), needed) << g->title().toStdString();
        EXPECT_LE(g->geometry().right(), dlg.width()) << g->title().toStdString();
    }
}

}  // namespace

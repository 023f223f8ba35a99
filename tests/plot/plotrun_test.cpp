// The 3D plot of a real run: nec2c through our own engine fills the result table, and the plot's
// highlighted maximum lies where that table has it, in the direction the antenna's physics says.
#include "app/apptestfixture.h"

#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "common/plotsettings.h"
#include "common/scripteddialogport.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/newdesc.h"
#include "model/plotangles.h"
#include "model/upkeep.h"
#include "plot/plot3d.h"
#include "plot/plotfeed.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/plot3ddraw.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

class PlotRun : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        resetCalcResults();
        resetRunDriverState();
        resetDispatchState();
        resetUndoState();
        resetPlot3DState();
        resetPlot2DData();
        SetDefaultPlotTables(plotTables());
        installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        setOutputWaitSleeper([](int) {});
        testsupport::runOwnEngineIn(dir.path());
    }
    void TearDown() override {
        UnloadPlotWindow("2");
        UnloadPlotWindow("3");
        QApplication::processEvents();
        dialogs.reset();
        removeProgramPorts();
        setOutputWaitSleeper({});
        resetUndoState();
        resetPlot3DState();
        resetPlot2DData();
        resetCalcResults();
        ShellTest::TearDown();
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(PlotRun, ThreeDPlotShowsTheMaximumOfTheRun) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    // The default half-wave dipole along y with a parasitic element 0.2 wavelength behind it on
    // the x axis: the main lobe lies on the x axis, at the horizon.
    NewDescription(QString(), true);
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 2, false);
    d.DescRecord.NWires = 2;
    d.WireEnds(1, 1, 2) = -0.2f;
    d.WireEnds(1, 2, 2) = -0.2f;
    d.WireEnds(2, 1, 2) = -0.26f;
    d.WireEnds(2, 2, 2) = 0.26f;
    d.WireEnds(3, 1, 2) = 0.0f;
    d.WireEnds(3, 2, 2) = 0.0f;
    int failed = 0;
    SetNewWireAttrs(2, d, 0, 0.001f, 11, true, failed);
    d.DescRecord.PlotTypeLetter = QStringLiteral("3");
    d.DescRecord.Step3D = 5.0f;
    NormalizeDescription(QString(), false, 0);
    calcState().CurFreqMHz = d.DescRecord.FreqMHz;
    patternView().Is3D = true;
    SetActivePlotStep(true, d.DescRecord.Step2D, d.DescRecord.Step3D, patternView().ActiveStep);
    MarkDescChanged(5, false);
    MMOut out;
    RunMM(111, 0, out, false, VVariant(), false, 0);
    ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
    const VArray<float, 3>& ff = calcResults().FarFieldPattern;
    ASSERT_TRUE(ff.isAllocated()) << "status " << out.status << " run "
                                  << dispatchState().CalcRunState << " "
                                  << dialogs->messages().join(QLatin1Char('|')).toStdString();

    // The table's maximum of the total field, and where it lies.
    float best = -1000;
    int bestCut = 0;
    int bestPoint = 0;
    for (int k = 1; k <= ff.UBound(3); ++k) {
        for (int l = 1; l <= ff.UBound(1); ++l) {
            if (ff(l, 1, k) > best) {
                best = ff(l, 1, k);
                bestCut = k;
                bestPoint = l;
            }
        }
    }
    ASSERT_GT(bestCut, 0);

    // "FF Plot" opened the 3D window through the program's dispatcher.
    EXPECT_TRUE(Plot3DOpen());
    ShowPlotWindow("3", true);
    FrmPlot* w = frm3DPlot();
    ASSERT_NE(w, nullptr);
    w->resize(600, 560);
    QApplication::processEvents();
    w->relayoutAndRedraw();
    QTest::mouseClick(w->optHLAz(), Qt::LeftButton);
    ASSERT_TRUE(plot3DState().HighlightOn);
    const Plot3DState& s = plot3DState();
    const Pattern3D p = CurrentPattern3D();
    EXPECT_FLOAT_EQ(p.max3D, best);
    // The cursor's point of the highlighted slice carries the table's maximum ...
    const TraceArray slice = PatternSliceTrace(p, s.SliceLetter, s.SliceIndex);
    EXPECT_FLOAT_EQ(slice(s.CursorIndex, 1), best);
    // ... at the horizon on the x axis (azimuth 0 or 180 degrees).
    EXPECT_EQ(s.SliceIndex, 1) << "cut " << bestCut << " point " << bestPoint;
    EXPECT_TRUE(s.CursorIndex == 1 || s.CursorIndex == 37) << s.CursorIndex;
    // The 2D plot of that slice shows the same maximum.
    QTest::mouseClick(w->chkShow2D(), Qt::LeftButton);
    ASSERT_TRUE(Plot2DOpen());
    EXPECT_FLOAT_EQ(plot2DData().traces[0].data(plot2DData().CursorIndex, 1), best);
}

}  // namespace

namespace {

// "FF Plot" of the default dipole's azimuth cut: the program opens the 2D plot with the run's
// cut, the cursor on its maximum and the slice analysis in the data panel.
TEST_F(PlotRun, TwoDPlotShowsTheRunsCut) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable() ||
        !QFileInfo(startValues().engineFolder + QStringLiteral("QXCalc_70_x64")).isExecutable()) {
        GTEST_SKIP() << "nec2c or the own engine is missing";
    }
    NewDescription(QString(), true);
    Description& d = curDesc();
    d.DescRecord.PlotTypeLetter = QStringLiteral("A");
    d.DescRecord.Step2D = 5.0f;
    NormalizeDescription(QString(), false, 0);
    calcState().CurFreqMHz = d.DescRecord.FreqMHz;
    patternView().Is3D = false;
    SetActivePlotStep(false, d.DescRecord.Step2D, d.DescRecord.Step3D, patternView().ActiveStep);
    MarkDescChanged(5, false);
    MMOut out;
    RunMM(111, 0, out, false, VVariant(), false, 0);
    ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
    ASSERT_TRUE(Plot2DOpen());
    FrmPlot* w = frm2DPlot();
    w->resize(520, 720);
    QApplication::processEvents();
    w->relayoutAndRedraw();
    const VArray<float, 3>& ff = calcResults().FarFieldPattern;
    float best = -1000;
    for (int l = 1; l <= ff.UBound(1); ++l) {
        best = std::max(best, ff(l, 1, 1));
    }
    const Plot2DData& p = plot2DData();
    ASSERT_FALSE(p.traces.empty());
    EXPECT_FLOAT_EQ(p.traces[0].data(0, 1), best);
    EXPECT_FLOAT_EQ(p.traces[0].data(p.CursorIndex, 1), best);
    // The dipole along y radiates most along x: azimuth 0 or 180.
    const float angle = p.traces[0].data(p.CursorIndex, 0);
    EXPECT_TRUE(std::fabs(angle) < 0.01f || std::fabs(angle - 180) < 0.01f) << angle;
    // The panel names the maximum and its angle, as the slice analysis found them.
    QStringList cells;
    for (int c = 0; c < w->view().table.cols(); ++c) {
        for (int r = 0; r < w->view().table.rows(); ++r) {
            cells << w->view().table.cellText(c, r);
        }
    }
    EXPECT_TRUE(cells.contains("Slice Max Gain")) << cells.join('|').toStdString();
    EXPECT_TRUE(cells.contains("Beamwidth"));
    // A half-wave dipole's -3 dB beamwidth is about 78 degrees.
    const QStringList bw = cells.filter("; -3dB @ ");
    ASSERT_EQ(bw.size(), 1) << cells.join('|').toStdString();
    const double width = bw.front().section(QLatin1Char(' '), 0, 0).toDouble();
    EXPECT_GT(width, 75.0);
    EXPECT_LT(width, 81.0);
}

}  // namespace

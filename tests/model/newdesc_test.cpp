/*
 * Tests how a new description is filled with defaults and how PrepareLoadedDesc makes a
 * description ready for use. The usual order is SetNewDescDefaults, then changes by the test, then
 * PrepareLoadedDesc, which repairs fields, places sources and loads on segments and also resets
 * plot, editor and calculation state outside the description. That state is global, so the fixture
 * resets it, and the load arguments decide whether view choices are kept, as in an undo.
 */
#include "model/newdesc.h"
#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "editors/editorstate.h"
#include "model/descarraytools.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class NewDesc : public ::testing::Test {
protected:
    void SetUp() override {
        resetEngineState();
        resetPlotState();
        resetPatternState();
        resetCalcState();
        resetNearFieldState();
        resetEditorState();
        resetProgramEndState();
        cfg() = CfgSettings{};
    }
};

TEST_F(NewDesc, DefaultDescriptionIsAHalfWaveDipole) {
    cfg().NEC4GndType = "X";
    cfg().Def3DStep = 5;
    // Set to 1 so that the 0 expected below shows that it was reset.
    calcState().SweepOptions = 1;
    Description d;
    d.DescRecord.FileVersion = 33;
    SetNewDescDefaults("Default", d, cfg().Def3DStep, true);
    VArray<int32_t, 1> map;
    PrepareLoadedDesc(d, {}, map);

    const DescRec& r = d.DescRecord;
    EXPECT_EQ(r.Title.trimmed(), "Default");
    EXPECT_EQ(r.FileVersion, 33);  // left as it was
    // At 299.792458 MHz the wavelength is 1 m, so the wire from -0.25 to 0.25 is half a wavelength
    // long.
    EXPECT_FLOAT_EQ(r.FreqMHz, 299.792458f);
    EXPECT_EQ(r.NWires, 1);
    EXPECT_EQ(r.NSources, 1);
    EXPECT_EQ(r.NLoads, 0);
    EXPECT_EQ(r.GroundLetter, "F");
    EXPECT_EQ(r.UnitsLetter, "M");
    EXPECT_EQ(r.PlotTypeLetter, "A");
    EXPECT_EQ(r.AnalysisLetter, "X");
    EXPECT_EQ(r.Step3D, 5.0f);
    EXPECT_EQ(r.OuterRing, 1304.0f);
    EXPECT_EQ(r.RadialGauge, -1);
    EXPECT_EQ(r.AltZ0, 75.0f);
    EXPECT_EQ(r.LinScaleRange, 40.0f);
    EXPECT_EQ(d.WireSegs(1), 11);
    EXPECT_EQ(d.WireDia(1), 0.001f);
    EXPECT_EQ(d.WireEnds(2, 1, 1), -0.25f);
    EXPECT_EQ(d.WireEnds(2, 2, 1), 0.25f);
    EXPECT_FLOAT_EQ(d.WireLength(1), 0.5f);
    EXPECT_EQ(d.SrcType(1), "I");
    EXPECT_EQ(d.SrcValue(1), (SrcVal{1.0f, 0.0f}));
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::PosPct, 1, 1), 50.0f);
    // Placed on the middle segment, ready to run.
    EXPECT_EQ(d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1), 6.0f);
    EXPECT_EQ(d.PlaneWave(1), 1.0f);
    EXPECT_EQ(d.PlaneWave(6), 1.0f);
    EXPECT_EQ(d.SourceKind, 0);
    EXPECT_EQ(calcState().SweepOptions, 0);
    EXPECT_EQ(nearFieldState().setup.GridCoordLetter, "C");
    EXPECT_FLOAT_EQ(d.Wavelength, 1.0f);
    EXPECT_EQ(patternView().PlotStop, 360.0f);
    EXPECT_EQ(changeState().DescChangeLevel, 5);
}

TEST_F(NewDesc, WithoutDipoleOneEmptyWire) {
    Description d;
    SetNewDescDefaults("", d, 5, false);
    EXPECT_EQ(d.DescRecord.NWires, 1);
    EXPECT_EQ(d.WireSegs(1), 0);
    EXPECT_EQ(d.WireDia(1), 0.0f);
    EXPECT_EQ(d.DescRecord.NSources, 0);
}

// Each row breaks one field of a freshly made description and says what loading makes of it.
TEST_F(NewDesc, LoadingRepairsOutOfRangeFields) {
    struct Case {
        const char* what;
        std::function<void(Description&)> damage;
        std::function<bool(const Description&)> repaired;
    };
    // A 2D step of 0.05 or 120 goes back to 1, but 7 becomes 6, because 180 / 7 is not whole and
    // 180 / 6 = 30 is. A linear scale range of 1 is kept, while 0.5 and 150 go back to the default
    // 40.
    const Case cases[] = {
        {"unknown units", [](Description& d) { d.DescRecord.UnitsLetter = "X"; },
         [](const Description& d) {
             return d.DescRecord.UnitsLetter == "M" && d.DescRecord.DiaUnitsLetter == "I";
         }},
        {"unknown diameter units with mm",
         [](Description& d) {
             d.DescRecord.UnitsLetter = "L";
             d.DescRecord.DiaUnitsLetter = "Q";
         },
         [](const Description& d) { return d.DescRecord.DiaUnitsLetter == "L"; }},
        {"unknown diameter units with feet",
         [](Description& d) {
             d.DescRecord.UnitsLetter = "F";
             d.DescRecord.DiaUnitsLetter = "Q";
         },
         [](const Description& d) { return d.DescRecord.DiaUnitsLetter == "I"; }},
        {"media over perfect ground",
         [](Description& d) {
             DescArrayTools().ResizeMedia(d, 2, false);
             d.DescRecord.GroundLetter = "P";
             d.DescRecord.BoundaryLetter = "X";
         },
         [](const Description& d) {
             // Only the count and the boundary letter are put back; the conductivity array keeps
             // its two entries.
             return d.DescRecord.NMedia == 0 && d.DescRecord.BoundaryLetter == "R" &&
                    d.MedCond.UBound() == 2;
         }},
        {"radials without MININEC ground",
         [](Description& d) {
             d.DescRecord.GroundLetter = "R";
             // This row and the next differ only in this letter: H drops the radials, M keeps
             // them.
             d.DescRecord.AnalysisLetter = "H";
             d.DescRecord.NRadials = 8;
         },
         [](const Description& d) { return d.DescRecord.NRadials == 0; }},
        {"radials kept with MININEC ground",
         [](Description& d) {
             d.DescRecord.GroundLetter = "R";
             d.DescRecord.AnalysisLetter = "M";
             d.DescRecord.NRadials = 8;
         },
         [](const Description& d) { return d.DescRecord.NRadials == 8; }},
        {"2D step too small", [](Description& d) { d.DescRecord.Step2D = 0.05f; },
         [](const Description& d) { return d.DescRecord.Step2D == 1.0f; }},
        {"2D step too large", [](Description& d) { d.DescRecord.Step2D = 120.0f; },
         [](const Description& d) { return d.DescRecord.Step2D == 1.0f; }},
        {"2D step not dividing 180", [](Description& d) { d.DescRecord.Step2D = 7.0f; },
         [](const Description& d) { return d.DescRecord.Step2D == 6.0f; }},
        {"3D step of 0.03 degree", [](Description& d) { d.DescRecord.Step3D = 0.03f; },
         [](const Description& d) { return d.DescRecord.Step3D == 1.0f; }},
        {"3D step of 0", [](Description& d) { d.DescRecord.Step3D = 0.0f; },
         [](const Description& d) { return d.DescRecord.Step3D == 1.0f; }},
        {"linear scale range too small", [](Description& d) { d.DescRecord.LinScaleRange = 0.5f; },
         [](const Description& d) { return d.DescRecord.LinScaleRange == 40.0f; }},
        {"linear scale range too large", [](Description& d) { d.DescRecord.LinScaleRange = 150; },
         [](const Description& d) { return d.DescRecord.LinScaleRange == 40.0f; }},
        {"linear scale range at its limits", [](Description& d) { d.DescRecord.LinScaleRange = 1; },
         [](const Description& d) { return d.DescRecord.LinScaleRange == 1.0f; }},
        {"plane wave polarisation 4",
         [](Description& d) {
             d.PlaneWave(1) = 4;
             // The 30 is there to show that one bad entry also sends this one back to 0.
             d.PlaneWave(2) = 30;
         },
         [](const Description& d) { return d.PlaneWave(1) == 1.0f && d.PlaneWave(2) == 0.0f; }},
        {"plane wave amplitude 0",
         [](Description& d) {
             d.PlaneWave(6) = 0;
             d.PlaneWave(2) = 30;
         },
         [](const Description& d) { return d.PlaneWave(6) == 1.0f && d.PlaneWave(2) == 0.0f; }},
        {"source kind 7", [](Description& d) { d.SourceKind = 7; },
         [](const Description& d) { return d.SourceKind == 0; }},
        {"partial range of one point",
         [](Description& d) {
             d.DescRecord.RangeLetter = "P";
             d.DescRecord.StartAngle = 10;
             // Start and end lie 0.4 degree apart, which leaves one point, so the range letter
             // goes from P to F.
             d.DescRecord.EndAngle = 10.4f;
         },
         [](const Description& d) { return d.DescRecord.RangeLetter == "F"; }},
        {"azimuth cut below the ground",
         [](Description& d) {
             d.DescRecord.GroundLetter = "P";
             // The sign is dropped, giving 10, instead of the angle being cut to 0.
             d.DescRecord.PlotAngle = -10;
         },
         [](const Description& d) { return d.DescRecord.PlotAngle == 10.0f; }},
        {"insulation and loss below their floors",
         [](Description& d) {
             // Each value is raised to its own floor: 0.5 to 1 and -1 to 0 for the insulation, -2
             // to 0 and 0 to 1 for the loss data. The mark is cleared as well.
             d.WireInsul(1, 1) = 0.5f;
             d.WireInsul(2, 1) = -1;
             d.WireLossData(1, 1) = -2;
             d.WireLossData(2, 1) = 0;
             d.WireStatus(1) = wirestatus::Mark;
         },
         [](const Description& d) {
             return d.WireInsul(1, 1) == 1.0f && d.WireInsul(2, 1) == 0.0f &&
                    d.WireLossData(1, 1) == 0.0f && d.WireLossData(2, 1) == 1.0f &&
                    (d.WireStatus(1) & wirestatus::Mark) == 0;
         }},
    };
    for (const Case& c : cases) {
        // The rows share one test, so the global state is reset by hand before each; otherwise
        // what one row's load sets would carry over to the next.
        SetUp();
        Description d;
        SetNewDescDefaults("t", d, 5, true);
        c.damage(d);
        VArray<int32_t, 1> map;
        PrepareLoadedDesc(d, {}, map);
        EXPECT_TRUE(c.repaired(d)) << c.what;
    }
}

TEST_F(NewDesc, UndoRestoreKeepsTheViewChoices) {
    Description d;
    SetNewDescDefaults("t", d, 5, true);
    editorState().PresConnWires = true;
    plotState().PresConnView = true;
    plotState().PlotZoomRanges[0] = 7;
    d.WireStatus(1) |= wirestatus::Mark;
    VArray<int32_t, 1> map;
    PrepareLoadArgs undo;
    // loadMode 1 returns 0 and keeps the view choices, zoom ranges and wire marks; an ordinary
    // load clears them, as the table above shows for the mark.
    undo.loadMode = 1;
    const PrepareLoadResult res = PrepareLoadedDesc(d, undo, map);
    EXPECT_EQ(res.result, 0);
    EXPECT_TRUE(editorState().PresConnWires);
    EXPECT_TRUE(plotState().PresConnView);
    EXPECT_EQ(plotState().PlotZoomRanges[0], 7.0f);
    EXPECT_NE(d.WireStatus(1) & wirestatus::Mark, 0);

    // Works on the state the undo left in place: the view choices must still be set at this point
    // for the clearing to show. A load with default arguments returns 1.
    PrepareLoadArgs open;
    EXPECT_EQ(PrepareLoadedDesc(d, open, map).result, 1);
    EXPECT_FALSE(editorState().PresConnWires);
    EXPECT_EQ(plotState().PlotZoomRanges, kUnzoomedRanges);
    EXPECT_TRUE(plotState().VAResetFlag);
    open.loadMode = -1;
    EXPECT_EQ(PrepareLoadedDesc(d, open, map).result, -1);
    // loadMode is still -1 here; addMode takes precedence and gives 0.
    open.addMode = true;
    EXPECT_EQ(PrepareLoadedDesc(d, open, map).result, 0);
}

TEST_F(NewDesc, StoredVirtualWireBecomesVirtualSegments) {
    Description d;
    SetNewDescDefaults("t", d, 5, true);
    DescArrayTools tools;
    // Wire 2 plays the stored virtual wire: two segments, far from the dipole, taken out again by
    // the load.
    tools.ResizeWires(d, 2, false);
    d.WireSegs(2) = 2;
    d.WireDia(2) = 0.001f;
    d.WireEnds(1, 1, 2) = 100;
    d.WireEnds(1, 2, 2) = 100.002f;
    tools.ResizeLoads(d, 1, false);
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 2;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 75;
    d.LoadConn(1) = "S";
    VArray<int32_t, 1> map(1, 2);
    // Gives the virtual segment number for each segment of that wire: 1 becomes 4, 2 becomes 8.
    map(1) = 4;
    map(2) = 8;
    PrepareLoadArgs args;
    args.virtWire = 2;
    PrepareLoadedDesc(d, args, map);
    EXPECT_EQ(d.DescRecord.NWires, 1);
    // 75 percent along two segments is segment 2, the map turns that into 8, and the minus sign
    // marks a virtual segment.
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 1), -8.0f);
    // A series load may not sit on a virtual segment.
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1), -8.0f);
}

}  // namespace

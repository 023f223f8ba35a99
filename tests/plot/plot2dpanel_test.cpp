/*
 * Checks the texts shown beside and inside a 2D far-field plot: the data panel, the legend,
 * shortened names, displayed angles and column widths. The panel tests change the shared plot data
 * and configuration, call Fill2DDataPanel with a mode, and read the result back from the shared
 * cell table. The inputs must therefore be in place before the call, and the cells have to be
 * filled again after a change. The legend tests instead inspect the model that BuildLegendModel
 * returns from the same plot data. Slice figures mostly come from a stub analyser, so the expected
 * strings test formatting and row choice, not the analysis itself.
 */
#include "plotfixture.h"

namespace {

// An analyser that reports fixed figures.
SliceAnalyzerFn fixedAnalysis(SliceFigures figures) {
    // The figures are captured by value: changing the caller's struct later has no effect until a
    // new analyser is made from it and installed.
    return [figures](float, float, float, int32_t, const TraceArray&, SliceFigures& s) {
        s = figures;
    };
}

// Loads a dipole with a 2.15 dBi maximum and a fixed angle of 10 degrees. Rows and columns of the
// cell table count from 1: columns 1 and 2 hold the slice's labels and values, 4 and 5 those of
// the cursor, and 3 stays empty between them.
class PanelTest : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        loadDipole();
        plot2DData().PlotAngle = 10;
        bool changed = false;
        // Has to follow loadDipole, because the automatic ring is taken from the loaded maximum;
        // the "Outer Ring" row depends on it.
        UpdateAutoOuterRing(changed);
    }
    QString cell(int r, int c) const { return dataPanelCells()(r, c); }
    std::vector<QString> column(int c) const {
        std::vector<QString> v;
        for (int r = 1; r <= kPanelRows; ++r) {
            v.push_back(cell(r, c));
        }
        return v;
    }
};

TEST_F(PanelTest, AzimuthCutOfATwoDimensionalResult) {
    SliceFigures f;
    f.maxGain = 2.15f;
    f.maxAngle = 0;
    f.frontBack = 0;  // symmetric: the front/side ratio is shown instead
    f.frontSide = 5;
    f.beamwidth = 78;
    f.lower3dB = 321;
    f.upper3dB = 39;
    plot2DData().analyzer = fixedAnalysis(f);
    plot2DData().CursorIndex = 1;
    ASSERT_TRUE(Fill2DDataPanel(0));
    EXPECT_EQ(column(1), (std::vector<QString>{"Azimuth Plot", "Elevation Angle", "Outer Ring", "",
                                               "Slice Max Gain", "Front/Side", "Beamwidth",
                                               "Sidelobe Gain", "Front/Sidelobe", ""}));
    // No sidelobe was put into the figures, so the last two rows show limits instead of numbers
    // and omit the angle.
    EXPECT_EQ(column(2),
              (std::vector<QString>{
                  "", "10.0 deg.", "2.15 dBi", "", "2.15 dBi @ Az Angle = 0.0 deg.", "5.0 dB",
                  "78.0 deg.; -3dB @ 321.0, 39.0 deg.", "< -100 dBi", "> 100 dB", ""}));
    EXPECT_EQ(column(4),
              (std::vector<QString>{"Cursor Az", "Gain", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(cell(1, 5), "0.0 deg.");
    EXPECT_EQ(cell(2, 5), "2.15 dBi");
    EXPECT_EQ(cell(3, 5), "0.0 dBmax");
    EXPECT_EQ(cell(4, 5), "");
    EXPECT_EQ(cell(1, 3), "");
}

TEST_F(PanelTest, BearingsChangeTheShownAnglesOnly) {
    cfg().Bear = true;
    SliceFigures f;
    f.maxGain = 2;
    f.maxAngle = 30;
    f.frontBack = 12.5f;
    f.beamwidth = 78;
    f.lower3dB = 351;
    f.upper3dB = 69;
    f.sidelobeGain = -8;
    f.sidelobeAngle = 200;
    plot2DData().analyzer = fixedAnalysis(f);
    plot2DData().CursorIndex = 7;  // 30 degrees
    ASSERT_TRUE(Fill2DDataPanel(0));
    // A bearing is 90 minus the angle, wrapped into 0 to 360: 30 gives 60, and the sidelobe's 200
    // gives -110, shown as 250.
    EXPECT_EQ(cell(5, 2), "2.0 dBi @ Bearing = 60.0 deg.");
    EXPECT_EQ(cell(6, 1), "Front/Back");
    EXPECT_EQ(cell(6, 2), "12.5 dB");
    // Bearings run the opposite way, so the two points change places: the upper one, 69, becomes
    // 21 and comes first, while the lower one, 351, becomes 99.
    EXPECT_EQ(cell(7, 2), "78.0 deg.; -3dB @ 21.0, 99.0 deg.");
    EXPECT_EQ(cell(8, 2), "-8.0 dBi @ Bearing = 250.0 deg.");
    // Front/Sidelobe is the slice maximum less the sidelobe gain: 2 - (-8) = 10.
    EXPECT_EQ(cell(9, 2), "10.0 dB");
    EXPECT_EQ(cell(1, 4), "Cursor Bear");
    EXPECT_EQ(cell(1, 5), "60.0 deg.");
    // The fixed angle of an azimuth cut is an elevation: never a bearing.
    EXPECT_EQ(cell(2, 2), "10.0 deg.");
}

TEST_F(PanelTest, ElevationCutOverGroundHasNoFrontBackRow) {
    Plot2DData& d = plot2DData();
    d.CutLetter = "E";
    d.GroundLetter = "R";
    d.PlotAngle = 0;
    SliceFigures f;
    f.maxGain = 5;
    f.maxAngle = 0;  // at the horizon: no lower -3 dB point
    f.upper3dB = 40;
    plot2DData().analyzer = fixedAnalysis(f);
    ASSERT_TRUE(Fill2DDataPanel(0));
    // With the front/back row gone the later rows move up by one, leaving two blank rows at the
    // end.
    EXPECT_EQ(column(1), (std::vector<QString>{"Elevation Plot", "Azimuth Angle", "Outer Ring", "",
                                               "Slice Max Gain", "Beamwidth", "Sidelobe Gain",
                                               "Front/Sidelobe", "", ""}));
    EXPECT_EQ(cell(5, 2), "5.0 dBi @ Elev Angle = 0.0 deg.");
    // With only one half-power point the width is unknown, yet the point that exists is still
    // listed.
    EXPECT_EQ(cell(6, 2), "?; -3dB @ 40.0 deg.");
    EXPECT_EQ(cell(1, 4), "Cursor Elev");
    // None found at all.
    f.upper3dB = -100;
    plot2DData().analyzer = fixedAnalysis(f);
    ASSERT_TRUE(Fill2DDataPanel(2));
    EXPECT_EQ(cell(6, 2), "?");
}

TEST_F(PanelTest, SliceOfAThreeDimensionalResult) {
    Plot2DData& d = plot2DData();
    d.PlotIs3D = true;
    d.SliceIndex = 7;  // elevation 30 with step 5
    d.components[0].maximum3D = 6.15f;
    d.RefLevel = 0;
    SliceFigures f;
    f.maxGain = 2.15f;
    f.frontBack = 1;
    f.sidelobeGain = -10;
    plot2DData().analyzer = fixedAnalysis(f);
    ASSERT_TRUE(Fill2DDataPanel(0));
    // A 3D result inserts this row ahead of the slice maximum, which pushes Front/Sidelobe from
    // row 9 to row 10.
    EXPECT_EQ(cell(5, 1), "3D Max Gain");
    EXPECT_EQ(cell(5, 2), "6.15 dBi");
    EXPECT_EQ(cell(10, 1), "Front/Sidelobe");
    // Measured from the slice maximum, 2.15 + 10, not from the 3D maximum, which would give 16.15.
    EXPECT_EQ(cell(10, 2), "12.15 dB");
    // The angle comes from the slice index, (7 - 1) x 5, and replaces the 10 degrees of SetUp;
    // filling the panel also stores it in the trace.
    EXPECT_EQ(cell(2, 2), "30.0 deg.");
    EXPECT_FLOAT_EQ(d.traces[0].info.FixedAngle, 30);
    d.CursorIndex = 1;
    ASSERT_TRUE(Fill2DDataPanel(1));
    // The cursor's 2.15 dBi against the 3D maximum: 2.15 - 6.15 = -4.
    EXPECT_EQ(cell(4, 5), "-4.0 dBmax3D");
}

TEST_F(PanelTest, RecalledTraceComparesWithThePrimary) {
    Plot2DData& d = plot2DData();
    PlotTrace r;
    r.data = makeTrace(
        5, [](float) { return 1.0f; }, 0, 360);
    r.info.CutLetter = "A";
    r.info.StartAngle = 0;
    r.info.StopAngle = 360;
    r.info.Step = 5;
    d.traces.push_back(r);
    // The primary covers only 0 to 90 degrees, so a cursor on the recalled trace can lie where
    // there is nothing to compare with.
    d.traces[0].data = makeTrace(
        5, [](float) { return -2.0f; }, 0, 90);
    d.ActiveTrace = 1;
    d.MultTraceColumn = 1;
    d.CursorIndex = 3;  // 10 degrees: inside the primary's span
    ASSERT_TRUE(Fill2DDataPanel(1));
    // Active trace less primary at the same angle: 1 - (-2) = 3.
    EXPECT_EQ(cell(4, 5), "3.0 dBPrTrc");
    d.CursorIndex = 37;  // 180 degrees: beyond it
    ASSERT_TRUE(Fill2DDataPanel(1));
    EXPECT_EQ(cell(4, 5), "? dBPrTrc");
}

TEST_F(PanelTest, ReferenceLevelPlaneWaveAndSeparator) {
    Plot2DData& d = plot2DData();
    d.SourceKind = 1;
    d.CursorIndex = 1;
    ASSERT_TRUE(Fill2DDataPanel(0));
    EXPECT_EQ(cell(2, 4), "Scat. CS");
    EXPECT_EQ(cell(5, 1), "Slice Max SCS");
    EXPECT_EQ(cell(2, 5), "2.15 dBsw");
    d.SourceKind = 0;
    d.RefLevel = 1;
    setDecimalDelim(QLatin1Char(','));
    ASSERT_TRUE(Fill2DDataPanel(0));
    // The reference level is subtracted from gain, outer ring and maximum alike: 2.15 - 1 = 1.15.
    EXPECT_EQ(cell(2, 5), "1,15 dBref");
    EXPECT_EQ(cell(3, 2), "1,15 dBref");
    // Without the analyser the maximum is still found.
    EXPECT_EQ(cell(5, 2), "1,15 dBref @ Az Angle = 0,0 deg.");
}

TEST_F(PanelTest, GroundWaveTraceShowsTheObservationHeight) {
    Plot2DData& d = plot2DData();
    d.GroundWaveDist = 10000;
    d.PlotAngle = 2;
    d.LenFactor = 3.28084f;
    d.LengthUnitText = "ft";
    ASSERT_TRUE(Fill2DDataPanel(0));
    EXPECT_EQ(cell(2, 1), "Observation Ht");
    // For a ground wave PlotAngle holds a height, not an angle, and is scaled to the display unit:
    // 2 x 3.28084 = 6.56168.
    EXPECT_EQ(cell(2, 2), "6.56168 ft");
    d.NoGroundWaveAllowed = true;
    ASSERT_TRUE(Fill2DDataPanel(3));
    EXPECT_EQ(cell(2, 1), "Elevation Angle");
}

TEST_F(PanelTest, ModeOneTouchesOnlyTheCursorValues) {
    ASSERT_TRUE(Fill2DDataPanel(0));
    DataPanelCells before = dataPanelCells();
    plot2DData().CursorIndex = 19;  // 90 degrees: the null
    ASSERT_TRUE(Fill2DDataPanel(1));
    for (int r = 1; r <= kPanelRows; ++r) {
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(cell(r, c), before(r, c));
        }
    }
    EXPECT_EQ(cell(1, 5), "90.0 deg.");
    EXPECT_EQ(cell(2, 5), "-99.0 dBi");
    // -99 less the maximum of 2.15 would be -101.15; the shown value stops at -99.99.
    EXPECT_EQ(cell(3, 5), "-99.99 dBmax");
    // A cursor index beyond the trace is kept on it.
    plot2DData().CursorIndex = 5000;
    ASSERT_TRUE(Fill2DDataPanel(1));
    EXPECT_EQ(cell(1, 5), "0.0 deg.");
    plot2DData().FFResultsPresent = false;
    EXPECT_FALSE(Fill2DDataPanel(0));
}

TEST_F(PanelTest, ShownAnglesAndShortenedNames) {
    // Elevations above 180 degrees become negative, 200 - 360 = -160; an azimuth does so only with
    // the third argument set.
    EXPECT_FLOAT_EQ(DisplayAngle(200, "E", false, true), -160);
    EXPECT_FLOAT_EQ(DisplayAngle(200, "A", true, true), -160);
    // An angle that would round to 360 is shown as 0.
    EXPECT_FLOAT_EQ(DisplayAngle(359.9995f, "A", false, false), 0);
    cfg().Bear = true;
    EXPECT_FLOAT_EQ(DisplayAngle(30, "A", false, true), 60);
    // The last argument permits the conversion to a bearing; fixed angles need it off.
    EXPECT_FLOAT_EQ(DisplayAngle(30, "A", false, false), 30);
    EXPECT_FLOAT_EQ(DisplayAngle(90, "A", false, true), 0);
    EXPECT_EQ(ShortenMiddle("short", 32), "short");
    const QString longName = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    // The 40 characters shrink to 15 + 2 dots + 15 = 32.
    EXPECT_EQ(ShortenMiddle(longName, 32), "abcdefghijklmno..z0123456789ABCD");
    EXPECT_EQ(ShortenMiddle(longName, 32).size(), 32);
}

TEST_F(PanelTest, LegendOfRecalledTraces) {
    Plot2DData& d = plot2DData();
    d.MultTraceFieldName = "Total Field";
    PlotTrace a;
    a.data = makeTrace(5, [](float) { return 0.0f; });
    a.info.FileName = "/home/u/Traces/yagi.PF  ";
    a.colorSlot = 2;
    PlotTrace b = a;
    b.info.FileName = "/home/u/Traces/beam.pf3";
    b.info.CutLetter = "E";
    b.info.FixedAngle = 30;
    b.hasField = false;
    PlotTrace c = a;
    c.info.FileName = "/home/u/abcdefghijklmnopqrstuvwxyz0123456789ABCD.TXT";
    d.traces.push_back(a);
    d.traces.push_back(b);
    d.traces.push_back(c);
    d.ActiveTrace = 1;
    // The folder, the .PF extension and the trailing blanks are all dropped; .pf3 goes too, but
    // .TXT stays part of the name.
    EXPECT_EQ(LegendTraceText(1), "yagi");
    EXPECT_EQ(LegendTraceText(2), "beam E30 *N/A*");
    EXPECT_EQ(LegendTraceText(3), "abcdefghijklmno..0123456789ABCD.TXT");
    LegendModel m = BuildLegendModel();
    EXPECT_EQ(m.kind, 2);
    EXPECT_EQ(m.heading, "Total Field");
    ASSERT_EQ(m.rows.size(), 4u);
    EXPECT_EQ(m.rows[0].text, "Primary");
    EXPECT_EQ(m.rows[1].text, "* yagi");
    EXPECT_TRUE(m.rows[1].bold);
    // The colour follows the trace's colorSlot, not its number.
    EXPECT_EQ(m.rows[1].colour, plotTables().Plot2DTraceColors(2));
    EXPECT_EQ(m.rows[1].traceNo, 1);

    // A frequency sweep: frequencies, the primary last with the current frequency; traces after
    // the first sweep trace carry no marker.
    d.traces[1].info.SweepMark = true;
    d.traces[1].info.Frequency = 14.1f;
    d.CurFreqMHz = 14.35f;
    m = BuildLegendModel();
    EXPECT_EQ(m.kind, 3);
    EXPECT_TRUE(m.sweepShown);
    ASSERT_EQ(m.rows.size(), 4u);
    EXPECT_EQ(m.rows[0].text, "* 14.1 MHz");
    EXPECT_EQ(m.rows[1].text, "beam E30");
    EXPECT_EQ(m.rows[3].text, "14.35 MHz");
    // Row and trace number differ in a sweep, so traceNo is what leads from a row back to its
    // trace.
    EXPECT_EQ(m.rows[3].traceNo, 0);
}

TEST_F(PanelTest, ComponentLegendMarksTheFollowedComponent) {
    Plot2DData& d = plot2DData();
    d.components = {PlotComponent{1, "Total"}, PlotComponent{2, "Vert"}, PlotComponent{3, "Horiz"}};
    d.SelectedComponent = 3;
    const LegendModel m = BuildLegendModel();
    ASSERT_EQ(m.rows.size(), 3u);
    // SelectedComponent counts from 1, the rows from 0.
    EXPECT_EQ(m.rows[2].text, "* Horiz");
    EXPECT_TRUE(m.rows[2].bold);
    EXPECT_EQ(m.rows[0].text, "Total");
    // solid, dotted, dashed; slots 1, 2, 3
    EXPECT_EQ(traceLineStyles().screen[static_cast<size_t>(m.rows[1].styleIndex)], 2);
    EXPECT_EQ(traceLineStyles().screen[static_cast<size_t>(m.rows[2].styleIndex)], 1);
    EXPECT_EQ(m.rows[1].colour, plotTables().Plot2DColors(2));
}

TEST_F(PanelTest, ColumnWidthsFromTheLongestTexts) {
    FakeTarget t(600, 200);
    t.setFontSize(10);
    const DataColumns c = BuildDataPanelLabels(t);
    // Each character is 10 wide at this font size, and each used column adds 10 of padding.
    EXPECT_EQ(c.widths[0], 10 + 15 * 10);  // "Elevation Angle"
    EXPECT_EQ(c.widths[1], 10 + 12 * 10);  // "-99.99 dBref"
    EXPECT_EQ(c.widths[2], 0);
    EXPECT_EQ(c.widths[4], 10 + 14 * 10);  // "-99.99 dBmax3D"
    // The total starts with another 10 and needs no term for the separator column, whose width is
    // 0.
    EXPECT_EQ(c.total, 10 + c.widths[0] + c.widths[1] + c.widths[3] + c.widths[4]);
}

}  // namespace

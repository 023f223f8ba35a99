/*
 * Feeds synthetic far-field cuts with known lobes to the pattern analysis and checks the gain,
 * angles, beamwidth and ratios it prints. Each test describes its cut as a function of angle;
 * makePattern samples that function into the shared result table, finds the maxima and builds the
 * trace, so it has to run before a report is made. Most tests read the text straight from the
 * report builder, while the last one catches it at the report window port. Settings such as the
 * reference level or bearings are changed in shared state that the fixture resets between tests.
 */
#include "results/patternanalysis.h"
#include "patternfixture.h"

#include <cmath>

namespace {

// Main lobe 10 dBi at azimuth 90, sidelobes -5 dBi at 200 and -8 dBi at 300 degrees. The -3 dB
// points are interpolated linearly in dB between whole degrees: 16.61 degrees either side (the
// lobe's own half width is 16.65); behind it -39.22 dB.
float threeLobes(int, float a) {
    auto lobe = [a](double centre, double width) {
        double d = std::fabs(a - centre);
        // Takes the shorter way round the circle, so that 350 and 10 degrees are 20 apart and not
        // 340.
        d = std::min(d, 360 - d);
        return std::exp(-(d / width) * (d / width));
    };
    // Powers are summed before going to dB. A peak factor of 10 gives 10 dBi, and 10^-0.5 gives -5
    // dBi. The 1e-4 is a floor near -40 dBi that keeps the logarithm finite between the lobes.
    const double p = 10 * lobe(90, 20) + std::pow(10, -0.5) * lobe(200, 10) +
                     std::pow(10, -0.8) * lobe(300, 10) + 1e-4;
    return static_cast<float>(10 * std::log10(p));
}

// One lobe only, symmetric about azimuth 0: no sidelobe, front/back 0.
float bidirectional(int, float a) {
    const double c = std::cos(a * 3.14159265358979 / 180);
    // The clamp avoids the logarithm of zero in the nulls at 90 and 270 degrees and holds them 120
    // dB below the peak.
    return static_cast<float>(2.15 + 10 * std::log10(std::max(c * c, 1e-12)));
}

class PatternAnalysis : public PatternFixture {
protected:
    static QStringList report(bool delimited) {
        return build([&] { return MakePatternAnalysisReport(delimited); });
    }
};

TEST_F(PatternAnalysis, FixedLayoutOfAPatternWithSidelobes) {
    // The ratios follow from the lobe levels: front to back 10 - (-39.22) = 49.22 dB, front to
    // sidelobe 10 - (-5) = 15 dB. The stronger of the two sidelobes is the one reported.
    makePattern("A", 1, threeLobes);
    const QStringList expected = {
        "         -------------- PATTERN ANALYSIS --------------",
        "",
        "Frequency = 14.2 MHz",
        "",
        "          Total Field",
        "          Azimuth Pattern   Elevation angle = 0 deg.",
        "",
        "          Forward gain:          10.0 dBi",
        "",
        "          Main lobe angle:       90.0 deg.",
        "          Front/back ratio:      49.22 dB",
        "          Beamwidth:             33.2 deg.",
        "          -3 dB at:              73.4 and 106.6 deg.",
        "",
        "          Major sidelobe:        -5.0 dBi",
        "          Sidelobe angle:        200.0 deg.",
        "          Front/sidelobe ratio:  15.0 dB",
    };
    EXPECT_EQ(report(false), expected);
}

TEST_F(PatternAnalysis, ReferenceGainAndDelimitedLayout) {
    // A reference level is subtracted from absolute gains: 10 - 2.15 = 7.85 and -5 - 2.15 = -7.15.
    // Ratios are differences of two gains, so they stay as they were.
    curDesc().DescRecord.RefLevel = 2.15f;
    makePattern("A", 1, threeLobes);
    const QStringList fixed = report(false);
    EXPECT_EQ(fixed[7], "          Forward gain:          7.85 dBref   (Ref = 2.15 dBi)");
    EXPECT_EQ(fixed[14], "          Major sidelobe:        -7.15 dBref");
    const QStringList expected = {
        "\"-------------- PATTERN ANALYSIS --------------\"",
        "\"Frequency (MHz):\",14.2",
        "\"Total Field\"",
        "\"Azimuth Pattern   Elevation angle (deg):\",0",
        "\"Forward gain (dBref):\",7.85",
        "\"Ref (dBi):\",2.15",
        "\"Main lobe angle (deg):\",90.0",
        "\"Front/back ratio (dB):\",49.22",
        "\"Beamwidth (deg):\",33.2",
        "\"-3 dB angles (deg):\",73.4,106.6",
        "\"Major sidelobe (dBref):\",-7.15",
        "\"Sidelobe angle (deg):\",200.0",
        "\"Front/sidelobe ratio (dB):\",15.0",
    };
    EXPECT_EQ(report(true), expected);
}

// Bearings: the main lobe at azimuth 90 is bearing 0, the -3 dB angles come upper first.
TEST_F(PatternAnalysis, BearingsAndTheFrontSideRatio) {
    // A bearing is 90 minus the azimuth, wrapped into the circle. The main lobe at azimuth 0
    // becomes 90, and the equal lobe at azimuth 180 becomes -90, that is 270.
    cfg().Bear = true;
    makePattern("A", 1, bidirectional);
    const QStringList l = report(false);
    EXPECT_EQ(l[9], "          Main lobe bearing:     90.0 deg.");
    // Front and back are equal: the side ratio (the nulls) is given instead.
    EXPECT_EQ(l[10], "          Front/side ratio:      99.99 dB");
    // The half-power azimuths are about 44.9 and 315.1: 90 - 44.9 = 45.1, and 90 - 315.1 + 360 =
    // 134.9.
    EXPECT_EQ(l[12], "          -3 dB at:              45.1 and 134.9 deg.");
    EXPECT_EQ(l[15], "          Sidelobe bearing:      270.0 deg.");
}

TEST_F(PatternAnalysis, ElevationOverGroundGivesTheTakeoffAngle) {
    makePattern(
        "E", 1,
        [](int, float a) {
            // sin²(2a) peaks at 45 and 135 degrees with 6 dBi each. The floor of 1e-9 covers the
            // zeros at 0, 90 and 180 degrees.
            return static_cast<float>(
                6 +
                10 * std::log10(std::max(std::pow(std::sin(2 * a * 3.14159265 / 180), 2), 1e-9)));
        },
        0, 180, "R");
    const QStringList l = report(false);
    EXPECT_EQ(l[5], "          Elevation Pattern   Azimuth angle = 0 deg.");
    EXPECT_EQ(l[9], "          Takeoff angle:         45.0 deg.");
    // The six spaces after the colon match the padding of the front/back and front/side lines. The
    // front/sidelobe line has only two, so this check does not cover it.
    EXPECT_FALSE(l.join("\n").contains("ratio:      ")) << l.join("\n").toStdString();
}

TEST_F(PatternAnalysis, NoSidelobeAndNoBeamwidth) {
    // The gain falls steadily from 3 dBi at 0 to 1.2 dBi at 180 degrees and rises again. A drop of
    // 1.8 dB never reaches the -3 dB points, and there is no second peak.
    makePattern("A", 5,
                [](int, float a) { return a <= 180 ? 3.0f - a / 100 : 3.0f - (360 - a) / 100; });
    const QStringList l = report(false);
    EXPECT_EQ(l[11], "          Beamwidth:             Not able to calculate");
    EXPECT_EQ(l[13], "          Major sidelobe:        Less than -100 dBi, or unable to calculate");
    // The sidelobe line is the last one: without a sidelobe its angle and ratio lines are left
    // out.
    EXPECT_EQ(l.size(), 14);
}

// A recalled trace chosen for display is analysed instead, with its own frequency and title.
TEST_F(PatternAnalysis, SelectedRecalledTraceCarriesItsTitle) {
    makePattern("A", 1, threeLobes);
    Plot2DData& d = plot2DData();
    PlotTrace recalled;
    // Shares the samples of the trace built by makePattern but carries its own frequency, so 7.1
    // instead of 14.2 MHz in the report proves which trace was used.
    recalled.data = d.traces[0].data;
    recalled.info.Frequency = 7.1f;
    recalled.info.Step = 1;
    recalled.info.StartAngle = 0;
    recalled.info.StopAngle = 360;
    recalled.info.CutLetter = "A";
    recalled.info.Title = "Recalled beam";
    d.traces.push_back(recalled);
    // Index 1 is the trace just appended; index 0 is the current one.
    d.ActiveTrace = 1;
    d.MultTraceFieldName = "Total Field";
    d.MultTraceColumn = 1;

    // Stands in for the report window and keeps the text it is asked to show. The other calls give
    // neutral answers: no stored position, and a cancelled range request.
    struct Capture : ReportWindowPort {
        QString text;
        void ShowReportWindow(int32_t, bool, const QString& t, int32_t) override { text = t; }
        bool reportWindowPos(const QString&, int32_t& left, int32_t& top) override {
            left = top = -1;
            return false;
        }
        void setBusyPointer(bool) override {}
        void GetTableRange(QString&, bool& cancelled, float&, float&) override { cancelled = true; }
    } window;
    setReportWindowPort(&window);
    ReportPatternAnalysis(0, false);
    // The port must be cleared before the local window object goes out of scope, or a dangling
    // pointer would stay registered.
    setReportWindowPort(nullptr);
    const QStringList l = lines(window.text);
    // Guards the indexes below. The title pushes the frequency line from index 2 down to index 6.
    ASSERT_GT(l.size(), 6);
    EXPECT_TRUE(l[2].startsWith("Recalled beam")) << l[2].toStdString();
    EXPECT_EQ(l[6], "Frequency = 7.1 MHz");
}

}  // namespace

// Redraw times of the pattern plots: a 3D pattern at 1-degree steps (181 x 361 = 65,341 points)
// and a 2D plot with eight recalled traces. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/plot_bench [repetitions]
#include "common/plotsettings.h"
#include "common/settingsstore.h"
#include "model/description.h"
#include "model/fieldtypes.h"
#include "plot/plot2d.h"
#include "plot/plot3d.h"
#include "plot/plotfeed.h"
#include "plot/recalledtraces.h"
#include "plot/ui/plot2ddraw.h"
#include "plot/ui/plot3ddraw.h"
#include "plot/ui/plotsurface.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Radians per degree; dividing by it turns radians back into degrees.
constexpr double kDeg = 3.14159265358979 / 180.0;

// A smooth test pattern with one lobe peaking at azimuth 60, elevation 30. The angle a between the
// direction and the peak comes from the spherical law of cosines, and the gain falls as it grows:
// 8 at the peak, about 1.2 at 90 degrees off and -9 on the opposite side.
float lobeGain(float az, float el) {
    const double c = std::sin(el * kDeg) * std::sin(30 * kDeg) +
                     std::cos(el * kDeg) * std::cos(30 * kDeg) * std::cos((az - 60) * kDeg);
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    const double a = std::acos(std::clamp(c, -1.0, 1.0)) / kDeg;
    return static_cast<float>(8.0 * std::cos(a * kDeg * 0.5) - a / 20.0);
}

// A free-space pattern at 1-degree steps in plotting order.
void fill3D() {
    const float step = 1;
    // Each cut is a full circle whose last point, at 360 degrees, repeats the first to close it.
    // Since a cut covers both sides, 180 of them span the whole sphere.
    const int L = 361;
    const int K = 180;
    VArray<float, 3>& ff = calcResults().FarFieldPattern;
    ff.ReDim(0, L, 0, 20, 1, K);
    for (int j = 1; j <= K; ++j) {
        const float az = step * static_cast<float>(j - 1);
        for (int l = 1; l <= L; ++l) {
            const float gc = step * static_cast<float>(l - 1);
            float a = az;
            float e = gc;
            // Turns the angle along the circle into azimuth and elevation. Past the zenith the far
            // side begins, so 120 becomes elevation 60 at azimuth + 180; beyond 270 the circle is
            // back on the near side, and 300 becomes elevation -60.
            if (gc > 90 && gc <= 270) {
                a = az + 180;
                e = 180 - gc;
            } else if (gc > 270) {
                e = gc - 360;
            }
            const float g = lobeGain(a, e);
            // The first component holds the gain itself; the other nineteen lie 3 below it.
            for (int c = 1; c <= 20; ++c) {
                ff(l, c, j) = g - (c == 1 ? 0.0f : 3.0f);
            }
        }
    }
    DescRec& r = curDesc().DescRecord;
    r.GroundLetter = QStringLiteral("F");
    r.PlotTypeLetter = QStringLiteral("3");
    r.FieldsToPlot = 1;
    r.OuterRing = 1304.0f;
    patternView().ActiveStep = step;
    patternView().Is3D = true;
    BuildFieldTypeTable(0);
}

// Needs at least one repetition, as it divides by the count and reads the last element. One
// untimed call comes first so that one-time work stays out of the figures.
template <typename Fn>
void timeIt(const char* what, int reps, Fn fn) {
    using clock = std::chrono::steady_clock;
    fn();  // warm-up
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
    }
    // Sorting puts the maximum last and the median in the middle; for an even count the upper of
    // the two middle values is taken, the eleventh of 20.
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) {
        sum += m;
    }
    std::printf("%-44s mean %8.2f ms  median %8.2f ms  max %8.2f ms  (%d redraws)\n", what,
                sum / reps, ms[ms.size() / 2], ms.back(), reps);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, which keeps timeIt's precondition.
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    SetDefaultPlotTables(plotTables());
    InitTraceLineStyles();

    fill3D();
    LoadPlotDataFromResults();
    plot3DState().AxesShown = true;
    PlotView view3;
    view3.strTag = QStringLiteral("3");
    view3.plotImage = makePlotImage(800, 800);
    {
        // The block ends the surface's life before the timed redraws draw on the same view.
        PlotSurface s(&view3.plotImage);
        Layout3DPlot(s, false, 0, 9);
    }
    const Pattern3D p = CurrentPattern3D();
    int points = 0;
    for (const SliceId& id : EnumerateSlices3D(p.step, p.freeSpace)) {
        // Element (0, 0) of a slice trace holds its number of points; skipped slices add nothing.
        points +=
            id.skipped ? 0 : static_cast<int>(PatternSliceTrace(p, id.letter, id.index)(0, 0));
    }
    std::printf("3D pattern: %d cuts x %d points = %d pattern points; %d slice points drawn\n",
                calcResults().FarFieldPattern.UBound(3), calcResults().FarFieldPattern.UBound(1),
                181 * 361, points);
    timeIt("3D pattern, 1-degree steps, full redraw", reps, [&] { Redraw3DView(view3, false); });
    // Switched on after the first timing, so the difference between the two results is the cost of
    // the highlight.
    plot3DState().HighlightOn = true;
    MoveCursorTo3DMax(p);
    timeIt("3D pattern, 1-degree steps, with highlight", reps, [&] { Redraw3DView(view3, false); });

    // 2D: a 1-degree azimuth cut and eight recalled traces.
    resetPlot2DData();
    Plot2DData& d = plot2DData();
    d.FFResultsPresent = true;
    d.CutLetter = QStringLiteral("A");
    d.PatternStepDeg = 1;
    d.components = {PlotComponent{1, QStringLiteral("Total"), 8, 8}};
    // Turns the lobe by shift degrees and lowers it by shift / 20, so that the traces do not cover
    // one another: a shift of 20 peaks at azimuth 40 and lies 1 lower.
    auto makeTrace = [](float shift) {
        PlotTrace t;
        t.data.ReDim(0, 361, 0, 20);
        // Row 0 is the header: the point count in column 0 and each component's maximum in the
        // others. The maxima start far below the pattern so that the first real value replaces
        // them.
        t.data(0, 0) = 361;
        for (int c = 1; c <= 20; ++c) {
            t.data(0, c) = -100.99f;
        }
        for (int i = 1; i <= 361; ++i) {
            const float az = static_cast<float>(i - 1);
            t.data(i, 0) = az;
            for (int c = 1; c <= 20; ++c) {
                t.data(i, c) = lobeGain(az + shift, 10) - shift / 20;
                t.data(0, c) = std::max(t.data(0, c), t.data(i, c));
            }
        }
        t.info.CutLetter = QStringLiteral("A");
        t.info.GroundLetter = QStringLiteral("F");
        return t;
    };
    d.traces = {makeTrace(0)};
    for (int k = 1; k <= 8; ++k) {
        PlotTrace t = makeTrace(static_cast<float>(20 * k));
        t.info.FileName = QStringLiteral("trace%1.PF").arg(k);
        AddRecalledTrace(t);
    }
    PlotView view2;
    view2.strTag = QStringLiteral("2");
    view2.plotImage = makePlotImage(800, 800);
    view2.dataImage = makePlotImage(800, 160);
    // One untimed redraw with the first flag set; the timed ones below clear it and keep the other
    // flags.
    Redraw2DView(view2, true, true, false, true, false);
    timeIt("2D plot, primary and 8 recalled traces", reps,
           [&] { Redraw2DView(view2, false, true, false, true, false); });
    return 0;
}

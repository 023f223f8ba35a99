// Redraw and pick times of the antenna view on a wire mesh of 44,520 segments: 106 x 106 nodes
// joined by 22,260 wires of two segments. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/viewant_bench [repetitions]
#include "common/plotsettings.h"
#include "common/programend.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "platform/outsidelib.h"
#include "plot/ui/frmviewant.h"
#include "plot/viewantenna.h"
#include "state/resultstate.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never jumps when the system time is set, so the differences stay usable as
// durations; they come back as fractional milliseconds.
double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Rebuilds the current description as a flat square grid at height 5. Node indices run from 0 to
// 105, so with a step of 0.1 each side is 10.5 long, the figure main uses again for the mesh
// corners.
void makeMesh(bool join) {
    constexpr int nodes = 106;
    constexpr float step = 0.1f;
    resetCurDesc();
    Description& d = curDesc();
    d.DescRecord.Title = QStringLiteral("Mesh");
    d.DescRecord.UnitsLetter = "M";
    d.DescRecord.DiaUnitsLetter = "L";
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.FreqMHz = 14.0f;
    SetUnitFactors(d);
    const int n = 2 * nodes * (nodes - 1);
    // The wire arrays must have their full size before add writes into them. 2 * 106 * 105 gives
    // the 22,260 wires that the loops below fill exactly.
    DescArrayTools().ResizeWires(d, n, true);
    int w = 0;
    auto add = [&](float x1, float y1, float x2, float y2) {
        // Wires count from 1, so the index is raised before the first write.
        ++w;
        d.WireEnds(1, 1, w) = x1;
        d.WireEnds(2, 1, w) = y1;
        d.WireEnds(1, 2, w) = x2;
        d.WireEnds(2, 2, w) = y2;
        d.WireEnds(3, 1, w) = 5;
        d.WireEnds(3, 2, w) = 5;
        d.WireSegs(w) = 2;
        d.WireDia(w) = 0.002f;
        d.WireGauge(w) = -1;
        d.WireInsul(1, w) = 1;
        d.WireLossData(2, w) = 1;
    };
    for (int i = 0; i < nodes; ++i) {
        for (int j = 0; j + 1 < nodes; ++j) {
            // Each pass adds one wire along the second axis and its mirror along the first. For i
            // = 0, j = 0 these are (0, 0)-(0, 0.1) and (0, 0)-(0.1, 0), which share a node.
            add(i * step, j * step, i * step, (j + 1) * step);
            add(j * step, i * step, (j + 1) * step, i * step);
        }
    }
    if (join) {
        int32_t unmatched = 0;
        WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A word that is not a number reads as 0 and is raised to 1, so the list of times below has at
    // least one entry when its median and last element are taken.
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    SetDefaultPlotTables(plotTables());
    // The junction analysis loads its outside library from the program folder, one up.
    setLibraryFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    auto t0 = Clock::now();
    makeMesh(true);
    std::printf("mesh: %d wires, %d segments, joined in %.0f ms\n", curDesc().DescRecord.NWires,
                2 * curDesc().DescRecord.NWires, msSince(t0));

    FrmViewAnt w;
    w.picture().setFixedSize(1000, 800);
    w.show();
    app.processEvents();
    w.RedrawViewAntenna();
    // Currents of a run on every segment, so that the current traces are drawn too.
    {
        const Description& d = curDesc();
        VArray<CplxSng, 1>& c = calcResults().SegmentCurrents;
        // The upper bound comes from the segment range of the last wire, so the array covers the
        // segments of the whole mesh.
        c.ReDim(1, d.WireSegRange(2, d.DescRecord.NWires));
        for (int32_t i = 1; i <= c.UBound(1); ++i) {
            // The real part climbs from 0 to 96/97 and starts again, so neighbouring segments
            // differ: segment 96 gets 96/97, segment 97 gets 0.
            c(i) = CplxSng{static_cast<float>(i % 97) / 97.0f, 0.25f};
        }
        changeState().DescChangeLevel = 0;
    }
    // The three flag sets are 1, 81 and 3. The label below tests for 1 first and then for bit 1,
    // so 81 falls through to the last text.
    for (const int flags : {(1 << 0), (1 << 0) | (1 << 4) | (1 << 6), (1 << 0) | (1 << 1)}) {
        VAShowFlags() = flags;
        std::vector<double> times;
        for (int r = 0; r < reps; ++r) {
            // The view turns a little before each draw, so successive passes do not repeat the
            // same picture. The trigonometry has to be refreshed after the angle changes and
            // before drawing.
            viewAngles().ViewAzimuth += 0.05f;
            UpdateViewTrig();
            w.drawPicture();
            times.push_back(w.drawMillis());
        }
        // Sorting puts the median in the middle and the maximum at the back. With 10 repetitions
        // index 5 is taken, the upper of the two middle times.
        std::sort(times.begin(), times.end());
        std::printf("redraw (%s): median %.1f ms, max %.1f ms over %d\n",
                    flags == 1         ? "wires and axes"
                    : (flags & 2) != 0 ? "wires, axes and currents"
                                       : "with segment dots, junctions and numbers",
                    times[times.size() / 2], times.back(), reps);
    }

    // Picks at random mouse points over the picture, as mouse moves would ask.
    std::mt19937 rng(3);
    // The ranges are the fixed picture size set above, and the constant seed repeats the same
    // points from run to run of one build.
    std::uniform_real_distribution<double> px(0, 1000), py(0, 800);
    constexpr int picks = 20000;
    int found = 0;
    t0 = Clock::now();
    for (int k = 0; k < picks; ++k) {
        found += w.picker().pick(px(rng), py(rng), 6.0) > 0 ? 1 : 0;
    }
    const double perPick = msSince(t0) / picks;
    std::printf("pick: %.4f ms per mouse point (%d of %d found a wire)\n", perPick, found, picks);

    // The worst case: every mouse point over the mesh, where the cells are crowded.
    int x0 = 1 << 30, x1 = -(1 << 30), y0 = 1 << 30, y1 = -(1 << 30);
    // Projects the four mesh corners and takes their bounding box in pixels. The limits start
    // inverted, so the first corner sets both ends of each range.
    for (const float cx : {0.0f, 10.5f}) {
        for (const float cy : {0.0f, 10.5f}) {
            const PixelPoint c = ProjectPoint({cx, cy, 5}, false);
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
    }
    std::uniform_real_distribution<double> mx(x0, x1), my(y0, y1);
    found = 0;
    t0 = Clock::now();
    for (int k = 0; k < picks; ++k) {
        found += w.picker().pick(mx(rng), my(rng), 6.0) > 0 ? 1 : 0;
    }
    std::printf("pick over the mesh: %.4f ms per mouse point (%d of %d found a wire)\n",
                msSince(t0) / picks, found, picks);

    // The same with a scan over every wire, for comparison.
    const Description& d = curDesc();
    t0 = Clock::now();
    // Far fewer points than for the picker: one scan already projects 44,520 wire ends and
    // measures 22,260 distances.
    constexpr int scans = 200;
    for (int k = 0; k < scans; ++k) {
        const double x = px(rng), y = py(rng);
        // Starts at the same 6.0 that the picks above pass in, so a wire farther away does not
        // change the result.
        double best = 6.0;
        for (int i = 1; i <= d.DescRecord.NWires; ++i) {
            const PixelPoint a = ProjectPoint(
                {d.WireEnds(1, 1, i), d.WireEnds(2, 1, i), d.WireEnds(3, 1, i)}, false);
            const PixelPoint b = ProjectPoint(
                {d.WireEnds(1, 2, i), d.WireEnds(2, 2, i), d.WireEnds(3, 2, i)}, false);
            best = std::min(best, PixelDistanceToLine(x, y, a.x, a.y, b.x, b.y));
        }
        (void)best;
    }
    std::printf("full scan instead: %.3f ms per mouse point\n", msSince(t0) / scans);
    return 0;
}

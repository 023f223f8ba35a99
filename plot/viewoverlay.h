#pragma once

#include "common/helperlib.h"
#include "common/varray.h"
#include "plot/plotlayout.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

struct Description;

// What the antenna view draws on top of the wires after a run: the current distribution along
// every wire, the 2-D pattern cut, the two-port items and the data panel's texts. Geometry only
// (model points); the window projects and draws them.

// |I| of each absolute segment 1..n over the largest, which is at least 1e-10 (all zero currents
// leave every value 0).
struct NormalisedCurrents {
    std::vector<float> norm;  // index 0 unused
    float maxCurrent = 1e-10f;
    bool ready = false;
};
NormalisedCurrents NormaliseCurrents(const VArray<CplxSng, 1>& currents, int32_t segments);

// The current at end e of wire w, interpolated to the junction (0 at an open end).
CplxSng WireEndCurrent(const Description& d, const VArray<CplxSng, 1>& currents, int e, int w);

// The two offset directions of a wire's current trace, each of length scale: up in the wire's
// vertical plane, and horizontal (a vertical wire: -x and +y).
std::array<Point3, 2> CurrentOffsetAxes(const Description& d, int w, float scale);

// The trace of wire w: end 1, the centre of each segment, end 2. phase draws the phasor (real
// along the first axis, imaginary along the second), else the magnitude along the first. The
// absolute segments of the wire come from WireSegRange.
std::vector<Point3> CurrentTracePoints(const Description& d, const VArray<CplxSng, 1>& currents,
                                       float maxCurrent, int w, bool phase,
                                       const std::array<Point3, 2>& axes);

// The phase markers of wire w: the centre of its middle segment and the two marker ends (the
// imaginary axis, drawn dotted, then the real one).
std::array<Point3, 3> PhaseMarkerPoints(const Description& d, int w,
                                        const std::array<Point3, 2>& axes, float currentZoom);

// Point at fraction (seg - q) / segments from end 1: q 0.5 centre, 1 start, 0 end of segment seg.
Point3 PointOnWire(const Description& d, int w, int seg, int mode);

// 0 no overlay, 1 outline, 2 semi-solid.
struct OverlayInputs {
    bool traceView = false;
    bool resultsPresent = false;
    bool result3D = false;
    bool sliceHighlighted = false;
    bool optionOn = false;
    bool semiSolid = false;
};
int32_t PatternOverlayMode(const OverlayInputs& in);

// Indexes (1-based) of the points the semi-solid overlay's spokes reach: one per 10 degrees of the
// range, and the last point.
std::vector<int32_t> OverlaySpokes(int32_t points, float startAngle, float stopAngle);

// A two-port item as the view marks it: its letter at the middle of its two ports, or at its one
// placed port with a connector towards the other's label ("3V" for virtual segment 3, "S" or "O"
// for a shorted or open stub).
struct TwoPortMark {
    int32_t type = 0;
    int32_t item = 0;
    QString letter;
    bool present[2] = {false, false};
    Point3 port[2];
    QString label;  // only with exactly one port present
};
std::vector<TwoPortMark> TwoPortMarks(const Description& d);

// The model point of an item end: k extra segments plus the actual position on the used wire.
Point3 ItemEndPoint(const Description& d, int type, int item, int end, int k);

// The data panel of the last selected wire (0 none): five rows of label and value.
std::array<std::array<QString, 2>, 5> ViewDataPanelCells(const Description& d, int32_t wire);

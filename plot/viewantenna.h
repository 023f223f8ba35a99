#pragma once

#include "plot/plotlayout.h"

#include <cstdint>
#include <vector>

struct Description;

// The antenna view's geometric state: extent of the wires, centring, move, zoom and the picture
// layout. It outlives the window so that a reopened view keeps its angles, zoom and move.
struct ViewAntState {
    Point3 VACentre;
    float VAMaxDistOrigin = 0;
    float VAMaxDistCentre = 0;
    float VAExtent = 1;
    float VAUnit = 0.02f;
    float VAMoveUnit = 0.04f;
    float VAZoomIndex = 0;
    float VADisplayZoom = 1;
    bool VACentreImage = false;
    Point3 VAMoveCentred, VAMoveFree;
    float VAZoomCentred = 1, VAZoomFree = 1;
    Point3 VAOffset;
    double VAScaleX = 1, VAScaleY = 1;
    int32_t VAOriginX = 0, VAOriginY = 0;
    bool VAViewInitialised = false;
    // Scale of the drawn currents, 1.1 ^ the current bar; the largest current is drawn
    // VACurrentZoom x 5 x VAUnit from its wire.
    float VACurrentZoom = 1;
    bool VAPatternSemiSolid = false;
    int32_t VAWireNumberPos = 0;  // 0 centred on the wire, 1 beside it
};
ViewAntState& viewAntState();
void resetViewAntState();

// End e of wire w, and the point at fraction f of the way from end 1 to end 2.
Point3 WireEndPoint(const Description& d, int e, int w);
Point3 PointAlongWire(const Description& d, int w, double f);

// A slot of the junction ring, 0 where the ring is not built for the wire yet.
int32_t ViewWireConn(const Description& d, int slot, int end, int wire);

inline constexpr float kVAZoomMax = 49.0f;
inline constexpr float kVAZoomMin = -21.0f;

// Bounding box, centre and largest distances of the counted wires: wires of more than one
// segment or with a joined end; all wires when none counts.
void MeasureViewWires(const Description& d);
// Sets VAExtent, VAUnit and VAMoveUnit; false when the extent is below 1e-10 (nothing to show).
bool ComputeViewExtent();
// Pixels per metre and the origin pixel for a picture of w x h pixels: the extent fills the
// smaller side.
void LayoutViewAntenna(int w, int h);
// VAOffset from the centring mode; with setZoom also the display zoom stored for the mode.
void ApplyViewOffset(bool setZoom);
void ApplyDisplayZoom();
// Keys 107/187 zoom in, 109/189 out, one index step within the limits; false for other keys.
bool ZoomByKey(int keyCode);
// resetAll: angles, zoom, move, centring and the current scale; resetPosition: zoom and move
// only.
void ResetView(bool resetAll, bool resetPosition);

// The move bars (x, y, z): 640 bar steps are VAMoveUnit of model distance.
inline constexpr int32_t kVAMoveBarLimit = 32000;
// One component of the move vector of the current centring mode from its bar's value; a move
// below half a bar step at the display zoom snaps to 0 unless a drag sets it.
void SetMoveComponent(int axis, int32_t barValue, bool dragging);
// The bar value of a model distance, clamped to the bar's range.
int32_t MoveBarValue(float distance);
// The bars' small and large steps at the display zoom: one small step moves the picture by
// VAMoveUnit on screen.
void MoveBarSteps(int32_t& smallStep, int32_t& largeStep);

struct PixelPoint {
    int32_t x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};
// A model point to its pixel; isDirection draws about the origin pixel without move or zoom.
PixelPoint ProjectPoint(const Point3& p, bool isDirection);
// A pixel back to the model point on the view plane through the picture's centre (the point
// that projects to it with depth 0 along the line of sight).
Point3 UnprojectPixel(double px, double py);
// A pixel displacement as a model displacement along axis 1..3 (least-squares fit).
Point3 ScreenToAxis(double dx, double dy, int axis);

// Nearest wire under the mouse. The projected wires are binned into a grid of screen cells, so a
// pick looks only at the wires crossing the cells near the mouse.
class WirePicker {
public:
    // Projects every wire of d with the current view state.
    void build(const Description& d, int width, int height);
    // The wire (1..n) whose drawn line passes nearest (x, y) within maxDist pixels, else 0.
    int32_t pick(double x, double y, double maxDist) const;
    int32_t wireCount() const { return static_cast<int32_t>(m_ends.size()); }

private:
    struct Ends {
        float x1, y1, x2, y2;
    };
    std::vector<Ends> m_ends;
    std::vector<int32_t> m_cellStart;  // per cell, the start in m_cellWires (one past: next)
    std::vector<int32_t> m_cellWires;
    double m_x0 = 0, m_y0 = 0, m_cell = 16;
    int m_cols = 0, m_rows = 0;
};

// Distance from (x, y) to the segment (x1, y1)-(x2, y2), in pixels.
double PixelDistanceToLine(double x, double y, double x1, double y1, double x2, double y2);

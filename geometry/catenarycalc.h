#pragma once

#include "common/varray.h"
#include "geometry/createports.h"

#include <QString>

#include <array>
#include <cstdint>

// A catenary hanging between two points, cut into straight wires of equal arc length. The curve
// is solved by the catenary library (catenarylib.h) for one shape case: 1 height P2 at
// horizontal distance P1 from end 1, 2 sag P2 there, 3 total length P1, 4 height P1 of the
// lowest point, 5 largest sag P1, 6 sag P1 at mid-span. Lengths in metres, z is up. An object
// keeps no state between calls.
class CatenaryCalc {
public:
    // ends: (axis 1..3, end 1..2), 32-bit floats.
    using Ends = VArray<float, 2>;

    // The catenary tool (creation code 40): the dialog, the wires added (in place of wire r when
    // replacing). changed: item references were moved. newCount: wires added.
    void RunCreateCatenary(bool& changed, bool& cancel, int32_t& newCount);

    // code 0 wires computed (wires re-created (3, 2, n)), 1 no convergence, 2 the height
    // continuation ran out, -2 a wire end at or below a real ground; a non-zero code has shown
    // its message.
    void CalcCatenaryWires(const Ends& ends, int32_t n, int32_t shapeCase, float P1, float P2,
                           const QString& ground, VArray<float, 3>& wires, int32_t& code,
                           QString& message, QString& report, int32_t& iterations,
                           int32_t& extraTries, int32_t& heightPasses);

    // 0 valid, else the code of the first failing shape test and its message.
    void CheckCatenarySpec(const Ends& ends, int32_t shapeCase, float P1, float P2, int32_t& code,
                           QString& message);

    // status 0 solved, 1 not converged, 2 continuation exhausted. Heights and P values in
    // metres; a, x0 (from X1) and c come back in metres.
    void SolveCatenary(double X1, double X2, double Y1, double Y2, int32_t shapeCase, double P1,
                       double P2, double& a, double& x0, double& c, std::array<double, 2>& res,
                       int32_t maxIter, int32_t maxTries, double tol, int32_t& status,
                       int32_t& iterations, int32_t& extraTries, int32_t& heightPasses,
                       double& aStart, double& x0Start);

    // points: (1 horizontal, 2 height; end 1..2; piece 1..n) in the span plane.
    void MakeCatenaryPoints(double X1, double X2, double Y1, double Y2, double a, double x0,
                            double c, int32_t n, VArray<double, 3>& points);
    // X1 = 0, X2 = the horizontal distance D, Y1, Y2 the end heights.
    void GetSpanGeometry(const Ends& ends, double& X1, double& X2, double& Y1, double& Y2);
    void PointsToWires(const VArray<double, 3>& points, const Ends& ends, VArray<float, 3>& wires);

    static double CatenaryHeight(double a, double x0, double c, double s);
    static double LinearInterp(double s, double s1, double s2, double h1, double h2);
    static double CatenaryArcLength(double s1, double s2, double a, double x0);
    static double ClampValue(double v, double lo, double hi);
    static double SngToDblExact(float v);
    static double Sinh(double v);
    static double Cosh(double v);
    static double ArcSinh(double v);

private:
    void NormaliseSpan(double& X1, double& X2, double& Y1, double& Y2, double& P1, double& P2);
    void DenormaliseSpan(double& X1, double& X2, double& Y1, double& Y2, double& P1, double& P2,
                         double& a, double& x0, double& c, std::array<double, 2>& res);

    double m_span = 1;
    double m_offset = 0;
};

// The Create Catenary dialog's remembered values ("CatVals") and its defaults.
// partial: only the ends (0), the diameter and the segments (of the last wire).
void SetCatenaryDefaults(CatenaryDialogValues& v, bool partial);
// replace comes back with item 14; the wire number stays only when it names a wire.
void LoadCatVals(CatenaryDialogValues& v, bool& replace);
void SaveCatVals(const CatenaryDialogValues& v, bool replace);
// With replace and a wire that exists: its ends, segments and diameter; with replace and no such
// wire: the partial defaults.
void LoadReplacedWire(CatenaryDialogValues& v, bool replace, int32_t wire);

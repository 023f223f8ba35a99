/*
 * Turns helix card values into straight wires and rearranges one helix field layout into another.
 * Both generators fill ends(coordinate, end, wire) with n wires laid end to end, rising from z =
 * 0. They check their input before redimensioning the output, so a false return leaves the
 * caller's arrays as they were. The spiral generator also gives a diameter for each wire; the
 * NEC-2 one gives positions only.
 */
#include "common/helperlib.h"
#include "nec/necdecktranslator.h"

#include <cmath>

void NecDeckTranslator::ConvertGHLayout(VArray<float, 1>& v, int32_t& status) {
    status = 0;
    // Fields that fail this test stay unconverted. Bit 15 then marks the refusal, and bits 0 and 1
    // tell a zero v(4) from a nonzero one, so test bit 15 before reading them as the notes set
    // below.
    if (v(4) != 0.0f && v(2) > 0.0f && v(3) != 0.0f && v(4) >= 0.0f && v(5) > 0.0f && v(7) > 0.0f) {
        if (v(8) != 0.0f && v(8) != v(7)) {
            SetBit(status, 0);
        }
        if (v(6) != 0.0f && v(6) != v(5) && v(9) == 0.0f) {
            SetBit(status, 1);
        }
        // Length over spacing gives signed turns: v(4) = 2 and v(3) = -0.5 become -4 turns and,
        // through the sign test, a length of -2.
        v(3) = std::fabs(v(4)) / v(3);
        if (v(3) < 0.0f) {
            v(4) = -v(4);
        }
        // The order matters: v(7) is saved before it is overwritten, and v(8) then receives the
        // old v(6).
        v(9) = v(7);
        v(7) = v(6);
        v(6) = v(5);
        v(8) = v(7);
        return;
    }
    SetBit(status, 15);
    SetBit(status, v(4) != 0.0f ? 1 : 0);
}

bool NecDeckTranslator::GenerateSpiralHelix(float length, float radius1, float wireRadius1,
                                            int32_t n, float turns, float snapTol,
                                            VArray<double, 3>& ends, VArray<double, 1>& dias,
                                            float radius2, float wireRadius2, bool archimedean) {
    const double hl = SngToDbl(length);
    const double a1 = SngToDbl(radius1);
    double a2 = SngToDbl(radius2);
    const double wr1 = SngToDbl(wireRadius1);
    double wr2 = SngToDbl(wireRadius2);
    double nTurns = SngToDbl(turns);
    if (!std::isfinite(hl) || !std::isfinite(a1) || !std::isfinite(a2) || !std::isfinite(wr1) ||
        !std::isfinite(wr2) || !std::isfinite(nTurns)) {
        return false;
    }
    const double sense = nTurns < 0 ? -1.0 : 1.0;
    nTurns = std::fabs(nTurns);
    // Zero means "same as the start", so a spiral cannot be asked to end at radius 0.
    if (a2 == 0.0) {
        a2 = a1;
    }
    if (wr2 == 0.0) {
        wr2 = wr1;
    }
    // Inputs the generator would divide by zero with (or take roots of negatives of).
    if (n < 1 || nTurns == 0.0 || !(wr1 > 0.0) || !(wr2 > 0.0) ||
        (!archimedean && (!(a1 > 0.0) || !(a2 > 0.0)))) {
        return false;
    }
    const double m = 6.28318530717958 * nTurns;
    const double delta = m / n;
    // There are n - 1 steps between n wires, so the last gets exactly the end radius: 1 to 4 over
    // 3 wires gives q = 2 and radii 1, 2, 4.
    const double q = n > 1 ? std::pow(wr2 / wr1, 1.0 / (n - 1)) : 1.0;
    double w = 0.0;
    double v = 0.0;
    bool nearConstant = false;
    if (archimedean) {
        w = (a2 - a1) / m;
    } else {
        w = std::pow(a2 / a1, 1.0 / m);
        // As w nears 1, a2 / a1 - 1 goes to zero and the division breaks down; a first-order
        // expansion in w - 1 replaces it in the loop.
        if (std::fabs(w - 1.0) > 0.02) {
            v = hl / (a2 / a1 - 1.0);
        } else {
            nearConstant = true;
        }
    }
    ends.ReDim(1, 3, 1, 2, 1, n);
    dias.ReDim(1, n);
    double phi = 0.0;
    double px = a1;
    double py = 0.0;
    double pz = 0.0;
    double dia = 2.0 * wr1;
    for (int i = 1; i <= n; ++i) {
        phi += delta;
        double r = 0.0;
        double z = 0.0;
        // The last end is set directly, so rounding in the summed angle cannot shift its radius or
        // height.
        if (i == n) {
            r = a2;
            z = hl;
        } else if (archimedean) {
            r = a1 + w * phi;
            z = hl * phi / m;
        } else {
            r = a1 * std::pow(w, phi);
            z = nearConstant ? hl * (phi / m) * (1.0 + 0.5 * (w - 1.0) * (phi - m))
                             : v * (std::pow(w, phi) - 1.0);
        }
        const double x = r * SnapCos(phi, snapTol);
        const double y = sense * r * SnapSin(phi, snapTol);
        ends(1, 1, i) = px;
        ends(2, 1, i) = py;
        ends(3, 1, i) = pz;
        ends(1, 2, i) = x;
        ends(2, 2, i) = y;
        ends(3, 2, i) = z;
        dias(i) = dia;
        dia *= q;
        px = x;
        py = y;
        pz = z;
    }
    return true;
}

bool NecDeckTranslator::GenerateNec2Helix(float length, float radiusX1, int32_t n, float snapTol,
                                          VArray<double, 3>& ends, float spacing, float radiusX2,
                                          float radiusY1, float radiusY2) {
    // As NEC-2 builds it: a constant radius defaults the y radius to the x radius, a tapering one
    // defaults the y radius at the end.
    if (radiusX1 == radiusX2) {
        radiusY1 = radiusY1 == 0.0f ? radiusX1 : radiusY1;
        // With a constant x radius, a given end y radius is overridden.
        radiusY2 = radiusY1;
    } else if (radiusY2 == 0.0f) {
        radiusY2 = radiusX2;
    }
    // A negative length winds the other way by exchanging x and y, so that the helix starts on the
    // y axis; a negative spacing turns the angle back.
    const bool exchange = length < 0.0f;
    const double len = std::fabs(SngToDbl(length));
    const double s = SngToDbl(spacing);
    const double rx1 = SngToDbl(radiusX1);
    const double rx2 = SngToDbl(radiusX2);
    const double ry1 = SngToDbl(radiusY1);
    const double ry2 = SngToDbl(radiusY2);
    // Wires per turn n S / L: a helix needs a length and a spacing.
    if (n < 1 || !(len > 0.0) || s == 0.0 || !std::isfinite(len) || !std::isfinite(s)) {
        return false;
    }
    // For n = 20, spacing 0.5 and length 2 this is 5 wires per turn, hence 4 turns.
    const double perTurn = n * s / len;
    const double dz = len / n;
    ends.ReDim(1, 3, 1, 2, 1, n);
    double z1 = 0.0;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) {
            z1 += dz;
        }
        const double zs[2] = {z1, z1 + dz};
        for (int e = 1; e <= 2; ++e) {
            // End 2 of wire i and end 1 of wire i + 1 share the same k, so their coordinates match
            // exactly and the wires join.
            const int k = i + e - 2;
            const double t = static_cast<double>(k) / n;
            const double a = k * 6.28318530717958 / perTurn;
            const double x = SnapCos(a, snapTol) * (rx1 + t * (rx2 - rx1));
            const double y = SnapSin(a, snapTol) * (ry1 + t * (ry2 - ry1));
            ends(1, e, i) = exchange ? y : x;
            ends(2, e, i) = exchange ? x : y;
            ends(3, e, i) = zs[e - 1];
        }
    }
    return true;
}

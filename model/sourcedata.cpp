/*
 * Turns the engine's result tables and the current description into the voltage, current,
 * impedance and power of one source or load, and sums the source powers into the result state.
 * GetSourceLoadData does the central work: it takes the value set in the description, fetches the
 * computed counterpart through small helpers that give zero when a table has no entry, and derives
 * the rest. ComputeTotalSourcePower calls it for each source, so the result tables must be filled
 * first. In Trace View mode a file-wide record stands in for the tables.
 */
#include "model/sourcedata.h"

#include "common/enginecaps.h"
#include "common/mathhelpers.h"
#include "common/shellstate.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/upkeep.h"
#include "state/resultstate.h"

#include <cmath>

namespace {

TraceViewSourceValues g_traceView;

// The whole string must be one letter of the set, in either case; an empty or longer string
// matches nothing.
bool letterIn(const QString& letter, const char* set) {
    for (const char* c = set; *c != '\0'; ++c) {
        if (letter.compare(QString(QLatin1Char(*c)), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}
Polar toPolar(Cplx z) {
    return CplxToPolar(z);
}
Cplx fromPolarDeg(double mag, double angDeg) {
    return PolarToRect(Polar{mag, angDeg}, kDegToRad);
}
// A missing table or entry reads as 0, so a voltage source without a result counts as carrying no
// current.
Cplx sourceResult(int32_t item) {
    const VArray<Cplx, 1>& r = calcResults().SourceResults;
    return r.isAllocated() && item >= r.LBound(1) && item <= r.UBound(1) ? r(item) : Cplx{};
}
Polar loadResult(int32_t item) {
    const VArray<Polar, 1>& r = calcResults().LoadResults;
    return r.isAllocated() && item >= r.LBound(1) && item <= r.UBound(1) ? r(item) : Polar{};
}
Polar segmentCurrent(int32_t seg) {
    const VArray<CplxSng, 1>& c = calcResults().SegmentCurrents;
    if (!c.isAllocated() || seg < c.LBound(1) || seg > c.UBound(1)) {
        return Polar{};
    }
    return CplxToPolar(CplxSngToDbl(c(seg)));
}
// Callers pass sums and differences of angles, so the phase is wrapped here: 170 + 30 comes out as
// -160.
PolarSng toSng(double mag, double ang) {
    return PolarSng{static_cast<float>(mag), static_cast<float>(WrapAngle180(ang))};
}

}  // namespace

TraceViewSourceValues& traceViewSourceValues() {
    return g_traceView;
}
void GetSourceLoadData(int32_t item, int32_t kind, PolarSng& voltage, PolarSng& current,
                       float& resistance, float& reactance, double& power) {
    // Voltage, current and power keep whatever the caller put there, so they need a value before
    // the call.
    if (shellState().TraceViewMode) {
        resistance = g_traceView.R;
        reactance = g_traceView.X;
        return;
    }
    const Description& d = curDesc();
    if (kind == reportkind::SourceData) {
        const SrcVal sv = d.SrcValue(item);
        const Cplx a = fromPolarDeg(sv.Amp, sv.Phase);
        const Cplx e = sourceResult(item);
        // Real part of one value times the conjugate of the other. It is symmetric, so it holds
        // whichever of the two is the current.
        power = a.re * e.re + a.im * e.im;
        // The type decides which of a (set) and e (computed) is the current. A type in neither
        // group gets a power but leaves the other outputs as passed in.
        const QString type = d.SrcType(item);
        if (letterIn(type, "IJ")) {
            const Polar pe = toPolar(e);
            const Polar pa = toPolar(a);
            voltage = toSng(pe.mag, pe.ang);
            current = toSng(pa.mag, pa.ang);
            const double a2 = a.re * a.re + a.im * a.im;
            if (pa.mag < 1e-10) {
                resistance = 1e10f;
                reactance = 1e10f;
            } else {
                // Z = e / a, expanded as e times the conjugate of a over |a|^2. With a = 2 and e =
                // 100 + j50, power is 200, R is 200 / 4 = 50 and X is 100 / 4 = 25.
                resistance = static_cast<float>(power / a2);
                reactance = static_cast<float>((e.im * a.re - e.re * a.im) / a2);
            }
        } else if (letterIn(type, "VWD")) {
            const Polar pe = toPolar(e);
            const Polar pa = toPolar(a);
            voltage = toSng(pa.mag, pa.ang);
            current = toSng(pe.mag, pe.ang);
            const double e2 = e.re * e.re + e.im * e.im;
            if (pe.mag < 1e-10) {
                resistance = 1e10f;
                reactance = 1e10f;
            } else {
                // The same quotient with the roles swapped, a / e, because here the computed value
                // is the current.
                resistance = static_cast<float>(power / e2);
                reactance = static_cast<float>((a.im * e.re - e.im * a.re) / e2);
            }
        }
        return;
    }
    const ZVal z = d.LoadZ(item);
    const Polar pz = RectToPolar(SngToDbl(z.R), SngToDbl(z.X));
    Polar v;
    Polar c;
    if (d.LoadConn(item).compare(QStringLiteral("P"), Qt::CaseInsensitive) == 0) {
        v = loadResult(item);
        if (static_cast<float>(pz.mag) < 1e-10f) {
            c = Polar{v.mag / 1e-10, v.ang};
            const double mag = pz.mag * c.mag;
            v = Polar{mag, mag == 0.0 ? 180.0 : pz.ang + v.ang};
        } else {
            c = Polar{v.mag / pz.mag, v.ang - pz.ang};
        }
    } else {
        // The load table holds the current for this engine kind; otherwise the current is that of
        // the segment the load sits on.
        if (engineState().CurCEIsNEC5 && d.DescRecord.NLoads > 0) {
            c = loadResult(item);
        } else {
            const float seg = d.ObjPos(objtype::Load, objfield::AbsSeg, 1, item);
            // The range test comes first because converting NaN or an oversized float to an
            // integer is undefined.
            c = std::isfinite(seg) && std::fabs(seg) < 2e9f
                    ? segmentCurrent(static_cast<int32_t>(seg))
                    : Polar{};
        }
        v = Polar{pz.mag * c.mag, pz.ang + c.ang};
    }
    power = c.mag * c.mag * SngToDbl(z.R);
    resistance = z.R;
    reactance = z.X;
    voltage = toSng(v.mag, v.ang);
    current = toSng(c.mag, c.ang);
}
float PlaneWaveRefPower() {
    const Description& d = curDesc();
    // Missing plane wave elements read as 0, which makes the reference power 0.
    auto pw = [&](int i) {
        return d.PlaneWave.isAllocated() && i <= d.PlaneWave.UBound(1) ? d.PlaneWave(i) : 0.0f;
    };
    const double ar = static_cast<int32_t>(pw(1)) == 1 ? 0.0 : pw(5);
    const double wa = static_cast<double>(d.Wavelength) * pw(6);
    // For a wavelength of 10, amplitude 1 and a linear wave this is 100 / 376.7303, about 0.265;
    // an axial ratio of 1 doubles it.
    return static_cast<float>(wa * wa * (ar * ar + 1.0) / 376.7303);
}
void ComputeTotalSourcePower(bool& noPower) {
    const Description& d = curDesc();
    double total = 0;
    if (d.SourceKind == 1) {
        total = PlaneWaveRefPower();
    } else {
        for (int32_t i = 1; i <= d.DescRecord.NSources; ++i) {
            PolarSng v;
            PolarSng c;
            float r = 0;
            float x = 0;
            double p = 0;
            GetSourceLoadData(i, reportkind::SourceData, v, c, r, x, p);
            total += p;
        }
    }
    calcResults().TotalSrcPower = static_cast<float>(total);
    // The sum is signed, so sources that absorb power reduce it, and a negative total also counts
    // as no power.
    noPower = calcResults().TotalSrcPower < 1e-20f;
}
float ClampDb(float value) {
    return value < -99.99f ? -99.99f : (value > 99.99f ? 99.99f : value);
}

#pragma once

#include "common/helperlib.h"
#include "common/varray.h"
#include "model/description.h"

#include <cstdint>

// Short-circuit admittance parameters (siemens) of the description's two-port items and the
// admittance of parallel loads, as the engines take them. Both port currents flow into the
// network: I1 = Y11 V1 + Y12 V2, I2 = Y12 V1 + Y22 V2 (reciprocal, Y21 = Y12).
//
// Stored 32-bit values are widened through their decimal text (SngToDbl) before use. A division
// by zero raises error 11 and a result beyond the double range error 6; the results are then left
// as they were.

// Ideal transformer of impedance ratio |Z2| / Z1 (polarity from the sign of Z2) with a resistance
// of 2 scale Z1 in series with port 1.
void CalcXfmrYParams(float Z1, float Z2, double scale, Cplx& Y11, Cplx& Y12, Cplx& Y22);

// The stored parameters of network n, Y12 negated when its orientation (field 7) is -1.
void GetNetworkYParams(int32_t n, const VArray<float, 2>& NetY, Cplx& Y11, Cplx& Y12, Cplx& Y22);

// Admittance of a parallel load; (1 / tiny, 0) for an impedance of magnitude below tiny.
Cplx CalcLoadAdmittance(ZVal z, float tiny);

// Transmission line n between its two ends, with a short across an end that is a shorted stub end
// (shortedEnd 1 or 2, 0 none). Every nonzero part is held between limit and 1 / limit.
void CalcTLYParams(int32_t n, const VArray<float, 2>& TLData, float freqMHz, int32_t wireCount,
                   float wavelength, const VArray<float, 3>& WireEnds,
                   const VArray<int32_t, 2>& WireSegRange, const VArray<int32_t, 1>& WireSegs,
                   const VArray<float, 4>& ObjPos, Cplx& Y11, Cplx& Y12, Cplx& Y22, float limit,
                   int32_t shortedEnd);

// L network n: the series branch between the ports, the shunt branch across port 2. Tiny branch
// values are floored and extreme ratios limited so that the parameters stay finite; the limits
// are wider for engines computing in double precision.
void CalcLNetYParams(int32_t n, const VArray<ZVal, 2>& LNetZ, Cplx& Y11, Cplx& Y12, Cplx& Y22,
                     bool dblPrecision);

// A uniform transmission line. Lossless lines use the closed form; a lossy line has its loss as
// series resistance, scaled with the square root of frequency from the loss frequency.
class TLTwoPort {
public:
    // loss in dB per metre, length in metres, frequencies in MHz; shunt1 and shunt2 are added
    // across ports 1 and 2; reversed (a crossed line) negates Y12. tiny 0 means 1e-10.
    void CalcLineYParams(double loss, double velocityFactor, double Z0, double length,
                         double freqMHz, bool reversed, Cplx& Y11, Cplx& Y12, Cplx& Y22,
                         double lossFreqMHz, Cplx shunt1, Cplx shunt2, double tiny);
    double LossFreqRatio(double lossFreqMHz, double freqMHz, double tiny);
    Cplx PropagationConst(double loss, double velocityFactor, double freqMHz, double lossFreqMHz,
                          double tiny1, double tiny2);
    Cplx CharImpedance(double Z0, double velocityFactor, double freqMHz, Cplx gamma, double tiny);
    Cplx CplxSinh(Cplx z);
    Cplx CplxCosh(Cplx z);
    Cplx CplxMul(Cplx a, Cplx b);
    Cplx CplxNeg(Cplx a);
    Cplx CplxRecip(Cplx z, double tiny);
    double AngularFreq(double freqMHz);
};

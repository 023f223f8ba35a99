#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Ground-data files of the own engines, the electrical constants of the ground and the
// near-field point counts of the run.

struct GroundConstants {
    std::array<float, 2> impedance{};    // ohms, degrees
    std::array<float, 2> epsC{};         // complex relative permittivity (real, imaginary)
    std::array<float, 2> epsPolar{};     // |epsC|, arg in degrees
    std::array<float, 2> propagation{};  // attenuation, phase constant (per metre)
};
// At CurFreqMHz.
GroundConstants CalcGroundConstants(float sigma, float epsR);
// 2 pi / beta of ground medium 1.
float GroundWavelength();
// "12345P01.EG1" for 12.345 and ".EG1".
QString MakeGroundFileName(float epsMagnitude, const QString& ext);
// The value a ground-data file name encodes; false when the name does not encode one.
bool GroundFileNameValue(const QString& name, double& value);
// Chooses a ground-data file to reuse ("R") or names a new one ("W") in the live run settings.
void FindGroundFile(float& epsErrorPct);
// The near-field point counts of the live run settings from the near-field set-up.
void CountNFPoints();

#pragma once

#include "model/description.h"

#include <QString>

#include <cstdint>
#include <vector>

// Conductor loss of the wires: the table of materials, the material of one wire and of the whole
// description, and the list of wires that carry a loss of their own.

struct WireLossMaterial {
    float resistivity = 0;  // ohm-m; -1 for "Mixed"
    float permeability = 1;
    QString longName;
    QString shortName;
};

struct WireLossState {
    // Rows 0 "Mixed", 1 "Zero", 2..5 named metals, 6 "User Defined".
    std::vector<WireLossMaterial> WireLossMaterials;
    int32_t CurWireLossRow = 1;
    QString CurWireLossName = QStringLiteral("Zero");
    // Wires whose resistivity is above the zero threshold, in wire order.
    std::vector<int> OwnLossWires;
};

WireLossState& wireLossState();
// Back to the start-up state (the table built, material "Zero", no own-loss wires).
void resetWireLossState();

inline constexpr double kWireLossZero = 1e-20;
// The description-wide relative tolerance: the 32-bit float 1e-5 widened.
inline constexpr double kWireLossDescTol = static_cast<double>(1e-5f);

void InitWireLossTable();
bool IsAtOrBelow(double value, double threshold);
// Two materials match within a relative tolerance; with zeroFlag a zero resistivity matches a
// zero resistivity whatever the permeabilities.
bool SameLossValues(double r1, double m1, double r2, double m2, bool zeroFlag, double tol);
// Whether all n wires share one material (rebuilding OwnLossWires); r and m are the shared values.
bool CheckUniformWireLoss(const VArray<float, 2>& data, int n, float& r, float& m, bool& allZero,
                          double tol, double zero);
// Sets CurWireLossRow and CurWireLossName from the record's common values (fromHeader) or from
// the wires; from the wires it also writes the common values into the record.
void FindWireLossMaterial(Description& d, bool fromHeader);
// The conductivity (S/m) of a stored resistivity (ohm-m); 0 for a wire without loss.
float WireConductivity(float resistivity);
// Material row 1..6 of one wire.
int32_t GetWireMaterialRow(const Description& d, int wire, double tol, double zero);
// The series impedance of one segment of wire w from the wire's own loss at freqMHz: the load the
// NEC-2 kind engines put on each of its segments.
ZVal WireLossSegmentZ(const Description& d, int w, float freqMHz);
// Every wire gets the same values (the table re-created for n wires).
void SetAllWiresLoss(VArray<float, 2>& data, int n, float r, float m);

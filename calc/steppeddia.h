#pragma once

#include "common/varray.h"
#include "nec/necdeckwriter.h"
#include "state/sdcstate.h"

#include <QString>

#include <cstdint>
#include <functional>

// The stepped-diameter correction: straight chains of wires of different diameters are replaced,
// in working copies of the wire ends and diameters, by an equivalent element of one diameter
// scaled about its centre (or its base when grounded). The description is never changed.

// The options from the start-up values.
void LoadSDCStartOptions();

float GetSDC0LenTolPct();
bool QXSDCCIsOff();
bool SDCSLPosCkIsOff();

// Builds the working copies; applied when at least one group was corrected. Also fills the
// calculation state's per-wire group and corrected diameter.
void ApplySteppedDiaCorrection(bool& applied);

void SetSDCGroupStatus(int32_t code);
// A load on one of the two centre segments needs exactly one equal load on the other
// (otherSeg); otherwise failed, and code goes to every member of the group.
void CheckSDCLoadPair(int32_t otherSeg, bool& found, int32_t load, int32_t code, int32_t ownSeg,
                      bool& failed);
// Words (1..8) of a wire's status text; nothing for a group number.
void GetSDCGroupStatusText(int32_t wire, VArray<QString, 1>& words);
QString SDCStatusText(int32_t code);
void FreeSDCGroupData();
void ShowSDCInfo(bool backToWires);
void RefreshSDCView(bool& switched);

// The group solve: status 3 after the analytic estimate, the numerical solver's status after
// one of the numerical methods, negative on failure (-5 length test, -6 sources, -7 loads).
// length is the whole element's (doubled for a free-ended group).
void SolveSDCGroup(bool grounded, int32_t members, bool sourcesMisplaced, bool loadsMisplaced,
                   const VArray<int32_t, 2>& memberList, int32_t& status, float& length,
                   float& diameter);
// Method 0 over the current member list.
void EstimateUniformElement(bool grounded, float& length, float& diameter);

// The two numerical methods (2 and 4) as the outside library QXWf37 gives them. Tests may
// install their own; the default calls the library and counts a missing entry as no solution.
struct SDCNumerics {
    // Z = (R, X) of the tapered monopole: n sections, z(0..n), dia(1..n).
    std::function<bool(double Z[2], int32_t n, const double* z, const double* dia, double k,
                       double scale)>
        impedance;
    // Newton solve of (length, diameter); returns the status.
    std::function<int32_t(int32_t& iterations, double X[2], const double A[2], const double B[2],
                          const double C[2], const double D[2], int32_t method,
                          const double dPar[4])>
        solve;
    std::function<void()> deallocate;
};
SDCNumerics& sdcNumerics();
void resetSDCNumerics();

#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>

// Engine numbers.
namespace cetype {
inline constexpr int None = 0;
inline constexpr int NEC2 = 1;
inline constexpr int NEC2D = 2;
inline constexpr int NEC4S = 3;
inline constexpr int NEC4D = 4;
inline constexpr int Unassigned5 = 5;
inline constexpr int ExtNEC42 = 6;
inline constexpr int NEC5D = 7;
inline constexpr int ExtNEC5 = 8;
}  // namespace cetype

// Capability codes asked through CEHasCapability.
inline constexpr int capNEC2Kind = 100;
inline constexpr int capNEC4Kind = 101;
inline constexpr int capNEC4or5Kind = 102;
inline constexpr int capExtNEC = 103;
inline constexpr int capNEC5Kind = 104;
inline constexpr int capOwnNEC2 = 105;
inline constexpr int capNone106 = 106;
inline constexpr int capOwnNEC5 = 107;
inline constexpr int capExternal = 108;
inline constexpr int capOwnEngine = 109;
inline constexpr int capSinglePrec = 110;
inline constexpr int capNEC4Single = 111;
inline constexpr int capDoublePrec = 112;
inline constexpr int capX64Build = 113;

// Ohms of the load that opens a segment of a wire far from the antenna (a virtual segment, or a
// port with nothing else there), so that nec2c does not join what the program keeps apart.
inline constexpr float kFarSegmentLoadR = 1e10f;

// The engine in use and the derived flags that the engine choice sets.
struct EngineState {
    int CurCEType = cetype::NEC2;
    bool UseX64Engines = true;  // the program is 64-bit: its own engines are the x64 builds
    bool CurCEIsNEC4 = false;
    bool CurCEIsNEC5 = false;
    bool CurCEIsNEC4or5 = false;
    bool CurCEX64 = true;
};
EngineState& engineState();
void resetEngineState();

// Whether an engine (or -1 for the one in use) has a capability (codes 100..113).
bool CEHasCapability(int code, int engine = -1);

struct PhysConstants {
    double LightSpeed;
    double DegToRad;
    double Eps0;
    double TwoPi;
    double Milli;
    int32_t RecordFileId;
    int32_t MaxPlotStep;
    int32_t MaxVirtSegNr;
    float MinPlotStep2D;
    float MinPlotStep3D;
    int32_t Unity;
    int32_t RecordFileVersion;
    float ConnTolerance;
    float ConnFactor;
    float Tiny;
    float Sqrt2;
    QString DiaUnitLetters;
    QString LenUnitLetters;
};
PhysConstants GetPhysConstants();

// Real ground analysed by another method than the MININEC type.
bool IsRealNonMininecGnd(const QString& groundType, const QString& groundModel);
// -1 free space; 1 a real ground that wires may pass into; 0 otherwise.
int32_t BelowGroundAllowed(const QString& groundType, const QString& groundModel, int engine);
// Conductivity of ground medium 1, limited when asked and the ground is real non-MININEC.
float GetGndCond1(const VArray<float, 1>& mediaCond, float limit, bool applyLimit,
                  const QString& groundType, const QString& groundModel);

/*
 * Decides what a calculation engine can do and which ground rules follow from it. Capabilities sit
 * in a constant table of bit sets, and the lookup falls back on the shared engine state when no
 * engine is named. The ground functions combine that lookup with the type and model letters of the
 * ground. The state is one mutable object for the whole program, without locking.
 */
#include "common/enginecaps.h"

#include <array>

namespace {

// Engines 0..8 for which each capability 100..112 holds, as a bit set (bit e = engine e).
constexpr uint32_t engines(std::initializer_list<int> list) {
    // For the list 6, 8 this gives 64 + 256 = 320; an empty list gives 0, a capability that no
    // engine has.
    uint32_t bits = 0;
    for (int e : list) {
        bits |= 1u << e;
    }
    return bits;
}

// The row is the code minus 100, so rows must stay in code order without gaps.
constexpr std::array<uint32_t, 14> kCapabilityTable = {
    engines({0, 1, 2, 5}),        // 100 NEC-2 kind
    engines({3, 4, 6}),           // 101 NEC-4 kind
    engines({3, 4, 6, 7, 8}),     // 102 NEC-4 or NEC-5 kind
    engines({6, 8}),              // 103 external NEC
    engines({7, 8}),              // 104 NEC-5 kind
    engines({0, 1, 2}),           // 105 own NEC-2 engine
    engines({}),                  // 106 none
    engines({7}),                 // 107 own NEC-5D
    engines({5, 6, 8}),           // 108 external program
    engines({0, 1, 2, 3, 4, 7}),  // 109 own engine
    engines({0, 1, 3}),           // 110 single precision
    engines({0, 3}),              // 111 NEC-4 single
    engines({2, 4, 7}),           // 112 double precision
    engines({0, 1, 2, 3, 4, 7}),  // 113 64-bit build, while UseX64Engines
};

}  // namespace

EngineState& engineState() {
    static EngineState state;
    return state;
}

void resetEngineState() {
    // Assigns over the existing object, so references obtained earlier stay valid and see the
    // defaults.
    engineState() = EngineState{};
}

bool CEHasCapability(int code, int engine) {
    if (engine == -1) {
        engine = engineState().CurCEType;
    }
    // Checked after -1 has been replaced, and before the code becomes an index and the engine a
    // shift count.
    if (engine < 0 || engine > 8 || code < 100 || code > 113) {
        return false;
    }
    // Code 103 with engine 6: 320 shifted right by 6 is 5, whose lowest bit is 1, so it holds.
    const bool holds = (kCapabilityTable[static_cast<std::size_t>(code - 100)] >> engine) & 1u;
    if (code == capX64Build) {
        return holds && engineState().UseX64Engines;
    }
    return holds;
}

PhysConstants GetPhysConstants() {
    PhysConstants c;
    c.LightSpeed = 299792458.0;
    c.DegToRad = 0.017453292519943278;
    c.Eps0 = 8.854187817620399e-12;
    c.TwoPi = 6.28318530717958;
    c.Milli = 0.001;
    c.RecordFileId = 1304;
    c.MaxPlotStep = 90;
    c.MaxVirtSegNr = 999;
    c.MinPlotStep2D = 0.1f;
    c.MinPlotStep3D = 1.0f;
    c.Unity = 1;
    c.RecordFileVersion = 50;
    c.ConnTolerance = 0.001f;
    c.ConnFactor = 1.005f;
    c.Tiny = 1e-10f;
    c.Sqrt2 = 1.414214f;
    c.DiaUnitLetters = QStringLiteral("LIW");
    c.LenUnitLetters = QStringLiteral("MLFIW");
    return c;
}

bool IsRealNonMininecGnd(const QString& groundType, const QString& groundModel) {
    return groundType == QLatin1String("R") && groundModel != QLatin1String("M");
}

int32_t BelowGroundAllowed(const QString& groundType, const QString& groundModel, int engine) {
    // Free space is settled before the engine is looked at. Otherwise an engine of -1 passes on to
    // mean the one in use.
    if (groundType == QLatin1String("F")) {
        return -1;
    }
    return IsRealNonMininecGnd(groundType, groundModel) && CEHasCapability(capNEC4or5Kind, engine)
               ? 1
               : 0;
}

float GetGndCond1(const VArray<float, 1>& mediaCond, float limit, bool applyLimit,
                  const QString& groundType, const QString& groundModel) {
    const float cond = mediaCond(1);
    // The limit is an upper bound: a conductivity of 0.03 with a limit of 0.01 gives 0.01, while
    // lower values pass unchanged.
    if (applyLimit && IsRealNonMininecGnd(groundType, groundModel)) {
        return cond < limit ? cond : limit;
    }
    return cond;
}

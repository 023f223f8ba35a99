#pragma once

#include "calc/calcexchange.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Turning one run of the exchange input into a NEC-2 card deck for nec2c, and remembering what
// the printed listing has to be mapped back to.

// Completion codes the engine returns in EngineStatus.
namespace enginestatus {
inline constexpr int32_t Complete = 2;
inline constexpr int32_t Stopped = 1;
inline constexpr int32_t SolverMissing = -201;  // nec2c is not installed
inline constexpr int32_t SolverFailed = -202;   // nec2c refused the deck or ended abnormally
inline constexpr int32_t Unsupported = -203;    // the run asks for what NEC-2 cannot compute
inline constexpr int32_t BadGeometry = -204;    // a wire nec2c would hang or crash on
inline constexpr int32_t BadListing = -205;     // nec2c's listing lacks a table the run needs
inline constexpr int32_t NoFrequency = -206;    // the run's frequency is not a positive number
inline constexpr int32_t DiskFull = -207;  // the working folder's disk filled while nec2c wrote
inline constexpr int32_t MatrixTooLarge = -299;  // the matrix does not fit in memory
}  // namespace enginestatus

struct DeckSource {
    int32_t kind = 0;     // 1 I, 2 J, 3 V, 4 W
    int32_t seg1 = 0;     // absolute segment of end 1 (the host segment for a current source)
    int32_t seg2 = 0;     // second half of a split source, 0 none
    double sign2 = 1;     // orientation of the second half
    int32_t target1 = 0;  // current sources: the driven segments
    int32_t target2 = 0;
    // What the deck's EX cards drive each half with (peak volts, or the gyrator's host voltage).
    double driveRe[2] = {};
    double driveIm[2] = {};
};

struct DeckPlan {
    QByteArray deck;                  // LF line ends, mnemonic in column 1
    int32_t wireSegments = 0;         // segments of the run's wires
    int32_t totalSegments = 0;        // with the host wires
    std::vector<DeckSource> sources;  // 1..source count (element 0 unused)
    double fieldScale = 1;  // plane-wave amplitude: every field and current scales with it
    bool planeWave = false;
    int32_t patternRequest = 0;
    bool is3D = false;
    bool azimuthCut = false;
    bool groundWave = false;
    bool overGround = false;
    int32_t nTheta = 0;
    int32_t nPhi = 0;
    // Near fields: points in nec2c's order, the field kind.
    bool magneticField = false;
    int32_t nearPoints = 0;
    bool extendedKernel = false;
    double wireConductivity = 0;  // S/m of the one loss material on all wires, 0 lossless
    int32_t status = enginestatus::Complete;  // anything else: no deck, `problem` says why
    QString problem;
};

// Builds the deck; false with plan.status and plan.problem when the run cannot be given to nec2c.
bool buildNecDeck(const CalcInputData& in, DeckPlan& plan);

// A number as nec2c reads it: dot decimal, E exponent, never a locale comma.
QByteArray deckNumber(double value);

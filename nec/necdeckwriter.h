#pragma once

#include "common/varray.h"
#include "model/description.h"

#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// Writing the description as a NEC card deck: the engine input deck of the NEC-4 and NEC-5
// engines and the File export. The cards themselves are written by NecDeckTranslator.

// NecDeckMode: what the deck is for.
namespace deckmode {
inline constexpr int Engine = 0;      // input deck of the current engine
inline constexpr int ExportFar = 1;   // export with the far-field request
inline constexpr int ExportNear = 2;  // export with the near-field request
inline constexpr int ExportBoth = 3;  // far field, and the near field when a grid is set
}  // namespace deckmode

// What the writer leaves for the printed-output reader and the load currents of the run, and
// the values of the run driver and the shell that it reads.
struct NecDeckState {
    // Set when the last deck carries an EX card of a source or a recording source.
    bool DeckHasEXCards = false;
    // Per load (1..load count): the engine source whose current is the load's; 0 none. Sized
    // by an engine input deck of a NEC-5 kind engine with loads.
    VArray<int32_t, 1> LoadRecordSrcNo;

    // Set by the run driver before it writes an engine deck; an export writes the last one.
    QString RunStamp;
    // File name of the current engine's input deck (the engine choice sets it).
    QString CurDeckName = QStringLiteral("QX.NEC");
    // The output folder as start-up copied it, ending in "/": the own engines' deck folder.
    QString NecOutputFolder;
    // Width of the note lines: MaxCMWidth (at least 33) less 3, fixed at start-up.
    int32_t CMTextWidth = 72;
    // Upper limit of the ground conductivity for NEC-4 and NEC-5 kind engines.
    float GndCondLimit = 500.0f;
    // The menu item "Show Charge Density".
    bool ShowChargeDensityOn = false;

    // The near-field point counts c1, c2, c3 and their product, which the deck writer stores.
    std::array<int32_t, 4> NFPointCounts{0, 0, 0, 0};

    // Stepped-diameter working copies of the wire ends and diameters.
    VArray<float, 3> SDCWireEnds;
    VArray<float, 1> SDCWireDia;
};

NecDeckState& necDeckState();
void resetNecDeckState();

// What the deck writer asks of the calculation driver and the description model that has its
// home there. The program installs its own at start; tests install fakes.
class NecDeckPort {
public:
    virtual ~NecDeckPort() = default;
    // Fills ends and dia with what the engine is to use after the stepped-diameter correction.
    virtual void ApplySteppedDiaCorrection(const Description& d, VArray<float, 3>& ends,
                                           VArray<float, 1>& dia) = 0;
    // The NEC radial screen applies to the description.
    virtual bool NECRadialGndInUse(const Description& d) = 0;
    // The current engine and ground allow no second ground medium.
    virtual bool NoSecondMediumAllowed() = 0;
};

// The program's answers (also what answers while a test installs none): the correction's working
// copies for the current description, for any other the wires with the corrected diameters of
// the calculation state; the NEC radial option and the engine's restrictions as they stand.
class ProgramNecDeckPort : public NecDeckPort {
public:
    void ApplySteppedDiaCorrection(const Description& d, VArray<float, 3>& ends,
                                   VArray<float, 1>& dia) override;
    bool NECRadialGndInUse(const Description& d) override;
    bool NoSecondMediumAllowed() override;
};

NecDeckPort& necDeckPort();
// Installs a port; the caller keeps ownership. nullptr restores the program's own.
void setNecDeckPort(NecDeckPort* port);

// Writes the current description as a NEC card deck into fileName. status: 0 written, else the
// error number of the failure, which has then been shown; an existing file is then unchanged.
void WriteNecFile(const QString& fileName, int mode, bool sdcFirst, const QString& notesFile,
                  bool dblPrecision, int32_t& status);

// The folder of the engine deck and of the engine's printed listing, ending in "/".
QString GetNecFileFolder();

// CMTextWidth from the special option MaxCMWidth.
int32_t CMTextWidthFromOption();

// The wire ends and diameters the engine is to use: the stepped-diameter correction's working
// copies when they match the description's wire count, else the description's own tables.
void CopySDCWires(VArray<float, 3>& ends, VArray<float, 1>& dia);

// Group status codes in SDCGroupCode (group numbers are above 0).
namespace sdcstatus {
inline constexpr int32_t NotVisited = 0;
inline constexpr int32_t NotCollinear = -1;
inline constexpr int32_t OneWire = -2;
inline constexpr int32_t SameDiameter = -3;
inline constexpr int32_t AsymLengths = -4;
inline constexpr int32_t AsymDiameters = -5;
inline constexpr int32_t TooLongOrShort = -6;
inline constexpr int32_t NoConverge = -7;
inline constexpr int32_t MisplacedSources = -8;
inline constexpr int32_t MisplacedLoads = -9;
inline constexpr int32_t MisplacedTwoPorts = -10;
inline constexpr int32_t OtherWires = -11;
}  // namespace sdcstatus

// A chain of wires the stepped-diameter correction follows from a free end: each junction joins
// two wires, end to end. members: (wire, the end it is entered at); failure: a status code
// when the chain is none the correction takes (not straight, of one diameter, lopsided), else 0
// and the correction goes on to the positions on it and the solve.
struct SteppedChain {
    std::vector<std::pair<int32_t, int32_t>> members;
    bool grounded = false;
    double length = 0;
    int32_t failure = 0;
};
SteppedChain WalkSteppedChain(const Description& d, int32_t wire, int32_t end, bool collinearOff);

// SDCorrFlag 1: on; 0: for engines of the NEC-2 kind; else off.
bool IsSDCOn();
// Whether the correction is on and the description has a chain of wires it corrects (straight,
// of different diameters, symmetric unless grounded): the program's own run then takes other
// wires than a saved deck gives.
bool SteppedWiresUncorrected(const Description& d);
// What to tell a user who saves such a description as a deck; "" when none applies.
QString SteppedDiameterNote(const Description& d);

// The insulated wires whose coating has a loss, which the saved deck gives at its frequency only.
int32_t InsulationLossWires(const Description& d);
// What to tell a user who saves such a description as a deck at freqMHz; "" when none applies.
QString InsulationFrequencyNote(const Description& d, float freqMHz);
// The lossy wires of a relative permeability other than 1, whose loss no NEC-2 deck gives.
int32_t PermeableLossWires(const Description& d);
// What to tell a user who saves such a description as a NEC-2 deck; "" when none applies.
QString PermeabilityNote(const Description& d);

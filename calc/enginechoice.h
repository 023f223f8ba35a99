#pragma once

#include "common/varray.h"

#include <QString>

#include <array>
#include <cstdint>

// Which engines the user may choose, the engine flags, and the description values an engine and
// ground combination cannot take.

// Rows 0..8 (engine number): present, available, offered, display name.
struct EngineMenuRow {
    bool present = false;
    bool available = false;
    bool offered = false;
    QString name;
};

struct EngineChoiceState {
    std::array<EngineMenuRow, 9> EngineMenuTable{};
    std::array<bool, 10> SpecialSwitches{};  // 1..9
    bool RWQX1 = false;
    bool ReadTmp = false;
    bool NECRadialsOn = false;
    int32_t MaxSweepSteps = 100000;
    int32_t PrevEngineRestrictions = 0;
    bool MultiEngine = false;
    QString EngineDeckFileName;  // 32 characters
    QString EngineOutFileName;   // 32 characters
};
EngineChoiceState& engineChoiceState();
void resetEngineChoiceState();

// What the restrictions ask of the shell: saving the description, the ground-wave command, the
// change completion and the Control Center. The defaults change the description directly.
class EngineChoicePort {
public:
    virtual ~EngineChoicePort() = default;
    // Save As; true when the user cancelled.
    virtual bool SaveDescriptionAs() = 0;
    virtual void TurnGroundWaveOff() = 0;
    virtual void MMChangeComplete(int32_t code) = 0;
    virtual void RefreshCCRow(int32_t row) = 0;
    virtual void EnableNFTabButton(bool on) = 0;
    virtual void MarkDescModified() = 0;
    // What an engine change asks of the shell: the engine's program and work folders, the
    // Control Center's engine label, and the Wires window's insulation columns for the engine.
    virtual void UpdateCalcEngPaths() = 0;
    virtual void ShowEngineName() = 0;
    virtual void AdaptWiresWindowToEngine() = 0;
};
EngineChoicePort& engineChoicePort();
void setEngineChoicePort(EngineChoicePort* port);

void LoadEngineSwitches();
// The engine flags of the current engine and the deck and output file names.
// Availability from presence and offer; the current engine falls back to defaultEngine when it
// is not available.
void UpdateEngineAvailability(int32_t count, bool& multiEngine, int32_t& current,
                              int32_t defaultEngine);
void SetEngineFlagsAndFileNames();
// Makes the engine already stored in CurCEType current after previousEngine: flags and file
// names, and, when it differs (or force), stale results, the Control Center, plots, ground
// connections, the stepped-diameter view, the sources for the engine kind and the check list.
void SetCalcEngine(int32_t previousEngine, bool closePlots, bool refreshIfNEC5, bool force,
                   bool keepSources);
// Split sources and insertion objects follow a change to or from a NEC-5 kind engine.
void ApplyNEC5KindChange(int32_t engine, bool keepSources);

bool NoInsulationAllowed();
// The restriction bits that the description's values actually meet; -1 arguments mean the
// current engine or description.
int32_t FindRestrictedValues(int32_t mask, int32_t engine, float groundWaveDistance,
                             int32_t mediaCount, const VArray<float, 2>* insulation,
                             bool& groundWaveOff, bool& deleteSecondMedium, bool& clearInsulation);
// Lists the changes and asks (mode 1 file open, 2 engine change, 3 ground change). True when
// the user cancelled.
bool ConfirmEngineRestrictions(int32_t mode, int32_t mask, int32_t engine,
                               const QString& groundLetter, const QString& analysisLetter,
                               bool& groundWaveOff, bool& deleteSecondMedium,
                               bool& clearInsulation);
bool SaveDescriptionFirst();
void ApplyEngineRestrictions(int32_t mode);
void ClearInsulation(VArray<float, 2>& insulation);
// 2 for own NEC-2 engines over a real MININEC-type ground, else 0.
int32_t MininecGroundMode();

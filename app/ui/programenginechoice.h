#pragma once

#include "calc/enginechoice.h"

// What an engine or ground change asks of the program: the description saved first through Save
// As, the change completion, the Control Center's rows and its NF Tab button.
class ProgramEngineChoicePort : public EngineChoicePort {
public:
    bool SaveDescriptionAs() override;
    void TurnGroundWaveOff() override;
    void MMChangeComplete(int32_t code) override;
    void RefreshCCRow(int32_t row) override;
    void EnableNFTabButton(bool on) override;
    void MarkDescModified() override;
    void UpdateCalcEngPaths() override;
    void ShowEngineName() override;
    void AdaptWiresWindowToEngine() override;
};

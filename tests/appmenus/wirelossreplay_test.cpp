#include "app/mmwork.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/wireloss.h"

#include <gtest/gtest.h>

namespace {

// Undoing or redoing a wire-loss change replays the command on the restored description: the
// material comes from the restored wires, also when they differ.
TEST(WireLossReplay, TheMaterialComesFromTheRestoredWires) {
    resetWireLossState();
    resetCurDesc();
    Description& d = curDesc();
    DescArrayTools().ResizeWires(d, 2, true);
    const WireLossMaterial& cu = wireLossState().WireLossMaterials[2];
    d.WireLossData(1, 1) = cu.resistivity;
    d.WireLossData(2, 1) = cu.permeability;
    d.WireLossData(1, 2) = 0.0f;
    d.WireLossData(2, 2) = 1.0f;
    // The record's common values say lossless, as a mixed description stores them.
    d.DescRecord.LossRho = 0.0f;
    d.DescRecord.LossPerm = 1.0f;
    wireLossState().OwnLossWires.clear();

    MMWork w;
    w.code = 14;
    w.replay = true;
    SettingCommand(w);
    EXPECT_EQ(wireLossState().CurWireLossRow, 0);
    EXPECT_EQ(wireLossState().CurWireLossName, wireLossState().WireLossMaterials[0].shortName);
    EXPECT_EQ(wireLossState().OwnLossWires, std::vector<int>{1});

    // Every wire copper: copper again.
    d.WireLossData(1, 2) = cu.resistivity;
    d.WireLossData(2, 2) = cu.permeability;
    SettingCommand(w);
    EXPECT_EQ(wireLossState().CurWireLossRow, 2);
    EXPECT_FLOAT_EQ(d.DescRecord.LossRho, cu.resistivity);
    resetCurDesc();
    resetWireLossState();
}

}  // namespace

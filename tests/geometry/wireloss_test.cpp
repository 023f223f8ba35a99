/*
 * Checks how the loss values of a description's wires are sorted into one material and how two
 * loss pairs are compared. A description is built from (resistivity, permeability) pairs, the
 * search runs, and the result is read back from the shared wire-loss state and the description's
 * record. That state outlives a call, so it is reset before each table case and once more at the
 * end.
 */
#include "model/wireloss.h"
#include "model/descarraytools.h"

#include <gtest/gtest.h>

namespace {

// Row 1 of WireLossData takes the first value of a pair and row 2 the second. Wires count from 1,
// so loss[0] lands in column 1.
Description wires(std::vector<std::pair<float, float>> loss) {
    Description d;
    DescArrayTools().ResizeWires(d, static_cast<int>(loss.size()), false);
    for (std::size_t i = 0; i < loss.size(); ++i) {
        d.WireLossData(1, static_cast<int>(i) + 1) = loss[i].first;
        d.WireLossData(2, static_cast<int>(i) + 1) = loss[i].second;
    }
    return d;
}

TEST(WireLoss, MaterialOfTheDescription) {
    struct Case {
        std::vector<std::pair<float, float>> loss;
        int row;
        const char* name;
        float rho, perm;
        // The numbers, from 1, of the wires with a resistivity above zero: {0, 1} and {1.14e-7f,
        // 1} give {2}.
        std::vector<int> own;
    };
    const Case cases[] = {
        {{{0, 1}, {0, 0}}, 1, "Zero", 0, 1, {}},
        {{{1.74e-8f, 1}, {1.74e-8f, 0}}, 2, "Copper", 1.74e-8f, 1, {1, 2}},
        {{{1.74e-8f, 1}, {4.0e-8f, 1}}, 0, "Mixed", 0, 1, {1, 2}},
        {{{0, 1}, {1.14e-7f, 1}}, 0, "Mixed", 0, 1, {2}},
        {{{3e-8f, 2}, {3e-8f, 2}}, 6, "User Defined", 3e-8f, 2, {1, 2}},
        {{{6.0e-8f, 1}}, 5, "Zinc", 6.0e-8f, 1, {1}},
    };
    for (const Case& c : cases) {
        resetWireLossState();
        Description d = wires(c.loss);
        // No case expects 99, so the check of LossRho fails if the search leaves the record
        // unwritten.
        d.DescRecord.LossRho = 99;
        FindWireLossMaterial(d, false);
        EXPECT_EQ(wireLossState().CurWireLossRow, c.row) << c.name;
        EXPECT_EQ(wireLossState().CurWireLossName, c.name);
        EXPECT_FLOAT_EQ(d.DescRecord.LossRho, c.rho) << c.name;
        EXPECT_FLOAT_EQ(d.DescRecord.LossPerm, c.perm) << c.name;
        EXPECT_EQ(wireLossState().OwnLossWires, c.own) << c.name;
    }
    // From the record: a zero resistivity is Zero whatever the permeability; an unknown pair
    // becomes the user-defined row, which then holds it.
    resetWireLossState();
    Description d = wires({{1.74e-8f, 1}});
    d.DescRecord.LossRho = 0;
    d.DescRecord.LossPerm = 5;
    FindWireLossMaterial(d, true);
    EXPECT_EQ(wireLossState().CurWireLossRow, 1);
    d.DescRecord.LossRho = 2e-8f;
    FindWireLossMaterial(d, true);
    EXPECT_EQ(wireLossState().CurWireLossRow, 6);
    EXPECT_EQ(wireLossState().WireLossMaterials[6].resistivity, 2e-8f);
    EXPECT_EQ(d.DescRecord.LossRho, 2e-8f);  // the record is not written
    EXPECT_EQ(GetWireMaterialRow(d, 1, 1e-4, kWireLossZero), 2);
    resetWireLossState();
}

TEST(WireLoss, Comparisons) {
    EXPECT_TRUE(SameLossValues(1.0, 1.0, 1.0 + 0.9e-5, 1.0, false, 1e-5));
    EXPECT_FALSE(SameLossValues(1.0, 1.0, 1.0 + 2e-5, 1.0, false, 1e-5));
    // With both resistivities zero, the permeabilities 3 and 7 make no difference.
    EXPECT_TRUE(SameLossValues(0, 3, 0, 7, false, 1e-5));
    EXPECT_FALSE(SameLossValues(0, 1, 1e-9, 1, true, 1e-5));
    EXPECT_FALSE(SameLossValues(1, 0, 1, 2, false, 1e-5));
    VArray<float, 2> data;
    SetAllWiresLoss(data, 3, 4e-8f, 1);
    EXPECT_EQ(data.UBound(2), 3);
    EXPECT_EQ(data(1, 3), 4e-8f);
}

}  // namespace

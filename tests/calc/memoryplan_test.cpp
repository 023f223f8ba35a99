#include "calc/memoryplan.h"

#include <gtest/gtest.h>

namespace {

// The outside library's block routine behind the out-of-core plan: blocks of the in-core rows
// that together hold the whole matrix, and no blocks while every row fits.
TEST(MatrixBlocks, CoverTheMatrixOnlyWhenRowsAreLeftOut) {
    struct Case {
        int32_t engineSegs, inCore;
        bool disk;
        int32_t blocks;
    };
    const Case cases[] = {
        {1000, 1000, false, 0}, {1000, 2000, false, 0}, {1000, 300, true, 4},
        {1000, 250, true, 4},   {9001, 3000, true, 4},  {500, 0, true, 500},
    };
    for (const Case& c : cases) {
        bool disk = false;
        int32_t blocks = -1;
        int32_t lastRows = 0;
        int32_t rowsPerBlock = 0;
        double elements = 0;
        RunFBlockSub(c.engineSegs, c.inCore, 0, disk, blocks, lastRows, rowsPerBlock, elements);
        EXPECT_EQ(disk, c.disk) << c.engineSegs << " " << c.inCore;
        EXPECT_EQ(blocks, c.blocks) << c.engineSegs << " " << c.inCore;
        EXPECT_EQ(CalcMatrixBlocks(c.inCore, c.engineSegs), c.blocks);
        if (c.disk) {
            EXPECT_GE(blocks * elements, double(c.engineSegs) * c.engineSegs);
            EXPECT_EQ((blocks - 1) * rowsPerBlock + lastRows, c.engineSegs);
        }
    }
}

}  // namespace

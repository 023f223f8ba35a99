// Matrix storage figures for the engines: out-of-core blocks, the in-core row count for a block
// count, and the segment range of the ground-field tables.

#include "qxwf17.h"

#include <algorithm>
#include <cstdint>

extern "C" {

void FORFblock_sub(const int32_t* engineSegs, const int32_t* inCoreSegs, const int32_t* reserved,
                   int32_t* status, int32_t* blocks, int32_t* lastRows, int32_t* rowsPerBlock,
                   double* blockElements) {
    (void)reserved;
    const int64_t n = std::max<int32_t>(*engineSegs, 0);
    const int64_t rows = std::max<int32_t>(*inCoreSegs, 0);
    *status = 0;
    *blocks = 0;
    *lastRows = 0;
    *rowsPerBlock = 0;
    *blockElements = 0;
    if (n == 0 || rows >= n) {
        return;  // the whole matrix stays in memory
    }
    *status = 3;
    // Without a single row in memory the matrix cannot be worked through block by block; the
    // caller refuses such a run, and one-row blocks give it the file size it would need.
    const int64_t per = std::max<int64_t>(rows, 1);
    const int64_t count = (n + per - 1) / per;
    *blocks = static_cast<int32_t>(count);
    *rowsPerBlock = static_cast<int32_t>(per);
    *lastRows = static_cast<int32_t>(n - (count - 1) * per);
    *blockElements = static_cast<double>(per) * static_cast<double>(n);
}

int32_t FORflngOptIRESRVSegs(const int32_t* blocks, const int32_t* engineSegs) {
    const int32_t n = std::max<int32_t>(*engineSegs, 0);
    if (*blocks <= 0) {
        return n;
    }
    return static_cast<int32_t>((static_cast<int64_t>(n) + *blocks - 1) / *blocks);
}

int32_t FORflngIRNGF(const int32_t* wireSegs, const int32_t* engineSegs) {
    return std::max({*wireSegs, *engineSegs, 0});
}

}  // extern "C"

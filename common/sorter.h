#pragma once

#include "common/varray.h"

#include <cstdint>
#include <vector>

// Ascending, in-place sorts of 32-bit integers.
class Sorter {
public:
    void ShellSortLng(VArray<int32_t, 1>& a);
    void BubbleSortLng(VArray<int32_t, 1>& a);
    // Sorted ascending with duplicates removed (a list of fewer than two stays as it is).
    void SortUniqueColl(std::vector<int32_t>& coll);
    // Reorders whole columns (second index) so that keyRow ascends; equal keys keep their order.
    void SortColsByRow(int keyRow, VArray<int32_t, 2>& a);
    void SwapLng(int32_t& a, int32_t& b);
};

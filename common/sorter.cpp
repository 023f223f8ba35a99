/*
 * Sorts integer arrays, lists and table columns by exchanging entries. The public sorts supply
 * comparison and swap functions by position, and exchangePasses does the work, so arrays may start
 * at any lower bound. Inputs with fewer than two entries or columns are left untouched.
 */
#include "common/sorter.h"

#include <utility>

namespace {

// Exchange passes over positions lo..hi with a gap; each pass ends where the last one last
// swapped. less(i, j) compares positions, swap(i, j) exchanges them.
template <typename Less, typename Swap>
void exchangePasses(int lo, int hi, int gap, Less less, Swap swap) {
    int limit = hi - gap;
    while (limit >= lo) {
        int lastSwap = lo - 1;
        for (int i = lo; i <= limit; ++i) {
            // The strict comparison leaves equal keys alone, which with gap 1 keeps their order.
            if (less(i + gap, i)) {
                swap(i, i + gap);
                lastSwap = i;
            }
        }
        if (lastSwap < lo) {
            break;
        }
        // Pairs beyond the last swap are already in order. With gap 1, 3 1 2 5 at positions 1 to 4
        // last swaps at 2, so the next pass stops at 1.
        limit = lastSwap - gap;
    }
}

}  // namespace

void Sorter::ShellSortLng(VArray<int32_t, 1>& a) {
    if (a.extent() < 2) {
        return;
    }
    const int lo = a.LBound();
    const int hi = a.UBound();
    // The gap must end at 1, since only that round compares neighbours; ten entries use gaps 5, 2
    // and 1.
    for (int gap = (hi - lo + 1) / 2; gap > 0; gap /= 2) {
        exchangePasses(
            lo, hi, gap, [&](int i, int j) { return a(i) < a(j); },
            [&](int i, int j) { std::swap(a(i), a(j)); });
    }
}

void Sorter::BubbleSortLng(VArray<int32_t, 1>& a) {
    if (a.extent() < 2) {
        return;
    }
    exchangePasses(
        a.LBound(), a.UBound(), 1, [&](int i, int j) { return a(i) < a(j); },
        [&](int i, int j) { std::swap(a(i), a(j)); });
}

void Sorter::SortUniqueColl(std::vector<int32_t>& coll) {
    if (coll.size() < 2) {
        return;
    }
    VArray<int32_t, 1> a(1, static_cast<int>(coll.size()));
    for (std::size_t i = 0; i < coll.size(); ++i) {
        a(static_cast<int>(i) + 1) = coll[i];
    }
    BubbleSortLng(a);
    std::vector<int32_t> out;
    for (int i = 1; i <= a.UBound(); ++i) {
        // Sorting has put duplicates side by side; testing i == 1 first avoids reading position 0.
        if (i == 1 || a(i) != a(i - 1)) {
            out.push_back(a(i));
        }
    }
    coll = std::move(out);
}

void Sorter::SortColsByRow(int keyRow, VArray<int32_t, 2>& a) {
    if (!a.isAllocated() || keyRow < a.LBound(1) || keyRow > a.UBound(1) || a.extent(2) < 2) {
        return;
    }
    const int rowLo = a.LBound(1);
    const int rowHi = a.UBound(1);
    exchangePasses(
        a.LBound(2), a.UBound(2), 1, [&](int i, int j) { return a(keyRow, i) < a(keyRow, j); },
        [&](int i, int j) {
            for (int r = rowLo; r <= rowHi; ++r) {
                std::swap(a(r, i), a(r, j));
            }
        });
}

void Sorter::SwapLng(int32_t& a, int32_t& b) {
    std::swap(a, b);
}

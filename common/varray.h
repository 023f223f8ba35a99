#pragma once

#include "common/vberror.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

// An array with a lower and upper bound per dimension, stored with the first index varying
// fastest (the element order of every file that carries an array). Every access is checked: an
// index outside the bounds, or any access to an array that has no storage yet, raises run-time
// error 9 instead of touching memory the array does not own.
//
//   VArray<float, 3> ends;            // no storage yet
//   ends.ReDim(1, 3, 1, 2, 1, n);     // (1..3, 1..2, 1..n), all elements zero
//   ends(1, 2, w) = 0.5f;
//   ends.ReDimPreserve(n + 5);        // grows the last dimension, keeping every element
template <typename T, int Rank>
class VArray {
    static_assert(Rank >= 1 && Rank <= 6, "VArray supports 1 to 6 dimensions");

public:
    using value_type = T;
    static constexpr int rank = Rank;

    VArray() = default;

    // Allocates with the given bounds (lo1, hi1, lo2, hi2, ...).
    template <typename... B>
    requires(sizeof...(B) == 2 * Rank) explicit VArray(B... bounds) { ReDim(bounds...); }

    bool isAllocated() const { return m_allocated; }

    // Discards the contents and gives the array new bounds; every element is value-initialised.
    // An upper bound one below the lower bound gives an empty dimension.
    template <typename... B>
    requires(sizeof...(B) == 2 * Rank) void ReDim(B... bounds) {
        const std::array<int, 2 * Rank> b{static_cast<int>(bounds)...};
        std::array<int, Rank> lo{};
        std::array<int, Rank> hi{};
        for (int d = 0; d < Rank; ++d) {
            lo[d] = b[2 * d];
            hi[d] = b[2 * d + 1];
        }
        allocate(lo, hi);
    }

    // Keeps the contents and changes the upper bound of the last dimension. Elements that still
    // fit keep their values; new ones are value-initialised.
    void ReDimPreserve(int newUpperOfLast) {
        if (!m_allocated) {
            raiseError(vberr::SubscriptOutOfRange);
        }
        checkBound(m_lo[Rank - 1], newUpperOfLast);
        m_hi[Rank - 1] = newUpperOfLast;
        m_data.resize(computeSize());
    }

    // Keeps the contents; only the upper bound of the last dimension may differ from the present
    // bounds (as with the classic ReDim Preserve). An array without storage is simply allocated.
    template <typename... B>
    requires(sizeof...(B) == 2 * Rank) void ReDimPreserve(B... bounds) {
        const std::array<int, 2 * Rank> b{static_cast<int>(bounds)...};
        if (!m_allocated) {
            ReDim(bounds...);
            return;
        }
        for (int d = 0; d < Rank; ++d) {
            const bool last = d == Rank - 1;
            if (b[2 * d] != m_lo[d] || (!last && b[2 * d + 1] != m_hi[d])) {
                raiseError(vberr::SubscriptOutOfRange);
            }
        }
        ReDimPreserve(b[2 * Rank - 1]);
    }

    // Frees the storage; bounds queries and accesses fail until the next ReDim.
    void Erase() {
        m_allocated = false;
        m_data.clear();
        m_lo.fill(0);
        m_hi.fill(-1);
    }

    // Bounds of dimension dim, counted from 1.
    int LBound(int dim = 1) const {
        checkDim(dim);
        return m_lo[dim - 1];
    }
    int UBound(int dim = 1) const {
        checkDim(dim);
        return m_hi[dim - 1];
    }
    // Number of elements in dimension dim (0 for an empty dimension or no storage).
    int extent(int dim = 1) const {
        if (!m_allocated || dim < 1 || dim > Rank) {
            return 0;
        }
        return m_hi[dim - 1] - m_lo[dim - 1] + 1;
    }

    template <typename... I>
    requires(sizeof...(I) == Rank) T& operator()(I... idx) {
        return m_data[offset({static_cast<int>(idx)...})];
    }
    template <typename... I>
    requires(sizeof...(I) == Rank) const T& operator()(I... idx) const {
        return m_data[offset({static_cast<int>(idx)...})];
    }

    // Whether an index tuple lies within the bounds (false when there is no storage).
    template <typename... I>
    requires(sizeof...(I) == Rank) bool inBounds(I... idx) const {
        const std::array<int, Rank> ix{static_cast<int>(idx)...};
        if (!m_allocated) {
            return false;
        }
        for (int d = 0; d < Rank; ++d) {
            if (ix[d] < m_lo[d] || ix[d] > m_hi[d]) {
                return false;
            }
        }
        return true;
    }

    // Sets every element to value (keeps the bounds).
    void fill(const T& value) { std::fill(m_data.begin(), m_data.end(), value); }

    // Raw storage, first index fastest.
    std::size_t size() const { return m_data.size(); }
    T* data() { return m_data.data(); }
    const T* data() const { return m_data.data(); }
    typename std::vector<T>::iterator begin() { return m_data.begin(); }
    typename std::vector<T>::iterator end() { return m_data.end(); }
    typename std::vector<T>::const_iterator begin() const { return m_data.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_data.end(); }

    bool operator==(const VArray& other) const = default;

private:
    static void checkBound(int lo, int hi) {
        if (hi < lo - 1) {
            raiseError(vberr::SubscriptOutOfRange);
        }
    }

    void checkDim(int dim) const {
        if (!m_allocated || dim < 1 || dim > Rank) {
            raiseError(vberr::SubscriptOutOfRange);
        }
    }

    void allocate(const std::array<int, Rank>& lo, const std::array<int, Rank>& hi) {
        for (int d = 0; d < Rank; ++d) {
            checkBound(lo[d], hi[d]);
        }
        m_lo = lo;
        m_hi = hi;
        m_allocated = true;
        m_data.assign(computeSize(), T{});
    }

    std::size_t computeSize() const {
        std::size_t n = 1;
        for (int d = 0; d < Rank; ++d) {
            n *= static_cast<std::size_t>(m_hi[d] - m_lo[d] + 1);
        }
        return n;
    }

    std::size_t offset(const std::array<int, Rank>& ix) const {
        if (!m_allocated) {
            raiseError(vberr::SubscriptOutOfRange);
        }
        std::size_t off = 0;
        std::size_t stride = 1;
        for (int d = 0; d < Rank; ++d) {
            if (ix[d] < m_lo[d] || ix[d] > m_hi[d]) {
                raiseError(vberr::SubscriptOutOfRange);
            }
            off += static_cast<std::size_t>(ix[d] - m_lo[d]) * stride;
            stride *= static_cast<std::size_t>(m_hi[d] - m_lo[d] + 1);
        }
        return off;
    }

    bool m_allocated = false;
    std::array<int, Rank> m_lo{};
    std::array<int, Rank> m_hi{};
    std::vector<T> m_data;
};

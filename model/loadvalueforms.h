#pragma once

#include "model/description.h"

#include <QString>

#include <cstdint>

// The value forms of loads ("Z" R + jX, "R" RLC, "L" Laplace) and L networks ("Z", "R"), and the
// conversions between them at a frequency.

// The tables of one item kind. Loads have one branch per item, L networks two (series, shunt).
struct ZTables {
    VArray<float, 3>* laplace = nullptr;  // loads only
    VArray<ZVal, 1>* loadZ = nullptr;
    VArray<float, 2>* loadRLC = nullptr;
    VArray<QString, 1>* loadRLCType = nullptr;
    const VArray<QString, 1>* conn = nullptr;  // loads' connection letters
    VArray<ZVal, 2>* lnetZ = nullptr;
    VArray<float, 3>* lnetRLC = nullptr;
    VArray<QString, 2>* lnetRLCType = nullptr;

    static ZTables loads(Description& d);
    static ZTables lnets(Description& d);
    bool isLNet() const { return lnetZ != nullptr; }
    int branches() const { return isLNet() ? 2 : 1; }
};

// Converts items first..last (last 0: the single item first; both 0: all itemCount items) from
// one value form to another at freqMHz. arrangement ("S" or "P") is given to items that become
// RLC from R + jX. Only the target tables change. A frequency of zero or below cannot carry a
// conversion that depends on it: such a conversion is refused, logged, and changes nothing.
void ConvertZType(const QString& fromType, const QString& toType, int itemCount, double twoPi,
                  float freqMHz, const ZTables& tables, int first, int last,
                  const QString& arrangement);

// The message describing a conversion: 322..326; -1 for "Z" -> "R" (which asks series or
// parallel instead); 0 for equal letters and any other pair.
int16_t ZTypeConvMsg(const QString& fromType, const QString& toType);

// Asks how R + jX values become RLC circuits: "S", "P", or "" when cancelled.
QString AskSeriesOrParallel(bool allowCancel, bool addedFile);

// Whether any item first..last (any branch) has an R frequency set.
bool AnyNonZeroValues(int first, int last, const ZTables& tables);

// Brings the items a file added (countBefore + 1 .. countAfter) into the description's form,
// with the warning or question the conversion needs; an empty description adopts the file's form.
void ConvertAddedZType(int32_t countBefore, int16_t countAdded, int32_t countAfter,
                       const QString& addedType, const ZTables& tables, double twoPi, float freqMHz,
                       QString& currentType);

// Resistance of an RLC load or L-network branch at a frequency.
float LoadRAtFreq(int item, float freqMHz, const VArray<float, 2>& rlc,
                  const VArray<QString, 1>& rlcType);
float LNetRAtFreq(int branch, int item, float freqMHz, const VArray<float, 3>& rlc,
                  const VArray<QString, 2>& rlcType);

#pragma once

#include "model/description.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Attached items name their wires by number (ObjPos field 1). When wires are deleted, inserted,
// replicated or moved within the list, those numbers follow the wires here, in one place.
// Wire lists are zero-based rows (k names wire k + 1), ascending.

// Modes of UpdateObjWireRefs.
namespace wireref {
inline constexpr int Deleted = 0;     // rows: the deleted rows
inline constexpr int Inserted = 1;    // count wires inserted from number firstWire
inline constexpr int Replicated = 3;  // rows replicated into copies blocks of count wires
inline constexpr int Moved = 4;       // rows now stand, in list order, before old firstWire
}  // namespace wireref

// Bit 2^t of ChangedKinds for item type t.
inline constexpr int32_t kindBit(int t) {
    return int32_t(1) << t;
}

// Brings every item end with a wire number above 0 in line with the wire edit, then rebuilds
// the segment table and places all items again. changedKinds receives the bits (2^t) of the item
// types whose references changed in this call. Items on deleted wires are deleted; sources, loads
// and transmission lines whose ends all lie on replicated wires (or are stub ends) are copied
// along with them. replace is passed on to the placement.
void UpdateObjWireRefs(Description& d, int mode, int32_t& changedKinds,
                       const std::vector<int>& rows, int count, int firstWire, int copies,
                       bool replace = true);

// The bits (2^t) of the item types with at least one end on a wire of rows.
int32_t ObjKindsOnWires(const Description& d, const std::vector<int>& rows);

// Every row selected (and more than one): result = every row but the first, changed true.
// Otherwise nothing changes.
void KeepOneRow(int rowCount, const std::vector<int>& selected, std::vector<int>& result,
                bool& changed);
void CopyIndexList(const std::vector<int>& list, std::vector<int>& copy);

// The checks and the question before rows of one item list are deleted (on the current
// description). kindName is e.g. "Wire". rows and numSelected may be lowered to keep one wire;
// kindsOnWires receives ObjKindsOnWires for wires, 0 for other kinds. cancel: do not delete.
void ConfirmDeleteRows(const QString& kind, int rowCount, const QString& kindName,
                       std::vector<int>& rows, int& numSelected, int32_t& kindsOnWires,
                       bool& cancel);
// While one lives (with on true), ConfirmDeleteRows asks and tells nothing and cancels only the
// deletion of the last row: the program decided the deletion, the user did not choose it.
class UnaskedRowDeletion {
public:
    explicit UnaskedRowDeletion(bool on);
    ~UnaskedRowDeletion();
    UnaskedRowDeletion(const UnaskedRowDeletion&) = delete;
    UnaskedRowDeletion& operator=(const UnaskedRowDeletion&) = delete;

private:
    bool m_previous;
};

// Analysis letter, ground letter, conductivity and dielectric constant of medium 1, run together,
// for a real ground; "" otherwise or when they cannot be read.
QString GroundSignature(const Description& d);

// The Wires window's column switches: first is always true; insulShown = bit 1 of Flags1 and
// insulation allowed with the engine and ground; lossShown = bit 2 of Flags1. Returns lossShown.
bool GetWireGridFlags(bool& first, bool& insulShown, bool& lossShown);
// Where "no insulation allowed with the current engine and ground" comes from (the calculation
// driver installs it; default: allowed).
void setNoInsulationAllowedSource(std::function<bool()> source);

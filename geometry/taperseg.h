#pragma once

#include "common/varray.h"
#include "geometry/createports.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Tapered segmentation: one wire replaced by a straight chain of wires whose lengths double from
// a minimum at one end (or both ends), each with its own segment count. The new wires carry the
// tapered mark (bit 0 of WireStatus) for the Wires window's colouring.
class SegTaperer {
public:
    // first: the wire tapered; n: pieces made; itemsMoved is OR-ed; tapered set when done.
    void TaperWire(int32_t wire, int32_t& first, int32_t& n, bool& itemsMoved, bool& tapered,
                   bool& cancel);
    // end 1, 2, or 0 for both; min, max in metres. n 0: no pieces for these entries. lengths
    // (from end 1) and segs are re-created 1..n when there are pieces.
    void CalcTaperPieces(int32_t wire, int32_t end, float minLen, float maxLen, int32_t& n,
                         const VArray<float, 1>& lengthTable, int32_t& total,
                         VArray<float, 1>& lengths, VArray<int32_t, 1>& segs);
    void OneTaperPiece(float length, int32_t& n, VArray<float, 1>& lengths,
                       VArray<int32_t, 1>& segs);
    // Moves the items of type t whose placement end k lies on wire to the piece holding their
    // position (wire + i, before the old row is deleted).
    void MoveItemsToTaperPieces(int32_t count, int32_t wire, int32_t n, VArray<float, 4>& objPos,
                                int32_t t, const VArray<float, 1>& lengthTable,
                                const VArray<float, 1>& lengths, bool& moved, int32_t k);
};

// Item operation 22 on the Wires window's current row.
void RunTaperSegs(bool& cancel);

// The taper dialog's checks. Entries as typed; minWL / maxWL: the lengths are in wavelengths.
struct TaperEntries {
    QString wire;
    QString end;
    QString minLen;
    QString maxLen;
    bool minWL = true;
    bool maxWL = true;
};
// ok when every entry passes; v gets the values; lines the error list (header lines first).
bool ValidateTaperEntries(const TaperEntries& e, TaperDialogValues& v, QStringList& lines);

// "Invalid taper parameters. ..." of the OK / Cancel question.
QString InvalidTaperText();

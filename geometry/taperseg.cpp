/*
 * Replaces a wire by a chain of pieces whose segment lengths double from a minimum towards a
 * maximum, starting at one end or at both. TaperWire repeats the dialog until CalcTaperPieces
 * finds a usable division, then inserts the pieces behind the wire, lays them along it, moves its
 * items over and deletes it last, because its ends and length are needed until then. The pieces
 * thus take over its number and the ones after it. ValidateTaperEntries turns typed entries into
 * the numbers this works with.
 */
#include "geometry/taperseg.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/qualdata.h"
#include "common/vbconv.h"
#include "geometry/geomports.h"
#include "model/description.h"
#include "model/qualdescdata.h"
#include "model/rowops.h"
#include "model/wireconn.h"
#include "model/wirerefs.h"
#include "state/geomstate.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to 32-bit precision. Intermediate results are rounded too, and the comparisons that pick
// a case depend on it, so dropping a call can change a borderline result.
float f(double x) {
    return static_cast<float>(x);
}

}  // namespace

void SegTaperer::OneTaperPiece(float length, int32_t& n, VArray<float, 1>& lengths,
                               VArray<int32_t, 1>& segs) {
    n = 1;
    if (!lengths.isAllocated() || lengths.UBound(1) < 1) {
        lengths.ReDim(1, 1);
        segs.ReDim(1, 1);
    }
    lengths(1) = length;
    segs(1) = 1;
}

// Finds p doubling pieces, then places what remains. Tapering one end with minimum 1, maximum 4
// and length 20 gives 1, 2, 4 with 13 left; the last piece becomes 17 long with 5 segments of 3.4.
// The outcome n = 0 tells the caller that the values do not work.
void SegTaperer::CalcTaperPieces(int32_t wire, int32_t end, float minLen, float maxLen, int32_t& n,
                                 const VArray<float, 1>& lengthTable, int32_t& total,
                                 VArray<float, 1>& lengths, VArray<int32_t, 1>& segs) {
    n = 0;
    total = 0;
    if (!lengthTable.inBounds(wire) || !(minLen > 0) || !(maxLen > 0)) {
        return;
    }
    const int k = end == 0 ? 2 : 1;
    const float L = lengthTable(wire);
    const float h = f(static_cast<double>(L) / k);
    // p pieces add up to minLen * (2^p - 1), which must fit in h, and the longest, minLen *
    // 2^(p-1), must not pass maxLen. Both conditions together bound minLen * 2^p by q. The factor
    // 1.000001 keeps exact multiples from losing a piece to rounding.
    const float q = std::min(f(2.0 * f(maxLen * 1.000001)), f(f(minLen * 1.000001) + h));
    const double pd = std::floor(std::log(static_cast<double>(q) / minLen) / std::log(2.0));
    // A positive count of doubling pieces needs at most 31 doublings of a float minimum.
    const int p = pd > 0 ? static_cast<int>(std::min(pd, 200.0)) : 0;
    // Not even one piece fits: the maximum is below the minimum, or the length available to a
    // taper is.
    if (p == 0) {
        return;
    }
    lengths.ReDim(1, k * p + 1);
    segs.ReDim(1, k * p + 1);
    float r = h;
    for (int i = 1; i <= p; ++i) {
        lengths(i) = f(minLen * std::pow(2.0, i - 1));
        segs(i) = 1;
        r = f(static_cast<double>(r) - lengths(i));
    }
    if (k == 1) {
        if (L < f(2.0 * minLen)) {
            OneTaperPiece(L, n, lengths, segs);
        } else if (L < f(3.0 * minLen)) {
            n = 2;
            lengths(1) = minLen;
            lengths(2) = f(static_cast<double>(L) - minLen);
            segs(1) = 1;
            segs(2) = 1;
        } else {
            const float rho = f(static_cast<double>(r) / lengths(p));
            // A remainder of one to two times the last piece becomes a piece of its own while the
            // maximum has not been reached. With minimum 1, maximum 10 and length 12, the pieces
            // are 1, 2, 4 and 5.
            if (lengths(p) < maxLen && rho >= 1 && rho < 2) {
                n = p + 1;
                lengths(n) = r;
                segs(n) = 1;
            } else {
                n = p;
                // Adding two to the whole part keeps each segment shorter than the last doubling
                // piece was. The count is taken before lengths(p) grows, since it needs the old
                // length.
                segs(p) = static_cast<int32_t>(std::floor(static_cast<double>(r) / lengths(p))) + 2;
                lengths(p) = f(static_cast<double>(lengths(p)) + r);
            }
        }
    } else {
        // Tapering both ends leaves r on each side of the midpoint. The middle piece takes both
        // remainders and, when merged, the innermost doubling piece of each side as well. D is odd
        // in every branch, so one segment is centred on the midpoint. With minimum 1, maximum 4
        // and length 40, the pieces are 1, 2, 34, 2, 1, and the middle one has 2 * 3 + 3 = 9
        // segments.
        const float rho = f(static_cast<double>(r) / lengths(p));
        const float g = lengths(p);
        bool merged = true;
        int32_t D = 1;
        bool whole = false;
        if (rho < 0.5f) {
            if (p == 1) {
                whole = true;
            } else {
                D = 3;
            }
        } else if (rho < 1) {
            merged = !(g < maxLen);
            D = merged ? 5 : 1;
        } else if (rho < 1.5f) {
            D = p == 1 ? 3 : 5;
        } else if (rho < 2) {
            merged = !(g < maxLen);
            D = merged ? 7 : 3;
        } else {
            D = 2 * static_cast<int32_t>(roundHalfEven(static_cast<double>(r) / g)) + 3;
        }
        if (whole) {
            OneTaperPiece(L, n, lengths, segs);
        } else {
            const int m = merged ? p - 1 : p;
            const float middle =
                merged ? f(2.0 * (static_cast<double>(r) + g)) : f(2.0 * static_cast<double>(r));
            n = 2 * m + 1;
            lengths(m + 1) = middle;
            segs(m + 1) = D;
            // The second half mirrors the first around piece m + 1.
            for (int i = 1; i <= m; ++i) {
                lengths(n + 1 - i) = lengths(i);
                segs(n + 1 - i) = segs(i);
            }
        }
    }
    for (int i = 1; i <= n; ++i) {
        total += segs(i);
    }
}

// Adds up the share of each piece in percent until the sum P reaches the item's position. With
// pieces 1, 2 and 17 of a length of 20, the sums are 5, 15 and 100, so an item at 10 percent goes
// to the middle of piece 2. The original wire must still be in its row, with the pieces directly
// after it.
void SegTaperer::MoveItemsToTaperPieces(int32_t count, int32_t wire, int32_t n,
                                        VArray<float, 4>& objPos, int32_t t,
                                        const VArray<float, 1>& lengthTable,
                                        const VArray<float, 1>& lengths, bool& moved, int32_t k) {
    moved = false;
    const float L = lengthTable(wire);
    const Description& d = curDesc();
    for (int j = 1; j <= count; ++j) {
        if (k > ObjectEndCount(t, IsSplitSource(d, j, t))) {
            continue;
        }
        if (objPos(t, objfield::Wire, k, j) != static_cast<float>(wire)) {
            continue;
        }
        moved = true;
        const float pos = objPos(t, objfield::PosPct, k, j);
        float P = 0;
        for (int i = 1; i <= n; ++i) {
            P = f(static_cast<double>(P) + 100.0 * lengths(i) / L);
            // The allowance lets an item at 100 percent find the last piece when the rounded sum
            // falls just short. It can also push the result slightly above 100, hence the clamp
            // below.
            if (f(static_cast<double>(P) + 0.001f) >= pos) {
                objPos(t, objfield::Wire, k, j) = static_cast<float>(wire + i);
                const float pct =
                    f(100.0 * (1.0 - (static_cast<double>(P) - pos) / (100.0 * lengths(i) / L)));
                objPos(t, objfield::PosPct, k, j) = ClampSng(pct, 0, 100);
                break;
            }
        }
    }
}

// Nothing in the description changes before the dialog has been accepted with a workable division,
// so every cancel leaves it as it was. itemsMoved is only ever set here, so the caller must clear
// it first.
void SegTaperer::TaperWire(int32_t wire, int32_t& first, int32_t& n, bool& itemsMoved,
                           bool& tapered, bool& cancel) {
    Description& d = curDesc();
    TaperDialogValues v;
    VArray<float, 1> lengths;
    VArray<int32_t, 1> segs;
    int32_t total = 0;
    for (;;) {
        createDialogs().ShowTaperDialog(wire, v, cancel);
        if (cancel) {
            return;
        }
        // The dialog may name another wire than the one offered.
        first = v.wire;
        CalcTaperPieces(first, v.endCode, v.minLen, v.maxLen, n, d.WireLength, total, lengths,
                        segs);
        if (n > 0) {
            break;
        }
        // Cancel goes back to the dialog with the entries still in v; the other answer ends the
        // command.
        if (MsgBox(InvalidTaperText(), mb::OKCancel, QStringLiteral("Taper Segs")) != mb::Cancel) {
            cancel = true;
            return;
        }
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    // CalcTaperPieces puts the short pieces at end 1, so a taper at end 2 needs the order
    // reversed.
    if (v.endCode == 2) {
        for (int i = 1; i <= n / 2; ++i) {
            std::swap(lengths(i), lengths(n + 1 - i));
            std::swap(segs(i), segs(n + 1 - i));
        }
    }
    InsertKindRows(d, QStringLiteral("G"), d.DescRecord.NWires, n, first + 1);
    int32_t kinds = 0;
    // Later wires have moved up by n. Their references follow now, before items are given the
    // numbers of the new pieces.
    UpdateObjWireRefs(d, wireref::Inserted, kinds, {}, n, first + 1, 1);
    for (int i = 1; i <= n; ++i) {
        const int w = first + i;
        d.WireDia(w) = d.WireDia(first);
        d.WireGauge(w) = d.WireGauge(first);
        d.WireSegs(w) = segs(i);
    }
    float dir[3];
    for (int c = 1; c <= 3; ++c) {
        // The length cannot be zero here: CalcTaperPieces finds no pieces for such a wire.
        dir[c - 1] = (d.WireEnds(c, 2, first) - d.WireEnds(c, 1, first)) / d.WireLength(first);
    }
    // The outer ends are copied, not computed, so they stay exact and the last piece absorbs the
    // rounding of the steps.
    for (int c = 1; c <= 3; ++c) {
        d.WireEnds(c, 1, first + 1) = d.WireEnds(c, 1, first);
        d.WireEnds(c, 2, first + n) = d.WireEnds(c, 2, first);
    }
    for (int i = 1; i <= n; ++i) {
        const int w = first + i;
        for (int c = 1; c <= 3; ++c) {
            if (i > 1) {
                d.WireEnds(c, 1, w) = d.WireEnds(c, 2, w - 1);
            }
            if (i < n) {
                d.WireEnds(c, 2, w) = f(static_cast<double>(d.WireEnds(c, 1, w)) +
                                        static_cast<double>(lengths(i)) * dir[c - 1]);
            }
        }
        CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, w, 0);
    }
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        // Both ends of a split source are moved, so that neither stays on the deleted wire.
        const int ends = t == objtype::Source ? 2 : ObjectEndCount(t, false);
        for (int k = 1; k <= ends; ++k) {
            bool moved = false;
            MoveItemsToTaperPieces(ObjectCount(t, d.DescRecord), first, n, d.ObjPos, t,
                                   d.WireLength, lengths, moved, k);
            itemsMoved = itemsMoved || moved;
        }
    }
    int remaining = 0;
    // The original goes only after its ends, length and items have been used. Later wires drop by
    // one, and the second reference update follows them.
    DeleteKindRows(d, QStringLiteral("G"), d.DescRecord.NWires, nullptr, first, first, remaining);
    UpdateObjWireRefs(d, wireref::Deleted, kinds, {first - 1}, 0, 0, 1);
    // After the deletion the pieces are wires first to first + n - 1, one lower than in the loops
    // above.
    for (int w = first; w <= first + n - 1; ++w) {
        int32_t status = d.WireStatus(w);
        SetBit(status, 0);
        d.WireStatus(w) = status;
    }
    tapered = true;
}

void RunTaperSegs(bool& cancel) {
    const int32_t w = wiresWindow().currentRow() + 1;
    SegTaperer taperer;
    bool moved = false;
    int32_t first = 0;
    int32_t n = 0;
    taperer.TaperWire(w, first, n, moved, geomState().TaperMarker, cancel);
    if (cancel) {
        return;
    }
    UpdateGridArgs a;
    a.caption = QStringLiteral("taper segs");
    a.connections = true;
    a.view = true;
    a.items = moved;
    a.rows = true;
    a.callerPath = QStringLiteral("RunTaperSegs");
    wiresWindow().UpdateGrid(a);
    // first + n - 1 is the number of the last piece, but used as a zero-based row it is the wire
    // after it: pieces 4 to 8 put the cursor on wire 9. The minimum keeps it on the last row when
    // no wire follows.
    wiresWindow().setCurrentRow(std::min(curDesc().DescRecord.NWires - 1, first + n - 1));
}

// Checks every entry even after a failure, so that lines collects all the messages; success means
// that nothing was added below the heading. Entries that pass are stored in v even when another
// one fails.
bool ValidateTaperEntries(const TaperEntries& e, TaperDialogValues& v, QStringList& lines) {
    const Description& d = curDesc();
    lines.clear();
    lines << MessageText(330) << QString() << MessageText(331) << QString();
    const int header = static_cast<int>(lines.size());
    QualDataResult r = QualData(VVariant(e.wire), QualDataType::Int32, QualBoundCode::Between,
                                VVariant(int32_t(1)), VVariant(d.DescRecord.NWires));
    if (r.ok) {
        v.wire = CLng(r.result.toDouble());
    } else {
        lines << QStringLiteral("Invalid wire number. ") + r.message;
    }
    const QualDescResult er = QualDescData(VVariant(e.end.trimmed()), DescFieldKind::WhichEnd);
    if (er.ok) {
        v.endCode = CLng(er.result.toDouble());
    } else {
        lines << QStringLiteral("Invalid end specification. ") + er.message;
    }
    const bool waveUnits =
        d.DescRecord.UnitsLetter.text().compare(QLatin1String("W"), Qt::CaseInsensitive) == 0;
    // An entry marked as wavelengths is multiplied by the wavelength, and one in other units is
    // divided by LenFactor: with a factor of 1000, 5000 becomes 5. If the units letter is W, an
    // unmarked entry is taken unchanged.
    auto length = [&](const QString& text, bool wl, float& out, const QString& prefix) {
        const QualDataResult lr =
            QualData(VVariant(text), QualDataType::Single, QualBoundCode::Positive);
        if (!lr.ok) {
            lines << prefix + lr.message;
            return;
        }
        const float value = static_cast<float>(lr.result.toDouble());
        if (wl) {
            out = value * d.Wavelength;
        } else if (!waveUnits) {
            out = value / d.LenFactor;
        } else {
            out = value;
        }
    };
    length(e.minLen, e.minWL, v.minLen, QStringLiteral("Invalid minimum segment length. "));
    length(e.maxLen, e.maxWL, v.maxLen, QStringLiteral("Invalid maximum segment length. "));
    return lines.size() == header;
}

// TaperWire acts on the answer according to the button meanings given in this text, so the two
// must be changed together.
QString InvalidTaperText() {
    return QStringLiteral("Invalid taper parameters. Press Ok to return to the ") +
           QStringLiteral("the Wires Window, Cancel to return to the taper ") +
           QStringLiteral("specification dialog.");
}

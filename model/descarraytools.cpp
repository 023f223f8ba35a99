/*
 * Sizes the description's parallel tables and moves rows within them, so that one item keeps the
 * same row number in each table of its kind. Sources, loads, lines, transformers and networks also
 * have a placement row in ObjPos, which the resize and copy methods keep in step; wires and media
 * have none. Insertion enlarges the tables before rows move up, while deletion moves rows down
 * before the tables shrink. Apart from the medium copy, a row copy overwrites the target row
 * without clearing it first.
 */
#include "model/descarraytools.h"

#include "model/newdesc.h"

#include <algorithm>

void DescArrayTools::ResizeWires(Description& d, int n, bool erase) {
    if (erase) {
        d.WireEnds.Erase();
        d.WireDia.Erase();
        d.WireGauge.Erase();
        d.WireSegs.Erase();
        d.WireStatus.Erase();
        d.WireLength.Erase();
        d.WireInsul.Erase();
        d.WireLossData.Erase();
    }
    d.DescRecord.NWires = n;
    // Wire tables start at row 1, whereas those of the other kinds have a row 0 as well. The row
    // number is the last dimension throughout, the one that changes while the rest is preserved.
    d.WireEnds.ReDimPreserve(1, 3, 1, 2, 1, n);
    d.WireDia.ReDimPreserve(1, n);
    d.WireGauge.ReDimPreserve(1, n);
    d.WireSegs.ReDimPreserve(1, n);
    d.WireStatus.ReDimPreserve(1, n);
    d.WireLength.ReDimPreserve(1, n);
    d.WireInsul.ReDimPreserve(1, 3, 1, n);
    d.WireLossData.ReDimPreserve(1, 2, 1, n);
}

void DescArrayTools::ResizeSources(Description& d, int n, bool erase) {
    if (erase) {
        d.SrcValue.Erase();
        d.SrcType.Erase();
    }
    d.DescRecord.NSources = n;
    SetObjCount(n, objtype::Source, d.ObjPos);
    d.SrcValue.ReDimPreserve(0, n);
    d.SrcType.ReDimPreserve(0, n);
}

void DescArrayTools::ResizeLoads(Description& d, int n, bool erase) {
    if (erase) {
        d.LoadZ.Erase();
        d.LoadRLCType.Erase();
        d.LoadConn.Erase();
        d.LoadRLC.Erase();
        d.LoadLaplace.Erase();
    }
    d.DescRecord.NLoads = n;
    SetObjCount(n, objtype::Load, d.ObjPos);
    d.LoadZ.ReDimPreserve(0, n);
    d.LoadRLCType.ReDimPreserve(0, n);
    d.LoadConn.ReDimPreserve(0, n);
    d.LoadRLC.ReDimPreserve(1, 4, 0, n);
    d.LoadLaplace.ReDimPreserve(1, 2, 0, 5, 0, n);
}

void DescArrayTools::ResizeLoadValues(Description& d, int n) {
    // Only LoadZ changes size here; the other load tables keep the rows they had.
    SetObjCount(n, objtype::Load, d.ObjPos);
    d.LoadZ.ReDimPreserve(0, n);
    d.DescRecord.NLoads = n;
}

void DescArrayTools::ResizeMedia(Description& d, int n, bool erase) {
    if (erase) {
        d.MedCond.Erase();
        d.MedDielC.Erase();
        d.MedCoord.Erase();
        d.MedHeight.Erase();
    }
    d.DescRecord.NMedia = n;
    d.MedCond.ReDimPreserve(0, n);
    d.MedDielC.ReDimPreserve(0, n);
    d.MedCoord.ReDimPreserve(0, n);
    d.MedHeight.ReDimPreserve(0, n);
}

void DescArrayTools::ResizeTLines(Description& d, int n, bool erase) {
    if (erase) {
        d.TLData.Erase();
    }
    d.DescRecord.NTLines = n;
    SetObjCount(n, objtype::TLine, d.ObjPos);
    d.TLData.ReDimPreserve(1, 5, 0, n);
}

void DescArrayTools::ResizeXfmrs(Description& d, int n, bool erase) {
    if (erase) {
        d.XfmrData.Erase();
    }
    d.DescRecord.NXfmrs = n;
    SetObjCount(n, objtype::Xfmr, d.ObjPos);
    d.XfmrData.ReDimPreserve(1, 2, 0, n);
}

void DescArrayTools::ResizeNets(Description& d, int n, bool erase) {
    if (erase) {
        d.NetY.Erase();
    }
    d.DescRecord.NNets = n;
    SetObjCount(n, objtype::Net, d.ObjPos);
    d.NetY.ReDimPreserve(1, 7, 0, n);
}

void DescArrayTools::ResizeLNets(Description& d, int n, bool erase) {
    if (erase) {
        d.LNetZ.Erase();
        d.LNetRLC.Erase();
        d.LNetRLCType.Erase();
    }
    d.DescRecord.NLNets = n;
    SetObjCount(n, objtype::LNet, d.ObjPos);
    d.LNetZ.ReDimPreserve(1, 2, 0, n);
    d.LNetRLC.ReDimPreserve(1, 2, 1, 4, 0, n);
    d.LNetRLCType.ReDimPreserve(1, 2, 0, n);
}

void DescArrayTools::InsertDefaultWires(Description& d, int count, int n, int pos) {
    // A position past the end means appending: with 5 wires, a pos of 9 becomes 6.
    pos = std::min(pos, count + 1);
    OpenWireGap(d, count, n, pos);
    for (int row = pos; row <= pos + n - 1; ++row) {
        int failed = 0;
        // New wires take their attributes from the wire before the gap. At the front there is
        // none, so the old first wire serves, which the gap has moved to row n + 1.
        if (pos == 1) {
            SetNewWireAttrs(row, d, n + 1, 0.001f, 1, true, failed);
            // With no wires to begin with there is no row n + 1 to copy, and plain values take
            // over: 0.001 diameter and one segment.
            if (failed != 0) {
                SetNewWireAttrs(row, d, 0, 0.001f, 1, true, failed);
            }
        } else {
            SetNewWireAttrs(row, d, pos - 1, 0.001f, 1, true, failed);
        }
        for (int c = 1; c <= 3; ++c) {
            d.WireEnds(c, 1, row) = 0.0f;
            d.WireEnds(c, 2, row) = 0.0f;
        }
        d.WireLength(row) = 0.0f;
        // Both ends lie at the origin until real coordinates arrive, so the status is marked; the
        // OR keeps the other status bits.
        d.WireStatus(row) |= wirestatus::ZeroLength;
    }
}

// The resize comes first because the shift writes up to row count + n. With 5 wires, n = 2 and pos
// = 3, rows 3 to 5 move to 5 to 7, and rows 3 and 4 hold stale copies until they are filled.
void DescArrayTools::OpenWireGap(Description& d, int count, int n, int pos) {
    ResizeWires(d, count + n, false);
    ShiftWireRows(d, count, {}, n, pos);
}

void DescArrayTools::ShiftWireRows(Description& d, int count, const std::vector<int>& rows,
                                   int shift, int from) {
    if (shift > 0) {
        // Runs from the last row down, so a row is copied before another lands on it. Going upward
        // with a shift of 1 would spread row from over all the rows after it.
        for (int i = count; i >= from; --i) {
            CopyWireRow(d, i, i + shift);
        }
        return;
    }
    // With no positive shift the call is a deletion: from is ignored and the rows listed are
    // closed up.
    closeUpRows(count, rows, [&](int src, int dst) { CopyWireRow(d, src, dst); });
}

void DescArrayTools::DeleteOneWire(Description& d, int w) {
    const int count = d.DescRecord.NWires;
    // The list is zero-based, hence w - 1. Deleting wire 2 of 5 copies 3 to 2, 4 to 3 and 5 to 4;
    // only then may the resize cut off row 5.
    ShiftWireRows(d, count, {w - 1}, 0, 0);
    ResizeWires(d, count - 1, false);
}

void DescArrayTools::CopyWireRow(Description& d, int from, int to) {
    for (int e = 1; e <= 2; ++e) {
        for (int c = 1; c <= 3; ++c) {
            d.WireEnds(c, e, to) = d.WireEnds(c, e, from);
        }
    }
    int failed = 0;
    // Row from is the pattern for the attributes. Status and length are copied after this call, so
    // the source row's values are the ones that stay.
    SetNewWireAttrs(to, d, from, 0.001f, 1, true, failed);
    d.WireStatus(to) = d.WireStatus(from);
    d.WireLength(to) = d.WireLength(from);
}

void DescArrayTools::CopySourceRow(Description& d, int from, int to) {
    CopyObjPos(objtype::Source, from, to, d.ObjPos);
    d.SrcValue(to) = d.SrcValue(from);
    d.SrcType(to) = d.SrcType(from);
}

void DescArrayTools::CopyLoadRow(Description& d, int from, int to) {
    CopyObjPos(objtype::Load, from, to, d.ObjPos);
    d.LoadZ(to) = d.LoadZ(from);
    d.LoadRLCType(to) = d.LoadRLCType(from);
    for (int i = 1; i <= 4; ++i) {
        d.LoadRLC(i, to) = d.LoadRLC(i, from);
    }
    for (int r = 1; r <= 2; ++r) {
        for (int p = 0; p <= 5; ++p) {
            d.LoadLaplace(r, p, to) = d.LoadLaplace(r, p, from);
        }
    }
    d.LoadConn(to) = d.LoadConn(from);
}

void DescArrayTools::CopyMediumRow(Description& d, int from, int to) {
    d.MedCond(to) = d.MedCond(from);
    d.MedDielC(to) = d.MedDielC(from);
    // Coordinate and height have a meaning from the second medium on, so a copy onto row 1 leaves
    // the ones there alone.
    if (to != 1) {
        d.MedCoord(to) = d.MedCoord(from);
        d.MedHeight(to) = d.MedHeight(from);
    }
}

void DescArrayTools::CopyTLineRow(Description& d, int from, int to) {
    CopyObjPos(objtype::TLine, from, to, d.ObjPos);
    for (int i = 1; i <= 5; ++i) {
        d.TLData(i, to) = d.TLData(i, from);
    }
}

void DescArrayTools::CopyXfmrRow(Description& d, int from, int to) {
    CopyObjPos(objtype::Xfmr, from, to, d.ObjPos);
    for (int i = 1; i <= 2; ++i) {
        d.XfmrData(i, to) = d.XfmrData(i, from);
    }
}

void DescArrayTools::CopyLNetRow(Description& d, int from, int to) {
    CopyObjPos(objtype::LNet, from, to, d.ObjPos);
    for (int b = 1; b <= 2; ++b) {
        d.LNetZ(b, to) = d.LNetZ(b, from);
        d.LNetRLCType(b, to) = d.LNetRLCType(b, from);
        for (int i = 1; i <= 4; ++i) {
            d.LNetRLC(b, i, to) = d.LNetRLC(b, i, from);
        }
    }
}

void DescArrayTools::CopyNetRow(Description& d, int from, int to) {
    CopyObjPos(objtype::Net, from, to, d.ObjPos);
    for (int i = 1; i <= 7; ++i) {
        d.NetY(i, to) = d.NetY(i, from);
    }
}

// Row 0 of ObjPos holds the item counts, one per kind, and the six kinds share one row capacity.
// The array must exist before the count is stored, and its size then follows the largest count of
// any kind; it never shrinks here.
void DescArrayTools::SetObjCount(int n, int t, VArray<float, 4>& objPos) {
    int cap = 0;
    EnsureObjPosCapacity(kObjPosStep, objPos, cap);
    objPos(t, 1, 1, 0) = static_cast<float>(n);
    float need = 0;
    for (int k = 1; k <= 6; ++k) {
        need = std::max(need, objPos(k, 1, 1, 0));
    }
    if (static_cast<float>(cap) < need) {
        while (static_cast<float>(cap) < need) {
            cap += kObjPosStep;
        }
        // The capacity grows in whole steps: with a step of 20, a need of 45 takes it from 20 to
        // 60. Counts are stored as floats, exact up to 16,777,216, so the max with n covers a
        // count that rounding made smaller.
        objPos.ReDimPreserve(std::max(n, cap));
    }
}

// Hands back the row capacity in cap. A new array gets exactly n rows beyond row 0, while an
// existing one is enlarged only if it is too small and keeps its contents.
void DescArrayTools::EnsureObjPosCapacity(int n, VArray<float, 4>& objPos, int& cap) {
    if (!objPos.isAllocated()) {
        cap = n;
        objPos.ReDim(1, 6, 1, 9, 1, 2, 0, n);
        return;
    }
    cap = objPos.UBound(4);
    if (cap < n) {
        cap = n;
        objPos.ReDimPreserve(n);
    }
}

// Copies all nine fields for both ends, whether or not the kind uses the second end.
void DescArrayTools::CopyObjPos(int t, int from, int to, VArray<float, 4>& objPos) {
    for (int e = 1; e <= 2; ++e) {
        for (int f = 1; f <= 9; ++f) {
            objPos(t, f, e, to) = objPos(t, f, e, from);
        }
    }
}

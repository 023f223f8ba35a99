// A deck this program wrote builds what NEC-2 lacks from what it has: a current source from a
// voltage source on a far-away wire and an NT gyrator, a parallel load from an NT card to the
// far-away wire, a line's stub end from a segment of it, a virtual segment from a segment of
// another far-away wire. The header names those wires and NT cards; read back, they become the
// items again, and what cannot is named in the report.
#include "common/helperlib.h"
#include "common/numformat.h"
#include "model/descarraytools.h"
#include "model/loadvalueforms.h"
#include "model/segtable.h"
#include "model/wireconn.h"
#include "nec/necdecktranslator.h"
#include "nec/necimportrun.h"

#include <algorithm>
#include <cmath>

namespace {

bool onWire(const Description& d, int t, int e, int i, int32_t wire) {
    return wire > 0 && static_cast<int32_t>(d.ObjPos(t, objfield::Wire, e, i)) == wire;
}

void copyEnd(Description& d, int fromType, int fromEnd, int fromItem, int toType, int toEnd,
             int toItem) {
    for (int f = d.ObjPos.LBound(2); f <= d.ObjPos.UBound(2); ++f) {
        d.ObjPos(toType, f, toEnd, toItem) = d.ObjPos(fromType, f, fromEnd, fromItem);
    }
}

void clearEnd(Description& d, int t, int e, int i) {
    for (int f = d.ObjPos.LBound(2); f <= d.ObjPos.UBound(2); ++f) {
        d.ObjPos(t, f, e, i) = 0.0f;
    }
}

void deleteNets(Description& d, std::vector<int>& items) {
    std::sort(items.begin(), items.end());
    DescArrayTools tools;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const int n = d.DescRecord.NNets;
        for (int j = *it; j < n; ++j) {
            tools.CopyNetRow(d, j + 1, j);
        }
        tools.ResizeNets(d, n - 1, false);
    }
    items.clear();
}

float phaseLess90(float phase) {
    float p = phase - 90.0f;
    while (p <= -180.0f) {
        p += 360.0f;
    }
    while (p > 180.0f) {
        p -= 360.0f;
    }
    return p;
}

}  // namespace

int32_t NecImportRun::farWire(int32_t tag) const {
    // The writer numbers every wire by its place and puts the far-away wires last.
    if (tag < 1 || tag > d.DescRecord.NWires || !seg.NecWireFirstSeg.inBounds(tag)) {
        return 0;
    }
    const int32_t first = seg.NecWireFirstSeg(tag);
    if (first < 1 || first > seg.NecSegCount || seg.NecSegTable(1, first) != tag) {
        return 0;
    }
    return tag;
}

bool NecImportRun::isFarLoadCard(const NecLoadCard& card) const {
    const int32_t tag = necWhole(card.values(2));
    return necWhole(card.values(1)) == 4 && tag != 0 &&
           (tag == markers.virtTag || tag == markers.hostTag) && card.values(5) >= 1e9f &&
           card.values(6) == 0.0f;
}

void NecImportRun::RestoreStandIns() {
    if (!markers.ownDeck) {
        return;
    }
    DescRec& r = d.DescRecord;
    hostWire = farWire(markers.hostTag);
    virtWire = farWire(markers.virtTag);

    for (int n = 1; n <= r.NNets; ++n) {
        const int32_t card = n <= static_cast<int>(netCardNo.size()) ? netCardNo[n - 1] : 0;
        const QString kind = markers.ntKind(card);
        if (kind.isEmpty()) {
            continue;
        }
        auto y = [&](int k) { return d.NetY(k, n); };
        const QString name = QStringLiteral("NT #") + QString::number(card);
        if (kind == QLatin1String("current source")) {
            int src = 0;
            // Y12 = j1 S: the source's current leads the stand-in's voltage by 90 degrees.
            const bool gyrator = y(1) == 0.0f && y(2) == 0.0f && y(3) == 0.0f && y(4) == 1.0f &&
                                 y(5) == 0.0f && y(6) == 0.0f &&
                                 onWire(d, objtype::Net, 1, n, hostWire);
            for (int i = 1; gyrator && i <= r.NSources && src == 0; ++i) {
                if (d.SrcType(i) == QLatin1String("V") &&
                    onWire(d, objtype::Source, 1, i, hostWire) &&
                    d.ObjPos(objtype::Source, objfield::AbsSeg, 1, i) ==
                        d.ObjPos(objtype::Net, objfield::AbsSeg, 1, n)) {
                    src = i;
                }
            }
            if (src == 0) {
                report.AddReportLine(name +
                                     QStringLiteral(", a Tarvo current source, was changed "
                                                    "in the deck and comes in as a network "
                                                    "fed by a voltage source on wire #") +
                                     QString::number(markers.hostTag) +
                                     QStringLiteral("; Src Dat will show that voltage source, not "
                                                    "the current source."));
                continue;
            }
            d.SrcType(src) = QStringLiteral("I");
            copyEnd(d, objtype::Net, 2, n, objtype::Source, 1, src);
            d.SrcValue(src).Phase = phaseLess90(d.SrcValue(src).Phase);
            standInNets.push_back(n);
        } else if (kind == QLatin1String("parallel connected load")) {
            if (!onWire(d, objtype::Net, 2, n, hostWire) || y(3) != 0.0f || y(4) != 0.0f ||
                y(5) != 0.0f || y(6) != 0.0f) {
                report.AddReportLine(name +
                                     QStringLiteral(", a Tarvo parallel connected load, was "
                                                    "changed in the deck and comes in as a "
                                                    "network; Src Dat shows what it gives."));
                continue;
            }
            parallelLoads.push_back(n);
        } else {
            // A lossy line, transformer or L network is written as its Y parameters, which do
            // not tell its own values; the network gives the same numbers.
            report.AddReportLine(name + QStringLiteral(", a Tarvo ") + kind +
                                 QStringLiteral(", comes in as a network of the same Y "
                                                "parameters; Src Dat shows the same values."));
        }
    }

    // A line end on the far-away wire is a stub end: shorted when the deck put a short there.
    for (int t = 1; t <= r.NTLines; ++t) {
        for (int e = 1; e <= 2; ++e) {
            if (!onWire(d, objtype::TLine, e, t, hostWire)) {
                continue;
            }
            const bool shorted = t <= static_cast<int>(tlShortedEnds.size()) &&
                                 (tlShortedEnds[t - 1] & (1 << e)) != 0;
            clearEnd(d, objtype::TLine, e, t);
            d.ObjPos(objtype::TLine, objfield::Stub, e, t) =
                static_cast<float>(shorted ? kStubShorted : kStubOpen);
        }
    }

    // The far-away wires go when nothing but their own stand-ins stands on them.
    auto used = [&](int32_t wire) {
        for (int t = 1; t <= 6; ++t) {
            const int count = ObjectCount(t, r);
            const int ends = ObjectEndCount(t, false);
            for (int i = 1; i <= count; ++i) {
                if (t == objtype::Net &&
                    (std::find(parallelLoads.begin(), parallelLoads.end(), i) !=
                         parallelLoads.end() ||
                     std::find(standInNets.begin(), standInNets.end(), i) != standInNets.end())) {
                    continue;
                }
                for (int e = 1; e <= ends; ++e) {
                    if (onWire(d, t, e, i, wire)) {
                        return true;
                    }
                }
            }
        }
        return false;
    };
    removeHost = hostWire != 0 && hostWire == r.NWires && !used(hostWire);
    if (hostWire != 0 && !removeHost) {
        report.AddReportLine(QStringLiteral("Wire #") + QString::number(markers.hostTag) +
                             QStringLiteral(", the far-away wire Tarvo writes for items NEC-2 "
                                            "lacks, comes in as a wire with what stands on it; "
                                            "Src Dat shows the same values."));
    }
    const int32_t lastReal = r.NWires - (removeHost ? 1 : 0);
    removeVirt = virtWire != 0 && virtWire == lastReal;
    if (virtWire != 0 && !removeVirt) {
        report.AddReportLine(QStringLiteral("Wire #") + QString::number(markers.virtTag) +
                             QStringLiteral(", the far-away wire Tarvo writes for virtual "
                                            "segments, comes in as a wire; Src Dat shows the "
                                            "same values."));
    }
    // Their loads, which only keep their segments apart, go with them.
    lumpedCards.erase(std::remove_if(lumpedCards.begin(), lumpedCards.end(),
                                     [&](const NecLoadCard& card) {
                                         const int32_t tag = necWhole(card.values(2));
                                         return isFarLoadCard(card) &&
                                                ((removeHost && tag == markers.hostTag) ||
                                                 (removeVirt && tag == markers.virtTag));
                                     }),
                      lumpedCards.end());
    ld4Seen = std::any_of(lumpedCards.begin(), lumpedCards.end(),
                          [](const NecLoadCard& card) { return necWhole(card.values(1)) == 4; });
}

void NecImportRun::FinishStandIns() {
    if (!markers.ownDeck) {
        return;
    }
    DescRec& r = d.DescRecord;
    DescArrayTools tools;
    // Parallel loads, after the series loads of the LD cards.
    for (int n : parallelLoads) {
        const int i = r.NLoads + 1;
        tools.ResizeLoads(d, i, false);
        copyEnd(d, objtype::Net, 1, n, objtype::Load, 1, i);
        d.LoadConn(i) = QStringLiteral("P");
        d.LoadRLCType(i) = QStringLiteral("S");
        const double g = d.NetY(1, n);
        const double b = d.NetY(2, n);
        const double m = g * g + b * b;
        d.LoadZ(i) = m > 0.0 ? ZVal{static_cast<float>(g / m), static_cast<float>(-b / m)}
                             : ZVal{1e15f, 0.0f};
        if (r.LoadTypeLetter == QStringLiteral("R")) {
            ConvertZType(QStringLiteral("Z"), QStringLiteral("R"), r.NLoads, c.TwoPi, st.curFreqMHz,
                         ZTables::loads(d), i, i, QStringLiteral("S"));
        } else {
            r.LoadTypeLetter = "Z";
        }
    }
    // The stand-ins' networks go last, so that the items above could still be read from them.
    standInNets.insert(standInNets.end(), parallelLoads.begin(), parallelLoads.end());
    parallelLoads.clear();
    deleteNets(d, standInNets);

    // Ends on the virtual-segment wire stand on virtual segments, numbered along the wire.
    if (removeVirt) {
        const int32_t first = d.WireSegRange(1, virtWire);
        int32_t count = 0;
        for (int t = 1; t <= 6; ++t) {
            const int items = ObjectCount(t, r);
            const int ends = ObjectEndCount(t, false);
            for (int i = 1; i <= items; ++i) {
                for (int e = 1; e <= ends; ++e) {
                    if (!onWire(d, t, e, i, virtWire)) {
                        continue;
                    }
                    const int32_t k =
                        static_cast<int32_t>(d.ObjPos(t, objfield::AbsSeg, e, i)) - first + 1;
                    const float stub = d.ObjPos(t, objfield::Stub, e, i);
                    clearEnd(d, t, e, i);
                    d.ObjPos(t, objfield::Wire, e, i) = static_cast<float>(-k);
                    d.ObjPos(t, objfield::Stub, e, i) = stub;
                    count = std::max(count, k);
                }
            }
        }
        r.NVirtSegs = count;
    }
    const int32_t remove = (removeHost ? 1 : 0) + (removeVirt ? 1 : 0);
    if (remove > 0) {
        tools.ResizeWires(d, r.NWires - remove, false);
        BuildSegTable(r.NWires, d.WireSegs, d.WireSegRange);
        CalcWireLengths(r.NWires, d.WireEnds, d.WireLength, 0, 0);
    }
}

#include "common/helperlib.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/loadvalueforms.h"
#include "model/qxwf17lib.h"
#include "nec/necdecktranslator.h"
#include "nec/necimportrun.h"

#include <algorithm>
#include <cmath>

int32_t NecDeckTranslator::FindLoadWireRange(const VArray<float, 1>& values, int32_t totalSegments,
                                             int32_t wireCount,
                                             const VArray<int32_t, 2>& wireSegRange, int32_t& first,
                                             int32_t& last) {
    const int32_t tag = necWhole(values(2));
    const float f3 = values(3);
    const float f4 = values(4);
    if (tag == 0) {
        if (f3 == 0.0f) {
            return 2;
        }
        if (f3 == 1.0f && f4 >= static_cast<float>(totalSegments)) {
            first = 1;
            last = wireCount;
            return 2;
        }
        first = 0;
        for (int w = 1; w <= wireCount; ++w) {
            if (first == 0 && static_cast<float>(wireSegRange(1, w)) == f3) {
                first = w;
            }
            if (first != 0 && static_cast<float>(wireSegRange(2, w)) == f4) {
                last = w;
                return 1;
            }
        }
        first = 0;
        return 3;
    }
    // A tag names the wire of that number; one the description lacks goes through the segments.
    if (f4 == 0.0f && tag >= 1 && tag <= wireCount) {
        first = tag;
        last = tag;
        return 1;
    }
    return 3;
}

void NecDeckTranslator::WireLossImpedance(int32_t wire, float conductivity, float permeability,
                                          int32_t wireCount, float freqMHz, double c,
                                          const VArray<float, 1>& dia,
                                          const VArray<float, 1>& length,
                                          const VArray<int32_t, 1>& segs, ZVal& z) {
    z = ZVal{};
    if (wire < 1 || wire > wireCount || !(freqMHz > 0.0f)) {
        return;
    }
    if (std::fabs(permeability) <= 1e-20f) {
        permeability = 1.0f;
    }
    const float lambda = static_cast<float>(c / freqMHz / 1e6);
    const float segLen = GetSegLength(wire, wireCount, length, segs);
    float sigmaLambda = lambda * conductivity;
    float mu = permeability;
    float aLambda = dia(wire) * 0.5f / lambda;
    float zr = 0.0f;
    float zi = 0.0f;
    qxwf17Lib().FORZint(sigmaLambda, mu, aLambda, zr, zi);
    z.R = segLen / lambda * zr;
    z.X = segLen / lambda * zi;
}

void NecImportRun::TranslateWireLossCards() {
    if (lossCards.empty()) {
        return;
    }
    DescRec& r = d.DescRecord;
    const int32_t total = SumWireSegs(r.NWires, d.WireSegs);
    bool global = false;
    for (const NecLoadCard& card : lossCards) {
        int32_t first = 0;
        int32_t last = 0;
        if (NecDeckTranslator::FindLoadWireRange(card.values, total, r.NWires, d.WireSegRange,
                                                 first, last) == 2) {
            global = true;
            if (card.values(5) != 0.0f) {
                for (int wire = 1; wire <= r.NWires; ++wire) {
                    NecDeckTranslator::CondToWireLoss(card.values(5), card.values(6),
                                                      d.WireLossData(1, wire),
                                                      d.WireLossData(2, wire));
                }
            }
            break;
        }
    }
    for (const NecLoadCard& card : lossCards) {
        int32_t first = 0;
        int32_t last = 0;
        const int32_t kind = NecDeckTranslator::FindLoadWireRange(card.values, total, r.NWires,
                                                                  d.WireSegRange, first, last);
        if (kind == 1 && !global) {
            std::vector<int32_t> wires;
            for (int wire = first; wire <= last; ++wire) {
                wires.push_back(wire);
            }
            AddSymmetricImages(wires, true);
            for (int32_t wire : wires) {
                NecDeckTranslator::CondToWireLoss(card.values(5), card.values(6),
                                                  d.WireLossData(1, wire), d.WireLossData(2, wire));
            }
        } else if (kind == 3) {
            lumpedCards.push_back(card);
            lossLoads = true;
        }
    }
}

void NecImportRun::ReportMirroredLoads() {
    if (loadsMirrored) {
        report.AddReportLine(QStringLiteral(
            "LD: Structure is symmetric (GX, GR): loads and wire loss applied to every copy."));
    }
}

void NecImportRun::TranslateLumpedLoads() {
    if (lumpedCards.empty()) {
        return;
    }
    DescRec& r = d.DescRecord;
    DescArrayTools tools;
    const bool rlc = ld03Seen || lossLoads;
    r.LoadTypeLetter = rlc ? "R" : "Z";
    if (rlc && ld4Seen) {
        report.AddReportMessage(242);
    }
    if (lossLoads) {
        report.AddReportMessage(214);
        report.AddReportMessage(244);
    }
    const bool nec5 = engineState().CurCEIsNEC5;
    const float curFreq = st.curFreqMHz;
    auto zToSeriesRLC = [&](int n) {
        ConvertZType(QStringLiteral("Z"), QStringLiteral("R"), r.NLoads, c.TwoPi, curFreq,
                     ZTables::loads(d), n, n, QStringLiteral("S"));
    };
    for (const NecLoadCard& card : lumpedCards) {
        values = card.values;
        fieldText = card.text;
        const int32_t type = w(1);
        placementResult = 0;
        if (nec5 && (type == 0 || type == 1 || type == 4)) {
            NecDeckTranslator::CheckSegmentSpec(w(2), w(3), w(4), seg.NecSegCount, seg.NecSegTable,
                                                placementResult);
            if (placementResult == 0) {
                const int n = r.NLoads + 1;
                tools.ResizeLoads(d, n, false);
                int32_t wire = 0;
                NecDeckTranslator::PlaceObjectAtSegment(w(2), w(3), w(4), seg.NecSegCount,
                                                        seg.NecSegTable, d.ObjPos, objtype::Load, n,
                                                        1, wire);
                d.LoadConn(n) = QStringLiteral("S");
                if (type == 4) {
                    d.LoadZ(n) = ZVal{f(5), f(6)};
                    if (rlc && ld4Seen) {
                        zToSeriesRLC(n);
                    }
                } else {
                    d.LoadRLC(1, n) = f(5);
                    d.LoadRLC(2, n) = f(6);
                    d.LoadRLC(3, n) = f(7);
                    d.LoadRLC(4, n) = 0.0f;
                    d.LoadRLCType(n) = type == 0 ? QStringLiteral("S") : QStringLiteral("P");
                }
            }
        } else {
            std::vector<int32_t> wires;
            std::vector<int32_t> segs;
            bool valid = false;
            bool partial = false;
            NecDeckTranslator::ResolveSegmentRange(w(2), w(3), w(4), seg.NecSegCount,
                                                   seg.NecSegTable, wires, segs, valid, partial);
            if (!valid) {
                placementResult = -1;
            } else {
                AddSymmetricImages(segs, false);
                int n = r.NLoads;
                tools.ResizeLoads(d, n + static_cast<int>(segs.size()), false);
                int32_t prevWire = 0;
                for (int32_t s : segs) {
                    ++n;
                    int32_t wire = 0;
                    NecDeckTranslator::PlaceObjectAtSegment(0, s, 0, seg.NecSegCount,
                                                            seg.NecSegTable, d.ObjPos,
                                                            objtype::Load, n, 1, wire);
                    d.LoadConn(n) = QStringLiteral("S");
                    if (type == 4) {
                        d.LoadZ(n) = ZVal{f(5), f(6)};
                        if (rlc && ld4Seen) {
                            zToSeriesRLC(n);
                        }
                    } else if (type == 5) {
                        if (wire == prevWire && n > 1) {
                            for (int i = 1; i <= 4; ++i) {
                                d.LoadRLC(i, n) = d.LoadRLC(i, n - 1);
                            }
                        } else {
                            ZVal z;
                            NecDeckTranslator::WireLossImpedance(wire, f(5), f(6), r.NWires,
                                                                 r.FreqMHz, c.LightSpeed, d.WireDia,
                                                                 d.WireLength, d.WireSegs, z);
                            d.LoadZ(n) = z;
                            zToSeriesRLC(n);
                            d.LoadRLC(4, n) = r.FreqMHz;
                        }
                        d.LoadRLCType(n) = QStringLiteral("S");
                    } else {
                        const float factor =
                            (type == 2 || type == 3)
                                ? GetSegLength(wire, r.NWires, d.WireLength, d.WireSegs)
                                : 1.0f;
                        d.LoadRLC(1, n) = factor * f(5);
                        d.LoadRLC(2, n) = factor * f(6);
                        d.LoadRLC(3, n) = factor * f(7);
                        d.LoadRLC(4, n) = 0.0f;
                        d.LoadRLCType(n) =
                            (type == 1 || type == 3) ? QStringLiteral("P") : QStringLiteral("S");
                    }
                    prevWire = wire;
                }
            }
        }
        if (placementResult != 0) {
            report.AddReportLine(
                placementResult == -1
                    ? QStringLiteral("The following card has an illegal tag or segment range:")
                    : QStringLiteral(
                          "Tarvo can place object at end 1 of segment only at end 1 of wire:"));
            report.AddReportLine(QStringLiteral("Not Translated: LD ") + card.text.left(60));
            placementResult = 0;
        }
    }
}

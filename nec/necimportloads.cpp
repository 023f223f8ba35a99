/*
 * Turns a deck's LD cards into the model's two forms of loss: a conductivity per wire, or a load
 * on each segment concerned. TranslateWireLossCards sorts the wire-loss cards first; those that do
 * not cover whole wires it appends to lumpedCards and marks in lossLoads. TranslateLumpedLoads
 * must therefore run after it, since it works through lumpedCards and lets lossLoads decide
 * whether the loads are held as RLC or as impedances. Both write to the shared description d and
 * explain in the report where the model departs from nec2c's treatment of a card.
 */
#include "common/helperlib.h"
#include "common/numformat.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/loadvalueforms.h"
#include "model/qxwf17lib.h"
#include "nec/necdecktranslator.h"
#include "nec/necimportrun.h"

#include <algorithm>
#include <cmath>

namespace {
// The least conductivity a wire's loss holds (its resistivity then 1E20).
constexpr float kLeastConductivity = 1e-20f;
}  // namespace

// Classifies a card's segment range and returns 1 when it covers whole wires, which are then
// listed in wires, 2 when it covers the whole structure, and 3 when it cuts through a wire or
// resolves to nothing. For 2 and 3 the list comes back empty, so a caller that gets 2 must walk
// all wires itself.
int32_t NecDeckTranslator::FindLoadWireRange(const VArray<float, 1>& values, int32_t totalSegments,
                                             const NecSegTables& seg,
                                             const VArray<int32_t, 1>& wireSegs,
                                             std::vector<int32_t>& wires) {
    wires.clear();
    const int32_t tag = necWhole(values(2));
    const float f3 = values(3);
    const float last = values(4);
    // From segment 0 nec2c loads segments 1 to the last one: the whole structure only to 0 or
    // to its last segment. A range past that is no range nec2c runs (it aborts).
    if (tag == 0 && (f3 == 0.0f || f3 == 1.0f) &&
        (last == static_cast<float>(totalSegments) || (f3 == 0.0f && last == 0.0f))) {
        return 2;
    }
    // A tag names the segments that carry it, wherever GX, GR or GM put them; the card holds
    // whole wires when it takes every segment of each wire it touches.
    std::vector<int32_t> segs;
    bool valid = false;
    bool partial = false;
    // A single zero is not enough for the whole-structure case above: first 1 with last 0 fails it
    // and is resolved here like any other range.
    ResolveSegmentRange(tag, necWhole(f3), necWhole(values(4)), seg.NecSegCount, seg.NecSegTable,
                        wires, segs, valid, partial);
    if (!valid) {
        wires.clear();
        return 3;
    }
    std::vector<int32_t> whole;
    size_t i = 0;
    // Walks runs of neighbouring segments on the same wire and compares each run's length with the
    // wire's segment count. With wires of 5 and 3 segments, segments 1 to 8 give runs of 5 and 3
    // and thus wires 1 and 2; segments 1 to 6 give runs of 5 and 1, and the 1 against 3 makes the
    // card partial.
    while (i < segs.size()) {
        const int32_t wire = seg.NecSegTable(2, segs[i]);
        size_t j = i;
        while (j < segs.size() && seg.NecSegTable(2, segs[j]) == wire) {
            ++j;
        }
        // One incomplete wire turns the whole card into result 3, even if earlier wires were
        // complete: a card is never split between wire loss and loads. The bounds test comes first
        // so that wireSegs is not read with a wire number outside it.
        if (!wireSegs.inBounds(wire) || static_cast<int32_t>(j - i) != wireSegs(wire)) {
            wires.clear();
            return 3;
        }
        whole.push_back(wire);
        i = j;
    }
    // Replaces what ResolveSegmentRange put into wires with the wires proven complete, in the
    // order of their segments.
    wires = whole;
    return 1;
}

// Gives the series impedance that a wire's finite conductivity adds to one of its segments, by a
// closed formula for NEC-2 and through FORZint for NEC-4 and NEC-5. The result is for one segment,
// not for the wire.
void NecDeckTranslator::WireLossImpedance(int32_t wire, float conductivity, float permeability,
                                          int32_t wireCount, float freqMHz, double c,
                                          const VArray<float, 1>& dia,
                                          const VArray<float, 1>& length,
                                          const VArray<int32_t, 1>& segs, ZVal& z) {
    // Cleared before any test, so each early return leaves a zero impedance and not the caller's
    // old value. The negated comparison also turns away a frequency that is NaN.
    z = ZVal{};
    if (wire < 1 || wire > wireCount || !(freqMHz > 0.0f)) {
        return;
    }
    // A permeability of 0 means the field was left empty; taken literally it would make the NEC-2
    // loss vanish, so it counts as 1.
    if (std::fabs(permeability) <= 1e-20f) {
        permeability = 1.0f;
    }
    // The frequency is in MHz, hence the 1e6: with c in metres per second, 300 MHz gives a
    // wavelength of about 1 m.
    const float lambda = static_cast<float>(c / freqMHz / 1e6);
    const float segLen = GetSegLength(wire, wireCount, length, segs);
    if (!engineState().CurCEIsNEC4or5) {
        // nec2c's LD 5 takes the skin-effect form R = X = 1 / (2 pi a sigma delta) per metre
        // however thin the wire is against the skin depth (measured from 1E3 to 1E7 S/m):
        // the loads give what it computes on the card.
        constexpr double kMu0 = 4e-7 * 3.14159265358979323846;
        // Worked in double, as the factors lie many powers of ten apart; only the finished R and X
        // are narrowed to float.
        const double omega = 2.0 * 3.14159265358979323846 * double(freqMHz) * 1e6;
        const double radius = 0.5 * double(dia(wire));
        if (!(conductivity > 0.0f) || !(radius > 0.0)) {
            return;
        }
        // Surface resistance divided by the circumference. At 10 MHz, 5.8E7 S/m and a diameter of
        // 2 mm the root is about 8.25E-4 ohm and the circumference 6.28E-3 m, so 0.131 ohm per
        // metre; a segment of 0.5 m gets R = X = 0.066 ohm.
        const double perMetre =
            std::sqrt(omega * kMu0 * double(permeability) / (2.0 * double(conductivity))) /
            (2.0 * 3.14159265358979323846 * radius);
        z.R = static_cast<float>(double(segLen) * perMetre);
        z.X = z.R;
        return;
    }
    // FORZint is given conductivity and radius scaled by the wavelength, so lengths must be in the
    // same unit as lambda. The diameter is halved here because the routine takes the radius.
    float sigmaLambda = lambda * conductivity;
    float mu = permeability;
    float aLambda = dia(wire) * 0.5f / lambda;
    float zr = 0.0f;
    float zi = 0.0f;
    qxwf17Lib().FORZint(sigmaLambda, mu, aLambda, zr, zi);
    // What FORZint returns is per wavelength, so it is multiplied by the segment's length in
    // wavelengths.
    z.R = segLen / lambda * zr;
    z.X = segLen / lambda * zi;
}

// Goes over the cards in four passes whose order matters: tiny conductivities are raised first,
// then cards are reported and counted per wire, then a card for the whole structure is applied,
// and last come the cards for single wires and the partial ones. Ranges are resolved anew in each
// pass, because wires is scratch space that every call overwrites.
void NecImportRun::TranslateWireLossCards() {
    if (lossCards.empty()) {
        return;
    }
    DescRec& r = d.DescRecord;
    const int32_t total = SumWireSegs(r.NWires, d.WireSegs);
    bool global = false;
    std::vector<int32_t> wires;
    // nec2c adds the losses of every card on a segment; a wire here has one conductivity.
    std::vector<int32_t> cardsOnWire(static_cast<size_t>(std::max(r.NWires, 0)) + 1, 0);
    bool forEveryWire = false;
    // A conductivity of 0 or below gives nec2c no number at all (NaN for every impedance and
    // gain): the card is no loss here, and hides no other card.
    const auto noLoss = [](const NecLoadCard& card) { return !(card.values(5) > 0.0f); };
    for (NecLoadCard& card : lossCards) {
        // Too small for a float, but nec2c computes with it: the smallest one the wire holds.
        if (card.values(5) == 0.0f && card.conductivity > 0.0) {
            // Has to happen before noLoss sees the card. A conductivity of 1E-50 is 0 in the float
            // field, and without this it would be reported and dropped as a card of conductivity
            // 0.
            card.values(5) = kLeastConductivity;
            report.AddReportLine(
                QStringLiteral("LD 5: a conductivity of ") + QString::number(card.conductivity) +
                QStringLiteral(" S/m, below the ") + GeneralFormSng(kLeastConductivity) +
                QStringLiteral(" S/m Tarvo holds, which it takes instead; nec2c "
                               "computes with it, and its numbers differ: ") +
                QuotedCard(QStringLiteral("LD"), card.text));
        }
    }
    for (const NecLoadCard& card : lossCards) {
        if (noLoss(card)) {
            report.AddReportLine(QStringLiteral("LD 5: a ") +
                                 (card.values(5) < 0.0f ? QStringLiteral("negative conductivity")
                                                        : QStringLiteral("conductivity of 0")) +
                                 QStringLiteral(", for which nec2c computes no numbers (NaN for "
                                                "every impedance and gain); Tarvo takes it for no "
                                                "wire loss: ") +
                                 QuotedCard(QStringLiteral("LD"), card.text));
            continue;
        }
        ReportPermeability(card);
        const int32_t kind =
            NecDeckTranslator::FindLoadWireRange(card.values, total, seg, d.WireSegs, wires);
        forEveryWire = forEveryWire || kind == 2;
        // Wire numbers start at 1, which is why cardsOnWire has one element more than there are
        // wires. Partial cards (kind 3) are not counted, since they become loads and do not
        // compete for the wire's one conductivity.
        for (int wire = 1; wire <= r.NWires; ++wire) {
            if (kind == 2 ||
                (kind == 1 && std::find(wires.begin(), wires.end(), wire) != wires.end())) {
                ++cardsOnWire[static_cast<size_t>(wire)];
            }
        }
    }
    QStringList twice;
    for (int wire = 1; wire <= r.NWires; ++wire) {
        if (cardsOnWire[static_cast<size_t>(wire)] > 1) {
            twice << QLatin1Char('#') + QString::number(wire);
        }
    }
    // The message names at most five wires: with seven it reads #1 to #5 "and 2 more".
    if (!twice.isEmpty()) {
        report.AddReportLine(
            QStringLiteral("LD 5: more than one wire-loss card on wire ") +
            (twice.size() > 5
                 ? twice.mid(0, 5).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                       QString::number(twice.size() - 5) + QStringLiteral(" more")
                 : twice.join(QStringLiteral(", "))) +
            QStringLiteral(": nec2c adds their losses, Tarvo gives a wire one conductivity (") +
            (forEveryWire ? QStringLiteral("that of the first card for every wire")
                          : QStringLiteral("that of its last card")) +
            QStringLiteral("), so that their numbers differ."));
    }
    for (const NecLoadCard& card : lossCards) {
        if (!noLoss(card) &&
            NecDeckTranslator::FindLoadWireRange(card.values, total, seg, d.WireSegs, wires) == 2) {
            // The first card for the whole structure settles every wire and ends the search;
            // global then keeps the last pass from overwriting it with cards for single wires.
            global = true;
            for (int wire = 1; wire <= r.NWires; ++wire) {
                NecDeckTranslator::CondToWireLoss(card.values(5), CardPermeability(card.values),
                                                  d.WireLossData(1, wire), d.WireLossData(2, wire));
            }
            break;
        }
    }
    for (const NecLoadCard& card : lossCards) {
        if (noLoss(card)) {
            continue;
        }
        const int32_t kind =
            NecDeckTranslator::FindLoadWireRange(card.values, total, seg, d.WireSegs, wires);
        // Without a card for the whole structure, cards are applied in deck order, so on a wire
        // named twice the later card overwrites the earlier one. This is what the message about
        // repeated cards tells the user, and the two must stay in step.
        if (kind == 1 && !global) {
            // leaveOutCopies is evaluated as an argument, so it has finished with the card before
            // AddSymmetricImages starts; the loop below relies on the list as both leave it.
            AddSymmetricImages(wires, true, leaveOutCopies(card, wires, true));
            for (int32_t wire : wires) {
                NecDeckTranslator::CondToWireLoss(card.values(5), CardPermeability(card.values),
                                                  d.WireLossData(1, wire), d.WireLossData(2, wire));
            }
        } else if (kind == 3) {
            // Queued even when global is set: a partial card then adds its loads on top of the
            // wire loss of the whole structure.
            lumpedCards.push_back(card);
            // A range that holds no segment is named where the loads are made, and converts
            // nothing.
            std::vector<int32_t> segs;
            bool valid = false;
            bool partial = false;
            NecDeckTranslator::ResolveSegmentRange(
                necWhole(card.values(2)), necWhole(card.values(3)), necWhole(card.values(4)),
                seg.NecSegCount, seg.NecSegTable, wires, segs, valid, partial);
            // Set only by a range that resolves, since this flag switches all the deck's loads to
            // RLC and brings up the messages about converted wire loss.
            lossLoads = lossLoads || valid;
        }
    }
}

// Decides whether field 6 counts as a permeability. It is used for wire loss and for loads made of
// it, so that both treat a card alike.
float NecImportRun::CardPermeability(const VArray<float, 1>& card) const {
    // NEC-2's LD 5 has no permeability: a deck of ours says where it keeps one there anyway.
    return markers.permeabilityNoted || engineState().CurCEIsNEC4or5 ? card(6) : 1.0f;
}

void NecImportRun::ReportPermeability(const NecLoadCard& card) {
    const float mu = card.values(6);
    // Values of 0 and 1 both stand for a wire without magnetic effect, so leaving them out changes
    // nothing worth a message; NEC-4 and NEC-5 do read the field.
    if (mu == 0.0f || mu == 1.0f || engineState().CurCEIsNEC4or5) {
        return;
    }
    report.AddReportLine(
        (markers.permeabilityNoted
             ? QStringLiteral("LD 5: nec2c takes a wire's conductivity alone and does not read "
                              "the relative permeability of ") +
                   GeneralFormSng(mu, true) +
                   QStringLiteral(" this deck of ours gives beside it: Tarvo keeps it, and "
                                  "nec2c's numbers on this deck differ from Tarvo's: ")
             : QStringLiteral("LD 5: nec2c takes a wire's conductivity alone and does not read "
                              "the card's next field (") +
                   GeneralFormSng(mu, true) +
                   QStringLiteral(") as a relative permeability; neither does Tarvo: ")) +
        QuotedCard(QStringLiteral("LD"), card.text));
}

// Only writes to the report. It draws on loadsMirrored and copyCards, so it has to come after the
// cards have been translated.
void NecImportRun::ReportMirroredLoads() {
    if (loadsMirrored) {
        report.AddReportLine(QStringLiteral(
            "LD: Structure is symmetric (GX, GR): loads and wire loss applied to every copy."));
    }
    if (!copyCards.isEmpty()) {
        report.AddReportLine(
            QStringLiteral("LD: nec2c computes a structure made symmetric by GX or GR from its "
                           "first copy, whose loads and wire loss every copy takes; what a card "
                           "puts on another copy alone it leaves out, and so does Tarvo: ") +
            (copyCards.size() > 3
                 ? copyCards.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                       QString::number(copyCards.size() - 3) + QStringLiteral(" more")
                 : copyCards.join(QStringLiteral(", "))));
    }
}

// Places a load for each queued card. Under NEC-5, types 0, 1 and 4 give one load at one spot;
// otherwise a card gives one load per segment of its range. Cards that cannot be placed are
// reported and skipped, and the rest go on.
void NecImportRun::TranslateLumpedLoads() {
    if (lumpedCards.empty()) {
        return;
    }
    DescRec& r = d.DescRecord;
    DescArrayTools tools;
    const bool rlc = ld03Seen || lossLoads;
    // One letter holds for all loads of the model, so a single RLC card or a single loss load
    // forces the impedance loads of type 4 into RLC as well.
    r.LoadTypeLetter = rlc ? "R" : "Z";
    // A deck of ours gives its loads back from their comments: the conversion is named only
    // when they come in as the cards give them.
    zToRlcPending = rlc && ld4Seen;
    if (lossLoads) {
        report.AddReportMessage(214);
        report.AddReportMessage(244);
    }
    const bool nec5 = engineState().CurCEIsNEC5;
    const float curFreq = st.curFreqMHz;
    double segLossReactance = 0.0;
    // Converts row n alone, at the current frequency. LoadZ(n) must be filled before the call, and
    // the LoadRLC values are there only after it.
    auto zToSeriesRLC = [&](int n) {
        ConvertZType(QStringLiteral("Z"), QStringLiteral("R"), r.NLoads, c.TwoPi, curFreq,
                     ZTables::loads(d), n, n, QStringLiteral("S"));
    };
    // nec2c keeps an LD 4 card's R + j X at every frequency; no inductor or capacitor does.
    auto ld4ToSeriesRLC = [&](int n) {
        // Remembers whether any converted load had a reactance. A pure resistance is the same at
        // every frequency, so ReportZToRlc can then leave out its warning about other frequencies.
        ld4ReactanceMadeRlc = ld4ReactanceMadeRlc || d.LoadZ(n).X != 0.0f;
        zToSeriesRLC(n);
    };
    for (const NecLoadCard& card : lumpedCards) {
        // Makes this card the current one for w, f and Nec2cTakesRange, which take no card as
        // argument; it must come before any of them is used.
        values = card.values;
        fieldText = card.text;
        const int32_t type = w(1);
        placementResult = 0;
        if (nec5 && (type == 0 || type == 1 || type == 4)) {
            NecDeckTranslator::CheckSegmentSpec(w(2), w(3), w(4), seg.NecSegCount, seg.NecSegTable,
                                                placementResult);
            if (placementResult == 0) {
                const int n = r.NLoads + 1;
                // The row has to exist before the load's position, connection and values are
                // written to it.
                tools.ResizeLoads(d, n, false);
                int32_t wire = 0;
                NecDeckTranslator::PlaceObjectAtSegment(w(2), w(3), w(4), seg.NecSegCount,
                                                        seg.NecSegTable, d.ObjPos, objtype::Load, n,
                                                        1, wire);
                d.LoadConn(n) = QStringLiteral("S");
                NoteLoadCard(n, type, f(5), f(6), f(7));
                if (type == 4) {
                    d.LoadZ(n) = ZVal{f(5), f(6)};
                    if (rlc && ld4Seen) {
                        ld4ToSeriesRLC(n);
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
                // Far-away segments go before the symmetric images are added, and the table is
                // sized only after both steps, so that it gets exactly one row per remaining
                // segment. If none remains, the card adds no load and is not reported as illegal.
                leaveOutFarSegments(card, segs);
                AddSymmetricImages(segs, false, leaveOutCopies(card, segs, false));
                int n = r.NLoads;
                tools.ResizeLoads(d, n + static_cast<int>(segs.size()), false);
                int32_t prevWire = 0;
                for (int32_t s : segs) {
                    ++n;
                    int32_t wire = 0;
                    // s is already a segment number of the whole structure, so it is passed with
                    // tag 0. The wire it lies on comes back in wire and is needed for the
                    // segment's length and loss below.
                    NecDeckTranslator::PlaceObjectAtSegment(0, s, 0, seg.NecSegCount,
                                                            seg.NecSegTable, d.ObjPos,
                                                            objtype::Load, n, 1, wire);
                    d.LoadConn(n) = QStringLiteral("S");
                    NoteLoadCard(n, type, f(5), f(6), f(7));
                    if (type == 4) {
                        d.LoadZ(n) = ZVal{f(5), f(6)};
                        if (rlc && ld4Seen) {
                            ld4ToSeriesRLC(n);
                        }
                    } else if (type == 5) {
                        // Segments of one wire share length, diameter and loss, so the row before
                        // is copied and not computed again. prevWire starts at 0 for each card, so
                        // a card's first segment is always computed and never takes over values of
                        // another card.
                        if (wire == prevWire && n > 1) {
                            for (int i = 1; i <= 4; ++i) {
                                d.LoadRLC(i, n) = d.LoadRLC(i, n - 1);
                            }
                        } else {
                            ZVal z;
                            NecDeckTranslator::WireLossImpedance(
                                wire, f(5), CardPermeability(values), r.NWires, r.FreqMHz,
                                c.LightSpeed, d.WireDia, d.WireLength, d.WireSegs, z);
                            d.LoadZ(n) = z;
                            // Kept outside the loop because the copied rows have no z of their
                            // own, yet each of them must add the same reactance to lossReactance.
                            segLossReactance = double(z.X);
                            zToSeriesRLC(n);
                            d.LoadRLC(4, n) = r.FreqMHz;
                        }
                        lossReactance += segLossReactance;
                        d.LoadRLCType(n) = QStringLiteral("S");
                    } else {
                        // Types 2 and 3 give their values per unit of length, so each segment gets
                        // its share: 10 ohm per metre on a segment of 0.25 m makes 2.5 ohm. For
                        // the other types the values already belong to one segment.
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
        // A range nec2c refuses was named with nec2c's error where the card was read.
        if (placementResult != 0 && (placementResult != -1 || nec5 || Nec2cTakesRange())) {
            // A result of -1 means the range holds no usable segment; any other nonzero result
            // means the spot lies at an end of a segment where the model cannot put an object.
            report.AddReportLine(
                placementResult == -1
                    ? QStringLiteral("The following card has an illegal tag or segment range:")
                    : QStringLiteral(
                          "Tarvo can place object at end 1 of segment only at end 1 of wire:"));
            report.AddReportLine(QStringLiteral("Not Translated: ") +
                                 QuotedCard(QStringLiteral("LD"), card.text));
            if (placementResult == -1 && !nec5) {
                report.AddReportLine(QStringLiteral("LD: nec2c loads no segment by it either."));
            }
        }
        placementResult = 0;
    }
    // With a deck of our own, zToRlcPending stays set and the report is left to a later step.
    if (zToRlcPending && !markers.ownDeck) {
        ReportZToRlc();
    }
    // A load's reactance grows as the frequency, nec2c's wire loss as its square root: 10 %
    // above the deck's frequency they part by 5 % of it. Where the loads carry the feed's current
    // that much moves nec2c's impedance: named past 2E-3 of a 50 ohm feed.
    const double apart = lossReactance * (1.1 - std::sqrt(1.1));
    // The factor 1.1 - sqrt(1.1) is about 0.0512, so the message appears once the loss loads'
    // reactances sum to about 1.95 ohm. Ten segments of 0.2 ohm make 2 ohm and part by 0.10 ohm,
    // just enough.
    if (apart > 0.1 && !engineState().CurCEIsNEC4or5) {
        // Two lines, each within the report's width.
        report.AddReportLine(
            QStringLiteral("LD 5: loads made of wire loss on part of a wire give nec2c's numbers "
                           "at ") +
            GeneralFormSng(st.curFreqMHz, true) + QStringLiteral(" MHz: their reactance"));
        report.AddReportLine(
            QStringLiteral("grows as the frequency, nec2c's as its square root; 10 % above, they "
                           "part by ") +
            QString::number(apart, 'f', 2) +
            QStringLiteral(" ohm, and nec2c's numbers can differ as much (a sweep too)."));
    }
}

// A range that stops nec2c or makes it abort is named as the card is read; one that holds no
// segment of a tag some wire has gives nec2c's numbers without the card, as here.
bool NecImportRun::Nec2cTakesRange() const {
    // A last segment of 0 stands for the first one, so a card with 5 and 0 means segment 5 alone.
    const int32_t tag = w(2);
    const int32_t first = w(3);
    const int32_t last = w(4) == 0 ? first : w(4);
    bool tagFound = tag == 0;
    for (int32_t row = 1; row <= seg.NecSegCount && !tagFound; ++row) {
        tagFound = seg.NecSegTable(1, row) == tag;
    }
    // Under a tag the numbers count within that tag, so the structure's total limits them only for
    // tag 0. In a structure of 8 segments, tag 0 with 7 to 9 gives false, while an existing tag
    // with 12 to 14 gives true although it may hold no such segment.
    return tagFound && last >= first && (tag != 0 || last <= seg.NecSegCount);
}

void NecImportRun::ReportZToRlc() {
    report.AddReportMessage(242);
    if (ld4ReactanceMadeRlc) {
        report.AddReportLine(
            QStringLiteral("LD: an R + j X load of a reactance made series RLC gives that "
                           "R + j X at ") +
            GeneralFormSng(st.curFreqMHz, true) +
            QStringLiteral(" MHz only; nec2c keeps it at every frequency, so that its numbers on "
                           "the deck at another frequency (a sweep too) differ from Tarvo's."));
    }
}

// Takes the segments of the host and virtual wires out of segs, each only when its flag asks for
// it. The list is changed in place and may end up empty.
void NecImportRun::leaveOutFarSegments(const NecLoadCard& card, std::vector<int32_t>& segs) {
    const auto goes = [&](int32_t s) {
        // A number outside the table is kept, because looking up its wire would read past the
        // table.
        if (s < 1 || s > seg.NecSegCount) {
            return false;
        }
        const int32_t wire = seg.NecSegTable(2, s);
        return (removeHost && wire == hostWire) || (removeVirt && wire == virtWire);
    };
    // remove_if keeps the order of what stays, so segments of one wire remain neighbours, on which
    // the copying of loss loads in TranslateLumpedLoads depends.
    const auto from = std::remove_if(segs.begin(), segs.end(), goes);
    if (from == segs.end()) {
        return;
    }
    segs.erase(from, segs.end());
    // In series with the 1E10 ohm that keeps those segments apart, the load changes nothing
    // nec2c computes.
    report.AddReportLine(
        QStringLiteral("LD: the card loads the segments of the far-away wire this Tarvo deck "
                       "writes for its items too, in series with the 1E10 ohm that keeps them "
                       "apart, which changes none of nec2c's numbers: Tarvo loads the "
                       "antenna's segments only: ") +
        QuotedCard(QStringLiteral("LD"), card.text));
}

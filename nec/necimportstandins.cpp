// A deck this program wrote builds what NEC-2 lacks from what it has: a current source from a
// voltage source on a far-away wire and an NT gyrator, a parallel load from an NT card to the
// far-away wire, a line's stub end from a segment of it, a virtual segment from a segment of
// another far-away wire. The header names those wires and NT cards; read back, they become the
// items again, and what cannot is named in the report.
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/vbconv.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/loadvalueforms.h"
#include "model/segtable.h"
#include "model/wireconn.h"
#include "nec/necdecktranslator.h"
#include "nec/necimportrun.h"
#include "nec/twoport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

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

using ItemNote = NecDeckMarkers::ItemNote;

// G + j B as the report gives an admittance.
QString admittanceText(double g, double b) {
    return GeneralFormSng(static_cast<float>(g), true) +
           (b < 0 ? QStringLiteral(" - j") : QStringLiteral(" + j")) +
           GeneralFormSng(static_cast<float>(std::fabs(b)), true);
}

// The wire field of a joined stub end until its virtual segment is numbered: far from any
// virtual segment's number (-1 to -999) and the stub codes.
constexpr int32_t kJointMark = -500000;

// The numbers of a comment line from value first on; false when one is no number or missing.
bool noteNumbers(const ItemNote* note, int first, int count, std::vector<float>& out) {
    out.clear();
    if (note == nullptr || note->values.size() < first + count) {
        return false;
    }
    for (int i = first; i < first + count; ++i) {
        float v = 0;
        if (!ParseExactDot(note->values[i], v)) {
            return false;
        }
        out.push_back(v);
    }
    return true;
}

// Whether a card's number is what the writer prints for want: the same number, or the text
// of a value within slack of want, the float arithmetic by which the reader's want may part from
// the writer's. Any digit typed beyond those is a number nec2c reads.
bool printedAs(float card, double want, double slack) {
    if (!std::isfinite(want)) {
        return false;
    }
    if (std::fabs(double(card) - want) <= slack) {
        return true;
    }
    for (const double w : {want - slack, want, want + slack}) {
        float printed = 0;
        if (ParseExactDot(NecDeckTranslator::FormatDeckNumber(w, QString(), 9), printed) &&
            printed == card) {
            return true;
        }
    }
    return false;
}

// One step of a float at x: what the writer's and the reader's sums may part by.
double floatStep(double x) {
    const float f = static_cast<float>(std::fabs(x));
    return std::isfinite(f) ? double(std::nextafter(f, INFINITY)) - double(f) : 0.0;
}

// The card's number is what the writer prints for the note's value, to its last digit.
bool closeTo(float card, float note) {
    return printedAs(card, note, floatStep(std::max(std::fabs(card), std::fabs(note))));
}

bool isLetter(const QString& text, const char* letters) {
    return text.size() == 1 && QByteArray(letters).contains(text.at(0).toLatin1());
}

// The readable comment lines of a kind, by item.
std::vector<const ItemNote*> notesOf(const NecDeckMarkers& m, const char* kind) {
    std::vector<const ItemNote*> out;
    for (const ItemNote& note : m.items) {
        if (note.kind == QLatin1String(kind) && note.branch == 0) {
            out.push_back(&note);
        }
    }
    std::sort(out.begin(), out.end(),
              [](const ItemNote* a, const ItemNote* b) { return a->item < b->item; });
    return out;
}

// A line's values as its editor takes them: a Z0 (negative for a reversed line), a velocity
// factor above 0 up to 1, no negative loss, stub ends as the writer codes them.
bool lineNoteOk(const ItemNote* note, std::vector<float>& v) {
    const auto stub = [](float code) {
        return code == 0.0f || code == static_cast<float>(kStubShorted) ||
               code == static_cast<float>(kStubOpen);
    };
    return note->values.size() == 7 && noteNumbers(note, 0, 7, v) && v[0] != 0.0f && v[2] > 0.0f &&
           v[2] <= 1.0f && v[3] >= 0.0f && v[4] >= 0.0f && stub(v[5]) && stub(v[6]);
}

bool lnetNoteOk(const NecDeckMarkers& m, const ItemNote* note) {
    std::vector<float> v;
    if (note->values.size() != 7 || !isLetter(note->values[0], "ZR") ||
        !noteNumbers(note, 1, 4, v) || !isLetter(note->values[5], "SPT-") ||
        !isLetter(note->values[6], "SPT-")) {
        return false;
    }
    for (int b = 1; b <= 2; ++b) {
        if (!noteNumbers(m.item(QStringLiteral("LN"), note->item, b), 0, 4, v)) {
            return false;
        }
    }
    return true;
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

    // A TL card of length 0 is as long as its segments are apart in nec2c. An end on a far-away
    // wire goes with that wire, to a virtual segment or a stub end, where no length can be
    // measured: the line comes in as long as nec2c takes it.
    for (int t = 1; t <= r.NTLines; ++t) {
        int farEnd = 0;
        for (int e = 1; e <= 2; ++e) {
            if (onWire(d, objtype::TLine, e, t, hostWire) ||
                onWire(d, objtype::TLine, e, t, virtWire)) {
                farEnd = e;
            }
        }
        if (farEnd == 0 || d.TLData(2, t) != 0.0f) {
            continue;
        }
        const auto seg = [&](int e) {
            const float s = d.ObjPos(objtype::TLine, objfield::AbsSeg, e, t);
            return std::isfinite(s) && std::fabs(s) < 2.0e9f ? CLng(s) : 0;
        };
        d.TLData(2, t) = SegDistance(seg(1), seg(2), r.NWires, d.WireEnds, d.WireSegs);
        report.AddReportLine(
            QStringLiteral("TL: Line #") + QString::number(t) +
            QStringLiteral(" has length 0, the distance of its ends, and its end ") +
            QString::number(farEnd) +
            QStringLiteral(" on a far-away wire of the deck, which is no place to measure from: "
                           "the line comes in as long as nec2c takes it, ") +
            GeneralFormSng(d.TLData(2, t), true) + QStringLiteral(" m."));
    }

    // Two header lines that name one NT card (a hand edit, or a range stretched over the card
    // of another item or of a network of the user's): the card is taken for the kind named
    // first only where it is one, as for any card; the overlap itself is told.
    const auto& ranges = markers.ntKinds;
    for (size_t a = 0; a < ranges.size(); ++a) {
        for (size_t b = a + 1; b < ranges.size(); ++b) {
            const int32_t lo = std::max(ranges[a].first, ranges[b].first);
            const int32_t hi = std::min(ranges[a].last, ranges[b].last);
            const bool sameLine = ranges[a].kind == ranges[b].kind &&
                                  ranges[a].first == ranges[b].first &&
                                  ranges[a].last == ranges[b].last;
            if (lo > hi || sameLine) {
                continue;
            }
            const int32_t cards = static_cast<int32_t>(
                std::count_if(netCardNo.begin(), netCardNo.end(),
                              [&](int32_t card) { return card >= lo && card <= hi; }));
            const QString span = QStringLiteral("NT #") + QString::number(lo) +
                                 (hi > lo ? QStringLiteral("-") + QString::number(hi) : QString());
            report.AddReportLine(
                QStringLiteral("The deck's header names ") + span +
                QStringLiteral(" in two lines, Tarvo ") + ranges[a].kind +
                QStringLiteral(" and Tarvo ") + ranges[b].kind +
                (cards == 0 ? QStringLiteral(", but the deck has no such NT card.")
                            : QStringLiteral(": a card there is taken for the first where it is "
                                             "one, else it comes in as the network nec2c "
                                             "reads.")));
        }
    }

    // The header's range that names a card, as the header gives it.
    const auto headerRange = [&](int32_t card) {
        for (const NecDeckMarkers::NtRange& k : ranges) {
            if (card >= k.first && card <= k.last) {
                return QStringLiteral("NT #") + QString::number(k.first) +
                       (k.last > k.first ? QStringLiteral("-") + QString::number(k.last)
                                         : QString());
            }
        }
        return QString();
    };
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
                // What the card gives: a network between its ports, a voltage source on its first
                // port's segment where the deck has one.
                const auto wireOf = [&](int e) {
                    return QString::number(
                        static_cast<int32_t>(d.ObjPos(objtype::Net, objfield::Wire, e, n)));
                };
                int fed = 0;
                for (int i = 1; i <= r.NSources && fed == 0; ++i) {
                    if (d.SrcType(i) == QLatin1String("V") &&
                        d.ObjPos(objtype::Source, objfield::Wire, 1, i) ==
                            d.ObjPos(objtype::Net, objfield::Wire, 1, n) &&
                        d.ObjPos(objtype::Source, objfield::AbsSeg, 1, i) ==
                            d.ObjPos(objtype::Net, objfield::AbsSeg, 1, n)) {
                        fed = i;
                    }
                }
                report.AddReportLine(
                    name +
                    QStringLiteral(", a Tarvo current source by the deck's header, is not one: it "
                                   "comes in as a network between wires #") +
                    wireOf(1) + QStringLiteral(" and #") + wireOf(2) +
                    (fed > 0 ? QStringLiteral(", fed by voltage source #") + QString::number(fed) +
                                   QStringLiteral(" on wire #") + wireOf(1) +
                                   QStringLiteral("; Src Dat shows that voltage source, not a "
                                                  "current source.")
                             : QStringLiteral(", as nec2c reads it.")));
                ++lostStandIns;
                continue;
            }
            d.SrcType(src) = QStringLiteral("I");
            copyEnd(d, objtype::Net, 2, n, objtype::Source, 1, src);
            d.SrcValue(src).Phase = phaseLess90(d.SrcValue(src).Phase);
            standInNets.push_back(n);
        } else if (kind == QLatin1String("parallel connected load")) {
            if (!onWire(d, objtype::Net, 2, n, hostWire)) {
                // A card of the user's under a range stretched over it, or one moved off.
                report.AddReportLine(name + QStringLiteral(" lies in the deck's header range ") +
                                     headerRange(card) +
                                     QStringLiteral(" of Tarvo parallel connected loads, but does "
                                                    "not end on the far-away wire as they do: it "
                                                    "comes in as the network its card gives, as "
                                                    "nec2c reads it."));
                ++lostStandIns;
                continue;
            }
            if (y(3) != 0.0f || y(4) != 0.0f || y(5) != 0.0f || y(6) != 0.0f) {
                report.AddReportLine(name +
                                     QStringLiteral(", a Tarvo parallel connected load, was "
                                                    "changed in the deck and comes in as a "
                                                    "network; Src Dat shows what it gives."));
                ++lostStandIns;
                continue;
            }
            parallelLoads.push_back(n);
        } else {
            // A lossy line, transformer or L network is written as its Y parameters at the
            // deck's frequency; its comment line gives its own values.
            int32_t ordinal = 0;
            markers.ntKind(card, &ordinal);
            const int type = kind == QLatin1String("lossy transmission line") ? objtype::TLine
                             : kind == QLatin1String("transformer")           ? objtype::Xfmr
                                                                              : objtype::LNet;
            const int item = ItemOfNet(type, ordinal);
            if (item > 0) {
                claimedNotes.emplace_back(type, item);
            }
            if (item > 0 && !NetMatchesNote(type, item, n)) {
                report.AddReportLine(
                    name + QStringLiteral(", a Tarvo ") + kind +
                    QStringLiteral(", is not the item its comment names: it comes in as the "
                                   "network of the card's Y parameters at ") +
                    GeneralFormSng(st.curFreqMHz, true) +
                    QStringLiteral(" MHz, as nec2c reads it."));
                ++lostStandIns;
                continue;
            }
            if (item > 0) {
                netItems.push_back({n, type, item});
                standInNets.push_back(n);
                continue;
            }
            // No comment line gives such an item for it: a Tarvo item whose comment went, or a
            // card of the user's under a range stretched over it.
            report.AddReportLine(
                name + QStringLiteral(" lies in the deck's header range ") + headerRange(card) +
                QStringLiteral(" of Tarvo ") + kind +
                QStringLiteral("s, but no comment line gives such an item for it: it comes in as "
                               "the network its card gives, as nec2c reads it (a Tarvo ") +
                kind + QStringLiteral("'s card holds at ") + GeneralFormSng(st.curFreqMHz, true) +
                QStringLiteral(" MHz only)."));
            ++lostStandIns;
        }
    }
    // An item whose comment line no NT card of the header's claims: that card is a network.
    std::vector<float> v;
    auto unclaimed = [&](int type, const ItemNote* note, const char* what) {
        if (std::find(claimedNotes.begin(), claimedNotes.end(), std::make_pair(type, note->item)) !=
            claimedNotes.end()) {
            return;
        }
        report.AddReportLine(
            QLatin1String(what) + QString::number(note->item) +
            QStringLiteral(": the header line naming its NT card is missing or changed: that card "
                           "comes in as a network of its Y parameters at ") +
            GeneralFormSng(st.curFreqMHz, true) + QStringLiteral(" MHz, as nec2c reads it."));
        ++lostStandIns;
    };
    for (const ItemNote* note : notesOf(markers, "TL")) {
        if (lineNoteOk(note, v) && v[3] > 0.0f) {
            unclaimed(objtype::TLine, note, "Lossy transmission line #");
        }
    }
    for (const ItemNote* note : notesOf(markers, "XF")) {
        if (note->values.size() == 2 && noteNumbers(note, 0, 2, v)) {
            unclaimed(objtype::Xfmr, note, "Transformer #");
        }
    }
    for (const ItemNote* note : notesOf(markers, "LN")) {
        if (lnetNoteOk(markers, note)) {
            unclaimed(objtype::LNet, note, "L network #");
        }
    }
    // Without the comment that names the far-away wire its stand-ins stay what the cards say.
    const bool farStandIns =
        std::any_of(markers.ntKinds.begin(), markers.ntKinds.end(),
                    [](const NecDeckMarkers::NtRange& k) {
                        return k.kind == QLatin1String("current source") ||
                               k.kind == QLatin1String("parallel connected load");
                    }) ||
        std::any_of(markers.items.begin(), markers.items.end(),
                    [](const NecDeckMarkers::ItemNote& note) {
                        return note.kind == QLatin1String("TL") && note.values.size() == 7 &&
                               (note.values[5] != QLatin1String("0") ||
                                note.values[6] != QLatin1String("0"));
                    });
    if (markers.hostTag == 0 && farStandIns) {
        report.AddReportLine(QStringLiteral(
            "The comment that names the far-away wire of this Tarvo deck is missing or changed: "
            "the current sources, parallel loads and stub ends on that wire come in as its "
            "cards give them."));
        ++lostStandIns;
    }

    // A line end on the far-away wire is a stub end: shorted where the deck put its short, open
    // where it put nothing. An admittance typed in there, or two lines' ends moved onto one
    // segment, which nec2c joins, is no stub end: those ends come in joined on a virtual
    // segment, the admittance there as a parallel load, as nec2c reads them.
    const auto shunt = [&](int t, int e) {
        const std::array<float, 4> y =
            t <= static_cast<int>(tlShunts.size()) ? tlShunts[t - 1] : std::array<float, 4>{};
        return std::complex<double>(y[static_cast<size_t>(e) * 2 - 2],
                                    y[static_cast<size_t>(e) * 2 - 1]);
    };
    const auto card = [&](int t) {
        return t <= static_cast<int>(tlCards.size()) ? tlCards[t - 1] : QString();
    };
    const auto hostSeg = [&](int t, int e) {
        return static_cast<int32_t>(d.ObjPos(objtype::TLine, objfield::AbsSeg, e, t));
    };
    const auto sharing = [&](int t, int e) {
        int n = 0;
        for (int u = 1; u <= r.NTLines; ++u) {
            for (int k = 1; k <= 2; ++k) {
                n += onWire(d, objtype::TLine, k, u, hostWire) && hostSeg(u, k) == hostSeg(t, e);
            }
        }
        return n;
    };
    std::vector<std::array<int, 3>> jointEnds;  // line, end, the ends on its segment
    for (int t = 1; t <= r.NTLines; ++t) {
        // Taken before an end is made a stub end, which leaves the wire: a line with both ends
        // on the far-away wire has no end on the antenna.
        const bool farEnd[2] = {onWire(d, objtype::TLine, 1, t, hostWire),
                                onWire(d, objtype::TLine, 2, t, hostWire)};
        for (int e = 1; e <= 2; ++e) {
            if (!farEnd[e - 1]) {
                continue;
            }
            const std::complex<double> y = shunt(t, e);
            // The writer's short is 1E10 + j1E10 S; 1E9 S or more shorts the end as well.
            const bool shorted = std::abs(y) >= 1e9;
            // The end on the antenna: an admittance there is across that segment.
            const int o = 3 - e;
            const std::complex<double> yo = shunt(t, o);
            if (yo != 0.0 && !farEnd[o - 1]) {
                AddShuntOnEnd(t, o, static_cast<float>(yo.real()), static_cast<float>(yo.imag()),
                              QStringLiteral("A stub's"));
            }
            if (sharing(t, e) == 1 && (shorted || y == 0.0)) {
                clearEnd(d, objtype::TLine, e, t);
                d.ObjPos(objtype::TLine, objfield::Stub, e, t) =
                    static_cast<float>(shorted ? kStubShorted : kStubOpen);
                continue;
            }
            jointEnds.push_back({t, e, sharing(t, e)});
        }
    }
    for (const auto& [t, e, ends] : jointEnds) {
        const int32_t at = hostSeg(t, e);
        auto joint = std::find_if(joints.begin(), joints.end(),
                                  [&](const Joint& j) { return j.hostSeg == at; });
        const bool first = joint == joints.end();
        if (first) {
            joints.push_back({at, 0.0, 0.0});
            joint = joints.end() - 1;
        }
        joint->g += shunt(t, e).real();
        joint->b += shunt(t, e).imag();
        const int32_t index = static_cast<int32_t>(joint - joints.begin());
        report.AddReportLine(
            QStringLiteral("TL: A stub's end on segment ") +
            QString::number(at - d.WireSegRange(1, hostWire) + 1) +
            QStringLiteral(" of the far-away wire #") + QString::number(markers.hostTag) +
            QStringLiteral(" ") +
            (ends > 1 ? QStringLiteral("shares that segment with another line's end, where nec2c "
                                       "joins them")
                      : QStringLiteral("carries a shunt admittance of ") +
                            admittanceText(shunt(t, e).real(), shunt(t, e).imag()) +
                            QStringLiteral(" S, where a Tarvo stub end is open or shorted only")) +
            QStringLiteral(": it comes in on a virtual segment") +
            (shunt(t, e) != 0.0 ? QStringLiteral(", the admittance as a parallel load there")
                                : QString()) +
            QStringLiteral(", as nec2c reads it:"));
        report.AddReportLine(card(t));
        ++lostStandIns;
        clearEnd(d, objtype::TLine, e, t);
        d.ObjPos(objtype::TLine, objfield::Wire, e, t) = static_cast<float>(kJointMark - index);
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
    // Src Dat is the same only when every other stand-in came back.
    const QString same = lostStandIns == 0 ? QStringLiteral("; Src Dat shows the same values.")
                                           : QStringLiteral(".");
    if (hostWire != 0 && !removeHost) {
        report.AddReportLine(QStringLiteral("Wire #") + QString::number(markers.hostTag) +
                             QStringLiteral(", the far-away wire Tarvo writes for items NEC-2 "
                                            "lacks, comes in as a wire with what stands on it") +
                             same);
    }
    const int32_t lastReal = r.NWires - (removeHost ? 1 : 0);
    removeVirt = virtWire != 0 && virtWire == lastReal;
    if (virtWire != 0 && !removeVirt) {
        report.AddReportLine(QStringLiteral("Wire #") + QString::number(markers.virtTag) +
                             QStringLiteral(", the far-away wire Tarvo writes for virtual "
                                            "segments, comes in as a wire") +
                             same);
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
    RestoreInsulation();
    ld4Seen = std::any_of(lumpedCards.begin(), lumpedCards.end(),
                          [](const NecLoadCard& card) { return necWhole(card.values(1)) == 4; });
    ld03Seen = std::any_of(lumpedCards.begin(), lumpedCards.end(), [](const NecLoadCard& card) {
        const int32_t type = necWhole(card.values(1));
        return type >= 0 && type <= 3;
    });
}

void NecImportRun::RestoreInsulation() {
    std::vector<float> v;
    std::vector<bool> carded(lumpedCards.size(), false);
    for (const ItemNote* note : notesOf(markers, "IS")) {
        // The deck gives each wire its number as its tag, which a GW card moved by hand keeps.
        int32_t wire = note->item;
        int32_t tagged = 0;
        for (int w = 1; w <= d.DescRecord.NWires && seg.NecWireFirstSeg.inBounds(w); ++w) {
            const int32_t row = seg.NecWireFirstSeg(w);
            if (row >= 1 && row <= seg.NecSegCount && seg.NecSegTable(1, row) == note->item) {
                wire = w;
                ++tagged;
            }
        }
        if (tagged > 1) {
            wire = note->item;
        }
        if (wire < 1 || wire > d.DescRecord.NWires || note->values.size() != 3 ||
            !noteNumbers(note, 0, 3, v)) {
            continue;
        }
        // The coating's LD 2 card, as the writer gives it for these values at the deck's
        // frequency: with it the wire is insulated, without it nec2c reads a bare wire.
        Description coated;
        coated.DescRecord.NWires = 1;
        coated.WireDia.ReDim(1, 1);
        coated.WireInsul.ReDim(1, 3, 1, 1);
        coated.WireDia(1) = d.WireDia(wire);
        for (int f = 1; f <= 3; ++f) {
            coated.WireInsul(f, 1) = v[static_cast<size_t>(f) - 1];
        }
        double rWant = 0;
        double lWant = 0;
        const bool coating =
            NecDeckTranslator::InsulationLoad(coated, 1, st.curFreqMHz, rWant, lWant);
        // As the writer gives the numbers: a card holds few digits of the smallest ones.
        auto asWritten = [](double x) {
            float v = 0;
            return ParseExactDot(NecDeckTranslator::FormatDeckNumber(x), v) ? v : float(x);
        };
        // The card is the coating when it loads every segment of that wire and no other, by
        // its tag as nec2c finds it: GW cards moved or renumbered by hand leave the comment's
        // wire number and the card's tag apart.
        auto loadsTheWire = [&](const VArray<float, 1>& f) {
            std::vector<int32_t> wires;
            std::vector<int32_t> segments;
            bool valid = false;
            bool partial = false;
            NecDeckTranslator::ResolveSegmentRange(necWhole(f(2)), necWhole(f(3)), necWhole(f(4)),
                                                   seg.NecSegCount, seg.NecSegTable, wires,
                                                   segments, valid, partial);
            return valid && wires == std::vector<int32_t>{wire} &&
                   static_cast<int32_t>(segments.size()) == d.WireSegs(wire);
        };
        bool found = false;
        for (size_t k = 0; coating && k < lumpedCards.size() && !found; ++k) {
            const VArray<float, 1>& f = lumpedCards[k].values;
            found = !carded[k] && necWhole(f(1)) == 2 && closeTo(f(5), asWritten(rWant)) &&
                    closeTo(f(6), asWritten(lWant)) && f(7) == 0.0f && loadsTheWire(f);
            carded[k] = carded[k] || found;
        }
        if (found) {
            insulatedWires.emplace_back(note->item, wire);
            // nec2c keeps the card's R over the whole sweep; the insulation's loss follows the
            // frequency.
            if (frSteps > 1 && rWant != 0.0) {
                report.AddReportLine(
                    QStringLiteral("IS: Wire #") + QString::number(wire) +
                    QStringLiteral(" comes in insulated: its LD 2 card holds at ") +
                    GeneralFormSng(st.curFreqMHz, true) +
                    QStringLiteral(" MHz only, and nec2c gives that coating loss at every "
                                   "frequency of the deck's FR sweep."));
            }
        } else if (coating) {
            report.AddReportLine(
                QStringLiteral("IS: Wire #") + QString::number(wire) +
                QStringLiteral(" is insulated in the deck's comments, but its LD 2 card is "
                               "missing or changed: it comes in bare, with the LD cards as "
                               "nec2c reads them."));
            ++lostStandIns;
        }
    }
    for (size_t k = 0; k < lumpedCards.size(); ++k) {
        if (!carded[k] && necWhole(lumpedCards[k].values(1)) == 2) {
            report.AddReportLine(QStringLiteral("IS: ") + lumpedCards[k].text.trimmed() +
                                 QStringLiteral(" is not the insulation of a comment line: it "
                                                "comes in as a series load on each segment."));
            ++lostStandIns;
        }
    }
    size_t k = 0;
    lumpedCards.erase(std::remove_if(lumpedCards.begin(), lumpedCards.end(),
                                     [&](const NecLoadCard&) { return carded[k++]; }),
                      lumpedCards.end());
}

void NecImportRun::FinishStandIns() {
    if (!markers.ownDeck) {
        AddShuntLoads(false);
        return;
    }
    DescRec& r = d.DescRecord;
    DescArrayTools tools;
    RestoreItemNotes();
    // Parallel loads, after the series loads of the LD cards.
    for (int n : parallelLoads) {
        const int i = r.NLoads + 1;
        tools.ResizeLoads(d, i, false);
        copyEnd(d, objtype::Net, 1, n, objtype::Load, 1, i);
        NoteLoadCard(i, kNtLoadCard, d.NetY(1, n), d.NetY(2, n), 0.0f);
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
    if (!RestoreLoadNotes() && zToRlcPending) {
        ReportZToRlc();
    }
    // The stand-ins' networks go last, so that the items above could still be read from them.
    standInNets.insert(standInNets.end(), parallelLoads.begin(), parallelLoads.end());
    parallelLoads.clear();
    deleteNets(d, standInNets);
    // What is left are the description's own networks, in their order, when every stand-in
    // came back.
    std::vector<float> v;
    for (const ItemNote* note : notesOf(markers, "N")) {
        if (lostStandIns == 0 && note->item <= r.NNets && note->values.size() == 1 &&
            noteNumbers(note, 0, 1, v) && v[0] != 0.0f) {
            d.NetY(3, note->item) /= v[0];
            d.NetY(4, note->item) /= v[0];
            d.NetY(7, note->item) = v[0];
        }
    }

    // Shunts on line ends, before the virtual-segment wire's ends become virtual segments.
    AddShuntLoads(false);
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
    AddShuntLoads(true);
    const int32_t remove = (removeHost ? 1 : 0) + (removeVirt ? 1 : 0);
    if (remove > 0) {
        tools.ResizeWires(d, r.NWires - remove, false);
        BuildSegTable(r.NWires, d.WireSegs, d.WireSegRange);
        CalcWireLengths(r.NWires, d.WireEnds, d.WireLength, 0, 0);
    }
}

void NecImportRun::AddShuntOnEnd(int line, int end, float g, float b, const QString& whose) {
    AntennaShunt a;
    for (int f = d.ObjPos.LBound(2); f <= d.ObjPos.UBound(2); ++f) {
        a.end.push_back(d.ObjPos(objtype::TLine, f, end, line));
    }
    a.g = g;
    a.b = b;
    antennaShunts.push_back(a);
    // The end as the card gives it: tag and segment.
    const int32_t row = static_cast<int32_t>(d.ObjPos(objtype::TLine, objfield::AbsSeg, end, line));
    const bool known = row >= 1 && row <= seg.NecSegCount;
    const QString at = known ? QStringLiteral("tag ") + QString::number(seg.NecSegTable(1, row)) +
                                   QStringLiteral(", segment ") +
                                   QString::number(seg.NecSegTable(3, row))
                             : QStringLiteral("segment ") + QString::number(row);
    report.AddReportLine(QStringLiteral("TL: ") + whose +
                         QStringLiteral(" card gives its end at ") + at +
                         QStringLiteral(" a shunt admittance of ") + admittanceText(g, b) +
                         QStringLiteral(" S, which a Tarvo line does not carry: it comes in as a "
                                        "parallel load on that segment, as nec2c reads it:"));
    report.AddReportLine(line <= static_cast<int>(tlCards.size()) ? tlCards[line - 1] : cardLine());
    ++lostStandIns;
}

void NecImportRun::AddShuntLoads(bool atJoints) {
    DescRec& r = d.DescRecord;
    if (atJoints ? joints.empty() : antennaShunts.empty()) {
        return;
    }
    // The joints get the virtual segments after those the deck has.
    int32_t last = 0;
    for (int t = 1; atJoints && t <= 6; ++t) {
        for (int i = 1; i <= ObjectCount(t, r); ++i) {
            for (int e = 1; e <= ObjectEndCount(t, false); ++e) {
                const float w = d.ObjPos(t, objfield::Wire, e, i);
                if (w < 0.0f && w > -1000.0f) {
                    last = std::max(last, static_cast<int32_t>(-w));
                }
            }
        }
    }
    for (int i = 1; atJoints && i <= r.NTLines; ++i) {
        for (int e = 1; e <= 2; ++e) {
            const int32_t mark =
                static_cast<int32_t>(d.ObjPos(objtype::TLine, objfield::Wire, e, i));
            if (mark <= kJointMark && mark > kJointMark - static_cast<int32_t>(joints.size())) {
                d.ObjPos(objtype::TLine, objfield::Wire, e, i) =
                    static_cast<float>(-(last + 1 + kJointMark - mark));
            }
        }
    }
    if (atJoints) {
        r.NVirtSegs = last + static_cast<int32_t>(joints.size());
    }
    // A load of Z = 1 / Y in the description's value form, at the deck's frequency.
    const auto addLoad = [&](const std::vector<float>* end, int32_t virt, double g, double b) {
        if (g == 0.0 && b == 0.0) {
            return;
        }
        const int i = r.NLoads + 1;
        DescArrayTools().ResizeLoads(d, i, false);
        if (end != nullptr) {
            for (int f = d.ObjPos.LBound(2); f <= d.ObjPos.UBound(2); ++f) {
                d.ObjPos(objtype::Load, f, 1, i) =
                    (*end)[static_cast<size_t>(f - d.ObjPos.LBound(2))];
            }
            d.ObjPos(objtype::Load, objfield::Stub, 1, i) = 0.0f;
        } else {
            clearEnd(d, objtype::Load, 1, i);
            d.ObjPos(objtype::Load, objfield::Wire, 1, i) = static_cast<float>(-virt);
        }
        d.LoadConn(i) = QStringLiteral("P");
        d.LoadRLCType(i) = QStringLiteral("S");
        const std::complex<double> z = 1.0 / std::complex<double>(g, b);
        d.LoadZ(i) = ZVal{static_cast<float>(z.real()), static_cast<float>(z.imag())};
        const QString letter = r.NLoads > 1 ? r.LoadTypeLetter.text() : QStringLiteral("Z");
        if (letter == QLatin1String("R") || letter == QLatin1String("L")) {
            ConvertZType(QStringLiteral("Z"), letter, r.NLoads, c.TwoPi, st.curFreqMHz,
                         ZTables::loads(d), i, i, QStringLiteral("S"));
            // No inductor or capacitor has one susceptance at every frequency.
            if (b != 0.0) {
                report.AddReportLine(
                    QStringLiteral("TL: The parallel load for the shunt admittance of ") +
                    admittanceText(g, b) +
                    QStringLiteral(" S takes the form of the deck's other loads (") +
                    (letter == QLatin1String("R") ? QStringLiteral("RLC")
                                                  : QStringLiteral("Laplace")) +
                    QStringLiteral("), which holds that admittance at ") +
                    GeneralFormSng(st.curFreqMHz, true) +
                    QStringLiteral(" MHz only; nec2c keeps it at every frequency."));
            }
        } else {
            r.LoadTypeLetter = "Z";
        }
    };
    if (atJoints) {
        for (size_t k = 0; k < joints.size(); ++k) {
            addLoad(nullptr, last + 1 + static_cast<int32_t>(k), joints[k].g, joints[k].b);
        }
        joints.clear();
        return;
    }
    for (const AntennaShunt& a : antennaShunts) {
        addLoad(&a.end, 0, a.g, a.b);
    }
    antennaShunts.clear();
}

int NecImportRun::ItemOfNet(int type, int32_t ordinal) const {
    std::vector<float> v;
    if (type == objtype::TLine) {
        int32_t k = 0;
        for (const ItemNote* note : notesOf(markers, "TL")) {
            if (lineNoteOk(note, v) && v[3] > 0.0f && ++k == ordinal) {
                return note->item;
            }
        }
        return 0;
    }
    if (type == objtype::Xfmr) {
        const ItemNote* note = markers.item(QStringLiteral("XF"), ordinal);
        return note != nullptr && note->values.size() == 2 && noteNumbers(note, 0, 2, v) ? ordinal
                                                                                         : 0;
    }
    const ItemNote* note = markers.item(QStringLiteral("LN"), ordinal);
    return note != nullptr && lnetNoteOk(markers, note) ? ordinal : 0;
}

bool NecImportRun::NetMatchesNote(int type, int item, int net) const {
    std::vector<float> v;
    std::vector<std::array<Cplx, 3>> candidates;
    Cplx y11;
    Cplx y12;
    Cplx y22;
    // A comment whose values give no network (a transformer of 0 ohm) is not the item.
    try {
        if (type == objtype::TLine) {
            const ItemNote* note = nullptr;
            for (const ItemNote* n : notesOf(markers, "TL")) {
                note = n->item == item ? n : note;
            }
            if (note == nullptr || !lineNoteOk(note, v)) {
                return false;
            }
            // A length given as the ends' distance is that of the card's ports.
            VArray<float, 4> ends = d.ObjPos;
            for (int e = 1; e <= 2 && v[1] == 0.0f; ++e) {
                ends(objtype::TLine, objfield::AbsSeg, e, 1) =
                    d.ObjPos(objtype::Net, objfield::AbsSeg, e, net);
            }
            VArray<float, 2> line;
            line.ReDim(1, 5, 1, 1);
            for (int f = 1; f <= 5; ++f) {
                line(f, 1) = v[static_cast<size_t>(f) - 1];
            }
            const int32_t shorted = static_cast<int32_t>(v[5]) == kStubShorted   ? 1
                                    : static_cast<int32_t>(v[6]) == kStubShorted ? 2
                                                                                 : 0;
            CalcTLYParams(1, line, st.curFreqMHz, d.DescRecord.NWires,
                          static_cast<float>(c.LightSpeed / st.curFreqMHz / 1e6), d.WireEnds,
                          d.WireSegRange, d.WireSegs, ends, y11, y12, y22, c.Tiny, shorted);
            candidates.push_back({y11, y12, y22});
        } else if (type == objtype::Xfmr) {
            if (!noteNumbers(markers.item(QStringLiteral("XF"), item), 0, 2, v)) {
                return false;
            }
            // The series resistance the writer gives depends on the engine's precision.
            for (const double scale : {1e-5, c.Milli}) {
                CalcXfmrYParams(v[0], v[1], scale, y11, y12, y22);
                candidates.push_back({y11, y12, y22});
            }
        } else {
            if (!noteNumbers(markers.item(QStringLiteral("LN"), item), 1, 4, v) ||
                !LNetRlcGivesItsZ(item, v)) {
                return false;
            }
            VArray<ZVal, 2> z;
            z.ReDim(1, 2, 1, 1);
            z(1, 1) = ZVal{v[0], v[1]};
            z(2, 1) = ZVal{v[2], v[3]};
            for (const bool dbl : {true, false}) {
                CalcLNetYParams(1, z, y11, y12, y22, dbl);
                candidates.push_back({y11, y12, y22});
            }
        }
    } catch (const VBError&) {
        return false;
    }
    for (const auto& y : candidates) {
        const double want[6] = {y[0].re, y[0].im, y[1].re, y[1].im, y[2].re, y[2].im};
        double scale = 0;
        for (int k = 0; k < 6; ++k) {
            scale = std::max({scale, std::fabs(want[k]), std::fabs(double(d.NetY(k + 1, net)))});
        }
        // Element by element, to the digits the writer prints: the transformer's Y matrix is
        // singular, and nec2c's numbers move far with a digit typed into any element.
        bool same = true;
        for (int k = 0; k < 6 && same; ++k) {
            const double card = d.NetY(k + 1, net);
            const double slack =
                floatStep(std::max(std::fabs(want[k]), std::fabs(card))) + 1e-12 * scale + 1e-30;
            same = printedAs(static_cast<float>(card), want[k], slack);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

bool NecImportRun::LNetRlcGivesItsZ(int item, const std::vector<float>& z) const {
    const ItemNote* note = markers.item(QStringLiteral("LN"), item);
    if (note == nullptr || note->values.size() != 7 || note->values[0] != QLatin1String("R")) {
        return true;
    }
    // Given as RLC, the network is its branches' values: they must give the comment's R + j X
    // at the deck's frequency, from which its card was written.
    Description probe = d;
    DescArrayTools().ResizeLNets(probe, 1, true);
    std::vector<float> rlc;
    for (int b = 1; b <= 2; ++b) {
        const QString& letter = note->values[4 + b];
        probe.LNetRLCType(b, 1) = letter == QLatin1String("-") ? QString() : letter;
        if (!noteNumbers(markers.item(QStringLiteral("LN"), item, b), 0, 4, rlc)) {
            return false;
        }
        for (int f = 1; f <= 4; ++f) {
            probe.LNetRLC(b, f, 1) = rlc[static_cast<size_t>(f) - 1];
        }
    }
    ConvertZType(QStringLiteral("R"), QStringLiteral("Z"), 1, c.TwoPi, st.curFreqMHz,
                 ZTables::lnets(probe), 1, 1, QStringLiteral("S"));
    for (int b = 1; b <= 2; ++b) {
        const ZVal got = probe.LNetZ(b, 1);
        const double wantR = z[static_cast<size_t>(b) * 2 - 2];
        const double wantX = z[static_cast<size_t>(b) * 2 - 1];
        const double tol =
            1e-4 * std::max(double(std::hypot(got.R, got.X)), std::hypot(wantR, wantX)) + 1e-6;
        if (!(std::fabs(got.R - wantR) <= tol) || !(std::fabs(got.X - wantX) <= tol)) {
            return false;
        }
    }
    return true;
}

void NecImportRun::RestoreItemNotes() {
    DescRec& r = d.DescRecord;
    DescArrayTools tools;
    const Description old = d;
    std::vector<float> v;
    auto netOf = [&](int type, int item) {
        for (const NetItem& ni : netItems) {
            if (ni.type == type && ni.item == item) {
                return ni.net;
            }
        }
        return 0;
    };
    auto copyEndFrom = [&](int fromType, int from, int toType, int to) {
        for (int e = 1; e <= 2; ++e) {
            for (int f = d.ObjPos.LBound(2); f <= d.ObjPos.UBound(2); ++f) {
                d.ObjPos(toType, f, e, to) = old.ObjPos(fromType, f, e, from);
            }
        }
    };

    // Lines: the lossless ones from the TL cards in their order, the lossy ones from their
    // networks, all in the order of the description.
    std::vector<const ItemNote*> lines;
    int32_t lossless = 0;
    for (const ItemNote* note : notesOf(markers, "TL")) {
        if (lineNoteOk(note, v) && (v[3] <= 0.0f || netOf(objtype::TLine, note->item) != 0)) {
            lines.push_back(note);
            lossless += v[3] <= 0.0f ? 1 : 0;
        }
    }
    // Each lossless line's TL card, in order, must be the line its comment gives: one changed by
    // hand is what nec2c reads.
    // The length the writer gives the TL card of line `card` with these values: the electrical
    // length, from degrees at the deck's frequency or from the distance of its ends.
    auto cardLength = [&](const std::vector<float>& line, int card) {
        VArray<float, 2> data = old.TLData;
        for (int f = 1; f <= 5; ++f) {
            data(f, card) = line[static_cast<size_t>(f) - 1];
        }
        return GetTLLength(card, true, true, r.NWires,
                           static_cast<float>(c.LightSpeed / st.curFreqMHz / 1e6), old.WireEnds,
                           old.WireSegRange, old.WireSegs, data, old.ObjPos);
    };
    // An end on a far-away wire stands on a virtual segment or a stub end, which has no place:
    // the writer gives a line as long as its ends are apart length 0 there.
    auto farEnd = [&](int card) {
        for (int e = 1; e <= 2; ++e) {
            if (onWire(old, objtype::TLine, e, card, hostWire) ||
                onWire(old, objtype::TLine, e, card, virtWire)) {
                return true;
            }
        }
        return false;
    };
    bool cardsMatch = lossless == r.NTLines;
    int32_t card = 0;
    for (const ItemNote* note : lines) {
        lineNoteOk(note, v);
        if (cardsMatch && v[3] <= 0.0f) {
            ++card;
            cardsMatch = closeTo(old.TLData(1, card), v[0]) &&
                         closeTo(old.TLData(2, card),
                                 v[1] == 0.0f && farEnd(card) ? 0.0f : cardLength(v, card));
        }
    }
    if (!cardsMatch && lossless > 0) {
        report.AddReportLine(QStringLiteral(
            "TL: The deck's TL cards are not the lines its comments name: they come in as the "
            "cards give them, with velocity factor 1 and the length divided by it."));
        ++lostStandIns;
    }
    if (!lines.empty()) {
        struct Row {
            const ItemNote* note;
            int from;
            bool net;
        };
        std::vector<Row> rows;
        card = 0;
        for (const ItemNote* note : lines) {
            lineNoteOk(note, v);
            if (v[3] > 0.0f) {
                rows.push_back({note, netOf(objtype::TLine, note->item), true});
            } else if (cardsMatch) {
                rows.push_back({note, ++card, false});
            }
        }
        if (!cardsMatch) {
            for (int k = r.NTLines; k >= 1; --k) {
                rows.insert(rows.begin(), Row{nullptr, k, false});
            }
        }
        tools.ResizeTLines(d, static_cast<int>(rows.size()), true);
        for (size_t i = 0; i < rows.size(); ++i) {
            const int to = static_cast<int>(i) + 1;
            const Row& row = rows[i];
            copyEndFrom(row.net ? objtype::Net : objtype::TLine, row.from, objtype::TLine, to);
            if (row.note == nullptr) {
                for (int f = 1; f <= 5; ++f) {
                    d.TLData(f, to) = old.TLData(f, row.from);
                }
                continue;
            }
            lineNoteOk(row.note, v);
            for (int f = 1; f <= 5; ++f) {
                d.TLData(f, to) = v[static_cast<size_t>(f) - 1];
            }
            // A stub end the card gives otherwise than the comment (a short taken away or
            // typed in) is what nec2c reads.
            for (int e = 1; e <= 2 && !row.net; ++e) {
                const int32_t noted = static_cast<int32_t>(v[static_cast<size_t>(e) + 4]);
                const int32_t carded = GetStubEndCode(row.from, e, old.ObjPos);
                if (noted != 0 && carded != 0 && noted != carded) {
                    report.AddReportLine(
                        QStringLiteral("TL: Line #") + QString::number(to) +
                        QStringLiteral("'s comment gives a ") +
                        (noted == kStubShorted ? QStringLiteral("shorted")
                                               : QStringLiteral("open")) +
                        QStringLiteral(" stub end ") + QString::number(e) +
                        (carded == kStubShorted ? QStringLiteral(", its card a shorted one")
                                                : QStringLiteral(", its card an open one")) +
                        QStringLiteral(": it comes in as the card gives it, as nec2c reads it."));
                    ++lostStandIns;
                }
            }
            for (int e = 1; e <= 2 && row.net; ++e) {
                const int32_t stub = static_cast<int32_t>(v[static_cast<size_t>(e) + 4]);
                if (stub != 0 && onWire(old, objtype::Net, e, row.from, hostWire)) {
                    clearEnd(d, objtype::TLine, e, to);
                    d.ObjPos(objtype::TLine, objfield::Stub, e, to) = static_cast<float>(stub);
                }
            }
        }
    }

    // Transformers and L networks exist only as their networks.
    auto fromNets = [&](int type, auto resize, auto fill) {
        std::vector<NetItem> items;
        for (const NetItem& ni : netItems) {
            if (ni.type == type) {
                items.push_back(ni);
            }
        }
        if (items.empty()) {
            return;
        }
        std::sort(items.begin(), items.end(),
                  [](const NetItem& a, const NetItem& b) { return a.item < b.item; });
        resize(static_cast<int>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            const int to = static_cast<int>(i) + 1;
            copyEndFrom(objtype::Net, items[i].net, type, to);
            fill(to, items[i].item);
        }
    };
    fromNets(
        objtype::Xfmr, [&](int n) { tools.ResizeXfmrs(d, n, true); },
        [&](int to, int item) {
            noteNumbers(markers.item(QStringLiteral("XF"), item), 0, 2, v);
            d.XfmrData(1, to) = v[0];
            d.XfmrData(2, to) = v[1];
        });
    fromNets(
        objtype::LNet, [&](int n) { tools.ResizeLNets(d, n, true); },
        [&](int to, int item) {
            const ItemNote* note = markers.item(QStringLiteral("LN"), item);
            r.LNetTypeLetter = note->values[0];
            noteNumbers(note, 1, 4, v);
            d.LNetZ(1, to) = ZVal{v[0], v[1]};
            d.LNetZ(2, to) = ZVal{v[2], v[3]};
            for (int b = 1; b <= 2; ++b) {
                const QString& letter = note->values[4 + b];
                d.LNetRLCType(b, to) = letter == QLatin1String("-") ? QString() : letter;
                noteNumbers(markers.item(QStringLiteral("LN"), item, b), 0, 4, v);
                for (int f = 1; f <= 4; ++f) {
                    d.LNetRLC(b, f, to) = v[static_cast<size_t>(f) - 1];
                }
            }
        });

    // Split sources: the deck gives each half its own EX card, the second halves after all
    // first ones.
    const std::vector<const ItemNote*> split = notesOf(markers, "SRC");
    if (markers.splitSources >= 0 && markers.splitSources != static_cast<int32_t>(split.size())) {
        report.AddReportLine(
            QStringLiteral("EX: The deck names ") + QString::number(markers.splitSources) +
            (markers.splitSources == 1 ? QStringLiteral(" Tarvo split source")
                                       : QStringLiteral(" Tarvo split sources")) +
            QStringLiteral(" and gives the comment line of ") + QString::number(split.size()) +
            QStringLiteral(": each half of them comes in as a source of its own."));
        ++lostStandIns;
    } else if (!split.empty()) {
        const int32_t first = r.NSources - static_cast<int32_t>(split.size());
        bool ok = first >= 1;
        bool told = false;
        for (size_t i = 0; ok && i < split.size(); ++i) {
            const ItemNote* note = split[i];
            ok = note->item <= first && note->values.size() == 4 &&
                 isLetter(note->values[0], "WJ") && noteNumbers(note, 1, 3, v);
            if (!ok) {
                break;
            }
            // Both halves' EX cards as the writer gives them (a voltage source's halves each
            // half its voltage, the second half of either kind perhaps reversed): one changed by
            // hand is what nec2c reads.
            const bool voltage = note->values[0] == QLatin1String("W");
            const std::complex<double> want =
                std::polar(double(voltage ? 0.5f * v[0] : v[0]), v[1] * c.TwoPi / 360.0);
            const int halves[2] = {note->item, first + 1 + static_cast<int>(i)};
            for (int k = 0; k < 2 && ok; ++k) {
                const int h = halves[k];
                const std::complex<double> got =
                    std::polar(double(d.SrcValue(h).Amp), d.SrcValue(h).Phase * c.TwoPi / 360.0);
                const double tol = 1e-5 * std::abs(want) + 1e-12;
                ok = d.SrcType(h) == (voltage ? QLatin1String("V") : QLatin1String("I")) &&
                     (std::abs(got - want) <= tol || (k == 1 && std::abs(got + want) <= tol));
            }
        }
        // Both halves where the split source puts them: a half moved by hand is a source of
        // its own there, as nec2c reads it.
        for (size_t i = 0; ok && i < split.size(); ++i) {
            const ItemNote* note = split[i];
            noteNumbers(note, 1, 3, v);
            Description probe = d;
            probe.SrcType(note->item) = note->values[0];
            probe.ObjPos(objtype::Source, objfield::PosPct, 1, note->item) = v[2];
            int32_t seg1 = 0;
            int32_t seg2 = 0;
            const bool placed =
                SplitSourceSegments(probe, note->item, c.ConnTolerance, c.ConnFactor, seg1, seg2);
            const auto at = [&](int h) {
                return static_cast<int32_t>(d.ObjPos(objtype::Source, objfield::AbsSeg, 1, h));
            };
            const int h2 = first + 1 + static_cast<int>(i);
            // The second half is reversed where its wire runs the other way: nec2c reads a sign
            // changed by hand as it stands, two sources that are not the split source.
            const bool voltage = note->values[0] == QLatin1String("W");
            const std::complex<double> want =
                std::polar(double(voltage ? 0.5f * v[0] : v[0]), v[1] * c.TwoPi / 360.0) *
                (seg2 < 0 ? -1.0 : 1.0);
            const std::complex<double> got =
                std::polar(double(d.SrcValue(h2).Amp), d.SrcValue(h2).Phase * c.TwoPi / 360.0);
            if (placed && at(note->item) == seg1 && at(h2) == std::abs(seg2) &&
                std::abs(got - want) > 1e-5 * std::abs(want) + 1e-12) {
                report.AddReportLine(
                    QStringLiteral("EX: Tarvo split source #") + QString::number(note->item) +
                    QStringLiteral("'s second half has the sign changed on segment ") +
                    QString::number(at(h2)) +
                    QStringLiteral(": each half comes in as a source of its own, as nec2c reads "
                                   "them."));
                ++lostStandIns;
                told = true;
                ok = false;
            } else if (!placed || at(note->item) != seg1 || at(h2) != std::abs(seg2)) {
                report.AddReportLine(
                    QStringLiteral("EX: Tarvo split source #") + QString::number(note->item) +
                    QStringLiteral("'s halves stand on segments ") +
                    QString::number(at(note->item)) + QStringLiteral(" and ") +
                    QString::number(at(h2)) +
                    (placed ? QStringLiteral(", not on ") + QString::number(seg1) +
                                  QStringLiteral(" and ") + QString::number(std::abs(seg2))
                            : QStringLiteral(", where no split source stands")) +
                    QStringLiteral(" as its comment line gives it: each half comes in as a "
                                   "source of its own, as nec2c reads them."));
                ++lostStandIns;
                told = true;
                ok = false;
            }
        }
        if (!ok && !told) {
            report.AddReportLine(QStringLiteral(
                "EX: The deck's EX cards are not the split sources its comments name: each half "
                "comes in as a source of its own."));
            ++lostStandIns;
        } else if (ok) {
            for (const ItemNote* note : split) {
                noteNumbers(note, 1, 3, v);
                d.SrcType(note->item) = note->values[0];
                d.SrcValue(note->item) = SrcVal{v[0], v[1]};
                splitPositions.emplace_back(note->item, v[2]);
            }
            tools.ResizeSources(d, first, false);
        }
    }

    // Insulation, on the wires whose coating's LD 2 card is there.
    for (const ItemNote* note : notesOf(markers, "IS")) {
        const auto restored = std::find_if(insulatedWires.begin(), insulatedWires.end(),
                                           [&](const auto& w) { return w.first == note->item; });
        if (restored != insulatedWires.end() && noteNumbers(note, 0, 3, v)) {
            for (int f = 1; f <= 3; ++f) {
                d.WireInsul(f, restored->second) = v[static_cast<size_t>(f) - 1];
            }
        }
    }
}

void NecImportRun::ApplySplitPositions() {
    for (const auto& [src, pct] : splitPositions) {
        if (src <= d.DescRecord.NSources) {
            d.ObjPos(objtype::Source, objfield::PosPct, 1, src) = pct;
        }
    }
}

bool NecImportRun::RestoreLoadNotes() {
    DescRec& r = d.DescRecord;
    std::vector<float> v;
    std::vector<const ItemNote*> notes;
    for (const ItemNote* note : notesOf(markers, "LD")) {
        bool ok = note->values.size() == 7 && isLetter(note->values[0], "ZRL") &&
                  isLetter(note->values[1], "SP") && isLetter(note->values[2], "SPT-") &&
                  noteNumbers(note, 3, 4, v);
        for (int p = 1; ok && note->values[0] == QLatin1String("L") && p <= 2; ++p) {
            ok = noteNumbers(markers.item(QStringLiteral("LD"), note->item, p), 0, 6, v);
        }
        if (ok) {
            notes.push_back(note);
        }
    }
    if (notes.empty()) {
        return false;
    }
    // The deck's series loads in their order, then its parallel ones.
    std::vector<int> series;
    std::vector<int> parallel;
    for (int i = 1; i <= r.NLoads; ++i) {
        (d.LoadConn(i) == QLatin1String("P") ? parallel : series).push_back(i);
    }
    const auto nSeries = std::count_if(notes.begin(), notes.end(), [](const ItemNote* n) {
        return n->values[1] == QLatin1String("S");
    });
    if (static_cast<int32_t>(notes.size()) != r.NLoads ||
        nSeries != static_cast<long>(series.size())) {
        report.AddReportLine(QStringLiteral(
            "LD: The deck's loads are not the loads its comments name: they come in as the cards "
            "give them, at the deck's frequency."));
        ++lostStandIns;
        return false;
    }
    const Description old = d;
    std::vector<int> loadFrom;
    size_t s = 0;
    size_t p = 0;
    for (size_t k = 0; k < notes.size(); ++k) {
        const ItemNote* note = notes[k];
        const int to = static_cast<int>(k) + 1;
        const bool par = note->values[1] == QLatin1String("P");
        const int from = par ? parallel[p++] : series[s++];
        loadFrom.push_back(from);
        for (int f = d.ObjPos.LBound(2); f <= d.ObjPos.UBound(2); ++f) {
            d.ObjPos(objtype::Load, f, 1, to) = old.ObjPos(objtype::Load, f, 1, from);
        }
        d.LoadZ(to) = old.LoadZ(from);
        d.LoadConn(to) = note->values[1];
        d.LoadRLCType(to) = note->values[2] == QLatin1String("-") ? QString() : note->values[2];
        noteNumbers(note, 3, 4, v);
        for (int f = 1; f <= 4; ++f) {
            d.LoadRLC(f, to) = v[static_cast<size_t>(f) - 1];
        }
        for (int row = 1; row <= 2; ++row) {
            const bool laplace =
                noteNumbers(markers.item(QStringLiteral("LD"), note->item, row), 0, 6, v);
            for (int c = 0; c <= 5; ++c) {
                d.LoadLaplace(row, c, to) =
                    laplace ? v[static_cast<size_t>(c)] : old.LoadLaplace(row, c, from);
            }
        }
    }
    r.LoadTypeLetter = notes.front()->values[0];

    // Each load's card (LD 0, 1 or 4, or a parallel load's NT) must be the load its comment
    // gives at the deck's frequency: one changed by hand is what nec2c reads.
    const int32_t changed = FirstChangedLoad(loadFrom);
    if (changed != 0) {
        d = old;
        report.AddReportLine(
            QStringLiteral("LD: The card of load #") + QString::number(changed) +
            QStringLiteral(" is not the load its comment names: the loads come in as the cards "
                           "give them, at the deck's frequency."));
        ++lostStandIns;
        return false;
    }
    return true;
}

void NecImportRun::NoteLoadCard(int load, int32_t type, float a, float b, float c) {
    if (load < 1) {
        return;
    }
    if (loadCards.size() < static_cast<size_t>(load)) {
        loadCards.resize(static_cast<size_t>(load));
    }
    loadCards[static_cast<size_t>(load) - 1] = LoadCardNumbers{type, {a, b, c}};
}

int32_t NecImportRun::FirstChangedLoad(const std::vector<int>& from) const {
    // The loads as R + j X at the deck's frequency, which the writer gives a card of R + j X and
    // a parallel load's NT.
    Description want = d;
    const QString letter = want.DescRecord.LoadTypeLetter.text();
    if (letter == QLatin1String("Z")) {
        // The cards are the values: no comment line holds others.
        return 0;
    }
    ConvertZType(letter, QStringLiteral("Z"), want.DescRecord.NLoads, c.TwoPi, st.curFreqMHz,
                 ZTables::loads(want), 0, 0, QStringLiteral("S"));
    // The card is the one the writer gives the load, each number to the digit it prints: a
    // digit changed by hand is one nec2c reads.
    const auto printed = [&](int i, const LoadCardNumbers& card) {
        const ZVal z = want.LoadZ(i);
        if (want.LoadConn(i) == QLatin1String("P")) {
            const Cplx y = CalcLoadAdmittance(z, c.Tiny);
            return card.type == kNtLoadCard && closeTo(card.v[0], static_cast<float>(y.re)) &&
                   closeTo(card.v[1], static_cast<float>(y.im));
        }
        std::array<float, 3> v{};
        const int type = NecDeckTranslator::SeriesLoadCard(want, i, st.curFreqMHz, v);
        return card.type == type && closeTo(card.v[0], v[0]) && closeTo(card.v[1], v[1]) &&
               (type == 4 || closeTo(card.v[2], v[2]));
    };
    for (int i = 1; i <= d.DescRecord.NLoads; ++i) {
        const int k = from[static_cast<size_t>(i) - 1];
        const LoadCardNumbers card = k >= 1 && static_cast<size_t>(k) <= loadCards.size()
                                         ? loadCards[k - 1]
                                         : LoadCardNumbers{};
        if (!printed(i, card)) {
            return i;
        }
    }
    return 0;
}

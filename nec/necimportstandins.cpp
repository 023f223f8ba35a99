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

// Equal to the digits a deck writes.
bool closeTo(float card, float note) {
    return std::fabs(card - note) <= 1e-5f * std::max(std::fabs(card), std::fabs(note)) + 1e-12f;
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

bool lineNoteOk(const ItemNote* note, std::vector<float>& v) {
    return note->values.size() == 7 && noteNumbers(note, 0, 7, v);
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
                ++lostStandIns;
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
                netItems.push_back({n, type, item});
                standInNets.push_back(n);
                continue;
            }
            report.AddReportLine(
                name + QStringLiteral(", a Tarvo ") + kind +
                QStringLiteral(", comes in as a network of its Y parameters at ") +
                GeneralFormSng(st.curFreqMHz, true) +
                QStringLiteral(" MHz, which hold at that frequency only: its own values are not "
                               "in the deck's comments."));
            ++lostStandIns;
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
    ld4Seen = std::any_of(lumpedCards.begin(), lumpedCards.end(),
                          [](const NecLoadCard& card) { return necWhole(card.values(1)) == 4; });
}

void NecImportRun::FinishStandIns() {
    if (!markers.ownDeck) {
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
    RestoreLoadNotes();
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
    // The length the writer gives the TL card: the line's electrical length, from degrees at the
    // deck's frequency where it is given so (one given as the ends' distance is not checked).
    auto cardLength = [&](const std::vector<float>& line) {
        const float length =
            line[1] > 0.0f ? line[1]
                           : -line[1] / 360.0f *
                                 static_cast<float>(c.LightSpeed / st.curFreqMHz / 1e6) * line[2];
        return line[2] != 0.0f ? length / line[2] : length;
    };
    bool cardsMatch = lossless == r.NTLines;
    int32_t card = 0;
    for (const ItemNote* note : lines) {
        lineNoteOk(note, v);
        if (cardsMatch && v[3] <= 0.0f) {
            ++card;
            cardsMatch = closeTo(old.TLData(1, card), v[0]) &&
                         (v[1] == 0.0f || closeTo(old.TLData(2, card), cardLength(v)));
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
    if (!split.empty()) {
        const int32_t first = r.NSources - static_cast<int32_t>(split.size());
        bool ok = first >= 1;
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
        if (!ok) {
            report.AddReportLine(QStringLiteral(
                "EX: The deck's EX cards are not the split sources its comments name: each half "
                "comes in as a source of its own."));
            ++lostStandIns;
        } else {
            for (const ItemNote* note : split) {
                noteNumbers(note, 1, 3, v);
                d.SrcType(note->item) = note->values[0];
                d.SrcValue(note->item) = SrcVal{v[0], v[1]};
                splitPositions.emplace_back(note->item, v[2]);
            }
            tools.ResizeSources(d, first, false);
        }
    }

    // Insulation an engine kind without IS cards cannot be given in the deck.
    for (const ItemNote* note : notesOf(markers, "IS")) {
        if (note->item >= 1 && note->item <= r.NWires && note->values.size() == 3 &&
            noteNumbers(note, 0, 3, v)) {
            for (int f = 1; f <= 3; ++f) {
                d.WireInsul(f, note->item) = v[static_cast<size_t>(f) - 1];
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

void NecImportRun::RestoreLoadNotes() {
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
        return;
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
        return;
    }
    const Description old = d;
    size_t s = 0;
    size_t p = 0;
    for (size_t k = 0; k < notes.size(); ++k) {
        const ItemNote* note = notes[k];
        const int to = static_cast<int>(k) + 1;
        const bool par = note->values[1] == QLatin1String("P");
        const int from = par ? parallel[p++] : series[s++];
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
}

/*
 * Turns the cards of a NEC deck, one per call, into the description being built. TranslateCard
 * picks a handler by mnemonic; the structure handlers grow the description's wires and the
 * import's segment table together, because sources, lines, networks and insulation find their
 * wires through that table by tag and segment number. GE opens the part of the deck in which TL
 * and RP are taken, and fills the segment ranges and wire lengths. What depends on several cards
 * is only noted on the way: the first symmetry cell, the radial screen, the cliff constants and
 * the RP mode. CheckGroundCards settles the ground from those notes, so it has to run after the
 * cards have been read.
 */
#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/tarvoini.h"
#include "geometry/catenarycalc.h"
#include "model/descarraytools.h"
#include "model/enginerestrictions.h"
#include "model/geninsert.h"
#include "model/plotangles.h"
#include "model/segtable.h"
#include "model/wireconn.h"
#include "nec/necdecktranslator.h"
#include "nec/necimportrun.h"
#include "state/calcstate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The comparison is case-sensitive, so the mnemonic has to be in capitals by the time it gets
// here.
bool is(const QString& m, const char* name) {
    return m == QLatin1String(name);
}

// The tag a NEC-2 GM moves from, as nec2c reads its ninth field: ITS + 0.5 cut towards 0, so
// that a half goes up and -1 is the whole structure, as 0 is (measured; any other negative one it
// names one above, as a tag no wire has).
int32_t nec2cMoveTag(float its) {
    // Worked values: 2.5 gives 3, 0 gives 0, -1 gives trunc(-0.5) = 0 and -3 gives trunc(-2.5) =
    // -2. The sum is formed in double so that adding the half does not itself round a large tag.
    return necWhole(static_cast<float>(std::trunc(double(its) + 0.5)));
}

}  // namespace

// Handles the card currently held in the run's members. The tests that several cards share come
// first (wires must exist, does the card break the symmetry), then the one handler is called.
// Setting terminated marks the end of the deck.
void NecImportRun::TranslateCard() {
    const QString& m = mnemonic;
    if (m.isEmpty() || is(m, "CM") || is(m, "CE")) {
        return;
    }
    // These four cards work on wires that are already there. wiresExist is set by a handler that
    // really made wires, so a GW that was refused does not let them through.
    if ((is(m, "GM") || is(m, "GR") || is(m, "GS") || is(m, "GX")) && !wiresExist) {
        report.AddReportLine(QStringLiteral("No wires defined prior to ") + m +
                             QStringLiteral(":"));
        notTranslated();
        return;
    }
    // nec2c keeps the symmetry through a GM that moves the whole structure in place (no copies,
    // from its first segment): the copies' own loads stay out of what it computes.
    const auto movesWhole = [&]() {
        // With NEC-5 selected, or with copies asked for in field 2, the card is taken as one that
        // breaks the symmetry.
        if (engineState().CurCEIsNEC5 || w(2) > 0) {
            return false;
        }
        int32_t first = 0;
        NecDeckTranslator::FindTagSegment(nec2cMoveTag(f(9)), 1, seg.NecSegCount, seg.NecSegTable,
                                          first);
        // The move takes in the whole structure only if the tag is first found at absolute segment
        // 1; a tag found later leaves the segments before it where they were.
        return first == 1;
    };
    // symCellRows above 0 means a GR or GX has already made copies. A wire added afterwards has no
    // image in the other copies, so AddSymmetricImages and leaveOutCopies must stop matching items
    // by their place in the cell. GS is not in the list because it scales all copies alike.
    if (symCellRows > 0 && (is(m, "GW") || is(m, "GA") || is(m, "GH") || is(m, "CW") ||
                            (is(m, "GM") && !movesWhole()))) {
        symBroken = true;
    }
    if (is(m, "GW")) {
        CardGW();
    } else if (is(m, "GA")) {
        CardGA();
    } else if (is(m, "GH")) {
        CardGH();
    } else if (is(m, "CW")) {
        CardCW();
    } else if (is(m, "GM")) {
        CardGM();
    } else if (is(m, "GR")) {
        CardGR();
    } else if (is(m, "GS")) {
        CardGS();
    } else if (is(m, "GX")) {
        CardGX();
    } else if (is(m, "GE")) {
        CardGE();
    } else if (is(m, "EX")) {
        CardEX();
    } else if (is(m, "TL")) {
        CardTL();
    } else if (is(m, "NT")) {
        CardNT();
    } else if (is(m, "IS")) {
        CardIS();
    } else if (is(m, "LD") || is(m, "FR")) {
        // LD cards are translated after the loop, FR in the scan before it.
    } else if (is(m, "GN")) {
        CardGN();
    } else if (is(m, "GD")) {
        CardGD();
    } else if (is(m, "RP")) {
        CardRP();
    } else if (is(m, "NE") || is(m, "NH")) {
        CardNENH();
    } else if (is(m, "EK")) {
        CardEK();
    } else if (is(m, "PQ")) {
        report.AddReportLine(QStringLiteral("PQ: Ignored. This is set in Options menu."));
    } else if (is(m, "XQ")) {
        // CardXQ goes first because the card can ask for a pattern of its own; after that the card
        // ends the deck.
        CardXQ();
        report.AddReportMessage(223);
        terminated = true;
    } else if (is(m, "NX")) {
        // When gfSeen is set, the first NX is passed over with a message and reading goes on; the
        // second one ends the deck. Without gfSeen the first NX ends it.
        if (gfSeen && !firstNxMet) {
            firstNxMet = true;
            report.AddReportMessage(241);
        } else {
            report.AddReportMessage(224);
            terminated = true;
        }
    } else if (is(m, "EN")) {
        report.AddReportMessage(225);
        terminated = true;
    } else {
        notTranslated();
    }
}

// ---- Structure cards --------------------------------------------------------------------------

void NecImportRun::CardGW() {
    // The tests are written as !(x > 0) so that a NaN is refused along with 0 and negative values.
    if (fields < 9 || !(f(2) > 0.0f) || !(f(9) > 0.0f)) {
        report.AddReportMessage(207);
        notTranslated();
        return;
    }
    // A wire whose two ends are the same point has no length or direction. The comparison is
    // exact: ends that differ in the last digit still pass.
    if (f(3) == f(6) && f(4) == f(7) && f(5) == f(8)) {
        report.AddReportMessage(206);
        notTranslated();
        return;
    }
    const int32_t n = w(2);
    // Until the deck has made its first wire, the wire count in the description does not belong to
    // the deck and counts as 0. The other wire-making handlers use the same rule.
    const int32_t wires = firstWireMade ? d.DescRecord.NWires : 0;
    // The whole number is tested on its own because a segment count between 0 and 1 passes the
    // test above and still makes no segment.
    if (n < 1) {
        report.AddReportMessage(207);
        notTranslated();
        return;
    }
    // Room is checked before anything is changed, so a card that does not fit leaves both the
    // table and the description as they were.
    if (!seg.HasRoom(n, 1, wires)) {
        limitReached();
        return;
    }
    wiresExist = true;
    const int wire = firstWireMade ? d.DescRecord.NWires + 1 : 1;
    if (!firstWireMade) {
        // The first wire starts the list afresh.
        seg.NecSegCount = 0;
    }
    firstWireMade = true;
    const int32_t tag = w(1);
    // Absolute segment numbers run on from wire to wire. With 10 rows in use, a new wire of 5
    // segments gets rows 11 to 15 and its first segment is 11. NecSegCount is raised only after
    // the loop, since the row numbers are counted from its old value.
    seg.NecWireFirstSeg(wire) = seg.NecSegCount + 1;
    for (int i = 1; i <= n; ++i) {
        const int32_t row = seg.NecSegCount + i;
        seg.NecSegTable(1, row) = tag;
        seg.NecSegTable(2, row) = wire;
        seg.NecSegTable(3, row) = i;
    }
    seg.NecSegCount += n;
    // The wire arrays have to reach the new index before the segment count, ends and diameter are
    // written to it.
    DescArrayTools().ResizeWires(d, wire, false);
    d.WireSegs(wire) = n;
    for (int c3 = 1; c3 <= 3; ++c3) {
        // Fields 3 to 5 are x, y, z of end 1 and fields 6 to 8 those of end 2.
        d.WireEnds(c3, 1, wire) = f(2 + c3);
        d.WireEnds(c3, 2, wire) = f(5 + c3);
    }
    // The card gives the radius, the description keeps the diameter: 0.001 becomes 0.002.
    d.WireDia(wire) = 2.0f * f(9);
    d.WireGauge(wire) = -1;
}

// Each segment of the arc becomes a wire of its own with one segment, so an arc of 8 segments
// needs 8 table rows and 8 wires. That is why the room check is given n twice. A count below 1
// skips that check and is left to GenerateArcWires to turn down through done.
void NecImportRun::CardGA() {
    const int32_t n = w(2);
    const int32_t existing = firstWireMade ? d.DescRecord.NWires : 0;
    if (n >= 1 && !seg.HasRoom(n, n, existing)) {
        limitReached();
        return;
    }
    bool done = false;
    NecDeckTranslator::GenerateArcWires(n, f(3), f(4), f(5), f(6), c.DegToRad, opt.snapTol,
                                        existing, d, done);
    if (!done) {
        notTranslated();
        return;
    }
    // The flags and the table rows follow only once the wires are in the description; set earlier,
    // they would let later cards refer to wires that do not exist.
    wiresExist = true;
    firstWireMade = true;
    NecDeckTranslator::RegisterOneSegmentWires(n, w(1), seg);
}

// The common end of CardGH and CardCW. The caller has filled the coordinates and diameters and has
// checked the room; here the set is marked as n wires of one segment each, inserted behind the
// existing wires and then entered in the segment table under one tag. If the insertion fails,
// table and flags stay untouched.
void NecImportRun::AddGenerated(GeneratedWires& set, int32_t n, int32_t tag) {
    const int32_t existing = firstWireMade ? d.DescRecord.NWires : 0;
    set.n = n;
    set.oneSeg = true;
    set.segs = {1};
    bool itemsDeleted = false;
    if (!InsertGeneratedWires(d, set, existing, 0, itemsDeleted)) {
        notTranslated();
        return;
    }
    wiresExist = true;
    firstWireMade = true;
    NecDeckTranslator::RegisterOneSegmentWires(n, tag, seg);
}

// Reads two card layouts in three ways: the NEC-2 layout as it stands, the other layout directly
// when a NEC-4 or NEC-5 engine is selected, and the other layout converted to the NEC-2 one for
// the remaining engines. The first and third way meet at GenerateNec2Helix; the second has its own
// generator and returns early.
void NecImportRun::CardGH() {
    const int32_t n = w(2);
    const int32_t existing = firstWireMade ? d.DescRecord.NWires : 0;
    if (n >= 1 && !seg.HasRoom(n, n, existing)) {
        limitReached();
        return;
    }
    // ConvertGHLayout and the sign change below work on v, and the code after the branches reads v
    // alone, so it need not know which layout the card had.
    VArray<float, 1> v = values;
    // Field 9 tells the layouts apart. In the NEC-2 layout it is the wire radius, in the other one
    // a selector compared with 1. So nine fields ending in 0.001 are read as NEC-2, while a last
    // field of 0 or 1 means the other layout.
    const bool nec2Layout = fields == 9 && f(9) != 0.0f && f(9) != 1.0f;
    GeneratedWires set;
    if (nec2Layout) {
        report.AddReportMessage(247);
    } else if (engineState().CurCEIsNEC4or5) {
        report.AddReportMessage(248);
        VArray<double, 1> dias;
        if (!NecDeckTranslator::GenerateSpiralHelix(f(4), f(5), f(7), n, f(3), opt.snapTol,
                                                    set.coords, dias, f(6), f(8), f(9) == 1.0f)) {
            notTranslated();
            return;
        }
        // Field 8 is the radius at the far end. If it is 0 or equal to field 7, one diameter
        // serves the whole helix; otherwise each wire gets its own from dias, which is used as it
        // is, without the doubling field 7 needs.
        if (f(8) == 0.0f || f(8) == f(7)) {
            set.oneDia = true;
            set.dia = {2.0f * f(7)};
        } else {
            set.oneDia = false;
            for (int i = 1; i <= n; ++i) {
                set.dia.push_back(static_cast<float>(dias(i)));
            }
        }
        AddGenerated(set, n, w(1));
        return;
    } else {
        report.AddReportMessage(249);
        int32_t status = 0;
        NecDeckTranslator::ConvertGHLayout(v, status);
        // Bit 15 means the card cannot be converted, and bit 0 then chooses between two reasons.
        // Without bit 15, bits 0 and 1 are independent remarks on a conversion that went through,
        // and the helix is still built.
        if (BitIsSet(status, 15)) {
            report.AddReportMessage(BitIsSet(status, 0) ? 250 : 251);
            return;
        }
        if (BitIsSet(status, 0)) {
            report.AddReportMessage(252);
        }
        if (BitIsSet(status, 1)) {
            report.AddReportMessage(253);
        }
        // NEC-4 winds a negative turn count clockwise from the x axis, which in the NEC-2 layout
        // is the negative spacing alone (a negative length would start the helix on the y axis).
        if (v(3) < 0.0f && v(4) < 0.0f) {
            // The sign is dropped only when both are negative: a spacing of -0.1 with a length of
            // -2 becomes -0.1 with 2, so the winding sense is held by the spacing alone.
            v(4) = -v(4);
        }
    }
    // The generator does not take its arguments in card order: v(4) and v(5) come first, v(3)
    // follows the coordinates, and v(7) stands before v(6). Check its signature before moving any
    // of them.
    if (!NecDeckTranslator::GenerateNec2Helix(v(4), v(5), n, opt.snapTol, set.coords, v(3), v(7),
                                              v(6), v(8))) {
        notTranslated();
        return;
    }
    set.oneDia = true;
    set.dia = {2.0f * v(9)};
    AddGenerated(set, n, necWhole(v(1)));
}

// Solves the hanging wire with the program's own catenary calculator and brings in the result as n
// straight wires of one segment each.
void NecImportRun::CardCW() {
    const int32_t n = w(2);
    const int32_t existing = firstWireMade ? d.DescRecord.NWires : 0;
    if (fields < 11 || n < 1 || !(f(9) > 0.0f)) {
        notTranslated();
        return;
    }
    if (!seg.HasRoom(n, n, existing)) {
        limitReached();
        return;
    }
    CatenaryCalc::Ends ends(1, 3, 1, 2);
    for (int c = 1; c <= 3; ++c) {
        ends(c, 1) = f(2 + c);
        ends(c, 2) = f(5 + c);
    }
    VArray<float, 3> wires;
    int32_t code = 0;
    QString message;
    QString calcReport;
    int32_t iterations = 0;
    int32_t extraTries = 0;
    int32_t heightPasses = 0;
    {
        // The report line below is all the import says about a catenary that does not solve.
        SilentDialogPort silent;
        // The silent port lives only inside this block, so the previous one must be put back
        // before the closing brace. A return added between the two setDialogPort calls would leave
        // the program holding a pointer to a destroyed object.
        DialogPort* previous = &dialogs();
        setDialogPort(&silent);
        CatenaryCalc().CalcCatenaryWires(ends, n, w(10), f(11), f(12),
                                         d.DescRecord.GroundLetter.text(), wires, code, message,
                                         calcReport, iterations, extraTries, heightPasses);
        setDialogPort(previous);
    }
    // Any code but 0 means there is no usable curve; nothing has been inserted yet, so leaving
    // here keeps the structure unchanged.
    if (code != 0) {
        report.AddReportLine(
            QStringLiteral("CW: Creation routine failed to converge. No catenary generated."));
        return;
    }
    GeneratedWires set;
    // The calculator gives float coordinates and GeneratedWires holds double ones, so they are
    // copied one by one. The index order is the same on both sides: coordinate, end, wire.
    set.coords = VArray<double, 3>(1, 3, 1, 2, 1, n);
    for (int i = 1; i <= n; ++i) {
        for (int e = 1; e <= 2; ++e) {
            for (int c = 1; c <= 3; ++c) {
                set.coords(c, e, i) = wires(c, e, i);
            }
        }
    }
    set.oneDia = true;
    set.dia = {2.0f * f(9)};
    AddGenerated(set, n, w(1));
}

// Moves or copies wires through MoveCopyStructure and then turns its result into report lines: 0
// is success, 1 and 2 are a bad tag or segment, 3 is the segment limit.
void NecImportRun::CardGM() {
    if (fields <= 2) {
        notTranslated();
        return;
    }
    bool partial = false;
    int32_t result = 0;
    // NEC-2 moves from the first segment of tag ITS (the ninth field) to the last one and reads
    // nothing after it; the segment range of the tenth to twelfth fields is NEC-5's.
    const bool range = engineState().CurCEIsNEC5;
    const int32_t from = range ? w(9) : nec2cMoveTag(f(9));
    NecDeckTranslator::MoveCopyStructure(w(1), w(2), d, opt.snapTol, seg, partial, result, f(3),
                                         f(4), f(5), f(6), f(7), f(8), from, range ? w(10) : 0,
                                         range ? w(11) : 0, range ? w(12) : 0);
    if (result == 1 && !range) {
        report.AddReportLine(
            QStringLiteral("Line ") + QString::number(lineNo) +
            QStringLiteral(": GM moves from tag %1, which no wire has: nec2c stops at the card "
                           "(NO SEGMENT HAS AN ITAG OF %1) and runs nothing after it; Tarvo "
                           "leaves it out:")
                .arg(from));
        notTranslated();
    } else if (result == 1 || result == 2) {
        // Only the NEC-5 range can get here with result 1. Result 1 quotes fields 9 and 10, result
        // 2 fields 11 and 12, each with its own middle part of message 203.
        VArray<QString, 1> parts;
        int32_t n = 0;
        LoadMsgParts(203, parts, n);
        const int a = result == 1 ? 9 : 11;
        report.AddReportLine(mnemonic + parts(1) + parts(result == 1 ? 2 : 3) + texts(a) +
                             QStringLiteral(", ") + texts(a + 1) + parts(4));
    } else if (result == 3) {
        limitReached();
    } else if (partial) {
        // A partial move is still carried out; the report gets the first part of message 204 as a
        // note.
        VArray<QString, 1> parts;
        int32_t n = 0;
        LoadMsgParts(204, parts, n);
        report.AddReportLine(mnemonic + parts(1));
    }
}

// Makes a rotationally symmetric structure by copying everything present around the z axis. Field
// 2 counts the original too, so 4 means three copies, each turned 90 degrees further.
void NecImportRun::CardGR() {
    if (!(f(2) > 0.0f)) {
        notTranslated();
        return;
    }
    const int32_t total = w(2);
    // A total of 1 would ask for no copy at all, so the card has nothing to do.
    if (total == 1) {
        report.AddReportMessage(205);
        notTranslated();
        return;
    }
    bool partial = false;
    int32_t result = 0;
    const float angle = 360.0f / f(2);
    // Both counts have to be taken before the copies are made: they are the size of one symmetry
    // cell, which cannot be read back from the enlarged structure.
    const int32_t rowsBefore = seg.NecSegCount;
    const int32_t wiresBefore = d.DescRecord.NWires;
    NecDeckTranslator::MoveCopyStructure(w(1), total - 1, d, opt.snapTol, seg, partial, result,
                                         0.0f, 0.0f, angle, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0);
    if (result == 3) {
        limitReached();
    } else if (result == 0) {
        // Only a complete set of copies counts as symmetry; any other result leaves the cell as it
        // was.
        NoteSymmetry(rowsBefore, wiresBefore);
    }
}

// Keeps the cell of the first GR or GX that added rows; later ones leave it alone. If 10 rows are
// doubled to 20 and then to 40, the cell stays at 10 rows, and an item's images still lie 10 rows
// apart.
void NecImportRun::NoteSymmetry(int32_t rowsBefore, int32_t wiresBefore) {
    if (symCellRows == 0 && rowsBefore > 0 && seg.NecSegCount > rowsBefore) {
        symCellRows = rowsBefore;
        symCellWires = wiresBefore;
    }
}

// Extends a load's list from the first copy to its images in the other copies. The wires flag
// chooses whether the items are wire numbers or absolute segments, and with them the cell size.
// With a cell of 10 and a total of 40, item 3 brings in 13, 23 and 33.
void NecImportRun::AddSymmetricImages(std::vector<int32_t>& items, bool wires,
                                      const std::vector<int32_t>& named) {
    const int32_t cell = wires ? symCellWires : symCellRows;
    const int32_t total = wires ? d.DescRecord.NWires : seg.NecSegCount;
    // Images can be found by adding the cell size only while the structure consists of whole,
    // equal cells. If it does not, the list stays as it is.
    if (symBroken || cell < 1 || total % cell != 0) {
        return;
    }
    // The loop runs over a copy because items grows inside it, and push_back may move the elements
    // an iteration is standing on.
    const std::vector<int32_t> cards = items;
    for (int32_t item : cards) {
        // Only items of the first copy are spread; one that lies in a later copy stays in the list
        // without images.
        if (item < 1 || item > cell) {
            continue;
        }
        for (int32_t image = item + cell; image <= total; image += cell) {
            // An image already in the list is not added again, so the load does not land twice on
            // one segment.
            if (std::find(items.begin(), items.end(), image) == items.end()) {
                items.push_back(image);
                // Once set, the flag stays set: it records that at least one load was put on an
                // image missing from the named list.
                loadsMirrored =
                    loadsMirrored || std::find(named.begin(), named.end(), image) == named.end();
            }
        }
    }
}

// The counterpart of AddSymmetricImages: it removes from items what lies beyond the first copy and
// returns the list as it was before. It works under the same condition, so for a structure without
// a usable cell nothing is removed.
std::vector<int32_t> NecImportRun::leaveOutCopies(const NecLoadCard& card,
                                                  std::vector<int32_t>& items, bool wires) {
    const std::vector<int32_t> all = items;
    const int32_t cell = wires ? symCellWires : symCellRows;
    const int32_t total = wires ? d.DescRecord.NWires : seg.NecSegCount;
    if (symBroken || cell < 1 || total % cell != 0) {
        return all;
    }
    const auto from =
        std::remove_if(items.begin(), items.end(), [&](int32_t item) { return item > cell; });
    // A card that loads the first copy alike (a tag every copy carries, the whole structure)
    // gives nec2c's numbers anyway.
    const bool alike = std::all_of(from, items.end(), [&](int32_t item) {
        return std::find(all.begin(), all.end(), (item - 1) % cell + 1) != all.end();
    });
    if (from != items.end() && !alike) {
        copyCards << QuotedCard(QStringLiteral("LD"), card.text);
    }
    items.erase(from, items.end());
    return all;
}

// Scales the whole structure, in two passes: the first only checks that each scaled value still
// fits a float, the second scales. A refused card therefore leaves all wires unscaled.
void NecImportRun::CardGS() {
    if (!(f(3) > 0.0f)) {
        bool isNumber = false;
        // The text is read again as a double to find out why the factor is not above 0. Something
        // like 1E-50 is a positive number that a float cannot hold, which calls for another
        // message than a typed 0 or a word.
        const double written = texts(3).trimmed().toDouble(&isNumber);
        report.AddReportLine(
            QStringLiteral("Line ") + QString::number(lineNo) +
            QStringLiteral(": the scale factor \"") + texts(3).trimmed() +
            (isNumber && written > 0.0
                 ? QStringLiteral("\" is below the smallest number a card may hold (1.2E-38):")
                 : QStringLiteral("\" is not a number above 0:")));
        notTranslated();
        return;
    }
    // A coordinate scaled past what a 32-bit float holds would come in as infinity or as 0, and
    // the geometry check would then blame a wire of its own: the card is refused as a number
    // beyond range is.
    const double factor = f(3);
    const DescRec& r = d.DescRecord;
    for (int wire = 1; wire <= r.NWires; ++wire) {
        // The values tested for each wire are its diameter, its insulation thickness and the six
        // end coordinates.
        std::vector<float> v = {d.WireDia(wire), d.WireInsul(2, wire)};
        for (int e = 1; e <= 2; ++e) {
            for (int k = 1; k <= 3; ++k) {
                v.push_back(d.WireEnds(k, e, wire));
            }
        }
        for (float x : v) {
            // The product is formed in double, where 1E30 times 1E10 is simply 1E40 and can be
            // compared with the float limit; in float it would already be infinity.
            const double scaled = std::fabs(double(x) * factor);
            if (scaled > double(std::numeric_limits<float>::max()) ||
                (x != 0.0f && scaled < double(std::numeric_limits<float>::min()))) {
                // Only products outside the float range get here, so comparing with 1 is enough to
                // tell too large from too small. A coordinate of exactly 0 stays 0 and does not
                // count as too small.
                report.AddReportLine(
                    QStringLiteral("Line ") + QString::number(lineNo) + QStringLiteral(": \"") +
                    texts(3) + QStringLiteral("\" scales wire ") + QString::number(wire) +
                    (scaled > 1.0 ? QStringLiteral(" beyond the largest number a card may hold "
                                                   "(3.4E+38):")
                                  : QStringLiteral(" below the smallest number a card may hold "
                                                   "(1.2E-38):")));
                notTranslated();
                return;
            }
        }
    }
    NecDeckTranslator::ScaleWires(f(3), d.DescRecord.NWires, d.WireEnds, d.WireDia, d.WireInsul, 0,
                                  0);
}

// Mirrors the structure. As with GR, the counts from before the call become the symmetry cell, but
// only if the reflection was neither rejected nor too large.
void NecImportRun::CardGX() {
    if (w(2) < 1) {
        notTranslated();
        return;
    }
    bool rejected = false;
    bool tooLarge = false;
    const int32_t rowsBefore = seg.NecSegCount;
    const int32_t wiresBefore = d.DescRecord.NWires;
    NecDeckTranslator::ReflectStructure(w(2), w(1), d, seg, rejected, &tooLarge);
    if (rejected) {
        report.AddReportMessage(208);
        notTranslated();
    } else if (tooLarge) {
        limitReached();
    } else {
        NoteSymmetry(rowsBefore, wiresBefore);
    }
}

// Closes the geometry. From here on TL and RP are accepted, and the tables that need the finished
// wires are built.
void NecImportRun::CardGE() {
    programCardsActive = true;
    DescRec& r = d.DescRecord;
    const int32_t flag = w(1);
    geZero = flag == 0;
    // Only flag 0 sets free space here; with other flags the ground letter stays as it is. A later
    // GN card can still put a ground in. geZero outlives that, since CheckGroundCards needs it for
    // wire ends that touch the ground.
    if (flag == 0) {
        r.GroundLetter = "F";
    } else if (flag == -1) {
        if (engineState().CurCEIsNEC4or5) {
            report.AddReportMessageLines(201);
        } else {
            report.AddReportMessage(202);
        }
    }
    if (f(2) != 0.0f && !engineState().CurCEIsNEC4or5) {
        // Measured with nec2c 1.3, over ground and in free space alike.
        report.AddReportLine(QStringLiteral("GE: nec2c ends with a segmentation fault on a second "
                                            "field other than 0 and computes nothing; Tarvo "
                                            "ignores the field: ") +
                             cardLine());
    } else if (f(2) != 0.0f) {
        report.AddReportMessage(235);
    }
    // The segment ranges and lengths come from the final wires, so they have to follow all
    // structure cards. CheckGroundCards later divides these lengths by the segment counts.
    BuildSegTable(r.NWires, d.WireSegs, d.WireSegRange);
    CalcWireLengths(r.NWires, d.WireEnds, d.WireLength, 0, 0);
}

// ---- Sources, networks, lines, insulation ------------------------------------------------------

void NecImportRun::CheckPlacement(int32_t tag, int32_t segment, int32_t mode) {
    // Leaves 0 in placementResult if the tag and segment can be used. The specification is checked
    // first and then really looked up; if only the lookup fails, the result is -1. Callers test
    // for 0 before they create anything, so a bad card leaves no object without a place.
    NecDeckTranslator::CheckSegmentSpec(tag, segment, mode, seg.NecSegCount, seg.NecSegTable,
                                        placementResult);
    int32_t wire = 0;
    int32_t absSeg = 0;
    if (placementResult == 0 &&
        !NecDeckTranslator::LocateSegmentSpec(tag, segment, mode, seg.NecSegCount, seg.NecSegTable,
                                              wire, absSeg)) {
        placementResult = -1;
    }
}

// Brings in a source on a segment or an incident plane wave, depending on the letter that belongs
// to the card's type.
void NecImportRun::CardEX() {
    const int32_t type = w(1);
    const QString letter = ExTypeLetter(type);
    const float root2 = c.Sqrt2;
    if (letter == QLatin1String("V") || letter == QLatin1String("I")) {
        // Field 4 chooses a segment end only for NEC-5; for the other engines it is ignored and
        // the source goes to the segment with flag 0.
        const int32_t endFlag = engineState().CurCEIsNEC5 ? w(4) : 0;
        CheckPlacement(w(2), w(3), endFlag);
        if (placementResult != 0) {
            return;
        }
        int32_t n = 0;
        NecDeckTranslator::AddImportedSource(sourcesStarted, n, letter, d);
        int32_t wire = 0;
        NecDeckTranslator::PlaceObjectAtSegment(w(2), w(3), endFlag, seg.NecSegCount,
                                                seg.NecSegTable, d.ObjPos, objtype::Source, n, 1,
                                                wire);
        // Bit 0 stands for sources on segments and bit 1 for a plane wave. SourceKind holds only
        // the latest kind, while the bits keep both, so a deck that mixes them can still be
        // recognised.
        SetBit(excitationKinds, 0);
        d.SourceKind = 0;
        // NEC gives peak values and the description holds rms ones, hence the division by the
        // square root of 2: 1 V on the card becomes 0.7071 V.
        PolarSng p = RectToPolarSng(f(5) / root2, f(6) / root2);
        // Three ranges: from 1E-14 up the value is kept, from 1E-18 to below 1E-14 it becomes
        // exactly 0, and anything smaller, such as empty fields read as 0, becomes 1 V peak. So
        // 1E-16 gives a source of 0, but a plain 0 gives 0.7071 V.
        if (p.mag >= 1e-18f && p.mag < 1e-14f) {
            p = {0.0f, 0.0f};
            report.AddReportMessage(236);
        } else if (p.mag < 1e-18f) {
            p = {1.0f / root2, 0.0f};
            report.AddReportMessage(237);
        }
        if (p.mag == 0.0f) {
            p.ang = 0.0f;
        }
        d.SrcValue(n) = SrcVal{p.mag, p.ang};
        if (type == 5) {
            report.AddReportJoined(210, {QString::number(n)});
            // Its numbers are not the deck's: nec2c's EX 5 drives the current's slope
            // discontinuity, which a voltage source of Tarvo's does not.
            report.AddReportLine(QStringLiteral("EX 5: nec2c applies this source at the current's "
                                                "slope discontinuity, which gives other numbers "
                                                "than the voltage source (EX 0) Tarvo computes "
                                                "with: ") +
                                 cardLine());
        }
    } else if (letter == QLatin1String("P")) {
        SetBit(excitationKinds, 1);
        d.SourceKind = 1;
        VArray<float, 1>& pw = d.PlaneWave;
        pw(1) = static_cast<float>(type);
        // Theta is counted from the zenith and the description's angle from the horizon: theta 60
        // becomes 30.
        pw(2) = Angle0To360(90.0f - f(5));
        pw(3) = Angle0To360(f(6));
        pw(4) = f(7);
        // A card without the tenth field gets 1. In the same way a missing or vanishing eleventh
        // field gives a peak strength of 1, stored as 0.7071.
        pw(5) = fields >= 10 ? ClampSng(f(10), 0.0f, 1.0f) : 1.0f;
        pw(6) = (fields >= 11 && f(11) > 1e-25f) ? f(11) / root2 : 1.0f / root2;
    } else {
        report.AddReportMessage(213);
        report.AddReportLine(cardLine());
    }
}

// Adds a transmission line. Its shunt admittances have no place in the line itself: they become
// parallel loads on the end segments or, when they amount to a short, a shorted stub end.
void NecImportRun::CardTL() {
    if (!programCardsActive) {
        notTranslated();
        return;
    }
    CheckPlacement(w(1), w(2), 0);
    // The second check overwrites placementResult, so it may run only if the first end passed;
    // otherwise a good second end would hide a bad first one.
    if (placementResult == 0) {
        CheckPlacement(w(3), w(4), 0);
    }
    if (placementResult != 0) {
        return;
    }
    const int n = d.DescRecord.NTLines + 1;
    DescArrayTools().ResizeTLines(d, n, false);
    d.TLData(1, n) = f(5);
    d.TLData(2, n) = f(6);
    d.TLData(3, n) = 1.0f;
    const bool short1 = f(7) + f(8) != 0.0f;
    const bool short2 = f(9) + f(10) != 0.0f;
    tlShunts.resize(static_cast<size_t>(n));
    // tlShunts and tlCards run parallel to the lines: line n is at index n - 1. Both are resized
    // to n each time so that they stay in step with NTLines.
    tlShunts[static_cast<size_t>(n) - 1] = {f(7), f(8), f(9), f(10)};
    tlCards.resize(static_cast<size_t>(n));
    tlCards[static_cast<size_t>(n) - 1] = cardLine();
    // The stub end of a deck of ours carries its short on the far-away wire.
    const bool stub = markers.hostTag != 0 && (w(1) == markers.hostTag || w(3) == markers.hostTag);
    // A short across one end (a shunt of 1E9 S or more, the other end bare) holds that port at
    // 0 V, as the segment is without the line: that end is a shorted stub end, which is what
    // nec2c computes.
    const bool huge1 = std::hypot(f(7), f(8)) >= 1e9f;
    const bool huge2 = std::hypot(f(9), f(10)) >= 1e9f;
    // 0 means no end is shorted. With a shunt on both ends or on neither it stays 0; otherwise it
    // is the end whose admittance reaches 1E9 S. Field 7 at 1E10 with fields 8 to 10 empty gives
    // 1.
    const int shortedEnd = stub || short1 == short2 ? 0 : huge1 ? 1 : huge2 ? 2 : 0;
    // A shunt on a line's end is a parallel load on that end's segment, as nec2c reads it; a
    // stub's ends of a deck of ours are settled with the stand-ins.
    const bool shuntLoads = !stub;
    if (f(5) == 0.0f) {
        // Kept as given, but no engine computes it: said here, where its cause is plain.
        report.AddReportLine(
            QStringLiteral("TL: Line with Z0 = 0 cannot be computed. Change Z0 before a run:"));
        report.AddReportLine(cardLine());
    }
    int32_t wire = 0;
    NecDeckTranslator::PlaceObjectAtSegment(w(1), w(2), 0, seg.NecSegCount, seg.NecSegTable,
                                            d.ObjPos, objtype::TLine, n, 1, wire);
    NecDeckTranslator::PlaceObjectAtSegment(w(3), w(4), 0, seg.NecSegCount, seg.NecSegTable,
                                            d.ObjPos, objtype::TLine, n, 2, wire);
    for (int e = 1; shuntLoads && e <= 2; ++e) {
        // End 1 has its conductance and susceptance in fields 7 and 8, end 2 in 9 and 10. The
        // shorted end is left out, as it becomes a stub end below and needs no load.
        const float g = f(5 + 2 * e);
        const float b = f(6 + 2 * e);
        if ((g != 0.0f || b != 0.0f) && e != shortedEnd) {
            AddShuntOnEnd(n, e, g, b, QStringLiteral("A line's"));
        }
    }
    // This has to follow PlaceObjectAtSegment, which has put both ends on segments. All position
    // fields of the end are cleared first and the stub mark is written last, because the loop
    // clears that field too.
    if (shortedEnd != 0) {
        for (int k = d.ObjPos.LBound(2); k <= d.ObjPos.UBound(2); ++k) {
            d.ObjPos(objtype::TLine, k, shortedEnd, n) = 0.0f;
        }
        d.ObjPos(objtype::TLine, objfield::Stub, shortedEnd, n) = static_cast<float>(kStubShorted);
        report.AddReportLine(QStringLiteral("TL: Shorted end ") + QString::number(shortedEnd) +
                             QStringLiteral(" (shunt admittance 1E9 S or more) comes in as a "
                                            "shorted stub end, as nec2c computes it:"));
        report.AddReportLine(cardLine());
    }
}

// Adds a two-port network from its admittance values and remembers which card it came from.
void NecImportRun::CardNT() {
    // Counted before the checks, so refused cards count as well and the number stays the card's
    // place among the NT cards of the deck, which is how the header's ranges name them. If the
    // second of three cards is refused, the third becomes net 2 with card number 3.
    ++ntCards;
    CheckPlacement(w(1), w(2), 0);
    if (placementResult == 0) {
        CheckPlacement(w(3), w(4), 0);
    }
    if (placementResult != 0) {
        return;
    }
    const int n = d.DescRecord.NNets + 1;
    DescArrayTools().ResizeNets(d, n, false);
    for (int i = 1; i <= 6; ++i) {
        // Fields 5 to 10 are the six admittance values, in the same order as in NetY.
        d.NetY(i, n) = f(4 + i);
    }
    d.NetY(7, n) = 1.0f;
    netCardNo.resize(static_cast<size_t>(n), 0);
    netCardNo[static_cast<size_t>(n) - 1] = ntCards;
    int32_t wire = 0;
    NecDeckTranslator::PlaceObjectAtSegment(w(1), w(2), 0, seg.NecSegCount, seg.NecSegTable,
                                            d.ObjPos, objtype::Net, n, 1, wire);
    NecDeckTranslator::PlaceObjectAtSegment(w(3), w(4), 0, seg.NecSegCount, seg.NecSegTable,
                                            d.ObjPos, objtype::Net, n, 2, wire);
}

// Insulation is taken over only with the NEC-4 engine. The card names segments, but the
// description keeps insulation per wire, so a range that covers part of a wire insulates all of it
// and the report says so.
void NecImportRun::CardIS() {
    if (!engineState().CurCEIsNEC4) {
        notTranslated();
        return;
    }
    std::vector<int32_t> wires;
    std::vector<int32_t> segs;
    bool valid = false;
    bool partial = false;
    NecDeckTranslator::ResolveSegmentRange(w(2), w(3), w(4), seg.NecSegCount, seg.NecSegTable,
                                           wires, segs, valid, partial);
    if (!valid) {
        report.AddReportLine(
            QStringLiteral("The following card has an illegal tag or segment range:"));
        notTranslated();
        return;
    }
    if (partial) {
        VArray<QString, 1> parts;
        int32_t n = 0;
        LoadMsgParts(204, parts, n);
        report.AddReportLine(mnemonic + parts(1));
    }
    for (int32_t wire : wires) {
        d.WireInsul(1, wire) = f(5);
        // The card gives the outer radius of the insulation, the description keeps its thickness:
        // an outer radius of 0.0015 on a wire of diameter 0.002 gives 0.0005.
        d.WireInsul(2, wire) = f(7) - d.WireDia(wire) * 0.5f;
    }
}

// ---- Ground, pattern and control cards ----------------------------------------------------------

void NecImportRun::SetMedium(int m, int k) {
    // Takes medium m from fields k and k + 1. Both must be usable, otherwise both are replaced by
    // the defaults, so a card's permittivity is not paired with a default conductivity. The caller
    // must have resized the media to at least m.
    if (f(k) >= 1.0f && f(k + 1) > 0.0f) {
        d.MedDielC(m) = f(k);
        d.MedCond(m) = f(k + 1);
    } else {
        d.MedDielC(m) = opt.defGndDielC;
        d.MedCond(m) = opt.defGndCond;
        report.AddReportMessage(234);
        report.AddReportLine(cardLine());
    }
}

// Sets the ground type and the first medium. What also depends on later cards, namely the radial
// screen, a second medium and the cliff constants, is only recorded here.
void NecImportRun::CardGN() {
    // With nec5Ground set, the ground comes from the GD card, and GN changes nothing.
    if (nec5Ground) {
        return;
    }
    gnSeen = true;
    DescRec& r = d.DescRecord;
    const EngineState& eng = engineState();
    const int32_t type = w(1);
    // Fields 7 and 8 have two meanings. Without radials they are the constants of a second medium;
    // with radials they are the screen radius and the radial wire's radius, so no cliff medium may
    // be read from them.
    cliffDielC = w(2) == 0 ? f(7) : 0.0f;
    cliffCond = w(2) == 0 ? f(8) : 0.0f;
    DescArrayTools tools;
    if (eng.CurCEIsNEC5) {
        if (type == -1) {
            r.GroundLetter = "F";
        } else if (type == 1) {
            r.GroundLetter = "P";
        } else if (type == 0 || type == 2 || type == 3) {
            r.GroundLetter = "R";
            r.AnalysisLetter = "X";
        }
        if (r.GroundLetter == "R") {
            tools.ResizeMedia(d, 1, false);
            SetMedium(1, 5);
        }
        return;
    }
    switch (type) {
        case -1:
            r.GroundLetter = "F";
            break;
        case 0:
            r.GroundLetter = "R";
            r.AnalysisLetter = "H";
            break;
        case 1:
            r.GroundLetter = "P";
            // A perfect ground keeps usable constants as medium 1. EnterSecondMedium later sees
            // from the number of media whether this happened and makes a GD medium number 2 or
            // number 1.
            if (f(5) >= 1.0f && f(6) > 0.0f) {
                tools.ResizeMedia(d, 1, false);
                d.MedDielC(1) = f(5);
                d.MedCond(1) = f(6);
            }
            break;
        case 2:
            r.GroundLetter = "R";
            r.AnalysisLetter = "H";
            break;
        case 3:
            r.GroundLetter = "R";
            // Only NEC-4 treats type 3 differently from type 2; for the other engines left here
            // both give the same letters.
            r.AnalysisLetter = eng.CurCEIsNEC4 ? "X" : "H";
            break;
        default:
            break;
    }
    r.NRadials = w(2);
    if (r.NRadials != 0) {
        // Radials without a wire radius cannot be described, so their number goes back to 0.
        if (f(8) > 0.0f) {
            r.RadialDia = 2.0f * f(8);
            r.RadialGauge = -1;
        } else {
            r.NRadials = 0;
        }
    }
    // Kept for CheckRadialScreen, which runs when this card is no longer the current one.
    // gnMediumIgnoredType is cleared at the same point so that nothing remains from an earlier GN.
    screenGnType = type;
    screenRadius = f(7);
    gnMediumIgnoredType = 0;
    // Over a reflection-coefficient ground with a screen the ground is settled at the end.
    if (type == 0 && r.NRadials <= 0) {
        report.AddReportMessage(246);
    }
    if (type == 3 && !eng.CurCEIsNEC4) {
        report.AddReportLine(QStringLiteral(
            "GN 3: nec2c takes ground type 3 for its reflection-coefficient ground, as GN 0; "
            "Tarvo for the 'High Accuracy' (Sommerfeld) ground of GN 2, and their numbers "
            "differ."));
    }
    if ((type == 2 || type == 3) && r.NRadials == 0 && f(7) > 0.0f) {
        // Only remembered here, because it matters only if the pattern turns out to be a cliff
        // mode; CheckGroundCards decides that.
        gnMediumIgnoredType = type;
    }
    if (type == 0 || type == 2 || type == 3) {
        tools.ResizeMedia(d, 1, false);
        SetMedium(1, 5);
    }
    if (type == 0 && r.NRadials == 0 && f(7) > 0.0f) {
        // Names the first of four consecutive fields: permittivity, conductivity, distance and
        // depth. EnterSecondMedium starts reading there; for a GD card the number is 5.
        secondMediumField = 7;
    }
}

// For NEC-5 the card gives the ground itself, and only when nec5Ground is set. For the other
// engines it gives the second medium and needs a GN card before it.
void NecImportRun::CardGD() {
    // nec2c reads its cards in order: the pattern of an RP before the card is computed without it.
    if (rpRead && !engineState().CurCEIsNEC5) {
        report.AddReportLine(QStringLiteral("Line ") + QString::number(lineNo) +
                             QStringLiteral(": GD after the RP card whose pattern Tarvo computes: "
                                            "nec2c computes that pattern without it; Tarvo leaves "
                                            "it out too:"));
        notTranslated();
        return;
    }
    if (!engineState().CurCEIsNEC5) {
        // Noted even if the card is then refused for want of a GN, since CardRP asks what medium
        // the deck gave for a cliff.
        cliffDielC = f(5);
        cliffCond = f(6);
        if (gnSeen) {
            secondMediumField = 5;
        } else {
            report.AddReportMessage(212);
            notTranslated();
        }
        return;
    }
    if (!nec5Ground) {
        return;
    }
    DescRec& r = d.DescRecord;
    DescArrayTools().ResizeMedia(d, 1, false);
    r.GroundLetter = "R";
    r.AnalysisLetter = "M";
    d.MedDielC(1) = f(5);
    d.MedCond(1) = f(6);
    // The description has no permeability for a ground, so anything other than a relative value of
    // 1 with no loss part is reported and left out.
    if (fields > 7 && (f(7) != 1.0f || f(8) != 0.0f)) {
        report.AddReportLine(QStringLiteral("Ground medium mu not used:"));
        report.AddReportLine(cardLine());
    }
}

// Puts in the second medium that GN or GD announced through secondMediumField. It reads the fields
// and mnemonic of the current card, so it must run before the next card is read. In free space it
// does nothing.
void NecImportRun::EnterSecondMedium() {
    const int k = secondMediumField;
    DescRec& r = d.DescRecord;
    DescArrayTools tools;
    if (r.GroundLetter == "R") {
        tools.ResizeMedia(d, 2, false);
        SetMedium(2, k);
        SecondMediumPlace(k);
        secondMediumCard = mnemonic;
    } else if (r.GroundLetter == "P") {
        // Without usable constants the perfect ground simply stays; the defaults are not used
        // here, as they would turn it into a real one.
        if (f(k) >= 1.0f && f(k + 1) > 0.0f) {
            // nec2c keeps a perfect ground here; the description then differs in its pattern.
            report.AddReportLine(
                QStringLiteral("GN, GD: Perfect ground with ground constants: "
                               "pattern computed over real (MININEC type) ground."));
            r.GroundLetter = "R";
            r.AnalysisLetter = "M";
            // If GN 1 already gave constants they are medium 1 and this one becomes medium 2;
            // otherwise it is the only medium.
            const int m = r.NMedia == 1 ? 2 : 1;
            tools.ResizeMedia(d, m, false);
            d.MedDielC(m) = f(k);
            d.MedCond(m) = f(k + 1);
            // Whether nec2c's pattern is over it depends on the RP card, read later.
            gdOverPerfect = true;
            gdIsMediumOne = m == 1;
            // Distance, depth and the card text are stored because CheckPerfectGroundPattern needs
            // them after the RP card has replaced this one.
            gdDistance = f(k + 2);
            gdDepth = f(k + 3);
            gdCard = cardLine();
            // The far field of such a deck is computed over this medium where the card puts it.
            if (m == 2) {
                SecondMediumPlace(k);
            }
        }
    }
}

// Places medium 2 from the distance in field k + 2 and the depth in k + 3. Depth counts downwards
// and height upwards, hence the sign: a distance of 100 and a depth of 2 give coordinate 100 and
// height -2.
void NecImportRun::SecondMediumPlace(int k) {
    d.MedCoord(2) = f(k + 2);
    d.MedHeight(2) = -f(k + 3);
    // The description holds a second medium beside or below the first only; the file reader
    // would turn any other value into these.
    if (d.MedCoord(2) < 0.0f) {
        d.MedCoord(2) = 0.0f;
        report.AddReportLine(mnemonic +
                             QStringLiteral(": 2nd medium bdry distance < 0 not possible. "
                                            "Set to 0:"));
        report.AddReportLine(cardLine());
    }
    if (d.MedHeight(2) > 0.0f) {
        d.MedHeight(2) = 0.0f;
        report.AddReportLine(mnemonic + QStringLiteral(": 2nd medium above the 1st not possible. "
                                                       "Height set to 0:"));
        report.AddReportLine(cardLine());
    }
}

// Turns the first RP card into plot settings: a 3D plot if both angles are stepped, otherwise an
// azimuth or elevation cut. Later RP cards are refused, because the description holds one pattern
// request.
void NecImportRun::CardRP() {
    if (!programCardsActive) {
        notTranslated();
        return;
    }
    if (rpRead) {
        report.AddReportMessage(239);
        notTranslated();
        return;
    }
    DescRec& r = d.DescRecord;
    // A count that is empty or below 1 is taken as one point.
    int32_t nTheta = necWhole(MaxSng(f(2), 1.0f));
    const int32_t nPhi = necWhole(MaxSng(f(3), 1.0f));
    const int32_t mode = w(1);
    switch (mode) {
        case 0:
            if (!gnSeen && !nec5Ground) {
                r.GroundLetter = "F";
            }
            break;
        case 1:
            if (!(f(9) > 0.0f)) {
                report.AddReportMessage(233);
                notTranslated();
                return;
            }
            // A distance other than 0 is from here on the sign of a ground wave analysis; the cut
            // angle below and CheckRadialScreen test it. Such an analysis has a single height, so
            // theta is cut to one point and the result is an azimuth cut.
            r.GndWaveDist = f(9);
            if (nTheta > 1) {
                report.AddReportMessage(232);
                nTheta = 1;
            }
            break;
        case 2:
        case 5:
            // X is the straight cliff of modes 2 and 5, R the circular one of modes 3 and 6.
            r.BoundaryLetter = "X";
            break;
        case 3:
        case 6:
            r.BoundaryLetter = "R";
            break;
        default:
            break;
    }
    // Stored only after the refusals above. The ground checks at the end read it to learn whether
    // the far field uses a second medium or the screen.
    rpMode = mode;
    // nec2c computes the cliff modes over a ground with the 2nd medium GD or GN gave, one of 0
    // where they gave none: every gain a NaN. A medium the description cannot hold (permittivity
    // below 1, no conductivity) nec2c computes all the same.
    const bool cliffMode = mode == 2 || mode == 3 || mode == 5 || mode == 6;
    if (cliffMode && r.GroundLetter != "F" && cliffDielC == 0.0f && cliffCond == 0.0f) {
        report.AddReportLine(
            QStringLiteral("RP ") + QString::number(mode) +
            QStringLiteral(": the pattern beside a cliff takes its 2nd medium from GD or GN, and "
                           "none gives one before this card: nec2c takes a medium of 0 and prints "
                           "NaN for every gain; Tarvo computes the pattern without the cliff."));
    } else if (cliffMode && r.GroundLetter != "F" && !(cliffDielC >= 1.0f && cliffCond > 0.0f)) {
        report.AddReportLine(
            QStringLiteral("RP ") + QString::number(mode) +
            QStringLiteral(": nec2c computes the pattern beside a cliff over the 2nd medium of "
                           "permittivity ") +
            GeneralFormSng(cliffDielC) + QStringLiteral(" and conductivity ") +
            GeneralFormSng(cliffCond) +
            QStringLiteral(" S/m, which Tarvo cannot take (it needs a permittivity of 1 or more "
                           "and a conductivity above 0); Tarvo computes the pattern ") +
            (r.NMedia >= 2 ? QStringLiteral("with its default ground in that medium's place.")
                           : QStringLiteral("without the cliff.")));
    }
    // XNDA's D: nec2c prints directive gain, which leaves out what losses take.
    if (mode != 1 && (w(4) / 10) % 10 == 1) {
        report.AddReportLine(QStringLiteral(
            "RP: the card asks for directive gain (XNDA's third digit 1), which nec2c prints in "
            "place of power gain; Tarvo's pattern is power gain, lower by what losses take."));
    }
    if (mode != 1 && nTheta > 1 && nPhi > 1) {
        // Both angles stepped: the whole pattern is asked for, which is the 3D plot here. Left
        // as a 2D cut, a real-ground deck opens as an azimuth cut at the horizon, which has no
        // sky wave to plot.
        const float asked = std::min(std::fabs(f(7)), std::fabs(f(8)));
        // The finer of the two steps serves both angles. If one of them is 0 the default is used,
        // and the test below also catches a fitted step that is too small or not a number.
        float step3D =
            asked > 0.0f ? FitPlotStep(asked, true, QString(), 0.0f, false) : opt.def3DStep;
        if (!(step3D >= c.MinPlotStep3D)) {
            step3D = opt.def3DStep;
        }
        r.PlotTypeLetter = "3";
        r.Step3D = step3D;
        st.is3D = true;
        st.activeStep = step3D;
        report.AddReportLine(
            QStringLiteral("RP: Az and el both stepped: shown as a 3D plot of step ") +
            GeneralFormSng(step3D) + QStringLiteral(" deg."));
        // This branch returns before the settings of a 2D cut, so it has to set rpRead itself;
        // otherwise a second RP card would be accepted.
        rpRead = true;
        return;
    }
    st.is3D = false;
    float step = 0.0f;
    // Straight up or down every phi is one direction: a cut there holds one value all round.
    // Over ground nec2c gives none past kNec2cLastThetaOverGround, which the import names.
    if (nTheta == 1 && mode != 1 && std::remainder(f(5), 180.0f) == 0.0f &&
        !(r.GroundLetter != "F" && f(5) > kNec2cLastThetaOverGround)) {
        // Theta 0 and 360 look up; theta 180 leaves a remainder of 180 against 360 and so looks
        // down.
        const bool up = std::remainder(f(5), 360.0f) == 0.0f;
        report.AddReportLine(
            QStringLiteral("RP: theta ") + GeneralFormSng(f(5)) +
            (up ? QStringLiteral(" looks straight up") : QStringLiteral(" looks straight down")) +
            QStringLiteral(", where every phi is the same direction: nec2c gives the gain of that "
                           "one direction; Tarvo's azimuth cut at elevation ") +
            (up ? QStringLiteral("90") : QStringLiteral("-90")) +
            QStringLiteral(" deg shows that one value all round, which is no pattern."));
    }
    if (nTheta == 1) {
        r.PlotTypeLetter = "A";
        // In a ground wave analysis field 5 is a height, which may not go below 0; otherwise it is
        // theta and becomes an elevation: theta 70 gives 20.
        r.PlotAngle = r.GndWaveDist != 0.0f ? MaxSng(f(5), 0.0f) : 90.0f - f(5);
        r.StartAngle = f(6);
        step = std::fabs(f(8));
        // The points include both ends, so there is one step fewer than points: 73 points of 5
        // degrees from 0 end at 360.
        r.EndAngle = r.StartAngle + step * static_cast<float>(nPhi - 1);
    } else {
        r.PlotTypeLetter = "E";
        r.PlotAngle = f(6);
        step = std::fabs(f(7));
        // The plot's angle runs against theta (elevation 90 - theta): a card stepping theta
        // upwards asks for the angles below its first one.
        const float span = step * static_cast<float>(nTheta - 1);
        // Theta 0 in 91 steps of +1 has a span of 90 and gives the elevations 0 to 90. Theta 90 in
        // steps of -1 gives the same range, starting directly from 90 - 90 = 0.
        r.StartAngle = f(7) > 0.0f ? 90.0f - f(5) - span : 90.0f - f(5);
        r.EndAngle = r.StartAngle + span;
    }
    const float minStep = c.MinPlotStep2D;
    // The start and end angles were worked out from the card's own step, so adjusting the step
    // here changes how densely the cut is drawn but not its range.
    if (step > 0.0f && step < minStep) {
        step = minStep;
        report.AddReportJoined(229, {GeneralFormSng(minStep)});
    } else if (step >= minStep) {
        const float fitted = FitPlotStep(step, false, QString(), minStep, false);
        if (fitted != step) {
            step = fitted;
            report.AddReportJoined(200, {GeneralFormSng(step)});
        }
    } else {
        step = 1.0f;
        report.AddReportMessage(240);
        const int32_t points = nTheta == 1 ? nPhi : nTheta;
        if (points > 1) {
            report.AddReportLine(
                QStringLiteral("RP: nec2c computes the %1 points of a step of 0 in the one "
                               "direction theta %2, phi %3, which is no pattern: its gains "
                               "differ from Tarvo's cut.")
                    .arg(points)
                    .arg(GeneralFormSng(f(5)), GeneralFormSng(f(6))));
        }
    }
    r.Step2D = step;
    st.activeStep = step;
    // The four digits are picked out by division: 1010 gives 1, 0, 1 and 0. They ask for forms of
    // output and change nothing in the description, so they are only mentioned in the report.
    const int32_t xnda = w(4);
    if ((xnda / 1000) % 10 == 0) {
        report.AddReportMessage(216);
    }
    if ((xnda / 100) % 10 != 0) {
        report.AddReportMessage(217);
    }
    if ((xnda / 10) % 10 != 0) {
        report.AddReportMessage(218);
    }
    if (xnda % 10 != 0) {
        report.AddReportMessage(219);
    }
    if (r.GndWaveDist == 0.0f && f(9) != 0.0f) {
        report.AddReportMessage(243);
    }
    if (f(10) != 0.0f) {
        report.AddReportMessage(220);
    }
    rpRead = true;
}

// Takes the near-field grid of the first NE or NH card; later ones are refused.
void NecImportRun::CardNENH() {
    if (nfRead) {
        report.AddReportMessage(238);
        notTranslated();
        return;
    }
    NearFieldState& nf = st.nearField;
    // The second letter of the mnemonic, E or H, is the kind of field.
    nf.setup.GridFieldKind = mnemonic.mid(1, 1);
    if (w(1) != 1) {
        nf.setup.GridCoordLetter = QStringLiteral("C");
    } else {
        nf.setup.GridCoordLetter = QStringLiteral("S");
        report.AddReportLine(QStringLiteral("CAUTION: ") + mnemonic +
                             QStringLiteral(" phi, theta must be reversed if convention is "
                                            "NEC-2 type."));
    }
    nf.NFRange.ReDim(1, 3, 1, 3);
    for (int k = 1; k <= 3; ++k) {
        // For each axis the count, start and step are three fields apart: 2, 5 and 8 for the
        // first. The setup wants the end instead of the count: 11 points from 0 in steps of 0.5
        // end at 5. A count below 1 is taken as 1, which makes the end equal to the start.
        const float n = MaxSng(f(k + 1), 1.0f);
        const float start = f(k + 4);
        const float step = f(k + 7);
        nf.NFRange(k, 1) = start;
        nf.NFRange(k, 3) = step;
        nf.NFRange(k, 2) = (n - 1.0f) * step + start;
    }
    nfRead = true;
}

void NecImportRun::CardEK() {
    if (engineState().CurCEIsNEC4or5) {
        // Said, as the engine may then solve with another kernel than the deck asked for.
        report.AddReportLine(QStringLiteral("EK: Ignored. NEC-4 and NEC-5 choose the kernel."));
        return;
    }
    // Only -1 switches the kernel off; an empty field read as 0 switches it on.
    const bool on = f(1) != -1.0f;
    // Tells a deck that says OFF from one without an EK card, which leaves the flag at 0.
    st.extKernelSet = true;
    st.extKernelFlag = on ? -1 : -2;
    report.AddReportJoined(209, {on ? QStringLiteral("ON") : QStringLiteral("OFF")});
}

void NecImportRun::CardXQ() {
    // 0 or less asks for no pattern and leaves the plot settings alone. Any other value gives an
    // elevation cut from 0 to 90 degrees in steps of 1, at phi 90 for 2 and at phi 0 otherwise.
    const int32_t k = w(1);
    if (k <= 0) {
        return;
    }
    DescRec& r = d.DescRecord;
    r.GndWaveDist = 0.0f;
    r.PlotTypeLetter = "E";
    r.StartAngle = 0.0f;
    r.EndAngle = 90.0f;
    r.Step2D = 1.0f;
    r.PlotAngle = k == 2 ? 90.0f : 0.0f;
    st.activeStep = 1.0f;
    st.is3D = false;
}

// Decides whether the radial screen of GN can be kept. Each obstacle is reported and sets NRadials
// to 0; if none applies, the ground changes to the MININEC type with a circular second medium
// around the screen. It depends on the final ground letter and number of media, so it runs after
// the other ground checks have changed them.
void NecImportRun::CheckRadialScreen() {
    DescRec& r = d.DescRecord;
    if (r.NRadials <= 0) {
        return;
    }
    if (screenGnType != 0 || r.GroundLetter != "R") {
        // NEC takes a screen only over its reflection-coefficient ground: over a perfect ground it
        // does not enter, with the Sommerfeld ground the deck is refused.
        report.AddReportLine(
            r.GroundLetter == "P" || screenGnType == 1
                ? QStringLiteral(
                      "GN: Radial gnd scrn has no effect over perfect gnd: scrn ignored.")
                : QStringLiteral("GN: Radial gnd scrn not possible with Sommerfeld gnd: scrn "
                                 "ignored."));
        r.NRadials = 0;
        return;
    }
    // The description holds a reflection-coefficient ground with a screen as the MININEC-type
    // ground with NEC radials, whose screen reaches to the second medium's boundary.
    auto ignored = [&](const QString& why) {
        report.AddReportMessage(246);
        report.AddReportLine(why);
        r.NRadials = 0;
    };
    if (r.GndWaveDist != 0.0f) {
        ignored(QStringLiteral("RP: Ground wave analysis has no radial gnd scrn: scrn ignored."));
        return;
    }
    // With two media their boundary must be a circle, since that is where the screen ends. With
    // fewer, a screen radius is needed so that such a boundary can be made.
    const bool boundary =
        r.NMedia == 2 ? r.BoundaryLetter == "R" : r.NMedia < 2 && screenRadius > 0.0f;
    if (!boundary) {
        report.AddReportMessage(246);
        report.AddReportMessage(227);
        r.NRadials = 0;
        return;
    }
    const bool optionOn = OptionIs(QStringLiteral("NECRadials"), QStringLiteral("On"));
    const bool secondMedium =
        (GetEngineRestrictions(-1, QStringLiteral("R"),
                               QStringLiteral("M"))& restrict ::SecondMedium) == 0;
    if (!optionOn || !secondMedium) {
        ignored(optionOn ? QStringLiteral("GN: Engine takes no 2nd medium, which NEC radials "
                                          "need: radial gnd scrn ignored.")
                         : QStringLiteral("GN: NEC radials option (NECRadials) off: radial gnd "
                                          "scrn ignored."));
        return;
    }
    r.AnalysisLetter = "M";
    if (r.NMedia < 2) {
        DescArrayTools().ResizeMedia(d, 2, false);
        // The second medium copies the first, so the ground itself does not change; it is there
        // only to give the screen an edge at its radius.
        d.MedDielC(2) = d.MedDielC(1);
        d.MedCond(2) = d.MedCond(1);
        d.MedCoord(2) = screenRadius;
        d.MedHeight(2) = 0.0f;
        r.BoundaryLetter = "R";
        report.AddReportLine(
            QStringLiteral("GN: Refl coeff gnd with radial gnd scrn: MININEC type gnd with NEC "
                           "radials, 2nd medium of the same constants from the scrn radius."));
    } else {
        report.AddReportLine(QStringLiteral(
            "GN: Refl coeff gnd with radial gnd scrn: MININEC type gnd with NEC radials."));
        // The screen reaches to the boundary whatever its own radius was, so a difference between
        // the two is reported.
        if (d.MedCoord(2) != screenRadius) {
            report.AddReportMessage(228);
        }
    }
    if (rpMode < 4) {
        // NEC's RP modes 0 to 3 leave the screen out of the far field.
        report.AddReportLine(
            QStringLiteral("RP: Pattern computed over the radial gnd scrn (as RP 4 to 6)."));
    }
}

// Settles the ground once all cards are known. The order matters: an unused second medium is
// dropped and the perfect ground restored before CheckRadialScreen looks at the media, so that the
// screen gets its own radius as edge and not that of a medium which plays no part.
void NecImportRun::CheckGroundCards() {
    const DescRec& r = d.DescRecord;
    // NEC uses such a medium in the far field of RP modes 2, 3, 5 and 6.
    const bool used = rpMode == 2 || rpMode == 3 || rpMode == 5 || rpMode == 6;
    // Nor does nec2c use one in any other far field, nor in the ground wave of RP 1 (measured:
    // the same fields to every digit with any second medium): the deck's pattern is over the
    // first medium alone (with its radial screen, which then ends at its own radius), and so
    // is the description's.
    if (!secondMediumCard.isEmpty() && rpRead && (rpMode == 0 || rpMode == 1 || rpMode == 4) &&
        r.NMedia >= 2 && r.GroundLetter == "R") {
        DescArrayTools().ResizeMedia(d, 1, false);
        report.AddReportLine(secondMediumCard +
                             QStringLiteral(": 2nd medium ignored, as nec2c ignores it: it enters "
                                            "the pattern of RP 2, 3, 5 and 6 (cliff) only, and "
                                            "this deck's RP ") +
                             QString::number(rpMode) +
                             (rpMode == 1 ? QStringLiteral(" computes the ground wave over the "
                                                           "1st medium alone.")
                                          : QStringLiteral(" computes the pattern over the 1st "
                                                           "medium alone.")));
    }
    CheckPerfectGroundPattern();
    CheckRadialScreen();
    // Under GE 0 nec2c leaves a wire end at the ground open, where Tarvo joins it to the
    // ground: the numbers part by far.
    for (int32_t w = 1; geZero && r.GroundLetter != "F" && w <= r.NWires; ++w) {
        // An end counts as on the ground within a thousandth of a segment length: for 10 m in 20
        // segments that is 0.0005 m. The max keeps a wire without segments from dividing by 0. In
        // this loop w is the wire number and hides the member of that name.
        const float touch =
            1e-3f * d.WireLength(w) / static_cast<float>(std::max(1, d.WireSegs(w)));
        if (std::fabs(d.WireEnds(3, 1, w)) <= touch || std::fabs(d.WireEnds(3, 2, w)) <= touch) {
            report.AddReportLine(
                QStringLiteral("GE 0: nec2c leaves wire #") + QString::number(w) +
                QStringLiteral("'s end at the ground open (GE 1 joins it); Tarvo joins it, and "
                               "nec2c's numbers on this deck differ from Tarvo's."));
            // One such wire is enough for the warning, so the others are not listed.
            break;
        }
    }
    // Reported only if the pattern would have used that medium and no other card supplied one.
    if (gnMediumIgnoredType != 0 && r.NMedia < 2 && used) {
        report.AddReportLine(QStringLiteral("GN: 2nd medium given on GN ") +
                             QString::number(gnMediumIgnoredType) +
                             QStringLiteral(" card ignored (taken from GN 0 or GD only)."));
    }
}

// Looks again at a perfect ground that EnterSecondMedium turned into a real one, now that the RP
// mode is known. Depending on the mode it goes back to perfect ground, moves GD's medium to its
// depth, or keeps the real ground and reports how the patterns differ.
void NecImportRun::CheckPerfectGroundPattern() {
    DescRec& r = d.DescRecord;
    if (!gdOverPerfect || !rpRead || r.GroundLetter != "R" || r.AnalysisLetter != "M") {
        return;
    }
    const QString rp = QStringLiteral("RP ") + QString::number(rpMode);
    // nec2c takes GD in the cliff modes only: any other pattern is over GN 1's perfect ground.
    if (rpMode == 0 || rpMode == 1 || rpMode == 4) {
        // Undoes the change completely: the letter goes back to perfect ground and no medium
        // remains.
        r.GroundLetter = "P";
        DescArrayTools().ResizeMedia(d, 0, false);
        report.AddReportLine(QStringLiteral("GD: ignored after all, as nec2c ignores it: it "
                                            "enters the pattern of RP 2, 3, 5 and 6 (cliff) "
                                            "only, and this deck's ") +
                             rp +
                             QStringLiteral(" computes it over the perfect ground of GN 1: the "
                                            "deck comes in over perfect ground, not over real "
                                            "(MININEC type) ground:"));
        report.AddReportLine(gdCard);
        return;
    }
    // If GN 1 gave constants of its own, GD's medium is already number 2 at its own distance and
    // depth, and there is nothing to correct.
    if (!gdIsMediumOne) {
        return;
    }
    const bool circular = rpMode == 3 || rpMode == 6;
    if (circular && gdDistance == 0.0f && gdDepth > 0.0f) {
        // A cliff of radius 0: the whole pattern is over GD's medium, at that depth, which is a
        // second medium all round.
        DescArrayTools().ResizeMedia(d, 2, false);
        // Medium 1 gets an outer edge at 0, so medium 2 covers everything, and the same constants
        // lie at the depth the card gave: a depth of 3 becomes height -3.
        d.MedDielC(2) = d.MedDielC(1);
        d.MedCond(2) = d.MedCond(1);
        d.MedCoord(2) = 0.0f;
        d.MedHeight(2) = -gdDepth;
        r.BoundaryLetter = "R";
        report.AddReportLine(
            QStringLiteral("GD: its medium lies ") + GeneralFormSng(gdDepth, true) +
            QStringLiteral(" m down from the ground's surface all round, where nec2c computes the "
                           "pattern over it: it comes in as a 2nd medium there, as nec2c reads "
                           "it:"));
        report.AddReportLine(gdCard);
        return;
    }
    // A circle of radius 0 at depth 0 means GD's medium lies everywhere at the surface. The
    // description already says just that, so no difference is reported.
    if (gdDistance == 0.0f && gdDepth == 0.0f && circular) {
        return;
    }
    // Within the cliff nec2c's pattern is over GN 1's perfect ground, which no real ground of the
    // description gives.
    report.AddReportLine(
        QStringLiteral("GD, ") + rp +
        QStringLiteral(": nec2c computes the pattern over the "
                       "perfect ground of GN 1 ") +
        (circular ? QStringLiteral("within ") + GeneralFormSng(gdDistance, true) +
                        QStringLiteral(" m of the origin")
                  : QStringLiteral("on the near side of a straight cliff ") +
                        GeneralFormSng(gdDistance, true) + QStringLiteral(" m out along x")) +
        QStringLiteral(" and over GD's medium beyond it") +
        (gdDepth != 0.0f
             ? QStringLiteral(", ") + GeneralFormSng(gdDepth, true) + QStringLiteral(" m down")
             : QString()) +
        QStringLiteral("; Tarvo computes it over GD's medium everywhere (MININEC type): nec2c's "
                       "pattern differs from Tarvo's:"));
    report.AddReportLine(gdCard);
}

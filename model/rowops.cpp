/*
 * Edits the tables of a model description by whole rows, with a kind letter choosing the tables.
 * The letter becomes a Kind, and two switches pass the resize and the single-row copy on to
 * DescArrayTools; apart from inserting default wires, the insertions, deletions and copies are
 * built from these two steps. Growing resizes first and then shifts rows, while deleting closes up
 * first and then shrinks, so no row is cut off before it is copied. The wire commands work on the
 * current description and leave the deletion to the Wires window when it is open.
 */
#include "model/rowops.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/settingsstore.h"
#include "common/sorter.h"
#include "model/descarraytools.h"
#include "model/modelports.h"
#include "model/wirerefs.h"
#include "state/editorport.h"

#include <algorithm>

namespace {

enum class Kind { None, Wire, Source, Load, Medium, TLine, Xfmr, LNet, Net };

// The match is exact and case-sensitive, so "g" or an empty text gives None, which the row
// operations take as a request to do nothing.
Kind kindOf(const QString& letter) {
    if (letter == QLatin1String("G")) {
        return Kind::Wire;
    }
    if (letter == QLatin1String("S")) {
        return Kind::Source;
    }
    if (letter == QLatin1String("L")) {
        return Kind::Load;
    }
    if (letter == QLatin1String("M")) {
        return Kind::Medium;
    }
    if (letter == QLatin1String("T")) {
        return Kind::TLine;
    }
    if (letter == QLatin1String("X")) {
        return Kind::Xfmr;
    }
    if (letter == QLatin1String("LN")) {
        return Kind::LNet;
    }
    if (letter == QLatin1String("N")) {
        return Kind::Net;
    }
    return Kind::None;
}

// The ObjType of an attached kind, 0 for wires and media.
int objTypeOf(Kind k) {
    switch (k) {
        case Kind::Source:
            return objtype::Source;
        case Kind::Load:
            return objtype::Load;
        case Kind::TLine:
            return objtype::TLine;
        case Kind::Xfmr:
            return objtype::Xfmr;
        case Kind::LNet:
            return objtype::LNet;
        case Kind::Net:
            return objtype::Net;
        default:
            return 0;
    }
}

// Turns a one-based inclusive range into the zero-based list the row operations use: 3 to 5 gives
// 2, 3, 4. A last below first gives an empty list.
std::vector<int> rowsOfRange(int first, int last) {
    std::vector<int> rows;
    for (int r = first; r <= last; ++r) {
        rows.push_back(r - 1);
    }
    return rows;
}

// A wire list that names every wire spares the first: a description always keeps one wire.
std::vector<int> keepOneWire(int count, const std::vector<int>& rows) {
    // Compares sizes only, so the list must hold valid rows without repeats. With 3 wires, the
    // list 0, 1, 2 becomes 1, 2; with a single wire, the list 0 becomes empty, which callers have
    // to check for.
    if (count >= 1 && static_cast<int>(rows.size()) >= count) {
        return std::vector<int>(rows.begin() + 1, rows.end());
    }
    return rows;
}

const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

void ResizeKindArrays(Description& d, const QString& kind, int n, bool erase) {
    DescArrayTools t;
    switch (kindOf(kind)) {
        case Kind::Wire:
            t.ResizeWires(d, n, erase);
            break;
        case Kind::Source:
            t.ResizeSources(d, n, erase);
            break;
        case Kind::Load:
            t.ResizeLoads(d, n, erase);
            break;
        case Kind::Medium:
            t.ResizeMedia(d, n, erase);
            break;
        case Kind::TLine:
            t.ResizeTLines(d, n, erase);
            break;
        case Kind::Xfmr:
            t.ResizeXfmrs(d, n, erase);
            break;
        case Kind::LNet:
            t.ResizeLNets(d, n, erase);
            break;
        case Kind::Net:
            t.ResizeNets(d, n, erase);
            break;
        case Kind::None:
            break;
    }
}

void CopyKindRow(Description& d, const QString& kind, int from, int to) {
    DescArrayTools t;
    switch (kindOf(kind)) {
        case Kind::Wire:
            t.CopyWireRow(d, from, to);
            break;
        case Kind::Source:
            t.CopySourceRow(d, from, to);
            break;
        case Kind::Load:
            t.CopyLoadRow(d, from, to);
            break;
        case Kind::Medium:
            t.CopyMediumRow(d, from, to);
            break;
        case Kind::TLine:
            t.CopyTLineRow(d, from, to);
            break;
        case Kind::Xfmr:
            t.CopyXfmrRow(d, from, to);
            break;
        case Kind::LNet:
            t.CopyLNetRow(d, from, to);
            break;
        case Kind::Net:
            t.CopyNetRow(d, from, to);
            break;
        case Kind::None:
            break;
    }
}

// When opening a gap, the tables must already have room for count + shift rows. Rows are copied,
// not moved, so the gap keeps its old values until the caller fills it. The list is used only for
// closing up, and from only for opening.
void ShiftKindRows(Description& d, const QString& kind, int count, const std::vector<int>& rows,
                   int shift, int from) {
    if (kindOf(kind) == Kind::None) {
        return;
    }
    if (shift > 0) {
        // Runs from the last row down so that no row is overwritten before it has been copied.
        // With count 5, from 3 and shift 2, the copies are 5 to 7, 4 to 6 and 3 to 5, which frees
        // rows 3 and 4.
        for (int i = count; i >= from; --i) {
            CopyKindRow(d, kind, i, i + shift);
        }
        return;
    }
    closeUpRows(count, rows, [&](int src, int dst) { CopyKindRow(d, kind, src, dst); });
}

void OpenKindRowGap(Description& d, const QString& kind, int count, int n, int pos) {
    if (kindOf(kind) == Kind::None) {
        return;
    }
    // The resize has to come first, as the shift writes up to row count + n. Erase is false
    // because the existing rows are what the shift copies.
    ResizeKindArrays(d, kind, count + n, false);
    ShiftKindRows(d, kind, count, {}, n, pos);
}

void InsertKindRows(Description& d, const QString& kind, int count, int n, int pos) {
    const Kind k = kindOf(kind);
    if (k == Kind::None || n <= 0) {
        return;
    }
    // A position past the end means append: with 4 rows, position 9 becomes 5. There is no lower
    // limit here, so the caller must pass at least 1.
    pos = std::min(pos, count + 1);
    // Wires leave here because InsertDefaultWires gets the count and position and does the whole
    // insertion; opening a gap as well would shift the rows twice.
    if (k == Kind::Wire) {
        DescArrayTools().InsertDefaultWires(d, count, n, pos);
        return;
    }
    OpenKindRowGap(d, kind, count, n, pos);
    const int t = objTypeOf(k);
    for (int row = pos; row <= pos + n - 1; ++row) {
        // Media have type 0 and no ends on wires, so they skip this step. For the other kinds the
        // ends are reset to name no wire, replacing the position left over from the row that was
        // shifted away.
        if (t != 0) {
            // Sources reserve their second end for the split form.
            for (int e = 1; e <= ObjectEndCount(t, true); ++e) {
                d.ObjPos(t, objfield::AbsSeg, e, row) = -1;
                d.ObjPos(t, objfield::Wire, e, row) = 0;
                d.ObjPos(t, objfield::PosPct, e, row) = 0;
                d.ObjPos(t, objfield::Stub, e, row) = 0;
            }
        }
        switch (k) {
            case Kind::Source:
                d.SrcValue(row) = SrcVal{1.0f, 0.0f};
                // Has to follow the loop over the ends, which has just set this field to -1 for
                // the reserved second end too.
                d.ObjPos(t, objfield::AbsSeg, 2, row) = 0;
                d.SrcType(row) = QStringLiteral("I");
                break;
            case Kind::Load:
                d.LoadConn(row) = QStringLiteral("S");
                // The starting values depend on the load type of the whole description, not of the
                // row. A type letter other than R or L gets just the connection set above.
                if (d.DescRecord.LoadTypeLetter.text() == QLatin1String("R")) {
                    d.LoadRLCType(row) = QStringLiteral("S");
                } else if (d.DescRecord.LoadTypeLetter.text() == QLatin1String("L")) {
                    d.LoadLaplace(2, 0, row) = 1.0f;
                }
                break;
            case Kind::Medium:
                d.MedCond(row) = cfg().DGSig;
                d.MedDielC(row) = cfg().DGEps;
                // A new medium starts with the coordinate and height of the row above, which row 1
                // does not have. Rows are filled in ascending order, so two media inserted at row
                // 3 both end up with the values of row 2: row 3 copies row 2, then row 4 copies
                // row 3.
                if (row != 1) {
                    d.MedCoord(row) = d.MedCoord(row - 1);
                    d.MedHeight(row) = d.MedHeight(row - 1);
                }
                break;
            case Kind::TLine: {
                const float values[5] = {50, 0, 1.0f, 0, 0};
                for (int i = 1; i <= 5; ++i) {
                    d.TLData(i, row) = values[i - 1];
                }
                break;
            }
            case Kind::Xfmr:
                d.XfmrData(1, row) = 50;
                d.XfmrData(2, row) = 50;
                break;
            case Kind::LNet:
                if (d.DescRecord.LNetTypeLetter.text() == QLatin1String("R")) {
                    d.LNetRLCType(1, row) = QStringLiteral("S");
                    d.LNetRLCType(2, row) = QStringLiteral("S");
                }
                break;
            case Kind::Net:
                d.NetY(1, row) = 100;
                d.NetY(5, row) = 100;
                d.NetY(7, row) = 1.0f;
                break;
            default:
                break;
        }
    }
}

void DeleteKindRows(Description& d, const QString& kind, int count, const std::vector<int>* rows,
                    int first, int last, int& newCount) {
    // Set before the early returns, so that a call that deletes nothing still reports the
    // unchanged count.
    newCount = count;
    const Kind k = kindOf(kind);
    if (k == Kind::None) {
        return;
    }
    std::vector<int> list = rows ? *rows : rowsOfRange(first, last);
    // Rows outside the table are not there to delete.
    list.erase(
        std::remove_if(list.begin(), list.end(), [count](int r) { return r < 0 || r >= count; }),
        list.end());
    // The spare-one rule compares the list's size with the count, so it has to come after the rows
    // outside the table are removed. With 3 wires and the list 0, 1, 7, the unfiltered size of 3
    // would look like all wires and spare row 0 needlessly.
    if (k == Kind::Wire) {
        list = keepOneWire(count, list);
    }
    if (list.empty()) {
        return;
    }
    // Relies on a list without repeats, since a repeated row would be subtracted twice.
    newCount = count - static_cast<int>(list.size());
    // Closing up comes before the resize because the rows that stay may lie beyond the new end.
    // With 5 rows and the list 1, 3, rows 3 and 5 move to rows 2 and 3, and then the tables shrink
    // to 3.
    ShiftKindRows(d, kind, count, list, 0, 0);
    ResizeKindArrays(d, kind, newCount, false);
}

void CopyKindRows(Description& d, const QString& kind, int count, int pos,
                  const std::vector<int>* rows, int first, int last, int& newCount, int times) {
    newCount = count;
    if (kindOf(kind) == Kind::None) {
        return;
    }
    // Unlike in DeleteKindRows, the list is used as given, so it must name existing rows.
    const std::vector<int> list = rows ? *rows : rowsOfRange(first, last);
    const int number = static_cast<int>(list.size());
    pos = std::min(pos, count + 1);
    const int m = number * times;
    if (m <= 0) {
        return;
    }
    newCount = count + m;
    OpenKindRowGap(d, kind, count, m, pos);
    for (int r = 1; r <= times; ++r) {
        for (int i = 0; i < number; ++i) {
            int src = list[i] + 1;
            // Rows at or behind the insertion point have moved down by m when the gap opened. With
            // 4 rows, the list 1, 3, position 3 and 2 times, m is 4: row 2 is still in place, row
            // 4 is now row 8, and the copies fill rows 3, 4 and then 5, 6.
            if (src >= pos) {
                src += m;
            }
            CopyKindRow(d, kind, src, pos + number * (r - 1) + i);
        }
    }
}

void DeleteWiresInList(std::vector<int>& wires, bool noConfirm) {
    EditorPort& editors = ::editors();
    if (editors.SDCWinOpen()) {
        editors.closeSDCWin();
    }
    Description& d = curDesc();
    const int count = d.DescRecord.NWires;
    std::vector<int32_t> numbers;
    for (int w : wires) {
        if (w >= 1 && w <= count) {
            numbers.push_back(w);
        }
    }
    // Emptied before the user is asked, so the caller's list is empty even after a cancelled
    // deletion.
    wires.clear();
    if (numbers.empty()) {
        return;
    }
    // The caller's numbers may come in any order and repeat, but the row lists must be ascending
    // and unique: 5, 2, 5 becomes 2, 5 and then rows 1, 4.
    Sorter().SortUniqueColl(numbers);
    std::vector<int> rows;
    for (int32_t w : numbers) {
        rows.push_back(w - 1);
    }
    if (editors.WiresWinOpen()) {
        int failed = 0;
        // Must stay in scope during the RebindFromArray call, as it carries the choice whether the
        // window asks before deleting.
        const UnaskedRowDeletion unasked(noConfirm);
        editors.RebindFromArray(rows, failed);
        return;
    }
    if (noConfirm) {
        // DeleteKindRows would spare the first wire by itself, but the same list also goes to
        // ChangeCompleteSub, which must be told the rows that were really deleted.
        rows = keepOneWire(count, rows);
    } else {
        int number = static_cast<int>(rows.size());
        int32_t kinds = 0;
        bool cancel = false;
        ConfirmDeleteRows(QStringLiteral("G"), count, QStringLiteral("Wire"), rows, number, kinds,
                          cancel);
        if (cancel) {
            return;
        }
    }
    // Reached with an empty list when, for example, the model's one wire was named and had to be
    // spared.
    if (rows.empty()) {
        return;
    }
    int newCount = 0;
    DeleteKindRows(d, QStringLiteral("G"), count, &rows, 0, 0, newCount);
    // Unasked, the deletion is part of the change that called for it (an engine change, a file
    // opened), whose own undo step holds it; no snapshot was taken for a step of its own.
    wireTools().ChangeCompleteSub(QStringLiteral("G"), QStringLiteral("VA delete wires"), 0, rows,
                                  !noConfirm);
}

void CheckBadWires(bool askDelete, bool checkShort, int32_t& bits, bool show) {
    Description& d = curDesc();
    const int32_t ok = BelowGroundAllowed(d.DescRecord.GroundLetter.text(),
                                          d.DescRecord.AnalysisLetter.text(), -1);
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        // The mask 62 keeps bits 1 to 5 and drops bit 0. Bits are added to what the caller passed
        // in, so a caller who wants just this check's result must start from 0.
        bits |= d.WireStatus(w) & 62;
    }
    // A ground answer of -1 drops the OnOrInGround bit and 0 drops the ThroughGround bit; with
    // another answer both stay and count as errors.
    if (ok == -1) {
        bits &= ~wirestatus::OnOrInGround;
    } else if (ok == 0) {
        bits &= ~wirestatus::ThroughGround;
    }
    if (!show) {
        return;
    }
    const QString title = QStringLiteral("Wire Error");
    const BoxHelpTopic help(VVariant(QStringLiteral("wires.html#segment-check")), false);
    // One kind of error is handled per call, and zero length goes before duplicates. If both are
    // present, deleting the zero-length wires leaves the duplicate bit set, so the caller still
    // sees an error.
    if (bits & (wirestatus::ZeroLength | wirestatus::Duplicate)) {
        const bool zero = (bits & wirestatus::ZeroLength) != 0;
        const QString sentence =
            QStringLiteral("One or more wires ") +
            (zero ? QStringLiteral("have zero length") : QStringLiteral("are duplicates")) +
            QLatin1Char('.');
        if (!askDelete) {
            MsgBox(sentence, mb::OKOnly | mb::Exclamation, title);
            return;
        }
        const QString prompt =
            sentence + kCrLf + QStringLiteral("Would you like to delete all the ") +
            (zero ? QStringLiteral("zero-length") : QStringLiteral("duplicate")) +
            QStringLiteral(" wires?");
        if (MsgBox(prompt, mb::YesNo | mb::Exclamation | mb::DefaultButton2, title) == mb::Yes) {
            int failed = 0;
            DeleteBadWires(zero ? 1 : 3, failed);
            // The bit is cleared only when the deletion got rid of all such wires. After a cancel,
            // or when a bad wire had to stay, it remains set and CheckDescBeforeRun refuses the
            // run.
            if (failed == 0) {
                bits &= ~(zero ? wirestatus::ZeroLength : wirestatus::Duplicate);
            }
        }
        return;
    }
    // Without checkShort a short wire gives no message, but its bit still goes back to the caller
    // and the ground errors get their turn.
    if (checkShort && (bits & wirestatus::TooShort)) {
        ShowMessage(133);
    } else if (bits & wirestatus::OnOrInGround) {
        ShowMessage(ok == 1 ? 109 : 110);
    } else if (bits & wirestatus::ThroughGround) {
        ShowMessage(124);
    }
}

void DeleteBadWires(int bit, int& failed) {
    failed = 0;
    Description& d = curDesc();
    const int count = d.DescRecord.NWires;
    // The parameter is a bit number, not a mask: 1 tests for the value 2, and 3 for the value 8.
    const int32_t value = int32_t(1) << bit;
    std::vector<int> rows;
    for (int w = 1; w <= count; ++w) {
        if (d.WireStatus(w) & value) {
            rows.push_back(w - 1);
        }
    }
    if (rows.empty()) {
        return;
    }
    // Worked out before the confirmation, which is handed the list itself. If all wires have the
    // bit, one of them has to stay, so the call reports -1 even though the others are deleted.
    const bool all = static_cast<int>(rows.size()) == count;
    EditorPort& editors = ::editors();
    if (editors.WiresWinOpen()) {
        int rebindFailed = 0;
        editors.RebindFromArray(rows, rebindFailed);
        // Whatever nonzero result the window gives is turned into the -1 that callers test for.
        failed = rebindFailed != 0 ? -1 : 0;
        return;
    }
    int number = static_cast<int>(rows.size());
    int32_t kinds = 0;
    bool cancel = false;
    ConfirmDeleteRows(QStringLiteral("G"), count, QStringLiteral("Wire"), rows, number, kinds,
                      cancel);
    if (cancel || rows.empty()) {
        failed = -1;
        return;
    }
    int newCount = 0;
    DeleteKindRows(d, QStringLiteral("G"), count, &rows, 0, 0, newCount);
    wireTools().ChangeCompleteSub(QStringLiteral("G"), QStringLiteral("delete wires"), 0, rows,
                                  true);
    failed = all ? -1 : 0;
}

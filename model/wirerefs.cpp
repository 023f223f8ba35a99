/*
 * Renumbers the wire references of sources through nets after wire rows are deleted, inserted,
 * copied or moved, and asks the user before rows are deleted. Row lists count from 0 and must
 * ascend, while wire numbers count from 1, hence the w - 1 in the lookups. UpdateObjWireRefs runs
 * one helper per object type according to mode, then carries the view's selection along, rebuilds
 * the segment table and places the objects again. ConfirmDeleteRows may shorten the row list, so
 * the deletion has to use the list it leaves behind.
 */
#include "model/wirerefs.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "model/rowops.h"
#include "model/segtable.h"
#include "model/wireconn.h"
#include "state/plotstate.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

std::function<bool()> g_noInsulationAllowed;

// Wire numbers in ObjPos are floats; they are rounded halves to even.
int32_t wireOf(const Description& d, int t, int end, int item) {
    const float w = d.ObjPos(t, objfield::Wire, end, item);
    // NaN and values outside the integer range become 0, which the callers treat as no wire.
    if (!(w > -2147483647.0f && w < 2147483647.0f)) {
        return 0;
    }
    return CLng(w);
}

// The rows of a list as FindInSortedList wants them (indexes from 0).
VArray<int32_t, 1> toVArray(const std::vector<int>& rows) {
    VArray<int32_t, 1> list;
    list.ReDim(0, static_cast<int>(rows.size()) - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list(static_cast<int>(i)) = rows[i];
    }
    return list;
}

// Whether row is in the list; pos is its index there, or the number of entries below it.
bool lookUp(const VArray<int32_t, 1>& list, int row, int32_t& pos) {
    bool found = false;
    pos = 0;
    FindInSortedList(row, list, pos, found);
    return found;
}

void placeAll(Description& d) {
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        bool error = false;
        bool lineLength = false;
        PlaceObjectsOfType(d, t, ObjectCount(t, d.DescRecord), error, lineLength);
    }
}

// Every end with a wire number at or above firstWire moves up by shift; items from..to only.
bool shiftRefs(Description& d, int t, int from, int to, int firstWire, int shift) {
    bool changed = false;
    const int ends = ObjectEndCount(t, false);
    for (int i = from; i <= to; ++i) {
        for (int e = 1; e <= ends; ++e) {
            const int32_t w = wireOf(d, t, e, i);
            // With firstWire 3 and shift 2, wire 3 becomes 5 and wire 2 stays; ends whose number
            // is 0 or less are left alone.
            if (w > 0 && w >= firstWire && shift != 0) {
                d.ObjPos(t, objfield::Wire, e, i) = static_cast<float>(w + shift);
                changed = true;
            }
        }
    }
    return changed;
}

void deletedRefs(Description& d, int t, const VArray<int32_t, 1>& list, int32_t& changedKinds) {
    const int count = ObjectCount(t, d.DescRecord);
    const int ends = ObjectEndCount(t, false);
    const QString letter = ObjectTypeLetter(t);
    for (int e = 1; e <= ends; ++e) {
        // Going from the last item down, a deletion moves only items already handled for this end.
        for (int i = count; i >= 1; --i) {
            // Items deleted in an earlier end's pass are gone: the rows above the count are stale.
            const int current = ObjectCount(t, d.DescRecord);
            if (i > current) {
                continue;
            }
            const int32_t w = wireOf(d, t, e, i);
            if (w <= 0) {
                continue;
            }
            int32_t k = 0;
            // With rows 1 and 3 deleted (wires 2 and 4), an object on wire 2 goes, one on wire 5
            // has two deleted rows below it and becomes 3, and one on wire 1 stays.
            if (lookUp(list, w - 1, k)) {
                int newCount = current;
                DeleteKindRows(d, letter, current, nullptr, i, i, newCount);
                changedKinds |= kindBit(t);
                // An unchanged count means nothing was deleted, and work on this type stops.
                if (ObjectCount(t, d.DescRecord) >= current) {
                    return;
                }
            } else if (k > 0) {
                d.ObjPos(t, objfield::Wire, e, i) = static_cast<float>(w - k);
                changedKinds |= kindBit(t);
            }
        }
    }
}

void replicatedRefs(Description& d, int t, const VArray<int32_t, 1>& list, int count, int firstWire,
                    int copies, int32_t& changedKinds) {
    const int n = ObjectCount(t, d.DescRecord);
    const int ends = ObjectEndCount(t, false);
    // Types up to TLine are duplicated along with their wires; later types are only renumbered by
    // the shift at the end.
    if (t <= objtype::TLine && copies > 0) {
        std::vector<int> selected;  // zero-based item rows
        std::vector<std::array<int32_t, 3>> positions;
        for (int i = 1; i <= n; ++i) {
            bool all = true;
            // Indexed by end from 1, so slot 0 is unused; -1 marks an end whose wire number is
            // left as copied.
            std::array<int32_t, 3> p{-1, -1, -1};
            for (int e = 1; e <= ends && all; ++e) {
                const int32_t w = wireOf(d, t, e, i);
                if (t == objtype::TLine && IsStubEnd(t, i, e, d.ObjPos)) {
                    // A stub end never rules the item out. The separate variable matters: lookUp
                    // sets pos even on a miss, and p[e] must then stay -1.
                    int32_t pos = 0;
                    if (w > 0 && lookUp(list, w - 1, pos)) {
                        p[e] = pos;
                    }
                } else if (w <= 0 || !lookUp(list, w - 1, p[e])) {
                    all = false;
                }
            }
            if (all) {
                selected.push_back(i - 1);
                positions.push_back(p);
            }
        }
        if (!selected.empty()) {
            changedKinds |= kindBit(t);
            int newCount = n;
            CopyKindRows(d, ObjectTypeLetter(t), n, n + 1, &selected, 0, 0, newCount, copies);
            const int number = static_cast<int>(selected.size());
            for (int j = 1; j <= copies; ++j) {
                for (int s = 0; s < number; ++s) {
                    const int item = n + (j - 1) * number + s + 1;
                    for (int e = 1; e <= ends; ++e) {
                        if (d.ObjPos(t, objfield::Wire, e, item) > 0 && positions[s][e] >= 0) {
                            // With firstWire 6 and three wires per copy, position 1 in copy 2 is
                            // wire 6 + 3 + 1 = 10.
                            d.ObjPos(t, objfield::Wire, e, item) =
                                static_cast<float>(firstWire + (j - 1) * count + positions[s][e]);
                        }
                    }
                }
            }
        }
    }
    // Runs last and on the original items only: the lookups above need the old numbers, and the
    // copies already have their final ones.
    if (shiftRefs(d, t, 1, n, firstWire, count * copies)) {
        changedKinds |= kindBit(t);
    }
}

// Where wire w stands after a move of the listed rows to before old wire firstWire.
int32_t movedWire(const VArray<int32_t, 1>& list, int nMoved, int firstWire, int32_t w) {
    int32_t e0 = 0;  // moved rows below row firstWire - 1
    lookUp(list, firstWire - 1, e0);
    int32_t p = 0;
    // Take rows 1 and 2 (wires 2 and 3) moved before wire 6: e0 is 2, so wire 2 becomes 6 + 0 - 2
    // = 4 and wire 3 becomes 5. Wire 4 closes the gap as 4 - 2 = 2, and wire 6 loses 2 and gains
    // 2, so it stays.
    if (lookUp(list, w - 1, p)) {
        return firstWire + p - e0;
    }
    return w - p + (w >= firstWire ? nMoved : 0);
}

void movedRefs(Description& d, int t, const VArray<int32_t, 1>& list, int nMoved, int firstWire,
               int32_t& changedKinds) {
    const int count = ObjectCount(t, d.DescRecord);
    const int ends = ObjectEndCount(t, false);
    for (int i = 1; i <= count; ++i) {
        for (int e = 1; e <= ends; ++e) {
            const int32_t w = wireOf(d, t, e, i);
            if (w <= 0) {
                continue;
            }
            const int32_t neu = movedWire(list, nMoved, firstWire, w);
            if (neu != w) {
                d.ObjPos(t, objfield::Wire, e, i) = static_cast<float>(neu);
                changedKinds |= kindBit(t);
            }
        }
    }
}

QStringList partsOf(int32_t msgNo) {
    return SplitAtPlaceholders(MessageText(msgNo));
}

// A message with fewer placeholders than expected yields empty text instead of an index fault.
QString part(const QStringList& parts, int i) {
    return i < parts.size() ? parts.at(i) : QString();
}

}  // namespace

void UpdateObjWireRefs(Description& d, int mode, int32_t& changedKinds,
                       const std::vector<int>& rows, int count, int firstWire, int copies,
                       bool replace) {
    (void)replace;
    // Bits from an earlier call are dropped; the result covers this call alone.
    changedKinds = 0;
    const VArray<int32_t, 1> list = toVArray(rows);
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        switch (mode) {
            case wireref::Deleted:
                deletedRefs(d, t, list, changedKinds);
                break;
            case wireref::Inserted:
                if (shiftRefs(d, t, 1, ObjectCount(t, d.DescRecord), firstWire, count)) {
                    changedKinds |= kindBit(t);
                }
                break;
            case wireref::Replicated:
                replicatedRefs(d, t, list, count, firstWire, copies, changedKinds);
                break;
            case wireref::Moved:
                movedRefs(d, t, list, static_cast<int>(rows.size()), firstWire, changedKinds);
                break;
            default:
                break;
        }
    }
    // Compared by address: work on another Description leaves the selection alone.
    if (&d == &curDesc()) {
        // The antenna view's selection names wires as well: it follows them, a deleted one
        // leaves it.
        std::vector<int> kept;
        for (const int w : plotState().VASelectedWires) {
            int32_t below = 0;
            int32_t neu = w;
            if (mode == wireref::Deleted) {
                neu = lookUp(list, w - 1, below) ? 0 : w - below;
            } else if (mode == wireref::Inserted && w >= firstWire) {
                neu = w + count;
            } else if (mode == wireref::Replicated && w >= firstWire) {
                // The originals behind the insertion point are followed; the copies are not added
                // to the selection.
                neu = w + count * copies;
            } else if (mode == wireref::Moved) {
                neu = movedWire(list, static_cast<int>(rows.size()), firstWire, w);
            }
            if (neu > 0) {
                kept.push_back(neu);
            }
        }
        plotState().VASelectedWires = kept;
        ++plotState().VAWireListChanges;
    }
    // Reads NWires and WireSegs as they stand, so both must already describe the changed wires.
    // Placing comes after it, with the new numbers and ranges in place.
    BuildSegTable(d.DescRecord.NWires, d.WireSegs, d.WireSegRange);
    placeAll(d);
}

int32_t ObjKindsOnWires(const Description& d, const std::vector<int>& rows) {
    int32_t kinds = 0;
    for (int r : rows) {
        for (int t = objtype::Source; t <= objtype::Net; ++t) {
            const int n = ObjectCount(t, d.DescRecord);
            const int ends = ObjectEndCount(t, false);
            for (int i = 1; i <= n; ++i) {
                for (int e = 1; e <= ends; ++e) {
                    // Compared exactly, without the rounding wireOf does. Bits are only added, so
                    // an object on two listed wires or a repeated row does no harm.
                    if (d.ObjPos(t, objfield::Wire, e, i) == static_cast<float>(r + 1)) {
                        kinds |= kindBit(t);
                    }
                }
            }
        }
    }
    return kinds;
}

void KeepOneRow(int rowCount, const std::vector<int>& selected, std::vector<int>& result,
                bool& changed) {
    changed = false;
    // Only the sizes are compared, so selected must not repeat rows. With 4 rows all selected the
    // result is 1, 2, 3 and row 0 survives; a single-row table is left to the caller, and result
    // is then not touched.
    if (selected.size() > 1 && static_cast<int>(selected.size()) == rowCount) {
        result.clear();
        for (int r = 1; r <= rowCount - 1; ++r) {
            result.push_back(r);
        }
        changed = true;
    }
}

void CopyIndexList(const std::vector<int>& list, std::vector<int>& copy) {
    copy = list;
}

namespace {
bool g_unaskedDeletion = false;

// Every row selected: all but the first are kept for deletion. True when that lowered them.
bool keepOneRowOf(int rowCount, std::vector<int>& rows, int& numSelected) {
    std::vector<int> kept;
    bool changed = false;
    KeepOneRow(rowCount, rows, kept, changed);
    if (changed) {
        rows = kept;
        numSelected -= 1;
    }
    return changed;
}
}  // namespace

// An inner object made with false leaves an outer true in force. Each restores the flag it found,
// so they must end in reverse order, as scoped objects do.
UnaskedRowDeletion::UnaskedRowDeletion(bool on) : m_previous(g_unaskedDeletion) {
    g_unaskedDeletion = g_unaskedDeletion || on;
}

UnaskedRowDeletion::~UnaskedRowDeletion() {
    g_unaskedDeletion = m_previous;
}

void ConfirmDeleteRows(const QString& kind, int rowCount, const QString& kindName,
                       std::vector<int>& rows, int& numSelected, int32_t& kindsOnWires,
                       bool& cancel) {
    cancel = false;
    kindsOnWires = 0;
    if (g_unaskedDeletion) {
        // Without questions only the wire rule remains: one wire is kept, by cancelling when it is
        // the only one or by shortening the list.
        if (kind == QLatin1String("G")) {
            keepOneRowOf(rowCount, rows, numSelected);
            cancel = rowCount == 1 || rows.empty();
            kindsOnWires = cancel ? 0 : ObjKindsOnWires(curDesc(), rows);
        }
        return;
    }
    const QString title = QStringLiteral("Delete ") + kindName + QLatin1Char('s');
    const QString lower = kindName.toLower();
    const Description& d = curDesc();
    const bool wires = kind == QLatin1String("G");
    // A sole wire is refused, a sole source only when SourceKind is 1; anything else goes on
    // below.
    if (rowCount == 1) {
        if (wires) {
            const QStringList p = partsOf(317);
            MsgBox(part(p, 0) + lower + part(p, 1), mb::OKOnly | mb::Exclamation, title);
            cancel = true;
            return;
        }
        if (kind == QLatin1String("S") && d.SourceKind == 1) {
            MsgBox(MessageText(319), mb::OKOnly | mb::Exclamation, title);
            cancel = true;
            return;
        }
    }
    if (wires) {
        // Shortening comes before ObjKindsOnWires, so objects that sit only on the spared wire do
        // not count.
        if (keepOneRowOf(rowCount, rows, numSelected)) {
            const QStringList p = partsOf(313);
            MsgBox(part(p, 0) + lower + part(p, 1), mb::OKOnly | mb::Exclamation, title);
        }
        kindsOnWires = ObjKindsOnWires(d, rows);
    }
    const QString noun =
        QLatin1Char(' ') + lower + (numSelected != 1 ? QStringLiteral("s") : QString());
    const QString number = QString::number(numSelected);
    QString prompt;
    if (kindsOnWires != 0) {
        const QStringList p = partsOf(314);
        prompt = part(p, 0) + number + noun + part(p, 1);
    } else if (kind == QLatin1String("M")) {
        // Rows of this kind go without a question, with cancel still false.
        return;
    } else {
        const QStringList p = partsOf(316);
        prompt = part(p, 0) + number + noun + part(p, 1) + noun + part(p, 2);
    }
    if (MsgBox(prompt, mb::OKCancel | mb::Question, title) != mb::OK) {
        cancel = true;
    }
}

QString GroundSignature(const Description& d) {
    if (d.DescRecord.GroundLetter.text() != QLatin1String("R")) {
        return QString();
    }
    // A VBError from reading element 1 of either table gives the same empty text as a ground other
    // than R.
    try {
        return d.DescRecord.AnalysisLetter.text() + d.DescRecord.GroundLetter.text() +
               GeneralFormSng(d.MedCond(1)) + GeneralFormSng(d.MedDielC(1));
    } catch (const VBError&) {
        return QString();
    }
}

bool GetWireGridFlags(bool& first, bool& insulShown, bool& lossShown) {
    first = true;
    const int32_t flags = settingsGlobals().Flags1;
    // Calling an empty std::function would throw, so it is tested first; without a source,
    // insulation is not suppressed.
    const bool noInsulation = g_noInsulationAllowed ? g_noInsulationAllowed() : false;
    insulShown = BitIsSet(flags, 1) && !noInsulation;
    lossShown = BitIsSet(flags, 2);
    return lossShown;
}

void setNoInsulationAllowedSource(std::function<bool()> source) {
    g_noInsulationAllowed = std::move(source);
}

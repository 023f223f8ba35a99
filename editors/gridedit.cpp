/*
 * Holds the unsaved edits of one grid row and writes them to the current description as a single
 * undoable change. Typed cells arrive through setCell and shortcuts through enterShortcut or
 * applyShortcut; both fill m_pending, keyed by column, for the row in m_pendingRow. On commit the
 * undo snapshot comes first, then a new row if one is being added, the group rows, the edited row
 * and the placement of items or joined wire ends. ChangeComplete then refreshes derived data,
 * plots and the result window, guided by m_marks. Rows count from 0 and items from 1, hence the
 * frequent r + 1.
 */
#include "editors/gridedit.h"

#include "common/numformat.h"
#include "common/plotport.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "common/vberror.h"
#include "editors/cellreader.h"
#include "editors/celltexts.h"
#include "editors/editorstate.h"
#include "model/descops.h"
#include "model/rowops.h"
#include "model/segtable.h"
#include "model/upkeep.h"
#include "model/wireconn.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kZeroLengthMsg = QStringLiteral(
    "Can't change the length of a zero-length wire, because the program can't determine "
    "direction.");
const QString kEditedCoordMsg = QStringLiteral(
    "Can't apply this shortcut to wire having edited coordinate. Press <Esc> to cancel "
    "shortcut, then either update data or press <Esc> again to cancel editing.");

// A typed text that shows as the cell already does is no edit (the cursor passed through).
bool sameShown(const VVariant& a, const VVariant& b) {
    // Comparing the displayed texts keeps a stored value that has more digits than the cell shows
    // from being replaced by its shortened text.
    return CellDisplayText(a).trimmed() == CellDisplayText(b).trimmed();
}

// Builds the name of the undo step. Adding a row outranks the kind of shortcut, and a group edit
// appends its suffix, as in "change wire length (group modify)".
QString shortcutCaption(bool wires, int32_t kind, bool addRow, const QString& noun, bool group) {
    QString caption;
    if (addRow) {
        caption = QStringLiteral("add ") + noun;
    } else if (!wires) {
        caption = QStringLiteral("change ") + noun + QStringLiteral(" location");
    } else {
        switch (kind) {
            case 1:
                caption = QStringLiteral("connect wire end");
                break;
            case 2:
                caption = QStringLiteral("wire rotate azimuth");
                break;
            case 3:
                caption = QStringLiteral("wire rotate elevation");
                break;
            case 4:
            case 5:
                caption = QStringLiteral("change wire length");
                break;
            case 6:
                caption = QStringLiteral("multiply/divide wire length");
                break;
            default:
                caption = QStringLiteral("change wire end coordinate");
                break;
        }
    }
    return group ? caption + QStringLiteral(" (group modify)") : caption;
}

const QString kGroupConnectMsg = QStringLiteral("Can't connect to wire selected for Group Edit.");

}  // namespace

// Computes where one wire end would go, in metres, and stores nothing. Code 1 joins it to end
// value2 of wire value1, 2 and 3 rotate, 4 sets the length, 5 adds to it, 6 multiplies it and 7
// shifts one coordinate. A wire number outside the table, such as the 0 passed for a row being
// added, starts from the origin. When refused is set the caller must ignore x, y and z, and the
// message may be empty.
void ApplyWireEndShortcut(const Description& d, GridEnvironment& env, double value1, double value2,
                          int32_t code, int32_t wire, int32_t end, int32_t axis,
                          bool otherCellsEdited, float& x, float& y, float& z, bool& refused,
                          QString& message) {
    message.clear();
    refused = false;
    const bool real = wire >= 1 && wire <= d.DescRecord.NWires;
    float self[3] = {0, 0, 0};
    float other[3] = {0, 0, 0};
    if (real) {
        for (int k = 0; k < 3; ++k) {
            self[k] = d.WireEnds(k + 1, end, wire);
            // 3 - end names the opposite end: 1 gives 2 and 2 gives 1.
            other[k] = d.WireEnds(k + 1, 3 - end, wire);
        }
    }
    x = self[0];
    y = self[1];
    z = self[2];
    // These codes start from the stored wire, so an unsaved coordinate in another cell would be
    // missing from the result.
    if (real && code >= 2 && code <= 6 && otherCellsEdited) {
        message = kEditedCoordMsg;
        refused = true;
        return;
    }
    switch (code) {
        case 1: {
            const int w = static_cast<int>(value1);
            const int e = static_cast<int>(value2);
            if (w < 1 || w > d.DescRecord.NWires || (e != 1 && e != 2)) {
                refused = true;
                return;
            }
            x = d.WireEnds(1, e, w);
            y = d.WireEnds(2, e, w);
            z = d.WireEnds(3, e, w);
            break;
        }
        case 2:
        case 3:
            // A wire that is not in the table yet has no stored ends to rotate.
            if (!real) {
                refused = true;
                return;
            }
            env.RotateWireEnd(wire, end, static_cast<float>(value1), code, x, y, z, refused);
            break;
        case 4:
        case 5:
        case 6: {
            const double dx = self[0] - other[0];
            const double dy = self[1] - other[1];
            const double dz = self[2] - other[2];
            const double l0 = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Written as a negated comparison so that a NaN length is refused together with zero;
            // l0 is the divisor further down.
            if (!real || !(l0 > 0)) {
                message = kZeroLengthMsg;
                refused = true;
                return;
            }
            // Codes 4 and 5 take value1 in the shown length units, code 6 takes it as a bare
            // factor. For a 10 m wire and a LenFactor of 1, setting 12, adding 2 and multiplying
            // by 1.2 all give 12.
            double l = value1 / d.LenFactor;
            if (code == 5) {
                l += l0;
            } else if (code == 6) {
                l = value1 * l0;
            }
            // Through zero the end would come out on the far side: a reversed wire.
            if (!(l > 0) || !std::isfinite(l)) {
                message = QStringLiteral("Can't change the wire length to ") +
                          GeneralFormSng(static_cast<float>(l * d.LenFactor)) + QLatin1Char(' ') +
                          d.LenUnitText + QStringLiteral(". The length must be greater than 0.");
                refused = true;
                return;
            }
            // The other end stays fixed and this one slides along the wire's own line. Going from
            // 10 m to 12 m gives f = 1.2, which scales all three differences alike and so keeps
            // the direction.
            const double f = l / l0;
            x = static_cast<float>(other[0] + dx * f);
            y = static_cast<float>(other[1] + dy * f);
            z = static_cast<float>(other[2] + dz * f);
            break;
        }
        case 7: {
            // Only the coordinate whose column took the shortcut moves. No direction is needed, so
            // this works for a zero-length wire and for a row being added.
            const float shift = static_cast<float>(value1) / d.LenFactor;
            if (axis == 0) {
                x += shift;
            } else if (axis == 1) {
                y += shift;
            } else if (axis == 2) {
                z += shift;
            }
            break;
        }
        default:
            break;
    }
}

GridEditor::GridEditor(const QString& menuType, GridEnvironment& env) : m_env(env) {
    m_layout.menuType = menuType;
}

void GridEditor::rebuild(const GridLayoutOptions& options, const TextMeasure& measure) {
    // A copy is taken because m_layout, which owns the string, is replaced on the next line.
    const QString m = m_layout.menuType;
    m_layout = BuildGridLayout(m, curDesc(), options, measure);
    m_texts = MenuTypeInfo(m, curDesc());
    m_pending.clear();
    m_pendingRow = -1;
}

void GridEditor::startGroup(const std::vector<int32_t>& rows) {
    // Has to be set before the loop: inGroup answers false while the flag is off, and
    // addRowToGroup would then let duplicate rows through.
    m_groupModify = true;
    m_groupRows.clear();
    for (const int32_t r : rows) {
        addRowToGroup(r);
    }
}

void GridEditor::endGroup() {
    m_groupModify = false;
    m_groupRows.clear();
}

bool GridEditor::inGroup(int32_t row) const {
    return m_groupModify &&
           std::find(m_groupRows.begin(), m_groupRows.end(), row) != m_groupRows.end();
}

void GridEditor::addRowToGroup(int32_t row) {
    // Rows at or beyond nrItems hold no stored item and cannot join, nor can a row that is already
    // listed.
    if (row >= 0 && row < m_layout.nrItems && !inGroup(row)) {
        m_groupRows.push_back(row);
    }
}

// The edited columns of the current row written into every group row (the ones a shortcut
// covers are applied per row afterwards); joined ends follow each group wire's end.
void GridEditor::applyGroupEdit(Description& d, int32_t currentRow) {
    (void)currentRow;
    const bool wires = m_layout.menuType == QLatin1String("G");
    std::vector<int32_t> done;
    // Collects the columns the shortcut filled in: the three coordinates of the wire end, or the
    // wire and position cells of a placement. Their pending values were worked out for the edited
    // row, and copying a wire's coordinates would put every group wire's end at the same point.
    if (m_groupShortcut.kind != 0) {
        const int32_t c = m_groupShortcut.col;
        if (wires) {
            const int32_t end = ColumnWireEnd(m_layout, c);
            const int32_t first = end != 0 ? m_layout.EndCol[static_cast<size_t>(end)] : c;
            done = {first, first + 1, first + 2};
        } else {
            done = {c, c + 1};
        }
    }
    std::vector<int32_t> rows = m_groupRows;
    // Works through the rows in ascending order, whatever order they were selected in, and leaves
    // m_groupRows itself as it was.
    std::sort(rows.begin(), rows.end());
    for (const auto& [col, v] : m_pending) {
        if (std::find(done.begin(), done.end(), col) != done.end()) {
            continue;
        }
        // Stays 0 unless Preserve Connections is on and the column is an end coordinate, which
        // switches off the following of joined ends below.
        const int32_t end = wires && editorState().PresConnWires ? ColumnWireEnd(m_layout, col) : 0;
        for (const int32_t r : rows) {
            WriteCellValue(m_layout, d, m_marks, r, col, v);
            if (end != 0) {
                bool moved = false;
                std::vector<int> list;
                GetConnectedWires(d, r + 1, end, d.WireEnds, moved, list);
            }
        }
    }
}

// The pending row's shortcut applied to each other group row's own item; a row that cannot take
// it is left as it was.
void GridEditor::applyGroupShortcut(Description& d, int32_t currentRow) {
    const GroupShortcut s = m_groupShortcut;
    if (m_layout.menuType == QLatin1String("G")) {
        const int32_t end = ColumnWireEnd(m_layout, s.col);
        if (end == 0) {
            return;
        }
        // Gives 0, 1 or 2 for x, y or z; only the shift shortcut uses it.
        const int32_t axis = s.col - m_layout.EndCol[static_cast<size_t>(end)];
        for (const int32_t r : m_groupRows) {
            // The edited row already has its result from commit. Applying a relative shortcut
            // again would count it twice: adding 2 to a length of 10 would end at 14 instead of
            // 12.
            if (r == currentRow) {
                continue;
            }
            float x = 0;
            float y = 0;
            float z = 0;
            bool refused = false;
            QString message;
            ApplyWireEndShortcut(d, m_env, s.value1, s.value2, s.kind, r + 1, end, axis, false, x,
                                 y, z, refused, message);
            if (refused) {
                continue;
            }
            d.WireEnds(1, end, r + 1) = x;
            d.WireEnds(2, end, r + 1) = y;
            d.WireEnds(3, end, r + 1) = z;
        }
        // Joined ends follow in a second pass, so that no shortcut in the loop above is computed
        // from an end that another group row has just dragged along.
        if (editorState().PresConnWires) {
            for (const int32_t r : m_groupRows) {
                bool moved = false;
                std::vector<int> list;
                GetConnectedWires(d, r + 1, end, d.WireEnds, moved, list);
            }
        }
        // The coordinates were stored directly in metres without WriteCellValue, so the marks it
        // would have raised are set here.
        m_marks.LengthsStale = true;
        m_marks.ConnStale = true;
        m_marks.ViewStale = true;
        return;
    }
    const int t = ObjectTypeFromLetter(m_layout.menuType, false);
    // Windows with a single placement have SpecPosCol set and use end 1. In the others
    // applyShortcut has recorded the wire column, which is 1 for the first end and 3 or 4 for the
    // second.
    const int32_t endNo = (m_layout.SpecPosCol >= 0 || s.col == 1) ? 1 : 2;
    // The edited row is not skipped here: a placement is absolute, so writing it twice gives the
    // same result.
    for (const int32_t r : m_groupRows) {
        d.ObjPos(t, objfield::Wire, endNo, r + 1) = static_cast<float>(s.value1);
        d.ObjPos(t, objfield::PosPct, endNo, r + 1) = static_cast<float>(s.value2);
        if (t == objtype::TLine) {
            // As for a typed wire reference, the end stops being a stub once it is placed on a
            // wire.
            d.ObjPos(t, objfield::Stub, endNo, r + 1) = 0;
        }
    }
    m_marks.ViewStale = true;
}

void GridEditor::recount() {
    const DescRec& rec = curDesc().DescRecord;
    const QString& m = m_layout.menuType;
    if (m == QLatin1String("G") || m == QLatin1String("C")) {
        m_layout.nrItems = rec.NWires;
    } else if (m == QLatin1String("M")) {
        // When a second medium is not allowed, at most one row is listed and no add row is
        // offered. Otherwise the add row stays until two media exist.
        const bool one = m_env.NoSecondMediumAllowed();
        m_layout.nrItems = one ? std::min<int32_t>(1, rec.NMedia) : rec.NMedia;
        m_layout.addRow = !(one || rec.NMedia >= 2);
    } else if (m == QLatin1String("S") && curDesc().SourceKind == 1) {
        // A plane wave takes exactly one row, whatever the number of stored sources.
        m_layout.nrItems = 1;
    } else {
        m_layout.nrItems = ObjectCount(ObjectTypeFromLetter(m, false), rec);
    }
    // Rows that no longer exist leave the group.
    const int32_t n = m_layout.nrItems;
    m_groupRows.erase(
        std::remove_if(m_groupRows.begin(), m_groupRows.end(), [n](int32_t r) { return r >= n; }),
        m_groupRows.end());
}

bool GridEditor::isLocked(int32_t col) const {
    const GridColumn* c = m_layout.column(col);
    // A column the layout does not know counts as locked, so setCell and enterShortcut refuse it.
    return !c || c->locked;
}

VVariant GridEditor::value(int32_t row, int32_t col) const {
    // A pending edit wins over the stored value, so the grid and the checks see the row as it
    // would be after a commit.
    if (row == m_pendingRow) {
        const auto it = m_pending.find(col);
        if (it != m_pending.end()) {
            return it->second;
        }
    }
    if (isAddRow(row)) {
        return VVariant();
    }
    try {
        return fvntArrayData(m_layout, curDesc(), m_env, row, col);
    } catch (const VBError& e) {
        // A table that does not hold the row shows a blank cell; the grid goes on drawing.
        LogLine(QStringLiteral("** fvntArrayData Error %1 row %2 col %3 (%4)")
                    .arg(e.number())
                    .arg(row)
                    .arg(col)
                    .arg(m_layout.menuType));
        return VVariant();
    }
}

QString GridEditor::text(int32_t row, int32_t col) const {
    if (row == m_pendingRow && m_pending.count(col) != 0) {
        // What the user typed stays as typed until it is stored.
        return CellText(m_pending.at(col));
    }
    return CellDisplayText(value(row, col));
}

bool GridEditor::uncorrected(int32_t row) const {
    if (m_layout.menuType != QLatin1String("C") || row < 0 || row >= m_layout.nrItems) {
        return false;
    }
    bool flag = false;
    // Called for the flag alone; the cell value it returns is dropped.
    fvntArrayData(m_layout, curDesc(), m_env, row, m_layout.EndCol[1], &flag);
    return flag;
}

bool GridEditor::isEdited(int32_t row, int32_t col) const {
    return row == m_pendingRow && m_pending.count(col) != 0;
}

std::vector<int32_t> GridEditor::editedColumns() const {
    std::vector<int32_t> cols;
    for (const auto& [col, v] : m_pending) {
        (void)v;
        cols.push_back(col);
    }
    return cols;
}

// Returns true only when the value is now held as a pending edit. False covers refused cells as
// well as entries that change nothing.
bool GridEditor::setCell(int32_t row, int32_t col, const VVariant& v) {
    if (row < 0 || row >= rowCount() || isLocked(col)) {
        return false;
    }
    // One row can be pending at a time; the caller has to commit or cancel it before another row
    // accepts an edit.
    if (hasPending() && row != m_pendingRow) {
        return false;
    }
    // The comparison is skipped once the column is pending, because typing the old value back over
    // an edit still has to replace that edit.
    if (m_pending.count(col) == 0 && !isAddRow(row) && sameShown(v, value(row, col))) {
        return false;  // the cursor passed through; nothing was changed
    }
    // On the add-new row an emptied cell holds nothing: a row left empty adds no item.
    if (isAddRow(row) && CellText(v).trimmed().isEmpty()) {
        if (row == m_pendingRow) {
            dropCell(col);
        }
        return false;
    }
    m_pendingRow = row;
    m_pending[col] = v;
    m_exactCoords.erase(col);  // a typed value replaces what a shortcut computed
    return true;
}

void GridEditor::dropCell(int32_t col) {
    m_pending.erase(col);
    m_exactCoords.erase(col);
    // Dropping the last cell ends the edit altogether, so that no row number, caption or shortcut
    // is left without cells.
    if (m_pending.empty()) {
        cancelRow();
    }
}

// These fields describe the same pending row and have to be reset together. The change marks and
// the group selection are left alone.
void GridEditor::cancelRow() {
    m_pending.clear();
    m_exactCoords.clear();
    m_pendingRow = -1;
    m_shortcutCaption.clear();
    m_groupShortcut = {};
}

CellVerdict GridEditor::checkCell(int32_t col) const {
    // A column without a pending edit has nothing to check and passes.
    if (col < 0 || !hasPending() || m_pending.count(col) == 0) {
        CellVerdict ok;
        ok.ok = true;
        return ok;
    }
    if (m_layout.menuType == QLatin1String("C")) {
        return CellVerdict{};
    }
    const bool add = isAddRow(m_pendingRow);
    // A row being added has no item of its own yet, so item 1 is passed together with the add
    // flag.
    return CheckCellValue(m_layout, curDesc(), add ? 1 : m_pendingRow + 1, add, col,
                          m_pending.at(col));
}

// Stops at the first column that fails and reports it with its reason. With nothing pending the
// row passes and badCol stays -1.
bool GridEditor::validateRow(int32_t& badCol, QString& reason) const {
    badCol = -1;
    reason.clear();
    for (const auto& [col, v] : m_pending) {
        (void)v;
        const CellVerdict verdict = checkCell(col);
        if (!verdict.ok) {
            badCol = col;
            reason = verdict.reason;
            return false;
        }
    }
    return true;
}

// Turns a shortcut into ordinary pending cells, which commit stores later. Returns true also when
// there is nothing to apply; on false the message can be empty, since some refusals give none.
bool GridEditor::applyShortcut(int32_t col, const CellVerdict& verdict, QString& message) {
    message.clear();
    if (verdict.shortcut == 0 || !hasPending()) {
        return true;
    }
    const Description& d = curDesc();
    const bool add = isAddRow(m_pendingRow);
    if (m_layout.menuType == QLatin1String("G")) {
        const int32_t end = ColumnWireEnd(m_layout, col);
        if (end == 0) {
            return true;
        }
        const int32_t first = m_layout.EndCol[static_cast<size_t>(end)];
        // Looks through the six coordinate columns of both ends, leaving out the cell that holds
        // the shortcut itself.
        bool otherEdited = false;
        for (int e = 1; e <= 2; ++e) {
            for (int k = 0; k < 3; ++k) {
                const int32_t c = m_layout.EndCol[static_cast<size_t>(e)] + k;
                otherEdited = otherEdited || (c != col && m_pending.count(c) != 0);
            }
        }
        double v1 = 0;
        double v2 = 0;
        CellNumber(verdict.value1, v1);
        CellNumber(verdict.value2, v2);
        // A group wire joined to another group wire would move with it.
        if (m_groupModify && verdict.shortcut == 1 && inGroup(static_cast<int32_t>(v1) - 1)) {
            message = kGroupConnectMsg;
            return false;
        }
        float xyz[3] = {0, 0, 0};
        bool refused = false;
        // Wire 0 stands for a row being added, which ApplyWireEndShortcut treats as starting at
        // the origin.
        ApplyWireEndShortcut(d, m_env, v1, v2, verdict.shortcut, add ? 0 : m_pendingRow + 1, end,
                             col - first, otherEdited, xyz[0], xyz[1], xyz[2], refused, message);
        if (refused) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            // The cell gets the value in shown units, while the exact metres are kept beside it.
            // Multiplying by LenFactor and dividing again can change the last digits, and a joined
            // end would then no longer equal the end it was joined to.
            m_pending[first + k] = VVariant(xyz[k] * d.LenFactor);
            m_exactCoords[first + k] = xyz[k];
        }
        m_shortcutCaption =
            shortcutCaption(true, verdict.shortcut, add, m_texts.noun, m_groupModify);
        // Keeps the shortcut's own numbers rather than its result, so that each group row can work
        // out its result from its own item.
        m_groupShortcut = {verdict.shortcut, col, v1, v2};
        return true;
    }
    // A placement shortcut: the wire cell and the position cell of the same end.
    int32_t wireCol = col;
    // Finds the wire column of the end whose cell took the shortcut: SpecPosCol where there is
    // one, else 1 or 3 for "LN" and 1 or 4 for the other windows. The position is in the column
    // after it.
    if (m_layout.SpecPosCol >= 0) {
        wireCol = m_layout.SpecPosCol;
    } else if (m_layout.menuType == QLatin1String("LN")) {
        wireCol = col <= 2 ? 1 : 3;
    } else {
        wireCol = col <= 3 ? 1 : 4;
    }
    double v1 = 0;
    double v2 = 0;
    CellNumber(verdict.value1, v1);
    CellNumber(verdict.value2, v2);
    m_pending[wireCol] = VVariant(static_cast<int32_t>(v1));
    m_pending[wireCol + 1] = VVariant(static_cast<float>(v2));
    m_shortcutCaption = shortcutCaption(false, verdict.shortcut, add, m_texts.noun, m_groupModify);
    m_groupShortcut = {verdict.shortcut, wireCol, v1, v2};
    return true;
}

bool GridEditor::enterShortcut(int32_t row, int32_t col, const CellVerdict& verdict,
                               QString& message) {
    message.clear();
    if ((hasPending() && row != m_pendingRow) || row < 0 || row >= rowCount() || isLocked(col)) {
        return false;
    }
    // Remembers whether this call opened the row, so that a refusal cancels only a row without
    // earlier edits.
    const bool fresh = !hasPending();
    m_pendingRow = row;
    if (m_pending.count(col) == 0) {
        // applyShortcut does nothing while no cell is pending, so the cell is seeded with its
        // present value first.
        m_pending[col] = value(row, col);
    }
    if (!applyShortcut(col, verdict, message)) {
        if (fresh) {
            cancelRow();
        }
        return false;
    }
    return true;
}

// Returns the number of the stored item, or 0 when nothing was pending. A VBError is passed on to
// the caller after the undo step has been secured.
int32_t GridEditor::commit() {
    if (!hasPending()) {
        cancelRow();
        return 0;
    }
    Description& d = curDesc();
    const QString& m = m_layout.menuType;
    const bool add = isAddRow(m_pendingRow);
    const QByteArray letters = m.toLatin1();
    // The snapshot has to be taken before the first write, or undo could not get back to the state
    // before the edit. A two-letter menu type such as "LN" fills both letter slots, and -1 marks
    // an added row.
    m_env.WriteUndoTmp({3, letters.size() > 0 ? letters.at(0) : 0,
                        letters.size() > 1 ? letters.at(1) : 0, add ? -1 : 0, 0, 0});
    m_undoRecorded = false;
    QString caption = m_shortcutCaption;
    if (caption.isEmpty()) {
        caption =
            add ? QStringLiteral("add ") + m_texts.noun : QStringLiteral("edit ") + m_texts.nouns;
    }
    int32_t item = 0;
    try {
        int32_t row = m_pendingRow;
        if (add) {
            const int32_t count = m_layout.nrItems;
            // The new item goes after the last one: with 3 items it becomes row 3, item 4. recount
            // then brings the layout's item count into line with the table.
            InsertKindRows(d, m, count, 1, count + 1);
            recount();
            row = count;
        }
        if (m_groupModify && !add) {
            applyGroupEdit(d, row);
        }
        for (const auto& [col, v] : m_pending) {
            WriteCellValue(m_layout, d, m_marks, row, col, v);
        }
        // Comes after the loop above on purpose: it replaces coordinates that went through the
        // unit conversion with the exact metres.
        for (const auto& [col, metres] : m_exactCoords) {
            const int32_t end = ColumnWireEnd(m_layout, col);
            if (end != 0) {
                d.WireEnds(col - m_layout.EndCol[static_cast<size_t>(end)] + 1, end, row + 1) =
                    metres;
            }
        }
        item = row + 1;
        // Has to run before cancelRow, which clears m_groupShortcut.
        if (m_groupModify && !add && m_groupShortcut.kind != 0) {
            applyGroupShortcut(d, row);
        }
        cancelRow();

        // After the write-back: the edited item placed again, or the joined wire ends made to
        // follow (Preserve Connections) or recorded for the connection analysis.
        QString trace = QStringLiteral("AfterUpdate(") + m;
        if (m == QLatin1String("G")) {
            // Without this mark no coordinate or segment count was written, so there are no joined
            // ends to deal with.
            if (!m_marks.LengthsStale) {
                trace += QStringLiteral("3)");
            } else if (editorState().PresConnWires) {
                for (int e = 1; e <= 2; ++e) {
                    if (m_marks.EndEdited[static_cast<size_t>(e)]) {
                        bool moved = false;
                        std::vector<int> list;
                        GetConnectedWires(d, item, e, d.WireEnds, moved, list);
                    }
                }
                trace += QStringLiteral("1)");
            } else {
                WireConnState& st = wireConnState();
                // Cleared first so that the record of an earlier edit cannot be taken for this
                // one.
                st.PendingEndEdit[0] = 0;
                st.PendingEndEdit[1] = 0;
                int32_t mask = 0;
                for (int e = 1; e <= 2; ++e) {
                    if (m_marks.EndEdited[static_cast<size_t>(e)]) {
                        // End 1 sets bit 1 and end 2 sets bit 2, so an edit of both ends gives 3.
                        mask |= e;
                        for (int k = 1; k <= 3; ++k) {
                            st.PendingEndCoords(k, e) = d.WireEnds(k, e, item);
                        }
                    }
                }
                // The record has room for one wire only, so a group edit leaves it empty.
                if (mask != 0 && !m_groupModify) {
                    st.PendingEndEdit[0] = item;
                    st.PendingEndEdit[1] = mask;
                }
                trace += QStringLiteral("2)");
            }
        } else if (m != QLatin1String("M") && m != QLatin1String("C")) {
            const int t = ObjectTypeFromLetter(m, false);
            // A plane wave is not attached to a wire and needs no placement.
            if (!(t == objtype::Source && d.SourceKind == 1)) {
                bool error = false;
                if (m_groupModify) {
                    for (const int32_t r : m_groupRows) {
                        // Sources are placed by their own type letter, which can differ from item
                        // to item; the other kinds use the window's letter.
                        PlaceObjectEnds(d, t == objtype::Source ? d.SrcType(r + 1) : m, r + 1,
                                        error);
                    }
                }
                PlaceObjectEnds(d, t == objtype::Source ? d.SrcType(item) : m, item, error);
                if (t == objtype::Source) {
                    int32_t n = d.DescRecord.NSources;
                    bool found = false;
                    // Runs after the placement because it works on ObjPos, which PlaceObjectEnds
                    // has just been given to update.
                    MarkDupSourceSegs(n, d.ObjPos, found);
                }
            }
            trace += QLatin1Char(')');
        } else {
            trace += QLatin1Char(')');
        }
        ChangeComplete(caption, trace + QStringLiteral("/QualifiedChangeComplete"));
    } catch (const VBError&) {
        // The snapshot was taken: whatever was stored can be undone as one step.
        cancelRow();
        // ChangeComplete sets the flag once it has added the undo step. Without this test, a
        // failure after that point would record the same edit twice.
        if (!m_undoRecorded) {
            m_env.AddUndo(caption, QStringLiteral("GridEditor.commit"));
        }
        throw;
    }
    return item;
}

void GridEditor::ChangeComplete(const QString& caption, const QString& callerPath) {
    Description& d = curDesc();
    const QString& m = m_layout.menuType;
    if (m == QLatin1String("G")) {
        MarkDescChanged(4, true);
        if (m_marks.ConnStale) {
            CalcWireConnections(wireConnState().ConnMismatchCount, m_inhibitAutoCoordMatch);
            MarkDescChanged(4, true);
            // The inhibit flag holds for one connection analysis only.
            m_inhibitAutoCoordMatch = false;
            m_marks.ConnStale = false;
        }
        // After the connection analysis, which may have moved joined ends.
        if (m_marks.LengthsStale) {
            CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
            m_marks.LengthsStale = false;
        }
        if (m_marks.WireLossStale) {
            m_env.WireLossChanged();
            m_marks.WireLossStale = false;
        }
        if (m_marks.ReopenObjWindows) {
            m_env.ReopenObjWindows(-1);
        }
        // Marks upkeep as busy during the geometry check and the row update. The previous value is
        // put back rather than false, so that an outer caller that had already set it keeps it.
        bool& busy = UpkeepBusy();
        const bool saved = busy;
        busy = true;
        int32_t result = 0;
        RunAutoGeomCheck(3, false, false, result, false);
        shell().UpdateCCRow(5);
        busy = saved;
        m_marks.ReopenObjWindows = false;
        m_marks.EndEdited = {};
    } else if (m == QLatin1String("M")) {
        MarkDescChanged(5, true);
        shell().UpdateCCRow(13);
    } else if (m != QLatin1String("C")) {
        MarkDescChanged(m == QLatin1String("L") ? 4 : 3, true);
        bool error = false;
        bool lineError = false;
        PlaceKindObjects(m, error, lineError);
        // Edits that leave the drawing alone, such as a source amplitude, do not raise this mark
        // and skip the geometry check.
        if (m_marks.ViewStale) {
            int32_t result = 0;
            RunAutoGeomCheck(4, false, false, result, false);
        }
        shell().UpdateCCRow(m_texts.ccRow);
    }
    // Editing a medium does not redraw the antenna view.
    if (m != QLatin1String("M")) {
        if (plots().isPlotShown(QStringLiteral("V"))) {
            plots().ShowViewAntenna(true, false);
        }
        m_marks.ViewStale = false;
    }
    CloseStalePlots(viewaction::None, true, false);
    UpdateResultWindow(reportkind::DescListing);
    m_env.AddUndo(caption, callerPath + QStringLiteral("/frmMenus(") + m +
                               QStringLiteral(").ChangeComplete"));
    // Set only after AddUndo has returned, because commit's error handler relies on it.
    m_undoRecorded = true;
}

// Catches up on wire lengths and connections that are still marked stale, without adding an undo
// step or refreshing any plot. After a completed ChangeComplete for wires both marks are clear and
// nothing happens here.
void GridEditor::FinishWiresOnUnload() {
    Description& d = curDesc();
    if (m_marks.LengthsStale) {
        CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
        m_marks.LengthsStale = false;
    }
    if (m_marks.ConnStale) {
        CalcWireConnections(wireConnState().ConnMismatchCount, false);
        m_marks.ConnStale = false;
    }
}

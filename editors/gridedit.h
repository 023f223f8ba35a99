#pragma once

#include "common/vvariant.h"
#include "editors/cellcheck.h"
#include "editors/cellwriter.h"
#include "editors/gridenvironment.h"
#include "editors/gridlayout.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

// The logic half of an item list window's grid: the column set, the pending row that receives
// every edit (the description is not touched before commit), the cell and row checks, and the
// commit: the undo snapshot before the change, the write-back of the changed columns only, the
// re-placement and the change completion with exactly one undo step. The window draws what this
// object says and asks it before the cursor leaves a cell or a row.
class GridEditor {
public:
    GridEditor(const QString& menuType, GridEnvironment& env);

    // (Re)builds the column set from the description and the options, in place.
    void rebuild(const GridLayoutOptions& options, const TextMeasure& measure);
    // Recounts the items after the description changed (rows added or removed elsewhere).
    void recount();

    const GridLayout& layout() const { return m_layout; }
    GridLayout& layout() { return m_layout; }
    const QString& menuType() const { return m_layout.menuType; }
    const MenuTypeTexts& texts() const { return m_texts; }
    int32_t itemCount() const { return m_layout.nrItems; }
    // Item rows plus the add-new row when it is shown.
    int32_t rowCount() const { return m_layout.nrItems + (m_layout.addRow ? 1 : 0); }
    bool isAddRow(int32_t row) const { return m_layout.addRow && row == m_layout.nrItems; }
    bool isLocked(int32_t col) const;

    // The value a cell shows: the pending value when the cell was edited, else the stored one.
    VVariant value(int32_t row, int32_t col) const;
    QString text(int32_t row, int32_t col) const;
    // Stepped-diameter view: the wire was not corrected.
    bool uncorrected(int32_t row) const;

    // Pending row.
    bool hasPending() const { return m_pendingRow >= 0 && !m_pending.empty(); }
    int32_t pendingRow() const { return hasPending() ? m_pendingRow : -1; }
    bool isEdited(int32_t row, int32_t col) const;
    std::vector<int32_t> editedColumns() const;
    // Records a typed value; refused (false) for a locked column, a row other than the pending
    // one, or a value equal to what the cell shows on a row without edits.
    bool setCell(int32_t row, int32_t col, const VVariant& value);
    // Esc on a cell: its edit is dropped; the row stays pending while other cells are edited.
    void dropCell(int32_t col);
    // Esc on the row: every pending edit dropped, nothing stored.
    void cancelRow();

    // Checks one cell of the pending row; a cell without an edit passes.
    CellVerdict checkCell(int32_t col) const;
    // Checks every edited cell, leftmost first; badCol and reason of the first failure.
    bool validateRow(int32_t& badCol, QString& reason) const;
    // Carries out a shortcut the check reported, in the pending row (coordinates computed from
    // the wire's ends, a placement's wire and position); false with message when it cannot.
    bool applyShortcut(int32_t col, const CellVerdict& verdict, QString& message);
    // A shortcut handed in by a command (the End menu) for a cell of an item row, as if typed
    // there: false with message when it cannot be applied, and nothing is left pending.
    bool enterShortcut(int32_t row, int32_t col, const CellVerdict& verdict, QString& message);

    // Stores the pending row (the caller validated it). One undo step per commit; nothing when
    // no cell was edited. Returns the item number committed (0 when nothing was).
    int32_t commit();

    // The change completion of this window: change level, lengths and connections, placement,
    // other windows, Control Center row, antenna view, stale plots and report, then the undo
    // step under caption.
    void ChangeComplete(const QString& caption, const QString& callerPath);

    ChangeMarks& marks() { return m_marks; }
    bool& inhibitAutoCoordMatch() { return m_inhibitAutoCoordMatch; }

    // Group Modify: every stored edit of a row is written into each row of the group too, and a
    // shortcut is applied to each group row's own item. Rows are zero-based, kept in the order
    // they joined.
    bool groupModify() const { return m_groupModify; }
    void startGroup(const std::vector<int32_t>& rows);
    void endGroup();
    bool inGroup(int32_t row) const;
    void addRowToGroup(int32_t row);
    const std::vector<int32_t>& groupRows() const { return m_groupRows; }
    // Finishes wire lengths and connections left pending (window closing).
    void FinishWiresOnUnload();

private:
    GridEnvironment& m_env;
    GridLayout m_layout;
    MenuTypeTexts m_texts;
    int32_t m_pendingRow = -1;
    std::map<int32_t, VVariant> m_pending;
    // Exact wire ends (metres) a coordinate shortcut computed, written after the write-back so
    // that no display rounding is stored.
    std::map<int32_t, float> m_exactCoords;
    QString m_shortcutCaption;
    // The shortcut of the pending row, applied again to every group row at commit.
    struct GroupShortcut {
        int32_t kind = 0;
        int32_t col = -1;
        double value1 = 0;
        double value2 = 0;
    } m_groupShortcut;
    bool m_undoRecorded = false;
    bool m_groupModify = false;
    std::vector<int32_t> m_groupRows;
    void applyGroupEdit(Description& d, int32_t currentRow);
    void applyGroupShortcut(Description& d, int32_t currentRow);
    ChangeMarks m_marks;
    bool m_inhibitAutoCoordMatch = false;
};

// New coordinates (metres) of a wire end for a shortcut typed into one of its coordinate cells:
// 1 onto another wire end (value1 wire, value2 end), 2 and 3 rotate in azimuth or elevation, 4
// length to, 5 length by, 6 length times, 7 the cell's coordinate shifted (lengths in the user's
// units). wire 0 is the add-new row (an all-zero wire). otherCellsEdited: a coordinate cell of
// either end other than the current one holds an edit. refused with message when it cannot.
void ApplyWireEndShortcut(const Description& d, GridEnvironment& env, double value1, double value2,
                          int32_t code, int32_t wire, int32_t end, int32_t axis,
                          bool otherCellsEdited, float& x, float& y, float& z, bool& refused,
                          QString& message);

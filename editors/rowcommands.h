#pragma once

#include "editors/gridedit.h"

#include <QString>

#include <cstdint>
#include <vector>

// The item list commands of an edit window that add, delete, copy and move rows: their
// parameter prompts (through the dialog port) and the row work with its change completion and
// undo step. The window commits its pending row first and refreshes its grid afterwards.

// Item operation codes of the edit windows.
namespace itemop {
inline constexpr int Add = 0;
inline constexpr int Delete = 1;
inline constexpr int Copy = 2;
inline constexpr int MoveInList = 3;
inline constexpr int Stack = 21;
inline constexpr int Split = 29;
inline constexpr int ChangeHeightBy = 31;
}  // namespace itemop

struct RowOpParams {
    int32_t first = 1;
    int32_t last = 1;
    int32_t position = 1;  // item number above which new rows go; count + 1 = at the end
    int32_t count = 0;
    float value = 0;  // stacking distance or height change, user length units
    // Zero-based rows the operation works on, ascending.
    std::vector<int> workRows;
};

// Asks what an operation needs, all in one input dialog: for add the number and the place in the
// list ("Add second ground medium?" in the Media window); otherwise the First/Last range (shown
// again until it fits the list), for copy, move and stack the place in the list, for stack and
// change height their distance (user length units, not zero), for split the number of pieces
// (value; 1: one wire per segment). False when the user cancelled.
// With rows chosen (the selection, or the group in Group Modify) no range is asked: the operation
// works on those rows and asks only its other values.
bool GetRowOpParams(int itemOp, const GridEditor& editor, RowOpParams& p,
                    const std::vector<int>& chosen = {});

// The whole command: the pre-change snapshot, the prompt, the row work and the completion under
// "add ", "delete ", "copy " or "move " followed by the window's nouns. False when it was
// cancelled or refused: the description is as it was and no undo step was added.
bool RunRowCommand(int itemOp, GridEditor& editor, GridEnvironment& env,
                   const std::vector<int>& chosen = {});

// The rows of Group Modify when none are selected: First and Last asked in one dialog until
// they make a range of the list. False when the user cancelled.
bool AskGroupRange(const GridEditor& editor, int32_t& first, int32_t& last);

// The row work alone on the current description (params as GetRowOpParams leaves them).
void AddItems(GridEditor& editor, int count, int position);
bool DeleteCopyMoveRows(int itemOp, GridEditor& editor, RowOpParams& p);

// The undo caption of a row command.
QString RowCommandCaption(int itemOp, const MenuTypeTexts& texts);

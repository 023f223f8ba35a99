#pragma once

#include <QString>

#include <vector>

// What the row and wire operations of the model ask of the description editor windows and of the
// wire tools. The windows install their implementations at start; until then (and in tests that
// install nothing) the defaults below stand in: no editor window is open, and the change
// completion does the model's part of the chain alone.

class EditorWindowsPort {
public:
    virtual ~EditorWindowsPort() = default;

    // The Wires window is open (in either role), and open in its stepped-diameter role.
    virtual bool WiresWinOpen() { return false; }
    virtual bool SDCWinOpen() { return false; }
    // Closes the Wires window shown in its stepped-diameter role.
    virtual void closeSDCWin() {}
    // The Wires window's automatic coordinate matching is inhibited.
    virtual bool InhibitAutoCoordMatch() { return false; }
    // Selects the zero-based ascending rows in the Wires window's grid and runs its own delete
    // (with its confirmation and undo step). failed non-zero: nothing was deleted.
    virtual void RebindFromArray(const std::vector<int>& rows, int& failed) {
        (void)rows;
        failed = -1;
    }
};

EditorWindowsPort& editorWindows();
// Installs a port; the caller keeps ownership. nullptr restores the default.
void setEditorWindowsPort(EditorWindowsPort* port);

class WireToolsPort {
public:
    virtual ~WireToolsPort() = default;

    // The completion chain after wires were deleted (renumberMode 0, rows = the deleted rows) or
    // inserted (1): the default renumbers the item references, recomputes wire lengths,
    // connections and placement (CompleteWireChange). The wire tools add the refresh of the
    // Control Center and the antenna view and record the undo step under caption.
    virtual void ChangeCompleteSub(const QString& window, const QString& caption, int renumberMode,
                                   const std::vector<int>& rows);
};

WireToolsPort& wireTools();
void setWireToolsPort(WireToolsPort* port);

// The model's part of the change completion on the current description: item references
// (UpdateObjWireRefs with renumberMode and rows; for mode 1 rows holds the inserted rows, which
// must be consecutive), wire lengths, the connection analysis and the placement.
void CompleteWireChange(int renumberMode, const std::vector<int>& rows);

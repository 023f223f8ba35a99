#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// What the upkeep after description changes and the description operations ask of the edit
// windows. An edit window is named by its item-list letter: "G" Wires, "C" the Wires window in
// its stepped-diameter role, "S" Sources, "L" Loads, "T" Transmission Lines, "X" Transformers,
// "LN" L Networks, "N" Networks, "M" Media. The windows install their implementation at start;
// until then (and in tests that install nothing) no edit window is shown.

// Where the Wires window's grid stands: first shown row, column, row and left column.
struct WiresGridPos {
    int32_t firstRow = 0;
    int32_t column = 0;
    int32_t row = 0;
    int32_t leftColumn = 0;
    bool operator==(const WiresGridPos&) const = default;
};

class EditorPort {
public:
    virtual ~EditorPort() = default;

    virtual bool isShown(const QString& letter) {
        (void)letter;
        return false;
    }
    virtual void unload(const QString& letter) { (void)letter; }
    // Shows the window for a letter (created when needed); the Wires window takes the grid
    // position.
    virtual void show(const QString& letter, const WiresGridPos& pos) {
        (void)letter;
        (void)pos;
    }
    // Releases the Wires window's cached row collection before it is shown again.
    virtual void releaseWiresRowCache() {}
    // Redraws the window's list from the tables.
    virtual void RefreshListWindow(const QString& letter, int32_t refreshArg) {
        (void)letter;
        (void)refreshArg;
    }
    // Commits the window's pending cell edit; ok false when the edit was refused.
    virtual void CommitPendingEdit(const QString& letter, bool& ok) {
        (void)letter;
        ok = true;
    }
    virtual void focus(const QString& letter) { (void)letter; }
    // Clears the two flags the edit windows keep for their next entry.
    virtual void clearEntryFlags() {}
    // The automatic check kind chosen in the Description Options dialog: 0 none, 1 segmentation,
    // 2 geometry, 3 both.
    virtual int32_t AutoCheckKind() { return 0; }

    // What the row and wire operations ask of the Wires window.
    // The Wires window is open (in either role), and open in its stepped-diameter role.
    virtual bool WiresWinOpen() { return false; }
    virtual bool SDCWinOpen() { return false; }
    // Closes the Wires window shown in its stepped-diameter role.
    virtual void closeSDCWin() {}
    // Enables or disables the Wires window's item "Show Stepped Dia &Correction".
    virtual void ShowSDCMenu(bool enabled) { (void)enabled; }
    // The Wires window's automatic coordinate matching is inhibited.
    virtual bool InhibitAutoCoordMatch() { return false; }
    // Selects the zero-based ascending rows in the Wires window's grid and runs its own delete
    // (with its confirmation and undo step). failed non-zero: nothing was deleted.
    virtual void RebindFromArray(const std::vector<int>& rows, int& failed) {
        (void)rows;
        failed = -1;
    }
};

EditorPort& editors();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setEditorPort(EditorPort* port);

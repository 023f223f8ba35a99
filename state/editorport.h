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

    virtual bool isShown(const QString& letter) = 0;
    virtual void unload(const QString& letter) = 0;
    // Shows the window for a letter (created when needed); the Wires window takes the grid
    // position.
    virtual void show(const QString& letter, const WiresGridPos& pos) = 0;
    // Releases the Wires window's cached row collection before it is shown again.
    virtual void releaseWiresRowCache() = 0;
    // Redraws the window's list from the tables.
    virtual void RefreshListWindow(const QString& letter, int32_t refreshArg) = 0;
    // Commits the window's pending cell edit; ok false when the edit was refused.
    virtual void CommitPendingEdit(const QString& letter, bool& ok) = 0;
    virtual void focus(const QString& letter) = 0;
    // Clears the two flags the edit windows keep for their next entry.
    virtual void clearEntryFlags() = 0;

    // What the row and wire operations ask of the Wires window.
    // The Wires window is open (in either role), and open in its stepped-diameter role.
    virtual bool WiresWinOpen() = 0;
    virtual bool SDCWinOpen() = 0;
    // Closes the Wires window shown in its stepped-diameter role.
    virtual void closeSDCWin() = 0;
    // Enables or disables the Wires window's item "Show Stepped Dia &Correction".
    virtual void ShowSDCMenu(bool enabled) = 0;
    // The Wires window's automatic coordinate matching is inhibited.
    virtual bool InhibitAutoCoordMatch() = 0;
    // Selects the zero-based ascending rows in the Wires window's grid and runs its own delete
    // (with its confirmation and undo step). failed non-zero: nothing was deleted.
    virtual void RebindFromArray(const std::vector<int>& rows, int& failed) = 0;
};

EditorPort& editors();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setEditorPort(EditorPort* port);

// The port in use until the editor windows are installed: no window is open, a pending edit counts
// as committed, a rebind fails. Tests derive their recording fakes from it.
class SilentEditorPort : public EditorPort {
public:
    bool isShown(const QString&) override { return false; }
    void unload(const QString&) override {}
    void show(const QString&, const WiresGridPos&) override {}
    void releaseWiresRowCache() override {}
    void RefreshListWindow(const QString&, int32_t) override {}
    void CommitPendingEdit(const QString&, bool& ok) override { ok = true; }
    void focus(const QString&) override {}
    void clearEntryFlags() override {}
    bool WiresWinOpen() override { return false; }
    bool SDCWinOpen() override { return false; }
    void closeSDCWin() override {}
    void ShowSDCMenu(bool) override {}
    bool InhibitAutoCoordMatch() override { return false; }
    void RebindFromArray(const std::vector<int>&, int& failed) override { failed = -1; }
};

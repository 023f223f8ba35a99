#pragma once

#include <QString>

#include <vector>

// What the row and wire operations of the model ask of the wire tools (the edit windows are
// reached through EditorPort, state/editorport.h). The program installs its own at start.

class WireToolsPort {
public:
    virtual ~WireToolsPort() = default;

    // The completion chain after wires were deleted (renumberMode 0, rows = the deleted rows) or
    // inserted (1): the item references, wire lengths, connections and placement
    // (CompleteWireChange), the refresh of the Control Center and the antenna view, and, with
    // addUndo, the undo step under caption.
    virtual void ChangeCompleteSub(const QString& window, const QString& caption, int renumberMode,
                                   const std::vector<int>& rows, bool addUndo) = 0;
};

WireToolsPort& wireTools();
// The caller keeps ownership; nullptr restores the unset port, which logs that nothing is
// installed and does the model's part (CompleteWireChange) alone, so that the item references
// never point at the wrong wires.
void setWireToolsPort(WireToolsPort* port);

// The model's part of the change completion on the current description: item references
// (UpdateObjWireRefs with renumberMode and rows; for mode 1 rows holds the inserted rows, which
// must be consecutive), wire lengths, the connection analysis and the placement.
void CompleteWireChange(int renumberMode, const std::vector<int>& rows);

#pragma once

#include <QString>

#include <vector>

// What the row and wire operations of the model ask of the wire tools (the edit windows are
// reached through EditorPort, editors/editorport.h). The tools install their implementation at
// start; until then the change completion does the model's part of the chain alone.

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

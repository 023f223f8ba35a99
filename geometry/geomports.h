#pragma once

#include "common/vvariant.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// What the geometry tools ask of windows and services that live elsewhere: the Wires window,
// the undo store, the item windows, the antenna view's panels, the input dialog, the check
// list and the automatic segmentation. The program installs its own at start, tests install
// fakes that record the calls; while none is installed the host's calls are logged as such.

// One completed geometry change, as the completion chain takes it. rows are zero-based wire rows
// (k names wire k + 1), ascending, for the renumbering modes 0, 3 and 4.
struct GeomChange {
    QString letter = QStringLiteral("G");
    QString caption;
    int mode = -1;  // wireref:: mode, negative: no renumbering
    std::vector<int> rows;
    int shift = 0;      // wires inserted (mode 1) or wires per copy (mode 3)
    int firstWire = 0;  // first wire the renumbering affects
    int factor = 1;     // copies (mode 3)
    bool lengths = false;
    bool connections = false;
    bool reopenAll = false;
    bool inhibit = false;
    bool addUndo = true;
    int undoKind = 0;
    bool geomCheck = true;
    QString callerPath;
};

// The Wires window's completion arguments (UpdateGrid) after the caption.
struct UpdateGridArgs {
    QString caption;
    bool connections = false;
    bool view = false;
    bool lengths = false;
    bool items = false;
    bool rows = false;
    int mode = -1;
    int shift = 0;
    int firstWire = 0;
    int undoKind = 0;
    QString callerPath;
};

// The Wires window (the list window in its wire role).
class WiresWindowPort {
public:
    virtual ~WiresWindowPort() = default;

    virtual bool isOpen() = 0;
    // Current grid row (zero-based, -1 none) and column.
    virtual int currentRow() = 0;
    virtual int currentColumn() = 0;
    virtual void setCurrentRow(int row) = 0;
    // The selected rows (zero-based, ascending): the Group Modify rows in Group Modify, else the
    // selected grid rows.
    virtual std::vector<int> selectedRows() = 0;
    virtual bool groupModify() = 0;
    virtual void SelectRows(const std::vector<int>& rows) = 0;
    virtual void clearSelection() = 0;
    // 1 or 2 when the column is an X, Y or Z column of that end, else 0.
    virtual int ColumnWireEnd(int column) = 0;

    // The working rows of the wire commands.
    virtual void SetWorkRows(const std::vector<int>& rows) = 0;
    virtual std::vector<int> GetWorkRows() = 0;
    virtual bool workRowsSet() = 0;
    virtual void clearWorkRowsSet() = 0;

    // Marks the description changed for a list letter (Wires and Loads level 4, the other item
    // lists level 3, media nothing).
    virtual void MarkChangedByLetter(const QString& letter) = 0;
    // Brackets a wire command that adds rows: the grid position is kept, Group Modify ends.
    virtual void WireOpBeginEnd(bool begin) = 0;
    // Rewrites the end cells of the current row when it is one of rows.
    virtual void refreshRowEnds(const std::vector<int>& rows) = 0;
    // The window's completion (UpdateGrid and ChangeComplete).
    virtual void UpdateGrid(const UpdateGridArgs& args) = 0;
    virtual void ChangeComplete(const GeomChange& change) = 0;
    // Re-captions the unit columns.
    virtual void RefreshColumnUnits(bool refresh) = 0;
    // The shortcut handling of the wire-end commands (applies the change and records it).
    virtual void EnterShortcutValues(int column, const VVariant& v1, const VVariant& v2, int mode,
                                     bool& flag) = 0;
};

// The Wires window's part that needs no window: the working rows, the change marks and the
// model's part of the completion chain (CompleteGeomChange). With no window there is no current,
// selected or end cell, and a shortcut entry is refused with a log line. The port in use until the
// program installs the window's own, and the base of that one and of the tests' fakes.
class CoreWiresWindow : public WiresWindowPort {
public:
    bool isOpen() override { return false; }
    int currentRow() override { return -1; }
    int currentColumn() override { return 0; }
    void setCurrentRow(int) override {}
    std::vector<int> selectedRows() override { return {}; }
    bool groupModify() override { return false; }
    void SelectRows(const std::vector<int>&) override {}
    void clearSelection() override {}
    int ColumnWireEnd(int) override { return 0; }
    void SetWorkRows(const std::vector<int>& rows) override;
    std::vector<int> GetWorkRows() override { return m_workRows; }
    bool workRowsSet() override { return m_workRowsSet; }
    void clearWorkRowsSet() override { m_workRowsSet = false; }
    void MarkChangedByLetter(const QString& letter) override;
    void WireOpBeginEnd(bool) override {}
    void refreshRowEnds(const std::vector<int>&) override {}
    void UpdateGrid(const UpdateGridArgs& args) override;
    void ChangeComplete(const GeomChange& change) override;
    void RefreshColumnUnits(bool) override {}
    void EnterShortcutValues(int column, const VVariant& v1, const VVariant& v2, int mode,
                             bool& flag) override;

private:
    std::vector<int> m_workRows;
    bool m_workRowsSet = false;
};

WiresWindowPort& wiresWindow();
void setWiresWindowPort(WiresWindowPort* port);

// One field of the general input dialog.
struct InputField {
    QString label;
    VVariant value;
    int32_t rule = 0;      // QualBoundCode
    int32_t dataType = 2;  // QualDataType
    VVariant limit1;
    VVariant limit2;
};
struct InputsRequest {
    QString title;
    QString prompt;
    std::vector<InputField> fields;
    int helpContext = 0;
};

// A finding of the geometry check: wire A, wire B, kind, end of A, end of B.
using GeomFinding = std::array<int32_t, 5>;

// Services of other subsystems.
class GeomHostPort {
public:
    virtual ~GeomHostPort() = default;

    // Undo: the pre-change snapshot and the undo step.
    virtual void WriteUndoTmp(const std::array<int32_t, 6>& record) = 0;
    virtual void AddUndo(const QString& caption, bool rename, int32_t kind, int32_t sub,
                         const QString& callerPath) = 0;
    // Unloads and shows again the item windows whose ObjType bit is set in either word.
    virtual void ReopenObjWindows(int32_t mask1, int32_t mask2) = 0;
    // The "Virtual Segment Connections" window.
    virtual bool VirtSegListOpen() = 0;
    virtual void reshowVirtSegList() = 0;
    // The antenna view's selected-wire data panel.
    virtual void UpdateViewDataPanel(int mode) = 0;
    // Shows the antenna view's highlight of the Wires grid's selection.
    virtual void SelectWiresByMouseFromGrid() = 0;
    // The general input dialog: true when accepted; the fields' values are the entries,
    // validated and converted.
    virtual bool GetInputs(InputsRequest& request) = 0;
    // Shows lines in the list window, each in its colour value (lines past the colours black).
    virtual void ShowList(const QStringList& lines, const std::vector<int32_t>& colors,
                          const QString& title) = 0;
    // The geometry check over all wires, its segment-junction findings in the order found.
    virtual std::vector<GeomFinding> CheckGeometryFindings(int32_t limit) = 0;
    // Automatic segmentation (mode 0 all, 1 fix only).
    virtual void AutoSegmentWires(int32_t mode, bool conservative, bool& unable, bool& changed,
                                  bool keepEven) = 0;
    // ASCII wire import into the current description.
    virtual void ImportAsciiWires(bool replace, bool& hasMessages, QStringList& lines,
                                  bool& unitsChanged, bool& cancel) = 0;
    // Focus back to the check-result list window.
    virtual void focusCheckList() = 0;
};

GeomHostPort& geomHost();
void setGeomHostPort(GeomHostPort* port);

// The tool dialogs' values. Lengths are in the user's units as the dialogs show them.
struct ScaleDialogValues {
    int32_t first = 1;
    int32_t last = 1;
    float factor = 1;
    bool scaleDia = false;
    bool scaleAWG = false;
    bool scaleIns = false;
    int32_t axes = 7;  // bit 0 X, 1 Y, 2 Z
    int32_t centreKind = 1;
    int32_t centreWire = 1;
    int32_t wireEnd = 1;
    std::array<float, 3> centre{};
};

struct RotateDialogValues {
    int32_t first = 1;
    int32_t last = 1;
    float degrees = 0;
    int32_t direction = 2;  // 1 CW, 2 CCW
    int32_t axis = 3;
    int32_t centreKind = 1;
    int32_t centreWire = 1;
    int32_t wireEnd = 1;
    float c1 = 0;
    float c2 = 0;
};

struct ReplicateDialogValues {
    int32_t first = 1;
    int32_t last = 1;
    int32_t copies = 1;
    int32_t listPosition = 1;
    bool copyItems = true;
    std::array<float, 3> offsets{};
    std::array<float, 3> rotations{};
};

struct ReflectDialogValues {
    int32_t first = 1;
    int32_t last = 1;
    int32_t listPosition = 1;
    int32_t planes = 0;  // bit 1 YZ, 2 XZ, 3 XY
    bool copyItems = true;
};

struct MoveDialogValues {
    int32_t first = 1;
    int32_t last = 1;
    float dX = 0;
    float dY = 0;
    float dZ = 0;
    int32_t place = 1;
    bool copyAttached = true;
};

// The tool dialogs. Each fills its form from the values, shows it modally and writes the entries
// back.
class GeomDialogPort {
public:
    virtual ~GeomDialogPort() = default;
    virtual void ShowScaleDialog(bool showRange, bool& ok, bool& cancel, ScaleDialogValues& v) = 0;
    virtual void ShowRotateDialog(bool showRange, bool& ok, bool& cancel,
                                  RotateDialogValues& v) = 0;
    virtual void ShowReplicateDialog(bool showRange, bool& edited, bool& cancel, bool cylindrical,
                                     ReplicateDialogValues& v) = 0;
    virtual void ShowReflectDialog(bool showRange, bool& edited, bool& cancel,
                                   ReflectDialogValues& v) = 0;
    virtual void ShowMoveWiresDialog(bool showRange, bool copy, bool& ok, bool& cancel,
                                     MoveDialogValues& v) = 0;
};

GeomDialogPort& geomDialogs();
void setGeomDialogPort(GeomDialogPort* port);

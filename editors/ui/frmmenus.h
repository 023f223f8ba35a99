#pragma once

#include "editors/gridedit.h"
#include "editors/ui/itemgrid.h"

#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QMenuBar;
class QMenu;

// The item list window: one per item list, chosen by its letter ("G" wires, "C" the wires after
// stepped-diameter correction, "S", "L", "M", "T", "X", "LN", "N"). It shows the list in the
// grid component, stores a row when the user leaves it, and keeps itself as wide as its column
// groups and as high as a whole number of rows.
class frmMenus : public QWidget {
    Q_OBJECT
public:
    frmMenus(const QString& menuType, GridEnvironment& env, QWidget* parent = nullptr);
    ~frmMenus() override;

    // Builds the columns, sizes and shows the window.
    void ShowForm();
    const QString& menuType() const { return m_editor.menuType(); }
    GridEditor& editor() { return m_editor; }
    ItemGridView& grid() { return *m_view; }
    ItemGridModel& model() { return *m_model; }

    // Commits the pending row: false (after the invalid-row message) when it is invalid.
    bool UpdateEditedData();
    bool fblnDataChanged() const { return m_editor.hasPending(); }
    // Re-reads the grid from the description (units re-captioned when asked).
    void RefreshListWindow(bool recaption);
    // Runs an item operation (add, delete, copy, move in list) of the window's list.
    void ItemChange(int op);
    // Media window: the boundary type between the media, "R" radial or "X" linear.
    void ChangeBoundaryType(const QString& letter);
    // The boundary coordinate re-captioned after the type changed elsewhere (undo, redo).
    void BoundaryTypeChanged();
    // Closes without asking (program's own close).
    void unloadNow();
    // The Wires window's "Show Stepped Dia &Correction" follows the correction switch.
    void setSDCMenuEnabled(bool enabled);

    // Check boxes of the Wires window (nullptr elsewhere).
    QCheckBox* chkCoordEntryMode() const { return m_chkCoordEntryMode; }
    QCheckBox* chkPresCon() const { return m_chkPresCon; }
    QCheckBox* chkWireInsul() const { return m_chkWireInsul; }
    QCheckBox* chkWireLoss() const { return m_chkWireLoss; }

    // Group Modify: every edit goes into each row of a fixed group, chosen from the rows
    // selected with the row selectors or asked as a First/Last range.
    bool pblnGroupModify() const { return m_editor.groupModify(); }
    void GroupModify(bool on);
    // The group in Group Modify, else the selected rows (ascending).
    std::vector<int> selectedRows() const;
    int SelectedRowCount() const { return static_cast<int>(selectedRows().size()); }
    void SelectRows(const std::vector<int>& rows);
    // Enables the item-menu commands for the mode and the selection.
    void EnableItemMenus();
    // Cell dialogs of the Transmission Lines and Media windows, on the current row.
    void GetTLZ0VF(bool startInZ0);
    void EditTLLength();
    void EditMediaGroundConsts(bool startInCond);
    // A wire-end shortcut (kind 1-7 of the cell entries) applied to the current row's end of
    // column as one undo step, over the group in Group Modify; ok false when it cannot be.
    void EnterShortcutValues(int column, const VVariant& value1, const VVariant& value2, int kind,
                             bool& ok);
    // The value form of the loads or L networks (R + jX, RLC, Laplace), converting the items;
    // the excitation by sources or by the plane wave (mode 1 plane wave, 0 sources, -1 the
    // other one).
    void ChangeZValueType();
    // Media window: the count and diameter of the NEC radial screen.
    void EditNECRadials();
    void SetPlaneWaveMode(int mode);
    // The Wires window's units commands; retain keeps the numbers (the antenna changes size).
    void ChangeUnits(bool retain);

    // Rows the window sized its grid for.
    int shownRows() const { return m_shownRows; }
    // Whole item rows a window of this height shows.
    int rowsForHeight(int windowHeight) const;
    // The first item row in view.
    int firstShownRow() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    GridLayoutOptions layoutOptions() const;
    TextMeasure measure() const;
    void buildMenus();
    void buildEditMenu();
    void buildWireItems(QMenu* item);
    bool runWireTool(int op);
    void buildWiresCheckBoxes();
    void rebuildColumns();
    void applyLocks();
    void sizeWindow(int rows);
    void fitToList();
    void restorePlacement();
    int gridHeightForRows(int rows) const;
    int topHeight() const;
    bool canLeave(const QModelIndex& from, const QModelIndex& to);
    bool commitRow();
    // Marks a message of the window (or an entry that may show one) as up while it lives.
    class MessageScope {
    public:
        explicit MessageScope(frmMenus& w);
        ~MessageScope();
        MessageScope(const MessageScope&) = delete;
        MessageScope& operator=(const MessageScope&) = delete;

    private:
        frmMenus& m_w;
        bool m_was;
    };
    int tell(const QString& text, int style, const QString& title = QString());
    void showInvalid(const QString& reason);
    bool enterCell(int32_t col);
    void enterPressed();
    void escapePressed(bool inEditor);
    void toggleWireColumns(QCheckBox* box, int bit);
    void undoRedo(bool undo);
    void showBoundaryChecks();
    void endGroupModify(bool matchEnds);
    bool allowEditOf(int row);
    void rightClicked(const QModelIndex& at);
    void buildOtherMenus(QMenu* other);
    void showEndMenu(const QPoint& at, bool addRow);
    void buildItemOtherMenu();
    QAction* action(const char* name) const;
    bool commitCurrentRow();

    GridEditor m_editor;
    GridEnvironment& m_env;
    std::unique_ptr<ItemGridModel> m_model;
    ItemGridView* m_view = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QAction* m_sdcAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_radialAction = nullptr;
    QAction* m_linearAction = nullptr;
    QAction* m_groupAction = nullptr;
    bool m_undoBlocked = false;
    QWidget* m_checkRow = nullptr;
    QCheckBox* m_chkCoordEntryMode = nullptr;
    QCheckBox* m_chkPresCon = nullptr;
    QCheckBox* m_chkWireInsul = nullptr;
    QCheckBox* m_chkWireLoss = nullptr;
    double m_widthScale = 1.0;
    int m_shownRows = 0;
    int m_userRows = 0;  // rows the user gave the window by its edge; 0 = the list's own
    bool m_sizing = false;
    bool m_inMessage = false;
    bool m_inCommit = false;
    bool m_revertingCheck = false;
    bool m_closingByProgram = false;
};

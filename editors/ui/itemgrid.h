#pragma once

#include "editors/gridedit.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <vector>

// The grid component of the item list windows, on QTableView: a thin model over the grid logic
// (the cell reader with the pending row over it), a header that draws the column groups above
// the column captions, and a view that asks before the cursor leaves a cell or a row, so that an
// invalid entry keeps the cursor and a row is stored when it is left. A record shown on two
// lines (Laplace loads, L networks) takes two view rows.

// Colours of the style sets.
namespace gridstyle {
inline const QColor EditedText(255, 0, 0);
inline const QColor ErrorBack(255, 160, 160);
inline const QColor LockedText(111, 111, 111);
inline const QColor TaperedBack(174, 255, 174);
inline const QColor SDCBack(255, 255, 224);
inline const QColor SDCText(0, 128, 0);
inline const QColor GroupBack(0, 0, 255);
inline const QColor GroupText(255, 255, 255);
}  // namespace gridstyle

class ItemGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ItemGridModel(GridEditor& editor, QObject* parent = nullptr);

    // The view columns and rows are rebuilt from the editor's column set.
    void rebuildColumns();
    // Re-reads every row from the description (counts may have changed).
    void refreshAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Absolute column of a view cell (-1 for a blank cell of a two-line record).
    int absColumn(const QModelIndex& index) const;
    int absColumn(int viewRow, int viewCol) const;
    int itemRow(int viewRow) const { return viewRow / levels(); }
    int levels() const { return m_editor.layout().levels; }
    // View cell of an item row and absolute column.
    QModelIndex indexOf(int row, int absCol) const;
    // View column of each group's first column and the group of a view column.
    int groupOfViewColumn(int viewCol) const;
    std::pair<int, int> viewColumnsOfGroup(int group) const;
    // Pixel width of a view column for a twips-per-pixel factor.
    int viewColumnWidth(int viewCol, double twipsPerPixel) const;
    GridEditor& editor() { return m_editor; }
    // Caption lines of a view column, level by level.
    QStringList columnCaptions(int viewCol) const;

    // Emits the change of every cell of an item row.
    void rowChanged(int row);
    // Asked before a typed value enters an item row; false refuses it.
    void setEditGate(std::function<bool(int row)> gate) { m_editGate = std::move(gate); }
    // May the user edit this cell (a cell already edited in the row was allowed before)?
    bool mayEdit(const QModelIndex& index);

private:
    GridEditor& m_editor;
    std::function<bool(int row)> m_editGate;
    int m_rowCount = 0;
    // Per view column: absolute column per level (-1 none) and the group.
    std::vector<std::vector<int>> m_cols;
    std::vector<int> m_colGroup;
};

class GroupHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit GroupHeaderView(ItemGridModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent* e) override;

private:
    int lineHeight() const;
    ItemGridModel& m_model;
};

class ItemGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ItemGridDelegate(ItemGridModel& model, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    QWidget* openEditor() const { return m_open; }

private:
    ItemGridModel& m_model;
    mutable QWidget* m_open = nullptr;
};

// What the view asks of its window.
struct ItemGridHooks {
    // May the cursor go from one cell to another (another row: the row is committed first)?
    std::function<bool(const QModelIndex& from, const QModelIndex& to)> canLeave;
    // Enter: check the cell and commit the row.
    std::function<void()> enterPressed;
    // Esc: inEditor for the Esc that closed a cell editor.
    std::function<void(bool inEditor)> escapePressed;
    // Delete outside a cell editor: the window's delete command.
    std::function<void()> deletePressed;
    // Right button on a cell (the cursor already moved there).
    std::function<void(const QModelIndex& at)> rightClicked;
    // Right button on the row selector of an item row.
    std::function<void(int row)> rightSelector;
    // The rows chosen with the row selectors changed.
    std::function<void()> selectionChanged;
    // Where the cursor goes from a locked cell of a row instead of the next editable cell to
    // its right (an absolute column; -1 for that next cell).
    std::function<int(int absCol)> lockedCellTarget;
};

class ItemGridView : public QTableView {
    Q_OBJECT
public:
    using QTableView::edit;
    ItemGridView(ItemGridModel& model, QWidget* parent = nullptr);
    void setHooks(ItemGridHooks hooks) { m_hooks = std::move(hooks); }
    ItemGridDelegate& delegate() { return *m_delegate; }
    // Puts the text of the open cell editor into the model.
    void commitOpenEditor();
    // Closes the open cell editor without storing its text.
    void dropOpenEditor();
    // Lays the columns and the spans of the two-line records out again.
    void applyColumns(double twipsPerPixel);
    int gridWidthPixels() const;
    int headerHeightPixels() const;
    int rowHeightPixels() const;

    // Row selectors at the left of the grid: the item rows chosen with them (ascending) and
    // their replacement; hidden while a fixed group of rows is worked on.
    std::vector<int> selectedItemRows() const;
    void selectItemRows(const std::vector<int>& rows);
    void setRowSelectorsShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool allowMove(const QModelIndex& to);
    // What the right button opens on the current cell (a dialog, the End menu); false when the
    // cell has nothing.
    bool openCurrentCellCommands();
    QModelIndex nextEditable(const QModelIndex& from, int step) const;
    // The cell the cursor rests on in place of at: at itself when it can be edited or when
    // nothing in its record can, else the next editable cell of the record to its right.
    QModelIndex restingCell(const QModelIndex& at) const;
    bool editable(const QModelIndex& at) const {
        return at.isValid() && (m_model.flags(at) & Qt::ItemIsEditable) != 0;
    }
    ItemGridModel& m_model;
    ItemGridDelegate* m_delegate;
    ItemGridHooks m_hooks;
    bool m_quiet = false;
    bool m_settling = false;
};

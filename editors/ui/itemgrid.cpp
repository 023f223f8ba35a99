/*
 * Shows the items of an antenna description, such as wires, sources or loads, in a Qt table with
 * an editable cell grid. GridEditor holds the values; ItemGridModel maps its item rows and
 * absolute columns to view cells, where one item may take several view rows. The header paints
 * group captions over the column captions, and the delegate turns typed text into setData() calls.
 * The view steers the cursor to editable cells and asks the window through its hooks before a
 * user's move. After a layout change rebuildColumns() has to run before applyColumns(), which
 * reads the new column map.
 */
#include "editors/ui/itemgrid.h"

#include "common/numformat.h"
#include "editors/celltexts.h"
#include "model/itemtexts.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// A stored lower-case l compares equal to L, and a blank becomes an empty string.
QString letterOf(const FixedText<1>& t) {
    return QString(t).trimmed().toUpper();
}

// Cells flagged by the item's placement or geometry error.
bool isErrorCell(const GridLayout& l, const Description& d, int row, int col) {
    // Rows count from 0 and items from 1. A row past the last item, such as the add-new row, is
    // never flagged.
    const int item = row + 1;
    if (item < 1 || item > l.nrItems) {
        return false;
    }
    const QString& m = l.menuType;
    if (m == QLatin1String("G")) {
        // Only the cells three past EndCol[1] and EndCol[2] can be flagged. Both get the same
        // answer, since the check is on the wire as a whole.
        if (col != l.EndCol[1] + 3 && col != l.EndCol[2] + 3) {
            return false;
        }
        return WireHasGeomError(d, item, false);
    }
    // Reads the absolute segment of one end, in which the checks below look for negative values as
    // error codes.
    auto code = [&](int t, int end) { return d.ObjPos(t, objfield::AbsSeg, end, item); };
    if (m == QLatin1String("S") || m == QLatin1String("L")) {
        if (m == QLatin1String("S") && d.SourceKind == 1) {
            return false;
        }
        const bool laplace =
            m == QLatin1String("L") && letterOf(d.DescRecord.LoadTypeLetter) == QLatin1String("L");
        // With load type letter L the flagged column lies one further right than for the other
        // loads and for sources.
        const int errCol = l.ActPosCol + (laplace ? 1 : 0);
        const int t = m == QLatin1String("S") ? objtype::Source : objtype::Load;
        return col == errCol && code(t, 1) < 0;
    }
    const int t = ObjectTypeFromLetter(m, false);
    // An ordered comparison: the types from TLine upwards go on to the checks of two ends, so the
    // order of the objtype values matters here.
    if (t < objtype::TLine) {
        return false;
    }
    const bool lnet = m == QLatin1String("LN");
    // Absolute columns of the two end positions: 5 and 7 in the LN layout, 3 and 6 in the others.
    // If a layout moves them, these numbers have to follow.
    const int c1 = lnet ? 5 : 3;
    const int c2 = lnet ? 7 : 6;
    // Columns 1 and 4 are flagged together, and only when both ends of the line are stubs; one
    // stub end is no error.
    if (t == objtype::TLine && (col == 1 || col == 4)) {
        return IsStubEnd(t, item, 1, d.ObjPos) && IsStubEnd(t, item, 2, d.ObjPos);
    }
    if (col != c1 && col != c2) {
        return false;
    }
    const float a = code(t, 1);
    const float b = code(t, 2);
    // The codes are whole numbers that a float holds exactly, so == works. A -7 at either end
    // flags both cells. A -1 at either end flags just the cells that have it and hides a -2 at the
    // other: a = -1 and b = -2 flag c1 alone. Without a -7 or -1, each end with -2 is flagged, so
    // a = 5 and b = -2 flag c2.
    if (a == -7.0f || b == -7.0f) {
        return true;
    }
    const float mine = col == c1 ? a : b;
    if (a == -1.0f || b == -1.0f) {
        return mine == -1.0f;
    }
    return mine == -2.0f;
}

}  // namespace

// ---- Model ---------------------------------------------------------------------------------

ItemGridModel::ItemGridModel(GridEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), m_editor(editor) {
    rebuildColumns();
}

// Lays the columns of each group out over view columns. The i-th column of each level shares the
// group's i-th view column, and a level that has run out gets -1. With two levels, columns 0 to 4
// on levels 0, 0, 0, 1, 1 give the cells {0,3}, {1,4} and {2,-1}.
void ItemGridModel::rebuildColumns() {
    beginResetModel();
    m_cols.clear();
    m_colGroup.clear();
    const GridLayout& l = m_editor.layout();
    // Counts on across the groups, in layout order: this is the column number that GridEditor and
    // GridLayout are asked with.
    int abs = 0;
    for (size_t g = 0; g < l.groups.size(); ++g) {
        std::vector<std::vector<int>> perLevel(static_cast<size_t>(std::max(1, l.levels)));
        for (const GridColumn& c : l.groups[g].columns) {
            // A level beyond the last one is pulled back to it rather than indexing past perLevel.
            const auto lv = static_cast<size_t>(std::clamp(c.level, 0, l.levels - 1));
            perLevel[lv].push_back(abs++);
        }
        size_t n = 0;
        for (const auto& v : perLevel) {
            n = std::max(n, v.size());
        }
        for (size_t i = 0; i < n; ++i) {
            std::vector<int> cell;
            for (const auto& v : perLevel) {
                cell.push_back(i < v.size() ? v[i] : -1);
            }
            m_cols.push_back(cell);
            m_colGroup.push_back(static_cast<int>(g));
        }
    }
    m_rowCount = m_editor.rowCount() * levels();
    endResetModel();
}

void ItemGridModel::refreshAll() {
    // rowCount() returns the cached m_rowCount, not the editor's count, so views keep seeing the
    // old number until the change is announced. With 2 levels, a cached 8 and 5 editor rows,
    // wanted is 10 and view rows 8 and 9 are inserted. Unlike the reset in rebuildColumns(), this
    // lets the cursor and selection on the remaining rows survive.
    const int wanted = m_editor.rowCount() * levels();
    if (wanted > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, wanted - 1);
        m_rowCount = wanted;
        endInsertRows();
    } else if (wanted < m_rowCount) {
        beginRemoveRows(QModelIndex(), wanted, m_rowCount - 1);
        m_rowCount = wanted;
        endRemoveRows();
    }
    // Rows are added and removed at the end only, whichever item really came or went, so the
    // contents of all cells are reported as changed.
    if (m_rowCount > 0 && !m_cols.empty()) {
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
    }
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void ItemGridModel::rowChanged(int row) {
    // An item covers levels() view rows: with 2 levels, item row 3 is view rows 6 and 7.
    const int first = row * levels();
    if (first < 0 || first >= m_rowCount || m_cols.empty()) {
        return;
    }
    emit dataChanged(index(first, 0), index(first + levels() - 1, columnCount() - 1));
}

int ItemGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: Qt expects a cell, which is a valid parent, to have no children.
    return parent.isValid() ? 0 : m_rowCount;
}

int ItemGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_cols.size());
}

// The map repeats every levels() view rows, so the remainder picks the level: with 2 levels, view
// row 5 reads level 1. A -1 stands both for a position outside the map and for a filler cell
// without a column.
int ItemGridModel::absColumn(int viewRow, int viewCol) const {
    if (viewCol < 0 || viewCol >= static_cast<int>(m_cols.size()) || viewRow < 0) {
        return -1;
    }
    const auto& cell = m_cols[static_cast<size_t>(viewCol)];
    const auto lv = static_cast<size_t>(viewRow % levels());
    return lv < cell.size() ? cell[lv] : -1;
}

int ItemGridModel::absColumn(const QModelIndex& index) const {
    return index.isValid() ? absColumn(index.row(), index.column()) : -1;
}

// Looks a column up in the map and returns an invalid index if the layout doesn't have it. absCol
// must not be -1, because the filler cells hold that value and the first of them would match.
QModelIndex ItemGridModel::indexOf(int row, int absCol) const {
    for (size_t c = 0; c < m_cols.size(); ++c) {
        for (size_t lv = 0; lv < m_cols[c].size(); ++lv) {
            if (m_cols[c][lv] == absCol) {
                return index(row * levels() + static_cast<int>(lv), static_cast<int>(c));
            }
        }
    }
    return {};
}

int ItemGridModel::groupOfViewColumn(int viewCol) const {
    if (viewCol < 0 || viewCol >= static_cast<int>(m_colGroup.size())) {
        return -1;
    }
    return m_colGroup[static_cast<size_t>(viewCol)];
}

// The view columns of a group lie side by side, so the first and last describe them all. A group
// without columns gives {-1, -1}.
std::pair<int, int> ItemGridModel::viewColumnsOfGroup(int group) const {
    int first = -1;
    int last = -1;
    for (size_t c = 0; c < m_colGroup.size(); ++c) {
        if (m_colGroup[c] == group) {
            if (first < 0) {
                first = static_cast<int>(c);
            }
            last = static_cast<int>(c);
        }
    }
    return {first, last};
}

// Layout widths are divided by tpp to give pixels, with 8 as the least. A view column takes the
// widest of the columns stacked in it. In a group 1000 wide, widths of 300, 0 and 0 become 300,
// 350 and 350; widths of 300 and 300 become 300 and 700, as the last column takes the rest.
int ItemGridModel::viewColumnWidth(int viewCol, double tpp) const {
    const GridLayout& l = m_editor.layout();
    const int g = groupOfViewColumn(viewCol);
    if (g < 0) {
        return 0;
    }
    const auto [first, last] = viewColumnsOfGroup(g);
    // viewCol itself belongs to the group, so first is valid and count is at least 1.
    const int count = last - first + 1;
    // Columns without a width share what their group has left.
    int fixed = 0;
    int unset = 0;
    std::vector<int> widths;
    for (int c = first; c <= last; ++c) {
        int w = 0;
        for (int abs : m_cols[static_cast<size_t>(c)]) {
            if (const GridColumn* col = l.column(abs)) {
                w = std::max(w, col->width);
            }
        }
        widths.push_back(w);
        if (w > 0) {
            fixed += w;
        } else {
            ++unset;
        }
    }
    const int groupWidth = l.groups[static_cast<size_t>(g)].width;
    int w = widths[static_cast<size_t>(viewCol - first)];
    if (w == 0) {
        w = std::max(groupWidth - fixed, 0) / std::max(unset, 1);
        // The columns with a width have used up the group, so this one gets an even share of the
        // group instead of nothing.
        if (w == 0) {
            w = groupWidth / count;
        }
    } else if (viewCol == last && unset == 0 && groupWidth > fixed) {
        w += groupWidth - fixed;  // the group is wider than its columns
    }
    return std::max(8, static_cast<int>(std::lround(w / tpp)));
}

QStringList ItemGridModel::columnCaptions(int viewCol) const {
    QStringList lines;
    if (viewCol < 0 || viewCol >= static_cast<int>(m_cols.size())) {
        return lines;
    }
    // One line for each level, empty for a filler, so that paintSection() puts each caption at the
    // height of its level.
    for (int abs : m_cols[static_cast<size_t>(viewCol)]) {
        const GridColumn* c = m_editor.layout().column(abs);
        lines << (c ? c->caption : QString());
    }
    return lines;
}

QVariant ItemGridModel::data(const QModelIndex& index, int role) const {
    const int abs = absColumn(index);
    const int row = itemRow(index.row());
    const GridLayout& l = m_editor.layout();
    const bool sdc = l.menuType == QLatin1String("C");
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Display and edit text are the same, and setModelData() relies on it when it compares
            // typed text with what the cell shows.
            return abs < 0 ? QString() : m_editor.text(row, abs);
        case Qt::ForegroundRole: {
            if (abs < 0) {
                return {};
            }
            // The first match wins: a Blank column stays white even when edited, and an edited
            // cell shows as such inside a group as well.
            const GridColumn* c = l.column(abs);
            if (c && c->styleSet == QLatin1String("Blank")) {
                return QColor(Qt::white);
            }
            if (m_editor.isEdited(row, abs) || (sdc && m_editor.uncorrected(row))) {
                return gridstyle::EditedText;
            }
            if (m_editor.inGroup(row)) {
                return gridstyle::GroupText;
            }
            if (sdc) {
                return gridstyle::SDCText;
            }
            if (c && c->styleSet == QLatin1String("Locked")) {
                return gridstyle::LockedText;
            }
            return {};
        }
        case Qt::BackgroundRole: {
            // Errors come before the other backgrounds. The check runs each time the view asks for
            // a cell's colour, so isErrorCell() has to stay cheap.
            if (abs >= 0 && isErrorCell(l, curDesc(), row, abs)) {
                return gridstyle::ErrorBack;
            }
            if (sdc) {
                return gridstyle::SDCBack;
            }
            if (m_editor.inGroup(row)) {
                return gridstyle::GroupBack;
            }
            // The test against nrItems keeps the add-new row away from WireStatus(), which is
            // asked by wire number, counted from 1.
            if (l.menuType == QLatin1String("G") && row < l.nrItems &&
                (curDesc().WireStatus(row + 1) & wirestatus::Mark) != 0) {
                return gridstyle::TaperedBack;
            }
            return {};
        }
        default:
            return {};
    }
}

Qt::ItemFlags ItemGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int abs = absColumn(index);
    // Fillers and locked columns can still be selected, but without the editable flag Tab passes
    // over them.
    if (abs < 0 || m_editor.isLocked(abs)) {
        return f;
    }
    const GridLayout& l = m_editor.layout();
    const int row = itemRow(index.row());
    // The first medium has no boundary of its own.
    if (l.menuType == QLatin1String("M") && row == 0 && !m_editor.isAddRow(row) &&
        (abs == l.HeightCol || abs == l.CoordCol)) {
        return f;
    }
    return f | Qt::ItemIsEditable;
}

bool ItemGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) {
        return false;
    }
    const int abs = absColumn(index);
    const int row = itemRow(index.row());
    // The gate comes before setCell(), so a refusal leaves the editor's data untouched.
    if (!mayEdit(index) || !m_editor.setCell(row, abs, VVariant(value.toString()))) {
        return false;
    }
    // The whole item is reported, since the error colour at one end of a line can depend on the
    // other end.
    rowChanged(row);
    return true;
}

// A cell that already holds an edit isn't asked about again, so one consent lasts as long as that
// edit does. With no gate set, any cell that has a column may be edited. Testing abs first keeps
// -1 away from isEdited().
bool ItemGridModel::mayEdit(const QModelIndex& index) {
    const int abs = absColumn(index);
    const int row = itemRow(index.row());
    return abs >= 0 && (!m_editGate || m_editor.isEdited(row, abs) || m_editGate(row));
}

QVariant ItemGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) {
        return QString();  // a plain row-selector button
    }
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return columnCaptions(section).join(QLatin1Char('\n'));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- Header --------------------------------------------------------------------------------

GroupHeaderView::GroupHeaderView(ItemGridModel& model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(model) {
    // Widths come from the layout through applyColumns(), and a group caption is painted across
    // neighbouring sections, so the user can neither resize nor move them.
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

int GroupHeaderView::lineHeight() const {
    return fontMetrics().height() + 4;
}

QSize GroupHeaderView::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    // One line for the group captions and one for each level: three lines for a layout with 2
    // levels.
    s.setHeight(lineHeight() * (1 + m_model.levels()));
    return s;
}

void GroupHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    // The top line is left to paintEvent(); the column captions go below it, one line for each
    // level.
    const QRect lower(rect.left(), rect.top() + lineHeight(), rect.width(),
                      rect.height() - lineHeight());
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawRect(lower.adjusted(0, 0, -1, -1));
    painter->setPen(palette().buttonText().color());
    const QStringList lines = m_model.columnCaptions(logicalIndex);
    for (int i = 0; i < lines.size(); ++i) {
        const QRect line(lower.left() + 2, lower.top() + i * lineHeight(), lower.width() - 4,
                         lineHeight());
        painter->drawText(line, Qt::AlignCenter, lines.at(i));
    }
    painter->restore();
}

void GroupHeaderView::paintEvent(QPaintEvent* e) {
    // The base class paints the sections first. The group captions follow on top, because one
    // section's rectangle can't hold a caption that spans several columns.
    QHeaderView::paintEvent(e);
    QPainter p(viewport());
    const GridLayout& l = m_model.editor().layout();
    for (size_t g = 0; g < l.groups.size(); ++g) {
        const auto [first, last] = m_model.viewColumnsOfGroup(static_cast<int>(g));
        if (first < 0) {
            continue;
        }
        // Viewport positions follow the horizontal scrolling, so a caption moves with its columns
        // and is clipped when the group is partly out of view.
        const int x0 = sectionViewportPosition(first);
        const int x1 = sectionViewportPosition(last) + sectionSize(last);
        const QRect r(x0, 0, x1 - x0, lineHeight());
        p.fillRect(r, palette().button());
        p.setPen(palette().mid().color());
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().buttonText().color());
        QFont f = font();
        f.setBold(l.groups[g].headerStyle == QLatin1String("HdrFontBold"));
        p.setFont(f);
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter, l.groups[g].caption);
    }
}

// ---- Delegate ------------------------------------------------------------------------------

ItemGridDelegate::ItemGridDelegate(ItemGridModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

QWidget* ItemGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const GridColumn* c = m_model.editor().layout().column(m_model.absColumn(index));
    QWidget* w = nullptr;
    if (c && c->isCombo()) {
        auto* box = new QComboBox(parent);
        // Editable, so a value that isn't in the list can be typed; the NoInsert policy keeps that
        // text out of the list.
        box->setEditable(true);
        box->addItems(c->comboList);
        // The "R Freq" list offers the frequency the description has now.
        const GridLayout& l = m_model.editor().layout();
        // The L layout names its column in RFreqCol. The LN layout has two such columns at the
        // fixed numbers 15 and 16, which have to follow if that layout changes.
        const int abs = m_model.absColumn(index);
        if ((l.menuType == QLatin1String("L") && abs == l.RFreqCol) ||
            (l.menuType == QLatin1String("LN") && (abs == 15 || abs == 16))) {
            box->setItemText(l.RFreqListIndex, GeneralFormSng(curDesc().DescRecord.FreqMHz));
        }
        box->setInsertPolicy(QComboBox::NoInsert);
        w = box;
    } else {
        w = QStyledItemDelegate::createEditor(parent, option, index);
    }
    // Remembered so that the view can commit or drop the open editor from outside; destroyEditor()
    // clears it.
    m_open = w;
    return w;
}

void ItemGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // On an editable box this sets the text even if no list entry matches it.
        box->setCurrentText(text);
        if (box->lineEdit()) {
            box->lineEdit()->selectAll();
        }
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        // With all the text selected, the first key typed replaces the old value.
        line->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ItemGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        text = box->currentText();
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        text = line->text();
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Text equal to what the cell shows is no edit.
    if (text == index.data(Qt::EditRole).toString() &&
        !m_model.editor().isEdited(m_model.itemRow(index.row()), m_model.absColumn(index))) {
        // Opening a cell and leaving it again thus stores nothing and never reaches the edit gate.
        // A cell already marked as edited goes on to setData() even with equal text.
        return;
    }
    model->setData(index, text, Qt::EditRole);
}

void ItemGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Another editor may have opened before Qt destroys this one, and then m_open has to keep
    // pointing at the newer one.
    if (editor == m_open) {
        m_open = nullptr;
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

// ---- View ----------------------------------------------------------------------------------

ItemGridView::ItemGridView(ItemGridModel& model, QWidget* parent)
    : QTableView(parent), m_model(model), m_delegate(new ItemGridDelegate(model, this)) {
    // Comes first because setModel() creates the selection model that the connection further down
    // attaches to.
    setModel(&model);
    setHorizontalHeader(new GroupHeaderView(model, this));
    setItemDelegate(m_delegate);
    // The vertical header holds the row selectors.
    verticalHeader()->setSectionsClickable(true);
    verticalHeader()->setMinimumWidth(16);
    // Mouse presses on a header arrive at its viewport, so that is the object eventFilter() has to
    // watch.
    verticalHeader()->viewport()->installEventFilter(this);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // edit() tests for these same three triggers to know that the user started an edit, so the two
    // lists have to agree.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    // Makes Tab and Shift+Tab arrive in moveCursor() as MoveNext and MovePrevious.
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The window's menus follow the selection however it changes: by the program (the antenna
    // view's pick, its Delete) as well as by a click; after the change has settled.
    const auto settled = [this] {
        if (m_hooks.selectionChanged) {
            m_hooks.selectionChanged();
        }
    };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, settled,
            Qt::QueuedConnection);
    // A reset clears the selection without a selectionChanged signal, so it needs a connection of
    // its own.
    connect(&model, &QAbstractItemModel::modelReset, this, settled, Qt::QueuedConnection);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, settled, Qt::QueuedConnection);
}

// Writes the typed text to the model through the delegate but leaves the editor open.
void ItemGridView::commitOpenEditor() {
    if (QWidget* e = m_delegate->openEditor()) {
        commitData(e);
    }
}

void ItemGridView::dropOpenEditor() {
    if (QWidget* e = m_delegate->openEditor()) {
        // The typed text is discarded, as nothing commits it. m_quiet keeps allowMove() from
        // asking the window about a move that happens on the way.
        m_quiet = true;
        QTableView::closeEditor(e, QAbstractItemDelegate::NoHint);
        m_quiet = false;
    }
}

void ItemGridView::applyColumns(double tpp) {
    for (int c = 0; c < m_model.columnCount(); ++c) {
        setColumnWidth(c, m_model.viewColumnWidth(c, tpp));
    }
    // Spans left over from the former layout would cover cells of the new one.
    clearSpans();
    if (m_model.levels() == 2) {
        for (int c = 0; c < m_model.columnCount(); ++c) {
            // A column with nothing on its second level becomes one cell two rows high, which
            // hides the filler. Items start at even view rows, hence the step of 2. Rows added
            // later have no span until this runs again.
            if (m_model.absColumn(0, c) >= 0 && m_model.absColumn(1, c) < 0) {
                for (int r = 0; r + 1 < m_model.rowCount(); r += 2) {
                    setSpan(r, c, 2, 1);
                }
            }
        }
    }
    horizontalHeader()->updateGeometry();
}

int ItemGridView::gridWidthPixels() const {
    int w = 0;
    for (int c = 0; c < m_model.columnCount(); ++c) {
        w += columnWidth(c);
    }
    const QHeaderView* vh = verticalHeader();
    // isHidden() is asked rather than isVisible(), which is also false while the window itself
    // hasn't been shown yet.
    const int selectors = vh->isHidden() ? 0 : std::max(vh->minimumWidth(), vh->sizeHint().width());
    // The scroll bar is counted whether it shows or not, so the width still suffices when it
    // appears.
    return w + selectors + 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + 1;
}

int ItemGridView::headerHeightPixels() const {
    return horizontalHeader()->sizeHint().height();
}

int ItemGridView::rowHeightPixels() const {
    return verticalHeader()->defaultSectionSize();
}

// Asks the window whether the cursor may leave its cell. Without a hook, a current cell or a real
// move there is nothing to ask, and the answer is yes.
bool ItemGridView::allowMove(const QModelIndex& to) {
    if (m_quiet || !m_hooks.canLeave) {
        return true;
    }
    const QModelIndex from = currentIndex();
    if (!from.isValid() || from == to) {
        return true;
    }
    // The typed text goes into the model first, so that the window judges the row as the user sees
    // it.
    commitOpenEditor();
    // Moves that the window itself makes while it answers pass without a second question.
    m_quiet = true;
    const bool ok = m_hooks.canLeave(from, to);
    m_quiet = false;
    return ok;
}

QModelIndex ItemGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    if (action == MoveDown && current.isValid() &&
        m_model.editor().isAddRow(m_model.itemRow(current.row()))) {
        return current;  // nothing below the add-new row
    }
    QModelIndex to;
    if ((action == MoveNext || action == MovePrevious) && current.isValid()) {
        to = nextEditable(current, action == MoveNext ? 1 : -1);
    } else {
        // The cell is settled before allowMove() is asked, so the window hears of the place where
        // the cursor will really end.
        to = restingCell(QTableView::moveCursor(action, modifiers));
    }
    if (to.isValid() && to != current && !allowMove(to)) {
        // Returning the current cell is how a refused move leaves the cursor in place.
        return current;
    }
    return to;
}

// Tab and Shift+Tab go to the next cell that can be edited, over the lines of a record and on
// to the next record. The search covers at most two records' cells, so that a row whose cells
// are all locked leaves the cursor where it is.
QModelIndex ItemGridView::nextEditable(const QModelIndex& from, int step) const {
    const int cols = m_model.columnCount();
    const int rows = m_model.rowCount();
    if (cols <= 0 || rows <= 0) {
        return from;
    }
    // Cells are numbered row by row. With 5 columns, row 2 column 3 is 13; two steps on, 15 is row
    // 3 column 0.
    int pos = from.row() * cols + from.column();
    const int limit = 2 * cols * m_model.levels();
    for (int i = 0; i < limit; ++i) {
        pos += step;
        if (pos < 0 || pos >= rows * cols) {
            // At either end of the table the search stops instead of wrapping, and the cursor
            // stays.
            break;
        }
        const QModelIndex idx = m_model.index(pos / cols, pos % cols);
        if ((m_model.flags(idx) & Qt::ItemIsEditable) != 0) {
            return idx;
        }
    }
    return from;
}

// The row's next editable cell to the right of a locked one, wrapping within the record. A
// key typed on a locked cell would otherwise open no editor and go nowhere visible.
QModelIndex ItemGridView::restingCell(const QModelIndex& at) const {
    if (!at.isValid() || editable(at)) {
        return at;
    }
    // The first view row of the item: with 2 levels, view row 7 belongs to item row 3, which
    // starts at 6.
    const int first = m_model.itemRow(at.row()) * m_model.levels();
    if (m_hooks.lockedCellTarget) {
        // The window may name a fitting column for a locked one. It is taken only if that cell can
        // be edited; otherwise the search below decides.
        const int abs = m_hooks.lockedCellTarget(m_model.absColumn(at));
        const QModelIndex target =
            abs >= 0 ? m_model.indexOf(first / m_model.levels(), abs) : QModelIndex();
        if (editable(target)) {
            return target;
        }
    }
    const int cols = m_model.columnCount();
    const int cells = cols * m_model.levels();
    // Position within the record, counted line by line. With 4 columns and 2 levels, the last cell
    // is 7, and the next one tried is (7 + 1) % 8 = 0, the record's first cell.
    const int start = (at.row() - first) * cols + at.column();
    for (int i = 1; i < cells; ++i) {
        const int pos = (start + i) % cells;
        const QModelIndex idx = m_model.index(first + pos / cols, pos % cols);
        if (editable(idx)) {
            return idx;
        }
    }
    // No other cell of the record can be edited, so the cursor stays on the locked one.
    return at;
}

// However the cursor came onto a locked cell (a click, a row selector, the program), it moves
// on to where typing edits the row it shows.
void ItemGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // setCurrentIndex() below leads back into this method, and the flag ends that second pass at
    // once.
    if (m_settling) {
        return;
    }
    const QModelIndex to = restingCell(current);
    if (to != current) {
        m_settling = true;
        // NoUpdate moves the cursor alone, so a row chosen by its selector stays selected. The
        // window isn't asked, since restingCell() never leaves the item.
        selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
        m_settling = false;
    }
}

void ItemGridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex pressed = indexAt(event->position().toPoint());
    const QModelIndex to = restingCell(pressed);
    // A refusal swallows the press, so neither the cursor nor the selection changes. The window is
    // asked about the cell where the cursor would end, not the locked one under the mouse.
    if (to.isValid() && to != currentIndex() && !allowMove(to)) {
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The right button opens the cell's dialog or menu; the selection stays as it was.
        if (to.isValid()) {
            // While m_quiet is set closeEditor() hands straight over to Qt, so an editor that
            // closes because of this move can't be taken for an Enter.
            m_quiet = true;
            selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
            m_quiet = false;
            if (m_hooks.rightClicked) {
                m_hooks.rightClicked(to);
            }
        }
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier &&
        pressed.isValid() && currentIndex() != pressed) {
        // A click on a locked cell: the cell the cursor went to is the one shown chosen.
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
    }
    // Called here as well as through the queued connection, because a press that leaves the
    // selection as it was raises no signal.
    if (m_hooks.selectionChanged) {
        m_hooks.selectionChanged();
    }
}

// A row selector is a way out of the row as well: the pending row is stored first.
bool ItemGridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        const int viewRow = verticalHeader()->logicalIndexAt(me->position().toPoint());
        const QModelIndex cur = currentIndex();
        // Only a press on another item counts as leaving; the second line of the same record
        // doesn't.
        if (viewRow >= 0 && cur.isValid() &&
            m_model.itemRow(viewRow) != m_model.itemRow(cur.row()) &&
            !allowMove(m_model.index(viewRow, cur.column()))) {
            // Keeps the press from the header, which then selects nothing.
            return true;
        }
        if (me->button() == Qt::RightButton) {
            if (viewRow >= 0 && m_hooks.rightSelector) {
                m_hooks.rightSelector(m_model.itemRow(viewRow));
            }
            // A right press ends here even without a hook, so it never changes which rows are
            // selected.
            return true;
        }
    }
    const bool handled = QTableView::eventFilter(watched, event);
    // Reported on the release, when a drag over several selectors has ended.
    if (watched == verticalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease &&
        m_hooks.selectionChanged) {
        m_hooks.selectionChanged();
    }
    return handled;
}

std::vector<int> ItemGridView::selectedItemRows() const {
    std::vector<int> rows;
    if (!selectionModel()) {
        return rows;
    }
    // selectedRows() lists only view rows that are selected across all columns, so a few marked
    // cells don't make an item selected. The lines of one record lead to the same item, hence the
    // test for duplicates: with 2 levels, view rows 4, 5 and 2 give {1, 2}. The add-new row falls
    // out because it isn't below itemCount().
    for (const QModelIndex& i : selectionModel()->selectedRows()) {
        const int r = m_model.itemRow(i.row());
        if (r < m_model.editor().itemCount() &&
            std::find(rows.begin(), rows.end(), r) == rows.end()) {
            rows.push_back(r);
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Selects all lines of each item over the full width, which is the form selectedItemRows() looks
// for. Rows outside the table are skipped, and an empty list clears the selection. The cursor
// doesn't move.
void ItemGridView::selectItemRows(const std::vector<int>& rows) {
    QItemSelection sel;
    const int lastCol = m_model.columnCount() - 1;
    for (const int r : rows) {
        const int first = r * m_model.levels();
        if (r >= 0 && first < m_model.rowCount() && lastCol >= 0) {
            sel.select(m_model.index(first, 0),
                       m_model.index(first + m_model.levels() - 1, lastCol));
        }
    }
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

void ItemGridView::setRowSelectorsShown(bool shown) {
    // gridWidthPixels() counts a hidden header as 0, so a width measured before this call no
    // longer fits.
    verticalHeader()->setVisible(shown);
}

// The window is asked when the user starts to edit a cell, so that a refusal comes before anything
// is typed rather than when the row is stored.
bool ItemGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Qt also calls edit() for a plain click, and asking the window then would put a question
    // about an edit that nobody began. While an editor is open the question has already been
    // settled.
    const bool byUser =
        trigger == AnyKeyPressed || trigger == DoubleClicked || trigger == EditKeyPressed;
    if (byUser && state() != EditingState && index.isValid() && (editTriggers() & trigger) &&
        (m_model.flags(index) & Qt::ItemIsEditable) && !m_model.mayEdit(index)) {
        return false;
    }
    return QTableView::edit(index, trigger, event);
}

// A typed key never moves the cursor to a row that starts with it: the user types values, and
// the jump would send the next ones into another item.
void ItemGridView::keyboardSearch(const QString&) {}

// Returns false when there is no current cell or no hook, and the callers then let Qt handle the
// key or request.
bool ItemGridView::openCurrentCellCommands() {
    const QModelIndex at = currentIndex();
    if (!at.isValid() || !m_hooks.rightClicked) {
        return false;
    }
    // The cursor may have been scrolled out of sight, which can't happen with a click of the
    // mouse.
    scrollTo(at);
    m_hooks.rightClicked(at);
    return true;
}

// The keyboard reaches what the right button opens on a cell: the menu key (which the window
// system may send as a context menu request) and Shift+F10.
void ItemGridView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard && state() != EditingState &&
        openCurrentCellCommands()) {
        event->accept();
        return;
    }
    QTableView::contextMenuEvent(event);
}

void ItemGridView::keyPressEvent(QKeyEvent* event) {
    // While an editor is open the keys belong to it. Otherwise these keys go to the window's hooks
    // before QTableView sees them, and a key whose hook isn't set falls through to Qt.
    if (state() != EditingState) {
        const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
        const bool shiftF10 =
            event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
        if ((menuKey || shiftF10) && openCurrentCellCommands()) {
            event->accept();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            m_hooks.enterPressed) {
            m_hooks.enterPressed();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Delete && m_hooks.deletePressed) {
            m_hooks.deletePressed();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape && m_hooks.escapePressed) {
            // false says that no editor was open; closeEditor() passes true for an Escape that
            // closed one.
            m_hooks.escapePressed(false);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void ItemGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (m_quiet) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // Qt's delegate commits the text and then sends this hint when Enter is pressed in an editor.
    // The editor is closed first, with NoHint so that Qt does nothing further, and then the same
    // hook runs as for Enter on a cell without an editor.
    if (hint == QAbstractItemDelegate::SubmitModelCache) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (m_hooks.enterPressed) {
            m_hooks.enterPressed();
        }
        return;
    }
    // The hints for Tab and Shift+Tab go on to Qt, which finds the next cell through moveCursor(),
    // so the window is asked there too.
    QTableView::closeEditor(editor, hint);
    // Escape in an editor: the editor has closed without storing its text by the time the hook is
    // called.
    if (hint == QAbstractItemDelegate::RevertModelCache && m_hooks.escapePressed) {
        m_hooks.escapePressed(true);
    }
}

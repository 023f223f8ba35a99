// The item list window's Group Modify, cell dialogs and units commands.
#include "app/commanddispatch.h"
#include "app/inputdialog.h"
#include "common/dialogport.h"
#include "common/helpcaller.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "editors/celltexts.h"
#include "editors/editorstate.h"
#include "editors/necradials.h"
#include "editors/rowcommands.h"
#include "editors/ui/frmmedsigeps.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/frmtldialogs.h"
#include "editors/unitsrescale.h"
#include "files/undo.h"
#include "geometry/geomframe.h"
#include "geometry/insulation.h"
#include "geometry/wireendedits.h"
#include "model/descfields.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/fieldtypes.h"
#include "model/itemtexts.h"
#include "model/loadvalueforms.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"
#include "results/reportwriter.h"
#include "state/startoptions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Transmission line fields of TLData.
constexpr int kTLZ0 = 1;
// The kTL constants without Col index the fields of TLData, while those with Col are grid columns.
// The two numberings are unrelated: the length is field 2 but column 7, and Z0 is field 1 but
// column 8.
constexpr int kTLLength = 2;
constexpr int kTLVF = 3;
// Columns of the Transmission Lines grid that open a dialog on the right button.
constexpr int kTLLengthCol = 7;
constexpr int kTLZ0Col = 8;
constexpr int kTLVFCol = 9;

// A dialog's value replaces a cell that holds no number or differs from it.
bool CellNeedsUpdate(float value, const VVariant& cell) {
    // CellNumber is tested first, so shown is compared only when the cell really held a number.
    // The tolerance is absolute and absorbs float rounding: 0.005 held as a float is off by about
    // 1e-10 and counts as equal to a cell reading 0.005, which then keeps its text.
    double shown = 0;
    return !CellNumber(cell, shown) || std::fabs(shown - value) > 0.00001;
}

// The rows a cell dialog's values go into: the current row, and the group in Group Modify.
std::vector<int> rowsOfDialogEdit(const GridEditor& editor, int row) {
    // Without a group just the current row is edited, even if several rows are selected.
    if (!editor.groupModify()) {
        return {row};
    }
    std::vector<int> rows(editor.groupRows().begin(), editor.groupRows().end());
    // The current row is edited even when it lies outside the group, and is appended once: group
    // rows 2 and 4 with current row 3 give 2, 4, 3, so the result need not be ascending.
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
        rows.push_back(row);
    }
    return rows;
}

// The undo caption of an edit that went into a whole group gets a suffix, so that it differs from
// the same edit of a single row.
QString groupCaption(const GridEditor& editor, const QString& caption) {
    return editor.groupModify() ? caption + QStringLiteral(" (group modify)") : caption;
}

// Takes the size from the dialog and the sign from the old value: 75 over an old -50 gives -75,
// and 75 over 50 or 0 gives 75. The sign of magnitude itself is dropped.
float withSignOf(float magnitude, float old) {
    return old < 0 ? -std::fabs(magnitude) : std::fabs(magnitude);
}

}  // namespace

// Searches the window's children, at any depth, by object name, so the names given with
// setObjectName in the menu builders must match those asked for here. The result is nullptr when
// this list's window has no such command.
QAction* frmMenus::action(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

// In Group Modify the grid's selection has been cleared and the editor alone holds the rows. Row
// numbers are zero-based in both cases.
std::vector<int> frmMenus::selectedRows() const {
    if (m_editor.groupModify()) {
        const std::vector<int32_t>& g = m_editor.groupRows();
        return std::vector<int>(g.begin(), g.end());
    }
    return m_view->selectedItemRows();
}

// The menu state is worked out again here because several commands and the Group Modify caption
// depend on whether rows are selected.
void frmMenus::SelectRows(const std::vector<int>& rows) {
    m_view->selectItemRows(rows);
    EnableItemMenus();
}

// The rows come from the selection or, when nothing is selected, from a First/Last prompt. From
// then on the editor owns the group and the grid's selection no longer matters. Each way out
// before startGroup clears the tick, so the menu item never shows the mode as on while it is off.
void frmMenus::GroupModify(bool on) {
    if (!on) {
        endGroupModify(true);
        return;
    }
    // The selection is read before the pending row is stored: storing redraws the grid.
    const std::vector<int> selected = m_view->selectedItemRows();
    std::vector<int32_t> rows(selected.begin(), selected.end());
    bool fromRange = false;
    // A pending row that cannot be stored leaves the mode off.
    if (!UpdateEditedData() || m_editor.itemCount() < 1) {
        m_groupAction->setChecked(false);
        return;
    }
    // The range is asked for only after the pending row was stored and at least one item is known
    // to exist.
    if (rows.empty()) {
        int32_t first = 0;
        int32_t last = 0;
        if (!AskGroupRange(m_editor, first, last)) {
            m_groupAction->setChecked(false);
            return;
        }
        // The prompt's numbers start at 1 and grid rows at 0: First 2 and Last 4 give rows 1, 2
        // and 3.
        for (int32_t r = first - 1; r <= last - 1; ++r) {
            rows.push_back(r);
        }
        fromRange = true;
    }
    m_editor.startGroup(rows);
    m_groupAction->setChecked(true);
    const QModelIndex cur = m_view->currentIndex();
    // The add-new row takes no edits in Group Modify (see allowEditOf), so after a typed range the
    // cell cursor moves from it to the first row of the group, in the same column.
    if (fromRange && cur.isValid() && m_editor.isAddRow(m_model->itemRow(cur.row()))) {
        m_view->setCurrentIndex(m_model->indexOf(rows.front(), cur.column()));
    }
    // The group is already copied into the editor, so the selection can go. With the selectors
    // hidden the user cannot start a second selection that would differ from the group.
    m_view->clearSelection();
    m_view->setRowSelectorsShown(false);
    m_model->refreshAll();
    EnableItemMenus();
}

// Ends the mode (also when a row command or a wire tool runs); leaving it by its menu item
// matches the joined wire ends again.
void frmMenus::endGroupModify(bool matchEnds) {
    if (m_groupAction) {
        m_groupAction->setChecked(false);
    }
    // Row commands and wire tools may call this without testing the mode first: when it is off,
    // only the tick is cleared.
    if (!m_editor.groupModify()) {
        return;
    }
    m_editor.endGroup();
    // The accessor returns a reference, so this clears the editor's own flag, the same one handed
    // to ModifyWireEnd by the wire-end commands. A setting made for one group therefore does not
    // outlast it.
    m_editor.inhibitAutoCoordMatch() = false;
    // Matching works on the stored description, so it is left out while a pending row holds values
    // that are not in it yet. Only the Wires window has ends to match.
    if (matchEnds && menuType() == QLatin1String("G") && !m_editor.hasPending()) {
        int32_t result = 0;
        MakeWireEndsMatch(curDesc(), result);
    }
    m_view->clearSelection();
    m_view->setRowSelectorsShown(true);
    m_model->refreshAll();
    EnableItemMenus();
}

// In Group Modify only the group's rows take edits; another row joins the group when the user
// agrees.
bool frmMenus::allowEditOf(int row) {
    // Outside Group Modify every row may be edited, and inside it the rows of the group pass
    // without a question.
    if (!m_editor.groupModify() || m_editor.inGroup(row)) {
        return true;
    }
    bool allowed = false;
    // The add-new row is refused outright, with no offer to join, because the group consists of
    // existing items.
    if (m_editor.isAddRow(row)) {
        tell(QStringLiteral("No ") + m_editor.texts().noun +
                 QStringLiteral(" can be added while Group Modify is on."),
             mb::OKOnly | mb::Exclamation, QStringLiteral("Edit Not Allowed"));
    } else if (tell(QStringLiteral("Editing of non-selected rows isn't permitted. Click ") +
                        QStringLiteral("Ok to add this row to the selection, or Cancel."),
                    mb::OKCancel | mb::Exclamation, QStringLiteral("Edit Not Allowed")) == mb::OK) {
        // The row joins the group before the edit goes on, so the edit that caused the question
        // already counts as one of a group row. Cancel leaves both the group and the row as they
        // were.
        m_editor.addRowToGroup(row);
        m_model->rowChanged(row);
        allowed = true;
    }
    return allowed;
}

// Must run after each change of the mode or the selection, since nothing here is remembered
// between calls: the states are derived afresh from the editor, the grid and, for wires, the
// description.
void frmMenus::EnableItemMenus() {
    const QString m = menuType();
    if (m == QLatin1String("C")) {
        return;
    }
    const bool group = m_editor.groupModify();
    // A selection counts only outside Group Modify, so group and selected are never both true.
    const bool selected = !group && !m_view->selectedItemRows().empty();
    // A command that this window's menu lacks is passed over, which lets the windows share one
    // list of names.
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = action(name)) {
            a->setEnabled(on);
        }
    };
    // The dots announce a prompt: with no rows selected, choosing the command asks for the
    // First/Last range, while with a selection it starts at once.
    if (m_groupAction) {
        m_groupAction->setText(!group && !selected ? QStringLiteral("Group M&odify. . .")
                                                   : QStringLiteral("Group M&odify"));
    }
    if (m == QLatin1String("M")) {
        if (group) {
            enable("mnuItemAdd", false);
        }
        return;
    }
    // Add needs neither a group nor a selection, whereas copy and move stay available for selected
    // rows and are shut only by Group Modify.
    enable("mnuItemAdd", !group && !selected);
    enable("mnuItemCopy", !group);
    enable("mnuItemMoveInList", !group);
    if (m == QLatin1String("G")) {
        const bool free = !group && !selected;
        for (const char* name : {"mnuItemAutoSegConservative", "mnuItemAutoSegMinimum"}) {
            enable(name, free);
        }
        // A submenu is greyed through its menuAction, the entry that stands for it in the parent
        // menu.
        if (auto* seg = findChild<QMenu*>(QStringLiteral("mnuItemAutoSeg"))) {
            seg->menuAction()->setEnabled(free);
        }
        const QModelIndex cur = m_view->currentIndex();
        const bool itemRow = cur.isValid() && !m_editor.isAddRow(m_model->itemRow(cur.row()));
        const std::vector<int> sel = m_view->selectedItemRows();
        // Tapering needs one definite wire: exactly one selected row, or no selection and the cell
        // cursor on an existing wire. Two selected rows, or the cursor on the add-new row with
        // nothing selected, turn it off.
        const bool taper = !group && (sel.size() == 1 || (sel.empty() && itemRow));
        enable("mnuItemTaperSegs", taper);
        bool marked = false;
        const Description& d = curDesc();
        // Wires are numbered from 1 in the description. One marked wire is enough, so the scan
        // stops at the first.
        for (int w = 1; w <= d.DescRecord.NWires && !marked; ++w) {
            marked = (d.WireStatus(w) & wirestatus::Mark) != 0;
        }
        enable("mnuItemResetTaperedColor", taper && marked);
        if (QMenu* other = findChild<QMenu*>(QStringLiteral("mnuOther"))) {
            other->menuAction()->setEnabled(free);
        }
    }
}

// Chooses the dialog or pop-up from the window's letter and the column under the mouse. Columns
// without one do nothing, and so do the lists not named here.
void frmMenus::rightClicked(const QModelIndex& at) {
    const int abs = m_model->absColumn(at);
    const QString m = menuType();
    if (abs < 0) {
        return;
    }
    if (m == QLatin1String("T")) {
        if (abs == kTLLengthCol) {
            EditTLLength();
        } else if (abs == kTLZ0Col || abs == kTLVFCol) {
            GetTLZ0VF(abs == kTLZ0Col);
        }
    } else if (m == QLatin1String("M")) {
        const GridLayout& l = m_editor.layout();
        if (abs == l.CondCol || abs == l.DielCol) {
            EditMediaGroundConsts(abs == l.CondCol);
        }
    } else if (m == QLatin1String("G") && ColumnWireEnd(m_editor.layout(), abs) != 0) {
        // Wire-end columns are tested before the insulation and loss columns. The pop-up opens at
        // the middle of the cell, converted from viewport to screen coordinates, and needs to know
        // about the add-new row because most end commands require an existing wire.
        showEndMenu(m_view->viewport()->mapToGlobal(m_view->visualRect(at).center()),
                    m_editor.isAddRow(m_model->itemRow(at.row())));
    } else if (m == QLatin1String("G")) {
        const GridLayout& l = m_editor.layout();
        // Insulation and loss each span three columns, and a negative start means the group is not
        // in the layout. Without that test a start of -1 would cover -1 to 1 and claim columns 0
        // and 1.
        const bool insul = l.InsulCol >= 0 && abs >= l.InsulCol && abs <= l.InsulCol + 2;
        const bool loss = l.LossCol >= 0 && abs >= l.LossCol && abs <= l.LossCol + 2;
        // The column is checked first, so a right click elsewhere in the grid does not store the
        // pending row as a side effect.
        if ((!insul && !loss) || !UpdateEditedData()) {
            return;
        }
        // The insulation or the loss of the current wire, and of the group or selection.
        m_env.WriteUndoTmp({1, 'G', 0, insul ? 7 : 8, 0, 0});
        const std::vector<int> rows = selectedRows();
        bool rebinding = false;
        bool cancel = true;
        // The change may reopen the item windows, this one among them.
        const QPointer<frmMenus> self(this);
        if (insul) {
            GetInsul(m_editor.groupModify(), rows, rebinding, cancel);
        } else {
            GetWireLoss(!rows.empty(), rows, rebinding, cancel);
        }
        // The QPointer turns null if this window was destroyed during the dialog. The members must
        // not be touched then, not even m_model.
        if (self) {
            m_model->refreshAll();
        }
    }
}

// The wire-end commands on a coordinate cell; on the add-new row only the connection.
void frmMenus::showEndMenu(const QPoint& at, bool addRow) {
    QMenu* end = findChild<QMenu*>(QStringLiteral("mnuEnd"));
    if (!end) {
        return;
    }
    // The menu object is reused, so visibility is set both ways each time: commands hidden for the
    // add-new row have to come back when an existing wire is clicked.
    for (QAction* a : end->actions()) {
        a->setVisible(!addRow || a->objectName() == QLatin1String("mnuEndConnectEndTo"));
    }
    end->popup(at);
}

void frmMenus::EnterShortcutValues(int column, const VVariant& value1, const VVariant& value2,
                                   int kind, bool& ok) {
    // Set before the first check, so that each early return reports failure.
    ok = false;
    const QModelIndex cur = m_view->currentIndex();
    if (menuType() != QLatin1String("G") || !cur.isValid()) {
        return;
    }
    // Text still in an open cell editor goes into the row first, so the shortcut works from what
    // the user sees.
    m_view->commitOpenEditor();
    // The verdict is filled in by hand, as if a typed cell had already been checked and recognised
    // as a shortcut of this kind.
    CellVerdict v;
    v.ok = true;
    v.shortcut = kind;
    v.value1 = value1;
    v.value2 = value2;
    QString message;
    bool entered = false;
    {
        // enterShortcut may show a message of its own, so the window is marked as busy with one
        // meanwhile. The inner block ends that mark before tell is called.
        const MessageScope scope(*this);
        entered = m_editor.enterShortcut(m_model->itemRow(cur.row()), column, v, message);
    }
    if (!entered) {
        // A refusal with an empty message gets no box here; the caller still sees ok as false.
        if (!message.isEmpty()) {
            tell(message, mb::OKOnly | mb::Exclamation);
        }
        return;
    }
    // An editor still open would hold the text from before the shortcut, so it is discarded before
    // the row is stored. The final ok is the commit's result: a shortcut that was accepted but
    // leaves the row invalid still reports false.
    m_view->dropOpenEditor();
    ok = commitRow();
    m_model->refreshAll();
}

// Stores the pending row; false when it is invalid (the message was shown).
bool frmMenus::commitCurrentRow() {
    return UpdateEditedData();
}

void frmMenus::GetTLZ0VF(bool startInZ0) {
    // The pending row is stored first because the dialog takes its starting values from the
    // description, not from the cells.
    if (menuType() != QLatin1String("T") || !commitCurrentRow()) {
        return;
    }
    const QModelIndex cur = m_view->currentIndex();
    const int row = cur.isValid() ? m_model->itemRow(cur.row()) : 0;
    // A row at or past the item count is treated as new too, for instance row 0 of an empty list.
    // This keeps the reads at row + 1 within the existing lines.
    const bool newRow = m_editor.isAddRow(row) || row >= m_editor.itemCount();
    Description& d = curDesc();
    // The dialog works on magnitudes; each line keeps its own orientation.
    const float z0 = newRow ? 50.0f : std::fabs(d.TLData(kTLZ0, row + 1));
    const float vf = newRow ? 1.0f : d.TLData(kTLVF, row + 1);
    float newZ0 = z0;
    float newVF = vf;
    bool changed = false;
    // Starts as true, so nothing is changed unless the dialog reports an accepted entry.
    bool cancelled = true;
    ShowTLZ0VFDialog(z0, vf, newZ0, newVF, startInZ0, changed, cancelled, this);
    if (cancelled) {
        return;
    }
    if (newRow) {
        // A new line takes the values as typed cells and is added by the row's commit.
        m_editor.setCell(row, kTLVFCol, VVariant(FormatSigDigits(newVF, 6)));
        m_editor.setCell(row, kTLZ0Col, VVariant(FormatSigDigits(newZ0, 6)));
        commitRow();
        m_model->refreshAll();
        return;
    }
    // Called before the first write to the description, as in the other commands here that change
    // it directly.
    m_env.WriteUndoTmp({1, 'T', 0, 5, 0, 0});
    const std::vector<int> rows = rowsOfDialogEdit(m_editor, row);
    for (const int r : rows) {
        // Rows start at 0 and TLData items at 1. The sign is taken line by line: a group with Z0
        // of 50 and -50 given 75 becomes 75 and -75.
        d.TLData(kTLZ0, r + 1) = withSignOf(newZ0, d.TLData(kTLZ0, r + 1));
        d.TLData(kTLVF, r + 1) = newVF;
    }
    // Called once after the loop, so an edit of the whole group is completed as one change.
    m_editor.ChangeComplete(groupCaption(m_editor, QStringLiteral("change trans. line VF/Z0")),
                            QStringLiteral("GetTLZ0VF"));
    m_model->refreshAll();
}

void frmMenus::EditTLLength() {
    if (menuType() != QLatin1String("T") || !commitCurrentRow()) {
        return;
    }
    const QModelIndex cur = m_view->currentIndex();
    const int row = cur.isValid() ? m_model->itemRow(cur.row()) : 0;
    const bool newRow = m_editor.isAddRow(row) || row >= m_editor.itemCount();
    Description& d = curDesc();
    const float length = newRow ? 0.0f : d.TLData(kTLLength, row + 1);
    // The line counts as a stub when either of its ends has a nonzero stub code. A new line has no
    // ends to ask about, and the test on newRow keeps the lookup away from it.
    const bool stub = !newRow && (GetStubEndCode(row + 1, 2, d.ObjPos) != 0 ||
                                  GetStubEndCode(row + 1, 1, d.ObjPos) != 0);
    float newLength = length;
    // This flag runs the opposite way to the one of the Z0/VF dialog: true means leave everything
    // alone.
    bool unchanged = true;
    ShowTLLengthDialog(length, stub, newLength, unchanged, this);
    if (unchanged) {
        return;
    }
    if (newRow) {
        // A new line takes the length as trimmed cell text, as if typed, and the row's commit adds
        // the line.
        m_editor.setCell(row, kTLLengthCol, VVariant(TLLengthText(d, newLength, 0, 0).trimmed()));
        commitRow();
        m_model->refreshAll();
        return;
    }
    m_env.WriteUndoTmp({1, 'T', 0, 6, 0, 0});
    const std::vector<int> rows = rowsOfDialogEdit(m_editor, row);
    for (const int r : rows) {
        d.TLData(kTLLength, r + 1) = newLength;
    }
    // Unlike a change of Z0 or VF, a new length also makes the view stale. The mark is set before
    // ChangeComplete runs.
    m_editor.marks().ViewStale = true;
    m_editor.ChangeComplete(groupCaption(m_editor, QStringLiteral("change trans. line length")),
                            QStringLiteral("EditTLLength"));
    m_model->refreshAll();
}

void frmMenus::EditMediaGroundConsts(bool startInCond) {
    if (menuType() != QLatin1String("M") || !commitCurrentRow()) {
        return;
    }
    const QModelIndex cur = m_view->currentIndex();
    const int row = cur.isValid() ? m_model->itemRow(cur.row()) : 0;
    const Description& d = curDesc();
    const bool newRow = m_editor.isAddRow(row) || row >= m_editor.itemCount();
    // A new medium starts from the default ground constants in the settings, an existing one from
    // its stored values.
    const float cond = newRow ? cfg().DGSig : d.MedCond(row + 1);
    const float diel = newRow ? cfg().DGEps : d.MedDielC(row + 1);
    float newCond = cond;
    float newDiel = diel;
    bool changed = false;
    bool cancelled = true;
    GetGroundConstants(cond, diel, newCond, newDiel, startInCond, changed, cancelled, this);
    // Accepting the dialog unchanged ends here for an existing medium, but for a new row it still
    // goes on and adds a medium with the defaults.
    if (cancelled || (!newRow && !changed)) {
        return;
    }
    // The values enter the row as typed cells; the row's commit stores them as one step.
    const GridLayout& l = m_editor.layout();
    for (const auto& [col, value] :
         {std::pair{l.CondCol, newCond}, std::pair{l.DielCol, newDiel}}) {
        // A new row gets both values. In an existing row only a cell that differs is rewritten:
        // going from 0.005 and 13 to 0.005 and 20 touches just the dielectric cell.
        if (newRow || CellNeedsUpdate(value, m_editor.value(row, col))) {
            m_editor.setCell(row, col, VVariant(FormatSigDigits(value, 6)));
        }
    }
    commitRow();
    m_model->refreshAll();
}

void frmMenus::ChangeUnits(bool retain) {
    if (menuType() != QLatin1String("G") || !commitCurrentRow()) {
        return;
    }
    const BoxHelpTopic help(VVariant(QStringLiteral("editing.html#other-menu")), false);
    if (retain &&
        MsgBox(QStringLiteral("This will change the units, but leave the numerical values the "
                              "same. The antenna will change size as a result of this "
                              "operation.\nAre you sure you want to do this?"),
               mb::YesNo | mb::Exclamation,
               QStringLiteral("Change Units, Retain Numbers")) != mb::Yes) {
        return;
    }
    const QString caller = QStringLiteral("frmWiresMenu/ItemChange(") +
                           (retain ? QStringLiteral("2)") : QStringLiteral("1)")) +
                           QStringLiteral("/ChangeUnits");
    m_env.WriteUndoTmp({1, 'G', 0, retain ? 33 : 32, 0, 0});
    Description& d = curDesc();
    // The old factors are read now because SetUnitFactors replaces them, and RescaleForUnits needs
    // them to work out the ratio to the new ones.
    const float oldLen = d.LenFactor;
    const float oldDia = d.DiaFactor;
    bool chosen = false;
    ChooseMMSetting(15, chosen);
    // Leaving the units choice without choosing returns before the factors, the dimensions or the
    // undo list are touched.
    if (!chosen) {
        return;
    }
    SetUnitFactors(d);
    // Retaining numbers changes the antenna: an end at 10 m becomes one at 10 ft, so connections,
    // lengths and view are all marked stale. The plain command does no rescaling here, and the
    // same 10 m end would read about 32.8 ft.
    if (retain) {
        RescaleForUnits(d, oldLen, oldDia);
        m_editor.marks().ConnStale = true;
        m_editor.marks().LengthsStale = true;
        m_editor.marks().ViewStale = true;
        m_editor.ChangeComplete(QStringLiteral("change units/retain #"), caller);
    } else {
        ::AddUndo(QStringLiteral("change units"), true, undokind::Units, 0, caller);
    }
    ApplyUnitsChange(true, true);
    // The columns are rebuilt before sizing because the window's width follows them. The number of
    // rows shown stays the same.
    rebuildColumns();
    sizeWindow(m_shownRows);
}

void frmMenus::buildOtherMenus(QMenu* other) {
    other->setObjectName(QStringLiteral("mnuOther"));
    // Opening the menu stores the pending row. The result is ignored here, so each command that
    // depends on it checks again and stops if the row is still invalid.
    connect(other, &QMenu::aboutToShow, this, [this] { UpdateEditedData(); });
    QAction* list = other->addAction(QStringLiteral("&Print/Save Wire List. . ."));
    list->setObjectName(QStringLiteral("mnuOtherPrintSaveWireList"));
    connect(list, &QAction::triggered, this, [this] {
        if (UpdateEditedData()) {
            ReportWireList();
        }
    });
    QMenu* import = other->addMenu(QStringLiteral("&Import Wires From ASCII File"));
    import->setObjectName(QStringLiteral("mnuOtherImport"));
    for (const bool replace : {false, true}) {
        QAction* a = import->addAction(replace ? QStringLiteral("&Replace Existing Wires. . .")
                                               : QStringLiteral("&Add to Existing Wires. . ."));
        a->setObjectName(replace ? QStringLiteral("mnuOtherImportReplace")
                                 : QStringLiteral("mnuOtherImportAdd"));
        connect(a, &QAction::triggered, this, [this, replace] {
            if (!UpdateEditedData()) {
                return;
            }
            m_env.WriteUndoTmp({1, 'G', 0, 30, 0, 0});
            bool cancel = false;
            RunImportWires(replace, cancel);
            // The grid is read again whether or not the import was cancelled.
            RefreshListWindow(false);
        });
    }
    other->addSeparator();
    QAction* units = other->addAction(QStringLiteral("Change &Units. . ."));
    units->setObjectName(QStringLiteral("mnuOtherChangeUnits"));
    connect(units, &QAction::triggered, this, [this] { ChangeUnits(false); });
    QAction* retain = other->addAction(QStringLiteral("Change Units, Retain Numbers. . ."));
    retain->setObjectName(QStringLiteral("mnuOtherChangeUnitsSameNumbers"));
    connect(retain, &QAction::triggered, this, [this] { ChangeUnits(true); });
    other->addSeparator();

    // The wire-end pop-up of the coordinate cells (never in the menu bar).
    auto* end = new QMenu(QStringLiteral("&End"), this);
    end->setObjectName(QStringLiteral("mnuEnd"));
    end->setProperty("helpContextId", 196);
    // The op goes into the undo record and the mode selects what ModifyWireEnd does. Multiply and
    // divide share mode 6 and are told apart by op 14, so renumbering the divide entry means
    // changing the comparison in the handler below as well.
    const struct {
        const char* name;
        const char* caption;
        int op;
        int mode;
    } ends[] = {{"mnuEndConnectEndTo", "&Connect End to. . .", 9, 1},
                {"mnuEndChangeCoordBy", "Change C&oord by. . .", 10, 7},
                {"mnuEndChangeLengthBy", "Change Length &by. . .", 11, 5},
                {"mnuEndChangeLengthTo", "Change Length &to. . .", 12, 4},
                {"mnuEndMultLen", "&Multiply Length by. . .", 13, 6},
                {"mnuEndDivideLen", "&Divide Length by. . .", 14, 6},
                {"mnuEndElevRotate", "&Elevation Rotate End. . .", 15, 3},
                {"mnuEndAzRotate", "&Azimuth Rotate End. . .", 16, 2}};
    for (const auto& e : ends) {
        QAction* a = end->addAction(QLatin1String(e.caption));
        a->setObjectName(QLatin1String(e.name));
        // The handler outlives this function while the table does not, so op and mode are captured
        // as copies and not through e.
        const int op = e.op;
        const int mode = e.mode;
        connect(a, &QAction::triggered, this, [this, op, mode] {
            if (!UpdateEditedData()) {
                return;
            }
            m_env.WriteUndoTmp({1, 'G', 0, op, 0, 0});
            bool cancel = true;
            ModifyWireEnd(mode, m_editor.groupModify(), m_editor.inhibitAutoCoordMatch(), op == 14,
                          cancel);
        });
    }
}

// Loads, L networks and sources share the code at the end and differ only in names and caption.
// The Media window builds its own menu, and only with the radials start option on and a second
// medium allowed. Other lists get no such menu.
void frmMenus::buildItemOtherMenu() {
    const QString m = menuType();
    const char* menuName = nullptr;
    const char* name = nullptr;
    QString caption;
    if (m == QLatin1String("L")) {
        menuName = "mnuLoadsOther";
        name = "mnuLoadsOtherLoadType";
        caption = QStringLiteral("Change Load &Type. . .");
    } else if (m == QLatin1String("LN")) {
        menuName = "mnuLNetOther";
        name = "mnuLNetOtherChangeType";
        caption = QStringLiteral("Change L Network &Type");
    } else if (m == QLatin1String("S")) {
        menuName = "mnuSourcesOther";
        name = "mnuSourcesOtherSourceType";
        caption = QStringLiteral("Change Source &Type");
    } else if (m == QLatin1String("M") && startOptions().NECRadials &&
               !m_env.NoSecondMediumAllowed()) {
        QMenu* other = m_menuBar->addMenu(QStringLiteral("&Other"));
        other->setObjectName(QStringLiteral("mnuMediaOther"));
        QAction* radials = other->addAction(QStringLiteral("NEC &Radials. . ."));
        radials->setObjectName(QStringLiteral("mnuMediaOtherRadials"));
        // Whether the radial ground is in use can change while the window stays open, so the
        // command's state is worked out at each opening, after the pending row was stored.
        connect(other, &QMenu::aboutToShow, this, [this, radials] {
            UpdateEditedData();
            radials->setEnabled(NECRadialGndInUse());
        });
        connect(radials, &QAction::triggered, this, [this] { EditNECRadials(); });
        return;
    } else {
        return;
    }
    QMenu* other = m_menuBar->addMenu(QStringLiteral("&Other"));
    other->setObjectName(QLatin1String(menuName));
    connect(other, &QMenu::aboutToShow, this, [this] { UpdateEditedData(); });
    QAction* a = other->addAction(caption);
    a->setObjectName(QLatin1String(name));
    const bool sources = m == QLatin1String("S");
    // The mode -1 makes the sources command a toggle between sources and plane wave.
    connect(a, &QAction::triggered, this, [this, sources] {
        if (sources) {
            SetPlaneWaveMode(-1);
        } else {
            ChangeZValueType();
        }
    });
}

// Asks for the new form, warns or asks how to arrange the parts where the conversion needs it,
// then switches the type letter and converts all items. Nothing in the description changes until
// the loop is left by an accepted choice.
void frmMenus::ChangeZValueType() {
    const QString m = menuType();
    const bool loads = m == QLatin1String("L");
    if ((!loads && m != QLatin1String("LN")) || !UpdateEditedData()) {
        return;
    }
    // Loads and L networks both record 'L' here; the 'N' beside it tells the L networks apart.
    m_env.WriteUndoTmp({1, 'L', loads ? 0 : 'N', 42, 0, 0});
    Description& d = curDesc();
    DescRec& rec = d.DescRecord;
    // A copy, because the letter in the record is overwritten before the conversion, which needs
    // both the old and the new form.
    const QString current = (loads ? rec.LoadTypeLetter : rec.LNetTypeLetter).text();
    const int count = loads ? rec.NLoads : rec.NLNets;
    const QString boxTitle = loads ? QStringLiteral("Load Type") : QStringLiteral("L Network Type");
    const QString kind = loads ? QStringLiteral("load") : QStringLiteral("L network");
    const QString letters = DescFieldLetters(QStringLiteral("D"), QStringLiteral("LoadTypeLetter"));
    ChoiceRequest req;
    req.title = QStringLiteral("Change ") + boxTitle;
    req.captions = {QStringLiteral("R + j &X"), QStringLiteral("&RLC")};
    if (loads) {
        req.captions << QStringLiteral("&Laplace");
    }
    // The box opens on the likely target and not on the present form: "Z" suggests "R" and the
    // reverse, while another letter suggests itself.
    const QString pre = current == QLatin1String("Z")   ? QStringLiteral("R")
                        : current == QLatin1String("R") ? QStringLiteral("Z")
                                                        : current;
    // Choices count from 1, so a letter at index 1 is choice 2. A letter that is not found gives
    // -1 + 1 = 0 and is raised to the first choice. The order of letters has to agree with that of
    // the captions.
    req.selected = std::max(1, static_cast<int>(letters.indexOf(pre)) + 1);
    const QStringList p = SplitAtPlaceholders(MessageText(327));
    // A message with fewer placeholders than expected yields empty parts instead of an index past
    // the end of the list.
    auto part = [&p](int i) { return i < p.size() ? p[i] : QString(); };
    req.prompt = part(0) + kind + part(1);
    if (count > 0) {
        req.prompt += part(2) + kind + QLatin1Char('s') + part(3);
    }
    QString chosen;
    // Stays empty unless the series or parallel question was asked and answered.
    QString arrangement;
    // Declining the warning or the arrangement question leads back to the choice box. Cancelling
    // that box, or picking the present form, leaves the method with nothing changed.
    for (;;) {
        ChoiceResult res;
        if (!dialogs().getChoice(req, res)) {
            return;
        }
        chosen = letters.mid(std::clamp(res.selected, 1, 3) - 1, 1);
        if (chosen == current) {
            return;
        }
        if (count == 0) {
            break;
        }
        const int msg = ZTypeConvMsg(current, chosen);
        // The value -1 stands for a conversion that needs the series or parallel question; other
        // values are the number of the warning to show.
        if (msg == -1) {
            arrangement = AskSeriesOrParallel(true, false);
            if (!arrangement.isEmpty()) {
                break;
            }
            continue;
        }
        const ZTables tables = loads ? ZTables::loads(d) : ZTables::lnets(d);
        // With the present form "R" and only zero values in the items, the warning is skipped.
        if (current == QLatin1String("R") && !AnyNonZeroValues(1, count, tables)) {
            break;
        }
        const QStringList w = SplitAtPlaceholders(MessageText(msg));
        const QString warning = (w.size() > 2 ? w[2] : QString()) + kind + QLatin1Char('s') +
                                (w.size() > 3 ? w[3] : QString());
        if (MsgBox(warning, mb::OKCancel | mb::Exclamation, boxTitle) == mb::OK) {
            break;
        }
    }
    (loads ? rec.LoadTypeLetter : rec.LNetTypeLetter) = chosen;
    if (count == 0) {
        // Nothing to convert: the window shows the new form's columns, no undo step.
        m_env.ReopenObjWindows(-1);
        return;
    }
    if (loads) {
        ConvertLoadValues(current, chosen, 1, count, arrangement);
    } else {
        ConvertLNetValues(current, chosen, 1, count, arrangement);
    }
    ChangeCompleteSub(
        m, loads ? QStringLiteral("change load type") : QStringLiteral("change L ntwk type"), -1,
        {}, 0, 0, true, true, true, false, true, 0, false);
}

void frmMenus::SetPlaneWaveMode(int mode) {
    if (menuType() != QLatin1String("S") || !UpdateEditedData()) {
        return;
    }
    m_env.WriteUndoTmp({1, 'S', 0, 43, 0, 0});
    Description& d = curDesc();
    // The switch goes to the plane wave from anything but 1: kind 1 gives 0, and 0 gives 1.
    if (mode == -1) {
        mode = d.SourceKind != 1 ? 1 : 0;
    }
    d.SourceKind = mode;
    shell().EnableSourceButtons(mode);
    const DescRec& rec = d.DescRecord;
    // Has to follow the assignment above, since it is given the new source kind.
    GainUnitTextRef(rec.RefLevel, d.SourceKind, rec.FieldsToPlot);
    ChangeCompleteSub(QStringLiteral("S"), QStringLiteral("change source type"), -1, {}, 0, 0, true,
                      true, true, false, true, 0, false);
}

void frmMenus::EditNECRadials() {
    if (menuType() != QLatin1String("M") || !UpdateEditedData()) {
        return;
    }
    m_env.WriteUndoTmp({1, 'M', 0, 44, 0, 0});
    Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    InputsSpec spec;
    spec.title = QStringLiteral("NEC Radials");
    spec.prompt = QStringLiteral("Select number and diameter for NEC radial model.");
    spec.helpId = 156;
    InputItem count;
    count.label = QStringLiteral("Number");
    count.value = VVariant(rec.NRadials);
    count.dataType = QualDataType::Int32;
    // Zero is accepted as a number of radials; negative numbers are not.
    count.rule = QualBoundCode::NonNegative;
    InputItem dia;
    dia.label = QStringLiteral("Dia (") + d.DiaUnitText + QLatin1Char(')');
    dia.value = VVariant(FormatWireDia(rec.RadialDia, rec.RadialGauge, false));
    dia.dataType = 8;  // a wire diameter or "#" and a gauge
    spec.items = {count, dia};
    bool changed = false;
    // Both a cancelled box and one accepted without a change leave before anything is stored, so
    // no empty undo step arises.
    if (!GetInputs(spec, changed) || !changed) {
        return;
    }
    // The entries are read back by position: item 0 is the number and item 1 the diameter, in the
    // order in which they were put into spec.items.
    StoreNECRadials(d, static_cast<int32_t>(spec.items[0].value.toDouble()),
                    spec.items[1].value.isNumeric() ? spec.items[1].value.toDouble() : 0.0);
    NECRadialsChanged();
    ::AddUndo(QStringLiteral("change NEC radials"), true, undokind::NECRadials, 0,
              QStringLiteral("GetRadials"));
}

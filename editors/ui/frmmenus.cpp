#include "editors/ui/frmmenus.h"

#include "app/startoptions.h"
#include "calc/steppeddia.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helpcaller.h"
#include "common/helperlib.h"
#include "common/notavailable.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/ui/ctlhelpers.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "common/ui/qtdialogport.h"
#include "common/vberror.h"
#include "editors/celltexts.h"
#include "editors/editorstate.h"
#include "editors/rowcommands.h"
#include "files/ui/undomenus.h"
#include "files/undo.h"
#include "geometry/geomframe.h"
#include "geometry/loops.h"
#include "geometry/movewires.h"
#include "geometry/rotatewires.h"
#include "geometry/scalewires.h"
#include "geometry/splitwires.h"
#include "geometry/taperseg.h"
#include "geometry/wirecopies.h"
#include "model/reporttexts.h"
#include "model/ui/frmwireinfo.h"
#include "model/upkeep.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int kInsulBit = 1;
constexpr int kLossBit = 2;
// Both automatic segmentation items send operation 18; these stand for them in the menu.
constexpr int kAutoSegConservative = 18;
constexpr int kAutoSegMinimum = 1018;

int maxShownRows() {
    return std::max(1, startOptions().MaxSLTRows);
}

}  // namespace

frmMenus::frmMenus(const QString& menuType, GridEnvironment& env, QWidget* parent)
    : QWidget(parent, Qt::Window), m_editor(menuType, env), m_env(env) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The window restores its own place and sizes itself in whole rows.
    KeepOwnPlacement(this);
    m_editor.rebuild(layoutOptions(), measure());
    m_model = std::make_unique<ItemGridModel>(m_editor);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_menuBar = new QMenuBar(this);
    box->setMenuBar(m_menuBar);
    if (menuType == QLatin1String("G") || menuType == QLatin1String("C")) {
        buildWiresCheckBoxes();
        box->addWidget(m_checkRow);
    }
    m_view = new ItemGridView(*m_model, this);
    box->addWidget(m_view);
    ItemGridHooks hooks;
    hooks.canLeave = [this](const QModelIndex& from, const QModelIndex& to) {
        return canLeave(from, to);
    };
    hooks.enterPressed = [this] { enterPressed(); };
    hooks.escapePressed = [this](bool inEditor) { escapePressed(inEditor); };
    hooks.deletePressed = [this] { ItemChange(itemop::Delete); };
    hooks.rightClicked = [this](const QModelIndex& at) { rightClicked(at); };
    hooks.selectionChanged = [this] { EnableItemMenus(); };
    hooks.rightSelector = [this](int row) {
        // The wire's data while the button is held.
        if (this->menuType() == QLatin1String("G") && row >= 0 && row < m_editor.itemCount()) {
            ShowWireInfo(row + 1, true);
        }
    };
    // The wire-loss type is set by the loss dialog: its cell leads to the resistivity.
    hooks.lockedCellTarget = [this](int absCol) {
        const GridLayout& l = m_editor.layout();
        return this->menuType() == QLatin1String("G") && l.LossCol >= 0 && absCol == l.LossCol + 2
                   ? l.LossCol
                   : -1;
    };
    m_view->setHooks(hooks);
    m_model->setEditGate([this](int row) { return allowEditOf(row); });
    buildMenus();
    // A menu whose item has no place of its own opens the section on that kind of menu.
    for (QAction* a : m_menuBar->actions()) {
        if (!a->menu() || a->property("helpContextId").isValid()) {
            continue;
        }
        const QString title = a->text().remove(QLatin1Char('&'));
        a->setProperty("helpTopic",
                       title == QLatin1String("Create") ? QStringLiteral("wiretools.html#create")
                       : title == QLatin1String("Edit") ? QStringLiteral("editing.html#rows")
                       : title == QLatin1String("Other")
                           ? QStringLiteral("editing.html#other-menu")
                           : QStringLiteral("editing.html#item-menu"));
    }
}

frmMenus::~frmMenus() = default;

GridLayoutOptions frmMenus::layoutOptions() const {
    GridLayoutOptions o;
    const int32_t flags = settingsGlobals().Flags1;
    o.insulShown = BitIsSet(flags, kInsulBit) && !m_env.NoInsulationAllowed();
    o.lossShown = BitIsSet(flags, kLossBit);
    o.nec5Engine = engineState().CurCEIsNEC5;
    o.bearingOn = cfg().Bear;
    o.powerSet = cfg().Pwr != 0.0f;
    o.noSecondMedium = m_env.NoSecondMediumAllowed();
    return o;
}

TextMeasure frmMenus::measure() const {
    const QFontMetrics fm(font());
    const double tpp = twipsPerPixel(this);
    return [fm, tpp](const QString& s) {
        return static_cast<int32_t>(std::lround(fm.horizontalAdvance(s) * tpp));
    };
}

void frmMenus::undoRedo(bool undo) {
    if (RefusedWhileRequestRuns(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"))) {
        return;
    }
    if (m_undoBlocked || !UpdateEditedData()) {
        return;
    }
    const QString caller =
        QStringLiteral("frmMenus(") + menuType() +
        (undo ? QStringLiteral(").mnuEditUndo_Click") : QStringLiteral(").mnuEditRedo_Click"));
    if (CanUndoRedo(!undo)) {
        UndoRedo(undo ? QStringLiteral("U") : QStringLiteral("R"), caller);
    }
}

void frmMenus::ItemChange(int op) {
    // The row being edited is stored first; an invalid row ends the command before anything.
    if (!UpdateEditedData() || menuType() == QLatin1String("C")) {
        return;
    }
    const int first = firstShownRow();
    const QModelIndex cur = m_view->currentIndex();
    int row = cur.isValid() ? m_model->itemRow(cur.row()) : 0;
    const int col = cur.isValid() ? cur.column() : 1;
    bool done = false;
    if (op >= itemop::Add && op <= itemop::MoveInList) {
        done = RunRowCommand(op, m_editor, m_env, selectedRows());
    } else {
        m_env.WriteUndoTmp({1, 'G', 0, op == kAutoSegMinimum ? kAutoSegConservative : op, 0, 0});
        done = runWireTool(op);
    }
    if (!done) {
        return;
    }
    // The rotation and copies offered again name wires by number; once the list itself changed
    // those numbers point at other wires.
    if (op >= itemop::Add && op <= itemop::MoveInList && menuType() == QLatin1String("G")) {
        ForgetRotateParams();
        ForgetReplicateParams();
    }
    // The row the command left current (Taper Segs: the wire after the new ones).
    const QModelIndex after = m_view->currentIndex();
    if (after.isValid()) {
        row = m_model->itemRow(after.row());
    }
    // A command that changed the list ends Group Modify.
    endGroupModify(false);
    m_view->clearSelection();
    m_editor.recount();
    applyLocks();
    m_model->rebuildColumns();
    m_view->applyColumns(twipsPerPixel(this) / m_widthScale);
    fitToList();
    const int rows = m_editor.rowCount();
    if (rows > 0) {
        m_view->scrollTo(m_model->indexOf(std::clamp(first, 0, rows - 1), 0),
                         QAbstractItemView::PositionAtTop);
        m_view->setCurrentIndex(
            m_model->index(std::clamp(row, 0, rows - 1) * m_model->levels(), col));
    }
    m_view->setFocus();
}

// The wire tools: each asks, changes the wires and completes the change with its undo step.
bool frmMenus::runWireTool(int op) {
    bool cancel = true;
    switch (op) {
        case itemop::Stack:
        case itemop::ChangeHeightBy: {
            RowOpParams p;
            if (!GetRowOpParams(op, m_editor, p, selectedRows())) {
                return false;
            }
            const bool stack = op == itemop::Stack;
            bool copyAttached = stack;
            MoveWires(p.workRows, stack, p.count,
                      stack ? QStringLiteral("stack wires") : QStringLiteral("change height"), 0, 0,
                      p.value, stack ? p.position : 0, copyAttached, true);
            return true;
        }
        case 19:
        case 23:
            RunMoveWires(op == 19, cancel);
            return !cancel;
        case 25:
        case 26:
        case 27:
            RunReplicateOrReflect(op - 24, cancel);
            return !cancel;
        case kAutoSegConservative:
        case kAutoSegMinimum: {
            bool nothingChanged = true;
            RunAutoSeg(op == kAutoSegConservative, false, false, nothingChanged,
                       QStringLiteral("frmMenus(G).ItemChange"));
            return !nothingChanged;
        }
        case 24:
            RunRotateWires(cancel);
            return !cancel;
        case 28:
            RunScaleWires(cancel);
            return !cancel;
        case 20:
            RunChangeLoopSize(cancel);
            return !cancel;
        case 22:
            RunTaperSegs(cancel);
            return !cancel;
        case itemop::Split:
            // A split of one-segment wires into one wire per segment is refused and asked again.
            for (;;) {
                RowOpParams p;
                if (!GetRowOpParams(op, m_editor, p, selectedRows())) {
                    return false;
                }
                if (SplitWiresCommand(p.workRows, static_cast<int>(p.value))) {
                    return true;
                }
            }
        case structcode::Radials:
        case structcode::Helix:
        case structcode::Loop:
        case structcode::WireGrid:
        case structcode::Meander:
        case structcode::Catenary:
            RunCreateStructure(op, cancel);
            return !cancel;
        default:
            break;
    }
    NotAvailable(QStringLiteral("The wire operation ") + QString::number(op),
                 QStringLiteral("frmMenus(") + menuType() + QLatin1Char(')'));
    return false;
}

void frmMenus::showBoundaryChecks() {
    if (m_radialAction && m_linearAction) {
        const bool linear = curDesc().DescRecord.BoundaryLetter.text() == QLatin1String("X");
        m_linearAction->setChecked(linear);
        m_radialAction->setChecked(!linear);
    }
}

// The Media window's boundary between the two media: radial ("R") or linear ("X").
void frmMenus::ChangeBoundaryType(const QString& letter) {
    Description& d = curDesc();
    const bool same = d.DescRecord.BoundaryLetter.text() == letter;
    if (same || !UpdateEditedData()) {
        showBoundaryChecks();
        return;
    }
    m_env.WriteUndoTmp({1, 'M', 0, 41, 0, 0});
    d.DescRecord.BoundaryLetter = letter;
    MarkDescChanged(4, true);
    CloseStalePlots(viewaction::None, true, false);
    shell().UpdateCCRow(13);
    UpdateResultWindow(reportkind::DescListing);
    BoundaryTypeChanged();
    ::AddUndo(QStringLiteral("change med. boundary type"), true, undokind::Boundary, 0,
              QStringLiteral("ChangeBoundaryType/frmMenus(M).ChangeComplete"));
}

void frmMenus::BoundaryTypeChanged() {
    if (menuType() != QLatin1String("M") || m_editor.hasPending()) {
        return;
    }
    // The boundary-coordinate group is captioned by the letter.
    rebuildColumns();
    sizeWindow(m_shownRows);
    showBoundaryChecks();
}

void frmMenus::buildEditMenu() {
    QMenu* edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    QAction* undo = edit->addAction(QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("mnuEditUndo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = edit->addAction(QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("mnuEditRedo"));
    redo->setShortcuts(QKeySequence::Redo);
    // An invalid pending row blocks Redo as well as Undo: either would replace the description
    // under the row the user is still editing.
    connect(edit, &QMenu::aboutToShow, this, [this] {
        m_undoBlocked = !UpdateEditedData();
        if (!m_undoBlocked) {
            SetUndoMenus(this);
        }
    });
    // A key is checked against the pending row as it is when pressed, not as the menu last found
    // it: a row corrected since then no longer blocks the keys.
    KeepKeysCurrent(this, [this] {
        m_undoBlocked = false;
        SetUndoMenus(this);
    });
    connect(undo, &QAction::triggered, this, [this] { undoRedo(true); });
    connect(redo, &QAction::triggered, this, [this] { undoRedo(false); });
}

void frmMenus::buildMenus() {
    const QString m = menuType();
    if (m == QLatin1String("G") || m == QLatin1String("C")) {
        // The two views of the wires: the switch closes this window, so it runs afterwards.
        const bool toWires = m == QLatin1String("C");
        QMenu* other = m_menuBar->addMenu(QStringLiteral("&Other"));
        if (!toWires) {
            buildOtherMenus(other);
        }
        m_sdcAction = other->addAction(QStringLiteral("Show Stepped Dia &Correction"));
        m_sdcAction->setCheckable(true);
        m_sdcAction->setChecked(toWires);
        m_sdcAction->setEnabled(toWires || IsSDCOn());
        connect(m_sdcAction, &QAction::triggered, this, [this, toWires] {
            if (!toWires && !UpdateEditedData()) {
                m_sdcAction->setChecked(false);
                return;
            }
            QTimer::singleShot(0, qApp, [toWires] { ShowSDCInfo(toWires); });
        });
        if (toWires) {
            buildEditMenu();
            return;
        }
    }
    const QString noun = m_editor.texts().itemName;
    const bool media = m == QLatin1String("M");
    const bool plane = m == QLatin1String("S") && curDesc().SourceKind == 1;
    const bool oneMedium = media && m_env.NoSecondMediumAllowed();
    if (!plane && !oneMedium) {
        QMenu* item = m_menuBar->addMenu(QLatin1Char('&') + noun);
        item->setObjectName(QStringLiteral("mnuItem"));
        auto add = [&](const char* name, const QString& caption, int op) {
            QAction* a = item->addAction(caption);
            a->setObjectName(QLatin1String(name));
            connect(a, &QAction::triggered, this, [this, op] { ItemChange(op); });
            return a;
        };
        add("mnuItemAdd", QStringLiteral("&Add. . ."), itemop::Add);
        m_deleteAction = add("mnuItemDelete", QStringLiteral("&Delete. . ."), itemop::Delete);
        if (!media && m != QLatin1String("G")) {
            add("mnuItemCopy", QStringLiteral("&Copy. . ."), itemop::Copy);
        }
        if (!media) {
            add("mnuItemMoveInList",
                QStringLiteral("&Move ") + noun + QStringLiteral("(s) in List. . ."),
                itemop::MoveInList);
            m_groupAction = item->addAction(QStringLiteral("Group M&odify. . ."));
            m_groupAction->setObjectName(QStringLiteral("mnuItemGroupModify"));
            m_groupAction->setCheckable(true);
            connect(m_groupAction, &QAction::triggered, this, [this](bool on) { GroupModify(on); });
        }
        if (m == QLatin1String("G")) {
            buildWireItems(item);
        }
        if (media) {
            item->addSeparator();
            QMenu* bound = item->addMenu(QStringLiteral("&Boundary Type. . ."));
            bound->setObjectName(QStringLiteral("mnuItemBoundaryType"));
            m_radialAction = bound->addAction(QStringLiteral("&Radial"));
            m_radialAction->setObjectName(QStringLiteral("mnuItemBoundaryTypeRadial"));
            m_linearAction = bound->addAction(QStringLiteral("&Linear"));
            m_linearAction->setObjectName(QStringLiteral("mnuItemBoundaryTypeLinear"));
            for (QAction* a : {m_radialAction, m_linearAction}) {
                a->setCheckable(true);
                const QString letter =
                    a == m_linearAction ? QStringLiteral("X") : QStringLiteral("R");
                connect(a, &QAction::triggered, this,
                        [this, letter] { ChangeBoundaryType(letter); });
            }
            showBoundaryChecks();
        }
        // Opening the menu stores the pending row; a list of one wire or medium keeps it.
        connect(item, &QMenu::aboutToShow, this, [this, m] {
            if (!UpdateEditedData()) {
                return;
            }
            if (m_deleteAction && (m == QLatin1String("G") || m == QLatin1String("M"))) {
                m_deleteAction->setEnabled(m_editor.itemCount() > 1);
            }
            showBoundaryChecks();
            EnableItemMenus();
        });
    }
    buildEditMenu();
    buildItemOtherMenu();
    if (m == QLatin1String("G")) {
        QMenu* create = m_menuBar->addMenu(QStringLiteral("&Create"));
        create->setObjectName(QStringLiteral("mnuCreate"));
        connect(create, &QMenu::aboutToShow, this, [this] { UpdateEditedData(); });
        const struct {
            const char* name;
            const char* caption;
            int op;
            int helpId;
        } tools[] = {{"mnuCreateCatenary", "&Catenary. . .", 40, 25},
                     {"mnuCreateHelix", "&Helix. . .", 36, 69},
                     {"mnuCreateLoop", "&Loop. . .", 37, 93},
                     {"mnuCreateRadials", "&Radials. . .", 35, 127},
                     {"mnuCreateWireGrid", "&Wire Grid. . .", 38, 197},
                     {"mnuCreateMeander", "&Meander Line. . .", 39, 96}};
        for (const auto& t : tools) {
            QAction* a = create->addAction(QLatin1String(t.caption));
            a->setObjectName(QLatin1String(t.name));
            a->setProperty("helpContextId", t.helpId);
            const int op = t.op;
            connect(a, &QAction::triggered, this, [this, op] { ItemChange(op); });
        }
    }
}

// The Wires window's own commands on its wires.
void frmMenus::buildWireItems(QMenu* item) {
    auto add = [&](QMenu* menu, const char* name, const char* caption, int op,
                   const char* topic = "wiretools.html#transform") {
        QAction* a = menu->addAction(QLatin1String(caption));
        a->setObjectName(QLatin1String(name));
        a->setProperty("helpTopic", QLatin1String(topic));
        connect(a, &QAction::triggered, this, [this, op] { ItemChange(op); });
    };
    item->addSeparator();
    QMenu* seg = item->addMenu(QStringLiteral("Auto &Seg"));
    seg->setObjectName(QStringLiteral("mnuItemAutoSeg"));
    seg->menuAction()->setProperty("helpContextId", 21);
    add(seg, "mnuItemAutoSegConservative", "&Conservative", kAutoSegConservative,
        "wires.html#autoseg");
    add(seg, "mnuItemAutoSegMinimum", "&Minimum Recommended", kAutoSegMinimum,
        "wires.html#autoseg");
    add(item, "mnuItemChangeHeightBy", "Change &Height by. . .", itemop::ChangeHeightBy);
    add(item, "mnuItemChangeLoopSize", "Change &Loop Size. . .", 20, "wiretools.html#loop-size");
    add(item, "mnuItemCopyWires", "&Copy Wires. . .", 19);
    add(item, "mnuItemMoveWiresXYZ", "Move Wires &XYZ. . .", 23);
    add(item, "mnuItemRotateWires", "Rotate &Wires. . .", 24);
    add(item, "mnuItemScale", "Scale W&ires. . .", 28);
    add(item, "mnuItemSplitWires", "S&plit Wires. . .", 29);
    add(item, "mnuItemStack", "Stac&k. . .", itemop::Stack);
    add(item, "mnuItemTaperSegs", "&Taper Segs. . .", 22, "wiretools.html#taper");
    // Rows made by tapering keep their colour until the user clears the marks.
    QAction* resetTapered = item->addAction(QStringLiteral("&Reset Tapered Color"));
    resetTapered->setObjectName(QStringLiteral("mnuItemResetTaperedColor"));
    connect(resetTapered, &QAction::triggered, this, [this] {
        Description& d = curDesc();
        for (int w = 1; w <= d.DescRecord.NWires; ++w) {
            d.WireStatus(w) &= ~wirestatus::Mark;
        }
        m_model->refreshAll();
    });
    item->addSeparator();
    add(item, "mnuItemMakeMultCopies", "Make M&ultiple Copies. . .", 25);
    add(item, "mnuItemReflect", "Re&flect Wires. . .", 27);
    add(item, "mnuItemMakeCyl", "Make C&ylindrical Struct. . .", 26);
}

void frmMenus::buildWiresCheckBoxes() {
    m_checkRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_checkRow);
    row->setContentsMargins(8, 6, 8, 6);
    const bool wires = menuType() == QLatin1String("G");
    m_chkCoordEntryMode = new QCheckBox(QStringLiteral("Coord E&ntry Mode"), m_checkRow);
    m_chkPresCon = new QCheckBox(QStringLiteral("&Preserve Connections"), m_checkRow);
    m_chkWireInsul = new QCheckBox(QStringLiteral("Show Wire Insulation"), m_checkRow);
    m_chkWireLoss = new QCheckBox(QStringLiteral("Show Loss"), m_checkRow);
    for (QCheckBox* b : {m_chkCoordEntryMode, m_chkPresCon, m_chkWireInsul, m_chkWireLoss}) {
        row->addWidget(b);
    }
    row->addStretch(1);
    m_chkCoordEntryMode->setVisible(wires);
    m_chkPresCon->setVisible(wires);
    m_chkPresCon->setChecked(editorState().PresConnWires);
    const int32_t flags = settingsGlobals().Flags1;
    m_chkWireInsul->setVisible(!m_env.NoInsulationAllowed());
    m_chkWireInsul->setChecked(BitIsSet(flags, kInsulBit) && !m_env.NoInsulationAllowed());
    m_chkWireLoss->setChecked(BitIsSet(flags, kLossBit));
    m_chkWireLoss->setEnabled(wires);
    m_chkWireInsul->setEnabled(wires);
    connect(m_chkPresCon, &QCheckBox::toggled, this,
            [](bool on) { editorState().PresConnWires = on; });
    connect(m_chkCoordEntryMode, &QCheckBox::toggled, this, [this](bool on) {
        applyLocks();
        m_model->refreshAll();
        if (on) {
            const QModelIndex cur = m_view->currentIndex();
            const int row = cur.isValid() ? m_model->itemRow(cur.row()) : 0;
            m_view->setCurrentIndex(m_model->indexOf(row, m_editor.layout().EndCol[1]));
            m_view->setFocus();
        }
    });
    connect(m_chkWireInsul, &QCheckBox::toggled, this,
            [this] { toggleWireColumns(m_chkWireInsul, kInsulBit); });
    connect(m_chkWireLoss, &QCheckBox::toggled, this,
            [this] { toggleWireColumns(m_chkWireLoss, kLossBit); });
}

// Coordinate entry mode locks every column after the end-2 group; the wire-loss type column
// stays locked in any case. The plane wave's axial ratio is locked for linear polarisation.
void frmMenus::applyLocks() {
    GridLayout& l = m_editor.layout();
    if (menuType() == QLatin1String("G")) {
        const bool coordOnly = m_chkCoordEntryMode && m_chkCoordEntryMode->isChecked();
        const int32_t first = l.EndCol[2] + 4;
        for (int32_t c = first; c <= l.LastCol; ++c) {
            GridColumn* col = l.column(c);
            const bool lossType = l.LossCol >= 0 && c == l.LossCol + 2;
            col->locked = coordOnly || lossType;
            col->styleSet = coordOnly ? QStringLiteral("Locked") : QString();
        }
    } else if (menuType() == QLatin1String("S") && curDesc().SourceKind == 1) {
        GridColumn* axial = l.column(6);
        const bool linear = curDesc().PlaneWave(1) == 1.0f;
        if (axial) {
            axial->locked = linear;
            axial->styleSet = linear ? QStringLiteral("Blank") : QString();
        }
    }
}

void frmMenus::rebuildColumns() {
    // Measured again in the window's own font; sizeWindow narrows it again when needed.
    if (m_widthScale != 1.0) {
        m_widthScale = 1.0;
        setFont(QApplication::font());
        m_view->setFont(QApplication::font());
        m_view->horizontalHeader()->setFont(QApplication::font());
        m_view->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
    }
    m_editor.rebuild(layoutOptions(), measure());
    applyLocks();
    m_model->rebuildColumns();
    m_view->applyColumns(twipsPerPixel(this));
}

int frmMenus::topHeight() const {
    int h = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    if (m_checkRow) {
        h += m_checkRow->sizeHint().height();
    }
    return h;
}

int frmMenus::gridHeightForRows(int rows) const {
    return m_view->headerHeightPixels() + rows * m_model->levels() * m_view->rowHeightPixels() +
           2 * m_view->frameWidth();
}

void frmMenus::sizeWindow(int rows) {
    m_sizing = true;
    // Any new size drops a maximised window to normal: the user's maximised window is sized as
    // it stands when normal, and maximised again.
    const bool maximised = isVisible() && windowState().testFlag(Qt::WindowMaximized);
    if (maximised) {
        const QRect normal = normalGeometry();
        setWindowState(windowState() & ~Qt::WindowMaximized);
        if (normal.isValid()) {
            setGeometry(normal);
        }
    }
    const QRect screen =
        this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
    int width = m_view->gridWidthPixels();
    const int limit = static_cast<int>(std::lround(screen.width() * 0.98));
    if (width > limit && m_widthScale == 1.0) {
        // Too wide for the screen: a smaller Arial font and narrower groups.
        m_widthScale = static_cast<double>(limit) / width;
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(std::max(5.0, font().pointSizeF() * m_widthScale));
        setFont(f);
        m_view->setFont(f);
        m_view->horizontalHeader()->setFont(f);
        m_view->verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
        m_view->applyColumns(twipsPerPixel(this) / m_widthScale);
        width = std::min(m_view->gridWidthPixels(), limit);
    }
    m_shownRows = std::max(1, rows);
    const int top = topHeight();
    // Rows the user gave the window stay when the list is shorter (another description).
    const int all = gridHeightForRows(std::max(m_editor.rowCount(), m_shownRows));
    const int maxH = std::min(top + all, screen.height() - 40);
    const int minH = top + gridHeightForRows(1);
    setFixedWidth(width);
    setMinimumHeight(std::min(minH, maxH));
    setMaximumHeight(std::max(maxH, minH));
    resize(width, std::clamp(top + gridHeightForRows(m_shownRows), minH, std::max(maxH, minH)));
    // Grown by a change of the list (a wider column, a scroll bar), the window stays whole on
    // the screen.
    if (isVisible()) {
        KeepWholeOnScreen(this);
    }
    if (maximised) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    m_sizing = false;
}

// Added rows grow the window up to the row limit, as when it opens; a shorter list shrinks it,
// so that no empty grid stays below the add-new row.
void frmMenus::fitToList() {
    const int rows = m_editor.itemCount() + 1;
    const int grown = std::max(m_shownRows, std::min(rows, maxShownRows()));
    sizeWindow(std::min(rows, grown));
}

void frmMenus::ShowForm() {
    const MenuTypeTexts& t = m_editor.texts();
    setWindowTitle(AddInstanceSuffix(t.caption));
    setObjectName(t.windowName);
    setProperty("helpContextId", t.helpId);
    if (m_chkCoordEntryMode) {
        m_chkCoordEntryMode->setChecked(false);
    }
    applyLocks();
    m_model->rebuildColumns();
    m_view->applyColumns(twipsPerPixel(this));
    sizeWindow(std::min(m_editor.itemCount() + 1, maxShownRows()));
    restorePlacement();
    show();
    m_view->setFocus();
    if (m_model->rowCount() > 0) {
        const int firstEditable = menuType() == QLatin1String("C") ? 0 : 1;
        m_view->setCurrentIndex(
            m_model->index(0, std::min(firstEditable, m_model->columnCount() - 1)));
    }
}

// The window comes back where the user left it and with as many rows as the user gave it, kept
// on the monitors and offset per instance; without a stored place, or with a height that only
// followed an earlier list, it has the rows of its list. The height is always whole rows of this
// list's grid: a stored height in pixels would cut rows when the grid's columns or scroll bars
// differ.
void frmMenus::restorePlacement() {
    const QString name = m_editor.texts().windowName;
    const FormPlacement stored = RestoreFormPos(this, name, false, 3);
    m_userRows = 0;
    if (stored.found && stored.extra && *stored.extra > 0) {
        sizeWindow(
            rowsForHeight(static_cast<int>(std::lround(stored.height / twipsPerPixel(this)))));
        m_userRows = m_shownRows;
    }
    const FormPlacement p = RestoreFormPos(this, name, false, 2);
    if (p.state == 2) {
        MaximiseOnceShown(this);
    }
}

int frmMenus::rowsForHeight(int windowHeight) const {
    const int per = std::max(1, m_model->levels() * m_view->rowHeightPixels());
    const int body = windowHeight - topHeight() - gridHeightForRows(0);
    return std::max(1, (body + per / 2) / per);
}

int frmMenus::firstShownRow() const {
    const int viewRow = m_view->rowAt(0);
    return viewRow < 0 ? 0 : m_model->itemRow(viewRow);
}

void frmMenus::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_sizing || !isVisible()) {
        return;
    }
    // A drag leaves a whole number of rows in view. The rows of a maximised window are the
    // window manager's; those of its normal size stay for when it is restored.
    QTimer::singleShot(0, this, [this] {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            return;
        }
        const int rows = rowsForHeight(height());
        const int wanted = topHeight() + gridHeightForRows(rows);
        m_shownRows = rows;
        m_userRows = rows;
        if (wanted != height() && wanted >= minimumHeight() && wanted <= maximumHeight()) {
            m_sizing = true;
            resize(width(), wanted);
            m_sizing = false;
        }
    });
}

// While a message of this window is up (a box takes the focus from the window), and while an
// entry is checked or carried out (which may show one), the window neither stores its row nor
// lets the cursor move.
frmMenus::MessageScope::MessageScope(frmMenus& w) : m_w(w), m_was(w.m_inMessage) {
    w.m_inMessage = true;
}

frmMenus::MessageScope::~MessageScope() {
    m_w.m_inMessage = m_was;
}

int frmMenus::tell(const QString& text, int style, const QString& title) {
    const MessageScope scope(*this);
    return MsgBox(text, style, title);
}

void frmMenus::showInvalid(const QString& reason) {
    const BoxHelpTopic help(VVariant(QStringLiteral("editing.html#rows")), false);
    tell(InvalidRowMessage(reason), mb::OKOnly | mb::Exclamation);
    m_view->setFocus();
}

// The entry of a cell of the pending row checked and, for a shortcut, carried out in the row. A
// refusal is told and leaves the row as it was; the entry stays in the cell to be corrected.
bool frmMenus::enterCell(int32_t col) {
    const MessageScope scope(*this);
    const CellVerdict v = m_editor.checkCell(col);
    if (!v.ok) {
        showInvalid(v.reason);
        return false;
    }
    if (v.shortcut != 0) {
        QString message;
        if (!m_editor.applyShortcut(col, v, message)) {
            if (!message.isEmpty()) {
                tell(message, mb::OKOnly | mb::Exclamation);
            }
            return false;
        }
    }
    return true;
}

bool frmMenus::commitRow() {
    if (!m_editor.hasPending()) {
        return true;
    }
    // Every edited cell as if it were left, leftmost first: a shortcut still standing as typed
    // is carried out or refused, never stored as a number.
    for (const int32_t col : m_editor.editedColumns()) {
        if (m_editor.isEdited(m_editor.pendingRow(), col) && !enterCell(col)) {
            return false;
        }
    }
    const int before = m_editor.rowCount();
    const int row = m_editor.pendingRow();
    m_inCommit = true;
    try {
        m_editor.commit();
    } catch (const VBError& e) {
        // No error leaves the grid's event: it is logged and told, and the window goes on.
        m_editor.cancelRow();
        LogLine(QStringLiteral("*** Error in frmMenus(") + menuType() +
                QStringLiteral(").commitRow: storing the edited row failed, error ") +
                QString::number(e.number()) + QStringLiteral(" ") + e.description());
        tell(QStringLiteral("The edited row could not be stored completely (error ") +
                 QString::number(e.number()) +
                 QStringLiteral("). Use Undo to return to the description as it was."),
             mb::OKOnly | mb::Exclamation);
    }
    m_inCommit = false;
    applyLocks();
    m_model->refreshAll();
    if (m_editor.rowCount() != before) {
        m_view->applyColumns(twipsPerPixel(this) / m_widthScale);
        fitToList();
    }
    m_model->rowChanged(row);
    return true;
}

bool frmMenus::canLeave(const QModelIndex& from, const QModelIndex& to) {
    if (m_inMessage || m_inCommit) {
        return false;
    }
    const int fromRow = m_model->itemRow(from.row());
    const int abs = m_model->absColumn(from);
    if (abs >= 0 && m_editor.isEdited(fromRow, abs)) {
        const bool shortcut = m_editor.checkCell(abs).shortcut != 0;
        if (!enterCell(abs)) {
            return false;
        }
        if (shortcut) {
            // A shortcut is stored at once, as its own undo step.
            return commitRow();
        }
    }
    const bool otherRow = !to.isValid() || m_model->itemRow(to.row()) != fromRow;
    if (otherRow && m_editor.hasPending()) {
        return commitRow();
    }
    return true;
}

void frmMenus::enterPressed() {
    const QModelIndex cur = m_view->currentIndex();
    if (!cur.isValid()) {
        return;
    }
    const int row = m_model->itemRow(cur.row());
    const int abs = m_model->absColumn(cur);
    if (abs >= 0 && m_editor.isEdited(row, abs) && !enterCell(abs)) {
        m_view->edit(cur);
        return;
    }
    commitRow();
    m_view->setCurrentIndex(
        cur.row() < m_model->rowCount() ? m_model->index(cur.row(), cur.column()) : QModelIndex());
}

void frmMenus::escapePressed(bool inEditor) {
    const QModelIndex cur = m_view->currentIndex();
    const int row = cur.isValid() ? m_model->itemRow(cur.row()) : -1;
    const int abs = m_model->absColumn(cur);
    if (abs >= 0 && m_editor.isEdited(row, abs)) {
        m_editor.dropCell(abs);
    } else if (!inEditor) {
        m_editor.cancelRow();
    }
    if (row >= 0) {
        m_model->rowChanged(row);
    }
}

bool frmMenus::UpdateEditedData() {
    if (boxWait() == BoxWait::SessionEnd) {
        // Nobody is left to correct or confirm the entry: it goes as Esc takes it, and nothing
        // holds the window open.
        if (m_editor.hasPending()) {
            LogLine(QStringLiteral("Session end: the pending edit of ") + windowTitle() +
                    QStringLiteral(" is given up"));
        }
        m_view->dropOpenEditor();
        m_editor.cancelRow();
        m_model->refreshAll();
        return true;
    }
    m_view->commitOpenEditor();
    if (!m_editor.hasPending()) {
        return true;
    }
    m_view->dropOpenEditor();
    return commitRow();
}

void frmMenus::RefreshListWindow(bool recaption) {
    if (m_editor.hasPending()) {
        return;  // nothing is redrawn under a pending edit
    }
    m_editor.recount();
    if (recaption) {
        CaptionUnitColumns(m_editor.layout(), curDesc());
        CaptionAmplitudeGroup(m_editor.layout(), layoutOptions().powerSet);
    }
    applyLocks();
    const int before = m_model->rowCount();
    m_model->refreshAll();
    m_view->applyColumns(twipsPerPixel(this) / m_widthScale);
    m_view->horizontalHeader()->viewport()->update();
    if (m_model->rowCount() != before) {
        fitToList();
    }
}

void frmMenus::toggleWireColumns(QCheckBox* box, int bit) {
    if (m_revertingCheck) {
        return;
    }
    if (!UpdateEditedData()) {
        m_revertingCheck = true;
        box->setChecked(!box->isChecked());
        m_revertingCheck = false;
        return;
    }
    int32_t& flags = settingsGlobals().Flags1;
    flags = box->isChecked() ? (flags | (1 << bit)) : (flags & ~(1 << bit));
    // The columns are rebuilt in place: the window keeps its place, rows and cursor.
    const int first = firstShownRow();
    const QModelIndex cur = m_view->currentIndex();
    const int row = cur.isValid() ? m_model->itemRow(cur.row()) : 0;
    rebuildColumns();
    sizeWindow(m_shownRows);
    m_view->scrollTo(m_model->index(first * m_model->levels(), 0),
                     QAbstractItemView::PositionAtTop);
    m_view->setCurrentIndex(m_model->indexOf(row, 1));
}

void frmMenus::setSDCMenuEnabled(bool enabled) {
    if (m_sdcAction && menuType() == QLatin1String("G")) {
        m_sdcAction->setEnabled(enabled);
    }
}

void frmMenus::unloadNow() {
    m_closingByProgram = true;
    close();
}

void frmMenus::closeEvent(QCloseEvent* event) {
    if (!m_closingByProgram && !UpdateEditedData()) {
        event->ignore();
        return;
    }
    if (!m_closingByProgram) {
        m_view->dropOpenEditor();
    }
    m_editor.cancelRow();
    // The rows the user gave the window travel with its place; a height that only followed the
    // list does not.
    SaveFormPos(this, m_userRows > 0 ? std::optional<int32_t>(m_userRows) : std::nullopt,
                m_editor.texts().windowName);
    if (menuType() == QLatin1String("G")) {
        m_editor.FinishWiresOnUnload();
        editorState().PresConnWires = false;
    }
    event->accept();
    if (!m_closingByProgram) {
        FocusMainWindow(false);
    }
}

void frmMenus::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow() || m_inMessage ||
        m_inCommit || !isVisible()) {
        return;
    }
    // The user went to another window: the pending row is stored, or the window comes back.
    if (m_editor.hasPending() && !UpdateEditedData()) {
        if (isMinimized()) {
            showNormal();
        }
        m_view->setFocus();
    }
}

/*
 * Builds the antenna view's File, Edit and Options menus and its two panel switches, and handles
 * the Delete and "c" keys before the focused control does. Each menu item is made by one helper
 * and connected to a small handler that reads the window's state or the shared plot tables when it
 * is clicked, not when the menu is built. Colour and size items write into those shared tables,
 * and a redraw follows so the picture picks up the new values. Keys take another path: the event
 * filter sees them on their way to a control and decides whether they travel on.
 */
#include "plot/ui/frmviewant.h"

#include "common/dialogport.h"
#include "common/helpcaller.h"
#include "common/plotsettings.h"
#include "common/ui/qtdialogport.h"
#include "editors/ui/wireops.h"
#include "files/ui/undomenus.h"
#include "files/undo.h"
#include "plot/ui/frmplot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <memory>
#include <vector>

namespace {

// The object name is the item's fixed identifier, independent of its caption. Both strings are
// copied into Qt strings here, so a caller may pass a temporary buffer.
QAction* addItem(QMenu* menu, const char* name, const char* caption) {
    QAction* a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Shared by both Edit items. The refusal test comes first, so while a request runs nothing is
// changed.
void undoRedo(bool undo) {
    if (RefusedWhileRequestRuns(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"))) {
        return;
    }
    // CanUndoRedo takes true for redo, the reverse of this function's own argument, hence the
    // negation.
    if (CanUndoRedo(!undo)) {
        UndoRedo(undo ? QStringLiteral("U") : QStringLiteral("R"),
                 undo ? QStringLiteral("frmVAPlot.mnuEditUndo_Click")
                      : QStringLiteral("frmVAPlot.mnuEditRedo_Click"));
    }
}

}  // namespace

void FrmViewAnt::buildFileEditMenus(QMenuBar* bar) {
    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("mnuVAFile"));
    connect(addItem(file, "mnuVAFilePrint", "&Print Plot"), &QAction::triggered, this,
            [this] { printView(false); });
    // The picture alone is printed here: the data item stays hidden.
    QAction* printData = addItem(file, "mnuVAFilePrintData", "Print Plot and &Data");
    printData->setVisible(false);
    connect(printData, &QAction::triggered, this, [this] { printView(true); });
    connect(addItem(file, "mnuVAFilePrinterSetup", "Printer Se&tup. . ."), &QAction::triggered,
            this, [this] { ChoosePlotPrinter(windowTitle()); });
    // Evaluated each time the menu opens, because the data panel can be switched on or off after
    // the menus are built.
    connect(file, &QMenu::aboutToShow, this,
            [this, printData] { printData->setEnabled(m_dataOn); });
    file->addSeparator();
    connect(addItem(file, "mnuVAFileClose", "&Close"), &QAction::triggered, this,
            [] { UnloadViewAntenna(); });

    QMenu* edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    QAction* undo = addItem(edit, "mnuEditUndo", "&Undo");
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setShortcutContext(Qt::WindowShortcut);
    connect(undo, &QAction::triggered, this, [] { undoRedo(true); });
    // The same keys as in the Control Center and the item windows, where the wires are edited too.
    QAction* redo = addItem(edit, "mnuEditRedo", "&Redo");
    redo->setShortcuts(QKeySequence::Redo);
    redo->setShortcutContext(Qt::WindowShortcut);
    connect(redo, &QAction::triggered, this, [] { undoRedo(false); });
    connect(addItem(edit, "mnuEditCopyPlot", "&Copy Plot"), &QAction::triggered, this, [this] {
        // The image is drawn afresh first, so the copy shows the current view and not an earlier
        // drawing.
        drawPicture();
        bool failed = false;
        PutBitmapOnClipboard(m_picture->image, failed);
    });
    addItem(edit, "mnuEditCopyPlotAndData", "Copy Plot and &Data")->setVisible(false);
    connect(edit, &QMenu::aboutToShow, this, [this] { SetUndoMenus(this); });
    // The shortcut works with the menu closed: the items' states are set before it acts.
    SetUndoMenus(this);
    KeepUndoKeysCurrent(this);
}

void FrmViewAnt::addPanelItems(QMenu* view) {
    QAction* controls = addItem(view, "mnuVAViewControls", "Show &Controls");
    controls->setCheckable(true);
    // The check mark is set before the handler is connected. The other way round, setting it would
    // run the handler, which uses the panel, while the menus are still being built.
    controls->setChecked(m_controlsOn);
    connect(controls, &QAction::toggled, this, [this](bool on) {
        m_controlsOn = on;
        m_controls->setVisible(on);
        drawPicture();
    });
    QAction* data = addItem(view, "mnuVAViewData", "Show &Data");
    data->setCheckable(true);
    data->setChecked(m_dataOn);
    connect(data, &QAction::toggled, this, [this](bool on) {
        m_dataOn = on;
        m_dataPanel->setVisible(on);
        // The panel's texts are brought up to date when it is shown again.
        if (on) {
            UpdateViewDataPanel();
        }
        drawPicture();
    });
}

// The slot is the 1-based index into ViewAntennaColors and is captured by value, so each item
// keeps its own.
void FrmViewAnt::colourItem(QMenu* menu, const char* name, const char* caption, int32_t slot) {
    connect(addItem(menu, name, caption), &QAction::triggered, this, [this, slot] {
        VArray<int32_t, 1>& t = plotTables().ViewAntennaColors;
        // With no table, or one too short for the slot, the click does nothing. A table ending at
        // 15, for example, leaves the item for slot 16 without effect.
        if (!t.isAllocated() || slot > t.UBound(1)) {
            return;
        }
        // The chooser works on a copy, so a cancelled choice leaves the table as it was.
        auto c = static_cast<uint32_t>(t(slot));
        // A named local, so it lives until the handler returns and spans the time the chooser is
        // open.
        const BoxHelpTopic help(VVariant(QStringLiteral("viewant.html#colors")), false);
        if (dialogs().chooseColor(c)) {
            t(slot) = static_cast<int32_t>(c);
            RedrawViewAntenna();
        }
    });
}

void FrmViewAnt::buildOptionsMenu(QMenuBar* bar) {
    QMenu* options = bar->addMenu(tr("&Options"));
    options->setObjectName(QStringLiteral("mnuVAOptions"));
    QMenu* colours = options->addMenu(tr("&Colors"));
    colours->setObjectName(QStringLiteral("mnuVAOptionsColors"));
    struct Item {
        const char* name;
        const char* caption;
        int32_t slot;
    };
    // Menu order and slot order differ: the third item, for the highlighted wire, has slot 9.
    // Items can be moved freely, but a slot must stay with its caption. Slots 1 to 18 each appear
    // once.
    static constexpr Item kColours[] = {
        {"mnuVAOptionsColorsBackground", "&Background. . .", 1},
        {"mnuVAOptionsColorsWires", "&Wires. . .", 2},
        {"mnuVAOptionsColorsHLWire", "&Highlighted Wire. . .", 9},
        {"mnuVAOptionsColorsHLSeg1", "Highlighted Se&g 1. . .", 10},
        {"mnuVAOptionsColorsAxes", "&Axes. . .", 3},
        {"mnuVAOptionsColorsCurrents", "Cu&rrents. . .", 4},
        {"mnuVAOptionsColorsGndMarker", "Origin &Marker. . .", 5},
        {"mnuVAOptionsColorsSegJctns", "Segment &Junctions. . .", 6},
        {"mnuVAOptionsColorsTraces", "&Traces. . .", 7},
        {"mnuVAOptionsColorsSrcsLoads", "&Sources, Loads. . .", 8},
        {"mnuVAOptionsColorsTwoPorts", "Two Port &Objects. . .", 16},
        {"mnuVAOptionsColorsPort1", "Port &1 Connectors. . .", 17},
        {"mnuVAOptionsColorsPort2", "Port &2 Connectors. . .", 18},
        {"mnuVAOptionsColorsConn", "Wire Co&nnections. . .", 11},
        {"mnuVAOptionsColorsPhaseMarkers", "&Phase Markers. . .", 12},
        {"mnuVAOptionsColorsUnconEnds", "&Unconnected Ends. . .", 13},
        {"mnuVAOptionsColorsWireOps", "W&ire Operations. . .", 14},
        {"mnuVAOptionsColorsText", "Te&xt. . .", 15},
    };
    for (const Item& c : kColours) {
        colourItem(colours, c.name, c.caption, c.slot);
    }
    colours->addSeparator();
    connect(addItem(colours, "mnuVAOptionsColorsRestore", "R&estore Default Colors"),
            &QAction::triggered, this, [this] {
                LoadVAColors(plotTables().ViewAntennaColors);
                RedrawViewAntenna();
            });
    QMenu* sizes = options->addMenu(tr("&Sizes and Widths"));
    sizes->setObjectName(QStringLiteral("mnuVAOptionsSizes"));
    static constexpr const char* kSizes[] = {"&Junction Size. . .", "&Source, Load Size. . .",
                                             "&Wire Line Width. . .", "&Trace Line Width. . .",
                                             "&Uncon. Ends Line Width. . ."};
    // Sizes are numbered from 1 while the captions are indexed from 0: i = 3 gives the name
    // mnuVAOptionsSizesSel3, the caption at index 2 (wire line width) and size 3 for the chooser.
    for (int32_t i = 1; i <= 5; ++i) {
        const QByteArray name = "mnuVAOptionsSizesSel" + QByteArray::number(i);
        connect(addItem(sizes, name.constData(), kSizes[i - 1]), &QAction::triggered, this,
                [this, i] {
                    const BoxHelpTopic help(VVariant(QStringLiteral("viewant.html#sizes")), false);
                    if (ChooseRoleSize(QStringLiteral("V"), i)) {
                        RedrawViewAntenna();
                    }
                });
    }
    sizes->addSeparator();
    connect(addItem(sizes, "mnuVAOptionsSizesRestore", "&Restore Default Sizes and Widths"),
            &QAction::triggered, this, [this] {
                LoadVASizes(plotTables().ViewAntennaSizes);
                RedrawViewAntenna();
            });
    options->addSeparator();
    // Colours and sizes are saved together, whichever of them was changed. The picture does not
    // change, so no redraw follows.
    connect(addItem(options, "mnuVAOptionsSaveDefault", "Save as &Default"), &QAction::triggered,
            this, [] {
                SaveVAColors(plotTables().ViewAntennaColors);
                SaveVASizes(plotTables().ViewAntennaSizes);
            });
}

// Returning false lets the event go on to its receiver, true ends it here. Widgets of other
// windows, dialogs included, are passed over by the window test.
bool FrmViewAnt::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !isVisible() || m_carryingKey) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this) {
        return false;
    }
    // A key unused by its control travels up to the window: it is seen once, where it starts.
    QWidget* first = QApplication::focusWidget();
    // With no focused control in this window, the window itself counts as the place where the key
    // starts.
    if (!first || first->window() != this) {
        first = this;
    }
    // With a check box focused, an unused "c" reaches the box and then its parents. Only the box
    // matches, so centring toggles once; a second toggle on the way up would cancel the first.
    if (widget != first) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl and Alt combinations are left to shortcuts and controls. Shift is not tested, so Shift
    // + Delete acts like Delete.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        return false;
    }
    if (key->key() == Qt::Key_Delete) {
        // The question box takes the focus while it is up, so a key left to travel on afterwards
        // would start here once more: it is carried to its control from here, once.
        const QPointer<QWidget> target = widget;
        const std::unique_ptr<QEvent> copy(key->clone());
        std::vector<int> wires = selectedWireList();
        if (!wires.empty()) {
            RunWireDelete(wires);
        }
        // A new-wire entry deletes its character too.
        if (target && target != this && target != m_picture) {
            m_carryingKey = true;
            QCoreApplication::sendEvent(target, copy.get());
            m_carryingKey = false;
        }
        // The original event ends here even with no wire selected, since the control has already
        // had its copy.
        return true;
    }
    if (key->text() == QLatin1String("c") || key->text() == QLatin1String("C")) {
        m_centre->setChecked(!m_centre->isChecked());
        // Consumed only at the window or the picture. Elsewhere the letter still goes to the
        // control, so typing it in an entry both toggles centring and reaches the entry.
        return widget == this || widget == m_picture;
    }
    return false;
}

/*
 * Builds and runs the 2D and 3D pattern windows, one class told apart by the tag "2" or "3".
 * Drawing goes into images in each window's PlotView, which PlotPicture copies to the screen.
 * Cursor, slice and highlight live in shared state outside the windows, so input changes that
 * state first and then redraws or moves the cursor in both. frm2DPlot() and frm3DPlot() hold the
 * open windows or null. Flags keep one window's update from coming back as new input.
 */
#include "plot/ui/frmplot.h"
#include "app/traceviewcmds.h"
#include "common/dialogport.h"
#include "common/mathhelpers.h"
#include "common/notavailable.h"
#include "common/plotport.h"
#include "common/plotsettings.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "files/tracefile.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "plot/plot2dpanel.h"
#include "plot/plotchoices.h"
#include "plot/plotfeed.h"
#include "plot/plotlayout.h"
#include "plot/recalledtraces.h"
#include "plot/ui/frm3dslice.h"
#include "plot/ui/plot3ddraw.h"
#include "plot/ui/plotsurface.h"
#include "results/ioncapfile.h"
#include "state/patternlayout.h"
#include "state/plotcursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// The image stays the property of the view that holds it and must live as long as this widget. A
// null pointer or null image paints nothing.
PlotPicture::PlotPicture(QImage* image, QWidget* parent) : QWidget(parent), m_image(image) {
    // Qt does not erase the background for this attribute, so the image has to cover the whole
    // widget; relayoutAndRedraw makes it at the widget's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The plot must be able to take the focus, or the arrow keys would not reach the event filter.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held.
    setMouseTracking(false);
}

void PlotPicture::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter p(this);
    if (m_image && !m_image->isNull()) {
        // Drawn unscaled from the top left corner.
        p.drawImage(0, 0, *m_image);
    }
}

// The signal lets the owning window make new images at the new size.
void PlotPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

namespace {

// Set while the highlight buttons of one pattern window are copied to the other, or while the 2D
// window is opened from the 3D one.
bool g_highlightSync = false;
// Set while a window or its bars are being set up: bar changes are ignored.
bool g_plotSetupActive = false;
// Set while the 2D window is closed to be opened again.
bool g_reopening2D = false;

// Returns null for an unknown role; ChooseRoleSize relies on that.
VArray<int32_t, 1>* sizeTable(const QString& role) {
    PlotColorTables& t = plotTables();
    if (role == QLatin1String("2")) {
        return &t.Plot2DSizes;
    }
    if (role == QLatin1String("3")) {
        return &t.Plot3DSizes;
    }
    if (role == QLatin1String("S")) {
        return &t.SWRSizes;
    }
    if (role == QLatin1String("V")) {
        return &t.ViewAntennaSizes;
    }
    return nullptr;
}

// Serves as the object name and as the key under which the placement is stored, so a changed name
// would lose the user's stored position.
QString windowName(const QString& role) {
    if (role == QLatin1String("2")) {
        return QStringLiteral("frm2DPlot");
    }
    if (role == QLatin1String("3")) {
        return QStringLiteral("frm3DPlot");
    }
    if (role == QLatin1String("S")) {
        return QStringLiteral("frmSWRPlot");
    }
    return QStringLiteral("frmVAPlot");
}

// Worked out from the pattern in use at each call, so a new step size is picked up without any
// notice.
Pattern3DCounts currentCounts() {
    const Pattern3D p = CurrentPattern3D();
    return Pattern3DCountsFor(p.step, p.freeSpace);
}

// A snapshot of slice letter, bearing mode and counts. It has to be taken again after any of them
// changes.
BarGeometry barGeometry() {
    const Pattern3DCounts c = currentCounts();
    BarGeometry g;
    g.bear = cfg().Bear;
    g.index90 = c.n90;
    g.index180 = c.n180;
    g.azPoints = c.azPoints;
    g.elPoints = c.elPoints;
    g.letter = plot3DState().SliceLetter;
    return g;
}

// The 2D data follow the highlighted slice: its trace, cut letter and cursor.
void syncSliceTo2D() {
    if (!plot2DData().PlotIs3D) {
        return;
    }
    BuildHighlightSliceTrace();
}

}  // namespace

// Does nothing while the window is closed, so callers need not test for it. The same holds for
// Redraw2DWindow and ReinitPatternBars.
void Redraw3DWindow() {
    if (FrmPlot* w = frm3DPlot()) {
        Redraw3DView(w->view(), false);
    }
}

void Redraw2DWindow() {
    if (FrmPlot* w = frm2DPlot()) {
        Redraw2DView(w->view(), false, true, true, true, false);
    }
}

void ReinitPatternBars() {
    for (FrmPlot* w : {frm2DPlot(), frm3DPlot()}) {
        if (w) {
            w->InitCursorSliceBars();
        }
    }
}

namespace {

// While the flag is set, SetHighlightKind and HighlightOff return at once, so copying the buttons
// cannot start another change. A nested call returns here.
void syncHighlightButtons() {
    if (g_highlightSync) {
        return;
    }
    g_highlightSync = true;
    for (FrmPlot* w : {frm2DPlot(), frm3DPlot()}) {
        if (w) {
            w->SetHighlightButtons();
        }
    }
    g_highlightSync = false;
}

// The trace file dialog in save mode (3-D trace files only for the whole 3-D pattern); false
// when no path was chosen.
bool askTraceSavePath(bool whole3D, QString& path) {
    bool cancel = false;
    GetTraceFileSpec(path, QStringLiteral("S"), cancel, whole3D, false);
    return !cancel;
}

// Stored under the name of the role, so the 2D and 3D windows do not overwrite each other's
// placement.
void savePlacement(FrmPlot& w, int32_t flags) {
    SaveFormPos(&w, flags, windowName(w.strTag()));
}

// The stored view flags (6 when none), and the stored placement applied to the window; without
// one the program's default place and square size, not wherever the window system puts it.
int32_t restorePlacement(FrmPlot& w) {
    const QString name = windowName(w.strTag());
    // The first call finds out whether a placement is stored; the second needs that answer to ask
    // for the default place when there is none.
    const FormPlacement p = RestoreFormPos(&w, name, false, 3);
    const FormPlacement placed = RestoreFormPos(&w, name, !p.found, 0);
    if (!p.found) {
        // Opened after a click on the Control Center: the next click must reach its buttons.
        KeepDefaultPlaceClear(&w);
    }
    // Saved maximised: the normal rectangle is set above, for when the user restores it.
    if (placed.state == 2) {
        MaximiseOnceShown(&w);
    }
    // A stored placement may come without view flags; then the default flags apply as well.
    return p.found && p.extra ? *p.extra : kDefaultViewFlags;
}

}  // namespace

// Sets the controls at the left and, beside them, the plot above the data panel. The widgets
// belong to the window, and the returned pointers stay valid as long as it does.
PlotPanes BuildPlotPanes(QMainWindow& window, QWidget* controls, PlotView& view) {
    auto* central = new QWidget(&window);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(controls, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    PlotPanes panes;
    panes.plot = new PlotPicture(&view.plotImage, central);
    panes.plot->setObjectName(QStringLiteral("picPlot"));
    panes.data = new PlotPicture(&view.dataImage, central);
    panes.data->setObjectName(QStringLiteral("picData"));
    // Clicking the data panel must not take the arrow keys away from the plot.
    panes.data->setFocusPolicy(Qt::NoFocus);
    // The plot keeps a square as wide as the role's controls frame: shrinking the window stops
    // there instead of losing the plot.
    const int smallest = std::max(controls->sizeHint().width(), controls->minimumWidth());
    panes.plot->setMinimumSize(smallest, smallest);
    // Only the plot has a stretch factor, so it takes the spare height and the data panel keeps
    // its own.
    column->addWidget(panes.plot, 1);
    column->addWidget(panes.data, 0);
    row->addLayout(column, 1);
    window.setCentralWidget(central);
    // The pointers are captured by value because panes goes out of scope here while the callback
    // stays in the view.
    view.changed = [panes] {
        panes.plot->update();
        panes.data->update();
    };
    return panes;
}

QAction* AddNamedAction(QObject* owner, QMenu* menu, const char* name, const char* caption,
                        std::function<void()> fn, QHash<QString, QAction*>& actions) {
    auto* a = menu->addAction(QString::fromLatin1(caption));
    // The name must be set before the next line, which uses it as the key for later lookups.
    a->setObjectName(QString::fromLatin1(name));
    actions.insert(a->objectName(), a);
    // The owner is the context of the connection, so the function no longer runs once the window
    // it may refer to is destroyed.
    QObject::connect(a, &QAction::triggered, owner, [fn = std::move(fn)] { fn(); });
    return a;
}

QMenu* AddNamedMenu(QMainWindow& window, QMenu* parent, const char* name, const char* caption,
                    QHash<QString, QMenu*>& menus) {
    // Without a parent menu the new one goes onto the window's menu bar.
    QMenu* m = parent ? parent->addMenu(QString::fromLatin1(caption))
                      : window.menuBar()->addMenu(QString::fromLatin1(caption));
    m->setObjectName(QString::fromLatin1(name));
    menus.insert(m->objectName(), m);
    return m;
}

// The order matters: BuildPlotPanes measures the controls, and SyncPanelsAndViewMenu looks up menu
// actions by name, so controls and menus must exist before the stored view flags are applied.
FrmPlot::FrmPlot(const QString& tag, QWidget* parent) : QMainWindow(parent) {
    m_view.strTag = tag;
    setObjectName(windowName(tag));
    setProperty("helpContextId", tag == QLatin1String("2")   ? 172
                                 : tag == QLatin1String("3") ? 173
                                 : tag == QLatin1String("S") ? 178
                                                             : 181);
    // Qt gives -1 as the point size of a font set in pixels; 9 points are used then.
    m_view.windowFontSize = font().pointSizeF() > 0 ? font().pointSizeF() : 9.0;
    // The object deletes itself after closing, so the global pointer must be cleared at that time.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    const PlotPanes panes = BuildPlotPanes(*this, m_controls, m_view);
    m_picPlot = panes.plot;
    m_picData = panes.data;
    // Keys and mouse events go to the picture; the filter hands them to this window.
    m_picPlot->installEventFilter(this);
    connect(m_picPlot, &PlotPicture::resized, this, [this] { relayoutAndRedraw(); });
    // The layout sizes the data panel after the plot: its own resize lays it out again.
    connect(m_picData, &PlotPicture::resized, this, [this] { relayoutAndRedraw(); });
    buildEditMenu();
    if (tag == QLatin1String("2")) {
        InitTraceLineStyles();
        buildMenus2D();
        // The check box opens the 2D window from the 3D one and has no use in the 2D window
        // itself.
        m_chkShow2D->setVisible(false);
    } else {
        buildMenus3D();
        // The data panel belongs to the 2D role; syncDataPanel gives the 3D role no rows either.
        m_view.pblnDataOn = false;
    }
    // The starting size, before a stored or default placement is applied.
    resize(560, 700);
    // Each role keeps its placement and view flags under its own name.
    KeepOwnPlacement(this);
    // Bar changes are ignored until the flags are applied and the panels are in place.
    g_plotSetupActive = true;
    const int32_t flags = restorePlacement(*this);
    bool data = true;
    UnpackViewFlags(flags, pblnControlsOn, data, m_view.pblnDataLinesOn);
    if (tag == QLatin1String("2")) {
        m_view.pblnDataOn = data;
        // The 2D cursor shows when there is a data panel to read it or a 3D window that shares it.
        m_view.pblnCursorOn = data || Plot3DOpen();
    } else {
        // In the 3D window the cursor is part of the highlighted slice and is shown only with it.
        m_view.pblnCursorOn = plot3DState().HighlightOn;
    }
    SyncPanelsAndViewMenu();
    syncDataPanel();
    SetPlotCaption();
    g_plotSetupActive = false;
    SetHighlightButtons();
    InitCursorSliceBars();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The arrow keys scale their turning step by this height. 1000 stands in when there is no
    // screen, and 100 is the least.
    plot3DState().ScreenHeightPx = screen ? std::max(screen->geometry().height(), 100) : 1000;
}

// Compares with this window first: on reopening, a new window may already be registered when the
// old one is finally deleted, and its pointer must survive.
FrmPlot::~FrmPlot() {
    if (frm2DPlot() == this) {
        frm2DPlot() = nullptr;
    }
    if (frm3DPlot() == this) {
        frm3DPlot() = nullptr;
    }
}

void FrmPlot::closeEvent(QCloseEvent* event) {
    // Saved before anything else changes. The data flag is stored only for the 2D role, since the
    // 3D window has no data panel.
    savePlacement(*this, PackViewFlags(pblnControlsOn, m_view.pblnDataOn && strTag() == "2",
                                       m_view.pblnDataLinesOn));
    if (strTag() == QLatin1String("2")) {
        // Cleared before the 3D window is told, so that Plot2DOpen() already answers false.
        frm2DPlot() = nullptr;
        // During a reopen the 2D window comes straight back, so the 3D window's check marks are
        // left alone.
        if (!g_reopening2D) {
            if (FrmPlot* w3 = frm3DPlot()) {
                // Blocked so that clearing the box does not run its toggled handler, which opens
                // and closes the 2D window.
                const QSignalBlocker block(w3->chkShow2D());
                w3->chkShow2D()->setChecked(false);
                if (QAction* a = w3->action(QStringLiteral("mnu3DViewShow2D"))) {
                    a->setChecked(false);
                }
                activateUnlessRequest(w3);
            }
        }
    } else if (strTag() == QLatin1String("3")) {
        frm3DPlot() = nullptr;
        if (FrmPlot* w2 = frm2DPlot()) {
            // With the 3D window gone, only a data panel still gives the 2D cursor a reason to
            // show.
            if (!w2->view().pblnDataOn) {
                w2->view().pblnCursorOn = false;
                Redraw2DWindow();
            }
            activateUnlessRequest(w2);
        }
    }
    QMainWindow::closeEvent(event);
}

QAction* FrmPlot::add(QMenu* menu, const char* name, const char* caption,
                      std::function<void()> fn) {
    return AddNamedAction(this, menu, name, caption, std::move(fn), m_actions);
}

QMenu* FrmPlot::sub(QMenu* parent, const char* name, const char* caption) {
    return AddNamedMenu(*this, parent, name, caption, m_menus);
}

// The slot is an index into the colour table of the window's role, and the chosen colour is
// written straight into that table.
void FrmPlot::colourItem(QMenu* menu, const char* name, const char* caption, int32_t slot,
                         bool bg) {
    const QString role = strTag();
    add(menu, name, caption, [this, role, slot, bg] {
        PlotColorTables& t = plotTables();
        VArray<int32_t, 1>& table = role == QLatin1String("2") ? t.Plot2DColors : t.Plot3DColors;
        // The table is looked up when the item is chosen, not when the menu is built. A missing
        // table or a slot beyond its end does nothing.
        if (table.isAllocated() && slot <= table.UBound(1)) {
            ChoosePlotColor(table(slot), *this, bg);
        }
    });
}

QMenu* FrmPlot::addFileMenuFirst(const QByteArray& prefix) {
    QMenu* file = new QMenu(QStringLiteral("&File"), this);
    file->setObjectName(QString::fromLatin1(prefix + "File"));
    m_menus.insert(file->objectName(), file);
    // The Edit menu is already on the bar, so File is inserted before the first entry. On an empty
    // bar value(0) is null and Qt appends.
    menuBar()->insertMenu(menuBar()->actions().value(0), file);
    return file;
}

void FrmPlot::addPrinterSetup(QMenu* file, const QByteArray& prefix) {
    add(file, (prefix + "FilePrinterSetup").constData(), "Printer Se&tup. . .",
        [this] { ChoosePlotPrinter(windowTitle()); });
}

QAction* FrmPlot::addControlsItem(QMenu* view, const QByteArray& prefix) {
    // Only flips the flag; the check mark is then set from it by SyncPanelsAndViewMenu.
    QAction* controls = add(view, (prefix + "ViewControls").constData(), "Show &Controls", [this] {
        pblnControlsOn = !pblnControlsOn;
        SyncPanelsAndViewMenu();
        relayoutAndRedraw();
    });
    controls->setCheckable(true);
    return controls;
}

// Both roles end their Options menu alike. What differs, the size captions and the three actions,
// is passed in, and the prefix keeps the object names apart.
void FrmPlot::addOptionsTail(QMenu* options, QMenu* colours, const QByteArray& prefix,
                             const QList<const char*>& sizeCaptions,
                             const std::function<void()>& restoreColours,
                             const std::function<void()>& restoreSizes,
                             const std::function<void()>& saveDefault) {
    colours->addSeparator();
    add(colours, (prefix + "OptionsColorsRestore").constData(), "R&estore Default Colors",
        restoreColours);
    QMenu* sizes = sub(options, (prefix + "OptionsSizes").constData(), "&Sizes and Widths");
    // Size slots count from 1 while the list counts from 0, so the first caption belongs to slot
    // 1. The captions must therefore follow the order of the size table.
    for (int32_t i = 1; i <= sizeCaptions.size(); ++i) {
        add(sizes, (prefix + "OptionsSizesSel" + QByteArray::number(i)).constData(),
            sizeCaptions[i - 1], [this, i] { ChoosePlotSize(*this, i); });
    }
    sizes->addSeparator();
    add(sizes, (prefix + "OptionsSizesRestore").constData(), "&Restore Default Sizes and Widths",
        restoreSizes);
    options->addSeparator();
    add(options, (prefix + "OptionsSaveDefault").constData(), "Save as &Default", saveDefault);
}

void FrmPlot::buildEditMenu() {
    QMenu* edit = sub(nullptr, "mnuEdit", "&Edit");
    add(edit, "mnuEditUndo", "&Undo", [] {})->setVisible(false);
    add(edit, "mnuEditRedo", "&Redo", [] {})->setVisible(false);
    add(edit, "mnuEditCopyPlot", "&Copy Plot", [this] { CopyPlotToClipboard(*this, false); });
    QAction* withData = add(edit, "mnuEditCopyPlotAndData", "Copy Plot and &Data",
                            [this] { CopyPlotToClipboard(*this, true); });
    // Copying with data is offered only in the 2D window, the one that has a data panel.
    withData->setVisible(strTag() == QLatin1String("2"));
    // Decided each time the menu opens, because the data panel can be switched at any moment.
    connect(edit, &QMenu::aboutToShow, this,
            [this, withData] { withData->setEnabled(m_view.pblnDataOn); });
}

void FrmPlot::buildMenus2D() {
    // The File menu goes first on the bar.
    QMenu* file = addFileMenuFirst("mnu2D");
    add(file, "mnu2DFileAddTrc", "&Add Trace. . .", [] { AddTrace(); });
    QAction* remove =
        add(file, "mnu2DFileRemoveTrc", "&Remove Trace. . .", [] { ShowCurrentTraces(true); });
    QAction* save = add(file, "mnu2DFileSaveTrc", "&Save Trace As. . .", [] {
        QString path;
        if (!askTraceSavePath(false, path)) {
            return;
        }
        // A writer error arrives as an exception and must be caught here; Qt does not support
        // exceptions leaving a slot.
        try {
            const Plot2DData& d = plot2DData();
            WriteTraceFile(path, d.CutLetter, d.PlotIs3D, false);
        } catch (const VBError& e) {
            MsgBox(QStringLiteral("Unable to save the trace: ") + e.description(), mb::Exclamation);
        }
    });
    // In Trace View only a trace read from an older file may be saved (in the current layout).
    save->setEnabled(!plot2DData().TraceViewMode || shellState().PrimaryTraceIsOld);
    QAction* info = add(file, "mnu2DFileShowTrcInfo", "Show Added Trace &Info. . .",
                        [] { ShowCurrentTraces(false); });
    add(file, "mnu2DFileRestoreFolder", "Restore Default &Folder", [] { RestorePlotFolder(); });
    file->addSeparator();
    add(file, "mnu2DFilePrint", "&Print Plot", [this] { PrintPlot(*this, false); });
    QAction* printData =
        add(file, "mnu2DFilePrintData", "Print Plot And &Data", [this] { PrintPlot(*this, true); });
    addPrinterSetup(file, "mnu2D");
    // Traces come and go through other commands, so these items are brought up to date only when
    // the menu is about to be seen.
    connect(file, &QMenu::aboutToShow, this, [this, remove, info, printData] {
        const bool traces = RecalledTraceCount() > 0;
        remove->setEnabled(traces);
        info->setEnabled(traces);
        printData->setEnabled(m_view.pblnDataOn);
    });

    QMenu* view = sub(nullptr, "mnu2DView", "&View");
    QMenu* field = sub(view, "mnu2DViewField", "Mult Trc &Field");
    const QStringList captions = MultTraceFieldCaptions();
    for (int32_t i = 1; i <= 7; ++i) {
        const QByteArray name = "mnu2DViewFieldSel" + QByteArray::number(i);
        // The temporary byte array lives until the call ends, and AddNamedAction copies the text
        // into a QString, so the pointer is not used afterwards.
        QAction* a = add(field, name.constData(), captions[i - 1].toLatin1().constData(), [i] {
            SetCurrentFieldMenuItem(i);
            if (FrmPlot* w = frm2DPlot()) {
                // Clicking a checkable item flips its own mark; this sets all seven again so that
                // only the item in force is ticked.
                w->SyncPanelsAndViewMenu();
            }
            Redraw2DWindow();
        });
        a->setCheckable(true);
    }
    addControlsItem(view, "mnu2D");
    QAction* data = add(view, "mnu2DViewData", "Show &Data", [this] {
        m_view.pblnDataOn = !m_view.pblnDataOn;
        // The same rule as in the constructor: the cursor stays while either the data panel or the
        // 3D window needs it.
        m_view.pblnCursorOn = m_view.pblnDataOn || Plot3DOpen();
        SyncPanelsAndViewMenu();
        // The panel's height and visibility must be settled before the images are made to fit.
        syncDataPanel();
        relayoutAndRedraw();
    });
    data->setCheckable(true);
    QAction* lines = add(view, "mnu2DViewDataLines", "Show Data &Lines", [this] {
        const bool wasOn = m_view.pblnDataLinesOn;
        m_view.pblnDataLinesOn = !wasOn;
        // Lines already in the image can only go by drawing the plot afresh, while new lines can
        // be laid over what is there.
        if (wasOn) {
            Redraw2DView(m_view, false, true, true, true, false);
        } else {
            PlotSurface s(&m_view.plotImage);
            // Slot 4 is the 2D background, the same slot the Background item below changes.
            s.backColor = plotTables().Plot2DColors(4);
            Draw2DDataLines(m_view, s, false, m_view.cursorDrawn, false, false);
        }
        m_picPlot->update();
        SyncPanelsAndViewMenu();
    });
    lines->setCheckable(true);

    QMenu* options = sub(nullptr, "mnu2DOptions", "&Options");
    QMenu* colours = sub(options, "mnu2DOptionsColors", "&Colors");
    // The numbers are slots of Plot2DColors and do not follow the menu order. Recalled traces have
    // a table of their own and so get a separate dialog.
    colourItem(colours, "mnu2DOptionsColorsBackground", "&Background. . .", 4, true);
    colourItem(colours, "mnu2DOptionsColorsGrid", "&Grid. . .", 5, false);
    QMenu* primary = sub(colours, "mnu2DOptionsColorsPrimary", "&Primary Trace");
    colourItem(primary, "mnu2DOptionsColorsPrimaryTot", "&Total Field. . .", 1, false);
    colourItem(primary, "mnu2DOptionsColorsPrimaryHPol", "Horizontal and RH Circ. Polarization", 2,
               false);
    colourItem(primary, "mnu2DOptionsColorsPrimaryVPol", "Vertical and LH Circ. Polarization", 3,
               false);
    add(colours, "mnu2DOptionsColorsRecalled", "&Recalled Trace. . .",
        [] { ShowRecalledTraceColors(); });
    colourItem(colours, "mnu2DOptionsColorsCursor", "&Cursor. . .", 7, false);
    colourItem(colours, "mnu2DOptionsColorsText", "Te&xt. . .", 6, false);
    QMenu* dataLines = sub(colours, "mnu2DOptionsColorsDataLines", "&Data Lines");
    colourItem(dataLines, "mnu2DOptionsColorsMax", "Trace &Maximum. . .", 8, false);
    colourItem(dataLines, "mnu2DOptionsColors3dB", "&3 dB Points. . .", 9, false);
    colourItem(dataLines, "mnu2DOptionsColorsSidelobe", "&Sidelobe. . .", 10, false);
    // The restore actions reload the shared tables and redraw; the save action writes those
    // tables, so it keeps what is on display now.
    addOptionsTail(
        options, colours, "mnu2D",
        {"&Cursor Size. . .", "&Trace Line Width. . .", "&Grid Line Width. . .",
         "&Analysis Line Width. . ."},
        [this] {
            Load2DColors(plotTables().Plot2DColors, plotTables().Plot2DTraceColors);
            Redraw2DView(m_view, false, true, true, true, false);
        },
        [this] {
            Load2DSizes(plotTables().Plot2DSizes);
            Redraw2DView(m_view, false, true, true, true, false);
        },
        [] {
            Save2DColors(plotTables().Plot2DColors, plotTables().Plot2DTraceColors);
            Save2DSizes(plotTables().Plot2DSizes);
        });

    QMenu* reset = sub(nullptr, "mnu2DReset", "&Reset");
    add(reset, "mnu2DResetCursor", "Reset &Cursor to Max", [this] {
        ResetCursorToMax(m_view);
        // The cursor index means a point of the 3D pattern only while the primary trace is active.
        // With a recalled trace active the 3D cursor stays put.
        if (plot2DData().PlotIs3D && plot2DData().ActiveTrace == 0) {
            plot3DState().CursorIndex = plot2DData().CursorIndex;
            Redraw3DWindow();
            ReinitPatternBars();
        }
    });
}

void FrmPlot::buildMenus3D() {
    QMenu* file = addFileMenuFirst("mnu3D");
    QAction* save = add(file, "mnu3DFileSave", "&Save 3D Plot. . .", [] {
        QString path;
        if (!askTraceSavePath(true, path)) {
            return;
        }
        try {
            WriteTraceFile(path, QStringLiteral("3"), false, true);
        } catch (const VBError& e) {
            MsgBox(QStringLiteral("Unable to save the 3D plot: ") + e.description(),
                   mb::Exclamation);
        }
    });
    // Set once, when the window is built, from the mode in force at that time.
    save->setEnabled(!plot2DData().TraceViewMode);
    add(file, "mnu3DFileWriteIONCAP", "Write &IONCAP/VOACAP File. . .", [] { WriteIONCAPFile(); });
    add(file, "mnu3DFileRestoreFolder", "Restore Default &Folder", [] { RestorePlotFolder(); });
    add(file, "mnu3DFilePrint", "&Print", [this] { PrintPlot(*this, false); });
    addPrinterSetup(file, "mnu3D");

    QMenu* view = sub(nullptr, "mnu3DView", "&View");
    // Goes through the check box so that menu and box share one handler, which also corrects the
    // marks afterwards.
    QAction* show2D = add(view, "mnu3DViewShow2D", "Show &2D Plot",
                          [this] { m_chkShow2D->setChecked(!Plot2DOpen()); });
    show2D->setCheckable(true);
    addControlsItem(view, "mnu3D");
    add(view, "mnu3DViewData", "Show &Data", [] {})->setVisible(false);

    QMenu* options = sub(nullptr, "mnu3DOptions", "&Options");
    QMenu* colours = sub(options, "mnu3DOptionsColors", "&Colors");
    // Slots of Plot3DColors. Slot 1 is the background that the cursor drawing in this file gives
    // to its surface.
    colourItem(colours, "mnu3DOptionsColorsBackground", "&Background. . .", 1, true);
    colourItem(colours, "mnu3DOptionsColorsPattern", "&Pattern. . .", 2, false);
    colourItem(colours, "mnu3DOptionsColorsDim", "&Dim Pattern. . .", 3, false);
    colourItem(colours, "mnu3DOptionsColorsAxes", "&Axes. . .", 7, false);
    colourItem(colours, "mnu3DOptionsColorsHLSlice", "&Highlighted Slice. . .", 4, false);
    colourItem(colours, "mnu3DOptionsColorsCursor", "&Cursor. . .", 5, false);
    colourItem(colours, "mnu3DOptionsColorsText", "Te&xt. . .", 6, false);
    addOptionsTail(
        options, colours, "mnu3D",
        {"&Cursor Size. . .", "&Trace Line Width. . .", "&Slice Line Width. . ."},
        [this] {
            Load3DColors(plotTables().Plot3DColors);
            Redraw3DView(m_view, false);
        },
        [this] {
            Load3DSizes(plotTables().Plot3DSizes);
            Redraw3DView(m_view, false);
        },
        [] {
            Save3DColors(plotTables().Plot3DColors);
            Save3DSizes(plotTables().Plot3DSizes);
        });

    QMenu* reset = sub(nullptr, "mnu3DReset", "&Reset");
    add(reset, "mnu3DResetPosition", "Reset &Position", [] {
        // With these arguments only the viewing angles go back. Reset All below passes the
        // opposite pair, which also resets highlight, colours, slice and cursor.
        Reset3DView(false, true);
        Redraw3DWindow();
    });
    add(reset, "mnu3DResetCursor", "Reset &Cursor to Max", [] { Reset3DCursorToMax(); });
    add(reset, "mnu3DResetAll", "Reset &All", [] {
        Reset3DView(true, false);
        Redraw3DWindow();
    });
}

// Both roles get the same controls; the constructor hides the check box for 2D. The fixed width
// also sets the smallest plot size in BuildPlotPanes.
void FrmPlot::buildControls() {
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("fraControls2D3D"));
    m_controls->setFixedWidth(135);
    auto* v = new QVBoxLayout(m_controls);
    v->setContentsMargins(6, 0, 4, 4);
    auto* hl = new QGroupBox(QStringLiteral("Highlight"), m_controls);
    hl->setObjectName(QStringLiteral("fraHL"));
    auto* g = new QVBoxLayout(hl);
    // "Off" has no access key: each of its letters opens a menu of the window (Options, File).
    m_optHLOff = new QRadioButton(QStringLiteral("Off"), hl);
    m_optHLOff->setObjectName(QStringLiteral("optHLOff"));
    m_optHLAz = new QRadioButton(QStringLiteral("&Azimuth Slice"), hl);
    m_optHLAz->setObjectName(QStringLiteral("optHLAz"));
    m_optHLElev = new QRadioButton(QStringLiteral("E&lev Slice"), hl);
    m_optHLElev->setObjectName(QStringLiteral("optHLElev"));
    g->addWidget(m_optHLOff);
    g->addWidget(m_optHLAz);
    g->addWidget(m_optHLElev);
    auto label = [hl](const char* name) {
        auto* l = new QLabel(hl);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // In both sets, index 0 is the caption, 1 and 2 are the labels at the ends and 3 is the
    // current value; InitCursorSliceBars fills them by these indexes.
    m_lblH[0] = label("lblHScroll");
    m_lblH[1] = label("lblHMin");
    m_lblH[2] = label("lblHMax");
    m_lblH[3] = label("lblHVal");
    m_lblV[0] = label("lblVScroll");
    m_lblV[1] = label("lblVMin");
    m_lblV[2] = label("lblVMax");
    m_lblV[3] = label("lblVVal");
    auto* hEnds = new QHBoxLayout;
    hEnds->addWidget(m_lblH[1]);
    hEnds->addStretch(1);
    hEnds->addWidget(m_lblH[2]);
    g->addLayout(hEnds);
    m_hsbHLH = new QScrollBar(Qt::Horizontal, hl);
    m_hsbHLH->setObjectName(QStringLiteral("hsbHLH"));
    m_hsbHLH->setPageStep(5);
    g->addWidget(m_hsbHLH);
    g->addWidget(m_lblH[3], 0, Qt::AlignHCenter);
    g->addWidget(m_lblH[0]);
    auto* vRow = new QHBoxLayout;
    m_vsbHLV = new QScrollBar(Qt::Vertical, hl);
    m_vsbHLV->setObjectName(QStringLiteral("vsbHLV"));
    m_vsbHLV->setPageStep(5);
    m_vsbHLV->setMinimumHeight(80);
    // The highest angle at the top.
    m_vsbHLV->setInvertedAppearance(true);
    auto* vEnds = new QVBoxLayout;
    vEnds->addWidget(m_lblV[2]);
    vEnds->addStretch(1);
    vEnds->addWidget(m_lblV[1]);
    vRow->addWidget(m_lblV[3]);
    vRow->addWidget(m_vsbHLV);
    vRow->addLayout(vEnds);
    g->addLayout(vRow);
    g->addWidget(m_lblV[0]);
    v->addWidget(hl);
    m_chkShow2D = new QCheckBox(QStringLiteral("&Show 2D Plot"), m_controls);
    m_chkShow2D->setObjectName(QStringLiteral("chkShow2D"));
    v->addWidget(m_chkShow2D);
    v->addStretch(1);

    // Two signals are ignored: the button being turned off, as its partner reports the change, and
    // a button set by SetHighlightButtons, which only shows a state already in force.
    connect(m_optHLOff, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_settingHL) {
            HighlightOff();
        }
    });
    connect(m_optHLAz, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_settingHL) {
            SetHighlightKind(QStringLiteral("A"));
        }
    });
    connect(m_optHLElev, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_settingHL) {
            SetHighlightKind(QStringLiteral("E"));
        }
    });
    connect(m_hsbHLH, &QScrollBar::valueChanged, this, [this] { barChanged(true); });
    connect(m_vsbHLV, &QScrollBar::valueChanged, this, [this] { barChanged(false); });
    connect(m_chkShow2D, &QCheckBox::toggled, this, [this](bool on) {
        // Acts only when the box and the real state differ, so setting the box to match an open
        // window does nothing more.
        if (on != Plot2DOpen()) {
            Show2DFrom3D(on);
        }
        if (QAction* a = action(QStringLiteral("mnu3DViewShow2D"))) {
            a->setChecked(Plot2DOpen());
        }
        // Menu and box are then set from what is really open, whatever the click asked for. The
        // blocker keeps this from running the handler again.
        const QSignalBlocker block(m_chkShow2D);
        m_chkShow2D->setChecked(Plot2DOpen());
    });
}

// Derives check marks, enabled items and visible panels from the view flags and the shared plot
// data. It changes neither, so it can be called after any change to them.
void FrmPlot::SyncPanelsAndViewMenu() {
    const bool is3DPattern = plot2DData().PlotIs3D;
    if (strTag() == QLatin1String("2")) {
        // The controls act on a 3D pattern, so a plain 2D result hides them. pblnControlsOn keeps
        // the user's wish and is what gets stored on closing.
        const bool shown = pblnControlsOn && is3DPattern;
        if (QAction* a = action(QStringLiteral("mnu2DViewControls"))) {
            a->setChecked(shown);
            a->setEnabled(is3DPattern);
        }
        m_controls->setVisible(shown);
        if (QAction* a = action(QStringLiteral("mnu2DViewData"))) {
            a->setChecked(m_view.pblnDataOn);
        }
        if (QAction* a = action(QStringLiteral("mnu2DViewDataLines"))) {
            a->setChecked(m_view.pblnDataLinesOn);
            // The lines belong to the data panel and cannot be switched while it is hidden. Their
            // own flag is kept.
            a->setEnabled(m_view.pblnDataOn);
        }
        // "Mult Trc Field": only with recalled traces; the items the field choice allows.
        if (QMenu* m = menu(QStringLiteral("mnu2DViewField"))) {
            const bool traces = RecalledTraceCount() > 0;
            m->setEnabled(traces);
            if (traces) {
                int32_t lo = 1;
                int32_t hi = 1;
                // A ground-wave distance other than zero narrows the range of items that can be
                // chosen; the others stay visible but disabled.
                FieldMenuRange(plot2DData().FieldChoice, plot2DData().GroundWaveDist != 0, lo, hi);
                const int32_t current = CurrentFieldMenuItem();
                for (int32_t i = 1; i <= 7; ++i) {
                    // These names must match those given in buildMenus2D, since the result is used
                    // without a null test.
                    QAction* a = action(QStringLiteral("mnu2DViewFieldSel%1").arg(i));
                    a->setVisible(true);
                    a->setEnabled(i >= lo && i <= hi);
                    a->setChecked(i == current);
                }
            }
        }
    } else {
        if (QAction* a = action(QStringLiteral("mnu3DViewControls"))) {
            a->setChecked(pblnControlsOn);
        }
        if (QAction* a = action(QStringLiteral("mnu3DViewShow2D"))) {
            a->setChecked(Plot2DOpen());
        }
        m_controls->setVisible(pblnControlsOn);
    }
    m_picData->setVisible(m_view.pblnDataOn);
}

// Copies the shared state to the buttons. m_settingHL is set meanwhile so that their toggled
// handlers do not take it for a click. Any slice letter other than "A" selects the elevation
// button.
void FrmPlot::SetHighlightButtons() {
    m_settingHL = true;
    const Plot3DState& s = plot3DState();
    if (!s.HighlightOn) {
        m_optHLOff->setChecked(true);
    } else if (s.SliceLetter == QLatin1String("A")) {
        m_optHLAz->setChecked(true);
    } else {
        m_optHLElev->setChecked(true);
    }
    m_settingHL = false;
}

void FrmPlot::InitCursorSliceBars() {
    // Without a 3D pattern there are no angles to set, so the bars are disabled and keep their old
    // range.
    if (!plot2DData().PlotIs3D || !CurrentPattern3D().pattern) {
        m_hsbHLH->setEnabled(false);
        m_vsbHLV->setEnabled(false);
        return;
    }
    // The former value is put back at the end instead of false, so a call made during another
    // set-up does not end that set-up early.
    const bool wasSetup = g_plotSetupActive;
    g_plotSetupActive = true;
    const BarGeometry g = barGeometry();
    const Pattern3D p = CurrentPattern3D();
    const CursorSliceBarSetup b = CursorSliceBarsFor(g, p.freeSpace, p.step);
    // The two ends can come in either order. They are sorted because a Qt range whose maximum is
    // below its minimum shrinks to a single value.
    m_hsbHLH->setRange(std::min(b.hMin, b.hMax), std::max(b.hMin, b.hMax));
    m_vsbHLV->setRange(std::min(b.vMin, b.vMax), std::max(b.vMin, b.vMax));
    m_lblH[0]->setText(b.hCaption);
    m_lblH[1]->setText(b.hMinText);
    m_lblH[2]->setText(b.hMaxText);
    m_lblV[0]->setText(b.vCaption);
    m_lblV[1]->setText(b.vMaxText);
    m_lblV[2]->setText(b.vMinText);
    int32_t el = 1;
    int32_t az = 1;
    // Gives the cursor's elevation and azimuth for either kind of slice, so each bar always stands
    // for the same angle.
    CursorAngleIndexes(el, az);
    const int32_t h = AzIndexToHBarValue(az, g);
    BarGeometry gv = g;
    const int32_t v = AngleIndexToVBarValue(el, gv);
    m_hsbHLH->setValue(h);
    m_vsbHLV->setValue(v);
    // Read back from the bars, since a value outside the range is clamped. barChanged compares
    // with these to tell a real move.
    m_lastHLH = m_hsbHLH->value();
    m_lastHLV = m_vsbHLV->value();
    m_lblH[3]->setText(BarValueToAngleText(h, p.step));
    m_lblV[3]->setText(BarValueToAngleText(v, p.step));
    // The bars move the slice and cursor of the primary trace, so they rest while a recalled trace
    // is active.
    const bool usable = plot3DState().HighlightOn && plot2DData().ActiveTrace == 0;
    m_hsbHLH->setEnabled(usable);
    m_vsbHLV->setEnabled(usable);
    g_plotSetupActive = wasSetup;
}

// Turns a bar value into a new slice or cursor index in the shared state, rebuilds the 2D trace
// from it and then redraws as little as the change allows.
void FrmPlot::barChanged(bool horizontal) {
    if (g_plotSetupActive || !plot3DState().HighlightOn) {
        return;
    }
    const int32_t value = horizontal ? m_hsbHLH->value() : m_vsbHLV->value();
    // Nothing is done when the bar reports the value already in force, which saves a redraw.
    if (value == (horizontal ? m_lastHLH : m_lastHLV)) {
        return;
    }
    (horizontal ? m_lastHLH : m_lastHLV) = value;
    Plot3DState& s = plot3DState();
    const BarGeometry g = barGeometry();
    const Pattern3DCounts c = currentCounts();
    const bool azSlice = s.SliceLetter == QLatin1String("A");
    int32_t el = 1;
    int32_t az = 1;
    // Both angles are read first and only the one belonging to the moved bar is replaced below.
    CursorAngleIndexes(el, az);
    if (horizontal) {
        az = AzIndexToBearingIndex(value, g);
    } else {
        el = WrapAngleIndex(value, g);
    }
    // The bar that moves the slice: the vertical one for an azimuth slice, else the horizontal.
    const bool sliceMoved = azSlice != horizontal;
    // An azimuth slice lies at a fixed elevation and its cursor runs through azimuth; an elevation
    // slice has the two roles the other way round.
    if (azSlice) {
        s.SliceIndex = el;
        s.CursorIndex = az;
    } else {
        s.SliceIndex = az;
        s.CursorIndex = el;
        // An elevation slice beyond 180 degrees azimuth is the same great circle read backwards.
        const int32_t K = c.n180 - 1;
        // At 5 degrees n180 is 37 and K is 36: slice 55 (270 degrees) becomes 19 (90 degrees), and
        // cursor 10 (45 degrees) becomes 28 (135 degrees), the same point seen from the other
        // side.
        if (s.SliceIndex > K) {
            s.SliceIndex -= K;
            int32_t p = c.n180 - s.CursorIndex + 1;
            // A cursor beyond index n180 gives zero or less here; one full circle, without its
            // repeated end point, brings it back into range.
            if (p < 1) {
                p += c.azPoints - 1;
            }
            s.CursorIndex = p;
        }
    }
    // Must come before the drawing below, which shows the 2D data built here.
    syncSliceTo2D();
    // A moved slice changes the curve in both windows. A moved cursor leaves the curves alone, so
    // only the cursor is drawn again on the images already there.
    if (sliceMoved) {
        Redraw3DWindow();
        Redraw2DWindow();
    } else {
        if (FrmPlot* w = frm3DPlot()) {
            PlotSurface surf(&w->view().plotImage);
            surf.backColor = plotTables().Plot3DColors(1);
            Draw3DCursor(w->view(), surf, false, false);
            Draw3DCursor(w->view(), surf, true, false);
            w->picPlot()->update();
        }
        if (FrmPlot* w = frm2DPlot()) {
            // The cursor is placed by index here, so the coordinates are zero; the mouse handling
            // passes coordinates instead.
            Move2DCursor(w->view(), 0, 0, 0, s.CursorIndex);
        }
    }
    const QString text = BarValueToAngleText(value, CurrentPattern3D().step);
    (horizontal ? m_lblH[3] : m_lblV[3])->setText(text);
    // The other pattern window's bars follow.
    for (FrmPlot* w : {frm2DPlot(), frm3DPlot()}) {
        // This window is left out because its bars already stand where the user put them.
        if (w && w != this) {
            w->InitCursorSliceBars();
        }
    }
}

void FrmPlot::SetPlotCaption() {
    const QString prefix =
        strTag() == QLatin1String("2") ? QStringLiteral("2D Plot: ") : QStringLiteral("3D Plot: ");
    setWindowTitle(AddInstanceSuffix(prefix + curDesc().DescRecord.Title.text().trimmed()));
}

void FrmPlot::syncDataPanel() {
    // A font size of zero in the options means the window's own size.
    const double size = plotOptions().DataBoxFontSize2D > 0 ? plotOptions().DataBoxFontSize2D
                                                            : m_view.windowFontSize;
    // The plots' face, not the window's: a shorter window face cut off the last line.
    const int lineH = PlotDataLineHeight(size);
    const int rows = strTag() == QLatin1String("2") ? kPanelRows : 0;
    // Half a line is added to the rows: four rows of 16 pixels would give 72. The 3D role has no
    // rows and its panel is hidden on the next line.
    m_picData->setFixedHeight(static_cast<int>(std::lround((rows + 0.5) * lineH)));
    m_picData->setVisible(m_view.pblnDataOn && rows > 0);
}

// Makes both images at the present widget sizes, lays out the plot on them and draws. The order is
// fixed: the layout measures the new image and the drawing uses the layout.
void FrmPlot::relayoutAndRedraw() {
    m_view.plotImage = makePlotImage(m_picPlot->width(), m_picPlot->height());
    // A hidden panel gets a null image, which PlotPicture does not paint.
    m_view.dataImage = m_view.pblnDataOn && m_picData->isVisible()
                           ? makePlotImage(m_picData->width(), m_picData->height())
                           : QImage();
    LayoutPlotRole(*this);
    RedrawPlotRole(*this, true, false, false, true, true);
    // The window may not become narrower than the data table.
    if (m_view.pblnDataOn && m_view.table.tableWidth() > 0) {
        // Done after the drawing, when the width of the table is known.
        m_picData->setMinimumWidth(m_view.table.tableWidth());
    }
}

// The 2D branch expects the codes made by virtualKey and the 3D branch Qt key codes; eventFilter
// passes the right kind for the role.
void FrmPlot::plotKeyDown(int key) {
    if (strTag() == QLatin1String("2")) {
        const TraceArray* t = ActiveTraceData();
        if (!t) {
            return;
        }
        // Element (0, 0) holds the number of points. It is raised to 1 so that the index step
        // never works with an empty range.
        const int32_t n = std::max(CLng((*t)(0, 0)), 1);
        const Plot2DData& d = plot2DData();
        const bool bearing = DisplayedCutLetter() == QLatin1String("A") && cfg().Bear;
        // A whole circle repeats its first point at the end.
        const bool full = d.PlotIs3D ? (d.SpanStop - d.SpanStart >= 359.99f)
                                     : curDesc().DescRecord.RangeLetter.text() == "F";
        const int32_t j = Next2DCursorIndex(d.CursorIndex, n, key, bearing, full);
        // An index that stays the same, as for a key without effect, needs no redraw.
        if (j == d.CursorIndex) {
            return;
        }
        Move2DCursor(m_view, 0, 0, 0, j);
        // Only the primary trace shares its cursor with the 3D pattern. Its index is copied over,
        // then the 3D cursor and the bars follow.
        if (d.PlotIs3D && d.ActiveTrace == 0) {
            plot3DState().CursorIndex = j;
            if (FrmPlot* w = frm3DPlot()) {
                PlotSurface surf(&w->view().plotImage);
                surf.backColor = plotTables().Plot3DColors(1);
                Draw3DCursor(w->view(), surf, false, false);
                Draw3DCursor(w->view(), surf, true, false);
                w->picPlot()->update();
            }
            ReinitPatternBars();
        }
        return;
    }
    // Five pixels on a screen 720 high, so a key press turns the view alike on larger screens:
    // 1440 gives 10.
    const double d = 5.0 * plot3DState().ScreenHeightPx / 720.0;
    int32_t dx = 0;
    int32_t dy = 0;
    switch (key) {
        case Qt::Key_Up:
            dy = -CLng(d);
            break;
        case Qt::Key_Down:
            dy = CLng(d);
            break;
        case Qt::Key_Right:
            dx = CLng(d);
            break;
        case Qt::Key_Left:
            dx = -CLng(d);
            break;
        // The page keys also arrive here and have no meaning for the 3D view.
        default:
            return;
    }
    // A key press is treated as a short drag from the origin to (dx, dy), so it uses the same
    // rotation code as the mouse. Up is negative because pixel rows count downwards.
    Begin3DRotation(0, 0);
    Record3DRotationPoint(dx, dy);
    Redraw3DView(m_view, false);
}

namespace {

// Maps the six navigation keys to the Windows virtual-key codes that the 2D cursor step works
// with. Zero means the key is not for the plot.
int virtualKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Right:
            return 39;
        default:
            return 0;
    }
}

// The legend row under the point: 1-based, 0 when none; a legend of one row is never hit.
int32_t legendHitTest(const QPoint& pos, int32_t& kind, int32_t& traceNo) {
    int32_t top = 0;
    int32_t left = 0;
    int32_t textH = 0;
    double pitch = 0;
    std::vector<int32_t> widths;
    int32_t count = 0;
    GetLegendLayout(top, left, textH, pitch, widths, count, kind);
    traceNo = 0;
    if (count < 2 || pos.x() < left) {
        return 0;
    }
    for (int32_t i = 1; i <= count; ++i) {
        // Rows have different widths, so a point right of a short name misses that row though it
        // may lie within a longer one.
        if (left + widths[static_cast<size_t>(i - 1)] < pos.x()) {
            continue;
        }
        const double rowTop = top + (i - 1) * pitch;
        // A row covers only its text height: with top 10, pitch 20 and height 15, row 2 runs from
        // 30 to 45 and the gap up to 50 belongs to none.
        if (rowTop > pos.y() || rowTop + textH < pos.y()) {
            continue;
        }
        const std::vector<int32_t>& rows = legendLayout().rowTrace;
        // A row without an entry in the list counts as trace 0, the primary.
        traceNo = static_cast<size_t>(i - 1) < rows.size() ? rows[static_cast<size_t>(i - 1)] : 0;
        return i;
    }
    return 0;
}

}  // namespace

// In the 2D window a press on the legend chooses a component or trace, and any other press or drag
// moves the cursor. In the 3D window a drag turns the view.
void FrmPlot::plotMouse(QEvent::Type type, Qt::MouseButtons buttons, const QPoint& pos) {
    const bool left = buttons & Qt::LeftButton;
    if (strTag() == QLatin1String("2")) {
        if (type == QEvent::MouseButtonPress && left) {
            int32_t kind = 0;
            int32_t traceNo = 0;
            const int32_t hit = legendHitTest(pos, kind, traceNo);
            if (hit > 0) {
                // Held until the button is released, so that a small movement during a click on
                // the legend does not drag the cursor along.
                m_legendHold = true;
                Plot2DData& d = plot2DData();
                // Legend kind 1 lists field components and the higher kinds list traces. Clicking
                // the component already chosen draws nothing.
                if (kind == 1 && hit != d.SelectedComponent) {
                    d.SelectedComponent = hit;
                    Redraw2DView(m_view, false, true, true, true, false);
                } else if (kind >= 2 && SelectDisplayedTrace(traceNo, true)) {
                    Redraw2DView(m_view, false, true, true, true, false);
                    ReinitPatternBars();
                    Redraw3DWindow();
                }
                return;
            }
        }
        if (type == QEvent::MouseButtonRelease) {
            m_legendHold = false;
            return;
        }
        if (!left || m_legendHold) {
            return;
        }
        // Here the pixel position decides, where the key and bar handling pass zeros and an index.
        Move2DCursor(m_view, static_cast<float>(pos.x()), static_cast<float>(pos.y()), -1e10f,
                     -10000);
        Plot2DData& d = plot2DData();
        // As with the keys, the 3D cursor and the bars follow only while the primary trace is
        // active.
        if (d.PlotIs3D && d.ActiveTrace == 0) {
            plot3DState().CursorIndex = d.CursorIndex;
            if (FrmPlot* w = frm3DPlot()) {
                PlotSurface surf(&w->view().plotImage);
                surf.backColor = plotTables().Plot3DColors(1);
                Draw3DCursor(w->view(), surf, false, false);
                Draw3DCursor(w->view(), surf, true, false);
                w->picPlot()->update();
            }
            ReinitPatternBars();
        }
        return;
    }
    // 3D: a left drag turns the view; moves that arrive while a frame is drawn only record the
    // newest point, which abandons that frame.
    if (type == QEvent::MouseButtonPress && left) {
        Begin3DRotation(static_cast<float>(pos.x()), static_cast<float>(pos.y()));
        m_dragging = true;
        return;
    }
    // m_dragging makes sure that a starting point was recorded by a press on this plot before any
    // move is used.
    if (type == QEvent::MouseMove && left && m_dragging) {
        Record3DRotationPoint(pos.x(), pos.y());
        // Drawing calls processEvents, so this handler can be entered again from inside a running
        // redraw. InYield marks that case, and starting a second redraw there would nest them.
        if (!plot3DState().InYield) {
            Redraw3DView(m_view, true, [] { QApplication::processEvents(); });
        }
        return;
    }
    if (type == QEvent::MouseButtonRelease && m_dragging) {
        m_dragging = false;
        // The drag ends with a redraw that does not yield, so the final view is drawn in one go.
        Redraw3DView(m_view, false);
    }
}

// Receives the events of the plot picture before the picture does. Returning true ends their
// handling there.
bool FrmPlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_picPlot) {
        return QMainWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            const int vk = virtualKey(k->key());
            // Only navigation keys are consumed; others go on, so menu shortcuts and the like
            // still work.
            if (vk != 0) {
                plotKeyDown(strTag() == QLatin1String("2") ? vk : k->key());
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(event);
            // Ctrl held stops the cursor and the rotation for those moves.
            if (m->modifiers() & Qt::ControlModifier) {
                return true;
            }
            // A click gives the plot the focus, and the arrow keys then work without another step.
            m_picPlot->setFocus();
            // On release, buttons() no longer contains the button that was let go, so button() is
            // used instead.
            const Qt::MouseButtons b = event->type() == QEvent::MouseButtonRelease
                                           ? Qt::MouseButtons(m->button())
                                           : m->buttons();
            plotMouse(event->type(), b, m->position().toPoint());
            return true;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Returns a reference to the pointer so that callers can register or clear the window. It is null
// while no 2D window is open; frm3DPlot works alike.
FrmPlot*& frm2DPlot() {
    static FrmPlot* window = nullptr;
    return window;
}

FrmPlot*& frm3DPlot() {
    static FrmPlot* window = nullptr;
    return window;
}

bool Plot2DOpen() {
    return frm2DPlot() != nullptr;
}

bool Plot3DOpen() {
    return frm3DPlot() != nullptr;
}

void LayoutPlotRole(FrmPlot& window) {
    // Before the first images are made there is no surface to measure.
    if (window.view().plotImage.isNull()) {
        return;
    }
    PlotSurface s(&window.view().plotImage);
    if (window.strTag() == QLatin1String("2")) {
        Layout2DPlot(s, false, 0, window.view().windowFontSize);
    } else if (window.strTag() == QLatin1String("3")) {
        Layout3DPlot(s, false, 0, window.view().windowFontSize);
    }
}

// Only the 2D drawing distinguishes parts; the 3D drawing always repeats the whole view, whatever
// the flags.
void RedrawPlotRole(FrmPlot& window, bool f1, bool f2, bool f3, bool f4, bool f5) {
    (void)f2;
    (void)f3;
    if (window.strTag() == QLatin1String("2")) {
        Redraw2DView(window.view(), false, f1, f4, f5, false);
    } else if (window.strTag() == QLatin1String("3")) {
        Redraw3DView(window.view(), false);
    }
}

// Brings the plot data up to date, then either refreshes the window already open or creates one.
void Show2DPlot() {
    // Called straight by the program's dispatcher too: the data come from the result table when
    // it holds a pattern (a test may have filled the plot's data itself).
    if (ResultPatternPresent()) {
        LoadPlotDataFromResults();
        LoadSweepTracesOnce();
    }
    Plot2DData& d = plot2DData();
    // Slices count from 1, so an index never set is raised to the first one.
    d.SliceIndex = std::max(1, d.SliceIndex);
    // Field columns, marks and the outer ring are settled before either branch below draws.
    ApplyMultTraceField();
    plot2DGeometry().OuterRingInUse = AutoOuterRingValue();
    if (FrmPlot* w = frm2DPlot()) {
        w->SyncPanelsAndViewMenu();
        w->raise();
        activateUnlessRequest(w);
        Redraw2DView(w->view(), false, true, true, true, false);
        return;
    }
    auto* w = new FrmPlot(QStringLiteral("2"));
    // Registered before show(), so that code running while the window appears already finds it
    // open.
    frm2DPlot() = w;
    w->show();
    // Draws at once at the size the window has been given, without waiting for a further resize.
    w->relayoutAndRedraw();
    if (FrmPlot* w3 = frm3DPlot()) {
        // The box only has to show the new state; its handler must not run for it.
        const QSignalBlocker block(w3->chkShow2D());
        w3->chkShow2D()->setChecked(true);
        w3->SyncPanelsAndViewMenu();
    }
}

// close() runs closeEvent, which stores the placement and updates the 3D window. The object itself
// is deleted later by the event loop, so the pointer must not be used again.
void Unload2DPlot() {
    if (FrmPlot* w = frm2DPlot()) {
        w->close();
        frm2DPlot() = nullptr;
    }
}

void Reopen2DPlot() {
    if (Plot2DOpen()) {
        // Tells closeEvent to leave the 3D window's Show 2D marks alone, as the window returns at
        // once.
        g_reopening2D = true;
        Unload2DPlot();
        Show2DPlot();
        g_reopening2D = false;
    }
}

// Loads the result pattern, resets view and cursor where asked, and then refreshes or creates the
// window. The bars are set last, when window and cursor are both in place.
void Show3DPlot(bool resetCursor) {
    if (ResultPatternPresent()) {
        LoadPlotDataFromResults();
    }
    Plot3DState& s = plot3DState();
    // A new description starts from the default view. The flag is cleared only at the end, since
    // Reset3DView reads it too.
    if (s.NewDescLoaded) {
        Reset3DView(true, false);
    }
    if (resetCursor) {
        Reset3DCursorToMax();
    }
    if (FrmPlot* w = frm3DPlot()) {
        w->raise();
        activateUnlessRequest(w);
        Redraw3DView(w->view(), false);
    } else {
        auto* created = new FrmPlot(QStringLiteral("3"));
        frm3DPlot() = created;
        created->show();
        created->relayoutAndRedraw();
        if (Plot2DOpen()) {
            // An open 2D window shows the shared cursor from now on, even without its data panel.
            frm2DPlot()->view().pblnCursorOn = true;
        }
    }
    ReinitPatternBars();
    s.NewDescLoaded = false;
}

void Unload3DPlot() {
    if (FrmPlot* w = frm3DPlot()) {
        w->close();
        frm3DPlot() = nullptr;
    }
}

// Chooses the kind of highlighted slice and turns the highlight on if it was off. Ignored while
// the buttons are being copied or the 2D window is being opened from the 3D one.
void SetHighlightKind(const QString& letter) {
    if (g_highlightSync) {
        return;
    }
    Plot3DState& s = plot3DState();
    const Pattern3D p = CurrentPattern3D();
    SetSliceLetter(letter, Pattern3DCountsFor(p.step, p.freeSpace));
    if (!s.HighlightOn) {
        s.HighlightOn = true;
        // Reset3DCursorToMax leaves its request pending while the highlight is off; the first
        // highlight afterwards carries it out and makes the primary trace active.
        if (s.CursorToMaxPending && p.pattern) {
            MoveCursorTo3DMax(p);
            SelectCurrentResultTrace();
            s.CursorToMaxPending = false;
        }
    }
    if (FrmPlot* w = frm3DPlot()) {
        w->view().pblnCursorOn = true;
    }
    // The 2D trace is rebuilt first, because both redraws below show the new slice.
    syncSliceTo2D();
    Redraw3DWindow();
    Redraw2DWindow();
    ReinitPatternBars();
    syncHighlightButtons();
}

// Also closes the 2D window, whose closeEvent then clears the Show 2D marks in the 3D window.
void HighlightOff() {
    if (g_highlightSync) {
        return;
    }
    plot3DState().HighlightOn = false;
    if (FrmPlot* w = frm3DPlot()) {
        w->view().pblnCursorOn = false;
    }
    Redraw3DWindow();
    ReinitPatternBars();
    syncHighlightButtons();
    Unload2DPlot();
}

void Show2DFrom3D(bool show) {
    if (!show) {
        Unload2DPlot();
        return;
    }
    // The 2D window shows the highlighted slice, so there must be one. The last kind is kept if it
    // was an elevation slice; otherwise an azimuth slice is taken.
    if (!plot3DState().HighlightOn) {
        SetHighlightKind(plot3DState().SliceLetter == QLatin1String("E") ? QStringLiteral("E")
                                                                         : QStringLiteral("A"));
    }
    // While this is set, SetHighlightKind and HighlightOff do nothing, so the buttons of the new
    // window cannot alter the slice as it opens.
    g_highlightSync = true;
    syncSliceTo2D();
    Show2DPlot();
    g_highlightSync = false;
    ReinitPatternBars();
    syncHighlightButtons();
}

// With both arguments false it acts only after a new description was loaded, and then resets
// everything. It does not redraw the view; callers do that.
void Reset3DView(bool resetAll, bool resetPosition) {
    Plot3DState& s = plot3DState();
    if (!s.NewDescLoaded && !resetAll && !resetPosition) {
        return;
    }
    ViewAngles& a = viewAngles();
    // Both angles are pi / 6, which is 30 degrees.
    a.ViewElevation = 0.5235988f;
    a.ViewAzimuth = 0.5235988f;
    // A reset of the position alone skips this part and keeps highlight, colours and cursor.
    if (!resetPosition || resetAll) {
        if (s.HighlightOn) {
            HighlightOff();
        }
        s.AxesShown = true;
        Load3DColors(plotTables().Plot3DColors);
        s.SliceLetter = QStringLiteral("E");
        SelectCurrentResultTrace();
        Reset3DCursorToMax();
    }
    // The trigonometric values follow from the angles set above, so they must be renewed before
    // the next redraw.
    UpdateViewTrig();
}

void Reset3DCursorToMax() {
    Plot3DState& s = plot3DState();
    // Set before the pattern is tested, so that without a pattern the request waits for a later
    // highlight.
    s.CursorToMaxPending = true;
    const Pattern3D p = CurrentPattern3D();
    if (!p.pattern) {
        return;
    }
    MoveCursorTo3DMax(p);
    // With the highlight off no cursor is shown, so the request stays pending and SetHighlightKind
    // finishes it.
    if (s.HighlightOn) {
        s.CursorToMaxPending = false;
        syncSliceTo2D();
        Redraw3DWindow();
        Redraw2DWindow();
    }
    ReinitPatternBars();
}

// colour refers to an entry of the shared table, so a choice takes effect there at once.
void ChoosePlotColor(int32_t& colour, FrmPlot& window, bool background) {
    // The dialog works on a copy, so a cancelled choice leaves the table as it was.
    auto c = static_cast<uint32_t>(colour);
    if (dialogs().chooseColor(c)) {
        colour = static_cast<int32_t>(c);
    }
    if (window.strTag() == QLatin1String("2")) {
        Redraw2DView(window.view(), false, background, true, false, false);
    } else if (window.strTag() == QLatin1String("3")) {
        Redraw3DView(window.view(), false);
    }
}

// Changes only the table and reports whether it did; the redraw is left to the caller, which knows
// its window.
bool ChooseRoleSize(const QString& role, int32_t slot) {
    VArray<int32_t, 1>* table = sizeTable(role);
    // An unknown role, a table not yet filled or a slot outside it ends here, before any dialog
    // opens.
    if (!table || !table->isAllocated() || slot < table->LBound(1) || slot > table->UBound(1)) {
        return false;
    }
    const QString name = PlotSizeName(role, slot);
    int selected = (*table)(slot);
    bool changed = false;
    bool cancelled = false;
    const int before = selected;
    GetChoice(3, QStringLiteral("Size or Width Selection"), QStringLiteral("Choose ") + name,
              selected, changed, cancelled, false, PlotSizeCaptions(role, slot));
    // Picking the value already in force counts as no change, so no redraw follows.
    if (cancelled || !changed || selected == before) {
        return false;
    }
    (*table)(slot) = selected;
    return true;
}

// Redraws only after a real change. Roles other than "2" and "3" have their table changed without
// a redraw here.
void ChoosePlotSize(FrmPlot& window, int32_t slot) {
    const QString role = window.strTag();
    if (!ChooseRoleSize(role, slot)) {
        return;
    }
    if (role == QLatin1String("2")) {
        Redraw2DView(window.view(), false, true, true, false, true);
    } else if (role == QLatin1String("3")) {
        Redraw3DView(window.view(), false);
    }
}

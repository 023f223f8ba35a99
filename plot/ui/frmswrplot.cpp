/*
 * Runs the SWR plot window: its menus, the Z0 and source controls, the plot picture over its data
 * panel, and the copying and printing of the graph. Choices live in shared state (swrGraph(),
 * plotState() and the plot tables) rather than in the widgets: a handler writes the choice there
 * and redraws, and SyncControls copies the state back to the widgets with the handlers quiet.
 * ShowSWRPlot prepares the sweep results before it creates or refreshes the one window. Full
 * redraws render into the view's images, which the two pictures show, while a cursor move works on
 * the existing plot image.
 */
#include "plot/ui/frmswrplot.h"

#include "calc/sweep.h"
#include "common/dialogport.h"
#include "common/numformat.h"
#include "common/plotsettings.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "plot/plotchoices.h"
#include "plot/plotfeed.h"
#include "plot/swrgraph.h"
#include "plot/ui/plotprinter.h"
#include "plot/ui/plotsurface.h"
#include "plot/ui/swrplotdraw.h"
#include "state/plotstate.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Text rows reserved for the data panel. The screen height and the printed page's share both come
// from it, so a change here moves both.
constexpr int32_t kSWRPanelRows = 7;

// A reference to the shared table, so the menu handlers change the colours in place. Slots count
// from 1, and the table can still be unallocated.
VArray<int32_t, 1>& colours() {
    return plotTables().SWRColors;
}

VArray<int32_t, 1>& sizes() {
    return plotTables().SWRSizes;
}

// Display type in bits 4 and 5 of the stored view flags, data markers in bits 6 and 7.
int32_t packSWRFlags(bool controls, bool data, int32_t type, int32_t markers) {
    int32_t f = PackViewFlags(controls, data, false);
    // The low bit of each choice goes to the lower flag and the high bit to the upper one. Type 3
    // with markers 1 adds 16 + 32 + 64 = 112 to what PackViewFlags returns. The constructor takes
    // the bits apart the same way, so the two must change together.
    f |= (type % 2 != 0 ? 16 : 0) | (type / 2 != 0 ? 32 : 0);
    f |= (markers % 2 != 0 ? 64 : 0) | (markers / 2 != 0 ? 128 : 0);
    return f;
}

}  // namespace

// Returns the pointer by reference, so the window's opening and closing code can assign through
// it. It is null while no SWR window is open.
FrmSWRPlot*& frmSWRPlot() {
    static FrmSWRPlot* window = nullptr;
    return window;
}

bool SWRPlotOpen() {
    return frmSWRPlot() != nullptr;
}

FrmSWRPlot::FrmSWRPlot(QWidget* parent) : QMainWindow(parent) {
    m_view.strTag = QStringLiteral("S");
    setObjectName(QStringLiteral("frmSWRPlot"));
    setProperty("helpContextId", 178);
    // Closing the window also deletes it, which is why ShowSWRPlot can create it without a parent
    // and keep no owner.
    setAttribute(Qt::WA_DeleteOnClose);
    m_view.windowFontSize = font().pointSizeF() > 0 ? font().pointSizeF() : 9.0;
    // The order matters: BuildPlotPanes takes the finished m_controls, and SyncControls further
    // down uses the menu actions without a null check, so buildMenus must have run by then.
    buildControls();
    const PlotPanes panes = BuildPlotPanes(*this, m_controls, m_view);
    m_picPlot = panes.plot;
    m_picData = panes.data;
    m_picPlot->installEventFilter(this);
    connect(m_picPlot, &PlotPicture::resized, this, [this] { relayoutAndRedraw(); });
    // The layout sizes the data panel after the plot: its own resize lays it out again.
    connect(m_picData, &PlotPicture::resized, this, [this] { relayoutAndRedraw(); });
    buildMenus();
    resize(640, 560);

    // The stored view flags: controls, data panel, display type and markers.
    const FormPlacement placement = RestoreFormPos(this, QString(), false, 3);
    if (!placement.found) {
        // The program's default place and square size, not wherever the window system puts a
        // window it knows nothing of; a stored place is applied when the window shows.
        RestoreFormPos(this, QString(), true, 0);
        KeepDefaultPlaceClear(this);
    }
    const int32_t flags = placement.found && placement.extra ? *placement.extra : kDefaultViewFlags;
    bool data = true;
    bool unused = false;
    UnpackViewFlags(flags, pblnControlsOn, data, unused);
    m_view.pblnDataOn = data;
    // The cursor is on exactly when the data panel is; the Show Data item keeps the same pairing.
    m_view.pblnCursorOn = data;
    SWRGraph& g = swrGraph();
    g.SWRDisplayType = ((flags & 16) ? 1 : 0) + ((flags & 32) ? 2 : 0);
    // Two bits can hold 3, but there are just three marker choices, so a stored 3 becomes 2
    // (Both).
    g.SWRDataMarkers = std::min(((flags & 64) ? 1 : 0) + ((flags & 128) ? 2 : 0), 2);
    // A source number kept from an earlier description may not exist in the present results; it
    // falls back to the first source. With no sources at all it is 1 as well.
    if (plotState().SWRSource > SWRSourceCount() || plotState().SWRSource < 1) {
        plotState().SWRSource = 1;
    }
    SyncControls();
    syncDataPanel();
    SetPlotCaption();
}

FrmSWRPlot::~FrmSWRPlot() {
    // Deletion after a close is deferred, so a new window may already be registered by the time
    // this runs. The test keeps the old window from clearing the new one's pointer.
    if (frmSWRPlot() == this) {
        frmSWRPlot() = nullptr;
    }
}

void FrmSWRPlot::closeEvent(QCloseEvent* event) {
    const SWRGraph& g = swrGraph();
    // Saves the position with the flags that the constructor reads back, while the window still
    // has its geometry and the view its settings.
    SaveFormPos(
        this, packSWRFlags(pblnControlsOn, m_view.pblnDataOn, g.SWRDisplayType, g.SWRDataMarkers));
    // Cleared here and not just in the destructor, because the object outlives the close for a
    // moment and SWRPlotOpen must already answer false.
    frmSWRPlot() = nullptr;
    QMainWindow::closeEvent(event);
}

QAction* FrmSWRPlot::add(QMenu* menu, const char* name, const char* caption,
                         std::function<void()> fn) {
    return AddNamedAction(this, menu, name, caption, std::move(fn), m_actions);
}

QMenu* FrmSWRPlot::sub(QMenu* parent, const char* name, const char* caption) {
    return AddNamedMenu(*this, parent, name, caption, m_menus);
}

void FrmSWRPlot::buildMenus() {
    QMenu* file = sub(nullptr, "mnuSWRFile", "&File");
    add(file, "mnuSWRFilePrint", "&Print Plot", [this] { PrintSWRPlot(false); });
    QAction* printData =
        add(file, "mnuSWRFilePrintData", "Print Plot and &Data", [this] { PrintSWRPlot(true); });
    add(file, "mnuSWRFilePrinterSetup", "Printer Se&tup. . .",
        [this] { ChoosePlotPrinter(windowTitle()); });
    // Enabled afresh each time the menu opens, so the item follows the data panel's state without
    // the Show Data handler having to know about it.
    connect(file, &QMenu::aboutToShow, this,
            [this, printData] { printData->setEnabled(m_view.pblnDataOn); });

    QMenu* edit = sub(nullptr, "mnuEdit", "&Edit");
    // Undo and Redo exist under their names but stay hidden, and their handlers do nothing.
    add(edit, "mnuEditUndo", "&Undo", [] {})->setVisible(false);
    add(edit, "mnuEditRedo", "&Redo", [] {})->setVisible(false);
    add(edit, "mnuEditCopyPlot", "&Copy Plot", [this] { CopySWRPlot(false); });
    QAction* copyData =
        add(edit, "mnuEditCopyPlotAndData", "Copy Plot and &Data", [this] { CopySWRPlot(true); });
    connect(edit, &QMenu::aboutToShow, this,
            [this, copyData] { copyData->setEnabled(m_view.pblnDataOn); });

    QMenu* view = sub(nullptr, "mnuSWRView", "&View");
    QAction* controls = add(view, "mnuSWRViewControls", "Show &Controls", [this] {
        pblnControlsOn = !pblnControlsOn;
        SyncControls();
    });
    controls->setCheckable(true);
    QAction* data = add(view, "mnuSWRViewData", "Show &Data", [this] {
        m_view.pblnDataOn = !m_view.pblnDataOn;
        m_view.pblnCursorOn = m_view.pblnDataOn;
        SyncControls();
        // The panel is shown or hidden before the redraw, which decides from the same flag whether
        // a data image is made.
        syncDataPanel();
        relayoutAndRedraw();
    });
    data->setCheckable(true);
    QMenu* types = sub(view, "mnuSWRViewDisplayType", "Display &Type");
    const char* typeCaptions[4] = {"&SWR", "&Refl Coeff", "Return &Loss", "S&mith Chart"};
    for (int32_t t = 0; t < 4; ++t) {
        const QByteArray name = "mnuSWRViewDisplayTypeChoice" + QByteArray::number(t);
        // t is captured by value, so each item keeps its own type number. The check mark is not
        // left to the click: SetSWRDisplayType calls SyncControls, which checks the chosen item
        // and unchecks the others.
        add(types, name.constData(), typeCaptions[t], [this, t] {
            if (!mblnSettingSWR) {
                SetSWRDisplayType(t);
            }
        })->setCheckable(true);
    }
    QMenu* markers = sub(view, "mnuSWRViewDataMarkers", "Data &Markers");
    const char* markerCaptions[3] = {"&Dots", "&Line", "&Both"};
    for (int32_t m = 0; m < 3; ++m) {
        const QByteArray name = "mnuSWRViewDataMarkersChoice" + QByteArray::number(m);
        add(markers, name.constData(), markerCaptions[m], [this, m] {
            if (!mblnSettingSWR) {
                SetSWRDataMarkers(m);
            }
        })->setCheckable(true);
    }

    QMenu* options = sub(nullptr, "mnuSWROptions", "&Options");
    QMenu* colourMenu = sub(options, "mnuSWROptionsColors", "&Colors");
    const char* colourCaptions[5] = {"&Background. . .", "&Plot. . .", "&Grid Lines. . .",
                                     "&Cursor. . .", "Te&xt. . ."};
    // Slots count from 1 and the captions from 0, so slot 3 takes colourCaptions[2], the grid
    // lines.
    for (int32_t slot = 1; slot <= 5; ++slot) {
        const QByteArray name = "mnuSWROptionsColorsSel" + QByteArray::number(slot);
        add(colourMenu, name.constData(), colourCaptions[slot - 1], [this, slot] {
            if (!colours().isAllocated() || slot > colours().UBound(1)) {
                return;
            }
            // The dialog works on a copy, so the table changes only when chooseColor returns true.
            auto c = static_cast<uint32_t>(colours()(slot));
            if (dialogs().chooseColor(c)) {
                colours()(slot) = static_cast<int32_t>(c);
                relayoutAndRedraw();
            }
        });
    }
    colourMenu->addSeparator();
    add(colourMenu, "mnuSWROptionsColorsRestore", "R&estore Default Colors", [this] {
        LoadSWRColors(colours());
        relayoutAndRedraw();
    });
    QMenu* sizeMenu = sub(options, "mnuSWROptionsSizes", "&Sizes and Widths");
    const char* sizeCaptions[3] = {"&Cursor Size. . .", "&Trace Line Width. . .",
                                   "&Grid Line Width. . ."};
    for (int32_t slot = 1; slot <= 3; ++slot) {
        const QByteArray name = "mnuSWROptionsSizesSel" + QByteArray::number(slot);
        add(sizeMenu, name.constData(), sizeCaptions[slot - 1], [this, slot] {
            if (ChooseRoleSize(QStringLiteral("S"), slot)) {
                relayoutAndRedraw();
            }
        });
    }
    sizeMenu->addSeparator();
    add(sizeMenu, "mnuSWROptionsSizesRestore", "&Restore Default Sizes and Widths", [this] {
        LoadSWRSizes(sizes());
        relayoutAndRedraw();
    });
    options->addSeparator();
    add(options, "mnuSWROptionsSaveDefault", "Save as &Default", [] {
        SaveSWRColors(colours());
        SaveSWRSizes(sizes());
    });
}

namespace {

// Built from the current description on each call, so SyncControls can renew the button's text
// when the alternative Z0 changes.
QString altZ0Caption() {
    return QStringLiteral("Alt (") + FormatSigDigits(curDesc().DescRecord.AltZ0, 6) +
           QStringLiteral(" ohms)");
}

}  // namespace

void FrmSWRPlot::buildControls() {
    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("fraControlsSWR"));
    auto* v = new QVBoxLayout(m_controls);
    v->setContentsMargins(6, 6, 4, 4);
    auto* frame = new QGroupBox(QStringLiteral("Z0"), m_controls);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QVBoxLayout(frame);
    m_optZ0[0] = new QRadioButton(QStringLiteral("50 ohms"), frame);
    m_optZ0[0]->setObjectName(QStringLiteral("optZ0_1"));
    // The caption is there before the frame's width is taken; the layout keeps it whole after.
    m_optZ0[1] = new QRadioButton(altZ0Caption(), frame);
    m_optZ0[1]->setObjectName(QStringLiteral("optZ0_2"));
    g->addWidget(m_optZ0[0]);
    g->addWidget(m_optZ0[1]);
    v->addWidget(frame);
    m_updSource = new QSpinBox(m_controls);
    m_updSource->setObjectName(QStringLiteral("updSource"));
    m_updSource->setAlignment(Qt::AlignRight);
    m_updSource->setMinimum(1);
    m_updSource->setWrapping(false);
    m_updSource->setFixedWidth(70);
    v->addWidget(m_updSource);
    auto* label = new QLabel(QStringLiteral("Source #"), m_controls);
    label->setObjectName(QStringLiteral("Label5"));
    label->setBuddy(m_updSource);
    v->addWidget(label);
    v->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        connect(m_optZ0[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Switching between the two buttons fires toggled twice, once for the button going off
            // and once for the one coming on. Acting only on the latter gives one redraw per
            // choice. The index becomes a choice of 1 or 2.
            if (on && !mblnSettingSWR) {
                SetSWRZ0Choice(i + 1);
            }
        });
    }
    connect(m_updSource, &QSpinBox::valueChanged, this, [this] {
        if (!mblnSettingSWR) {
            SWRSourceChanged();
        }
    });
}

void FrmSWRPlot::SyncControls() {
    // Setting the widgets below emits the same signals as a user's click. While this flag is up
    // the handlers ignore them; otherwise syncing would write back to the state and start redraws
    // halfway through.
    mblnSettingSWR = true;
    const SWRGraph& g = swrGraph();
    if (QAction* a = action(QStringLiteral("mnuSWRViewControls"))) {
        a->setChecked(pblnControlsOn);
    }
    if (QAction* a = action(QStringLiteral("mnuSWRViewData"))) {
        a->setChecked(m_view.pblnDataOn);
    }
    for (int32_t t = 0; t < 4; ++t) {
        // These lookups are used without a null check, so the names and the counts of 4 and 3 must
        // match those in buildMenus.
        action(QStringLiteral("mnuSWRViewDisplayTypeChoice%1").arg(t))
            ->setChecked(t == g.SWRDisplayType);
    }
    for (int32_t m = 0; m < 3; ++m) {
        action(QStringLiteral("mnuSWRViewDataMarkersChoice%1").arg(m))
            ->setChecked(m == g.SWRDataMarkers);
    }
    menu(QStringLiteral("mnuSWRViewDataMarkers"))->setEnabled(g.SWRDisplayType == swrtype::Smith);
    m_optZ0[1]->setText(altZ0Caption());
    m_optZ0[plotState().SWRZ0Choice == 2 ? 1 : 0]->setChecked(true);
    // The maximum must come before the value, because a spin box cuts a value to its range: with
    // the maximum still at 1, source 3 would show as 1. The maximum stays at least 1 when there
    // are no sources.
    m_updSource->setMaximum(std::max(SWRSourceCount(), 1));
    m_updSource->setValue(plotState().SWRSource);
    m_controls->setVisible(pblnControlsOn);
    mblnSettingSWR = false;
}

void FrmSWRPlot::SetPlotCaption() {
    QString title = QStringLiteral("SWR Plot: ") + curDesc().DescRecord.Title.text().trimmed();
    if (const QString end = SweepEndText(); !end.isEmpty()) {
        title += QStringLiteral(" (") + end + QLatin1Char(')');
    }
    setWindowTitle(AddInstanceSuffix(title));
}

void FrmSWRPlot::syncDataPanel() {
    // The plots' face, in which the panel is drawn, not the window's.
    const int lineH = PlotDataLineHeight(m_view.windowFontSize);
    // Half a row is added as margin. A line height of 14 gives 7.5 * 14 = 105 pixels.
    m_picData->setFixedHeight(static_cast<int>(std::lround((kSWRPanelRows + 0.5) * lineH)));
    m_picData->setVisible(m_view.pblnDataOn);
}

void FrmSWRPlot::relayoutAndRedraw(bool reprepare) {
    // A picture that has no size yet still gets an image of at least 1 by 1, so there is something
    // to draw on.
    m_view.plotImage =
        makePlotImage(std::max(m_picPlot->width(), 1), std::max(m_picPlot->height(), 1));
    // A hidden or empty panel leaves a null image, which CopySWRPlot tests before it adds the
    // data.
    m_view.dataImage = m_view.pblnDataOn && m_picData->width() > 0 && m_picData->height() > 0
                           ? makePlotImage(m_picData->width(), m_picData->height())
                           : QImage();
    RedrawSWRView(m_view, reprepare);
    // The window may not become narrower than the data table.
    if (m_view.pblnDataOn && m_view.table.tableWidth() > 0) {
        m_picData->setMinimumWidth(m_view.table.tableWidth());
    }
}

void FrmSWRPlot::redrawWithPanel() {
    relayoutAndRedraw();
    // Gives the keyboard back to the picture, since the arrow keys reach eventFilter only while it
    // has the focus.
    m_picPlot->setFocus();
}

void FrmSWRPlot::SetSWRDisplayType(int32_t type) {
    swrGraph().SWRDisplayType = std::clamp(type, 0, 3);
    SyncControls();
    redrawWithPanel();
}

void FrmSWRPlot::SetSWRDataMarkers(int32_t choice) {
    swrGraph().SWRDataMarkers = std::clamp(choice, 0, 2);
    SyncControls();
    redrawWithPanel();
}

void FrmSWRPlot::SetSWRZ0Choice(int32_t choice) {
    // Any value other than 2 counts as the first choice. SyncControls is not needed here, because
    // the radio button that led here has already changed.
    plotState().SWRZ0Choice = choice == 2 ? 2 : 1;
    relayoutAndRedraw();
}

void FrmSWRPlot::SWRSourceChanged() {
    // The upper bound is kept at 1 or more because std::clamp requires that it not lie below the
    // lower one.
    plotState().SWRSource = std::clamp(m_updSource->value(), 1, std::max(SWRSourceCount(), 1));
    relayoutAndRedraw();
}

void FrmSWRPlot::moveCursorTo(int32_t point) {
    SWRGraph& g = swrGraph();
    // Nothing is drawn when the cursor stays on its point, as in most small mouse moves, or when
    // the graph has no points.
    if (point == g.SWRCursor || g.n < 1) {
        return;
    }
    PlotSurface s(&m_view.plotImage);
    s.backColor = colours().isAllocated() ? colours()(1) : 16777215;
    // The first call runs while SWRCursor still holds the old point, the second once it holds the
    // new one. Assigning the point earlier would make both calls work on the new position.
    DrawSWRCursor(m_view, s, false, false);
    g.SWRCursor = point;
    DrawSWRCursor(m_view, s, true, false);
    m_picPlot->update();
    m_picData->update();
}

void FrmSWRPlot::StepSWRCursor(bool forward) {
    moveCursorTo(NextSWRCursor(forward));
}

void FrmSWRPlot::MoveSWRCursorToMouse(int32_t x, int32_t y) {
    moveCursorTo(SWRCursorForMouse(x, y));
}

// Handles the plot picture's keys and mouse for the window. Returning true ends the event here;
// other keys and events go on to the base class.
bool FrmSWRPlot::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_picPlot) {
        return QMainWindow::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Right || key == Qt::Key_Up) {
                StepSWRCursor(true);
                return true;
            }
            if (key == Qt::Key_Left || key == Qt::Key_Down) {
                StepSWRCursor(false);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            m_picPlot->setFocus();
            // A move counts only with the left button held, so dragging carries the cursor along.
            // While a drawing is in progress the position is dropped, not queued.
            if ((m->buttons() & Qt::LeftButton) && !m_view.DrawingBusy) {
                const QPoint p = m->position().toPoint();
                MoveSWRCursorToMouse(p.x(), p.y());
            }
            return true;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmSWRPlot::CopySWRPlot(bool withData) {
    // Brings both images up to date before they are copied.
    relayoutAndRedraw();
    const bool data = withData && m_view.pblnDataOn && !m_view.dataImage.isNull();
    const int w = m_view.plotImage.width();
    // The data goes directly below the plot: a plot 400 high and a panel 105 high give a picture
    // of 505, with the data starting at 400.
    const int h = m_view.plotImage.height() + (data ? m_view.dataImage.height() : 0);
    QImage temp = makePlotImage(w, h);
    {
        // The inner block ends the painter before the image is handed to the clipboard.
        QPainter p(&temp);
        p.drawImage(0, 0, m_view.plotImage);
        if (data) {
            p.drawImage(0, m_view.plotImage.height(), m_view.dataImage);
        }
    }
    bool failed = false;
    PutBitmapOnClipboard(temp, failed);
}

void FrmSWRPlot::PrintSWRPlot(bool withData) {
    QPrinter printer(QPrinter::HighResolution);
    QString pdf;
    PrintFileMark before;
    if (!OpenPlotPrinter(printer, windowTitle(), pdf, before)) {
        return;
    }
    withData = withData && m_view.pblnDataOn;
    bool painted = false;
    {
        PlotSurface s(&printer);
        s.backColor = 16777215;
        const double h = s.scaleHeight();
        s.setFontSize(plotOptions().MaxPlotTextSize[1]);
        // The page height is shared out as fractions: one title line, the data rows if wanted, and
        // the rest for the plot. With h = 1000, a title line of 20, a data line of 15 and a
        // spacing of 1, the title takes 0.02, the data 8.5 * 15 / 1000 = 0.1275 and the plot
        // 0.8525. A zero height leaves the first two at 0 and avoids the division.
        const double titleFrac = h > 0 ? s.textHeight(QStringLiteral("W")) / h : 0;
        double dataFrac = 0;
        if (withData && h > 0) {
            s.setFontSize(m_view.windowFontSize);
            dataFrac = (kSWRPanelRows + 1.5) * s.textHeight(QStringLiteral("W")) *
                       PrintDataLineSpacing() / h;
        }
        double plotFrac = 1 - (titleFrac + dataFrac);
        // The Smith chart is square; the rectangular graph takes the page's width.
        if (swrGraph().SWRDisplayType == swrtype::Smith && plotFrac * h > s.scaleWidth()) {
            // Limits the chart's height to the page width: with h = 1000 and a width of 700,
            // 0.8525 becomes 0.7.
            plotFrac = s.scaleWidth() / h;
        }
        // One percent is held back from the plot's share, so 0.8525 gives about 0.844, and the
        // data then starts one title line lower, at about 0.864.
        m_view.printPlotFrac = std::min(0.99 * plotFrac, 1.0);
        m_view.printDataTop = m_view.printPlotFrac + titleFrac;
        LayoutSWRPlot(s, true, m_view.printPlotFrac, 0);
        RedrawSWRPlot(m_view, s, withData ? &s : nullptr, false, true, false, false, withData,
                      false);
        // The result is kept for EndPlotPrint, which runs after the block has destroyed the
        // surface on the printer.
        painted = s.finish();
    }
    // The page's layout is not the screen's.
    relayoutAndRedraw();
    EndPlotPrint(pdf, before, painted, windowTitle());
}

void ShowSWRPlot(bool showCursor) {
    SWRGraph& g = swrGraph();
    g.cursorShown = showCursor;
    // Must come before the source check and the window's creation, as both ask for the number of
    // sources. The cursor then starts again at the first point, whether or not the window was
    // already open.
    PrepareSWRData(SweepResults(), curDesc().DescRecord.AltZ0);
    g.SWRCursor = 1;
    if (plotState().SWRSource > SWRSourceCount()) {
        plotState().SWRSource = 1;
    }
    if (FrmSWRPlot* w = frmSWRPlot()) {
        w->SyncControls();
        w->SetPlotCaption();
        w->relayoutAndRedraw();
        w->showNormal();
        w->raise();
        activateUnlessRequest(w);
        w->picPlot()->setFocus();
        return;
    }
    auto* w = new FrmSWRPlot;
    // Registered before it is shown, so code that asks during the show already finds the window
    // open.
    frmSWRPlot() = w;
    w->show();
    w->relayoutAndRedraw();
    // The arrow keys move the cursor, not the source number.
    w->picPlot()->setFocus();
}

void RedrawSWRWindow() {
    if (FrmSWRPlot* w = frmSWRPlot()) {
        // The description may have a new alternative Z0: its caption and its SWR values.
        w->SyncControls();
        // Passing true asks for the SWR data to be prepared again, which a plain redraw does not
        // do.
        w->relayoutAndRedraw(true);
    }
}

void UnloadSWRPlot() {
    if (FrmSWRPlot* w = frmSWRPlot()) {
        // Goes through closeEvent, so the position and view flags are saved as when the user
        // closes the window. Without an open window nothing happens.
        w->close();
    }
}

#pragma once

#include "common/dialogport.h"
#include "plot/ui/plot2ddraw.h"

#include <QEvent>
#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPaintDevice;
class QRadioButton;
class QScrollBar;
class QVBoxLayout;

// A picture box: shows its persistent image, reports resizes and hands its mouse and key events
// to the window.
class PlotPicture : public QWidget {
    Q_OBJECT
public:
    explicit PlotPicture(QImage* image, QWidget* parent = nullptr);

signals:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage* m_image;
};

// The central area shared by the plot windows: the controls at the left, the plot picture over
// the data panel at the right, both showing the view's images and repainted when it changes.
struct PlotPanes {
    PlotPicture* plot = nullptr;
    PlotPicture* data = nullptr;
};
PlotPanes BuildPlotPanes(QMainWindow& window, QWidget* controls, PlotView& view);

// Menu items and menus of the plot windows, kept by their names so tests and the windows' own
// code find them.
QAction* AddNamedAction(QObject* owner, QMenu* menu, const char* name, const char* caption,
                        std::function<void()> fn, QHash<QString, QAction*>& actions);
QMenu* AddNamedMenu(QMainWindow& window, QMenu* parent, const char* name, const char* caption,
                    QHash<QString, QMenu*>& menus);

// The plot window in its roles "2" (2D pattern) and "3" (3D pattern): menus, the highlight
// controls with the cursor and slice bars, the plot picture and the data panel below it.
class FrmPlot : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmPlot(const QString& tag, QWidget* parent = nullptr);
    ~FrmPlot() override;

    PlotView& view() { return m_view; }
    const QString& strTag() const { return m_view.strTag; }
    PlotPicture* picPlot() const { return m_picPlot; }
    PlotPicture* picData() const { return m_picData; }

    // Resizes the two images to their pictures and redraws the role in full.
    void relayoutAndRedraw();
    // Sizes picData to the panel's rows and shows or hides it.
    void syncDataPanel();
    // Menu items and menus by their names ("mnu2DFileAddTrc", "mnu3DReset" ...).
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    // Check marks, frame and panel visibility after a view change.
    void SyncPanelsAndViewMenu();
    // The highlight option buttons and the bars as the highlight state says (their handlers
    // quiet meanwhile).
    void SetHighlightButtons();
    void InitCursorSliceBars();
    void SetPlotCaption();

    QRadioButton* optHLOff() const { return m_optHLOff; }
    QRadioButton* optHLAz() const { return m_optHLAz; }
    QRadioButton* optHLElev() const { return m_optHLElev; }
    QScrollBar* hsbHLH() const { return m_hsbHLH; }
    QScrollBar* vsbHLV() const { return m_vsbHLV; }
    QCheckBox* chkShow2D() const { return m_chkShow2D; }
    QWidget* fraControls2D3D() const { return m_controls; }

    bool pblnControlsOn = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus2D();
    void buildMenus3D();
    void buildEditMenu();
    void buildControls();
    QAction* add(QMenu* menu, const char* name, const char* caption, std::function<void()> fn);
    QMenu* sub(QMenu* parent, const char* name, const char* caption);
    // What the 2-D and 3-D roles' menus share; prefix is "mnu2D" or "mnu3D".
    QMenu* addFileMenuFirst(const QByteArray& prefix);
    void addPrinterSetup(QMenu* file, const QByteArray& prefix);
    QAction* addControlsItem(QMenu* view, const QByteArray& prefix);
    // The colours' restore item, the Sizes and Widths submenu (one item per size, then its
    // restore) and Save as Default.
    void addOptionsTail(QMenu* options, QMenu* colours, const QByteArray& prefix,
                        const QList<const char*>& sizeCaptions,
                        const std::function<void()>& restoreColours,
                        const std::function<void()>& restoreSizes,
                        const std::function<void()>& saveDefault);
    void colourItem(QMenu* menu, const char* name, const char* caption, int32_t slot, bool bg);
    void barChanged(bool horizontal);
    void plotKeyDown(int key);
    void plotMouse(QEvent::Type type, Qt::MouseButtons buttons, const QPoint& pos);

    PlotView m_view;
    PlotPicture* m_picPlot;
    PlotPicture* m_picData;
    QWidget* m_controls = nullptr;
    QRadioButton* m_optHLOff = nullptr;
    QRadioButton* m_optHLAz = nullptr;
    QRadioButton* m_optHLElev = nullptr;
    QScrollBar* m_hsbHLH = nullptr;
    QScrollBar* m_vsbHLV = nullptr;
    QLabel* m_lblH[4] = {};  // caption, min, max, value
    QLabel* m_lblV[4] = {};
    QCheckBox* m_chkShow2D = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    bool m_settingHL = false;
    int32_t m_lastHLH = 0;
    int32_t m_lastHLV = 0;
    bool m_legendHold = false;
    bool m_dragging = false;
};

// The open windows by role (null when closed).
FrmPlot*& frm2DPlot();
FrmPlot*& frm3DPlot();
bool Plot2DOpen();
bool Plot3DOpen();

// Opens or refreshes the 2D plot window: from the result table when it holds a pattern (with a
// finished sweep's step patterns as traces, once per set of results), else from plot2DData()
// as it stands.
void Show2DPlot();
void LoadSweepTracesOnce();
void Reopen2DPlot();
void Unload2DPlot();
// Opens or refreshes the 3D plot window of the result table's pattern; resetCursor puts the
// cursor on the maximum.
void Show3DPlot(bool resetCursor);
void Unload3DPlot();

// Full redraws of the open pattern windows, and their cursor and slice bars set afresh.
void Redraw2DWindow();
void Redraw3DWindow();
void ReinitPatternBars();

// The full redraw and layout of a role on its window's pictures.
void RedrawPlotRole(FrmPlot& window, bool f1, bool f2, bool f3, bool f4, bool f5);
void LayoutPlotRole(FrmPlot& window);

// Colour and size choices and the clipboard copy of a plot window.
void ChoosePlotColor(int32_t& colour, FrmPlot& window, bool background);
void ChoosePlotSize(FrmPlot& window, int32_t slot);
// Asks for the size of the role's slot; true when the table changed (the caller redraws).
bool ChooseRoleSize(const QString& role, int32_t slot);
void CopyPlotToClipboard(FrmPlot& window, bool withData);
void ClearClipboard(bool& failed);
void PutBitmapOnClipboard(const QImage& picture, bool& failed);
void ShowClipboardError(const QString& operation, int32_t errNumber, const QString& errText);

// The highlight of a 3D slice and the 2D window that shows it.
void SetHighlightKind(const QString& letter);
void HighlightOff();
void Show2DFrom3D(bool show);
void Reset3DView(bool resetAll, bool resetPosition);
void Reset3DCursorToMax();

// Recalled traces: the File menu's commands.
void AddTrace();
void AddTraceFile(const QString& path);
void ShowCurrentTraces(bool removeMode);
void ShowRecalledTraceColors();
// "Restore Default Folder".
void RestorePlotFolder();

// Printing: the printer chosen by "Printer Setup" (a PDF file when no printer is set up).
PrinterChoice& plotPrinter();
// "Printer Setup" of every plot window: the printer or PDF file the next print goes to; a PDF
// file is offered in the output folder, named by the window's title.
void ChoosePlotPrinter(const QString& windowTitle);
void PrintPlot(FrmPlot& window, bool withData);
// Lays out and draws one page of the window's plot on a paint device (a printer or an image).
// False when the painter could not begin or end on it.
bool PrintPlotPage(FrmPlot& window, QPaintDevice& page, bool withData);

// The entry points of the program's dispatcher, by role "2", "3", "S", "V": show (a 3D pattern
// with resetCursor from the request), redraw, bring forward, shown, unload and captions.
void ShowPlotWindow(const QString& role, bool resetCursor = false);
void RedrawPlotWindow(const QString& role);
void BringPlotWindowForward(const QString& role);
bool PlotWindowShown(const QString& role);
void UnloadPlotWindow(const QString& role);
void SetPlotWindowCaptions();

// Whether the description's units or scale changed since the antenna view last asked (the mark
// is cleared).
bool TakeViewScaleStale();

// Installs the plot module's answer to the common services' plot calls.
void installPlotPort();

#pragma once

#include "plot/ui/frmplot.h"

#include <QHash>
#include <QMainWindow>

class QAction;
class QMenu;
class QRadioButton;
class QSpinBox;

// The SWR graph window: the Z0 and source controls, the graph picture and its data panel, and
// the File, Edit, View and Options menus.
class FrmSWRPlot : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmSWRPlot(QWidget* parent = nullptr);
    ~FrmSWRPlot() override;

    PlotView& view() { return m_view; }
    PlotPicture* picPlot() const { return m_picPlot; }
    PlotPicture* picData() const { return m_picData; }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* menu(const QString& name) const { return m_menus.value(name); }
    QRadioButton* optZ0(int index) const { return index == 1 ? m_optZ0[0] : m_optZ0[1]; }
    QSpinBox* updSource() const { return m_updSource; }
    QWidget* fraControlsSWR() const { return m_controls; }

    // New images of the pictures' sizes, laid out and drawn in full.
    void relayoutAndRedraw(bool reprepare = false);
    void SetSWRDisplayType(int32_t type);
    void SetSWRDataMarkers(int32_t choice);
    void SetSWRZ0Choice(int32_t choice);
    void SWRSourceChanged();
    void StepSWRCursor(bool forward);
    void MoveSWRCursorToMouse(int32_t x, int32_t y);
    // Menu checks, the controls' values and the panels' visibility as the state says.
    void SyncControls();
    void SetPlotCaption();
    void PrintSWRPlot(bool withData);
    void CopySWRPlot(bool withData);

    bool pblnControlsOn = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* add(QMenu* menu, const char* name, const char* caption, std::function<void()> fn);
    QMenu* sub(QMenu* parent, const char* name, const char* caption);
    void buildMenus();
    void buildControls();
    void syncDataPanel();
    void moveCursorTo(int32_t point);
    void redrawWithPanel();

    PlotView m_view;
    PlotPicture* m_picPlot = nullptr;
    PlotPicture* m_picData = nullptr;
    QWidget* m_controls = nullptr;
    QRadioButton* m_optZ0[2] = {};
    QSpinBox* m_updSource = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    bool mblnSettingSWR = false;
};

FrmSWRPlot*& frmSWRPlot();
bool SWRPlotOpen();
// Prepares the sweep's data and opens the SWR window or brings it up to date.
void ShowSWRPlot(bool showCursor);
void RedrawSWRWindow();
void UnloadSWRPlot();

#pragma once

#include "plot/viewantenna.h"
#include "plot/viewwireends.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPainter;
class QRadioButton;
class QScrollBar;
class QTableView;
class FrmViewAnt;
class frmShowList;
class frmWireInfo;

// The antenna view's picture: draws the wires on a persistent image and turns mouse and keys
// into view changes.
class ViewAntPicture : public QWidget {
    Q_OBJECT
public:
    explicit ViewAntPicture(FrmViewAnt* owner);
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    int screenHeight() const;
    // The pop-up of the wire nearest the resting pointer, within the pick distance of the
    // WireInfoDist option; none near removes it.
    void hoverPick();
    FrmViewAnt* m_owner;
    QTimer m_hoverTimer;
    QPoint m_hoverPos{-10000, -10000};
    QPoint m_start;
    QPoint m_last;
    std::array<int32_t, 2> m_dragStart{};
    std::array<float, 2> m_startAngles{};
    Qt::MouseButton m_button = Qt::NoButton;
    bool m_dragged = false;
    // An arrow key turned the view since the last key release.
    bool m_keyRotated = false;
};

// The "View Antenna" options dialog: every click takes effect at once on the open view.
class frmVAView : public QDialog {
    Q_OBJECT
public:
    explicit frmVAView(FrmViewAnt* owner);
    // Sets the boxes from the view's options (their handlers stay quiet meanwhile).
    void ShowOptions();
    // Copies the boxes into the view's options.
    void StoreOptions();
    QCheckBox* chkShow(int i) const { return m_show[i]; }
    QRadioButton* optPatType(int i) const { return m_patType[i]; }
    QRadioButton* optWireNumberPos(int i) const { return m_numberPos[i]; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    FrmViewAnt* m_owner;
    QCheckBox* m_show[9] = {};
    QRadioButton* m_patType[2] = {};
    QRadioButton* m_numberPos[2] = {};
    bool mblnLoading = false;
};

// The antenna view window: the picture, its options, zoom bars and data panel.
class FrmViewAnt : public QWidget {
    Q_OBJECT
public:
    explicit FrmViewAnt(QWidget* parent = nullptr);
    ~FrmViewAnt() override;

    // Measures the wires again and draws the picture.
    void RedrawViewAntenna();
    // Draws on the image only (the picture's size taken as it is).
    void drawPicture();
    // Draws the whole view on painter over a surface of size (the picture, a printed page).
    void drawView(QPainter& p, const QSize& size);
    ViewAntPicture& picture() { return *m_picture; }
    QSet<int32_t> selectedWires() const;
    // The selected wires in the order they were picked.
    std::vector<int> selectedWireList() const;
    // The wire shown in the data panel: the last one selected, 0 none.
    int32_t lastSelectedWire() const;
    // Selects the wires in the view and, unless they came from there, in the Wires window's rows.
    // Wires already selected keep their place in the order of picking; last becomes the latest.
    void selectWires(const QSet<int32_t>& wires, bool fromGrid = false, int32_t last = 0);
    // Ctrl + click: the wire joins the selection or leaves it; leaving, the panel goes back to
    // the wire picked before it.
    void toggleWire(int32_t wire);
    // Takes the selection from the Wires window's selected rows (or its current row), its group
    // in Group Modify.
    void selectFromGrid();
    // False, after telling the user, while the Wires window's Group Modify holds the selection.
    bool selectionChangeAllowed();
    // A Wires window just opened: its rows follow the view's selection and report back.
    void wiresWindowShown();
    int32_t pickWire(const QPoint& p) const;
    // The nearest wire with the sign of its nearer end (+ end 1, - end 2), 0 none.
    int32_t pickWireEnd(const QPoint& p, double maxDist) const;
    void closeWireInfo();
    // Keys shared by the window and the wire-information pop-up; false when not theirs.
    bool viewKey(int key, Qt::KeyboardModifiers mods);
    void setZoomBar(float index);
    void SetPlotCaption();
    QCheckBox* option(int bit) const { return m_show[bit]; }
    QCheckBox* chkCenter() const { return m_centre; }
    QWidget* picData() const { return m_dataPanel; }
    QWidget* fraControlsVA() const { return m_controls; }
    double drawMillis() const { return m_drawMillis; }
    const WirePicker& picker() const { return m_picker; }
    // The data panel's texts (row, column) as shown.
    QString dataPanelText(int row, int column) const;
    // Fills the data panel from the selection.
    void UpdateViewDataPanel();
    // The options dialog's handlers: option i switched, pattern type, wire-number position.
    void ApplyViewOption(int option);
    void ApplyPatternType(int option);
    void ApplyWireNumberPos(int option);
    // Brings the panel's option boxes up to date with the options.
    void syncOptionBoxes();
    frmVAView* optionsDialog() const { return m_optionsDialog; }
    // View > Objects: shows the options dialog (modal, unless the test asks otherwise).
    void showObjectsDialog(bool modal = true);
    void printView(bool withData);
    // The printed page drawn on the painter's whole viewport: the picture as on screen, as large
    // as the page holds it, the data lines below it.
    void paintPrintPage(QPainter& p, bool withData);
    // Currents and the pattern as the last pass could draw them.
    bool currentsShown() const { return m_currentsShown; }
    bool patternShown() const { return m_patternShown; }

    // The mouse wire edits: 0 "Normal Viewing", 1 "Add Conn Wires", 2 "Move Wire Ends".
    int32_t mouseOp() const { return m_mouseOp; }
    void setMouseOp(int32_t op);
    // 0 the preview drawn (the operation once a target is known), 1-2 the "from" wire and end,
    // 3-4 the target's, 5-8 copies of 1-4 as last drawn; all 0 when no pick is pending.
    const std::array<int32_t, 9>& wireOpState() const { return m_wireOp; }
    bool wireEditPending() const { return m_wireOp[1] != 0; }
    // A left press picks the "from" end, a right press with one pending picks the target and
    // makes the change.
    void wireEditPress(const QPoint& p, bool left);
    // The target under the pointer, previewed.
    void wireEditMove(const QPoint& p);
    void clearWireEdit(bool redraw);
    // After the view state was reset for a description read anew: Normal Viewing, empty new-wire
    // entries, the bars on the new zoom.
    void viewReset();
    // The new-wire diameter caption, and a typed diameter shown again, in the current units.
    void updateWireOpsUnits();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildMenus(QMenuBar* bar);
    // File (print, printer), Edit (undo, copy), the View menu's panel items and Options (colours,
    // sizes, their defaults).
    void buildFileEditMenus(QMenuBar* bar);
    void addPanelItems(QMenu* view);
    void buildOptionsMenu(QMenuBar* bar);
    void colourItem(QMenu* menu, const char* name, const char* caption, int32_t slot);
    // Delete and "c" act whichever control of the window has the focus.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void connectWiresGrid();
    void gridSelectionChanged();
    // After a change of the wire list the Wires window's rows take the view's selection, once
    // the command that changed it is over.
    void scheduleSelectionPush();
    void pushSelectionToGrid();
    void drawCurrents(QPainter& p);
    void drawPatternOverlay(QPainter& p);
    void drawTwoPorts(QPainter& p, int letterSize);
    bool currentsAvailable() const;
    int32_t patternOverlayMode() const;
    void updateCurrentZoomControls();
    void drawWireEdit(QPainter& p);
    void commitWireEdit();
    int32_t newWireSegs() const;
    float newWireDia() const;
    void updateWireEditControls();
    // A reset returns the mouse to Normal Viewing and empties the new-wire entries.
    void clearNewWires();
    // The move bars show the move vector of the current centring mode.
    void syncMoveBars();
    void applySelection(const std::vector<int>& wires, bool fromGrid);
    ViewAntPicture* m_picture;
    QWidget* m_controls = nullptr;
    bool m_controlsOn = true;
    bool m_dataOn = true;
    QCheckBox* m_show[9] = {};
    QCheckBox* m_centre = nullptr;
    QScrollBar* m_zoomBar = nullptr;
    QScrollBar* m_currentBar = nullptr;
    QScrollBar* m_moveBar[3] = {};
    QLabel* m_currentLabel = nullptr;
    QWidget* m_currentReset = nullptr;
    QLabel* m_data[5][2] = {};
    QWidget* m_dataPanel = nullptr;
    QPointer<frmVAView> m_optionsDialog;
    // Set while a Delete key is carried to its control: the filter lets it pass.
    bool m_carryingKey = false;
    QPointer<QTableView> m_grid;
    WirePicker m_picker;
    bool m_quiet = false;
    bool m_syncing = false;
    // The count of wire-list changes the Wires window's rows were last brought in line with.
    int32_t m_gridListSeen = 0;
    bool m_pushPending = false;
    bool m_currentsShown = false;
    bool m_patternShown = false;
    double m_drawMillis = 0;
    int32_t m_mouseOp = 0;
    std::array<int32_t, 9> m_wireOp{};
    VAExcludedEnds m_excluded;
    QRadioButton* m_opt[3] = {};
    QCheckBox* m_presCon = nullptr;
    QWidget* m_newWires = nullptr;
    QCheckBox* m_copyConn = nullptr;
    QLineEdit* m_newSegs = nullptr;
    QLineEdit* m_newDia = nullptr;
    // The typed diameter (packed, a gauge negative), kept so a units change can show it again.
    float m_newWireDia = 0;
    QLabel* m_newDiaLabel = nullptr;
};

// VAShowFlags: bit i is the option box i (axes, currents, phase, phase markers, segment dots,
// unconnected ends, wire numbers, 2D pattern, two-port items).
int32_t& VAShowFlags();
// "Preserve Connections" of "Move Wire Ends"; it outlives the window.
bool& VAPreserveConnections();

FrmViewAnt* frmVAPlot();
bool ViewAntennaOpen();
// Opens the view, or brings it up to date when open; a refresh (bringForward false) leaves it
// where it lies among the windows.
void ShowViewAntennaWindow(bool bringForward = true);
void UnloadViewAntenna();
// After a change of the description units: the new-wire diameter caption and entry in the new
// units.
void UpdateViewWireOpsUnits();

// The "Virtual Segment Connections" list window while it is open.
frmShowList* virtSegListWindow();
// Lets the model's virtual-segment listing open the program's list window.
void installVirtSegList();

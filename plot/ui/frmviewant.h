#pragma once

#include "plot/viewantenna.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QCheckBox;
class QLabel;
class QScrollBar;
class QTableView;
class FrmViewAnt;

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
    void wheelEvent(QWheelEvent* e) override;

private:
    int screenHeight() const;
    FrmViewAnt* m_owner;
    QPoint m_start;
    QPoint m_last;
    std::array<int32_t, 2> m_dragStart{};
    std::array<float, 2> m_startAngles{};
    Qt::MouseButton m_button = Qt::NoButton;
    bool m_dragged = false;
};

// Shows one wire's data next to the pointer; a click or the pointer moving onto it closes it.
class FrmWireInfo : public QWidget {
    Q_OBJECT
public:
    FrmWireInfo(FrmViewAnt* owner, const QString& text);
    QString text() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    FrmViewAnt* m_owner;
    QLabel* m_label;
};

// The antenna view window: the picture, its options and zoom bars.
class FrmViewAnt : public QWidget {
    Q_OBJECT
public:
    explicit FrmViewAnt(QWidget* parent = nullptr);
    ~FrmViewAnt() override;

    // Measures the wires again and draws the picture.
    void RedrawViewAntenna();
    // Draws on the image only (the picture's size taken as it is).
    void drawPicture();
    ViewAntPicture& picture() { return *m_picture; }
    const QSet<int32_t>& selectedWires() const { return m_selected; }
    // Selects the wires in the view and in the Wires window's rows.
    void selectWires(const QSet<int32_t>& wires, bool fromGrid = false);
    int32_t pickWire(const QPoint& p) const;
    // Ctrl + right click: the data of the wire under p in the pop-up.
    void ShowWireInfo(int32_t wire, const QPoint& globalPos);
    FrmWireInfo* wireInfo() const { return m_info; }
    void closeWireInfo();
    // Keys shared by the window and the pop-up; false when not theirs.
    bool viewKey(QKeyEvent* e);
    void setZoomBar(float index);
    void SetPlotCaption();
    QCheckBox* option(int bit) const { return m_show[bit]; }
    double drawMillis() const { return m_drawMillis; }
    const WirePicker& picker() const { return m_picker; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void connectWiresGrid();
    void gridSelectionChanged();
    ViewAntPicture* m_picture;
    QCheckBox* m_show[9] = {};
    QCheckBox* m_centre = nullptr;
    QScrollBar* m_zoomBar = nullptr;
    FrmWireInfo* m_info = nullptr;
    QSet<int32_t> m_selected;
    QPointer<QTableView> m_grid;
    WirePicker m_picker;
    bool m_quiet = false;
    bool m_syncing = false;
    double m_drawMillis = 0;
};

// VAShowFlags: bit i is the option box i (axes, currents, phase, phase markers, segment dots,
// unconnected ends, wire numbers, 2D pattern, two-port items).
int32_t& VAShowFlags();

FrmViewAnt* frmVAPlot();
bool ViewAntennaOpen();
// Opens the view, or brings it up to date when open.
void ShowViewAntennaWindow();
void UnloadViewAntenna();

#include "plot/ui/frmviewant.h"

#include "common/plotsettings.h"
#include "common/sessionlog.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"
#include "model/description.h"
#include "plot/ui/plotsurface.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

FrmViewAnt* g_window = nullptr;
// Axes, segment dots and wire numbers, as a first view shows them.
int32_t g_showFlags = (1 << 0) | (1 << 4) | (1 << 6);

constexpr const char* kOptionCaptions[9] = {
    "&Axes",          "&Currents",         "Current &Phase", "Current Phase &Markers",
    "&Segment Dots",  "&Unconnected Ends", "Wire &Numbers",  "&2D Pattern",
    "2 Port Objects",
};

bool shown(int bit) {
    return (g_showFlags >> bit) & 1;
}

QColor vaColour(int slot) {
    const VArray<int32_t, 1>& t = plotTables().ViewAntennaColors;
    return slot >= t.LBound(1) && slot <= t.UBound(1) ? colorFromValue(t(slot)) : QColor(Qt::black);
}

int vaSize(int slot) {
    const VArray<int32_t, 1>& t = plotTables().ViewAntennaSizes;
    return slot >= t.LBound(1) && slot <= t.UBound(1) ? std::max(1, t(slot)) : 1;
}

Point3 endPoint(const Description& d, int e, int w) {
    return Point3{d.WireEnds(1, e, w), d.WireEnds(2, e, w), d.WireEnds(3, e, w)};
}

Point3 along(const Description& d, int w, double f) {
    const Point3 a = endPoint(d, 1, w), b = endPoint(d, 2, w);
    return Point3{static_cast<float>(a.x + f * (b.x - a.x)),
                  static_cast<float>(a.y + f * (b.y - a.y)),
                  static_cast<float>(a.z + f * (b.z - a.z))};
}

QPoint qp(const PixelPoint& p) {
    return QPoint(p.x, p.y);
}

// Sources (circles) and loads (squares, parallel ones diamonds) at their placed segments; items
// not placed or on virtual segments have no symbol.
void drawSourcesLoads(QPainter& p, const Description& d, int half) {
    p.setPen(QPen(vaColour(8), 1));
    p.setBrush(Qt::NoBrush);
    const int n = d.DescRecord.NWires;
    for (int type = 1; type <= 2; ++type) {
        if (type == 1 && d.SourceKind == 1) {
            continue;
        }
        const int count = type == 1 ? d.DescRecord.NSources : d.DescRecord.NLoads;
        for (int item = 1; item <= count; ++item) {
            if (item > d.ObjPos.UBound(4)) {
                break;
            }
            if (d.ObjPos(type, objfield::AbsSeg, 1, item) < 0 ||
                d.ObjPos(type, objfield::Wire, 1, item) < 0) {
                continue;
            }
            const bool split =
                type == 1 && item <= d.SrcType.UBound(1) &&
                (d.SrcType(item) == QLatin1String("J") || d.SrcType(item) == QLatin1String("W"));
            for (int end = 1; end <= (split ? 2 : 1); ++end) {
                const int w =
                    static_cast<int>(std::lround(d.ObjPos(type, objfield::UsedWire, end, item)));
                if (w < 1 || w > n) {
                    continue;
                }
                const QPoint c = qp(ProjectPoint(
                    along(d, w, d.ObjPos(type, objfield::ActPct, end, item) * 0.01), false));
                if (type == 1) {
                    p.drawEllipse(c, half, half);
                } else if (item <= d.LoadConn.UBound(1) && d.LoadConn(item) == QLatin1String("P")) {
                    const int h = static_cast<int>(std::lround(1.414 * half));
                    const QPoint pts[4] = {c + QPoint(0, -h), c + QPoint(h, 0), c + QPoint(0, h),
                                           c + QPoint(-h, 0)};
                    p.drawPolygon(pts, 4);
                } else {
                    p.drawRect(c.x() - half, c.y() - half, 2 * half, 2 * half);
                }
            }
        }
    }
}

}  // namespace

int32_t& VAShowFlags() {
    return g_showFlags;
}

// ---- picture ----

ViewAntPicture::ViewAntPicture(FrmViewAnt* owner) : QWidget(owner), m_owner(owner) {
    setObjectName(QStringLiteral("picPlot"));
    setMinimumSize(200, 200);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
}

void ViewAntPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image);
}

void ViewAntPicture::resizeEvent(QResizeEvent*) {
    m_owner->drawPicture();
}

void ViewAntPicture::mousePressEvent(QMouseEvent* e) {
    m_owner->closeWireInfo();
    m_button = e->button();
    m_start = m_last = e->position().toPoint();
    m_dragged = false;
    RecordDragStart(static_cast<float>(m_start.x()), static_cast<float>(m_start.y()), m_dragStart,
                    m_startAngles);
    if (m_button == Qt::RightButton && (e->modifiers() & Qt::ControlModifier)) {
        const int32_t w = m_owner->pickWire(m_start);
        if (w > 0) {
            m_owner->ShowWireInfo(w, e->globalPosition().toPoint());
        }
        m_button = Qt::NoButton;
    }
}

void ViewAntPicture::mouseMoveEvent(QMouseEvent* e) {
    if (m_button == Qt::NoButton) {
        return;
    }
    const QPoint pos = e->position().toPoint();
    if (!m_dragged && (pos - m_start).manhattanLength() < 3) {
        return;
    }
    m_dragged = true;
    ViewAntState& s = viewAntState();
    if (m_button == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier)) {
        // Turn: 720 degrees per screen height, shared with the 3D plot.
        RotateViewByDrag(m_startAngles, m_dragStart, {pos.x(), pos.y()}, screenHeight());
    } else if (m_button == Qt::RightButton || (e->modifiers() & Qt::ShiftModifier)) {
        // Move: the picture follows the mouse in the view plane.
        const Point3 a = UnprojectPixel(m_last.x(), m_last.y());
        const Point3 b = UnprojectPixel(pos.x(), pos.y());
        Point3& m = s.VACentreImage ? s.VAMoveCentred : s.VAMoveFree;
        m.x += b.x - a.x;
        m.y += b.y - a.y;
        m.z += b.z - a.z;
        ApplyViewOffset(false);
    } else if (m_button == Qt::MiddleButton) {
        // Zoom: the bar's span over 0.3 of the screen height, up enlarges.
        s.VAZoomIndex +=
            static_cast<float>(-70.0 / (0.3 * screenHeight()) * (pos.y() - m_last.y()));
        ApplyDisplayZoom();
        m_owner->setZoomBar(s.VAZoomIndex);
    }
    m_last = pos;
    m_owner->drawPicture();
}

void ViewAntPicture::mouseReleaseEvent(QMouseEvent* e) {
    if (m_button == Qt::LeftButton && !m_dragged) {
        // A click picks the nearest wire; Ctrl adds it to (or takes it from) the selection.
        const int32_t w = m_owner->pickWire(e->position().toPoint());
        QSet<int32_t> sel =
            (e->modifiers() & Qt::ControlModifier) ? m_owner->selectedWires() : QSet<int32_t>{};
        if (w > 0) {
            if (sel.contains(w)) {
                sel.remove(w);
            } else {
                sel.insert(w);
            }
        }
        m_owner->selectWires(sel);
    }
    m_button = Qt::NoButton;
}

void ViewAntPicture::wheelEvent(QWheelEvent* e) {
    ViewAntState& s = viewAntState();
    s.VAZoomIndex += e->angleDelta().y() > 0 ? 1.0f : -1.0f;
    ApplyDisplayZoom();
    m_owner->setZoomBar(s.VAZoomIndex);
    m_owner->drawPicture();
}

int ViewAntPicture::screenHeight() const {
    const QScreen* sc = screen();
    return sc ? sc->geometry().height() : 1000;
}

// ---- wire information ----

FrmWireInfo::FrmWireInfo(FrmViewAnt* owner, const QString& text)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_owner(owner) {
    setObjectName(QStringLiteral("frmWireInfo"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 192));
    setPalette(pal);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 4, 6, 4);
    m_label = new QLabel(text, this);
    lay->addWidget(m_label);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

QString FrmWireInfo::text() const {
    return m_label->text();
}

void FrmWireInfo::keyPressEvent(QKeyEvent* e) {
    if (!m_owner->viewKey(e)) {
        QWidget::keyPressEvent(e);
    }
}

void FrmWireInfo::mouseReleaseEvent(QMouseEvent*) {
    m_owner->closeWireInfo();
}

void FrmWireInfo::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (p.x() > 0 && p.y() > 0 && p.x() < width() && p.y() < height()) {
        m_owner->closeWireInfo();
    }
}

// ---- window ----

FrmViewAnt::FrmViewAnt(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmVAPlot"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* row = new QHBoxLayout(this);
    m_picture = new ViewAntPicture(this);
    row->addWidget(m_picture, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("fraControlsVA"));
    auto* col = new QVBoxLayout(panel);
    for (int i = 0; i < 9; ++i) {
        m_show[i] = new QCheckBox(QString::fromLatin1(kOptionCaptions[i]), panel);
        m_show[i]->setObjectName(QStringLiteral("chkShow%1").arg(i));
        m_show[i]->setChecked(shown(i));
        col->addWidget(m_show[i]);
        connect(m_show[i], &QCheckBox::toggled, this, [this, i](bool on) {
            g_showFlags = on ? (g_showFlags | (1 << i)) : (g_showFlags & ~(1 << i));
            if (!m_quiet) {
                drawPicture();
            }
        });
    }
    // Nothing draws currents or the pattern overlay yet: their boxes keep their bits only.
    for (int i : {1, 2, 3, 7}) {
        m_show[i]->setEnabled(false);
        m_show[i]->setToolTip(tr("not available in this version"));
    }
    m_centre = new QCheckBox(tr("&Center Ant Image"), panel);
    m_centre->setObjectName(QStringLiteral("chkCenter"));
    m_centre->setChecked(viewAntState().VACentreImage);
    col->addWidget(m_centre);
    connect(m_centre, &QCheckBox::toggled, this, [this](bool on) {
        viewAntState().VACentreImage = on;
        ApplyViewOffset(true);
        setZoomBar(viewAntState().VAZoomIndex);
        RedrawViewAntenna();
    });
    auto* zoomRow = new QHBoxLayout;
    auto* zoomLabel = new QLabel(tr("Display"), panel);
    m_zoomBar = new QScrollBar(Qt::Vertical, panel);
    m_zoomBar->setObjectName(QStringLiteral("vsbVAZoom"));
    // Top is the largest zoom: the bar runs inverted.
    m_zoomBar->setRange(static_cast<int>(kVAZoomMin), static_cast<int>(kVAZoomMax));
    m_zoomBar->setInvertedAppearance(true);
    m_zoomBar->setInvertedControls(true);
    m_zoomBar->setPageStep(7);
    m_zoomBar->setMinimumHeight(120);
    zoomRow->addWidget(zoomLabel);
    zoomRow->addWidget(m_zoomBar);
    col->addLayout(zoomRow);
    connect(m_zoomBar, &QScrollBar::valueChanged, this, [this](int v) {
        if (m_quiet || std::lround(viewAntState().VAZoomIndex) == v) {
            return;
        }
        viewAntState().VAZoomIndex = static_cast<float>(v);
        ApplyDisplayZoom();
        drawPicture();
    });
    auto* zoomReset = new QPushButton(tr("Reset"), panel);
    zoomReset->setObjectName(QStringLiteral("cmdVAZoomReset"));
    connect(zoomReset, &QPushButton::clicked, this, [this] {
        viewAntState().VAZoomIndex = 0;
        ApplyDisplayZoom();
        setZoomBar(0);
        drawPicture();
    });
    col->addWidget(zoomReset);
    auto* resetPos = new QPushButton(tr("Reset &Position"), panel);
    resetPos->setObjectName(QStringLiteral("cmdResetPosition"));
    connect(resetPos, &QPushButton::clicked, this, [this] {
        ResetView(false, true);
        setZoomBar(viewAntState().VAZoomIndex);
        RedrawViewAntenna();
    });
    auto* resetAll = new QPushButton(tr("Reset &All"), panel);
    resetAll->setObjectName(QStringLiteral("cmdResetAll"));
    connect(resetAll, &QPushButton::clicked, this, [this] {
        ResetView(true, false);
        m_quiet = true;
        m_centre->setChecked(false);
        m_quiet = false;
        setZoomBar(viewAntState().VAZoomIndex);
        RedrawViewAntenna();
    });
    col->addWidget(resetPos);
    col->addWidget(resetAll);
    auto* hint =
        new QLabel(tr("Drag: turn\nShift/right drag: move\nMiddle drag, wheel, +/-: zoom\n"
                      "Click: select wire\nCtrl+right click: wire data\nX Y Z: look along"),
                   panel);
    hint->setObjectName(QStringLiteral("fraMouseOps"));
    col->addWidget(hint);
    col->addStretch(1);
    row->addWidget(panel);
    resize(900, 650);
    if (!viewAntState().VAViewInitialised) {
        ResetView(true, false);
    }
    UpdateViewTrig();
    setZoomBar(viewAntState().VAZoomIndex);
    SetPlotCaption();
}

FrmViewAnt::~FrmViewAnt() {
    if (g_window == this) {
        g_window = nullptr;
    }
}

void FrmViewAnt::SetPlotCaption() {
    setWindowTitle(QStringLiteral("View Antenna: ") + curDesc().DescRecord.Title.trimmed());
}

void FrmViewAnt::setZoomBar(float index) {
    m_quiet = true;
    m_zoomBar->setValue(static_cast<int>(std::lround(index)));
    m_quiet = false;
}

void FrmViewAnt::RedrawViewAntenna() {
    const Description& d = curDesc();
    // Wires deleted since the last pass leave the selection.
    for (auto it = m_selected.begin(); it != m_selected.end();) {
        it = *it > d.DescRecord.NWires ? m_selected.erase(it) : std::next(it);
    }
    MeasureViewWires(d);
    ComputeViewExtent();
    ApplyViewOffset(false);
    SetPlotCaption();
    connectWiresGrid();
    drawPicture();
}

void FrmViewAnt::drawPicture() {
    QElapsedTimer timer;
    timer.start();
    const Description& d = curDesc();
    const QSize size = m_picture->size();
    ViewAntPicture& pic = *m_picture;
    if (pic.image.size() != size) {
        pic.image = QImage(size, QImage::Format_RGB32);
    }
    pic.image.fill(vaColour(1));
    LayoutViewAntenna(size.width(), size.height());
    QPainter p(&pic.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    const ViewAntState& s = viewAntState();
    const double unitPx = s.VAUnit * s.VAScaleX;
    const int n = d.DescRecord.NWires;
    if (shown(0)) {
        // Axes about the picture centre, showing the orientation only; dotted once moved.
        std::array<AxisStroke, 11> strokes;
        BuildAxisStrokes(2.8f, 3.0f, s.VAUnit, strokes, {s.VAExtent, s.VAExtent});
        const bool moved = s.VAOffset.x != 0 || s.VAOffset.y != 0 || s.VAOffset.z != 0;
        for (int i = 0; i < 11; ++i) {
            p.setPen(QPen(vaColour(3), 1, i < 3 && moved ? Qt::DotLine : Qt::SolidLine));
            p.drawLine(qp(ProjectPoint(strokes[static_cast<size_t>(i)][0], true)),
                       qp(ProjectPoint(strokes[static_cast<size_t>(i)][1], true)));
        }
        const double dot = std::max(0.25 * unitPx, 1.0);
        const int r = 2 * static_cast<int>(std::lround(dot));
        const QPoint o = qp(ProjectPoint(Point3{}, false));
        p.setPen(QPen(vaColour(5), 1));
        p.setBrush(vaColour(5));
        p.drawEllipse(o, r, r);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(o, 2 * r, 2 * r);
    }
    const int width = vaSize(3);
    const int dotHalf =
        std::max(1, static_cast<int>(std::lround(std::max(0.25 * unitPx, 1.0) * vaSize(1) / 2.0)));
    QFont f = p.font();
    f.setPointSizeF(8);
    p.setFont(f);
    const int digitHalf = p.fontMetrics().height() / 2;
    const int digitWidth = p.fontMetrics().horizontalAdvance(QLatin1Char('8'));
    const int descent = p.fontMetrics().descent();
    const int cellW = std::max(1, 3 * digitWidth), cellH = std::max(1, 2 * digitHalf);
    const int cellCols = size.width() / cellW + 1, cellRows = size.height() / cellH + 1;
    std::vector<bool> numberCells(static_cast<size_t>(cellCols) * cellRows, false);
    for (int w = 1; w <= n; ++w) {
        const bool hi = m_selected.contains(w);
        const QColor c = vaColour(hi ? 9 : 2);
        const QPoint a = qp(ProjectPoint(endPoint(d, 1, w), false));
        const QPoint b = qp(ProjectPoint(endPoint(d, 2, w), false));
        p.setPen(QPen(c, hi ? width + 1 : width));
        p.drawLine(a, b);
        const int segs = d.WireSegs(w);
        if (shown(4) && segs > 1) {
            const QColor dc = vaColour(6);
            for (int k = 1; k < segs; ++k) {
                const QPoint q =
                    qp(ProjectPoint(along(d, w, static_cast<double>(k) / segs), false));
                p.fillRect(q.x() - dotHalf, q.y() - dotHalf, 2 * dotHalf + 1, 2 * dotHalf + 1, dc);
            }
        }
        if (hi && segs > 1) {
            // The first segment of a selected wire shows its direction.
            p.setPen(QPen(vaColour(10), width + 1));
            p.drawLine(a, qp(ProjectPoint(along(d, w, 1.0 / segs), false)));
        }
        if (shown(6)) {
            const QPoint m((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
            // Where a number already stands in this cell of the picture, another one would only
            // blot it out: dense meshes show their numbers as the user zooms in.
            const int cx = m.x() / cellW, cy = m.y() / cellH;
            const bool inside = m.x() >= 0 && m.y() >= 0 && cx < cellCols && cy < cellRows;
            if (inside && !numberCells[static_cast<size_t>(cy) * cellCols + cx]) {
                numberCells[static_cast<size_t>(cy) * cellCols + cx] = true;
                p.setPen(c);
                // Centred on the middle of the wire.
                const QString t = QString::number(w);
                p.drawText(m.x() - digitWidth * static_cast<int>(t.size()) / 2,
                           m.y() + digitHalf - descent, t);
            }
        }
    }
    if (shown(5)) {
        // Marks on ends joined to nothing.
        p.setPen(QPen(vaColour(13), vaSize(5)));
        const int h = std::max(2, static_cast<int>(std::lround(0.03 * s.VAExtent * s.VAScaleX)));
        for (int w = 1; w <= n; ++w) {
            for (int e = 1; e <= 2; ++e) {
                if (ViewWireConn(d, 1, e, w) == 0 && ViewWireConn(d, 2, e, w) == 0) {
                    const QPoint q = qp(ProjectPoint(endPoint(d, e, w), false));
                    p.drawLine(q + QPoint(-h, -h), q + QPoint(h, h));
                    p.drawLine(q + QPoint(-h, h), q + QPoint(h, -h));
                }
            }
        }
    }
    if (shown(4)) {
        // Junction markers: every joined or grounded end.
        const int h =
            std::max(2, static_cast<int>(std::lround(1.5 * std::max(0.25 * unitPx, 1.0))));
        for (int w = 1; w <= n; ++w) {
            for (int e = 1; e <= 2; ++e) {
                const int32_t c = ViewWireConn(d, 1, e, w);
                if (c != 0 && (e == 1 || c == w || (c > w && ViewWireConn(d, 2, e, w) == 2))) {
                    const QPoint q = qp(ProjectPoint(endPoint(d, e, w), false));
                    p.fillRect(q.x() - h, q.y() - h, 2 * h + 1, 2 * h + 1, vaColour(11));
                }
            }
        }
    }
    drawSourcesLoads(p, d,
                     std::max(2, static_cast<int>(std::lround(0.9 * unitPx))) * vaSize(2) / 2 + 1);
    p.end();
    m_picker.build(d, size.width(), size.height());
    m_drawMillis = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    m_picture->update();
}

int32_t FrmViewAnt::pickWire(const QPoint& p) const {
    return m_picker.pick(p.x(), p.y(), 6.0);
}

void FrmViewAnt::selectWires(const QSet<int32_t>& wires, bool fromGrid) {
    m_selected = wires;
    if (!fromGrid) {
        connectWiresGrid();
        if (m_grid) {
            // The Wires window's rows follow the view.
            m_syncing = true;
            auto* model = qobject_cast<ItemGridModel*>(m_grid->model());
            QItemSelectionModel* sm = m_grid->selectionModel();
            if (model && sm) {
                QItemSelection sel;
                const int levels = std::max(1, model->levels());
                for (int32_t w : wires) {
                    const int first = (w - 1) * levels;
                    if (first < model->rowCount()) {
                        sel.select(model->index(first, 0),
                                   model->index(first + levels - 1, model->columnCount() - 1));
                    }
                }
                sm->select(sel, QItemSelectionModel::ClearAndSelect);
                if (!wires.isEmpty()) {
                    m_grid->scrollTo(model->index((*wires.begin() - 1) * levels, 0));
                }
            }
            m_syncing = false;
        }
    }
    drawPicture();
}

void FrmViewAnt::connectWiresGrid() {
    EditorWindows* ew = editorWindows();
    frmMenus* wires = ew ? ew->window(QStringLiteral("G")) : nullptr;
    QTableView* grid = wires ? &wires->grid() : nullptr;
    if (grid == m_grid) {
        return;
    }
    m_grid = grid;
    if (grid && grid->selectionModel()) {
        connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &FrmViewAnt::gridSelectionChanged, Qt::UniqueConnection);
    }
}

void FrmViewAnt::gridSelectionChanged() {
    if (m_syncing || !m_grid) {
        return;
    }
    auto* model = qobject_cast<ItemGridModel*>(m_grid->model());
    if (!model) {
        return;
    }
    QSet<int32_t> wires;
    for (const QModelIndex& i : m_grid->selectionModel()->selectedIndexes()) {
        wires.insert(model->itemRow(i.row()) + 1);
    }
    selectWires(wires, true);
}

void FrmViewAnt::ShowWireInfo(int32_t w, const QPoint& globalPos) {
    closeWireInfo();
    const Description& d = curDesc();
    if (w < 1 || w > d.DescRecord.NWires) {
        return;
    }
    const Point3 a = endPoint(d, 1, w), b = endPoint(d, 2, w);
    const double len = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
    const int segs = std::max(1, d.WireSegs(w));
    const auto num = [](double v) { return QString::number(v, 'g', 6); };
    QString text = QStringLiteral("Wire %1\nLength %2 m, %3 segments of %4 m\nDia %5 m\n")
                       .arg(w)
                       .arg(num(len))
                       .arg(segs)
                       .arg(num(len / segs))
                       .arg(num(d.WireDia(w)));
    text += QStringLiteral("End 1: %1, %2, %3\nEnd 2: %4, %5, %6")
                .arg(num(a.x), num(a.y), num(a.z), num(b.x), num(b.y), num(b.z));
    if (d.WireInsul(1, w) > 0 && d.WireInsul(2, w) > 0) {
        text += QStringLiteral("\nInsulated: diel. const %1, thickness %2 m")
                    .arg(num(d.WireInsul(1, w)), num(d.WireInsul(2, w)));
    }
    m_info = new FrmWireInfo(this, text);
    m_info->move(globalPos + QPoint(12, 12));
    m_info->show();
    m_info->setFocus();
}

void FrmViewAnt::closeWireInfo() {
    if (m_info) {
        m_info->hide();
        m_info->deleteLater();
        m_info = nullptr;
    }
}

bool FrmViewAnt::viewKey(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) {
        return false;
    }
    const bool shift = mods & Qt::ShiftModifier;
    ViewAngles& a = viewAngles();
    constexpr float pi = std::numbers::pi_v<float>;
    switch (e->key()) {
        case Qt::Key_X:
            a.ViewElevation = 0;
            a.ViewAzimuth = shift ? pi / 2 : 3 * pi / 2;
            break;
        case Qt::Key_Y:
            a.ViewElevation = 0;
            a.ViewAzimuth = shift ? 0 : pi;
            break;
        case Qt::Key_Z:
            a.ViewElevation = shift ? 3 * pi / 2 : pi / 2;
            a.ViewAzimuth = 0;
            break;
        case Qt::Key_N:
            g_showFlags ^= 1 << 6;
            m_quiet = true;
            m_show[6]->setChecked(shown(6));
            m_quiet = false;
            drawPicture();
            return true;
        default:
            return false;
    }
    UpdateViewTrig();
    drawPicture();
    return true;
}

void FrmViewAnt::keyPressEvent(QKeyEvent* e) {
    // Keypad and main-keyboard plus and minus (107, 187; 109, 189).
    const int key = e->key();
    const int code = key == Qt::Key_Plus || key == Qt::Key_Equal ? 107
                     : key == Qt::Key_Minus                      ? 109
                                                                 : 0;
    if (code != 0 && !(e->modifiers() & Qt::ControlModifier) && ZoomByKey(code)) {
        setZoomBar(viewAntState().VAZoomIndex);
        drawPicture();
        return;
    }
    if (key == Qt::Key_Escape && m_info) {
        closeWireInfo();
        return;
    }
    if (!viewKey(e)) {
        QWidget::keyPressEvent(e);
    }
}

void FrmViewAnt::closeEvent(QCloseEvent* e) {
    closeWireInfo();
    e->accept();
}

FrmViewAnt* frmVAPlot() {
    return g_window;
}

bool ViewAntennaOpen() {
    return g_window && g_window->isVisible();
}

void ShowViewAntennaWindow() {
    if (!g_window) {
        g_window = new FrmViewAnt();
    }
    g_window->show();
    g_window->raise();
    g_window->RedrawViewAntenna();
    LogLine(QStringLiteral("ShowViewAntenna: %1 wires").arg(curDesc().DescRecord.NWires));
}

void UnloadViewAntenna() {
    if (g_window) {
        FrmViewAnt* w = g_window;
        g_window = nullptr;
        w->closeWireInfo();
        w->hide();
        w->deleteLater();
    }
}

/*
 * Paints the antenna's wires, currents, sources, loads and pattern slice into an off-screen image
 * and lets the user turn, move, zoom, select and edit in it. Mouse and key handlers change the
 * shared view state and call drawPicture, which lays out the view, paints the image and rebuilds
 * the picker; paintEvent just copies the image. RedrawViewAntenna first measures the wires anew
 * and is the call to make after the description changes. The selection lives in plotState and is
 * kept in step with the Wires window's rows, where m_syncing and m_gridListSeen hold back echoes
 * and outdated row numbers.
 */
#include "plot/ui/frmviewant.h"

#include "common/dialogport.h"
#include "common/plotsettings.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/ui/formhelpers.h"
#include "common/ui/formposition.h"
#include "common/ui/scrollcolumn.h"
#include "common/vbconv.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "editors/ui/itemgrid.h"
#include "editors/ui/wireops.h"
#include "geometry/wireendedits.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "model/ui/frmwireinfo.h"
#include "model/virtsegusers.h"
#include "model/wiregauge.h"
#include "plot/plot3d.h"
#include "plot/plotfeed.h"
#include "plot/plotlayout.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/plotprinter.h"
#include "plot/ui/plotsurface.h"
#include "plot/viewoverlay.h"
#include "results/ui/frmshowlist.h"
#include "state/editorport.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"
#include "state/resultstate.h"
#include "state/startoptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The one view window, or null. ShowViewAntennaWindow sets it; a user's close merely hides the
// window, so a set pointer does not mean a visible view.
FrmViewAnt* g_window = nullptr;
// Axes, currents, segment dots, wire numbers and two-port items, as a first view shows them.
int32_t g_showFlags = (1 << 0) | (1 << 1) | (1 << 4) | (1 << 6) | (1 << 8);
// The list window deletes itself on closing, and the QPointer then turns null, so testing it is
// enough before use.
QPointer<frmShowList> g_virtSegList;
// Held outside the window so that the choice outlives it; setMouseOp(2) loads it back into the
// check box.
bool g_preserveConnections = false;

// The index of a caption is its bit in g_showFlags and the option number given to ApplyViewOption.
// Both columns of check boxes are built from this order, so a caption moved here would switch
// another item.
constexpr const char* kOptionCaptions[9] = {
    "&Axes",          "&Currents",         "Current &Phase", "Current Phase &Markers",
    "&Segment Dots",  "&Unconnected Ends", "Wire &Numbers",  "&2D Pattern",
    "2 Port Objects",
};

// With the starting flags 1 + 2 + 16 + 64 + 256 = 339, shown(4) gives 339 >> 4 = 21, whose lowest
// bit is 1, and shown(2) gives 339 >> 2 = 84, whose lowest bit is 0.
bool shown(int bit) {
    return (g_showFlags >> bit) & 1;
}

// The bounds are tested before the table is read, so a slot outside it, or a table not that long,
// gives black.
QColor vaColour(int slot) {
    const VArray<int32_t, 1>& t = plotTables().ViewAntennaColors;
    return slot >= t.LBound(1) && slot <= t.UBound(1) ? colorFromValue(t(slot)) : QColor(Qt::black);
}

// Zero and negative entries are raised to 1 because callers multiply by the result, and a zero
// would make a symbol vanish.
int vaSize(int slot) {
    const VArray<int32_t, 1>& t = plotTables().ViewAntennaSizes;
    return slot >= t.LBound(1) && slot <= t.UBound(1) ? std::max(1, t(slot)) : 1;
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
    // The type is also the first index of ObjPos: 1 for sources, 2 for loads.
    for (int type = 1; type <= 2; ++type) {
        if (type == 1 && d.SourceKind == 1) {
            continue;
        }
        const int count = type == 1 ? d.DescRecord.NSources : d.DescRecord.NLoads;
        for (int item = 1; item <= count; ++item) {
            // The position table may end before the item count does. Items run upwards, so nothing
            // after this one can be in the table either.
            if (item > d.ObjPos.UBound(4)) {
                break;
            }
            if (d.ObjPos(type, objfield::AbsSeg, 1, item) < 0 ||
                d.ObjPos(type, objfield::Wire, 1, item) < 0) {
                continue;
            }
            // Sources of these two types take a second pass of the loop below, with a wire and
            // position of their own for each end, so they get two symbols. The bound of SrcType is
            // tested before it is read.
            const bool split =
                type == 1 && item <= d.SrcType.UBound(1) &&
                (d.SrcType(item) == QLatin1String("J") || d.SrcType(item) == QLatin1String("W"));
            for (int end = 1; end <= (split ? 2 : 1); ++end) {
                // ObjPos holds the wire number as a floating value, hence the rounding; a result
                // outside 1 to NWires would index past the wire tables and is skipped.
                const int w =
                    static_cast<int>(std::lround(d.ObjPos(type, objfield::UsedWire, end, item)));
                if (w < 1 || w > n) {
                    continue;
                }
                // The position is stored in percent of the wire's length while PointAlongWire
                // takes a fraction: 25 becomes 0.25.
                const QPoint c = qp(ProjectPoint(
                    PointAlongWire(d, w, d.ObjPos(type, objfield::ActPct, end, item) * 0.01),
                    false));
                if (type == 1) {
                    p.drawEllipse(c, half, half);
                } else if (item <= d.LoadConn.UBound(1) && d.LoadConn(item) == QLatin1String("P")) {
                    // The diamond is the load square turned by 45 degrees, so its corners stand
                    // half a diagonal from the centre: a half side of 5 gives 7.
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

// Pen width of a width code: 1, 3 or 5 pixels.
int penWidth(int code) {
    return code == 2 ? 3 : code == 3 ? 5 : 1;
}

// The options a first view and Reset All start from; wire numbers and their place as the program
// options say.
void resetViewOptions() {
    // Bits 0, 1, 4 and 8 make 275, and 339 with the wire numbers on. The window's check boxes do
    // not follow by themselves; Reset All calls syncOptionBoxes after this.
    g_showFlags = (1 << 0) | (1 << 1) | (1 << 4) | (1 << 8) | (cfg().VAWireNumbersOn ? 1 << 6 : 0);
    viewAntState().VAWireNumberPos = cfg().VAWireNumbersPos == 0 ? 0 : 1;
    viewAntState().VAPatternSemiSolid = false;
}

}  // namespace

// Hands out the flags themselves, and the options dialog writes through the reference. A writer
// still has to call ApplyViewOption or syncOptionBoxes, since setting the value neither updates
// the boxes nor redraws.
int32_t& VAShowFlags() {
    return g_showFlags;
}

bool& VAPreserveConnections() {
    return g_preserveConnections;
}

// ---- picture ----

ViewAntPicture::ViewAntPicture(FrmViewAnt* owner) : QWidget(owner), m_owner(owner) {
    setObjectName(QStringLiteral("picPlot"));
    // Narrow enough for the window to stand beside the Control Center's buttons on a 1024 px
    // screen.
    setMinimumSize(150, 200);
    // Moves without a button pressed drive the wire-information pop-up of the resting pointer.
    setMouseTracking(true);
    // The arrow keys reach this widget while it has the focus, which a click or Tab gives it.
    setFocusPolicy(Qt::StrongFocus);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(500);
    // Every move restarts the timer and leaving the picture stops it: when it runs out, the
    // pointer rests where it was last seen.
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        // With a pop-up already open the move handler picks at once, so there is nothing left for
        // the timer to do.
        if (!shownWireInfo()) {
            hoverPick();
        }
    });
}

// The sign of the picked number tells which end is nearer, and it is passed on as it is. A result
// of 0 means no wire lies within the distance, and then an open pop-up is closed.
void ViewAntPicture::hoverPick() {
    const int32_t w = m_owner->pickWireEnd(m_hoverPos, startOptions().WireInfoDist);
    if (w != 0) {
        ShowWireInfo(w, false);
    } else {
        m_owner->closeWireInfo();
    }
}

// Nothing is drawn here, so calling update() after a change of the view would show the old image
// again; the change has to go through drawPicture.
void ViewAntPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image);
}

// The image, the projection and the picker all depend on the picture's size, so a resize needs the
// full drawing and not just a repaint.
void ViewAntPicture::resizeEvent(QResizeEvent*) {
    m_owner->drawPicture();
}

void ViewAntPicture::mousePressEvent(QMouseEvent* e) {
    m_owner->closeWireInfo();
    m_button = e->button();
    m_start = m_last = e->position().toPoint();
    m_dragged = false;
    // The angles at the press are kept with the position. A turn is worked out from these two at
    // each move, so rounding in the single moves does not add up.
    RecordDragStart(static_cast<float>(m_start.x()), static_cast<float>(m_start.y()), m_dragStart,
                    m_startAngles);
    if (m_button == Qt::RightButton && (e->modifiers() & Qt::ControlModifier)) {
        // The nearest wire however far, with the end nearer the pointer.
        const int32_t w = m_owner->pickWireEnd(m_start, 10000);
        if (w != 0) {
            ShowWireInfo(w, false);
        }
        // With the button forgotten, moves while it is still held do not shift the picture, and
        // the release does not count as a click.
        m_button = Qt::NoButton;
        return;
    }
    if (m_owner->mouseOp() != 0 && !(e->modifiers() & Qt::ControlModifier) &&
        (e->buttons() & (Qt::LeftButton | Qt::RightButton)) != (Qt::LeftButton | Qt::RightButton)) {
        // A wire edit begins or ends with this press, so a pop-up must not open over it from a
        // timer started by an earlier move.
        m_hoverTimer.stop();
        if (m_button == Qt::LeftButton || m_button == Qt::RightButton) {
            m_owner->wireEditPress(m_start, m_button == Qt::LeftButton);
        }
    }
}

void ViewAntPicture::mouseMoveEvent(QMouseEvent* e) {
    if (m_owner->wireEditPending()) {
        // The target under the pointer is previewed; the view does not turn meanwhile.
        if (e->position().toPoint().y() != m_start.y()) {
            m_owner->wireEditMove(e->position().toPoint());
        }
        return;
    }
    if (m_button == Qt::NoButton) {
        // A negative pick distance turns the pop-up of the resting pointer off.
        if (startOptions().WireInfoDist >= 0 && e->buttons() == Qt::NoButton &&
            e->position().toPoint() != m_hoverPos) {
            m_hoverTimer.stop();
            m_hoverPos = e->position().toPoint();
            // While a pop-up is open it follows the pointer from wire to wire without delay;
            // otherwise the pointer must first rest for half a second. Events that repeat the last
            // position do not get this far and so do not restart the wait.
            if (shownWireInfo()) {
                hoverPick();
            } else {
                m_hoverTimer.start();
            }
        }
        return;
    }
    const QPoint pos = e->position().toPoint();
    // Up to 2 pixels of movement still count as a click: (1, 1) sums to 2 and is ignored, (2, 1)
    // sums to 3 and starts the drag. Once started, a drag stays one even if the pointer returns,
    // and the release then selects nothing.
    if (!m_dragged && (pos - m_start).manhattanLength() < 3) {
        return;
    }
    m_dragged = true;
    ViewAntState& s = viewAntState();
    // The turn works from the press position; the move and zoom below work from the last position
    // and add small steps to the state.
    if (m_button == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier)) {
        // Turn: 720 degrees per screen height, shared with the 3D plot.
        RotateViewByDrag(m_startAngles, m_dragStart, {pos.x(), pos.y()}, screenHeight());
    } else if (m_button == Qt::RightButton || (e->modifiers() & Qt::ShiftModifier)) {
        // Move: the picture follows the mouse in the view plane.
        const Point3 a = UnprojectPixel(m_last.x(), m_last.y());
        // Both pixels are converted under the same layout, so their difference is the shift of the
        // model that keeps the grabbed point under the pointer. The offset must not be applied
        // between the two calls.
        const Point3 b = UnprojectPixel(pos.x(), pos.y());
        // The centred and the free view keep separate offsets, and the drag changes the one in
        // use. Switching the centre option therefore brings back the other one's position.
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
        // The bar holds whole numbers. setZoomBar moves it with m_quiet set, so its handler does
        // not write the rounded value back over the fractional index.
        m_owner->setZoomBar(s.VAZoomIndex);
    }
    // The move and zoom branches measure from here the next time. As the early return for small
    // movements leaves it alone, the first few pixels are not lost when the drag begins.
    m_last = pos;
    m_owner->drawPicture();
}

void ViewAntPicture::mouseReleaseEvent(QMouseEvent* e) {
    // Without the hover pop-up, the one of Ctrl + right press lasts while the button is held.
    if (e->button() == Qt::RightButton && startOptions().WireInfoDist < 0) {
        m_owner->closeWireInfo();
    }
    // In a wire edit a plain click picks an end; Ctrl still selects.
    if (m_button == Qt::LeftButton && !m_dragged &&
        (m_owner->mouseOp() == 0 || (e->modifiers() & Qt::ControlModifier))) {
        // A click picks the wire under the pointer; Ctrl adds the nearest one however far (or
        // takes it from the selection).
        const int32_t w = (e->modifiers() & Qt::ControlModifier)
                              ? std::abs(m_owner->pickWireEnd(e->position().toPoint(), 10000))
                              : m_owner->pickWire(e->position().toPoint());
        // This may put up a message box, so it is asked after the event has proved to be a click.
        // The early return has to clear m_button itself, or later moves would go on as a drag.
        if (!m_owner->selectionChangeAllowed()) {
            m_button = Qt::NoButton;
            return;
        }
        if (e->modifiers() & Qt::ControlModifier) {
            m_owner->toggleWire(w);
        } else {
            // A plain click beside every wire gives w = 0 and so an empty set, which clears the
            // selection.
            m_owner->selectWires(w > 0 ? QSet<int32_t>{w} : QSet<int32_t>{}, false, w);
        }
    }
    m_button = Qt::NoButton;
}

void ViewAntPicture::leaveEvent(QEvent*) {
    m_hoverTimer.stop();
}

// A half-made wire edit ends when the picture loses the focus, so it cannot be completed by a
// later right click. The picture is redrawn if there was a pick to remove.
void ViewAntPicture::focusOutEvent(QFocusEvent* e) {
    m_hoverTimer.stop();
    m_owner->clearWireEdit(true);
    QWidget::focusOutEvent(e);
}

// The second press of a double click arrives here and not in mousePressEvent. m_button is still
// NoButton from the first release, so the release that follows does not select a second time.
void ViewAntPicture::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click selects the nearest wire however far it is.
    if (e->button() == Qt::LeftButton && m_owner->selectionChangeAllowed()) {
        const int32_t w = std::abs(m_owner->pickWireEnd(e->position().toPoint(), 10000));
        if (w > 0) {
            m_owner->selectWires({w}, false, w);
        }
    }
}

// One event counts as one zoom step however far the wheel turned. ApplyDisplayZoom must follow the
// change of the index before the picture is drawn.
void ViewAntPicture::wheelEvent(QWheelEvent* e) {
    ViewAntState& s = viewAntState();
    s.VAZoomIndex += e->angleDelta().y() > 0 ? 1.0f : -1.0f;
    ApplyDisplayZoom();
    m_owner->setZoomBar(s.VAZoomIndex);
    m_owner->drawPicture();
}

void ViewAntPicture::keyPressEvent(QKeyEvent* e) {
    // An arrow turns the view about 5 degrees, as a mouse drag of that length from the corner.
    const int32_t d = CLng(5.0 * screenHeight() / 720.0);
    std::array<int32_t, 2> to{0, 0};
    switch (e->key()) {
        case Qt::Key_Up:
            to[1] = -d;
            break;
        case Qt::Key_Down:
            to[1] = d;
            break;
        case Qt::Key_Right:
            to[0] = d;
            break;
        case Qt::Key_Left:
            to[0] = -d;
            break;
        default:
            // The base class leaves the event unaccepted, so it goes on to the window, whose
            // keyPressEvent handles plus, minus, Escape and the view letters.
            QWidget::keyPressEvent(e);
            return;
    }
    // Starting afresh from the current angles at each key press makes repeated presses add up, as
    // the distance passed on is the same each time.
    RecordDragStart(0, 0, m_dragStart, m_startAngles);
    RotateViewByDrag(m_startAngles, m_dragStart, to, screenHeight());
    m_keyRotated = true;
    m_owner->drawPicture();
}

void ViewAntPicture::keyReleaseEvent(QKeyEvent* e) {
    // The 3-D plot shares the angles; it follows once the key is let go.
    if (m_keyRotated && !e->isAutoRepeat()) {
        // A held key sends releases between its repeats. They are skipped, so the 3-D plot is
        // redrawn once for the whole turn and not at each step.
        m_keyRotated = false;
        Redraw3DWindow();
    }
    QWidget::keyReleaseEvent(e);
}

int ViewAntPicture::screenHeight() const {
    const QScreen* sc = screen();
    // The fallback keeps the height above zero, as the drag and zoom formulas divide by it.
    return sc ? sc->geometry().height() : 1000;
}

// ---- options dialog ----

frmVAView::frmVAView(FrmViewAnt* owner) : QDialog(owner), m_owner(owner) {
    setObjectName(QStringLiteral("frmVAView"));
    setProperty("helpTopic", QStringLiteral("viewant.html#objects"));
    setWindowTitle(AddInstanceSuffix(QStringLiteral("View Antenna")));
    auto* col = new QVBoxLayout(this);
    for (int i = 0; i < 9; ++i) {
        m_show[i] = new QCheckBox(QString::fromLatin1(kOptionCaptions[i]), this);
        m_show[i]->setObjectName(QStringLiteral("chkShow%1").arg(i));
        col->addWidget(m_show[i]);
        connect(m_show[i], &QCheckBox::toggled, this, [this, i] {
            if (!mblnLoading) {
                // The flags must be stored before ApplyViewOption, which decides from them what to
                // redraw. ShowOptions comes last to enable or disable the boxes that depend on the
                // changed one.
                StoreOptions();
                m_owner->ApplyViewOption(i);
                ShowOptions();
            }
        });
    }
    // Radio buttons exclude each other within one parent, so each pair needs a group box of its
    // own.
    auto* pat = new QGroupBox(this);
    auto* patRow = new QHBoxLayout(pat);
    m_patType[0] = new QRadioButton(QStringLiteral("Out&line"), pat);
    m_patType[1] = new QRadioButton(QStringLiteral("Sem&i-Solid"), pat);
    auto* num = new QGroupBox(this);
    auto* numRow = new QHBoxLayout(num);
    m_numberPos[0] = new QRadioButton(QStringLiteral("C&entered"), num);
    m_numberPos[1] = new QRadioButton(QStringLiteral("O&ffset"), num);
    for (int i = 0; i < 2; ++i) {
        m_patType[i]->setObjectName(QStringLiteral("optPatType%1").arg(i));
        m_numberPos[i]->setObjectName(QStringLiteral("optWireNumberPos%1").arg(i));
        patRow->addWidget(m_patType[i]);
        numRow->addWidget(m_numberPos[i]);
        connect(m_patType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Both buttons of a pair report a change, one going off and one coming on; the one
            // coming on does the work.
            if (on && !mblnLoading) {
                m_owner->ApplyPatternType(i);
            }
        });
        connect(m_numberPos[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !mblnLoading) {
                m_owner->ApplyWireNumberPos(i);
            }
        });
    }
    // Each choice right below the option it belongs to.
    col->insertWidget(7, num);
    // The nine boxes take places 0 to 8. The number choice put in at 7 stands after box 6 and
    // moves box 7 to place 8, so the pattern choice goes in at 9. Swapping the two insertions
    // would need other indexes.
    col->insertWidget(9, pat);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    col->addWidget(ok);
    // Tab follows the boxes down the column, each choice after the option above it.
    SetTabChain({m_show[0], m_show[1], m_show[2], m_show[3], m_show[4], m_show[5], m_show[6],
                 m_numberPos[0], m_numberPos[1], m_show[7], m_patType[0], m_patType[1], m_show[8],
                 ok});
    ShowOptions();
}

// Loads the controls from the shared state. mblnLoading keeps the handlers quiet meanwhile;
// without it the first box set would store the boxes not yet loaded over the flags.
void frmVAView::ShowOptions() {
    mblnLoading = true;
    const int32_t f = VAShowFlags();
    for (int i = 0; i < 9; ++i) {
        m_show[i]->setChecked((f >> i) & 1);
    }
    // Phase needs currents, and the markers need the phase. A disabled box keeps its check, so
    // switching currents off and on again brings the earlier choice back.
    m_show[2]->setEnabled(m_show[1]->isChecked());
    m_show[3]->setEnabled(m_show[2]->isEnabled() && m_show[2]->isChecked());
    for (int i = 0; i < 2; ++i) {
        m_patType[i]->setEnabled(m_show[7]->isChecked());
        m_numberPos[i]->setEnabled(m_show[6]->isChecked());
    }
    const ViewAntState& s = viewAntState();
    m_patType[s.VAPatternSemiSolid ? 1 : 0]->setChecked(true);
    m_numberPos[s.VAWireNumberPos == 0 ? 0 : 1]->setChecked(true);
    mblnLoading = false;
}

// All nine bits are rebuilt from the boxes, disabled ones included, so the boxes must have been
// loaded before. The place of the wire numbers is not stored here but through ApplyWireNumberPos.
void frmVAView::StoreOptions() {
    int32_t f = 0;
    for (int i = 0; i < 9; ++i) {
        f |= m_show[i]->isChecked() ? (1 << i) : 0;
    }
    VAShowFlags() = f;
    viewAntState().VAPatternSemiSolid = m_patType[1]->isChecked();
}

// Enter closes the dialog whichever control has the focus; Escape is left to QDialog, which
// rejects it.
void frmVAView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- window ----

FrmViewAnt::FrmViewAnt(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmVAPlot"));
    // The state of the wire list that the Wires window's rows are known to match. While it differs
    // from plotState's counter, row numbers from that window are not trusted to name wires.
    m_gridListSeen = plotState().VAWireListChanges;
    setProperty("helpContextId", 181);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    auto* row = new QHBoxLayout;
    outer->addLayout(row, 1);
    auto* left = new QVBoxLayout;
    row->addLayout(left, 1);
    m_picture = new ViewAntPicture(this);
    left->addWidget(m_picture, 1);
    m_dataPanel = new QWidget(this);
    m_dataPanel->setObjectName(QStringLiteral("picData"));
    auto* grid = new QGridLayout(m_dataPanel);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(0);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 2; ++c) {
            m_data[r][c] = new QLabel(m_dataPanel);
            grid->addWidget(m_data[r][c], r, c);
        }
    }
    // The empty third column takes the spare width, which keeps the two text columns together at
    // the left.
    grid->setColumnStretch(2, 1);
    left->addWidget(m_dataPanel);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("fraControlsVA"));
    m_controls = panel;
    auto* col = new QVBoxLayout(panel);
    for (int i = 0; i < 9; ++i) {
        m_show[i] = new QCheckBox(QString::fromLatin1(kOptionCaptions[i]), panel);
        m_show[i]->setObjectName(QStringLiteral("chkShow%1").arg(i));
        // Set before the handler is connected, so building the window draws nothing.
        m_show[i]->setChecked(shown(i));
        col->addWidget(m_show[i]);
        connect(m_show[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (m_quiet) {
                return;
            }
            // Changes one bit and leaves the others, unlike the dialog, which writes them all.
            g_showFlags = on ? (g_showFlags | (1 << i)) : (g_showFlags & ~(1 << i));
            ApplyViewOption(i);
        });
    }
    m_centre = new QCheckBox(tr("Center Ant &Image"), panel);
    m_centre->setObjectName(QStringLiteral("chkCenter"));
    m_centre->setChecked(viewAntState().VACentreImage);
    col->addWidget(m_centre);
    connect(m_centre, &QCheckBox::toggled, this, [this](bool on) {
        if (m_quiet) {
            return;
        }
        viewAntState().VACentreImage = on;
        // The other offset comes into use with the switch, so it must be applied before the
        // redraw. The move bars follow from drawPicture.
        ApplyViewOffset(true);
        setZoomBar(viewAntState().VAZoomIndex);
        RedrawViewAntenna();
    });
    // Both bars run from 49 at the top to -21 at the bottom: dragging up enlarges.
    const auto zoomBar = [panel](const QString& name) {
        auto* b = new QScrollBar(Qt::Vertical, panel);
        b->setObjectName(name);
        b->setRange(static_cast<int>(kVAZoomMin), static_cast<int>(kVAZoomMax));
        b->setInvertedAppearance(true);
        b->setInvertedControls(true);
        b->setPageStep(7);
        b->setMinimumHeight(120);
        return b;
    };
    auto* bars = new QGridLayout;
    m_zoomBar = zoomBar(QStringLiteral("vsbVAZoom"));
    m_currentBar = zoomBar(QStringLiteral("vsbVAIZoom"));
    auto* zoomLabel = new QLabel(tr("Display"), panel);
    m_currentLabel = new QLabel(tr("Current"), panel);
    m_currentLabel->setObjectName(QStringLiteral("lblVAIZoom"));
    bars->addWidget(zoomLabel, 0, 0, Qt::AlignHCenter);
    bars->addWidget(m_currentLabel, 0, 1, Qt::AlignHCenter);
    bars->addWidget(m_zoomBar, 1, 0, Qt::AlignHCenter);
    bars->addWidget(m_currentBar, 1, 1, Qt::AlignHCenter);
    connect(m_zoomBar, &QScrollBar::valueChanged, this, [this](int v) {
        // The second test keeps a fractional index that already rounds to this position: with 6.7
        // in the state and 7 on the bar, the state is not changed to 7.
        if (m_quiet || std::lround(viewAntState().VAZoomIndex) == v) {
            return;
        }
        viewAntState().VAZoomIndex = static_cast<float>(v);
        ApplyDisplayZoom();
        drawPicture();
    });
    connect(m_currentBar, &QScrollBar::valueChanged, this, [this](int v) {
        // The scale grows by 10 percent a step: 0 gives 1, 7 gives 1.95, 49 about 107 and -21
        // about 0.14. It is stored even when m_quiet is set, so a quiet move of the bar still
        // changes the scale and just the drawing is left to the caller.
        viewAntState().VACurrentZoom = static_cast<float>(std::pow(1.1, v));
        if (!m_quiet) {
            drawPicture();
        }
    });
    auto* zoomReset = new QPushButton(tr("Reset"), panel);
    zoomReset->setObjectName(QStringLiteral("cmdVAZoomReset"));
    connect(zoomReset, &QPushButton::clicked, this, [this] {
        viewAntState().VAZoomIndex = 0;
        ApplyDisplayZoom();
        // The bar is moved quietly, so the one drawing is the explicit call below, which also
        // happens if the bar stood at 0 already.
        setZoomBar(0);
        drawPicture();
    });
    auto* currentReset = new QPushButton(tr("Reset"), panel);
    currentReset->setObjectName(QStringLiteral("cmdVAIZoomReset"));
    m_currentReset = currentReset;
    // The bar's own handler sets the scale and redraws; if the bar is at 0 already, nothing
    // happens.
    connect(currentReset, &QPushButton::clicked, this, [this] { m_currentBar->setValue(0); });
    bars->addWidget(zoomReset, 2, 0);
    bars->addWidget(currentReset, 2, 1);
    col->addLayout(bars);
    // The image moved along the model's axes, in steps of VAMoveUnit on screen.
    auto* moves = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        moves->addWidget(new QLabel(QString(QLatin1Char("XYZ"[i])), panel), i, 0);
        m_moveBar[i] = new QScrollBar(Qt::Horizontal, panel);
        m_moveBar[i]->setObjectName(QStringLiteral("hsbVAMove%1").arg(i + 1));
        m_moveBar[i]->setRange(-kVAMoveBarLimit, kVAMoveBarLimit);
        moves->addWidget(m_moveBar[i], i, 1);
        connect(m_moveBar[i], &QScrollBar::valueChanged, this, [this, i](int v) {
            if (!m_quiet) {
                // The axes are counted from 1 in SetMoveComponent and from 0 here.
                SetMoveComponent(i + 1, v, false);
                drawPicture();
            }
        });
    }
    auto* moveReset = new QPushButton(tr("Reset"), panel);
    moveReset->setObjectName(QStringLiteral("cmdVAMoveZero"));
    connect(moveReset, &QPushButton::clicked, this, [this] {
        // All three parts are set before the one drawing, and syncMoveBars brings the bars back
        // from there.
        for (int i = 0; i < 3; ++i) {
            SetMoveComponent(i + 1, 0, false);
        }
        drawPicture();
    });
    moves->addWidget(moveReset, 3, 1);
    moves->setColumnStretch(1, 1);
    col->addLayout(moves);
    auto* hint = new QLabel(tr("Drag: turn\nShift/right drag: move\nMiddle drag, wheel, +/-: zoom\n"
                               "Ctrl +/-: current scale\nClick: select wire\n"
                               "Rest on a wire or Ctrl+right click: wire data\nX Y Z: look along"),
                            panel);
    hint->setObjectName(QStringLiteral("lblMouseHints"));
    col->addWidget(hint);
    auto* ops = new QGroupBox(tr("Mouse"), panel);
    ops->setObjectName(QStringLiteral("fraMouseOps"));
    auto* opsCol = new QVBoxLayout(ops);
    const char* opCaptions[3] = {"Normal Viewing", "Add Conn Wires", "Move Wire Ends"};
    for (int i = 0; i < 3; ++i) {
        m_opt[i] = new QRadioButton(tr(opCaptions[i]), ops);
        m_opt[i]->setObjectName(QStringLiteral("optMouseOp%1").arg(i));
        opsCol->addWidget(m_opt[i]);
        connect(m_opt[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // setMouseOp checks the same button in turn. As that button is on by then, the two
            // calls do not go round in a circle.
            if (on) {
                setMouseOp(i);
            }
        });
    }
    m_presCon = new QCheckBox(tr("Preserve Connections"), ops);
    m_presCon->setObjectName(QStringLiteral("chkPresCon"));
    opsCol->addWidget(m_presCon);
    connect(m_presCon, &QCheckBox::toggled, this, [](bool on) { g_preserveConnections = on; });
    m_newWires = new QWidget(ops);
    m_newWires->setObjectName(QStringLiteral("fraNewWires"));
    auto* nw = new QGridLayout(m_newWires);
    nw->setContentsMargins(0, 0, 0, 0);
    m_copyConn = new QCheckBox(tr("Copy Conn Wire"), m_newWires);
    m_copyConn->setObjectName(QStringLiteral("chkCopyConnWire"));
    m_copyConn->setChecked(true);
    nw->addWidget(m_copyConn, 0, 0, 1, 2);
    nw->addWidget(new QLabel(tr("Segs"), m_newWires), 1, 0);
    m_newSegs = new QLineEdit(m_newWires);
    m_newSegs->setObjectName(QStringLiteral("txtNewWiresSegs"));
    nw->addWidget(m_newSegs, 1, 1);
    m_newDiaLabel = new QLabel(m_newWires);
    m_newDiaLabel->setObjectName(QStringLiteral("lblNewWiresDia"));
    nw->addWidget(m_newDiaLabel, 2, 0);
    m_newDia = new QLineEdit(m_newWires);
    m_newDia->setObjectName(QStringLiteral("txtNewWiresDiaOrGa"));
    nw->addWidget(m_newDia, 2, 1);
    opsCol->addWidget(m_newWires);
    connect(m_copyConn, &QCheckBox::toggled, this, [this] { updateWireEditControls(); });
    // textEdited reports typing and not setText, so values filled in by the program leave
    // m_newWireDia alone. It keeps the typed diameter apart from the text, for updateWireOpsUnits
    // to write it out again after a change of units.
    connect(m_newDia, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        QString error;
        const float v = ParseDiaOrGauge(text, true, 0, ok, error);
        m_newWireDia = ok ? v : 0.0f;
    });
    // Entering either entry selects its whole text, so a typed value replaces the old one.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The selection waits until the event that moved the focus is over, since a mouse press
        // would otherwise put the cursor into the text and drop it. With the entry as the timer's
        // context, the call is cancelled if the entry is destroyed first.
        if (now == m_newSegs || now == m_newDia) {
            QTimer::singleShot(0, now, [e = static_cast<QLineEdit*>(now)] { e->selectAll(); });
        }
    });
    col->addWidget(ops);
    // Runs setMouseOp(0) through the handler, which uses the edit controls and hides those not
    // needed, so all of them must exist by now.
    m_opt[0]->setChecked(true);
    col->addStretch(1);
    // On a small screen the column scrolls rather than pushing the window past the screen.
    row->addWidget(new ScrollColumn(panel, this));
    // Has to follow the building of the panel: it looks up the panel by name and puts two buttons
    // into its finished column.
    buildMenus(bar);
    // Tall enough for the whole column where the screen allows; the placement keeper fits the
    // window to a smaller screen.
    resize(900, std::max(700, sizeHint().height()));
    // On a small screen the picture shrinks rather than hide every button of the Control Center.
    NarrowBesideMainButtons(this);
    // The view's state lives outside the window, so a window built again takes up the earlier
    // angles and zoom; a state not yet set up gets the defaults.
    if (!viewAntState().VAViewInitialised) {
        ResetView(true, false);
        resetViewOptions();
    }
    UpdateViewTrig();
    setZoomBar(viewAntState().VAZoomIndex);
    SetPlotCaption();
    // Keys pressed in the wire-information pop-up act on this view.
    setWireInfoKeyHandler([](int key, Qt::KeyboardModifiers mods) {
        // The handler asks g_window at each key and captures no window, because it is kept outside
        // this object. Keys with Ctrl or Alt are left alone here, as viewKey does.
        if (!g_window || (mods & (Qt::ControlModifier | Qt::AltModifier))) {
            return;
        }
        if (key == Qt::Key_Delete) {
            std::vector<int> wires = g_window->selectedWireList();
            RunWireDelete(wires);
            return;
        }
        g_window->viewKey(key, mods);
    });
    installVirtSegList();
    UpdateViewDataPanel();
    qApp->installEventFilter(this);
}

FrmViewAnt::~FrmViewAnt() {
    // The children still go after this body: a focus change among them must not reach this
    // window any more.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // After UnloadViewAntenna the destructor runs later, and by then a new window may stand in
    // g_window. That one must keep its pointer and its key handler, hence the test.
    if (g_window == this) {
        g_window = nullptr;
        setWireInfoKeyHandler(nullptr);
    }
}

void FrmViewAnt::buildMenus(QMenuBar* bar) {
    buildFileEditMenus(bar);
    QMenu* view = bar->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("mnuVAView"));
    addPanelItems(view);
    QAction* virt = view->addAction(tr("Show &Virtual Seg Conn"));
    virt->setObjectName(QStringLiteral("mnuVAViewVirtSeg"));
    connect(virt, &QAction::triggered, this, [] {
        // A list already open is brought to the front with its present contents; otherwise it is
        // worked out from the current description.
        if (g_virtSegList) {
            g_virtSegList->raise();
            g_virtSegList->activateWindow();
        } else {
            ShowVirtSegConnections(curDesc());
        }
    });
    QAction* objects = view->addAction(tr("&Objects. . . "));
    objects->setObjectName(QStringLiteral("mnuVAViewObjects"));
    connect(objects, &QAction::triggered, this, [this] { showObjectsDialog(true); });
    buildOptionsMenu(bar);
    QMenu* reset = bar->addMenu(tr("&Reset"));
    reset->setObjectName(QStringLiteral("mnuVAReset"));
    QAction* resetPos = reset->addAction(tr("Reset &Position"));
    resetPos->setObjectName(QStringLiteral("mnuVAResetPosition"));
    connect(resetPos, &QAction::triggered, this, [this] {
        ResetView(false, true);
        // Besides emptying the entries this returns the mouse to normal viewing and drops a
        // pending pick.
        clearNewWires();
        setZoomBar(viewAntState().VAZoomIndex);
        RedrawViewAntenna();
    });
    QAction* resetAll = reset->addAction(tr("Reset &All"));
    resetAll->setObjectName(QStringLiteral("mnuVAResetAll"));
    connect(resetAll, &QAction::triggered, this, [this] {
        ResetView(true, false);
        clearNewWires();
        resetViewOptions();
        // Must follow resetViewOptions, as it copies the new flags into the boxes. It also leaves
        // m_quiet off, so the flag is set after it and not before.
        syncOptionBoxes();
        // Without this the two controls would each draw the picture. The current bar's handler
        // still stores a scale of 1 if the bar moves, and the single drawing comes at the end.
        m_quiet = true;
        m_centre->setChecked(false);
        m_currentBar->setValue(0);
        m_quiet = false;
        setZoomBar(viewAntState().VAZoomIndex);
        RedrawViewAntenna();
    });
    // The earlier buttons of the panel stay: they are where users found them.
    auto* panel = findChild<QWidget*>(QStringLiteral("fraControlsVA"));
    auto* col = panel ? qobject_cast<QVBoxLayout*>(panel->layout()) : nullptr;
    if (col) {
        // Alt+P and Alt+A are Current Phase and Axes here.
        auto* posButton = new QPushButton(tr("Reset Posi&tion"), panel);
        posButton->setObjectName(QStringLiteral("cmdResetPosition"));
        // The button triggers the menu item, so both run the same steps.
        connect(posButton, &QPushButton::clicked, resetPos, &QAction::trigger);
        auto* allButton = new QPushButton(tr("Reset A&ll"), panel);
        allButton->setObjectName(QStringLiteral("cmdResetAll"));
        connect(allButton, &QPushButton::clicked, resetAll, &QAction::trigger);
        // The column ends with the mouse group and the stretch, so count - 2 is the place of the
        // mouse group. The first button goes in before it; the count is then one higher and the
        // second lands between the first button and the group.
        col->insertWidget(col->count() - 2, posButton);
        col->insertWidget(col->count() - 2, allButton);
    }
    // Each menu of the bar has its own section of the manual.
    static constexpr std::array<std::array<const char*, 2>, 5> kMenuPlaces{
        {{"File", "viewant.html#file-menu"},
         {"Edit", "viewant.html#edit-menu"},
         {"View", "viewant.html#view-menu"},
         {"Options", "viewant.html#options-menu"},
         {"Reset", "viewant.html#reset-menu"}}};
    for (QAction* a : bar->actions()) {
        // text() returns a copy, so taking out the mnemonic mark for the comparison does not
        // change the menu's caption.
        const QString title = a->text().remove(QLatin1Char('&'));
        for (const auto& place : kMenuPlaces) {
            if (title == QLatin1String(place[0])) {
                a->setProperty("helpTopic", QString::fromLatin1(place[1]));
            }
        }
    }
}

void FrmViewAnt::showObjectsDialog(bool modal) {
    if (!m_optionsDialog) {
        m_optionsDialog = new frmVAView(this);
        m_optionsDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Also refreshes a dialog that is already open. The modal form returns once the dialog is
    // closed; the other leaves it standing beside the window.
    m_optionsDialog->ShowOptions();
    if (modal) {
        m_optionsDialog->exec();
    } else {
        m_optionsDialog->show();
    }
}

// Copies g_showFlags into the window's boxes and, if it is open, the dialog's. It ends with
// m_quiet off whatever it was before, so a caller that needs it set must set it afterwards.
void FrmViewAnt::syncOptionBoxes() {
    m_quiet = true;
    for (int i = 0; i < 9; ++i) {
        m_show[i]->setChecked(shown(i));
    }
    m_show[2]->setEnabled(shown(1));
    m_show[3]->setEnabled(shown(1) && shown(2));
    m_quiet = false;
    if (m_optionsDialog) {
        m_optionsDialog->ShowOptions();
    }
}

// Expects the flag to be changed already. It compares what can be drawn now with what the last
// drawing showed, so an option without visible effect costs no redraw of a large model.
void FrmViewAnt::ApplyViewOption(int option) {
    syncOptionBoxes();
    switch (option) {
        case 1:
            // Only a change of what can be drawn redraws (stale results draw no currents).
            if (currentsAvailable() != m_currentsShown) {
                drawPicture();
            }
            updateCurrentZoomControls();
            break;
        case 2:
        case 3:
            // The phase changes the shape of the current lines, so it matters while such lines are
            // on the picture.
            if (m_currentsShown) {
                drawPicture();
            }
            break;
        case 7:
            // For example, with no pattern results the overlay mode stays 0 and m_patternShown is
            // false, so checking the box draws nothing new.
            if ((patternOverlayMode() != 0) != m_patternShown) {
                drawPicture();
            }
            break;
        default:
            drawPicture();
            break;
    }
}

void FrmViewAnt::ApplyPatternType(int option) {
    ViewAntState& s = viewAntState();
    // The old value is kept because a redraw is needed just when the type changed and a pattern is
    // on the picture.
    const bool was = s.VAPatternSemiSolid;
    s.VAPatternSemiSolid = option == 1;
    if (was != s.VAPatternSemiSolid && m_patternShown) {
        drawPicture();
    }
}

void FrmViewAnt::ApplyWireNumberPos(int option) {
    if (option != viewAntState().VAWireNumberPos) {
        viewAntState().VAWireNumberPos = option;
        drawPicture();
    }
}

void FrmViewAnt::SetPlotCaption() {
    setWindowTitle(AddInstanceSuffix(QStringLiteral("View Antenna: ") +
                                     curDesc().DescRecord.Title.text().trimmed()));
}

// Moves both bars to the state without a redraw. If the current bar changes its place, its handler
// still stores the scale of that whole step, so an uneven scale is rounded to the bar's steps
// here.
void FrmViewAnt::setZoomBar(float index) {
    m_quiet = true;
    m_zoomBar->setValue(static_cast<int>(std::lround(index)));
    // The reverse of 1.1 to the power of v: a scale of 1.95 gives 7. The floor keeps a scale of
    // zero out of the logarithm, and the bar limits results beyond its range.
    m_currentBar->setValue(static_cast<int>(
        std::lround(std::log(std::max(viewAntState().VACurrentZoom, 1e-6f)) / std::log(1.1))));
    m_quiet = false;
}

void FrmViewAnt::syncMoveBars() {
    const ViewAntState& s = viewAntState();
    const Point3& m = s.VACentreImage ? s.VAMoveCentred : s.VAMoveFree;
    const float v[3] = {m.x, m.y, m.z};
    int32_t small = 1, large = 1;
    MoveBarSteps(small, large);
    // drawPicture runs this on every drawing, possibly while a caller has m_quiet set, so the
    // earlier value is put back and not simply cleared.
    const bool quiet = m_quiet;
    m_quiet = true;
    for (int i = 0; i < 3; ++i) {
        m_moveBar[i]->setSingleStep(small);
        m_moveBar[i]->setPageStep(large);
        m_moveBar[i]->setValue(MoveBarValue(v[i]));
    }
    m_quiet = quiet;
}

bool FrmViewAnt::currentsAvailable() const {
    // Three conditions settle it without looking at the data: the option is off, the description
    // has changed too far for the results to hold, or a trace is being viewed.
    if (!shown(1) || changeState().DescChangeLevel >= 3 || shellState().TraceViewMode) {
        return false;
    }
    const Description& d = curDesc();
    const int n = d.DescRecord.NWires;
    const VArray<CplxSng, 1>& c = calcResults().SegmentCurrents;
    // The arrays are checked for allocation before their bounds are read, and the segment table
    // must reach the last wire, as its entry is used below and in drawCurrents.
    if (n < 1 || !c.isAllocated() || !d.WireSegRange.isAllocated() ||
        d.WireSegRange.UBound(2) < n) {
        return false;
    }
    // Currents of another description (a run before the wires changed) are not drawn.
    return c.UBound(1) == d.WireSegRange(2, n) && c.LBound(1) <= 1;
}

// Gathers the state that decides whether the pattern slice is drawn. 0 means no overlay and 2 adds
// spokes to the curve; ApplyViewOption uses the same answer to find out if a redraw is due.
int32_t FrmViewAnt::patternOverlayMode() const {
    OverlayInputs in;
    in.traceView = shellState().TraceViewMode;
    in.resultsPresent = ResultPatternPresent() && changeState().DescChangeLevel < 3;
    in.result3D = patternView().Is3D;
    in.sliceHighlighted = plot3DState().HighlightOn;
    in.optionOn = shown(7);
    in.semiSolid = viewAntState().VAPatternSemiSolid;
    return PatternOverlayMode(in);
}

void FrmViewAnt::updateCurrentZoomControls() {
    const bool on = currentsAvailable();
    m_currentBar->setEnabled(on);
    m_currentLabel->setEnabled(on);
    m_currentReset->setEnabled(on);
}

void FrmViewAnt::RedrawViewAntenna() {
    const Description& d = curDesc();
    // The selection follows the wires through every change of the list; a wire number past the
    // list can only come from a list read anew.
    std::vector<int>& sel = plotState().VASelectedWires;
    // Removes wires past the end of the list before anything indexes by the selection, since the
    // drawing and the data panel read wire tables with these numbers.
    sel.erase(std::remove_if(sel.begin(), sel.end(),
                             [&d](int w) { return w < 1 || w > d.DescRecord.NWires; }),
              sel.end());
    // The list has changed since the rows were last matched. The rows are set later from the event
    // loop, as the Wires window may not have finished its own update.
    if (plotState().VAWireListChanges != m_gridListSeen) {
        scheduleSelectionPush();
    }
    // The order matters: the extent comes from the measured wires, and the offset and drawing use
    // the extent.
    MeasureViewWires(d);
    ComputeViewExtent();
    ApplyViewOffset(false);
    SetPlotCaption();
    connectWiresGrid();
    drawPicture();
    UpdateViewDataPanel();
}

// The drawing for changes of the view alone. It uses the measurements of the last
// RedrawViewAntenna, so it is not enough after the wires have changed.
void FrmViewAnt::drawPicture() {
    QElapsedTimer timer;
    timer.start();
    const QSize size = m_picture->size();
    ViewAntPicture& pic = *m_picture;
    if (pic.image.size() != size) {
        // The image is made anew when the size changes and otherwise painted over; drawView fills
        // the whole area first, so nothing of the old picture remains.
        pic.image = QImage(size, QImage::Format_RGB32);
    }
    {
        QPainter p(&pic.image);
        drawView(p, size);
    }
    // drawView has just set the projection for this size and view. Built before it, the picker
    // would find the wires where they stood in the previous picture.
    m_picker.build(curDesc(), size.width(), size.height());
    updateCurrentZoomControls();
    syncMoveBars();
    m_drawMillis = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    m_picture->update();
}

void FrmViewAnt::drawView(QPainter& p, const QSize& size) {
    const Description& d = curDesc();
    p.fillRect(QRect(QPoint(0, 0), size), vaColour(1));
    // Sets the shared projection that the ProjectPoint calls below rely on, so it must come before
    // them. It also means that drawing for another size, as printing does, leaves the screen's
    // layout changed.
    LayoutViewAntenna(size.width(), size.height());
    p.setRenderHint(QPainter::Antialiasing, false);
    const ViewAntState& s = viewAntState();
    const double unitPx = s.VAUnit * s.VAScaleX;
    const int n = d.DescRecord.NWires;
    // Taken as a set because the loop over the wires asks for each one whether it is selected.
    const QSet<int32_t> selected = selectedWires();
    if (shown(0)) {
        // Axes about the picture centre, showing the orientation only; dotted once moved.
        std::array<AxisStroke, 11> strokes;
        BuildAxisStrokes(2.8f, 3.0f, s.VAUnit, strokes, {s.VAExtent, s.VAExtent});
        const bool moved = s.VAOffset.x != 0 || s.VAOffset.y != 0 || s.VAOffset.z != 0;
        // The first three strokes are the axes' lines and turn dotted once the picture is moved;
        // the other eight stay solid.
        for (int i = 0; i < 11; ++i) {
            p.setPen(QPen(vaColour(3), 1, i < 3 && moved ? Qt::DotLine : Qt::SolidLine));
            p.drawLine(qp(ProjectPoint(strokes[static_cast<size_t>(i)][0], true)),
                       qp(ProjectPoint(strokes[static_cast<size_t>(i)][1], true)));
        }
        const double dot = std::max(0.25 * unitPx, 1.0);
        const int r = 2 * static_cast<int>(std::lround(dot));
        // Projected with false like the wires, while the axes use true. The ring thus marks where
        // the model's origin has moved to, and the axes stay about the picture's centre.
        const QPoint o = qp(ProjectPoint(Point3{}, false));
        p.setPen(QPen(vaColour(5), 1));
        p.setBrush(vaColour(5));
        p.drawEllipse(o, r, r);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(o, 2 * r, 2 * r);
    }
    const int width = penWidth(vaSize(3));
    // With 8 pixels to the unit and size 3 the half width is 2 * 3 / 2 = 3, so a dot is a square
    // of 7 pixels; it does not shrink below 3.
    const int dotHalf =
        std::max(1, static_cast<int>(std::lround(std::max(0.25 * unitPx, 1.0) * vaSize(1) / 2.0)));
    // Object labels: a line is VAObjTextSizePct percent of the picture's half height, never
    // smaller than the window's own text.
    QFont f = p.font();
    const double labelPx =
        plotOptions().VAObjTextSizePct / 100.0 * static_cast<double>(CLng(s.VAExtent * s.VAScaleY));
    f.setPixelSize(std::max(QFontInfo(font()).pixelSize(), static_cast<int>(std::lround(labelPx))));
    p.setFont(f);
    const int digitHalf = p.fontMetrics().height() / 2;
    const int digitWidth = p.fontMetrics().horizontalAdvance(QLatin1Char('8'));
    const int descent = p.fontMetrics().descent();
    const int ascent = p.fontMetrics().ascent();
    const bool offsetNumbers = s.VAWireNumberPos == 1;
    // The picture is split into cells about three digits wide and one line high, and one number is
    // drawn per cell. The lower limit of 1 keeps the divisions below valid.
    const int cellW = std::max(1, 3 * digitWidth), cellH = std::max(1, 2 * digitHalf);
    // The extra cell covers the remainder: 800 pixels with cells of 21 give 38 whole ones and a
    // 39th for the rest.
    const int cellCols = size.width() / cellW + 1, cellRows = size.height() / cellH + 1;
    std::vector<bool> numberCells(static_cast<size_t>(cellCols) * cellRows, false);
    for (int w = 1; w <= n; ++w) {
        const bool hi = selected.contains(w);
        const QColor c = vaColour(hi ? 9 : 2);
        const QPoint a = qp(ProjectPoint(WireEndPoint(d, 1, w), false));
        const QPoint b = qp(ProjectPoint(WireEndPoint(d, 2, w), false));
        p.setPen(QPen(c, hi ? width + 1 : width));
        p.drawLine(a, b);
        const int segs = d.WireSegs(w);
        if (shown(4) && segs > 1) {
            const QColor dc = vaColour(6);
            // Dots go between segments and not on the wire's ends: 4 segments give dots at 0.25,
            // 0.5 and 0.75.
            for (int k = 1; k < segs; ++k) {
                const QPoint q =
                    qp(ProjectPoint(PointAlongWire(d, w, static_cast<double>(k) / segs), false));
                p.fillRect(q.x() - dotHalf, q.y() - dotHalf, 2 * dotHalf + 1, 2 * dotHalf + 1, dc);
            }
        }
        if (hi && segs > 1) {
            // The first segment of a selected wire shows its direction.
            p.setPen(QPen(vaColour(10), width + 1));
            p.drawLine(a, qp(ProjectPoint(PointAlongWire(d, w, 1.0 / segs), false)));
        }
        if (shown(6)) {
            const QPoint m((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
            // Where a number already stands in this cell of the picture, another one would only
            // blot it out: dense meshes show their numbers as the user zooms in.
            const int cx = m.x() / cellW, cy = m.y() / cellH;
            // The signs of the pixels are tested, not those of the cells, because integer division
            // rounds towards zero: -5 / 21 is 0 and would claim the first cell for a number
            // outside the picture.
            const bool inside = m.x() >= 0 && m.y() >= 0 && cx < cellCols && cy < cellRows;
            if (inside && !numberCells[static_cast<size_t>(cy) * cellCols + cx]) {
                numberCells[static_cast<size_t>(cy) * cellCols + cx] = true;
                p.setPen(c);
                const QString t = QString::number(w);
                if (offsetNumbers) {
                    // Beside the wire: the number's top left just right of the middle.
                    p.drawText(m.x() + static_cast<int>(std::lround(digitWidth * 0.35)),
                               m.y() + ascent, t);
                } else {
                    // Centres the number by its count of digits: three digits of 7 pixels start 10
                    // pixels left of the wire's middle.
                    p.drawText(m.x() - digitWidth * static_cast<int>(t.size()) / 2,
                               m.y() + digitHalf - descent, t);
                }
            }
        }
    }
    // With 8 pixels to the unit, 0.9 * 8 rounds to 7. Size 1 then gives a half width of 7 / 2 + 1
    // = 4, size 2 gives 14 / 2 + 1 = 8.
    drawSourcesLoads(p, d,
                     std::max(2, static_cast<int>(std::lround(0.9 * unitPx))) * vaSize(2) / 2 + 1);
    if (shown(8)) {
        drawTwoPorts(p, std::max(static_cast<int>(std::lround(1.1 * unitPx)), 3));
    }
    if (shown(4)) {
        // Junction markers: every joined or grounded end.
        const int h =
            std::max(2, static_cast<int>(std::lround(1.5 * std::max(0.25 * unitPx, 1.0))));
        for (int w = 1; w <= n; ++w) {
            for (int e = 1; e <= 2; ++e) {
                const int32_t c = ViewWireConn(d, 1, e, w);
                // Keeps a joint between two wires from being marked twice. If end 2 of wire 3
                // meets end 1 of wire 5, wire 5 marks it; if it meets end 2 of wire 5, wire 3
                // marks it, as 5 > 3, and wire 5 skips it, as 3 < 5.
                if (c != 0 && (e == 1 || c == w || (c > w && ViewWireConn(d, 2, e, w) == 2))) {
                    const QPoint q = qp(ProjectPoint(WireEndPoint(d, e, w), false));
                    p.fillRect(q.x() - h, q.y() - h, 2 * h + 1, 2 * h + 1, vaColour(11));
                }
            }
        }
    }
    // Called whether or not the option is on, because it also records in m_currentsShown what this
    // picture shows.
    drawCurrents(p);
    if (shown(5)) {
        // Marks on ends joined to nothing.
        p.setPen(QPen(vaColour(13), penWidth(vaSize(5))));
        const int h = std::max(2, static_cast<int>(std::lround(0.03 * s.VAExtent * s.VAScaleX)));
        for (int w = 1; w <= n; ++w) {
            for (int e = 1; e <= 2; ++e) {
                if (ViewWireConn(d, 1, e, w) == 0 && ViewWireConn(d, 2, e, w) == 0) {
                    const QPoint q = qp(ProjectPoint(WireEndPoint(d, e, w), false));
                    p.drawLine(q + QPoint(-h, -h), q + QPoint(h, h));
                    p.drawLine(q + QPoint(-h, h), q + QPoint(h, -h));
                }
            }
        }
    }
    // The pattern and the wire edit are painted last, so they lie over the wires and their marks.
    drawPatternOverlay(p);
    drawWireEdit(p);
}

void FrmViewAnt::drawCurrents(QPainter& p) {
    // Cleared first, so an early return leaves the right record for ApplyViewOption; it is set
    // again at the end, after the currents are drawn.
    m_currentsShown = false;
    if (!currentsAvailable()) {
        return;
    }
    const Description& d = curDesc();
    const VArray<CplxSng, 1>& cur = calcResults().SegmentCurrents;
    const int n = d.DescRecord.NWires;
    // The scaling is found over all segments together, so the heights of the curves can be
    // compared between wires.
    const NormalisedCurrents norm = NormaliseCurrents(cur, d.WireSegRange(2, n));
    const ViewAntState& s = viewAntState();
    // The largest current stands 5 x VAUnit x the current zoom off its wire on screen, whatever
    // the display zoom.
    const float scale = s.VACurrentZoom * 5 * s.VAUnit / std::max(s.VADisplayZoom, 1e-6f);
    const bool phase = shown(2);
    // The markers are tied to the phase option even if their own flag is still set from before,
    // matching the disabled check box.
    const bool markers = phase && shown(3);
    const QPen pen(vaColour(4), 1);
    std::vector<QPoint> pts;
    for (int w = 1; w <= n; ++w) {
        // A wire without segments has no currents to trace.
        if (d.WireSegs(w) < 1) {
            continue;
        }
        const std::array<Point3, 2> axes = CurrentOffsetAxes(d, w, scale);
        const std::vector<Point3> trace =
            CurrentTracePoints(d, cur, norm.maxCurrent, w, phase, axes);
        pts.clear();
        for (const Point3& t : trace) {
            pts.push_back(qp(ProjectPoint(t, false)));
        }
        p.setPen(pen);
        p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
        // The markers stand at the first of the three points: a dotted line to the second and a
        // solid one to the third.
        if (markers) {
            const std::array<Point3, 3> m = PhaseMarkerPoints(d, w, axes, s.VACurrentZoom);
            const QPoint c = qp(ProjectPoint(m[0], false));
            p.setPen(QPen(vaColour(12), 1, Qt::DotLine));
            p.drawLine(c, qp(ProjectPoint(m[1], false)));
            p.setPen(QPen(vaColour(12), 1));
            p.drawLine(c, qp(ProjectPoint(m[2], false)));
        }
    }
    m_currentsShown = true;
}

void FrmViewAnt::drawPatternOverlay(QPainter& p) {
    m_patternShown = false;
    const int32_t mode = patternOverlayMode();
    if (mode == 0) {
        return;
    }
    // Fills the shared 2D plot data from the results. It comes after the mode test, so a view
    // without an overlay leaves that data alone.
    LoadPlotDataFromResults();
    const Plot2DData& pd = plot2DData();
    if (pd.traces.empty() || !pd.traces[0].data.isAllocated()) {
        return;
    }
    const TraceArray& trace = pd.traces[0].data;
    const Pattern3D p3 = CurrentPattern3D();
    SliceCurveContext ctx;
    ctx.is3D = pd.PlotIs3D;
    ctx.step = pd.PatternStepDeg;
    ctx.max3D = p3.max3D;
    ctx.plotAngle = pd.PlotAngle;
    ctx.groundWaveDist = pd.GroundWaveDist;
    ctx.linearScale = cfg().GridStyle == 1;
    const Plot3DState& s3 = plot3DState();
    std::vector<Point3> pts;
    // For a 3D result the slice chosen in the 3-D plot is taken; a 2D result has a single slice,
    // number 1, with its own cut letter.
    BuildSliceCurve3D(trace, pts, pd.PlotIs3D ? s3.SliceIndex : 1,
                      pd.PlotIs3D ? s3.SliceLetter : pd.CutLetter, viewAntState().VAExtent, -40,
                      p3.column, ctx);
    if (pts.empty()) {
        return;
    }
    std::vector<QPoint> px;
    // Projected about the picture's centre like the axes, so the curve stays in place when the
    // antenna image is moved.
    for (const Point3& q : pts) {
        px.push_back(qp(ProjectPoint(q, true)));
    }
    p.setPen(QPen(vaColour(7), penWidth(vaSize(4))));
    p.drawPolyline(px.data(), static_cast<int>(px.size()));
    // Set after the curve is really drawn: missing or empty data leaves it false although the mode
    // asked for an overlay.
    m_patternShown = true;
    if (mode == 2) {
        const ViewAntState& s = viewAntState();
        const QPoint o(s.VAOriginX, s.VAOriginY);
        // Element (0, 0) of the trace holds its number of points and is limited to the array's
        // bound. The lower limit of 1 below keeps an empty trace from reading that count as if it
        // were a point.
        const int32_t last = std::min(CLng(trace(0, 0)), trace.UBound(1));
        p.setPen(QPen(vaColour(7), 1));
        for (int32_t i : OverlaySpokes(static_cast<int32_t>(px.size()), trace(1, 0),
                                       trace(std::max(last, 1), 0))) {
            // The spokes are numbered from 1 and the pixel list from 0.
            p.drawLine(o, px[static_cast<size_t>(i - 1)]);
        }
    }
}

void FrmViewAnt::drawTwoPorts(QPainter& p, int L) {
    const Description& d = curDesc();
    // Draws one text, with a frame if asked. The number a is half the frame's side, and the text's
    // height follows from it: a = 9 and a factor of 1.3 give 18.72, so 19 pixels in a frame of 18.
    // It changes the painter's font and pen and does not restore them.
    const auto letter = [&](const QString& text, const QPoint& c, int a, double factor, bool box,
                            int align) {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(std::max(6, static_cast<int>(std::lround(1.6 * a * factor))));
        p.setFont(f);
        p.setPen(vaColour(15));
        const int tw = p.fontMetrics().horizontalAdvance(text);
        const int th = p.fontMetrics().height();
        // align 0 centred, 1 starting at c, -1 ending at c.
        const int x = align == 0 ? c.x() - tw / 2 : align == 1 ? c.x() : c.x() - tw;
        p.drawText(QRect(x, c.y() - th / 2, tw, th), Qt::AlignCenter, text);
        if (box) {
            p.setPen(vaColour(16));
            p.setBrush(Qt::NoBrush);
            p.drawRect(c.x() - a, c.y() - a, 2 * a, 2 * a);
        }
    };
    for (const TwoPortMark& m : TwoPortMarks(d)) {
        QPoint px[2];
        for (int i = 0; i < 2; ++i) {
            // The pixel of a port that is not placed stays at its default and is not used below.
            if (m.present[i]) {
                px[i] = qp(ProjectPoint(m.port[i], false));
            }
        }
        if (m.present[0] && m.present[1]) {
            const QPoint mid((px[0].x() + px[1].x()) / 2, (px[0].y() + px[1].y()) / 2);
            p.setPen(QPen(vaColour(17), 1, Qt::DotLine));
            // Each half of the line has the colour of its own port, and the frame with the letter
            // is drawn last, over the point where they meet.
            p.drawLine(px[0], mid);
            p.setPen(QPen(vaColour(18), 1, Qt::DotLine));
            p.drawLine(px[1], mid);
            letter(m.letter, mid, L, 1.3, true, 0);
            continue;
        }
        // One port placed: its letter there, a connector towards the other's label.
        const bool first = m.present[0];
        const QPoint at = first ? px[0] : px[1];
        letter(m.letter, at, L, 1.3, true, 0);
        const int dir = first ? 1 : -1;
        p.setPen(QPen(vaColour(first ? 18 : 17), 1, Qt::DotLine));
        // The connector starts at the frame's edge. With L = 9 and the first port at x = 100 it
        // runs from 109 to 127 and the label begins at 125; for the second port it runs from 91 to
        // 73 and the label ends at 75.
        const QPoint from(at.x() + dir * L, at.y()), to(at.x() + dir * 3 * L, at.y());
        p.drawLine(from, to);
        letter(m.label, QPoint(to.x() - dir * L / 4, to.y()),
               static_cast<int>(std::lround(1.3 * L)), 1.0, false, dir);
    }
    // Puts back a plain small font, as the letters left the painter with a large bold one.
    p.setFont(QFont(p.font().family(), 8));
}

// Returns 0 if no wire lies within 6 pixels of the point.
int32_t FrmViewAnt::pickWire(const QPoint& p) const {
    return m_picker.pick(p.x(), p.y(), 6.0);
}

// The sign carries the end: a pointer nearer end 2 of wire 7 gives -7, nearer end 1 or just
// between them gives 7. Callers that want the wire alone have to take the absolute value; 0 means
// none within the distance.
int32_t FrmViewAnt::pickWireEnd(const QPoint& p, double maxDist) const {
    const int32_t w = m_picker.pick(p.x(), p.y(), maxDist);
    if (w == 0) {
        return 0;
    }
    const Description& d = curDesc();
    const PixelPoint a = ProjectPoint(WireEndPoint(d, 1, w), false);
    const PixelPoint b = ProjectPoint(WireEndPoint(d, 2, w), false);
    const double da = std::hypot(a.x - p.x(), a.y - p.y());
    const double db = std::hypot(b.x - p.x(), b.y - p.y());
    return db < da ? -w : w;
}

QSet<int32_t> FrmViewAnt::selectedWires() const {
    const std::vector<int>& sel = plotState().VASelectedWires;
    return QSet<int32_t>(sel.begin(), sel.end());
}

// In the order of selection, with the last selected wire at the end, which selectedWires loses by
// returning a set.
std::vector<int> FrmViewAnt::selectedWireList() const {
    return plotState().VASelectedWires;
}

int32_t FrmViewAnt::lastSelectedWire() const {
    const std::vector<int>& sel = plotState().VASelectedWires;
    return sel.empty() ? 0 : sel.back();
}

// Wires that stay selected keep their order, new ones follow by number, and the last one goes to
// the end. With 4, 2 selected, a new set of 2, 4, 5, 7 and last = 4 the result is 2, 5, 7, 4.
void FrmViewAnt::selectWires(const QSet<int32_t>& wires, bool fromGrid, int32_t last) {
    std::vector<int> order;
    for (int w : plotState().VASelectedWires) {
        if (wires.contains(w) && w != last) {
            order.push_back(w);
        }
    }
    std::vector<int> added;
    for (int32_t w : wires) {
        if (w != last && std::find(order.begin(), order.end(), w) == order.end()) {
            added.push_back(w);
        }
    }
    // A QSet has no fixed order, so without sorting the same selection could come out differently
    // each time.
    std::sort(added.begin(), added.end());
    order.insert(order.end(), added.begin(), added.end());
    // A last wire outside the set, such as 0 for none, is left out and does not enter the
    // selection.
    if (wires.contains(last)) {
        order.push_back(last);
    }
    applySelection(order, fromGrid);
}

void FrmViewAnt::toggleWire(int32_t wire) {
    std::vector<int> sel = plotState().VASelectedWires;
    const auto at = std::find(sel.begin(), sel.end(), wire);
    // A click that found no wire comes here as 0 and changes nothing.
    if (wire < 1) {
        return;
    }
    if (at == sel.end()) {
        sel.push_back(wire);
    } else if (sel.size() > 1 || !(editorWindows() && editorWindows()->isShown("G"))) {
        // The only selected wire stays while the Wires window shows it.
        sel.erase(at);
    }
    applySelection(sel, false);
}

// The one place that stores a changed selection and shows it everywhere. With fromGrid set the
// rows are left alone, since the change came from them and writing it back would disturb the
// user's own selection there.
void FrmViewAnt::applySelection(const std::vector<int>& wires, bool fromGrid) {
    plotState().VASelectedWires = wires;
    const QSet<int32_t> selected = selectedWires();
    const int32_t lastWire = lastSelectedWire();
    if (!fromGrid) {
        connectWiresGrid();
        if (m_grid) {
            // The Wires window's rows follow the view, its current row on the last wire.
            m_syncing = true;
            auto* model = qobject_cast<ItemGridModel*>(m_grid->model());
            QItemSelectionModel* sm = m_grid->selectionModel();
            if (model && sm) {
                QItemSelection sel;
                // One wire may take several rows: with 2 levels wire 3 has the rows 4 and 5.
                const int levels = std::max(1, model->levels());
                for (int32_t w : selected) {
                    const int first = (w - 1) * levels;
                    // The grid can still hold fewer rows than the description has wires; such
                    // wires stay selected in the view without a row.
                    if (first < model->rowCount()) {
                        sel.select(model->index(first, 0),
                                   model->index(first + levels - 1, model->columnCount() - 1));
                    }
                }
                if (lastWire > 0) {
                    const QModelIndex cur = m_grid->currentIndex();
                    const int row = (lastWire - 1) * levels;
                    // The cursor is moved if it stands on another wire, so an edit in a row of the
                    // same wire is not cut short.
                    if (!cur.isValid() || model->itemRow(cur.row()) != lastWire - 1) {
                        // The row under edit is stored first; one that cannot be keeps the
                        // cursor.
                        bool ok = true;
                        editors().CommitPendingEdit(QStringLiteral("G"), ok);
                        if (ok) {
                            // NoUpdate moves the cursor alone, as the rows are selected together
                            // below. Without a current cell the column is -1 and becomes 0.
                            sm->setCurrentIndex(model->index(row, std::max(cur.column(), 0)),
                                                QItemSelectionModel::NoUpdate);
                        }
                    }
                    m_grid->scrollTo(model->index(row, 0));
                }
                sm->select(sel, QItemSelectionModel::ClearAndSelect);
            }
            // The grid's signals come during the calls above, so the flag is cleared after the
            // last of them; earlier, gridSelectionChanged would read a half-set selection back.
            m_syncing = false;
        }
    }
    drawPicture();
    UpdateViewDataPanel();
}

// Finds the Wires window's table, which comes and goes with that window. m_grid becomes null when
// there is none, and the signals are connected when the table differs from the one known.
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
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &FrmViewAnt::gridSelectionChanged, Qt::UniqueConnection);
    }
}

void FrmViewAnt::gridSelectionChanged() {
    // The changes made by applySelection itself are ignored here.
    if (m_syncing || !m_grid) {
        return;
    }
    if (plotState().VAWireListChanges != m_gridListSeen) {
        // The window is laying out a changed list: its rows and cursor name wires by their old
        // numbers. The selection already follows its wires; the rows take it once the command
        // is over.
        scheduleSelectionPush();
        return;
    }
    selectFromGrid();
}

void FrmViewAnt::scheduleSelectionPush() {
    // Several changes within one command lead to a single update of the rows.
    if (!m_pushPending) {
        m_pushPending = true;
        QTimer::singleShot(0, this, &FrmViewAnt::pushSelectionToGrid);
    }
}

void FrmViewAnt::pushSelectionToGrid() {
    m_pushPending = false;
    if (QApplication::activeModalWidget()) {
        // The command still waits for the user: its window may lay out its rows once more.
        m_pushPending = true;
        // Tries again every tenth of a second until the dialog is gone. The pending flag stays set
        // meanwhile, so no second timer is started.
        QTimer::singleShot(100, this, &FrmViewAnt::pushSelectionToGrid);
        return;
    }
    // From here on the rows count as matching the list, and selections made in the grid are
    // listened to again.
    m_gridListSeen = plotState().VAWireListChanges;
    applySelection(plotState().VASelectedWires, false);
}

// A window just opened has laid out its rows from the current list, so no delayed update is
// needed. An empty selection is not applied, which leaves the grid's own cursor and rows as they
// are.
void FrmViewAnt::wiresWindowShown() {
    m_gridListSeen = plotState().VAWireListChanges;
    connectWiresGrid();
    if (!plotState().VASelectedWires.empty()) {
        applySelection(plotState().VASelectedWires, false);
    }
}

// Not a plain query: it tells the user why the change is refused. Call it when a change is really
// about to be made.
bool FrmViewAnt::selectionChangeAllowed() {
    frmMenus* window = editorWindows() ? editorWindows()->window(QStringLiteral("G")) : nullptr;
    if (window && window->pblnGroupModify()) {
        MsgBox(QStringLiteral(
                   "Can't change wire selection while Wires Window is in Group Modify mode."),
               mb::OKOnly | mb::Exclamation);
        return false;
    }
    return true;
}

// Builds the selection from the grid's rows. Rows are counted from 0 and wires from 1, and numbers
// beyond the list, such as that of the row for a new wire, are dropped.
void FrmViewAnt::selectFromGrid() {
    connectWiresGrid();
    if (!m_grid) {
        return;
    }
    auto* model = qobject_cast<ItemGridModel*>(m_grid->model());
    if (!model) {
        return;
    }
    const int n = curDesc().DescRecord.NWires;
    QSet<int32_t> wires;
    frmMenus* window = editorWindows() ? editorWindows()->window(QStringLiteral("G")) : nullptr;
    if (window && window->pblnGroupModify()) {
        // Group Modify: the group is the selection.
        for (int r : window->selectedRows()) {
            if (r + 1 >= 1 && r + 1 <= n) {
                wires.insert(r + 1);
            }
        }
    }
    for (const QModelIndex& i : m_grid->selectionModel()->selectedIndexes()) {
        // itemRow turns any of a wire's rows into the wire's place in the list, so several
        // selected rows of one wire add it once.
        const int32_t w = model->itemRow(i.row()) + 1;
        if (w >= 1 && w <= n) {
            wires.insert(w);
        }
    }
    // Without selected rows the current row's wire (none on the add-new row).
    const QModelIndex cur = m_grid->currentIndex();
    const int32_t current = cur.isValid() ? model->itemRow(cur.row()) + 1 : 0;
    if (wires.isEmpty() && current >= 1 && current <= n) {
        wires.insert(current);
    }
    // The cursor's wire becomes the last one, which the data panel shows; if it is not among the
    // selected wires, selectWires ignores it.
    selectWires(wires, true, current);
}

QString FrmViewAnt::dataPanelText(int row, int column) const {
    return row >= 0 && row < 5 && column >= 0 && column < 2 ? m_data[row][column]->text()
                                                            : QString();
}

void FrmViewAnt::UpdateViewDataPanel() {
    // Without a selection the wire number passed is 0.
    const auto cells = ViewDataPanelCells(curDesc(), lastSelectedWire());
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 2; ++c) {
            m_data[r][c]->setText(cells[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        }
    }
}

// The view is drawn at its screen size and then enlarged as an image, so the proportions of lines,
// dots and numbers stay as on screen. The page must have an active painter, and the data comes
// from the labels on the window.
void FrmViewAnt::paintPrintPage(QPainter& p, bool withData) {
    const QRect page = p.viewport();
    const QSize pic = m_picture->size();
    QImage image(pic, QImage::Format_RGB32);
    {
        QPainter ip(&image);
        drawView(ip, pic);
    }
    QFont f = p.font();
    f.setPointSizeF(10);
    p.setFont(f);
    const int line = p.fontMetrics().height();
    // Two blank lines and five of data below the picture.
    const int dataHeight = withData ? 7 * line : 0;
    // Scaled to the page's width alone, a picture taller than the page (the view narrowed beside
    // the Control Center's buttons) ran off its bottom with the antenna in its middle.
    const double k = std::min(
        static_cast<double>(page.width()) / std::max(1, pic.width()),
        static_cast<double>(std::max(1, page.height() - dataHeight)) / std::max(1, pic.height()));
    // On a page of 4000 by 6000 with lines of 100, the data take 700. A view of 800 by 1000 is
    // enlarged 5 times, limited by the width; one of 400 by 1000 is enlarged 5.3 times, limited by
    // the height, and centred.
    const QSize size(static_cast<int>(pic.width() * k), static_cast<int>(pic.height() * k));
    const QRect target(QPoint((page.width() - size.width()) / 2, 0), size);
    p.drawImage(target, image);
    if (withData) {
        int y = target.bottom() + line * 2;
        for (int r = 0; r < 5; ++r) {
            p.drawText(0, y, m_data[r][0]->text());
            p.drawText(page.width() / 3, y, m_data[r][1]->text());
            y += line;
        }
    }
}

void FrmViewAnt::printView(bool withData) {
    QPrinter printer(QPrinter::HighResolution);
    QString pdf;
    PrintFileMark before;
    // When no printer was opened there is nothing to finish, so EndPlotPrint is not called on this
    // path.
    if (!OpenPlotPrinter(printer, windowTitle(), pdf, before)) {
        return;
    }
    QPainter p;
    if (!p.begin(&printer)) {
        // The print was opened though painting could not begin, so it still has to be ended, with
        // the failure passed on.
        EndPlotPrint(pdf, before, false, windowTitle());
        return;
    }
    paintPrintPage(p, withData);
    // The painter must finish before EndPlotPrint, and its result tells whether the page was
    // really written.
    const bool painted = p.end();
    // Drawing for the page moved the layout; the screen picture gets its own back.
    drawPicture();
    EndPlotPrint(pdf, before, painted, windowTitle());
}

void FrmViewAnt::closeWireInfo() {
    if (frmWireInfo* w = shownWireInfo()) {
        w->close();
    }
}

// Returns true if the key was used, so the caller knows whether to pass it on. Keys with Ctrl or
// Alt are refused.
bool FrmViewAnt::viewKey(int key, Qt::KeyboardModifiers mods) {
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) {
        return false;
    }
    const bool shift = mods & Qt::ShiftModifier;
    ViewAngles& a = viewAngles();
    constexpr float pi = std::numbers::pi_v<float>;
    switch (key) {
        case Qt::Key_X:
            a.ViewElevation = 0;
            // Shift looks from the opposite side: 270 degrees without it, 90 with it.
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
            // The number option turns no view, so this case syncs the boxes, draws and returns
            // before the angles' part below.
            g_showFlags ^= 1 << 6;
            syncOptionBoxes();
            drawPicture();
            return true;
        default:
            return false;
    }
    // The projection works with values derived from the angles, so these are renewed before the
    // drawing.
    UpdateViewTrig();
    drawPicture();
    return true;
}

void FrmViewAnt::keyPressEvent(QKeyEvent* e) {
    // Keypad and main-keyboard plus and minus (107, 187; 109, 189).
    const int key = e->key();
    // Plus and the equals key count as the same key, so zooming in needs no Shift; 0 stands for
    // any other key.
    const int code = key == Qt::Key_Plus || key == Qt::Key_Equal ? 107
                     : key == Qt::Key_Minus                      ? 109
                                                                 : 0;
    if (code != 0 && (e->modifiers() & Qt::ControlModifier)) {
        // Ctrl: the scale of the currents, while they are drawn.
        if (currentsAvailable()) {
            const int step = m_currentBar->singleStep();
            // The limits are those of the bar. Its handler stores the scale and redraws, so
            // nothing more is done here.
            m_currentBar->setValue(code == 107 ? std::min(m_currentBar->value() + step, 49)
                                               : std::max(m_currentBar->value() - step, -21));
        }
        // With Ctrl the key ends here even when no currents are drawn, so that it does not change
        // the display zoom instead.
        return;
    }
    if (code != 0 && ZoomByKey(code)) {
        setZoomBar(viewAntState().VAZoomIndex);
        drawPicture();
        return;
    }
    // Escape undoes one thing at a time: the pop-up first, then a pending pick; with neither it
    // goes on to the base class.
    if (key == Qt::Key_Escape && shownWireInfo()) {
        closeWireInfo();
        return;
    }
    if (key == Qt::Key_Escape && m_mouseOp != 0 && wireEditPending()) {
        clearWireEdit(true);
        return;
    }
    if (!viewKey(key, e->modifiers())) {
        QWidget::keyPressEvent(e);
    }
}

void FrmViewAnt::closeEvent(QCloseEvent* e) {
    closeWireInfo();
    // The selection goes with the window; the view's angles, zoom and move stay.
    plotState().VASelectedWires.clear();
    // The window is hidden and not deleted, so g_window stays set and the next
    // ShowViewAntennaWindow uses the same window again.
    e->accept();
}

// May return null, or a window the user has closed; ViewAntennaOpen tells whether it is on the
// screen.
FrmViewAnt* frmVAPlot() {
    return g_window;
}

bool ViewAntennaOpen() {
    return g_window && g_window->isVisible();
}

void ShowViewAntennaWindow(bool bringForward) {
    // Wires that all lie in one point leave nothing to scale the picture by.
    MeasureViewWires(curDesc());
    if (!ComputeViewExtent()) {
        MsgBox(QStringLiteral("Unable to show View Antenna display. All wires are zero length or "
                              "extremely short."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("View Antenna"));
        // A view that is already open goes too, since it has nothing left to draw.
        UnloadViewAntenna();
        return;
    }
    // A description read anew is shown whole: zoom, move and the current scale start afresh, and
    // the angles too unless the 3-D plot, which shares them, is open.
    if (plotState().VAResetFlag) {
        // The request is used up here, so the following refreshes keep the user's zoom and
        // position.
        plotState().VAResetFlag = false;
        // ResetView works on the shared state, so what is to survive it is copied out first. The
        // centre option is put back before the offset is applied, because it decides which offset
        // counts.
        const ViewAngles kept = viewAngles();
        const bool centred = viewAntState().VACentreImage;
        ResetView(true, false);
        viewAntState().VACentreImage = centred;
        ApplyViewOffset(true);
        if (frm3DPlot()) {
            viewAngles() = kept;
            UpdateViewTrig();
        }
        if (g_window) {
            // Brings the controls of an existing window to the new values; a window built below
            // reads them itself.
            g_window->viewReset();
        }
    }
    // Has to be read before show(), after which it would be true in any case.
    const bool shown = g_window && g_window->isVisible();
    if (!g_window) {
        g_window = new FrmViewAnt();
    }
    g_window->show();
    // A refresh never puts the view over the window the user is typing in.
    if (bringForward || !shown) {
        g_window->raise();
    }
    g_window->RedrawViewAntenna();
    LogLine(QStringLiteral("ShowViewAntenna: %1 wires").arg(curDesc().DescRecord.NWires));
}

void UnloadViewAntenna() {
    if (g_window) {
        FrmViewAnt* w = g_window;
        // Cleared before the window is hidden, so code called meanwhile finds no view. The
        // destructor then no longer matches g_window, which is why the selection and the key
        // handler are cleared here.
        g_window = nullptr;
        // The selection goes with the window.
        plotState().VASelectedWires.clear();
        setWireInfoKeyHandler(nullptr);
        w->closeWireInfo();
        w->hide();
        // Deleted from the event loop and not at once, so the window may be unloaded from one of
        // its own handlers.
        w->deleteLater();
    }
}

frmShowList* virtSegListWindow() {
    return g_virtSegList && g_virtSegList->isVisible() ? g_virtSegList.data() : nullptr;
}

void installVirtSegList() {
    setShowListHandler(
        [](const QList<QStringList>& cells, const QString& title, const QString& windowName) {
            // One list at a time: a refresh replaces the window shown.
            if (g_virtSegList) {
                g_virtSegList->close();
                // Closing alone would not remove a list that is already hidden, so the deletion is
                // asked for as well; Qt allows both requests for one object.
                g_virtSegList->deleteLater();
            }
            ListShow list;
            for (const QStringList& row : cells) {
                list.rows.push_back(row);
            }
            list.title = title;
            list.formId = QStringLiteral("V");
            list.helpContextId = 189;
            frmShowList* w = ShowList(list);
            w->setObjectName(windowName);
            // Lets g_virtSegList turn null when the user closes the list, after which the menu
            // item builds a new one.
            w->setAttribute(Qt::WA_DeleteOnClose);
            g_virtSegList = w;
        });
}

// ---- mouse wire edits ----

void FrmViewAnt::setMouseOp(int32_t op) {
    // Called from the radio buttons as well as directly, so it has to work from both sides: it
    // stores the operation, sets up the controls and makes the matching button follow.
    m_mouseOp = op;
    setProperty("helpContextId", op == 0 ? 181 : 59);
    if (op == 0) {
        clearWireEdit(true);
    } else if (op == 2) {
        m_presCon->setChecked(g_preserveConnections);
    }
    // A pending pick stays when switching between the two edits; its targets differ.
    if (op != 0 && wireEditPending()) {
        // The excluded ends depend on the operation and on the picked end, so they are worked out
        // again for the pick that stays.
        m_excluded =
            MarkExcludedWireEnds(curDesc(), op, m_wireOp[1], m_wireOp[2], g_preserveConnections);
    }
    // Checking the button calls this method once more with the same value; the test ends it there.
    if (m_opt[op] && !m_opt[op]->isChecked()) {
        m_opt[op]->setChecked(true);
    }
    updateWireEditControls();
}

void FrmViewAnt::clearNewWires() {
    m_newWireDia = 0;
    m_newSegs->clear();
    m_newDia->clear();
    m_copyConn->setChecked(true);
    // Comes last and through setMouseOp, so that a pending pick is dropped and the edit controls
    // are hidden along with the mode.
    setMouseOp(0);
}

void FrmViewAnt::viewReset() {
    clearNewWires();
    setZoomBar(viewAntState().VAZoomIndex);
}

void FrmViewAnt::updateWireOpsUnits() {
    // The panel's lengths are shown in the units too.
    UpdateViewDataPanel();
    updateWireEditControls();
    // A typed diameter is written again in the new units from the stored value and not from the
    // text, which was in the old units. An empty or copied entry is left as it is.
    if (!m_newDia->text().isEmpty() && !m_copyConn->isChecked()) {
        m_newDia->setText(FormatDiaOrGauge(m_newWireDia, false));
    }
}

void UpdateViewWireOpsUnits() {
    if (g_window) {
        g_window->updateWireOpsUnits();
    }
}

void FrmViewAnt::updateWireEditControls() {
    m_presCon->setVisible(m_mouseOp == 2);
    m_newWires->setVisible(m_mouseOp == 1);
    const bool typed = !m_copyConn->isChecked();
    m_newSegs->setEnabled(typed);
    m_newDia->setEnabled(typed);
    m_newDiaLabel->setText(tr("Dia (%1)").arg(curDesc().DiaUnitText));
}

void FrmViewAnt::clearWireEdit(bool redraw) {
    const bool was = wireEditPending();
    // Elements 1 and 2 hold the picked wire and end, 3 and 4 the target's, 5 to 8 the four values
    // as last drawn, and 0 the operation previewed or 0 for none. The pending state is asked above
    // because the fill erases it.
    m_wireOp.fill(0);
    if (redraw && was) {
        drawPicture();
    }
}

// With copying on, the number comes from the picked and target ends, so it is meaningful once both
// are known. Otherwise the typed text counts, and 0 stands for an entry that is empty, not a
// number or not positive.
int32_t FrmViewAnt::newWireSegs() const {
    if (m_copyConn->isChecked()) {
        return ConnWireSegs(curDesc(), m_wireOp[1], m_wireOp[2], m_wireOp[3], m_wireOp[4]);
    }
    bool ok = false;
    const int n = m_newSegs->text().trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// Returns diameter or gauge packed in one number, as VAAddWire takes it. 0 means there is no
// usable value, and commitWireEdit refuses it.
float FrmViewAnt::newWireDia() const {
    const Description& d = curDesc();
    if (m_copyConn->isChecked()) {
        const int w = m_wireOp[1];
        return w >= 1 && w <= d.DescRecord.NWires ? PackDiaGauge(d.WireDia(w), d.WireGauge(w))
                                                  : 0.0f;
    }
    bool ok = false;
    QString error;
    const float v = ParseDiaOrGauge(m_newDia->text(), true, 0, ok, error);
    return ok ? v : 0.0f;
}

// The left button picks the first end, the right one takes the target and carries the edit out. A
// right click without a pick does nothing, and a click that finds no end leaves an earlier pick
// standing.
void FrmViewAnt::wireEditPress(const QPoint& p, bool left) {
    if (m_mouseOp == 0 || (!left && !wireEditPending())) {
        return;
    }
    const Description& d = curDesc();
    const int32_t pick =
        NearestWireEnd(d, p.x(), p.y(), left ? nullptr : &m_excluded, left && m_mouseOp == 2);
    if (pick == 0) {
        return;
    }
    if (left) {
        // Erases the previous target and the remembered drawing too, so a new pick starts without
        // a preview.
        m_wireOp.fill(0);
        m_wireOp[1] = std::abs(pick);
        m_wireOp[2] = pick > 0 ? 1 : 2;
        m_excluded =
            MarkExcludedWireEnds(d, m_mouseOp, m_wireOp[1], m_wireOp[2], g_preserveConnections);
        if (m_mouseOp == 1) {
            // Copied values are shown; the segments follow once a target is known.
            if (m_copyConn->isChecked()) {
                // newWireDia reads the picked wire from m_wireOp, so this must come after the pick
                // is stored.
                m_newDia->setText(FormatDiaOrGauge(newWireDia(), false));
                m_newSegs->clear();
            }
        }
        drawPicture();
        return;
    }
    m_wireOp[3] = std::abs(pick);
    m_wireOp[4] = pick > 0 ? 1 : 2;
    commitWireEdit();
    // The edit may have changed the wires and their numbers, so the pick is dropped before
    // anything is drawn again. It is dropped without drawing, as the full redraw follows.
    clearWireEdit(false);
    RedrawViewAntenna();
}

void FrmViewAnt::wireEditMove(const QPoint& p) {
    const int32_t pick = NearestWireEnd(curDesc(), p.x(), p.y(), &m_excluded, false);
    m_wireOp[3] = std::abs(pick);
    m_wireOp[4] = pick == 0 ? 0 : pick > 0 ? 1 : 2;
    // The target is compared with the one last drawn, so moving about near the same end does not
    // redraw the picture each time.
    if (std::equal(m_wireOp.begin() + 1, m_wireOp.begin() + 5, m_wireOp.begin() + 5)) {
        return;
    }
    if (m_mouseOp == 1 && m_copyConn->isChecked()) {
        // Uses the target stored just above. Without a target there is no number, and the entry is
        // emptied.
        const int32_t n = newWireSegs();
        m_newSegs->setText(n > 0 ? QString::number(n) : QString());
    }
    // Tells drawWireEdit whether to draw a preview and of which kind; it must be set before the
    // drawing.
    m_wireOp[0] = pick == 0 ? 0 : m_mouseOp;
    drawPicture();
    // Remembered after the drawing, for the comparison at the next move.
    std::copy(m_wireOp.begin() + 1, m_wireOp.begin() + 5, m_wireOp.begin() + 5);
}

void FrmViewAnt::commitWireEdit() {
    const Description& d = curDesc();
    const int n = d.DescRecord.NWires;
    const int32_t w1 = m_wireOp[1], e1 = m_wireOp[2], w2 = m_wireOp[3], e2 = m_wireOp[4];
    // Both wires are checked against the current list before their ends are read, as a press
    // without a valid pick or target must not reach the tables.
    if (w1 < 1 || w1 > n || w2 < 1 || w2 > n) {
        return;
    }
    if (m_mouseOp == 2) {
        RunWireOp(VAMoveEnd{w1, e1, w2, e2, g_preserveConnections});
        return;
    }
    const int32_t segs = newWireSegs();
    const float dia = newWireDia();
    // Nothing is created in this case. The caller still clears the pick, so the user starts again
    // with the first end.
    if (dia == 0 || segs <= 0) {
        MsgBox(QStringLiteral("New wire text boxes must contain valid values."), mb::Exclamation);
        return;
    }
    VAAddWire add;
    const Point3 a = WireEndPoint(d, e1, w1);
    const Point3 b = WireEndPoint(d, e2, w2);
    add.ends = {{{a.x, a.y, a.z}, {b.x, b.y, b.z}}};
    // 0 says that the values were typed and no wire serves as the model.
    add.refWire = m_copyConn->isChecked() ? w1 : 0;
    add.segs = segs;
    add.packedDia = dia;
    RunWireOp(add);
}

void FrmViewAnt::drawWireEdit(QPainter& p) {
    const Description& d = curDesc();
    const int n = d.DescRecord.NWires;
    const int32_t w1 = m_wireOp[1], e1 = m_wireOp[2], w2 = m_wireOp[3], e2 = m_wireOp[4];
    // Without a valid pick nothing is drawn, which makes the call harmless in normal viewing.
    if (w1 < 1 || w1 > n) {
        return;
    }
    const int width = 3 * penWidth(vaSize(3));
    // The picked end's segment drawn thick.
    const int segs = std::max(1, d.WireSegs(w1));
    const QPoint end = qp(ProjectPoint(WireEndPoint(d, e1, w1), false));
    // The segment is measured from the picked end: with 10 segments it reaches to 0.1 for end 1
    // and to 0.9 for end 2.
    const QPoint inner =
        qp(ProjectPoint(PointAlongWire(d, w1, e1 == 1 ? 1.0 / segs : 1.0 - 1.0 / segs), false));
    p.setPen(QPen(vaColour(14), width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(end, inner);
    if (m_wireOp[0] == 0 || w2 < 1 || w2 > n) {
        return;
    }
    // The preview: the new wire, or the "from" wire with its end on the target.
    const QPoint target = qp(ProjectPoint(WireEndPoint(d, e2, w2), false));
    // For a new wire the line starts at the picked end. For a moved end it starts at the wire's
    // other end, which stays where it is: 3 - e1 turns 1 into 2 and 2 into 1.
    const QPoint from =
        m_wireOp[0] == 1 ? end : qp(ProjectPoint(WireEndPoint(d, 3 - e1, w1), false));
    p.setPen(QPen(vaColour(14), penWidth(vaSize(3)), Qt::DashLine));
    p.drawLine(from, target);
    const int r = std::max(3, width);
    p.drawEllipse(target, r, r);
}

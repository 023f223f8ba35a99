#include "common/ui/formposition.h"

#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/ui/formhelpers.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const char* const kRestoredProp = "tarvoPlacementRestored";
const char* const kOwnPlacementProp = "tarvoOwnPlacement";
const char* const kMaximiseOnShowProp = "tarvoMaximiseOnShow";
const char* const kNormalOnShowProp = "tarvoNormalOnShow";

double twipsPerPixel() {
    const QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInchX() : 96.0;
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int32_t toTwips(double pixels) {
    return static_cast<int32_t>(std::nearbyint(pixels * twipsPerPixel()));
}

int toPixels(int32_t twips) {
    return static_cast<int>(std::nearbyint(twips / twipsPerPixel()));
}

QString keyOf(const QWidget* form, const QString& name) {
    return (name.isEmpty() ? form->objectName() : name) + QStringLiteral("_Pos");
}

// Program windows carry a "frm" name; message boxes, file dialogs and menus do not.
bool isProgramWindow(const QWidget* w) {
    return w->isWindow() && w->objectName().startsWith(QLatin1String("frm")) &&
           (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}

bool keepsPlacement(const QWidget* w) {
    return isProgramWindow(w) && !w->property(kOwnPlacementProp).toBool();
}

const char* const kPlacedByUsProp = "tarvoPlacedByProgram";
const char* const kPlaceAgainProp = "tarvoPlaceAgainWhenFramed";
const char* const kFitWhenFramedProp = "tarvoFitWhenFramed";
const char* const kFittedFrameProp = "tarvoFittedFrame";
const char* const kFrameAskedProp = "tarvoFrameAsked";
const char* const kFrameLooksEndedProp = "tarvoFrameLooksEnded";
const char* const kMaximisingProp = "tarvoMaximising";
const char* const kNarrowBesideProp = "tarvoNarrowBesideButtons";
const QLatin1String kMainWindowName("frmMainMenu");

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == kMainWindowName && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

QMargins frameOf(const QWidget* w) {
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
}

// The frame the window system gives the window now; null while it is not known. Asked of the
// window itself: the widget keeps the frame it was told at its last move, and a window manager
// that frames the window where it stands moves nothing. A frame told while the window manager
// still builds it (a negative side) is not known yet either.
QMargins currentFrameOf(const QWidget* w) {
    const QWindow* handle = w->windowHandle();
    const QMargins m = handle != nullptr ? handle->frameMargins() : frameOf(w);
    return m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 ? QMargins() : m;
}

// Before the window system has framed a window, the main window's frame is the best guess.
QMargins expectedFrameOf(const QWidget* w) {
    const QMargins own = frameOf(w);
    if (!own.isNull()) {
        return own;
    }
    const QWidget* main = mainWindow();
    return main ? frameOf(main) : QMargins();
}

// A window's title and menu bar, in screen pixels with its frame.
QRect menuStripOf(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    int bottom = w->geometry().top();
    if (const auto* bar = w->findChild<QMenuBar*>(); bar && bar->isVisible()) {
        bottom = bar->mapToGlobal(QPoint(0, bar->height())).y();
    }
    return QRect(frame.left(), frame.top(), frame.width(), std::max(0, bottom - frame.top()));
}

// Where the keyboard of a window is: the current cell of a table (its row where the table picks
// whole rows, as the Control Center's does), or a field (also one editing a cell). Nothing for a
// larger part of the window, such as a text being written.
QRect typingSpotOf(const QWidget* w) {
    const QWidget* focus = w->focusWidget();
    if (focus == nullptr || !focus->isVisible()) {
        return {};
    }
    if (const auto* view = qobject_cast<const QAbstractItemView*>(focus)) {
        QRect spot = view->visualRect(view->currentIndex());
        if (view->selectionBehavior() == QAbstractItemView::SelectRows && spot.isValid()) {
            spot = QRect(0, spot.top(), view->viewport()->width(), spot.height());
        }
        const QRect cell = spot.intersected(view->viewport()->rect());
        return cell.isEmpty() ? QRect()
                              : QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
        qobject_cast<const QComboBox*>(focus)) {
        return QRect(focus->mapToGlobal(QPoint(0, 0)), focus->size());
    }
    return {};
}

// The main window's title and menu bar, in screen pixels with its frame.
QRect mainMenuStrip(const QWidget* except) {
    QWidget* main = mainWindow();
    if (main == nullptr || main == except) {
        return QRect();
    }
    return menuStripOf(main);
}

// The main window's column of action buttons, in screen pixels.
QRect mainButtonColumn(const QWidget* except) {
    QWidget* main = mainWindow();
    if (main == nullptr || main == except) {
        return QRect();
    }
    const auto* column = main->findChild<QWidget*>(QStringLiteral("fraActions"));
    if (column == nullptr || !column->isVisible()) {
        return QRect();
    }
    return QRect(column->mapToGlobal(QPoint(0, 0)), column->size());
}

// The main window's action buttons, each in screen pixels.
QList<QRect> mainButtons(const QWidget* except) {
    QList<QRect> buttons;
    QWidget* main = mainWindow();
    if (main == nullptr || main == except) {
        return buttons;
    }
    const auto* column = main->findChild<QWidget*>(QStringLiteral("fraActions"));
    if (column == nullptr || !column->isVisible()) {
        return buttons;
    }
    // As wide as their column, and together the whole column: a click beside a button or
    // between two still lands on the Control Center. Each button owns the column down to the
    // next one; the first from the column's top, the last to its bottom.
    const QRect across(column->mapToGlobal(QPoint(0, 0)), column->size());
    QList<int> tops;
    for (const QPushButton* b : column->findChildren<QPushButton*>()) {
        if (b->isVisible()) {
            tops << b->mapToGlobal(QPoint(0, 0)).y();
        }
    }
    std::sort(tops.begin(), tops.end());
    for (qsizetype i = 0; i < tops.size(); ++i) {
        const int top = i == 0 ? across.top() : tops[i];
        const int bottom = i + 1 < tops.size() ? tops[i + 1] - 1 : across.bottom();
        buttons << QRect(QPoint(across.left(), top), QPoint(across.right(), bottom));
    }
    return buttons;
}

// Moves a window whose frame stands at `outer` where it covers the least of the main window. One
// that may be narrowed and covers a button wherever it stands at its size goes narrowed beside
// the button column where the room there holds its controls: on the side away from the rest of
// the main window first, so that its menus and table stay in sight too.
void placeClear(QWidget* form, const QRect& outer, const QRect& available, const QMargins& frame) {
    const QList<QRect> buttons = mainButtons(form);
    QRect moved = FrameClearOf(outer, available, mainMenuStrip(form), buttons);
    const QRect column = mainButtonColumn(form);
    if (form->property(kNarrowBesideProp).toBool() && column.isValid() &&
        CoveredCount(moved, buttons) > 0) {
        const int least = std::max(form->minimumWidth(), form->minimumSizeHint().width()) +
                          frame.left() + frame.right();
        const QRect main = mainWindow()->frameGeometry();
        const QRect toMainsRight(column.topLeft(), QPoint(main.right(), column.bottom()));
        for (const QRect& keepClear : {toMainsRight, column}) {
            const QRect beside = FrameBesideArea(moved, available, keepClear, true);
            if (beside.width() >= least && CoveredCount(beside, buttons) == 0) {
                moved = beside;
                break;
            }
        }
    }
    const QSize inner(moved.width() - frame.left() - frame.right(), form->height());
    if (!frameOf(form).isNull()) {
        form->resize(inner);
        form->move(moved.topLeft());
    } else {
        // Not framed yet: placed by its inside, and the window system puts the frame around it.
        form->setGeometry(QRect(moved.topLeft() + QPoint(frame.left(), frame.top()), inner));
    }
}

// Moves and shrinks the window so that it lies wholly on its screen, frame included; a window
// the window system placed on its own also leaves the main window's menus free.
void fitOnScreen(QWidget* w, bool before) {
    if (w == nullptr || (!before && !w->isVisible()) ||
        (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) {
        return;
    }
    const QRect inner = w->geometry();
    const QRect keepClear = w->property(kPlacedByUsProp).toBool() ? QRect() : mainMenuStrip(w);
    const QMargins frame = before ? expectedFrameOf(w) : currentFrameOf(w);
    if (!before && !frame.isNull()) {
        w->setProperty(kFittedFrameProp, QVariant::fromValue(frame));
    }
    const QRect fitted = FitFrameOnScreen(inner, frame, s->availableGeometry(), w->minimumSize(),
                                          before ? QRect() : keepClear);
    if (before) {
        // The window system chooses the place of a window that has none yet; only its size counts.
        // A place of the program's is fitted at once: a window opened beside this one as it
        // comes up (the start's check list beside the Control Center) is placed against where
        // it will stand, not where it stood on a larger screen.
        if (!w->property(kPlacedByUsProp).toBool()) {
            if (fitted.size() != inner.size()) {
                w->resize(fitted.size());
            }
        } else if (fitted != inner) {
            w->setGeometry(fitted);
        }
        return;
    }
    if (fitted != inner) {
        w->setGeometry(fitted);
    }
}

// Whether a shown window still follows its frame: from its show until the frame stands, and not
// once it is maximised, full screen or minimised (or about to be), where its rectangle is the
// window manager's and not the normal place to fit.
bool followsFrame(const QWidget* w) {
    return w != nullptr && w->isVisible() && w->property(kFitWhenFramedProp).toBool() &&
           !w->property(kMaximisingProp).toBool() &&
           !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Fits a shown window again when its frame is known and is not the one it was last fitted with.
void fitOnNewFrame(QWidget* w) {
    const QMargins frame = currentFrameOf(w);
    const QVariant fittedWith = w->property(kFittedFrameProp);
    if (!frame.isNull() && (!fittedWith.isValid() || fittedWith.value<QMargins>() != frame)) {
        fitOnScreen(w, false);
    }
}

}  // namespace

void KeepWholeOnScreen(QWidget* form) {
    fitOnScreen(form, false);
}

ScreenTwips currentScreenTwips() {
    ScreenTwips t;
    const QScreen* s = QGuiApplication::primaryScreen();
    if (s == nullptr) {
        return t;
    }
    const QRect v = s->virtualGeometry();
    const QRect p = s->geometry();
    t.virtLeft = toTwips(v.left());
    t.virtTop = toTwips(v.top());
    t.virtWidth = toTwips(v.width());
    t.virtHeight = toTwips(v.height());
    t.primWidth = toTwips(p.width());
    t.primHeight = toTwips(p.height());
    return t;
}

void SaveFormPos(QWidget* form, std::optional<int32_t> extra, const QString& name) {
    if (form == nullptr || !form->isVisible()) {
        return;
    }
    FormPlacement p;
    p.state = form->isMinimized() ? 1 : (form->isMaximized() ? 2 : 0);
    // The normal-state rectangle also for a minimised or maximised window. The inside of the
    // window is stored and restored: the frame a window system reports before and after mapping
    // differs, and a frame position read back at the next start moved the window by its frame.
    const QRect r = p.state == 0 ? form->geometry() : form->normalGeometry();
    p.height = toTwips(r.height());
    p.left = toTwips(r.left());
    p.top = toTwips(r.top());
    p.width = toTwips(r.width());
    p.extra = extra;
    SetSettingsValue(
        keyOf(form, name),
        VVariant(PackFormPlacement(p, currentScreenTwips(), startValues().instanceNumber)),
        settype::Text);
}

FormPlacement RestoreFormPos(QWidget* form, const QString& name, bool squareDefault, int32_t mode) {
    QRandomGenerator& rnd = *QRandomGenerator::global();
    const FormPlacement p = ComputeRestorePlacement(
        GetSettingsValue(keyOf(form, name)), currentScreenTwips(), squareDefault, mode,
        startValues().instanceNumber, rnd.generateDouble(), rnd.generateDouble());
    if (mode == 3) {
        return p;
    }
    if (mode == 0 || mode == 1) {
        form->resize(std::max(1, toPixels(p.width)), std::max(1, toPixels(p.height)));
    }
    if (mode == 0 || mode == 2) {
        form->setGeometry(QRect(QPoint(toPixels(p.left), toPixels(p.top)), form->size()));
    }
    return p;
}

void PlaceFirstTime(QWidget* form) {
    const QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) {
        return;
    }
    const QRect screen = s->geometry();
    const QRect available = s->availableGeometry();
    QRandomGenerator& rnd = *QRandomGenerator::global();
    const double jitter = 0.1 * screen.height();
    const QMargins frame = expectedFrameOf(form);
    QRect outer(0, 0, form->width() + frame.left() + frame.right(),
                form->height() + frame.top() + frame.bottom());
    outer.moveTo(
        screen.left() + static_cast<int>(std::lround((screen.width() - outer.width()) / 2.0 +
                                                     (2 * rnd.generateDouble() - 1) * jitter)),
        screen.top() + static_cast<int>(std::lround(0.25 * screen.height() +
                                                    (2 * rnd.generateDouble() - 1) * jitter)));
    placeClear(form, outer, available, frame);
}

void KeepDefaultPlaceClear(QWidget* form) {
    const QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (s == nullptr || form->isVisible()) {
        return;
    }
    const QMargins frame = expectedFrameOf(form);
    const QRect outer(form->geometry().topLeft() - QPoint(frame.left(), frame.top()),
                      form->size().grownBy(frame));
    placeClear(form, outer, s->availableGeometry(), frame);
}

namespace {

// Places a window clear of the main window once more when the window system has framed it (its
// frame pushes it down and right of where it was put) and whenever its size changes after that
// (a list's height settles only once it is shown), onto what it was placed to leave free.
class PlaceAgainWhenFramed : public QObject {
public:
    explicit PlaceAgainWhenFramed(QWidget* form) : QObject(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* form = static_cast<QWidget*>(watched);
        const bool resized = event->type() == QEvent::Resize;
        // The frame may be told after the window's last move (a busy machine): its first paint
        // looks again, once the paint is done.
        if (!m_framed && !m_placing && event->type() == QEvent::Paint && !frameOf(form).isNull()) {
            QTimer::singleShot(0, this, [this, form] {
                if (!m_framed && !m_placing && form->isVisible() && !frameOf(form).isNull()) {
                    m_framed = true;
                    m_placing = true;
                    KeepClearOfMainButtons(form);
                    m_placing = false;
                }
            });
            return false;
        }
        if (!m_placing && (resized || (event->type() == QEvent::Move && !m_framed)) &&
            form->isVisible() && !frameOf(form).isNull()) {
            m_framed = true;
            m_placing = true;
            KeepClearOfMainButtons(form);
            m_placing = false;
        }
        return false;
    }

private:
    bool m_framed = false;
    bool m_placing = false;
};

}  // namespace

bool KeepClearOfMainButtons(QWidget* form) {
    const QScreen* s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (s == nullptr) {
        return false;
    }
    const QRect available = s->availableGeometry();
    // Shown but not framed yet, the window's position is its inside's, and the frame that will
    // come around it must still fit.
    const bool framed = form->isVisible() && !frameOf(form).isNull();
    const QMargins frame = expectedFrameOf(form);
    if (!form->property(kPlaceAgainProp).toBool()) {
        form->setProperty(kPlaceAgainProp, true);
        new PlaceAgainWhenFramed(form);
    }
    // A window not framed yet is placed by its inside; the window system puts the frame around it.
    const QPoint inside(frame.left(), frame.top());
    const QRect outer(framed ? form->pos() : form->geometry().topLeft() - inside,
                      QSize(form->width() + frame.left() + frame.right(),
                            form->height() + frame.top() + frame.bottom()));
    const QRect strip = mainMenuStrip(form);
    const QList<QRect> buttons = mainButtons(form);
    // A window that came up by itself hides none that came so before it: each would otherwise
    // land on the one spot its size gives it. Nor, where there is room, the window the user is
    // typing in (the Wires window whose change brought the check list), the Control Center too:
    // where no room is left beside it, the list covers as little of its rows as it can.
    QList<QRect> unasked;
    // Where there is no room beside the window typed in, its title and menus are still left free,
    // as the buttons are: the user must be able to move it, or close it, from under the list.
    QList<QRect> keepFree = buttons;
    if (form->testAttribute(Qt::WA_ShowWithoutActivating)) {
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            if (w != form && w->isVisible() && !w->isMinimized() &&
                w->testAttribute(Qt::WA_ShowWithoutActivating)) {
                unasked << w->frameGeometry();
            }
        }
        // Maximised too: the Wires window keeps its own height there, and a window that fills
        // the screen still has its title and menus to keep free. Right after a wire tool's Ok
        // the window system may not have given the Wires window the keyboard back yet.
        if (const QWidget* typedIn = dialogOwner(); typedIn && typedIn != form) {
            unasked << typedIn->frameGeometry();
            if (const QRect head = menuStripOf(typedIn); !head.isEmpty()) {
                keepFree << head;
            }
            // Where there is no room beside it, the spot typed in stays free as well: the
            // user's next click there went into the list.
            if (const QRect spot = typingSpotOf(typedIn); !spot.isEmpty()) {
                keepFree << spot;
            }
        }
    }
    QRect moved = FrameClearOf(outer, available, strip, keepFree, unasked);
    if (CoveredCount(moved, buttons) > 0 && form->minimumWidth() < form->maximumWidth()) {
        // A window that can be narrowed (a list whose lines then wrap) goes narrowed beside the
        // buttons rather than over them: below the caption and the menu titles first, as far as
        // the screen lets it, then beside the buttons.
        QRect below = outer;
        if (strip.isValid() && below.intersects(strip)) {
            constexpr int gap = 4;
            below.moveTop(std::max(
                available.top(),
                std::min(strip.bottom() + 1 + gap, available.bottom() + 1 - below.height())));
        }
        const QRect beside = FrameBesideArea(below, available, mainButtonColumn(form), true);
        constexpr int narrowest = 200;
        if (beside.width() >= std::max(narrowest, form->minimumWidth()) &&
            CoveredCount(beside, buttons) == 0) {
            moved = beside;
        }
    }
    const bool narrowed = moved.width() < outer.width();
    if (narrowed) {
        form->resize(std::max(1, moved.width() - frame.left() - frame.right()), form->height());
    }
    if (moved.topLeft() != outer.topLeft()) {
        if (framed) {
            form->move(moved.topLeft());
        } else {
            form->setGeometry(QRect(moved.topLeft() + inside, form->size()));
        }
    }
    return narrowed;
}

void MaximiseOnceShown(QWidget* form) {
    form->setProperty(kMaximisingProp, true);
    QPointer<QWidget> guard(form);
    QTimer::singleShot(0, form, [guard] {
        if (guard) {
            guard->setWindowState(guard->windowState() | Qt::WindowMaximized);
            guard->setProperty(kMaximisingProp, false);
        }
    });
}

void NarrowBesideMainButtons(QWidget* form) {
    form->setProperty(kNarrowBesideProp, true);
}

void KeepOwnPlacement(QWidget* form) {
    form->setProperty(kOwnPlacementProp, true);
}

FormPlacementKeeper::FormPlacementKeeper(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// A window manager that frames a window where it stands moves nothing, so the frame's coming is
// seen only in the properties it sets on the window (its extents among them): each change of a
// property of a window that follows its frame has the frame asked again, once the window system
// has taken the change in.
bool FormPlacementKeeper::nativeEventFilter(const QByteArray& eventType, void* message,
                                            qintptr* /*result*/) {
    constexpr uint8_t kPropertyNotify = 28;
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(message);
    if ((bytes[0] & 0x7f) != kPropertyNotify) {
        return false;
    }
    uint32_t window = 0;
    std::memcpy(&window, bytes + 4, sizeof window);
    QWidget* w = QWidget::find(static_cast<WId>(window));
    if (w != nullptr && w->isWindow() && followsFrame(w) &&
        !w->property(kFrameAskedProp).toBool()) {
        // Many properties change at once; one look after them is enough.
        w->setProperty(kFrameAskedProp, true);
        QTimer::singleShot(0, this, [this, guard = QPointer<QWidget>(w)] {
            if (guard) {
                guard->setProperty(kFrameAskedProp, false);
                if (followsFrame(guard)) {
                    followFrame(guard);
                }
            }
        });
    }
    return false;
}

bool FormPlacementKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) {
        return false;
    }
    auto* w = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && keepsPlacement(w) &&
        !w->property(kRestoredProp).toBool()) {
        w->setProperty(kRestoredProp, true);
        // A stored placement moves the window; a first show keeps the window's own size, and a
        // window that keeps its place in a text of another form is left alone.
        // A dialog takes only its place: its size follows its content, and dialogs of one kind
        // (every choice or value window) share a name but not a content.
        if (UnpackLongs(GetSettingsValue(keyOf(w, QString()))).size() >= 5) {
            const FormPlacement p =
                RestoreFormPos(w, QString(), false, qobject_cast<QDialog*>(w) != nullptr ? 2 : 0);
            if (p.state == 2) {
                MaximiseOnceShown(w);
            }
        } else if (!w->testAttribute(Qt::WA_Moved) && w->windowType() == Qt::Window) {
            // The window system would put it anywhere, over the Control Center's buttons too.
            PlaceFirstTime(w);
        }
    } else if (event->type() == QEvent::Close && keepsPlacement(w)) {
        SaveFormPos(w);
    } else if (event->type() == QEvent::Hide && !event->spontaneous() && isProgramWindow(w) &&
               (w->windowState() & Qt::WindowMaximized)) {
        // Shown again maximised, the window would be mapped at the screen's size, and the window
        // manager would keep that as the size to give back when the user restores it. Hidden, it
        // takes its normal rectangle back and is maximised again once shown.
        const QRect normal = w->normalGeometry();
        w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
        if (normal.isValid()) {
            w->setGeometry(normal);
        }
        w->setProperty(kMaximiseOnShowProp, true);
        w->setProperty(kNormalOnShowProp, normal);
    }
    if (event->type() == QEvent::Show && !event->spontaneous() &&
        w->property(kMaximiseOnShowProp).toBool()) {
        w->setProperty(kMaximiseOnShowProp, false);
        // The window manager may answer the un-maximising only after the window was hidden, and
        // give it the screen's size again: the normal rectangle is set once more before mapping.
        const QRect normal = w->property(kNormalOnShowProp).toRect();
        w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
        if (normal.isValid()) {
            w->setGeometry(normal);
        }
        MaximiseOnceShown(w);
    }
    // On a busy machine the window system may frame the window only after the last timer, and
    // tell a frame still being built first: until the window leaves its normal state it is fitted
    // again whenever it moves or changes size with a frame it was not fitted with. A user's own
    // move keeps the frame and is not fought.
    if (event->type() == QEvent::WindowStateChange &&
        (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        w->setProperty(kFitWhenFramedProp, false);
    }
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && followsFrame(w)) {
        followFrame(w);
    }
    if (event->type() == QEvent::Show && !event->spontaneous() && isProgramWindow(w)) {
        fitPlacedWindow(w);
    }
    return false;
}

void FormPlacementKeeper::fitPlacedWindow(QWidget* w) {
    // A stored or explicit place is the program's; any other the window system chooses.
    const bool placed = w->testAttribute(Qt::WA_Moved) ||
                        UnpackLongs(GetSettingsValue(keyOf(w, QString()))).size() >= 5;
    w->setProperty(kPlacedByUsProp, placed);
    fitOnScreen(w, true);
    w->setProperty(kFittedFrameProp, QVariant());
    w->setProperty(kFrameLooksEndedProp, false);
    w->setProperty(kFitWhenFramedProp, !w->property(kMaximisingProp).toBool());
    // The frame is known only once the window system has shown the window.
    QPointer<QWidget> guard(w);
    for (const int ms : {50, 300}) {
        QTimer::singleShot(ms, this, [guard] { fitOnScreen(guard, false); });
    }
    // A window manager that frames the window where it stands moves nothing, and its frame may
    // come late on a busy machine: asked again until it has stood for a few checks.
    QTimer::singleShot(1000, this, [this, guard] { fitUntilFramed(guard, 30, 0); });
}

// A frame that came after the looks by the clock ended is looked at again until it stands, so
// the window stops following it then, as one framed in time does: a later frame (decorations
// or theme changed) leaves the user's own place alone.
void FormPlacementKeeper::followFrame(QWidget* w) {
    fitOnNewFrame(w);
    if (w->property(kFrameLooksEndedProp).toBool() && w->property(kFittedFrameProp).isValid()) {
        w->setProperty(kFrameLooksEndedProp, false);
        QTimer::singleShot(1000, this,
                           [this, guard = QPointer<QWidget>(w)] { fitUntilFramed(guard, 30, 0); });
    }
}

void FormPlacementKeeper::fitUntilFramed(QPointer<QWidget> w, int tries, int steady) {
    if (!followsFrame(w)) {
        return;
    }
    const QVariant before = w->property(kFittedFrameProp);
    fitOnNewFrame(w);
    const QVariant after = w->property(kFittedFrameProp);
    steady = after.isValid() && after == before ? steady + 1 : 0;
    if (steady >= 3) {
        w->setProperty(kFitWhenFramedProp, false);
        return;
    }
    if (tries <= 1) {
        // Still fitted when the frame comes, with a move or with its extents.
        w->setProperty(kFrameLooksEndedProp, true);
        return;
    }
    QTimer::singleShot(1000, this,
                       [this, w, tries, steady] { fitUntilFramed(w, tries - 1, steady); });
}

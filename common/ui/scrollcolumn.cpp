/*
 * Wraps a column of controls in a frameless area that scrolls only vertically. Its size hints come
 * from the column, and an event filter on the column passes changes of its visibility and layout
 * on to the area.
 */
#include "common/ui/scrollcolumn.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// The smallest height the area asks for: a few rows of controls.
constexpr int kLeastHeight = 120;

}  // namespace

ScrollColumn::ScrollColumn(QWidget* column, QWidget* parent) : QScrollArea(parent) {
    setObjectName(column->objectName() + QStringLiteral("Scroll"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setWidgetResizable(true);
    // Read before setWidget, which gives the column a new parent and so changes its visibility.
    const bool hidden = column->isHidden();
    setWidget(column);
    if (hidden) {
        setVisible(false);
    }
    column->installEventFilter(this);
}

QSize ScrollColumn::sizeHint() const {
    const QWidget* column = widget();
    if (column == nullptr) {
        return QScrollArea::sizeHint();
    }
    // Room for the scroll bar always, so that the column does not change width as it appears.
    const QSize hint = column->sizeHint().expandedTo(column->minimumSizeHint());
    return {hint.width() + verticalScrollBar()->sizeHint().width(), hint.height()};
}

QSize ScrollColumn::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // A column 500 high may shrink to 120 and scroll; one 80 high keeps 80.
    return {hint.width(), std::min(hint.height(), kLeastHeight)};
}

bool ScrollColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget()) {
        // The ToParent events follow the column's own show and hide, not those of its window.
        if (event->type() == QEvent::ShowToParent) {
            setVisible(true);
        } else if (event->type() == QEvent::HideToParent) {
            setVisible(false);
        } else if (event->type() == QEvent::LayoutRequest) {
            // The hints depend on the column, so the layout around the area must ask for them
            // again.
            updateGeometry();
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

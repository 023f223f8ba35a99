#pragma once

#include <QScrollArea>

// A column of controls beside a window's picture, in a scroll area of its own: the column keeps
// its full width and natural height where the screen has room, and scrolls where it has not, so
// that the column never makes the window taller than a small screen. Showing or hiding the
// column shows or hides the area with it.
class ScrollColumn : public QScrollArea {
public:
    // Takes the column; a column that should stay at the top ends its layout with a stretch.
    explicit ScrollColumn(QWidget* column, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

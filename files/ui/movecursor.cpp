/*
 * Adds the offset to the global cursor position, without clamping it.
 */
#include "files/ui/movecursor.h"

#include <QCursor>

void MoveCursorBy(int32_t dx, int32_t dy) {
    QCursor::setPos(QCursor::pos() + QPoint(dx, dy));
}

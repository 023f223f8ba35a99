#pragma once

class QWidget;

// A window shown while a modal box is up would be blocked by the box (it could not be scrolled
// nor closed) and, made modal itself, would block the box. Standing as the box's transient it
// takes input beside the box, and the box still answers. Without a modal box it stands alone.
void standBesideModal(QWidget* window);

// The property that marks such a window: it owns no box, since it may be closed while one waits.
inline constexpr char kStandsBesideModal[] = "standsBesideModal";

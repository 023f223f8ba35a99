#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

// The keys of the program's small dialogs: Enter runs the OK processing, or presses another
// button that has the focus; Escape cancels while the dialog counts no change, and while it
// does, Escape only moves the focus to the Cancel button, so that an edit is never thrown away
// by a key. True when the key was one of the two.
bool DialogKeyPress(QKeyEvent* event, bool changed, QWidget* cancelButton,
                    const std::function<void()>& ok, const std::function<void()>& cancel);

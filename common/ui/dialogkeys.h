#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

// The keys of the program's dialogs, one rule for all: Enter from a field runs the OK
// processing, and on a focused button presses that button; Escape cancels while the dialog
// counts no change, and while it does, Escape only moves the focus visibly to the Cancel
// button, so that an edit is never thrown away by a key. True when the key was one of the two.
bool DialogKeyPress(QKeyEvent* event, bool changed, QWidget* cancelButton,
                    const std::function<void()>& ok, const std::function<void()>& cancel);

// Gives a button the focus as the Tab key does, so that the focus frame shows where the next
// Enter or Space goes (a style draws it only after a focus change by the keyboard).
void FocusVisibly(QWidget* target);

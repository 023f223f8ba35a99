#pragma once

#include <functional>

class QDialog;
class QKeyEvent;
class QPushButton;
class QWidget;

// The keys of the program's dialogs, one rule for all: Enter from a field runs the OK
// processing, and on a focused button presses that button; Escape cancels while the dialog
// counts no change; while it does, the first Escape only moves the focus visibly to the Cancel
// button, so that an edit is never thrown away by one key, and Escape pressed again on Cancel
// cancels. True when the key was one of the two.
bool DialogKeyPress(QKeyEvent* event, bool changed, QWidget* cancelButton,
                    const std::function<void()>& ok, const std::function<void()>& cancel);

// Gives a button the focus as the Tab key does, so that the focus frame shows where the next
// Enter or Space goes (a style draws it only after a focus change by the keyboard).
void FocusVisibly(QWidget* target);

// The rule above holds in every dialog with an Ok or Cancel button without the dialog asking
// for it: the application sees Enter and Escape first and counts as a change what the user
// typed, picked or ticked since the dialog was shown. A dialog sets the property "ownKeys" to
// keep its keys to itself. The file dialog keeps its own keys but the first Escape after a name
// was typed, which moves the focus to Cancel. Installed once with the application object.
void InstallDialogKeyRule();

// Whether the rule governs the dialog: it has an Ok or a Cancel and is not a message box, the
// platform's file dialog or one that keeps its keys.
bool DialogKeepsKeyRule(QDialog* dialog);
// The dialog's Ok and Cancel buttons (by caption or name); nullptr where it has none.
QPushButton* DialogOkButton(QDialog* dialog);
QPushButton* DialogCancelButton(QDialog* dialog);
// For a change the user makes with a key of the dialog's own (a letter that picks an option).
void MarkChangedByUser(QWidget* dialog);
// Whether the user has changed anything in the dialog since it was last shown.
bool DialogChangedByUser(const QDialog* dialog);

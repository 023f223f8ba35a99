#pragma once

class QObject;

// Sets the captions and enabled states of the window's Edit menu items "mnuEditUndo" and
// "mnuEditRedo" (found by object name; a window without them is left alone).
void SetUndoMenus(QObject* form);

class QWidget;

// Keeps the two items current for their keys as well: the state is set again just before a key
// of the window is matched against shortcuts, so that Ctrl+Z works without the menu having been
// opened since the last change.
void KeepUndoKeysCurrent(QWidget* form);

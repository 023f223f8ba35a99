#pragma once

class QObject;

// Sets the captions and enabled states of the window's Edit menu items "mnuEditUndo" and
// "mnuEditRedo" (found by object name; a window without them is left alone).
void SetUndoMenus(QObject* form);

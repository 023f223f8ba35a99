#pragma once

// State of the description editor windows that a loaded description resets.
struct EditorState {
    bool PresConnWires = false;  // the Wires window's "Preserve Connections"
};

EditorState& editorState();
void resetEditorState();

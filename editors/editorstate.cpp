/*
 * Keeps one shared editor state, built on first use and resettable.
 */
#include "editors/editorstate.h"

EditorState& editorState() {
    static EditorState state;
    return state;
}

void resetEditorState() {
    editorState() = EditorState{};
}

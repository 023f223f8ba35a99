#include "state/filestate.h"

FileState& fileState() {
    static FileState state;
    return state;
}

void resetFileState() {
    fileState() = FileState{};
}

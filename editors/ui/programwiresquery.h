#pragma once

#include "files/qxblockfile.h"

// Where the program's Wires window stands, for the undo snapshots: its grid's first shown row,
// current column and current row.
class ProgramWiresWindowQuery : public WiresWindowQuery {
public:
    bool wiresWindowShown() override;
    void GetGridPosition(int32_t& row, int32_t& column, int32_t& bookmark, bool& flag) override;
};

#pragma once

#include "geometry/createports.h"

// The creation tools' dialogs as Qt windows. Those not built yet keep the port's silent answer.
class QtCreateDialogs : public CreateDialogPort {
public:
    void ShowHelixDialog(HelixDialogValues& v, bool& cancelled) override;
    void ShowCreateLoopDialog(LoopDialogValues& v, bool& cancelled) override;
};

// Installs the Qt dialogs behind the creation tools' dialog port.
void installCreationDialogs();

#pragma once

#include "common/vvariant.h"
#include "model/inputs.h"

#include <QString>

#include <cstdint>

// The single-value form that most callers use.
struct InputRequest {
    QString title;
    QString prompt;
    QString label;
    QString value;
    int32_t dataType = 4;  // QualDataType
    int32_t rule = 0;      // QualBoundCode
    VVariant limit1;
    VVariant limit2;
    QString checkCaption;  // "" for no check box
    bool checked = false;
    bool checkDisablesEntry = false;
    int maxLength = 0;  // 0 for none
    int32_t helpId = 0;
};

struct InputAnswer {
    VVariant value;  // the entry in the requested type; Empty while the check box disables it
    bool checked = false;
    bool changed = false;  // the user edited the value or clicked the check box
};

class InputDialogPort {
public:
    virtual ~InputDialogPort() = default;
    // False when cancelled.
    virtual bool GetInput(const InputRequest& request, InputAnswer& answer) = 0;
};

// The program's input dialog, shown through the dialog port (also what answers while a test
// installs none).
class DialogPortInput : public InputDialogPort {
public:
    bool GetInput(const InputRequest& request, InputAnswer& answer) override;
};

InputDialogPort& inputDialogs();
// The caller keeps ownership; nullptr restores the program's own.
void setInputDialogPort(InputDialogPort* port);

inline bool GetInput(const InputRequest& request, InputAnswer& answer) {
    return inputDialogs().GetInput(request, answer);
}

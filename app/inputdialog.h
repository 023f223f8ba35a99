#pragma once

#include "common/vvariant.h"

#include <QString>

#include <cstdint>

// The general single-value input dialog: a labelled entry checked with QualData's type and rule,
// with an optional check box. The window is the shell's; the default asks through the dialog
// port's input box (and, for a check box that does not disable the entry, one Yes/No question),
// repeating the question with the validator's reason until the entry passes or is cancelled.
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
    int32_t helpId = 0;
};

struct InputAnswer {
    VVariant value;  // the entry in the requested type; Empty while the check box disables it
    bool checked = false;
};

class InputDialogPort {
public:
    virtual ~InputDialogPort() = default;
    // False when cancelled.
    virtual bool GetInput(const InputRequest& request, InputAnswer& answer) = 0;
};

// The program's input dialog: the question through the dialog port (also what answers while a
// test installs none).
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

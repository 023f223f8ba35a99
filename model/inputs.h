#pragma once

#include "common/dialogport.h"
#include "common/vvariant.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The general input dialog: one to four labelled values, each checked with QualData's type and
// rule (type 8 a wire diameter that may be a gauge "#n", returned negated), and an optional check
// box. It stays open on a refused entry with the validator's reason, prefixed with the value's
// label when there are several values.

// One value of the dialog.
struct InputItem {
    QString label;
    VVariant value;
    int32_t dataType = 4;  // QualDataType, or 8 for a wire diameter
    int32_t rule = 0;      // QualBoundCode
    VVariant limit1;
    VVariant limit2;
};

struct InputsSpec {
    QString title;  // "" for the program's name
    QString prompt;
    std::vector<InputItem> items;  // 1 to 4
    QString checkCaption;          // "" for no check box
    bool checked = false;
    bool checkDisablesEntry = false;
    int maxLength = 0;  // 0 for none
    int32_t helpId = 0;
    int focusIndex = 0;  // 0 for the first box
    bool continueCaption = false;
};

// The dialog as the port shows it, each requested entry with its check.
InputsDialogRequest InputsDialogFor(const InputsSpec& spec);
// Checks the entries as the dialog's OK does.
InputsCheck CheckInputs(const InputsSpec& spec, const std::array<QString, 4>& texts, bool checked);

// Shows the dialog: false when cancelled (the request untouched). Otherwise changed tells whether
// the user edited a value or clicked the check box; the check value is returned, and the values are
// written back (converted) only when changed.
bool GetInputs(InputsSpec& spec, bool& changed);

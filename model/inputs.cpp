/*
 * Turns a description of up to four input values into a dialog request, checks the entered texts
 * and writes accepted values back. The request carries its own check, which runs the same
 * validation that other callers can use directly. Validation stops at the first refused entry and
 * reports its index, so later values are then left unset.
 */
#include "model/inputs.h"

#include "common/numformat.h"
#include "common/qualdata.h"
#include "model/qualdescdata.h"

#include <algorithm>

namespace {

// An empty list still counts as 1 here, so the callers that index items also limit themselves to
// the real size.
int itemCount(const InputsSpec& spec) {
    return std::clamp(static_cast<int>(spec.items.size()), 1, 4);
}

}  // namespace

InputsCheck CheckInputs(const InputsSpec& spec, const std::array<QString, 4>& texts, bool checked) {
    InputsCheck out;
    const int n = std::min(itemCount(spec), static_cast<int>(spec.items.size()));
    // Without a caption there is no check box, so the checked flag alone cannot bypass validation.
    if (spec.checkDisablesEntry && checked && !spec.checkCaption.isEmpty()) {
        // The values are disabled: taken as they stand, not checked.
        for (int i = 0; i < n; ++i) {
            out.values[size_t(i)] = VVariant(texts[size_t(i)]);
        }
        return out;
    }
    for (int i = 0; i < n; ++i) {
        const InputItem& item = spec.items[size_t(i)];
        const VVariant entry(texts[size_t(i)]);
        QualDataResult q;
        if (item.dataType == DescFieldKind::WireDia) {
            const QualDescResult d = QualDescData(entry, DescFieldKind::WireDia);
            q = d;
            // A nonzero result3 marks a gauge: "#12" comes back as -12, which keeps it apart from
            // a plain diameter.
            if (d.ok && d.result3.toDouble() != 0) {
                q.result = VVariant(-d.result.toDouble());
            }
        } else {
            q = QualData(entry, item.dataType, item.rule, item.limit1, item.limit2);
        }
        if (!q.ok) {
            out.failed = i;
            // A single value needs no label in front of the reason, since there is no other box it
            // could mean.
            out.message = n > 1
                              ? QStringLiteral("'") + item.label + QStringLiteral("': ") + q.message
                              : q.message;
            return out;
        }
        out.values[size_t(i)] = q.result;
    }
    return out;
}

InputsDialogRequest InputsDialogFor(const InputsSpec& spec) {
    InputsDialogRequest r;
    r.title = spec.title;
    r.prompt = spec.prompt;
    r.count = itemCount(spec);
    for (int i = 0; i < r.count && i < static_cast<int>(spec.items.size()); ++i) {
        const InputItem& item = spec.items[size_t(i)];
        r.labels[size_t(i)] = item.label;
        // Numbers are shown as the user types them, with the local decimal separator.
        if (item.value.isNull() || item.value.isEmpty()) {
            r.texts[size_t(i)] = QString();
        } else if (item.value.isNumeric()) {
            r.texts[size_t(i)] = GeneralFormOf(item.value);
        } else {
            r.texts[size_t(i)] = item.value.toText();
        }
        r.dataTypes[size_t(i)] = item.dataType;
    }
    r.checkCaption = spec.checkCaption;
    r.checked = spec.checked;
    r.checkDisables = spec.checkDisablesEntry;
    r.maxLength = spec.maxLength;
    r.helpContext = spec.helpId;
    r.focusIndex = spec.focusIndex;
    r.continueCaption = spec.continueCaption;
    // The specification is captured by value, so the check does not depend on the caller's object
    // staying alive or unchanged.
    r.check = [spec](const std::array<QString, 4>& texts, bool checked) {
        return CheckInputs(spec, texts, checked);
    };
    return r;
}

bool GetInputs(InputsSpec& spec, bool& changed) {
    changed = false;
    if (spec.items.empty()) {
        return false;
    }
    InputsDialogResult result;
    if (!dialogs().getInputs(InputsDialogFor(spec), result)) {
        return false;
    }
    changed = result.changed;
    // The check box state is stored even when nothing changed; the item values are left alone in
    // that case, which keeps their original form instead of the displayed text.
    spec.checked = result.checked;
    if (changed) {
        for (size_t i = 0; i < spec.items.size() && i < 4; ++i) {
            spec.items[i].value = result.values[i];
        }
    }
    return true;
}

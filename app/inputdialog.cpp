/*
 * Shows a single-value request as a list dialog with one item and translates the result back.
 * Callers reach it through inputDialogs(), which prefers an installed port.
 */
#include "app/inputdialog.h"

namespace {

DialogPortInput g_default;
InputDialogPort* g_port = nullptr;

}  // namespace

bool DialogPortInput::GetInput(const InputRequest& request, InputAnswer& answer) {
    // Filled before the dialog runs, so a cancel leaves an Empty value and the requested check
    // state, not an earlier answer.
    answer = InputAnswer{};
    answer.checked = request.checked;
    InputsSpec spec;
    spec.title = request.title;
    spec.prompt = request.prompt;
    InputItem item;
    item.label = request.label;
    item.value = VVariant(request.value);
    item.dataType = request.dataType;
    item.rule = request.rule;
    item.limit1 = request.limit1;
    item.limit2 = request.limit2;
    spec.items.push_back(item);
    spec.checkCaption = request.checkCaption;
    spec.checked = request.checked;
    spec.checkDisablesEntry = request.checkDisablesEntry;
    spec.maxLength = request.maxLength;
    spec.helpId = request.helpId;
    InputsDialogResult result;
    if (!dialogs().getInputs(InputsDialogFor(spec), result)) {
        return false;
    }
    // The callers of the single form take the entry whether or not it was edited.
    answer.changed = result.changed;
    answer.checked = request.checkCaption.isEmpty() ? request.checked : result.checked;
    // Needs answer.checked as settled just above; index 0 is the one item pushed into the spec.
    answer.value = request.checkDisablesEntry && answer.checked ? VVariant() : result.values[0];
    return true;
}

InputDialogPort& inputDialogs() {
    return g_port ? *g_port : g_default;
}

void setInputDialogPort(InputDialogPort* port) {
    g_port = port;
}

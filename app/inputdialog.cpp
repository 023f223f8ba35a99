#include "app/inputdialog.h"

#include "common/dialogport.h"
#include "common/qualdata.h"

namespace {

DialogPortInput g_default;
InputDialogPort* g_port = nullptr;

}  // namespace

bool DialogPortInput::GetInput(const InputRequest& request, InputAnswer& answer) {
    answer = InputAnswer{};
    answer.checked = request.checked;
    QString prompt = request.prompt;
    if (!request.label.isEmpty()) {
        prompt += QStringLiteral("\n") + request.label;
    }
    if (!request.checkCaption.isEmpty() && request.checkDisablesEntry) {
        prompt += QStringLiteral("\n(empty: ") + request.checkCaption + QLatin1Char(')');
    }
    QString text = request.checked && request.checkDisablesEntry ? QString() : request.value;
    for (;;) {
        QString entry;
        if (!dialogs().inputBox(prompt, request.title, text, entry)) {
            return false;
        }
        if (!request.checkCaption.isEmpty() && request.checkDisablesEntry &&
            entry.trimmed().isEmpty()) {
            answer.checked = true;
            answer.value = VVariant();
            return true;
        }
        const QualDataResult q = QualData(VVariant(entry), request.dataType, request.rule,
                                          request.limit1, request.limit2);
        if (q.ok) {
            answer.value = q.result;
            answer.checked = request.checkDisablesEntry ? false : request.checked;
            break;
        }
        dialogs().msgBox(q.message, mb::OKOnly | mb::Exclamation, request.title);
        text = entry;
    }
    if (!request.checkCaption.isEmpty() && !request.checkDisablesEntry) {
        const int style = mb::YesNo | mb::Question | (request.checked ? 0 : mb::DefaultButton2);
        answer.checked = dialogs().msgBox(request.checkCaption + QLatin1Char('?'), style,
                                          request.title) == mb::Yes;
    }
    return true;
}

InputDialogPort& inputDialogs() {
    return g_port ? *g_port : g_default;
}

void setInputDialogPort(InputDialogPort* port) {
    g_port = port;
}

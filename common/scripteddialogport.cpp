#include "common/scripteddialogport.h"

ScriptedDialogPort::ScriptedDialogPort() : m_previous(&dialogs()) {
    setDialogPort(this);
}

ScriptedDialogPort::~ScriptedDialogPort() {
    if (&dialogs() == this) {
        setDialogPort(dynamic_cast<SilentDialogPort*>(m_previous) ? nullptr : m_previous);
    }
}

void ScriptedDialogPort::answerMsgBox(int answer) {
    m_msgAnswers.push_back(answer);
}
void ScriptedDialogPort::answerInput(const QString& text) {
    m_inputAnswers.emplace_back(text);
}
void ScriptedDialogPort::cancelInput() {
    m_inputAnswers.emplace_back(std::nullopt);
}
void ScriptedDialogPort::answerFile(const QStringList& files, int filterIndex) {
    FileDialogResult r;
    r.files = files;
    r.filterIndex = filterIndex;
    m_fileAnswers.emplace_back(r);
}
void ScriptedDialogPort::cancelFile() {
    m_fileAnswers.emplace_back(std::nullopt);
}
void ScriptedDialogPort::answerColor(uint32_t color) {
    m_colorAnswers.push_back(color);
}
void ScriptedDialogPort::answerFont(const FontChoice& font) {
    m_fontAnswers.push_back(font);
}
void ScriptedDialogPort::answerPrinter(const PrinterChoice& printer) {
    m_printerAnswers.push_back(printer);
}

void ScriptedDialogPort::answerChoice(int selected, int secondarySelected) {
    ChoiceResult r;
    r.selected = selected;
    r.secondarySelected = secondarySelected;
    r.changed = true;
    m_choiceAnswers.emplace_back(r);
}
void ScriptedDialogPort::cancelChoice() {
    m_choiceAnswers.emplace_back(std::nullopt);
}

QStringList ScriptedDialogPort::messages() const {
    QStringList out;
    for (const Request& r : m_asked) {
        if (r.kind == Kind::MsgBox) {
            out << r.prompt;
        }
    }
    return out;
}

void ScriptedDialogPort::clear() {
    m_asked.clear();
}

int ScriptedDialogPort::msgBox(const QString& prompt, int style, const QString& title) {
    m_asked.append({Kind::MsgBox, prompt, title, style, {}, {}, {}});
    if (m_msgAnswers.empty()) {
        return mb::defaultAnswerOf(style);
    }
    const int a = m_msgAnswers.front();
    m_msgAnswers.pop_front();
    return a;
}

bool ScriptedDialogPort::inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText, QString& answer) {
    m_asked.append({Kind::InputBox, prompt, title, 0, defaultText, {}, {}});
    answer.clear();
    if (m_inputAnswers.empty()) {
        return false;
    }
    auto a = m_inputAnswers.front();
    m_inputAnswers.pop_front();
    if (a) {
        answer = *a;
        return true;
    }
    return false;
}

bool ScriptedDialogPort::fileDialog(const FileDialogRequest& request, FileDialogResult& result) {
    m_asked.append({Kind::FileDialog, {}, request.title, 0, {}, request, {}});
    result = FileDialogResult{};
    result.filterIndex = request.filterIndex;
    if (m_fileAnswers.empty()) {
        return false;
    }
    auto a = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    if (a) {
        result = *a;
        return !result.files.isEmpty();
    }
    return false;
}

bool ScriptedDialogPort::chooseColor(uint32_t& color) {
    m_asked.append({Kind::Color, {}, {}, 0, {}, {}, {}});
    if (m_colorAnswers.empty()) {
        return false;
    }
    color = m_colorAnswers.front();
    m_colorAnswers.pop_front();
    return true;
}

bool ScriptedDialogPort::chooseFont(FontChoice& font) {
    m_asked.append({Kind::Font, {}, {}, 0, {}, {}, {}});
    if (m_fontAnswers.empty()) {
        return false;
    }
    font = m_fontAnswers.front();
    m_fontAnswers.pop_front();
    return true;
}

bool ScriptedDialogPort::choosePrinter(PrinterChoice& printer) {
    m_asked.append({Kind::Printer, {}, {}, 0, {}, {}, {}});
    if (m_printerAnswers.empty()) {
        return false;
    }
    printer = m_printerAnswers.front();
    m_printerAnswers.pop_front();
    return true;
}

bool ScriptedDialogPort::getChoice(const ChoiceRequest& request, ChoiceResult& result) {
    m_asked.append({Kind::Choice, request.prompt, request.title, 0, {}, {}, request});
    result.selected = request.selected;
    result.secondarySelected = request.secondarySelected;
    result.changed = false;
    if (m_choiceAnswers.empty()) {
        // Nobody picks: OK with the preselection where there is no Cancel, else Cancel.
        return request.hideCancel;
    }
    auto a = m_choiceAnswers.front();
    m_choiceAnswers.pop_front();
    if (a) {
        result = *a;
        return true;
    }
    return false;
}

/*
 * Plays the user's part in dialogs with answers queued beforehand. A dialog method first records
 * its request in m_asked, then pops the front of the queue for its kind, so order matters within a
 * kind but not between kinds. getInputs departs from this: it draws on two queues and calls msgBox
 * for each refused try, which can use up a message answer too. Construction makes the object the
 * global port and destruction puts the earlier one back, so nested ports should be destroyed in
 * reverse order.
 */
#include "common/scripteddialogport.h"

#include "common/ownfiles.h"

#include <QDir>

#include <algorithm>

// The port in use must be read before this one replaces it, or m_previous would point to this
// object.
ScriptedDialogPort::ScriptedDialogPort() : m_previous(&dialogs()) {
    setDialogPort(this);
}

ScriptedDialogPort::~ScriptedDialogPort() {
    // If another port has been installed since, it stays in place.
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
// Shares the queue of answerFile() and cancelFile(); fileDialog() recognises a failure by its
// nonzero errorNumber.
void ScriptedDialogPort::failFile(int32_t errorNumber, const QString& errorMessage) {
    FileDialogResult r;
    r.errorNumber = errorNumber;
    r.errorMessage = errorMessage;
    m_fileAnswers.emplace_back(r);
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
    // Set even when the scripted option equals the preselection, as getChoice() hands this result
    // on without comparing.
    r.changed = true;
    m_choiceAnswers.emplace_back(r);
}
void ScriptedDialogPort::cancelChoice() {
    m_choiceAnswers.emplace_back(std::nullopt);
}

void ScriptedDialogPort::answerInputs(const QStringList& texts, std::optional<bool> checked) {
    m_inputsAnswers.push_back({texts, checked});
}

void ScriptedDialogPort::answerYesNoAll(const QString& answer, bool dontShow) {
    m_yesNoAllAnswers.push_back({answer, dontShow});
}

void ScriptedDialogPort::answerNotesAction(int answer) {
    m_notesAnswers.push_back(answer);
}

// Includes the refusals that getInputs() tells through msgBox().
QStringList ScriptedDialogPort::messages() const {
    QStringList out;
    for (const Request& r : m_asked) {
        if (r.kind == Kind::MsgBox) {
            out << r.prompt;
        }
    }
    return out;
}

// Forgets the recorded requests only; queued answers and the folder to browse to stay in force.
void ScriptedDialogPort::clear() {
    m_asked.clear();
    m_printerRequests.clear();
    m_fontRequests.clear();
}

int ScriptedDialogPort::msgBox(const QString& prompt, int style, const QString& title) {
    m_asked.append({Kind::MsgBox, prompt, title, style, {}, {}, {}, {}});
    m_asked.last().waited = BoxWaitsForAnswer(style);
    if (m_msgAnswers.empty()) {
        return mb::unattendedAnswerOf(style);
    }
    const int a = m_msgAnswers.front();
    m_msgAnswers.pop_front();
    // Answered by the script's user, the box was seen; one left to its default was not.
    if (const std::function<void()> seen = currentBoxSeenAction()) {
        seen();
    }
    return a;
}

bool ScriptedDialogPort::inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText, QString& answer) {
    m_asked.append({Kind::InputBox, prompt, title, 0, defaultText, {}, {}, {}});
    // Cleared before the script is read, so a cancel leaves no old text behind. An OK with empty
    // text differs from it only by the return value.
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
    m_asked.append({Kind::FileDialog, {}, request.title, 0, {}, request, {}, {}});
    // Done before the answer is looked at, so a cancelled or failed dialog moves the folder too.
    if (!m_browseTo.isEmpty()) {
        QDir::setCurrent(m_browseTo);
    }
    result = FileDialogResult{};
    result.filterIndex = request.filterIndex;
    if (m_fileAnswers.empty()) {
        return false;
    }
    auto a = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    if (a) {
        result = *a;
        // A failure returns false like a cancel, but the result carries the error number and
        // message for the caller to tell them apart.
        if (result.errorNumber != 0) {
            result.files.clear();
            result.filterIndex = request.filterIndex;
            return false;
        }
        // An answer without files counts as a cancel, though the scripted filter index stays in
        // the result.
        return !result.files.isEmpty();
    }
    return false;
}

bool ScriptedDialogPort::chooseColor(uint32_t& color) {
    m_asked.append({Kind::Color, {}, {}, 0, {}, {}, {}, {}});
    if (m_colorAnswers.empty()) {
        return false;
    }
    color = m_colorAnswers.front();
    m_colorAnswers.pop_front();
    return true;
}

bool ScriptedDialogPort::chooseFont(FontChoice& font) {
    m_asked.append({Kind::Font, {}, {}, 0, {}, {}, {}, {}});
    // Copied now, because the answer overwrites the caller's font below.
    m_fontRequests.append(font);
    if (m_fontAnswers.empty()) {
        return false;
    }
    font = m_fontAnswers.front();
    m_fontAnswers.pop_front();
    return true;
}

bool ScriptedDialogPort::choosePrinter(PrinterChoice& printer) {
    m_asked.append({Kind::Printer, {}, {}, 0, {}, {}, {}, {}});
    m_printerRequests.append(printer);
    if (m_printerAnswers.empty()) {
        return false;
    }
    PrinterChoice answer = m_printerAnswers.front();
    m_printerAnswers.pop_front();
    // The questions stay the caller's; a selection cannot be chosen where none was offered.
    answer.suggestedFile = printer.suggestedFile;
    answer.selectionAvailable = printer.selectionAvailable;
    // A scripted selectionOnly of true becomes false when the caller offered no selection.
    answer.selectionOnly = answer.selectionOnly && printer.selectionAvailable;
    // As the real dialog, which takes a file that is there only after its replace question.
    answer.outputFileAgreed = StampOfFile(answer.outputFile);
    printer = answer;
    return true;
}

bool ScriptedDialogPort::getChoice(const ChoiceRequest& request, ChoiceResult& result) {
    m_asked.append({Kind::Choice, request.prompt, request.title, 0, {}, {}, request, {}});
    // The preselection goes in first, so that a cancel or an empty script still hands back valid
    // options.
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
    // A scripted cancel returns false even when request.hideCancel is set.
    return false;
}

// Each round of the loop fills the boxes, trims and checks them, and either returns or starts the
// next try. The result is written only on success, so a cancel leaves the caller's untouched.
bool ScriptedDialogPort::getInputs(const InputsDialogRequest& request, InputsDialogResult& result) {
    Request asked{Kind::Inputs, request.prompt, request.title, 0, request.texts[0], {},
                  {},           request};
    m_asked.append(asked);
    // Keeps the indexes inside the four-element arrays: a count of 0 is taken as 1, and 6 as 4.
    const int n = std::clamp(request.count, 1, 4);
    std::array<QString, 4> texts = request.texts;
    bool checked = request.checked;
    int refill = 0;  // plain answers after a refusal correct the refused box onwards
    for (;;) {
        if (!m_inputsAnswers.empty()) {
            const InputsAnswer a = m_inputsAnswers.front();
            m_inputsAnswers.pop_front();
            // Starts again from the request, not from the refused try: boxes the list does not
            // reach show their original texts.
            texts = request.texts;
            for (int i = 0; i < n && i < a.texts.size(); ++i) {
                texts[size_t(i)] = a.texts[i];
            }
            checked = request.checked;
            if (a.checked && !request.checkCaption.isEmpty()) {
                checked = *a.checked;
            }
        } else {
            // One plain input answer per box; running out or a cancel cancels the dialog.
            for (int i = refill; i < n; ++i) {
                if (m_inputAnswers.empty() || !m_inputAnswers.front()) {
                    // The cancel marker is used up here, or it would cancel the next dialog as
                    // well.
                    if (!m_inputAnswers.empty()) {
                        m_inputAnswers.pop_front();
                    }
                    return false;
                }
                texts[size_t(i)] = *m_inputAnswers.front();
                m_inputAnswers.pop_front();
            }
            if (request.checkDisables && !request.checkCaption.isEmpty()) {
                checked = texts[0].trimmed().isEmpty();
            }
        }
        // Compared with the request after truncation: with maxLength 3, typing "abcd" over "abc"
        // counts as no change.
        bool changed = checked != request.checked;
        for (int i = 0; i < n; ++i) {
            QString& t = texts[size_t(i)];
            if (request.maxLength > 0 && t.size() > request.maxLength) {
                t.truncate(request.maxLength);
            }
            changed = changed || t != request.texts[size_t(i)];
        }
        InputsCheck check;
        if (request.check) {
            check = request.check(texts, checked);
        } else {
            for (int i = 0; i < n; ++i) {
                check.values[size_t(i)] = VVariant(texts[size_t(i)]);
            }
        }
        if (check.failed >= 0) {
            // The reply is ignored, but the box is recorded and takes a queued message answer if
            // there is one.
            msgBox(check.message, mb::OKOnly | mb::Exclamation, request.title);
            // The upper limit n - 1 also ends the loop: at least one box then needs a new plain
            // answer, and an empty script cancels. A refill of n would ask for nothing and have
            // the same texts refused forever.
            refill = std::clamp(check.failed, 0, n - 1);
            continue;
        }
        result.changed = changed;
        result.checked = checked;
        result.texts = texts;
        result.values = check.values;
        return true;
    }
}

YesNoAllAnswer ScriptedDialogPort::askYesNoAll(const QString& prompt, const QString& title,
                                               int mode) {
    m_asked.append({Kind::YesNoAll, prompt, title, mode, {}, {}, {}, {}});
    if (m_yesNoAllAnswers.empty()) {
        return {};
    }
    YesNoAllAnswer a = m_yesNoAllAnswers.front();
    m_yesNoAllAnswers.pop_front();
    // The box in mode 1 has no "to All" buttons and only mode 1 shows the check box.
    if (mode == 1 && a.answer.endsWith(QLatin1Char('A'))) {
        // In mode 1 "YA" and "NA" become an empty answer, not "Y" or "N".
        a.answer = QString();
    }
    if (mode != 1) {
        a.dontShow = false;
    }
    return a;
}

int ScriptedDialogPort::askNotesAction(const QString& targetName, const QString& currentNotes,
                                       const QString& existingNotes) {
    m_asked.append({Kind::NotesAction, currentNotes, targetName, 0, existingNotes, {}, {}, {}});
    if (m_notesAnswers.empty()) {
        // An empty script cancels.
        return mb::Cancel;
    }
    const int a = m_notesAnswers.front();
    m_notesAnswers.pop_front();
    return a;
}

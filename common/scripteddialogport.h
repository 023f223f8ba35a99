#pragma once

#include "common/dialogport.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

// A dialog port for tests: records every request and answers from a script. When the script
// runs out, it answers as the silent port does (the unattended answer, cancel).
//
//   ScriptedDialogPort port;       // installs itself, restores the previous port when destroyed
//   port.answerMsgBox(mb::No);
//   ... code under test ...
//   EXPECT_EQ(port.asked().size(), 1);
//   EXPECT_TRUE(port.asked()[0].prompt.contains("..."));
class ScriptedDialogPort : public DialogPort {
public:
    enum class Kind {
        MsgBox,
        InputBox,
        FileDialog,
        Color,
        Font,
        Printer,
        Choice,
        Inputs,
        YesNoAll,
        NotesAction  // title: the target name; prompt: the current notes; defaultText: the
                     // existing notes
    };

    struct Request {
        Kind kind;
        QString prompt;  // message or input prompt
        QString title;
        int style = 0;               // message box style
        QString defaultText;         // input box default
        FileDialogRequest file;      // file dialog request
        ChoiceRequest choice;        // choice window request
        InputsDialogRequest inputs;  // input dialog request (defaultText: its first value)
        bool waited = true;          // a message box the program's port would wait for
    };

    ScriptedDialogPort();
    ~ScriptedDialogPort() override;
    ScriptedDialogPort(const ScriptedDialogPort&) = delete;
    ScriptedDialogPort& operator=(const ScriptedDialogPort&) = delete;

    // Script: each call queues the answer to the next request of its kind.
    void answerMsgBox(int answer);
    void answerInput(const QString& text);  // OK with this text
    void cancelInput();
    void answerFile(const QStringList& files, int filterIndex = 1);
    void cancelFile();
    // The next file dialog cannot be shown and reports this error.
    void failFile(int32_t errorNumber, const QString& errorMessage);
    // Each file dialog moves the process's working folder there, as a platform dialog may.
    void browseWorkingFolderTo(const QString& folder) { m_browseTo = folder; }
    void answerColor(uint32_t color);
    void answerFont(const FontChoice& font);
    void answerPrinter(const PrinterChoice& printer);
    // What each printer question offered.
    const QList<PrinterChoice>& printerRequests() const { return m_printerRequests; }
    // What each font question offered.
    const QList<FontChoice>& fontRequests() const { return m_fontRequests; }
    // The user picks option selected (1-based) in the choice window.
    void answerChoice(int selected, int secondarySelected = 1);
    void cancelChoice();
    // The user types texts into the input dialog's boxes (the rest keep what they show), sets
    // the check box when given, and presses OK. The entries are checked as the dialog checks
    // them: a refused one is told in a message box and the next scripted answer is the user's
    // next try. A plain answerInput() fills one box each, after a refusal from the refused box
    // on (where the check box disables the values, an empty text ticks it and any other unticks
    // it); cancelInput() cancels.
    void answerInputs(const QStringList& texts, std::optional<bool> checked = std::nullopt);
    // The answer to the Yes/No-to-all box ("Y", "N", "YA", "NA").
    void answerYesNoAll(const QString& answer, bool dontShow = false);

    // The answer to the Antenna Notes window (mb::Yes, mb::No, mb::Cancel).
    void answerNotesAction(int answer);

    const QList<Request>& asked() const { return m_asked; }
    // Prompts of the message boxes shown, in order.
    QStringList messages() const;
    void clear();

    int msgBox(const QString& prompt, int style, const QString& title) override;
    bool inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                  QString& answer) override;
    bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) override;
    bool chooseColor(uint32_t& color) override;
    bool chooseFont(FontChoice& font) override;
    bool choosePrinter(PrinterChoice& printer) override;
    bool getChoice(const ChoiceRequest& request, ChoiceResult& result) override;
    bool getInputs(const InputsDialogRequest& request, InputsDialogResult& result) override;
    YesNoAllAnswer askYesNoAll(const QString& prompt, const QString& title, int mode) override;
    int askNotesAction(const QString& targetName, const QString& currentNotes,
                       const QString& existingNotes) override;

private:
    struct InputsAnswer {
        QStringList texts;
        std::optional<bool> checked;
    };

    DialogPort* m_previous;
    QString m_browseTo;
    QList<Request> m_asked;
    std::deque<int> m_msgAnswers;
    std::deque<std::optional<QString>> m_inputAnswers;  // nullopt: cancel
    std::deque<std::optional<FileDialogResult>> m_fileAnswers;
    std::deque<uint32_t> m_colorAnswers;
    std::deque<FontChoice> m_fontAnswers;
    std::deque<PrinterChoice> m_printerAnswers;
    QList<PrinterChoice> m_printerRequests;
    QList<FontChoice> m_fontRequests;
    std::deque<std::optional<ChoiceResult>> m_choiceAnswers;
    std::deque<InputsAnswer> m_inputsAnswers;
    std::deque<YesNoAllAnswer> m_yesNoAllAnswers;
    std::deque<int> m_notesAnswers;
};

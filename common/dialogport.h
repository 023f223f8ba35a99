#pragma once

#include "common/ownfiles.h"
#include "common/vvariant.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

// Every message box, question, input box and common dialog goes through this one port, so that a
// test can answer it and see what was asked. The program installs the Qt implementation at start;
// until then (and in tests that install nothing) a silent port answers with the default button
// and cancels every other dialog.

// Message box styles and answers, with the classic values (callers combine them with |).
namespace mb {
inline constexpr int OKOnly = 0;
inline constexpr int OKCancel = 1;
inline constexpr int AbortRetryIgnore = 2;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int RetryCancel = 5;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton1 = 0;
inline constexpr int DefaultButton2 = 256;
inline constexpr int DefaultButton3 = 512;
inline constexpr int ApplicationModal = 0;
inline constexpr int SystemModal = 4096;
// Marks a question only the user may answer: when nobody may wait for him (an automation
// request), it takes its cautious answer instead of its default button.
inline constexpr int UserOnly = 1 << 24;
// Marks a Yes/No question whose Yes keeps the user's work and No gives it up: Yes is then its
// cautious answer.
inline constexpr int YesKeeps = 1 << 25;
// Marks a notice the program shows by itself, not in answer to the user: it waits for nobody,
// takes no keyboard and covers no Control Center button.
inline constexpr int Notice = 1 << 26;

inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Abort = 3;
inline constexpr int Retry = 4;
inline constexpr int Ignore = 5;
inline constexpr int Yes = 6;
inline constexpr int No = 7;

// The buttons of a style, in their order on the box.
QList<int> buttonsOf(int style);
// The answer of the default button of a style.
int defaultAnswerOf(int style);
// The answer that changes nothing and gives nothing up, given for the user when he cannot be
// asked: Cancel, else No (Yes when the style says YesKeeps), else Abort, else OK. It never starts
// a save, a removal or a question of its own, so a caller's "ask again" loop ends with it.
int cautiousAnswerOf(int style);
// The answer a box gets when nobody waits for it: at a session end and for a question only the
// user may answer its cautious answer, else its default button.
int unattendedAnswerOf(int style);
}  // namespace mb

// An open or save dialog request.
struct FileDialogRequest {
    bool save = false;
    QString title;
    QString folder;       // initial folder ("" = the dialog's own choice)
    QString fileName;     // initial file name
    QString filter;       // "Description (*.QX1)|*.QX1|All files (*.*)|*.*" pairs, "|"-separated
    int filterIndex = 1;  // 1-based
    QString defaultExt;
    bool mustExist = false;
    bool createPrompt = false;  // open dialog: a name that does not exist is confirmed first
    bool overwritePrompt = false;
    bool multiSelect = false;
    // Options > AutoComplete/Suggest for the name box: "yes", "no", or "" for the toolkit's own.
    QString autoComplete;
    QString autoSuggest;
};

struct FileDialogResult {
    QStringList files;    // full paths; empty when cancelled
    int filterIndex = 1;  // filter chosen
    // Set when the dialog could not be shown (as against a cancel): its error and why.
    int32_t errorNumber = 0;
    QString errorMessage;
};

struct FontChoice {
    QString name;
    double size = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    uint32_t color = 0;           // colour reference: red + 256 green + 65536 blue
    bool fixedPitchOnly = false;  // the dialog offers fixed-pitch faces only
};

struct PrinterChoice {
    QString printerName;  // "" = the default printer
    int copies = 1;
    bool landscape = false;
    QString outputFile;  // a PDF file when no printer is set up
    // Answered: outputFile as it was when the dialog had the user agree to its being replaced;
    // not valid when nothing was there. A later print need not ask again while it is unchanged.
    FileStamp outputFileAgreed;
    // Asked: the file offered when the pages go to a file; whether a selection may be printed.
    QString suggestedFile;
    bool selectionAvailable = false;
    bool selectionOnly = false;  // answered: only the selection is to be printed
};

// The one-of-N choice window: up to five options, an optional secondary group of up to four.
// A caption beginning with "~" shows its option disabled.
struct ChoiceRequest {
    QString title;
    QString prompt;
    QStringList captions;  // the options shown
    int selected = 1;      // option preselected (1-based)
    bool hideCancel = false;
    QString secondaryCaption;
    QStringList secondaryCaptions;
    int secondarySelected = 1;
    bool wide = false;
    int helpContext = 0;
};

struct ChoiceResult {
    int selected = 1;
    int secondarySelected = 1;
    bool changed = false;  // the user picked an option
};

// What the input dialog's check makes of the entries when the user accepts: the 0-based row of
// the first refused entry (-1 when all pass), the message to show, and the converted values.
struct InputsCheck {
    int failed = -1;
    QString message;
    std::array<VVariant, 4> values;
};

// The general input dialog: one to four labelled values and an optional check box.
struct InputsDialogRequest {
    QString title;
    QString prompt;
    int count = 1;  // 1 to 4
    std::array<QString, 4> labels;
    std::array<QString, 4> texts;  // the values as first shown
    // The widest value type decides the width of the boxes.
    std::array<int32_t, 4> dataTypes{4, 4, 4, 4};
    QString checkCaption;  // "" for no check box
    bool checked = false;
    bool checkDisables = false;  // a ticked box disables (and skips checking) the values
    int maxLength = 0;           // 0 for none
    int helpContext = 0;
    int focusIndex = 0;  // 0 for the first box
    bool continueCaption = false;
    // Run on every accept with the texts and the check box as they stand; the dialog stays open
    // while it refuses an entry. Without it every entry passes as text.
    std::function<InputsCheck(const std::array<QString, 4>& texts, bool checked)> check;
};

struct InputsDialogResult {
    bool changed = false;  // a value was edited or the check box clicked
    bool checked = false;
    std::array<QString, 4> texts;
    std::array<VVariant, 4> values;  // as converted by the check
};

// The Yes / No / Yes to All / No to All box. Mode 0 shows all four buttons, mode 1 Yes and No
// with a "Don't show this again" check box.
struct YesNoAllAnswer {
    QString answer;  // "Y", "N", "YA", "NA"; empty when closed without a button
    bool dontShow = false;
};

class DialogPort {
public:
    virtual ~DialogPort() = default;

    // A message box; style is a combination of the mb:: constants. Returns the answer (mb::OK ...).
    virtual int msgBox(const QString& prompt, int style, const QString& title) = 0;
    // An input box. Returns false when cancelled; answer then is left empty.
    virtual bool inputBox(const QString& prompt, const QString& title, const QString& defaultText,
                          QString& answer) = 0;
    // Open or save dialog. Returns false when cancelled, or when the dialog could not be shown:
    // then result.errorNumber is not 0.
    virtual bool fileDialog(const FileDialogRequest& request, FileDialogResult& result) = 0;
    // Colour dialog; color is the initial and the chosen colour reference. False when cancelled.
    virtual bool chooseColor(uint32_t& color) = 0;
    // Font dialog; font is the initial and the chosen font. False when cancelled.
    virtual bool chooseFont(FontChoice& font) = 0;
    // Printer dialog. False when cancelled.
    virtual bool choosePrinter(PrinterChoice& printer) = 0;
    // The one-of-N choice window. False when cancelled (result then keeps the preselection).
    virtual bool getChoice(const ChoiceRequest& request, ChoiceResult& result) = 0;
    // The general input dialog. False when cancelled (result then is left as it came).
    virtual bool getInputs(const InputsDialogRequest& request, InputsDialogResult& result) = 0;
    // The Yes/No-to-all box.
    virtual YesNoAllAnswer askYesNoAll(const QString& prompt, const QString& title, int mode) = 0;
    // The Antenna Notes window: what to do with the notes of a description saved under
    // targetName, which differ from the current ones. Answers mb::Yes, mb::No or mb::Cancel.
    virtual int askNotesAction(const QString& targetName, const QString& currentNotes,
                               const QString& existingNotes) = 0;
};

// Whether a message box may wait for its answer. While an automation request runs no one may be
// at the screen, and the client waits for its reply; once the session ends no one will answer.
// Then the program's port does not wait: the box is logged and given its unattended answer
// (unattendedAnswerOf), and during a request still shown without taking the focus. A request that
// asks the user for something (a description to open, with the question to save the changed one
// first) waits for his answers to its questions, shown without taking the focus. At the session
// end every box takes its cautious answer and every other dialog is cancelled, also one that was
// up when the end came, so that no caller goes round asking again.
enum class BoxWait { User, Automation, AutomationAsksUser, SessionEnd };
BoxWait& boxWait();
// While it lives, the questions raised are the user's to answer, also while a request runs: the
// ones his own input raises (his cancel of a run), or that a request asks him on purpose.
class UserAnswersQuestions {
public:
    UserAnswersQuestions();
    ~UserAnswersQuestions();
    UserAnswersQuestions(const UserAnswersQuestions&) = delete;
    UserAnswersQuestions& operator=(const UserAnswersQuestions&) = delete;

private:
    BoxWait m_before;
};

// While it lives, a notice raised is the user's to close, also in a request that asks him: it
// answers the choice he has just made in the request's dialog, and he is at the screen.
class UserSeesNotices {
public:
    UserSeesNotices();
    ~UserSeesNotices();
    UserSeesNotices(const UserSeesNotices&) = delete;
    UserSeesNotices& operator=(const UserSeesNotices&) = delete;

private:
    bool m_before;
};
// Whether a box of this style, raised now, waits for its answer.
bool BoxWaitsForAnswer(int style);
// Whether a box raised now answers what the user has just done in a request's dialog: it takes
// the keyboard, as his next key is for it.
bool BoxAnswersUsersPick(int style);

// What to do once the user has seen the message box about to be shown: answered it, or closed a
// box left on the screen. Never done for a box given up at the session end or closed by the
// program's end, so that a notice whose news must reach the user is told again (the next start).
class WhenBoxSeen {
public:
    explicit WhenBoxSeen(std::function<void()> action);
    ~WhenBoxSeen();
    WhenBoxSeen(const WhenBoxSeen&) = delete;
    WhenBoxSeen& operator=(const WhenBoxSeen&) = delete;

private:
    std::function<void()> m_previous;
};
// The action for the box about to be shown; empty when it has none.
std::function<void()> currentBoxSeenAction();

// While it lives, the message boxes shown are the program's own news (at the start), not the
// answer to what the user just did: they come up clear of the Control Center's buttons, as the
// windows the program opens by itself do.
class BoxOfItsOwn {
public:
    BoxOfItsOwn();
    ~BoxOfItsOwn();
    BoxOfItsOwn(const BoxOfItsOwn&) = delete;
    BoxOfItsOwn& operator=(const BoxOfItsOwn&) = delete;

private:
    bool m_before;
};
bool currentBoxOfItsOwn();

// The port in use (never null).
DialogPort& dialogs();
// Installs a port; the caller keeps ownership. nullptr restores the silent port.
void setDialogPort(DialogPort* port);

// The silent port: the default button of every message box, cancel for everything else.
class SilentDialogPort : public DialogPort {
public:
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
};

// The prompts of the message boxes shown while one lives, so that a caller can name in its own
// message what a check it called told the user.
class ShownBoxes {
public:
    ShownBoxes();
    ~ShownBoxes();
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;
    const QStringList& prompts() const { return m_prompts; }
    // The notices (an OK alone) shown before the session's end came, and given up unread by it.
    const QStringList& givenUp() const { return m_givenUp; }
    // The questions shown before the session's end came, and answered by it for the user.
    const QStringList& questionsGivenUp() const { return m_questionsGivenUp; }
    // Called for every box shown, and for one the session's end gave up.
    static void note(const QString& prompt);
    static void noteGivenUp(const QString& prompt, bool question = false);

private:
    QStringList m_prompts;
    QStringList m_givenUp;
    QStringList m_questionsGivenUp;
    ShownBoxes* m_outer;
};

// Set while the program holds a lock other programs wait for: called before a message box is
// shown, so that it is let go before the user is asked to read (nullptr: none).
void setBeforeBoxHook(void (*hook)());
void runBeforeBoxHook();

// Shorthand for the common case.
inline int MsgBox(const QString& prompt, int style = mb::OKOnly, const QString& title = QString()) {
    ShownBoxes::note(prompt);
    runBeforeBoxHook();
    const bool ending = boxWait() == BoxWait::SessionEnd;
    const int answer = dialogs().msgBox(prompt, style, title);
    // News, not a question: a question given up is answered for the end, and told by what the
    // end then does.
    if (!ending && boxWait() == BoxWait::SessionEnd) {
        ShownBoxes::noteGivenUp(prompt, mb::buttonsOf(style).size() != 1);
    }
    return answer;
}

// The choice window as the program's callers use it: selected is in/out and written back only
// when the user picked an option (changed); cancelled tells Cancel.
void GetChoice(int numOptions, const QString& title, const QString& prompt, int& selected,
               bool& changed, bool& cancelled, bool hideCancel, const QStringList& captions,
               int numSecondary = 0, const QString& secondaryCaption = QString(),
               int* secondarySelected = nullptr, const QStringList& secondaryCaptions = {},
               bool wide = false, int helpContext = 0);

// The Yes/No-to-all box as its callers use it: answer "Y", "N", "YA" or "NA" (empty when the box
// was closed without a button) and the state of "Don't show this again".
void AskYesNoAll(const QString& prompt, const QString& title, QString& answer, int mode,
                 bool& dontShow);

// The Antenna Notes question as the saving asks it: action is the answer (6, 7 or 2).
void AskNotesAction(int32_t& action, const QString& targetName, const QString& currentNotes,
                    const QString& existingNotes);
// The question the Antenna Notes window puts, by which of the two texts are empty; with
// existingOnly set the Yes and No buttons read "Delete Existing File" and "Retain Existing File".
QString NotesActionPrompt(const QString& targetName, const QString& currentNotes,
                          const QString& existingNotes, bool& existingOnly);

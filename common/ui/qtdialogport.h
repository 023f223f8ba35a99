#pragma once

#include "common/dialogport.h"
#include "common/sessionlogcount.h"

class QDialog;
class QWidget;

// The dialog port of the running program: Qt's message, input and common dialogs.
class QtDialogPort : public DialogPort {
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
    // Runs a dialog until it is answered; during an automation request without taking the focus.
    static int execDialog(QDialog& dialog);
    // Whether a request's dialog raised now takes the keyboard: back after the box that answered
    // the user's pick in it, it is where he goes on typing.
    static bool dialogTakesKeyboard();

private:
    // The same; takesKeyboard: also during a request, shown in front with the keyboard.
    static int runDialog(QDialog& dialog, bool takesKeyboard);
    static QWidget* parentWindow();
};

// Closes the boxes left on the screen for whoever looks later (the program ends): unseen, so
// their seen-actions are not done.
void CloseUnattendedBoxes();
// Whether the window is such a box: it waits for nobody, its news still to be read.
bool IsUnattendedBox(const QWidget* window);
// Marks the dialog as a request's question that waits for the user's answer.
void MarkRequestsQuestion(QWidget* dialog);
// Such a question on the screen; null when none is up.
QWidget* RequestsQuestionUp();
// A button whose caption is no item's name (a title, a heading) names its item in this property;
// empty: it stands for none, and a click or key on it that is refused is not told as an item.
inline constexpr char kItemNameProperty[] = "itemName";
// Tells, in the Busy box, that the user's menu item (or its key) named caption is not carried out
// while a command runs; a request's question waiting for his answer is named and brought forward.
// The log names what he chose it with (kind: "Menu item", "Button", "Table row").
void TellItemRefusedWhileCommandRuns(const QString& caption,
                                     const QString& kind = QStringLiteral("Menu item"));
// A request has ended: the turn a refusal for its command gave the user runs from here, unless a
// box telling the refusal is still up (its close starts it then).
void StartUsersTurnOnceRequestEnded();
// Whether a request of another program runs or waits for the user's answer: then the item is
// refused and told so. For a window's own items outside the Control Center, whose keys reach them
// while the request's dialog keeps every other input from the windows behind it.
bool RefusedWhileRequestRuns(const QString& caption);
// Whether it is such a box on the screen or about to be (it waits for a modal dialog to close).
bool IsUnattendedBoxUp(const QWidget* window);
// While it lives, a box shown is one the user's own input raised while a request runs (his menu
// item refused as busy): the request's client does not wait for it, but the log tells it as his.
class UsersOwnBox {
public:
    UsersOwnBox();
    ~UsersOwnBox();
    UsersOwnBox(const UsersOwnBox&) = delete;
    UsersOwnBox& operator=(const UsersOwnBox&) = delete;

private:
    bool m_before;
    UsersOwnLines m_lines;
};

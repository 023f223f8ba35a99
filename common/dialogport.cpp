/*
 * Routes the program's dialogs to one replaceable port, and to a silent port that needs no user
 * while none is installed. The free functions build a request, call dialogs() and copy the answer
 * into the caller's variables. What surrounds a box, such as its wait mode, its seen action and
 * the recorders of its prompt, lives in globals without locking, which scope guards set and put
 * back, so guards must end in reverse order. The wait mode and the style bits together decide
 * whether a box waits and which answer it gets when nobody is there.
 */
#include "common/dialogport.h"

#include <utility>

namespace mb {

QList<int> buttonsOf(int style) {
    // The low three bits hold the button set; icons, default button and marker flags lie above
    // them. YesNo with Question is 36, and 36 & 7 is 4, YesNo again.
    switch (style & 7) {
        case OKCancel:
            return {OK, Cancel};
        case AbortRetryIgnore:
            return {Abort, Retry, Ignore};
        case YesNoCancel:
            return {Yes, No, Cancel};
        case YesNo:
            return {Yes, No};
        case RetryCancel:
            return {Retry, Cancel};
        default:
            return {OK};
    }
}

int defaultAnswerOf(int style) {
    const QList<int> buttons = buttonsOf(style);
    int index = 0;
    if (style & DefaultButton3) {
        index = 2;
    } else if (style & DefaultButton2) {
        index = 1;
    }
    // A default button the box does not have falls back to the first: OKCancel with DefaultButton3
    // gives index 2 of two buttons, so the answer is OK.
    return buttons.value(index < buttons.size() ? index : 0);
}

// The order of the tests matters: Cancel wins wherever it exists, so YesKeeps has no effect on a
// YesNoCancel box and counts only for YesNo.
int cautiousAnswerOf(int style) {
    const QList<int> buttons = buttonsOf(style);
    if (buttons.contains(Cancel)) {
        return Cancel;
    }
    if (buttons.contains(No)) {
        return (style & YesKeeps) ? Yes : No;
    }
    if (buttons.contains(Abort)) {
        return Abort;
    }
    return buttons.first();
}

// For a plain YesNo this gives Yes, its first button; with UserOnly added, or at the session end,
// it gives No.
int unattendedAnswerOf(int style) {
    return boxWait() == BoxWait::SessionEnd || (style & UserOnly) ? cautiousAnswerOf(style)
                                                                  : defaultAnswerOf(style);
}

}  // namespace mb

namespace {

SilentDialogPort& silentPort() {
    static SilentDialogPort port;
    return port;
}

DialogPort* g_port = nullptr;

}  // namespace

namespace {
std::function<void()> g_boxSeen;
}  // namespace

// The previous action is moved into the guard, and the body then gives the global its new value;
// an empty action hides the outer one for as long as this guard lives.
WhenBoxSeen::WhenBoxSeen(std::function<void()> action) : m_previous(std::move(g_boxSeen)) {
    g_boxSeen = std::move(action);
}

WhenBoxSeen::~WhenBoxSeen() {
    g_boxSeen = std::move(m_previous);
}

std::function<void()> currentBoxSeenAction() {
    return g_boxSeen;
}

namespace {
bool g_boxOfItsOwn = false;
}  // namespace

// The exchange stores the old value and sets true in one step, so the end of a nested guard leaves
// the flag true for the outer one.
BoxOfItsOwn::BoxOfItsOwn() : m_before(std::exchange(g_boxOfItsOwn, true)) {}

BoxOfItsOwn::~BoxOfItsOwn() {
    g_boxOfItsOwn = m_before;
}

bool currentBoxOfItsOwn() {
    return g_boxOfItsOwn;
}

BoxWait& boxWait() {
    static BoxWait mode = BoxWait::User;
    return mode;
}

UserAnswersQuestions::UserAnswersQuestions() : m_before(boxWait()) {
    // Only Automation is changed: in User mode boxes wait already, and SessionEnd must not be
    // turned back into a mode that waits.
    if (m_before == BoxWait::Automation) {
        boxWait() = BoxWait::AutomationAsksUser;
    }
}

UserAnswersQuestions::~UserAnswersQuestions() {
    // The mode may have become SessionEnd while the guard lived; restoring it then would make
    // boxes wait again, so it is put back only if still AutomationAsksUser.
    if (boxWait() == BoxWait::AutomationAsksUser) {
        boxWait() = m_before;
    }
}

namespace {
bool g_userSeesNotices = false;
}  // namespace

UserSeesNotices::UserSeesNotices() : m_before(std::exchange(g_userSeesNotices, true)) {}

UserSeesNotices::~UserSeesNotices() {
    g_userSeesNotices = m_before;
}

bool BoxWaitsForAnswer(int style) {
    // No box holds up the waiting client, except one of a request that asks the user: a
    // question is his to answer, since a default answer given for him can go round without end
    // (save first? yes; save cancelled).
    if ((style & mb::Notice) != 0) {
        // Tested before the mode, so a Notice does not wait even in User mode.
        return false;
    }
    switch (boxWait()) {
        case BoxWait::User:
            return true;
        case BoxWait::AutomationAsksUser:
            // More than one button makes it a question. A box with OK alone waits here only while
            // a UserSeesNotices lives.
            return g_userSeesNotices || mb::buttonsOf(style).size() > 1;
        case BoxWait::Automation:
        case BoxWait::SessionEnd:
            return false;
    }
    return false;
}

// True only inside a request that asks the user; in User mode it is false although the box waits.
// The last test excludes boxes marked Notice.
bool BoxAnswersUsersPick(int style) {
    return g_userSeesNotices && boxWait() == BoxWait::AutomationAsksUser &&
           BoxWaitsForAnswer(style);
}

DialogPort& dialogs() {
    return g_port ? *g_port : silentPort();
}

namespace {
ShownBoxes* g_shownBoxes = nullptr;
void (*g_beforeBox)() = nullptr;
}  // namespace

void setBeforeBoxHook(void (*hook)()) {
    g_beforeBox = hook;
}

void runBeforeBoxHook() {
    if (g_beforeBox) {
        g_beforeBox();
    }
}

ShownBoxes::ShownBoxes() : m_outer(g_shownBoxes) {
    g_shownBoxes = this;
}

ShownBoxes::~ShownBoxes() {
    g_shownBoxes = m_outer;
}

// Walks from the innermost recorder outwards, so a caller also learns of boxes raised inside a
// nested check that has its own recorder. With no recorder alive nothing is kept.
void ShownBoxes::note(const QString& prompt) {
    for (ShownBoxes* b = g_shownBoxes; b; b = b->m_outer) {
        b->m_prompts << prompt;
    }
}

void ShownBoxes::noteGivenUp(const QString& prompt, bool question) {
    for (ShownBoxes* b = g_shownBoxes; b; b = b->m_outer) {
        (question ? b->m_questionsGivenUp : b->m_givenUp) << prompt;
    }
}

// Only the pointer is kept, so a port must be replaced or reset with nullptr before it is
// destroyed.
void setDialogPort(DialogPort* port) {
    g_port = port;
}

int SilentDialogPort::msgBox(const QString&, int style, const QString&) {
    return mb::unattendedAnswerOf(style);
}

bool SilentDialogPort::inputBox(const QString&, const QString&, const QString&, QString& answer) {
    answer.clear();
    return false;
}

bool SilentDialogPort::fileDialog(const FileDialogRequest& request, FileDialogResult& result) {
    result.files.clear();
    result.filterIndex = request.filterIndex;
    return false;
}

bool SilentDialogPort::chooseColor(uint32_t&) {
    return false;
}

bool SilentDialogPort::chooseFont(FontChoice&) {
    return false;
}

bool SilentDialogPort::choosePrinter(PrinterChoice&) {
    return false;
}

bool SilentDialogPort::getChoice(const ChoiceRequest& request, ChoiceResult& result) {
    result.selected = request.selected;
    result.secondarySelected = request.secondarySelected;
    result.changed = false;
    // Without a Cancel button the only answer is OK with the preselection.
    return request.hideCancel;
}

bool SilentDialogPort::getInputs(const InputsDialogRequest&, InputsDialogResult&) {
    return false;
}

YesNoAllAnswer SilentDialogPort::askYesNoAll(const QString&, const QString&, int) {
    return {};
}

// Nobody to ask: the save is abandoned and the notes of both names stay as they are.
int SilentDialogPort::askNotesAction(const QString&, const QString&, const QString&) {
    return mb::Cancel;
}

void AskNotesAction(int32_t& action, const QString& targetName, const QString& currentNotes,
                    const QString& existingNotes) {
    // This question does not pass through MsgBox, which runs the hook for ordinary boxes, so the
    // hook is run here before the user is asked.
    runBeforeBoxHook();
    action = dialogs().askNotesAction(targetName, currentNotes, existingNotes);
}

QString NotesActionPrompt(const QString& targetName, const QString& currentNotes,
                          const QString& existingNotes, bool& existingOnly) {
    existingOnly = currentNotes.isEmpty() && !existingNotes.isEmpty();
    if (existingOnly) {
        return QStringLiteral("There is no current Antenna Notes file, but one exists for ") +
               targetName + QStringLiteral(". Please choose the desired action.");
    }
    if (!currentNotes.isEmpty() && !existingNotes.isEmpty()) {
        return QStringLiteral("Would you like to replace the existing Antenna Notes for ") +
               targetName + QStringLiteral(" with the current one?");
    }
    if (!currentNotes.isEmpty()) {
        return QStringLiteral("Would you like to save the current Antenna Notes with ") +
               targetName + QStringLiteral("?");
    }
    // Both texts are empty: there is nothing to ask about, and the caller gets an empty prompt.
    return QString();
}

void AskYesNoAll(const QString& prompt, const QString& title, QString& answer, int mode,
                 bool& dontShow) {
    const YesNoAllAnswer a = dialogs().askYesNoAll(prompt, title, mode);
    answer = a.answer;
    // Only the single-question box carries the check box.
    dontShow = mode == 1 && a.dontShow;
}

void GetChoice(int numOptions, const QString& title, const QString& prompt, int& selected,
               bool& changed, bool& cancelled, bool hideCancel, const QStringList& captions,
               int numSecondary, const QString& secondaryCaption, int* secondarySelected,
               const QStringList& secondaryCaptions, bool wide, int helpContext) {
    ChoiceRequest request;
    request.title = title;
    request.prompt = prompt;
    // At most numOptions captions are passed on: with 2 and a list of four, the first two are
    // shown. A shorter list is passed whole.
    request.captions = captions.mid(0, numOptions);
    request.selected = selected;
    request.hideCancel = hideCancel;
    request.secondaryCaption = secondaryCaption;
    request.secondaryCaptions = secondaryCaptions.mid(0, numSecondary);
    // Callers without a secondary group pass nullptr; the request then carries 1, the first
    // option.
    request.secondarySelected = secondarySelected ? *secondarySelected : 1;
    request.wide = wide;
    request.helpContext = helpContext;
    ChoiceResult result;
    result.selected = selected;
    cancelled = !dialogs().getChoice(request, result);
    // A cancel overrides whatever the port left in result, so selected keeps the caller's value.
    // OK without a pick gives cancelled and changed both false, and nothing is written back
    // either.
    changed = !cancelled && result.changed;
    if (changed) {
        selected = result.selected;
    }
    // Both choices are written back only when the user picked an option.
    if (changed && secondarySelected) {
        *secondarySelected = result.secondarySelected;
    }
}

#pragma once

class AppShell;

// The desktop session ends (SIGTERM): the program ends as File > Exit ends it, with the
// description written as LAST.QX, also while a box, a dialog or a calculation is open. Open
// dialogs are dismissed, a running calculation is ended, and the exit runs once the commands
// they belonged to have unwound.
void EndSessionOnSignal(AppShell& shell);

// Gives up every dialog that is open as the session end does: each counts as cancelled, a
// running calculation is ended, a text window waited for is closed. Without wholeSession the
// dialogs alone (those a request put before the user): runs and text windows go on.
void GiveUpOpenDialogs(bool wholeSession = true);

// The display has gone and Qt would end the program as soon as it has said so: what the session
// end keeps is kept now, with no window loop to unwind the commands running, and the program
// ends.
[[noreturn]] void EndSessionWithoutDisplay(AppShell& shell);

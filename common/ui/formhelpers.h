#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>

class QAbstractSlider;
class QAction;
class QSpinBox;
class QTabBar;
class QWidget;

// Helpers that the windows and dialogs of every subsystem share. None of them moves the keyboard
// focus while the Control Center handles an automation request (shellState().AutomationBusy).
//
// Tags are the dynamic property "Tag" of a widget (a number) and the data of a tab. Docked bars
// are the form's QToolBar and QStatusBar children; a bar's side is its dynamic property "Align"
// (1 top, 2 bottom, 3 left, 4 right), else its tool-bar area, else bottom for a status bar and top
// for a tool bar.

// The Control Center window, which the focus falls back to (set by the shell).
void setControlCenterWindow(QWidget* window);
QWidget* controlCenterWindow();
// The window a dialog opened now stands over, as its owner: the active window (but one that stands
// beside a modal box), else the modal dialog in front, else the program's shown window that was
// active last (the window system may not have given the focus back yet after a dialog closed),
// else the Control Center. A dialog owned so is raised with that window alone, not with every window of
// the program.
QWidget* dialogOwner();
// A dialog without a parent is told to the window system as standing over dialogOwner(): placed
// and raised with that window alone. Not made its child, so that a window closed meanwhile does
// not take a dialog made on the stack with it.
void StandOverOwner(QWidget* dialog);

// Selects all the text of an enabled entry box (line edit or spin box) and, when it is visible,
// gives it the focus.
void SelectAllText(QWidget* entry);
// Gives the focus unless an automation request runs or the target is a minimised window; a hidden
// or disabled target is skipped.
void SafeSetFocus(QWidget* target);
// Tab goes through the widgets in the order given, where the order they were made in differs
// from the order they lie in on the screen. (Qt leaves a chain that is already right when read
// round through the window alone: it cannot move Ok from the first place to the last.)
void SetTabChain(std::initializer_list<QWidget*> widgets);
// Makes a window the active one unless an automation request runs (then it is only raised by
// the caller).
void activateUnlessRequest(QWidget* window);
// Shows a window the program opens by itself without giving it the keyboard, and in front once the
// window system has taken it in: told that it gets no focus, a window manager stacks it below the
// active window, where nobody sees it.
void ShowWithoutKeyboard(QWidget* window);
// Watches every window of the program as it shows: one shown while an automation request runs
// shows without taking the focus; shown again later, it takes it as usual.
class QuietShowDuringRequests : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
// Runs refresh just before a key pressed in the window is matched against its shortcuts, so that
// the items' enabled states follow what the window holds at that moment (a selection, the
// clipboard, an undo step) and not what they were when a menu was last opened.
void KeepKeysCurrent(QWidget* window, std::function<void()> refresh);
// Before a modal dialog: moves the focus off a minimised active window, to target (null: the
// Control Center) or, when the target is minimised, to the Control Center.
void RestoreFocus(QWidget* target);
// Checks the item whose "Index" property (else its place in the list) equals index, unchecks the
// others.
void CheckMenuItemByIndex(const QList<QAction*>& items, int index);
void SetCtlValueClamped(QAbstractSlider* control, int value);
void SetCtlValueClamped(QSpinBox* control, int value);
// Text extent in pixels with the display scaling applied.
float ScaledTextWidth(const QString& text, const QWidget* surface);
float ScaledTextHeight(const QString& text, const QWidget* surface);
// Resizes the form so that its client area holds exactly the control (and, when asked, the docked
// bars and the menu bar), keeping the form's position; the control moves beside the bars.
void FitFormToControl(QWidget* form, QWidget* control, bool hasMenu, bool allowBars);
// Places an editing window in the form's client area less the margin (twips) on every side and,
// when asked, less the docked bars.
void FitEditorToForm(QWidget* form, QWidget* editor, bool allowBars, int marginTwips);
// The mouse position in the widget's client pixels.
void GetCursorClientPos(const QWidget* widget, int& x, int& y);
// Shows one page of a tabbed dialog. frames[k - 1] is page k, the tab numbers as they were
// before tabs tagged 0 are removed (unless keepAll). index (1-based) comes back as the page shown.
void SelectTabFrame(QTabBar* tabs, const QList<QWidget*>& frames, int& index, bool keepAll,
                    QWidget* form);
// Enabled = Tag 2 and not disabled; the contents of a frame tagged 1 are disabled, through nested
// group boxes of any depth.
void EnableFramesByTag(const QList<QWidget*>& frames, QWidget* form, bool disabled);
void EnableFrameContents(QWidget* form, QWidget* frame, bool disabled);
// True when the window is not the active one.
bool FormNotActive(const QWidget* window);
// Width of a vertical scroll bar in twips.
int VScrollWidth();

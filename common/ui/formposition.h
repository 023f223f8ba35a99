#pragma once

#include "common/formplacement.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// Saving and restoring the placement of a window under "<name>_Pos" (the window's object name
// when name is empty).
void SaveFormPos(QWidget* form, std::optional<int32_t> extra = std::nullopt,
                 const QString& name = QString());
// mode 0 moves and sizes, 1 sizes, 2 moves, 3 only computes. Returns what was restored; the
// caller applies the state.
FormPlacement RestoreFormPos(QWidget* form, const QString& name = QString(),
                             bool squareDefault = false, int32_t mode = 0);
ScreenTwips currentScreenTwips();

// The first place of a window that has none stored: the default place for its size, moved off
// the main window's caption, menu titles and action buttons where the screen has room (else
// covering the fewest buttons).
void PlaceFirstTime(QWidget* form);
// The same for a window not shown yet that was given the default place already.
void KeepDefaultPlaceClear(QWidget* form);
// A window whose content follows its width (a picture beside a column of controls): where it
// would cover the main window's buttons wherever it stands, its first place narrows it beside them.
void NarrowBesideMainButtons(QWidget* form);
// Moves a window that would cover the main window's caption, menu titles or action buttons where
// it covers none of them, or the fewest buttons where the screen has no such room; a window that
// can be narrowed goes narrowed beside the buttons instead. For windows that come up by
// themselves, where a click or a key the user meant for the main window must not land on them.
// True when it was narrowed.
bool KeepClearOfMainButtons(QWidget* form);

// A window restored as stored maximised: it is mapped normal, with the rectangle just restored,
// and maximised once shown, so that the window system has a normal size to give back when the
// user restores it (a window mapped maximised has none).
void MaximiseOnceShown(QWidget* form);

// Moves a shown window that its own resizing took past the screen's edge back on it, frame and
// all (the user's own placement is kept where it fits).
void KeepWholeOnScreen(QWidget* form);

// A window that keeps its placement under a name of its own (one window class serving several
// roles) is left alone by the keeper below.
void KeepOwnPlacement(QWidget* form);

// Gives every named program window its placement back when it first shows and keeps it when
// it closes.
class FormPlacementKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit FormPlacementKeeper(QObject* parent = nullptr);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitPlacedWindow(QWidget* w);
    void followFrame(QWidget* w);
    void fitUntilFramed(QPointer<QWidget> w, int tries, int steady);
};

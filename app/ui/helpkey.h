#pragma once

#include "common/vvariant.h"

#include <QObject>

class QWidget;

// F1 anywhere in the program opens the manual at what is in front of the user: the open menu's
// item, else the focused control, its window, or the window below a message box; with no topic
// there, the contents page.
class HelpKeyFilter : public QObject {
public:
    HelpKeyFilter();
    ~HelpKeyFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The help topic for a key pressed on a control (empty for the contents page): the open menu's
// item when a menu is open, else the control or the nearest window around it that has one.
VVariant helpTopicInFront(QWidget* receiver);

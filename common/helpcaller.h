#pragma once

#include "common/vvariant.h"

#include <QString>

// Opens the help file at a topic: an integer topic is a context number, a text topic a page
// name (with an optional "#anchor"), anything else the default page.
class HelpCaller {
public:
    void ShowHelp(const QString& helpFile, const VVariant& topic);
};

// While one lives, the message boxes shown carry a Help button (and F1) for its topic; without
// the button, F1 only.
class BoxHelpTopic {
public:
    explicit BoxHelpTopic(const VVariant& topic, bool button = true);
    ~BoxHelpTopic();
    BoxHelpTopic(const BoxHelpTopic&) = delete;
    BoxHelpTopic& operator=(const BoxHelpTopic&) = delete;

private:
    VVariant m_previous;
    bool m_previousButton;
};

// The topic of the box about to be shown; empty when it has none.
VVariant currentBoxHelpTopic();
// Whether that box offers its topic with a Help button.
bool currentBoxHelpButton();

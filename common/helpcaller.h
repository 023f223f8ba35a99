#pragma once

#include "common/vvariant.h"

#include <QString>

// Opens the help file at a topic: an integer topic is a context number, a text topic a page
// name, anything else the default page.
class HelpCaller {
public:
    void ShowHelp(const QString& helpFile, const VVariant& topic);
};

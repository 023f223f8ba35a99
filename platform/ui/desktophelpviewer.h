#pragma once

#include "platform/helpviewer.h"

// Opens help pages in the desktop's browser.
class DesktopHelpViewer : public HelpViewer {
public:
    bool showPage(const QString& path) override;
};

#pragma once

#include <QString>

#include <vector>

// The manual is a folder of HTML pages, "help/", beside the program (where the help file
// "QXW70.chm" would stand). A context number resolves through the table below to a page and an
// anchor; an unknown number, or a page that is missing, opens the contents page.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Shows a local HTML page at an anchor ("" for its top); false when it could not be shown.
    virtual bool showPage(const QString& path, const QString& anchor) = 0;
};

// The viewer in use; the default one shows nothing and reports failure.
HelpViewer& helpViewer();
// Installs a viewer (the caller keeps ownership); nullptr restores the default.
void setHelpViewer(HelpViewer* viewer);

inline constexpr const char* kHelpContentsPage = "index.html";

// A place in the manual: a page of the help folder and an anchor on it.
struct HelpPlace {
    QString page;
    QString anchor;
};

struct HelpContext {
    int context;
    const char* page;
    const char* anchor;
};

// Every context number the windows, menus and dialogs give, with its place in the manual.
const std::vector<HelpContext>& helpContexts();

// The folder of the manual for a help file path.
QString helpFolderOf(const QString& helpFile);

// The place a request resolves to. kind: 0 no topic, 1 context number, 2 topic text
// ("page.html" or "page.html#anchor").
HelpPlace helpPlaceOf(int kind, int context, const QString& topic);

#pragma once

#include <QString>

// Stands in for the HTML help viewer. A help file "X.chm" is looked for as an HTML folder "X/"
// beside it: a context number opens "<n>.html", a topic name that page, no topic "index.html".
// Without such a folder the request is written to the session log.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Shows a local HTML page; false when it could not be shown.
    virtual bool showPage(const QString& path) = 0;
};

// The viewer in use; the default one shows nothing and reports failure.
HelpViewer& helpViewer();
// Installs a viewer (the caller keeps ownership); nullptr restores the default.
void setHelpViewer(HelpViewer* viewer);

// The page a request resolves to: the HTML folder of the help file and the page within it.
// kind: 0 no topic, 1 context number, 2 topic name.
QString helpPagePath(const QString& helpFile, int kind, int context, const QString& topic);

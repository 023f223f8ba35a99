#pragma once

#include <QString>
#include <QStringList>

// What the description files ask of the report windows: the list window that shows an import
// report and the heading lines of such a report. The results windows install their
// implementation at start; until then (and in tests that install nothing) nothing is shown and
// the heading is the common one.
class FileServicesPort {
public:
    virtual ~FileServicesPort() = default;

    // Shows the lines in the list window under the title.
    virtual void ShowList(const QStringList& lines, const QString& title) {
        (void)lines;
        (void)title;
    }
    // Lines 1..4 of a report: the program title centred by leading blanks, an empty line, the
    // description title with date and time, an empty line.
    virtual QStringList MakeListHeading();
};

FileServicesPort& fileServices();
// Installs a port; the caller keeps ownership. nullptr restores the default one.
void setFileServicesPort(FileServicesPort* port);

#pragma once

#include <QString>
#include <QStringList>

// What the description files ask of the report windows: the list window that shows an import
// report and the heading lines of such a report. The program installs its own at start; until
// then a shown list only logs that nothing is installed.
class FileServicesPort {
public:
    virtual ~FileServicesPort() = default;

    // Shows the lines in the list window under the title.
    virtual void ShowList(const QStringList& lines, const QString& title) = 0;
    // Lines 1..4 of a report: the program title centred by leading blanks, an empty line, the
    // description title with date and time, an empty line.
    virtual QStringList MakeListHeading() = 0;
};

// The common heading of a report (what MakeListHeading answers in the program).
QStringList StandardListHeading();

FileServicesPort& fileServices();
// Installs a port; the caller keeps ownership. nullptr restores the unset one.
void setFileServicesPort(FileServicesPort* port);

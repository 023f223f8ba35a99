#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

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

// Shows an import report (kind 1 a NEC deck, 2 a converted Kesta file) under its title; F1 in
// it opens the manual where that kind of file is explained.
void ShowImportReport(int32_t kind, const QStringList& lines);

// The common heading of a report (what MakeListHeading answers in the program).
QStringList StandardListHeading();

FileServicesPort& fileServices();
// Installs a port; the caller keeps ownership. nullptr restores the unset one.
void setFileServicesPort(FileServicesPort* port);

#pragma once

#include "calc/sweepsetup.h"
#include "files/fileservices.h"

#include <QPointer>

#include <map>

class frmShowList;

// Shows text lines in a list window of their own, each in its colour value (the rest black).
void ShowLinesInList(const QStringList& lines, const std::vector<int32_t>& colors,
                     const QString& title);

// The file services of the running program: an import or conversion report opens in a list
// window of its own, which the next report of that title replaces, so that the report of a deck
// opened before is not read as this one's.
class ProgramFileServices : public FileServicesPort {
public:
    void ShowList(const QStringList& lines, const QString& title) override;
    QStringList MakeListHeading() override;

private:
    std::map<QString, QPointer<frmShowList>> m_open;
};

// The frequency sweep's error list in the list window, its marked lines in their colour.
class ProgramSweepErrorList : public SweepSetupPort {
public:
    void showErrorList(const QStringList& lines, const std::vector<int32_t>& marks,
                       const QString& title) override;
    void closeErrorList() override;

private:
    QPointer<frmShowList> m_open;
};

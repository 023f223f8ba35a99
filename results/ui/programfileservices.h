#pragma once

#include "calc/sweepsetup.h"
#include "files/fileservices.h"

#include <QPointer>

class frmShowList;

// Shows text lines in a list window of their own, each in its colour value (the rest black).
void ShowLinesInList(const QStringList& lines, const std::vector<int32_t>& colors,
                     const QString& title);

// The file services of the running program: an import or conversion report opens in a list
// window of its own.
class ProgramFileServices : public FileServicesPort {
public:
    void ShowList(const QStringList& lines, const QString& title) override;
    QStringList MakeListHeading() override;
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

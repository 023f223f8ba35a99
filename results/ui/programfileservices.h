#pragma once

#include "files/fileservices.h"

// The file services of the running program: an import or conversion report opens in a list
// window of its own.
class ProgramFileServices : public FileServicesPort {
public:
    void ShowList(const QStringList& lines, const QString& title) override;
    QStringList MakeListHeading() override;
};

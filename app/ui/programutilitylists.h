#pragma once

#include "app/utilitycmds.h"

// The Utilities menu's displays open in a list window of their own.
class ProgramUtilityLists : public UtilityListPort {
public:
    void ShowInfoList(const std::vector<QStringList>& rows, const std::vector<int32_t>& colors,
                      const QString& title) override;
};

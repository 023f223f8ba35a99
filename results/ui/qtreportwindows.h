#pragma once

#include "results/reportwriter.h"

// The report writer's windows: the program-wide text window of each report kind and the busy
// pointer.
class QtReportWindowPort : public ReportWindowPort {
public:
    ~QtReportWindowPort() override;
    void ShowReportWindow(int32_t kind, bool delimited, const QString& text,
                          int32_t longestLine) override;
    bool reportWindowPos(const QString& windowName, int32_t& left, int32_t& top) override;
    void setBusyPointer(bool busy) override;

private:
    bool m_busy = false;
};

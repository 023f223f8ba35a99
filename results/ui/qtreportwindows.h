#pragma once

#include "calc/rundriver.h"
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
    void GetTableRange(QString& sliceType, bool& cancelled, float& start, float& stop) override;

private:
    bool m_busy = false;
};

// The results port of the program: the report builders and the list window of the geometry and
// segmentation check results.
class QtResultsPort : public ReportResultsPort {
public:
    bool checkListShown() override;
    int32_t shownCheckKind() override;
    int32_t checkListKind() override;
    void unloadCheckList() override;
    void focusCheckList() override;
    void ShowCheckList(const CheckListShow& list) override;
    double checkListTextWidth(const QString& text) override;
    // The list of virtual-segment connections that the antenna view's menu opens.
    bool virtSegListShown() override;
    void closeVirtSegList() override;

private:
    int32_t m_checkListKind = 0;
};

// The run driver's services as the program has them: the engine's printed output offered after a
// failed run opens in a text window.
class EditorRunDriverPort : public CoreRunDriver {
public:
    void OpenFileInEditor(const QString& path) override;
};

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// One check list for the list window: lines[i] is list line i + 1, with its colour (0 black,
// 255 red, 33023 orange, 8421376 teal) and its error flag.
struct CheckListShow {
    QStringList lines;
    QString title;
    QList<int32_t> colors;
    QList<bool> errorFlags;
    // By line: the manual's section a line sends the user to; empty for the list's own.
    QStringList helpTopics;
    int32_t displayMode = 0;
    QString windowName;
    float value1 = 0;
    int32_t value2 = 0;
    int32_t kind = 0;
    QString placementKey;
    // The user asked for the list. One the program shows after a change leaves the keyboard to
    // the window the user is typing in.
    bool takeFocus = false;
};

// What the upkeep after description changes asks of the results and reports: the report
// builders, which regenerate their result text windows, and the list windows (the geometry and
// segmentation check list, the list of virtual-segment connections). The results module installs
// its implementation at start; until then (and in tests that install nothing) no list is shown and
// the builders do nothing.
class ResultsPort {
public:
    virtual ~ResultsPort() = default;

    // Report builders by kind: 104 currents, 105/106 source and load data, 107 far-field table,
    // 108 near-field table, 114 pattern analysis, 118 description listing.
    virtual void ReportCurrents(int32_t mode, bool commaDelimited) = 0;
    virtual void ReportSourceLoad(int32_t kind, int32_t mode, bool commaDelimited) = 0;
    virtual void ReportFarFieldTable(int32_t mode, bool refresh, bool commaDelimited,
                                     int32_t extra) = 0;
    virtual void ReportNearField(int32_t option, bool refresh, bool commaDelimited) = 0;
    virtual void ReportPatternAnalysis(int32_t mode, bool commaDelimited) = 0;
    virtual void ReportDescription() = 0;
    // The near-field option word; bit 1 asks for option 4 of the near-field report.
    virtual int32_t nearFieldOptions() = 0;

    // The geometry and segmentation check list.
    virtual bool checkListShown() = 0;
    // The check kind (1-3) of the shown list, 0 when none is shown.
    virtual int32_t shownCheckKind() = 0;
    // The check kind (1-3) the list showed last, kept after it is closed: the kind the automatic
    // checks rerun. 0 before any list was shown.
    virtual int32_t checkListKind() = 0;
    virtual void unloadCheckList() = 0;
    virtual void focusCheckList() = 0;
    // Shows a new check list in place of any shown one.
    virtual void ShowCheckList(const CheckListShow& list) = 0;
    // Width of a text in the check list's bold font, in any unit in which a blank is measured
    // too.
    virtual double checkListTextWidth(const QString& text) = 0;
    // The list of virtual-segment connections.
    virtual bool virtSegListShown() = 0;
    virtual void closeVirtSegList() = 0;
};

ResultsPort& resultsWindows();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setResultsPort(ResultsPort* port);

// The port in use until the results module installs its own: the builders do nothing, no list
// is shown, widths count characters. Tests derive their recording fakes from it.
class SilentResultsPort : public ResultsPort {
public:
    void ReportCurrents(int32_t, bool) override {}
    void ReportSourceLoad(int32_t, int32_t, bool) override {}
    void ReportFarFieldTable(int32_t, bool, bool, int32_t) override {}
    void ReportNearField(int32_t, bool, bool) override {}
    void ReportPatternAnalysis(int32_t, bool) override {}
    void ReportDescription() override {}
    int32_t nearFieldOptions() override { return 0; }
    bool checkListShown() override { return false; }
    int32_t shownCheckKind() override { return 0; }
    int32_t checkListKind() override { return 0; }
    void unloadCheckList() override {}
    void focusCheckList() override {}
    void ShowCheckList(const CheckListShow&) override {}
    double checkListTextWidth(const QString& text) override {
        return static_cast<double>(text.size());
    }
    bool virtSegListShown() override { return false; }
    void closeVirtSegList() override {}
};

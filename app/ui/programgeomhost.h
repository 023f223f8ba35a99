#pragma once

#include "geometry/geomports.h"

// The geometry tools' host in the running program: the undo store, the item windows, the general
// input dialog (one question per field), the list window, the calculation's geometry check and
// automatic segmentation, the ASCII wire import and the check-result list. The antenna view's
// panels are left alone with a log line while that view is not in this version.
class ProgramGeomHost : public GeomHostPort {
public:
    void WriteUndoTmp(const std::array<int32_t, 6>& record) override;
    void AddUndo(const QString& caption, bool rename, int32_t kind, int32_t sub,
                 const QString& callerPath) override;
    void ReopenObjWindows(int32_t mask1, int32_t mask2) override;
    bool VirtSegListOpen() override;
    void reshowVirtSegList() override;
    void UpdateViewDataPanel(int mode) override;
    void SelectWiresByMouseFromGrid() override;
    bool GetInputs(InputsRequest& request) override;
    void ShowList(const QStringList& lines, const std::vector<int32_t>& colors,
                  const QString& title) override;
    std::vector<GeomFinding> CheckGeometryFindings(int32_t limit) override;
    void AutoSegmentWires(int32_t mode, bool conservative, bool& unable, bool& changed,
                          bool keepEven) override;
    void ImportAsciiWires(bool replace, bool& hasMessages, QStringList& lines, bool& unitsChanged,
                          bool& cancel) override;
    void focusCheckList() override;
};

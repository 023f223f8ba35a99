#pragma once

#include <QString>

#include <cstdint>

// Report options that an automation request may clear for a sweep (bit 0 clear: the currents
// report leaves out charge densities); -1 at start and after every sweep.
int32_t& AutoReportOptions();

// What the report writer asks of the windows: the report's text window, the "please wait"
// notice and the far-field table range dialog. The program installs its windows; until then
// nothing is shown and the range dialog counts as cancelled.
class ReportWindowPort {
public:
    virtual ~ReportWindowPort() = default;
    // Opens the kind's text window with the text (or replaces the text of the open window); the
    // window keeps -kind as its tag for the comma-delimited layout. Kind 115 shows the sweep data
    // file instead of the text.
    virtual void ShowReportWindow(int32_t kind, bool delimited, const QString& text,
                                  int32_t longestLine) = 0;
    // Whether the window of that name ("frmTA", "frmCU") is open, and where it stands (twips).
    virtual bool reportWindowPos(const QString& windowName, int32_t& left, int32_t& top) = 0;
    // The main window's mouse pointer: busy or default.
    virtual void setBusyPointer(bool busy) = 0;
    // The range dialog of a 3-D far-field table: slice type "A" or "E", start and stop angles.
    virtual void GetTableRange(QString& sliceType, bool& cancelled, float& start, float& stop) = 0;
};
ReportWindowPort& reportWindows();
// Installs a port; the caller keeps ownership. nullptr restores the silent one.
void setReportWindowPort(ReportWindowPort* port);

// The slice range and type of a 3-D far-field table, kept for refreshing and sweeps.
struct FarFieldRangeState {
    QString SliceType = QStringLiteral("A");
    float RangeStart = 0.0f;
    float RangeStop = 0.0f;
    bool RangeSet = false;
};
FarFieldRangeState& farFieldRange();

// The port in use until the program installs its windows: nothing is shown, no window stands
// anywhere, the range dialog counts as cancelled. Tests derive their recording fakes from it.
class SilentReportWindowPort : public ReportWindowPort {
public:
    void ShowReportWindow(int32_t, bool, const QString&, int32_t) override {}
    bool reportWindowPos(const QString&, int32_t& left, int32_t& top) override {
        left = -1;
        top = -1;
        return false;
    }
    void setBusyPointer(bool) override {}
    void GetTableRange(QString&, bool& cancelled, float&, float&) override { cancelled = true; }
};

#pragma once

#include "state/reportstate.h"

#include "state/resultsport.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The one writer of the text reports: a growing buffer that the builders fill line by line, the
// report head, the two destinations (the kind's text window, or the sweep data file) and the
// layout helpers every builder shares. Every report exists in a fixed-column layout (numbers
// with the local decimal separator) and a comma-delimited one (texts in double quotes, numbers
// bare with ".").

// Report destinations: 0 the text window, 1 start the sweep data file, 2 or more append to it.
// The near-field report adds 4 for its wide format.
namespace reportdest {
inline constexpr int32_t Window = 0;
inline constexpr int32_t StartSweepFile = 1;
inline constexpr int32_t AppendSweepFile = 2;
}  // namespace reportdest

// The buffer shared by all builders (reports are built one at a time). text holds what has been
// written; capacity is the size the buffer is kept at (grown in steps of 32,768 characters).
struct ReportBufferState {
    QString text;
    int32_t nextPos = 1;      // 1-based position of the next character
    int32_t capacity = 0;     // characters
    int32_t longestLine = 0;  // longest line ended so far, without its line end
};
inline constexpr int32_t kReportBufferStep = 32768;

ReportBufferState& ReportBuffer();
// Empties the buffer and sizes it to capacity characters.
void ResetReportBuffer(int32_t capacity);
// The body: the written text without trailing blanks.
QString ReportBufferText();

// The title that the next report head carries instead of the description's (a selected recalled
// trace); empty for the description's own title.
QString& ReportTitleOverride();
void resetReportState();

// ---- Layout helpers --------------------------------------------------------------------------

// Appends text; with endLine also CR LF, and the longest line is raised to the text's length.
void AddReportLine(const QString& text, bool endLine);
// Makes the buffer at least estimate characters long before a large report; with notify and a
// grown buffer the "please wait" notice is shown (notified: a message window the caller closes
// through EndReportNotice).
void EnsureReportBuffer(int32_t estimate, const QString& windowName, bool notify, bool& grew,
                        bool& notified);
// Closes the message window when EnsureReportBuffer opened it and resets the mouse pointer.
void EndReportNotice(bool notified);

// The section head: title, frequency. Fixed layout: bit 0 of blankFlags an empty line before,
// bit 1 after; pad blanks before the title; extraLine under it when not empty.
void AddSectionHead(const QString& title, float frequencyMHz, bool delimited, int32_t blankFlags,
                    int32_t pad, const QString& extraLine);
// The head of a pattern slice; distance and the ground-wave height (angle) in metres.
void AddSliceHead(bool groundWave, const QString& plotType, float angle, bool bearing,
                  bool delimited, float distance, int32_t blankFlags, int32_t pad);

// Texts placed at columns counted from origin: align letter "L" starts a text at its column, "R"
// ends it there, "C" centres it; align gives one letter for all texts, or one per text (another
// letter keeps the previous text's offset). A text that would collide follows directly. Fewer
// positions than texts give "".
QString FixedColumnsRow(const QStringList& texts, const std::vector<int32_t>& positions,
                        const QString& align, int32_t origin);
// Quote modes of DelimitedRow.
namespace quotemode {
inline constexpr int32_t None = 0;
inline constexpr int32_t NonNumeric = 1;
inline constexpr int32_t All = 2;
inline constexpr int32_t FirstOnly = 3;
inline constexpr int32_t SecondOnly = 4;
}  // namespace quotemode
// Texts joined by commas, trimmed when asked, quoted by quoteMode (never escaped).
QString DelimitedRow(const QStringList& texts, int32_t quoteMode, bool trim, bool trailingComma);
QString FormatRow(const QStringList& texts, bool delimited, int32_t quoteMode,
                  const std::vector<int32_t>& positions, const QString& align, int32_t origin,
                  bool trailingComma);
// A label and its value: separator 0 " ", 1 " = ", 2 ": " in the fixed layout (any other: "").
QString LabelValueText(const QString& first, const QString& second, bool delimited,
                       int32_t separator, int32_t quoteMode);
QString QuoteText(const QString& text);
// The report head (four lines fixed, two delimited, each ending in CR LF); the marker "@@@@@!"
// stands for the description's title.
QString ReportHead(bool delimited, const QString& title, int32_t& longestLine);
// Opens the sweep data file (appending for destination 2, else created or truncated) and writes
// the report head of the description. Failures raise VBError (75 cannot open, 57 cannot write).
void StartSweepDataFile(const QString& path, int32_t destination, bool delimited);

// ---- The writer and its entries --------------------------------------------------------------

void WriteResultReport(int32_t kind, int32_t destination, bool delimited, bool nearFieldArg,
                       float rangeStart, float rangeStop, bool wiresOnly, bool dBuVDisplay);
void ReportCurrents(int32_t destination, bool delimited);
void ReportSourceLoad(int32_t kind, int32_t destination, bool delimited);
void ReportWireList();
void ReportFarFieldTable(int32_t destination, bool reuseRange, bool delimited, bool dBuVDisplay);
void ReportNearField(int32_t destination, bool nearFieldArg, bool delimited);
void ReportPatternAnalysis(int32_t destination, bool delimited);
void ReportDescription();
void ReportFreqSweep();

// The report builders behind the upkeep's results port (MakeResultText). The program's port,
// which also shows the list windows, derives from this one.
class ReportResultsPort : public ResultsPort {
public:
    void ReportCurrents(int32_t mode, bool commaDelimited) override;
    void ReportSourceLoad(int32_t kind, int32_t mode, bool commaDelimited) override;
    void ReportFarFieldTable(int32_t mode, bool refresh, bool commaDelimited,
                             int32_t extra) override;
    void ReportNearField(int32_t option, bool refresh, bool commaDelimited) override;
    void ReportPatternAnalysis(int32_t mode, bool commaDelimited) override;
    void ReportDescription() override;
    // The Cfg MiscFlags: bit 1 asks for the wide near-field format.
    int32_t nearFieldOptions() override;
};

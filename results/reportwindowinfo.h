#pragma once

#include <QString>

#include <cstdint>

// What the text window needs to know about a report kind: its window name (the placement key),
// the title it is shown under, whether the comma-delimited layout is offered and its help topic.
// Kind 1000 marks the viewer of the engine's printed output.
struct ReportWindowInfo {
    int32_t kind = 0;
    QString windowName;
    QString title;
    bool commaDelimOffered = false;
    int32_t helpTopic = 45;
};

inline constexpr int32_t kEngineOutputKind = 1000;

// True for the report kinds (by absolute value) 104..108, 114, 115, 118 and 1000.
bool IsReportWindow(int32_t tag);
// The row of a report kind (by absolute value); a free window (any other tag) gets help topic 45
// and an empty name.
ReportWindowInfo reportWindowInfo(int32_t tag);
// The kinds that have one program-wide window (1000 has none).
bool HasProgramWideWindow(int32_t kind);

// The longest line in characters; lines are the pieces between CR LF pairs (a lone LF does not
// end a line).
int32_t LongestLineLength(const QString& text);

// The window caption: the fixed title when not empty; else the file name with extension (or
// "Untitled") when file names are shown; else the program's name. The instance suffix follows.
QString EditorCaption(const QString& title, bool showFileName, const QString& fileSpec,
                      const QString& programName);

// Search flags of FindInText.
namespace findflag {
inline constexpr int32_t WholeWord = 2;
inline constexpr int32_t MatchCase = 4;
}  // namespace findflag
// The first match of what in text at or after from (0-based); -1 when none. A whole word has no
// word character (letter, digit, "_") directly before or after it.
int32_t FindInText(const QString& text, const QString& what, int32_t from, int32_t to,
                   int32_t flags);

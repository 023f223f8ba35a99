#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Reading the printed listing of a NEC-4 or NEC-5 engine (own or external) into the result
// tables of the calculation driver: source, load, segment current and charge tables, and the
// far-field, ground-wave or near-field section of the run.
//
// The listing is read strictly forward. Everything read is kept aside until the whole listing
// has been read; the result tables change only when every section asked for was read, so that a
// truncated or damaged listing never leaves half-new results behind.

// What the reader keeps between calls.
struct NecOutputState {
    // The listing's file name in GetNecFileFolder(): QXNOF ("NEC.OUT") or, for NEC-5 kind
    // engines, QXNOF5 ("NEC5.OUT").
    QString NecOutputFileName = QStringLiteral("NEC.OUT");
    // The first two lines, trimmed, of the last listing of an external NEC-5 engine.
    std::array<QString, 2> NEC5OutputIdLines;
};
NecOutputState& necOutputState();
void resetNecOutputState();

// Results of ReadNecOutputFile.
namespace necout {
inline constexpr int32_t Read = 1;         // every section asked for was read
inline constexpr int32_t EndOfFile = 0;    // the listing ended before a section was complete
inline constexpr int32_t OtherRun = -1;    // the listing was not written by this run
inline constexpr int32_t Unreadable = -2;  // missing, empty or damaged listing (see errText)
}  // namespace necout

// Reads the listing GetNecFileFolder() + NecOutputFileName. result: one of necout::. errText:
// for a listing that cannot be opened the quoted error text; for a damaged listing a quoted
// text naming the line; unchanged otherwise. Never raises.
void ReadNecOutputFile(int32_t& result, QString& errText);

// ---- Field splitting and numbers of the listing ----

// Fields 1..12 of a listing line (index 0 unused). Fields above the count keep what an earlier
// line left in them.
using OutFields = std::array<QString, 13>;

// Splits at blanks and before a "-" that starts a number run into the one before it (a "-"
// right after "E" or "D" belongs to an exponent). The first field is split once more: with
// splitAtE after its "E" (a charge at a segment end, "12E"), else after its fifth character
// (a five-digit segment number run into the next number). At most 12 fields.
void SplitOutFields(const QString& line, OutFields& fields, int32_t& count, bool splitAtE);
// The same without the second split of the first field.
void SplitOutFieldsPlain(const QString& line, OutFields& fields, int32_t& count);

// Whether the text is a number (either decimal separator).
bool IsNumberText(const QString& text);
// The number at the start of the text after leading blanks: sign, digits with one ".",
// exponent with E or D; 0 when there is none. Never fails.
double LeadingNumber(const QString& text);
// The whole text (blanks around it allowed) as a number with "."; false when it is none.
bool StrictNumber(const QString& text, double& value);
// The number after the first "=" up to the next blank; 0 when it is negative or no number.
float ValueAfterEquals(const QString& line);
// A field as a 32-bit value: "#" in the text or a text that is no number gives bad and 0;
// magnitudes above 1e33 become +-1e33 (clipped 1), below 1e-40 become 0 with zeroTiny, else
// +-1e-40 (clipped -1).
float ParseFieldNumber(const QString& text, bool leading, bool zeroTiny, bool& bad,
                       int32_t& clipped);

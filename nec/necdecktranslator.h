#pragma once

#include "common/varray.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class NecTextFile;
struct Description;
struct NecDeckJob;

// Writes descriptions as NEC card decks and reads NEC card decks into descriptions. Keeps no
// state between calls.
//
// Number texts of a deck: every real value is written short (at most 9 characters unless the
// value needs more), always with a decimal point so that the engines read it as a real number,
// and always with "." whatever the locale.
class NecDeckTranslator {
public:
    // ---- Deck number texts ----

    // text, or the short text of value rounded to a 32-bit float when text is empty, made into a
    // card number: a "." is added where there is none; a text with an exponent that is longer
    // than width (0 means 9) loses the padding zero of its exponent and then mantissa digits.
    // Raises error 6 for a value that no 32-bit float holds.
    static QString FormatDeckNumber(double value, const QString& text = QString(), int width = 9);
    static QString FormatDeckText(const QString& text, int width);
    // The values through FormatDeckNumber (width 9), joined by "," without blanks.
    static QString FormatDeckList(const std::vector<double>& values);

    // ---- Line ends and comments ----

    // Copies a file with bare LF line ends to destPath with CR LF line ends. A file whose first
    // LF follows a CR is left alone (converted false); a file without any LF is copied as it is.
    // Raises the file error when the source cannot be read or the copy cannot be written.
    static void ConvertUnixLineEnds(const QString& sourcePath, const QString& destPath,
                                    bool& converted);

    // The CM and CE cards at the head of a deck: the first non-empty comment becomes title (at
    // most 30 characters), the others the returned notes text. With file, reads from its current
    // position and leaves it open; else opens path (a missing file gives ""). firstCardPos: the
    // 1-based position of the first card that is not a comment (1 when there is none). The notes
    // are returned only when such a card follows them. Never raises.
    static QString ReadNecComments(const QString& path, NecTextFile* file, int64_t& firstCardPos,
                                   QString& title, int32_t& lineCounter);

    // Comment lines as notes: each line on its own line, a continuing line after one blank, an
    // empty line as a paragraph break.
    static QString JoinCommentLines(const QStringList& lines);

    // ---- Deck writer: layout, header and geometry ----

    // Writes the whole deck of job (prepared from the program's globals by WriteNecFile).
    static void WriteNecDeck(NecDeckJob& job);
    // The steps before the file is opened: counts, recording sources, far-away wire tags,
    // virtual-segment tags, the GE flag and the radial count.
    static void PrepareNecDeck(NecDeckJob& job);
    // The cards of the deck, in order, into job.lines.
    static void BuildNecDeckLines(NecDeckJob& job);
    static void SetVirtSegTags(NecDeckJob& job);
    static void WriteDeckHeader(NecDeckJob& job);
    static void WriteNTComments(NecDeckJob& job);
    // The notes text cut into pieces of about width characters (see the rules in the source).
    static QStringList SplitCommentLines(const QString& text, int width);
    static void WriteWireCards(NecDeckJob& job);
    static void WriteFarWire(NecDeckJob& job, int32_t tag, int32_t n, float factor);
    static void WriteInsulationCards(NecDeckJob& job);

    // ---- Deck writer: excitation, loads, networks and lines ----

    // Fills job.loadRecordSrcNo; returns the number of new recording sources.
    static int32_t AssignRecordingSources(NecDeckJob& job, bool planeWave);
    static void WriteRecordingSources(NecDeckJob& job, bool all);
    static void WriteSeriesLoads(NecDeckJob& job);
    static void WriteWireLossLoads(NecDeckJob& job);
    static void WriteFarWireLoads(NecDeckJob& job, int32_t tag, float r, bool nec5, int32_t count);
    static void WriteExcitation(NecDeckJob& job);
    static void WriteCurrentSourceNTs(NecDeckJob& job);
    static void WriteLosslessLines(NecDeckJob& job);
    static void WriteNetworkCards(NecDeckJob& job);
    // mnemonic, a blank, then "tag,segment," of port 1 and port 2 of item's ends; the port
    // numbered hostPort takes tag hostTag and segment k instead, and k then counts on.
    static QString WritePortPairs(const NecDeckJob& job, int type, int item, int32_t hostTag,
                                  int hostPort, int32_t& k, const QString& mnemonic);
    // The reciprocal of value (resistivity and conductivity, either way), 1E20 for a value
    // below 1E-20 in magnitude, never negative; a permeability not above 0 becomes 1.
    static void CondToWireLoss(float value, float permeability, float& reciprocal, float& permOut);
    // Whether a parallel load or a two-port end sits on the segment of load n; seg receives
    // that segment.
    static bool LoadSharesSegment(const Description& d, int n, int32_t& seg);

    // ---- Deck writer: frequency, ground and output requests ----

    static void WriteFrequencyCard(NecDeckJob& job);
    static void WriteGroundCard(NecDeckJob& job);
    static QString WriteRadialTail(int32_t radials, float radialDia, const VArray<float, 1>& coord);
    static QString WriteGNFileTail(const NecDeckJob& job, bool omit);
    static void WriteFarFieldGround(NecDeckJob& job);
    static void WriteOutputRequests(NecDeckJob& job);
    static void WriteNearFieldCards(NecDeckJob& job);
    static bool SecondMediumUsable(const NecDeckJob& job);
};

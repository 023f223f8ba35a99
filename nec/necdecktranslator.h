#pragma once

#include "common/varray.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class NecTextFile;
struct Description;
struct NecDeckMarkers;
struct NecDeckJob;
struct NecImportOptions;
struct NecImportStaged;
struct NecSegTables;
struct PhysConstants;
struct ZVal;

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
    //
    // A deck this program wrote is known by its header (an empty comment, then the run stamp
    // or an empty one): the header's own lines are no notes, the stand-ins they name go to
    // markers, and a note line the writer wrapped (it ends in the blank it was cut at) is
    // joined to the next again.
    static QString ReadNecComments(const QString& path, NecTextFile* file, int64_t& firstCardPos,
                                   QString& title, int32_t& lineCounter,
                                   NecDeckMarkers* markers = nullptr);

    // deck with notes in its comment cards in place of the notes it holds; every line that is no
    // comment stays byte for byte, and so do the title's comment and, in a deck of ours, its
    // header. False when no such deck reads back with this title and these notes (a deck of
    // comments alone, a title only a CE card holds, a character the deck's code page lacks). A
    // deck without a title gets newTitle above the notes, which would else read back as its title.
    static bool DeckWithNotes(const QByteArray& deck, const QString& notes, const QString& newTitle,
                              QByteArray& result);
    // The comment cards at the head of deck, as they stand (what DeckWithNotes writes anew): to
    // see whether someone wrote them since they were read.
    static QByteArray CommentHead(const QByteArray& deck);
    // A digest of the comment cards of the deck at path, as they stand where its link leads;
    // empty when it cannot be read.
    static QByteArray CommentHeadDigest(const QString& path);

    // Comment lines as notes: each line on its own line; with wrapped, a line ending in a blank
    // goes on in the next one, and one ending in two blanks, a word cut inside, goes on without
    // them.
    static QString JoinCommentLines(const QStringList& lines, bool wrapped = false);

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
    // The own values of the items the cards give only in part or at one frequency (lines, lossy
    // lines, transformers, L networks, split sources, insulation the engine kind has no card
    // for), one comment each, so that the deck opens as the same items.
    static void WriteItemComments(NecDeckJob& job);
    // The notes text cut into lines, and a line longer than width cut after a blank past width
    // + 1 characters, so that words are never cut; a cut piece keeps that blank at its end.
    static QStringList SplitCommentLines(const QString& text, int width);
    static void WriteWireCards(NecDeckJob& job);
    static void WriteFarWire(NecDeckJob& job, int32_t tag, int32_t n, float factor);
    static void WriteInsulationCards(NecDeckJob& job);
    // NEC-2 has no IS card: each insulated wire gets the distributed series load by which the
    // program's own run models its coating (LD 2, per metre).
    static void WriteInsulationLoads(NecDeckJob& job);
    // The coating of wire w as that load at freqMHz: resistance (ohm/m) and inductance (H/m).
    // false for a wire without insulation.
    static bool InsulationLoad(const Description& d, int w, double freqMHz, double& r, double& l);

    // ---- Deck writer: excitation, loads, networks and lines ----

    // Fills job.loadRecordSrcNo; returns the number of new recording sources.
    static int32_t AssignRecordingSources(NecDeckJob& job, bool planeWave);
    static void WriteRecordingSources(NecDeckJob& job, bool all);
    static void WriteSeriesLoads(NecDeckJob& job);
    // The LD card the deck gives series load j at freqMHz: its type (0 series RLC, 1 parallel
    // RLC, 4 R + j X, from the load's R + j X) and its values.
    static int SeriesLoadCard(const Description& d, int j, float freqMHz, std::array<float, 3>& v);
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

    // ---- Deck import: structure operations ----
    // They work on the wire tables of d and keep the import's segment table in step. A card that
    // would pass the segment table's limit is refused before anything changes.

    // Absolute number of the n-th segment of tag (tag 0: n itself); 0 when not found. With a
    // NEC-5 kind engine a negative n names the segment before the junction at segment -n.
    static int32_t FindTagSegment(int32_t tag, int32_t n, int32_t segCount,
                                  const VArray<int32_t, 2>& table, int32_t& position);
    // GA: n one-segment wires on an arc in the X-Z plane; done false (nothing added) for n < 1 or
    // a span of 360.0001 degrees or more. existingCount 0 makes the arc the whole wire list.
    static void GenerateArcWires(int32_t nWires, float arcRadius, float angle1, float angle2,
                                 float wireRadius, double degToRad, float snapTol,
                                 int32_t existingCount, Description& d, bool& done);
    // Rows of n new one-segment wires that follow the last registered wire.
    static void RegisterOneSegmentWires(int32_t nWires, int32_t tag, NecSegTables& seg);
    // GM and GR. result: 0 done, 1 first position not found, 2 last position not found, 3 the
    // copies would pass the segment limit (nothing changed for 1..3).
    static void MoveCopyStructure(int32_t tagIncrement, int32_t copies, Description& d,
                                  float snapTol, NecSegTables& seg, bool& partial, int32_t& result,
                                  float rotX, float rotY, float rotZ, float dx, float dy, float dz,
                                  int32_t tag1, int32_t seg1, int32_t tag2, int32_t seg2);
    // GX. planeCode digits: units X-Y, tens X-Z, hundreds Y-Z. rejected: a wire lies in or
    // crosses a plane (reflections already done stay); tooLarge: the copy would pass the limit.
    static void ReflectStructure(int32_t planeCode, int32_t tagIncrement, Description& d,
                                 NecSegTables& seg, bool& rejected, bool* tooLarge = nullptr);
    // axis 1 z, 2 y, 3 x.
    static void WiresClearOfPlane(int32_t first, int32_t last, int32_t axis,
                                  const VArray<float, 3>& ends, bool& clear);
    // GS: first 0 means all wires.
    static void ScaleWires(float factor, int32_t wireCount, VArray<float, 3>& ends,
                           VArray<float, 1>& dia, VArray<float, 2>& insul, int32_t first,
                           int32_t last);

    // ---- Deck import: helix cards ----

    // Rewrites a NEC-4/5 layout GH card (values 1..12) into the NEC-2 layout; status bits
    // 15 (not converted) with 0 (zero length) or 1 (zero or negative value), or without 15:
    // 0 wire radius taper dropped, 1 logarithmic spiral dropped.
    static void ConvertGHLayout(VArray<float, 1>& values, int32_t& status);
    // End points (wire 1..n, end 1..2, x y z as (c, e, w)) and diameters of a NEC-4/5 helix or
    // spiral. False, with nothing written, for input that has no helix (n < 1, no turns, a wire
    // radius not above 0, a logarithmic spiral from radius 0, or non-finite values).
    static bool GenerateSpiralHelix(float length, float radius1, float wireRadius1, int32_t n,
                                    float turns, float snapTol, VArray<double, 3>& ends,
                                    VArray<double, 1>& dias, float radius2, float wireRadius2,
                                    bool archimedean);
    // The NEC-2 layout helix (elliptical, tapered): points of n one-segment wires along +Z.
    // False for input without a helix (n < 1, no turn spacing and no length).
    static bool GenerateNec2Helix(float length, float radiusX1, int32_t n, float snapTol,
                                  VArray<double, 3>& ends, float spacing, float radiusX2,
                                  float radiusY1, float radiusY2);

    // ---- Deck import: segment positions ----

    // mode 0 as written, 1 as a junction (-|segment|), other as a segment (|segment|).
    // result 0 valid, -1 invalid, 1 not a place an object can stand (NEC-5 junction rules).
    static void CheckSegmentSpec(int32_t tag, int32_t segment, int32_t mode, int32_t segCount,
                                 const VArray<int32_t, 2>& table, int32_t& result);
    // The wire and absolute segment that a position names; false (and 0, 0) when it names no
    // segment of the structure, as a tag that no wire carries.
    static bool LocateSegmentSpec(int32_t tag, int32_t segment, int32_t mode, int32_t segCount,
                                  const VArray<int32_t, 2>& table, int32_t& wire, int32_t& absSeg);
    // Writes ObjPos fields 1 (wire) and 5 (absolute segment) of (type, end, item). A position
    // that names no row gives wire 0 and segment 0.
    static void PlaceObjectAtSegment(int32_t tag, int32_t segment, int32_t mode, int32_t segCount,
                                     const VArray<int32_t, 2>& table, VArray<float, 4>& objPos,
                                     int type, int item, int end, int32_t& wire);
    static void ResolveSegmentRange(int32_t tag, int32_t first, int32_t last, int32_t segCount,
                                    const VArray<int32_t, 2>& table, std::vector<int32_t>& wires,
                                    std::vector<int32_t>& segments, bool& valid, bool& partial);
    // The first call of an import (started false) cuts the sources to one row.
    static void AddImportedSource(bool& started, int32_t& index, const QString& letter,
                                  Description& d);
    static void LocateAbsSegment(int32_t wireCount, const VArray<int32_t, 1>& segs, int32_t absSeg,
                                 int32_t& wire, bool& isFirst, bool& isLast, bool& notFound);

    // ---- Deck import: loads and wire loss ----

    // 1 whole wires (listed), 2 the whole structure, 3 not whole wires.
    static int32_t FindLoadWireRange(const VArray<float, 1>& values, int32_t totalSegments,
                                     const NecSegTables& seg, const VArray<int32_t, 1>& wireSegs,
                                     std::vector<int32_t>& wires);
    // Series impedance of one segment of wire from its conductor loss: as nec2c computes its
    // LD 5, or for a NEC-4 or NEC-5 kind engine the outside library's FORZint.
    static void WireLossImpedance(int32_t wire, float conductivity, float permeability,
                                  int32_t wireCount, float freqMHz, double c,
                                  const VArray<float, 1>& dia, const VArray<float, 1>& length,
                                  const VArray<int32_t, 1>& segs, ZVal& z);

    // ---- Deck import ----

    // Translates the deck options.fileSpec into d (a working description) and staged. failed:
    // no valid wire card, or the deck cannot be read; d and staged are then untouched.
    static void ReadNecDeck(const NecImportOptions& options, const PhysConstants& c, bool& failed,
                            Description& d, NecImportStaged& staged);
};

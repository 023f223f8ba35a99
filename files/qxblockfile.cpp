/*
 * Writes the current description and its set-up records as a chain of typed blocks, and reads such
 * a file back. Writing works out the block lengths first, because they go into the headers, builds
 * the whole file in memory and then saves it. Reading checks the head and main record, fills a
 * working copy block by block and makes it current only after the last block has been parsed; a
 * rollback covers the preparation that follows. One state record keeps the Wires window values and
 * the engine found in a file between calls.
 */
#include "files/qxblockfile.h"

#include "common/binaryio.h"
#include "common/cp1252.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "files/descfilekinds.h"
#include "files/loadrollback.h"
#include "files/qxheader.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/enginerestrictions.h"
#include "model/loadvalueforms.h"
#include "model/plotangles.h"
#include "model/virtseglist.h"
#include "model/wiregauge.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/geomstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Type, length and revision, 32 bits each. The stored length includes these 12 bytes, so a block's
// start plus its length is the start of the next block.
constexpr int32_t kHeaderBytes = 12;
// The plane wave table counts from 1, so block 11 holds seven floats for it.
constexpr int32_t kPlaneWaveUpper = 7;
constexpr int32_t kExtPathWidth = 128;
// Virtual segments are negative wire entries. While a file is added, its entries are moved down by
// this amount to stand apart from those of the current description: -2 in the file becomes -1001
// until RenumberVirtSegRefs gives it a final number.
constexpr int32_t kVirtOffset = 999;
constexpr qsizetype kMinFileBytes = 28;

// Least bytes an item of each kind takes in its block: counts of the main record are checked
// against the file's size before any table is sized from them.
constexpr qsizetype kWireBytes = 56;
// Wire entry 4, position 4, amplitude and phase 8, type letter 1 and three blanks.
constexpr qsizetype kSourceBytes = 20;
constexpr qsizetype kLoadBytes = 20;
// Two ends with wire entry, position and stub code take 24 bytes, the five line values 20.
constexpr qsizetype kLineBytes = 44;
constexpr qsizetype kXfmrBytes = 24;
// Two ends take 16 bytes and the two branch values another 16. The RLC table is not counted, as a
// file may come without it.
constexpr qsizetype kLNetBytes = 32;
// Two ends take 16 bytes, the seven network values 28.
constexpr qsizetype kNetBytes = 44;
constexpr qsizetype kMediumBytes = 16;

// Outlives the single calls: a read leaves values here that a later snapshot writes out again.
BlockFileState g_state;

// Stands in while nothing is installed: the window counts as closed, which the log notes.
class UnsetWiresWindowQuery : public WiresWindowQuery {
public:
    bool wiresWindowShown() override {
        LogLine(QStringLiteral("*** Error: the Wires window query is not installed"));
        return false;
    }
    void GetGridPosition(int32_t& row, int32_t& column, int32_t& bookmark, bool& flag) override {
        row = column = bookmark = 0;
        flag = false;
    }
};
UnsetWiresWindowQuery g_unsetWindowQuery;
WiresWindowQuery* g_windowQuery = &g_unsetWindowQuery;

// A one-letter text as one byte; a text never given is a zero byte.
void putLetter(BinaryWriter& w, const QString& text) {
    if (text.isEmpty()) {
        w.putBytes(QByteArray(1, '\0'));
    } else {
        w.putBytes(QByteArray(1, charToCp1252(text.at(0))));
    }
}

// Undoes putLetter, so a letter that was never given comes back as an empty text and stays
// distinct from a blank.
QString getLetter(BinaryReader& r) {
    const QByteArray b = r.getBytes(1);
    return b.at(0) == '\0' ? QString() : fromCp1252(b);
}

// Fills up the letter tables. The blanks follow the whole table, not the single letter: two
// sources have rows 0 to 2, so three letters are followed by nine blanks.
void putBlanks(BinaryWriter& w, qsizetype n) {
    w.putBytes(QByteArray(n, ' '));
}

// The length must be known before the body is written. It comes from CalcExpectedBlockLengths, and
// the check after the block compares it with what was really put out.
void putHead(BinaryWriter& w, int32_t type, int32_t length, int32_t revision) {
    w.putInt32(type);
    w.putInt32(length);
    w.putInt32(revision);
}

// ObjPos keeps wire numbers as floats, while the file holds them as 32-bit integers.
int32_t wireEntry(const Description& d, int t, int end, int item) {
    return CLng(d.ObjPos(t, objfield::Wire, end, item));
}

bool sameLetter(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The three sweep paths as block 5 stores them: trimmed, bare names for files directly in their
// folder. Order: frequency file, plot file, data file.
std::array<QByteArray, 3> sweepPathBytes() {
    // Serves both the length calculation and the writing of block 5. The two agree as long as the
    // sweep paths and the folders stay the same between the calls.
    const CalcState& cs = calcState();
    auto form = [](const QString& path, const QString& folder) {
        return pathToCp1252(StripDefaultFolder(path.trimmed(), folder).trimmed());
    };
    return {form(cs.SweepFreqFileName, fileState().TextFileFolder),
            form(cs.SweepPlotFileName, DescFolder()), form(cs.SweepDataFileName, OutputFolder())};
}

// A damaged file: the read stops and the description stays as it was.
[[noreturn]] void damaged(const QString& what) {
    throw VBError(vberr::InputPastEnd, what);
}

// The limit is the number of rows made ready for the file's items. A block may hold fewer rows
// than the main record names, but more would run past the tables.
void checkCount(int32_t n, int32_t limit, const char* what) {
    if (n < 0 || n > limit) {
        damaged(
            QStringLiteral("%1 count %2 does not fit the file").arg(QLatin1String(what)).arg(n));
    }
}

// Rows needed from a block: its row count times the bytes a row takes must fit in what is left.
void needRows(const BinaryReader& r, qsizetype rows, qsizetype bytesPerRow) {
    // The product is formed in qsizetype, so a large 32-bit count does not wrap on a 64-bit build
    // before it is compared.
    if (rows < 0 || rows * bytesPerRow > r.remaining()) {
        damaged(QStringLiteral("Block rows run past the block's end"));
    }
}

// A counted path, bounded by the block.
QString getCountedPath(BinaryReader& r) {
    const int32_t n = r.getInt32();
    // Tested before the bytes are taken, so a damaged length is reported as such and not used as a
    // size.
    if (n < 0 || n > r.remaining()) {
        damaged(QStringLiteral("Text length %1 does not fit in the block").arg(n));
    }
    return n == 0 ? QString() : pathFromCp1252(r.getBytes(n));
}

// Turns a stored name back into a full path. A bare name, as sweepPathBytes writes it for a file
// directly in its folder, gets that folder again.
QString GetLenString(BinaryReader& r, const QString& folder) {
    const QString text = getCountedPath(r);
    return text.isEmpty() ? text : ResolveStoredPath(text, folder);
}

// Wire and position entries of both ends of rows 0..n (end fastest); rows 1..n are placed at
// base + i. Stub ends (code in field 6, wire entry 0) keep the wire entry 0.
struct PortEntries {
    // With two ends, the entry of row i and end e has index 2 * i + e - 1, so row 3, end 2 is
    // element 7. Row 0 is included, although the callers place rows from 1 up.
    std::vector<int32_t> wire;
    std::vector<float> pos;
};
PortEntries readEntries(BinaryReader& r, int32_t n, int ends) {
    const qsizetype m = static_cast<qsizetype>(n) + 1;
    // A wire entry and a position take 8 bytes together. Three items with two ends are 4 rows and
    // 8 entries, so 64 bytes must be left.
    needRows(r, m * ends, 8);
    PortEntries e;
    e.wire.resize(static_cast<std::size_t>(m * ends));
    e.pos.resize(static_cast<std::size_t>(m * ends));
    // The wire entries of all rows come first and the positions after them, the order
    // putPortEntries writes.
    for (auto& w : e.wire) {
        w = r.getInt32();
    }
    for (auto& p : e.pos) {
        p = r.getFloat();
    }
    return e;
}

// Holds the values of block 5 until the rest of the file has been parsed, so a later damaged block
// leaves the current sweep untouched. The read flag tells a block with zeros from a missing one.
struct SweepSetup {
    bool read = false;
    int32_t options = 0;
    float start = 0;
    float stop = 0;
    float step = 0;
    QString freqFile;
    QString plotFile;
    QString dataFile;
};

// The same kind of holding place for block 20. Its default values are what a closed window gives
// in the writer.
struct WiresWindowBlock {
    bool read = false;
    int32_t row = 0;
    int32_t column = 0;
    int32_t bookmark = 0;
    bool flag = false;
    bool taper = false;
    std::array<int32_t, 16> carried16{};
    std::array<int32_t, 2> carried2{};
};

// A block 20 body at the reader's position. The wire statuses go to rows 1..n of wireStatus as
// far as the table reaches.
void readWiresWindowBody(BinaryReader& r, int32_t revision, int32_t fileWires,
                         VArray<int32_t, 1>& wireStatus, WiresWindowBlock& out, int32_t& engine,
                         QString& extPath) {
    // The fields follow in the order BuildBlockFileBytes writes them for block 20, without padding
    // after the 16-bit flag.
    out.row = r.getInt32();
    out.column = r.getInt32();
    out.bookmark = r.getInt32();
    out.flag = r.getInt16() != 0;
    // Bit 0 alone is the taper marker; the writer stores 1 or 0 here.
    out.taper = (r.getInt32() & 1) != 0;
    needRows(r, fileWires, 4);
    for (int w = 1; w <= fileWires; ++w) {
        // The number is taken from the file even when the table has no such row. Skipping the read
        // would shift the fields that follow.
        const int32_t s = r.getInt32();
        if (wireStatus.inBounds(w)) {
            wireStatus(w) = s;
        }
    }
    for (auto& v : out.carried16) {
        v = r.getInt32();
    }
    for (auto& v : out.carried2) {
        v = r.getInt32();
    }
    // A block of revision 0 ends before the engine fields. An engine of -1 with an empty path says
    // that none was stored.
    if (revision <= 0) {
        engine = -1;
        extPath.clear();
    } else {
        engine = r.getInt32();
        QString p = fromCp1252(r.getBytes(kExtPathWidth));
        // The field is filled up with blanks to its fixed width, and these are taken off again.
        while (p.endsWith(QLatin1Char(' '))) {
            p.chop(1);
        }
        extPath = p;
    }
    // Set last, so a body that raises halfway does not count as read.
    out.read = true;
}

void keepWiresWindow(const WiresWindowBlock& b) {
    QXBlockFile::KeepWiresGridState(b.row, b.column, b.bookmark, b.flag);
    // The one flag the tapering tool sets and the Wires grid colours by.
    geomState().TaperMarker = b.taper;
    // These numbers are not used here: they are kept so that the next snapshot can write them back
    // unchanged.
    g_state.Carried16 = b.carried16;
    g_state.Carried2 = b.carried2;
}

// The caller makes sure that 12 bytes are left at pos. The length comes back exactly as stored,
// perhaps 0 or negative, which is why the walks over the blocks take at least kHeaderBytes.
FileBlockHeader headAt(const QByteArray& bytes, qsizetype pos) {
    BinaryReader r(bytes, pos);
    FileBlockHeader h;
    h.type = r.getInt32();
    h.length = r.getInt32();
    h.revision = r.getInt32();
    return h;
}

// The accepted types run from 4 to 102 and so fit the table of 129 marks that ReadBlockFile
// indexes by type. A new type must stay below that size.
bool knownType(int32_t t) {
    return t == 4 || t == 5 || (t >= 10 && t <= 17) || t == 20 || t == 21 || t == 101 || t == 102;
}

int32_t openErrorOf(const QFile& f) {
    return f.exists() ? vberr::PathFileAccess : vberr::FileNotFound;
}

}  // namespace

BlockFileState& blockFileState() {
    return g_state;
}

void resetBlockFileState() {
    g_state = BlockFileState{};
}

WiresWindowQuery& wiresWindowQuery() {
    return *g_windowQuery;
}

void setWiresWindowQuery(WiresWindowQuery* query) {
    g_windowQuery = query ? query : &g_unsetWindowQuery;
}

// ---- Small helpers -----------------------------------------------------------------------------

int32_t QXBlockFile::MapAddedWireNumber(int32_t wire, int32_t baseWires, int32_t virtOffset) {
    // With 10 wires present, wire 3 of the added file becomes 13, and with an offset of 999 the
    // virtual segment -2 becomes -1001. Entry 0 counts as a wire number here and turns into
    // baseWires, so the reader has to set stub ends back to 0. A base and offset of 0 change
    // nothing.
    return wire >= 0 ? wire + baseWires : wire - virtOffset;
}

void QXBlockFile::KeepWiresGridState(int32_t row, int32_t column, int32_t bookmark,
                                     bool windowFlag) {
    // GetWiresGridState finds these values by their place, so the order row, column, bookmark,
    // flag must stay.
    g_state.WiresGridState = {VVariant(row), VVariant(column), VVariant(bookmark),
                              VVariant(windowFlag)};
}

void QXBlockFile::GetWiresGridState(int32_t& row, int32_t& column, int32_t& bookmark,
                                    bool& windowFlag) {
    const QList<VVariant>& s = g_state.WiresGridState;
    // With nothing kept, the position is 0 and windowFlag is left as the caller set it. The flag
    // is assigned just when a fourth value is there.
    if (s.size() < 3) {
        row = column = bookmark = 0;
        return;
    }
    row = static_cast<int32_t>(s[0].toDouble());
    column = static_cast<int32_t>(s[1].toDouble());
    bookmark = static_cast<int32_t>(s[2].toDouble());
    if (s.size() > 3) {
        windowFlag = s[3].toDouble() != 0.0;
    }
}

// Runs op until it returns 0 and answers the number of the try that worked, or 0 when none did.
// With three tries and lastTryRaises, the first two failures are logged and the third is thrown.
int32_t QXBlockFile::FileOpWithRetry(const QString& path, bool write,
                                     const std::function<int32_t(QString&)>& op, bool lastTryRaises,
                                     int32_t tries) {
    for (int32_t t = 1; t <= tries; ++t) {
        QString errText;
        const int32_t err = op(errText);
        if (err == 0) {
            return t;
        }
        // Thrown before the log lines below, so reporting the last failure is left to the caller.
        if (t == tries && lastTryRaises) {
            throw VBError(err, errText);
        }
        LogLine(QStringLiteral("** Error ") +
                (write ? QStringLiteral("writing") : QStringLiteral("opening")) +
                QStringLiteral(" ") + path + QStringLiteral(" (") + QString::number(t) +
                QStringLiteral(")"));
        LogLine(FileErrorPathText(err, path, errText));
    }
    return 0;
}

// ---- Writer ------------------------------------------------------------------------------------

void QXBlockFile::CalcExpectedBlockLengths(int32_t mode, int32_t& total, bool tagGiven,
                                           const QString& note) {
    // The table is indexed by block type, and a block that will not be written keeps 0, so the sum
    // at the end is the size of the file. The numbers mirror the layout in BuildBlockFileBytes: a
    // field added there must be counted here too, or the header carries a wrong length and the
    // reader looks for the next block in the wrong place.
    m_expected.fill(0);
    const Description& d = curDesc();
    const DescRec& r = d.DescRecord;
    // The header and five 32-bit numbers make the 32 bytes around the note. The note is measured
    // in its Windows-1252 form, the one that is written.
    m_expected[1] = static_cast<int32_t>(toCp1252(note).size()) + 32;
    // Header 12 and size word 4 leave 603 bytes for the packed record.
    m_expected[2] = 619;
    // Header 12, two tables of nine floats 72, point count 4 and four letters.
    m_expected[4] = 92;
    int32_t paths = 0;
    for (const QByteArray& p : sweepPathBytes()) {
        paths += static_cast<int32_t>(p.size());
    }
    // Header 12, options 4, three frequencies 12 and the lengths of the three paths 12.
    m_expected[5] = 40 + paths;
    // A wire takes 24 bytes for its ends, 4 each for diameter, gauge and segments, 12 for
    // insulation and 8 for loss. The fixed 20 are header, count and flag word, so ten wires make
    // 580 bytes.
    m_expected[10] = 20 + 48 * r.NWires + 8 * r.NWires;
    // Row 0 is written too, hence one row more than there are sources. Two sources give 60 bytes
    // of rows, 20 for header, count and source kind, and 28 for the plane wave: 108 in all.
    m_expected[11] = 20 * (r.NSources + 1) + 20 + 4 * kPlaneWaveUpper;
    if (r.NLoads > 0) {
        const int32_t m = r.NLoads + 1;
        // The fixed 24 bytes include the counts of the RLC and Laplace tables, which are written
        // even when those tables are absent. Two loads of type R take 60 + 24 + 60 = 144 bytes.
        m_expected[12] = 20 * m + 24;
        if (sameLetter(r.LoadTypeLetter.text(), "R")) {
            m_expected[12] += 20 * m;
        }
        if (sameLetter(r.LoadTypeLetter.text(), "L")) {
            m_expected[12] += 48 * m;
        }
    }
    if (r.NTLines > 0) {
        m_expected[13] = 44 * (r.NTLines + 1) + 16;
    }
    if (r.NXfmrs > 0) {
        m_expected[15] = 24 * (r.NXfmrs + 1) + 16;
    }
    if (r.NLNets > 0) {
        // The RLC count is among the fixed 20 bytes. An RLC row adds eight floats, two letters and
        // two blanks, which makes 36.
        m_expected[17] = 32 * (r.NLNets + 1) + 20;
        if (sameLetter(r.LNetTypeLetter.text(), "R")) {
            m_expected[17] += 36 * (r.NLNets + 1);
        }
    }
    if (r.NNets > 0) {
        m_expected[16] = 44 * (r.NNets + 1) + 16;
    }
    if (r.NMedia > 0) {
        m_expected[14] = 16 * (r.NMedia + 1) + 16;
    }
    if (mode == kBlockSnapshot) {
        // Besides 4 bytes for each wire's status: header 12, grid position 12, flag 2, taper
        // marker 4, carried numbers 72, engine 4 and path 128.
        m_expected[20] = 4 * r.NWires + 234;
        if (tagGiven) {
            m_expected[21] = 40;
        }
    }
    DescArrayTools tools;
    int32_t body = 0;
    int32_t revision = 0;
    // Called without a writer, these two only measure. They answer the length of the body, so the
    // header is added here.
    tools.ProgInfoBlockBody(startValues().PgmName, false, nullptr, body, revision, QString(),
                            QString());
    m_expected[101] = body + kHeaderBytes;
    tools.WriteEngineBlock(nullptr, false, true, body);
    m_expected[102] = body + kHeaderBytes;
    total = 0;
    for (int32_t e : m_expected) {
        total += e;
    }
}

// Takes its data from the current records, not from a parameter; fileName serves the length
// message alone. The blocks for loads, lines, transformers, networks and media are left out when
// their count is 0, and blocks 20 and 21 belong to snapshots. The call also changes the current
// description, which receives the version of the writing program.
QByteArray QXBlockFile::BuildBlockFileBytes(int32_t mode,
                                            const std::optional<SnapshotTagValues>& tag,
                                            const QString& note, const QString& fileName) {
    const bool tagGiven = tag.has_value();
    int32_t total = 0;
    CalcExpectedBlockLengths(mode, total, tagGiven, note);
    const bool logBlocks = mode == kBlockSnapshot;

    Description& d = curDesc();
    DescRec& r = d.DescRecord;
    BinaryWriter w;
    qsizetype blockStart = 0;
    // Must follow the last byte of each block, because it also moves blockStart on. Without the
    // call, the next block would seem too long by the size of this one. A wrong length is logged
    // for snapshots and does not stop the write.
    auto check = [&](int32_t type) {
        const qsizetype actual = w.size() - blockStart;
        const int32_t expected = m_expected[static_cast<std::size_t>(type)];
        if (actual != expected && logBlocks) {
            LogLine(QStringLiteral("** Block %1 written length incorrect: act/correct = %2/%3")
                        .arg(type)
                        .arg(actual)
                        .arg(expected));
        }
        blockStart = w.size();
    };

    // Block 1: the head.
    const QByteArray noteBytes = [&] {
        // The name holds for this one conversion and ends with the inner scope, before other texts
        // are written.
        const Cp1252Field field(QStringLiteral("the note"));
        return toCp1252(note);
    }();
    putHead(w, blocktype::Head, m_expected[1], 0);
    w.putInt32(0);
    w.putInt32(mode);
    w.putInt32(1);
    r.WriterVersion = GetVersionCode();
    w.putInt32(r.WriterVersion);
    w.putInt32(static_cast<int32_t>(noteBytes.size()));
    w.putBytes(noteBytes);
    check(blocktype::Head);

    // Block 2: the main record.
    putHead(w, blocktype::Record, 619, 0);
    // The reader steps over this size word and takes the fixed packed size.
    w.putInt32(kDescRecPackedSize);
    w.putBytes(packDescRecord(r));
    check(blocktype::Record);

    // Block 4: the near-field set-up; tables with their first index fastest.
    const NearFieldState& nf = nearFieldState();
    auto putTable3x3 = [&](const VArray<float, 2>& t) {
        for (int j = 1; j <= 3; ++j) {
            for (int i = 1; i <= 3; ++i) {
                // An entry outside the table is written as 0, so the block keeps its fixed length
                // when a table has not been sized.
                w.putFloat(t.inBounds(i, j) ? t(i, j) : 0.0f);
            }
        }
    };
    // Revision 1 tells the reader that the line set-up follows the grid letters.
    putHead(w, blocktype::NearField, 92, 1);
    putTable3x3(nf.NFRange);
    putLetter(w, nf.setup.GridFieldKind);
    putLetter(w, nf.setup.GridCoordLetter);
    putTable3x3(nf.NFLineRange);
    w.putInt32(nf.setup.LinePointCount);
    putLetter(w, nf.setup.LineFieldKind);
    putLetter(w, nf.setup.ModeLetter);
    check(blocktype::NearField);

    // Block 5: the sweep set-up, saved switched off in a description file; a snapshot keeps it
    // as it is, so that an undo and the restore after a crash bring back a sweep that was on.
    const CalcState& cs = calcState();
    putHead(w, blocktype::Sweep, m_expected[5], 0);
    // Bit 0 is the on switch: options of 5 go into a description file as 4, and the other bits are
    // kept.
    w.putInt32(mode == kBlockSnapshot ? cs.SweepOptions : cs.SweepOptions & ~1);
    w.putFloat(cs.SweepStartMHz);
    w.putFloat(cs.SweepStopMHz);
    w.putFloat(cs.SweepStepMHz);
    for (const QByteArray& p : sweepPathBytes()) {
        w.putInt32(static_cast<int32_t>(p.size()));
        w.putBytes(p);
    }
    check(blocktype::Sweep);

    // Block 10: the wires.
    const int32_t nW = r.NWires;
    putHead(w, blocktype::Wires, m_expected[10], 0);
    w.putInt32(nW);
    w.putInt32(1);  // the wire-loss table follows
    // The tables stand one after the other, not wire by wire. CheckBlockFileForEngine counts on 36
    // bytes for each wire before the insulation, so the order of the first four tables matters
    // outside the reader too.
    for (int i = 1; i <= nW; ++i) {
        for (int e = 1; e <= 2; ++e) {
            for (int k = 1; k <= 3; ++k) {
                w.putFloat(d.WireEnds(k, e, i));
            }
        }
    }
    for (int i = 1; i <= nW; ++i) {
        w.putFloat(d.WireDia(i));
    }
    for (int i = 1; i <= nW; ++i) {
        w.putInt32(d.WireGauge(i));
    }
    for (int i = 1; i <= nW; ++i) {
        w.putInt32(d.WireSegs(i));
    }
    for (int i = 1; i <= nW; ++i) {
        for (int k = 1; k <= 3; ++k) {
            w.putFloat(d.WireInsul(k, i));
        }
    }
    for (int i = 1; i <= nW; ++i) {
        for (int k = 1; k <= 2; ++k) {
            w.putFloat(d.WireLossData(k, i));
        }
    }
    check(blocktype::Wires);

    // Block 11: sources and the plane wave.
    const int32_t nS = r.NSources;
    putHead(w, blocktype::Sources, m_expected[11], 0);
    w.putInt32(nS);
    // Row 0 holds no source, yet it is part of the format. The reader steps over it, and leaving
    // it out would shift every table of the block.
    for (int i = 0; i <= nS; ++i) {
        w.putInt32(wireEntry(d, objtype::Source, 1, i));
    }
    for (int i = 0; i <= nS; ++i) {
        w.putFloat(d.ObjPos(objtype::Source, objfield::PosPct, 1, i));
    }
    for (int i = 0; i <= nS; ++i) {
        w.putFloat(d.SrcValue(i).Amp);
        w.putFloat(d.SrcValue(i).Phase);
    }
    for (int i = 0; i <= nS; ++i) {
        putLetter(w, d.SrcType(i));
    }
    putBlanks(w, 3 * (static_cast<qsizetype>(nS) + 1));
    w.putInt32(d.SourceKind);
    for (int k = 1; k <= kPlaneWaveUpper; ++k) {
        // A plane wave table that is shorter, or not there, is filled up with zeros to seven
        // values.
        w.putFloat(d.PlaneWave.inBounds(k) ? d.PlaneWave(k) : 0.0f);
    }
    check(blocktype::Sources);

    // Writes the wire entries of rows 0 to n and then their positions, with the end running
    // fastest. This is the order readEntries expects, where row 1 of an item with two ends takes
    // elements 2 and 3.
    auto putPortEntries = [&](int t, int n, int ends) {
        for (int i = 0; i <= n; ++i) {
            for (int e = 1; e <= ends; ++e) {
                w.putInt32(wireEntry(d, t, e, i));
            }
        }
        for (int i = 0; i <= n; ++i) {
            for (int e = 1; e <= ends; ++e) {
                w.putFloat(d.ObjPos(t, objfield::PosPct, e, i));
            }
        }
    };

    // Block 12: loads.
    if (r.NLoads != 0) {
        const int32_t n = r.NLoads;
        const QString type = r.LoadTypeLetter.text();
        // The type letter chooses the extra table, so at most one of the two counts is not 0. For
        // another type both are written as 0 and the block ends with them.
        const int32_t rc = sameLetter(type, "R") ? n : 0;
        const int32_t pc = sameLetter(type, "L") ? n : 0;
        putHead(w, blocktype::Loads, m_expected[12], 0);
        w.putInt32(n);
        putPortEntries(objtype::Load, n, 1);
        for (int i = 0; i <= n; ++i) {
            w.putFloat(d.LoadZ(i).R);
            w.putFloat(d.LoadZ(i).X);
        }
        for (int i = 0; i <= n; ++i) {
            const QString c = d.LoadConn(i);
            // An empty connection goes out as a blank instead of the zero byte of putLetter; the
            // reader trims it back to an empty text.
            putLetter(w, c.isEmpty() ? QStringLiteral(" ") : c);
        }
        putBlanks(w, 3 * (static_cast<qsizetype>(n) + 1));
        w.putInt32(rc);
        if (rc > 0) {
            for (int i = 0; i <= n; ++i) {
                for (int k = 1; k <= 4; ++k) {
                    w.putFloat(d.LoadRLC(k, i));
                }
            }
            for (int i = 0; i <= n; ++i) {
                putLetter(w, d.LoadRLCType(i));
            }
            putBlanks(w, 3 * (static_cast<qsizetype>(rc) + 1));
        }
        w.putInt32(pc);
        if (pc > 0) {
            for (int i = 0; i <= n; ++i) {
                // Twelve floats for each load, the two coefficient sets side by side for each
                // power: 48 bytes a row.
                for (int p = 0; p <= 5; ++p) {
                    for (int k = 1; k <= 2; ++k) {
                        w.putFloat(d.LoadLaplace(k, p, i));
                    }
                }
            }
        }
        check(blocktype::Loads);
    }

    // Block 13: transmission lines.
    if (r.NTLines != 0) {
        const int32_t n = r.NTLines;
        putHead(w, blocktype::TLines, m_expected[13], 0);
        w.putInt32(n);
        putPortEntries(objtype::TLine, n, 2);
        // The stub codes have a table of their own after the positions. They tell a stub end from
        // an end on a wire, which the wire entry 0 alone does not.
        for (int i = 0; i <= n; ++i) {
            for (int e = 1; e <= 2; ++e) {
                w.putInt32(CLng(d.ObjPos(objtype::TLine, objfield::Stub, e, i)));
            }
        }
        for (int i = 0; i <= n; ++i) {
            for (int k = 1; k <= 5; ++k) {
                w.putFloat(d.TLData(k, i));
            }
        }
        check(blocktype::TLines);
    }

    // Block 15: transformers.
    if (r.NXfmrs != 0) {
        const int32_t n = r.NXfmrs;
        putHead(w, blocktype::Xfmrs, m_expected[15], 0);
        w.putInt32(n);
        putPortEntries(objtype::Xfmr, n, 2);
        for (int i = 0; i <= n; ++i) {
            for (int k = 1; k <= 2; ++k) {
                w.putFloat(d.XfmrData(k, i));
            }
        }
        check(blocktype::Xfmrs);
    }

    // Block 17: L networks.
    if (r.NLNets != 0) {
        const int32_t n = r.NLNets;
        const int32_t rc = sameLetter(r.LNetTypeLetter.text(), "R") ? n : 0;
        putHead(w, blocktype::LNets, m_expected[17], 0);
        w.putInt32(n);
        putPortEntries(objtype::LNet, n, 2);
        for (int i = 0; i <= n; ++i) {
            for (int b = 1; b <= 2; ++b) {
                w.putFloat(d.LNetZ(b, i).R);
                w.putFloat(d.LNetZ(b, i).X);
            }
        }
        // Written even when it is 0, because the reader expects a count after the branch values
        // before it decides whether a table follows.
        w.putInt32(rc);
        if (rc > 0) {
            for (int i = 0; i <= n; ++i) {
                for (int b = 1; b <= 2; ++b) {
                    for (int k = 1; k <= 4; ++k) {
                        w.putFloat(d.LNetRLC(b, k, i));
                    }
                }
            }
            for (int i = 0; i <= n; ++i) {
                for (int b = 1; b <= 2; ++b) {
                    putLetter(w, d.LNetRLCType(b, i));
                }
            }
            // Two letters a row need just two blanks to fill up 4 bytes.
            putBlanks(w, 2 * (static_cast<qsizetype>(rc) + 1));
        }
        check(blocktype::LNets);
    }

    // Block 16: networks.
    if (r.NNets != 0) {
        const int32_t n = r.NNets;
        putHead(w, blocktype::Nets, m_expected[16], 0);
        w.putInt32(n);
        putPortEntries(objtype::Net, n, 2);
        for (int i = 0; i <= n; ++i) {
            for (int k = 1; k <= 7; ++k) {
                w.putFloat(d.NetY(k, i));
            }
        }
        check(blocktype::Nets);
    }

    // Block 14: ground media, each table whole.
    if (r.NMedia != 0) {
        const int32_t n = r.NMedia;
        putHead(w, blocktype::Media, m_expected[14], 0);
        w.putInt32(n);
        // Two media give four tables of three floats, 48 bytes after the count.
        for (const VArray<float, 1>* t : {&d.MedCond, &d.MedDielC, &d.MedCoord, &d.MedHeight}) {
            for (int i = 0; i <= n; ++i) {
                w.putFloat((*t)(i));
            }
        }
        check(blocktype::Media);
    }

    // These two blocks are written whole by the tools, header included, so no putHead stands
    // before them. Their expected lengths count the 12 header bytes for the same reason.
    DescArrayTools tools;
    tools.WriteProgInfoBlock(w, startValues().PgmName, blocktype::ProgInfo, true, QString(),
                             QString());
    check(blocktype::ProgInfo);
    int32_t engineBody = 0;
    tools.WriteEngineBlock(&w, true, true, engineBody);
    check(blocktype::Engine);

    if (logBlocks) {
        int32_t row = 0;
        int32_t column = 0;
        int32_t bookmark = 0;
        bool flag = false;
        WiresWindowQuery& q = wiresWindowQuery();
        // The grid is asked just while the window is open; otherwise the position goes out as
        // zeros with the flag off.
        if (q.wiresWindowShown()) {
            q.GetGridPosition(row, column, bookmark, flag);
        }
        putHead(w, blocktype::WiresWindow, m_expected[20], 1);
        w.putInt32(row);
        w.putInt32(column);
        w.putInt32(bookmark);
        // Visual Basic stores True as -1. The reader takes any value other than 0 as set.
        w.putInt16(flag ? -1 : 0);
        w.putInt32(geomState().TaperMarker ? 1 : 0);
        for (int i = 1; i <= nW; ++i) {
            w.putInt32(d.WireStatus(i));
        }
        // Whatever the last block 20 brought in goes out again unchanged, so these numbers survive
        // a chain of snapshots.
        for (int32_t v : g_state.Carried16) {
            w.putInt32(v);
        }
        for (int32_t v : g_state.Carried2) {
            w.putInt32(v);
        }
        const int32_t engine = engineState().CurCEType;
        w.putInt32(engine);
        // The two external engines alone have a path. For another engine the field is written
        // empty at its full width, so the block's length does not depend on the engine.
        const QString ext = (engine == cetype::ExtNEC42 || engine == cetype::ExtNEC5)
                                ? tools.ExtNECPath(engine)
                                : QString();
        {
            const Cp1252Field field(QStringLiteral("the engine's path"));
            w.putFixedText(ext, kExtPathWidth);
        }
        check(blocktype::WiresWindow);
        if (tagGiven) {
            putHead(w, blocktype::SnapshotTag, 40, 0);
            // The count and the six values explain the length of 40: 12 + 4 + 24. ReadSnapshotTag
            // refuses a tag whose length and count do not agree in this way.
            w.putInt32(6);
            for (int32_t v : *tag) {
                w.putInt32(v);
            }
            check(blocktype::SnapshotTag);
        }
    }

    // Compared in both modes, unlike the single blocks. The bytes are returned all the same, so
    // the log line is the one sign of a layout that no longer matches the length calculation.
    if (w.size() != total) {
        LogLine(QStringLiteral("** ") + GetFileName(fileName) +
                QStringLiteral(" is incorrect length: act/correct = ") + QString::number(w.size()) +
                QStringLiteral("/") + QString::number(total));
    }
    return w.bytes();
}

namespace {

QString& lastWriteError() {
    // A later successful write does not clear the text, so it says something only after
    // WriteBlockFile has returned a number other than 0.
    static QString text;
    return text;
}

}  // namespace

QString QXBlockFile::LastWriteError() {
    return lastWriteError();
}

// Returns 0 or an error number, with the text then in LastWriteError; a VBError does not leave it.
// The bytes are complete before the path is touched, so a failure while building them cannot harm
// the file on disk.
int32_t QXBlockFile::WriteBlockFile(const QString& path, int32_t mode,
                                    const std::optional<SnapshotTagValues>& tag,
                                    const QString& note) {
    // Must exist before the bytes are built, since the texts are converted to Windows-1252 there.
    // Its findings are logged after a successful save.
    const Cp1252Unkept unkept;
    try {
        const QByteArray bytes = BuildBlockFileBytes(mode, tag, note, path);
        // The old file stays until the new one is complete; what may not be replaced is no
        // failure to open.
        if (const QString refusal = SaveRefusal(path); !refusal.isEmpty()) {
            throw VBError(vberr::DeviceIO, refusal);
        }
        QString err;
        bool openFailed = false;
        bool saved = false;
        FileOpWithRetry(
            path, false,
            [&](QString& errText) {
                saved = SaveWholeFile(path, bytes, &err, &openFailed);
                // A failure to open, perhaps because another program holds the file for a moment,
                // is worth another try. For a failure of another kind 0 ends the tries, and the
                // test of saved below raises it instead.
                if (saved || !openFailed) {
                    return 0;
                }
                errText = err;
                // A missing folder gets its own number, so the message does not speak of a refused
                // file.
                return static_cast<int32_t>(QFileInfo(path).dir().exists() ? vberr::PathFileAccess
                                                                           : vberr::PathNotFound);
            },
            true, 3);
        if (!saved) {
            throw VBError(vberr::DeviceIO, err);
        }
    } catch (const VBError& e) {
        LogLine(QStringLiteral("** Error ") + QString::number(e.number()) +
                QStringLiteral(" writing ") + path + QStringLiteral(": ") + e.description());
        lastWriteError() = e.description();
        // An error that carries no number must not look like success, so it is given one.
        return e.number() != 0 ? e.number() : vberr::DeviceIO;
    }
    LogUnkeptTexts(path, unkept);
    return 0;
}

// ---- Reader ------------------------------------------------------------------------------------

void QXBlockFile::ReadBlockFileHead(const QString& path, bool scanForBlock20, DescRec& record,
                                    VArray<int32_t, 1>& wireStatus, int32_t& status,
                                    QByteArray* bytesOut, qsizetype* positionOut) {
    // Ends as 0, as the error number of a failed read, as -1 for a file that is too short, or as
    // -2 when the first two blocks are not the head and a usable main record. The bytes and the
    // position after block 2 are handed out on success alone, which lets a caller go on without
    // reading the file again.
    status = 0;
    QByteArray bytes;
    const UserFileCheck read = ReadUserFile(path, UserFileKind::Description, bytes);
    if (!read.ok()) {
        status = read.vbErrorNumber();
        return;
    }
    if (bytes.size() < kMinFileBytes) {
        status = -1;
        return;
    }
    const FileBlockHeader h1 = headAt(bytes, 0);
    if (h1.type != blocktype::Head) {
        status = -2;
        return;
    }
    // A stored length below 12 counts as 12, so the position moves forward whatever the file says.
    qsizetype pos = std::max<qsizetype>(h1.length, kHeaderBytes);
    // The second header, the size word and the packed record must be there before they are read. A
    // head length that points past the end makes the difference negative and is caught here as
    // well.
    if (bytes.size() - pos < kHeaderBytes + 4 + kDescRecPackedSize) {
        status = -2;
        return;
    }
    const FileBlockHeader h2 = headAt(bytes, pos);
    if (h2.type != blocktype::Record) {
        status = -2;
        return;
    }
    // From here on the caller's record is overwritten, even if a check below fails, so it may be
    // used only with status 0.
    record = DescRec{};
    if (!unpackDescRecord(bytes.mid(pos + kHeaderBytes + 4, kDescRecPackedSize), record)) {
        status = -2;
        return;
    }
    if (!RecordValuesUsable(record)) {
        LogLine(QStringLiteral("** ") + path +
                QStringLiteral(" refused: its main record holds an angle, step or value that "
                               "is not a usable number"));
        status = -2;
        return;
    }
    pos += std::max<qsizetype>(h2.length, kHeaderBytes);
    // A search for the Wires window block alone. It is more lenient than ReadBlockFile: a cut-off
    // block merely ends the walk, an unreadable window block is logged, and the status stays 0
    // because the description itself can still be used.
    if (scanForBlock20) {
        qsizetype p = pos;
        while (bytes.size() - p >= kHeaderBytes) {
            const FileBlockHeader h = headAt(bytes, p);
            const qsizetype length = std::max<qsizetype>(h.length, kHeaderBytes);
            if (h.type == blocktype::WiresWindow) {
                try {
                    BinaryReader br(bytes.mid(p, length), kHeaderBytes);
                    WiresWindowBlock b;
                    int32_t engine = 0;
                    QString ext;
                    // The body is read into a copy, so an error halfway leaves the caller's
                    // statuses as they were.
                    VArray<int32_t, 1> statuses = wireStatus;
                    readWiresWindowBody(br, h.revision, std::max(record.NWires, 0), statuses, b,
                                        engine, ext);
                    wireStatus = statuses;
                    keepWiresWindow(b);
                } catch (const VBError& e) {
                    LogLine(QStringLiteral("** Wires window block of ") + path +
                            QStringLiteral(" unreadable: ") + e.description());
                }
                break;
            }
            p += length;
        }
    }
    if (bytesOut) {
        *bytesOut = bytes;
    }
    if (positionOut) {
        *positionOut = pos;
    }
}

// Works in three steps: the head and main record are checked, the blocks are parsed into local
// copies, and these then replace the current records. An error in the first two steps returns with
// the current description unchanged; one in the third is undone by the rollback. The status is 0
// on success.
QXBlockFile::ReadResult QXBlockFile::ReadBlockFile(const ReadArgs& args) {
    ReadResult out;
    out.plotTypeLetter = patternLayout().PlotTypeLetter;
    const bool add = args.addMode;
    // The same switch later decides whether the program info and engine blocks are read in mode 0.
    const bool rwqx1 = GetSpecialSwitch(2);
    if (add && !rwqx1) {
        // Without the switch the merged counts are not formed; the add is refused so that the
        // current description is kept whole.
        LogLine(QStringLiteral("** ") + args.path +
                QStringLiteral(" not added: adding a block file needs the RWQX1 switch"));
        out.status = -3;
        return out;
    }

    QByteArray bytes;
    qsizetype pos = 0;
    DescRec fileRec;
    VArray<int32_t, 1> scratch;
    // Block 20 is not searched for here, because the loop below meets it in its turn. The call
    // supplies the bytes and the position of the first block after the main record.
    ReadBlockFileHead(args.path, false, fileRec, scratch, out.status, &bytes, &pos);
    if (out.status != 0) {
        return out;
    }

    const PhysConstants c = GetPhysConstants();
    DescArrayTools tools;
    // A copy of the current description. An add puts the file's items behind the existing ones; a
    // replacement sizes the tables anew further down.
    Description work = curDesc();
    // A copy by value: the counts in work change when its tables are resized, while the bases
    // below need the old ones.
    const DescRec cur = work.DescRecord;
    // Row i of the file goes to base + i. With 10 wires present, the file's wires start at row 11;
    // when the description is replaced the bases are 0.
    const int32_t baseW = add ? cur.NWires : 0;
    const int32_t baseS = add ? cur.NSources : 0;
    const int32_t baseL = add ? cur.NLoads : 0;
    const int32_t baseT = add ? cur.NTLines : 0;
    const int32_t baseX = add ? cur.NXfmrs : 0;
    const int32_t baseLN = add ? cur.NLNets : 0;
    const int32_t baseN = add ? cur.NNets : 0;
    std::vector<int> currentVirt;
    int32_t virtOffset = 0;
    if (add) {
        currentVirt = ListVirtualSegs(work.ObjPos, work.DescRecord, 0, 0, true);
        // Without virtual segments in the current description there is nothing to collide with, so
        // the file's numbers are kept and the renumbering after the loop is skipped.
        virtOffset = currentVirt.empty() ? 0 : kVirtOffset;
    }

    NearFieldState nf = nearFieldState();
    SweepSetup sweep;
    WiresWindowBlock wwin;
    QList<VVariant> infoLines = fileState().FileInfoLines;
    bool infoReplaced = false;
    bool engineRead = false;
    int32_t engine = 0;
    QString engineName;
    QString extPath;
    QString plotType = patternLayout().PlotTypeLetter;
    PatternView view = patternView();
    float curFreq = calcState().CurFreqMHz;

    try {
        const qsizetype size = bytes.size();
        // A rough test against the whole file: 1000 wires would need 56000 bytes, so a shorter
        // file is refused before tables of that size are made. The exact test against each block
        // follows when its rows are read.
        auto fits = [&](int32_t n, qsizetype per, const char* what) {
            if (n < 0 || static_cast<qsizetype>(n) * per > size) {
                damaged(QStringLiteral("%1 count %2 does not fit the file")
                            .arg(QLatin1String(what))
                            .arg(n));
            }
        };
        fits(fileRec.NWires, kWireBytes, "Wire");
        fits(fileRec.NSources, kSourceBytes, "Source");
        fits(fileRec.NLoads, kLoadBytes, "Load");
        fits(fileRec.NTLines, kLineBytes, "Line");
        fits(fileRec.NXfmrs, kXfmrBytes, "Transformer");
        fits(fileRec.NLNets, kLNetBytes, "L network");
        fits(fileRec.NNets, kNetBytes, "Network");
        fits(fileRec.NMedia, kMediumBytes, "Medium");

        if (args.mode == 0 && rwqx1) {
            // Starts a new list with the file's name. The program info block gets this list to
            // work on, and it replaces the current lines once the file has been read.
            infoLines = {VVariant(QStringLiteral("File: ") + GetFileName(args.path))};
            infoReplaced = true;
        }

        DescRec& r = work.DescRecord;
        if (!add) {
            r = fileRec;
            // Put right first, because the wavelength test of the ground wave distance two lines
            // below uses this frequency.
            r.FreqMHz = ValidFreqMHz(r.FreqMHz);
            curFreq = r.FreqMHz;
            r.GndWaveDist = ZeroIfUnderMilliWL(r.GndWaveDist, r.FreqMHz, 299792458.0);
            view.Is3D = sameLetter(r.PlotTypeLetter.text(), "3");
            // A 2-D step that is too small is raised to the minimum. A 3-D step that is too small
            // becomes the caller's default for a 3-D plot and 0 for another plot.
            r.Step2D = std::max(r.Step2D, c.MinPlotStep2D);
            if (r.Step3D < c.MinPlotStep3D) {
                r.Step3D = view.Is3D ? args.def3DStep : 0.0f;
            }
            // The wire tables get at least one row, even when the file names no wires.
            const int32_t nW = std::max(r.NWires, 1);
            sweep = SweepSetup{};
            work.ObjPos.Erase();
            tools.ResizeMedia(work, r.NMedia, true);
            tools.ResizeWires(work, nW, true);
            tools.ResizeSources(work, r.NSources, true);
            tools.ResizeLoads(work, r.NLoads, true);
            tools.ResizeTLines(work, r.NTLines, true);
            tools.ResizeXfmrs(work, r.NXfmrs, true);
            tools.ResizeLNets(work, r.NLNets, true);
            tools.ResizeNets(work, r.NNets, true);
        } else {
            // The tables grow and the rows already there are kept, as false asks for. Media are
            // not resized, since an add keeps the current ground and passes over the file's media
            // block.
            tools.ResizeWires(work, baseW + fileRec.NWires, false);
            tools.ResizeSources(work, baseS + fileRec.NSources, false);
            tools.ResizeLoads(work, baseL + fileRec.NLoads, false);
            tools.ResizeTLines(work, baseT + fileRec.NTLines, false);
            tools.ResizeXfmrs(work, baseX + fileRec.NXfmrs, false);
            tools.ResizeLNets(work, baseLN + fileRec.NLNets, false);
            tools.ResizeNets(work, baseN + fileRec.NNets, false);
        }

        auto place = [&](int t, int end, int row, int32_t wire, float position) {
            // A wire of the file (0 for a stub end) or one of its virtual segments; anything
            // else would point past the tables or overflow the added offsets.
            if (wire > std::max(fileRec.NWires, 1) || wire < -c.MaxVirtSegNr ||
                !std::isfinite(position)) {
                damaged(QStringLiteral("An item refers to wire %1 at %2").arg(wire).arg(position));
            }
            // The limits are tested on the file's own number, before it is moved. With 10 wires
            // present and the offset in use, entry 3 is stored as 13 and entry -3 as -1002.
            work.ObjPos(t, objfield::Wire, end, row) =
                static_cast<float>(MapAddedWireNumber(wire, baseW, virtOffset));
            work.ObjPos(t, objfield::PosPct, end, row) = position;
        };

        std::array<bool, 129> seen{};
        // Stricter than the scan for block 20: the blocks must fill the file exactly to its end. A
        // rest of fewer than 12 bytes or a block that reaches past the end refuses the whole file.
        while (pos < size) {
            if (size - pos < kHeaderBytes) {
                damaged(QStringLiteral("A block header is cut off at %1").arg(pos));
            }
            const FileBlockHeader h = headAt(bytes, pos);
            const qsizetype length = std::max<qsizetype>(h.length, kHeaderBytes);
            if (length > size - pos) {
                damaged(QStringLiteral("Block %1 at %2 runs past the end of the file")
                            .arg(h.type)
                            .arg(pos));
            }
            // The type is tested before it serves as an index, since a file may hold any number
            // there. The first block of a type counts; a repeated one and an unknown one are
            // passed over by their length.
            if (knownType(h.type) && !seen[static_cast<std::size_t>(h.type)]) {
                seen[static_cast<std::size_t>(h.type)] = true;
                // The reader gets this block's bytes alone, so remaining() measures the block and
                // a wrong count cannot reach into the next one.
                BinaryReader br(bytes.mid(pos, length), kHeaderBytes);
                switch (h.type) {
                    case blocktype::NearField:
                        // An add keeps the near-field set-up of the current description.
                        if (!add) {
                            for (int j = 1; j <= 3; ++j) {
                                for (int i = 1; i <= 3; ++i) {
                                    nf.NFRange(i, j) = br.getFloat();
                                }
                            }
                            nf.setup.GridFieldKind = getLetter(br);
                            nf.setup.GridCoordLetter = getLetter(br);
                            // A block of revision 0 ends after the grid letters. The line set-up
                            // then keeps the current values that nf was copied from.
                            if (h.revision >= 1) {
                                for (int j = 1; j <= 3; ++j) {
                                    for (int i = 1; i <= 3; ++i) {
                                        nf.NFLineRange(i, j) = br.getFloat();
                                    }
                                }
                                nf.setup.LinePointCount = br.getInt32();
                                nf.setup.LineFieldKind = getLetter(br);
                                nf.setup.ModeLetter = getLetter(br);
                            }
                        }
                        break;
                    case blocktype::Sweep:
                        sweep.read = true;
                        sweep.options = br.getInt32();
                        sweep.start = br.getFloat();
                        sweep.stop = br.getFloat();
                        sweep.step = br.getFloat();
                        // The order frequency, plot and data file is that of sweepPathBytes, and
                        // each name is resolved against the folder it was shortened by.
                        sweep.freqFile = GetLenString(br, fileState().TextFileFolder);
                        sweep.plotFile = GetLenString(br, DescFolder());
                        sweep.dataFile = GetLenString(br, OutputFolder());
                        break;
                    case blocktype::Wires: {
                        const int32_t n = br.getInt32();
                        const int32_t flags = br.getInt32();
                        if (r.NWires <= 0 || n <= 0) {
                            break;
                        }
                        checkCount(n, r.NWires - baseW, "Wire");
                        // Bit 0 of the flag word says whether the loss table follows, which adds 8
                        // bytes to the 48 of a wire.
                        needRows(br, n, (flags & 1) != 0 ? 56 : 48);
                        for (int i = 1; i <= n; ++i) {
                            for (int e = 1; e <= 2; ++e) {
                                for (int k = 1; k <= 3; ++k) {
                                    work.WireEnds(k, e, baseW + i) = br.getFloat();
                                }
                            }
                        }
                        for (int i = 1; i <= n; ++i) {
                            work.WireDia(baseW + i) = br.getFloat();
                        }
                        for (int i = 1; i <= n; ++i) {
                            work.WireGauge(baseW + i) = br.getInt32();
                        }
                        // Segment counts size the segment table and add up in its sums: a
                        // count no wire can have means a damaged file.
                        for (int i = 1; i <= n; ++i) {
                            const int32_t segs = br.getInt32();
                            if (segs < 0 || segs > MaxSegments()) {
                                damaged(QStringLiteral("Wire %1 has %2 segments").arg(i).arg(segs));
                            }
                            work.WireSegs(baseW + i) = segs;
                        }
                        // The sum runs over the rows of the whole table, so an add counts the
                        // existing wires too. It is formed in 64 bits so that it cannot wrap
                        // itself; the limit is 134217727 segments.
                        qint64 total = 0;
                        for (int w = work.WireSegs.LBound(1); w <= work.WireSegs.UBound(1); ++w) {
                            total += work.WireSegs(w);
                        }
                        if (total > std::numeric_limits<int32_t>::max() / 16) {
                            damaged(QStringLiteral("%1 segments in all").arg(total));
                        }
                        for (int i = 1; i <= n; ++i) {
                            for (int k = 1; k <= 3; ++k) {
                                work.WireInsul(k, baseW + i) = br.getFloat();
                            }
                        }
                        if ((flags & 1) != 0) {
                            for (int i = 1; i <= n; ++i) {
                                for (int k = 1; k <= 2; ++k) {
                                    work.WireLossData(k, baseW + i) = br.getFloat();
                                }
                            }
                        }
                        break;
                    }
                    case blocktype::Sources: {
                        const int32_t n = br.getInt32();
                        checkCount(n, r.NSources - baseS, "Source");
                        const PortEntries e = readEntries(br, n, 1);
                        // After the entries a source still needs 8 bytes for amplitude and phase,
                        // 1 for its letter and 3 for blanks.
                        needRows(br, static_cast<qsizetype>(n) + 1, 12);
                        std::vector<SrcVal> values(static_cast<std::size_t>(n) + 1);
                        for (auto& v : values) {
                            v.Amp = br.getFloat();
                            v.Phase = br.getFloat();
                        }
                        std::vector<QString> types(static_cast<std::size_t>(n) + 1);
                        for (auto& t : types) {
                            t = getLetter(br);
                        }
                        // Steps over the blanks behind the letters; otherwise the source kind
                        // would be read from them.
                        br.getBytes(3 * (static_cast<qsizetype>(n) + 1));
                        const int32_t kind = br.getInt32();
                        std::array<float, kPlaneWaveUpper> wave{};
                        for (auto& v : wave) {
                            v = br.getFloat();
                        }
                        // Rows start at 1. Row 0 was read along with the others just to keep the
                        // position in the block.
                        for (int i = 1; i <= n; ++i) {
                            const auto k = static_cast<std::size_t>(i);
                            place(objtype::Source, 1, baseS + i, e.wire[k], e.pos[k]);
                            work.SrcValue(baseS + i) = values[k];
                            work.SrcType(baseS + i) = types[k];
                        }
                        // The source kind and the plane wave belong to the description as a whole,
                        // so an add leaves the current ones in place. They were read above in
                        // either case.
                        if (!add) {
                            work.SourceKind = kind;
                            work.PlaneWave.ReDim(1, kPlaneWaveUpper);
                            for (int k = 1; k <= kPlaneWaveUpper; ++k) {
                                work.PlaneWave(k) = wave[static_cast<std::size_t>(k - 1)];
                            }
                        }
                        break;
                    }
                    case blocktype::Loads: {
                        if (r.NLoads <= 0) {
                            break;
                        }
                        const int32_t n = br.getInt32();
                        checkCount(n, r.NLoads - baseL, "Load");
                        const qsizetype m = static_cast<qsizetype>(n) + 1;
                        const PortEntries e = readEntries(br, n, 1);
                        needRows(br, m, 12);
                        for (int i = 0; i <= n; ++i) {
                            // The values in a braced list are evaluated from left to right, so R
                            // is read before X, as the file has them. As arguments of an ordinary
                            // function call their order would not be fixed.
                            const ZVal z{br.getFloat(), br.getFloat()};
                            if (i > 0) {
                                place(objtype::Load, 1, baseL + i,
                                      e.wire[static_cast<std::size_t>(i)],
                                      e.pos[static_cast<std::size_t>(i)]);
                                work.LoadZ(baseL + i) = z;
                            }
                        }
                        for (int i = 0; i <= n; ++i) {
                            const QString letter = getLetter(br);
                            if (i > 0) {
                                // Trimming turns the blank that stands for no connection back into
                                // an empty text.
                                work.LoadConn(baseL + i) = letter.trimmed();
                            }
                        }
                        br.getBytes(3 * m);
                        const int32_t rc = br.getInt32();
                        if (rc > 0) {
                            // The count may be smaller than the number of loads but not larger;
                            // the rows go to baseL + 1 and up like those of the main table.
                            checkCount(rc, n, "RLC load");
                            // Four floats, a letter and three blanks for each row, with row 0
                            // counted in.
                            needRows(br, static_cast<qsizetype>(rc) + 1, 20);
                            for (int i = 0; i <= rc; ++i) {
                                for (int k = 1; k <= 4; ++k) {
                                    const float v = br.getFloat();
                                    if (i > 0) {
                                        work.LoadRLC(k, baseL + i) = v;
                                    }
                                }
                            }
                            for (int i = 0; i <= rc; ++i) {
                                const QString t = getLetter(br);
                                if (i > 0) {
                                    work.LoadRLCType(baseL + i) = t;
                                }
                            }
                            br.getBytes(3 * (static_cast<qsizetype>(rc) + 1));
                        }
                        const int32_t pc = br.getInt32();
                        if (pc > 0) {
                            checkCount(pc, n, "Laplace load");
                            // Six powers with two coefficients each make 48 bytes a row.
                            needRows(br, static_cast<qsizetype>(pc) + 1, 48);
                            for (int i = 0; i <= pc; ++i) {
                                for (int p = 0; p <= 5; ++p) {
                                    for (int k = 1; k <= 2; ++k) {
                                        const float v = br.getFloat();
                                        if (i > 0) {
                                            work.LoadLaplace(k, p, baseL + i) = v;
                                        }
                                    }
                                }
                            }
                        }
                        break;
                    }
                    case blocktype::TLines: {
                        if (r.NTLines <= 0) {
                            break;
                        }
                        const int32_t n = br.getInt32();
                        checkCount(n, r.NTLines - baseT, "Line");
                        const qsizetype m = static_cast<qsizetype>(n) + 1;
                        const PortEntries e = readEntries(br, n, 2);
                        // Two stub codes take 8 bytes and the five line values 20.
                        needRows(br, m, 28);
                        std::vector<int32_t> stubs(static_cast<std::size_t>(2 * m));
                        for (auto& s : stubs) {
                            s = br.getInt32();
                        }
                        for (int i = 0; i <= n; ++i) {
                            for (int k = 1; k <= 5; ++k) {
                                const float v = br.getFloat();
                                if (i > 0) {
                                    work.TLData(k, baseT + i) = v;
                                }
                            }
                        }
                        for (int i = 1; i <= n; ++i) {
                            for (int end = 1; end <= 2; ++end) {
                                const auto k = static_cast<std::size_t>(2 * i + end - 1);
                                place(objtype::TLine, end, baseT + i, e.wire[k], e.pos[k]);
                                work.ObjPos(objtype::TLine, objfield::Stub, end, baseT + i) =
                                    static_cast<float>(stubs[k]);
                                // A stub end is on no wire; it must not land on one.
                                if (stubs[k] != 0 && e.wire[k] == 0) {
                                    work.ObjPos(objtype::TLine, objfield::Wire, end, baseT + i) = 0;
                                }
                            }
                        }
                        break;
                    }
                    case blocktype::Media: {
                        // An add keeps the current ground, so the file's media are not looked at.
                        if (add || r.NMedia <= 0) {
                            break;
                        }
                        const int32_t n = br.getInt32();
                        checkCount(n, r.NMedia, "Medium");
                        const qsizetype m = static_cast<qsizetype>(n) + 1;
                        needRows(br, m, 16);
                        for (VArray<float, 1>* t :
                             {&work.MedCond, &work.MedDielC, &work.MedCoord, &work.MedHeight}) {
                            for (int i = 0; i <= n; ++i) {
                                const float v = br.getFloat();
                                if (i > 0) {
                                    (*t)(i) = v;
                                }
                            }
                        }
                        break;
                    }
                    case blocktype::Xfmrs:
                    case blocktype::Nets: {
                        // Both kinds have two ends followed by a table of plain floats, two for a
                        // transformer and seven for a network, so one branch reads them with the
                        // base, type and table chosen here.
                        const bool xfmr = h.type == blocktype::Xfmrs;
                        const int32_t total = xfmr ? r.NXfmrs : r.NNets;
                        if (total <= 0) {
                            break;
                        }
                        const int32_t base = xfmr ? baseX : baseN;
                        const int t = xfmr ? objtype::Xfmr : objtype::Net;
                        const int values = xfmr ? 2 : 7;
                        VArray<float, 2>& data = xfmr ? work.XfmrData : work.NetY;
                        const int32_t n = br.getInt32();
                        checkCount(n, total - base, xfmr ? "Transformer" : "Network");
                        const PortEntries e = readEntries(br, n, 2);
                        needRows(br, static_cast<qsizetype>(n) + 1, 4 * values);
                        for (int i = 0; i <= n; ++i) {
                            for (int k = 1; k <= values; ++k) {
                                const float v = br.getFloat();
                                if (i > 0) {
                                    data(k, base + i) = v;
                                }
                            }
                        }
                        for (int i = 1; i <= n; ++i) {
                            for (int end = 1; end <= 2; ++end) {
                                const auto k = static_cast<std::size_t>(2 * i + end - 1);
                                place(t, end, base + i, e.wire[k], e.pos[k]);
                            }
                        }
                        break;
                    }
                    case blocktype::LNets: {
                        if (r.NLNets <= 0) {
                            break;
                        }
                        const int32_t n = br.getInt32();
                        checkCount(n, r.NLNets - baseLN, "L network");
                        const PortEntries e = readEntries(br, n, 2);
                        needRows(br, static_cast<qsizetype>(n) + 1, 16);
                        for (int i = 0; i <= n; ++i) {
                            for (int b = 1; b <= 2; ++b) {
                                // The braces fix the order here too: R is read first, then X.
                                const ZVal z{br.getFloat(), br.getFloat()};
                                if (i > 0) {
                                    work.LNetZ(b, baseLN + i) = z;
                                }
                            }
                        }
                        for (int i = 1; i <= n; ++i) {
                            for (int end = 1; end <= 2; ++end) {
                                const auto k = static_cast<std::size_t>(2 * i + end - 1);
                                place(objtype::LNet, end, baseLN + i, e.wire[k], e.pos[k]);
                            }
                        }
                        const int32_t rc = br.getInt32();
                        if (rc > 0) {
                            checkCount(rc, n, "RLC L network");
                            // Two branches with four floats and one letter each, plus two blanks,
                            // make 36 bytes a row.
                            needRows(br, static_cast<qsizetype>(rc) + 1, 36);
                            for (int i = 0; i <= rc; ++i) {
                                for (int b = 1; b <= 2; ++b) {
                                    for (int k = 1; k <= 4; ++k) {
                                        const float v = br.getFloat();
                                        if (i > 0) {
                                            work.LNetRLC(b, k, baseLN + i) = v;
                                        }
                                    }
                                }
                            }
                            // The blanks after these letters need not be read, because the next
                            // block is found by the length in the header.
                            for (int i = 0; i <= rc; ++i) {
                                for (int b = 1; b <= 2; ++b) {
                                    const QString t = getLetter(br);
                                    if (i > 0) {
                                        work.LNetRLCType(b, baseLN + i) = t;
                                    }
                                }
                            }
                        }
                        break;
                    }
                    case blocktype::WiresWindow:
                        // Mode 1 alone brings back the window state. The wire statuses go straight
                        // into the working copy, the other values wait in wwin.
                        if (args.mode == 1) {
                            readWiresWindowBody(br, h.revision, std::max(fileRec.NWires, 0),
                                                work.WireStatus, wwin, engine, extPath);
                            engineRead = true;
                            // Block 20 stores the number and the path of the engine but no name,
                            // so a name must not be left over.
                            engineName.clear();
                        }
                        break;
                    case blocktype::ProgInfo:
                        if (args.mode == 0 && rwqx1) {
                            tools.ReadProgInfoBlock(br, infoLines,
                                                    static_cast<int32_t>(length - kHeaderBytes));
                            infoReplaced = true;
                        }
                        break;
                    case blocktype::Engine:
                        if (args.mode == 0 && rwqx1) {
                            tools.ReadEngineBlock(br, h.revision, engine, engineName, extPath,
                                                  static_cast<int32_t>(length - kHeaderBytes));
                            engineRead = true;
                        }
                        break;
                    default:
                        break;  // the snapshot tag is read by ReadSnapshotTag alone
                }
            }
            pos += length;
        }

        if (add && virtOffset == kVirtOffset) {
            // The items are complete by now, so the moved numbers can be listed. MapVirtSegNumbers
            // finds new ones up to MaxVirtSegNr that fit beside the current ones, and the
            // references are then changed over. When no map can be made, the add is refused.
            const std::vector<int> added =
                ListVirtualSegs(work.ObjPos, work.DescRecord, 2, kVirtOffset, true);
            if (!added.empty()) {
                VArray<int32_t, 1> map;
                if (!tools.MapVirtSegNumbers(currentVirt, added, c.MaxVirtSegNr, map, true)) {
                    damaged(QStringLiteral("No free numbers for the added virtual segments"));
                }
                tools.RenumberVirtSegRefs(kVirtOffset, map, work.ObjPos, work.DescRecord);
            }
        }
        // The diameter follows from the gauge when there is one; a negative gauge leaves the
        // stored diameter in force.
        if (r.RadialGauge >= 0) {
            r.RadialDia = GaugeToDia(r.RadialGauge);
        }
        if (add) {
            // One type letter holds for the whole load table, but the two descriptions may have
            // used different ones. The current letter goes in, the added rows are brought into
            // line, and the letter that comes back is stored for the merged table. The L networks
            // below are treated in the same way.
            QString loadType = r.LoadTypeLetter.text();
            ConvertAddedZType(baseL, static_cast<int16_t>(fileRec.NLoads), r.NLoads,
                              fileRec.LoadTypeLetter.text(), ZTables::loads(work), c.TwoPi,
                              r.FreqMHz, loadType);
            r.LoadTypeLetter = loadType;
            QString lnetType = r.LNetTypeLetter.text();
            ConvertAddedZType(baseLN, static_cast<int16_t>(fileRec.NLNets), r.NLNets,
                              fileRec.LNetTypeLetter.text(), ZTables::lnets(work), c.TwoPi,
                              r.FreqMHz, lnetType);
            r.LNetTypeLetter = lnetType;
        } else {
            // The plot range goes into the local view, and the current one is not touched before
            // the file has been accepted.
            SetPlotAngleRange(r.RangeLetter.text(), r.GroundLetter.text(), plotType, r.StartAngle,
                              r.EndAngle, view.PlotStart, view.PlotStop);
        }
    } catch (const VBError& e) {
        LogLine(QStringLiteral("** Error ") + QString::number(e.number()) +
                QStringLiteral(" reading ") + args.path + QStringLiteral(": ") + e.description());
        // The current records have not been written to yet, so returning is enough and no rollback
        // is needed.
        out.status = e.number() != 0 ? e.number() : vberr::InputPastEnd;
        return out;
    }

    // The whole file was read: it becomes the description. Should preparing it still fail,
    // everything goes back as it was.
    LoadRollback rollback;
    try {
        Description& d = curDesc();
        // work is spent after this move; the code below uses d.
        d = std::move(work);
        if (!add) {
            nearFieldState() = nf;
            // Comes before the values of block 5 are stored below, so a file without that block
            // opens with no sweep left from the description before it.
            ClearSweepSetup();
            changeState().SweepFlags &= ~1;
            calcState().CurFreqMHz = curFreq;
            PatternView& pv = patternView();
            pv.Is3D = view.Is3D;
            pv.PlotStart = view.PlotStart;
            pv.PlotStop = view.PlotStop;
            patternLayout().PlotTypeLetter = plotType;
            SetActivePlotStep(pv.Is3D, d.DescRecord.Step2D, d.DescRecord.Step3D, pv.ActiveStep);
        }
        if (sweep.read) {
            CalcState& cs = calcState();
            cs.SweepOptions = sweep.options;
            cs.SweepStartMHz = sweep.start;
            cs.SweepStopMHz = sweep.stop;
            cs.SweepStepMHz = sweep.step;
            cs.SweepFreqFileName = sweep.freqFile;
            cs.SweepPlotFileName = sweep.plotFile;
            cs.SweepDataFileName = sweep.dataFile;
        }
        if (wwin.read) {
            keepWiresWindow(wwin);
        }
        if (infoReplaced) {
            fileState().FileInfoLines = infoLines;
        }
        // Set on each read that gets this far. The engine, name and path keep their earlier values
        // when the file had none, so EngineRead must be looked at before them.
        g_state.EngineRead = engineRead;
        if (engineRead) {
            g_state.Engine = engine;
            g_state.EngineName = engineName;
            g_state.EnginePath = extPath;
        }
        out.plotTypeLetter = patternLayout().PlotTypeLetter;

        PrepareLoadArgs pa;
        pa.addMode = add;
        pa.loadMode = args.mode;
        pa.connFlag = args.inhibitMatch;
        VArray<int32_t, 1> virtMap;
        // Works on the description that is now current, and its errors are the reason for the
        // rollback.
        out.prepared = PrepareLoadedDesc(d, pa, virtMap);
    } catch (const VBError& e) {
        // Restored before the result is formed, so the plot type letter taken below is again that
        // of the old description.
        rollback.restore();
        LogLine(QStringLiteral("** Error ") + QString::number(e.number()) +
                QStringLiteral(" preparing ") + args.path + QStringLiteral(": ") + e.description());
        // Drops what the failed preparation may have left in the result.
        out = ReadResult{};
        out.plotTypeLetter = patternLayout().PlotTypeLetter;
        out.status = e.number() != 0 ? e.number() : vberr::InvalidCall;
        return out;
    }
    return out;
}

// ---- Small readers -----------------------------------------------------------------------------

void QXBlockFile::ReadSnapshotTag(const QString& path, VArray<int32_t, 1>& values,
                                  int32_t& status) {
    // Ends as 0 when the tag was read, 1 for a missing file, 2 when there is no tag, 3 when its
    // length and count disagree, or a negative error number when the file cannot be opened or the
    // tag is cut off.
    status = 0;
    QFile f(path);
    if (!f.exists()) {
        status = 1;
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        status = -openErrorOf(f);
        return;
    }
    const QByteArray bytes = f.readAll();
    qsizetype pos = 0;
    while (true) {
        // Reached at the end of the file, and also when a block's length has led past it.
        if (bytes.size() - pos < kHeaderBytes) {
            status = 2;
            return;
        }
        const FileBlockHeader h = headAt(bytes, pos);
        if (h.type == blocktype::SnapshotTag) {
            if (bytes.size() - pos < kHeaderBytes + 4) {
                status = -vberr::InputPastEnd;
                return;
            }
            BinaryReader r(bytes, pos + kHeaderBytes);
            const int32_t k = r.getInt32();
            // Six values give 4 * 6 + 16 = 40. The test is made in the wider type so that a large
            // count cannot wrap into a match.
            if (k < 0 || static_cast<qsizetype>(h.length) != 4 * static_cast<qsizetype>(k) + 16) {
                status = 3;
                return;
            }
            if (static_cast<qsizetype>(k) * 4 > r.remaining()) {
                status = -vberr::InputPastEnd;
                return;
            }
            // A tag without values is valid: the table is emptied and the status stays 0.
            if (k == 0) {
                values.Erase();
                return;
            }
            values.ReDim(1, k);
            for (int i = 1; i <= k; ++i) {
                values(i) = r.getInt32();
            }
            return;
        }
        pos += std::max<qsizetype>(h.length, kHeaderBytes);
    }
}

// Tells which features of a file the current external engine would not take, without changing the
// description. For other engines it returns at once with both results 0 and does not open the
// file. The flags come from the main record and from the insulation table, and mean something only
// with status 0.
void QXBlockFile::CheckBlockFileForEngine(const QString& path, bool addMode, int32_t& flags,
                                          int32_t& status) {
    flags = 0;
    status = 0;
    const int32_t engine = engineState().CurCEType;
    if (engine != cetype::ExtNEC42 && engine != cetype::ExtNEC5) {
        return;
    }
    DescRec rec;
    VArray<int32_t, 1> scratch(1, 1);
    QByteArray bytes;
    qsizetype pos = 0;
    ReadBlockFileHead(path, false, rec, scratch, status, &bytes, &pos);
    if (status != 0) {
        return;
    }
    const int32_t mask =
        GetEngineRestrictions(engine, rec.GroundLetter.text(), rec.AnalysisLetter.text());
    // An add keeps the current ground, so the ground wave distance and the media of the file
    // matter just when it replaces the description.
    if (!addMode) {
        if ((mask& restrict ::GroundWave) != 0 && rec.GndWaveDist != 0.0f) {
            flags |= restrict ::GroundWave;
        }
        if ((mask& restrict ::SecondMedium) != 0 && rec.NMedia > 1) {
            flags |= restrict ::SecondMedium;
        }
    }
    // Insulation is the one feature that needs the wires block, so the walk over the blocks is
    // spared when the engine accepts it.
    if ((mask& restrict ::Insulation) == 0) {
        return;
    }
    while (bytes.size() - pos >= kHeaderBytes) {
        const FileBlockHeader h = headAt(bytes, pos);
        const qsizetype length = std::max<qsizetype>(h.length, kHeaderBytes);
        if (h.type == blocktype::Wires) {
            if (length > bytes.size() - pos) {
                return;  // the reader refuses such a file
            }
            // A block whose rows do not fit sets no insulation flag here. ReadBlockFile tests the
            // rows again and refuses the file with an error of its own.
            try {
                BinaryReader r(bytes.mid(pos, length), kHeaderBytes);
                const int32_t n = r.getInt32();
                r.getInt32();
                if (n > 0) {
                    // Counts the 36 bytes to be skipped and the 12 of insulation, so the table
                    // lies within the block. The loss table is not needed.
                    needRows(r, n, 48);
                    // Ends 24, diameter 4, gauge 4 and segments 4 stand before the insulation for
                    // each wire.
                    r.getBytes(36 * static_cast<qsizetype>(n));
                    VArray<float, 2> insul(1, 3, 1, n);
                    for (int i = 1; i <= n; ++i) {
                        for (int k = 1; k <= 3; ++k) {
                            insul(k, i) = r.getFloat();
                        }
                    }
                    if (!AllWiresUninsulated(insul)) {
                        flags |= restrict ::Insulation;
                    }
                }
            } catch (const VBError&) {
            }
            // ReadBlockFile uses the first wires block as well, so the search can end with it.
            return;
        }
        pos += length;
    }
}

/*
 * Reads, writes and pre-checks description files made of 170-byte records: a header, item records
 * 1 to n, a near-field record and, from layout 45 on, typed trailing blocks that start at record n
 * + 3. Reading decodes into a copy of the current description and a Staged set-up, and moves both
 * into the live state after the whole file was decoded; a LoadRollback covers the preparation that
 * follows. Writing turns the live description into one byte array, which is saved as a whole or
 * compared with a file's bytes. Failures while decoding or encoding travel as VBError and come out
 * as a result code or an error text. The engine pre-check walks the same layout without loading
 * anything, so a change to the layout has to be made in the reader, the writer and the pre-check
 * together.
 */
#include "files/qxrecordfile.h"

#include "common/binaryio.h"
#include "common/cp1252.h"
#include "common/dialogport.h"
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
#include "files/kestaconverter.h"
#include "files/loadrollback.h"
#include "files/qxheader.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/enginerestrictions.h"
#include "model/loadvalueforms.h"
#include "model/plotangles.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"
#include "model/wireloss.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

// Record k starts at byte k * R. The header is record 0, so item k of a list needs no further
// adjustment.
constexpr int R = kQXRecordLength;

// Item record offsets.
namespace off {
// One item record holds the k-th medium, wire, source, load and line side by side. The fields are
// packed without padding, so an offset is the previous offset plus the size of that field: four
// medium floats fill 0 to 15, and the six wire end coordinates fill 16 to 39, which puts the
// diameter at 40.
constexpr int medCond = 0;
constexpr int wireEnds = 16;
constexpr int wireDia = 40;
constexpr int wireGauge = 44;
constexpr int wireSegs = 46;
constexpr int srcWire = 48;
constexpr int srcPos = 50;
// Magnitude and phase follow the 2-byte wire number at 48 and the 4-byte position at 50. The file
// order differs from the order in which the reader and the writer touch the fields, which is why
// both go by offset.
constexpr int srcMag = 54;
constexpr int srcPhase = 58;
constexpr int srcType = 62;
constexpr int loadWire = 63;
constexpr int loadPos = 65;
constexpr int loadR = 69;
constexpr int loadX = 73;
// Six floats for p = 0 to 5, 24 bytes, so the denominator begins at 77 + 24 = 101 and ends where
// the first line field begins.
constexpr int laplaceNum = 77;
constexpr int laplaceDen = 101;
constexpr int lineWire1 = 125;
constexpr int linePos1 = 127;
constexpr int lineWire2 = 131;
constexpr int linePos2 = 133;
constexpr int lineZ0 = 137;
// Two single letters sit between the line values and the four RLC floats. The last float ends at
// 151 + 16 = 167, which leaves three bytes of the record without a field here.
constexpr int loadConn = 149;
constexpr int loadRLCType = 150;
constexpr int rlcR = 151;
}  // namespace off

// Near-field record offsets.
namespace nfoff {
constexpr int letter1 = 0;
constexpr int letter2 = 1;
// Nine floats, 36 bytes, stored row by row; they end at 38, where the next letter stands.
constexpr int range = 2;
constexpr int letter3 = 38;
constexpr int linePoints = 39;
// Two points of three coordinates each, 24 bytes, ending at 67. The table in memory has three
// columns, of which the file carries the first two.
constexpr int lineRange = 43;
constexpr int letter4 = 67;
}  // namespace nfoff

// ---- Writing fields into a record buffer at their offsets ----

void setBytes(QByteArray& rec, int offset, const BinaryWriter& w) {
    // Replaces as many bytes as the writer holds, so the record keeps its length and the fields
    // after this one stay at their offsets.
    rec.replace(offset, w.size(), w.bytes());
}
void setI16(QByteArray& rec, int offset, int16_t v) {
    BinaryWriter w;
    w.putInt16(v);
    setBytes(rec, offset, w);
}
void setI32(QByteArray& rec, int offset, int32_t v) {
    BinaryWriter w;
    w.putInt32(v);
    setBytes(rec, offset, w);
}
void setF(QByteArray& rec, int offset, float v) {
    BinaryWriter w;
    w.putFloat(v);
    setBytes(rec, offset, w);
}
// One letter; a text never given is a zero byte.
QByteArray letterByte(const QString& text) {
    // Exactly one byte has to come back: an empty array given to replace() would shorten the
    // record by one and shift the fields behind it, and in a block it would make the stored length
    // wrong.
    if (text.isEmpty()) {
        return QByteArray(1, '\0');
    }
    return toCp1252(text.left(1));
}
void setLetter(QByteArray& rec, int offset, const QString& text) {
    rec.replace(offset, 1, letterByte(text));
}
// The counterpart of setLetter for trailing blocks, which are written in sequence and not by
// offset.
void putLetter(BinaryWriter& w, const QString& text) {
    w.putBytes(letterByte(text));
}

// ---- Reading fields of a record at their offsets ----

class RecordReader {
public:
    // The start is the byte position of the record in the whole file. The read methods seek before
    // they read, so fields can be fetched in any order and no call depends on the one before it.
    RecordReader(const QByteArray& bytes, qsizetype start) : m_r(bytes), m_start(start) {}
    int16_t i16(int offset) {
        m_r.seek(m_start + offset);
        return m_r.getInt16();
    }
    int32_t i32(int offset) {
        m_r.seek(m_start + offset);
        return m_r.getInt32();
    }
    float f(int offset) {
        m_r.seek(m_start + offset);
        return m_r.getFloat();
    }
    QString letter(int offset) {
        m_r.seek(m_start + offset);
        return m_r.getFixedText(1);
    }

private:
    BinaryReader m_r;
    qsizetype m_start;
};

// Raises Overflow where a plain cast would wrap: 40000 would turn into -25536 and be read back as
// a different wire or code. BuildFileBytes catches the error and reports it as a failed build.
int16_t narrow16(int32_t v) {
    if (v < -32768 || v > 32767) {
        raiseError(vberr::Overflow);
    }
    return static_cast<int16_t>(v);
}

bool hasHeaderDefect(const QByteArray& bytes) {
    // The test needs bytes 81 to 84. Shorter input counts as having no defect, and the callers
    // deal with its length on their own.
    if (bytes.size() < 85) {
        return false;
    }
    BinaryReader r(bytes, 81);
    const int16_t a = r.getInt16();
    const int16_t b = r.getInt16();
    // Both halves have to match: 32 in the first number and 0 in the second. Any other pair is
    // left as it stands, so a header is not altered on the strength of one value.
    return a == 32 && b == 0;
}

bool loadBytes(const QString& path, QByteArray& bytes) {
    return ReadUserFile(path, UserFileKind::Description, bytes).ok();
}

// The file's bytes with the header defect repaired (on disk when it can be written).
bool loadRepaired(const QString& path, QByteArray& bytes) {
    if (!loadBytes(path, bytes)) {
        return false;
    }
    if (hasHeaderDefect(bytes)) {
        // The result is not looked at because the bytes in memory are corrected here in any case.
        // A file on a read-only medium therefore still loads, and is corrected in memory again the
        // next time.
        QXRecordFile::RepairHeaderDefect(path);
        bytes[81] = '\0';
        bytes[82] = '\0';
    }
    return true;
}

// A wire reference from the file moved past the wires already there; 0 (none) and the negative
// codes keep their meaning.
float shiftWire(int32_t wire, int32_t offset) {
    // With 10 wires already there, wire 3 of the file becomes 13, while 0 and -1 stay as they are.
    // The result is a float because the placement table holds wire numbers and positions together.
    return static_cast<float>(wire > 0 ? wire + offset : wire);
}

// ---- Trailing block bodies ----

struct PortRows {
    // Row 0 is part of the stored form, so a count of n means n + 1 rows in the file. placePorts
    // copies rows 1 to n into the description.
    VArray<int32_t, 2> wires;  // (1..2 port, 0..n row)
    VArray<float, 2> pos;
};

void readPortRows(BinaryReader& r, int32_t n, PortRows& p) {
    p.wires.ReDim(1, 2, 0, n);
    p.pos.ReDim(1, 2, 0, n);
    // The wire pairs of all rows come first and the position pairs after them, 16 bytes a row in
    // total. Reading both in one loop would take wire numbers for positions.
    for (int i = 0; i <= n; ++i) {
        p.wires(1, i) = r.getInt32();
        p.wires(2, i) = r.getInt32();
    }
    for (int i = 0; i <= n; ++i) {
        p.pos(1, i) = r.getFloat();
        p.pos(2, i) = r.getFloat();
    }
}

struct SweepBlock {
    int32_t options = 0;
    float start = 0;
    float stop = 0;
    float step = 0;
    QString freqFile;
    QString plotFile;
    QString dataFile;
};

bool ReadSweepBlock(BinaryReader& r, SweepBlock& s) {
    try {
        // This leading number is read to step past it and has no effect on the result. The same
        // goes for the third and the fifth of the five lengths below.
        r.getInt32();
        const int16_t l1 = r.getInt16();
        const int16_t l2 = r.getInt16();
        r.getInt16();
        const int16_t l4 = r.getInt16();
        r.getInt16();
        // The lengths are signed 16-bit numbers from the file. A negative one is refused here,
        // before it is used as a byte count.
        if (l1 < 0 || l2 < 0 || l4 < 0) {
            return false;
        }
        s.options = r.getInt32();
        s.start = r.getFloat();
        s.stop = r.getFloat();
        s.step = r.getFloat();
        // The three texts follow each other without separators, so they have to be taken in this
        // order and with exactly these lengths.
        s.freqFile = fromCp1252(r.getBytes(l1));
        s.plotFile = fromCp1252(r.getBytes(l2));
        s.dataFile = fromCp1252(r.getBytes(l4));
        return true;
    } catch (const VBError&) {
        return false;
    }
}

// Per-wire rows of `width` Singles: insulation (3) or wire loss (2).
bool ReadWireRowsBlock(BinaryReader& r, int32_t n, int width, VArray<float, 2>& table) {
    try {
        // The row count stored in the block has to agree with the count from the header. A block
        // that disagrees belongs to a different number of wires, and its rows could not be
        // assigned.
        if (r.getInt32() != n) {
            return false;
        }
        // The rows go into a local table that is handed over after the last value was read. If the
        // block ends early, the reader raises a VBError and the caller's table is as it was
        // before.
        VArray<float, 2> t(1, width, 1, n);
        for (int w = 1; w <= n; ++w) {
            for (int i = 1; i <= width; ++i) {
                t(i, w) = r.getFloat();
            }
        }
        table = std::move(t);
        return true;
    } catch (const VBError&) {
        return false;
    }
}

bool ReadInsulationBlock(BinaryReader& r, int32_t n, VArray<float, 2>& table) {
    return ReadWireRowsBlock(r, n, 3, table);
}
bool ReadWireLossBlock(BinaryReader& r, int32_t n, VArray<float, 2>& table) {
    return ReadWireRowsBlock(r, n, 2, table);
}

bool ReadLineLossBlock(BinaryReader& r, int32_t n, VArray<float, 2>& loss) {
    try {
        if (r.getInt32() != n) {
            return false;
        }
        VArray<float, 2> t(1, 2, 1, n);
        // Here the first value of every line comes first and then the second value of every line,
        // unlike the wire rows, which keep the values of one wire together. With two lines the
        // order is 1/1, 1/2, 2/1, 2/2, written as value/line.
        for (int k = 1; k <= 2; ++k) {
            for (int i = 1; i <= n; ++i) {
                t(k, i) = r.getFloat();
            }
        }
        loss = std::move(t);
        return true;
    } catch (const VBError&) {
        return false;
    }
}

// Transformers (2 values a row) and networks (7).
bool ReadTwoPortBlock(BinaryReader& r, int32_t n, int values, PortRows& p, VArray<float, 2>& data) {
    try {
        // The count in the block is n although n + 1 rows follow. The length test by
        // ExpectedBlockLength therefore gets n + 1, while this comparison uses n.
        if (r.getInt32() != n) {
            return false;
        }
        // The port rows are written straight into p, so after a false return p may be partly
        // filled. The caller drops its local copy in that case.
        readPortRows(r, n, p);
        VArray<float, 2> t(1, values, 0, n);
        for (int i = 0; i <= n; ++i) {
            for (int v = 1; v <= values; ++v) {
                t(v, i) = r.getFloat();
            }
        }
        data = std::move(t);
        return true;
    } catch (const VBError&) {
        return false;
    }
}

bool ReadXfmrBlock(BinaryReader& r, int32_t n, PortRows& p, VArray<float, 2>& data) {
    return ReadTwoPortBlock(r, n, 2, p, data);
}
bool ReadNetBlock(BinaryReader& r, int32_t n, PortRows& p, VArray<float, 2>& data) {
    return ReadTwoPortBlock(r, n, 7, p, data);
}

struct LNetBlock {
    PortRows ports;
    VArray<ZVal, 2> z;
    int32_t m = 0;
    VArray<float, 3> rlc;
    VArray<QString, 2> rlcType;
};

bool ReadLNetBlock(BinaryReader& r, int32_t n, LNetBlock& b) {
    try {
        // As in the other two-port blocks the stored count is n and the tables run from row 0 to
        // n. Each row has two branches.
        if (r.getInt32() != n) {
            return false;
        }
        readPortRows(r, n, b.ports);
        b.z.ReDim(1, 2, 0, n);
        for (int i = 0; i <= n; ++i) {
            for (int br = 1; br <= 2; ++br) {
                b.z(br, i).R = r.getFloat();
                b.z(br, i).X = r.getFloat();
            }
        }
        // A second count tells whether RLC tables follow. Zero means the impedances are the whole
        // content; any value other than 0 or n makes the block unusable.
        b.m = r.getInt32();
        if (b.m == 0) {
            return true;
        }
        if (b.m != n) {
            return false;
        }
        b.rlc.ReDim(1, 2, 1, 4, 0, n);
        b.rlcType.ReDim(1, 2, 0, n);
        // The loops run row, value, branch, so the two branches alternate for each of the four
        // values. The type letters come after all the numbers, two a row.
        for (int i = 0; i <= n; ++i) {
            for (int v = 1; v <= 4; ++v) {
                for (int br = 1; br <= 2; ++br) {
                    b.rlc(br, v, i) = r.getFloat();
                }
            }
        }
        for (int i = 0; i <= n; ++i) {
            for (int br = 1; br <= 2; ++br) {
                b.rlcType(br, i) = r.getFixedText(1);
            }
        }
        return true;
    } catch (const VBError&) {
        return false;
    }
}

bool ReadVirtSegBlock(BinaryReader& r, int32_t n, int32_t& hostWire, VArray<int32_t, 1>& map) {
    try {
        if (r.getInt32() != n) {
            return false;
        }
        // The host wire is numbered as in the file. The caller checks it against the file's wire
        // count before it adds the offset of wires already present.
        hostWire = r.getInt32();
        VArray<int32_t, 1> t(1, n);
        for (int i = 1; i <= n; ++i) {
            t(i) = r.getInt32();
        }
        map = std::move(t);
        return true;
    } catch (const VBError&) {
        return false;
    }
}

bool virtNumbersUsable(const VArray<int32_t, 1>& map, int32_t limit) {
    for (int i = map.LBound(1); i <= map.UBound(1); ++i) {
        // The map comes from the file and its values later act as segment numbers. One value
        // outside 1 to limit rejects the whole map, since a partly applied one would leave
        // segments without a number.
        if (map(i) < 1 || map(i) > limit) {
            return false;
        }
    }
    return true;
}

bool ReadPlaneWaveBlock31(BinaryReader& r, int32_t& sourceKind, VArray<float, 1>& planeWave) {
    try {
        // Kind and values are held back until the last float was read, so a short block cannot
        // leave a new source kind paired with old wave values.
        const int32_t kind = r.getInt32();
        VArray<float, 1> pw(1, 7);
        // The first of the seven values is stored as a 32-bit whole number and the other six as
        // floats. Reading it as a float would give a meaningless tiny number.
        pw(1) = static_cast<float>(r.getInt32());
        for (int i = 2; i <= 7; ++i) {
            pw(i) = r.getFloat();
        }
        sourceKind = kind;
        planeWave = std::move(pw);
        return true;
    } catch (const VBError&) {
        return false;
    }
}

// A block's header at pos: type, length (at least 7) and revision.
struct BlockHead {
    int16_t type = 0;
    int32_t length = 0;
    int revision = 0;
};

BlockHead readBlockHead(const QByteArray& bytes, qsizetype pos) {
    BinaryReader r(bytes, pos);
    BlockHead h;
    h.type = r.getInt16();
    // The length includes the 7 bytes of the head itself, so 7 is the smallest one possible.
    // Raising smaller values to 7 also makes the walk over the blocks end: a stored 0 or a
    // negative length would otherwise leave the position in place or move it back.
    h.length = std::max(r.getInt32(), int32_t{7});
    // The byte is read as unsigned, so 200 stays 200 and fails the upper limit of 10 instead of
    // turning negative.
    h.revision = static_cast<uint8_t>(r.getBytes(1).at(0));
    return h;
}

bool knownBlockType(int type) {
    // Types outside this list are stepped over by their length, which lets a file carry blocks
    // this reader has no use for.
    return (type >= 11 && type <= 18) || type == 31 || type == 101 || type == 102;
}

// The near-field set-up and the sweep set-up a read brings, applied only once it succeeded.
struct Staged {
    // Stays false when adding, where the near-field set-up at hand is kept.
    bool haveNF = false;
    NearFieldState nf;
    SweepBlock sweep;
    bool is3D = false;
    float plotStart = 0;
    float plotStop = 360;
    QString patternPlotType;
    float curFreq = 0;
};

void showSaveError(const QString& path, bool lastFile, const QString& errText, bool& cancelled) {
    // The same prompt serves the message box and the log. In the log the blank line between its
    // two parts is replaced by a space so that the entry stays on one line.
    const QString prompt = QXRecordFile::SaveErrorPrompt(path, lastFile, errText);
    // For the Last file OK goes on without it and Cancel goes back: only the user chooses the
    // loss, and Cancel is what Enter and Escape give.
    const int style = mb::Exclamation |
                      (lastFile ? mb::OKCancel | mb::DefaultButton2 | mb::UserOnly : mb::OKOnly);
    cancelled = MsgBox(prompt, style) == mb::Cancel;
    LogLine(QStringLiteral("** ") +
            QString(prompt).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
}

}  // namespace

// ---- Shared ----------------------------------------------------------------------------------

bool QXRecordFile::RepairHeaderDefect(const QString& path) {
    // Returns true in just one situation: the defect is there and could not be removed. A file
    // that cannot be opened, has no defect or was corrected gives false, so false does not mean
    // that the file was readable.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    // 85 bytes are what hasHeaderDefect needs, so the rest of the file is not loaded for the test.
    const QByteArray head = f.read(85);
    f.close();
    if (!hasHeaderDefect(head)) {
        return false;
    }
    // ReadWrite keeps the existing content; WriteOnly alone would truncate the file to nothing
    // before the two bytes are written.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(81)) {
        return true;
    }
    BinaryWriter w;
    w.putInt16(0);
    // The flush belongs to the test because a write can succeed into the buffer and still fail on
    // disk.
    const bool ok = f.write(w.bytes()) == 2 && f.flush();
    return !ok;
}

int32_t QXRecordFile::ExpectedBlockLength(int32_t type, int32_t n, int32_t m) {
    // Lengths include the 7-byte head and, for most types, a 4-byte count, which gives the 11 in
    // several formulas. For types 15, 16 and 17 the caller passes the item count plus one because
    // row 0 is stored too: two transformers give n = 3 and 24 * 3 + 11 = 83 bytes.
    switch (type) {
        case 11:
            // The head alone. The sweep block's texts vary in length, so ReadSweepBlock itself
            // finds out whether the content is complete.
            return 7;
        case 12:
            return 12 * n + 11;
        case 13:
        case 14:
            return 8 * n + 11;
        case 15:
            return 24 * n + 11;
        case 16:
            return 44 * n + 11;
        case 17:
            // A row has 16 bytes of ports and 16 of impedances, and with RLC tables another 32
            // bytes of values and 2 letters. The 15 is the head, the count and the second count.
            return 32 * n + 34 * m + 15;
        case 18:
            return 4 * n + 15;
        case 31:
            return 39;
        default:
            // Zero for types without a fixed form. Such a block passes the reader's length test
            // whatever its size, and its own read method has to cope with the content.
            return 0;
    }
}

// ---- Reader ----------------------------------------------------------------------------------

QXRecordFile::ReadResult QXRecordFile::ReadQXFile(const ReadArgs& args) {
    ReadResult out;
    FileState& fs = fileState();
    const PhysConstants c = GetPhysConstants();
    const bool add = args.addMode;

    QByteArray bytes;
    // A file shorter than one record cannot hold a header, so it is refused before any field is
    // read.
    if (!loadRepaired(args.path, bytes) || bytes.size() < R) {
        out.result = 1;
        fs.StartupReportKind = 0;
        return out;
    }

    // Work starts as a full copy of the current description. Adding needs its rows; replacing
    // overwrites or erases them further down. An early return below leaves the live description as
    // it was.
    Description work = curDesc();
    Staged st;
    DescHeaderRecord h;
    int32_t fileWires = 0;
    int32_t fileSources = 0;
    int32_t fileLoads = 0;
    int32_t fileLines = 0;
    int32_t fileXfmrs = 0;
    int32_t fileNets = 0;
    int32_t fileLNets = 0;
    int32_t fileVirt = 0;
    int32_t oldWires = 0;
    int32_t oldSources = 0;
    int32_t oldLoads = 0;
    int32_t oldLines = 0;
    int32_t oldXfmrs = 0;
    int32_t oldNets = 0;
    int32_t oldLNets = 0;
    int32_t mediaCode = 0;
    int32_t hostWire = 0;
    VArray<int32_t, 1> virtMap;
    bool kesta = false;

    try {
        BinaryReader hr(bytes);
        h = readDescHeader(hr);
        // Tested before the file id, so a layout below 10 gets its own message and the result -1,
        // which callers can tell from the 1 of an unusable file.
        if (add && h.version < 10) {
            MsgBox(QStringLiteral("Can't add a Kesta-format file. Open the Kesta file separately, "
                                  "then save it as a Tarvo-format (.QX) file which can be added "
                                  "to an existing description."),
                   mb::OKOnly | mb::Exclamation);
            out.result = -1;
            fs.StartupReportKind = 0;
            return out;
        }
        if (h.fileId != c.RecordFileId || h.version < 0 || h.version > 200) {
            out.result = 1;
            fs.StartupReportKind = 0;
            return out;
        }
        const int v = h.version;
        kesta = v <= 9;
        if (kesta) {
            // Kesta layouts had no lines, two-port items or virtual segments.
            h.lineCount = h.xfmrCount = h.netCount = h.lnetCount = h.virtSegCount = 0;
        }
        // Before layout 50 the record and wire counts are in the 16-bit fields near the front of
        // the header; from 50 on the 32-bit fields further back count. Reading the wrong pair
        // would limit a large file to 16-bit numbers.
        const int32_t n = v < 50 ? h.itemRecords16 : h.itemRecords;
        fileWires = v < 50 ? h.wireCount16 : h.wireCount;

        // Counts that the records cannot hold mean a damaged file: refused before any table is
        // sized from them.
        DescHeaderRecord probe = h;
        // The flag is resolved on a copy because the header itself still goes to FileHeaderToDesc,
        // or to its own ApplyNoSourceFlag call when adding.
        ApplyNoSourceFlag(probe);
        // Header, n item records and, from layout 30, the near-field record. With n = 10 and
        // layout 50 that is 12 * 170 = 2040 bytes. The multiplication is done in qsizetype so that
        // a huge count from the file does not overflow 32 bits and slip past the comparison.
        const qsizetype needed = (static_cast<qsizetype>(n) + 1 + (v >= 30 ? 1 : 0)) * R;
        const bool countsOk =
            n >= 0 && fileWires >= 0 && fileWires <= n && probe.sourceCount >= 0 &&
            probe.sourceCount <= n && h.loadCount >= 0 && h.loadCount <= n && h.lineCount >= 0 &&
            h.lineCount <= n && h.mediaCount >= 0 && h.mediaCount <= n && h.xfmrCount >= 0 &&
            h.netCount >= 0 && h.lnetCount >= 0 && h.virtSegCount >= 0 && needed <= bytes.size();
        if (!countsOk) {
            out.result = 1;
            fs.StartupReportKind = 0;
            return out;
        }
        // Two-port items and virtual segments come in the trailing blocks, at least 4 bytes
        // each: a count the bytes after the records cannot hold is one whose block never came,
        // and such items are dropped as for a missing block, before any table is sized.
        const qsizetype left = bytes.size() - needed;
        // With 100 bytes left a count of 25 passes and one of 26 becomes 0. The pointers let one
        // loop correct the four header fields in place, and the later code then sees the reduced
        // counts.
        for (int16_t* count : {&h.xfmrCount, &h.netCount, &h.lnetCount, &h.virtSegCount}) {
            if (static_cast<qsizetype>(*count) * 4 > left) {
                *count = 0;
            }
        }

        out.fileInfoLines.append(VVariant(QStringLiteral("File: ") + GetFileName(args.path)));
        ReconcileHeaderLetters(h, QStringLiteral("R"), 0, c.TwoPi, work, 0.0f);
        // Taken after ReconcileHeaderLetters, which can fill this letter from an older one. It
        // describes the file's loads; when adding, the description's own letter may differ.
        const QString fileLoadType = h.loadValueType.text();
        const bool fileLNetRLC = h.lnetValueType == "R";

        DescRec& r = work.DescRecord;
        PatternView& view = patternView();
        // The staged view starts from the live one, so a value that none of the steps below sets
        // goes back unchanged.
        st.plotStart = view.PlotStart;
        st.plotStop = view.PlotStop;
        st.patternPlotType = patternLayout().PlotTypeLetter;
        st.curFreq = calcState().CurFreqMHz;
        st.is3D = view.Is3D;
        DescArrayTools tools;
        int32_t offset = 0;

        if (!add) {
            FileHeaderToDesc(h, r, DefaultAnalysisLetter());
            // Checked before any angle or step is used, because plot ranges and point counts are
            // derived from them. The live description has not been touched yet, so refusing needs
            // no undo.
            if (!RecordValuesUsable(r)) {
                LogLine(QStringLiteral("** ") + args.path +
                        QStringLiteral(" refused: its header holds an angle, step or value that "
                                       "is not a usable number"));
                out.result = 1;
                fs.StartupReportKind = 0;
                return out;
            }
            // Anything other than the two known forms is taken as impedances, so later code has
            // two cases to handle and not an unknown third.
            if (!(r.LNetTypeLetter == "Z" || r.LNetTypeLetter == "R")) {
                r.LNetTypeLetter = "Z";
            }
            // The frequency has to be settled first: the next line uses it to judge the
            // ground-wave distance against the wavelength.
            r.FreqMHz = ValidFreqMHz(r.FreqMHz);
            r.GndWaveDist = ZeroIfUnderMilliWL(r.GndWaveDist, r.FreqMHz, c.LightSpeed);
            if (r.GndWaveDist > 0.0f) {
                // A ground-wave distance goes together with plot type A here, so another type is
                // switched over and its range and angles get matching defaults. The texts pass
                // through local strings because the function changes them by reference, and are
                // stored back afterwards.
                if (r.PlotTypeLetter != "A") {
                    QString plotType = r.PlotTypeLetter.text();
                    QString range = r.RangeLetter.text();
                    SetAzimuthPlotDefaults(r.GroundLetter.text(), plotType, range,
                                           st.patternPlotType, st.is3D, r.StartAngle, r.EndAngle,
                                           st.plotStart, st.plotStop, true);
                    r.PlotTypeLetter = plotType;
                    r.RangeLetter = range;
                }
                if (r.PlotAngle < 0.0f) {
                    r.PlotAngle = 0.0f;
                }
            }
            // Derived after the ground-wave step, which may just have changed the plot type.
            st.is3D = r.PlotTypeLetter == "3";
            auto fix3D = [&] {
                // A 3D step below the minimum becomes the caller's default for a 3D plot and 0 for
                // any other plot. The lambda reads st.is3D at the time of the call.
                if (r.Step3D < c.MinPlotStep3D) {
                    r.Step3D = st.is3D ? args.def3DStep : 0.0f;
                }
            };
            fix3D();
            st.curFreq = r.FreqMHz;
            if (r.NMedia > 2) {
                r.NMedia = 2;
                // Keeps a note that media were cut. It reaches the Kesta converter and has no
                // effect on files of newer layouts.
                mediaCode = 2;
            }
            // Media other than the default are kept for ground type R alone. For the others the
            // count goes to 0, and the item loop then skips the medium fields.
            if (r.GroundLetter != "R") {
                r.NMedia = 0;
            }
            r.Step2D = FitPlotStep(r.Step2D, false, QString(), c.MinPlotStep2D, false);
            fix3D();
            r.Step3D = FitPlotStep(r.Step3D, true, QString(), c.MinPlotStep2D, true);
            // The description keeps at least one wire row even if the file has none. fileWires
            // stays 0 in that case, so nothing is read into that row.
            r.NWires = std::max(r.NWires, 1);
            tools.ResizeMedia(work, r.NMedia, true);
            st.sweep = SweepBlock{};
            // Work is still a copy of the old description, so tables that the file may not carry
            // have to be emptied. Without this, insulation or losses of the previous antenna could
            // show up on the new wires. It comes before the resizing, which sets up the tables for
            // the new counts.
            work.WireInsul.Erase();
            SetPlaneWaveDefaults(work.PlaneWave);
            work.SourceKind = 0;
            work.WireLossData.Erase();
            work.ObjPos.Erase();
            fileSources = r.NSources;
            fileLoads = r.NLoads;
            fileLines = r.NTLines;
            fileXfmrs = r.NXfmrs;
            fileNets = r.NNets;
            fileLNets = r.NLNets;
            fileVirt = r.NVirtSegs;
            // Replacing passes true to the resize calls and adding passes false, because adding
            // depends on the rows already there staying in place.
            tools.ResizeWires(work, r.NWires, true);
            tools.ResizeSources(work, fileSources, true);
            tools.ResizeLoads(work, fileLoads, true);
            tools.ResizeTLines(work, fileLines, true);
            tools.ResizeXfmrs(work, fileXfmrs, true);
            tools.ResizeLNets(work, fileLNets, true);
            tools.ResizeNets(work, fileNets, true);
        } else {
            ApplyNoSourceFlag(h);
            // The old counts are noted before the tables grow. They are the row offsets for
            // everything the file brings; when replacing they stay 0, and the same loops serve
            // both modes.
            oldWires = r.NWires;
            oldSources = r.NSources;
            oldLoads = r.NLoads;
            oldLines = r.NTLines;
            oldXfmrs = r.NXfmrs;
            oldNets = r.NNets;
            oldLNets = r.NLNets;
            fileSources = h.sourceCount;
            fileLoads = h.loadCount;
            fileLines = h.lineCount;
            fileXfmrs = h.xfmrCount;
            fileNets = h.netCount;
            fileLNets = h.lnetCount;
            fileVirt = h.virtSegCount;
            // Wire numbers inside the file start at 1, so references to them have to move by the
            // number of wires already present.
            offset = oldWires;
            tools.ResizeWires(work, oldWires + fileWires, false);
            tools.ResizeSources(work, oldSources + fileSources, false);
            tools.ResizeLoads(work, oldLoads + fileLoads, false);
            tools.ResizeTLines(work, oldLines + fileLines, false);
            tools.ResizeXfmrs(work, oldXfmrs + fileXfmrs, false);
            tools.ResizeLNets(work, oldLNets + fileLNets, false);
            tools.ResizeNets(work, oldNets + fileNets, false);
        }

        // Item records.
        for (int k = 1; k <= n; ++k) {
            // Record k serves all lists at once. The lists have different lengths, so each part
            // below first asks whether k is still within its own count.
            RecordReader ir(bytes, static_cast<qsizetype>(k) * R);
            // When adding, the ground of the description at hand is kept and the file's media are
            // ignored.
            if (!add && k <= r.NMedia) {
                // Values are pulled into their range and not refused: conductivity to at least
                // 1e-10, dielectric constant to at least 1, the coordinate to 0 or more and the
                // height to 0 or less. A stored height of 2.5 thus becomes 0.
                work.MedCond(k) = std::max(ir.f(off::medCond), 1e-10f);
                work.MedDielC(k) = std::max(ir.f(off::medCond + 4), 1.0f);
                work.MedCoord(k) = std::max(ir.f(off::medCond + 8), 0.0f);
                work.MedHeight(k) = std::min(ir.f(off::medCond + 12), 0.0f);
            }
            if (k <= fileWires) {
                const int j = k + oldWires;
                for (int e = 1; e <= 2; ++e) {
                    for (int a = 1; a <= 3; ++a) {
                        // End 2, axis 3 is found at 16 + 12 + 8 = 36, the last of the six floats
                        // before the diameter.
                        work.WireEnds(a, e, j) = ir.f(off::wireEnds + 12 * (e - 1) + 4 * (a - 1));
                    }
                }
                const int16_t gauge = ir.i16(off::wireGauge);
                work.WireGauge(j) = gauge;
                // A negative gauge means that the diameter was given directly. For 0 and above the
                // stored diameter is passed over and worked out again from the gauge, so the two
                // cannot disagree.
                work.WireDia(j) = gauge < 0 ? ir.f(off::wireDia) : GaugeToDia(gauge);
                // At least one segment, since a wire with none could not carry a source or a
                // current.
                work.WireSegs(j) = std::max<int32_t>(ir.i16(off::wireSegs), 1);
            }
            if (k <= fileSources) {
                const int j = k + oldSources;
                work.SrcValue(j) = {ir.f(off::srcMag), ir.f(off::srcPhase)};
                const QString type = ir.letter(off::srcType);
                // A letter outside the four known ones, a zero byte included, is taken as type I.
                work.SrcType(j) = (type == QLatin1String("V") || type == QLatin1String("I") ||
                                   type == QLatin1String("W") || type == QLatin1String("J"))
                                      ? type
                                      : QStringLiteral("I");
                work.ObjPos(objtype::Source, objfield::Wire, 1, j) =
                    shiftWire(ir.i16(off::srcWire), offset);
                // Positions are percentages along the wire, so -5 becomes 0 and 120 becomes 100.
                work.ObjPos(objtype::Source, objfield::PosPct, 1, j) =
                    std::clamp(ir.f(off::srcPos), 0.0f, 100.0f);
            }
            if (k <= fileLoads) {
                const int j = k + oldLoads;
                work.ObjPos(objtype::Load, objfield::Wire, 1, j) =
                    shiftWire(ir.i16(off::loadWire), offset);
                work.ObjPos(objtype::Load, objfield::PosPct, 1, j) =
                    std::clamp(ir.f(off::loadPos), 0.0f, 100.0f);
                // Any letter but P counts as S, which also covers files that have a zero byte
                // here.
                work.LoadConn(j) = ir.letter(off::loadConn) == QLatin1String("P")
                                       ? QStringLiteral("P")
                                       : QStringLiteral("S");
                // The header's letter decides which of the three value groups is read. The other
                // groups of the record may hold old or zero bytes and are not looked at.
                if (fileLoadType == QLatin1String("Z")) {
                    work.LoadZ(j) = {ir.f(off::loadR), ir.f(off::loadX)};
                } else if (fileLoadType == QLatin1String("R")) {
                    for (int i = 1; i <= 4; ++i) {
                        work.LoadRLC(i, j) = ir.f(off::rlcR + 4 * (i - 1));
                    }
                    work.LoadRLCType(j) = ir.letter(off::loadRLCType);
                } else if (fileLoadType == QLatin1String("L")) {
                    for (int p = 0; p <= 5; ++p) {
                        work.LoadLaplace(1, p, j) = ir.f(off::laplaceNum + 4 * p);
                        work.LoadLaplace(2, p, j) = ir.f(off::laplaceDen + 4 * p);
                    }
                }
            }
            if (k <= fileLines) {
                const int j = k + oldLines;
                const int wireOff[2] = {off::lineWire1, off::lineWire2};
                const int posOff[2] = {off::linePos1, off::linePos2};
                for (int e = 1; e <= 2; ++e) {
                    const int16_t wire = ir.i16(wireOff[e - 1]);
                    // Negative wire codes mark a line end without a wire: -2 for open, -1 for
                    // shorted. In memory this turns into wire 0 plus a stub code, and the writer
                    // makes the reverse change. shiftWire must not see these codes as wires, which
                    // its test for values above 0 also makes sure of.
                    if (wire == -2 || wire == -1) {
                        work.ObjPos(objtype::TLine, objfield::Wire, e, j) = 0.0f;
                        work.ObjPos(objtype::TLine, objfield::Stub, e, j) =
                            static_cast<float>(wire == -2 ? kStubOpen : kStubShorted);
                    } else {
                        work.ObjPos(objtype::TLine, objfield::Wire, e, j) = shiftWire(wire, offset);
                        work.ObjPos(objtype::TLine, objfield::PosPct, e, j) =
                            std::clamp(ir.f(posOff[e - 1]), 0.0f, 100.0f);
                    }
                }
                for (int i = 1; i <= 3; ++i) {
                    work.TLData(i, j) = ir.f(off::lineZ0 + 4 * (i - 1));
                }
                // Written as a negated comparison so that a NaN fails it too. Values of 50, 10 and
                // 0 become 50, -10 and 1: the third is set to 1 and the second changes its sign to
                // keep the information that it was not positive.
                if (!(work.TLData(3, j) > 0.0f)) {
                    work.TLData(3, j) = 1.0f;
                    work.TLData(2, j) = -work.TLData(2, j);
                }
            }
        }

        // Near-field set-up.
        if (!add) {
            st.haveNF = true;
            // Starts from the live set-up, so members that the record does not carry keep their
            // values.
            st.nf = nearFieldState();
            NFSetupRecord& s = st.nf.setup;
            if (v >= 30) {
                // The record after the last item. The size test above has already counted it in
                // for layouts from 30 on.
                RecordReader nr(bytes, static_cast<qsizetype>(n + 1) * R);
                s.GridFieldKind = nr.letter(nfoff::letter1);
                s.GridCoordLetter = nr.letter(nfoff::letter2);
                st.nf.NFRange.ReDim(1, 3, 1, 3);
                for (int i = 1; i <= 3; ++i) {
                    for (int j = 1; j <= 3; ++j) {
                        // Stored row by row: i = 2, j = 3 is at 2 + 4 * 5 = 22.
                        st.nf.NFRange(i, j) = nr.f(nfoff::range + 4 * (3 * (i - 1) + (j - 1)));
                    }
                }
                s.LineFieldKind = nr.letter(nfoff::letter3);
                s.LinePointCount = nr.i32(nfoff::linePoints);
                st.nf.NFLineRange.ReDim(1, 3, 1, 3);
                for (int p = 1; p <= 2; ++p) {
                    for (int a = 1; a <= 3; ++a) {
                        // Point by point, so the second point's first coordinate is at 43 + 12 =
                        // 55. The table's indices are the other way round, axis first and then
                        // point.
                        st.nf.NFLineRange(a, p) =
                            nr.f(nfoff::lineRange + 4 * (3 * (p - 1) + (a - 1)));
                    }
                }
                s.ModeLetter = nr.letter(nfoff::letter4);
            } else {
                // Layouts before 30 have no such record. The letters get fixed defaults and both
                // ranges are sized anew, so the ranges of the previous description do not stay
                // behind.
                s.GridFieldKind = QStringLiteral("E");
                s.GridCoordLetter = QStringLiteral("C");
                s.LineFieldKind = QStringLiteral("E");
                s.ModeLetter = QStringLiteral("S");
                st.nf.NFRange.ReDim(1, 3, 1, 3);
                st.nf.NFLineRange.ReDim(1, 3, 1, 3);
            }
        }

        // Trailing blocks.
        bool lossRead = false;
        bool xfmrsRead = false;
        bool netsRead = false;
        bool lnetsRead = false;
        // Takes the file's items of one kind back out: the file count goes to 0 and the table
        // shrinks to the rows that were there before. In add mode the description's own items
        // survive. Later steps see the count of 0 and skip the kind.
        auto dropTwoPort = [&](int t) {
            if (t == objtype::Xfmr) {
                fileXfmrs = 0;
                tools.ResizeXfmrs(work, oldXfmrs, !add);
            } else if (t == objtype::Net) {
                fileNets = 0;
                tools.ResizeNets(work, oldNets, !add);
            } else {
                fileLNets = 0;
                tools.ResizeLNets(work, oldLNets, !add);
            }
        };
        auto placePorts = [&](int t, const PortRows& p, int32_t count, int32_t old) {
            for (int i = 1; i <= count; ++i) {
                for (int e = 1; e <= 2; ++e) {
                    // Block row i goes to table row i + old, and the wire number moves with the
                    // wires. Row 0 of the block has been read but is not copied.
                    work.ObjPos(t, objfield::Wire, e, i + old) = shiftWire(p.wires(e, i), offset);
                    work.ObjPos(t, objfield::PosPct, e, i + old) = p.pos(e, i);
                }
            }
        };
        if (v >= 45) {
            // Holds the block types already met. The first block of a type counts and later ones
            // are skipped, so a repeated block cannot overwrite rows or place items twice.
            std::set<int> taken;
            bool taking = true;
            // Header, n items, the near-field record and the zero record come before the blocks.
            // With n = 10 they start at 13 * 170 = 2210.
            qsizetype pos = static_cast<qsizetype>(n + 3) * R;
            // At least a full 7-byte head has to be left; a shorter remainder ends the walk.
            while (bytes.size() - pos >= 7) {
                BlockHead bh = readBlockHead(bytes, pos);
                qsizetype length = bh.length;
                if (bh.type == 17 && bh.revision == 1 && fileLNetRLC && fileLNets > 0) {
                    // Revision 1 left the RLC tables out of the stored length.
                    length += 34 * (static_cast<qsizetype>(fileLNets) + 1);
                }
                if (pos + length > bytes.size() || bh.revision < 1 || bh.revision > 10) {
                    // Never set back to true: once a block runs past the end or has an impossible
                    // revision, its length is no guide to where the next one starts, so nothing
                    // after it is used. What was read before it stays.
                    taking = false;
                }
                if (taking && knownBlockType(bh.type) && taken.count(bh.type) == 0) {
                    // Entered before the content is checked, so a block that turns out too short
                    // also uses up its type.
                    taken.insert(bh.type);
                    // The reader gets a copy of just this block. A damaged count can then run into
                    // the end of the block and raise an error, but cannot read on into its
                    // neighbour.
                    const QByteArray block = bytes.mid(pos, length);
                    BinaryReader br(block, 7);
                    int32_t count = 0;
                    int32_t m = 0;
                    switch (bh.type) {
                        case 12:
                        case 13:
                            count = fileWires;
                            break;
                        case 14:
                            count = fileLines;
                            break;
                        case 15:
                            // One more than the number of items, because the two-port blocks store
                            // row 0 as well.
                            count = fileXfmrs + 1;
                            break;
                        case 16:
                            count = fileNets + 1;
                            break;
                        case 17:
                            count = fileLNets + 1;
                            m = fileLNetRLC ? count : 0;
                            break;
                        case 18:
                            count = fileVirt;
                            break;
                        default:
                            break;
                    }
                    // A longer block is accepted and the surplus ignored; a shorter one is
                    // skipped. A skipped two-port block leaves its flag below unset, and the items
                    // are then dropped.
                    const bool longEnough = length >= ExpectedBlockLength(bh.type, count, m);
                    if (longEnough) {
                        switch (bh.type) {
                            case 11:
                                if (!add) {
                                    SweepBlock s;
                                    if (ReadSweepBlock(br, s)) {
                                        // The writer strips the default folder from these names,
                                        // so it has to be put back here. The three names have
                                        // three different default folders, in the same order as in
                                        // the writer.
                                        s.freqFile =
                                            ResolveStoredPath(s.freqFile, fs.TextFileFolder);
                                        s.plotFile = ResolveStoredPath(s.plotFile, DescFolder());
                                        s.dataFile = ResolveStoredPath(s.dataFile, OutputFolder());
                                        st.sweep = s;
                                    }
                                }
                                break;
                            case 12:
                            case 13: {
                                VArray<float, 2> table;
                                const bool ok = bh.type == 12
                                                    ? ReadInsulationBlock(br, fileWires, table)
                                                    : ReadWireLossBlock(br, fileWires, table);
                                if (ok) {
                                    // Both blocks have the same shape apart from their width, so
                                    // one loop fills either table. The width comes from the table
                                    // that was read: 3 for insulation, 2 for losses.
                                    VArray<float, 2>& target =
                                        bh.type == 12 ? work.WireInsul : work.WireLossData;
                                    for (int w = 1; w <= fileWires; ++w) {
                                        for (int i = 1; i <= table.UBound(1); ++i) {
                                            target(i, w + oldWires) = table(i, w);
                                        }
                                    }
                                    // Noted for type 13 alone. Without a loss block the wires get
                                    // the header's common values after the walk.
                                    lossRead = lossRead || bh.type == 13;
                                }
                                break;
                            }
                            case 14:
                                if (fileLines > 0) {
                                    VArray<float, 2> loss;
                                    const bool ok = ReadLineLossBlock(br, fileLines, loss);
                                    for (int i = 1; i <= fileLines; ++i) {
                                        // An unreadable loss block gives lines without loss. The
                                        // lines themselves came from the item records and are
                                        // kept.
                                        work.TLData(4, i + oldLines) = ok ? loss(1, i) : 0.0f;
                                        work.TLData(5, i + oldLines) = ok ? loss(2, i) : 0.0f;
                                    }
                                }
                                break;
                            case 15:
                            case 16:
                                if ((bh.type == 15 ? fileXfmrs : fileNets) > 0) {
                                    const bool xf = bh.type == 15;
                                    const int32_t cnt = xf ? fileXfmrs : fileNets;
                                    PortRows p;
                                    VArray<float, 2> data;
                                    const bool ok = xf ? ReadXfmrBlock(br, cnt, p, data)
                                                       : ReadNetBlock(br, cnt, p, data);
                                    if (ok) {
                                        const int32_t old = xf ? oldXfmrs : oldNets;
                                        VArray<float, 2>& target = xf ? work.XfmrData : work.NetY;
                                        placePorts(xf ? objtype::Xfmr : objtype::Net, p, cnt, old);
                                        for (int i = 1; i <= cnt; ++i) {
                                            for (int k2 = 1; k2 <= data.UBound(1); ++k2) {
                                                target(k2, i + old) = data(k2, i);
                                            }
                                        }
                                        (xf ? xfmrsRead : netsRead) = true;
                                    } else {
                                        // Ports that could not be read would leave items connected
                                        // to nothing known, so the whole kind is dropped, unlike
                                        // the line losses above.
                                        dropTwoPort(xf ? objtype::Xfmr : objtype::Net);
                                    }
                                }
                                break;
                            case 17:
                                if (fileLNets > 0) {
                                    LNetBlock b;
                                    if (ReadLNetBlock(br, fileLNets, b)) {
                                        // The ports go in first, then the impedances, and the RLC
                                        // values when the block had them. The block was read into
                                        // a local, so a failed read has not touched the
                                        // description.
                                        placePorts(objtype::LNet, b.ports, fileLNets, oldLNets);
                                        for (int i = 1; i <= fileLNets; ++i) {
                                            const int j = i + oldLNets;
                                            for (int brn = 1; brn <= 2; ++brn) {
                                                work.LNetZ(brn, j) = b.z(brn, i);
                                                if (b.m != 0) {
                                                    for (int k2 = 1; k2 <= 4; ++k2) {
                                                        work.LNetRLC(brn, k2, j) =
                                                            b.rlc(brn, k2, i);
                                                    }
                                                    work.LNetRLCType(brn, j) = b.rlcType(brn, i);
                                                }
                                            }
                                        }
                                        lnetsRead = true;
                                    } else {
                                        dropTwoPort(objtype::LNet);
                                    }
                                }
                                break;
                            case 18:
                                if (fileVirt > 0) {
                                    int32_t host = 0;
                                    VArray<int32_t, 1> map;
                                    // The map gives each segment of the host wire its
                                    // virtual number: one that does not fit the host is
                                    // ignored and the wire stays a wire.
                                    if (ReadVirtSegBlock(br, fileVirt, host, map) && host >= 1 &&
                                        host <= fileWires &&
                                        work.WireSegs(host + offset) == fileVirt &&
                                        virtNumbersUsable(map, c.MaxVirtSegNr)) {
                                        // Kept for PrepareLoadedDesc, which gets the host wire and
                                        // the map together. A hostWire of 0 means that no usable
                                        // map was found.
                                        hostWire = host + offset;
                                        virtMap = std::move(map);
                                    }
                                }
                                break;
                            case 31:
                                if (!add &&
                                    !ReadPlaneWaveBlock31(br, work.SourceKind, work.PlaneWave)) {
                                    // When adding, the source kind of the description at hand
                                    // stands and the block is not read. When replacing, a damaged
                                    // block means kind 0, the value set before the walk.
                                    work.SourceKind = 0;
                                }
                                break;
                            case 101:
                                DescArrayTools().ReadProgInfoBlock(
                                    br, out.fileInfoLines, static_cast<int32_t>(length - 7));
                                break;
                            case 102:
                                // A damaged engine block is no reason to refuse the description.
                                // The results are collected in locals and copied after the whole
                                // block was read, so engineBlockRead is true only with complete
                                // values.
                                try {
                                    int32_t engine = 0;
                                    QString name;
                                    QString path;
                                    DescArrayTools().ReadEngineBlock(
                                        br, bh.revision, engine, name, path,
                                        static_cast<int32_t>(length - 7));
                                    out.engineBlockRead = true;
                                    out.engine = engine;
                                    out.engineName = name;
                                    out.enginePath = path;
                                } catch (const VBError&) {
                                }
                                break;
                            default:
                                break;
                        }
                    }
                }
                // Advances by the corrected length whether or not the block was used.
                pos += length;
            }
        }
        // Two-port items the header counts but no block delivered have no placement at all.
        if (fileXfmrs > 0 && !xfmrsRead) {
            dropTwoPort(objtype::Xfmr);
        }
        if (fileNets > 0 && !netsRead) {
            dropTwoPort(objtype::Net);
        }
        if (fileLNets > 0 && !lnetsRead) {
            dropTwoPort(objtype::LNet);
        }

        if (!lossRead && fileWires > 0) {
            VArray<float, 2> loss;
            // The header holds one resistivity and one permeability for all wires. They are spread
            // into a table for the file's wires and copied behind the old ones, so wires that were
            // already there keep their own losses.
            SetAllWiresLoss(loss, fileWires, h.wireResistivity, h.wirePermeability);
            for (int w = 1; w <= fileWires; ++w) {
                work.WireLossData(1, w + oldWires) = loss(1, w);
                work.WireLossData(2, w + oldWires) = loss(2, w);
            }
        }

        if (!add) {
            // A zero here means that the file gave no value. The limit of 1e-20 is used in place
            // of an exact comparison with 0.
            if (std::fabs(r.AltZ0) < 1e-20f) {
                r.AltZ0 = 75.0f;
            }
            if (r.LossPerm == 0.0f) {
                r.LossPerm = 1.0f;
            }
            const QString g = r.GroundLetter.text();
            // Over these ground types an elevation plot cannot go below the horizon. A range such
            // as 0 to 360 becomes the full range from 0 to 180.
            if ((g == QLatin1String("M") || g == QLatin1String("P") || g == QLatin1String("R")) &&
                r.PlotTypeLetter == "E" && (r.StartAngle > 180.0f || r.EndAngle > 180.0f)) {
                r.StartAngle = 0.0f;
                r.EndAngle = 180.0f;
                r.RangeLetter = "F";
            }
            // The same rule as for wires: a gauge of 0 or more determines the diameter.
            if (r.RadialGauge >= 0) {
                r.RadialDia = GaugeToDia(r.RadialGauge);
            }
            // The range follows the opened description's own plot type: the pattern on screen may
            // be another description's azimuth cut, and a full elevation range over ground ends
            // at the horizon behind, not below the ground.
            SetPlotAngleRange(r.RangeLetter.text(), g, r.PlotTypeLetter.text(), r.StartAngle,
                              r.EndAngle, st.plotStart, st.plotStop);
            // Bit 0 is cleared on reading, on writing and in SweepFlags once the file is in place,
            // so a file cannot bring it in.
            st.sweep.options &= ~1;
            // With neither a stop nor a step there is no sweep, and a start left alone would look
            // like half of one.
            if (st.sweep.stop == 0.0f && st.sweep.step == 0.0f) {
                st.sweep.start = 0.0f;
            }
        } else {
            QString loadType = r.LoadTypeLetter.text();
            // The description has one value form for all its loads, while the file may use
            // another. The function gets the old count, the added count and the new total, and may
            // change the letter, which is why it passes through a local and is stored back. The
            // networks below go the same way.
            ConvertAddedZType(oldLoads, static_cast<int16_t>(fileLoads), r.NLoads, fileLoadType,
                              ZTables::loads(work), c.TwoPi, r.FreqMHz, loadType);
            r.LoadTypeLetter = loadType;
            QString lnetType = r.LNetTypeLetter.text();
            ConvertAddedZType(oldLNets, static_cast<int16_t>(fileLNets), r.NLNets,
                              h.lnetValueType.text(), ZTables::lnets(work), c.TwoPi, r.FreqMHz,
                              lnetType);
            r.LNetTypeLetter = lnetType;
        }
    } catch (const VBError& e) {
        // So far all changes went into work and st, so there is nothing to restore; the old
        // description simply stays.
        LogLine(QStringLiteral("** Error ") + QString::number(e.number()) +
                QStringLiteral(" reading ") + args.path + QStringLiteral(": ") + e.description());
        out.result = 1;
        fs.StartupReportKind = 0;
        return out;
    }

    // The whole file was read: it becomes the description. Should preparing it still fail,
    // everything goes back as it was.
    LoadRollback rollback;
    try {
        Description& d = curDesc();
        // Work is empty after the move. From here on the live description d is used, and a failure
        // needs the rollback.
        d = std::move(work);
        if (!add) {
            NearFieldState& nf = nearFieldState();
            nf = st.nf;
            NFSetupRecord& s = nf.setup;
            (void)s;
            CalcState& cs = calcState();
            // Comes before the assignments below, which it would otherwise wipe out again.
            ClearSweepSetup();
            cs.SweepOptions = st.sweep.options;
            cs.SweepStartMHz = st.sweep.start;
            cs.SweepStopMHz = st.sweep.stop;
            cs.SweepStepMHz = st.sweep.step;
            cs.SweepFreqFileName = st.sweep.freqFile;
            cs.SweepPlotFileName = st.sweep.plotFile;
            cs.SweepDataFileName = st.sweep.dataFile;
            changeState().SweepFlags &= ~1;
            cs.CurFreqMHz = st.curFreq;
            PatternView& view = patternView();
            view.Is3D = st.is3D;
            view.PlotStart = st.plotStart;
            view.PlotStop = st.plotStop;
            patternLayout().PlotTypeLetter = st.patternPlotType;
            // Needs the new Is3D and the new steps, since the active step is chosen from them.
            SetActivePlotStep(view.Is3D, d.DescRecord.Step2D, d.DescRecord.Step3D, view.ActiveStep);
        }
        fs.FileInfoLines = out.fileInfoLines;

        if (!kesta) {
            fs.StartupReportKind = 0;
        } else {
            DescRec& r = d.DescRecord;
            // Kesta files get their wire lengths and connections here, because the converter works
            // on a description whose connections are known.
            CalcWireLengths(r.NWires, d.WireEnds, d.WireLength, 0, 0);
            int32_t unmatched = 0;
            WireConnAndPlace(d, c.ConnTolerance, c.ConnFactor, unmatched, args.inhibitMatch);
            int32_t radialsCode = 0;
            if (r.GroundLetter == "R" && r.NRadials > 0) {
                if (!fs.RadialScreenAllowed) {
                    // Code 1 reports radials that are not allowed at the moment and keeps their
                    // number. Code 2 reports radials without a second medium and removes them.
                    radialsCode = 1;
                } else if (r.NMedia < 2) {
                    radialsCode = 2;
                    r.NRadials = 0;
                }
            }
            if (r.NMedia > 1 && d.MedHeight(2) > 0.0f) {
                d.MedHeight(2) = 0.0f;
                ++mediaCode;
            }
            float olderStep = 0.0f;
            // If the header's two 2D steps differ, the smaller one wins. The converter is told
            // about it through olderStep, which stays 0 when nothing was changed.
            if (h.plotStep2DCopy < r.Step2D) {
                r.Step2D = h.plotStep2DCopy;
                olderStep = h.plotStep2DCopy;
            }
            KestaConverter().ConvertKestaDesc(d, mediaCode, olderStep, radialsCode, r.Title.text());
        }

        PrepareLoadArgs pa;
        // 0 when the file had no virtual segments or their map was refused.
        pa.virtWire = hostWire;
        pa.addMode = add;
        pa.connFlag = args.inhibitMatch;
        out.prepared = PrepareLoadedDesc(d, pa, virtMap);
    } catch (const VBError& e) {
        rollback.restore();
        LogLine(QStringLiteral("** Error ") + QString::number(e.number()) +
                QStringLiteral(" preparing ") + args.path + QStringLiteral(": ") + e.description());
        // Clears the info lines and the engine data collected on the way, so the caller does not
        // get parts of a file that was refused.
        out = ReadResult{};
        out.result = 1;
        fs.StartupReportKind = 0;
        return out;
    }
    return out;
}

// ---- Writer ----------------------------------------------------------------------------------

QByteArray QXRecordFile::BuildFileBytes(const QString& text1, const QString& text2,
                                        QString& errorText, bool programBlocks) {
    const PhysConstants c = GetPhysConstants();
    Description& live = curDesc();
    const float freq = live.DescRecord.FreqMHz;
    // In metres, with the frequency in MHz: 10 MHz gives about 29.98. The division is done in
    // double and goes through ValidFreqMHz because the frequency is the divisor.
    const float wavelength =
        static_cast<float>(c.LightSpeed / (static_cast<double>(ValidFreqMHz(freq)) * 1e6));
    DescArrayTools tools;
    Description copy;
    VArray<int32_t, 1> virtList;
    int newWire = 0;
    // The live description is copied first, since AppendVirtSegWire takes its source by reference.
    // Everything below is written from the result in copy, where the virtual segments have a wire
    // of their own.
    Description src = live;
    tools.AppendVirtSegWire(wavelength, src, copy, virtList, -1.0f, true, 0.0f, newWire, true);
    DescRec& r = copy.DescRecord;
    r.FileVersion = kQXLayoutVersion;
    r.WriterVersion = GetVersionCode();

    // Every count but the wire and record counts, and every per-row whole number, is 16-bit in
    // this format; a description beyond that is refused rather than cut.
    const int32_t counts[] = {r.NSources, r.NLoads, r.NMedia,    r.NTLines, r.NXfmrs,
                              r.NNets,    r.NLNets, r.NVirtSegs, r.NRadials};
    bool fits = std::all_of(std::begin(counts), std::end(counts),
                            [](int32_t n) { return n >= 0 && n <= 32767; });
    // Stops at the first wire that does not fit. Too many segments or an odd gauge would otherwise
    // surface later as a bare Overflow error without this clear text.
    for (int w = 1; fits && w <= r.NWires; ++w) {
        fits =
            copy.WireSegs(w) <= 32767 && copy.WireGauge(w) >= -32768 && copy.WireGauge(w) <= 32767;
    }
    // More than 32767 wires are possible as long as no source, load or line is present, because
    // these refer to wires by 16-bit numbers. Two-port items do not matter here: their blocks have
    // 32-bit references.
    if (!fits || (r.NWires > 32767 && (r.NSources + r.NLoads + r.NTLines) > 0)) {
        errorText = QStringLiteral("The description is too large for this file format");
        return {};
    }

    DescHeaderRecord h;
    DescToFileHeader(copy, h, c.TwoPi, freq, c.RecordFileId);
    // The longest of the five lists sets the number of item records. Two-port items and virtual
    // segments are stored in blocks and do not add records.
    const int32_t n = Max5Lng(r.NWires, r.NSources, r.NLoads, r.NMedia, r.NTLines);
    const QString loadType = r.LoadTypeLetter.text();

    QByteArray file = packDescHeader(h);
    // One buffer serves all records and is not cleared in between. With one source and three
    // wires, records 2 and 3 repeat the fields of source 1; the counts in the header tell the
    // reader to ignore them.
    QByteArray rec(R, '\0');
    try {
        for (int k = 1; k <= n; ++k) {
            if (k <= r.NMedia) {
                setF(rec, off::medCond, copy.MedCond(k));
                setF(rec, off::medCond + 4, copy.MedDielC(k));
                setF(rec, off::medCond + 8, copy.MedCoord(k));
                setF(rec, off::medCond + 12, copy.MedHeight(k));
            }
            if (k <= r.NWires) {
                for (int e = 1; e <= 2; ++e) {
                    for (int a = 1; a <= 3; ++a) {
                        setF(rec, off::wireEnds + 12 * (e - 1) + 4 * (a - 1),
                             copy.WireEnds(a, e, k));
                    }
                }
                setF(rec, off::wireDia, copy.WireDia(k));
                setI16(rec, off::wireGauge, narrow16(copy.WireGauge(k)));
                setI16(rec, off::wireSegs, narrow16(copy.WireSegs(k)));
            }
            if (k <= r.NSources) {
                setF(rec, off::srcMag, copy.SrcValue(k).Amp);
                setF(rec, off::srcPhase, copy.SrcValue(k).Phase);
                setLetter(rec, off::srcType, copy.SrcType(k));
                setI16(rec, off::srcWire,
                       narrow16(CLng(copy.ObjPos(objtype::Source, objfield::Wire, 1, k))));
                setF(rec, off::srcPos, copy.ObjPos(objtype::Source, objfield::PosPct, 1, k));
            } else if (k == 1) {
                setF(rec, off::srcMag, 1.0f);
                setF(rec, off::srcPhase, 0.0f);
                setLetter(rec, off::srcType, QStringLiteral("I"));
                setI16(rec, off::srcWire, 0);
                setF(rec, off::srcPos, 0.0f);
            }
            if (k <= r.NTLines) {
                const int wireOff[2] = {off::lineWire1, off::lineWire2};
                const int posOff[2] = {off::linePos1, off::linePos2};
                for (int e = 1; e <= 2; ++e) {
                    const float stub = copy.ObjPos(objtype::TLine, objfield::Stub, e, k);
                    // The reverse of the reader's step: a stub code turns into wire -1 or -2 with
                    // position 0. Ends without a stub store their real wire number and position.
                    if (stub == static_cast<float>(kStubShorted) ||
                        stub == static_cast<float>(kStubOpen)) {
                        setI16(rec, wireOff[e - 1],
                               stub == static_cast<float>(kStubShorted) ? -1 : -2);
                        setF(rec, posOff[e - 1], 0.0f);
                    } else {
                        setI16(rec, wireOff[e - 1],
                               narrow16(CLng(copy.ObjPos(objtype::TLine, objfield::Wire, e, k))));
                        setF(rec, posOff[e - 1],
                             copy.ObjPos(objtype::TLine, objfield::PosPct, e, k));
                    }
                }
                for (int i = 1; i <= 3; ++i) {
                    setF(rec, off::lineZ0 + 4 * (i - 1), copy.TLData(i, k));
                }
            }
            if (k <= r.NLoads) {
                setI16(rec, off::loadWire,
                       narrow16(CLng(copy.ObjPos(objtype::Load, objfield::Wire, 1, k))));
                setF(rec, off::loadPos, copy.ObjPos(objtype::Load, objfield::PosPct, 1, k));
                setLetter(rec, off::loadConn, copy.LoadConn(k));
                // The impedance is written whatever the load type. The RLC or Laplace fields are
                // added for their own type, and the reader picks the group by the header's letter.
                setF(rec, off::loadR, copy.LoadZ(k).R);
                setF(rec, off::loadX, copy.LoadZ(k).X);
                if (loadType == QLatin1String("R")) {
                    for (int i = 1; i <= 4; ++i) {
                        setF(rec, off::rlcR + 4 * (i - 1), copy.LoadRLC(i, k));
                    }
                    setLetter(rec, off::loadRLCType, copy.LoadRLCType(k));
                } else if (loadType == QLatin1String("L")) {
                    for (int p = 0; p <= 5; ++p) {
                        setF(rec, off::laplaceNum + 4 * p, copy.LoadLaplace(1, p, k));
                        setF(rec, off::laplaceDen + 4 * p, copy.LoadLaplace(2, p, k));
                    }
                }
            }
            file.append(rec);
        }

        // Near-field set-up, then the zero record.
        const NearFieldState& nf = nearFieldState();
        QByteArray nfr(R, '\0');
        setLetter(nfr, nfoff::letter1, nf.setup.GridFieldKind);
        setLetter(nfr, nfoff::letter2, nf.setup.GridCoordLetter);
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                // The range tables may not have been sized yet. Cells that do not exist are
                // written as 0, so the record always has its full set of values.
                const float value = nf.NFRange.inBounds(i, j) ? nf.NFRange(i, j) : 0.0f;
                setF(nfr, nfoff::range + 4 * (3 * (i - 1) + (j - 1)), value);
            }
        }
        setLetter(nfr, nfoff::letter3, nf.setup.LineFieldKind);
        setI32(nfr, nfoff::linePoints, nf.setup.LinePointCount);
        for (int p = 1; p <= 2; ++p) {
            for (int a = 1; a <= 3; ++a) {
                const float value = nf.NFLineRange.inBounds(a, p) ? nf.NFLineRange(a, p) : 0.0f;
                setF(nfr, nfoff::lineRange + 4 * (3 * (p - 1) + (a - 1)), value);
            }
        }
        setLetter(nfr, nfoff::letter4, nf.setup.ModeLetter);
        file.append(nfr);
        // The reader passes over this record when it starts the blocks at n + 3. Leaving it out
        // would shift all blocks by 170 bytes.
        file.append(QByteArray(R, '\0'));

        // Trailing blocks.
        BinaryWriter w;
        auto head = [&w](int16_t type, int32_t length, int revision) {
            // Type, length and revision make the 7 bytes that readBlockHead takes back. The length
            // has to include them.
            w.putInt16(type);
            w.putInt32(length);
            w.putBytes(QByteArray(1, static_cast<char>(revision)));
        };
        const CalcState& cs = calcState();
        auto named = [](const QString& field, const QString& text) {
            // The field object lives for just this one conversion, which ties the name of the
            // field to the text being converted.
            const Cp1252Field f(field);
            return toCp1252(text);
        };
        // The file names lose their default folder, so a description moved to another set-up finds
        // its files in the folders used there.
        const QByteArray f1 =
            named(QStringLiteral("the sweep's frequency file name"),
                  StripDefaultFolder(cs.SweepFreqFileName.trimmed(), fileState().TextFileFolder));
        const QByteArray f2 =
            named(QStringLiteral("the sweep's plot file name"),
                  StripDefaultFolder(cs.SweepPlotFileName.trimmed(), DescFolder()));
        const QByteArray f4 =
            named(QStringLiteral("the sweep's data file name"),
                  StripDefaultFolder(cs.SweepDataFileName.trimmed(), OutputFolder()));
        // The lengths are stored in 16 bits and read back as signed numbers, so a longer name
        // could not be recovered. The error ends in the catch below.
        if (f1.size() > 32767 || f2.size() > 32767 || f4.size() > 32767) {
            raiseError(vberr::Overflow);
        }
        // The 39 fixed bytes are the head with 7, the leading number with 4, five lengths with 10,
        // the options and three floats with 16, and the closing number with 2.
        head(11, static_cast<int32_t>(39 + f1.size() + f2.size() + f4.size()), 1);
        w.putInt32(16);
        w.putInt16(static_cast<int16_t>(f1.size()));
        w.putInt16(static_cast<int16_t>(f2.size()));
        w.putInt16(0);
        w.putInt16(static_cast<int16_t>(f4.size()));
        w.putInt16(0);
        w.putInt32(cs.SweepOptions & ~1);
        w.putFloat(cs.SweepStartMHz);
        w.putFloat(cs.SweepStopMHz);
        w.putFloat(cs.SweepStepMHz);
        w.putBytes(f1);
        w.putBytes(f2);
        w.putBytes(f4);
        // ReadSweepBlock stops after the third name and does not look at this value, but the block
        // length counts it, so it has to be written.
        w.putInt16(12345);

        // Taken from the copy, so it includes the wire made for virtual segments. The counts in
        // blocks 12 and 13 have to equal the header's wire count or the reader refuses them.
        const int32_t nw = r.NWires;
        head(12, ExpectedBlockLength(12, nw, 0), 1);
        w.putInt32(nw);
        for (int k = 1; k <= nw; ++k) {
            for (int i = 1; i <= 3; ++i) {
                w.putFloat(copy.WireInsul(i, k));
            }
        }
        head(13, ExpectedBlockLength(13, nw, 0), 1);
        w.putInt32(nw);
        for (int k = 1; k <= nw; ++k) {
            w.putFloat(copy.WireLossData(1, k));
            w.putFloat(copy.WireLossData(2, k));
        }
        if (r.NTLines > 0) {
            head(14, ExpectedBlockLength(14, r.NTLines, 0), 1);
            w.putInt32(r.NTLines);
            // Value first and line second, the order that ReadLineLossBlock expects. Columns 1 to
            // 3 are already in the item records.
            for (int v = 4; v <= 5; ++v) {
                for (int k = 1; k <= r.NTLines; ++k) {
                    w.putFloat(copy.TLData(v, k));
                }
            }
        }
        if (r.NVirtSegs > 0) {
            head(18, ExpectedBlockLength(18, r.NVirtSegs, 0), 1);
            w.putInt32(r.NVirtSegs);
            // The wire for the virtual segments was appended last, so its number equals the wire
            // count. The reader accepts the map only if that wire has exactly NVirtSegs segments.
            w.putInt32(nw);
            for (int i = 1; i <= r.NVirtSegs; ++i) {
                w.putInt32(virtList(i));
            }
        }
        // Writes count + 1 rows starting at row 0, first all wire pairs and then all positions, as
        // readPortRows takes them in.
        auto ports = [&](int t, int32_t count) {
            for (int i = 0; i <= count; ++i) {
                w.putInt32(CLng(copy.ObjPos(t, objfield::Wire, 1, i)));
                w.putInt32(CLng(copy.ObjPos(t, objfield::Wire, 2, i)));
            }
            for (int i = 0; i <= count; ++i) {
                w.putFloat(copy.ObjPos(t, objfield::PosPct, 1, i));
                w.putFloat(copy.ObjPos(t, objfield::PosPct, 2, i));
            }
        };
        if (r.NXfmrs > 0) {
            head(15, ExpectedBlockLength(15, r.NXfmrs + 1, 0), 1);
            w.putInt32(r.NXfmrs);
            ports(objtype::Xfmr, r.NXfmrs);
            for (int i = 0; i <= r.NXfmrs; ++i) {
                w.putFloat(copy.XfmrData(1, i));
                w.putFloat(copy.XfmrData(2, i));
            }
        }
        if (r.NLNets > 0) {
            const bool rlc = r.LNetTypeLetter == "R";
            const int32_t m = rlc ? r.NLNets : 0;
            // Revision 2 states the full length with the RLC tables, so the reader's correction
            // for revision 1 does not apply. Two networks give 32 * 3 + 15 = 111 bytes, and 34 * 3
            // = 102 more with RLC tables. The counts inside the block remain 2, not 3.
            head(17, ExpectedBlockLength(17, r.NLNets + 1, rlc ? r.NLNets + 1 : 0), 2);
            w.putInt32(r.NLNets);
            ports(objtype::LNet, r.NLNets);
            for (int i = 0; i <= r.NLNets; ++i) {
                for (int b = 1; b <= 2; ++b) {
                    w.putFloat(copy.LNetZ(b, i).R);
                    w.putFloat(copy.LNetZ(b, i).X);
                }
            }
            w.putInt32(m);
            if (m != 0) {
                for (int i = 0; i <= m; ++i) {
                    for (int v = 1; v <= 4; ++v) {
                        for (int b = 1; b <= 2; ++b) {
                            w.putFloat(copy.LNetRLC(b, v, i));
                        }
                    }
                }
                for (int i = 0; i <= m; ++i) {
                    for (int b = 1; b <= 2; ++b) {
                        putLetter(w, copy.LNetRLCType(b, i));
                    }
                }
            }
        }
        // Written after type 17. The reader goes by the type number and not by the order, but the
        // comparison in StampAtIfDescriptionAtHand works byte by byte and depends on a fixed
        // order.
        if (r.NNets > 0) {
            head(16, ExpectedBlockLength(16, r.NNets + 1, 0), 1);
            w.putInt32(r.NNets);
            ports(objtype::Net, r.NNets);
            for (int i = 0; i <= r.NNets; ++i) {
                for (int v = 1; v <= 7; ++v) {
                    w.putFloat(copy.NetY(v, i));
                }
            }
        }
        head(31, ExpectedBlockLength(31, 0, 0), 1);
        w.putInt32(copy.SourceKind);
        // The first value goes out as a whole number, the way ReadPlaneWaveBlock31 reads it.
        w.putInt32(CLng(copy.PlaneWave(1)));
        for (int i = 2; i <= 7; ++i) {
            w.putFloat(copy.PlaneWave(i));
        }
        // These blocks have to stay last: StampAtIfDescriptionAtHand takes the size of the content
        // without them as the position where they begin.
        if (programBlocks) {
            tools.WriteProgInfoBlock(w, startValues().PgmName, 101, false, text1, text2);
            int32_t engineLength = 0;
            tools.WriteEngineBlock(&w, true, false, engineLength);
        }
        file.append(w.bytes());
    } catch (const VBError& e) {
        // The empty array returned below is the sign of failure. A complete file is never empty,
        // as it has at least the header.
        errorText = e.description().isEmpty()
                        ? QStringLiteral("Error ") + QString::number(e.number())
                        : e.description();
        return {};
    }
    return file;
}

QByteArray QXRecordFile::DescriptionContent() {
    QString errText;
    // Leaves out the program and engine blocks, so saving time and engine play no part in the
    // content. An empty result means that it could not be built, and the error text is dropped.
    return BuildFileBytes(QString(), QString(), errText, false);
}

bool QXRecordFile::HoldsDescriptionAtHand(const QByteArray& bytes) {
    return StampAtIfDescriptionAtHand(bytes) >= 0;
}

qsizetype QXRecordFile::StampAtIfDescriptionAtHand(const QByteArray& bytes) {
    QString errText;
    // Builds the file that a save would give now, with empty texts, and compares it with the given
    // bytes. Both sides have to have the same size before anything is cut from them.
    const QByteArray own = BuildFileBytes(QString(), QString(), errText);
    const qsizetype description = DescriptionContent().size();
    // The program block follows the description: a short block header and the block's revision,
    // then the time of writing.
    const qsizetype stamp = description + 7 + 4;
    // The size tests come first because first() and sliced() need positions inside the array. A
    // description of 3000 bytes puts the stamp at 3011.
    if (own.isEmpty() || description == 0 || own.size() < stamp + kStampLength ||
        bytes.size() != own.size()) {
        return -1;
    }
    // Compares everything before and after the stamp and leaves out the stamp itself, since the
    // time of writing differs between two saves of the same description.
    return bytes.first(stamp) == own.first(stamp) &&
                   bytes.sliced(stamp + kStampLength) == own.sliced(stamp + kStampLength)
               ? stamp
               : -1;
}

namespace {

bool writeDescFile(QXRecordFile& file, const QString& path, const QString& text1,
                   const QString& text2, QString& errText) {
    // Has to exist before the bytes are built, because the texts are converted there. Its findings
    // are logged after a successful save, so a failed one leaves no note about a file that was not
    // written.
    const Cp1252Unkept unkept;
    const QByteArray bytes = file.BuildFileBytes(text1, text2, errText);
    if (bytes.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    // Asked before saving, so that a write-protected file is left alone and the user gets a plain
    // reason.
    if (info.exists() && !info.isWritable()) {
        errText = QStringLiteral("Permission denied");
        return false;
    }
    // The old file stays until the new one is complete.
    if (!SaveWholeFile(path, bytes, &errText)) {
        return false;
    }
    LogUnkeptTexts(path, unkept);
    return true;
}

}  // namespace

int32_t QXRecordFile::WriteQXFile(const QString& path, bool lastFile, bool& cancelled,
                                  const QString& text1, const QString& text2) {
    // Set at the start, so the caller can read it after a success as well.
    cancelled = false;
    QString errText;
    if (!writeDescFile(*this, path, text1, text2, errText)) {
        showSaveError(path, lastFile, errText, cancelled);
        return -1;
    }
    return 0;
}

bool QXRecordFile::WriteQXFileQuietly(const QString& path, QString& errText) {
    // For callers that report on their own: no message box and no log entry for a failure, just
    // the text in errText.
    return writeDescFile(*this, path, QString(), QString(), errText);
}

QString QXRecordFile::SaveErrorPrompt(const QString& path, bool lastFile, const QString& errText) {
    // The Last file is called by its short name in the first sentence, and its full path follows
    // in a paragraph of its own. For other files the path is already in the first sentence.
    const QString target = lastFile ? QStringLiteral("Last.qx file") : path;
    QString prompt = QStringLiteral("Unable to save ") + target +
                     QStringLiteral(". Reported error is '") + errText + QStringLiteral("'.");
    if (lastFile) {
        prompt += QStringLiteral("\n\nThe file is ") + path + QLatin1Char('.');
    }
    // The system's words name no file: say which folder went missing (removed or renamed).
    if (const QString folder = QFileInfo(path).absolutePath(); !QFileInfo(folder).isDir()) {
        prompt += QStringLiteral(" The folder ") + folder + QStringLiteral(" does not exist.");
    }
    return prompt;
}

// ---- Engine pre-check ------------------------------------------------------------------------

void QXRecordFile::CheckQXFileForEngine(const QString& path, const QString& tempFileBase,
                                        bool addMode, int32_t& flags, int32_t& status) {
    (void)tempFileBase;
    // Status 0 means checked, 1 an unusable file and 2 a block that runs past the end. The flags
    // are the restrictions the file would violate; with engines other than the two named below
    // nothing is checked and both stay 0.
    flags = 0;
    status = 0;
    const int32_t engine = engineState().CurCEType;
    if (engine != cetype::ExtNEC42 && engine != cetype::ExtNEC5) {
        return;
    }
    const PhysConstants c = GetPhysConstants();
    QByteArray bytes;
    if (!loadRepaired(path, bytes) || bytes.size() < R) {
        status = 1;
        return;
    }
    BinaryReader hr(bytes);
    DescHeaderRecord h = readDescHeader(hr);
    if (h.fileId != c.RecordFileId || h.version < 0 || h.version > 200) {
        status = 1;
        return;
    }
    const int v = h.version;
    const int32_t n = v < 50 ? h.itemRecords16 : h.itemRecords;
    const int32_t wires = v < 50 ? h.wireCount16 : h.wireCount;

    // The header is decoded into a local record, so the check leaves the description's main record
    // alone. The letters are reconciled on a copy first, as in ReadQXFile.
    DescRec fileRec;
    DescHeaderRecord hc = h;
    ReconcileHeaderLetters(hc, QStringLiteral("R"), 0, c.TwoPi, curDesc(), 0.0f);
    FileHeaderToDesc(hc, fileRec, DefaultAnalysisLetter());
    QString ground = fileRec.GroundLetter.text();
    QString analysis = fileRec.AnalysisLetter.text();
    int32_t media = h.mediaCount;
    float gwd = h.groundWaveDistance;
    if (addMode) {
        const DescRec& cur = curDesc().DescRecord;
        // Adding keeps the ground, the media and the ground-wave distance of the description at
        // hand, so these are judged and not the values in the file. The insulation still comes
        // from the file, since its wires are added.
        media = cur.NMedia;
        gwd = cur.GndWaveDist;
        ground = cur.GroundLetter.text();
        analysis = cur.AnalysisLetter.text();
    } else {
        // The same corrections ReadQXFile makes: a tiny distance counts as none, at most two media
        // are used, and none unless the ground type is R. Without them a file could be flagged for
        // values that loading would remove.
        gwd = ZeroIfUnderMilliWL(gwd, ValidFreqMHz(h.frequencyMHz), 299792458.0);
        media = std::min<int32_t>(media, 2);
        if (ground != QLatin1String("R")) {
            media = 0;
        }
    }
    const int32_t mask = GetEngineRestrictions(engine, ground, analysis);
    // A flag needs both sides: the engine has the restriction for this ground and analysis, and
    // the file makes use of the feature.
    if ((mask& restrict ::GroundWave) != 0 && gwd != 0.0f) {
        flags |= restrict ::GroundWave;
    }
    if ((mask& restrict ::SecondMedium) != 0 && media > 1) {
        flags |= restrict ::SecondMedium;
    }
    // The rest is about insulation alone and can be skipped if the engine allows it. Layouts
    // before 45 have no blocks, and negative counts would give a wrong start position or table
    // size.
    if ((mask& restrict ::Insulation) == 0 || v < 45 || n < 0 || wires < 0) {
        return;
    }
    const bool lnetRLC = hc.lnetValueType == "R";
    const int32_t lnets = hc.lnetCount;
    qsizetype pos = (static_cast<qsizetype>(n) + 3) * R;
    while (bytes.size() - pos >= 7) {
        const BlockHead bh = readBlockHead(bytes, pos);
        qsizetype length = bh.length;
        // The same length correction as in ReadQXFile. It has to be kept in step with it, or the
        // two would see different blocks in the same file.
        if (bh.type == 17 && bh.revision == 1 && lnetRLC && lnets > 0) {
            length += 34 * (static_cast<qsizetype>(lnets) + 1);
        }
        if (pos + length > bytes.size()) {
            status = 2;
            return;
        }
        if (bh.type == 12 && bh.revision >= 1 && bh.revision <= 10) {
            // Too short to hold a row for each wire. ReadQXFile does not use such a block either,
            // so no insulation would be loaded and no flag is set.
            if (length < ExpectedBlockLength(12, wires, 0)) {
                return;
            }
            const QByteArray block = bytes.mid(pos, length);
            BinaryReader br(block, 7);
            VArray<float, 2> table;
            // A table of uninsulated wires is normal, since the writer stores this block for any
            // description. What counts is whether a wire in it has insulation.
            if (ReadInsulationBlock(br, wires, table) && !AllWiresUninsulated(table)) {
                flags |= restrict ::Insulation;
            }
            // The first block of this type decides, as in ReadQXFile, so the walk can end here.
            return;
        }
        pos += length;
    }
}

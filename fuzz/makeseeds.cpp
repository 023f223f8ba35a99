// Writes a small seed corpus for every fuzz target: files the program itself writes (record and
// block descriptions, a snapshot, trace files, exchange files, a NEC deck, a ground file).
//   makeseeds <corpus folder>   creates <corpus folder>/<target>/...
#include "calc/calcexchange.h"
#include "calc/calcinput.h"
#include "common/enginecaps.h"
#include "common/vberror.h"
#include "files/qxblockfile.h"
#include "files/qxheader.h"
#include "files/qxrecordfile.h"
#include "files/tracefile.h"
#include "fuzzsupport.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "nec/necdeckwriter.h"
#include "nec/resulttables.h"
#include "state/resultstate.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>

namespace {

// Ends with a slash, which main appends before any seed is written, so put can join the target
// name straight onto it.
QString g_root;

// Writes one seed under its target's folder, creating the folder when needed and replacing a file
// of the same name. Builders that fail by returning no bytes end up here too: an empty array is
// reported and skipped, so no zero-length seed gets into the corpus.
void put(const QString& target, const QString& name, const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "makeseeds: no bytes for %s/%s\n", qPrintable(target),
                     qPrintable(name));
        return;
    }
    QDir().mkpath(g_root + target);
    QFile f(g_root + target + QLatin1Char('/') + name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(bytes);
    }
}

// Runs one group of seeds and turns a VBError into a line on stderr, so a writer that fails costs
// only the rest of its own group. Seeds put before the throw stay on disk, and other exception
// types pass through.
void guarded(const char* what, const std::function<void()>& make) {
    try {
        make();
    } catch (const VBError& e) {
        std::fprintf(stderr, "makeseeds: %s: error %d\n", what, e.number());
    }
}

// The default dipole with a load, a line and a transformer more, over real ground.
void richerDescription() {
    Description& d = curDesc();
    DescArrayTools t;
    // The row has to exist before its fields are set. WireEnds is indexed by coordinate, end and
    // wire, so the lines below give wire 2 the x value 1 at both ends and let z run from -2 to 2.
    t.ResizeWires(d, 2, false);
    d.WireEnds(1, 1, 2) = 1.0f;
    d.WireEnds(1, 2, 2) = 1.0f;
    d.WireEnds(3, 1, 2) = -2.0f;
    d.WireEnds(3, 2, 2) = 2.0f;
    d.WireDia(2) = 0.002f;
    d.WireSegs(2) = 11;
    t.ResizeLoads(d, 1, false);
    d.LoadConn(1) = QStringLiteral("S");
    d.LoadZ(1) = {50.0f, 10.0f};
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 2;
    d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1) = 3;
    d.DescRecord.GroundLetter = "R";
}

// Assembles the older trace layout byte by byte: a header with three texts, then one block for
// each of the codes 1, 2 and 3. n must be at least 2, because the angle step divides by n - 1, and
// at most 255, because the count is stored in one byte.
QByteArray olderTrace(int n) {
    QByteArray b;
    const QByteArray version("Old v1");
    const QByteArray title("Old dipole");
    const QByteArray ground("Real Ground, Cond = .005");
    // Eight fixed bytes plus the texts. Here the texts have 6, 10 and 24 characters, so the length
    // is 48, stored low byte first.
    const int head = 8 + static_cast<int>(version.size() + title.size() + ground.size());
    b += '\x10';
    b += static_cast<char>(head & 0xFF);
    b += static_cast<char>(head >> 8);
    b += static_cast<char>(version.size());
    b += static_cast<char>(title.size());
    b += static_cast<char>(ground.size());
    b += QByteArray(2, '\0');
    b += version + title + ground;
    for (const int code : {1, 2, 3}) {
        // The values start at offset 27 with four bytes each, so 19 points make a block of 103
        // bytes. Bytes that are not set below stay zero.
        QByteArray c(27 + 4 * n, '\0');
        const int len = static_cast<int>(c.size());
        c[0] = static_cast<char>(code);
        c[1] = static_cast<char>(len & 0xFF);
        c[2] = static_cast<char>(len >> 8);
        // Stores a float low byte first whatever the byte order of the host. Going byte by byte
        // also allows odd offsets such as 7.
        const auto putF = [&c](int at, float v) {
            const auto u = std::bit_cast<uint32_t>(v);
            for (int k = 0; k < 4; ++k) {
                c[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
            }
        };
        putF(7, 7.1f);
        putF(12, 80.0f);
        c[17] = static_cast<char>(n);
        putF(19, 0.0f);
        putF(23, 360.0f / static_cast<float>(n - 1));
        for (int j = 0; j < n; ++j) {
            // A repeating ramp from -3 to 3: point 0 gives -3, point 6 gives 3 and point 7 is back
            // at -3.
            putF(27 + 4 * j, static_cast<float>(j % 7) - 3.0f);
        }
        b += c;
    }
    return b;
}

// Fills the structures and lets packTraceFile lay out the bytes, unlike olderTrace. The first
// record is taken from the current description, so the caller has to put the program into a known
// state first.
QByteArray currentTrace(int n) {
    TraceFileContent c;
    c.versionText = QStringLiteral("Tarvo 7.0");
    c.title = QStringLiteral("Dipole");
    c.groundText = QStringLiteral("Free Space");
    c.writtenBy = QStringLiteral("Velmora");
    Description& d = curDesc();
    DescToFileHeader(d, c.record1, 6.283185307179586, d.DescRecord.FreqMHz,
                     GetPhysConstants().RecordFileId);
    // Must agree with the number of values pushed into each block below, which is also n.
    c.record2.tracePointCount = static_cast<int16_t>(n);
    c.record2.traceStopAngle = 360.0f;
    c.record2.totalPower = 1.0f;
    for (const uint8_t code : {1, 2, 3, 10, 11}) {
        TraceComponentBlock b;
        b.code = code;
        b.frequencyMHz = 14.1f;
        b.fixedAngle = 90.0f;
        b.angleStep = 360.0f / static_cast<float>(n - 1);
        for (int j = 0; j < n; ++j) {
            b.values.push_back(static_cast<float>(j % 5));
        }
        c.blocks.push_back(b);
    }
    return packTraceFile(c);
}

// Builds a ground file at its full fixed length, zero except for one pair of numbers, its copy and
// six integers at the end. The integers fill the file exactly: 8748 + 6 * 2 = 8760 in single
// precision and 17368 + 6 * 4 = 17392 in double.
QByteArray groundFile(bool dbl) {
    const qsizetype length = dbl ? 17392 : 8760;
    QByteArray b(length, '\0');
    const int valueOffset = dbl ? 8 : 4;
    const qsizetype copyOffset = dbl ? 17256 : 8692;
    const qsizetype wordsOffset = dbl ? 17368 : 8748;
    // Writes the low size bytes of v, lowest first, so the same helper serves the 2, 4 and 8 byte
    // fields.
    const auto putLE = [&b](qsizetype at, uint64_t v, int size) {
        for (int k = 0; k < size; ++k) {
            b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
        }
    };
    // Both places get the same pair, so the main value and its copy agree.
    for (const qsizetype at : {static_cast<qsizetype>(valueOffset), copyOffset}) {
        if (dbl) {
            putLE(at, std::bit_cast<uint64_t>(13.0), 8);
            putLE(at + 8, std::bit_cast<uint64_t>(-6.3), 8);
        } else {
            putLE(at, std::bit_cast<uint32_t>(13.0f), 4);
            putLE(at + 4, std::bit_cast<uint32_t>(-6.3f), 4);
        }
    }
    const int words[6] = {11, 17, 9, 10, 5, 8};
    for (int i = 0; i < 6; ++i) {
        putLE(wordsOffset + (dbl ? 4 : 2) * i, static_cast<uint32_t>(words[i]), dbl ? 4 : 2);
    }
    return b;
}

// The richer description with a second source on virtual segment 1.
void virtualDescription() {
    richerDescription();
    Description& d = curDesc();
    DescArrayTools().ResizeSources(d, 2, false);
    d.SrcType(2) = QStringLiteral("V");
    d.SrcValue(2) = {1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 2) = -1.0f;
}

// Runs the description writers over three variants, then adds the seeds that need no variant. The
// writers read program-wide state, so each round goes in a fixed order: reset, edit, prepare,
// write.
void describeAll() {
    const QString tags[3] = {QStringLiteral("dipole"), QStringLiteral("richer"),
                             QStringLiteral("virtual")};
    for (int variant = 0; variant < 3; ++variant) {
        const bool richer = variant > 0;
        // Without this the rows and calculation settings of the previous variant would carry over
        // into the next one.
        fuzzsupport::resetProgram();
        if (richer) {
            if (variant == 1) {
                richerDescription();
            } else {
                virtualDescription();
            }
            // Has to follow the edits and come before every writer, since the files below are
            // built from what it leaves in the description.
            VArray<int32_t, 1> map;
            PrepareLoadedDesc(curDesc(), {}, map);
        }
        const QString tag = tags[variant];
        guarded("record file", [&] {
            QString error;
            put(QStringLiteral("fuzz_qxrecord"), tag + QStringLiteral(".QX"),
                QXRecordFile().BuildFileBytes(QString(), QString(), error));
        });
        guarded("block file", [&] {
            put(QStringLiteral("fuzz_qxblock"), tag + QStringLiteral(".QX1"),
                QXBlockFile().BuildBlockFileBytes(kBlockDescFile, std::nullopt, QString(), tag));
            const SnapshotTagValues snapTag{2, 3, 0, 0, 0, 0};
            // One snapshot serves two targets, the block reader and undo.
            const QByteArray snap =
                QXBlockFile().BuildBlockFileBytes(kBlockSnapshot, snapTag, QString(), tag);
            put(QStringLiteral("fuzz_qxblock"), tag + QStringLiteral("-snapshot.TMP"), snap);
            put(QStringLiteral("fuzz_undo"), tag + QStringLiteral(".TMP"), snap);
        });
        guarded("NEC deck", [&] {
            // This writer takes a path instead of returning bytes, so the deck passes through a
            // scratch file in the private folder.
            const QString path = fuzzsupport::folder() + QStringLiteral("seed.nec");
            int32_t status = 0;
            WriteNecFile(path, 0, false, QString(), false, status);
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                put(QStringLiteral("fuzz_necimport"), tag + QStringLiteral(".nec"), f.readAll());
            }
        });
        guarded("exchange input", [&] {
            // These settings are program-wide and must be in place before the run counts, the
            // result tables and the input data are derived from them, in that order. The plain
            // dipole asks for no pattern, the other two for 37 points by 20 columns in one cut.
            CalcSettingsRecord& s = calcResults().CalcSettings;
            s.EngineInterfaceCode = 6012;
            s.CurFreqMHz = 14.2f;
            s.PatternRequest = richer ? 1 : 0;
            s.FFPointsPerCut = richer ? 37 : 0;
            s.FFColumnCount = richer ? 20 : 0;
            s.FFCutCount = 1;
            CalcRunCounts(200, 0);
            DimensionResultTables(true, false, 0);
            CalcInputData data;
            BuildCalcInputData(curDesc(), RunChannels{}, MatrixAllocRecord{}, 0, data);
            // Result tables as the run counts give them.
            const CalcSettingsRecord& rs = data.Settings;
            // rs refers to data.Settings, so the count is still the original one here and changes
            // with the next line. Both apply the same minimum, which keeps table and count in
            // step: with 0 segments the table gets one row and the count becomes 1.
            data.SegmentCurrents.ReDim(1, std::max(rs.RunSegmentCount, 1));
            data.Settings.RunSegmentCount = std::max(rs.RunSegmentCount, 1);
            data.SourceResults.ReDim(0, rs.RunSourceCount);
            data.RawFarField.ReDim(0, rs.FFPointsPerCut, 0, rs.FFColumnCount, 1, rs.FFCutCount);
            QByteArray bytes;
            QString error;
            if (encodeCalcInput(data, bytes, error)) {
                put(QStringLiteral("fuzz_calcinput"), tag + QStringLiteral(".dat"), bytes);
            } else {
                std::fprintf(stderr, "makeseeds: exchange input: %s\n", qPrintable(error));
            }
        });
    }
    guarded("exchange output", [] {
        CalcOutputData out;
        out.SegmentCurrents.ReDim(1, 5);
        out.SourceResults.ReDim(0, 1);
        out.RawFarField.ReDim(0, 9, 0, 5, 1, 1);
        out.NearFieldData.ReDim(1, 10, 1, 1);
        out.RawChargeDensities.ReDim(1, 5);
        // The counts repeat the table bounds above, for example 9 points by 5 columns by 1 cut for
        // the far field.
        out.Settings.RunSegmentCount = 5;
        out.Settings.RunSourceCount = 1;
        out.Settings.FFPointsPerCut = 9;
        out.Settings.FFColumnCount = 5;
        out.Settings.FFCutCount = 1;
        out.Settings.NFPointCount = 1;
        QByteArray bytes;
        QString error;
        if (encodeCalcOutput(out, bytes, error)) {
            // The shape bytes the target reads first: 5 segments, 1 source, 9 points, 5 columns.
            put(QStringLiteral("fuzz_calcoutput"), QStringLiteral("small.dat"),
                QByteArray("\x05\x01\x09\x05", 4) + bytes);
        } else {
            std::fprintf(stderr, "makeseeds: exchange output: %s\n", qPrintable(error));
        }
    });
    guarded("trace files", [] {
        // The loop leaves the last variant as the current description, and currentTrace reads its
        // header from there. With 19 points both traces step by 360 / 18 = 20 degrees.
        fuzzsupport::resetProgram();
        put(QStringLiteral("fuzz_trace"), QStringLiteral("older.PF"), olderTrace(19));
        put(QStringLiteral("fuzz_trace"), QStringLiteral("current.PF"), currentTrace(19));
    });
    put(QStringLiteral("fuzz_groundfiles"), QStringLiteral("single.EG1"), groundFile(false));
    put(QStringLiteral("fuzz_groundfiles"), QStringLiteral("double.EGD"), groundFile(true));
    // Covers a comment line, two sections, and keys with and without blanks around the equals
    // sign.
    put(QStringLiteral("fuzz_tarvoini"), QStringLiteral("TARVO.INI"),
        QByteArray("; options\r\n[Special Options]\r\nForceGndCalc=Yes\r\nPrinterMargin=1.5C\r\n"
                   "NECOutputFile = NEC5.OUT\r\n[Other]\r\nkey=value\r\n"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeseeds <corpus folder>\n");
        return 2;
    }
    // Read before init, which receives pointers to argc and argv and could change them.
    g_root = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    fuzzsupport::init(&argc, &argv);
    describeAll();
    return 0;
}

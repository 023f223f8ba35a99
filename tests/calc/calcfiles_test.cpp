/*
 * Checks the files a run exchanges with its engine, and the result tables dimensioned and filled
 * around them. One small dipole, set up in the shared description and results, is built into an
 * input file that is compared with a hand-written layout, decoded again and damaged to see it
 * refused. For the way back, a fixture writes an engine's reply into a temporary work folder and
 * reads it, whole and damaged. The last tests call the result-table functions directly. The state
 * is global, so tests reset it first, and those that build an input set the settings and dimension
 * the tables before that.
 */
#include "calc/calcexchange.h"
#include "calc/calcinput.h"
#include "calc/outputreader.h"
#include "common/binaryio.h"
#include "common/enginecaps.h"
#include "common/sessionlog.h"
#include "common/startvalues.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "nec/resulttables.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

// A plain little-endian byte builder, independent of the codec under test.
struct Bytes {
    QByteArray b;
    // The cast to unsigned keeps the shifts well defined for negative values, and shifting instead
    // of copying memory gives the same bytes whatever the byte order of the host. 12345678, which
    // is 0x00BC614E, is appended as 4E 61 BC 00.
    void i32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k) {
            b.append(static_cast<char>((u >> (8 * k)) & 0xFF));
        }
    }
    void i16(int16_t v) {
        const auto u = static_cast<uint16_t>(v);
        b.append(static_cast<char>(u & 0xFF));
        b.append(static_cast<char>(u >> 8));
    }
    void f32(float v) { i32(std::bit_cast<int32_t>(v)); }
    void f64(double v) {
        const auto u = std::bit_cast<uint64_t>(v);
        for (int k = 0; k < 8; ++k) {
            b.append(static_cast<char>((u >> (8 * k)) & 0xFF));
        }
    }
    // Pads with spaces to a field of fixed width. The text must not be longer than width: nothing
    // cuts it, and a longer one would move the offset of whatever follows.
    void text(const char* s, int width) {
        QByteArray t(s);
        t.append(QByteArray(width - t.size(), ' '));
        b.append(t);
    }
    void zeros(int n) { b.append(QByteArray(n, '\0')); }
};

void resetAll() {
    resetCurDesc();
    resetCalcResults();
    resetEngineState();
    resetStartValues();
    resetPatternState();
}

// One wire of 3 segments along z, a voltage source on segment 2, a series load on segment 1.
void makeDipole() {
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 1, true);
    // Indexed by coordinate, end and wire, so 3 is z. The wire runs from z = -1 to z = 1, and the
    // x and y values not set here are expected as 0 in the golden bytes.
    d.WireEnds(3, 1, 1) = -1.0f;
    d.WireEnds(3, 2, 1) = 1.0f;
    d.WireDia(1) = 0.002f;
    d.WireSegs(1) = 3;
    t.ResizeSources(d, 1, true);
    d.SrcType(1) = QStringLiteral("V");
    d.SrcValue(1) = {1.0f, 0.0f};
    t.ResizeLoads(d, 1, true);
    d.LoadConn(1) = QStringLiteral("S");
    d.LoadZ(1) = {50.0f, 10.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = 2;
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Load, objfield::AbsSeg, 1, 1) = 1;
    d.DescRecord.BoundaryLetter = "L";
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.PlotTypeLetter = "E";
    d.DescRecord.AnalysisLetter = "X";
}

// The counts must agree with makeDipole: 1 source, 2 items (the source and the load) and 3
// segments. The encoder refuses a segment count that differs from the size of the currents table.
void setRunSettings() {
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.EngineInterfaceCode = 6012;
    s.CurFreqMHz = 14.2f;
    s.RunSourceCount = 1;
    s.RunItemCount = 2;
    s.RunSegmentCount = 3;
    s.FFPointsPerCut = 0;
    s.FFColumnCount = 0;
    s.FFCutCount = 1;
    // High enough for DimensionResultTables to size the tables anew. At level 2 it can take
    // results as still valid and keep the old bounds.
    s.DescChangeLevel = 5;
    s.RunOptions = (1 << 2) | (1 << 3);
    s.EngineWords = {7, 7, 7, 7};  // the exchange copy sends them as 0
    s.GroundFolderText = QStringLiteral("/home/u/Gnd/");
    s.DeckFileName = QStringLiteral("NEC.DAT");
    s.PgmVersionField = QStringLiteral("7.0.1");
}

// The settings record as the disk layout gives it, for the fields setRunSettings fills.
void expectedSettings(Bytes& x) {
    // The offsets noted here count from the start of the record, which is 2340 bytes long: 196
    // bytes of numbers, 2140 of text and 4 of end marker. A value changed in setRunSettings has to
    // be changed here too.
    for (int k = 0; k < 6; ++k) {
        x.i32(0);  // 0..20
    }
    x.i32(6012);  // 24
    x.i32(0);
    x.f32(14.2f);  // 32
    for (int k = 36; k < 92; k += 4) {
        x.i32(0);
    }
    // setRunSettings leaves this count alone. The 1 comes from DimensionResultTables, so that call
    // has to come before the input is built.
    x.i32(1);  // 92: one near-field point while none is asked
    x.i32(0);  // 96 points per cut
    x.i32(0);  // 100 columns
    x.i32(1);  // 104 cuts
    x.i32(0);
    x.i32(1);  // 112 sources
    x.i32(2);  // 116 items
    x.i32(3);  // 120 segments
    for (int k = 124; k < 164; k += 4) {
        x.i32(0);  // 156 PatternRequest 0
    }
    x.i32((1 << 2) | (1 << 3));  // 164
    x.i32(5);                    // 168
    x.i32(0);                    // 172
    x.i32(0);
    for (int k = 180; k < 196; k += 2) {
        x.i16(0);
    }
    x.text("", 12);
    x.text("NEC.DAT", 32);
    x.text("", 32);
    x.text("/home/u/Gnd/", 1024);
    x.text("", 1024);
    x.text("7.0.1", 6);
    x.text("", 6);
    for (int k = 0; k < 4; ++k) {
        x.text("", 1);
    }
    x.i32(12345678);
}

TEST(CalcInputFile, GoldenBytesOfASmallDescription) {
    resetAll();
    makeDipole();
    setRunSettings();
    CalcRunCounts(200, 0);
    calcResults().RunId = 0x11223344;
    DimensionResultTables(true, false, 0);
    MatrixAllocRecord alloc;
    alloc.MatrixFlags = 3;
    CalcInputData data;
    BuildCalcInputData(curDesc(), RunChannels{ProgressChannelFd, AbortPipeFd, DataChannelFd}, alloc,
                       2, data);
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(encodeCalcInput(data, bytes, error)) << error.toStdString();

    Bytes x;
    // Run counts: 3 segments, 200 in core, loss group 1 + 1 series load, no networks, 1 port.
    for (int32_t v : {3, 200, 2, 0, 1, 0, 4, 0, 0, 1, 40000, 0}) {
        x.i32(v);
    }
    x.i32(3);  // matrix flags
    x.zeros(44);
    x.i32(3);  // progress channel
    x.i32(5);  // abort pipe
    x.i32(4);  // data channel
    x.i32(0);
    x.i32(0);
    x.f32(kCalcInputConstant);
    x.i32(0);
    // The sizes checked on the way tell a slip in the expected layout from one in the codec. Here
    // 12 counts, the flags, 44 zero bytes and 7 further values make 48 + 4 + 44 + 28 = 124.
    ASSERT_EQ(x.b.size(), 124);
    expectedSettings(x);
    ASSERT_EQ(x.b.size(), 2464);
    x.b.append("LREH");  // analysis X goes to a NEC-2 engine as H
    for (int32_t v : {0, 1, 1, 1, 0}) {
        x.i32(v);
    }
    for (int k = 0; k < 4; ++k) {
        x.f32(0);
    }
    for (int32_t v : {0, 0, 0, 6, 4, 4, 0}) {
        x.i32(v);
    }
    for (float v : {90.0f, 0.0f, 0.0f, 0.0f, 0.0f}) {
        x.f32(v);
    }
    for (int32_t v : {0, 1, 0, 0}) {
        x.i32(v);
    }
    ASSERT_EQ(x.b.size(), 2568);
    for (float v : {0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.002f}) {
        x.f32(v);  // wire ends, diameter
    }
    x.i32(3);
    // Row 0 travels as well, so one source takes two complex values of 16 bytes each: zeros for
    // row 0, then the 1 and 0 of the source.
    for (double v : {0.0, 0.0, 1.0, 0.0}) {
        x.f64(v);  // source values 0..1
    }
    x.i32(0);
    x.i32(3);  // "V"
    for (float v : {0.0f, 0.0f, 50.0f, 10.0f}) {
        x.f32(v);  // loads 0..1
    }
    x.zeros(4 * 5);  // TLData (1..5, 0..0)
    x.zeros(4 * 4);  // four media tables (0..0)
    for (int32_t v : {0, 0, 2, 0, 1, 0}) {
        x.i32(v);  // item segments: row 0, source, load
    }
    x.zeros(4 * 3);   // insulation
    x.zeros(8 * 3);   // segment currents
    x.zeros(16 * 2);  // source results 0..1
    x.zeros(4);       // far field (0..0, 0..0, 1..1)
    x.zeros(4 * 10);  // near field (1..10, 1..1)
    for (int32_t v : {0, 1, 5, 0x11223344, 0, 0}) {
        x.i32(v);
    }
    for (float v : {0.0f, 0.0f, 0.5f, 1.0e10f}) {
        x.f32(v);
    }
    x.zeros(8 * 4);
    x.zeros(3 * 1024);
    x.i32(12345678);
    // A difference in size is reported but does not stop the test, so the loop over the common
    // length can still name the first offset that differs.
    EXPECT_EQ(bytes.size(), x.b.size());
    for (qsizetype i = 0; i < std::min(bytes.size(), x.b.size()); ++i) {
        ASSERT_EQ(static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(x.b[i])) << "offset " << i;
    }

    CalcInputData back;
    ASSERT_TRUE(decodeCalcInput(bytes, back, error)) << error.toStdString();
    EXPECT_EQ(back.Settings, data.Settings);
    EXPECT_EQ(back.ObjSegTable, data.ObjSegTable);
    EXPECT_EQ(back.NearFieldData.UBound(1), 10);
    EXPECT_EQ(back.runId(), 0x11223344);
}

TEST(CalcInputFile, NetworkTableAndLinePointsRoundTrip) {
    resetAll();
    makeDipole();
    Description& d = curDesc();
    // A "P" load leaves the series loads and becomes a row of the network table, hence the single
    // row expected below.
    d.LoadConn(1) = QStringLiteral("P");
    setRunSettings();
    calcResults().CalcSettings.RunOptions |= 1 << 10;
    calcResults().CalcSettings.NFPointsAxis1 = 4;  // a line of 4 points: 9 values by 10 points
    DimensionResultTables(true, true, 4);
    CalcInputData data;
    BuildCalcInputData(d, RunChannels{}, MatrixAllocRecord{}, 0, data);
    ASSERT_EQ(data.NetRowCount, 1);
    EXPECT_DOUBLE_EQ(data.NetworkTable(1, 1), 2);  // a load row
    EXPECT_DOUBLE_EQ(data.NetworkTable(3, 1), 1);  // on segment 1
    // The table holds the admittance of the load: 1 / (50 + j10) = (50 - j10) / 2600, about
    // 0.01923 and -0.003846.
    EXPECT_NEAR(data.NetworkTable(5, 1), 50.0 / (2500 + 100), 1e-9);
    EXPECT_NEAR(data.NetworkTable(6, 1), -10.0 / (2500 + 100), 1e-9);
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(encodeCalcInput(data, bytes, error)) << error.toStdString();
    CalcInputData back;
    ASSERT_TRUE(decodeCalcInput(bytes, back, error)) << error.toStdString();
    EXPECT_EQ(back.NetworkTable, data.NetworkTable);
    EXPECT_EQ(back.NearFieldData.UBound(1), 9);
    EXPECT_EQ(back.NearFieldData.UBound(2), 10);
    EXPECT_EQ(back.ProgressChannel, NoChannelFd);

    // Single precision: the same table as 32-bit floats, values rounded alike on both sides.
    calcResults().CalcSettings.RunOptions &= ~(1 << 10);
    // data has its own copy of the settings, still with bit 10 set. Without a new build the
    // encoder would go on writing the table in double precision.
    BuildCalcInputData(d, RunChannels{}, MatrixAllocRecord{}, 0, data);
    ASSERT_TRUE(encodeCalcInput(data, bytes, error));
    ASSERT_TRUE(decodeCalcInput(bytes, back, error)) << error.toStdString();
    EXPECT_EQ(back.NetworkTable, data.NetworkTable);
}

TEST(CalcInputFile, RefusesWhatCannotTravel) {
    resetAll();
    makeDipole();
    setRunSettings();
    DimensionResultTables(true, false, 0);
    CalcInputData data;
    BuildCalcInputData(curDesc(), RunChannels{}, MatrixAllocRecord{}, 0, data);
    QByteArray bytes;
    QString error;

    CalcInputData longPath = data;
    longPath.Settings.TempFolderText = QString(1025, QLatin1Char('a'));
    EXPECT_FALSE(encodeCalcInput(longPath, bytes, error));
    EXPECT_TRUE(error.contains(QLatin1String("too long")));
    // A path of 1024 bytes fits; one character of two UTF-8 bytes more does not.
    longPath.Settings.TempFolderText = QString(1023, QLatin1Char('a')) + QChar(0x00E4);
    // 1023 + 2 = 1025 bytes, though only 1024 characters: the limit counts encoded bytes.
    EXPECT_FALSE(encodeCalcInput(longPath, bytes, error));

    CalcInputData badCount = data;
    badCount.Settings.RunSegmentCount = 4;  // the currents table has 3
    EXPECT_FALSE(encodeCalcInput(badCount, bytes, error));
    EXPECT_TRUE(error.contains(QLatin1String("segment current")));

    ASSERT_TRUE(encodeCalcInput(data, bytes, error));
    CalcInputData back;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray hugeWires = bytes;
    // The wire count lies at 2464 + 4 letters + one 4-byte value = 2472. Its bytes, lowest first,
    // become 0x0FFFFFFF, which at 28 bytes of ends and diameter a wire asks for far more than the
    // file holds.
    hugeWires[2472] = '\xFF';
    hugeWires[2473] = '\xFF';
    hugeWires[2474] = '\xFF';
    hugeWires[2475] = '\x0F';  // 268 million wires
    QByteArray negative = bytes;
    // Only the top byte changes, so the count 1 becomes 0x80000001, which is negative as a signed
    // number.
    negative[2475] = '\x80';
    QByteArray badMarker = bytes;
    badMarker[badMarker.size() - 1] = 1;
    // The 2000 bytes of "header only" end inside the settings record, which runs from offset 124
    // to 2464.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"header only", bytes.left(2000)},
        {"truncated", bytes.left(bytes.size() - 1)},
        {"trailing byte", bytes + QByteArray(1, '\0')},
        {"count past the end", hugeWires},
        {"negative count", negative},
        {"end marker", badMarker},
    };
    for (const Case& c : cases) {
        // Emptied for each case, or the text of an earlier refusal would satisfy the second check.
        error.clear();
        EXPECT_FALSE(decodeCalcInput(c.bytes, back, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

// An engine's reply for the run dimensioned in calcResults().
CalcOutputData engineReply() {
    // Bounds, run id and settings come from the shared results, so the tables must be dimensioned
    // and the run id set before this is called. The marks added here, such as status 2 and version
    // 2.1.0, are what the tests look for after reading.
    const CalcResults& r = calcResults();
    CalcOutputData out;
    out.Settings = r.CalcSettingsExchange;
    out.Settings.EngineStatus = 2;
    out.Settings.DescChangeLevel = 2;
    out.Settings.EngineVersionText = QStringLiteral("2.1.0");
    out.RunRecord = r.RunRecord;
    out.SegmentCurrents = r.SegmentCurrents;
    for (int i = 1; i <= out.SegmentCurrents.UBound(1); ++i) {
        out.SegmentCurrents(i) = {0.01f * i, -0.02f * i};
    }
    out.SourceResults = r.SourceResults;
    out.SourceResults(1) = {0.013, -0.004};
    out.RawFarField = r.RawFarField;
    out.NearFieldData = r.NearFieldData;
    out.NearFieldData(10, 1) = 3.5f;
    out.RunCheck = {0, 1, 1, r.RunId, 0, 0};
    out.EngineWarningFlags = 1 << 9;
    out.PortRowCount = 1;
    // Three values for each of the rows 0 and 1, of which only row 1 is filled. The rows take 2 *
    // 12 bytes in the file.
    out.PortData.ReDim(0, 2, 0, 1);
    out.PortData(0, 1) = 1;
    out.PortData(1, 1) = 2.0f;
    out.RawChargeDensities = r.SegmentCurrents;
    out.RawChargeDensities(2) = {0.0f, 1e-9f};
    return out;
}

struct ReaderFixture : ::testing::Test {
    QTemporaryDir dir;
    void SetUp() override {
        resetAll();
        makeDipole();
        setRunSettings();
        startValues().engineWorkFolder = dir.path() + QLatin1Char('/');
        // The reader waits for its file through this hook. One that returns at once keeps the
        // cases with a missing or empty file from waiting in real time.
        setOutputWaitSleeper([](int) {});
        CalcRunCounts(0, 0);
        calcResults().RunId = 987654;
        DimensionResultTables(true, false, 0);
        CalcInputData in;
        // The input built here is dropped. What counts is the exchange copy of the settings in the
        // shared results, which engineReply takes over.
        BuildCalcInputData(curDesc(), RunChannels{}, MatrixAllocRecord{}, 0, in);
    }
    void TearDown() override { setOutputWaitSleeper(nullptr); }
    // As the engine of a run writes it: under the name the run made free for it.
    void writeOutput(const QByteArray& bytes) {
        QString blocked;
        QString why;
        ASSERT_TRUE(ClearEngineExchangeFiles(blocked, why)) << blocked.toStdString();
        // f closes at the end of the function, which hands over all bytes before read() opens the
        // file. A failed ASSERT returns only from this helper, and the calling test goes on.
        QFile f(calcOutputPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray replyBytes(const CalcOutputData& out) {
        QByteArray bytes;
        QString error;
        EXPECT_TRUE(encodeCalcOutput(out, bytes, error)) << error.toStdString();
        return bytes;
    }
    int32_t read() {
        int32_t warnings = 0;
        int32_t ports = 0;
        bool parallel = false;
        VArray<float, 2> portData;
        int32_t unused = 0;
        // No case expects this value, so a reader that leaves err alone cannot pass for a success
        // or for one of the known failures.
        int32_t err = 123;
        ReadOutputFile(warnings, ports, parallel, portData, unused, err);
        lastWarnings = warnings;
        lastPorts = ports;
        return err;
    }
    int32_t lastWarnings = 0;
    int32_t lastPorts = 0;
};

TEST_F(ReaderFixture, WriterAndReaderRoundTrip) {
    const CalcOutputData out = engineReply();
    const QByteArray bytes = replyBytes(out);
    CalcOutputData back;
    int32_t err = 0;
    QString error;
    ASSERT_TRUE(decodeCalcOutput(
        bytes,
        outputShapeOf(out.SegmentCurrents, out.SourceResults, out.RawFarField, out.NearFieldData),
        back, err, error));
    EXPECT_EQ(back.Settings, out.Settings);
    EXPECT_EQ(back.SegmentCurrents, out.SegmentCurrents);
    EXPECT_EQ(back.SourceResults, out.SourceResults);
    EXPECT_EQ(back.NearFieldData, out.NearFieldData);
    EXPECT_EQ(back.PortData, out.PortData);
    EXPECT_EQ(back.RawChargeDensities, out.RawChargeDensities);
    EXPECT_EQ(back.EngineWarningFlags, 1 << 9);

    writeOutput(bytes);
    // The cell is blanked first, so the "2.1.0" found in it below can only come from the version
    // text of the reply.
    startValues().EngineTable(1, 5) = VVariant(QString());
    EXPECT_EQ(read(), 0);
    const CalcResults& r = calcResults();
    EXPECT_EQ(r.CalcSettingsExchange.EngineStatus, 2);
    EXPECT_EQ(r.SegmentCurrents(3), (CplxSng{0.03f, -0.06f}));
    EXPECT_EQ(r.SourceResults(1), (Cplx{0.013, -0.004}));
    EXPECT_FLOAT_EQ(r.NearFieldData(10, 1), 3.5f);
    EXPECT_EQ(lastWarnings, 1 << 9);
    EXPECT_EQ(lastPorts, 1);
    // Charge density place 1: magnitude and the phase in radians (90 degrees).
    EXPECT_NEAR(r.ChargeDensities(2, 1).mag, 1e-9, 1e-15);
    EXPECT_NEAR(r.ChargeDensities(2, 1).ang, 1.5707963, 1e-6);
    EXPECT_EQ(engineTableText(1, 5), QStringLiteral("2.1.0"));
    // Both exchange files are gone afterwards.
    EXPECT_FALSE(QFile::exists(calcOutputPath()));
}

TEST_F(ReaderFixture, DamagedOutputFilesAreRefusedAndChangeNoTable) {
    const CalcOutputData good = engineReply();
    const QByteArray bytes = replyBytes(good);
    CalcOutputData foreign = good;
    // SetUp gave the run the id 987654, so 55 marks a reply that is whole but belongs to another
    // run.
    foreign.RunCheck[3] = 55;
    // A whole file whose record claims 2 segments (record offset 120 after the 20 header bytes).
    QByteArray wrongCounts = bytes;
    wrongCounts[20 + 120] = 2;
    // Port count in the file: 4 x 5 header, 2340 record, 48 run counts, then the arrays.
    const qsizetype portCountAt = bytes.size() - 8 * 3 - 12 * 2 - 4;
    QByteArray portsPastEnd = bytes;
    portsPastEnd[portCountAt + 3] = '\x10';
    QByteArray negativePorts = bytes;
    negativePorts[portCountAt + 3] = '\x80';
    struct Case {
        const char* name;
        QByteArray bytes;
        bool present;
        int32_t err;
        const char* logLine;
    };
    // Files that end before their data does give 62, those with surplus bytes or counts that
    // cannot be used give 59, and those not taken as a reply to this run give -1.
    const Case cases[] = {
        {"missing", QByteArray(), false, -1, "  Output file empty or not found"},
        {"empty", QByteArray(), true, -1, "  Output file empty or not found"},
        {"another run", replyBytes(foreign), true, -1, "  File not created by current QXCalc run"},
        {"truncated", bytes.left(bytes.size() - 5), true, 62, "Error 62 occurred"},
        {"cut in the record", bytes.left(1000), true, 62, "Error 62 occurred"},
        {"longer", bytes + QByteArray(4, '\0'), true, 59, "Error 59 occurred"},
        {"ports past the end", portsPastEnd, true, 62, "Error 62 occurred"},
        {"negative ports", negativePorts, true, 59, "Error 59 occurred"},
        {"counts of another run", wrongCounts, true, 59, "do not match"},
    };
    QTemporaryDir logDir;
    for (const Case& c : cases) {
        resetSessionLog();
        OpenSessionLog(false, logDir.path() + QLatin1Char('/'));
        QFile::remove(calcOutputPath());
        if (c.present) {
            writeOutput(c.bytes);
        }
        const VArray<CplxSng, 1> before = calcResults().SegmentCurrents;
        EXPECT_EQ(read(), c.err) << c.name;
        EXPECT_EQ(calcResults().SegmentCurrents, before) << c.name;
        // The replies carry status 2, so any other value shows that the settings of the refused
        // file were not taken over either.
        EXPECT_NE(calcResults().CalcSettingsExchange.EngineStatus, 2) << c.name;
        CloseSessionLog(QString());
        QFile log(sessionLog().path);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QLatin1String(c.logLine))) << c.name;
    }
    resetSessionLog();
}

TEST(ResultTables, DimensioningFollowsTheRunSettings) {
    resetAll();
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.RunSegmentCount = 12;
    s.RunSourceCount = 2;
    s.DescChangeLevel = 3;
    s.PatternRequest = 2;  // near fields: a single far-field element
    s.FFPointsPerCut = 37;
    s.FFColumnCount = 20;
    s.FFCutCount = 4;
    s.NFPointCount = 8;
    DimensionResultTables(true, false, 0);
    const CalcResults& r = calcResults();
    EXPECT_EQ(r.SegmentCurrents.UBound(1), 12);
    EXPECT_EQ(r.ChargeDensities.UBound(2), 3);
    EXPECT_EQ(r.SourceResults.LBound(1), 0);
    EXPECT_EQ(r.RawFarField.size(), 1u);
    EXPECT_EQ(r.NearFieldData.UBound(2), 8);

    // No near fields asked and none valid: one near-field point; a line set-up: 9 by count + 6.
    s.PatternRequest = 0;
    DimensionResultTables(false, false, 0);
    EXPECT_EQ(s.NFPointCount, 1);
    DimensionResultTables(false, true, 5);
    EXPECT_EQ(r.NearFieldData.UBound(1), 9);
    EXPECT_EQ(r.NearFieldData.UBound(2), 11);
    // Results still valid (level 2, near fields valid): the tables keep their bounds.
    s.DescChangeLevel = 2;
    s.NFResultsValid = true;
    // No table may follow this count: the segment currents still end at 12 and the near field at
    // 11.
    s.RunSegmentCount = 99;
    DimensionResultTables(true, false, 0);
    EXPECT_EQ(r.SegmentCurrents.UBound(1), 12);
    EXPECT_EQ(r.NearFieldData.UBound(2), 11);
}

TEST(ResultTables, SourceResultsValidityAndPorts) {
    resetAll();
    makeDipole();
    calcResults().SourceResults.ReDim(0, 1);
    struct Case {
        Cplx v;
        bool invalid;
    };
    // The limit applies to the size of either part, and 1e30 itself still counts as valid. NaN
    // needs a case of its own because it compares false with any limit.
    const Case cases[] = {{{1e30, -1e30}, false},
                          {{1.0000001e30, 0}, true},
                          {{0, -1.0000001e30}, true},
                          {{std::nan(""), 0}, true}};
    for (const Case& c : cases) {
        calcResults().SourceResults(1) = c.v;
        EXPECT_EQ(SourceResultsInvalid(), c.invalid) << c.v.re << " " << c.v.im;
    }
    calcResults().SourceResults.Erase();
    EXPECT_TRUE(SourceResultsInvalid());

    EXPECT_EQ(CountSourcePorts(), 1);  // one "V"
    DescArrayTools t;
    t.ResizeSources(curDesc(), 2, false);
    curDesc().SrcType(2) = QStringLiteral("W");
    // The "W" source counts as two ports, 1 + 2 = 3. The checks after it show the count at 1 for
    // SourceKind 1, although the table is unchanged, and also for an empty table.
    EXPECT_EQ(CountSourcePorts(), 3);
    curDesc().SourceKind = 1;
    EXPECT_EQ(CountSourcePorts(), 1);
    curDesc().SourceKind = 0;
    t.ResizeSources(curDesc(), 0, true);
    EXPECT_EQ(CountSourcePorts(), 1);
}

TEST(ResultTables, ThreeDCutsBecomeGreatCircles) {
    resetAll();
    curDesc().DescRecord.GroundLetter = "F";
    curDesc().DescRecord.PlotTypeLetter = "3";
    patternView().Is3D = true;
    patternView().ActiveStep = 5.0f;
    CalcSettingsRecord& s = calcResults().CalcSettings;
    s.FFPointsPerCut = 37;  // zenith to nadir
    s.FFColumnCount = 20;
    s.FFCutCount = 72;  // two half-planes of 36 cuts
    // The run asked for a 3-D pattern in steps of 5 degrees.
    s.Run3D = true;
    s.PatternAngles = {0.0f, 0.0f, 5.0f, 5.0f};
    VArray<float, 3>& raw = calcResults().RawFarField;
    raw.ReDim(0, 37, 0, 20, 1, 72);
    for (int cut = 1; cut <= 72; ++cut) {
        for (int p = 0; p <= 37; ++p) {
            raw(p, 1, cut) = static_cast<float>(cut * 1000 + p);
        }
    }
    BuildPatternArrays(false);
    const VArray<float, 3>& ffp = calcResults().FarFieldPattern;
    // 360 / 5 steps plus the repeated starting point make 73 points, and joining opposite
    // half-planes leaves 72 / 2 = 36 cuts.
    ASSERT_EQ(ffp.UBound(1), 73);
    ASSERT_EQ(ffp.UBound(3), 36);
    // Cut 2: horizon toward phi, zenith, horizon toward phi + 180, nadir, back to the horizon.
    EXPECT_EQ(ffp(1, 1, 2), 2019.0f);
    EXPECT_EQ(ffp(19, 1, 2), 38001.0f);
    EXPECT_EQ(ffp(37, 1, 2), 38019.0f);
    EXPECT_EQ(ffp(55, 1, 2), 38037.0f);
    EXPECT_EQ(ffp(56, 1, 2), 2036.0f);
    EXPECT_EQ(ffp(73, 1, 2), 2019.0f);
    EXPECT_EQ(ffp(0, 5, 1), 1.0f);  // the marker row
    // The argument decides whether the raw table is freed once the patterns are made. With false
    // it stays, so the patterns can be built from it again, as the next call does.
    EXPECT_TRUE(calcResults().RawFarField.isAllocated());
    BuildPatternArrays(true);
    EXPECT_FALSE(calcResults().RawFarField.isAllocated());
}

TEST(ResultTables, ParallelLoadsTakeTheirPortRecord) {
    resetAll();
    makeDipole();
    curDesc().LoadConn(1) = QStringLiteral("p");
    // The load takes the record {1, 0, 2}, whose 0 + 2i gives magnitude 2 at 90 degrees; {3, 1, 1}
    // would give 1.414 at 45. The angle is in degrees here, unlike the radians of the charge
    // densities.
    FillLoadCurrents({{3, 1, 1}, {1, 0, 2}}, {});
    ASSERT_EQ(calcResults().LoadResults.UBound(1), 1);
    EXPECT_DOUBLE_EQ(calcResults().LoadResults(1).mag, 2.0);
    EXPECT_NEAR(calcResults().LoadResults(1).ang, 90.0, 1e-9);
    curDesc().LoadConn(1) = QStringLiteral("S");
    // The series load must stay at zero even though a record that suited the parallel one is on
    // offer.
    FillLoadCurrents({{1, 0, 2}}, {});
    EXPECT_EQ(calcResults().LoadResults(1), Polar{});
}

}  // namespace

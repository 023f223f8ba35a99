/*
 * Checks that a description survives being written to a record file and read back, and that
 * damaged or unsuitable files are refused with the current description unchanged. A file is a run
 * of 170-byte records, the header first, then the item records and two more, followed by typed
 * blocks that carry their own length. The usual path is to fill the shared curDesc(), write it,
 * change or reset the shared state and read again, so that a value found afterwards must have come
 * from the file. Damage is made by patching bytes at known offsets between the two steps.
 */
#include "files/qxrecordfile.h"
#include "common/scripteddialogport.h"
#include "common/versions.h"
#include "files/qxheader.h"
#include "files/recordfileport.h"
#include "filestestsupport.h"
#include "model/enginerestrictions.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace {

// Hand-made record bytes: values placed at offsets, little-endian.
struct Rec {
    // All bytes start as zero, so a chain of setters names just the fields that matter and the
    // rest is expected to be zero. The setters do not check the range: offset plus width must stay
    // within the size.
    explicit Rec(int size = 170) : b(size, '\0') {}
    Rec& i16(int o, int16_t v) {
        qToLittleEndian(v, b.data() + o);
        return *this;
    }
    Rec& i32(int o, int32_t v) {
        qToLittleEndian(v, b.data() + o);
        return *this;
    }
    Rec& f(int o, float v) {
        // The bits are moved into an integer first, so the byte order is applied to the pattern
        // and not to the float's value.
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        qToLittleEndian(u, b.data() + o);
        return *this;
    }
    Rec& s(int o, const char* text) {
        // No terminating zero is copied, so a text overwrites exactly its own length. This also
        // lets "\x01" serve as a single byte of value 1.
        std::memcpy(b.data() + o, text, std::strlen(text));
        return *this;
    }
    QByteArray b;
};

// The offset counts from the start of the array, and at least two bytes must be left there; get32
// below needs four.
int16_t get16(const QByteArray& b, qsizetype o) {
    return qFromLittleEndian<int16_t>(b.constData() + o);
}
int32_t get32(const QByteArray& b, qsizetype o) {
    return qFromLittleEndian<int32_t>(b.constData() + o);
}

using QXFile = FilesTest;

// A dipole of one wire and one source, written: every byte of the records as laid down by the
// format, then the blocks in their order.
TEST_F(QXFile, SmallDescriptionGoldenBytes) {
    Description& d = curDesc();
    d.DescRecord.Title = QStringLiteral("Test");
    d.DescRecord.FreqMHz = 14.0f;
    bool cancelled = false;
    ASSERT_EQ(QXRecordFile().WriteQXFile(path("a.QX"), false, cancelled), 0);
    const QByteArray file = readAll(path("a.QX"));

    Rec h;
    // The offsets are not aligned, since fields follow each other without padding: the letter at 4
    // is directly followed by a float at 5. Building the record by offset keeps the expected bytes
    // independent of any struct layout.
    h.i16(0, 1).i16(2, 0).s(4, "R").f(5, 14.0f).s(9, "A").f(10, 0).f(14, 1.0f);
    h.s(18, "Test                          ");
    h.i16(48, 1).i16(50, 1).i16(52, 0).s(54, "F").i16(55, 0).f(57, 0).i16(61, -1).i16(63, 1304);
    h.s(65, "M").s(66, "F").s(67, "T").f(68, 1304.0f).f(72, 0).f(76, 360.0f).s(80, "Z");
    h.f(81, 0).s(89, "Z").f(90, 1.0f).f(94, 0).f(98, 0).f(102, 1.0f).f(110, 75.0f);
    // Offset 114 holds the layout version, 50, which decides how the other fields are read. The
    // wide counts at 124 and 128 repeat the 16-bit ones at 0 and 48.
    h.i16(114, 50).s(116, "I").s(117, "Z").i16(118, 1).i16(120, 0).s(122, "A").s(123, "H");
    // The program version is asked for at run time, so a new version number does not break the
    // comparison.
    h.i32(124, 1).i32(128, 1).f(136, 5.0f).i32(140, 0).i32(144, GetVersionCode());
    h.f(148, 40.0f).s(162, "H");
    EXPECT_EQ(file.left(170).toHex(), h.b.toHex());

    Rec item;
    // Bytes 16 to 47 describe the wire, here running from y -0.25 to 0.25 with 11 segments. Bytes
    // 48 to 62 describe the source, on wire 1 at 50 percent.
    item.f(16, 0).f(20, -0.25f).f(24, 0).f(28, 0).f(32, 0.25f).f(36, 0).f(40, 0.001f);
    item.i16(44, -1).i16(46, 11).i16(48, 1).f(50, 50.0f).f(54, 1.0f).f(58, 0).s(62, "I");
    EXPECT_EQ(file.mid(170, 170).toHex(), item.b.toHex());

    Rec nf;
    nf.s(0, "E").s(1, "C").s(38, "E").s(67, "S");
    EXPECT_EQ(file.mid(340, 170).toHex(), nf.b.toHex());
    // An all-zero record closes the record part. With one item record the blocks therefore begin
    // at 4 * 170 = 680.
    EXPECT_EQ(file.mid(510, 170), QByteArray(170, '\0'));

    Rec b11(39);
    // A block opens with a 16-bit type, a 32-bit length that includes these opening bytes, and a
    // byte of 1. In blocks 12 and 13 the item count follows at 7 and the data at 11, so one wire
    // takes 11 + 12 = 23 and 11 + 8 = 19 bytes.
    b11.i16(0, 11).i32(2, 39).s(6, "\x01").i32(7, 16).i16(37, 12345);
    Rec b12(23);
    b12.i16(0, 12).i32(2, 23).s(6, "\x01").i32(7, 1).f(11, 1.0f);
    Rec b13(19);
    b13.i16(0, 13).i32(2, 19).s(6, "\x01").i32(7, 1).f(11, 0).f(15, 1.0f);
    Rec b31(39);
    b31.i16(0, 31).i32(2, 39).s(6, "\x01").i32(7, 0).i32(11, 1).f(27, 1.0f).f(31, 1.0f);
    const QByteArray blocks = b11.b + b12.b + b13.b + b31.b;
    EXPECT_EQ(file.mid(680, blocks.size()).toHex(), blocks.toHex());

    // Then blocks 101 and 102 fill the file to its end.
    qsizetype pos = 680 + blocks.size();
    QList<int> types;
    // Seven bytes are the least a block can open with. The stored length covers the whole block,
    // so adding it lands on the next type; it must be above zero or the walk would not advance.
    while (pos + 7 <= file.size()) {
        types.append(get16(file, pos));
        pos += get32(file, pos + 2);
    }
    EXPECT_EQ(types, (QList<int>{101, 102}));
    // Ending exactly at the file size shows that the lengths add up and that no stray bytes follow
    // the last block.
    EXPECT_EQ(pos, file.size());
}

// Three wires and one source: records 3 and 4 repeat the source fields of record 2.
TEST_F(QXFile, ItemRecordsKeepFieldsOfShorterKinds) {
    Description& d = curDesc();
    DescArrayTools().ResizeWires(d, 3, false);
    for (int w = 2; w <= 3; ++w) {
        d.WireEnds(1, 1, w) = static_cast<float>(w);
        d.WireEnds(1, 2, w) = static_cast<float>(w);
        d.WireEnds(2, 2, w) = 1.0f;
        d.WireSegs(w) = 3;
        d.WireDia(w) = 0.002f;
    }
    bool cancelled = false;
    ASSERT_EQ(QXRecordFile().WriteQXFile(path("b.QX"), false, cancelled), 0);
    const QByteArray file = readAll(path("b.QX"));
    EXPECT_EQ(get16(file, 0), 3);
    // Records are numbered from 1 with the header as number 1, so the items are 2 to 4 and record
    // n starts at (n - 1) * 170. The 15 bytes from 48 are the source fields.
    for (int rec = 2; rec <= 4; ++rec) {
        EXPECT_EQ(file.mid((rec - 1) * 170 + 48, 15), file.mid(170 + 48, 15)) << rec;
    }
    // The repetition is limited to the source fields: the last item record carries the 3 segments
    // of its own wire, not the 11 of the first.
    EXPECT_EQ(get16(file, 3 * 170 + 46), 3);
    EXPECT_EQ(get16(file, 6 * 170), 11);  // first block right after the zero record
}

// Every kind of item, written and read back.
TEST_F(QXFile, RoundTripEveryItemKind) {
    Description& d = curDesc();
    DescArrayTools tools;
    DescRec& r = d.DescRecord;
    r.Title = QStringLiteral("Everything");
    r.FreqMHz = 14.2f;
    // The ground, analysis and plot letters differ from the F, H and A of the default description,
    // so a reader that left the defaults in place would be noticed.
    r.GroundLetter = "R";
    r.AnalysisLetter = "X";
    r.LoadTypeLetter = "R";
    r.LNetTypeLetter = "R";
    r.PlotTypeLetter = "E";
    r.Spare88 = {1, 2, 3, 4};
    tools.ResizeWires(d, 3, false);
    for (int w = 1; w <= 3; ++w) {
        d.WireEnds(1, 1, w) = static_cast<float>(w);
        d.WireEnds(1, 2, w) = static_cast<float>(w);
        d.WireEnds(3, 1, w) = 1.0f;
        d.WireEnds(3, 2, w) = 6.0f;
        d.WireSegs(w) = 9;
        d.WireDia(w) = 0.003f;
        d.WireGauge(w) = -1;
        d.WireInsul(1, w) = 1.0f;
        d.WireLossData(2, w) = 1.0f;
    }
    // Insulation goes on wire 2 and loss on wire 3, with neutral values elsewhere, so data
    // assigned to the wrong wire shows up.
    d.WireInsul(1, 2) = 3.5f;
    d.WireInsul(2, 2) = 0.001f;
    d.WireLossData(1, 3) = 1.7e-8f;
    tools.ResizeSources(d, 2, false);
    d.SrcValue(2) = {2.0f, 45.0f};
    d.SrcType(2) = QStringLiteral("V");
    d.ObjPos(1, 1, 1, 2) = -1.0f;  // on virtual segment 1
    tools.ResizeLoads(d, 1, false);
    d.ObjPos(2, 1, 1, 1) = 2.0f;
    d.ObjPos(2, 2, 1, 1) = 30.0f;
    d.LoadConn(1) = QStringLiteral("P");
    d.LoadRLC(1, 1) = 5.0f;
    d.LoadRLC(2, 1) = 1e-6f;
    d.LoadRLC(3, 1) = 1e-12f;
    d.LoadRLCType(1) = QStringLiteral("T");
    tools.ResizeMedia(d, 2, false);
    r.NMedia = 2;
    d.MedCond(1) = 0.005f;
    d.MedDielC(1) = 13.0f;
    d.MedCond(2) = 0.01f;
    d.MedDielC(2) = 5.0f;
    d.MedCoord(2) = 20.0f;
    d.MedHeight(2) = -1.0f;
    tools.ResizeTLines(d, 1, false);
    d.ObjPos(3, 1, 1, 1) = 1.0f;
    d.ObjPos(3, 2, 1, 1) = 10.0f;
    // Wire number 0 means that this end is not on a wire; the sixth position value then says what
    // it is, here a shorted stub.
    d.ObjPos(3, 1, 2, 1) = 0.0f;
    d.ObjPos(3, 6, 2, 1) = static_cast<float>(kStubShorted);
    d.TLData(1, 1) = 300.0f;
    d.TLData(2, 1) = 2.0f;
    d.TLData(3, 1) = 0.8f;
    d.TLData(4, 1) = 0.1f;
    d.TLData(5, 1) = 10.0f;
    tools.ResizeXfmrs(d, 1, false);
    d.ObjPos(4, 1, 1, 1) = 1.0f;
    d.ObjPos(4, 2, 1, 1) = 90.0f;
    d.ObjPos(4, 1, 2, 1) = 3.0f;
    d.ObjPos(4, 2, 2, 1) = 50.0f;
    d.XfmrData(1, 1) = 50.0f;
    d.XfmrData(2, 1) = 200.0f;
    tools.ResizeNets(d, 1, false);
    d.ObjPos(6, 1, 1, 1) = 2.0f;
    d.ObjPos(6, 2, 1, 1) = 50.0f;
    d.ObjPos(6, 1, 2, 1) = -1.0f;  // shares virtual segment 1
    for (int v = 1; v <= 7; ++v) {
        d.NetY(v, 1) = static_cast<float>(v);
    }
    tools.ResizeLNets(d, 1, false);
    d.ObjPos(5, 1, 1, 1) = 3.0f;
    d.ObjPos(5, 2, 1, 1) = 20.0f;
    d.ObjPos(5, 1, 2, 1) = 3.0f;
    d.ObjPos(5, 2, 2, 1) = 80.0f;
    d.LNetZ(1, 1) = {1.0f, 2.0f};
    d.LNetZ(2, 1) = {3.0f, 4.0f};
    d.LNetRLC(2, 2, 1) = 2e-6f;
    d.LNetRLCType(1, 1) = QStringLiteral("S");
    d.LNetRLCType(2, 1) = QStringLiteral("P");
    d.PlaneWave(2) = 30.0f;
    d.SourceKind = 0;
    // Near-field and sweep settings live outside the Description but are stored in the same file,
    // so they are filled here and must be reset separately before reading.
    NearFieldState& nf = nearFieldState();
    nf.NFRange(1, 2) = 5.0f;
    nf.NFRange(3, 3) = 0.5f;
    nf.NFLineRange(2, 2) = 7.0f;
    nf.setup.LinePointCount = 12;
    nf.setup.ModeLetter = QStringLiteral("L");
    CalcState& cs = calcState();
    cs.SweepOptions = 1;
    cs.SweepStartMHz = 14.0f;
    cs.SweepStopMHz = 14.35f;
    cs.SweepStepMHz = 0.05f;
    cs.SweepPlotFileName = cfg().EN7Path + QStringLiteral("sweep.p");
    VArray<int32_t, 1> map;
    // Preparation comes before the copy and the write, so whatever it adjusts is the same in the
    // file and in the values compared later.
    PrepareLoadedDesc(d, {}, map);
    const Description before = d;

    bool cancelled = false;
    ASSERT_EQ(QXRecordFile().WriteQXFile(path("all.QX"), false, cancelled), 0);
    const QByteArray file = readAll(path("all.QX"));
    EXPECT_EQ(get32(file, 128), 4);  // the virtual segment's host wire is stored as wire 4
    EXPECT_EQ(get16(file, 158), 1);

    // Everything the file can restore is set to something else first. Without this, the checks
    // below could pass on values left over from the setup above.
    resetCurDesc();
    SetNewDescDefaults(QStringLiteral("Other"), curDesc(), 5.0f, true);
    resetNearFieldState();
    ClearSweepSetup();
    QXRecordFile::ReadArgs args;
    args.path = path("all.QX");
    const auto res = QXRecordFile().ReadQXFile(args);
    ASSERT_EQ(res.result, 0);
    const Description& e = curDesc();
    const DescRec& er = e.DescRecord;
    // The file pads the title with spaces to 30 characters, so it is trimmed before comparing.
    EXPECT_EQ(er.Title.trimmed(), "Everything");
    EXPECT_FLOAT_EQ(er.FreqMHz, 14.2f);
    EXPECT_EQ(er.AnalysisLetter, "X");
    EXPECT_EQ(er.Spare88, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(er.NWires, 3);
    EXPECT_EQ(er.NVirtSegs, 1);
    EXPECT_EQ(er.NSources, 2);
    // The file used wire 4 for the virtual segment, since 3 real wires come before it. Reading has
    // to turn that number back into -1 and keep the wire count at 3.
    EXPECT_EQ(e.ObjPos(1, 1, 1, 2), -1.0f);
    EXPECT_EQ(e.SrcType(2), "V");
    EXPECT_EQ(e.SrcValue(2), (SrcVal{2.0f, 45.0f}));
    EXPECT_EQ(e.LoadConn(1), "P");
    EXPECT_EQ(e.LoadRLCType(1), "T");
    EXPECT_FLOAT_EQ(e.LoadRLC(2, 1), 1e-6f);
    EXPECT_EQ(er.NMedia, 2);
    EXPECT_FLOAT_EQ(e.MedCoord(2), 20.0f);
    EXPECT_FLOAT_EQ(e.MedHeight(2), -1.0f);
    EXPECT_EQ(e.ObjPos(3, 6, 2, 1), static_cast<float>(kStubShorted));
    EXPECT_EQ(e.ObjPos(3, 1, 1, 1), 1.0f);
    for (int v = 1; v <= 5; ++v) {
        EXPECT_FLOAT_EQ(e.TLData(v, 1), before.TLData(v, 1)) << v;
    }
    EXPECT_EQ(er.NXfmrs, 1);
    EXPECT_FLOAT_EQ(e.XfmrData(2, 1), 200.0f);
    EXPECT_EQ(e.ObjPos(4, 1, 2, 1), 3.0f);
    EXPECT_EQ(er.NNets, 1);
    EXPECT_EQ(e.ObjPos(6, 1, 2, 1), -1.0f);
    EXPECT_FLOAT_EQ(e.NetY(7, 1), 7.0f);
    EXPECT_EQ(er.NLNets, 1);
    EXPECT_EQ(e.ObjPos(5, 2, 2, 1), 80.0f);
    EXPECT_FLOAT_EQ(e.LNetRLC(2, 2, 1), 2e-6f);
    EXPECT_EQ(e.LNetRLCType(2, 1), "P");
    EXPECT_FLOAT_EQ(e.WireInsul(1, 2), 3.5f);
    EXPECT_FLOAT_EQ(e.WireInsul(2, 2), 0.001f);
    EXPECT_FLOAT_EQ(e.WireLossData(1, 3), 1.7e-8f);
    EXPECT_FLOAT_EQ(e.PlaneWave(2), 30.0f);
    EXPECT_FLOAT_EQ(nearFieldState().NFRange(1, 2), 5.0f);
    EXPECT_FLOAT_EQ(nearFieldState().NFRange(3, 3), 0.5f);
    EXPECT_FLOAT_EQ(nearFieldState().NFLineRange(2, 2), 7.0f);
    EXPECT_EQ(nearFieldState().setup.LinePointCount, 12);
    EXPECT_EQ(nearFieldState().setup.ModeLetter, "L");
    EXPECT_EQ(calcState().SweepOptions, 0);  // the sweep is never on after a read
    EXPECT_FLOAT_EQ(calcState().SweepStopMHz, 14.35f);
    EXPECT_EQ(calcState().SweepPlotFileName, cfg().EN7Path + QStringLiteral("sweep.p"));
    // The calculation frequency follows the description's frequency when a file is read in full; a
    // refused file must leave it alone, as expectRefused checks.
    EXPECT_FLOAT_EQ(calcState().CurFreqMHz, 14.2f);
    EXPECT_EQ(res.fileInfoLines.value(0).toText(), "File: all.QX");
    EXPECT_TRUE(res.engineBlockRead);
}

// A plane-wave description without sources keeps a stand-in source in the file only.
TEST_F(QXFile, NoSourceMarker) {
    Description& d = curDesc();
    DescArrayTools().ResizeSources(d, 0, true);
    d.SourceKind = 1;
    bool cancelled = false;
    ASSERT_EQ(QXRecordFile().WriteQXFile(path("pw.QX"), false, cancelled), 0);
    const QByteArray file = readAll(path("pw.QX"));
    // The stored count stays 1 and bit 2 at offset 140 tells that the source is not real. The
    // reader uses the bit to bring the count back to 0 and then removes it, so it never appears in
    // OptionBits.
    EXPECT_EQ(get16(file, 50), 1);
    EXPECT_EQ(get32(file, 140) & 2, 2);
    EXPECT_EQ(file.at(170 + 62), 'I');
    QXRecordFile::ReadArgs args;
    args.path = path("pw.QX");
    ASSERT_EQ(QXRecordFile().ReadQXFile(args).result, 0);
    EXPECT_EQ(curDesc().DescRecord.NSources, 0);
    EXPECT_EQ(curDesc().SourceKind, 1);
    EXPECT_EQ(curDesc().DescRecord.OptionBits & 2, 0);
}

// Each test takes the bytes of a correct file, spoils one thing in a copy and reads it.
// validFile() has to come first, because it also moves the current description away from what the
// file holds.
class QXDamaged : public FilesTest {
protected:
    // A valid file of the default description with a distinct title for the current one.
    QByteArray validFile() {
        bool cancelled = false;
        EXPECT_EQ(QXRecordFile().WriteQXFile(path("ok.QX"), false, cancelled), 0);
        // Title and frequency change after the write. A reader that took over even part of the
        // header before refusing would bring back the stored values and be caught.
        curDesc().DescRecord.Title = QStringLiteral("Current");
        curDesc().DescRecord.FreqMHz = 7.0f;
        return readAll(path("ok.QX"));
    }
    void expectRefused(const QByteArray& bytes, int32_t expected = 1) {
        writeAll(path("bad.QX"), bytes);
        // The state is captured after the file is written and directly before the read, so the
        // comparison covers the read alone.
        const DescRec before = curDesc().DescRecord;
        const float freq = calcState().CurFreqMHz;
        QXRecordFile::ReadArgs args;
        args.path = path("bad.QX");
        EXPECT_EQ(QXRecordFile().ReadQXFile(args).result, expected);
        EXPECT_EQ(curDesc().DescRecord, before);
        EXPECT_EQ(calcState().CurFreqMHz, freq);
    }
};

TEST_F(QXDamaged, RefusedWithTheDescriptionUnchanged) {
    const QByteArray good = validFile();
    expectRefused(good.left(100));       // shorter than a header
    // 250 bytes hold the full header but just 80 of the 170 bytes of the item record.
    expectRefused(good.left(170 + 80));  // cut inside the item records
    QByteArray wrongId = good;
    // Offset 63 is the file id; 1305 is one more than the accepted 1304, so a near match is
    // refused too.
    qToLittleEndian<int16_t>(1305, wrongId.data() + 63);
    expectRefused(wrongId);
    QByteArray wrongVersion = good;
    qToLittleEndian<int16_t>(201, wrongVersion.data() + 114);
    expectRefused(wrongVersion);
    QByteArray tooMany = good;
    // Both values fit in 32 bits, but 2000000000 records of 170 bytes come to 340000000000 bytes.
    // That is beyond the 32-bit range and far more than the file holds.
    qToLittleEndian<int32_t>(2000000000, tooMany.data() + 124);
    qToLittleEndian<int32_t>(2000000000, tooMany.data() + 128);
    expectRefused(tooMany);
    QByteArray countsBeyondRecords = good;
    qToLittleEndian<int16_t>(5, countsBeyondRecords.data() + 52);  // 5 loads, 1 record
    expectRefused(countsBeyondRecords);
    QByteArray negative = good;
    qToLittleEndian<int16_t>(-3, negative.data() + 152);
    expectRefused(negative);

    QXRecordFile::ReadArgs args;
    args.path = path("missing.QX");
    EXPECT_EQ(QXRecordFile().ReadQXFile(args).result, 1);
    EXPECT_EQ(curDesc().DescRecord.Title.trimmed(), "Current");
}

// Blocks that run past the end, carry a wrong count or an unknown type are passed over; the
// records before them are still read.
TEST_F(QXDamaged, BadTrailingBlocksAreSkipped) {
    Description& d = curDesc();
    // This thickness is stored in block 12 and tells whether that block was used: 0.002 after the
    // read means it was taken, 0 means it was passed over.
    d.WireInsul(2, 1) = 0.002f;
    d.WireInsul(1, 1) = 2.0f;
    const QByteArray good = validFile();
    const qsizetype first = 4 * 170;
    QByteArray unknownFirst = good;
    // Length 9 is the 7 opening bytes plus 2 of data. Placed before block 11, it makes the reader
    // step over a type it does not know in order to reach block 12.
    Rec unknown(9);
    unknown.i16(0, 77).i32(2, 9).s(6, "\x01");
    unknownFirst.insert(first, unknown.b);
    writeAll(path("u.QX"), unknownFirst);
    QXRecordFile::ReadArgs args;
    args.path = path("u.QX");
    ASSERT_EQ(QXRecordFile().ReadQXFile(args).result, 0);
    EXPECT_FLOAT_EQ(curDesc().WireInsul(2, 1), 0.002f);

    // Block 12 with a count of 2 for one wire: ignored, insulation stays empty.
    QByteArray wrongCount = good;
    // The length of block 11 leads to block 12: 680 + 39 = 719. The type is checked before
    // patching, so a changed block order fails here and not in a confusing way later.
    const qsizetype b12 = first + get32(good, first + 2);
    ASSERT_EQ(get16(good, b12), 12);
    // The count sits 7 bytes into the block. Two wires would need 11 + 2 * 12 = 35 bytes while the
    // block says 23, and the description has one wire.
    qToLittleEndian<int32_t>(2, wrongCount.data() + b12 + 7);
    writeAll(path("w.QX"), wrongCount);
    args.path = path("w.QX");
    ASSERT_EQ(QXRecordFile().ReadQXFile(args).result, 0);
    EXPECT_FLOAT_EQ(curDesc().WireInsul(2, 1), 0.0f);

    // A block claiming to run past the end stops the walk; nothing later is taken.
    QByteArray runaway = good;
    // The damage is in the first block, so the later ones are never reached even though their
    // bytes are intact. The read still succeeds, with the insulation at 0 and no engine block.
    qToLittleEndian<int32_t>(1000000, runaway.data() + first + 2);
    writeAll(path("r.QX"), runaway);
    args.path = path("r.QX");
    const auto res = QXRecordFile().ReadQXFile(args);
    ASSERT_EQ(res.result, 0);
    EXPECT_FALSE(res.engineBlockRead);
    EXPECT_FLOAT_EQ(curDesc().WireInsul(2, 1), 0.0f);
}

// Odd stored values are read as the format says.
TEST_F(QXDamaged, StoredValuesRepairedOnRead) {
    Description& d = curDesc();
    DescArrayTools().ResizeTLines(d, 1, false);
    d.ObjPos(3, 1, 1, 1) = 1.0f;
    d.ObjPos(3, 2, 1, 1) = 20.0f;
    d.ObjPos(3, 1, 2, 1) = 1.0f;
    d.ObjPos(3, 2, 2, 1) = 80.0f;
    d.TLData(2, 1) = 90.0f;
    QByteArray bytes = validFile();
    Rec patch;
    // A stored factor of 0 is read as 1, and the length changes sign, from 90 to -90. With a
    // factor of 0.8, as in the round trip above, the length keeps its sign.
    qToLittleEndian<float>(0.0f, bytes.data() + 170 + 145);  // velocity factor 0
    bytes[170 + 62] = 'X';                                   // source type
    // The four bytes form the pattern 32, which as a float is a tiny number near 4.5e-44 and not
    // zero. The check for exactly 0 therefore proves that the value was replaced.
    bytes[81] = 0x20;                                        // the old ground-wave defect
    bytes[82] = bytes[83] = bytes[84] = 0;
    writeAll(path("v.QX"), bytes);
    // The file is made read-only before the read: the repairs must work in memory even when the
    // file cannot be written.
    QFile::setPermissions(path("v.QX"), QFileDevice::ReadOwner);
    QXRecordFile::ReadArgs args;
    args.path = path("v.QX");
    ASSERT_EQ(QXRecordFile().ReadQXFile(args).result, 0);
    EXPECT_FLOAT_EQ(curDesc().TLData(3, 1), 1.0f);
    EXPECT_FLOAT_EQ(curDesc().TLData(2, 1), -90.0f);
    EXPECT_EQ(curDesc().SrcType(1), "I");
    EXPECT_EQ(curDesc().DescRecord.GndWaveDist, 0.0f);
    // Some users may write regardless of permissions, so the file's bytes are compared only where
    // the protection holds.
    if (!QFileInfo(path("v.QX")).isWritable()) {
        EXPECT_EQ(readAll(path("v.QX")).at(81), 0x20);  // the read-only file was not changed
    }
}

// Adding: wires, sources and loads follow the current ones; the description's own settings stay.
TEST_F(FilesTest, AddModeAppendsItems) {
    Description& d = curDesc();
    DescArrayTools tools;
    tools.ResizeWires(d, 2, false);
    d.WireEnds(1, 1, 2) = 1.0f;
    d.WireEnds(1, 2, 2) = 1.0f;
    d.WireEnds(3, 2, 2) = 1.0f;
    d.WireSegs(2) = 5;
    tools.ResizeLoads(d, 1, false);
    // The load sits on wire 2 of this file. The number has to be shifted when the file is added to
    // a description that already has wires.
    d.ObjPos(2, 1, 1, 1) = 2.0f;
    d.ObjPos(2, 2, 1, 1) = 50.0f;
    d.LoadZ(1) = {50.0f, 10.0f};
    d.LoadConn(1) = QStringLiteral("S");
    VArray<int32_t, 1> map;
    PrepareLoadedDesc(d, {}, map);
    bool cancelled = false;
    ASSERT_EQ(QXRecordFile().WriteQXFile(path("add.QX"), false, cancelled), 0);

    resetCurDesc();
    SetNewDescDefaults(QStringLiteral("Base"), curDesc(), 5.0f, true);
    Description& b = curDesc();
    tools.ResizeWires(b, 3, false);
    for (int w = 2; w <= 3; ++w) {
        b.WireEnds(1, 1, w) = 2.0f * static_cast<float>(w);
        b.WireEnds(1, 2, w) = 2.0f * static_cast<float>(w);
        b.WireEnds(3, 2, w) = 1.0f;
        b.WireSegs(w) = 3;
    }
    tools.ResizeSources(b, 2, false);
    b.ObjPos(1, 1, 1, 2) = 3.0f;
    b.ObjPos(1, 2, 1, 2) = 50.0f;
    // Frequency and ground differ from the file's, so settings taken from the added file by
    // mistake would show.
    b.DescRecord.FreqMHz = 7.1f;
    b.DescRecord.GroundLetter = "P";
    PrepareLoadedDesc(b, {}, map);

    QXRecordFile::ReadArgs args;
    args.path = path("add.QX");
    args.addMode = true;
    ASSERT_EQ(QXRecordFile().ReadQXFile(args).result, 0);
    const Description& e = curDesc();
    EXPECT_EQ(e.DescRecord.NWires, 5);
    EXPECT_EQ(e.DescRecord.NSources, 3);
    EXPECT_EQ(e.DescRecord.NLoads, 1);
    // The 3 existing wires shift the added numbers: the file's source on wire 1 moves to wire 4,
    // and its load on wire 2 moves to wire 5.
    EXPECT_EQ(e.ObjPos(1, 1, 1, 3), 4.0f);
    EXPECT_EQ(e.ObjPos(2, 1, 1, 1), 5.0f);
    EXPECT_EQ(e.LoadZ(1), (ZVal{50.0f, 10.0f}));
    EXPECT_FLOAT_EQ(e.DescRecord.FreqMHz, 7.1f);
    EXPECT_EQ(e.DescRecord.GroundLetter, "P");
    EXPECT_EQ(e.DescRecord.Title.trimmed(), "Base");
}

// A hand-made Kesta file (layout 5): two wires joined end to end, a current source and a load at
// the junction.
QByteArray kestaFile(float plotStepCopy) {
    Rec h;
    // Only the 16-bit counts are filled and the wide ones stay zero, as this layout is read
    // through the short fields. The plot step appears twice, 5 at offset 14 and the argument at
    // offset 90, so a caller can make the two differ.
    h.i16(0, 2).s(4, "R").f(5, 14.0f).s(9, "A").f(14, 5.0f).s(18, "Kesta antenna");
    h.i16(48, 2).i16(50, 1).i16(52, 1).s(54, "F").i16(61, -1).i16(63, 1304).s(65, "M");
    h.s(66, "F").s(67, "T").f(68, 1304.0f).f(76, 360.0f).s(80, "Z").s(89, "Z");
    h.f(90, plotStepCopy).f(102, 1.0f).f(110, 75.0f).i16(114, 5).s(116, "I").s(117, "Z");
    h.i16(118, 1).s(122, "A").s(123, "M");
    Rec w1;
    w1.f(16, 0).f(20, 0).f(24, 0).f(28, 0).f(32, 0).f(36, 1.0f).f(40, 0.001f).i16(44, -1);
    // Source and load both sit at 100 percent of wire 1, which is the point where wire 2 begins.
    // The load is 50 + j10, connected in series.
    w1.i16(46, 5).i16(48, 1).f(50, 100.0f).f(54, 1.0f).s(62, "I");
    w1.i16(63, 1).f(65, 100.0f).f(69, 50.0f).f(73, 10.0f).s(149, "S");
    Rec w2;
    w2.f(16, 0).f(20, 0).f(24, 1.0f).f(28, 0).f(32, 0).f(36, 2.0f).f(40, 0.001f).i16(44, -1);
    w2.i16(46, 5);
    return h.b + w1.b + w2.b;
}

TEST_F(FilesTest, KestaFileIsConverted) {
    RecordingFileServices services;
    writeAll(path("old.EN"), kestaFile(2.5f));
    QXRecordFile::ReadArgs args;
    args.path = path("old.EN");
    ASSERT_EQ(QXRecordFile().ReadQXFile(args).result, 0);
    const Description& d = curDesc();
    EXPECT_EQ(d.SrcType(1), "J");
    ASSERT_EQ(d.DescRecord.NLoads, 2);
    // The junction load is shared between the two wire ends: 50 + j10 becomes 25 + j5 at the end
    // of wire 1 and the same at the start, 0 percent, of wire 2. In series they add up to the
    // stored load.
    EXPECT_EQ(d.LoadZ(1), (ZVal{25.0f, 5.0f}));
    EXPECT_EQ(d.LoadZ(2), (ZVal{25.0f, 5.0f}));
    EXPECT_EQ(d.ObjPos(2, 1, 1, 2), 2.0f);
    EXPECT_EQ(d.ObjPos(2, 2, 1, 2), 0.0f);
    EXPECT_EQ(d.LoadConn(2), "S");
    // The two stored steps are 5 and 2.5; the copy at offset 90 wins and the report mentions it.
    EXPECT_FLOAT_EQ(d.DescRecord.Step2D, 2.5f);
    ASSERT_EQ(services.titles, QStringList{"Kesta File Conversion"});
    const QStringList report = services.shown.first();
    EXPECT_EQ(report.value(0), "Heading");
    EXPECT_TRUE(report.value(4).contains("KESTA FILE CONVERSION"));
    EXPECT_EQ(report.value(6), "Converted source 1 to split source.");
    EXPECT_EQ(report.value(7), "Split load by adding load at wire 1 end 2.");
    EXPECT_TRUE(report.value(8).contains("2.5"));
    EXPECT_EQ(report.size(), 10);  // one empty line after the last note
}

TEST_F(FilesTest, KestaFileRefusedWhenAdding) {
    ScriptedDialogPort port;
    writeAll(path("old.EN"), kestaFile(5.0f));
    const DescRec before = curDesc().DescRecord;
    QXRecordFile::ReadArgs args;
    args.path = path("old.EN");
    args.addMode = true;
    // The result -1 sets this refusal apart from the 1 of a damaged file.
    EXPECT_EQ(QXRecordFile().ReadQXFile(args).result, -1);
    EXPECT_EQ(curDesc().DescRecord, before);
    ASSERT_EQ(port.messages().size(), 1);
    EXPECT_TRUE(port.messages().first().startsWith("Can't add a Kesta-format file."));
}

// A save that cannot complete says so and leaves any earlier file as it was.
TEST_F(FilesTest, FailedSaveKeepsTheOldFile) {
    ScriptedDialogPort port;
    bool cancelled = false;
    const QString noFolder = path("none/x.QX");
    EXPECT_NE(QXRecordFile().WriteQXFile(noFolder, false, cancelled), 0);
    ASSERT_EQ(port.asked().size(), 1);
    EXPECT_TRUE(
        port.asked()[0].prompt.startsWith("Unable to save " + noFolder + ". Reported error is '"));
    // The low three bits of the style select the buttons. A plain save offers OK alone, so the
    // user cannot cancel and cancelled stays false.
    EXPECT_EQ(port.asked()[0].style & 7, mb::OKOnly);
    EXPECT_FALSE(cancelled);

    // The answer is queued before the call that asks. With the second argument true the text
    // speaks of Last.qx, and Cancel is offered and passed back through cancelled.
    port.answerMsgBox(mb::Cancel);
    EXPECT_NE(QXRecordFile().WriteQXFile(noFolder, true, cancelled), 0);
    EXPECT_TRUE(port.asked()[1].prompt.startsWith("Unable to save Last.qx file. Reported error"));
    EXPECT_EQ(port.asked()[1].style & 7, mb::OKCancel);
    EXPECT_TRUE(cancelled);
    // Both name the file and the folder that is not there, the cause 'No such file' leaves out.
    for (int i : {0, 1}) {
        const QString prompt = port.asked()[i].prompt;
        EXPECT_TRUE(prompt.contains(noFolder)) << prompt.toStdString();
        EXPECT_TRUE(prompt.contains("The folder " + path("none") + " does not exist"))
            << prompt.toStdString();
    }

    writeAll(path("ro.QX"), "old");
    QFile::setPermissions(path("ro.QX"), QFileDevice::ReadOwner);
    if (QFileInfo(path("ro.QX")).isWritable()) {
        GTEST_LOG_(INFO) << "permissions are not enforced for this user; read-only case skipped";
    } else {
        // The old text must survive, so the target may not be emptied before it is known that the
        // save can go through.
        EXPECT_NE(QXRecordFile().WriteQXFile(path("ro.QX"), false, cancelled), 0);
        EXPECT_EQ(readAll(path("ro.QX")), "old");
    }

    // 40000 is above 32767, the largest signed 16-bit value. The save fails and must not leave a
    // partial file behind.
    DescArrayTools().ResizeSources(curDesc(), 40000, false);  // beyond the 16-bit counts
    EXPECT_NE(QXRecordFile().WriteQXFile(path("big.QX"), false, cancelled), 0);
    EXPECT_FALSE(QFile::exists(path("big.QX")));
}

// Pre-check of a file for the external engines.
TEST_F(FilesTest, EnginePreCheckFlags) {
    Description& d = curDesc();
    DescRec& r = d.DescRecord;
    r.GroundLetter = "R";
    r.AnalysisLetter = "M";
    // Ground wave, second medium and insulation are all present in one file, so the differences
    // between the flag sets below come from the engine alone.
    r.GndWaveDist = 100.0f;
    DescArrayTools().ResizeMedia(d, 2, false);
    r.NMedia = 2;
    d.MedCond(1) = d.MedCond(2) = 0.005f;
    d.MedDielC(1) = d.MedDielC(2) = 13.0f;
    d.WireInsul(1, 1) = 3.0f;
    d.WireInsul(2, 1) = 0.001f;
    bool cancelled = false;
    ASSERT_EQ(QXRecordFile().WriteQXFile(path("g.QX"), false, cancelled), 0);

    struct Case {
        int engine;
        bool add;
        int32_t flags;
    };
    // The second medium is restricted for both external engines, while ground wave is reported for
    // ExtNEC42 alone and insulation for ExtNEC5 alone.
    const Case cases[] = {
        {cetype::NEC2, false, 0},
        {cetype::ExtNEC42, false, restrict ::SecondMedium | restrict ::GroundWave},
        {cetype::ExtNEC5, false, restrict ::SecondMedium | restrict ::Insulation},
    };
    for (const Case& c : cases) {
        // The engine is taken from shared state, not from an argument, so it must be set before
        // the call. Both outputs start at -1, which no case expects.
        engineState().CurCEType = c.engine;
        int32_t flags = -1;
        int32_t status = -1;
        QXRecordFile().CheckQXFileForEngine(path("g.QX"), QString(), c.add, flags, status);
        EXPECT_EQ(status, 0) << c.engine;
        EXPECT_EQ(flags, c.flags) << c.engine;
    }

    // Adding judges the current description's ground: free space has no restricted feature.
    engineState().CurCEType = cetype::ExtNEC42;
    // This changes the description in memory; the file on disk keeps ground R. Flags of 0
    // therefore show that the file's ground was not used.
    r.GroundLetter = "F";
    int32_t flags = -1;
    int32_t status = -1;
    QXRecordFile().CheckQXFileForEngine(path("g.QX"), QString(), true, flags, status);
    EXPECT_EQ(flags, 0);

    // A layout-44 file never reports insulation.
    QByteArray old = readAll(path("g.QX"));
    qToLittleEndian<int16_t>(44, old.data() + 114);
    writeAll(path("old.QX"), old);
    // ExtNEC5 is chosen because it reported insulation for the same data in layout 50, so its
    // absence here is due to the layout.
    engineState().CurCEType = cetype::ExtNEC5;
    QXRecordFile().CheckQXFileForEngine(path("old.QX"), QString(), false, flags, status);
    EXPECT_EQ(flags& restrict ::Insulation, 0);

    // A block running past the end is reported; a foreign file is not a description.
    QByteArray cut = readAll(path("g.QX"));
    // The blocks start after the item records and three more records, and the length lies 2 bytes
    // in: with one item record this is 4 * 170 + 2 = 682.
    qToLittleEndian<int32_t>(999999, cut.data() + get16(cut, 0) * 170 + 3 * 170 + 2);
    writeAll(path("cut.QX"), cut);
    QXRecordFile().CheckQXFileForEngine(path("cut.QX"), QString(), false, flags, status);
    EXPECT_EQ(status, 2);
    // 300 bytes are more than a header needs, so the file is turned down for its content and not
    // for its size.
    writeAll(path("text.QX"), QByteArray(300, 'x'));
    QXRecordFile().CheckQXFileForEngine(path("text.QX"), QString(), false, flags, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(flags, 0);
}

TEST(QXBlocks, ExpectedLengths) {
    // Three wires take 11 + 3 * 12 = 47 bytes. Block 17 has two counts with different item sizes,
    // giving 64 + 68 + 15 = 147, and block 101 yields 0 because no length is worked out for it.
    EXPECT_EQ(QXRecordFile::ExpectedBlockLength(12, 3, 0), 47);
    EXPECT_EQ(QXRecordFile::ExpectedBlockLength(17, 2, 2), 32 * 2 + 34 * 2 + 15);
    EXPECT_EQ(QXRecordFile::ExpectedBlockLength(18, 4, 0), 31);
    EXPECT_EQ(QXRecordFile::ExpectedBlockLength(101, 4, 0), 0);
}

}  // namespace

namespace {

TEST_F(FilesTest, FilePortReadsAndWritesRecordFiles) {
    // The port is a shared pointer for the whole program, so it is set back to null at the end;
    // otherwise later tests would go on using this one.
    setFilePort(&recordFilePort());
    int32_t result = -5;
    descFiles().WriteQXFile(path("p.QX"), 0, result, QString(), QString());
    EXPECT_EQ(result, 0);
    curDesc().DescRecord.Title = QStringLiteral("Changed");
    DescReadRequest request;
    request.fileName = path("p.QX");
    // The starting values -5 and E cannot be mistaken for results: the read has to replace them
    // with 0 and the file's plot letter A.
    QString plotType = QStringLiteral("E");
    int32_t status = -5;
    descFiles().ReadQXFile(request, status, plotType);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(plotType, "A");
    EXPECT_EQ(curDesc().DescRecord.Title.trimmed(), "Default");
    setFilePort(nullptr);
}

}  // namespace

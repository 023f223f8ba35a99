/*
 * Checks the reading and writing of QX1 block files by comparing bytes, statuses and the program's
 * global state. A test usually fills the current description through the fixture, turns it into
 * bytes or a file, patches chosen offsets where needed, reads the result back and looks at the
 * globals. Bytes lays out expected blocks by hand, while the get, put and block-walking helpers
 * find and change fields in real output. Reader and writer share state such as curDesc(),
 * calcState() and nearFieldState(), so tests reset or change values between a write and a read to
 * show what the file itself brought.
 */
#include "files/qxblockfile.h"
#include "common/sessionlog.h"
#include "common/versions.h"
#include "files/blockfileport.h"
#include "filestestsupport.h"
#include "model/enginerestrictions.h"
#include "state/geomstate.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace {

// Hand-made bytes: little-endian fields appended in order.
struct Bytes {
    // Each append returns the object itself, so a block can be written as one chain in file order.
    // The explicit little-endian conversion keeps the expected bytes the same whatever the byte
    // order of the host.
    Bytes& i32(int32_t v) {
        char b[4];
        qToLittleEndian(v, b);
        a.append(b, 4);
        return *this;
    }
    Bytes& i16(int16_t v) {
        char b[2];
        qToLittleEndian(v, b);
        a.append(b, 2);
        return *this;
    }
    Bytes& f(float v) {
        // The bit pattern is copied rather than the value converted, so 14.0f lands as its four
        // IEEE bytes and not as the integer 14.
        uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<int32_t>(u));
    }
    Bytes& s(const char* text) {
        // No terminator and no length are written: s("EC") adds exactly two bytes. A zero byte has
        // to go through c(), because strlen stops at it.
        a.append(text, static_cast<qsizetype>(std::strlen(text)));
        return *this;
    }
    Bytes& c(char ch, int n = 1) {
        a.append(QByteArray(n, ch));
        return *this;
    }
    QByteArray a;
};

// The offset is not checked, so o + 4 must lie within the array; the -1 that startOf gives for an
// absent block must not reach this. Reading through a plain pointer works at unaligned offsets
// too, which is needed because block 4 of the dipole file starts at the odd offset 651.
int32_t get32(const QByteArray& b, qsizetype o) {
    return qFromLittleEndian<int32_t>(b.constData() + o);
}
float getF(const QByteArray& b, qsizetype o) {
    const uint32_t u = qFromLittleEndian<uint32_t>(b.constData() + o);
    float v = 0;
    std::memcpy(&v, &u, 4);
    return v;
}
// Overwrites four bytes in place and leaves the size alone, so a block's length field goes on
// describing the same bytes. data() detaches a shared QByteArray first, which is why patching a
// copy of a good file leaves the good one as it was.
void put32(QByteArray& b, qsizetype o, int32_t v) {
    qToLittleEndian(v, b.data() + o);
}
void putF(QByteArray& b, qsizetype o, float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    qToLittleEndian(u, b.data() + o);
}

// The blocks of a file: type, start, length.
struct BlockAt {
    int32_t type;
    qsizetype start;
    int32_t length;
};
// Walks the file by its headers: the type at +0 and the length at +4, where the length counts the
// header as well. Nothing is validated, so a damaged length appears in the result as it stands.
QList<BlockAt> blocksOf(const QByteArray& b) {
    QList<BlockAt> out;
    qsizetype p = 0;
    while (b.size() - p >= 12) {
        const int32_t len = get32(b, p + 4);
        out.append({get32(b, p), p, len});
        // A step of at least 12 keeps the walk moving when a length is zero or negative. A length
        // reaching past the end makes the remaining size negative, which ends the loop.
        p += std::max(len, 12);
    }
    return out;
}
// Gives the first block of the type, or -1 when there is none. Callers add field offsets to the
// result directly, so they must ask for a type that the built file contains.
qsizetype startOf(const QByteArray& b, int32_t type) {
    for (const BlockAt& k : blocksOf(b)) {
        if (k.type == type) {
            return k.start;
        }
    }
    return -1;
}

class BlockFile : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        resetBlockFileState();
        // A fixed clock keeps anything stamped with the time the same from one write to the next;
        // the round trip compares whole files byte for byte.
        setProgInfoClock([] { return QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30)); });
        setFilePort(&port);
    }
    void TearDown() override {
        // The port is a member of the fixture and dies with it, so the global pointer has to be
        // cleared before the next test.
        setFilePort(nullptr);
        setProgInfoClock(nullptr);
    }

    // A one-wire, one-source description with every stored value set by hand.
    void makeDipole() {
        Description& d = curDesc();
        d.DescRecord.Title = QStringLiteral("Dipole");
        d.DescRecord.FreqMHz = 14.0f;
        d.DescRecord.RadialGauge = -1;
        calcState().CurFreqMHz = 14.0f;
        // The indexes are coordinate, end, wire. The wire runs along the second coordinate from -5
        // to 5 at a third coordinate of 10, and these six numbers reappear in this order in block
        // 10.
        d.WireEnds(1, 1, 1) = 0.0f;
        d.WireEnds(2, 1, 1) = -5.0f;
        d.WireEnds(3, 1, 1) = 10.0f;
        d.WireEnds(1, 2, 1) = 0.0f;
        d.WireEnds(2, 2, 1) = 5.0f;
        d.WireEnds(3, 2, 1) = 10.0f;
        d.WireDia(1) = 0.002f;
        d.WireGauge(1) = -1;
        d.WireSegs(1) = 21;
        d.WireInsul(1, 1) = 1.0f;
        d.WireInsul(2, 1) = 0.0f;
        d.WireInsul(3, 1) = 0.0f;
        d.WireLossData(1, 1) = 0.0f;
        d.WireLossData(2, 1) = 1.0f;
        // The source sits on wire 1 at 50 percent, the middle of the wire.
        d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1.0f;
        d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50.0f;
        d.SrcValue(1) = {1.0f, 0.0f};
        d.SrcType(1) = QStringLiteral("V");
        NearFieldState& nf = nearFieldState();
        for (int j = 1; j <= 3; ++j) {
            for (int i = 1; i <= 3; ++i) {
                // Each cell gets its own number, so swapped indexes show up: (1, 2) holds 12 and
                // (2, 1) holds 21. The line table uses the negatives, which tells it apart from
                // the grid table.
                nf.NFRange(i, j) = static_cast<float>(10 * i + j);
                nf.NFLineRange(i, j) = static_cast<float>(-(10 * i + j));
            }
        }
        nf.setup.GridFieldKind = QStringLiteral("E");
        nf.setup.GridCoordLetter = QStringLiteral("C");
        nf.setup.LinePointCount = 7;
        nf.setup.LineFieldKind = QStringLiteral("H");
        nf.setup.ModeLetter = QStringLiteral("S");
    }

    // Three wires and an item of every kind, with the given value forms.
    void makeFull(const QString& loadType, const QString& lnetType) {
        // Builds on the dipole, so wire 1 and source 1 are set there and only the further rows are
        // filled here. Each table is resized before its new rows are written, because those rows
        // do not exist until then.
        makeDipole();
        Description& d = curDesc();
        DescArrayTools t;
        t.ResizeWires(d, 3, false);
        for (int w = 2; w <= 3; ++w) {
            for (int e = 1; e <= 2; ++e) {
                for (int k = 1; k <= 3; ++k) {
                    // The sum e * 3 + k runs from 4 to 9 without repeats, so every coordinate of
                    // the added wires is different: wire 2 starts at 2.4 and wire 3 ends at 3.9.
                    d.WireEnds(k, e, w) = static_cast<float>(w * 10 + e * 3 + k) * 0.1f;
                }
            }
            d.WireDia(w) = 0.001f * static_cast<float>(w);
            d.WireGauge(w) = w == 3 ? 12 : -1;
            d.WireSegs(w) = 5 + w;
            d.WireInsul(1, w) = 2.5f;
            d.WireInsul(2, w) = 0.001f;
            d.WireInsul(3, w) = 0.01f;
            d.WireLossData(1, w) = 1.7e-8f;
            d.WireLossData(2, w) = 1.0f;
        }
        // These letters choose the value form of loads and L networks, and with it the length of
        // blocks 12 and 17. The tables for the impedance, RLC and Laplace forms are all filled
        // below, so any letter finds its values ready.
        d.DescRecord.LoadTypeLetter = loadType;
        d.DescRecord.LNetTypeLetter = lnetType;
        t.ResizeSources(d, 2, false);
        d.ObjPos(1, 1, 1, 2) = 2.0f;
        d.ObjPos(1, 2, 1, 2) = 25.0f;
        d.SrcValue(2) = {0.5f, 90.0f};
        d.SrcType(2) = QStringLiteral("I");
        t.ResizeLoads(d, 2, false);
        for (int i = 1; i <= 2; ++i) {
            d.ObjPos(2, 1, 1, i) = static_cast<float>(i + 1);
            d.ObjPos(2, 2, 1, i) = 30.0f * static_cast<float>(i);
            d.LoadZ(i) = {10.0f * static_cast<float>(i), -5.0f};
            d.LoadConn(i) = i == 1 ? QStringLiteral("S") : QStringLiteral("P");
            d.LoadRLC(1, i) = 1.0f;
            d.LoadRLC(2, i) = 1e-6f * static_cast<float>(i);
            d.LoadRLC(3, i) = 1e-12f;
            d.LoadRLC(4, i) = 0.0f;
            d.LoadRLCType(i) = i == 1 ? QStringLiteral("S") : QStringLiteral("P");
            for (int p = 0; p <= 5; ++p) {
                // The first row of values is p + i, so entry (1, 5, 2) holds 7 and a shifted order
                // or row would be noticed. The second row is 1 at p = 0 and 0 elsewhere.
                d.LoadLaplace(1, p, i) = static_cast<float>(p + i);
                d.LoadLaplace(2, p, i) = static_cast<float>(p == 0 ? 1 : 0);
            }
        }
        t.ResizeTLines(d, 1, false);
        d.ObjPos(3, 1, 1, 1) = 2.0f;
        d.ObjPos(3, 2, 1, 1) = 50.0f;
        // Wire number 0 at end 2 marks a stub end instead of a connection; the Stub field then
        // says which kind of stub it is.
        d.ObjPos(3, 1, 2, 1) = 0.0f;
        d.ObjPos(3, 2, 2, 1) = 0.0f;
        d.ObjPos(3, objfield::Stub, 2, 1) = static_cast<float>(kStubShorted);
        for (int k = 1; k <= 5; ++k) {
            d.TLData(k, 1) = static_cast<float>(k);
        }
        // Entries 1 and 3 replace the running numbers of the loop, leaving 50, 2, 0.66, 4 and 5.
        d.TLData(1, 1) = 50.0f;
        d.TLData(3, 1) = 0.66f;
        t.ResizeXfmrs(d, 1, false);
        d.ObjPos(4, 1, 1, 1) = 2.0f;
        d.ObjPos(4, 2, 1, 1) = 10.0f;
        d.ObjPos(4, 1, 2, 1) = 3.0f;
        d.ObjPos(4, 2, 2, 1) = 10.0f;
        d.XfmrData(1, 1) = 50.0f;
        d.XfmrData(2, 1) = 200.0f;
        t.ResizeLNets(d, 1, false);
        d.ObjPos(5, 1, 1, 1) = 3.0f;
        d.ObjPos(5, 2, 1, 1) = 50.0f;
        d.ObjPos(5, 1, 2, 1) = 2.0f;
        d.ObjPos(5, 2, 2, 1) = 90.0f;
        d.LNetZ(1, 1) = {1.0f, 20.0f};
        d.LNetZ(2, 1) = {2.0f, -30.0f};
        for (int b = 1; b <= 2; ++b) {
            for (int k = 1; k <= 4; ++k) {
                d.LNetRLC(b, k, 1) = k == 1 ? 1.0f : 0.0f;
            }
            d.LNetRLC(b, 2, 1) = 1e-6f;
            d.LNetRLCType(b, 1) = QStringLiteral("S");
        }
        t.ResizeNets(d, 1, false);
        d.ObjPos(6, 1, 1, 1) = 2.0f;
        d.ObjPos(6, 2, 1, 1) = 70.0f;
        d.ObjPos(6, 1, 2, 1) = 3.0f;
        d.ObjPos(6, 2, 2, 1) = 70.0f;
        for (int k = 1; k <= 7; ++k) {
            d.NetY(k, 1) = 0.001f * static_cast<float>(k);
        }
        d.DescRecord.GroundLetter = QStringLiteral("R");
        t.ResizeMedia(d, 2, false);
        for (int i = 1; i <= 2; ++i) {
            d.MedCond(i) = 0.005f * static_cast<float>(i);
            d.MedDielC(i) = 13.0f;
            d.MedCoord(i) = 100.0f * static_cast<float>(i - 1);
            d.MedHeight(i) = 0.0f;
        }
        calcState().SweepOptions = 3;
        // Sweep options of 3 let a test tell the two file modes apart: a snapshot stores 3, while
        // a description file brings back 2.
        calcState().SweepStartMHz = 10.0f;
        calcState().SweepStopMHz = 20.0f;
        calcState().SweepStepMHz = 1.0f;
        // The file is placed in the output folder on purpose. Only the 9 characters of its bare
        // name are then stored, and reading has to put the folder in front again.
        calcState().SweepDataFileName = cfg().OF7Path + QStringLiteral("sweep.csv");
        VArray<int32_t, 1> map;
        // Stays last so that it gets the finished description; a value set after it would not pass
        // through this step.
        PrepareLoadedDesc(curDesc(), {}, map);
    }

    // Builds the bytes in memory without touching the disk. Mode 0 gives a description file; mode
    // 1 gives a snapshot, which carries block 20 and, when a tag is passed, block 21.
    QByteArray build(int32_t mode, const std::optional<SnapshotTagValues>& tag = std::nullopt) {
        return QXBlockFile().BuildBlockFileBytes(mode, tag, QString(), QStringLiteral("x.QX1"));
    }

    // Uses a new QXBlockFile for each call, so nothing kept in the object passes from one read to
    // the next; what a read leaves behind is looked for in the globals.
    int32_t read(const QString& p, bool add = false, int32_t mode = 0) {
        QXBlockFile::ReadArgs a;
        a.path = p;
        a.addMode = add;
        a.mode = mode;
        return QXBlockFile().ReadBlockFile(a).status;
    }

    DescFilePort port;
};

// The dipole as a description file: every byte of the blocks before the program-information
// block, laid out by hand.
TEST_F(BlockFile, SmallDescriptionGoldenBytes) {
    makeDipole();
    const QByteArray file = build(0);

    const QList<BlockAt> blocks = blocksOf(file);
    QList<int32_t> types;
    QList<int32_t> lengths;
    for (const BlockAt& b : blocks) {
        types.append(b.type);
        lengths.append(b.length);
    }
    EXPECT_EQ(types, (QList<int32_t>{1, 2, 4, 5, 10, 11, 101, 102}));
    // Only the first six lengths are fixed here. Those of blocks 101 and 102 are left open, and
    // the next check merely demands that the last block ends exactly at the end of the file.
    EXPECT_EQ(lengths.mid(0, 6), (QList<int32_t>{32, 619, 92, 40, 76, 88}));
    EXPECT_EQ(blocks.last().start + blocks.last().length, file.size());

    Bytes head;
    head.i32(1).i32(32).i32(0).i32(0).i32(0).i32(1).i32(GetVersionCode()).i32(0);
    EXPECT_EQ(file.mid(0, 32), head.a);

    // Block 2: header, the image length, then the record image at its offsets.
    Bytes rec2;
    rec2.i32(2).i32(619).i32(0).i32(603);
    EXPECT_EQ(file.mid(32, 16), rec2.a);
    // The image follows block 1 (32 bytes), the header of block 2 (12) and the image length (4):
    // 32 + 12 + 4 = 48. The block itself takes 16 + 603 = 619 bytes, so block 4 starts at 651.
    const qsizetype img = 48;
    EXPECT_EQ(get32(file, img + 4), 1);      // wires
    EXPECT_EQ(get32(file, img + 8), 1);      // sources
    EXPECT_EQ(getF(file, img + 36), 14.0f);  // frequency
    EXPECT_EQ(file.mid(img + 224, 6), QByteArray("Dipole"));
    EXPECT_EQ(get32(file, img + 263), GetVersionCode());

    Bytes nf;
    nf.i32(4).i32(92).i32(1);
    // The first index runs fastest in the file, giving 11, 21, 31, 12 and so on. The size adds up
    // as 12 for the header, 36 for the grid, 2 letters, 36 for the line table, 4 for the point
    // count and 2 letters: 92.
    for (int j = 1; j <= 3; ++j) {
        for (int i = 1; i <= 3; ++i) {
            nf.f(static_cast<float>(10 * i + j));
        }
    }
    nf.s("EC");
    for (int j = 1; j <= 3; ++j) {
        for (int i = 1; i <= 3; ++i) {
            nf.f(static_cast<float>(-(10 * i + j)));
        }
    }
    nf.i32(7).s("HS");
    EXPECT_EQ(file.mid(651, 92), nf.a);

    Bytes sw;
    // The options are at +12 and the length of the sweep file name at +28. With no name the block
    // keeps its bare 40 bytes.
    sw.i32(5).i32(40).i32(0).i32(0).f(0).f(0).f(0).i32(0).i32(0).i32(0);
    EXPECT_EQ(file.mid(743, 40), sw.a);

    Bytes wires;
    // The third field of the header is followed by the wire count at +12, and the coordinates
    // begin at +20. Other tests patch both places.
    wires.i32(10).i32(76).i32(0).i32(1).i32(1);
    wires.f(0).f(-5).f(10).f(0).f(5).f(10).f(0.002f).i32(-1).i32(21);
    wires.f(1).f(0).f(0).f(0).f(1);
    EXPECT_EQ(file.mid(783, 76), wires.a);

    const Description& d = curDesc();
    Bytes src;
    src.i32(11).i32(88).i32(0).i32(1);
    // Item tables are written from row 0, one row more than there are items. One source therefore
    // takes two entries in each column, here the count and then wire 1.
    src.i32(1).i32(1);  // row 0 carries the count
    src.f(0).f(50);     // positions
    // Row 0 is taken from the description instead of being spelled out, as its content is whatever
    // the arrays hold there; only row 1 is a hand-set 1 at phase 0.
    src.f(d.SrcValue(0).Amp).f(d.SrcValue(0).Phase).f(1).f(0);
    src.c('\0').s("V").c(' ', 6);  // a letter never given is a zero byte
    src.i32(d.SourceKind);
    for (int k = 1; k <= 7; ++k) {
        src.f(d.PlaneWave(k));
    }
    EXPECT_EQ(file.mid(859, 88), src.a);
}

// Every expected length against what is written, for the value forms and the snapshot blocks.
TEST_F(BlockFile, BlockLengthsFollowCountsAndValueForms) {
    struct Case {
        const char* loadType;
        const char* lnetType;
        int32_t block12;
        int32_t block17;
    };
    // 2 loads (m = 3): 24 + 60 (+60 R, +144 L); 1 L network (m = 2): 20 + 64 (+72 R).
    for (const Case& c : {Case{"Z", "Z", 84, 84}, Case{"R", "R", 144, 156}, Case{"L", "z", 228, 84},
                          Case{"r", "Z", 144, 84}}) {
        SCOPED_TRACE(c.loadType);
        makeFull(QString::fromLatin1(c.loadType), QString::fromLatin1(c.lnetType));
        const QByteArray file = build(1, SnapshotTagValues{2, 3, 0, 0, 0, 0});
        QXBlockFile probe;
        int32_t total = 0;
        // A separate object works out the lengths from the same global state, so nothing may
        // change the description between the build and this call.
        probe.CalcExpectedBlockLengths(1, total, true, QString());
        EXPECT_EQ(file.size(), total);
        QList<int32_t> types;
        for (const BlockAt& b : blocksOf(file)) {
            types.append(b.type);
            EXPECT_EQ(b.length, probe.ExpectedBlockLengths()[static_cast<std::size_t>(b.type)])
                << b.type;
        }
        // The order of blocks in the file is not numeric: 17 and 16 come before 14, and the
        // snapshot blocks 20 and 21 follow 101 and 102.
        EXPECT_EQ(types,
                  (QList<int32_t>{1, 2, 4, 5, 10, 11, 12, 13, 15, 17, 16, 14, 101, 102, 20, 21}));
        EXPECT_EQ(get32(file, startOf(file, 12) + 4), c.block12);
        EXPECT_EQ(get32(file, startOf(file, 17) + 4), c.block17);
        EXPECT_EQ(get32(file, startOf(file, 20) + 4), 234 + 4 * 3);
        // One line gives two rows of 44 bytes after 16 bytes of header and count.
        EXPECT_EQ(get32(file, startOf(file, 13) + 4), 16 + 44 * 2);
        // The sweep data file lies in the output folder: its bare name is kept.
        EXPECT_EQ(get32(file, startOf(file, 5) + 4), 40 + 9);
        // A snapshot keeps the sweep on (a description file stores it switched off).
        EXPECT_EQ(get32(file, startOf(file, 5) + 12), 3);
    }
}

// Write, read into a different description, write again: the same bytes, and the stored
// tables as they were, for every value form.
TEST_F(BlockFile, RoundTripOfEveryItemKindAndValueForm) {
    for (const char* lt : {"Z", "R", "L"}) {
        for (const char* nt : {"Z", "R"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(lt, nt).toStdString());
            // Called by hand because the framework runs it only once per test, while every pair of
            // forms should start from a newly set up fixture.
            SetUp();
            makeFull(QString::fromLatin1(lt), QString::fromLatin1(nt));
            const Description before = curDesc();
            const NearFieldState nfBefore = nearFieldState();
            ASSERT_EQ(QXBlockFile().WriteBlockFile(path("a.QX1"), 0, std::nullopt, QString()), 0);
            const QByteArray first = readAll(path("a.QX1"));

            // Everything the file is meant to bring back is first replaced by other values.
            // Without this the checks below would pass even if the reader did nothing.
            resetCurDesc();
            SetNewDescDefaults(QStringLiteral("Other"), curDesc(), 5.0f, true);
            resetNearFieldState();
            ClearSweepSetup();
            ASSERT_EQ(read(path("a.QX1")), 0);

            const Description& d = curDesc();
            EXPECT_EQ(d.DescRecord.Title.text().trimmed(), QStringLiteral("Dipole"));
            EXPECT_EQ(d.DescRecord.NWires, 3);
            EXPECT_EQ(d.DescRecord.NMedia, 2);
            for (int w = 1; w <= 3; ++w) {
                for (int e = 1; e <= 2; ++e) {
                    for (int k = 1; k <= 3; ++k) {
                        EXPECT_EQ(d.WireEnds(k, e, w), before.WireEnds(k, e, w));
                    }
                }
                EXPECT_EQ(d.WireDia(w), before.WireDia(w));
                EXPECT_EQ(d.WireGauge(w), before.WireGauge(w));
                EXPECT_EQ(d.WireSegs(w), before.WireSegs(w));
                EXPECT_EQ(d.WireInsul(2, w), before.WireInsul(2, w));
                EXPECT_EQ(d.WireLossData(1, w), before.WireLossData(1, w));
            }
            EXPECT_EQ(d.SrcType(2), QStringLiteral("I"));
            EXPECT_EQ(d.SrcValue(2), before.SrcValue(2));
            EXPECT_EQ(d.ObjPos(1, 1, 1, 2), 2.0f);
            EXPECT_EQ(d.LoadConn(2), QStringLiteral("P"));
            EXPECT_EQ(d.ObjPos(3, objfield::Stub, 2, 1), static_cast<float>(kStubShorted));
            EXPECT_EQ(d.ObjPos(3, 1, 2, 1), 0.0f);
            EXPECT_EQ(d.ObjPos(4, 1, 2, 1), 3.0f);
            EXPECT_EQ(d.XfmrData(2, 1), 200.0f);
            EXPECT_EQ(d.NetY(7, 1), before.NetY(7, 1));
            EXPECT_EQ(d.LNetZ(2, 1), before.LNetZ(2, 1));
            EXPECT_EQ(d.MedCoord(2), 100.0f);
            // Only the table that belongs to the chosen form is compared, since the file holds the
            // RLC or Laplace rows just for that form.
            if (QLatin1String(lt) == QLatin1String("R")) {
                EXPECT_EQ(d.LoadRLC(2, 2), before.LoadRLC(2, 2));
                EXPECT_EQ(d.LoadRLCType(2), QStringLiteral("P"));
            }
            if (QLatin1String(lt) == QLatin1String("L")) {
                EXPECT_EQ(d.LoadLaplace(1, 5, 2), before.LoadLaplace(1, 5, 2));
            }
            if (QLatin1String(nt) == QLatin1String("R")) {
                EXPECT_EQ(d.LNetRLC(2, 2, 1), before.LNetRLC(2, 2, 1));
            }
            EXPECT_EQ(nearFieldState().NFRange(1, 2), nfBefore.NFRange(1, 2));
            EXPECT_EQ(nearFieldState().NFLineRange(3, 1), nfBefore.NFLineRange(3, 1));
            EXPECT_EQ(nearFieldState().setup.LinePointCount, 7);
            EXPECT_EQ(calcState().SweepStopMHz, 20.0f);
            // Was 3 before the write: a description file stores the sweep switched off, while the
            // other bit survives.
            EXPECT_EQ(calcState().SweepOptions, 2);
            EXPECT_EQ(calcState().SweepDataFileName, cfg().OF7Path + QStringLiteral("sweep.csv"));

            ASSERT_EQ(QXBlockFile().WriteBlockFile(path("b.QX1"), 0, std::nullopt, QString()), 0);
            const QByteArray second = readAll(path("b.QX1"));
            ASSERT_EQ(second.size(), first.size());
            // Comparing byte by byte after the size check names the first differing offset, which
            // can be traced to a block and field.
            for (qsizetype i = 0; i < first.size(); ++i) {
                ASSERT_EQ(second.at(i), first.at(i)) << "offset " << i;
            }
        }
    }
}

// A damaged or foreign file is refused with its status and changes nothing.
TEST_F(BlockFile, DamagedFilesAreRefusedCleanly) {
    makeFull("R", "R");
    const QByteArray good = build(0);
    const Description before = curDesc();
    // Asks for the current description on every call and compares the whole record plus the last
    // coordinate of the last wire, so a reader that stored wires before failing would be caught
    // too.
    auto unchanged = [&] {
        const Description& d = curDesc();
        return d.DescRecord == before.DescRecord && d.WireEnds(3, 2, 3) == before.WireEnds(3, 2, 3);
    };
    const qsizetype w10 = startOf(good, 10);
    QByteArray pastEnd = good;
    // The length field says 1000000, far more than the bytes that follow the header.
    put32(pastEnd, w10 + 4, 1000000);
    QByteArray tooManyWires = good;
    // Block 10 now claims 50 wires where the main record says 3; the two counts have to agree for
    // the file to be accepted.
    put32(tooManyWires, w10 + 12, 50);
    QByteArray negativeCount = good;
    put32(negativeCount, 48 + 4, -3);
    QByteArray hugeCount = good;
    // A count of 100000000 would need far more bytes than the file has, so it must be refused
    // rather than used as a table size.
    put32(hugeCount, 48 + 12, 100000000);
    QByteArray longText = good;
    put32(longText, startOf(good, 5) + 28, 1 << 30);
    QByteArray notHead = good;
    put32(notHead, 0, 2);
    QByteArray noRecord = good;
    // Offset 32 is the type of the second block, which has to be 2 because the other blocks are
    // read against the counts in the main record.
    put32(noRecord, 32, 4);

    struct Case {
        const char* name;
        QByteArray bytes;
        int32_t status;  // 0: any non-zero status
    };
    const QList<Case> cases = {
        {"27 bytes", good.left(27), -1},
        {"first block not 1", notHead, -2},
        {"block 1 followed by 4", noRecord, -2},
        {"record cut", good.left(300), -2},
        {"block past the end", pastEnd, 0},
        {"more wires than the record", tooManyWires, 0},
        {"negative count", negativeCount, 0},
        {"count beyond the file", hugeCount, 0},
        {"text past the block", longText, 0},
        {"cut in block 10", good.left(w10 + 40), 0},
        {"cut in a header", good.left(w10 + 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path("bad.QX1"), c.bytes);
        const int32_t status = read(path("bad.QX1"));
        // A status of 0 in the table stands for "some failure": the early checks have fixed codes,
        // while for damage found later only the refusal matters.
        if (c.status != 0) {
            EXPECT_EQ(status, c.status);
        } else {
            EXPECT_NE(status, 0);
        }
        EXPECT_TRUE(unchanged());
    }
    // 53 is the status for a file that is not there, and the engine pre-check gives the same one.
    EXPECT_EQ(read(path("missing.QX1")), 53);
    // Every cut of the file is refused.
    for (qsizetype n = 0; n < good.size(); n += 37) {
        writeAll(path("cut.QX1"), good.left(n));
        EXPECT_NE(read(path("cut.QX1")), 0) << n;
        EXPECT_TRUE(unchanged()) << n;
    }
}

// Blocks of unknown types are skipped by their length; a known block met twice counts once.
TEST_F(BlockFile, UnknownAndRepeatedBlocksAreSkipped) {
    makeDipole();
    const QByteArray good = build(0);
    const qsizetype w10 = startOf(good, 10);
    Bytes extra;
    // Unknown type 7 carries 20 bytes, so two values of 99 have to be stepped over. Type 150
    // states 8 but is a full 12-byte header; a reader that trusted the 8 would land inside it and
    // lose its place.
    extra.i32(7).i32(20).i32(0).i32(99).i32(99);
    extra.i32(150).i32(8).i32(0);  // a length below 12 counts as 12
    // A second block 2 of only 16 bytes: it would be refused or clear the record if it were read,
    // so success shows that it was skipped.
    extra.i32(2).i32(16).i32(0).i32(0);
    QByteArray wiresAgain = good.mid(w10, 76);
    // Offset 20 is the first coordinate of wire 1. The repeated block says 123, so the 0 expected
    // below proves that the first one counted.
    putF(wiresAgain, 20, 123.0f);
    QByteArray bytes =
        good.left(w10) + extra.a + good.mid(w10, 76) + wiresAgain + good.mid(w10 + 76);
    writeAll(path("x.QX1"), bytes);
    ASSERT_EQ(read(path("x.QX1")), 0);
    EXPECT_EQ(curDesc().WireEnds(1, 1, 1), 0.0f);
    EXPECT_EQ(curDesc().WireEnds(2, 2, 1), 5.0f);
}

// The main record's values are made usable on reading.
TEST_F(BlockFile, RecordValuesAreMadeUsable) {
    makeDipole();
    const QByteArray good = build(0);
    const qsizetype img = 48;
    struct Case {
        const char* plotType;
        float step2D;
        float step3D;
        float freq;
        int32_t wires;
        float wantStep2D;
        float wantStep3D;
        float wantFreq;
    };
    // In the first case a frequency of 0 becomes 299.7925 and the 3D step of 0.5 gives way to the
    // default of 5 passed in. In the second a 2D step of 0.05 is raised to 0.1 and a wire count of
    // 0 ends as one wire.
    for (const Case& c : {Case{"3", 1.0f, 0.5f, 0.0f, 1, 1.0f, 5.0f, 299.7925f},
                          Case{"E", 0.05f, 0.5f, 7.0f, 0, 0.1f, -1.0f, 7.0f}}) {
        SCOPED_TRACE(c.plotType);
        QByteArray b = good;
        b[img + 257] = c.plotType[0];
        putF(b, img + 48, c.step2D);
        putF(b, img + 52, c.step3D);
        putF(b, img + 36, c.freq);
        put32(b, img + 4, c.wires);
        if (c.wires == 0) {
            // The count in block 10 has to follow the record; left at 1 it would exceed the
            // record's 0 and the file would be refused.
            put32(b, startOf(b, 10) + 12, 0);
        }
        writeAll(path("r.QX1"), b);
        QXBlockFile::ReadArgs a;
        a.path = path("r.QX1");
        a.def3DStep = 5.0f;
        ASSERT_EQ(QXBlockFile().ReadBlockFile(a).status, 0);
        const DescRec& r = curDesc().DescRecord;
        EXPECT_FLOAT_EQ(r.Step2D, c.wantStep2D);
        // A negative expectation means that the 3D step is not checked for this case.
        if (c.wantStep3D > 0) {
            EXPECT_FLOAT_EQ(r.Step3D, c.wantStep3D);
        }
        EXPECT_FLOAT_EQ(r.FreqMHz, c.wantFreq);
        EXPECT_FLOAT_EQ(calcState().CurFreqMHz, c.wantFreq);
        EXPECT_EQ(r.NWires, 1);
        EXPECT_EQ(patternView().Is3D, QLatin1String(c.plotType) == QLatin1String("3"));
    }
}

// Blocks 101 and 102 count only for a description file read with the switch on; the Wires
// window block only for an undo restore.
TEST_F(BlockFile, ModesAndSwitchDecideWhichBlocksCount) {
    makeDipole();
    geomState().TaperMarker = true;
    blockFileState().Carried16[3] = 77;
    ASSERT_EQ(QXBlockFile().WriteBlockFile(path("s.TMP"), 1, SnapshotTagValues{1, 71, 0, 2, 0, 0},
                                           QString()),
              0);
    // Clears what was just written, so that the marker and the 77 can come back only through the
    // file.
    resetBlockFileState();
    resetGeomState();
    const QList<VVariant> callerLines = {VVariant(QStringLiteral("caller"))};

    // The caller's own line makes it visible whether a read left the list alone or replaced it.
    fileState().FileInfoLines = callerLines;
    ASSERT_EQ(read(path("s.TMP"), false, 0), 0);
    EXPECT_EQ(fileState().FileInfoLines, callerLines);
    EXPECT_FALSE(blockFileState().EngineRead);
    EXPECT_FALSE(geomState().TaperMarker);
    EXPECT_TRUE(blockFileState().WiresGridState.isEmpty());

    fileState().SpecialSwitches[2] = true;
    ASSERT_EQ(read(path("s.TMP"), false, 0), 0);
    ASSERT_FALSE(fileState().FileInfoLines.isEmpty());
    EXPECT_EQ(fileState().FileInfoLines.first().toText(), QStringLiteral("File: s.TMP"));
    EXPECT_GT(fileState().FileInfoLines.size(), 1);
    EXPECT_TRUE(blockFileState().EngineRead);
    EXPECT_EQ(blockFileState().Engine, engineState().CurCEType);

    // Same file with only the mode changed: the undo restore now takes the marker, the carried
    // value and the four grid values that both earlier reads passed over.
    ASSERT_EQ(read(path("s.TMP"), false, 1), 0);
    EXPECT_TRUE(geomState().TaperMarker);
    EXPECT_EQ(blockFileState().Carried16[3], 77);
    EXPECT_EQ(blockFileState().WiresGridState.size(), 4);
}

// Follows the grid position of the Wires window from the window through a snapshot back to the
// caller, then goes through each status of the tag reader.
TEST_F(BlockFile, WiresGridStateAndSnapshotTag) {
    int32_t row = 9;
    int32_t column = 9;
    int32_t bookmark = 9;
    bool flag = true;
    // With no state stored, the three numbers are set to 0 but the flag keeps the value it came
    // with; starting from 9 and true makes both visible.
    QXBlockFile::GetWiresGridState(row, column, bookmark, flag);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(bookmark, 0);
    EXPECT_TRUE(flag);

    // Stands in for an open window with four distinct answers, so that a swapped row, column or
    // bookmark is noticed.
    struct OpenWindow : WiresWindowQuery {
        bool wiresWindowShown() override { return true; }
        void GetGridPosition(int32_t& r, int32_t& c, int32_t& b, bool& f) override {
            r = 4;
            c = 2;
            b = 6;
            f = true;
        }
    } window;
    setWiresWindowQuery(&window);
    makeDipole();
    ASSERT_EQ(QXBlockFile().WriteBlockFile(path("t.TMP"), 1, SnapshotTagValues{2, 3, 0, 0, 0, 0},
                                           QString()),
              0);
    ASSERT_EQ(QXBlockFile().WriteBlockFile(path("u.TMP"), 1, std::nullopt, QString()), 0);
    // The window is a local object, so the global pointer to it is taken back as soon as both
    // snapshots are written.
    setWiresWindowQuery(nullptr);

    ASSERT_EQ(read(path("t.TMP"), false, 1), 0);
    // Set to false first, so that the true below has to come from the stored state.
    flag = false;
    QXBlockFile::GetWiresGridState(row, column, bookmark, flag);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(bookmark, 6);
    EXPECT_TRUE(flag);
    EXPECT_EQ(port.GetWiresGridState(), (WiresGridPos{4, 2, 6, 0}));

    VArray<int32_t, 1> values;
    int32_t status = -9;
    QXBlockFile().ReadSnapshotTag(path("t.TMP"), values, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(values.UBound(), 6);
    EXPECT_EQ(values(1), 2);
    EXPECT_EQ(values(2), 3);
    // The tag reader's statuses: 0 when the tag is read, 1 for a missing file, 2 for a snapshot
    // written without a tag and 3 for a tag block whose field at +12 has been altered.
    QXBlockFile().ReadSnapshotTag(path("u.TMP"), values, status);
    EXPECT_EQ(status, 2);
    QXBlockFile().ReadSnapshotTag(path("none.TMP"), values, status);
    EXPECT_EQ(status, 1);
    QByteArray b = readAll(path("t.TMP"));
    put32(b, startOf(b, 21) + 12, 5);
    writeAll(path("v.TMP"), b);
    QXBlockFile().ReadSnapshotTag(path("v.TMP"), values, status);
    EXPECT_EQ(status, 3);
}

// Adding a file: its wires follow the current ones, the items move with them, and what belongs
// to the description as a whole stays.
TEST_F(BlockFile, AddingPlacesTheFileAfterTheCurrentItems) {
    makeDipole();
    DescArrayTools t;
    Description& d = curDesc();
    t.ResizeWires(d, 2, false);
    for (int k = 1; k <= 3; ++k) {
        d.WireEnds(k, 1, 2) = 1.0f;
        d.WireEnds(k, 2, 2) = 2.0f;
    }
    d.WireSegs(2) = 3;
    d.WireDia(2) = 0.001f;
    // Puts the file's source on its second wire, so that the shift to wire 5 can be told from a
    // plain copy.
    d.ObjPos(1, 1, 1, 1) = 2.0f;
    ASSERT_EQ(QXBlockFile().WriteBlockFile(path("add.QX1"), 0, std::nullopt, QString()), 0);

    // Starts again with a new current description of three wires; the file just written stays on
    // disk and is the one added below.
    SetUp();
    makeDipole();
    t.ResizeWires(curDesc(), 3, false);
    for (int w = 2; w <= 3; ++w) {
        for (int k = 1; k <= 3; ++k) {
            curDesc().WireEnds(k, 1, w) = 10.0f * static_cast<float>(w);
            curDesc().WireEnds(k, 2, w) = 10.0f * static_cast<float>(w) + 1.0f;
        }
        curDesc().WireSegs(w) = 3;
        curDesc().WireDia(w) = 0.001f;
    }
    curDesc().SourceKind = 0;
    // The file holds 7 here. Adding must leave the 55, as the near-field setup belongs to the
    // description as a whole.
    nearFieldState().setup.LinePointCount = 55;

    EXPECT_EQ(read(path("add.QX1"), true), -3);  // not without the switch
    EXPECT_EQ(curDesc().DescRecord.NWires, 3);

    fileState().SpecialSwitches[2] = true;
    ASSERT_EQ(read(path("add.QX1"), true), 0);
    const Description& r = curDesc();
    // Three current wires and two from the file make five. The file's source on wire 2 becomes
    // source 2 on wire 2 + 3 = 5, and the file's wire 2 is found again as wire 5.
    EXPECT_EQ(r.DescRecord.NWires, 5);
    EXPECT_EQ(r.DescRecord.NSources, 2);
    EXPECT_EQ(r.ObjPos(1, 1, 1, 2), 5.0f);
    EXPECT_EQ(r.WireEnds(3, 2, 5), 2.0f);
    EXPECT_EQ(nearFieldState().setup.LinePointCount, 55);
    // Positive numbers move up by the current wire count, 2 + 3 = 5. Negative ones, the virtual
    // segments, move down by the other shift: -1 - 999 = -1000.
    EXPECT_EQ(QXBlockFile::MapAddedWireNumber(-1, 3, 999), -1000);
    EXPECT_EQ(QXBlockFile::MapAddedWireNumber(2, 3, 999), 5);
}

// The engine pre-check looks into the file only for the external NEC engines.
TEST_F(BlockFile, EnginePreCheck) {
    makeFull("Z", "Z");
    curDesc().DescRecord.GndWaveDist = 100.0f;
    ASSERT_EQ(QXBlockFile().WriteBlockFile(path("e.QX1"), 0, std::nullopt, QString()), 0);
    int32_t flags = -1;
    int32_t status = -1;
    engineState().CurCEType = cetype::NEC4S;
    // The file does not exist, yet the status is 0: for this engine the check returns without
    // opening it.
    QXBlockFile().CheckBlockFileForEngine(path("nothing.QX1"), false, flags, status);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(status, 0);

    engineState().CurCEType = cetype::ExtNEC5;
    // The expected flags come from the engine's own restriction table, so the test follows that
    // table. The file has a second medium, a ground-wave distance and insulated wires, so each of
    // the three masked restrictions can be reported.
    const int32_t mask = GetEngineRestrictions(cetype::ExtNEC5, QStringLiteral("R"),
                                               curDesc().DescRecord.AnalysisLetter.text());
    const int32_t relevant =
        restrict ::SecondMedium | restrict ::GroundWave | restrict ::Insulation;
    QXBlockFile().CheckBlockFileForEngine(path("e.QX1"), false, flags, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(flags, mask & relevant);
    QXBlockFile().CheckBlockFileForEngine(path("e.QX1"), true, flags, status);
    // With the argument set to true, of the three only the insulation restriction can still be
    // reported.
    EXPECT_EQ(flags, mask& restrict ::Insulation);
    QXBlockFile().CheckBlockFileForEngine(path("nothing.QX1"), false, flags, status);
    EXPECT_EQ(status, 53);
    EXPECT_EQ(flags, 0);
}

// Saving never leaves a half-written file in place of the old one.
TEST_F(BlockFile, FailedSaveKeepsTheOldFile) {
    makeDipole();
    ASSERT_EQ(QXBlockFile().WriteBlockFile(path("keep.QX1"), 0, std::nullopt, QString()), 0);
    const QByteArray old = readAll(path("keep.QX1"));
    EXPECT_NE(
        QXBlockFile().WriteBlockFile(path("no/such/folder/x.QX1"), 0, std::nullopt, QString()), 0);
    EXPECT_EQ(readAll(path("keep.QX1")), old);
    int tries = 0;
    // The operation answers 70 twice and 0 on the third call. The result of 3 matches the number
    // of calls, not the last status.
    EXPECT_EQ(QXBlockFile::FileOpWithRetry(
                  path("y"), false,
                  [&](QString& text) {
                      text = QStringLiteral("busy");
                      return ++tries < 3 ? 70 : 0;
                  },
                  true, 3),
              3);
    tries = 0;
    // With the second argument true, running out of attempts throws instead of returning. The
    // count of 3 afterwards shows that the last argument limits the calls.
    EXPECT_THROW(QXBlockFile::FileOpWithRetry(
                     path("y"), true,
                     [&](QString&) {
                         ++tries;
                         return 70;
                     },
                     true, 3),
                 VBError);
    EXPECT_EQ(tries, 3);
}

}  // namespace

namespace {

// The two-port and load blocks at the offsets of the format: rows 0..n, ends fastest, the value
// tables with their first index fastest.
TEST_F(BlockFile, ItemBlocksAtTheirOffsets) {
    // Laplace loads and RLC networks bring in the optional tables of both blocks. Row 0 comes
    // first in each table, so the values of item 1 start one row in.
    makeFull("L", "R");
    const QByteArray file = build(0);
    const qsizetype tl = startOf(file, 13);
    EXPECT_EQ(get32(file, tl + 12), 1);
    EXPECT_EQ(get32(file, tl + 24), 2);  // line 1, end 1
    EXPECT_EQ(get32(file, tl + 28), 0);  // line 1, end 2: a stub end
    EXPECT_EQ(getF(file, tl + 40), 50.0f);
    EXPECT_EQ(get32(file, tl + 60), kStubShorted);
    EXPECT_EQ(getF(file, tl + 84), 50.0f);
    EXPECT_FLOAT_EQ(getF(file, tl + 92), 0.66f);

    const qsizetype ln = startOf(file, 17);
    // Impedances start at +48 with 16 bytes per row, so branch 1 of network 1 is at 64 and branch
    // 2 at 72, the real part before the imaginary one.
    EXPECT_EQ(getF(file, ln + 64), 1.0f);
    EXPECT_EQ(getF(file, ln + 72), curDesc().LNetZ(2, 1).R);
    EXPECT_EQ(getF(file, ln + 76), curDesc().LNetZ(2, 1).X);
    EXPECT_EQ(get32(file, ln + 80), 1);  // the RLC count
    // The RLC values start at 84 and row 0 takes 32 bytes, which puts row 1 at 116. The next float
    // is 1e-6, the second value of the same branch, so here the values of one branch lie together.
    EXPECT_EQ(getF(file, ln + 116), 1.0f);
    EXPECT_FLOAT_EQ(getF(file, ln + 120), 1e-6f);
    EXPECT_EQ(file.mid(ln + 148, 8), QByteArray("\0\0SS    ", 8));

    const qsizetype ld = startOf(file, 12);
    EXPECT_EQ(file.mid(ld + 64, 3), QByteArray(" SP"));  // row 0 has no connection
    EXPECT_EQ(get32(file, ld + 76), 0);                  // no RLC rows
    EXPECT_EQ(get32(file, ld + 80), 2);                  // Laplace rows
    // Laplace values start at 84 with 48 bytes per row, so load 1 begins at 84 + 48 = 132. The
    // pair for p = 0 comes first, then p = 1 with 1 + 1 = 2.
    EXPECT_EQ(getF(file, ld + 132), 1.0f);               // (1, 0, 1)
    EXPECT_EQ(getF(file, ld + 136), 1.0f);               // (2, 0, 1)
    EXPECT_EQ(getF(file, ld + 140), 2.0f);               // (1, 1, 1)
}

// Added virtual segments are numbered after the ones in use.
TEST_F(BlockFile, AddedVirtualSegmentsFollowTheCurrentOnes) {
    makeDipole();
    // Wire number -1 places the source on a virtual segment. The file is then added to the same
    // description, so both sides use -1 and the added source has to get another number.
    curDesc().ObjPos(1, 1, 1, 1) = -1.0f;
    curDesc().ObjPos(1, 2, 1, 1) = 50.0f;
    ASSERT_EQ(QXBlockFile().WriteBlockFile(path("v.QX1"), 0, std::nullopt, QString()), 0);
    fileState().SpecialSwitches[2] = true;
    ASSERT_EQ(read(path("v.QX1"), true), 0);
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NSources, 2);
    EXPECT_EQ(d.ObjPos(1, 1, 1, 1), -1.0f);
    const float added = d.ObjPos(1, 1, 1, 2);
    // The upper bound rules out a clash with the current -1. The lower one rules out a number that
    // was only shifted far down, such as the -1000 from the mapping check, and never renumbered.
    EXPECT_LT(added, -1.0f);
    EXPECT_GT(added, -999.0f);
}

// A near-field block of revision 0 brings the grid only.
TEST_F(BlockFile, OlderNearFieldBlockKeepsTheLineSetup) {
    makeDipole();
    QByteArray b = build(0);
    // The third header field is the block's revision, written as 1. Only this field changes; the
    // line data is still in the block and has to be ignored.
    put32(b, startOf(b, 4) + 8, 0);
    writeAll(path("n.QX1"), b);
    // The file holds 7, -11 and 11 for these three values. The first two must keep what is set
    // here, while the grid value must be replaced.
    nearFieldState().setup.LinePointCount = 99;
    nearFieldState().NFLineRange(1, 1) = 5.0f;
    nearFieldState().NFRange(1, 1) = 0.0f;
    ASSERT_EQ(read(path("n.QX1")), 0);
    EXPECT_EQ(nearFieldState().setup.LinePointCount, 99);
    EXPECT_EQ(nearFieldState().NFLineRange(1, 1), 5.0f);
    EXPECT_EQ(nearFieldState().NFRange(1, 1), 11.0f);
}

}  // namespace

/*
 * Writes antenna input decks with WriteNecFile and compares them, card by card, with the text that
 * NEC-2, NEC-4 and NEC-5 programs should read. The fixture first puts the process-wide state
 * (engine, near field, pattern, description) to known values; a test then fills the current
 * description, places its sources and loads on segments, writes a deck into a temporary folder and
 * reads it back. Placement must come before writing, because the cards carry the segment numbers
 * it finds. Other tests cover failed and killed writes, which must leave an existing deck whole,
 * and the last group hands decks to an installed nec2c and reads its printed results.
 */
#include "nec/necdeckwriter.h"

#include "common/cp1252.h"
#include "common/enginecaps.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"
#include "common/scripteddialogport.h"
#include "common/startvalues.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "model/wireloss.h"
#include "nec/necdeckjob.h"
#include "nec/necdecktranslator.h"
#include "platform/outsidelib.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <ostream>

// Readable failure output for texts and lists of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// Lets an assertion message take a QString after <<, which Qt does not offer for std::ostream.
// Both functions stand in Qt's namespace because argument-dependent lookup searches the namespace
// of QString, not the one of the tests.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
QT_END_NAMESPACE

namespace {

// In MHz. The wavelength is 299.792458 / 149.896 = 2.000003 m, so the 1 m dipole used throughout
// is half a wave long, and the small excess over 2 m shows up in expected coordinates such as
// 200.0003.
constexpr float kFreq = 149.896f;

// End points and diameter of one wire. The decks carry the radius, so the default diameter of
// 0.002 appears as 0.001 in a GW card.
struct WireGeom {
    float x1, y1, z1, x2, y2, z2;
    int segs;
    float dia = 0.002f;
};

// Gives the description exactly these wires. Each gets a relative permittivity of 1 for its
// insulation and a relative permeability of 1 for its metal, so a test that sets neither gets
// neither insulation nor magnetic wire.
void setWires(Description& d, std::initializer_list<WireGeom> wires) {
    DescArrayTools tools;
    tools.ResizeWires(d, static_cast<int>(wires.size()), true);
    int w = 0;
    for (const WireGeom& g : wires) {
        // Counted up before use because the description's arrays start at 1.
        ++w;
        const float v[2][3] = {{g.x1, g.y1, g.z1}, {g.x2, g.y2, g.z2}};
        for (int e = 1; e <= 2; ++e) {
            for (int c = 1; c <= 3; ++c) {
                // The indices are coordinate, end, wire, all from 1; the local table has the end
                // first and starts at 0, hence the swapped order and the two subtractions.
                d.WireEnds(c, e, w) = v[e - 1][c - 1];
            }
        }
        d.WireSegs(w) = g.segs;
        d.WireDia(w) = g.dia;
        d.WireInsul(1, w) = 1;
        d.WireLossData(2, w) = 1;
    }
}

// Appends a source and returns its index, counted from 1. The position is a wire number and a
// percentage along that wire; the segment stays open until place() has run. The amplitude is an
// rms value: the deck carries it times the square root of two.
int addSource(Description& d, float wire, float pct, const char* type = "V", float amp = 1,
              float phase = 0) {
    DescArrayTools tools;
    const int i = d.DescRecord.NSources + 1;
    tools.ResizeSources(d, i, false);
    d.SrcType(i) = QString::fromLatin1(type);
    d.SrcValue(i) = SrcVal{amp, phase};
    d.ObjPos(objtype::Source, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, i) = pct;
    return i;
}

// Appends a load and returns its index. A negative wire number means a virtual segment, not a
// wire: -7 is virtual segment 7. The connection is "S" for series or "P" for parallel; parallel
// loads reach the deck as NT cards instead of LD cards.
int addLoad(Description& d, float wire, float pct, const char* conn = "S") {
    DescArrayTools tools;
    const int i = d.DescRecord.NLoads + 1;
    tools.ResizeLoads(d, i, false);
    d.LoadConn(i) = QString::fromLatin1(conn);
    d.LoadRLCType(i) = QStringLiteral("S");
    d.ObjPos(objtype::Load, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = pct;
    return i;
}

using testsupport::addTwoPort;

// Turns wire and percentage into segment numbers, which the writer needs. On a wire of 21 segments
// 50 % is 10.5 segments along and so lies in segment 11, and 20 % is 4.2 along and lies in segment
// 5; the expected cards below follow from this.
void place(Description& d) {
    int32_t unmatched = 0;
    WireConnAndPlace(d, 0.001f, 1.005f, unmatched, false);
}

// Sets the type and the three flags derived from it together, so that they cannot contradict each
// other. The external NEC-4.2 and NEC-5 programs count as NEC-4 and NEC-5 here, which decides the
// form of many cards.
void setEngine(int type) {
    EngineState& es = engineState();
    es.CurCEType = type;
    es.CurCEIsNEC4 = type == cetype::NEC4S || type == cetype::NEC4D || type == cetype::ExtNEC42;
    es.CurCEIsNEC5 = type == cetype::NEC5D || type == cetype::ExtNEC5;
    es.CurCEIsNEC4or5 = es.CurCEIsNEC4 || es.CurCEIsNEC5;
}

// Keeps every test independent of the one before it although the state it works on is global to
// the process. Tests that loop over cases call SetUp themselves to get the same fresh start for
// each case.
class NecDeck : public ::testing::Test {
protected:
    void SetUp() override {
        setLibraryFolder(testsupport::buildDir());
        resetEngineState();
        resetNecDeckState();
        resetWireLossState();
        resetNearFieldState();
        resetPatternState();
        resetCalcState();
        resetCalcResults();
        resetCurDesc();
        ASSERT_TRUE(m_dir.isValid());
        // Asks for a pattern, so that an RP card is written; tests that want a deck for the
        // currents alone set this to 0.
        calcResults().CalcSettings.PatternRequest = 1;
        // A fixed stamp makes the third line of a deck predictable. write() also puts it in place
        // of the time stamp of an exported deck.
        necDeckState().RunStamp = QStringLiteral("Tarvo v. 7.0  2024-01-02 10:11:12");
        calcState().CurFreqMHz = kFreq;
        patternView().Is3D = true;
        // Five degrees give 180 / 5 + 1 = 37 zenith and 360 / 5 + 1 = 73 azimuth angles in a
        // free-space 3D pattern.
        patternView().ActiveStep = 5.0f;
        Description& d = curDesc();
        d.Wavelength = static_cast<float>(299.792458 / kFreq);
        // The blanks around the title are deliberate: the first CM line is expected without them.
        d.DescRecord.Title = QStringLiteral("  Dipole  ");
        // F is free space, P perfect ground and R real ground; tests over a ground change this
        // letter after SetUp.
        d.DescRecord.GroundLetter = "F";
        d.DescRecord.AnalysisLetter = "H";
        d.DescRecord.BoundaryLetter = "R";
        d.DescRecord.LoadTypeLetter = "Z";
        d.DescRecord.PlotTypeLetter = "E";
        d.PlaneWave.ReDim(1, 7);
    }
    void TearDown() override {
        resetEngineState();
        resetNecDeckState();
        resetWireLossState();
        resetNearFieldState();
        resetPatternState();
        resetCalcState();
        resetCurDesc();
        setLibraryFolder(QString());
    }

    // The reference dipole: 1 m along z, radius 1 mm, 21 segments, source at the centre.
    void makeDipole(float zCentre = 0.0f) {
        Description& d = curDesc();
        // setWires replaces the wires while addSource appends, so calling this twice on one
        // description would leave two sources. Loops over cases therefore reset the description
        // first. A zCentre of 2 puts the ends at 1.5 and 2.5, clear of a ground at 0.
        setWires(d, {{0, 0, zCentre - 0.5f, 0, 0, zCentre + 0.5f, 21}});
        addSource(d, 1, 50);
    }

    QString path(const QString& name = QStringLiteral("deck.nec")) const {
        return m_dir.filePath(name);
    }

    // Places the items and writes the deck; the deck's lines without their CR LF.
    QStringList write(int mode, int32_t expectStatus = 0, const QString& notes = QString(),
                      bool dbl = false) {
        place(curDesc());
        // Starts at a value that no caller expects, so a writer that never sets the status fails
        // the check.
        int32_t status = -1;
        WriteNecFile(path(), mode, false, notes, dbl, status);
        EXPECT_EQ(status, expectStatus);
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        // Latin-1 turns each byte into one character, so nothing in the file can be lost or merged
        // by decoding before the lines are compared.
        const QString text = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // The text ends with a line end, so the split leaves an empty piece after it that is no
        // line of the deck.
        lines.removeLast();
        // A saved deck is stamped at its saving: the stamp of a run stands in for it here.
        if (mode != deckmode::Engine && lines.size() >= 3 && IsProgramStamp(lines[2].mid(3))) {
            lines[2] = QStringLiteral("CM ") + necDeckState().RunStamp;
        }
        for (const QString& l : std::as_const(lines)) {
            // After splitting at CR LF pairs, a CR or LF that is left over stood alone in the
            // file, for example one carried over from a title or a note.
            EXPECT_FALSE(l.contains(QLatin1Char('\n')) || l.contains(QLatin1Char('\r'))) << l;
        }
        return lines;
    }

    // Picks the cards of one kind in deck order. The mnemonic has to be followed by a blank or be
    // the whole line; comment lines that mention a card, such as "CM ! NT #6", begin with CM and
    // so are not counted as NT cards.
    static QStringList cards(const QStringList& lines, const QString& mnemonic) {
        QStringList out;
        for (const QString& l : lines) {
            if (l.startsWith(mnemonic + QLatin1Char(' ')) || l == mnemonic) {
                out << l;
            }
        }
        return out;
    }

    // Removed with everything in it when the test object is destroyed, so decks need no cleaning
    // up.
    QTemporaryDir m_dir;
    // Takes the program's message boxes in place of a user and keeps them in asked(), in order and
    // adding up over a test.
    ScriptedDialogPort m_dialogs;
};

// ---- Layout, header and geometry ----

TEST_F(NecDeck, FreeSpaceDipoleExportIsTheWholeDeck) {
    makeDipole();
    const QStringList deck = write(deckmode::ExportFar);
    // Traced from the fixture: diameter 0.002 gives radius 0.001, 50 % of 21 segments gives
    // segment 11, 1 V rms becomes the peak value 1.414214, and a step of 5 degrees gives 37 by 73
    // directions. GE 0 and GN -1 stand for free space.
    const QStringList expected = {
        "CM Dipole",
        "CM",
        "CM Tarvo v. 7.0  2024-01-02 10:11:12",
        "CE",
        "GW 1,21,0.,0.,-0.5,0.,0.,0.5,0.001",
        "GE 0",
        "FR 0,1,0,0,149.896",
        "GN -1",
        "EX 0,1,11,0,1.414214,0.",
        "RP 0,37,73,1001,0.,0.,5.,5.,0.",
        "EN",
    };
    EXPECT_EQ(deck, expected);
    EXPECT_TRUE(necDeckState().DeckHasEXCards);
    EXPECT_TRUE(m_dialogs.asked().isEmpty());
}

// A title or a note that Windows-1252 cannot hold makes the deck UTF-8, read back as it was; a
// deck 1252 holds stays 1252.
TEST_F(NecDeck, CharactersOutsideTheCodePageAreKept) {
    struct Case {
        const char* title;
        const char* notes;  // UTF-8, as the notes editor saves them
        bool utf8;
    };
    const Case cases[] = {
        {"Dipôle 50 Ω", "", true},
        {"Dipôle", "Gespeist über 50 Ω\r\n", true},
        {"Dipôle", "Gespeist über 50 Ohm\r\n", false},
        // Windows-1252 holds it, but its 1252 bytes are valid UTF-8 (of a Hebrew letter).
        {"Dipole", "Elemente 2×¾ Zoll\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The loop appends a source through makeDipole in each round, so the description has to be
        // emptied first or the second deck would have two.
        resetCurDesc();
        makeDipole();
        curDesc().DescRecord.Title = QString::fromUtf8(c.title);
        QFile notes(path("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly | QIODevice::Truncate));
        notes.write(toCp1252OrUtf8(QString::fromUtf8(c.notes)));
        notes.close();
        place(curDesc());
        int32_t status = -1;
        WriteNecFile(path(), deckmode::ExportFar, false, path("notes.txt"), false, status);
        ASSERT_EQ(status, 0);
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString text = fromCp1252OrUtf8(bytes);
        // Encodes the decoded text as 1252 again: other bytes in the file mean that it was written
        // as UTF-8. The last case needs this because its two special characters are the bytes D7
        // BE in 1252, which also form one valid UTF-8 character and would be decoded as that.
        EXPECT_EQ(bytes != toCp1252(text), c.utf8);
        EXPECT_TRUE(text.startsWith(QStringLiteral("CM ") + QString::fromUtf8(c.title) + "\r\n"));
        const QString note = QString::fromUtf8(c.notes).trimmed();
        if (!note.isEmpty()) {
            EXPECT_TRUE(text.contains(QStringLiteral("\r\nCM ") + note + "\r\n")) << text;
        }
    }
}

TEST_F(NecDeck, EngineDeckOfANec4EngineOverPerfectGround) {
    setEngine(cetype::NEC4S);
    curDesc().DescRecord.GroundLetter = "P";
    makeDipole(2.0f);
    // Without a pattern request an engine deck ends in PQ and XQ cards: XQ starts the calculation
    // that an RP card would otherwise start.
    calcResults().CalcSettings.PatternRequest = 0;
    const QStringList deck = write(deckmode::Engine);
    // The second field of GE appears because this is an engine deck for NEC-4; an export for the
    // same engine has the plain "GE 1", as the next test checks.
    const QStringList expected = {
        "CM Dipole",
        "CM",
        "CM Tarvo v. 7.0  2024-01-02 10:11:12",
        "CE",
        "GW 1,21,0.,0.,1.5,0.,0.,2.5,0.001",
        "GE 1,-1",
        "FR 0,1,0,0,149.896",
        "GN 1",
        "EX 0,1,11,0,1.414214,0.",
        "PQ 0",
        "XQ 0",
        "EN",
    };
    EXPECT_EQ(deck, expected);
}

TEST_F(NecDeck, GroundFlagFollowsTheWireEnds) {
    struct Case {
        const char* ground;
        float z1;
        int engine;
        int mode;
        const char* ge;
    };
    // z1 is the lower end of a wire whose upper end stays at 3. In free space the flag is 0; over
    // ground an end at exactly 0 still counts as not below it and gives 1, while -0.5 gives -1.
    // NEC-4 and NEC-5 decks get the extra ",-1" in engine mode.
    const Case cases[] = {
        {"F", 1.0f, cetype::NEC2, deckmode::ExportFar, "GE 0"},
        {"P", 1.0f, cetype::NEC2, deckmode::ExportFar, "GE 1"},
        {"P", 0.0f, cetype::NEC2, deckmode::ExportFar, "GE 1"},  // end on the ground
        {"P", -0.5f, cetype::NEC2, deckmode::ExportFar, "GE -1"},
        {"P", 1.0f, cetype::NEC5D, deckmode::Engine, "GE 1,-1"},
        {"P", 1.0f, cetype::NEC4S, deckmode::ExportFar, "GE 1"},
    };
    for (const Case& c : cases) {
        resetCurDesc();
        // Needed before each case, as the engine, the ground letter and the appended source of the
        // previous one would otherwise carry over.
        SetUp();
        setEngine(c.engine);
        Description& d = curDesc();
        d.DescRecord.GroundLetter = c.ground;
        setWires(d, {{0, 0, c.z1, 0, 0, 3.0f, 11}});
        addSource(d, 1, 50);
        const QStringList deck = write(c.mode);
        EXPECT_EQ(cards(deck, "GE"), QStringList{c.ge}) << c.ground << " " << c.z1;
    }
}

TEST_F(NecDeck, FarAwayWiresAndTheirComments) {
    // A parallel load makes the host wire; a load on virtual segment 7 the virtual wire.
    makeDipole();
    Description& d = curDesc();
    const int par = addLoad(d, 1, 80, "P");
    d.LoadZ(par) = ZVal{50, 0};
    const int virt = addLoad(d, -7, 0);
    d.LoadZ(virt) = ZVal{10, 5};
    // addLoad does not count virtual segments, so the number is set by hand; it must match the
    // number of different virtual segments in use.
    d.DescRecord.NVirtSegs = 1;
    setEngine(cetype::NEC4S);
    const QStringList deck = write(deckmode::Engine);

    ASSERT_GE(deck.size(), 8);
    EXPECT_EQ(deck[3], "CM ");
    EXPECT_EQ(deck[4], "CM ! *Wire #2 for virtual segments.");
    EXPECT_EQ(deck[5], "CM ! Wire #3 for shorted/open trans. lines and/or parallel loads.");
    EXPECT_EQ(deck[6], "CE");
    const QStringList gw = cards(deck, "GW");
    // One wavelength is 2.000003 m, so 100 of them give 200.0003 and one more in z gives 202.0003.
    // The second end of each wire lies 0.002 further along each axis, which makes the wires very
    // short.
    ASSERT_EQ(gw.size(), 3);
    // 100 wavelengths out, one segment each; the virtual wire a wavelength higher.
    EXPECT_EQ(gw[1], "GW 2,1,200.0003,200.0003,202.0003,200.0023,200.0023,202.0023,2.0000E-4");
    EXPECT_EQ(gw[2], "GW 3,1,200.0003,200.0003,200.0003,200.0023,200.0023,200.0023,2.0000E-4");
    // The virtual-segment end is renamed to the far wire, rank 1.
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::UsedWire, 1, virt), 2.0f);
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::WireSeg, 1, virt), 1.0f);
    const QStringList ld = cards(deck, "LD");
    // The first card is the virtual load itself, on segment 1 of wire 2. The other two have
    // segment 0, which in NEC means the whole wire, and put 1.E+10 ohms on the far wires so that
    // practically no current flows along them.
    EXPECT_EQ(ld,
              (QStringList{"LD 4,2,1,0,10.,5.", "LD 4,2,0,0,1.E+10,0.", "LD 4,3,0,0,1.E+10,0."}));
    // A parallel load becomes a network between its segment, 17 at 80 % of the wire, and the host
    // wire. Its 50 ohms appear as the admittance 1 / 50 = .02.
    EXPECT_EQ(cards(deck, "NT"), QStringList{"NT 1,17,3,1,.02,0.,0.,0.,0.,0."});
}

TEST_F(NecDeck, Nec5FarWiresCarryOneMoreSegmentAndLoadEachOne) {
    makeDipole();
    Description& d = curDesc();
    // The virtual segments 2 and 5 have a gap between them on purpose: the far wire is filled by
    // rank, so 5 ends up on segment 2 and not on segment 5.
    addLoad(d, -2, 0);
    addLoad(d, -5, 0);
    d.DescRecord.NVirtSegs = 2;
    setEngine(cetype::NEC5D);
    const QStringList deck = write(deckmode::Engine);
    const QStringList gw = cards(deck, "GW");
    ASSERT_EQ(gw.size(), 2);
    // Two virtual segments make a wire of three for NEC-5, where other engines get exactly as many
    // segments as are used.
    EXPECT_TRUE(gw[1].startsWith("GW 2,3,")) << gw[1];
    const QStringList ld = cards(deck, "LD");
    EXPECT_TRUE(ld.contains("LD 4,2,1,0,1.E+10,0."));
    EXPECT_TRUE(ld.contains("LD 4,2,2,0,1.E+10,0."));
    // The additional third segment carries no load of its own; the wire-wide card with segment 0
    // that NEC-4 gets is replaced here by one card for each used segment.
    EXPECT_FALSE(ld.contains("LD 4,2,3,0,1.E+10,0."));
    EXPECT_EQ(d.ObjPos(objtype::Load, objfield::WireSeg, 1, 2), 2.0f);
}

TEST_F(NecDeck, ExportCarriesNtCommentsAndNotesButNoEngineExtras) {
    makeDipole();
    Description& d = curDesc();
    // The type "I" source needs one NT card and the split "J" source two, which is why networks 1
    // to 3 belong to just two sources in the comments expected below. Parallel loads follow as 4
    // and 5, then the transformer as 6.
    addSource(d, 1, 20, "I");
    addSource(d, 1, 80, "J");
    addLoad(d, 1, 30, "P");
    addLoad(d, 1, 70, "P");
    addTwoPort(d, objtype::Xfmr, 1, 10, 1, 90);
    d.XfmrData(1, 1) = 50;
    d.XfmrData(2, 1) = 200;
    QFile notes(path("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    // The last line has no line end on purpose; it must still become a CM line of its own.
    notes.write("First line\r\nSecond line");
    notes.close();
    // The double precision flag is on, yet the expected comments do not mention it, since that
    // remark belongs to engine decks.
    const QStringList deck = write(deckmode::ExportFar, 0, path("notes.txt"), true);
    const QStringList head = deck.mid(0, deck.indexOf("CE"));
    const QStringList expected = {
        "CM Dipole",
        "CM",
        "CM Tarvo v. 7.0  2024-01-02 10:11:12",
        "CM ",
        "CM ! Wire #2 for I srcs, shorted/open TL, and/or parallel loads.",
        "CM ! NT #1-3 are Tarvo current sources",
        "CM ! NT #4-5 are Tarvo parallel connected loads",
        "CM ! NT #6 is Tarvo transformer",
        "CM ! Y parameters of lossy lines, transformers and L networks hold at 149.896 MHz only.",
        "CM ! Trap, Laplace and parallel loads and R at a given frequency hold at 149.896 MHz "
        "only.",
        "CM ! Tarvo XF #1: 50 200",
        "CM ! 1 Tarvo split source, each as two EX cards.",
        "CM ! Tarvo SRC #3: J 1 0 80",
        "CM ! Tarvo LD #1: Z P S 0 0 0 0",
        "CM ! Tarvo LD #2: Z P S 0 0 0 0",
        "CM",
        "CM First line",
        "CM Second line",
    };
    EXPECT_EQ(head, expected);
    EXPECT_TRUE(cards(deck, "GE") == QStringList{"GE 0"});
    EXPECT_TRUE(cards(deck, "PQ").isEmpty());
}

TEST_F(NecDeck, MininecGroundWarningAndDoublePrecisionComment) {
    makeDipole(3.0f);
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "M";
    DescArrayTools().ResizeMedia(d, 1, true);
    d.MedDielC(1) = 13;
    d.MedCond(1) = 0.005f;
    setEngine(cetype::NEC4S);
    QStringList deck = write(deckmode::ExportFar);
    EXPECT_EQ(
        deck.mid(3, 3),
        (QStringList{"CM ", "CM ! WARNING: MININEC-type ground may not work properly with standard",
                     "CM !          NEC-4 program."}));
    // A ground wave distance other than zero turns "may not" into "will not" and names the ground
    // wave in the second line; everything else stays the same, so the two decks can be compared
    // line by line.
    d.DescRecord.GndWaveDist = 1000;
    deck = write(deckmode::ExportFar);
    EXPECT_EQ(deck[4], "CM ! WARNING: MININEC-type ground will not work properly with standard");
    EXPECT_EQ(deck[5], "CM !          NEC-4 program and ground wave or near field analysis.");

    // An own engine's input deck has neither the warning nor, for a single-precision engine, the
    // double-precision note.
    d.DescRecord.GndWaveDist = 0;
    deck = write(deckmode::Engine, 0, QString(), true);
    EXPECT_EQ(deck.mid(3, 4),
              (QStringList{"CM ", "CM ! Input file data not used by calc engine for some networks.",
                           "CM ! Separately supplied double precision data used instead.", "CE"}));
}

TEST_F(NecDeck, InsulationCardsOnlyForNec4Engines) {
    makeDipole();
    Description& d = curDesc();
    // The three values are relative permittivity 2.5, thickness 0.001 and loss tangent 0.01. They
    // give the conductivity 2 pi x 149.896E6 x 8.854E-12 x 0.01 x 2.5 = .000208477, and the outer
    // radius 0.001 + 0.001 = .002 that ends the card.
    d.WireInsul(1, 1) = 2.5f;
    d.WireInsul(2, 1) = 0.001f;
    d.WireInsul(3, 1) = 0.01f;
    setEngine(cetype::NEC4S);
    QStringList deck = write(deckmode::Engine);
    const QStringList is = cards(deck, "IS");
    ASSERT_EQ(is.size(), 1);
    // sigma = 2 pi f eps0 tan(delta) er.
    EXPECT_TRUE(is[0].startsWith("IS 0, 1 ,0,0,2.5,.000208477")) << is[0];
    EXPECT_TRUE(is[0].endsWith(",.002")) << is[0];
    setEngine(cetype::NEC5D);
    deck = write(deckmode::Engine);
    EXPECT_TRUE(cards(deck, "IS").isEmpty());
}

TEST_F(NecDeck, SteppedDiameterCorrectionFeedsTheWireCards) {
    makeDipole();
    // Element 0 is a filler because wires count from 1. Wire 1 belongs to a correction group with
    // the diameter 0.003, so its card has to show the radius 0.0015 in place of its own 0.001.
    calcState().SDCGroup = {0, 1};
    calcState().SDCDia = {0, 0.003f};
    place(curDesc());
    int32_t status = -1;
    // Calls the writer directly because write() passes false for the third argument, which would
    // leave the corrected diameters unused.
    WriteNecFile(path(), deckmode::Engine, true, QString(), false, status);
    ASSERT_EQ(status, 0);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("GW 1,21,0.,0.,-0.5,0.,0.,0.5,0.0015\r\n"));
}

TEST_F(NecDeck, SplitCommentLines) {
    struct Case {
        QString text;
        int width;
        QStringList pieces;
    };
    const QString longWord(120, QLatin1Char('x'));
    // The width is where the search for a blank starts, not a maximum: at width 5 "aaaa bbbb cccc"
    // is cut at the blank in column 10, as the one in column 5 is not beyond the width. The hard
    // limit counts bytes. The Cyrillic letter takes two, so 64 of them fill 128 and leave room for
    // the two blanks that mark a cut inside a word; forty of them and a blank are 81 bytes and are
    // cut at that blank.
    const Case cases[] = {
        {"short", 10, {"short"}},
        {"one\r\ntwo\r\n", 10, {"one", "two"}},
        // A cut piece keeps the blank it was cut at; a line break always ends a piece.
        {"aaaa bbbb cccc\r\ndd", 5, {"aaaa bbbb ", "cccc", "dd"}},
        {longWord, 40, {longWord}},
        {longWord + "\r\nnext", 40, {longWord, "next"}},
        {"alpha beta gamma delta", 8, {"alpha beta ", "gamma delta"}},
        {"\r\n\r\nx", 10, {"", "", "x"}},
        {"trailing  \nlf only\r", 10, {"trailing", "lf only"}},
        // nec2c stops at a line of more than 133 bytes: a piece holds 130 after "CM ", cut at
        // its last blank within them, or inside a word that long, where two blanks mark the cut.
        {QString(200, QLatin1Char('x')),
         72,
         {QString(128, QLatin1Char('x')) + "  ", QString(72, QLatin1Char('x'))}},
        {QString(70, QChar(0x416)) + " " + QString(10, QChar(0x416)),
         100,
         {QString(64, QChar(0x416)) + "  ",
          QString(6, QChar(0x416)) + " " + QString(10, QChar(0x416))}},
        // A cut among blanks leaves one blank to the piece, the others to the next one.
        {"aaaa  bbbb", 4, {"aaaa ", " bbbb"}},
        {QString(40, QChar(0x416)) + " " + QString(40, QChar(0x416)),
         100,
         {QString(40, QChar(0x416)) + " ", QString(40, QChar(0x416))}},
        // A character of four bytes stays whole.
        {QString(128, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x93\xA1") + "y",
         200,
         {QString(128, QLatin1Char('x')) + "  ", QString::fromUtf8("\xF0\x9F\x93\xA1") + "y"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NecDeckTranslator::SplitCommentLines(c.text, c.width), c.pieces) << c.text;
    }
    // The width used when the test has set no option for it.
    EXPECT_EQ(CMTextWidthFromOption(), 72);
}

TEST_F(NecDeck, OpenFailureShowsTheMessageAndKeepsTheOldFile) {
    makeDipole();
    place(curDesc());
    // Starts at success, so the writer has to report the failure itself.
    int32_t status = 0;
    // A missing folder.
    WriteNecFile(m_dir.filePath("missing/deck.nec"), deckmode::ExportFar, false, QString(), false,
                 status);
    EXPECT_EQ(status, vberr::PathNotFound);
    ASSERT_EQ(m_dialogs.asked().size(), 1);
    EXPECT_EQ(m_dialogs.asked()[0].title, "NEC Input File Error");
    EXPECT_EQ(m_dialogs.asked()[0].prompt, "Unable to open NEC file " +
                                               m_dir.filePath("missing/deck.nec") +
                                               " due to 'Path not found'.");
    // Callers use this flag to tell whether a deck with source cards exists, so a write that
    // failed must not leave it set.
    EXPECT_FALSE(necDeckState().DeckHasEXCards);

    // A name too long for the system.
    WriteNecFile(m_dir.filePath(QString(300, QLatin1Char('n'))), deckmode::ExportFar, false,
                 QString(), false, status);
    EXPECT_EQ(status, vberr::BadFileName);
    // The count includes the message of the first failure: each failed write shows one more.
    EXPECT_EQ(m_dialogs.asked().size(), 2);
}

TEST_F(NecDeck, AValueNoCardCarriesLeavesTheOldDeck) {
    makeDipole();
    Description& d = curDesc();
    const int l = addLoad(d, 1, 20);
    // Infinity has no notation on a card. The problem only appears while the deck is being put
    // together, so this checks that a write which fails half-way does not touch the file that is
    // already there.
    d.LoadZ(l) = ZVal{std::numeric_limits<float>::infinity(), 0};
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old deck\r\n");
    old.close();
    place(d);
    int32_t status = 0;
    WriteNecFile(path(), deckmode::ExportFar, false, QString(), false, status);
    EXPECT_EQ(status, vberr::Overflow);
    ASSERT_EQ(m_dialogs.asked().size(), 1);
    EXPECT_EQ(m_dialogs.asked()[0].title, "NEC Input File Error");
    // The object keeps a name and no open file, so opening it again reads whatever file has that
    // name now, including a new one put in its place.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old deck\r\n");
    EXPECT_FALSE(necDeckState().DeckHasEXCards);
}

TEST_F(NecDeck, AReadOnlyDeckStaysAsItWas) {
    makeDipole();
    place(curDesc());
    int32_t status = 0;
    QFile old(path());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old deck\r\n");
    old.close();
    // Replacing a file by renaming another one over it needs rights to the folder only, so the
    // operating system would not stop that. The writer must respect the file's own permission
    // itself.
    ASSERT_TRUE(old.setPermissions(QFileDevice::ReadOwner));
    WriteNecFile(path(), deckmode::ExportFar, false, QString(), false, status);
    // A superuser may write to the file in spite of its permissions, so the result says nothing
    // there and the test is skipped.
    if (QFileInfo(path()).isWritable()) {
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }
    EXPECT_EQ(status, vberr::PermissionDenied);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old deck\r\n");
}

// A deck is written under a name on the record of the program's files before it takes the
// deck's name: what a kill in the middle leaves goes at the next start, and files of the user's
// by the names such a write could take stay as they are.
TEST_F(NecDeck, WhatAKillWhileTheDeckIsWrittenLeavesGoesAtTheNextStart) {
    testsupport::Watchdog guard(QStringLiteral("decks written by killed children"));
    makeDipole();
    place(curDesc());
    const QString record = path(QStringLiteral("OwnFiles.lst"));
    setOwnFileRecord(record);
    // The names of a temporary file beside the deck, the program's and one of the system's.
    const QStringList planted = {
        path(QStringLiteral(".deck.nec.a1.new")), path(QStringLiteral(".deck.nec.b2.new")),
        path(QStringLiteral("deck.nec.Ab12Cd")), path(QStringLiteral("deck.nec.Ef34Gh"))};
    const QString outside = path(QStringLiteral("outside"));
    // What each planted entry looks like before any writing, compared again at the very end.
    QMap<QString, QString> before;
    for (qsizetype i = 0; i < planted.size(); ++i) {
        const auto kind = testsupport::kUserKinds[i];
        ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(planted[i], kind, outside));
        before[planted[i]] = testsupport::lookAtEntry(planted[i]);
    }
    // Everything in the folder now, together with the names a normal write or the record may add.
    // The list is taken after planting, so the planted files count as known and only the remains
    // of a killed write stand out.
    const QStringList known =
        QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) +
        QStringList{QStringLiteral("deck.nec"), QStringLiteral("OwnFiles.lst"),
                    QStringLiteral("OwnFiles.lst.new")};
    // Lists the entries that are not known. Hidden ones are asked for explicitly because a
    // temporary name may begin with a dot, which a plain listing leaves out.
    const auto strangers = [&] {
        QStringList found =
            QDir(m_dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : known) {
            found.removeAll(name);
        }
        return found;
    };
    int caught = 0;
    // A kill may miss the short time in which a temporary file exists, so rounds are repeated
    // until three have hit it, forty at the most.
    for (int round = 0; round < 40 && caught < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes one deck after another until it is killed and must never leave this
            // loop, or it would run on into the rest of the test. SIGKILL also runs no
            // destructors, so the child cannot remove the shared temporary folder.
            for (;;) {
                int32_t status = 0;
                WriteNecFile(path(), deckmode::ExportFar, false, QString(), false, status);
            }
        }
        // Killed the moment something else than the deck is beside it, or after a while.
        QDeadlineTimer watched(2000);
        // Polls without a pause because the temporary file lives only for a moment; the two
        // seconds bound a round in which none is seen.
        while (!watched.hasExpired() && strangers().isEmpty()) {
        }
        ::kill(child, SIGKILL);
        // Waits for the child to be gone before the folder is looked at again; until then it could
        // still create or rename a file.
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!strangers().isEmpty()) {
            ++caught;
        }
        // The next start.
        setOwnFileRecord(QString());
        // Unsetting the record and setting it again imitates a new start of the program; the two
        // calls after it then clear away what the record names.
        setOwnFileRecord(record);
        PruneOwnFileRecord();
        ClearSaveLeftovers();
        EXPECT_EQ(strangers(), QStringList()) << round;
    }
    setOwnFileRecord(QString());
    for (const QString& name : planted) {
        EXPECT_EQ(testsupport::lookAtEntry(name), before[name]) << name.toStdString();
    }
    // Without a single hit the loop has proved nothing about leftovers, so that counts as a
    // failure and not as a pass.
    EXPECT_GT(caught, 0) << "no kill fell while a deck was written";
}

TEST_F(NecDeck, EngineDeckMessageNamesTheDeckAndTheExternalFolder) {
    setEngine(cetype::ExtNEC42);
    necDeckState().NecOutputFolder = m_dir.path() + "/out/";
    // The trailing blanks are intended: the message must show the name without them.
    necDeckState().CurDeckName = QStringLiteral("QX.NEC   ");
    makeDipole();
    place(curDesc());
    int32_t status = 0;
    WriteNecFile("/nonexistent-folder/QX.NEC", deckmode::Engine, false, QString(), false, status);
    EXPECT_EQ(status, vberr::PathNotFound);
    ASSERT_EQ(m_dialogs.asked().size(), 1);
    const QString prompt = m_dialogs.asked()[0].prompt;
    // The prompt is made from the engine's deck folder and the current deck name, while the path
    // handed to the writer only makes the opening fail.
    EXPECT_TRUE(prompt.startsWith("Unable to open calculating engine input file " +
                                  GetNecFileFolder() + "QX.NEC due to 'Path not found'."))
        << prompt;
    // With an external engine and a known output folder, the message goes on to suggest that
    // folder.
    EXPECT_TRUE(prompt.endsWith("Suggested location:\n\n" + m_dir.path() + "/out/.")) << prompt;
}

// ---- Excitation, loads, networks and lines ----

TEST_F(NecDeck, SeriesLoadsInEachValueForm) {
    makeDipole();
    Description& d = curDesc();
    // On 21 segments these positions fall into segments 3, 7, 13, 17 and 20, which is the third
    // number of each expected card.
    for (float pct : {10.f, 30.f, 60.f, 80.f, 95.f}) {
        addLoad(d, 1, pct);
    }
    d.DescRecord.LoadTypeLetter = "R";
    d.LoadRLCType(1) = "S";
    d.LoadRLC(1, 1) = 10;
    d.LoadRLC(2, 1) = 1e-7f;
    d.LoadRLC(3, 1) = 1e-11f;
    d.LoadRLCType(2) = "P";  // all zero: an open circuit
    d.LoadRLCType(3) = "T";
    // A trap load goes out as the R + jX worked out for the current frequency, an LD 4 card, and
    // not through its R, L and C.
    d.LoadZ(3) = ZVal{3, -40};
    d.LoadRLCType(4) = "S";
    d.LoadRLC(1, 4) = 4;
    // The fourth value is the frequency at which R was measured. Resistance grows with the square
    // root of frequency here, so four times the frequency doubles 4 ohms to the 8 on the card.
    d.LoadRLC(4, 4) = kFreq / 4;  // R measured at a quarter of the frequency: twice as much
    d.LoadRLCType(5) = "P";
    d.LoadRLC(1, 5) = 1e4f;
    d.LoadRLC(2, 5) = 1e-7f;
    const QStringList rlc = cards(write(deckmode::ExportFar), "LD");
    const QStringList expected = {
        "LD 0,1,3,0,10.,1.E-07,1.E-11", "LD 1,1,7,0,1.E+15,0.,0.",      "LD 4,1,13,0,3.,-40.",
        "LD 0,1,17,0,8.,0.,0.",         "LD 1,1,20,0,10000.,1.E-07,0.",
    };
    EXPECT_EQ(rlc, expected);

    // R + jX and Laplace loads go as their R + jX.
    for (const char* letter : {"Z", "L"}) {
        d.DescRecord.LoadTypeLetter = letter;
        for (int i = 1; i <= 5; ++i) {
            // The R, L and C values from above are still in place, so these cards also show that
            // they are ignored for the letters Z and L.
            d.LoadZ(i) = ZVal{static_cast<float>(i), -2.5f};
        }
        const QStringList z = cards(write(deckmode::ExportFar), "LD");
        ASSERT_EQ(z.size(), 5) << letter;
        EXPECT_EQ(z[0], "LD 4,1,3,0,1.,-2.5") << letter;
        EXPECT_EQ(z[4], "LD 4,1,20,0,5.,-2.5") << letter;
    }
}

TEST_F(NecDeck, WireLossCards) {
    Description& d = curDesc();
    // Six wires of three segments each: wire w covers segments 3w - 2 to 3w, so wires 3 and 4 are
    // 7 to 12 and wire 6 is 16 to 18.
    setWires(d, {{0, 0, 0, 0, 0, 1, 3},
                 {0, 0, 1, 0, 0, 2, 3},
                 {0, 0, 2, 0, 0, 3, 3},
                 {0, 0, 3, 0, 0, 4, 3},
                 {0, 0, 4, 0, 0, 5, 3},
                 {0, 0, 5, 0, 0, 6, 3}});
    addSource(d, 1, 50);
    // One material for all wires: segments 1 to the total.
    d.DescRecord.LossRho = 1.7241e-8f;
    // A permeability of 0 is taken as 1, as the last field of the card shows. The conductivity is
    // 1 / 1.7241E-8 = 5.8001E+7.
    d.DescRecord.LossPerm = 0;
    wireLossState().CurWireLossRow = 2;
    QStringList ld = cards(write(deckmode::ExportFar), "LD");
    EXPECT_EQ(ld, QStringList{"LD 5,0,1,18,5.8001E+7,1."});

    // Per wire: 3 and 4 share a material, 6 has its own value; the same cards for every engine,
    // so that the deck holds at every frequency.
    wireLossState().CurWireLossRow = 0;
    wireLossState().OwnLossWires = {3, 4, 6};
    // Only neighbouring wires with equal values are joined into one card. Wire 6 has the same
    // values as 3 and 4, but wire 5 lies between, so it gets a card of its own; 1 / 2.5E-8 gives
    // the 4.E+07 on both.
    for (int w : {3, 4, 6}) {
        d.WireLossData(1, w) = 2.5e-8f;
        d.WireLossData(2, w) = 1;
    }
    for (bool nec4 : {true, false}) {
        engineState().CurCEIsNEC4 = nec4;
        ld = cards(write(deckmode::ExportFar), "LD");
        EXPECT_EQ(ld, (QStringList{"LD 5,0,7,12,4.E+07,1.", "LD 5,0,16,18,4.E+07,1."})) << nec4;
    }
    // A different permeability alone is enough to separate wires 3 and 4, which makes three cards
    // of the two.
    d.WireLossData(2, 4) = 2;
    ld = cards(write(deckmode::ExportFar), "LD");
    EXPECT_EQ(ld.size(), 3);

    wireLossState().OwnLossWires.clear();
    EXPECT_TRUE(cards(write(deckmode::ExportFar), "LD").isEmpty());

    float sigma = 0;
    float mu = 0;
    // The limits: resistivity 0 would mean a division by zero and becomes the very large 1E20, a
    // negative one gives conductivity 0, and a permeability that is not positive gives 1.
    NecDeckTranslator::CondToWireLoss(0.0f, -1.0f, sigma, mu);
    EXPECT_EQ(sigma, 1e20f);
    EXPECT_EQ(mu, 1.0f);
    NecDeckTranslator::CondToWireLoss(-4.0f, 3.0f, sigma, mu);
    EXPECT_EQ(sigma, 0.0f);
    EXPECT_EQ(mu, 3.0f);
}

TEST_F(NecDeck, SplitAndCurrentSourcesByEngineKind) {
    Description& d = curDesc();
    setWires(d, {{0, 0, -0.5f, 0, 0, 0.5f, 21}, {1, 0, -0.5f, 1, 0, 0.5f, 21}});
    // A split source sits on two segments. The 2 V of the "W" source are shared, 1 V or 1.414214
    // peak for each half, while each half of the "J" source carries the full 1 A.
    addSource(d, 1, 50, "W", 2.0f, 0);
    addSource(d, 2, 50, "J", 1.0f, 30);
    place(d);
    // Makes sure that placement found a second segment; with 0 there the sign change below would
    // do nothing.
    ASSERT_GT(d.ObjPos(objtype::Source, objfield::AbsSeg, 2, 1), 0.0f);
    // The second half of the split voltage source points the other way.
    d.ObjPos(objtype::Source, objfield::AbsSeg, 2, 1) *= -1.0f;
    const int32_t tagW2 = static_cast<int32_t>(d.ObjPos(objtype::Source, objfield::UsedWire, 2, 1));
    const int32_t segW2 = static_cast<int32_t>(d.ObjPos(objtype::Source, objfield::WireSeg, 2, 1));
    const int32_t segJ1 = static_cast<int32_t>(d.ObjPos(objtype::Source, objfield::WireSeg, 1, 2));
    const int32_t segJ2 = static_cast<int32_t>(d.ObjPos(objtype::Source, objfield::WireSeg, 2, 2));
    const QString w2 = QString::number(tagW2) + "," + QString::number(segW2);

    // Writes without placing the items again, unlike write(): placement is what fills in the
    // segment numbers, so running it once more could undo the reversed sign.
    auto deckOf = [&](int engine, int mode) {
        setEngine(engine);
        int32_t status = -1;
        WriteNecFile(path(), mode, false, QString(), false, status);
        EXPECT_EQ(status, 0);
        QFile f(path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll()).split("\r\n");
    };

    // NEC-4: type 6 current sources on the segments themselves.
    QStringList deck = deckOf(cetype::NEC4S, deckmode::Engine);
    QStringList ex = cards(deck, "EX");
    ASSERT_EQ(ex.size(), 4);
    // The first halves of all sources come before the second halves, so the order is W, J, W, J.
    // For 1 A at 30 degrees the real part is 1.414214 x cos 30 = 1.224745, and the reversed
    // segment turns the sign of the third card.
    EXPECT_EQ(ex[0], "EX 0,1,11,0,1.414214,0.");
    EXPECT_TRUE(ex[1].startsWith("EX 6,2," + QString::number(segJ1) + ",0,1.22474")) << ex[1];
    EXPECT_EQ(ex[2], "EX 0," + w2 + ",0,-1.414214,0.");
    EXPECT_TRUE(ex[3].startsWith("EX 6,2," + QString::number(segJ2) + ",0,1.22474")) << ex[3];
    EXPECT_TRUE(cards(deck, "NT").isEmpty());
    EXPECT_TRUE(cards(deck, "GW").size() == 2);

    // NEC-5: type 4.
    ex = cards(deckOf(cetype::NEC5D, deckmode::Engine), "EX");
    EXPECT_TRUE(ex[1].startsWith("EX 4,2,")) << ex[1];

    // NEC-2 export: voltage sources on the host wire, 90 degrees ahead, and gyrator NT cards.
    deck = deckOf(cetype::NEC2, deckmode::ExportFar);
    ex = cards(deck, "EX");
    ASSERT_EQ(ex.size(), 4);
    EXPECT_TRUE(ex[1].startsWith("EX 0,3,1,0,-.7071")) << ex[1];  // 1.414 at 120 degrees
    EXPECT_TRUE(ex[1].endsWith(",1.224745")) << ex[1];
    EXPECT_TRUE(ex[3].startsWith("EX 0,3,2,0,")) << ex[3];
    // The networks have only the transfer admittance j1, which turns a voltage on the host wire
    // into a current on the real segment, shifted by 90 degrees. The 90 degrees added to the
    // source cancel that shift: 30 becomes 120 degrees, or -.7071 and 1.224745.
    EXPECT_EQ(cards(deck, "NT"),
              (QStringList{"NT 3,1,2," + QString::number(segJ1) + ",0.,0.,0.,1.,0.,0.",
                           "NT 3,2,2," + QString::number(segJ2) + ",0.,0.,0.,1.,0.,0."}));
    const QStringList gw = cards(deck, "GW");
    ASSERT_EQ(gw.size(), 3);
    // The host wire has one segment for each half of the current source.
    EXPECT_TRUE(gw[2].startsWith("GW 3,2,")) << gw[2];
}

TEST_F(NecDeck, ZeroAmplitudeAndPlaneWave) {
    makeDipole();
    Description& d = curDesc();
    d.SrcValue(1) = SrcVal{0, 90};
    QStringList ex = cards(write(deckmode::ExportFar), "EX");
    // A source with no amplitude still gets a tiny value, 1.E-15, so that the card does not hold a
    // voltage of exactly zero.
    EXPECT_EQ(ex, QStringList{"EX 0,1,11,0,0.,1.E-15"});

    // From here the plane wave replaces the source, although that is still in the description. The
    // angle 30 is an elevation and becomes the zenith angle 90 - 30 = 60.
    d.SourceKind = 1;
    d.PlaneWave(1) = 2;
    d.PlaneWave(2) = 30;
    d.PlaneWave(3) = 45;
    d.PlaneWave(4) = 10;
    d.PlaneWave(5) = 0.5f;
    d.PlaneWave(6) = 1;
    const QStringList deck = write(deckmode::ExportFar);
    EXPECT_EQ(cards(deck, "EX"), QStringList{"EX 2,1,1,0,60.,45.,10.,0.,0.,.5,1.414214"});
    // The flag is about sources on segments: a plane wave leaves it false although the deck has an
    // EX card.
    EXPECT_FALSE(necDeckState().DeckHasEXCards);
    // With type 1 the axial ratio stays .5 in the description but is written as 0.
    d.PlaneWave(1) = 1;
    EXPECT_EQ(cards(write(deckmode::ExportFar), "EX"),
              QStringList{"EX 1,1,1,0,60.,45.,10.,0.,0.,0.,1.414214"});
}

TEST_F(NecDeck, TransmissionLinesAndNetworks) {
    Description& d = curDesc();
    setWires(d, {{0, -0.475f, 0, 0, 0.475f, 0, 21},
                 {-0.4f, -0.51f, 0, -0.4f, 0.51f, 0, 21},
                 {5, 0, 0, 5, 0, 0.02f, 1}});
    addSource(d, 3, 50);
    // A lossless quarter-wave line from the source wire to the driven element.
    const int tl = addTwoPort(d, objtype::TLine, 3, 50, 1, 50);
    d.TLData(1, tl) = 50;
    d.TLData(2, tl) = 0.5f;
    d.TLData(3, tl) = 1;
    // A shorted stub on the reflector, electrically 90 degrees at vf 0.66, reversed.
    const int stub = addTwoPort(d, objtype::TLine, 2, 50, 0, 0, 0, kStubShorted);
    // The minus sign of the impedance marks a reversed line and is passed on to the card. A
    // negative length is one in degrees, here 90 or a quarter wave, whereas a positive one is a
    // distance.
    d.TLData(1, stub) = -75;
    d.TLData(2, stub) = -90;
    d.TLData(3, stub) = 0.66f;
    // An open stub end at end 1 of a line with the distance as length.
    const int open = addTwoPort(d, objtype::TLine, 0, 0, 1, 20, kStubOpen, 0);
    d.TLData(1, open) = 300;
    d.TLData(2, open) = 0.25f;
    d.TLData(3, open) = 1;
    const int net = addTwoPort(d, objtype::Net, 1, 90, 2, 90);
    for (int f = 1; f <= 6; ++f) {
        d.NetY(f, net) = 0.01f * static_cast<float>(f);
    }
    d.NetY(7, net) = 1;
    const int ln = addTwoPort(d, objtype::LNet, 1, 10, 2, 10);
    d.LNetZ(1, ln) = ZVal{0, 50};
    d.LNetZ(2, ln) = ZVal{0, -100};
    const QStringList deck = write(deckmode::ExportFar);
    const QStringList tlCards = cards(deck, "TL");
    ASSERT_EQ(tlCards.size(), 3);
    // The length on a card is the one for a velocity factor of 1. The line with factor 1 keeps its
    // .5 unchanged.
    EXPECT_EQ(tlCards[0], "TL 3,1,1,11,50.,.5,0.,0.,0.,0.");
    // lambda / 4 at vf 0.66 over vf: lambda / 4; its stub end on the host wire.
    EXPECT_TRUE(tlCards[1].startsWith("TL 2,11,4,1,-75.,.50000")) << tlCards[1];
    EXPECT_TRUE(tlCards[1].endsWith(",0.,0.,1.E+10,1.E+10")) << tlCards[1];
    // Both stubs end on the same host wire, tag 4, each on a segment of its own. An open end has
    // end admittances of 0, a shorted one the 1.E+10 checked above.
    EXPECT_EQ(tlCards[2], "TL 4,2,1,5,300.,.25,0.,0.,0.,0.");
    const QStringList nt = cards(deck, "NT");
    ASSERT_EQ(nt.size(), 2);
    EXPECT_TRUE(nt[0].startsWith("NT 1,3,2,3,")) << nt[0];  // the L network first
    EXPECT_EQ(nt[1], "NT 1,19,2,19,.01,.02,.03,.04,.05,.06");
    // Three wires from the description and one host wire shared by the two stubs.
    EXPECT_EQ(cards(deck, "GW").size(), 4);
}

TEST_F(NecDeck, Nec5RecordingSources) {
    makeDipole();
    Description& d = curDesc();
    // Three situations for a series load under NEC-5: alone on its segment, on the segment of a
    // source, and together with a parallel load.
    const int alone = addLoad(d, 1, 20);
    const int onSource = addLoad(d, 1, 50);
    const int shared = addLoad(d, 1, 80);
    addLoad(d, 1, 80, "P");
    for (int i = 1; i <= 4; ++i) {
        d.LoadZ(i) = ZVal{1, 0};
    }
    setEngine(cetype::NEC5D);
    const QStringList deck = write(deckmode::Engine);
    const VArray<int32_t, 1>& rec = necDeckState().LoadRecordSrcNo;
    ASSERT_TRUE(rec.isAllocated());
    // A load alone on its segment gets an additional source of 1.E-10 V, too weak to matter, only
    // so that the engine prints the current there. The description has one source, so the first
    // additional one is number 2.
    EXPECT_EQ(rec(alone), 2);  // after the description's one source
    EXPECT_EQ(rec(onSource), 1);
    // Zero means that no source records this load, here because a parallel load sits at the same
    // place.
    EXPECT_EQ(rec(shared), 0);
    EXPECT_EQ(rec(4), 0);
    const QString aloneSeg =
        QString::number(static_cast<int>(d.ObjPos(objtype::Load, objfield::WireSeg, 1, alone)));
    EXPECT_EQ(cards(deck, "EX"),
              (QStringList{"EX 0,1,11,0,1.414214,0.", "EX 0,1," + aloneSeg + ",0,1.E-10,0."}));
    EXPECT_TRUE(
        deck.contains("CM ! 1.E-10 volt sources for recording currents at load locations."));

    // An export never records; a NEC-4 run clears what a NEC-5 run left.
    EXPECT_EQ(cards(write(deckmode::ExportFar), "EX").size(), 1);
    // An export must leave the numbers of the last engine run alone, since the results of that run
    // are still read with them.
    EXPECT_TRUE(necDeckState().LoadRecordSrcNo.isAllocated());
    setEngine(cetype::NEC4S);
    write(deckmode::Engine);
    EXPECT_FALSE(necDeckState().LoadRecordSrcNo.isAllocated());
}

// ---- Frequency, ground and output requests ----

TEST_F(NecDeck, GroundCardsByEngineAndAnalysis) {
    struct Case {
        int engine;
        const char* analysis;
        int media;
        QStringList ground;  // the GN or GD card in the ground position, then any far-field GD
    };
    const QStringList none;
    // The letter M calculates currents over perfect ground and uses the real media for the far
    // field. NEC-4 therefore gets GN 1 with a GD card for the medium; with two media, GN carries
    // the first and GD the second. NEC-5 puts the first medium into a GD card instead. A height of
    // 2 becomes -2. on the card.
    const Case cases[] = {
        {cetype::NEC2, "H", 1, {"GN 2,0,0,0,13.,.005"}},
        {cetype::NEC4S, "X", 1, {"GN 3,0,0,0,13.,.005"}},
        {cetype::NEC4S, "H", 1, {"GN 2,0,0,0,13.,.005"}},
        {cetype::NEC5D, "X", 1, {"GN 0,0,0,0,13.,.005,1.,0.", "GD?"}},
        {cetype::NEC4S, "M", 1, {"GN 1,0,0,0,0.,0.", "GD 2,0,0,0,13.,.005,0.,0."}},
        {cetype::NEC5D, "M", 1, {"GD 0,0,0,0,13.,.005,1.,0.", "GD?"}},
        {cetype::NEC4S, "M", 2, {"GN 1,0,0,0,13.,.005", "GD 2,0,0,0,5.,.001,10.,-2."}},
        {cetype::NEC2, "H", 2, {"GN 2,0,0,0,13.,.005", "GD 2,0,0,0,5.,.001,10.,-2."}},
    };
    for (const Case& c : cases) {
        SetUp();
        setEngine(c.engine);
        makeDipole(3.0f);
        Description& d = curDesc();
        d.DescRecord.GroundLetter = "R";
        d.DescRecord.AnalysisLetter = c.analysis;
        DescArrayTools().ResizeMedia(d, c.media, true);
        d.MedDielC(1) = 13;
        d.MedCond(1) = 0.005f;
        if (c.media > 1) {
            d.MedDielC(2) = 5;
            d.MedCond(2) = 0.001f;
            d.MedCoord(2) = 10;
            d.MedHeight(2) = 2;
        }
        const QStringList deck = write(deckmode::ExportFar);
        // The expression ends in ".*" because a string list looks for entries that match as a
        // whole; "^FR " alone would find nothing. The ground card must come directly after FR.
        const int fr = static_cast<int>(deck.indexOf(QRegularExpression("^FR .*")));
        ASSERT_GT(fr, 0);
        EXPECT_EQ(deck[fr + 1], c.ground[0]) << c.engine << c.analysis;
        const QStringList gd = cards(deck.mid(fr + 2), "GD");
        // The entry "GD?" is not compared as text: it stands, like a missing second entry, for a
        // deck with no further GD card.
        if (c.ground.size() > 1 && c.ground[1] != "GD?") {
            EXPECT_EQ(gd, QStringList{c.ground[1]}) << c.engine << c.analysis;
        } else {
            EXPECT_TRUE(gd.isEmpty()) << c.engine << c.analysis;
        }
    }
}

TEST_F(NecDeck, GnFileTailAndRadialScreen) {
    // The program's stepped-diameter wires; the radial screen forced on, a second medium allowed.
    struct FakePort : ProgramNecDeckPort {
        bool NECRadialGndInUse(const Description&) override { return true; }
        bool NoSecondMediumAllowed() override { return false; }
    } port;
    // The port stays installed for the whole process and points to a local object, so it has to be
    // taken out again before the test returns.
    setNecDeckPort(&port);
    makeDipole(3.0f);
    Description& d = curDesc();
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "M";
    d.DescRecord.NRadials = 8;
    d.DescRecord.RadialDia = 0.002f;
    DescArrayTools().ResizeMedia(d, 2, true);
    d.MedDielC(1) = 13;
    d.MedCond(1) = 0.005f;
    d.MedCoord(2) = 5;
    setEngine(cetype::NEC4S);
    QStringList deck = write(deckmode::ExportFar);
    // NEC takes the screen only over the reflection-coefficient ground.
    EXPECT_EQ(cards(deck, "GN"), QStringList{"GN 0,8,0,0,13.,.005,5.,.001"});
    // The external NEC-4 program takes no radial screen with this ground.
    setEngine(cetype::ExtNEC42);
    deck = write(deckmode::ExportFar);
    EXPECT_EQ(cards(deck, "GN"), QStringList{"GN 1,0,0,0,13.,.005"});
    setNecDeckPort(nullptr);
}

TEST_F(NecDeck, GnFileNameIsAFieldOfItsOwn) {
    struct Case {
        const char* ini;
        const char* gn;
    };
    // Only the lower-case word "nofile" means that there is no file, the same as a missing entry.
    // In capitals it is taken as an ordinary file name and written out, followed by a comma that
    // closes the field.
    const Case cases[] = {
        {"[Special Options]\nGNFile=NOFILE\n", "GN 0,0,0,0,13.,.005,1.,0.,NOFILE,"},
        {"[Special Options]\nGNFile=ground.nex\n", "GN 0,0,0,0,13.,.005,1.,0.,ground.nex,"},
        {"[Special Options]\nGNFile=nofile\n", "GN 0,0,0,0,13.,.005,1.,0."},
        {"", "GN 0,0,0,0,13.,.005,1.,0."},
    };
    // SetUp does not reset this path, so it is kept here and put back at the end for the tests
    // that follow.
    const QString before = startValues().IniFilePath;
    const QString ini = path("TARVO.INI");
    startValues().IniFilePath = ini;
    for (const Case& c : cases) {
        SetUp();
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.ini);
        f.close();
        setEngine(cetype::NEC5D);
        makeDipole(3.0f);
        Description& d = curDesc();
        d.DescRecord.GroundLetter = "R";
        d.DescRecord.AnalysisLetter = "H";
        DescArrayTools().ResizeMedia(d, 1, true);
        d.MedDielC(1) = 13;
        d.MedCond(1) = 0.005f;
        EXPECT_EQ(cards(write(deckmode::ExportFar), "GN"), QStringList{c.gn}) << c.ini;
    }
    startValues().IniFilePath = before;
}

TEST_F(NecDeck, RadiationPatternRequests) {
    struct Case {
        bool is3D;
        const char* ground;
        const char* plotType;
        float start, stop, fixed, step, gwd;
        int engine;
        const char* rp;
    };
    // Over ground a 3D pattern covers only zenith angles from 0 to 90: 10 rows at 10 degrees.
    // Plane cuts turn elevation into zenith angle, so a cut from 0 to 180 degrees starts at 90 and
    // steps by -1 through 181 points, and an azimuth cut at elevation 20 is at 70. A ground wave
    // distance of 1000 selects RP 1, where the third angle field is a height.
    const Case cases[] = {
        {true, "F", "E", 0, 360, 0, 5, 0, cetype::NEC2, "RP 0,37,73,1001,0.,0.,5.,5.,0."},
        {true, "P", "E", 0, 360, 0, 10, 0, cetype::NEC2, "RP 0,10,37,1001,0.,0.,10.,10.,0."},
        {false, "P", "E", 0, 180, 0, 1, 0, cetype::NEC2, "RP 0,181,1,1000,90.,0.,-1.,0.,0."},
        {false, "F", "A", 0, 360, 20, 2, 0, cetype::NEC2, "RP 0,1,181,1000,70.,0.,0.,2.,0."},
        {false, "R", "A", 0, 360, 2, 5, 1000, cetype::NEC2, "RP 1,1,73,1000,2.,0.,0.,5.,1000."},
        {false, "R", "E", 0, 90, 0, 5, 0, cetype::NEC2, "RP 3,19,1,1000,90.,0.,-5.,0.,0."},
        {false, "R", "E", 0, 90, 0, 5, 0, cetype::NEC4S, "RP 0,19,1,1000,90.,0.,-5.,0.,0."},
    };
    for (const Case& c : cases) {
        SetUp();
        setEngine(c.engine);
        makeDipole(3.0f);
        Description& d = curDesc();
        d.DescRecord.GroundLetter = c.ground;
        d.DescRecord.AnalysisLetter = "M";
        DescArrayTools().ResizeMedia(d, 1, true);
        d.MedDielC(1) = 13;
        d.MedCond(1) = 0.005f;
        d.DescRecord.PlotTypeLetter = c.plotType;
        d.DescRecord.StartAngle = c.start;
        d.DescRecord.EndAngle = c.stop;
        d.DescRecord.PlotAngle = c.fixed;
        d.DescRecord.GndWaveDist = c.gwd;
        patternView().Is3D = c.is3D;
        patternView().ActiveStep = c.step;
        const QStringList deck = write(deckmode::ExportFar);
        EXPECT_EQ(cards(deck, "RP"), QStringList{c.rp}) << c.rp;
        // For a plane cut the writer also records the plot type in the layout used for drawing;
        // the 3D cases leave that unchecked.
        if (!c.is3D) {
            EXPECT_EQ(patternLayout().PlotTypeLetter, c.plotType);
        }
    }
}

TEST_F(NecDeck, OutputRequestsByModeAndNearFieldCards) {
    makeDipole();
    NearFieldState& nf = nearFieldState();
    nf.setup.GridFieldKind = "E";
    nf.setup.GridCoordLetter = "R";
    // x 0.5 .. 0.5, y 0, z -0.5 .. 0.5 step 0.1.
    nf.NFRange(1, 1) = 0.5f;
    nf.NFRange(1, 2) = 0.5f;
    nf.NFRange(1, 3) = 1;
    nf.NFRange(3, 1) = -0.5f;
    nf.NFRange(3, 2) = 0.5f;
    nf.NFRange(3, 3) = 0.1f;

    QStringList deck = write(deckmode::ExportNear);
    EXPECT_TRUE(cards(deck, "RP").isEmpty());
    EXPECT_EQ(cards(deck, "NE"), QStringList{"NE 0,1,1,11,.5,0.,-.5,1.,0.,.1"});
    EXPECT_EQ(necDeckState().NFPointCounts, (std::array<int32_t, 4>{1, 1, 11, 11}));

    deck = write(deckmode::ExportBoth);
    EXPECT_EQ(cards(deck, "RP").size(), 1);
    EXPECT_EQ(cards(deck, "NE").size(), 1);
    // EN is the last line, so the near-field card is directly before it and after the RP card.
    EXPECT_EQ(deck.indexOf(cards(deck, "NE")[0]), deck.size() - 2);

    // Spherical for a NEC-2 engine: counts in the order 1, 3, 2.
    nf.setup.GridFieldKind = "H";
    nf.setup.GridCoordLetter = "S";
    // Axis 2 runs over 90 / 45 + 1 = 3 points and axis 3 over 350 / 10 + 1 = 36; the card has the
    // 36 first, and the steps 10 and 45 are exchanged in the same way.
    nf.NFRange(2, 1) = 0;
    nf.NFRange(2, 2) = 90;
    nf.NFRange(2, 3) = 45;
    nf.NFRange(3, 1) = 0;
    nf.NFRange(3, 2) = 350;
    nf.NFRange(3, 3) = 10;
    deck = write(deckmode::ExportNear);
    EXPECT_EQ(cards(deck, "NH"), QStringList{"NH 1,1,36,3,.5,0.,0.,1.,10.,45."});

    nf.setup.ModeLetter = "L";
    nf.setup.LineFieldKind = "H";
    nf.setup.LinePointCount = 7;
    // Here the second index is the end of the line, not start, stop and step: x is 1 at the first
    // end and z is 2.5 at the second.
    nf.NFLineRange(1, 1) = 1;
    nf.NFLineRange(3, 2) = 2.5f;
    deck = write(deckmode::ExportNear);
    EXPECT_EQ(cards(deck, "LH"), QStringList{"LH 0, 7 ,0,0,1.,0.,0.,0.,0.,2.5"});

    // An engine deck for the currents alone; the charge densities when shown.
    calcResults().CalcSettings.PatternRequest = 0;
    deck = write(deckmode::Engine);
    EXPECT_EQ(deck.mid(deck.size() - 3), (QStringList{"PQ 0", "XQ 0", "EN"}));
    necDeckState().ShowChargeDensityOn = true;
    // Exports have no PQ card otherwise, so its presence comes from the switch alone.
    deck = write(deckmode::ExportFar);
    EXPECT_EQ(cards(deck, "PQ"), QStringList{"PQ 0"});
}

// ---- The deck as nec2c reads it ----

class NecDeckWithNec2c : public NecDeck {
protected:
    // A skip during set-up also keeps the test body from running, so machines without nec2c pass
    // over these tests instead of failing them.
    void SetUp() override {
        NecDeck::SetUp();
        if (!QFileInfo::exists("/usr/bin/nec2c")) {
            GTEST_SKIP() << "nec2c is not installed";
        }
    }

    // Runs nec2c on the deck; its printed output, or "" when it failed.
    QString run() {
        // Reads the deck that write() left at the default path, so that has to be called first.
        QProcess p;
        const QString out = path("deck.out");
        p.start("/usr/bin/nec2c", {"-i" + path(), "-o" + out});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        QFile f(out);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll());
    }

    // R and X of the first row of the antenna input parameters.
    static bool inputImpedance(const QString& out, double& r, double& x) {
        const qsizetype at = out.indexOf("ANTENNA INPUT PARAMETERS");
        if (at < 0) {
            return false;
        }
        const QStringList rows = out.mid(at).split('\n');
        for (int i = 1; i < rows.size() && i < 8; ++i) {
            const QStringList f = rows[i].split(' ', Qt::SkipEmptyParts);
            bool ok = false;
            if (f.size() >= 8 && f[0].toInt(&ok) > 0 && ok) {
                r = f[6].toDouble();
                x = f[7].toDouble();
                return true;
            }
        }
        return false;
    }
};

TEST_F(NecDeckWithNec2c, DipoleFeedPointMatchesTheReference) {
    makeDipole();
    write(deckmode::ExportFar);
    double r = 0;
    double x = 0;
    ASSERT_TRUE(inputImpedance(run(), r, x));
    // The dipole is a half wave long at this frequency, so a resistance of some tens of ohms and a
    // moderate positive reactance are plausible; the narrow margin also catches a wrong radius or
    // segment count in the deck.
    EXPECT_NEAR(r, 82.558, 0.05);
    EXPECT_NEAR(x, 46.755, 0.05);
}

TEST_F(NecDeckWithNec2c, EveryNec2CardOfAnExportIsRead) {
    // Loads, a line, a network, split and current sources, wire loss, real ground with a
    // second medium, near fields and charge densities in one export for a NEC-2 engine.
    Description& d = curDesc();
    // Both elements are 3 m up, clear of the real ground that is set further down.
    setWires(d, {{0, -0.475f, 3, 0, 0.475f, 3, 21}, {-0.4f, -0.51f, 3, -0.4f, 0.51f, 3, 21}});
    addSource(d, 1, 50, "W", 1, 0);
    addSource(d, 2, 30, "I", 0.01f, 0);
    const int l = addLoad(d, 1, 80);
    d.LoadZ(l) = ZVal{25, -30};
    const int p = addLoad(d, 2, 70, "P");
    d.LoadZ(p) = ZVal{1000, 0};
    const int tl = addTwoPort(d, objtype::TLine, 1, 20, 2, 20);
    d.TLData(1, tl) = 50;
    d.TLData(2, tl) = 0.5f;
    d.TLData(3, tl) = 1;
    const int stub = addTwoPort(d, objtype::TLine, 2, 90, 0, 0, 0, kStubShorted);
    d.TLData(1, stub) = 50;
    d.TLData(2, stub) = 0.1f;
    d.TLData(3, stub) = 1;
    const int net = addTwoPort(d, objtype::Net, 1, 10, 2, 10);
    // These are the real and imaginary parts of Y11, Y12 and Y22. With Y12 = -Y11 and Y22 = Y11
    // the network is a single series impedance, 1 / (0.02 - j0.01) = 40 + j20 ohms, so it is
    // passive and gives nec2c an ordinary case.
    d.NetY(1, net) = 0.02f;
    d.NetY(2, net) = -0.01f;
    d.NetY(3, net) = -0.02f;
    d.NetY(4, net) = 0.01f;
    d.NetY(5, net) = 0.02f;
    d.NetY(6, net) = -0.01f;
    d.NetY(7, net) = 1;
    d.DescRecord.LossRho = 1.7241e-8f;
    d.DescRecord.LossPerm = 1;
    wireLossState().CurWireLossRow = 2;
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "H";
    DescArrayTools().ResizeMedia(d, 2, true);
    d.MedDielC(1) = 13;
    d.MedCond(1) = 0.005f;
    d.MedDielC(2) = 5;
    d.MedCond(2) = 0.001f;
    d.MedCoord(2) = 10;
    d.MedHeight(2) = 2;
    necDeckState().ShowChargeDensityOn = true;
    NearFieldState& nf = nearFieldState();
    nf.setup.GridCoordLetter = "R";
    nf.NFRange(1, 1) = 0.5f;
    nf.NFRange(1, 2) = 0.5f;
    nf.NFRange(1, 3) = 1;
    // Three points at heights 2.5, 3 and 3.5, around the height of the wires and beside them, so
    // that no point lies on a wire.
    nf.NFRange(3, 1) = 2.5f;
    nf.NFRange(3, 2) = 3.5f;
    nf.NFRange(3, 3) = 0.5f;
    patternView().Is3D = false;
    patternView().ActiveStep = 5;
    d.DescRecord.StartAngle = 0;
    d.DescRecord.EndAngle = 90;
    const QStringList deck = write(deckmode::ExportBoth);
    // Checks that the networks and lines really got into the deck; a run without errors would mean
    // little if they had been dropped.
    ASSERT_FALSE(cards(deck, "TL").isEmpty());
    ASSERT_FALSE(cards(deck, "NT").isEmpty());
    const QString out = run();
    // nec2c prints a heading for each kind of result, so the headings below show that the cards
    // were carried out and not just read past. On failure the end of the output is shown, where
    // the reason is most likely to be.
    EXPECT_FALSE(out.contains("ERROR")) << out.right(400).toStdString();
    EXPECT_TRUE(out.contains("RADIATION PATTERNS"));
    EXPECT_TRUE(out.contains("NEAR ELECTRIC FIELDS"));
    EXPECT_TRUE(out.contains("CHARGE DENSITIES"));
    EXPECT_TRUE(out.contains("STRUCTURE EXCITATION DATA AT NETWORK CONNECTION POINTS"));
}

}  // namespace

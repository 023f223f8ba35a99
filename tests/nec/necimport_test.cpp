#include "nec/necimport.h"
#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/startvalues.h"
#include "files/fileservices.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/qxwf17lib.h"
#include "model/runchecks.h"
#include "model/wireconn.h"
#include "model/wireloss.h"
#include "nec/necdecktranslator.h"
#include "nec/necdeckwriter.h"
#include "platform/outsidelib.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "testsupport.h"

#include "calcrun/nec2cdirect.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Records the report the import shows.
class ReportPort : public FileServicesPort {
public:
    void ShowList(const QStringList& lines, const QString& title) override {
        shown = lines;
        this->title = title;
        ++count;
    }
    QStringList MakeListHeading() override { return StandardListHeading(); }
    QStringList shown;
    QString title;
    int count = 0;
};

class NecImport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        setLibraryFolder(testsupport::buildDir());
        resetEngineState();
        resetFileState();
        resetNearFieldState();
        resetPatternState();
        resetCalcState();
        resetWireLossState();
        resetCurDesc();
        workFileNames().tempFilePath = m_dir.filePath(QStringLiteral("$NTEMP"));
        setFileServicesPort(&m_port);
    }
    void TearDown() override {
        setFileServicesPort(nullptr);
        resetEngineState();
        resetFileState();
        resetCurDesc();
        resetProgramEndState();
        setLibraryFolder(QString());
    }

    // Writes the deck (lines joined with CR LF) and imports it; false when the import failed.
    bool import(const QString& deck, const QString& name = QStringLiteral("deck.nec")) {
        m_path = m_dir.filePath(name);
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QString text = deck;
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        f.write(text.toLatin1());
        f.close();
        bool failed = true;
        int32_t refresh = -5;
        int32_t prepare = -5;
        ImportNecFile(m_path, failed, refresh, prepare);
        return !failed;
    }
    bool reportHas(const QString& line) const { return m_port.shown.contains(line); }
    QString reportText() const { return m_port.shown.join(QLatin1Char('\n')); }

    static float end(int c, int e, int w) { return curDesc().WireEnds(c, e, w); }

    // The current description over free space at freqMHz: bare lossless wires between the given
    // ends (x, y, z of end 1, then of end 2), of segs segments and diameter dia, and one source.
    static Description& wiresAndSource(float freqMHz, const std::vector<std::array<float, 6>>& ends,
                                       int segs, float dia, const char* type, SrcVal value,
                                       float wire, float pct) {
        Description& d = curDesc();
        DescArrayTools tools;
        d.DescRecord.GroundLetter = "F";
        d.DescRecord.PlotTypeLetter = "A";
        d.DescRecord.FreqMHz = freqMHz;
        calcState().CurFreqMHz = freqMHz;
        d.PlaneWave.ReDim(1, 7);
        const int n = static_cast<int>(ends.size());
        tools.ResizeWires(d, n, true);
        for (int w = 1; w <= n; ++w) {
            for (int k = 0; k < 6; ++k) {
                d.WireEnds(k % 3 + 1, k / 3 + 1, w) = ends[static_cast<size_t>(w) - 1][k];
            }
            d.WireSegs(w) = segs;
            d.WireDia(w) = dia;
            d.WireGauge(w) = -1;
            d.WireInsul(1, w) = 1;
            d.WireLossData(2, w) = 1;
        }
        tools.ResizeSources(d, 1, false);
        d.SrcType(1) = QString::fromLatin1(type);
        d.SrcValue(1) = value;
        d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = wire;
        d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = pct;
        return d;
    }
    // Two wires side by side, a current source on the first and a parallel load on the second:
    // the deck's NT cards 1 and 2.
    static Description& currentSourceAndParallelLoad() {
        return withParallelLoad(wiresAndSource(14.0f, {{0, 0, -5, 0, 0, 5}, {1, 0, -5, 1, 0, 5}},
                                               11, 0.002f, "I", SrcVal{0.01f, 0.0f}, 1, 50));
    }
    // A parallel load of 2000 + j900 ohm in the middle of wire 2, the description's only load.
    static Description& withParallelLoad(Description& d) {
        DescArrayTools().ResizeLoads(d, 1, false);
        d.LoadConn(1) = QStringLiteral("P");
        d.LoadRLCType(1) = QStringLiteral("S");
        d.LoadZ(1) = ZVal{2000.0f, 900.0f};
        d.DescRecord.LoadTypeLetter = "Z";
        d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 2;
        d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 50;
        return d;
    }
    // A fed dipole and a wire beside it, with a line from that wire to a virtual segment, a stub
    // of it, and a transformer from the virtual segment to the dipole: the deck's two far-away
    // wires.
    static Description& linesToAVirtualSegmentAndAStub() {
        Description& d = wiresAndSource(14.0f, {{0, 0, -5, 0, 0, 5}, {1, 0, -5, 1, 0, 5}}, 11,
                                        0.002f, "V", SrcVal{1.0f, 0.0f}, 1, 50);
        d.DescRecord.NVirtSegs = 1;
        struct End {
            float wire;
            int stub;
        };
        const End farEnds[] = {{-1, 0}, {0, kStubOpen}};
        for (const End& far : farEnds) {
            const int t =
                testsupport::addTwoPort(d, objtype::TLine, 2, 50, far.wire, 0, 0, far.stub);
            d.TLData(1, t) = 50;
            d.TLData(2, t) = 3;
            d.TLData(3, t) = 1;
        }
        // The virtual segment is shared, as a run wants it.
        const int x = testsupport::addTwoPort(d, objtype::Xfmr, -1, 0, 1, 20);
        d.XfmrData(1, x) = 50;
        d.XfmrData(2, x) = 200;
        return d;
    }
    // The current description placed and saved as a deck of ours named name: its text without
    // CRs.
    QString placedDeck(const QString& name) {
        Description& d = curDesc();
        int32_t unmatched = 0;
        const PhysConstants c = GetPhysConstants();
        CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
        WireConnAndPlace(d, c.ConnTolerance, c.ConnFactor, unmatched, false);
        int32_t status = -1;
        WriteNecFile(m_dir.filePath(name), deckmode::ExportFar, false, QString(), false, status);
        EXPECT_EQ(status, 0);
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromLatin1(f.readAll()).remove(QLatin1Char('\r'));
    }
    // A dipole deck with card as its line 6 opens as nec2c reads it (nec2c on the description's
    // own deck gives what it gives on the deck) and the report says what it says.
    void expectCardOpensAsNec2cReadsIt(const char* card, const QString& name, const QString& said) {
        const QString deck = QStringLiteral(
                                 "CM Dipole\nCE\nGW 1 11 0 0 -2.6 0 0 2.6 .001\nGE 0\n"
                                 "EX 0 1 6 0 1 0\n%1\nFR 0 1 0 0 28.5 0\nXQ\nEN\n")
                                 .arg(QLatin1String(card));
        ASSERT_TRUE(import(deck, name + QStringLiteral(".nec")));
        EXPECT_TRUE(reportText().contains(said)) << reportText().toStdString();
        const Nec2cResult typed = runNec2c(m_dir.path(), deck.toLatin1());
        const Nec2cResult opened =
            runNec2c(m_dir.path(), placedDeck(name + QStringLiteral("_again.nec")).toLatin1());
        ASSERT_TRUE(typed.ok && opened.ok);
        const double tol = 2e-3 * std::abs(typed.z) + 0.01;
        EXPECT_NEAR(opened.z.real(), typed.z.real(), tol);
        EXPECT_NEAR(opened.z.imag(), typed.z.imag(), tol);
    }

    // nec2c on the typed deck gives the impedance and the largest gain that it gives on the
    // opened description's own deck, named name, under the typed deck's RP card.
    void expectOpenedIsNec2csReading(const QString& typed, const QString& name) {
        static const QRegularExpression rp(QStringLiteral("\nRP [^\n]*"));
        QString again = placedDeck(name);
        again.replace(rp, rp.match(typed).captured());
        const Nec2cResult read = runNec2c(m_dir.path(), typed.toLatin1());
        const Nec2cResult opened = runNec2c(m_dir.path(), again.toLatin1());
        ASSERT_TRUE(read.ok && opened.ok);
        const double tol = 2e-3 * std::abs(read.z) + 0.01;
        EXPECT_NEAR(opened.z.real(), read.z.real(), tol);
        EXPECT_NEAR(opened.z.imag(), read.z.imag(), tol);
        EXPECT_NEAR(opened.maxGain, read.maxGain, 0.02);
    }

    // nec2c at freqMHz on the typed deck, its FR card set to it, and on the own deck of the
    // opened description moved to it: whether they give the same impedance (and, withGain, the
    // same largest gain).
    bool sameAtFrequency(const QString& typed, const Description& opened, float freqMHz,
                         bool withGain) {
        QString deck = typed;
        deck.replace(QRegularExpression(QStringLiteral("\nFR [^\n]*")),
                     QStringLiteral("\nFR 0,1,0,0,") + QString::number(double(freqMHz)) +
                         QStringLiteral(",0."));
        curDesc() = opened;
        const PhysConstants pc = GetPhysConstants();
        calcState().CurFreqMHz = freqMHz;
        curDesc().DescRecord.FreqMHz = freqMHz;
        RefreshFreqValues(curDesc(), pc.LightSpeed, pc.TwoPi, freqMHz, curDesc().Wavelength, false);
        const Nec2cResult read = runNec2c(m_dir.path(), deck.toLatin1());
        const Nec2cResult again =
            runNec2c(m_dir.path(), placedDeck(QStringLiteral("at_freq.nec")).toLatin1());
        EXPECT_TRUE(read.ok && again.ok);
        const bool same = std::abs(again.z - read.z) <= 2e-3 * std::abs(read.z) + 0.01 &&
                          (!withGain || std::fabs(again.maxGain - read.maxGain) <= 0.02);
        std::cout << "  " << freqMHz << " MHz: nec2c on the deck " << read.z << " " << read.maxGain
                  << " dBi, on the opened one " << again.z << " " << again.maxGain << " dBi\n";
        return same;
    }

    QTemporaryDir m_dir;
    QString m_path;
    ReportPort m_port;
};

constexpr float kRms = 0.7071068f;

TEST_F(NecImport, DipoleDeck) {
    ASSERT_TRUE(import(QStringLiteral("CM Half-wave dipole\n"
                                      "CM for twenty metres\n"
                                      "CE\n"
                                      "GW 1 11 0 0 -5.1 0 0 5.1 .001\n"
                                      "GE 0\n"
                                      "EX 0 1 6 0 1 0\n"
                                      "FR 0 1 0 0 14.2 0\n"
                                      "RP 0 1 361 1000 90 0 0 1\n"
                                      "EN\n"),
                       QStringLiteral("dipole.NEC")));
    const Description& d = curDesc();
    const DescRec& r = d.DescRecord;
    EXPECT_EQ(r.Title.text().trimmed(), QStringLiteral("Half-wave dipole"));
    ASSERT_EQ(r.NWires, 1);
    EXPECT_EQ(d.WireSegs(1), 11);
    EXPECT_FLOAT_EQ(d.WireDia(1), 0.002f);
    EXPECT_EQ(d.WireGauge(1), -1);
    EXPECT_FLOAT_EQ(end(3, 1, 1), -5.1f);
    EXPECT_FLOAT_EQ(end(3, 2, 1), 5.1f);
    ASSERT_EQ(r.NSources, 1);
    EXPECT_EQ(d.SrcType(1), QStringLiteral("V"));
    EXPECT_NEAR(d.SrcValue(1).Amp, kRms, 1e-6);
    EXPECT_FLOAT_EQ(d.SrcValue(1).Phase, 0.0f);
    EXPECT_FLOAT_EQ(d.ObjPos(objtype::Source, objfield::Wire, 1, 1), 1.0f);
    EXPECT_NEAR(d.ObjPos(objtype::Source, objfield::PosPct, 1, 1), 50.0f, 1e-3);
    EXPECT_FLOAT_EQ(r.FreqMHz, 14.2f);
    EXPECT_FLOAT_EQ(calcState().CurFreqMHz, 14.2f);
    EXPECT_EQ(r.GroundLetter.text(), QStringLiteral("F"));
    EXPECT_EQ(r.PlotTypeLetter.text(), QStringLiteral("A"));
    EXPECT_FLOAT_EQ(r.PlotAngle, 0.0f);
    EXPECT_FLOAT_EQ(r.StartAngle, 0.0f);
    EXPECT_FLOAT_EQ(r.EndAngle, 360.0f);
    EXPECT_FLOAT_EQ(r.Step2D, 1.0f);

    EXPECT_EQ(m_port.count, 1);
    EXPECT_EQ(m_port.title, QStringLiteral("NEC File Input"));
    ASSERT_GE(m_port.shown.size(), 7);
    EXPECT_EQ(m_port.shown[4],
              QStringLiteral("         --------------- NEC FILE CONVERSION ---------------"));
    EXPECT_TRUE(reportHas(QStringLiteral("Tarvo translation terminated by EN card.")));
    EXPECT_FALSE(reportHas(QStringLiteral("NEC File translation complete.")));
    EXPECT_TRUE(m_port.shown.last().isEmpty());
    // The notes of a ".NEC" deck go beside the instance's temporary files.
    QFile notes(m_dir.filePath(QStringLiteral("$NTEMP_dipole.txt")));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(notes.readAll().startsWith("for twenty metres"));

    // A first comment longer than a title: the notes keep it whole, and the report says so.
    const QString longTitle =
        QStringLiteral("Half-wave dipole for twenty metres, fed at its centre");
    ASSERT_TRUE(import(QStringLiteral("CM ") + longTitle +
                           QStringLiteral("\nGW 1 11 0 0 -5.1 0 0 5.1 .001\nGE 0\n"
                                          "EX 0 1 6 0 1 0\nEN\n"),
                       QStringLiteral("long.NEC")));
    EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), longTitle.left(30));
    QFile whole(m_dir.filePath(QStringLiteral("$NTEMP_long.txt")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(whole.readAll()), longTitle + QStringLiteral("\r\n"));
    EXPECT_TRUE(reportText().contains(QStringLiteral("the notes begin with the whole comment: ") +
                                      longTitle))
        << reportText().toStdString();
}

TEST_F(NecImport, DecksWithoutAValidWireCardLeaveTheDescriptionAlone) {
    const QString decks[] = {
        QStringLiteral("GW 1 0 0 0 0 0 0 1 .001\nGE 0\nEN\n"),
        QStringLiteral("GW 1 5 0 0 1 0 0 1 .001\nGE 0\nEN\n"),
        QStringLiteral("CM only comments\nCE\n"),
        QStringLiteral("EN\nGW 1 5 0 0 0 0 0 1 .001\n"),
        // nec2c passes over a card begun with a blank: the deck has no wire.
        QStringLiteral(" GW 1 5 0 0 1 0 0 2 .001\nGE 0\nEN\n"),
        QString(),
    };
    for (const QString& deck : decks) {
        curDesc().DescRecord.Title = QStringLiteral("KEEP");
        curDesc().DescRecord.NWires = 7;
        fileState().StartupReportKind = 1;
        EXPECT_FALSE(import(deck)) << deck.toStdString();
        EXPECT_EQ(curDesc().DescRecord.Title.text().trimmed(), QStringLiteral("KEEP"));
        EXPECT_EQ(curDesc().DescRecord.NWires, 7);
        EXPECT_EQ(fileState().StartupReportKind, 0);
        EXPECT_EQ(m_port.count, 0);
    }
    bool failed = false;
    int32_t a = 0;
    int32_t b = 0;
    ImportNecFile(m_dir.filePath(QStringLiteral("missing.nec")), failed, a, b);
    EXPECT_TRUE(failed);
    EXPECT_EQ(curDesc().DescRecord.NWires, 7);
}

TEST_F(NecImport, UnknownCardsAreReported) {
    ASSERT_TRUE(
        import(QStringLiteral("GW 1 5 0 0 0 0 0 1 .001\n"
                              "GE 1\n"
                              "WG\n"
                              "NX\n"
                              "GF\n"
                              "ZZ 1 2 3\n"
                              "KH 0.001\n"
                              "FR 0 1 0 0 7 0\n"
                              "FR 0 1 0 0 8 0\n"
                              "EX 0 1 3 0 1 0\n"
                              "XQ\n"
                              "EN\n")));
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: WG ")));
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: GF ")));
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: ZZ 1 2 3")));
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: KH 0.001")));
    // nec2c computes at the last FR before the run.
    EXPECT_TRUE(
        reportHas(QStringLiteral("Line 8: FR followed by another FR card before the run "
                                 "(line 9): nec2c computes at the later one, and so does "
                                 "Tarvo: FR 0 1 0 0 7 0")));
    EXPECT_TRUE(reportHas(QStringLiteral("NX: First NX between WG and GF cards; ignored.")));
    EXPECT_TRUE(reportHas(QStringLiteral("Tarvo translation terminated by XQ card.")));
    EXPECT_FALSE(reportHas(QStringLiteral("Tarvo translation terminated by EN card.")));
    EXPECT_FLOAT_EQ(curDesc().DescRecord.FreqMHz, 8.0f);
    EXPECT_EQ(curDesc().DescRecord.NSources, 1);
}

// A note typed among the cards, which nec2c refuses there (it stops reading the deck), is kept
// with the notes and its line named, in the geometry and after it alike.
TEST_F(NecImport, ACommentAmongTheCardsGoesToTheNotesAndIsNamed) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const struct {
        const char* deck;
        const char* said;
    } cases[] = {
        {"CM Dipole\nCE\nGW 1 11 0 0 -.5 0 0 .5 .001\nCM feed moved\nGE 0\nEX 0 1 6 0 1 0\n"
         "FR 0 1 0 0 150 0\nXQ\nEN\n",
         "Line 4: CM among the cards, where nec2c stops reading the deck; its text goes to the "
         "notes: feed moved"},
        {"CM Dipole\nCE\nGW 1 11 0 0 -.5 0 0 .5 .001\nGE 0\nEX 0 1 6 0 1 0\nCM feed moved\n"
         "FR 0 1 0 0 150 0\nXQ\nEN\n",
         "Line 6: CM among the cards, where nec2c stops reading the deck; its text goes to the "
         "notes: feed moved"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        ASSERT_TRUE(import(QString::fromLatin1(c.deck)));
        EXPECT_TRUE(reportHas(QString::fromLatin1(c.said))) << reportText().toStdString();
        QString notes;
        QString name;
        GetNotesFileName(m_path, workFileNames().tempFilePath, notes, name);
        QFile kept(notes);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << notes.toStdString();
        EXPECT_TRUE(kept.readAll().endsWith("\nfeed moved\r\n"));
        EXPECT_EQ(curDesc().DescRecord.NSources, 1);
        // nec2c on the same deck stops at that line.
        QProcess nec2c;
        nec2c.setWorkingDirectory(m_dir.path());
        nec2c.start(QStringLiteral("/usr/bin/nec2c"),
                    {QStringLiteral("-ideck.nec"), QStringLiteral("-odeck.out")});
        ASSERT_TRUE(nec2c.waitForFinished(120000));
        EXPECT_NE(nec2c.exitCode(), 0);
    }
}

// Words and remarks typed on a card: nec2c passes over the text before a number ("R=", a
// remark's "!") and reads the numbers after it. The deck opens as nec2c reads it (the program's
// deck of the description gives nec2c's impedance) and the report names the line.
TEST_F(NecImport, WordsAndRemarksOnACardAreReadAsNec2cReadsThem) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const char* cards[] = {
        "LD 4 1 5 5 R=10 X=20",
        "LD 4,1,5,5,abc,20",
        // nec2c takes the 5 for the inductance: 5 H.
        "LD 0,1,3,3,10 ! was 5 ohm",
        "LD 5,1,0,0,cond=3.7E7",
    };
    int n = 0;
    for (const char* card : cards) {
        SCOPED_TRACE(card);
        expectCardOpensAsNec2cReadsIt(
            card, QStringLiteral("words%1").arg(++n),
            QStringLiteral("Line 6: text before a number, or without one, is passed over"));
    }
    // A number nec2c refuses the card for is named as such.
    ASSERT_TRUE(
        import(QStringLiteral("GW 1 11 0 0 -2.6 0 0 2.6 .001\nGE 0\nEX 0 1 6 0 1 0\n"
                              "LD 4 1 5 5 10x 20\nFR 0 1 0 0 28.5 0\nEN\n")));
    EXPECT_TRUE(
        reportText().contains(QStringLiteral("Line 4: \"10x\" is a number nec2c refuses: it "
                                             "stops at this card")))
        << reportText().toStdString();
}

// A card begun with a blank (aligned by hand): nec2c passes over it without a word. The deck
// opens as nec2c reads it, without that card, and the report names the line.
TEST_F(NecImport, ACardBegunWithABlankIsPassedOverAsNec2cPassesItOver) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const char* cards[] = {
        " LD 4 1 5 5 10 20",
        "   LD 5,1,0,0,1E5",
        // A second source: nec2c feeds the first alone.
        "  EX 0 1 3 0 1 0",
    };
    int n = 0;
    for (const char* card : cards) {
        SCOPED_TRACE(card);
        expectCardOpensAsNec2cReadsIt(
            card, QStringLiteral("blank%1").arg(++n),
            QStringLiteral("Line 6: a card begun with a blank, which nec2c passes over"));
    }
}

// nec2c ends a card at column 132: a number aligned further right is cut there or not read at
// all (an X of 20 at column 132 reads as 2, one further right as none). The card opens as nec2c
// reads it, and the report names the line.
TEST_F(NecImport, ACardRunningPastColumn132OpensAsNec2cReadsIt) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString lead = QStringLiteral("LD 4 1 5 5 10");
    for (const int column : {132, 140}) {
        const QByteArray card =
            (lead + QString(column - 1 - lead.size(), QLatin1Char(' ')) + QStringLiteral("20"))
                .toLatin1();
        SCOPED_TRACE(column);
        expectCardOpensAsNec2cReadsIt(card.constData(), QStringLiteral("wide%1").arg(column),
                                      QStringLiteral("Line 6 runs past column 132"));
    }
}

// Under GE 0 nec2c keeps the ground of the GN card but leaves a wire end at the ground open,
// which the description joins to the ground: the report names it where that parts the numbers.
TEST_F(NecImport, AWireEndAtTheGroundUnderGe0IsNamed) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const struct {
        const char* ge;
        const char* gn;
        float bottom;  // z of the vertical's lower end
        bool named;
    } cases[] = {
        {"GE 0", "GN 1", 0, true},   {"GE 0", "GN 2 0 0 0 13 .005", 0, true},
        {"GE 1", "GN 1", 0, false},  {"GE 0", "GN 1", 1, false},
        {"GE 0", "GN -1", 0, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString deck = QStringLiteral(
                                 "CM Vertical\nCE\nGW 1 21 0 0 %1 0 0 %2 .001\n%3\n%4\n"
                                 "EX 0 1 1 0 1 0\nFR 0 1 0 0 14 0\nXQ\nEN\n")
                                 .arg(c.bottom)
                                 .arg(c.bottom + 5.2f)
                                 .arg(QLatin1String(c.ge), QLatin1String(c.gn));
        SCOPED_TRACE(deck.toStdString());
        ASSERT_TRUE(import(deck, QStringLiteral("ge%1.nec").arg(++n)));
        EXPECT_EQ(reportText().contains(QStringLiteral("GE 0: nec2c leaves wire #1's end at the "
                                                       "ground open")),
                  c.named)
            << reportText().toStdString();
        // Named where nec2c on the deck and on the description's own deck part.
        const Nec2cResult typed = runNec2c(m_dir.path(), deck.toLatin1());
        const Nec2cResult opened =
            runNec2c(m_dir.path(), placedDeck(QStringLiteral("ge%1_again.nec").arg(n)).toLatin1());
        ASSERT_TRUE(typed.ok && opened.ok);
        EXPECT_EQ(std::abs(opened.z - typed.z) > 2e-3 * std::abs(typed.z) + 0.01, c.named)
            << typed.z << " " << opened.z;
    }
}

// A deck nec2c refuses before its first card, which the program reads: its comments lack the
// CE, or an editor put a byte-order mark first. The report names it.
TEST_F(NecImport, ADeckNec2cRefusesAtItsStartIsNamed) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString cards = QStringLiteral(
        "GW 1 11 0 0 -2.6 0 0 2.6 .001\nGE 0\nEX 0 1 6 0 1 0\nFR 0 1 0 0 28.5 0\nXQ\nEN\n");
    const struct {
        QString deck;
        const char* said;  // "" nothing
    } cases[] = {
        // The card is quoted apart from its remark.
        {QStringLiteral("CM Dipole\nCM second\n") +
             QString(cards).replace(QStringLiteral(".001\n"), QStringLiteral(".001 ! the wire\n")),
         "Line 3: the comments end without a CE card, so that nec2c takes this card for a "
         "comment and stops (INCORRECT LABEL FOR A COMMENT CARD); Tarvo reads it as a card. Put "
         "CE above it for nec2c: GW 1 11 0 0 -2.6 0 0 2.6 .001   (remark: the wire)"},
        {QStringLiteral("\xEF\xBB\xBF"
                        "CM Dipole\nCE\n") +
             cards,
         "Line 1: the deck starts with a byte-order mark"},
        {QStringLiteral("CM Dipole\nCE\n") + cards, ""},
        {cards, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck.toStdString());
        ASSERT_TRUE(import(c.deck));
        EXPECT_EQ(curDesc().DescRecord.NWires, 1);
        const bool said = *c.said != 0;
        for (const auto& other : cases) {
            if (*other.said != 0) {
                EXPECT_EQ(reportText().contains(QLatin1String(other.said)), other.said == c.said)
                    << reportText().toStdString();
            }
        }
        // nec2c on the same bytes.
        EXPECT_EQ(runNec2c(m_dir.path(), c.deck.toLatin1()).ok, !said);
    }
}

// nec2c reads on after XQ (the next run) and NX (the next structure): what the import leaves
// out is named, and so is what stands after EN, which nec2c does not read either.
TEST_F(NecImport, CardsAfterTheEndOfTheTranslationAreNamed) {
    const QString start = QStringLiteral("GW 1 5 0 0 1 0 0 2 .001\nGE 0\nEX 0 1 3 0 1 0\n");
    QString manyFr;
    for (int i = 1; i <= 12; ++i) {
        manyFr += QStringLiteral("FR 0 1 0 0 %1\n").arg(i);
    }
    const struct {
        const char* name;
        QString tail;
        QStringList lines;  // the report's lines from the heading of the cards left out on
    } cases[] = {
        {"XQ and the deck's EN: nothing left out", QStringLiteral("XQ\nEN\n"), {}},
        {"a second run after XQ",
         QStringLiteral("XQ\nFR 0 1 0 0 21\nEX 0 1 2 0 2 0\nRP 0 1 360 1000 90 0 1 1\nXQ\nEN\n"),
         {QStringLiteral("XQ: 4 cards follow, which nec2c runs as well; Tarvo leaves out:"),
          QStringLiteral("Not Translated: FR 0 1 0 0 21"),
          QStringLiteral("Not Translated: EX 0 1 2 0 2 0"),
          QStringLiteral("Not Translated: RP 0 1 360 1000 90 0 1 1"),
          QStringLiteral("Not Translated: XQ ")}},
        {"a structure after NX",
         QStringLiteral("NX\nGW 1 3 0 0 0 1 0 0 .001\nGE 0\nEN\n"),
         {QStringLiteral("NX: 2 cards follow, which nec2c runs as well; Tarvo leaves out:"),
          QStringLiteral("Not Translated: GW 1 3 0 0 0 1 0 0 .001"),
          QStringLiteral("Not Translated: GE 0")}},
        {"a card after EN",
         QStringLiteral("EN\nRP 0 1 1 1000 90 0 0 0\n"),
         {QStringLiteral("EN: 1 card follows, which nec2c does not read either; Tarvo leaves out:"),
          QStringLiteral("Not Translated: RP 0 1 1 1000 90 0 0 0")}},
        {"many cards: a few by name",
         QStringLiteral("XQ\n") + manyFr + QStringLiteral("EN\n"),
         {QStringLiteral("XQ: 12 cards follow, which nec2c runs as well; Tarvo leaves out:"),
          QStringLiteral("Not Translated: FR 0 1 0 0 1"),
          QStringLiteral("Not Translated: FR 0 1 0 0 2"),
          QStringLiteral("Not Translated: FR 0 1 0 0 3"),
          QStringLiteral("Not Translated: FR 0 1 0 0 4"),
          QStringLiteral("Not Translated: FR 0 1 0 0 5"),
          QStringLiteral("Not Translated: FR 0 1 0 0 6"),
          QStringLiteral("Not Translated: FR 0 1 0 0 7"),
          QStringLiteral("Not Translated: FR 0 1 0 0 8"),
          QStringLiteral("Not Translated: FR 0 1 0 0 9"),
          QStringLiteral("Not Translated: FR 0 1 0 0 10"), QStringLiteral("... and 2 more.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(import(start + c.tail));
        const qsizetype ended = m_port.shown.indexOf(
            QRegularExpression(QStringLiteral("Tarvo translation terminated by .. card\\.")));
        ASSERT_GE(ended, 0) << reportText().toStdString();
        EXPECT_EQ(m_port.shown.mid(ended + 1, c.lines.size()), c.lines)
            << reportText().toStdString();
        if (c.lines.isEmpty()) {
            EXPECT_FALSE(reportText().contains(QStringLiteral("Tarvo leaves out")));
        }
        EXPECT_EQ(curDesc().DescRecord.NSources, 1);
    }
}

// Deck forms nec2c stops at or reads otherwise than they look: each opens as nec2c reads it or
// the report names the difference, and nec2c on the typed deck and on the description's own deck
// shows which of the two it is.
TEST_F(NecImport, DeckFormsNec2cReadsOtherwiseAreNamed) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    enum Check { SameZ, OtherZ, OtherGain, Nec2cStops, Nec2cNaN, Told };
    const QString head = QStringLiteral("CM Dipole\nCE\nGW 1 11 0 0 -2.6 0 0 2.6 .001\nGE 0\n");
    const QString load = QStringLiteral("LD 4 1 3 3 10 20\n");
    const QString src = QStringLiteral("EX 0 1 6 0 1 0\n");
    const QString fr = QStringLiteral("FR 0 1 0 0 28.5 0\n");
    const QString rp = QStringLiteral("RP 0 1 73 1000 90 0 0 5\n");
    const QString rest = src + fr + rp + QStringLiteral("EN\n");
    const QString raised = QStringLiteral("CM Vertical\nCE\nGW 1 11 0 0 2.4 0 0 7.6 .001\nGE 1\n");
    const struct {
        const char* name;
        QString deck;
        const char* said;  // what the report says of it
        Check check;
        const char* nec2cSays;  // nec2c's own error, where it stops
        // The deck nec2c's numbers are taken from instead, where it gives none for this one
        // (NaN): the deck as its reading in the report gives it.
        QString asRead = QString();
    } cases[] = {
        {"untouched", head + load + rest, "", SameZ, ""},
        {"a load after the last run", head + src + fr + rp + load + QStringLiteral("EN\n"),
         "Line 8: LD after the deck's last run (RP on line 7): nec2c has computed before it "
         "reads the card",
         SameZ, ""},
        {"a frequency after the last run",
         head + load + src + rp + QStringLiteral("FR 0 1 0 0 29.5 0\nEN\n"),
         "Line 8: FR after the deck's last run (RP on line 7)", SameZ, ""},
        {"a load between two runs", head + src + fr + rp + load + rp + QStringLiteral("EN\n"),
         "Line 8: LD between two runs: nec2c computes the run on line 7 without it and the later "
         "ones with it; Tarvo computes only the run on line 7:\nNot Translated: LD 4 1 3 3 10 20",
         SameZ, ""},
        {"a frequency between two runs",
         head + load + src + fr + rp + QStringLiteral("FR 0 1 0 0 29.5 0\n") + rp +
             QStringLiteral("EN\n"),
         "Line 9: FR between two runs: nec2c computes the run on line 8 without it and the later "
         "ones with it; Tarvo computes only the run on line 8:\nNot Translated: FR 0 1 0 0 29.5 0",
         SameZ, ""},
        {"LD -1 after a load", head + load + QStringLiteral("LD -1\n") + rest,
         "Line 6: LD -1 after loads", OtherZ, ""},
        {"LD -1 before any load", head + QStringLiteral("LD -1\n") + load + rest, "", SameZ, ""},
        {"two wire-loss cards on one wire",
         head + QStringLiteral("LD 5 1 0 0 5.8E7\nLD 5 1 0 0 1E6\n") + rest,
         "LD 5: more than one wire-loss card on wire #1: nec2c adds their losses", OtherZ, ""},
        {"a wire-loss card of conductivity 0 for every wire and one of a wire",
         head + QStringLiteral("LD 5 0 0 0 0\nLD 5 1 0 0 1E6\n") + rest,
         "LD 5: a conductivity of 0, for which nec2c computes no numbers", SameZ, "",
         head + QStringLiteral("LD 5 1 0 0 1E6\n") + rest},
        {"a wire-loss card of conductivity 0 for a wire",
         head + load + QStringLiteral("LD 5 1 0 0 0\n") + rest,
         "LD 5: a conductivity of 0, for which nec2c computes no numbers", SameZ, "",
         head + load + rest},
        {"a wire-loss card of negative conductivity",
         head + load + QStringLiteral("LD 5 1 0 0 -1E5\n") + rest,
         "LD 5: a negative conductivity, for which nec2c computes no numbers", SameZ, "",
         head + load + rest},
        // nec2c computes with it: a wire carrying next to no current.
        {"a wire-loss card of a conductivity a float does not hold",
         head + load + QStringLiteral("LD 5 1 0 0 1E-50\n") + rest,
         "LD 5: a conductivity of 1e-50 S/m, below the 1E-20 S/m Tarvo holds, which it takes "
         "instead; nec2c computes with it, and its numbers differ: LD 5 1 0 0 1E-50",
         OtherZ, ""},
        {"directive gain", head + load + src + fr + QStringLiteral("RP 0 1 73 1010 90 0 0 5\nEN\n"),
         "RP: the card asks for directive gain", OtherGain, ""},
        {"no EN", head + load + src + fr + rp, "EN: the deck ends without its EN card", Nec2cStops,
         "CARD'S MNEMONIC CODE TOO SHORT OR MISSING"},
        {"EX 5",
         head + load + QStringLiteral("EX 5 1 6 0 1 0\n") + fr + rp + QStringLiteral("EN\n"),
         "EX 5: nec2c applies this source at the current's slope discontinuity, which gives other "
         "numbers than the voltage source (EX 0) Tarvo computes with: EX 5 1 6 0 1 0",
         OtherZ, ""},
        // A frequency typed in above the old one, which was left.
        {"two frequencies before the run",
         head + load + src + QStringLiteral("FR 0 1 0 0 25 0\n") + fr + rp + QStringLiteral("EN\n"),
         "Line 7: FR followed by another FR card before the run (line 8): nec2c computes at the "
         "later one, and so does Tarvo: FR 0 1 0 0 25 0",
         SameZ, ""},
        {"two frequencies before the run, the later at 0 MHz",
         head + load + src + fr + QStringLiteral("FR 0 1 0 0 0 0\n") + rp + QStringLiteral("EN\n"),
         "Line 7: FR followed by another FR card before the run (line 8): nec2c takes the later "
         "one, where it computes no numbers; Tarvo takes neither (see line 8): FR 0 1 0 0 28.5 0",
         Told, ""},
        {"FR 0",
         head + load + src + QStringLiteral("FR 0 1 0 0 0 0\n") + rp + QStringLiteral("EN\n"),
         "Line 7: FR at 0 MHz, where nec2c computes no numbers", Told, ""},
        {"GN 3", raised + QStringLiteral("GN 3 0 0 0 13 .005\n") + load + rest,
         "GN 3: nec2c takes ground type 3 for its reflection-coefficient ground", OtherZ, ""},
        {"CM after CE", QStringLiteral("CM Dipole\nCE\nCM more\n") + head.mid(13) + load + rest,
         "Line 3: CM after the comments' CE", Nec2cStops, "GEOMETRY DATA CARD ERROR"},
        {"a second CE", QStringLiteral("CM Dipole\nCE\nCE\n") + head.mid(13) + load + rest,
         "Line 3: CE after the comments' CE", Nec2cStops, "GEOMETRY DATA CARD ERROR"},
        {"a D exponent", head + QStringLiteral("LD 4 1 3 3 1.0D1 20\n") + rest,
         "Line 5: \"1.0D1\" is a number nec2c refuses: it stops at this card (NON-NUMERICAL "
         "CHARACTER 'D' IN FLOAT FIELD) and runs nothing after it; Tarvo reads it as 10: "
         "LD 4 1 3 3 1.0D1 20",
         Nec2cStops, "NON-NUMERICAL CHARACTER 'D' IN FLOAT FIELD"},
        {"a point in a whole number", head + QStringLiteral("LD 4 1 3.0 3 10 20\n") + rest,
         "(NON-NUMERICAL CHARACTER '.' IN INTEGER FIELD) and runs nothing after it; Tarvo reads "
         "it as 3: LD 4 1 3.0 3 10 20",
         Nec2cStops, "NON-NUMERICAL CHARACTER '.' IN INTEGER FIELD"},
        // nec2c reads 133 characters of a line, and the rest as a card of its own.
        {"a card longer than nec2c reads",
         head + QStringLiteral("LD 4 1 3 3 10 20.") + QString(130, QLatin1Char('0')) +
             QLatin1Char('\n') + rest,
         "Line 5 runs past column 132, where nec2c ends a card: it does not read "
         "\"000000000000000\" as part of it but as a card of its own",
         Nec2cStops, "FAULTY DATA CARD LABEL"},
        {"a comment longer than nec2c reads",
         QStringLiteral("CM Dipole\nCM ") + QString(140, QLatin1Char('x')) +
             QStringLiteral("\nCE\n") + head.mid(13) + load + rest,
         "Line 2: 143 characters, of which nec2c reads 133", Nec2cStops,
         "INCORRECT LABEL FOR A COMMENT CARD"},
        {"a comment whose rest past what nec2c reads begins with a blank",
         QStringLiteral("CM Dipole\nCM ") + QString(130, QLatin1Char('x')) +
             QStringLiteral(" more words\nCE\n") + head.mid(13) + load + rest,
         "Line 2: 144 characters, of which nec2c reads 133 and passes over the rest, which "
         "begins with a blank; Tarvo reads the whole line: CM",
         SameZ, ""},
        {"a comment whose rest past what nec2c reads is a comment",
         QStringLiteral("CM Dipole\nCM ") + QString(130, QLatin1Char('x')) +
             QStringLiteral("CM more\nCE\n") + head.mid(13) + load + rest,
         "Line 2: 140 characters, of which nec2c reads 133 and reads the rest as a comment of its "
         "own; Tarvo reads the whole line: CM",
         SameZ, ""},
        {"blanks past what nec2c reads",
         head + QStringLiteral("LD 4 1 3 3 10 20") + QString(130, QLatin1Char(' ')) +
             QLatin1Char('\n') + rest,
         "", SameZ, ""},
        // A card nec2c does not know, or not where it stands; its control characters named.
        {"a line of only a tab", head + load + QStringLiteral("\t\n") + rest,
         "Line 6: \"<TAB>\" is no card nec2c knows: nec2c stops at it (COMMAND DATA CARD ERROR: "
         "CARD'S MNEMONIC CODE TOO SHORT OR MISSING) and runs nothing after it; Tarvo passes it "
         "over.",
         Nec2cStops, "CARD'S MNEMONIC CODE TOO SHORT OR MISSING"},
        {"a form feed among the structure's cards",
         head.left(head.size() - 5) + QStringLiteral("\f\nGE 0\n") + load + rest,
         "Line 4: \"<FF>\" is no card nec2c knows: nec2c stops at it (GEOMETRY DATA CARD ERROR: "
         "CARD'S MNEMONIC CODE TOO SHORT OR MISSING)",
         Nec2cStops, "CARD'S MNEMONIC CODE TOO SHORT OR MISSING"},
        // A form feed glued to a number, as a page break pasted in leaves it.
        {"a form feed after the structure's end",
         head.left(head.size() - 5) + QStringLiteral("GE 0\f\n") + load + rest,
         "Line 4: \"0<FF>\" is a number nec2c refuses for its form feed: it stops at this card "
         "(NON-NUMERICAL CHARACTER '<FF>' IN INTEGER FIELD) and runs nothing after it; Tarvo "
         "reads it as 0: GE 0<FF>",
         Nec2cStops, "NON-NUMERICAL CHARACTER '\f' IN INTEGER FIELD"},
        {"a form feed inside a load's number", head + QStringLiteral("LD 4 1 3 3 10\f20\n") + rest,
         "Line 5: \"10<FF>20\" is a number nec2c refuses for its form feed: it stops at this card "
         "(NON-NUMERICAL CHARACTER '<FF>' IN FLOAT FIELD) and runs nothing after it; Tarvo reads "
         "it as 10: LD 4 1 3 3 10<FF>20",
         Nec2cStops, "NON-NUMERICAL CHARACTER '\f' IN FLOAT FIELD"},
        {"a form feed after a source's number",
         head + load + QStringLiteral("EX 0 1 6 0 1\f 0\n") + fr + rp + QStringLiteral("EN\n"),
         "Line 6: \"1<FF>\" is a number nec2c refuses for its form feed", Nec2cStops,
         "NON-NUMERICAL CHARACTER '\f' IN FLOAT FIELD"},
        {"a carriage return inside a card", head + QStringLiteral("LD 4 1 3 3 10\r20\n") + rest,
         "Line 6: \"20\" is no card nec2c knows: nec2c stops at it (FAULTY DATA CARD LABEL AFTER "
         "GEOMETRY SECTION)",
         Nec2cStops, "FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION"},
        // nec2c reads the numbers of the line the carriage return begins before its mnemonic.
        {"a carriage return inside a card before a number nec2c refuses",
         head + load + QStringLiteral("EX 0 1 6\r,0,1.,0.\n") + fr + rp + QStringLiteral("EN\n"),
         "Line 7: \",0,1.,0.\" is no card nec2c knows: nec2c stops at it (COMMAND DATA CARD \",0\" "
         "ERROR: NON-NUMERICAL CHARACTER '.' IN INTEGER FIELD) and runs nothing after it; Tarvo "
         "passes it over.",
         Nec2cStops, "COMMAND DATA CARD \",0\" ERROR"},
        {"a second GE", head + QStringLiteral("GE 0\n") + load + rest,
         "Line 5: a second GE, after the structure's cards have ended: nec2c stops at it (FAULTY "
         "DATA CARD LABEL AFTER GEOMETRY SECTION) and runs nothing after it; Tarvo reads on past "
         "it.",
         Nec2cStops, "FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION"},
        {"a wire after GE", head + QStringLiteral("GW 2 5 1 0 -1 1 0 1 .001\n") + load + rest,
         "Line 5: GW after the GE that ends the structure's cards: nec2c stops at it (FAULTY DATA "
         "CARD LABEL AFTER GEOMETRY SECTION) and runs nothing after it; Tarvo reads it.",
         Nec2cStops, "FAULTY DATA CARD LABEL AFTER GEOMETRY SECTION"},
        {"a load before GE", head.left(head.size() - 5) + load + QStringLiteral("GE 0\n") + rest,
         "Line 4: LD among the structure's cards, before the GE that ends them: nec2c stops at it "
         "(GEOMETRY DATA CARD ERROR) and runs nothing after it; Tarvo leaves it out.",
         Nec2cStops, "GEOMETRY DATA CARD ERROR"},
        {"a load's segments reversed", head + QStringLiteral("LD 4 1 5 3 10 20\n") + rest,
         "Line 5: the load's segments end before they start (5 to 3): nec2c stops at the card "
         "(DATA FAULT ON LOADING CARD) and runs nothing after it; Tarvo leaves it out: "
         "LD 4 1 5 3 10 20",
         Nec2cStops, "DATA FAULT ON LOADING CARD"},
        {"a source on a tag no wire has",
         head + load + QStringLiteral("EX 0 9 6 0 1 0\n") + fr + rp + QStringLiteral("EN\n"),
         "Line 6: the source's tag 9 is no wire's: nec2c stops at the card (NO SEGMENT HAS AN "
         "ITAG OF 9) and runs nothing after it; Tarvo leaves it out: EX 0 9 6 0 1 0",
         Nec2cStops, "NO SEGMENT HAS AN ITAG OF 9"},
        {"a load on a tag no wire has", head + QStringLiteral("LD 4 9 3 3 10 20\n") + rest,
         "Line 5: the load's tag 9 is no wire's: nec2c stops at the deck's first run (LOADING "
         "DATA CARD ERROR, NO SEGMENT HAS AN ITAG = 9) and computes nothing; Tarvo leaves it out: "
         "LD 4 9 3 3 10 20",
         Nec2cStops, "NO SEGMENT HAS AN ITAG = 9"},
        {"a load to the wire's end", head + QStringLiteral("LD 4 1 3 0 10 20\n") + rest, "", SameZ,
         ""},
        {"blank lines and a tab after the mnemonic",
         head + QStringLiteral("\n   \nLD\t4 1 3 3 10 20\n") + rest, "", SameZ, ""},
        // A cliff pattern without its 2nd medium, and a cut where every phi is one direction.
        {"RP 3 over a ground without GD",
         raised + QStringLiteral("GN 1\n") + load + src + fr +
             QStringLiteral("RP 3 1 73 1000 70 0 0 5\nEN\n"),
         "RP 3: the pattern beside a cliff takes its 2nd medium from GD or GN, and none gives one "
         "before this card: nec2c takes a medium of 0 and prints NaN for every gain",
         Nec2cNaN, ""},
        {"RP 3 over a ground with GD",
         raised + QStringLiteral("GN 1\nGD 0 0 0 0 13 .005 0 0\n") + load + src + fr +
             QStringLiteral("RP 3 1 73 1000 70 0 0 5\nEN\n"),
         "", Told, ""},
        // nec2c computes the first pattern before it reads the medium.
        {"RP 3 before its GD",
         raised + QStringLiteral("GN 1\n") + load + src + fr +
             QStringLiteral("RP 3 1 73 1000 70 0 0 5\nGD 0 0 0 0 13 .005 10 0\n") +
             QStringLiteral("RP 3 1 73 1000 70 0 0 5\nEN\n"),
         "Line 10: GD between two runs: nec2c computes the run on line 9 without it and the later "
         "ones with it; Tarvo computes only the run on line 9:\nNot Translated: GD 0 0 0 0 13 "
         ".005 10 0",
         Nec2cNaN, ""},
        // A medium nec2c computes with, which the description cannot hold.
        {"RP 3 over a GD of permittivity 0",
         raised + QStringLiteral("GN 1\nGD 0 0 0 0 0 .01 10 0\n") + load + src + fr +
             QStringLiteral("RP 3 1 73 1000 70 0 0 5\nEN\n"),
         "RP 3: nec2c computes the pattern beside a cliff over the 2nd medium of permittivity 0 "
         "and conductivity 0.01 S/m, which Tarvo cannot take",
         OtherGain, ""},
        {"RP 3 over a GD of conductivity 0",
         raised + QStringLiteral("GN 1\nGD 0 0 0 0 13 0 10 0\n") + load + src + fr +
             QStringLiteral("RP 3 1 73 1000 70 0 0 5\nEN\n"),
         "RP 3: nec2c computes the pattern beside a cliff over the 2nd medium of permittivity 13 "
         "and conductivity 0 S/m, which Tarvo cannot take (it needs a permittivity of 1 or more "
         "and a conductivity above 0); Tarvo computes the pattern without the cliff.",
         OtherGain, ""},
        {"RP 3 over a real ground whose GD has conductivity 0",
         raised + QStringLiteral("GN 2 0 0 0 13 .005\nGD 0 0 0 0 13 0 10 0\n") + load + src + fr +
             QStringLiteral("RP 3 1 73 1000 70 0 0 5\nEN\n"),
         "Tarvo computes the pattern with its default ground in that medium's place.", OtherGain,
         ""},
        {"RP with no fields", head + load + src + fr + QStringLiteral("RP\nEN\n"),
         "RP: theta 0 looks straight up, where every phi is the same direction: nec2c gives the "
         "gain of that one direction; Tarvo's azimuth cut at elevation 90 deg shows that one "
         "value all round, which is no pattern.",
         SameZ, ""},
        {"an azimuth cut below the horizon over ground",
         raised + QStringLiteral("GN 1\n") + load + src + fr +
             QStringLiteral("RP 0 1 73 1000 99 0 0 5\nEN\n"),
         "RP: elevation -9 deg (theta 99) looks into the ground, where nec2c gives no field "
         "(every gain -999.99 dB); Tarvo's azimuth cut over ground takes elevation 9 deg, above "
         "it, instead.",
         OtherGain, ""},
        {"an azimuth cut above the horizon over ground",
         raised + QStringLiteral("GN 1\n") + load + src + fr +
             QStringLiteral("RP 0 1 73 1000 81 0 0 5\nEN\n"),
         "", SameZ, ""},
        {"an azimuth cut of step 0",
         head + load + src + fr + QStringLiteral("RP 0 1 73 1000 90 0 0 0\nEN\n"),
         "RP: nec2c computes the 73 points of a step of 0 in the one direction theta 90, phi 0, "
         "which is no pattern: its gains differ from Tarvo's cut.",
         Told, ""},
        {"RP of one direction at the horizon",
         head + load + src + fr + QStringLiteral("RP 0 1 1 1000 90 0 0 0\nEN\n"), "", SameZ, ""},
        // nec2c ends with a segmentation fault, printing nothing of its own.
        {"a GE whose second field is not 0",
         QStringLiteral("CM Dipole\nCE\nGW 1 11 0 0 -2.6 0 0 2.6 .001\nGE 0 1\n") + load + rest,
         "GE: nec2c ends with a segmentation fault on a second field other than 0 and computes "
         "nothing; Tarvo ignores the field: GE 0 1",
         Nec2cStops, ""},
        {"a GE over ground whose second field is not 0",
         QStringLiteral("CM Vertical\nCE\nGW 1 11 0 0 2.4 0 0 7.6 .001\nGE 1 -3\nGN 1\n") + src +
             fr + rp + QStringLiteral("EN\n"),
         "GE: nec2c ends with a segmentation fault on a second field other than 0 and computes "
         "nothing; Tarvo ignores the field: GE 1 -3",
         Nec2cStops, ""},
        // The card's remark is quoted apart from it.
        {"a letter after a number, and a remark",
         head + QStringLiteral("LD 4 1 3 3 10x 20 ! the trap\n") + rest,
         "(NON-NUMERICAL CHARACTER 'x' IN FLOAT FIELD) and runs nothing after it; Tarvo reads "
         "it as 10: LD 4 1 3 3 10x 20   (remark: the trap)",
         Nec2cStops, "NON-NUMERICAL CHARACTER 'x' IN FLOAT FIELD"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(import(c.deck, QStringLiteral("form%1.nec").arg(++n)));
        const QString said = reportText();
        if (*c.said != 0) {
            EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        } else {
            for (const auto& other : cases) {
                if (*other.said != 0) {
                    EXPECT_FALSE(said.contains(QLatin1String(other.said))) << said.toStdString();
                }
            }
        }
        const Nec2cResult typed =
            runNec2c(m_dir.path(), (c.asRead.isEmpty() ? c.deck : c.asRead).toLatin1());
        if (!c.asRead.isEmpty()) {
            runNec2c(m_dir.path(), c.deck.toLatin1());
            QFile out(m_dir.filePath(QStringLiteral("direct.out")));
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_TRUE(out.readAll().contains("EFFICIENCY    =    -nan Percent"));
        }
        if (c.check == Nec2cStops) {
            EXPECT_FALSE(typed.ok);
            QFile out(m_dir.filePath(QStringLiteral("direct.out")));
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_TRUE(out.readAll().contains(c.nec2cSays)) << c.nec2cSays;
            continue;
        }
        if (c.check == Nec2cNaN) {
            EXPECT_TRUE(typed.ok);
            QFile out(m_dir.filePath(QStringLiteral("direct.out")));
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_TRUE(out.readAll().contains(" nan "));
            continue;
        }
        if (c.check == Told) {
            continue;
        }
        const Nec2cResult opened = runNec2c(
            m_dir.path(), placedDeck(QStringLiteral("form%1_again.nec").arg(n)).toLatin1());
        ASSERT_TRUE(typed.ok && opened.ok);
        const bool sameZ = std::abs(opened.z - typed.z) <= 2e-3 * std::abs(typed.z) + 0.01;
        EXPECT_EQ(sameZ, c.check != OtherZ) << typed.z << " " << opened.z;
        if (c.check == OtherGain) {
            EXPECT_GT(std::fabs(opened.maxGain - typed.maxGain), 0.05)
                << typed.maxGain << " " << opened.maxGain;
        }
    }
}

// Over ground nec2c gives no field for a theta above 90.01 as typed, and computes any other,
// a negative one below the horizon too: the report names a cut exactly where nec2c's gains are
// not those of the cut the program shows.
TEST_F(NecImport, AnAzimuthCutOverGroundIsNamedWhereNec2cGivesNoField) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const struct {
        const char* theta;
        bool named;
    } cases[] = {
        {"99", true}, {"180", true}, {"269", true}, {"-91", false}, {"-179", false}, {"81", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theta);
        const QString deck =
            QStringLiteral(
                "CM Two wires\nCE\nGW 1 21 -2.6 0 6 2.6 0 6 .001\n"
                "GW 2 21 -2.8 1.2 6 2.8 1.2 6 .001\nGE 1\nGN 1\n"
                "EX 0 1 11 0 1 0\nFR 0 1 0 0 28.5 0\nRP 0 1 72 1000 %1 0 1 5\nEN\n")
                .arg(QLatin1String(c.theta));
        ASSERT_TRUE(import(deck, QStringLiteral("cut.nec")));
        const QString said = reportText();
        EXPECT_EQ(
            said.contains(QStringLiteral("looks into the ground, where nec2c gives no field")),
            c.named)
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("nec2c gives the gain of that one direction")))
            << said.toStdString();
        const Nec2cResult typed = runNec2c(m_dir.path(), deck.toLatin1());
        const Nec2cResult opened =
            runNec2c(m_dir.path(), placedDeck(QStringLiteral("cut_again.nec")).toLatin1());
        ASSERT_TRUE(typed.ok && opened.ok);
        EXPECT_EQ(std::fabs(opened.maxGain - typed.maxGain) > 0.05, c.named)
            << typed.maxGain << " " << opened.maxGain;
    }
}

// nec2c reads no field past its count (nine on a geometry card, ten on the others), whatever
// number stands there: one beyond a float costs the card nothing.
TEST_F(NecImport, ANumberBeyondAFloatPastTheFieldsNec2cReadsKeepsTheCard) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const struct {
        const char* name;
        const char* wire;
        const char* data;
    } cases[] = {
        {"a wire's tenth field", "GW 1 21 0 0 -2.6 0 0 2.6 .001 1E39",
         "LD 5 1 0 0 5.8E7\nEX 0 1 11 0 1 0"},
        {"a wire-loss card's eleventh field", "GW 1 21 0 0 -2.6 0 0 2.6 .001",
         "LD 5 1 0 0 5.8E7 0 0 0 0 0 -1E39\nEX 0 1 11 0 1 0"},
        {"a source's eleventh field", "GW 1 21 0 0 -2.6 0 0 2.6 .001",
         "LD 5 1 0 0 5.8E7\nEX 0 1 11 0 1 0 0 0 0 0 1E39"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString deck = QStringLiteral(
                                 "CM Two wires\nCE\n%1\nGW 2 21 1.2 0 -2.8 1.2 0 2.8 .001\nGE 0\n"
                                 "%2\nFR 0 1 0 0 28.5 0\nXQ\nEN\n")
                                 .arg(QLatin1String(c.wire), QLatin1String(c.data));
        ASSERT_TRUE(import(deck, QStringLiteral("far.nec")));
        EXPECT_FALSE(reportText().contains(QStringLiteral("beyond the largest number")))
            << reportText().toStdString();
        EXPECT_EQ(curDesc().DescRecord.NWires, 2);
        EXPECT_GE(curDesc().DescRecord.NSources, 1);
        const Nec2cResult typed = runNec2c(m_dir.path(), deck.toLatin1());
        const Nec2cResult opened =
            runNec2c(m_dir.path(), placedDeck(QStringLiteral("far_again.nec")).toLatin1());
        ASSERT_TRUE(typed.ok && opened.ok);
        const double tol = 2e-3 * std::abs(typed.z) + 0.01;
        EXPECT_NEAR(opened.z.real(), typed.z.real(), tol);
        EXPECT_NEAR(opened.z.imag(), typed.z.imag(), tol);
    }
}

// nec2c reads ten fields of these cards, but the card's kind makes no use of some of them: a
// number beyond a float there changes nothing nec2c computes and costs the card nothing. One the
// kind uses is still refused and named.
TEST_F(NecImport, ANumberBeyondAFloatInAFieldTheCardsKindDoesNotUseKeepsTheCard) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QStringList base = {QStringLiteral("GE 0"),
                              QStringLiteral("GN 1"),
                              QStringLiteral("LD 5 1 0 0 1E6"),
                              QStringLiteral("LD 4 2 11 11 50 -30"),
                              QStringLiteral("EX 0 1 11 0 1 0"),
                              QStringLiteral("FR 0 1 0 0 28.5 0"),
                              QStringLiteral("RP 0 1 73 1000 80 0 0 5")};
    const struct {
        int card;   // of base
        int field;  // where 1E39 goes (1-based; fields between are typed 0)
        bool used;  // by the card's kind: the card is refused
        // A whole number, at whose E nec2c stops.
        bool whole = false;
    } cases[] = {
        {0, 3, false},      {0, 9, false},                       // GE's reals
        {1, 5, false},      {1, 10, false},                      // a perfect ground's constants
        {2, 6, false},      {2, 7, false},      {2, 10, false},  // LD 5
        {3, 7, false},      {3, 8, false},      {3, 6, true},    // LD 4
        {4, 7, false},      {4, 10, false},     {4, 6, true},    // EX 0
        {5, 7, false},      {5, 10, false},                      // FR
        {6, 9, false},                                           // RP 0
        {3, 2, true, true}, {4, 3, true, true},                  // LD 4's tag, EX 0's segment
    };
    for (const auto& c : cases) {
        QStringList cards = base;
        QStringList fields = cards[c.card].split(QLatin1Char(' '));
        while (fields.size() <= c.field) {
            fields << QStringLiteral("0");
        }
        fields[c.field] = QStringLiteral("1E39");
        cards[c.card] = fields.join(QLatin1Char(' '));
        SCOPED_TRACE(cards[c.card].toStdString());
        const QString deck = QStringLiteral(
                                 "CM Two wires\nCE\nGW 1 21 0 0 2.4 0 0 7.6 .001\n"
                                 "GW 2 21 1.2 0 2.2 1.2 0 7.8 .001\n") +
                             cards.join(QLatin1Char('\n')) + QStringLiteral("\nEN\n");
        ASSERT_TRUE(import(deck, QStringLiteral("unused.nec")));
        const QString said = reportText();
        EXPECT_EQ(said.contains(QStringLiteral("beyond the largest number")), c.used)
            << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("Not Translated")), c.used) << said.toStdString();
        const QString stop = QStringLiteral("NON-NUMERICAL CHARACTER 'E' IN INTEGER FIELD");
        EXPECT_EQ(said.contains(QStringLiteral("\"1E39\" is a number nec2c refuses: it stops at "
                                               "this card (") +
                                stop),
                  c.whole)
            << said.toStdString();
        if (c.whole) {
            EXPECT_FALSE(runNec2c(m_dir.path(), deck.toLatin1()).ok);
            QFile out(m_dir.filePath(QStringLiteral("direct.out")));
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromLatin1(out.readAll()).contains(stop));
        }
        if (!c.used) {
            expectOpenedIsNec2csReading(deck, QStringLiteral("unused_again.nec"));
        }
    }
}

TEST_F(NecImport, ReportIsHeldDuringStartUp) {
    fileState().StartupReportKind = 1;
    ASSERT_TRUE(import(QStringLiteral("GW 1 5 0 0 0 0 0 1 .001\nGE 0\nEX 0 1 3 0 1 0\n")));
    EXPECT_EQ(m_port.count, 0);
    EXPECT_EQ(fileState().StartupReportKind, 1);
    EXPECT_TRUE(
        fileState().HeldImportReport.contains(QStringLiteral("NEC File translation complete.")));
}

TEST_F(NecImport, NoGeAndNoExWarnings) {
    ASSERT_TRUE(
        import(QStringLiteral("GW 1 5 0 0 0 0 0 1 .001\nEX 0 1 3 0 1 0\nFR 0 1 0 0 7 0\nXQ\n")));
    EXPECT_TRUE(reportHas(QStringLiteral("Warning: No valid EX card found.")));
    EXPECT_TRUE(reportHas(QStringLiteral("Warning: No valid GE card found.")));
    EXPECT_EQ(curDesc().DescRecord.FreqMHz, 299.8f);
    EXPECT_EQ(curDesc().DescRecord.NSources, 1);
}

TEST_F(NecImport, YagiWithLoadsAndLine) {
    ASSERT_TRUE(
        import(QStringLiteral("CM Yagi\n"
                              "GW 1 11 -.2 0 -2.5 -.2 0 2.5 .005\n"
                              "GW 2 11 0 0 -2.4 0 0 2.4 .005\n"
                              "GW 3 11 .2 0 -2.2 .2 0 2.2 .005\n"
                              "GW 4 1 0 1 -0.05 0 1 0.05 .005\n"
                              "GE 0\n"
                              "LD 0 1 6 6 50 1E-6 0\n"
                              "LD 4 3 3 3 50 -25\n"
                              "TL 2 6 4 1 50 0 1 -1 0 0\n"
                              "TL 0 999 4 1 50 0\n"
                              "EX 0 4 1 0 1 0\n"
                              "FR 0 1 0 0 28 0\n"
                              "EN\n")));
    const Description& d = curDesc();
    const DescRec& r = d.DescRecord;
    EXPECT_EQ(r.NWires, 4);
    // The line's shunt of 1 - j1 S on end 1 is the third, a parallel load on that segment.
    ASSERT_EQ(r.NLoads, 3);
    EXPECT_EQ(r.LoadTypeLetter.text(), QStringLiteral("R"));
    EXPECT_TRUE(reportHas(QStringLiteral(
        "LD: Loads are mix of RLC/wire loss and R + j X. R + j X conv. to series RLC.")));
    EXPECT_FLOAT_EQ(d.LoadRLC(1, 1), 50.0f);
    EXPECT_FLOAT_EQ(d.LoadRLC(2, 1), 1e-6f);
    EXPECT_EQ(d.LoadRLCType(1), QStringLiteral("S"));
    EXPECT_FLOAT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 2), 3.0f);
    EXPECT_NEAR(d.LoadRLC(1, 2), 50.0f, 1e-3);  // R + jX made series RLC at 28 MHz
    ASSERT_EQ(r.NTLines, 1);
    EXPECT_FLOAT_EQ(d.TLData(1, 1), 50.0f);
    EXPECT_FLOAT_EQ(d.TLData(3, 1), 1.0f);
    EXPECT_FLOAT_EQ(d.ObjPos(objtype::TLine, objfield::Wire, 1, 1), 2.0f);
    EXPECT_FLOAT_EQ(d.ObjPos(objtype::TLine, objfield::Wire, 2, 1), 4.0f);
    EXPECT_EQ(d.LoadConn(3), QStringLiteral("P"));
    EXPECT_FLOAT_EQ(d.ObjPos(objtype::Load, objfield::Wire, 1, 3), 2.0f);
    EXPECT_TRUE(reportText().contains(QStringLiteral(
        "TL: A line's card gives its end at tag 2, segment 6 a shunt admittance of 1 - j1 S")))
        << reportText().toStdString();
    EXPECT_TRUE(reportHas(QStringLiteral("Invalid object placement specification.")));
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: TL 0 999 4 1 50 0")));
}

TEST_F(NecImport, ArcsMovesCopiesReflectionsAndScaling) {
    ASSERT_TRUE(import(QStringLiteral("GA 2 8 1 0 90 .001\nGE 0\n")));
    {
        const Description& d = curDesc();
        ASSERT_EQ(d.DescRecord.NWires, 8);
        EXPECT_FLOAT_EQ(end(1, 1, 1), 1.0f);
        EXPECT_FLOAT_EQ(end(3, 1, 1), 0.0f);
        EXPECT_FLOAT_EQ(end(1, 2, 8), 0.0f);
        EXPECT_FLOAT_EQ(end(3, 2, 8), 1.0f);
        EXPECT_FLOAT_EQ(d.WireDia(5), 0.002f);
        EXPECT_EQ(d.WireSegs(8), 1);
    }
    // Two copies, each moved 1 m further along x; the second copy's tag is 21.
    ASSERT_TRUE(
        import(QStringLiteral("GW 1 3 0 0 0 0 0 1 .001\n"
                              "GM 10 2 0 0 0 1 0 0\n"
                              "GE 0\n"
                              "EX 0 21 2 0 1 0\n")));
    ASSERT_EQ(curDesc().DescRecord.NWires, 3);
    EXPECT_FLOAT_EQ(end(1, 1, 3), 2.0f);
    EXPECT_EQ(curDesc().WireSegs(3), 3);
    EXPECT_FLOAT_EQ(curDesc().ObjPos(objtype::Source, objfield::Wire, 1, 1), 3.0f);

    // A move leaves the wire count; rotation by 90 degrees about z.
    ASSERT_TRUE(import(QStringLiteral("GW 1 3 1 0 0 1 0 1 .001\nGM 0 0 0 0 90 0 0 0\nGE 0\n")));
    ASSERT_EQ(curDesc().DescRecord.NWires, 1);
    EXPECT_NEAR(end(1, 1, 1), 0.0f, 1e-6);
    EXPECT_NEAR(end(2, 1, 1), 1.0f, 1e-6);

    // GR 1 4: three rotated copies.
    ASSERT_TRUE(import(QStringLiteral("GW 1 3 1 0 0 1 0 1 .001\nGR 1 4\nGR 1 1\nGE 0\n")));
    ASSERT_EQ(curDesc().DescRecord.NWires, 4);
    EXPECT_NEAR(end(1, 1, 3), -1.0f, 1e-6);
    EXPECT_TRUE(
        reportHas(QStringLiteral("The following card specified only one final structure:")));

    // GX 111 on a wire off every plane gives eight wires.
    ASSERT_TRUE(import(QStringLiteral("GW 1 3 1 1 1 2 2 2 .001\nGX 1 111\nGE 0\n")));
    EXPECT_EQ(curDesc().DescRecord.NWires, 8);
    // A wire in the plane y = 0 refuses the X-Z reflection.
    ASSERT_TRUE(import(QStringLiteral("GW 1 3 1 0 1 2 0 2 .001\nGX 1 10\nGE 0\n")));
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
    EXPECT_TRUE(reportHas(
        QStringLiteral("Following card rejected due to wire(s) in the plane of symmetry:")));

    // GS doubles coordinates and diameters; a factor of 0 is not translated.
    ASSERT_TRUE(import(QStringLiteral("GW 1 3 1 0 0 1 0 1 .001\nGS 0 0 2\nGS 0 0 0\nGE 0\n")));
    EXPECT_FLOAT_EQ(end(3, 2, 1), 2.0f);
    EXPECT_FLOAT_EQ(curDesc().WireDia(1), 0.004f);
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: GS 0 0 0")));
    EXPECT_TRUE(
        reportHas(QStringLiteral("Line 3: the scale factor \"0\" is not a number above 0:")));
    // A factor too small for a card is refused with that reason.
    ASSERT_TRUE(import(QStringLiteral("GW 1 3 1 0 0 1 0 1 .001\nGS 0,0,1E-46\nGE 0\n")));
    EXPECT_FLOAT_EQ(end(3, 2, 1), 1.0f);
    EXPECT_TRUE(
        reportHas(QStringLiteral("Line 2: the scale factor \"1E-46\" is below the smallest number "
                                 "a card may hold (1.2E-38):")));

    // A move before any wire, and a range that names no segment.
    ASSERT_TRUE(
        import(QStringLiteral("GM 1 1 0 0 0 1 0 0\nGW 1 3 1 0 0 1 0 1 .001\n"
                              "GM 1 1 0 0 0 1 0 0 7 1\nGE 0\n")));
    EXPECT_TRUE(reportHas(QStringLiteral("No wires defined prior to GM:")));
    EXPECT_TRUE(reportHas(QStringLiteral(
        "Line 3: GM moves from tag 7, which no wire has: nec2c stops at the card (NO "
        "SEGMENT HAS AN ITAG OF 7) and runs nothing after it; Tarvo leaves it out:")));
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
}

// nec2c moves from the first segment of the tag in GM's ninth field to the last segment and reads
// no field after it: numbers there are no segment range.
TEST_F(NecImport, AMoveOrCopyReadsTheFieldsNec2cReads) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const char* cards[] = {
        "GM 0 0 0 0 0 0 0 5 2 1 3",     // no tag 3: the move was refused
        "GM 0 0 0 0 0 0 0 5 2 1 1 11",  // back to wire 1: both wires moved
        "GM 0 0 0 0 0 0 0 5 2 5",       // from segment 5: named as part of a wire
        "GM 1 1 0 0 0 1.5 0 5 2 1 1 11", "GM 0 0 0 0 0 0 0 5 0 1 3",
    };
    for (const char* card : cards) {
        SCOPED_TRACE(card);
        // Wire 2 stands in the ground until the card raises it.
        const QString deck = QStringLiteral(
                                 "CM Two wires\nCE\nGW 1 11 0 0 3.4 0 0 8.6 .001\n"
                                 "GW 2 11 1.2 0 -2.5 1.2 0 2.5 .001\n%1\nGE 0\nGN 1\n"
                                 "EX 0 1 6 0 1 0\nFR 0 1 0 0 28.5 0\nRP 0 1 73 1000 80 0 0 5\nEN\n")
                                 .arg(QLatin1String(card));
        ASSERT_TRUE(import(deck, QStringLiteral("move.nec")));
        EXPECT_FALSE(reportText().contains(QStringLiteral("GM:"))) << reportText().toStdString();
        expectOpenedIsNec2csReading(deck, QStringLiteral("move_again.nec"));
    }
    // A half in the ninth field goes up: from tag 3, which no wire has, where nec2c stops.
    const QString half = QStringLiteral(
        "CM Two wires\nCE\nGW 1 11 0 0 3.4 0 0 8.6 .001\nGW 2 11 1.2 0 -2.5 1.2 0 2.5 .001\n"
        "GM 0 0 0 0 0 0 0 5 2.5\nGE 0\nGN 1\nEX 0 1 6 0 1 0\nFR 0 1 0 0 28.5 0\nXQ\nEN\n");
    ASSERT_TRUE(import(half, QStringLiteral("half.nec")));
    EXPECT_TRUE(
        reportText().contains(QStringLiteral("Line 5: GM moves from tag 3, which no wire "
                                             "has: nec2c stops at the card (NO SEGMENT "
                                             "HAS AN ITAG OF 3)")))
        << reportText().toStdString();
    EXPECT_FALSE(runNec2c(m_dir.path(), half.toLatin1()).ok);
    QFile out(m_dir.filePath(QStringLiteral("direct.out")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().contains("NO SEGMENT HAS AN ITAG OF 3"));
}

// nec2c moves the whole structure for an ITS of -1, renumbers what a move moves by its tag
// increment, and keeps a GX or GR symmetry through a move of the whole structure in place (a
// load on a copy alone stays out of what it computes).
TEST_F(NecImport, AMoveIsReadAsNec2cReadsIt) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString pair = QStringLiteral(
        "CM Two wires\nCE\nGW 1 11 0 0 3.4 0 0 8.6 .001\nGW 2 11 1.2 0 -2.5 1.2 0 2.5 .001\n");
    const QString symmetric =
        QStringLiteral("CM Mirrored\nCE\nGW 1 21 .5 0 -2.6 .5 0 2.6 .001\nGX 1 100\n");
    const QString copyLeftOut =
        QStringLiteral("what a card puts on another copy alone it leaves out");
    const struct {
        QString head;
        const char* cards;
        QString said;
    } rows[] = {
        {pair, "GM 0 0 0 0 0 0 0 5 -1\nGE 0\nGN 1\nEX 0 1 6 0 1 0", {}},
        {pair, "GM 1 1 0 0 0 1.5 0 5 -1\nGE 0\nGN 1\nEX 0 1 6 0 1 0", {}},
        {pair, "GM 5 0 0 0 0 0 0 5 2\nGE 0\nGN 1\nLD 4 7 6 6 50 0\nEX 0 1 6 0 1 0", {}},
        {pair, "GM 5 0 0 0 0 0 0 5 0\nGE 0\nGN 1\nEX 0 6 6 0 1 0", {}},
        {symmetric, "GM 0 0 0 0 0 0 0 1 0\nGE 0\nLD 4 2 5 5 50 0\nEX 0 1 11 0 1 0", copyLeftOut},
        {symmetric, "GM 0 0 30 0 0 0 0 0 1\nGE 0\nLD 4 2 5 5 50 0\nEX 0 1 11 0 1 0", copyLeftOut},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cards);
        const QString deck = row.head + QLatin1String(row.cards) +
                             QStringLiteral("\nFR 0 1 0 0 28.5 0\nRP 0 1 73 1000 80 0 0 5\nEN\n");
        ASSERT_TRUE(import(deck, QStringLiteral("gm.nec")));
        EXPECT_FALSE(reportText().contains(QStringLiteral("no wire")))
            << reportText().toStdString();
        if (!row.said.isEmpty()) {
            EXPECT_TRUE(reportText().contains(row.said)) << reportText().toStdString();
        }
        expectOpenedIsNec2csReading(deck, QStringLiteral("gm_again.nec"));
    }
}

TEST_F(NecImport, CopiesPastTheSegmentLimitAreRefused) {
    ASSERT_TRUE(
        import(QStringLiteral("GW 1 30000 0 0 0 0 0 100 .001\n"
                              "GM 1 1 0 0 0 1 0 0\n"
                              "GX 1 100\n"
                              "GE 0\n")));
    EXPECT_EQ(curDesc().DescRecord.NWires, 1);
    EXPECT_TRUE(
        reportHas(QStringLiteral("Following card would pass the limit of 45000 segments:")));
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: GM 1 1 0 0 0 1 0 0")));
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: GX 1 100")));
}

TEST_F(NecImport, HelixCardsInBothLayouts) {
    // NEC-2 layout: 9 fields, field 9 the wire radius.
    ASSERT_TRUE(import(QStringLiteral("GH 1 16 .5 2 .1 .1 .1 .1 .001\nGE 0\n")));
    EXPECT_TRUE(
        reportHas(QStringLiteral("GH: Determined to be NEC-2 format, and processed as such.")));
    ASSERT_EQ(curDesc().DescRecord.NWires, 16);
    EXPECT_FLOAT_EQ(end(1, 1, 1), 0.1f);
    EXPECT_NEAR(end(3, 2, 16), 2.0f, 1e-5);
    EXPECT_NEAR(end(1, 2, 4), 0.1f, 1e-6);  // 4 wires per turn: back on the x axis
    EXPECT_FLOAT_EQ(curDesc().WireDia(1), 0.002f);

    // NEC-4/5 layout with a NEC-2 engine: converted to 4 turns of spacing 0.5.
    ASSERT_TRUE(import(QStringLiteral("GH 1 16 4 2 .1 .1 .001 .001 0\nGE 0\n")));
    EXPECT_TRUE(reportHas(QStringLiteral(
        "GH: Determined to be NEC-4/5 format. Translating to and processing as NEC-2 GH.")));
    ASSERT_EQ(curDesc().DescRecord.NWires, 16);
    EXPECT_NEAR(end(3, 2, 16), 2.0f, 1e-5);
    ASSERT_TRUE(import(QStringLiteral("GH 1 16 4 0 .1 .1 .001 .001 0\nGE 0\n")));
    EXPECT_TRUE(reportHas(
        QStringLiteral("    Unable to convert to NEC-2 format due to zero helix length.")));

    // The same card with a NEC-4 engine: the spiral generator, tapered wire.
    engineState().CurCEIsNEC4 = true;
    engineState().CurCEIsNEC4or5 = true;
    ASSERT_TRUE(import(QStringLiteral("GH 1 3 1 0 1 3 .001 .004 1\nGE 0\n")));
    EXPECT_TRUE(
        reportHas(QStringLiteral("GH: Determined to be NEC-4/5 format, and processed as such.")));
    ASSERT_EQ(curDesc().DescRecord.NWires, 3);
    EXPECT_NEAR(curDesc().WireDia(1), 0.002, 1e-7);
    EXPECT_NEAR(curDesc().WireDia(3), 0.008, 1e-7);
    EXPECT_FLOAT_EQ(end(1, 2, 3), 3.0f);
    EXPECT_FLOAT_EQ(end(3, 2, 3), 0.0f);
}

// The imported helix is the one nec2c builds from the same card: its segment centres, read from
// nec2c's segmentation table, for right- and left-handed, elliptical and tapering helices.
TEST_F(NecImport, Nec2HelicesLieWhereNec2cPutsThem) {
    if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const char* cards[] = {
        "GH 1 8 .4 .8 .1 .1 .1 .1 .001",     // right-handed, circular
        "GH 1 8 .4 -.8 .1 .1 .1 .1 .001",    // left-handed: starts on the y axis
        "GH 1 9 .3 -.9 .1 .2 .1 .2 .001",    // left-handed, elliptical
        "GH 1 10 .25 -1 .1 .15 .2 .3 .001",  // left-handed, radii growing
        "GH 1 6 -.3 .6 .1 .1 .1 .1 .001",    // negative spacing
    };
    for (const char* card : cards) {
        SCOPED_TRACE(card);
        const QString deck = QString::fromLatin1(card) + QStringLiteral("\nGE 0\n");
        ASSERT_TRUE(import(deck));
        // nec2c on the same card, with just enough around it to print the geometry.
        QFile f(m_dir.filePath(QStringLiteral("h.nec")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("CE\n" + QByteArray(card) + "\nGE 0\nFR 0 1 0 0 299.8 0\nEN\n");
        f.close();
        QProcess nec2c;
        nec2c.setWorkingDirectory(m_dir.path());
        nec2c.start(QStringLiteral("/usr/bin/nec2c"),
                    {QStringLiteral("-ih.nec"), QStringLiteral("-oh.out")});
        ASSERT_TRUE(nec2c.waitForFinished(120000));
        QFile out(m_dir.filePath(QStringLiteral("h.out")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = out.readAll().split('\n');
        std::vector<std::array<double, 3>> centres;
        bool inTable = false;
        for (const QByteArray& line : lines) {
            if (line.contains("SEGMENTATION DATA")) {
                inTable = true;
                continue;
            }
            const QList<QByteArray> w = line.simplified().split(' ');
            if (inTable && w.size() >= 12) {
                bool ok = false;
                const int seg = w[0].toInt(&ok);
                if (ok && seg == static_cast<int>(centres.size()) + 1) {
                    centres.push_back({w[1].toDouble(), w[2].toDouble(), w[3].toDouble()});
                }
            }
        }
        const Description& d = curDesc();
        ASSERT_EQ(static_cast<int>(centres.size()), d.DescRecord.NWires);
        for (int i = 1; i <= d.DescRecord.NWires; ++i) {
            for (int c = 1; c <= 3; ++c) {
                const double mid = (d.WireEnds(c, 1, i) + d.WireEnds(c, 2, i)) / 2.0;
                // nec2c prints four decimals.
                EXPECT_NEAR(mid, centres[static_cast<size_t>(i) - 1][static_cast<size_t>(c) - 1],
                            6e-5)
                    << "wire " << i << " coordinate " << c;
            }
        }
    }
}

TEST_F(NecImport, GroundCards) {
    struct Case {
        const char* gn;
        const char* ground;
        const char* model;
        int media;
        float eps1, sig1;
        const char* message;
    };
    const Case cases[] = {
        {"GN 2 0 0 0 13 .005", "R", "H", 1, 13, 0.005f, nullptr},
        {"GN 2 0 0 0 0 0", "R", "H", 1, 13, 0.005f,
         "Following card vals modified: Eps < 1 and/or sig <= 0. Set to default values."},
        {"GN 0 0 0 0 13 .005 5 .001 10 2", "R", "H", 2, 13, 0.005f,
         "GN: Refl coeff gnd changed to 'High Accuracy' (Sommerfeld) ground."},
        {"GN 1", "P", nullptr, 0, 0, 0, nullptr},
        // A MININEC-type ground as the deck writer gives it: the second medium keeps its place.
        {"GN 1 0 0 0 13 .005\nGD 2 0 0 0 5 .001 10 2", "R", "M", 2, 13, 0.005f,
         "GN, GD: Perfect ground with ground constants: pattern computed over real (MININEC "
         "type) ground."},
        {"GN -1", "F", nullptr, 0, 0, 0, nullptr},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(import(QStringLiteral("GW 1 5 0 0 1 0 0 2 .001\nGE 1\n") +
                           QString::fromLatin1(k.gn) + QStringLiteral("\nEN\n")));
        const Description& d = curDesc();
        EXPECT_EQ(d.DescRecord.GroundLetter.text(), QString::fromLatin1(k.ground)) << k.gn;
        if (k.model) {
            EXPECT_EQ(d.DescRecord.AnalysisLetter.text(), QString::fromLatin1(k.model)) << k.gn;
        }
        ASSERT_EQ(d.DescRecord.NMedia, k.media) << k.gn;
        if (k.media > 0) {
            EXPECT_FLOAT_EQ(d.MedDielC(1), k.eps1);
            EXPECT_FLOAT_EQ(d.MedCond(1), k.sig1);
        }
        if (k.media == 2) {
            EXPECT_FLOAT_EQ(d.MedDielC(2), 5.0f);
            EXPECT_FLOAT_EQ(d.MedCond(2), 0.001f);
            EXPECT_FLOAT_EQ(d.MedCoord(2), 10.0f);
            EXPECT_FLOAT_EQ(d.MedHeight(2), -2.0f);
        }
        if (k.message) {
            EXPECT_TRUE(reportHas(QString::fromLatin1(k.message))) << k.gn;
        }
    }
    // Radials need two media and a circular boundary.
    ASSERT_TRUE(
        import(QStringLiteral("GW 1 5 0 0 1 0 0 2 .001\nGE 1\nGN 0 8 0 0 13 .005 0 .001\n")));
    EXPECT_EQ(curDesc().DescRecord.NRadials, 0);
    EXPECT_TRUE(reportHas(QStringLiteral(
        "GN, GD, RP: Two media, radial bdry req'd for radial gnd scrn: scrn ignored.")));
    // GD before any GN.
    ASSERT_TRUE(import(QStringLiteral("GW 1 5 0 0 1 0 0 2 .001\nGE 1\nGD 0 0 0 0 5 .001 10 2\n")));
    EXPECT_TRUE(reportHas(
        QStringLiteral("Following card not translated because no GN card has been read:")));
}

// nec2c takes a second medium into the far field of the cliff modes (RP 2, 3, 5, 6) only: with
// any other pattern the deck is the first medium alone, and so is what it opens as, with the
// cause named.
TEST_F(NecImport, ASecondMediumIsWhatTheDecksPatternUses) {
    struct Case {
        const char* ground;
        const char* rp;
        int media;
    };
    const Case cases[] = {
        {"GN 2 0 0 0 13 .005\nGD 0 0 0 0 5 .001 10 2", "RP 0 1 360 1000 80 0 1 1", 1},
        {"GN 2 0 0 0 13 .005\nGD 0 0 0 0 5 .001 10 2", "RP 4 1 360 1000 80 0 1 1", 1},
        {"GN 0 0 0 0 13 .005 5 .001 10 2", "RP 0 1 360 1000 80 0 1 1", 1},
        {"GN 2 0 0 0 13 .005\nGD 0 0 0 0 5 .001 10 2", "RP 2 1 360 1000 80 0 1 1", 2},
        {"GN 2 0 0 0 13 .005\nGD 0 0 0 0 5 .001 10 2", "RP 3 1 360 1000 80 0 1 1", 2},
        {"GN 2 0 0 0 13 .005\nGD 0 0 0 0 5 .001 10 2", "XQ", 2},
        // The ground wave: nec2c gives the same fields with any second medium or none.
        {"GN 2 0 0 0 13 .005\nGD 0 0 0 0 5 .001 10 2", "RP 1 1 1 0 0 0 0 0 1000", 1},
        {"GN 0 0 0 0 13 .005 5 .001 10 2", "RP 1 1 1 0 0 0 0 0 1000", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.ground) + " / " + k.rp);
        ASSERT_TRUE(import(QStringLiteral("GW 1 21 0 -2.5 5 0 2.5 5 .001\nGE 1\n") +
                           QString::fromLatin1(k.ground) +
                           QStringLiteral("\nFR 0 1 0 0 14 0\nEX 0 1 11 0 1 0\n") +
                           QString::fromLatin1(k.rp) + QStringLiteral("\nEN\n")));
        EXPECT_EQ(curDesc().DescRecord.NMedia, k.media);
        EXPECT_EQ(reportText().contains(QStringLiteral("2nd medium ignored, as nec2c ignores it")),
                  k.media == 1)
            << reportText().toStdString();
    }
}

// With a radial screen the same holds: RP 4 is the screen alone, RP 5 and 6 add the cliff. The
// description's second medium is then the screen's edge over the first medium's ground.
TEST_F(NecImport, ASecondMediumBesideARadialScreenIsWhatTheDecksPatternUses) {
    const QString oldIni = startValues().IniFilePath;
    startValues().IniFilePath = m_dir.filePath(QStringLiteral("TARVO.INI"));
    QFile ini(startValues().IniFilePath);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Special Options]\r\nNECRadials=ON\r\n");
    ini.close();
    struct Case {
        int rp;
        std::array<float, 4> medium2;  // constants, edge, height
    };
    const Case cases[] = {
        {4, {13.0f, 0.005f, 1.0f, 0.0f}},
        {0, {13.0f, 0.005f, 1.0f, 0.0f}},
        {6, {5.0f, 0.001f, 10.0f, -2.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rp);
        ASSERT_TRUE(import(QStringLiteral("GW 1 21 0 0 .2 0 0 5.2 .001\nGE 1\n"
                                          "GN 0 8 0 0 13 .005 1 .001\nGD 0 0 0 0 5 .001 10 2\n"
                                          "FR 0 1 0 0 14 0\nEX 0 1 1 0 1 0\nRP ") +
                           QString::number(k.rp) + QStringLiteral(" 1 1 1000 80 0 1 1\nEN\n")));
        const Description& d = curDesc();
        ASSERT_EQ(d.DescRecord.NRadials, 8);
        ASSERT_EQ(d.DescRecord.NMedia, 2);
        EXPECT_EQ(
            (std::array<float, 4>{d.MedDielC(2), d.MedCond(2), d.MedCoord(2), d.MedHeight(2)}),
            k.medium2);
        EXPECT_EQ(reportText().contains(QStringLiteral("2nd medium ignored, as nec2c ignores it")),
                  k.rp != 6)
            << reportText().toStdString();
    }
    startValues().IniFilePath = oldIni;
}

TEST_F(NecImport, PatternAndControlCards) {
    ASSERT_TRUE(
        import(QStringLiteral("GW 1 5 0 0 1 0 0 2 .001\nGE 0\n"
                              "EK 0\n"
                              "RP 0 1 51 1511 90 0 0 7\n"
                              "RP 0 91 1 1000 90 0 -1 0\n"
                              "NH 1 2 3 4 1 2 3 .5 .5 .5\n"
                              "NE 0 1 1 1 0 0 0 0 0 0\n"
                              "PQ 0\n")));
    const DescRec& r = curDesc().DescRecord;
    EXPECT_EQ(r.PlotTypeLetter.text(), QStringLiteral("A"));
    // A cut short of the whole circle is kept as a partial range, in the description and in
    // the plots alike.
    EXPECT_FLOAT_EQ(r.EndAngle, 350.0f);
    EXPECT_EQ(r.RangeLetter.text(), QStringLiteral("P"));
    EXPECT_FLOAT_EQ(patternView().PlotStop, 350.0f);
    EXPECT_TRUE(
        reportHas(QStringLiteral("RP: Field normalization requested but not implemented.")));
    EXPECT_FALSE(reportHas(
        QStringLiteral("RP: Major, minor, axis gains requested. Tarvo prints only v, h, total.")));
    EXPECT_TRUE(m_port.shown.filter(QStringLiteral("RP: Pattern step size reduced to ")).size() ==
                1);
    EXPECT_TRUE(
        reportHas(QStringLiteral("Following card rejected because only first RP card is read:")));
    const NearFieldState& nf = nearFieldState();
    EXPECT_EQ(nf.setup.GridFieldKind, QStringLiteral("H"));
    EXPECT_EQ(nf.setup.GridCoordLetter, QStringLiteral("S"));
    EXPECT_FLOAT_EQ(nf.NFRange(3, 1), 3.0f);
    EXPECT_FLOAT_EQ(nf.NFRange(3, 2), 4.5f);
    EXPECT_TRUE(reportHas(
        QStringLiteral("Following card rejected because only first NE or NH card is read:")));
    EXPECT_EQ(calcState().ExtKernelFlag, -1);
    EXPECT_TRUE(reportHas(
        QStringLiteral("EK card overrides internal selection. Ext. thin-wire kernel set to ON.")));
    EXPECT_TRUE(reportHas(QStringLiteral("PQ: Ignored. This is set in Options menu.")));

    // Both angles stepped: the whole pattern, shown as the 3D plot with the card's step.
    ASSERT_TRUE(
        import(QStringLiteral("GW 1 5 0 0 1 0 0 2 .001\nGE 1\nGN 2 0 0 0 13 .005\n"
                              "RP 0 10 37 1000 0 0 10 10\nRP 0 1 51 1000 90 0 0 7\n")));
    EXPECT_EQ(curDesc().DescRecord.PlotTypeLetter.text(), QStringLiteral("3"));
    EXPECT_FLOAT_EQ(curDesc().DescRecord.Step3D, 10.0f);
    EXPECT_TRUE(patternView().Is3D);
    EXPECT_TRUE(reportHas(
        QStringLiteral("RP: Az and el both stepped: shown as a 3D plot of step 10 deg.")));
    EXPECT_TRUE(
        reportHas(QStringLiteral("Following card rejected because only first RP card is read:")));

    ASSERT_TRUE(import(QStringLiteral("GW 1 5 0 0 1 0 0 2 .001\nGE 0\nXQ 2\nEN\n")));
    EXPECT_EQ(curDesc().DescRecord.PlotTypeLetter.text(), QStringLiteral("E"));
    EXPECT_FLOAT_EQ(curDesc().DescRecord.PlotAngle, 90.0f);
    EXPECT_FLOAT_EQ(curDesc().DescRecord.EndAngle, 90.0f);
}

TEST_F(NecImport, LoadsOfEveryType) {
    // Wire 1: 1 m of 10 segments (0.1 m each); wire 2: 2 m of 10 segments.
    const QString geometry = QStringLiteral(
        "GW 1 10 0 0 0 0 0 1 .001\n"
        "GW 2 10 1 0 0 1 0 2 .001\n"
        "GE 0\n");
    ASSERT_TRUE(import(geometry + QStringLiteral("LD 0 1 1 1 50 0 0\n"
                                                 "LD 1 1 2 2 0 1E-6 1E-12\n"
                                                 "LD 2 1 1 3 10 0 0\n"
                                                 "LD 3 2 1 1 10 0 0\n"
                                                 "LD 0 9 1 1 1 0 0\n"
                                                 "LD 7 1 1 1 1 0 0\n"
                                                 "FR 0 1 0 0 10 0\n")));
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NLoads, 6);
    EXPECT_EQ(d.DescRecord.LoadTypeLetter.text(), QStringLiteral("R"));
    EXPECT_FLOAT_EQ(d.LoadRLC(1, 1), 50.0f);
    EXPECT_EQ(d.LoadRLCType(2), QStringLiteral("P"));
    EXPECT_FLOAT_EQ(d.LoadRLC(3, 2), 1e-12f);
    for (int n = 3; n <= 5; ++n) {
        EXPECT_NEAR(d.LoadRLC(1, n), 1.0f, 1e-5) << n;  // 10 ohm/m on 0.1 m segments
    }
    EXPECT_NEAR(d.LoadRLC(1, 6), 2.0f, 1e-5);
    EXPECT_EQ(d.LoadRLCType(6), QStringLiteral("P"));
    // The tag no wire has is named once, with what nec2c does.
    EXPECT_TRUE(reportText().contains(
        QStringLiteral("the load's tag 9 is no wire's: nec2c stops at the deck's first run")));
    EXPECT_EQ(reportText().count(QStringLiteral("LD 0 9 1 1 1 0 0")), 1);

    ASSERT_TRUE(import(geometry + QStringLiteral("LD 4 1 3 3 50 -25\n")));
    EXPECT_EQ(curDesc().DescRecord.LoadTypeLetter.text(), QStringLiteral("Z"));
    EXPECT_EQ(curDesc().LoadZ(1), (ZVal{50.0f, -25.0f}));

    // Wire loss: whole structure, then a whole-wire card that is ignored.
    ASSERT_TRUE(import(geometry + QStringLiteral("LD 5 0 0 0 5.8E7\nLD 5 1 0 0 3.5E7\n")));
    EXPECT_NEAR(curDesc().WireLossData(1, 1), 1.0 / 5.8e7, 1e-12);
    EXPECT_NEAR(curDesc().WireLossData(1, 2), 1.0 / 5.8e7, 1e-12);
    EXPECT_FLOAT_EQ(curDesc().WireLossData(2, 2), 1.0f);
    EXPECT_EQ(curDesc().DescRecord.NLoads, 0);
    // Per wire, by tag as wire number.
    ASSERT_TRUE(import(geometry + QStringLiteral("LD 5 2 0 0 3.5E7\n")));
    EXPECT_NEAR(curDesc().WireLossData(1, 2), 1.0 / 3.5e7, 1e-12);
    EXPECT_FLOAT_EQ(curDesc().WireLossData(1, 1), 0.0f);
    // Part of a wire: series loads with a frequency-dependent R, computed once per wire.
    ASSERT_TRUE(import(geometry + QStringLiteral("LD 5 0 2 10 5.8E7\nFR 0 1 0 0 10 0\n")));
    ASSERT_EQ(curDesc().DescRecord.NLoads, 9);
    EXPECT_TRUE(reportHas(QStringLiteral(
        "LD 5: Wire loss converted to series RLC loads with frequency-dependent R.")));
    EXPECT_TRUE(reportHas(
        QStringLiteral("CAUTION: Z of 'wire loss' loads will not change with segment length.")));
    const float r1 = curDesc().LoadRLC(1, 1);
    // Copper, 1 mm radius, 10 MHz: skin depth 20.9 um, R = 0.1 m / (2 pi a sigma delta).
    const double delta = std::sqrt(2.0 / (2 * M_PI * 10e6 * 4e-7 * M_PI * 5.8e7));
    EXPECT_NEAR(r1, 0.1 / (2 * M_PI * 0.001 * 5.8e7 * delta), 2e-4);
    EXPECT_FLOAT_EQ(curDesc().LoadRLC(1, 9), r1);
    EXPECT_FLOAT_EQ(curDesc().LoadRLC(4, 1), 10.0f);
}

// nec2c's LD 5 takes a conductivity alone: a number typed after it is no permeability to nec2c,
// and opens as none; a deck of ours that says it keeps one there is named as differing.
TEST_F(NecImport, AWireLossCardsFieldAfterTheConductivityIsReadAsNec2cReadsIt) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString ours = QStringLiteral(
        "CM Dipole\nCM\nCM Velmora v. 7.0  2026-12-15 11:00:00 UTC\n"
        "CM ! LD 5 mu r is not read by NEC-2: permeable wire loss differs.\nCE\n");
    const QString theirs = QStringLiteral("CM Dipole\nCE\n");
    const QString wire = QStringLiteral("GW 1 21 0 0 -2.5 0 0 2.5 .001\nGE 0\n");
    const QString rest =
        QStringLiteral("EX 0 1 11 0 1 0\nFR 0 1 0 0 28.5 0\nRP 0 1 73 1000 90 0 0 5\nEN\n");
    const struct {
        const char* name;
        QString head;
        const char* card;
        const char* asRead;  // the card as the description holds it afterwards
        const char* said;
    } cases[] = {
        {"a wire's card", theirs, "LD 5 1 0 0 1E6 100", "LD 5 1 0 0 1E6",
         "LD 5: nec2c takes a wire's conductivity alone and does not read the card's next field "
         "(100) as a relative permeability; neither does Tarvo: LD 5 1 0 0 1E6 100"},
        {"every wire's card", theirs, "LD 5 0 0 0 1E6 100", "LD 5 0 0 0 1E6",
         "(100) as a relative permeability; neither does Tarvo: LD 5 0 0 0 1E6 100"},
        {"part of a wire", theirs, "LD 5 1 8 14 1E6 100", "LD 5 1 8 14 1E6",
         "(100) as a relative permeability; neither does Tarvo: LD 5 1 8 14 1E6 100"},
        {"a permeability of 1", theirs, "LD 5 1 0 0 1E6 1", "LD 5 1 0 0 1E6", ""},
        {"a deck of ours that keeps it", ours, "LD 5 1 0 0 1E6 100", "LD 5 1 0 0 1E6 100",
         "LD 5: nec2c takes a wire's conductivity alone and does not read the relative "
         "permeability of 100 this deck of ours gives beside it: Tarvo keeps it, and nec2c's "
         "numbers on this deck differ from Tarvo's: LD 5 1 0 0 1E6 100"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString asRead = c.head + wire + QLatin1String(c.asRead) + QLatin1Char('\n') + rest;
        ASSERT_TRUE(import(asRead, QStringLiteral("read%1.nec").arg(++n)));
        const Description want = curDesc();
        const QString deck = c.head + wire + QLatin1String(c.card) + QLatin1Char('\n') + rest;
        ASSERT_TRUE(import(deck, QStringLiteral("typed%1.nec").arg(n)));
        const Description& got = curDesc();
        EXPECT_FLOAT_EQ(got.WireLossData(1, 1), want.WireLossData(1, 1));
        EXPECT_FLOAT_EQ(got.WireLossData(2, 1), want.WireLossData(2, 1));
        ASSERT_EQ(got.DescRecord.NLoads, want.DescRecord.NLoads);
        for (int i = 1; i <= got.DescRecord.NLoads; ++i) {
            EXPECT_FLOAT_EQ(got.LoadRLC(1, i), want.LoadRLC(1, i)) << i;
            EXPECT_FLOAT_EQ(got.LoadRLC(2, i), want.LoadRLC(2, i)) << i;
        }
        if (*c.said != 0) {
            EXPECT_TRUE(reportText().contains(QLatin1String(c.said))) << reportText().toStdString();
        } else {
            EXPECT_FALSE(reportText().contains(QStringLiteral("LD 5: nec2c takes")))
                << reportText().toStdString();
        }
        // nec2c reads the two decks alike.
        const Nec2cResult typed = runNec2c(m_dir.path(), deck.toLatin1());
        const Nec2cResult without = runNec2c(m_dir.path(), asRead.toLatin1());
        ASSERT_TRUE(typed.ok && without.ok);
        EXPECT_EQ(typed.z, without.z);
    }
}

// A wire-loss card by segment number (tag 0) from segment 0 loads segments 1 to its last one, as
// nec2c reads it; only 0 to 0 (or to the last segment) is the whole structure.
TEST_F(NecImport, AWireLossCardFromSegmentZeroLoadsTheSegmentsNec2cLoads) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString head = QStringLiteral(
        "CM Two wires\nCE\nGW 1 11 0 0 -2.6 0 0 2.6 .001\nGW 2 11 1 0 -2.5 1 0 2.5 .001\nGE 0\n");
    const QString rest =
        QStringLiteral("EX 0 1 6 0 1 0\nFR 0 1 0 0 28.5 0\nRP 0 1 73 1000 90 0 0 5\nEN\n");
    const struct {
        const char* range;
        float wire2;  // the conductivity wire 2 opens with (0: none)
    } cases[] = {
        {"0 0 0", 5.8e7f}, {"0 1 22", 5.8e7f}, {"0 0 11", 0.0f}, {"0 0 5", 0.0f}, {"0 0 14", 0.0f},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const QString deck =
            head + QStringLiteral("LD 5 %1 5.8E7\n").arg(QLatin1String(c.range)) + rest;
        ASSERT_TRUE(import(deck, QStringLiteral("loss%1.nec").arg(++n)));
        EXPECT_FLOAT_EQ(curDesc().WireLossData(1, 2), c.wire2 > 0 ? 1.0f / c.wire2 : 0.0f);
        expectOpenedIsNec2csReading(deck, QStringLiteral("loss%1_again.nec").arg(n));
    }
    // Past the last segment nec2c computes nothing: the card is named, as an LD 0 to 4 is.
    for (const char* range : {"0 0 23", "0 1 23"}) {
        SCOPED_TRACE(range);
        const QString card = QStringLiteral("LD 5 %1 5.8E7").arg(QLatin1String(range));
        const QString deck = head + card + QLatin1Char('\n') + rest;
        EXPECT_FALSE(runNec2c(m_dir.path(), deck.toLatin1()).ok);
        ASSERT_TRUE(import(deck, QStringLiteral("loss%1.nec").arg(++n)));
        EXPECT_TRUE(reportText().contains(QStringLiteral("nec2c aborts on the deck")))
            << reportText().toStdString();
        EXPECT_EQ(reportText().count(card), 1) << reportText().toStdString();
        EXPECT_FLOAT_EQ(curDesc().WireLossData(1, 1), 0.0f);
    }
}

// A load card whose range nec2c stops, aborts or loads nothing on is named with what nec2c does
// and converts nothing; a range begun below segment 1 loads from segment 1, as in nec2c.
TEST_F(NecImport, ALoadCardsRangeOpensAsNec2cTakesIt) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString head = QStringLiteral(
        "CM Two wires\nCE\nGW 1 11 0 0 -2.6 0 0 2.6 .001\nGW 2 11 1 0 -2.5 1 0 2.5 .001\nGE 0\n");
    const QString rest =
        QStringLiteral("EX 0 1 6 0 1 0\nFR 0 1 0 0 28.5 0\nRP 0 1 73 1000 90 0 0 5\nEN\n");
    const QString converted = QStringLiteral("converted to series RLC");
    const struct {
        const char* card;
        const char* nec2c;  // what nec2c prints where it stops (empty: it computes)
        const char* said;   // the report's line on the range (empty: none)
    } cases[] = {
        {"LD 5 0 0 -1 1E5", "DATA FAULT ON LOADING CARD", "nec2c stops at the card"},
        {"LD 4 0 5 3 50 0", "DATA FAULT ON LOADING CARD", "nec2c stops at the card"},
        {"LD 5 3 0 0 1E5", "NO SEGMENT HAS AN ITAG = 3", "nec2c stops at the deck's first run"},
        {"LD 5 0 12 30 1E5", "abort", "past the last one, 22 (to 30): nec2c aborts on the deck"},
        {"LD 0 0 0 23 5 1E-7 0", "abort", "past the last one, 22 (to 23): nec2c aborts"},
        {"LD 5 2 12 0 1E5", "", "nec2c loads no segment by it either."},
        {"LD 0 0 -2 -1 5 1E-7 0", "", "nec2c loads no segment by it either."},
        {"LD 5 0 -2 5 1E5", "", ""},
        {"LD 0 0 -2 5 5 1E-7 0", "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        const QString deck = head + QLatin1String(c.card) + QLatin1Char('\n') + rest;
        ASSERT_TRUE(import(deck, QStringLiteral("range%1.nec").arg(++n)));
        const QString said = reportText();
        const QString stop = QLatin1String(c.nec2c);
        if (stop.isEmpty()) {
            expectOpenedIsNec2csReading(deck, QStringLiteral("range%1_again.nec").arg(n));
        } else {
            const Nec2cResult typed = runNec2c(m_dir.path(), deck.toLatin1());
            EXPECT_FALSE(typed.ok);
            if (stop != QLatin1String("abort")) {
                QFile out(m_dir.filePath(QStringLiteral("direct.out")));
                ASSERT_TRUE(out.open(QIODevice::ReadOnly));
                EXPECT_TRUE(QString::fromLatin1(out.readAll()).contains(stop));
                EXPECT_TRUE(said.contains(stop)) << said.toStdString();
            }
            EXPECT_EQ(curDesc().DescRecord.NLoads, 0);
            EXPECT_FLOAT_EQ(curDesc().WireLossData(1, 1), 0.0f);
        }
        const bool named = *c.said != '\0';
        EXPECT_EQ(said.contains(QLatin1String(c.said)) && named, named) << said.toStdString();
        // A card the range costs is quoted once.
        EXPECT_EQ(said.count(QLatin1String(c.card)), named ? 1 : 0) << said.toStdString();
        // Only a wire-loss card that made loads is converted.
        EXPECT_EQ(said.contains(converted), !named && std::string(c.card).rfind("LD 5", 0) == 0)
            << said.toStdString();
    }
}

// A deck without FR, or with FR at 0, opens at the frequency nec2c computes it at: 25 ppm off
// moves this structure's impedance by 0.1 %.
TEST_F(NecImport, ADeckWithoutAFrequencyOpensWhereNec2cComputesIt) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString head = QStringLiteral(
        "CM Two wires\nCE\nGW 1 11 0 0 -2.6 0 0 2.6 .001\nGW 2 11 1 0 -2.5 1 0 2.5 .001\nGE 0\n"
        "EX 0 1 6 0 1 0\n");
    const QString rp = QStringLiteral("RP 0 1 73 1000 90 0 0 5\nEN\n");
    for (const char* fr : {"", "FR 0 1 0 0 0 0\n"}) {
        SCOPED_TRACE(fr);
        ASSERT_TRUE(import(head + QLatin1String(fr) + rp, QStringLiteral("nofr.nec")));
        EXPECT_EQ(curDesc().DescRecord.FreqMHz, 299.8f);
        // With FR at 0 nec2c prints NaN: its numbers come from the deck without the card.
        const Nec2cResult typed = runNec2c(m_dir.path(), (head + rp).toLatin1());
        const Nec2cResult opened =
            runNec2c(m_dir.path(), placedDeck(QStringLiteral("nofr_again.nec")).toLatin1());
        ASSERT_TRUE(typed.ok && opened.ok);
        EXPECT_NEAR(opened.z.real(), typed.z.real(), 1e-4 * std::abs(typed.z));
        EXPECT_NEAR(opened.z.imag(), typed.z.imag(), 1e-4 * std::abs(typed.z));
    }
}

// nec2c keeps only the last unbroken group of LD cards, of EX cards and of TL and NT cards: a card
// of another kind between two groups drops the earlier one. Each order opens as nec2c computes its
// first run with a source, and the report names every card that run leaves out.
TEST_F(NecImport, OnlyTheLastGroupOfLoadsSourcesAndLinesIsUsedAsNec2cUsesIt) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString head = QStringLiteral(
        "CM Three wires\nCE\nGW 1 21 0 0 -2.6 0 0 2.6 .001\nGW 2 21 1 0 -2.6 1 0 2.6 .001\n"
        "GW 3 5 3 0 -.5 3 0 .5 .001\nGE 0\n");
    // The impedance of the first source in the first run nec2c printed one for.
    const auto firstRunZ = [&](const QString& deck) {
        std::complex<double> z;
        EXPECT_TRUE(writeDirectDeck(m_dir.path(), deck.toLatin1()) &&
                    runNec2cOnDirectDeck(m_dir.path(), 120000) &&
                    readDirectImpedance(m_dir.path(), z));
        return z;
    };
    // Two cards of one kind, the cards that complete the deck, and what may stand between them.
    const struct {
        const char* first;
        const char* second;
        const char* rest;
    } groups[] = {
        {"LD 4 1 5 5 50 0", "LD 4 1 15 15 20 0", "EX 0 1 11 0 1 0"},
        {"LD 0 1 5 5 50 1E-6", "LD 5 1 0 0 3.7E7", "EX 0 1 11 0 1 0"},
        {"LD 4 1 5 5 50 0", "LD -1", "EX 0 1 11 0 1 0"},
        {"EX 0 1 11 0 1 0", "EX 0 2 11 0 1 0", "LD 4 1 5 5 50 0"},
        {"TL 1 5 3 3 50 .5", "NT 2 11 3 2 .01 0 0 0 .02 0", "EX 0 1 11 0 1 0"},
        {"NT 2 11 3 2 .01 0 0 0 .02 0", "TL 1 5 3 3 50 .5", "EX 0 1 11 0 1 0"},
    };
    const struct {
        const char* card;
        bool ends;  // whether it ends a group of another kind
    } between[] = {
        {"", false},
        {"PT -1", false},
        {"PQ -1", false},
        {"EX 0 1 11 0 1 0", true},
        {"LD 4 1 9 9 30 0", true},
        {"NT 2 5 3 4 .01 0 0 0 .01 0", true},
        {"TL 2 5 3 4 50 .3", true},
        {"FR 0 1 0 0 28.5 0", true},
        {"GN -1", true},
        {"RP 0 1 73 1000 90 0 0 5", true},
    };
    int n = 0;
    for (const auto& g : groups) {
        for (const auto& b : between) {
            const QString mid = QLatin1String(b.card);
            if (mid.left(2) == QLatin1String(g.first).left(2) ||
                mid.left(2) == QLatin1String(g.second).left(2)) {
                continue;  // the same kind: one group
            }
            if (!b.ends && QLatin1String(g.second) == QLatin1String("LD -1")) {
                continue;  // LD -1 right after loads: nec2c's numbers are wrong (named elsewhere)
            }
            SCOPED_TRACE(std::string(g.first) + " | " + b.card + " | " + g.second);
            // The source, where it ends no group, comes after the run between, so that the run
            // between has none and the later run, with the later group, is the one opened.
            const QString deck = head + QStringLiteral("FR 0 1 0 0 28.5 0\n") + g.first +
                                 QLatin1Char('\n') + mid + QLatin1Char('\n') + g.second +
                                 QLatin1Char('\n') + g.rest +
                                 QStringLiteral("\nRP 0 1 73 1000 90 0 0 5\nEN\n");
            ASSERT_TRUE(import(deck, QStringLiteral("group%1.nec").arg(++n)));
            const std::complex<double> read = firstRunZ(deck);
            const std::complex<double> opened =
                firstRunZ(placedDeck(QStringLiteral("group%1_again.nec").arg(n)));
            ASSERT_NE(read, std::complex<double>());
            EXPECT_LE(std::abs(opened - read), 2e-3 * std::abs(read) + 0.01)
                << "nec2c " << read << ", opened " << opened;
            // Line 8 holds the first card of the pair, line 9 the one between.
            const QString named = QStringLiteral("Line 8: ") + QLatin1String(g.first).left(2) +
                                  QStringLiteral(" before the ") + mid.left(2) +
                                  QStringLiteral(
                                      " on line 9, which ends its group: nec2c uses only the last "
                                      "unbroken group");
            // A run between after a first source is the one opened: the group before it is used.
            const bool runWithSource = mid.startsWith(QLatin1String("RP")) &&
                                       QLatin1String(g.first).startsWith(QLatin1String("EX"));
            EXPECT_EQ(reportText().contains(named), b.ends && !runWithSource)
                << reportText().toStdString();
        }
    }
}

// nec2c on dir's "direct.out": the impedance of its first run with a source and the largest total
// gain of that run's pattern (-999 where the run computes none); ok false without such a run.
Nec2cResult firstRunWithASource(const QString& dir) {
    Nec2cResult r;
    QFile out(dir + QStringLiteral("/direct.out"));
    if (!out.open(QIODevice::ReadOnly)) {
        return r;
    }
    bool inputs = false;
    bool pattern = false;
    bool rows = false;
    for (const QByteArray& line : out.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        bool a = false;
        bool b = false;
        if (line.contains("ANTENNA INPUT PARAMETERS")) {
            if (r.ok) {
                break;  // the next run's
            }
            inputs = true;
        } else if (inputs && w.size() >= 11) {
            r.z = {w[6].toDouble(&a), w[7].toDouble(&b)};
            r.ok = a && b;
            inputs = !r.ok;
        } else if (r.ok && line.contains("RADIATION PATTERNS")) {
            pattern = true;
        } else if (pattern && w.size() >= 5 && (w[0].toDouble(&a), a) && (w[4].toDouble(&b), b)) {
            r.maxGain = std::max(r.maxGain, w[4].toDouble());
            rows = true;
        } else if (rows && line.trimmed().isEmpty()) {
            break;
        }
    }
    return r;
}

// A deck of several runs opens as the model of the first run nec2c computes with a source: its
// frequency with the cards read before it. The cards between it and the later runs are named
// with what they change there, and nec2c on the opened description gives that run's impedance
// and largest gain.
TEST_F(NecImport, ADeckOfSeveralRunsOpensAsTheFirstRunWithASource) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    // Lines 1 to 5; the cards of each case begin on line 6.
    const QString head = QStringLiteral(
        "CM Two wires\nCE\nGW 1 21 0 0 3 0 0 8.2 .001\nGW 2 21 1 0 3 1 0 8.2 .001\nGE 0\n");
    const QString fr = QStringLiteral("FR 0 1 0 0 28.5 0\n");
    const QString ld1 = QStringLiteral("LD 4 2 11 11 30 -40\n");
    const QString ld2 = QStringLiteral("LD 0 2 11 11 0 1E-6 0\n");
    const QString ex1 = QStringLiteral("EX 0 1 11 0 1 0\n");
    const QString rp = QStringLiteral("RP 0 1 73 1000 80 0 0 5\n");
    const QString between = QStringLiteral(" between two runs: nec2c computes the run on line ");
    // Over a ground with a cliff 20 m out, which nec2c computes only in a cliff mode of RP.
    const QString ground = QStringLiteral("GN 2 0 0 0 13 .005\n");
    const QString cliff = QStringLiteral("GD 0 0 0 0 5 .001 20 10\n");
    const QString cliffRp = QStringLiteral("RP 3 1 73 1000 80 0 0 5\n");
    const QString noSource = QStringLiteral(
        ": RP of a run with no source, for which nec2c gives no numbers; Tarvo computes the run on "
        "line 11 and leaves it out:\nNot Translated: ");
    const struct {
        const char* name;
        QString cards;
        QStringList said;
    } cases[] = {
        {"loads between",
         fr + ld1 + ex1 + rp + ld2 + rp,
         {QStringLiteral("Line 10: LD") + between +
          "9 without it and the later ones with it, in place of the LD cards above line 9; Tarvo "
          "computes only the run on line 9:\nNot Translated: LD 0 2 11 11 0 1E-6 0"}},
        {"a frequency and loads between",
         fr + ld1 + ex1 + rp + QStringLiteral("FR 0 1 0 0 26 0\n") + ld2 + rp,
         {QStringLiteral("Line 10: FR") + between +
              "9 without it and the later ones with it; Tarvo computes only the run on line 9:\n"
              "Not Translated: FR 0 1 0 0 26 0",
          QStringLiteral("Line 11: LD") + between +
              "9 without it and the later ones with it, in place of the LD cards above line 9; "
              "Tarvo computes only the run on line 9:\nNot Translated: LD 0 2 11 11 0 1E-6 0"}},
        {"a source between",
         fr + ex1 + rp + QStringLiteral("EX 0 2 11 0 1 0\n") + rp,
         {QStringLiteral("Line 9: EX") + between +
          "8 without it and the later ones with it, in place of the EX cards above line 8; Tarvo "
          "computes only the run on line 8:\nNot Translated: EX 0 2 11 0 1 0"}},
        {"the ground between",
         QStringLiteral("GN 1\n") + fr + ex1 + rp + QStringLiteral("GN -1\n") + rp,
         {QStringLiteral("Line 10: GN") + between +
          "9 without it and the later ones with it; Tarvo computes only the run on line 9:\n"
          "Not Translated: GN -1"}},
        {"LD -1 between",
         fr + ld1 + ex1 + rp + QStringLiteral("LD -1\n") + rp,
         {QStringLiteral("Line 10: LD") + between +
          "9 without it and the later ones with it, in place of the LD cards above line 9; Tarvo "
          "computes only the run on line 9:\nNot Translated: LD -1"}},
        {"a network between",
         fr + ex1 + rp + QStringLiteral("NT 1 11 2 11 .01 0 0 0 .01 0\n") + rp,
         {QStringLiteral("Line 9: NT") + between +
          "8 without it and the later ones with it; Tarvo computes only the run on line 8:\n"
          "Not Translated: NT 1 11 2 11 .01 0 0 0 .01 0"}},
        {"a first run without a source",
         fr + ld1 + rp + ld2 + ex1 + rp,
         {QStringLiteral("Line 7: LD before the RP on line 8, which ends its group: nec2c uses "
                         "only the last unbroken group of LD cards (from line 9) and drops this "
                         "one; so does Tarvo:"),
          QStringLiteral("Line 9: LD") + between +
              "8, which has no source and gives no numbers, without it and the later ones with "
              "it; Tarvo computes the run on line 11, with it: LD 0 2 11 11 0 1E-6 0"}},
        // nec2c's first run computes no pattern.
        {"a near field first, the pattern later",
         fr + ld1 + ex1 + QStringLiteral("NE 0 1 1 1 5 0 5 0 0 0\n") + ld2 + rp,
         {QStringLiteral("Line 10: LD") + between +
              "9 without it and the later ones with it, in place of the LD cards above line 9; "
              "Tarvo computes only the run on line 9:\nNot Translated: LD 0 2 11 11 0 1E-6 0",
          QStringLiteral("Line 11: RP of a later run than the one on line 9: nec2c computes this "
                         "pattern with the cards between them named above; Tarvo's pattern is "
                         "that of the run on line 9, without them.")}},
        {"XQ first",
         fr + ld1 + ex1 + QStringLiteral("XQ\n") + ld2 + rp,
         {QStringLiteral("XQ: 2 cards follow, which nec2c runs as well; Tarvo leaves out:")}},
        // The pattern is the run's with the source: a cliff only where that run asks for one.
        {"a cliff in a run without a source",
         ground + cliff + fr + cliffRp + ex1 + rp,
         {QStringLiteral("Line 9") + noSource + cliffRp.trimmed()}},
        {"a cliff in the run with the source",
         ground + fr + rp + cliff + ex1 + cliffRp,
         {QStringLiteral("Line 8") + noSource + rp.trimmed(),
          QStringLiteral("Line 9: GD") + between +
              "8, which has no source and gives no numbers, without it and the later ones with "
              "it; Tarvo computes the run on line 11, with it: GD 0 0 0 0 5 .001 20 10"}},
    };
    static const QRegularExpression rpCard(QStringLiteral("\nRP [^\n]*"));
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString deck = head + c.cards + QStringLiteral("EN\n");
        ASSERT_TRUE(import(deck, QStringLiteral("runs%1.nec").arg(++n)));
        const QString said = reportText();
        for (const QString& lines : c.said) {
            EXPECT_TRUE(said.contains(lines)) << lines.toStdString() << "\n" << said.toStdString();
        }
        // What a later run would change is named once, under the line that says why.
        const QString frLeftOut = QStringLiteral("Not Translated: FR");
        EXPECT_EQ(said.count(frLeftOut), c.said.join(QLatin1Char('\n')).count(frLeftOut))
            << said.toStdString();
        EXPECT_EQ(curDesc().DescRecord.FreqMHz, 28.5f);
        // The typed cut, in the mode (a cliff or none) the opened description computes.
        QString again = placedDeck(QStringLiteral("runs%1_again.nec").arg(n));
        const QString mode =
            rpCard.match(again).captured().mid(4).section(QLatin1Char(','), 0, 0).trimmed();
        again.replace(rpCard, QStringLiteral("\nRP ") + mode + rp.trimmed().mid(4));
        ASSERT_TRUE(writeDirectDeck(m_dir.path(), deck.toLatin1()) &&
                    runNec2cOnDirectDeck(m_dir.path(), 120000));
        const Nec2cResult read = firstRunWithASource(m_dir.path());
        ASSERT_TRUE(writeDirectDeck(m_dir.path(), again.toLatin1()) &&
                    runNec2cOnDirectDeck(m_dir.path(), 120000));
        const Nec2cResult opened = firstRunWithASource(m_dir.path());
        ASSERT_TRUE(read.ok && opened.ok);
        EXPECT_LE(std::abs(opened.z - read.z), 2e-3 * std::abs(read.z) + 0.01)
            << "nec2c " << read.z << ", opened " << opened.z;
        if (read.maxGain > -999) {
            EXPECT_NEAR(opened.maxGain, read.maxGain, 0.02);
        }
    }
}

// nec2c's wire loss on part of a wire takes the skin-effect form whatever the wire's thickness
// against the skin depth: the loads it opens as give nec2c's numbers at the deck's frequency, for
// a poor conductor too.
TEST_F(NecImport, AWireLossCardOnPartOfAWireOpensAsNec2cComputesIt) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const QString head = QStringLiteral(
        "CM Two wires\nCE\nGW 1 21 0 0 -2.6 0 0 2.6 .001\nGW 2 21 1 0 -2.6 1 0 2.6 .001\nGE 0\n"
        "FR 0 1 0 0 28.5 0\n");
    const QString rest = QStringLiteral("EX 0 1 11 0 1 0\nRP 0 1 73 1000 80 0 0 5\nEN\n");
    // Off the deck's frequency the loads drift from nec2c's wire loss: named wherever that may
    // show in nec2c's numbers 10 % above it, and there they differ only where it is named.
    const struct {
        const char* card;
        bool named;
        bool differs;  // at 10 % above the deck's frequency, on this pair of wires
    } cases[] = {{"LD 5 0 1 5 1E5", true, false},    {"LD 5 0 15 30 1E5", true, false},
                 {"LD 5 0 30 35 1E5", true, false},  {"LD 5 1 3 9 1E3", true, true},
                 {"LD 5 0 13 21 1E3", true, true},   {"LD 5 2 2 21 3E4", true, false},
                 {"LD 5 0 1 5 5.8E7", false, false}, {"LD 5 1 1 20 5.8E7", false, false},
                 {"LD 5 0 1 2 1E6", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        const QString deck = head + QLatin1String(c.card) + QLatin1Char('\n') + rest;
        ASSERT_TRUE(import(deck, QStringLiteral("part.nec")));
        const QString said = reportText();
        EXPECT_TRUE(said.contains(QStringLiteral("LD 5: Wire loss converted")))
            << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("10 % above, they part by")), c.named)
            << said.toStdString();
        expectOpenedIsNec2csReading(deck, QStringLiteral("part_again.nec"));
        const Description opened = curDesc();
        EXPECT_EQ(sameAtFrequency(deck, opened, 28.5f * 1.1f, false), !c.differs);
    }
}

// nec2c computes a structure made symmetric by GX or GR from its first copy: every copy takes
// the loads there, and what a card puts on another copy alone is not computed. The opened
// description is what nec2c reads, and the report names such cards, only those.
TEST_F(NecImport, ALoadOnAnotherCopyOfASymmetricStructureIsLeftOutAsNec2cLeavesItOut) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const struct {
        const char* copies;
        const char* loads;
        bool named;
    } cases[] = {
        {"GX 1 100", "LD 0 2 0 5 5 1E-7 0", true},
        {"GX 1 100", "LD 0 0 22 26 5 1E-7 0", true},
        {"GX 1 100", "LD 0 1 5 5 50 0 0\nLD 0 2 5 5 10 0 0", true},
        {"GX 1 100", "LD 5 2 0 0 1E5", true},
        {"GX 1 100", "LD 5 0 22 26 1E5", true},
        {"GR 1 4", "LD 0 3 0 0 50 1E-6 0", true},
        {"GX 1 100", "LD 0 1 5 5 50 0 0", false},
        {"GX 0 100", "LD 0 1 5 5 50 0 0", false},
        {"GX 1 100", "LD 0 0 0 0 5 1E-7 0", false},
    };
    const QString said =
        QStringLiteral("LD: nec2c computes a structure made symmetric by GX or GR");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.copies) + " / " + c.loads);
        const QString deck =
            QStringLiteral(
                "CM Copies\nCE\nGW 1 21 .5 0 -2.6 .5 0 2.6 .001\n%1\nGE 0\n%2\n"
                "EX 0 1 11 0 1 0\nFR 0 1 0 0 28.5 0\nRP 0 1 73 1000 90 0 0 5\nEN\n")
                .arg(QLatin1String(c.copies), QLatin1String(c.loads));
        ASSERT_TRUE(import(deck, QStringLiteral("copies%1.nec").arg(++n)));
        EXPECT_EQ(reportText().contains(said), c.named) << reportText().toStdString();
        expectOpenedIsNec2csReading(deck, QStringLiteral("copies%1_again.nec").arg(n));
    }
}

TEST_F(NecImport, SourcesNetworksAndInsulation) {
    const QString geometry = QStringLiteral("GW 1 5 0 0 0 0 0 1 .001\nGE 0\n");
    ASSERT_TRUE(import(geometry + QStringLiteral("EX 0 1 3 0 0 1\n"
                                                 "EX 0 1 2 0 1E-16 0\n"
                                                 "EX 0 1 4 0 0 0\n"
                                                 "EX 5 1 5 0 1 0\n"
                                                 "EX 4 1 1 0 1 0\n"
                                                 "EX 0 -1 1 0 1 0\n"
                                                 "NT 1 1 1 5 1 2 3 4 5 6\n"
                                                 "IS 0 1 1 5 3 0 .002\n")));
    const Description& d = curDesc();
    ASSERT_EQ(d.DescRecord.NSources, 4);
    EXPECT_NEAR(d.SrcValue(1).Amp, kRms, 1e-6);
    EXPECT_FLOAT_EQ(d.SrcValue(1).Phase, 90.0f);
    EXPECT_FLOAT_EQ(d.SrcValue(2).Amp, 0.0f);
    EXPECT_NEAR(d.SrcValue(3).Amp, kRms, 1e-6);
    EXPECT_TRUE(reportHas(QStringLiteral(
        "EX: Source amplitude < 1E-14 but >= 1E-18 volts converted to zero volts.")));
    EXPECT_TRUE(reportHas(
        QStringLiteral("EX: Source amplitude < 1E-18 volts converted to 1 + j0 volts (peak).")));
    EXPECT_TRUE(reportHas(QStringLiteral("EX: Source #4 converted to voltage source.")));
    EXPECT_TRUE(reportHas(
        QStringLiteral("Following card rejected. Only voltage source excitation can be used.")));
    EXPECT_TRUE(reportHas(QStringLiteral("EX 4 1 1 0 1 0")));
    EXPECT_TRUE(reportHas(QStringLiteral("Invalid object placement specification.")));
    ASSERT_EQ(d.DescRecord.NNets, 1);
    EXPECT_FLOAT_EQ(d.NetY(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(d.NetY(6, 1), 6.0f);
    EXPECT_FLOAT_EQ(d.NetY(7, 1), 1.0f);
    EXPECT_TRUE(reportHas(QStringLiteral("Not Translated: IS 0 1 1 5 3 0 .002")));

    // A plane wave and insulation with a NEC-4 engine.
    engineState().CurCEIsNEC4 = true;
    engineState().CurCEIsNEC4or5 = true;
    ASSERT_TRUE(import(geometry + QStringLiteral("EX 1 1 1 0 30 45 0\nIS 0 1 2 0 3 0 .002\n")));
    const Description& p = curDesc();
    EXPECT_EQ(p.SourceKind, 1);
    EXPECT_FLOAT_EQ(p.PlaneWave(1), 1.0f);
    EXPECT_FLOAT_EQ(p.PlaneWave(2), 60.0f);
    EXPECT_FLOAT_EQ(p.PlaneWave(3), 45.0f);
    EXPECT_NEAR(p.PlaneWave(6), kRms, 1e-6);
    EXPECT_FLOAT_EQ(p.WireInsul(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(p.WireInsul(2, 1), 0.001f);
    EXPECT_TRUE(reportHas(
        QStringLiteral("IS: Limits include partial wire(s). Applied to entire wire(s).")));
}

TEST_F(NecImport, DeckWriterRoundTrip) {
    Description& d = wiresAndSource(28.0f,
                                    {{-.2f, 0, -2.5f, -.2f, 0, 2.5f},
                                     {0, 0, -2.4f, 0, 0, 2.4f},
                                     {.25f, 0, -2.2f, .25f, 0, 2.2f}},
                                    11, 0.01f, "V", SrcVal{1.0f, 30.0f}, 2, 50);
    d.DescRecord.AnalysisLetter = "H";
    d.DescRecord.BoundaryLetter = "R";
    d.DescRecord.LoadTypeLetter = "R";
    // A lossy coating, whose LD 2 card holds at the deck's frequency.
    d.WireInsul(1, 1) = 3.0f;
    d.WireInsul(2, 1) = 0.001f;
    d.WireInsul(3, 1) = 0.02f;
    DescArrayTools().ResizeLoads(d, 1, false);
    d.LoadConn(1) = QStringLiteral("S");
    d.LoadRLCType(1) = QStringLiteral("S");
    d.LoadRLC(1, 1) = 10.0f;
    d.LoadRLC(2, 1) = 1e-6f;
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 3;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 50;
    placedDeck(QStringLiteral("trip.nec"));
    const Description before = d;
    const QString deck = m_dir.filePath(QStringLiteral("trip.nec"));
    bool failed = true;
    int32_t a = 0;
    int32_t b = 0;
    ImportNecFile(deck, failed, a, b);
    ASSERT_FALSE(failed) << reportText().toStdString();
    const Description& after = curDesc();
    ASSERT_EQ(after.DescRecord.NWires, 3);
    for (int w = 1; w <= 3; ++w) {
        EXPECT_EQ(after.WireSegs(w), before.WireSegs(w));
        EXPECT_FLOAT_EQ(after.WireDia(w), before.WireDia(w));
        for (int e = 1; e <= 2; ++e) {
            for (int k = 1; k <= 3; ++k) {
                EXPECT_FLOAT_EQ(after.WireEnds(k, e, w), before.WireEnds(k, e, w));
            }
        }
    }
    ASSERT_EQ(after.DescRecord.NSources, 1);
    EXPECT_EQ(after.SrcType(1), QStringLiteral("V"));
    EXPECT_NEAR(after.SrcValue(1).Amp, 1.0f, 1e-5);
    EXPECT_NEAR(after.SrcValue(1).Phase, 30.0f, 1e-4);
    EXPECT_FLOAT_EQ(after.ObjPos(objtype::Source, objfield::Wire, 1, 1), 2.0f);
    EXPECT_NEAR(after.ObjPos(objtype::Source, objfield::PosPct, 1, 1), 50.0f, 1e-3);
    ASSERT_EQ(after.DescRecord.NLoads, 1);
    EXPECT_FLOAT_EQ(after.LoadRLC(1, 1), 10.0f);
    EXPECT_FLOAT_EQ(after.LoadRLC(2, 1), 1e-6f);
    EXPECT_EQ(after.LoadRLCType(1), QStringLiteral("S"));
    EXPECT_FLOAT_EQ(after.ObjPos(objtype::Load, objfield::Wire, 1, 1), 3.0f);
    EXPECT_NEAR(after.DescRecord.FreqMHz, 28.0f, 1e-4);
    EXPECT_FLOAT_EQ(after.WireInsul(3, 1), 0.02f);
    const QString sweepLine = QStringLiteral("nec2c gives that coating loss at every frequency");
    EXPECT_FALSE(reportText().contains(sweepLine)) << reportText().toStdString();

    // The FR card made a sweep by hand: nec2c keeps the card's coating loss over it, which the
    // report tells beside the insulation that comes back.
    QFile f(deck);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(f.readAll());
    f.close();
    text.remove(QLatin1Char('\r'));
    const QRegularExpression fr(QStringLiteral("\nFR 0,1,0,0,[^\n]*"));
    ASSERT_TRUE(text.contains(fr)) << text.toStdString();
    text.replace(fr, QStringLiteral("\nFR 0,5,0,0,28,1"));
    ASSERT_TRUE(import(text, QStringLiteral("sweep.nec")));
    EXPECT_FLOAT_EQ(curDesc().WireInsul(3, 1), 0.02f);
    EXPECT_TRUE(reportText().contains(sweepLine)) << reportText().toStdString();
}

// A split source is two EX cards at a junction. A half moved by hand to another segment is
// a source of its own there, as nec2c reads the deck, and the report names the split source.
TEST_F(NecImport, AMovedHalfOfASplitSourceIsASourceOfItsOwn) {
    // One straight dipole of two wires, fed where they join.
    wiresAndSource(70.0f, {{0, 0, -1, 0, 0, 0}, {0, 0, 0, 0, 0, 1}}, 9, 0.004f, "W",
                   SrcVal{2.0f, 30.0f}, 1, 100);
    const QString deck = placedDeck(QStringLiteral("split.nec"));
    ASSERT_TRUE(deck.contains(QStringLiteral("\nEX 0,1,9,0,"))) << deck.toStdString();
    ASSERT_TRUE(deck.contains(QStringLiteral("\nEX 0,2,1,0,"))) << deck.toStdString();
    struct Case {
        const char* edit;
        const char* from;
        const char* to;
        // The (wire, segment on it) of each source that opens; one: the split source.
        std::vector<std::array<int, 2>> sources;
    };
    const Case cases[] = {
        {"as written", "", "", {{1, 9}}},
        {"the first half moved along its wire", "\nEX 0,1,9,", "\nEX 0,1,5,", {{1, 5}, {2, 1}}},
        {"the second half moved along its wire", "\nEX 0,2,1,", "\nEX 0,2,3,", {{1, 9}, {2, 3}}},
        {"the first half moved to the other wire", "\nEX 0,1,9,", "\nEX 0,2,6,", {{2, 6}, {2, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.edit);
        QString edited = deck;
        edited.replace(QLatin1String(k.from), QLatin1String(k.to));
        ASSERT_TRUE(import(edited, QStringLiteral("edited.nec")));
        const Description& a = curDesc();
        ASSERT_EQ(a.DescRecord.NSources, static_cast<int>(k.sources.size()))
            << reportText().toStdString();
        const bool split = k.sources.size() == 1;
        for (int i = 1; i <= a.DescRecord.NSources; ++i) {
            const auto& at = k.sources[static_cast<size_t>(i) - 1];
            EXPECT_EQ(a.SrcType(i), split ? QStringLiteral("W") : QStringLiteral("V"));
            // Each half has half the voltage.
            EXPECT_NEAR(a.SrcValue(i).Amp, split ? 2.0f : 1.0f, 1e-5);
            EXPECT_FLOAT_EQ(a.ObjPos(objtype::Source, objfield::Wire, 1, i),
                            static_cast<float>(at[0]));
            EXPECT_EQ(a.ObjPos(objtype::Source, objfield::WireSeg, 1, i), at[1]) << "source " << i;
        }
        EXPECT_EQ(reportText().contains(QStringLiteral("EX: Tarvo split source #1's halves stand "
                                                       "on segments")),
                  !split)
            << reportText().toStdString();
    }

    // The second half's sign changed by hand, on a wire that runs on and on one that runs back
    // (whose half the deck writes reversed): nec2c reads two sources, and so does the import.
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "second wire reversed" : "wires in line");
        wiresAndSource(70.0f, {{0, 0, -1, 0, 0, 0}, {0, 0, back ? 1.0f : 0, 0, 0, back ? 0 : 1.0f}},
                       9, 0.004f, "W", SrcVal{2.0f, 30.0f}, 1, 100);
        const QStringList lines = placedDeck(QStringLiteral("split.nec")).split(QLatin1Char('\n'));
        const qsizetype second = lines.indexOf(QRegularExpression(
            back ? QStringLiteral("^EX 0,2,9,.*") : QStringLiteral("^EX 0,2,1,.*")));
        ASSERT_GE(second, 0) << lines.join(QLatin1Char('\n')).toStdString();
        for (const bool flip : {false, true}) {
            QStringList edited = lines;
            if (flip) {
                QStringList fields = edited[second].split(QLatin1Char(','));
                ASSERT_EQ(fields.size(), 6) << edited[second].toStdString();
                for (int k = 4; k <= 5; ++k) {
                    fields[k] = fields[k].startsWith(QLatin1Char('-'))
                                    ? fields[k].mid(1)
                                    : QLatin1Char('-') + fields[k];
                }
                edited[second] = fields.join(QLatin1Char(','));
            }
            ASSERT_TRUE(import(edited.join(QLatin1Char('\n')), QStringLiteral("edited.nec")));
            const std::string said = reportText().toStdString();
            EXPECT_EQ(curDesc().DescRecord.NSources, flip ? 2 : 1) << said;
            EXPECT_EQ(curDesc().SrcType(1), flip ? QStringLiteral("V") : QStringLiteral("W"));
            EXPECT_EQ(reportText().contains(QStringLiteral("EX: Tarvo split source #1's second "
                                                           "half has the sign changed")),
                      flip)
                << said;
        }
    }
}

// A header line's range of NT cards widened by hand past the current source's card names the
// parallel load's card a current source: the report says what that card is, a network between
// its ports with no voltage source at them, not one that is not in the deck.
TEST_F(NecImport, AnNtCardNamedAsAnotherKindIsToldAsWhatItIs) {
    currentSourceAndParallelLoad();
    QString deck = placedDeck(QStringLiteral("widened.nec"));
    const QString line = QStringLiteral("CM ! NT #1 is Tarvo current source\n");
    ASSERT_TRUE(deck.contains(line)) << deck.toStdString();
    ASSERT_TRUE(deck.contains(QStringLiteral("CM ! NT #2 is Tarvo parallel connected load\n")));
    deck.replace(line, QStringLiteral("CM ! NT #1-999999999 are Tarvo current sources\n"));
    ASSERT_TRUE(import(deck, QStringLiteral("widened.nec")));
    const QString said = reportText();
    EXPECT_TRUE(said.contains(QStringLiteral(
        "NT #2, a Tarvo current source by the deck's header, is not one: it comes in as a network "
        "between wires #2 and #3, as nec2c reads it.")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("voltage source"))) << said.toStdString();
    // The current source itself comes back.
    ASSERT_EQ(curDesc().DescRecord.NSources, 1);
    EXPECT_EQ(curDesc().SrcType(1), QStringLiteral("I"));
}

// A header range stretched over a network of the user's: the card opens as the network nec2c
// reads, and the report says it lies in that range without being such an item, not that an item
// was changed.
TEST_F(NecImport, AHeaderRangeOverTheUsersNetworkIsToldAsSuch) {
    for (const char* kind : {"parallel connected load", "transformer"}) {
        SCOPED_TRACE(kind);
        resetCurDesc();
        Description& d = wiresAndSource(14.0f, {{0, 0, -5, 0, 0, 5}, {1, 0, -5, 1, 0, 5}}, 11,
                                        0.002f, "V", SrcVal{1.0f, 0.0f}, 1, 50);
        if (QLatin1String(kind) == QLatin1String("transformer")) {
            const int x = testsupport::addTwoPort(d, objtype::Xfmr, 1, 20, 2, 20);
            d.XfmrData(1, x) = 50;
            d.XfmrData(2, x) = 200;
        } else {
            withParallelLoad(d);
        }
        QString deck = placedDeck(QStringLiteral("range.nec"));
        const QString header = QStringLiteral("CM ! NT #1 is Tarvo %1\n").arg(QLatin1String(kind));
        ASSERT_TRUE(deck.contains(header)) << deck.toStdString();
        deck.replace(header,
                     QStringLiteral("CM ! NT #1-2 are Tarvo %1s\n").arg(QLatin1String(kind)));
        // The user's own network, NT #2, after the deck's own.
        const qsizetype nt = deck.indexOf(QStringLiteral("\nNT "));
        ASSERT_GE(nt, 0) << deck.toStdString();
        deck.insert(deck.indexOf(QLatin1Char('\n'), nt + 1) + 1,
                    QStringLiteral("NT 1,3,2,3,.01,0,-.005,0,.02,0\n"));
        ASSERT_TRUE(import(deck, QStringLiteral("range_edited.nec")));
        const QString said = reportText();
        EXPECT_TRUE(said.contains(
            QStringLiteral("NT #2 lies in the deck's header range NT #1-2 of Tarvo %1s, but ")
                .arg(QLatin1String(kind))))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("was changed"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("its own values are not in the deck's")))
            << said.toStdString();
        // The user's network comes in as its card gives it.
        bool found = false;
        for (int n = 1; n <= curDesc().DescRecord.NNets; ++n) {
            found = found || (curDesc().NetY(1, n) == 0.01f && curDesc().NetY(5, n) == 0.02f);
        }
        EXPECT_TRUE(found) << said.toStdString();
    }
}

// A stand-in's NT card with a digit typed into any element, beyond the digits the writer gives
// it: nec2c reads the card, and an ideal transformer's singular Y matrix makes nec2c's numbers
// move far with it (0.3 dB for 0.001 S beside 1000 S). It opens as that network, named.
TEST_F(NecImport, AStandInsNtCardEditedInAnyPrintedDigitIsTheNetworkNec2cReads) {
    Description& d = wiresAndSource(14.0f, {{0, 0, -5, 0, 0, 5}, {1, 0, -5, 1, 0, 5}}, 11, 0.002f,
                                    "V", SrcVal{1.0f, 0.0f}, 1, 50);
    const int x = testsupport::addTwoPort(d, objtype::Xfmr, 1, 20, 2, 20);
    d.XfmrData(1, x) = 50;
    d.XfmrData(2, x) = 200;
    const int t = testsupport::addTwoPort(d, objtype::TLine, 1, 80, 2, 80);
    d.TLData(1, t) = 75;
    d.TLData(2, t) = 3;
    d.TLData(3, t) = 0.8f;
    d.TLData(4, t) = 0.05f;
    d.TLData(5, t) = 30;
    const QString deck = placedDeck(QStringLiteral("digits.nec"));
    const QStringList lines = deck.split(QLatin1Char('\n'));
    const QStringList nts = lines.filter(QRegularExpression(QStringLiteral("^NT ")));
    ASSERT_EQ(nts.size(), 2) << deck.toStdString();
    struct Case {
        std::string name;
        QString deck;
        const char* kind;  // the stand-in edited, "" none
    };
    std::vector<Case> cases = {{"as written", deck, ""}};
    for (const QString& nt : nts) {
        const QStringList y = nt.mid(3).split(QLatin1Char(','));
        ASSERT_EQ(y.size(), 10) << nt.toStdString();
        double largest = 0;
        for (int k = 4; k < 10; ++k) {
            largest = std::max(largest, std::fabs(y[k].toDouble()));
        }
        const char* kind =
            deck.contains(QStringLiteral("CM ! NT #") + QString::number(nts.indexOf(nt) + 1) +
                          QStringLiteral(" is Tarvo transformer"))
                ? "transformer"
                : "lossy transmission line";
        // Each element moved by a millionth of the largest: a seventh digit of 1000 S, 0.001 S
        // typed into a 0.
        for (int k = 4; k < 10; ++k) {
            QStringList edited = y;
            edited[k] = QString::number(y[k].toDouble() + 1e-6 * largest, 'g', 10);
            QString text = deck;
            text.replace(nt, QStringLiteral("NT ") + edited.join(QLatin1Char(',')));
            cases.push_back({std::string(kind) + " element " + std::to_string(k - 3) + " " +
                                 edited[k].toStdString(),
                             text, kind});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(import(c.deck, QStringLiteral("digits_edited.nec")));
        const QString said = reportText();
        const bool edited = *c.kind != 0;
        EXPECT_EQ(said.contains(QStringLiteral(", a Tarvo %1, is not the item its comment names")
                                    .arg(QLatin1String(c.kind))),
                  edited)
            << said.toStdString();
        EXPECT_EQ(curDesc().DescRecord.NXfmrs,
                  QLatin1String(c.kind) == QLatin1String("transformer") ? 0 : 1)
            << said.toStdString();
        expectOpenedIsNec2csReading(c.deck, QStringLiteral("digits_again.nec"));
    }
}

// A stub's TL card in a deck of ours edited by hand: an admittance typed in at either end, the
// writer's short taken away, the far end moved onto the other stub's segment. A Tarvo stub end is
// open or shorted only: what the card gives beside that opens as nec2c reads it, named.
TEST_F(NecImport, AStubsCardEditedByHandOpensAsNec2cReadsIt) {
    Description& d = wiresAndSource(14.0f, {{0, 0, -5, 0, 0, 5}, {1, 0, -5, 1, 0, 5}}, 11, 0.002f,
                                    "V", SrcVal{1.0f, 0.0f}, 1, 50);
    // Line 1 open at its end 2, line 2 shorted at its end 1.
    const int open = testsupport::addTwoPort(d, objtype::TLine, 2, 50, 0, 0, 0, kStubOpen);
    const int shorted = testsupport::addTwoPort(d, objtype::TLine, 0, 0, 2, 80, kStubShorted, 0);
    for (const int t : {open, shorted}) {
        d.TLData(1, t) = 50;
        d.TLData(2, t) = t == open ? 3.0f : 4.0f;
        d.TLData(3, t) = 0.66f;
    }
    const QString deck = placedDeck(QStringLiteral("stubs.nec"));
    const QStringList tl = deck.split(QLatin1Char('\n')).filter(QRegularExpression("^TL "));
    ASSERT_EQ(tl.size(), 2) << deck.toStdString();
    const QStringList openCard = tl[0].mid(3).split(QLatin1Char(','));
    const QStringList shortCard = tl[1].mid(3).split(QLatin1Char(','));
    ASSERT_EQ(openCard.size(), 10);
    ASSERT_EQ(shortCard.size(), 10);
    ASSERT_EQ(shortCard[6], QStringLiteral("1.E+10")) << tl[1].toStdString();
    // The deck with fields of one card set (0-based after the mnemonic).
    const auto edited = [&](int card, std::vector<std::pair<int, QString>> set) {
        QStringList f = card == 0 ? openCard : shortCard;
        for (const auto& [k, v] : set) {
            f[k] = v;
        }
        QString text = deck;
        text.replace(tl[card], QStringLiteral("TL ") + f.join(QLatin1Char(',')));
        return text;
    };
    struct Case {
        const char* name;
        QString deck;
        const char* said;  // "" nothing of the stubs
        int openEnd;   // what line 1's end 2 comes in as: the stub code, or -1 a virtual segment
        int shortEnd;  // line 2's end 1 likewise
        int loads;     // parallel loads the shunts give
    };
    const Case cases[] = {
        {"as written", deck, "", kStubOpen, kStubShorted, 0},
        {"the open end given 0.01 S", edited(0, {{8, QStringLiteral(".01")}}),
         "carries a shunt admittance of 0.01 + j0 S", -1, kStubShorted, 1},
        {"the open end given j0.01 S", edited(0, {{9, QStringLiteral(".01")}}),
         "carries a shunt admittance of 0 + j0.01 S", -1, kStubShorted, 1},
        {"the shorted stub's end on the antenna given 0.01 S",
         edited(1, {{8, QStringLiteral(".01")}}),
         "A stub's card gives its end at tag 2, segment 9 a shunt", kStubOpen, kStubShorted, 1},
        {"the short taken away", edited(1, {{6, QStringLiteral("0.")}, {7, QStringLiteral("0.")}}),
         "its card an open one", kStubOpen, kStubOpen, 0},
        {"the open end moved onto the shorted one's segment",
         edited(0, {{2, shortCard[0]}, {3, shortCard[1]}}), "shares that segment", -1, -1, 1},
        // Both ends of the shorted line on the far-away wire: its short stays a short.
        {"the shorted stub's end on the antenna moved onto the open one's far end",
         edited(1, {{2, openCard[2]}, {3, openCard[3]}}), "shares that segment", -1, kStubShorted,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(import(c.deck, QStringLiteral("stubs_edited.nec")));
        const QString said = reportText();
        const Description& a = curDesc();
        ASSERT_EQ(a.DescRecord.NTLines, 2) << said.toStdString();
        if (*c.said == 0) {
            EXPECT_FALSE(said.contains(QStringLiteral("TL:"))) << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("Src Dat shows the same values")))
                << said.toStdString();
        }
        const auto endIs = [&](int t, int e) {
            const int stub = GetStubEndCode(t, e, a.ObjPos);
            return stub != 0 ? stub : a.ObjPos(objtype::TLine, objfield::Wire, e, t) < 0 ? -1 : 0;
        };
        EXPECT_EQ(endIs(1, 2), c.openEnd) << said.toStdString();
        EXPECT_EQ(endIs(2, 1), c.shortEnd) << said.toStdString();
        EXPECT_EQ(a.DescRecord.NLoads, c.loads) << said.toStdString();
        // nec2c on the typed deck and on the opened description's own deck.
        expectOpenedIsNec2csReading(c.deck, QStringLiteral("stubs_again.nec"));
    }
}

// A shunt typed onto a line's TL card of a deck of ours is a parallel load, which nec2c keeps at
// every frequency. Beside loads of R + j X it is that at every frequency; beside RLC loads a
// susceptance can be one at the deck's frequency only, which the report then names.
TEST_F(NecImport, AShuntTypedOntoALineHoldsAtTheFrequenciesTheReportGives) {
    const struct {
        const char* name;
        const char* letter;  // the series load's form
        int field;           // the TL card's field typed in (0-based): 8 G, 9 B of end 2
        bool oneFrequency;
    } cases[] = {
        {"a conductance beside R + j X", "Z", 8, false},
        {"a susceptance beside R + j X", "Z", 9, false},
        {"a conductance beside RLC", "R", 8, false},
        {"a susceptance beside RLC", "R", 9, true},
    };
    const PhysConstants pc = GetPhysConstants();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetCurDesc();
        Description& d = wiresAndSource(14.0f, {{0, 0, -5, 0, 0, 5}, {1, 0, -5, 1, 0, 5}}, 11,
                                        0.002f, "V", SrcVal{1.0f, 0.0f}, 1, 50);
        const int t = testsupport::addTwoPort(d, objtype::TLine, 1, 30, 2, 70, 0, 0);
        d.TLData(1, t) = 300;
        d.TLData(2, t) = 2;
        d.TLData(3, t) = 1;
        DescArrayTools().ResizeLoads(d, 1, false);
        d.LoadConn(1) = QStringLiteral("S");
        d.LoadRLCType(1) = QStringLiteral("S");
        d.LoadRLC(1, 1) = 10;
        d.LoadRLC(2, 1) = 1e-6f;
        d.LoadZ(1) = ZVal{10, 88};
        d.DescRecord.LoadTypeLetter = c.letter;
        d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 2;
        d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 30;
        calcState().CurFreqMHz = 14.0f;
        RefreshFreqValues(d, pc.LightSpeed, pc.TwoPi, 14.0f, d.Wavelength, false);
        QString deck = placedDeck(QStringLiteral("shunt.nec"));
        const QString tl =
            deck.split(QLatin1Char('\n')).filter(QRegularExpression("^TL ")).value(0);
        QStringList fields = tl.mid(3).split(QLatin1Char(','));
        ASSERT_EQ(fields.size(), 10) << deck.toStdString();
        fields[c.field] = QStringLiteral(".01");
        deck.replace(tl, QStringLiteral("TL ") + fields.join(QLatin1Char(',')));
        ASSERT_TRUE(import(deck, QStringLiteral("shunt_typed.nec")));
        const QString said = reportText();
        EXPECT_EQ(said.contains(QStringLiteral("holds that admittance at 14 MHz only")),
                  c.oneFrequency)
            << said.toStdString();
        const Description opened = curDesc();
        // nec2c on the typed deck and on the opened description's own deck: the same at the
        // deck's frequency, and at two others unless the report names the one.
        for (const float f : {14.0f, 12.6f, 15.4f}) {
            SCOPED_TRACE(f);
            EXPECT_EQ(sameAtFrequency(deck, opened, f, false), f == 14.0f || !c.oneFrequency);
        }
    }
}

// A shunt admittance a deck's TL card gives either end opens as a parallel load on that end's
// segment, which nec2c on the opened description computes as it computes the card.
TEST_F(NecImport, AShuntOnALineEndOfAnyDeckOpensAsAParallelLoad) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const struct {
        const char* shunts;  // the TL card's last four fields
        int loads;
    } cases[] = {{".01 .02 0 0", 1}, {"0 0 .005 -.01", 1}, {".01 0 0 .01", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shunts);
        const QString deck =
            QStringLiteral(
                "CM Line\nCE\nGW 1 21 0 0 -2.6 0 0 2.6 .001\nGW 2 21 1 0 -2.6 1 0 2.6 "
                ".001\nGE 0\nEX 0 1 11 0 1 0\nTL 1 5 2 11 300 2 %1\nFR 0 1 0 0 28.5 0\n"
                "RP 0 1 73 1000 90 0 0 5\nEN\n")
                .arg(QLatin1String(c.shunts));
        ASSERT_TRUE(import(deck, QStringLiteral("tlshunt.nec")));
        const QString said = reportText();
        EXPECT_EQ(said.count(QStringLiteral("comes in as a parallel load on that segment")),
                  c.loads)
            << said.toStdString();
        EXPECT_EQ(curDesc().DescRecord.NLoads, c.loads);
        expectOpenedIsNec2csReading(deck, QStringLiteral("tlshunt_again.nec"));
    }
}

// An LD 4 card beside an RLC-kind load opens as a series RLC, which gives its R + j X at the
// deck's frequency alone where the card has a reactance: the report names that frequency exactly
// where nec2c's numbers on the deck at another one differ from those of the opened description.
TEST_F(NecImport, AnRPlusJXLoadBesideAnRlcLoadHoldsAtTheFrequenciesTheReportGives) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const struct {
        const char* name;
        const char* loads;
        bool oneFrequency;
    } cases[] = {
        {"beside a parallel RLC", "LD 4 2 11 11 0 -300\nLD 1 1 5 5 5000 1E-6 3E-11", true},
        {"beside a series RLC", "LD 4 2 11 11 50 300\nLD 0 1 5 5 10 1E-6 0", true},
        {"beside wire loss on part of a wire", "LD 4 2 11 11 20 -150\nLD 5 1 3 8 1E6", true},
        {"of R alone beside a parallel RLC", "LD 4 2 11 11 50 0\nLD 1 1 5 5 5000 1E-6 3E-11",
         false},
        {"of R alone beside wire loss on part of a wire", "LD 4 2 11 11 50 0\nLD 5 1 3 8 1E6",
         false},
    };
    const QString said = QStringLiteral("at 28.5 MHz only");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString deck = QStringLiteral(
                                 "CM Two wires\nCE\nGW 1 21 0 0 -2.6 0 0 2.6 .001\n"
                                 "GW 2 21 1.2 0 -2.8 1.2 0 2.8 .001\nGE 0\n%1\nEX 0 1 11 0 1 0\n"
                                 "FR 0 1 0 0 28.5 0\nRP 0 1 73 1000 90 0 0 5\nEN\n")
                                 .arg(QLatin1String(c.loads));
        ASSERT_TRUE(import(deck, QStringLiteral("mix.nec")));
        EXPECT_EQ(curDesc().DescRecord.LoadTypeLetter.text(), QStringLiteral("R"));
        EXPECT_EQ(reportText().contains(said), c.oneFrequency) << reportText().toStdString();
        const Description opened = curDesc();
        for (const float f : {28.5f, 26.5f, 31.64f}) {
            SCOPED_TRACE(f);
            EXPECT_EQ(sameAtFrequency(deck, opened, f, true), f == 28.5f || !c.oneFrequency);
        }
    }
}

// The deck of a MININEC-type ground: GN 1 for the currents, GD and RP 3 (a cliff of radius 0)
// for a pattern over the real ground. Edited by hand, nec2c's pattern is over GN 1's perfect
// ground (RP 0 ignores GD), over GD's medium at another depth, or over both beside a cliff:
// the deck opens as nec2c reads it, or the difference is named.
TEST_F(NecImport, AMininecTypeGroundDeckEditedByHandIsWhatNec2cReads) {
    Description& d = wiresAndSource(14.0f, {{0, 0, 1, 0, 0, 11}, {1, 0, 1, 1, 0, 11}}, 11, 0.002f,
                                    "V", SrcVal{1.0f, 0.0f}, 1, 50);
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.AnalysisLetter = "M";
    d.DescRecord.PlotAngle = 20;
    DescArrayTools().ResizeMedia(d, 1, false);
    d.MedDielC(1) = 13;
    d.MedCond(1) = 0.005f;
    const QString deck = placedDeck(QStringLiteral("mininec.nec"));
    const QStringList lines = deck.split(QLatin1Char('\n'));
    const QString gd = lines.filter(QRegularExpression(QStringLiteral("^GD "))).value(0);
    const QString rp = lines.filter(QRegularExpression(QStringLiteral("^RP "))).value(0);
    ASSERT_TRUE(gd.startsWith(QStringLiteral("GD 2,0,0,0,13.,")) && gd.endsWith(",0.,0."))
        << deck.toStdString();
    ASSERT_TRUE(rp.startsWith(QStringLiteral("RP 3,"))) << deck.toStdString();
    const auto edited = [&](const QString& from, const QString& to) {
        QString text = deck;
        return text.replace(from, to);
    };
    QString deeper = gd;
    deeper.replace(deeper.size() - 2, 2, QStringLiteral("0.5"));
    QString wider = gd;
    wider.replace(wider.size() - 6, 6, QStringLiteral(",5.,0."));
    struct Case {
        const char* name;
        QString deck;
        const char* said;  // "" nothing but the MININEC-type line
        const char* ground;
        int media;
        bool opensAsRead;  // else the report names the difference
    };
    const Case cases[] = {
        {"as written", deck, "", "R", 1, true},
        {"RP 0", edited(rp, QStringLiteral("RP 0") + rp.mid(4)),
         "computes it over the perfect ground of GN 1", "P", 0, true},
        {"GD 0.5 m down", edited(gd, deeper), "0.5 m down from the ground's surface all round", "R",
         2, true},
        {"RP 2", edited(rp, QStringLiteral("RP 2") + rp.mid(4)),
         "on the near side of a straight cliff 0 m out along x", "R", 1, false},
        {"GD's cliff 5 m out", edited(gd, wider), "within 5 m of the origin", "R", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.deck, *c.said == 0 ? QString() : deck);
        ASSERT_TRUE(import(c.deck, QStringLiteral("mininec_edited.nec")));
        const QString said = reportText();
        EXPECT_EQ(said.contains(QStringLiteral("\nGD")), *c.said != 0) << said.toStdString();
        if (*c.said != 0) {
            EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        }
        EXPECT_EQ(curDesc().DescRecord.GroundLetter, QLatin1String(c.ground));
        EXPECT_EQ(curDesc().DescRecord.NMedia, c.media);
        if (c.opensAsRead) {
            expectOpenedIsNec2csReading(c.deck, QStringLiteral("mininec_again.nec"));
        }
    }
}

// Two header lines of a deck of ours that name one NT card, whether a range stretched over
// another item's card or over numbers the deck has no card for, are told; a card there is the
// first kind where its card is one, else the network nec2c reads.
TEST_F(NecImport, HeaderLinesThatNameOneNtCardTwiceAreTold) {
    Description& d = currentSourceAndParallelLoad();
    const int x = testsupport::addTwoPort(d, objtype::Xfmr, 1, 20, 2, 20);
    d.XfmrData(1, x) = 50;
    d.XfmrData(2, x) = 200;
    const QString deck = placedDeck(QStringLiteral("overlap.nec"));
    for (const char* line :
         {"CM ! NT #1 is Tarvo current source\n", "CM ! NT #2 is Tarvo parallel connected load\n",
          "CM ! NT #3 is Tarvo transformer\n"}) {
        ASSERT_TRUE(deck.contains(QLatin1String(line))) << deck.toStdString();
    }
    struct Case {
        const char* edit;
        const char* from;
        const char* to;
        const char* told;  // "" nothing
        int sources;       // current sources that come back
        int parallelLoads;
        int xfmrs;
        int nets;  // cards not taken for an item come in as networks
    };
    const Case cases[] = {
        {"as written", "", "", "", 1, 1, 1, 0},
        {"the current source's range over the parallel load's card",
         "CM ! NT #1 is Tarvo current source\n", "CM ! NT #1-2 are Tarvo current sources\n",
         "The deck's header names NT #2 in two lines, Tarvo current source and Tarvo parallel "
         "connected load: a card there is taken for the first where it is one, else it comes in "
         "as the network nec2c reads.",
         1, 0, 1, 1},
        {"the transformer's range back over the parallel load's card",
         "CM ! NT #3 is Tarvo transformer\n", "CM ! NT #2-3 are Tarvo transformers\n",
         "The deck's header names NT #2 in two lines, Tarvo parallel connected load and Tarvo "
         "transformer: a card there is taken for the first where it is one, else it comes in as "
         "the network nec2c reads.",
         1, 1, 0, 1},
        {"two ranges past the deck's cards", "CM ! NT #3 is Tarvo transformer\n",
         "CM ! NT #3-6 are Tarvo transformers\nCM ! NT #5-7 are Tarvo L networks\n",
         "The deck's header names NT #5-6 in two lines, Tarvo transformer and Tarvo L network, "
         "but the deck has no such NT card.",
         1, 1, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.edit);
        QString edited = deck;
        edited.replace(QLatin1String(k.from), QLatin1String(k.to));
        ASSERT_TRUE(import(edited, QStringLiteral("edited.nec")));
        const QString said = reportText();
        const bool told = *k.told != 0;
        EXPECT_EQ(said.contains(QStringLiteral("in two lines")), told) << said.toStdString();
        if (told) {
            EXPECT_TRUE(said.contains(QLatin1String(k.told))) << said.toStdString();
        }
        const Description& a = curDesc();
        int currentSources = 0;
        for (int i = 1; i <= a.DescRecord.NSources; ++i) {
            currentSources += a.SrcType(i) == QLatin1String("I");
        }
        EXPECT_EQ(currentSources, k.sources) << said.toStdString();
        int parallel = 0;
        for (int i = 1; i <= a.DescRecord.NLoads; ++i) {
            parallel += a.LoadConn(i) == QLatin1String("P");
        }
        EXPECT_EQ(parallel, k.parallelLoads) << said.toStdString();
        EXPECT_EQ(a.DescRecord.NXfmrs, k.xfmrs) << said.toStdString();
        EXPECT_EQ(a.DescRecord.NNets, k.nets) << said.toStdString();
    }
}

// A TL card's length made 0 in a deck of ours is, to nec2c, the distance of its segments, also
// where an end stands on a far-away wire. That wire goes when the deck is opened, its segment
// becoming a virtual segment or a stub end, where the program can measure no length: the line
// comes in as long as nec2c takes it, and the report says so.
TEST_F(NecImport, ALineOfLengthZeroToAFarAwayWireComesInAsLongAsNec2cTakesIt) {
    linesToAVirtualSegmentAndAStub();
    const QString deck = placedDeck(QStringLiteral("zero.nec"));
    // The centre of segment k of the deck's wire of tag tag.
    auto centre = [&](int tag, int k) {
        const QRegularExpression gw(QStringLiteral("\nGW %1,(\\d+),([^\n]*)").arg(tag));
        const QRegularExpressionMatch m = gw.match(deck);
        EXPECT_TRUE(m.hasMatch()) << tag;
        const QStringList v = m.captured(2).split(QLatin1Char(','));
        const double f = (k - 0.5) / m.captured(1).toDouble();
        std::array<double, 3> c{};
        for (int i = 0; i < 3 && v.size() >= 6; ++i) {
            c[static_cast<size_t>(i)] =
                v[i].toDouble() + f * (v[i + 3].toDouble() - v[i].toDouble());
        }
        return c;
    };
    const QStringList lines = deck.split(QLatin1Char('\n'));
    const QStringList tl = lines.filter(QRegularExpression(QStringLiteral("^TL ")));
    ASSERT_EQ(tl.size(), 2) << deck.toStdString();
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "an end on a virtual segment" : "a stub end");
        QStringList fields = tl[k].mid(3).split(QLatin1Char(','));
        ASSERT_GE(fields.size(), 6);
        fields[5] = QStringLiteral("0");
        QString edited = deck;
        edited.replace(tl[k], QStringLiteral("TL ") + fields.join(QLatin1Char(',')));
        ASSERT_TRUE(import(edited, QStringLiteral("edited.nec")));
        const QString said = reportText();
        // nec2c's length: from the centre of the antenna's segment to that of the far-away one.
        const std::array<double, 3> a = centre(fields[0].toInt(), fields[1].toInt());
        const std::array<double, 3> b = centre(fields[2].toInt(), fields[3].toInt());
        const double nec2cLength = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
        const Description& opened = curDesc();
        ASSERT_EQ(opened.DescRecord.NTLines, 2) << said.toStdString();
        const int line = k + 1;
        EXPECT_NEAR(opened.TLData(2, line), nec2cLength, 1e-5 * nec2cLength) << said.toStdString();
        EXPECT_EQ(opened.TLData(3, line), 1.0f);
        EXPECT_TRUE(said.contains(QRegularExpression(
            QStringLiteral("TL: Line #%1 has length 0, the distance of its ends, "
                           "and its end [12] on a far-away wire")
                .arg(line))))
            << said.toStdString();
        // An end is still a virtual segment or a stub end, and the program places the line.
        bool farEnd = false;
        for (int e = 1; e <= 2; ++e) {
            farEnd = farEnd || opened.ObjPos(objtype::TLine, objfield::Wire, e, line) < 0.0f ||
                     GetStubEndCode(line, e, opened.ObjPos) != 0;
            EXPECT_NE(opened.ObjPos(objtype::TLine, objfield::AbsSeg, e, line), -6.0f);
        }
        EXPECT_TRUE(farEnd);
    }
}

// A card that loads every segment of a deck of ours reaches the far-away wires the deck writes
// for items NEC-2 lacks; those wires go, and the description still runs, as nec2c runs the deck.
TEST_F(NecImport, ALoadOnEverySegmentOfADeckWithFarAwayWiresRunsAsNec2cReadsIt) {
    if (!haveNec2c()) {
        GTEST_SKIP() << "/usr/bin/nec2c is not installed";
    }
    const std::function<void()> antennas[] = {
        [] { currentSourceAndParallelLoad(); },
        [] { linesToAVirtualSegmentAndAStub(); },
    };
    // Series R, R + j X, a parallel RLC, and an absolute range to the last segment (%1).
    const char* cards[] = {"LD 0 0 0 0 5 0 0", "LD 4 0 0 0 5 -20", "LD 1 0 0 0 2000 1E-5 0",
                           "LD 0 0 3 %1 5 0 0"};
    int n = 0;
    for (const auto& antenna : antennas) {
        resetCurDesc();
        antenna();
        const QString own = placedDeck(QStringLiteral("own%1.nec").arg(++n));
        int segments = 0;
        static const QRegularExpression gw(QStringLiteral("\nGW \\d+,(\\d+),"));
        for (auto it = gw.globalMatch(own); it.hasNext();) {
            segments += it.next().captured(1).toInt();
        }
        for (const char* card : cards) {
            const QString typed =
                QString::fromLatin1(card).replace(QStringLiteral("%1"), QString::number(segments));
            SCOPED_TRACE(QStringLiteral("antenna %1, %2").arg(n).arg(typed).toStdString());
            QString deck = own;
            deck.replace(QStringLiteral("\nFR "),
                         QLatin1Char('\n') + typed + QStringLiteral("\nFR "));
            ASSERT_TRUE(import(deck, QStringLiteral("typed%1.nec").arg(n)));
            EXPECT_TRUE(reportText().contains(
                QStringLiteral("Tarvo loads the antenna's segments only: ") + typed))
                << reportText().toStdString();
            ScriptedDialogPort port;
            bool failed = true;
            bool tolerate = false;
            CheckDescBeforeRun(false, failed, false, tolerate);
            EXPECT_FALSE(failed) << port.messages().join(QLatin1Char('|')).toStdString();
            expectOpenedIsNec2csReading(deck, QStringLiteral("opened%1.nec").arg(n));
        }
    }
}

// In a deck of ours a wire's coating is its LD 2 card by the wire's tag, as nec2c reads it, and
// its comment line by the wire's number, which the deck also gives as the tag. GW cards moved or
// renumbered by hand keep the coating on the wire nec2c loads.
TEST_F(NecImport, AnInsulatedWireKeepsItsCoatingWhenItsCardsAreEditedByHand) {
    // A fed dipole, bare, and beside it an insulated element.
    Description& d =
        wiresAndSource(14.15f, {{0, -5.03f, 0, 0, 5.03f, 0}, {2, -4.8f, 0, 2, 4.8f, 0}}, 21, 0.002f,
                       "V", SrcVal{1.0f, 0.0f}, 1, 50);
    d.DescRecord.LoadTypeLetter = "R";
    d.WireInsul(1, 2) = 3.5f;
    d.WireInsul(2, 2) = 0.001f;
    d.WireInsul(3, 2) = 0.02f;
    const QString deck = placedDeck(QStringLiteral("own.nec"));
    QStringList lines = deck.split(QLatin1Char('\n'));
    const qsizetype gw1 = lines.indexOf(QRegularExpression(QStringLiteral("^GW 1,.*")));
    const qsizetype gw2 = lines.indexOf(QRegularExpression(QStringLiteral("^GW 2,.*")));
    const qsizetype ld2 = lines.indexOf(QRegularExpression(QStringLiteral("^LD 2,2,.*")));
    ASSERT_TRUE(gw1 >= 0 && gw2 >= 0 && ld2 >= 0) << deck.toStdString();
    const auto edited = [&](const std::function<void(QStringList&)>& edit) {
        QStringList e = lines;
        edit(e);
        return e.join(QLatin1Char('\n'));
    };
    struct Case {
        const char* edit;
        QString deck;
        // The y of the coated wire's first end; 0 when no wire is to be coated.
        float coatedY;
    };
    const Case cases[] = {
        {"as written", deck, -4.8f},
        {"the GW cards swapped", edited([&](QStringList& e) { e.swapItemsAt(gw1, gw2); }), -4.8f},
        {"the element's tag 2 made 7 in its GW and LD 2 cards", edited([&](QStringList& e) {
             e[gw2].replace(QStringLiteral("GW 2,"), QStringLiteral("GW 7,"));
             e[ld2].replace(QStringLiteral("LD 2,2,"), QStringLiteral("LD 2,7,"));
         }),
         -4.8f},
        {"the LD 2 card moved to the dipole", edited([&](QStringList& e) {
             e[ld2].replace(QStringLiteral("LD 2,2,"), QStringLiteral("LD 2,1,"));
         }),
         0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.edit);
        ASSERT_TRUE(import(k.deck, QStringLiteral("edited.nec")));
        const Description& a = curDesc();
        ASSERT_EQ(a.DescRecord.NWires, 2);
        for (int w = 1; w <= 2; ++w) {
            const bool coated = k.coatedY != 0.0f && a.WireEnds(2, 1, w) == k.coatedY;
            EXPECT_EQ(a.WireInsul(2, w) > 0.0f, coated) << "wire " << w;
            if (coated) {
                EXPECT_FLOAT_EQ(a.WireInsul(1, w), 3.5f);
                EXPECT_FLOAT_EQ(a.WireInsul(3, w), 0.02f);
            }
        }
        // A coating that cannot come back is named; one that does is not.
        EXPECT_EQ(reportText().contains(QStringLiteral("IS: Wire #")), k.coatedY == 0.0f)
            << reportText().toStdString();
    }
}

// ---- The operations on their own --------------------------------------------------------------

TEST(NecImportOps, SegmentPositions) {
    resetEngineState();
    NecSegTables s;
    s.Create(100);
    // Tag 3: wire 1 of 2 segments; tag 5: wire 2 of 3 segments.
    const int rows[][3] = {{3, 1, 1}, {3, 1, 2}, {5, 2, 1}, {5, 2, 2}, {5, 2, 3}};
    for (const auto& r : rows) {
        ++s.NecSegCount;
        for (int k = 0; k < 3; ++k) {
            s.NecSegTable(k + 1, s.NecSegCount) = r[k];
        }
    }
    struct Case {
        bool nec5;
        int tag, seg, mode, result;
    };
    const Case cases[] = {{false, 3, -2, 0, -1}, {false, 3, 2, 0, 0},  {false, 0, 6, 0, -1},
                          {false, -1, 1, 0, -1}, {false, 3, 0, 0, -1}, {true, 3, -1, 0, 0},
                          {true, 3, -2, 0, 1},   {true, 0, -4, 0, 1},  {true, 0, -3, 0, 0},
                          {false, 3, 4, 1, -1},  {false, 3, -2, 2, 0}};
    for (const Case& k : cases) {
        engineState().CurCEIsNEC5 = k.nec5;
        int32_t result = 9;
        NecDeckTranslator::CheckSegmentSpec(k.tag, k.seg, k.mode, s.NecSegCount, s.NecSegTable,
                                            result);
        EXPECT_EQ(result, k.result) << k.tag << " " << k.seg << " " << k.mode;
    }
    engineState().CurCEIsNEC5 = true;
    VArray<float, 4> pos(1, 6, 1, 9, 1, 2, 0, 2);
    int32_t wire = 0;
    NecDeckTranslator::PlaceObjectAtSegment(0, -3, 0, s.NecSegCount, s.NecSegTable, pos, 1, 1, 1,
                                            wire);
    EXPECT_EQ(wire, 2);
    EXPECT_FLOAT_EQ(pos(1, 5, 1, 1), 2.0f);
    NecDeckTranslator::PlaceObjectAtSegment(3, -1, 0, s.NecSegCount, s.NecSegTable, pos, 1, 1, 1,
                                            wire);
    EXPECT_EQ(wire, 1);
    EXPECT_FLOAT_EQ(pos(1, 5, 1, 1), 0.0f);
    engineState().CurCEIsNEC5 = false;
    NecDeckTranslator::PlaceObjectAtSegment(9, 1, 0, s.NecSegCount, s.NecSegTable, pos, 1, 1, 1,
                                            wire);
    EXPECT_EQ(wire, 0);

    std::vector<int32_t> wires;
    std::vector<int32_t> segs;
    bool valid = false;
    bool partial = false;
    NecDeckTranslator::ResolveSegmentRange(0, 0, 0, s.NecSegCount, s.NecSegTable, wires, segs,
                                           valid, partial);
    EXPECT_TRUE(valid);
    EXPECT_FALSE(partial);
    EXPECT_EQ(segs.size(), 5u);
    NecDeckTranslator::ResolveSegmentRange(5, 2, 0, s.NecSegCount, s.NecSegTable, wires, segs,
                                           valid, partial);
    EXPECT_TRUE(valid);
    EXPECT_TRUE(partial);
    EXPECT_EQ(segs, std::vector<int32_t>{4});
    NecDeckTranslator::ResolveSegmentRange(5, 3, 2, s.NecSegCount, s.NecSegTable, wires, segs,
                                           valid, partial);
    EXPECT_FALSE(valid);
    NecDeckTranslator::ResolveSegmentRange(9, 0, 0, s.NecSegCount, s.NecSegTable, wires, segs,
                                           valid, partial);
    EXPECT_FALSE(valid);
    resetEngineState();
}

TEST(NecImportOps, HelixLayoutConversion) {
    VArray<float, 1> v(1, 12);
    auto set = [&](std::initializer_list<float> x) {
        v.ReDim(1, 12);
        int i = 1;
        for (float f : x) {
            v(i++) = f;
        }
    };
    int32_t status = 0;
    set({1, 16, -3, 1, .1f, .1f, .001f, .001f, 0});
    NecDeckTranslator::ConvertGHLayout(v, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(v(3), -0.3333333f, 1e-6);
    EXPECT_FLOAT_EQ(v(4), -1.0f);
    EXPECT_FLOAT_EQ(v(9), 0.001f);
    set({1, 16, 3, 1, .1f, .2f, .001f, .002f, 0});
    NecDeckTranslator::ConvertGHLayout(v, status);
    EXPECT_EQ(status, 3);
    set({1, 16, 3, 0, .1f, .1f, .001f, 0, 0});
    NecDeckTranslator::ConvertGHLayout(v, status);
    EXPECT_EQ(status, (1 << 15) | 1);
    set({1, 16, 3, 1, 0, .1f, .001f, 0, 0});
    NecDeckTranslator::ConvertGHLayout(v, status);
    EXPECT_EQ(status, (1 << 15) | 2);

    VArray<double, 3> ends;
    VArray<double, 1> dias;
    ASSERT_TRUE(NecDeckTranslator::GenerateSpiralHelix(2, .5f, .001f, 16, 2, 1e-4f, ends, dias, .5f,
                                                       0, false));
    EXPECT_DOUBLE_EQ(ends(1, 2, 16), 0.5);
    EXPECT_DOUBLE_EQ(ends(2, 2, 16), 0.0);
    EXPECT_DOUBLE_EQ(ends(3, 2, 16), 2.0);
    EXPECT_NEAR(ends(3, 2, 1), 0.125, 1e-12);
    EXPECT_NEAR(ends(2, 2, 2), 0.5, 1e-12);  // a quarter turn, counter-clockwise
    // Input without a helix is refused, not divided by.
    EXPECT_FALSE(
        NecDeckTranslator::GenerateSpiralHelix(1, 0, .001f, 8, 1, 1e-4f, ends, dias, 1, 0, false));
    EXPECT_FALSE(
        NecDeckTranslator::GenerateSpiralHelix(1, 1, 0, 8, 1, 1e-4f, ends, dias, 1, 0, true));
    EXPECT_FALSE(
        NecDeckTranslator::GenerateSpiralHelix(1, 1, .001f, 8, 0, 1e-4f, ends, dias, 1, 0, true));
    ASSERT_TRUE(NecDeckTranslator::GenerateSpiralHelix(1, 1, .001f, 1, 1, 1e-4f, ends, dias, 1,
                                                       .002f, true));
    EXPECT_DOUBLE_EQ(dias(1), 0.002);
}

TEST(NecImportOps, InternalImpedanceOfARoundConductor) {
    setLibraryFolder(testsupport::buildDir());
    QXWf17Lib lib;
    // Thin wire: the DC resistance. Copper, radius 0.1 mm, 1 kHz (lambda 299792 m).
    {
        const double lambda = 299792.458;
        float sl = static_cast<float>(5.8e7 * lambda);
        float mu = 1;
        float al = static_cast<float>(1e-4 / lambda);
        float zr = 0;
        float zi = 0;
        lib.FORZint(sl, mu, al, zr, zi);
        const double rdc = lambda / (M_PI * 1e-8 * 5.8e7);
        EXPECT_NEAR(zr / rdc, 1.0, 1e-4);
        EXPECT_GE(zi, 0.0f);
        EXPECT_LT(zi / zr, 1e-3);
    }
    // Thick wire: R = X = lambda / (2 pi a sigma delta). Copper, 1 cm radius, 1 GHz.
    {
        const double lambda = 0.299792458;
        float sl = static_cast<float>(5.8e7 * lambda);
        float mu = 1;
        float al = static_cast<float>(0.01 / lambda);
        float zr = 0;
        float zi = 0;
        lib.FORZint(sl, mu, al, zr, zi);
        const double delta = std::sqrt(2.0 / (2 * M_PI * 1e9 * 4e-7 * M_PI * 5.8e7));
        const double rs = lambda / (2 * M_PI * 0.01 * 5.8e7 * delta);
        EXPECT_NEAR(zr / rs, 1.0, 1e-3);
        EXPECT_NEAR(zi / rs, 1.0, 1e-3);
    }
    // No conductor: nothing.
    float sl = 0;
    float mu = 1;
    float al = 1e-3f;
    float zr = 5;
    float zi = 5;
    lib.FORZint(sl, mu, al, zr, zi);
    EXPECT_EQ(zr, 0.0f);
    EXPECT_EQ(zi, 0.0f);
    setLibraryFolder(QString());
}

}  // namespace

// A description saved as a NEC deck and opened again through the Control Center's File menu is
// the description it was: the stand-ins the deck builds for what NEC-2 lacks come back as the
// items, the notes as they were, and Src Dat shows the numbers it showed before, which nec2c
// gives on the saved deck.
#include "apptestfixture.h"
#include "ownenginewiring.h"

#include "app/ccmenus.h"
#include "app/commanddispatch.h"
#include "app/dispatchservices.h"
#include "app/enginetable.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/enginechoice.h"
#include "calc/outputreader.h"
#include "calc/rundriver.h"
#include "calcrun/nec2cdirect.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/versions.h"
#include "files/undo.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "nec/necdeckwriter.h"
#include "results/ui/frmshowlist.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <ostream>

// Readable failure output for texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

void triggerMenu(AppShell* shell, const char* name) {
    auto* action = shell->controlCenter()->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

int addLoad(Description& d, float wire, float pct, const char* conn, float r, float x) {
    DescArrayTools tools;
    const int i = d.DescRecord.NLoads + 1;
    tools.ResizeLoads(d, i, false);
    d.LoadConn(i) = QString::fromLatin1(conn);
    d.LoadRLCType(i) = QStringLiteral("S");
    d.LoadZ(i) = ZVal{r, x};
    d.ObjPos(objtype::Load, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = pct;
    d.DescRecord.LoadTypeLetter = "Z";
    return i;
}

using testsupport::addTwoPort;

int addLine(Description& d, float w1, float p1, float w2, float p2, float length, int stub2 = 0,
            float loss = 0) {
    const int i = addTwoPort(d, objtype::TLine, w1, p1, w2, p2, 0, stub2);
    d.TLData(1, i) = 50.0f;
    d.TLData(2, i) = length;
    d.TLData(3, i) = 1.0f;
    d.TLData(4, i) = loss;
    d.TLData(5, i) = loss > 0 ? 300.0f : 0.0f;
    return i;
}

// The default dipole's source moved onto virtual segment 1, fed to the dipole's centre by item.
void feedThroughVirtualSegment(Description& d, const char* type) {
    d.SrcType(1) = QString::fromLatin1(type);
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = -1;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 0;
    d.DescRecord.NVirtSegs = 1;
}

bool near(float a, float b) {
    return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b)) + 1e-6f;
}

// Every field of the description that the deck carries, item by item.
void expectSameDescription(const Description& a, const Description& b) {
    const DescRec& ra = a.DescRecord;
    const DescRec& rb = b.DescRecord;
    EXPECT_EQ(ra.Title.text().trimmed(), rb.Title.text().trimmed());
    EXPECT_FLOAT_EQ(ra.FreqMHz, rb.FreqMHz);
    EXPECT_EQ(ra.GroundLetter.text(), rb.GroundLetter.text());
    ASSERT_EQ(ra.NWires, rb.NWires);
    for (int w = 1; w <= ra.NWires; ++w) {
        EXPECT_EQ(a.WireSegs(w), b.WireSegs(w)) << "wire " << w;
        EXPECT_TRUE(near(a.WireDia(w), b.WireDia(w))) << "wire " << w;
        for (int e = 1; e <= 2; ++e) {
            for (int c = 1; c <= 3; ++c) {
                EXPECT_TRUE(near(a.WireEnds(c, e, w), b.WireEnds(c, e, w))) << "wire " << w;
            }
        }
    }
    EXPECT_EQ(ra.NVirtSegs, rb.NVirtSegs);
    ASSERT_EQ(ra.NSources, rb.NSources);
    for (int i = 1; i <= ra.NSources; ++i) {
        EXPECT_EQ(a.SrcType(i), b.SrcType(i)) << "source " << i;
        EXPECT_TRUE(near(a.SrcValue(i).Amp, b.SrcValue(i).Amp)) << "source " << i;
        EXPECT_NEAR(a.SrcValue(i).Phase, b.SrcValue(i).Phase, 1e-3) << "source " << i;
    }
    ASSERT_EQ(ra.NLoads, rb.NLoads);
    for (int i = 1; i <= ra.NLoads; ++i) {
        EXPECT_EQ(a.LoadConn(i), b.LoadConn(i)) << "load " << i;
        EXPECT_TRUE(near(a.LoadZ(i).R, b.LoadZ(i).R)) << "load " << i;
        EXPECT_TRUE(near(a.LoadZ(i).X, b.LoadZ(i).X)) << "load " << i;
    }
    ASSERT_EQ(ra.NTLines, rb.NTLines);
    for (int i = 1; i <= ra.NTLines; ++i) {
        for (int f = 1; f <= 2; ++f) {
            EXPECT_TRUE(near(a.TLData(f, i), b.TLData(f, i))) << "line " << i << " field " << f;
        }
    }
    ASSERT_EQ(ra.NXfmrs, rb.NXfmrs);
    ASSERT_EQ(ra.NLNets, rb.NLNets);
    ASSERT_EQ(ra.NNets, rb.NNets);
    for (int i = 1; i <= ra.NNets; ++i) {
        for (int f = 1; f <= 6; ++f) {
            EXPECT_TRUE(near(a.NetY(f, i), b.NetY(f, i))) << "network " << i << " field " << f;
        }
    }
    // Where each item stands: its wire (or virtual segment, or stub end) and its segment.
    for (int t = 1; t <= 6; ++t) {
        for (int i = 1; i <= ObjectCount(t, ra); ++i) {
            for (int e = 1; e <= ObjectEndCount(t, false); ++e) {
                for (int f : {objfield::Wire, objfield::AbsSeg, objfield::Stub}) {
                    EXPECT_EQ(a.ObjPos(t, f, e, i), b.ObjPos(t, f, e, i))
                        << "type " << t << " item " << i << " end " << e << " field " << f;
                }
                // A deck names segments: the position comes back as the segment's centre.
                EXPECT_NEAR(a.ObjPos(t, objfield::ActPct, e, i),
                            b.ObjPos(t, objfield::ActPct, e, i), 1e-3)
                    << "type " << t << " item " << i << " end " << e;
            }
        }
    }
}

class NecRoundTrip : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        if (!haveNec2c()) {
            GTEST_SKIP() << "/usr/bin/nec2c is not installed";
        }
        shell = &installOwnEngineWiring(dialogs, dir.path());
        workFileNames().tempFilePath = dir.filePath(QStringLiteral("$NTEMP"));
        appGlobals().EngineBaseFolder = testsupport::buildDir();
        startValues().folders.appData = dir.path() + QLatin1Char('/');
        cfg().AD7Path = dir.path() + QLatin1Char('/');
        startWithEveryEngine(*shell);
        ASSERT_NE(shell->controlCenter(), nullptr);
        // The double-precision engine, as the program starts with: its run takes transformers
        // and L networks with finer guards than a single-precision one.
        QAction* engine = shell->controlCenter()->menuItem(
            QStringLiteral("mnuOptionsCalcEng_%1").arg(flngCETypeEnumToIndex(cetype::NEC2D)));
        ASSERT_NE(engine, nullptr);
        engine->trigger();
        ASSERT_EQ(engineState().CurCEType, cetype::NEC2D);
    }
    void TearDown() override {
        closeLists();
        removeOwnEngineWiring(dialogs);
        ShellTest::TearDown();
    }
    static void closeLists() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmShowList*>(w) != nullptr) {
                w->close();
            }
        }
        QApplication::processEvents();
    }
    // The lines of the import report the open put on the screen.
    static QStringList importReport() {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* list = qobject_cast<frmShowList*>(w);
            if (list && list->isVisible() && list->list().title == ImportReportTitle(1)) {
                for (const QStringList& row : list->list().rows) {
                    out << row.join(QString());
                }
            }
        }
        return out;
    }
    // Src Dat of the first source, computed by the program's own engine.
    std::complex<double> srcDat() {
        runSourceDataAfresh();
        EXPECT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
        return programImpedance();
    }
    void saveAs(const QString& path) {
        dialogs->answerFile({path});
        triggerMenu(shell, "mnuFileSave");
        ASSERT_TRUE(QFileInfo::exists(path)) << dialogs->messages().join('|').toStdString();
    }
    void open(const QString& path) {
        closeLists();
        dialogs->answerFile({path});
        triggerMenu(shell, "mnuFileOpen");
        ASSERT_EQ(workFileNames().descFilePath, path)
            << dialogs->messages().join('|').toStdString();
    }

    QTemporaryDir dir;
    AppShell* shell = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

// The impedance nec2c gives at tag, absolute segment seg of the saved deck: the antenna's input
// row, or, for a current source fed through its network, that network's row at the segment.
// current: a current source's peak current; its network's row gives the segment's voltage, and the
// segment's own current, which on a virtual segment is only what passes its 1E10-ohm load.
bool nec2cImpedanceAt(const QString& folder, bool network, int tag, int seg,
                      std::complex<double> current, std::complex<double>& z) {
    QFile out(folder + QStringLiteral("/direct.out"));
    if (!out.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool table = false;
    for (const QByteArray& line : out.readAll().split('\n')) {
        if (line.contains("ANTENNA INPUT PARAMETERS") ||
            line.contains("STRUCTURE EXCITATION DATA AT NETWORK CONNECTION POINTS")) {
            table = line.contains("NETWORK") == network;
            continue;
        }
        const QList<QByteArray> w = line.simplified().split(' ');
        if (table && w.size() >= 8 && w[0].toInt() == tag && w[1].toInt() == seg) {
            bool re = false;
            bool im = false;
            if (network) {
                z = std::complex<double>(w[2].toDouble(&re), w[3].toDouble(&im)) / current;
            } else {
                z = {w[6].toDouble(&re), w[7].toDouble(&im)};
            }
            return re && im;
        }
    }
    return false;
}

TEST_F(NecRoundTrip, EveryItemKindComesBackAsItWas) {
    struct Case {
        const char* name;
        std::function<void(Description&)> add;
        // The report line that names a stand-in the import cannot give back, "" when it gives
        // every item back.
        const char* unrestored;
    };
    const Case cases[] = {
        {"the default dipole's current source", [](Description&) {}, ""},
        {"a voltage source and a series load",
         [](Description& d) {
             d.SrcType(1) = QStringLiteral("V");
             addLoad(d, 1, 25, "S", 20, -30);
         },
         ""},
        {"a parallel load",
         [](Description& d) {
             d.SrcType(1) = QStringLiteral("V");
             addLoad(d, 1, 30, "P", 300, 150);
         },
         ""},
        {"a current source beside a parallel load",
         [](Description& d) { addLoad(d, 1, 25, "P", 1000, 0); }, ""},
        {"a voltage source on a virtual segment, through a line",
         [](Description& d) {
             feedThroughVirtualSegment(d, "V");
             addLine(d, -1, 0, 1, 50, 3.0f);
         },
         ""},
        {"a current source on a virtual segment, through a line",
         [](Description& d) {
             feedThroughVirtualSegment(d, "I");
             addLine(d, -1, 0, 1, 50, 3.0f);
         },
         ""},
        {"a shorted stub",
         [](Description& d) {
             d.SrcType(1) = QStringLiteral("V");
             addLine(d, 1, 50, 0, 0, 0.4f, kStubShorted);
         },
         ""},
        {"an open stub",
         [](Description& d) {
             d.SrcType(1) = QStringLiteral("V");
             addLine(d, 1, 50, 0, 0, 0.7f, kStubOpen);
         },
         ""},
        {"a line between two wires' segments",
         [](Description& d) {
             d.SrcType(1) = QStringLiteral("V");
             addLine(d, 1, 20, 1, 80, 2.0f);
         },
         ""},
        {"a network",
         [](Description& d) {
             d.SrcType(1) = QStringLiteral("V");
             const int n = addTwoPort(d, objtype::Net, -1, 0, 1, 50);
             d.NetY(1, n) = 0.02f;
             d.NetY(3, n) = -0.02f;
             d.NetY(5, n) = 0.025f;
             d.NetY(7, n) = 1.0f;
             feedThroughVirtualSegment(d, "V");
         },
         ""},
        {"a transformer",
         [](Description& d) {
             feedThroughVirtualSegment(d, "V");
             const int n = addTwoPort(d, objtype::Xfmr, -1, 0, 1, 50);
             d.XfmrData(1, n) = 50;
             d.XfmrData(2, n) = 200;
         },
         ""},
        {"an L network",
         [](Description& d) {
             feedThroughVirtualSegment(d, "V");
             const int n = addTwoPort(d, objtype::LNet, -1, 0, 1, 50);
             d.LNetZ(1, n) = ZVal{0, 40};
             d.LNetZ(2, n) = ZVal{0, -200};
         },
         ""},
        {"a lossy line",
         [](Description& d) {
             feedThroughVirtualSegment(d, "V");
             addLine(d, -1, 0, 1, 50, 3.0f, 0, 0.05f);
         },
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDefaultDesc();
        c.add(curDesc());
        NormalizeDescription(QString(), false, 0);
        const Description before = curDesc();
        const std::complex<double> zBefore = srcDat();
        const QString deck = dir.filePath(QStringLiteral("trip%1.NEC").arg(++n));
        saveAs(deck);
        open(deck);
        const QStringList report = importReport();
        const std::string said = report.join(QLatin1Char('|')).toStdString();
        // An open that failed would leave the description as it was, and prove nothing.
        ASSERT_TRUE(report.contains(QStringLiteral("Tarvo translation terminated by EN card.")))
            << said << dialogs->messages().join('|').toStdString();
        const bool whole = *c.unrestored == '\0';
        if (whole) {
            expectSameDescription(before, curDesc());
        } else {
            EXPECT_TRUE(report.contains(QString::fromLatin1(c.unrestored))) << said;
        }
        // Whatever comes back, the numbers are the same, and they are nec2c's on the deck.
        const std::complex<double> zAfter = srcDat();
        EXPECT_NEAR(zAfter.real(), zBefore.real(), 1e-3 * std::abs(zBefore) + 0.01);
        EXPECT_NEAR(zAfter.imag(), zBefore.imag(), 1e-3 * std::abs(zBefore) + 0.01);
        ASSERT_TRUE(QFile::copy(deck, dir.filePath(QStringLiteral("direct.nec"))) ||
                    (QFile::remove(dir.filePath(QStringLiteral("direct.nec"))) &&
                     QFile::copy(deck, dir.filePath(QStringLiteral("direct.nec")))));
        ASSERT_TRUE(runNec2cOnDirectDeck(dir.path(), 120000));
        // The source's segment in the deck: on its wire, or on the virtual-segment wire that
        // follows the wires.
        const bool onVirtual = before.ObjPos(objtype::Source, objfield::Wire, 1, 1) < 0;
        const int tag = onVirtual ? before.DescRecord.NWires + 1 : 1;
        int feedSeg = static_cast<int>(before.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1));
        if (onVirtual) {
            // nec2c numbers segments through the whole structure.
            feedSeg = 1;
            for (int w = 1; w <= before.DescRecord.NWires; ++w) {
                feedSeg += before.WireSegs(w);
            }
        }
        std::complex<double> direct;
        const std::complex<double> current =
            std::polar(double(before.SrcValue(1).Amp) * std::sqrt(2.0),
                       double(before.SrcValue(1).Phase) * M_PI / 180.0);
        ASSERT_TRUE(nec2cImpedanceAt(dir.path(), before.SrcType(1) == QLatin1String("I"), tag,
                                     feedSeg, current, direct));
        EXPECT_NEAR(zAfter.real(), direct.real(), 1e-3 * std::abs(direct) + 0.01);
        EXPECT_NEAR(zAfter.imag(), direct.imag(), 1e-3 * std::abs(direct) + 0.01);
        QFile::remove(dir.filePath(QStringLiteral("direct.nec")));
    }
}

// A deck of ours edited by hand: every stand-in that cannot come back is named, and the report
// says that Src Dat shows the same values only when every stand-in came back.
TEST_F(NecRoundTrip, HandEditedDeckNamesWhatCannotComeBack) {
    struct Case {
        const char* name;
        const char* from;  // the comment line changed, "" none
        const char* to;    // its new text, "" to delete it
        QStringList reportHas;
        bool sameClaimed;
    };
    const Case cases[] = {
        {"untouched", "", "", {}, false},
        {"the far-away wire's comment reworded",
         "CM ! Wire #2 for",
         "CM ! Wire #2 is mine",
         {QStringLiteral("The comment that names the far-away wire of this Tarvo deck is missing "
                         "or changed: the current sources, parallel loads and stub ends on that "
                         "wire come in as its cards give them."),
          // The short across the line's end on that wire is a shorted stub end all the same.
          QStringLiteral("TL: Shorted end 2 (shunt admittance 1E9 S or more) comes in as a "
                         "shorted stub end, as nec2c computes it:")},
         false},
        {"the transformer's own values deleted",
         "CM ! Tarvo XF #1:",
         "",
         {QStringLiteral(
             "NT #1 lies in the deck's header range NT #1 of Tarvo transformers, but no comment "
             "line gives such an item for it: it comes in as the network its card gives, as "
             "nec2c reads it (a Tarvo transformer's card holds at 299.7924 MHz only).")},
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadDefaultDesc();
        Description& d = curDesc();
        d.SrcType(1) = QStringLiteral("V");
        addLine(d, 1, 30, 0, 0, 0.4f, kStubShorted);
        const int x = addTwoPort(d, objtype::Xfmr, 1, 70, 1, 90);
        d.XfmrData(1, x) = 50;
        d.XfmrData(2, x) = 200;
        NormalizeDescription(QString(), false, 0);
        const QString deck = dir.filePath(QStringLiteral("edited%1.NEC").arg(++n));
        saveAs(deck);
        QFile f(deck);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = f.readAll().split('\n');
        f.close();
        if (*c.from != '\0') {
            const auto it = std::find_if(lines.begin(), lines.end(),
                                         [&](const QByteArray& l) { return l.startsWith(c.from); });
            ASSERT_NE(it, lines.end()) << lines.join('|').toStdString();
            if (*c.to == '\0') {
                lines.erase(it);
            } else {
                *it = QByteArray(c.to) + '\r';
            }
        }
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join('\n'));
        f.close();
        open(deck);
        const QStringList report = importReport();
        const std::string said = report.join(QLatin1Char('|')).toStdString();
        for (const QString& line : c.reportHas) {
            EXPECT_TRUE(report.contains(line)) << said;
        }
        const bool claimed = std::any_of(report.begin(), report.end(), [](const QString& l) {
            return l.contains(QStringLiteral("Src Dat shows the same values"));
        });
        EXPECT_EQ(claimed, c.sameClaimed) << said;
        if (c.reportHas.isEmpty()) {
            EXPECT_EQ(curDesc().DescRecord.NXfmrs, 1) << said;
            EXPECT_EQ(curDesc().DescRecord.NTLines, 1) << said;
            EXPECT_EQ(curDesc().ObjPos(objtype::TLine, objfield::Stub, 2, 1),
                      static_cast<float>(kStubShorted))
                << said;
        }
    }
}

// The notes of a description saved as a deck and opened again, three times over, are the notes
// it had: the deck's own header lines are no notes, notes that look like them are, an empty line
// stays one, a long line that the deck cuts comes back whole.
TEST_F(NecRoundTrip, NotesStayAsTheyWere) {
    const QString notes =
        QStringLiteral(
            "! Tarvo LD #1: R S S 10 0 0 0\r\n"
            "First line of the notes\r\n"
            "\r\n"
            "! 1 Tarvo split source, each as two EX cards.\r\n"
            "  an indented line after an empty one\r\n"
            "A long line that the deck must cut because it is far wider than the comment width of "
            "a card, and yet it comes back as one line\r\n"
            "! NT #1 is Tarvo transformer\r\n"
            // Words longer than a deck's comment line: cut inside, and whole again.
            "https://example.org/antennas/a-very-long-path/with/many/parts/that/goes/on/and/on/"
            "past/what/one/comment/line/of/a/deck/holds/index.html?q=1\r\n"
            "Trennlinie ") +
        QString(140, QLatin1Char('=')) + QStringLiteral(" and a  double blank\r\nlast\r\n");
    SetDescFileName(dir.filePath(QStringLiteral("Start.QX")));
    {
        QFile f(dir.filePath(QStringLiteral("Start.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(notes.toLatin1());
    }
    necDeckState().RunStamp = QStringLiteral("Velmora v. 7.0  2026-12-13 18:00:00");
    int firstComments = 0;
    for (int trip = 1; trip <= 3; ++trip) {
        SCOPED_TRACE(trip);
        const QString deck = dir.filePath(QStringLiteral("notes%1.NEC").arg(trip));
        // The notes go along with the description to the new name.
        dialogs->answerNotesAction(mb::Yes);
        saveAs(deck);
        open(deck);
        QString path;
        QString name;
        GetNotesFileName(deck, workFileNames().tempFilePath, path, name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(QString::fromLatin1(f.readAll()), notes);
        QFile d(deck);
        ASSERT_TRUE(d.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = d.readAll().split('\n');
        int comments = 0;
        for (const QByteArray& l : lines) {
            comments += l.startsWith("CM") ? 1 : 0;
        }
        // The deck's own header once, and the notes' pieces: the same every time.
        if (trip == 1) {
            firstComments = comments;
            EXPECT_GE(comments, 3 + 1 + 5);
        }
        EXPECT_EQ(comments, firstComments);
        // The stamp of the save, with the program's name.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const QByteArray& l) {
                                    return l.startsWith("CM ") &&
                                           IsProgramStamp(QString::fromLatin1(l.mid(3)).trimmed());
                                }),
                  1);
    }
}

// A description file holds its texts in Windows-1252 so that older versions open it: File > Save
// As still saves, and says which characters of which field it stores as "?"; a text it can keep
// gets no word. Both formats, and a field beside the title that the writer gives the code page.
TEST_F(NecRoundTrip, DescriptionFileTellsWhatItCannotKeep) {
    struct Case {
        const char* file;
        QString title;
        QString dataFile;
        QString told;  // empty: no message
        QString titleBack;
    };
    const QString omega = QStringLiteral("Dip\u00f4le 50 \u03a9");
    const QString cyrillic = QString(QChar(0x0416)) + QStringLiteral(".dat");
    const Case cases[] = {
        {"omega.QX", omega, QString(), QStringLiteral("\"\u03a9\" in the title is stored as \"?\""),
         QStringLiteral("Dip\u00f4le 50 ?")},
        {"plain.QX", QStringLiteral("Dip\u00f4le 50 Ohm"), QString(), QString(),
         QStringLiteral("Dip\u00f4le 50 Ohm")},
        {"path.QX", QStringLiteral("Plain"), cyrillic,
         QStringLiteral("\"\u0416\" in the sweep's data file name is stored as \"?\""),
         QStringLiteral("Plain")},
        {"omega.QX1", omega, QString(),
         QStringLiteral("\"\u03a9\" in the title is stored as \"?\""),
         QStringLiteral("Dip\u00f4le 50 ?")},
    };
    fileState().SpecialSwitches[2] = true;  // RWQX1: .QX1 files are offered
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        curDesc().DescRecord.Title = c.title;
        calcState().SweepDataFileName = c.dataFile.isEmpty() ? QString() : dir.filePath(c.dataFile);
        const qsizetype before = dialogs->messages().size();
        saveAs(dir.filePath(QString::fromLatin1(c.file)));
        QStringList told;
        for (const QString& m : dialogs->messages().mid(before)) {
            if (m.contains(QStringLiteral("Windows-1252"))) {
                told << m;
            }
        }
        if (c.told.isEmpty()) {
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        } else {
            ASSERT_EQ(told.size(), 1) << dialogs->messages().join('|').toStdString();
            EXPECT_TRUE(told.first().contains(c.told)) << told.first().toStdString();
        }
        open(dir.filePath(QString::fromLatin1(c.file)));
        EXPECT_EQ(curDesc().DescRecord.Title.trimmed(), c.titleBack);
    }
    fileState().SpecialSwitches[2] = false;
}

}  // namespace

namespace {

// What File > Open of a deck tells: a GS card that scales the structure past a float's range
// is refused with its line and leaves the wires as they were; a report too long for its window
// says how many lines it left out; a deck saved as UTF-8 gives its comments as they were written.
TEST_F(NecRoundTrip, WhatTheImportTells) {
    struct Case {
        const char* name;
        QByteArray deck;
        QStringList reportHas;
        std::function<void(const Description&)> check;
    };
    QByteArray many = "CM Many\r\nCE\r\nGW 1 11 0 0 -1 0 0 1 .001\r\nGE 0\r\n";
    for (int i = 0; i < 120; ++i) {
        many += "ZZ " + QByteArray::number(i) + "\r\n";
    }
    many += "FR 0 1 0 0 150\r\nEX 0 1 6 0 1 0\r\nEN\r\n";
    const Case cases[] = {
        {"a GS card past the largest float",
         "CM Scaled\r\nCE\r\nGW 1 11 0 0 -10 0 0 10 .001\r\nGS 0 0 1E38\r\nGE 0\r\n"
         "FR 0 1 0 0 14\r\nEX 0 1 6 0 1 0\r\nEN\r\n",
         {QStringLiteral("Line 4: \"1E38\" scales wire 1 beyond the largest number a card may "
                         "hold (3.4E+38):"),
          QStringLiteral("Not Translated: GS 0 0 1E38")},
         [](const Description& d) { EXPECT_FLOAT_EQ(d.WireEnds(3, 2, 1), 10.0f); }},
        {"a GS card below the smallest float",
         "CM Scaled\r\nCE\r\nGW 1 11 0 0 -10 0 0 10 .001\r\nGS 0 0 1E-37\r\nGE 0\r\n"
         "FR 0 1 0 0 14\r\nEX 0 1 6 0 1 0\r\nEN\r\n",
         {QStringLiteral("Line 4: \"1E-37\" scales wire 1 below the smallest number a card may "
                         "hold (1.2E-38):")},
         [](const Description& d) { EXPECT_FLOAT_EQ(d.WireEnds(3, 2, 1), 10.0f); }},
        {"a report past its 99 lines",
         many,
         {QStringLiteral("Not Translated: ZZ 0")},
         [](const Description&) {
             const QStringList report = importReport();
             ASSERT_FALSE(report.isEmpty());
             EXPECT_TRUE(
                 report.last().endsWith(QStringLiteral(" more report lines were left out.")))
                 << report.last().toStdString();
         }},
        {"a UTF-8 deck",
         QStringLiteral("CM Dipôle 50 Ω\r\nCM\r\nCM Gespeist über 50 Ω\r\nCE\r\n"
                        "GW 1 11 0 0 -1 0 0 1 .001\r\nGE 0\r\nFR 0 1 0 0 150\r\n"
                        "EX 0 1 6 0 1 0\r\nEN\r\n")
             .toUtf8(),
         {},
         [](const Description& d) {
             EXPECT_EQ(d.DescRecord.Title.text().trimmed(), QStringLiteral("Dipôle 50 Ω"));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("in%1.NEC").arg(++n));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.deck);
        }
        open(path);
        const QStringList report = importReport();
        for (const QString& line : c.reportHas) {
            EXPECT_TRUE(report.contains(line)) << report.join('|').toStdString();
        }
        c.check(curDesc());
    }
}

}  // namespace

// A description that sets every field of every item kind, saved as a NEC deck through the File
// menu and opened again, is the description it was: the fields come from the description's own
// field list, so a field added later is compared too. And the deck is the antenna at every
// frequency: nec2c on the saved deck, and on the reopened description saved again, gives what it
// gives on the description saved at that frequency.
#include "apptestfixture.h"
#include "ownenginewiring.h"

#include "app/ccmenus.h"
#include "app/enginetable.h"
#include "app/shellglobals.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "calc/enginechoice.h"
#include "calcrun/nec2cdirect.h"
#include "common/numformat.h"
#include "common/scripteddialogport.h"
#include "common/startvalues.h"
#include "model/descarraytools.h"
#include "model/descfields.h"
#include "model/descops.h"
#include "model/upkeep.h"
#include "model/wireloss.h"
#include "nec/deckheader.h"
#include "nec/necdeckwriter.h"
#include "results/ui/frmshowlist.h"
#include "state/filestate.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

using testsupport::addTwoPort;

// Three wires: 1 and 2 one straight wire broken at z = 2 (a split source sits there), 3 beside
// them; all above z = 1, so that a ground may lie below.
void threeWires(Description& d) {
    DescArrayTools tools;
    tools.ResizeWires(d, 3, true);
    const float ends[3][6] = {
        {0, 0, 1, 0, 0, 2}, {0, 0, 2, 0, 0, 3}, {0.6f, 0.1f, 1, 0.6f, -0.1f, 3}};
    const int segs[3] = {9, 9, 21};
    for (int w = 1; w <= 3; ++w) {
        for (int k = 0; k < 6; ++k) {
            d.WireEnds(k % 3 + 1, k / 3 + 1, w) = ends[w - 1][k];
        }
        d.WireSegs(w) = segs[w - 1];
        d.WireDia(w) = 0.004f;
        d.WireGauge(w) = -1;
        d.WireInsul(1, w) = 1;
        d.WireLossData(2, w) = 1;
    }
    d.DescRecord.Title = "Every field";
    d.DescRecord.FreqMHz = 60;
}

void setSource(Description& d, const char* type, float wire, float pct, float amp, float phase) {
    DescArrayTools().ResizeSources(d, 1, false);
    d.SrcType(1) = QString::fromLatin1(type);
    d.SrcValue(1) = SrcVal{amp, phase};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = wire;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = pct;
}

int addLoad(Description& d, float wire, float pct, const char* conn, const char* rlc, float r,
            float l, float c) {
    const int i = d.DescRecord.NLoads + 1;
    DescArrayTools().ResizeLoads(d, i, false);
    d.LoadConn(i) = QString::fromLatin1(conn);
    d.LoadRLCType(i) = QString::fromLatin1(rlc);
    d.LoadRLC(1, i) = r;
    d.LoadRLC(2, i) = l;
    d.LoadRLC(3, i) = c;
    d.ObjPos(objtype::Load, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = pct;
    d.DescRecord.LoadTypeLetter = "R";
    return i;
}

int addLine(Description& d, float w1, float p1, float w2, float p2, float z0, float length,
            float vf, float loss, float lossMHz, int stub2 = 0, int stub1 = 0) {
    const int i = addTwoPort(d, objtype::TLine, w1, p1, w2, p2, stub1, stub2);
    d.TLData(1, i) = z0;
    d.TLData(2, i) = length;
    d.TLData(3, i) = vf;
    d.TLData(4, i) = loss;
    d.TLData(5, i) = lossMHz;
    return i;
}

// A real ground of one medium under the given analysis letter.
void oneMedium(Description& d, const char* analysis) {
    d.DescRecord.GroundLetter = "R";
    d.DescRecord.PlotAngle = 20;  // the horizon has no sky wave: a run there is refused
    d.DescRecord.AnalysisLetter = analysis;
    DescArrayTools().ResizeMedia(d, 1, false);
    d.MedDielC(1) = 13;
    d.MedCond(1) = 0.005f;
}

// A real ground of two media: analysis and boundary letters, the second medium's constants, the
// distance of its boundary and its height.
void twoMedia(Description& d, const char* analysis, const char* boundary,
              const std::array<float, 4>& second) {
    oneMedium(d, analysis);
    d.DescRecord.BoundaryLetter = boundary;
    DescArrayTools().ResizeMedia(d, 2, false);
    d.MedDielC(2) = second[0];
    d.MedCond(2) = second[1];
    d.MedCoord(2) = second[2];
    d.MedHeight(2) = second[3];
}

struct Fixture {
    const char* name;
    std::function<void(Description&)> build;
    QString notes;
    // The deck gives nec2c networks of the saved frequency (lossy lines, transformers, L
    // networks): nec2c on it holds there only, and the deck's comments say so.
    bool oneFrequency = false;
    // The NEC radial screen, which only the special option NECRadials=ON offers.
    bool radials = false;
};

// The fields each fixture leaves at a new item's value, with the reason none sets it.
const std::map<QString, const char*> kNotSet = {
    {QStringLiteral("D SourceKind"), "a plane wave has no source data to compare"},
    {QStringLiteral("D PlaneWave"), "a plane wave: the import's own tests read EX 1-3 cards"},
    // Forms, as "kind name=form".
    {QStringLiteral("D SourceKind=1"), "a plane wave: the import's own tests read EX 1-3 cards"},
};

std::vector<Fixture> fixtures() {
    return {
        {"wire loss per wire, insulation, a split voltage source, notes",
         [](Description& d) {
             threeWires(d);
             d.DescRecord.GroundLetter = "F";
             setSource(d, "W", 1, 100, 1.5f, 30);
             d.WireLossData(1, 1) = 1.7241e-8f;  // copper
             d.WireLossData(1, 2) = 1.7241e-8f;
             d.WireLossData(1, 3) = 1e-6f;  // 1E6 S/m
             d.WireInsul(1, 3) = 3.5f;
             d.WireInsul(2, 3) = 0.001f;
             d.WireInsul(3, 3) = 0.02f;
         },
         // A line of Cyrillic letters takes two bytes each: past nec2c's 133 bytes a line.
         QStringLiteral("Dipôle 50 Ω – fed at the junction\r\nsecond line ≈ 2 m\r\nДиполь на "
                        "высоте десяти метров над землёй, питание через симметрирующее "
                        "устройство, длина плеча пять метров\r\n"),
         // The insulation's loss tangent gives its loss at the saved frequency.
         true},
        // The deck gives one LD 5 card for the whole structure.
        {"one material for every wire",
         [](Description& d) {
             threeWires(d);
             d.DescRecord.GroundLetter = "F";
             setSource(d, "V", 1, 100, 1, 0);
             for (int w = 1; w <= 3; ++w) {
                 d.WireLossData(1, w) = 2.65e-8f;  // aluminium
             }
         },
         QString()},
        {"a permeable wire's loss",
         [](Description& d) {
             threeWires(d);
             d.DescRecord.GroundLetter = "F";
             setSource(d, "V", 1, 100, 1, 0);
             d.WireLossData(1, 3) = 1e-4f;  // 1E4 S/m
             d.WireLossData(2, 3) = 1.5f;
         },
         QString()},
        {"insulation without loss, which holds at every frequency, over perfect ground",
         [](Description& d) {
             threeWires(d);
             d.DescRecord.GroundLetter = "P";
             setSource(d, "V", 1, 100, 1, 0);
             for (int w = 1; w <= 2; ++w) {
                 d.WireInsul(1, w) = 3.0f;
                 d.WireInsul(2, w) = 0.0015f;
                 d.WireInsul(3, w) = 0.0f;
             }
         },
         QString()},
        {"a MININEC-type ground with a NEC radial screen, the soil beyond it a second medium",
         [](Description& d) {
             threeWires(d);
             twoMedia(d, "M", "R", {5, 0.001f, 10, 0});
             d.DescRecord.NRadials = 16;
             d.DescRecord.RadialDia = 0.002f;
             d.DescRecord.RadialGauge = -1;
             setSource(d, "V", 1, 50, 1, 0);
         },
         QString(), false, true},
        {"a Sommerfeld ground of one medium",
         [](Description& d) {
             threeWires(d);
             oneMedium(d, "H");
             setSource(d, "V", 3, 50, 1, 0);
         },
         QString()},
        {"a MININEC-type ground of one medium",
         [](Description& d) {
             threeWires(d);
             oneMedium(d, "M");
             setSource(d, "V", 1, 100, 1, 0);
         },
         QString()},
        {"a Sommerfeld ground with a second medium beyond a linear cliff",
         [](Description& d) {
             threeWires(d);
             twoMedia(d, "H", "X", {5, 0.001f, 10, -2});
             setSource(d, "V", 3, 50, 1, 0);
         },
         QString()},
        {"two ground media, a split current source, series and parallel RLC loads, a trap",
         [](Description& d) {
             threeWires(d);
             twoMedia(d, "M", "R", {20, 0.02f, 15, -1});
             setSource(d, "J", 1, 100, 0.02f, -45);
             addLoad(d, 3, 30, "S", "S", 12, 2e-7f, 0);
             addLoad(d, 3, 70, "S", "P", 5000, 1e-6f, 8e-12f);
             // A trap, which the deck gives as its R + j X beside those RLC cards.
             addLoad(d, 3, 50, "S", "T", 20, 3e-7f, 2e-11f);
         },
         QString(), true},
        {"lines with a velocity factor, a shorted stub, lossy lines, a transformer, an L "
         "network, a network",
         [](Description& d) {
             threeWires(d);
             d.DescRecord.GroundLetter = "F";
             d.DescRecord.NVirtSegs = 1;
             setSource(d, "V", -1, 0, 1, 0);
             addLine(d, -1, 0, 1, 50, 75, 2, 0.66f, 0, 0);
             addLine(d, 2, 50, 0, 0, 300, 0.4f, 0.8f, 0, 0, kStubShorted);
             addLine(d, 3, 20, 3, 80, 50, 3, 0.7f, 0.05f, 30);
             // A lossy line as long as its ends are apart: its NT card is of that length.
             addLine(d, 1, 30, 3, 60, 75, 0, 0.8f, 0.04f, 40);
             addLine(d, 0, 0, 1, 80, 450, -60.0f, 0.95f, 0, 0, 0, kStubOpen);
             const int x = addTwoPort(d, objtype::Xfmr, 3, 40, 1, 20);
             d.XfmrData(1, x) = 50;
             d.XfmrData(2, x) = 200;
             d.DescRecord.LNetTypeLetter = "R";
             // L networks of every arrangement in either branch: series, parallel, trap.
             const struct {
                 float w1, p1, w2, p2;
                 const char* types;
             } lnets[] = {{3, 60, 2, 80, "SP"}, {3, 10, 1, 35, "PT"}, {3, 70, 2, 35, "TS"}};
             for (const auto& at : lnets) {
                 const int l = addTwoPort(d, objtype::LNet, at.w1, at.p1, at.w2, at.p2);
                 for (int b = 1; b <= 2; ++b) {
                     const char type = at.types[b - 1];
                     d.LNetRLCType(b, l) = QString(QLatin1Char(type));
                     d.LNetRLC(b, 1, l) = type == 'P' ? 3000.0f : 2.0f;
                     d.LNetRLC(b, 2, l) = type == 'P' ? 2e-6f : 1e-7f;
                     d.LNetRLC(b, 3, l) = type == 'P' ? 5e-11f : 1e-10f;
                     d.LNetRLC(b, 4, l) = b == 1 ? 50.0f : 20.0f;
                 }
                 d.LNetZ(1, l) = ZVal{2, 40};
                 d.LNetZ(2, l) = ZVal{10, -200};
             }
             // A network reversed and one not.
             for (const float orientation : {-1.0f, 1.0f}) {
                 const int n = orientation < 0 ? addTwoPort(d, objtype::Net, 2, 20, 3, 90)
                                               : addTwoPort(d, objtype::Net, 1, 65, 2, 65);
                 d.NetY(1, n) = 0.02f;
                 d.NetY(2, n) = 0.001f;
                 d.NetY(3, n) = -0.02f;
                 d.NetY(4, n) = 0.002f;
                 d.NetY(5, n) = 0.025f;
                 d.NetY(6, n) = -0.003f;
                 d.NetY(7, n) = orientation;
             }
             // Loads the deck gives at its frequency only, the parallel one first.
             addLoad(d, 3, 50, "P", "T", 3000, 1e-6f, 1e-11f);
             const int s = addLoad(d, 3, 30, "S", "S", 12, 2e-7f, 0);
             d.LoadRLC(4, s) = 30;
         },
         QString(), true},
        {"Laplace loads, the parallel one first",
         [](Description& d) {
             threeWires(d);
             d.DescRecord.GroundLetter = "F";
             setSource(d, "V", 1, 100, 1, 0);
             // Laplace loads, the parallel one first.
             const float num[6] = {50, 1e-7f, 1e-16f, 1e-25f, 1e-33f, 2e-38f};
             const float den[6] = {1, 1e-9f, 1e-18f, 1e-27f, 1e-35f, 3e-38f};
             for (const char* conn : {"P", "S"}) {
                 const int i = addLoad(d, 3, *conn == 'P' ? 70 : 30, conn, "S", 0, 0, 0);
                 for (int k = 0; k <= 5; ++k) {
                     d.LoadLaplace(1, k, i) = num[k] * (*conn == 'P' ? 20.0f : 1.0f);
                     d.LoadLaplace(2, k, i) = den[k];
                 }
             }
             d.DescRecord.LoadTypeLetter = "L";
         },
         QString(), true},
        {"a current source, an R + j X load, a crossed line, a line as long as its ends are "
         "apart, a stub open at end 2 and one shorted at end 1",
         [](Description& d) {
             threeWires(d);
             d.DescRecord.GroundLetter = "F";
             setSource(d, "I", 3, 50, 0.02f, 20);
             const int z = addLoad(d, 3, 30, "S", "S", 0, 0, 0);
             d.LoadZ(z) = ZVal{15, -40};
             d.DescRecord.LoadTypeLetter = "Z";
             addLine(d, 1, 50, 3, 80, -75, 1.5f, 0.8f, 0, 0);
             addLine(d, 2, 50, 3, 20, 300, 0, 1, 0, 0);
             addLine(d, 1, 20, 0, 0, 50, 0.3f, 0.66f, 0, 0, kStubOpen);
             addLine(d, 0, 0, 2, 80, 50, 0.4f, 0.66f, 0, 0, 0, kStubShorted);
         },
         QString()},
        {"R + j X loads, the parallel one first, and an L network of R + j X",
         [](Description& d) {
             threeWires(d);
             d.DescRecord.GroundLetter = "F";
             setSource(d, "V", 1, 100, 1, 0);
             d.LoadZ(addLoad(d, 3, 70, "P", "S", 0, 0, 0)) = ZVal{2000, 900};
             d.LoadZ(addLoad(d, 3, 30, "S", "S", 0, 0, 0)) = ZVal{15, -40};
             d.DescRecord.LoadTypeLetter = "Z";
             const int l = addTwoPort(d, objtype::LNet, 3, 60, 2, 80);
             d.DescRecord.LNetTypeLetter = "Z";
             d.LNetZ(1, l) = ZVal{3, 60};
             d.LNetZ(2, l) = ZVal{20, -300};
         },
         QString(), true},
    };
}

bool sameValue(const QString& a, const QString& b) {
    if (a == b) {
        return true;
    }
    float x = 0;
    float y = 0;
    if (!ParseExactDot(a, x) || !ParseExactDot(b, y)) {
        return false;
    }
    // A deck writes numbers of six digits.
    return std::fabs(x - y) <= 2e-5f * std::max(std::fabs(x), std::fabs(y)) + 1e-6f;
}

// The rows of nec2c's input-parameter table in dir's direct.out: tag, segment, R, X.
std::vector<std::array<double, 4>> inputRows(const QString& dir) {
    std::vector<std::array<double, 4>> rows;
    QFile out(dir + QStringLiteral("/direct.out"));
    if (!out.open(QIODevice::ReadOnly)) {
        return rows;
    }
    bool table = false;
    for (const QByteArray& line : out.readAll().split('\n')) {
        if (line.contains("INPUT PARAMETERS") || line.contains("NETWORK CONNECTION POINTS")) {
            table = true;
            continue;
        }
        const QList<QByteArray> w = line.simplified().split(' ');
        if (table && w.size() >= 8 && w[6].contains('E')) {
            rows.push_back({w[0].toDouble(), w[1].toDouble(), w[6].toDouble(), w[7].toDouble()});
        } else if (table && !rows.empty() && w.size() < 8) {
            table = false;
        }
    }
    return rows;
}

class NecFieldTrip : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        iniBefore = startValues().IniFilePath;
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
        QAction* engine = shell->controlCenter()->menuItem(
            QStringLiteral("mnuOptionsCalcEng_%1").arg(flngCETypeEnumToIndex(cetype::NEC2D)));
        ASSERT_NE(engine, nullptr);
        engine->trigger();
    }
    void TearDown() override {
        closeLists();
        startValues().IniFilePath = iniBefore;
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
    // What the report says of the deck: the lines under its heading, which holds the time.
    static QStringList importFindings() {
        QStringList out = importReport();
        const qsizetype heading =
            out.indexOf(QRegularExpression(QStringLiteral(".*NEC FILE CONVERSION.*")));
        return heading < 0 ? out : out.mid(heading + 1);
    }
    void trigger(const char* name) {
        auto* action = shell->controlCenter()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // Makes d the current description, as an open leaves it, at freqMHz.
    static void useDescription(const Description& d, float freqMHz) {
        curDesc() = d;
        curDesc().DescRecord.FreqMHz = freqMHz;
        calcState().CurFreqMHz = freqMHz;
        FindWireLossMaterial(curDesc(), false);
        RecalcZAtFrequency();
        SetUnitFactors();
    }
    // The fixture's description, current as an open leaves it.
    void startWith(const Fixture& fx) {
        startValues().IniFilePath = iniBefore;
        if (fx.radials) {
            startValues().IniFilePath = dir.filePath(QStringLiteral("TARVO.INI"));
            QFile ini(startValues().IniFilePath);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[Special Options]\r\nNECRadials=ON\r\n");
        }
        LoadDefaultDesc();
        fx.build(curDesc());
        useDescription(curDesc(), curDesc().DescRecord.FreqMHz);
        NormalizeDescription(QString(), false, 0);
    }
    // nec2c's input rows on the deck at path, with its FR card set to freqMHz.
    std::vector<std::array<double, 4>> nec2cOn(const QString& path, float freqMHz) {
        QFile in(path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
        QString text = QString::fromLatin1(in.readAll());
        text.replace(QRegularExpression(QStringLiteral("\\nFR 0,1,0,0,[^\\r\\n]*")),
                     QStringLiteral("\nFR 0,1,0,0,") + ExactDotText(freqMHz));
        QFile out(dir.filePath(QStringLiteral("direct.nec")));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toLatin1());
        out.close();
        QFile::remove(dir.filePath(QStringLiteral("direct.out")));
        EXPECT_TRUE(runNec2cOnDirectDeck(dir.path(), 120000)) << path.toStdString();
        return inputRows(dir.path());
    }
    // The current description saved as a deck at freqMHz through the deck writer.
    QString deckAt(const QString& name, float freqMHz) {
        const QString path = dir.filePath(name);
        const Description keep = curDesc();
        useDescription(keep, freqMHz);
        int32_t status = -1;
        WriteNecFile(path, deckmode::ExportFar, false, QString(), false, status);
        EXPECT_EQ(status, 0);
        useDescription(keep, keep.DescRecord.FreqMHz);
        return path;
    }

    QTemporaryDir dir;
    QString iniBefore;
    AppShell* shell = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

// realWires > 0: the rows of the far-away wires' segments are left out. A deck sizes those
// wires by its own wavelength, so that their segments' numbers differ at another frequency;
// the antenna's do not.
void expectSameRows(std::vector<std::array<double, 4>> a, std::vector<std::array<double, 4>> b,
                    const std::string& what, int realWires = 0) {
    for (auto* rows : {&a, &b}) {
        rows->erase(std::remove_if(rows->begin(), rows->end(),
                                   [&](const std::array<double, 4>& row) {
                                       return realWires > 0 && row[0] > realWires;
                                   }),
                    rows->end());
    }
    ASSERT_EQ(a.size(), b.size()) << what;
    ASSERT_FALSE(a.empty()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        // A port nec2c sees open (a far-away wire's segment) gives numbers of no meaning.
        if (std::hypot(a[i][2], a[i][3]) > 1e9 && std::hypot(b[i][2], b[i][3]) > 1e9) {
            continue;
        }
        const double tol = 2e-3 * std::hypot(a[i][2], a[i][3]) + 0.01;
        EXPECT_EQ(a[i][0], b[i][0]) << what;
        EXPECT_EQ(a[i][1], b[i][1]) << what;
        EXPECT_NEAR(a[i][2], b[i][2], tol) << what << " row " << i;
        EXPECT_NEAR(a[i][3], b[i][3], tol) << what << " row " << i;
    }
}

TEST_F(NecFieldTrip, EveryFieldOfEveryItemKindComesBack) {
    const std::vector<DescField>& fields = DescFields();
    // The value a new item of each kind gets: a fixture must set every field away from it.
    Description fresh;
    {
        DescArrayTools tools;
        tools.ResizeWires(fresh, 1, true);
        tools.ResizeSources(fresh, 1, true);
        tools.ResizeLoads(fresh, 1, true);
        tools.ResizeMedia(fresh, 1, true);
        tools.ResizeTLines(fresh, 1, true);
        tools.ResizeXfmrs(fresh, 1, true);
        tools.ResizeLNets(fresh, 1, true);
        tools.ResizeNets(fresh, 1, true);
    }
    const Description empty;
    std::set<QString> set;
    // The forms the fixtures give each field that has forms.
    std::map<QString, std::set<QString>> formsGiven;
    int n = 0;
    for (const Fixture& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        startWith(fx);
        const QString base = QStringLiteral("field%1").arg(++n);
        if (!fx.notes.isEmpty()) {
            SetDescFileName(dir.filePath(base + QStringLiteral(".QX")));
            QFile f(dir.filePath(base + QStringLiteral(".txt")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(fx.notes.toUtf8());
            dialogs->answerNotesAction(mb::Yes);
        }
        const Description before = curDesc();
        const float f0 = before.DescRecord.FreqMHz;
        for (const DescField& field : fields) {
            for (int i = 1; field.inDeck && i <= DescItemCount(before, field.kind); ++i) {
                const Description& start = field.kind == QLatin1String("D") ? empty : fresh;
                if (field.value(before, i) != field.value(start, 1)) {
                    set.insert(field.kind + QLatin1Char(' ') + field.name);
                }
                if (field.form && !field.form(before, i).isEmpty()) {
                    formsGiven[field.kind + QLatin1Char(' ') + field.name].insert(
                        field.form(before, i));
                }
            }
        }

        // Save As .NEC and Open, through the File menu.
        const QString deck = dir.filePath(base + QStringLiteral(".NEC"));
        dialogs->answerFile({deck});
        trigger("mnuFileSave");
        ASSERT_TRUE(QFileInfo::exists(deck)) << dialogs->messages().join('|').toStdString();
        closeLists();
        dialogs->answerFile({deck});
        trigger("mnuFileOpen");
        ASSERT_EQ(workFileNames().descFilePath, deck);
        const QStringList report = importReport();
        const std::string said = report.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(report.contains(QStringLiteral("Tarvo translation terminated by EN card.")))
            << said;
        const Description after = curDesc();

        // Every field the deck carries is what it was; nothing is said to be lost.
        for (const DescField& field : fields) {
            if (!field.inDeck) {
                continue;
            }
            const int count = DescItemCount(before, field.kind);
            for (int i = 1; i <= count && i <= DescItemCount(after, field.kind); ++i) {
                EXPECT_TRUE(sameValue(field.value(before, i), field.value(after, i)))
                    << field.kind.toStdString() << " #" << i << " " << field.name.toStdString()
                    << ": " << field.value(before, i).toStdString() << " came back as "
                    << field.value(after, i).toStdString() << "\n"
                    << said;
            }
        }
        // Nor converted: every load came back in its own form.
        for (const QString& line : report) {
            EXPECT_FALSE(line.contains(QStringLiteral("comes in as")) ||
                         line.contains(QStringLiteral("not translated")) ||
                         line.contains(QStringLiteral("conv. to")))
                << line.toStdString();
        }
        // The notes come back as they were, and a deck without notes gives none: the deck's own
        // header lines are no note.
        {
            QString path;
            QString name;
            GetNotesFileName(deck, workFileNames().tempFilePath, path, name);
            QFile f(path);
            EXPECT_EQ(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString(),
                      fx.notes);
        }

        // nec2c on the saved deck and on the reopened description saved again is nec2c on the
        // description saved at each frequency.
        for (const float f : {f0, f0 * 0.93f, f0 * 1.08f}) {
            SCOPED_TRACE(f);
            useDescription(before, f0);
            const auto reference = nec2cOn(deckAt(base + QStringLiteral("ref.nec"), f), f);
            useDescription(after, f0);
            const auto reopened = nec2cOn(deckAt(base + QStringLiteral("again.nec"), f), f);
            expectSameRows(reference, reopened, "the reopened description");
            if (f == f0 || !fx.oneFrequency) {
                expectSameRows(reference, nec2cOn(deck, f), "the saved deck",
                               f == f0 ? 0 : before.DescRecord.NWires);
            }
        }
    }
    // Every field the deck carries was set by a fixture, or is named with its reason.
    for (const DescField& field : fields) {
        const QString key = field.kind + QLatin1Char(' ') + field.name;
        const QString group = key.left(key.indexOf(QLatin1Char('(')));
        if (field.inDeck && kNotSet.count(key) == 0 && kNotSet.count(group) == 0) {
            EXPECT_TRUE(set.count(key) == 1) << key.toStdString() << " is set by no fixture";
        }
        // Every form of every field is a fixture's (a form added later fails here until one
        // gives it), and a fixture gives no form the field's list lacks.
        for (const QString& form : field.forms) {
            const QString named = key + QLatin1Char('=') + form;
            EXPECT_TRUE(formsGiven[key].count(form) == 1 || kNotSet.count(named) == 1)
                << named.toStdString() << " is the form of no fixture's item";
        }
        for (const QString& form : formsGiven[key]) {
            EXPECT_TRUE(field.forms.contains(form))
                << key.toStdString() << " gives " << form.toStdString() << ", not in its forms";
        }
    }
}

// The deck is the program's own run: nec2c on the saved deck gives the impedance and the maximum
// gain the program computes, at the saved frequency and two others (a fixture whose deck holds
// at one frequency only, and says so, at that one).
TEST_F(NecFieldTrip, TheSavedDeckGivesTheProgramsOwnRun) {
    int n = 0;
    for (const Fixture& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        startWith(fx);
        const QString deck = dir.filePath(QStringLiteral("own%1.NEC").arg(++n));
        dialogs->clear();
        dialogs->answerFile({deck});
        trigger("mnuFileSave");
        // An insulation's loss holds at the saved frequency only: Save As says so too.
        bool lossyCoating = false;
        for (int w = 1; w <= curDesc().DescRecord.NWires; ++w) {
            lossyCoating = lossyCoating ||
                           (curDesc().WireInsul(2, w) > 0.0f && curDesc().WireInsul(3, w) != 0.0f);
        }
        EXPECT_EQ(dialogs->messages().join('|').contains(
                      QStringLiteral("holds at %1 MHz only").arg(curDesc().DescRecord.FreqMHz)),
                  lossyCoating)
            << dialogs->messages().join('|').toStdString();
        QFile file(deck);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << dialogs->messages().join('|').toStdString();
        const QByteArray text = file.readAll();
        const Description saved = curDesc();
        const float f0 = saved.DescRecord.FreqMHz;
        EXPECT_EQ(text.contains(QByteArray(" MHz only.")), fx.oneFrequency) << text.toStdString();
        // The frequency a deck holds at is in its comments and at Save As alike.
        EXPECT_EQ(text.contains(QStringLiteral("Insulation loss (LD 2 R) holds at %1 MHz only.")
                                    .arg(f0)
                                    .toLatin1()),
                  lossyCoating);
        // Source 1's row is the deck's first input row when it is a voltage source on a wire.
        const bool firstRow = saved.SourceKind != 1 && saved.SrcType(1) == QLatin1String("V") &&
                              saved.ObjPos(objtype::Source, objfield::Wire, 1, 1) > 0;
        // nec2c's LD 5 takes a conductivity alone: a permeable wire's loss is not the
        // program's in any NEC-2 deck, and its fixture is held to the round trip only.
        bool permeable = false;
        for (int w = 1; w <= saved.DescRecord.NWires; ++w) {
            permeable =
                permeable || (saved.WireLossData(1, w) != 0.0f && saved.WireLossData(2, w) != 1.0f);
        }
        // So says the deck, and Save As: no user is to take nec2c's numbers for the program's.
        EXPECT_EQ(text.contains("CM ! LD 5 mu r is not read by NEC-2"), permeable)
            << text.toStdString();
        EXPECT_EQ(dialogs->messages().join('|').contains(QStringLiteral("nec2c reads no "
                                                                        "permeability")),
                  permeable)
            << dialogs->messages().join('|').toStdString();
        if (permeable) {
            continue;
        }
        for (const float f : {f0, f0 * 0.93f, f0 * 1.08f}) {
            if (fx.oneFrequency && f != f0) {
                continue;
            }
            SCOPED_TRACE(f);
            useDescription(saved, f);
            resetCalcResults();
            MarkDescChanged(5, false);
            {
                testsupport::Watchdog guard(QStringLiteral("the far-field run"));
                MMOut out;
                RunMM(111, 0, out, false, VVariant::null(), false, 0);
                // A refused run leaves empty results, which would read as a source of no current.
                ASSERT_EQ(out.status, mmstatus::Ok) << dialogs->messages().join('|').toStdString();
            }
            ASSERT_EQ(calcResults().DataStatus, 0) << dialogs->messages().join('|').toStdString();
            const std::complex<double> z = programImpedance();
            const double gain = programMaxGain();
            nec2cOn(deck, f);
            EXPECT_NEAR(gain, readDirectMaxGain(dir.path()), 0.02);
            std::complex<double> direct;
            if (firstRow) {
                ASSERT_TRUE(readDirectImpedance(dir.path(), direct));
                const double tol = 2e-3 * std::abs(z) + 0.01;
                EXPECT_NEAR(z.real(), direct.real(), tol);
                EXPECT_NEAR(z.imag(), direct.imag(), tol);
            }
        }
        useDescription(saved, f0);
    }
}

}  // namespace

namespace {

// The values of every field a deck carries, by kind, item and name. A network's orientation
// and the sign of its Y12 are one value: the deck gives their product.
std::map<QString, QString> deckFields(const Description& d) {
    std::map<QString, QString> out;
    for (const DescField& field : DescFields()) {
        if (!field.inDeck || field.name == QLatin1String("NetY(7)")) {
            continue;
        }
        for (int i = 1; i <= DescItemCount(d, field.kind); ++i) {
            QString value = field.value(d, i);
            if (field.kind == QLatin1String("N") && (field.name == QLatin1String("NetY(3)") ||
                                                     field.name == QLatin1String("NetY(4)"))) {
                value = ExactDotText(d.NetY(field.name == QLatin1String("NetY(3)") ? 3 : 4, i) *
                                     d.NetY(7, i));
            }
            out[field.kind + QLatin1Char(' ') + QString::number(i) + QLatin1Char(' ') +
                field.name] = value;
        }
    }
    return out;
}

// A deck of ours edited by hand: each of its comment lines deleted, each item comment line
// duplicated or moved up, and each card such a line describes changed.
struct DeckEdit {
    std::string name;
    QList<QByteArray> lines;
    // A comment line, or a card a comment line describes: what it changes is named.
    bool named = true;
    // Nothing nec2c reads is changed: the deck opens as it did before the edit, which the report
    // names, and with this line among its notes ("" none).
    bool same = false;
    QByteArray note;
    // A digit typed into a number held to the writer's digits: nec2c reads it, so the deck
    // opens otherwise than as saved, and the report names it.
    bool otherwise = false;

    DeckEdit(std::string n, QList<QByteArray> l, bool isNamed = true, bool isSame = false,
             QByteArray inNotes = {})
        : name(std::move(n)),
          lines(std::move(l)),
          named(isNamed),
          same(isSame),
          note(std::move(inNotes)) {}
};

// The kind of stand-in a header line names ("" none) and the NT cards it names.
QString headerKind(const QByteArray& line, int& first, int& last) {
    static const QRegularExpression range(
        QStringLiteral("^CM ! NT #(\\d+)(?:-(\\d+))? (?:is|are) Tarvo (.*[^s\\r])s?\\r?$"));
    const QRegularExpressionMatch m = range.match(QString::fromLatin1(line));
    if (!m.hasMatch()) {
        return QString();
    }
    first = m.captured(1).toInt();
    last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
    return m.captured(3);
}

// The kind of stand-in the deck's header names NT card number k, "" none.
QString networkKind(const QList<QByteArray>& deck, int k) {
    for (const QByteArray& line : deck) {
        int first = 0;
        int last = 0;
        const QString kind = headerKind(line, first, last);
        if (!kind.isEmpty() && k >= first && k <= last) {
            return kind;
        }
    }
    return QString();
}

// What kind of line of the program's deck line i is: a comment line by its words without its
// numbers and values, a card by its mnemonic, its type and what the header names it.
// nt: the NT card's number when line i is one.
QString lineKind(const QList<QByteArray>& deck, qsizetype i, int nt, int realWires) {
    const QString line = QString::fromLatin1(deck[i]).trimmed();
    if (line.startsWith(QLatin1String("CM"))) {
        int first = 0;
        int last = 0;
        const QString header = headerKind(deck[i], first, last);
        if (!header.isEmpty()) {
            return QStringLiteral("CM ! NT # is Tarvo ") + header;
        }
        QString words =
            line.left(line.indexOf(QLatin1Char(':')) < 0 ? line.size() : line.indexOf(':'));
        static const QRegularExpression number(QStringLiteral("#?\\d+(\\.\\d+)?(-\\d+)?"));
        words.replace(number, QStringLiteral("#"));
        return words.replace(QLatin1String(" sources,"), QLatin1String(" source,"));
    }
    const QList<QByteArray> values = deck[i].mid(3).trimmed().split(',');
    const QString mnemonic = line.left(2);
    if (mnemonic == QLatin1String("NT")) {
        const QString kind = networkKind(deck, nt);
        return QStringLiteral("NT ") + (kind.isEmpty() ? QStringLiteral("network") : kind);
    }
    if (mnemonic == QLatin1String("GW") || mnemonic == QLatin1String("LD") ||
        mnemonic == QLatin1String("EX")) {
        const QString far =
            values.size() > 1 && values[mnemonic == QLatin1String("GW") ? 0 : 1].toInt() > realWires
                ? QStringLiteral(" far-away")
                : QString();
        return mnemonic == QLatin1String("GW")
                   ? mnemonic + far
                   : mnemonic + QLatin1Char(' ') + QString::fromLatin1(values.value(0)) + far;
    }
    return mnemonic;
}

// The cards the deck gives as the description has them, which no comment line describes: the
// table changes the stand-ins, each kind of them.
const std::set<QString> kPlainCards = {
    QStringLiteral("GW"), QStringLiteral("GE"), QStringLiteral("EK"), QStringLiteral("FR"),
    QStringLiteral("GN"), QStringLiteral("GD"), QStringLiteral("RP"), QStringLiteral("XQ"),
    QStringLiteral("NE"), QStringLiteral("NH"), QStringLiteral("EN"), QStringLiteral("LD 5")};

// The kinds of header line the deck writer lists that no fixture's deck gives, with the reason.
const std::map<QString, const char*> kHeadersNotGiven = {
    {QStringLiteral("stepped diameters uncorrected"),
     "on a stepped chain the program's runs are not nec2c's: ASteppedDipoleDeckSaysItsWires"
     "AreUncorrected saves such decks and opens them again"},
};

// realWires: the description's wires, before the far-away ones. kinds: each kind of comment line
// and stand-in card the deck has, with whether a row deletes or changes one.
std::vector<DeckEdit> handEdits(const QList<QByteArray>& deck, int realWires,
                                std::map<QString, bool>& kinds) {
    std::vector<DeckEdit> edits;
    // The stamp no longer where the writer puts it: the empty comment before it deleted, as an
    // editor's tidying may; a header line or a line of the user's put below the title.
    if (deck.size() > 2 && deck[1].trimmed() == "CM") {
        QList<QByteArray> tidied = deck;
        tidied.removeAt(1);
        edits.push_back({"empty second comment deleted", tidied, true, true});
        const auto first = std::find_if(deck.begin(), deck.end(),
                                        [](const QByteArray& l) { return l.startsWith("CM ! "); });
        if (first != deck.end()) {
            QList<QByteArray> up = deck;
            up.removeAt(first - deck.begin());
            up.insert(1, *first);
            edits.push_back({"first header line moved below the title", up, true, true});
        }
        QList<QByteArray> mine = deck;
        mine.insert(1, "CM my own line above the stamp\r");
        edits.push_back({"a line of the user's above the stamp", mine, true, true,
                         "my own line above the stamp"});
    }
    int nt = 0;
    for (qsizetype i = 0; i < deck.size(); ++i) {
        const QByteArray& line = deck[i];
        nt += line.startsWith("NT ") ? 1 : 0;
        const QString kind = lineKind(deck, i, nt, realWires);
        const std::string at =
            " line " + std::to_string(i + 1) + " " + line.trimmed().toStdString();
        if (line.trimmed().isEmpty() || (line.startsWith("CM") && !line.startsWith("CM ! ")) ||
            line.startsWith("CE")) {
            continue;
        }
        // Every comment line the program writes, of each kind it lists, deleted; each item
        // comment line also duplicated and moved up.
        const DeckHeaderKind* header =
            line.startsWith("CM ! ") ? DeckHeaderKindOf(QString::fromLatin1(line.mid(3)).trimmed())
                                     : nullptr;
        EXPECT_TRUE(header != nullptr || !line.startsWith("CM ! "))
            << line.toStdString() << ": a header line of a kind the deck writer does not list";
        if (header != nullptr) {
            QList<QByteArray> gone = deck;
            gone.removeAt(i);
            edits.push_back({"deleted" + at, gone});
            kinds[QStringLiteral("header: ") + header->name] = true;
            // A deck written before the empty comment ahead of the far-away wires' lines got
            // its blank: so as written, and with the line deleted.
            if (kind.startsWith(QLatin1String("CM ! *Wire #")) ||
                kind.startsWith(QLatin1String("CM ! Wire #"))) {
                EXPECT_EQ(deck[3], QByteArray("CM \r"));
                QList<QByteArray> older = deck;
                older[3] = "CM\r";
                if (i == 4) {
                    edits.push_back({"an older deck, as written", older});
                }
                older.removeAt(i);
                edits.push_back({"deleted from an older deck" + at, older});
            }
        }
        // A header line's range of NT cards widened past the deck's NT cards.
        if (line.startsWith("CM ! NT #1 ") || line.startsWith("CM ! NT #1-")) {
            static const QRegularExpression range(
                QStringLiteral("^CM ! NT #1(-\\d+)? (is|are) "
                               "Tarvo (.*[^s\\r])s?\\r?$"));
            const QRegularExpressionMatch m = range.match(QString::fromLatin1(line));
            if (m.hasMatch()) {
                QList<QByteArray> wide = deck;
                wide[i] = "CM ! NT #1-999999999 are Tarvo " + m.captured(3).toLatin1() + "s\r";
                edits.push_back({"NT range widened" + at, wide});
            }
        }
        if (line.startsWith("CM ! Tarvo ")) {
            QList<QByteArray> twice = deck;
            twice.insert(i, line);
            edits.push_back({"duplicated" + at, twice});
            QList<QByteArray> up = deck;
            up.swapItemsAt(i, i - 1);
            edits.push_back({"moved up" + at, up});
            // Its numbers made 0: values that give no item (a transformer of 0 ohm) leave the
            // cards as nec2c reads them. A network's orientation of 0 gives the same network.
            const qsizetype colon = line.indexOf(':');
            QList<QByteArray> words = line.mid(colon + 1).trimmed().split(' ');
            for (QByteArray& word : words) {
                bool number = false;
                word.toDouble(&number);
                word = number ? QByteArray("0") : word;
            }
            QList<QByteArray> zeroed = deck;
            zeroed[i] = line.left(colon + 1) + ' ' + words.join(' ') + '\r';
            edits.push_back({"numbers made 0" + at, zeroed, !line.startsWith("CM ! Tarvo N #")});
            // A line's length and velocity factor made 0, its Z0 kept: no line the program
            // takes, also where an end stands on a virtual segment.
            const QList<QByteArray> values = line.mid(colon + 1).trimmed().split(' ');
            if (line.startsWith("CM ! Tarvo TL #") && values.size() == 7) {
                QList<QByteArray> noVf = values;
                noVf[1] = "0";
                noVf[2] = "0";
                QList<QByteArray> edited = deck;
                edited[i] = line.left(colon + 1) + ' ' + noVf.join(' ') + '\r';
                edits.push_back({"length and velocity factor made 0" + at, edited});
            }
        }
        if (line.startsWith("CM") || kPlainCards.count(kind) == 1) {
            continue;
        }
        kinds.emplace(kind, false);
        // Each stand-in card changed: a TL card's Z0, an EX card's voltage, an NT card's Y11, a
        // load's resistance (an insulation's resistance or, without loss, its inductance; the
        // R that keeps a far-away wire's segments apart made a load's), a far-away wire's
        // radius.
        QList<QByteArray> values = line.mid(3).trimmed().split(',');
        const bool ld2 = line.startsWith("LD 2");
        int field = line.startsWith("GW") ? 8 : 4;
        if (ld2 && values.size() > 5 && values[4].toDouble() == 0.0) {
            field = 5;
        }
        if (values.size() <= field) {
            continue;
        }
        const double old = values[field].toDouble();
        const bool farLoad = line.startsWith("LD 4") && old >= 1e9;
        values[field] =
            QByteArray::number(farLoad                         ? 50.0
                               : line.startsWith("NT ") || ld2 ? old * 1.5 + (old == 0 ? 0.01 : 0)
                               : line.startsWith("GW")         ? old * 1.5
                                                               : old * 1.5 + 7);
        QList<QByteArray> changed = deck;
        changed[i] = line.left(3) + values.join(',') + '\r';
        // An R + j X load's card is its value, which its comment line does not repeat: changed,
        // it opens changed, as nec2c reads it, and nothing is overruled to be named.
        const bool zLoad = (kind == QLatin1String("LD 4") ||
                            kind == QLatin1String("NT parallel connected load")) &&
                           deck.join('\n').contains(": Z ");
        const bool named = zLoad                    ? false
                           : line.startsWith("NT ") ? !networkKind(deck, nt).isEmpty()
                           : line.startsWith("EX ") ? deck.join('\n').contains("CM ! Tarvo SRC #")
                                                    : true;
        edits.push_back({"card changed" + at, changed, named});
        kinds[kind] = true;
        // An NT card's smallest element moved by a hundred-thousandth of its largest, as j0.01
        // typed beside 1000 S: nec2c reads it.
        if (line.startsWith("NT ") && values.size() >= 10) {
            QList<QByteArray> y = line.mid(3).trimmed().split(',');
            int smallest = 4;
            double largest = 0;
            for (int k = 4; k <= 9; ++k) {
                smallest =
                    std::fabs(y[k].toDouble()) < std::fabs(y[smallest].toDouble()) ? k : smallest;
                largest = std::max(largest, std::fabs(y[k].toDouble()));
            }
            y[smallest] = QByteArray::number(y[smallest].toDouble() + 1e-5 * largest);
            QList<QByteArray> nudged = deck;
            nudged[i] = line.left(3) + y.join(',') + '\r';
            edits.push_back({"smallest element changed" + at, nudged, named});
        }
        // A number held to the writer's digits given a seventh digit, a millionth of it more:
        // an NT card's largest element, a TL card's Z0, a coating's LD 2 value, a load's first
        // value.
        const bool loadCard = (kind == QLatin1String("LD 0") || kind == QLatin1String("LD 1") ||
                               kind == QLatin1String("LD 4")) &&
                              old != 0.0;
        if ((line.startsWith("NT ") && values.size() >= 10) || line.startsWith("TL ") || ld2 ||
            loadCard) {
            QList<QByteArray> y = line.mid(3).trimmed().split(',');
            int k = field;
            for (int e = 4; line.startsWith("NT ") && e <= 9; ++e) {
                k = std::fabs(y[e].toDouble()) > std::fabs(y[k].toDouble()) ? e : k;
            }
            y[k] = QByteArray::number(y[k].toDouble() * (1 + 1e-6), 'g', 10);
            QList<QByteArray> digit = deck;
            digit[i] = line.left(3) + y.join(',') + '\r';
            edits.push_back({"a seventh digit" + at, digit, named});
            edits.back().otherwise = named;
        }
        // A TL card's shunt admittances, which a line of the program's does not carry but for a
        // stub's short: 0.01 S typed at a bare end, a short taken away.
        if (line.startsWith("TL ") && values.size() >= 10) {
            for (int g = 6; g <= 8; g += 2) {
                QList<QByteArray> shunt = line.mid(3).trimmed().split(',');
                const bool shorted = shunt[g].toDouble() >= 1e9;
                shunt[g] = shorted ? "0." : ".01";
                shunt[g + 1] = "0.";
                QList<QByteArray> typed = deck;
                typed[i] = line.left(3) + shunt.join(',') + '\r';
                edits.push_back({(shorted ? "short taken away at end " : "shunt typed at end ") +
                                     std::to_string(g / 2 - 2) + at,
                                 typed});
            }
        }
        // A load's value deleted by hand, its commas left: nec2c takes them for one, and the
        // numbers after it move up.
        if (line.startsWith("LD ") && !farLoad && values.size() > field + 1) {
            QList<QByteArray> emptied = line.mid(3).trimmed().split(',');
            emptied[field] = QByteArray();
            QList<QByteArray> gone = deck;
            gone[i] = line.left(3) + emptied.join(',') + '\r';
            edits.push_back({"value emptied" + at, gone});
        }
        // A TL card's length too, which a line as long as its ends are apart gives as 0.
        if (line.startsWith("TL ") && values.size() > 5) {
            QList<QByteArray> longer = line.mid(3).trimmed().split(',');
            longer[5] = QByteArray::number(longer[5].toDouble() * 1.5 + 0.5);
            QList<QByteArray> lengthened = deck;
            lengthened[i] = line.left(3) + longer.join(',') + '\r';
            edits.push_back({"length changed" + at, lengthened});
        }
        // A half of a split source moved to the next segment of its wire: a source of its own
        // there. (The fixtures' split sources are their only sources.)
        const QList<QByteArray> ex = line.mid(3).trimmed().split(',');
        if (line.startsWith("EX 0,") && kind == QLatin1String("EX 0") && ex.size() > 2 &&
            deck.join('\n').contains("CM ! Tarvo SRC #")) {
            QList<QByteArray> moved = ex;
            const int seg = ex[2].toInt();
            moved[2] = QByteArray::number(seg > 1 ? seg - 1 : seg + 1);
            QList<QByteArray> elsewhere = deck;
            elsewhere[i] = line.left(3) + moved.join(',') + '\r';
            edits.push_back({"moved" + at, elsewhere});
        }
        // A half of a split source with its sign changed: two sources that do not make one.
        if (line.startsWith("EX 0,") && ex.size() == 6 &&
            deck.join('\n').contains("CM ! Tarvo SRC #")) {
            QList<QByteArray> flipped = ex;
            for (int k = 4; k <= 5; ++k) {
                flipped[k] = QByteArray::number(-ex[k].toDouble());
            }
            QList<QByteArray> otherWay = deck;
            otherWay[i] = line.left(3) + flipped.join(',') + '\r';
            edits.push_back({"sign changed" + at, otherWay});
        }
    }
    return edits;
}

}  // namespace

// Whatever a hand did to a deck of ours, the description it opens as is the antenna nec2c reads
// in it at its frequency, and "Src Dat shows the same values" is not claimed when an item could
// not come back.
TEST_F(NecFieldTrip, AHandEditedDeckOpensAsWhatNec2cReads) {
    int n = 0;
    // Each kind of comment line and stand-in card of the program's decks, with whether a row
    // deleted or changed one.
    std::map<QString, bool> kinds;
    for (const Fixture& fx : fixtures()) {
        SCOPED_TRACE(fx.name);
        startWith(fx);
        const int unsavedWires = curDesc().DescRecord.NWires;
        const float f0 = curDesc().DescRecord.FreqMHz;
        const QString saved = dir.filePath(QStringLiteral("hand%1.NEC").arg(++n));
        dialogs->answerFile({saved});
        trigger("mnuFileSave");
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> deck = f.readAll().split('\n');
        f.close();
        // The deck as saved opens as one description with one report: an edit that opens as
        // another is told.
        closeLists();
        dialogs->answerFile({saved});
        trigger("mnuFileOpen");
        const std::map<QString, QString> unedited = deckFields(curDesc());
        const QStringList uneditedReport = importFindings();
        int e = 0;
        for (const DeckEdit& edit : handEdits(deck, unsavedWires, kinds)) {
            SCOPED_TRACE(edit.name);
            const QString path = dir.filePath(QStringLiteral("hand%1_%2.NEC").arg(n).arg(++e));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(edit.lines.join('\n'));
            out.close();
            closeLists();
            dialogs->answerFile({path});
            trigger("mnuFileOpen");
            ASSERT_EQ(workFileNames().descFilePath, path);
            const Description after = curDesc();
            const auto read = nec2cOn(path, f0);
            useDescription(after, f0);
            const auto reopened = nec2cOn(deckAt(QStringLiteral("handagain.nec"), f0), f0);
            // The order of the NT and TL cards may differ: nec2c lists their ports in it.
            auto sorted = [](std::vector<std::array<double, 4>> rows) {
                std::sort(rows.begin(), rows.end());
                return rows;
            };
            const QStringList report = importReport();
            const std::string said = report.join(QLatin1Char('|')).toStdString();
            // The far-away wires' own rows are left out: an edit may make one a wire of the
            // description, which the deck saved again numbers and sizes otherwise.
            expectSameRows(sorted(read), sorted(reopened), said, unsavedWires);
            // Whatever opens otherwise than the deck as saved is named in the report.
            const std::map<QString, QString> opened = deckFields(after);
            std::string differs;
            for (const auto& [key, value] : opened) {
                const auto it = unedited.find(key);
                if (it == unedited.end() || it->second != value) {
                    differs = key.toStdString() + " " + value.toStdString();
                    break;
                }
            }
            if (opened.size() != unedited.size() && differs.empty()) {
                differs = "fewer fields";
            }
            const QStringList findings = importFindings();
            const bool told = std::any_of(findings.begin(), findings.end(), [&](const QString& l) {
                return !uneditedReport.contains(l);
            });
            if (edit.named && !differs.empty()) {
                EXPECT_TRUE(told) << "opens otherwise (" << differs
                                  << ") and the report names nothing: " << said;
            }
            if (edit.otherwise) {
                EXPECT_NE(differs, "") << "opens as saved, not as nec2c reads it: " << said;
                EXPECT_TRUE(told) << "the report names nothing: " << said;
            }
            if (edit.same) {
                EXPECT_EQ(differs, "") << said;
                EXPECT_TRUE(told) << "the report names nothing: " << said;
            }
            if (!edit.note.isEmpty()) {
                QString notes;
                QString notesName;
                GetNotesFileName(path, workFileNames().tempFilePath, notes, notesName);
                QFile kept(notes);
                EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll().contains(edit.note))
                    << notes.toStdString();
            }
        }
        EXPECT_GT(e, 0);
    }
    for (const auto& [kind, edited] : kinds) {
        EXPECT_TRUE(edited) << kind.toStdString() << ": no row deletes or changes one";
    }
    // Every kind of header line the deck writer lists is deleted in a deck of a fixture, and
    // every stand-in an NT card can be has its card changed.
    for (const DeckHeaderKind& kind : DeckHeaderKinds()) {
        if (kind.saved && kHeadersNotGiven.count(kind.name) == 0) {
            EXPECT_EQ(kinds.count(QStringLiteral("header: ") + kind.name), 1u)
                << kind.name.toStdString() << ": no fixture's deck has such a line";
        }
    }
    for (const QString& standIn : DeckNtStandIns()) {
        EXPECT_EQ(kinds.count(QStringLiteral("NT ") + standIn), 1u)
            << standIn.toStdString() << ": no fixture's deck has such an NT card";
    }
    // The stand-ins that are no NT card.
    for (const char* kind : {"LD 2", "EX 0", "TL", "GW far-away", "LD 4 far-away"}) {
        EXPECT_EQ(kinds.count(QString::fromLatin1(kind)), 1u) << kind;
    }
}

// A dipole of a thick centre and thin ends: with the stepped-diameter correction on, the
// program's run takes other wires than the saved deck gives. The deck and Save As say so, the
// line is no note when the deck opens again, and a second save writes it once.
TEST_F(NecFieldTrip, ASteppedDipoleDeckSaysItsWiresAreUncorrected) {
    const QString uncorrected =
        QStringLiteral("CM ! Stepped diameters uncorrected: nec2c's numbers differ from Tarvo's.");
    struct Case {
        const char* name;
        int32_t flag;  // SDCorrFlag: 0 for NEC-2 kind engines, 1 always, -1 never
        const char* centreRadius;
        bool told;
        // The third wire, the upper end; the correction takes only a straight chain whose
        // halves mirror each other.
        const char* third = "GW 3,21,0,0,0.5,0,0,2.6,0.005";
    };
    const Case cases[] = {
        {"stepped, the NEC-2 engine's default", 0, "0.01", true},
        {"stepped, always on", 1, "0.01", true},
        {"stepped, always off", -1, "0.01", false},
        {"one diameter, on", 1, "0.005", false},
        {"stepped, bent at the top", 1, "0.01", false, "GW 3,21,0,0,0.5,0,2.1,0.5,0.005"},
        {"stepped, the upper end shorter", 1, "0.01", false, "GW 3,15,0,0,0.5,0,0,2,0.005"},
    };
    const int32_t flagBefore = cfg().SDCorrFlag;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cfg().SDCorrFlag = c.flag;
        const QString base = dir.filePath(QStringLiteral("sdc%1").arg(++n));
        {
            QFile deck(base + QStringLiteral(".nec"));
            ASSERT_TRUE(deck.open(QIODevice::WriteOnly));
            deck.write(QStringLiteral("CM 5.2 m dipole for 10 m\nCM Thick centre, thin ends.\nCE\n"
                                      "GW 1,21,0,0,-2.6,0,0,-0.5,0.005\n"
                                      "GW 2,11,0,0,-0.5,0,0,0.5,%1\n%2\n"
                                      "GE 0\nEX 0,2,6,0,1,0\nFR 0,1,0,0,28.5\nEN\n")
                           .arg(QLatin1String(c.centreRadius), QLatin1String(c.third))
                           .toLatin1());
        }
        auto open = [&](const QString& path) {
            closeLists();
            dialogs->answerFile({path});
            trigger("mnuFileOpen");
            ASSERT_EQ(workFileNames().descFilePath, path);
        };
        auto notes = [&](const QString& path) {
            QString notesPath;
            QString name;
            GetNotesFileName(path, workFileNames().tempFilePath, notesPath, name);
            QFile f(notesPath);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        // Save As .NEC; the deck's lines and what the user was told.
        auto saveAs = [&](const QString& path, QStringList& lines, QStringList& told) {
            dialogs->clear();
            dialogs->answerNotesAction(mb::Yes);
            dialogs->answerFile({path});
            trigger("mnuFileSave");
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dialogs->messages().join('|').toStdString();
            lines =
                QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
            told = dialogs->messages();
        };
        ASSERT_NO_FATAL_FAILURE(open(base + QStringLiteral(".nec")));
        // Opening the deck says it too: the user has nec2c's numbers on it.
        EXPECT_EQ(
            importFindings().filter(QStringLiteral("nec2c reads this deck uncorrected")).size(),
            c.told ? 1 : 0)
            << importFindings().join('|').toStdString();
        const QString notesBefore = notes(base + QStringLiteral(".nec"));
        QStringList lines;
        QStringList told;
        ASSERT_NO_FATAL_FAILURE(saveAs(base + QStringLiteral("_saved.NEC"), lines, told));
        EXPECT_EQ(lines.count(uncorrected), c.told ? 1 : 0) << lines.join('\n').toStdString();
        EXPECT_EQ(told.filter(QStringLiteral("nec2c run on it gives other numbers")).size(),
                  c.told ? 1 : 0)
            << told.join('|').toStdString();
        // Told exactly where nec2c on the saved deck gives other numbers than the program's run.
        {
            testsupport::Watchdog guard(QStringLiteral("the far-field run"));
            resetCalcResults();
            MarkDescChanged(5, false);
            MMOut out;
            RunMM(111, 0, out, false, VVariant::null(), false, 0);
            ASSERT_EQ(out.status, mmstatus::Ok) << dialogs->messages().join('|').toStdString();
        }
        const std::complex<double> z = programImpedance();
        nec2cOn(base + QStringLiteral("_saved.NEC"), 28.5f);
        std::complex<double> direct;
        ASSERT_TRUE(readDirectImpedance(dir.path(), direct));
        EXPECT_EQ(std::abs(z - direct) > 2e-3 * std::abs(z) + 0.05, c.told)
            << z.real() << " + j" << z.imag() << " against nec2c's " << direct.real() << " + j"
            << direct.imag();
        if (!c.told) {
            continue;
        }
        // The line comes back as no note, and goes out once again.
        ASSERT_NO_FATAL_FAILURE(open(base + QStringLiteral("_saved.NEC")));
        EXPECT_EQ(notes(base + QStringLiteral("_saved.NEC")), notesBefore);
        EXPECT_TRUE(notesBefore.contains(QStringLiteral("Thick centre")))
            << notesBefore.toStdString();
        ASSERT_NO_FATAL_FAILURE(saveAs(base + QStringLiteral("_again.NEC"), lines, told));
        EXPECT_EQ(lines.count(uncorrected), 1) << lines.join('\n').toStdString();
    }
    cfg().SDCorrFlag = flagBefore;
}

// The import report of a deck opened before goes when the next deck opens: one report window
// stays, and it holds the new deck's findings only.
TEST_F(NecFieldTrip, TheReportOfTheDeckOpenedBeforeIsReplaced) {
    const QByteArray cards =
        "GW 1 11 0 0 -2.6 0 0 2.6 .001\nGE 0\nEX 0 1 6 0 1 0\nFR 0 1 0 0 28.5 0\nXQ\nEN\n";
    const QString first = dir.filePath(QStringLiteral("first.nec"));
    const QString second = dir.filePath(QStringLiteral("second.nec"));
    for (const auto& [path, text] :
         {std::pair{first, "CM no CE\n" + cards}, std::pair{second, "CM Dipole\nCE\n" + cards}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    const QString firstsLine = QStringLiteral("the comments end without a CE card");
    closeLists();
    for (const QString& path : {first, second}) {
        dialogs->answerFile({path});
        trigger("mnuFileOpen");
        ASSERT_EQ(workFileNames().descFilePath, path);
    }
    int reports = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* list = qobject_cast<frmShowList*>(w);
        reports += list && list->isVisible() && list->list().title == ImportReportTitle(1) ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
    const QStringList report = importReport();
    EXPECT_TRUE(report.contains(QStringLiteral("Tarvo translation terminated by XQ card.")))
        << report.join('|').toStdString();
    EXPECT_TRUE(report.filter(firstsLine).isEmpty()) << report.join('|').toStdString();
    // Opened again, the first deck's report says what it says.
    dialogs->answerFile({first});
    trigger("mnuFileOpen");
    EXPECT_EQ(importReport().filter(firstsLine).size(), 1)
        << importReport().join('|').toStdString();
}

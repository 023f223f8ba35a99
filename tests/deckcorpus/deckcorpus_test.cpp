// The program's main road over a corpus of NEC decks written for it: each deck opened with
// File > Open, then FF Plot, Src Dat, FF Tab and Currents pressed in the Control Center. Every
// press ends in its window or in a message the user sees; the impedance and the largest gain are
// those nec2c gives for the deck the program exports, and for the deck itself where the import
// keeps the antenna as it is.
#include "app/ccmenus.h"
#include "app/startup.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "calc/outputreader.h"
#include "calcrun/nec2cdirect.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/vbconv.h"
#include "editors/ui/editorwindows.h"
#include "editors/ui/frmmenus.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "nec/necdeckwriter.h"
#include "plot/ui/frmplot.h"
#include "results/ui/frm3dtablerange.h"
#include "results/ui/frmeditor.h"
#include "results/ui/frmshowlist.h"
#include "state/editorport.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What a deck's import is known to do to the antenna.
enum DeckFlag : unsigned {
    // The description holds the deck's antenna as it is: nec2c on the deck itself gives the
    // same impedance.
    Exact = 1,
    // ... and the program's pattern covers the deck's own pattern request.
    ExactGain = 2,
    // Excited by a plane wave: no feed impedance to compare.
    PlaneWave = 4,
    // Asks for the extended thin-wire kernel, which only the NEC-2 kind engines take from the
    // deck: NEC-4 chooses its kernel itself.
    KernelCard = 8,
    // A reflection-coefficient ground with a radial screen, which the description holds with the
    // NEC radials option on and an engine that takes a second medium: the program's own engines,
    // not the external NEC-4 over the MININEC-type ground.
    ScreenGround = 16,
};

struct Deck {
    const char* name;
    unsigned flags;
};

const Deck kDecks[] = {
    {"fs_dipole_az", Exact | ExactGain},
    {"fs_dipole_el", Exact | ExactGain},
    {"fs_dipole_3d", Exact},
    {"perf_dipole_az", Exact | ExactGain},
    {"perf_vertical_el", Exact | ExactGain},
    {"perf_dipole_3d", Exact},
    {"somm_dipole_az", Exact | ExactGain},
    {"somm_vertical_el", Exact | ExactGain},
    {"somm_dipole_3d", Exact},
    // Reflection-coefficient ground becomes Sommerfeld ground.
    {"refl_dipole_el", 0},
    // Perfect ground with ground constants: the currents over perfect ground as in nec2c, the
    // pattern over real ground.
    {"mini_dipole_az", Exact},
    {"mini_vertical_el", Exact},
    {"mini_dipole_3d", Exact},
    {"ga_loop", Exact | ExactGain},
    {"gh_helix", Exact | ExactGain},
    {"gm_array", Exact | ExactGain},
    {"gr_groundplane", Exact | ExactGain},
    {"gx_pair", Exact | ExactGain},
    {"gx_k9ay_load", Exact | ExactGain},
    // The copies of a symmetric structure carry their own load cards.
    {"gx_copies_loss", Exact | ExactGain},
    {"gx_tag1_loads", Exact | ExactGain},
    {"gr_copies_loads", Exact | ExactGain},
    {"gs_scaled_mm", Exact | ExactGain},
    {"ex_two_sources", Exact | ExactGain},
    // The current-slope source becomes a plain voltage source.
    {"ex5_slope", 0},
    {"ex1_planewave", PlaneWave},
    {"ex2_right_ellip", PlaneWave},
    {"ex3_left_ellip", PlaneWave},
    {"ld0_series", Exact | ExactGain},
    {"ld1_trap", Exact},
    {"ld2_per_metre", Exact | ExactGain},
    {"ld3_per_metre_par", Exact | ExactGain},
    {"ld4_rx", Exact | ExactGain},
    {"ld5_copper_all", Exact | ExactGain},
    {"ld5_mixed_wires", Exact | ExactGain},
    // Conductivity over part of a wire becomes series loads.
    {"ld5_partial", 0},
    {"tl_feed", Exact | ExactGain},
    // The line's shunt admittance is dropped.
    {"tl_shunt", 0},
    {"nt_network", Exact | ExactGain},
    {"ne_nearfield", Exact | ExactGain},
    {"nh_spherical", Exact | ExactGain},
    {"ek_thick", Exact | ExactGain | KernelCard},
    // Fed through one short fat segment whose ends are joined to the other wires.
    {"loop_short_feed", Exact | ExactGain | KernelCard},
    {"crossed_fat_feed", Exact | ExactGain | KernelCard},
    {"pq_charges", Exact | ExactGain},
    {"xq_only", Exact},
    {"fr_sweep", Exact},
    // Reflection-coefficient ground becomes Sommerfeld ground.
    {"gn_cliff", 0},
    {"gd_second_medium", Exact},
    {"gw_gm_rotated_3d", Exact},
    {"gn_radials_vertical", Exact | ExactGain | ScreenGround},
    {"gn_radials_inv_l", Exact | ExactGain | ScreenGround},
    {"gn_radials_gd", Exact | ExactGain | ScreenGround},
    // The screen reaches to the second medium's boundary, beyond the deck's screen.
    {"gn_radials_gd_beyond", Exact | ScreenGround},
    // The second medium of a GN 2 card is dropped.
    {"gn2_cliff_rp2", Exact},
    // The second medium above the first is set level with it.
    {"gd_negative_height", Exact},
};

// Faults still open on the road, each named, with what of a deck's run it keeps from failing
// the test. A deck leaves this list when its fault is mended.
enum KnownFaultEffect : unsigned {
    // The deck cannot run at all.
    SkipDeck = 1,
};

struct KnownFault {
    const char* deck;
    unsigned effect;
    const char* fault;
};

const std::vector<KnownFault> kKnownFaults = {};

unsigned knownEffect(const char* deck) {
    unsigned effect = 0;
    for (const KnownFault& k : kKnownFaults) {
        if (std::strcmp(k.deck, deck) == 0) {
            effect |= k.effect;
            std::printf("[deck %s] known fault: %s\n", deck, k.fault);
        }
    }
    return effect;
}

struct Case {
    Deck deck;
    int engine;  // engine type, chosen in Options > Calculating Engine
};

const int kEngines[] = {cetype::NEC2, cetype::NEC2D, cetype::ExtNEC42};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const int e = info.param.engine;
    return std::string(info.param.deck.name) +
           (e == cetype::NEC2 ? "_NEC2" : (e == cetype::NEC2D ? "_NEC2D" : "_ExtNEC42"));
}

std::vector<Case> allCases() {
    std::vector<Case> out;
    for (const Deck& d : kDecks) {
        for (int e : kEngines) {
            out.push_back({d, e});
        }
    }
    return out;
}

// Special Options > NECRadials=ON in the program's settings file, as a user sets it.
void turnNecRadialsOn() {
    QFile ini(startValues().IniFilePath);
    QString text;
    if (ini.open(QIODevice::ReadOnly)) {
        text = QString::fromLatin1(ini.readAll());
        ini.close();
    }
    const QString section = QStringLiteral("[Special Options]\r\n");
    const qsizetype at = text.indexOf(QStringLiteral("[Special Options]"));
    if (at < 0) {
        text += QStringLiteral("\r\n") + section + QStringLiteral("NECRadials=ON\r\n");
    } else {
        text.insert(text.indexOf(QLatin1Char('\n'), at) + 1, QStringLiteral("NECRadials=ON\r\n"));
    }
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text.toLatin1());
}

// A deck for nec2c as the external engine's stand-in hands it on: a NEC-4 GE card's second
// field, which nec2c cannot take, dropped.
QString asStandInDeck(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QString text = QString::fromLatin1(f.readAll());
    text.replace(QRegularExpression(QStringLiteral("(?m)^([Gg][Ee][ ,]*-?[0-9]+)[^\\r\\n]*")),
                 QStringLiteral("\\1"));
    const QString out = path + QStringLiteral(".nec2c");
    QFile o(out);
    if (!o.open(QIODevice::WriteOnly)) {
        return QString();
    }
    o.write(text.toLatin1());
    return out;
}

// Ends the whole test program when a deck has not come through in time: a hang must fail the
// test, and a hang in the event loop's own thread stops every timer of Qt.
class Watchdog {
public:
    Watchdog(std::string deck, std::chrono::seconds limit) : m_deck(std::move(deck)) {
        m_thread = std::thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                std::fprintf(stderr, "\n*** deck %s hung at: %s\n", m_deck.c_str(), m_step.c_str());
                std::fflush(stderr);
                std::_Exit(3);
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    void step(const std::string& s) {
        std::lock_guard lock(m_mutex);
        m_step = s;
    }

private:
    std::string m_deck;
    std::string m_step = "start";
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

struct Nec2cFigures {
    bool ran = false;
    bool hasZ = false;
    std::complex<double> z;
    // Every source's impedance, in the order of the deck's EX cards.
    std::vector<std::complex<double>> zs;
    double maxGain = -999;
    QString tail;
};

// nec2c's figures for a deck: the input impedances of the first frequency and the largest total
// gain.
Nec2cFigures runNec2c(const QString& deckPath, const QString& outPath) {
    Nec2cFigures f;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/nec2c"),
            {QStringLiteral("-i") + deckPath, QStringLiteral("-o") + outPath});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        return f;
    }
    QFile out(outPath);
    if (!out.open(QIODevice::ReadOnly)) {
        return f;
    }
    f.ran = p.exitCode() == 0;
    bool inputs = false;
    bool pattern = false;
    const QList<QByteArray> lines = out.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (line.contains("ANTENNA INPUT PARAMETERS")) {
            inputs = !f.hasZ;
            continue;
        }
        if (line.contains("RADIATION PATTERNS")) {
            pattern = true;
            continue;
        }
        if (line.contains("FIELDS") || line.contains("RUN TIME") || line.contains("CURRENTS")) {
            pattern = false;
        }
        bool ok = false;
        if (inputs && w.size() >= 11) {
            bool re = false;
            bool im = false;
            w[0].toInt(&ok);
            const std::complex<double> z(w[6].toDouble(&re), w[7].toDouble(&im));
            if (ok && re && im) {
                if (!f.hasZ) {
                    f.z = z;
                }
                f.zs.push_back(z);
                f.hasZ = true;
            }
        } else if (inputs && f.hasZ) {
            inputs = false;
        }
        if (pattern && w.size() >= 5) {
            const double theta = w[0].toDouble(&ok);
            bool ok2 = false;
            const double total = w[4].toDouble(&ok2);
            if (ok && ok2 && theta >= -360.0 && theta <= 360.0) {
                f.maxGain = std::max(f.maxGain, total);
            }
        }
    }
    if (!lines.isEmpty()) {
        f.tail =
            QString::fromLatin1(lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join('\n'));
    }
    return f;
}

class DeckCorpus : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) {
            GTEST_SKIP() << "nec2c is not installed";
        }
        ASSERT_TRUE(m_dir.isValid());
        setProgramFolder(testsupport::buildDir());
        m_shell = &installProgramPorts();
        m_answers = std::make_unique<ScriptedDialogPort>();
        setOutputWaitSleeper([](int) {});
        ASSERT_TRUE(StartMain(QString())) << m_answers->messages().join('\n').toStdString();
        m_answers->clear();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setOutputWaitSleeper({});
        m_answers.reset();
        removeProgramPorts();
        setProgramFolder(QString());
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir(docs + QStringLiteral("/Tarvo 7.0")).removeRecursively();
        QDir(data + QStringLiteral("/Tarvo")).removeRecursively();
    }

    QAction* menuItem(const char* name) const {
        return m_shell->controlCenter()->findChild<QAction*>(QString::fromLatin1(name));
    }

    // Options > Calculating Engine. The external NEC-4.2 is nec2c behind a stand-in script in a
    // folder of its own, where the program writes its deck.
    void chooseEngine(int type) {
        if (type == cetype::ExtNEC42) {
            const QString ext = m_dir.filePath(QStringLiteral("ext"));
            ASSERT_TRUE(QDir().mkpath(ext));
            const QString program = ext + QStringLiteral("/nec42-by-nec2c");
            if (!QFileInfo::exists(program)) {
                ASSERT_TRUE(QFile::copy(
                    testsupport::dataFile(QStringLiteral("../extengine/nec42-by-nec2c")), program));
            }
            QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
            cfg().ExtNEC4FileSpec = program;
        }
        QAction* engine = m_shell->controlCenter()->findChild<QAction*>(
            QStringLiteral("mnuOptionsCalcEng_%1").arg(flngCETypeEnumToIndex(type)));
        ASSERT_NE(engine, nullptr);
        engine->trigger();
        ASSERT_EQ(engineState().CurCEType, type) << m_answers->messages().join('\n').toStdString();
        m_answers->clear();
    }

    // The text of the import report, when the list window shows one.
    static QString importReport() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* l = qobject_cast<frmShowList*>(w);
            if (l && l->isVisible() && l->list().title.contains(QLatin1String("NEC File Input"))) {
                return l->savedLines().join('\n');
            }
        }
        return QString();
    }

    // Presses a Control Center button; true when its window or a message came up, or when the
    // button cannot be pressed (as Src Dat under a plane wave).
    bool press(int button, const std::function<bool()>& windowShown, QString& what) {
        const qsizetype before = m_answers->asked().size();
        QPushButton* b = m_shell->controlCenter()->cmdMMAction(button);
        if (!b->isEnabled()) {
            what.clear();
            return true;
        }
        // The table of a 3D pattern first asks how to slice it: the user takes what it offers.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<frm3DTableRange*>(w); d && d->isVisible()) {
                    d->cmdOk()->click();
                }
            }
        });
        answer.start(100);
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
        if (m_answers->asked().size() > before) {
            what = m_answers->asked().back().prompt;
            return true;
        }
        what.clear();
        return windowShown();
    }

    static bool resultShown(int32_t kind) {
        frmEditor* w = ResultWin(kind);
        return w && w->isVisible();
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/tarvo-decks-XXXXXX")};
    AppShell* m_shell = nullptr;
    std::unique_ptr<ScriptedDialogPort> m_answers;
};

TEST_P(DeckCorpus, OpensRunsAndGivesNec2csFigures) {
    const Case c = GetParam();
    const QString name = QString::fromLatin1(c.deck.name);
    const unsigned known = knownEffect(c.deck.name);
    if (known & SkipDeck) {
        GTEST_SKIP() << "known fault";
    }
    Watchdog dog(c.deck.name, std::chrono::seconds(180));

    // Options > Calculating Engine, then File > Open with the deck.
    const bool external = c.engine == cetype::ExtNEC42;
    chooseEngine(c.engine);
    if (HasFailure()) {
        return;
    }
    if (c.deck.flags & ScreenGround) {
        turnNecRadialsOn();
    }
    const QString deck = m_dir.filePath(name + QStringLiteral(".nec"));
    ASSERT_TRUE(QFile::copy(testsupport::dataFile(QStringLiteral("decks/") + name + ".nec"), deck));
    dog.step("File > Open");
    m_answers->answerFile({deck});
    menuItem("mnuFileOpen")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(workFileNames().descFilePath, deck) << m_answers->messages().join('\n').toStdString();
    const QString report = importReport();
    ASSERT_FALSE(report.isEmpty()) << "no import report";
    std::printf("[deck %s] import report:\n%s\n", c.deck.name, qPrintable(report));

    // The four buttons.
    struct Press {
        const char* caption;
        int button;
        std::function<bool()> shown;
    };
    const Press presses[] = {
        {"FF Plot", 11, [] { return Plot2DOpen() || Plot3DOpen(); }},
        {"Src Dat", 5, [] { return resultShown(reportkind::SourceData); }},
        {"FF Tab", 7, [] { return resultShown(107); }},
        {"Currents", 4, [] { return resultShown(104); }},
    };
    QStringList told;
    for (const Press& p : presses) {
        dog.step(p.caption);
        QString what;
        EXPECT_TRUE(press(p.button, p.shown, what))
            << p.caption << " showed neither its window nor a message";
        if (!what.isEmpty()) {
            told << QString::fromLatin1(p.caption) + QStringLiteral(": ") + what;
        }
    }
    unsigned flags = c.deck.flags;
    if (external && (flags & KernelCard)) {
        flags &= ~unsigned(Exact | ExactGain);
    }
    if (external && (flags & ScreenGround)) {
        flags &= ~unsigned(Exact | ExactGain);
    }
    const bool ran = calcResults().DataStatus == 0;
    std::printf("[deck %s] ran %s%s\n", c.deck.name, ran ? "yes" : "no",
                told.isEmpty() ? "" : qPrintable(QStringLiteral("; told: ") + told.join("; ")));
    ASSERT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
    ASSERT_TRUE(ran);

    // The program's figures against nec2c's on the exported deck and on the deck itself.
    dog.step("nec2c");
    const QString exported = m_dir.filePath(QStringLiteral("exported.nec"));
    int32_t written = -1;
    WriteNecFile(exported, deckmode::ExportFar, false, QString(), false, written);
    ASSERT_EQ(written, 0);
    const Nec2cFigures viaExport =
        runNec2c(external ? asStandInDeck(exported) : exported, m_dir.filePath("exp.out"));
    ASSERT_TRUE(viaExport.ran) << viaExport.tail.toStdString();
    const Nec2cFigures direct = runNec2c(deck, m_dir.filePath(QStringLiteral("deck.out")));
    ASSERT_TRUE(direct.ran) << direct.tail.toStdString();
    const double gain = programMaxGain();
    QString line = QStringLiteral("gain %1 (exported %2, deck %3)")
                       .arg(gain, 0, 'f', 3)
                       .arg(viaExport.maxGain, 0, 'f', 3)
                       .arg(direct.maxGain, 0, 'f', 3);
    if (!(c.deck.flags & PlaneWave)) {
        PolarSng v;
        PolarSng i;
        float r = 0;
        float x = 0;
        double p = 0;
        GetSourceLoadData(1, reportkind::SourceData, v, i, r, x, p);
        const std::complex<double> z(r, x);
        line += QStringLiteral("; Z %1%2j%3 (exported %4%5j%6, deck %7%8j%9)")
                    .arg(z.real(), 0, 'f', 3)
                    .arg(z.imag() < 0 ? "-" : "+")
                    .arg(std::abs(z.imag()), 0, 'f', 3)
                    .arg(viaExport.z.real(), 0, 'f', 3)
                    .arg(viaExport.z.imag() < 0 ? "-" : "+")
                    .arg(std::abs(viaExport.z.imag()), 0, 'f', 3)
                    .arg(direct.z.real(), 0, 'f', 3)
                    .arg(direct.z.imag() < 0 ? "-" : "+")
                    .arg(std::abs(direct.z.imag()), 0, 'f', 3);
        ASSERT_TRUE(viaExport.hasZ);
        EXPECT_LE(std::abs(z - viaExport.z), 1e-4 * std::abs(viaExport.z)) << "exported deck";
        if (flags & Exact) {
            ASSERT_TRUE(direct.hasZ);
            EXPECT_LE(std::abs(z - direct.z), 1e-4 * std::abs(direct.z)) << "the deck itself";
            // A deck of several feeds has each of them as nec2c has it.
            const int32_t sources = curDesc().DescRecord.NSources;
            if (sources > 1 && static_cast<size_t>(sources) == direct.zs.size()) {
                for (int32_t n = 2; n <= sources; ++n) {
                    GetSourceLoadData(n, reportkind::SourceData, v, i, r, x, p);
                    const std::complex<double> zn(r, x);
                    const std::complex<double> dn = direct.zs[static_cast<size_t>(n - 1)];
                    line += QStringLiteral("; Z%1 %2%3j%4 (deck %5%6j%7)")
                                .arg(n)
                                .arg(zn.real(), 0, 'f', 3)
                                .arg(zn.imag() < 0 ? "-" : "+")
                                .arg(std::abs(zn.imag()), 0, 'f', 3)
                                .arg(dn.real(), 0, 'f', 3)
                                .arg(dn.imag() < 0 ? "-" : "+")
                                .arg(std::abs(dn.imag()), 0, 'f', 3);
                    EXPECT_LE(std::abs(zn - dn), 1e-4 * std::abs(dn))
                        << "source " << n << " of the deck itself";
                }
            }
        }
    }
    std::printf("[deck %s] %s\n", c.deck.name, qPrintable(line));
    EXPECT_NEAR(gain, viaExport.maxGain, 0.01) << "exported deck";
    if ((flags & ExactGain) && !(flags & PlaneWave)) {
        EXPECT_NEAR(gain, direct.maxGain, 0.01) << "the deck itself";
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckCorpus, ::testing::ValuesIn(allCases()), caseName);

class DeckImport : public DeckCorpus {
protected:
    // File > Open of a deck written here; the report the import showed.
    QString open(const QString& name, const QByteArray& text) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        // The report of an earlier deck is closed, as a user closes it after reading.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmShowList*>(w) && w != checkListWindow()) {
                w->close();
            }
        }
        m_answers->answerFile({path});
        menuItem("mnuFileOpen")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(workFileNames().descFilePath, path);
        return importReport();
    }
    // Presses Src Dat; the impedance of the first source it shows.
    void srcDatImpedance(std::complex<double>& z) {
        QString what;
        EXPECT_TRUE(press(
            5, [] { return resultShown(reportkind::SourceData); }, what));
        ASSERT_TRUE(what.isEmpty()) << what.toStdString();
        ASSERT_EQ(calcResults().DataStatus, 0);
        PolarSng v;
        PolarSng i;
        float r = 0;
        float x = 0;
        double p = 0;
        GetSourceLoadData(1, reportkind::SourceData, v, i, r, x, p);
        z = std::complex<double>(r, x);
    }
    // Changes the open description as an edit would and presses Src Dat on the result.
    void srcDatImpedanceAfter(const std::function<void(Description&)>& change,
                              std::complex<double>& z) {
        change(curDesc());
        NormalizeDescription(workFileNames().descFilePath, false, 0);
        m_answers->clear();
        srcDatImpedance(z);
    }
};

// What the import changes in the antenna is in its report, under the imported deck's own name.
TEST_F(DeckImport, TheReportTellsWhatTheImportChanged) {
    Watchdog dog("import report", std::chrono::seconds(180));
    // The heading names the deck's title, not the description it replaced.
    QString report = open(QStringLiteral("beam.nec"),
                          "CM Beam for twenty metres\r\nCE\r\n"
                          "GW 1 11 0 -5 10 0 5 10 .001\r\nGE 0\r\nEX 0 1 6 0 1 0\r\n"
                          "EX 0 7 1 0 1 0\r\nFR 0 1 0 0 14.2 0\r\nEN\r\n");
    const QStringList lines = report.split('\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("Beam for twenty metres")))
        << lines[2].toStdString();
    // A source on a tag that no wire carries is refused and said so, not put on no wire.
    EXPECT_TRUE(
        report.contains(QLatin1String("Invalid object placement specification.\n"
                                      "Not Translated: EX 0 7 1 0 1 0")))
        << report.toStdString();
    EXPECT_EQ(curDesc().DescRecord.NSources, 1);
    EXPECT_EQ(curDesc().ObjPos(objtype::Source, objfield::Wire, 1, 1), 1.0f);

    // A tag names every wire that carries it: the mirror keeps the tag of the loaded wire.
    QFile k9ay(testsupport::dataFile(QStringLiteral("decks/gx_k9ay_load.nec")));
    ASSERT_TRUE(k9ay.open(QIODevice::ReadOnly));
    report = open(QStringLiteral("k9ay.nec"), k9ay.readAll());
    ASSERT_EQ(curDesc().DescRecord.NLoads, 2) << report.toStdString();
    EXPECT_EQ(curDesc().ObjPos(objtype::Load, objfield::Wire, 1, 1), 4.0f);
    EXPECT_EQ(curDesc().ObjPos(objtype::Load, objfield::Wire, 1, 2), 8.0f);

    // NEC solves a mirrored structure from its first copy: a load there loads the copies too,
    // and a copy's own card is left out (here it gives the copy what the first copy's does).
    const QString mirrored = QStringLiteral(
        "LD: Structure is symmetric (GX, GR): loads and wire loss applied to every copy.");
    report = open(QStringLiteral("mirror.nec"),
                  "CM Mirrored pair, the first loaded\r\nCE\r\n"
                  "GW 1 11 0 0.3 -0.5 0 0.3 0.5 0.002\r\nGX 10 010\r\nGE 0\r\n"
                  "LD 4 1 3 3 100 0\r\nEX 0 1 6 0 1 0\r\nFR 0 1 0 0 146 0\r\nEN\r\n");
    ASSERT_EQ(curDesc().DescRecord.NLoads, 2) << report.toStdString();
    EXPECT_EQ(curDesc().ObjPos(objtype::Load, objfield::AbsSeg, 1, 2), 14.0f);
    EXPECT_TRUE(report.contains(mirrored)) << report.toStdString();
    QFile tag1(testsupport::dataFile(QStringLiteral("decks/gx_tag1_loads.nec")));
    ASSERT_TRUE(tag1.open(QIODevice::ReadOnly));
    report = open(QStringLiteral("tag1.nec"), tag1.readAll());
    ASSERT_EQ(curDesc().DescRecord.NLoads, 2) << report.toStdString();
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(curDesc().LoadZ(n), (ZVal{100.0f, 0.0f})) << n;
        EXPECT_EQ(curDesc().ObjPos(objtype::Load, objfield::AbsSeg, 1, n), n == 1 ? 6.0f : 17.0f);
    }
    EXPECT_TRUE(report.contains(QLatin1String("and so does Tarvo: LD 4 2 6 6 100 0")))
        << report.toStdString();
    // Wire loss by tag, the copies' tags included: every wire gets it once, and no load.
    QFile loss(testsupport::dataFile(QStringLiteral("decks/gx_copies_loss.nec")));
    ASSERT_TRUE(loss.open(QIODevice::ReadOnly));
    report = open(QStringLiteral("loss.nec"), loss.readAll());
    ASSERT_EQ(curDesc().DescRecord.NWires, 24) << report.toStdString();
    EXPECT_EQ(curDesc().DescRecord.NLoads, 0) << report.toStdString();
    for (int w = 1; w <= 24; ++w) {
        EXPECT_NEAR(curDesc().WireLossData(1, w), 1.0 / 2.5e6, 1e-12) << w;
    }

    // A perfect ground given ground constants gets a real-ground pattern, which nec2c does not.
    QFile mini(testsupport::dataFile(QStringLiteral("decks/mini_vertical_el.nec")));
    ASSERT_TRUE(mini.open(QIODevice::ReadOnly));
    report = open(QStringLiteral("mini.nec"), mini.readAll());
    EXPECT_EQ(curDesc().DescRecord.AnalysisLetter.text(), QStringLiteral("M"));
    EXPECT_TRUE(
        report.contains(QLatin1String("GN, GD: Perfect ground with ground constants: "
                                      "pattern computed over real (MININEC type) ground.")))
        << report.toStdString();
}

// Ground cards the description takes only in part: each change is in the report, and a screen
// that the report keeps is the screen the engine runs.
TEST_F(DeckImport, GroundCardsTheDescriptionTakesInPartAreListed) {
    Watchdog dog("ground cards", std::chrono::seconds(300));
    const auto deckText = [](const char* name) {
        QFile f(testsupport::dataFile(QStringLiteral("decks/") + QLatin1String(name) + ".nec"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    const QByteArray vertical = deckText("gn_radials_vertical");
    const QString kept = QStringLiteral(
        "GN: Refl coeff gnd with radial gnd scrn: MININEC type gnd with NEC radials, 2nd "
        "medium of the same constants from the scrn radius.");
    const QString sommerfeld =
        QStringLiteral("GN: Refl coeff gnd changed to 'High Accuracy' (Sommerfeld) ground.");

    // Without the NEC radials option the description cannot hold the screen, and says so.
    QString report = open(QStringLiteral("off.nec"), vertical);
    EXPECT_EQ(curDesc().DescRecord.NRadials, 0);
    EXPECT_EQ(curDesc().DescRecord.AnalysisLetter.text(), QStringLiteral("H"));
    EXPECT_TRUE(report.contains(sommerfeld + QStringLiteral("\nGN: NEC radials option "
                                                            "(NECRadials) off: radial gnd scrn "
                                                            "ignored.")))
        << report.toStdString();
    EXPECT_FALSE(report.contains(kept));

    turnNecRadialsOn();
    struct Case {
        const char* name;
        QByteArray text;
        QStringList lines;  // in the report, in this order
        int32_t radials;
        const char* absent;  // a line the report must not hold
    };
    QByteArray rp0 = vertical;
    rp0.replace("RP 4 ", "RP 0 ");
    QByteArray linear = deckText("gn_radials_gd");
    linear.replace("RP 6 ", "RP 5 ");
    QByteArray sommRadials = vertical;
    sommRadials.replace("GN 0 32", "GN 2 32");
    const Case cases[] = {
        {"screen on one medium", vertical, {kept}, 32, "RP: Pattern computed over"},
        {"pattern without the screen in the deck",
         rp0,
         {kept, QStringLiteral("RP: Pattern computed over the radial gnd scrn (as RP 4 to 6).")},
         32,
         nullptr},
        {"screen at the second medium's boundary",
         deckText("gn_radials_gd"),
         {QStringLiteral(
             "GN: Refl coeff gnd with radial gnd scrn: MININEC type gnd with NEC radials.")},
         32,
         "GN: Radial gnd scrn size set equal"},
        {"linear boundary",
         linear,
         {sommerfeld, QStringLiteral("GN, GD, RP: Two media, radial bdry req'd for radial gnd "
                                     "scrn: scrn ignored.")},
         0,
         nullptr},
        {"Sommerfeld ground",
         sommRadials,
         {QStringLiteral("GN: Radial gnd scrn not possible with Sommerfeld gnd: scrn ignored.")},
         0,
         nullptr},
        {"second medium on GN 2",
         deckText("gn2_cliff_rp2"),
         {QStringLiteral(
             "GN: 2nd medium given on GN 2 card ignored (taken from GN 0 or GD only).")},
         0,
         nullptr},
        {"second medium above the first",
         deckText("gd_negative_height"),
         {QStringLiteral("GD: 2nd medium above the 1st not possible. Height set to 0:"),
          QStringLiteral("GD 0 0 0 0 5 0.001 20 -1")},
         0,
         nullptr},
        {"line of Z0 = 0",
         "CM Line\r\nCE\r\nGW 1 1 0 0 1 0 0 1.1 .001\r\nGW 2 11 1 0 0 1 0 1 .001\r\nGE 0\r\n"
         "EX 0 1 1 0 1 0\r\nTL 1 1 2 6 0 0.3\r\nFR 0 1 0 0 140 0\r\nEN\r\n",
         {QStringLiteral("TL: Line with Z0 = 0 cannot be computed. Change Z0 before a run:"),
          QStringLiteral("TL 1 1 2 6 0 0.3")},
         0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report =
            open(QString::fromLatin1(c.name).replace(' ', '_') + QStringLiteral(".nec"), c.text);
        qsizetype at = 0;
        for (const QString& line : c.lines) {
            const qsizetype found = report.indexOf(line, at);
            EXPECT_GE(found, 0) << line.toStdString() << "\n" << report.toStdString();
            at = std::max<qsizetype>(at, found);
        }
        if (c.absent) {
            EXPECT_FALSE(report.contains(QLatin1String(c.absent))) << report.toStdString();
        }
        EXPECT_EQ(curDesc().DescRecord.NRadials, c.radials);
    }
    EXPECT_EQ(curDesc().DescRecord.NTLines, 1);
    EXPECT_EQ(curDesc().TLData(1, 1), 0.0f);

    // The second medium above the first is held as the file reader reads it back. nec2c uses a
    // second medium only under a cliff pattern, so the deck is asked for one.
    open(QStringLiteral("above.nec"),
         deckText("gd_negative_height").replace("RP 0 1 37", "RP 2 1 37"));
    ASSERT_EQ(curDesc().DescRecord.NMedia, 2);
    EXPECT_EQ(curDesc().MedHeight(2), 0.0f);
    EXPECT_EQ(curDesc().MedCoord(2), 20.0f);

    // A screen whose second medium lies beyond it reaches to the boundary, as the report says,
    // and the engine runs that screen: nec2c's gain on the deck with the screen's radius set to
    // the boundary, which differs from the deck's own.
    QByteArray beyond = deckText("gn_radials_gd_beyond");
    report = open(QStringLiteral("beyond.nec"), beyond);
    EXPECT_TRUE(report.contains(QStringLiteral(
        "GN: Refl coeff gnd with radial gnd scrn: MININEC type gnd with NEC radials.\n"
        "GN: Radial gnd scrn size set equal to 2nd medium bdry, not specified radius.")))
        << report.toStdString();
    ASSERT_EQ(curDesc().DescRecord.NRadials, 32);
    EXPECT_EQ(curDesc().MedCoord(2), 12.0f);
    QString what;
    ASSERT_TRUE(press(
        11, [] { return Plot2DOpen() || Plot3DOpen(); }, what));
    ASSERT_TRUE(what.isEmpty()) << what.toStdString();
    ASSERT_EQ(calcResults().DataStatus, 0);
    const QString screenAtBoundary = m_dir.filePath(QStringLiteral("screen12.nec"));
    QFile f(screenAtBoundary);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(beyond.replace("7.0 0.003", "12.0 0.003"));
    f.close();
    const Nec2cFigures atBoundary = runNec2c(screenAtBoundary, m_dir.filePath("s12.out"));
    const Nec2cFigures asGiven =
        runNec2c(m_dir.filePath(QStringLiteral("beyond.nec")), m_dir.filePath("s7.out"));
    ASSERT_TRUE(atBoundary.ran && asGiven.ran);
    std::printf("[beyond] gain %.3f (screen at the boundary %.3f, as given %.3f)\n",
                programMaxGain(), atBoundary.maxGain, asGiven.maxGain);
    EXPECT_NEAR(programMaxGain(), atBoundary.maxGain, 0.01);
    EXPECT_GT(std::abs(atBoundary.maxGain - asGiven.maxGain), 0.1);
}

// A typing error in a deck is named with its line, where a file of noise only hears it is
// defective; a refused file leaves the description as it was.
TEST_F(DeckImport, ATypingErrorIsNamedWithItsLine) {
    Watchdog dog("typing errors", std::chrono::seconds(180));
    struct TypingCase {
        const char* name;
        QByteArray text;
        bool refused;
        const char* told;  // what the message or the report says; "" when the message stays bare
    };
    const TypingCase cases[] = {
        // nec2c passes over the letter before a number: the wire is as nec2c reads it.
        {"gw_letter_o.nec",
         "CM Dipole\r\nCE\r\nGW 1 21 0 0 -5 0 0 5 O.001\r\nGE 0\r\nEX 0 1 11 0 1 0\r\n"
         "FR 0 1 0 0 14.2 0\r\nEN\r\n",
         false,
         "Line 3: text before a number, or without one, is passed over, a remark after \"!\" too, "
         "and its numbers read, as nec2c reads them: GW 1 21 0 0 -5 0 0 5 O.001"},
        // A wire still valid as read is imported, the mistyped field named in the report.
        {"gw_2x1.nec",
         "CM Dipole\r\nCE\r\nGW 1 2x1 0 0 -5 0 0 5 .001\r\nGE 0\r\nEX 0 1 1 0 1 0\r\n"
         "FR 0 1 0 0 14.2 0\r\nEN\r\n",
         false,
         "Line 3: \"2x1\" is a number nec2c refuses: it stops at this card (NON-NUMERICAL "
         "CHARACTER 'x' IN INTEGER FIELD) and runs nothing after it; Tarvo reads it as 2: "
         "GW 1 2x1 0 0 -5 0 0 5 .001"},
        // Of two faulty wires the first is named.
        {"gw_short.nec",
         "CM Two wires\r\nCE\r\nGW 1 21 0 0 -5 0 0 .001\r\nGW 2 x 0 0 5 0 0 9 .001\r\n"
         "GE 0\r\nEN\r\n",
         true, "Line 3 could not be read as a wire: GW 1 21 0 0 -5 0 0 .001"},
        {"ex_letter_l.nec",
         "CM Dipole\r\nCE\r\nGW 1 21 0 0 -5 0 0 5 .001\r\nGE 0\r\nEX 0 l 11 0 1 0\r\n"
         "FR 0 1 0 0 14.2 0\r\nEN\r\n",
         false,
         "Line 5: text before a number, or without one, is passed over, a remark after \"!\" too, "
         "and its numbers read, as nec2c reads them: EX 0 l 11 0 1 0"},
        // A number beyond the float range would come in as 3.4E+38: the card is refused.
        {"gw_1e400.nec",
         "CM Two wires\r\nCE\r\nGW 1 21 0 0 -5 0 0 5 .001\r\nGW 2 21 1 0 -5 1 0 1e400 .001\r\n"
         "GE 0\r\nEX 0 1 11 0 1 0\r\nFR 0 1 0 0 14.2 0\r\nEN\r\n",
         false,
         "Line 4: \"1e400\" is beyond the largest number a card may hold (3.4E+38):\n"
         "Not Translated: GW 2 21 1 0 -5 1 0 1e400 .001"},
        {"fr_1e39.nec",
         "CM Dipole\r\nCE\r\nGW 1 21 0 0 -5 0 0 5 .001\r\nGE 0\r\nEX 0 1 11 0 1 0\r\n"
         "FR 0 1 0 0 -1E39 0\r\nEN\r\n",
         false,
         "Line 6: \"-1E39\" is beyond the largest number a card may hold (3.4E+38):\n"
         "Not Translated: FR 0 1 0 0 -1E39 0"},
        {"gw_only_1e308.nec",
         "CM Dipole\r\nCE\r\nGW 1 21 0 0 -5 0 0 1e308 .001\r\nGE 0\r\nEX 0 1 11 0 1 0\r\n"
         "FR 0 1 0 0 14.2 0\r\nEN\r\n",
         true, "Line 3 could not be read as a wire: GW 1 21 0 0 -5 0 0 1e308 .001"},
        {"noise.nec", QByteArray("\x07\x9f\x11 qz#\x01\xfe\r\n%%%%\x02\r\n\xc3\xa9\x80", 20), true,
         ""},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmShowList*>(w) && w != checkListWindow()) {
                w->close();
            }
        }
        const QString nameBefore = workFileNames().descFilePath;
        const int32_t wiresBefore = curDesc().DescRecord.NWires;
        const float endBefore = curDesc().WireEnds(3, 2, 1);
        m_answers->clear();
        m_answers->answerFile({path});
        menuItem("mnuFileOpen")->trigger();
        QApplication::processEvents();
        if (!c.refused) {
            EXPECT_EQ(workFileNames().descFilePath, path);
            EXPECT_TRUE(importReport().contains(QLatin1String(c.told)))
                << importReport().toStdString();
            EXPECT_EQ(curDesc().DescRecord.NWires, 1);
            EXPECT_LT(std::abs(curDesc().WireEnds(3, 2, 1)), 100.0f);
            continue;
        }
        const QStringList shown = m_answers->messages();
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        const QString bare = QStringLiteral("Unable to read description file ") + path +
                             QStringLiteral(". File is apparently defective.");
        if (*c.told) {
            EXPECT_EQ(shown[0], bare + QStringLiteral("\n\n") + QLatin1String(c.told));
        } else {
            EXPECT_EQ(shown[0], bare);
        }
        EXPECT_EQ(workFileNames().descFilePath, nameBefore);
        EXPECT_EQ(curDesc().DescRecord.NWires, wiresBefore);
        EXPECT_EQ(curDesc().WireEnds(3, 2, 1), endBefore);
    }
}

// Faults met on the road around the runs.
TEST_F(DeckImport, CheckListsAndRowsFollowTheDescription) {
    Watchdog dog("check lists and rows", std::chrono::seconds(180));
    // A lone wire of no length is a geometry finding like any other.
    QString report = open(QStringLiteral("point.nec"),
                          "CM Point\r\nCE\r\nGW 1 5 0 0 1 0 0 2 .001\r\nGE 0\r\n"
                          "EX 0 1 3 0 1 0\r\nFR 0 1 0 0 100 0\r\nEN\r\n");
    for (int c = 1; c <= 3; ++c) {
        curDesc().WireEnds(c, 2, 1) = curDesc().WireEnds(c, 1, 1);
    }
    QAction* geometryCheck = menuItem("mnuOutputsGeomCk");
    ASSERT_NE(geometryCheck, nullptr);
    geometryCheck->trigger();
    frmShowList* list = checkListWindow();
    ASSERT_NE(list, nullptr) << m_answers->messages().join('\n').toStdString();
    EXPECT_TRUE(list->savedLines().join('\n').contains(
        QLatin1String("Wire 1 has zero or near-zero length.")))
        << list->savedLines().join('\n').toStdString();

    // Each request of a check list shows its window, the second as the first.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        menuItem(i == 1 ? "mnuOutputsSegCk" : "mnuOutputsGeomCk")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        ASSERT_NE(checkListWindow(), nullptr);
        EXPECT_TRUE(checkListWindow()->isVisible());
    }

    // The Sources row counts the sources left after the wire of one was deleted.
    report = open(QStringLiteral("feed.nec"),
                  "CM Feed\r\nCE\r\nGW 1 11 0 -0.5 0 0 0.5 0 .001\r\n"
                  "GW 2 11 0.4 -0.5 0 0.4 0.5 0 .001\r\nGE 0\r\nEX 0 2 6 0 1 0\r\n"
                  "FR 0 1 0 0 140 0\r\nEN\r\n");
    ASSERT_EQ(curDesc().DescRecord.NSources, 1) << report.toStdString();
    editors().show(QStringLiteral("G"), WiresGridPos{});
    frmMenus* wires = editorWindows()->window(QStringLiteral("G"));
    ASSERT_NE(wires, nullptr);
    m_answers->answerInput(QStringLiteral("2"));
    m_answers->answerInput(QStringLiteral("2"));
    m_answers->answerMsgBox(mb::OK);
    wires->findChild<QAction*>(QStringLiteral("mnuItemDelete"))->trigger();
    QApplication::processEvents();
    ASSERT_EQ(curDesc().DescRecord.NWires, 1) << m_answers->messages().join('\n').toStdString();
    QStringList rows;
    QTableWidget* grid = m_shell->controlCenter()->Grid1();
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            if (grid->item(r, c)) {
                rows << grid->item(r, c)->text();
            }
        }
    }
    const QString shown = rows.join('|');
    EXPECT_EQ(curDesc().DescRecord.NSources, 0);
    EXPECT_FALSE(shown.contains(QLatin1String("1 Source"))) << shown.toStdString();
}

// What a user adds to an imported deck runs too: a line from the reflector to a virtual segment
// that carries two loads in parallel, and copper on one wire only.
TEST_F(DeckImport, VirtualSegmentsAndWireLossAddedAfterTheImportRun) {
    Watchdog dog("virtual segments and loss", std::chrono::seconds(180));
    QFile deck(testsupport::dataFile(QStringLiteral("decks/tl_feed.nec")));
    ASSERT_TRUE(deck.open(QIODevice::ReadOnly));
    open(QStringLiteral("feed.nec"), deck.readAll());
    struct Case {
        const char* name;
        std::function<void(Description&)> change;
        const char* knownFault;
    };
    const Case cases[] = {
        {"two parallel loads on V1, fed by a line from wire 2",
         [](Description& d) {
             DescArrayTools t;
             const int line = d.DescRecord.NTLines + 1;
             t.ResizeTLines(d, line, false);
             d.TLData(1, line) = 50.0f;
             d.TLData(2, line) = 0.3f;
             d.TLData(3, line) = 1.0f;
             d.ObjPos(objtype::TLine, objfield::Wire, 1, line) = 2;
             d.ObjPos(objtype::TLine, objfield::PosPct, 1, line) = 50;
             d.ObjPos(objtype::TLine, objfield::Wire, 2, line) = -1;
             t.ResizeLoads(d, 2, false);
             d.DescRecord.LoadTypeLetter = "Z";
             for (int n = 1; n <= 2; ++n) {
                 d.ObjPos(objtype::Load, objfield::Wire, 1, n) = -1;
                 d.LoadConn(n) = QStringLiteral("P");
                 d.LoadZ(n) = ZVal{100.0f, 0.0f};
             }
         },
         nullptr},
        {"copper on wire 1 alone",
         [](Description& d) {
             d.WireLossData(1, 1) = 1.0f / 5.8e7f;
             d.WireLossData(2, 1) = 1.0f;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.knownFault) {
            std::printf("[after import] %s: known fault: %s\n", c.name, c.knownFault);
            continue;
        }
        std::complex<double> z;
        srcDatImpedanceAfter(c.change, z);
        if (HasFatalFailure()) {
            return;
        }
        const QString exported = m_dir.filePath(QStringLiteral("virt.nec"));
        int32_t written = -1;
        WriteNecFile(exported, deckmode::ExportFar, false, QString(), false, written);
        ASSERT_EQ(written, 0);
        const Nec2cFigures nec = runNec2c(exported, m_dir.filePath(QStringLiteral("virt.out")));
        ASSERT_TRUE(nec.hasZ) << nec.tail.toStdString();
        std::printf("[after import] %s: Z %.3f%+.3fj (exported %.3f%+.3fj)\n", c.name, z.real(),
                    z.imag(), nec.z.real(), nec.z.imag());
        EXPECT_LE(std::abs(z - nec.z), 1e-4 * std::abs(nec.z));
    }
}

// nec2c's voltages (peak) at its network connection points, by absolute segment, and the
// source's voltage and power.
struct Nec2cPorts {
    std::map<int, std::complex<double>> ports;
    std::complex<double> sourceV;
    double sourcePower = 0;
};

Nec2cPorts runNec2cPorts(const QString& deckPath, const QString& outPath) {
    Nec2cPorts n;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/nec2c"),
            {QStringLiteral("-i") + deckPath, QStringLiteral("-o") + outPath});
    if (!p.waitForFinished(120000)) {
        return n;
    }
    QFile out(outPath);
    if (!out.open(QIODevice::ReadOnly)) {
        return n;
    }
    int table = 0;  // 1 inputs, 2 network points
    for (const QByteArray& line : out.readAll().split('\n')) {
        if (line.contains("ANTENNA INPUT PARAMETERS")) {
            table = n.sourcePower == 0 ? 1 : 0;
            continue;
        }
        if (line.contains("NETWORK CONNECTION POINTS")) {
            table = n.ports.empty() ? 2 : 0;
            continue;
        }
        const QList<QByteArray> w = line.simplified().split(' ');
        bool tag = false;
        bool seg = false;
        if (w.size() < 11) {
            if (table != 0 && line.trimmed().isEmpty() &&
                (n.sourcePower != 0 || !n.ports.empty())) {
                table = 0;
            }
            continue;
        }
        w[0].toInt(&tag);
        const int s = w[1].toInt(&seg);
        if (!tag || !seg || table == 0) {
            continue;
        }
        const std::complex<double> v(w[2].toDouble(), w[3].toDouble());
        if (table == 1) {
            n.sourceV = v;
            n.sourcePower = w[10].toDouble();
        } else {
            n.ports[s] = v;
        }
    }
    return n;
}

// Load Dat of parallel loads, one on a wire and one on a virtual segment that a line feeds: each
// load's voltage and power are those nec2c has at the load's network port, with either engine.
TEST_F(DeckImport, LoadDataOfParallelLoadsOnWiresAndVirtualSegments) {
    Watchdog dog("load data on a virtual segment", std::chrono::seconds(300));
    for (int type : {cetype::NEC2, cetype::ExtNEC42}) {
        SCOPED_TRACE(type);
        chooseEngine(type);
        ASSERT_EQ(engineState().CurCEType, type);
        open(QStringLiteral("dipole.nec"),
             "CM Dipole\r\nCE\r\nGW 1 21 0 -5.1 10 0 5.1 10 .0016\r\nGE 0\r\n"
             "EX 0 1 11 0 1 0\r\nFR 0 1 0 0 14.15 0\r\nEN\r\n");
        Description& d = curDesc();
        DescArrayTools t;
        t.ResizeTLines(d, 1, false);
        d.TLData(1, 1) = 50.0f;
        d.TLData(2, 1) = 5.0f;
        d.TLData(3, 1) = 1.0f;
        d.ObjPos(objtype::TLine, objfield::Wire, 1, 1) = 1;
        d.ObjPos(objtype::TLine, objfield::PosPct, 1, 1) = 50;
        d.ObjPos(objtype::TLine, objfield::Wire, 2, 1) = -1;
        t.ResizeLoads(d, 2, false);
        d.DescRecord.LoadTypeLetter = "Z";
        d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = 1;
        d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 25;
        d.LoadZ(1) = ZVal{100.0f, 0.0f};
        d.ObjPos(objtype::Load, objfield::Wire, 1, 2) = -1;
        d.LoadZ(2) = ZVal{100.0f, 50.0f};
        for (int n = 1; n <= 2; ++n) {
            d.LoadConn(n) = QStringLiteral("P");
        }
        NormalizeDescription(workFileNames().descFilePath, false, 0);
        m_answers->clear();
        QString what;
        EXPECT_TRUE(press(
            6, [] { return resultShown(reportkind::LoadData); }, what));
        ASSERT_TRUE(what.isEmpty()) << what.toStdString();
        ASSERT_EQ(calcResults().DataStatus, 0);

        // The program's deck, with the loads of 1E10 ohms that a run puts on the wire of the
        // virtual segments and on the wire the parallel loads' second ports stand on.
        const QString exported = m_dir.filePath(QStringLiteral("loads.nec"));
        int32_t written = -1;
        WriteNecFile(exported, deckmode::ExportFar, false, QString(), false, written);
        ASSERT_EQ(written, 0);
        QFile deck(exported);
        ASSERT_TRUE(deck.open(QIODevice::ReadOnly));
        QByteArray text = deck.readAll();
        deck.close();
        ASSERT_TRUE(text.contains("\nGE 0\r\n"));
        text.replace("\nGE 0\r\n", "\nGE 0\r\nLD 4,2,0,0,1.E+10,0.\r\nLD 4,3,0,0,1.E+10,0.\r\n");
        ASSERT_TRUE(deck.open(QIODevice::WriteOnly | QIODevice::Truncate));
        deck.write(text);
        deck.close();
        const Nec2cPorts nec = runNec2cPorts(exported, m_dir.filePath(QStringLiteral("loads.out")));
        ASSERT_GT(nec.sourcePower, 0.0);
        PolarSng v;
        PolarSng i;
        float r = 0;
        float x = 0;
        double applied = 0;
        GetSourceLoadData(1, reportkind::SourceData, v, i, r, x, applied);
        const double sourceV = v.mag;
        // The load on wire 1 at its own segment; the one on V1 at the segment after the wires.
        const int segs[] = {CLng(curDesc().ObjPos(objtype::Load, objfield::AbsSeg, 1, 1)),
                            SumWireSegs(curDesc().DescRecord.NWires, curDesc().WireSegs) + 1};
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE(n);
            double p = 0;
            GetSourceLoadData(n, reportkind::LoadData, v, i, r, x, p);
            ASSERT_TRUE(nec.ports.count(segs[n - 1])) << segs[n - 1];
            const std::complex<double> portV = nec.ports.at(segs[n - 1]);
            const double portP = 0.5 * std::norm(portV) *
                                 (1.0 / std::complex<double>(d.LoadZ(n).R, d.LoadZ(n).X)).real();
            std::printf(
                "[load data] engine %d, load %d: %.4f V, %.4f mA, %.4f mW of %.4f mW "
                "(nec2c: %.4f V, %.4f mW of %.4f mW, scaled to the source)\n",
                type, n, v.mag, i.mag * 1e3, p * 1e3, applied * 1e3,
                std::abs(portV) / std::abs(nec.sourceV) * sourceV,
                portP / nec.sourcePower * applied * 1e3, applied * 1e3);
            EXPECT_NEAR(v.mag / sourceV, std::abs(portV) / std::abs(nec.sourceV),
                        1e-4 * std::abs(portV) / std::abs(nec.sourceV));
            EXPECT_NEAR(p / applied, portP / nec.sourcePower, 1e-4 * portP / nec.sourcePower);
        }
    }
}

// Outputs > Show Description lists each wire's conductivity under "Cond(S/m)", as the deck gave
// it, where the description keeps the resistivity.
TEST_F(DeckImport, ShowDescriptionListsTheWiresConductivity) {
    Watchdog dog("description listing", std::chrono::seconds(180));
    QFile deck(testsupport::dataFile(QStringLiteral("decks/ld5_mixed_wires.nec")));
    ASSERT_TRUE(deck.open(QIODevice::ReadOnly));
    open(QStringLiteral("beam.nec"), deck.readAll());
    menuItem("mnuOutputsShowDescrip")->trigger();
    QApplication::processEvents();
    frmEditor* listing = ResultWin(118);
    ASSERT_NE(listing, nullptr) << m_answers->messages().join('\n').toStdString();
    const QStringList lines = listing->scinWrap().GetText().split(QRegularExpression("\r?\n"));
    const qsizetype head = lines.indexOf(QRegularExpression(".*Cond\\(S/m\\)  Perm\\s*"));
    ASSERT_GE(head, 0) << lines.join('\n').toStdString();
    ASSERT_GT(lines.size(), head + 2);
    // Aluminium on wire 1, steel on wire 2.
    const char* conductivity[] = {"3.5E+07", "1E+07"};
    for (int w = 1; w <= 2; ++w) {
        const QString row = lines[head + w];
        EXPECT_TRUE(row.startsWith(QString::number(w))) << row.toStdString();
        EXPECT_TRUE(row.contains(QLatin1String(conductivity[w - 1]))) << row.toStdString();
        EXPECT_FALSE(row.contains(QLatin1String("E-08"))) << row.toStdString();
    }
}

// File > Save Description As with a .NEC name writes a deck that is the antenna it came from: loss
// on the fed wire only goes back as its material (an LD 5 card, so it holds at any frequency),
// nec2c gives on it what it gives on the deck opened, and the deck's 1 V source is written back
// as 1. The conductor is a poor one, where the program's own loss and nec2c's part ways (the manual
// says which): the export is held against nec2c, not against the program.
TEST_F(DeckImport, SaveAsNecGivesNec2cTheSameAntenna) {
    Watchdog dog("save as NEC", std::chrono::seconds(180));
    open(QStringLiteral("lossy.nec"),
         "CE\r\n"
         "GW 1 11 0 -0.48 0 0 0.48 0 0.003\r\n"
         "GW 2 11 -0.3 -0.52 0 -0.3 0.52 0 0.003\r\n"
         "GE 0\r\n"
         "LD 5,1,0,0,1000\r\n"
         "EX 0 1 6 0 1 0\r\n"
         "FR 0 1 0 0 146 0\r\n"
         "RP 0 1 73 1000 90 0 0 5\r\n"
         "EN\r\n");
    std::complex<double> z;
    srcDatImpedance(z);
    if (HasFatalFailure()) {
        return;
    }

    const QString exported = m_dir.filePath(QStringLiteral("exported.NEC"));
    m_answers->answerFile({exported});
    menuItem("mnuFileSave")->trigger();
    QApplication::processEvents();
    QFile f(exported);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << m_answers->messages().join('\n').toStdString();
    const QByteArray text = f.readAll();
    f.close();
    QByteArray ex;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith("EX")) {
            ex = line.trimmed();
        }
    }
    EXPECT_EQ(ex, "EX 0,1,6,0,1.,0.") << text.toStdString();

    EXPECT_TRUE(text.contains("LD 5,0,1,11,1000.,1.")) << text.toStdString();
    EXPECT_FALSE(text.contains("LD 4")) << text.toStdString();

    const Nec2cFigures nec = runNec2c(exported, m_dir.filePath(QStringLiteral("exported.out")));
    ASSERT_TRUE(nec.ran && nec.hasZ) << nec.tail.toStdString();
    const Nec2cFigures opened =
        runNec2c(m_dir.filePath(QStringLiteral("lossy.nec")), m_dir.filePath("lossy.out"));
    ASSERT_TRUE(opened.ran && opened.hasZ) << opened.tail.toStdString();
    std::printf(
        "[save as NEC] program %.4f%+.4fj, nec2c on the export %.4f%+.4fj, on the deck "
        "opened %.4f%+.4fj\n",
        z.real(), z.imag(), nec.z.real(), nec.z.imag(), opened.z.real(), opened.z.imag());
    EXPECT_LE(std::abs(opened.z - nec.z), 1e-4 * std::abs(opened.z))
        << nec.z.real() << " + j" << nec.z.imag() << " against nec2c on the deck opened "
        << opened.z.real() << " + j" << opened.z.imag() << "\n"
        << text.toStdString();
}

// The segments of the far-away wires stand apart as the run keeps them: File > Save As with a .NEC
// name writes the loads that open those segments, so nec2c on the saved deck gives the program's
// numbers for virtual segments, parallel loads and stubs beside the antenna's own loads.
TEST_F(DeckImport, SaveAsNecKeepsTheFarWireSegmentsApart) {
    Watchdog dog("far wires", std::chrono::seconds(300));
    QFile deck(testsupport::dataFile(QStringLiteral("decks/tl_feed.nec")));
    ASSERT_TRUE(deck.open(QIODevice::ReadOnly));
    open(QStringLiteral("feed.nec"), deck.readAll());
    // A line from pct percent along a wire to virtual segment v, or to a stub end (a stub code).
    const auto addLine = [](Description& d, int wire, float pct, int32_t to, float z0) {
        const int line = d.DescRecord.NTLines + 1;
        DescArrayTools().ResizeTLines(d, line, false);
        d.TLData(1, line) = z0;
        d.TLData(2, line) = 0.2f;
        d.TLData(3, line) = 1.0f;
        d.ObjPos(objtype::TLine, objfield::Wire, 1, line) = static_cast<float>(wire);
        d.ObjPos(objtype::TLine, objfield::PosPct, 1, line) = pct;
        const bool stub = to == kStubOpen || to == kStubShorted;
        d.ObjPos(objtype::TLine, objfield::Wire, 2, line) = stub ? 0.0f : static_cast<float>(-to);
        d.ObjPos(objtype::TLine, objfield::Stub, 2, line) = stub ? static_cast<float>(to) : 0.0f;
    };
    // A load at pct percent along a wire, or on virtual segment -wire.
    const auto addLoad = [](Description& d, int wire, float pct, const char* conn, ZVal z) {
        const int n = d.DescRecord.NLoads + 1;
        DescArrayTools().ResizeLoads(d, n, false);
        d.DescRecord.LoadTypeLetter = "Z";
        d.ObjPos(objtype::Load, objfield::Wire, 1, n) = static_cast<float>(wire);
        d.ObjPos(objtype::Load, objfield::PosPct, 1, n) = pct;
        d.LoadConn(n) = QString::fromLatin1(conn);
        d.LoadZ(n) = z;
    };
    struct Case {
        const char* name;
        std::function<void(Description&)> change;
    };
    // Each case adds to the antenna of the one before.
    const Case cases[] = {
        {"two lines from the reflector meet on V1, a series load beside them",
         [&](Description& d) {
             addLine(d, 2, 30, 1, 75);
             addLine(d, 2, 70, 1, 75);
             addLoad(d, 2, 40, "S", ZVal{20, 30});
         }},
        {"a parallel load of 5 kohm on V2 at the end of a line from the driven element",
         [&](Description& d) {
             addLine(d, 1, 25, 2, 50);
             addLoad(d, -2, 0, "P", ZVal{5000, 0});
         }},
        {"an open and a shorted stub on the reflector",
         [&](Description& d) {
             addLine(d, 2, 20, kStubOpen, 75);
             addLine(d, 2, 80, kStubShorted, 75);
         }},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::complex<double> z;
        srcDatImpedanceAfter(c.change, z);
        if (HasFatalFailure()) {
            return;
        }
        const QString saved = m_dir.filePath(QStringLiteral("far%1.NEC").arg(++k));
        // The deck's first comment is longer than a title: the notes hold it, and go along.
        m_answers->answerNotesAction(mb::Yes);
        m_answers->answerFile({saved});
        menuItem("mnuFileSave")->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(QFileInfo::exists(saved)) << m_answers->messages().join('\n').toStdString();
        const Nec2cFigures nec = runNec2c(saved, saved + QStringLiteral(".out"));
        ASSERT_TRUE(nec.ran && nec.hasZ) << nec.tail.toStdString();
        std::printf("[far wires] %s: program %.4f%+.4fj, nec2c on the saved deck %.4f%+.4fj\n",
                    c.name, z.real(), z.imag(), nec.z.real(), nec.z.imag());
        EXPECT_LE(std::abs(z - nec.z), 1e-4 * std::abs(nec.z));
    }
}

}  // namespace

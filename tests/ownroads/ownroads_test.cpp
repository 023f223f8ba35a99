// Every road of the program that removes, replaces or cuts short a file, as the module that decides
// lists them: each is run for real with a user's file of every kind under each name it could
// touch, and each of those files is as it was afterwards.
#include "app/apptestfixture.h"
#include "app/ownenginewiring.h"

#include "app/appfolders.h"
#include "app/autolink.h"
#include "app/dispatcher.h"
#include "app/dispatchservices.h"
#include "app/exampledescs.h"
#include "app/filecmds.h"
#include "app/instances.h"
#include "app/keptwork.h"
#include "app/startdesc.h"
#include "app/startupnotices.h"
#include "app/ui/autolinkserver.h"
#include "calc/calcengines.h"
#include "calc/calcprogress.h"
#include "calc/componentcheck.h"
#include "calc/groundfiles.h"
#include "calc/memoryplan.h"
#include "calc/steppeddia.h"
#include "calc/sweep.h"
#include "calc/sweepahead.h"
#include "calc/ui/frmcalcprogress.h"
#include "common/filehelpers.h"
#include "common/fileread.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/scripteddialogport.h"
#include "common/settingsstore.h"
#include "common/ui/textprint.h"
#include "common/vberror.h"
#include "common/versions.h"
#include "files/crashinfo.h"
#include "files/descfilekinds.h"
#include "files/recordfileport.h"
#include "files/undo.h"
#include "fullfolder.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/runchecks.h"
#include "model/wireconn.h"
#include "nec/necimport.h"
#include "state/resultstate.h"
#include "testsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::UserKind;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Takes a planted entry away again: some roads work in the same folder every round.
void unplant(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        QDir(path).removeRecursively();
    } else {
        ::unlink(QFile::encodeName(path).constData());
    }
}

// One road made ready in a folder of its own: the names it could touch there and how to run it.
// The session's end comes while a box is up: the box is given up unread.
class TheEndComesWhileABoxIsUp : public ScriptedDialogPort {
public:
    int msgBox(const QString& prompt, int style, const QString& title) override {
        boxWait() = BoxWait::SessionEnd;
        return ScriptedDialogPort::msgBox(prompt, style, title);
    }
};

struct Scene {
    Scene(QStringList n, std::function<void()> r) : names(std::move(n)), run(std::move(r)) {}
    QStringList names;
    std::function<void()> run;
    // The road writes where a link by one of the names leads (the settings file).
    bool linkTargetMayChange = false;
    // Kinds that are not a user's file under these names (the settings file is the store itself).
    QList<UserKind> notPlanted;
    // Names the run itself plants the user's entry under (plantLate) while the road is at work.
    QStringList lateNames;
};

// Answers a sweep's questions about each step as an engine would have, and swaps a user's file
// in for the data file while a step writes it, then fails that step.
class SwappingSweepPort : public SweepPort {
public:
    SwappingSweepPort() { setSweepPort(this); }
    ~SwappingSweepPort() override { setSweepPort(nullptr); }
    void writeStepReport(int32_t, int32_t, bool) override {
        QFile f(calcState().SweepDataFileName);
        if (calcState().SweepStep == 1) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("1\r\n");  // shorter than the user's file, which a cut would shorten
            return;
        }
        plant(calcState().SweepDataFileName);
        throw VBError(vberr::DeviceIO);
    }
    void writeTraceFile(const QString&, const QString&, bool, bool) override {}
    void sourceImpedance(int32_t, float& r, float& x) override {
        r = 50;
        x = 0;
    }
    QString dateText() override { return QStringLiteral("today"); }
    void editFileModal(const QString&) override {}
    std::function<void(const QString&)> plant;
};

// Answers the question whether to stop a run as the user would after a while: the program's
// events go on meanwhile, as under a box on the screen.
class AskingDialogPort : public ScriptedDialogPort {
public:
    int msgBox(const QString& prompt, int style, const QString& title) override {
        const int answer = ScriptedDialogPort::msgBox(prompt, style, title);
        if (prompt == CalcProgress::abortQuestion() && whileAsked) {
            whileAsked();
        }
        return answer;
    }
    std::function<void()> whileAsked;
};

frmCalcProgress* progressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* run = qobject_cast<frmCalcProgress*>(w); run != nullptr && run->isVisible()) {
            return run;
        }
    }
    return nullptr;
}

class OwnRoads : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/bin/nec2c")).isExecutable()) << "nec2c needed";
    }
    void TearDown() override {
        // A road's report window (a deck's import report) goes with its test, not at the end.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) {
                w->close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setWriteFailurePrefix(QString());
        removeOwnEngineWiring(dialogs);
        clearOwnFolders();
        setOwnFileRecord(QString());
        ShellTest::TearDown();
    }

    // The program as a start leaves it, its folders under root; runs on its own engine.
    void wire(const QString& root) {
        BuildDefaultFolders();
        setOwnFileRecord(root + QStringLiteral("/OwnFiles.lst"));
        installOwnEngineWiring(dialogs, root + QStringLiteral("/work"));
        const QString out = root + QStringLiteral("/out/");
        QDir().mkpath(out);
        cfg().OF7Path = out;
        SetOutputFolder(false);
        startValues().engineFolder = testsupport::buildDir() + QStringLiteral("/x64/");
        NewDescription(QString(), true);
        NormalizeDescription(QString(), false, 0);
    }
    // wire() with the descriptions' folder root/Ant/, returned, and Mine.QX there at hand.
    QString wireWithDescriptions(const QString& root) {
        wire(root);
        const QString descs = root + QStringLiteral("/Ant/");
        QDir().mkpath(descs);
        SetCfgValue(QStringLiteral("EN7Path"), VVariant(descs), settype::Text);
        SetDescFileName(descs + QStringLiteral("Mine.QX"));
        return descs;
    }

    // The program wired in root with its settings saved once: the settings file.
    QString settingsSavedOnce(const QString& root) {
        wire(root);
        const QString app = QStringLiteral("Tarvo");
        WriteSettingText(app, section::Cfg, QStringLiteral("Probe"), QStringLiteral("first"));
        return QSettings(QSettings::IniFormat, QSettings::UserScope, app, app).fileName();
    }

    // Save As of the description Cur in descs (with notes to carry) to D1.ext, then of Bare (with
    // none) to D2.ext, the user answering Yes to what becomes of the notes.
    void saveCurAndBareAs(const QString& descs, const QString& ext) {
        testsupport::Watchdog guard(QStringLiteral("Save As ") + ext);
        for (const char* from : {"Cur", "Bare"}) {
            SetDescFileName(descs + QLatin1String(from) + QStringLiteral(".QX"));
            dialogs->answerFile(
                {descs +
                 (QLatin1String(from) == "Cur" ? QStringLiteral("D1") : QStringLiteral("D2")) +
                 ext});
            dialogs->answerNotesAction(mb::Yes);
            bool cancelled = false;
            bool failed = false;
            SaveDescriptionFileAs(cancelled, failed);
        }
    }

    // A frequency sweep of steps that writes pattern files named base and a data file.
    static void setSweep(const QString& out, int steps) {
        CalcState& cs = calcState();
        cs.SweepOptions =
            sweepbit::On | sweepbit::PatternPlots | sweepbit::DataFile | sweepbit::SourceData;
        cs.SweepStartMHz = 280.0f;
        cs.SweepStepMHz = 2.0f;
        cs.SweepStopMHz = 280.0f + 2.0f * float(steps - 1);
        cs.SweepStepCount = steps;
        cs.SweepDataFileName = out + QStringLiteral("sweep.txt");
        cs.SweepPlotFileName = out + QStringLiteral("pp");
        MarkDescChanged(5, true);
        runDriverState().CurMMCode = 111;  // as the Freq Swp button runs it
        SetRunFieldType();
    }
    static void runSweep() {
        testsupport::Watchdog guard(QStringLiteral("a sweep"));
        dispatchServices().RunCalculation(true);
    }
    // The notes recorded for the next start to tell.
    static QStringList notesForTheNextStart() {
        QStringList notes;
        for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
            if (w.kind == keptkind::Note) {
                notes << w.what;
            }
        }
        return notes;
    }

    std::map<OwnRoad, std::function<Scene(const QString&)>> scenes() {
        std::map<OwnRoad, std::function<Scene(const QString&)>> s;
        s[OwnRoad::SweepOlderFiles] = [this](const QString& root) {
            wire(root);
            const QString out = cfg().OF7Path;
            setSweep(out, 2);
            // The result files under their fixed names too: written over only where the
            // program wrote them.
            return Scene{
                {out + QStringLiteral("pp.P3"), out + QStringLiteral("pp.P15"),
                 out + QStringLiteral("LastZ_src2.s1p"), out + QStringLiteral("LastZ_src9.s1p"),
                 workFileNames().lastZPath, workFileNames().lastZSortedPath},
                runSweep};
        };
        // The step files under the name the user chose, run as FF Plot runs a sweep: a plain
        // file there is written over only when he says so (here he does not, or nobody is
        // there to ask); anything else stops the sweep and stays. Then what comes while a sweep
        // runs, after its check: at a later step's name, and in the data file's place between
        // steps; the sweep stops at that step and writes nothing into it.
        s[OwnRoad::SweepStepFile] = [this](const QString& root) {
            wire(root);
            const QString out = cfg().OF7Path;
            setSweep(out, 2);
            const auto ffPlot = [] {
                testsupport::Watchdog guard(QStringLiteral("FF Plot of a sweep"));
                MM(111);
            };
            const auto whileItRuns = [this, ffPlot](const QString& written, const QString& late) {
                bool planted = false;
                setWriteFailurePrefix(written, [this, &planted, late] {
                    if (!planted) {
                        planted = true;
                        plantLate(late);
                    }
                    return false;
                });
                ffPlot();
                setWriteFailurePrefix(QString());
            };
            Scene scene{
                {out + QStringLiteral("pp.P1"), out + QStringLiteral("pp.P2")},
                [this, out, ffPlot, whileItRuns] {
                    ffPlot();
                    setSweep(out, 2);
                    calcState().SweepPlotFileName = out + QStringLiteral("qq");
                    calcState().SweepDataFileName = out + QStringLiteral("qq.txt");
                    whileItRuns(out + QStringLiteral("qq.P1"), out + QStringLiteral("qq.P2"));
                    expectTold(out + QStringLiteral("qq.P2"));
                    setSweep(out, 2);
                    calcState().SweepPlotFileName = out + QStringLiteral("rr");
                    calcState().SweepDataFileName = out + QStringLiteral("late.txt");
                    whileItRuns(out + QStringLiteral("rr.P2"), out + QStringLiteral("late.txt"));
                    expectTold(out + QStringLiteral("late.txt"));
                }};
            scene.lateNames = {out + QStringLiteral("qq.P2"), out + QStringLiteral("late.txt")};
            return scene;
        };
        // Saves beside names like their hidden copies, and the start's clearing of what killed
        // saves and prints left: only copies on the record go.
        s[OwnRoad::SaveLeftover] = [this](const QString& root) {
            wire(root);
            const QString folder = root + QStringLiteral("/Ant/");
            QDir().mkpath(folder);
            return Scene{{folder + QStringLiteral(".LAST.QX.abc123.new"),
                          folder + QStringLiteral(".pp.P1.zz9.new"),
                          folder + QStringLiteral(".Plot.pdf.printing.pdf")},
                         [folder] {
                             // A copy of the program's own is there too, so that the road asks.
                             const QString own = folder + QStringLiteral(".LAST.QX.own1.new");
                             ClaimOwnFile(own);
                             writeFile(own, "a killed save's copy");
                             EXPECT_TRUE(SaveWholeFile(folder + QStringLiteral("LAST.QX"), "a"));
                             EXPECT_FALSE(QFileInfo::exists(own));
                             EXPECT_TRUE(SaveWholeFile(folder + QStringLiteral("pp.P1"), "b"));
                             ClearSaveLeftovers();
                         }};
        };
        s[OwnRoad::SweepUnwrittenFile] = [this](const QString& root) {
            wire(root);
            const QString out = cfg().OF7Path;
            setSweep(out, 2);
            return Scene{{workFileNames().lastZPath, workFileNames().lastZSortedPath,
                          workFileNames().lastZBase + QStringLiteral("_src1.s1p")},
                         [out] {
                             // The disk is full when the result files are written.
                             setWriteFailurePrefix(out + QStringLiteral("LastZ"));
                             runSweep();
                             setWriteFailurePrefix(QString());
                         }};
        };
        s[OwnRoad::SweepDataStep] = [this](const QString& root) {
            wire(root);
            const QString out = cfg().OF7Path;
            const QString data = out + QStringLiteral("data.txt");
            auto port = std::make_shared<SwappingSweepPort>();
            port->plant = [this](const QString& name) { plantLate(name); };
            Scene scene{{}, [port, data] {
                            CalcState& cs = calcState();
                            cs.SweepOptions =
                                sweepbit::On | sweepbit::DataFile | sweepbit::SourceData;
                            cs.SweepStartMHz = 1;
                            cs.SweepStepMHz = 1;
                            cs.SweepStepCount = 3;
                            cs.SweepDataFileName = data;
                            runDriverState().CurMMCode = 109;
                            BeginSweep();
                            for (int step = 1; step <= 2; ++step) {
                                SetSweepStepFrequency();
                                FinishSweepStep();
                            }
                        }};
            // The user's file comes in the middle of the step: it is planted by the port.
            scene.lateNames = {data};
            return scene;
        };
        s[OwnRoad::TempScratch] = [this](const QString& root) {
            wire(root);
            const QString temp = startValues().folders.tempBase;
            cfg().TF7Path = temp;
            return Scene{
                {temp + QStringLiteral("keep.txt"), temp + QStringLiteral("MyFolder"),
                 temp + QStringLiteral("scratch.tmp"), temp + QStringLiteral("Instance_9")},
                [] {
                    CleanAbandonedInstances(0);       // at the start
                    CleanInstanceFolder(1, 0, true);  // at the end
                }};
        };
        s[OwnRoad::InstanceFolder] = [this](const QString& root) {
            wire(root);
            const QString temp = startValues().folders.tempBase;
            cfg().TF7Path = temp;
            startValues().instanceNumber = 3;
            return Scene{
                {InstanceFolderOf(3, false, false), StripTrailingBackslash(AppDataInstanceFolder()),
                 InstanceFolderOf(6, false, false)},
                [] {
                    CleanInstanceFolder(3, 0, true);  // this instance's end
                    CleanInstanceFolder(6, 0, false);
                }};
        };
        s[OwnRoad::AbandonedInstance] = [this](const QString& root) {
            wire(root);
            const QString temp = startValues().folders.tempBase;
            cfg().TF7Path = temp;
            // An ended session's folder with what a restore needs, with files of the user's put
            // in beside it.
            const QString inst = InstanceFolderOf(4, false, false);
            MakeOwnFolder(inst);
            QDir().mkpath(inst + QStringLiteral("/Undo"));
            writeFile(inst + QStringLiteral("/Undo/Last.TMP"), "a snapshot");
            RecordOwnFile(inst + QStringLiteral("/Undo/Last.TMP"));  // the ended session's own
            return Scene{{inst + QStringLiteral("/notes.txt"), inst + QStringLiteral("/Sub"),
                          inst + QStringLiteral("/CRInfo.TMP")},
                         [] { CleanAbandonedInstances(0); }};
        };
        // Beside the user's entries by a slot's or a solver folder's name, a slot folder the
        // program made, with an engine's solver folder in it as a killed engine leaves it: the
        // user's entries put into those under the names an engine writes stay.
        s[OwnRoad::EngineFolders] = [this](const QString& root) {
            wire(root);
            const QString work = startValues().engineWorkFolder;
            const QString slot = work + QStringLiteral("Step engine 2/");
            EXPECT_TRUE(makeSweepSlotFolder(slot));
            const QString input = slot + QLatin1String(CalcInputFileName);
            EXPECT_TRUE(ClaimOwnFile(input));
            writeFile(input, "the program's input");
            const QString solver = slot + QStringLiteral("QXCalc-nec2c-k1lld");
            EXPECT_TRUE(ClaimOwnFile(solver));
            EXPECT_TRUE(MakeOwnFolder(solver));
            EXPECT_TRUE(ClaimOwnFile(solver + QStringLiteral("/run.nec")));
            writeFile(solver + QStringLiteral("/run.nec"), "CE\nEN\n");
            return Scene{
                {work + QStringLiteral("Step engine 1"), work + QStringLiteral("Step engine 9"),
                 work + QStringLiteral("QXCalc-nec2c-abc123"),
                 slot + QLatin1String(CalcOutputFileName), solver + QStringLiteral("/run.out")},
                [work, input, solver] {
                    removeSweepSlotFolders(4);
                    removeLeftEngineFolders(work);
                    // What the program made goes all the same.
                    EXPECT_FALSE(QFileInfo::exists(input));
                    EXPECT_FALSE(QFileInfo::exists(solver + QStringLiteral("/run.nec")));
                }};
        };
        s[OwnRoad::ExampleScratch] = [this](const QString& root) {
            wire(root);
            const QString data = root + QStringLiteral("/Data/");
            const QString descs = root + QStringLiteral("/Ant/");
            QDir().mkpath(data);
            QDir().mkpath(descs);
            SetCfgValue(QStringLiteral("EN7Path"), VVariant(descs), settype::Text);
            SetCfgValue(QStringLiteral("AD7Path"), VVariant(data), settype::Text);
            appGlobals().ProgramDataFolder = testsupport::buildDir() + QLatin1Char('/');
            return Scene{{data + QStringLiteral("$$TEMP$$")}, [] { UnzipExampleDescs(); }};
        };
        s[OwnRoad::SettingsFile] = [this](const QString& root) {
            wire(root);
            WriteSettingText(QStringLiteral("Tarvo"), section::Cfg, QStringLiteral("Probe"),
                             QStringLiteral("before"));
            const QString store = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Tarvo"), QStringLiteral("Tarvo"))
                                      .fileName();
            QFile::remove(store);
            Scene scene{{store}, [] {
                            WriteSettingText(QStringLiteral("Tarvo"), section::Cfg,
                                             QStringLiteral("Probe"), QStringLiteral("after"));
                        }};
            scene.linkTargetMayChange = true;
            // A regular file by its name is the store the program writes; a FIFO would hold
            // any reader of the settings, Qt's own first.
            scene.notPlanted = {UserKind::Regular, UserKind::Fifo};
            return scene;
        };
        s[OwnRoad::UndoFiles] = [this](const QString& root) {
            wire(root);
            // The undo folder a user pointed the temporary folder at, with files of his.
            const QString undo = root + QStringLiteral("/mine/Instance_1/Undo");
            QDir().mkpath(undo);
            workFileNames().undoFolder = undo;
            workFileNames().undoFolderSlash = undo + QLatin1Char('/');
            return Scene{
                {undo + QStringLiteral("/TMP.TMP"), undo + QLatin1Char('/') + UnkeptChangesMark(),
                 undo + QStringLiteral("/notes.txt"), undo + QStringLiteral("/1.TMP"),
                 undo + QStringLiteral("/CRInfo.TMP"),
                 undo + QLatin1Char('/') + LastDescSeenNote()},
                [undo] {
                    // The note of LAST.QX as the session sees it.
                    NoteLastDescFile(LastDescFilePath());
                    // The crash information beside the snapshots.
                    int32_t written = 0;
                    int32_t errNo = 0;
                    CrashInfo().WriteCRInfo(QStringLiteral("CRInfo.TMP"), undo + QLatin1Char('/'),
                                            QString(), 0, 0, {}, written, errNo);
                    EXPECT_NE(errNo, 0);
                    // A snapshot that cannot be written: what was there must not pass
                    // for it, and goes only if the program wrote it.
                    setWriteFailurePrefix(undo);
                    SnapshotTag tag{};
                    WriteUndoTmp(tag);
                    setWriteFailurePrefix(QString());
                    // A change whose snapshots the disk would take: the user's files by their
                    // names stay all the same.
                    WriteUndoTmp(tag);
                    AddUndo(QStringLiteral("a change"), true, 0, 0, QStringLiteral("test"));
                    DeleteUndoFiles(true);
                    DeleteUndoFiles(false);
                }};
        };
        // A request that kept the changed description and then failed to open its file: the copy
        // the program made goes again, and only that.
        s[OwnRoad::KeptWork] = [this](const QString& root) {
            wire(root);
            const QString broken = root + QStringLiteral("/broken.QX");
            writeFile(broken, "not a description");
            workFileNames().descModified = true;
            return Scene{{KeptWorkFolder() + QStringLiteral("/UnsavedDescription_1.QX")}, [broken] {
                             QString reply;
                             HandleAutoRequest(QStringLiteral("1|") + broken, reply);
                         }};
        };
        // The exit's LAST.QX: a regular file by that name is the LAST.QX every exit writes over
        // (kept aside first when another instance wrote it); nothing else is, and the
        // description is then kept in a file of its own.
        s[OwnRoad::LastDescFile] = [this](const QString& root) {
            wire(root);
            const QString descs = root + QStringLiteral("/Ant/");
            QDir().mkpath(descs);
            SetCfgValue(QStringLiteral("EN7Path"), VVariant(descs), settype::Text);
            Scene scene{{descs + QStringLiteral("LAST.QX")}, [] {
                            bool failed = false;
                            dispatchServices().SaveLastDescription(failed, false);
                        }};
            scene.notPlanted = {UserKind::Regular};
            return scene;
        };
        // LAST.QX's notes, for a description that has some, then for one that has none: notes
        // there are replaced or go only when the program carried them there.
        s[OwnRoad::LastDescNotes] = [this](const QString& root) {
            wire(root);
            const QString descs = root + QStringLiteral("/Ant/");
            QDir().mkpath(descs);
            SetCfgValue(QStringLiteral("EN7Path"), VVariant(descs), settype::Text);
            SetDescFileName(descs + QStringLiteral("Mine.QX"));
            return Scene{{descs + QStringLiteral("LAST.txt")}, [descs] {
                             const QString notes = descs + QStringLiteral("Mine.txt");
                             bool failed = false;
                             writeFile(notes, "my notes");
                             dispatchServices().SaveLastDescription(failed, false);
                             QFile::remove(notes);
                             dispatchServices().SaveLastDescription(failed, false);
                         }};
        };
        // The crash archive of an ended session: its settings file and the archive's name, in
        // the output folder, which is the user's.
        s[OwnRoad::CrashSettings] = [this](const QString& root) {
            wire(root);
            cfg().TF7Path = startValues().folders.tempBase;
            const QString inst = InstanceFolderOf(4, false, false);
            MakeOwnFolder(inst);
            QDir().mkpath(inst + QStringLiteral("/Undo"));
            writeFile(inst + QStringLiteral("/Undo/Last.TMP"), "a snapshot");
            RecordOwnFile(inst + QStringLiteral("/Undo/Last.TMP"));  // the ended session's own
            SetCfgValue(QStringLiteral("Probe"), VVariant(QStringLiteral("set")), settype::Text);
            const QString out = AddTrailingBackslash(cfg().OF7Path);
            return Scene{
                {out + QStringLiteral("$Cfg.dat"), out + QStringLiteral("CrashDiag_1.zip")}, [] {
                    testsupport::Watchdog guard(QStringLiteral("the restore offer"));
                    ChooseInstance();
                    UnlockInstance();
                }};
        };
        // Older archives the program wrote go when a new one comes: planted where it never wrote
        // one, and where the user put his file over the oldest one it wrote.
        s[OwnRoad::CrashArchives] = [crash = s[OwnRoad::CrashSettings]](const QString& root) {
            Scene scene = crash(root);
            const QString out = AddTrailingBackslash(cfg().OF7Path);
            for (int n = 2; n <= 7; ++n) {
                const QString archive = out + QStringLiteral("CrashDiag_%1.zip").arg(n);
                writeFile(archive, "an older session's archive");
                RecordOwnFile(archive);
            }
            ::unlink(QFile::encodeName(out + QStringLiteral("CrashDiag_2.zip")).constData());
            scene.names = {out + QStringLiteral("CrashDiag_1.zip"),
                           out + QStringLiteral("CrashDiag_2.zip")};
            return scene;
        };
        // A deck with comments gives notes; a deck with bare line ends is read through a copy,
        // which goes again when the deck has no wire. The instance folder's names, in a folder
        // without the mark.
        s[OwnRoad::NecImportScratch] = [this](const QString& root) {
            wire(root);
            const QString work = root + QStringLiteral("/inst/");
            QDir().mkpath(work);
            workFileNames().tempFilePath = work + QStringLiteral("$NTEMP");
            const QString deck = root + QStringLiteral("/deck.nec");
            writeFile(deck,
                      "CM the deck's notes\r\nCE\r\nGW 1 11 0 0 -5.1 0 0 5.1 .001\r\nGE 0\r\n"
                      "EX 0 1 6 0 1 0\r\nFR 0 1 0 0 14.2 0\r\nEN\r\n");
            const QString bare = root + QStringLiteral("/bare.nec");
            writeFile(bare, "CM no wire here\nEN\n");
            return Scene{{work + QStringLiteral("$NTEMP.NU"), work + QStringLiteral("$NTEMP1.NU"),
                          work + QStringLiteral("$NTEMP_deck.txt")},
                         [deck, bare] {
                             testsupport::Watchdog guard(QStringLiteral("a deck's import"));
                             for (const QString& path : {deck, bare}) {
                                 bool failed = false;
                                 int32_t refresh = 0;
                                 int32_t prepare = 0;
                                 ImportNecFile(path, failed, refresh, prepare);
                             }
                         }};
        };
        // Save As beside notes of the user's, with notes to carry and without, the user answering
        // Yes: a plain file of his goes or is replaced as he chose, nothing else does.
        s[OwnRoad::NotesCarried] = [this](const QString& root) {
            wire(root);
            const QString descs = root + QStringLiteral("/Ant/");
            QDir().mkpath(descs);
            writeFile(descs + QStringLiteral("Cur.txt"), "the current notes");
            Scene scene{{descs + QStringLiteral("D1.txt"), descs + QStringLiteral("D2.txt")},
                        [this, descs] { saveCurAndBareAs(descs, QStringLiteral(".QX")); }};
            scene.notPlanted = {UserKind::Regular};
            return scene;
        };
        // Save As a deck, with notes to carry and without, the user answering Yes: the deck's
        // notes in the instance folder, which carries the program's mark, are replaced or removed
        // only where the program wrote them. Then a deck with notes typed for it saved as another:
        // the notes beside its working file, of where they went, are written only where the
        // program wrote them.
        s[OwnRoad::DeckNotes] = [this](const QString& root) {
            wire(root);
            const QString inst = root + QStringLiteral("/inst/");
            EXPECT_TRUE(MakeOwnFolder(inst));
            workFileNames().tempFilePath = inst + QStringLiteral("$NTEMP");
            const QString descs = root + QStringLiteral("/Ant/");
            QDir().mkpath(descs);
            writeFile(descs + QStringLiteral("Cur.txt"), "the current notes");
            return Scene{
                {inst + QStringLiteral("$NTEMP_D1.txt"), inst + QStringLiteral("$NTEMP_D2.txt"),
                 inst + QStringLiteral("$NTEMP_D3.txt.kept"),
                 inst + QStringLiteral("$NTEMP_D4.txt.deck")},
                [this, descs, inst] {
                    saveCurAndBareAs(descs, QStringLiteral(".NEC"));
                    const QString typed = inst + QStringLiteral("$NTEMP_D3.txt");
                    SetDescFileName(descs + QStringLiteral("D3.NEC"));
                    writeFile(typed, "typed for D3");
                    RecordOwnFile(typed);
                    NoteDeckNotesWritten(typed, descs + QStringLiteral("D3.NEC"));
                    dialogs->answerFile({descs + QStringLiteral("D4.NEC")});
                    dialogs->answerNotesAction(mb::Yes);
                    bool cancelled = false;
                    bool failed = false;
                    SaveDescriptionFileAs(cancelled, failed);
                    EXPECT_FALSE(failed);
                }};
        };
        // The copy of an old default folder into the new one, where files of the user's have the
        // names of the old folder's files.
        s[OwnRoad::FolderCopy] = [this](const QString& root) {
            wire(root);
            const QString from = root + QStringLiteral("/old/");
            const QString to = root + QStringLiteral("/new/");
            QDir().mkpath(from + QStringLiteral("sub"));
            writeFile(from + QStringLiteral("a.QX"), "old a");
            writeFile(from + QStringLiteral("sub/b.QX"), "old b");
            return Scene{{to + QStringLiteral("a.QX"), to + QStringLiteral("sub/b.QX")},
                         [from, to] {
                             bool failed = false;
                             CopyFolderTree(from, to, failed);
                         }};
        };
        // The checks of a folder setting and of a file's name before it is written.
        s[OwnRoad::AccessProbe] = [this](const QString& root) {
            wire(root);
            const QString folder = root + QStringLiteral("/probe/");
            QDir().mkpath(folder);
            return Scene{{folder + kProbeFileName, folder + QStringLiteral("y.txt")}, [folder] {
                             int code = 0;
                             QString text;
                             CkDir(folder + QStringLiteral("x.QX"), CkFolderTakes, code, text);
                             CkDir(StripTrailingBackslash(folder), CkSubfolderTakes, code, text);
                             CkDir(folder + QStringLiteral("y.txt"), CkAppendable, code, text);
                             CkDir(folder + QStringLiteral("z.txt"), CkAppendable, code, text);
                             TestFileAccess(folder + QStringLiteral("y.txt"), QStringLiteral("A"));
                             TestFileAccess(folder + QStringLiteral("z.txt"), QStringLiteral("A"));
                         }};
        };
        // The default temporary folder at the end.
        s[OwnRoad::TempBase] = [this](const QString& root) {
            wire(root);
            const QString temp = root + QStringLiteral("/Temp/");
            startValues().folders.tempBase = temp;
            cfg().TF7Path = temp;
            return Scene{{StripTrailingBackslash(temp)}, [] { RemoveTempFolder(); }};
        };
        // A run's exchange files: a file of the user's under one of their names stops the run
        // before anything is written or removed, and the user is told.
        s[OwnRoad::EngineExchange] = [this](const QString& root) {
            wire(root);
            const QString work = startValues().engineWorkFolder;
            return Scene{
                {work + QLatin1String(CalcInputFileName), work + QLatin1String(CalcOutputFileName),
                 work + QLatin1String(EngineMessageFileName)},
                [this] {
                    runOnce();
                    expectTold(QStringLiteral("is in the way of its files"));
                }};
        };
        s[OwnRoad::VersionAnswer] = [this](const QString& root) {
            wire(root);
            const QString work = startValues().engineWorkFolder;
            return Scene{{work + kVersionAnswerFile}, [this, work] {
                             EXPECT_FALSE(CkComponent(engineState().CurCEType, false,
                                                      startValues().engineFolder, work, 0, false));
                             expectTold(QStringLiteral("was not asked for its version"));
                         }};
        };
        s[OwnRoad::MemoryPlanAnswer] = [this](const QString& root) {
            wire(root);
            const QString work = startValues().engineWorkFolder;
            return Scene{{work + QLatin1String(EngineQueryFileName)}, [this] {
                             testsupport::Watchdog guard(QStringLiteral("a matrix probe"));
                             int32_t inCore = 0;
                             bool allocated = false;
                             ProbeMatrixAlloc(CountCalcSegments(), inCore, allocated);
                             expectTold(QStringLiteral("is in the way"));
                         }};
        };
        // A ground file that fails its check (too short) under the very name the run looks for.
        s[OwnRoad::GroundFileRejected] = [this](const QString& root) {
            wire(root);
            const QString ground = root + QStringLiteral("/ground/");
            QDir().mkpath(ground);
            cfg().GF7Path = ground;
            Description& d = curDesc();
            d.DescRecord.GroundLetter = "R";
            DescArrayTools().ResizeMedia(d, 1, true);
            d.DescRecord.NMedia = 1;
            d.MedCond(1) = 0.005f;
            d.MedDielC(1) = 13.0f;
            float eps = 0;
            FindGroundFile(eps);
            const QString name = calcResults().CalcSettings.GroundFileName;
            EXPECT_FALSE(name.isEmpty());
            return Scene{{ground + name}, [] {
                             float err = 0;
                             FindGroundFile(err);
                         }};
        };
        s[OwnRoad::SweepFreqFile] = [this](const QString& root) {
            wire(root);
            const QString file = cfg().OF7Path + QStringLiteral("freqs.txt");
            // Its editor opens on nothing and changes nothing.
            auto port = std::make_shared<SwappingSweepPort>();
            return Scene{{file}, [this, port, file] { giveUpFreqFile(file); }};
        };
        s[OwnRoad::SDCLog] = [this](const QString& root) {
            wire(root);
            cfg().SDCorrFlag = 1;
            sdcState().SDCLogOn = true;
            int32_t unmatched = 0;
            WireConnAndPlace(curDesc(), 0.001f, 1.005f, unmatched, false);
            const QString log = cfg().OF7Path + QStringLiteral("SDC.log");
            return Scene{{log}, [this] {
                             runDriverState().RunPhase = 0;
                             bool applied = false;
                             ApplySteppedDiaCorrection(applied);
                             sdcState().SDCLogOn = false;
                             cfg().SDCorrFlag = 0;
                             expectTold(QStringLiteral("log is not written"));
                         }};
        };
        // What engines killed at work left: a solver folder with its mark and deck, where the
        // user has put a file since, and a folder of his by a solver folder's name. The engine
        // clears killed engines' folders before it solves.
        s[OwnRoad::EngineSolverFiles] = [this](const QString& root) {
            wire(root);
            const QString work = startValues().engineWorkFolder;
            const QString killed = work + QStringLiteral("QXCalc-nec2c-killed");
            // As an engine makes them: on the record before they are made.
            EXPECT_TRUE(ClaimOwnFile(killed));
            EXPECT_TRUE(MakeOwnFolder(killed));
            EXPECT_TRUE(ClaimOwnFile(killed + QStringLiteral("/run.nec")));
            writeFile(killed + QStringLiteral("/run.nec"), "CE\nEN\n");
            return Scene{
                {killed + QStringLiteral("/notes.txt"), work + QStringLiteral("QXCalc-nec2c-mine")},
                [this] {
                    runOnce();
                    // The engine got as far as nec2c and back.
                    EXPECT_EQ(calcResults().DataStatus, 0)
                        << dialogs->messages().join('|').toStdString();
                }};
        };
        // The start's log, by its name in the output folder: a plain writable file there is the
        // log every start writes afresh; anything else is the user's, and he is told.
        s[OwnRoad::SessionLog] = [this](const QString& root) {
            wire(root);
            sessionLog().folder = cfg().OF7Path;
            Scene scene{{cfg().OF7Path + sessionLog().fileName}, [this] {
                            OpenSessionLogAtStart();
                            LogLine(QStringLiteral("a line of the session"));
                            expectTold(QStringLiteral("keeps no log"));
                        }};
            scene.notPlanted = {UserKind::Regular};
            return scene;
        };
        // The special options file made at the start where there is none.
        s[OwnRoad::IniFile] = [this](const QString& root) {
            wire(root);
            startValues().IniFilePath = root + QStringLiteral("/docs/TARVO.INI");
            return Scene{{startValues().IniFilePath}, [] { EnsureIniFile(); }};
        };
        // A print where no printer is set up, to the file named after the window; the user
        // answers No to replacing a file of his.
        s[OwnRoad::PrintFile] = [this](const QString& root) {
            wire(root);
            const QString title = QStringLiteral("Printed Plot");
            const QString pdf = TextPrintFileName(title);
            // No prints to the name beside it, through a new file beside that.
            const QString other = OutputFolderNoSlash() + QStringLiteral("/Printed Plot_2.pdf");
            return Scene{{pdf, PrintTempFileName(pdf, 1), PrintTempFileName(other, 1)},
                         [this, title] {
                             dialogs->answerMsgBox(mb::No);
                             QString pdf;
                             if (!ChoosePrintFile(QString(), false, title, pdf) || pdf.isEmpty()) {
                                 return;
                             }
                             QPrinter printer(QPrinter::HighResolution);
                             printer.setOutputFormat(QPrinter::PdfFormat);
                             QTextDocument doc;
                             doc.setPlainText(QStringLiteral("a page"));
                             const PrintFileMark before = MarkPrintFile(printer, pdf);
                             TellPrintedFile(pdf, before, PrintDocumentPages(printer, doc), true,
                                             QStringLiteral("plot"), title);
                         }};
        };
        // A run on the user's external NEC program, which reads its deck and writes its listing
        // beside it: a file of the user's by either name stops the run before anything is
        // written, and he is told.
        s[OwnRoad::NecProgramFiles] = [this](const QString& root) {
            wire(root);
            const QString ext = root + QStringLiteral("/ext/");
            QDir().mkpath(ext);
            const QString program = ext + QStringLiteral("nec42-by-nec2c");
            EXPECT_TRUE(QFile::copy(
                QStringLiteral(TARVO_TEST_DATA) + QStringLiteral("/../extengine/nec42-by-nec2c"),
                program));
            QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
            cfg().ExtNEC4FileSpec = program;
            engineState().CurCEType = cetype::ExtNEC42;
            SetEngineFlagsAndFileNames();
            UpdateCalcEngPaths();
            return Scene{{ext + QStringLiteral("QX.NEC"), ext + QStringLiteral("NEC.OUT")}, [this] {
                             runOnce();
                             expectTold(QStringLiteral("is in the way of its files"));
                         }};
        };
        // The record written anew beside itself: a user's file by the new file's name stays,
        // and the record is kept on without it.
        s[OwnRoad::RecordRewrite] = [this](const QString& root) {
            wire(root);
            return Scene{{root + QStringLiteral("/OwnFiles.lst.new")}, [root] {
                             const QString own = root + QStringLiteral("/out/own.dat");
                             writeFile(own, "the program's");
                             RecordOwnFile(own);
                             PruneOwnFileRecord();
                             setOwnFileRecord(QString());
                             setOwnFileRecord(root + QStringLiteral("/OwnFiles.lst"));
                             EXPECT_TRUE(IsOwnFile(own));
                         }};
        };
        // The start's clean-up of the link folders killed sessions left: a user's entry at the
        // socket's name in a folder the program made, and one by a link folder's name, stay.
        s[OwnRoad::LinkFolders] = [this](const QString& root) {
            wire(root);
            const QString run = root + QStringLiteral("/run");
            const QString killed = run + QStringLiteral("/TarvoAutoQX-K1lled");
            EXPECT_TRUE(QDir().mkpath(killed));
            for (const QString& folder : {run, killed}) {
                EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
            }
            RecordOwnEntry(killed);
            return Scene{
                {killed + QStringLiteral("/link"), run + QStringLiteral("/TarvoAutoQX-Us3r01")},
                [run] {
                    const QByteArray was = qgetenv("XDG_RUNTIME_DIR");
                    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
                    {
                        AutoLinkServer link;
                        EXPECT_TRUE(link.start());
                    }
                    qputenv("XDG_RUNTIME_DIR", was);
                }};
        };
        // An instance's lock the program claimed as it made it: a user's entry at its name
        // stays, and the instance counts as running.
        s[OwnRoad::InstanceLock] = [this](const QString& root) {
            wire(root);
            cfg().TF7Path = startValues().folders.tempBase;
            const QString inst = InstanceFolderOf(4, false, false);
            MakeOwnFolder(inst);
            const QString lock = inst + QLatin1Char('/') + kInstanceLockName;
            ClaimOwnFile(lock);
            return Scene{{lock}, [] {
                             EXPECT_TRUE(InstanceRunning(4));
                             CleanAbandonedInstances(0);
                         }};
        };
        return s;
    }

    // Every road of the registry run with a user's entry of each kind under each name it could
    // touch, in folders carrying the program's mark when marked: the mark speaks for a folder,
    // never for a file in it.
    void runEveryRoad(bool marked) {
        auto cases = scenes();
        int n = 0;
        for (const OwnRoadInfo& road : ownRoads()) {
            SCOPED_TRACE(road.name.toStdString());
            const auto it = cases.find(road.road);
            if (it == cases.end()) {
                ADD_FAILURE() << "no planting case for the road \"" << road.name.toStdString()
                              << "\" (" << road.touches.toStdString() << ")";
                continue;
            }
            int asked = 0;
            for (const UserKind kind : testsupport::kUserKinds) {
                if (marked && (kind == UserKind::CopiedMark || kind == UserKind::OldMark)) {
                    continue;
                }
                SCOPED_TRACE(testsupport::userKindName(kind));
                const QString root = dir.filePath(QStringLiteral("r%1").arg(++n));
                const QString outside = root + QStringLiteral("/outside");
                lateKind = kind;
                lateOutside = outside + QStringLiteral("-swapped");
                const Scene scene = it->second(root);
                if (scene.notPlanted.contains(kind)) {
                    removeOwnEngineWiring(dialogs);
                    resetAll();
                    continue;
                }
                QMap<QString, QString> before;
                // Marks put here go again: some folders (the settings file's) are every test's.
                QStringList marks;
                const auto unmark = qScopeGuard([&marks] {
                    for (const QString& mark : marks) {
                        ::unlink(QFile::encodeName(mark).constData());
                    }
                });
                for (const QString& name : scene.names + scene.lateNames) {
                    const QString folder = QFileInfo(name).path();
                    const QString mark = folder + QLatin1Char('/') + QLatin1String(kOwnFolderMark);
                    // A folder with a mark of its own (an older version's) keeps it.
                    if (marked && QDir().mkpath(folder) && !QFileInfo::exists(mark)) {
                        EXPECT_TRUE(MarkOwnFolder(folder)) << folder.toStdString();
                        marks << mark;
                    }
                    if (scene.lateNames.contains(name)) {
                        // Planted alike beside it, to compare with what the run plants there.
                        testsupport::plantUserEntry(name + QStringLiteral(".like"), kind,
                                                    outside + QStringLiteral("-like"));
                        before[name] =
                            testsupport::lookAtEntry(name + QStringLiteral(".like"))
                                .replace(QStringLiteral("-like"), QStringLiteral("-swapped"))
                                .replace(QStringLiteral(".like"), QString());
                        continue;
                    }
                    testsupport::plantUserEntry(name, kind, outside);
                    before[name] = testsupport::lookAtEntry(name, scene.linkTargetMayChange);
                }
                resetOwnRoadAsks();
                scene.run();
                asked += ownRoadAsks(road.road);
                for (const QString& name : scene.names + scene.lateNames) {
                    EXPECT_EQ(
                        testsupport::lookAtEntry(name, scene.linkTargetMayChange).toStdString(),
                        before[name].toStdString())
                        << name.toStdString() << "\n"
                        << sessionLog().pendingLines.right(2000).toStdString();
                    unplant(name);
                }
                removeOwnEngineWiring(dialogs);
                resetAll();
            }
            if (!road.inEngine) {
                EXPECT_GT(asked, 0) << "the road never asked the module";
            }
        }
    }

    // The user was told, in a message box, what could not be done.
    void expectTold(const QString& text) const {
        const QString said = dialogs->messages().join('|');
        EXPECT_TRUE(said.contains(text)) << said.toStdString();
    }

    // The sweep setup takes file, the user declining to edit it when it holds no frequencies.
    void giveUpFreqFile(const QString& file) const {
        dialogs->answerMsgBox(mb::No);
        bool ok = true;
        bool edited = false;
        int32_t count = 0;
        TakeFreqSweepFile(file, ok, count, edited, false);
        EXPECT_FALSE(ok);
    }

    static void runOnce() {
        testsupport::Watchdog guard(QStringLiteral("a run"));
        runSourceDataAfresh();
    }

    // Puts the user's entry of this round's kind at name, in place of the program's file there,
    // while a road is at work.
    void plantLate(const QString& name) const {
        if (QFileInfo(name).isFile() && !QFileInfo(name).isSymLink()) {
            QFile::remove(name);
        }
        testsupport::plantUserEntry(name, lateKind, lateOutside);
    }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    UserKind lateKind = UserKind::Regular;
    QString lateOutside;
};

// A deck with bare line ends is read through a copy in the instance folder: a file of the user's
// by the copy's name stays, and the deck opens all the same, through a copy by another name that
// goes again, where it was called defective.
TEST_F(OwnRoads, ADeckOpensWhenAUsersFileHasItsCopysName) {
    int n = 0;
    for (const UserKind kind :
         {UserKind::Regular, UserKind::ReadOnly, UserKind::Fifo, UserKind::Link}) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        const QString root = dir.filePath(QStringLiteral("k%1").arg(++n));
        wire(root);
        const QString inst = root + QStringLiteral("/inst/");
        ASSERT_TRUE(MakeOwnFolder(inst));
        workFileNames().tempFilePath = inst + QStringLiteral("$NTEMP");
        const QString deck = root + QStringLiteral("/lf.nec");
        writeFile(deck,
                  "CM two wires\nCE\nGW 1 11 0 0 -5.1 0 0 5.1 .001\nGW 2 11 1 0 -5.1 1 0 5.1 .001\n"
                  "GE 0\nEX 0 1 6 0 1 0\nFR 0 1 0 0 14.2 0\nEN\n");
        const QString taken = inst + QStringLiteral("$NTEMP.NU");
        testsupport::plantUserEntry(taken, kind, root + QStringLiteral("/outside"));
        const QString before = testsupport::lookAtEntry(taken);
        bool failed = true;
        int32_t refresh = 0;
        int32_t prepare = 0;
        {
            testsupport::Watchdog guard(QStringLiteral("a deck's import"));
            ImportNecFile(deck, failed, refresh, prepare);
        }
        EXPECT_FALSE(failed) << dialogs->messages().join('|').toStdString();
        EXPECT_EQ(curDesc().DescRecord.NWires, 2);
        EXPECT_EQ(testsupport::lookAtEntry(taken).toStdString(), before.toStdString());
        EXPECT_EQ(QDir(inst).entryList({QStringLiteral("*.NU")}, QDir::AllEntries | QDir::System),
                  QStringList{QStringLiteral("$NTEMP.NU")});
        unplant(taken);
        removeOwnEngineWiring(dialogs);
        resetAll();
    }
}

TEST_F(OwnRoads, NoRoadTouchesAUsersFileOfAnyKind) {
    runEveryRoad(false);
}

// A folder the program made and marked may still get a file of the user's (he copies his own
// into the instance folder): no road takes it for the program's by the folder it lies in.
TEST_F(OwnRoads, NoRoadTouchesAUsersFileInAFolderCarryingTheMark) {
    runEveryRoad(true);
}

}  // namespace

namespace {

// A sweep takes away the numbered files an older sweep of the program wrote beyond its own steps,
// and says so also when it completes; a file of the user's under such a name, and a file the
// program wrote that the user made read-only since, stay, also when the sweep stops on that one.
TEST_F(OwnRoads, ASweepRemovesOnlyWhatAnOlderSweepWroteAndSaysSo) {
    wire(dir.filePath(QStringLiteral("sweeps")));
    const QString out = cfg().OF7Path;
    const auto pattern = [&out](int step) { return out + QStringLiteral("pp.P%1").arg(step); };
    setSweep(out, 4);
    runSweep();
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(QFileInfo::exists(pattern(step))) << step;
    }
    ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(pattern(15), UserKind::Regular, QString()));
    ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(pattern(7), UserKind::ReadOnly, QString()));
    const QString user15 = testsupport::lookAtEntry(pattern(15));
    const QString user7 = testsupport::lookAtEntry(pattern(7));

    dialogs->clear();
    setSweep(out, 2);
    runSweep();
    EXPECT_FALSE(QFileInfo::exists(pattern(3)));
    EXPECT_FALSE(QFileInfo::exists(pattern(4)));
    EXPECT_EQ(testsupport::lookAtEntry(pattern(15)), user15);
    EXPECT_EQ(testsupport::lookAtEntry(pattern(7)), user7);
    const QString said = dialogs->messages().join('|');
    EXPECT_TRUE(said.contains(QStringLiteral("Removed as an older sweep's: pp.P3 and pp.P4.")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("stopped"))) << said.toStdString();

    // The program's own pp.P2, made read-only: the sweep stops there and leaves it.
    ASSERT_EQ(::chmod(QFile::encodeName(pattern(2)).constData(), 0444), 0);
    const QString own2 = testsupport::lookAtEntry(pattern(2));
    dialogs->clear();
    setSweep(out, 3);
    runSweep();
    const QString stopped = dialogs->messages().join('|');
    EXPECT_TRUE(stopped.contains(QStringLiteral("stopped at step 2 of 3")))
        << stopped.toStdString();
    EXPECT_TRUE(stopped.contains(QStringLiteral("read-only"))) << stopped.toStdString();
    EXPECT_FALSE(stopped.contains(QStringLiteral("Removed as an older sweep's")))
        << stopped.toStdString();
    EXPECT_EQ(testsupport::lookAtEntry(pattern(2)), own2);
    EXPECT_EQ(testsupport::lookAtEntry(pattern(15)), user15);
    EXPECT_EQ(testsupport::lookAtEntry(pattern(7)), user7);

    // A sweep that ends with the session (a logout) cannot tell what it removed: the older
    // sweep's results stay.
    ASSERT_EQ(::chmod(QFile::encodeName(pattern(2)).constData(), 0644), 0);
    setSweep(out, 4);
    runSweep();
    ASSERT_TRUE(QFileInfo::exists(pattern(4)));
    const BoxWait before = boxWait();
    dialogs->clear();
    setSweep(out, 2);
    // The session ends while the sweep writes its first pattern file; nothing fails.
    setWriteFailurePrefix(pattern(1), [] {
        boxWait() = BoxWait::SessionEnd;
        return false;
    });
    runSweep();
    setWriteFailurePrefix(QString());
    boxWait() = before;
    EXPECT_TRUE(QFileInfo::exists(pattern(3)));
    EXPECT_TRUE(QFileInfo::exists(pattern(4)));
    EXPECT_FALSE(dialogs->messages().join('|').contains(QStringLiteral("Removed")))
        << dialogs->messages().join('|').toStdString();

    // A sweep stopped at its first step (a full disk) replaced nothing: every file of the older
    // sweep stays, its data file and its result files too.
    setSweep(out, 4);
    runSweep();
    const QString data = calcState().SweepDataFileName;
    ASSERT_TRUE(QFileInfo::exists(data));
    const QString lastZ = workFileNames().lastZPath;
    QStringList older;
    for (const QString& path : {pattern(1), pattern(3), pattern(4), data, lastZ}) {
        older << testsupport::lookAtEntry(path);
    }
    dialogs->clear();
    setSweep(out, 2);
    setWriteFailurePrefix(pattern(1));
    runSweep();
    setWriteFailurePrefix(QString());
    const QString full = dialogs->messages().join('|');
    EXPECT_TRUE(full.contains(QStringLiteral("stopped at step 1 of 2"))) << full.toStdString();
    EXPECT_FALSE(full.contains(QStringLiteral("Removed"))) << full.toStdString();
    QStringList after;
    for (const QString& path : {pattern(1), pattern(3), pattern(4), data, lastZ}) {
        after << testsupport::lookAtEntry(path);
    }
    EXPECT_EQ(after.join('\n').toStdString(), older.join('\n').toStdString());

    // A sweep's data file that has the name of a later sweep's step (pp.P9) is no pattern file
    // of an older sweep: it stays.
    setSweep(out, 2);
    calcState().SweepPlotFileName = out + QStringLiteral("qq");
    calcState().SweepDataFileName = pattern(9);
    runSweep();
    ASSERT_TRUE(QFileInfo::exists(pattern(9)));
    const QString data9 = testsupport::lookAtEntry(pattern(9));
    dialogs->clear();
    setSweep(out, 2);
    runSweep();
    EXPECT_EQ(testsupport::lookAtEntry(pattern(9)), data9);
    EXPECT_FALSE(dialogs->messages().join('|').contains(QStringLiteral("pp.P9")))
        << dialogs->messages().join('|').toStdString();

    // A data file named as a result file stays the data file its steps wrote: the result file is
    // not written over it, and the box says so.
    for (const QString& name : {workFileNames().lastZPath, workFileNames().lastZSortedPath,
                                workFileNames().lastZBase + QStringLiteral("_src1.s1p")}) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(name);
        dialogs->clear();
        setSweep(out, 2);
        calcState().SweepDataFileName = name;
        runSweep();
        EXPECT_TRUE(IsOwnFileOf(name, OwnFileKind::SweepData));
        const QString notWritten = dialogs->messages().join('|');
        EXPECT_TRUE(notWritten.contains(QStringLiteral("Not written: ") +
                                        QFileInfo(name).fileName() +
                                        QStringLiteral(" (not written by the program as")))
            << notWritten.toStdString();
        QFile::remove(name);
    }
}

// A sweep whose own box is up when the session's end comes is told at the next start by what that
// box said: why it stopped and what its files hold, not a list of every name it could write.
TEST_F(OwnRoads, ASweepsBoxTheSessionsEndClosedIsToldByItsNews) {
    wire(dir.filePath(QStringLiteral("givenup")));
    const QString out = cfg().OF7Path;
    setSweep(out, 3);
    setWriteFailurePrefix(out + QStringLiteral("sweep.txt"));
    // The end comes while the first box is up.
    dialogs.reset();
    dialogs.reset(new TheEndComesWhileABoxIsUp);
    const auto userAgain = qScopeGuard([] { boxWait() = BoxWait::User; });
    runSweep();
    ASSERT_EQ(boxWait(), BoxWait::SessionEnd) << "no box came";
    const QStringList notes = notesForTheNextStart();
    ASSERT_EQ(notes.size(), 1) << notes.join('|').toStdString();
    for (const char* news : {"closed unread", "stopped at step 1 of 3", "No space left on device",
                             "the result files are left as they were"}) {
        EXPECT_TRUE(notes[0].contains(QLatin1String(news))) << news << "\n"
                                                            << notes[0].toStdString();
    }
    EXPECT_FALSE(notes[0].contains(QStringLiteral("hold only the steps it calculated")))
        << notes[0].toStdString();
}

// The box that says why a sweep is not run (a file of the user's at a pattern file's name, which
// it leaves), closed unread by the session's end, is told at the next start.
TEST_F(OwnRoads, ASweepNotRunIsToldWhenTheSessionsEndClosedItsBox) {
    struct Case {
        const char* name;
        bool readOnly;  // the user's pp.P2: read-only (a notice) or plain (a question)
        const char* said;
    };
    const Case cases[] = {
        {"a notice: the file is read-only", true, "The file is read-only"},
        {"a question: write it over?", false, "Write the sweep's file over it?"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire(dir.filePath(QStringLiteral("notrun%1").arg(++n)));
        const QString out = cfg().OF7Path;
        setSweep(out, 3);
        const QString users = out + QStringLiteral("pp.P2");
        writeFile(users, "the user's own");
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(users, QFileDevice::ReadOwner));
        }
        dialogs.reset();
        dialogs.reset(new TheEndComesWhileABoxIsUp);
        const auto userAgain = qScopeGuard([] { boxWait() = BoxWait::User; });
        {
            testsupport::Watchdog guard(QStringLiteral("Freq Swp"));
            MMOut o;
            RunMM(111, 0, o, false, VVariant::null(), false, 0);
        }
        ASSERT_EQ(boxWait(), BoxWait::SessionEnd) << "no box came";
        const QStringList notes = notesForTheNextStart();
        ASSERT_EQ(notes.size(), 1) << notes.join('|').toStdString();
        for (const char* news : {"was not run", "closed unread", "pp.P2", c.said}) {
            EXPECT_TRUE(notes[0].contains(QLatin1String(news))) << news << "\n"
                                                                << notes[0].toStdString();
        }
        EXPECT_EQ(readFile(users), QByteArray("the user's own"));
        boxWait() = BoxWait::User;
        QStringList told;
        for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
            told << w.id;
        }
        ForgetKeptWork(told);
    }
}

// A step that fails takes out of the data file only what it added itself: a line the user adds
// while the step runs stays, and the box does not say otherwise nor counts that file among those
// holding the steps done; a step the disk stopped is cut back to the file the step before left,
// a first step's data file goes. The pattern file the failed step wrote goes, named as that
// step's.
TEST_F(OwnRoads, AFailedStepCutsOnlyItsOwnLinesFromTheDataFile) {
    struct Case {
        const char* what;
        const char* failing;  // the file whose write at step 3 fails or lets the user in
        bool userAdds;
        bool failWrite;
        const char* said;
        const char* held;
        int32_t step = 3;  // the step that fails, the last
        // An older sweep of three steps in the folder: what the box says of its files.
        const char* older = nullptr;
        // The new sweep's pattern files under another name than the older sweep's: its failed
        // first step replaced nothing of that sweep, whose files all stay.
        const char* base = "pp";
        // The failing write is the second to the file: the first step has begun its data file.
        bool begun = false;
    };
    const Case cases[] = {
        {"the user adds a line while the step writes its pattern file", "pp.P3", true, false,
         "was left as it is",
         "pp.P1 to pp.P2, LastZ.txt, LastZ_sorted.txt and LastZ_src1.s1p hold the 2 steps"},
        {"the disk is full when the step adds to the data file", "sweep.txt", false, true,
         "No space left on device",
         "pp.P1 to pp.P2, sweep.txt, LastZ.txt, LastZ_sorted.txt and LastZ_src1.s1p hold the 2 "
         "steps"},
        // Its pattern file took the older sweep's first one's place.
        {"the first step's data fails beside an older sweep", "sweep.txt", false, true,
         "No space left on device",
         "No step was calculated; the result files are left as they were", 1,
         "Removed as an older sweep's: pp.P2 and pp.P3."},
        {"the first step's data fails beside an older sweep of other pattern files", "sweep.txt",
         false, true, "No space left on device",
         "No step was calculated; the result files are left as they were", 1, "", "qq"},
        {"the first step's data fails once begun", "sweep.txt", false, true,
         "No space left on device", "No step was calculated", 1, nullptr, "pp", true},
    };
    const QByteArray note = "USER NOTE: my own remark\r\n";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wire(dir.filePath(QStringLiteral("cut%1").arg(++n)));
        const QString out = cfg().OF7Path;
        if (c.older != nullptr) {
            setSweep(out, 3);
            runSweep();
            ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("pp.P3")));
        }
        const QByteArray lastZ = readFile(workFileNames().lastZPath);
        setSweep(out, 3);
        calcState().SweepPlotFileName = out + QLatin1String(c.base);
        const QString data = calcState().SweepDataFileName;
        qint64 before = -1;
        int writes = 0;
        setWriteFailurePrefix(out + QLatin1String(c.failing), [&] {
            if (calcState().SweepStep != c.step || (c.begun && ++writes < 2)) {
                return false;
            }
            if (before < 0) {
                before = QFileInfo(data).size();
                if (c.userAdds) {
                    QFile f(data);
                    EXPECT_TRUE(f.open(QIODevice::Append));
                    f.write(note);
                }
            }
            return c.failWrite;
        });
        dialogs->clear();
        runSweep();
        setWriteFailurePrefix(QString());
        const QString said = dialogs->messages().join('|');
        EXPECT_TRUE(said.contains(QStringLiteral("stopped at step %1 of 3").arg(c.step)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.held))) << said.toStdString();
        EXPECT_TRUE(
            said.contains(QStringLiteral("Removed as the pattern file of the step that failed: "
                                         "%1.P%2.")
                              .arg(QLatin1String(c.base))
                              .arg(c.step)))
            << said.toStdString();
        if (c.older == nullptr || *c.older == 0) {
            EXPECT_FALSE(said.contains(QStringLiteral("older sweep's"))) << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(QLatin1String(c.older))) << said.toStdString();
        }
        // No pattern file of either sweep is left to be taken for the other's; an older sweep
        // of other names keeps all its files.
        for (int32_t step = c.step; step <= 3; ++step) {
            EXPECT_FALSE(QFileInfo::exists(
                out + QStringLiteral("%1.P%2").arg(QLatin1String(c.base)).arg(step)))
                << step;
        }
        if (c.base != QLatin1String("pp")) {
            for (int32_t step = 1; step <= 3; ++step) {
                EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("pp.P%1").arg(step))) << step;
            }
        }
        // Results of the last sweep that calculated anything stay where none was calculated.
        if (c.base != QLatin1String("pp") || c.step == 1) {
            EXPECT_EQ(readFile(workFileNames().lastZPath), lastZ);
        }
        ASSERT_GT(before, 0);
        // The first step begins the data file: what it wrote is the broken step alone. One it
        // failed to begin (a full disk) is still the older sweep's, and stays as it was.
        if (c.step == 1) {
            EXPECT_EQ(QFileInfo::exists(data), !c.begun) << readFile(data).left(300).toStdString();
            EXPECT_EQ(QFileInfo(data).size(), c.begun ? 0 : before);
            EXPECT_EQ(said.contains(QStringLiteral(
                          "Removed as the data file of the step that failed: sweep.txt.")),
                      c.begun)
                << said.toStdString();
            removeOwnEngineWiring(dialogs);
            resetAll();
            continue;
        }
        const QByteArray text = readFile(data);
        EXPECT_EQ(text.size(), before + (c.userAdds ? note.size() : 0));
        EXPECT_EQ(text.endsWith(note), c.userAdds) << text.right(200).toStdString();
        // Cut back, it is the data file the next sweep writes anew without asking.
        EXPECT_EQ(IsOwnFileOf(data, OwnFileKind::SweepData), !c.userAdds);
        removeOwnEngineWiring(dialogs);
        resetAll();
    }
}

// A step that fails loses nothing the user kept: the pattern or first data file it wrote where
// he agreed to give up his own file stays, said so; a data file gone since the step before is not
// begun again to hold the later steps only, headless: the sweep stops and says it is gone.
TEST_F(OwnRoads, AFailedStepKeepsWhatTheUserTradedAndBeginsNoDataFileAgain) {
    struct Case {
        const char* what;
        bool hisPatternAtStep3;
        bool removeData;  // as step 3 writes its pattern file, else its data fails (full disk)
        const char* said;
        bool hisData = false;  // his data file, agreed to: the disk full at the first step's data
    };
    const Case cases[] = {
        {"his agreed pattern file, the disk full at the data", true, false,
         "pp.P3 holds the pattern of the step that failed, in the place of the file you agreed "
         "to have written over."},
        {"the data file removed before step 3", false, true,
         "it is gone since the sweep's step 2 wrote it"},
        // The step could not begin the data file: his stays as it was, and nothing says it holds
        // the step's data.
        {"his agreed data file, the disk full at the first step's data", false, false,
         "No space left on device", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wire(dir.filePath(QStringLiteral("traded%1").arg(++n)));
        const QString out = cfg().OF7Path;
        const QString his = out + QStringLiteral("pp.P3");
        if (c.hisPatternAtStep3) {
            writeFile(his, "his own pattern");
        }
        setSweep(out, 3);
        const QString data = calcState().SweepDataFileName;
        const int32_t failing = c.hisData ? 1 : 3;
        if (c.hisData) {
            writeFile(data, "his own data");
        }
        if (c.removeData) {
            setWriteFailurePrefix(his, [&data] {
                QFile::remove(data);
                return false;
            });
        } else {
            setWriteFailurePrefix(data, [failing] { return calcState().SweepStep == failing; });
        }
        dialogs->clear();
        dialogs->answerMsgBox(mb::Yes);  // write over his file
        {
            testsupport::Watchdog guard(QStringLiteral("FF Plot of a sweep"));
            MM(111);
        }
        setWriteFailurePrefix(QString());
        const QString said = dialogs->messages().join('|');
        EXPECT_TRUE(said.contains(QStringLiteral("stopped at step %1 of 3").arg(failing)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        if (c.hisData) {
            EXPECT_EQ(readFile(data), QByteArray("his own data")) << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("holds the data of the step that failed")))
                << said.toStdString();
            EXPECT_FALSE(IsOwnFileOf(data, OwnFileKind::SweepData));
        } else if (c.hisPatternAtStep3) {
            ASSERT_TRUE(QFileInfo::exists(his)) << said.toStdString();
            EXPECT_NE(readFile(his), QByteArray("his own pattern"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(data)) << readFile(data).left(300).toStdString();
        }
        removeOwnEngineWiring(dialogs);
        resetAll();
    }
}

// While the user is asked whether to stop a sweep (Escape in its window), the sweep waits for
// his answer: the step whose engine ends meanwhile is not taken and no step is begun. No goes on
// where it was, Yes cancels it there, and the session's end ends it there too. A box the end
// shows for its files (a user's file at a result file's name) begins with the cancel.
TEST_F(OwnRoads, ASweepWaitsForTheAnswerWhetherToStopIt) {
    struct Case {
        const char* what;
        int answer;
        bool sessionEnds;
    };
    const Case cases[] = {
        {"No", mb::No, false},
        {"Yes", mb::Yes, false},
        {"the session ends", mb::No, true},
    };
    const int steps = 8;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wire(dir.filePath(QStringLiteral("ask%1").arg(++n)));
        dialogs.reset();
        auto owned = std::make_unique<AskingDialogPort>();
        AskingDialogPort* port = owned.get();
        dialogs = std::move(owned);
        const QString out = cfg().OF7Path;
        const auto patternFiles = [&out] {
            return QDir(out).entryList({QStringLiteral("pp.P*")}, QDir::Files).size();
        };
        setSweep(out, steps);
        writeFile(workFileNames().lastZSortedPath, "his own table");
        port->answerMsgBox(c.answer);
        qsizetype atQuestion = -1;
        qsizetype underQuestion = -1;
        port->whileAsked = [&] {
            frmCalcProgress* w = progressWindow();
            ASSERT_NE(w, nullptr);
            const int32_t engine = w->progress().engineHandle();
            ASSERT_NE(engine, 0);
            atQuestion = patternFiles();
            while (!testsupport::processEnded(engine)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            // Long enough for the window to have seen it end many times over (it looks every
            // 10 ms, and is woken by the end).
            for (QDeadlineTimer settle(300); !settle.hasExpired();) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            underQuestion = patternFiles();
            if (c.sessionEnds) {
                w->endNow();
            }
        };
        // Escape once the second step's pattern file is there.
        QTimer escape;
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (QFileInfo::exists(out + QStringLiteral("pp.P2")) && progressWindow() != nullptr) {
                escape.stop();
                progressWindow()->reject();
            }
        });
        escape.start(5);
        runSweep();
        ASSERT_GE(atQuestion, 2) << dialogs->messages().join('|').toStdString();
        ASSERT_LT(atQuestion, steps) << "the sweep ended before the question";
        EXPECT_EQ(underQuestion, atQuestion);
        const SweepEnd& end = lastSweepEnd();
        const QString said = dialogs->messages().join('|');
        if (c.answer == mb::No && !c.sessionEnds) {
            EXPECT_FALSE(end.cancelled);
            EXPECT_EQ(end.stepsDone, steps);
            EXPECT_EQ(patternFiles(), steps);
            EXPECT_FALSE(said.contains(QStringLiteral("cancelled"))) << said.toStdString();
        } else {
            EXPECT_TRUE(end.cancelled);
            // Yes may still take the step whose engine had ended; the session's end does not.
            EXPECT_GE(end.stepsDone, atQuestion);
            EXPECT_LE(end.stepsDone, c.sessionEnds ? atQuestion : atQuestion + 1);
            EXPECT_EQ(patternFiles(), end.stepsDone);
            EXPECT_TRUE(said.contains(QStringLiteral("The frequency sweep was cancelled at step "
                                                     "%1 of %2.\r\npp.P1 to pp.P%3, sweep.txt, "
                                                     "LastZ.txt and LastZ_src1.s1p hold the %3 "
                                                     "steps calculated before it.")
                                          .arg(end.stepsDone + 1)
                                          .arg(steps)
                                          .arg(end.stepsDone)))
                << said.toStdString();
        }
        EXPECT_TRUE(said.contains(QStringLiteral("Not written: LastZ_sorted.txt")))
            << said.toStdString();
        EXPECT_EQ(readFile(workFileNames().lastZSortedPath), QByteArray("his own table"));
        removeOwnEngineWiring(dialogs);
        resetAll();
    }
}

// What the program wrote under names the user gave (a sweep's pattern and data files, a print's
// pages) is his, also when he named it in the program's instance folder: the folder's clean-up at
// the end keeps it, and the folder with it, and the log says why.
TEST_F(OwnRoads, WhatTheUserNamedIntoTheInstanceFolderStaysAtTheEnd) {
    wire(dir.filePath(QStringLiteral("inst")));
    cfg().TF7Path = startValues().folders.tempBase;
    startValues().instanceNumber = 3;
    const QString inst = InstanceFolderOf(3, false, false);
    ASSERT_TRUE(MakeOwnFolder(inst));
    setSweep(inst + QLatin1Char('/'), 2);
    runSweep();
    const QString title = QStringLiteral("Printed Plot");
    const QString printed = inst + QStringLiteral("/plot.pdf");
    {
        QString pdf;
        ASSERT_TRUE(ChoosePrintFile(printed, true, title, pdf));
        ASSERT_EQ(pdf.toStdString(), printed.toStdString());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("a page"));
        const PrintFileMark before = MarkPrintFile(printer, pdf);
        ASSERT_TRUE(TellPrintedFile(pdf, before, PrintDocumentPages(printer, doc), true,
                                    QStringLiteral("plot"), title));
    }
    const QStringList outputs{inst + QStringLiteral("/pp.P1"), inst + QStringLiteral("/pp.P2"),
                              inst + QStringLiteral("/sweep.txt"), printed};
    QStringList before;
    for (const QString& path : outputs) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        before << testsupport::lookAtEntry(path);
    }
    CleanInstanceFolder(3, 0, true);
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(testsupport::lookAtEntry(outputs[i]).toStdString(), before[i].toStdString());
    }
    const QString log = sessionLog().pendingLines;
    EXPECT_TRUE(log.contains(inst + QStringLiteral(" stays: it holds files of the user's")))
        << log.right(2000).toStdString();
}

// A sweep's folder reached through a link (another name for Pattern Plots than the earlier
// sweep's) is the same folder: the files the program wrote there are its own, asked about by
// nobody, and those of the longer earlier sweep go; the user's entries under later names, one a
// link where the record names a file of the program's, stay.
TEST_F(OwnRoads, ASweepThroughALinkToItsFolderKnowsTheFilesItWroteThere) {
    const QString root = dir.filePath(QStringLiteral("linked"));
    wire(root);
    const QString out = cfg().OF7Path;
    const QString link = root + QStringLiteral("/outlink/");
    ASSERT_TRUE(QFile::link(QDir::cleanPath(out), QDir::cleanPath(link)));
    const auto pattern = [](const QString& folder, int step) {
        return folder + QStringLiteral("pp.P%1").arg(step);
    };
    setSweep(out, 4);
    runSweep();
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(QFileInfo::exists(pattern(out, step))) << step;
    }
    // pp.P4, the program's, becomes a link of the user's to pp.P3, also the program's.
    ASSERT_EQ(::unlink(QFile::encodeName(pattern(out, 4)).constData()), 0);
    ASSERT_TRUE(QFile::link(pattern(out, 3), pattern(out, 4)));
    QStringList planted{pattern(out, 4)};
    int step = 5;
    for (const UserKind kind : testsupport::kUserKinds) {
        planted << pattern(out, step++);
        ASSERT_NO_FATAL_FAILURE(
            testsupport::plantUserEntry(planted.back(), kind, root + QStringLiteral("/outside")));
    }
    // pp.P3, where the link leads, goes as the program's own: the link itself stays as it was.
    const auto look = [&planted](qsizetype i) {
        return testsupport::lookAtEntry(planted[i], i == 0).toStdString();
    };
    std::vector<std::string> before;
    for (qsizetype i = 0; i < planted.size(); ++i) {
        before.push_back(look(i));
    }

    dialogs->clear();
    setSweep(link, 2);
    {
        testsupport::Watchdog guard(QStringLiteral("FF Plot of a sweep through a link"));
        MM(111);
    }
    const QString said = dialogs->messages().join('|');
    EXPECT_FALSE(said.contains(QStringLiteral("not written by Tarvo"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Removed as an older sweep's: pp.P3.")))
        << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pattern(out, 3)));
    EXPECT_TRUE(QFileInfo::exists(pattern(out, 2)));
    for (qsizetype i = 0; i < planted.size(); ++i) {
        EXPECT_EQ(look(i), before[size_t(i)]) << planted[i].toStdString();
    }
}

// A folder's mark speaks for the program's own folders only: in a folder of the user's that holds
// one (copied with a folder of the program's, or planted), a sweep still removes only the files
// on its record, and the user's files under its names stay.
TEST_F(OwnRoads, AMarkInTheUsersFolderDoesNotMakeHisFilesASweeps) {
    wire(dir.filePath(QStringLiteral("marked")));
    const QString out = cfg().OF7Path;
    writeFile(out + QLatin1String(kOwnFolderMark), QByteArray());
    QStringList planted;
    for (const char* name : {"pp.P3", "pp.P15", "LastZ_src4.s1p"}) {
        planted << out + QLatin1String(name);
        ASSERT_NO_FATAL_FAILURE(
            testsupport::plantUserEntry(planted.back(), UserKind::Regular, QString()));
    }
    QStringList before;
    for (const QString& path : planted) {
        before << testsupport::lookAtEntry(path);
    }
    setSweep(out, 2);
    runSweep();
    for (qsizetype i = 0; i < planted.size(); ++i) {
        EXPECT_EQ(testsupport::lookAtEntry(planted[i]).toStdString(), before[i].toStdString())
            << planted[i].toStdString();
    }
    EXPECT_FALSE(dialogs->messages().join('|').contains(QStringLiteral("older sweep")))
        << dialogs->messages().join('|').toStdString();
}

// A special options file reached through a link that leads nowhere now (a drive not there) is
// neither made where the link leads nor put in the link's place.
TEST_F(OwnRoads, NoSpecialOptionsFileIsMadeThroughALinkLeadingNowhere) {
    wire(dir.filePath(QStringLiteral("ini")));
    const QString ini = dir.filePath(QStringLiteral("ini/docs/TARVO.INI"));
    const QString nowhere = dir.filePath(QStringLiteral("ini/gone/TARVO.INI"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ini).path()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(nowhere).path()));
    ASSERT_TRUE(QFile::link(nowhere, ini));
    startValues().IniFilePath = ini;
    EnsureIniFile();
    EXPECT_EQ(QFile::symLinkTarget(ini), nowhere);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// A log the start cannot open (here a file of the user's stands where its folder would be) leaves
// the session without a log: the user is told so, and its lines go to the standard error instead
// of piling up unseen in memory.
TEST_F(OwnRoads, ALogTheStartCannotOpenIsTold) {
    wire(dir.path());
    const QString blocking = dir.filePath(QStringLiteral("blocking"));
    writeFile(blocking, "the user's file");
    sessionLog().folder = blocking + QLatin1Char('/');
    OpenSessionLogAtStart();
    LogLine(QStringLiteral("a line of the session"));
    expectTold(QStringLiteral("keeps no log"));
    expectTold(blocking + QStringLiteral("/LastRun.log"));
    EXPECT_FALSE(sessionLog().pendingLines.contains(QStringLiteral("a line of the session")));
}

// A frequency file the sweep setup made for a name with nothing there goes again when the user
// gives it up as the program made it; once he has typed into it, it stays.
TEST_F(OwnRoads, AGivenUpFrequencyFileGoesOnlyAsTheProgramMadeIt) {
    wire(dir.filePath(QStringLiteral("freqs")));
    struct Typing : SwappingSweepPort {
        QByteArray typed;
        void editFileModal(const QString& path) override {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(typed);
        }
    };
    for (const QByteArray& typed : {QByteArray(), QByteArray("no frequency here\n")}) {
        SCOPED_TRACE(typed.toStdString());
        Typing port;
        port.typed = typed;
        const QString file = cfg().OF7Path + QStringLiteral("freqs.txt");
        giveUpFreqFile(file);
        EXPECT_EQ(QFileInfo::exists(file), !typed.isEmpty());
        QFile::remove(file);
    }
}

}  // namespace

namespace {

// The copy to a new default folder replaces only the copies it made itself on an earlier try; a
// file of the user's by a name it copies stays, and the copy names it.
TEST_F(OwnRoads, ACopyToANewFolderReplacesOnlyItsOwnCopies) {
    wire(dir.filePath(QStringLiteral("copy")));
    const QString from = dir.filePath(QStringLiteral("copy/old/"));
    const QString to = dir.filePath(QStringLiteral("copy/new/"));
    QDir().mkpath(from);
    writeFile(from + QStringLiteral("a.QX"), "a, first");
    bool failed = false;
    QStringList kept;
    CopyFolderTree(from, to, failed, &kept);
    ASSERT_FALSE(failed);

    writeFile(from + QStringLiteral("a.QX"), "a, changed since");
    writeFile(from + QStringLiteral("b.QX"), "b of the old folder");
    writeFile(to + QStringLiteral("b.QX"), "b of the user's");
    CopyFolderTree(from, to, failed, &kept);
    EXPECT_TRUE(failed);
    EXPECT_EQ(kept, QStringList{to + QStringLiteral("b.QX")});
    QFile a(to + QStringLiteral("a.QX"));
    QFile b(to + QStringLiteral("b.QX"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "a, changed since");
    EXPECT_EQ(b.readAll(), "b of the user's");
}

// Notes the user chose to let go on Save As, that cannot go (read-only, or a link to notes kept
// elsewhere), stay and the user is told; notes to carry are not copied over a link.
TEST_F(OwnRoads, NotesThatCannotBeReplacedOnSaveAsAreToldAndLeft) {
    wire(dir.filePath(QStringLiteral("notes")));
    const QString descs = dir.filePath(QStringLiteral("notes/Ant/"));
    QDir().mkpath(descs);
    writeFile(descs + QStringLiteral("Cur.txt"), "the current notes");
    ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(
        descs + QStringLiteral("D1.txt"), UserKind::Link, descs + QStringLiteral("elsewhere")));
    ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(descs + QStringLiteral("D2.txt"),
                                                        UserKind::ReadOnly, QString()));
    const QString d1 = testsupport::lookAtEntry(descs + QStringLiteral("D1.txt"));
    const QString d2 = testsupport::lookAtEntry(descs + QStringLiteral("D2.txt"));
    for (const char* from : {"Cur", "Bare"}) {
        SetDescFileName(descs + QLatin1String(from) + QStringLiteral(".QX"));
        dialogs->answerFile({descs + (QLatin1String(from) == "Cur" ? QStringLiteral("D1.QX")
                                                                   : QStringLiteral("D2.QX"))});
        dialogs->answerNotesAction(mb::Yes);
        bool cancelled = false;
        bool failed = false;
        SaveDescriptionFileAs(cancelled, failed);
        EXPECT_FALSE(failed);
    }
    EXPECT_EQ(testsupport::lookAtEntry(descs + QStringLiteral("D1.txt")), d1);
    EXPECT_EQ(testsupport::lookAtEntry(descs + QStringLiteral("D2.txt")), d2);
    const QString said = dialogs->messages().join('|');
    EXPECT_TRUE(said.contains(QStringLiteral("not copied to ") + descs +
                              QStringLiteral("D1.txt (The name is a symbolic link)")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(descs + QStringLiteral("D2.txt is left as it is (read-only)")))
        << said.toStdString();
}

}  // namespace

namespace {

// The notes Save As carries to a deck are the program's working file in the instance folder:
// they go with the folder at the session's end instead of staying from session to session.
TEST_F(OwnRoads, ADecksNotesCarriedOnSaveAsGoWithTheInstanceFolder) {
    const QString root = dir.filePath(QStringLiteral("decknotes"));
    wire(root);
    const QString inst = root + QStringLiteral("/inst");
    ASSERT_TRUE(MakeOwnFolder(inst));
    workFileNames().tempFilePath = inst + QStringLiteral("/$NTEMP");
    const QString descs = root + QStringLiteral("/Ant/");
    QDir().mkpath(descs);
    writeFile(descs + QStringLiteral("Cur.txt"), "the current notes");
    SetDescFileName(descs + QStringLiteral("Cur.QX"));
    dialogs->answerFile({descs + QStringLiteral("D1.NEC")});
    dialogs->answerNotesAction(mb::Yes);
    bool cancelled = false;
    bool failed = false;
    SaveDescriptionFileAs(cancelled, failed);
    ASSERT_FALSE(failed);
    const QString notes = inst + QStringLiteral("/$NTEMP_D1.txt");
    ASSERT_TRUE(QFileInfo(notes).isFile());
    EXPECT_TRUE(IsOwnFile(notes));
    RemoveOwnFolder(OwnRoad::InstanceFolder, inst);
    EXPECT_FALSE(QFileInfo::exists(inst)) << QDir(inst).entryList().join(' ').toStdString();
}

// A description kept aside takes a number whose notes' name is free too: a notes file already
// there (the user's, or one an earlier kept description left) would open as its notes. An
// emptied LAST.QX holds no description to keep.
TEST_F(OwnRoads, AKeptDescriptionTakesANumberFreeForItsNotesToo) {
    // A umask that leaves others reading, as most users have.
    const mode_t umaskBefore = ::umask(022);
    const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    const QString root = dir.filePath(QStringLiteral("kept"));
    const QString descs = wireWithDescriptions(root);
    writeFile(descs + QStringLiteral("Mine.txt"), "my notes");
    const QString kept = KeptWorkFolder() + QStringLiteral("/UnsavedDescription_");
    writeFile(kept + QStringLiteral("1.txt"), "the user's own notes");
    const QString users = testsupport::lookAtEntry(kept + QStringLiteral("1.txt"));
    const QString last = LastDescFilePath();
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };

    // LAST.QX a link leading nowhere: this session's description is kept aside with its notes.
    ASSERT_EQ(::symlink("/nonexistent/place", QFile::encodeName(last).constData()), 0);
    bool failed = true;
    dispatchServices().SaveLastDescription(failed, false);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral("1.QX")));
    EXPECT_TRUE(QFileInfo::exists(kept + QStringLiteral("2.QX")));
    EXPECT_EQ(read(kept + QStringLiteral("2.txt")), "my notes");

    // LAST.QX written over while this session ran: what was there is kept under the next number
    // whose notes' name is free.
    ASSERT_EQ(::unlink(QFile::encodeName(last).constData()), 0);
    writeFile(kept + QStringLiteral("3.txt"), "another kept description's notes");
    writeFile(last, "as this session found it");
    NoteLastDescFile(last);
    writeFile(last, "written by another Tarvo");
    dispatchServices().SaveLastDescription(failed, false);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral("3.QX")));
    EXPECT_EQ(read(kept + QStringLiteral("4.QX")), "written by another Tarvo");
    // Files the user is to open get the mode LAST.QX has, as the umask gives it.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const int usual = 0644;
    EXPECT_EQ(modeOf(last), usual);
    for (const char* made : {"2.QX", "2.txt", "4.QX"}) {
        EXPECT_EQ(modeOf(kept + QLatin1String(made)), usual) << made;
    }

    // An emptied LAST.QX: nothing is kept.
    const auto keptNow = [] {
        return QDir(KeptWorkFolder())
            .entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files)
            .size();
    };
    const qsizetype keptBefore = keptNow();
    NoteLastDescFile(last);
    writeFile(last, QByteArray());
    dispatchServices().SaveLastDescription(failed, false);
    EXPECT_FALSE(failed);
    EXPECT_EQ(keptNow(), keptBefore);
    EXPECT_EQ(testsupport::lookAtEntry(kept + QStringLiteral("1.txt")), users);
}

// Another program holding LAST.QX's folder past the wait (a stopped instance at its own write):
// LAST.QX is written without the lock, and the description is kept in a file of its own too, told
// at the next start, should the holder write LAST.QX over it once it goes on.
TEST_F(OwnRoads, ALastQxWrittenWithoutItsLockIsKeptAsideToo) {
    if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty()) {
        GTEST_SKIP() << "flock is missing";
    }
    const QString root = dir.filePath(QStringLiteral("unlocked"));
    const QString descs = wireWithDescriptions(root);
    const QString last = LastDescFilePath();
    NoteLastDescFile(last);
    QProcess holder;
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("-x"), QFileInfo(last).path(), QStringLiteral("-c"),
                  QStringLiteral("echo held; sleep 60")});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    const auto endHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished(30000);
    });
    bool failed = true;
    {
        testsupport::Watchdog guard(QStringLiteral("LAST.QX beside a lock held for long"));
        dispatchServices().SaveLastDescription(failed, false);
    }
    EXPECT_FALSE(failed);
    EXPECT_TRUE(QFileInfo(last).isFile());
    const QStringList kept =
        QDir(KeptWorkFolder()).entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(KeptWorkFolder() + QLatin1Char('/') + kept.first()),
              DescriptionFileContent());
    const QList<KeptWork> untold = UntoldKeptWork(KeptOf::EndedSessionsAndThis);
    EXPECT_TRUE(std::any_of(untold.begin(), untold.end(), [&](const KeptWork& w) {
        return QFileInfo(w.path).fileName() == kept.first();
    }));
}

// A box inside the exit's lock on LAST.QX's folder (the settings store's failure, as the kept copy
// of another's LAST.QX is recorded) lets the lock go; another exit that writes LAST.QX while it is
// up has its description kept as well before this one's takes its place.
TEST_F(OwnRoads, ABoxInTheExitsLockKeepsWhatAnotherExitWroteMeanwhile) {
    const QString store = settingsSavedOnce(dir.filePath(QStringLiteral("boxinlock")));
    const QString descs = dir.filePath(QStringLiteral("boxinlock/Ant/"));
    QDir().mkpath(descs);
    SetCfgValue(QStringLiteral("EN7Path"), VVariant(descs), settype::Text);
    SetDescFileName(descs + QStringLiteral("Mine.QX"));
    const QString last = LastDescFilePath();
    QDir().mkpath(QFileInfo(last).path());
    NoteLastDescFile(last);
    // The first other exit wrote LAST.QX before this one's exit began.
    writeFile(last, QByteArray("B's description"));
    // The second writes it while this exit's box is up.
    class AnotherExitsWhileABoxIsUp : public ScriptedDialogPort {
    public:
        explicit AnotherExitsWhileABoxIsUp(QString last) : m_last(std::move(last)) {}
        int msgBox(const QString& prompt, int style, const QString& title) override {
            if (!m_written) {
                m_written = true;
                QFile f(m_last);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("C's description");
            }
            return ScriptedDialogPort::msgBox(prompt, style, title);
        }
        bool m_written = false;

    private:
        QString m_last;
    };
    dialogs.reset();
    auto* port = new AnotherExitsWhileABoxIsUp(last);
    dialogs.reset(port);
    ASSERT_TRUE(QFile::setPermissions(store, QFileDevice::ReadOwner));
    const auto writable = qScopeGuard([&store] {
        QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    bool failed = true;
    {
        testsupport::Watchdog guard(QStringLiteral("LAST.QX with a box in its lock"));
        dispatchServices().SaveLastDescription(failed, false);
    }
    ASSERT_TRUE(port->m_written) << "no box came inside the lock";
    EXPECT_FALSE(failed);
    EXPECT_TRUE(FileHoldsDescriptionAtHand(readFile(last)));
    QStringList held;
    for (const QString& name :
         QDir(KeptWorkFolder())
             .entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files, QDir::Name)) {
        held << QString::fromLatin1(readFile(KeptWorkFolder() + QLatin1Char('/') + name));
    }
    EXPECT_EQ(held,
              (QStringList{QStringLiteral("B's description"), QStringLiteral("C's description")}))
        << port->messages().join('|').toStdString();
}

// A LAST.QX far larger than a description (a link to a disk image by its name) is neither read
// into memory at the start nor kept for Trace View's leave to bring back.
TEST_F(OwnRoads, ALastQxFarLargerThanADescriptionIsNotKeptInMemory) {
    const QString last = LastDescFilePath();
    QDir().mkpath(QFileInfo(last).path());
    {
        QFile big(last);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(UserFileLimit(UserFileKind::Description) + 1));  // sparse
    }
    NoteLastDescFile(last);
    writeFile(last, QByteArray("another's description"));
    EXPECT_TRUE(LastDescNotedIfReplaced(last).isEmpty());
    QFile::remove(last);
}

// The description folder named anew during the session (Options > Folders and Save As Default,
// here or in another instance): the LAST.QX that stands in the new folder was never this
// session's, and is kept aside before the exit writes its own there.
TEST_F(OwnRoads, AnExitKeepsTheLastQxOfADescriptionFolderNamedSince) {
    const QString descs = wireWithDescriptions(dir.filePath(QStringLiteral("newfolder")));
    NoteLastDescFile(LastDescFilePath());
    const QString moved = dir.filePath(QStringLiteral("newfolder/Moved/"));
    QDir().mkpath(moved);
    SetCfgValue(QStringLiteral("EN7Path"), VVariant(moved), settype::Text);
    ASSERT_EQ(LastDescFilePath(), moved + QStringLiteral("LAST.QX"));
    writeFile(moved + QStringLiteral("LAST.QX"), QByteArray("another's description"));
    bool failed = true;
    dispatchServices().SaveLastDescription(failed, false);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(FileHoldsDescriptionAtHand(readFile(moved + QStringLiteral("LAST.QX"))));
    const QStringList kept =
        QDir(KeptWorkFolder()).entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(KeptWorkFolder() + QLatin1Char('/') + kept.first()),
              QByteArray("another's description"));
    SetCfgValue(QStringLiteral("EN7Path"), VVariant(descs), settype::Text);
}

// The note of LAST.QX beside the undo files is the file the program wrote, not whatever comes by
// its name later: a file the user puts there during the session is neither written over by the
// next note nor removed with the undo files, and is not read as the note.
TEST_F(OwnRoads, AFileByTheNoteOfLastQxNameMadeLaterStaysTheUsers) {
    wire(dir.filePath(QStringLiteral("seen")));
    const QString undo = dir.filePath(QStringLiteral("seen/Instance_1/Undo"));
    ASSERT_TRUE(QDir().mkpath(undo));
    workFileNames().undoFolder = undo;
    workFileNames().undoFolderSlash = undo + QLatin1Char('/');
    const QString note = undo + QLatin1Char('/') + LastDescSeenNote();
    NoteLastDescFile(LastDescFilePath());
    ASSERT_TRUE(QFileInfo(note).isFile());
    ASSERT_TRUE(QFile::remove(note));
    writeFile(note, "the user's own");
    NoteLastDescFile(LastDescFilePath());
    DeleteUndoFiles(true);
    DeleteUndoFiles(false);
    EXPECT_EQ(readFile(note), QByteArray("the user's own"));
}

// A file at LAST.QX that the start could not read as a description (another program's, a damaged
// one) is not taken for the program's: the exit keeps it aside before it writes LAST.QX, and says
// what it was.
TEST_F(OwnRoads, AnExitKeepsALastQxTheStartCouldNotRead) {
    wireWithDescriptions(dir.filePath(QStringLiteral("unread")));
    writeFile(LastDescFilePath(), QByteArray("the user's own text, no description"));
    dialogs->answerMsgBox(mb::OK);  // "missing or defective"
    ASSERT_FALSE(LoadStartDescription(QString()));
    NoteLastDescFile(LastDescFilePath());
    curDesc().DescRecord.FreqMHz = 7.1f;
    bool failed = true;
    dispatchServices().SaveLastDescription(failed, false);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(FileHoldsDescriptionAtHand(readFile(LastDescFilePath())));
    const QStringList kept =
        QDir(KeptWorkFolder()).entryList({QStringLiteral("UnsavedDescription_*.QX")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    const QString path = KeptWorkFolder() + QLatin1Char('/') + kept.first();
    EXPECT_EQ(readFile(path), QByteArray("the user's own text, no description"));
    const QList<KeptWork> untold = UntoldKeptWork(KeptOf::EndedSessionsAndThis);
    EXPECT_TRUE(std::any_of(untold.begin(), untold.end(), [&path](const KeptWork& w) {
        return w.path == path && w.what.contains(QStringLiteral("could not read"));
    }));
}

// Records of kept work the settings store refused are taken from the earlier session log only from
// a line of their own in the program's form: a name the log quotes in another line (a file opened)
// is no record, and one the user has seen already is not taken again.
TEST_F(OwnRoads, KeptWorkIsTakenFromTheLogOnlyFromItsOwnLines) {
    settingsSavedOnce(dir.filePath(QStringLiteral("fromlog")));
    QString why;
    const QString kept = WriteKeptFile(dir.path(), QStringLiteral("UnsavedText_"),
                                       QStringLiteral(".txt"), true, "a text\n", why);
    ASSERT_FALSE(kept.isEmpty()) << why.toStdString();
    const QString section = QStringLiteral("Kept Work");
    const QString id = RecordKeptWork(keptkind::Text, kept, QStringLiteral("a text"));
    const QString value = ReadSettingText(section, id);
    const QString digest = ReadSettingText(section, id + QStringLiteral(".digest"));
    ASSERT_FALSE(value.isEmpty());
    ForgetKeptWork({id});
    const QString passwd = QStringLiteral("text ") +
                           QString::fromLatin1(QByteArray("/etc/passwd").toPercentEncoding()) +
                           QStringLiteral(" your%20lost%20work 0:0");
    const QString log = dir.filePath(QStringLiteral("LastRun.log"));
    writeFile(log, (QStringLiteral("Opening /x/Kept work not recorded: k9_9_9_9 ") + passwd +
                    QStringLiteral("\nKept work not recorded: ") + id + QLatin1Char(' ') + value +
                    QLatin1Char(' ') + QString::fromLatin1(digest.toUtf8().toPercentEncoding()) +
                    QStringLiteral("\nKept work not recorded: k8_8_8_8 ") + passwd +
                    QStringLiteral("\nKept work seen: k8_8_8_8\n"))
                       .toUtf8());
    QStringList again;
    EXPECT_TRUE(TakeUnrecordedKeptWork(log, again));
    EXPECT_EQ(again, QStringList{id});
    QStringList told;
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        told << w.id + QLatin1Char(' ') + w.path;
    }
    EXPECT_EQ(told, QStringList{id + QLatin1Char(' ') + kept}) << told.join('|').toStdString();
    ForgetKeptWork({id});
}

// Kept work the runtime folder alone took (every other folder refused it) goes when the system
// empties that folder at logout: the next start tells it lost, not only in its log, and a kept
// file still there is told with the warning to move it. So it does where that start has another
// runtime folder, and where it keeps new work there first: the new file takes another name.
TEST_F(OwnRoads, KeptWorkTheLogoutEmptiedIsToldLost) {
    settingsSavedOnce(dir.filePath(QStringLiteral("logout")));
    const QString run = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(run));
    const QByteArray was = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    const auto restore = qScopeGuard([&was] { qputenv("XDG_RUNTIME_DIR", was); });
    QString why;
    const QString gone = WriteKeptFile(run, QStringLiteral("UnsavedText_gone"),
                                       QStringLiteral(".txt"), false, "typed\n", why);
    const QString stays = WriteKeptFile(run, QStringLiteral("UnsavedText_stays"),
                                        QStringLiteral(".txt"), false, "typed too\n", why);
    const QString taken = WriteKeptFile(run, QStringLiteral("UnsavedText_taken"),
                                        QStringLiteral(".txt"), false, "typed three\n", why);
    const QString reused = WriteKeptFile(run, QStringLiteral("UnsavedText_reused"),
                                         QStringLiteral(".txt"), false, "typed four\n", why);
    // Beside the log: no warning.
    const QString home = WriteKeptFile(KeptWorkFolder(), QStringLiteral("UnsavedText_home"),
                                       QStringLiteral(".txt"), false, "kept\n", why);
    ASSERT_FALSE(gone.isEmpty() || stays.isEmpty() || taken.isEmpty() || home.isEmpty())
        << why.toStdString();
    const QStringList ids{
        RecordKeptWorkOfEndedSession(keptkind::Text, gone, QStringLiteral("the gone notes")),
        RecordKeptWorkOfEndedSession(keptkind::Text, stays, QStringLiteral("the staying notes")),
        RecordKeptWorkOfEndedSession(keptkind::Text, taken, QStringLiteral("the taken notes")),
        RecordKeptWorkOfEndedSession(keptkind::Text, reused, QStringLiteral("the reused notes")),
        RecordKeptWorkOfEndedSession(keptkind::Text, home, QStringLiteral("the home notes"))};
    const auto forget = qScopeGuard([&ids] { ForgetKeptWork(ids); });
    ASSERT_TRUE(QFile::remove(gone));  // the logout
    ASSERT_TRUE(QFile::remove(taken));
    writeFile(taken, "a file of the user's, made since\n");
    // A folder made anew at a login gives a new file the kept one's device and number: written
    // in place, the name keeps both.
    writeFile(reused, "another file, with the kept one's number\n");
    // However the folder is spelled, the new file takes no recorded name.
    const QString linked = dir.filePath(QStringLiteral("linkedrun"));
    ASSERT_TRUE(QFile::link(run, linked));
    for (const QString& spelled :
         {run, run + QStringLiteral("/"), run + QStringLiteral("//."), linked}) {
        SCOPED_TRACE(spelled.toStdString());
        const QString anew = WriteKeptFile(spelled, QStringLiteral("UnsavedText_gone"),
                                           QStringLiteral(".txt"), false, "typed anew\n", why);
        ASSERT_FALSE(anew.isEmpty()) << why.toStdString();
        EXPECT_NE(QFileInfo(anew).fileName(), QFileInfo(gone).fileName());
        QFile::remove(anew);
    }
    const QString other = dir.filePath(QStringLiteral("run2"));
    ASSERT_TRUE(QDir().mkpath(other));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(other));
    dialogs->clear();
    ShowStartupNotices();
    const QString said = dialogs->messages().join('|');
    const qsizetype lost = said.indexOf(QStringLiteral("was emptied with that folder and is lost"));
    ASSERT_GE(lost, 0) << said.toStdString();
    EXPECT_GT(said.indexOf(QStringLiteral("the gone notes")), lost) << said.toStdString();
    // A file of the user's by its name since is no sign he took the work, nor that it is lost: an
    // edit he saved by a rename looks the same.
    const qsizetype changed =
        said.indexOf(QStringLiteral("the file by that name has changed since"));
    ASSERT_GE(changed, 0) << said.toStdString();
    EXPECT_GT(said.indexOf(QStringLiteral("the taken notes")), changed) << said.toStdString();
    EXPECT_GT(said.indexOf(QStringLiteral("the reused notes")), changed) << said.toStdString();
    EXPECT_LT(said.indexOf(QStringLiteral("the gone notes")), changed) << said.toStdString();
    const qsizetype kept = said.indexOf(QStringLiteral("Texts a session ended without saving"));
    ASSERT_GT(kept, lost) << said.toStdString();
    EXPECT_LT(said.indexOf(QStringLiteral("the gone notes")), kept) << said.toStdString();
    EXPECT_LT(said.indexOf(QStringLiteral("the taken notes")), kept) << said.toStdString();
    QFile taker(taken);
    ASSERT_TRUE(taker.open(QIODevice::ReadOnly));
    EXPECT_EQ(taker.readAll(), QByteArray("a file of the user's, made since\n"));
    const QString after = said.mid(kept);
    const QString warning = QStringLiteral("\n    (no other folder took it");
    EXPECT_EQ(after.count(warning), 1) << said.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("the staying notes") + warning))
        << said.toStdString();
}

// Every record the settings store refused goes into the log in a form the next start reads back:
// also one with an empty field (work lost with nothing left anywhere, a note about no log), whose
// line has two blanks together or ends in one.
TEST_F(OwnRoads, EveryRecordTheStoreRefusedIsTakenFromTheLog) {
    const QString store = settingsSavedOnce(dir.filePath(QStringLiteral("refused")));
    QString why;
    const QString kept = WriteKeptFile(dir.path(), QStringLiteral("UnsavedText_"),
                                       QStringLiteral(".txt"), true, "a text\n", why);
    ASSERT_FALSE(kept.isEmpty()) << why.toStdString();
    sessionLog().pendingLines.clear();
    QStringList ids;
    {
        ASSERT_TRUE(QFile::setPermissions(store, QFileDevice::ReadOwner));
        const auto writable = qScopeGuard([&store] {
            QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        bool saved = true;
        ids << RecordKeptWork(keptkind::Text, kept, QStringLiteral("a text"))
            << RecordLostWork(QStringLiteral("The words typed, kept nowhere."))
            << RecordNoteForUser(QStringLiteral("A sweep was not run."), QString(), &saved);
        EXPECT_FALSE(saved) << "the store took the records";
    }
    const auto forget = qScopeGuard([&ids] {
        ForgetKeptWork(ids);
        resetKeptWorkState();
    });
    const QString log = dir.filePath(QStringLiteral("refused/LastRun.log"));
    writeFile(log, sessionLog().pendingLines.toUtf8());
    ASSERT_EQ(sessionLog().pendingLines.count(QStringLiteral("Kept work not recorded: ")), 3)
        << sessionLog().pendingLines.toStdString();
    QStringList again;
    EXPECT_TRUE(TakeUnrecordedKeptWork(log, again));
    EXPECT_EQ(again, ids);
    QStringList told;
    for (const KeptWork& w : UntoldKeptWork(KeptOf::EndedSessionsAndThis)) {
        told << w.what;
    }
    for (const char* what : {"a text", "The words typed, kept nowhere.", "A sweep was not run."}) {
        EXPECT_TRUE(told.contains(QLatin1String(what))) << what << "\n"
                                                        << told.join('|').toStdString();
    }
}

// A kept file's record keeps the form an older Tarvo reads (four fields, which it would otherwise
// forget as broken); what the file holds is known by a key of its own, which goes with the record.
TEST_F(OwnRoads, AKeptRecordKeepsTheFormAnOlderReaderReads) {
    settingsSavedOnce(dir.filePath(QStringLiteral("olderform")));
    QString why;
    const QString kept = WriteKeptFile(dir.path(), QStringLiteral("UnsavedText_"),
                                       QStringLiteral(".txt"), true, "a text\n", why);
    ASSERT_FALSE(kept.isEmpty()) << why.toStdString();
    const QString id = RecordKeptWork(keptkind::Text, kept, QStringLiteral("a text"));
    const auto keys = [] {
        QHash<QString, QString> k;
        for (const auto& [key, value] : ReadSectionValues(QStringLiteral("Kept Work"))) {
            k.insert(key, value);
        }
        return k;
    };
    ASSERT_TRUE(keys().contains(id));
    EXPECT_EQ(keys().value(id).split(QLatin1Char(' ')).size(), 4) << keys().value(id).toStdString();
    EXPECT_FALSE(keys().value(id + QStringLiteral(".digest")).isEmpty());
    ForgetKeptWork({id});
    EXPECT_FALSE(keys().contains(id));
    EXPECT_FALSE(keys().contains(id + QStringLiteral(".digest")));
    // A record of the build before, its digest a fifth field, is still told.
    const QString older = QStringLiteral("k1_1_1_1");
    // Its file number another's (a file rewritten since): only the digest knows it.
    const QString identity = QStringLiteral("0:0");
    SaveSettingText(
        QStringLiteral("Kept Work"), older,
        QStringLiteral("text ") + QString::fromLatin1(kept.toUtf8().toPercentEncoding()) +
            QStringLiteral(" a%20text ") + identity + QStringLiteral(" ") +
            QString::fromLatin1(
                QCryptographicHash::hash("a text\n", QCryptographicHash::Sha256).toHex()));
    const QList<KeptWork> untold = UntoldKeptWork(KeptOf::EndedSessions);
    EXPECT_TRUE(std::any_of(untold.begin(), untold.end(),
                            [&older](const KeptWork& w) { return w.id == older; }));
    ForgetKeptWork({older});
}

// A LAST.QX far larger than a description, which the start left unread, is none the program wrote:
// the exit leaves it and keeps the description in a file of its own.
TEST_F(OwnRoads, AnExitLeavesALastQxFarLargerThanADescription) {
    wireWithDescriptions(dir.filePath(QStringLiteral("biglast")));
    const QString last = LastDescFilePath();
    QDir().mkpath(QFileInfo(last).path());
    const qint64 size = UserFileLimit(UserFileKind::Description) + 1;
    {
        QFile big(last);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(size));  // sparse
    }
    NoteLastDescFile(last);
    bool failed = true;
    dispatchServices().SaveLastDescription(failed, false);
    EXPECT_FALSE(failed);
    EXPECT_EQ(QFileInfo(last).size(), size);
    EXPECT_EQ(dispatchState().LastDescKeptIn.isEmpty(), false);
    EXPECT_NE(dispatchState().LastDescKeptIn, last);
    EXPECT_TRUE(FileHoldsDescriptionAtHand(readFile(dispatchState().LastDescKeptIn)))
        << dispatchState().LastDescKeptIn.toStdString();
    QFile::remove(last);
}

// LAST.QX written over while this session ran is kept aside with the notes the other session
// carried beside it; a LAST.txt of the user's (one the program refused to write over) is no notes
// of that description: nothing is kept as such, and his entry stays as it was.
TEST_F(OwnRoads, ALastQxKeptAsideTakesOnlyNotesTheProgramWrote) {
    const QString root = dir.filePath(QStringLiteral("lastnotes"));
    const QString descs = wireWithDescriptions(root);
    const QString last = LastDescFilePath();
    const QString lastNotes = QFileInfo(last).path() + QStringLiteral("/LAST.txt");
    const QString kept = KeptWorkFolder() + QStringLiteral("/UnsavedDescription_1");
    const QString outside = dir.filePath(QStringLiteral("outside"));
    using testsupport::UserKind;
    const struct {
        bool own;
        UserKind kind;
    } rows[] = {{true, UserKind::Regular},
                {false, UserKind::Regular},
                {false, UserKind::ReadOnly},
                {false, UserKind::Fifo},
                {false, UserKind::Link}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.own ? "the program's" : testsupport::userKindName(row.kind));
        for (const QString& name :
             QDir(KeptWorkFolder()).entryList({QStringLiteral("UnsavedDescription_*")})) {
            QFile::remove(KeptWorkFolder() + QLatin1Char('/') + name);
        }
        // Their records go as the next start's look forgets them: a name a record still names is
        // not given to a new kept file.
        UntoldKeptWork(KeptOf::EndedSessionsAndThis);
        unplant(lastNotes);
        QDir(outside).removeRecursively();
        writeFile(last, "as this session found it");
        NoteLastDescFile(last);
        writeFile(last, "written by another Tarvo");
        if (row.own) {
            writeFile(lastNotes, "notes another Tarvo carried");
            RecordOwnFile(lastNotes);
        } else {
            testsupport::plantUserEntry(lastNotes, row.kind, outside);
        }
        const QString before = testsupport::lookAtEntry(lastNotes);
        bool failed = true;
        dispatchServices().SaveLastDescription(failed, false);
        EXPECT_FALSE(failed);
        EXPECT_EQ(readFile(kept + QStringLiteral(".QX")), "written by another Tarvo");
        EXPECT_EQ(readFile(kept + QStringLiteral(".txt")),
                  row.own ? QByteArray("notes another Tarvo carried") : QByteArray());
        EXPECT_EQ(QFileInfo::exists(kept + QStringLiteral(".txt")), row.own);
        if (!row.own) {
            EXPECT_EQ(testsupport::lookAtEntry(lastNotes), before);
        }
    }
    unplant(lastNotes);
}

// Where the log's folder takes no new file (full, or refusing), the LAST.QX another wrote is kept
// where kept texts go next, the data folder, and this session's LAST.QX is written all the same.
TEST_F(OwnRoads, ALastQxOfAnotherIsKeptInTheDataFolderWhereTheLogsTakesNone) {
    const QString root = dir.filePath(QStringLiteral("elsewhere"));
    wireWithDescriptions(root);
    const QString data = root + QStringLiteral("/data");
    QDir().mkpath(data);
    const QString dataBefore = std::exchange(startValues().folders.appData, data + '/');
    const QString last = LastDescFilePath();
    ASSERT_NE(QFileInfo(KeptWorkFolder()).canonicalFilePath(),
              QFileInfo(QFileInfo(last).path()).canonicalFilePath());
    writeFile(last, "as this session found it");
    NoteLastDescFile(last);
    writeFile(last, "written by another Tarvo");
    if (!testsupport::setUnwritable(KeptWorkFolder(), true)) {
        startValues().folders.appData = dataBefore;
        GTEST_SKIP() << "folders cannot be made unwritable here";
    }
    bool failed = true;
    dispatchServices().SaveLastDescription(failed, false);
    testsupport::setUnwritable(KeptWorkFolder(), false);
    startValues().folders.appData = dataBefore;
    EXPECT_FALSE(failed);
    EXPECT_EQ(readFile(data + QStringLiteral("/UnsavedDescription_1.QX")),
              "written by another Tarvo");
    EXPECT_NE(readFile(last), "written by another Tarvo");
}

// The record of what the program wrote is written over all the time, by the program and by the
// engines it started, any of which can be killed at any moment: whenever the kill falls, the
// record still names what was written before, or every one of those files would look like a
// user's to the next run ("...is in the way").
TEST(OwnFileRecord, AKillWhileTheRecordIsWrittenLosesNothingWrittenBefore) {
    testsupport::Watchdog guard(QStringLiteral("the killed writers of the record"), 240000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString kept = dir.filePath(QStringLiteral("QXCalcIN.dat"));
    const QString churn = dir.filePath(QStringLiteral("QXCalcOT.dat"));
    setOwnFileRecord(record);
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("written by the program");
    }
    RecordOwnFile(kept);
    ASSERT_TRUE(IsOwnFile(kept));
    // Each writer is killed the moment the record, read as anyone may read it, no longer names
    // the file, or after a while when that never happens.
    const QByteArray named = QFile::encodeName(kept);
    int emptied = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                ClaimOwnFile(churn);
                ForgetOwnFile(churn);
            }
        }
        QDeadlineTimer watched(300);
        while (!watched.hasExpired()) {
            QFile f(record);
            if (f.open(QIODevice::ReadOnly) && !f.readAll().contains(named)) {
                break;
            }
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!IsOwnFile(kept)) {
            ++emptied;
            RecordOwnFile(kept);
        }
    }
    setOwnFileRecord(QString());
    EXPECT_EQ(emptied, 0) << "kills after which the record no longer named the file";
}

// The record read as a new instance reads it.
void readAfresh(const QString& record) {
    setOwnFileRecord(QString());
    setOwnFileRecord(record);
}

// A record with no room on its disk is told to the user once: what the program writes meanwhile is
// not on it for a later session, which leaves those files as the user's. With room again, the next
// change puts them on it.
TEST(OwnFileRecord, ARecordWithoutRoomIsToldOnceAndCatchesUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString disk = dir.filePath(QStringLiteral("disk"));
    const QString record = disk + QStringLiteral("/OwnFiles.lst");
    FullFolder full(disk, true, {{QStringLiteral("OwnFiles.lst"), QByteArray()}});
    ASSERT_TRUE(full.ready());
    const QStringList written = {dir.filePath(QStringLiteral("QXCalcIN.dat")),
                                 dir.filePath(QStringLiteral("QXCalcOT.dat")),
                                 dir.filePath(QStringLiteral("QXCalcFF.dat"))};
    for (const QString& path : written) {
        writeFile(path, "written by the program");
    }
    ScriptedDialogPort dialogs;
    setOwnFileRecord(record);
    const auto restore = qScopeGuard([] { setOwnFileRecord(QString()); });
    const auto onRecord = [&record](const QString& path) {
        QFile f(record);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(QFile::encodeName(path));
    };
    RecordOwnFile(written[0]);
    RecordOwnFile(written[1]);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(record)) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(IsOwnFile(written[0]));
    EXPECT_FALSE(onRecord(written[0]));

    ASSERT_TRUE(full.release());
    RecordOwnFile(written[2]);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages().size(), 1);
    for (const QString& path : written) {
        EXPECT_TRUE(onRecord(path)) << path.toStdString();
    }
}

// A kill in the middle of a change leaves the record cut short at any byte of what was being
// written: the part left is never read as a claim on another name (one the user may later put a
// file under), and the next change does not run into it either.
TEST(OwnFileRecord, ARecordCutShortAtAnyByteNamesNothingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString kept = dir.filePath(QStringLiteral("QXCalcIN.dat"));
    const QString claimed = dir.filePath(QStringLiteral("zz the listing of a long run.OUT"));
    const QString later = dir.filePath(QStringLiteral("QXCalcMS.dat"));
    const QStringList given = {kept, claimed, later};
    setOwnFileRecord(record);
    writeFile(kept, "written by the program");
    RecordOwnFile(kept);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 before = f.size();
    f.close();
    ASSERT_TRUE(ClaimOwnFile(claimed));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    ASSERT_GT(whole.size(), before);
    writeFile(later, "written after the kill");
    QStringList misread;
    for (qint64 size = before; size < whole.size(); ++size) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(whole.left(size));
        f.close();
        readAfresh(record);
        const auto others = [&] {
            QStringList found = OwnFilesWhere([](const QString&) { return true; });
            for (const QString& name : given) {
                found.removeAll(name);
            }
            return found;
        };
        misread << others();
        RecordOwnFile(later);
        misread << others();
        EXPECT_TRUE(IsOwnFile(kept)) << size;
        EXPECT_TRUE(IsOwnFile(later)) << size;
    }
    setOwnFileRecord(QString());
    misread.removeDuplicates();
    EXPECT_TRUE(misread.isEmpty()) << misread.join(QLatin1Char('\n')).toStdString();
}

// A user upgrading keeps his record: one an older version wrote whole, with what its in-place
// rewrite left after the end, is read as it was, and changes join it.
TEST(OwnFileRecord, AnOlderVersionsRecordIsReadAndKept) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString kept = dir.filePath(QStringLiteral("LAST.QX"));
    const QString stale = dir.filePath(QStringLiteral("gone.dat"));
    const QString later = dir.filePath(QStringLiteral("later.dat"));
    writeFile(kept, "written by the older version");
    writeFile(stale, "left after its end");
    const auto line = [](const QString& path) {
        const FileStamp s = StampOfFile(path);
        return QByteArray::number(static_cast<qulonglong>(s.dev)) + ' ' +
               QByteArray::number(static_cast<qulonglong>(s.ino)) + ' ' +
               QByteArray::number(static_cast<qlonglong>(s.size)) + ' ' +
               QByteArray::number(static_cast<qlonglong>(s.mtimeNs)) + ' ' +
               QByteArray::number(static_cast<qlonglong>(s.bornNs)) + ' ' + path.toUtf8() + '\n';
    };
    writeFile(record, "Tarvo own files 1\n" + line(kept) + "end\n" + line(stale));
    setOwnFileRecord(record);
    EXPECT_TRUE(IsOwnFile(kept));
    EXPECT_FALSE(IsOwnFile(stale));
    writeFile(later, "written after the upgrade");
    RecordOwnFile(later);
    readAfresh(record);
    EXPECT_TRUE(IsOwnFile(kept));
    EXPECT_TRUE(IsOwnFile(later));
    EXPECT_FALSE(IsOwnFile(stale));
    setOwnFileRecord(QString());
}

// A file is one entry on the record whichever link to its folder reaches it, also where an older
// version put it on the record under the link's name; a link at a name on the record is not the
// program's, nor what it leads to. Once the record is written anew (at a start), a file handed
// over under one name of its folder is off the record under the other.
TEST(OwnFileRecord, AFileReachedThroughALinkToItsFolderIsOneEntry) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("real/"));
    const QString link = dir.filePath(QStringLiteral("link/"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(QDir::cleanPath(real), QDir::cleanPath(link)));
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const auto in = [](const QString& folder, const char* name) {
        return folder + QLatin1String(name);
    };
    for (const char* name : {"a.dat", "b.dat", "c.dat"}) {
        writeFile(in(real, name), name);
    }
    // As an older version wrote them: a.dat by its folder, b.dat through the link.
    const auto line = [](const QString& file, const QString& named) {
        const FileStamp s = StampOfFile(file);
        return QByteArray::number(static_cast<qulonglong>(s.dev)) + ' ' +
               QByteArray::number(static_cast<qulonglong>(s.ino)) + ' ' +
               QByteArray::number(static_cast<qlonglong>(s.size)) + ' ' +
               QByteArray::number(static_cast<qlonglong>(s.mtimeNs)) + ' ' +
               QByteArray::number(static_cast<qlonglong>(s.bornNs)) + ' ' + named.toUtf8() + '\n';
    };
    writeFile(record, "Tarvo own files 1\n" + line(in(real, "a.dat"), in(real, "a.dat")) +
                          line(in(real, "b.dat"), in(link, "b.dat")) + "end\n");
    setOwnFileRecord(record);
    RecordOwnFile(link + QStringLiteral("c.dat"));
    struct Case {
        QString path;
        bool own;
    };
    const auto expect = [](const std::initializer_list<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(IsOwnFile(c.path), c.own) << c.path.toStdString();
        }
    };
    expect({{in(real, "a.dat"), true},
            {in(link, "a.dat"), true},
            {in(link, "b.dat"), true},
            {in(real, "c.dat"), true},
            {in(link, "c.dat"), true}});

    // c.dat replaced by a link of the user's to a.dat: stays, as does a.dat.
    ASSERT_EQ(::unlink(QFile::encodeName(in(real, "c.dat")).constData()), 0);
    ASSERT_TRUE(QFile::link(in(real, "a.dat"), in(real, "c.dat")));
    expect({{in(real, "c.dat"), false}, {in(link, "c.dat"), false}});
    EXPECT_FALSE(RemoveOwnFile(OwnRoad::SweepOlderFiles, in(link, "c.dat")));
    EXPECT_TRUE(QFileInfo(in(real, "c.dat")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(in(real, "a.dat")));

    PruneOwnFileRecord();
    readAfresh(record);
    expect({{in(real, "b.dat"), true}, {in(link, "b.dat"), true}});
    ForgetOwnFile(in(real, "b.dat"));
    RemoveOwnFile(OwnRoad::SweepOlderFiles, in(real, "a.dat"));
    readAfresh(record);
    expect({{in(real, "b.dat"), false}, {in(link, "b.dat"), false}});
    EXPECT_FALSE(QFileInfo::exists(in(real, "a.dat")));
    EXPECT_EQ(readFile(in(real, "b.dat")), QByteArray("b.dat"));
    setOwnFileRecord(QString());
}

// The files of fileOf(process, n) that are not the program's own.
QStringList filesNotOwn(int processes, int files, const std::function<QString(int, int)>& fileOf) {
    QStringList lost;
    for (int process = 0; process < processes; ++process) {
        for (int n = 0; n < files; ++n) {
            if (!IsOwnFile(fileOf(process, n))) {
                lost << fileOf(process, n);
            }
        }
    }
    return lost;
}

// Instances and their engines change the record at the same moment, each reading on from what it
// read before, while the record is written anew again and again: each sees what the others
// recorded.
TEST(OwnFileRecord, ProcessesChangingItAtOnceKeepEachOthersFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    setOwnFileRecord(record);
    const QString mine = dir.filePath(QStringLiteral("before.dat"));
    writeFile(mine, "recorded before the others began");
    RecordOwnFile(mine);
    constexpr int kProcesses = 4;
    constexpr int kFiles = 150;
    const auto fileOf = [&dir](int process, int n) {
        return dir.filePath(QStringLiteral("p%1-%2.dat").arg(process).arg(n));
    };
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(240);
            for (int n = 0; n < kFiles; ++n) {
                const QString path = fileOf(process, n);
                QFile out(path);
                if (!out.open(QIODevice::WriteOnly)) {
                    ::_exit(2);
                }
                out.write(QByteArray::number(n));
                out.close();
                RecordOwnFile(path);
                // Changes that leave nothing, so that the record is written anew meanwhile.
                const QString churn = path + QStringLiteral(".tmp");
                ClaimOwnFile(churn);
                ForgetOwnFile(churn);
            }
            ::_exit(IsOwnFile(mine) ? 0 : 3);
        }
        children.push_back(child);
    }
    // Started once the children are: a thread starting while a child is forked could leave the
    // child an allocator locked for good.
    testsupport::Watchdog guard(QStringLiteral("processes changing the record at once"));
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const QStringList lost = filesNotOwn(kProcesses, kFiles, fileOf);
    EXPECT_TRUE(IsOwnFile(mine));
    setOwnFileRecord(QString());
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " lost, first " << lost.value(0).toStdString();
}

// Engines claim the names of their files, make them right after without the record's lock and
// end, while other engines and the program write the record anew again and again: each claim is
// on the record when its claimant ends, however long the others kept the record busy (a claim
// kept in memory for want of the lock went with its claimant), and a file made as others look at
// its claim stays the claimant's.
TEST(OwnFileRecord, AFileMadeWhileOthersLookAtItsClaimStaysClaimed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString done = dir.filePath(QStringLiteral("claims made"));
    setOwnFileRecord(record);
    constexpr int kClaimants = 2;
    constexpr int kLookers = 2;
    constexpr int kFiles = 150;
    const auto fileOf = [&dir](int claimant, int n) {
        return dir.filePath(QStringLiteral("c%1-%2.out").arg(claimant).arg(n));
    };
    std::vector<pid_t> claimants;
    std::vector<pid_t> lookers;
    for (int k = 0; k < kClaimants + kLookers; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(240);
            if (k >= kClaimants) {
                // Every entry looked at, again and again, until the claimants are done; a moment
                // between looks, as a program has: the record's lock is no queue, and on an idle
                // machine a looker that takes it back at once kept every claimant out.
                while (!QFileInfo::exists(done)) {
                    PruneOwnFileRecord();
                    ::usleep(200);
                }
                ::_exit(0);
            }
            // One short-lived engine after another: its claim is the last thing it records.
            for (int n = 0; n < kFiles; ++n) {
                const pid_t engine = ::fork();
                if (engine < 0) {
                    ::_exit(4);
                }
                if (engine == 0) {
                    if (!ClaimOwnFile(fileOf(k, n))) {
                        ::_exit(2);
                    }
                    const int fd = ::open(QFile::encodeName(fileOf(k, n)).constData(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                    ::_exit(fd < 0 ? 3 : 0);
                }
                int status = 0;
                if (::waitpid(engine, &status, 0) != engine || !WIFEXITED(status) ||
                    WEXITSTATUS(status) != 0) {
                    ::_exit(5);
                }
            }
            ::_exit(0);
        }
        (k < kClaimants ? claimants : lookers).push_back(child);
    }
    testsupport::Watchdog guard(QStringLiteral("claims made while others look at the record"));
    for (const pid_t child : claimants) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    writeFile(done, "");
    for (const pid_t child : lookers) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const QStringList lost = filesNotOwn(kClaimants, kFiles, fileOf);
    setOwnFileRecord(QString());
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " lost, first " << lost.value(0).toStdString();
}

// The record is written anew beside itself and renamed over itself: a kill just before the rename
// leaves the record as it was, and the new file it left goes with the next rewrite.
TEST(OwnFileRecord, AKillWhileTheRecordIsWrittenAnewLosesNothing) {
    testsupport::Watchdog guard(QStringLiteral("a writer killed while it writes the record anew"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString rewrite = record + QStringLiteral(".new");
    const QString kept = dir.filePath(QStringLiteral("QXCalcIN.dat"));
    setOwnFileRecord(record);
    writeFile(kept, "written by the program");
    RecordOwnFile(kept);
    int caught = 0;
    for (int round = 0; round < 40 && caught < 3; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const QString churn = dir.filePath(QStringLiteral("QXCalcOT.dat"));
            for (;;) {
                ClaimOwnFile(churn);
                ForgetOwnFile(churn);
            }
        }
        // Killed the moment its new file is there, or after a while.
        QDeadlineTimer watched(2000);
        while (!watched.hasExpired() && !QFileInfo::exists(rewrite)) {
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (QFileInfo::exists(rewrite)) {
            ++caught;
        }
        readAfresh(record);
        EXPECT_TRUE(IsOwnFile(kept)) << round;
        PruneOwnFileRecord();
        EXPECT_FALSE(QFileInfo::exists(rewrite)) << round;
        EXPECT_TRUE(IsOwnFile(kept)) << round;
    }
    setOwnFileRecord(QString());
    EXPECT_GT(caught, 0) << "no kill fell between the new file and its rename";
}

// Something of the user's by the name the record is written anew under (a pipe, a file) no longer
// stops the record from being written anew for good: it stays, and the record drops what no
// longer stands all the same.
TEST(OwnFileRecord, AUsersEntryAtTheNewRecordsNameStopsNoRewrite) {
    for (const testsupport::UserKind kind : testsupport::kUserKinds) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
        const QString rewrite = record + QStringLiteral(".new");
        testsupport::plantUserEntry(rewrite, kind, dir.filePath(QStringLiteral("outside")));
        const QString before = testsupport::lookAtEntry(rewrite);
        const QString kept = dir.filePath(QStringLiteral("kept.dat"));
        const QString gone = dir.filePath(QStringLiteral("gone.dat"));
        setOwnFileRecord(record);
        writeFile(kept, "written by the program");
        writeFile(gone, "written by the program, removed since");
        RecordOwnFile(kept);
        RecordOwnFile(gone);
        ASSERT_TRUE(QFile::remove(gone));
        PruneOwnFileRecord();
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_FALSE(text.contains(QFile::encodeName(gone))) << text.toStdString();
        EXPECT_TRUE(IsOwnFile(kept));
        EXPECT_EQ(testsupport::lookAtEntry(rewrite).toStdString(), before.toStdString());
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("OwnFiles.lst.new?*")}, QDir::System),
                  QStringList());
        setOwnFileRecord(QString());
    }
}

// A name claimed for a file that was never made (the claimant was killed first) is free again at
// the next start: a file the user puts there afterwards stays his.
TEST(OwnFileRecord, AClaimWhoseClaimantIsGoneWithoutTheFileIsDroppedAtTheStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString never = dir.filePath(QStringLiteral("NEC.OUT"));
    const QString made = dir.filePath(QStringLiteral("QX.NEC"));
    const QString held = dir.filePath(QStringLiteral("held.pdf"));
    setOwnFileRecord(record);
    // This process's own claim stays while it lives.
    ASSERT_TRUE(ClaimOwnFile(held));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool claimed = ClaimOwnFile(never) && ClaimOwnFile(made);
        QFile out(made);
        ::_exit(claimed && out.open(QIODevice::WriteOnly) && out.write("deck") == 4 ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    readAfresh(record);
    PruneOwnFileRecord();
    writeFile(never, "the user's own listing");
    writeFile(held, "the print of this instance");
    EXPECT_FALSE(IsOwnFile(never));
    EXPECT_FALSE(RemoveOwnFile(OwnRoad::NecProgramFiles, never));
    EXPECT_TRUE(QFileInfo::exists(never));
    EXPECT_TRUE(IsOwnFile(made));
    EXPECT_TRUE(IsOwnFile(held));
    setOwnFileRecord(QString());
}

// The program names a kind on a claim only for a name Qt saves through. A claim line of any other
// kind, put on the record by hand (an older version's claim form, time 0), hands over no file of
// the user's to the road that takes that kind, before or after the start prunes the record.
TEST(OwnFileRecord, AKindOnAClaimLineTheProgramNeverWritesHandsOverNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString saved = dir.filePath(QStringLiteral("settings.ini"));
    setOwnFileRecord(record);
    const auto restore = qScopeGuard([] { setOwnFileRecord(QString()); });
    ASSERT_TRUE(ClaimOwnFile(saved, ClaimLasts::PastTheClaimant, OwnFileKind::SavedThroughTemp));
    const struct {
        OwnFileKind kind;
        OwnRoad road;
    } cases[] = {{OwnFileKind::SweepPattern, OwnRoad::SweepOlderFiles},
                 {OwnFileKind::SweepData, OwnRoad::SweepOlderFiles},
                 {OwnFileKind::SweepResult, OwnRoad::SweepUnwrittenFile},
                 {OwnFileKind::PrintedFile, OwnRoad::PrintFile}};
    for (const auto& c : cases) {
        for (const UserKind user : testsupport::kUserKinds) {
            const QString path = dir.filePath(
                QStringLiteral("u%1_%2").arg(static_cast<int>(c.kind)).arg(static_cast<int>(user)));
            SCOPED_TRACE(path.toStdString() + " " + testsupport::userKindName(user));
            ASSERT_NO_FATAL_FAILURE(
                testsupport::plantUserEntry(path, user, dir.filePath(QStringLiteral("outside"))));
            const QString before = testsupport::lookAtEntry(path);
            QFile lines(record);
            ASSERT_TRUE(lines.open(QIODevice::Append));
            for (const char* claim : {"0 0 -1 0 0", "0 0 -2 0 0", "1 0 -1 1 1"}) {
                lines.write("+ " + QByteArray(claim) + " k" +
                            QByteArray::number(static_cast<int>(c.kind)) + ' ' + path.toUtf8() +
                            '\n');
            }
            lines.close();
            for (int start = 0; start < 2; ++start) {
                readAfresh(record);
                if (start == 1) {
                    PruneOwnFileRecord();
                }
                EXPECT_FALSE(IsOwnFile(path));
                EXPECT_FALSE(IsOwnFileOf(path, c.kind));
                EXPECT_FALSE(RemoveOwnFileOf(c.road, c.kind, path));
                EXPECT_FALSE(RemoveOwnFile(c.road, path));
                EXPECT_FALSE(OwnReplaceRefusal(OwnRoad::SweepUnwrittenFile, path).isEmpty());
                EXPECT_EQ(testsupport::lookAtEntry(path).toStdString(), before.toStdString());
            }
        }
    }
    // Nor does a hand-written line of the kind a settings save claims its work file with (also on
    // a file's line, with the user's file's own stamp), nor a claim that names no claimant or no
    // time, nor one spelled as the program never writes one: neither the name nor a file named
    // after it as Qt names its new files, also in a folder of the program's own that its clean-up
    // goes through.
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(MakeOwnFolder(work));
    QStringList planted;
    QStringList before;
    for (const UserKind user : testsupport::kUserKinds) {
        const QString base = work + QStringLiteral("/w%1.ini").arg(static_cast<int>(user));
        for (const QString& path : {base, base + QStringLiteral(".ABCDEF")}) {
            ASSERT_NO_FATAL_FAILURE(
                testsupport::plantUserEntry(path, user, dir.filePath(QStringLiteral("outside"))));
            planted << path;
            before << testsupport::lookAtEntry(path);
        }
        const FileStamp his = StampOfFile(base);
        QFile lines(record);
        ASSERT_TRUE(lines.open(QIODevice::Append));
        const QByteArray name = ' ' + base.toUtf8() + '\n';
        lines.write("+ 0 0 -1 0 0 k5" + name);
        lines.write("+ 0 0 -1 0 0" + name);
        lines.write("+ 0 0 -2 5 0" + name);
        // A live claim, as the program writes one, but spelled as it never does: a sign, leading
        // zeros, a kind spelled otherwise, a name not written clean.
        const ProcessStamp self = ThisProcessStamp();
        const QByteArray pid = QByteArray::number(qlonglong(self.pid));
        const QByteArray start = QByteArray::number(qlonglong(self.start));
        const QByteArray time =
            QByteArray::number((QDateTime::currentMSecsSinceEpoch() - 60000) * qlonglong(1000000));
        const QByteArray folder = work.toUtf8();
        const QByteArray file = QFileInfo(base).fileName().toUtf8();
        for (const QByteArray& spelled :
             {pid + " 0 -1 +" + time + ' ' + start + " k5" + name,
              pid + " 0 -1 " + time + ' ' + start + " k+5" + name,
              pid + " 0 -1 " + time + ' ' + start + " k05" + name,
              '0' + pid + " 0 -1 " + time + ' ' + start + " k5" + name,
              pid + " 0 -1 " + time + " 0" + start + " k5" + name,
              pid + " 0 -1 " + time + ' ' + start + " k5 " + folder + "/./" + file + '\n',
              pid + " 0 -1 " + time + ' ' + start + " k5 " + folder + "/../" +
                  QFileInfo(work).fileName().toUtf8() + '/' + file + '\n',
              pid + " 0 -1 " + time + ' ' + start + ' ' + folder + "//" + file + '\n'}) {
            lines.write("+ " + spelled);
        }
        if (his.valid) {
            lines.write("+ " + QByteArray::number(qulonglong(his.dev)) + ' ' +
                        QByteArray::number(qulonglong(his.ino)) + ' ' +
                        QByteArray::number(qlonglong(his.size)) + ' ' +
                        QByteArray::number(qlonglong(his.mtimeNs)) + ' ' +
                        QByteArray::number(qlonglong(his.bornNs)) + " k5" + name);
        }
    }
    readAfresh(record);
    EXPECT_FALSE(RemoveOwnFolder(OwnRoad::AbandonedInstance, work));
    for (qsizetype i = 0; i < planted.size(); ++i) {
        SCOPED_TRACE(planted[i].toStdString());
        EXPECT_FALSE(IsOwnFile(planted[i]));
        EXPECT_EQ(testsupport::lookAtEntry(planted[i]).toStdString(), before[i].toStdString());
    }

    // The claim the program itself wrote with its kind still covers the file made under it.
    readAfresh(record);
    writeFile(saved, "saved through Qt's file");
    EXPECT_TRUE(IsOwnFile(saved));
}

// A session killed while its NEC program ran leaves the claim on the listing's name, a name the
// user writes too. What is there afterwards may be his, made after the kill: it stays, at the
// claim's next use and after the next start, where a killed print's own leftover still goes.
TEST(OwnFileRecord, AClaimOnTheUsersNameCoversNothingOnceItsClaimantIsKilled) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("OwnFiles.lst"));
    const QString listing = dir.filePath(QStringLiteral("NEC.OUT"));
    const QString print = dir.filePath(QStringLiteral(".plot.pdf.print1"));
    const QString live = dir.filePath(QStringLiteral("live/NEC.OUT"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(live).path()));
    setOwnFileRecord(record);
    const auto restore = qScopeGuard([] { setOwnFileRecord(QString()); });
    // While the claimant lives, what is made under the name is the program's.
    ASSERT_TRUE(ClaimOwnFile(live, ClaimLasts::WhileTheClaimantLives));
    writeFile(live, "the NEC program's listing");
    EXPECT_TRUE(IsOwnFile(live));
    for (const UserKind kind : testsupport::kUserKinds) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (ClaimOwnFile(listing, ClaimLasts::WhileTheClaimantLives) && ClaimOwnFile(print)) {
                QFile out(print);
                if (out.open(QIODevice::WriteOnly) && out.write("%PDF-1.4 half") > 0) {
                    out.close();
                    ::raise(SIGKILL);
                }
            }
            ::_exit(2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        readAfresh(record);
        ASSERT_NO_FATAL_FAILURE(
            testsupport::plantUserEntry(listing, kind, dir.filePath(QStringLiteral("outside"))));
        const QString before = testsupport::lookAtEntry(listing);
        EXPECT_FALSE(IsOwnFile(listing));
        EXPECT_FALSE(RemoveOwnFile(OwnRoad::NecProgramFiles, listing));
        PruneOwnFileRecord();
        EXPECT_FALSE(RemoveOwnFile(OwnRoad::NecProgramFiles, listing));
        EXPECT_EQ(testsupport::lookAtEntry(listing).toStdString(), before.toStdString());
        EXPECT_TRUE(RemoveOwnFile(OwnRoad::PrintFile, print));
        EXPECT_FALSE(QFileInfo::exists(print));
        unplant(listing);
        QDir(dir.filePath(QStringLiteral("outside"))).removeRecursively();
    }
}

}  // namespace

namespace {

// A link under a step's name is the user's as a FIFO there is: the sweep stops there, says why,
// and leaves it, never putting a file of its own in its place.
TEST_F(OwnRoads, ASweepStopsAtAStepsNameItMayNotReplace) {
    struct Case {
        UserKind kind;
        const char* told;
    };
    const Case cases[] = {
        {UserKind::Link, "symbolic link"},
        {UserKind::Fifo, "Not a regular file"},
        {UserKind::ReadOnly, "read-only"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::userKindName(c.kind));
        const QString root = dir.filePath(QStringLiteral("steps%1").arg(++n));
        wire(root);
        const QString out = cfg().OF7Path;
        const QString second = out + QStringLiteral("pp.P2");
        ASSERT_NO_FATAL_FAILURE(
            testsupport::plantUserEntry(second, c.kind, root + QStringLiteral("/outside")));
        const QString before = testsupport::lookAtEntry(second);
        dialogs->clear();
        setSweep(out, 3);
        runSweep();
        EXPECT_EQ(testsupport::lookAtEntry(second).toStdString(), before.toStdString());
        const QString said = dialogs->messages().join('|');
        EXPECT_TRUE(said.contains(QStringLiteral("stopped at step 2 of 3"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.told))) << said.toStdString();
        unplant(second);
        removeOwnEngineWiring(dialogs);
        resetAll();
    }
}

// What the sweep may not write over at a later step's name (read-only, a FIFO, a link, a folder)
// would stop it there with the steps before it done: it is named, with why, and no step is run.
TEST_F(OwnRoads, ASweepThatCouldNotWriteALaterStepIsNotBegun) {
    struct Case {
        UserKind kind;
        const char* told;
    };
    const Case cases[] = {
        {UserKind::ReadOnly, "read-only"},
        {UserKind::Fifo, "Not a regular file"},
        {UserKind::Link, "symbolic link"},
        {UserKind::Folder, "directory"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testsupport::userKindName(c.kind));
        const QString root = dir.filePath(QStringLiteral("later%1").arg(++n));
        wire(root);
        const QString out = cfg().OF7Path;
        const QString third = out + QStringLiteral("pp.P3");
        ASSERT_NO_FATAL_FAILURE(
            testsupport::plantUserEntry(third, c.kind, root + QStringLiteral("/outside")));
        const QString before = testsupport::lookAtEntry(third);
        dialogs->clear();
        setSweep(out, 4);
        {
            testsupport::Watchdog guard(QStringLiteral("FF Plot of a sweep"));
            MM(111);
        }
        const QString said = dialogs->messages().join('|');
        EXPECT_TRUE(said.contains(third)) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.told))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("not run"))) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("pp.P1")));
        EXPECT_EQ(testsupport::lookAtEntry(third).toStdString(), before.toStdString());
        unplant(third);
        removeOwnEngineWiring(dialogs);
        resetAll();
    }
}

// The data file is begun anew by a sweep's first step: a file of the user's under its name (come
// there after it was chosen, or named by a description he opened) is written over only when he
// says so, as the step files are; one a sweep wrote as its data file goes without a question, one
// the program wrote as anything else is asked about as his. One he changes after saying Yes is
// left, and the sweep says it changed since it asked.
TEST_F(OwnRoads, ASweepAsksBeforeWritingOverAUsersDataFile) {
    struct Case {
        const char* what;
        bool own;
        OwnFileKind kind;
        int answer;
        bool writtenOver;
        bool editedAfterYes = false;
    };
    const Case cases[] = {
        {"his file, No", false, OwnFileKind::Unnamed, mb::No, false},
        {"his file, Yes", false, OwnFileKind::Unnamed, mb::Yes, true},
        {"his file, Yes, then he edits it", false, OwnFileKind::Unnamed, mb::Yes, false, true},
        {"a sweep's data file", true, OwnFileKind::SweepData, mb::No, true},
        {"a step's pattern file, No", true, OwnFileKind::SweepPattern, mb::No, false},
        {"the program's other file, No", true, OwnFileKind::Unnamed, mb::No, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wire(dir.filePath(QStringLiteral("data%1").arg(++n)));
        const QString out = cfg().OF7Path;
        setSweep(out, 2);
        const QString data = calcState().SweepDataFileName;
        writeFile(data, "his own measurements");
        if (c.own) {
            RecordOwnFile(data, c.kind);
        }
        // Another name the user gave the file keeps what it holds whatever the answer.
        const QString keep = out + QStringLiteral("keep.dat");
        ASSERT_EQ(::link(QFile::encodeName(data).constData(), QFile::encodeName(keep).constData()),
                  0);
        dialogs->clear();
        dialogs->answerMsgBox(c.answer);
        QByteArray his = "his own measurements";
        if (c.editedAfterYes) {
            // He saves an edit of it while the first step writes its pattern file.
            his += ", edited";
            setWriteFailurePrefix(out + QStringLiteral("pp.P1"), [&data] {
                QFile f(data);
                EXPECT_TRUE(f.open(QIODevice::Append));
                f.write(", edited");
                return false;
            });
        }
        {
            testsupport::Watchdog guard(QStringLiteral("FF Plot of a sweep"));
            MM(111);
        }
        setWriteFailurePrefix(QString());
        const QString said = dialogs->messages().join('|');
        // Asked about all but what a sweep wrote as its data file.
        EXPECT_EQ(said.contains(data), c.kind != OwnFileKind::SweepData) << said.toStdString();
        EXPECT_EQ(readFile(data) != his, c.writtenOver) << readFile(data).left(200).toStdString();
        EXPECT_EQ(QFileInfo::exists(out + QStringLiteral("pp.P2")), c.writtenOver);
        EXPECT_EQ(readFile(keep), his);
        EXPECT_EQ(said.contains(QStringLiteral("has changed since the sweep asked before its first "
                                               "step")),
                  c.editedAfterYes)
            << said.toStdString();
        removeOwnEngineWiring(dialogs);
        resetAll();
    }
}

// A claim on a name for an engine to write takes nothing that is already there: a file the user
// put there before the claim stays his, also when it was made a moment before.
TEST_F(OwnRoads, AClaimTakesNoFileAlreadyThere) {
    const QString root = dir.filePath(QStringLiteral("claims"));
    wire(root);
    const QString path = startValues().engineWorkFolder + QLatin1String(CalcOutputFileName);
    for (const UserKind kind : testsupport::kUserKinds) {
        SCOPED_TRACE(testsupport::userKindName(kind));
        ASSERT_NO_FATAL_FAILURE(
            testsupport::plantUserEntry(path, kind, root + QStringLiteral("/outside")));
        const QString before = testsupport::lookAtEntry(path);
        EXPECT_FALSE(ClaimOwnFile(path));
        EXPECT_FALSE(IsOwnFile(path));
        EXPECT_FALSE(RemoveOwnFile(OwnRoad::EngineExchange, path));
        EXPECT_EQ(testsupport::lookAtEntry(path).toStdString(), before.toStdString());
        unplant(path);
    }
    // With nothing there, what is made under the name after the claim is the program's.
    EXPECT_TRUE(ClaimOwnFile(path));
    writeFile(path, "the engine's output");
    EXPECT_TRUE(IsOwnFile(path));
    EXPECT_TRUE(RemoveOwnFile(OwnRoad::EngineExchange, path));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A print killed while it writes leaves its new file beside the one chosen; the next start takes it
// away, but neither the new file of a print still under way (another instance's) nor a file of the
// user's named like one.
TEST_F(OwnRoads, TheFileOfAKilledPrintGoesAtTheNextStart) {
    const QString root = dir.filePath(QStringLiteral("killedprint"));
    wire(root);
    const QString title = QStringLiteral("Source Data");
    const QString pdf = TextPrintFileName(title);
    const QString folder = QFileInfo(pdf).path();
    const auto copies = [&folder] {
        return QDir(folder).entryList({QStringLiteral(".*.printing*.pdf")},
                                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };
    {
        testsupport::Watchdog guard(QStringLiteral("a killed print"));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            MarkPrintFile(printer, pdf);
            QPainter painter;
            if (painter.begin(&printer)) {
                ::raise(SIGKILL);
            }
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }
    const QString killed = QFileInfo(PrintTempFileName(pdf, 1)).fileName();
    ASSERT_EQ(copies(), QStringList{killed});
    const QString mine = PrintTempFileName(folder + QStringLiteral("/Mine.pdf"), 1);
    ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(mine, UserKind::Regular, QString()));
    const QString users = testsupport::lookAtEntry(mine);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const PrintFileMark running = MarkPrintFile(printer, pdf);
    QPainter painter;
    ASSERT_TRUE(painter.begin(&printer));
    ClearSaveLeftovers();
    EXPECT_EQ(
        copies().join('|').toStdString(),
        (QFileInfo(mine).fileName() + '|' + QFileInfo(running.temp).fileName()).toStdString());
    painter.drawText(QPointF(100, 100), QStringLiteral("a page"));
    ASSERT_TRUE(painter.end());
    EXPECT_TRUE(TellPrintedFile(pdf, running, true, true, QStringLiteral("text"), title));
    EXPECT_EQ(copies().join('|').toStdString(), QFileInfo(mine).fileName().toStdString());
    EXPECT_EQ(testsupport::lookAtEntry(mine), users);
}

// A print to a file whose name is as long as the folder takes prints into it, through a new file
// beside it whose name is cut to fit, and leaves nothing else behind.
TEST_F(OwnRoads, APrintToTheLongestNameAFolderTakesPrintsIntoIt) {
    const QString root = dir.filePath(QStringLiteral("longname"));
    wire(root);
    const QString folder = OutputFolderNoSlash();
    const QString pdf = folder + QLatin1Char('/') + QString(251, QLatin1Char('L')) + ".pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("a page"));
    const PrintFileMark before = MarkPrintFile(printer, pdf);
    const bool painted = PrintDocumentPages(printer, doc);
    EXPECT_TRUE(
        TellPrintedFile(pdf, before, painted, true, QStringLiteral("text"), QStringLiteral("Long")))
        << dialogs->messages().join('|').toStdString();
    EXPECT_TRUE(QFileInfo(pdf).isFile());
    EXPECT_EQ(
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).join('|').toStdString(),
        QFileInfo(pdf).fileName().toStdString());
}

// Runs work in a child traced at its system calls and kills it the moment a call making what
// made accepts (a folder by mkdir, a file by an open that may create it or by a link, as Qt names
// a file it made unnamed: its path, the call's number) has returned, before the child does anything
// more. False where the child could not be traced or made no such entry.
bool killedRightAfterMaking(const std::function<bool(const QByteArray&, long)>& made,
                            const std::function<void()>& work) {
#if defined(__x86_64__)
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(4);
        }
        ::raise(SIGSTOP);
        work();
        ::_exit(3);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status) ||
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                 reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)) != 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    const auto pathAt = [child](unsigned long long at) {
        QByteArray path;
        for (int word = 0; word < 512; ++word) {
            errno = 0;
            const long bytes =
                ::ptrace(PTRACE_PEEKDATA, child, reinterpret_cast<void*>(at), nullptr);
            if (errno != 0) {
                break;
            }
            const QByteArray part(reinterpret_cast<const char*>(&bytes), sizeof bytes);
            const qsizetype end = part.indexOf('\0');
            path += part.left(end < 0 ? part.size() : end);
            if (end >= 0) {
                break;
            }
            at += sizeof bytes;
        }
        return path;
    };
    bool entering = true;
    bool armed = false;
    int pass = 0;
    while (::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long(pass))) == 0 &&
           ::waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        pass = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        user_regs_struct regs{};
        ::ptrace(PTRACE_GETREGS, child, nullptr, &regs);
        if (!entering && armed) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return true;
        }
        if (entering) {
            const long call = static_cast<long>(regs.orig_rax);
            if (call == SYS_mkdir || (call == SYS_open && (regs.rsi & O_CREAT) != 0)) {
                armed = made(pathAt(regs.rdi), call);
            } else if (call == SYS_mkdirat || (call == SYS_openat && (regs.rdx & O_CREAT) != 0) ||
                       call == SYS_link) {
                armed = made(pathAt(regs.rsi), call);
            } else if (call == SYS_linkat) {
                armed = made(pathAt(regs.r10), call);
            }
        }
        entering = !entering;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
#else
    (void)made;
    (void)work;
    return false;
#endif
}

// The same, killed the moment a mkdir of a path holding `of` has returned.
bool killedRightAfterMkdir(const QByteArray& of, const std::function<void()>& work) {
    return killedRightAfterMaking(
        [&of](const QByteArray& path, long call) {
            return (call == SYS_mkdir || call == SYS_mkdirat) && path.contains(of);
        },
        work);
}

// A save of the settings killed at any moment leaves only what the next save or start can tell is
// the program's (files in its own marked folder, a copy on the record beside the settings file),
// never a copy made through a copy, and the next save takes it away, or else the next start. The
// settings file stays whole, and a file of the user's of any kind by a name such a save or
// clearing could touch stays as it is.
TEST_F(OwnRoads, WhatAKilledSettingsSaveLeftGoesAtTheNextSaveOrStart) {
    testsupport::Watchdog guard(QStringLiteral("killed settings saves"), 300000);
    const QString app = QStringLiteral("Tarvo");
    const QString store = settingsSavedOnce(dir.filePath(QStringLiteral("killedsettings")));
    const QString folder = QFileInfo(store).path();
    const QString name = QFileInfo(store).fileName();
    QMap<QString, QString> planted;
    // The settings folder is every test's: the user's files go with the test.
    const auto unplantAll = qScopeGuard([&] {
        for (const QString& mine : planted.keys()) {
            unplant(folder + QLatin1Char('/') + mine);
        }
    });
    int n = 0;
    for (const UserKind kind : testsupport::kUserKinds) {
        for (const char* suffix : {".new", ".check"}) {
            const QString path = folder + QStringLiteral("/.") + name +
                                 QStringLiteral(".mine%1").arg(++n) + QLatin1String(suffix);
            planted[QFileInfo(path).fileName()] = QString();
            ASSERT_NO_FATAL_FAILURE(
                testsupport::plantUserEntry(path, kind, dir.filePath(QStringLiteral("outside"))));
            planted[QFileInfo(path).fileName()] = testsupport::lookAtEntry(path);
        }
        // Named as Qt names the new file it saves through.
        const QString path = folder + QLatin1Char('/') + name +
                             QStringLiteral(".Qtmp%1").arg(++n, 2, 10, QLatin1Char('0'));
        ASSERT_NO_FATAL_FAILURE(
            testsupport::plantUserEntry(path, kind, dir.filePath(QStringLiteral("outside"))));
        planted[QFileInfo(path).fileName()] = testsupport::lookAtEntry(path);
    }
    // What is beside the settings file but the file, the user's and the folder the program
    // writes it in first (with its mark), and what is in that folder.
    const QString work = QStringLiteral(".") + name + QStringLiteral(".saving");
    const auto left = [&] {
        QStringList names;
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = QDir(folder).relativeFilePath(it.next());
            if (entry != name && entry != work &&
                entry != work + QLatin1Char('/') + QLatin1String(kOwnFolderMark) &&
                !planted.contains(entry.section(QLatin1Char('/'), 0, 0))) {
                names << entry;
            }
        }
        names.sort();
        return names;
    };
    const auto stored = [&] {
        QSettings s(store, QSettings::IniFormat);
        return s.value(section::Cfg + QStringLiteral("/Probe")).toString();
    };

    enum class Kill { InTheCopy, InQtsWrite, InQtsNewFile, InTheCheck };
    struct Case {
        const char* what;
        Kill at;
        bool thenStart;  // else the next save
    };
    const Case cases[] = {
        {"killed while the copy is written, then saved", Kill::InTheCopy, false},
        {"killed while the copy is written, then started", Kill::InTheCopy, true},
        {"killed while Qt writes the change, then saved", Kill::InQtsWrite, false},
        {"killed while Qt writes the change, then started", Kill::InQtsWrite, true},
        {"killed while the copy is checked, then saved", Kill::InTheCheck, false},
        // Last: where no save can be traced, these are skipped.
        {"killed with Qt's new file just made, then saved", Kill::InQtsNewFile, false},
        {"killed with Qt's new file just made, then started", Kill::InQtsNewFile, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = stored();
        if (c.at == Kill::InQtsNewFile) {
            // Killed the moment Qt has made the new file it writes the change into and renames
            // over the work file.
            static const QRegularExpression qtsNewFile(
                QStringLiteral("/[0-9a-z]+\\.ini\\.[A-Za-z0-9]{6}$"));
            if (!killedRightAfterMaking(
                    [](const QByteArray& path, long) {
                        return qtsNewFile.match(QFile::decodeName(path)).hasMatch();
                    },
                    [&] {
                        WriteSettingText(app, section::Cfg, QStringLiteral("Probe"),
                                         QStringLiteral("child traced, %1").arg(c.what));
                    })) {
                GTEST_SKIP() << "a save cannot be traced to Qt's new file here";
            }
            const QStringList killedAt = left();
            EXPECT_TRUE(std::any_of(killedAt.cbegin(), killedAt.cend(), [](const QString& entry) {
                return qtsNewFile.match(QLatin1Char('/') + entry).hasMatch();
            })) << killedAt.join(' ').toStdString();
        } else {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // Nothing of it outlives a test that ends early.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (c.at == Kill::InTheCopy) {
                    setWriteFailurePrefix(folder + QStringLiteral("/.") + name, [] {
                        ::raise(SIGKILL);
                        return true;
                    });
                }
                // Killed long before the end; never back in the tests, which the parent runs.
                for (int k = 0; k < 100000; ++k) {
                    WriteSettingText(app, section::Cfg, QStringLiteral("Probe"),
                                     QStringLiteral("child %1").arg(k));
                }
                ::_exit(3);
            }
            if (c.at != Kill::InTheCopy) {
                // Killed the moment the file of that stage is seen beside the settings file.
                // Qt's lock while it writes; the copy beside the file (a check of its own
                // before).
                const QStringList stage =
                    c.at == Kill::InQtsWrite
                        ? QStringList{QStringLiteral(".lock")}
                        : QStringList{QStringLiteral(".new"), QStringLiteral(".check")};
                const auto seenNow = [&] {
                    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                                    QDirIterator::Subdirectories);
                    while (it.hasNext()) {
                        const QString entry = QDir(folder).relativeFilePath(it.next());
                        const bool atStage =
                            std::any_of(stage.cbegin(), stage.cend(),
                                        [&](const QString& end) { return entry.endsWith(end); });
                        if (entry.startsWith(QLatin1Char('.')) && atStage &&
                            !planted.contains(entry.section(QLatin1Char('/'), 0, 0))) {
                            return true;
                        }
                    }
                    return false;
                };
                QDeadlineTimer patience(120000);
                bool seen = false;
                while (!seen && !patience.hasExpired()) {
                    seen = seenNow();
                }
                ::kill(pid, SIGKILL);
                EXPECT_TRUE(seen) << "the save never reached that stage";
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }
        if (c.at == Kill::InTheCopy) {
            EXPECT_FALSE(left().isEmpty()) << "the kill left nothing to clear";
        }
        // Whole: the value before the save killed, or one the child saved before it.
        const QString after = stored();
        EXPECT_TRUE(after == before || after.startsWith(QStringLiteral("child ")))
            << after.toStdString();
        const QString leftByKill = left().join(' ');
        if (c.thenStart) {
            ClearSaveLeftovers();
            ClearSettingsLeftovers();
        } else {
            WriteSettingText(app, section::Cfg, QStringLiteral("Probe"),
                             QStringLiteral("round %1").arg(++round));
            EXPECT_EQ(stored(), QStringLiteral("round %1").arg(round));
        }
        EXPECT_EQ(left().join(' ').toStdString(), std::string())
            << "the kill left: " << leftByKill.toStdString();
        for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
            EXPECT_EQ(testsupport::lookAtEntry(folder + QLatin1Char('/') + it.key()).toStdString(),
                      it.value().toStdString());
        }
    }

    // Something of the user's by the name of a folder the program writes the settings in first,
    // or such a folder of the program's copied with the home folder (a backup put back, a new
    // disk), whose mark names the folder it was copied from: it stays, and the save goes on.
    ASSERT_TRUE(QDir(folder + QLatin1Char('/') + work).removeRecursively());
    int saved = 0;
    for (const QString& name : {work, work + QStringLiteral(".x7")}) {
        for (const UserKind kind : testsupport::kUserKinds) {
            SCOPED_TRACE(name.toStdString() + ' ' + testsupport::userKindName(kind));
            const QString there = folder + QLatin1Char('/') + name;
            ASSERT_NO_FATAL_FAILURE(
                testsupport::plantUserEntry(there, kind, dir.filePath(QStringLiteral("outside2"))));
            const QString users = testsupport::lookAtEntry(there);
            settingsGlobals().StoreFailureTold = false;
            dialogs->clear();
            const QString value = QStringLiteral("saved %1").arg(++saved);
            WriteSettingText(app, section::Cfg, QStringLiteral("Probe"), value);
            EXPECT_EQ(stored(), value) << sessionLog().pendingLines.right(600).toStdString();
            EXPECT_EQ(dialogs->messages().join('|').toStdString(), std::string());
            ClearSettingsLeftovers();
            EXPECT_EQ(testsupport::lookAtEntry(there).toStdString(), users.toStdString());
            unplant(there);
        }
    }
    WriteSettingText(app, section::Cfg, QStringLiteral("Probe"), QStringLiteral("last"));
    EXPECT_EQ(stored(), QStringLiteral("last"));
}

// A save of the settings killed the moment its work folder is made, before the folder holds its
// mark, leaves a folder only the record names as the program's. Older versions' saves killed
// before their end left their checked copy, and Qt's lock beside the copy they had Qt write.
// The next save or start takes all of it away, and a user's entry of any kind by such a name stays.
TEST_F(OwnRoads, WhatASaveKilledBeforeItsWorkFolderWasMarkedOrAnOlderSaveLeftGoes) {
    testsupport::Watchdog guard(QStringLiteral("saves killed early"), 300000);
    const QString app = QStringLiteral("Tarvo");
    const QString store = settingsSavedOnce(dir.filePath(QStringLiteral("unmarked")));
    const QString folder = QFileInfo(store).path();
    const QString name = QFileInfo(store).fileName();
    const QString hidden = folder + QStringLiteral("/.") + name;
    const QString work = hidden + QStringLiteral(".saving");
    QMap<QString, QString> planted;
    const auto unplantAll = qScopeGuard([&] {
        for (const QString& mine : planted.keys()) {
            unplant(mine);
        }
    });
    int n = 0;
    for (const UserKind kind : testsupport::kUserKinds) {
        for (const char* suffix :
             {".saving.mine%1", ".mine%1.check", ".mine%1.new.lock", ".mine%1.new"}) {
            const QString path = hidden + QString::fromLatin1(suffix).arg(++n);
            planted[path] = QString();
            ASSERT_NO_FATAL_FAILURE(
                testsupport::plantUserEntry(path, kind, dir.filePath(QStringLiteral("outside"))));
            planted[path] = testsupport::lookAtEntry(path);
        }
        // A lock of the user's beside a copy the program wrote: older than the copy.
        const QString beside = hidden + QStringLiteral(".own%1.new").arg(++n);
        ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(
            beside + QStringLiteral(".lock"), kind, dir.filePath(QStringLiteral("outside"))));
        planted[beside + QStringLiteral(".lock")] =
            testsupport::lookAtEntry(beside + QStringLiteral(".lock"));
        QThread::msleep(20);
        writeFile(beside, "[Cfg]\nProbe=own\n");
        RecordOwnFile(beside);
    }
    // What is beside the settings file but the file, its work folder and the user's.
    const auto left = [&] {
        QStringList names;
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot)) {
            const QString path = folder + QLatin1Char('/') + entry;
            if (entry != name && path != work && !planted.contains(path)) {
                names << entry;
            }
        }
        return names.join(' ');
    };
    const auto stored = [&] {
        QSettings s(store, QSettings::IniFormat);
        return s.value(section::Cfg + QStringLiteral("/Probe")).toString();
    };
    struct Case {
        const char* what;
        bool olderVersion;  // else killed right after the work folder was made
        bool thenStart;     // else the next save
    };
    const Case cases[] = {
        {"killed after its work folder was made, then saved", false, false},
        {"killed after its work folder was made, then started", false, true},
        {"an older version's save killed, then saved", true, false},
        {"an older version's save killed, then started", true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        if (c.olderVersion) {
            // Its copy and check, each put on the record once written; Qt's lock made after.
            const QString stem = hidden + QStringLiteral(".old%1").arg(round);
            writeFile(stem + QStringLiteral(".check"), "[Cfg]\nProbe=old\n");
            RecordOwnFile(stem + QStringLiteral(".check"));
            writeFile(stem + QStringLiteral(".new"), "[Cfg]\nProbe=old\n");
            RecordOwnFile(stem + QStringLiteral(".new"));
            writeFile(stem + QStringLiteral(".new.lock"), "4194301\nVelmora\nhost\n");
        } else {
            // Made anew by the next save.
            ASSERT_TRUE(RemoveOwnFolder(OwnRoad::SettingsFile, work));
            const bool killed =
                killedRightAfterMkdir(QFile::encodeName(work + QLatin1Char('.')), [&] {
                    WriteSettingText(app, section::Cfg, QStringLiteral("Probe"),
                                     QStringLiteral("killed"));
                });
            if (!killed) {
                GTEST_SKIP() << "a save cannot be traced to its mkdir here";
            }
        }
        const QString leftByKill = left();
        EXPECT_FALSE(leftByKill.isEmpty());
        if (c.thenStart) {
            // As the start takes them.
            ClearSettingsLeftovers();
            ClearSaveLeftovers();
        } else {
            WriteSettingText(app, section::Cfg, QStringLiteral("Probe"),
                             QStringLiteral("round %1").arg(round));
            EXPECT_EQ(stored(), QStringLiteral("round %1").arg(round))
                << dialogs->messages().join('|').toStdString()
                << sessionLog().pendingLines.right(600).toStdString();
        }
        EXPECT_EQ(left().toStdString(), std::string())
            << "the kill left: " << leftByKill.toStdString();
        for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
            EXPECT_EQ(testsupport::lookAtEntry(it.key()).toStdString(), it.value().toStdString());
        }
    }
}

// A save killed while it writes leaves its hidden copy beside the file; the next save of the same
// name takes it away, or else the next start, and a file of the user's named like such a copy
// stays.
TEST_F(OwnRoads, TheCopyOfAKilledSaveGoesAtTheNextSave) {
    const QString root = dir.filePath(QStringLiteral("killed"));
    wire(root);
    const QString folder = root + QStringLiteral("/Ant/");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("LAST.QX");
    const auto copies = [&folder] {
        return QDir(folder).entryList({QStringLiteral(".LAST.QX.*.new")},
                                      QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    };
    const auto killedSave = [&path] {
        testsupport::Watchdog guard(QStringLiteral("a killed save"));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setWriteFailurePrefix(path, [] {
                ::raise(SIGKILL);
                return true;
            });
            SaveWholeFile(path, "never whole");
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    };
    ASSERT_TRUE(SaveWholeFile(path, "first"));
    ASSERT_NO_FATAL_FAILURE(killedSave());
    ASSERT_EQ(copies().size(), 1);
    const QString mine = folder + QStringLiteral(".LAST.QX.mine.new");
    ASSERT_NO_FATAL_FAILURE(testsupport::plantUserEntry(mine, UserKind::Regular, QString()));
    const QString users = testsupport::lookAtEntry(mine);

    ASSERT_TRUE(SaveWholeFile(path, "second"));
    EXPECT_EQ(copies(), QStringList{QStringLiteral(".LAST.QX.mine.new")});
    EXPECT_EQ(testsupport::lookAtEntry(mine), users);

    // Killed again, and the program started anew before any save of that name.
    ASSERT_NO_FATAL_FAILURE(killedSave());
    ASSERT_EQ(copies().size(), 2);
    ClearSaveLeftovers();
    EXPECT_EQ(copies(), QStringList{QStringLiteral(".LAST.QX.mine.new")});
    EXPECT_EQ(testsupport::lookAtEntry(mine), users);
}

}  // namespace

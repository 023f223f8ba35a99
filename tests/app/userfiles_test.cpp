// Files the user names that are no files to read: a FIFO would hold the program in the open for
// ever and /dev/zero would fill the memory. Every road that reads such a name refuses it with a
// message and leaves the description as it was.
#include "apptestfixture.h"

#include "app/dispatcher.h"
#include "app/startdesc.h"
#include "app/ui/appshell.h"
#include "app/ui/frmmainmenu.h"
#include "app/ui/programports.h"
#include "common/scripteddialogport.h"
#include "files/qxblockfile.h"
#include "model/descarraytools.h"
#include "plot/ui/frmplot.h"
#include "results/ui/frmeditor.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

QByteArray descBytes() {
    return QXBlockFile().BuildBlockFileBytes(kBlockDescFile, std::nullopt, QString(),
                                             QStringLiteral("compare"));
}

// A FIFO and a link to /dev/zero named base.ext in folder.
QStringList nonFiles(const QString& folder, const QString& base, const QString& ext) {
    const QString fifo = folder + QLatin1Char('/') + base + QStringLiteral("_pipe.") + ext;
    const QString zero = folder + QLatin1Char('/') + base + QStringLiteral("_zero.") + ext;
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << fifo.toStdString();
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero)) << zero.toStdString();
    return {fifo, zero};
}

// Ends the test program when its memory grows by more than 3 GB while reading: /dev/zero read to
// its end would take all the machine has before the watchdog's limit.
class MemoryGuard {
public:
    MemoryGuard() : m_start(residentMB()) {
        m_thread = std::thread([this] {
            while (!m_done.load()) {
                if (residentMB() > m_start + 3000) {
                    std::fprintf(stderr, "MEMORY: a read grew past 3 GB\n");
                    std::_Exit(3);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~MemoryGuard() {
        m_done = true;
        m_thread.join();
    }
    MemoryGuard(const MemoryGuard&) = delete;
    MemoryGuard& operator=(const MemoryGuard&) = delete;

private:
    static long residentMB() {
        QFile f(QStringLiteral("/proc/self/statm"));
        if (!f.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const QList<QByteArray> fields = f.readAll().split(' ');
        return fields.size() > 1 ? fields[1].toLong() * (::sysconf(_SC_PAGESIZE) / 1024) / 1024 : 0;
    }

    long m_start;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

void triggerMenu(AppShell* shell, const char* name) {
    auto* action = shell->controlCenter()->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
}

class UserFiles : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The description's bytes carry the time of writing.
        setProgInfoClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0)); });
        shell = &installProgramPorts();
        dialogs = std::make_unique<ScriptedDialogPort>();
        LoadDefaultDesc();
        shell->ShowControlCenter();
        ASSERT_NE(shell->controlCenter(), nullptr);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmEditor")) {
                delete w;
            }
        }
        dialogs.reset();
        removeProgramPorts();
        setProgInfoClock({});
        ShellTest::TearDown();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    AppShell* shell = nullptr;
    std::unique_ptr<ScriptedDialogPort> dialogs;
};

TEST_F(UserFiles, EveryRoadThatReadsANamedFileRefusesAFifoOrADevice) {
    // An open text window whose own File > Open is one of the roads.
    const QString text = path(QStringLiteral("Plain.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text\r\n");
    }
    struct Road {
        const char* name;
        const char* ext;
        bool named;  // no file dialog: the name comes from the description or the settings
        std::function<void(const QString&)> act;
    };
    const Road roads[] = {
        {"File > Open", "QX", false, [&](const QString&) { triggerMenu(shell, "mnuFileOpen"); }},
        {"File > Open of a NEC deck", "NEC", false,
         [&](const QString&) { triggerMenu(shell, "mnuFileOpen"); }},
        {"File > Add Description", "QX", false,
         [&](const QString&) { triggerMenu(shell, "mnuFileAddDesc"); }},
        {"File > Import Wires", "txt", false,
         [&](const QString&) { triggerMenu(shell, "mnuFileImportAdd"); }},
        {"File > View File", "txt", false,
         [&](const QString&) { triggerMenu(shell, "mnuFileView"); }},
        {"File > Edit File", "txt", false,
         [&](const QString&) { triggerMenu(shell, "mnuFileEdit"); }},
        {"File > Edit Antenna Notes", "txt", false,
         [&](const QString&) {
             SetDescFileName(path(QStringLiteral("Ant.QX")));
             triggerMenu(shell, "mnuFileEditAntNotes");
         }},
        {"File > Edit Current Ant Notes", "txt", true,
         [&](const QString& name) {
             SetDescFileName(QString(name).replace(QStringLiteral(".txt"), QStringLiteral(".QX")));
             triggerMenu(shell, "mnuFileEditCurrentAntNotes");
         }},
        {"Utilities > Edit .INI file", "INI", true,
         [&](const QString& name) {
             startValues().IniFilePath = name;
             triggerMenu(shell, "mnuUtilEditINI");
         }},
        {"the text window's File > Open", "txt", false,
         [&](const QString&) {
             OpenFileInEditor(text, false, true, true, false, false, 0);
             for (QWidget* w : QApplication::topLevelWidgets()) {
                 if (w->objectName() == QLatin1String("frmEditor")) {
                     for (QAction* a : w->findChildren<QAction*>()) {
                         if (a->text() == QLatin1String("&Open. . .")) {
                             a->trigger();
                             return;
                         }
                     }
                 }
             }
             ADD_FAILURE() << "no text window with File > Open";
         }},
        {"File > Open in Trace View", "PF", false,
         [&](const QString&) {
             shellState().TraceViewMode = true;
             triggerMenu(shell, "mnuFileOpen");
             shellState().TraceViewMode = false;
         }},
        {"the 2D plot's Add Trace", "PF", false, [](const QString&) { AddTrace(); }},
        {"the description named at start", "QX", true,
         [](const QString& name) { LoadStartDescription(name); }},
    };
    curDesc().DescRecord.Title = QStringLiteral("The description before");
    SetDescFileName(path(QStringLiteral("Before.QX")));
    int n = 0;
    for (const Road& road : roads) {
        for (const QString& name :
             nonFiles(dir.path(), QStringLiteral("r%1").arg(++n), QString::fromLatin1(road.ext))) {
            SCOPED_TRACE(std::string(road.name) + " with " + name.toStdString());
            const QByteArray before = descBytes();
            const QString nameBefore = workFileNames().descFilePath;
            dialogs->clear();
            if (!road.named) {
                dialogs->answerFile({name});
            }
            {
                testsupport::Watchdog guard(QString::fromLatin1(road.name), 60000);
                MemoryGuard memory;
                road.act(name);
            }
            EXPECT_TRUE(dialogs->messages()
                            .join(QLatin1Char('|'))
                            .contains(name + QStringLiteral(" is not a regular file.")))
                << dialogs->messages().join(QLatin1Char('|')).toStdString();
            if (QString::fromLatin1(road.name).startsWith(QLatin1String("File > Open")) ||
                QString::fromLatin1(road.name).startsWith(QLatin1String("File > Add"))) {
                EXPECT_EQ(descBytes(), before);
                EXPECT_EQ(workFileNames().descFilePath, nameBefore);
            }
            SetDescFileName(nameBefore);
        }
    }
}

// The file named on the command line of a real start: the program says why it is refused,
// loads the default description and goes on answering (it ends when the session asks it to).
TEST_F(UserFiles, AFifoOrADeviceNamedOnTheCommandLineIsRefusedAtStart) {
    for (const QString& name :
         nonFiles(dir.path(), QStringLiteral("start"), QStringLiteral("QX"))) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess p;
        QProcessEnvironment env = testsupport::privateHomeEnvironment(home.path());
        // Reading /dev/zero would otherwise take all the machine's memory before the deadline.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                       QStringLiteral("hard_rss_limit_mb=3000"));
        p.setProcessEnvironment(env);
        p.start(testsupport::buildDir() + QStringLiteral("/Velmora"), {name});
        ASSERT_TRUE(p.waitForStarted(30000));
        const QString logPath = home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
        auto log = [&logPath] {
            QFile f(logPath);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        const QString refusal = name + QStringLiteral(" is not a regular file.");
        QDeadlineTimer deadline(120000);
        while (!log().contains(refusal) && !deadline.hasExpired() &&
               p.state() == QProcess::Running) {
            QThread::msleep(100);
        }
        const QString text = log();
        p.terminate();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(30000);
        }
        EXPECT_TRUE(text.contains(refusal)) << text.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    }
}

}  // namespace

namespace {

// What a save must leave as it found it: a FIFO, a device (made here, where the rights allow)
// and a read-only file, each named base_*.ext in folder.
struct Untouchable {
    QString path;
    mode_t type;
    QByteArray bytes;
};

QList<Untouchable> untouchables(const QString& folder, const QString& base, const QString& ext,
                                bool readOnly) {
    QList<Untouchable> list;
    const QString stem = folder + QLatin1Char('/') + base;
    const QString fifo = stem + QStringLiteral("_pipe.") + ext;
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << fifo.toStdString();
    list.append({fifo, S_IFIFO, {}});
    // A copy of /dev/null's node: replacing it harms nothing but the test's folder.
    const QString device = stem + QStringLiteral("_null.") + ext;
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        list.append({device, S_IFCHR, {}});
    }
    if (readOnly) {
        const QString kept = stem + QStringLiteral("_kept.") + ext;
        QFile f(kept);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept\r\n");
        f.close();
        EXPECT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::ReadGroup));
        list.append({kept, S_IFREG, QByteArray("kept\r\n")});
    }
    return list;
}

void expectUntouched(const Untouchable& u) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(u.path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IFMT, u.type);
    if (u.type == S_IFREG) {
        EXPECT_EQ(st.st_mode & 0777, mode_t{0440});
        QFile f(u.path);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), u.bytes);
        f.setPermissions(QFile::ReadOwner | QFile::ReadGroup);
    }
}

frmEditor* textWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* e = qobject_cast<frmEditor*>(w); e && e->isVisible()) {
            return e;
        }
    }
    return nullptr;
}

QAction* textWindowAction(const char* text) {
    frmEditor* e = textWindow();
    if (e == nullptr) {
        return nullptr;
    }
    for (QAction* a : e->findChildren<QAction*>()) {
        if (a->text() == QLatin1String(text)) {
            return a;
        }
    }
    return nullptr;
}

}  // namespace

// A save never puts a plain file in the place of a FIFO or a device (as root it would replace
// even /dev/null), and a file whose mode makes it read-only keeps its bytes and its mode also
// for root, on the roads where no save dialog stands between: each says why nothing was saved.
TEST_F(UserFiles, EveryRoadThatSavesLeavesAFifoADeviceAndAReadOnlyFileAlone) {
    const QString text = path(QStringLiteral("Plain.txt"));
    struct Road {
        const char* name;
        const char* ext;
        bool dialog;  // the name comes through the save dialog, which refuses a read-only file
        // What the road's own check says before any writing; empty: the writing says why.
        const char* refusal;
        std::function<void(const QString&)> act;
    };
    const Road roads[] = {
        {"File > Save Description As", "QX", true, "",
         [&](const QString&) { triggerMenu(shell, "mnuFileSave"); }},
        {"File > Save Description As a NEC deck", "NEC", true, "",
         [&](const QString&) { triggerMenu(shell, "mnuFileSave"); }},
        {"File > Save Description As with the block format", "QX1", true, "",
         [&](const QString&) {
             fileState().SpecialSwitches[2] = true;
             triggerMenu(shell, "mnuFileSave");
             fileState().SpecialSwitches[2] = false;
         }},
        {"the text window's Save As", "txt", true, "",
         [&](const QString&) {
             OpenFileInEditor(text, false, true, true, false, false, 0);
             QAction* a = textWindowAction("Save &As. . .");
             ASSERT_NE(a, nullptr);
             a->trigger();
             delete textWindow();
         }},
        {"the text window's Save of its own file", "txt", false, "",
         [&](const QString& name) {
             // The file was a plain one when the window read it.
             const QString moved = name + QStringLiteral(".away");
             ASSERT_TRUE(QFile::rename(name, moved));
             {
                 QFile f(name);
                 ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             }
             OpenFileInEditor(name, false, true, true, false, false, 0);
             ASSERT_TRUE(QFile::remove(name));
             ASSERT_TRUE(QFile::rename(moved, name));
             QAction* a = textWindowAction("&Save");
             ASSERT_NE(a, nullptr);
             a->trigger();
             delete textWindow();
         }},
        // The print dialog takes any name; a FIFO would hold the program until some reader came.
        {"the text window's Print into a file", "pdf", false, "",
         [&](const QString& name) {
             OpenFileInEditor(text, false, true, true, false, false, 0);
             PrinterChoice choice;
             choice.outputFile = name;
             dialogs->answerPrinter(choice);
             QAction* a = textWindowAction("&Print. . .");
             ASSERT_NE(a, nullptr);
             a->trigger();
             delete textWindow();
         }},
        // A FIFO would hold the program in the open until some reader came.
        {"FF Plot of a frequency sweep into its data file", "txt", false, "unable to write to the",
         [&](const QString& name) {
             CalcState& c = calcState();
             const int32_t options = c.SweepOptions;
             c.SweepOptions = 1 | (1 << 13);
             c.SweepDataFileName = name;
             MM(111);
             c.SweepOptions = options;
             c.SweepDataFileName.clear();
         }},
    };
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text\r\n");
    }
    SetDescFileName(path(QStringLiteral("Before.QX")));
    int n = 0;
    for (const Road& road : roads) {
        for (const Untouchable& u : untouchables(dir.path(), QStringLiteral("w%1").arg(++n),
                                                 QString::fromLatin1(road.ext), !road.dialog)) {
            SCOPED_TRACE(std::string(road.name) + " with " + u.path.toStdString());
            dialogs->clear();
            if (road.dialog) {
                dialogs->answerFile({u.path});
            }
            {
                testsupport::Watchdog guard(QString::fromLatin1(road.name), 60000);
                road.act(u.path);
            }
            expectUntouched(u);
            const QString said = dialogs->messages().join(QLatin1Char('|'));
            const QString reason = *road.refusal != '\0' ? QString::fromLatin1(road.refusal)
                                   : u.type == S_IFREG   ? QStringLiteral("read-only")
                                                         : QStringLiteral("Not a regular file");
            EXPECT_TRUE(said.contains(reason)) << said.toStdString();
            EXPECT_EQ(workFileNames().descFilePath, path(QStringLiteral("Before.QX")));
        }
    }
}

// Every dialog the program can open, listed from its own windows (app/dialogroads.h), up in the
// real program with a field typed when the session ends by a real SIGTERM: the program ends
// within seconds with status 0, records no undo step after the request, and LAST.QX holds the
// description as it was before the dialog.
#include "app/apptestfixture.h"
#include "app/dialogroads.h"
#include "app/ownenginewiring.h"
#include "app/privatedisplay.h"

#include "app/ccgrid.h"
#include "model/descops.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A road as the listing hands it on: keys of a step apart by spaces, steps by " | ".
QString keysOf(const QList<QStringList>& steps) {
    QStringList joined;
    for (const QStringList& step : steps) {
        joined << step.join(QLatin1Char(' '));
    }
    return joined.join(QStringLiteral(" | "));
}

QList<QStringList> stepsOf(const QString& keys) {
    QList<QStringList> steps;
    for (const QString& step : keys.split(QStringLiteral(" | "))) {
        steps << step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return steps;
}

struct Row {
    QString name;
    QString dialog;  // class and title
    QList<QStringList> steps;
};

// A home, a runtime folder and a current folder of its own for a program the test starts: a
// run the road starts writes only there.
QProcessEnvironment ownPlaces(const QString& home) {
    QProcessEnvironment env = testsupport::privateHomeEnvironment(home);
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QDir().mkpath(home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    return env;
}

// The listing, run in a child of this test program (see the listing test below). A road that
// holds the child beyond a minute is named and left out; the listing then goes on in a new
// child, past the roads inside windows already taken.
QList<Row> listRoads(QStringList& held, int& taken, QByteArray& walk) {
    QList<Row> rows;
    QSet<QString> seen;
    QSet<QString> done;
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/roads");
    const QString skip = dir.path() + QStringLiteral("/skip");
    const QString past = dir.path() + QStringLiteral("/done");
    for (int attempt = 0; attempt < 10; ++attempt) {
        writeFile(skip, held.join(QLatin1Char('\n')).toUtf8());
        writeFile(past, QStringList(done.begin(), done.end()).join(QLatin1Char('\n')).toUtf8());
        QFile::remove(out);
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = ownPlaces(home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("EVERYDIALOG_LIST"), out);
        env.insert(QStringLiteral("EVERYDIALOG_SKIP"), skip);
        env.insert(QStringLiteral("EVERYDIALOG_DONE"), past);
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(home.path());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=EveryDialog.ListsItsRoads")});
        QByteArray text;
        QDeadlineTimer quiet(60000);
        while (child.state() != QProcess::NotRunning && !quiet.hasExpired()) {
            child.waitForFinished(500);
            const QByteArray now = readFile(out);
            if (now.size() != text.size()) {
                quiet = QDeadlineTimer(60000);
                text = now;
            }
        }
        const bool hung = child.state() != QProcess::NotRunning;
        if (hung) {
            child.kill();
            child.waitForFinished(30000);
        }
        text = readFile(out);
        QString last;
        bool ended = false;
        for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0) == QLatin1String("take")) {
                if (!last.isEmpty()) {
                    done.insert(last);
                }
                last = f.value(1);
            } else if (f.value(0) == QLatin1String("dialog") && f.size() == 5 &&
                       !seen.contains(f[1])) {
                seen.insert(f[1]);
                rows << Row{f[1], f[2] + QStringLiteral(" \"") + f[3] + QLatin1Char('"'),
                            stepsOf(f[4])};
            } else if (f.value(0) == QLatin1String("end")) {
                ended = true;
            }
        }
        if (ended) {
            done.insert(last);
            break;
        }
        held << (hung ? last
                      : QStringLiteral("(the listing ended with %1 after %2)")
                            .arg(child.exitCode())
                            .arg(last));
        if (!hung) {
            break;
        }
    }
    taken = static_cast<int>(done.size());
    walk = readFile(dir.path() + QStringLiteral("/Walk.QX"));
    return rows;
}

// A description file with its time of writing (the 8 bytes before the program's name, in the
// block that names the program) made zero: the rest is the same for the same description.
QByteArray withoutWriteTime(QByteArray qx) {
    static const QByteArray name("\x07\x00\x00\x00Velmora", 11);
    const qsizetype at = qx.indexOf(name);
    if (at >= 8) {
        qx.replace(at - 8, 8, QByteArray(8, '\0'));
    }
    return qx;
}

// The description every road starts from.
void fresh() {
    NewDescription(QStringLiteral("Walk"), true);
    NormalizeDescription(QString(), false, 0);
}

class EveryDialog : public ShellTest {};

// The listing itself: only as the child of the walk below.
TEST_F(EveryDialog, ListsItsRoads) {
    const QString out = qEnvironmentVariable("EVERYDIALOG_LIST");
    if (out.isEmpty()) {
        GTEST_SKIP() << "run by EachGivesWayToTheSessionEndAsACancel";
    }
    const QStringList skipped =
        QString::fromUtf8(readFile(qEnvironmentVariable("EVERYDIALOG_SKIP")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QSet<QString> skip(skipped.begin(), skipped.end());
    // Roads inside a window a listing before this one has taken (those of the Control Center
    // open the windows again).
    const QStringList taken = QString::fromUtf8(readFile(qEnvironmentVariable("EVERYDIALOG_DONE")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QSet<QString> done(taken.begin(), taken.end());
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    const auto say = [&file](const QStringList& fields) {
        file.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        file.flush();
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::unique_ptr<ScriptedDialogPort> dialogs;
    AppShell& shell = installOwnEngineWiring(dialogs, dir.path());
    cfg().AD7Path = dir.path() + QLatin1Char('/');
    cfg().EN7Path = cfg().AD7Path;
    // The description every row of the walk starts the program with, as the program writes it.
    fresh();
    int32_t result = -1;
    SaveDescRecordFile(QFileInfo(out).path() + QStringLiteral("/Walk.QX"), 0, result, QString(),
                       QString());
    ASSERT_EQ(result, 0);
    // The program's own dialog port: its message boxes, questions and file dialogs are
    // dialogs of the table too.
    dialogs.reset();
    fresh();
    InitCCGridTexts();
    shell.ShowControlCenter();
    DialogRoadWalker walker(shell, fresh);
    walker.setRoadHook([&](const UiRoad& road) {
        if (skip.contains(road.name) ||
            (road.name.contains(QStringLiteral(": ")) && done.contains(road.name))) {
            return false;
        }
        say({QStringLiteral("take"), road.name});
        return true;
    });
    const QList<DialogRoad> roads = walker.walk([&](const DialogRoad& found, QDialog&) {
        say({QStringLiteral("dialog"), found.road.name, found.dialogClass, found.dialogTitle,
             keysOf(found.road.steps)});
    });
    say({QStringLiteral("end"), QString::number(walker.roadsTaken())});
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            w->close();
        }
    }
    removeOwnEngineWiring(dialogs);
}

// A program on a display of its own, in places of its own, taking rows one after another.
class Lane {
public:
    explicit Lane(const Row& frequency) : change(frequency) {}
    // walk: the description file every row starts the program with.
    QString prepare(const QByteArray& walk) {
        if (!home.isValid() || !display.start() || !display.startWindowManager()) {
            return QStringLiteral("no home or display");
        }
        env = display.programEnvironment(ownPlaces(home.path()));
        ant = home.path() + QStringLiteral("/Documents/Tarvo 7.0/Ant");
        QDir().mkpath(ant);
        return writeFile(ant + QStringLiteral("/Walk.QX"), walk) ? QString()
                                                                 : QStringLiteral("no Walk.QX");
    }
    ~Lane() {
        if (p.state() == QProcess::Running) {
            p.kill();
            p.waitForFinished(30000);
        }
    }

    // One session: the program started on Walk.QX, changed (an undo step), the road taken (none
    // for no road), a field typed, and the session ended by SIGTERM. Empty when all went as it
    // must; last gets LAST.QX.
    QString row(const Row* road, QByteArray& last) {
        QFile::remove(ant + QStringLiteral("/LAST.QX"));
        QDir(home.path() + QStringLiteral("/data/Tarvo/Tarvo 7.0/Temp")).removeRecursively();
        QFile::remove(logPath());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        // EVERYDIALOG_PROGRAM: another build's program (an older one, to see the rows fail).
        const QString other = qEnvironmentVariable("EVERYDIALOG_PROGRAM");
        p.start(other.isEmpty() ? testsupport::buildDir() + QStringLiteral("/Velmora") : other,
                {ant + QStringLiteral("/Walk.QX")});
        if (!p.waitForStarted(30000)) {
            return QStringLiteral("the program did not start");
        }
        const QString failure = drive(road);
        if (!failure.isEmpty()) {
            p.kill();
            p.waitForFinished(30000);
            return failure + QStringLiteral("\n") + log().right(1500);
        }
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(30000);
            return QStringLiteral("the session end did not end within 30 s\n") + log().right(1500);
        }
        const QString text = log();
        QStringList wrong;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            wrong << QStringLiteral("ended with status %1%2 ")
                             .arg(p.exitCode())
                             .arg(p.exitStatus() == QProcess::NormalExit ? "" : " (crashed)") +
                         QString::fromLocal8Bit(p.readAllStandardError().right(1500));
        }
        const qsizetype requested = text.indexOf(QStringLiteral("Session end requested"));
        if (requested < 0) {
            wrong << QStringLiteral("no session end in the log");
        } else if (text.indexOf(QStringLiteral("AddUndo"), requested) >= 0) {
            wrong << QStringLiteral("an undo step after the session end");
        }
        last = readFile(ant + QStringLiteral("/LAST.QX"));
        return wrong.isEmpty()
                   ? QString()
                   : wrong.join(QLatin1Char('\n')) + QLatin1Char('\n') + text.right(1500);
    }

private:
    QString log() const { return QString::fromUtf8(readFile(logPath())); }
    QString logPath() const {
        return home.path() + QStringLiteral("/Documents/Tarvo 7.0/LastRun.log");
    }
    // The window that came beside those seen; empty when none came within 30 s.
    QString newWindow(const QStringList& seen) {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && p.state() == QProcess::Running) {
            for (const QString& id : display.windowsOf(p.processId())) {
                if (!seen.contains(id)) {
                    return id;
                }
            }
            p.waitForFinished(50);
        }
        return QString();
    }
    QString drive(const Row* road) {
        QDeadlineTimer started(120000);
        QString cc;
        while ((!log().contains(QStringLiteral("Initialization complete")) ||
                (cc = display.windowsOf(p.processId(), QStringLiteral(" v\\. ")).value(0))
                    .isEmpty()) &&
               !started.hasExpired() && p.state() == QProcess::Running) {
            p.waitForFinished(100);
        }
        if (cc.isEmpty() || p.state() != QProcess::Running) {
            return QStringLiteral("no Control Center");
        }
        // The change before the dialog, as a user makes it: a new frequency (an undo step).
        QString entry;
        const QString to = takeRoad(cc, change.steps, entry);
        if (!to.isEmpty()) {
            return QStringLiteral("the frequency not reached: ") + to;
        }
        display.keyIn(entry, QStringLiteral("ctrl+a"));
        display.typeIn(entry, QStringLiteral("145"));
        display.keyIn(entry, QStringLiteral("Return"));
        QDeadlineTimer changed(60000);
        while (!log().contains(QStringLiteral("AddUndo")) && !changed.hasExpired() &&
               p.state() == QProcess::Running) {
            p.waitForFinished(50);
        }
        if (!log().contains(QStringLiteral("AddUndo"))) {
            return QStringLiteral("the frequency was not changed");
        }
        QDeadlineTimer gone(30000);
        while (display.windowsOf(p.processId()).contains(entry) && !gone.hasExpired()) {
            p.waitForFinished(50);
        }
        if (road == nullptr) {
            return QString();
        }
        QString window;
        const QString failure = takeRoad(cc, road->steps, window);
        if (!failure.isEmpty()) {
            return failure;
        }
        // A field typed in the dialog.
        display.typeIn(window, QStringLiteral("2"));
        return QString();
    }
    // Presses the keys of steps from the Control Center cc; window gets the window the last
    // step brought up. Empty when each step brought one.
    QString takeRoad(const QString& cc, const QList<QStringList>& steps, QString& window) {
        window = cc;
        for (const QStringList& step : steps) {
            QStringList seen = display.windowsOf(p.processId());
            bool first = true;
            for (const QString& key : step) {
                if (key.startsWith(QLatin1String("click3:"))) {
                    // The place as the listing's layout had it, carried over to the window's
                    // size on this screen: the columns of a grid widen with the window's font.
                    const QStringList at = key.mid(7).split(QLatin1Char(','));
                    const QRect real = display.placeOf(window);
                    int x = at.value(0).toInt();
                    int y = at.value(1).toInt();
                    if (real.isValid() && at.value(2).toInt() > 0 && at.value(3).toInt() > 0) {
                        x = x * real.width() / at.value(2).toInt();
                        y = y * real.height() / at.value(3).toInt();
                    }
                    display.activate(window);
                    display.xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
                                     window.trimmed(), QString::number(x), QString::number(y),
                                     QStringLiteral("click"), QStringLiteral("3")});
                } else if (first) {
                    display.keyIn(window, key);
                } else {
                    display.keyToFocus(key);
                }
                first = false;
                // A menu opens: the keys after it go to the menu.
                if (&key != &step.last() &&
                    (key.startsWith(QLatin1String("alt+")) || key == QLatin1String("Right") ||
                     key.startsWith(QLatin1String("click3:")))) {
                    const QString menu = newWindow(seen);
                    if (menu.isEmpty()) {
                        return QStringLiteral("no menu after ") + key;
                    }
                    seen << menu;
                }
            }
            window = newWindow(seen);
            if (window.isEmpty()) {
                return QStringLiteral("no window after ") + step.join(QLatin1Char(' '));
            }
        }
        return QString();
    }

    const Row& change;
    QTemporaryDir home;
    QString ant;
    QProcessEnvironment env;
    PrivateDisplay display;
    QProcess p;
};

TEST_F(EveryDialog, EachGivesWayToTheSessionEndAsACancel) {
    if (!qEnvironmentVariable("EVERYDIALOG_LIST").isEmpty()) {
        GTEST_SKIP() << "the listing's child";
    }
    const QString missing = missingPrograms(
        {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("openbox")});
    if (!missing.isEmpty()) {
        GTEST_SKIP() << missing.toStdString() << " missing";
    }
    testsupport::Watchdog guard(QStringLiteral("the walk over every dialog"), 840000);

    QStringList held;
    int taken = 0;
    QByteArray walk;
    QList<Row> rows = listRoads(held, taken, walk);
    // EVERYDIALOG_ONLY=pattern: only the rows whose road name matches it (a fault looked at again).
    const QString only = qEnvironmentVariable("EVERYDIALOG_ONLY");
    std::cout << taken << " roads listed, " << rows.size() << " brought up a dialog\n";
    for (const Row& r : rows) {
        std::cout << "  " << r.name.toStdString() << " -> " << r.dialog.toStdString() << '\n';
    }
    EXPECT_EQ(held.join(QStringLiteral("\n")).toStdString(), "")
        << "roads that held the program beyond a minute";
    // The change every row makes first: the Control Center's frequency row.
    const auto frequency = std::find_if(rows.begin(), rows.end(), [](const Row& r) {
        return r.name == QLatin1String("row Frequency");
    });
    ASSERT_NE(frequency, rows.end());
    const Row change = *frequency;
    // A dialog reached by several roads is given up once at the session end (the first road
    // listed); EVERYDIALOG_ALL=1 takes every road, for a walk without a time limit.
    if (qEnvironmentVariable("EVERYDIALOG_ALL").isEmpty()) {
        QSet<QString> dialogsSeen;
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&dialogsSeen](const Row& r) {
                                      const bool again = dialogsSeen.contains(r.dialog);
                                      dialogsSeen.insert(r.dialog);
                                      return again;
                                  }),
                   rows.end());
    }
    if (!only.isEmpty()) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&only](const Row& r) {
                                      return !r.name.contains(QRegularExpression(only));
                                  }),
                   rows.end());
    }
    ASSERT_GT(rows.size(), only.isEmpty() ? 40 : 0);

    ASSERT_FALSE(walk.isEmpty());

    // LAST.QX of two sessions changed the same way and ended with no dialog up: the same but for
    // the time of writing.
    QByteArray reference;
    {
        Lane first(change);
        QByteArray again;
        ASSERT_EQ(first.prepare(walk).toStdString(), "");
        ASSERT_EQ(first.row(nullptr, reference).toStdString(), "");
        ASSERT_EQ(first.row(nullptr, again).toStdString(), "");
        ASSERT_FALSE(reference.isEmpty());
        reference = withoutWriteTime(reference);
        ASSERT_EQ(withoutWriteTime(again), reference);
    }
    const auto asBefore = [&reference](const QByteArray& last) {
        return withoutWriteTime(last) == reference;
    };

    std::atomic<int> next{0};
    std::atomic<int> ran{0};
    std::atomic<int> unreached{0};
    std::mutex lock;
    QStringList failures;
    const int lanes = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int l = 0; l < lanes; ++l) {
        threads.emplace_back(QThread::create([&] {
            Lane lane(change);
            const QString broken = lane.prepare(walk);
            for (int i; (i = next++) < rows.size();) {
                const Row& road = rows[i];
                QByteArray last;
                QString failure = broken.isEmpty() ? lane.row(&road, last) : broken;
                if (failure.isEmpty() && !asBefore(last)) {
                    const QByteArray now = withoutWriteTime(last);
                    qsizetype at = 0;
                    while (at < now.size() && at < reference.size() && now[at] == reference[at]) {
                        ++at;
                    }
                    failure = QStringLiteral(
                                  "LAST.QX is not the description before the dialog "
                                  "(%1 bytes for %2, the first other at %3)")
                                  .arg(now.size())
                                  .arg(reference.size())
                                  .arg(at);
                }
                ++ran;
                const std::lock_guard<std::mutex> hold(lock);
                // A road whose keys did not bring its dialog up in the real program (a cell's
                // right click lands where the offscreen layout put the cell) is named, not
                // judged: the session end was not met with the dialog up.
                if (failure.startsWith(QLatin1String("no menu after")) ||
                    failure.startsWith(QLatin1String("no window after"))) {
                    std::cout << "  NOT REACHED " << road.name.toStdString() << ' '
                              << failure.section(QLatin1Char('\n'), 0, 0).toStdString()
                              << std::endl;
                    ++unreached;
                    continue;
                }
                std::cout << (failure.isEmpty() ? "  ok   " : "  FAIL ") << road.name.toStdString()
                          << ' ' << failure.section(QLatin1Char('\n'), 0, 0).toStdString()
                          << std::endl;
                if (!failure.isEmpty()) {
                    failures << road.name + QStringLiteral(" [") + road.dialog +
                                    QStringLiteral("; keys ") + keysOf(road.steps) +
                                    QStringLiteral("]: ") + failure;
                }
            }
        }));
        threads.back()->start();
    }
    for (const auto& t : threads) {
        t->wait();
    }
    std::cout << ran.load() << " rows ran\n";
    std::cout << unreached.load() << " rows not reached\n";
    EXPECT_EQ(ran.load(), rows.size());
    EXPECT_GT(ran.load() - unreached.load(), only.isEmpty() ? 40 : 0);
    EXPECT_EQ(failures.join(QStringLiteral("\n\n")).toStdString(), "");
}

}  // namespace

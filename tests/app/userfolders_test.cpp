// A folder of the user's own files, whether it is the current folder, a folder setting or the
// engine's working folder, keeps every file through every road that deletes: a run on the real
// engine, a sweep's clean-up of its step engines, the session end and the instance clean-ups.
#include "apptestfixture.h"
#include "ownenginewiring.h"

#include "app/appfolders.h"
#include "app/instances.h"
#include "calc/sweepahead.h"
#include "common/filehelpers.h"
#include "common/foldersettings.h"
#include "common/ownfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Files of every kind a user keeps, also under the names the program gives its own.
const QStringList kUserFiles = {
    QStringLiteral("notes.txt"),
    QStringLiteral("antenna.QX"),
    QStringLiteral("Calc.out"),
    QStringLiteral("Project/draft.QX"),
    QStringLiteral("Step engine 1/mine.txt"),
    QStringLiteral("Instance_2/mine.txt"),
    QStringLiteral("QXCalc-nec2c-abc/run.nec"),
};

void plant(const QString& folder) {
    for (const QString& name : kUserFiles) {
        const QString path = folder + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("the user's own\n");
    }
}

QStringList missing(const QString& folder) {
    QStringList gone;
    for (const QString& name : kUserFiles) {
        if (!QFileInfo::exists(folder + QLatin1Char('/') + name)) {
            gone << name;
        }
    }
    return gone;
}

struct Road {
    const char* name;
    std::function<void()> run;
};

class UserFolders : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(std::filesystem::exists("/usr/bin/nec2c")) << "nec2c is needed";
        home = QDir::currentPath();
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(QFile::encodeName(home).constData()), 0);
        removeOwnEngineWiring(dialogs);
        ShellTest::TearDown();
    }

    // The program's own folders, made and used as a start makes them.
    void ownFolders() {
        const QString root = dir.filePath(QStringLiteral("own"));
        QDir().mkpath(root + QStringLiteral("/Temp/Instance_1/Undo"));
        shell = &installOwnEngineWiring(dialogs, root + QStringLiteral("/Temp/Instance_1"));
        appGlobals().EngineBaseFolder = testsupport::buildDir();
        startValues().folders.appData = root + QLatin1Char('/');
        startValues().folders.tempBase = root + QStringLiteral("/Temp/");
        for (const FolderSetting& s : FolderSettings()) {
            cfg().*(s.setting) = startValues().folders.*(s.def);
        }
        cfg().TF7Path = startValues().folders.tempBase;
        startWithEveryEngine(*shell);
    }

    QTemporaryDir dir;
    QString home;
    std::unique_ptr<ScriptedDialogPort> dialogs;
    AppShell* shell = nullptr;
};

QList<Road> deletingRoads() {
    return {
        {"a run",
         [] {
             runSourceDataAfresh();
             if (!startValues().engineWorkFolder.isEmpty()) {
                 EXPECT_EQ(calcResults().DataStatus, 0);
             }
         }},
        {"a sweep's step engines", [] { removeSweepSlotFolders(4); }},
        {"engines left behind", [] { removeLeftEngineFolders(startValues().engineWorkFolder); }},
        {"the undo files", [] { DeleteUndoFiles(false); }},
        {"the session end", [] { CleanInstanceFolder(startValues().instanceNumber, 0, true); }},
        {"the start's clean-up", [] { CleanInstanceFolder(0, 0, true); }},
        {"abandoned instances", [] { CleanAbandonedInstances(2); }},
    };
}

TEST_F(UserFolders, NoRoadDeletesAFileOfTheUsers) {
    struct Where {
        QString name;
        std::function<void(const QString&)> point;
    };
    QList<Where> places;
    // As a test or a script that never set the folders leaves them: every one empty, and the
    // program started from the user's folder.
    places.append({QStringLiteral("the current folder, nothing set"), [](const QString& user) {
                       for (const FolderSetting& s : FolderSettings()) {
                           cfg().*(s.setting) = QString();
                           startValues().folders.*(s.def) = QString();
                       }
                       startValues().engineWorkFolder.clear();
                       workFileNames().undoFolder.clear();
                       ASSERT_EQ(::chdir(QFile::encodeName(user).constData()), 0);
                   }});
    places.append({QStringLiteral("the current folder"), [](const QString& user) {
                       ASSERT_EQ(::chdir(QFile::encodeName(user).constData()), 0);
                   }});
    places.append({QStringLiteral("the engine's working folder"), [](const QString& user) {
                       startValues().engineWorkFolder = user + QLatin1Char('/');
                   }});
    for (const FolderSetting& s : FolderSettings()) {
        places.append(
            {s.key, [s](const QString& user) { cfg().*(s.setting) = user + QLatin1Char('/'); }});
        places.append({s.key + QStringLiteral(" as its default"), [s](const QString& user) {
                           cfg().*(s.setting) = user + QLatin1Char('/');
                           startValues().folders.*(s.def) = user + QLatin1Char('/');
                       }});
    }
    int n = 0;
    for (const Where& where : places) {
        for (const Road& road : deletingRoads()) {
            SCOPED_TRACE(where.name.toStdString() + ", " + road.name);
            const QString user = dir.filePath(QStringLiteral("user%1").arg(++n));
            plant(user);
            ownFolders();
            where.point(user);
            road.run();
            EXPECT_EQ(missing(user).join(QStringLiteral(", ")).toStdString(), "");
            ASSERT_EQ(::chdir(QFile::encodeName(home).constData()), 0);
            removeOwnEngineWiring(dialogs);
            resetAll();
        }
    }
}

// What the program made for itself still goes: the step engines' folders, the solver folder of
// an engine that was killed, an ended instance's folder and the scratch in its temporary folder.
TEST_F(UserFolders, WhatTheProgramMadeStillGoes) {
    ownFolders();
    const QString work = startValues().engineWorkFolder;
    ASSERT_TRUE(makeSweepSlotFolder(sweepSlotFolder(1)));
    ASSERT_TRUE(makeSweepSlotFolder(sweepSlotFolder(3)));
    // As an engine makes its solver folder and deck: each on the record before it is made.
    const QString solver = sweepSlotFolder(3) + QStringLiteral("QXCalc-nec2c-x1");
    ASSERT_TRUE(ClaimOwnFile(solver));
    ASSERT_TRUE(MakeOwnFolder(solver));
    ASSERT_TRUE(ClaimOwnFile(solver + QStringLiteral("/run.nec")));
    QFile(solver + QStringLiteral("/run.nec")).open(QIODevice::WriteOnly);
    removeLeftEngineFolders(work);
    EXPECT_FALSE(QFileInfo::exists(sweepSlotFolder(1)));
    EXPECT_FALSE(QFileInfo::exists(sweepSlotFolder(3)));

    ASSERT_TRUE(makeSweepSlotFolder(sweepSlotFolder(2)));
    removeSweepSlotFolders(2);
    EXPECT_FALSE(QFileInfo::exists(sweepSlotFolder(2)));

    ASSERT_TRUE(LockInstance(2));
    UnlockInstance();
    ASSERT_TRUE(QFileInfo(InstanceFolderOf(2, false, false)).isDir());
    clearOwnFolders();  // as in a later session: only the mark tells
    CleanInstanceFolder(2, 0, false);
    EXPECT_FALSE(QFileInfo::exists(InstanceFolderOf(2, false, false)));

    // Scratch the program wrote in its default temporary folder goes; the user's stays beside it.
    BuildDefaultFolders();
    setOwnFileRecord(QString());
    cfg().TF7Path = startValues().folders.tempBase;
    const QString scratch = cfg().TF7Path + QStringLiteral("scratch.tmp");
    const QString mine = cfg().TF7Path + QStringLiteral("scratch2.tmp");
    QDir().mkpath(cfg().TF7Path);
    QFile(scratch).open(QIODevice::WriteOnly);
    QFile(mine).open(QIODevice::WriteOnly);
    RecordOwnFile(scratch);
    CleanAbandonedInstances(0);
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_TRUE(QFileInfo::exists(mine));
}

}  // namespace

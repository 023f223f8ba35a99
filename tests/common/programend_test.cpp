/*
 * Tests the end of the program and the state it depends on: marking the description as changed,
 * closing windows, writing log and settings at exit, and building or removing the paths for work,
 * output and notes files. RecordingWindows stands in for both the shell and the plot port and
 * writes into one list, so the order of calls can be compared across the two. The fixture replaces
 * the abnormal stop by a flag, so a test can see that it was asked for and carry on. Log folder,
 * engine table and open windows have to be set up before EndPgm, which reads them once.
 */
#include "settingsfixture.h"

#include "common/filehelpers.h"
#include "common/plotport.h"
#include "common/shellport.h"
#include "common/versions.h"
#include "portfakes.h"

#include <QFileInfo>

namespace {

// Records what the program end and the change marking ask of the windows, in one list.
class RecordingWindows : public ShellPortStub, public PlotPortStub {
public:
    // One object serves both ports; two separate lists would lose the order between shell and plot
    // calls.
    RecordingWindows() {
        setShellPort(this);
        setPlotPort(this);
    }
    // Both ports must let go of this object before it is destroyed, as it is local to a test.
    ~RecordingWindows() override {
        setShellPort(nullptr);
        setPlotPort(nullptr);
    }

    // Overridden without recording, so that these calls do not appear in the sequences the tests
    // compare.
    void MMChangeComplete(int32_t, int32_t, int32_t) override {}
    void RefreshCCGrid() override {}
    void focusControlCenter() override {}
    void PublishAutoHandles(bool clear) override {
        calls << QString("PublishAutoHandles %1").arg(clear);
    }
    void ClearFFResults() override { calls << "ClearFF"; }
    void ClearNFResults() override { calls << "ClearNF"; }
    void CleanInstanceFolder(int32_t instance, int32_t mode, bool all) override {
        calls << QString("CleanInstanceFolder %1 %2 %3").arg(instance).arg(mode).arg(all);
    }
    void ReleaseGlobalObjects() override { calls << "Release"; }
    // Returns a copy, so a caller can walk it while unloadWindow removes entries from the
    // original.
    QList<LoadedWindow> loadedWindows() override { return windows; }
    void unloadWindow(quintptr id) override {
        for (qsizetype i = 0; i < windows.size(); ++i) {
            if (windows[i].id == id) {
                calls << "unload " + windows[i].name + windows[i].tag;
                // Removing inside the loop is fine only because the function returns at once; the
                // indexes behind i have shifted. An unknown id falls through without a record.
                windows.removeAt(i);
                return;
            }
        }
    }

    void Set2DPlotColors(const VArray<int32_t, 1>&, const VArray<int32_t, 1>&) override {}
    void Set2DPlotSizes(const VArray<int32_t, 1>&) override {}
    void Set3DPlotColors(const VArray<int32_t, 1>&) override {}
    void Set3DPlotSizes(const VArray<int32_t, 1>&) override {}
    void SetViewAntennaColors(const VArray<int32_t, 1>&) override {}
    void SetViewAntennaSizes(const VArray<int32_t, 1>&) override {}
    void SetSWRPlotColors(const VArray<int32_t, 1>&) override {}
    void SetSWRPlotSizes(const VArray<int32_t, 1>&) override {}
    void invalidateViewScale() override { calls << "ViewScale"; }
    void showCurrentResultTrace() override { calls << "Trace0"; }
    void CurrentFieldColumn() override { calls << "FieldColumn"; }

    void open(const QString& name, const QString& tag = QString()) {
        // Ids start at 1 and are not reused after an unload, so an old id cannot hit a newer
        // window.
        windows.append({name, tag, ++m_nextId});
    }

    QStringList calls;
    QList<LoadedWindow> windows;

private:
    quintptr m_nextId = 0;
};

class ProgramEndTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The handler captures this fixture, so TearDown has to remove it before the object goes
        // away.
        setAbnormalStopHandler([this] { m_stopped = true; });
    }
    void TearDown() override {
        setAbnormalStopHandler({});
        SettingsFixture::TearDown();
    }

    QString logText() {
        QFile f(root() + "LastRun.log");
        // A log that cannot be opened reads as empty text, which makes the content checks fail
        // instead of crashing.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    bool m_stopped = false;
};

// The full sequence of one clearing round. Results go first, then the view scale, the field column
// and the current trace; the comparison is by order, not only by content.
const QStringList kCleared = {"ClearFF", "ClearNF", "ViewScale", "FieldColumn", "Trace0"};

}  // namespace

// The change level only rises here: after 5, both 4 and 1 leave it at 5. Whether results are
// cleared depends on the level of the call itself, so 4 still clears everything while 2 and 1
// clear nothing.
TEST_F(ProgramEndTest, MarkDescChangedSequence) {
    RecordingWindows w;
    // The two lowest bits are set, so a cleared bit 0 shows up beside an untouched bit 1.
    changeState().SweepFlags = 3;
    MarkDescChanged(2, true);
    EXPECT_EQ(changeState().DescChangeLevel, 2);
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_EQ(changeState().SweepFlags, 3);

    // With false as second argument the results are cleared but the sweep flags stay.
    MarkDescChanged(5, false);
    EXPECT_EQ(changeState().DescChangeLevel, 5);
    EXPECT_EQ(w.calls, kCleared);
    EXPECT_EQ(changeState().SweepFlags, 3);

    w.calls.clear();
    MarkDescChanged(4, true);
    EXPECT_EQ(changeState().DescChangeLevel, 5);
    EXPECT_EQ(w.calls, kCleared);
    // Level 4 together with true takes bit 0 away: 3 becomes 2. Level 2 with true, above, did not.
    EXPECT_EQ(changeState().SweepFlags, 2);

    w.calls.clear();
    MarkDescChanged(1, true);
    EXPECT_EQ(changeState().DescChangeLevel, 5);
    EXPECT_TRUE(w.calls.isEmpty());
}

TEST_F(ProgramEndTest, UnloadAllFormsKeepsTheMainWindowAndOnRequestTheAntennaView) {
    RecordingWindows w;
    w.open("frmMainMenu");
    // The tag tells windows of the same name apart; "V" marks the antenna view, which an argument
    // of 1 keeps open.
    w.open("frmPlot", "V");
    w.open("frmPlot", "2");
    w.open("frmMenus");
    UnloadAllForms(1);
    // Windows close from the last opened to the first.
    EXPECT_EQ(w.calls, QStringList({"unload frmMenus", "unload frmPlot2"}));
    ASSERT_EQ(w.windows.size(), 2);
    UnloadAllForms(0);
    ASSERT_EQ(w.windows.size(), 1);
    EXPECT_EQ(w.windows[0].name, "frmMainMenu");
}

TEST_F(ProgramEndTest, NormalEndInOrder) {
    RecordingWindows w;
    // Written in capitals to check that the main window is recognised whatever the case of its
    // name.
    w.open("FRMMAINMENU");
    w.open("frmPlot", "V");
    // The folder must be set before the log is opened, because logText later reads the file from
    // there.
    sessionLog().folder = root();
    OpenSessionLog(false);
    StartValues& s = startValues();
    s.instanceNumber = 2;
    s.EngineTable(1, enginecol::ProgramFile) = VVariant("QXCalc_70_x64");
    s.EngineTable(1, enginecol::LastRunVersion) = VVariant("7.0.0 (x64)");
    s.EngineTable(3, enginecol::ProgramFile) = VVariant("QXCalcD_70_x64");
    s.EngineTable(3, enginecol::LastRunVersion) = VVariant("7.0.1 (x64)");
    // This row has a program file but no version of a last run, so nothing may be stored for it.
    // Two engines and the program itself make the 3 entries checked below.
    s.EngineTable(2, enginecol::ProgramFile) = VVariant("NotRun");
    settingsGlobals().Flags1 = 14;
    // Left open on purpose: the program end has to close files that are still in use.
    const int fileNo = FreeFileNo();
    int code = 0;
    QString text;
    OpenFileByMode(root() + "open.txt", fileNo, code, text, "O", false);
    ASSERT_TRUE(IsFileNoOpen(fileNo));

    EndPgm(true);

    // The instance folder is cleaned before the windows close, the main window goes after the
    // plot, and the global objects are released last, when no window is left to use them.
    EXPECT_EQ(w.calls, QStringList({"PublishAutoHandles 1", "CleanInstanceFolder 2 0 1",
                                    "unload frmPlotV", "unload FRMMAINMENU", "Release"}));
    EXPECT_FALSE(m_stopped);
    EXPECT_FALSE(IsFileNoOpen(fileNo));
    const QString log = logText();
    // The log is read without text translation, so the line ends appear as the two characters \r\n
    // on every platform.
    EXPECT_TRUE(log.contains("EndPgm: Normal exit\r\nClosing:")) << log.toStdString();
    const auto versions = ReadSectionValues(section::LastRunVersions);
    EXPECT_EQ(versions.size(), 3);
    EXPECT_EQ(ReadSettingText(section::LastRunVersions, "QXWpro.EXE"), GetVersionText(true, true));
    EXPECT_EQ(ReadSettingText(section::LastRunVersions, "QXCalc_70_x64"), "7.0.0 (x64)");
    EXPECT_EQ(ReadSettingText(section::LastRunVersions, "QXCalcD_70_x64"), "7.0.1 (x64)");
    EXPECT_EQ(GetSettingsValue("Flags1"), "14");

    // Once only.
    w.calls.clear();
    EndPgm(true);
    EXPECT_TRUE(w.calls.isEmpty());
}

// Compared with the normal end, the instance folder is not cleaned, no window is unloaded and the
// flags are not saved. The log entry is still written, and the global objects are still released.
TEST_F(ProgramEndTest, AbnormalEndKeepsTheInstanceAndStops) {
    RecordingWindows w;
    sessionLog().folder = root();
    OpenSessionLog(false);
    EndPgm(false);
    EXPECT_TRUE(m_stopped);
    EXPECT_EQ(w.calls, QStringList({"PublishAutoHandles 1", "Release"}));
    EXPECT_TRUE(logText().contains("EndPgm: Not normal exit\r\nClosing:"));
    // The fallback text comes back only when the key is absent, which shows that it was not
    // written at all, not even as an empty value.
    EXPECT_EQ(GetSettingsValue("Flags1", "<none>"), "<none>");
    // No engine row is filled in here, so the two engine entries of the normal case are missing
    // and one is left.
    EXPECT_EQ(ReadSectionValues(section::LastRunVersions).size(), 1);
}

TEST_F(ProgramEndTest, NotesFileNames) {
    struct Case {
        const char* desc;
        const char* prefix;
        const char* path;
        const char* name;
    };
    // Notes for a .QX description lie beside it under the same name. For a deck the prefix, an
    // underscore and the base name form the path, and the name comes back empty. In the last row
    // the folder b.c holds a dot as well, so the extension must be looked for in the file name
    // alone.
    const Case cases[] = {
        {"/a/Dip.QX", "/t/Instance_1/$NTEMP", "/a/Dip.txt", "Dip.txt"},
        {"/a/Yagi.NEC", "/t/Instance_1/$NTEMP", "/t/Instance_1/$NTEMP_Yagi.txt", ""},
        // A deck in lower case is a deck too: its notes never go beside it.
        {"/a/yagi.nec", "/t/Instance_1/$NTEMP", "/t/Instance_1/$NTEMP_yagi.txt", ""},
        {"/a/b.c/Loop.QX1", "", "/a/b.c/Loop.txt", "Loop.txt"},
    };
    for (const Case& c : cases) {
        QString path;
        QString name;
        GetNotesFileName(c.desc, c.prefix, path, name);
        EXPECT_EQ(path, c.path) << c.desc;
        EXPECT_EQ(name, c.name) << c.desc;
    }
}

TEST_F(ProgramEndTest, WorkAndOutputNames) {
    startValues().instanceNumber = 3;
    cfg().TF7Path = root() + "Temp/";
    cfg().OF7Path = root() + "Out/";
    // extra and cluster start with values that the call must replace, so an output that was
    // forgotten would show.
    QString instance, temp, undo, undoSlash, extra = "x";
    int32_t cluster = -1;
    GetWorkFileNames(instance, temp, undo, undoSlash, cluster, extra);
    EXPECT_EQ(instance, root() + "Temp/Instance_3/");
    EXPECT_EQ(temp, root() + "Temp/Instance_3/$NTEMP");
    EXPECT_EQ(undo, root() + "Temp/Instance_3/Undo");
    EXPECT_EQ(undoSlash, root() + "Temp/Instance_3/Undo/");
    EXPECT_GT(cluster, 0);
    EXPECT_EQ(extra, "");

    SetOutputFolder(false);
    EXPECT_EQ(workFileNames().outputFolderNoSlash, root() + "Out");
    // Instances other than the first add their number to the file name, which keeps two running
    // copies from writing the same file. Instance 1, checked below, has the plain name.
    EXPECT_EQ(workFileNames().lastZPath, root() + "Out/LastZ_Inst3.txt");
    EXPECT_EQ(workFileNames().lastZSortedPath, root() + "Out/LastZ_sorted_Inst3.txt");
    EXPECT_EQ(workFileNames().lastZBase, root() + "Out/LastZ_Inst3");
    EXPECT_EQ(sessionLog().folder, root() + "Out/");

    startValues().instanceNumber = 1;
    MakeOutputFileNames();
    EXPECT_EQ(workFileNames().lastZPath, root() + "Out/LastZ.txt");

    // With no temp path configured the function picks one and stores it in the configuration.
    cfg().TF7Path.clear();
    GetWorkFileNames(instance, temp, undo, undoSlash, cluster, extra);
    EXPECT_FALSE(cfg().TF7Path.isEmpty());
}

TEST_F(ProgramEndTest, DescFileNameAndKind) {
    // Set first, so that the test can see a new file name take the mark away.
    workFileNames().descModified = true;
    SetDescFileName("/a/Dip.qx");
    EXPECT_TRUE(IsDescQXOrNec());
    EXPECT_FALSE(workFileNames().descModified);
    EXPECT_EQ(workFileNames().descFolder, "/a/");
    // The base name keeps its dot, so base name and extension joined give back the file name; the
    // extension keeps its case as well.
    EXPECT_EQ(workFileNames().descBaseName, "Dip.");
    EXPECT_EQ(workFileNames().descExt, "qx");
    // A .QX1 has notes as a .QX has.
    SetDescFileName("/a/Dip.QX1");
    EXPECT_TRUE(IsDescQXOrNec());
    SetDescFileName("/a/deck.Nec");
    EXPECT_TRUE(IsDescQXOrNec());
    // The two other extensions give different negative kinds, so a caller can tell them apart.
    EXPECT_EQ(DescFileKindOf("x.EN"), -1);
    EXPECT_EQ(DescFileKindOf("x.txt"), -3);
}

TEST_F(ProgramEndTest, RemoveTempFolderOnlyWhenEmpty) {
    cfg().TF7Path = root() + "TempBase/";
    // The configured path and the temp base are the same folder here, so it may be removed. The
    // last block changes the configured path alone, and that folder stays.
    startValues().folders.tempBase = root() + "TempBase/";
    // A subfolder stands for another instance that still works in there, which has to keep the
    // base folder alive.
    QDir().mkpath(root() + "TempBase/Instance_2");
    RemoveTempFolder();
    EXPECT_TRUE(QFileInfo(root() + "TempBase").isDir());
    QDir().rmdir(root() + "TempBase/Instance_2");
    RemoveTempFolder();
    EXPECT_FALSE(QFileInfo::exists(root() + "TempBase"));
    RemoveTempFolder();  // nothing there: no error

    // A folder the user pointed the setting at stays, empty or not.
    cfg().TF7Path = root() + "Mine/";
    QDir().mkpath(root() + "Mine");
    RemoveTempFolder();
    EXPECT_TRUE(QFileInfo(root() + "Mine").isDir());
}

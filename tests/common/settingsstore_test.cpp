#include "settingsfixture.h"

#include "common/fileread.h"
#include "common/plotport.h"
#include "common/scripteddialogport.h"
#include "fullfolder.h"
#include "portfakes.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

class RecordingPlots : public PlotPortStub {
public:
    RecordingPlots() { setPlotPort(this); }
    ~RecordingPlots() override { setPlotPort(nullptr); }

    void Set2DPlotColors(const VArray<int32_t, 1>& c, const VArray<int32_t, 1>& t) override {
        calls << "2DColors";
        trace5 = t(5);
        background2D = c(4);
    }
    void Set2DPlotSizes(const VArray<int32_t, 1>&) override { calls << "2DSizes"; }
    void Set3DPlotColors(const VArray<int32_t, 1>&) override { calls << "3DColors"; }
    void Set3DPlotSizes(const VArray<int32_t, 1>&) override { calls << "3DSizes"; }
    void SetViewAntennaColors(const VArray<int32_t, 1>& c) override {
        calls << "VAColors";
        vaCount = c.UBound(1);
    }
    void SetViewAntennaSizes(const VArray<int32_t, 1>&) override { calls << "VASizes"; }
    void SetSWRPlotColors(const VArray<int32_t, 1>&) override { calls << "SWRColors"; }
    void SetSWRPlotSizes(const VArray<int32_t, 1>&) override { calls << "SWRSizes"; }
    void invalidateViewScale() override {}
    void showCurrentResultTrace() override {}
    void CurrentFieldColumn() override {}

    QStringList calls;
    int32_t trace5 = -1;
    int32_t background2D = -1;
    int vaCount = 0;
};

using SettingsStoreTest = SettingsFixture;

QString cfgText(const char* key) {
    return ReadSettingText(section::Cfg, QString::fromLatin1(key), "<missing>");
}

}  // namespace

TEST_F(SettingsStoreTest, StoreLivesInThePrivateConfigFolder) {
    SetSettingsValue("Probe", VVariant("1"));
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    EXPECT_TRUE(settingsFilePath().startsWith(config + "/Tarvo/"))
        << settingsFilePath().toStdString();
    EXPECT_TRUE(QFileInfo::exists(settingsFilePath()));
}

TEST_F(SettingsStoreTest, FirstRunWritesMarkerColoursAndEveryCfgKeyWithItsDefault) {
    RecordingPlots plots;
    LoadAllSettings();

    EXPECT_EQ(ReadSettingText(section::Verification, "Name"), "Tarvo");
    EXPECT_EQ(ReadSettingText(section::Verification, "Ver"), "7.0");
    EXPECT_EQ(ReadSettingText(section::Verification, "Check"), "6000");
    EXPECT_EQ(GetStatusValue("Color Defaults"), "1");
    EXPECT_EQ(GetSettingsValue("2D_Plot_Background_Color"), "16777215");
    EXPECT_EQ(GetSettingsValue("2D_Rcld_Trc_10_Color"), "8388863");
    EXPECT_EQ(GetSettingsValue("VA_Port2_Connector_Color"), "255");
    EXPECT_EQ(GetSettingsValue("SWR_Cursor_Color"), "65280");
    // Sizes are not part of the default colours.
    EXPECT_EQ(GetSettingsValue("2D_Cursor_Size", "<missing>"), "<missing>");

    for (const QString& key : CfgKeyNames()) {
        EXPECT_TRUE(CfgKeyExists(key)) << key.toStdString();
    }
    EXPECT_EQ(cfgText("DGSig"), "0.005");
    EXPECT_EQ(cfgText("DGEps"), "13");
    EXPECT_EQ(cfgText("GndFileTol"), "1");
    EXPECT_EQ(cfgText("Bear"), "0");
    EXPECT_EQ(cfgText("FreqOn2DPlot"), "-1");
    EXPECT_EQ(cfgText("CalcEng7"), "-1");
    EXPECT_EQ(cfgText("AutoComplete"), "no");
    EXPECT_EQ(cfgText("AutoSuggest"), "");
    EXPECT_EQ(cfgText("NEC4GndType"), "H");
    EXPECT_EQ(cfgText("PrinterDataFont"), "#105Arial0008.2500");
    EXPECT_EQ(cfgText("OF7Path"), startValues().folders.documents);
    EXPECT_EQ(cfgText("TF7Path"), startValues().folders.tempBase);
    EXPECT_TRUE(QFileInfo(startValues().folders.tempBase).isDir());
    EXPECT_EQ(settingsGlobals().Flags1, 6);

    EXPECT_EQ(plots.calls, QStringList({"2DColors", "2DSizes", "3DColors", "3DSizes", "VAColors",
                                        "VASizes", "SWRColors", "SWRSizes"}));
    EXPECT_EQ(plots.trace5, 65535);
    EXPECT_EQ(plots.vaCount, 18);
}

TEST_F(SettingsStoreTest, VerificationValues) {
    struct Case {
        const char* name;
        const char* ver;
        const char* check;
        int32_t status;
    };
    const Case cases[] = {
        {"Tarvo", "7.0", "6000", 0}, {"tarvo", "7.0", "6000", 0},   {"Tarvo", "7.0", "6000.0", 0},
        {"Tarvo", "7.0", "6001", 2}, {"Tarvo", "7.1", "6000", 2},   {"Other", "7.0", "6000", 2},
        {"Tarvo", "7.0", "x", 2},    {"Tarvo", "7.0", " 6000 ", 0},
    };
    for (const Case& c : cases) {
        clearSettingsStore();
        WriteSettingText("Tarvo", section::Verification, "Name", c.name);
        WriteSettingText("Tarvo", section::Verification, "Ver", c.ver);
        WriteSettingText("Tarvo", section::Verification, "Check", c.check);
        int32_t status = 0;
        CheckSettingsVerification(status);
        EXPECT_EQ(status, c.status) << c.name << " " << c.ver << " " << c.check;
        if (c.status == 2) {
            EXPECT_EQ(ReadSettingText(section::Verification, "Check").toDouble(), 6000);
            EXPECT_EQ(ReadSettingText(section::Verification, "Ver"), "7.0");
        }
    }
    clearSettingsStore();
    int32_t status = 0;
    CheckSettingsVerification(status);
    EXPECT_EQ(status, 1);
}

TEST_F(SettingsStoreTest, ChangedVerificationWritesTheDefaultColoursAgain) {
    LoadAllSettings();
    SetSettingsValue("3D_Background_Color", int32_t(123));
    LoadAllSettings();  // matching marker: the user's colour stays
    EXPECT_EQ(plotTables().Plot3DColors(1), 123);

    WriteSettingText("Tarvo", section::Verification, "Check", "6001");
    LoadAllSettings();
    EXPECT_EQ(GetSettingsValue("3D_Background_Color"), "16777215");
    EXPECT_EQ(plotTables().Plot3DColors(1), 16777215);
    EXPECT_EQ(ReadSettingText(section::Verification, "Check"), "6000");
}

TEST_F(SettingsStoreTest, ColourMarkerZeroWithoutColoursWritesThem) {
    LoadAllSettings();
    SetStatusValue("Color Defaults", VVariant("0"));
    DeleteSettingKey(section::Settings, "2D_Plot_Primary_Trace_Tot_Color");
    DeleteSettingKey(section::Settings, "3D_Background_Color");
    LoadAllSettings();
    EXPECT_EQ(GetSettingsValue("3D_Background_Color"), "16777215");
    EXPECT_EQ(GetStatusValue("Color Defaults"), "1");
}

TEST_F(SettingsStoreTest, StoredValuesAreRepairedAtStart) {
    struct Case {
        const char* key;
        const char* stored;
        const char* extNec4;
        const char* extNec5;
        const char* saved;
    };
    const Case cases[] = {
        {"CalcEng7", "6", "", "", "4"},
        {"CalcEng7", "6", "/opt/nec4/nec4d", "", "6"},
        {"CalcEng7", "8", "", "", "7"},
        {"CalcEng7", "8", "", "/opt/nec5", "8"},
        {"NEC4GndType", "h", "", "", "h"},
        {"NEC4GndType", "Q", "", "", "X"},
        {"NEC4GndType", "", "", "", "X"},
        {"GridStyle", "12abc", "", "", "0"},  // not a number: the default stays
        {"GridStyle", "1", "", "", "1"},
        {"Bear", "True", "", "", "-1"},
        {"Bear", "yes", "", "", "0"},
        {"DGEps", "20,5", "", "", "20.5"},  // either separator is read
        {"DGEps", "x", "", "", "13"},
    };
    for (const Case& c : cases) {
        clearSettingsStore();
        resetSettingsGlobals();
        LoadAllSettings();
        SetCfgValue(c.key, VVariant(c.stored), settype::Text);
        SetCfgValue("ExtNEC4FileSpec", VVariant(c.extNec4), settype::Text);
        SetCfgValue("ExtNEC5FileSpec", VVariant(c.extNec5), settype::Text);
        LoadAllSettings();
        EXPECT_EQ(cfgText(c.key), c.saved) << c.key << "=" << c.stored;
    }
}

TEST_F(SettingsStoreTest, OnlyIfMissingWritesOnlyMissingOrEmptyTexts) {
    SetCfgValue("EN7Path", VVariant("/a/"), settype::Text, true);
    EXPECT_EQ(cfgText("EN7Path"), "/a/");
    SetCfgValue("EN7Path", VVariant("/b/"), settype::Text, true);
    EXPECT_EQ(cfgText("EN7Path"), "/a/");
    SetCfgValue("EN7Path", VVariant(""), settype::Text);
    SetCfgValue("EN7Path", VVariant("/c/"), settype::Text, true);
    EXPECT_EQ(cfgText("EN7Path"), "/c/");
    // Other types always write.
    SetCfgValue("TabUnits", int32_t(2), settype::Long, true);
    SetCfgValue("TabUnits", int32_t(3), settype::Long, true);
    EXPECT_EQ(cfgText("TabUnits"), "3");
}

TEST_F(SettingsStoreTest, FloatsUseTheLocaleSeparatorAndReadBackUnderTheOther) {
    setDecimalDelim(QLatin1Char(','));
    SetCfgValue("DGSig", 0.005f);
    EXPECT_EQ(cfgText("DGSig"), "0,005");
    setDecimalDelim(QLatin1Char('.'));
    VVariant v = 1.0f;
    GetCfgValue("DGSig", v);
    EXPECT_EQ(v, VVariant(0.005f));
}

TEST_F(SettingsStoreTest, KeysAndSectionsIgnoreCase) {
    WriteSettingText("Tarvo", "settings", "flags1", "10");
    EXPECT_EQ(GetSettingsValue("Flags1"), "10");
    SetSettingsValue("FLAGS1", int32_t(12));
    const auto values = ReadSectionValues(section::Settings);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0].first, "flags1");
    EXPECT_EQ(values[0].second, "12");
    EXPECT_TRUE(CfgKeyExists("x") == false);
    SetCfgValue("NoAutoGLCk", VVariant("-xxx"));  // the marker itself counts as missing
    EXPECT_FALSE(CfgKeyExists("noautoglck"));
}

TEST_F(SettingsStoreTest, TypedReadsKeepTheTargetsKindAndItsDefaultOnBadText) {
    struct Case {
        VVariant target;
        int32_t type;
        const char* stored;
        VVariant expected;
    };
    const Case cases[] = {
        {VVariant(false), settype::Auto, "-1", VVariant(true)},
        {VVariant(true), settype::Auto, "0", VVariant(false)},
        {VVariant(false), settype::Auto, "True", VVariant(true)},
        {VVariant(true), settype::Auto, "false", VVariant(false)},
        {VVariant(false), settype::Auto, "2", VVariant(true)},
        {VVariant(true), settype::Auto, "maybe", VVariant(true)},
        {VVariant(int32_t(7)), settype::Auto, "12", VVariant(int32_t(12))},
        {VVariant(int32_t(7)), settype::Auto, "2.5", VVariant(int32_t(2))},  // halves to even
        {VVariant(int32_t(7)), settype::Auto, "abc", VVariant(int32_t(7))},
        {VVariant(int32_t(7)), settype::Auto, "", VVariant(int32_t(7))},
        {VVariant(int32_t(7)), settype::Auto, "99999999999", VVariant(int32_t(7))},
        {VVariant(1.0f), settype::Auto, "1,5", VVariant(1.5f)},
        {VVariant(1.0f), settype::Auto, "1e40", VVariant(1.0f)},
        {VVariant(1.0f), settype::Auto, "", VVariant(1.0f)},
        {VVariant("a"), settype::Auto, "text 1", VVariant("text 1")},
        {VVariant(int32_t(0)), settype::Bool, "True", VVariant(int32_t(-1))},
    };
    for (const Case& c : cases) {
        WriteSettingText("Tarvo", "Test", "K", c.stored);
        VVariant target = c.target;
        ReadTypedSetting("Test", "K", target, c.type);
        EXPECT_EQ(target, c.expected) << c.stored;
    }
    // A missing key leaves the target as it is.
    VVariant target = int32_t(5);
    ReadTypedSetting("Test", "Missing", target, settype::Auto);
    EXPECT_EQ(target, VVariant(int32_t(5)));
}

TEST_F(SettingsStoreTest, WrittenTexts) {
    SetSettingsValue("B", true);
    SetSettingsValue("B2", int32_t(1), settype::Bool);
    SetSettingsValue("I", int32_t(-15));
    SetSettingsValue("F", 1234567.0f);
    SetSettingsValue("E", VVariant());
    EXPECT_EQ(GetSettingsValue("B"), "-1");
    EXPECT_EQ(GetSettingsValue("B2"), "-1");
    EXPECT_EQ(GetSettingsValue("I"), "-15");
    EXPECT_EQ(GetSettingsValue("F"), "1234567");
    EXPECT_EQ(GetSettingsValue("E", "<def>"), "");
    EXPECT_EQ(GetSettingsValue("Missing", int32_t(4)), "4");

    SaveSettingText(section::LastRunVersions, "A", "");
    EXPECT_FALSE(SectionExists(section::LastRunVersions));
    startValues().RegAppName.clear();
    SaveSettingText(section::LastRunVersions, "A", "1");
    startValues().RegAppName = "Tarvo";
    EXPECT_FALSE(SectionExists(section::LastRunVersions));
}

TEST_F(SettingsStoreTest, Flags1) {
    LoadAllSettings();
    EXPECT_EQ(settingsGlobals().Flags1, 6);
    SetSettingsValue("Flags1", int32_t(10));
    LoadAllSettings();
    EXPECT_EQ(settingsGlobals().Flags1, 10);
    SetSettingsValue("Flags1", VVariant("junk"));
    LoadAllSettings();
    EXPECT_EQ(settingsGlobals().Flags1, 6);
}

TEST_F(SettingsStoreTest, PlotTables) {
    PlotColorTables t;
    Load2DColors(t.Plot2DColors, t.Plot2DTraceColors);
    Load3DSizes(t.Plot3DSizes);
    EXPECT_EQ(t.Plot2DColors(9), 16711935);
    EXPECT_EQ(t.Plot2DTraceColors(7), 16711808);
    EXPECT_EQ(t.Plot3DSizes(3), 2);

    SetSettingsValue("2D_Rcld_Trc_5_Color", VVariant("255"));
    SetSettingsValue("2D_Rcld_Trc_6_Color", VVariant("red"));
    Load2DColors(t.Plot2DColors, t.Plot2DTraceColors);
    EXPECT_EQ(t.Plot2DTraceColors(5), 255);
    EXPECT_EQ(t.Plot2DTraceColors(6), 255);  // its default

    VArray<int32_t, 1> sizes;
    sizes.ReDim(1, 5);
    for (int i = 1; i <= 5; ++i) {
        sizes(i) = 10 + i;
    }
    SaveVASizes(sizes);
    VArray<int32_t, 1> back;
    LoadVASizes(back);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(back(i), 10 + i);
    }
    EXPECT_EQ(GetSettingsValue("VA_Uncon_Ends_Line_Width"), "15");

    // Every key name is distinct across the tables.
    QStringList all;
    for (PlotTable table : {PlotTable::Colors2D, PlotTable::TraceColors2D, PlotTable::Sizes2D,
                            PlotTable::Colors3D, PlotTable::Sizes3D, PlotTable::VAColors,
                            PlotTable::VASizes, PlotTable::SWRColors, PlotTable::SWRSizes}) {
        int32_t n = 0;
        const PlotSettingKey* keys = plotTableKeys(table, n);
        for (int32_t i = 0; i < n; ++i) {
            all << QString::fromLatin1(keys[i].key).toLower();
        }
    }
    EXPECT_EQ(all.size(), 65);
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 65);
}

TEST_F(SettingsStoreTest, DefectiveFolderShowsTheMessageAtStart) {
    ScriptedDialogPort dialogs;
    WriteSettingText("Tarvo", section::Cfg, "OF7Path", root() + "Data");
    LoadAllSettings();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("One or more folders specified for output"));
    EXPECT_EQ(cfg().OF7Path, startValues().folders.documents);
}

// A settings file that cannot be written on a full disk stays byte for byte as it was, whatever
// room is left: none, room for a lock but not the file, room for part of it. The user is told
// once, the log tells every time, no half-written file is left beside it, and once there is
// room the change is kept.
TEST_F(SettingsStoreTest, FullDiskKeepsTheSettingsFileWholeAndTellsTheUserOnce) {
    for (int i = 0; i < 200; ++i) {
        WriteSettingText("Tarvo", section::Settings, QStringLiteral("Key%1").arg(i),
                         QStringLiteral("a setting the user chose, number %1").arg(i));
    }
    WriteSettingText("Tarvo", section::Cfg, "Probe", "old");
    const QString path = settingsFilePath();
    const QString name = QFileInfo(path).fileName();
    QByteArray before;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    ASSERT_GT(before.size(), 8192) << "the file spans pages, so part of it can fit";
    FullFolder disk(QFileInfo(path).path(), true, {{name, before}}, "size=256k");
    if (!disk.ready()) {
        GTEST_SKIP() << "no small file system can be mounted here (needs the right to mount)";
    }
    ScriptedDialogPort dialogs;
    int failed = 0;
    // Free pages given back one at a time, up to enough for the lock, the copy and Qt's own file.
    for (int pages = 0; pages <= 8; ++pages) {
        SCOPED_TRACE(pages);
        if (pages > 0) {
            ASSERT_TRUE(disk.release(4096));
        }
        WriteSettingText("Tarvo", section::Cfg, "Probe", QStringLiteral("new %1").arg(pages));
        const QByteArray now = disk.read(name);
        if (now == before) {
            ++failed;
            EXPECT_EQ(cfgText("Probe"), "old");
        } else {
            EXPECT_EQ(cfgText("Probe"), QStringLiteral("new %1").arg(pages));
            EXPECT_TRUE(now.contains("Key199=")) << now.size();
            before = now;
        }
        QStringList left = QDir(QFileInfo(path).path())
                               .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        EXPECT_EQ(left.join(' '), name + QStringLiteral(" filler"));
    }
    EXPECT_GE(failed, 3);
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('\n').toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains(path));
    EXPECT_TRUE(dialogs.messages()[0].contains("No space left on device"))
        << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains("room on its disk"))
        << dialogs.messages()[0].toStdString();
    EXPECT_EQ(sessionLog().pendingLines.count(QStringLiteral("** Settings: ")), failed)
        << sessionLog().pendingLines.toStdString();

    ASSERT_TRUE(disk.release());
    WriteSettingText("Tarvo", section::Cfg, "Probe", "kept");
    EXPECT_EQ(cfgText("Probe"), "kept");
    EXPECT_TRUE(disk.read(name).contains("Probe=kept"));
    EXPECT_EQ(dialogs.messages().size(), 1);
}

// A settings file the user made read-only is not replaced behind his back (root could), and he
// hears why his change is not kept.
TEST_F(SettingsStoreTest, ReadOnlySettingsFileIsLeftAloneAndTheUserIsTold) {
    WriteSettingText("Tarvo", section::Cfg, "Probe", "old");
    const QString path = settingsFilePath();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The box waits for the user with the store's lock let go: another instance's save does not
    // wait for him too.
    struct LockLooker : ScriptedDialogPort {
        QString lock;
        bool lockFree = false;
        int msgBox(const QString& prompt, int style, const QString& title) override {
            QLockFile other(lock);
            lockFree = other.tryLock(0);
            return ScriptedDialogPort::msgBox(prompt, style, title);
        }
    } dialogs;
    dialogs.lock = path + QStringLiteral(".lock");
    WriteSettingText("Tarvo", section::Cfg, "Probe", "new");
    EXPECT_TRUE(dialogs.lockFree);
    DeleteSection(section::Cfg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    EXPECT_EQ(cfgText("Probe"), "old");
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString said = dialogs.messages()[0];
    EXPECT_TRUE(said.contains("read-only")) << said.toStdString();
    // Room on the disk would not help; what the user loses beside his settings is named.
    EXPECT_FALSE(said.contains("room on")) << said.toStdString();
    EXPECT_TRUE(said.contains("automation link")) << said.toStdString();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    // Told once while it lasts; once a save went through, the next failure is news again.
    WriteSettingText("Tarvo", section::Cfg, "Probe", "newer");
    EXPECT_EQ(cfgText("Probe"), "newer");
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    WriteSettingText("Tarvo", section::Cfg, "Probe", "newest");
    EXPECT_EQ(cfgText("Probe"), "newer");
    EXPECT_EQ(dialogs.messages().size(), 2);
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
}

// A settings file kept elsewhere and linked in (a dotfiles collection) stays the file in use: the
// change is written where the link leads, in that file's folder and with its mode, and the link
// stays. Only what cannot be done is shown: a link into a folder that is not there.
TEST_F(SettingsStoreTest, ASettingsFileThatIsALinkIsWrittenWhereItLeads) {
    WriteSettingText("Tarvo", section::Cfg, "Probe", "old");
    const QString path = settingsFilePath();
    QTemporaryDir dotfiles;
    ASSERT_TRUE(dotfiles.isValid());
    const QString target = dotfiles.filePath("Tarvo.ini");
    ASSERT_TRUE(QFile::rename(path, target));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(target, path));
    const QStringList configBefore = QDir(QFileInfo(path).path()).entryList(QDir::Files);
    ScriptedDialogPort dialogs;

    WriteSettingText("Tarvo", section::Cfg, "Probe", "new");
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), target);
    EXPECT_EQ(cfgText("Probe"), "new");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Probe=new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), configBefore);
    EXPECT_EQ(QDir(dotfiles.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"Tarvo.ini"});
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();

    // A link that leads into a folder that is gone: the user hears it, nothing is made.
    ASSERT_TRUE(QFile::remove(path));
    const QString nowhere = dotfiles.filePath("gone/Tarvo.ini");
    ASSERT_TRUE(QFile::link(nowhere, path));
    WriteSettingText("Tarvo", section::Cfg, "Probe", "newer");
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), nowhere);
    EXPECT_FALSE(QFileInfo::exists(dotfiles.filePath("gone")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(nowhere)) << dialogs.messages()[0].toStdString();
    QFile::remove(path);
}

// The box that tells a change was not kept names what stands in the way, and speaks of room on
// the disk only where the disk is full: a user told to free space would not look at his links.
// A link whose own folder takes no new file is written nowhere: the lock that cannot be made
// there is named, with the folder's refusal, not the file the link leads to.
TEST_F(SettingsStoreTest, AChangeNotKeptIsToldByItsOwnCause) {
    WriteSettingText("Tarvo", section::Cfg, "Probe", "old");
    const QString path = settingsFilePath();
    const QString folder = QFileInfo(path).path();
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".kept")));
    QTemporaryDir dotfiles;
    ASSERT_TRUE(dotfiles.isValid());
    const QString target = dotfiles.filePath(QFileInfo(path).fileName());
    const QString lockTold =
        path + QStringLiteral(".lock, which each save makes, cannot be made in its folder: ");
    struct Case {
        const char* what;
        std::function<void()> plant;
        QString told;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"links by its name lead in a circle",
         [&] {
             ASSERT_TRUE(QFile::link(QStringLiteral("other.ini"), path));
             ASSERT_TRUE(QFile::link(QFileInfo(path).fileName(), folder + "/other.ini"));
         },
         "lead in a circle",
         {}},
        {"a read-only file",
         [&] {
             ASSERT_TRUE(QFile::copy(path + QStringLiteral(".kept"), path));
             ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
         },
         "read-only",
         {}},
        {"a link whose own folder takes no new file",
         [&] {
             ASSERT_TRUE(QFile::copy(path + QStringLiteral(".kept"), target));
             ASSERT_TRUE(QFile::link(target, path));
             ASSERT_TRUE(testsupport::setUnwritable(folder, true));
         },
         lockTold + QString::fromLocal8Bit(std::strerror(::geteuid() == 0 ? EPERM : EACCES)),
         [&] { ASSERT_TRUE(testsupport::setUnwritable(folder, false)); }},
        {"a link whose target's folder takes no new file, the target writable",
         [&] {
             QFile::remove(target);
             ASSERT_TRUE(QFile::copy(path + QStringLiteral(".kept"), target));
             ASSERT_TRUE(QFile::link(target, path));
             ASSERT_TRUE(testsupport::setUnwritable(dotfiles.path(), true));
         },
         QStringLiteral("the copy ") + dotfiles.path() + QStringLiteral("/.") +
             QFileInfo(path).fileName() +
             QStringLiteral(".*.new, which each save makes, cannot be made in its folder: ") +
             QString::fromLocal8Bit(std::strerror(::geteuid() == 0 ? EPERM : EACCES)),
         [&] { ASSERT_TRUE(testsupport::setUnwritable(dotfiles.path(), false)); }},
        {"a damaged file",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             QRandomGenerator bytes(42);
             for (int i = 0; i < 20000; ++i) {
                 f.putChar(static_cast<char>(bytes.bounded(256)));
             }
         },
         "cannot be read as settings",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.plant());
        settingsGlobals().StoreFailureTold = false;
        ScriptedDialogPort dialogs;
        WriteSettingText("Tarvo", section::Cfg, "Probe", "new");
        if (c.undo) {
            ASSERT_NO_FATAL_FAILURE(c.undo());
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString said = dialogs.messages()[0];
        EXPECT_TRUE(said.contains(c.told)) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("room on the disk"))) << said.toStdString();
        ::unlink(QFile::encodeName(path).constData());
        ::unlink(QFile::encodeName(folder + "/other.ini").constData());
    }
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".kept"), path));
}

// A FIFO put at the store's name between the program's look at it and its reading (a script that
// swaps links, another program) held the program in the FIFO's open for good, at the start or at
// File > Exit. Reads and saves beside a name swapped without pause between a link to the store
// and a link to a FIFO: none of them waits (the watchdog fails a read held in the open).
TEST_F(SettingsStoreTest, AFifoSwappedInAfterTheLookHoldsNoReadOrSave) {
    testsupport::Watchdog guard(QStringLiteral("settings read beside a swapped store"), 120000);
    WriteSettingText("Tarvo", section::Cfg, "Probe", "kept");
    const QString path = settingsFilePath();
    QTemporaryDir aside;
    ASSERT_TRUE(aside.isValid());
    const QByteArray real = QFile::encodeName(aside.filePath("real.ini"));
    const QByteArray fifo = QFile::encodeName(aside.filePath("pipe"));
    const QByteArray next = QFile::encodeName(aside.filePath("next"));
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::rename(name.constData(), real.constData()), 0);
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const auto pointAt = [&](const QByteArray& target) {
        return ::symlink(target.constData(), next.constData()) == 0 &&
               ::rename(next.constData(), name.constData()) == 0;
    };
    ASSERT_TRUE(pointAt(real));
    ScriptedDialogPort dialogs;
    std::atomic<bool> stop{false};
    std::atomic<bool> swapped{true};
    std::thread swapper([&] {
        while (!stop) {
            swapped = swapped && pointAt(fifo) && pointAt(real);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        if (i % 100 == 0) {
            WriteSettingText("Tarvo", section::Cfg, "Probe", QString::number(i));
        } else {
            cfgText("Probe");
        }
    }
    stop = true;
    swapper.join();
    EXPECT_TRUE(swapped);
    struct stat st {};
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), QFile::decodeName(real));
    ASSERT_EQ(::stat(real.constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_NE(cfgText("Probe"), "<missing>");
    QFile::remove(path);
}

// Another program swaps a FIFO and the store between the store's name and another without pause:
// a save takes the place only of the store it looked at, never of the FIFO that holds the name by
// the time its copy is ready, and no save waits.
TEST_F(SettingsStoreTest, ASaveReplacesNothingSwappedInAtTheStoresName) {
    testsupport::Watchdog guard(QStringLiteral("saves beside a FIFO swapped in"), 120000);
    WriteSettingText("Tarvo", section::Cfg, "Probe", "kept");
    const QString path = settingsFilePath();
    const QByteArray name = QFile::encodeName(path);
    const QByteArray other = QFile::encodeName(path + QStringLiteral(".swapped"));
    ASSERT_EQ(::mkfifo(other.constData(), 0600), 0);
    const auto removeBoth = qScopeGuard([&] {
        ::unlink(name.constData());
        ::unlink(other.constData());
    });
    ScriptedDialogPort dialogs;
    std::atomic<bool> stop{false};
    std::atomic<bool> swapped{true};
    std::thread swapper([&] {
        while (!stop) {
            swapped = swapped && ::renameat2(AT_FDCWD, name.constData(), AT_FDCWD,
                                             other.constData(), RENAME_EXCHANGE) == 0;
        }
    });
    for (int i = 0; i < 300; ++i) {
        settingsGlobals().StoreFailureTold = false;
        WriteSettingText("Tarvo", section::Cfg, "Probe", QString::number(i));
    }
    stop = true;
    swapper.join();
    if (!swapped) {
        GTEST_SKIP() << "this file system cannot exchange two names";
    }
    int fifos = 0;
    const QDir folder(QFileInfo(path).path());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &st) == 0 &&
            S_ISFIFO(st.st_mode)) {
            ++fifos;
        }
    }
    EXPECT_EQ(fifos, 1);
}

// Every setting read goes through the whole store: one of megabytes held a start for minutes,
// deaf to a session's end. A store larger than the program ever writes is told and left as it is;
// the defaults stand.
TEST_F(SettingsStoreTest, AStoreFarLargerThanTheProgramWritesIsToldAndLeft) {
    WriteSettingText("Tarvo", section::Cfg, "Probe", "kept");
    const QString path = settingsFilePath();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        const QByteArray line = "[Filler]\nk=" + QByteArray(200, 'x') + '\n';
        while (f.size() <= UserFileLimit(UserFileKind::Settings)) {
            f.write(line);
        }
    }
    // The program leaves it; the next test wants a store it can clear.
    const auto removeStore = qScopeGuard([&path] { QFile::remove(path); });
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    ScriptedDialogPort dialogs;
    EXPECT_EQ(cfgText("Probe"), "<missing>");
    WriteSettingText("Tarvo", section::Cfg, "Probe", "new");
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains(
        QStringLiteral("larger than a settings file of this program can be")))
        << dialogs.messages()[0].toStdString();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

// A store just under the size it is read at is not taken past it by the program's own change:
// the next read would drop every setting in it.
TEST_F(SettingsStoreTest, NoChangeTakesTheStorePastTheSizeItIsReadAt) {
    WriteSettingText("Tarvo", section::Cfg, "Probe", "kept");
    const QString path = settingsFilePath();
    const auto removeStore = qScopeGuard([&path] { QFile::remove(path); });
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("[Filler]\n");
        for (int n = 0; f.size() + 260 < UserFileLimit(UserFileKind::Settings); ++n) {
            f.write("k" + QByteArray::number(n) + '=' + QByteArray(200, 'x') + '\n');
        }
    }
    ASSERT_EQ(cfgText("Probe"), "kept");
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    ScriptedDialogPort dialogs;
    WriteSettingText("Tarvo", section::Cfg, "Probe", QString(300, QLatin1Char('n')));
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("the change would make it larger")))
        << dialogs.messages()[0].toStdString();
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(cfgText("Probe"), "kept");
}

// Whatever stands at the name of the store's lock is read as a lock only where it is one: a FIFO
// or a folder there held every start for good, and a file of the user's was taken away for its
// age. Only the lock of a program that has ended gives way; otherwise the change is told as not
// kept, and the entry stays as it was.
TEST_F(SettingsStoreTest, TheLockNameTakesNoFileOfTheUsersNorHoldsTheProgram) {
    WriteSettingText("Tarvo", section::Cfg, "Probe", "old");
    const QString lock = settingsFilePath() + QStringLiteral(".lock");
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // Older than the age at which a lock counts as stale.
    const auto makeOld = [](const QString& p) {
        const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 7200, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0);
    };
    // A dead instance's lock: Qt takes the lock's own lock (".rmlock") to take it away, and
    // reads what stands there.
    const QString deadLock = "2147483646\nVelmora\n" + QSysInfo::machineHostName() + '\n';
    struct Row {
        QString planted;
        testsupport::UserKind kind;
        bool besideDeadLock;
    };
    QList<Row> rows;
    for (const testsupport::UserKind kind : testsupport::kUserKinds) {
        rows.append({lock, kind, false});
        rows.append({lock + QStringLiteral(".rmlock"), kind, true});
    }
    for (const Row& row : rows) {
        const testsupport::UserKind kind = row.kind;
        SCOPED_TRACE((QString::fromLatin1(testsupport::userKindName(kind)) +
                      QStringLiteral(" at ") + QFileInfo(row.planted).fileName())
                         .toStdString());
        WriteSettingText("Tarvo", section::Cfg, "Probe", "old");
        ASSERT_EQ(cfgText("Probe"), "old");
        if (row.besideDeadLock) {
            QFile dead(lock);
            ASSERT_TRUE(dead.open(QIODevice::WriteOnly));
            dead.write(deadLock.toUtf8());
        }
        testsupport::plantUserEntry(row.planted, kind, outside.path());
        makeOld(row.planted);
        const QString before = testsupport::lookAtEntry(row.planted);
        settingsGlobals().StoreFailureTold = false;
        ScriptedDialogPort dialogs;
        // A write held for good fails the case instead of the whole run: the watch takes the
        // entry away and opens a FIFO, which lets the write go on.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool held = false;
        std::thread watch([&] {
            std::unique_lock<std::mutex> hold(m);
            if (!cv.wait_for(hold, std::chrono::seconds(30), [&] { return done; })) {
                held = true;
                const QByteArray away = QFile::encodeName(row.planted + QStringLiteral(".away"));
                ::rename(QFile::encodeName(row.planted).constData(), away.constData());
                const int fd = ::open(away.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        });
        WriteSettingText("Tarvo", section::Cfg, "Probe", "new");
        {
            const std::lock_guard<std::mutex> hold(m);
            done = true;
        }
        cv.notify_all();
        watch.join();
        EXPECT_FALSE(held) << "the write waited for good";
        if (!held) {
            EXPECT_EQ(testsupport::lookAtEntry(row.planted).toStdString(), before.toStdString());
            EXPECT_EQ(cfgText("Probe"), "old");
            const QString said = dialogs.messages().join('|');
            EXPECT_EQ(dialogs.messages().size(), 1) << said.toStdString();
            EXPECT_TRUE(said.contains(row.planted)) << said.toStdString();
        }
        for (const QString& name : {row.planted + QStringLiteral(".away"), row.planted, lock}) {
            QDir(name).removeRecursively();
            ::unlink(QFile::encodeName(name).constData());
        }
    }
    // The lock an instance killed while saving left goes, and the change is kept.
    {
        QFile stale(lock);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("2147483646\nVelmora\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    }
    ScriptedDialogPort dialogs;
    WriteSettingText("Tarvo", section::Cfg, "Probe", "newer");
    EXPECT_EQ(cfgText("Probe"), "newer");
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(lock));
}

// A file of the user's at the lock's name is no lock any instance will free, nor is a lock held
// through a whole wait (another computer's on a shared home, a program that hangs): saves after
// the first do not wait for it again (a start saves many times, each of which waited the whole
// time), the box names the cure, and the file stays.
TEST_F(SettingsStoreTest, AUsersFileAtTheLocksNameIsNotWaitedForAtEverySave) {
    const QString lock = settingsFilePath() + QStringLiteral(".lock");
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QProcess holder;
    holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(holder.waitForStarted());
    struct Row {
        const char* what;
        QByteArray lockText;  // empty: a file of the user's
        const char* cure;
        qint64 withinMs;  // three saves; one save's whole wait is 5 s, and three took 15
    };
    const Row rows[] = {
        {"a file of the user's", {}, "remove or move away ", 5000},
        {"another computer's lock", "4242\nVelmora\nworkstation2\n",
         "if it no longer runs, remove ", 10000},
        {"a live program's lock",
         QByteArray::number(holder.processId()) + "\nsleep\n" +
             QSysInfo::machineHostName().toUtf8() + '\n',
         "if it no longer runs, remove ", 10000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteSettingText("Tarvo", section::Cfg, "Probe", "old");
        if (row.lockText.isEmpty()) {
            testsupport::plantUserEntry(lock, testsupport::UserKind::Regular, outside.path());
        } else {
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(row.lockText);
        }
        const QString before = testsupport::lookAtEntry(lock);
        settingsGlobals().StoreFailureTold = false;
        ScriptedDialogPort dialogs;
        QElapsedTimer took;
        took.start();
        for (const char* value : {"a", "b", "c"}) {
            WriteSettingText("Tarvo", section::Cfg, "Probe", value);
        }
        EXPECT_LT(took.elapsed(), row.withinMs);
        EXPECT_EQ(cfgText("Probe"), "old");
        EXPECT_EQ(testsupport::lookAtEntry(lock).toStdString(), before.toStdString());
        const QString said = dialogs.messages().join('|');
        ASSERT_EQ(dialogs.messages().size(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(row.cure) + lock)) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("can be written again"))) << said.toStdString();
        ::unlink(QFile::encodeName(lock).constData());
        // Gone, the lock is taken again and the change kept.
        WriteSettingText("Tarvo", section::Cfg, "Probe", "d");
        EXPECT_EQ(cfgText("Probe"), "d");
    }
    holder.kill();
    holder.waitForFinished();
}

// Another instance that saves time after time (a start writes its settings dozens of times, each
// under the lock for a moment) leaves the lock free only for short moments: a save that waits
// finds one of them within its wait, where it kept missing them and told the user his settings
// could not be saved.
TEST_F(SettingsStoreTest, ASaveWaitingBesideAnotherInstancesRunOfSavesGetsItsTurn) {
    WriteSettingText("Tarvo", section::Cfg, "Probe", "old");
    const QString lockName = settingsFilePath() + QStringLiteral(".lock");
    std::atomic<bool> stop{false};
    std::atomic<bool> holding{false};
    // Held for 97 ms of every 100, as long as the wait lasts and longer.
    std::thread other([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!stop && std::chrono::steady_clock::now() < until) {
            QLockFile lock(lockName);
            lock.setStaleLockTime(0);
            if (lock.tryLock(1000)) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(97));
                lock.unlock();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        holding = true;
    });
    while (!holding) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    settingsGlobals().StoreFailureTold = false;
    ScriptedDialogPort dialogs;
    WriteSettingText("Tarvo", section::Cfg, "Probe", "new");
    stop = true;
    other.join();
    EXPECT_EQ(cfgText("Probe"), "new");
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
}

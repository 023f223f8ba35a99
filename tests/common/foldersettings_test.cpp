/*
 * Tests the repair of the folder entries in Cfg, the dialog values packed into one text, the
 * export of Cfg as a registry file, and registry calls answered from the settings store and an
 * install file. Most tests plant raw text in the store, run the function and then look at the
 * stored or returned text. They count on a store that starts empty: the export test expects no Cfg
 * section at first, the registry test no Settings section.
 */
#include "settingsfixture.h"

#include "common/filehelpers.h"
#include "common/foldersettings.h"
#include "common/registryaccess.h"

#include <QFileInfo>

namespace {

class FolderSettingsTest : public SettingsFixture {
protected:
    // The fallback text keeps an absent key apart from one stored as empty text, which a plain
    // empty result would not.
    QString cfgText(const QString& key) { return ReadSettingText(section::Cfg, key, "<missing>"); }
    void setCfg(const QString& key, const QString& text) {
        WriteSettingText("Tarvo", section::Cfg, key, text);
    }
};

}  // namespace

// AD7Path and TF7Path are absent, EN7Path is empty, OF7Path has no closing slash and GF7Path leads
// through a plain file. All of these end up with their defaults, but only the last two had a
// folder text to lose, and they are what turns replaced to true.
TEST_F(FolderSettingsTest, MissingEmptyDefectiveAndFailingFolders) {
    const DefaultFolders& d = startValues().folders;
    // A plain file where a folder should be: its "sub-folder" fails the test.
    writeFile(root() + "afile", "x");
    setCfg("EN7Path", "");
    setCfg("OF7Path", root() + "Data");
    setCfg("GF7Path", root() + "afile/sub/");
    setCfg("IV7Path", root() + "Docs/");  // a good one stays
    bool replaced = false;
    CheckFolderSettings(replaced);
    EXPECT_TRUE(replaced);

    EXPECT_EQ(cfgText("AD7Path"), d.appData);
    EXPECT_EQ(cfgText("EN7Path"), d.descriptions);
    EXPECT_EQ(cfgText("OF7Path"), d.documents);
    EXPECT_EQ(cfgText("GF7Path"), d.groundData);
    EXPECT_EQ(cfgText("IV7Path"), root() + "Docs/");
    EXPECT_EQ(cfgText("TF7Path"), d.tempBase);
    // A default is of use only when its folder is there, so two of them are looked for on the disk
    // too.
    EXPECT_TRUE(QFileInfo(d.descriptions).isDir());
    EXPECT_TRUE(QFileInfo(d.groundData).isDir());

    const QString log = sessionLog().pendingLines;
    EXPECT_TRUE(log.contains("Cfg entry EN7Path empty. New value = " + d.descriptions))
        << log.toStdString();
    EXPECT_TRUE(log.contains("Cfg entry OF7Path defective. Old value = " + root() +
                             "Data; new value = " + d.documents));
    EXPECT_TRUE(log.contains("Cfg entry GF7Path fails CkDir test with error code "));
    EXPECT_FALSE(log.contains("AD7Path"));  // a missing key is written without a word
}

// Defaults are filled in here as well, for the empty entry and the absent ones, but no folder
// chosen by the user is overwritten, so the flag stays false.
TEST_F(FolderSettingsTest, EmptyOrMissingAloneIsNoReplacement) {
    setCfg("EN7Path", "");
    bool replaced = false;
    CheckFolderSettings(replaced);
    EXPECT_FALSE(replaced);
}

TEST_F(FolderSettingsTest, TempFolderGetsTheVersionFolder) {
    // Made first, so that the entry is good as it stands and only the version folder has to be
    // added.
    QDir().mkpath(root() + "MyTemp");
    setCfg("TF7Path", root() + "MyTemp/");
    bool replaced = false;
    CheckFolderSettings(replaced);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(cfgText("TF7Path"), root() + "MyTemp/Tarvo 7.0/");
    EXPECT_TRUE(QFileInfo(root() + "MyTemp/Tarvo 7.0").isDir());

    // Already there: unchanged.
    CheckFolderSettings(replaced);
    // A call that did not notice the ending would make this "MyTemp/Tarvo 7.0/Tarvo 7.0/".
    EXPECT_EQ(cfgText("TF7Path"), root() + "MyTemp/Tarvo 7.0/");
}

// A stored value is the mark H1 and its entries, split at slashes; element 0 gets the mark and the
// entries start at 1. With local set, the decimal sign is turned into the one in use: "2,5" is
// read as "2.5" under a point. Without it the text comes back as stored. A closing slash counts as
// one more, empty entry, so "H1/1/2/" has three.
TEST_F(FolderSettingsTest, DialogValues) {
    struct Case {
        const char* stored;
        bool comma;
        bool local;
        // 0 means read, even with no entries after the mark; 1 means that the stored text is
        // empty.
        int32_t status;
        QStringList entries;
    };
    const Case cases[] = {
        {"H1/1/2,5/x", false, true, 0, {"1", "2.5", "x"}},
        {"H1/1/2,5/x", false, false, 0, {"1", "2,5", "x"}},
        {"H1/1/2.5/x", true, true, 0, {"1", "2,5", "x"}},
        {"H1/1/2/", false, true, 0, {"1", "2", ""}},
        {"H1", false, true, 0, {}},
        {"", false, true, 1, {}},
    };
    for (const Case& c : cases) {
        setDecimalDelim(c.comma ? QLatin1Char(',') : QLatin1Char('.'));
        SetSettingsValue("HelixVals", VVariant(c.stored));
        VArray<QString, 1> values;
        // No case expects -1, so a result the call leaves unset is noticed.
        int32_t status = -1;
        int32_t count = -1;
        LoadDialogValues("HelixVals", values, c.local, status, count);
        EXPECT_EQ(status, c.status) << c.stored;
        // Stops the test on a mismatch, because the loop below uses count to index the expected
        // entries.
        ASSERT_EQ(count, c.entries.size()) << c.stored;
        if (status == 0) {
            EXPECT_EQ(values(0), "H1");
            for (int i = 1; i <= count; ++i) {
                EXPECT_EQ(values(i), c.entries[i - 1]) << c.stored;
            }
        }
    }

    SetSettingsValue("GridVals", VVariant("H1/1/2/3"));
    VArray<QString, 1> values;
    int32_t status = 0;
    int32_t count = 0;
    // Three entries are stored but 2 is passed as the last argument: the mismatch gives status 2
    // and a count of 0, not the first two entries.
    LoadDialogValues("GridVals", values, false, status, count, 2);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(count, 0);
}

// With 0 as the third argument all four elements are saved, the empty third one showing as two
// slashes in a row; with 2 only the first two are. The mark H1 is put in front by the call.
TEST_F(FolderSettingsTest, SavedDialogValuesReadBack) {
    VArray<QString, 1> values;
    values.ReDim(1, 4);
    values(1) = "10";
    values(2) = "0.5";
    values(3) = "";
    values(4) = "y";
    // Starts as true, so the call has to clear it itself.
    bool failed = true;
    SaveDialogValues("InsulVals", values, 0, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(GetSettingsValue("InsulVals"), "H1/10/0.5//y");
    SaveDialogValues("InsulVals", values, 2, failed);
    EXPECT_EQ(GetSettingsValue("InsulVals"), "H1/10/0.5");
}

TEST_F(FolderSettingsTest, ExportEscapesAndWritesUtf8) {
    const QString path = root() + "$Cfg.dat";
    ExportCfgRegFile(path);
    EXPECT_FALSE(QFileInfo::exists(path));  // no Cfg section yet

    setCfg("EN7Path", "C:\\Temp\\");
    setCfg("Note", "say \"hi\" \u00e9");
    bool ok = false;
    bool created = false;
    registryAccess().SetValue("HKEY_CURRENT_USER", settingsKeyPath("Cfg"), "Count", QVariant(5),
                              regkind::DWord, false, false, ok, created);
    ASSERT_TRUE(ok);
    ExportCfgRegFile(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString text = QString::fromUtf8(bytes);
    EXPECT_TRUE(
        text.startsWith("Windows Registry Editor Version 5.00\r\n\r\n"
                        "[HKEY_CURRENT_USER\\Software\\Tarvo\\Tarvo\\Cfg]\r\n"));
    EXPECT_TRUE(text.contains("\"EN7Path\"=\"C:\\\\Temp\\\\\"\r\n"));
    EXPECT_TRUE(text.contains("\"Note\"=\"say \\\"hi\\\" \u00e9\"\r\n"));
    // U+00E9 is the two bytes C3 A9 in UTF-8, looked for before any decoding.
    EXPECT_TRUE(bytes.contains("\xc3\xa9"));
    // Count holds the number 5, but the export gives only a note with its type, not the value.
    EXPECT_TRUE(text.contains("\"Count\"=\"{Not String (Type 4)}\"\r\n"));
    EXPECT_TRUE(text.endsWith("\"\r\n\r\n"));
}

TEST_F(FolderSettingsTest, AutoCompleteChangesNothing) {
    cfg().AutoComplete = "yes";
    ApplyAutoCompleteSettings();
    EXPECT_EQ(GetWinAutoComplete(1), "");
    RestoreAutoCompleteSettings();
    EXPECT_FALSE(SectionExists("AutoComplete"));
}

// The steps build on each other: values written through the registry calls are read, overwritten
// or deleted by later ones until DeleteKey removes the whole section. GetSettingsValue sees the
// same values, as both work on one store.
TEST_F(FolderSettingsTest, RegistryOverTheStoreAndTheInstallFile) {
    RegistryAccess& reg = registryAccess();
    EXPECT_EQ(reg.HiveFromName("hkey_current_user"), kHKeyCurrentUser);
    EXPECT_EQ(reg.HiveFromName("HKEY_LOCAL_MACHINE"), kHKeyLocalMachine);
    // 2147483650 is 0x80000002, the Windows handle of this hive, given as decimal text.
    EXPECT_EQ(reg.HiveFromName("2147483650"), kHKeyLocalMachine);
    // The handle has its top bit set, so the cast makes it negative; it must be matched all the
    // same.
    EXPECT_EQ(reg.HiveFromName(int32_t(kHKeyClassesRoot)), kHKeyClassesRoot);
    EXPECT_EQ(reg.HiveFromName("HKCU"), 0);
    EXPECT_EQ(reg.HiveFromName(VVariant()), 0);

    const QString key = settingsKeyPath("Settings");
    int32_t type = 0;
    int32_t err = 0;
    EXPECT_EQ(reg.GetRegString("HKEY_CURRENT_USER", key, "Missing"), "");
    // A failed query for a number gives a marker value, where the text call above gives empty
    // text.
    EXPECT_EQ(
        reg.QueryValue("HKEY_CURRENT_USER", key, "Missing", regkind::DWord, type, 4, err, false),
        QVariant(kRegNumberFailed));

    bool ok = false;
    bool created = false;
    // The call reports success and a created key, yet the section does not exist afterwards, so
    // created is no proof that anything was stored.
    reg.SetRegString("HKEY_CURRENT_USER", key, "Empty", "", true, false, ok, created);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(created);
    EXPECT_FALSE(SectionExists("Settings"));

    reg.SetValue("HKEY_CURRENT_USER", key, "Num", QVariant(-7), regkind::DWord, true, false, ok,
                 created);
    EXPECT_TRUE(ok);
    // Written as "Num" and asked for as "num": the case of a name does not matter. The sign of -7
    // must survive too.
    EXPECT_EQ(reg.QueryValue("HKEY_CURRENT_USER", key, "num", regkind::DWord, type, 4, err, false),
              QVariant(-7));
    EXPECT_EQ(type, regkind::DWord);
    EXPECT_EQ(reg.GetRegString("HKEY_CURRENT_USER", key, "Num"), "");  // not a string

    reg.SetValue("HKEY_CURRENT_USER", key, "Bytes", QVariant(QByteArray("\x01\x02", 2)),
                 regkind::Binary, false, false, ok, created);
    EXPECT_EQ(
        reg.QueryValue("HKEY_CURRENT_USER", key, "Bytes", regkind::Binary, type, 16, err, false),
        QVariant(QByteArray("\x01\x02", 2)));
    // A value of the wrong kind is not written.
    reg.SetValue("HKEY_CURRENT_USER", key, "Bad", QVariant("text"), regkind::DWord, false, false,
                 ok, created);
    EXPECT_FALSE(ok);

    reg.SetRegString("HKEY_CURRENT_USER", key, "Text", "abc", false, false, ok, created);
    EXPECT_EQ(GetSettingsValue("Text"), "abc");
    EXPECT_EQ(reg.DeleteValue("HKEY_CURRENT_USER", key, "Text"), 0);
    EXPECT_EQ(GetSettingsValue("Text", "<gone>"), "<gone>");
    // Failure is a negative number, for a section that does not exist and for a key outside the
    // program's settings alike.
    EXPECT_LT(reg.DeleteValue("HKEY_CURRENT_USER", settingsKeyPath("NoSection"), "x"), 0);
    EXPECT_LT(reg.DeleteValue("HKEY_CURRENT_USER", "Software\\Other", "x"), 0);
    EXPECT_EQ(reg.DeleteKey("HKEY_CURRENT_USER", key), 0);
    EXPECT_FALSE(SectionExists("Settings"));

    // The install key is a file beside the program.
    setProgramFolder(root());
    // With no install file there yet, the answer is empty text.
    EXPECT_EQ(GetInstallValue("Platform"), "");
    writeFile(root() + kInstallFileName,
              "[Software\\Tarvo]\r\nPath=/opt/tarvo/\r\nPlatform=x64\r\n");
    EXPECT_EQ(GetInstallValue("Platform"), "x64");
    EXPECT_EQ(GetInstallValue("path"), "/opt/tarvo/");
    EXPECT_EQ(GetInstallValue("Other"), "");
    // The install key can be read but not written.
    reg.SetRegString("HKEY_LOCAL_MACHINE", kInstallKeyPath, "Path", "/x/", true, false, ok,
                     created);
    EXPECT_FALSE(ok);
    bool wow = true;
    reg.IsWow64(wow);
    EXPECT_FALSE(wow);
    // Cleared so that a later test does not find this install file.
    setProgramFolder(QString());
}

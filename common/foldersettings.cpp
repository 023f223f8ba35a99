/*
 * Checks and repairs the stored folder settings, joins and splits the remembered values of
 * dialogs, and renders section "Cfg" as registry-editor text. One table drives both the folder
 * check and the list handed to other code, so the two agree on keys and order. The check takes its
 * defaults from startValues(), whose folders must be filled in before it runs. The export builds
 * its whole text in memory first and only then hands it to SaveWholeFile, so a missing section
 * touches no file.
 */
#include "common/foldersettings.h"

#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/numformat.h"
#include "common/registryaccess.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/versions.h"

namespace {

// The two member pointers let one loop serve every key: the default is picked out of whichever
// DefaultFolders object is at hand, the setting out of a CfgSettings. The mode goes to CkDir
// unchanged.
struct FolderKey {
    const char* key;
    QString DefaultFolders::*def;
    int mode;
    QString CfgSettings::*setting;
};

// The row order is the order of checking. CheckFolderSettings also picks out the TF7Path row by
// its key text, so a key renamed here must be renamed there, or the version folder is no longer
// added.
const FolderKey kFolderKeys[] = {
    {"AD7Path", &DefaultFolders::appData, CkFolderTakes, &CfgSettings::AD7Path},
    {"EN7Path", &DefaultFolders::descriptions, CkFolderTakes, &CfgSettings::EN7Path},
    {"GF7Path", &DefaultFolders::groundData, CkFolderTakes, &CfgSettings::GF7Path},
    {"OF7Path", &DefaultFolders::documents, CkFolderTakes, &CfgSettings::OF7Path},
    {"TF7Path", &DefaultFolders::tempBase, CkSubfolderTakes, &CfgSettings::TF7Path},
    {"IV7Path", &DefaultFolders::ioncap, CkFolderTakes, &CfgSettings::IV7Path},
};

// Stores the setting first and then makes the folder. What MakeFolder reports stays in the locals
// here, so the setting stands whether or not the folder could be made.
void writeFolder(const QString& key, const QString& folder) {
    SetCfgValue(key, VVariant(folder), settype::Text);
    int errNo = 0;
    QString errText;
    bool failed = false;
    MakeFolder(folder, errNo, errText, failed);
}

// Cuts white space at the end only; blanks at the front can belong to a path and stay.
QString rightTrimmed(const QString& text) {
    QString t = text;
    while (!t.isEmpty() && t.back().isSpace()) {
        t.chop(1);
    }
    return t;
}

// Registry-editor escaping: backslashes doubled, quotes preceded by a backslash.
QString escapeRegText(const QString& text) {
    // One pass over the characters never escapes a backslash it has just added: a\b"c becomes
    // a\\b\"c. Left as it is, a value ending in a backslash would swallow the closing quote of its
    // line in the export.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            out += QLatin1Char('\\');
        }
        out += c;
    }
    return out;
}

std::array<QString, 2> g_savedAutoComplete;

}  // namespace

QList<FolderSetting> FolderSettings() {
    QList<FolderSetting> list;
    for (const FolderKey& f : kFolderKeys) {
        list.append({QString::fromLatin1(f.key), f.def, f.setting});
    }
    return list;
}

// Each key passes the tests in turn: present, not empty, ending in a slash, usable as a folder.
// The first three end the work on a key as soon as they fail, since the default just written needs
// no further test. The flag replaced is only ever raised here, so the caller must clear it
// beforehand.
void CheckFolderSettings(bool& replaced) {
    const DefaultFolders& defaults = startValues().folders;
    for (const FolderKey& f : kFolderKeys) {
        const QString key = QString::fromLatin1(f.key);
        const QString def = defaults.*(f.def);
        if (!CfgKeyExists(key)) {
            writeFolder(key, def);
            continue;
        }
        const QString stored = ReadSettingText(section::Cfg, key);
        if (stored.isEmpty()) {
            LogLine(QStringLiteral("Cfg entry ") + key + QStringLiteral(" empty. New value = ") +
                    def);
            writeFolder(key, def);
            continue;
        }
        // The trimmed copy serves this test alone: "/a/b/ " passes and keeps its blank, while
        // "/a/b" is given up for the default rather than completed with a slash.
        if (!rightTrimmed(stored).endsWith(QLatin1Char('/'))) {
            LogLine(QStringLiteral("Cfg entry ") + key +
                    QStringLiteral(" defective. Old value = ") + stored +
                    QStringLiteral("; new value = ") + def);
            replaced = true;
            writeFolder(key, def);
            continue;
        }
        QString folder = stored;
        // A TF7Path other than the default must carry the version folder. If AddVersionFolder
        // changes the path, the new one is stored and made; if not, there is nothing to store, but
        // the folder is still made before CkDir tests it.
        if (key == QLatin1String("TF7Path") && folder != def) {
            const QString withVersion = AddVersionFolder(folder, true);
            if (withVersion != folder) {
                folder = withVersion;
                writeFolder(key, folder);
            } else {
                int errNo = 0;
                QString errText;
                bool failed = false;
                MakeFolder(folder, errNo, errText, failed);
            }
        }
        int code = 0;
        QString text;
        CkDir(folder, f.mode, code, text);
        // Codes 0 and 1 are accepted. From 2 on the default takes over, unless the failing folder
        // is the default itself: then there is nothing else to fall back on, so the folder is made
        // once more and replaced stays as it was.
        if (code > 1) {
            if (folder != def) {
                LogLine(QStringLiteral("Cfg entry ") + key +
                        QStringLiteral(" fails CkDir test with error code ") +
                        QString::number(code) + QStringLiteral(". Old value = ") + folder +
                        QStringLiteral("; new value = ") + def);
                replaced = true;
                writeFolder(key, def);
            } else {
                int errNo = 0;
                QString errText;
                bool failed = false;
                MakeFolder(def, errNo, errText, failed);
            }
        }
    }
}

void LoadDialogValues(const QString& key, VArray<QString, 1>& values, bool localDecimal,
                      int32_t& status, int32_t& count, int32_t maxItems) {
    count = 0;
    const int32_t limit = maxItems == 0 ? 50 : maxItems;
    const QString text = GetSettingsValue(key);
    if (text.isEmpty()) {
        status = 1;
        return;
    }
    const QStringList parts = text.split(QLatin1Char('/'));
    // The first part is the header, so "H1/a/b" splits into three parts and n is 2. A text without
    // a slash gives n = 0, which loads with status 0 and no entries.
    const int32_t n = static_cast<int32_t>(parts.size()) - 1;
    // Leaves values as the caller passed it, with count still 0 from above.
    if (n > limit) {
        status = 2;
        return;
    }
    values.ReDim(0, n);
    for (int32_t i = 0; i <= n; ++i) {
        QString part = parts[i];
        // The converted text is kept only if it reads as a number, so an entry that is a word or a
        // name keeps its stored spelling. The header is left out of this.
        if (localDecimal && i > 0) {
            const QString local = ToLocalDecimal(part);
            double v = 0;
            if (ParseLocalNumber(local, v)) {
                part = local;
            }
        }
        values(i) = part;
    }
    count = n;
    status = 0;
}

// The setting is written in one call after the whole text is built, so an exception while reading
// values leaves the stored text as it was. An entry must not contain a slash: "a/b" would load as
// two entries.
void SaveDialogValues(const QString& key, const VArray<QString, 1>& values, int32_t count,
                      bool& failed) {
    failed = false;
    try {
        // A count of 0 stands for the whole array, not for an empty list; "H1" alone is stored
        // only if the upper bound is below 1.
        const int32_t last = count == 0 ? values.UBound(1) : count;
        QString text = QStringLiteral("H1");
        for (int32_t i = 1; i <= last; ++i) {
            text += QLatin1Char('/') + values(i);
        }
        SetSettingsValue(key, VVariant(text), settype::Text);
    } catch (...) {
        failed = true;
    }
}

QString GetWinAutoComplete(int32_t which) {
    (void)which;
    return QString();
}

void SetWinAutoComplete(int32_t which, const QString& value, bool deleteIfEmpty) {
    (void)which;
    (void)value;
    (void)deleteIfEmpty;
}

void ApplyAutoCompleteSettings() {
    for (int32_t which = 1; which <= 2; ++which) {
        // The argument counts from 1, the array from 0.
        g_savedAutoComplete[static_cast<std::size_t>(which - 1)] = GetWinAutoComplete(which);
    }
}

void RestoreAutoCompleteSettings() {}

std::array<QString, 2>& savedAutoCompleteValues() {
    return g_savedAutoComplete;
}

QString GetInstallValue(const QString& valueName) {
    return registryAccess().GetRegString(VVariant("HKEY_LOCAL_MACHINE"), kInstallKeyPath, valueName,
                                         false);
}

bool CfgRegFileText(QString& text) {
    if (!SectionExists(section::Cfg)) {
        return false;
    }
    const QString crlf = QStringLiteral("\r\n");
    text = QStringLiteral("Windows Registry Editor Version 5.00") + crlf + crlf +
           QStringLiteral("[HKEY_CURRENT_USER\\") + settingsKeyPath(section::Cfg) +
           QLatin1Char(']') + crlf;
    for (const auto& [name, stored] : ReadSectionRaw(section::Cfg)) {
        QString value;
        const int32_t type = regTypeOf(stored);
        if (type == regkind::String) {
            value = escapeRegText(regDataOf(stored).toString());
        } else {
            // Data of another type is not exported; a quoted note with the type number takes its
            // place, so the key still shows up in the text.
            value =
                QStringLiteral("{Not String (Type ") + QString::number(type) + QStringLiteral(")}");
        }
        text += QLatin1Char('"') + escapeRegText(name) + QStringLiteral("\"=\"") + value +
                QLatin1Char('"') + crlf;
    }
    text += crlf;
    return true;
}

bool ExportCfgRegFile(const QString& path) {
    QString text;
    if (!CfgRegFileText(text)) {
        return false;
    }
    // Replaced as a whole: the old export stays until the new one is complete.
    QString err;
    if (!SaveWholeFile(path, text.toUtf8(), &err)) {
        LogLine(QStringLiteral("** Unable to write ") + path + QStringLiteral(": ") + err);
        return false;
    }
    return true;
}

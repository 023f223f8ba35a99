/*
 * Checks a folder picked for one of the program's settings, finds the default for a folder code,
 * and puts an accepted choice into its setting. ApplyChosenFolder does not call FolderRefusal
 * itself, so a caller that wants the checks runs them first.
 */
#include "app/folderchoice.h"

#include "app/ccmenus.h"
#include "common/filehelpers.h"
#include "common/messages.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"

namespace {

// A numbered message with its "@@" places filled in order.
QString filled(int32_t msgNo, const QStringList& values) {
    const QStringList parts = SplitAtPlaceholders(ExpandCharEscapes(MessageText(msgNo)));
    QString text;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        text += parts[i];
        // A value goes only between two parts: three parts take at most two values, further ones
        // are dropped, and a place without a value stays empty.
        if (i < values.size() && i + 1 < parts.size()) {
            text += values[i];
        }
    }
    return text;
}

QString settingKey(const QString& code) {
    return code.toUpper() + QStringLiteral("7Path");
}

}  // namespace

QString FolderRefusal(const QString& folder, int32_t maxLength, bool checkWritable) {
    const qsizetype n = folder.size();
    // The length is that of the path as given, before it is made absolute; with a limit of 1024,
    // 1024 characters pass and 1025 are refused.
    if (n > maxLength) {
        return filled(259, {QString::number(n), QString::number(maxLength)});
    }
    if (checkWritable) {
        int code = 0;
        QString text;
        CkDir(MakeAbsoluteFolder(folder), CkFolderTakes, code, text);
        if (code > 0) {
            return filled(260, {text});
        }
    }
    return {};
}

QString DefaultFolderForCode(const QString& folderCode) {
    VVariant stored;
    GetCfgValue(settingKey(folderCode), stored, settype::Text);
    // A stored value that is not text, or is only blanks, counts as none, so the built-in default
    // applies.
    QString folder = stored.isText() ? stored.toText().trimmed() : QString();
    if (folder.isEmpty()) {
        const DefaultFolders& d = startValues().folders;
        const QString code = folderCode.toUpper();
        folder = code == QLatin1String("EN")   ? d.descriptions
                 : code == QLatin1String("OF") ? d.documents
                 : code == QLatin1String("IV") ? d.ioncap
                 : code == QLatin1String("AD") ? d.appData
                 : code == QLatin1String("GF") ? d.groundData
                                               : QString();
    }
    return StripTrailingBackslash(folder);
}

bool ApplyChosenFolder(const QString& folderCode, const QString& initialFolder,
                       const QString& chosenFolder, QString& folderSetting) {
    // Compared without the trailing slash: "/a/b/" chosen over "/a/b" is no change and leaves the
    // setting untouched.
    if (StripTrailingBackslash(chosenFolder) == StripTrailingBackslash(initialFolder)) {
        return false;
    }
    folderSetting = MakeAbsoluteFolder(chosenFolder);
    if (folderCode.compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0) {
        WorkFileNames& names = workFileNames();
        // No current file of a known kind: the next description dialog starts in the new folder.
        names.descFileKind = -3;
        names.descFolder = folderSetting;
        ccMenuState().FolderChangeUnsaved = true;
    }
    return true;
}

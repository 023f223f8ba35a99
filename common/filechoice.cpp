/*
 * Turns a caller's proposed name and options into one dialog request, shows it, and checks the
 * answer before any of it reaches the caller. GetFileSpec has an inner loop that retries a failing
 * dialog with less and less preset, and an outer loop that brings the dialog back after a refused
 * extension or a declined replacement. The extension rules all read their list through
 * listEntries, so matching, the default extension and the warning text see the same upper-case
 * entries. A dialog that keeps failing goes to AppendErrorLog, whose own failures go to the
 * session log.
 */
#include "common/filechoice.h"

#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/foldersettings.h"
#include "common/helpcaller.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

// Holds the filter entry last chosen, read and written only when the caller gives no filter of its
// own.
const QString kFilterKey = QStringLiteral("GetFileSpec_FilterIndex");
const QString kDefaultFilter = QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*");
constexpr int kDefaultFilterIndex = 2;
constexpr int kAttempts = 4;

int filterCount(const QString& filter) {
    // Each entry is a description and a pattern, so "A|*.a|B|*.b" has three bars and gives (3 + 1)
    // / 2 = 2. A text without a bar gives 0.
    return static_cast<int>((filter.count(QLatin1Char('|')) + 1) / 2);
}

QStringList listEntries(const QString& list) {
    QStringList entries = list.toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& entry : entries) {
        entry = entry.trimmed();
    }
    // Skipping empty parts does not catch a part of blanks, which becomes empty only when trimmed:
    // "txt, ,p#" ends as "TXT" and "P#".
    entries.removeAll(QString());
    return entries;
}

// The leading number of a text as the classic Val reads it, digits only (an extension holds no
// sign or exponent that a user would mean as such).
bool leadingNumberAboveZero(const QString& text) {
    qsizetype digits = 0;
    while (digits < text.size() && text[digits] >= QLatin1Char('0') &&
           text[digits] <= QLatin1Char('9')) {
        ++digits;
    }
    // Looking for a digit other than 0 replaces a conversion, so a long run of digits cannot
    // overflow. "007X" passes on its 7; "000" and "X7" do not.
    const QString number = text.left(digits);
    return std::any_of(number.cbegin(), number.cend(),
                       [](QChar c) { return c != QLatin1Char('0'); });
}

bool entryMatches(const QString& ext, const QString& entry) {
    const qsizetype hash = entry.indexOf(QLatin1Char('#'));
    // An entry without "#", or with it first, stands for itself only.
    if (hash <= 0) {
        return ext == entry;
    }
    // With the entry "P#", "P12" matches, while "P" has no number and "P0" has none above 0. Both
    // texts must be upper case already, as the comparison minds case.
    const QString head = entry.left(hash);
    return ext.size() > head.size() && ext.startsWith(head) &&
           leadingNumberAboveZero(ext.mid(head.size()));
}

// The folder the dialog opens in: that of its file name when the name has one, else InitDir.
QString startFolder(const QString& fileName, const QString& initDir) {
    QString folder;
    QString base;
    QString ext;
    SplitPath(fileName, folder, base, ext, true, true);
    if (!folder.isEmpty()) {
        return folder.size() > 1 ? StripTrailingBackslash(folder) : folder;
    }
    return initDir;
}

QString failureText(const QString& fileSpec, const FileSpecArgs& a, const QString& fileName,
                    const QString& initDir) {
    // One line per fact, as AppendErrorLog splits the text at the line feeds and indents each
    // part.
    return QStringList{QStringLiteral("GetFileSpec"),
                       QStringLiteral("Filespec = ") + fileSpec,
                       QStringLiteral("Default Dir = ") + a.defaultFolder,
                       QStringLiteral("Error number = ") + QString::number(a.errorNumber),
                       QStringLiteral("Error message = ") + a.errorMessage,
                       QStringLiteral(".FileName = ") + fileName,
                       QStringLiteral(".InitDir = ") + initDir}
        .join(QLatin1Char('\n'));
}

// The extension a saved name without one takes: the caller's, else the first plain one allowed.
QString defaultExtension(const QString& given, const QString& allowed) {
    if (!given.isEmpty()) {
        return given;
    }
    // Entries with "#" are patterns and cannot be put on a name. The one found is upper case
    // whatever the caller wrote: "p#,txt" gives "TXT". A list of patterns alone gives nothing.
    for (const QString& entry : listEntries(allowed)) {
        if (!entry.contains(QLatin1Char('#'))) {
            return entry;
        }
    }
    return QString();
}

}  // namespace

bool ExtensionAllowed(const QString& ext, const QString& list) {
    const QString upper = ext.toUpper();
    // A name without extension matches no list, so callers that accept every name must test for an
    // empty list themselves, as GetFileSpec does.
    if (upper.isEmpty()) {
        return false;
    }
    const QStringList entries = listEntries(list);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&upper](const QString& entry) { return entryMatches(upper, entry); });
}

QString ExtensionRefusal(const QString& list) {
    const QStringList entries = listEntries(list);
    QString text = QStringLiteral("File extension must be ");
    if (entries.size() == 1) {
        return text + entries.first();
    }
    return text + QStringLiteral("one of the following: ") + entries.join(QStringLiteral(", ")) +
           QStringLiteral(".");
}

QString ErrorLogPath() {
    // The program folder is not written to: the log sits beside the session log.
    const QString folder = sessionLog().folder;
    return AddTrailingBackslash(folder.isEmpty() ? programFolder() : folder) +
           QStringLiteral("ErrorLog.txt");
}

bool AppendErrorLog(const QString& text, const QString& logPath) {
    const QString path = logPath.isEmpty() ? ErrorLogPath() : logPath;
    const QDateTime now = QDateTime::currentDateTime();
    QString entry = now.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral("   ") +
                    now.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("\r\n");
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString l = line;
        // Text with "\r\n" line ends keeps the "\r" after the split; it goes here so that the line
        // end added below is not doubled.
        if (l.endsWith(QLatin1Char('\r'))) {
            l.chop(1);
        }
        entry += QStringLiteral("   ") + l + QStringLiteral("\r\n");
    }
    entry += QStringLiteral("\r\n");
    QFile file(path);
    const QByteArray bytes = entry.toUtf8();
    QString err;
    // A failed open skips the write and leaves err empty, so the message below takes the file's
    // own error in that case.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || !WriteAndFlush(file, bytes, &err)) {
        LogLine(QStringLiteral("** Unable to write ") + path + QStringLiteral(": ") +
                (file.isOpen() ? err : file.errorString()));
        return false;
    }
    return true;
}

bool RefusesSaving(const QString& path) {
    const QFileInfo info(path);
    // A path with nothing there is not refused, which lets a new file be named.
    return info.exists() &&
           (!info.permissions().testFlag(QFileDevice::WriteOwner) || !info.isWritable());
}

bool GetFileSpec(QString& fileSpec, FileSpecArgs& a) {
    const QString workingFolder = QDir::currentPath();
    a.cancelled = false;
    a.errorNumber = 0;
    a.errorMessage.clear();

    QString folder;
    QString base;
    QString ext;
    SplitPath(fileSpec, folder, base, ext, true, true);
    QString initDir;
    if (folder.isEmpty()) {
        // Set only for a name without a folder. When the name has one, initDir stays empty and
        // startFolder takes the name's folder.
        initDir = a.defaultFolder.isEmpty() ? programFolder() : a.defaultFolder;
    }
    const bool defaultFilter = a.filter.isEmpty();
    FileDialogRequest req;
    req.save = a.save;
    req.title = a.title;
    req.fileName = fileSpec;
    req.filter = defaultFilter ? kDefaultFilter : a.filter;
    int index = a.filterIndex;
    if (defaultFilter) {
        bool ok = false;
        // With the default filter the stored choice wins over a.filterIndex; a stored value that
        // is no number falls back to the default entry.
        index = GetSettingsValue(kFilterKey, VVariant(int32_t{kDefaultFilterIndex})).toInt(&ok);
        if (!ok) {
            index = kDefaultFilterIndex;
        }
    }
    // A stored 7 with two entries becomes 2, and 0 becomes 1. The inner max keeps the upper bound
    // from falling below 1, which std::clamp requires.
    req.filterIndex = std::clamp(index, 1, std::max(1, filterCount(req.filter)));
    req.mustExist = !a.save && a.mustExist;
    req.createPrompt = !a.save && !a.mustExist;
    req.overwritePrompt = a.save;
    // A name typed without an extension takes the one the file must have.
    req.defaultExt = a.save ? defaultExtension(a.defaultExt, a.allowedExts) : a.defaultExt;
    // F1 in the dialog, and in the questions asked over it, explains the file being chosen.
    const BoxHelpTopic help(
        VVariant(a.helpTopic.isEmpty() ? QStringLiteral("files.html") : a.helpTopic), false);

    QString chosen;
    // One pass per showing that ends in a name. Acceptance, cancelling and a reported failure
    // leave the loop; a refused name goes round again.
    for (;;) {
        FileDialogResult result;
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            req.folder = startFolder(req.fileName, initDir);
            // A fresh result keeps an error or a file of the last attempt from being read as this
            // one's.
            result = FileDialogResult{};
            ApplyAutoCompleteSettings();
            req.autoComplete = cfg().AutoComplete;
            req.autoSuggest = cfg().AutoSuggest;
            const bool picked = dialogs().fileDialog(req, result) && !result.files.isEmpty();
            // Restored before the result is looked at, so each break below leaves with the
            // settings put back.
            RestoreAutoCompleteSettings();
            if (picked) {
                a.errorNumber = 0;
                a.errorMessage.clear();
                break;
            }
            // No file and no error number means the user cancelled, which ends the attempts at
            // once.
            if (result.errorNumber == 0) {
                a.errorNumber = kFileDialogCancelled;
                a.errorMessage = QStringLiteral("Cancel was selected.");
                break;
            }
            a.errorNumber = result.errorNumber;
            a.errorMessage = result.errorMessage;
            // A name or folder the dialog cannot take is left out of the next attempts.
            if (attempt == 1 || attempt == 3) {
                // The four attempts run with name and initDir, without the name, with the name but
                // no initDir, and with neither.
                req.fileName.clear();
            } else if (attempt == 2) {
                req.fileName = fileSpec;
                initDir.clear();
            }
        }
        // Tested before the general error check, since the cancel number is not 0 either and would
        // be reported as a failure.
        if (a.errorNumber == kFileDialogCancelled) {
            a.cancelled = true;
            break;
        }
        if (a.errorNumber != 0) {
            const QString reported =
                a.errorMessage.isEmpty() ? QString::number(a.errorNumber) : a.errorMessage;
            MsgBox(QStringLiteral("Unexpected error while opening file selection box. ") +
                       QStringLiteral("Reported error is '") + reported +
                       QStringLiteral("'. Please report this") +
                       QStringLiteral(" to the developer."),
                   mb::OKOnly | mb::Exclamation);
            a.cancelled = true;
            // The error number and message stay in the arguments, so a caller can tell a failed
            // dialog from a cancelled one.
            AppendErrorLog(failureText(fileSpec, a, req.fileName, initDir));
            break;
        }
        chosen = result.files.first();
        // Kept in the request so that a repeated dialog opens on the user's filter entry.
        req.filterIndex = result.filterIndex;
        const QString allowed =
            result.filterIndex == 2 && !a.allowedExts2.isEmpty() ? a.allowedExts2 : a.allowedExts;
        // A dialog that left the name without one: the extension it would have taken, and the
        // question the dialog would have put about a file of that name.
        if (const QString ext = defaultExtension(a.defaultExt, allowed);
            a.save && GetFileExt(chosen).isEmpty() && !ext.isEmpty()) {
            // The extension follows the filter entry picked and can differ from req.defaultExt,
            // which was worked out from allowedExts before. With the list "p#,txt", "/a/report"
            // becomes "/a/report.TXT".
            chosen += QLatin1Char('.') + ext;
            if (QFileInfo::exists(chosen) &&
                MsgBox(chosen + QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                       mb::YesNo | mb::Exclamation, a.title) != mb::Yes) {
                req.fileName = chosen;
                continue;
            }
        }
        if (allowed.isEmpty() || ExtensionAllowed(GetFileExt(chosen), allowed)) {
            break;
        }
        MsgBox(ExtensionRefusal(allowed), mb::OKOnly | mb::Exclamation,
               QStringLiteral("Extension Not Allowed"));
        // The dialog comes back with the refused name in it.
        req.fileName = chosen;
    }
    if (!a.cancelled && a.save && !a.callerRefusesReadOnly) {
        if (RefusesSaving(chosen)) {
            MsgBox(QStringLiteral("Specified file is read-only"), mb::OKOnly | mb::Exclamation);
            // The error number is still 0 here, unlike after the Cancel button.
            a.cancelled = true;
        }
    }
    if (!a.cancelled) {
        // The results are written only now, so a cancelled call leaves the caller's name, title
        // and filter index as they were.
        fileSpec = chosen;
        a.fileTitle = GetFileName(chosen);
        a.filterIndex = req.filterIndex;
        if (a.withoutExtension) {
            fileSpec = RemoveExt(fileSpec, false);
            a.fileTitle = RemoveExt(a.fileTitle, false);
        }
        // An index into a caller's own filter would point to something else in the default one, so
        // it is not stored.
        if (defaultFilter) {
            SetSettingsValue(kFilterKey, VVariant(static_cast<int32_t>(req.filterIndex)),
                             settype::Long);
        }
    }
    // Whatever folder the user browsed to, the program's working folder stays where it was.
    if (QDir::currentPath() != workingFolder) {
        QDir::setCurrent(workingFolder);
    }
    return !a.cancelled;
}

/*
 * Works out where the program keeps its data and documents, creates those folders, provides the
 * ini file and brings files and settings over from an earlier installation. BuildDefaultFolders
 * has to run first, because it fills the start values and globals from which the other steps take
 * their paths. CreateDefaultFolders then makes the folders on disk and calls EnsureIniFile once
 * the documents folder exists. RunSettingsMigration drives MigrateFolderSettings, which stores the
 * new paths as settings and copies old trees through CopyFolderTree; the NP7 status value marks
 * how far that got. A default folder that cannot be made or written to goes to FatalFolderAccess,
 * which ends the program.
 */
#include "app/appfolders.h"

#include "app/shellglobals.h"
#include "common/dialogport.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/foldersettings.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/screeninfo.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "common/vberror.h"
#include "common/versions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Paths here are built by plain joining, as in f.documents + "Ant/", so a folder that gets a name
// appended must end in a separator first.
QString slash(const QString& path) {
    return AddTrailingBackslash(path);
}

// Comes without a trailing separator, so callers put their own "/" before the next name;
// docsFolder returns the version's subfolder with the separator already on it.
QString documentsFolder() {
    return StripTrailingBackslash(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString docsFolder() {
    return slash(documentsFolder() + QLatin1Char('/') + kVersionFolderName);
}

// Makes one folder (its parents must exist); false with the error on failure.
bool makeOne(const QString& path, int& errNo, QString& errText) {
    bool failed = false;
    MakeFolder(path, errNo, errText, failed);
    // The error flag alone is not enough: the path must also be a directory afterwards, so a plain
    // file by that name counts as a failure.
    return !failed && QFileInfo(path).isDir();
}

// Works through the list in order and stops at the first failure, leaving the folders before it in
// place. Callers must list a parent before its children, since makeOne creates one level only. On
// success failedPath keeps what it held.
bool makeGroup(const QStringList& paths, QString& failedPath, int& errNo, QString& errText) {
    for (const QString& p : paths) {
        if (!makeOne(p, errNo, errText)) {
            failedPath = p;
            // The log would otherwise show an empty reason; with error 75 and no text it becomes
            // "Error code 75".
            if (errText.isEmpty()) {
                errText = QStringLiteral("Error code ") + QString::number(errNo);
            }
            return false;
        }
    }
    return true;
}

// The folder differs from another, trailing "/" and case ignored.
bool differentFolder(const QString& a, const QString& b) {
    // "Docs/Ant/" and "docs/ant" count as the same folder. This compares text only, so two
    // different paths that lead to one place still count as different.
    return StripTrailingBackslash(a).compare(StripTrailingBackslash(b), Qt::CaseInsensitive) != 0;
}

bool folderHasFiles(const QString& folder) {
    return !ListFolderEntries(StripTrailingBackslash(folder), 1).isEmpty();
}

// What the copy left in the new folder, for the message that tells it failed.
QString keptText(const QStringList& kept) {
    if (kept.isEmpty()) {
        return QString();
    }
    // Keeps the message box readable: with 12 paths left over, the first ten are listed and
    // followed by "and 2 more".
    QStringList shown = kept.mid(0, 10);
    if (kept.size() > shown.size()) {
        shown << QStringLiteral("and %1 more").arg(kept.size() - shown.size());
    }
    return QStringLiteral(
               "\n\nNot copied, since something by the same name is there already "
               "and is left as it is: ") +
           shown.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// One half of the migration: the older folder of one kind against the new default.
void migrateOneFolder(const QString& oldFolder, const QString& oldDefault,
                      const QString& newDefault, const QString& key, bool descriptions) {
    // Nothing to do when the older version stored no folder, or when the user already works in the
    // new default; copying a folder onto itself is avoided this way.
    if (oldFolder.isEmpty() || !differentFolder(oldFolder, newDefault)) {
        return;
    }
    const QString newShown = StripTrailingBackslash(newDefault);
    const QString kind = descriptions ? QStringLiteral("description (.QX) and plot files")
                                      : QStringLiteral("IONCAP files");
    // Copies without asking only if the new folder holds no files yet and the old one was the old
    // default. A folder the user chose himself, or a new folder already in use, leads to the
    // question below.
    if (!folderHasFiles(newDefault) && !differentFolder(oldFolder, oldDefault)) {
        bool failed = false;
        QStringList kept;
        CopyFolderTree(oldFolder, newDefault, failed, &kept);
        QString text = QStringLiteral("Default folder for ") + kind + QStringLiteral(" is now ") +
                       newShown + QLatin1Char('.');
        text += failed ? QStringLiteral(
                             " Unable to copy your existing files there. They will "
                             "have  to be copied manually.")
                       : QStringLiteral(" Your existing files have been copied there.");
        MsgBox(text + keptText(kept), mb::OKOnly);
        return;
    }
    QString question = QStringLiteral("It is recommended that you change your ") +
                       (descriptions ? QStringLiteral("description (.QX) and plot file ")
                                     : QStringLiteral("IONCAP ")) +
                       QStringLiteral("folder to the new default location ") + newShown +
                       QStringLiteral(
                           ". Click 'Yes' to copy your files to that location and "
                           "begin using it as the new default. Click 'No' to "
                           "continue using the current location ") +
                       StripTrailingBackslash(oldFolder);
    question += descriptions ? QStringLiteral(". ('Yes' might take several minutes.)")
                             : QStringLiteral(".");
    // Yes writes no setting: the key was given the new default when MigrateFolderSettings first
    // ran. That holds after a failed copy too, so the new folder stays in use and the message
    // leaves the rest of the copying to the user.
    if (MsgBox(question, mb::YesNo) == mb::Yes) {
        bool failed = false;
        QStringList kept;
        CopyFolderTree(oldFolder, newDefault, failed, &kept);
        if (failed) {
            MsgBox(QStringLiteral("Unable to copy your existing files to the new location. They "
                                  "will have  to be copied manually.") +
                       keptText(kept),
                   mb::Exclamation);
        } else {
            MsgBox(QStringLiteral("Your existing files have been copied to the new location."),
                   mb::OKOnly);
        }
    } else {
        // No puts the old folder back under the key, replacing the new default stored there
        // earlier.
        SetCfgValue(key, VVariant(slash(oldFolder)), settype::Text);
    }
}

}  // namespace

// Computes names only and creates no folder. The order matters, as later paths are built from
// earlier ones: RootFolder gives appData, which gives groundData, and documents gives
// descriptions, ioncap and the ini path.
void BuildDefaultFolders() {
    AppGlobals& g = appGlobals();
    const QString data = StripTrailingBackslash(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    g.RootFolder = slash(data + QStringLiteral("/Tarvo/") + kVersionFolderName);
    // Archives shipped with the program sit beside it; they are only read.
    g.ProgramDataFolder = slash(programFolder());

    DefaultFolders& f = startValues().folders;
    f.appData = g.RootFolder + QStringLiteral("AppData/");
    f.documents = docsFolder();
    f.tempBase = g.RootFolder + QStringLiteral("Temp/");
    f.descriptions = f.documents + QStringLiteral("Ant/");
    f.groundData = f.appData + QStringLiteral("Ground/");
    f.ioncap = f.documents + QStringLiteral("IONCAP/");
    startValues().IniFilePath = f.documents + QStringLiteral("TARVO.INI");
    // What the program wrote, so that it removes nothing else; shared by the instances.
    setOwnFileRecord(g.RootFolder + QStringLiteral("OwnFiles.lst"));
}

// Returns false once FatalFolderAccess has been called, so the caller must not go on with the
// start. The last argument of each such call, 1 to 5, goes into the log and tells which step
// failed.
bool CreateDefaultFolders() {
    const AppGlobals& g = appGlobals();
    const DefaultFolders& f = startValues().folders;
    // The parents of the two trees are the user's own folders; they may not exist yet.
    QDir().mkpath(GetFolderOfPath(StripTrailingBackslash(g.RootFolder)));
    QDir().mkpath(documentsFolder());

    QString failedPath;
    int errNo = 0;
    QString errText;
    // Parents stand before children here: RootFolder before AppData and Temp, AppData before
    // Ground, documents before Ant and IONCAP.
    if (!makeGroup({g.RootFolder, f.appData, f.documents, f.tempBase, f.descriptions, f.groundData,
                    f.ioncap},
                   failedPath, errNo, errText)) {
        FatalFolderAccess(failedPath, true, errNo, errText, 1);
        return false;
    }
    if (!makeGroup({f.documents}, failedPath, errNo, errText)) {
        FatalFolderAccess(failedPath, true, errNo, errText, 2);
        return false;
    }
    // Has to wait until the documents folder exists, because the ini file is written into it.
    EnsureIniFile();
    if (!makeGroup({f.documents, f.groundData, f.tempBase}, failedPath, errNo, errText)) {
        FatalFolderAccess(failedPath, true, errNo, errText, 3);
        return false;
    }
    if (!makeGroup({f.descriptions, f.ioncap}, failedPath, errNo, errText)) {
        FatalFolderAccess(failedPath, true, errNo, errText, 4);
        return false;
    }
    for (const QString& folder : {f.tempBase, f.descriptions}) {
        int code = 0;
        QString text;
        CkDir(folder, CkFolderTakes, code, text);
        // Unlike the steps above, this tests whether files can be put into the folder, hence
        // create is false and the message says "writing into". A result of CkNotFound itself does
        // not stop the start.
        if (code > CkNotFound || code == CkBadPath) {
            FatalFolderAccess(folder, false, code, text, 5);
            return false;
        }
    }
    return true;
}

void EnsureIniFile() {
    const QString path = startValues().IniFilePath;
    const QFileInfo info(path);
    // exists() follows a link and is false for one whose target is gone, so the link test is
    // needed besides it. Only a real file ends the matter here.
    if (info.exists() && !info.isSymLink()) {
        return;
    }
    // Nothing there, or a link: a link is the user's way to his file, also one that leads
    // nowhere now (his file on a drive not there), and no file is made through or over it.
    if (const QString why = OwnReplaceRefusal(OwnRoad::IniFile, path); !why.isEmpty()) {
        LogLine(QStringLiteral("** ") + path + QStringLiteral(" not made: ") + why);
        return;
    }
    // An ini file from the earlier version is preferred, so that the user's settings carry over.
    // If there is none, or the copy fails, a nearly empty one is written instead.
    const QString previous = FindPreviousIni();
    if (!previous.isEmpty() && QFile::copy(previous, path)) {
        return;
    }
    int32_t errNo = 0;
    QString errText;
    WriteDefaultIni(path, errNo, errText);
}

// Writes just a section header. FindPreviousIni skips such lines, so a file still in this state is
// not taken as one with settings to carry over.
void WriteDefaultIni(const QString& path, int32_t& errNo, QString& errText) {
    errNo = 0;
    errText.clear();
    if (!SaveWholeFile(path, QByteArrayLiteral("[Special Options]\r\n"), &errText)) {
        errNo = vberr::PathFileAccess;
    }
}

// Returns the path only if the file can be read and has at least one line that is neither blank
// nor a [section] header; otherwise the result is empty and the caller writes a default file.
QString FindPreviousIni() {
    const QString folder = FindPreviousInstallFolder();
    if (folder.isEmpty()) {
        return QString();
    }
    const QString path = folder + QStringLiteral("TARVO.INI");
    QStringList lines;
    int32_t errNo = 0;
    if (!IniLineReader::readFile(path, lines, errNo)) {
        return QString();
    }
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            continue;
        }
        return path;
    }
    return QString();
}

QString FindPreviousInstallFolder() {
    // Version 6 kept its tree in the documents folder; the older ones left an install value.
    const QString docs = documentsFolder();
    // The folder is named without checking that it exists. FindPreviousIni copes with that, since
    // reading a file in a missing folder fails and gives an empty result.
    if (!docs.isEmpty()) {
        return slash(docs + QStringLiteral("/Tarvo 6.0"));
    }
    const QString path = GetInstallValue(QStringLiteral("Path"));
    return path.isEmpty() ? QString() : slash(path);
}

// np7 is both input and output: 0 means nothing was done, 1 that the new paths are stored, 2 that
// the old folders were dealt with too. The caller saves the final value.
void MigrateFolderSettings(int32_t& np7) {
    const DefaultFolders& f = startValues().folders;
    // Stores the new defaults before any question is asked. migrateOneFolder relies on this, as it
    // writes a key only when the user wants to keep the old folder.
    if (np7 == 0) {
        np7 = 1;
        SetCfgValue(QStringLiteral("AD7Path"), VVariant(f.appData), settype::Text);
        SetCfgValue(QStringLiteral("EN7Path"), VVariant(f.descriptions), settype::Text);
        SetCfgValue(QStringLiteral("GF7Path"), VVariant(f.groundData), settype::Text);
        SetCfgValue(QStringLiteral("IV7Path"), VVariant(f.ioncap), settype::Text);
        SetCfgValue(QStringLiteral("OF7Path"), VVariant(f.documents), settype::Text);
        SetCfgValue(QStringLiteral("TF7Path"), VVariant(f.tempBase), settype::Text);
    }
    bool version6 = false;
    QString oldRoot;
    QString oldDesc = ReadSettingText(section::Cfg, QStringLiteral("EN6Path"));
    // A stored EN6Path shows that version 6 was used. It decides both the old root, against which
    // "still the old default" is judged, and which IONCAP key is read below.
    if (!oldDesc.isEmpty()) {
        version6 = true;
        oldRoot = slash(documentsFolder() + QStringLiteral("/Tarvo 6.0"));
    } else {
        oldDesc = ReadSettingText(section::Cfg, QStringLiteral("ENPath"));
        oldRoot = slash(SpecialFolders().GetSpecialFolder(specialfolder::ProgramFiles) +
                        QStringLiteral("/QXW"));
    }
    try {
        if (np7 < 2) {
            migrateOneFolder(oldDesc, oldRoot + QStringLiteral("Ant/"), f.descriptions,
                             QStringLiteral("EN7Path"), true);
            const QString oldIoncap = ReadSettingText(
                section::Cfg, version6 ? QStringLiteral("IV6Path") : QStringLiteral("IVPath"));
            migrateOneFolder(oldIoncap, oldRoot + QStringLiteral("IONCAP/"), f.ioncap,
                             QStringLiteral("IV7Path"), false);
            np7 = 2;
        }
    } catch (const VBError&) {
        // An error in either half marks the whole migration as done, so the user is not asked
        // again at each start. An error in the first half also skips the IONCAP folder.
        np7 = 2;
    }
}

void RunSettingsMigration() {
    double np7Value = 0;
    double nv7Value = 0;
    const QString np7Text = GetStatusValue(QStringLiteral("NP7"));
    const QString nv7Text = GetStatusValue(QStringLiteral("NV7"));
    bool ok = false;
    // Missing or non-numeric text counts as 0, that is, as not yet migrated.
    np7Value = np7Text.toDouble(&ok);
    if (!ok) {
        np7Value = 0;
    }
    nv7Value = nv7Text.toDouble(&ok);
    if (!ok) {
        nv7Value = 0;
    }
    int32_t np7 = static_cast<int32_t>(np7Value);
    // This also skips the NV7 step below, which therefore runs only together with a folder
    // migration.
    if (np7 >= 2) {
        return;
    }
    MigrateFolderSettings(np7);
    if (nv7Value == 0) {
        // The old switch is carried over only if the new setting is absent, so a value already
        // chosen is not overwritten.
        bool found = false;
        ReadSettingText(section::Cfg, QStringLiteral("SegCkDisp"), QString(), &found);
        if (!found) {
            bool oldFound = false;
            const QString old =
                ReadSettingText(section::Cfg, QStringLiteral("NoAutoGLCk"), QString(), &oldFound);
            if (oldFound) {
                double v = 0;
                const bool numeric = [&] {
                    bool isNum = false;
                    v = old.trimmed().toDouble(&isNum);
                    return isNum;
                }();
                // Any non-zero number becomes 2; zero or text that is no number becomes 0. So "1"
                // gives 2, while "0" and "abc" give 0.
                SetCfgValue(QStringLiteral("SegCkDisp"),
                            VVariant(int32_t(numeric && v != 0 ? 2 : 0)), settype::Long);
            }
        }
        SetStatusValue(QStringLiteral("NV7"), VVariant(QStringLiteral("1")), settype::Text);
    }
    // Stored only after the questions and copies are over, so a run that breaks off before this
    // leaves the earlier NP7 value standing.
    SetStatusValue(QStringLiteral("NP7"), VVariant(np7), settype::Long);
}

// Makes the folders this instance works in, and returns false after FatalFolderError at the first
// one that cannot be had. It reads TF7Path from the settings, so these must be loaded before.
bool EnsureWorkFolders(const QString& undoFolder, const QString& instanceFolder) {
    QStringList folders;
    if (appGlobals().SoleInstance) {
        folders << cfg().TF7Path;
    }
    folders << instanceFolder << undoFolder;
    for (const QString& folder : folders) {
        int errNo = 0;
        QString errText;
        bool failed = false;
        // mkpath makes the parents only; the folder itself is left to MakeFolder, which supplies
        // the error text.
        if (!QFileInfo(StripTrailingBackslash(folder)).isDir()) {
            QDir().mkpath(GetFolderOfPath(StripTrailingBackslash(folder)));
        }
        MakeFolder(folder, errNo, errText, failed, folder != cfg().TF7Path);
        if (failed || !QFileInfo(StripTrailingBackslash(folder)).isDir()) {
            FatalFolderError(folder, errText);
            return false;
        }
    }
    return true;
}

// The first instance uses the base folder itself, and later ones get a subfolder: instance 2 works
// in AppData/Instance_2/.
QString AppDataInstanceFolder() {
    const QString base = startValues().folders.appData;
    const int32_t n = startValues().instanceNumber;
    if (n <= 1) {
        return base;
    }
    return base + QStringLiteral("Instance_") + QString::number(n) + QLatin1Char('/');
}

// Needs the instance number and the OF7Path setting to be final. The log name carries no folder,
// while the LastZ names are full paths in the output folder.
void MakeInstanceFileNames() {
    AppGlobals& g = appGlobals();
    g.LogFileName = AddInstSuffix(QStringLiteral("LastRun"), false) + QStringLiteral(".log");
    sessionLog().fileName = g.LogFileName;
    WorkFileNames& w = workFileNames();
    const QString out = AddTrailingBackslash(cfg().OF7Path);
    w.lastZBase = out + AddInstSuffix(QStringLiteral("LastZ"), false);
    w.lastZPath = w.lastZBase + QStringLiteral(".txt");
    w.lastZSortedPath =
        out + AddInstSuffix(QStringLiteral("LastZ_sorted"), false) + QStringLiteral(".txt");
}

void FatalFolderAccess(const QString& path, bool create, int32_t errNo, const QString& errText,
                       int32_t location) {
    const QString verb = create ? QStringLiteral("creating") : QStringLiteral("writing into");
    const QString root = appGlobals().RootFolder;
    const QString shown = StripTrailingBackslash(path);
    // Without the root folder there is nowhere to write a log, so the box is the only report and
    // the error number and text are not shown.
    if (!QFileInfo(StripTrailingBackslash(root)).isDir()) {
        MsgBox(QStringLiteral("Errors occurred ") + verb + QLatin1Char(' ') + shown +
                   QStringLiteral(". Also, Tarvo was unable to create a root directory folder to "
                                  "save error messages. Tarvo cannot continue and will close. "
                                  "Error 1."),
               mb::Critical);
        EndPgm(false);
        return;
    }
    // These lines are queued before the log is open; WritePendingLogLines puts them into the file
    // once OpenSessionLog has succeeded.
    LogLine(QStringLiteral("*** FatalAccessError: ") + verb + QLatin1Char(' ') + shown);
    LogLine(QStringLiteral("    Error ") + QString::number(errNo) + QStringLiteral(": ") + errText);
    LogLine(QStringLiteral("    Call location ") + QString::number(location));
    try {
        // Uses the plain name without an instance suffix, because the message below names exactly
        // this file.
        sessionLog().fileName = QStringLiteral("LastRun.log");
        OpenSessionLog(false, root);
        WritePendingLogLines();
    } catch (const VBError&) {
        // The message below still names the log; nothing more can be done without a folder.
    }
    MsgBox(QStringLiteral("Errors occurred ") + verb + QLatin1Char(' ') + shown +
               QStringLiteral(". Details are in ") + root +
               QStringLiteral("LastRun.log. Tarvo cannot continue and will close. Error 2."),
           mb::Critical);
    EndPgm(false);
}

namespace {

// Both plain files (no link) with the same bytes.
bool sameFileContent(const QString& a, const QString& b) {
    const QFileInfo ia(a);
    const QFileInfo ib(b);
    // The size test comes before any reading, so two files of different length are told apart
    // cheaply. Only files of equal size are read whole into memory.
    if (!ia.isFile() || !ib.isFile() || ib.isSymLink() || ia.size() != ib.size()) {
        return false;
    }
    QFile fa(a);
    QFile fb(b);
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) &&
           fa.readAll() == fb.readAll();
}

}  // namespace

// Copies recursively and goes on after a failure, so as much as possible gets across. failed is
// only ever set to true, never cleared: the caller must start it as false, and one value then
// covers all subfolders. kept may be null; otherwise it collects the targets that were left alone.
void CopyFolderTree(const QString& source, const QString& destination, bool& failed,
                    QStringList* kept) {
    const QString src = StripTrailingBackslash(source);
    const QString dst = StripTrailingBackslash(destination);
    // Never into what a link by the name leads to.
    if (QFileInfo(dst).isSymLink() || !QDir().mkpath(dst)) {
        failed = true;
        if (kept) {
            kept->append(dst);
        }
        return;
    }
    const QDir dir(src);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = dst + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            CopyFolderTree(info.filePath(), target, failed, kept);
            continue;
        }
        const QFileInfo there(target);
        if (there.exists() || there.isSymLink()) {
            // An identical file needs no copy and does not count as a failure, so repeating a
            // broken-off copy passes over what already arrived. It is not recorded as the
            // program's own either.
            if (sameFileContent(info.filePath(), target)) {
                continue;
            }
            // Only a copy an earlier, broken-off copy made goes: a file of the user's by the
            // name stays, and the user is told.
            if (!RemoveOwnFile(OwnRoad::FolderCopy, target)) {
                failed = true;
                if (kept) {
                    kept->append(target);
                }
                continue;
            }
        }
        // QFile::copy does not overwrite, which is why an older copy had to be removed above. A
        // success is recorded so that a later run may replace this file.
        if (QFile::copy(info.filePath(), target)) {
            RecordOwnFile(target);
        } else {
            failed = true;
        }
    }
}

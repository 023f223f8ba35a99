/*
 * Ends the program in a fixed order and keeps the state that the end and the file handling share:
 * the change level, the current description and the names of work, output and notes files.
 * GetWorkFileNames, SetOutputFolder and SetDescFileName fill the shared names, which the other
 * functions then read, so they have to run first. A further part ties the working notes of a NEC
 * deck to that deck, in a table for this session and in small side files that a later session can
 * read after a kill.
 */
#include "common/programend.h"

#include "common/decknotes.h"
#include "common/diskinfo.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/osinfo.h"
#include "common/ownfiles.h"
#include "common/plotport.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "common/startvalues.h"
#include "common/versions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstdlib>

namespace {

ChangeState g_change;
WorkFileNames g_names;
bool g_endDone = false;
std::function<void()> g_abnormalStop;
std::function<int32_t(const QString&)> g_descFileKind;

constexpr int kLastFileNo = 511;

// Used while no other function is installed. The extension is compared in upper case, so "a.nec"
// and "a.NEC" both give 1; an unknown or missing extension gives -3.
int32_t defaultDescFileKind(const QString& path) {
    const QString ext = GetFileExt(path).toUpper();
    if (ext == QLatin1String("QX")) {
        return 0;
    }
    if (ext == QLatin1String("NEC")) {
        return 1;
    }
    if (ext == QLatin1String("EN")) {
        return -1;
    }
    if (ext == QLatin1String("QX1") || ext == QLatin1String("TMP")) {
        return 2;
    }
    return -3;
}

void unloadNamed(const QString& name) {
    // The loop walks its own copy of the list, from the back, so the shell may change its list
    // while windows are unloaded.
    const QList<ShellPort::LoadedWindow> windows = shell().loadedWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            shell().unloadWindow(it->id);
        }
    }
}

}  // namespace

ChangeState& changeState() {
    return g_change;
}

WorkFileNames& workFileNames() {
    return g_names;
}

// A restored description counts as unsaved even when nobody has edited it since.
bool DescHasUnsavedChanges() {
    return g_names.descModified || g_names.descRestored;
}

// The installed handler and file kind function stay; only the state goes, so that EndPgm can run
// again.
void resetProgramEndState() {
    g_change = ChangeState{};
    g_names = WorkFileNames{};
    g_endDone = false;
}

void MarkDescChanged(int32_t level, bool clearSweep) {
    // The stored level only rises. The test below looks at the level passed in, not the stored
    // one: with 3 stored, a call with 1 leaves 3 and returns, while another call with 3 clears the
    // results again.
    g_change.DescChangeLevel = std::max(g_change.DescChangeLevel, level);
    if (level < 3) {
        return;
    }
    shell().ClearFFResults();
    shell().ClearNFResults();
    if (clearSweep) {
        // Clears the lowest bit and leaves the others: 5 becomes 4.
        g_change.SweepFlags &= ~int32_t(1);
    }
    // The plots are refreshed after the results are cleared, so that they do not recompute from
    // results the change has made stale.
    plots().invalidateViewScale();
    plots().CurrentFieldColumn();
    plots().showCurrentResultTrace();
}

// The main menu is left out whatever the flags say; EndPgm unloads it afterwards by name. The
// lowest bit of flags spares the antenna view as well.
void UnloadAllForms(int16_t flags) {
    const QList<ShellPort::LoadedWindow> windows = shell().loadedWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        if (it->name.compare(QLatin1String("frmMainMenu"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        // The antenna view has a window class of its own.
        const bool antennaView =
            it->name.compare(QLatin1String("frmVAPlot"), Qt::CaseInsensitive) == 0 ||
            (it->name.compare(QLatin1String("frmPlot"), Qt::CaseInsensitive) == 0 &&
             it->tag == QLatin1String("V"));
        if ((flags & 1) != 0 && antennaView) {
            continue;
        }
        shell().unloadWindow(it->id);
    }
}

// Both paths are tested for being empty because QDir takes an empty path as the current folder, so
// two empty ones would compare as equal.
void RemoveTempFolder() {
    const QString base = StripTrailingBackslash(cfg().TF7Path);
    const QString tempBase = startValues().folders.tempBase;
    // Only the program's default folder, and only empty: one the user pointed the setting at is
    // his, even when nothing is in it.
    if (base.isEmpty() || tempBase.isEmpty() || QDir(base) != QDir(tempBase)) {
        return;
    }
    RemoveEmptyFolder(OwnRoad::TempBase, base);
}

// There is one handler at a time; an empty one brings back the immediate exit in EndPgm.
void setAbnormalStopHandler(std::function<void()> handler) {
    g_abnormalStop = std::move(handler);
}

bool endPgmDone() {
    return g_endDone;
}

void EndPgm(bool normal) {
    if (g_endDone) {
        return;
    }
    // Set before any work is done, so that a window which calls EndPgm again while it is being
    // unloaded returns at once instead of starting a second end.
    g_endDone = true;

    shell().PublishAutoHandles(true);
    // The numbered files are closed before the instance folder is cleaned further down.
    for (int fileNo = 1; fileNo <= kLastFileNo; ++fileNo) {
        CloseFileNo(fileNo);
    }

    SaveSettingText(section::LastRunVersions, QStringLiteral("QXWpro.EXE"),
                    GetVersionText(true, true, false, QString()));
    // kEngineRowLast is the last row itself, not a count, hence the <=. A row without a version or
    // a program name writes nothing, so an entry stored earlier for that engine stays.
    for (int32_t engine = 0; engine <= kEngineRowLast; ++engine) {
        const QString version = engineTableText(engine, enginecol::LastRunVersion);
        const QString program = engineTableText(engine, enginecol::ProgramFile);
        if (!version.isEmpty() && !program.isEmpty()) {
            SaveSettingText(section::LastRunVersions, program, version);
        }
    }

    // After an abnormal end Flags1 is not saved and the instance folder is not cleaned, so the
    // work files in it are still there for a later start.
    if (normal) {
        SetSettingsValue(QStringLiteral("Flags1"), VVariant(settingsGlobals().Flags1));
        shell().CleanInstanceFolder(startValues().instanceNumber, 0, true);
    }

    // With flags 0 the antenna view goes too, and the main menu follows as the last window.
    UnloadAllForms(0);
    unloadNamed(QStringLiteral("frmMainMenu"));
    shell().ReleaseGlobalObjects();
    // Last, so that what the end itself logs (a setting that cannot be saved, a window that
    // goes) stands before the log's Closing line.
    CloseSessionLogSafe(normal ? QStringLiteral("EndPgm: Normal exit")
                               : QStringLiteral("EndPgm: Not normal exit"));

    // A normal end returns to the caller. An abnormal one returns only if the handler does;
    // without a handler _Exit stops the process with code 1, running no destructors and no atexit
    // functions, which is why the log is closed before.
    if (!normal) {
        if (g_abnormalStop) {
            g_abnormalStop();
        } else {
            std::_Exit(1);
        }
    }
}

// With base "/tmp/t" and instance number 2 this gives "/tmp/t/Instance_2", or "/tmp/t/Instance_2/"
// when withSlash is set.
QString CurInstanceFolder(const QString& base, bool withSlash) {
    QString folder = StripTrailingBackslash(base) + QStringLiteral("/Instance_") +
                     QString::number(startValues().instanceNumber);
    if (withSlash) {
        folder += QLatin1Char('/');
    }
    return folder;
}

// The first instance normally keeps the plain name: "LastZ" stays "LastZ" for 1 and becomes
// "LastZ_Inst3" for 3. With always, 1 gives "LastZ_Inst1"; a number below 1 adds nothing.
QString AddInstSuffix(const QString& name, bool always) {
    const int32_t n = startValues().instanceNumber;
    if (n > 1 || (n == 1 && always)) {
        return name + QStringLiteral("_Inst") + QString::number(n);
    }
    return name;
}

void GetWorkFileNames(QString& instanceFolder, QString& tempFilePath, QString& undoFolder,
                      QString& undoFolderSlash, int32_t& clusterSize, QString& extra) {
    // The fallback is written into the configuration itself, so later readers of TF7Path see the
    // same folder.
    if (cfg().TF7Path.isEmpty()) {
        cfg().TF7Path = osInfo().TempFolder();
    }
    instanceFolder = CurInstanceFolder(cfg().TF7Path, true);
    tempFilePath = instanceFolder + QStringLiteral("$NTEMP");
    undoFolder = instanceFolder + QStringLiteral("Undo");
    undoFolderSlash = undoFolder + QLatin1Char('/');
    double total = 0;
    double freeToCaller = 0;
    double totalFree = 0;
    diskInfo().GetDiskSpace(instanceFolder, total, freeToCaller, totalFree);
    QString fsName;
    QString volumeName;
    uint32_t serial = 0;
    int32_t maxComponent = 0;
    int32_t fsFlags = 0;
    bool ok = false;
    diskInfo().GetVolumeInfo(instanceFolder, fsName, volumeName, serial, maxComponent, fsFlags, ok);
    clusterSize = diskInfo().ClusterSizeEstimate(instanceFolder, total, fsName);
    extra.clear();

    // The caller gets the names through its arguments, but CurrentNotesPath and GetTempDiskSpace
    // read them here, so both copies are set together.
    g_names.instanceFolder = instanceFolder;
    g_names.tempFilePath = tempFilePath;
    g_names.undoFolder = undoFolder;
    g_names.undoFolderSlash = undoFolderSlash;
    g_names.clusterSize = clusterSize;
}

void SetOutputFolder(bool noRebuild) {
    // The configured text is taken unchanged and MakeOutputFileNames joins file names straight
    // onto it, so OF7Path must end with a separator. With noRebuild the output file names keep
    // pointing to the earlier folder until MakeOutputFileNames is called.
    g_names.outputFolder = cfg().OF7Path;
    g_names.outputFolderNoSlash = StripTrailingBackslash(cfg().OF7Path);
    sessionLog().folder = AddTrailingBackslash(g_names.outputFolderNoSlash);
    if (!noRebuild) {
        MakeOutputFileNames();
    }
}

// For folder "/out/" and instance 2 the names are "/out/LastZ_Inst2.txt" and
// "/out/LastZ_sorted_Inst2.txt", and the base is "/out/LastZ_Inst2" without an extension.
void MakeOutputFileNames() {
    const QString folder = g_names.outputFolder;
    g_names.lastZPath =
        folder + AddInstSuffix(QStringLiteral("LastZ"), false) + QStringLiteral(".txt");
    g_names.lastZSortedPath =
        folder + AddInstSuffix(QStringLiteral("LastZ_sorted"), false) + QStringLiteral(".txt");
    g_names.lastZBase = folder + AddInstSuffix(QStringLiteral("LastZ"), false);
}

// An empty path asks about the current description.
int32_t DescFileKindOf(const QString& path) {
    const QString p = path.isEmpty() ? g_names.descFilePath : path;
    return g_descFileKind ? g_descFileKind(p) : defaultDescFileKind(p);
}

void setDescFileKindFunction(std::function<int32_t(const QString&)> fn) {
    g_descFileKind = std::move(fn);
}

// Both unsaved marks are cleared here, so this belongs after a load or a save has succeeded;
// called earlier, it would make DescHasUnsavedChanges forget edits.
void SetDescFileName(const QString& path) {
    g_names.descFilePath = path;
    // The path has to be stored first: DescFileKindOf turns an empty path into the stored one,
    // which would otherwise still be the previous file.
    g_names.descFileKind = DescFileKindOf(path);
    SplitPath(path, g_names.descFolder, g_names.descBaseName, g_names.descExt, true, true);
    g_names.descModified = false;
    g_names.descRestored = false;
    g_names.descStandIn = false;
    g_names.descStandInContent.clear();
}

// By the default kinds QX1 and TMP are both 2, so it is the extension test at the end that accepts
// the first and leaves out the second.
bool IsDescQXOrNec() {
    // Choosing another description folder clears the kind the open gave (-3, so that the next
    // dialog starts there), while the file and its notes stay: the name tells its kind then.
    const int32_t kind = g_names.descFileKind == -3 && !g_names.descFilePath.isEmpty()
                             ? DescFileKindOf(g_names.descFilePath)
                             : g_names.descFileKind;
    // A .QX1 read by the block reader is a description of ours too, with notes beside it.
    return kind == 0 || kind == 1 ||
           g_names.descExt.compare(QLatin1String("QX1"), Qt::CaseInsensitive) == 0;
}

// For a deck the result builds on tempFilePath, so GetWorkFileNames must have run before.
QString CurrentNotesPath() {
    QString notes;
    QString notesName;
    GetNotesFileName(workFileNames().descFilePath, workFileNames().tempFilePath, notes, notesName);
    return notes;
}

namespace {

// Maps a notes file to the deck it was written for. It lasts for this session only; the side files
// carry the link further.
QHash<QString, QString>& deckNotesWritten() {
    static QHash<QString, QString> written;
    return written;
}

// Makes the path absolute and removes "." and "..", so "a/../x.nec" and "x.nec" give the same key.
// Links are not resolved, and the file need not exist.
QString samePathKey(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

void NoteDeckNotesWritten(const QString& notesPath, const QString& deckPath) {
    deckNotesWritten().insert(samePathKey(notesPath), samePathKey(deckPath));
}

bool DeckNotesAreFor(const QString& notesPath, const QString& deckPath) {
    const auto it = deckNotesWritten().constFind(samePathKey(notesPath));
    return it != deckNotesWritten().cend() && *it == samePathKey(deckPath);
}

namespace {

// Beside a deck's working notes file: which deck they were read from, and the file as it was then
// written. A later session (after a kill) tells from it that the file still holds only the deck's
// own comments, which nobody typed and nothing lost.
QString deckOriginPath(const QString& notesPath) {
    return notesPath + QStringLiteral(".deck");
}

// Beside it too: the file of their own its notes were kept in, and the working file as it then
// stood.
QString deckKeptPath(const QString& notesPath) {
    return notesPath + QStringLiteral(".kept");
}

// What tells a file unchanged since: its device, inode, size and time; empty when it is not there.
QByteArray stampLine(const QString& path) {
    const FileStamp stamp = StampOfFile(path);
    if (!stamp.valid) {
        return {};
    }
    // The stamp holds no line break, so it can stand as one line of a side file and be compared
    // byte by byte.
    return QByteArray::number(quint64(stamp.dev)) + ' ' + QByteArray::number(quint64(stamp.ino)) +
           ' ' + QByteArray::number(qint64(stamp.size)) + ' ' +
           QByteArray::number(qint64(stamp.mtimeNs));
}

}  // namespace

// Call it after the notes file has been written, since the stamp is taken from the file as it is
// now. The table entry is made in any case; the side file only when the notes exist and the name
// is free or the program's own.
void NoteDeckNotesFromDeck(const QString& notesPath, const QString& deckPath,
                           const QByteArray& commentsRead) {
    NoteDeckNotesWritten(notesPath, deckPath);
    const QString origin = deckOriginPath(notesPath);
    const QByteArray stamp = stampLine(notesPath);
    if (stamp.isEmpty() || !OwnReplaceRefusal(OwnRoad::DeckNotes, origin).isEmpty()) {
        return;
    }
    // Three lines: deck path, stamp, comments. The comments are stored as hex because their own
    // line breaks would otherwise upset the split by lines when the file is read.
    const QByteArray text =
        samePathKey(deckPath).toUtf8() + '\n' + stamp + '\n' + commentsRead.toHex() + '\n';
    QString why;
    if (SaveWholeFile(origin, text, &why)) {
        // Without this entry the readers below would refuse the side file, as they ask IsOwnFile
        // first.
        RecordOwnFile(origin);
    }
}

QString DeckOfUntouchedNotes(const QString& notesPath) {
    const QString origin = deckOriginPath(notesPath);
    if (!IsOwnFile(origin) || !IsOwnFile(notesPath)) {
        return QString();
    }
    QFile f(origin);
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    // IsOwnFile also holds after the program itself has saved typed notes and recorded them; the
    // stamp is what shows that the file is still the one first written from the deck.
    if (lines.size() < 2 || lines[1] != stampLine(notesPath)) {
        return QString();
    }
    return QString::fromUtf8(lines[0]);
}

// Stores the path of the kept file and the stamp of the working file, so the answer of
// DeckNotesKeptIn ends as soon as the working notes change.
void NoteDeckNotesKeptIn(const QString& notesPath, const QString& keptPath) {
    const QString note = deckKeptPath(notesPath);
    const QByteArray stamp = stampLine(notesPath);
    if (stamp.isEmpty() || !OwnReplaceRefusal(OwnRoad::DeckNotes, note).isEmpty()) {
        return;
    }
    QString why;
    if (SaveWholeFile(note, samePathKey(keptPath).toUtf8() + '\n' + stamp + '\n', &why)) {
        RecordOwnFile(note);
    }
}

QString DeckNotesKeptIn(const QString& notesPath) {
    const QString note = deckKeptPath(notesPath);
    QFile f(note);
    if (!IsOwnFile(note) || !IsOwnFile(notesPath) || !f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 2 || lines[1] != stampLine(notesPath)) {
        return QString();
    }
    const QString kept = QString::fromUtf8(lines[0]);
    // The kept file may have been removed or renamed since; its path is then of no use and the
    // answer is empty.
    return QFileInfo(kept).isFile() ? kept : QString();
}

QByteArray DeckCommentsNotesWereReadFrom(const QString& notesPath, const QString& deckPath) {
    const QString origin = deckOriginPath(notesPath);
    QFile f(origin);
    if (!IsOwnFile(origin) || !f.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The stamp is not compared, so the comments are still found after the notes were edited; only
    // the deck has to match. A deck that had no comments gives the same empty result as a failure.
    if (lines.size() < 3 || QString::fromUtf8(lines[0]) != samePathKey(deckPath)) {
        return {};
    }
    return QByteArray::fromHex(lines[2]);
}

QString DeckOfNotesFile(const QString& notesPath) {
    // This session's entry comes first, as it may be newer than the side file. The stamp is not
    // looked at here either: edited notes still tell their deck.
    if (const auto it = deckNotesWritten().constFind(samePathKey(notesPath));
        it != deckNotesWritten().cend()) {
        return *it;
    }
    const QString origin = deckOriginPath(notesPath);
    QFile f(origin);
    if (!IsOwnFile(origin) || !f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    return lines.size() < 2 ? QString() : QString::fromUtf8(lines[0]);
}

// After a restart the table is empty; this puts the pair back so that DeckNotesAreFor recognises
// it, but only while the notes are untouched since they came from that deck.
bool TakeBackDeckNotes(const QString& notesPath, const QString& deckPath) {
    const QString deck = DeckOfUntouchedNotes(notesPath);
    if (deck.isEmpty() || deck != samePathKey(deckPath)) {
        return false;
    }
    NoteDeckNotesWritten(notesPath, deckPath);
    return true;
}

bool DropDeckNotes(const QString& notesPath) {
    deckNotesWritten().remove(samePathKey(notesPath));
    QString why;
    RemoveOwnFile(OwnRoad::DeckNotes, deckOriginPath(notesPath), &why);
    RemoveOwnFile(OwnRoad::DeckNotes, deckKeptPath(notesPath), &why);
    RemoveOwnFile(OwnRoad::DeckNotes, notesPath, &why);
    // The single removals may be refused, so the result is judged by what is left at notesPath.
    // exists() follows a link and is false for a broken one, hence the separate link test.
    return !QFileInfo(notesPath).exists() && !QFileInfo(notesPath).isSymLink();
}

// "/d/a.QX" gives "/d/a.txt" with the name "a.txt". "/d/x.nec" with prefix "/t/$NTEMP" gives
// "/t/$NTEMP_x.txt" and an empty name, by which a caller can tell a deck.
void GetNotesFileName(const QString& descPath, const QString& prefix, QString& notesPath,
                      QString& notesName) {
    QString folder;
    QString base;
    QString ext;
    SplitPath(descPath, folder, base, ext, true, false);
    // Any case: the notes of a deck named "x.nec" must not replace a "x.txt" beside it.
    if (ext.compare(QLatin1String("NEC"), Qt::CaseInsensitive) == 0) {
        notesPath = prefix + QLatin1Char('_') + base + QStringLiteral(".txt");
        notesName.clear();
        return;
    }
    notesName = base + QStringLiteral(".txt");
    notesPath = folder + notesName;
}

void GetTempDiskSpace(int32_t fileSizeKB, int32_t maxFileKB, int32_t& status, int32_t& errNo,
                      QString& errText, float& neededMB, float& freeMB, float& maxFileMB,
                      float& volumeMB, float& fsLimitMB, QString& note) {
    int code = 0;
    QString text;
    CkDir(g_names.tempFilePath, CkFolderTakes, code, text);
    // Codes 0 and 1 go on to the room check. Any other code sets only errNo and errText and leaves
    // the remaining results as the caller had them; a successful call in turn does not touch those
    // two, so the caller has to clear them beforehand.
    if (code > 1 || code < 0) {
        errNo = code;
        errText = text;
        return;
    }
    const QString folder = cfg().TF7Path.isEmpty() ? osInfo().TempFolder() : cfg().TF7Path;
    float neededKB = 0;
    float freeKB = 0;
    float totalFreeKB = 0;
    double maxKB = 0;
    DriveCheck check;
    check.CheckRoomForFile(folder, static_cast<float>(fileSizeKB), maxFileKB, neededKB, freeKB,
                           totalFreeKB, status, maxKB, note);
    // The check works in kilobytes, the results are in megabytes: 2048 becomes 2.
    neededMB = neededKB / 1024.0f;
    freeMB = freeKB / 1024.0f;
    volumeMB = totalFreeKB / 1024.0f;
    fsLimitMB = static_cast<float>(maxKB / 1024.0);
    maxFileMB = static_cast<float>(maxFileKB) / 1024.0f;
}

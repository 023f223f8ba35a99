#include "files/undo.h"

#include "common/dialogport.h"
#include "common/diskinfo.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/shellport.h"
#include "common/vberror.h"
#include "editors/rowcommands.h"
#include "files/qxblockfile.h"
#include "geometry/rotatewires.h"
#include "geometry/wirecopies.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cmath>

namespace {

UndoState g_undo;

// Stands in while nothing is installed (tests that install nothing): every call says so in the
// session log and does nothing, so that a missing installation never looks like a replay done.
class UnsetUndoPort : public UndoPort {
public:
    void ReplayCommand(int32_t code, const QList<VVariant>&) override {
        notInstalled(QStringLiteral("ReplayCommand %1").arg(code));
    }
    void EditNECRadials(bool) override { notInstalled(QStringLiteral("EditNECRadials")); }
    void ChangeBoundaryType(const QString&, bool) override {
        notInstalled(QStringLiteral("ChangeBoundaryType"));
    }
    void SetCalcEngine(int32_t) override { notInstalled(QStringLiteral("SetCalcEngine")); }
    void WriteCRInfo(const QString&, const QString&, const QString&, int32_t, int32_t,
                     const QList<UndoEntry>&) override {
        notInstalled(QStringLiteral("WriteCRInfo"));
    }
    void activeForm(QString& name, QString& tag) override {
        notInstalled(QStringLiteral("activeForm"));
        name.clear();
        tag.clear();
    }
    void RefocusForm(const QString&, const QString&) override {
        notInstalled(QStringLiteral("RefocusForm"));
    }

private:
    static void notInstalled(const QString& what) {
        LogLine(QStringLiteral("*** Error: the undo port is not installed (") + what +
                QStringLiteral(")"));
    }
};
UnsetUndoPort g_unsetPort;
UndoPort* g_port = &g_unsetPort;

const QString kTmpName = QStringLiteral("TMP.TMP");
const QString kLastName = QStringLiteral("Last.TMP");

QString levelFile(int32_t level) {
    return QString::number(level) + QStringLiteral(".TMP");
}

// The entry of a level (entry n is level n - first + 1); nullptr when there is none.
UndoEntry* entryOfLevel(int32_t level) {
    int32_t last = 0;
    int32_t first = 0;
    GetUndoLevels(last, first);
    const qsizetype index = static_cast<qsizetype>(level) - first;
    if (g_undo.UndoList.isEmpty() || index < 0 || index >= g_undo.UndoList.size()) {
        return nullptr;
    }
    return &g_undo.UndoList[index];
}

// The first snapshot that cannot be written ends the protection of the changes: the user is told
// once, and the undo folder keeps a mark for the restore at the next start. The mark is empty, so
// a full disk still takes it; it goes when the restore's snapshot is written again.
// A file of the user's in the way (inTheWay) is helped by moving it, not by room on the disk.
void snapshotNotWritten(const QString& path, QString why = QString(), bool inTheWay = false) {
    // The present state an Undo keeps first: where it cannot, the Undo is not done and says so
    // itself; nothing is left unprotected by it.
    if (g_undo.keepingStateForUndo) {
        LogLine(QStringLiteral("** ") + path + QStringLiteral(" not written for the Undo"));
        return;
    }
    const QString mark = QFileInfo(path).path() + QLatin1Char('/') + UnkeptChangesMark();
    // Known here whether or not the mark can be written: the session end then keeps the
    // description elsewhere.
    g_undo.lastBehind = true;
    // Without a snapshot kept before, there is nothing older to restore either: a mark would only
    // have the next start offer a restore it cannot make.
    const bool keptBefore = UndoFilesHoldDescription();
    // Anything by the name, a link leading nowhere too, is not the program's to replace.
    if (keptBefore && (QFileInfo::exists(mark) || QFileInfo(mark).isSymLink()) &&
        !IsOwnFile(mark)) {
        LogLine(QStringLiteral("** ") + mark +
                QStringLiteral(" not written: a file the program did not write has the name"));
    } else if (keptBefore && !QFileInfo::exists(mark)) {
        if (QString why; !SaveWholeFile(mark, QByteArray(), &why)) {
            LogLine(QStringLiteral("** ") + mark + QStringLiteral(" not written: ") + why);
        } else {
            RecordOwnFile(mark);
        }
    }
    if (g_undo.unprotectedTold) {
        return;
    }
    g_undo.unprotectedTold = true;
    if (why.isEmpty()) {
        why = QXBlockFile::LastWriteError();
    }
    if (why.isEmpty()) {
        why = QStringLiteral("it could not be written");
    }
    const QString text =
        QStringLiteral("Changes can no longer be protected: the undo file ") + path +
        QStringLiteral(" could not be written (") + why + QStringLiteral(").\n\n") +
        // In the way of Last.TMP only, the levels are still written: Undo goes on.
        // The restore reads the program's own Last.TMP only: none is offered while it stands.
        (inTheWay ? QStringLiteral("Undo goes on, but while that file stands no restore is "
                                   "offered after an abnormal end: this session's changes would "
                                   "be lost with it. That file stays as it is: move it out of ") +
                        QFileInfo(path).path() + QStringLiteral(" to protect them again.")
         : keptBefore ? QStringLiteral("Undo, and the restore after an abnormal end, will not "
                                       "include the changes made from now on. Make room on the "
                                       "disk of ") +
                            QFileInfo(path).path() +
                            QStringLiteral(", or save the description on another disk.")
                      : QStringLiteral("There is no undo for the changes made from now on, and "
                                       "an abnormal end cannot restore them. Make room on the "
                                       "disk of ") +
                            QFileInfo(path).path() +
                            QStringLiteral(", or save the description on another disk."));
    LogLine(QStringLiteral("** ") +
            QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
    MsgBox(text, mb::OKOnly | mb::Exclamation, QStringLiteral("Undo"));
}

// A file of the user's by the name of the next level stops the undo levels, not the protection of
// the description: Last.TMP still takes each change for the restore. Told once.
void levelNotKept(const QString& path, const QString& why) {
    // The present state an Undo keeps first: the Undo is not done and says so itself.
    if (g_undo.keepingStateForUndo) {
        LogLine(QStringLiteral("** ") + path + QStringLiteral(" not written for the Undo: ") + why);
        g_undo.stateRefusedAt = path;
        return;
    }
    if (g_undo.levelRefusalTold) {
        return;
    }
    g_undo.levelRefusalTold = true;
    const QString text = QStringLiteral("Changes can no longer be undone: the undo file ") + path +
                         QStringLiteral(" could not be written (") + why +
                         QStringLiteral(").\n\nThat file stays as it is: move it out of ") +
                         QFileInfo(path).path() +
                         QStringLiteral(" for the changes after that to be undone again.") +
                         (UndoFilesHoldStateAtHand()
                              ? QStringLiteral(" The restore after an abnormal end still brings "
                                               "back the description as it stands.")
                              : QStringLiteral(" The restore after an abnormal end cannot bring "
                                               "back the description as it stands either: the "
                                               "undo folder's Last.TMP does not hold it."));
    LogLine(QStringLiteral("** ") +
            QString(text).replace(QStringLiteral("\n\n"), QStringLiteral(" ")));
    MsgBox(text, mb::OKOnly | mb::Exclamation, QStringLiteral("Undo"));
}

// Last.TMP holds the state at hand again, written or copied from its level: nothing is unkept.
void lastSnapshotWritten(const QString& path) {
    // Protected again: a later failure is news, told again.
    g_undo.unprotectedTold = false;
    g_undo.lastBehind = false;
    RemoveOwnFile(OwnRoad::UndoFiles,
                  QFileInfo(path).path() + QLatin1Char('/') + UnkeptChangesMark());
}

bool saveSnapshot(const QString& path, const std::optional<std::array<int32_t, 4>>& tag) {
    // A file by the name that the program did not write (the user's, or one through a link put in
    // the undo folder's place) stays: the change goes unprotected, and the user is told.
    if (const QString refusal = OwnReplaceRefusal(OwnRoad::UndoFiles, path); !refusal.isEmpty()) {
        if (QFileInfo(path).fileName() == kLastName) {
            snapshotNotWritten(path, refusal, true);
        } else {
            levelNotKept(path, refusal);
        }
        return false;
    }
    if (!SaveDescBlockFile(path, 1, tag, QString())) {
        snapshotNotWritten(path);
        return false;
    }
    // Recorded as the program's, so that it may go again also from an undo folder an older
    // version made without its mark.
    RecordOwnFile(path);
    if (QFileInfo(path).fileName() == kLastName) {
        lastSnapshotWritten(path);
    }
    return true;
}

// Copies a snapshot over another file; the old one stays until the copy is complete. A file by
// the name the program did not write stays as it is.
bool copyOver(const QString& from, const QString& to, QString& why, bool& inTheWay) {
    if (const QString refusal = OwnReplaceRefusal(OwnRoad::UndoFiles, to); !refusal.isEmpty()) {
        why = refusal;
        inTheWay = true;
        return false;
    }
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly)) {
        why = src.errorString();
        return false;
    }
    const QByteArray bytes = src.readAll();
    if (src.error() != QFileDevice::NoError) {
        why = src.errorString();
        return false;
    }
    if (!SaveWholeFile(to, bytes, &why)) {
        return false;
    }
    RecordOwnFile(to);
    return true;
}

// The snapshot taken before a change holds exactly what a snapshot taken now would.
bool sameAsNow(const QString& before) {
    QXBlockFile file;
    VArray<int32_t, 1> values;
    int32_t status = 0;
    file.ReadSnapshotTag(before, values, status);
    if (status != 0 || values.UBound() < 4) {
        return false;
    }
    SnapshotTagValues tag{};
    for (int i = 1; i <= std::min<int>(values.UBound(), static_cast<int>(tag.size())); ++i) {
        tag[static_cast<size_t>(i - 1)] = values(i);
    }
    QFile f(before);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    try {
        const QByteArray then = f.readAll();
        // The time a snapshot was taken is no change: now's bytes are built at a marked time,
        // and the snapshot's own time takes the mark's place.
        const QDateTime mark(QDate(1901, 2, 3), QTime(4, 5, 6));
        const std::function<QDateTime()> clock = progInfoClock();
        setProgInfoClock([mark] { return mark; });
        QByteArray now;
        try {
            now = file.BuildBlockFileBytes(1, tag, QString(), before);
        } catch (const VBError&) {
            setProgInfoClock(clock);
            throw;
        }
        setProgInfoClock(clock);
        const double days = DateTimeToDayCount(mark);
        const QByteArray stamp(reinterpret_cast<const char*>(&days), sizeof days);
        const qsizetype at = now.indexOf(stamp);
        if (at >= 0 && then.size() == now.size()) {
            now.replace(at, stamp.size(), then.mid(at, stamp.size()));
        }
        return then == now;
    } catch (const VBError&) {
        return false;
    }
}

// Whether the step whose snapshot (taken before it) is at path added, deleted, copied or moved
// wires in the Wires window's list, which renumbers the wires.
bool stepRenumberedWires(const QString& path) {
    VArray<int32_t, 1> tag;
    int32_t status = 0;
    QXBlockFile().ReadSnapshotTag(path, tag, status);
    return status == 0 && tag.UBound() >= 4 && tag(1) == 1 && tag(2) == 'G' && tag(3) == 0 &&
           tag(4) >= itemop::Add && tag(4) <= itemop::MoveInList;
}

}  // namespace

QString UnkeptChangesMark() {
    return QStringLiteral("Unkept.TMP");
}

QString EndedKeepingWorkMark() {
    return QStringLiteral("Ended.TMP");
}

QString LastDescSeenNote() {
    return QStringLiteral("LastDescSeen.TMP");
}

void MarkEndedKeepingWork(const QString& reason) {
    const QString folder = workFileNames().undoFolder;
    if (folder.isEmpty()) {
        return;
    }
    const QString mark = folder + QLatin1Char('/') + EndedKeepingWorkMark();
    // A session ends once: anything by the name is not the program's to replace.
    if (QFileInfo(mark).exists() || QFileInfo(mark).isSymLink()) {
        LogLine(QStringLiteral("** ") + mark + QStringLiteral(" not written: the name is taken"));
        return;
    }
    // Without it the next start speaks of an abrupt end: the restore itself is not affected.
    if (QString why; !SaveWholeFile(mark, reason.toUtf8(), &why)) {
        LogLine(QStringLiteral("** ") + mark + QStringLiteral(" not written: ") + why);
        return;
    }
    RecordOwnFile(mark);
}

QString EndedKeepingWorkReason(const QString& undoSlash) {
    const QString mark = undoSlash + EndedKeepingWorkMark();
    QFile f(mark);
    // Only the mark on the record, unchanged since it was written: a file of the user's by the
    // name, or one copied in with the folder, says nothing of how a session ended.
    if (!IsOwnFile(mark) || f.size() > 4096 || !f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QString reason = QString::fromUtf8(f.readAll()).trimmed();
    return reason.isEmpty() ? QStringLiteral("Last.qx could not be written") : reason;
}

void ForgetEndedKeepingWork() {
    const QString folder = workFileNames().undoFolder;
    if (!folder.isEmpty()) {
        RemoveOwnFile(OwnRoad::UndoFiles, folder + QLatin1Char('/') + EndedKeepingWorkMark());
    }
}

bool UndoFilesHoldDescription() {
    // The restore reads the program's own Last.TMP only.
    const QString folder = workFileNames().undoFolder;
    return !folder.isEmpty() && QFileInfo(folder + QLatin1Char('/') + kLastName).isFile() &&
           IsOwnFile(folder + QLatin1Char('/') + kLastName);
}

bool UndoFilesHoldStateAtHand() {
    // The program's mark says later changes could not be kept: Last.TMP is older than them.
    return UndoFilesHoldDescription() && !g_undo.lastBehind &&
           !IsOwnFile(workFileNames().undoFolder + QLatin1Char('/') + UnkeptChangesMark());
}

UndoState& undoState() {
    return g_undo;
}

void resetUndoState() {
    g_undo = UndoState{};
}

UndoPort& undoPort() {
    return *g_port;
}

void setUndoPort(UndoPort* port) {
    g_port = port ? port : &g_unsetPort;
}

QString UndoFolderPath() {
    const WorkFileNames& names = workFileNames();
    const QString folder = names.undoFolder;
    if (folder.isEmpty()) {
        return QString();
    }
    // The undo folder belongs to this instance alone; recording it as the program's own lets
    // its snapshots be cleared and nothing else.
    if (!IsOwnFolder(folder)) {
        int errNo = 0;
        QString errText;
        bool failed = false;
        MakeFolder(folder, errNo, errText, failed, true);
        if (failed) {
            LogLine(QStringLiteral("** Undo folder ") + folder +
                    QStringLiteral(" cannot be made: ") + errText);
        }
    }
    return names.undoFolderSlash.isEmpty() ? folder + QLatin1Char('/') : names.undoFolderSlash;
}

void WriteUndoTmp(SnapshotTag& tag) {
    LogLine(QStringLiteral("Writing TMP.TMP %1 %2 %3 %4")
                .arg(tag[0])
                .arg(tag[1])
                .arg(tag[2])
                .arg(tag[3]));
    const QString tmp = UndoFolderPath() + kTmpName;
    if (!saveSnapshot(tmp, std::array<int32_t, 4>{tag[0], tag[1], tag[2], tag[3]})) {
        // A snapshot left from an earlier change must not pass for this one.
        RemoveOwnFile(OwnRoad::UndoFiles, tmp);
    }
}

void GetUndoLevels(int32_t& lastLevel, int32_t& firstLevel) {
    if (g_undo.UndoList.isEmpty()) {
        lastLevel = 0;
        firstLevel = 0;
        return;
    }
    lastLevel = g_undo.UndoList.last().level;
    firstLevel = g_undo.UndoList.first().level;
}

void DropUndoEntry(int32_t level, int32_t index) {
    int32_t last = 0;
    int32_t first = 0;
    GetUndoLevels(last, first);
    if (index == 0) {
        index = level - first + 1;
    } else if (level == 0) {
        if (index < 1 || index > g_undo.UndoList.size()) {
            return;
        }
        level = g_undo.UndoList[index - 1].level;
    }
    if (index < 1 || index > g_undo.UndoList.size()) {
        return;
    }
    RemoveOwnFile(OwnRoad::UndoFiles, UndoFolderPath() + levelFile(level));
    // The entry goes even when its file was already gone or stays behind (logged): level n must
    // remain entry n, and the next step at this level overwrites the file.
    g_undo.UndoTotalSize -= g_undo.UndoList[index - 1].size;
    g_undo.UndoList.removeAt(index - 1);
}

void AddUndo(const QString& caption, bool renameTmp, int32_t kind, int32_t subCode,
             const QString& callerName) {
    (void)callerName;
    LogLine(QStringLiteral("AddUndo: ") + caption);
    // A change no undo file could take (a full disk) is a change all the same, and more at risk:
    // the open's question and the session end's keeping must not take it for none.
    const auto changedWithoutUndo = [kind] {
        if (kind >= 0) {
            workFileNames().descModified = true;
        }
    };
    const QString folder = UndoFolderPath();
    int32_t last = 0;
    int32_t first = 0;
    GetUndoLevels(last, first);
    // Only the snapshot the program wrote there becomes a level: a file of the user's by the name
    // (one the snapshot's write left alone) is neither renamed nor taken for it.
    // No level for the change then; the state at hand still goes to Last.TMP for the restore.
    const auto keepLastWithoutLevel = [&folder] {
        LogLine(QStringLiteral("  Writing LAST.TMP, without a level"));
        saveSnapshot(folder + kLastName, std::nullopt);
        WriteUndoCRInfo();
    };
    if (renameTmp && (!QFileInfo::exists(folder + kTmpName) || !IsOwnFile(folder + kTmpName))) {
        LogLine(QStringLiteral("  ** TMP.TMP missing, or not the program's"));
        keepLastWithoutLevel();
        changedWithoutUndo();
        return;
    }
    if (renameTmp && sameAsNow(folder + kTmpName)) {
        // An undo step that would bring back what is there is none.
        LogLine(QStringLiteral("  Nothing changed: no undo step"));
        RemoveOwnFile(OwnRoad::UndoFiles, folder + kTmpName);
        return;
    }
    if (g_undo.UndoLevel < last) {
        for (int32_t level = last; level >= g_undo.UndoLevel + 1; --level) {
            DropUndoEntry(level, 0);
        }
    }
    const int32_t level = g_undo.UndoLevel + 1;
    const QString snapshot = folder + levelFile(level);
    if (const QString refusal = OwnReplaceRefusal(OwnRoad::UndoFiles, snapshot);
        !refusal.isEmpty()) {
        // Kept before the box goes up: an end while it waits loses nothing.
        if (renameTmp) {
            keepLastWithoutLevel();
        }
        levelNotKept(snapshot, refusal);
        changedWithoutUndo();
        return;
    }
    if (renameTmp) {
        LogLine(QStringLiteral("  Renaming TMP.TMP to ") + levelFile(level));
        RemoveOwnFile(OwnRoad::UndoFiles, snapshot);
        if (!QFile::rename(folder + kTmpName, snapshot)) {
            LogLine(QStringLiteral("  ** TMP.TMP not renamed to ") + levelFile(level));
            changedWithoutUndo();
            return;
        }
        RecordOwnFile(snapshot);
    } else {
        LogLine(QStringLiteral("  Not Renaming. Writing ") + levelFile(level));
        if (!saveSnapshot(snapshot, std::nullopt)) {
            LogLine(QStringLiteral("  ** ") + levelFile(level) + QStringLiteral(" not written"));
            changedWithoutUndo();
            return;
        }
    }
    g_undo.UndoLevel = level;
    // Levels are made again: a file in the way later is news, told again.
    g_undo.levelRefusalTold = false;
    double bytes = 0;
    diskInfo().SizeOnDisk(snapshot, static_cast<float>(workFileNames().clusterSize), bytes);
    UndoEntry e;
    e.caption = caption;
    e.level = level;
    e.kind = kind;
    e.subCode = subCode;
    e.size = static_cast<int32_t>(std::min(bytes, 2147483647.0));
    g_undo.UndoList.append(e);
    g_undo.UndoTotalSize += e.size;
    if (renameTmp) {
        LogLine(QStringLiteral("  Writing LAST.TMP"));
        saveSnapshot(folder + kLastName, std::nullopt);
        LogLine(QStringLiteral("  Writing CrInfo.TMP"));
        WriteUndoCRInfo();
    }
    if (kind >= 0) {
        workFileNames().descModified = true;
    }
    LogLine(QStringLiteral("End AddUndo"));
}

void UndoRedo(const QString& direction, const QString& callerName) {
    UndoPort& port = undoPort();
    QString formName;
    QString formTag;
    port.activeForm(formName, formTag);
    LogLine(QStringLiteral("UndoRedo: ") + direction + QStringLiteral("; ") + callerName);
    int32_t last = 0;
    int32_t first = 0;
    GetUndoLevels(last, first);
    const bool undo = direction == QLatin1String("U");
    int32_t n = 0;
    int32_t index = 0;
    bool engineStep = false;
    QString word;
    auto kindOfLevel = [](int32_t level) {
        const UndoEntry* e = entryOfLevel(level);
        return e ? e->kind : 0;
    };
    if (undo) {
        if (g_undo.UndoLevel < first || g_undo.UndoLevel == 0) {
            return;
        }
        n = g_undo.UndoLevel;
        engineStep = kindOfLevel(n) < 0;
        index = n - first + 1;
        word = QStringLiteral("Undo");
        if (g_undo.UndoLevel == last) {
            LogLine(QStringLiteral("  Calling AddUndo"));
            const int32_t k = engineStep ? -engineState().CurCEType : 0;
            const int32_t before = g_undo.UndoLevel;
            {
                g_undo.keepingStateForUndo = true;
                g_undo.stateRefusedAt.clear();
                const auto kept = qScopeGuard([] { g_undo.keepingStateForUndo = false; });
                AddUndo(QString(), false, k, 0, QStringLiteral("UndoRedo:") + callerName);
            }
            if (g_undo.UndoLevel == before) {
                // Nothing is undone, and Last.TMP holds the state at hand as the last change
                // left it: the restore loses nothing by this, and no mark was written for it.
                // The present state could not be kept: an undo now could never be redone.
                QString why = QXBlockFile::LastWriteError();
                if (why.isEmpty()) {
                    why = QStringLiteral("it could not be written");
                }
                // A file of the user's in the way is helped by moving it, not by room.
                if (!g_undo.stateRefusedAt.isEmpty()) {
                    why = QStringLiteral("the file ") + g_undo.stateRefusedAt +
                          QStringLiteral(
                              " is not one the program wrote, and stays as it is: "
                              "move it out of the folder to undo again");
                }
                MsgBox(QStringLiteral("Sorry, can't undo. The present state could not be kept in "
                                      "the undo folder ") +
                           UndoFolderPath() + QStringLiteral(" (") + why +
                           QStringLiteral("), so the undo could not be redone."),
                       mb::Exclamation, word);
                return;
            }
            g_undo.UndoLevel -= 1;
        }
    } else {
        if (g_undo.UndoLevel > last - 2) {
            return;
        }
        n = g_undo.UndoLevel + 2;
        engineStep = kindOfLevel(n) < 0;
        index = n - first;
        word = QStringLiteral("Redo");
    }
    int32_t kind = 0;
    int32_t subCode = 0;
    if (index >= 1 && index <= g_undo.UndoList.size()) {
        kind = engineStep ? kindOfLevel(n) : g_undo.UndoList[index - 1].kind;
        subCode = g_undo.UndoList[index - 1].subCode;
    }
    const QString folder = UndoFolderPath();
    LogLine(QStringLiteral("  Calling RestoreDesc: ") + levelFile(n) + QStringLiteral(" ") +
            QString::number(kind) + QStringLiteral(" ") + QString::number(subCode));
    int32_t status = 0;
    RestoreDesc(folder + levelFile(n), kind, subCode, status);
    LogLine(QStringLiteral("  Return from RestoreDesc: ") + QString::number(status));
    g_undo.UndoLevel += undo ? -1 : 1;
    if (status != 0) {
        MsgBox(QStringLiteral("Sorry, can't ") + word.toLower() + QStringLiteral(". ") + word +
                   QStringLiteral(" file is defective."),
               mb::Exclamation, word);
    } else {
        // The state undone to or redone is in no file the user saved: Open asks about it. An
        // engine switch is no change of the description.
        if (kind >= 0) {
            workFileNames().descModified = true;
        }
        LogLine(QStringLiteral("  Copy ") + levelFile(n) + QStringLiteral(" to LAST.TMP"));
        QString why;
        bool inTheWay = false;
        if (!copyOver(folder + levelFile(n), folder + kLastName, why, inTheWay)) {
            LogLine(QStringLiteral("  ** ") + levelFile(n) +
                    QStringLiteral(" not copied to LAST.TMP"));
            // The restore would bring back the state undone or redone from: it is told as a
            // change whose snapshot could not be written.
            snapshotNotWritten(folder + kLastName, why, inTheWay);
        } else {
            lastSnapshotWritten(folder + kLastName);
        }
        LogLine(QStringLiteral("  Writing new CRInfo.TMP"));
        WriteUndoCRInfo();
        // Undone or redone, such a step renumbers the wires again: the wire numbers the rotation
        // and the multiple copies would offer no longer fit or name other wires, as after the
        // step itself. The snapshot of a redone step is the one before the state restored.
        if (stepRenumberedWires(folder + levelFile(undo ? n : n - 1))) {
            ForgetRotateParams();
            ForgetReplicateParams();
        }
    }
    port.RefocusForm(formName, formTag);
    LogLine(QStringLiteral("End UndoRedo"));
}

void RestoreDesc(const QString& path, int32_t kind, int32_t subCode, int32_t& status) {
    status = 0;
    UndoPort& port = undoPort();
    const bool mainRecordOnly = kind == undokind::Title || kind == undokind::Units ||
                                kind == undokind::RefLevel || kind == undokind::Size ||
                                kind == undokind::Frequency || kind == undokind::PlotType ||
                                kind == undokind::PlotAngles || kind == undokind::PlotStep ||
                                kind == undokind::DescOptions || kind == undokind::GroundWave ||
                                kind == undokind::NECRadials || kind == undokind::Boundary;
    if (!mainRecordOnly) {
        if (kind < 0) {
            const int32_t previous = engineState().CurCEType;
            engineState().CurCEType = -kind;
            port.SetCalcEngine(previous);
        }
        bool failed = false;
        OpenDescBlockFile(path, false, 1, status, 0, failed, 0, 0, QString());
        if (status == 0 && failed) {
            status = -4;  // refused before the read; the description is unchanged
        }
        return;
    }

    Description& d = curDesc();
    const int32_t fieldType = d.DescRecord.FieldsToPlot;
    const float groundWave = d.DescRecord.GndWaveDist;
    const QString plotType = d.DescRecord.PlotTypeLetter.text();
    DescRec rec;
    // The snapshot's Wires window block goes to a copy first: a snapshot that cannot be read
    // leaves the description as it is.
    VArray<int32_t, 1> wireStatus = d.WireStatus;
    QXBlockFile().ReadBlockFileHead(path, true, rec, wireStatus, status);
    if (status != 0) {
        return;
    }
    // The item tables stay as they are, so their counts stay with them.
    const DescRec& cur = d.DescRecord;
    rec.NWires = cur.NWires;
    rec.NSources = cur.NSources;
    rec.NLoads = cur.NLoads;
    rec.NMedia = cur.NMedia;
    rec.NTLines = cur.NTLines;
    rec.NXfmrs = cur.NXfmrs;
    rec.NNets = cur.NNets;
    rec.NLNets = cur.NLNets;
    rec.NVirtSegs = cur.NVirtSegs;
    d.DescRecord = rec;
    d.WireStatus = wireStatus;

    QList<VVariant> value;
    switch (kind) {
        case undokind::Frequency:
            MarkDescChanged(5, false);
            break;
        case undokind::PlotType:
        case undokind::PlotAngles:
        case undokind::PlotStep:
        case undokind::GroundWave:
            shell().ClearFFResults();
            break;
        case undokind::DescOptions:
            if ((subCode & 4) != 0) {
                shell().ClearFFResults();
            }
            break;
        case undokind::NECRadials:
            port.EditNECRadials(true);
            break;
        case undokind::Boundary:
            port.ChangeBoundaryType(d.DescRecord.BoundaryLetter.text(), true);
            break;
        default:
            break;
    }
    if (kind == undokind::DescOptions) {
        value = {VVariant(subCode), VVariant(fieldType)};
    } else if (kind == undokind::GroundWave) {
        value = {VVariant(groundWave), VVariant(plotType)};
    }
    port.ReplayCommand(kind, value);
}

UndoMenuState GetUndoMenuState() {
    UndoMenuState s;
    int32_t last = 0;
    int32_t first = 0;
    GetUndoLevels(last, first);
    const int32_t level = g_undo.UndoLevel;
    const UndoEntry* undoEntry = entryOfLevel(level);
    if (level >= first && level > 0 && undoEntry) {
        s.undoCaption = QStringLiteral("&Undo ") + undoEntry->caption;
        s.undoEnabled = true;
    } else {
        s.undoCaption = QStringLiteral("&Undo");
    }
    const UndoEntry* redoEntry = entryOfLevel(level + 1);
    if (level <= last - 2 && redoEntry) {
        s.redoCaption = QStringLiteral("&Redo ") + redoEntry->caption;
        s.redoEnabled = true;
    } else {
        s.redoCaption = QStringLiteral("&Redo");
    }
    return s;
}

bool CanUndoRedo(bool redo) {
    int32_t last = 0;
    int32_t first = 0;
    GetUndoLevels(last, first);
    if (redo) {
        return g_undo.UndoLevel <= last - 2;
    }
    return g_undo.UndoLevel >= first && g_undo.UndoLevel > 0;
}

void ClearUndo(bool keepLast) {
    g_undo.UndoLevel = 0;
    g_undo.UndoList.clear();
    DeleteUndoFiles(keepLast);
    g_undo.UndoTotalSize = 0;
}

void RestartUndo() {
    ClearUndo(true);
    const QString folder = UndoFolderPath();
    if (folder.isEmpty()) {
        return;
    }
    // Without this a crash before the first change would restore the description that was
    // replaced. The copy is written whole before it replaces the old one; one that cannot be
    // written must not stay to be offered in place of the new description.
    LogLine(QStringLiteral("  Writing LAST.TMP"));
    if (!saveSnapshot(folder + kLastName, std::nullopt)) {
        LogLine(QStringLiteral("  ** LAST.TMP not written"));
        RemoveOwnFile(OwnRoad::UndoFiles, folder + kLastName);
        return;
    }
    LogLine(QStringLiteral("  Writing CrInfo.TMP"));
    WriteUndoCRInfo();
}

void DeleteUndoFiles(bool keepLast) {
    const QString folder = UndoFolderPath();
    if (folder.isEmpty()) {
        return;
    }
    const QString bare = workFileNames().undoFolder;
    const QStringList files = ListFolderEntries(bare, 1);
    if (files.isEmpty()) {
        return;
    }
    if (keepLast) {
        for (const QString& name : files) {
            if (name.compare(kLastName, Qt::CaseInsensitive) != 0 &&
                name.compare(LastDescSeenNote(), Qt::CaseInsensitive) != 0) {
                RemoveOwnFile(OwnRoad::UndoFiles, folder + name);
            }
        }
        return;
    }
    bool failed = false;
    DeleteFolderFiles(bare, failed);
}

void WriteUndoCRInfo() {
    undoPort().WriteCRInfo(QStringLiteral("CRInfo.TMP"), UndoFolderPath(),
                           workFileNames().descFilePath, g_undo.UndoLevel, g_undo.UndoTotalSize,
                           g_undo.UndoList);
}

#pragma once

#include "common/vvariant.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

// Undo and redo by snapshot files. Before a change the whole description is written as
// "TMP.TMP" in the instance's undo folder; after it that snapshot becomes "n.TMP" of the new
// level n and one history entry is recorded. Undo and redo read a snapshot back; steps that
// changed the main record alone restore that record and replay the command that made them.

// One step of the history.
struct UndoEntry {
    QString caption;      // "change frequency"; empty for the entry the first undo adds
    int32_t level = 0;    // the n of its snapshot n.TMP
    int32_t kind = 0;     // UndoKind: command code, 122, 123, minus the engine before a change, 0
    int32_t subCode = 0;  // for kind 21 the changed-option bits
    int32_t size = 0;     // bytes its snapshot takes on disk (whole clusters)
};

struct UndoState {
    QList<UndoEntry> UndoList;  // oldest first; entry n has level n
    int32_t UndoLevel = 0;      // 0: nothing to undo
    int32_t UndoTotalSize = 0;
    bool unprotectedTold = false;      // the user knows that snapshots can no longer be written
    bool keepingStateForUndo = false;  // an Undo keeps the present state before undoing
    bool levelRefusalTold = false;     // the user knows that a file of his stops new undo levels
    QString stateRefusedAt;            // a file of the user's where an Undo keeps the present state
    bool lastBehind = false;           // Last.TMP lacks changes made since (not written for them)
};

// The mark an undo folder keeps while the changes since its time could not be kept: the
// description in its snapshots is older than the session's last one.
QString UnkeptChangesMark();
// The mark of a session that ended in order with its description kept only in the undo folder
// (Last.qx could not take it); it holds the reason. The next start's restore question tells this
// end from a crash by it.
QString EndedKeepingWorkMark();
// The name of the note of LAST.QX as the session saw it, kept in the undo folder beside the
// history (outside it) so that a restore knows LAST.QX as the ended session left it.
QString LastDescSeenNote();
void MarkEndedKeepingWork(const QString& reason);
// The reason the mark in the undo folder undoSlash holds; empty when the folder has no mark.
QString EndedKeepingWorkReason(const QString& undoSlash);
// Removes the mark from this instance's undo folder once a start has taken the session over.
void ForgetEndedKeepingWork();
// Whether the undo folder holds a description the next start can restore (the program's own
// Last.TMP): not so while no snapshot of this session could be written.
bool UndoFilesHoldDescription();
// The same, and no change since is missing from it (the disk took every snapshot).
bool UndoFilesHoldStateAtHand();
UndoState& undoState();
void resetUndoState();

// Origin (1 item change of an edit window, 2 dispatcher command, 3 grid edit, 4 wire operation,
// 5 engine change), code, second letter, item operation or new-row flag, two zeros.
using SnapshotTag = std::array<int32_t, 6>;

// Undo kinds with a restore of their own.
namespace undokind {
inline constexpr int32_t Title = 1;
inline constexpr int32_t Frequency = 3;
inline constexpr int32_t Units = 15;
inline constexpr int32_t PlotType = 16;
inline constexpr int32_t PlotAngles = 17;
inline constexpr int32_t PlotStep = 18;
inline constexpr int32_t RefLevel = 19;
inline constexpr int32_t Size = 20;
inline constexpr int32_t DescOptions = 21;
inline constexpr int32_t GroundWave = 22;
inline constexpr int32_t NECRadials = 122;
inline constexpr int32_t Boundary = 123;
}  // namespace undokind

// What undo asks of the command dispatcher, the editor windows, the engine choice, the crash
// recovery file and the window focus. The program installs its own at start; until then every
// call logs that nothing is installed.
class UndoPort {
public:
    virtual ~UndoPort() = default;
    // The dispatcher applies command code in its replay mode to the restored record; value
    // holds the command's extra values (empty when none).
    virtual void ReplayCommand(int32_t code, const QList<VVariant>& value) = 0;
    virtual void EditNECRadials(bool replay) = 0;
    virtual void ChangeBoundaryType(const QString& letter, bool replay) = 0;
    // Makes CurCEType (already set) the engine in use, coming from previousEngine.
    virtual void SetCalcEngine(int32_t previousEngine) = 0;
    virtual void WriteCRInfo(const QString& fileName, const QString& folder, const QString& text,
                             int32_t level, int32_t totalSize, const QList<UndoEntry>& entries) = 0;
    // Name and tag of the active window (both empty when none), and giving the focus back to
    // the window that has them.
    virtual void activeForm(QString& name, QString& tag) = 0;
    virtual void RefocusForm(const QString& name, const QString& tag) = 0;
};
UndoPort& undoPort();
// The caller keeps ownership; nullptr restores the unset port.
void setUndoPort(UndoPort* port);

// The undo folder with its "/" (made and recorded as the program's own folder on first use).
QString UndoFolderPath();

// Writes the current description as "TMP.TMP" with the tag.
void WriteUndoTmp(SnapshotTag& tag);
// Pushes one step. renameTmp: "TMP.TMP" becomes the step's snapshot; otherwise the current
// description is written as it (used by UndoRedo).
void AddUndo(const QString& caption, bool renameTmp, int32_t kind, int32_t subCode,
             const QString& callerName);
// "U" undoes one step; any other text redoes one.
void UndoRedo(const QString& direction, const QString& callerName);
// Restores the description from one snapshot; status 0 success.
void RestoreDesc(const QString& path, int32_t kind, int32_t subCode, int32_t& status);

// Captions and states of the Edit menu items "mnuEditUndo" and "mnuEditRedo".
struct UndoMenuState {
    QString undoCaption;
    bool undoEnabled = false;
    QString redoCaption;
    bool redoEnabled = false;
};
UndoMenuState GetUndoMenuState();

bool CanUndoRedo(bool redo);
void ClearUndo(bool keepLast);
// Empties the history for a description that took the place of the current one (an open), and
// makes the crash-recovery copy and record describe the new description.
void RestartUndo();
// 0 and 0 when the history is empty.
void GetUndoLevels(int32_t& lastLevel, int32_t& firstLevel);
// Removes one entry and its snapshot; index 0: computed from level; level 0: taken from the
// entry at index.
void DropUndoEntry(int32_t level, int32_t index);
void DeleteUndoFiles(bool keepLast);
void WriteUndoCRInfo();

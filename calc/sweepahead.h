#pragma once

#include "calc/calcexchange.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

// The steps of a sweep are independent engine runs. While the program takes one step's results,
// the engines of the following steps already work, each in a folder of its own. The program still
// goes through every step in order as it always did, and takes a step's engine only when the
// input it builds for that step in its turn is the one that engine was given; otherwise the
// engine is ended and the step runs in its turn. So a sweep's outputs are those of a sweep run
// one step at a time.

// How many engines a sweep of `steps` steps runs at once: one per processor core, no more than
// comfortably hold their matrices in memory together, no more than there are steps; 1 for an
// engine that is not an own NEC-2 engine or a run that keeps its matrix on disk.
int32_t SweepEngineCount(int32_t steps);
// Tests fix the count (still no more than there are steps); 0 restores the machine's own.
void setSweepEngineCountOverride(int32_t engines);

// The engine input with what names the run rather than its problem (run id, descriptors) and
// the result tables the engine replaces (currents, source results, fields) blanked, encoded.
// Two inputs that agree here give the same results. Empty when the data does not encode.
QByteArray comparableInput(const CalcInputData& data);

// A step whose engine was started ahead of its turn.
struct SweepAheadRun {
    int32_t step = 0;
    int32_t handle = 0;      // the engine's process; 0 when it did not start
    int32_t abortWrite = 0;  // the program's end of this engine's abort pipe
    int32_t abortRead = 0;   // the number the engine was told (already closed here)
    int32_t runId = 0;
    QString folder;  // the engine's working folder, with a trailing "/"
    QByteArray input;
    bool ended = false;  // its engine is done: it holds its folder but no longer an engine slot
    // The engine's start while it is still under way; gives the process (0: it did not start).
    std::future<int32_t> starting;
    int exitFd = -1;
    std::unique_ptr<QSocketNotifier> exitWatch;
};

// The program-wide state that preparing a step changes: saved before a step is prepared ahead
// and put back afterwards, so that the steps in between see nothing of it.
class SweepStateSnapshot {
public:
    SweepStateSnapshot();
    ~SweepStateSnapshot();
    SweepStateSnapshot(const SweepStateSnapshot&) = delete;
    SweepStateSnapshot& operator=(const SweepStateSnapshot&) = delete;
    void restore();

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

// Working folder of engine slot n (1-based) under the engine work folder.
QString sweepSlotFolder(int32_t slot);
// Makes slot folder (sweepSlotFolder) as the program's own, on the record before it is made;
// false when there is no folder by its name to work in.
bool makeSweepSlotFolder(const QString& folder);
// Removes the slot folders with what the engines left in them: those of this sweep's count
// engines and any an earlier session left.
// leave: folders the sweep has already said it leaves to their owner.
void removeSweepSlotFolders(int32_t count, const QStringList& leave = {});
// Removes what engines of an ended session left in workFolder: the slot folders and the solver
// folders no live engine holds.
void removeLeftEngineFolders(const QString& workFolder);

// The folder the current run's engine files are in: the engine work folder unless a step run
// ahead is being prepared or taken.
QString engineRunFolder();
// "" restores the engine work folder.
void setEngineRunFolder(const QString& folder);

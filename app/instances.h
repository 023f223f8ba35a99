#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// Program instances. Each running instance holds a lock file in its own folder "Instance_" + n
// under the temporary-files base (TF7Path); a folder whose lock nobody holds belongs to an
// instance that has ended, normally or not. A second lock file in the data root serialises the
// part of the start-up that picks the instance number.

inline constexpr int32_t kMaxInstances = 100;
inline const QString kInstanceLockName = QStringLiteral(".instance.lock");

// The temporary-files base with its "/": TF7Path, or before the settings are loaded the stored
// value, or the default.
QString InstanceBaseFolder();
// base + "Instance_" + n + "/" (+ "Undo/"); the trailing "/" removed unless keepSlash.
QString InstanceFolderOf(int32_t instance, bool undo, bool keepSlash);

// Whether instance n's lock is held by a live process.
bool InstanceRunning(int32_t instance);
// Sorted numbers of running instances, without exclude.
QList<int32_t> RunningInstances(int32_t exclude);
// Instance folders of the program's own without a running instance: state 2 when restorable,
// else the others.
QList<int32_t> AbandonedInstances(bool restorable);
// The lowest number neither running nor named by a folder that is not the program's own.
int32_t LowestFreeInstance();
// 0 no undo folder, 1 nothing in it a restore can read, 2 the program's "Last.TMP" in it.
int32_t InstanceFolderState(int32_t instance);
// Instances whose folder holds an ended session's work to restore, but whose lock is a file the
// program did not make: they count as running, and their work is offered to nobody.
QList<int32_t> InstancesHiddenByAForeignLock();
// Instance n's lock file.
QString InstanceLockPath(int32_t instance);

// This instance's lock, held until the program ends. False when another process holds it, or
// the instance's folder is not the program's own.
bool LockInstance(int32_t instance);
void UnlockInstance();
bool instanceLocked();

// The start-up lock: waits up to 4 s unless this is the sole instance; goes ahead without it
// after the wait.
void TakeStartMutex();
void ReleaseStartMutex();
bool startMutexHeld();

// Chooses startValues().instanceNumber, offering each abandoned restorable instance; sets
// appGlobals().RestoreWanted on a Yes. The work folder names are computed for the choice.
void ChooseInstance();

// Takes the lock of the number chosen for this start, held until the program ends. False, logged,
// when it cannot be taken.
bool LockChosenInstance();

// mode 0 without all: removes that instance's folder (not while it runs). With all: this
// instance's folders (none for 0, the start) and the clean-up of ended instances.
void CleanInstanceFolder(int32_t instance, int32_t mode, bool all);
// Clears the temporary-files folder of what ended instances left: folders with nothing to
// restore go whole, those with undo data keep only "Undo"; loose scratch goes from the program's
// own folder. With an extra instance (the one ending) its folder goes too, then the folder
// itself when empty.
void CleanAbandonedInstances(int32_t extraInstance);

#pragma once

#include "app/dispatcher.h"
#include "app/dispatchservices.h"
#include "files/undo.h"

// The dispatcher port of the running program: every Control Center command goes to RunMM.
class CommandDispatcher : public DispatcherPort {
public:
    void MM(int32_t code, int32_t option, MMResult& result, bool replay, const VVariant& value,
            bool noUndo, int32_t aux) override;
};

// Undo and redo replay the commands that changed the main record alone.
class CommandReplay : public UndoPort {
public:
    void ReplayCommand(int32_t code, const QList<VVariant>& values) override;
};

// The dispatcher's services that need no window: the checks before a run, the engine rules, the
// undo store, the last-description file, the sweep's frequency file and LastZ. The windows and
// dialogs are ProgramDispatchServices'.
class AppDispatchServices : public DispatchServices {
public:
    void CheckDescBeforeRun(bool askDelete, bool& failed, bool planeWave,
                            bool& tolerateSourceErrors) override;
    void CheckBeforeRun(int32_t kind, bool& stop) override;
    void SetRunFieldType() override;
    int32_t GetEngineRestrictions() override;
    bool NoGroundWaveAllowed() override;
    void ApplyEngineRestrictions(int32_t mode) override;
    bool ConfirmEngineRestrictions(int32_t mode) override;
    bool EngineIsNec4Kind() override;
    bool EngineIsNec5Kind() override;
    bool EngineIsOwn() override;
    void WriteUndoTmp(SnapshotTag& tag) override;
    void AddUndo(const QString& caption, bool renameTmp, int32_t kind, int32_t subCode,
                 const QString& callerPath) override;
    void SaveLastDescription(bool& failed, bool beforeTraceView) override;
    void CheckFreqSweepFile(bool swr, bool storeRange, bool offerEdit, bool& ok) override;
    void WriteLastZFile() override;
};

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

// The dispatcher's services that the program can give already: the last-description file at exit.
class AppDispatchServices : public DispatchServices {
public:
    void SaveLastDescription(bool& failed) override;
    void CheckFreqSweepFile(bool swr, bool storeRange, bool offerEdit, bool& ok) override;
    void WriteLastZFile() override;
};

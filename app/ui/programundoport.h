#pragma once

#include "app/rundispatcher.h"

// The undo port of the running program: the command replay of the dispatcher, the replayed
// item-type switches, the engine change and the window focus around an undo or redo.
class ProgramUndoPort : public CommandReplay {
public:
    void EditNECRadials(bool replay) override;
    void ChangeBoundaryType(const QString& letter, bool replay) override;
    void SetCalcEngine(int32_t previousEngine) override;
    void WriteCRInfo(const QString& fileName, const QString& folder, const QString& text,
                     int32_t level, int32_t totalSize, const QList<UndoEntry>& entries) override;
    void activeForm(QString& name, QString& tag) override;
    void RefocusForm(const QString& name, const QString& tag) override;
};

#pragma once

#include "editors/gridenvironment.h"
#include "state/editorport.h"

#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class frmMenus;

// The program's grid environment: the wire-loss table, the stepped-diameter working copies, the
// engine's limits, the wire tools' rotation and the undo store.
class ProgramGridEnvironment : public GridEnvironment {
public:
    QString WireMaterialName(const Description& d, int wire) override;
    int32_t SDCGroupCode(int wire) override;
    QStringList SDCStatusWords(int wire) override;
    void SDCWire(int wire, std::array<float, 6>& ends, float& dia) override;
    bool NoInsulationAllowed() override;
    bool NoSecondMediumAllowed() override;
    void RotateWireEnd(int wire, int end, float angleDeg, int mode, float& x, float& y, float& z,
                       bool& failed) override;
    void WriteUndoTmp(const std::array<int32_t, 6>& tag) override;
    void AddUndo(const QString& caption, const QString& callerPath) override;
    void WireLossChanged() override;
    void ReopenObjWindows(int32_t kinds) override;
};

// The program's edit windows: one long-lived window per item list ("G" and "C" share one),
// opened by the dispatcher's item rows and refreshed by the upkeep.
class EditorWindows : public EditorPort {
public:
    EditorWindows();
    ~EditorWindows() override;

    bool isShown(const QString& letter) override;
    void unload(const QString& letter) override;
    void show(const QString& letter, const WiresGridPos& pos) override;
    void releaseWiresRowCache() override;
    void RefreshListWindow(const QString& letter, int32_t refreshArg) override;
    void CommitPendingEdit(const QString& letter, bool& ok) override;
    void focus(const QString& letter) override;
    void clearEntryFlags() override;
    bool WiresWinOpen() override;
    bool SDCWinOpen() override;
    void closeSDCWin() override;
    void ShowSDCMenu(bool enabled) override;
    bool InhibitAutoCoordMatch() override;
    void RebindFromArray(const std::vector<int>& rows, int& failed) override;

    // The open window of a letter (nullptr when none).
    frmMenus* window(const QString& letter);

private:
    static QString slotOf(const QString& letter);
    void retire(std::unique_ptr<frmMenus> w);
    ProgramGridEnvironment m_env;
    std::map<QString, std::unique_ptr<frmMenus>> m_windows;
    std::vector<QPointer<frmMenus>> m_retired;
};

// The program's edit windows, installed as the editor port (installProgramPorts); removed again
// with nullptr.
void installEditorWindows();
void removeEditorWindows();
EditorWindows* editorWindows();

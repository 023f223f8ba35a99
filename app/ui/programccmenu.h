#pragma once

#include "app/ccmenus.h"
#include "common/dialogport.h"
#include "common/fonttext.h"

// The Control Center's menu services as the program has them: the options handler, the folder
// chooser, the file editor, the wire import and the About box.
class ProgramCCMenuPort : public CCMenuPort {
public:
    void DoOptionCommand(int32_t code, int32_t value) override;
    bool ChooseFolder(const QString& promptWord, QString& folderSetting,
                      const QString& folderCode) override;
    void SetOutputFolder(bool atStart) override;
    void RestoreDefaultFolder() override;
    void RunWireOp(int32_t op, bool replace) override;
    void EditAntNotes(bool current) override;
    void OpenFileInEditor(const QString& path, bool wordWrap, bool fixedFont) override;
    void ShowAbout() override;
    bool EditPrinterDataFont(QString& fontText) override;
    int32_t LastFilePgmVerCode() override;
    QStringList FileInfoList() override;
};

// The Options menu's dialogs that have no window of their own.
void EditGroundFileTolerance();
void EditDefault3DStep();
// True when Pwr changed.
bool EditPowerLevel();
// The external engine program file of engine 6 (NEC-4.2) or 8 (NEC-5).
void ChooseExternalEngineFile(int32_t engine, bool onlyIfMissing, bool& cancelled, bool& changed,
                              QString& path);

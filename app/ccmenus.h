#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// What the Control Center's menu bar needs besides the dispatcher: the engine menu's index to
// engine mapping, the texts of the two diagnostic items, and the services of other parts (the
// options handler, the folder chooser, the notes and file editors, the wire import, the About
// window) that are reached through one port until those parts install themselves.

inline constexpr int32_t kEngineMenuMaxIndex = 8;
int32_t EngineMenuMaxIndex();
// Engine number of an engine menu index; -1 outside 0..8.
int32_t fcetCEIndexToTypeEnum(int32_t index);
// The first menu index carrying the engine; 0 ("(Not assigned)") when none does.
int32_t flngCETypeEnumToIndex(int32_t ceType);

// "Last desc file read/written was written by " and the text of the writer's version code.
QString LastRWFilePgmVerText(int32_t code);
// The message built from the file information list of the last description read.
QString QXFileInfoText(const QStringList& list);

// Program-wide values the menus set.
struct CCMenuState {
    // A folder setting was changed and not yet saved as default.
    bool FolderChangeUnsaved = false;
};
CCMenuState& ccMenuState();
void resetCCMenuState();

class CCMenuPort {
public:
    virtual ~CCMenuPort() = default;
    // The options handler.
    virtual void DoOptionCommand(int32_t code, int32_t value) = 0;
    // The folder chooser: true when the folder setting changed.
    virtual bool ChooseFolder(const QString& promptWord, QString& folderSetting,
                              const QString& folderCode) = 0;
    // Rebuilds the output file paths after the output folder changed.
    virtual void SetOutputFolder(bool atStart) = 0;
    // The next open or save dialog starts in the description folder again.
    virtual void RestoreDefaultFolder() = 0;
    virtual void RunWireOp(int32_t op, bool replace) = 0;
    virtual void EditAntNotes(bool current) = 0;
    // An empty path asks for the file.
    virtual void OpenFileInEditor(const QString& path, bool wordWrap, bool fixedFont) = 0;
    virtual void ShowAbout() = 0;
    // The printed plot data font, edited in the font dialog; false when cancelled.
    virtual bool EditPrinterDataFont(QString& fontText) = 0;
    // The version code of the program that wrote the last description read or written.
    virtual int32_t LastFilePgmVerCode() = 0;
    // The information list the description readers filled.
    virtual QStringList FileInfoList() = 0;
};
CCMenuPort& ccMenuPort();
// The caller keeps ownership; nullptr restores the unset one, which tells the user that the
// service is not installed.
void setCCMenuPort(CCMenuPort* port);

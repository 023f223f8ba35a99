#pragma once

#include <QString>

#include <cstdint>

// Program-wide values that the start-up leaves set for the rest of the run, besides those kept
// in common/startvalues.h and common/shellstate.h.
struct AppGlobals {
    bool SoleInstance = true;  // no other instance was running when this one started
    int32_t DefaultCEType = 2;
    QString ProgramFolder;       // without trailing "/"
    QString ProgramFolderSlash;  // with it
    QString EngineBaseFolder;    // ProgramFolder + "/"
    QString HelpFilePath;
    int32_t ScreenHeightPx = 0;
    float ScreenTwipsPerPixelY = 15.0f;
    double Log10Const = 2.302585092994046;
    bool Is64BitOS = true;
    float ScrollBarAllowance = 0.0f;
    QString OutputFolderAtStart;

    // Folders fixed at start-up, each ending in "/".
    QString RootFolder;         // the per-user tree of the program's own data
    QString ProgramDataFolder;  // where the shipped example archives are looked for
    QString AppDataInstance;    // AppDataInstanceFolder()

    // Per-instance file names.
    QString LogFileName = QStringLiteral("LastRun.log");

    // The current engine's folders (set by UpdateCalcEngPaths).
    QString CurEngineFolder;
    QString CurEngineFolderSlash;
    QString CurEngineWorkFolder;
    bool MultipleEngines = false;

    bool ShowTooltips = true;
    bool ShowChargeDensity = false;
    QString TraceFolder;  // where the last trace file was chosen, with its "/"
    bool RestoreWanted = false;
    // Why the session offered for the restore ended in order keeping its description; empty
    // when it ended abruptly.
    QString RestoreEndedInOrder;
    QString CommandLine;  // the whole argument text
};

AppGlobals& appGlobals();
void resetAppGlobals();

#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The program's default folder tree, the INI file and the per-instance folders and names.
//
// The tree lives in the user's own folders: the data root (application data, temporary files
// and instance folders) under the per-user data folder, the documents (descriptions, plots,
// IONCAP files, TARVO.INI, the session log) under the user's documents folder. Nothing is ever
// written beside the program.

// Fills appGlobals().RootFolder and ProgramDataFolder, startValues().folders and IniFilePath.
// Touches no disk.
void BuildDefaultFolders();

// Creates and tests the default folders and makes sure the INI file exists. False after a fatal
// folder failure (the user has been told and EndPgm has run).
bool CreateDefaultFolders();

void EnsureIniFile();
void WriteDefaultIni(const QString& path, int32_t& errNo, QString& errText);
// An older installation's TARVO.INI that holds at least one data line, else "".
QString FindPreviousIni();
// The folder of the newest older installation, with a trailing "/".
QString FindPreviousInstallFolder();

// The first-start move of the older folder settings; np7 is raised to 1 and then 2.
void MigrateFolderSettings(int32_t& np7);
// Status values NP7 / NV7: the migration and the conversion of the older segmentation-check
// setting, once.
void RunSettingsMigration();

// Creates the temporary base folder (sole instance only), the instance folder and the undo
// folder. False after a fatal failure.
bool EnsureWorkFolders(const QString& undoFolder, const QString& instanceFolder);
// The default AppData folder for instance 1, else its "Instance_" + n sub-folder.
QString AppDataInstanceFolder();
// Log and sweep-file names with the instance suffix.
void MakeInstanceFileNames();

// The fatal folder message of the start-up; ends the program abnormally.
void FatalFolderAccess(const QString& path, bool create, int32_t errNo, const QString& errText,
                       int32_t location);

// Copies every file and sub-folder of source into destination; failed on any error. A file by a
// name already there is replaced only when an earlier copy wrote it; else it stays and its path
// goes into kept (when given).
void CopyFolderTree(const QString& source, const QString& destination, bool& failed,
                    QStringList* kept = nullptr);

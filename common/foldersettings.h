#pragma once

#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/varray.h"

#include <QList>

#include <QString>

#include <array>
#include <cstdint>

// The folder settings check of the start-up, the remembered values of the wire dialogs, the
// install values and the export of section "Cfg".

// A folder key of section "Cfg", with its default and the setting that holds it.
struct FolderSetting {
    QString key;
    QString DefaultFolders::*def;
    QString CfgSettings::*setting;
};
// Every folder the settings hold, in the order CheckFolderSettings checks them.
QList<FolderSetting> FolderSettings();

// Checks the six folder keys of section "Cfg" in the order AD7Path, EN7Path, GF7Path, OF7Path,
// TF7Path, IV7Path: a missing or empty one takes its default; one not ending in "/", or one that
// fails its folder test, is replaced by the default and replaced is set. Every change is logged.
void CheckFolderSettings(bool& replaced);

// "Settings" key holding "H1/entry1/entry2/...". status 1 (count 0) when nothing is stored,
// 0 with values(0) the header and values(1..count) the entries, 2 on any failure (more than
// maxItems entries; maxItems 0 means 50). localDecimal turns entries that read as numbers after
// ToLocalDecimal into that text.
void LoadDialogValues(const QString& key, VArray<QString, 1>& values, bool localDecimal,
                      int32_t& status, int32_t& count, int32_t maxItems = 0);
// Writes "H1" + "/" + values(i) for i = 1..count (0: up to the upper bound).
void SaveDialogValues(const QString& key, const VArray<QString, 1>& values, int32_t count,
                      bool& failed);

// The system's file-name completion values have no counterpart here: these keep their
// signatures and leave everything as it is.
QString GetWinAutoComplete(int32_t which);
void SetWinAutoComplete(int32_t which, const QString& value, bool deleteIfEmpty);
void ApplyAutoCompleteSettings();
void RestoreAutoCompleteSettings();
// The system values seen by the last ApplyAutoCompleteSettings (index 0 which 1, 1 which 2).
std::array<QString, 2>& savedAutoCompleteValues();

// A value of the install key ("Path", "Platform") from the install file beside the program;
// "" when missing.
QString GetInstallValue(const QString& valueName);

// Writes section "Cfg" as a registry-editor text file, UTF-8. Nothing is written when the section
// does not exist; false then and on a failure, which is logged.
bool ExportCfgRegFile(const QString& path);
// The text ExportCfgRegFile writes; false when the section does not exist.
bool CfgRegFileText(QString& text);

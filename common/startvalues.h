#pragma once

#include "common/varray.h"
#include "common/vvariant.h"

#include <QString>

#include <cstdint>

// Values that the start-up sets before the settings, the special options and the descriptions
// are read, and that the common services read from then on. One program-wide object; tests
// reset it and set what they need.

// The six default folders of the folder layout, each ending in "/".
struct DefaultFolders {
    QString appData;       // default of AD7Path
    QString descriptions;  // EN7Path: documents folder + "Ant/"
    QString groundData;    // GF7Path: application-data folder + "Ground/"
    QString ioncap;        // IV7Path: documents folder + "IONCAP/"
    QString documents;     // OF7Path
    QString tempBase;      // TF7Path
};

// Rows of the engine table: engine index -1 to 8; columns 0 to 9.
inline constexpr int32_t kEngineRowFirst = -1;
inline constexpr int32_t kEngineRowLast = 8;
inline constexpr int32_t kEngineColCount = 10;
namespace enginecol {
inline constexpr int32_t Available = 0;
inline constexpr int32_t ProgramFile = 3;  // program file name, or display name of an external one
inline constexpr int32_t ShortName = 4;
inline constexpr int32_t LastRunVersion = 5;  // version text reported by the last run
inline constexpr int32_t Platform = 6;        // 6..9: figures of the version query
inline constexpr int32_t MemTotalMB = 7;
inline constexpr int32_t MemAvailMB = 8;
inline constexpr int32_t MemThird = 9;
}  // namespace enginecol

struct StartValues {
    QString RegAppName = QStringLiteral("Tarvo");  // application name of the settings store
    QString IniFilePath;                           // full path of TARVO.INI
    DefaultFolders folders;
    int32_t instanceNumber = 1;
    QString PgmName = QStringLiteral("Velmora");
    QString engineFolder;      // folder of the current engine, ending in "/"
    QString engineWorkFolder;  // working folder of the current engine, ending in "/"
    // EngineTable(row, column): rows kEngineRowFirst..kEngineRowLast, columns 0..9.
    VArray<VVariant, 2> EngineTable;
    bool startingUp = true;  // true until the Control Center is set up
};

StartValues& startValues();
// Back to a fresh start: defaults above, an empty engine table with its full bounds.
void resetStartValues();

// Text in the engine table (empty for Empty or Null).
QString engineTableText(int32_t row, int32_t column);

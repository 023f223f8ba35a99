#pragma once

#include <QString>

#include <cstdint>
#include <functional>

// The engine table: per engine slot (0..8) the start-up check state, the availability the menus
// use, whether the slot is offered, the program file name (or an external engine's label), the
// display name and the version facts. Also the outside-library names and the engine folders.

namespace enginecolx {
inline constexpr int32_t State = 0;  // -1 offered, unchecked; 0 unavailable; 1 external; 2 usable
inline constexpr int32_t Available = 1;  // what the menus use
inline constexpr int32_t Offered = 2;    // Boolean
inline constexpr int32_t ProgramFile = 3;
inline constexpr int32_t DisplayName = 4;
}  // namespace enginecolx

// "7.0" -> "70"; "" -> "".
QString VersionDigits(const QString& text);
// Columns 3 and 4 of the slots that have names.
void BuildEngineTable();
// The three outside-library file names, indexed 1..3.
void SetOutsideLibNames();
QString OutsideLibName(int32_t index);

// The hidden engine switches (read by the engine choice) and the offered column taken from it.
void LoadEngineTableSwitches();

QString EngineProgramFolder(int32_t engine, bool keepSlash);
QString EngineWorkFolder(int32_t engine, const QString& folder, bool keepSlash);
void UpdateCalcEngPaths();

// The start-up check of every offered engine; false when the default engine (2) fails. The
// check itself is passed in so that tests need no engine.
using ComponentChecker = std::function<bool(int32_t index, bool fatal, const QString& folder,
                                            const QString& workFolder, int32_t libNo, bool store)>;
bool CheckEnginesAtStart(const ComponentChecker& check);

// The engine choice's availability from the start-up states, mirrored into column 1; multiple
// when more than one is available; a current engine that is not available becomes fallback;
// then it is made current with its folders.
void UpdateEngineTableAvailability(bool& multiple, int32_t& current, int32_t fallback);
// The display name of the current engine for the Control Center's engine label.
QString CurrentEngineLabel();

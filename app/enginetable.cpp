/*
 * Keeps the engine table in the shared start values and derives from it which engines can be
 * picked and where they run. The switches mark the offered slots, the start-up check turns each
 * into a state, and the availability update carries the states to the menu rows, settles the
 * current engine and refreshes its folders. Order matters: LoadEngineTableSwitches sets
 * UseX64Engines, which BuildEngineTable reads for the program names, and fills the offered column
 * that CheckEnginesAtStart reads.
 */
#include "app/enginetable.h"

#include "app/appfolders.h"
#include "app/shellglobals.h"
#include "calc/enginechoice.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "state/filestate.h"

#include <array>

namespace {

std::array<QString, 4> g_libNames;

// Returns a reference into the shared table, so assigning to the result changes the table itself.
VVariant& cell(int32_t row, int32_t column) {
    return startValues().EngineTable(row, column);
}

// A cell that holds no number reads as 0, which in the state column means unavailable.
int32_t cellLong(int32_t row, int32_t column) {
    const VVariant& v = cell(row, column);
    if (!v.isNumeric()) {
        return 0;
    }
    return static_cast<int32_t>(v.toDouble());
}

bool cellBool(int32_t row, int32_t column) {
    const VVariant& v = cell(row, column);
    return v.isNumeric() && v.toDouble() != 0;
}

}  // namespace

QString VersionDigits(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('.'));
    return t;
}

// With the 64-bit engines the suffix is "_70_x64", so slot 1 gets "QXCalc_70_x64"; without them it
// is "QXCalc_70". The external slots 6 and 8 get a plain label, as their program file comes from
// the settings. Slots 0, 5 and 7 are left untouched.
void BuildEngineTable() {
    const QString suffix = QStringLiteral("_") + VersionDigits(QStringLiteral("7.0")) +
                           (engineState().UseX64Engines ? QStringLiteral("_x64") : QString());
    const struct {
        int32_t slot;
        QString program;
        QString display;
    } rows[] = {
        {1, QStringLiteral("QXCalc") + suffix, QStringLiteral("NEC-2")},
        {2, QStringLiteral("QXCalcD") + suffix, QStringLiteral("NEC-2D")},
        {3, QStringLiteral("QXCalc4") + suffix, QStringLiteral("NEC-4S")},
        {4, QStringLiteral("QXCalc4D") + suffix, QStringLiteral("NEC-4D")},
        {6, QStringLiteral("Ext NEC-4"), QStringLiteral("Ext NEC-4")},
        {8, QStringLiteral("Ext NEC-5"), QStringLiteral("Ext NEC-5")},
    };
    for (const auto& r : rows) {
        cell(r.slot, enginecolx::ProgramFile) = VVariant(r.program);
        cell(r.slot, enginecolx::DisplayName) = VVariant(r.display);
    }
}

// Entry 0 stays empty so that the library numbers 1 to 3 index the array directly.
void SetOutsideLibNames() {
    g_libNames = {QString(), QStringLiteral("QXWf17.so"), QStringLiteral("QXWf27.so"),
                  QStringLiteral("QXWf37.so")};
}

QString OutsideLibName(int32_t index) {
    return index >= 1 && index <= 3 ? g_libNames[static_cast<size_t>(index)] : QString();
}

void LoadEngineTableSwitches() {
    ::LoadEngineSwitches();
    const EngineChoiceState& ec = engineChoiceState();
    FileState& fs = fileState();
    // Cleared first, so that entries other than 1 to 4 cannot keep an earlier value.
    fs.SpecialSwitches.fill(false);
    for (size_t i = 1; i <= 4; ++i) {
        fs.SpecialSwitches[i] = ec.SpecialSwitches[i];
    }
    // The program is 64-bit: its own engines are always the 64-bit builds.
    engineState().UseX64Engines = appGlobals().Is64BitOS;
    for (int32_t slot = 0; slot <= kEngineRowLast; ++slot) {
        cell(slot, enginecolx::Offered) =
            VVariant(ec.EngineMenuTable[static_cast<size_t>(slot)].offered);
    }
}

// An external engine's folder is that of the program file named in the settings; the program's own
// engines share one base folder, with the 64-bit builds in its x64 subfolder.
QString EngineProgramFolder(int32_t engine, bool keepSlash) {
    QString folder;
    if (CEHasCapability(capExternal, engine)) {
        QString fileSpec;
        if (CEHasCapability(capNEC4Kind, engine)) {
            fileSpec = cfg().ExtNEC4FileSpec;
        } else if (CEHasCapability(capNEC5Kind, engine)) {
            fileSpec = cfg().ExtNEC5FileSpec;
        }
        // Returns before any slash is added, so that an empty result plainly means no program file
        // is set.
        if (fileSpec.isEmpty()) {
            return QString();
        }
        folder = GetFolderOfPath(fileSpec);
    } else {
        folder = appGlobals().EngineBaseFolder;
        if (CEHasCapability(capX64Build, engine)) {
            folder = AddTrailingBackslash(folder) + QStringLiteral("x64");
        }
    }
    return keepSlash ? AddTrailingBackslash(folder) : StripTrailingBackslash(folder);
}

// An external engine works in the folder passed in, whereas the program's own engines use this
// instance's data folder and ignore that argument.
QString EngineWorkFolder(int32_t engine, const QString& folder, bool keepSlash) {
    const QString work = CEHasCapability(capExternal, engine) ? folder : AppDataInstanceFolder();
    if (work.isEmpty()) {
        return work;
    }
    return keepSlash ? AddTrailingBackslash(work) : StripTrailingBackslash(work);
}

// Must run after CurCEType changes, since all the paths derive from it. The program folder comes
// first because an external engine's work folder is built from it, and the start values get copies
// that have to stay in step.
void UpdateCalcEngPaths() {
    AppGlobals& g = appGlobals();
    const int32_t cur = engineState().CurCEType;
    g.CurEngineFolder = EngineProgramFolder(cur, false);
    g.CurEngineFolderSlash =
        g.CurEngineFolder.isEmpty() ? QString() : AddTrailingBackslash(g.CurEngineFolder);
    g.CurEngineWorkFolder = EngineWorkFolder(cur, g.CurEngineFolderSlash, true);
    startValues().engineFolder = g.CurEngineFolderSlash;
    startValues().engineWorkFolder = g.CurEngineWorkFolder;
}

// Each slot starts at -1 when offered, else 0. An offered external engine becomes 1 without being
// checked; the others become 2 or 0 by the check's answer. Only a failure of the default engine
// ends the loop: if that is slot 2, slots 3 to 8 keep whatever state they had before.
bool CheckEnginesAtStart(const ComponentChecker& check) {
    const int32_t def = appGlobals().DefaultCEType;
    const QString work = StripTrailingBackslash(workFileNames().instanceFolder);
    for (int32_t slot = 0; slot <= kEngineRowLast; ++slot) {
        cell(slot, enginecolx::State) =
            VVariant(int32_t(cellBool(slot, enginecolx::Offered) ? -1 : 0));
        if (cellLong(slot, enginecolx::State) != -1) {
            continue;
        }
        if (CEHasCapability(capExternal, slot)) {
            cell(slot, enginecolx::State) = VVariant(int32_t(1));
            continue;
        }
        const bool fatal = slot == def;
        if (check(slot, fatal, EngineProgramFolder(slot, false), work, 0, true)) {
            cell(slot, enginecolx::State) = VVariant(int32_t(2));
        } else {
            cell(slot, enginecolx::State) = VVariant(int32_t(0));
            if (fatal) {
                return false;
            }
        }
    }
    return true;
}

void UpdateEngineTableAvailability(bool& multiple, int32_t& current, int32_t fallback) {
    EngineChoiceState& ec = engineChoiceState();
    for (int32_t slot = 0; slot <= kEngineRowLast; ++slot) {
        EngineMenuRow& row = ec.EngineMenuTable[static_cast<size_t>(slot)];
        row.present = cellLong(slot, enginecolx::State) != 0;
        row.name = engineTableText(slot, enginecolx::DisplayName);
    }
    int32_t count = 0;
    for (int32_t slot = 0; slot <= kEngineRowLast; ++slot) {
        EngineMenuRow& row = ec.EngineMenuTable[static_cast<size_t>(slot)];
        row.available = false;
        if (!row.offered) {
            continue;
        }
        // Only present engines are counted. An offered external engine can be picked even when it
        // is not present, but does not by itself make the choice a multiple one.
        if (row.present) {
            row.available = true;
            ++count;
        } else if (CEHasCapability(capExternal, slot)) {
            row.available = true;
        }
    }
    multiple = count > 1;
    ec.MultiEngine = multiple;
    // The range tests must come before the lookup, which would otherwise index outside the table.
    // The fallback is taken without a check of its own, so the caller must pass a valid slot.
    if (current < 0 || current > kEngineRowLast ||
        !ec.EngineMenuTable[static_cast<size_t>(current)].available) {
        current = fallback;
    }
    // Set before the two calls that follow from the choice of engine; UpdateCalcEngPaths reads it.
    engineState().CurCEType = current;
    SetEngineFlagsAndFileNames();
    for (int32_t slot = 0; slot <= kEngineRowLast; ++slot) {
        const EngineMenuRow& row = ec.EngineMenuTable[static_cast<size_t>(slot)];
        int32_t available = 0;
        if (row.available) {
            // The menus see the check state of a present engine, -1 for an external one that is
            // available but not present, and 0 for the rest.
            available = row.present ? cellLong(slot, enginecolx::State) : -1;
        }
        cell(slot, enginecolx::Available) = VVariant(available);
    }
    UpdateCalcEngPaths();
}

QString CurrentEngineLabel() {
    const int32_t cur = engineState().CurCEType;
    if (cur < 0 || cur > kEngineRowLast) {
        return QString();
    }
    return engineTableText(cur, enginecolx::DisplayName);
}

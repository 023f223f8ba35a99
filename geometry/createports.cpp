/*
 * Connects the wire tools to the creation dialogs and the Wires grid through two replaceable
 * ports, and converts remembered dialog entries between text and numbers. Each port is a global
 * pointer that starts at a silent object, so tools can run before any window is installed: a
 * dialog then ends as cancelled and a cell write is only logged.
 */
#include "geometry/createports.h"

#include "common/foldersettings.h"
#include "common/numformat.h"
#include "common/sessionlog.h"
#include "geometry/geomports.h"
#include "model/description.h"

namespace {

SilentCreateDialogs g_silentDialogs;
// The pointers do not own their targets: an installed port must live until it is replaced or reset
// with nullptr.
CreateDialogPort* g_dialogs = &g_silentDialogs;
SilentWireCells g_silentCells;
WireCellPort* g_cells = &g_silentCells;

}  // namespace

CreateDialogPort& createDialogs() {
    return *g_dialogs;
}

void setCreateDialogPort(CreateDialogPort* port) {
    g_dialogs = port ? port : &g_silentDialogs;
}

// Setting cancelled is what stops the calling tool; the log line names the dialog that was asked
// for.
void SilentCreateDialogs::unset(const char* dialog, bool& cancelled) {
    LogLine(QStringLiteral("*** Error: the creation dialogs are not installed (") +
            QLatin1String(dialog) + QLatin1Char(')'));
    cancelled = true;
}

void SilentCreateDialogs::ShowHelixDialog(HelixDialogValues&, bool& cancelled) {
    unset("ShowHelixDialog", cancelled);
}

void SilentCreateDialogs::ShowCatenaryDialog(CatenaryDialogValues&, bool& cancelled) {
    unset("ShowCatenaryDialog", cancelled);
}

void SilentCreateDialogs::ShowCreateLoopDialog(LoopDialogValues&, bool& cancelled) {
    unset("ShowCreateLoopDialog", cancelled);
}

void SilentCreateDialogs::ShowModifyLoopDialog(const std::vector<int>&, double& factor,
                                               bool& cancelled) {
    // Gives the output a defined value although the call ends as cancelled.
    factor = 0;
    unset("ShowModifyLoopDialog", cancelled);
}

void SilentCreateDialogs::ShowMeanderDialog(MeanderDialogValues&, bool& cancelled) {
    unset("ShowMeanderDialog", cancelled);
}

void SilentCreateDialogs::CreateWireGrid(bool& cancelled, int32_t& newCount) {
    newCount = 0;
    unset("CreateWireGrid", cancelled);
}

void SilentCreateDialogs::ShowTaperDialog(int32_t, TaperDialogValues&, bool& cancelled) {
    unset("ShowTaperDialog", cancelled);
}

void SilentCreateDialogs::ShowInsulDialog(std::array<float, 3>&, bool& applyThickness,
                                          bool& cancelled) {
    applyThickness = false;
    unset("ShowInsulDialog", cancelled);
}

void SilentCreateDialogs::ShowWireLossDialog(bool&, bool, int32_t, std::array<float, 2>&) {
    // This dialog has no cancel argument and must leave ok alone, so the flag goes into a local.
    bool cancelled = true;
    unset("ShowWireLossDialog", cancelled);
}

void WriteWireCell(int row, int column, float value) {
    Description& d = curDesc();
    // Grid rows count from 0 and wires from 1: with 5 wires, row 4 is wire 5, while row 5 gives 6
    // and is ignored.
    const int w = row + 1;
    if (w < 1 || w > d.DescRecord.NWires) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    if (column >= kColInsul && column <= kColInsul + 2) {
        const int k = column - kColInsul + 1;
        // Only the thickness (column 101, k = 2) carries a length unit. With a DiaFactor of 1000,
        // an entry of 2 is stored as 0.002.
        d.WireInsul(k, w) = k == 2 ? value / d.DiaFactor : value;
    } else if (column == kColLoss) {
        d.WireLossData(1, w) = value;
    }
}

void SilentWireCells::SetGridCellValue(int column, float value) {
    LogLine(QStringLiteral("*** Error: the Wires grid is not installed (SetGridCellValue %1 %2)")
                .arg(column)
                .arg(static_cast<double>(value)));
}

WireCellPort& wireCells() {
    return *g_cells;
}

void setWireCellPort(WireCellPort* port) {
    g_cells = port ? port : &g_silentCells;
}

// All or nothing: one item that does not parse discards those already read. Stored items beyond
// needed are ignored.
bool loadDialogNumbers(const QString& key, int needed, std::vector<double>& items) {
    items.clear();
    VArray<QString, 1> values;
    int32_t status = 0;
    int32_t count = 0;
    LoadDialogValues(key, values, true, status, count);
    if (status != 0 || count < needed) {
        return false;
    }
    for (int i = 1; i <= needed; ++i) {
        double v = 0;
        if (!ParseLocalNumber(values(i), v)) {
            items.clear();
            return false;
        }
        items.push_back(v);
    }
    return true;
}

void saveDialogTexts(const QString& key, const QStringList& items) {
    VArray<QString, 1> values;
    // Items go in from index 1, the numbering loadDialogNumbers reads with; index 0 is not filled
    // here.
    values.ReDim(0, static_cast<int>(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        values(i + 1) = items[i];
    }
    bool failed = false;
    SaveDialogValues(key, values, static_cast<int32_t>(items.size()), failed);
}

QString dialogNumberText(double value) {
    return GeneralFormDbl(value);
}

QString dialogNumberText(float value) {
    return GeneralFormSng(value);
}

QString dialogNumberText(int32_t value) {
    return QString::number(value);
}

// True is written as -1, so a reader should test for nonzero and not for 1.
QString dialogFlagText(bool value) {
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

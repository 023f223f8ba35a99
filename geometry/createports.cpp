#include "geometry/createports.h"

#include "common/foldersettings.h"
#include "common/numformat.h"
#include "geometry/geomports.h"
#include "model/description.h"

namespace {

CreateDialogPort* g_dialogs = nullptr;
WireCellPort* g_cells = nullptr;

}  // namespace

CreateDialogPort& createDialogs() {
    static CreateDialogPort silent;
    return g_dialogs ? *g_dialogs : silent;
}

void setCreateDialogPort(CreateDialogPort* port) {
    g_dialogs = port;
}

void WireCellPort::SetGridCellValue(int column, float value) {
    Description& d = curDesc();
    const int w = wiresWindow().currentRow() + 1;
    if (w < 1 || w > d.DescRecord.NWires) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    if (column >= kColInsul && column <= kColInsul + 2) {
        const int k = column - kColInsul + 1;
        d.WireInsul(k, w) = k == 2 ? value / d.DiaFactor : value;
    } else if (column == kColLoss) {
        d.WireLossData(1, w) = value;
    }
}

WireCellPort& wireCells() {
    static WireCellPort plain;
    return g_cells ? *g_cells : plain;
}

void setWireCellPort(WireCellPort* port) {
    g_cells = port;
}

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

QString dialogFlagText(bool value) {
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

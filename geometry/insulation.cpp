/*
 * Gives wires their insulation and loss values, taken from dialogs and from a table of presets and
 * remembered custom sets. Each of the two cell commands copies the current wire's values, lets a
 * dialog edit the copy, then writes the current row through the grid's cells and the other chosen
 * wires straight into the description. ChangeComplete comes last, when all values are in place; a
 * command that changed nothing sets cancel instead. The custom sets pass through SaveInsulValues
 * and LoadInsulValues, which must agree on the order of the stored numbers.
 */
#include "geometry/insulation.h"

#include "common/numformat.h"
#include "common/programend.h"
#include "common/shellport.h"
#include "common/vbconv.h"
#include "geometry/createports.h"
#include "geometry/geomports.h"
#include "model/description.h"
#include "model/wireloss.h"

#include <cmath>
#include <limits>

namespace {

// Whether a grid cell holding old needs the new value written.
bool cellNeedsUpdate(float value, float old) {
    // A non-finite old value counts as different, so it gets replaced. The tolerance is absolute
    // and the same for all three quantities; for a thickness in metres, differences up to about
    // 0.01 mm count as equal.
    return !std::isfinite(old) || std::fabs(value - old) > 0.00001f;
}

}  // namespace

QString InsulChoiceCaption(int32_t choice) {
    switch (choice) {
        case 0:
            return QStringLiteral("PVC - Polyvinyl Chloride");
        case 1:
            return QStringLiteral("PTFE (Teflon)");
        case 2:
            return QStringLiteral("PE - Polyethylene");
        case 3:
            return QStringLiteral("None");
        default:
            // Rows 4 to 6 read Custom 1 to Custom 3.
            return QStringLiteral("Custom ") + QString::number(choice - 3);
    }
}

InsulChoices LoadInsulValues() {
    InsulChoices c;
    c.rows[0] = {3.5f, 0, 0.05f};
    c.rows[1] = {2.1f, 0, 0.0002f};
    c.rows[2] = {2.26f, 0, 0.0002f};
    c.rows[3] = {1, 0, 0};
    // Custom sets start out equal to None, so more than one row can match the same wire;
    // InsulChoiceOfWire settles the tie.
    for (int i = 4; i <= 6; ++i) {
        c.rows[static_cast<std::size_t>(i)] = {1, 0, 0};
    }
    std::vector<double> it;
    if (!loadDialogNumbers(QStringLiteral("InsulVals"), 10, it)) {
        return c;
    }
    // Checked while still a double, and with a negated range test so that NaN is refused too.
    const double chosen = it[0];
    // A stored row outside the table counts as no entry.
    if (!(chosen >= 0 && chosen <= 6)) {
        return c;
    }
    InsulChoices r = c;
    r.chosen = static_cast<int32_t>(chosen);
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            // Item 0 is the chosen row and three items follow per custom set: i = 1, j = 2 reads
            // item 6, the loss tangent of row 5.
            r.rows[4 + i][j] = static_cast<float>(it[3 * i + j + 1]);
        }
    }
    return r;
}

int32_t InsulChoiceOfWire(const InsulChoices& c, const std::array<float, 3>& wire) {
    // Rows 0 to 2 skip the thickness, so a wire with 2.1, 0.001, 0.0002 matches PTFE although that
    // row holds thickness 0.
    auto gives = [&](int32_t row) {
        const auto& v = c.rows[static_cast<std::size_t>(row)];
        for (std::size_t k = 0; k < 3; ++k) {
            if ((k != 1 || InsulAppliesThickness(row)) && cellNeedsUpdate(v[k], wire[k])) {
                return false;
            }
        }
        return true;
    };
    // Tried first because rows can hold equal values: with an untouched Custom 1 remembered, a
    // wire with 1, 0, 0 gives 4, whereas the search below would stop at 3.
    if (c.chosen >= 0 && c.chosen <= 6 && gives(c.chosen)) {
        return c.chosen;
    }
    for (int32_t row = 0; row <= 6; ++row) {
        if (gives(row)) {
            return row;
        }
    }
    return -1;
}

void SaveInsulValues(const InsulChoices& c) {
    QStringList items;
    // The presets are constants of LoadInsulValues, so only the chosen row and the custom rows are
    // stored.
    items << dialogNumberText(c.chosen);
    for (std::size_t i = 4; i <= 6; ++i) {
        for (float v : c.rows[i]) {
            items << dialogNumberText(v);
        }
    }
    saveDialogTexts(QStringLiteral("InsulVals"), items);
}

void GetInsul(bool groupModify, const std::vector<int>& groupRows, bool& rebinding, bool& cancel) {
    Description& d = curDesc();
    const int w = wiresWindow().currentRow() + 1;
    // The add row and rows past the last wire have no stored values to start from or compare with.
    const bool current = !wireCells().isAddRow() && w >= 1 && w <= d.DescRecord.NWires;
    std::array<float, 3> old{};
    if (current) {
        for (int k = 1; k <= 3; ++k) {
            old[static_cast<std::size_t>(k - 1)] = d.WireInsul(k, w);
        }
    }
    // The dialog opens on the wire's own values; without a current wire on the remembered row.
    std::array<float, 3> values{};
    values.fill(current ? 0.0f : std::numeric_limits<float>::quiet_NaN());
    if (current) {
        values = old;
    }
    bool thickness = false;
    createDialogs().ShowInsulDialog(values, thickness, cancel);
    if (cancel) {
        return;
    }
    bool made = false;
    WireCellPort& cells = wireCells();
    if (!current) {
        cells.SetGridCellValue(kColInsul, values[0]);
        if (thickness) {
            // The cell takes the thickness multiplied by DiaFactor, while WireInsul is read and
            // written in metres without it.
            cells.SetGridCellValue(kColInsul + 1, values[1] * d.DiaFactor);
        }
        cells.SetGridCellValue(kColInsul + 2, values[2]);
        made = true;
    } else {
        if (cellNeedsUpdate(values[0], old[0])) {
            cells.SetGridCellValue(kColInsul, values[0]);
            made = true;
        }
        if (thickness && cellNeedsUpdate(values[1], old[1])) {
            cells.SetGridCellValue(kColInsul + 1, values[1] * d.DiaFactor);
            made = true;
        }
        if (cellNeedsUpdate(values[2], old[2])) {
            cells.SetGridCellValue(kColInsul + 2, values[2]);
            made = true;
        }
    }
    if (made) {
        // The caller's flag is true only while ReBindGrid runs.
        rebinding = true;
        cells.ReBindGrid(true);
        rebinding = false;
    }
    if (groupModify) {
        // A group command counts as a change without comparing the wires' old values.
        made = true;
        for (int r : groupRows) {
            const int g = r + 1;
            if (g < 1 || g > d.DescRecord.NWires) {
                continue;
            }
            d.WireInsul(1, g) = values[0];
            if (thickness) {
                d.WireInsul(2, g) = values[1];
            }
            d.WireInsul(3, g) = values[2];
        }
        // The group's values went into the description past the cells, so the grid has to be
        // redrawn.
        cells.refreshGrid();
    }
    if (!made) {
        cancel = true;
        return;
    }
    GeomChange c;
    c.caption = QStringLiteral("change wire insulation");
    c.callerPath = QStringLiteral("GetInsul");
    wiresWindow().ChangeComplete(c);
}

void GetWireLoss(bool multiple, const std::vector<int>& selection, bool& rebinding, bool& cancel) {
    Description& d = curDesc();
    WireCellPort& cells = wireCells();
    const bool addRow = cells.isAddRow();
    const int w = addRow ? 1 : wiresWindow().currentRow() + 1;
    bool isNew = true;
    std::array<float, 2> values{0, 1};
    if (!addRow && w >= 1 && w <= d.DescRecord.NWires) {
        values = {d.WireLossData(1, w), d.WireLossData(2, w)};
        isNew = false;
    }
    // Kept before the dialog overwrites values, as the reference for the change test.
    const float before = values[0];
    bool ok = false;
    createDialogs().ShowWireLossDialog(ok, true, w, values);
    cancel = !ok;
    if (!ok) {
        return;
    }
    bool changed = false;
    if (isNew || values[0] != before) {
        cells.SetGridCellValue(kColLoss, values[0]);
        changed = true;
    }
    if (changed) {
        rebinding = true;
        cells.ReBindGrid(true);
        rebinding = false;
    }
    if (multiple) {
        changed = true;
        for (int r : selection) {
            if (r + 1 >= 1 && r + 1 <= d.DescRecord.NWires) {
                d.WireLossData(1, r + 1) = values[0];
            }
        }
        cells.refreshGrid();
    }
    if (!changed) {
        cancel = true;
        return;
    }
    // The material of the whole description follows the wires also when only other wires than
    // the current one changed.
    FindWireLossMaterial(d, false);
    shell().UpdateCCRow(14);
    GeomChange c;
    c.caption = QStringLiteral("change wire loss");
    c.callerPath = QStringLiteral("GetWireLoss");
    wiresWindow().ChangeComplete(c);
}

bool ApplyMaterialToAllWires(int32_t row, float resistivity, float permeability) {
    Description& d = curDesc();
    WireLossState& s = wireLossState();
    // Row 6 is indexed below, so the table needs at least seven rows first.
    if (s.WireLossMaterials.size() < 7) {
        InitWireLossTable();
    }
    auto& table = s.WireLossMaterials;
    const std::size_t r = static_cast<std::size_t>(row);
    // Only row 6 takes the resistivity and permeability passed in; the other rows use the table's
    // own numbers.
    if (row == 6) {
        table[6].resistivity = resistivity;
        table[6].permeability = permeability;
    }
    bool changed = d.DescRecord.LossRho != table[r].resistivity ||
                   d.DescRecord.LossPerm != table[r].permeability;
    if (changed) {
        s.CurWireLossRow = row;
        s.CurWireLossName = table[r].longName;
        d.DescRecord.LossRho = table[r].resistivity;
        d.DescRecord.LossPerm = table[r].permeability;
    }
    // Taken after the assignment above, so the final comparison shows whether FindWireLossMaterial
    // itself moved the row.
    const int32_t before = s.CurWireLossRow;
    // Runs even when the description's material is unchanged, because single wires may have been
    // given other values.
    if (d.DescRecord.NWires >= 1) {
        SetAllWiresLoss(d.WireLossData, d.DescRecord.NWires, d.DescRecord.LossRho,
                        d.DescRecord.LossPerm);
    }
    FindWireLossMaterial(d, false);
    return changed || s.CurWireLossRow != before;
}

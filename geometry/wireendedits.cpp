/*
 * Applies edits to single wires and their ends. ModifyWireEnd serves the Wires window: it asks for
 * a value and lets the window carry out the change at the current column. The antenna view's edits
 * write to the current description themselves, or delete through DeleteWiresInList. They run
 * between leaveSDC and backToSDC, which close the stepped-diameter window and afterwards show the
 * Wires window if it had been open. Adding a wire and moving an end finish through completeVAEdit.
 */
#include "geometry/wireendedits.h"

#include "common/dialogport.h"
#include "common/helpcaller.h"
#include "common/qualdata.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/rowops.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"
#include "state/editorport.h"

namespace {

// Closes the Wires window's stepped-diameter role for an antenna-view edit; true when it was open.
bool leaveSDC() {
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    const bool open = editors().SDCWinOpen();
    if (open) {
        editors().closeSDCWin();
    }
    return open;
}

// Takes the result of leaveSDC and belongs after the edit is completed, so that the window opens
// on the finished data.
void backToSDC(bool wasOpen) {
    if (wasOpen) {
        editors().show(QStringLiteral("G"), WiresGridPos{});
    }
}

// An open Wires window completes the edit through its own grid update; with the window closed,
// ChangeCompleteSub is called directly. The lengths argument matters only in the second case.
void completeVAEdit(const QString& caption, bool lengths) {
    if (wiresWindow().isOpen()) {
        UpdateGridArgs a;
        a.caption = caption;
        a.connections = true;
        a.view = true;
        a.items = true;
        a.rows = true;
        a.callerPath = caption;
        wiresWindow().UpdateGrid(a);
    } else {
        ChangeCompleteSub(QStringLiteral("G"), caption, -1, {}, 0, 0, lengths, true, true, false,
                          true, 0, true);
    }
}

}  // namespace

void ModifyWireEnd(int32_t mode, bool groupModify, bool& inhibitEndMatching, bool divide,
                   bool& cancel) {
    WiresWindowPort& win = wiresWindow();
    const Description& d = curDesc();
    // Set first so that each early return reports that nothing was handed on; only the end of the
    // function clears it.
    cancel = true;
    const int column = win.currentColumn();
    const int end = win.ColumnWireEnd(column);
    if (end == 0) {
        MsgBox(QStringLiteral("Cursor must be on a wire end before performing this operation."),
               mb::OKOnly | mb::Exclamation, QStringLiteral("Modify Wire End"));
        return;
    }
    // The flag is up while the input dialog is open and comes down right after it, whatever the
    // answer. The default case clears it too, as it returns before the dialog.
    if (groupModify) {
        inhibitEndMatching = true;
    }
    const int row = win.currentRow();
    QString head;
    // On a row beyond the last wire the prompt does without this sentence.
    if (row >= 0 && row < d.DescRecord.NWires) {
        head = QStringLiteral("End ") + QString::number(end) + QStringLiteral(" of ") +
               (groupModify ? QStringLiteral("selected wires")
                            : QStringLiteral("wire ") + QString::number(row + 1)) +
               QStringLiteral(" will be modified.");
    }
    const QString unit = d.LenUnitText;
    InputsRequest req;
    req.helpContext = 196;
    QString line;
    // Takes the rule and type ahead of the value, unlike InputField, so that the two limits can be
    // left out at the end.
    auto field = [](const QString& label, int32_t rule, int32_t type, VVariant value,
                    VVariant l1 = VVariant(), VVariant l2 = VVariant()) {
        return InputField{label, std::move(value), rule, type, std::move(l1), std::move(l2)};
    };
    switch (mode) {
        case 1:
            req.title = QStringLiteral("Connect To End");
            // The wire number is limited to 1 up to the present wire count, and the end to 1 or 2.
            req.fields = {field(QStringLiteral("Wire to connect to"), QualBoundCode::OneToLimit,
                                QualDataType::Int32, VVariant(int32_t(1)),
                                VVariant(int32_t(d.DescRecord.NWires))),
                          field(QStringLiteral("End to connect to"), QualBoundCode::OneOrTwo,
                                QualDataType::Int32, VVariant(int32_t(1)))};
            break;
        case 2:
        case 3:
            req.title = QStringLiteral("Rotate Wire");
            line = QStringLiteral("Enter a positive value to rotate wire ") +
                   (mode == 2 ? QStringLiteral("counterclockwise, or negative to rotate clockwise.")
                              : QStringLiteral("up, or negative to rotate down."));
            req.fields = {field(QStringLiteral("Amount to rotate (deg)"), QualBoundCode::None,
                                QualDataType::Single, VVariant(0.0f))};
            break;
        case 4:
            req.title = QStringLiteral("Change Length To");
            line = QStringLiteral("Enter new length for wire(s)");
            req.fields = {field(QStringLiteral("New length (") + unit + QLatin1Char(')'),
                                QualBoundCode::NonZero, QualDataType::Single, VVariant(1.0f))};
            break;
        case 5:
            req.title = QStringLiteral("Change Length By");
            line = QStringLiteral("Enter amount in ") + unit + QStringLiteral(" to change length");
            req.fields = {field(QStringLiteral("Amount (") + unit + QLatin1Char(')'),
                                QualBoundCode::NonZero, QualDataType::Single, VVariant(1.0f))};
            break;
        case 6: {
            const QString verb = divide ? QStringLiteral("divide") : QStringLiteral("multiply");
            req.title = (divide ? QStringLiteral("Divide") : QStringLiteral("Multiply")) +
                        QStringLiteral(" Length By");
            line = QStringLiteral("Enter factor to ") + verb + QStringLiteral(" length by");
            req.fields = {field(QStringLiteral("Factor: "), QualBoundCode::NonZero,
                                QualDataType::Single, VVariant(1.0f))};
            break;
        }
        case 7:
            req.title = QStringLiteral("Change Coordinate By");
            line =
                QStringLiteral("Enter amount in ") + unit + QStringLiteral(" to change coordinate");
            req.fields = {field(QStringLiteral("Amount (") + unit + QLatin1Char(')'),
                                QualBoundCode::None, QualDataType::Single, VVariant(0.0f))};
            break;
        default:
            inhibitEndMatching = false;
            return;
    }
    req.prompt = line.isEmpty() ? head : head + QLatin1Char('\n') + line;
    const bool accepted = geomHost().GetInputs(req);
    inhibitEndMatching = false;
    if (!accepted || req.fields.empty()) {
        return;
    }
    win.MarkChangedByLetter(QStringLiteral("G"));
    // Raised again for the coordinate change of a group, and still set on return. It has to be up
    // before EnterShortcutValues applies the value.
    if (mode == 7 && groupModify) {
        inhibitEndMatching = true;
    }
    VVariant v1 = req.fields[0].value;
    // Only the connect mode has a second field, the end to connect to; the others pass an empty
    // value.
    VVariant v2 = req.fields.size() > 1 ? req.fields[1].value : VVariant();
    // A divisor is turned into a factor, so the window needs to know only multiplication: 4
    // becomes 0.25. Zero has no reciprocal and ends the command with cancel still true.
    if (mode == 6 && divide && v1.isNumeric()) {
        const double f = v1.toDouble();
        if (f == 0) {
            return;
        }
        v1 = VVariant(static_cast<float>(1.0 / f));
    }
    bool flag = false;
    win.EnterShortcutValues(column, v1, v2, mode, flag);
    cancel = false;
}

void ApplyVAWireEdit(const VAAddWire& add) {
    const bool sdc = leaveSDC();
    Description& d = curDesc();
    // The count before the insert: the new wire gets number W + 1, and refWire must lie within the
    // old wires.
    const int W = d.DescRecord.NWires;
    DescArrayTools().InsertDefaultWires(d, W, 1, W + 1);
    const int w = W + 1;
    for (int e = 1; e <= 2; ++e) {
        for (int a = 1; a <= 3; ++a) {
            // The edit's arrays count ends and axes from zero, the description from one.
            d.WireEnds(a, e, w) =
                add.ends[static_cast<std::size_t>(e - 1)][static_cast<std::size_t>(a - 1)];
        }
    }
    // A wire needs at least one segment, so 0 or a negative number becomes 1.
    d.WireSegs(w) = std::max(add.segs, 1);
    // With a valid reference wire the new one takes over its diameter, gauge, insulation and loss
    // data, and packedDia is ignored. The default refWire of 0 fails this test and leads to the
    // packed diameter and fixed starting values.
    if (add.refWire >= 1 && add.refWire <= W) {
        d.WireDia(w) = d.WireDia(add.refWire);
        d.WireGauge(w) = d.WireGauge(add.refWire);
        for (int i = 1; i <= 3; ++i) {
            d.WireInsul(i, w) = d.WireInsul(i, add.refWire);
        }
        for (int i = 1; i <= 2; ++i) {
            d.WireLossData(i, w) = d.WireLossData(i, add.refWire);
        }
    } else {
        float dia = 0;
        int32_t gauge = -1;
        UnpackDiaGauge(add.packedDia, dia, gauge);
        d.WireDia(w) = dia;
        d.WireGauge(w) = gauge;
        d.WireInsul(1, w) = 1;
        d.WireInsul(2, w) = 0;
        d.WireInsul(3, w) = 0;
        d.WireLossData(1, w) = 0;
        d.WireLossData(2, w) = 1;
    }
    d.WireStatus(w) = 0;
    // The count is read again here, since W doesn't include the new wire.
    CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
    completeVAEdit(QStringLiteral("VA add wire"), false);
    backToSDC(sdc);
}

void ApplyVAWireEdit(const VAMoveEnd& m) {
    Description& d = curDesc();
    const int W = d.DescRecord.NWires;
    // Tested before leaveSDC, so a request with a wire or end out of range closes no window and
    // marks no change.
    if (m.wireA < 1 || m.wireA > W || m.wireB < 1 || m.wireB > W || m.endA < 1 || m.endA > 2 ||
        m.endB < 1 || m.endB > 2) {
        return;
    }
    const bool sdc = leaveSDC();
    for (int a = 1; a <= 3; ++a) {
        // End A takes the position of end B, and wire B stays where it is. With wireA 3, endA 2,
        // wireB 5 and endB 1, end 2 of wire 3 lands on end 1 of wire 5.
        d.WireEnds(a, m.endA, m.wireA) = d.WireEnds(a, m.endB, m.wireB);
    }
    CalcWireLengths(W, d.WireEnds, d.WireLength, 1, m.wireA);
    if (m.keepConnections) {
        // The junction ring still describes the old position: move every end joined there.
        bool moved = false;
        std::vector<int> list;
        VArray<float, 3> ends = d.WireEnds;
        // This call gets the coordinates in ends, which are then put back into the description as
        // a whole.
        GetConnectedWires(d, m.wireA, m.endA, ends, moved, list);
        d.WireEnds = ends;
    }
    completeVAEdit(QStringLiteral("VA move wire end"), true);
    backToSDC(sdc);
}

void ApplyVAWireDelete(std::vector<int>& pickedWires) {
    const bool sdc = leaveSDC();
    // F1 on the question tells about the view's Delete.
    const BoxHelpTopic help(VVariant(QStringLiteral("viewant.html#delete")), false);
    // The topic object above must still exist during this call, as the question is asked inside
    // it. The answer isn't looked at here: backToSDC follows either way.
    DeleteWiresInList(pickedWires, false);
    backToSDC(sdc);
}

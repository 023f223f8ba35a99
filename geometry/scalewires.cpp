/*
 * Scales wire ends about a centre point and, on request, diameters, gauges and insulation. The
 * command builds one request from the dialog and the selected rows, tests every result against the
 * unchanged description, and only then writes. A refused factor therefore leaves the description
 * as it was. The test and the writing repeat the same arithmetic, so a change to one formula has
 * to be made in both.
 */
#include "geometry/scalewires.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/vbconv.h"
#include "geometry/geomframe.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"

#include <cmath>
#include <limits>

namespace {

// Gives the centre in metres, the unit of WireEnds, so a typed coordinate is divided by LenFactor.
// Any kind other than 2 or 3 leaves the origin. For kind 2, centreWire must be an existing
// one-based wire number.
std::array<double, 3> centreOf(const Description& d, const ScaleRequest& r) {
    std::array<double, 3> c{0, 0, 0};
    for (int a = 1; a <= 3; ++a) {
        double v = 0;
        if (r.centreKind == 2) {
            const int w = r.centreWire;
            if (r.wireEnd == 1 || r.wireEnd == 2) {
                v = SngToDbl(d.WireEnds(a, r.wireEnd, w));
            } else {
                v = 0.5 * SngToDbl(d.WireEnds(a, 1, w) + d.WireEnds(a, 2, w));
            }
        } else if (r.centreKind == 3) {
            v = SngToDbl(r.centre[static_cast<std::size_t>(a - 1)]) / SngToDbl(d.LenFactor);
        }
        c[static_cast<std::size_t>(a - 1)] = v;
    }
    return c;
}

// Takes a double so that a value too large for a float is caught before it is narrowed; NaN fails
// too.
bool fitsFloat(double v) {
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

}  // namespace

// Solves d = 0.00824992 * exp(-0.115932 * n) for n and rounds. d = 0.00824992 gives 0, half of
// that gives 5.98 and so 6, and twice that gives -6. d must be above zero for the logarithm.
int32_t NearestGauge(float d) {
    const double n = -std::log(static_cast<double>(d) / 0.00824992) / 0.115932;
    return CLng(n);
}

bool ScaleResultsFit(const ScaleRequest& r) {
    const Description& d = curDesc();
    const double t = SngToDbl(r.factor);
    const std::array<double, 3> c = centreOf(d, r);
    for (int row : r.rows) {
        const int w = row + 1;
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                // With centre 2, factor 3 and coordinate 5 this is -2 * 2 + 3 * 5 = 11: the
                // distance of 3 from the centre becomes 9.
                const double v = (1 - t) * c[static_cast<std::size_t>(a - 1)] +
                                 t * SngToDbl(d.WireEnds(a, e, w));
                if (!fitsFloat(v)) {
                    return false;
                }
            }
        }
        if (r.scaleDia) {
            // A negative gauge means that WireDia itself holds the size; otherwise the size
            // follows from the gauge.
            const float dia = d.WireGauge(w) < 0 ? r.factor * d.WireDia(w)
                                                 : r.factor * GaugeToDia(d.WireGauge(w));
            // The negated comparison rejects NaN as well as a product that underflowed to zero,
            // before the logarithm is taken.
            if (!std::isfinite(dia) || !(dia > 0) ||
                !fitsFloat(-std::log(static_cast<double>(dia) / 0.00824992) / 0.115932)) {
                return false;
            }
            if (r.scaleIns && !std::isfinite(r.factor * d.WireInsul(2, w))) {
                return false;
            }
        }
    }
    return true;
}

void ScaleWires(const ScaleRequest& r) {
    Description& d = curDesc();
    const double t = SngToDbl(r.factor);
    bool on[3];
    for (int a = 1; a <= 3; ++a) {
        on[a - 1] = BitIsSet(r.axes, a - 1);
    }
    // Taken once before any end is written: the centre wire may be among the scaled rows, and
    // reading it later would shift the centre midway.
    const std::array<double, 3> c = centreOf(d, r);
    for (int row : r.rows) {
        const int w = row + 1;
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                if (!on[a - 1]) {
                    continue;
                }
                const double v = SngToDbl(d.WireEnds(a, e, w));
                d.WireEnds(a, e, w) =
                    static_cast<float>((1 - t) * c[static_cast<std::size_t>(a - 1)] + t * v);
            }
        }
        // Insulation is scaled only together with the diameter, so this skips it too.
        if (!r.scaleDia) {
            continue;
        }
        if (d.WireGauge(w) < 0) {
            d.WireDia(w) = r.factor * d.WireDia(w);
        } else if (r.scaleAWG) {
            const float dia = r.factor * GaugeToDia(d.WireGauge(w));
            const int32_t n = NearestGauge(dia);
            // Thicker than gauge 0: the wire changes to an explicit diameter, marked by gauge -1.
            if (n < 0) {
                d.WireGauge(w) = -1;
                d.WireDia(w) = dia;
            } else {
                d.WireGauge(w) = n;
                d.WireDia(w) = GaugeToDia(n);
            }
        }
        if (r.scaleIns) {
            d.WireInsul(2, w) = r.factor * d.WireInsul(2, w);
        }
    }
}

// Returns false, with the request untouched, when there are no wires or the dialog is given up.
// Selected rows take precedence; the range is asked for only without a selection.
bool GetScaleParams(ScaleRequest& request) {
    const int W = curDesc().DescRecord.NWires;
    if (W < 1) {
        return false;
    }
    ScaleDialogValues v;
    v.first = 1;
    v.last = W;
    const std::vector<int> selected = wiresWindow().selectedRows();
    const bool showRange = selected.empty();
    if (!AskUntilRangeFits(showRange, W, v, [&](bool& ok, bool& cancel) {
            geomDialogs().ShowScaleDialog(showRange, ok, cancel, v);
        })) {
        return false;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    std::vector<int> rows = selected;
    if (showRange) {
        rows.clear();
        // Wire numbers become zero-based rows: 3 to 5 gives 2, 3, 4.
        for (int w = v.first; w <= v.last; ++w) {
            rows.push_back(w - 1);
        }
    }
    wiresWindow().SetWorkRows(rows);
    request.rows = rows;
    request.factor = v.factor;
    request.scaleDia = v.scaleDia;
    request.scaleAWG = v.scaleAWG;
    request.scaleIns = v.scaleIns;
    request.axes = v.axes;
    request.centreKind = v.centreKind;
    request.centreWire = v.centreWire;
    request.wireEnd = v.wireEnd;
    request.centre = v.centre;
    return true;
}

void RunScaleWires(bool& cancel) {
    ScaleRequest r;
    cancel = !GetScaleParams(r);
    if (cancel) {
        return;
    }
    if (!ScaleResultsFit(r)) {
        MsgBox(QStringLiteral("Scale factor is out of range for the chosen wires. No scaling was "
                              "done."),
               mb::OKOnly | mb::Exclamation);
        // GetScaleParams has already set the working rows, and this path never reaches the
        // completing call, so they are cleared here.
        wiresWindow().clearWorkRowsSet();
        cancel = true;
        return;
    }
    ScaleWires(r);
    Description& d = curDesc();
    // The ends have moved, so the stored lengths are renewed before the change is completed.
    CalcWireLengths(d.DescRecord.NWires, d.WireEnds, d.WireLength, 0, 0);
    FinishWireGeometryChange(r.rows, true, QStringLiteral("scale wires"), false, false, 0, 0, 0,
                             false, d.DescRecord.NWires);
}

/*
 * Builds regular polygon loops from straight wires and resizes existing ones. Creating goes from
 * the dialog's values through BuildLoopWires, which appends the polygon in the XY plane around the
 * origin, then OrientLoopWires, then the shift to the centre; that order matters because orienting
 * overwrites coordinates. Resizing picks wires, has CheckLoopWires test their connections, gets a
 * scale factor from a dialog and moves the wire ends about their common centre. Both paths record
 * the wires in loopState().LastLoopRange, which supplies the defaults when a range is next asked
 * for. Sizes travel as a triple of perimeter, side length and circumscribed diameter, kept
 * consistent by ConvertLoopSize.
 */
#include "geometry/loops.h"

#include "common/dialogport.h"
#include "common/helpcaller.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/geninsert.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"
#include "state/calcstate.h"

#include <algorithm>
#include <cmath>

namespace {

// Writes the count, the letter B, then each number preceded by its own length in characters: 12
// and 15 give 2B212215.
QString packLongs(const std::vector<int32_t>& values) {
    QString text = QString::number(values.size()) + QLatin1Char('B');
    for (int32_t v : values) {
        const QString digits = QString::number(v);
        text += QString::number(digits.size()) + digits;
    }
    return text;
}

// Combines the last wire's diameter and gauge into the single value a new wire is given; without
// wires it falls back to 0.001.
float lastWirePackedDia() {
    const Description& d = curDesc();
    const int n = d.DescRecord.NWires;
    if (n < 1) {
        return 0.001f;
    }
    return PackDiaGauge(d.WireDia(n), d.WireGauge(n));
}

// The selected rows (first attempt only), else a typed First..Last wire range. Empty rows with
// cancel false: the range was refused.
void getLoopRows(bool alwaysAsk, std::vector<int>& rows, bool& cancel) {
    rows.clear();
    cancel = false;
    // A selection is used only when the caller has not seen it fail; asking again on later
    // attempts keeps ResizeLoop from testing the same refused rows forever.
    if (!alwaysAsk) {
        rows = wiresWindow().selectedRows();
        if (!rows.empty()) {
            wiresWindow().SetWorkRows(rows);
            return;
        }
    }
    const auto& range = loopState().LastLoopRange;
    // Zero marks an end with nothing to offer, and then both fields start blank.
    const bool defaults = range[0] != 0 && range[1] != 0;
    InputsRequest req;
    req.title = QStringLiteral("Select Loop Wires");
    req.prompt = QStringLiteral("Select wires comprising the loop to modify.");
    req.helpContext = 94;
    req.fields = {
        {QStringLiteral("First  wire"),
         defaults ? VVariant(range[0]) : VVariant(),
         QualBoundCode::None,
         QualDataType::Int32,
         {},
         {}},
        {QStringLiteral("Last  wire"),
         defaults ? VVariant(range[1]) : VVariant(),
         QualBoundCode::None,
         QualDataType::Int32,
         {},
         {}},
    };
    if (!geomHost().GetInputs(req)) {
        cancel = true;
        return;
    }
    const VVariant& f = req.fields[0].value;
    const VVariant& l = req.fields[1].value;
    // Blank or non-numeric text becomes 0 and is left to GeomCheckFirstLast to judge.
    int32_t first = f.isNumeric() ? CLng(f.toDouble()) : 0;
    int32_t last = l.isNumeric() ? CLng(l.toDouble()) : 0;
    bool ok = false;
    GeomCheckFirstLast(first, last, curDesc().DescRecord.NWires, ok, true);
    if (!ok) {
        return;
    }
    // The typed range counts wires from 1, the rows from 0: wires 5 to 8 become rows 4 to 7.
    for (int w = first; w <= last; ++w) {
        rows.push_back(w - 1);
    }
    wiresWindow().SetWorkRows(rows);
}

}  // namespace

LoopState& loopState() {
    static LoopState state;
    return state;
}

void resetLoopState() {
    loopState() = LoopState{};
}

// The side is the chord of one n-th of the circle, so side = diameter * sin(pi / n) and perimeter
// = n * side. A square with perimeter 4 has side 1 and diameter 1 / 0.7071 = 1.414. The entry at
// kind is the input and stays untouched; the other two are overwritten.
void ConvertLoopSize(int32_t n, int32_t kind, std::array<double, 3>& sizes) {
    const std::size_t k = static_cast<std::size_t>(std::clamp(kind, 0, 2));
    // Fewer than three sides make no polygon, and the negated comparison also catches NaN. The
    // derived sizes become -1, which no valid size can be.
    if (n < 3 || !(sizes[k] > 0)) {
        // Nothing can be derived from an invalid count or size.
        for (std::size_t i = 0; i < 3; ++i) {
            if (i != k) {
                sizes[i] = -1;
            }
        }
        return;
    }
    const double s = std::sin(kPi / n);
    switch (k) {
        case 0:
            sizes[1] = sizes[0] / n;
            sizes[2] = sizes[0] / (n * s);
            break;
        case 1:
            sizes[0] = n * sizes[1];
            sizes[2] = sizes[1] / s;
            break;
        default:
            sizes[0] = n * sizes[2] * s;
            sizes[1] = sizes[2] * s;
            break;
    }
}

// Only part of the corners is computed by sine and cosine; the rest are mirrored copies, so
// opposite corners agree exactly and no rounding makes the loop lopsided. Corner 0 is repeated as
// corner n so that the last wire ends on the very coordinates where the first begins.
void BuildLoopWires(float diaGauge, int32_t sides, int32_t segsPerSide, int32_t orientation,
                    float circumDia) {
    const int n = sides;
    const int count = curDesc().DescRecord.NWires;
    const double step = kTwoPi / n;
    const double R = SngToDbl(circumDia) * 0.5;
    const float tol = TrigSnapTol();
    double a0 = 0;
    int k = 0;
    int H = n / 2;
    int Q = n / 4;
    // Orientation 0 turns the polygon by half a step, putting a side rather than a corner across
    // the +X axis. Corners 0 and 1 then mirror each other, which shifts the mirror index by k = 1.
    // A square has corner 0 at -45 degrees and corner 1 at +45.
    if (orientation == 0) {
        a0 = step * 0.5;
        k = 1;
        H = (n + 1) / 2;
        Q = (n + 3) / 4;
    }
    std::vector<double> px(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<double> py(static_cast<std::size_t>(n) + 1, 0.0);
    auto P = [&](int i) { return static_cast<std::size_t>(i); };
    px[0] = R * SnapCos(a0, tol);
    py[0] = -R * SnapSin(a0, tol);
    auto onCircle = [&](int i) {
        const double th = i * step - a0;
        px[P(i)] = R * SnapCos(th, tol);
        py[P(i)] = R * SnapSin(th, tol);
    };
    // With an even count the first quarter is mirrored in the Y axis to fill the upper half. For a
    // square with orientation 0, H = 2 and Q = 1: corner 1 at 45 degrees gives corner 2 at 135.
    if (n % 2 == 0) {
        for (int i = 1; i <= Q; ++i) {
            onCircle(i);
            px[P(H - i + k)] = -px[P(i)];
            py[P(H - i + k)] = py[P(i)];
        }
        // With a corner on +X the opposite corner lies on -X, and the quarter loop does not reach
        // it.
        if (orientation == 1) {
            px[P(H)] = -px[0];
            py[P(H)] = py[0];
        }
    } else {
        // An odd polygon has no left-right symmetry, so the whole upper half is computed.
        for (int i = 1; i <= H; ++i) {
            onCircle(i);
        }
    }
    // The lower half mirrors the upper one in the X axis. In the square with orientation 0, corner
    // 3 copies corner 4 - 3 + 1 = 2 with y negated.
    for (int i = H + 1; i <= n - 1; ++i) {
        px[P(i)] = px[P(n - i + k)];
        py[P(i)] = -py[P(n - i + k)];
    }
    px[P(n)] = px[0];
    py[P(n)] = py[0];
    GeneratedWires set;
    set.n = n;
    set.coords.ReDim(1, 3, 1, 2, 1, n);
    // Wire i runs from corner i - 1 to corner i, so end 2 of each wire meets end 1 of the next.
    for (int i = 1; i <= n; ++i) {
        set.coords(1, 1, i) = px[P(i - 1)];
        set.coords(2, 1, i) = py[P(i - 1)];
        set.coords(1, 2, i) = px[P(i)];
        set.coords(2, 2, i) = py[P(i)];
    }
    set.dia = {diaGauge};
    set.segs = {segsPerSide};
    bool deleted = false;
    AddNewWires(set, count, 0, deleted);
    // Stores the new wires' first and last numbers, based on the count taken before they were
    // appended.
    SetSettingsValue(QStringLiteral("LastLoop"), VVariant(packLongs({count + 1, count + n})));
}

// Turns the loop from the XY plane so that its axis is X (1) or Y (2); 3 leaves it as built. The
// old x becomes -z, so what lay at +X ends up at the bottom: orientation 0 gives a flat bottom
// side, orientation 1 a bottom corner. The old z is ignored, so the loop must still lie around the
// origin at z = 0.
void OrientLoopWires(int32_t firstWire, int32_t count, int32_t axis) {
    Description& d = curDesc();
    for (int w = firstWire; w < firstWire + count; ++w) {
        for (int e = 1; e <= 2; ++e) {
            // Both are read before writing, because for axis 2 the new x comes from the old y.
            const float x = d.WireEnds(1, e, w);
            const float y = d.WireEnds(2, e, w);
            if (axis == 1) {
                d.WireEnds(1, e, w) = 0;
                d.WireEnds(3, e, w) = -x;
            } else if (axis == 2) {
                d.WireEnds(1, e, w) = -y;
                d.WireEnds(2, e, w) = 0;
                d.WireEnds(3, e, w) = -x;
            }
        }
    }
}

void CreateLoop(bool& cancel, int32_t& newCount) {
    newCount = 0;
    LoopDialogValues v;
    createDialogs().ShowCreateLoopDialog(v, cancel);
    if (cancel) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    Description& d = curDesc();
    const int count = d.DescRecord.NWires;
    const int n = v.sides;
    loopState().LastLoopRange = {count + 1, count + n};
    BuildLoopWires(v.wireDia, n, v.segsPerSide, v.orientation, v.circumDia);
    // Wires count + 1 to count + n may be turned and moved only if exactly n were appended;
    // otherwise existing wires or rows past the end would be touched.
    if (d.DescRecord.NWires != count + n) {
        cancel = true;
        return;
    }
    OrientLoopWires(count + 1, n, v.axis);
    // The shift comes after the turn, which sets one coordinate to zero and would wipe out the
    // centre.
    for (int w = count + 1; w <= count + n; ++w) {
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, e, w) += v.centre[static_cast<std::size_t>(a - 1)];
            }
        }
    }
    newCount = n;
}

LoopDialogState LoopDefaults() {
    LoopDialogState s;
    const Description& d = curDesc();
    float f = calcState().CurFreqMHz;
    // A zero, negative or NaN frequency would spoil the divisions below; the substitute
    // corresponds to a wavelength of 1 m.
    if (!(f > 0)) {
        f = 299.792458f;
    }
    s.v.wireDia = lastWirePackedDia();
    s.v.sides = 4;
    s.v.segsPerSide = 7;
    s.v.axis = 1;
    s.v.orientation = 0;
    s.sizeKind = 0;
    // At 299.792458 MHz the perimeter is 1.047 m, from which ConvertLoopSize derives a side of
    // 0.262 m and a diameter of 0.370 m for the four sides.
    s.sizes = {static_cast<double>(313.94f / f), 0, 0};
    ConvertLoopSize(4, 0, s.sizes);
    s.v.centre = {0, 0, 0};
    // With a ground letter other than F the centre is raised by half a wavelength, 0.5 m at
    // 299.792458 MHz.
    if (d.DescRecord.GroundLetter.text().compare(QLatin1String("F"), Qt::CaseInsensitive) != 0) {
        s.v.centre[2] = static_cast<float>(149896229.0 / (static_cast<double>(f) * 1e6));
    }
    return s;
}

LoopDialogState LoadLoopValues() {
    LoopDialogState s = LoopDefaults();
    std::vector<double> it;
    if (!loadDialogNumbers(QStringLiteral("LoopVals"), 12, it)) {
        return s;
    }
    try {
        // Filled as a copy, so that a failed conversion or a bad choice returns the untouched
        // defaults instead of a mixture.
        LoopDialogState r = s;
        r.v.wireDia = static_cast<float>(it[0]);
        r.v.segsPerSide = CLng(it[1]);
        r.v.sides = CLng(it[2]);
        for (std::size_t i = 0; i < 3; ++i) {
            // Items 3 to 5 are the sizes and 6 to 8 the centre; SaveLoopValues has to write them
            // in this same order.
            r.sizes[i] = SngToDbl(static_cast<float>(it[3 + i]));
            r.v.centre[i] = static_cast<float>(it[6 + i]);
        }
        r.sizeKind = CLng(it[9]);
        r.v.axis = CLng(it[10]);
        r.v.orientation = CLng(it[11]);
        if (r.sizeKind < 0 || r.sizeKind > 2 || r.v.axis < 1 || r.v.axis > 3 ||
            r.v.orientation < 0 || r.v.orientation > 1) {
            return s;
        }
        return r;
    } catch (...) {
        return s;
    }
}

void SaveLoopValues(const LoopDialogState& s) {
    QStringList items;
    items << dialogNumberText(s.v.wireDia) << dialogNumberText(s.v.segsPerSide)
          << dialogNumberText(s.v.sides);
    for (double size : s.sizes) {
        items << dialogNumberText(static_cast<float>(size));
    }
    for (float c : s.v.centre) {
        items << dialogNumberText(c);
    }
    items << dialogNumberText(s.sizeKind) << dialogNumberText(s.v.axis)
          << dialogNumberText(s.v.orientation);
    saveDialogTexts(QStringLiteral("LoopVals"), items);
}

// Returns 0 when the listed wires pass, otherwise NotALoop together with the bits for the reason.
// Callers can therefore test NotALoop alone and leave the other bits to LoopCheckLines. The
// connections come from WireConn, so they must be up to date with the wire ends.
int32_t CheckLoopWires(int32_t first, int32_t count, const std::vector<int>& rows) {
    const Description& d = curDesc();
    std::vector<int> listed;
    int c = count;
    BuildWireList(listed, first, c, &rows, 0, false, QStringLiteral("X"), false);
    std::vector<int> wires;
    for (int w : listed) {
        if (w >= 1 && w <= d.DescRecord.NWires) {
            wires.push_back(w);
        }
    }
    int32_t flags = loopcheck::NotALoop;
    const int n = static_cast<int>(wires.size());
    if (n < 3) {
        flags |= loopcheck::FewerThan3;
        if (n == 0) {
            flags |= loopcheck::NoValidWire;
        }
        return flags;
    }
    // Open and grounded ends are looked for on all wires before the walk, so they are reported as
    // such and not as a junction fault.
    for (int w : wires) {
        for (int e = 1; e <= 2; ++e) {
            int32_t partner = 0;
            int32_t partnerEnd = 0;
            EndJunctionPartner(w, e, d.WireConn, partner, partnerEnd);
            if (partner == -2) {
                return flags | loopcheck::OpenEnd;
            }
            if (partner == -4) {
                return flags | loopcheck::Grounded;
            }
        }
    }
    auto inList = [&](int w) { return std::find(wires.begin(), wires.end(), w) != wires.end(); };
    // The walk leaves the first wire by end 2 and takes one step per listed wire.
    int w = wires[0];
    int e = 2;
    for (int step = 0; step < n; ++step) {
        if (!d.WireConn.inBounds(2, e, w)) {
            return flags | loopcheck::OpenEnd;
        }
        const int w2 = d.WireConn(1, e, w);
        const int e2 = d.WireConn(2, e, w);
        // Two ends that meet alone name each other. If the named end does not point back, more
        // wires share the junction. The bounds test stands first, so a partner value that is no
        // wire is never used as an index.
        if (!d.WireConn.inBounds(2, e2, w2) || d.WireConn(1, e2, w2) != w ||
            d.WireConn(2, e2, w2) != e) {
            return flags | loopcheck::MultiJunction;
        }
        if (!inList(w2)) {
            return flags | loopcheck::LeavesList;
        }
        w = w2;
        // Having entered at one end, the walk leaves by the other: e2 = 1 gives 2 and e2 = 2 gives
        // 1. Wires drawn in opposite directions are followed just as well.
        e = 3 - e2;
    }
    return 0;
}

QStringList LoopCheckLines(int32_t flags) {
    QStringList lines;
    lines << MessageText(410) << QString();
    // An empty list also carries FewerThan3, which would add nothing, so this line stands alone.
    if (flags & loopcheck::NoValidWire) {
        lines << MessageText(411);
        return lines;
    }
    // The order is tied to the message numbers: the bit at index i uses message 412 + i, so
    // OpenEnd shows 413.
    const int32_t bits[5] = {loopcheck::FewerThan3, loopcheck::OpenEnd, loopcheck::Grounded,
                             loopcheck::MultiJunction, loopcheck::LeavesList};
    for (int i = 0; i < 5; ++i) {
        if (flags & bits[i]) {
            lines << MessageText(412 + i);
        }
    }
    return lines;
}

// Clears the rounding residue left where a coordinate should be zero: 0.000004 becomes 0, while
// 0.00002 stays.
double SnapNearZero(double x) {
    return std::fabs(static_cast<float>(x)) <= 1e-5f ? 0.0 : x;
}

void WireListSpan(const std::vector<int>& wires, int32_t& lo, int32_t& hi) {
    // Starting from the opposite extremes lets the first wire set both limits. Wires 3, 5 and 9
    // give 3 to 9, gaps included; an empty list leaves lo at the wire count and hi at 1.
    lo = curDesc().DescRecord.NWires;
    hi = 1;
    for (int w : wires) {
        lo = std::min(lo, w);
        hi = std::max(hi, w);
    }
}

// Sums the wire lengths and derives the other two sizes as if all sides were equal; for an uneven
// loop they are those of the regular polygon with the same perimeter.
std::array<double, 3> CalcCurrentLoopSize(const std::vector<int>& wires) {
    const Description& d = curDesc();
    const int n = static_cast<int>(wires.size());
    double C = 0;
    for (int w : wires) {
        double sum = 0;
        for (int a = 1; a <= 3; ++a) {
            const double delta = SngToDbl(d.WireEnds(a, 2, w) - d.WireEnds(a, 1, w));
            sum += delta * delta;
        }
        C += std::sqrt(sum);
    }
    // Guards the divisions by n below.
    if (n < 1) {
        return {0, 0, 0};
    }
    return {C, C / n, C / (n * std::sin(kPi / n))};
}

void ScaleLoopWires(const std::vector<int>& wires, double factor) {
    Description& d = curDesc();
    const int n = static_cast<int>(wires.size());
    if (n < 1) {
        return;
    }
    // The centre is the mean of the wires' first ends, which is the mean of the corners when the
    // wires run head to tail. It has to be complete before any end moves, since the same
    // coordinates are overwritten below.
    std::array<double, 3> centre{};
    for (int a = 1; a <= 3; ++a) {
        double sum = 0;
        for (int w : wires) {
            sum += SngToDbl(d.WireEnds(a, 1, w));
        }
        centre[static_cast<std::size_t>(a - 1)] = SnapNearZero(sum / n);
    }
    for (int w : wires) {
        for (int e = 1; e <= 2; ++e) {
            for (int a = 1; a <= 3; ++a) {
                const double c = centre[static_cast<std::size_t>(a - 1)];
                const double old = SngToDbl(d.WireEnds(a, e, w));
                // Only the distance from the centre is scaled: with the centre at 10 and factor 2,
                // a coordinate of 11 becomes 12.
                d.WireEnds(a, e, w) = static_cast<float>(SnapNearZero((old - c) * factor + c));
            }
        }
    }
}

void ResizeLoop(bool& cancel) {
    cancel = false;
    const int32_t count = curDesc().DescRecord.NWires;
    auto& range = loopState().LastLoopRange;
    // Wires may have been deleted since the range was stored; a zeroed end makes the next request
    // start blank.
    for (int32_t& r : range) {
        if (r > count) {
            r = 0;
        }
    }
    std::vector<int> rows;
    // Repeats until the rows pass the check or the user cancels; only the first attempt may use
    // the grid's selection.
    for (int attempt = 0;; ++attempt) {
        getLoopRows(attempt > 0, rows, cancel);
        if (cancel) {
            return;
        }
        QStringList lines;
        if (!rows.empty()) {
            const int32_t flags = CheckLoopWires(0, 0, rows);
            if ((flags & loopcheck::NotALoop) == 0) {
                break;
            }
            lines = LoopCheckLines(flags);
        } else {
            // Empty rows without cancel mean the typed range was refused; the message puts the
            // present wire count between its two parts.
            int32_t parts = 0;
            LoadMessage(417, parts);
            MsgBox(MsgParts[0] + QString::number(count) + (parts > 1 ? MsgParts[1] : QString()),
                   mb::OKOnly | mb::Exclamation, QStringLiteral("Loop Resize Error"));
        }
        if (!lines.isEmpty()) {
            const BoxHelpTopic help(VVariant(QStringLiteral("wiretools.html#loop-size")), false);
            geomHost().ShowList(lines, {}, QStringLiteral("Loop Resize Errors"));
        }
    }
    std::vector<int> wires;
    int n = 0;
    BuildWireList(wires, 0, n, &rows, 0, false, QStringLiteral("G"), true);
    double factor = 0;
    createDialogs().ShowModifyLoopDialog(wires, factor, cancel);
    if (cancel) {
        return;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    // The range is a reference into loopState(), so this stores the resized loop as the next
    // default. It happens only after the dialog was accepted.
    WireListSpan(wires, range[0], range[1]);
    ScaleLoopWires(wires, factor);
}

void RunChangeLoopSize(bool& cancel) {
    ResizeLoop(cancel);
    if (cancel) {
        return;
    }
    // The wire ends have moved, so connections, view and lengths are all requested, and the
    // geometry check follows the grid update.
    UpdateGridArgs a;
    a.caption = QStringLiteral("change loop size");
    a.connections = true;
    a.view = true;
    a.lengths = true;
    a.callerPath = QStringLiteral("RunChangeLoopSize");
    wiresWindow().UpdateGrid(a);
    int32_t result = 0;
    RunAutoGeomCheck(1, false, false, result, false);
}

ModifyLoopState LoadModifyLoopValues() {
    ModifyLoopState s;
    std::vector<double> it;
    if (!loadDialogNumbers(QStringLiteral("ModifyLoopVals"), 3, it)) {
        return s;
    }
    // Kept apart from s, so an out-of-range choice returns the plain defaults and not the values
    // already read.
    ModifyLoopState r;
    r.dimension = static_cast<int32_t>(it[0]);
    r.operation = static_cast<int32_t>(it[1]);
    r.factor = SngToDbl(static_cast<float>(it[2]));
    if (r.dimension < 0 || r.dimension > 2 || r.operation < 0 || r.operation > 2) {
        return s;
    }
    return r;
}

void SaveModifyLoopValues(const ModifyLoopState& s) {
    saveDialogTexts(QStringLiteral("ModifyLoopVals"),
                    {dialogNumberText(s.dimension), dialogNumberText(s.operation),
                     dialogNumberText(static_cast<float>(s.factor))});
}

// Operation 0 multiplies by the factor, 1 adds it to the chosen dimension, and any other value
// replaces that dimension with it. A square with perimeter 4 and 0.4 added to the perimeter gives
// 4.4, side 1.1 and diameter 1.556.
std::array<double, 3> CalcNewLoopSize(int32_t n, const std::array<double, 3>& present,
                                      const ModifyLoopState& s) {
    std::array<double, 3> out = present;
    const std::size_t k = static_cast<std::size_t>(std::clamp(s.dimension, 0, 2));
    // The three sizes are proportional, so scaling each keeps them consistent without a
    // conversion.
    if (s.operation == 0) {
        for (double& v : out) {
            v *= s.factor;
        }
        return out;
    }
    out[k] = s.operation == 1 ? present[k] + s.factor : s.factor;
    // Recomputes the other two from the changed one; if that is no longer positive, they come back
    // as -1.
    ConvertLoopSize(n, static_cast<int32_t>(k), out);
    return out;
}

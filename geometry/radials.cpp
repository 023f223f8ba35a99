/*
 * Makes radial sets by copying a chain of wires around its starting point, and works out where one
 * wire end lands when the wire turns about the other. The copying half keeps asking until the
 * entries pass its checks, and only then inserts rows and fills them, so a cancelled dialog leaves
 * the description alone. The turning half changes no wires: it returns the new point, or shows a
 * message and sets a failure flag when an elevation turn comes too near the vertical.
 */
#include "geometry/radials.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/qualdata.h"
#include "geometry/geomframe.h"
#include "geometry/geomports.h"
#include "model/description.h"
#include "model/newdesc.h"
#include "model/rowops.h"

#include <algorithm>
#include <cmath>

namespace {

// An end counts as grounded when its connection entry points back at its own wire, with an end
// field of 0 or of this same end.
bool groundedEnd(const Description& d, int wire, int end) {
    if (!d.WireConn.inBounds(1, end, wire)) {
        return false;
    }
    const int32_t c = d.WireConn(1, end, wire);
    const int32_t e = d.WireConn(2, end, wire);
    return c == wire && (e == 0 || e == end);
}

// Wire i joins wire i + 1 when the connection table links its end 2 to end 1 of the next wire.
// Otherwise, unless the ground letter is F, two grounded ends at the same x and y also count as
// joined.
bool chainJoined(const Description& d, int i) {
    if (d.WireConn.inBounds(1, 2, i) && d.WireConn(1, 2, i) == i + 1 && d.WireConn(2, 2, i) == 1) {
        return true;
    }
    if (d.DescRecord.GroundLetter.text() == QLatin1String("F")) {
        return false;
    }
    if (!groundedEnd(d, i, 2) || !groundedEnd(d, i + 1, 1)) {
        return false;
    }
    // The tolerance is a thousandth of a segment: a wire 10 long with 20 segments gives 0.0005.
    // With no segments the points must match exactly.
    const float tol =
        d.WireSegs(i) > 0 ? d.WireLength(i) / static_cast<float>(d.WireSegs(i)) * 0.001f : 0.0f;
    return std::fabs(d.WireEnds(1, 2, i) - d.WireEnds(1, 1, i + 1)) <= tol &&
           std::fabs(d.WireEnds(2, 2, i) - d.WireEnds(2, 1, i + 1)) <= tol;
}

void showRadialsError(const QString& text) {
    MsgBox(text, mb::OKOnly | mb::Exclamation, QStringLiteral("Create Radials"));
}

// The "#.#" form: one decimal at most, no zero digits where "#" stands, the point always shown.
QString oneDecimalText(double v) {
    const bool negative = v < 0;
    // Rounding to whole tenths first keeps sign and digits in agreement: -88.96 becomes 890 tenths
    // and prints as -89 with a bare point, 0.5 prints without its zero, and -0.04 loses its sign.
    const long long tenths = std::llround(std::fabs(v) * 10.0);
    const long long whole = tenths / 10;
    const long long digit = tenths % 10;
    QString text = negative && tenths != 0 ? QStringLiteral("-") : QString();
    if (whole != 0) {
        text += QString::number(whole);
    }
    text += DecimalDelim();
    if (digit != 0) {
        text += QString::number(digit);
    }
    return text;
}

int32_t intOf(const VVariant& v) {
    return v.isNumeric() ? static_cast<int32_t>(v.toDouble()) : 0;
}

}  // namespace

void CreateRadials(const VVariant& defaultWire, int32_t& newCount, int32_t& firstNew,
                   bool& cancel) {
    Description& d = curDesc();
    newCount = 0;
    firstNew = 0;
    // Set at the start so that each early return reports a cancel; only a finished insertion
    // clears it.
    cancel = true;
    const int W = d.DescRecord.NWires;
    if (W < 1) {
        return;
    }
    int32_t def = W;
    if (defaultWire.isNumeric()) {
        def = std::clamp(static_cast<int32_t>(defaultWire.toDouble()), 1, W);
    }
    InputsRequest req;
    req.title = QStringLiteral("Create Radials");
    req.helpContext = 127;
    req.prompt = QStringLiteral(
                     "Radials will be copies of the prototype wire or group of wires. If a group "
                     "is specified, wires must be connected, end 2 of each wire connected to end 1 "
                     "of next higher numbered wire.") +
                 QLatin1Char('\n') +
                 QStringLiteral("Radial center will be at end 1 of first wire in group.");
    req.fields = {
        {QStringLiteral("First wire in prototype group"),
         VVariant(def),
         QualBoundCode::Positive,
         QualDataType::Int32,
         {},
         {}},
        {QStringLiteral("Last wire in prototype group"),
         VVariant(def),
         QualBoundCode::Positive,
         QualDataType::Int32,
         {},
         {}},
        {QStringLiteral("Total number of radials"),
         VVariant(int32_t(4)),
         QualBoundCode::AtLeast,
         QualDataType::Int32,
         VVariant(int32_t(2)),
         {}},
    };
    int32_t first = 0;
    int32_t last = 0;
    int32_t total = 0;
    for (;;) {
        if (!geomHost().GetInputs(req)) {
            return;
        }
        first = intOf(req.fields[0].value);
        last = intOf(req.fields[1].value);
        total = intOf(req.fields[2].value);
        if (total < 2) {
            showRadialsError(QStringLiteral("Total number of radials: Value must be ") +
                             BoundRuleText(QualBoundCode::AtLeast, VVariant(int32_t(2))) +
                             QLatin1Char('.'));
            continue;
        }
        bool ok = false;
        GeomCheckFirstLast(first, last, W, ok, true);
        if (!ok) {
            continue;
        }
        bool chained = true;
        for (int i = first; i <= last - 1; ++i) {
            if (!chainJoined(d, i)) {
                chained = false;
                break;
            }
        }
        if (!chained) {
            showRadialsError(
                QStringLiteral("Prototype wires must be connected, end 2 - end 1, "
                               "lowest numbered wire to highest"));
            continue;
        }
        const float len = d.WireLength(first);
        const float dz = d.WireEnds(3, 2, first) - d.WireEnds(3, 1, first);
        // The copies are spread by turning horizontal directions, and a vertical first wire has
        // none. A wire 10 long that rises 9.9995 leaves 0.00005 and is refused; the negated length
        // test also stops a zero length before it is used as a divisor.
        if (!(len > 0) || 1.0f - std::fabs(dz / len) < 0.0001f) {
            showRadialsError(QStringLiteral("First prototype wire cannot be vertical."));
            continue;
        }
        break;
    }
    wiresWindow().MarkChangedByLetter(QStringLiteral("G"));
    // The prototype itself is the first radial. For wires 3 to 4 and four radials, m = 2 and k =
    // 3, so six wires go in from number 5.
    const int m = last - first + 1;
    const int k = total - 1;
    newCount = m * k;
    firstNew = last + 1;
    InsertKindRows(d, QStringLiteral("G"), W, newCount, firstNew);
    const float step = static_cast<float>(6.283185307179586 / total);
    const float cx = d.WireEnds(1, 1, first);
    const float cy = d.WireEnds(2, 1, first);
    const float cz = d.WireEnds(3, 1, first);
    const float tol = TrigSnapTol();
    for (int w = first; w <= last; ++w) {
        const float dx = d.WireEnds(1, 2, w) - cx;
        const float dy = d.WireEnds(2, 2, w) - cy;
        // Each end 2 is held as a radius and an angle about the common centre, not about its own
        // wire's start, so a bent chain keeps its shape in plan.
        const float r = std::sqrt(dx * dx + dy * dy);
        const float a0 =
            static_cast<float>(CplxToPolarSng(CplxSng{dx, dy}).ang * 6.28318530717958 / 360.0);
        for (int h = 1; h <= k; ++h) {
            const int u = w + h * m;
            const float angle = step * static_cast<float>(h) + a0;
            d.WireEnds(1, 2, u) = cx + SnapCosSng(angle, tol) * r;
            d.WireEnds(2, 2, u) = cy + SnapSinSng(angle, tol) * r;
            d.WireEnds(3, 2, u) = d.WireEnds(3, 2, w);
            // End 1 is taken from end 2 of the preceding copy, so the joints coincide exactly.
            // This needs w to run upwards, because wire u - 1 was filled in the previous pass of
            // the outer loop.
            for (int a = 1; a <= 3; ++a) {
                d.WireEnds(a, 1, u) = w == first ? (a == 1   ? cx
                                                    : a == 2 ? cy
                                                             : cz)
                                                 : d.WireEnds(a, 2, u - 1);
            }
            int failed = 0;
            SetNewWireAttrs(u, d, w, 0.001f, 1, true, failed);
        }
    }
    cancel = newCount == 0;
}

void RotateWireEnd(int32_t wire, int32_t end, float angleDeg, int32_t mode, float& x, float& y,
                   float& z, bool& failed) {
    const Description& d = curDesc();
    failed = false;
    const int other = end == 1 ? 2 : 1;
    const float px = d.WireEnds(1, end, wire);
    const float py = d.WireEnds(2, end, wire);
    const float pz = d.WireEnds(3, end, wire);
    const float ox = d.WireEnds(1, other, wire);
    const float oy = d.WireEnds(2, other, wire);
    const float oz = d.WireEnds(3, other, wire);
    const float dx = px - ox;
    const float dy = py - oy;
    const float c = static_cast<float>(angleDeg * kDegToRad);
    const float tol = TrigSnapTol();
    const float cs = SnapCosSng(c, tol);
    const float sn = SnapSinSng(c, tol);
    if (mode == 2) {
        x = ox + dx * cs - dy * sn;
        y = oy + dy * cs + dx * sn;
        z = pz;
        return;
    }
    const float len = d.WireLength(wire);
    const float dz = pz - oz;
    // Rounding can make the difference slightly negative for a nearly vertical wire; the clamp
    // keeps the root real.
    const float h = std::sqrt(std::max(0.0f, len * len - dz * dz));
    float e = 0;
    if (std::fabs(h) >= 0.0001f) {
        e = std::atan(dz / h);
    } else {
        e = dz >= 0 ? 1.5707964f : -1.5707964f;
    }
    const float horiz = std::sqrt(dx * dx + dy * dy);
    // The limits are about 89.5 degrees for the present elevation and 89 degrees for the new one,
    // up or down. Nearer the vertical, the division by horiz below would rest on a vanishing
    // horizontal length.
    if (std::fabs(e) > 1.5620697f || std::fabs(e + c) > 1.553343f || !(horiz > 0)) {
        failed = true;
        const QStringList parts = SplitAtPlaceholders(MessageText(506));
        const QString deg = oneDecimalText(static_cast<double>(e) * 57.29577951308232);
        QString text =
            parts.value(0) + QString::number(wire) + parts.value(1) + deg + parts.value(2);
        MsgBox(text, mb::OKOnly | mb::Exclamation, QStringLiteral("Wire Rotation"));
        return;
    }
    // This is the new horizontal reach over the old one; scaling dx and dy alike keeps the
    // azimuth. A level wire 10 long raised by 30 degrees gets f = 0.866, so its end lands 8.66 out
    // and 5 up.
    const float f = cs - dz * sn / horiz;
    x = ox + dx * f;
    y = oy + dy * f;
    z = oz + (dz * cs + h * sn);
}

/*
 * Moves the near-field set-up between the shared state, a working copy and nine dialog texts. Data
 * goes from NFEditFromSetup to NFBoxTexts, and back through NFReadBoxes to NFEditStore, the one
 * function here that writes the shared state. The working copy keeps lengths in the stored unit
 * and directions as azimuths, so lenFactor and the bearing option matter only where texts are made
 * or read. The coords letter decides what a grid column means and must be right before either
 * step.
 */
#include "results/nfsetupedit.h"

#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/vbconv.h"
#include "state/nearfieldsetup.h"

#include <cmath>

namespace {

bool isLength(const NFEditState& s, int c) {
    return s.coords != QLatin1String("S") || c == 1;
}

// Azimuth 30 gives 60, and 120 gives -30, wrapped to 330. The same formula turns a bearing back
// into an azimuth. Only one turn is added, so inputs should lie between -270 and 450.
float bearingOf(float az) {
    float b = 90.0f - az;
    return b < 0.0f ? b + 360.0f : b;
}

}  // namespace

// Cells outside the stored arrays become 0, and field or coordinate letters other than "H" and "S"
// fall back to "E" and "C", so the copy is complete even before a set-up exists.
NFEditState NFEditFromSetup() {
    const NearFieldState& nf = nearFieldState();
    NFEditState s;
    for (int c = 1; c <= 3; ++c) {
        for (int r = 1; r <= 3; ++r) {
            s.grid(c, r) = nf.NFRange.inBounds(c, r) ? nf.NFRange(c, r) : 0.0f;
            s.line(c, r) = nf.NFLineRange.inBounds(c, r) ? nf.NFLineRange(c, r) : 0.0f;
        }
    }
    s.gridField =
        nf.setup.GridFieldKind == QLatin1String("H") ? QStringLiteral("H") : QStringLiteral("E");
    s.coords =
        nf.setup.GridCoordLetter == QLatin1String("S") ? QStringLiteral("S") : QStringLiteral("C");
    s.lineField =
        nf.setup.LineFieldKind == QLatin1String("H") ? QStringLiteral("H") : QStringLiteral("E");
    s.linePoints = nf.setup.LinePointCount;
    s.lineMode = nf.setup.ModeLetter == QLatin1String("L");
    return s;
}

void NFEditStore(const NFEditState& s) {
    NearFieldState& nf = nearFieldState();
    if (!nf.NFRange.isAllocated()) {
        nf.NFRange.ReDim(1, 3, 1, 3);
    }
    if (!nf.NFLineRange.isAllocated()) {
        nf.NFLineRange.ReDim(1, 3, 1, 3);
    }
    if (s.lineMode) {
        for (int c = 1; c <= 3; ++c) {
            for (int r = 1; r <= 3; ++r) {
                nf.NFLineRange(c, r) = s.line(c, r);
            }
        }
        nf.setup.LinePointCount = s.linePoints;
        nf.setup.LineFieldKind = s.lineField;
        nf.setup.ModeLetter = QStringLiteral("L");
        return;
    }
    for (int c = 1; c <= 3; ++c) {
        for (int r = 1; r <= 3; ++r) {
            nf.NFRange(c, r) = s.grid(c, r);
        }
    }
    nf.setup.GridCoordLetter = s.coords;
    nf.setup.GridFieldKind = s.gridField;
    // In ModeLetter "S" marks the grid as the active part, whatever its coordinates; spherical is
    // the "S" of GridCoordLetter.
    nf.setup.ModeLetter = QStringLiteral("S");
}

QStringList NFColumnHeads(const NFEditState& s, bool bearing, const QString& unit) {
    const QString u = QStringLiteral(" (") + unit + QLatin1Char(')');
    if (!s.lineMode && s.coords == QLatin1String("S")) {
        return {QStringLiteral("Dist") + u, QStringLiteral("Zen Ang (deg)"),
                bearing ? QStringLiteral("Az Bear (deg)") : QStringLiteral("Az Ang (deg)")};
    }
    return {QStringLiteral("X") + u, QStringLiteral("Y") + u, QStringLiteral("Z") + u};
}

QStringList NFBoxTexts(const NFEditState& s, bool bearing, float lenFactor) {
    QStringList boxes;
    for (int c = 1; c <= 3; ++c) {
        for (int r = 1; r <= 3; ++r) {
            if (s.lineMode) {
                boxes << (r == 3 ? QString() : FormatSigDigits(s.line(c, r) * lenFactor, 6, false));
                continue;
            }
            float v = s.grid(c, r);
            if (isLength(s, c)) {
                v *= lenFactor;
            } else if (c == 3 && bearing) {
                // The azimuth is shown as a bearing, its step turning the other way.
                v = r == 3 ? -v : bearingOf(v);
            }
            boxes << FormatSigDigits(v, 6, false);
        }
    }
    return boxes;
}

bool NFReadBoxes(const QStringList& boxes, const QString& linePoints, bool bearing, float lenFactor,
                 NFEditState& s) {
    if (boxes.size() < 9 || lenFactor == 0.0f) {
        return false;
    }
    // All boxes are parsed into v before s is touched, so a bad box late in the list cannot leave
    // s half changed.
    double v[4][4] = {};
    for (int c = 1; c <= 3; ++c) {
        for (int r = 1; r <= 3; ++r) {
            if (s.lineMode && r == 3) {
                continue;
            }
            double x = 0;
            const QString t = boxes[3 * (c - 1) + r - 1].trimmed();
            if (!ParseLocalNumber(t, x) || !std::isfinite(x) || std::fabs(x) > 3.4e38) {
                return false;
            }
            v[c][r] = x;
        }
    }
    if (s.lineMode) {
        for (int c = 1; c <= 3; ++c) {
            for (int r = 1; r <= 2; ++r) {
                s.line(c, r) = static_cast<float>(v[c][r] / lenFactor);
            }
        }
        // A point count that cannot be read keeps the old one and does not fail the call. The 2e9
        // limit keeps the result within 32 bits.
        double n = 0;
        if (ParseLocalNumber(linePoints.trimmed(), n) && std::fabs(n) < 2e9) {
            s.linePoints = CLng(n);
        }
        return true;
    }
    for (int c = 1; c <= 3; ++c) {
        for (int r = 1; r <= 3; ++r) {
            float x = static_cast<float>(v[c][r]);
            if (isLength(s, c)) {
                x = static_cast<float>(v[c][r] / lenFactor);
            } else if (c == 3 && bearing) {
                x = r == 3 ? -x : Angle0To360(bearingOf(x));
            }
            s.grid(c, r) = x;
        }
    }
    // Keeps stop at or above start after any bearing conversion: 350 to 10 becomes 350 to 370.
    // Bearings 30 to 60 in steps of 10 become azimuths 60 to 390 with step -10.
    if (s.coords == QLatin1String("S") && s.grid(3, 2) < s.grid(3, 1)) {
        s.grid(3, 2) += 360.0f;
    }
    return true;
}

void NFConvertGrid(NFEditState& s, bool toSpherical) {
    for (int r = 1; r <= 3; ++r) {
        // The row is copied first because the results are written over the same three cells.
        float a = s.grid(1, r);
        float b = s.grid(2, r);
        float c = s.grid(3, r);
        if (toSpherical) {
            float dist = 0, zen = 0, az = 0;
            ConvertRectSpherical(a, b, c, dist, zen, az, true);
            s.grid(1, r) = dist;
            s.grid(2, r) = zen;
            s.grid(3, r) = az;
        } else {
            float x = 0, y = 0, z = 0;
            ConvertRectSpherical(x, y, z, a, b, c, false);
            s.grid(1, r) = x;
            s.grid(2, r) = y;
            s.grid(3, r) = z;
        }
    }
    s.coords = toSpherical ? QStringLiteral("S") : QStringLiteral("C");
}

int32_t NFEditGridPoints(const NFEditState& s, int32_t limit) {
    int64_t total = 1;
    for (int c = 1; c <= 3; ++c) {
        const float start = s.grid(c, 1);
        const float stop = s.grid(c, 2);
        const float step = s.grid(c, 3);
        int64_t count = 1;
        if (std::fabs(step) >= 1e-30f) {
            // Azimuths 60 to 390 with step -10 give -33; adding 36 makes 3, hence 4 points. A zero
            // step skips this and counts as one point.
            double f = (static_cast<double>(stop) - start) / step;
            // A reversed azimuth range of a spherical grid runs the way round through 360.
            if (f < 0.0 && s.coords == QLatin1String("S") && c == 3) {
                f += 360.0 / std::fabs(step);
            }
            const double rounded = roundHalfEven(f + 1.0);
            // Capping at limit + 1 before the cast keeps a tiny step from overflowing the integer,
            // and still makes the total exceed the limit. A negative range counts as one point.
            count = rounded > static_cast<double>(limit)
                        ? static_cast<int64_t>(limit) + 1
                        : std::max<int64_t>(static_cast<int64_t>(rounded), 1);
        }
        total *= count;
        if (total > limit) {
            return -1;
        }
    }
    return static_cast<int32_t>(total);
}

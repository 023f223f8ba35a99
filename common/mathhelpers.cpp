/*
 * Angle, impedance, text and grid helpers built on the numeric groundwork of helperlib. Angles
 * pass through Angle0To360 or a reduction of their own before they are converted, and the
 * reflection functions all work from a resistance, a reactance and a reference impedance. Shared
 * state is limited to the bearing display source, which setBearingDisplaySource must install
 * before AzToBearing can see the display as on, and the random generator. Invalid arguments raise
 * an error in some functions and give a fallback value in others.
 */
#include "common/mathhelpers.h"

#include "common/numformat.h"
#include "common/qualdata.h"
#include "common/vbconv.h"
#include "common/vberror.h"

#include <cmath>
#include <random>
#include <utility>

namespace {

constexpr float kTrigTolerance = 0.0001f;

// A function-local static is built on first use, so the source can be set or read during start-up
// whatever the order of the globals. The reference lets the setter assign to it.
std::function<bool()>& bearingSource() {
    static std::function<bool()> source;
    return source;
}

bool bearingDisplayOn() {
    return bearingSource() ? bearingSource()() : false;
}

}  // namespace

// The result lies in (-180, 180]: 190 becomes -170, and -180 becomes 180.
float NormalizeAngle(float angle) {
    const float a = Angle0To360(angle);
    return a > 180.0f ? a - 360.0f : a;
}

void setBearingDisplaySource(std::function<bool()> source) {
    bearingSource() = std::move(source);
}

float AzToBearing(float az, bool onlyWhenBearingOn, bool wrap) {
    if (!onlyWhenBearingOn || bearingDisplayOn()) {
        // An azimuth of 120 gives -30 and then a bearing of 330. One turn at most is added, so
        // azimuths are expected to be within a turn already; wrap affects only the unconverted
        // case.
        float b = 90.0f - az;
        if (b < 0.0f) {
            b += 360.0f;
        }
        return b;
    }
    return wrap ? Angle0To360(az) : az;
}

// Indices start at 1: angle 90 with step 5 gives 90 / 5 + 1 = 19. For type E with bearing, angle
// 30 first becomes 60 and gives 13, whatever the display source says. step must not be 0.
int32_t AngleToIndex(const QString& plotType, float step, float angle, bool bearing) {
    const float a = (plotType.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0 && bearing)
                        ? AzToBearing(angle, false, false)
                        : Angle0To360(angle);
    return CLng(static_cast<double>(a) / static_cast<double>(step) + 1.0);
}

double CosDeg(double angle) {
    if (!std::isfinite(angle)) {
        raiseError(vberr::InvalidCall);
    }
    double a = std::fmod(angle, 360.0);
    if (a > 180.0) {
        a -= 360.0;
    } else if (a <= -180.0) {
        a += 360.0;
    }
    // Only the zeros are snapped: 270 degrees was reduced to -90 and gives exactly 0 instead of a
    // rounding residue.
    if (std::fabs(std::fabs(a) - 90.0) <= 0.0001) {
        return 0.0;
    }
    return std::cos(a * kDegToRad);
}

void PolarAngleDeg(double x, double y, double& r, double& angle) {
    r = std::sqrt(x * x + y * y);
    if (r == 0.0) {
        angle = 0.0;
    } else if (std::fabs(x + r) < 1e-6) {
        angle = 180.0;
    } else {
        angle = 2.0 * std::atan(y / (x + r)) / kDegToRad;
    }
    // Snaps results within 0.0001 degrees of an axis onto it. The last case folds -180 into 180,
    // so -179.99995 comes out as 180.
    if (std::fabs(angle) < 0.0001) {
        angle = 0.0;
    } else if (std::fabs(angle - 90.0) < 0.0001) {
        angle = 90.0;
    } else if (std::fabs(angle + 90.0) < 0.0001) {
        angle = -90.0;
    } else if (std::fabs(std::fabs(angle) - 180.0) < 0.0001) {
        angle = 180.0;
    }
}

// toSpherical decides which three references are read and which three are written; the input side
// stays unchanged. Zenith and azimuth are in degrees.
void ConvertRectSpherical(float& x, float& y, float& z, float& r, float& zenith, float& azimuth,
                          bool toSpherical) {
    if (toSpherical) {
        const double dx = SngToDbl(x);
        const double dy = SngToDbl(y);
        const double dz = SngToDbl(z);
        double ignored = 0.0;
        double zen = 0.0;
        double az = 0.0;
        // Takes z as the abscissa and the horizontal distance as the ordinate, which yields a
        // zenith from 0 to 180: the point (0, 0, -1) gives 180, with azimuth 0.
        PolarAngleDeg(dz, std::sqrt(dx * dx + dy * dy), ignored, zen);
        PolarAngleDeg(dx, dy, ignored, az);
        r = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
        zenith = static_cast<float>(zen);
        azimuth = static_cast<float>(az);
        return;
    }
    const double dr = SngToDbl(r);
    const double zen = SngToDbl(zenith);
    // The azimuth becomes radians for SnapCos and SnapSin, while the zenith stays in degrees for
    // CosDeg.
    const double az = SngToDbl(azimuth) * kDegToRad;
    const double s = dr * std::sin(zen * kDegToRad);
    double vx = s * SnapCos(az, kTrigTolerance);
    double vy = s * SnapSin(az, kTrigTolerance);
    double vz = dr * CosDeg(zen);
    // The sine of the zenith is not snapped, so a zenith of 180 leaves a tiny horizontal residue.
    // The limit scales with r, so short vectors keep their real components.
    const double tiny = std::fabs(dr) * 1e-6;
    for (double* v : {&vx, &vy, &vz}) {
        if (std::fabs(*v) < tiny) {
            *v = 0.0;
        }
    }
    x = static_cast<float>(vx);
    y = static_cast<float>(vy);
    z = static_cast<float>(vz);
}

float VecLength(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

// A ratio of 3 gives 2 / 4 = 0.5.
float SwrToRho(float swr) {
    if (swr + 1.0f == 0.0f) {
        raiseError(vberr::DivisionByZero);
    }
    return (swr - 1.0f) / (swr + 1.0f);
}

// The loss is a positive number of dB: 20 dB gives 10 to the power -1, or 0.1.
float RetLossToRho(float dB) {
    return static_cast<float>(std::pow(10.0, -0.05 * dB));
}

float SwrFromZ(float r, float x, float z0) {
    if (std::fabs(r) <= 1e-12f || std::fabs(z0) <= 1e-12f) {
        return 1e6f;
    }
    const double R = r;
    const double X = x;
    const double Z = z0;
    // The ratio s satisfies s + 1/s = g, and the larger root is returned. For r = 100, x = 0, z0 =
    // 50, g is 2.5, the square root 1.5 and the result 2.
    const double g = (R * R + Z * Z + X * X) / R / Z;
    // A matched load has g = 2, where rounding could push g * g - 4 below 0; the max keeps the
    // root from becoming NaN.
    return static_cast<float>((g + std::sqrt(std::max(g * g - 4.0, 0.0))) / 2.0);
}

CplxSng ReflCoef(float r, float x, float z0) {
    const double R = r;
    const double X = x;
    const double Z = z0;
    double d = (R + Z) * (R + Z) + X * X;
    if (std::fabs(d) < 1e-12) {
        d = d < 0 ? -1e-12 : 1e-12;
    }
    // This is (z - z0) / (z + z0) with the denominator made real: 100 ohms against 50 gives 7500 /
    // 22500, about 0.333, and no imaginary part.
    return {static_cast<float>((R * R - Z * Z + X * X) / d), static_cast<float>(2.0 * X * Z / d)};
}

float ReflCoefMag(float r, float x, float z0) {
    const CplxSng c = ReflCoef(r, x, z0);
    return std::hypot(c.re, c.im);
}

float ReturnLossDb(float r, float x, float z0) {
    const float m = ReflCoefMag(r, x, z0);
    // The cap continues the formula, as a magnitude of 1e-12 is 240 dB, and keeps a perfect match
    // from raising an error in Log10.
    return m <= 1e-12f ? 240.0f : -20.0f * Log10(m);
}

CplxSng ReflCoefOfZ(float z0, CplxSng z) {
    // An impedance this large counts as an open circuit, which reflects everything in phase.
    if (std::fabs(z.re) >= 1e10f || std::fabs(z.im) >= 1e10f) {
        return {1.0f, 0.0f};
    }
    const double R = z.re;
    const double X = z.im;
    const double Z = std::max(static_cast<double>(z0), 1e-10);
    const double d = (R + Z) * (R + Z) + X * X;
    return {static_cast<float>((R * R - Z * Z + X * X) / d), static_cast<float>(2.0 * X * Z / d)};
}

float Log10(float x) {
    // Written as a negation so that NaN raises the error too.
    if (!(x > 0.0f)) {
        raiseError(vberr::InvalidCall);
    }
    return static_cast<float>(std::log(static_cast<double>(x)) / Ln10);
}

bool AnyBitsSet(int32_t value, int32_t mask) {
    return (value & mask) != 0;
}

void ToggleBit(int32_t& flags, int32_t bit) {
    // Checked here because the bit functions shift by this number without a check of their own.
    if (bit < 0 || bit > 31) {
        raiseError(vberr::InvalidCall);
    }
    SetBitTo(!BitIsSet(flags, bit), flags, bit);
}

void SwapVariants(VVariant& a, VVariant& b) {
    std::swap(a, b);
}

bool IsNumber(const VVariant& v) {
    if (v.isEmpty() || v.isNull()) {
        return false;
    }
    if (v.isText()) {
        double d = 0.0;
        return ParseLocalNumber(v.toText(), d);
    }
    return v.isNumeric();
}

// Text that does not convert gives 0, so callers cannot tell it from a real zero; TextToInt does
// the same.
float TextToSingle(const QString& text) {
    const QualDataResult q = QualData(VVariant(text), QualDataType::Single, QualBoundCode::None);
    return q.ok ? static_cast<float>(q.result.toDouble()) : 0.0f;
}

int32_t TextToInt(const QString& text) {
    const QualDataResult q = QualData(VVariant(text), QualDataType::Int32, QualBoundCode::None);
    return q.ok ? static_cast<int32_t>(q.result.toDouble()) : 0;
}

// A text already as long as width is returned whole, not cut, here and in AlignLeft.
QString AlignRight(const QString& text, int32_t width) {
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

QString AlignLeft(const QString& text, int32_t width) {
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

QString ShortenPathToWidth(const QString& path, int32_t width,
                           const std::function<double(const QString&)>& textWidth, int32_t margin) {
    const QString full = path.trimmed();
    if (full.isEmpty()) {
        return QString();
    }
    auto fits = [&](const QString& t) {
        return std::round(textWidth(t)) <= static_cast<double>(width - margin);
    };
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    const QString name = slash >= 0 ? full.mid(slash + 1) : full;

    // Tails are measured from the right end, so failing tells how much of the path fits. With one
    // unit per character, width 15 and margin 0, "C:/data/plots/run1.txt" first fails at 16 and
    // ends as "C:/. . run1.txt".
    qsizetype failing = 0;  // length of the shortest tail that does not fit
    for (qsizetype k = 1; k <= full.size(); ++k) {
        if (!fits(full.right(k))) {
            failing = k;
            break;
        }
    }
    if (failing == 0) {
        return full;
    }
    // Not even the file name fits, so its end is cut off.
    if (failing <= name.size()) {
        qsizetype n = 0;
        while (n < name.size() && fits(name.left(n + 1))) {
            ++n;
        }
        return name.left(n);
    }
    // The name fits but not with its slash, which leaves no room for the dots either.
    if (failing == name.size() + 1) {
        return name;
    }
    const QString m = QStringLiteral(". . ") + name;
    if (!fits(m)) {
        return name;
    }
    // Fills the room left before the dots with as much of the path's start as fits.
    qsizetype n = 0;
    while (n < full.size() && fits(full.left(n + 1) + m)) {
        ++n;
    }
    return full.left(n) + m;
}

int32_t RandomLong(bool fullRange, int32_t lo, int32_t hi) {
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    if (fullRange) {
        lo = -2147483647;
        hi = 2147483647;
    }
    // r is below 1 and the range is widened by 1, so hi is as likely as the rest: for 1 to 6, r =
    // 0.5 gives floor(1 + 3) = 4. The clamp bounds are sorted because lo may exceed hi.
    const double r = uniform(generator);
    const double v = std::floor(static_cast<double>(lo) +
                                (static_cast<double>(hi) - static_cast<double>(lo) + 1.0) * r);
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(std::min(lo, hi)),
                                           static_cast<double>(std::max(lo, hi))));
}

// For a difference of two clock times: -5 gains a day and becomes 86395, while -0.05 counts as
// jitter and becomes 0.
float WrapMidnight(float seconds) {
    if (seconds < -0.1f) {
        return seconds + 86400.0f;
    }
    if (seconds <= 0.0f) {
        return 0.0f;
    }
    return seconds;
}

void FillGridRowBuf(GridRowBuffer& buffer, const VVariant& startLocation, bool readPriorRows,
                    int32_t& row, int32_t lastRow, int32_t lastColumn,
                    const std::function<VVariant(int32_t row, int32_t column)>& cell) {
    if (lastColumn < 0 || buffer.columnCount() < lastColumn + 1) {
        return;
    }
    if (IsNumber(startLocation)) {
        double start = 0.0;
        if (startLocation.isText()) {
            ParseLocalNumber(startLocation.toText(), start);
        } else {
            start = startLocation.toDouble();
        }
        // The start row itself is not delivered again: from 10 the reading begins at 11, or at 9
        // for prior rows. Without a numeric start it begins at the first or last row.
        row = CLng(start) + (readPriorRows ? -1 : 1);
    } else {
        row = readPriorRows ? lastRow : 0;
    }
    int32_t filled = 0;
    // Stops at the requested count or the edge of the grid. Prior rows are stored in descending
    // order, so buffer row 0 is the one nearest the start, and row is left at the next unread one.
    for (int32_t i = 0; i < buffer.requestedRows() && row >= 0 && row <= lastRow; ++i) {
        for (int32_t j = 0; j <= lastColumn; ++j) {
            buffer.setValue(i, j, cell(row, j));
        }
        // The bookmark is the row number, the form in which startLocation is understood above.
        buffer.setBookmark(i, VVariant(row));
        row += readPriorRows ? -1 : 1;
        ++filled;
    }
    buffer.setRowsReturned(filled);
}

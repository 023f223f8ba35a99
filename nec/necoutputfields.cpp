// The field sections of the engine listing: far-field pattern or ground-wave fields with the
// input power and the average gain, or the near fields on a grid or along one line.

#include "common/numformat.h"
#include "model/description.h"
#include "model/qxwf27lib.h"
#include "nec/necoutputjob.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace {

// Divides a peak field amplitude down to its RMS value; the tables below store fields that way.
constexpr float kRootTwo = 1.414214f;
constexpr float kFreeSpaceImpedance = 376.7303f;

// A printed -999.99 becomes -99.99. NaN would fail both comparisons and pass through, so callers
// convert with sng first, which turns it into 0.
float ClampDb(float v) {
    return v > 99.99f ? 99.99f : (v < -99.99f ? -99.99f : v);
}

// The power a plane wave of the description's amplitude brings through a square wavelength.
float planeWaveRefPower(const Description& d) {
    // Wavelength times amplitude is the voltage across one wavelength, and its square over the
    // impedance is a power. The ratio adds a second component: with wavelength 2, amplitude 1 and
    // ratio 0 the result is 4 / 376.73, about 0.0106, and a ratio of 1 doubles it.
    const float a = d.Wavelength * d.PlaneWave(6);
    const float ratio = d.PlaneWave(5);
    return a * a * (ratio * ratio + 1.0f) / kFreeSpaceImpedance;
}

// A listing value for a 32-bit table; extremes stay finite.
float sng(double v) {
    // std::clamp hands NaN back unchanged because its comparisons are false, so NaN needs its own
    // test.
    if (std::isnan(v)) {
        return 0.0f;
    }
    // The clamp is done in double, before the cast, because converting a double outside the float
    // range is undefined behaviour.
    return static_cast<float>(
        std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

}  // namespace

// Reads the listing in order: input power, section heading, rows cut by cut, then the average gain
// for a 3D pattern. An early end of the listing returns EndOfFile, while a table that cannot hold
// the request throws DamagedListing before anything is read.
int32_t NecOutputReader::readFarField() {
    const Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    const CalcSettingsRecord& s = calcResults().CalcSettings;
    const bool groundWave = rec.GndWaveDist != 0.0f;
    const int32_t P = s.FFPointsPerCut;
    const int32_t C = s.FFColumnCount;
    const int32_t K = s.FFCutCount;
    // The table is sized by the run settings; a request that does not fit them would write past
    // its bounds.
    if (pointsPerCut < 1 || cutCount < 1 || P < pointsPerCut || K < cutCount ||
        C < (groundWave ? 9 : 20)) {
        throw DamagedListing(QStringLiteral("Far-field table of ") + QString::number(P) +
                             QStringLiteral(" points, ") + QString::number(C) +
                             QStringLiteral(" columns and ") + QString::number(K) +
                             QStringLiteral(" cuts too small for the pattern asked for"));
    }
    VArray<float, 3>& ff = out.RawFarField;
    // Indexes are point, column, cut. Points start at 1, which leaves row 0 free for the point
    // count, and the upper bounds are inclusive, so C = 20 is enough for column 20.
    ff.ReDim(0, P, 0, C, 1, K);

    QString line;
    float inputPower = 0;
    if (planeWave) {
        // With plane-wave excitation the reference power is computed, and no INPUT POWER line is
        // looked for.
        inputPower = planeWaveRefPower(d);
    } else {
        if (!findLine(QStringLiteral("INPUT POWER"), Qt::CaseSensitive, line)) {
            return necout::EndOfFile;
        }
        inputPower = ValueAfterEquals(line);
    }

    const QString heading = groundWave ? QStringLiteral("RADIATED FIELDS NEAR GROUND")
                                       : QStringLiteral("RADIATION PATTERNS");
    if (!findLine(heading, Qt::CaseSensitive, line)) {
        return necout::EndOfFile;
    }
    // Skips the column titles up to the first line that starts with a number. That line is already
    // the first data row and stays split in f, which is why the loops below must not read another
    // line for it.
    for (;;) {
        line = ReadOutLine(false);
        if (endFlag) {
            return necout::EndOfFile;
        }
        splitPlain(line);
        if (count >= 1 && IsNumberText(f[1])) {
            break;
        }
    }

    const bool azimuth = patternLayout().PlotTypeLetter == QLatin1String("A");
    const float height = rec.PlotAngle;  // the RP card's z of a ground-wave request
    // Slant distance from the origin to the observation point: 400 along the ground and a height
    // of 300 give 500.
    const float distance = sng(std::sqrt(static_cast<double>(rec.GndWaveDist) * rec.GndWaveDist +
                                         static_cast<double>(height) * height));
    QXWf27Lib& lib = qxwf27Lib();
    // Stores the number of points asked for, which can be smaller than the P rows the table has
    // room for.
    ff(0, 0, 1) = static_cast<float>(pointsPerCut);
    bool first = true;
    for (int32_t i = 1; i <= cutCount; ++i) {
        for (int32_t j = 1; j <= pointsPerCut; ++j) {
            if (!first) {
                line = ReadOutLine(true);
                // A row that is not there would repeat the fields of the last one.
                if (endFlag) {
                    return necout::EndOfFile;
                }
                splitPlain(line);
            }
            first = false;
            if (groundWave) {
                needFields(9, "RADIATED FIELDS NEAR GROUND");
                std::array<float, 3> g{};
                // The library gets the field magnitudes as printed, before the division by root
                // two that applies to the stored columns. Its three results go into columns 1 to 3
                // in reverse order.
                lib.FORVHTdBi(sng(lead(4)), sng(lead(6)), sng(lead(8)), inputPower, distance, 1, g);
                ff(j, 0, i) = sng(lead(2));
                ff(j, 1, i) = g[2];
                ff(j, 2, i) = g[1];
                ff(j, 3, i) = g[0];
                ff(j, 4, i) = sng(lead(6)) / kRootTwo;
                ff(j, 5, i) = sng(lead(4)) / kRootTwo;
                ff(j, 6, i) = sng(lead(8)) / kRootTwo;
                ff(j, 7, i) = sng(lead(7));
                ff(j, 8, i) = sng(lead(5));
                ff(j, 9, i) = sng(lead(9));
                continue;
            }
            // A linear field may be printed without its sense text.
            if (count == 11 && IsNumberText(f[8])) {
                // Copies from the top down so that no field is overwritten before it has moved;
                // counting upwards would spread field 8 over all the later ones. Afterwards the
                // row has the same 12 positions as one with its sense text.
                for (int k = 11; k >= 8; --k) {
                    f[static_cast<std::size_t>(k) + 1] = f[static_cast<std::size_t>(k)];
                }
                f[8] = QStringLiteral("LINEAR");
                count = 12;
            }
            needFields(12, "RADIATION PATTERNS");
            // An elevation cut stores the angle above the horizon, so a printed theta of 60
            // becomes 30.
            ff(j, 0, i) = azimuth ? sng(lead(2)) : sng(90.0 - lead(1));
            ff(j, 1, i) = ClampDb(sng(lead(5)));
            ff(j, 2, i) = ClampDb(sng(lead(4)));
            ff(j, 3, i) = ClampDb(sng(lead(3)));
            ff(j, 4, i) = sng(lead(12));
            ff(j, 5, i) = sng(lead(10));
            std::array<float, 10> v{};
            // The argument order is both magnitudes (fields 9 and 11), then both phases (10 and
            // 12), not the order of the printed columns.
            lib.FORQXCalc4Derived(sng(lead(9)), sng(lead(11)), sng(lead(10)), sng(lead(12)),
                                  inputPower, v);
            // Entry k is the table column for v[k], so v[2] goes to column 15 and v[7] to column
            // 19. These ten columns and the ones assigned directly fill 0 to 20 without overlap; a
            // change here must keep that.
            static constexpr int kDerivedColumns[10] = {6, 7, 15, 16, 8, 9, 17, 19, 18, 20};
            for (int k = 0; k < 10; ++k) {
                ff(j, kDerivedColumns[k], i) = v[static_cast<std::size_t>(k)];
            }
            ff(j, 10, i) = sng(lead(7));
            if (f[8] == QLatin1String("LINEAR")) {
                ff(j, 11, i) = 1;
            } else if (f[8] == QLatin1String("RIGHT")) {
                ff(j, 11, i) = 2;
            } else if (f[8] == QLatin1String("LEFT")) {
                ff(j, 11, i) = 3;
            }
            ff(j, 12, i) = sng(lead(6));
            ff(j, 13, i) = sng(lead(11)) / kRootTwo;
            ff(j, 14, i) = sng(lead(9)) / kRootTwo;
        }
    }
    // Set before the average gain is looked for, so the pattern stays marked as present even if
    // the listing ends before that line.
    out.haveFarField = true;

    if (pattern3D) {
        if (!findLine(QStringLiteral("AVERAGE POWER GAIN"), Qt::CaseSensitive, line)) {
            return necout::EndOfFile;
        }
        // NEC-4 prints "=", nec2c ":" before the value.
        qsizetype p = line.indexOf(QLatin1Char('='));
        if (p < 0) {
            p = line.indexOf(QLatin1Char(':'));
        }
        float gain = sng(LeadingNumber(line.mid(p + 1)));
        // For any ground letter other than F the printed average is halved: 2.0 is stored as 1.0.
        if (rec.GroundLetter.text() != QLatin1String("F")) {
            gain *= 0.5f;
        }
        out.AvgGain = gain;
        out.haveAvgGain = true;
    }
    return necout::Read;
}

// Picks the electric or magnetic section from the letter of the active mode, sizes the table and
// lets the line or grid reader fill it. haveNearField is set only once that reader has finished
// without failing.
int32_t NecOutputReader::readNearField() {
    const NFSetupRecord& nf = nearFieldState().setup;
    const bool lineMode = nf.ModeLetter == QLatin1String("L");
    const QString& letter = lineMode ? nf.LineFieldKind : nf.GridFieldKind;
    const QString heading = letter == QLatin1String("E") ? QStringLiteral("NEAR ELECTRIC FIELDS")
                                                         : QStringLiteral("NEAR MAGNETIC FIELDS");
    QString line;
    if (!findLine(heading, Qt::CaseSensitive, line)) {
        return necout::EndOfFile;
    }
    bool failed = false;
    if (lineMode) {
        const int32_t n = nf.LinePointCount;
        if (n < 1) {
            throw DamagedListing(QStringLiteral("Near-field line of no points"));
        }
        // Two extra columns follow the n points: n + 1 takes the unit vector components and n + 2
        // the line integral values.
        out.NearFieldData.ReDim(1, 10, 1, n + 2);
        ReadNearFieldLine(failed);
    } else {
        const int32_t n = calcResults().CalcSettings.NFPointCount;
        if (n < 1) {
            throw DamagedListing(QStringLiteral("Near-field grid of no points"));
        }
        out.NearFieldData.ReDim(1, 10, 1, n);
        ReadNearFieldTable(failed, n);
    }
    if (failed) {
        return necout::EndOfFile;
    }
    out.haveNearField = true;
    return necout::Read;
}

// Reads rows until a blank line and tracks the largest total field. Fewer rows than maxPoints are
// accepted; the end of the listing before the blank line sets failed.
void NecOutputReader::ReadNearFieldTable(bool& failed, int32_t maxPoints) {
    failed = false;
    QString line;
    for (;;) {
        line = ReadOutLine(false);
        if (endFlag) {
            failed = true;
            return;
        }
        splitPlain(line);
        if (count >= 1 && IsNumberText(f[1])) {
            break;
        }
    }
    out.NFMaxField = 0;
    out.NFMaxPoint = 0;
    const bool angle2 = nearFieldState().setup.GridCoordLetter == QLatin1String("C");
    VArray<float, 2>& t = out.NearFieldData;
    for (int32_t i = 1;; ++i) {
        if (i > 1) {
            line = ReadOutLine(true);
            if (endFlag) {
                failed = true;
                return;
            }
            splitPlain(line);
        }
        // Tested before the point limit, because the blank line after a full table arrives with i
        // = maxPoints + 1 and is not a surplus point.
        if (count == 0) {
            out.NFTableEnded = true;
            return;
        }
        // In line mode a surplus row would land in column n + 1, on top of the unit vectors.
        if (i > maxPoints) {
            damaged(QStringLiteral("More near-field points than were asked for"));
        }
        needFields(9, "the near fields");
        for (int k = 1; k <= 9; ++k) {
            bool bad = false;
            int32_t clipped = 0;
            float v = ParseFieldNumber(f[static_cast<std::size_t>(k)], true, true, bad, clipped);
            // Fields 4, 6 and 8 are magnitudes and are stored as RMS; the coordinates and phases
            // keep their printed values.
            if (k == 4 || k == 6 || k == 8) {
                v /= kRootTwo;
            }
            t(k, i) = v;
        }
        for (int c = 1; c <= 3; ++c) {
            // With coordinate letter C the second coordinate has its own limit, so 0.00005 there
            // becomes 0.
            const float limit = c == 2 && angle2 ? 0.0001f : NearZeroThreshold;
            if (std::fabs(t(c, i)) < limit) {
                t(c, i) = 0;
            }
        }
        const float a = t(4, i);
        const float b = t(6, i);
        const float c = t(8, i);
        // Root sum of squares of the three RMS magnitudes, phases left out: 3, 4 and 0 give 5.
        const float total = std::sqrt(a * a + b * b + c * c);
        t(10, i) = total;
        // The strict comparison keeps the first of several equal maxima. If every field is zero,
        // NFMaxPoint stays 0, which is no valid point number.
        if (total > out.NFMaxField) {
            out.NFMaxField = total;
            out.NFMaxPoint = i;
        }
    }
}

void NecOutputReader::ReadNearFieldLine(bool& failed) {
    failed = false;
    const int32_t n = nearFieldState().setup.LinePointCount;
    VArray<float, 2>& t = out.NearFieldData;
    QString line;
    if (!findLine(QStringLiteral("Unit Vectors:"), Qt::CaseSensitive, line)) {
        failed = true;
        return;
    }
    // Runs on across the three lines, so full lines fill rows 1 to 3, 4 to 5 and 6 to 8 of column
    // n + 1.
    int value = 0;
    static constexpr int kPerLine[3] = {3, 2, 3};
    for (int l = 0; l < 3; ++l) {
        line = ReadOutLine(false);
        if (endFlag) {
            failed = true;
            return;
        }
        int taken = 0;
        // Splitting at single spaces yields empty parts wherever several spaces meet; these and
        // the label words are passed over below without counting towards the line's quota.
        const QStringList parts = line.trimmed().split(QLatin1Char(' '));
        for (const QString& part : parts) {
            if (taken >= kPerLine[l]) {
                break;
            }
            double v = 0;
            if (!part.isEmpty() && IsNumberText(part) && StrictNumber(part, v)) {
                t(++value, n + 1) = sng(v);
                ++taken;
            }
        }
    }
    ReadNearFieldTable(failed, n);
    if (failed) {
        return;
    }
    if (!findLine(QStringLiteral("Line integral"), Qt::CaseSensitive, line)) {
        failed = true;
        return;
    }
    // The first pass uses the line findLine stopped at, the second reads the one after it.
    for (int l = 0; l < 2; ++l) {
        if (l == 1) {
            line = ReadOutLine(false);
            if (endFlag) {
                failed = true;
                return;
            }
        }
        // The values are taken by position: one character after the equals sign is skipped, then
        // come two fields of 12 characters each, at p + 2 and p + 14. Adjacent numbers therefore
        // need no space between them.
        const qsizetype p = line.indexOf(QLatin1Char('='));
        double a = 0;
        double b = 0;
        if (p < 0 || !StrictNumber(line.mid(p + 2, 12), a) ||
            !StrictNumber(line.mid(p + 14, 12), b)) {
            damaged(QStringLiteral("No line integral"));
        }
        // The first line fills rows 1 and 2 of column n + 2, the second rows 3 and 4.
        t(1 + 2 * l, n + 2) = sng(a);
        t(2 + 2 * l, n + 2) = sng(b);
    }
}

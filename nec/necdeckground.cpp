/*
 * Turns the frequency, ground and output settings of a job into NEC cards. Each card is appended
 * to job.lines, so the order in which the caller runs the methods is the order of the cards in the
 * deck. The ground card and the far-field ground share one test for the second medium, so that
 * both describe the same ground. Far-field and near-field requests are chosen by fieldKind, and
 * the plot type and grid counts worked out on the way are left in the job.
 */
#include "common/enginecaps.h"
#include "common/helperlib.h"
#include "common/vbconv.h"
#include "model/plotangles.h"
#include "nec/necdeckjob.h"
#include "nec/necdecktranslator.h"
#include "nec/necdeckwriter.h"

#include <cmath>

namespace {

QString intText(int64_t n) {
    return QString::number(n);
}

QString num(double v) {
    return NecDeckTranslator::FormatDeckNumber(v);
}

// An unallocated table or an index outside its bounds reads as 0, so callers can ask for medium 2
// without checking that it exists.
float tableValue(const VArray<float, 1>& t, int i) {
    return t.isAllocated() && i >= t.LBound(1) && i <= t.UBound(1) ? t(i) : 0.0f;
}

// Points of coordinate c of the near-field grid, range(c, 1 start / 2 stop / 3 step): at least
// 1; an angle coordinate (3 spherical, 2 cylindrical) with a negative span goes once round.
int32_t gridPoints(const VArray<float, 2>& range, int c, const QString& coord, int32_t limit) {
    const float step = range(c, 3);
    // A zero step means a single point, and returning here also keeps it out of the division
    // below.
    if (std::fabs(step) < 1e-30f) {
        return 1;
    }
    float f = (range(c, 2) - range(c, 1)) / step;
    const bool angular =
        (coord == QLatin1String("S") && c == 3) || (coord == QLatin1String("C") && c == 2);
    if (f < 0.0f && angular) {
        // From 350 to 10 in steps of 5 the quotient is -68; one turn adds 72, which gives 4
        // intervals and so 5 points.
        f += 360.0f / std::fabs(step);
    }
    const double n = std::floor(static_cast<double>(f) + 1.0);
    // Written as a negated comparison so that a NaN quotient also ends as one point.
    if (!(n >= 1.0)) {
        return 1;
    }
    // The limit is applied while the count is still a double, because converting a value too large
    // for int32_t is undefined.
    return n > static_cast<double>(limit) ? limit : static_cast<int32_t>(n);
}

}  // namespace

void NecDeckTranslator::WriteFrequencyCard(NecDeckJob& job) {
    job.lines << QStringLiteral("FR 0,1,0,0,") + num(job.freqMHz);
}

// GndWaveDist must be exactly 0, and a near-field run (fieldKind 2) is treated as having one
// medium only.
bool NecDeckTranslator::SecondMediumUsable(const NecDeckJob& job) {
    const DescRec& rec = job.d->DescRecord;
    return !job.noSecondMedium && rec.NMedia > 1 && rec.GndWaveDist == 0.0f && job.fieldKind != 2;
}

// The text starts with its own comma, so it can follow the last number of a card directly; it is
// empty without radials. The values are the screen radius, taken from entry 2 of the medium
// coordinates, and the wire radius, half the given diameter.
QString NecDeckTranslator::WriteRadialTail(int32_t radials, float radialDia,
                                           const VArray<float, 1>& coord) {
    if (radials == 0) {
        return QString();
    }
    return QLatin1Char(',') + num(tableValue(coord, 2)) + QLatin1Char(',') + num(radialDia * 0.5f);
}

// Text with neither a dot nor the exact word NOFILE yields no field at all.
QString NecDeckTranslator::WriteGNFileTail(const NecDeckJob& job, bool omit) {
    if (omit) {
        return QString();
    }
    const QString value = job.gnFile;
    if (value.contains(QLatin1Char('.')) || value == QLatin1String("NOFILE")) {
        // A field of its own: run into the number before it, the engine would read neither.
        return QLatin1Char(',') + value + QLatin1Char(',');
    }
    return QString();
}

void NecDeckTranslator::WriteGroundCard(NecDeckJob& job) {
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    const QString g = rec.GroundLetter.text();
    const QString a = rec.AnalysisLetter.text();
    const float eps1 = tableValue(d.MedDielC, 1);
    // GetGndCond1 is called only when the table has an entry 1; otherwise the conductivity is 0.
    auto sigma1 = [&](bool apply) {
        return d.MedCond.isAllocated() && d.MedCond.UBound(1) >= 1
                   ? GetGndCond1(d.MedCond, job.gndCondLimit, apply, g, a)
                   : 0.0f;
    };
    const bool gdCase = job.nec5 && a == QLatin1String("M") && g == QLatin1String("R");
    QString line = gdCase ? QStringLiteral("GD ") : QStringLiteral("GN ");
    const QString r = intText(job.radials);
    const QString radialTail = WriteRadialTail(job.radials, rec.RadialDia, d.MedCoord);

    if (g == QLatin1String("F")) {
        line += QStringLiteral("-1");
    } else if (g == QLatin1String("P")) {
        line += QStringLiteral("1");
    } else if (a == QLatin1String("M")) {
        if (gdCase) {
            line += QStringLiteral("0,0,0,0,") + num(eps1) + QLatin1Char(',') + num(sigma1(true)) +
                    QStringLiteral(",1.,0.") + WriteGNFileTail(job, true);
        } else if (SecondMediumUsable(job)) {
            // NEC takes the screen only over its reflection-coefficient ground (over a perfect
            // ground it ignores it), as the program's own engines compute it.
            line += (job.radials != 0 ? QStringLiteral("0,") : QStringLiteral("1,")) + r +
                    QStringLiteral(",0,0,") + num(eps1) + QLatin1Char(',') + num(sigma1(job.nec4)) +
                    radialTail;
        } else {
            // The currents are solved over perfect ground here; the constants of the real ground
            // follow in the GD card of WriteFarFieldGround.
            line += QStringLiteral("1,") + r + QStringLiteral(",0,0,0.,0.") + radialTail;
        }
    } else {
        // Stays 0 when nec5 is set without nec4; otherwise analysis letter X gives 3 and the
        // remaining letters give 2.
        int type = 0;
        if (job.nec4 || !job.nec5) {
            type = a == QLatin1String("X") ? 3 : 2;
        }
        line += intText(type) + QLatin1Char(',') + r + QStringLiteral(",0,0,") + num(eps1) +
                QLatin1Char(',') + num(sigma1(job.nec4));
        if (!job.nec5) {
            line += radialTail;
        } else {
            line += QStringLiteral(",1.,0.") + WriteGNFileTail(job, false);
        }
    }
    // The GNFile tail may end in a comma: the card ends there.
    job.lines << line;
}

void NecDeckTranslator::WriteFarFieldGround(NecDeckJob& job) {
    const Description& d = *job.d;
    const DescRec& rec = d.DescRecord;
    if (job.nec5 || rec.GroundLetter != QStringLiteral("R")) {
        return;
    }
    if (SecondMediumUsable(job)) {
        const QString type =
            rec.BoundaryLetter == QStringLiteral("R") ? QStringLiteral("2") : QStringLiteral("1");
        // The height changes sign because GD counts a second medium lying below the first as
        // positive: a MedHeight of -2 is written as 2.
        job.lines << QStringLiteral("GD ") + type + QStringLiteral(",0,0,0,") +
                         num(tableValue(d.MedDielC, 2)) + QLatin1Char(',') +
                         num(tableValue(d.MedCond, 2)) + QLatin1Char(',') +
                         num(tableValue(d.MedCoord, 2)) + QLatin1Char(',') +
                         num(-tableValue(d.MedHeight, 2));
    } else if (rec.AnalysisLetter == QStringLiteral("M")) {
        // Medium 1 is written as if it were the second medium, at distance 0 and height 0, so that
        // the far field reflects from the real ground everywhere.
        const float sigma = GetGndCond1(d.MedCond, job.gndCondLimit, job.nec4,
                                        rec.GroundLetter.text(), rec.AnalysisLetter.text());
        job.lines << QStringLiteral("GD 2,0,0,0,") + num(tableValue(d.MedDielC, 1)) +
                         QLatin1Char(',') + num(sigma) + QStringLiteral(",0.,0.");
    }
}

void NecDeckTranslator::WriteOutputRequests(NecDeckJob& job) {
    const DescRec& rec = job.d->DescRecord;
    // PQ has to come before XQ or RP, since those cards start the calculation.
    if (job.showCharge || job.mode == deckmode::Engine) {
        job.lines << QStringLiteral("PQ 0");
    }
    if (job.fieldKind == 0) {
        job.lines << QStringLiteral("XQ 0");
        return;
    }
    if (job.fieldKind != 1) {
        return;
    }
    const QString g = rec.GroundLetter.text();
    QString plotType = rec.PlotTypeLetter.text();
    QString layoutType;
    int32_t nTheta = 0;
    int32_t nPhi = 0;
    float thetaStart = 0;
    float phiStart = 0;
    float thetaStep = 0;
    float phiStep = 0;
    int32_t nPoints = 0;
    int32_t nCuts = 0;
    float a = 0;
    float b = 0;
    GetRPAngles(job.is3D, g, plotType, rec.StartAngle, rec.EndAngle, rec.GndWaveDist,
                job.activeStep, rec.PlotAngle, layoutType, nTheta, nPhi, thetaStart, phiStart,
                thetaStep, phiStep, nPoints, nCuts, a, b);
    if (!job.is3D) {
        // Only a 2D pattern hands its plot type back; the flag tells that the value was set in
        // this call.
        job.layoutPlotType = layoutType;
        job.layoutPlotTypeSet = true;
    }

    int i1 = 0;
    float rfld = 0;
    // A ground wave distance takes precedence over the cliff modes below: RP mode 1 adds the
    // surface wave and needs the distance in rfld.
    if (g != QLatin1String("F") && rec.GndWaveDist != 0.0f) {
        i1 = 1;
        rfld = rec.GndWaveDist;
    } else if (!job.nec4 && !job.nec5 && g == QLatin1String("R")) {
        // NEC-2 uses the GD constants only in a cliff mode of RP, so M analysis asks for the
        // circular cliff, 3, even with a single medium.
        if (rec.AnalysisLetter == QStringLiteral("M")) {
            i1 = 3;
        } else if (rec.NMedia > 1) {
            i1 = rec.BoundaryLetter == QStringLiteral("R") ? 3 : 2;
        }
        if (rec.NRadials != 0) {
            i1 += 3;
        }
    }
    // The last digit of 1001 asks the engine for the average power gain, which is wanted for a 3D
    // pattern only.
    job.lines << QStringLiteral("RP ") + intText(i1) + QLatin1Char(',') + intText(nTheta) +
                     QLatin1Char(',') + intText(nPhi) + QLatin1Char(',') +
                     (job.is3D ? QStringLiteral("1001,") : QStringLiteral("1000,")) +
                     num(thetaStart) + QLatin1Char(',') + num(phiStart) + QLatin1Char(',') +
                     num(thetaStep) + QLatin1Char(',') + num(phiStep) + QLatin1Char(',') +
                     num(rfld);
}

void NecDeckTranslator::WriteNearFieldCards(NecDeckJob& job) {
    // An export of both fields writes these cards too, but only if the grid range holds something
    // other than zeros.
    const bool wanted =
        job.fieldKind == 2 || (job.mode == deckmode::ExportBoth && AnyNonzero3x3(job.nfRange));
    if (!wanted) {
        return;
    }
    const NFSetupRecord& nf = job.nfSetup;
    if (nf.ModeLetter == QLatin1String("L")) {
        QString line = nf.LineFieldKind == QLatin1String("E") ? QStringLiteral("LE 0,")
                                                              : QStringLiteral("LH 0,");
        line += QLatin1Char(' ') + intText(nf.LinePointCount) + QStringLiteral(" ,0,0,");
        QStringList coords;
        // Both end points go out in turn, x, y and z of point 1 before those of point 2.
        for (int p = 1; p <= 2; ++p) {
            for (int c = 1; c <= 3; ++c) {
                coords << num(job.nfLineRange(c, p));
            }
        }
        job.lines << line + coords.join(QLatin1Char(','));
        return;
    }
    const bool spherical = nf.GridCoordLetter == QLatin1String("S");
    QString line =
        nf.GridFieldKind == QLatin1String("E") ? QStringLiteral("NE ") : QStringLiteral("NH ");
    line += spherical ? QStringLiteral("1,") : QStringLiteral("0,");

    // GetNFPointCounts: the points per coordinate, kept for the run's settings.
    std::array<int32_t, 4> counts{0, 0, 0, 0};
    // Each count may reach maxNFSteps, and three of 100000 multiply to 1E15, so the product needs
    // 64 bits before it is capped.
    int64_t total = 1;
    for (int c = 1; c <= 3; ++c) {
        counts[static_cast<size_t>(c) - 1] =
            gridPoints(job.nfRange, c, nf.GridCoordLetter, job.maxNFSteps);
        total *= counts[static_cast<size_t>(c) - 1];
    }
    counts[3] = total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
    job.nfPointCounts = counts;
    job.nfCountsSet = true;

    // NEC-2 reads a spherical grid as r, phi, theta, while the table holds theta second and phi
    // third. Counts of 1, 19, 37 are therefore written 1, 37, 19; nfPointCounts keeps the table's
    // order.
    const bool swap = spherical && !job.nec4 && !job.nec5;
    const int order[3] = {1, swap ? 3 : 2, swap ? 2 : 3};
    QStringList fields;
    // Counts, starts and steps must all follow the same order, or a step would apply to another
    // coordinate. The stop values are not written, as count and step already imply them.
    for (int c : order) {
        fields << intText(counts[static_cast<size_t>(c) - 1]);
    }
    for (int c : order) {
        fields << num(job.nfRange(c, 1));
    }
    for (int c : order) {
        fields << num(job.nfRange(c, 3));
    }
    job.lines << line + fields.join(QLatin1Char(','));
}

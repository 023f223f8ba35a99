// The columns a recalled trace gains from its stored gains and phases, compared with what
// Debian's nec2c prints for the same pattern points.

#include "common/varray.h"
#include "files/tracefile.h"
#include "platform/outsidelib.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One row of nec2c's radiation-pattern table.
struct ListingRow {
    double vertDb = 0, horizDb = 0, totalDb = 0, axialRatio = 0, tilt = 0;
    QString sense;
    double thetaMag = 0, thetaPhase = 0, phiMag = 0, phiPhase = 0;
};

// Two crossed dipoles fed 90 degrees apart with unequal voltages: every polarisation from
// linear to nearly circular, of both senses, turns up over the pattern.
constexpr const char* kDeck =
    "CM crossed dipoles in quadrature\n"
    "CE\n"
    "GW 1 11 -0.25 0 0 0.25 0 0 0.001\n"
    "GW 2 11 0 -0.25 0 0 0.25 0 0.001\n"
    "GE 0\n"
    "EX 0 1 6 0 1 0\n"
    "EX 0 2 6 0 0 0.6\n"
    "FR 0 1 0 0 299.79 0\n"
    "RP 0 7 5 1000 0 0 30 45\n"
    "EN\n";

bool runNec2c(const QString& folder, double& inputPower, std::vector<ListingRow>& rows,
              QString& why) {
    const QString nec2c = QStandardPaths::findExecutable(QStringLiteral("nec2c"));
    if (nec2c.isEmpty()) {
        why = QStringLiteral("nec2c is not installed");
        return false;
    }
    QFile deck(folder + QStringLiteral("/crossed.nec"));
    if (!deck.open(QIODevice::WriteOnly)) {
        why = QStringLiteral("cannot write the deck");
        return false;
    }
    deck.write(kDeck);
    deck.close();
    const QString outPath = folder + QStringLiteral("/crossed.out");
    QProcess p;
    p.start(nec2c, {QStringLiteral("-i") + deck.fileName(), QStringLiteral("-o") + outPath});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        why = QStringLiteral("nec2c failed");
        return false;
    }
    QFile out(outPath);
    if (!out.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("no listing");
        return false;
    }
    const QStringList lines = QString::fromLatin1(out.readAll()).split(QLatin1Char('\n'));
    bool inTable = false;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("INPUT POWER"))) {
            inputPower = line.section(QLatin1Char('='), 1)
                             .trimmed()
                             .split(QLatin1Char(' '))
                             .front()
                             .toDouble();
        }
        if (line.contains(QLatin1String("RADIATION PATTERNS"))) {
            inTable = true;
            continue;
        }
        if (!inTable) {
            continue;
        }
        const QStringList f =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        bool numeric = false;
        if (f.size() == 12 && (f[0].toDouble(&numeric), numeric)) {
            ListingRow r;
            r.vertDb = f[2].toDouble();
            r.horizDb = f[3].toDouble();
            r.totalDb = f[4].toDouble();
            r.axialRatio = f[5].toDouble();
            r.tilt = f[6].toDouble();
            r.sense = f[7];
            r.thetaMag = f[8].toDouble();
            r.thetaPhase = f[9].toDouble();
            r.phiMag = f[10].toDouble();
            r.phiPhase = f[11].toDouble();
            rows.push_back(r);
        } else if (!rows.empty()) {
            break;
        }
    }
    if (rows.empty() || !(inputPower > 0)) {
        why = QStringLiteral("no pattern in the listing");
        return false;
    }
    return true;
}

float clampDb(double db) {
    return static_cast<float>(std::clamp(db, -99.99, 99.99));
}

double sumDb(double a, double b) {
    return 10.0 * std::log10(std::pow(10.0, a / 10.0) + std::pow(10.0, b / 10.0));
}

class RecalledFields : public ::testing::Test {
protected:
    void SetUp() override {
        setLibraryFolder(testsupport::buildDir());
        setRecalledPatternMath(nullptr);  // the program's own: the outside library
    }
    void TearDown() override { setLibraryFolder(QString()); }
    QTemporaryDir dir;
};

// A trace file keeps gains and phases; the magnitudes, the ellipse and the circular components
// that come back must be those of the listing the pattern came from.
TEST_F(RecalledFields, DerivedColumnsAgreeWithTheNec2cListing) {
    double power = 0;
    std::vector<ListingRow> rows;
    QString why;
    if (!runNec2c(dir.path(), power, rows, why)) {
        if (why == QLatin1String("nec2c is not installed")) {
            GTEST_SKIP() << why.toStdString();
        }
        FAIL() << why.toStdString();
    }
    const int n = static_cast<int>(rows.size());
    ASSERT_EQ(n, 35);
    VArray<float, 3> p(0, n, 0, 20, 1, 1);
    for (int i = 1; i <= n; ++i) {
        const ListingRow& r = rows[static_cast<size_t>(i - 1)];
        p(i, 1, 1) = clampDb(r.totalDb);
        p(i, 2, 1) = clampDb(r.horizDb);
        p(i, 3, 1) = clampDb(r.vertDb);
        p(i, 4, 1) = static_cast<float>(r.phiPhase);
        p(i, 5, 1) = static_cast<float>(r.thetaPhase);
    }
    for (int c = 0; c <= 5; ++c) {
        p(0, c, 1) = 1;
    }
    bool full = false;
    bool converted = false;
    CompleteRecalledPattern(0, static_cast<float>(power), p, 0, full, converted);
    ASSERT_TRUE(full);
    ASSERT_TRUE(converted);
    for (int c = 6; c <= 20; ++c) {
        EXPECT_EQ(p(0, c, 1), 1.0f) << "column " << c;
    }

    const double rootTwo = std::sqrt(2.0);
    int circularRows = 0;
    for (int i = 1; i <= n; ++i) {
        const ListingRow& r = rows[static_cast<size_t>(i - 1)];
        SCOPED_TRACE(::testing::Message() << "row " << i);
        // Printed gains have two decimals: 0.005 dB is 0.06 % of the field.
        const auto expectField = [](double got, double want) {
            EXPECT_NEAR(got, want, 1e-3 * want + 1e-9);
        };
        const bool thetaZero = r.vertDb < -99.99;
        expectField(p(i, 14, 1), thetaZero ? 0.0 : r.thetaMag / rootTwo);
        expectField(p(i, 13, 1), r.phiMag / rootTwo);
        EXPECT_NEAR(p(i, 12, 1), r.axialRatio, 2e-3);
        // The major and minor powers, and the two circular ones, add up to the total.
        EXPECT_NEAR(sumDb(p(i, 8, 1), p(i, 9, 1)), r.totalDb, 0.02);
        EXPECT_NEAR(sumDb(p(i, 17, 1), p(i, 18, 1)), r.totalDb, 0.02);
        // Axial ratio = minor / major field, and = (R - L) / (R + L) of the circular fields.
        EXPECT_NEAR(p(i, 7, 1) / p(i, 6, 1), r.axialRatio, 2e-3);
        const double rhc = p(i, 16, 1);
        const double lhc = p(i, 15, 1);
        EXPECT_NEAR(std::abs(rhc - lhc) / (rhc + lhc), r.axialRatio, 2e-3);
        const int32_t sense = r.sense == QLatin1String("LINEAR")  ? 1
                              : r.sense == QLatin1String("RIGHT") ? 2
                                                                  : 3;
        EXPECT_EQ(static_cast<int32_t>(p(i, 11, 1)), sense) << r.sense.toStdString();
        if (sense == 2) {
            EXPECT_GT(rhc, lhc);
        } else if (sense == 3) {
            EXPECT_GT(lhc, rhc);
        }
        if (sense != 1) {
            ++circularRows;
        }
        // Tilt: an axis, so 90 and -90 are one direction.
        double dt = std::fmod(std::abs(p(i, 10, 1) - r.tilt), 180.0);
        dt = std::min(dt, 180.0 - dt);
        EXPECT_LT(dt, 0.2) << p(i, 10, 1) << " against " << r.tilt;
    }
    EXPECT_GT(circularRows, 20);
}

// Gains alone (what an older trace file holds): the two field magnitudes come back and nothing
// that needs the phases.
TEST_F(RecalledFields, GainsWithoutPhasesGiveTheTwoMagnitudesOnly) {
    VArray<float, 3> p(0, 2, 0, 20, 1, 1);
    for (int c = 0; c <= 3; ++c) {
        p(0, c, 1) = 1;
    }
    // 0 dBi at 1 W is an effective field of sqrt(eta / (4 pi)) V/m at 1 m.
    p(1, 3, 1) = 0.0f;
    p(1, 2, 1) = -99.99f;
    p(2, 3, 1) = 10.0f;
    p(2, 2, 1) = 3.0f;
    bool full = true;
    bool converted = false;
    CompleteRecalledPattern(0, 1.0f, p, 0, full, converted);
    EXPECT_FALSE(full);
    EXPECT_TRUE(converted);
    const double e0 = std::sqrt(376.7303 / (4.0 * 3.14159265358979));
    EXPECT_NEAR(p(1, 14, 1), e0, 1e-4);
    EXPECT_FLOAT_EQ(p(1, 13, 1), 0.0f);
    EXPECT_NEAR(p(2, 14, 1), e0 * std::sqrt(10.0), 1e-3);
    EXPECT_NEAR(p(2, 13, 1), e0 * std::pow(10.0, 0.15), 1e-3);
    for (int c = 4; c <= 20; ++c) {
        EXPECT_EQ(p(0, c, 1), (c == 13 || c == 14) ? 1.0f : 0.0f) << "column " << c;
    }
    EXPECT_FLOAT_EQ(p(2, 8, 1), 0.0f);
}

// A cut out of a recalled 3-D pattern is completed like a 2-D trace: with phases every derived
// column, without them the two magnitudes only; the stored columns stay as they were.
TEST_F(RecalledFields, SliceOfA3DPatternGainsItsDerivedColumns) {
    for (const bool withPhases : {true, false}) {
        SCOPED_TRACE(withPhases ? "with phases" : "gains only");
        TraceArray slice(0, 3, 0, 20);
        slice(0, 0) = 3;
        for (int col = 1; col <= 20; ++col) {
            slice(0, col) = -100.99f;
        }
        for (int t = 1; t <= 3; ++t) {
            slice(t, 0) = 10.0f * static_cast<float>(t);
            slice(t, 1) = 3.0f;
            slice(t, 2) = 0.0f;
            slice(t, 3) = 0.0f;
            slice(t, 4) = withPhases ? 90.0f : 0.0f;
            slice(t, 5) = 0.0f;
        }
        slice(0, 1) = 3.0f;
        slice(0, 2) = 0.0f;
        slice(0, 3) = 0.0f;
        if (withPhases) {
            slice(0, 4) = 90.0f;
            slice(0, 5) = 0.0f;
        }
        const TraceArray t = CompleteSliceTrace(slice, 1.0f);
        ASSERT_EQ(t.UBound(1), 3);
        EXPECT_FLOAT_EQ(t(0, 0), 3.0f);
        EXPECT_FLOAT_EQ(t(2, 0), 20.0f);
        EXPECT_FLOAT_EQ(t(2, 1), 3.0f);
        EXPECT_GT(t(0, 13), 0.0f);
        EXPECT_GT(t(0, 14), 0.0f);
        if (withPhases) {
            // Equal components 90 degrees apart: circular, all of it in one sense.
            EXPECT_NEAR(t(2, 12), 1.0f, 1e-3f);
            EXPECT_GT(t(0, 17), -100.0f);
        } else {
            EXPECT_FLOAT_EQ(t(0, 12), -100.99f);
            EXPECT_FLOAT_EQ(t(0, 17), -100.99f);
        }
    }
}

}  // namespace

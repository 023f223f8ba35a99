/*
 * Matches wire resistivity and permeability against a table of materials and derives conductivity
 * and segment impedance from the stored values. One shared state holds the table, the current row
 * with its name, and the wires with a loss; FindWireLossMaterial sets the current row either from
 * the description's header or by scanning the wires through CheckUniformWireLoss. Row 6 is
 * rewritten with values that no named metal matches, so its contents follow the last such search.
 */
#include "model/wireloss.h"

#include "common/helperlib.h"
#include "model/qxwf17lib.h"

#include <algorithm>
#include <cmath>

namespace {

WireLossState makeState() {
    WireLossState s;
    s.WireLossMaterials = {
        {-1.0f, 1.0f, QStringLiteral("Mixed"), QStringLiteral("Mixed")},
        {0.0f, 1.0f, QStringLiteral("Zero"), QStringLiteral("Zero")},
        {1.74e-8f, 1.0f, QStringLiteral("Copper"), QStringLiteral("Copper")},
        {4.0e-8f, 1.0f, QStringLiteral("Aluminum (6061-T6)"), QStringLiteral("Al6061T6")},
        {1.14e-7f, 1.0f, QStringLiteral("Tin"), QStringLiteral("Tin")},
        {6.0e-8f, 1.0f, QStringLiteral("Zinc"), QStringLiteral("Zinc")},
        {0.0f, 1.0f, QStringLiteral("User Defined"), QStringLiteral("User Def")},
    };
    return s;
}

void setRow(WireLossState& s, int row) {
    s.CurWireLossRow = row;
    s.CurWireLossName = s.WireLossMaterials[static_cast<std::size_t>(row)].longName;
}

// The first named metal (rows 2..5) matching r and m, else row 6 which takes them.
int namedOrUserRow(WireLossState& s, float r, float m) {
    for (int row = 2; row <= 5; ++row) {
        const WireLossMaterial& mat = s.WireLossMaterials[static_cast<std::size_t>(row)];
        if (SameLossValues(r, m, mat.resistivity, mat.permeability, true, kWireLossDescTol)) {
            return row;
        }
    }
    s.WireLossMaterials[6].resistivity = r;
    s.WireLossMaterials[6].permeability = m;
    return 6;
}

}  // namespace

WireLossState& wireLossState() {
    static WireLossState state = makeState();
    return state;
}

void resetWireLossState() {
    wireLossState() = makeState();
}

// Only the table is rebuilt: row 6 goes back to 0 and 1, while the current row, its name and
// OwnLossWires stay as they are.
void InitWireLossTable() {
    wireLossState().WireLossMaterials = makeState().WireLossMaterials;
}

bool IsAtOrBelow(double value, double threshold) {
    return value <= threshold;
}

// The second value is measured against the first: 1.74e-8 and 1.75e-8 differ by 0.0057, far above
// 1e-5. When the first is 0 the ratio is turned round, which avoids dividing by zero and makes a
// zero and a nonzero value differ by 1.
bool SameLossValues(double r1, double m1, double r2, double m2, bool zeroFlag, double tol) {
    if (r1 != 0.0) {
        if (std::fabs(1.0 - r2 / r1) > tol) {
            return false;
        }
    } else if (r2 != 0.0 && std::fabs(1.0 - r1 / r2) > tol) {
        return false;
    }
    // Two zero resistivities match here, before the permeabilities are compared.
    if (r1 == 0.0 && (r2 == 0.0 || zeroFlag)) {
        return true;
    }
    if (m1 != 0.0) {
        if (std::fabs(1.0 - m2 / m1) > tol) {
            return false;
        }
    } else if (m2 != 0.0 && std::fabs(1.0 - m1 / m2) > tol) {
        return false;
    }
    return true;
}

bool CheckUniformWireLoss(const VArray<float, 2>& data, int n, float& r, float& m, bool& allZero,
                          double tol, double zero) {
    allZero = true;
    std::vector<int>& own = wireLossState().OwnLossWires;
    own.clear();
    float maxR = 0.0f;
    float minR = 1000000.0f;
    float maxM = 0.0f;
    float minM = 1000000.0f;
    for (int w = 1; w <= n; ++w) {
        const float rw = data(1, w);
        float mw = data(2, w);
        if (mw == 0.0f) {
            mw = 1.0f;
        }
        maxR = std::max(maxR, rw);
        minR = std::min(minR, rw);
        maxM = std::max(maxM, mw);
        minM = std::min(minM, mw);
        if (!IsAtOrBelow(rw, zero)) {
            own.push_back(w);
            allZero = false;
        }
    }
    // Midpoints of the extremes, which need not belong to any wire when the wires differ. With n 0
    // they come from the start values alone, so allZero has to be checked first.
    r = (maxR + minR) / 2.0f;
    m = (maxM + minM) / 2.0f;
    if (allZero) {
        return true;
    }
    // Comparing the extremes covers all wires, since the others lie between them.
    return SameLossValues(maxR, maxM, minR, minM, false, tol);
}

void FindWireLossMaterial(Description& d, bool fromHeader) {
    WireLossState& s = wireLossState();
    if (fromHeader) {
        const float r = d.DescRecord.LossRho;
        const float m = d.DescRecord.LossPerm;
        const WireLossMaterial& zero = s.WireLossMaterials[1];
        // Zero is tested first because namedOrUserRow starts at row 2 and would store a zero loss
        // as the user's material.
        setRow(s, SameLossValues(r, m, zero.resistivity, zero.permeability, true, kWireLossDescTol)
                      ? 1
                      : namedOrUserRow(s, r, m));
        return;
    }
    float r = 0.0f;
    float m = 1.0f;
    bool allZero = true;
    const bool uniform = CheckUniformWireLoss(d.WireLossData, d.DescRecord.NWires, r, m, allZero,
                                              kWireLossDescTol, kWireLossZero);
    int row = 0;
    if (uniform) {
        row = allZero ? 1 : namedOrUserRow(s, r, m);
    }
    setRow(s, row);
    // Mixed is stored in the record like Zero, so a later call with fromHeader reads it back as
    // row 1.
    if (row <= 1) {
        d.DescRecord.LossRho = 0.0f;
        d.DescRecord.LossPerm = 1.0f;
    } else {
        d.DescRecord.LossRho = r;
        d.DescRecord.LossPerm = m;
    }
}

float WireConductivity(float resistivity) {
    if (IsAtOrBelow(resistivity, kWireLossZero)) {
        return 0.0f;
    }
    return static_cast<float>(1.0 / SngToDbl(resistivity));
}

int32_t GetWireMaterialRow(const Description& d, int wire, double tol, double zero) {
    const float rw = d.WireLossData(1, wire);
    const float mw = d.WireLossData(2, wire);
    if (IsAtOrBelow(rw, zero)) {
        return 1;
    }
    const WireLossState& s = wireLossState();
    for (int row = 2; row <= 6; ++row) {
        const WireLossMaterial& mat = s.WireLossMaterials[static_cast<std::size_t>(row)];
        if (SameLossValues(rw, mw, mat.resistivity, mat.permeability, true, tol)) {
            return row;
        }
    }
    // Unmatched values are reported as row 6 without being stored there, unlike in namedOrUserRow.
    return 6;
}

void SetAllWiresLoss(VArray<float, 2>& data, int n, float r, float m) {
    data.ReDim(1, 2, 1, n);
    for (int w = 1; w <= n; ++w) {
        data(1, w) = r;
        data(2, w) = m;
    }
}

ZVal WireLossSegmentZ(const Description& d, int w, float freqMHz) {
    const int segs = d.WireSegs(w);
    // Frequency, segment count and resistivity are all divisors below, so a zero in one of them
    // ends here with no impedance.
    if (freqMHz <= 0 || segs <= 0 || d.WireLossData(1, w) == 0.0f) {
        return ZVal{};
    }
    const float wavelength = static_cast<float>(299792458.0 / freqMHz / 1e6);
    const float segLen = d.WireLength(w) / static_cast<float>(segs);
    float sigmaLambda = wavelength / d.WireLossData(1, w);
    float mu = d.WireLossData(2, w);
    float aLambda = d.WireDia(w) / 2.0f / wavelength;
    float r = 0;
    float x = 0;
    qxwf17Lib().FORZint(sigmaLambda, mu, aLambda, r, x);
    // The result of FORZint is scaled by the segment's length in wavelengths: at 14 MHz the
    // wavelength is about 21.4 m, so a 1.07 m segment takes 0.05 of it.
    return ZVal{r * (segLen / wavelength), x * (segLen / wavelength)};
}

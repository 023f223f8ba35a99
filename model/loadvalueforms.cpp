/*
 * Converts the values of loads and L networks between R + jX, RLC and Laplace coefficients. A
 * ZTables holds pointers to the tables of one item kind, and Branch resolves a branch and item
 * number into references to their cells, so the conversion helpers work the same for both kinds.
 * ConvertZType checks the request and then runs one helper per branch, which reads the source form
 * and overwrites the target form in place. ConvertAddedZType puts a question or warning in front
 * of it for items that came from an added file.
 */
#include "model/loadvalueforms.h"

#include "common/dialogport.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/sessionlog.h"
#include "model/descqueries.h"

#include <cmath>

// The L-network pointers stay null, which is what makes isLNet() false and branches() 1. The
// result points into d, so d must outlive it.
ZTables ZTables::loads(Description& d) {
    ZTables t;
    t.laplace = &d.LoadLaplace;
    t.loadZ = &d.LoadZ;
    t.loadRLC = &d.LoadRLC;
    t.loadRLCType = &d.LoadRLCType;
    t.conn = &d.LoadConn;
    return t;
}

// Setting lnetZ is what marks these tables as L networks. laplace stays null, and ConvertZType
// relies on that to turn away the "L" form.
ZTables ZTables::lnets(Description& d) {
    ZTables t;
    t.lnetZ = &d.LNetZ;
    t.lnetRLC = &d.LNetRLC;
    t.lnetRLCType = &d.LNetRLCType;
    return t;
}

namespace {

constexpr double kSmall = 1e-10;

// R scaled to a frequency: a series or trap resistance grows with the square root of the
// frequency, a parallel one falls in inverse proportion. Without an R frequency (or at a frequency
// of zero, which has no meaningful scaling) R stays as stored.
float rAtFreq(float r, float rf, float f, const QString& type) {
    if (rf < static_cast<float>(kSmall) || f <= 0.0f) {
        return r;
    }
    // Example: R = 10 stored at rf = 1 and read at f = 4 gives 2.5 for "P" and 20 for any other
    // letter.
    if (type == QLatin1String("P")) {
        return r * rf / f;
    }
    return r * std::sqrt(f / rf);
}

// Computes 1/z as the conjugate over the squared magnitude: 3 + j4 gives 0.12 - j0.16. tol is
// compared with the squared magnitude, so its floor of 1e-20 means |z| below 1e-10. Such a z
// yields a large real number instead of a division by zero; with tol 0 that is 1e20.
Cplx cplxRecip(Cplx z, double tol) {
    tol = std::fabs(tol);
    if (tol < 1e-20) {
        tol = 1e-20;
    }
    const double m = z.re * z.re + z.im * z.im;
    if (m < tol) {
        return {1.0 / tol, 0.0};
    }
    return {z.re / m, -z.im / m};
}

Cplx cplxAdd(Cplx a, Cplx b) {
    return {a.re + b.re, a.im + b.im};
}

Cplx parallelZ(Cplx a, Cplx b) {
    return cplxRecip(cplxAdd(cplxRecip(a, 0), cplxRecip(b, 0)), 0);
}

// One branch of one item, over either kind's tables.
struct Branch {
    const ZTables& t;
    int b;
    int i;

    // The accessors return references into the tables, so even a const Branch can write values. b
    // is ignored for loads.
    ZVal& z() const { return t.isLNet() ? (*t.lnetZ)(b, i) : (*t.loadZ)(i); }
    // Row k is 1 for R, 2 for L, 3 for C and 4 for the frequency at which R was given. The index
    // order differs: loads use (k, item), L networks (branch, k, item).
    float& rlc(int k) const { return t.isLNet() ? (*t.lnetRLC)(b, k, i) : (*t.loadRLC)(k, i); }
    QString& type() const { return t.isLNet() ? (*t.lnetRLCType)(b, i) : (*t.loadRLCType)(i); }
    // Row 1 is the numerator, row 2 the denominator, and power is the exponent of s from 0 to 5.
    // The table pointer is null for L networks, so this must not be called for them.
    float& laplace(int row, int power) const { return (*t.laplace)(row, power, i); }
    // Clears all six powers, because the conversions write s^2 at most and a leftover higher
    // coefficient would change the new ratio.
    void clearLaplace() const {
        for (int row = 1; row <= 2; ++row) {
            for (int p = 0; p <= 5; ++p) {
                laplace(row, p) = 0.0f;
            }
        }
    }
    double rAt(float f) const { return SngToDbl(rAtFreq(rlc(1), rlc(4), f, type())); }
};

// Evaluates numerator and denominator at s = jw and divides them. Even powers of j are real and
// odd ones imaginary, hence the index k % 2.
void laplaceToZ(const Branch& br, double w) {
    double part[2][2] = {};  // [numerator, denominator][real, imaginary]
    for (int row = 1; row <= 2; ++row) {
        for (int k = 0; k <= 5; ++k) {
            const float coef = br.laplace(row, k);
            if (coef == 0.0f) {
                continue;
            }
            // The sign of j^k repeats as +, +, -, -. For k = 3, 3 / 2 is 1, so the term is -j *
            // w^3 * coef.
            const double sign = (k / 2) % 2 == 0 ? 1.0 : -1.0;
            part[row - 1][k % 2] += sign * std::pow(w, k) * SngToDbl(coef);
        }
    }
    const double a = part[0][0];
    const double b = part[0][1];
    const double c = part[1][0];
    const double d = part[1][1];
    const double g = c * c + d * d;
    // A denominator of zero, for example an empty row 2, has no quotient; a very large finite
    // impedance is stored instead.
    if (g == 0.0) {
        br.z() = {1e10f, 1e10f};
        return;
    }
    br.z() = {static_cast<float>((a * c + b * d) / g), static_cast<float>((b * c - a * d) / g)};
}

// Builds a ratio that equals R + jX at w only; at other frequencies it behaves as a resistor with
// an inductor or a capacitor. With w = 2, R = 5, X = 10 the result is 5 + 5s, which at s = j2 is 5
// + j10 again.
void zToLaplace(const Branch& br, double w) {
    const double r = SngToDbl(br.z().R);
    const double x = SngToDbl(br.z().X);
    br.clearLaplace();
    if (x >= 0) {
        br.laplace(1, 0) = static_cast<float>(r);
        br.laplace(1, 1) = static_cast<float>(x / w);
        br.laplace(2, 0) = 1.0f;
        return;
    }
    // A negative reactance becomes a series capacitor: (1 + rc s) / (c s). With w = 2 and X = -10,
    // c is 0.05 and 1 / (w * c) returns the 10 ohms.
    const double c = -1.0 / (w * x);
    br.laplace(1, 0) = 1.0f;
    br.laplace(1, 1) = static_cast<float>(r * c);
    br.laplace(2, 1) = static_cast<float>(c);
}

void zToRLC(const Branch& br, double w, const QString& arrangement) {
    const double r = SngToDbl(br.z().R);
    const double x = SngToDbl(br.z().X);
    br.type() = arrangement;
    // Row 4 must end up 0 as well: without an R frequency, rAtFreq leaves the new R unscaled.
    for (int k = 1; k <= 4; ++k) {
        br.rlc(k) = 0.0f;
    }
    if (arrangement == QLatin1String("S")) {
        br.rlc(1) = static_cast<float>(r);
        if (x > 0) {
            br.rlc(2) = static_cast<float>(x / w);
        } else if (x < 0) {
            br.rlc(3) = static_cast<float>(-1.0 / (w * x));
        }
        return;
    }
    // Without reactance the parallel circuit is a resistor alone. A parallel R of 0 is read back
    // as an absent resistor, so a short is stored as 1e-10.
    if (std::fabs(x) <= kSmall) {
        br.rlc(1) = std::fabs(r) > kSmall ? static_cast<float>(r) : 1e-10f;
        return;
    }
    // Parallel equivalents are m / R and m / X. For 3 + j4, m is 25, giving a resistance of 8.33
    // and a reactance of 6.25, so L = 6.25 / w. A negligible R leaves row 1 at 0, meaning no
    // resistor.
    const double m = r * r + x * x;
    if (std::fabs(r) > kSmall) {
        br.rlc(1) = static_cast<float>(m / r);
    }
    if (x > 0) {
        br.rlc(2) = static_cast<float>(m / (x * w));
    } else {
        br.rlc(3) = static_cast<float>(-x / (w * m));
    }
}

void rlcToZ(const Branch& br, double w, float f) {
    const double r = br.rAt(f);
    const double l = SngToDbl(br.rlc(2));
    const double c = SngToDbl(br.rlc(3));
    const double xl = w * l;
    // C = 0 means there is no capacitor, so it adds no series reactance.
    const double xc = c != 0.0 ? 1.0 / (w * c) : 0.0;
    const QString type = br.type();
    Cplx z;
    if (type == QLatin1String("S")) {
        z = {r, xl - xc};
    } else if (type == QLatin1String("P")) {
        // Admittances add in parallel, and a part with value zero counts as absent, not as a
        // short. With no parts at all y is 0 and cplxRecip returns 1e20, in effect an open
        // circuit.
        Cplx y{std::fabs(r) >= kSmall ? 1.0 / r : 0.0, c != 0.0 ? w * c : 0.0};
        if (std::fabs(xl) > kSmall) {
            y.im -= 1.0 / xl;
        }
        z = cplxRecip(y, 0);
    } else if (type == QLatin1String("T")) {
        // A trap is R and L in series with C across them. When R and L are both zero that arm
        // counts as absent; treating it as a wire would short out the capacitor.
        if (c == 0.0) {
            z = {r, xl};
        } else if (r == 0.0 && xl == 0.0) {
            z = {0.0, -xc};
        } else {
            z = parallelZ({r, xl}, {0.0, -xc});
        }
    } else {
        // An unknown type letter leaves the stored R + jX untouched.
        return;
    }
    br.z() = {static_cast<float>(z.re), static_cast<float>(z.im)};
}

// Writes the circuit's impedance as a ratio of polynomials in s up to s^2. R is taken at f and is
// a constant from then on, so its scaling with frequency is not carried over.
void rlcToLaplace(const Branch& br, float f) {
    const double r = br.rAt(f);
    const double l = SngToDbl(br.rlc(2));
    const double c = SngToDbl(br.rlc(3));
    const QString type = br.type();
    double num[3] = {};
    double den[3] = {};
    auto set = [&](double n0, double n1, double n2, double d0, double d1, double d2) {
        num[0] = n0;
        num[1] = n1;
        num[2] = n2;
        den[0] = d0;
        den[1] = d1;
        den[2] = d2;
    };
    if (type == QLatin1String("S")) {
        // Series with C: (1 + rc s + lc s^2) / (c s); without C it is just r + l s.
        c != 0.0 ? set(1, r * c, l * c, 0, c, 0) : set(r, l, 0, 1, 0, 0);
    } else if (type == QLatin1String("P")) {
        // A parallel R of zero means no resistor, leaving the LC pair, C alone, or, with nothing
        // present, a constant 1e10.
        if (r == 0.0) {
            if (l != 0.0) {
                set(0, l, 0, 1, 0, l * c);
            } else if (c != 0.0) {
                set(1, 0, 0, 0, c, 0);
            } else {
                set(1e10, 0, 0, 1, 0, 0);
            }
        } else {
            l == 0.0 ? set(r, 0, 0, 1, r * c, 0) : set(0, r * l, 0, r, l, r * l * c);
        }
    } else if (type == QLatin1String("T")) {
        // The general trap is (r + l s) / (1 + rc s + lc s^2). With r = 2, l = 3, c = 0.5 that is
        // (2 + 3s) / (1 + s + 1.5 s^2).
        if (c == 0.0) {
            set(r, l, 0, 1, 0, 0);
        } else if (r == 0.0 && l == 0.0) {
            set(1, 0, 0, 0, c, 0);
        } else {
            set(r, l, 0, 1, r * c, l * c);
        }
    }
    br.clearLaplace();
    for (int k = 0; k <= 2; ++k) {
        br.laplace(1, k) = static_cast<float>(num[k]);
        br.laplace(2, k) = static_cast<float>(den[k]);
    }
}

// Carries no values over: the RLC rows become 0 and have to be entered anew. The type is the first
// letter of the load's connection, or "S" without a connection table.
void laplaceToRLC(const Branch& br) {
    br.type() = br.t.conn ? (*br.t.conn)(br.i).left(1) : QStringLiteral("S");
    for (int k = 1; k <= 4; ++k) {
        br.rlc(k) = 0.0f;
    }
}

bool isForm(const QString& letter) {
    return letter == QLatin1String("Z") || letter == QLatin1String("R") ||
           letter == QLatin1String("L");
}

}  // namespace

void ConvertZType(const QString& fromType, const QString& toType, int itemCount, double twoPi,
                  float freqMHz, const ZTables& tables, int first, int last,
                  const QString& arrangement) {
    if (fromType == toType || !isForm(fromType) || !isForm(toType)) {
        return;
    }
    if (first == 0 && last == 0) {
        if (itemCount == 0) {
            return;
        }
        first = 1;
        last = itemCount;
    } else if (last == 0) {
        last = first;
    }
    const bool laplaceInvolved = fromType == QLatin1String("L") || toType == QLatin1String("L");
    if (laplaceInvolved && !tables.laplace) {
        return;  // L networks have no Laplace form
    }
    const double w = OmegaFromMHz(twoPi, freqMHz);
    // The two conversions between "L" and "R" do not use w, and rAtFreq keeps R as stored at a
    // frequency of zero, so they can run without a valid frequency.
    const bool needsFrequency = !(fromType == QLatin1String("L") && toType == QLatin1String("R")) &&
                                !(fromType == QLatin1String("R") && toType == QLatin1String("L"));
    // Written as a negation so that a NaN is refused too. The helpers behind this check divide by
    // w or by products of it.
    if (needsFrequency && !(w > 0.0)) {
        LogLine(
            QStringLiteral("*** Error ConvertZType: value forms %1 to %2 cannot be converted at "
                           "a frequency of %3 MHz; values left as they were")
                .arg(fromType, toType, QString::number(freqMHz)));
        return;
    }
    for (int i = first; i <= last; ++i) {
        for (int b = 1; b <= tables.branches(); ++b) {
            const Branch br{tables, b, i};
            // Equal and unknown letters were turned away above, so two targets remain for each
            // source form and each choice below covers both.
            if (fromType == QLatin1String("L")) {
                toType == QLatin1String("Z") ? laplaceToZ(br, w) : laplaceToRLC(br);
            } else if (fromType == QLatin1String("R")) {
                toType == QLatin1String("Z") ? rlcToZ(br, w, freqMHz) : rlcToLaplace(br, freqMHz);
            } else {
                toType == QLatin1String("R") ? zToRLC(br, w, arrangement) : zToLaplace(br, w);
            }
        }
    }
}

int16_t ZTypeConvMsg(const QString& fromType, const QString& toType) {
    const QString pair = fromType + toType;
    if (pair == QLatin1String("ZL"))
        return 322;
    if (pair == QLatin1String("RZ"))
        return 323;
    if (pair == QLatin1String("RL"))
        return 324;
    if (pair == QLatin1String("LZ"))
        return 325;
    if (pair == QLatin1String("LR"))
        return 326;
    if (pair == QLatin1String("ZR"))
        return -1;
    return 0;
}

QString AskSeriesOrParallel(bool allowCancel, bool addedFile) {
    VArray<QString, 1> parts;
    int32_t count = 0;
    LoadMsgParts(356, parts, count);
    // Part 1 is a lead-in used when the items came from an added file; part 2 is the question
    // itself.
    const QString prompt = addedFile ? parts(1) + parts(2) : parts(2);
    int selected = 1;
    bool changed = false;
    bool cancelled = false;
    GetChoice(2, QStringLiteral("Load Conversion"), prompt, selected, changed, cancelled,
              !allowCancel, {QStringLiteral("&Series"), QStringLiteral("&Parallel")});
    // The empty answer must not be passed on to ConvertZType, because zToRLC treats every letter
    // other than "S" as parallel.
    if (cancelled) {
        return QString();
    }
    return selected == 2 ? QStringLiteral("P") : QStringLiteral("S");
}

bool AnyNonZeroValues(int first, int last, const ZTables& tables) {
    for (int i = first; i <= last; ++i) {
        for (int b = 1; b <= tables.branches(); ++b) {
            if (Branch{tables, b, i}.rlc(4) != 0.0f) {
                return true;
            }
        }
    }
    return false;
}

// Converts the added items only. With 3 items before and 5 after, items 4 to 5 are converted and
// currentType stays as it is.
void ConvertAddedZType(int32_t countBefore, int16_t countAdded, int32_t countAfter,
                       const QString& addedType, const ZTables& tables, double twoPi, float freqMHz,
                       QString& currentType) {
    if (countBefore == 0) {
        if (countAfter != 0) {
            currentType = addedType;
        }
        return;
    }
    if (addedType == currentType || countAdded <= 0) {
        return;
    }
    const QString plural = tables.isLNet() ? QStringLiteral("L networks") : QStringLiteral("loads");
    const QString singular = tables.isLNet() ? QStringLiteral("L Network") : QStringLiteral("Load");
    QString arrangement;
    const int16_t msg = ZTypeConvMsg(addedType, currentType);
    // Z to R needs a decision instead of a warning, and the question is asked with cancelling
    // turned off.
    if (msg == -1) {
        arrangement = AskSeriesOrParallel(false, true);
    } else if (msg > 0) {
        VArray<QString, 1> p;
        int32_t count = 0;
        LoadMsgParts(msg, p, count);
        QString text;
        if (addedType == QLatin1String("R")) {
            text = p(1) + plural + p(2);
            // Parts 3 and 4 are added only if an added item has an R frequency, since the
            // conversion then fixes its R at a single frequency.
            if (AnyNonZeroValues(countBefore + 1, countAfter, tables)) {
                text += p(3) + plural + p(4);
            }
        } else {
            text = p(1) + plural + p(2) + p(3) + plural + p(4);
        }
        MsgBox(text, mb::Exclamation | mb::OKOnly, singular + QStringLiteral(" Conversion"));
    }
    ConvertZType(addedType, currentType, countAfter, twoPi, freqMHz, tables, countBefore + 1,
                 countAfter, arrangement);
}

float LoadRAtFreq(int item, float freqMHz, const VArray<float, 2>& rlc,
                  const VArray<QString, 1>& rlcType) {
    return rAtFreq(rlc(1, item), rlc(4, item), freqMHz, rlcType(item));
}

// Uses the same scaling as the conversions, so a displayed or calculated R agrees with a converted
// one.
float LNetRAtFreq(int branch, int item, float freqMHz, const VArray<float, 3>& rlc,
                  const VArray<QString, 2>& rlcType) {
    return rAtFreq(rlc(branch, 1, item), rlc(branch, 4, item), freqMHz, rlcType(branch, item));
}

/*
 * Replaces chains of in-line wires with differing diameters by equivalent elements of one diameter
 * and a corrected length. ApplySteppedDiaCorrection follows each chain from an open end, checks
 * what is placed on it, has SolveSDCGroup find length and diameter, and scales the wire ends about
 * a fixed point. The description keeps its own wires; the results go to the shared correction
 * state and to the calculation state. The member list in that shared state describes one chain at
 * a time, and several functions read it instead of taking it as an argument, so it must be filled
 * before they are called. Connections and object positions must be up to date beforehand, as
 * ShowSDCInfo arranges for the placement.
 */
#include "calc/steppeddia.h"

#include "calc/rundriver.h"
#include "calc/segcheck.h"
#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/filewrite.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/ownfiles.h"
#include "common/settingsstore.h"
#include "common/tarvoini.h"
#include "common/vberror.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/rowops.h"
#include "model/segtable.h"
#include "model/wireconn.h"
#include "platform/outsidelib.h"
#include "state/calcstate.h"
#include "state/editorport.h"
#include "state/startoptions.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

SDCState& g_sdc = sdcState();
// Empty until sdcNumerics() is first called. That function hands out a reference, so the methods
// can be exchanged from outside.
SDCNumerics g_numerics;

// Free-space wave number per MHz (radians per metre).
constexpr double kWaveNumberPerMHz = 0.020958450219516797;

// "SDC.log" while a correction runs.
struct SdcLog {
    // Null means no log is kept. line() then does nothing, so the solver can log without asking.
    std::unique_ptr<QFile> file;
    void line(const QString& text) {
        if (file) {
            file->write((text + QLatin1Char('\n')).toUtf8());
        }
    }
    // The log as it is now is the program's: the next run may start it afresh.
    void close() {
        // The name is taken while the file object still exists, and the file is closed before it
        // is recorded, so that buffered text has been written out by then.
        if (file) {
            const QString path = file->fileName();
            file->close();
            RecordOwnFile(path);
        }
        file.reset();
    }
};
SdcLog g_log;

QString boolText(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// The numerical methods through the outside library QXWf37.
using ImpedanceFn = void(double*, const int32_t*, const double*, const double*, const double*,
                         const double*);
using NewtonFn = void(const int32_t*, int32_t*, double*, const double*, const double*,
                      const double*, const double*, const int32_t*, const int32_t*, const int32_t*,
                      const double*, double*, int32_t*);
using DeallocFn = void();

// Created on first use and shared by the three entry points below.
OutsideLib& qxwf37() {
    static OutsideLib lib("QXWf37.so", QStringLiteral("outside library"));
    return lib;
}

// A VBError from the library is turned into a failed result: false from impedance, -1 from solve.
// SolveSDCGroup then goes on or gives up by status, and no exception leaves the run because of it.
SDCNumerics libraryNumerics() {
    SDCNumerics n;
    n.impedance = [](double Z[2], int32_t sections, const double* z, const double* dia, double k,
                     double scale) {
        static void* slot = nullptr;
        try {
            // The entry points take addresses even for plain numbers, hence the pointers to local
            // values here and in solve.
            qxwf37().fn<ImpedanceFn>(slot, "FORfdcpxZ11monoTapered")(Z, &sections, z, dia, &k,
                                                                     &scale);
            // Infinite or not-a-number results count as failure, since they would spoil the
            // targets of the solver.
            return std::isfinite(Z[0]) && std::isfinite(Z[1]);
        } catch (const VBError&) {
            return false;
        }
    };
    n.solve = [](int32_t& iterations, double X[2], const double A[2], const double B[2],
                 const double C[2], const double D[2], int32_t method, const double dPar[4]) {
        static void* slot = nullptr;
        const int32_t nVars = 2;
        const int32_t one = 1;
        const int32_t nPar = 4;
        double E[2] = {0.0, 0.0};
        int32_t status = -1;
        try {
            qxwf37().fn<NewtonFn>(slot, "FORNewtMultVar")(&nVars, &iterations, X, A, B, C, D, &one,
                                                          &method, &nPar, dPar, E, &status);
        } catch (const VBError&) {
            status = -1;
        }
        return status;
    };
    n.deallocate = [] {
        static void* slot = nullptr;
        try {
            // An error is swallowed because the solved length and diameter have already been
            // copied out by then.
            qxwf37().fn<DeallocFn>(slot, "FORDeallocateArrays")();
        } catch (const VBError&) {
        }
    };
    return n;
}

int32_t wireCount() {
    return curDesc().DescRecord.NWires;
}

// The monopole sections of the current member list (1-based len and dia, z 0..n).
struct Sections {
    int32_t n = 0;
    std::vector<double> z;    // 0..n
    std::vector<double> len;  // 1..n
    std::vector<double> dia;  // 1..n
    // Equals z[n]. For an ungrounded chain it is half the element, for a grounded one the whole.
    double L = 0;
    // Mean diameter weighted by section length, formed from the logarithms of the radii.
    double Davg = 0;
};

// Sections count outwards from the ground or the centre, while members count inwards from the open
// end, so the order is reversed. An ungrounded chain uses just its first half and relies on the
// other half being its mirror image. With 5 members there are 3 sections: half of member 3, then
// member 2, then member 1. With 4 members there are 2: member 2, then member 1.
Sections buildSections(bool grounded, int32_t members) {
    const Description& d = curDesc();
    const VArray<int32_t, 2>& m = g_sdc.SDCGroupMembers;
    Sections s;
    const bool odd = members % 2 == 1;
    s.n = grounded ? members : members / 2 + (odd ? 1 : 0);
    s.z.assign(static_cast<std::size_t>(s.n) + 1, 0.0);
    s.len.assign(static_cast<std::size_t>(s.n) + 1, 0.0);
    s.dia.assign(static_cast<std::size_t>(s.n) + 1, 0.0);
    double logSum = 0;
    for (int32_t i = 1; i <= s.n; ++i) {
        const int32_t wire = m(1, s.n - i + 1);
        double len = d.WireLength(wire);
        // The centre lies in the middle of this wire, so half of it belongs to the monopole.
        if (!grounded && odd && i == 1) {
            len /= 2.0;
        }
        s.len[static_cast<std::size_t>(i)] = len;
        s.dia[static_cast<std::size_t>(i)] = d.WireDia(wire);
        s.z[static_cast<std::size_t>(i)] = s.z[static_cast<std::size_t>(i) - 1] + len;
        logSum += len * std::log(s.dia[static_cast<std::size_t>(i)] / 2.0);
    }
    s.L = s.z[static_cast<std::size_t>(s.n)];
    // A geometric mean: two equally long sections of diameter 10 and 40 have radii 5 and 20, mean
    // radius 10, and so give 20, not 25. A chain without length gives 0 instead of a division by
    // zero.
    s.Davg = s.L > 0 ? 2.0 * std::exp(logSum / s.L) : 0.0;
    return s;
}

// The segment touching the given wire end: the first one of the wire for end 1, otherwise the
// last. Callers pass 3 - end to get the opposite end.
int32_t firstSegOf(const VArray<int32_t, 2>& range, int32_t wire, int32_t end) {
    return range(end == 1 ? 1 : 2, wire);
}

// Whether two loads have the same value in the description's load value form.
bool sameLoad(const Description& d, int a, int b) {
    // Values are compared exactly, without tolerance, and in the form the description uses: "R",
    // "L", or impedance for any other letter. Values held in the other forms play no part.
    const QString type = d.DescRecord.LoadTypeLetter.text();
    if (type == QLatin1String("R")) {
        if (d.LoadRLCType(a) != d.LoadRLCType(b)) {
            return false;
        }
        for (int c = 1; c <= 4; ++c) {
            if (d.LoadRLC(c, a) != d.LoadRLC(c, b)) {
                return false;
            }
        }
        return true;
    }
    if (type == QLatin1String("L")) {
        for (int nd = 1; nd <= 2; ++nd) {
            for (int p = 0; p <= 5; ++p) {
                if (d.LoadLaplace(nd, p, a) != d.LoadLaplace(nd, p, b)) {
                    return false;
                }
            }
        }
        return true;
    }
    return d.LoadZ(a) == d.LoadZ(b);
}

// Returns 0 for an entry outside the table, which checkPositions also uses for "no segment". The
// sign of the stored value is dropped, so callers compare plain segment numbers.
int32_t absSegOf(const Description& d, int t, int end, int item) {
    if (!d.ObjPos.inBounds(t, objfield::AbsSeg, end, item)) {
        return 0;
    }
    return std::abs(static_cast<int32_t>(d.ObjPos(t, objfield::AbsSeg, end, item)));
}

}  // namespace

SDCNumerics& sdcNumerics() {
    // Just impedance is tested: while it is empty, the whole set is replaced by the library's,
    // including a solve or deallocate set earlier.
    if (!g_numerics.impedance) {
        g_numerics = libraryNumerics();
    }
    return g_numerics;
}

void resetSDCNumerics() {
    g_numerics = SDCNumerics{};
}

// A missing or non-numeric option gives 15 percent. Values above 100 switch off the length test in
// SolveSDCGroup.
float GetSDC0LenTolPct() {
    const VVariant v = GetSpecialOptionOf(QStringLiteral("SDC0LenTolPct"));
    return v.isNumeric() ? static_cast<float>(v.toDouble()) : 15.0f;
}

bool QXSDCCIsOff() {
    return OptionIs(QStringLiteral("QXSDCC"), QStringLiteral("OFF"));
}

bool SDCSLPosCkIsOff() {
    return OptionIs(QStringLiteral("SDCSLPosCk"), QStringLiteral("OFF"));
}

// These values hold until ApplySteppedDiaCorrection runs with SDCQueryEachRun set; it then reads
// the tolerance and the two switches again.
void LoadSDCStartOptions() {
    const StartOptions& o = startOptions();
    g_sdc.SDCLogOn = o.SDCLog;
    g_sdc.SDCQueryEachRun = o.SDCOptRunTimeQuery;
    g_sdc.SDCLenTolPct = o.SDC0LenTolPct;
    g_sdc.SDCCollinearOff = o.QXSDCCOff;
    g_sdc.SDCPosCheckOff = o.SDCSLPosCkOff;
}

// Acts on the members of the current chain, so the list and its count must be set first. Zero or
// below is a reason from SDCStatusText, above zero the number of a corrected group.
void SetSDCGroupStatus(int32_t code) {
    for (int32_t i = 1; i <= g_sdc.SDCMemberCount; ++i) {
        g_sdc.SDCGroupCode(g_sdc.SDCGroupMembers(1, i)) = code;
    }
}

QString SDCStatusText(int32_t code) {
    switch (code) {
        // Also the text for wires that no chain reached, since 0 is the code they start with.
        case 0:
            return QStringLiteral("  Incorrect group end conditions");
        case -1:
            return QStringLiteral("  Wires not collinear");
        case -2:
            return QStringLiteral("  Only one wire in group");
        case -3:
            return QStringLiteral("  All wires same diameter");
        case -4:
            return QStringLiteral("  Non symmetrical lengths");
        case -5:
            return QStringLiteral("  Non symmetrical diameters");
        case -6:
            return QStringLiteral("  Group too long or short");
        case -7:
            return QStringLiteral("  No converge");
        case -8:
            return QStringLiteral("  Misplaced source(s)");
        case -9:
            return QStringLiteral("  Misplaced load(s)");
        case -10:
            return QStringLiteral("  Misplaced transmission line(s)");
        case -11:
            return QStringLiteral("  Other wires connected to group");
        default:
            return QString();
    }
}

void GetSDCGroupStatusText(int32_t wire, VArray<QString, 1>& words) {
    // There are eight entries whatever the outcome, and those not needed stay empty. Code -2 fills
    // five: "Only", "one", "wire", "in", "group".
    words.ReDim(1, 8);
    if (!g_sdc.SDCGroupCode.inBounds(wire)) {
        return;
    }
    const int32_t code = g_sdc.SDCGroupCode(wire);
    if (code > 0) {
        return;
    }
    // Skipping empty parts removes the two leading blanks of the text, which would otherwise take
    // up the first entries.
    const QStringList parts = SDCStatusText(code).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size() && i < 8; ++i) {
        words(i + 1) = parts[i];
    }
}

// A closed-form estimate for the current chain, worked in 32-bit float. It measures how far each
// section's log radius departs from the mean and weights this by the section's position. The
// result is unchecked; SolveSDCGroup tests it for being positive, finite and near resonance.
void EstimateUniformElement(bool grounded, float& length, float& diameter) {
    const Sections s = buildSections(grounded, g_sdc.SDCMemberCount);
    const float L = static_cast<float>(s.L);
    float S = 0;
    for (int32_t i = 1; i <= s.n; ++i) {
        const float r = static_cast<float>(s.dia[static_cast<std::size_t>(i)]) / 2.0f;
        S += static_cast<float>(s.len[static_cast<std::size_t>(i)]) / L * std::log(r);
    }
    const float c = static_cast<float>(M_PI) / L;
    float P1 = 0, P2 = 0, P3 = 0, P4 = 0;
    for (int32_t i = 1; i <= s.n; ++i) {
        const float r = static_cast<float>(s.dia[static_cast<std::size_t>(i)]) / 2.0f;
        // Zero where a section has the mean radius. With equal diameters the four sums therefore
        // vanish, apart from rounding.
        const float di = std::log(r) - S;
        const float zi = static_cast<float>(s.z[static_cast<std::size_t>(i)]);
        const float zp = static_cast<float>(s.z[static_cast<std::size_t>(i) - 1]);
        // The angle runs from 0 at the centre or ground to pi at the open end.
        const float u = c * zi;
        const float v = c * zp;
        P1 -= 60.0f * di * (std::cos(u) - std::cos(v));
        P2 += 60.0f * di * (std::sin(u) - std::sin(v));
        P3 += (zi * std::sin(u) - zp * std::sin(v)) * 120.0f * di / L;
        P4 += (zi * std::cos(u) - zp * std::cos(v)) * 120.0f * di / L;
    }
    const float E = -21.13f + P1;
    // Average characteristic impedance, 120 * (ln(2L / r) - 1) with r the mean radius. Length and
    // radius must be in the same unit: L = 5 and r = 0.01 give about 709 ohms.
    const float Z0 = 120.0f * (std::log(2.0f * L) - S - 1.0f);
    const float t = 1.0f - E / Z0;
    const float F = (42.545f - P2) * t;
    const float G = Z0 - 2.0f * E - t * (P4 + 56.93f) - (F / Z0) * (P3 + 76.39f);
    // With P2 = 0 the bracket is zero, so m is 1 and the length stays L.
    const float m = 1.0f - 2.0f * (F - 42.545f * t) / (static_cast<float>(M_PI) * G);
    const float R = G * m;
    const float W = 4253.0f / Z0 + R + 14.67f + 68673.0f / (Z0 * Z0);
    length = L / m;
    diameter = 4.0f * length * std::exp(-(W / 120.0f + 1.0f));
    // Doubling has to come last, because the diameter is worked out from the half length.
    if (!grounded) {
        length *= 2.0f;
    }
}

// Tries the closed form first and then two numerical methods, stopping at the first success. A
// status of 0 or more means length and diameter are corrected values; a negative one leaves the
// real length and the mean diameter. The sections come from the current member list in the shared
// state.
void SolveSDCGroup(bool grounded, int32_t members, bool sourcesMisplaced, bool loadsMisplaced,
                   const VArray<int32_t, 2>& memberList, int32_t& status, float& length,
                   float& diameter) {
    (void)memberList;  // the member list is the module's current one
    const Description& d = curDesc();
    const Sections s = buildSections(grounded, members);
    const double f = SngToDbl(calcState().CurFreqMHz);
    // Radians per metre, so the section lengths must be in metres. 14 MHz gives about 0.293, a
    // wavelength of about 21.4 m.
    const double k = kWaveNumberPerMHz * f;
    const float lambda = d.Wavelength;
    const RunDriverState& run = runDriverState();
    // The description of the group is logged in the first phase of a run; later phases add just
    // their frequency and tries.
    if (run.RunPhase <= 1) {
        g_log.line(QString());
        g_log.line(QStringLiteral("Number in group = ") + QString::number(members));
        g_log.line(QStringLiteral("Number sections = ") + QString::number(s.n));
        g_log.line(QStringLiteral("Monopole length = ") + GeneralFormSng(static_cast<float>(s.L)));
        g_log.line(QStringLiteral("Avg diameter = ") + GeneralFormSng(static_cast<float>(s.Davg)));
        g_log.line(QStringLiteral("Sources, loads = ") + boolText(sourcesMisplaced) +
                   QStringLiteral(", ") + boolText(loadsMisplaced));
    }
    g_log.line(QString());
    g_log.line(QStringLiteral("--Freq. = ") + GeneralFormSng(calcState().CurFreqMHz) +
               QStringLiteral(" MHz"));

    // Turns monopole lengths back into whole element lengths.
    const double whole = grounded ? 1.0 : 2.0;
    length = static_cast<float>(s.L * whole);
    diameter = static_cast<float>(s.Davg);
    status = -1;
    bool numerical = false;
    bool haveRef = false;
    double zRef[2] = {0.0, 0.0};
    double zRefMag = 0;
    SDCNumerics& num = sdcNumerics();
    const int methods[3] = {0, 2, 4};
    for (int t = 1; t <= 3; ++t) {
        const int method = methods[t - 1];
        g_log.line(QString());
        g_log.line(QStringLiteral("Try ") + QString::number(t));
        g_log.line(QStringLiteral("Fctn Nr ") + QString::number(method));
        if (method == 0) {
            // Records whether the library has been used, and so whether its arrays must be
            // released at the end.
            numerical = false;
            // The closed form is not used with misplaced sources or loads. The loop moves on to
            // the numerical methods, which do not look at these flags.
            if (sourcesMisplaced) {
                status = -6;
                continue;
            }
            if (loadsMisplaced) {
                status = -7;
                continue;
            }
            float le = 0, de = 0;
            EstimateUniformElement(grounded, le, de);
            if (!(le > 0.0f) || !(de > 0.0f) || !std::isfinite(le) || !std::isfinite(de)) {
                status = -5;  // no sensible estimate is no resonance either
                continue;
            }
            if (g_sdc.SDCLenTolPct <= 100.0f) {
                // The expected resonant length, found from the wavelength to diameter ratio. For a
                // ratio of 1000, y is 3 and the polynomial gives about 0.956 of a quarter wave. A
                // tolerance of 15 percent then accepts a monopole of about 0.81 to 1.10 quarter
                // waves.
                const float y = Log10Sng(lambda / de);
                float J = (0.14307f * y + 0.720484f - 0.0225259f * y * y - 0.00043545f * y * y * y +
                           0.000255593f * y * y * y * y) *
                          lambda / 4.0f;
                if (!grounded) {
                    J *= 2.0f;
                }
                if (static_cast<float>(std::fabs(le - J) / J) >
                    static_cast<float>(g_sdc.SDCLenTolPct / 100.0f)) {
                    status = -5;
                    continue;
                }
            }
            status = 3;
            length = le;
            diameter = de;
            break;
        }
        numerical = true;
        // Both numerical methods need the impedance of the real, stepped element as reference, so
        // it is computed once. If that fails, trying the other method is pointless and the loop
        // ends.
        if (!haveRef) {
            haveRef = true;
            if (!num.impedance(zRef, s.n, s.z.data(), s.dia.data() + 1, k, 1.0)) {
                status = -1;
                g_log.line(QStringLiteral("Status = ") + QString::number(status));
                break;
            }
            zRefMag = std::sqrt(zRef[0] * zRef[0] + zRef[1] * zRef[1]);
        }
        double z2[2] = {0.0, 0.0};
        // Two unknowns, length and diameter, need two conditions. The second is the impedance
        // after a small change: wave number up by 0.1 percent for method 2, scale up by 0.2
        // percent for method 4. The second value of dPar must match that step, 0.001 or 0.002.
        const bool ok = method == 2
                            ? num.impedance(z2, s.n, s.z.data(), s.dia.data() + 1, 1.001 * k, 1.0)
                            : num.impedance(z2, s.n, s.z.data(), s.dia.data() + 1, k, 1.002);
        if (!ok) {
            status = -1;
            continue;
        }
        const double dPar[4] = {f, method == 2 ? 0.001 : 0.002, 5.0 * s.Davg, 0.01 * s.Davg};
        // The search starts from the real length and the mean diameter, and X holds the solution
        // afterwards.
        double X[2] = {s.L, s.Davg};
        const double A[2] = {zRef[1], z2[1]};
        const double B[2] = {0.0001, 0.001};
        const double C[2] = {0.00001 * zRefMag, 0.00001 * zRefMag};
        const double D[2] = {0.0001, 0.001};
        // Passed by reference, so the log shows what the solver left in it.
        int32_t iterations = 50;
        status = num.solve(iterations, X, A, B, C, D, method, dPar);
        g_log.line(QString::number(iterations) + QStringLiteral(" Iterations"));
        g_log.line(QStringLiteral("Status = ") + QString::number(status));
        if (status >= 0) {
            length = static_cast<float>(X[0] * whole);
            diameter = static_cast<float>(X[1]);
            break;
        }
    }
    // Also restores usable values after a failed search, whatever the solver did to its variables.
    if (status < 0) {
        length = static_cast<float>(s.L * whole);
        diameter = static_cast<float>(s.Davg);
    }
    // Runs after failure too, since the library may have been called before the try failed.
    if (numerical && num.deallocate) {
        num.deallocate();
    }
    g_sdc.LastSolveStatus = status;
}

namespace {

// Position checks of step 5. Returns 0 to go on, else the status that ends the group.
int32_t checkPositions(bool grounded, int32_t members, const VArray<int32_t, 2>& range,
                       bool& sourcesMisplaced, bool& loadsMisplaced) {
    const Description& d = curDesc();
    const VArray<int32_t, 2>& m = g_sdc.SDCGroupMembers;
    // The segments at the feed point; seg1 stays 0 when there is just one. m(2, k) is the end of
    // member k that faces the start of the chain, so 3 - m(2, k) is its far end.
    int32_t seg0 = 0;
    int32_t seg1 = 0;
    if (grounded) {
        const int32_t w = m(1, members);
        seg0 = firstSegOf(range, w, 3 - m(2, members));
    } else if (members % 2 == 1) {
        const int32_t w = m(1, members / 2 + 1);
        const int32_t n = d.WireSegs(w);
        const int32_t f = range(1, w);
        // A centre wire with 5 segments starting at 11 has its middle at 13. With 6 segments the
        // centre falls between 13 and 14, and both are kept.
        if (n % 2 == 1) {
            seg0 = f + n / 2;
        } else {
            seg0 = f + n / 2 - 1;
            seg1 = f + n / 2;
        }
    } else {
        // The centre is the junction of the two middle members, so the segment on each side of it
        // counts.
        const int32_t a = members / 2;
        seg0 = firstSegOf(range, m(1, a), 3 - m(2, a));
        seg1 = firstSegOf(range, m(1, a + 1), m(2, a + 1));
    }
    const bool single = seg1 == 0;
    const DescRec& rec = d.DescRecord;
    for (int32_t i = 1; i <= members; ++i) {
        const int32_t w = m(1, i);
        for (int32_t s = range(1, w); s <= range(2, w); ++s) {
            const bool atCentre = single && s == seg0;
            if (d.SourceKind != 1) {
                for (int k = 1; k <= rec.NSources; ++k) {
                    for (int j = 1; j <= 2; ++j) {
                        if (absSegOf(d, objtype::Source, j, k) != s) {
                            continue;
                        }
                        bool ok = atCentre;
                        // With two centre segments a source must be a split one with a half on
                        // each, in either order.
                        if (!ok && !single && IsSplitSource(d, k, objtype::Source)) {
                            const int32_t a = absSegOf(d, objtype::Source, 1, k);
                            const int32_t b = absSegOf(d, objtype::Source, 2, k);
                            ok = (a == seg0 && b == seg1) || (a == seg1 && b == seg0);
                        }
                        if (!ok) {
                            // A misplaced source does not end the group; it just bars the closed
                            // form in SolveSDCGroup.
                            sourcesMisplaced = true;
                        }
                    }
                }
            }
            for (int k = 1; k <= rec.NLoads; ++k) {
                // Loads sit on one segment, so end 1 is enough. One on a single centre segment
                // needs no partner.
                if (absSegOf(d, objtype::Load, 1, k) != s || atCentre) {
                    continue;
                }
                if (single || (s != seg0 && s != seg1)) {
                    loadsMisplaced = true;
                    continue;
                }
                bool failed = false;
                bool found = false;
                // On failure this call also writes the code to the members. For a load on seg0
                // that is provisional, as the solver's outcome replaces it if the group goes on.
                CheckSDCLoadPair(s == seg0 ? seg1 : seg0, found, k, sdcstatus::MisplacedLoads,
                                 s == seg0 ? seg0 : seg1, failed);
                if (failed) {
                    if (s == seg0) {
                        loadsMisplaced = true;
                    } else {
                        return sdcstatus::MisplacedLoads;
                    }
                }
            }
            for (int t = objtype::TLine; t <= objtype::Net; ++t) {
                const int32_t count = ObjectCount(t, rec);
                for (int k = 1; k <= count; ++k) {
                    for (int j = 1; j <= 2; ++j) {
                        // Two-port items are accepted on a single centre segment. Anywhere else
                        // they end the group, even on one of two centre segments.
                        if (absSegOf(d, t, j, k) == s && !atCentre) {
                            return sdcstatus::MisplacedTwoPorts;
                        }
                    }
                }
            }
        }
    }
    return 0;
}

}  // namespace

// Passes when otherSeg carries exactly one other load and its value equals that of the given load.
// None, an unequal one or a second one fails, and the failure code is written to the current
// group.
void CheckSDCLoadPair(int32_t otherSeg, bool& found, int32_t load, int32_t code, int32_t ownSeg,
                      bool& failed) {
    (void)ownSeg;
    const Description& d = curDesc();
    found = false;
    failed = false;
    for (int k = 1; k <= d.DescRecord.NLoads; ++k) {
        if (k == load || absSegOf(d, objtype::Load, 1, k) != otherSeg) {
            continue;
        }
        if (found || !sameLoad(d, load, k)) {
            failed = true;
            break;
        }
        found = true;
    }
    // No partner at all is as wrong as an unequal one: the centre would be fed asymmetrically.
    if (!found) {
        failed = true;
    }
    if (failed) {
        SetSDCGroupStatus(code);
    }
}

// The corrected arrays start as copies of the real wires, so wires outside a corrected group, or
// all of them when the function returns early, keep their geometry. applied becomes true as soon
// as one group is corrected.
void ApplySteppedDiaCorrection(bool& applied) {
    applied = false;
    const Description& d = curDesc();
    const int32_t n = wireCount();
    g_sdc.SDCWireEnds = d.WireEnds;
    g_sdc.SDCWireDia = d.WireDia;
    CalcState& cs = calcState();
    // One extra element lets the wire number serve as index.
    cs.SDCGroup.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    cs.SDCDia.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0f);
    for (int32_t w = 1; w <= n; ++w) {
        cs.SDCDia[static_cast<std::size_t>(w)] = d.WireDia(w);
    }
    // Without a connection analysis there are no chains to follow.
    if (!IsSDCOn() || n < 1 || !d.WireConn.inBounds(3, 2, n)) {
        return;
    }
    // Codes start at 0, which the loop below takes as "not yet handled".
    g_sdc.SDCGroupCode.ReDim(1, std::max(n, 1));
    g_sdc.SDCGroupMembers.ReDim(1, 2, 1, std::max(n, 1));
    g_sdc.SDCMemberCount = 0;
    if (g_sdc.SDCQueryEachRun) {
        g_sdc.SDCLenTolPct = GetSDC0LenTolPct();
        g_sdc.SDCCollinearOff = QXSDCCIsOff();
        g_sdc.SDCPosCheckOff = SDCSLPosCkIsOff();
    }
    g_log.close();
    // No output folder set: no log, rather than one in whatever folder happens to be current.
    if (g_sdc.SDCLogOn && !cfg().OF7Path.isEmpty()) {
        auto file = std::make_unique<QFile>();
        // From phase 2 on, the log of the same run is carried on instead of being started again.
        const bool fresh = runDriverState().RunPhase < 2;
        const QString path = cfg().OF7Path + QStringLiteral("SDC.log");
        // Only a log the program wrote is started afresh or carried on: a file of the user's by
        // that name is neither emptied nor written into.
        QString why;
        const bool own = fresh ? RemoveOwnFile(OwnRoad::SDCLog, path, &why) : IsOwnFile(path);
        if (!own) {
            static QSet<QString> told;
            // The message appears once per path while the program runs, not at each calculation.
            if (fresh && !told.contains(path)) {
                told.insert(path);
                MsgBox(QStringLiteral("The stepped-diameter correction log is not written: ") +
                           path + QStringLiteral(" is not a log the program wrote (") + why +
                           QStringLiteral(") and was left as it is."),
                       mb::Exclamation, QString());
            }
        } else if (OpenForWriting(*file, path, false)) {
            g_log.file = std::move(file);
            if (fresh) {
                const QDateTime now = QDateTime::currentDateTime();
                g_log.line(now.date().toString(Qt::ISODate) + QStringLiteral("   ") +
                           now.time().toString(QStringLiteral("HH:mm:ss")));
                g_log.line(d.DescRecord.Title.text());
            }
        }
    }

    VArray<int32_t, 2> range;
    BuildSegTable(n, d.WireSegs, range);
    int32_t groupNumber = 0;
    VArray<int32_t, 2>& m = g_sdc.SDCGroupMembers;
    for (int32_t i = 1; i <= n; ++i) {
        // Wires already in a chain, corrected or refused, carry a code and are passed over, so a
        // chain is not taken up again from its other end.
        if (g_sdc.SDCGroupCode(i) != 0) {
            continue;
        }
        int32_t startEnd = 0;
        for (int j = 1; j <= 2 && startEnd == 0; ++j) {
            if (d.WireConn(1, j, i) == 0) {
                startEnd = j;
            }
        }
        // Without an open end the wire cannot start a chain. It keeps code 0 unless a chain
        // starting at a later wire takes it in.
        if (startEnd == 0) {
            continue;
        }
        // The walk along the chain, as the deck writer takes it.
        const SteppedChain chain = WalkSteppedChain(d, i, startEnd, g_sdc.SDCCollinearOff);
        // The list must be in place before any status is set, because SetSDCGroupStatus and the
        // solver read it.
        g_sdc.SDCMemberCount = static_cast<int32_t>(chain.members.size());
        for (int32_t k = 1; k <= g_sdc.SDCMemberCount; ++k) {
            m(1, k) = chain.members[static_cast<size_t>(k) - 1].first;
            m(2, k) = chain.members[static_cast<size_t>(k) - 1].second;
        }
        if (chain.failure != 0) {
            SetSDCGroupStatus(chain.failure);
            continue;
        }
        const int32_t members = g_sdc.SDCMemberCount;
        const bool grounded = chain.grounded;
        const double total = chain.length;
        int32_t failure = 0;
        bool sourcesMisplaced = false;
        bool loadsMisplaced = false;
        // With the check switched off both flags stay false, so the closed form is tried wherever
        // sources and loads sit.
        if (!g_sdc.SDCPosCheckOff) {
            failure = checkPositions(grounded, members, range, sourcesMisplaced, loadsMisplaced);
            if (failure != 0) {
                SetSDCGroupStatus(failure);
                continue;
            }
        }
        int32_t status = 0;
        float L = 0;
        float D = 0;
        SolveSDCGroup(grounded, members, sourcesMisplaced, loadsMisplaced, m, status, L, D);
        if (status < 0) {
            SetSDCGroupStatus(status == -7   ? sdcstatus::MisplacedLoads
                              : status == -6 ? sdcstatus::MisplacedSources
                              : status == -5 ? sdcstatus::TooLongOrShort
                                             : sdcstatus::NoConverge);
            continue;
        }
        // Counts successful groups alone, from 1, so a group number cannot be mistaken for a
        // failure code.
        ++groupNumber;
        SetSDCGroupStatus(groupNumber);
        applied = true;
        double C[3];
        const int32_t lastW = m(1, members);
        const int32_t lastFar = 3 - m(2, members);
        // The point that stays put while the chain is scaled: the far end of the last wire if
        // grounded, otherwise midway between the two outer ends. Ground contact or element centre
        // is thus kept.
        for (int c = 1; c <= 3; ++c) {
            if (grounded) {
                C[c - 1] = d.WireEnds(c, lastFar, lastW);
            } else {
                C[c - 1] = (static_cast<double>(d.WireEnds(c, lastFar, lastW)) +
                            d.WireEnds(c, m(2, 1), m(1, 1))) /
                           2.0;
            }
        }
        // If the chain measures 10 m and the solver gives 9.8 m, the factor is 0.98 and an end 5 m
        // from the fixed point moves to 4.9 m. Joined ends stay joined, as all members share point
        // and factor.
        const double factor = total > 0 ? L / total : 1.0;
        for (int32_t k = 1; k <= members; ++k) {
            const int32_t wire = m(1, k);
            g_sdc.SDCWireDia(wire) = D;
            cs.SDCGroup[static_cast<std::size_t>(wire)] = groupNumber;
            cs.SDCDia[static_cast<std::size_t>(wire)] = D;
            for (int end = 1; end <= 2; ++end) {
                for (int c = 1; c <= 3; ++c) {
                    g_sdc.SDCWireEnds(c, end, wire) = static_cast<float>(
                        C[c - 1] + (d.WireEnds(c, end, wire) - C[c - 1]) * factor);
                }
            }
        }
    }
    // The member list has no meaning between runs; group codes and corrected wires remain.
    g_sdc.SDCMemberCount = 0;
    g_sdc.SDCGroupMembers.Erase();
    g_log.close();
}

void FreeSDCGroupData() {
    // While the view is marked as shown, its corrected wires are kept.
    if (!g_sdc.SDCViewShown) {
        g_sdc.SDCWireDia.Erase();
        g_sdc.SDCWireEnds.Erase();
    }
}

void ShowSDCInfo(bool backToWires) {
    EditorPort& ed = editors();
    if (backToWires) {
        g_sdc.SDCViewShown = false;
        ed.unload(QStringLiteral("C"));
        ed.show(QStringLiteral("G"), WiresGridPos{});
        return;
    }
    int32_t bits = 0;
    // Wires of zero length or lying on one another end the call here, with the windows left as
    // they are.
    CheckBadWires(false, false, bits, true);
    if ((bits & (wirestatus::ZeroLength | wirestatus::Duplicate)) != 0) {
        return;
    }
    Description& d = curDesc();
    // Positions depend on the segment table, and the correction's checks depend on the positions,
    // so these steps must keep their order.
    BuildSegTable(d.DescRecord.NWires, d.WireSegs, d.WireSegRange);
    PlaceAllObjects();
    bool applied = false;
    ApplySteppedDiaCorrection(applied);
    ed.unload(QStringLiteral("G"));
    // Set before the window opens, so that FreeSDCGroupData keeps the arrays from then on.
    g_sdc.SDCViewShown = true;
    ed.show(QStringLiteral("C"), WiresGridPos{});
}

void RefreshSDCView(bool& switched) {
    switched = false;
    EditorPort& ed = editors();
    if (ed.WiresWinOpen()) {
        ed.ShowSDCMenu(IsSDCOn());
    }
    // Once the correction is off there is nothing for the view to show, so the wires return and
    // switched tells the caller.
    if (ed.isShown(QStringLiteral("C")) && !IsSDCOn()) {
        ShowSDCInfo(true);
        switched = true;
    }
}

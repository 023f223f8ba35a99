/*
 * Translates a run's input tables into the text of a NEC-2 card deck and records in the plan how
 * segments, sources and the requested output were laid out, so that nec2c's listing can be mapped
 * back. Ports that have no place on the antenna get provisional host numbers while sources,
 * network rows and lines are scanned; these turn into real segments once the host wires are
 * written, before any card refers to them. Cards are gathered in deck order: geometry, ground,
 * loads, excitation, networks, request. A failed check ends the build with a status, a message and
 * an empty deck.
 */
#include "engine/necdeck.h"

#include "common/enginecaps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace {

constexpr double kPiEngine = 3.14159265358979323846;
// In henries per metre. The coating formula divides it by 2 pi, which leaves 2e-7, so wire
// dimensions have to be in metres.
constexpr double kMu0 = 1.256637061435916e-6;
constexpr double kSqrt2 = 1.4142135623730951;

// Bounds-checked read: an unallocated array or an index outside it gives zero, so callers treat an
// absent table like one filled with zeros.
template <typename T>
T at1(const VArray<T, 1>& a, int i) {
    return a.isAllocated() && i >= a.LBound(1) && i <= a.UBound(1) ? a(i) : T{};
}
// The same for two dimensions. A run without a WireInsul table, for example, reads thickness 0 for
// every wire and so gets no coating cards.
template <typename T>
T at2(const VArray<T, 2>& a, int i, int j) {
    return a.isAllocated() && i >= a.LBound(1) && i <= a.UBound(1) && j >= a.LBound(2) &&
                   j <= a.UBound(2)
               ? a(i, j)
               : T{};
}

QByteArray intText(int64_t v) {
    return QByteArray::number(static_cast<qlonglong>(v));
}

// One deck line: the mnemonic, then the integers, then the reals in the order of the f() calls.
// Fields are positional, so unused ones before a used one must still be written as 0. Card("LD",
// {4, 0, 7, 7}).f(50).f(0) gives "LD 4 0 7 7 50 0".
struct Card {
    QByteArray line;
    Card(const char* mnemonic, std::initializer_list<int64_t> ints) : line(mnemonic) {
        for (int64_t v : ints) {
            line += ' ' + intText(v);
        }
    }
    Card& f(double v) {
        line += ' ' + deckNumber(v);
        return *this;
    }
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// Centre of absolute segment s (1-based) of the run's wires.
Vec3 segmentCentre(const CalcInputData& in, int32_t s) {
    int32_t first = 1;
    for (int w = 1; w <= in.WireCount; ++w) {
        const int32_t n = in.WireSegs(w);
        if (s >= first && s < first + n) {
            // Fraction of the way along the wire. With wires of 5 and 3 segments, s = 7 finds
            // first = 6 and t = (7 - 6 + 0.5) / 3 = 0.5, the middle of the second wire.
            const double t = (s - first + 0.5) / n;
            Vec3 c;
            c.x = in.WireEnds(1, 1, w) + t * (in.WireEnds(1, 2, w) - in.WireEnds(1, 1, w));
            c.y = in.WireEnds(2, 1, w) + t * (in.WireEnds(2, 2, w) - in.WireEnds(2, 1, w));
            c.z = in.WireEnds(3, 1, w) + t * (in.WireEnds(3, 2, w) - in.WireEnds(3, 1, w));
            return c;
        }
        first += n;
    }
    // A segment beyond the last wire gives the origin, so the caller checks the range first.
    return {};
}

// Returns false so that a check can end the build in one statement. Other plan fields keep what
// was set so far, so after a failure only the status and the message mean anything.
bool fail(DeckPlan& plan, int32_t status, const QString& text) {
    plan.status = status;
    plan.problem = text;
    plan.deck.clear();
    return false;
}

}  // namespace

// Gives the text of one real field. A float 0.1 widened to double comes out as a short decimal
// that reads back as the same float, while the double 0.1 is not a float value and becomes
// 1.000000000E-01.
QByteArray deckNumber(double value) {
    if (!std::isfinite(value)) {
        value = 0;  // callers check their values; never hand nec2c a word it would skip
    }
    // Negative zero compares equal to 0 and is caught here too, so "-0" is not written.
    if (value == 0) {
        return QByteArrayLiteral("0");
    }
    char buf[64];
    const float f = static_cast<float>(value);
    std::to_chars_result r;
    // Values that are floats are written in their shortest exact form; others with 10 digits.
    if (static_cast<double>(f) == value) {
        r = std::to_chars(buf, buf + sizeof buf, f);
    } else {
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 9);
    }
    // to_chars writes no terminating zero, so the length has to come from the returned pointer.
    QByteArray text(buf, static_cast<qsizetype>(r.ptr - buf));
    return text.replace('e', 'E');
}

// The plan is reset first, so nothing survives from an earlier build. Cards collect in a local
// list and reach plan.deck only after the last check has passed.
bool buildNecDeck(const CalcInputData& in, DeckPlan& plan) {
    plan = DeckPlan{};
    const CalcSettingsRecord& s = in.Settings;
    // Padding makes all four positions readable even for a short or empty code; a blank matches
    // none of the letters tested below.
    const QString code = in.GroundModelCode.leftJustified(4, QLatin1Char(' '));
    const QChar boundary = code[0];
    const QChar ground = code[1];
    const QChar plotType = code[2];
    const QChar analysis = code[3];
    const double freq = s.CurFreqMHz;
    // Written as !(x > 0) rather than x <= 0 because comparisons with NaN are false, so this form
    // rejects NaN as well. Later checks use the same form.
    if (!(freq > 0) || !std::isfinite(freq)) {
        return fail(plan, enginestatus::NoFrequency, QStringLiteral("no frequency for the run"));
    }
    // Speed of light in metres per microsecond over megahertz gives metres: 14 MHz is about 21.41
    // m.
    const double lambda = 299.792458 / freq;
    plan.overGround = ground == QLatin1Char('P') || ground == QLatin1Char('R');
    plan.planeWave = (in.PlaneWave.Flags & 1) != 0;

    std::vector<QByteArray> lines;
    lines.push_back("CM Tarvo engine run");
    lines.push_back("CE");

    // Geometry. nec2c hangs on a wire of length 0 and crashes on one without segments.
    double extent = 0;
    // Starts at 0, so it is never negative, even when all wires lie below z = 0. Together with
    // extent, the largest absolute coordinate, it decides where the host wires go.
    double maxZ = 0;
    for (int w = 1; w <= in.WireCount; ++w) {
        const int32_t n = in.WireSegs(w);
        const double r = in.WireDia(w) / 2.0;
        double len2 = 0;
        for (int c = 1; c <= 3; ++c) {
            const double d = in.WireEnds(c, 2, w) - in.WireEnds(c, 1, w);
            len2 += d * d;
            for (int e = 1; e <= 2; ++e) {
                // Has to be tested here: one infinite end makes len2 infinite, which would pass
                // the length test below.
                if (!std::isfinite(in.WireEnds(c, e, w))) {
                    return fail(plan, enginestatus::BadGeometry,
                                QStringLiteral("wire %1 has an end that is not a number").arg(w));
                }
                extent = std::max(extent, std::fabs(double(in.WireEnds(c, e, w))));
            }
        }
        maxZ = std::max({maxZ, double(in.WireEnds(3, 1, w)), double(in.WireEnds(3, 2, w))});
        if (n < 1) {
            return fail(plan, enginestatus::BadGeometry,
                        QStringLiteral("wire %1 has no segments").arg(w));
        }
        if (!(len2 > 0)) {
            return fail(plan, enginestatus::BadGeometry,
                        QStringLiteral("wire %1 has no length").arg(w));
        }
        if (!(r > 0) || !std::isfinite(r)) {
            return fail(plan, enginestatus::BadGeometry,
                        QStringLiteral("wire %1 has no diameter").arg(w));
        }
        // The tag is the wire number, and NEC-2 numbers segments in the order of the GW cards. All
        // port numbers below count this way, so cards must stay in wire order: 5 and 3 segments
        // become 1 to 5 and 6 to 8.
        Card gw("GW", {w, n});
        for (int e = 1; e <= 2; ++e) {
            for (int c = 1; c <= 3; ++c) {
                gw.f(in.WireEnds(c, e, w));
            }
        }
        gw.f(r);
        lines.push_back(gw.line);
        plan.wireSegments += n;
    }
    if (plan.wireSegments == 0) {
        return fail(plan, enginestatus::BadGeometry, QStringLiteral("the run has no wires"));
    }

    // Host wires: one-segment wires far from the antenna that carry the ports NEC-2 has no
    // other place for (current sources, one-port networks, stub ends).
    const auto& ni = in.NetworkTable;
    const int32_t netRows = in.NetRowCount;
    std::vector<int32_t> hostSegs;
    // Returns a 1-based place in hostSegs, not a segment. The two look alike, so whoever stores it
    // must also know that it is a host (a flag, or source kind 1 or 2) and convert it through
    // hostSeg later.
    auto newHost = [&]() {
        hostSegs.push_back(0);
        return static_cast<int32_t>(hostSegs.size());
    };
    const int32_t nSrc = in.SourceCount;
    // Entry 0 is unused, so that source i sits at index i, as in the 1-based input arrays.
    plan.sources.assign(static_cast<size_t>(std::max(nSrc, 0)) + 1, DeckSource{});
    const int32_t rows = in.ObjSegTable.isAllocated() ? in.ObjSegTable.UBound(2) : 0;
    // Rows of the table run sources first, then loads, then transmission lines. A missing row
    // reads as 0, which is no valid segment number.
    auto objSeg = [&](int end, int row) { return row <= rows ? at2(in.ObjSegTable, end, row) : 0; };
    if (!plan.planeWave) {
        for (int i = 1; i <= nSrc; ++i) {
            DeckSource& ds = plan.sources[static_cast<size_t>(i)];
            ds.kind = at1(in.SourceKinds, i);
            const int32_t e1 = objSeg(1, i);
            const int32_t e2 = objSeg(2, i);
            // Kinds 2 and 4 feed two segments. The sign of the second entry is polarity, not
            // position: -12 means segment 12 with sign2 = -1, applied when the EX cards are
            // written.
            const bool split = ds.kind == 2 || ds.kind == 4;
            ds.target1 = std::abs(e1);
            ds.target2 = split ? std::abs(e2) : 0;
            ds.sign2 = e2 < 0 ? -1.0 : 1.0;
            if (ds.target1 < 1 || ds.target1 > plan.wireSegments ||
                (split && (ds.target2 < 1 || ds.target2 > plan.wireSegments))) {
                return fail(plan, enginestatus::BadGeometry,
                            QStringLiteral("source %1 is not on a segment").arg(i));
            }
            // The target fields name the antenna segments being fed, the seg fields the segments
            // that get the EX card. They differ only for the current sources, kinds 1 and 2, which
            // are driven on a host and coupled to the target by a network.
            if (ds.kind == 1 || ds.kind == 2) {
                ds.seg1 = newHost();
                ds.seg2 = ds.kind == 2 ? newHost() : 0;
            } else {
                ds.seg1 = ds.target1;
                ds.seg2 = ds.target2;
            }
        }
    }
    // Which loads are parallel (one-port network rows) and the ports of every network row.
    std::set<int32_t> parallelLoads;
    // The first four columns of a network row, with flags for ports moved to a host. Every table
    // row gets an entry in order, because the NT cards later use the position here to read columns
    // 5 to 10 of the same row.
    struct NetRow {
        int32_t type, item, p1, p2;
        bool host1, host2;
    };
    std::vector<NetRow> netRows2;
    for (int r = 1; r <= netRows; ++r) {
        NetRow nr{static_cast<int32_t>(at2(ni, 1, r)),
                  static_cast<int32_t>(at2(ni, 2, r)),
                  static_cast<int32_t>(at2(ni, 3, r)),
                  static_cast<int32_t>(at2(ni, 4, r)),
                  false,
                  false};
        // The item is then a load number. The series-load loop skips it, otherwise the load would
        // enter the deck twice.
        if (nr.type == 2) {
            parallelLoads.insert(nr.item);
        }
        // Port 0 means the row has only one antenna port, so the free side goes to a host segment.
        if (nr.p1 == 0) {
            nr.p1 = newHost();
            nr.host1 = true;
        }
        if (nr.p2 == 0) {
            nr.p2 = newHost();
            nr.host2 = true;
        }
        netRows2.push_back(nr);
    }
    // Lossless lines go as TL cards; a stub end sits on a host segment with its termination.
    struct LineCard {
        int32_t p1, p2;
        bool host1, host2;
        double z0, length, y1, y2;
    };
    std::vector<LineCard> lineCards;
    const int32_t tlRowBase = nSrc + in.LoadCount;
    for (int t = 1; t <= in.TLineCount; ++t) {
        if (at2(in.TLData, 4, t) != 0.0f) {
            continue;  // lossy: a row of the network table
        }
        LineCard lc{objSeg(1, tlRowBase + t), objSeg(2, tlRowBase + t), false, false, 0, 0, 0, 0};
        double shuntEnd[3] = {0, 0, 0};
        for (int e = 1; e <= 2; ++e) {
            // A reference, so that a stub marker is replaced by its host number in the line card
            // itself.
            int32_t& p = e == 1 ? lc.p1 : lc.p2;
            if (p == kStubShorted || p == kStubOpen) {
                // Shunt admittance in siemens: 1e10 acts as a short circuit, 0 leaves the end
                // open.
                shuntEnd[e] = p == kStubShorted ? 1e10 : 0;
                p = newHost();
                (e == 1 ? lc.host1 : lc.host2) = true;
            } else if (p < 1 || p > plan.wireSegments) {
                return fail(plan, enginestatus::BadGeometry,
                            QStringLiteral("transmission line %1 is not on a segment").arg(t));
            }
        }
        lc.y1 = shuntEnd[1];
        lc.y2 = shuntEnd[2];
        lc.z0 = at2(in.TLData, 1, t);
        const double len = at2(in.TLData, 2, t);
        const double vf = at2(in.TLData, 3, t);
        double length = 0;
        // A positive length is in metres, a negative one in electrical degrees. For -90 at 14 MHz
        // with velocity factor 0.66, the next branch gives 0.25 * 21.41 * 0.66 = 3.53 m and the
        // division below restores 5.35 m, a quarter wave.
        if (len > 0) {
            length = len;
        } else if (len < 0) {
            length = (-len / 360.0) * lambda * vf;
        } else if (vf != 1.0 && !lc.host1 && !lc.host2) {
            // Length 0 makes NEC-2 use the straight distance between the two segments. That
            // distance must be worked out here when a velocity factor has to be applied to it.
            // Both ends have passed the range check, so segmentCentre finds them.
            const Vec3 a = segmentCentre(in, lc.p1);
            const Vec3 b = segmentCentre(in, lc.p2);
            length = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                               (a.z - b.z) * (a.z - b.z));
        }
        // The TL card wants the electrical length, so a slower line is written longer than it is.
        // A factor of 0 leaves the length as it stands.
        if (vf != 0) {
            length /= vf;
        }
        lc.length = length;
        lineCards.push_back(lc);
    }
    // Host wires in a row well away from the antenna, above any ground.
    const double hostLen = lambda / 200.0;
    const double far = 100.0 * std::max(lambda, extent);
    // Half a wavelength above the highest wire keeps both ends of a host clear of the ground
    // plane.
    const double hostZ = plan.overGround ? std::max(maxZ, 0.0) + lambda / 2.0 : 0.0;
    for (size_t h = 0; h < hostSegs.size(); ++h) {
        const double y = static_cast<double>(h) * lambda;
        const int32_t tag = in.WireCount + static_cast<int32_t>(h) + 1;
        // Hosts have one segment each and follow the wires, so numbering simply continues: after 8
        // wire segments the third host is segment 11. This must be done before any hostSeg call.
        hostSegs[h] = plan.wireSegments + static_cast<int32_t>(h) + 1;
        lines.push_back(Card("GW", {tag, 1})
                            .f(far)
                            .f(y)
                            .f(hostZ - hostLen / 2)
                            .f(far)
                            .f(y)
                            .f(hostZ + hostLen / 2)
                            .f(hostLen / 100.0)
                            .line);
    }
    auto hostSeg = [&](int32_t k) { return hostSegs[static_cast<size_t>(k) - 1]; };
    for (size_t i = 1; i < plan.sources.size(); ++i) {
        DeckSource& ds = plan.sources[i];
        // Only these kinds hold provisional host numbers; the other kinds already hold real
        // segments and must not be converted.
        if (ds.kind == 1 || ds.kind == 2) {
            ds.seg1 = hostSeg(ds.seg1);
            if (ds.seg2 != 0) {
                ds.seg2 = hostSeg(ds.seg2);
            }
        }
    }
    for (NetRow& nr : netRows2) {
        if (nr.host1) {
            nr.p1 = hostSeg(nr.p1);
        }
        if (nr.host2) {
            nr.p2 = hostSeg(nr.p2);
        }
    }
    for (LineCard& lc : lineCards) {
        if (lc.host1) {
            lc.p1 = hostSeg(lc.p1);
        }
        if (lc.host2) {
            lc.p2 = hostSeg(lc.p2);
        }
    }
    plan.totalSegments = plan.wireSegments + static_cast<int32_t>(hostSegs.size());
    // GE 1 tells nec2c that a ground plane is present, so wires ending on it are joined to their
    // images.
    lines.push_back(plan.overGround ? "GE 1" : "GE 0");

    // Data cards.
    lines.push_back(Card("FR", {0, 1, 0, 0}).f(freq).f(0).line);
    // The extended thin-wire kernel: chosen by the segment lengths (1) or forced on (-1).
    plan.extendedKernel = s.ShortSegFlag == 1 || s.ShortSegFlag == -1;
    if (plan.extendedKernel) {
        lines.push_back("EK 0");
    }
    const float eps1 = at1(in.MedDielC, 1);
    const float sig1 = at1(in.MedCond, 1);
    // A ground-wave distance switches the second medium off, so a radial screen, which needs that
    // medium, is refused together with it.
    const bool secondMedium = in.MediaCount > 1 && in.GroundWaveDist == 0.0f;
    // Ground mode of the RP card: 0 plain, 2 a straight boundary between two media, 3 a circular
    // one. A radial screen adds 3, giving 5 or 6.
    int rpGround = 0;
    if (ground == QLatin1Char('P')) {
        lines.push_back("GN 1");
    } else if (ground == QLatin1Char('R')) {
        if (!(eps1 > 0)) {
            return fail(plan, enginestatus::Unsupported,
                        QStringLiteral("the real ground has no dielectric constant"));
        }
        const bool radials = in.RadialCount > 0;
        if (radials && analysis != QLatin1Char('M')) {
            return fail(plan, enginestatus::Unsupported,
                        QStringLiteral("nec2c has no radial ground screen over the "
                                       "Sommerfeld ground"));
        }
        if (radials && !secondMedium) {
            return fail(plan, enginestatus::Unsupported,
                        QStringLiteral("a radial ground screen needs the second medium that "
                                       "gives its radius"));
        }
        if (radials && !(in.RadialDia > 0 && at1(in.MedCoord, 2) > 0)) {
            return fail(plan, enginestatus::Unsupported,
                        QStringLiteral("the radial ground screen has no radius or no wire "
                                       "diameter"));
        }
        if (radials) {
            // NEC-2 models the screen only with its reflection-coefficient ground: the screen's
            // surface impedance enters the currents (a wire at its centre sees perfect ground)
            // and the far field.
            lines.push_back(Card("GN", {0, in.RadialCount, 0, 0})
                                .f(eps1)
                                .f(sig1)
                                .f(at1(in.MedCoord, 2))
                                .f(in.RadialDia / 2.0)
                                .line);
        } else if (analysis == QLatin1Char('M')) {
            // Currents over a perfect ground, the far field over the real one.
            lines.push_back("GN 1");
            // GN 1 carries no soil constants. This GD card supplies them as a second medium
            // starting at distance 0, which RP mode 3 then uses for the far field.
            if (!secondMedium) {
                lines.push_back(Card("GD", {0, 0, 0, 0}).f(eps1).f(sig1).f(0).f(0).line);
            }
            rpGround = 3;
        } else {
            lines.push_back(Card("GN", {2, 0, 0, 0}).f(eps1).f(sig1).line);
        }
        if (secondMedium) {
            // NEC-2 counts how far the second medium lies below the first, hence the sign change:
            // a height of -3 m is written as 3.
            lines.push_back(Card("GD", {0, 0, 0, 0})
                                .f(at1(in.MedDielC, 2))
                                .f(at1(in.MedCond, 2))
                                .f(at1(in.MedCoord, 2))
                                .f(-at1(in.MedHeight, 2))
                                .line);
            rpGround = boundary == QLatin1Char('R') ? 3 : 2;
        }
        if (radials) {
            rpGround += 3;  // the screen's own far-field ground
        }
    }

    // Series loads (and the wire-loss rows, which are series loads per segment).
    for (int i = 1; i <= in.LoadCount; ++i) {
        if (parallelLoads.count(i) != 0) {
            continue;
        }
        const ZVal z = at1(in.Loads, i);
        const int32_t seg = objSeg(1, nSrc + i);
        // Comes before the segment check, so a zero load without a valid segment is no error.
        if (z.R == 0.0f && z.X == 0.0f) {
            continue;
        }
        if (seg < 1 || seg > plan.wireSegments || !std::isfinite(z.R) || !std::isfinite(z.X)) {
            return fail(plan, enginestatus::BadGeometry,
                        QStringLiteral("load %1 is not on a segment").arg(i));
        }
        // Type 4 is a fixed resistance and reactance; tag 0 makes the two numbers absolute
        // segments.
        lines.push_back(Card("LD", {4, 0, seg, seg}).f(z.R).f(z.X).line);
    }
    // One loss material on every wire of the run (the host wires stay lossless). NEC-2 knows
    // only a conductivity; with a permeability the equivalent one sigma / mu_r gives the same
    // skin-effect surface resistance.
    if (in.LossRho != 0.0f) {
        const double rho = in.LossRho;
        // A missing or non-positive permeability counts as 1. With resistivity 1e-7 and
        // permeability 100 the card gets 1 / (1e-7 * 100) = 1e5 S/m.
        const double mu = in.LossPerm > 0 ? double(in.LossPerm) : 1.0;
        if (!(rho > 0) || !std::isfinite(rho) || !std::isfinite(mu)) {
            return fail(plan, enginestatus::Unsupported,
                        QStringLiteral("the wire loss has no valid resistivity"));
        }
        plan.wireConductivity = 1.0 / (rho * mu);
        lines.push_back(Card("LD", {5, 0, 1, plan.wireSegments}).f(plan.wireConductivity).line);
    }
    // Insulated wires: the coating as a distributed series impedance per unit length.
    {
        int32_t first = 1;
        const double omega = 2 * kPiEngine * freq * 1e6;
        for (int w = 1; w <= in.WireCount; ++w) {
            const int32_t n = in.WireSegs(w);
            const double epsR = at2(in.WireInsul, 1, w);
            const double thick = at2(in.WireInsul, 2, w);
            const double tanD = at2(in.WireInsul, 3, w);
            if (thick > 0 && epsR > 0) {
                const double a = in.WireDia(w) / 2.0;
                // Reactance per metre of the space the coating fills. The radius is above zero,
                // and the segment count at least 1, because the geometry loop has checked both.
                const double k = omega * kMu0 / (2 * kPiEngine) * std::log((a + thick) / a);
                // Real part of the inverse complex permittivity. The impedance per metre is jk(1 -
                // 1/eps), which splits into the resistance k * tanD * p and the reactance k * (1 -
                // p).
                const double p = 1.0 / (epsR * (1 + tanD * tanD));
                double len2 = 0;
                for (int c = 1; c <= 3; ++c) {
                    const double d = in.WireEnds(c, 2, w) - in.WireEnds(c, 1, w);
                    len2 += d * d;
                }
                const double segLen = std::sqrt(len2) / n;
                // LD type 4 gives each segment in its range the full value, so the per-metre
                // figures are multiplied by one segment's length. For 1 mm radius, 1 mm coating,
                // epsR 2 without loss at 14 MHz, k is 12.19 and x is 6.10 ohms per metre, or 3.05
                // on a 0.5 m segment.
                const double r = k * tanD * p * segLen;
                const double x = k * (1 - p) * segLen;
                lines.push_back(Card("LD", {4, 0, first, first + n - 1}).f(r).f(x).line);
            }
            first += n;
        }
    }

    // The host segments are open but for what a port connects there: an open stub end is open,
    // as on the host wire of a deck the program saves.
    if (plan.totalSegments > plan.wireSegments) {
        lines.push_back(Card("LD", {4, 0, plan.wireSegments + 1, plan.totalSegments})
                            .f(kFarSegmentLoadR)
                            .f(0)
                            .line);
    }

    // Excitation.
    if (plan.planeWave) {
        const int32_t type = in.PlaneWave.PolType;
        if (type < 1 || type > 3) {
            return fail(plan, enginestatus::Unsupported,
                        QStringLiteral("unknown plane-wave polarisation %1").arg(type));
        }
        // The amplitude is not written to the deck; the plan carries it as a scale for the
        // results.
        plan.fieldScale = in.PlaneWave.Amplitude;
        // One theta and one phi, so both angle steps are 0. The axial ratio has meaning only for
        // the elliptical types 2 and 3.
        lines.push_back(Card("EX", {type, 1, 1, 0})
                            .f(in.PlaneWave.Theta)
                            .f(in.PlaneWave.Phi)
                            .f(in.PlaneWave.PolAngle)
                            .f(0)
                            .f(0)
                            .f(type == 1 ? 0.0 : double(in.PlaneWave.AxialRatio))
                            .line);
    } else {
        int written = 0;
        for (size_t i = 1; i < plan.sources.size(); ++i) {
            DeckSource& ds = plan.sources[i];
            // The pair holds an RMS magnitude and a phase in degrees, not a real and an imaginary
            // part.
            const Cplx v = at1(in.SourceValues, static_cast<int>(i));
            double amp = v.re * kSqrt2;  // the deck takes peak values
            double phase = v.im;
            if (ds.kind == 4) {
                // The two segments of a split voltage source share its voltage: 10 V RMS is 14.14
                // V peak, 7.07 V on each. Kind 2 is not halved, since each of its segments carries
                // the full current.
                amp *= 0.5;
            }
            if (ds.kind == 1 || ds.kind == 2) {
                phase += 90;  // the gyrator below turns the phase back by 90 degrees
            }
            if (ds.kind < 1 || ds.kind > 4) {
                continue;
            }
            const double ph = phase * kPiEngine / 180.0;
            for (int half = 1; half <= (ds.seg2 != 0 ? 2 : 1); ++half) {
                const double a = half == 2 ? amp * ds.sign2 : amp;
                const double re = a * std::cos(ph);
                const double im = a * std::sin(ph);
                // The peak drive of each half stays in the plan, with the polarity of the second
                // half included.
                ds.driveRe[half - 1] = re;
                ds.driveIm[half - 1] = im;
                lines.push_back(Card("EX", {0, 0, half == 1 ? ds.seg1 : ds.seg2, 0})
                                    .f(std::fabs(re) < 1e-300 ? 0 : re)
                                    .f(std::fabs(im) < 1e-300 ? 0 : im)
                                    .line);
                ++written;
            }
        }
        // Sources of unknown kind were skipped above, so a run can have sources and still end up
        // with no EX card.
        if (written == 0) {
            return fail(plan, enginestatus::Unsupported, QStringLiteral("the run has no source"));
        }
    }

    // Networks: current-source gyrators, the network table, lossless lines.
    for (size_t i = 1; i < plan.sources.size(); ++i) {
        const DeckSource& ds = plan.sources[i];
        if (ds.kind != 1 && ds.kind != 2) {
            continue;
        }
        // Only the transfer admittance is set, to j1 siemens. The current delivered to the target
        // is then -j times the host voltage, which cancels the 90 degrees added to the phase, and
        // one volt on the host gives one ampere.
        lines.push_back(Card("NT", {0, ds.seg1, 0, ds.target1}).f(0).f(0).f(0).f(1).f(0).f(0).line);
        if (ds.seg2 != 0) {
            lines.push_back(
                Card("NT", {0, ds.seg2, 0, ds.target2}).f(0).f(0).f(0).f(1).f(0).f(0).line);
        }
    }
    // NEC-2 drops earlier networks when an NT or TL card follows a card of another kind, so
    // gyrators, table rows and lines must stay in one unbroken group.
    for (size_t r = 0; r < netRows2.size(); ++r) {
        const NetRow& nr = netRows2[r];
        const int row = static_cast<int>(r) + 1;
        Card nt("NT", {0, nr.p1, 0, nr.p2});
        for (int c = 5; c <= 10; ++c) {
            nt.f(at2(ni, c, row));
        }
        lines.push_back(nt.line);
    }
    for (const LineCard& lc : lineCards) {
        // Each end's value fills both the real and the imaginary part of its shunt admittance; 0
        // is still open and 1e10 still a short. The impedance keeps its sign, as a negative one
        // means a crossed line in NEC-2.
        lines.push_back(Card("TL", {0, lc.p1, 0, lc.p2})
                            .f(lc.z0)
                            .f(lc.length)
                            .f(lc.y1)
                            .f(lc.y1)
                            .f(lc.y2)
                            .f(lc.y2)
                            .line);
    }

    // What to compute.
    lines.push_back("PQ 0");
    plan.patternRequest = s.PatternRequest;
    if (s.PatternRequest == 1) {
        plan.is3D = s.Run3D;
        plan.nTheta = s.ThetaCount;
        plan.nPhi = s.PhiCount;
        plan.groundWave = in.GroundWaveDist != 0.0f && plan.overGround;
        plan.azimuthCut = !plan.is3D && plotType == QLatin1Char('A');
        if (plan.nTheta < 1 || plan.nPhi < 1) {
            return fail(plan, enginestatus::Unsupported, QStringLiteral("empty pattern request"));
        }
        if (plan.groundWave) {
            if (analysis == QLatin1Char('M')) {
                return fail(plan, enginestatus::Unsupported,
                            QStringLiteral("ground wave over a MININEC-type ground"));
            }
            // Mode 1 adds the surface wave at the given distance. In this mode NEC-2 reads the
            // first and third values as a height and its step in metres, not as theta.
            lines.push_back(Card("RP", {1, plan.nTheta, plan.nPhi, 0})
                                .f(s.PatternAngles[0])
                                .f(s.PatternAngles[1])
                                .f(s.PatternAngles[2])
                                .f(s.PatternAngles[3])
                                .f(in.GroundWaveDist)
                                .line);
        } else {
            // The leading 1 asks for vertical, horizontal and total gain; the final 1, used for 3D
            // patterns only, adds the average power gain.
            lines.push_back(Card("RP", {rpGround, plan.nTheta, plan.nPhi, plan.is3D ? 1001 : 1000})
                                .f(s.PatternAngles[0])
                                .f(s.PatternAngles[1])
                                .f(s.PatternAngles[2])
                                .f(s.PatternAngles[3])
                                .line);
        }
    } else if (s.PatternRequest == 2) {
        if (s.NFPointsAxis1 < 1 || s.NFPointCount < 1) {
            return fail(plan, enginestatus::Unsupported,
                        QStringLiteral("a near field along a line is not computed here"));
        }
        plan.magneticField = s.NFFieldLetter.startsWith(QLatin1Char('H'));
        const bool spherical = s.NFCoordLetter.startsWith(QLatin1Char('S'));
        // The first axis has been checked already; counts below 1 on the other two are raised to
        // 1, so that the product stays a valid number of points.
        const int32_t n1 = std::max(s.NFPointsAxis1, 1);
        const int32_t n2 = std::max(s.NFPointsAxis2, 1);
        const int32_t n3 = std::max(s.NFPointsAxis3, 1);
        plan.nearPoints = n1 * n2 * n3;
        // nec2c's spherical order is R, phi, theta; the program's R, theta, phi.
        const int o2 = spherical ? 2 : 1;
        const int o3 = spherical ? 1 : 2;
        const int32_t n[3] = {n1, n2, n3};
        // Counts, start values and steps must all be reordered alike. Spherical counts of 1, 19
        // and 36 are written as 1, 36, 19, with starts taken from 0, 2, 1 and steps from 3, 5, 4.
        Card ne(plan.magneticField ? "NH" : "NE", {spherical ? 1 : 0, n[0], n[o2], n[o3]});
        ne.f(s.NFSpec[0]).f(s.NFSpec[static_cast<size_t>(o2)]).f(s.NFSpec[static_cast<size_t>(o3)]);
        ne.f(s.NFSpec[3])
            .f(s.NFSpec[3 + static_cast<size_t>(o2)])
            .f(s.NFSpec[3 + static_cast<size_t>(o3)]);
        lines.push_back(ne.line);
    } else {
        // Without an RP, NE or NH card nothing would start the solution, so XQ does it when only
        // currents and impedances are wanted.
        lines.push_back("XQ 0");
    }
    lines.push_back("EN");
    for (const QByteArray& l : lines) {
        plan.deck += l + '\n';
    }
    return true;
}

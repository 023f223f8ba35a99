/*
 * Composes the fixed-width listing of an antenna description: wires, sources, loads, transmission
 * lines, transformers, L networks, networks and ground, in that order. MakeDescriptionListing
 * walks the current description and appends to the shared report buffer, whose text it returns.
 * The small formatters at the top set the column widths, and the position and value helpers build
 * parts of a row that are joined on one line. Headings and rows are spaced by hand, so changing a
 * width in one means changing the other. A settable callback decides whether the second ground
 * medium is listed.
 */
#include "results/desclisting.h"

#include "calc/enginechoice.h"
#include "common/enginecaps.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/itemtexts.h"
#include "model/wireconn.h"
#include "model/wiregauge.h"
#include "model/wireloss.h"
#include "results/reportwriter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Negative counts become 0, so callers can subtract a text's length from a column width without
// checking the result.
QString b(int32_t n) {
    return QString(std::max(0, n), QLatin1Char(' '));
}
// Differs from Lf only in the third formatting argument; the wire table uses this one for
// coordinates and sizes, the value columns of the other tables mostly Lf.
QString R(float v, int32_t w) {
    return FormatFitWidth(v, w, 2, false, 0);
}
QString Lf(float v, int32_t w) {
    return FormatFitWidth(v, w, 1, false, 0);
}
QString I(int32_t n, int32_t w) {
    return FormatIntWidth(n, w, QStringLiteral("L"));
}
QString P(float v) {
    return FormatFixedWidth(v, 2, 3, false, false, false);
}
QString Gen(float v) {
    return GeneralFormSng(v).trimmed();
}
// Matches a one-letter text in either case. An empty or longer text matches no letter, so it ends
// up in the caller's default branch.
bool is(const QString& letter, char c) {
    return letter.compare(QString(QLatin1Char(c)), Qt::CaseInsensitive) == 0;
}
int32_t toInt(float v) {
    return std::isfinite(v) && std::fabs(v) < 2e9f ? static_cast<int32_t>(std::lround(v)) : 0;
}
void line(const QString& text) {
    AddReportLine(text, true);
}
// Leaves the row open so that later calls continue it; a row built in pieces must finish with
// line().
void text(const QString& t) {
    AddReportLine(t, false);
}

// The placement-error text padded on the left to 6; overflow = its length beyond 6.
QString placeErrColumn(int32_t code, int32_t& overflow) {
    const QString t = PlaceErrName(code);
    // Longer names are not cut. An 8-character name reports an overflow of 2, which the caller
    // takes out of the following blanks so that later columns stay aligned.
    overflow = std::max(0, static_cast<int32_t>(t.size()) - 6);
    return t.rightJustified(6);
}

QString wireColumn(int32_t objType, int32_t item, int32_t end) {
    return AlignRight(ObjWireText(objType, item, end, curDesc().ObjPos, 0), 5);
}

std::function<bool()>& noSecondMediumSource() {
    // The static inside the function is built on first use, so the setter works whatever the
    // initialization order of other files. It stays empty until a source is set.
    static std::function<bool()> source;
    return source;
}

}  // namespace

// Replaces any earlier source. Passing an empty function restores the listing of every medium the
// description counts.
void setNoSecondMediumSource(std::function<bool()> source) {
    noSecondMediumSource() = std::move(source);
}

QString WireEndConnText(int32_t end, int32_t wire, int32_t belowGround) {
    const Description& d = curDesc();
    QString t;
    // Status texts win over the connection. Code 5 gives a text only when belowGround is nonzero;
    // otherwise t stays empty and the connection below is used.
    switch (WireStatusCode(d, wire)) {
        case 1:
            t = QStringLiteral("0 Len");
            break;
        case 2:
            t = belowGround == 1 ? QStringLiteral("On GP") : QStringLiteral("In GP");
            break;
        case 3:
            t = QStringLiteral("DUP");
            break;
        case 4:
            t = QStringLiteral("SHORT");
            break;
        case 5:
            if (belowGround != 0) {
                t = QStringLiteral("Gnd NG");
            }
            break;
        default:
            break;
    }
    // An end joined to nothing, or outside the table, stays blank. Padding to 8 keeps the
    // coordinates in place: wire 12 end 2 becomes "W12E2" and three blanks.
    if (t.isEmpty() && d.WireConn.inBounds(1, end, wire)) {
        const int32_t next = d.WireConn(1, end, wire);
        if (next == wire) {
            t = QStringLiteral("GND");
        } else if (next != 0) {
            t = QLatin1Char('W') + QString::number(next) + QLatin1Char('E') +
                QString::number(d.WireConn(2, end, wire));
        }
    }
    return t.leftJustified(8);
}

QString PosHeader(int32_t objType, int32_t lineNo) {
    // The one-ended form has a segment column and the two-ended form does not, which matches what
    // ItemPosText prints with end 0 and mode 1.
    if (ObjectEndCount(objType, false) == 1) {
        return lineNo == 1 ? QStringLiteral("No.      Specified Pos.     Actual Pos.")
                           : QStringLiteral("       Wire #  % From E1  % From E1  Seg");
    }
    if (lineNo == 1) {
        return objType == objtype::TLine
                   ? QStringLiteral(
                         "No.   End 1 Specified Pos End 1 Act  End 2 Specified Pos End 2 Act")
                   : QStringLiteral(
                         "No.     Port 1 Spec Pos  Port 1 Act    Port 2 Spec Pos  Port 2 Act");
    }
    return QStringLiteral("       Wire #  % From E1  % From E1   Wire #  % From E1  % From E1");
}

QString ItemPosText(int32_t item, int32_t objType, int32_t end, bool showNumber, int32_t mode) {
    const Description& d = curDesc();
    const int32_t endCount = ObjectEndCount(objType, false);
    // End 0 puts all ends of the item on one row; any other value prints just that end, as the L
    // network table needs for its row per port.
    const int32_t first = end != 0 ? end : 1;
    const int32_t last = end != 0 ? end : endCount;
    // The segment number is shown for one-ended items printed whole, or when mode 2 asks for it.
    // Two-ended items printed on one row have no column for it.
    const bool segShown = (end == 0 && endCount == 1) || mode == 2;
    const bool lnet = objType == objtype::LNet;
    const int32_t lead = lnet ? 12 : 5;
    const int32_t gap = lnet ? 10 : 3;
    const int32_t tail = lnet ? 5 : 6;
    QString t = (showNumber ? I(item, 3) : b(3)) + b(lead);
    for (int32_t e = first; e <= last; ++e) {
        const QString wt = wireColumn(objType, item, e);
        t += wt + b(gap);
        int32_t o = 0;
        if (objType == objtype::TLine && GetStubEndCode(item, e, d.ObjPos) != 0) {
            // A stub end has no position on a wire, so 17 blanks replace the specified percentage
            // (6), the gap (5) and the actual percentage (6). A wire text longer than 5 takes its
            // excess from them: 7 characters leave 15 blanks.
            t += b(17 - std::max(0, static_cast<int32_t>(wt.size()) - 5));
            o = 0;
        } else {
            t += P(d.ObjPos(objType, objfield::PosPct, e, item)) + b(5);
            // A negative segment is a placement-error code, and its name takes the place of the
            // actual percentage.
            const int32_t f5 = toInt(d.ObjPos(objType, objfield::AbsSeg, e, item));
            if (f5 < 0) {
                t += placeErrColumn(f5, o);
            } else {
                t += P(d.ObjPos(objType, objfield::ActPct, e, item));
                o = 0;
            }
            if (segShown) {
                const int32_t wire = toInt(d.ObjPos(objType, objfield::Wire, e, item));
                // Turns the absolute segment into one counted from end 1 of its wire: with a wire
                // starting at absolute segment 11, segment 14 prints as 4. The bounds check guards
                // against a wire number outside the table.
                if (f5 > 0 && d.WireSegRange.inBounds(1, wire)) {
                    t += b(4) + I(f5 - d.WireSegRange(1, wire) + 1, 5);
                } else {
                    // The 9 blanks equal the 4-blank gap plus the 5-wide number. An error name
                    // that ran over is absorbed here, and o is then cleared so the tail does not
                    // subtract it again.
                    t += b(std::max(0, 9 - o));
                }
                o = 0;
            }
        }
        // Without a segment column the tail absorbs the overflow: an error name 2 characters too
        // long leaves 4 of the usual 6 blanks.
        t += b(std::max(0, tail - o));
    }
    return t;
}

QString LaplacePosText(int32_t load, int32_t lineNo) {
    const Description& d = curDesc();
    const int32_t wire = toInt(d.ObjPos(objtype::Load, objfield::Wire, 1, load));
    const int32_t f5 = toInt(d.ObjPos(objtype::Load, objfield::AbsSeg, 1, load));
    // A Laplace load takes two rows: row 0 has the number, wire and segment, row 1 the two
    // percentages. Both come to 29 characters when the texts fit, so the numerators and
    // denominators beside them line up.
    if (lineNo == 0) {
        QString t = I(load, 3) + b(3) + wireColumn(objtype::Load, load, 1) + b(3);
        if (f5 > 0 && d.WireSegRange.inBounds(1, wire)) {
            t += b(4) + I(f5 - d.WireSegRange(1, wire) + 1, 5);
        } else {
            t += b(9);
        }
        return t + b(6);
    }
    QString t = b(6) + P(d.ObjPos(objtype::Load, objfield::PosPct, 1, load)) + b(5);
    int32_t o = 0;
    if (f5 < 0) {
        t += placeErrColumn(f5, o);
    } else {
        // The actual position is worked out from the segment here, whereas ItemPosText prints the
        // stored percentage. A load without a wire gives 0.
        t += P(wire > 0 ? AbsSegToPosPct(d, f5, wire, false) : 0.0f);
    }
    return t + b(std::max(0, 6 - o));
}

QString ZValueText(int32_t objType, int32_t item, const QString& valueType, int32_t branch) {
    const Description& d = curDesc();
    const bool lnet = objType == objtype::LNet;
    const ZVal z = lnet ? d.LNetZ(branch, item) : d.LoadZ(item);
    // Any type other than R is printed as resistance and reactance. For an L network, branch
    // chooses the series (1) or shunt (2) branch; for a load it is ignored.
    if (!is(valueType, 'R')) {
        return Lf(z.R, 8) + b(3) + Lf(z.X, 8);
    }
    // Hides the different index order of the two tables: branch, element, item for L networks, but
    // element, item for loads.
    auto rlc = [&](int k) { return lnet ? d.LNetRLC(branch, k, item) : d.LoadRLC(k, item); };
    const QString arr = lnet ? d.LNetRLCType(branch, item) : d.LoadRLCType(item);
    // Inductance and capacitance are scaled to the headings' uH and pF: 2.5e-6 prints as 2.5 and
    // 1e-10 as 100. The fourth value is the frequency that goes with R and is printed unscaled.
    return RLCValueText(rlc(1), arr, QStringLiteral("R"), 8) + b(3) +
           RLCValueText(rlc(2) * 1e6f, arr, QStringLiteral("L"), 8) + b(3) +
           RLCValueText(rlc(3) * 1e12f, arr, QStringLiteral("C"), 8) + b(3) + Lf(rlc(4), 6) +
           (lnet ? b(5) : b(3)) + RLCTypeText(arr);
}

QString MakeDescriptionListing(bool wiresOnly) {
    const Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    // The same flag governs the insulation columns in both headings and in each row; they must
    // change together or the loss columns shift.
    const bool insul = !NoInsulationAllowed();
    const QString len = d.LenUnitText;
    const QString dia = d.DiaUnitText;

    // The description head and wire loss are left out of a wires-only listing, which starts
    // directly at the wire table.
    if (!wiresOnly) {
        AddSectionHead(QStringLiteral("--------------- ANTENNA DESCRIPTION ---------------"),
                       rec.FreqMHz, false, 0, 9, QString());
        text(QStringLiteral("Wire Loss: ") + wireLossState().CurWireLossName);
        if (rec.LossRho > 0.0f) {
            text(QStringLiteral(" -- Resistivity = ") + Gen(rec.LossRho) +
                 QStringLiteral(" ohm-m, Rel. Perm. = ") + Gen(rec.LossPerm));
        }
        line(QString());
        line(QString());
    }

    // Wires.
    line(b(14) + QStringLiteral("--------------- WIRES ---------------"));
    line(QString());
    line(QStringLiteral("No. ") + b(5) + QStringLiteral("      End 1") + b(5) +
         QStringLiteral("Coord. (") + len + QStringLiteral(")          ") +
         QStringLiteral("    End 2") + b(5) + QStringLiteral("Coord. (") + len +
         QStringLiteral(")       ") + QStringLiteral("Dia (") + dia + QStringLiteral(")  Segs  ") +
         (insul ? QStringLiteral("         Insulation") + b(7) : QString()) +
         QStringLiteral("         Wire Loss"));
    line(b(10) + QStringLiteral("Conn.      X       Y       Z  ") + b(5) +
         QStringLiteral("Conn.      X       Y       Z                         ") +
         (insul ? QStringLiteral("Diel C  Thk(") + dia + QStringLiteral(")") +
                      QStringLiteral(" Loss Tan") + b(2)
                : QString()) +
         QStringLiteral("Cond(S/m)  Perm"));
    // Worked out once, since it depends on the ground and analysis type and not on the wire;
    // WireEndConnText uses it to choose the texts for wires at or below ground.
    const int32_t g = BelowGroundAllowed(rec.GroundLetter.text(), rec.AnalysisLetter.text(), -1);
    int32_t totalSegs = 0;
    for (int32_t i = 1; i <= rec.NWires; ++i) {
        QString row = I(i, 5) + b(2);
        for (int32_t e = 1; e <= 2; ++e) {
            // Stored coordinates are multiplied by LenFactor to match the unit named in the
            // heading.
            row += WireEndConnText(e, i, g) + b(2) + R(d.LenFactor * d.WireEnds(1, e, i), 7) +
                   QLatin1Char(',') + R(d.LenFactor * d.WireEnds(2, e, i), 7) + QLatin1Char(',') +
                   R(d.LenFactor * d.WireEnds(3, e, i), 7) + (e == 1 ? b(2) : b(3));
        }
        // A negative gauge means the diameter itself is printed, as it is when the gauge table has
        // no entry for the wire. A gauge such as 12 prints as "#12" padded to 7, the same width as
        // the diameter and its blank.
        const int32_t gauge = d.WireGauge.inBounds(i) ? d.WireGauge(i) : -1;
        // The diameter keeps a blank before the left-aligned segment count.
        row += gauge < 0 ? R(d.DiaFactor * d.WireDia(i), 6) + b(1)
                         : (QLatin1Char('#') + QString::number(gauge)).leftJustified(7);
        row += I(d.WireSegs(i), 5) + b(3);
        totalSegs += d.WireSegs(i);
        if (insul) {
            // Only the thickness, element 2, is a length, and it takes the diameter's unit; the
            // dielectric constant and the loss tangent have no unit.
            row += R(d.WireInsul(1, i), 6) + b(2) + R(d.DiaFactor * d.WireInsul(2, i), 7) + b(2) +
                   R(d.WireInsul(3, i), 7) + b(2);
        }
        // The wire keeps a resistivity; the column is the conductivity.
        row +=
            R(WireConductivity(d.WireLossData(1, i)), 7) + b(2) + R(d.WireLossData(2, i), 6) + b(2);
        line(row);
    }
    // A wires-only listing ends here, before the segment total.
    if (wiresOnly) {
        return ReportBufferText();
    }
    line(QString());
    line(QStringLiteral("Total Segments: ") + QString::number(totalSegs));
    line(QString());

    // Sources.
    line(b(14) + QStringLiteral("-------------- SOURCES --------------"));
    line(QString());
    // A plane wave has no position on a wire, so it gets its own table with a single row and
    // NSources is not consulted.
    if (d.SourceKind == 1) {
        auto pw = [&](int k) { return d.PlaneWave(k); };
        const int32_t polType = toInt(pw(1));
        line(QStringLiteral("Plane wave source"));
        line(QString());
        line(QStringLiteral("  Direction (deg.)             Field"));
        line(QStringLiteral("Azimuth  Elevation   Pol. Type  Pol. Ang.  Ampl (V/m)") +
             (polType != 1 ? QStringLiteral("  Ax. Ratio") : QString()));
        // Polarization type 1 has no axial ratio, so heading and value are both dropped for it.
        // The amplitude is element 6 and the ratio element 5, so they print in the reverse of
        // their stored order.
        QString row = Lf(pw(2), 6) + b(3) + Lf(pw(3), 6) + b(7) + PolTypeName(polType) +
                      (polType == 1 ? b(1) : QString()) + b(4) + Lf(pw(4), 6) + b(6) + Lf(pw(6), 6);
        if (polType != 1) {
            row += b(6) + Lf(pw(5), 6);
        }
        line(row);
    } else {
        // With a power level set, the listed amplitudes count only relative to each other. Both
        // texts are 13 characters, so the columns after them do not move.
        const QString ampHead =
            cfg().Pwr != 0.0f ? QStringLiteral("Rel Amplitude") : QStringLiteral("  Amplitude  ");
        line(PosHeader(objtype::Source, 1) + b(4) + ampHead + QStringLiteral("  Phase    Type"));
        line(PosHeader(objtype::Source, 2) + QStringLiteral("       (V/A)     (deg.)"));
        for (int32_t i = 1; i <= rec.NSources; ++i) {
            line(ItemPosText(i, objtype::Source, 0, true, 1) + Lf(d.SrcValue(i).Amp, 6) + b(6) +
                 Lf(d.SrcValue(i).Phase, 6) + b(4) + SrcTypeText(d.SrcType(i)));
        }
    }
    line(QString());

    // Loads.
    const QString loadType = rec.LoadTypeLetter.text();
    if (rec.NLoads > 0) {
        // A letter other than R or L falls to R + jX, the same default ZValueText uses, so heading
        // and values agree.
        const QString typeText = is(loadType, 'R')   ? QStringLiteral("RLC")
                                 : is(loadType, 'L') ? QStringLiteral("Laplace")
                                                     : QStringLiteral("R + jX");
        line(b(10) + QStringLiteral("-------------- LOADS (") + typeText +
             QStringLiteral(" Type) --------------"));
        line(QString());
        if (is(loadType, 'L')) {
            line(QStringLiteral("      Specified  Act Pos"));
            line(QStringLiteral("No.    Wire #     Seg        0 Num     1 Num     2 Num     ") +
                 QStringLiteral("3 Num     4 Num     5 Num"));
            line(QStringLiteral("     % From E1  % From E1    0 Den     1 Den     2 Den     ") +
                 QStringLiteral("3 Den     4 Den     5 Den"));
            for (int32_t i = 1; i <= rec.NLoads; ++i) {
                // Part 1 holds the numerator coefficients and part 2 the denominator, orders 0 to
                // 5. LaplacePosText numbers its rows from 0, hence part - 1.
                for (int part = 1; part <= 2; ++part) {
                    QString row = LaplacePosText(i, part - 1);
                    for (int p = 0; p <= 5; ++p) {
                        row += (p > 0 ? b(2) : QString()) + Lf(d.LoadLaplace(part, p, i), 8);
                    }
                    line(row);
                }
            }
        } else {
            const bool rlc = is(loadType, 'R');
            text(PosHeader(objtype::Load, 1) + b(4));
            line(rlc ? QStringLiteral("     R          L          C       R Freq      Type")
                     : QStringLiteral("     R          X"));
            text(PosHeader(objtype::Load, 2) + b(6));
            line(rlc ? QStringLiteral("(ohms)      (uH)       (pF)      (MHz)")
                     : QStringLiteral("(ohms)     (ohms)"));
            for (int32_t i = 1; i <= rec.NLoads; ++i) {
                text(ItemPosText(i, objtype::Load, 0, true, 1));
                line(ZValueText(objtype::Load, i, loadType, 0));
            }
        }
    } else {
        line(QStringLiteral("No loads specified"));
    }
    line(QString());

    // Transmission lines.
    if (rec.NTLines > 0) {
        line(b(16) + QStringLiteral("-------- TRANSMISSION LINES ---------"));
        line(QString());
        line(PosHeader(objtype::TLine, 1) +
             QStringLiteral("  Length      Z0       VF      Loss     Loss Freq") +
             QStringLiteral("  Rev/Norm"));
        line(PosHeader(objtype::TLine, 2) + QStringLiteral("  (") + len +
             QStringLiteral(")       (ohms)          ") + TLLossUnitText() +
             QStringLiteral("   (MHz)"));
        for (int32_t i = 1; i <= rec.NTLines; ++i) {
            text(ItemPosText(i, objtype::TLine, 0, true, 1));
            // The sign of the impedance carries the reversal flag, so -50 prints as 50 with "R" at
            // the end of the row. The velocity factor is also printed without its sign.
            text(TLLengthText(d, d.TLData(2, i), i, 11) + b(1) + Lf(std::fabs(d.TLData(1, i)), 6) +
                 b(2) + Lf(std::fabs(d.TLData(3, i)), 5) + b(2));
            text(b(1) + TLLossText(d.TLData(4, i), 11) + b(1) + Lf(d.TLData(5, i), 6) + b(4));
            line(d.TLData(1, i) >= 0.0f ? QStringLiteral("N") : QStringLiteral("R"));
        }
    } else {
        line(QStringLiteral("No transmission lines specified"));
    }
    line(QString());

    // Transformers.
    if (rec.NXfmrs > 0) {
        line(b(16) + QStringLiteral("-------- TRANSFORMERS ---------"));
        line(QString());
        line(PosHeader(objtype::Xfmr, 1) + QStringLiteral("  Port 1 Z0   Port 2 Z0   Rev/Norm"));
        line(PosHeader(objtype::Xfmr, 2) + QStringLiteral("   (ohms)      (ohms)"));
        for (int32_t i = 1; i <= rec.NXfmrs; ++i) {
            text(ItemPosText(i, objtype::Xfmr, 0, true, 1));
            // Here the sign of the port 2 impedance carries the reversal; port 1 is printed as
            // stored.
            text(Lf(d.XfmrData(1, i), 5) + b(7) + Lf(std::fabs(d.XfmrData(2, i)), 6) + b(7));
            line(d.XfmrData(2, i) >= 0.0f ? QStringLiteral("N") : QStringLiteral("R"));
        }
    } else {
        line(QStringLiteral("No transformers specified"));
    }
    line(QString());

    // L networks.
    const QString lnetType = rec.LNetTypeLetter.text();
    if (rec.NLNets > 0) {
        const bool rlc = is(lnetType, 'R');
        line(b(10) + QStringLiteral("-------------- L NETWORKS (") +
             (rlc ? QStringLiteral("RLC") : QStringLiteral("R + jX")) +
             QStringLiteral(" Type) --------------"));
        line(QString());
        line(QStringLiteral("No.           Specified Pos.               Actual Pos.       ") +
             (rlc ? QStringLiteral("R(ohms)    L(uH)      C(pF)   R Freq(MHz)   Type")
                  : QStringLiteral("R(ohms)    X(ohms)")));
        for (int k = 1; k <= 2; ++k) {
            const QString s =
                k == 1 ? QStringLiteral("     Ser Br") : QStringLiteral("      Sh Br");
            QString head = QStringLiteral("       Port ") + QString::number(k) +
                           QStringLiteral(" Wire #  Port ") + QString::number(k) +
                           QStringLiteral(" % From E1  % From E1  Seg  ") + s + s;
            // RLC rows have five value columns against two for R + jX, so the branch label is
            // repeated three more times.
            if (rlc) {
                head += s + s + s;
            }
            line(head);
        }
        for (int32_t i = 1; i <= rec.NLNets; ++i) {
            for (int k = 1; k <= 2; ++k) {
                // Row k pairs port k with branch k: port 1 stands beside the series branch and
                // port 2 beside the shunt branch. Only the first row shows the item number, and
                // mode 2 is needed because a single port would otherwise print without its
                // segment.
                text(ItemPosText(i, objtype::LNet, k, k == 1, 2));
                line(ZValueText(objtype::LNet, i, lnetType, k));
            }
        }
    } else {
        line(QStringLiteral("No L Networks specified"));
    }
    line(QString());

    // Networks.
    if (rec.NNets > 0) {
        line(b(16) + QStringLiteral("-------- NETWORKS ---------"));
        line(QString());
        line(PosHeader(objtype::Net, 1) +
             QStringLiteral("       Y11 (S)         Y12 (S)         Y22 (S)   Rev/Norm"));
        line(PosHeader(objtype::Net, 2) +
             QStringLiteral("     Re      Im      Re      Im      Re      Im"));
        for (int32_t i = 1; i <= rec.NNets; ++i) {
            text(ItemPosText(i, objtype::Net, 0, true, 1));
            QString values;
            // Elements 1 to 6 are the real and imaginary parts of Y11, Y12 and Y22 in heading
            // order.
            for (int k = 1; k <= 6; ++k) {
                values += Lf(d.NetY(k, i), 6) + b(2);
            }
            text(values);
            // Unlike the lines and transformers, a network keeps its reversal in a separate
            // element, where exactly -1 means reversed. The signs of the admittances are therefore
            // printed as they are.
            line(d.NetY(7, i) == -1.0f ? QStringLiteral("R") : QStringLiteral("N"));
        }
    } else {
        line(QStringLiteral("No networks specified"));
    }
    line(QString());

    // Ground.
    const QString ground = rec.GroundLetter.text();
    const QString analysis = rec.AnalysisLetter.text();
    QString groundText;
    if (is(ground, 'P')) {
        groundText = QStringLiteral("Perfect");
    } else if (is(ground, 'F')) {
        groundText = QStringLiteral("Free Space");
    } else if (is(ground, 'R')) {
        groundText = QStringLiteral("Real, ");
        const EngineState& eng = engineState();
        // The same letter reads differently by engine: H is "Extended Accuracy" only with
        // CurCEIsNEC5, while X is so with CurCEIsNEC4or5. An unknown analysis letter leaves just
        // "Real, ".
        if (is(analysis, 'H')) {
            groundText += eng.CurCEIsNEC5 ? QStringLiteral("Extended Accuracy")
                                          : QStringLiteral("High Accuracy");
        } else if (is(analysis, 'X')) {
            groundText += eng.CurCEIsNEC4or5 ? QStringLiteral("Extended Accuracy")
                                             : QStringLiteral("High Accuracy");
        } else if (is(analysis, 'M')) {
            groundText += QStringLiteral("MININEC Type");
        }
    }
    text(QStringLiteral("Ground type is "));
    line(groundText);

    // Perfect ground and free space have no media table, so for them the listing ends with the
    // ground type.
    if (is(ground, 'R')) {
        line(QString());
        line(b(14) + QStringLiteral("--------------- MEDIA ---------------"));
        line(QString());
        line(QStringLiteral("No.    Cond.    Diel. Const.  Height    ") +
             rec.BoundaryLetter.text() + QStringLiteral(" Coord."));
        line(QStringLiteral("       (S/m)                  (") + len + QStringLiteral(")      (") +
             len + QStringLiteral(")"));
        // The source is tested before the call because calling an empty std::function throws.
        // Without one, all NMedia rows are listed.
        const bool oneMedium = noSecondMediumSource() && noSecondMediumSource()();
        // The minimum leaves a count of 0 at 0 instead of forcing one row.
        const int32_t media = oneMedium ? std::min(1, rec.NMedia) : rec.NMedia;
        for (int32_t i = 1; i <= media; ++i) {
            line(I(i, 3) + b(4) + Lf(d.MedCond(i), 8) + b(2) + Lf(d.MedDielC(i), 8) + b(5) +
                 Lf(d.LenFactor * d.MedHeight(i), 8) + b(2) + Lf(d.LenFactor * d.MedCoord(i), 8));
        }
        if (NECRadialGndInUse() && rec.NRadials > 0) {
            line(QString());
            const QString t =
                QStringLiteral("Number of Radials = ") + QString::number(rec.NRadials);
            // Pads the first text to 27 characters: "Number of Radials = 60" has 22, so 5 blanks
            // follow. A longer text gets none, since b() clamps at 0.
            line(t + b(27 - static_cast<int32_t>(t.size())) +
                 QStringLiteral("Radial Wire Dia. = ") +
                 FormatWireDia(rec.RadialDia, rec.RadialGauge, true));
        }
    }
    return ReportBufferText();
}

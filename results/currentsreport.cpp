/*
 * Writes the table of segment currents, with optional charge densities, into the shared report
 * buffer and returns the buffer's text. The description supplies the wires and their segment
 * counts, while the calculation results are indexed by absolute segment, so one running counter
 * ties the two together. The power scale is fetched first because it yields both the factor for
 * the magnitudes and the warning printed under the head. Room in the buffer is requested before
 * the first line is added.
 */
#include "results/currentsreport.h"

#include "common/enginecaps.h"
#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "results/reportwriter.h"
#include "state/calcstate.h"
#include "state/resultstate.h"

#include <vector>

namespace {

// Allocation is tested first so that the bounds of an unallocated array are not asked for.
template <typename T>
bool covers1(const VArray<T, 1>& a, int32_t first, int32_t last) {
    return a.isAllocated() && a.LBound(1) <= first && a.UBound(1) >= last;
}

// Charge-density magnitude at a place of a segment, or nothing when the table lacks it.
bool chargeAt(int32_t seg, int32_t place, double& mag) {
    const VArray<Polar, 2>& q = calcResults().ChargeDensities;
    // On failure mag is left untouched; the caller must go by the return value.
    if (!q.isAllocated() || seg < q.LBound(1) || seg > q.UBound(1) || place < q.LBound(2) ||
        place > q.UBound(2)) {
        return false;
    }
    mag = q(seg, place).mag;
    return true;
}

}  // namespace

QString WireEndConnName(int32_t wire, int32_t end) {
    const VArray<int32_t, 3>& conn = curDesc().WireConn;
    if (!conn.isAllocated() || wire < conn.LBound(3) || wire > conn.UBound(3)) {
        return QStringLiteral("Open");
    }
    // The first index picks the joined wire (1) or its end (2). A stored pair 3, 1 gives "W3E1",
    // and wire 0 means nothing is joined.
    const int32_t joined = conn(1, end, wire);
    if (joined == 0) {
        return QStringLiteral("Open");
    }
    // A ring that leads back to the same end is a grounded end; the wire's own other end is an
    // ordinary junction member.
    if (joined == wire && conn(2, end, wire) == end) {
        return QStringLiteral("Ground");
    }
    return QLatin1Char('W') + QString::number(joined) + QLatin1Char('E') +
           QString::number(conn(2, end, wire));
}

QString MakeCurrentsReport(bool delimited, int32_t destination, bool chargesOff) {
    const Description& d = curDesc();
    float fieldFactor = 1.0f;
    float powerRatio = 1.0f;
    QString warning;
    GetPowerScale(fieldFactor, warning, powerRatio);

    const int32_t wires = d.DescRecord.NWires;
    int32_t totalSegs = 0;
    for (int32_t w = 1; w <= wires; ++w) {
        totalSegs += d.WireSegs(w);
    }
    // An allowance per segment row and per wire heading plus a fixed part: 2 wires with 20
    // segments in total ask for 858 delimited or 1183 in columns.
    const int32_t estimate =
        delimited ? totalSegs * 29 + wires * 68 + 142 : totalSegs * 43 + wires * 65 + 193;
    bool grew = false;
    bool notified = false;
    EnsureReportBuffer(estimate, QStringLiteral("frmCU"), destination == 0, grew, notified);

    const bool chargesShown = !chargesOff && BitIsSet(cfg().MiscFlags, 9);
    const bool nec4 = engineState().CurCEIsNEC4;
    const bool endCharges = chargesShown && nec4;
    std::vector<int32_t> headPos;
    std::vector<int32_t> dataPos;
    // With chargesOff the connection column is narrow, from 10 to 21, because it holds one end's
    // text at most. The other layouts leave 18 characters for the "end1/end2" form of a
    // one-segment wire. Positions beyond the columns in use are spare.
    if (chargesOff) {
        headPos = {1, 10, 20, 36};
        dataPos = {1, 10, 21, 36};
    } else if (nec4) {
        headPos = {1, 12, 25, 43, 59, 70, 81};
        dataPos = {1, 10, 28, 43, 58, 69, 80};
    } else {
        headPos = {1, 12, 25, 43, 65, 70, 81};
        dataPos = {1, 10, 28, 43, 64, 69, 80};
    }
    QStringList heads = {QStringLiteral("Segment"), QStringLiteral("Conn"),
                         QStringLiteral("Magnitude (A)"), QStringLiteral("Phase (Deg)")};
    if (chargesShown) {
        heads << QStringLiteral("Seg Ctr");
        if (endCharges) {
            heads << QStringLiteral(" End 1") << QStringLiteral(" End 2");
        }
    }
    const QString L = QStringLiteral("L");

    AddSectionHead(chargesShown
                       ? QStringLiteral("--------------- CURRENT AND CHARGE DATA ---------------")
                       : QStringLiteral("--------------- CURRENT DATA ---------------"),
                   calcState().CurFreqMHz, delimited, 0, 9, QString());
    if (!warning.isEmpty()) {
        if (delimited) {
            AddReportLine(QuoteText(warning), true);
        } else {
            AddReportLine(QString(), true);
            AddReportLine(warning, true);
        }
    }

    // Results that do not cover the description's segments (none yet, or stale) give no rows.
    if (!covers1(calcResults().SegmentCurrents, 1, totalSegs)) {
        EndReportNotice(notified);
        return ReportBufferText();
    }

    // The absolute segment number, which must not restart with each wire: after a first wire of 5
    // segments, segment 3 of wire 2 is s = 8.
    int32_t s = 0;
    for (int32_t w = 1; w <= wires; ++w) {
        if (delimited) {
            AddReportLine(QuoteText(QStringLiteral("Wire No. ") + QString::number(w)), true);
        } else {
            AddReportLine(QString(), true);
            AddReportLine(QStringLiteral("Wire No. ") + QString::number(w) + QLatin1Char(':'),
                          true);
        }
        if (chargesShown) {
            AddReportLine(
                FormatRow({QStringLiteral("Currents"), QStringLiteral("Charge Density (coul/m)")},
                          delimited, quotemode::All, {40, endCharges ? 72 : 68},
                          QStringLiteral("C"), 1, false),
                true);
        }
        AddReportLine(FormatRow(heads, delimited, quotemode::All, headPos, L, 1, false), true);
        const int32_t segs = d.WireSegs(w);
        const QString end1 = WireEndConnName(w, 1);
        const QString end2 = WireEndConnName(w, 2);
        for (int32_t j = 1; j <= segs; ++j) {
            ++s;
            QString conn;
            // A one-segment wire is both first and last, so it is handled before the other cases.
            // Inner segments keep an empty connection text.
            if (segs == 1) {
                conn = chargesOff ? end1 : end1 + QLatin1Char('/') + end2;
            } else if (j == 1) {
                conn = end1;
            } else if (j == segs) {
                conn = end2;
            }
            const PolarSng cur = CplxToPolarSng(calcResults().SegmentCurrents(s));
            // Only the magnitude takes the power factor; the phase does not depend on it.
            QStringList row = {QString::number(j), conn,
                               FormatFitWidth(cur.mag * fieldFactor, 6, 1, delimited, 0),
                               FormatFixedWidth(cur.ang, 2, 4, false, delimited, false)};
            // Captures s by reference, so it reads the current row's segment. A place missing from
            // the table gives an empty cell rather than a zero.
            auto chargeText = [&](int32_t place) {
                double mag = 0;
                if (!chargeAt(s, place, mag)) {
                    return QString();
                }
                return FormatFitWidth(static_cast<float>(mag) * fieldFactor, 9, 1, delimited, 0);
            };
            if (chargesShown) {
                row << chargeText(1);
                if (endCharges) {
                    // End charges appear only at open ends: place 2 on the first segment, place 3
                    // on the last. A one-segment wire can fill both cells, and the empty strings
                    // keep the other rows at the same number of columns.
                    const bool open1 = j == 1 && end1 == QStringLiteral("Open");
                    const bool open2 = j == segs && end2 == QStringLiteral("Open");
                    row << (open1 ? chargeText(2) : QString())
                        << (open2 ? chargeText(3) : QString());
                }
            }
            AddReportLine(FormatRow(row, delimited, quotemode::NonNumeric, dataPos, L, 1, false),
                          true);
        }
    }
    EndReportNotice(notified);
    return ReportBufferText();
}

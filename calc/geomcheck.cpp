/*
 * Checks the wires of the current description for zero length, overlaps, bad contacts and
 * crossings, and turns the findings into coloured list lines. CheckGeometry copies the wire data
 * into arrays for the geometry library, which tests one wire per call against the others and adds
 * to a shared findings table and its count. Junction findings come back in a table of their own
 * and are appended afterwards. Progress goes out through the callbacks in g_progress, and the list
 * text comes from GeomFindingText and the message store.
 */
#include "calc/geomcheck.h"

#include "common/enginecaps.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/vbconv.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/qxwf17lib.h"
#include "state/startoptions.h"

#include <algorithm>
#include <cmath>

namespace {

// Either callback may be empty; progress for that display is then dropped without affecting the
// check.
GeomCheckProgress g_progress;

// Distances below this are no length at all (metres).
constexpr double kZeroLength = 1e-10;
// Passed to the library: relative to the segment length.
constexpr double kGeomTolerance = 0.0006;

QString num(int32_t n) {
    return QString::number(n);
}

// LoadMessage leaves its parts in the shared MsgParts, so the first part is returned as a string
// of its own before another load can replace it.
QString messagePart0(int32_t msgNo) {
    int32_t count = 0;
    LoadMessage(msgNo, count);
    return MsgParts[0];
}

void showStart(int32_t mode) {
    if (mode == geomprogress::None) {
        return;
    }
    if (mode == geomprogress::CalcWindow) {
        if (g_progress.pctText) {
            g_progress.pctText(QStringLiteral("-21"));
        }
    } else if (g_progress.mainBar) {
        g_progress.mainBar(0, true);
    }
}

// The calculation window takes the percentage as text, the other displays as a number. A
// calculation window without a callback does not fall back to the main bar.
void showValue(int32_t mode, int32_t value) {
    if (mode == geomprogress::CalcWindow) {
        if (g_progress.pctText) {
            g_progress.pctText(num(value));
        }
    } else if (mode != geomprogress::None && g_progress.mainBar) {
        g_progress.mainBar(value, true);
    }
}

}  // namespace

GeomCheckProgress& geomCheckProgress() {
    return g_progress;
}

// The lower bound of 10 matters to the list, which holds back 4 of these lines for its heading and
// closing message and so still has room for 6 findings.
int32_t MaxGLCLinesValue() {
    return std::max<int32_t>(10, startOptions().MaxGLCLines);
}

// Appends one finding as a column of five values: two wires, kind, two ends. When the table is
// full the finding is dropped and count stays at maxFindings, so a count that has reached the
// limit means there may be more.
void AddGeomFinding(int32_t kind, int32_t wireA, int32_t wireB, int32_t maxFindings, int32_t& count,
                    VArray<int32_t, 2>& table, int32_t endA, int32_t endB) {
    if (count >= maxFindings) {
        return;
    }
    ++count;
    table(1, count) = wireA;
    table(2, count) = wireB;
    table(3, count) = kind;
    table(4, count) = endA;
    table(5, count) = endB;
}

// Kinds above zero describe faults or junctions, -1 and -2 the segment centre warnings, which
// differ just in which wire is named first. An unknown kind gives an empty string.
QString GeomFindingText(int32_t kind, int32_t a, int32_t b, int32_t ea, int32_t eb) {
    const QString pair = QStringLiteral("Wires ") + num(a) + QStringLiteral(" and ") + num(b);
    const QString endOf = QStringLiteral("Wire ") + num(a) + QStringLiteral(" end ") + num(ea);
    switch (kind) {
        case 1:
            return QStringLiteral("Wire ") + num(a) +
                   QStringLiteral(" has zero or near-zero length.");
        case 2:
            return pair + QStringLiteral(" overlap.");
        case 3:
            return pair + QStringLiteral(" parallel and contacting.");
        case 4:
            return pair + QStringLiteral(" intersect at other than a segment junction or end.");
        case 5:
            return pair + QStringLiteral(" contact improperly or are too close.");
        case 6:
            return endOf + QStringLiteral(" intersects wire ") + num(b) +
                   QStringLiteral(" at other than a segment junction or end.");
        case 7:
            return endOf + QStringLiteral(" contacts improperly or is too close to wire ") +
                   num(b) + QStringLiteral(".");
        case 8:
            return endOf + QStringLiteral(" too close to wire ") + num(b) +
                   QStringLiteral(" end ") + num(eb) + QStringLiteral(".");
        case 9:
            return pair + QStringLiteral(" intersect at a segment junction.");
        case 10:
            return endOf + QStringLiteral(" intersects wire ") + num(b) +
                   QStringLiteral(" at a segment junction.");
        case -1:
            return QStringLiteral("Center of wire ") + num(a) +
                   QStringLiteral(" end segment within wire ") + num(b) + QStringLiteral(".");
        case -2:
            return QStringLiteral("Center of wire ") + num(b) +
                   QStringLiteral(" end segment within wire ") + num(a) + QStringLiteral(".");
        default:
            return QString();
    }
}

// A nonzero maxFindings does two things: it replaces the configured limit and asks for the
// junctions in junctionRows. Those rows are written just when junctions were found, so look at
// junctionFound before using them. warningsOnly is also true when nothing was found and has to be
// read together with problemsFound.
void CheckGeometry(int32_t wireCount, bool& problemsFound, VArray<QString, 1>& lines,
                   VArray<int32_t, 1>& lineColors, int32_t progressMode, bool optionA, bool optionB,
                   int32_t optionC, bool& warningsOnly, int32_t maxFindings,
                   std::vector<VArray<int32_t, 1>>& junctionRows, bool& junctionFound) {
    const Description& d = curDesc();
    junctionFound = false;
    // Keeps the loops inside the description's wire arrays; a negative count becomes 0.
    wireCount = std::clamp(wireCount, 0, d.DescRecord.NWires);
    const int32_t totalSegs = SumWireSegs(wireCount, d.WireSegs);
    const int32_t limit = maxFindings != 0 ? maxFindings : MaxGLCLinesValue();
    const int32_t rows = std::max(limit, 1);

    VArray<int32_t, 1> junctionCounts(1, std::max(totalSegs, 0) + 1);
    VArray<int32_t, 2> findings(1, 5, 1, rows);
    VArray<int32_t, 2> junctions(1, 5, 1, rows);
    // At least one element, so that the arrays have valid bounds even without wires.
    const int n = std::max(wireCount, 1);
    VArray<double, 3> ends(1, 3, 1, 2, 1, n);
    VArray<double, 1> radius(1, n);
    VArray<double, 1> length(1, n);
    VArray<double, 1> segLength(1, n);
    VArray<double, 1> dx(1, n);
    VArray<double, 1> dy(1, n);
    VArray<double, 1> dz(1, n);
    VArray<int32_t, 1> segs(1, n);
    VArray<int32_t, 3> conn(1, 3, 1, 2, 1, n);
    int32_t count = 0;

    bool zeroLength = false;
    // A lone wire is measured too: its own length is a finding even with nothing to meet.
    if (wireCount >= 1) {
        for (int w = 1; w <= wireCount; ++w) {
            radius(w) = SngToDbl(d.WireDia(w)) / 2.0;
            double diff[3];
            double sum = 0;
            for (int c = 1; c <= 3; ++c) {
                ends(c, 1, w) = SngToDbl(d.WireEnds(c, 1, w));
                ends(c, 2, w) = SngToDbl(d.WireEnds(c, 2, w));
                diff[c - 1] = ends(c, 2, w) - ends(c, 1, w);
                sum += diff[c - 1] * diff[c - 1];
            }
            length(w) = std::sqrt(sum);
            segs(w) = d.WireSegs(w);
            for (int s = 1; s <= 3; ++s) {
                for (int e = 1; e <= 2; ++e) {
                    // Connections not yet analysed count as open ends.
                    conn(s, e, w) = d.WireConn.inBounds(s, e, w) ? d.WireConn(s, e, w) : 0;
                }
            }
            // NaN coordinates count as no length too: nothing sensible can be tested on them.
            if (length(w) >= kZeroLength && std::isfinite(length(w))) {
                // A wire without segments gets 0 here instead of a division by zero.
                segLength(w) = segs(w) > 0 ? length(w) / segs(w) : 0.0;
                dx(w) = diff[0] / length(w);
                dy(w) = diff[1] / length(w);
                dz(w) = diff[2] / length(w);
            } else {
                AddGeomFinding(geomkind::ZeroLength, w, 0, limit, count, findings, 0, 0);
                // One such wire stops the pair tests for the whole description, because its
                // direction, a division by the length, has not been worked out.
                zeroLength = true;
            }
        }
    }

    showStart(progressMode);

    bool pairsTested = false;
    if (wireCount > 1 && !zeroLength) {
        pairsTested = true;
        // Taken from the engine flags, so these must have been brought up to date for the current
        // engine before the check.
        const int32_t engineKind = engineState().CurCEIsNEC5 ? 1 : 0;
        int32_t w1 = 0, w2 = 0, w3 = 0, w4 = 0;
        int32_t firstSeg = 1;
        const int32_t a = optionA ? -1 : 0;
        const int32_t b = optionB ? -1 : 0;
        int32_t shown = 0;  // the display starts at 0
        QXWf17Lib& lib = qxwf17Lib();
        // The last wire needs no call of its own, as the calls for the wires before it have
        // already paired it. The findings and count carry over from call to call.
        for (int32_t w = 1; w <= wireCount - 1; ++w) {
            lib.FORGeomCk(w, wireCount, ends.data(), radius.data(), segs.data(), length.data(),
                          segLength.data(), dx.data(), dy.data(), dz.data(), conn.data(),
                          kGeomTolerance, optionC, findings.data(), junctions.data(), limit, count,
                          w1, a, b, junctionCounts.data(), firstSeg, w2, w3, w4, engineKind,
                          totalSegs);
            if (progressMode != geomprogress::None) {
                // With 4 wires there are 3 calls, which show 33, 67 and 100.
                const int32_t p =
                    CLng(roundHalfEven(static_cast<double>(w) / (wireCount - 1) * 100.0));
                // With many wires several calls round to the same percentage; the display is
                // touched just when the number grows.
                if (p > shown) {
                    shown = p;
                    showValue(progressMode, std::clamp(p, 0, 100));
                }
            }
            // Number of the next wire's first segment, counted through all wires: with 5 segments
            // on wire 1, wire 2 starts at 6.
            firstSeg += d.WireSegs(w);
        }
    } else if (wireCount <= 1) {
        showValue(progressMode, 100);
    }

    if (pairsTested) {
        // The first element is used as the number of junctions; the clamp keeps the loop within
        // the junction table whatever the library put there.
        const int32_t m = std::clamp(junctionCounts(1), 0, rows);
        if (m != 0) {
            junctionFound = true;
            const bool keepRows = maxFindings != 0;
            if (keepRows) {
                junctionRows.clear();
            }
            for (int32_t j = 1; j <= m; ++j) {
                const int32_t r = count + j;
                // Junctions that no longer fit are skipped but still counted below. With limit 10,
                // count 8 and 4 junctions, two are stored in 9 and 10 and count becomes 12, so
                // from here on count can exceed the table.
                if (r > limit) {
                    continue;
                }
                findings(1, r) = junctions(1, j);
                findings(2, r) = junctions(2, j);
                findings(4, r) = junctions(4, j);
                findings(5, r) = junctions(5, j);
                const int32_t kind = junctions(3, j);
                // The library's kinds 4 and 6 have their own junction kinds here, so that the list
                // names them as meeting at a segment junction.
                findings(3, r) =
                    kind == 4 ? geomkind::JunctionCross : (kind == 6 ? geomkind::JunctionEnd : 0);
                if (keepRows) {
                    VArray<int32_t, 1> row(1, 5);
                    for (int f = 1; f <= 5; ++f) {
                        row(f) = findings(f, r);
                    }
                    junctionRows.push_back(row);
                }
            }
            count += m;
        }
    }

    // Warnings and junctions count too, not just faults.
    problemsFound = count != 0;
    warningsOnly = true;
    if ((progressMode == geomprogress::List || progressMode == geomprogress::MainBar) &&
        g_progress.mainBar) {
        g_progress.mainBar(100, false);
    }

    // This option softens the segment centre warnings: they turn orange, and a list of nothing
    // else gets the milder heading.
    const bool centreOption = BitIsSet(d.DescRecord.OptionBits, 0);
    if (progressMode == geomprogress::List) {
        lines.ReDim(0, limit + 10);
        lineColors.ReDim(0, limit + 10);
        int32_t g = 1;
        if (count > 0) {
            // Four lines are held back: the heading, the blank line after it, and a blank line
            // with the closing message.
            const int32_t listed = std::min(count, limit - 4);
            for (int32_t i = 1; i <= listed; ++i) {
                if (findings(3, i) > 0) {
                    warningsOnly = false;
                }
            }
            lines(1) = messagePart0(warningsOnly && centreOption ? 567 : 568);
            lineColors(1) = listcolor::Black;
            for (int32_t i = 1; i <= listed; ++i) {
                const int32_t kind = findings(3, i);
                lines(i + 2) = GeomFindingText(kind, findings(1, i), findings(2, i), findings(4, i),
                                               findings(5, i));
                lineColors(i + 2) =
                    (kind == -1 || kind == -2) && centreOption ? listcolor::Orange : listcolor::Red;
            }
            g = listed + 3;
        } else {
            lines(1) = messagePart0(566);
            lineColors(1) = listcolor::Black;
            g = 2;
        }
        if (count >= limit) {
            lines(g + 1) = messagePart0(563);
            lineColors(g + 1) = listcolor::Teal;
            g += 2;
        }
        // g is one past the last line in use, so the spare lines are cut off.
        lines.ReDimPreserve(g - 1);
        lineColors.ReDimPreserve(g - 1);
    } else {
        // count may be larger than the table after the junctions were added, so the search stops
        // at the limit.
        const int32_t upto = std::min(count, limit);
        for (int32_t i = 1; i <= upto; ++i) {
            if (findings(3, i) > 0) {
                warningsOnly = false;
                break;
            }
        }
        lines.ReDim(0, 0);
        lineColors.ReDim(0, 0);
    }
}

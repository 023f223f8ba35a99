/*
 * Judges segment lengths, length-to-diameter ratios and object placements in the current
 * description, builds a coloured check list from the findings, and picks segment counts to suit
 * the same kind of limits. RunGeometrySegCheck drives a check: it rebuilds the shared g_list, sets
 * the limits in g_guide, has each wire given a code by ClassifyWireSegs, hands the codes to
 * CheckPortSegments unless the engine is NEC-5, and passes the lines to the results window.
 * Geometry lines stay in g_list between calls for reuse. AutoSegmentWires instead derives a lowest
 * and highest count per wire and writes WireSegs.
 */
#include "calc/segcheck.h"

#include "calc/geomcheck.h"
#include "calc/groundfiles.h"
#include "common/enginecaps.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/programend.h"
#include "common/settingsstore.h"
#include "common/vbconv.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "model/runchecks.h"
#include "model/segtable.h"
#include "model/upkeep.h"
#include "model/wireconn.h"
#include "state/editorport.h"
#include "state/resultsport.h"

#include <algorithm>
#include <cmath>

namespace {

// Maximum segment lengths as fractions of a wavelength; SetSegGuidelineLimits must have run before
// ClassifyWireSegs reads them.
SegGuidelines g_guide;

// Added to both maximum lengths in the check (metres): rounding of entered lengths.
constexpr float kLengthSlack = 0.001f;
// Shortest segment as a fraction of the wavelength, 0.02 m at 20 m; NEC-4 and NEC-5 are not held
// to it.
constexpr float kMinSegWl = 0.001f;
// Segment length divided by wire diameter: below 0.25 is an error, from there up to 1 a warning.
constexpr float kRatioRecomm = 0.25f;
constexpr float kRatioConserv = 1.0f;
constexpr float kCollinearPortTol = 0.0152f;  // 1 - cos 10 degrees

// The check list being built.
struct CheckList {
    // Index 0 is a spare in all three vectors, so the shown lines count from 1.
    std::vector<QString> lines{QString()};
    std::vector<int32_t> colors{0};
    std::vector<QString> topics{QString()};
    int32_t next = 5;
    // CheckLineLimit counts from here. At 0 the heading uses up part of the limit; a combined
    // check moves it past the geometry lines.
    int32_t sectionStart = 0;
    // Set together with the section heading; it later decides the result code and the display
    // mode.
    bool segFindings = false;
    bool limitReported = false;
    bool geomResult = false;
    QString unitSuffix;
    // Geometry findings and their colours outlive the clearing of the lines, so that a later check
    // can show them again.
    VArray<QString, 1> geomLines;
    VArray<int32_t, 1> geomColors;

    // Grows the three vectors together, so an index the caller skips becomes an empty line. The
    // topic is cleared on each write, which is why addMessage sets its topic afterwards.
    void put(int32_t index, const QString& text, int32_t color) {
        if (index >= static_cast<int32_t>(lines.size())) {
            lines.resize(static_cast<std::size_t>(index) + 1);
            colors.resize(static_cast<std::size_t>(index) + 1, 0);
            topics.resize(static_cast<std::size_t>(index) + 1);
        }
        lines[static_cast<std::size_t>(index)] = text;
        colors[static_cast<std::size_t>(index)] = color;
        topics[static_cast<std::size_t>(index)].clear();
    }
    void add(const QString& text, int32_t color) { put(next++, text, color); }
    // A line of a message that sends the user to the manual keeps the message's section.
    void addMessage(int32_t msgNo, const QString& text, int32_t color) {
        // add moves next on, so the index of the new line is taken first.
        const int32_t at = next;
        add(text, color);
        topics[static_cast<std::size_t>(at)] = MessageHelpTopic(msgNo);
    }
};
CheckList g_list;
// Copy of the last finished list, needed because the lines in g_list are cleared at the end of a
// check.
SegCheckListView g_last;

QString fit(float value) {
    return FormatFitWidth(value, 6, 0, false, 4);
}

// The pieces land in the shared MsgParts and the next load replaces them, so callers use or copy
// them before that.
void messageParts(int32_t msgNo) {
    int32_t count = 0;
    LoadMessage(msgNo, count);
}

bool isNec5() {
    return engineState().CurCEIsNEC5;
}

// Writes the heading and an empty line once per list; segFindings is both the guard against a
// second heading and the record that something was found.
void AddSegWarnHeading() {
    if (g_list.segFindings) {
        return;
    }
    messageParts(565);
    g_list.add(MsgParts[0], listcolor::Black);
    g_list.add(QString(), listcolor::Black);
    g_list.segFindings = true;
}

// Blanks that put a continuation line's text under the first ";" of the line above.
QString AlignUnderSemicolon(const QString& marker) {
    // next - 1 is the line just added, so a continuation must be built before anything else goes
    // into the list.
    const QString& prev = g_list.lines[static_cast<std::size_t>(g_list.next - 1)];
    const int p = prev.indexOf(marker, 0, Qt::CaseInsensitive);
    if (p < 0 || marker.isEmpty()) {
        return QString();
    }
    ResultsPort& r = resultsWindows();
    const double blank = r.checkListTextWidth(QStringLiteral(" "));
    if (!(blank > 0)) {
        return QString();
    }
    // Turns a measured width into a number of blanks: 88 units before the marker and 4 per blank
    // give 88 / 4 + 1 = 23. The clamp bounds the string length.
    const double n = roundHalfEven(r.checkListTextWidth(prev.left(p)) / blank + 1.0);
    return QString(static_cast<int>(std::clamp(n, 0.0, 500.0)), QLatin1Char(' '));
}

// True once the section is full; the first time it also says so in the list.
bool CheckLineLimit() {
    if (g_list.limitReported) {
        return true;
    }
    if (g_list.next <= g_list.sectionStart + MaxGLCLinesValue() + 1) {
        return false;
    }
    // Leaves an empty line before the note.
    ++g_list.next;
    messageParts(563);
    g_list.add(MsgParts[0], listcolor::Teal);
    g_list.limitReported = true;
    return true;
}

// Text about wires in the ground plane goes out in red and ends the warning. Without it one teal
// line follows, worded by what BelowGroundAllowed answers.
void AddRealGndWarning() {
    AddSegWarnHeading();
    const QString lying = GroundPlaneWiresText();
    if (!lying.isEmpty()) {
        g_list.addMessage(557, lying, listcolor::Red);
        return;
    }
    const DescRec& r = curDesc().DescRecord;
    const bool touching =
        BelowGroundAllowed(r.GroundLetter.text(), r.AnalysisLetter.text(), -1) == 1;
    messageParts(557);
    g_list.addMessage(
        557,
        MsgParts[0] +
            (touching ? QStringLiteral("just touching") : QStringLiteral("connected to")) +
            MsgParts[1],
        listcolor::Teal);
}

// Writes the segmentation section in a fixed order: ground contact, object findings, wire errors,
// wire warnings. It stops when the list is full, yet the counts still cover findings that no
// longer fitted, because they are complete before the first one is listed.
void SegGuidelineCheck(bool portOnly, int32_t& portFindingCount, bool minimumOnly,
                       int32_t& errorCount, int32_t& warningCount) {
    const Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    portFindingCount = 0;
    if (rec.GroundLetter.text() == QLatin1String("R") &&
        rec.AnalysisLetter.text() != QLatin1String("M")) {
        bool found = false;
        CkRealGndContact(false, found);
        if (found) {
            AddRealGndWarning();
        }
    }

    VArray<int32_t, 1> codes;
    VArray<float, 1> lambda;
    // Must come before CheckPortSegments, which reads these codes to flag objects on a wire that
    // breaks a limit.
    ClassifyWireSegs(minimumOnly, codes, errorCount, warningCount, lambda);

    if (!isNec5()) {
        VArray<QString, 1> texts;
        CheckPortSegments(codes, texts, MaxGLCLinesValue(), portFindingCount);
        if (portFindingCount > 0) {
            AddSegWarnHeading();
            // The count runs on past the texts kept, so the array bound limits the loop.
            const int32_t listed = std::min(portFindingCount, texts.UBound(1));
            for (int32_t i = 1; i <= listed; ++i) {
                QString t = texts(i);
                int32_t color = listcolor::Orange;
                // A trailing star from PortFindingText marks the severe finding: it selects red
                // and is cut off before display.
                if (t.endsWith(QLatin1Char('*'))) {
                    t.chop(1);
                    color = listcolor::Red;
                }
                g_list.add(t, color);
                if (CheckLineLimit()) {
                    return;
                }
            }
        } else if (portOnly) {
            return;
        }
    }

    // LenFactor brings both the length and its limit to the unit named in unitSuffix; the
    // comparisons themselves were made without it.
    const float f = d.LenFactor;
    const QString& u = g_list.unitSuffix;
    const SegGuidelines& g = g_guide;
    const int32_t n = rec.NWires;
    if (errorCount > 0) {
        AddSegWarnHeading();
        for (int32_t i = 1; i <= n; ++i) {
            if (CheckLineLimit()) {
                return;
            }
            const float L = GetSegLength(i, n, d.WireLength, d.WireSegs);
            const float D = d.WireDia(i);
            const QString wire = QString::number(i);
            switch (codes(i)) {
                case segcode::TooShort:
                    messageParts(562);
                    g_list.add(MsgParts[0] + wire + MsgParts[1] + fit(L * f) + u + MsgParts[2] +
                                   fit(kMinSegWl * lambda(i) * f) + u + MsgParts[3],
                               listcolor::Red);
                    break;
                // Takes two lines: red with the recommended limit, then orange with the
                // conservative one. At a wavelength of 20 m these are 2.4 m (2 m with NEC-5) and 1
                // m.
                case segcode::TooLong: {
                    messageParts(560);
                    g_list.add(MsgParts[0] + wire + MsgParts[1] + fit(L * f) + u + MsgParts[3] +
                                   fit(g.SegMaxRecommWl * lambda(i) * f) + u + MsgParts[4],
                               listcolor::Red);
                    messageParts(561);
                    const QString p1 = MsgParts[1];
                    const QString p2 = MsgParts[2];
                    g_list.add(AlignUnderSemicolon(MsgParts[0]) + p1 +
                                   fit(g.SegMaxConservWl * lambda(i) * f) + u + p2,
                               listcolor::Orange);
                    break;
                }
                // The ratio codes are given only to wires with a diameter above 0, so D is not
                // zero in this division or in the warning below.
                case segcode::RatioTooSmall: {
                    messageParts(558);
                    g_list.add(MsgParts[0] + wire + MsgParts[1] + fit(L / D) + MsgParts[3] +
                                   fit(kRatioRecomm),
                               listcolor::Red);
                    messageParts(559);
                    const QString p1 = MsgParts[1];
                    const QString p2 = MsgParts[2];
                    g_list.add(AlignUnderSemicolon(MsgParts[0]) + p1 + fit(kRatioConserv) + p2,
                               listcolor::Orange);
                    break;
                }
                default:
                    break;
            }
        }
    }
    if (warningCount > 0) {
        AddSegWarnHeading();
        for (int32_t i = 1; i <= n; ++i) {
            if (CheckLineLimit()) {
                return;
            }
            const float L = GetSegLength(i, n, d.WireLength, d.WireSegs);
            const float D = d.WireDia(i);
            const QString wire = QString::number(i);
            // Shares message 560 with the error case but takes piece 2 instead of piece 3, and
            // quotes the conservative limit.
            if (codes(i) == segcode::LongConserv) {
                messageParts(560);
                g_list.add(MsgParts[0] + wire + MsgParts[1] + fit(L * f) + u + MsgParts[2] +
                               fit(g.SegMaxConservWl * lambda(i) * f) + u + MsgParts[4],
                           listcolor::Orange);
            } else if (codes(i) == segcode::RatioConserv) {
                messageParts(558);
                g_list.add(MsgParts[0] + wire + MsgParts[1] + fit(L / D) + MsgParts[2] +
                               fit(kRatioConserv),
                           listcolor::Orange);
            }
        }
    }
    // Reached with no heading written, so neither ground contact, objects nor wires gave a
    // finding.
    if (!g_list.segFindings) {
        messageParts(564);
        g_list.add(MsgParts[0], listcolor::Black);
    }
}

// Segment length and diameter of a wire for comparisons; 0 when it has none.
float segLengthOf(const Description& d, int w) {
    if (w < 1 || w > d.DescRecord.NWires || d.WireSegs(w) <= 0) {
        return 0.0f;
    }
    return d.WireLength(w) / static_cast<float>(d.WireSegs(w));
}

// |1 - a / b| > limit, with a zero b counting as different unless a is zero too.
bool differs(float a, float b, float limit) {
    if (b == 0.0f) {
        return a != 0.0f;
    }
    return std::fabs(1.0f - a / b) > limit;
}

// Whether an insertion-object end other than (type, item, end) lies on wire w.
bool otherObjectOnWire(const Description& d, int type, int item, int end, int w) {
    for (int t = 1; t <= 6; ++t) {
        if (t == objtype::Source && d.SourceKind == 1) {
            continue;
        }
        const int32_t count = ObjectCount(t, d.DescRecord);
        for (int k = 1; k <= count; ++k) {
            for (int j = 1; j <= ObjectEndCount(t, true); ++j) {
                if (t == type && k == item && j == end) {
                    continue;
                }
                if (!d.ObjPos.inBounds(t, objfield::AbsSeg, j, k)) {
                    continue;
                }
                int32_t wire = static_cast<int32_t>(d.ObjPos(t, objfield::Wire, j, k));
                const int32_t s = static_cast<int32_t>(d.ObjPos(t, objfield::AbsSeg, j, k));
                // A negative segment on a split source overrides the stored wire; the wire is then
                // looked up from the segment number.
                if (s < 0 && IsSplitSource(d, k, t)) {
                    wire = WireOfSeg(-s, d.DescRecord.NWires, d.WireSegs);
                }
                if (s != 0 && wire == w) {
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

// Hands out the live limits; a change made through it lasts until SetSegGuidelineLimits runs
// again, which each list check and each automatic segmentation does.
SegGuidelines& segGuidelines() {
    return g_guide;
}

// The recommended limit depends on the engine in use, so a change of engine calls for a new run of
// this before wires are classified.
void SetSegGuidelineLimits() {
    g_guide.SegMaxConservWl = 0.05f;
    g_guide.SegMaxRecommWl = engineState().CurCEIsNEC5 ? 0.1f : 0.12f;
}

// Gives each wire one code and the wavelength it was judged by, both indexed from 1, and counts
// errors and warnings. minimumOnly leaves out the conservative tests, so warningCount then stays
// 0. A wire whose segment length is zero, negative or not finite keeps the code Ok.
void ClassifyWireSegs(bool minimumOnly, VArray<int32_t, 1>& codes, int32_t& errorCount,
                      int32_t& warningCount, VArray<float, 1>& guidelineWavelength) {
    const Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    const int32_t n = rec.NWires;
    codes.ReDim(1, std::max(n, 0));
    guidelineWavelength.ReDim(1, std::max(n, 0));
    errorCount = 0;
    warningCount = 0;
    const bool groundCase =
        IsRealNonMininecGnd(rec.GroundLetter.text(), rec.AnalysisLetter.text()) &&
        engineState().CurCEIsNEC4or5;
    // Below 0 means not fetched yet; the first ground-connected wire fetches the value and later
    // wires share it.
    float groundLambda = -1.0f;
    const EngineState& eng = engineState();
    for (int32_t i = 1; i <= n; ++i) {
        const float L = GetSegLength(i, n, d.WireLength, d.WireSegs);
        float lambda = d.Wavelength;
        if (groundCase && CkWireGndConn(d, i)) {
            if (groundLambda < 0.0f) {
                groundLambda = GroundWavelength();
            }
            // A ground without a usable wavelength leaves the free-space one.
            if (groundLambda > 0.0f && std::isfinite(groundLambda)) {
                lambda = groundLambda;
            }
        }
        guidelineWavelength(i) = lambda;
        int32_t code = segcode::Ok;
        if (L > 0.0f && std::isfinite(L)) {
            // At a wavelength of 20 m a segment of 2.2 m exceeds the NEC-5 limit of 2.001 m and is
            // an error; with the other engines the limit is 2.401 m, so it passes here and becomes
            // a warning above 1.001 m.
            if (L > static_cast<float>(g_guide.SegMaxRecommWl * lambda + kLengthSlack)) {
                code = segcode::TooLong;
            } else if (!minimumOnly &&
                       L > static_cast<float>(g_guide.SegMaxConservWl * lambda + kLengthSlack)) {
                code = segcode::LongConserv;
            }
            if (!eng.CurCEIsNEC5) {
                if (!eng.CurCEIsNEC4 && L < static_cast<float>(kMinSegWl * lambda)) {
                    code = segcode::TooShort;
                }
                const float D = d.WireDia(i);
                if (D > 0.0f) {
                    const float R = L / D;
                    // Tested after the lengths, so a ratio finding replaces a length code. With a
                    // diameter of 0.5, a segment of 0.3 gives 0.6, a warning, and one of 0.1 gives
                    // 0.2, an error.
                    if (R < kRatioRecomm) {
                        code = segcode::RatioTooSmall;
                    } else if (!minimumOnly && R < kRatioConserv) {
                        code = segcode::RatioConserv;
                    }
                }
            }
        }
        codes(i) = code;
        // Codes from 20 up are errors, lower ones above 0 warnings; CheckPortSegments relies on
        // the same border.
        if (code >= 20) {
            ++errorCount;
        } else if (code > 0) {
            ++warningCount;
        }
    }
}

bool WiresCollinear(int32_t wireA, int32_t wireB, float tolerance) {
    return WiresCollinear(curDesc(), wireA, wireB, tolerance);
}

// Tells which wire end a segment touches: 1 or 2, 3 for both on a one-segment wire, 0 for neither
// or for a wire number out of range. segment is only read, although it is passed by reference.
int32_t SegEndCode(int32_t wire, int32_t& segment) {
    const Description& d = curDesc();
    if (wire < 1 || wire > d.DescRecord.NWires) {
        return 0;
    }
    if (d.WireSegs(wire) == 1) {
        return 3;
    }
    VArray<int32_t, 2> range;
    BuildSegTable(d.DescRecord.NWires, d.WireSegs, range);
    // With NEC-5 end 1 is numbered one below the wire's first segment. For a wire with segments 11
    // to 20, end 1 is 10 there and 11 otherwise, while end 2 is 20 in both cases.
    const int32_t probe = isNec5() ? segment + 1 : segment;
    if (probe == range(1, wire)) {
        return 1;
    }
    if (segment == range(2, wire)) {
        return 2;
    }
    return 0;
}

// Words the finding stored for one object end in row 7 of ObjPos, so CheckPortSegments has to
// store the code first. Codes outside 2 to 6 and indexes out of bounds give an empty text.
QString PortFindingText(int32_t objType, int32_t item, int32_t end, int32_t split) {
    const Description& d = curDesc();
    if (!d.ObjPos.inBounds(objType, 7, end, item)) {
        return QString();
    }
    const int32_t code = static_cast<int32_t>(d.ObjPos(objType, 7, end, item));
    QString text;
    switch (code) {
        case 2:
            text = QStringLiteral("Segment violates guideline");
            break;
        case 3:
            text = QStringLiteral("Adjacent seg different len or dia");
            break;
        case 4:
            text = QStringLiteral("Segment connects to mult wires");
            break;
        case 5:
            text = QStringLiteral("Adjacent segment not in line");
            break;
        case 6:
            text = QStringLiteral("On open end*");
            break;
        default:
            return QString();
    }
    QString name;
    if (split != 0) {
        // End 1 of a split source is called b and end 2 a, so end 2 of source 3 reads "Split
        // source 3a".
        name = QStringLiteral("Split source ") + QString::number(item) +
               (end == 1 ? QStringLiteral("b") : QStringLiteral("a"));
    } else {
        name = ObjKindShortName(objType, false, true) + QLatin1Char(' ') + QString::number(item);
        if (objType >= objtype::TLine) {
            name += QStringLiteral(" port ") + QString::number(end);
        }
    }
    return name + QStringLiteral(": ") + text;
}

// Looks at each object end that sits on a wire and compares its segment with what joins it there.
// Findings are stored in ObjPos and counted in full, while texts are kept up to maxTexts. codes
// must come from ClassifyWireSegs for the same wires.
void CheckPortSegments(const VArray<int32_t, 1>& codes, VArray<QString, 1>& texts, int32_t maxTexts,
                       int32_t& count) {
    Description& d = curDesc();
    const int32_t nWires = d.DescRecord.NWires;
    texts.ReDim(0, std::max(maxTexts, 0));
    count = 0;
    VArray<int32_t, 2> range;
    BuildSegTable(nWires, d.WireSegs, range);
    for (int t = 1; t <= 6; ++t) {
        if (t == objtype::Source && d.SourceKind == 1) {
            continue;
        }
        const int32_t items = ObjectCount(t, d.DescRecord);
        for (int k = 1; k <= items; ++k) {
            const bool splitItem = IsSplitSource(d, k, t);
            for (int j = 1; j <= ObjectEndCount(t, true); ++j) {
                if (!d.ObjPos.inBounds(t, 7, j, k)) {
                    continue;
                }
                const int32_t split = splitItem ? j : 0;
                // One slot per wire end, with 1 meaning no finding. The second is used on
                // one-segment wires alone, whose segment touches both ends.
                int32_t slot[2] = {1, 1};
                int32_t w = static_cast<int32_t>(d.ObjPos(t, objfield::Wire, j, k));
                int32_t s = static_cast<int32_t>(d.ObjPos(t, objfield::AbsSeg, j, k));
                // The second half of a split source may carry a negative segment number, so its
                // wire is found from the absolute value instead of the stored wire.
                if (splitItem && j == 2) {
                    s = std::abs(s);
                    w = WireOfSeg(s, nWires, d.WireSegs);
                }
                const bool onWire = s != 0 && w > 0 && w <= nWires;
                int32_t e = 0;
                if (onWire) {
                    e = SegEndCode(w, s);
                    if (e != 0) {
                        const float Lw = segLengthOf(d, w);
                        const float Dw = d.WireDia(w);
                        const int nSlots = e == 3 ? 2 : 1;
                        for (int si = 0; si < nSlots; ++si) {
                            // On a one-segment wire both ends are examined in turn; otherwise x is
                            // the single end the segment touches.
                            const int x = e == 3 ? si + 1 : e;
                            const int32_t nw = d.WireConn(1, x, w);
                            const int32_t ne = d.WireConn(2, x, w);
                            // An end whose connection entry names its own wire has no neighbour to
                            // compare with and gets no finding.
                            if (nw == w) {
                                continue;
                            }
                            if (nw > 0 && nw <= nWires && ne >= 1 && ne <= 2) {
                                // Two wires form a plain junction when their entries name each
                                // other. If the neighbour's entry points elsewhere, more wires
                                // meet here and the finding is 4.
                                if (d.WireConn(1, ne, nw) == w && d.WireConn(2, ne, nw) == x) {
                                    bool skipCollinear = false;
                                    if (splitItem) {
                                        const int32_t other = std::abs(static_cast<int32_t>(
                                            d.ObjPos(t, objfield::AbsSeg, 3 - j, k)));
                                        // True when the other half of the split source sits on the
                                        // neighbour's segment at this same junction; a bend
                                        // between the two halves is then not reported.
                                        skipCollinear = other == range(ne, nw);
                                    }
                                    // Length may differ by 5 percent and diameter by 10. This
                                    // finding comes before the bend, so a junction with both
                                    // reports 3.
                                    if (differs(Lw, segLengthOf(d, nw), 0.05f) ||
                                        differs(Dw, d.WireDia(nw), 0.1f)) {
                                        slot[si] = 3;
                                    } else if (!skipCollinear &&
                                               !WiresCollinear(w, nw, kCollinearPortTol)) {
                                        slot[si] = 5;
                                    }
                                } else {
                                    slot[si] = 4;
                                }
                            } else if (nw == 0) {
                                // An open end counts at once on a longer wire. On a one-segment
                                // wire it counts only if the object is not a TLine, the entry of
                                // end 2 does not name the wire itself, and no other object end
                                // lies on the wire.
                                if (e != 3) {
                                    slot[si] = 6;
                                } else if (t != objtype::TLine && d.WireConn(1, 2, w) != w &&
                                           !otherObjectOnWire(d, t, k, j, w)) {
                                    slot[si] = 6;
                                }
                            }
                        }
                    }
                }
                const int nSlots = e == 3 ? 2 : 1;
                // A wire error fills just the slots still without a finding, so a connection
                // finding is kept in preference to it.
                if (onWire && codes.inBounds(w) && codes(w) >= 20) {
                    for (int si = 0; si < nSlots; ++si) {
                        if (slot[si] == 1) {
                            slot[si] = 2;
                        }
                    }
                }
                for (int si = 0; si < nSlots; ++si) {
                    // The same finding at both ends of a one-segment wire is reported once; two
                    // different ones count as two.
                    if (slot[si] == 1 || (si == 1 && slot[1] == slot[0])) {
                        continue;
                    }
                    // Stored before the text is made, because PortFindingText reads the code back
                    // from here. With two different findings the second one remains.
                    d.ObjPos(t, 7, j, k) = static_cast<float>(slot[si]);
                    ++count;
                    if (count <= maxTexts) {
                        texts(count) = PortFindingText(t, k, j, split);
                    }
                }
            }
        }
    }
    // Cuts the array to the texts really held, so its upper bound can serve as a loop limit even
    // when count is larger.
    texts.ReDimPreserve(std::min(count, std::max(maxTexts, 0)));
}

// Runs the geometry check and leaves its lines, colours and verdict in g_list, where
// RunGeometrySegCheck picks them up, at once or in a later call with reuseGeometry.
void RunGeomCheckForList(int32_t progressMode, bool& problems, bool& warningsOnly,
                         bool& junctions) {
    g_list.geomResult = false;
    std::vector<VArray<int32_t, 1>> rows;
    CheckGeometry(curDesc().DescRecord.NWires, problems, g_list.geomLines, g_list.geomColors,
                  progressMode, true, true, 0, warningsOnly, 0, rows, junctions);
    // With option bit 0 set, mere warnings no longer count as problems, though their lines stay in
    // the list.
    if (problems && warningsOnly && BitIsSet(curDesc().DescRecord.OptionBits, 0)) {
        problems = false;
    }
    g_list.geomResult = problems;
}

// Kind 1 checks segmentation, 2 geometry, 3 both. result becomes 0 for no findings, 1 for
// segmentation, 2 for geometry and 3 for both. geometryFlag is passed on to a fresh geometry
// check; when earlier lines are reused it keeps the caller's value.
void RunGeometrySegCheck(bool quietIfClean, int32_t kind, int32_t& result, bool portOnly,
                         bool reuseGeometry, bool fullDisplay, bool& geometryFlag) {
    result = 0;
    const bool keepGeometry = reuseGeometry && g_list.geomLines.isAllocated();
    // Saved first, because the new CheckList below wipes the geometry findings along with the
    // rest.
    VArray<QString, 1> oldGeomLines = g_list.geomLines;
    VArray<int32_t, 1> oldGeomColors = g_list.geomColors;
    const bool oldGeomResult = g_list.geomResult;
    g_list = CheckList{};
    if (keepGeometry) {
        g_list.geomLines = oldGeomLines;
        g_list.geomColors = oldGeomColors;
        g_list.geomResult = oldGeomResult;
    }
    SetSegGuidelineLimits();
    ResultsPort& r = resultsWindows();
    const Description& d = curDesc();
    g_list.unitSuffix = QLatin1Char(' ') + d.LenUnitText;
    VArray<QString, 1> heading;
    MakeListHeading(heading);
    for (int i = 1; i <= 4; ++i) {
        g_list.put(i, heading.inBounds(i) ? heading(i) : QString(), listcolor::Black);
    }
    g_list.next = 5;

    int32_t n = 0, e = 0, w = 0;
    if (kind == 1) {
        // The shorter check applies to kind 1 alone; a full display or a combined check includes
        // the conservative warnings.
        const bool minimumOnly = cfg().SegCkDisp == 1 && !fullDisplay;
        SegGuidelineCheck(portOnly, n, minimumOnly, e, w);
        // Returns before anything is shown or copied to g_last, so an open list and
        // lastSegCheckList stay as they were.
        if (portOnly && n == 0) {
            return;
        }
    }
    if (kind == 2 || kind == 3) {
        if (!keepGeometry) {
            bool problems = false;
            bool warningsOnly = false;
            RunGeomCheckForList(geomprogress::List, problems, warningsOnly, geometryFlag);
        }
        if (g_list.geomLines.isAllocated()) {
            for (int i = 1; i <= g_list.geomLines.UBound(1); ++i) {
                g_list.add(g_list.geomLines(i), g_list.geomColors(i));
            }
        }
    }
    if (kind == 3) {
        // Starts a new count for the line limit, so long geometry findings do not use up the room
        // of the segmentation section. The skipped index becomes an empty line between the two.
        g_list.sectionStart = g_list.next;
        ++g_list.next;
        SegGuidelineCheck(false, n, false, e, w);
    }
    // A segmentation-only list says nothing about the geometry, whatever an earlier check found.
    const bool geometry = kind != 1 && g_list.geomResult;
    if (geometry && g_list.segFindings) {
        result = 3;
    } else if (geometry) {
        result = 2;
    } else if (g_list.segFindings) {
        result = 1;
    }

    // next is the first free index, so the list ends one before it.
    const int32_t last = g_list.next - 1;
    g_list.lines.resize(static_cast<std::size_t>(last) + 1);
    g_list.colors.resize(static_cast<std::size_t>(last) + 1, 0);
    g_last.lines = g_list.lines;
    g_last.colors = g_list.colors;
    if (result == 0 && quietIfClean) {
        // An open list shows the new findings in place; with none it has nothing left to say.
        if (r.checkListShown()) {
            r.unloadCheckList();
        }
    } else {
        CheckListShow show;
        for (int32_t i = 1; i <= last; ++i) {
            show.lines.append(g_list.lines[static_cast<std::size_t>(i)]);
            const int32_t c = g_list.colors[static_cast<std::size_t>(i)];
            show.colors.append(c);
            show.errorFlags.append(c == listcolor::Red);
            show.helpTopics.append(i < static_cast<int32_t>(g_list.topics.size())
                                       ? g_list.topics[static_cast<std::size_t>(i)]
                                       : QString());
        }
        show.title = kind == 1   ? QStringLiteral("Segmentation Check")
                     : kind == 2 ? QStringLiteral("Geometry Check")
                                 : QStringLiteral("Geometry and Segmentation Check");
        show.displayMode = kind == 2 ? 1 : (g_list.segFindings ? 4 : 5);
        show.windowName = QStringLiteral("frmGLC");
        show.value1 = 12.0f;
        show.value2 = 136;
        show.kind = kind;
        show.placementKey = QStringLiteral("G");
        show.takeFocus = fullDisplay;
        r.ShowCheckList(show);
    }
    // Clears the shown text but not the geometry lines and verdict, which a call with
    // reuseGeometry still needs.
    g_list.lines.assign(1, QString());
    g_list.colors.assign(1, 0);
    g_list.topics.assign(1, QString());
}

// Returns a copy whose index 0 is the spare line; help topics are not part of it.
SegCheckListView lastSegCheckList() {
    return g_last;
}

// Mode below 0 treats the single wire -mode, mode 1 leaves wires alone whose count already fits,
// and other modes set all wires anew. unmet and changed are raised here but not cleared, so the
// caller must start them at false.
void AutoSegmentWires(int32_t mode, bool conservative, bool& unmet, bool& changed,
                      bool noCentreKeep) {
    Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    SetSegGuidelineLimits();
    const bool gnd =
        BelowGroundAllowed(rec.GroundLetter.text(), rec.AnalysisLetter.text(), -1) == 1;
    float lambdaG = d.Wavelength;
    if (gnd) {
        const float g = GroundWavelength();
        if (g > 0.0f && std::isfinite(g)) {
            lambdaG = g;
        }
    }
    // Conservative means at most 0.05 wavelength and a ratio of at least 1; otherwise the engine's
    // recommended length and a ratio of 0.25 apply.
    const float maxFrac = conservative ? 0.05f : g_guide.SegMaxRecommWl;
    const float ratio = conservative ? kRatioConserv : kRatioRecomm;
    const int32_t first = mode < 0 ? -mode : 1;
    const int32_t lastWire = mode < 0 ? -mode : rec.NWires;
    for (int32_t w = first; w <= lastWire; ++w) {
        if (w < 1 || w > rec.NWires) {
            continue;
        }
        float maxLen = maxFrac * d.Wavelength;
        float minLen = kMinSegWl * d.Wavelength;
        if (gnd && CkWireGndConn(d, w)) {
            maxLen = maxFrac * lambdaG;
            minLen = kMinSegWl * lambdaG;
        }
        const float length = d.WireLength(w);
        // Written as negated comparisons so that a length or limit that is not a number also ends
        // up as unmet.
        if (!(length > 0.0f) || !std::isfinite(length) || !(maxLen > 0.0f)) {
            unmet = true;
            continue;
        }
        if (gnd && d.WireSegs(w) == 0) {
            // Gives a wire without segments a starting count of 20 per free-space wavelength, at
            // least 1: 10 m at a wavelength of 20 m gets 10.
            d.WireSegs(w) =
                std::max(1, CLng(roundHalfEven(20.0 * static_cast<double>(length) / d.Wavelength)));
        }
        const float dia = d.WireDia(w);
        // A wire without diameter sets no upper limit by its diameter.
        double upper =
            dia > 0.0f ? roundHalfEven(static_cast<double>(length) / ratio / dia - 0.51) : 2e9;
        if (!engineState().CurCEIsNEC4or5 && minLen > 0.0f) {
            upper = std::min(upper, roundHalfEven(static_cast<double>(length) / minLen - 0.51));
        }
        // Adding 0.51 rounds up past an exact fit: 10 m with a maximum of 1 m gives 10.51, so 11
        // segments of 0.91 m.
        const double lowerD = roundHalfEven(static_cast<double>(length) / maxLen + 0.51);
        if (!(lowerD <= 2e9) || !(upper <= 2e9 + 1)) {
            unmet = true;
            continue;
        }
        // The cap keeps the value within the range of a 32-bit integer.
        int32_t up = CLng(std::min(upper, 2e9));
        const int32_t lower = CLng(lowerD);
        // A thick, short wire can allow less than one segment: 0.2 m with diameter 0.5 and ratio 1
        // gives -0.11, rounded to 0. It is reported as unmet but may still get one segment.
        if (up < 1 && lower > 0) {
            unmet = true;
            up = 1;
        }
        // No count meets both limits, so the wire is left without a new one.
        if (lower > up) {
            unmet = true;
            continue;
        }
        if (mode == 1 && d.WireSegs(w) >= lower && d.WireSegs(w) <= up) {
            continue;
        }
        bool centreItem = false;
        // An object at exactly 50 percent needs an odd count, which puts a segment in the middle
        // of the wire. An odd lower already does that, so the search is made for even values.
        if (!noCentreKeep && lower % 2 == 0) {
            for (int t = 1; t <= 6 && !centreItem; ++t) {
                const int32_t count = ObjectCount(t, rec);
                for (int k = 1; k <= count && !centreItem; ++k) {
                    for (int j = 1; j <= ObjectEndCount(t, false); ++j) {
                        if (d.ObjPos.inBounds(t, objfield::PosPct, j, k) &&
                            static_cast<int32_t>(d.ObjPos(t, objfield::Wire, j, k)) == w &&
                            d.ObjPos(t, objfield::PosPct, j, k) == 50.0f) {
                            centreItem = true;
                            break;
                        }
                    }
                }
            }
        }
        if (centreItem) {
            // One more segment makes the count odd, 10 becoming 11. If the upper limit forbids it,
            // the count is not changed and the wire is reported as unmet.
            if (lower + 1 <= up) {
                d.WireSegs(w) = lower + 1;
                changed = true;
            } else {
                unmet = true;
            }
        } else {
            d.WireSegs(w) = lower;
            changed = true;
        }
    }
    if (changed) {
        MarkDescChanged(5, false);
        // The connections are worked out again after a pass over all wires; the single-wire mode
        // does not do this here.
        if (mode >= 0) {
            int32_t unmatched = 0;
            CalcWireConnections(unmatched, editors().InhibitAutoCoordMatch());
        }
    }
}

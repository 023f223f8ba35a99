/*
 * Decides whether the current description can be run and works out figures about its wires and
 * segments. The run check goes through wire geometry, object placement, virtual segments,
 * two-ended items and the ground wave in that order, and stops at the first problem after telling
 * the user. Placement must come before the tests that read segment positions. The remaining
 * functions mostly read the current description; the kernel choice is kept in the shared
 * calculation state, and finding a load's result row depends on the virtual segments that the run
 * recorded there.
 */
#include "model/runchecks.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helpcaller.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/sessionlog.h"
#include "common/vbconv.h"
#include "model/descqueries.h"
#include "model/hostwires.h"
#include "model/plotangles.h"
#include "model/rowops.h"
#include "model/virtsegusers.h"
#include "model/wireconn.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/startoptions.h"

#include <cmath>

namespace {

QString sourceErrorTitle() {
    return QStringLiteral("Source Error");
}

// Message 128 comes in three parts, with the kind's plural name and the word for its ends put
// between them. LoadMessage fills the shared MsgParts, so they are read before another message is
// loaded.
void showSameSegment(int t) {
    int32_t parts = 0;
    LoadMessage(128, parts);
    const QString text = MsgParts[0] + ObjKindName(t, true, false) + MsgParts[1] +
                         (t == objtype::TLine ? QStringLiteral("ends") : QStringLiteral("ports")) +
                         MsgParts[2];
    MsgBox(text, mb::Exclamation | mb::OKOnly);
}

// The placement marks a two-end item with both ends on one segment (-7) or a line with two stub
// ends (-9); the user is told that rather than only that the item is misplaced.
bool reportPairCode(const Description& d, int t) {
    const int count = ObjectCount(t, d.DescRecord);
    for (int i = 1; i <= count; ++i) {
        // Looking at the first end is enough, since the code is read from there for the whole
        // item. The result is true when a message was shown, and the caller then leaves out the
        // general placement message.
        const float code = d.ObjPos(t, objfield::AbsSeg, 1, i);
        if (code == -9.0f && t == objtype::TLine) {
            ShowMessage(126);
            return true;
        }
        if (code == -7.0f) {
            showSameSegment(t);
            return true;
        }
    }
    return false;
}

// Accepts small letters too, unlike the kind letters of the row operations. An empty text is not a
// source type.
bool isSourceLetter(const QString& letter) {
    const QString u = letter.toUpper();
    return u == QLatin1String("V") || u == QLatin1String("I") || u == QLatin1String("W") ||
           u == QLatin1String("J");
}

QString kindName(int t, bool plural, bool capitalise, bool shortForm) {
    static const char* const kLong[] = {"source",      "load",      "transmission line",
                                        "transformer", "L network", "network"};
    static const char* const kShort[] = {"source", "load",    "tr line",
                                         "xfrmr",  "L netwk", "network"};
    // The name tables are in the order of the object type numbers, starting at 1. Type 3 in short
    // plural form with a capital gives "Tr lines"; a type outside 1 to 6 gives an empty text.
    if (t < 1 || t > 6) {
        return QString();
    }
    QString name = QLatin1String(shortForm ? kShort[t - 1] : kLong[t - 1]);
    if (plural) {
        name += QLatin1Char('s');
    }
    return capitalise ? CapitaliseFirst(name) : name;
}

}  // namespace

void CheckDescBeforeRun(bool askDelete, bool& failed, bool noSourcesAllowed,
                        bool& tolerateSourceErrors) {
    // Starts as failed so that each early return refuses the run; it is cleared only after the
    // last check.
    failed = true;
    int32_t status = 0;
    // Comes first because the user may agree to delete wires here, which changes what objects can
    // be placed on. If that removes the last error, status is 0 and the checks go on.
    CheckBadWires(askDelete, true, status, true);
    if (status != 0) {
        return;
    }
    QString failingKind;
    CheckObjectPlacement(failingKind, noSourcesAllowed, tolerateSourceErrors);
    if (!failingKind.isEmpty()) {
        return;
    }
    const Description& d = curDesc();
    if (AnyVirtSegUnderUsed(d)) {
        MsgBox(QStringLiteral("One or more virtual segments contains fewer than two insertion "
                              "objects. See View/Show Virtual Seg Conn in the View Antenna "
                              "window."),
               mb::Exclamation | mb::OKOnly);
        return;
    }
    // These four kinds have two ends that could meet on one segment. Each call shows its own
    // message, so a true result needs no further text here.
    for (int t : {objtype::TLine, objtype::Xfmr, objtype::LNet, objtype::Net}) {
        if (CheckTwoPortEnds(t)) {
            return;
        }
    }
    const DescRec& r = d.DescRecord;
    if (r.GndWaveDist != 0.0f &&
        r.GroundLetter.text().compare(QLatin1String("F"), Qt::CaseInsensitive) == 0) {
        ShowMessage(144);
        return;
    }
    // A description that came with a distance over another ground the engine cannot do it for
    // (a file, an automation client): no run pretends to give a ground wave.
    if (const QString refusal = GroundWaveRefusal(r); r.GndWaveDist != 0.0f && !refusal.isEmpty()) {
        const BoxHelpTopic help(VVariant(QStringLiteral("ground.html#ground-wave")));
        MsgBox(refusal + QStringLiteral(" Turn the ground wave off (Gnd Wave Dist) or choose such "
                                        "a ground."),
               mb::Exclamation | mb::OKOnly);
        return;
    }
    failed = false;
}

// tolerateSourceErrors works both ways: on entry it says whether bad sources may be passed over,
// and after a complete pass it says whether they were. An empty failingKind means success.
void CheckObjectPlacement(QString& failingKind, bool noSourcesAllowed, bool& tolerateSourceErrors) {
    Description& d = curDesc();
    const DescRec& r = d.DescRecord;
    // Source errors can be passed over only with SourceKind 1; otherwise the caller's wish is
    // dropped before the first check.
    if (d.SourceKind != 1) {
        tolerateSourceErrors = false;
    }
    if (r.NSources == 0 && !noSourcesAllowed) {
        ShowMessage(320, sourceErrorTitle());
        failingKind = QStringLiteral("S");
        return;
    }
    failingKind.clear();
    bool skipSources = false;
    for (int t = 1; t <= 6; ++t) {
        const QString letter = ObjectTypeLetter(t);
        if (t == objtype::Source) {
            for (int i = 1; i <= r.NSources; ++i) {
                if (isSourceLetter(d.SrcType(i))) {
                    continue;
                }
                if (tolerateSourceErrors) {
                    // One unusable source drops the placement of all sources, not just of that
                    // row, since skipSources covers the whole kind.
                    skipSources = true;
                    break;
                }
                ShowMessage(321, sourceErrorTitle());
                failingKind = QStringLiteral("S");
                return;
            }
        }
        bool error = false;
        bool lineLengthError = false;
        if (!(skipSources && t == objtype::Source)) {
            PlaceObjectsOfType(d, t, ObjectCount(t, r), error, lineLengthError);
            // A line length error has a message of its own further down, so it must not end up as
            // a general placement error here.
            if (error && !lineLengthError) {
                if (t == objtype::Source && tolerateSourceErrors) {
                    skipSources = true;
                } else {
                    failingKind = letter;
                    // Two-ended items may carry a code with a more exact reason. The general
                    // message follows only when no such code was found, so the user sees a single
                    // box.
                    if (t >= objtype::TLine && reportPairCode(d, t)) {
                        return;
                    }
                    ShowPlacementError(t);
                    failingKind = letter;
                    return;
                }
            }
        }
        if (t == objtype::Source && skipSources) {
            continue;
        }
        if (lineLengthError) {
            ShowMessage(146);
            failingKind = QStringLiteral("T");
            tolerateSourceErrors = skipSources;
            return;
        }
    }
    tolerateSourceErrors = skipSources;
}

bool CheckTwoPortEnds(int t) {
    const Description& d = curDesc();
    const VArray<float, 4>& p = d.ObjPos;
    const int count = ObjectCount(t, d.DescRecord);
    for (int i = 1; i <= count; ++i) {
        // A line may have one stub end but not two. The other kinds skip this test.
        if (t == objtype::TLine && GetStubEndCode(i, 1, p) != 0 && GetStubEndCode(i, 2, p) != 0) {
            ShowMessage(126);
            return true;
        }
        const float seg1 = p(t, objfield::AbsSeg, 1, i);
        // Segment 0 is left out, so two ends that both hold 0 are not taken as a match. Both the
        // segment and the wire have to agree before the ends count as being in one place.
        if (seg1 != 0.0f && seg1 == p(t, objfield::AbsSeg, 2, i) &&
            p(t, objfield::Wire, 1, i) == p(t, objfield::Wire, 2, i)) {
            showSameSegment(t);
            return true;
        }
    }
    return false;
}

void ShowPlacementError(int t) {
    int32_t parts = 0;
    LoadMessage(103, parts);
    MsgBox(MsgParts[0] + ObjKindName(t, true, false) + MsgParts[1], mb::Exclamation | mb::OKOnly);
}

QString ObjKindName(int t, bool plural, bool capitalise) {
    return kindName(t, plural, capitalise, false);
}

QString ObjKindShortName(int t, bool plural, bool capitalise) {
    return kindName(t, plural, capitalise, true);
}

QString CapitaliseFirst(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    return text.left(1).toUpper() + text.mid(1);
}

void CheckSegLenToDia(bool useCorrected) {
    CalcState& cs = calcState();
    // A negative flag is a fixed choice and is left alone. Otherwise the flag becomes 1 at the
    // first wire whose segments are shorter than its diameter, and 0 when there is none.
    if (cs.ExtKernelFlag < 0) {
        return;
    }
    const Description& d = curDesc();
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        float dia = d.WireDia(w);
        // Both lists are indexed by wire number and may be shorter than the wire table, so the
        // sizes are tested before reading. A wire without a corrected diameter keeps its own.
        if (useCorrected && w < static_cast<int>(cs.SDCGroup.size()) && cs.SDCGroup[w] > 0 &&
            w < static_cast<int>(cs.SDCDia.size())) {
            dia = cs.SDCDia[w];
        }
        // The range includes both ends: segments 11 to 20 make 10.
        const int segs = d.WireSegRange(2, w) - d.WireSegRange(1, w) + 1;
        if (segs <= 0 || !(dia > 0.0f)) {
            continue;  // no segments or no diameter: nothing to compare
        }
        // Segment length divided by diameter. A wire of length 2 with 10 segments and diameter
        // 0.25 gives 0.2 / 0.25 = 0.8 and sets the flag; a ratio of exactly 1 does not.
        const float ratio = static_cast<float>(d.WireLength(w) / segs / dia);
        if (ratio < 1.0f) {
            cs.ExtKernelFlag = 1;
            return;
        }
    }
    cs.ExtKernelFlag = 0;
}

void EndDescKernelOverride() {
    // Goes back to the start option. If that is negative, CheckSegLenToDia will again leave the
    // flag as it is.
    calcState().ExtKernelFlag = startOptions().QXETWK;
}

int32_t CountCalcSegments() {
    const Description& d = curDesc();
    const DescRec& r = d.DescRecord;
    int32_t nV = 0;
    int32_t nI = 0;
    int32_t nW = 0;
    int32_t nJ = 0;
    int32_t nPorts = 0;
    CountSourceKinds(r.NSources, d.SrcType, nV, nI, nW, nJ, nPorts);
    const bool sourcesExcite = d.SourceKind != 1;
    return SumWireSegs(r.NWires, d.WireSegs) +
           CountHostWires(nI, nJ, r.NLoads, r.NTLines, d.SourceKind, d.ObjPos, d.LoadConn) +
           CountVirtualSegs(d.ObjPos, r, sourcesExcite);
}

int32_t CountInsulatedWires() {
    const Description& d = curDesc();
    int32_t n = 0;
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        if (d.WireInsul(2, w) > 0.0f) {
            ++n;
        }
    }
    return n;
}

// The angle range comes from the pattern view, but the step comes from the description, so both
// must be up to date.
int32_t Count2DPatternPoints() {
    const PatternView& v = patternView();
    return CountPlotPoints(v.PlotStart, v.PlotStop, curDesc().DescRecord.Step2D, true);
}

bool AllWiresHorizontal() {
    const Description& d = curDesc();
    for (int w = 1; w <= d.DescRecord.NWires; ++w) {
        const float length = d.WireLength(w);
        if (!(length > 0.0f)) {
            // A wire without length has no slope to judge, so it makes the answer false. A
            // description without wires gives true.
            return false;
        }
        // The rise is taken relative to the length, so the limit is a slope: a wire 20 long may
        // differ by up to 0.0002 in height between its ends.
        const float rise = std::fabs(d.WireEnds(3, 2, w) - d.WireEnds(3, 1, w)) / length;
        if (rise > 0.00001f) {
            return false;
        }
    }
    return true;
}

bool WireDirection(int wire, WireVec& direction) {
    return WireDirection(curDesc(), wire, direction);
}

bool WireDirection(const Description& d, int wire, WireVec& direction) {
    // Cleared first, so a wire without length leaves a zero vector along with the false result.
    direction = {};
    const float length = d.WireLength(wire);
    if (!(length > 0.0f)) {
        LogLine(QStringLiteral("*** Error WireDirection: wire %1 has no length").arg(wire));
        return false;
    }
    auto component = [&](int axis) {
        // Points from end 1 to end 2. Rounding can bring the quotient slightly above 1 for a wire
        // along an axis, hence the clamp to the range of a unit vector.
        return ClampSng((d.WireEnds(axis, 2, wire) - d.WireEnds(axis, 1, wire)) / length, -1.0f,
                        1.0f);
    };
    direction = {component(1), component(2), component(3)};
    return true;
}

float DotProduct(const WireVec& a, const WireVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool WiresCollinear(const Description& d, int32_t wireA, int32_t wireB, float tolerance) {
    WireVec a;
    WireVec b;
    if (!WireDirection(d, wireA, a) || !WireDirection(d, wireB, b)) {
        return false;
    }
    // The absolute value lets wires running in opposite directions pass. Only directions are
    // compared, so parallel wires lying apart pass too. At an angle of 1 degree the left side is
    // about 0.00015.
    return 1.0f - std::fabs(DotProduct(a, b)) <= tolerance;
}

int32_t GetEngineRealSizes() {
    return CEHasCapability(capDoublePrec) ? 8 : 4;
}

void FindLoadResultRow(const std::vector<std::vector<double>>& rows, int load,
                       VArray<double, 1>& row) {
    const Description& d = curDesc();
    const VArray<float, 4>& p = d.ObjPos;
    const int32_t w = CLng(p(objtype::Load, objfield::Wire, 1, load));
    int32_t s = CLng(p(objtype::Load, objfield::AbsSeg, 1, load));
    int32_t end = 2;
    const bool nec5 = engineState().CurCEIsNEC5;
    // A negative wire number stands for a virtual segment, whose results come after those of the
    // real wires. With 40 wire segments and place 2 in the run's sorted list, the row to look for
    // is that of segment 42.
    if (s >= 0 && w < 0) {
        const CalcState& cs = calcState();
        int32_t place = 0;
        bool found = false;
        if (cs.RunVirtSegs.isAllocated() && cs.RunVirtSegCount > 0) {
            FindInSortedList(-w, cs.RunVirtSegs, place, found);
        }
        // A virtual segment the run did not use has no row.
        s = found ? SumWireSegs(d.DescRecord.NWires, d.WireSegs) + place : -1;
    }
    // With NEC-5 a row is identified by segment and wire end. A load whose WireSeg is -1 belongs
    // to end 1 of the wire's first segment; the others are looked up at end 2.
    if (s >= 0 && w > 0 && nec5 && CLng(p(objtype::Load, objfield::WireSeg, 1, load)) == -1) {
        s = d.WireSegRange(1, w);
        end = 1;
    }
    if (rows.empty()) {
        return;
    }
    const int upper = static_cast<int>(rows.front().size()) - 1;
    if (upper < 0) {
        return;
    }
    // The width comes from the first result row. If no row matches, the caller gets an array of
    // this size with no results copied in; if there are no rows at all, its array is left
    // untouched.
    row.ReDim(0, upper);
    for (const std::vector<double>& candidate : rows) {
        // Column 1 holds the segment number and, for NEC-5, column 5 the wire end. The size tests
        // come first so that a short row is passed over instead of being read beyond its end.
        if (candidate.size() < 2 || candidate[1] != s) {
            continue;
        }
        if (nec5 && (candidate.size() < 6 || candidate[5] != end)) {
            continue;
        }
        for (int k = 0; k <= upper && k < static_cast<int>(candidate.size()); ++k) {
            row(k) = candidate[k];
        }
        return;
    }
}

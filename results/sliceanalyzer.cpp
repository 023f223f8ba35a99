/*
 * Derives the key figures of one pattern cut from a column of gains: maximum, front-to-back or
 * front-to-side ratio, 3 dB beamwidth and largest sidelobe. Analyze must run first, since it fills
 * the members that the other methods read: the rounded trace, the column, the point range and
 * whether the cut is a full circle. FindMax comes next and its gain, angle and index feed
 * FrontBackSide, Beamwidth and FindSidelobe. On a full circle the last point repeats the first, so
 * wrapping moves by PointCount - FirstPoint. Figures that cannot be found are returned as -100, or
 * -250 for the sidelobe.
 */
#include "results/sliceanalyzer.h"

#include "common/vbconv.h"

#include <algorithm>
#include <cmath>

namespace {

// Gains are rounded to 0.01 before they are compared, so two different gains lie far above this
// limit and only float noise lies below it.
inline constexpr float kPeakTolerance = 1e-4f;
inline constexpr float kZeroDb = 0.01f;
inline constexpr float kBeamLevelDb = 3.0f;
inline constexpr float kRatioCeiling = 99.99f;
// Slightly under 360 so that rounding in the float difference of the end angles does not turn a
// full circle into a partial one.
inline constexpr float kFullSpan = 359.99f;
// Serves as the mark for "no result" and as the starting maximum in FindMax, so a gain at or below
// it is not picked there.
inline constexpr float kMissing = -100.0f;
// How far a cut's span and one step may miss 360 degrees and still close the circle.
inline constexpr float kStepTolerance = 0.01f;
// Both the mark for "no sidelobe" and the gain that the first peak has to exceed.
inline constexpr float kNoLobe = -250.0f;

// Ties go to the even hundredth: 2.125 gives 212.5 and becomes 2.12, while 2.375 gives 237.5 and
// becomes 2.38.
float roundToHundredth(float v) {
    return static_cast<float>(roundHalfEven(static_cast<double>(v) * 100.0) * 0.01);
}

// Limits the upper side only; a negative ratio passes unchanged.
float clampTo99(float x) {
    return std::min(x, kRatioCeiling);
}

}  // namespace

// Brings an angle into one turn, so -30 becomes 330. The strict form turns 360 into 0; the other
// keeps 360, which matters when comparing with a trace that ends at 360.
float SliceWrapAngle(float angle, bool strict) {
    // Subtracting 360 from an infinity leaves it infinite, so the loop below would not end.
    if (!std::isfinite(angle)) {
        return angle;
    }
    while (angle < 0.0f) {
        angle += 360.0f;
    }
    if (strict) {
        while (angle >= 360.0f) {
            angle -= 360.0f;
        }
    } else {
        while (angle > 360.0f) {
            angle -= 360.0f;
        }
    }
    return angle;
}

// The fraction is rounded apart from the whole part, so a tie goes to the lower multiple: for x =
// 1.75 and q = 0.5 the quotient is 3.5, the fraction 0.5 rounds to 0 and the result is 1.5.
float SliceRoundTo(float x, float q) {
    const float d = x / q;
    const double f = std::floor(static_cast<double>(d));
    const double r = roundHalfEven(static_cast<double>(d) - f);
    return static_cast<float>((f + r) * static_cast<double>(q));
}

float SliceAnalyzer::value(int32_t point) const {
    return Trace(point, Column);
}

bool SliceAnalyzer::IsFullCircle() const {
    // The absolute value makes a cut that runs downwards count as well.
    return std::fabs(StopAngle - StartAngle) > kFullSpan;
}

// Corrects by one turn at most, so callers may not stray further than that. With 361 points and a
// span of 360, index 362 becomes 2 and index 0 becomes 360.
int32_t SliceAnalyzer::WrapPointIndex(int32_t index, int32_t span) const {
    if (index < FirstPoint) {
        return index + span;
    }
    if (index > PointCount) {
        return index - span;
    }
    return index;
}

// With quick set, or with a trace that cannot be used, only maxGain and maxAngle are assigned. The
// other results keep what the caller had in them, so they must not be read as new values.
void SliceAnalyzer::Analyze(float startAngle, float stopAngle, float step, int32_t column,
                            const VArray<float, 2>& trace, bool quick, float& maxGain,
                            float& maxAngle, float& frontBack, float& frontSide, float& beamwidth,
                            float& upperAngle, float& lowerAngle, float& lobeGain,
                            float& lobeAngle) {
    Trace = trace;
    // Kept with its full precision for LargestOfFlatTop, which has to tell apart points that look
    // equal after rounding.
    Unrounded = trace;
    if (Trace.isAllocated()) {
        for (int j = Trace.LBound(1); j <= Trace.UBound(1); ++j) {
            for (int c = Trace.LBound(2); c <= Trace.UBound(2); ++c) {
                Trace(j, c) = roundToHundredth(Trace(j, c));
            }
        }
    }
    FirstPoint = 1;
    Column = column;
    // Both ends count, hence the 1: 0 to 360 by 5 gives 73 points.
    PointCount = CLng(static_cast<double>((stopAngle - startAngle) / step + 1.0f));
    StopAngle = stopAngle;
    StartAngle = startAngle;
    Step = step;
    IsFull = IsFullCircle();
    // A range longer than the trace cannot be analysed; it is cut to the points the trace has.
    if (!Trace.isAllocated() || Trace.UBound(1) < 1 || column < Trace.LBound(2) ||
        column > Trace.UBound(2)) {
        maxGain = kMissing;
        maxAngle = kMissing;
        return;
    }
    PointCount = std::clamp(PointCount, 1, Trace.UBound(1));
    // A cut whose last step closes the circle (0 to 359 by 1, as a NEC deck asks for the whole
    // azimuth) is the whole circle: it is given the point that repeats its first, as a cut to
    // 360 has.
    if (!IsFull && step > 0.0f && PointCount > 2 &&
        std::fabs(std::fabs(stopAngle - startAngle) + step - 360.0f) < kStepTolerance &&
        Trace.LBound(2) <= 0) {
        // A cut from 0 to 359 by 1 has 360 points and a span plus step of 360. It becomes 361
        // points, the last with the gains of the first and an angle of 0 + 360. The copy has room
        // for that row; column 0 must exist because it holds the angles.
        VArray<float, 2> closed;
        closed.ReDim(Trace.LBound(1), std::max(Trace.UBound(1), PointCount + 1), Trace.LBound(2),
                     Trace.UBound(2));
        for (int j = Trace.LBound(1); j <= Trace.UBound(1); ++j) {
            for (int c = Trace.LBound(2); c <= Trace.UBound(2); ++c) {
                closed(j, c) = Trace(j, c);
            }
        }
        ++PointCount;
        for (int c = Trace.LBound(2); c <= Trace.UBound(2); ++c) {
            closed(PointCount, c) = Trace(1, c);
        }
        closed(PointCount, 0) = Trace(1, 0) + 360.0f;
        // Element (0, 0) holds the point count that NearestPoint uses as its limit. It is raised
        // only if it matched the old count, so that the added point is searched too.
        if (closed.LBound(1) <= 0 && CLng(static_cast<double>(closed(0, 0))) == PointCount - 1) {
            closed(0, 0) = static_cast<float>(PointCount);
        }
        Trace = std::move(closed);
        // Has to move together with IsFull: FindLevelAngle goes round the circle when it passes
        // this end.
        StopAngle = startAngle + 360.0f;
        IsFull = true;
    }

    float traceAngle = 0;
    float computedAngle = 0;
    int32_t maxIndex = 1;
    float minGain = 0;
    float minAngle = 0;
    // Two angles come back for the same point: the one in the trace is reported, while the one
    // computed from start and step is used in the calculations below.
    FindMax(maxGain, traceAngle, computedAngle, maxIndex, minGain, minAngle, false, {},
            kPeakTolerance);
    maxAngle = traceAngle;
    if (quick) {
        return;
    }
    FrontBackSide(maxGain, computedAngle, frontBack, frontSide);
    Beamwidth(maxGain, computedAngle, minGain, beamwidth, upperAngle, lowerAngle);
    FindSidelobe(maxIndex, lobeGain, lobeAngle, kPeakTolerance);
}

// Searches either all points of the cut or, with useList, just the listed ones. Positions then
// count from 1 within the list, and pointAt translates them to trace points.
void SliceAnalyzer::FindMax(float& maxGain, float& maxAngleOfTrace, float& maxAngle,
                            int32_t& maxIndex, float& minGain, float& minAngle, bool useList,
                            const std::vector<int32_t>& list, float tolerance) const {
    float mx = kMissing;
    float mn = 10000.0f;
    int32_t maxPos = 1;
    int32_t minPos = 1;
    const int32_t first = useList ? 1 : FirstPoint;
    const int32_t last = useList ? static_cast<int32_t>(list.size()) : PointCount;
    auto pointAt = [&](int32_t pos) {
        return useList ? list[static_cast<std::size_t>(pos - 1)] : pos;
    };
    for (int32_t pos = first; pos <= last; ++pos) {
        const float v = value(pointAt(pos));
        // A later point must be higher by the tolerance to take over, so among equal gains the
        // first is kept. A flat top is therefore entered at its lower end.
        if (v - mx >= tolerance) {
            mx = v;
            maxPos = pos;
        }
        if (v - mn <= -tolerance) {
            mn = v;
            minPos = pos;
        }
    }
    int32_t minIndex = minPos;
    if (!useList) {
        // From its first point a flat top normally extends upwards only. The exception is a
        // maximum at point 1 of a full circle, where the top may also run backwards over the seam.
        const bool bothWays = maxPos == FirstPoint && IsFull;
        maxIndex = LargestOfFlatTop(PeakCentre(maxPos, bothWays, tolerance), tolerance);
        minIndex = PeakCentre(minPos, bothWays, tolerance);
        // Read again because the centring may have moved the index to another point of the flat
        // top.
        mx = value(maxIndex);
    } else {
        const int32_t count = last;
        const int32_t mid = count / 2 + 1;
        // A maximum at the edge of the short list may be the slope of a neighbouring lobe. If the
        // middle point is at least as high as both its neighbours, it is a peak of its own and is
        // preferred; for 5 points that is position 3.
        if ((maxPos == 1 || maxPos == count) && mid > 1 && mid < count) {
            const float m = value(pointAt(mid));
            if (m >= value(pointAt(mid - 1)) && m >= value(pointAt(mid + 1))) {
                mx = m;
                maxPos = mid;
            }
        }
        maxIndex = pointAt(maxPos);
    }
    maxGain = mx;
    maxAngle = StartAngle + static_cast<float>(maxIndex - 1) * Step;
    maxAngleOfTrace = SliceWrapAngle(Trace(maxIndex, 0), true);
    minGain = mn;
    minAngle = StartAngle + static_cast<float>(minIndex - 1) * Step;
}

// Walks along points within the tolerance of the starting gain, upwards and, with bothWays,
// downwards, and returns the middle of the stretch. The walks use unwrapped indices, so down may
// fall below 1 and up may exceed PointCount until the result is brought back.
int32_t SliceAnalyzer::PeakCentre(int32_t index, bool bothWays, float tolerance) const {
    const float g = value(index);
    // The number of distinct points: on a full circle the repeated last point is not counted.
    const int32_t limit = PointCount - FirstPoint + (IsFull ? 0 : 1);
    int32_t up = index;
    int32_t down = index;
    int32_t counter = 1;
    bool flat = false;
    // Both walks share one step counter: a trace that never leaves the level is flat.
    for (int32_t p = index + 1;; ++p) {
        if (++counter > limit) {
            flat = true;
            break;
        }
        float v = 0;
        if (IsFull) {
            v = value(WrapPointIndex(p, limit));
        } else if (p > PointCount) {
            break;
        } else {
            v = value(p);
        }
        if (std::fabs(g - v) > tolerance) {
            break;
        }
        up = p;
    }
    if (!flat && bothWays) {
        for (int32_t p = index - 1;; --p) {
            if (++counter > limit) {
                flat = true;
                break;
            }
            float v = 0;
            if (IsFull) {
                v = value(WrapPointIndex(p, limit));
            } else if (p < FirstPoint) {
                break;
            } else {
                v = value(p);
            }
            if (std::fabs(g - v) > tolerance) {
                break;
            }
            down = p;
        }
    }
    // A level circle has no middle, so the starting point stays; a level partial cut is given the
    // middle of its whole range.
    if (flat) {
        if (IsFull) {
            up = down = index;
        } else {
            down = FirstPoint;
            up = PointCount;
        }
    }
    if (down == up) {
        return down;
    }
    const float m = static_cast<float>(down + up) / 2.0f;
    int32_t result = 0;
    // A middle halfway between the seam and the first point is given to the first point, as with
    // down = -2 and up = 3, where m is 0.5.
    if (m == static_cast<float>(FirstPoint) - 0.5f) {
        result = FirstPoint;
    } else if (m < static_cast<float>(FirstPoint)) {
        // The middle lies before the seam. With 361 points, down = -3 and up = 2 give m = -0.5,
        // floor -1 and -1 + 361 - 1 = 359.
        result = CLng(std::floor(m) + PointCount - FirstPoint);
    } else if (IsFull || flat) {
        result = static_cast<int32_t>(std::floor(m));
    } else if (down == FirstPoint) {
        result = FirstPoint;
    } else if (up == PointCount) {
        result = PointCount;
    } else {
        result = static_cast<int32_t>(std::floor(m));
    }
    // A flat top that runs on over the seam may put its middle beyond the last point.
    if (result > PointCount) {
        result = WrapPointIndex(result, limit);
    }
    return std::clamp(result, FirstPoint, PointCount);
}

// Gains that round to the same 0.01 dB need not be equal: the point of the flat top around index
// whose own gain is the largest is where the maximum lies. A top that is equal through and through,
// or a trace that never leaves its level, keeps its centre.
int32_t SliceAnalyzer::LargestOfFlatTop(int32_t index, float tolerance) const {
    if (!Unrounded.isAllocated() || Column > Unrounded.UBound(2)) {
        return index;
    }
    const float level = value(index);
    const int32_t span = PointCount - FirstPoint + (IsFull ? 0 : 1);
    int32_t best = index;
    // Walks one way and keeps the best unrounded gain. True means that the walk left the level or
    // met the end of a partial cut; false means that it went through all points without leaving
    // the level.
    const auto look = [&](int32_t direction) {
        for (int32_t step = 1; step < span; ++step) {
            int32_t p = index + direction * step;
            if (IsFull) {
                p = WrapPointIndex(p, span);
            } else if (p < FirstPoint || p > PointCount) {
                return true;
            }
            if (std::fabs(value(p) - level) > tolerance) {
                return true;
            }
            // Gains of 10.001 and 10.004 both round to 10.00, and here the second wins. Requiring
            // a strictly larger gain keeps the centre when the top is truly equal.
            if (Unrounded(p, Column) > Unrounded(best, Column)) {
                best = p;
            }
        }
        return false;  // the whole trace lies on one level
    };
    // For a level trace any better point noted in best is dropped in favour of the given index.
    if (!look(1) || !look(-1)) {
        return index;
    }
    return best;
}

bool SliceAnalyzer::AngleInRange(float angle) const {
    if (IsFull) {
        return true;
    }
    if (StartAngle <= angle && angle <= StopAngle) {
        return true;
    }
    // A cut may run past 360. From 300 to 420, angle 30 fails the plain comparison above but is
    // accepted here because 420 wraps to 60.
    if (StopAngle >= 360.0f) {
        return angle >= StartAngle || angle <= SliceWrapAngle(StopAngle, false);
    }
    return false;
}

// Returns the gain at the closest angle, not its index; of two equally close points the first
// counts. The stored count is limited to the rows that exist.
float SliceAnalyzer::NearestPoint(float angle) const {
    int32_t best = 0;
    float bestDiff = 500.0f;
    const int32_t n = std::min(CLng(Trace(0, 0)), Trace.UBound(1));
    for (int32_t j = 1; j <= n; ++j) {
        float d = std::fabs(angle - Trace(j, 0));
        // Makes 0 and 360 the same direction: their difference of 360 becomes 0, an exact match
        // that ends the search.
        if (d >= 360.0f) {
            d -= 360.0f;
        }
        if (d == 0.0f) {
            best = j;
            break;
        }
        if (d < bestDiff) {
            best = j;
            bestDiff = d;
        }
    }
    return value(best);
}

// frontSide is worked out only when the back lies outside the cut or is within 0.01 dB of the
// front, as with a pattern that radiates equally both ways. Otherwise the caller's frontSide is
// left as it was.
void SliceAnalyzer::FrontBackSide(float maxGain, float maxAngle, float& frontBack,
                                  float& frontSide) const {
    const float back = SliceWrapAngle(maxAngle - 180.0f, false);
    frontBack = AngleInRange(back) ? clampTo99(maxGain - NearestPoint(back)) : kMissing;
    if (frontBack != kMissing && std::fabs(frontBack) > kZeroDb) {
        return;
    }
    const float s1 = SliceWrapAngle(maxAngle - 90.0f, false);
    frontSide = AngleInRange(s1) ? clampTo99(maxGain - NearestPoint(s1)) : kMissing;
    const float s2 = SliceWrapAngle(maxAngle + 90.0f, false);
    if (AngleInRange(s2)) {
        const float r = clampTo99(maxGain - NearestPoint(s2));
        // Of the two sides the stronger one counts, which is the smaller ratio. If the first side
        // was outside the cut, the second stands alone.
        frontSide = frontSide == kMissing ? r : std::min(frontSide, r);
    }
}

void SliceAnalyzer::Beamwidth(float maxGain, float maxAngle, float minGain, float& beamwidth,
                              float& upperAngle, float& lowerAngle) const {
    const float level = maxGain - kBeamLevelDb;
    // A pattern that nowhere falls 3 dB below its maximum has no beamwidth. This test also spares
    // FindLevelAngle a search that could not succeed on a full circle.
    if (minGain > level) {
        beamwidth = upperAngle = lowerAngle = kMissing;
        return;
    }
    lowerAngle = SliceRoundTo(FindLevelAngle(QStringLiteral("L"), maxGain, maxAngle, level), 0.1f);
    upperAngle = SliceRoundTo(FindLevelAngle(QStringLiteral("U"), maxGain, maxAngle, level), 0.1f);
    // The mark survives the rounding to 0.1 as exactly -100, so comparing for equality works. If
    // only one side was found, its angle is still returned.
    if (lowerAngle == kMissing || upperAngle == kMissing) {
        beamwidth = kMissing;
        return;
    }
    float w = upperAngle - lowerAngle;
    // The beam may lie across the seam: an upper angle of 20 and a lower one of 340 give -320,
    // which becomes 40 degrees.
    if (w < 0.0f) {
        w += 360.0f;
    }
    beamwidth = SliceRoundTo(w, 0.1f);
}

// Steps from the maximum, upwards for "U" and otherwise downwards, to the first point at or below
// level and interpolates between it and the point before.
float SliceAnalyzer::FindLevelAngle(const QString& direction, float maxGain, float maxAngle,
                                    float level) const {
    const float d = direction == QLatin1String("U") ? 1.0f : -1.0f;
    const float end = d > 0 ? StopAngle : StartAngle;
    float previous = maxGain;
    float a = maxAngle;
    float v = 0;
    // Once round the circle at most: the caller has made sure some point lies at the level.
    for (int32_t guard = 0;; ++guard) {
        if (guard > PointCount + 1) {
            return kMissing;
        }
        a = a + d * Step;
        // Multiplying by d lets one comparison serve both directions. Past the end, a partial cut
        // gives up, while a full circle goes back one turn, so 365 becomes 5 and -5 becomes 355.
        if (a * d > end * d) {
            if (!IsFull) {
                return kMissing;
            }
            a = a - d * 360.0f;
        }
        const int32_t i = std::clamp(CLng(static_cast<double>((a - StartAngle) / Step + 1.0f)),
                                     FirstPoint, PointCount);
        v = value(i);
        if (!(v > level)) {
            break;
        }
        previous = v;
    }
    // Two nearly equal gains would make the divisor below close to 0, so the point's own angle is
    // taken.
    if (std::fabs(v - previous) < kZeroDb) {
        return a;
    }
    // Linear interpolation in dB: with gains 4 at 20 degrees and 2 at 25, level 3 and step 5, this
    // gives 25 - 2.5 = 22.5 degrees.
    return SliceWrapAngle(a - (v - level) * d * Step / (v - previous), true);
}

// Goes once round from the main maximum, upwards only, and remembers the highest point where the
// gain turns from rising to falling. Of equal peaks the first one met is kept.
void SliceAnalyzer::FindSidelobe(int32_t startIndex, float& lobeGain, float& lobeAngle,
                                 float tolerance) const {
    lobeGain = kNoLobe;
    int32_t found = 0;
    float previousValue = value(startIndex);
    // Starting as if already falling keeps the main maximum from being counted as a sidelobe.
    int32_t previousSlope = -1;
    int32_t steps = 1;
    int32_t i = startIndex;
    bool wrapped = false;
    bool plateau = false;
    for (;;) {
        const int32_t previousIndex = i;
        ++i;
        bool jump = false;
        if (i > PointCount) {
            i = FirstPoint;
            wrapped = true;
            if (IsFull) {
                i = FirstPoint + 1;  // the last point repeats the first
            } else {
                // On a partial cut the last and first points are not neighbours, so no peak may be
                // read from the difference between them.
                jump = true;
            }
        }
        if (wrapped && i >= startIndex && steps > 1) {
            break;
        }
        const float v = value(i);
        const float diff = v - previousValue;
        const int32_t slope = std::fabs(diff) < tolerance ? 0 : (diff > 0 ? 1 : -1);
        // A turn towards rising or level ends an earlier plateau. A shelf on a falling slope thus
        // does not pass for a flat top when the fall goes on.
        if (slope - previousSlope > 0) {
            plateau = false;
        }
        if (slope == 0 && previousSlope == 1 && !jump) {
            plateau = true;  // a flat top reached from below
        }
        // Either a rise directly followed by a fall, or a fall after a flat top. Gains 5, 7, 7, 4
        // give slopes 1, 0, -1, and the second 7 is reported as the peak.
        const bool peak =
            previousSlope - slope == 2 || (previousSlope == 0 && slope == -1 && plateau);
        if (peak && !jump && previousValue > lobeGain) {
            found = previousIndex;
            lobeGain = previousValue;
        }
        previousValue = v;
        previousSlope = slope;
        ++steps;
        // Bounds the walk should the start index not be met again.
        if (steps > 2 * PointCount + 2) {
            break;
        }
    }
    if (found == 0) {
        lobeGain = lobeAngle = kNoLobe;
        return;
    }
    int32_t index = found;
    // The peak was noted at the far end of a flat top. The highest of its neighbours is taken
    // first, then the centre of the level around that, and gain and angle are read at the final
    // point.
    NeighbourPoints(index);
    index = PeakCentre(index, true, kPeakTolerance);
    if (index <= 0) {
        lobeGain = lobeAngle = kNoLobe;
        return;
    }
    lobeGain = value(index);
    lobeAngle = SliceWrapAngle(Trace(index, 0), true);
}

// index is both input and result: it is replaced by the highest point within two steps of it, and
// the other figures of FindMax are dropped.
void SliceAnalyzer::NeighbourPoints(int32_t& index) const {
    std::vector<int32_t> list;
    for (int32_t k = -2; k <= 2; ++k) {
        int32_t j = index + k;
        if (j < FirstPoint) {
            // On a full circle of 361 points, 0 becomes 360 and 362 becomes 2, stepping over the
            // repeated point. On a partial cut the end point is entered again instead, so the list
            // keeps five entries.
            j = IsFull ? j + PointCount - FirstPoint : FirstPoint;
        } else if (j > PointCount) {
            j = IsFull ? FirstPoint + (j - PointCount) : PointCount;
        }
        list.push_back(std::clamp(j, FirstPoint, PointCount));
    }
    float g = 0;
    float ta = 0;
    float a = 0;
    float mn = 0;
    float ma = 0;
    FindMax(g, ta, a, index, mn, ma, true, list, kPeakTolerance);
}

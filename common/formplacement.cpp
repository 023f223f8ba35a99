/*
 * Remembers where windows stood and finds places for them on the screen. One part packs a
 * placement into a short text of counted numbers and turns it back into a position, repairing
 * sizes and places that no longer suit the screen. The other part works on plain rectangles: it
 * fits a frame to the screen or moves it off areas that should stay visible. The functions share
 * no state; screen measures and random numbers come from the caller, so equal input gives equal
 * results.
 */
#include "common/formplacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// What does not fit an int32_t gives 0, because converting such a double would be undefined.
int32_t roundEven(double v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(r);
}

}  // namespace

// Writes "B", the count, then each number behind its own length, so no separators are needed: 0
// and 1200 become "B21041200". Count and length are read back as one digit each, which limits a
// list to nine numbers and a number to nine characters, its minus sign included. An empty or
// longer list gives an empty text.
QString PackLongs(const QList<int32_t>& values) {
    if (values.isEmpty() || values.size() > 9) {
        return QString();
    }
    QString out = QStringLiteral("B") + QString::number(values.size());
    for (const int32_t v : values) {
        const QString t = QString::number(v);
        out += QString::number(t.size()) + t;
    }
    return out;
}

// Gives all the numbers or none: a fault anywhere returns an empty list, never the part read so
// far. Characters behind the last number are ignored.
QList<int32_t> UnpackLongs(const QString& text) {
    QList<int32_t> values;
    if (text.size() < 4 || !text.startsWith(QLatin1Char('B')) || !text[1].isDigit()) {
        return values;
    }
    const int count = text[1].digitValue();
    qsizetype pos = 2;
    for (int i = 0; i < count; ++i) {
        if (pos >= text.size() || !text[pos].isDigit()) {
            return {};
        }
        const int len = text[pos].digitValue();
        ++pos;
        bool ok = false;
        const int32_t v = text.mid(pos, len).toInt(&ok);
        // mid() quietly shortens at the end of the text, so the length needs its own test: in
        // "B15123" the 123 would parse although five characters were announced.
        if (len < 1 || pos + len > text.size() || !ok) {
            return {};
        }
        values.append(v);
        pos += len;
    }
    return values;
}

// Starts from the stored placement, or from the default when fewer than five numbers can be read,
// then repairs height, width, left and top in turn. Each repair sets adjusted, apart from those of
// mode 1 and the final move down to the upper screen edge. The shift for further instances comes
// last, so it is not checked against the screen again.
FormPlacement ComputeRestorePlacement(const QString& stored, const ScreenTwips& s,
                                      bool squareDefault, int32_t mode, int32_t instance, double r1,
                                      double r2) {
    FormPlacement p;
    const double ph = s.primHeight;
    const double pw = s.primWidth;
    // With r1 and r2 between 0 and 1 the default place varies by up to a tenth of the screen
    // height either way: at a height of 10000, 0.5 gives 0 and 1 gives 1000.
    const int32_t jitter1 = roundEven((2.0 * r1 - 1.0) * 0.1 * ph);
    const int32_t jitter2 = roundEven((2.0 * r2 - 1.0) * 0.1 * ph);
    const int32_t defTop = roundEven(0.25 * ph);
    const int32_t defHeight = roundEven(0.5 * ph);
    const int32_t defWidth = squareDefault ? defHeight : roundEven(0.5 * pw);
    const int32_t defLeft = roundEven((pw - defWidth) / 2.0);
    auto useDefault = [&] {
        p.height = defHeight;
        p.width = defWidth;
        p.left = defLeft + jitter1;
        p.top = defTop + jitter2;
        p.adjusted = true;
    };
    const QList<int32_t> v = UnpackLongs(stored);
    if (v.size() < 5) {
        useDefault();
    } else {
        // Tells that a placement was read, and stays set even if the default replaces it below.
        p.found = true;
        p.state = v[0];
        p.height = v[1];
        p.left = v[2];
        p.top = v[3];
        p.width = v[4];
        if (v.size() >= 6) {
            p.extra = v[5];
        }
        // A window as tall as the whole virtual screen is given up entirely, its width and
        // position too.
        if (p.height >= s.virtHeight) {
            useDefault();
        } else {
            // Mode 1 replaces only a height below a hundredth of the screen and does not count
            // that as adjusted. The other modes also cap it: at a screen height of 12000, 11800
            // becomes 11400.
            if (mode == 1) {
                if (p.height < 0.01 * ph) {
                    p.height = defHeight;
                }
            } else if (p.height > 0) {
                if (p.height > 0.95 * ph) {
                    p.height = roundEven(0.95 * ph);
                    p.adjusted = true;
                }
            } else {
                p.height = defHeight;
                p.adjusted = true;
            }
            if (mode == 1) {
                if (p.width < 0.01 * pw) {
                    p.width = defWidth;
                }
            } else if (p.width < 1) {
                p.width = defWidth;
                p.adjusted = true;
            }
            const double virtRight = static_cast<double>(s.virtLeft) + s.virtWidth;
            // At least about 7 percent of the screen width must stay within reach at either side.
            // On a single screen 20000 wide that is 1400, so a window at 18700, with 1300 left,
            // goes back to the default left edge. The sums are done in double, as large stored
            // numbers could overflow an int32_t.
            if (virtRight - p.left <= 0.07 * pw ||
                static_cast<double>(p.left) + p.width - s.virtLeft < 0.07 * pw) {
                p.left = defLeft;
                p.adjusted = true;
            }
            const double virtBottom = static_cast<double>(s.virtTop) + s.virtHeight;
            if (virtBottom - p.top <= 0.07 * ph ||
                static_cast<double>(p.top) + p.height - s.virtTop < 0.07 * ph) {
                p.top = defTop;
                p.adjusted = true;
            }
        }
        // Keeps the upper edge of the window from lying above the virtual screen.
        if (p.top < s.virtTop) {
            p.top = s.virtTop;
        }
    }
    // A repaired placement does not keep its stored state, and state 1 is not restored in any
    // case.
    if (p.adjusted || p.state == 1) {
        p.state = 0;
    }
    // Steps each further instance by 3 percent so that it does not hide the one before: at a
    // height of 10000 the third lies 600 lower.
    if (mode != 3 && instance > 1) {
        p.top = roundEven(p.top + 0.03 * ph * (instance - 1));
        p.left = roundEven(p.left + 0.03 * pw * (instance - 1));
    }
    return p;
}

QString PackFormPlacement(const FormPlacement& p, const ScreenTwips& s, int32_t instance) {
    int32_t top = p.top;
    int32_t left = p.left;
    // Takes the instance step off again, or the window would wander with each save and restore: at
    // a height of 10000 the second instance at 800 is stored as 500 and comes back at 800.
    if (instance > 1) {
        top = roundEven(top - 0.03 * s.primHeight * (instance - 1));
        left = roundEven(left - 0.03 * s.primWidth * (instance - 1));
    }
    // ComputeRestorePlacement reads these by position, so the order must stay the same in both.
    QList<int32_t> values = {p.state, p.height, left, top, p.width};
    if (p.extra) {
        values.append(*p.extra);
    }
    return PackLongs(values);
}

// Takes and returns the inner rectangle, but fits the outer one: the margins are added for the
// comparison and taken off at the end. The minimum size outranks the screen, so a window can stay
// larger than the space available. Invalid rectangles come back unchanged.
QRect FitFrameOnScreen(const QRect& inner, const QMargins& frame, const QRect& available,
                       const QSize& minimum, const QRect& keepClear) {
    if (!inner.isValid() || !available.isValid()) {
        return inner;
    }
    const int extraW = frame.left() + frame.right();
    const int extraH = frame.top() + frame.bottom();
    const int width =
        std::max({1, minimum.width(), std::min(inner.width(), available.width() - extraW)});
    int height =
        std::max({1, minimum.height(), std::min(inner.height(), available.height() - extraH)});
    // Frame position; a frame larger than the screen keeps its top-left corner on it.
    const auto clampTo = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
    const int left = clampTo(inner.left() - frame.left(), available.left(),
                             available.left() + available.width() - (width + extraW));
    int top = clampTo(inner.top() - frame.top(), available.top(),
                      available.top() + available.height() - (height + extraH));
    if (keepClear.isValid() &&
        QRect(left, top, width + extraW, height + extraH).intersects(keepClear)) {
        const int below = keepClear.top() + keepClear.height();
        // The inner height that fits below the area: with a screen 1000 high, an area ending at
        // 100 and 30 of margins it is 870. If that is less than the minimum height, the frame
        // stays where it is and overlaps.
        const int room = available.top() + available.height() - below - extraH;
        if (room >= std::max(1, minimum.height())) {
            top = std::max(top, below);
            height = std::min(height, room - (top - below));
            height = std::max({1, minimum.height(), height});
        }
    }
    return QRect(left + frame.left(), top + frame.top(), width, height);
}

// Moves the frame sideways only, to the right of keepClear if it fits there, else to the left. A
// frame that does not touch the area is not moved for its sake.
QRect FrameBesideArea(const QRect& frame, const QRect& available, const QRect& keepClear,
                      bool narrowToFit) {
    QRect within = frame;
    if (narrowToFit) {
        // On the screen first: the window system would move it there, onto what it must leave.
        if (within.right() > available.right()) {
            within.moveRight(available.right());
        }
        // Tested after the right side, so a frame wider than the screen ends with its left edge on
        // it.
        if (within.left() < available.left()) {
            within.moveLeft(available.left());
        }
    }
    if (!keepClear.isValid() || !within.intersects(keepClear)) {
        return within;
    }
    constexpr int gap = 4;
    // QRect::right() is the last column inside, so the difference counts free columns: with a
    // screen ending at 1919 and an area ending at 999, 916 remain from column 1004 on.
    const int rightRoom = available.right() - keepClear.right() - gap;
    const int leftRoom = keepClear.left() - available.left() - gap;
    QRect moved = within;
    if (rightRoom >= frame.width()) {
        moved.moveLeft(keepClear.right() + 1 + gap);
    } else if (leftRoom >= frame.width()) {
        moved.moveRight(keepClear.left() - 1 - gap);
    } else if (rightRoom >= leftRoom) {
        moved.moveRight(available.right());
        if (narrowToFit) {
            moved.setLeft(keepClear.right() + 1 + gap);
        }
    } else {
        moved.moveLeft(available.left());
        if (narrowToFit) {
            moved.setRight(keepClear.left() - 1 - gap);
        }
    }
    return moved;
}

// Counts a rectangle once however little of it is covered; one that merely adjoins the frame does
// not count.
int CoveredCount(const QRect& frame, const QList<QRect>& rects) {
    return static_cast<int>(std::count_if(
        rects.cbegin(), rects.cend(), [&frame](const QRect& r) { return frame.intersects(r); }));
}

// Tries every pairing of the candidate columns and rows and keeps the cheapest place; the size
// never changes. Places are compared in strict order: never first, then avoid, then avoidToo, and
// the distance moved last.
QRect FrameClearOf(const QRect& frame, const QRect& available, const QRect& never,
                   const QList<QRect>& avoid, const QList<QRect>& avoidToo) {
    if (!frame.isValid() || !available.isValid()) {
        return frame;
    }
    const int w = frame.width();
    const int h = frame.height();
    constexpr int gap = 4;
    // The best place lies against a screen edge or an edge of what it must leave free: slid
    // towards any of them, a window covers nothing more.
    QList<int> xs{frame.left(), available.left(), available.right() + 1 - w};
    QList<int> ys{frame.top(), available.top(), available.bottom() + 1 - h};
    const auto around = [&](const QRect& r) {
        // Each edge is offered with and without the gap, so a space too tight for the gap is still
        // found: left of an edge at 500 a frame 200 wide is tried at 296 and at 300.
        for (const int g : {gap, 0}) {
            xs << r.left() - g - w << r.right() + 1 + g;
            ys << r.top() - g - h << r.bottom() + 1 + g;
        }
    };
    if (never.isValid()) {
        around(never);
    }
    for (const QRect& r : avoid) {
        around(r);
    }
    for (const QRect& r : avoidToo) {
        around(r);
    }
    const auto onScreen = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
    struct Cost {
        int never = 0;
        int count = 0;
        qint64 area = 0;
        int others = 0;
        qint64 othersArea = 0;
        int flush = 0;  // nearer than the gap to what it leaves free
        qint64 distance = 0;
        // The order here is the priority: covering one rectangle fewer beats any saving in area.
        // The tie holds references, so it must not outlive its Cost.
        auto key() const {
            return std::tie(never, count, area, others, othersArea, flush, distance);
        }
    };
    QRect best = frame;
    std::optional<Cost> bestCost;
    for (const int x0 : xs) {
        // Candidates off the screen are pulled back onto it, where they may cover something after
        // all; the cost is therefore taken from the final place.
        const int x = onScreen(x0, available.left(), available.right() + 1 - w);
        for (const int y0 : ys) {
            const int y = onScreen(y0, available.top(), available.bottom() + 1 - h);
            const QRect at(x, y, w, h);
            Cost c;
            c.never = never.isValid() && at.intersects(never) ? 1 : 0;
            const QRect wide = at.adjusted(-gap, -gap, gap, gap);
            for (const QRect& r : avoid) {
                const QRect covered = at.intersected(r);
                if (!covered.isEmpty()) {
                    ++c.count;
                    c.area += qint64(covered.width()) * covered.height();
                } else if (wide.intersects(r)) {
                    c.flush = 1;
                }
            }
            for (const QRect& r : avoidToo) {
                const QRect covered = at.intersected(r);
                if (!covered.isEmpty()) {
                    ++c.others;
                    c.othersArea += qint64(covered.width()) * covered.height();
                }
            }
            c.distance = qint64(std::abs(x - frame.left())) + std::abs(y - frame.top());
            // Strictly less, so the earlier candidate wins a tie.
            if (!bestCost || c.key() < bestCost->key()) {
                bestCost = c;
                best = at;
            }
        }
    }
    return best;
}

/*
 * Turns the results of a finished sweep into a table sorted by frequency, then answers from it
 * where points lie in pixels, what the panel says and where the grid goes. All functions share the
 * one SWRGraph behind swrGraph(). PrepareSWRData fills the table first; LayoutSWRPlot then sets
 * the scales for the display type, and the pixel functions, the mouse lookup and BuildSmithGrid
 * read both, so a new display type needs a new layout before they are used. The shown source and
 * the Z0 choice come from plotState() at each call.
 */
#include "plot/swrgraph.h"

#include "common/helperlib.h"
#include "common/mathhelpers.h"
#include "common/numformat.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "model/reporttexts.h"
#include "state/plotstate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSmithPi = 3.14159265358979;
constexpr double kSmithHalfPi = 1.570796326794895;
constexpr double kThreeHalfPi = 4.712388980384685;
constexpr double kThreeQuarterPi = 2.3561944901923426;
// Each value gives one resistance circle and two reactance arcs, one for each sign.
constexpr std::array<float, 5> kSmithValues = {0.2f, 0.5f, 1.0f, 2.0f, 5.0f};

// A stored choice outside 1..count falls back to source 1. With no data the count is 0 and the
// result is still 1, so readers go through the bounds test in quantity.
int32_t shownSource() {
    const int32_t count = SWRSourceCount();
    const int32_t s = plotState().SWRSource;
    return s >= 1 && s <= count ? s : 1;
}

// An index outside the table reads as 0, which lets the cursor and source be asked about before
// data are prepared.
float quantity(int32_t point, int32_t source, int32_t q) {
    const VArray<float, 3>& d = swrGraph().SWRData;
    return d.inBounds(point, source, q) ? d(point, source, q) : 0.0f;
}

CplxSng impedanceAt(int32_t point) {
    const int32_t s = shownSource();
    return {quantity(point, s, swrq::R), quantity(point, s, swrq::X)};
}

// atan2 keeps the quadrant, so -1 + j0 gives 180 degrees and 0 - j1 gives -90.
double degrees(double re, double im) {
    return std::atan2(im, re) * 180.0 / kSmithPi;
}

}  // namespace

SWRGraph& swrGraph() {
    static SWRGraph g;
    return g;
}

// Replaces the whole state: display type, markers, cursor and transform go back to their defaults
// along with the data.
void resetSWRGraph() {
    swrGraph() = SWRGraph{};
}

// The table is dimensioned from 1, so the upper bound of its second index is the count.
int32_t SWRSourceCount() {
    const VArray<float, 3>& d = swrGraph().SWRData;
    return d.isAllocated() ? d.UBound(2) : 0;
}

// The SwrAlt column was computed with the altZ0 handed to PrepareSWRData, so it matches this value
// only while that equals the description's AltZ0.
float SWRZ0() {
    return plotState().SWRZ0Choice == 2 ? curDesc().DescRecord.AltZ0 : 50.0f;
}

void PrepareSWRData(const VArray<float, 3>& results, float altZ0) {
    // The last row is dropped, so at least two rows are needed. Both early returns come before
    // anything in the graph is changed.
    if (!results.isAllocated() || results.UBound(1) - results.LBound(1) < 1) {
        return;
    }
    SWRGraph& g = swrGraph();
    // With rows 1..12 this is 11, the last row copied, and count becomes 11.
    const int32_t n = results.UBound(1) - 1;
    const int32_t lo = results.LBound(1);
    const int32_t sources = results.UBound(2);
    if (n < lo || sources < 1) {
        return;
    }
    const int32_t count = n - lo + 1;
    g.SWRData.ReDim(1, count, 1, sources, 1, 5);
    for (int32_t i = 1; i <= count; ++i) {
        for (int32_t s = 1; s <= sources; ++s) {
            const float f = results(lo + i - 1, s, 1);
            const float r = results(lo + i - 1, s, 2);
            const float x = results(lo + i - 1, s, 3);
            g.SWRData(i, s, swrq::Freq) = f;
            g.SWRData(i, s, swrq::R) = r;
            g.SWRData(i, s, swrq::X) = x;
            // Both SWR values are kept so that a change of the Z0 choice only reads another
            // column.
            g.SWRData(i, s, swrq::Swr50) = SwrFromZ(r, x, 50.0f);
            g.SWRData(i, s, swrq::SwrAlt) = SwrFromZ(r, x, altZ0);
        }
    }
    // Neighbours swap only when the later one is strictly lower, so equal frequencies keep their
    // order; each pass ends at the previous pass's last swap.
    auto swapPoints = [&](int32_t a, int32_t b) {
        // A point moves as a whole, with every source and quantity. Swapping only source 1 would
        // leave the other sources at the wrong frequencies.
        for (int32_t s = 1; s <= sources; ++s) {
            for (int32_t q = 1; q <= 5; ++q) {
                std::swap(g.SWRData(a, s, q), g.SWRData(b, s, q));
            }
        }
    };
    // For 3, 1, 2 MHz the first pass swaps at 1 and at 2, giving 1, 2, 3 and end = 2; the second
    // pass swaps nothing, so end becomes 0 and the loop stops.
    int32_t end = count;
    while (end > 1) {
        int32_t lastSwap = 0;
        for (int32_t i = 1; i < end; ++i) {
            if (g.SWRData(i + 1, 1, swrq::Freq) < g.SWRData(i, 1, swrq::Freq)) {
                swapPoints(i, i + 1);
                lastSwap = i;
            }
        }
        end = lastSwap;
    }
    g.n = count;
    // The two ends hold the limits only because the points are sorted by now.
    g.SWRFreqMin = g.SWRData(1, 1, swrq::Freq);
    g.SWRFreqMax = g.SWRData(count, 1, swrq::Freq);
    g.first = 1;
    for (int32_t i = 1; i <= count; ++i) {
        if (g.SWRData(i, 1, swrq::Freq) >= g.SWRFreqMin) {
            g.first = i;
            break;
        }
    }
    g.last = count;
    for (int32_t i = count; i >= 1; --i) {
        if (g.SWRData(i, 1, swrq::Freq) <= g.SWRFreqMax) {
            g.last = i;
            break;
        }
    }
    // count is at least 1 here, so first does not exceed last, as std::clamp requires. A cursor
    // kept from a longer sweep lands on the last point.
    g.SWRCursor = std::clamp(g.SWRCursor, g.first, g.last);
    g.xSpan = static_cast<double>(g.SWRFreqMax) - g.SWRFreqMin;
    g.ySpan = 1;
}

float SWRPlotRho(float swr) {
    // The negated test also catches NaN, which would pass a plain swr < 1 unnoticed. The
    // substitute 1e6 gives a height just under 1.
    if (!(swr >= 1.0f)) {
        swr = 1e6f;
    }
    return SwrToRho(swr);
}

float SWRAt(int32_t point) {
    return quantity(point, shownSource(),
                    plotState().SWRZ0Choice == 2 ? swrq::SwrAlt : swrq::Swr50);
}

// Heights are reflection coefficient magnitudes for each type, so only the labels differ between
// types and not the scale: SWR 3 and a coefficient of 0.5 lie at the same height.
std::vector<SWRGridLabel> SWRGridLabels(int32_t displayType) {
    std::vector<SWRGridLabel> out;
    auto line = [&](float rho, float value) { out.push_back({rho, GeneralFormSng(value), true}); };
    auto extra = [&](float rho, const char* text) {
        out.push_back({rho, QString::fromLatin1(text), false});
    };
    switch (displayType) {
        case swrtype::ReflCoeff:
            for (float v : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}) {
                line(v, v);
            }
            extra(0, "0");
            extra(1, "1");
            // The caption takes two rows, placed halfway between grid values so that it does not
            // cover the labels 0.4, 0.5 and 0.6.
            extra(0.55f, "Refl ");
            extra(0.45f, "Coeff");
            break;
        case swrtype::ReturnLoss:
            for (float v : {20.0f, 15.0f, 10.0f, 8.0f, 6.0f, 4.0f, 3.0f, 2.0f, 1.0f}) {
                line(RetLossToRho(v), v);
            }
            extra(0, "INF");
            extra(1, "0");
            // 5 dB lies between the labels 4 and 6, and 7 dB between 6 and 8. Less loss is higher
            // up, so the line with 5 is the upper one.
            extra(RetLossToRho(5), "Ret L");
            extra(RetLossToRho(7), "dB   ");
            break;
        default:
            for (float v : {1.1f, 1.5f, 2.0f, 3.0f, 5.0f, 10.0f}) {
                line(SwrToRho(v), v);
            }
            extra(0, "1");
            extra(1, "INF");
            // 0.583 is midway between SWR 3 at 0.5 and SWR 5 at 0.667.
            extra(0.583f, "SWR ");
            break;
    }
    return out;
}

void LayoutSWRPlot(PlotTarget& target, bool printing, double heightFrac, double fontSize) {
    SWRGraph& g = swrGraph();
    const bool smith = g.SWRDisplayType == swrtype::Smith;
    // A sweep of one frequency still gets a graph one megahertz wide rather than no width.
    const double halfW = smith ? 1.1 : (g.xSpan > 0 ? g.xSpan / 2 : 0.5);
    // Half of the world height: 1.1 leaves a rim of a tenth round the unit circle, and 0.5 is half
    // of the coefficient range 0 to 1.
    const double halfH = smith ? 1.1 : 0.5;
    const PlotAreaLayout l =
        LayoutPlotArea(target, smith ? QStringLiteral("SC") : QStringLiteral("S"), halfW, halfH,
                       fontSize, printing, heightFrac, 0, 0, 0, false);
    // Both origins are stored whatever the type; the Smith chart uses the centre, the rectangular
    // graph the lower left corner.
    g.t.sx = l.scaleX;
    g.t.sy = l.scaleY;
    g.t.x0c = l.centreX;
    g.t.y0c = l.centreY;
    g.t.x0r = l.left;
    g.t.y0r = l.bottom;
    g.t.rightGap = l.swrRightGap;
    if (smith) {
        // Three hundredths of the unit circle's radius, but at least 3 pixels: a scale of 200
        // gives 6.
        g.SWRCursorBaseRadius = static_cast<float>(std::max(0.03 * l.scaleX, 3.0));
    } else {
        // The rectangular graph has no common scale for both axes, so the radius follows the area:
        // 800 by 800 gives 0.009 * 800 = 7.2.
        const double area = std::max(target.scaleWidth() * target.scaleHeight(), 0.0);
        g.SWRCursorBaseRadius = static_cast<float>(std::max(0.03 * 0.3 * std::sqrt(area), 3.0));
    }
}

namespace {

// A value the engine could not give (NaN) or far off the picture must not stop the drawing: it
// lands on the origin or at the edge of what a pixel can hold.
int32_t pixelOf(double p, int32_t origin) {
    // Tested before the clamp, because comparisons with NaN are false and std::clamp would pass it
    // on to CLng.
    if (std::isnan(p)) {
        return origin;
    }
    return CLng(std::clamp(p, -1e6, 1e6));
}

}  // namespace

// The argument is the real part of the coefficient on the Smith chart and MHz otherwise. With x0r
// 50, 100 pixels per MHz and a minimum of 14 MHz, 14.2 MHz lands on pixel 70.
int32_t SWRPlotX(double world) {
    const SWRGraph& g = swrGraph();
    if (g.SWRDisplayType == swrtype::Smith) {
        return pixelOf(g.t.x0c + world * g.t.sx, g.t.x0c);
    }
    return pixelOf(g.t.x0r + (world - g.SWRFreqMin) * g.t.sx, g.t.x0r);
}

// The world value is subtracted because pixel rows count downwards.
int32_t SWRPlotY(double world) {
    const SWRGraph& g = swrGraph();
    if (g.SWRDisplayType == swrtype::Smith) {
        return pixelOf(g.t.y0c - world * g.t.sy, g.t.y0c);
    }
    return pixelOf(g.t.y0r - world * g.t.sy, g.t.y0r);
}

// Uses the shown source and the Z0 in use, so points move when either choice changes.
void SmithPointPixel(int32_t point, int32_t& x, int32_t& y) {
    const CplxSng rho = ReflCoefOfZ(SWRZ0(), impedanceAt(point));
    x = SWRPlotX(rho.re);
    y = SWRPlotY(rho.im);
}

void SWRPointPixel(int32_t point, int32_t& x, int32_t& y) {
    if (swrGraph().SWRDisplayType == swrtype::Smith) {
        SmithPointPixel(point, x, y);
        return;
    }
    x = SWRPlotX(quantity(point, shownSource(), swrq::Freq));
    y = SWRPlotY(SWRPlotRho(SWRAt(point)));
}

void GetSWRCursorPixel(int32_t& x, int32_t& y) {
    const SWRGraph& g = swrGraph();
    if (g.SWRDisplayType == swrtype::Smith) {
        SmithPointPixel(g.SWRCursor, x, y);
        return;
    }
    // The sweep is sorted by the frequency of source 1, so the cursor's position is taken from
    // that source too.
    x = SWRPlotX(quantity(g.SWRCursor, 1, swrq::Freq));
    y = SWRPlotY(SWRPlotRho(SWRAt(g.SWRCursor)));
}

// Only computes the new point; storing it is left to the caller. With points 1 to 11, forward from
// 11 gives 1 and backward from 1 gives 11.
int32_t NextSWRCursor(bool forward) {
    const SWRGraph& g = swrGraph();
    if (g.n < 1) {
        return g.SWRCursor;
    }
    if (forward) {
        return g.SWRCursor >= g.last ? g.first : g.SWRCursor + 1;
    }
    return g.SWRCursor <= g.first ? g.last : g.SWRCursor - 1;
}

int32_t SWRCursorForMouse(int32_t x, int32_t y) {
    const SWRGraph& g = swrGraph();
    if (g.n < 1) {
        return g.SWRCursor;
    }
    int32_t best = 1;
    if (g.SWRDisplayType == swrtype::Smith) {
        // A negative distance marks that nothing has been measured yet. The strict comparison
        // below lets the lower point win a tie.
        double bestD = -1;
        for (int32_t i = 1; i <= g.n; ++i) {
            int32_t px = 0;
            int32_t py = 0;
            SmithPointPixel(i, px, py);
            const double dx = static_cast<double>(px) - x;
            const double dy = static_cast<double>(py) - y;
            const double d = dx * dx + dy * dy;
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return best;
    }
    // The next step divides by the scale, so a zero scale leaves the cursor where it is.
    if (g.t.sx == 0) {
        return g.SWRCursor;
    }
    // The inverse of SWRPlotX: pixel 70 with origin 50, 100 pixels per MHz and a minimum of 14
    // gives 14.2 MHz. The height of the click plays no part.
    const double m = (x - g.t.x0r) / g.t.sx + g.SWRFreqMin;
    if (m <= quantity(1, 1, swrq::Freq)) {
        return 1;
    }
    if (m >= quantity(g.n, 1, swrq::Freq)) {
        return g.n;
    }
    double bestD = -1;
    for (int32_t i = 1; i <= g.n; ++i) {
        const double d = std::fabs(quantity(i, 1, swrq::Freq) - m);
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

QString SWRValueText(float swr) {
    if (std::isnan(swr) || swr < 1.0f) {
        return QStringLiteral("Undefined");
    }
    if (swr > 100.0f) {
        return QStringLiteral("> 100");
    }
    // Close to a perfect match one more digit is kept: 1.034 would otherwise shrink to 1.03.
    return FormatSigDigits(swr, swr < 1.1f ? 4 : 3);
}

// Columns 0 and 3 are labels, 1 and 4 values, 2 stays empty. SWRPanelTexts takes its labels from
// here, so the rows of both must stay in step.
std::vector<std::vector<QString>> SWRPanelTemplates() {
    std::vector<std::vector<QString>> t(7, std::vector<QString>(5));
    t[0] = {QStringLiteral("Freq"),
            QStringLiteral("88888.888 MHz"),
            {},
            QStringLiteral("Source #"),
            QStringLiteral("88888")};
    t[1] = {QStringLiteral("SWR"),
            QStringLiteral("> 100"),
            {},
            QStringLiteral("Z0"),
            QStringLiteral("888888 ohms")};
    t[2] = {QStringLiteral("Z"), QStringLiteral("8.888 /_ -888.8 deg"), {}, {}, {}};
    t[3] = {{}, QStringLiteral("= -888.888 + j888.888"), {}, {}, {}};
    t[4] = {QStringLiteral("Refl Coeff"), QStringLiteral("8.888 /_ -888.8 deg"), {}, {}, {}};
    t[5] = {{}, QStringLiteral("= -888.888 + j888.888"), {}, {}, {}};
    t[6] = {QStringLiteral("Ret Loss"), QStringLiteral("888.8 dB"), {}, {}, {}};
    return t;
}

std::vector<std::vector<QString>> SWRPanelTexts(bool full) {
    std::vector<std::vector<QString>> t(7, std::vector<QString>(5));
    if (full) {
        const std::vector<std::vector<QString>> templ = SWRPanelTemplates();
        for (size_t r = 0; r < 7; ++r) {
            t[r][0] = templ[r][0];
            t[r][3] = templ[r][3];
        }
    }
    const SWRGraph& g = swrGraph();
    // Without points only the labels, if asked for, are returned.
    if (g.n < 1) {
        return t;
    }
    const int32_t k = g.SWRCursor;
    const float z0 = SWRZ0();
    const CplxSng z = impedanceAt(k);
    t[0][1] = FormatSigDigits(quantity(k, shownSource(), swrq::Freq), 6) + QStringLiteral(" MHz");
    t[1][1] = SWRValueText(SWRAt(k));
    const double absZ = std::hypot(static_cast<double>(z.re), static_cast<double>(z.im));
    // A magnitude that is not below this limit, NaN included, gets the short text, and row 3 stays
    // empty.
    if (absZ < 1e15) {
        t[2][1] =
            FormatValueAtAngle(static_cast<float>(absZ), static_cast<float>(degrees(z.re, z.im)), 4,
                               2, QString(), false);
        t[3][1] =
            QStringLiteral("= ") + FormatComplex(z, 4, 4, false, false) + QStringLiteral(" ohms");
    } else {
        t[2][1] = QStringLiteral("> 1E15 ohms");
    }
    const CplxSng rho = ReflCoefOfZ(z0, z);
    // The magnitude also gives the return loss: 0.1 reads 20.0 dB. Below 1e-10 the text replaces a
    // logarithm that would run towards infinity.
    const double absRho = std::hypot(static_cast<double>(rho.re), static_cast<double>(rho.im));
    t[4][1] =
        FormatValueAtAngle(static_cast<float>(absRho), static_cast<float>(degrees(rho.re, rho.im)),
                           4, 2, QString(), false);
    t[5][1] = QStringLiteral("= ") + FormatComplex(rho, 4, 4, false, false);
    // 0 - x so that a full reflection reads 0.0 dB, not -0.0.
    t[6][1] = absRho >= 1e-10
                  ? FormatFixedWidth(static_cast<float>(0.0 - 20.0 * std::log10(absRho)), 1, 1)
                            .trimmed() +
                        QStringLiteral(" dB")
                  : QStringLiteral("Infinite");
    // Shows the source really read, after the fallback of shownSource, not the stored choice.
    t[0][4] = QString::number(shownSource());
    t[1][4] = GeneralFormSng(z0) + QStringLiteral(" ohms");
    return t;
}

std::vector<std::vector<bool>> SWRPanelBold(int32_t displayType) {
    std::vector<std::vector<bool>> b(7, std::vector<bool>(5, false));
    auto mark = [&](int32_t row) { b[row][0] = b[row][1] = true; };
    switch (displayType) {
        case swrtype::SWR:
            mark(1);
            break;
        case swrtype::ReflCoeff:
            mark(4);
            mark(5);
            break;
        case swrtype::ReturnLoss:
            mark(6);
            break;
        // The Smith chart, like an unknown type, stresses the two impedance rows.
        default:
            mark(2);
            mark(3);
            break;
    }
    return b;
}

// Needs a LayoutSWRPlot for the Smith type beforehand: SWRPlotX and SWRPlotY choose their formula
// by the display type.
SmithGrid BuildSmithGrid(const PlotTarget& target) {
    const SWRGraph& g = swrGraph();
    const double sx = g.t.sx;
    const int32_t x0 = g.t.x0c;
    const int32_t y0 = g.t.y0c;
    SmithGrid out;
    out.unitCircle = {x0, y0, CLng(sx), kFullCircleAngle, 0};
    out.axis = {SWRPlotX(-1), SWRPlotY(0), SWRPlotX(1), SWRPlotY(0)};
    const double xW = target.textWidth(QStringLiteral("X"));
    out.labels.push_back({QStringLiteral("0"), CLng(xW / 2 + SWRPlotX(1) - 2 * sx),
                          CLng(0.05 * target.textHeight(QStringLiteral("0")) + y0)});
    for (float r : kSmithValues) {
        const double rd = r;
        // The circle for r has its centre at r / (r + 1) and radius 1 / (r + 1), so each one
        // touches the point (1, 0): r = 1 runs from 0 to 1.
        const int32_t radius = CLng(sx / (rd + 1));
        out.resistance.push_back(
            {SWRPlotX(rd / (rd + 1)), SWRPlotY(0), radius, kFullCircleAngle, 0});
        const QString text = GeneralFormSng(r);
        // Two radii left of (1, 0) is where the circle crosses the axis again; the label starts
        // there.
        out.labels.push_back({text, SWRPlotX(1) - 2 * radius + CLng(xW / 2),
                              CLng(y0 + 0.05 * target.textHeight(text))});
    }
    for (int s : {-1, 1}) {
        for (float xv : kSmithValues) {
            const double h = 1.0 / xv;
            // The circle for x has its centre at (1, 1/x) and radius 1/x. (K, M) is where it meets
            // the unit circle: x = 2 gives h = 0.5, K = 0.6 and M = 0.8.
            const double K = (1 - h * h) / (1 + h * h);
            const double M = 2 * s * h / (1 + h * h);
            // a is twice the arctangent of h, the part of the half circle left outside the chart.
            // Above h = 1 the quotient turns negative, so pi is added; near 1 its divisor vanishes
            // and the limit is used.
            double a = 0;
            if (h < 0.99999) {
                a = std::atan(2 * h / (1 - h * h));
            } else if (h > 1.00001) {
                a = std::atan(2 * h / (1 - h * h)) + kSmithPi;
            } else {
                a = kSmithHalfPi + (s == 1 ? 0.0025 : 0.0);
            }
            SmithArc arc{SWRPlotX(1), SWRPlotY(s * h), CLng(sx * h), 0, 0};
            // Each arc has one end at (1, 0), straight above or below its centre, and the other on
            // the unit circle. Angles run counter-clockwise, so the two signs swap start and end.
            if (s == -1) {
                arc.start = static_cast<float>(kSmithHalfPi);
                arc.end = static_cast<float>(kThreeHalfPi - a);
            } else {
                arc.start = static_cast<float>(a + kSmithHalfPi);
                arc.end = static_cast<float>(kThreeHalfPi);
            }
            out.reactance.push_back(arc);
            const QString plain = GeneralFormSng(xv);
            const double P = s * (a - kThreeQuarterPi);
            const double w = target.textWidth(plain);
            const double th = target.textHeight(plain);
            // The corner starts at the rim point (K, M) and shifts by fractions of the label's own
            // size that depend on a.
            out.labels.push_back({s < 0 ? GeneralFormSng(-xv) : plain,
                                  SWRPlotX(K) + CLng((1.1 * std::cos(P) - 0.5) * w),
                                  SWRPlotY(M) - CLng((std::sin(P) + 0.5) * th)});
        }
    }
    return out;
}

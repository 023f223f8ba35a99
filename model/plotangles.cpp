/*
 * Turns a far-field pattern request (range letter, start, stop, step, ground and plot type) into
 * normalised angles and point counts, and sizes the near-field grid. Most functions work only on
 * their arguments and hand results back through references. SetPatternDims is the link to shared
 * state: it reads the current description and pattern view and writes the counts into the pattern
 * layout. A change of stored step goes through FitStoredPlotStep, SetActivePlotStep and then
 * SetPatternDims, so the counts follow the step.
 */
#include "model/plotangles.h"

#include "common/dialogport.h"
#include "common/enginecaps.h"
#include "common/helperlib.h"
#include "common/messages.h"
#include "common/numformat.h"
#include "common/vbconv.h"
#include "model/description.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"

#include <cmath>

namespace {

// Blank or unknown letters are not ground here, whereas the functions that compare with "F" treat
// every other letter as ground.
bool isGroundLetter(const QString& g) {
    return g == QLatin1String("R") || g == QLatin1String("M") || g == QLatin1String("P");
}

}  // namespace

void NormalizeAngleRange(float start, float stop, float& a, float& b) {
    a = Angle0To360(start);
    // A full turn has to be caught before folding, because start and stop then point the same way.
    // fabs lets a sweep run backwards through 360 count as full too.
    b = std::fabs(stop - start) > 359.99f ? a + 360.0f : Angle0To360(stop);
    // A range across north is unrolled: 350 to 10 becomes 350 to 370, so b - a is the true width
    // of 20.
    if (a > b) {
        b += 360.0f;
    }
}

void SetPlotAngleRange(const QString& rangeLetter, const QString& groundType,
                       const QString& plotType, float& start, float& stop, float& a, float& b) {
    if (rangeLetter == QLatin1String("F")) {
        start = 0.0f;
        // The two "F" letters differ: the range letter means full, the ground letter means no
        // ground. Other range letters leave start and stop as the caller set them.
        stop = groundType != QLatin1String("F") && plotType != QLatin1String("A") ? 180.0f : 360.0f;
    }
    NormalizeAngleRange(start, stop, a, b);
}

void SetAzimuthPlotDefaults(const QString& groundType, QString& plotType, QString& rangeLetter,
                            QString& plotType2, bool& is3D, float& start, float& stop, float& a,
                            float& b, bool setFullRange) {
    // Without setFullRange the old range letter stays, and start and stop are overwritten only if
    // that letter already was "F".
    if (setFullRange) {
        rangeLetter = QStringLiteral("F");
    }
    plotType = QStringLiteral("A");
    plotType2 = QStringLiteral("A");
    is3D = false;
    SetPlotAngleRange(rangeLetter, groundType, QStringLiteral("A"), start, stop, a, b);
}

int32_t CountPlotPoints(float start, float stop, float step, bool normalized) {
    float a = start;
    float b = stop;
    if (!normalized) {
        NormalizeAngleRange(start, stop, a, b);
    }
    // Both ends are points, hence the + 1: 0 to 180 in steps of 5 gives 36 + 1 = 37. The step must
    // not be zero.
    return CLng((b - a) / step + 1.0f);
}

// A step of 5 gives 19, 37 and 55 points, the point at 0 degrees included in each.
void GetQuadrantPoints(float step, int32_t& upTo90, int32_t& upTo180, int32_t& upTo270) {
    upTo90 = IntLng(90.0f / step) + 1;
    upTo180 = CLng(180.0f / step + 1.0f);
    upTo270 = CLng(270.0f / step + 1.499f);
}

void GetPatternPointCounts(bool is3D, float step, const QString& groundType,
                           const QString& plotType, int32_t& countA, int32_t& countB,
                           int32_t& countC, int32_t& nPoints, int32_t& countD, float start,
                           float stop, int32_t& upTo90, int32_t& upTo180, int32_t& upTo270) {
    GetQuadrantPoints(step, upTo90, upTo180, upTo270);
    // With a step of 5 over ground this gives countA 73, countB 36, countC 37 and countD 19;
    // without ground countC is 73 and countD 37. start and stop play no part in 3D.
    if (is3D) {
        const bool overGround = groundType != QLatin1String("F");
        countA = CLng(360.0f / step + 1.0f);
        countB = upTo180 - 1;
        countC = overGround ? upTo180 : countA;
        countD = overGround ? upTo90 : upTo180;
        nPoints = plotType == QLatin1String("A") ? countA : countC;
        return;
    }
    // The range is counted as it stands, so the caller must pass it already normalised. countD is
    // not written in 2D and keeps its earlier value.
    nPoints = CountPlotPoints(start, stop, step, true);
    countA = nPoints;
    countC = nPoints;
    countB = 1;
}

void GetRPAngles(bool is3D, const QString& groundType, const QString& plotType, float start,
                 float stop, float groundWaveDist, float step, float cutAngle,
                 QString& plotTypeCopy, int32_t& nTheta, int32_t& nPhi, float& thetaStart,
                 float& phiStart, float& thetaStep, float& phiStep, int32_t& nPoints,
                 int32_t& nCuts, float& a, float& b) {
    // In 3D each phi value is one cut holding all theta points: a step of 5 over ground gives 73
    // cuts of 19 points. plotTypeCopy, a and b stay untouched on this path.
    if (is3D) {
        const float thetaSpan = groundType != QLatin1String("F") ? 90.0f : 180.0f;
        nPhi = CLng(360.0f / step + 1.0f);
        nTheta = CLng(thetaSpan / step + 1.0f);
        thetaStart = 0.0f;
        phiStart = 0.0f;
        thetaStep = step;
        phiStep = step;
        nPoints = nTheta;
        nCuts = nPhi;
        return;
    }
    plotTypeCopy = plotType;
    NormalizeAngleRange(start, stop, a, b);
    nPoints = CLng((b - a) / step + 1.0f);
    nCuts = 1;
    if (plotType == QLatin1String("A")) {
        nPhi = nPoints;
        nTheta = 1;
        phiStart = a;
        phiStep = step;
        thetaStep = 0.0f;
        // Theta is measured from the zenith, so an elevation of 10 becomes theta 80. With a ground
        // wave distance the cut angle is passed on unchanged.
        thetaStart = groundWaveDist != 0.0f ? cutAngle : 90.0f - cutAngle;
        return;
    }
    nPhi = 1;
    nTheta = nPoints;
    phiStart = cutAngle;
    phiStep = 0.0f;
    // Elevation rises while theta falls, hence the negative step: 0 to 180 in steps of 5 runs
    // theta from 90 down to -90 in 37 points.
    thetaStart = 90.0f - a;
    thetaStep = -step;
}

void FoldAzPlotElevation(float groundWaveDist, const QString& plotType, const QString& groundType,
                         float& elevation) {
    if (groundWaveDist != 0.0f || groundType == QLatin1String("F") ||
        plotType != QLatin1String("A")) {
        return;
    }
    const float x = Angle0To360(elevation);
    if (x == 360.0f) {
        elevation = 0.0f;
    } else if (x > 180.0f) {
        // Angles below the horizon are mirrored above it, so 350 becomes 10.
        elevation = 360.0f - x;
    }
}

float FitPlotStep(float step, bool is3D, const QString& prefix, float minStep, bool warn) {
    const PhysConstants c = GetPhysConstants();
    int span = 180;
    QString label = QStringLiteral("2");
    if (is3D) {
        // A step below the smallest 3D step (as a damaged file may hold) would divide by zero
        // or come back 0: it is raised like a 2D step is.
        step = MaxSng(step, c.MinPlotStep3D);
        span = 90;
        label = QStringLiteral("3");
    } else {
        step = MaxSng(step, minStep > 0.0f ? minStep : c.MinPlotStep2D);
    }
    const float parts = static_cast<float>(span) / step;
    if (parts == std::floor(parts)) {
        return step;
    }
    // The search below is in whole numbers, so steps under 1 degree are handled in twentieths of a
    // degree.
    const bool twentieths = step < 1.0f;
    const int32_t scaledSpan = twentieths ? span * 20 : span;
    // n is the smallest whole number of parts that keeps the step below the wish. For 2D and step
    // 7, 180 / 7 = 25.7 gives n = 26 and s = 6, which divides 180. For step 0.7, n = 258 and s =
    // 13 twentieths; the loop lowers it to 12, so the result is 0.6.
    const int32_t n = IntLng(static_cast<double>(span) / step) + 1;
    int32_t s = scaledSpan / n;
    while (s > 1 && scaledSpan % s != 0) {
        --s;
    }
    float result = static_cast<float>(s);
    if (twentieths) {
        result = static_cast<float>(roundHalfEven(s / 20.0 * 100.0) / 100.0);
    }
    if (warn) {
        int32_t count = 0;
        LoadMessage(514, count);
        MsgBox(MsgParts[0] + prefix + label + MsgParts[1] + GeneralFormSng(result) + MsgParts[2] +
                   QString::number(span) + MsgParts[3],
               mb::Exclamation | mb::OKOnly);
    }
    return result;
}

void FitStoredPlotStep(bool is3D, float maxStep, float& step2D, float& activeStep, float& step3D,
                       float minStep2D, bool warn) {
    float& s = is3D ? step3D : step2D;
    const float old = s;
    // s is a reference, so this replaces the stored step itself. The upper limit is applied after
    // the fit.
    s = MinSng(FitPlotStep(old, is3D, QString(), minStep2D, warn), maxStep);
    if (s != old) {
        SetActivePlotStep(is3D, step2D, step3D, activeStep);
    }
}

void SetActivePlotStep(bool is3D, float step2D, float step3D, float& activeStep) {
    activeStep = is3D ? step3D : step2D;
    // SetPatternDims takes the step from patternView(), so activeStep must be set first, and the
    // layout follows it only if the reference is that view's ActiveStep.
    SetPatternDims();
}

int PlotTypeIndex(const QString& letter) {
    const QString l = letter.isEmpty() ? curDesc().DescRecord.PlotTypeLetter.text() : letter;
    return l == QLatin1String("E") ? 2 : 1;
}

bool IsElevationOverGround(int mode) {
    const DescRec& rec = curDesc().DescRecord;
    const bool overGround = isGroundLetter(rec.GroundLetter.text());
    switch (mode) {
        case 0:
            return rec.PlotTypeLetter == "E" && overGround;
        case 1:
        case 2: {
            // Modes 1 and 2 take the plot type from the layout but the ground from the current
            // description.
            if (!(patternLayout().PlotTypeLetter == QLatin1String("E") && overGround)) {
                return false;
            }
            if (mode == 1) {
                return true;
            }
            // Each trace is judged by its own letters. With no traces the answer is the same as
            // for mode 1.
            for (const TraceInfoEntry& t : traceInfo()) {
                if (t.PlotTypeLetter != QLatin1String("E") || !isGroundLetter(t.GroundLetter)) {
                    return false;
                }
            }
            return true;
        }
        default:
            return false;
    }
}

int32_t NFGridPoints(const VArray<float, 2>& range, int32_t limit, std::array<int32_t, 4>* counts) {
    std::array<int32_t, 4> n{1, 0, 0, 0};
    const QString coord = NFCoordLetter();
    int64_t total = 1;
    for (int k = 1; k <= 3; ++k) {
        const float start = range(k, 1);
        const float stop = range(k, 2);
        const float step = range(k, 3);
        int32_t count = 1;
        // A step of practically zero means a single point on this axis and avoids the division.
        if (std::fabs(step) >= 1e-30f) {
            float f = (stop - start) / step;
            const bool angular =
                (coord == QLatin1String("S") && k == 3) || (coord == QLatin1String("C") && k == 2);
            // An angular range may pass through 0: 350 to 10 in steps of 10 gives -34 + 36 = 2, so
            // three points.
            if (f < 0.0f && angular) {
                f += 360.0f / std::fabs(step);
            }
            const double rounded = roundHalfEven(static_cast<double>(f) + 1.0);
            // The comparison is made in double, before the conversion, so a huge quotient cannot
            // overflow. limit + 1 is enough to push the total over the limit. A negative quotient
            // on a straight axis ends as one point.
            count = rounded > static_cast<double>(limit) ? limit + 1 : std::max(CLng(rounded), 1);
        }
        n[static_cast<std::size_t>(k)] = count;
        total *= count;
        if (total > limit) {
            // Axes after the one that broke the limit keep a count of 0 in counts.
            total = -1;
            break;
        }
    }
    n[0] = static_cast<int32_t>(total);
    if (counts) {
        *counts = n;
    }
    return n[0];
}

void SetPatternDims() {
    const DescRec& rec = curDesc().DescRecord;
    PatternLayout& p = patternLayout();
    const PatternView& v = patternView();
    // The layout's own plot type wins; the description's is used only while the layout has none.
    // PlotStart and PlotStop are counted without folding.
    GetPatternPointCounts(v.Is3D, v.ActiveStep, rec.GroundLetter.text(),
                          p.PlotTypeLetter.isEmpty() ? rec.PlotTypeLetter.text() : p.PlotTypeLetter,
                          p.CountA, p.CountB, p.CountC, p.NPoints, p.CountD, v.PlotStart,
                          v.PlotStop, p.UpTo90, p.UpTo180, p.UpTo270);
}

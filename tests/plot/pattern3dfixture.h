#pragma once

#include "model/description.h"
#include "model/fieldtypes.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <cmath>
#include <functional>

// A whole 3D pattern written into calcResults().FarFieldPattern in plotting order, from a gain
// function of (azimuth, elevation) in degrees: column 1 the gain, column 2 three and column 3
// six dB below it, the other columns 20 dB below.
inline void fill3DPattern(float step, bool freeSpace,
                          const std::function<float(float az, float el)>& gain) {
    const int n90 = static_cast<int>(90.0f / step) + 1;
    const int n180 = static_cast<int>(std::lround(180.0f / step)) + 1;
    const int azPoints = static_cast<int>(std::lround(360.0f / step)) + 1;
    const int L = freeSpace ? azPoints : n180;
    const int K = n180 - 1;
    (void)n90;
    VArray<float, 3>& ff = calcResults().FarFieldPattern;
    ff.ReDim(0, L, 0, 20, 1, K);
    for (int j = 1; j <= K; ++j) {
        const float az = step * static_cast<float>(j - 1);
        for (int l = 1; l <= L; ++l) {
            const float gc = step * static_cast<float>(l - 1);
            float a = az;
            float e = gc;
            if (gc > 90.0f && gc <= 270.0f) {
                a = az + 180.0f;
                e = 180.0f - gc;
            } else if (gc > 270.0f) {
                e = gc - 360.0f;
            }
            const float g = gain(a, e);
            ff(l, 0, j) = gc;
            for (int c = 1; c <= 20; ++c) {
                ff(l, c, j) = c == 1 ? g : (c == 2 ? g - 3.0f : (c == 3 ? g - 6.0f : g - 20.0f));
            }
        }
    }
    for (int c = 0; c <= 20; ++c) {
        ff(0, c, 1) = 1;
    }
    DescRec& r = curDesc().DescRecord;
    r.GroundLetter = freeSpace ? QStringLiteral("F") : QStringLiteral("P");
    r.PlotTypeLetter = QStringLiteral("3");
    r.FieldsToPlot = 1;
    r.OuterRing = 1304.0f;
    r.Step3D = step;
    r.Step2D = step;
    patternView().ActiveStep = step;
    patternView().Is3D = true;
    BuildFieldTypeTable(0);
}

// One lobe of 10 dBi towards (az0, el0), falling 1 dB per 3 degrees of angle away from it.
inline std::function<float(float, float)> lobe(float az0, float el0) {
    return [az0, el0](float az, float el) {
        const double d = 3.14159265358979 / 180.0;
        const double c = std::sin(el * d) * std::sin(el0 * d) +
                         std::cos(el * d) * std::cos(el0 * d) * std::cos((az - az0) * d);
        const double angle = std::acos(std::max(-1.0, std::min(1.0, c))) / d;
        return static_cast<float>(10.0 - angle / 3.0);
    };
}

#pragma once

#include "model/fieldtypes.h"
#include "model/plotangles.h"
#include "plot/plot2d.h"
#include "reportfixture.h"
#include "results/patterntraces.h"
#include "state/fieldtypes.h"
#include "state/patternlayout.h"

#include <functional>

// A report fixture with a 2-D far-field result: FarFieldPattern filled column by column from a
// function of the column and the point's angle, the maxima found and trace 0 built.
class PatternFixture : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        resetPatterns();
    }
    void TearDown() override {
        resetPatterns();
        ReportFixture::TearDown();
    }
    static void resetPatterns() {
        resetPatternState();
        resetPatternTraces();
        resetPlot2DData();
        FieldTypeTable().clear();
    }

    // A 2-D cut of the given plot type over start..stop in steps of step degrees.
    static void makePattern(const QString& plotType, float step,
                            const std::function<float(int, float)>& value, float start = 0,
                            float stop = 360, const QString& ground = QStringLiteral("F")) {
        Description& d = curDesc();
        d.DescRecord.PlotTypeLetter = plotType;
        d.DescRecord.GroundLetter = ground;
        d.DescRecord.RangeLetter = stop - start >= 360 ? "F" : "P";
        if (d.DescRecord.FieldsToPlot == 0) {
            d.DescRecord.FieldsToPlot = 1;
        }
        calcState().CurFreqMHz = 14.2f;
        PatternView& v = patternView();
        v.Is3D = false;
        v.ActiveStep = step;
        v.PlotStart = start;
        v.PlotStop = stop;
        patternLayout().PlotTypeLetter = plotType;
        SetPatternDims();
        const int n = patternLayout().NPoints;
        VArray<float, 3>& p = calcResults().FarFieldPattern;
        p.ReDim(0, n, 0, 20, 1, 1);
        for (int c = 0; c <= 20; ++c) {
            p(0, c, 1) = 1;
            for (int j = 1; j <= n; ++j) {
                p(j, c, 1) = value(c, start + static_cast<float>(j - 1) * step);
            }
        }
        BuildFieldTypeTable(0);
        ResultsPatternBuilder builder;
        builder.FindPatternMaxima(n, 1, 0, ground);
        builder.BuildCurrentTrace();
    }
};

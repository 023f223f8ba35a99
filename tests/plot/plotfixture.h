#pragma once

#include "common/helperlib.h"
#include "common/numformat.h"
#include "common/plotsettings.h"
#include "common/settingsstore.h"
#include "plot/plot2d.h"
#include "plot/plot2dpanel.h"
#include "plot/plotlayout.h"
#include "plot/plottarget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <functional>

// A target with fixed metrics: 96 dpi, a text is 4/3 pixel high per point and each character is
// as wide as the font is high in points.
class FakeTarget : public PlotTarget {
public:
    FakeTarget(double w, double h) : m_w(w), m_h(h) {}
    double scaleWidth() const override { return m_w; }
    double scaleHeight() const override { return m_h; }
    double twipsPerPixelX() const override { return 15.0; }
    double twipsPerPixelY() const override { return 15.0; }
    double textWidth(const QString& text) const override { return text.size() * m_font; }
    double textHeight(const QString&) const override { return m_font * 4.0 / 3.0; }
    double fontSize() const override { return m_font; }
    void setFontSize(double points) override { m_font = points; }

private:
    double m_w;
    double m_h;
    double m_font = 9.0;
};

// A clean plot state for every test: default tables and settings, no traces.
class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettingsGlobals();
        SetDefaultPlotTables(plotTables());
        resetPlot2DData();
        plotOptions() = PlotOptions{};
        setDecimalDelim(QLatin1Char('.'));
        InitTraceLineStyles();
    }
    void TearDown() override {
        resetPlot2DData();
        setDecimalDelim(QLatin1Char('.'));
    }
};

// A 2D trace of 0..360 degrees in steps of step from a gain function (one value column).
inline TraceArray makeTrace(float step, const std::function<float(float)>& gain, float start = 0.0f,
                            float stop = 360.0f, int columns = 1) {
    const int n = static_cast<int>(std::lround((stop - start) / step)) + 1;
    TraceArray t;
    t.ReDim(0, n, 0, columns);
    t(0, 0) = static_cast<float>(n);
    for (int c = 1; c <= columns; ++c) {
        t(0, c) = -100.99f;
    }
    for (int i = 1; i <= n; ++i) {
        const float a = start + step * static_cast<float>(i - 1);
        t(i, 0) = a;
        for (int c = 1; c <= columns; ++c) {
            t(i, c) = gain(a);
            t(0, c) = std::max(t(0, c), t(i, c));
        }
    }
    return t;
}

// Free-space half-wave dipole along the y axis, azimuth cut: the figure eight with its maxima
// at 0 and 180 degrees.
inline float dipoleGain(float az) {
    const double phi = az * 3.14159265358979 / 180.0;
    const double c = std::cos(phi);
    if (std::fabs(c) < 1e-6) {
        return -99.0f;
    }
    const double f = std::cos(3.14159265358979 / 2 * std::sin(phi)) / c;
    const double db = 2.15 + 20.0 * std::log10(std::max(std::fabs(f), 1e-10));
    return static_cast<float>(std::max(db, -99.0));
}

// A 2D azimuth result with one total component and the dipole pattern.
inline void loadDipole(float step = 5.0f) {
    Plot2DData& d = plot2DData();
    d.FFResultsPresent = true;
    d.CutLetter = QStringLiteral("A");
    d.PatternStepDeg = step;
    d.components = {PlotComponent{1, QStringLiteral("Total"), 0, 0}};
    PlotTrace t;
    t.data = makeTrace(step, dipoleGain);
    d.components[0].maximum = t.data(0, 1);
    d.components[0].maximum3D = t.data(0, 1);
    t.info.CutLetter = QStringLiteral("A");
    t.info.GroundLetter = QStringLiteral("F");
    d.traces = {t};
}

// Pixels of exactly this colour.
inline int countColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return n;
}

// The lowest row holding a dark (text) pixel, -1 for none.
inline int lowestDarkRow(const QImage& image) {
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                return y;
            }
        }
    }
    return -1;
}

// A drawing against its stored picture under tests/data/plot: fewer than 1% of the pixels may
// differ. With TARVO_WRITE_REFERENCE set the drawing is stored instead.
inline void expectMatchesReference(const QImage& image, const QString& name) {
    const QString refPath = QStringLiteral(TARVO_TEST_DATA) + "/plot/" + name;
    QImage ref(refPath);
    if (qEnvironmentVariableIsSet("TARVO_WRITE_REFERENCE")) {
        image.save(refPath);
        ref = image;
    }
    ASSERT_FALSE(ref.isNull()) << refPath.toStdString();
    ref = ref.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(ref.size(), image.size()) << name.toStdString();
    int differ = 0;
    for (int y = 0; y < ref.height(); ++y) {
        for (int x = 0; x < ref.width(); ++x) {
            differ += ref.pixel(x, y) != image.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_LT(differ, ref.width() * ref.height() / 100) << name.toStdString();
}

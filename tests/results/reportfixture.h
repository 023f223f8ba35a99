#pragma once

#include "common/enginecaps.h"
#include "common/numformat.h"
#include "common/settingsstore.h"
#include "common/shellstate.h"
#include "common/startvalues.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/wireloss.h"
#include "results/reportwriter.h"
#include "state/calcstate.h"
#include "state/nearfieldsetup.h"
#include "state/resultstate.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Clean program state for report tests, the point as decimal separator, an INI file of its own.
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetAll();
        ASSERT_TRUE(m_dir.isValid());
        startValues().IniFilePath = m_dir.path() + "/TARVO.INI";
    }
    void TearDown() override { resetAll(); }
    static void resetAll() {
        resetStartValues();
        resetCalcResults();
        resetCalcState();
        resetCurDesc();
        resetEngineState();
        resetShellState();
        resetNearFieldState();
        resetWireLossState();
        resetReportState();
        cfg() = CfgSettings{};
        setDecimalDelim(QLatin1Char('.'));
        setReportWindowPort(nullptr);
    }
    void writeIni(const QByteArray& specialOptions) {
        QFile f(startValues().IniFilePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Special Options]\r\n" + specialOptions);
    }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }

    // Body lines, split at CR LF; the last (empty) piece after the final line end is dropped.
    static QStringList lines(const QString& body) {
        QStringList l = body.split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty()) {
            l.removeLast();
        }
        return l;
    }
    // Runs a builder on a fresh buffer as the report writer does.
    template <typename F>
    static QStringList build(F builder) {
        ResetReportBuffer(kReportBufferStep);
        const QString body = builder();
        ResetReportBuffer(0);
        return lines(body);
    }

    // Wires along x at height 10 m, each given its segment count; ends unconnected.
    static void makeWires(const std::vector<int>& segs) {
        Description& d = curDesc();
        DescArrayTools tools;
        tools.ResizeWires(d, static_cast<int>(segs.size()), true);
        d.WireConn.ReDim(1, 3, 1, 2, 1, static_cast<int>(segs.size()));
        for (int w = 1; w <= static_cast<int>(segs.size()); ++w) {
            d.WireEnds(1, 1, w) = static_cast<float>(w);
            d.WireEnds(3, 1, w) = 10;
            d.WireEnds(1, 2, w) = static_cast<float>(w) + 5;
            d.WireEnds(3, 2, w) = 10;
            d.WireSegs(w) = segs[static_cast<std::size_t>(w - 1)];
            d.WireDia(w) = 0.002f;
            d.WireGauge(w) = -1;
            d.WireInsul(1, w) = 1;
            d.WireLossData(2, w) = 1;
        }
        d.DescRecord.GroundLetter = "F";
        d.DescRecord.AnalysisLetter = "H";
    }
    // Joins end e1 of wire w1 with end e2 of wire w2 (a two-member ring).
    static void join(int w1, int e1, int w2, int e2) {
        Description& d = curDesc();
        d.WireConn(1, e1, w1) = w2;
        d.WireConn(2, e1, w1) = e2;
        d.WireConn(1, e2, w2) = w1;
        d.WireConn(2, e2, w2) = e1;
    }
    static void ground(int w, int e) {
        curDesc().WireConn(1, e, w) = w;
        curDesc().WireConn(2, e, w) = e;
    }
    static void setCurrents(const std::vector<CplxSng>& currents) {
        VArray<CplxSng, 1>& c = calcResults().SegmentCurrents;
        c.ReDim(1, static_cast<int>(currents.size()));
        for (int i = 1; i <= static_cast<int>(currents.size()); ++i) {
            c(i) = currents[static_cast<std::size_t>(i - 1)];
        }
    }

private:
    QTemporaryDir m_dir;
};

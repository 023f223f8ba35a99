#pragma once

// What the engine tests and the engine benchmark share: a straight centre-fed wire as the
// description, and nec2c run directly on a deck, whose numbers and times the program's own run is
// held against.

#include "model/descarraytools.h"
#include "model/description.h"
#include "model/segtable.h"
#include "model/sourcedata.h"
#include "model/upkeep.h"
#include "state/resultstate.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <complex>

inline QString nec2cProgram() {
    return QStringLiteral("/usr/bin/nec2c");
}

inline bool haveNec2c() {
    return QFileInfo(nec2cProgram()).isExecutable();
}

// A wire of segs segments along z, centred on the origin, 2 mm thick, fed with 1 V on segment
// feedSeg in free space at freqMHz; the far field in steps of 1 degree (3-D 5) over 360 degrees.
inline void makeStraightWire(int segs, float length, int feedSeg, float freqMHz) {
    Description& d = curDesc();
    DescArrayTools t;
    t.ResizeWires(d, 1, true);
    d.WireEnds(3, 1, 1) = -length / 2;
    d.WireEnds(3, 2, 1) = length / 2;
    d.WireDia(1) = 0.002f;
    d.WireSegs(1) = segs;
    d.WireLength(1) = length;
    t.ResizeSources(d, 1, true);
    d.SrcType(1) = QStringLiteral("V");
    d.SrcValue(1) = {1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1;
    d.ObjPos(objtype::Source, objfield::AbsSeg, 1, 1) = static_cast<float>(feedSeg);
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.AnalysisLetter = "H";
    d.DescRecord.PlotTypeLetter = "E";
    d.DescRecord.FreqMHz = freqMHz;
    d.DescRecord.RangeLetter = "F";
    d.DescRecord.Step2D = 1.0f;
    d.DescRecord.Step3D = 5.0f;
    d.DescRecord.EndAngle = 360.0f;
    BuildSegTable(d.DescRecord.NWires, d.WireSegs, d.WireSegRange);
}

// Writes the deck as "direct.nec" in dir.
inline bool writeDirectDeck(const QString& dir, const QByteArray& deck) {
    QFile f(dir + QStringLiteral("/direct.nec"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return f.write(deck) == deck.size();
}

// nec2c on dir's "direct.nec", printing into "direct.out"; false when it did not end well in time.
inline bool runNec2cOnDirectDeck(const QString& dir, int timeoutMs) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(nec2cProgram(), {QStringLiteral("-idirect.nec"), QStringLiteral("-odirect.out")});
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
}

// The impedance of the first row under "ANTENNA INPUT PARAMETERS" in dir's "direct.out" (of its
// last run with lastRun, the one that computes with every card); false when the listing holds none.
inline bool readDirectImpedance(const QString& dir, std::complex<double>& z, bool lastRun = false) {
    QFile out(dir + QStringLiteral("/direct.out"));
    if (!out.open(QIODevice::ReadOnly)) {
        return false;
    }
    bool inputs = false;
    bool found = false;
    for (const QByteArray& line : out.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (line.contains("ANTENNA INPUT PARAMETERS")) {
            inputs = true;
        } else if (inputs && w.size() >= 11) {
            bool re = false;
            bool im = false;
            const std::complex<double> row{w[6].toDouble(&re), w[7].toDouble(&im)};
            if (re && im) {
                z = row;
                found = true;
                inputs = false;
                if (!lastRun) {
                    return true;
                }
            }
        }
    }
    return found;
}

// The largest total gain under "RADIATION PATTERNS" in dir's "direct.out"; -999 when none.
inline double readDirectMaxGain(const QString& dir) {
    double best = -999;
    QFile out(dir + QStringLiteral("/direct.out"));
    if (!out.open(QIODevice::ReadOnly)) {
        return best;
    }
    bool pattern = false;
    for (const QByteArray& line : out.readAll().split('\n')) {
        const QList<QByteArray> w = line.simplified().split(' ');
        if (line.contains("RADIATION PATTERNS")) {
            pattern = true;
        } else if (pattern && w.size() >= 5) {
            bool ok = false;
            const double total = w[4].toDouble(&ok);
            if (ok && w[0].toDouble(&ok) >= -360.0 && ok) {
                best = std::max(best, total);
            }
        }
    }
    return best;
}

struct Nec2cResult {
    std::complex<double> z;
    double maxGain = -999;
    bool ok = false;
};

// nec2c on a deck in dir: the impedance of the first input row and the largest total gain.
inline Nec2cResult runNec2c(const QString& dir, const QByteArray& deck, int timeoutMs = 120000) {
    Nec2cResult r;
    if (!writeDirectDeck(dir, deck) || !runNec2cOnDirectDeck(dir, timeoutMs)) {
        return r;
    }
    r.ok = readDirectImpedance(dir, r.z);
    r.maxGain = readDirectMaxGain(dir);
    return r;
}

// The first source's impedance as the source data report gives it.
inline std::complex<double> programImpedance() {
    PolarSng v;
    PolarSng c;
    float r = 0;
    float x = 0;
    double p = 0;
    GetSourceLoadData(1, reportkind::SourceData, v, c, r, x, p);
    return {r, x};
}

// The largest total gain of the far-field table the last run filled; -999 without one.
inline double programMaxGain() {
    const VArray<float, 3>& ff = calcResults().FarFieldPattern;
    double best = -999;
    if (!ff.isAllocated()) {
        return best;
    }
    for (int k = ff.LBound(3); k <= ff.UBound(3); ++k) {
        for (int l = std::max(1, ff.LBound(1)); l <= ff.UBound(1); ++l) {
            best = std::max(best, double(ff(l, 1, k)));
        }
    }
    return best;
}

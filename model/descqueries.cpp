/*
 * Answers small questions about an antenna description, mostly from tables and counts that the
 * caller passes in. Segment questions rest on walking the wires in order and adding up their
 * segment counts; the distance query finds the wire first, then a point along it. Stub questions
 * all go through one decoder of the placement table, so a single rule decides what a stub is. Two
 * functions reach further: the ground-wave test can read the current description, and the
 * frequency refresh rewrites impedances in the description it is given.
 */
#include "model/descqueries.h"

#include "model/virtseglist.h"
#include "common/helperlib.h"
#include "common/sessionlog.h"
#include "common/vbconv.h"
#include "model/loadvalueforms.h"
#include "model/wireconn.h"

#include <cmath>

// A NaN fails the comparison too, so it also yields the fallback.
float ValidFreqMHz(float f) {
    return f > 0.0f ? f : 299.7925f;
}

int32_t MaxSegments() {
    return 45000;
}

bool IsGroundWaveOn(float distance) {
    // The stored distance is looked up just once: if the record itself holds -2, that counts as
    // non-zero and the answer is true.
    if (distance == -2.0f) {
        distance = curDesc().DescRecord.GndWaveDist;
    }
    return distance != 0.0f;
}

// The ground letter is tested before the analysis letter, so free space with analysis M is
// reported as free space. Both letters are trimmed and upper-cased first.
QString GroundWaveRefusal(const DescRec& rec) {
    const QString ground = rec.GroundLetter.text().trimmed().toUpper();
    const QString analysis = rec.AnalysisLetter.text().trimmed().toUpper();
    QString over;
    if (ground == QLatin1String("F")) {
        over = QStringLiteral("in free space");
    } else if (ground == QLatin1String("P")) {
        over = QStringLiteral("over perfect ground");
    } else if (analysis == QLatin1String("M")) {
        over = QStringLiteral("over a MININEC-type ground");
    } else {
        return QString();
    }
    return QStringLiteral("Can't do ground wave analysis ") + over +
           QStringLiteral(": it needs a real ground analysed by High Accuracy or Extended.");
}

float GetSegLength(int wire, int nWires, const VArray<float, 1>& lengths,
                   const VArray<int32_t, 1>& segs) {
    // The zero test also guards the division. A 10 m wire of 20 segments gives 0.5.
    if (wire < 1 || wire > nWires || segs(wire) == 0) {
        return 0.0f;
    }
    return lengths(wire) / static_cast<float>(segs(wire));
}

int32_t SumWireSegs(int n, const VArray<int32_t, 1>& segs) {
    int32_t total = 0;
    for (int w = 1; w <= n; ++w) {
        total += segs(w);
    }
    return total;
}

int32_t WireOfSeg(int seg, int nWires, const VArray<int32_t, 1>& segs) {
    if (seg <= 0) {
        return 0;
    }
    int32_t last = 0;
    for (int w = 1; w <= nWires; ++w) {
        // Holds the last absolute segment of wire w. With 5 and 3 segments, segment 6 passes wire
        // 1 (last = 5) and stops at wire 2 (last = 8); segment 9 falls through to 0.
        last += segs(w);
        if (seg <= last) {
            return w;
        }
    }
    return 0;
}

float SegDistance(int segA, int segB, int nWires, const VArray<float, 3>& ends,
                  const VArray<int32_t, 1>& segs) {
    float point[2][3] = {};
    const int seg[2] = {segA, segB};
    for (int k = 0; k < 2; ++k) {
        const int w = WireOfSeg(seg[k], nWires, segs);
        // A result of 0 therefore means either the same point or a segment that no wire holds;
        // callers must tell these apart themselves.
        if (w == 0) {
            return 0.0f;
        }
        const float pos = AbsSegToPosPct(seg[k], w, false, segs) / 100.0f;
        for (int c = 1; c <= 3; ++c) {
            // Linear interpolation from end 1 to end 2: with coordinates 0 and 10 and pos 0.25 the
            // point lies at 2.5.
            point[k][c - 1] = ends(c, 1, w) + (ends(c, 2, w) - ends(c, 1, w)) * pos;
        }
    }
    const float dx = point[1][0] - point[0][0];
    const float dy = point[1][1] - point[0][1];
    const float dz = point[1][2] - point[0][2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int32_t GetStubEndCode(int tl, int end, const VArray<float, 4>& placements) {
    // The table holds floats, but both stub codes are whole numbers small enough for a float to
    // hold exactly, so testing for equality works after the conversion.
    const int32_t code = CLng(placements(objtype::TLine, objfield::Stub, end, tl));
    return code == kStubShorted || code == kStubOpen ? code : 0;
}

int32_t GetTLStubEnds(int tl, const VArray<float, 4>& placements, float& shortedEnd,
                      float& stubEnd) {
    shortedEnd = 0;
    stubEnd = 0;
    // End 2 is visited last and overwrites end 1. With end 1 shorted and end 2 open, shortedEnd is
    // 1 and stubEnd is 2.
    for (int end = 1; end <= 2; ++end) {
        const int32_t code = GetStubEndCode(tl, end, placements);
        if (code != 0) {
            stubEnd = static_cast<float>(end);
        }
        if (code == kStubShorted) {
            shortedEnd = static_cast<float>(end);
        }
    }
    // Returns 0 when only end 1 is a stub, so use stubEnd, not this value, to learn whether the
    // line has a stub.
    return GetStubEndCode(tl, 2, placements);
}

int32_t CountStubEnds(int nTL, const VArray<float, 4>& placements) {
    int32_t n = 0;
    for (int tl = 1; tl <= nTL; ++tl) {
        for (int end = 1; end <= 2; ++end) {
            if (GetStubEndCode(tl, end, placements) != 0) {
                ++n;
            }
        }
    }
    return n;
}

void CountSourceKinds(int n, const VArray<QString, 1>& srcType, int32_t& nV, int32_t& nI,
                      int32_t& nW, int32_t& nJ, int32_t& nPorts) {
    nV = nI = nW = nJ = nPorts = 0;
    for (int i = 1; i <= n; ++i) {
        const QString& t = srcType(i);
        if (t == QLatin1String("V")) {
            ++nV;
            ++nPorts;
        } else if (t == QLatin1String("I")) {
            ++nI;
            ++nPorts;
        } else if (t == QLatin1String("W")) {
            ++nW;
            nPorts += 2;
        } else if (t == QLatin1String("J")) {
            ++nJ;
            nPorts += 2;
        }
    }
}

void CountParLoads(int n, const VArray<QString, 1>& loadConn, int32_t& nPar, int32_t& nOther) {
    nPar = nOther = 0;
    for (int i = 1; i <= n; ++i) {
        if (loadConn(i) == QLatin1String("P")) {
            ++nPar;
        } else {
            // Whatever is not exactly "P" lands here, an empty text included, so the two counts
            // add up to n.
            ++nOther;
        }
    }
}

int32_t NumParLoads(int n, const VArray<QString, 1>& loadConn) {
    int32_t nPar = 0;
    int32_t nOther = 0;
    CountParLoads(n, loadConn, nPar, nOther);
    return nPar;
}

int32_t CountVirtualSegs(const VArray<float, 4>& placements, const DescRec& desc,
                         bool withSources) {
    return static_cast<int32_t>(ListVirtualSegs(placements, desc, 0, 0, withSources).size());
}

void GetVirtualSegArray(const VArray<float, 4>& placements, const DescRec& desc,
                        VArray<int32_t, 1>& segs, int32_t& n, bool withSources) {
    const std::vector<int> list = ListVirtualSegs(placements, desc, 0, 0, withSources);
    n = static_cast<int32_t>(list.size());
    // n is already 0 here, while segs may still hold an earlier result; callers must go by n.
    if (list.empty()) {
        return;
    }
    segs.ReDim(1, n);
    for (int i = 1; i <= n; ++i) {
        segs(i) = list[static_cast<std::size_t>(i - 1)];
    }
}

double OmegaFromMHz(double twoPi, float freqMHz) {
    return SngToDbl(freqMHz) * twoPi * 1e6;
}

float ZeroIfUnderMilliWL(float value, float freqMHz, double c) {
    // With c in m/s, dividing by MHz and 1e6 gives metres, and the further 1e3 takes the
    // thousandth: 299792500 at 299.7925 MHz gives 0.001 m.
    const float milliWavelength = static_cast<float>(c / freqMHz / 1e9);
    return value < milliWavelength ? 0.0f : value;
}

void RefreshFreqValues(Description& d, double c, double twoPi, float freqMHz, float& wavelength,
                       bool suppress) {
    // Written as a negated test so that NaN is refused as well, before it can reach the division.
    if (!(freqMHz > 0.0f)) {
        // No wavelength exists at a frequency of zero or below; keep the last one.
        LogLine(QStringLiteral("*** Error RefreshFreqValues: frequency %1 MHz; wavelength and "
                               "impedances left as they were")
                    .arg(static_cast<double>(freqMHz)));
        return;
    }
    // Set before the suppress test, so a suppressed call still delivers the wavelength. The result
    // goes to the caller's variable; d.Wavelength changes only if that is what was passed.
    wavelength = static_cast<float>(c / freqMHz / 1e6);
    if (suppress) {
        return;
    }
    const QString loadType = d.DescRecord.LoadTypeLetter.text();
    if (d.DescRecord.NLoads > 0 &&
        (loadType == QLatin1String("L") || loadType == QLatin1String("R"))) {
        ConvertZType(loadType, QStringLiteral("Z"), d.DescRecord.NLoads, twoPi, freqMHz,
                     ZTables::loads(d), 0, 0, QStringLiteral("S"));
    }
    // L networks have no Laplace table, so R is the one form converted here.
    if (d.DescRecord.NLNets > 0 && d.DescRecord.LNetTypeLetter == "R") {
        ConvertZType(QStringLiteral("R"), QStringLiteral("Z"), d.DescRecord.NLNets, twoPi, freqMHz,
                     ZTables::lnets(d), 0, 0, QStringLiteral("S"));
    }
}

bool IndicesFitWireArrays(int refWire, int wire, const VArray<float, 1>& firstTable,
                          const VArray<int32_t, 1>& secondTable,
                          const VArray<int32_t, 1>& thirdTable, const VArray<float, 2>& attrTable) {
    auto fits = [&](int w) {
        // The allocation test must precede LBound. Using the table's own lower bound for the first
        // index leaves the wire index as the only thing tested.
        return firstTable.inBounds(w) && secondTable.inBounds(w) && thirdTable.inBounds(w) &&
               attrTable.isAllocated() && attrTable.inBounds(attrTable.LBound(1), w);
    };
    return fits(wire) && (refWire <= 0 || fits(refWire));
}

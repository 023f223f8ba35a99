#include "nec/resulttables.h"

#include "common/enginecaps.h"
#include "common/vbconv.h"
#include "common/vberror.h"
#include "model/descqueries.h"
#include "model/description.h"
#include "model/plotangles.h"
#include "state/calcstate.h"
#include "state/patternlayout.h"
#include "state/resultstate.h"

#include <algorithm>
#include <vector>

namespace {

// The engine segment of a load and, for NEC-5 engines, the port end its record carries.
void loadEngineSegment(int load, int32_t& seg, int32_t& end) {
    const Description& d = curDesc();
    const VArray<float, 4>& p = d.ObjPos;
    const int32_t w = CLng(p(objtype::Load, objfield::Wire, 1, load));
    seg = CLng(p(objtype::Load, objfield::AbsSeg, 1, load));
    end = 2;
    if (seg >= 0 && w < 0) {
        const CalcState& cs = calcState();
        int32_t place = 0;
        bool found = false;
        if (cs.RunVirtSegs.isAllocated() && cs.RunVirtSegCount > 0) {
            FindInSortedList(-w, cs.RunVirtSegs, place, found);
        }
        seg = found ? SumWireSegs(d.DescRecord.NWires, d.WireSegs) + place : -1;
    }
    if (seg >= 0 && w > 0 && engineState().CurCEIsNEC5 &&
        CLng(p(objtype::Load, objfield::WireSeg, 1, load)) == -1) {
        seg = d.WireSegRange(1, w);
        end = 1;
    }
}

const PortRecord* findLoadRecord(const std::vector<PortRecord>& records, int load) {
    int32_t seg = 0;
    int32_t end = 0;
    loadEngineSegment(load, seg, end);
    const bool nec5 = engineState().CurCEIsNEC5;
    for (const PortRecord& r : records) {
        if (r.empty() || r[0] != seg) {
            continue;
        }
        if (nec5 && (r.size() < 6 || r[5] != end)) {
            continue;
        }
        return &r;
    }
    return nullptr;
}

Polar polarOf(const PortRecord& r, std::size_t re) {
    if (r.size() <= re + 1) {
        return {};
    }
    return RectToPolar(r[re], r[re + 1]);
}

// The pattern this run asked the engine for, as its settings record holds it. The layout of the
// result is made from it, so that it reads the table the engine filled even when the plot
// settings of the description say otherwise by now (a plot type changed to 3-D keeps its 2-D
// azimuth letter; an imported range may differ from the one shown).
void followRunPattern(const CalcSettingsRecord& s) {
    PatternView& v = patternView();
    v.Is3D = s.Run3D;
    if (s.Run3D) {
        if (s.PatternAngles[3] > 0.0f) {
            v.ActiveStep = s.PatternAngles[3];
        }
        return;
    }
    // A 2-D azimuth cut runs phi (theta fixed); an elevation cut runs theta downwards.
    const bool azimuth = s.PatternAngles[2] == 0.0f;
    const float step = azimuth ? s.PatternAngles[3] : -s.PatternAngles[2];
    if (!(step > 0.0f) || s.FFPointsPerCut < 1) {
        return;
    }
    const float start = azimuth ? s.PatternAngles[1] : 90.0f - s.PatternAngles[0];
    v.ActiveStep = step;
    v.PlotStart = start;
    v.PlotStop = start + step * static_cast<float>(s.FFPointsPerCut - 1);
    patternLayout().PlotTypeLetter = azimuth ? QStringLiteral("A") : QStringLiteral("E");
}

[[noreturn]] void tableMismatch(int32_t want, int32_t have) {
    throw VBError(vberr::SubscriptOutOfRange,
                  QStringLiteral("the engine's far-field table has %1 points where the pattern "
                                 "needs %2")
                      .arg(have)
                      .arg(want));
}

}  // namespace

void DimensionResultTables(bool firstRun, bool lineSetup, int32_t linePoints) {
    CalcResults& r = calcResults();
    CalcSettingsRecord& s = r.CalcSettings;
    if (s.PatternRequest == 2) {
        s.FFPointsPerCut = 0;
        s.FFColumnCount = 0;
        s.FFCutCount = 1;
    } else if (!s.NFResultsValid) {
        s.NFPointCount = 1;
    }
    if (firstRun && s.DescChangeLevel > 2) {
        const int32_t n = s.RunSegmentCount;
        r.SegmentCurrents.ReDim(1, n);
        r.RawChargeDensities.ReDim(1, n);
        r.ChargeDensities.ReDim(1, n, 1, 3);
        r.SourceResults.ReDim(0, s.RunSourceCount);
    }
    r.RawFarField.ReDim(0, s.FFPointsPerCut, 0, s.FFColumnCount, 1, s.FFCutCount);
    if (!s.NFResultsValid) {
        if (lineSetup) {
            r.NearFieldData.ReDim(1, 9, 1, linePoints + 6);
        } else {
            r.NearFieldData.ReDim(1, 10, 1, s.NFPointCount);
        }
    }
}

int32_t CountSourcePorts() {
    const Description& d = curDesc();
    if (d.SourceKind == 1) {
        return 1;
    }
    int32_t nV = 0;
    int32_t nI = 0;
    int32_t nW = 0;
    int32_t nJ = 0;
    int32_t nPorts = 0;
    const int32_t n = d.DescRecord.NSources;
    if (n > 0) {
        CountSourceKinds(n, d.SrcType, nV, nI, nW, nJ, nPorts);
    }
    return std::max(nPorts, int32_t(1));
}

bool SourceResultsInvalid() {
    try {
        const VArray<Cplx, 1>& t = calcResults().SourceResults;
        const int32_t n = curDesc().DescRecord.NSources;
        for (int i = 1; i <= n; ++i) {
            const Cplx& v = t(i);
            // A NaN compares false both ways: it is no usable result either.
            if (!(v.re >= -1e30 && v.re <= 1e30 && v.im >= -1e30 && v.im <= 1e30)) {
                return true;
            }
        }
        return false;
    } catch (const VBError&) {
        return true;
    }
}

void BuildPatternArrays(bool eraseRaw) {
    CalcResults& r = calcResults();
    const Description& d = curDesc();
    const int32_t P = r.CalcSettings.FFPointsPerCut;
    const int32_t g = d.DescRecord.GndWaveDist > 0 ? 1 : 0;
    const int32_t C = g == 1 ? 9 : 20;
    followRunPattern(r.CalcSettings);
    SetPatternDims();
    const PatternLayout& layout = patternLayout();
    const bool is3D = patternView().Is3D;
    // Points per cut of the arranged pattern: a 3-D cut is the great circle of its azimuth (over
    // ground its upper half), whatever the slice letter makes of the 2-D trace length.
    const int32_t L = is3D ? layout.CountC : layout.NPoints;
    const int32_t K = is3D ? layout.CountB : 1;
    const int32_t f = layout.UpTo90;
    const int32_t h = layout.UpTo270;
    if (!r.RawFarField.isAllocated()) {
        tableMismatch(L, 0);
    }
    const int32_t rawPoints = r.RawFarField.UBound(1);
    if (is3D) {
        // Raw cut K + j must exist, and each cut must reach the farthest point read below.
        const int32_t reach = std::max(f, std::min(L, h) - f + 1);
        if (r.RawFarField.UBound(3) < 2 * K || rawPoints < reach || P < reach) {
            tableMismatch(reach, std::min(P, rawPoints));
        }
    } else if (rawPoints < L) {
        tableMismatch(L, rawPoints);
    }

    r.FarFieldPattern.ReDim(0, L, 0, C, 1, K);
    if (is3D) {
        std::vector<float> a(static_cast<std::size_t>(P) + 1);
        std::vector<float> b(static_cast<std::size_t>(P) + 1);
        for (int j = 1; j <= K; ++j) {
            for (int i = 1; i <= C; ++i) {
                for (int k = 0; k <= P; ++k) {
                    a[k] = r.RawFarField(k, i, j);
                    b[k] = r.RawFarField(k, i, K + j);
                }
                // Checked reads: a layout and raw table out of step raise error 9, not garbage.
                auto at = [P](const std::vector<float>& v, int k) {
                    if (k < 0 || k > P) {
                        raiseError(vberr::SubscriptOutOfRange);
                    }
                    return v[static_cast<std::size_t>(k)];
                };
                for (int l = 1; l <= L; ++l) {
                    float v = 0;
                    if (l < f) {
                        v = at(a, f + 1 - l);
                    } else if (l <= h) {
                        v = at(b, l - f + 1);
                    } else {
                        v = at(a, L + f - l);
                    }
                    r.FarFieldPattern(l, i, j) = v;
                }
            }
        }
    } else {
        r.FarFieldPattern = r.RawFarField;
    }
    if (eraseRaw) {
        r.RawFarField.Erase();
    }
    for (int i = 0; i <= C && i <= r.FarFieldPattern.UBound(2); ++i) {
        r.FarFieldPattern(0, i, 1) = 1;
    }
    patternBuilder().FindPatternMaxima(L, K, g, d.DescRecord.GroundLetter.text());
    if (!is3D) {
        patternBuilder().BuildCurrentTrace();
    }
}

void FillLoadCurrents(const std::vector<PortRecord>& records1,
                      const std::vector<PortRecord>& records2,
                      const std::function<bool(int)>& sharesSegment) {
    CalcResults& r = calcResults();
    const Description& d = curDesc();
    const int32_t n = d.DescRecord.NLoads;
    r.LoadResults.ReDim(0, std::max(n, int32_t(0)));
    for (int i = 1; i <= n; ++i) {
        if (d.LoadConn(i).compare(QLatin1String("P"), Qt::CaseInsensitive) == 0) {
            if (!records1.empty()) {
                if (const PortRecord* rec = findLoadRecord(records1, i)) {
                    r.LoadResults(i) = polarOf(*rec, 1);
                }
            }
        } else if (engineState().CurCEIsNEC5) {
            if (sharesSegment && sharesSegment(i) && !records1.empty()) {
                if (const PortRecord* rec = findLoadRecord(records1, i)) {
                    r.LoadResults(i) = polarOf(*rec, 3);
                }
            } else if (static_cast<int>(records2.size()) >= i) {
                r.LoadResults(i) = polarOf(records2[static_cast<std::size_t>(i - 1)], 3);
            }
        }
    }
}

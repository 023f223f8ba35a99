/*
 * Gathers the state of one engine run into a single record and writes that record to disk. The
 * counts come first: CalcRunCounts derives them from the current description and leaves them in
 * calcResults().RunRecord, which BuildCalcInputData later copies, so it must run earlier.
 * BuildCalcInputData then takes geometry, sources, loads and media from the run copy it is given,
 * and settings, result tables and run id from calcResults(). Two helper tables, one of item
 * segments and one of network admittances, are built on the way. WriteCalcInputFile encodes the
 * finished record and replaces the file.
 */
#include "calc/calcinput.h"

#include "common/enginecaps.h"
#include "common/filewrite.h"
#include "common/vbconv.h"
#include "model/descops.h"
#include "model/descqueries.h"
#include "model/hostwires.h"
#include "model/itemtexts.h"
#include "model/runchecks.h"
#include "nec/resulttables.h"
#include "nec/twoport.h"
#include "state/resultstate.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Gives T{} for an unallocated array or an index outside its bounds, so callers can read optional
// description arrays without testing each one first.
template <typename T>
T at1(const VArray<T, 1>& a, int i) {
    return a.isAllocated() && i >= a.LBound(1) && i <= a.UBound(1) ? a(i) : T{};
}
template <typename T>
T at2(const VArray<T, 2>& a, int i, int j) {
    return a.isAllocated() && i >= a.LBound(1) && i <= a.UBound(1) && j >= a.LBound(2) &&
                   j <= a.UBound(2)
               ? a(i, j)
               : T{};
}

// The destination gets exactly the bounds lo..hi whatever the source has; elements the source
// lacks become 0. The encoder compares bounds with the counts, so they must not follow the source.
void copy1(const VArray<float, 1>& src, VArray<float, 1>& dst, int lo, int hi) {
    dst.ReDim(lo, hi);
    for (int i = lo; i <= hi; ++i) {
        dst(i) = at1(src, i);
    }
}

template <typename T>
void copy2(const VArray<T, 2>& src, VArray<T, 2>& dst, int lo1, int hi1, int lo2, int hi2) {
    dst.ReDim(lo1, hi1, lo2, hi2);
    for (int j = lo2; j <= hi2; ++j) {
        for (int i = lo1; i <= hi1; ++i) {
            dst(i, j) = at2(src, i, j);
        }
    }
}

// Placements are stored as floats, so the segment number is converted to an integer here. The
// array is read without a bounds check: item must be a placed one.
int32_t placementSeg(const VArray<float, 4>& p, int t, int end, int item) {
    return CLng(p(t, objfield::AbsSeg, end, item));
}

// Only one transfer admittance is stored, y12, so a row describes a two-port whose y21 is the
// same. Integers such as item and segment numbers travel as doubles beside the admittances.
void putNetRow(VArray<double, 2>& table, int row, int type, int item, int32_t seg1, int32_t seg2,
               const Cplx& y11, const Cplx& y12, const Cplx& y22) {
    table(1, row) = type;
    table(2, row) = item;
    table(3, row) = seg1;
    table(4, row) = seg2;
    table(5, row) = y11.re;
    table(6, row) = y11.im;
    table(7, row) = y12.re;
    table(8, row) = y12.im;
    table(9, row) = y22.re;
    table(10, row) = y22.im;
    table(11, row) = 0;
}

}  // namespace

int32_t CalcRunCounts(int32_t reservedSegs, int32_t extra) {
    const Description& d = curDesc();
    const DescRec& rec = d.DescRecord;
    int32_t nV = 0;
    int32_t nI = 0;
    int32_t nW = 0;
    int32_t nJ = 0;
    int32_t nPorts = 0;
    if (rec.NSources > 0) {
        CountSourceKinds(rec.NSources, d.SrcType, nV, nI, nW, nJ, nPorts);
    }
    // Parallel loads are counted apart and do not enter LoadCards, because BuildNetworkTable gives
    // them rows in the network table instead.
    int32_t nPar = 0;
    int32_t nOther = 0;
    if (rec.NLoads > 0) {
        CountParLoads(rec.NLoads, d.LoadConn, nPar, nOther);
    }
    const int32_t segs = rec.NWires > 0 ? SumWireSegs(rec.NWires, d.WireSegs) : 0;
    const int32_t hosts =
        CountHostWires(nI, nJ, rec.NLoads, rec.NTLines, d.SourceKind, d.ObjPos, d.LoadConn);
    const int32_t virt = CountVirtualSegs(d.ObjPos, rec, d.SourceKind != 1);
    CalcRunRecord& r = calcResults().RunRecord;
    r = CalcRunRecord{};
    // Host wires and virtual segments add to the total but not to SegBound. With 40 wire segments,
    // 1 host wire and 2 virtual segments, SegTotal is 43 and SegBound is 41; with no wires
    // SegBound is 3.
    r.SegTotal = segs + hosts + virt;
    r.ReservedSegs = reservedSegs;
    r.LoadCards = WireLossGroupCount() + nOther + hosts + virt;
    r.NetworkCardsX2 = 2 * CountEngineNetworks(-1, 0);
    r.SourcePorts = CountSourcePorts();
    r.InsulatedWires = CountInsulatedWires();
    r.SegBound = std::max(segs + 1, int32_t(3));
    r.Word36 = 1;
    r.ReservedSegsSq = reservedSegs * reservedSegs;
    r.Extra = extra;
    return r.SegBound;
}

QString GroundModelCode(const DescRec& rec, bool nec4or5) {
    // An unset letter may be empty or hold a null character; both become a blank, so the code
    // keeps its four positions.
    auto letter = [](const QString& text) {
        return text.isEmpty() || text[0] == QChar(0) ? QChar(' ') : text[0];
    };
    QChar analysis = letter(rec.AnalysisLetter.text());
    if (analysis == QLatin1Char('X') && !nec4or5) {
        analysis = QLatin1Char('H');
    }
    return QString(letter(rec.BoundaryLetter.text())) + letter(rec.GroundLetter.text()) +
           letter(rec.PlotTypeLetter.text()) + analysis;
}

int32_t SourceKindCode(const QString& letter) {
    const qsizetype pos = QStringLiteral("IJVW").indexOf(letter.left(1));
    // The isEmpty test is needed because indexOf finds an empty string at position 0, which would
    // pass as "I". "V" is at position 2 and gives 3; the match is case-sensitive, so "v" gives 0.
    return letter.isEmpty() || pos < 0 ? 0 : static_cast<int32_t>(pos) + 1;
}

PlaneWaveRecord MakePlaneWaveRecord(const Description& d) {
    const VArray<float, 1>& pw = d.PlaneWave;
    PlaneWaveRecord r;
    // The stored angle is turned into one measured from the opposite axis: 30 becomes 60, and 90
    // becomes 0.
    r.Theta = 90.0f - at1(pw, 2);
    r.Phi = at1(pw, 3);
    r.PolAngle = at1(pw, 4);
    r.PolType = static_cast<int32_t>(roundHalfEven(at1(pw, 1)));
    // The axial ratio is sent as 0 for polarization type 1, whatever the description still holds.
    r.AxialRatio = r.PolType != 1 ? at1(pw, 5) : 0.0f;
    r.Amplitude = at1(pw, 6) * 1.414214f;
    r.Word24 = 1;
    r.Flags = d.SourceKind == 1 ? 1 : 0;
    r.Word32 = CLng(at1(pw, 7));
    return r;
}

void BuildObjSegTable(const Description& run, int32_t runItemCount, VArray<int32_t, 2>& table) {
    table.ReDim(1, 2, 0, runItemCount);
    const VArray<float, 4>& p = run.ObjPos;
    // The row number runs on across the types: with 2 sources, the first item of the next type
    // that has any lands in row 3. Readers must count items in the same order.
    int row = 0;
    for (int t = objtype::Source; t <= objtype::Net; ++t) {
        const int32_t n = ObjectCount(t, run.DescRecord);
        for (int item = 1; item <= n && row < runItemCount; ++item) {
            ++row;
            // Sources of type J and W may occupy two segments, so ObjectEndCount is told about
            // them and the second one goes to column 2.
            const bool split =
                t == objtype::Source && (at1(run.SrcType, item) == QLatin1String("J") ||
                                         at1(run.SrcType, item) == QLatin1String("W"));
            const int ends = ObjectEndCount(t, split);
            for (int end = 1; end <= ends && end <= 2; ++end) {
                int32_t v = placementSeg(p, t, end, item);
                if (t == objtype::TLine) {
                    const int32_t stub = GetStubEndCode(item, end, p);
                    if (stub != 0) {
                        v = stub;
                    }
                }
                table(end, row) = v;
            }
        }
    }
}

// Works in two passes: the first counts the rows to size the table, the second fills them. Both
// must select the same loads and lines, or rows would be left over or written past the bound.
void BuildNetworkTable(const Description& run, float freqMHz, bool dbl, VArray<double, 2>& table,
                       int32_t& rows) {
    const DescRec& rec = run.DescRecord;
    const VArray<float, 4>& p = run.ObjPos;
    rows = 0;
    if (rec.NLoads > 0) {
        rows += NumParLoads(rec.NLoads, run.LoadConn);
    }
    for (int n = 1; n <= rec.NTLines; ++n) {
        rows += at2(run.TLData, 4, n) > 0 ? 1 : 0;
    }
    rows += rec.NXfmrs + rec.NLNets + rec.NNets;
    if (rows == 0) {
        table.Erase();
        return;
    }
    table.ReDim(1, 11, 0, rows);
    constexpr float kTiny = 1e-10f;
    int row = 0;
    for (int n = 1; n <= rec.NLoads; ++n) {
        if (at1(run.LoadConn, n).compare(QLatin1String("P"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        const Cplx y = CalcLoadAdmittance(at1(run.LoadZ, n), kTiny);
        putNetRow(table, ++row, objtype::Load, n, placementSeg(p, objtype::Load, 1, n), 0, y, {},
                  {});
        table(7, row) = 0;
        table(8, row) = 0;
    }
    for (int n = 1; n <= rec.NTLines; ++n) {
        // Written as a negated comparison so that a NaN is skipped here just as the counting pass
        // skips it.
        if (!(at2(run.TLData, 4, n) > 0)) {
            continue;
        }
        float shorted = 0;
        float stub = 0;
        GetTLStubEnds(n, p, shorted, stub);
        Cplx y11;
        Cplx y12;
        Cplx y22;
        CalcTLYParams(n, run.TLData, freqMHz, rec.NWires, run.Wavelength, run.WireEnds,
                      run.WireSegRange, run.WireSegs, p, y11, y12, y22, kTiny,
                      static_cast<int32_t>(shorted));
        // A stub end is not connected to a segment, so it goes as 0 here, while BuildObjSegTable
        // stores the stub code for the same end.
        const int32_t s1 = GetStubEndCode(n, 1, p) != 0 ? 0 : placementSeg(p, objtype::TLine, 1, n);
        const int32_t s2 = GetStubEndCode(n, 2, p) != 0 ? 0 : placementSeg(p, objtype::TLine, 2, n);
        putNetRow(table, ++row, objtype::TLine, n, s1, s2, y11, y12, y22);
    }
    for (int n = 1; n <= rec.NXfmrs; ++n) {
        Cplx y11;
        Cplx y12;
        Cplx y22;
        // The third argument is a hundred times smaller for a double-precision engine than for a
        // single-precision one.
        CalcXfmrYParams(at2(run.XfmrData, 1, n), at2(run.XfmrData, 2, n), dbl ? 0.00001 : 0.001,
                        y11, y12, y22);
        putNetRow(table, ++row, objtype::Xfmr, n, placementSeg(p, objtype::Xfmr, 1, n),
                  placementSeg(p, objtype::Xfmr, 2, n), y11, y12, y22);
    }
    for (int n = 1; n <= rec.NLNets; ++n) {
        Cplx y11;
        Cplx y12;
        Cplx y22;
        CalcLNetYParams(n, run.LNetZ, y11, y12, y22, dbl);
        putNetRow(table, ++row, objtype::LNet, n, placementSeg(p, objtype::LNet, 1, n),
                  placementSeg(p, objtype::LNet, 2, n), y11, y12, y22);
    }
    for (int n = 1; n <= rec.NNets; ++n) {
        Cplx y11;
        Cplx y12;
        Cplx y22;
        GetNetworkYParams(n, run.NetY, y11, y12, y22);
        putNetRow(table, ++row, objtype::Net, n, placementSeg(p, objtype::Net, 1, n),
                  placementSeg(p, objtype::Net, 2, n), y11, y12, y22);
    }
    // Single-precision engines get the values as they will read them.
    if (!dbl) {
        // Runs over the whole storage, row 0 and the number columns included. Integers up to
        // 16777216 pass through a float unchanged, so item and segment numbers of that size keep
        // their value.
        for (std::size_t i = 0; i < table.size(); ++i) {
            table.data()[i] = static_cast<float>(table.data()[i]);
        }
    }
}

// Everything is collected in a local record and moved to data at the end, so an exception on the
// way leaves the caller's record as it was. The call also changes calcResults(): it sets the
// settings' end marker and rebuilds CalcSettingsExchange.
void BuildCalcInputData(const Description& run, const RunChannels& channels,
                        const MatrixAllocRecord& matrixAlloc, int32_t progressReduction,
                        CalcInputData& data) {
    CalcResults& r = calcResults();
    const DescRec& rec = run.DescRecord;
    CalcInputData d;
    d.RunRecord = r.RunRecord;
    d.MatrixAlloc = matrixAlloc;
    d.ProgressChannel = channels.progress;
    d.AbortReadHandle = channels.abortRead;
    d.DataChannel = channels.data;

    r.CalcSettings.EndMarker = kExchangeEndMarker;
    // The words cleared below are cleared in the exchange copy only; CalcSettings keeps its own.
    // The copy into d.Settings has to follow the clearing.
    r.CalcSettingsExchange = r.CalcSettings;
    CalcSettingsRecord& s = r.CalcSettingsExchange;
    s.EngineWords = {};
    s.Word36 = 0;
    s.Word40 = 0;
    s.Word44 = 0;
    d.Settings = s;

    d.GroundModelCode = GroundModelCode(rec, engineState().CurCEIsNEC4or5);
    d.MediaCount = rec.NMedia;
    d.WireCount = rec.NWires;
    d.SourceCount = rec.NSources;
    d.LoadCount = rec.NLoads;
    // Radials kept in a description whose ground or options do not use the screen are ignored,
    // as the deck writer ignores them.
    d.RadialCount = NECRadialGndInUse() ? rec.NRadials : 0;
    d.RadialDia = rec.RadialDia;
    d.GroundWaveDist = rec.GndWaveDist;
    d.LossRho = rec.LossRho;
    d.LossPerm = rec.LossPerm;
    d.TLineCount = rec.NTLines;
    d.PlaneWave = MakePlaneWaveRecord(run);

    const int nw = rec.NWires;
    d.WireEnds.ReDim(1, 3, 1, 2, 1, nw);
    for (int w = 1; w <= nw; ++w) {
        for (int e = 1; e <= 2; ++e) {
            for (int c = 1; c <= 3; ++c) {
                d.WireEnds(c, e, w) = run.WireEnds(c, e, w);
            }
        }
    }
    copy1(run.WireDia, d.WireDia, 1, nw);
    d.WireSegs.ReDim(1, nw);
    for (int w = 1; w <= nw; ++w) {
        d.WireSegs(w) = run.WireSegs(w);
    }
    d.SourceValues.ReDim(0, rec.NSources);
    d.SourceKinds.ReDim(0, rec.NSources);
    for (int i = 1; i <= rec.NSources; ++i) {
        // With SourceKind 1 the excitation is the plane wave, so no amplitudes are copied, though
        // the source kinds still are.
        if (run.SourceKind != 1) {
            const SrcVal v = at1(run.SrcValue, i);
            d.SourceValues(i) = Cplx{v.Amp, v.Phase};
        }
        d.SourceKinds(i) = SourceKindCode(at1(run.SrcType, i));
    }
    d.Loads.ReDim(0, rec.NLoads);
    for (int i = 1; i <= rec.NLoads; ++i) {
        d.Loads(i) = at1(run.LoadZ, i);
    }
    copy2(run.TLData, d.TLData, 1, 5, 0, rec.NTLines);
    copy1(run.MedCond, d.MedCond, 0, rec.NMedia);
    copy1(run.MedDielC, d.MedDielC, 0, rec.NMedia);
    copy1(run.MedCoord, d.MedCoord, 0, rec.NMedia);
    copy1(run.MedHeight, d.MedHeight, 0, rec.NMedia);
    BuildObjSegTable(run, s.RunItemCount, d.ObjSegTable);
    copy2(run.WireInsul, d.WireInsul, 1, 3, 1, nw);

    // The result tables go with the bounds they have now, so they must be dimensioned for this run
    // before this call.
    d.SegmentCurrents = r.SegmentCurrents;
    d.SourceResults = r.SourceResults;
    d.RawFarField = r.RawFarField;
    d.NearFieldData = r.NearFieldData;

    static constexpr int32_t kSteps[4] = {1, 2, 5, 10};
    static constexpr float kFractions[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    // The clamped index picks from both tables: 2 gives step 5 and fraction 0.5, and an index of 7
    // is treated as 3, giving 10 and 1.0.
    const int reduction = std::clamp(progressReduction, 0, 3);
    // The run id must stay at index 3, where runId() reads it.
    d.RunCheck = {0, 1, kSteps[reduction], r.RunId, 0, 0};
    d.FloatParams = {0.0f, 0.0f, kFractions[reduction], 1.0e10f};
    d.DoubleParams = {};
    BuildNetworkTable(run, s.CurFreqMHz, networkTableIsDouble(s), d.NetworkTable, d.NetRowCount);
    data = std::move(d);
}

bool WriteCalcInputFile(const QString& path, const CalcInputData& data, QString& error) {
    QByteArray bytes;
    // Encoding comes first, so data that fails its checks never touches the existing file.
    if (!encodeCalcInput(data, bytes, error)) {
        return false;
    }
    return ReplaceFileUnsynced(path, bytes, &error);
}

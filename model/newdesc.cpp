/*
 * Fills a description with the defaults of a new one, and brings a loaded one into a consistent
 * state. SetNewDescDefaults writes the record, sizes the item tables and can add a dipole through
 * SetNewWireAttrs. PrepareLoadedDesc recomputes the geometry, repairs stored fields and then sets
 * up the plots from them. Both also write shared state outside the description, such as the
 * pattern view and calculation frequency, so calling them affects more than the object passed in.
 */
#include "model/newdesc.h"

#include "common/enginecaps.h"
#include "common/programend.h"
#include "common/sessionlog.h"
#include "common/settingsstore.h"
#include "common/shellport.h"
#include "editors/editorstate.h"
#include "model/descarraytools.h"
#include "model/descqueries.h"
#include "model/fieldtypes.h"
#include "model/plotangles.h"
#include "model/wireconn.h"
#include "model/wireloss.h"
#include "state/calcstate.h"
#include "state/filestate.h"
#include "state/geomstate.h"
#include "state/nearfieldsetup.h"
#include "state/patternlayout.h"
#include "state/plotstate.h"

#include <algorithm>

void SetNewWireAttrs(int wire, Description& d, int refWire, float dia, int segs, bool setDiaSegs,
                     int& failed) {
    // Both rows are checked against the tables before the first write, so a failure leaves no
    // half-filled wire. The loss table is checked separately, and refWire 0 needs no row of its
    // own.
    if (!IndicesFitWireArrays(refWire, wire, d.WireDia, d.WireGauge, d.WireSegs, d.WireInsul) ||
        !d.WireLossData.inBounds(1, wire) ||
        (refWire > 0 && !d.WireLossData.inBounds(1, refWire))) {
        failed = -1;
        return;
    }
    failed = 0;
    if (refWire != 0) {
        if (setDiaSegs) {
            d.WireDia(wire) = d.WireDia(refWire);
            d.WireGauge(wire) = d.WireGauge(refWire);
            d.WireSegs(wire) = d.WireSegs(refWire);
        }
        for (int i = 1; i <= 3; ++i) {
            d.WireInsul(i, wire) = d.WireInsul(i, refWire);
        }
        for (int i = 1; i <= 2; ++i) {
            d.WireLossData(i, wire) = d.WireLossData(i, refWire);
        }
        return;
    }
    if (setDiaSegs) {
        d.WireDia(wire) = dia;
        d.WireGauge(wire) = -1;
        d.WireSegs(wire) = segs;
    }
    // No insulation and no loss. These are the same values that PrepareLoadedDesc enforces as
    // lower limits for loaded wires.
    d.WireInsul(1, wire) = 1.0f;
    d.WireInsul(2, wire) = 0.0f;
    d.WireInsul(3, wire) = 0.0f;
    d.WireLossData(1, wire) = 0.0f;
    d.WireLossData(2, wire) = 1.0f;
}

void SetPlaneWaveDefaults(VArray<float, 1>& planeWave) {
    // An array that is already allocated keeps its bounds, so it must cover 1 to 7.
    if (!planeWave.isAllocated()) {
        planeWave.ReDim(1, 7);
    }
    const float values[7] = {1, 0, 0, 0, 1, 1, 0};
    for (int i = 1; i <= 7; ++i) {
        planeWave(i) = values[i - 1];
    }
}

namespace {

// The request is drawn from the plot-type letter of the current pattern layout.
QString& plotTypeOut() {
    return patternLayout().PlotTypeLetter;
}

// Passes copies of the angles, so the record keeps its stored ones. The plot-type letter must be
// set before this call, because it is one of the inputs.
void setPlotRangeFromRecord(const DescRec& r) {
    float start = r.StartAngle;
    float stop = r.EndAngle;
    PatternView& view = patternView();
    SetPlotAngleRange(r.RangeLetter.text(), r.GroundLetter.text(), plotTypeOut(), start, stop,
                      view.PlotStart, view.PlotStop);
}

}  // namespace

void SetNewDescDefaults(const QString& title, Description& d, float step3D, bool withDipole) {
    const PhysConstants c = GetPhysConstants();
    fileState().StartupReportKind = 0;

    DescRec& r = d.DescRecord;
    r.NMedia = 0;
    r.BoundaryLetter = "R";
    r.PlotAngle = 0.0f;
    r.Step2D = 1.0f;
    // The speed of light over 1e6 is about 299.79 MHz, where the wavelength is 1 m. The dipole
    // below depends on this.
    r.FreqMHz = static_cast<float>(c.LightSpeed / 1e6);
    r.Title = title;
    r.GroundLetter = "F";
    // One wire remains even without the dipole, matching the single row that ResizeWires is asked
    // for below.
    r.NWires = 1;
    r.NSources = 0;
    r.NLoads = 0;
    r.UnitsLetter = "M";
    r.NRadials = 0;
    r.RadialDia = 0.0f;
    r.RadialGauge = -1;
    r.RangeLetter = "F";
    r.FieldsToPlot = 1;
    r.OuterRing = 1304.0f;
    r.StartAngle = 0.0f;
    r.EndAngle = 360.0f;
    r.GndWaveDist = 0.0f;
    r.Spare88 = {};
    r.RefLevel = 0.0f;
    r.LossRho = 0.0f;
    r.LossPerm = 1.0f;
    r.AltZ0 = 75.0f;
    r.DiaUnitsLetter = "I";
    r.LoadTypeLetter = "Z";
    r.LNetTypeLetter = "Z";
    r.PlotTypeLetter = "A";
    r.NTLines = 0;
    r.NXfmrs = 0;
    r.Spare456 = 0;
    r.NNets = 0;
    r.NLNets = 0;
    r.NVirtSegs = 0;
    r.AnalysisLetter = "H";
    r.AnalysisLetter = cfg().NEC4GndType;
    r.Step3D = step3D;
    r.WriterVersion = 0;
    r.OptionBits = 0;
    r.LinScaleRange = 40.0f;
    plotTypeOut() = r.PlotTypeLetter.text();

    d.ObjPos.Erase();
    DescArrayTools tools;
    tools.ResizeWires(d, 1, true);
    tools.ResizeSources(d, 0, true);
    tools.ResizeLoads(d, 0, true);
    tools.ResizeMedia(d, 0, true);
    tools.ResizeTLines(d, 0, true);
    tools.ResizeXfmrs(d, 0, true);
    tools.ResizeLNets(d, 0, true);
    tools.ResizeNets(d, 0, true);

    NearFieldState& nf = nearFieldState();
    nf.setup.GridFieldKind = QStringLiteral("E");
    nf.setup.GridCoordLetter = QStringLiteral("C");
    SetPlaneWaveDefaults(d.PlaneWave);
    d.SourceKind = 0;
    nf.NFRange.ReDim(1, 3, 1, 3);
    nf.NFLineRange.ReDim(1, 3, 1, 3);
    nf.setup.ModeLetter = QStringLiteral("S");
    nf.setup.LinePointCount = 0;
    nf.setup.LineFieldKind = QStringLiteral("E");

    ClearSweepSetup();
    // Clears bit 0 and leaves the other sweep flags alone.
    changeState().SweepFlags &= ~1;

    // Without the dipole, the calculation frequency, 3D flag, active step and plot range keep
    // their previous values.
    if (!withDipole) {
        return;
    }
    tools.ResizeSources(d, 1, true);
    calcState().CurFreqMHz = r.FreqMHz;
    PatternView& view = patternView();
    view.Is3D = false;
    SetActivePlotStep(false, r.Step2D, r.Step3D, view.ActiveStep);
    // The ends lie at -0.25 and 0.25 along the second axis, a length of 0.5 m or half the 1 m
    // wavelength.
    d.WireEnds(2, 1, 1) = -0.25f;
    d.WireEnds(2, 2, 1) = 0.25f;
    d.ObjPos(objtype::Source, objfield::Wire, 1, 1) = 1.0f;
    // 50 percent along the wire is its centre, which with 11 segments falls in the middle of
    // segment 6.
    d.ObjPos(objtype::Source, objfield::PosPct, 1, 1) = 50.0f;
    d.SrcValue(1) = {1.0f, 0.0f};
    d.SrcType(1) = QStringLiteral("I");
    int failed = 0;
    SetNewWireAttrs(1, d, 0, 0.001f, 11, true, failed);
    setPlotRangeFromRecord(r);
    FindWireLossMaterial(d, false);
}

// The order of steps matters: virtual segments first, then lengths and connections, then field
// repairs, and last the plot set-up that reads the repaired fields. When adding a file, the
// description-wide fields and most view settings are left alone.
PrepareLoadResult PrepareLoadedDesc(Description& d, const PrepareLoadArgs& args,
                                    VArray<int32_t, 1>& virtMap) {
    const PhysConstants c = GetPhysConstants();
    PrepareLoadResult out;
    DescRec& r = d.DescRecord;
    PlotState& plot = plotState();
    PatternView& view = patternView();
    const bool adding = args.addMode;

    // This comes before the lengths and connections so that they work on the wire list as it
    // stands after the conversion. A refusal does not stop the load; it is logged and reported in
    // the result.
    if (args.virtWire != 0 &&
        !DescArrayTools().VirtWireToVirtSegs(args.virtWire, virtMap, d, adding, c.MaxVirtSegNr)) {
        out.virtSegsRefused = true;
        LogLine(QStringLiteral("*** Error PrepareLoadedDesc: the virtual segments of the added "
                               "file could not be given free numbers; wire %1 kept as a wire")
                    .arg(args.virtWire));
    }

    CalcWireLengths(r.NWires, d.WireEnds, d.WireLength, 0, 0);
    WireConnAndPlace(d, c.ConnTolerance, c.ConnFactor, out.connResult, args.connFlag);

    // An undo or redo restore skips this, so the user's wire view stays as it was.
    if (args.loadMode != 1) {
        editorState().PresConnWires = false;
        plot.PresConnView = false;
        if ((args.keepFlags & 1) == 0) {
            plot.CenterAntImage = false;
        }
    }
    if (!adding && (args.loadMode == 0 || args.loadMode == -1)) {
        out.result = args.loadMode == 0 ? 1 : -1;
    }
    if (d.SourceKind != 1) {
        d.SourceKind = 0;
    }
    const float polarisation = d.PlaneWave(1);
    // The negated test also catches NaN. A first value outside 1 to 3, or a sixth below 1e-10,
    // replaces the whole plane wave rather than the one bad value.
    if (!(polarisation >= 1.0f && polarisation <= 3.0f && d.PlaneWave(6) >= 1e-10f)) {
        SetPlaneWaveDefaults(d.PlaneWave);
    }

    if (!adding) {
        plot.VASelectedWires.clear();
        ++plot.VAWireListChanges;
        plot.SWRSource = 1;
        plot.SWRZ0Choice = 1;
        RefreshFreqValues(d, c.LightSpeed, c.TwoPi, calcState().CurFreqMHz, d.Wavelength, false);
        // The empty letter needs its own test because contains() is true for an empty string.
        if (r.UnitsLetter.text().isEmpty() || !c.LenUnitLetters.contains(r.UnitsLetter.text())) {
            r.UnitsLetter = "M";
        }
        // Runs after the length unit is repaired, since the replacement follows it: "L" for
        // lengths in "M" or "L", otherwise "I". SetUnitFactors then sees two usable letters.
        if (r.DiaUnitsLetter.text().isEmpty() ||
            !c.DiaUnitLetters.contains(r.DiaUnitsLetter.text())) {
            r.DiaUnitsLetter = r.UnitsLetter == "M" || r.UnitsLetter == "L" ? "L" : "I";
        }
        SetUnitFactors(d);
        plot.AutoOuterRingGain = r.OuterRing;
        // Media are kept only with ground letter "R"; with any other, the count goes to 0 and the
        // boundary letter back to its default.
        if (r.GroundLetter != "R") {
            r.NMedia = 0;
            r.BoundaryLetter = "R";
        }
        // Radials survive only when the analysis letter is "M" and the ground letter is "R".
        if (!(r.AnalysisLetter == "M" && r.GroundLetter == "R")) {
            r.NRadials = 0;
        }
        if (r.LinScaleRange < 1.0f || r.LinScaleRange > 100.0f) {
            r.LinScaleRange = 40.0f;
        }
    }

    BuildFieldTypeTable(-1);
    if (!adding) {
        GainUnitTextRef(r.RefLevel, d.SourceKind, r.FieldsToPlot);
    }
    MarkDescChanged(5, true);
    plot.Rebuild3DPlot = true;
    plot.PlotChoiceIdx = {1, 1};

    if (args.loadMode != 1) {
        // Clears the mark bit and raises values below their limits: a stored first insulation
        // value of 0 becomes 1, while larger values stay.
        for (int w = 1; w <= r.NWires; ++w) {
            d.WireStatus(w) &= ~wirestatus::Mark;
            d.WireInsul(1, w) = std::max(d.WireInsul(1, w), 1.0f);
            d.WireInsul(2, w) = std::max(d.WireInsul(2, w), 0.0f);
            d.WireInsul(3, w) = std::max(d.WireInsul(3, w), 0.0f);
            d.WireLossData(1, w) = std::max(d.WireLossData(1, w), 0.0f);
            d.WireLossData(2, w) = std::max(d.WireLossData(2, w), 1.0f);
        }
        geomState().TaperMarker = false;
        if (!adding) {
            ++geomState().DescLoads;
        }
        if ((args.keepFlags & 1) == 0) {
            plot.VAResetFlag = true;
        }
        if (!adding) {
            plot.PlotZoomRanges = kUnzoomedRanges;
            plot.PlotFieldChoice = {1, 1};
        }
        if (!adding) {
            // A 3D view uses "E" whatever the record holds. This has to precede
            // setPlotRangeFromRecord below, which reads the letter.
            plotTypeOut() = view.Is3D ? QStringLiteral("E") : r.PlotTypeLetter.text();
        }
    }

    if (!adding) {
        FoldAzPlotElevation(r.GndWaveDist, r.PlotTypeLetter.text(), r.GroundLetter.text(),
                            r.PlotAngle);
        // The negated range test also replaces a NaN. The step must be valid before it is fitted
        // and used to count plot points.
        if (!(r.Step2D >= c.MinPlotStep2D && r.Step2D <= static_cast<float>(c.MaxPlotStep))) {
            r.Step2D = 1.0f;
        }
        const float maxStep = static_cast<float>(c.MaxPlotStep);
        FitStoredPlotStep(false, maxStep, r.Step2D, view.ActiveStep, r.Step3D, c.MinPlotStep2D,
                          false);
        FitStoredPlotStep(true, maxStep, r.Step2D, view.ActiveStep, r.Step3D, c.MinPlotStep2D,
                          false);
        // Both fitting calls also receive the active step, so it is set last, according to the
        // view now shown.
        SetActivePlotStep(view.Is3D, r.Step2D, r.Step3D, view.ActiveStep);
        // A range with fewer than two points cannot form a curve, so the range letter falls back
        // to "F". This must happen before the plot range is derived from the record.
        if (CountPlotPoints(r.StartAngle, r.EndAngle, r.Step2D, false) < 2) {
            r.RangeLetter = "F";
        }
        setPlotRangeFromRecord(r);
    }

    shell().EnableSourceButtons(d.SourceKind);
    plot.TraceListCount = -1;
    plot.Reset2DCursor = true;
    FindWireLossMaterial(d, false);
    shell().SetActionButton11FarField();
    return out;
}

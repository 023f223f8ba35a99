/*
 * Builds small wire models in the shared description and keeps the global state clean between the
 * tests that use them. A test first calls makeCurrent, which replaces the whole description, then
 * adds its sources and loads, and calls connect once the items to be placed are there. useEngine
 * selects the engine in the shared state, and ListWindow stands in for the window of the check
 * list. Fixture resets the state before and after each test.
 */
#pragma once

// Small descriptions for the geometry, segmentation and stepped-diameter tests: wires given by
// their ends, joined by the connection analysis, made the current description.

#include "app/startoptions.h"
#include "calc/geomcheck.h"
#include "calc/rundriver.h"
#include "calc/segcheck.h"
#include "calc/steppeddia.h"
#include "common/enginecaps.h"
#include "common/settingsstore.h"
#include "model/descarraytools.h"
#include "model/description.h"
#include "model/wireconn.h"
#include "platform/outsidelib.h"
#include "portfakes.h"
#include "state/calcstate.h"
#include "state/resultsport.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace checks {

struct WireSpec {
    float x1, y1, z1, x2, y2, z2;
    int segs;
    float dia = 0.001f;
};

// The description at freqMHz (299.792458 MHz: a wavelength of 1 m) over the given ground.
inline Description& makeCurrent(const std::vector<WireSpec>& wires, const char* ground = "F",
                                float freqMHz = 299.792458f) {
    // Filled apart and copied over the current description at the end, so nothing of an earlier
    // model remains. freqMHz must not be 0, as the wavelength is divided by it: 149.896229 MHz
    // gives 2 m.
    Description d;
    DescArrayTools tools;
    tools.ResizeWires(d, static_cast<int>(wires.size()), true);
    int w = 0;
    for (const WireSpec& g : wires) {
        ++w;
        d.WireEnds(1, 1, w) = g.x1;
        d.WireEnds(2, 1, w) = g.y1;
        d.WireEnds(3, 1, w) = g.z1;
        d.WireEnds(1, 2, w) = g.x2;
        d.WireEnds(2, 2, w) = g.y2;
        d.WireEnds(3, 2, w) = g.z2;
        d.WireSegs(w) = g.segs;
        d.WireDia(w) = g.dia;
    }
    d.DescRecord.GroundLetter = ground;
    d.DescRecord.AnalysisLetter = "H";
    d.DescRecord.LoadTypeLetter = "Z";
    d.DescRecord.FreqMHz = freqMHz;
    d.Wavelength = 299.792458f / freqMHz;
    // The frequency is held in the calculation state too, and both places must agree.
    calcState().CurFreqMHz = freqMHz;
    curDesc() = d;
    return curDesc();
}

// Joins the wires and places the items of the current description.
inline void connect() {
    int32_t unmatched = 0;
    WireConnAndPlace(curDesc(), 0.001f, 1.005f, unmatched, false);
}

inline int addSource(float wire, float pct, const char* type = "V") {
    Description& d = curDesc();
    DescArrayTools tools;
    // Numbered from 1 and read before the resize, so the new source goes behind those already
    // there. Only wire and percentage are set; the segment is left to connect().
    const int i = d.DescRecord.NSources + 1;
    tools.ResizeSources(d, i, false);
    d.SrcType(i) = QString::fromLatin1(type);
    d.SrcValue(i) = SrcVal{1.0f, 0.0f};
    d.ObjPos(objtype::Source, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Source, objfield::PosPct, 1, i) = pct;
    return i;
}

inline int addLoad(float wire, float pct, float r = 50.0f) {
    Description& d = curDesc();
    DescArrayTools tools;
    const int i = d.DescRecord.NLoads + 1;
    tools.ResizeLoads(d, i, false);
    d.LoadConn(i) = QStringLiteral("S");
    d.LoadZ(i) = ZVal{r, 0.0f};
    d.ObjPos(objtype::Load, objfield::Wire, 1, i) = wire;
    d.ObjPos(objtype::Load, objfield::PosPct, 1, i) = pct;
    return i;
}

inline void useEngine(int engine) {
    // The flags are stored, not derived on reading, so all are set together. cetype::ExtNEC5, for
    // example, gives NEC5 and NEC4or5 but not NEC4, and an engine not named here clears all three.
    EngineState& e = engineState();
    e.CurCEType = engine;
    e.CurCEIsNEC4 =
        engine == cetype::NEC4S || engine == cetype::NEC4D || engine == cetype::ExtNEC42;
    e.CurCEIsNEC5 = engine == cetype::NEC5D || engine == cetype::ExtNEC5;
    e.CurCEIsNEC4or5 = e.CurCEIsNEC4 || e.CurCEIsNEC5;
}

// Records the check lists shown.
class ListWindow : public ResultsPortStub {
public:
    // Registers itself for as long as it lives. Use one at a time, since the end of any of them
    // leaves no port set.
    ListWindow() { setResultsPort(this); }
    ~ListWindow() override { setResultsPort(nullptr); }
    bool checkListShown() override { return shown; }
    void unloadCheckList() override {
        shown = false;
        ++unloads;
    }
    void ShowCheckList(const CheckListShow& list) override {
        last = list;
        shown = true;
        ++shows;
    }
    bool shown = false;
    int shows = 0;
    int unloads = 0;
    CheckListShow last;
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        setLibraryFolder(testsupport::buildDir());
        resetAll();
    }
    void TearDown() override {
        resetAll();
        setLibraryFolder(QString());
    }
    static void resetAll() {
        resetEngineState();
        resetWireConnState();
        resetStartOptions();
        resetCalcState();
        resetRunDriverState();
        resetSDCState();
        resetSDCNumerics();
        // Only these three settings are put back. A test that changes another one has to restore
        // it itself.
        cfg().SDCorrFlag = 0;
        cfg().SegCkDisp = 0;
        cfg().OF7Path.clear();
        geomCheckProgress() = GeomCheckProgress{};
        resetCurDesc();
    }
};

}  // namespace checks

/*
 * Gives the item list tests a known description and a grid environment that answers with fixed
 * values and records requests to change something. A test calls makeWiresDesc first, since it
 * rebuilds the global current description, and then oneLoadAtCentreOf if it needs a load. The code
 * under test gets a RecordingGridEnv, whose lists and counters the test reads afterwards.
 */
#pragma once

// A small description and a recording grid environment for the item list windows' tests.

#include "editors/gridenvironment.h"
#include "editors/gridlayout.h"
#include "model/descarraytools.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/rowops.h"
#include "model/wireconn.h"

#include <QStringList>

#include <vector>

class RecordingGridEnv : public GridEnvironment {
public:
    QString WireMaterialName(const Description&, int) override { return QStringLiteral("Cu"); }
    // Wire 2 alone has a different code, so one description shows both a negative and a positive
    // one.
    int32_t SDCGroupCode(int wire) override { return wire == 2 ? -5 : 1; }
    QStringList SDCStatusWords(int) override {
        return {QStringLiteral("Non"), QStringLiteral("symmetrical"), QStringLiteral("diameters")};
    }
    void SDCWire(int wire, std::array<float, 6>& ends, float& dia) override {
        // The values tell wire and position apart: wire 3 gives 30 to 35, so a mixed-up index
        // shows at once.
        for (size_t k = 0; k < 6; ++k) {
            ends[k] = 10.0f * static_cast<float>(wire) + static_cast<float>(k);
        }
        dia = 0.004f;
    }
    bool NoInsulationAllowed() override { return noInsulation; }
    bool NoSecondMediumAllowed() override { return noSecondMedium; }
    // The result is fixed whatever the input, so a test can check where the new end is stored
    // without working out a rotation.
    void RotateWireEnd(int, int, float, int, float& x, float& y, float& z, bool& failed) override {
        x = 7;
        y = 8;
        z = 9;
        failed = false;
    }
    void WriteUndoTmp(const std::array<int32_t, 6>& tag) override { snapshots.push_back(tag); }
    // Caption and caller are added together, so the same index in both lists belongs to one step.
    void AddUndo(const QString& caption, const QString& callerPath) override {
        undoSteps << caption;
        callers << callerPath;
    }
    void WireLossChanged() override { ++wireLossChanges; }
    void ReopenObjWindows(int32_t kinds) override { reopened.push_back(kinds); }

    bool noInsulation = false;
    bool noSecondMedium = false;
    std::vector<std::array<int32_t, 6>> snapshots;
    QStringList undoSteps;
    QStringList callers;
    int wireLossChanges = 0;
    std::vector<int32_t> reopened;
};

// n wires along x in metre units, wire w from (2w, 0, 1) to (2w + 1, 0, 1), 4 segments, 1 mm.
inline void makeWiresDesc(int n) {
    resetCurDesc();
    Description& d = curDesc();
    d.DescRecord.UnitsLetter = "M";
    d.DescRecord.DiaUnitsLetter = "L";
    d.DescRecord.GroundLetter = "F";
    d.DescRecord.AnalysisLetter = "H";
    d.DescRecord.LoadTypeLetter = "Z";
    d.DescRecord.LNetTypeLetter = "Z";
    d.DescRecord.FreqMHz = 14.0f;
    SetUnitFactors(d);
    DescArrayTools tools;
    tools.ResizeWires(d, n, true);
    // Wire 1 spans x from 2 to 3 and wire 2 starts at 4, so no two wires touch.
    for (int w = 1; w <= n; ++w) {
        d.WireEnds(1, 1, w) = 2.0f * w;
        d.WireEnds(1, 2, w) = 2.0f * w + 1.0f;
        d.WireEnds(3, 1, w) = 1.0f;
        d.WireEnds(3, 2, w) = 1.0f;
        d.WireSegs(w) = 4;
        d.WireDia(w) = 0.001f;
        d.WireGauge(w) = -1;
        // Follows from the ends, (2w + 1) - 2w = 1, and must be changed along with them.
        d.WireLength(w) = 1.0f;
        d.WireInsul(1, w) = 1.0f;
        d.WireLossData(2, w) = 1.0f;
    }
    int32_t unmatched = 0;
    CalcWireConnections(unmatched, false);  // segment table and placement as the program has
}

// One load, at the centre of a wire.
inline void oneLoadAtCentreOf(int wire) {
    Description& d = curDesc();
    // Makes room for the load before its position is written; the count set next must agree with
    // this size.
    ResizeKindArrays(d, QStringLiteral("L"), 1, true);
    d.DescRecord.NLoads = 1;
    d.ObjPos(objtype::Load, objfield::Wire, 1, 1) = static_cast<float>(wire);
    d.ObjPos(objtype::Load, objfield::PosPct, 1, 1) = 50;
}

// Widths as ten twips per character, so that tests do not depend on fonts.
inline TextMeasure charMeasure() {
    // A text of five characters measures 50.
    return [](const QString& s) { return static_cast<int32_t>(s.size() * 10); };
}

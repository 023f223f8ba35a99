#pragma once

#include "model/description.h"

// Attributes of a new or copied wire row. With refWire > 0 the insulation and loss (and, with
// setDiaSegs, the diameter, gauge and segments) come from that wire; with refWire 0 the defaults
// (dia, gauge -1, segs; no insulation, no loss). failed = -1 and nothing changes when a row lies
// outside the tables, else 0.
void SetNewWireAttrs(int wire, Description& d, int refWire, float dia, int segs, bool setDiaSegs,
                     int& failed);

// Linear polarisation, azimuth 0, elevation 0, angle 0, axial ratio 1, 1 V/m.
void SetPlaneWaveDefaults(VArray<float, 1>& planeWave);

// Gives a description every default of a new one: record fields, empty item tables, the
// near-field set-up, the plane wave and the sweep set-up; with withDipole also the internal
// default antenna (a half-wave dipole of 11 segments with a current source at its centre), ready
// to place. The pattern view (range, 3D flag, active step) and the calculation frequency follow.
void SetNewDescDefaults(const QString& title, Description& d, float step3D, bool withDipole);

// The last step of every load (open, undo and redo, crash restore, NEC import, new): turns a
// stored far-away wire back into virtual segments, recomputes lengths, connections and
// placements, repairs out-of-range fields silently and resets the view state of the previous
// description.
struct PrepareLoadArgs {
    int virtWire = 0;       // the stored far-away wire, 0 none
    bool addMode = false;   // the file was added: description-wide fields stay
    int loadMode = 0;       // 1 undo or redo restore, 0 ordinary open, -1 and others
    bool connFlag = false;  // automatic end matching inhibited (the Wires window's choice)
    int keepFlags = 0;      // bit 0 keeps the antenna view's centring and view choices
};
struct PrepareLoadResult {
    int result = 0;                // 1 after an ordinary load, -1 with loadMode -1; 0 when adding
    int32_t connResult = 0;        // joined ends left apart with matching inhibited
    bool virtSegsRefused = false;  // the added virtual segments found no free numbers
};
// virtMap: the virtual-segment number of each segment of the far-away wire (renumbered when
// adding).
PrepareLoadResult PrepareLoadedDesc(Description& d, const PrepareLoadArgs& args,
                                    VArray<int32_t, 1>& virtMap);

#pragma once

#include "model/description.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// Whether the current description can be run, and the small model measures that the run driver,
// the memory planning and the plots ask for. Each refusal of the pre-run check shows one warning
// and changes nothing but the placement fields, which are recomputed on the way.

// failed false only when every check passed. noSourcesAllowed: the plane wave excites the
// antenna. tolerateSourceErrors (plane wave only) comes back true when source problems were
// passed over.
void CheckDescBeforeRun(bool askDelete, bool& failed, bool noSourcesAllowed,
                        bool& tolerateSourceErrors);
// The source and placement part; failingKind is the letter of the kind that failed, or "".
void CheckObjectPlacement(QString& failingKind, bool noSourcesAllowed, bool& tolerateSourceErrors);
// True after telling the user about the first two-end item of type t with both ends on one
// segment (or, for transmission lines, both ends stubs).
bool CheckTwoPortEnds(int t);
void ShowPlacementError(int t);

// "source", "load", "transmission line", "transformer", "L network", "network" for types 1..6
// ("" otherwise); "s" appended for the plural, the first letter upper-cased when asked.
QString ObjKindName(int t, bool plural, bool capitalise);
// "source", "load", "tr line", "xfrmr", "L netwk", "network".
QString ObjKindShortName(int t, bool plural, bool capitalise);
QString CapitaliseFirst(const QString& text);

// Extended thin-wire kernel of the run: 1 when a wire's segments are shorter than its diameter
// (the corrected diameter of stepped-diameter groups with useCorrected), else 0; left alone while
// forced by QXETWK.
void CheckSegLenToDia(bool useCorrected);
// An EK card's override of that choice belongs to the description it came with: another
// description starts from what the start-up set (QXETWK).
void EndDescKernelOverride();
// Segments the engine handles: the wires', the host wires' and the virtual segments.
int32_t CountCalcSegments();
int32_t CountInsulatedWires();
int32_t Count2DPatternPoints();
// Whether every wire rises by at most 1e-5 of its length. A wire without length is not
// horizontal.
bool AllWiresHorizontal();

struct WireVec {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const WireVec&) const = default;
};
// The unit vector from end 1 to end 2 of a wire (components limited to -1..1). A wire without
// length has no direction: false, a zero vector and a log line.
bool WireDirection(int wire, WireVec& direction);
bool WireDirection(const Description& d, int wire, WireVec& direction);
float DotProduct(const WireVec& a, const WireVec& b);
// Whether two wires of d lie along one line within tolerance (1 - |cos| of their angle).
bool WiresCollinear(const Description& d, int32_t wireA, int32_t wireB, float tolerance);
// Bytes per real number of the current engine.
int32_t GetEngineRealSizes();

// Copies the engine's load (or port) data row of a load into row (indexed 0..the first row's last
// index): the row whose element 1 is the load's engine segment (and element 5 its end, with a
// NEC-5 kind engine). row stays all zero when none matches.
void FindLoadResultRow(const std::vector<std::vector<double>>& rows, int load,
                       VArray<double, 1>& row);

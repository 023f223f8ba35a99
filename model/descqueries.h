#pragma once

#include "model/description.h"

#include <cstdint>

// Read-only queries and derived values over the description's tables. Segments are numbered
// across the wires: wire 1 holds 1..WireSegs(1), wire 2 the next WireSegs(2), and so on.

// f when above 0, else 299.7925 (a 1 m wavelength).
float ValidFreqMHz(float f);
// The largest number of segments a model may have.
int32_t MaxSegments();
// Whether a ground-wave distance is set; -2 asks the current description's.
bool IsGroundWaveOn(float distance);
// Why a ground wave cannot be computed over the description's ground (it needs a real ground
// analysed by High Accuracy or Extended); empty when it can.
QString GroundWaveRefusal(const DescRec& rec);
// Length of one segment of a wire; 0 outside 1..nWires.
float GetSegLength(int wire, int nWires, const VArray<float, 1>& lengths,
                   const VArray<int32_t, 1>& segs);
// Segments of wires 1..n (the last absolute segment of wire n).
int32_t SumWireSegs(int n, const VArray<int32_t, 1>& segs);
// The wire holding an absolute segment; 0 when there is none.
int32_t WireOfSeg(int seg, int nWires, const VArray<int32_t, 1>& segs);
// Distance between the centres of two absolute segments.
float SegDistance(int segA, int segB, int nWires, const VArray<float, 3>& ends,
                  const VArray<int32_t, 1>& segs);
// kStubShorted or kStubOpen for a stub end of a transmission line, else 0.
int32_t GetStubEndCode(int tl, int end, const VArray<float, 4>& placements);
// The stub end and the shorted end of a line (0 when none; end 2 wins when both are); returns
// the stub code of end 2.
int32_t GetTLStubEnds(int tl, const VArray<float, 4>& placements, float& shortedEnd,
                      float& stubEnd);
int32_t CountStubEnds(int nTL, const VArray<float, 4>& placements);
// Counts of sources by letter; a split source ("W", "J") counts two ports.
void CountSourceKinds(int n, const VArray<QString, 1>& srcType, int32_t& nV, int32_t& nI,
                      int32_t& nW, int32_t& nJ, int32_t& nPorts);
void CountParLoads(int n, const VArray<QString, 1>& loadConn, int32_t& nPar, int32_t& nOther);
int32_t NumParLoads(int n, const VArray<QString, 1>& loadConn);
int32_t CountVirtualSegs(const VArray<float, 4>& placements, const DescRec& desc, bool withSources);
// The distinct virtual segments, ascending, in segs(1..n); segs untouched when there are none.
void GetVirtualSegArray(const VArray<float, 4>& placements, const DescRec& desc,
                        VArray<int32_t, 1>& segs, int32_t& n, bool withSources);
// Angular frequency from MHz.
double OmegaFromMHz(double twoPi, float freqMHz);
// 0 when value is below a thousandth of a wavelength, else value.
float ZeroIfUnderMilliWL(float value, float freqMHz, double c);
// Sets the wavelength at the frequency and, unless suppressed, brings the R + jX values of RLC
// and Laplace loads and of RLC L networks up to date at it.
void RefreshFreqValues(Description& d, double c, double twoPi, float freqMHz, float& wavelength,
                       bool suppress);
// Whether wire (and refWire when above 0) lie within the wire bounds of all four tables.
bool IndicesFitWireArrays(int refWire, int wire, const VArray<float, 1>& firstTable,
                          const VArray<int32_t, 1>& secondTable,
                          const VArray<int32_t, 1>& thirdTable, const VArray<float, 2>& attrTable);

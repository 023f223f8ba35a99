#pragma once

#include "calc/enginechannels.h"
#include "common/helperlib.h"
#include "common/varray.h"
#include "model/description.h"
#include "state/calcrecords.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The two binary files of an own NEC-2 engine run, "QXCalcIN.dat" (program to engine) and
// "QXCalcOT.dat" (engine to program). One codec for both sides: the program writes the input and
// reads the output, an engine reads the input and writes the output. Arrays are stored without
// bounds, first index fastest; their sizes follow from the counts earlier in the file. Every
// count read is checked against what is left of the file before it is used, and a file that is
// short, too long or out of step is refused with a message, never half-read.

// The value at offset 116 of the input file; both sides write and expect it.
inline constexpr float kCalcInputConstant = 299.792458f;

// Byte size of the fixed part of the input file that precedes the arrays.
inline constexpr int kCalcInputHeaderSize = 2568;

// Everything in "QXCalcIN.dat". The array bounds are the ones written: WireEnds (1..3, 1..2,
// 1..WireCount) and so on; the encoder checks that every array has the bounds its counts give.
struct CalcInputData {
    CalcRunRecord RunRecord;
    MatrixAllocRecord MatrixAlloc;
    int32_t ProgressChannel = NoChannelFd;  // 96: descriptor of the progress channel
    int32_t AbortReadHandle = NoChannelFd;  // 100: descriptor of the abort pipe's read end
    int32_t DataChannel = NoChannelFd;      // 104: descriptor of the data channel
    int32_t Word108 = 0;
    int32_t Word112 = 0;
    float FixedConstant = kCalcInputConstant;  // 116
    int32_t Word120 = 0;
    CalcSettingsRecord Settings;  // 124
    QString GroundModelCode;      // 2464: boundary, ground, plot-type and analysis letters
    int32_t MediaCount = 0;
    int32_t WireCount = 0;
    int32_t SourceCount = 0;
    int32_t LoadCount = 0;
    int32_t RadialCount = 0;
    float RadialDia = 0;
    float GroundWaveDist = 0;
    float LossRho = 0;
    float LossPerm = 0;
    int32_t TLineCount = 0;
    int32_t Word2508 = 0;
    int32_t NetRowCount = 0;
    int32_t RunCheckLength = 6;
    int32_t FloatParamLength = 4;
    int32_t DoubleParamLength = 4;
    int32_t Word2528 = 0;
    PlaneWaveRecord PlaneWave;

    VArray<float, 3> WireEnds;             // (1..3, 1..2, 1..WireCount)
    VArray<float, 1> WireDia;              // 1..WireCount
    VArray<int32_t, 1> WireSegs;           // 1..WireCount
    VArray<Cplx, 1> SourceValues;          // 0..SourceCount: amplitude, phase (degrees)
    VArray<int32_t, 1> SourceKinds;        // 0..SourceCount
    VArray<ZVal, 1> Loads;                 // 0..LoadCount
    VArray<float, 2> TLData;               // (1..5, 0..TLineCount)
    VArray<float, 1> MedCond;              // 0..MediaCount
    VArray<float, 1> MedDielC;             // 0..MediaCount
    VArray<float, 1> MedCoord;             // 0..MediaCount
    VArray<float, 1> MedHeight;            // 0..MediaCount
    VArray<int32_t, 2> ObjSegTable;        // (1..2, 0..Settings.RunItemCount)
    VArray<float, 2> WireInsul;            // (1..3, 1..WireCount)
    VArray<CplxSng, 1> SegmentCurrents;    // 1..Settings.RunSegmentCount
    VArray<Cplx, 1> SourceResults;         // 0..Settings.RunSourceCount
    VArray<float, 3> RawFarField;          // (0..FFPointsPerCut, 0..FFColumnCount, 1..FFCutCount)
    VArray<float, 2> NearFieldData;        // (1..10, 1..NFPointCount) or (1..9, 1..line points + 6)
    std::array<int32_t, 6> RunCheck{};     // elements 1..6; RunCheck[3] is the run id
    std::array<float, 4> FloatParams{};    // elements 1..4
    std::array<double, 4> DoubleParams{};  // elements 1..4
    VArray<double, 2> NetworkTable;        // (1..11, 0..NetRowCount) when NetRowCount > 0
    std::array<QByteArray, 3> Texts;       // 1024 bytes each; empty means all zero bytes
    int32_t EndMarker = kExchangeEndMarker;

    int32_t runId() const { return RunCheck[3]; }
};

// Whether the network table goes as 64-bit floats (the engine computes in double precision:
// bit 10 of RunOptions).
bool networkTableIsDouble(const CalcSettingsRecord& settings);

// The file's bytes; false with a message when a count and its array disagree or a text does not
// fit its field.
bool encodeCalcInput(const CalcInputData& data, QByteArray& bytes, QString& error);
// Reads the file's bytes; false with a message (and data unspecified) when the file is short,
// longer than its contents, or carries counts that do not fit it.
bool decodeCalcInput(const QByteArray& bytes, CalcInputData& data, QString& error);

// The number of values per near-field point and of points that the near-field array of the
// input file holds, found from its float count and the record; false when none fits.
bool nearFieldShapeFromCount(qint64 floatCount, const CalcSettingsRecord& settings,
                             int32_t& valuesPerPoint, int32_t& points);

// Everything in "QXCalcOT.dat".
struct CalcOutputData {
    std::array<int32_t, 5> Header{};
    CalcSettingsRecord Settings;
    CalcRunRecord RunRecord;
    VArray<CplxSng, 1> SegmentCurrents;  // 1..RunSegmentCount
    VArray<Cplx, 1> SourceResults;       // 0..RunSourceCount
    VArray<float, 3> RawFarField;
    VArray<float, 2> NearFieldData;
    std::array<int32_t, 7> PatternLayoutWords{};  // 28 bytes, not used by the program
    std::array<int32_t, 6> RunCheck{};            // RunCheck[3] must be the run id
    std::array<float, 4> FloatParams{};
    std::array<double, 4> DoubleParams{};
    int32_t EngineWarningFlags = 0;  // bit 9: errors that may reduce the accuracy
    int32_t PortRowCount = 0;
    VArray<float, 2> PortData;              // (0..2, 0..PortRowCount) when PortRowCount > 0
    VArray<CplxSng, 1> RawChargeDensities;  // 1..RunSegmentCount

    int32_t runId() const { return RunCheck[3]; }
};

// The array sizes of the output file: the bounds the program gave its result tables before the
// run (the file does not carry them).
struct CalcOutputShape {
    int32_t segments = 0;  // SegmentCurrents and RawChargeDensities 1..segments
    int32_t sources = 0;   // SourceResults 0..sources
    int32_t ffPoints = 0;  // RawFarField (0..ffPoints, 0..ffColumns, 1..ffCuts)
    int32_t ffColumns = 0;
    int32_t ffCuts = 1;
    int32_t nfValues = 10;  // NearFieldData (1..nfValues, 1..nfPoints)
    int32_t nfPoints = 1;
};

// The shape of the arrays as they are dimensioned (unallocated arrays count as empty).
CalcOutputShape outputShapeOf(const VArray<CplxSng, 1>& segmentCurrents,
                              const VArray<Cplx, 1>& sourceResults,
                              const VArray<float, 3>& rawFarField,
                              const VArray<float, 2>& nearFieldData);

// The engine's side: the file's bytes from data, whose arrays must have the shape's bounds.
bool encodeCalcOutput(const CalcOutputData& data, QByteArray& bytes, QString& error);
// The program's side: reads with the arrays sized by shape. errNumber: 0 success; 62 (input past
// end) when the file is short or a count reaches past its end; 59 when it is longer than its
// contents or its port count is negative. Nothing is half-read: on failure data is left as given.
bool decodeCalcOutput(const QByteArray& bytes, const CalcOutputShape& shape, CalcOutputData& data,
                      int32_t& errNumber, QString& error);

// Whether the run counts of a returned record describe tables of this shape (the reports read
// the tables with the record's counts).
bool outputCountsMatch(const CalcSettingsRecord& settings, const CalcOutputShape& shape);

#pragma once

#include "plot/plot2d.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Recalled traces on the 2D plot: their colours, the multi-trace field items and the field menu
// map, adding, removing and choosing the active trace.

// Recalled trace k is drawn in colour slot (k - 1) mod 10 + 1.
int32_t TraceColorSlot(int32_t k);
int32_t TraceColor(int32_t k);

// The multi-trace field items 1..7 ("&Total" .. "Lin Mi&n"): pattern column (-1 none) and the
// legend name. With a ground-wave distance only items 1..3 have a column.
int32_t MultTraceFieldColumn(int32_t item, bool groundWave);
QString MultTraceFieldName(int32_t item);
QStringList MultTraceFieldCaptions();

// The item in force for each field choice (index 1..7, or 1..3 with a ground wave).
std::vector<int32_t>& fieldMenuMap();
void BuildFieldMenuMap(bool groundWave);
// The items the current field choice can choose.
void FieldMenuRange(int32_t fieldChoice, bool groundWave, int32_t& first, int32_t& last);
// The item in force for the current field choice.
int32_t CurrentFieldMenuItem();
void SetCurrentFieldMenuItem(int32_t item);

// Whether recalled trace k holds data for the multi-trace field in force (the primary always).
bool TraceHasField(int32_t k);
// Brings the multi-trace column and name, each trace's field mark and colour slot up to date.
void ApplyMultTraceField();

// Appends a recalled trace; returns its number.
int32_t AddRecalledTrace(const PlotTrace& trace);
// Removes recalled trace k; the active trace keeps its trace (the primary when it was k).
void RemoveRecalledTrace(int32_t k);
// Makes trace k the active one; false (with the message) when it lacks the field.
bool SelectDisplayedTrace(int32_t k, bool skipIfSame);
// The primary trace active again, its first component chosen.
void SelectCurrentResultTrace();

// Reads a trace file as a recalled trace: a 2D trace with its file name, letters, step, title
// and frequency; of a 3D file only is3D and the step (its pattern stays in RecalledFarField for
// the slice to be cut out). Returns the reader's status; a file-system error gives
// tracestatus::Invalid with the reason in error.
// power: the file's total applied power.
int32_t ReadRecalledTrace(const QString& path, PlotTrace& t, bool& is3D, float& step, float& power,
                          QString& error);
// After the last step of a frequency sweep that wrote pattern files: the patterns of steps
// 1 .. n - 1 as recalled traces with the sweep mark (the last step is the current result).
// Files that cannot be read are logged and left out. Returns the number added.
int32_t LoadSweepPatternTraces();

// The rows of the traces list: heading, blank row, then one row per recalled trace.
std::vector<QStringList> CurrentTraceRows();

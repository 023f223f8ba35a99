#pragma once

#include "common/varray.h"

#include <QString>

#include <cstdint>
#include <functional>

// Reading the result file of an own NEC-2 engine run into the result tables.

// The path of "QXCalcOT.dat" (and of "QXCalcIN.dat") in the engine's working folder.
QString calcOutputPath();
QString calcInputPath();
// The file the engine tells why it stopped in.
QString calcMessagePath();

// Makes room in the engine's working folder for a run: the input, output and message files of an
// earlier run go when the program wrote them or took them from its engine. False, with the name
// and the reason in blocked and why, when anything else holds one of the names; it stays.
bool ClearEngineExchangeFiles(QString& blocked, QString& why);

// Reads "QXCalcOT.dat" of the current run. The file is decoded whole before anything is kept:
// only a complete file carrying the run's id and the run's counts reaches the result tables and
// CalcSettingsExchange; otherwise the tables keep what they held. errNumber: 0 success; -1 the
// file is empty, missing or from another run (EngineStatus of the exchange record becomes 0);
// else the error number of a damaged file (62 short, 59 too long or counts out of step). What the
// engine wrote under the names the run made free for it is the program's: the exchange files are
// deleted afterwards unless the special option SaveQXCalcIO is "True".
void ReadOutputFile(int32_t& warningFlags, int32_t& portRows, bool& hasParallelLoads,
                    VArray<float, 2>& portData, int32_t& unusedOut, int32_t& errNumber);

// The pause between the tries that wait for the file (tests install one that does not sleep).
void setOutputWaitSleeper(std::function<void(int ms)> sleeper);

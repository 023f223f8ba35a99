#pragma once

#include <QString>

// What the program passes to the calculating engines.

// Exchange files in the engine's working folder.
inline constexpr char CalcInputFileName[] = "QXCalcIN.dat";
inline constexpr char CalcOutputFileName[] = "QXCalcOT.dat";
inline constexpr char EngineQueryFileName[] = "QXCalcIO.dat";
// Why an own engine stopped a run, in words (UTF-8 lines), written beside its output only when
// it has something to say; the program copies it into the session log.
inline constexpr char EngineMessageFileName[] = "QXCalcMS.txt";

// Arguments of an own engine: a run, the version query, the matrix probe.
QString ownEngineRunArgs();
QString engineVersionQueryArgs();
QString matrixProbeArgs();
// An own engine as the launcher of a sweep's step runs: it starts each run as a copy of itself
// (fork), so that a run does not load the program again. It talks on a socket at descriptor
// LauncherSocketFd and says kLauncherHello (4 bytes) once it is ready.
QString engineLauncherArgs();
inline constexpr int LauncherSocketFd = 3;
inline constexpr char kLauncherHello[] = "QXL1";

// Arguments of an external engine: the deck and the output file names, each in double quotes,
// separated by one blank. A name holding a double quote or ending in a backslash is escaped so
// that the engine still receives it unchanged.
QString externalEngineArgs(const QString& deckFile, const QString& outputFile);

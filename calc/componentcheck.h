#pragma once

#include <QString>

#include <cstdint>

// Asks the calculating engines and the outside libraries for their versions and whether they
// accept this program, and tells the user about one that does not.

// Time an engine has to answer the version query before it is ended (10 s; tests shorten it).
int32_t versionQueryTimeoutMs();
void setVersionQueryTimeoutMs(int32_t ms);
// The error number of an engine that did not answer in time (the system's timeout code).
inline constexpr int32_t kErrEngineTimeout = 1460;

// index 0..8: engine index (program: engineFolder + column 3 of the engine table, started with
// "/31 /I1" in workFolder; "" folders take the program folder and the current engine's working
// folder). index -1: outside library libNo (1 QXWf17, 2 QXWf27, 3 QXWf37). ok: the component
// accepts this program; found: it answered.
void GetComponentVersion(int32_t index, bool& ok, QString& versionText, bool& found, int32_t& errNo,
                         QString& errText, const QString& engineFolder, const QString& workFolder,
                         int32_t libNo, int32_t& platform, int32_t& memTotalMB, int32_t& memAvailMB,
                         int32_t& memThird);

// GetComponentVersion, then on failure a message box (critical with " Cannot proceed." when
// fatal); with store, the platform and the three figures go into columns 6 to 9 of the engine
// table. Returns ok.
bool CkComponent(int32_t index, bool fatal, const QString& engineFolder, const QString& workFolder,
                 int32_t libNo, bool store);

// The message of a failed check and its box style.
QString ComponentFailureText(bool library, const QString& name, const QString& folder, bool found,
                             int32_t errNo, const QString& errText, bool fatal, int& style);

// The start-up checks. The three libraries in the order QXWf17, QXWf27, QXWf37, each fatal: the
// first failure logs "** QXWf<n> compatibility error" and gives false.
bool CheckOutsideLibraries();
// One engine of the table, fatal only for the current one (whose failure logs "** Calculating
// engine compatibility error"); the figures of the answer are stored. False only when the
// current engine fails.
bool CheckEngineAtStart(int32_t index, bool isCurrent, const QString& engineFolder,
                        const QString& workFolder);

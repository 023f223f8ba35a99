#pragma once

#include "files/undo.h"

#include <QList>
#include <QString>

#include <cstdint>

// The crash-recovery file "CRInfo.TMP" beside the undo snapshots: which description was open,
// the undo level, total and list, and a fingerprint (file count and byte total) of the undo
// folder when it was written. The next start restores the history only when the fingerprint
// still matches. Made for one call; keeps no state.
class CrashInfo {
public:
    // headerOnly stops after the description text and leaves level, total and list untouched.
    // A missing file or one cut short reads as zeros and empty texts; errNo is 0 on success,
    // else the run-time error number (a text length beyond the file, a file that cannot be read).
    void ReadCRInfo(const QString& path, bool headerOnly, int32_t& fileCount, int32_t& byteTotal,
                    QString& descText, int32_t& undoLevel, int32_t& undoTotal,
                    QList<UndoEntry>& undoList, int32_t& errNo);
    // Writes folder + fileName; folder ends in "/". bytesWritten is the file's exact length.
    void WriteCRInfo(const QString& fileName, const QString& folder, const QString& descText,
                     int32_t undoLevel, int32_t undoTotal, const QList<UndoEntry>& undoList,
                     int32_t& bytesWritten, int32_t& errNo);
    // The plain files of folder except skipName and "TMP.TMP" (names compared in capitals),
    // each size taken as its low 32 bits. Both zero on any error.
    void CountFolderFiles(const QString& skipName, const QString& folder, int32_t& fileCount,
                          int32_t& byteTotal, bool& skipFound);
    // prefix + "_" + the lowest number 1..200 no entry uses + ".zip"; empty when all are used or
    // the folder cannot be listed.
    QString NextCrashDiagName(const QString& folder, const QString& prefix);
    // Packs the crashed instance's description, undo folder files, session log and settings
    // export into the next "CrashDiag_n.zip" of outFolder (never over an entry there). result 0
    // when written. An empty settingsName leaves the settings out.
    void MakeCrashDiagZip(const QString& undoFolder, const QString& outFolder,
                          const QString& crName, const QString& logName,
                          const QString& settingsName, QString& zipName, int32_t& result);
};

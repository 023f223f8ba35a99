#pragma once

#include "state/fileport.h"

// The description operations' file port for the record format: the engine pre-check, the reader
// and the writer of ".QX" files. The block format is not handled here: its check, reader and
// writer refuse, with a log line. The program reaches it as the record side of DescFilePort.
class RecordFilePort : public FilePort {
public:
    void CheckQXFileForEngine(const QString& fileName, const QString& tempFilePath, bool addMode,
                              int32_t& restrictionBits, int32_t& status) override;
    void CheckBlockFileForEngine(const QString& fileName, const QString& tempFilePath, bool addMode,
                                 int32_t& restrictionBits, int32_t& status) override;
    void ReadQXFile(const DescReadRequest& request, int32_t& status, QString& plotType) override;
    // flag non-zero: the Last file. result 0 written, 1 the user cancelled the error message of
    // the Last file, -1 not written.
    void WriteQXFile(const QString& fileName, int32_t flag, int32_t& result, const QString& text1,
                     const QString& text2) override;
    void ReadBlockFile(const DescReadRequest& request, int32_t& status, QString& plotType) override;
    int32_t WriteBlockFile(const QString& fileName, int32_t kind,
                           const std::optional<std::array<int32_t, 4>>& options,
                           const QString& noteText) override;
    WiresGridPos GetWiresGridState() override;
};

RecordFilePort& recordFilePort();

// What a ".QX" file of the current description holds of it, without the blocks that change by
// themselves: equal contents are the same description with the same settings.
QByteArray DescriptionFileContent();
// Whether a ".QX" file's bytes hold the current description and settings, written at any time.
bool FileHoldsDescriptionAtHand(const QByteArray& bytes);
// Where the time of writing lies in such bytes; -1 when they hold another description.
qsizetype DescriptionStampAt(const QByteArray& bytes);
// Whether two ".QX" files' bytes differ at most in the time of writing, which lies at stampAt.
bool SameButTheStamp(const QByteArray& a, const QByteArray& b, qsizetype stampAt);

// Writes the current description as a ".QX" file without a message: false with the cause in
// errText, for a caller whose own message tells it.
bool WriteDescriptionFileQuietly(const QString& path, QString& errText);

#pragma once

#include "state/fileport.h"

// The description operations' file port for the block format (".QX1" files and the undo
// snapshots): its engine pre-check, reader and writer, and the Wires window's grid state of the
// last snapshot read. The record-format calls go on to the port given as the record side (the
// record-format port when none), so that start-up installs one port for both formats:
//   static DescFilePort port(&recordFilePort()); setFilePort(&port);
class DescFilePort : public FilePort {
public:
    explicit DescFilePort(FilePort* recordSide = nullptr) : m_record(recordSide) {}

    void CheckQXFileForEngine(const QString& fileName, const QString& tempFilePath, bool addMode,
                              int32_t& restrictionBits, int32_t& status) override;
    void ReadQXFile(const DescReadRequest& request, int32_t& status, QString& plotType) override;
    void WriteQXFile(const QString& fileName, int32_t flag, int32_t& result, const QString& text1,
                     const QString& text2) override;

    // status as the block reader's head reader gives it (0: the file can be read).
    void CheckBlockFileForEngine(const QString& fileName, const QString& tempFilePath, bool addMode,
                                 int32_t& restrictionBits, int32_t& status) override;
    // status 0 read; otherwise the reader's status (the description is unchanged).
    void ReadBlockFile(const DescReadRequest& request, int32_t& status, QString& plotType) override;
    // options: values 1..4 of the snapshot tag (5 and 6 are stored as 0). Returns 0 when
    // written, else the error number (logged).
    int32_t WriteBlockFile(const QString& fileName, int32_t kind,
                           const std::optional<std::array<int32_t, 4>>& options,
                           const QString& noteText) override;
    // First shown row, column and current row of the last Wires window block read.
    WiresGridPos GetWiresGridState() override;

private:
    FilePort& record();
    FilePort* m_record;
};

#pragma once

#include "state/editorport.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// What the description operations ask of the description files: the engine checks, readers and
// writers of the record format and the block format, and the Wires window's grid state saved in
// the last block file read. The readers fill the current description (and the program-wide state
// that travels with it) only when the whole read succeeded. The program installs its own at
// start; until then every check reports that nothing can be read, every write fails and the log
// says that nothing is installed.

struct DescReadRequest {
    QString fileName;
    QString tempFilePath;    // the instance's temporary file
    float def3DStep = 5.0f;  // for files without a 3D step of their own
    bool addMode = false;    // add the file to the description
    int32_t loadMode = 0;    // block format: 1 undo or redo restore, 0 open, 2 or 255 crash restore
    bool endMatching = true;  // passed on to the connection analysis
    int32_t refreshFlags = 0;
    int32_t option1 = 0;
    int32_t option2 = 0;
    QString noteText;
};

class FilePort {
public:
    virtual ~FilePort() = default;

    // status 0: the file can be read; restrictionBits: description features the current engine
    // cannot take.
    virtual void CheckQXFileForEngine(const QString& fileName, const QString& tempFilePath,
                                      bool addMode, int32_t& restrictionBits, int32_t& status) = 0;
    virtual void CheckBlockFileForEngine(const QString& fileName, const QString& tempFilePath,
                                         bool addMode, int32_t& restrictionBits,
                                         int32_t& status) = 0;
    // status 0: read; record format: positive when the file is missing or defective. plotType:
    // the plot-type letter of the current result, in and out.
    virtual void ReadQXFile(const DescReadRequest& request, int32_t& status, QString& plotType) = 0;
    virtual void ReadBlockFile(const DescReadRequest& request, int32_t& status,
                               QString& plotType) = 0;
    // result 0: written.
    virtual void WriteQXFile(const QString& fileName, int32_t flag, int32_t& result,
                             const QString& text1, const QString& text2) = 0;
    // kind 1 an undo snapshot, 0 the Save command; options: the four option values of the
    // pre-change snapshot. Returns 0 when written.
    virtual int32_t WriteBlockFile(const QString& fileName, int32_t kind,
                                   const std::optional<std::array<int32_t, 4>>& options,
                                   const QString& noteText) = 0;
    // The Wires window's grid position saved with the last block file read (zeros when none).
    virtual WiresGridPos GetWiresGridState() = 0;
};

FilePort& descFiles();
// Installs a port; the caller keeps ownership. nullptr restores the unset one.
void setFilePort(FilePort* port);

#pragma once

#include "common/varray.h"
#include "common/vvariant.h"
#include "model/description.h"
#include "model/newdesc.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The block-format description file (".QX1" files and the undo snapshots): a sequence of typed
// blocks, each led by a 12-byte header (type, total length, revision). Created for one call;
// holds no state but the expected block lengths of the write in progress. What outlives a call
// (the Wires window's grid state of the last snapshot read, the carried tables) is in
// blockFileState().

// Block types.
namespace blocktype {
inline constexpr int32_t Head = 1;
inline constexpr int32_t Record = 2;
inline constexpr int32_t NearField = 4;
inline constexpr int32_t Sweep = 5;
inline constexpr int32_t Wires = 10;
inline constexpr int32_t Sources = 11;
inline constexpr int32_t Loads = 12;
inline constexpr int32_t TLines = 13;
inline constexpr int32_t Media = 14;
inline constexpr int32_t Xfmrs = 15;
inline constexpr int32_t Nets = 16;
inline constexpr int32_t LNets = 17;
inline constexpr int32_t WiresWindow = 20;
inline constexpr int32_t SnapshotTag = 21;
inline constexpr int32_t ProgInfo = 101;
inline constexpr int32_t Engine = 102;
}  // namespace blocktype

// The 12 bytes that lead every block.
struct FileBlockHeader {
    int32_t type = 0;
    int32_t length = 0;  // total, these 12 bytes included
    int32_t revision = 0;
};

// Write modes (also the head block's mode field).
inline constexpr int32_t kBlockDescFile = 0;
inline constexpr int32_t kBlockSnapshot = 1;

// Origin, code, second letter, item operation, two spare values.
using SnapshotTagValues = std::array<int32_t, 6>;

// What outlives the file objects.
struct BlockFileState {
    // First shown row, shown column, current row bookmark, Wires window flag of the last block
    // 20 read; empty until one was read.
    QList<VVariant> WiresGridState;
    // Two tables a snapshot carries through unchanged.
    std::array<int32_t, 16> Carried16{};
    std::array<int32_t, 2> Carried2{};
    // The engine named by the last file read: block 102 of a description file, block 20 of a
    // snapshot (-1 for a snapshot of revision 0).
    bool EngineRead = false;
    int32_t Engine = 0;
    QString EngineName;
    QString EnginePath;
};
BlockFileState& blockFileState();
void resetBlockFileState();

// Where the Wires window stands, asked by the snapshot writer. The program installs its own at
// start; until then the window counts as closed and the log says that nothing is installed.
class WiresWindowQuery {
public:
    virtual ~WiresWindowQuery() = default;
    virtual bool wiresWindowShown() = 0;
    // The first shown row, the current column, the current row and the window flag.
    virtual void GetGridPosition(int32_t& row, int32_t& column, int32_t& bookmark, bool& flag) = 0;
};
WiresWindowQuery& wiresWindowQuery();
// The caller keeps ownership; nullptr restores the unset query.
void setWiresWindowQuery(WiresWindowQuery* query);

class QXBlockFile {
public:
    struct ReadArgs {
        QString path;
        bool addMode = false;
        int32_t mode = 0;  // 0 description file, 1 undo restore, other start-up recovery
        float def3DStep = 5.0f;
        bool inhibitMatch = false;  // automatic end matching is inhibited
    };
    struct ReadResult {
        // 0 read; the error number of a failed open or of a damaged block; -1 a file below 28
        // bytes; -2 not led by blocks 1 and 2; -3 an add refused.
        int32_t status = 0;
        QString plotTypeLetter;  // the pattern layout's plot-type letter after the read
        PrepareLoadResult prepared;
    };

    // Reads the file into the current description (replacing it or adding its items). Nothing
    // of the program's state changes unless the whole file was read.
    ReadResult ReadBlockFile(const ReadArgs& args);

    // Writes the current description. mode 1 (snapshot) adds the Wires window block and, with a
    // tag, the tag block. Returns 0 when written, else the error number; an old file of that
    // name stays as it was until the new one is complete.
    int32_t WriteBlockFile(const QString& path, int32_t mode,
                           const std::optional<SnapshotTagValues>& tag, const QString& note);
    // The system's reason for the last write that failed ("No space left on device").
    static QString LastWriteError();
    // The file's bytes (no disk access). Block lengths that differ from the expected ones are
    // logged (each block only in mode 1; the whole length always, under fileName).
    QByteArray BuildBlockFileBytes(int32_t mode, const std::optional<SnapshotTagValues>& tag,
                                   const QString& note, const QString& fileName);

    // Entry t: the total length block t must have when written now (0: not written).
    void CalcExpectedBlockLengths(int32_t mode, int32_t& total, bool tagGiven, const QString& note);
    const std::array<int32_t, 129>& ExpectedBlockLengths() const { return m_expected; }

    // While an external NEC engine (6 or 8) is in use: the features of the file that engine
    // cannot take (bit 1 second medium, bit 3 ground wave, bit 4 insulation); status as
    // ReadBlockFileHead gives it.
    void CheckBlockFileForEngine(const QString& path, bool addMode, int32_t& flags,
                                 int32_t& status);

    // The file's main record, and with scanForBlock20 the Wires window block (into wireStatus
    // and the grid state). status: 0 read, the error number of a failed open, -1 below 28
    // bytes, -2 not led by blocks 1 and 2. bytes and position (the first block after block 2)
    // are given to callers that walk on.
    void ReadBlockFileHead(const QString& path, bool scanForBlock20, DescRec& record,
                           VArray<int32_t, 1>& wireStatus, int32_t& status,
                           QByteArray* bytes = nullptr, qsizetype* position = nullptr);

    // status 0 read, 1 file not found, 2 no block 21, 3 block 21 of the wrong length, minus the
    // error number of a file error.
    void ReadSnapshotTag(const QString& path, VArray<int32_t, 1>& values, int32_t& status);

    static int32_t MapAddedWireNumber(int32_t wire, int32_t baseWires, int32_t virtOffset);
    static void KeepWiresGridState(int32_t row, int32_t column, int32_t bookmark, bool windowFlag);
    // Fewer than three values kept: zeros, and windowFlag left as it is.
    static void GetWiresGridState(int32_t& row, int32_t& column, int32_t& bookmark,
                                  bool& windowFlag);

    // Opens (write false) or writes with retries: each failed try but the last one raising is
    // logged; returns the number of the try that succeeded, 0 when none did (errors caught).
    // op returns 0 or the error number and its text.
    static int32_t FileOpWithRetry(const QString& path, bool write,
                                   const std::function<int32_t(QString&)>& op, bool lastTryRaises,
                                   int32_t tries);

private:
    std::array<int32_t, 129> m_expected{};
};

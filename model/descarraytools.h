#pragma once

#include "common/vvariant.h"
#include "model/description.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class BinaryReader;
class BinaryWriter;

// Changes the size of the description's tables and moves and copies their rows. It keeps each
// item count in the record and in ObjPos equal to the table size. Holds no state; works on
// whichever description it is handed (the current one or a working copy).
class DescArrayTools {
public:
    // Virtual segments. Before a run (and in record-format files) they become the segments of one
    // extra wire far from the antenna; reading such a file turns the wire back into them.

    // Geometry of the virtual-segment wire of n segments, along (1, 1, 1) from (D, D, D + wl f).
    void CalcVirtSegWire(int n, float end1[3], float end2[3], float& dia, float wavelength,
                         float factor, float dist, float& length, float& segLength);
    // Copies src into dst and appends the virtual-segment wire to dst; items on virtual
    // segments move onto it. lossR >= 0 adds a load of lossR ohms on every virtual segment.
    // recount rebuilds virtList and NVirtSegs; else both are taken as given. newWire is the
    // appended wire (0 when there is none).
    void AppendVirtSegWire(float wavelength, Description& src, Description& dst,
                           VArray<int32_t, 1>& virtList, float lossR, bool recount, float dist,
                           int& newWire, bool withSources);
    // Room for one load per segment of every wire with its own loss values (mixed materials).
    void AddWireLossLoadRows(Description& d, int& added, int& firstRow);
    // Turns wire virtWire back into virtual segments (map(k): number of segment k) and deletes
    // it. With renumber, incoming numbers are moved clear of those in use; false when that ran
    // out of numbers (nothing is changed then).
    bool VirtWireToVirtSegs(int virtWire, VArray<int32_t, 1>& map, Description& d, bool renumber,
                            int limit);
    // New numbers for incoming virtual segments that do not collide with existing ones (both
    // ascending). keyed false: map(1..n) holds the incoming numbers and is changed in place;
    // keyed true: map is re-created 1..limit with map(e) = e and map(i) = the new number. False,
    // with map unchanged, when the numbers 1..limit run out.
    bool MapVirtSegNumbers(const std::vector<int>& existing, const std::vector<int>& incoming,
                           int limit, VArray<int32_t, 1>& map, bool keyed);
    // Every wire field below -offset becomes -map(-field - offset).
    void RenumberVirtSegRefs(int offset, const VArray<int32_t, 1>& map, VArray<float, 4>& objPos,
                             const DescRec& record);

    // The resize family: erase first discards every element; then the count is set, ObjPos
    // learns the count of the attached kinds, and the tables are brought to n rows keeping the
    // rows that still fit.
    void ResizeWires(Description& d, int n, bool erase);
    void ResizeSources(Description& d, int n, bool erase);
    void ResizeLoads(Description& d, int n, bool erase);
    // LoadZ alone; no erase; the count is set last.
    void ResizeLoadValues(Description& d, int n);
    void ResizeMedia(Description& d, int n, bool erase);
    void ResizeTLines(Description& d, int n, bool erase);
    void ResizeXfmrs(Description& d, int n, bool erase);
    void ResizeNets(Description& d, int n, bool erase);
    void ResizeLNets(Description& d, int n, bool erase);

    // Wire rows. rows are zero-based (k names wire k + 1) and ascending.
    void InsertDefaultWires(Description& d, int count, int n, int pos);
    void OpenWireGap(Description& d, int count, int n, int pos);
    void ShiftWireRows(Description& d, int count, const std::vector<int>& rows, int shift,
                       int from);
    void DeleteOneWire(Description& d, int w);

    // The copy family: row from onto row to; the attached kinds copy their ObjPos entries first.
    void CopyWireRow(Description& d, int from, int to);
    void CopySourceRow(Description& d, int from, int to);
    void CopyLoadRow(Description& d, int from, int to);
    void CopyMediumRow(Description& d, int from, int to);
    void CopyTLineRow(Description& d, int from, int to);
    void CopyXfmrRow(Description& d, int from, int to);
    void CopyLNetRow(Description& d, int from, int to);
    void CopyNetRow(Description& d, int from, int to);

    // ObjPos.
    void SetObjCount(int n, int t, VArray<float, 4>& objPos);
    void EnsureObjPosCapacity(int n, VArray<float, 4>& objPos, int& cap);
    void CopyObjPos(int t, int from, int to, VArray<float, 4>& objPos);

    // Program-information (101) and engine (102) blocks that end both description formats. The
    // bodies are the same in both; the long header (block format) is int32 type, int32 length,
    // int32 revision, the short one (record format) int16 type, int32 length, byte revision; the
    // length counts the header too. Blocks are appended at the end of file.

    // headerLength = 12 or 7, blockLength = bodyLength + headerLength.
    void WriteBlockHeader(int32_t type, int32_t revision, int32_t bodyLength, BinaryWriter& file,
                          bool longForm, int32_t& headerLength, int32_t& blockLength);
    // Length and revision (2) of block 101's body; with write the body is appended to file
    // (which may be null otherwise). An empty versionText stands for the program's own version.
    void ProgInfoBlockBody(const QString& programName, bool write, BinaryWriter* file,
                           int32_t& bodyLength, int32_t& revision, const QString& versionText,
                           const QString& notes);
    void WriteProgInfoBlock(BinaryWriter& file, const QString& programName, int32_t type,
                            bool longForm, const QString& versionText, const QString& notes);
    // Length of block 102's body for the engine in use; with write the block is appended.
    void WriteEngineBlock(BinaryWriter* file, bool write, bool longForm, int32_t& bodyLength);
    // Reads a block 102 body at the reader's position (revision 1 has no path). bodyLength (the
    // block length less its header; -1 unknown) bounds the texts: a length that does not fit
    // raises error 62, as a read past the end does. Errors reach the caller.
    void ReadEngineBlock(BinaryReader& file, int32_t revision, int32_t& engine, QString& name,
                         QString& path, int32_t bodyLength = -1);
    // Reads a block 101 body and appends display lines: 6, the six captioned lines, then the
    // nine raw values. A body revision of 0 or less adds nothing. Errors are caught: lines then
    // holds what it held before (or one empty text) followed by the error number negated.
    void ReadProgInfoBlock(BinaryReader& file, QList<VVariant>& lines, int32_t bodyLength = -1);
    // The external program's path setting of engine 6 or 8 (-1: the engine in use); "" else.
    QString ExtNECPath(int32_t engine);
};

// Date and time as a day count from 30 December 1899 with the time as the fraction, and back.
double DateTimeToDayCount(const QDateTime& when);
QDateTime DayCountToDateTime(double days);
// The system's general date-and-time text: short date, then the time with seconds; a day count
// without a time part shows the date only.
QString GeneralDateTimeText(const QDateTime& when);
// The clock of block 101 (tests install a fixed one; nullptr restores the system clock).
void setProgInfoClock(std::function<QDateTime()> clock);
std::function<QDateTime()> progInfoClock();

// Closes up the rows of a table family: copyRow(src, dst) moves one-based row src to dst for every
// row that stays, given the ascending zero-based list of removed rows. Rows before the first
// removed one are not touched; the caller shrinks the tables afterwards.
template <typename CopyRow>
void closeUpRows(int count, const std::vector<int>& removed, CopyRow copyRow) {
    if (removed.empty()) {
        return;
    }
    std::size_t k = 0;
    int next = removed[0];
    for (int i = removed[0]; i <= count - 1; ++i) {
        if (k < removed.size() && i == next) {
            ++k;
            next = k < removed.size() ? removed[k] : -1;
        } else {
            copyRow(i + 1, i + 1 - static_cast<int>(k));
        }
    }
}

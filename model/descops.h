#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QIODevice;
struct GeneratedWires;

// The fixed entry points through which the rest of the program creates, opens, saves, normalises
// and recomputes the one current description, and a few small queries many windows share. Each
// gathers the program-wide state, hands it to the worker and finishes with the window upkeep.
// File failures reach the session log only; the caller decides what the user sees.

// A new description; with withDipole the internal default antenna.
void NewDescription(const QString& title, bool withDipole);
// Checks and completes the current description as after a load (the start-up load uses it).
void NormalizeDescription(const QString& fileName, bool addMode, int32_t loadMode);
// The end of every load: Control Center grid, windows rebuilt (bit 0 of refreshFlags keeps the
// antenna view as it is), split sources adapted to a NEC-5 kind engine, the automatic check run.
// restoreGridState brings back the Wires window's grid position of the last block file read.
void FinishDescLoad(bool restoreGridState, int32_t refreshFlags, bool& failed);

// Opening: status 0 and failed false when the description was read and replaced; a cancelled
// engine-restriction question leaves the current description untouched (failed true).
void OpenDescRecordFile(const QString& fileName, int32_t& status, bool addMode,
                        int32_t refreshFlags, bool& failed, int32_t option);
// loadMode 1: undo or redo restore (brings back the Wires window's grid position).
void OpenDescBlockFile(const QString& fileName, bool addMode, int32_t loadMode, int32_t& status,
                       int32_t refreshFlags, bool& failed, int32_t option1, int32_t option2,
                       const QString& noteText);
// Saving: result 0 / true when written.
void SaveDescRecordFile(const QString& fileName, int32_t flag, int32_t& result,
                        const QString& text1, const QString& text2);
// kind 1 an undo snapshot, 0 the Save command; options: the pre-change snapshot's four values.
bool SaveDescBlockFile(const QString& fileName, int32_t kind,
                       const std::optional<std::array<int32_t, 4>>& options,
                       const QString& noteText);

// Puts a generated wire set into the current description (InsertGeneratedWires): inserted at
// insertRow (0 = appended) among existingCount wires, or replacing the whole list when
// existingCount is 0. Lengths, connections and the undo step are the caller's. False when the
// set is not whole (nothing changed).
bool AddNewWires(const GeneratedWires& set, int existingCount, int insertRow, bool& itemsDeleted);

// Connection analysis and placement of all items; unmatched as WireConnAndPlace gives it.
void CalcWireConnections(int32_t& unmatched, bool inhibitMatching);
// Places the items of one kind ("S", "L", "T", "X", "LN", "N").
void PlaceKindObjects(const QString& kindLetter, bool& error, bool& lineLengthError);
void PlaceAllObjects();

// Value-form conversions of the current description's loads and L networks at CurFreqMHz.
void ConvertLoadValues(const QString& fromType, const QString& toType, int first, int last,
                       const QString& arrangement);
void ConvertLNetValues(const QString& fromType, const QString& toType, int first, int last,
                       const QString& arrangement);
// Wavelength at CurFreqMHz and, outside Trace View mode, the R + jX of RLC and Laplace items.
void RecalcZAtFrequency();
// The 2D plot range from the record (full range: 0..360, or 0..180 for an elevation cut over
// ground), and its normalised pair.
void ResetPlotAngles();

// Network cards the NEC engine input needs; nCurrentSrc -1 counts the current and split current
// sources first.
int32_t CountEngineNetworks(int32_t nCurrentSrc, int32_t nSplitSrc);
// 1 when one wire-loss material applies to all wires, else the number of own-loss wires.
int32_t WireLossGroupCount();
bool IsRealGround();
// One step of 360 towards (-180, 180].
double WrapAngle180(double degrees);
// The date and time, the program name and version, an empty line (CR LF each).
void PrintRunStamp(QIODevice& file);
// Whether the file can be opened for appending ("A"), binary access ("B"), reading ("I") or
// writing ("O"); the user may retry or give up. No file is changed by the test.
bool TestFileAccess(const QString& path, const QString& mode);

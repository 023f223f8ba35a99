#pragma once

#include "common/varray.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Frequency and SWR sweeps: the frequency file, the stepping that the progress window drives
// around each engine run, and the result files written when a sweep ends ("LastZ",
// "LastZ_sorted" and one Touchstone file per source). The set-up itself (SweepOptions, the
// frequencies, the file names, SweepStepCount, SweepFreqList, SweepStep) lives in calcState();
// the sweep state word (bit 0 valid sweep results, bit 1 SWR sweep running) is
// changeState().SweepFlags.

// SweepOptions bits.
namespace sweepbit {
inline constexpr int32_t On = 1 << 0;
inline constexpr int32_t PatternPlots = 1 << 1;
inline constexpr int32_t FieldTable = 1 << 2;
inline constexpr int32_t NearField = 1 << 3;
inline constexpr int32_t SourceData = 1 << 4;
inline constexpr int32_t FromFile = 1 << 5;
inline constexpr int32_t LoadData = 1 << 6;
inline constexpr int32_t Currents = 1 << 8;
inline constexpr int32_t PatternAnalysis = 1 << 10;
inline constexpr int32_t DataFile = 1 << 13;
}  // namespace sweepbit

// Result of reading a frequency file.
namespace freqfile {
inline constexpr int32_t Ok = 0;          // at least two different frequencies
inline constexpr int32_t AllEqual = 1;    // frequencies present, all equal
inline constexpr int32_t NoValid = 2;     // no valid frequency; the list is emptied
inline constexpr int32_t CannotOpen = 3;  // errorText says why
inline constexpr int32_t NoName = 4;
}  // namespace freqfile

// The frequency of step k, source s: (k, s, 1) MHz, (k, s, 2) R, (k, s, 3) X; rows
// 1..SweepStepCount + 1 (the last row is never written). Not allocated with plane-wave
// excitation.
VArray<float, 3>& SweepResults();
void resetSweepResults();

// How the last sweep ended: the steps whose results were recorded, of how many, whether the
// user cancelled it, and the step at which a failure stopped it (0: none). A sweep that ended
// early has results and files of the steps done alone.
struct SweepEnd {
    int32_t stepsDone = 0;
    int32_t stepCount = 0;
    bool cancelled = false;
    int32_t stoppedAt = 0;
    // Every step ran, but a result file written at the end (LastZ, a Touchstone file) was not.
    bool filesNotWritten = false;
    bool endedEarly() const { return cancelled || stoppedAt > 0; }
};
const SweepEnd& lastSweepEnd();
// A sweep whose window closed before its first step began: stopped at step 1, nothing done.
void NoteSweepNotBegun();
// "sweep cancelled at step 4 of 61" or "sweep stopped at step 5 of 61"; "" for a whole sweep.
QString SweepEndText();

// What the stepping asks of other parts of the program: the report writer, the trace file writer,
// the source data and the text editor. The program installs its own; tests a recording fake.
class SweepPort {
public:
    virtual ~SweepPort() = default;
    // Report of the sweep data file: kind 104 currents, 105 source data, 106 load data, 107
    // far-field table (reuseRange = arg), 108 near-field table (nearFieldArg = arg), 114 pattern
    // analysis.
    virtual void writeStepReport(int32_t kind, int32_t destination, bool arg) = 0;
    virtual void writeTraceFile(const QString& path, const QString& plotType, bool fromPattern3D,
                                bool whole3D) = 0;
    // R and X of source s of the last run, ohms.
    virtual void sourceImpedance(int32_t source, float& r, float& x) = 0;
    // The date and time as the result files carry it.
    virtual QString dateText() = 0;
    // Opens a file in the text editor window and returns when the user has closed it.
    virtual void editFileModal(const QString& path) = 0;
};
SweepPort& sweepPort();
// Installs a port; the caller keeps ownership. nullptr restores the default one.
void setSweepPort(SweepPort* port);

// ---- Frequency file ----------------------------------------------------------------------------

// Reads the file into SweepFreqList (MHz, file order, duplicates kept); count is 0 for status 2,
// 3 and 4.
void ReadFreqSweepFile(const QString& path, int32_t& status, QString& errorText, int32_t& count);
// Reads the file and tells the user what is wrong. ok for status 0, or 1 unless blnSWR; with ok
// and blnStore SweepStepCount = count. edited when the user edited the file from the message.
void CheckFreqSweepFile(const QString& path, bool& ok, int32_t& count, bool& edited, bool blnSWR,
                        bool blnStore, bool blnOfferEdit);
// The frequency file the user chose in the sweep setup: nothing by that name gets an empty file,
// opened in the editor, before the check above. A file made here that the check turns down goes
// again, unless it was changed since it was made; nothing else is ever removed.
void TakeFreqSweepFile(const QString& path, bool& ok, int32_t& count, bool& edited, bool blnSWR);

// ---- Step count from start, stop and step -----------------------------------------------------

// n = (stop - start) / step + 1.00001 rounded; valid when 0 <= n <= MaxSweepSteps and start <=
// stop. errorLine is the error-list line of an invalid count ("" when valid).
bool SweepStepCountFor(float start, float stop, float step, int32_t& count, QString& errorLine);

// ---- Stepping ----------------------------------------------------------------------------------

// Before the first step.
// The base of the per-step pattern files from the file a user chose: a chosen "yswp.P1" (the
// dialog's own extension) is the base "yswp", whose steps are "yswp.P1", "yswp.P2", ...
QString SweepPlotBase(const QString& chosen);

void BeginSweep();
// Before a sweep that writes pattern files or a data file is run: where a writable plain file the
// program did not write stands at a step's name or the data file's, the user is asked once
// whether the sweep may write over it. False when he says No (nobody to ask answers No), or when
// such a file may not be written over at all (read-only, not a plain file): the sweep is not run.
// userSaidNo: the user himself answered No (a box that waited for him).
bool MayWriteOverUsersSweepFiles(bool* userSaidNo = nullptr);
// The names a frequency sweep writes (its pattern files, its data file), held for this session
// from before the sweep is run until its results are shown: another session's sweep into the
// same names would remove this one's files as an older sweep's and write its own in their place.
// Released with the process, however it ends.
class SweepNamesHold {
public:
    SweepNamesHold() = default;
    ~SweepNamesHold();
    SweepNamesHold(const SweepNamesHold&) = delete;
    SweepNamesHold& operator=(const SweepNamesHold&) = delete;
    // Takes the names of the sweep set up now. False when another sweep holds one of them: the
    // user is told, and this sweep is not to be run.
    bool take();

private:
    std::vector<int> m_held;
};
// Before the run of every step, the first included: CurFreqMHz follows the step.
void SetSweepStepFrequency();
// After every step's run (also a failed one): records the step, writes its outputs, and after the
// last step the result files. A failed step (DataStatus not 0) stops the sweep: the result files
// list the steps done before it, and the user is told where it stopped.
void FinishSweepStep();
// Why the step now running failed, for the box that tells where the sweep stopped: the user has
// not been told it otherwise.
void NoteStepFailureUntold(const QString& why);
// The user stopped the sweep after the steps done: it ends there, the rows of the steps that never
// ran are dropped and the result files list the steps done alone.
void CancelSweep();

// ---- Result files ------------------------------------------------------------------------------

// The files a sweep of the present set-up writes once it has done stepsDone steps, in the order
// written: the pattern file of every step done, the sweep data file (from the first step done
// on), LastZ, LastZ_sorted and a Touchstone file per source. A file of these kinds that is not
// listed is an older sweep's: the end of every sweep removes it.
QStringList SweepOutputFiles(int32_t stepsDone);
// The files the sweep set up writes, for the user: "…/pp.P1 to pp.P61, …/data.txt, …/LastZ.txt,
// LastZ_sorted.txt".
QString SweepFilesInWords();
// "SWR" or "frequency": the kind of sweep the set-up runs, for the user.
QString SweepKindWord();

void WriteLastZFile();
void WriteLastZSortedFile();
// One Touchstone file of a source; paramType "S" or "Z", format "MA", "RI" or "DB" (others are
// corrected), z0 ohms.
void WriteTouchstoneFile(const QString& paramType, const QString& format, float z0, int32_t source,
                         bool dotDecimal);
// style 0: six significant digits; 1: three decimals; 2: three decimals of a dB value held to
// -99.99..99.99.
QString FormatTouchstoneValue(float value, int32_t style, bool dotDecimal);

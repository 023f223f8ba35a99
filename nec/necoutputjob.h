#pragma once

#include "common/helperlib.h"
#include "common/varray.h"
#include "nec/necoutputreader.h"
#include "nec/nectextfile.h"
#include "nec/resulttables.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

// The working state of one ReadNecOutputFile call, shared by the table readers and the field
// sections. Nothing here outlives the call.

// A line that cannot hold what its table needs; ends the reading with necout::Unreadable.
class DamagedListing : public std::runtime_error {
public:
    explicit DamagedListing(const QString& what)
        : std::runtime_error(what.toStdString()), text(what) {}
    QString text;
};

// What the call has read, kept aside until the whole listing was read.
struct NecOutputTables {
    bool haveSegmentTables = false;
    VArray<Cplx, 1> SourceResults;
    VArray<CplxSng, 1> SegmentCurrents;
    VArray<Polar, 2> ChargeDensities;
    bool haveLoadResults = false;
    VArray<Polar, 1> LoadResults;

    bool haveFarField = false;
    VArray<float, 3> RawFarField;
    bool haveAvgGain = false;
    float AvgGain = 0;

    bool haveNearField = false;
    VArray<float, 2> NearFieldData;
    float NFMaxField = 0;
    int32_t NFMaxPoint = 0;
    bool NFTableEnded = false;
};

class NecOutputReader {
public:
    // The reading after the run check; one of necout::.
    int32_t readSections();

    // ---- Lines and fields ----
    // The next line; with skipText, lines that are neither empty nor begin with a digit, "."
    // or "-" are passed over. "" once the end flag is set by a skipped line.
    QString ReadOutLine(bool skipText, int32_t& skipped);
    QString ReadOutLine(bool skipText = false);
    // Reads lines until one contains text; false when the end of the file comes first.
    bool findLine(const QString& text, Qt::CaseSensitivity cs, QString& line);
    void split(const QString& line, bool splitAtE);
    void splitPlain(const QString& line);
    // Field k (1..12) of the last split as a leading number.
    double lead(int k) const { return LeadingNumber(f[static_cast<std::size_t>(k)]); }
    // Field k as a strict number or whole number; a damaged listing when it is none.
    double strict(int k) const;
    int32_t strictInt(int k) const;
    // Ends the reading as damaged when the last split gave fewer than n fields.
    void needFields(int32_t n, const char* what) const;
    [[noreturn]] void damaged(const QString& what) const;

    // ---- Sections ----
    std::vector<PortRecord> ReadExcitationTable(bool& failed);
    void ReadChargeDensities(bool& failed);
    int32_t readFarField();
    int32_t readNearField();
    void ReadNearFieldTable(bool& failed, int32_t maxPoints);
    void ReadNearFieldLine(bool& failed);

    NecTextFile file;
    bool endFlag = false;
    int64_t lineNo = 0;  // of the last line read, for messages
    OutFields f;
    int32_t count = 0;

    bool nec4 = false;
    bool nec5 = false;
    bool planeWave = false;
    int32_t nSeg = 0;
    float NearZeroThreshold = 0;
    // Field-section settings: cuts and points per cut, and whether they are a 3-D pattern's.
    int32_t cutCount = 1;
    int32_t pointsPerCut = 0;
    bool pattern3D = false;
    int32_t runFieldType = 0;

    NecOutputTables out;
};

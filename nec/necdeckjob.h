#pragma once

#include "common/enginecaps.h"
#include "common/varray.h"
#include "model/description.h"
#include "state/nearfieldsetup.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// Everything one deck is written from and what it leaves behind. WriteNecFile fills it from the
// program's globals; the translator reads it and writes the cards into lines.
struct NecDeckJob {
    // ---- Inputs ----
    Description* d = nullptr;  // ObjPos fields 8 and 9 of ends on virtual segments are set
    QString fileName;
    int mode = 0;
    bool sdcFirst = false;
    QString notesFile;
    bool dblPrecision = false;
    // An export's transformers and L networks as the current engine's run takes them, so that
    // the saved deck gives the program's numbers.
    bool runDouble = false;

    PhysConstants pc{};
    int engineType = 0;
    bool nec4 = false;  // engine of the NEC-4 kind
    bool nec5 = false;  // engine of the NEC-5 kind
    bool external = false;
    // A NEC-2 kind engine solves with the extended thin-wire kernel: an export says so (EK).
    bool extendedKernel = false;

    float freqMHz = 0;
    float wavelength = 1;
    float virtSegLoadR = 0;  // the run's load on every virtual segment
    QString runStamp;
    QString curDeckName;
    QString outputFolder;
    QString necFileFolder;
    int32_t cmTextWidth = 72;
    float gndCondLimit = 500;
    bool is3D = false;
    float activeStep = 5;
    bool showCharge = false;
    int32_t wireLossRow = 1;
    std::vector<int> ownLossWires;
    QString gnFile;  // special option GNFile as written
    int32_t maxNFSteps = 100000;
    int32_t runFieldType = 1;
    NFSetupRecord nfSetup;
    VArray<float, 2> nfRange{1, 3, 1, 3};
    VArray<float, 2> nfLineRange{1, 3, 1, 3};
    VArray<int32_t, 1> virtualSegList;
    int32_t virtualSegListCount = 0;
    bool noSecondMedium = false;
    bool necRadialInUse = false;
    VArray<float, 3> sdcEnds;  // filled when sdcFirst
    VArray<float, 1> sdcDia;

    // ---- Outputs ----
    int32_t status = 0;
    bool deckHasEXCards = false;
    VArray<int32_t, 1> loadRecordSrcNo;
    bool loadRecordSized = false;
    std::array<int32_t, 4> nfPointCounts{0, 0, 0, 0};
    bool nfCountsSet = false;
    QString layoutPlotType;
    bool layoutPlotTypeSet = false;

    // ---- Working values of the one call ----
    QStringList lines;
    int fieldKind = 0;
    int32_t nV = 0, nI = 0, nW = 0, nJ = 0;
    bool recording = false;  // recording sources are needed
    int32_t hostCount = 0;   // h: segments of the host wire
    int32_t virtCount = 0;   // v: virtual segments
    int32_t virtTag = 0;
    int32_t hostTag = 0;
    int32_t radials = 0;  // r of the GN card
    QString geFlag;
    int32_t k = 1;  // host-segment counter
};

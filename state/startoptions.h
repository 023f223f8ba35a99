#pragma once

#include <QString>

#include <cstdint>

// The special options of TARVO.INI that the start-up reads once, in two batches, and the fixed
// values set beside them. Options that already have a home elsewhere (negative RLC values, the
// NEC comment width, the extended-kernel override, the radial-screen flag) are put there too.
struct StartOptions {
    // First batch.
    bool EnableNegRLC = false;
    bool WriteCMADiag = false;
    int32_t WSPad = 0;
    int32_t MaxRamMB = 0;
    QString DeckInputName = QStringLiteral("QX.NEC");
    QString DeckInputNameNEC5 = QStringLiteral("QXN5.NEC");
    QString DeckOutputName = QStringLiteral("NEC.OUT");
    QString DeckOutputNameNEC5 = QStringLiteral("NEC5.OUT");
    int32_t WireInfoDist = 3;
    bool SDCLog = false;
    float PrinterMargin = -1.0f;
    bool WriteQXCalcDiagI = false;
    bool AnalyzeOn = false;
    bool NECRadials = false;
    bool SaveQXCalcIO = false;
    bool SDCOptRunTimeQuery = false;
    float SDC0LenTolPct = 15.0f;
    bool QXSDCCOff = false;
    bool SDCSLPosCkOff = false;
    int32_t MaxNFSteps = 100000;
    int32_t CalcProgReduction = 0;
    int32_t CalcProgFactor = 1;
    float CalcProgFraction = 0.0f;
    float PlotTextSizePct = 8.75f;
    float VAObjTextSizePct = 5.0f;
    bool dBuVperM = false;
    bool PeakNFVals = false;
    int32_t SrcZSigDig = 4;
    int32_t MaxGLCLines = 50;
    bool ForceGndCalc = false;
    bool FFPhase = true;
    // Step 10.
    QString AltFont = QStringLiteral("Arial");
    // Second batch.
    float DataBoxFontSize2D = 0.0f;
    bool PolLinesSolid2D = false;
    int32_t MaxSLTRows = 15;
    bool CursorBorderNone = false;
    int32_t NecCommentWidth = 72;
    int16_t QXETWK = 0;
    // Read at other steps.
    int32_t UtilLevel = 0;
    bool WriteMonInfo = false;

    // Fixed values set among the batches.
    bool X64OptionBit2 = false;
    bool X64OptionBit1 = true;
    float CoordRoundTol = 0.0001f;
    int32_t GridNumFormat1 = 6;
    int32_t GridNumFormat2 = 10;
    int32_t VersionQueryTimeoutMs = 5000;
    int32_t EngineKindMem1 = 2;
    int32_t EngineKindMem2 = 2;
    float PlotSize1 = 18.75f;
    float PlotSize2 = 18.75f;
    int32_t Plot2DLayout1 = 7;
    int32_t Plot2DLayout2 = 40;
    int32_t Plot2DLayout3 = 45;
    float GroundFileSearch = 500.0f;
    int32_t MatrixMinMB1 = 1024;
    int32_t MatrixMinMB2 = 1024;
    QString NFSpecLetter = QStringLiteral("S");
    double Limit1 = 1e10;
    double Limit2 = 1e10;
};

StartOptions& startOptions();
void resetStartOptions();

#pragma once

#include "outside/QXWf17/qxwf17.h"
#include "platform/outsidelib.h"

#include <QString>

#include <cstdint>

// The program's binding to the outside library "QXWf17.so" (wire connections, wire lengths,
// ground contact, end matching, version). Loaded from the library folder at the first call;
// a missing file raises run-time error 53, a library that cannot be loaded 48, a missing entry
// point 453, each naming the file. Arguments pass by reference as the library takes them.
class QXWf17Lib {
public:
    static inline constexpr const char* kFileName = "QXWf17.so";

    // folder: where the library file sits; "" means the library folder (the program folder).
    explicit QXWf17Lib(const QString& folder = QString());

    QString filePath() const { return m_lib.filePath(); }

    void FORWireCon(const int32_t& nWires, const float& tolerance, const float& factor,
                    float* wireLength, const int32_t* wireSegs, float* wireEnds, int32_t* wireConn,
                    int32_t* wireConnAux, int32_t* wireStatus, const int32_t& belowGround,
                    int32_t& errorCode, const float* wireDia, const int32_t& freeSpace,
                    int32_t& unmatched, const int32_t& autoMatch);
    void FORCalcWLen(const int32_t& nWires, const int32_t& first, const int32_t& last,
                     const float* wireEnds, float* wireLength);
    void FORCkGndConn(const int32_t& wire, const int32_t& nWires, const float& tolerance,
                      const float* wireLength, const int32_t* wireSegs, const float* wireEnds,
                      int32_t& errorCode, const float* wireDia, int32_t* endCodes, int32_t* work,
                      const int32_t& mode);
    void FORCkGndTouching(const float* wireEnds, const float* wireLength, const int32_t* wireSegs,
                          const int32_t* wireConn, const int32_t& nWires, const int32_t& totalSegs,
                          const int32_t& nec4Kind, int32_t& result1, int32_t& result2);
    void FORMakeEndsMatch(const int32_t& nWires, float* wireEnds, const int32_t* wireConn,
                          int32_t& result);
    // versionText: a buffer of versionTextLength bytes.
    void FORPgmInfo(const int32_t& mode, const int32_t& requiredCode, int32_t& accepted,
                    char* versionText, int32_t versionTextLength);
    // Internal impedance of a round conductor, ohms per wavelength of length.
    void FORZint(float& sigmaLambda, float& mu, float& aLambda, float& zr, float& zi);
    // Matrix storage: out-of-core blocks, in-core rows for a block count, ground-table range.
    void FORFblock_sub(const int32_t& engineSegs, const int32_t& inCoreSegs,
                       const int32_t& reserved, int32_t& status, int32_t& blocks, int32_t& lastRows,
                       int32_t& rowsPerBlock, double& blockElements);
    int32_t FORflngOptIRESRVSegs(const int32_t& blocks, const int32_t& engineSegs);
    int32_t FORflngIRNGF(const int32_t& wireSegs, const int32_t& engineSegs);

    // Geometry check of wire w against the later wires (27 arguments as the library takes them).
    void FORGeomCk(const int32_t& w, const int32_t& nWires, const double* ends,
                   const double* radius, const int32_t* wireSegs, const double* length,
                   const double* segLength, const double* dx, const double* dy, const double* dz,
                   const int32_t* wireConn, const double& tolerance, const int32_t& optionC,
                   int32_t* findings, int32_t* junctions, const int32_t& maxFindings,
                   int32_t& count, int32_t& work1, const int32_t& optionA, const int32_t& optionB,
                   int32_t* junctionCounts, const int32_t& firstSeg, int32_t& work2, int32_t& work3,
                   int32_t& work4, const int32_t& engineKind, const int32_t& totalSegs);

private:
    OutsideLib m_lib;
    void* m_geomCk = nullptr;
    void* m_wireCon = nullptr;
    void* m_calcWLen = nullptr;
    void* m_ckGndConn = nullptr;
    void* m_ckGndTouching = nullptr;
    void* m_makeEndsMatch = nullptr;
    void* m_pgmInfo = nullptr;
    void* m_zint = nullptr;
    void* m_fblock = nullptr;
    void* m_optReserved = nullptr;
    void* m_irngf = nullptr;
};

// The program-wide binding.
QXWf17Lib& qxwf17Lib();

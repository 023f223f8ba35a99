/*
 * Forwards each call to the entry point of the same name in QXWf17.so: m_lib.fn finds the function
 * and the method calls it with the addresses of its arguments. Nothing is checked or changed on
 * the way, so array sizes and returned error codes are the caller's concern. The wire tables link
 * the calls: FORWireCon alone takes wireConn writable, while FORCkGndTouching, FORMakeEndsMatch
 * and FORGeomCk read it, so it has to be filled first.
 */
#include "model/qxwf17lib.h"

QXWf17Lib::QXWf17Lib(const QString& folder)
    : m_lib(kFileName, QStringLiteral("outside library"), folder) {}

void QXWf17Lib::FORWireCon(const int32_t& nWires, const float& tolerance, const float& factor,
                           float* wireLength, const int32_t* wireSegs, float* wireEnds,
                           int32_t* wireConn, int32_t* wireConnAux, int32_t* wireStatus,
                           const int32_t& belowGround, int32_t& errorCode, const float* wireDia,
                           const int32_t& freeSpace, int32_t& unmatched, const int32_t& autoMatch) {
    // The :: is needed: inside the method the bare name would mean the member, while decltype must
    // take the library's own declaration. Results such as errorCode and unmatched land directly in
    // the caller's variables, because & of a reference is the address of what it refers to.
    m_lib.fn<decltype(::FORWireCon)>(m_wireCon, "FORWireCon")(
        &nWires, &tolerance, &factor, wireLength, wireSegs, wireEnds, wireConn, wireConnAux,
        wireStatus, &belowGround, &errorCode, wireDia, &freeSpace, &unmatched, &autoMatch);
}

// The lengths follow from the ends as they stand at this moment, so they must be asked for again
// after wireEnds changes.
void QXWf17Lib::FORCalcWLen(const int32_t& nWires, const int32_t& first, const int32_t& last,
                            const float* wireEnds, float* wireLength) {
    m_lib.fn<decltype(::FORCalcWLen)>(m_calcWLen, "FORCalcWLen")(&nWires, &first, &last, wireEnds,
                                                                 wireLength);
}

void QXWf17Lib::FORCkGndConn(const int32_t& wire, const int32_t& nWires, const float& tolerance,
                             const float* wireLength, const int32_t* wireSegs,
                             const float* wireEnds, int32_t& errorCode, const float* wireDia,
                             int32_t* endCodes, int32_t* work, const int32_t& mode) {
    m_lib.fn<decltype(::FORCkGndConn)>(m_ckGndConn, "FORCkGndConn")(
        &wire, &nWires, &tolerance, wireLength, wireSegs, wireEnds, &errorCode, wireDia, endCodes,
        work, &mode);
}

void QXWf17Lib::FORCkGndTouching(const float* wireEnds, const float* wireLength,
                                 const int32_t* wireSegs, const int32_t* wireConn,
                                 const int32_t& nWires, const int32_t& totalSegs,
                                 const int32_t& nec4Kind, int32_t& result1, int32_t& result2) {
    m_lib.fn<decltype(::FORCkGndTouching)>(m_ckGndTouching, "FORCkGndTouching")(
        wireEnds, wireLength, wireSegs, wireConn, &nWires, &totalSegs, &nec4Kind, &result1,
        &result2);
}

// wireEnds is writable but no length array is passed, so lengths worked out earlier do not follow
// an end that is moved here; FORCalcWLen renews them.
void QXWf17Lib::FORMakeEndsMatch(const int32_t& nWires, float* wireEnds, const int32_t* wireConn,
                                 int32_t& result) {
    m_lib.fn<decltype(::FORMakeEndsMatch)>(m_makeEndsMatch, "FORMakeEndsMatch")(&nWires, wireEnds,
                                                                                wireConn, &result);
}

void QXWf17Lib::FORPgmInfo(const int32_t& mode, const int32_t& requiredCode, int32_t& accepted,
                           char* versionText, int32_t versionTextLength) {
    // versionTextLength alone goes by value. It must not exceed the real size of versionText, as
    // nothing else tells the library where the buffer ends.
    m_lib.fn<decltype(::FORPgmInfo)>(m_pgmInfo, "FORPgmInfo")(&mode, &requiredCode, &accepted,
                                                              versionText, versionTextLength);
}

void QXWf17Lib::FORGeomCk(const int32_t& w, const int32_t& nWires, const double* ends,
                          const double* radius, const int32_t* wireSegs, const double* length,
                          const double* segLength, const double* dx, const double* dy,
                          const double* dz, const int32_t* wireConn, const double& tolerance,
                          const int32_t& optionC, int32_t* findings, int32_t* junctions,
                          const int32_t& maxFindings, int32_t& count, int32_t& work1,
                          const int32_t& optionA, const int32_t& optionB, int32_t* junctionCounts,
                          const int32_t& firstSeg, int32_t& work2, int32_t& work3, int32_t& work4,
                          const int32_t& engineKind, const int32_t& totalSegs) {
    // Geometry is double here but float in FORWireCon and the ground checks, so the caller needs
    // separate arrays. Neighbours such as optionA and optionB share a type: swapping them still
    // compiles, so keep the order exactly.
    m_lib.fn<decltype(::FORGeomCk)>(m_geomCk, "FORGeomCk")(
        &w, &nWires, ends, radius, wireSegs, length, segLength, dx, dy, dz, wireConn, &tolerance,
        &optionC, findings, junctions, &maxFindings, &count, &work1, &optionA, &optionB,
        junctionCounts, &firstSeg, &work2, &work3, &work4, &engineKind, &totalSegs);
}

// The inputs are non-const references too, so each needs a float variable; a literal does not
// compile.
void QXWf17Lib::FORZint(float& sigmaLambda, float& mu, float& aLambda, float& zr, float& zi) {
    m_lib.fn<decltype(::FORZint)>(m_zint, "FORZint")(&sigmaLambda, &mu, &aLambda, &zr, &zi);
}

void QXWf17Lib::FORFblock_sub(const int32_t& engineSegs, const int32_t& inCoreSegs,
                              const int32_t& reserved, int32_t& status, int32_t& blocks,
                              int32_t& lastRows, int32_t& rowsPerBlock, double& blockElements) {
    m_lib.fn<decltype(::FORFblock_sub)>(m_fblock, "FORFblock_sub")(
        &engineSegs, &inCoreSegs, &reserved, &status, &blocks, &lastRows, &rowsPerBlock,
        &blockElements);
}

int32_t QXWf17Lib::FORflngOptIRESRVSegs(const int32_t& blocks, const int32_t& engineSegs) {
    // Takes a block count, such as the one FORFblock_sub gives back in blocks.
    return m_lib.fn<decltype(::FORflngOptIRESRVSegs)>(m_optReserved, "FORflngOptIRESRVSegs")(
        &blocks, &engineSegs);
}

int32_t QXWf17Lib::FORflngIRNGF(const int32_t& wireSegs, const int32_t& engineSegs) {
    return m_lib.fn<decltype(::FORflngIRNGF)>(m_irngf, "FORflngIRNGF")(&wireSegs, &engineSegs);
}

QXWf17Lib& qxwf17Lib() {
    // Built at the first call and kept until the program ends.
    static QXWf17Lib lib;
    return lib;
}

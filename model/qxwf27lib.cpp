/*
 * Passes far-field, ground-wave and version queries to QXWf27.so and gathers the library's
 * separate scalar results into one array per call. The index in the array is the result's place in
 * the argument list, so callers depend on that order.
 */
#include "model/qxwf27lib.h"

QXWf27Lib::QXWf27Lib(const QString& folder)
    : m_lib(kFileName, QStringLiteral("outside library"), folder) {}

void QXWf27Lib::FORPgmInfo(const int32_t& mode, const int32_t& requiredCode, int32_t& accepted,
                           char* versionText, int32_t versionTextLength) {
    m_lib.fn<decltype(::FORPgmInfo)>(m_pgmInfo, "FORPgmInfo")(&mode, &requiredCode, &accepted,
                                                              versionText, versionTextLength);
}

void QXWf27Lib::FORQXCalc4Derived(float thetaMag, float phiMag, float thetaPhase, float phiPhase,
                                  float inputPower, std::array<float, 10>& r) {
    m_lib.fn<decltype(::FORQXCalc4Derived)>(m_calc4Derived, "FORQXCalc4Derived")(
        &thetaMag, &phiMag, &thetaPhase, &phiPhase, &inputPower, &r[0], &r[1], &r[2], &r[3], &r[4],
        &r[5], &r[6], &r[7], &r[8], &r[9]);
}

void QXWf27Lib::FORFldConv1(float thetaDb, float phiDb, float thetaPhase, float phiPhase,
                            float inputPower, std::array<float, 15>& r) {
    // The library writes the sense as an integer, which cannot go straight into a float element;
    // it lands here first and becomes r[14] after the call.
    int32_t sense = 0;
    m_lib.fn<decltype(::FORFldConv1)>(m_fldConv1, "FORFldConv1")(
        &thetaDb, &phiDb, &thetaPhase, &phiPhase, &inputPower, &r[0], &r[1], &r[2], &r[3], &r[4],
        &r[5], &r[6], &r[7], &r[8], &r[9], &r[10], &r[11], &r[12], &r[13], &sense);
    r[14] = static_cast<float>(sense);
}

// The inputs are by-value copies, so the library gets addresses that are good only during the
// call.
void QXWf27Lib::FORVHTdBi(float thetaMag, float phiMag, float radialMag, float inputPower,
                          float distance, int32_t mode, std::array<float, 3>& r) {
    m_lib.fn<decltype(::FORVHTdBi)>(m_vhtDbi, "FORVHTdBi")(
        &thetaMag, &phiMag, &radialMag, &inputPower, &distance, &mode, &r[0], &r[1], &r[2]);
}

QXWf27Lib& qxwf27Lib() {
    static QXWf27Lib lib;
    return lib;
}

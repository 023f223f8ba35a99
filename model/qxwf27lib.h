#pragma once

#include "outside/QXWf27/qxwf27.h"
#include "platform/outsidelib.h"

#include <QString>

#include <array>
#include <cstdint>

// The program's binding to the outside library "QXWf27.so", loaded from the library folder at
// the first call; a missing file raises run-time error 53, a library that cannot be loaded 48, a
// missing entry point 453, each naming the file.
class QXWf27Lib {
public:
    static inline constexpr const char* kFileName = "QXWf27.so";

    // folder: where the library file sits; "" means the library folder (the program folder).
    explicit QXWf27Lib(const QString& folder = QString());

    QString filePath() const { return m_lib.filePath(); }

    // versionText: a buffer of versionTextLength bytes.
    void FORPgmInfo(const int32_t& mode, const int32_t& requiredCode, int32_t& accepted,
                    char* versionText, int32_t versionTextLength);
    // Derived values of one far-field point (see the library's header for what each result is).
    void FORQXCalc4Derived(float thetaMag, float phiMag, float thetaPhase, float phiPhase,
                           float inputPower, std::array<float, 10>& results);
    // Derived values of one recalled pattern point from its gains, phases and the power: the
    // fifteen results in the library's argument order (the sense as a number).
    void FORFldConv1(float thetaDb, float phiDb, float thetaPhase, float phiPhase, float inputPower,
                     std::array<float, 15>& results);
    // Vertical, horizontal and total gain of one ground-wave point, in that order.
    void FORVHTdBi(float thetaMag, float phiMag, float radialMag, float inputPower, float distance,
                   int32_t mode, std::array<float, 3>& results);

private:
    OutsideLib m_lib;
    void* m_pgmInfo = nullptr;
    void* m_calc4Derived = nullptr;
    void* m_vhtDbi = nullptr;
    void* m_fldConv1 = nullptr;
};

// The program-wide binding.
QXWf27Lib& qxwf27Lib();

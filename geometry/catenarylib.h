#pragma once

#include "numlib/catenary/catenary.h"
#include "platform/outsidelib.h"

#include <QString>

#include <cstdint>

// The program's binding to the catenary library "Catenary.so". The library is loaded by file name
// at the first call and each entry point is looked up by name at its own first call, never at
// program start. A missing library raises VBError 48 and a missing entry point VBError 453, each
// with a sentence naming the file. Arguments pass by reference as the library takes them.
class CatenaryLib {
public:
    static inline constexpr const char* kFileName = "Catenary.so";

    // folder: where the library file sits; empty means the library folder (the program folder,
    // platform/outsidelib.h).
    explicit CatenaryLib(const QString& folder = QString());

    // Full path of the library file this binding loads.
    QString filePath() const;

    int32_t FORCalcCat(const double& X1, const double& X2, const double& Y1, const double& Y2,
                       const double& P1, const double& P2, const int32_t& shapeCase, double& tol,
                       int32_t& maxIter, int32_t& maxTries, double& a, double& x0, double& c,
                       int32_t& iter, int32_t& tries, double& res1, double& res2);
    int32_t FORCalcOptu(const double& tol, const int32_t& maxIter, const double& aStart, double& a,
                        const double& x0, double& c, const double& X1, const double& X2,
                        const double& Y1, const double& Y2, const double& P1, const double& P2,
                        const int32_t& shapeCase, int32_t& iter, double& res);
    int32_t FORCatMaxSag(const double& X1, const double& X2, const double& Y1, const double& Y2,
                         double& tol, int32_t& maxIter, const double& a, const double& x0,
                         const double& c, double& sag, double& x, double& y, int32_t& iter);
    double FORCatLength(const double& X1, const double& X2, const double& a, const double& x0);
    double FORCatX2(const double& X1, const double& L, const double& a, const double& x0);

private:
    OutsideLib m_lib;
    void* m_calcCat = nullptr;
    void* m_calcOptu = nullptr;
    void* m_maxSag = nullptr;
    void* m_length = nullptr;
    void* m_x2 = nullptr;
};

// The program-wide binding, on the library in the program folder.
CatenaryLib& catenaryLib();

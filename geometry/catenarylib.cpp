/*
 * Forwards catenary calculations to a shared library through pointers looked up on demand. A
 * wrapper passes its own cached slot to the loader, casts the entry it gets to the type of the C
 * declaration and calls it with the address of each argument, so results land directly in the
 * caller's variables.
 */
#include "geometry/catenarylib.h"

#include "common/vberror.h"

// A missing file keeps the run-time error 48 of a library that cannot be loaded.
CatenaryLib::CatenaryLib(const QString& folder)
    : m_lib(kFileName, QStringLiteral("catenary library"), folder, vberr::DllLoad) {}

QString CatenaryLib::filePath() const {
    return m_lib.filePath();
}

int32_t CatenaryLib::FORCalcCat(const double& X1, const double& X2, const double& Y1,
                                const double& Y2, const double& P1, const double& P2,
                                const int32_t& shapeCase, double& tol, int32_t& maxIter,
                                int32_t& maxTries, double& a, double& x0, double& c, int32_t& iter,
                                int32_t& tries, double& res1, double& res2) {
    // The leading :: makes decltype take the library header's declaration instead of this member
    // of the same name.
    auto fn = reinterpret_cast<decltype(&::FORCalcCat)>(m_lib.entry(m_calcCat, "FORCalcCat"));
    // The pointers must keep the declared order: neighbouring doubles that trade places still
    // compile and give a wrong curve.
    return fn(&X1, &X2, &Y1, &Y2, &P1, &P2, &shapeCase, &tol, &maxIter, &maxTries, &a, &x0, &c,
              &iter, &tries, &res1, &res2);
}

// Here x0 is an input held fixed, whereas FORCalcCat can write both a and x0.
int32_t CatenaryLib::FORCalcOptu(const double& tol, const int32_t& maxIter, const double& aStart,
                                 double& a, const double& x0, double& c, const double& X1,
                                 const double& X2, const double& Y1, const double& Y2,
                                 const double& P1, const double& P2, const int32_t& shapeCase,
                                 int32_t& iter, double& res) {
    auto fn = reinterpret_cast<decltype(&::FORCalcOptu)>(m_lib.entry(m_calcOptu, "FORCalcOptu"));
    return fn(&tol, &maxIter, &aStart, &a, &x0, &c, &X1, &X2, &Y1, &Y2, &P1, &P2, &shapeCase, &iter,
              &res);
}

// tol and maxIter are non-const references, so callers need variables of their own; a literal does
// not bind.
int32_t CatenaryLib::FORCatMaxSag(const double& X1, const double& X2, const double& Y1,
                                  const double& Y2, double& tol, int32_t& maxIter, const double& a,
                                  const double& x0, const double& c, double& sag, double& x,
                                  double& y, int32_t& iter) {
    auto fn = reinterpret_cast<decltype(&::FORCatMaxSag)>(m_lib.entry(m_maxSag, "FORCatMaxSag"));
    return fn(&X1, &X2, &Y1, &Y2, &tol, &maxIter, &a, &x0, &c, &sag, &x, &y, &iter);
}

double CatenaryLib::FORCatLength(const double& X1, const double& X2, const double& a,
                                 const double& x0) {
    auto fn = reinterpret_cast<decltype(&::FORCatLength)>(m_lib.entry(m_length, "FORCatLength"));
    return fn(&X1, &X2, &a, &x0);
}

double CatenaryLib::FORCatX2(const double& X1, const double& L, const double& a, const double& x0) {
    auto fn = reinterpret_cast<decltype(&::FORCatX2)>(m_lib.entry(m_x2, "FORCatX2"));
    return fn(&X1, &L, &a, &x0);
}

// Built at the first call with the default folder; all callers share its cached entry pointers.
CatenaryLib& catenaryLib() {
    // Bound once and kept for the rest of the run, as declared imports are.
    static CatenaryLib lib;
    return lib;
}

#include "geometry/catenarylib.h"

#include "common/vberror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dlfcn.h>

CatenaryLib::CatenaryLib(const QString& folder) : m_folder(folder) {}

CatenaryLib::~CatenaryLib() {
    if (m_handle) {
        dlclose(m_handle);
    }
}

QString CatenaryLib::filePath() const {
    const QString folder = m_folder.isEmpty() ? QCoreApplication::applicationDirPath() : m_folder;
    return QDir(folder).filePath(QLatin1StringView(kFileName));
}

void* CatenaryLib::entry(void*& slot, const char* name) {
    if (slot) {
        return slot;
    }
    const QString path = filePath();
    if (!m_handle) {
        // The full path keeps the loader from searching anywhere but the given folder.
        m_handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = dlerror();
            raiseError(vberr::DllLoad,
                       QStringLiteral("The catenary library \"%1\" could not be loaded (%2).")
                           .arg(path, QString::fromLocal8Bit(why ? why : "unknown reason")),
                       QStringLiteral("CatenaryLib"));
        }
    }
    dlerror();
    void* found = dlsym(m_handle, name);
    if (!found) {
        raiseError(
            vberr::DllEntryPoint,
            QStringLiteral("The entry point %1 was not found in the catenary library \"%2\".")
                .arg(QLatin1StringView(name), path),
            QStringLiteral("CatenaryLib"));
    }
    slot = found;
    return found;
}

int32_t CatenaryLib::FORCalcCat(const double& X1, const double& X2, const double& Y1,
                                const double& Y2, const double& P1, const double& P2,
                                const int32_t& shapeCase, double& tol, int32_t& maxIter,
                                int32_t& maxTries, double& a, double& x0, double& c, int32_t& iter,
                                int32_t& tries, double& res1, double& res2) {
    auto fn = reinterpret_cast<decltype(&::FORCalcCat)>(entry(m_calcCat, "FORCalcCat"));
    return fn(&X1, &X2, &Y1, &Y2, &P1, &P2, &shapeCase, &tol, &maxIter, &maxTries, &a, &x0, &c,
              &iter, &tries, &res1, &res2);
}

int32_t CatenaryLib::FORCalcOptu(const double& tol, const int32_t& maxIter, const double& aStart,
                                 double& a, const double& x0, double& c, const double& X1,
                                 const double& X2, const double& Y1, const double& Y2,
                                 const double& P1, const double& P2, const int32_t& shapeCase,
                                 int32_t& iter, double& res) {
    auto fn = reinterpret_cast<decltype(&::FORCalcOptu)>(entry(m_calcOptu, "FORCalcOptu"));
    return fn(&tol, &maxIter, &aStart, &a, &x0, &c, &X1, &X2, &Y1, &Y2, &P1, &P2, &shapeCase, &iter,
              &res);
}

int32_t CatenaryLib::FORCatMaxSag(const double& X1, const double& X2, const double& Y1,
                                  const double& Y2, double& tol, int32_t& maxIter, const double& a,
                                  const double& x0, const double& c, double& sag, double& x,
                                  double& y, int32_t& iter) {
    auto fn = reinterpret_cast<decltype(&::FORCatMaxSag)>(entry(m_maxSag, "FORCatMaxSag"));
    return fn(&X1, &X2, &Y1, &Y2, &tol, &maxIter, &a, &x0, &c, &sag, &x, &y, &iter);
}

double CatenaryLib::FORCatLength(const double& X1, const double& X2, const double& a,
                                 const double& x0) {
    auto fn = reinterpret_cast<decltype(&::FORCatLength)>(entry(m_length, "FORCatLength"));
    return fn(&X1, &X2, &a, &x0);
}

double CatenaryLib::FORCatX2(const double& X1, const double& L, const double& a, const double& x0) {
    auto fn = reinterpret_cast<decltype(&::FORCatX2)>(entry(m_x2, "FORCatX2"));
    return fn(&X1, &L, &a, &x0);
}

CatenaryLib& catenaryLib() {
    // Bound once and kept for the rest of the run, as declared imports are.
    static CatenaryLib lib;
    return lib;
}

#include "calc/sweepahead.h"

#include "calc/calcengines.h"
#include "calc/memoryplan.h"
#include "calc/rundriver.h"
#include "common/enginecaps.h"
#include "common/filehelpers.h"
#include "common/ownfiles.h"
#include "common/programend.h"
#include "common/startvalues.h"
#include "common/tarvoini.h"
#include "model/descops.h"
#include "model/description.h"
#include "model/runchecks.h"
#include "nec/necdeckwriter.h"
#include "state/calcstate.h"
#include "state/plotstate.h"
#include "state/resultstate.h"
#include "state/sdcstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

QString g_runFolder;
int32_t g_engineOverride = 0;

// What an engine and its nec2c need besides the matrix (MB).
constexpr double kEngineBaseMB = 75.0;

template <typename T>
void blank(VArray<T, 1>& a) {
    if (a.isAllocated()) {
        for (int i = a.LBound(1); i <= a.UBound(1); ++i) {
            a(i) = T{};
        }
    }
}

}  // namespace

void setSweepEngineCountOverride(int32_t engines) {
    g_engineOverride = engines;
}

int32_t SweepEngineCount(int32_t steps) {
    if (g_engineOverride > 0 && CEHasCapability(capOwnNEC2)) {
        return std::clamp(g_engineOverride, 1, std::max(steps, 1));
    }
    if (steps < 2 || !CEHasCapability(capOwnNEC2) || CEHasCapability(capExternal) ||
        runDriverState().OutOfCore) {
        return 1;
    }
    const int32_t cores = std::max(1, QThread::idealThreadCount());
    const auto [availPhys, totalPhys, availVirt] = engineMemory();
    // The share the memory planning calls comfortable for one engine, spread over all of them.
    const double comfortable =
        std::min({double(totalPhys) - 2048.0, 0.5 * double(totalPhys), 0.75 * double(availPhys)});
    const double s = CountCalcSegments();
    const double perEngine = s * (s / 1048576.0) * kSolverComplexBytes + kEngineBaseMB;
    const double byMemory = comfortable > 0 ? std::floor(comfortable / perEngine) : 1.0;
    const int32_t n = static_cast<int32_t>(std::clamp(byMemory, 1.0, double(cores)));
    return std::clamp(n, 1, steps);
}

QByteArray comparableInput(const CalcInputData& data) {
    CalcInputData d = data;
    d.ProgressChannel = NoChannelFd;
    d.DataChannel = NoChannelFd;
    d.AbortReadHandle = NoChannelFd;
    d.RunCheck[3] = 0;
    // What a successful engine writes afresh; the input carries whatever the step before left
    // in it. (A failed step's results are not used.)
    blank(d.SegmentCurrents);
    blank(d.SourceResults);
    if (d.Settings.PatternRequest == 1 && d.Settings.Run3D) {
        d.Settings.AvgGain = 0;
    }
    if (d.Settings.PatternRequest == 2) {
        d.Settings.NFMaxField = 0;
        d.Settings.NFMaxPoint = 0;
    }
    d.Settings.EngineStatus = 0;
    d.Settings.EngineVersionText = QString();
    QByteArray bytes;
    QString error;
    if (!encodeCalcInput(d, bytes, error)) {
        return {};
    }
    return bytes;
}

struct SweepStateSnapshot::Saved {
    Description desc;
    CalcState calc;
    ChangeState change;
    CalcResults results;
    RunDriverState driver;
    RunCopyState runCopy;
    NecDeckState deck;
    PlotState plot;
    SDCState sdc;
};

SweepStateSnapshot::SweepStateSnapshot()
    : m_saved(new Saved{curDesc(), calcState(), changeState(), calcResults(), runDriverState(),
                        saveRunCopy(), necDeckState(), plotState(), sdcState()}) {}

SweepStateSnapshot::~SweepStateSnapshot() = default;

void SweepStateSnapshot::restore() {
    Saved& s = *m_saved;
    curDesc() = std::move(s.desc);
    calcState() = std::move(s.calc);
    changeState() = std::move(s.change);
    calcResults() = std::move(s.results);
    runDriverState() = std::move(s.driver);
    restoreRunCopy(std::move(s.runCopy));
    necDeckState() = std::move(s.deck);
    plotState() = std::move(s.plot);
    sdcState() = std::move(s.sdc);
}

QString sweepSlotFolder(int32_t slot) {
    return startValues().engineWorkFolder + QStringLiteral("Step engine ") + QString::number(slot) +
           QLatin1Char('/');
}

void removeSweepSlotFolders(int32_t count, const QStringList& leave) {
    // Kept for inspection when the user asked for the exchange files.
    const VVariant keep =
        GetSpecialOption(QStringLiteral("SaveQXCalcIO"), VVariant(QString()), 6, 0);
    if (keep.toText().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return;
    }
    (void)count;
    // The program made these folders; an engine ended by force leaves its solver folder, whose
    // files it put on the record before it made them. Slots beyond this sweep's engines may be
    // left from a session that ended abruptly.
    const QDir work(startValues().engineWorkFolder);
    for (const QString& slot :
         work.entryList({QStringLiteral("Step engine *")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!leave.contains(startValues().engineWorkFolder + slot + QLatin1Char('/'))) {
            RemoveClaimedFolder(OwnRoad::EngineFolders, work.absoluteFilePath(slot));
        }
    }
}

bool makeSweepSlotFolder(const QString& folder) {
    // On the record before it is made, so that a kill before its mark leaves nothing unknown.
    const QFileInfo there(folder);
    if (!there.exists() && !there.isSymLink()) {
        ClaimOwnFile(folder);
    }
    if (MakeOwnFolder(folder)) {
        return true;
    }
    // Left unmarked by a kill: it goes and is made anew. A folder of anyone else's (or a link to
    // one) is not used: an engine killed in it would leave its files among his.
    return RemoveClaimedFolder(OwnRoad::EngineFolders, folder) && ClaimOwnFile(folder) &&
           MakeOwnFolder(folder);
}

void removeLeftEngineFolders(const QString& workFolder) {
    const QDir work(workFolder);
    const QStringList slotNames =
        work.entryList({QStringLiteral("Step engine *")}, QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList folders{work.absolutePath()};
    for (const QString& slot : slotNames) {
        folders << work.absoluteFilePath(slot);
    }
    bool held = false;
    for (const QString& folder : folders) {
        // An engine holds a lock on its solver folder for as long as it lives.
        for (const QString& name : QDir(folder).entryList({QStringLiteral("QXCalc-nec2c-*")},
                                                          QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = folder + QLatin1Char('/') + name;
            const int fd = ::open(QFile::encodeName(path).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                RemoveClaimedFolder(OwnRoad::EngineFolders, path);
            } else {
                held = true;
            }
            ::close(fd);
        }
    }
    if (!held) {
        for (const QString& slot : slotNames) {
            RemoveClaimedFolder(OwnRoad::EngineFolders, work.absoluteFilePath(slot));
        }
    }
}

QString engineRunFolder() {
    return g_runFolder.isEmpty() ? startValues().engineWorkFolder : g_runFolder;
}

void setEngineRunFolder(const QString& folder) {
    g_runFolder = folder;
}

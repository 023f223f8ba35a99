// The work a long frequency sweep puts on the record of the program's files, without the engines:
// each step claims its engine's three exchange files in a folder of its own, takes what the engine
// wrote onto the record, records its pattern file in the user's folder and, a few steps later, its
// folder goes again, as the step engines run ahead of the program. Prints the milliseconds a step
// took in each stretch of steps: when a change costs the same whatever the record holds, the
// stretches take the same time, however long the sweep. Not a test: run it by hand,
//   bench_ownrecord [steps (default 600)] [stretch (default 50)] [steps kept ahead (default 260)]

#include "common/ownfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <deque>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const int stretch = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    const int ahead = argc > 3 ? std::max(0, std::atoi(argv[3])) : 260;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/sweep"));
    setOwnFileRecord(root + QStringLiteral("/OwnFiles.lst"));
    std::deque<QString> folders;
    QElapsedTimer all;
    all.start();
    QElapsedTimer t;
    t.start();
    double first = 0;
    double last = 0;
    std::printf("steps  ms a step (record of %d steps ahead)\n", ahead);
    for (int step = 1; step <= steps; ++step) {
        const QString folder = root + QStringLiteral("/Step engine %1").arg(step);
        MakeOwnFolder(folder);
        folders.push_back(folder);
        const QStringList exchange = {folder + QStringLiteral("/QXCalcIN.dat"),
                                      folder + QStringLiteral("/QXCalcOT.dat"),
                                      folder + QStringLiteral("/QXCalcMS.dat")};
        for (const QString& path : exchange) {
            RemoveOwnFile(OwnRoad::EngineExchange, path);
            ClaimOwnFile(path);
        }
        for (const QString& path : exchange) {
            writeFile(path, QByteArray::number(step));
        }
        for (const QString& path : exchange.mid(1)) {
            ForgetOwnFile(path);
            RecordOwnFile(path);
        }
        const QString pattern = root + QStringLiteral("/sweep/pp.P%1").arg(step);
        writeFile(pattern, QByteArray::number(step));
        RecordOwnFile(pattern);
        IsOwnFile(pattern);
        while (static_cast<int>(folders.size()) > ahead) {
            RemoveOwnFolder(OwnRoad::EngineFolders, folders.front());
            folders.pop_front();
        }
        if (step % stretch == 0) {
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6 / stretch;
            std::printf("%5d  %8.3f\n", step, ms);
            std::fflush(stdout);
            if (first == 0) {
                first = ms;
            }
            last = ms;
            t.restart();
        }
    }
    std::printf("all %d steps: %.1f s; last stretch / first: %.2f\n", steps,
                static_cast<double>(all.nsecsElapsed()) / 1e9, first > 0 ? last / first : 0.0);
    setOwnFileRecord(QString());
    return 0;
}

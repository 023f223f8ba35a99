#include "engine/enginerun.h"

#include "calc/calcengines.h"
#include "calc/processrunner.h"
#include "common/binaryio.h"
#include "common/filehelpers.h"
#include "common/filewrite.h"
#include "common/ownfiles.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kRms = 1.414214;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr char kVersionText[] = "7.0.0";

volatile std::sig_atomic_t g_terminate = 0;

void onTerminate(int) {
    g_terminate = 1;
}

void say(const QString& text) {
    const QByteArray b = ("QXCalc: " + text + "\n").toUtf8();
    (void)!::write(2, b.constData(), static_cast<size_t>(b.size()));
}

// The engine removes, replaces or writes into only what it made itself in this run: the program
// clears the names of its files before it starts a run, and a file of anyone else's found under
// one stays as it is. Plain system calls: the engine's few files need none of the library's
// file machinery, whose first use costs a start-up it would pay at every run.

struct Made {
    dev_t dev;
    ino_t ino;
};
std::vector<Made> g_made;

bool sameEntry(const struct stat& st, dev_t dev, ino_t ino) {
    return st.st_dev == dev && st.st_ino == ino;
}

// What is at name is a file this run made, or the request it was handed (handed, when given):
// a regular file, no link, its owner may write it.
bool mayReplace(const char* name, const struct stat* handed) {
    struct stat st {};
    if (::lstat(name, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
        return false;
    }
    if (handed != nullptr && sameEntry(st, handed->st_dev, handed->st_ino)) {
        return true;
    }
    return std::any_of(g_made.begin(), g_made.end(),
                       [&](const Made& m) { return sameEntry(st, m.dev, m.ino); });
}

void remember(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        g_made.push_back({st.st_dev, st.st_ino});
    }
}

// The reason for a stopped run goes where the program looks for it after the run: a file this
// run makes, never one that was there.
void tellProgram(const QString& text) {
    static int fd = -1;
    if (fd < 0) {
        fd = ::open(EngineMessageFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0644);
        if (fd < 0) {
            say(QStringLiteral("%1 is there already and not this run's: the reason is told here "
                               "only")
                    .arg(QString::fromLatin1(EngineMessageFileName)));
            return;
        }
        remember(fd);
    }
    const QByteArray line = text.toUtf8() + '\n';
    (void)!::write(fd, line.constData(), static_cast<size_t>(line.size()));
    RecordOwnFile(QString::fromLatin1(EngineMessageFileName));
}

// The progress and data channels; a channel that is gone is simply not written.
class Channels {
public:
    Channels(int progress, int data) : m_progress(progress), m_data(data) {}
    void stage(int code) { line(m_progress, QByteArray::number(code)); }
    void percent(int pct) {
        if (pct != m_lastPct) {
            m_lastPct = pct;
            line(m_progress, QByteArray::number(pct));
        }
    }
    void data(const QByteArray& text) { line(m_data, text); }

private:
    static void line(int& fd, const QByteArray& text) {
        if (fd < 0) {
            return;
        }
        const QByteArray b = text + '\n';
        qsizetype done = 0;
        while (done < b.size()) {
            const ssize_t n =
                ::write(fd, b.constData() + done, static_cast<size_t>(b.size() - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                fd = -1;  // the program has gone: carry on without the channel
                return;
            }
            done += n;
        }
    }
    int m_progress;
    int m_data;
    int m_lastPct = -1;
};

// Watches the abort pipe for the stop request without blocking.
class StopWatch {
public:
    explicit StopWatch(int fd) : m_fd(fd) {}
    // Waits up to ms for something on the pipe (or on `other`, when given, which then ends the
    // wait too); true once the stop request has arrived.
    bool stopped(int ms, int other = -1) {
        if (m_stop || g_terminate) {
            return true;
        }
        pollfd p[2] = {{m_fd, POLLIN, 0}, {other, POLLIN, 0}};
        if (m_fd < 0 && other < 0) {
            if (ms > 0) {
                ::usleep(static_cast<useconds_t>(ms) * 1000);
            }
            return g_terminate != 0;
        }
        const int r = ::poll(p, 2, ms);
        if (r > 0 && (p[0].revents & POLLNVAL) != 0) {
            m_fd = -1;  // no pipe was handed over: nothing to watch
            return g_terminate != 0;
        }
        if (r > 0 && m_fd >= 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            unsigned char b[64];
            const ssize_t n = ::read(m_fd, b, sizeof b);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                return m_stop || g_terminate != 0;
            }
            if (n <= 0) {
                // Only the program holds the write end, and it keeps it until the run is over:
                // the end of the pipe means the program is gone (killed, crashed) and nobody
                // waits for the results.
                m_fd = -1;
                m_stop = true;
                say(QStringLiteral("the program is gone; the run stops"));
            } else {
                for (ssize_t i = 0; i < n; ++i) {
                    m_word[m_have++] = b[i];
                    if (m_have == 4) {
                        m_have = 0;
                        const uint32_t v = uint32_t(m_word[0]) | uint32_t(m_word[1]) << 8 |
                                           uint32_t(m_word[2]) << 16 | uint32_t(m_word[3]) << 24;
                        if (static_cast<int32_t>(v) == StopRequest) {
                            m_stop = true;
                        }
                    }
                }
            }
        }
        return m_stop || g_terminate != 0;
    }

private:
    int m_fd;
    bool m_stop = false;
    unsigned char m_word[4] = {};
    int m_have = 0;
};

// handed, when given, receives what the file read is.
QByteArray readWholeFile(const char* path, bool& ok, struct stat* handed = nullptr) {
    QByteArray bytes;
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        if (fd >= 0) {
            ::close(fd);
        }
        return bytes;
    }
    if (handed != nullptr) {
        *handed = st;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return ok ? bytes : QByteArray();
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += n;
    }
    return done == bytes.size();
}

// A new file, never one that is there nor one a symbolic link by the name leads to.
bool writeWholeFile(const char* path, const QByteArray& bytes) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    remember(fd);
    const bool written = writeAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

// Every output is whole before it carries its name: written beside it under a name of its own,
// then moved there. It takes the place only of a file this run made or of the request it was
// handed (handed); anything else under the name stays, and the output is not written.
bool replaceFile(const char* name, const QByteArray& bytes, const struct stat* handed = nullptr) {
    // Made as a save makes its copy: claimed on the program's record before it is made, so that
    // what a kill before the rename leaves is the program's to take away.
    QString partName;
    const int fd = CreateHeldCopy(QFileInfo(QFile::decodeName(name)), 0644, partName);
    if (fd < 0) {
        return false;
    }
    const std::string part = QFile::encodeName(partName).toStdString();
    // The part's name is free again once the part is gone, renamed or not.
    const auto release = qScopeGuard([&partName] { ForgetOwnFile(partName); });
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(part.c_str());
        return false;
    }
    bool placed = false;
    struct stat st {};
    if (::lstat(name, &st) != 0) {
        // Not over anything that came meanwhile; a file system that cannot refuse a rename
        // still refuses a link.
        placed = ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, name, RENAME_NOREPLACE) == 0;
        if (!placed && errno == EINVAL && ::link(part.c_str(), name) == 0) {
            ::unlink(part.c_str());
            placed = true;
        }
    } else if (mayReplace(name, handed)) {
        placed = ::rename(part.c_str(), name) == 0;
    } else {
        say(QStringLiteral("%1 is there and not this run's: it is left as it is")
                .arg(QString::fromLatin1(name)));
    }
    if (!placed) {
        ::unlink(part.c_str());
        return false;
    }
    if (::lstat(name, &st) == 0) {
        g_made.push_back({st.st_dev, st.st_ino});
    }
    // On the program's record: the program may be gone before it reads the file.
    RecordOwnFile(QFile::decodeName(name));
    return true;
}

// Removes a solver folder an engine made: the files on the program's record (put there before
// they were made) and the mark, or a folder a kill left before it was marked. Anything else keeps
// the folder.
void removeFolder(const char* path) {
    RemoveClaimedFolder(OwnRoad::EngineSolverFiles, QFile::decodeName(path));
}

int64_t availableMemoryBytes() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    int64_t kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit) {
        if (key == "MemAvailable:") {
            return kb * 1024;
        }
    }
    return 0;
}

// Segments whose full complex-double matrix fits in three quarters of the free memory.
int32_t segmentsThatFit() {
    const double bytes = 0.75 * static_cast<double>(availableMemoryBytes());
    const double n = std::floor(std::sqrt(bytes / 16.0));
    return n > 2.0e9 ? 2000000000 : static_cast<int32_t>(n);
}

bool writeOutput(const CalcOutputData& out) {
    QByteArray bytes;
    QString error;
    if (!encodeCalcOutput(out, bytes, error)) {
        say(QStringLiteral("the output does not encode: ") + error);
        return false;
    }
    if (!replaceFile(CalcOutputFileName, bytes)) {
        // Told where the program looks when it finds no output: a full disk is the reason the
        // user can act on.
        struct statvfs room {};
        char here[4096] = {};
        if (::statvfs(".", &room) == 0 &&
            static_cast<double>(::geteuid() == 0 ? room.f_bfree : room.f_bavail) *
                    static_cast<double>(room.f_frsize) <
                static_cast<double>(bytes.size()) &&
            ::getcwd(here, sizeof here) != nullptr) {
            tellProgram(QStringLiteral("the disk of %1 is full: the results could not be written")
                            .arg(QString::fromLocal8Bit(here)));
        }
        say(QStringLiteral("cannot write ") + QString::fromLatin1(CalcOutputFileName));
        return false;
    }
    return true;
}

int versionQuery(const EngineOptions& o) {
    BinaryWriter w;
    const QString text = QString::fromLatin1(kVersionText) + QStringLiteral("/1/");
    w.putFixedText(text, 12);
    const int32_t code = o.doublePrecision ? 16012 : 6012;
    w.putInt32(code);  // oldest program code accepted
    w.putInt32(code);  // the engine's compatibility code
    const int64_t availMB = availableMemoryBytes() / (1024 * 1024);
    const int32_t mb = static_cast<int32_t>(std::min<int64_t>(availMB, INT32_MAX));
    w.putInt32(mb);
    w.putInt32(mb);
    w.putInt32(0);
    return replaceFile(EngineQueryFileName, w.bytes()) ? 0 : 1;
}

int matrixProbe() {
    bool ok = false;
    struct stat request {};
    const QByteArray bytes = readWholeFile(EngineQueryFileName, ok, &request);
    if (!ok || bytes.size() < 96) {
        say(QStringLiteral("the matrix probe request is missing or short"));
        return 1;
    }
    BinaryReader r(bytes);
    const int32_t segments = r.getInt32();
    const int32_t asked = r.getInt32();
    r.seek(48);
    MatrixAllocRecord rec = getMatrixAllocRecord(r);
    const int32_t fit = segmentsThatFit();
    rec.AllocResult = std::max(0, std::min({asked > 0 ? asked : segments, fit}));
    rec.AllocErrNumber = 0;
    rec.AllocErrType = 0;
    // nec2c keeps the whole matrix in memory: there are no file blocks.
    rec.BlockCount = 0;
    BinaryWriter w;
    putMatrixAllocRecord(w, rec);
    // The answer takes the place of the request the program wrote for it.
    return replaceFile(EngineQueryFileName, w.bytes(), &request) ? 0 : 1;
}

struct SolverResult {
    bool started = false;
    bool stopped = false;
    int exitCode = -1;
    int signal = 0;         // the signal that ended nec2c, 0 when it ended by itself
    bool diskFull = false;  // no room was left in the solver folder when nec2c ended
    QByteArray listing;
    QByteArray errors;
};

constexpr char kSolverFolderPrefix[] = "QXCalc-nec2c-";
constexpr char kSolverDeckName[] = "run.nec";

// Makes a solver folder under a new name put on the program's record first, so that what a kill
// leaves of it at any moment is the program's to take away; empty when none can be made.
QByteArray makeSolverFolder() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name(kSolverFolderPrefix);
        for (int k = 0; k < 6; ++k) {
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        }
        struct stat st {};
        if (::lstat(name.constData(), &st) == 0 || !ClaimOwnFile(QFile::decodeName(name))) {
            continue;
        }
        if (::mkdir(name.constData(), 0700) == 0) {
            return name;
        }
        // What came there since the claim is not the program's.
        const int error = errno;
        ForgetOwnFile(QFile::decodeName(name));
        if (error != EEXIST) {
            return {};
        }
    }
    return {};
}

// Each engine locks its solver folder for as long as it lives, before it writes the deck there;
// the system drops the lock with the process. A folder with a deck whose lock can be taken is
// therefore left by an engine that was killed. One without a deck may be one just being made.
void removeOrphanedSolverFolders() {
    DIR* d = ::opendir(".");
    if (d == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        if (std::strncmp(e->d_name, kSolverFolderPrefix, sizeof kSolverFolderPrefix - 1) == 0) {
            names.emplace_back(e->d_name);
        }
    }
    ::closedir(d);
    for (const std::string& name : names) {
        const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // What of it is the program's goes by the record: one that merely shares the name stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::faccessat(fd, kSolverDeckName, F_OK, 0) == 0) {
            removeFolder(name.c_str());
        }
        ::close(fd);
    }
}

// Runs nec2c on the deck in a private folder; a stop request kills it.
SolverResult runSolver(const QByteArray& deck, const QString& nec2c, StopWatch& stop,
                       Channels& channels, int32_t segments) {
    SolverResult res;
    // The folder lies in the engine's working folder, named relative to it.
    removeOrphanedSolverFolders();
    const QByteArray folder = makeSolverFolder();
    if (folder.isEmpty()) {
        say(QStringLiteral("cannot make a folder for nec2c"));
        return res;
    }
    // Held until the folder is gone; closed on exec, so nec2c does not keep it.
    const int lockFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd < 0 || ::flock(lockFd, LOCK_EX) != 0) {
        say(QStringLiteral("cannot lock the folder for nec2c"));
        if (lockFd >= 0) {
            ::close(lockFd);
        }
        removeFolder(folder.constData());
        return res;
    }
    const QByteArray deckPath = folder + '/' + kSolverDeckName;
    const QByteArray outPath = folder + "/run.out";
    const QByteArray errPath = folder + "/run.err";
    auto cleanup = [&] {
        removeFolder(folder.constData());
        ::close(lockFd);
    };
    // On the program's record before they are made, which alone makes a file in the folder its
    // own: the program removes the folder of an engine killed at any moment before it could.
    for (const QByteArray& path : {deckPath, outPath, errPath}) {
        ClaimOwnFile(QFile::decodeName(path));
    }
    // nec2c's output and errors are made here too, not by nec2c: a claim whose claimant was killed
    // before its file was made is dropped, and nec2c may make a file as the kill reaches it.
    if (!MarkOwnFolderAt(lockFd) || !writeWholeFile(deckPath.constData(), deck) ||
        !writeWholeFile(outPath.constData(), QByteArray()) ||
        !writeWholeFile(errPath.constData(), QByteArray())) {
        cleanup();
        return res;
    }
    RecordOwnFile(QFile::decodeName(deckPath));
    // nec2c refuses an input file name of more than 75 characters: it runs in the deck's folder
    // and is given short relative names.
    const QByteArray exe = nec2c.toLocal8Bit();
    const QByteArray inArg = QByteArray("-i") + kSolverDeckName;
    const QByteArray outArg = "-orun.out";
    const QByteArray errFile = "run.err";
    const QByteArray& workDir = folder;
    const pid_t parent = ::getpid();
    // The child only sets itself up and starts nec2c: vfork spares it a copy of the engine's
    // memory map, which would cost more than nec2c's own start on a busy machine.
    const pid_t pid = ::vfork();
    if (pid < 0) {
        cleanup();
        return res;
    }
    if (pid == 0) {
        // nec2c must not outlive the engine.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent || ::chdir(workDir.constData()) != 0) {
            ::_exit(126);
        }
        const int fd = ::open(errFile.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        char* const args[] = {const_cast<char*>("nec2c"), const_cast<char*>(inArg.constData()),
                              const_cast<char*>(outArg.constData()), nullptr};
        ::execv(exe.constData(), args);
        ::_exit(127);
    }
    res.started = true;
    // nec2c says nothing while it works: the percentage follows the expected solving time.
    const double n = segments;
    const double expectedMs = 20.0 + 1.1e-4 * n * n + 5.3e-7 * n * n * n;
    const auto begin = std::chrono::steady_clock::now();
    int status = 0;
    // The end of nec2c wakes the wait at once where the system offers a process descriptor.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            break;
        }
        if (stop.stopped(pidFd >= 0 ? 250 : 10, pidFd)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            res.stopped = true;
            break;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                .count();
        channels.percent(static_cast<int>(std::min(95.0, 100.0 * ms / expectedMs)));
    }
    if (pidFd >= 0) {
        ::close(pidFd);
    }
    if (!res.stopped) {
        // Asked before the folder goes, which gives the room back.
        struct statvfs room {};
        res.diskFull = ::fstatvfs(lockFd, &room) == 0 &&
                       static_cast<double>(::geteuid() == 0 ? room.f_bfree : room.f_bavail) *
                               static_cast<double>(room.f_frsize) <
                           4096.0;
        res.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        res.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        bool ok = false;
        res.listing = readWholeFile(outPath.constData(), ok);
        res.errors = readWholeFile(errPath.constData(), ok).trimmed();
    }
    cleanup();
    return res;
}

float clampDb(double v) {
    if (!std::isfinite(v)) {
        return -99.99f;
    }
    return static_cast<float>(std::clamp(v, -99.99, 99.99));
}

double componentDb(double totalDb, double part2, double whole2) {
    if (totalDb <= -999.0 || whole2 <= 0 || part2 <= 0) {
        return -99.99;
    }
    return totalDb + 10.0 * std::log10(part2 / whole2);
}

// nec2c prints its gains to 0.01 dB, its fields to five figures: two directions whose gains print
// alike still differ in their fields. The gains taken from the fields, set to the printed ones by
// the one offset that relates them over the pattern, keep that difference; a gain whose field
// does not agree with its printed value within the printing's rounding keeps the printed value.
struct FieldGains {
    double offset = 0;
    bool usable = false;
    double of(double printedDb, double field2) const {
        if (!usable || printedDb <= -999.0 || field2 <= 0) {
            return printedDb;
        }
        const double fromField = 10.0 * std::log10(field2) + offset;
        return std::fabs(fromField - printedDb) <= 0.0051 ? fromField : printedDb;
    }
};

FieldGains fieldGainsOf(const std::vector<ListingPattern>& pattern) {
    FieldGains g;
    double sum = 0;
    int n = 0;
    for (const ListingPattern& p : pattern) {
        const double whole2 = p.eThetaMag * p.eThetaMag + p.ePhiMag * p.ePhiMag;
        if (p.gainT > -999.0 && p.gainT > -60.0 && whole2 > 0) {
            sum += p.gainT - 10.0 * std::log10(whole2);
            ++n;
        }
    }
    if (n > 0) {
        g.offset = sum / n;
        g.usable = true;
    }
    return g;
}

double phaseDeg(const std::complex<double>& c) {
    return std::abs(c) == 0 ? 0.0 : std::arg(c) * 180.0 / 3.14159265358979323846;
}

int runCalculation(const EngineOptions& o) {
    bool ok = false;
    const QByteArray bytes = readWholeFile(CalcInputFileName, ok);
    CalcInputData in;
    QString error;
    if (!ok || !decodeCalcInput(bytes, in, error)) {
        // Without the input there is no run id to answer with: the program finds no output.
        say(QStringLiteral("cannot read ") + QString::fromLatin1(CalcInputFileName) +
            (error.isEmpty() ? QString() : QStringLiteral(": ") + error));
        return 3;
    }
    for (int fd : {in.ProgressChannel, in.DataChannel, in.AbortReadHandle}) {
        if (fd >= 0) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);  // nec2c gets none of them
        }
    }
    Channels channels(in.ProgressChannel, in.DataChannel);
    StopWatch stop(in.AbortReadHandle);
    CalcOutputData out;
    auto finish = [&](int32_t status, const QString& message) {
        if (!message.isEmpty()) {
            say(message);
            tellProgram(message);
        }
        emptyCalcOutput(in, status, out);
        return writeOutput(out) ? 0 : 1;
    };

    channels.stage(-21);
    DeckPlan plan;
    if (!buildNecDeck(in, plan)) {
        return finish(plan.status, plan.problem);
    }
    channels.percent(100);
    const double matrixMB = 16.0 * plan.totalSegments * double(plan.totalSegments) / 1048576.0;
    channels.data("MEMINFO1");
    channels.data("Segments = " + QByteArray::number(plan.totalSegments));
    channels.data("Matrix MB = " + QByteArray::number(matrixMB, 'f', 1));
    channels.data("ENDDATA");
    if (plan.totalSegments > segmentsThatFit()) {
        return finish(enginestatus::MatrixTooLarge,
                      QStringLiteral("the matrix of %1 segments does not fit in memory")
                          .arg(plan.totalSegments));
    }
    if (::access(o.nec2cPath.toLocal8Bit().constData(), X_OK) != 0) {
        return finish(enginestatus::SolverMissing,
                      o.nec2cPath + QStringLiteral(" is not installed (package nec2c)"));
    }
    if (stop.stopped(0)) {
        return finish(enginestatus::Stopped, QString());
    }
    channels.stage(-2);
    const SolverResult solved =
        runSolver(plan.deck, o.nec2cPath, stop, channels, plan.totalSegments);
    if (solved.stopped) {
        return finish(enginestatus::Stopped, QString());
    }
    if (!solved.started) {
        return finish(enginestatus::SolverMissing, QStringLiteral("nec2c could not be started"));
    }
    NecListing listing;
    parseNecListing(solved.listing, listing);
    // A listing cut short by a full disk lacks what nec2c would have printed: the disk is the
    // reason, whatever nec2c made of it.
    const auto diskFull = [&] {
        char here[4096] = {};
        const QString folder = ::getcwd(here, sizeof here) != nullptr
                                   ? QString::fromLocal8Bit(here)
                                   : QStringLiteral("the working folder");
        return finish(
            enginestatus::DiskFull,
            QStringLiteral("the disk of %1 is full: nec2c's listing was cut short").arg(folder));
    };
    if (solved.diskFull && solved.exitCode != 0) {
        return diskFull();
    }
    if (solved.signal != 0) {
        // What the listing holds then is wherever nec2c was cut off, not a reason.
        return finish(enginestatus::SolverFailed,
                      QStringLiteral("nec2c was stopped by signal %1 (%2)")
                          .arg(solved.signal)
                          .arg(QString::fromLocal8Bit(::strsignal(solved.signal))));
    }
    if (solved.exitCode != 0) {
        QString why = QString::fromLocal8Bit(solved.errors);
        if (why.isEmpty()) {
            why = listing.lastLine;
        }
        return finish(
            solved.exitCode == 127 ? enginestatus::SolverMissing : enginestatus::SolverFailed,
            QStringLiteral("nec2c ended with code %1: %2").arg(solved.exitCode).arg(why));
    }
    channels.percent(100);
    channels.stage(-3);
    channels.percent(100);
    if (plan.patternRequest == 1) {
        channels.stage(-4);
    } else if (plan.patternRequest == 2) {
        channels.stage(-14);
    }
    QString problem;
    if (!fillCalcOutput(in, plan, listing, out, problem)) {
        if (solved.diskFull) {
            return diskFull();
        }
        return finish(enginestatus::BadListing, problem);
    }
    channels.percent(100);
    return writeOutput(out) ? 0 : 1;
}

// "/31 /L": the program keeps this process for the length of a sweep and has it start the runs
// of the steps, each a copy of this process made by fork, which spares every run the loading of
// the program and its libraries. Requests come on the socket at descriptor 3, one message each:
// int32 count n (at most 3), n int32 descriptor numbers, the run's working folder; the message
// carries the n descriptors the run is to find under those numbers. The answer is the run's
// process id (int32, 0 when it did not start) with a process descriptor for it. The end of the
// socket ends the launcher; its runs go on by themselves.
int launcher(const EngineOptions& o) {
    constexpr int socketFd = LauncherSocketFd;
    // Its runs are collected by the system; the program watches them through their descriptors.
    std::signal(SIGCHLD, SIG_IGN);
    if (::send(socketFd, kLauncherHello, 4, MSG_NOSIGNAL) != 4) {
        return 1;
    }
    for (;;) {
        char payload[4 * 4 + 4096];
        alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
        iovec io{payload, sizeof payload};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(socketFd, &msg, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return 0;  // the program has gone or is done with the sweep
        }
        std::vector<int> fds;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int fd = -1;
                    std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
                    fds.push_back(fd);
                }
            }
        }
        int32_t count = -1;
        if (n >= 4) {
            std::memcpy(&count, payload, 4);
        }
        std::vector<int> targets;
        bool ok = count >= 0 && count <= 3 && static_cast<std::size_t>(count) == fds.size() &&
                  (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) == 0 && n > 4 + 4 * count;
        for (int32_t i = 0; ok && i < count; ++i) {
            int32_t t = 0;
            std::memcpy(&t, payload + 4 + 4 * i, 4);
            ok = t >= 3 && t < 64;
            targets.push_back(t);
        }
        const std::string folder =
            ok ? std::string(payload + 4 + 4 * count, static_cast<std::size_t>(n - 4 - 4 * count))
               : std::string();
        pid_t pid = ok ? ::fork() : -1;
        if (pid == 0) {
            std::signal(SIGCHLD, SIG_DFL);
            ::setpgid(0, 0);
            // The descriptors first go above every number they are to take.
            std::vector<int> high;
            for (int fd : fds) {
                high.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 64));
                ::close(fd);
            }
            ::close(socketFd);
            for (std::size_t i = 0; i < high.size(); ++i) {
                if (high[i] < 0 || ::dup2(high[i], targets[i]) < 0) {
                    ::_exit(126);
                }
                ::close(high[i]);
            }
            if (::chdir(folder.c_str()) != 0) {
                ::_exit(126);
            }
            ::_exit(runCalculation(o));
        }
        for (int fd : fds) {
            ::close(fd);
        }
        int pidFd = -1;
        if (pid > 0) {
            ::setpgid(pid, pid);
            pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
            if (pidFd < 0) {
                ::kill(pid, SIGKILL);  // a run the program could not watch is no run
                pid = 0;
            }
        }
        const int32_t answer = pid > 0 ? pid : 0;
        iovec out{const_cast<int32_t*>(&answer), sizeof answer};
        msghdr reply{};
        reply.msg_iov = &out;
        reply.msg_iovlen = 1;
        alignas(cmsghdr) char replyControl[CMSG_SPACE(sizeof(int))];
        if (pidFd >= 0) {
            reply.msg_control = replyControl;
            reply.msg_controllen = sizeof replyControl;
            cmsghdr* c = CMSG_FIRSTHDR(&reply);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &pidFd, sizeof pidFd);
        }
        const ssize_t sent = ::sendmsg(socketFd, &reply, MSG_NOSIGNAL);
        if (pidFd >= 0) {
            ::close(pidFd);
        }
        if (sent < 0) {
            return 0;
        }
    }
}

}  // namespace

void emptyCalcOutput(const CalcInputData& in, int32_t status, CalcOutputData& out) {
    out = CalcOutputData{};
    out.Settings = in.Settings;
    out.Settings.EngineStatus = status;
    out.Settings.EngineVersionText = QString::fromLatin1(kVersionText);
    out.RunRecord = in.RunRecord;
    out.SegmentCurrents = in.SegmentCurrents;
    out.SourceResults = in.SourceResults;
    out.RawFarField = in.RawFarField;
    out.NearFieldData = in.NearFieldData;
    out.RunCheck = in.RunCheck;
    out.FloatParams = in.FloatParams;
    out.DoubleParams = in.DoubleParams;
    const int32_t segs = in.SegmentCurrents.isAllocated() ? in.SegmentCurrents.UBound(1) : 0;
    if (segs > 0) {
        out.RawChargeDensities.ReDim(1, segs);
    }
}

namespace {

using namespace std::complex_literals;

// The quantity a source port gives back (the current of a voltage port, the voltage of a
// current port), taken from the impedance nec2c prints and the applied quantity the deck holds
// exactly: the printed current or voltage has only five digits, and the impedance computed from
// it would differ from the one nec2c prints in the fourth.
// The printed value is the applied one when it agrees with it to the printed digits.
bool agrees(std::complex<double> printed, std::complex<double> exact) {
    return std::abs(exact) > 0 && std::abs(printed - exact) <= 2e-4 * std::abs(exact);
}

Cplx portResult(const ListingPort& p, const DeckSource& ds, int half, bool current) {
    const std::complex<double> drive{ds.driveRe[half], ds.driveIm[half]};
    const std::complex<double> z{p.v[4], p.v[5]};
    const std::complex<double> printedV{p.v[0], p.v[1]};
    const std::complex<double> printedI{p.v[2], p.v[3]};
    if (std::abs(z) > 0) {
        if (!current && agrees(printedV, drive)) {
            const std::complex<double> i = drive / z;
            return {i.real(), i.imag()};
        }
        // The gyrator feeding a current port turns the host's voltage by 90 degrees.
        for (const std::complex<double> applied : {drive * 1i, drive * -1i}) {
            if (current && agrees(printedI, applied)) {
                const std::complex<double> v = z * applied;
                return {v.real(), v.imag()};
            }
        }
    }
    return current ? Cplx{p.v[0], p.v[1]} : Cplx{p.v[2], p.v[3]};
}

}  // namespace

bool fillCalcOutput(const CalcInputData& in, const DeckPlan& plan, const NecListing& listing,
                    CalcOutputData& out, QString& problem) {
    emptyCalcOutput(in, enginestatus::Complete, out);
    CalcSettingsRecord& s = out.Settings;
    const double scale = plan.fieldScale;
    const int32_t segs = out.SegmentCurrents.isAllocated() ? out.SegmentCurrents.UBound(1) : 0;
    for (int i = 1; i <= segs; ++i) {
        const auto c = listing.currents.find(i);
        if (c == listing.currents.end()) {
            problem = QStringLiteral("nec2c's listing has no current for segment %1").arg(i);
            return false;
        }
        out.SegmentCurrents(i) = {static_cast<float>(c->second.first * scale / kRms),
                                  static_cast<float>(c->second.second * scale / kRms)};
        const auto q = listing.charges.find(i);
        if (q != listing.charges.end()) {
            out.RawChargeDensities(i) = {static_cast<float>(q->second.first * scale / kRms),
                                         static_cast<float>(q->second.second * scale / kRms)};
        }
    }
    // A current source's segment carries the current the user set, as the gyrator gives it:
    // nec2c's five printed digits, turned from peak into effective values, would make 1 A
    // .99999 A. A segment whose printed current differs (another port there adds its own)
    // keeps the printed one.
    for (size_t i = 1; !plan.planeWave && i < plan.sources.size(); ++i) {
        const DeckSource& ds = plan.sources[i];
        if (ds.kind != 1 && ds.kind != 2) {
            continue;
        }
        for (int half = 0; half < (ds.target2 != 0 ? 2 : 1); ++half) {
            const int32_t seg = half == 0 ? ds.target1 : ds.target2;
            const auto c = listing.currents.find(seg);
            if (seg < 1 || seg > segs || c == listing.currents.end()) {
                continue;
            }
            const std::complex<double> printed{c->second.first, c->second.second};
            const std::complex<double> drive{ds.driveRe[half], ds.driveIm[half]};
            for (const std::complex<double> applied : {drive * -1i, drive * 1i}) {
                if (agrees(printed, applied)) {
                    out.SegmentCurrents(seg) = {static_cast<float>(applied.real() / kSqrt2),
                                                static_cast<float>(applied.imag() / kSqrt2)};
                    break;
                }
            }
        }
    }
    auto findPort = [](const std::vector<ListingPort>& rows, int32_t seg) -> const ListingPort* {
        for (const ListingPort& p : rows) {
            if (p.seg == seg) {
                return &p;
            }
        }
        return nullptr;
    };
    // Source results: the current of a voltage source, the voltage of a current source.
    if (!plan.planeWave && out.SourceResults.isAllocated()) {
        for (size_t i = 1; i < plan.sources.size(); ++i) {
            const int idx = static_cast<int>(i);
            if (idx > out.SourceResults.UBound(1)) {
                break;
            }
            const DeckSource& ds = plan.sources[i];
            const bool current = ds.kind == 1 || ds.kind == 2;
            const std::vector<ListingPort>& rows = current ? listing.networks : listing.inputs;
            const ListingPort* p1 = findPort(rows, current ? ds.target1 : ds.seg1);
            if (ds.kind < 1 || ds.kind > 4) {
                continue;
            }
            if (p1 == nullptr) {
                problem = QStringLiteral("nec2c's listing has no result for source %1").arg(idx);
                return false;
            }
            Cplx r = portResult(*p1, ds, 0, current);
            if (ds.kind == 2 || ds.kind == 4) {
                const ListingPort* p2 = findPort(rows, current ? ds.target2 : ds.seg2);
                if (p2 == nullptr) {
                    problem =
                        QStringLiteral("nec2c's listing has no result for source %1").arg(idx);
                    return false;
                }
                const Cplx r2 = portResult(*p2, ds, 1, current);
                r.re += r2.re * ds.sign2;
                r.im += r2.im * ds.sign2;
                if (ds.kind == 4) {
                    r.re *= 0.5;
                    r.im *= 0.5;
                }
            }
            // nec2c works in peak values; the output file carries effective ones, like the
            // source values the program sent.
            out.SourceResults(idx) = Cplx{r.re / kSqrt2, r.im / kSqrt2};
        }
    }
    // Port quantities of the network connection points on the antenna's own segments.
    std::vector<const ListingPort*> ports;
    for (const ListingPort& p : listing.networks) {
        if (p.seg >= 1 && p.seg <= plan.wireSegments) {
            ports.push_back(&p);
        }
    }
    out.PortRowCount = static_cast<int32_t>(ports.size());
    if (!ports.empty()) {
        out.PortData.ReDim(0, 2, 0, out.PortRowCount);
        for (size_t r = 0; r < ports.size(); ++r) {
            const int row = static_cast<int>(r) + 1;
            out.PortData(0, row) = static_cast<float>(ports[r]->seg);
            out.PortData(1, row) = static_cast<float>(ports[r]->v[0] * scale);
            out.PortData(2, row) = static_cast<float>(ports[r]->v[1] * scale);
        }
    }

    // Far field.
    if (plan.patternRequest == 1 && out.RawFarField.isAllocated()) {
        VArray<float, 3>& ff = out.RawFarField;
        const int32_t P = ff.UBound(1);
        const int32_t C = ff.UBound(2);
        const int32_t K = ff.UBound(3);
        const size_t expected = static_cast<size_t>(plan.nTheta) * plan.nPhi;
        const size_t got = plan.groundWave ? listing.groundWave.size() : listing.pattern.size();
        if (got < expected) {
            problem = QStringLiteral("nec2c's listing has %1 of %2 pattern points")
                          .arg(got)
                          .arg(expected);
            return false;
        }
        const FieldGains fieldGains = fieldGainsOf(listing.pattern);
        for (size_t k = 0; k < expected; ++k) {
            const int32_t ti = static_cast<int32_t>(k % static_cast<size_t>(plan.nTheta));
            const int32_t pi = static_cast<int32_t>(k / static_cast<size_t>(plan.nTheta));
            int32_t point = ti + 1;
            int32_t cut = pi + 1;
            if (plan.nTheta == 1 && !plan.is3D) {
                point = pi + 1;
                cut = 1;
            }
            if (point > P || cut > K) {
                continue;
            }
            if (plan.groundWave) {
                const ListingGroundWave& g = listing.groundWave[k];
                const double d2 = g.rho * g.rho + g.z * g.z;
                // Gain from the field at the slant distance and the input power.
                auto db = [&](double e) {
                    if (listing.inputPower <= 0 || e <= 0) {
                        return -99.99;
                    }
                    return 10.0 * std::log10(4 * 3.14159265358979323846 * d2 * e * e /
                                             (2 * 376.73031346177027 * listing.inputPower /
                                              (scale * scale)));
                };
                const double et = g.eThetaMag * scale;
                const double ep = g.ePhiMag * scale;
                const double er = g.eRadMag * scale;
                const float col[10] = {static_cast<float>(g.phi),
                                       clampDb(db(std::sqrt(et * et + ep * ep + er * er))),
                                       clampDb(db(ep)),
                                       clampDb(db(et)),
                                       static_cast<float>(ep / kRms),
                                       static_cast<float>(et / kRms),
                                       static_cast<float>(er / kRms),
                                       static_cast<float>(g.ePhiPh),
                                       static_cast<float>(g.eThetaPh),
                                       static_cast<float>(g.eRadPh)};
                for (int c = 0; c <= std::min<int32_t>(C, 9); ++c) {
                    ff(point, c, cut) = col[c];
                }
                continue;
            }
            const ListingPattern& p = listing.pattern[k];
            const double deg = 3.14159265358979323846 / 180.0;
            const std::complex<double> et = std::polar(p.eThetaMag * scale, p.eThetaPh * deg);
            const std::complex<double> ep = std::polar(p.ePhiMag * scale, p.ePhiPh * deg);
            const std::complex<double> j(0, 1);
            const std::complex<double> right = (et + j * ep) / std::sqrt(2.0);
            const std::complex<double> left = (et - j * ep) / std::sqrt(2.0);
            const double whole2 = std::norm(et) + std::norm(ep);
            const double major = (std::abs(right) + std::abs(left)) / std::sqrt(2.0);
            const double minor = std::fabs(std::abs(right) - std::abs(left)) / std::sqrt(2.0);
            const double gainT =
                fieldGains.of(p.gainT, p.eThetaMag * p.eThetaMag + p.ePhiMag * p.ePhiMag);
            const double gainH = fieldGains.of(p.gainH, p.ePhiMag * p.ePhiMag);
            const double gainV = fieldGains.of(p.gainV, p.eThetaMag * p.eThetaMag);
            const float col[21] = {static_cast<float>(plan.azimuthCut ? p.phi : 90.0 - p.theta),
                                   clampDb(gainT <= -999.0 ? -99.99 : gainT),
                                   clampDb(gainH <= -999.0 ? -99.99 : gainH),
                                   clampDb(gainV <= -999.0 ? -99.99 : gainV),
                                   static_cast<float>(p.ePhiPh),
                                   static_cast<float>(p.eThetaPh),
                                   static_cast<float>(major / kRms),
                                   static_cast<float>(minor / kRms),
                                   clampDb(componentDb(gainT, major * major, whole2)),
                                   clampDb(componentDb(gainT, minor * minor, whole2)),
                                   static_cast<float>(p.tilt),
                                   static_cast<float>(p.sense),
                                   static_cast<float>(p.axial),
                                   static_cast<float>(std::abs(ep) / kRms),
                                   static_cast<float>(std::abs(et) / kRms),
                                   static_cast<float>(std::abs(left) / kRms),
                                   static_cast<float>(std::abs(right) / kRms),
                                   clampDb(componentDb(gainT, std::norm(left), whole2)),
                                   clampDb(componentDb(gainT, std::norm(right), whole2)),
                                   static_cast<float>(phaseDeg(left)),
                                   static_cast<float>(phaseDeg(right))};
            for (int c = 0; c <= std::min<int32_t>(C, 20); ++c) {
                ff(point, c, cut) = col[c];
            }
        }
        ff(0, 0, 1) = static_cast<float>(P);
        if (plan.is3D) {
            // 0: none, rather than what an earlier run left in the record.
            s.AvgGain = listing.hasAverageGain
                            ? static_cast<float>(plan.overGround ? listing.averageGain / 2
                                                                 : listing.averageGain)
                            : 0.0f;
        }
        s.FFResultsValid = true;
    }

    // Near field.
    if (plan.patternRequest == 2 && out.NearFieldData.isAllocated()) {
        VArray<float, 2>& nf = out.NearFieldData;
        const int32_t values = nf.UBound(1);
        const int32_t points = std::min<int32_t>(nf.UBound(2), plan.nearPoints);
        if (listing.nearField.size() < static_cast<size_t>(points)) {
            problem = QStringLiteral("nec2c's listing has %1 of %2 near-field points")
                          .arg(listing.nearField.size())
                          .arg(points);
            return false;
        }
        float maxField = 0;
        int32_t maxPoint = 0;
        for (int32_t i = 1; i <= points; ++i) {
            const ListingNearField& f = listing.nearField[static_cast<size_t>(i) - 1];
            float v[10];
            for (int k = 0; k < 9; ++k) {
                v[k] = static_cast<float>(f.v[k]);
            }
            for (int k : {3, 5, 7}) {
                v[k] = static_cast<float>(f.v[k] * scale / kRms);
            }
            v[9] = std::sqrt(v[3] * v[3] + v[5] * v[5] + v[7] * v[7]);
            for (int k = 0; k < std::min<int32_t>(values, 10); ++k) {
                nf(k + 1, i) = v[k];
            }
            if (v[9] > maxField) {
                maxField = v[9];
                maxPoint = i;
            }
        }
        s.NFMaxField = maxField;
        s.NFMaxPoint = maxPoint;
        s.NFResultsValid = true;
    }
    if (s.DescChangeLevel > 2) {
        s.DescChangeLevel = 2;
    }
    return true;
}

int engineMain(int argc, char** argv, const EngineOptions& options) {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);
    if (const QString record = qEnvironmentVariable(kOwnFileRecordVariable); !record.isEmpty()) {
        setOwnFileRecord(record);
    }
    QString mode;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]).trimmed().toUpper();
        if (a == QLatin1String("/P1") || a == QLatin1String("/I1") || a == QLatin1String("/I3") ||
            a == QLatin1String("/L")) {
            mode = a;
        }
    }
    if (mode == QLatin1String("/I1")) {
        return versionQuery(options);
    }
    if (mode == QLatin1String("/I3")) {
        return matrixProbe();
    }
    if (mode == QLatin1String("/P1")) {
        return runCalculation(options);
    }
    if (mode == QLatin1String("/L")) {
        return launcher(options);
    }
    say(QStringLiteral("usage: /31 /P1 (run), /31 /I1 (version), /31 /I3 (matrix probe)"));
    return 2;
}

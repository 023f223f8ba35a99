/*
 * Answers questions about volumes and memory by asking Qt, statvfs, stat and /proc anew on each
 * call, with no figures kept between calls. Volume queries first turn a path into its mount point
 * through DriveRoot, then read the file system type or the block counts there. The cluster code
 * builds on that: an estimate of the cluster size feeds the rounding, which in turn feeds the
 * checks whether a file fits. The memory code parses the text of /proc/meminfo into byte figures
 * and then scales them to KB or MB. Results that must fit 32 bits are held at the limits instead
 * of wrapping.
 */
#include "common/diskinfo.h"

#include "common/osinfo.h"

#include "common/filehelpers.h"
#include "common/vbconv.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStorageInfo>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

constexpr double kMiB = 1048576.0;
constexpr double kGiB = 1073741824.0;

// The nearest folder of path that exists, so that a path still to be made has a volume.
QString nearestExisting(const QString& path) {
    // Made absolute first, so that cutting at slashes ends at the root. With only /data existing,
    // "/data/new/a.txt" becomes "/data/new" and then "/data".
    QString p = QFileInfo(path).absoluteFilePath();
    while (!p.isEmpty() && !QFileInfo::exists(p)) {
        const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
        // A slash at position 0 means that only the root is left above; cutting there would give
        // an empty string.
        if (slash <= 0) {
            return QStringLiteral("/");
        }
        p.truncate(slash);
    }
    return p.isEmpty() ? QStringLiteral("/") : p;
}

// The encoded name is a temporary that lives until the call has returned, so its pointer must not
// be kept beyond this expression.
bool statRoot(const QString& root, struct statvfs& st) {
    return ::statvfs(QFile::encodeName(root).constData(), &st) == 0;
}

// statvfs counts its blocks in units of f_frsize; f_bsize stands in only when that field is 0.
double blockBytes(const struct statvfs& st) {
    return static_cast<double>(st.f_frsize != 0 ? st.f_frsize : st.f_bsize);
}

// Compares whole names without regard to case, so "fat" does not match "FAT32" and the two FAT
// tests below stay apart.
bool isOneOf(const QString& name, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool isFatName(const QString& fs) {
    return isOneOf(fs, {"FAT", "FAT16", "msdos", "fat"});
}

bool isFat32Name(const QString& fs) {
    return isOneOf(fs, {"FAT32", "vfat"});
}

// Rounds first and then checks the range, because converting an out-of-range double to an integer
// is undefined in C++.
int32_t toInt32Held(double value) {
    const double r = roundHalfEven(value);
    // Written as a negated "less than" so that NaN, for which every ordering test is false, also
    // ends at the maximum.
    if (!(r < 2147483647.0)) {
        return std::numeric_limits<int32_t>::max();
    }
    if (r < -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(r);
}

}  // namespace

// The figures are in KB: 4194304 is 4 GiB for FAT32 and 2097152 is 2 GiB for FAT. An empty or
// unknown name falls through to the last figure.
double maxFileSizeKBOf(const QString& fsName) {
    if (isFat32Name(fsName)) {
        return 4194304.0;
    }
    if (isFatName(fsName)) {
        return 2097152.0;
    }
    // NTFS, and every file system whose per-file limit is far beyond any file the program
    // writes (ext4, btrfs, xfs, tmpfs, NFS, overlay ...).
    return 1.8e16;
}

// Each bound is exclusive, so a volume of exactly a bound takes the next row: FAT32 with 16 GiB
// gives 16384, just below that 8192. The rows must stay in ascending order, since the first match
// wins.
int32_t clusterSizeFromTable(const QString& fsName, double t) {
    if (isFatName(fsName)) {
        if (t < 16 * kMiB)
            return 4096;
        if (t < 128 * kMiB)
            return 2048;
        if (t < 256 * kMiB)
            return 4096;
        if (t < 512 * kMiB)
            return 8192;
        if (t < kGiB)
            return 16384;
        if (t < 2 * kGiB)
            return 32768;
        if (t < 4 * kGiB)
            return 65536;
        if (t < 8 * kGiB)
            return 131072;
        return 262144;
    }
    if (isFat32Name(fsName)) {
        if (t < 64 * kMiB)
            return 512;
        if (t < 128 * kMiB)
            return 1024;
        if (t < 256 * kMiB)
            return 2048;
        if (t < 8 * kGiB)
            return 4096;
        if (t < 16 * kGiB)
            return 8192;
        if (t < 32 * kGiB)
            return 16384;
        return 32768;
    }
    // The rows for all other names, including an empty one when the volume could not be read; from
    // 2 GiB up they give 4096.
    if (t < 524288.0)
        return 512;
    if (t < kGiB)
        return 1024;
    if (t < 2 * kGiB)
        return 2048;
    return 4096;
}

// ---- DriveCheck
// ----------------------------------------------------------------------------------

bool DriveCheck::IsNetworkPath(const QString& path) {
    // Paths of fewer than three characters are answered without looking at the volume, so "/"
    // counts as not remote.
    if (path.size() < 3) {
        return false;
    }
    return DiskInfo().DriveTypeOf(path) == drivetype::Remote;
}

bool DriveCheck::DriveExists(const QString& path) {
    // Needed because DriveRoot would replace an empty path by the program folder and so report
    // that volume.
    if (path.isEmpty()) {
        return false;
    }
    // DriveRoot climbs to the nearest existing folder, so a path still to be created is judged by
    // the volume it would land on.
    const QStorageInfo si(DiskInfo().DriveRoot(path));
    return si.isValid() && si.isReady();
}

void DriveCheck::CheckRoomForFile(const QString& path, float neededKB, int32_t largestFileKB,
                                  float& neededOnDiskKB, float& freeKB, float& totalFreeKB,
                                  int32_t& result, double& maxFileSizeKB, QString& fsName) {
    DiskInfo di;
    double onDisk = 0;
    // A cluster size of 0 asks for an estimate from the path. With clusters of 4096 bytes, 5 KB is
    // 5120 bytes and becomes 8192, so 8 KB are needed on disk.
    di.RoundToClusters(static_cast<double>(neededKB) * 1024.0, path, 0.0f, onDisk);
    neededOnDiskKB = static_cast<float>(onDisk / 1024.0);
    double total = 0, freeToCaller = 0, totalFree = 0;
    di.GetDiskSpace(path, total, freeToCaller, totalFree);
    freeKB = static_cast<float>(freeToCaller / 1024.0);
    totalFreeKB = static_cast<float>(totalFree / 1024.0);
    di.MaxFileSizeKB(path, maxFileSizeKB, fsName);
    // Lack of space is tested first, so result 1 hides a file that is also too large. The
    // comparison uses the space open to the caller, not the total free space.
    if (neededOnDiskKB > freeKB) {
        result = 1;
    } else if (static_cast<double>(largestFileKB) > maxFileSizeKB) {
        result = 2;
    } else {
        result = 0;
    }
}

// ---- DiskInfo ----------------------------------------------------------------------------------

void DiskInfo::GetVolumeInfo(const QString& path, QString& fsName, QString& volumeName,
                             uint32_t& serial, int32_t& maxComponentLength, int32_t& fsFlags,
                             bool& ok) {
    // All outputs are reset before the volume is read, so that a failure leaves empty names and
    // zeros; MaxFileSizeKB and ClusterSizeEstimate go on with the empty name.
    fsName.clear();
    volumeName.clear();
    serial = 0;
    maxComponentLength = 0;
    fsFlags = 0;
    const QString root = DriveRoot(path);
    const QStorageInfo si(root);
    struct statvfs st {};
    ok = si.isValid() && statRoot(root, st);
    if (!ok) {
        return;
    }
    fsName = TrimAtNul(QString::fromLatin1(si.fileSystemType()));
    volumeName = TrimAtNul(si.name());
    serial = static_cast<uint32_t>(st.f_fsid & 0xFFFFFFFFu);
    maxComponentLength = static_cast<int32_t>(st.f_namemax);
    fsFlags = static_cast<int32_t>(st.f_flag);
}

void DiskInfo::GetDiskFreeClassic(const QString& path, double& freeBytes, double& totalBytes,
                                  double& clusterBytes) {
    struct statvfs st {};
    // On failure only freeBytes is set. The other two keep what the caller put there, which is why
    // the callers here start them at 0.
    if (!statRoot(DriveRoot(path), st)) {
        freeBytes = 0;
        return;
    }
    clusterBytes = blockBytes(st);
    freeBytes = static_cast<double>(st.f_bavail) * clusterBytes;
    totalBytes = static_cast<double>(st.f_blocks) * clusterBytes;
}

void DiskInfo::IsRemoteOrUnknownDrive(const QString& path, bool& flag) {
    const int type = DriveTypeOf(path);
    flag =
        type == drivetype::Remote || type == drivetype::Unknown || type == drivetype::NoRootFolder;
}

// Sorts by the file system type alone. A type in none of the lists counts as Fixed, so a local
// vfat volume does too, whatever device it is on.
int DiskInfo::DriveTypeOf(const QString& path) {
    const QStorageInfo si(DriveRoot(path));
    if (!si.isValid()) {
        return drivetype::Unknown;
    }
    const QString fs = QString::fromLatin1(si.fileSystemType());
    if (isOneOf(fs, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "fuse.sshfs",
                     "sshfs", "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.rclone",
                     "lustre", "fuse.s3fs"})) {
        return drivetype::Remote;
    }
    if (isOneOf(fs, {"iso9660", "udf"})) {
        return drivetype::CdRom;
    }
    if (isOneOf(fs, {"tmpfs", "ramfs"})) {
        return drivetype::RamDisk;
    }
    return drivetype::Fixed;
}

void DiskInfo::GetDiskSpace(const QString& path, double& totalBytes, double& freeToCaller,
                            double& totalFree) {
    const QString root = DriveRoot(path);
    // The argument order differs between the two functions: here the free space comes before the
    // total. All are double references, so the compiler would not notice a swap.
    if (GetDiskFreeEx(root, freeToCaller, totalBytes, totalFree)) {
        return;
    }
    double freeBytes = 0, total = 0, cluster = 0;
    // The fallback knows a single free figure, which then serves for both free outputs; if it
    // fails as well, all three are 0.
    GetDiskFreeClassic(root, freeBytes, total, cluster);
    totalBytes = total;
    freeToCaller = freeBytes;
    totalFree = freeBytes;
}

// Takes root as given, without DriveRoot, and leaves the outputs untouched when it returns false.
bool DiskInfo::GetDiskFreeEx(const QString& root, double& freeToCaller, double& total,
                             double& totalFree) {
    struct statvfs st {};
    if (!statRoot(root, st)) {
        return false;
    }
    const double block = blockBytes(st);
    // f_bavail leaves out the blocks reserved for privileged users while f_bfree counts them, so
    // totalFree can be larger than freeToCaller.
    freeToCaller = static_cast<double>(st.f_bavail) * block;
    total = static_cast<double>(st.f_blocks) * block;
    totalFree = static_cast<double>(st.f_bfree) * block;
    return true;
}

// A totalBytes of 0 and an empty fsName both mean "look it up". fsName is taken by value so that
// it can be filled in here without changing the caller's string.
int32_t DiskInfo::ClusterSizeEstimate(const QString& path, double totalBytes, QString fsName) {
    if (totalBytes == 0) {
        double freeToCaller = 0, totalFree = 0;
        GetDiskSpace(path, totalBytes, freeToCaller, totalFree);
    }
    // Up to and including 2 GiB the block size reported by the volume is used; above that, or
    // without a path, the table decides. If the volume can't be read, the total stays 0, this
    // branch returns 0, and RoundUpToCluster then leaves sizes unrounded.
    if (totalBytes <= 2147483648.0 && !path.isEmpty()) {
        double freeBytes = 0, total = 0, cluster = 0;
        GetDiskFreeClassic(path, freeBytes, total, cluster);
        return toInt32Held(cluster);
    }
    if (fsName.isEmpty()) {
        QString volumeName;
        uint32_t serial = 0;
        int32_t maxLen = 0, flags = 0;
        bool ok = false;
        GetVolumeInfo(path, fsName, volumeName, serial, maxLen, flags, ok);
    }
    return clusterSizeFromTable(fsName, totalBytes);
}

bool DiskInfo::HasFreeSpaceFor(const QString& path, double bytes, bool blnRoundToClusters) {
    double total = 0, freeToCaller = 0, totalFree = 0;
    GetDiskSpace(path, total, freeToCaller, totalFree);
    double needed = bytes;
    if (blnRoundToClusters) {
        RoundToClusters(bytes, path, 0.0f, needed);
    }
    // An exact fit is enough. The space compared is what the caller may use, without reserved
    // blocks.
    return freeToCaller >= needed;
}

// Joins two 32-bit halves: high 1 and low 5 give 4294967301. A double holds whole numbers exactly
// up to 2^53, so larger results may be rounded.
void DiskInfo::U64ToDbl(uint32_t high, uint32_t low, double& value) {
    value = static_cast<double>(high) * 4294967296.0 + static_cast<double>(low);
}

// Reads the signed value as the unsigned one with the same bits by adding 2^32 to negatives: -1
// gives 4294967295.
void DiskInfo::U32ToDbl(int32_t value32, double& value) {
    value =
        value32 < 0 ? static_cast<double>(value32) + 4294967296.0 : static_cast<double>(value32);
}

void DiskInfo::RoundUpToCluster(double bytes, float clusterBytes, double& out) {
    const double cluster = SngToDbl(clusterBytes);
    // No known cluster size means no rounding; it also keeps the division further down from
    // dividing by 0.
    if (cluster == 0) {
        out = bytes;
        return;
    }
    // Small sizes use exact integer arithmetic: 5000 bytes in clusters of 4096 leave 904, and 5000
    // - 904 + 4096 is 8192. In this branch an empty file still takes one whole cluster.
    if (bytes + cluster < 2147483647.0) {
        const int64_t n = CLngLng(bytes);
        const int64_t c = CLngLng(cluster);
        if (n == 0) {
            out = cluster;
        } else if (c == 0 || n % c == 0) {
            out = static_cast<double>(n);
        } else {
            out = static_cast<double>(n - n % c + c);
        }
        return;
    }
    // Large sizes get the remainder from the fraction of the quotient: 3000000000 / 4096 is
    // 732421.875, so 3584 bytes lie in the last cluster and the result is 3000000512. Rounding the
    // remainder removes small errors of the division, so that a whole multiple stays as it is.
    const double q = bytes / cluster;
    const double r = roundHalfEven((q - std::floor(q)) * cluster);
    out = r == 0 ? bytes : bytes - r + cluster;
}

void DiskInfo::CompressedFileSize(const QString& path, double& bytes) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        bytes = 0;
        return;
    }
    // A sparse or compressed file takes what is allocated; any other its size.
    const double allocated = static_cast<double>(st.st_blocks) * 512.0;
    const double size = static_cast<double>(st.st_size);
    bytes = allocated < size ? allocated : size;
}

// Takes the smaller of allocated and nominal size and rounds it up to clusters. A clusterBytes of
// 0 has the cluster size estimated from the file's own path.
void DiskInfo::SizeOnDisk(const QString& path, float clusterBytes, double& bytesOnDisk) {
    if (clusterBytes == 0) {
        clusterBytes = static_cast<float>(ClusterSizeEstimate(path, 0, QString()));
    }
    double bytes = 0;
    CompressedFileSize(path, bytes);
    RoundUpToCluster(bytes, clusterBytes, bytesOnDisk);
}

void DiskInfo::RoundToClusters(double bytes, const QString& path, float clusterBytes, double& out) {
    if (clusterBytes == 0) {
        clusterBytes = static_cast<float>(ClusterSizeEstimate(path, 0, QString()));
    }
    RoundUpToCluster(bytes, clusterBytes, out);
}

// Given a root it has already returned, it finds the same mount again, so methods may pass either
// a path or a root to one another. When Qt finds no valid volume, "/" is used.
QString DiskInfo::DriveRoot(const QString& path) {
    const QString p = path.isEmpty() ? programFolder() : path;
    const QStorageInfo si(nearestExisting(p));
    const QString root = si.isValid() ? si.rootPath() : QStringLiteral("/");
    return AddTrailingBackslash(root);
}

QString DiskInfo::TrimAtNul(const QString& text) {
    return osInfo().TrimAtNul(text);
}

void DiskInfo::MaxFileSizeKB(const QString& path, double& maxKB, QString& fsName) {
    QString volumeName;
    uint32_t serial = 0;
    int32_t maxLen = 0, flags = 0;
    bool ok = false;
    GetVolumeInfo(DriveRoot(path), fsName, volumeName, serial, maxLen, flags, ok);
    maxKB = maxFileSizeKBOf(fsName);
}

double DiskInfo::SngToDbl(float value) {
    // Infinity and NaN have no digits to carry over and are cast directly.
    if (!std::isfinite(value)) {
        return static_cast<double>(value);
    }
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, value);
    double d = 0;
    // to_chars writes no terminating NUL, so the end of the text has to come from written.ptr.
    std::from_chars(buf, written.ptr, d);
    return d;
}

DiskInfo& diskInfo() {
    static DiskInfo instance;
    return instance;
}

// ---- MemoryStatus
// --------------------------------------------------------------------------------

namespace {

// "Key:   12345 kB" -> 12345 (kB); -1 when the key is missing.
double meminfoValue(const QByteArray& text, const char* key) {
    // The colon makes the key match as a whole, and testing the start of the line keeps
    // "SwapCached:" from being taken for "Cached:".
    const QByteArray k = QByteArray(key) + ':';
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith(k)) {
            const QByteArray digits = line.mid(k.size()).trimmed().split(' ').value(0);
            double v = 0;
            const auto r =
                std::from_chars(digits.constData(), digits.constData() + digits.size(), v);
            // A value that can't be parsed gives -1 too, so callers have just one case to handle.
            return r.ec == std::errc() ? v : -1;
        }
    }
    return -1;
}

// An unreadable file gives empty text, in which meminfoValue finds no key and so returns -1.
QByteArray readProcFile(const char* path) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return f.readAll();
}

void figuresNow(MemoryFigures& m) {
    const QByteArray status = readProcFile("/proc/self/status");
    double vmSizeKB = meminfoValue(status, "VmSize");
    // Without a VmSize the process counts as using nothing, so the whole address space shows as
    // available.
    if (vmSizeKB < 0) {
        vmSizeKB = 0;
    }
    // Without a limit the process has the whole user address space of a 64-bit system (128 TiB).
    double addressSpace = 140737488355328.0;
    struct rlimit lim {};
    if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
        addressSpace = static_cast<double>(lim.rlim_cur);
    }
    m = memoryFiguresFrom(readProcFile("/proc/meminfo"), vmSizeKB * 1024.0, addressSpace);
}

// Total and available change places between the physical and the other pairs, and all are int32_t
// references, so check the order at each call. memoryLoad is a percentage and is not divided. An
// address space of 128 TiB is held at the maximum in KB but fits in MB as 134217728.
void store(const MemoryFigures& m, double unit, int32_t& availPhys, int32_t& totalPhys,
           int32_t& memoryLoad, int32_t& totalVirtual, int32_t& availVirtual,
           int32_t& totalPageFile, int32_t& availPageFile, int32_t& availExtendedVirtual) {
    availPhys = toInt32Held(m.availPhys / unit);
    totalPhys = toInt32Held(m.totalPhys / unit);
    memoryLoad = m.memoryLoad;
    totalVirtual = toInt32Held(m.totalVirtual / unit);
    availVirtual = toInt32Held(m.availVirtual / unit);
    totalPageFile = toInt32Held(m.totalPageFile / unit);
    availPageFile = toInt32Held(m.availPageFile / unit);
    availExtendedVirtual = toInt32Held(m.availExtendedVirtual / unit);
}

}  // namespace

MemoryFigures memoryFiguresFrom(const QByteArray& meminfo, double vmSizeBytes,
                                double addressSpaceBytes) {
    MemoryFigures m;
    const double total = meminfoValue(meminfo, "MemTotal");
    double avail = meminfoValue(meminfo, "MemAvailable");
    if (avail < 0) {
        // Older kernels: free memory plus what the caches would give back.
        avail = std::max(0.0, meminfoValue(meminfo, "MemFree")) +
                std::max(0.0, meminfoValue(meminfo, "Buffers")) +
                std::max(0.0, meminfoValue(meminfo, "Cached"));
    }
    const double swapTotal = std::max(0.0, meminfoValue(meminfo, "SwapTotal"));
    const double swapFree = std::max(0.0, meminfoValue(meminfo, "SwapFree"));
    if (total > 0) {
        // Keeps the load from going below 0. A total of 16000 kB with 4000 available gives a load
        // of 75. Without MemTotal the physical figures and the load stay 0.
        avail = std::min(avail, total);
        m.totalPhys = total * 1024.0;
        m.availPhys = avail * 1024.0;
        m.memoryLoad = static_cast<int32_t>(roundHalfEven((total - avail) * 100.0 / total));
    }
    // The commit limit: physical memory and swap, as memory and page file together were.
    m.totalPageFile = (std::max(0.0, total) + swapTotal) * 1024.0;
    m.availPageFile = (std::max(0.0, avail) + swapFree) * 1024.0;
    m.totalVirtual = addressSpaceBytes;
    // Held at 0 for the case that the process already uses more than the limit passed in.
    m.availVirtual = std::max(0.0, addressSpaceBytes - vmSizeBytes);
    m.availExtendedVirtual = 0;
    return m;
}

// Reads /proc afresh and rounds each figure to whole KB; about 2 TiB is the most that the 32-bit
// results can express.
void MemoryStatus::GetMemoryStatusKB(int32_t& availPhys, int32_t& totalPhys, int32_t& memoryLoad,
                                     int32_t& totalVirtual, int32_t& availVirtual,
                                     int32_t& totalPageFile, int32_t& availPageFile,
                                     int32_t& availExtendedVirtual) {
    MemoryFigures m;
    figuresNow(m);
    store(m, 1024.0, availPhys, totalPhys, memoryLoad, totalVirtual, availVirtual, totalPageFile,
          availPageFile, availExtendedVirtual);
}

// The same reading in units of 1048576 bytes, which leaves far more room before a figure is held
// at the maximum.
void MemoryStatus::GetMemoryStatusMB(int32_t& availPhys, int32_t& totalPhys, int32_t& memoryLoad,
                                     int32_t& totalVirtual, int32_t& availVirtual,
                                     int32_t& totalPageFile, int32_t& availPageFile,
                                     int32_t& availExtendedVirtual) {
    MemoryFigures m;
    figuresNow(m);
    store(m, 1048576.0, availPhys, totalPhys, memoryLoad, totalVirtual, availVirtual, totalPageFile,
          availPageFile, availExtendedVirtual);
}

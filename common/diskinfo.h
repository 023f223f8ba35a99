#pragma once

#include <QString>

#include <cstdint>

// Volumes, free space and memory, read at the moment of each call. A path's "drive" is the
// volume (mount) that holds it; its root is the mount point with "/" appended. Sizes in bytes
// are doubles; KB is 1024 bytes, MB 1048576.

// Drive types.
namespace drivetype {
inline constexpr int Unknown = 0;
inline constexpr int NoRootFolder = 1;
inline constexpr int Removable = 2;
inline constexpr int Fixed = 3;
inline constexpr int Remote = 4;
inline constexpr int CdRom = 5;
inline constexpr int RamDisk = 6;
}  // namespace drivetype

class DriveCheck {
public:
    // True when the path lies on a network file system (NFS, SMB, sshfs ...).
    bool IsNetworkPath(const QString& path);
    // True when the volume of the path is there and ready.
    bool DriveExists(const QString& path);
    // result 0 fits, 1 not enough free space, 2 the largest file is larger than the file system
    // allows.
    void CheckRoomForFile(const QString& path, float neededKB, int32_t largestFileKB,
                          float& neededOnDiskKB, float& freeKB, float& totalFreeKB, int32_t& result,
                          double& maxFileSizeKB, QString& fsName);
};

class DiskInfo {
public:
    // fsName is the file system type ("ext4", "vfat", "tmpfs" ...), volumeName its label,
    // serial the low 32 bits of its id, fsFlags the mount flags.
    void GetVolumeInfo(const QString& path, QString& fsName, QString& volumeName, uint32_t& serial,
                       int32_t& maxComponentLength, int32_t& fsFlags, bool& ok);
    void GetDiskFreeClassic(const QString& path, double& freeBytes, double& totalBytes,
                            double& clusterBytes);
    void IsRemoteOrUnknownDrive(const QString& path, bool& flag);
    int DriveTypeOf(const QString& path);
    void GetDiskSpace(const QString& path, double& totalBytes, double& freeToCaller,
                      double& totalFree);
    bool GetDiskFreeEx(const QString& root, double& freeToCaller, double& total, double& totalFree);
    int32_t ClusterSizeEstimate(const QString& path, double totalBytes, QString fsName);
    bool HasFreeSpaceFor(const QString& path, double bytes, bool blnRoundToClusters);
    void U64ToDbl(uint32_t high, uint32_t low, double& value);
    void U32ToDbl(int32_t value32, double& value);
    void RoundUpToCluster(double bytes, float clusterBytes, double& out);
    void CompressedFileSize(const QString& path, double& bytes);
    void SizeOnDisk(const QString& path, float clusterBytes, double& bytesOnDisk);
    void RoundToClusters(double bytes, const QString& path, float clusterBytes, double& out);
    // The mount point holding path (the program folder for an empty path), ending in "/".
    QString DriveRoot(const QString& path);
    QString TrimAtNul(const QString& text);
    // The largest file the file system allows, in KB. FAT keeps its limits; a file system
    // without a known per-file limit gets the NTFS figure (no practical limit).
    void MaxFileSizeKB(const QString& path, double& maxKB, QString& fsName);
    double SngToDbl(float value);
};

// The program-wide instance.
DiskInfo& diskInfo();

// The largest file in KB that a file system of that name allows.
double maxFileSizeKBOf(const QString& fsName);
// The cluster size that a file system of that name and size in bytes usually has.
int32_t clusterSizeFromTable(const QString& fsName, double totalBytes);

// Memory figures from /proc/meminfo. Values too large for 32 bits are held at the largest one.
class MemoryStatus {
public:
    void GetMemoryStatusKB(int32_t& availPhys, int32_t& totalPhys, int32_t& memoryLoad,
                           int32_t& totalVirtual, int32_t& availVirtual, int32_t& totalPageFile,
                           int32_t& availPageFile, int32_t& availExtendedVirtual);
    void GetMemoryStatusMB(int32_t& availPhys, int32_t& totalPhys, int32_t& memoryLoad,
                           int32_t& totalVirtual, int32_t& availVirtual, int32_t& totalPageFile,
                           int32_t& availPageFile, int32_t& availExtendedVirtual);
};

// The byte figures behind MemoryStatus.
struct MemoryFigures {
    double availPhys = 0;
    double totalPhys = 0;
    int32_t memoryLoad = 0;
    double totalVirtual = 0;
    double availVirtual = 0;
    double totalPageFile = 0;
    double availPageFile = 0;
    double availExtendedVirtual = 0;
};
// From the text of /proc/meminfo, the process's VmSize in bytes and its address-space limit.
MemoryFigures memoryFiguresFrom(const QByteArray& meminfo, double vmSizeBytes,
                                double addressSpaceBytes);

/*
 * Checks disk and memory figures in two ways. Functions that only calculate get given values and
 * must return exact results. Functions that ask the system run on a temporary folder or on the
 * machine itself, where only relations can be checked, such as free space not exceeding the total.
 * Results mostly come back through reference arguments.
 */
#include "common/diskinfo.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

namespace {

// 1024 * 1024 * 1024 bytes.
constexpr double kGiB = 1073741824.0;

TEST(DiskInfo, LargestFileByFileSystem) {
    // The limits are in KB: 4194304 is 4 GiB and 2097152 is 2 GiB. Spelling counts, since "FAT32"
    // and "vfat" get the larger limit and plain "FAT" the smaller, but upper or lower case does
    // not.
    struct Case {
        const char* fs;
        double want;
    };
    // Only FAT has a per-file limit a program could meet; everything else must not refuse.
    const Case cases[] = {
        {"ext4", 1.8e16},  {"btrfs", 1.8e16},   {"xfs", 1.8e16},    {"tmpfs", 1.8e16},
        {"nfs4", 1.8e16},  {"overlay", 1.8e16}, {"", 1.8e16},       {"NTFS", 1.8e16},
        {"vfat", 4194304}, {"FAT32", 4194304},  {"fat32", 4194304}, {"msdos", 2097152},
        {"FAT", 2097152},  {"FAT16", 2097152},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(maxFileSizeKBOf(c.fs), c.want) << c.fs;
    }
}

TEST(DiskInfo, ClusterTable) {
    struct Case {
        const char* fs;
        double total;
        int32_t want;
    };
    // Totals are in bytes. The FAT rows pin the border: exactly 2 GiB already takes clusters of
    // 65536, one byte less still takes 32768.
    const Case cases[] = {
        {"NTFS", 3 * kGiB, 4096},     {"ext4", 500 * kGiB, 4096}, {"NTFS", 300000, 512},
        {"FAT32", 20 * kGiB, 16384},  {"vfat", 40 * kGiB, 32768}, {"FAT32", 60e6, 512},
        {"FAT16", 3 * kGiB, 65536},   {"FAT", 2 * kGiB, 65536},   {"FAT", 2 * kGiB - 1, 32768},
        {"msdos", 10 * kGiB, 262144},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clusterSizeFromTable(c.fs, c.total), c.want) << c.fs << " " << c.total;
    }
    // Large volumes go by the table; an empty path never asks the disk.
    EXPECT_EQ(DiskInfo().ClusterSizeEstimate("", 20 * kGiB, "FAT32"), 16384);
}

TEST(DiskInfo, RoundUpToCluster) {
    struct Case {
        double bytes;
        float cluster;
        double want;
    };
    // An empty file still takes one cluster, an exact multiple is not raised, and a cluster size
    // of 0 returns the size unchanged. 5e9 bytes need 1220704 clusters of 4096, which is
    // 5000003584 and too large for 32 bits.
    const Case cases[] = {
        {0, 4096, 4096}, {4096, 4096, 4096},        {4097, 4096, 8192},
        {100, 0, 100},   {5e9, 4096, 5000003584.0}, {8192.0 * 1000000, 4096, 8192e6},
        {1.4, 512, 512},
    };
    DiskInfo di;
    for (const Case& c : cases) {
        double out = -1;
        di.RoundUpToCluster(c.bytes, c.cluster, out);
        EXPECT_EQ(out, c.want) << c.bytes;
    }
}

TEST(DiskInfo, Conversions) {
    DiskInfo di;
    double v = 0;
    // The bits of -1 are read as an unsigned number, 2^32 - 1.
    di.U32ToDbl(-1, v);
    EXPECT_EQ(v, 4294967295.0);
    di.U32ToDbl(7, v);
    EXPECT_EQ(v, 7.0);
    // The high half comes first: 1 * 4294967296 + 5.
    di.U64ToDbl(1, 5, v);
    EXPECT_EQ(v, 4294967301.0);
    // Exact equality needs a conversion by decimal digits; plain widening of 0.1f gives a slightly
    // larger number.
    EXPECT_EQ(di.SngToDbl(0.1f), 0.1);
    EXPECT_EQ(di.TrimAtNul(QString("ext4") + QChar(0) + "junk  "), "ext4");
}

class DiskOnTestMachine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    // Removes the folder and the files made in it when the fixture is destroyed.
    QTemporaryDir m_tmp;
};

TEST_F(DiskOnTestMachine, VolumeAndSpace) {
    DiskInfo di;
    const QString root = di.DriveRoot(m_tmp.path());
    EXPECT_TRUE(root.endsWith('/'));
    // The missing end of a path does not matter, so a folder that is still to be made can be asked
    // about.
    EXPECT_EQ(di.DriveRoot(m_tmp.path() + "/not/made/yet"), root);
    EXPECT_TRUE(di.DriveRoot("").endsWith('/'));

    QString fs, label;
    uint32_t serial = 0;
    int32_t maxLen = 0, flags = 0;
    bool ok = false;
    di.GetVolumeInfo(m_tmp.path(), fs, label, serial, maxLen, flags, ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(fs.isEmpty());
    EXPECT_GT(maxLen, 0);

    double total = 0, freeToCaller = 0, totalFree = 0;
    di.GetDiskSpace(m_tmp.path(), total, freeToCaller, totalFree);
    EXPECT_GT(total, 0);
    EXPECT_GT(freeToCaller, 0);
    // A file system may hold back space from ordinary users, so the two free figures can differ,
    // but only in this direction.
    EXPECT_GE(totalFree, freeToCaller);
    EXPECT_LE(totalFree, total);
    EXPECT_GT(di.ClusterSizeEstimate(m_tmp.path(), 0, QString()), 0);
    EXPECT_TRUE(di.HasFreeSpaceFor(m_tmp.path(), 1024, true));
    // Twice the total can never fit, however full the volume is, so the result does not depend on
    // the machine.
    EXPECT_FALSE(di.HasFreeSpaceFor(m_tmp.path(), total * 2, false));

    DriveCheck dc;
    EXPECT_TRUE(dc.DriveExists(m_tmp.path()));
    EXPECT_FALSE(dc.DriveExists(""));
    EXPECT_FALSE(dc.IsNetworkPath(m_tmp.path()));
    // Starts at the opposite of the expected value, so a call that sets nothing fails the test.
    bool remote = true;
    di.IsRemoteOrUnknownDrive(m_tmp.path(), remote);
    EXPECT_FALSE(remote);
}

TEST_F(DiskOnTestMachine, SizeOnDisk) {
    QFile f(m_tmp.path() + "/one");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // Closing writes out the buffered byte; before that the file could still be found empty.
    f.close();
    DiskInfo di;
    double bytes = 0;
    di.CompressedFileSize(f.fileName(), bytes);
    EXPECT_EQ(bytes, 1.0);
    di.SizeOnDisk(f.fileName(), 4096, bytes);
    EXPECT_EQ(bytes, 4096.0);
    di.CompressedFileSize(m_tmp.path() + "/missing", bytes);
    // The variable still held 4096 from the call before, so a missing file sets 0 and does not
    // leave the argument alone.
    EXPECT_EQ(bytes, 0.0);
}

TEST_F(DiskOnTestMachine, CheckRoomForFile) {
    DriveCheck dc;
    float onDisk = 0, freeKB = 0, totalFreeKB = 0;
    int32_t result = -1;
    double maxKB = 0;
    QString fs;
    // Sizes are in KB here, and the space needed on disk may exceed the 1000.5 asked for because
    // of whole clusters.
    dc.CheckRoomForFile(m_tmp.path() + "/", 1000.5f, 5000, onDisk, freeKB, totalFreeKB, result,
                        maxKB, fs);
    EXPECT_EQ(result, 0) << fs.toStdString();
    EXPECT_FALSE(fs.isEmpty());
    EXPECT_GE(onDisk, 1000.5f);
    EXPECT_GT(freeKB, 0);
    EXPECT_GE(maxKB, 4194304.0);

    // More than the volume holds.
    dc.CheckRoomForFile(m_tmp.path() + "/", 1e15f, 5000, onDisk, freeKB, totalFreeKB, result, maxKB,
                        fs);
    // 1e15 KB stays below the 1.8e16 KB file limit of systems other than FAT, so on those it is
    // the missing space that gives 1.
    EXPECT_EQ(result, 1);
}

TEST(MemoryStatus, FiguresFromMeminfo) {
    const QByteArray meminfo =
        "MemTotal:       16777216 kB\n"
        "MemFree:         1048576 kB\n"
        "MemAvailable:    4194304 kB\n"
        "Buffers:           10000 kB\n"
        "SwapTotal:       2097152 kB\n"
        "SwapFree:        1048576 kB\n";
    // Load is (16 - 4) / 16 = 75 percent. The page file figures add memory and swap: 16 + 2 and 4
    // + 1 GiB. The second argument is address space in use, the third its size: 8 - 1 leaves 7
    // GiB.
    const MemoryFigures m = memoryFiguresFrom(meminfo, 1024.0 * 1048576, 8192.0 * 1048576);
    EXPECT_EQ(m.totalPhys, 16.0 * kGiB);
    EXPECT_EQ(m.availPhys, 4.0 * kGiB);
    EXPECT_EQ(m.memoryLoad, 75);
    EXPECT_EQ(m.totalPageFile, 18.0 * kGiB);
    EXPECT_EQ(m.availPageFile, 5.0 * kGiB);
    EXPECT_EQ(m.totalVirtual, 8.0 * kGiB);
    EXPECT_EQ(m.availVirtual, 7.0 * kGiB);

    // Without MemAvailable: free memory and what the caches give back.
    const MemoryFigures old = memoryFiguresFrom(
        "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 50 kB\n", 0, 0);
    // 100 + 50 + 50 = 200 kB, which leaves 800 of 1000 kB in use, a load of 80.
    EXPECT_EQ(old.availPhys, 200.0 * 1024);
    EXPECT_EQ(old.memoryLoad, 80);
    // Without a total there is nothing to divide by, and the load is 0.
    EXPECT_EQ(memoryFiguresFrom("", 0, 0).memoryLoad, 0);
}

TEST(MemoryStatus, ThisMachine) {
    MemoryStatus ms;
    int32_t availPhys = 0, totalPhys = 0, load = -1, totalVirt = 0, availVirt = 0, totalPage = 0,
            availPage = 0, availExt = -1;
    ms.GetMemoryStatusMB(availPhys, totalPhys, load, totalVirt, availVirt, totalPage, availPage,
                         availExt);
    EXPECT_GT(totalPhys, 0);
    EXPECT_GT(availPhys, 0);
    EXPECT_LE(availPhys, totalPhys);
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
    // The page file total includes the memory itself, so it cannot be smaller even without swap.
    EXPECT_GE(totalPage, totalPhys);
    EXPECT_EQ(availExt, 0);
    // Kept aside because the KB call below writes into the same variables.
    const int32_t totalPhysMB = totalPhys;

    // The address space in KB does not fit 32 bits: held at the largest value, not an error.
    ms.GetMemoryStatusKB(availPhys, totalPhys, load, totalVirt, availVirt, totalPage, availPage,
                         availExt);
    // The MB figure is a whole number, so the two may differ by a fraction of one MB.
    EXPECT_NEAR(totalPhys / 1024.0, totalPhysMB, 1.0);
    // A total cut down to 32 bits could have come out negative or zero.
    EXPECT_GT(totalVirt, 0);
    EXPECT_LE(availVirt, std::numeric_limits<int32_t>::max());
}

}  // namespace

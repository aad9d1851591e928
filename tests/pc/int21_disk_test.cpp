// INT 21h function 36h: how a host file system's size is put into DOS's
// 16-bit registers (a table of volumes by hand), and the call itself on a
// drive mapped to a temporary directory, on the current drive, and on drives
// that are invalid or not ready. The host's free space changes while tests
// run, so the call is compared with statvfs within a margin.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>

#include "pc/dos_filesystem.h"
#include "pc/int21_disk.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;
using namespace dos_test;

namespace {

constexpr std::uint64_t kKiB = 1024, kMiB = 1024 * kKiB, kGiB = 1024 * kMiB;

TEST(DiskGeometry, VolumesAreCutIntoTheClustersDosWouldUse) {
    struct Case {
        std::uint64_t free_bytes, total_bytes;
        DiskGeometry expected;  // sectors per cluster, free clusters, bytes per sector, total clusters
    };
    const Case cases[] = {
        {0, 0, {1, 0, 512, 0}},
        {5 * kMiB, 10 * kMiB, {1, 10240, 512, 20480}},
        // 65536 sectors do not fit in 65535 clusters of one sector.
        {32 * kMiB, 32 * kMiB, {2, 32768, 512, 32768}},
        {40 * kMiB, 100 * kMiB, {4, 20480, 512, 51200}},
        // 1 GiB takes 32 KiB clusters: more than 32767 of them free.
        {kGiB - 1, kGiB, {64, 32767, 512, 32768}},
        {kGiB, kGiB, {64, 32768, 512, 32768}},
        // A part of a cluster is not free space DOS can give out.
        {700 * kMiB + 32 * kKiB - 1, kGiB, {64, 22400, 512, 32768}},
        // Larger than DOS's largest volume: 65535 clusters of 32 KiB, free
        // space included, 2147450880 bytes.
        {70 * kGiB, 80 * kGiB, {64, 65535, 512, 65535}},
        {kGiB, 80 * kGiB, {64, 32768, 512, 65535}},
        // Figures where free exceeds the volume are held to the volume.
        {20 * kMiB, 10 * kMiB, {1, 20480, 512, 20480}},
    };
    for (const Case& c : cases) {
        const DiskGeometry g = dos_disk_geometry(c.free_bytes, c.total_bytes);
        SCOPED_TRACE(testing::Message() << c.free_bytes << " of " << c.total_bytes);
        EXPECT_EQ(g.sectors_per_cluster, c.expected.sectors_per_cluster);
        EXPECT_EQ(g.free_clusters, c.expected.free_clusters);
        EXPECT_EQ(g.bytes_per_sector, c.expected.bytes_per_sector);
        EXPECT_EQ(g.total_clusters, c.expected.total_clusters);
    }
}

struct Answer {
    std::uint16_t ax, bx, cx, dx;
    std::uint64_t free_bytes() const { return std::uint64_t{ax} * cx * bx; }
};

Answer free_disk_space(std::uint8_t dl) {
    RegisterBlock in{}, out{};
    in.dl = dl;
    EXPECT_EQ(dos_call(0x36, in, &out), 0) << "function 36h never sets carry";
    auto w = [](std::uint16_t h, std::uint16_t l) { return static_cast<std::uint16_t>((h << 8) | l); };
    return {w(out.ah, out.al), w(out.bh, out.bl), w(out.ch, out.cl), w(out.dh, out.dl)};
}

// What the host says of the file system holding dir, as function 36h would put it.
std::uint64_t host_free_bytes(const std::string& dir) {
    struct statvfs fs {};
    EXPECT_EQ(::statvfs(dir.c_str(), &fs), 0);
    return std::uint64_t{fs.f_bavail} * fs.f_frsize;
}

class FreeDiskSpace : public testing::Test {
protected:
    void SetUp() override { boot_scripted(); }
    void TearDown() override { shutdown(); }
    TempTree tree_;
    ScopedEnv drive_d_{"PC_DRIVE_D", tree_.root()};
    ScopedEnv drive_e_{"PC_DRIVE_E", tree_.path("missing")};
};

TEST_F(FreeDiskSpace, ComesFromTheHostFileSystemBehindTheDrive) {
    const std::uint64_t host = host_free_bytes(tree_.root());
    constexpr std::uint64_t kLargest = 65535ull * 64 * 512;
    constexpr std::uint64_t kDrift = 64 * kMiB;  // other programs write meanwhile
    for (const std::uint8_t dl : {std::uint8_t{4}, std::uint8_t{0}}) {
        if (dl == 0) {
            ASSERT_TRUE(dos_select_drive(3));
        }
        const Answer a = free_disk_space(dl);
        SCOPED_TRACE(testing::Message() << "DL = " << int{dl});
        EXPECT_EQ(a.cx, 512);
        EXPECT_LE(a.bx, a.dx);
        if (host > kLargest + kDrift) {
            EXPECT_EQ(a.free_bytes(), kLargest);
        } else {
            EXPECT_NEAR(static_cast<double>(a.free_bytes()), static_cast<double>(host), static_cast<double>(kDrift));
        }
    }
}

TEST_F(FreeDiskSpace, InvalidOrNotReadyDrivesAnswerFfff) {
    struct Case {
        std::uint8_t dl;
        const char* what;
    };
    for (const Case& c : {Case{2, "B: unmapped"}, Case{5, "E: mapped to a missing directory"},
                          Case{27, "past Z:"}, Case{255, "DL = FFh"}}) {
        EXPECT_EQ(free_disk_space(c.dl).ax, 0xFFFF) << c.what;
    }
}

}  // namespace

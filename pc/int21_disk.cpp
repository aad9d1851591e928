// Free disk space and the volume's serial number from the host file system
// behind a drive; see int21_disk.h.
// The space is what statvfs says an unprivileged user may still write
// (f_bavail), of the file system that holds the drive's host root.
#include "pc/int21_disk.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <optional>
#include <string>

#include "pc/dos_filesystem.h"

namespace pc {
namespace {

constexpr std::uint64_t kBytesPerSector = 512;
constexpr std::uint16_t kLargestSectorsPerCluster = 64;  // 32 KiB, DOS 6's largest cluster
constexpr std::uint64_t kMostClusters = 0xFFFF;          // what a 16-bit register holds
constexpr std::uint16_t kNoSuchDrive = 0xFFFF;

}  // namespace

DiskGeometry dos_disk_geometry(std::uint64_t free_bytes, std::uint64_t total_bytes) {
    std::uint16_t sectors = 1;
    while (sectors < kLargestSectorsPerCluster && total_bytes / (sectors * kBytesPerSector) > kMostClusters)
        sectors = static_cast<std::uint16_t>(sectors * 2);
    const std::uint64_t cluster = sectors * kBytesPerSector;
    const std::uint64_t total = std::min(total_bytes / cluster, kMostClusters);
    // Free space never exceeds the volume, even if the host's figures disagree.
    const std::uint64_t free = std::min(free_bytes / cluster, total);
    return {sectors, static_cast<std::uint16_t>(free), static_cast<std::uint16_t>(kBytesPerSector),
            static_cast<std::uint16_t>(total)};
}

std::optional<HostVolume> host_volume(int drive) {
    const std::optional<std::string> root = drive_status(drive) == PathStatus::Ok ? drive_root(drive) : std::nullopt;
    struct statvfs fs {};
    if (!root || ::statvfs(root->c_str(), &fs) != 0) return std::nullopt;
    const std::uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    const std::uint64_t id = fs.f_fsid;
    return HostVolume{std::uint64_t{fs.f_bavail} * unit, std::uint64_t{fs.f_blocks} * unit,
                      static_cast<std::uint32_t>(id ^ (id >> 32))};
}

void int21_free_disk_space(Registers& regs) {
    const int drive = regs.dl() == 0 ? dos_current_drive() : regs.dl() - 1;
    // An invalid drive answers FFFFh. So does one that is not ready: DOS
    // raises the critical-error interrupt first, and this is its answer after
    // a handler that says "fail"; until that interrupt is raised from the
    // services (int21_dos.cpp's fail_not_ready), the call answers as after it.
    const std::optional<HostVolume> volume = host_volume(drive);
    if (!volume) {
        regs.ax = kNoSuchDrive;
        return;
    }
    const DiskGeometry g = dos_disk_geometry(volume->free_bytes, volume->total_bytes);
    regs.ax = g.sectors_per_cluster;
    regs.bx = g.free_clusters;
    regs.cx = g.bytes_per_sector;
    regs.dx = g.total_clusters;
}

}  // namespace pc

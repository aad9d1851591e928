// INT 21h function 36h, free disk space, and how a host file system is
// described in DOS's 16-bit registers; the volume behind a drive as DIR and
// VOL show it. Units: bytes, 512-byte sectors and
// clusters of a power of two of them; drives 0 = A. The drive letters and
// their host directories are dos_filesystem.cpp's; int21_dos.cpp dispatches.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/cpu.h"

namespace pc {

// A disk as function 36h reports it.
struct DiskGeometry {
    std::uint16_t sectors_per_cluster = 1;  // AX
    std::uint16_t free_clusters = 0;        // BX
    std::uint16_t bytes_per_sector = 512;   // CX
    std::uint16_t total_clusters = 0;       // DX
};

// The cluster size DOS 6 would give a volume of total_bytes (the smallest
// power of two of sectors, up to 64, that keeps it within 65535 clusters),
// and the free and total space in whole clusters of it. A volume larger than
// DOS's largest, 65535 clusters of 32 KiB (2 GiB less 32 KiB), is shown as
// that largest, free space included: DOS 7 answers the same for its large
// drives, and callers that multiply the registers in signed 32-bit
// arithmetic stay right.
DiskGeometry dos_disk_geometry(std::uint64_t free_bytes, std::uint64_t total_bytes);

// The host file system that holds a drive's root, as statvfs describes it:
// free_bytes is what an unprivileged user may still write (f_bavail), and
// serial_number the file system's id (f_fsid) folded to DOS's 32 bits, so
// it stays the same from run to run and tells file systems apart as DOS's
// volume serial numbers do. None for an invalid drive, one that is not
// ready, or a file system that cannot be asked.
struct HostVolume {
    std::uint64_t free_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::uint32_t serial_number = 0;
};
std::optional<HostVolume> host_volume(int drive);

// DL = drive (0 = current, 1 = A). AX, BX, CX, DX as DiskGeometry; AX = FFFFh
// for an invalid drive, a drive that is not ready or a host file system that
// cannot be asked.
void int21_free_disk_space(Registers& regs);

}  // namespace pc

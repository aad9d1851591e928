// The system status screen: a centred window listing what the machine has,
// each line found out by its own probe, shown until a key. The probes ask
// DOS, the BIOS, the expanded memory manager, the ROM model byte or the
// processor, always through call_interrupt, far_copy or the processor's own
// answers (pc/processor_probe.h); none keeps anything between calls, so
// every visit probes again.
//
// Units: bytes, KiB ("k" on the screen), 16 KiB expanded memory pages and
// 16-byte paragraphs as each probe says. Positions are (row, column) on the
// 80 x 25 screen. The equipment list is read_equipment's (menu/screen/video.h)
// and the video type name start-up's (video_type_name,
// menu/state/startup_globals.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void system_status();

// Free bytes on a drive (0 = current, 1 = A): sectors per cluster x bytes
// per sector x free clusters, in unsigned 32-bit arithmetic.
std::uint32_t disk_free_bytes(int drive);

struct DosVersion {
    int major = 0;
    int minor = 0;
};
DosVersion dos_version();

// The figure of the MEMORY FREE line: the largest free DOS block, in bytes,
// plus the 6375 paragraphs this program itself occupies on a PC.
long show_memory_free();

// From the ROM model byte: 0 PC, 1 XT, 2 PCjr, 3 AT; -1 for any other.
int machine_model();

// The BIOS status byte of printer port 0-2; -1 for any other port.
int printer_status(int port);

// 86, 186, 286 or 386 (the last for every later processor too).
int cpu_type();

// KiB above 1 MiB; 0 when the BIOS has no such service or answers with the
// top bit set.
int extended_memory_kb();

// 1 when an expanded memory manager is loaded and reports itself working.
int ems_present();
// 16 KiB pages in all; 0 without a manager.
int ems_total_pages();
// The next two only when ems_present gave 1.
int ems_free_pages();
int ems_page_frame();

// The current drive and directory as the window shows it ("C:\MENU"): at
// most kMaxStatusPath characters, see system_status.cpp for how a longer one
// is shortened.
inline constexpr std::size_t kMaxStatusPath = 59;
std::string status_path();

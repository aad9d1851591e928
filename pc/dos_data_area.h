// Where DOS keeps its own state in machine memory: the current drive, each
// drive's current directory and the calendar date. On a PC this lives inside
// DOS's kernel data; here it sits at a fixed place in low memory so that every
// program of a machine session, mapping the same memory, sees the drive and
// directory the previous one left, as under DOS. This is the one place these
// offsets are named. The services that read and write them are
// dos_filesystem.cpp (drive, directories) and int21_dos.cpp (date, the
// BREAK and VERIFY flags).
//
// Units: offsets are bytes from segment kSegment; drives are numbered 0 = A
// to 25 = Z.
#pragma once

#include <cstdint>

#include "pc/machine_memory.h"

namespace pc::dos_area {

// Segment 0070h, where DOS's own resident code starts on a PC: above the
// interrupt vectors (0000-03FF), the BIOS data area (0400-04FF) and the DOS
// communication area (0500-05FF), and well below the running program's data
// at 0800h (cpu.cpp).
inline constexpr std::uint16_t kSegment = 0x0070;

inline constexpr std::uint16_t kCurrentDrive = 0x00;  // byte: 0 = A
inline constexpr std::uint16_t kDateYear = 0x02;      // word: 1980 .. 2099 when set through DOS
inline constexpr std::uint16_t kDateMonth = 0x04;     // byte: 1 .. 12
inline constexpr std::uint16_t kDateDay = 0x05;       // byte: 1 .. 31
// The running program's owner id for the memory arena (dos_memory.cpp), as
// DOS keeps the current PSP, and the id the next program to start gets.
inline constexpr std::uint16_t kCurrentProcess = 0x06;  // word: never 0 once booted
inline constexpr std::uint16_t kNextProcess = 0x08;     // word
// BREAK and VERIFY (functions 33h, 2Eh and 54h): 0 off, 1 on. DOS keeps them
// for the whole machine, so a session's programs all see what BREAK set.
inline constexpr std::uint16_t kBreakFlag = 0x0A;   // byte
inline constexpr std::uint16_t kVerifyFlag = 0x0B;  // byte

// LASTDRIVE=Z: every letter has a slot, mapped or not.
inline constexpr int kDriveCount = 26;

// One slot per drive holding its current directory as DOS function 47h
// returns it: ASCIIZ, components separated by '\', no drive letter and no
// leading backslash; empty for the root. DOS keeps 64 bytes per drive, which a
// host directory outgrows at once, so a slot holds 255 characters and the
// NUL. A change of directory whose result would not fit is refused (never
// truncated: a cut path names another directory).
inline constexpr std::uint16_t kDirectoryTable = 0x10;
inline constexpr std::uint16_t kDirectorySlotSize = 256;
inline constexpr std::uint16_t kMaxDirectoryLength = kDirectorySlotSize - 1;

inline constexpr std::uint16_t directory_slot(int drive) {
    return static_cast<std::uint16_t>(kDirectoryTable + drive * kDirectorySlotSize);
}

// One past the last byte the area uses.
inline constexpr std::uint16_t kEnd = directory_slot(kDriveCount);

inline constexpr std::uint32_t kStartLinear = linear(kSegment, 0);
inline constexpr std::uint32_t kEndLinear = linear(kSegment, kEnd);
static_assert(kStartLinear >= 0x600, "must stay clear of the vectors, the BIOS data area and the DOS communication area");
static_assert(kEndLinear <= linear(0x0800, 0), "must end below the running program's data segment (cpu.cpp)");

}  // namespace pc::dos_area

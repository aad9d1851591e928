// Machine memory: the 1 MiB real-mode address space every program of ours
// works in. A far address is segment:offset, linear = segment * 16 + offset,
// wrapped at 1 MiB as on an 8086 (A20 off). All reads and writes of machine
// memory go through these accessors; multi-byte values are little-endian and
// may straddle the wrap, so they are assembled byte by byte.
//
// The memory is one mmap'd region: anonymous for a machine of its own (tests,
// a program booted directly), or a shared mapping of the session's file
// (machine_session.cpp), which outlives each program. After the 1 MiB comes
// the session area: layer state that every program of the session shares
// but no DOS program can address (the machine profile).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

inline constexpr std::uint32_t kMemorySize = 0x100000;  // 1 MiB
inline constexpr std::uint32_t kAddressMask = kMemorySize - 1;

// A segment:offset pair as the programs see it.
struct FarAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

inline constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
    return ((std::uint32_t{segment} << 4) + offset) & kAddressMask;
}
inline constexpr std::uint32_t linear(FarAddress a) { return linear(a.segment, a.offset); }

// Room after the 1 MiB for the session's shared layer state: one page.
inline constexpr std::uint32_t kSessionAreaSize = 4096;
inline constexpr std::uint32_t kMappedSize = kMemorySize + kSessionAreaSize;

// Maps fresh, zeroed machine memory (replacing any earlier one).
void map_memory();
// Maps kMappedSize bytes of an open file, shared, as machine memory
// (replacing any earlier one); the file must be that long. False when the
// mapping fails; the descriptor may be closed afterwards.
bool map_memory_file(int fd);
// The session area, kSessionAreaSize bytes right after the 1 MiB.
std::uint8_t* session_area();
// Unmaps it; accessors must not be used afterwards.
void unmap_memory();
bool memory_mapped();

// The raw base, for the backends that diff video memory and for far_copy.
std::uint8_t* memory_base();

std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset);
std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset);
std::uint32_t read_dword(std::uint16_t segment, std::uint16_t offset);
void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
void write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
void write_dword(std::uint16_t segment, std::uint16_t offset, std::uint32_t value);

// Linear forms, used by the layer's own services.
std::uint8_t read_linear(std::uint32_t address);
void write_linear(std::uint32_t address, std::uint8_t value);

// Bulk copies between host memory and machine memory, wrapping at 1 MiB.
void copy_from_machine(std::uint32_t address, std::span<std::uint8_t> out);
void copy_to_machine(std::uint32_t address, std::span<const std::uint8_t> in);

}  // namespace pc

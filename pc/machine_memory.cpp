// Machine memory mapping and its typed accessors; see machine_memory.h.
#include "pc/machine_memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace {
// Holds the address of the one mapping that the functions below create, replace, test and index.
// Both mapping functions drop the earlier region before making a new one, and the accessors
// dereference the pointer unchecked, so a mapping must exist before any read, write or copy.
// Addresses are masked to 20 bits on the way in, which keeps the accessors out of the session area
// behind the 1 MiB.
std::uint8_t* g_memory = nullptr;

// A copy that does not run past the top of memory is one memcpy; one that
// does wraps to the bottom byte by byte, as the address lines do.
bool within_memory(std::uint32_t address, std::size_t size) {
    // The first test also protects the subtraction: an address above kMemorySize would wrap it to
    // a huge unsigned value. At 0xFFFFF one byte fits, two do not.
    return address <= kAddressMask && size <= kMemorySize - address;
}
}  // namespace

void map_memory() {
    unmap_memory();
    // MAP_SHARED keeps parent and child on the same pages after a fork; a private mapping would
    // split at the first write.
    void* p = mmap(nullptr, kMappedSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("machine memory");
        std::exit(1);
    }
    g_memory = static_cast<std::uint8_t*>(p);
}

bool map_memory_file(int fd) {
    // The old region goes first, so a failed mmap leaves no machine memory at all.
    unmap_memory();
    void* p = mmap(nullptr, kMappedSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    g_memory = static_cast<std::uint8_t*>(p);
    return true;
}

std::uint8_t* session_area() { return g_memory + kMemorySize; }

void unmap_memory() {
    if (g_memory) munmap(g_memory, kMappedSize);
    g_memory = nullptr;
}

bool memory_mapped() { return g_memory != nullptr; }

std::uint8_t* memory_base() { return g_memory; }

std::uint8_t read_linear(std::uint32_t address) { return g_memory[address & kAddressMask]; }
void write_linear(std::uint32_t address, std::uint8_t value) { g_memory[address & kAddressMask] = value; }

std::uint8_t read_byte(std::uint16_t segment, std::uint16_t offset) {
    return g_memory[linear(segment, offset)];
}

std::uint16_t read_word(std::uint16_t segment, std::uint16_t offset) {
    std::uint32_t a = linear(segment, offset);
    // The high byte comes from the next linear address, not from the segment's start: 1000:FFFF
    // reads 0x1FFFF and 0x20000.
    return static_cast<std::uint16_t>(read_linear(a) | (read_linear(a + 1) << 8));
}

std::uint32_t read_dword(std::uint16_t segment, std::uint16_t offset) {
    std::uint32_t a = linear(segment, offset);
    // Widened before shifting, since a byte of 0x80 or more shifted by 24 would reach an int's
    // sign bit.
    return std::uint32_t{read_linear(a)} | (std::uint32_t{read_linear(a + 1)} << 8) |
           (std::uint32_t{read_linear(a + 2)} << 16) | (std::uint32_t{read_linear(a + 3)} << 24);
}

void write_byte(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
    g_memory[linear(segment, offset)] = value;
}

void write_word(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    std::uint32_t a = linear(segment, offset);
    write_linear(a, static_cast<std::uint8_t>(value));
    write_linear(a + 1, static_cast<std::uint8_t>(value >> 8));
}

void write_dword(std::uint16_t segment, std::uint16_t offset, std::uint32_t value) {
    std::uint32_t a = linear(segment, offset);
    for (int i = 0; i < 4; ++i) write_linear(a + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

void copy_from_machine(std::uint32_t address, std::span<std::uint8_t> out) {
    if (within_memory(address, out.size())) {
        std::memcpy(out.data(), g_memory + address, out.size());
        return;
    }
    // Four bytes from 0xFFFFE come from 0xFFFFE, 0xFFFFF, 0 and 1.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = read_linear(address + static_cast<std::uint32_t>(i));
}

void copy_to_machine(std::uint32_t address, std::span<const std::uint8_t> in) {
    if (within_memory(address, in.size())) {
        std::memcpy(g_memory + address, in.data(), in.size());
        return;
    }
    // Input longer than 1 MiB overwrites its own earlier bytes.
    for (std::size_t i = 0; i < in.size(); ++i) write_linear(address + static_cast<std::uint32_t>(i), in[i]);
}

}  // namespace pc

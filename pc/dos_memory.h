// The DOS memory arena: the chain of memory control blocks that INT 21h
// functions 48h (allocate) and 49h (free) work on, the running program's
// owner id, and the one query the menu program needs for the hand-off block
// (which live block holds a far address, and how much of it lies beyond).
//
// Units: segments and sizes are in paragraphs (16 bytes); the chain starts at
// a fixed segment and ends at the top of conventional memory that the BIOS
// reports (0040:0013, at most 640 KiB). Everything lives in machine memory,
// so every program of a machine session sees the same blocks, as under DOS.
// The registers are read and written here; int21_dos.cpp only dispatches.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/cpu.h"
#include "pc/machine_memory.h"

namespace pc {

namespace dos_error {
inline constexpr std::uint16_t kArenaTrashed = 0x07;        // memory control blocks destroyed
inline constexpr std::uint16_t kInsufficientMemory = 0x08;  // BX then holds the largest free block
inline constexpr std::uint16_t kInvalidBlock = 0x09;        // ES names no block of the chain
}  // namespace dos_error

namespace dos_memory {
// The first memory control block. Above the DOS data area (0070h, which ends
// below 0800h) and the running program's data segment with its transfer
// buffer (0800h, 64 KiB at most: up to 17FFh), so neither is ever handed out.
inline constexpr std::uint16_t kArenaStart = 0x1800;
// Top of conventional memory when the BIOS reports more: A000h, where video
// memory begins.
inline constexpr std::uint16_t kArenaLimit = 0xA000;
// Block signatures, as DOS writes them: 'M' for a block followed by another,
// 'Z' for the last.
inline constexpr std::uint8_t kMiddle = 0x4D;
inline constexpr std::uint8_t kLast = 0x5A;
// A free block's owner.
inline constexpr std::uint16_t kFree = 0;
}  // namespace dos_memory

// Boot state: one free block from kArenaStart to the top of conventional
// memory (none when the profile has too little memory to reach the arena),
// and the first program (id 1) running.
void reset_dos_memory();

// INT 21h 48h: BX = paragraphs wanted. Success: AX = segment of the block,
// which the running program then owns. Failure: carry, AX = 8 and BX = the
// largest free block (the answer a probe with BX = FFFFh is after), or AX = 7
// when the chain is damaged.
void int21_allocate_memory(Registers& regs);
// INT 21h 49h: ES = segment of a block (as 48h returned it). Failure: carry
// and AX = 9 when ES is not the start of a block in the chain, AX = 7 when
// the chain is damaged.
void int21_free_memory(Registers& regs);

// The running program's owner id (never 0), as DOS keeps the current PSP.
std::uint16_t dos_current_process();
// A new program starts (what DOS's EXEC does for a child): it gets the next
// id, which becomes current and is returned. The caller keeps the parent's id
// for dos_end_process.
std::uint16_t dos_start_process();
// The running program ends: every block it owns is freed, as DOS frees a
// terminating program's memory, and `parent` runs again.
void dos_end_process(std::uint16_t parent);

// A block that is allocated (owner not 0) and contains the address.
struct ArenaBlock {
    std::uint16_t segment = 0;     // first paragraph of the block's data
    std::uint16_t paragraphs = 0;  // its size
    std::uint16_t owner = 0;
    std::uint32_t bytes_from_address = 0;  // bytes of the block from the address to its end
};
// The allocated block whose data hold the far address; none when the address
// lies in a free block, on a control block, outside the arena, or the chain
// is damaged.
std::optional<ArenaBlock> dos_allocated_block_at(FarAddress address);

}  // namespace pc

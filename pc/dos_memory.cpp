// The DOS memory arena in machine memory: memory control blocks from
// kArenaStart to the top of conventional memory, INT 21h 48h and 49h, the
// running program's owner id and the block query; see dos_memory.h.
//
// A control block is one paragraph, laid out as DOS lays it out: byte 0 the
// signature ('M', or 'Z' for the last block), word 1 the owner (0 = free),
// word 3 the size of the block's data in paragraphs; the data follow at the
// next paragraph. Nothing here trusts the chain: memory is shared by every
// program of a session and any of them may scribble on it, so every walk
// checks each block and stops at the first that does not fit, answering
// "memory control blocks destroyed" (AX = 7) as DOS does.
#include "pc/dos_memory.h"

#include <algorithm>

#include "pc/bios_data_area.h"
#include "pc/dos_data_area.h"

namespace pc {
namespace {

using namespace dos_memory;

constexpr std::uint16_t kSignature = 0;  // byte
constexpr std::uint16_t kOwner = 1;      // word
constexpr std::uint16_t kSize = 3;       // word
constexpr std::uint16_t kFirstProcess = 1;

struct Mcb {
    std::uint16_t at = 0;  // segment of the control block itself
    std::uint8_t signature = kLast;
    std::uint16_t owner = kFree;
    std::uint16_t size = 0;
    std::uint32_t next() const { return std::uint32_t{at} + 1 + size; }
};

Mcb read_mcb(std::uint16_t at) {
    return {at, read_byte(at, kSignature), read_word(at, kOwner), read_word(at, kSize)};
}

void write_mcb(const Mcb& m) {
    write_byte(m.at, kSignature, m.signature);
    write_word(m.at, kOwner, m.owner);
    write_word(m.at, kSize, m.size);
}

// The paragraph above the arena: the conventional memory the BIOS reports,
// at most kArenaLimit.
std::uint32_t arena_top() {
    const std::uint32_t kb = read_word(bda::kSegment, bda::kMemorySizeKb);
    return std::min<std::uint32_t>(kb * 64, kArenaLimit);
}

// Room for at least a control block and one paragraph of data.
bool arena_present() { return arena_top() >= std::uint32_t{kArenaStart} + 2; }

enum class Walk : std::uint8_t { Ended, Stopped, Trashed };

// Calls visit(Mcb&) for each block in order until it returns true (Stopped),
// the 'Z' block has been visited (Ended) or a block does not fit (Trashed):
// a bad signature, or data reaching past the top (or, for an 'M' block,
// leaving no room for the next control block). Every block moves the walk
// at least one paragraph on, so it always ends.
template <class Visit>
Walk walk(Visit&& visit) {
    if (!arena_present()) return Walk::Ended;
    const std::uint32_t top = arena_top();
    std::uint32_t at = kArenaStart;
    while (true) {
        Mcb m = read_mcb(static_cast<std::uint16_t>(at));
        if (m.signature != kMiddle && m.signature != kLast) return Walk::Trashed;
        if (m.next() > top || (m.signature == kMiddle && m.next() >= top)) return Walk::Trashed;
        if (visit(m)) return Walk::Stopped;
        if (m.signature == kLast) return Walk::Ended;
        at = m.next();
    }
}

// DOS joins neighbouring free blocks when it next looks for memory; so do we,
// before every allocation. False when the chain is damaged.
bool join_free_blocks() {
    const Walk result = walk([](Mcb& m) {
        if (m.owner != kFree) return false;
        while (m.signature == kMiddle) {
            const Mcb next = read_mcb(static_cast<std::uint16_t>(m.next()));
            if (next.owner != kFree || (next.signature != kMiddle && next.signature != kLast)) break;
            const std::uint32_t joined = std::uint32_t{m.size} + 1 + next.size;
            if (joined > 0xFFFF || m.at + 1 + joined > arena_top()) break;  // leave a damaged neighbour for the walk to find
            m.size = static_cast<std::uint16_t>(joined);
            m.signature = next.signature;
            write_mcb(m);
        }
        return false;
    });
    return result != Walk::Trashed;
}

void fail(Registers& regs, std::uint16_t code) {
    regs.carry = true;
    regs.ax = code;
}

}  // namespace

void reset_dos_memory() {
    write_word(dos_area::kSegment, dos_area::kCurrentProcess, kFirstProcess);
    write_word(dos_area::kSegment, dos_area::kNextProcess, kFirstProcess + 1);
    if (!arena_present()) return;
    write_mcb({kArenaStart, kLast, kFree, static_cast<std::uint16_t>(arena_top() - kArenaStart - 1)});
}

// First fit, as DOS allocates by default. A block larger than asked for is
// split, its rest becoming a free block of its own; BX = 0 takes a block of
// no paragraphs, which DOS allows too.
void int21_allocate_memory(Registers& regs) {
    const std::uint16_t wanted = regs.bx;
    if (!join_free_blocks()) {
        fail(regs, dos_error::kArenaTrashed);
        return;
    }
    std::uint16_t largest = 0;
    Mcb chosen{};
    bool found = false;
    const Walk result = walk([&](Mcb& m) {
        if (m.owner != kFree) return false;
        largest = std::max(largest, m.size);
        if (m.size < wanted) return false;
        chosen = m;
        found = true;
        return true;
    });
    if (result == Walk::Trashed) {
        fail(regs, dos_error::kArenaTrashed);
        return;
    }
    if (!found) {
        fail(regs, dos_error::kInsufficientMemory);
        regs.bx = largest;
        return;
    }
    if (chosen.size > wanted) {
        const Mcb rest{static_cast<std::uint16_t>(chosen.at + 1 + wanted), chosen.signature, kFree,
                       static_cast<std::uint16_t>(chosen.size - wanted - 1)};
        write_mcb(rest);
        chosen.signature = kMiddle;
        chosen.size = wanted;
    }
    chosen.owner = dos_current_process();
    write_mcb(chosen);
    regs.ax = static_cast<std::uint16_t>(chosen.at + 1);
}

// DOS does not mind freeing a block that is already free; it minds an ES
// that is not a block at all, which it tells from the chain, not from a
// signature that anything could have written.
void int21_free_memory(Registers& regs) {
    const std::uint16_t segment = regs.es;
    bool found = false;
    const Walk result = walk([&](Mcb& m) {
        if (std::uint32_t{m.at} + 1 != segment) return false;
        m.owner = kFree;
        write_mcb(m);
        found = true;
        return true;
    });
    if (result == Walk::Trashed) {
        fail(regs, dos_error::kArenaTrashed);
        return;
    }
    if (!found) fail(regs, dos_error::kInvalidBlock);
}

std::uint16_t dos_current_process() {
    const std::uint16_t id = read_word(dos_area::kSegment, dos_area::kCurrentProcess);
    return id != 0 ? id : kFirstProcess;
}

// After 65535 starts in one session the ids come round again, skipping 0;
// by then the programs that had the low ids have long ended.
std::uint16_t dos_start_process() {
    std::uint16_t id = read_word(dos_area::kSegment, dos_area::kNextProcess);
    if (id == 0) id = kFirstProcess;
    std::uint16_t next = static_cast<std::uint16_t>(id + 1);
    if (next == 0) next = kFirstProcess;
    write_word(dos_area::kSegment, dos_area::kNextProcess, next);
    write_word(dos_area::kSegment, dos_area::kCurrentProcess, id);
    return id;
}

// A parent of 0 (no program owns memory as 0) is taken as the first program.
void dos_end_process(std::uint16_t parent) {
    const std::uint16_t ending = dos_current_process();
    walk([&](Mcb& m) {
        if (m.owner == ending) {
            m.owner = kFree;
            write_mcb(m);
        }
        return false;
    });
    write_word(dos_area::kSegment, dos_area::kCurrentProcess, parent != 0 ? parent : kFirstProcess);
}

std::optional<ArenaBlock> dos_allocated_block_at(FarAddress address) {
    const std::uint32_t where = linear(address);
    std::optional<ArenaBlock> block;
    const Walk result = walk([&](Mcb& m) {
        const std::uint32_t start = (std::uint32_t{m.at} + 1) * 16;
        const std::uint32_t end = m.next() * 16;
        if (where < start || where >= end) return where < start;  // past it: the chain is in address order
        if (m.owner != kFree)
            block = ArenaBlock{static_cast<std::uint16_t>(m.at + 1), m.size, m.owner, end - where};
        return true;
    });
    if (result == Walk::Trashed) return std::nullopt;
    return block;
}

}  // namespace pc

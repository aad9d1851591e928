// The hand-off block address and the writes into the launcher's block; see
// handoff.h. Machine memory is reached only through far_copy and the arena
// query of the PC layer.
#include "menu/state/handoff.h"

#include <cstring>

#include "pc/cpu.h"
#include "pc/dos_memory.h"

HandoffState handoff{};

namespace {

constexpr std::size_t kAddressLength = 9;  // "SSSS:OOOO"
constexpr std::size_t kCommandMax = sizeof HandoffBlock::command - 1;
constexpr std::size_t kLastActionMax = sizeof HandoffBlock::last_action - 1;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parse_hex4(const char* text, std::uint16_t& value) {
    std::uint16_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hex_digit(text[i]);
        if (d < 0) return false;
        v = static_cast<std::uint16_t>(v << 4 | d);
    }
    value = v;
    return true;
}

// A field of the block as a far address of its own, normalised from the
// block's linear address: the writes then cover exactly the bytes that the
// usability check measured, even when the block's offset is near FFFFh.
pc::FarPointer field(std::size_t field_offset) {
    const std::uint32_t at = (pc::linear(handoff.address) + static_cast<std::uint32_t>(field_offset)) & pc::kAddressMask;
    return pc::FarPointer::machine(static_cast<std::uint16_t>(at >> 4), static_cast<std::uint16_t>(at & 0x0F));
}

}  // namespace

void reset_handoff() { handoff = HandoffState{}; }

bool parse_handoff_address(const char* text, pc::FarAddress& out) {
    if (text == nullptr) return false;
    // strnlen: a text longer than an address is refused without walking it all.
    if (strnlen(text, kAddressLength + 1) != kAddressLength || text[4] != ':') return false;
    pc::FarAddress a{};
    if (!parse_hex4(text, a.segment) || !parse_hex4(text + 5, a.offset)) return false;
    out = a;
    return true;
}

void set_handoff_address(const char* argument) {
    reset_handoff();
    handoff.present = parse_handoff_address(argument, handoff.address);
}

// "Allocated by the launcher" is checked the way DOS would let one tell: the
// address lies in an allocated block of the DOS arena, at least 202 bytes of
// that block remain from the address on, and the block's owner is not the
// running program (the menu program allocates nothing there itself, so a
// block it owns can only come from a forged address). Free memory, control
// blocks, anything outside the arena (the program's own data, video memory,
// the BIOS and DOS areas) and a block too small are refused. On a host there
// are no real-mode far addresses at all: the address names machine memory,
// which the launcher and the menu program share in a machine session.
bool handoff_block_usable() {
    if (!handoff.present) return false;
    const auto block = pc::dos_allocated_block_at(handoff.address);
    return block && block->owner != pc::dos_current_process() && block->bytes_from_address >= sizeof(HandoffBlock);
}

bool handoff_write_last_action(const char* text) {
    if (!handoff_block_usable()) return false;
    // The text and its NUL go over in one copy, so at most 80 characters are
    // put in a buffer of our own with the NUL after them.
    char copy[kLastActionMax + 1] = {};
    const std::size_t length = text != nullptr ? strnlen(text, kLastActionMax) : 0;
    if (length > 0) std::memcpy(copy, text, length);
    pc::far_copy(length + 1, pc::FarPointer::near(copy), field(offsetof(HandoffBlock, last_action)));
    return true;
}

bool handoff_write_command(const char* command, bool pause_after) {
    if (command == nullptr || strnlen(command, kCommandMax + 1) > kCommandMax) return false;
    if (!handoff_block_usable()) return false;
    const std::uint8_t flag = pause_after ? 0xFF : 0;
    pc::far_copy(1, pc::FarPointer::near(&flag), field(offsetof(HandoffBlock, pause_after)));
    pc::far_copy(std::strlen(command) + 1, pc::FarPointer::near(command), field(offsetof(HandoffBlock, command)));
    return true;
}

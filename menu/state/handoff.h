// The launcher hand-off: the HandoffBlock that the launcher allocates in the
// DOS arena and passes to the menu program as a far address in "%lp" text,
// the parsing of that text, and the only writes the menu program ever makes
// into the launcher's memory (last_action for the log, command and
// pause_after for a Direct selection). The menu program never reads the
// block. The arena itself, and which block an address falls in, are the PC
// layer's (pc/dos_memory.h); the texts written here come from the activity
// log (activity_log.cpp) and from running a selection.
//
// Units: a far address is segment:offset in machine memory; sizes in bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine_memory.h"

#pragma pack(push, 1)
struct HandoffBlock {
    char command[120];         // NUL-terminated, at most 119 characters; empty: nothing to run
    std::uint8_t pause_after;  // 0xFF: the launcher waits for a key after the command
    char last_action[81];      // NUL-terminated, at most 80 characters with both quotes
};
#pragma pack(pop)
static_assert(sizeof(HandoffBlock) == 202);
static_assert(offsetof(HandoffBlock, command) == 0);
static_assert(offsetof(HandoffBlock, pause_after) == 120);
static_assert(offsetof(HandoffBlock, last_action) == 121);

// The block address from the command line. `present` only says the text was
// well formed; every write checks again that the address names a block the
// launcher owns (handoff_block_usable), so a block that disappears, or a
// forged address, is never written.
struct HandoffState {
    bool present = false;
    pc::FarAddress address{};
};
extern HandoffState handoff;

// Back to "no block". For tests.
void reset_handoff();

// "%lp" text: exactly four hexadecimal digits of segment, ':', four of offset
// (either case, as printf's upper-case hex and a hand-typed lower-case one
// both are). Anything else (missing, shorter, longer, a sign, blanks) is not
// an address: false, and `out` is left alone.
bool parse_handoff_address(const char* text, pc::FarAddress& out);
// Start-up's step: the second argument (null when there is none) becomes the
// block address, or no block.
void set_handoff_address(const char* argument);

// True when the address names memory the menu program may write: see
// handoff.cpp for the rule.
bool handoff_block_usable();

// Copies the text with its NUL into last_action. A text longer than 80
// characters is cut to 80 (the caller, write_log, already keeps to that).
// False, and nothing is written anywhere, when there is no usable block.
bool handoff_write_last_action(const char* text);
// Sets pause_after (0xFF or 0), then copies the command with its NUL into
// `command`. A command longer than 119 characters is refused whole (false,
// nothing written): cut short it would run a different command. False too
// when there is no usable block.
bool handoff_write_command(const char* command, bool pause_after);

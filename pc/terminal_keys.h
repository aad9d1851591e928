// What ncurses reports as input, translated for the PC: its key codes and
// characters become BIOS keystrokes (scan code, character), its mouse button
// states become the mouse driver's button changes (0 left, 1 right, 2 middle).
// Decoding the terminal's byte sequences is ncurses's work (keypad mode,
// terminfo); this file owns only the tables. terminal_backend.cpp reads the
// input and feeds the results to the BIOS buffer and the mouse driver.
#pragma once

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include <array>
#include <cstdint>
#include <optional>

#include "pc/bios_keys.h"

namespace pc {

// Keys that terminfo knows only under extended names (Ctrl with a cursor
// key). ncurses gives them key codes at run time, so the codes are looked up
// once per terminal: the terminfo entry's string when it has one, else the
// sequence xterm and its imitators send, bound with define_key.
struct NamedKey {
    const char* capability;      // terminfo extended name
    const char* xterm_sequence;  // bound when the terminfo lacks the name
    BiosKey bios;
};
inline constexpr auto kNamedKeys = std::to_array<NamedKey>({
    {"kLFT5", "\033[1;5D", keys::kCtrlLeft},
    {"kRIT5", "\033[1;5C", keys::kCtrlRight},
    {"kHOM5", "\033[1;5H", keys::kCtrlHome},
    {"kEND5", "\033[1;5F", keys::kCtrlEnd},
});
static_assert(kNamedKeys.size() == 4);

// The key codes this terminal gives the named keys, in kNamedKeys order;
// 0 where no code could be had.
struct NamedKeyCodes {
    std::array<int, kNamedKeys.size()> codes{};
};

// Looks the named keys up in the current terminal's terminfo, binding the
// xterm sequences where it has none. Needs ncurses started.
NamedKeyCodes resolve_named_keys();

// The keystroke for an ncurses key code (what get_wch returns with
// KEY_CODE_YES), or nothing for keys a PC keyboard does not have here.
std::optional<BiosKey> bios_key_for_code(int code, const NamedKeyCodes& named);

// The keystroke for a character (what get_wch returns with OK): control
// characters and ASCII as the US keyboard types them, other characters as
// their code page 437 byte, nothing for characters code page 437 lacks.
std::optional<BiosKey> bios_key_for_character(char32_t c);

// One change of a mouse button for the driver.
struct ButtonChange {
    int button = 0;  // 0 left, 1 right, 2 middle
    bool down = false;
};
// The changes in one ncurses mouse report, in order (a click is a press and
// then a release); returns how many were written to `out`.
int button_changes(mmask_t state, std::array<ButtonChange, 6>& out);

}  // namespace pc

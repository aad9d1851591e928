// What ncurses reports as input, translated for the PC: its key codes and
// characters become BIOS keystrokes (scan code, character), its mouse button
// states become the mouse driver's button changes (0 left, 1 right, 2 middle).
// Decoding the terminal's key sequences is ncurses's work (keypad mode,
// terminfo), and decoding typed characters the C library's (the locale);
// this file owns the tables and the decoder's state. terminal_backend.cpp
// reads the input and feeds the results to the BIOS buffer and the mouse
// driver.
#pragma once

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include <array>
#include <cstdint>
#include <cwchar>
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

// The keystroke for a typed character: control characters and ASCII as the
// US keyboard types them, other characters as their code page 437 byte
// (128-255, with scan code 0, as Alt and the keypad type them on a PC).
// Nothing for a character the code page lacks, nor for one whose glyph sits
// on a control code (the arrow on 1Bh is not Esc): the caller refuses it.
std::optional<BiosKey> bios_key_for_character(char32_t c);

// Characters typed at the terminal arrive as bytes in the locale's
// encoding (UTF-8 or an 8-bit set; the C locale has ASCII only). They are
// decoded here by the C library's mbrtowc, one byte as it comes, rather
// than by ncurses's get_wch: that one, given a byte the locale cannot
// decode, keeps it and fails on every later call, and the keyboard is dead
// from then on. Rules: `pending` is true while a character is begun and
// not yet finished; after a refusal decoding starts afresh.
struct TypedBytes {
    std::mbstate_t state{};
    bool pending = false;
};
// What one byte completes: `refused` counts characters that cannot be had
// (a byte the locale's character set lacks, a sequence broken off), and
// `character` is the character this byte finishes, if any. A byte that
// breaks a begun sequence off may itself begin or be a character.
struct TypedByte {
    int refused = 0;
    std::optional<char32_t> character;
};
TypedByte take_typed_byte(TypedBytes& typed, unsigned char byte);
// A key (not a byte) came while a character was begun: that character is
// broken off. Returns how many characters were refused (0 or 1).
int break_off_typed_bytes(TypedBytes& typed);

// One change of a mouse button for the driver.
struct ButtonChange {
    int button = 0;  // 0 left, 1 right, 2 middle
    bool down = false;
};
// The changes in one ncurses mouse report, in order (a click is a press and
// then a release); returns how many were written to `out`.
int button_changes(mmask_t state, std::array<ButtonChange, 6>& out);

}  // namespace pc

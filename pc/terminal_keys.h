// What ncurses reports as input, translated for the PC: its key codes and
// characters become BIOS keystrokes (scan code, character), its mouse button
// states become the mouse driver's button changes (0 left, 1 right, 2 middle).
// Decoding the terminal's key sequences is ncurses's work (keypad mode,
// terminfo, and the sequences terminals send bound with define_key whatever
// the entry lists), and decoding typed characters the C library's (the
// locale); this file owns the tables, the reading of a sequence ncurses
// gave up on, and the decoders' state. terminal_backend.cpp reads the input
// and feeds the results to the BIOS buffer and the mouse driver.
#pragma once

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include <array>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Modifiers as xterm counts them in a key's parameter, which is 1 plus
// these bits (ESC [ 1 ; 5 D is Ctrl-Left). Kitty's CSI u adds Super (8),
// Hyper (16), Meta (32) and the two locks (64, 128) in the same way.
inline constexpr int kShiftBit = 1;
inline constexpr int kAltBit = 2;
inline constexpr int kCtrlBit = 4;
inline constexpr int kMetaBit = 8;

// The sequences that terminals send for the cursor, editing and function
// keys, whatever the terminfo entry of TERM lists: xterm's CSI and SS3
// forms with its modifier parameter, the vt220's ESC [ n ~ (also with
// xterm's modifiers and rxvt's ^ $ @ endings), rxvt's Home and End and its
// lower-case arrows, the Linux console's F1-F5 and Shift-Tab. Each entry is
// one whole sequence, from its Esc, and the BIOS keystroke the key makes on
// a PC through INT 16h function 00h; a key with modifiers that makes none
// there (Ctrl-Up, Alt-Left: only the extended function 10h reports them) is
// not in it, and is read and dropped like any sequence not recognised.
struct SentKey {
    std::string sequence;
    BiosKey bios;
};
const std::vector<SentKey>& sent_keys();
// The keystroke of a whole sequence by that table, if it has one.
std::optional<BiosKey> bios_key_for_sequence(std::string_view sequence);

// What a key code of ncurses, or a whole sequence read by EscapeReader, is
// for the PC: a keystroke, the start or end of a paste (bracketed paste:
// the terminal sends ESC [ 200 ~ and ESC [ 201 ~ around pasted text), or
// nothing.
struct KeyInput {
    enum class Kind : std::uint8_t { Nothing, Key, PasteStart, PasteEnd };
    Kind kind = Kind::Nothing;
    BiosKey bios{};
    bool operator==(const KeyInput&) const = default;
};

// The key codes this terminal gives the sequences of sent_keys and the
// paste markers, beyond ncurses's own codes (kCodeKeys in the .cpp) and the
// named keys. Rules: a sequence the terminfo entry already binds keeps the
// entry's code when that code means the same keystroke or nothing yet (the
// xterm entry's KEY_SR is ESC [ 1 ; 2 A, Shift-Up, which is Up here); one
// bound to a code meaning another keystroke is bound anew, since what the
// terminal sends decides. `sent` holds each code's keystroke once.
struct KeyCode {
    int code = 0;
    BiosKey bios{};
};
struct KeyCodes {
    NamedKeyCodes named{};
    std::vector<KeyCode> sent;
    int paste_start = 0, paste_end = 0;  // 0: not bound
};

// resolve_named_keys, then every sequence of sent_keys and the paste
// markers bound with define_key. Needs ncurses started.
KeyCodes resolve_key_codes();
std::optional<BiosKey> bios_key_for_code(int code, const KeyCodes& codes);
KeyInput input_for_code(int code, const KeyCodes& codes);

// A character that the terminal reported with modifiers (CSI u, or xterm's
// modifyOtherKeys ESC [ 27 ; m ; c ~) as a keystroke: Ctrl-Enter is
// character 10 with the Enter key's scan code, Ctrl with a letter its
// control character, Shift-Tab the BIOS's; Shift alone the character. Alt,
// Meta, Super and Hyper make nothing: the PC's Alt keystrokes are extended
// keys that no program here reads, and the others no PC has. Ctrl with a
// key that has no control character (Ctrl-1, Ctrl-Tab) makes nothing.
std::optional<BiosKey> bios_key_for_modified_character(char32_t c, int modifiers);

// A whole sequence, from its Esc, as the PC sees it: sent_keys, the paste
// markers, CSI u and modifyOtherKeys characters; nothing for the rest.
KeyInput input_for_sequence(std::string_view sequence);

// ncurses delivers a sequence it cannot match (one that no terminfo entry
// and no define_key has, or one split by a slow line past ESCDELAY) as Esc
// and then its bytes. Those are read here whole, so that none of them
// becomes a key: after Esc, '[' begins a control sequence (parameter and
// intermediate bytes 20h-3Fh up to a final byte 40h-7Eh; the Linux
// console's ESC [ [ takes one more byte; an X10 mouse report ESC [ M its
// three bytes; rxvt's ESC [ n $ ends at the $), 'O' an SS3 sequence (its
// parameters, as old xterms sent ESC O 5 P, and one final byte). Anything
// else after Esc means the Esc was a key of its own. A sequence broken by
// a key code or a control character is dropped, and that input is taken
// as itself. Rules: `state` is Idle outside a sequence; `length` counts
// the bytes kept in `bytes` from the Esc; a sequence longer than `bytes`
// is read to its end with `overflow` set and means nothing.
struct EscapeReader {
    enum class State : std::uint8_t { Idle, Escape, Csi, Ss3, LinuxFunctionKey, MouseReport };
    State state = State::Idle;
    std::array<char, 32> bytes{};
    std::size_t length = 0;
    bool overflow = false;
    int mouse_bytes_left = 0;
};
struct EscapeStep {
    enum class Kind : std::uint8_t {
        Pass,         // no part of a sequence: take the input as it is
        Taken,        // part of a sequence that goes on
        Complete,     // the end of a sequence: `sequence` holds it whole
        EscapeAlone,  // the Esc before was a key of its own; then take the input as it is
    };
    Kind kind = Kind::Pass;
    std::string_view sequence;  // Complete only; valid until the reader is fed again
};
// `input` is what wgetch returned: a byte, a key code, or ERR when nothing
// more is there now (then a pending Esc is a key of its own, and a begun
// sequence waits for the rest of its bytes).
EscapeStep feed_escape_reader(EscapeReader& reader, int input);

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

// The tables from ncurses input to PC input: key codes to BIOS keystrokes,
// typed bytes to characters and characters to keystrokes, mouse button masks
// to driver button changes; see terminal_keys.h. The backend
// (terminal_backend.cpp) reads the terminal.
#include "pc/terminal_keys.h"

#include <cwchar>

#include "pc/cp437.h"

namespace pc {
namespace {

struct CodeKey {
    int code;
    BiosKey bios;
};

// Keypad mode keys. The keypad's own Home/PgUp/End/PgDn (A1, A3, C1, C3) are
// the same keys on a PC, and so are the Find and Select keys that vt220-style
// terminfo entries report for the two keys above the arrows. F11 and F12 are
// left out: the BIOS function the programs read (INT 16h function 00h) never
// delivers them either.
constexpr auto kCodeKeys = std::to_array<CodeKey>({
    {KEY_BACKSPACE, keys::kBackspace},
    {KEY_BTAB, keys::kShiftTab},
    {KEY_ENTER, keys::kEnter},
    {KEY_F(1), keys::kF1},
    {KEY_F(2), keys::kF2},
    {KEY_F(3), keys::kF3},
    {KEY_F(4), keys::kF4},
    {KEY_F(5), keys::kF5},
    {KEY_F(6), keys::kF6},
    {KEY_F(7), keys::kF7},
    {KEY_F(8), keys::kF8},
    {KEY_F(9), keys::kF9},
    {KEY_F(10), keys::kF10},
    {KEY_IC, keys::kIns},
    {KEY_DC, keys::kDel},
    {KEY_HOME, keys::kHome},
    {KEY_END, keys::kEnd},
    {KEY_PPAGE, keys::kPgUp},
    {KEY_NPAGE, keys::kPgDn},
    {KEY_UP, keys::kUp},
    {KEY_DOWN, keys::kDown},
    {KEY_LEFT, keys::kLeft},
    {KEY_RIGHT, keys::kRight},
    {KEY_A1, keys::kHome},
    {KEY_A3, keys::kPgUp},
    {KEY_C1, keys::kEnd},
    {KEY_C3, keys::kPgDn},
    {KEY_FIND, keys::kHome},
    {KEY_SELECT, keys::kEnd},
});
static_assert(kCodeKeys.size() == 29);

struct ButtonMasks {
    int button;  // the driver's number
    mmask_t pressed;
    mmask_t released;
    mmask_t clicked;  // a press and a release that ncurses merged
};
// ncurses numbers the buttons as X does: 1 left, 2 middle, 3 right.
constexpr auto kButtons = std::to_array<ButtonMasks>({
    {0, BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED},
    {1, BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED},
    {2, BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED | BUTTON2_TRIPLE_CLICKED},
});
static_assert(kButtons.size() == 3);

bool usable_string(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1) && *s != '\0'; }

// A key code of our own for define_key. Codes above KEY_MAX are where
// ncurses puts the terminal's extended keys too (the Linux console's entry
// has one, kcbt2), so a code is ours only if ncurses has no name for it and
// no string bound to it.
int unused_key_code(int from) {
    int code = from;
    while (keyname(code) != nullptr || has_key(code)) ++code;
    return code;
}

}  // namespace

NamedKeyCodes resolve_named_keys() {
    NamedKeyCodes named;
    int next_private = KEY_MAX + 1;
    for (std::size_t i = 0; i < kNamedKeys.size(); ++i) {
        const NamedKey& key = kNamedKeys[i];
        int code = 0;
        // tigetstr takes a non-const name for historical reasons only.
        const char* from_terminfo = tigetstr(const_cast<char*>(key.capability));
        if (usable_string(from_terminfo)) code = key_defined(from_terminfo);
        if (code <= 0) code = key_defined(key.xterm_sequence);
        if (code <= 0) {
            const int private_code = unused_key_code(next_private);
            if (define_key(key.xterm_sequence, private_code) == OK) code = private_code;
            next_private = private_code + 1;
        }
        named.codes[i] = code > 0 ? code : 0;
    }
    return named;
}

std::optional<BiosKey> bios_key_for_code(int code, const NamedKeyCodes& named) {
    for (const CodeKey& entry : kCodeKeys)
        if (entry.code == code) return entry.bios;
    for (std::size_t i = 0; i < kNamedKeys.size(); ++i)
        if (named.codes[i] != 0 && named.codes[i] == code) return kNamedKeys[i].bios;
    return std::nullopt;
}

std::optional<BiosKey> bios_key_for_character(char32_t c) {
    // The terminal's Backspace key sends DEL; on a PC Backspace is 08h (and
    // 0E7Fh would be Ctrl-Backspace, which no terminal can tell apart).
    if (c == 0x7F) return keys::kBackspace;
    if (c < 0x80) return key_for_character(static_cast<std::uint8_t>(c));
    // Below 80h the code page is ASCII and the control codes, whose keys
    // are already typed as themselves; a character drawn there (the smiling
    // face on 01h, the note on 0Dh) would arrive as Ctrl-A or Enter.
    const int byte = unicode_to_cp437(c);
    if (byte < 0x80) return std::nullopt;
    // Typed on a PC with Alt and the keypad: no scan code.
    return BiosKey{0, static_cast<std::uint8_t>(byte)};
}

TypedByte take_typed_byte(TypedBytes& typed, unsigned char byte) {
    TypedByte result;
    const char text = static_cast<char>(byte);
    // Twice at most: once with the character begun before, and once more
    // from a fresh start when this byte broke that one off.
    for (int attempt = 0; attempt < 2; ++attempt) {
        wchar_t wide = 0;
        const std::size_t n = std::mbrtowc(&wide, &text, 1, &typed.state);
        if (n == static_cast<std::size_t>(-2)) {
            typed.pending = true;
            return result;
        }
        if (n != static_cast<std::size_t>(-1)) {  // 1, or 0 for the null character
            typed.pending = false;
            result.character = static_cast<char32_t>(wide);
            return result;
        }
        // After an error the state means nothing; start afresh.
        typed.state = std::mbstate_t{};
        ++result.refused;
        const bool broke_off = typed.pending;
        typed.pending = false;
        if (!broke_off) break;
    }
    return result;
}

int break_off_typed_bytes(TypedBytes& typed) {
    const int refused = typed.pending ? 1 : 0;
    typed = TypedBytes{};
    return refused;
}

int button_changes(mmask_t state, std::array<ButtonChange, 6>& out) {
    int n = 0;
    for (const ButtonMasks& b : kButtons) {
        const bool clicked = (state & b.clicked) != 0;
        if ((state & b.pressed) != 0 || clicked) out[static_cast<std::size_t>(n++)] = {b.button, true};
        if ((state & b.released) != 0 || clicked) out[static_cast<std::size_t>(n++)] = {b.button, false};
    }
    return n;
}

}  // namespace pc

// The tables from ncurses input to PC input: key codes to BIOS keystrokes,
// the sequences terminals send and what each is, the escape reader for what
// ncurses gave up on, typed bytes to characters and characters to
// keystrokes, mouse button masks to driver button changes; see
// terminal_keys.h. The backend (terminal_backend.cpp) reads the terminal.
#include "pc/terminal_keys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "pc/cp437.h"

// Last: its capability macros (lines, columns, tab) would rename names in
// the headers above.
#include <term.h>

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

// Key codes of our own for define_key. Codes above KEY_MAX are where ncurses
// puts the terminal's extended keys too (the Linux console's entry has one,
// kcbt2; xterm's has dozens, kUP5 and the like): one for each extended
// string of the entry, counted up from KEY_MAX. Ours begin above all of
// those, so that only our own bindings can take a code there; asking
// ncurses (has_key) walks the whole table of the terminal's keys, and a
// search from KEY_MAX + 1 made a walk for every extended key the entry has,
// and another for each code of ours, at each start of a program that draws.
// It is still asked once, of the first code: if that is bound, the entry's
// keys reach so far or an earlier pass bound ours, and every code is asked
// for. ncurses keeps a key code in 16 bits.
constexpr int kFirstPrivateKeyCode = 0x1000;

class PrivateKeyCodes {
public:
    PrivateKeyCodes()
        : next_(std::max(kFirstPrivateKeyCode, KEY_MAX + 1 + (cur_term != nullptr ? cur_term->type.ext_Strings : 0))),
          ask_each_(has_key(next_)) {}

    int take() {
        if (ask_each_)
            while (has_key(next_)) ++next_;
        return next_++;
    }

private:
    int next_;
    bool ask_each_;
};

// Whether ncurses has this very sequence bound to the code, rather than a
// shorter one that the sequence begins with (key_defined answers with the
// code of a whole key that is a prefix: the FreeBSD console's entry has
// ESC [ [ as a function key, so ESC [ [ A can never be read there).
// key_defined answers a sequence whose path leaves the table with the code
// of the longest key on the part of the path that is there, 0 when none is:
// so when the sequence less its last byte, followed by a byte that begins no
// key's next step (\x01), meets no key on its way, the code can only be the
// sequence's own. Otherwise the bindings of the code are read, which walks
// the whole table for each.
bool bound_exactly(const char* sequence, int code) {
    const std::size_t length = std::strlen(sequence);
    if (length == 0) return false;
    std::string probe(sequence, length - 1);
    probe += '\x01';
    if (key_defined(probe.c_str()) == 0) return key_defined(sequence) == code;
    for (int i = 0;; ++i) {
        char* bound = keybound(code, i);
        if (bound == nullptr) return false;
        const bool same = std::strcmp(bound, sequence) == 0;
        std::free(bound);
        if (same) return true;
    }
}

}  // namespace

namespace {

NamedKeyCodes resolve_named_keys(PrivateKeyCodes& private_codes) {
    NamedKeyCodes named;
    for (std::size_t i = 0; i < kNamedKeys.size(); ++i) {
        const NamedKey& key = kNamedKeys[i];
        int code = 0;
        // tigetstr takes a non-const name for historical reasons only.
        const char* from_terminfo = tigetstr(const_cast<char*>(key.capability));
        if (usable_string(from_terminfo)) code = key_defined(from_terminfo);
        if (code <= 0) code = key_defined(key.xterm_sequence);
        if (code <= 0) {
            const int private_code = private_codes.take();
            if (define_key(key.xterm_sequence, private_code) == OK) code = private_code;
        }
        named.codes[i] = code > 0 ? code : 0;
    }
    return named;
}

}  // namespace

NamedKeyCodes resolve_named_keys() {
    PrivateKeyCodes private_codes;
    return resolve_named_keys(private_codes);
}

std::optional<BiosKey> bios_key_for_code(int code, const NamedKeyCodes& named) {
    for (const CodeKey& entry : kCodeKeys)
        if (entry.code == code) return entry.bios;
    for (std::size_t i = 0; i < kNamedKeys.size(); ++i)
        if (named.codes[i] != 0 && named.codes[i] == code) return kNamedKeys[i].bios;
    return std::nullopt;
}

namespace {

// The keys of the sent-sequence table, and what each makes on a PC with
// its modifiers (INT 16h function 00h on a US keyboard). The grey cursor
// and editing keys make the same keystroke with Shift as without; with Ctrl
// only Left, Right, Home, End, PgUp and PgDn have one, and with Alt none
// (the BIOS keeps those for function 10h); the function keys have all four.
// When several modifiers are held, Alt goes first, then Ctrl, as the BIOS
// has it.
enum class Sent : std::uint8_t {
    Up, Down, Right, Left, Home, End, Ins, Del, PgUp, PgDn,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    Tab, KeypadEnter,
    Count,
};
constexpr BiosKey kNoKey{0, 0};
struct ModifiedKey {
    BiosKey plain, shift, ctrl, alt;  // kNoKey: the PC has no such keystroke
};
constexpr BiosKey fkey(int scan) { return {static_cast<std::uint8_t>(scan), 0}; }
constexpr std::array<ModifiedKey, static_cast<std::size_t>(Sent::Count)> kModifiedKeys = {{
    {keys::kUp, keys::kUp, kNoKey, kNoKey},
    {keys::kDown, keys::kDown, kNoKey, kNoKey},
    {keys::kRight, keys::kRight, keys::kCtrlRight, kNoKey},
    {keys::kLeft, keys::kLeft, keys::kCtrlLeft, kNoKey},
    {keys::kHome, keys::kHome, keys::kCtrlHome, kNoKey},
    {keys::kEnd, keys::kEnd, keys::kCtrlEnd, kNoKey},
    {keys::kIns, keys::kIns, kNoKey, kNoKey},
    {keys::kDel, keys::kDel, kNoKey, kNoKey},
    {keys::kPgUp, keys::kPgUp, fkey(0x84), kNoKey},
    {keys::kPgDn, keys::kPgDn, fkey(0x76), kNoKey},
    // Shift-F1 54h, Ctrl-F1 5Eh, Alt-F1 68h, each run of ten in order.
    {keys::kF1, fkey(0x54), fkey(0x5E), fkey(0x68)},
    {keys::kF2, fkey(0x55), fkey(0x5F), fkey(0x69)},
    {keys::kF3, fkey(0x56), fkey(0x60), fkey(0x6A)},
    {keys::kF4, fkey(0x57), fkey(0x61), fkey(0x6B)},
    {keys::kF5, fkey(0x58), fkey(0x62), fkey(0x6C)},
    {keys::kF6, fkey(0x59), fkey(0x63), fkey(0x6D)},
    {keys::kF7, fkey(0x5A), fkey(0x64), fkey(0x6E)},
    {keys::kF8, fkey(0x5B), fkey(0x65), fkey(0x6F)},
    {keys::kF9, fkey(0x5C), fkey(0x66), fkey(0x70)},
    {keys::kF10, fkey(0x5D), fkey(0x67), fkey(0x71)},
    {keys::kTab, keys::kShiftTab, kNoKey, kNoKey},
    {keys::kEnter, keys::kEnter, kNoKey, kNoKey},
}};
static_assert(kModifiedKeys.size() == 22);

BiosKey modified(Sent key, int modifiers) {
    const ModifiedKey& k = kModifiedKeys[static_cast<std::size_t>(key)];
    if ((modifiers & (kAltBit | kMetaBit)) != 0) return k.alt;
    if ((modifiers & kCtrlBit) != 0) return k.ctrl;
    if ((modifiers & kShiftBit) != 0) return k.shift;
    return k.plain;
}

// How an entry of kSentForms is written out.
enum class Form : std::uint8_t {
    CsiFinal,          // ESC [ X; with modifiers ESC [ 1 ; m X (xterm's normal cursor keys, Home, End)
    CsiFinalModified,  // only ESC [ 1 ; m X: xterm's F1-F4 with modifiers (plain, they are SS3)
    Ss3Final,          // ESC O X (application cursor keys, F1-F4, keypad Enter); no modifier forms
    CsiTilde,          // ESC [ n ~; ESC [ n ; m ~ (xterm); ESC [ n ^, $, @ (rxvt: Ctrl, Shift, both)
    Exact,             // the bytes as written, with the modifiers given
};
struct SentForm {
    Form form;
    const char* text;  // the final byte, the number, or (Exact) the whole sequence
    Sent key;
    int modifiers = 0;  // Exact only
};
constexpr auto kSentForms = std::to_array<SentForm>({
    {Form::CsiFinal, "A", Sent::Up},
    {Form::CsiFinal, "B", Sent::Down},
    {Form::CsiFinal, "C", Sent::Right},
    {Form::CsiFinal, "D", Sent::Left},
    {Form::CsiFinal, "H", Sent::Home},
    {Form::CsiFinal, "F", Sent::End},
    {Form::CsiFinalModified, "P", Sent::F1},
    {Form::CsiFinalModified, "Q", Sent::F2},
    {Form::CsiFinalModified, "R", Sent::F3},
    {Form::CsiFinalModified, "S", Sent::F4},
    {Form::Ss3Final, "A", Sent::Up},
    {Form::Ss3Final, "B", Sent::Down},
    {Form::Ss3Final, "C", Sent::Right},
    {Form::Ss3Final, "D", Sent::Left},
    {Form::Ss3Final, "H", Sent::Home},
    {Form::Ss3Final, "F", Sent::End},
    {Form::Ss3Final, "P", Sent::F1},
    {Form::Ss3Final, "Q", Sent::F2},
    {Form::Ss3Final, "R", Sent::F3},
    {Form::Ss3Final, "S", Sent::F4},
    {Form::Ss3Final, "M", Sent::KeypadEnter},
    // The vt220's editing keypad (Find and Select are Home and End on a PC
    // keyboard's same keys), rxvt's Home and End, and the function keys.
    {Form::CsiTilde, "1", Sent::Home},
    {Form::CsiTilde, "2", Sent::Ins},
    {Form::CsiTilde, "3", Sent::Del},
    {Form::CsiTilde, "4", Sent::End},
    {Form::CsiTilde, "5", Sent::PgUp},
    {Form::CsiTilde, "6", Sent::PgDn},
    {Form::CsiTilde, "7", Sent::Home},
    {Form::CsiTilde, "8", Sent::End},
    {Form::CsiTilde, "11", Sent::F1},
    {Form::CsiTilde, "12", Sent::F2},
    {Form::CsiTilde, "13", Sent::F3},
    {Form::CsiTilde, "14", Sent::F4},
    {Form::CsiTilde, "15", Sent::F5},
    {Form::CsiTilde, "17", Sent::F6},
    {Form::CsiTilde, "18", Sent::F7},
    {Form::CsiTilde, "19", Sent::F8},
    {Form::CsiTilde, "20", Sent::F9},
    {Form::CsiTilde, "21", Sent::F10},
    // The Linux console's F1-F5.
    {Form::Exact, "\033[[A", Sent::F1},
    {Form::Exact, "\033[[B", Sent::F2},
    {Form::Exact, "\033[[C", Sent::F3},
    {Form::Exact, "\033[[D", Sent::F4},
    {Form::Exact, "\033[[E", Sent::F5},
    // Shift-Tab (back tab), as every ANSI terminal sends it.
    {Form::Exact, "\033[Z", Sent::Tab, kShiftBit},
    // rxvt: Shift and Ctrl with the arrows.
    {Form::Exact, "\033[a", Sent::Up, kShiftBit},
    {Form::Exact, "\033[b", Sent::Down, kShiftBit},
    {Form::Exact, "\033[c", Sent::Right, kShiftBit},
    {Form::Exact, "\033[d", Sent::Left, kShiftBit},
    {Form::Exact, "\033Oa", Sent::Up, kCtrlBit},
    {Form::Exact, "\033Ob", Sent::Down, kCtrlBit},
    {Form::Exact, "\033Oc", Sent::Right, kCtrlBit},
    {Form::Exact, "\033Od", Sent::Left, kCtrlBit},
});
static_assert(kSentForms.size() == 53);

// xterm's modifier parameters: 2 Shift ... 8 Ctrl-Alt-Shift. Meta (9 and
// up) is left to the escape reader, which drops it.
constexpr int kFirstModifierParameter = 2, kLastModifierParameter = 8;

// rxvt's endings of ESC [ n: Ctrl, Shift, and both.
struct RxvtEnding {
    char ending;
    int modifiers;
};
constexpr auto kRxvtEndings = std::to_array<RxvtEnding>({
    {'^', kCtrlBit},
    {'$', kShiftBit},
    {'@', kCtrlBit | kShiftBit},
});
static_assert(kRxvtEndings.size() == 3);

std::vector<SentKey> build_sent_keys() {
    std::vector<SentKey> out;
    const auto add = [&](std::string sequence, Sent key, int modifiers) {
        const BiosKey bios = modified(key, modifiers);
        if (bios != kNoKey) out.push_back({std::move(sequence), bios});
    };
    for (const SentForm& f : kSentForms) {
        const std::string text = f.text;
        switch (f.form) {
            case Form::CsiFinal:
                add("\033[" + text, f.key, 0);
                [[fallthrough]];
            case Form::CsiFinalModified:
                for (int m = kFirstModifierParameter; m <= kLastModifierParameter; ++m)
                    add("\033[1;" + std::to_string(m) + text, f.key, m - 1);
                break;
            case Form::Ss3Final: add("\033O" + text, f.key, 0); break;
            case Form::CsiTilde:
                add("\033[" + text + "~", f.key, 0);
                for (int m = kFirstModifierParameter; m <= kLastModifierParameter; ++m)
                    add("\033[" + text + ";" + std::to_string(m) + "~", f.key, m - 1);
                for (const RxvtEnding& r : kRxvtEndings) add("\033[" + text + r.ending, f.key, r.modifiers);
                break;
            case Form::Exact: add(text, f.key, f.modifiers); break;
        }
    }
    return out;
}

constexpr const char* kPasteStart = "\033[200~";
constexpr const char* kPasteEnd = "\033[201~";

}  // namespace

const std::vector<SentKey>& sent_keys() {
    static const std::vector<SentKey> table = build_sent_keys();
    return table;
}

std::optional<BiosKey> bios_key_for_sequence(std::string_view sequence) {
    for (const SentKey& k : sent_keys())
        if (k.sequence == sequence) return k.bios;
    return std::nullopt;
}

std::optional<BiosKey> bios_key_for_code(int code, const KeyCodes& codes) {
    if (const std::optional<BiosKey> key = bios_key_for_code(code, codes.named)) return key;
    for (const KeyCode& k : codes.sent)
        if (k.code == code) return k.bios;
    return std::nullopt;
}

KeyCodes resolve_key_codes() {
    KeyCodes codes;
    PrivateKeyCodes private_codes;
    codes.named = resolve_named_keys(private_codes);
    // One code of our own per keystroke, shared by all its sequences; the
    // named keys' codes count as such already.
    std::vector<KeyCode> own;
    for (std::size_t i = 0; i < kNamedKeys.size(); ++i)
        if (codes.named.codes[i] > 0) own.push_back({codes.named.codes[i], kNamedKeys[i].bios});
    const auto new_code = [&] { return private_codes.take(); };
    const auto own_code = [&](BiosKey bios) {
        // ncurses's own code for the keystroke where it has one (KEY_HOME),
        // so that keyname still tells what the key is.
        for (const CodeKey& k : kCodeKeys)
            if (k.bios == bios) return k.code;
        for (const KeyCode& k : own)
            if (k.bios == bios) return k.code;
        own.push_back({new_code(), bios});
        return own.back().code;
    };
    for (const SentKey& k : sent_keys()) {
        const int existing = key_defined(k.sequence.c_str());
        if (existing < 0) continue;  // the start of longer sequences of the entry's: ncurses cannot bind it alone
        if (existing > 0) {
            const std::optional<BiosKey> now = bios_key_for_code(existing, codes);
            // Already this keystroke, however it is bound: the dearer look
            // at the bindings below is needed only for what is not.
            if (now == k.bios) continue;
            if (!bound_exactly(k.sequence.c_str(), existing)) continue;  // a key of the entry's begins it
            if (!now) {
                codes.sent.push_back({existing, k.bios});
                continue;
            }
        }
        const int code = own_code(k.bios);
        if (define_key(k.sequence.c_str(), code) == OK && !bios_key_for_code(code, codes))
            codes.sent.push_back({code, k.bios});
    }
    // The paste markers are ours whatever an entry might bind them to.
    for (auto [sequence, code] : {std::pair{kPasteStart, &codes.paste_start}, std::pair{kPasteEnd, &codes.paste_end}}) {
        const int c = new_code();
        if (define_key(sequence, c) == OK) *code = c;
    }
    return codes;
}

KeyInput input_for_code(int code, const KeyCodes& codes) {
    if (code <= 0) return {};
    if (code == codes.paste_start) return {KeyInput::Kind::PasteStart, {}};
    if (code == codes.paste_end) return {KeyInput::Kind::PasteEnd, {}};
    if (const std::optional<BiosKey> key = bios_key_for_code(code, codes)) return {KeyInput::Kind::Key, *key};
    return {};
}

std::optional<BiosKey> bios_key_for_modified_character(char32_t c, int modifiers) {
    // The two lock keys say nothing about the key.
    modifiers &= ~(64 | 128);
    if ((modifiers & ~(kShiftBit | kCtrlBit)) != 0) return std::nullopt;
    const bool ctrl = (modifiers & kCtrlBit) != 0;
    const bool shift = (modifiers & kShiftBit) != 0;
    switch (c) {
        case 0x0D: return ctrl ? keys::kCtrlEnter : keys::kEnter;
        case 0x09:
            if (ctrl) return std::nullopt;  // Ctrl-Tab: function 10h only
            return shift ? keys::kShiftTab : keys::kTab;
        case 0x1B: return keys::kEsc;
        case 0x08:
        case 0x7F: return keys::kBackspace;
        default: break;
    }
    if (ctrl) {
        if (c >= U'a' && c <= U'z') c -= 0x20;
        // Ctrl-A ... Ctrl-Z and Ctrl-[ \ ] ^ _, as the keyboard types them;
        // Ctrl-@ would be a keystroke of two zero bytes, which is no
        // character here.
        if (c > U'@' && c <= U'_') return key_for_character(static_cast<std::uint8_t>(c & 0x1F));
        if (c == U' ') return keys::kSpace;
        return std::nullopt;
    }
    if (shift && c >= U'a' && c <= U'z') c -= 0x20;
    return bios_key_for_character(c);
}

namespace {

// The numbers of a control sequence's parameters (ESC [ params final), each
// its first sub-parameter (kitty writes code:shifted;mods:event); an empty
// parameter is 0. Nothing when the parameters hold anything but digits,
// ';' and ':' (a private marker: a report, not a key).
std::optional<std::vector<int>> csi_numbers(std::string_view params) {
    std::vector<int> numbers{0};
    bool in_sub = false;
    for (const char ch : params) {
        if (ch == ';') {
            numbers.push_back(0);
            in_sub = false;
        } else if (ch == ':') {
            in_sub = true;
        } else if (ch >= '0' && ch <= '9') {
            if (!in_sub) numbers.back() = std::min(numbers.back() * 10 + (ch - '0'), 0x10FFFF + 1);
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

// A modifier parameter as bits: 1 + bits, and a missing one is none.
int modifier_bits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

std::optional<BiosKey> modified_character(int code, int modifier_parameter) {
    if (code <= 0 || code > 0x10FFFF) return std::nullopt;
    return bios_key_for_modified_character(static_cast<char32_t>(code), modifier_bits(modifier_parameter));
}

}  // namespace

KeyInput input_for_sequence(std::string_view sequence) {
    if (const std::optional<BiosKey> key = bios_key_for_sequence(sequence)) return {KeyInput::Kind::Key, *key};
    if (sequence == kPasteStart) return {KeyInput::Kind::PasteStart, {}};
    if (sequence == kPasteEnd) return {KeyInput::Kind::PasteEnd, {}};
    if (sequence.size() < 3 || sequence.substr(0, 2) != "\033[") return {};
    const char final_byte = sequence.back();
    const std::optional<std::vector<int>> numbers = csi_numbers(sequence.substr(2, sequence.size() - 3));
    if (!numbers) return {};
    const std::vector<int>& n = *numbers;
    std::optional<BiosKey> key;
    if (final_byte == 'u') {
        // CSI code ; modifiers u (the "fixterms" form: kitty, foot, tmux).
        key = modified_character(n[0], n.size() > 1 ? n[1] : 1);
    } else if (final_byte == '~' && n.size() == 3 && n[0] == 27) {
        // xterm's modifyOtherKeys: ESC [ 27 ; modifiers ; code ~.
        key = modified_character(n[2], n[1]);
    }
    if (key) return {KeyInput::Kind::Key, *key};
    return {};
}

namespace {

constexpr int kEscapeByte = 0x1B;

// Between 20h and 7Eh, a byte of a sequence is a parameter or intermediate
// byte, or else its final byte (40h-7Eh).
bool parameter_or_intermediate(int b) { return b >= 0x20 && b <= 0x3F; }

EscapeStep step(EscapeStep::Kind kind) { return {kind, {}}; }

void keep(EscapeReader& r, int b) {
    if (r.length < r.bytes.size())
        r.bytes[r.length++] = static_cast<char>(b);
    else
        r.overflow = true;
}

void begin_escape(EscapeReader& r) {
    r = EscapeReader{};
    r.state = EscapeReader::State::Escape;
    keep(r, kEscapeByte);
}

EscapeStep complete(EscapeReader& r) {
    r.state = EscapeReader::State::Idle;
    // An overlong sequence means nothing: it is handed on as one that no
    // table has.
    if (r.overflow) return {EscapeStep::Kind::Complete, std::string_view("\033[", 2)};
    return {EscapeStep::Kind::Complete, std::string_view(r.bytes.data(), r.length)};
}

// Only digits so far: rxvt's ESC [ n $ (Shift with an editing key) ends at
// the $, which is an intermediate byte to ECMA-48.
bool only_digits_after_introducer(const EscapeReader& r) {
    if (r.length < 3) return false;
    for (std::size_t i = 2; i < r.length; ++i)
        if (r.bytes[i] < '0' || r.bytes[i] > '9') return false;
    return true;
}

}  // namespace

EscapeStep feed_escape_reader(EscapeReader& r, int input) {
    using State = EscapeReader::State;
    const bool byte = input >= 0 && input <= 0xFF;
    switch (r.state) {
        case State::Idle:
            if (input == kEscapeByte) {
                begin_escape(r);
                return step(EscapeStep::Kind::Taken);
            }
            return step(EscapeStep::Kind::Pass);
        case State::Escape:
            if (input == '[' || input == 'O') {
                keep(r, input);
                r.state = input == '[' ? State::Csi : State::Ss3;
                return step(EscapeStep::Kind::Taken);
            }
            r.state = State::Idle;
            return step(EscapeStep::Kind::EscapeAlone);
        default: break;
    }
    if (input == ERR) return step(EscapeStep::Kind::Taken);  // the rest of the sequence is still on its way
    if (r.state == State::MouseReport && byte) {
        // Button and cell as bytes of 32 and up, whatever they are.
        keep(r, input);
        if (--r.mouse_bytes_left > 0) return step(EscapeStep::Kind::Taken);
        return complete(r);
    }
    if (!byte || input < 0x20 || input >= 0x7F) {
        // Broken off: what was read is dropped, and a new Esc begins anew.
        r.state = State::Idle;
        if (input == kEscapeByte) {
            begin_escape(r);
            return step(EscapeStep::Kind::Taken);
        }
        return step(EscapeStep::Kind::Pass);
    }
    switch (r.state) {
        case State::Csi:
            if (r.length == 2 && input == '[') {
                keep(r, input);
                r.state = State::LinuxFunctionKey;
                return step(EscapeStep::Kind::Taken);
            }
            if (r.length == 2 && input == 'M') {
                keep(r, input);
                r.state = State::MouseReport;
                r.mouse_bytes_left = 3;
                return step(EscapeStep::Kind::Taken);
            }
            if (input == '$' && only_digits_after_introducer(r)) {
                keep(r, input);
                return complete(r);
            }
            keep(r, input);
            if (parameter_or_intermediate(input)) return step(EscapeStep::Kind::Taken);
            return complete(r);
        case State::Ss3:
            keep(r, input);
            if (parameter_or_intermediate(input)) return step(EscapeStep::Kind::Taken);
            return complete(r);
        case State::LinuxFunctionKey:
            keep(r, input);
            return complete(r);
        default: break;
    }
    return step(EscapeStep::Kind::Pass);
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

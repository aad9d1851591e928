// The terminal backend's input tables: ncurses key codes and characters to
// BIOS keystrokes, typed bytes decoded in the locale, the extended key names
// looked up per terminal, the sequences terminals send (bound per terminal,
// and read whole by the escape reader when ncurses gives up on them), and
// mouse button masks to the driver's button changes. Expected scan codes
// are the IBM PC BIOS's (INT 16h function 00h on a US keyboard), written out
// as numbers rather than taken from the constants under test.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/services.h"
#include "pc/terminal_keys.h"
#include "tests/pc/terminfo_screen.h"

using namespace pc;

namespace {

// Codes for the four named keys as a terminal might hand them out.
constexpr NamedKeyCodes kSomeNamedCodes{{0x300, 0x301, 0x302, 0x303}};

struct CodeCase {
    const char* key;
    int code;
    BiosKey expected;
};

TEST(TerminalKeys, KeyCodesBecomeTheirBiosPairs) {
    const CodeCase cases[] = {
        {"Backspace", KEY_BACKSPACE, {0x0E, 0x08}},
        {"Shift-Tab", KEY_BTAB, {0x0F, 0x00}},
        {"keypad Enter", KEY_ENTER, {0x1C, 0x0D}},
        {"F1", KEY_F(1), {0x3B, 0}},
        {"F2", KEY_F(2), {0x3C, 0}},
        {"F3", KEY_F(3), {0x3D, 0}},
        {"F4", KEY_F(4), {0x3E, 0}},
        {"F5", KEY_F(5), {0x3F, 0}},
        {"F6", KEY_F(6), {0x40, 0}},
        {"F7", KEY_F(7), {0x41, 0}},
        {"F8", KEY_F(8), {0x42, 0}},
        {"F9", KEY_F(9), {0x43, 0}},
        {"F10", KEY_F(10), {0x44, 0}},
        {"Ins", KEY_IC, {0x52, 0}},
        {"Del", KEY_DC, {0x53, 0}},
        {"Home", KEY_HOME, {0x47, 0}},
        {"End", KEY_END, {0x4F, 0}},
        {"PgUp", KEY_PPAGE, {0x49, 0}},
        {"PgDn", KEY_NPAGE, {0x51, 0}},
        {"Up", KEY_UP, {0x48, 0}},
        {"Down", KEY_DOWN, {0x50, 0}},
        {"Left", KEY_LEFT, {0x4B, 0}},
        {"Right", KEY_RIGHT, {0x4D, 0}},
        {"keypad Home", KEY_A1, {0x47, 0}},
        {"keypad PgUp", KEY_A3, {0x49, 0}},
        {"keypad End", KEY_C1, {0x4F, 0}},
        {"keypad PgDn", KEY_C3, {0x51, 0}},
        {"vt220 Find", KEY_FIND, {0x47, 0}},
        {"vt220 Select", KEY_SELECT, {0x4F, 0}},
        {"Ctrl-Left", 0x300, {0x73, 0}},
        {"Ctrl-Right", 0x301, {0x74, 0}},
        {"Ctrl-Home", 0x302, {0x77, 0}},
        {"Ctrl-End", 0x303, {0x75, 0}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.key);
        const std::optional<BiosKey> key = bios_key_for_code(c.code, kSomeNamedCodes);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->scan, c.expected.scan);
        EXPECT_EQ(key->character, c.expected.character);
    }
}

TEST(TerminalKeys, KeysWithoutABiosPairMapToNothing) {
    const int codes[] = {
        KEY_F(11), KEY_F(12),  // not delivered by INT 16h function 00h
        KEY_F(13),             // Shift-F1 on xterm
        KEY_B2,                // keypad centre
        KEY_MOUSE, KEY_RESIZE,  // events, not keys
        0x304,                 // a code no named key was given
        0,                     // must not match a named key whose lookup failed
    };
    const NamedKeyCodes unresolved{};
    for (int code : codes) {
        EXPECT_FALSE(bios_key_for_code(code, kSomeNamedCodes).has_value()) << "code " << code;
        EXPECT_FALSE(bios_key_for_code(code, unresolved).has_value()) << "code " << code;
    }
}

struct CharacterCase {
    const char* key;
    char32_t character;
    BiosKey expected;
};

TEST(TerminalKeys, CharactersBecomeTheirBiosPairs) {
    const CharacterCase cases[] = {
        {"Backspace as DEL", 0x7F, {0x0E, 0x08}},
        {"Backspace as Ctrl-H", 0x08, {0x0E, 0x08}},
        {"Tab", 0x09, {0x0F, 0x09}},
        {"Enter", 0x0D, {0x1C, 0x0D}},
        {"Ctrl-Enter as Ctrl-J", 0x0A, {0x1C, 0x0A}},
        {"Esc", 0x1B, {0x01, 0x1B}},
        {"Ctrl-C", 0x03, {0x2E, 0x03}},
        {"Ctrl-A", 0x01, {0x1E, 0x01}},
        {"Space", U' ', {0x39, 0x20}},
        {"a", U'a', {0x1E, 0x61}},
        {"Z", U'Z', {0x2C, 0x5A}},
        {"7", U'7', {0x08, 0x37}},
        {"~", U'~', {0x29, 0x7E}},
        // Beyond ASCII: the code page 437 byte, with no scan code, as Alt and
        // the keypad type it on a PC.
        {"e acute", U'\u00E9', {0x00, 0x82}},
        {"sharp s", U'\u00DF', {0x00, 0xE1}},
        {"light shade", U'\u2591', {0x00, 0xB0}},
        {"C cedilla, the first of the upper half", U'\u00C7', {0x00, 0x80}},
        {"double upper left corner", U'\u2554', {0x00, 0xC9}},
        {"no-break space, the last", U'\u00A0', {0x00, 0xFF}},
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(c.key);
        const std::optional<BiosKey> key = bios_key_for_character(c.character);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->scan, c.expected.scan);
        EXPECT_EQ(key->character, c.expected.character);
    }
}

// Refused: characters the code page lacks, and those whose glyph sits on a
// control code or DEL, which would otherwise arrive as that key (the smiling
// face used to arrive as Ctrl-A; the note would be Enter, the arrow Esc).
TEST(TerminalKeys, CharactersOutsideCodePage437AreDropped) {
    for (char32_t c : {U'\u20AC', U'\u4E2D', U'\u0080', U'\U0001F600',  // not in the code page
                       U'\u263A', U'\u25D8', U'\u25CB', U'\u266A', U'\u2190', U'\u2302'})  // 01 08 09 0D 1B 7F
        EXPECT_FALSE(bios_key_for_character(c).has_value()) << "U+" << std::hex << static_cast<unsigned>(c);
}

// The locale for one test, and the one before it back afterwards.
class CharacterType {
public:
    explicit CharacterType(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr)) {
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CharacterType() { std::setlocale(LC_CTYPE, before_.c_str()); }
    CharacterType(const CharacterType&) = delete;
    CharacterType& operator=(const CharacterType&) = delete;
    bool ok() const { return ok_; }

private:
    std::string before_;
    bool ok_ = false;
};

constexpr int kRefused = -1;

// Feeds the bytes one at a time: each refused character as kRefused, each
// decoded one as its code point.
std::vector<int> decode(std::string_view bytes) {
    TypedBytes typed;
    std::vector<int> out;
    for (char b : bytes) {
        const TypedByte r = take_typed_byte(typed, static_cast<unsigned char>(b));
        for (int i = 0; i < r.refused; ++i) out.push_back(kRefused);
        if (r.character) out.push_back(static_cast<int>(*r.character));
    }
    return out;
}

struct TypedBytesCase {
    const char* what;
    const char* locale;
    std::string_view bytes;
    std::vector<int> expected;
};

TEST(TerminalKeys, TypedBytesDecodeInTheLocaleAndRefuseWhatItLacks) {
    using namespace std::string_view_literals;
    const TypedBytesCase cases[] = {
        {"letters and e acute", "C.UTF-8", "h\xC3\xA9llo"sv, {'h', 0xE9, 'l', 'l', 'o'}},
        {"euro sign (the code page refuses it later)", "C.UTF-8", "\xE2\x82\xAC"sv, {0x20AC}},
        {"four bytes", "C.UTF-8", "\xF0\x9F\x98\x80"sv, {0x1F600}},
        {"the null character", "C.UTF-8", "\0"sv, {0}},
        // A byte that breaks a begun character off is taken afresh.
        {"Latin-1 e acute, then q", "C.UTF-8", "\xE9q"sv, {kRefused, 'q'}},
        {"a lead byte twice", "C.UTF-8", "\xC3\xC3\xA9"sv, {kRefused, 0xE9}},
        {"a lone continuation byte", "C.UTF-8", "\x80z"sv, {kRefused, 'z'}},
        // The C locale is ASCII: every byte above 127 is refused, alone.
        {"ASCII around a Latin-1 byte", "C", "a\xE9" "b"sv, {'a', kRefused, 'b'}},
        {"UTF-8 in the C locale", "C", "\xC3\xA9"sv, {kRefused, kRefused}},
    };
    for (const TypedBytesCase& c : cases) {
        SCOPED_TRACE(c.what);
        CharacterType locale(c.locale);
        ASSERT_TRUE(locale.ok()) << c.locale;
        EXPECT_EQ(decode(c.bytes), c.expected);
    }
}

// A key code in the middle of a character breaks it off; nothing begun,
// nothing is refused; decoding goes on afresh either way.
TEST(TerminalKeys, AKeyCodeBreaksABegunCharacterOff) {
    CharacterType locale("C.UTF-8");
    ASSERT_TRUE(locale.ok());
    TypedBytes typed;
    EXPECT_EQ(break_off_typed_bytes(typed), 0);
    const TypedByte lead = take_typed_byte(typed, 0xC3);
    EXPECT_EQ(lead.refused, 0);
    EXPECT_FALSE(lead.character.has_value());
    EXPECT_TRUE(typed.pending);
    EXPECT_EQ(break_off_typed_bytes(typed), 1);
    EXPECT_FALSE(typed.pending);
    const TypedByte after = take_typed_byte(typed, 0xA9);  // a continuation byte alone
    EXPECT_EQ(after.refused, 1);
    EXPECT_FALSE(after.character.has_value());
    const TypedByte letter = take_typed_byte(typed, 'a');
    EXPECT_EQ(letter.refused, 0);
    EXPECT_EQ(letter.character, U'a');
}

// The named keys' codes for a terminal: from its terminfo entry where it has
// the extended names, else the xterm sequences bound by us; either way the
// sequence the terminal sends must decode to the code we look for, and a
// code of ours must not be one the terminal's own extended keys have (the
// Linux console's entry binds Esc [ Z to an extended key of its own).
TEST(TerminalKeys, NamedKeysAreFoundWithOrWithoutTheirTerminfoNames) {
    for (const char* terminal : {"xterm-256color", "screen", "linux"}) {
        SCOPED_TRACE(terminal);
        pc::testing::TerminfoScreen screen(terminal);
        ASSERT_TRUE(screen.started());
        const bool has_names = tigetstr(const_cast<char*>("kLFT5")) != nullptr &&
                               tigetstr(const_cast<char*>("kLFT5")) != reinterpret_cast<char*>(-1);
        EXPECT_EQ(has_names, std::string(terminal) == "xterm-256color");  // what the two entries are picked for
        const NamedKeyCodes named = resolve_named_keys();
        for (std::size_t i = 0; i < kNamedKeys.size(); ++i) {
            SCOPED_TRACE(kNamedKeys[i].capability);
            EXPECT_GT(named.codes[i], 0);
            EXPECT_EQ(key_defined(kNamedKeys[i].xterm_sequence), named.codes[i]);
            EXPECT_EQ(bios_key_for_code(named.codes[i], named), kNamedKeys[i].bios);
            for (std::size_t j = 0; j < i; ++j) EXPECT_NE(named.codes[i], named.codes[j]);
            if (const char* name = keyname(named.codes[i])) {
                EXPECT_STREQ(name, kNamedKeys[i].capability);
            }
        }
    }
}

struct MouseCase {
    const char* report;
    mmask_t state;
    std::vector<std::pair<int, bool>> expected;  // (driver button, down)
};

TEST(TerminalKeys, MouseReportsBecomeButtonChanges) {
    const MouseCase cases[] = {
        {"left press", BUTTON1_PRESSED, {{0, true}}},
        {"left release", BUTTON1_RELEASED, {{0, false}}},
        {"right press", BUTTON3_PRESSED, {{1, true}}},
        {"right release", BUTTON3_RELEASED, {{1, false}}},
        {"middle press", BUTTON2_PRESSED, {{2, true}}},
        {"left click", BUTTON1_CLICKED, {{0, true}, {0, false}}},
        {"right click", BUTTON3_CLICKED, {{1, true}, {1, false}}},
        {"both pressed", BUTTON1_PRESSED | BUTTON3_PRESSED, {{0, true}, {1, true}}},
        {"motion", REPORT_MOUSE_POSITION, {}},
        {"wheel", BUTTON4_PRESSED, {}},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.report);
        std::array<ButtonChange, 6> out{};
        const int n = button_changes(c.state, out);
        std::vector<std::pair<int, bool>> got;
        for (int i = 0; i < n; ++i) {
            const ButtonChange& change = out[static_cast<std::size_t>(i)];
            got.emplace_back(change.button, change.down);
        }
        EXPECT_EQ(got, c.expected);
    }
}

// ------------------------------------------------------- sent sequences

using Kind = KeyInput::Kind;
constexpr KeyInput key_input(std::uint8_t scan, std::uint8_t character) { return {Kind::Key, {scan, character}}; }
constexpr KeyInput kNothing{};

struct SequenceCase {
    std::string_view sequence;
    KeyInput expected;
};

// Every form of every key, as terminals send them, then what no key of a
// PC here makes, and what no terminal sends as a key at all.
TEST(TerminalKeys, SequencesTerminalsSendMeanTheirKeystrokesOrNothing) {
    const SequenceCase cases[] = {
        // Arrows: CSI (normal cursor mode), SS3 (application mode), with
        // Shift (the same keystroke on a PC), rxvt's lower-case Shift forms.
        {"\033[A", key_input(0x48, 0)}, {"\033OA", key_input(0x48, 0)}, {"\033[1;2A", key_input(0x48, 0)},
        {"\033[a", key_input(0x48, 0)},
        {"\033[B", key_input(0x50, 0)}, {"\033OB", key_input(0x50, 0)}, {"\033[b", key_input(0x50, 0)},
        {"\033[C", key_input(0x4D, 0)}, {"\033OC", key_input(0x4D, 0)}, {"\033[1;2C", key_input(0x4D, 0)},
        {"\033[D", key_input(0x4B, 0)}, {"\033OD", key_input(0x4B, 0)}, {"\033[d", key_input(0x4B, 0)},
        // Ctrl-Left and Ctrl-Right: xterm's, Ctrl-Shift, rxvt's.
        {"\033[1;5D", key_input(0x73, 0)}, {"\033[1;6D", key_input(0x73, 0)}, {"\033Od", key_input(0x73, 0)},
        {"\033[1;5C", key_input(0x74, 0)}, {"\033Oc", key_input(0x74, 0)},
        // Home and End: xterm's CSI and SS3, the vt220's Find and Select,
        // rxvt's 7 and 8, with Ctrl (xterm's parameter, rxvt's ^).
        {"\033[H", key_input(0x47, 0)}, {"\033OH", key_input(0x47, 0)}, {"\033[1~", key_input(0x47, 0)},
        {"\033[7~", key_input(0x47, 0)}, {"\033[7$", key_input(0x47, 0)},
        {"\033[F", key_input(0x4F, 0)}, {"\033OF", key_input(0x4F, 0)}, {"\033[4~", key_input(0x4F, 0)},
        {"\033[8~", key_input(0x4F, 0)},
        {"\033[1;5H", key_input(0x77, 0)}, {"\033[1;5~", key_input(0x77, 0)}, {"\033[7^", key_input(0x77, 0)},
        {"\033[7@", key_input(0x77, 0)},
        {"\033[1;5F", key_input(0x75, 0)}, {"\033[4;5~", key_input(0x75, 0)}, {"\033[8^", key_input(0x75, 0)},
        // The editing keys, and PgUp and PgDn with Ctrl.
        {"\033[2~", key_input(0x52, 0)}, {"\033[2;2~", key_input(0x52, 0)},
        {"\033[3~", key_input(0x53, 0)}, {"\033[3$", key_input(0x53, 0)},
        {"\033[5~", key_input(0x49, 0)}, {"\033[5;5~", key_input(0x84, 0)}, {"\033[5^", key_input(0x84, 0)},
        {"\033[6~", key_input(0x51, 0)}, {"\033[6;5~", key_input(0x76, 0)}, {"\033[6^", key_input(0x76, 0)},
        // F1-F4: SS3, the vt220's and rxvt's tilde forms, the Linux
        // console's; F5-F10 by number; with Shift, Ctrl and Alt the BIOS's
        // 54h, 5Eh and 68h runs.
        {"\033OP", key_input(0x3B, 0)}, {"\033[11~", key_input(0x3B, 0)}, {"\033[[A", key_input(0x3B, 0)},
        {"\033OQ", key_input(0x3C, 0)}, {"\033[12~", key_input(0x3C, 0)}, {"\033[[B", key_input(0x3C, 0)},
        {"\033OR", key_input(0x3D, 0)}, {"\033[13~", key_input(0x3D, 0)}, {"\033[[C", key_input(0x3D, 0)},
        {"\033OS", key_input(0x3E, 0)}, {"\033[14~", key_input(0x3E, 0)}, {"\033[[D", key_input(0x3E, 0)},
        {"\033[15~", key_input(0x3F, 0)}, {"\033[[E", key_input(0x3F, 0)},
        {"\033[17~", key_input(0x40, 0)}, {"\033[18~", key_input(0x41, 0)}, {"\033[19~", key_input(0x42, 0)},
        {"\033[20~", key_input(0x43, 0)}, {"\033[21~", key_input(0x44, 0)},
        {"\033[1;2P", key_input(0x54, 0)}, {"\033[11;2~", key_input(0x54, 0)}, {"\033[11$", key_input(0x54, 0)},
        {"\033[1;5P", key_input(0x5E, 0)}, {"\033[11^", key_input(0x5E, 0)}, {"\033[1;3P", key_input(0x68, 0)},
        {"\033[1;2S", key_input(0x57, 0)}, {"\033[21;2~", key_input(0x5D, 0)}, {"\033[21;5~", key_input(0x67, 0)},
        {"\033[21;3~", key_input(0x71, 0)}, {"\033[21;7~", key_input(0x71, 0)},  // Alt first, then Ctrl
        // Shift-Tab, keypad Enter.
        {"\033[Z", key_input(0x0F, 0)}, {"\033OM", key_input(0x1C, 0x0D)},
        // Ctrl-Enter as modifyOtherKeys and CSI u report it; other
        // characters with modifiers.
        {"\033[27;5;13~", key_input(0x1C, 0x0A)}, {"\033[13;5u", key_input(0x1C, 0x0A)},
        {"\033[13;6u", key_input(0x1C, 0x0A)}, {"\033[27;2;13~", key_input(0x1C, 0x0D)},
        {"\033[13u", key_input(0x1C, 0x0D)}, {"\033[13;1u", key_input(0x1C, 0x0D)},
        {"\033[106;5u", key_input(0x1C, 0x0A)},  // Ctrl-J is Ctrl-Enter
        {"\033[97;5u", key_input(0x1E, 0x01)}, {"\033[27;5;65~", key_input(0x1E, 0x01)},
        {"\033[27;6;97~", key_input(0x1E, 0x01)}, {"\033[91;5u", key_input(0x01, 0x1B)},
        {"\033[97u", key_input(0x1E, 0x61)}, {"\033[97;2u", key_input(0x1E, 0x41)},
        {"\033[97:65;2u", key_input(0x1E, 0x41)},  // kitty: the shifted key as a sub-parameter
        {"\033[97;69u", key_input(0x1E, 0x01)},     // kitty: Ctrl with Caps Lock
        {"\033[9;2u", key_input(0x0F, 0)}, {"\033[27;2;9~", key_input(0x0F, 0)}, {"\033[9u", key_input(0x0F, 0x09)},
        {"\033[27u", key_input(0x01, 0x1B)}, {"\033[127;5u", key_input(0x0E, 0x08)},
        {"\033[32;5u", key_input(0x39, 0x20)}, {"\033[233u", key_input(0x00, 0x82)},  // e acute
        {"\033[200~", KeyInput{Kind::PasteStart, {}}}, {"\033[201~", KeyInput{Kind::PasteEnd, {}}},
        // Keys a PC reports only through function 10h, if at all.
        {"\033[1;5A", kNothing}, {"\033[1;5B", kNothing}, {"\033Oa", kNothing}, {"\033[1;3D", kNothing},
        {"\033[2;5~", kNothing}, {"\033[3;5~", kNothing}, {"\033[1;9D", kNothing}, {"\033[1;3H", kNothing},
        {"\033[27;5;9~", kNothing}, {"\033[97;3u", kNothing}, {"\033[97;9u", kNothing}, {"\033[49;5u", kNothing},
        {"\033[64;5u", kNothing}, {"\033[57399u", kNothing},  // kitty's keypad 0
        {"\033[E", kNothing}, {"\033OE", kNothing}, {"\033[G", kNothing},  // keypad 5
        {"\033[23~", kNothing}, {"\033[24~", kNothing},  // F11, F12: not through function 00h
        // Not keys: no terminal sends these for one.
        {"\033[P", kNothing}, {"\033[99~", kNothing}, {"\033[16~", kNothing}, {"\033[1;5", kNothing},
        {"\033[?1;2c", kNothing}, {"\033[>4;1m", kNothing}, {"\033[27;5~", kNothing}, {"\033[27;5;13;1~", kNothing},
        {"\033[202~", kNothing}, {"\033[200;1~", kNothing}, {"\033[0u", kNothing}, {"\033[1114112u", kNothing},
        {"\033[99999999999999999999u", kNothing}, {"\033O5P", kNothing}, {"\033[M !!", kNothing},
        {"\033[", kNothing}, {"\033", kNothing}, {"", kNothing}, {"A", kNothing},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.sequence)));
        const KeyInput got = input_for_sequence(c.sequence);
        EXPECT_EQ(got.kind, c.expected.kind);
        EXPECT_EQ(got.bios.scan, c.expected.bios.scan);
        EXPECT_EQ(got.bios.character, c.expected.bios.character);
    }
}

// The table is one sequence per entry, each whole (an Esc, then CSI or SS3
// and a final byte, nothing of another entry's start), and says what
// bios_key_for_sequence says of it.
TEST(TerminalKeys, TheSentTableHoldsEachSequenceOnceAndWhole) {
    std::set<std::string> seen;
    for (const SentKey& k : sent_keys()) {
        SCOPED_TRACE(::testing::PrintToString(k.sequence));
        EXPECT_TRUE(seen.insert(k.sequence).second) << "twice";
        ASSERT_GE(k.sequence.size(), 3u);
        EXPECT_EQ(k.sequence[0], '\033');
        EXPECT_TRUE(k.sequence[1] == '[' || k.sequence[1] == 'O');
        EXPECT_NE(k.bios, (BiosKey{0, 0}));
        EXPECT_EQ(bios_key_for_sequence(k.sequence), k.bios);
    }
    // 4 + 16 + 28 CSI letters, 11 SS3, 158 tilde and rxvt forms, 12 exact
    // ones (see kSentForms and the modifier rules).
    EXPECT_EQ(sent_keys().size(), 229u);
    for (const std::string& a : seen)
        for (const std::string& b : seen)
            if (a != b) {
                EXPECT_NE(b.rfind(a, 0), 0u) << ::testing::PrintToString(a) << " starts " << ::testing::PrintToString(b);
            }
}

// The string bound to `code` that is a proper start of `sequence`, if any.
std::string shorter_key_of_the_entry(const std::string& sequence, int code) {
    for (int i = 0;; ++i) {
        char* bound = keybound(code, i);
        if (bound == nullptr) return {};
        const std::string s = bound;
        std::free(bound);
        if (s.size() < sequence.size() && sequence.rfind(s, 0) == 0) return s;
    }
}

// On every terminal type, whatever its entry lists: each sequence of the
// table decodes (key_defined, as ncurses's own decoder finds it) to a code
// that means the table's keystroke, the paste markers to theirs, and the
// entry's own keys keep what they meant.
TEST(TerminalKeys, EveryTerminalDecodesTheSentSequencesAsTheTableSays) {
    for (const char* terminal :
         {"xterm-256color", "xterm", "screen", "screen-256color", "tmux-256color", "linux", "rxvt-unicode", "vt220",
          "vt100", "ansi", "Eterm", "cons25"}) {
        SCOPED_TRACE(terminal);
        pc::testing::TerminfoScreen screen(terminal);
        ASSERT_TRUE(screen.started());
        const int home_code = key_defined("\033[1~");  // the entry's Home or Find, if it lists one there
        const KeyCodes codes = resolve_key_codes();
        for (const SentKey& k : sent_keys()) {
            SCOPED_TRACE(::testing::PrintToString(k.sequence));
            const int code = key_defined(k.sequence.c_str());
            ASSERT_GT(code, 0);
            if (const std::string prefix = shorter_key_of_the_entry(k.sequence, code); !prefix.empty()) {
                // A whole key of the entry's begins the sequence (the
                // FreeBSD console's F42 is ESC [ [): ncurses reads that key
                // first, and its code is not taken for the table's.
                EXPECT_EQ(input_for_code(code, codes), kNothing) << ::testing::PrintToString(prefix);
                continue;
            }
            EXPECT_EQ(input_for_code(code, codes), (KeyInput{Kind::Key, k.bios}));
        }
        EXPECT_GT(codes.paste_start, 0);
        EXPECT_GT(codes.paste_end, 0);
        EXPECT_EQ(key_defined("\033[200~"), codes.paste_start);
        EXPECT_EQ(key_defined("\033[201~"), codes.paste_end);
        EXPECT_EQ(input_for_code(codes.paste_start, codes).kind, Kind::PasteStart);
        EXPECT_EQ(input_for_code(codes.paste_end, codes).kind, Kind::PasteEnd);
        if (home_code > 0) {
            EXPECT_EQ(key_defined("\033[1~"), home_code) << "an entry's own binding was replaced";
        }
        EXPECT_EQ(input_for_code(KEY_HOME, codes), key_input(0x47, 0));
        EXPECT_EQ(input_for_code(KEY_MOUSE, codes), kNothing);
        EXPECT_EQ(input_for_code(0, codes), kNothing);
    }
}

// The escape reader, fed what wgetch returns one at a time: P pass, T
// taken, E the Esc alone (then the input is taken as itself), C:... a
// whole sequence. kErr is "nothing more now", kUp a key code.
constexpr int kErr = ERR;
constexpr int kUp = KEY_UP;

std::string escape_steps(const std::vector<int>& inputs) {
    EscapeReader reader;
    std::string out;
    for (int input : inputs) {
        const EscapeStep step = feed_escape_reader(reader, input);
        if (!out.empty()) out += ' ';
        switch (step.kind) {
            case EscapeStep::Kind::Pass: out += 'P'; break;
            case EscapeStep::Kind::Taken: out += 'T'; break;
            case EscapeStep::Kind::EscapeAlone: out += 'E'; break;
            case EscapeStep::Kind::Complete:
                out += "C:";
                for (char c : step.sequence) out += c == '\033' ? std::string("^") : std::string(1, c);
                break;
        }
    }
    return out;
}

std::vector<int> bytes_of(std::string_view text) {
    std::vector<int> out;
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
    return out;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct EscapeCase {
    const char* what;
    std::vector<int> inputs;
    const char* expected;
};

TEST(TerminalKeys, TheEscapeReaderTakesASequenceWholeAndAnEscAloneAsEsc) {
    const std::string long_csi = "\033[" + std::string(40, '1') + "~";
    const EscapeCase cases[] = {
        {"a character", bytes_of("a"), "P"},
        {"nothing", {kErr}, "P"},
        {"a key code", {kUp}, "P"},
        {"Esc and nothing after it", bytes_of("\033") + std::vector<int>{kErr}, "T E"},
        {"Esc, then a letter", bytes_of("\033y"), "T E"},
        {"Esc, then a key code", bytes_of("\033") + std::vector<int>{kUp}, "T E"},
        {"Esc twice", bytes_of("\033\033"), "T E"},
        {"CSI u", bytes_of("\033[13;5u"), "T T T T T T C:^[13;5u"},
        {"modifyOtherKeys", bytes_of("\033[27;5;13~"), "T T T T T T T T T C:^[27;5;13~"},
        {"split between reads", bytes_of("\033[20") + std::vector<int>{kErr} + bytes_of("1~"),
         "T T T T T T C:^[201~"},
        {"split after the introducer", bytes_of("\033[") + std::vector<int>{kErr, kErr} + bytes_of("4~"),
         "T T T T T C:^[4~"},
        {"SS3", bytes_of("\033OP"), "T T C:^OP"},
        {"SS3 with a parameter", bytes_of("\033O5P"), "T T T C:^O5P"},
        {"Linux console F1", bytes_of("\033[[A"), "T T T C:^[[A"},
        {"rxvt Shift-Del", bytes_of("\033[3$"), "T T T C:^[3$"},
        {"rxvt Ctrl-Home", bytes_of("\033[7^"), "T T T C:^[7^"},
        {"a private report", bytes_of("\033[?1;2c"), "T T T T T T C:^[?1;2c"},
        {"an X10 mouse report, its bytes whatever they are", bytes_of("\033[M\x20\xFF\x0A"), "T T T T T C:^[M \xFF\n"},
        {"the next byte after a sequence", bytes_of("\033[Ax"), "T T C:^[A P"},
        {"broken by a control character", bytes_of("\033[1\r"), "T T T P"},
        {"broken by a key code", bytes_of("\033[1") + std::vector<int>{kUp}, "T T T P"},
        {"broken by DEL", bytes_of("\033[1\x7F"), "T T T P"},
        {"broken by a new Esc", bytes_of("\033[1\033[B"), "T T T T T C:^[B"},
        {"too long for the reader: read to its end, kept as nothing", bytes_of(long_csi),
         nullptr},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.expected != nullptr) {
            EXPECT_EQ(escape_steps(c.inputs), c.expected);
            continue;
        }
        const std::string got = escape_steps(c.inputs);
        EXPECT_EQ(got.substr(got.rfind(' ') + 1), "C:^[");
        EXPECT_EQ(got.find('P'), std::string::npos);
        EXPECT_EQ(input_for_sequence("\033["), kNothing);
    }
}

TEST(TerminalKeys, TextEntryScopesNestAndHandBackWhatWasBefore) {
    pc::set_text_entry(false);
    {
        const pc::TextEntryScope field;
        EXPECT_TRUE(pc::text_entry());
        {
            const pc::TextEntryScope help_window(false);
            EXPECT_FALSE(pc::text_entry());
            {
                const pc::TextEntryScope prompt_in_help;
                EXPECT_TRUE(pc::text_entry());
            }
            EXPECT_FALSE(pc::text_entry());
        }
        EXPECT_TRUE(pc::text_entry());
    }
    EXPECT_FALSE(pc::text_entry());
}

}  // namespace

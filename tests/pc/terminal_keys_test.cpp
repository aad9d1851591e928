// The terminal backend's input tables: ncurses key codes and characters to
// BIOS keystrokes, typed bytes decoded in the locale, the extended key names
// looked up per terminal, and mouse button masks to the driver's button
// changes. Expected scan codes are the
// IBM PC BIOS's (INT 16h function 00h on a US keyboard), written out as
// numbers rather than taken from the constants under test.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace

// The terminal backend's input tables: ncurses key codes and characters to
// BIOS keystrokes, the extended key names looked up per terminal, and mouse
// button masks to the driver's button changes. Expected scan codes are the
// IBM PC BIOS's (INT 16h function 00h on a US keyboard), written out as
// numbers rather than taken from the constants under test.
#include <gtest/gtest.h>

#include <string>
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
        {"smiling face", U'\u263A', {0x00, 0x01}},
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(c.key);
        const std::optional<BiosKey> key = bios_key_for_character(c.character);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->scan, c.expected.scan);
        EXPECT_EQ(key->character, c.expected.character);
    }
}

TEST(TerminalKeys, CharactersOutsideCodePage437AreDropped) {
    for (char32_t c : {U'\u20AC', U'\u4E2D', U'\u0080', U'\U0001F600'})
        EXPECT_FALSE(bios_key_for_character(c).has_value()) << "U+" << std::hex << static_cast<unsigned>(c);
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

// What a terminal is sent for code page 437 bytes: Unicode in a UTF-8
// locale; elsewhere the alternate character set where the terminal offers
// the key, the locale's own character where it has one, and else the
// nearest ASCII; the keys a terminal's acsc offers; and which locale names
// say UTF-8. The acsc strings are those of the terminfo entries named
// (infocmp vt100, infocmp xterm), written out so the test reads no database.
#include <gtest/gtest.h>

#include <string>

#include "pc/cp437.h"
#include "pc/terminal_glyphs.h"

using namespace pc;

namespace {

constexpr const char* kVt100Acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr const char* kXtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

bool latin1_has(char32_t c) { return c < 0x100; }

GlyphContext ascii_locale(const char* acsc) { return {false, alternate_keys_offered(acsc), nullptr}; }

TEST(TerminalGlyphs, AUtf8LocaleGetsEveryGlyphAsUnicode) {
    const GlyphContext unicode{true, alternate_keys_offered(kVt100Acsc), nullptr};
    for (int byte = 0; byte < 256; ++byte) {
        const TerminalGlyph g = terminal_glyph(static_cast<std::uint8_t>(byte), unicode);
        EXPECT_EQ(g, (TerminalGlyph{cp437_to_unicode(static_cast<std::uint8_t>(byte)), false})) << "byte " << byte;
    }
}

struct GlyphCase {
    const char* what;
    std::uint8_t byte;
    TerminalGlyph expected;
};

void expect_glyphs(const GlyphContext& context, std::initializer_list<GlyphCase> cases) {
    for (const GlyphCase& c : cases) {
        const TerminalGlyph g = terminal_glyph(c.byte, context);
        EXPECT_EQ(g.character, c.expected.character) << c.what;
        EXPECT_EQ(g.alternate, c.expected.alternate) << c.what;
    }
}

TEST(TerminalGlyphs, TheCLocaleOnAVt100DrawsLinesInTheAlternateSetAndTheRestInAscii) {
    expect_glyphs(ascii_locale(kVt100Acsc), {
        {"double upper left corner", 0xC9, {U'l', true}},
        {"double horizontal", 0xCD, {U'q', true}},
        {"single vertical", 0xB3, {U'x', true}},
        {"double vertical, single left tee", 0xB6, {U'u', true}},
        {"double crossing", 0xCE, {U'n', true}},
        {"light shade", 0xB0, {U'a', true}},
        {"dark shade", 0xB2, {U'a', true}},
        {"degree", 0xF8, {U'f', true}},
        {"diamond", 0x04, {U'`', true}},
        {"full block: no key on a vt100", 0xDB, {U'#', false}},
        {"right arrow: no key on a vt100", 0x1A, {U'>', false}},
        {"e acute", 0x82, {U'e', false}},
        {"sharp s", 0xE1, {U'B', false}},
        {"smiling face", 0x01, {U'o', false}},
        {"letter", 'A', {U'A', false}},
        {"byte 0 as a blank", 0x00, {U' ', false}},
        {"no-break space", 0xFF, {U' ', false}},
    });
}

TEST(TerminalGlyphs, ATerminalWithoutAnAlternateSetGetsAsciiLines) {
    expect_glyphs(ascii_locale(nullptr), {
        {"double upper left corner", 0xC9, {U'+', false}},
        {"double horizontal", 0xCD, {U'=', false}},
        {"single horizontal", 0xC4, {U'-', false}},
        {"single vertical", 0xB3, {U'|', false}},
        {"light shade", 0xB0, {U':', false}},
        {"degree", 0xF8, {U'o', false}},
    });
}

// An 8-bit locale (here one with ISO 8859-1's characters): its own letters
// are themselves; lines still go through the alternate set first.
TEST(TerminalGlyphs, AnEightBitLocaleKeepsTheCharactersItHas) {
    expect_glyphs({false, alternate_keys_offered(kXtermAcsc), latin1_has}, {
        {"e acute", 0x82, {U'\u00E9', false}},
        {"cent", 0x9B, {U'\u00A2', false}},
        {"double upper left corner", 0xC9, {U'l', true}},
        {"degree: the alternate set first", 0xF8, {U'f', true}},
        {"alpha: not in the set", 0xE0, {U'a', false}},
    });
    expect_glyphs({false, {}, latin1_has}, {{"degree without an alternate set", 0xF8, {U'\u00B0', false}}});
}

// Outside UTF-8 nothing above 127 is ever sent, and every line-drawing
// byte (B3h-DAh) is drawn in the alternate set of an xterm.
TEST(TerminalGlyphs, OutsideUtf8EveryGlyphIsAsciiOrAnOfferedKey) {
    const std::bitset<128> xterm = alternate_keys_offered(kXtermAcsc);
    for (const GlyphContext& context : {ascii_locale(kXtermAcsc), ascii_locale(kVt100Acsc), ascii_locale(nullptr)}) {
        for (int byte = 0; byte < 256; ++byte) {
            const TerminalGlyph g = terminal_glyph(static_cast<std::uint8_t>(byte), context);
            EXPECT_GE(g.character, 0x20u) << "byte " << byte;
            EXPECT_LE(g.character, 0x7Eu) << "byte " << byte;
            if (g.alternate) {
                EXPECT_TRUE(context.alternate_keys.test(g.character)) << "byte " << byte;
            }
        }
    }
    for (int byte = 0xB3; byte <= 0xDA; ++byte) {
        const TerminalGlyph g = terminal_glyph(static_cast<std::uint8_t>(byte), ascii_locale(kXtermAcsc));
        EXPECT_TRUE(g.alternate) << "byte " << byte;
        EXPECT_NE(std::string("lkmjtuvwqxn").find(static_cast<char>(g.character)), std::string::npos) << "byte " << byte;
    }
    EXPECT_TRUE(xterm.test('i'));  // xterm's lantern, which a vt100 lacks: the two strings differ
}

TEST(TerminalGlyphs, TheKeysOfAnAcscStringAreItsEvenPlaces) {
    const std::bitset<128> vt100 = alternate_keys_offered(kVt100Acsc);
    for (char key : std::string("`afgjklmnopqrstuvwxyz{|}~")) EXPECT_TRUE(vt100.test(static_cast<unsigned char>(key))) << key;
    for (char key : std::string("0hi+,-.")) EXPECT_FALSE(vt100.test(static_cast<unsigned char>(key))) << key;
    EXPECT_EQ(vt100.count(), 25u);
    // The linux console maps keys to other bytes: only the keys count.
    const std::bitset<128> mapped = alternate_keys_offered("+\x10" ",\x11" "-\x18" ".\x19" "0\xDB");
    EXPECT_EQ(mapped.count(), 5u);
    EXPECT_TRUE(mapped.test('0'));
    EXPECT_FALSE(mapped.test(0x10));
    EXPECT_EQ(alternate_keys_offered("lqx").count(), 1u);  // a key without its byte is not offered
    EXPECT_EQ(alternate_keys_offered(nullptr).count(), 0u);
}

TEST(TerminalGlyphs, LocaleNamesThatSayUtf8) {
    const std::pair<const char*, bool> cases[] = {
        {"en_US.UTF-8", true}, {"C.utf8", true}, {"de_DE.utf-8@euro", true}, {"C.UTF-8", true},
        {"C", false}, {"POSIX", false}, {"", false}, {nullptr, false},
        {"en_US", false}, {"en_US.ISO-8859-1", false}, {"ru_RU.KOI8-R", false}, {"UTF-8", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(locale_name_says_utf8(name), expected) << (name != nullptr ? name : "(unset)");
}

TEST(TerminalGlyphs, AsciiStandInsKeepTheirShape) {
    const std::pair<std::uint8_t, char> cases[] = {
        {0x82, 'e'}, {0x8E, 'A'}, {0xA4, 'n'}, {0xC9, '+'}, {0xCD, '='}, {0xBA, '|'}, {0xC4, '-'},
        {0xB0, ':'}, {0xB1, '%'}, {0xB2, '#'}, {0xDB, '#'}, {0x10, '>'}, {0x11, '<'}, {0x18, '^'},
        {0x19, 'v'}, {0xF1, '+'}, {0xF6, '/'}, {0xFD, '2'}, {0x20, ' '}, {0x7E, '~'}, {0x00, ' '},
    };
    for (const auto& [byte, ascii] : cases) EXPECT_EQ(cp437_to_ascii(byte), ascii) << "byte " << int{byte};
}

}  // namespace

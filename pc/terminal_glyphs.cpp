// Code page 437 bytes as terminal glyphs for the locale and the terminal,
// and the choice of locale; see terminal_glyphs.h.
#include "pc/terminal_glyphs.h"

#include <langinfo.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/cp437.h"

namespace pc {
namespace {

struct AlternateGlyph {
    std::uint8_t byte;
    char key;  // VT100 graphics letter, as terminfo's acsc names it
};

// Every code page 437 glyph the VT100 graphics set can stand in for. That
// set draws single lines only, so a double or mixed line is its single
// form in the same place: a window keeps its corners, tees and crossings,
// only thinner. All three shades are the set's checker board; the solid
// block is the key that ncurses calls ACS_BLOCK, which few terminals offer.
constexpr auto kAlternateGlyphs = std::to_array<AlternateGlyph>({
    // vertical and horizontal lines
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'},
    // upper left, upper right, lower left, lower right corners
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},
    // tees pointing right, left, up, down
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},
    // crossings
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},
    // shades and the block
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'},
    // symbols: diamond, degree, plus-minus, less and greater or equal, pi,
    // pound, three kinds of dot
    {0x04, '`'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'},
    {0xE3, '{'}, {0x9C, '}'}, {0x07, '~'}, {0xF9, '~'}, {0xFA, '~'},
    // arrows and the triangles that point the same way
    {0x1A, '+'}, {0x10, '+'}, {0x1B, ','}, {0x11, ','},
    {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'},
});
static_assert(kAlternateGlyphs.size() == 62);

constexpr std::array<char, 256> make_alternate_keys() {
    std::array<char, 256> keys{};
    for (const AlternateGlyph& g : kAlternateGlyphs) keys[g.byte] = g.key;
    return keys;
}
constexpr std::array<char, 256> kAlternateKey = make_alternate_keys();

// Each byte at most once: a second entry would silently win over the first.
constexpr bool each_byte_once() {
    std::array<int, 256> seen{};
    for (const AlternateGlyph& g : kAlternateGlyphs)
        if (++seen[g.byte] > 1) return false;
    return true;
}
static_assert(each_byte_once());

// The locale the environment asks for, for the character type: LC_ALL wins
// over LC_CTYPE, which wins over LANG, as setlocale reads them.
const char* requested_ctype_name() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return nullptr;
}

}  // namespace

char alternate_key(std::uint8_t byte) { return kAlternateKey[byte]; }

std::bitset<128> alternate_keys_offered(const char* acsc) {
    std::bitset<128> keys;
    if (acsc == nullptr) return keys;
    for (std::size_t i = 0; acsc[i] != '\0' && acsc[i + 1] != '\0'; i += 2) {
        const auto key = static_cast<unsigned char>(acsc[i]);
        if (key < keys.size()) keys.set(key);
    }
    return keys;
}

TerminalGlyph terminal_glyph(std::uint8_t byte, const GlyphContext& context) {
    const char32_t unicode = cp437_to_unicode(byte);
    if (context.unicode) return {unicode, false};
    const char key = alternate_key(byte);
    if (key != 0 && context.alternate_keys.test(static_cast<unsigned char>(key))) return {static_cast<char32_t>(key), true};
    if (unicode < 0x80 || (context.locale_has != nullptr && context.locale_has(unicode))) return {unicode, false};
    return {static_cast<char32_t>(cp437_to_ascii(byte)), false};
}

bool locale_name_says_utf8(const char* name) {
    if (name == nullptr) return false;
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return false;
    std::string codeset;
    for (const char* p = dot + 1; *p != '\0' && *p != '@'; ++p)
        if (*p != '-' && *p != '_') codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return codeset == "utf8";
}

// The locale is the user's: its character type says what the terminal
// speaks, and nl_langinfo(CODESET) after setlocale is how we learn it
// (UTF-8, or something else: C and POSIX are ASCII, others are mostly 8-bit
// sets such as ISO 8859-1). Only when the environment names a locale this
// machine lacks (a login from a machine with more locales installed) is the
// name read instead: one that says UTF-8 means a UTF-8 terminal, and
// C.UTF-8, built into glibc, has that character type. Any other failure
// leaves the C locale, and the screen drawn in ASCII and line graphics.
// Only the character type is taken: nothing else here follows the locale
// (the PC's own texts, numbers and dates are as they are on the PC), and
// each other category is one more file read at every start.
bool choose_locale() {
    if (std::setlocale(LC_CTYPE, "") == nullptr && locale_name_says_utf8(requested_ctype_name()))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace pc

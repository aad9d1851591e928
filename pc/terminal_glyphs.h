// What the terminal is sent for each code page 437 byte, one terminal cell
// per PC cell whatever the locale. In a UTF-8 locale every glyph is its
// Unicode character. Outside one, line drawing, shades and the few symbols
// of the VT100 graphics set go through the terminal's alternate character
// set (ncurses draws a cell with A_ALTCHARSET and maps the key through the
// terminal's acsc), a glyph the locale's own 8-bit character set has is
// itself, and the rest is its nearest ASCII (cp437.cpp). This file also owns
// how the locale is chosen and how a UTF-8 one is recognised;
// terminal_backend.cpp draws the cells.
#pragma once

#include <bitset>
#include <cstdint>

namespace pc {

// One byte's look on this terminal: a character, or the key of a glyph in
// the alternate character set (a VT100 graphics letter such as 'q').
struct TerminalGlyph {
    char32_t character = U' ';
    bool alternate = false;  // draw `character` with A_ALTCHARSET
    bool operator==(const TerminalGlyph&) const = default;
};

// The alternate character set's key for a byte (VT100 graphics: 'q'
// horizontal line, 'l' upper left corner, 'a' checker board, ...), or 0
// when the set has nothing like it. Double lines have only single ones there.
char alternate_key(std::uint8_t byte);

// The keys a terminal's acsc capability (pairs of key and the terminal's own
// byte) offers; empty for a terminal without one.
std::bitset<128> alternate_keys_offered(const char* acsc);

// What decides a glyph: whether the locale is UTF-8, the alternate keys the
// terminal offers, and whether the locale's character set can show a
// Unicode character in one byte.
struct GlyphContext {
    bool unicode = true;
    std::bitset<128> alternate_keys{};
    bool (*locale_has)(char32_t) = nullptr;  // null: only ASCII
};
TerminalGlyph terminal_glyph(std::uint8_t byte, const GlyphContext& context);

// Whether a locale's name asks for UTF-8 ("en_US.UTF-8", "C.utf8").
bool locale_name_says_utf8(const char* name);

// Sets the program's locale from the environment and answers whether its
// character type is UTF-8.
bool choose_locale();

}  // namespace pc

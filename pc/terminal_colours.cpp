// Attribute bytes to terminal styles, and the colour pairs; see
// terminal_colours.h.
#include "pc/terminal_colours.h"

namespace pc {
namespace {

// DOS colour order (the RGBI bits of the CGA: bit 0 blue, bit 1 green,
// bit 2 red) against curses order (bit 0 red, bit 1 green, bit 2 blue).
// Brown is the CGA's dark yellow, so it is curses yellow.
constexpr auto kCursesForDos = std::to_array<short>({
    COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN, COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
});
static_assert(kCursesForDos.size() == 8);

// Brightness of the sixteen CGA colours (luma 0.299 R + 0.587 G + 0.114 B of
// the CGA's RGB values, 0-255), for telling on a terminal without colours
// whether a cell is light on dark or dark on light.
constexpr auto kLuma = std::to_array<int>({
    0, 19, 100, 119, 51, 70, 101, 170,      // black blue green cyan red magenta brown light grey
    85, 104, 185, 204, 136, 155, 236, 255,  // dark grey .. white
});
static_assert(kLuma.size() == 16);

// The MDA's underline: foreground 1 on background 0, bright or not,
// blinking or not. A colour adapter's blue on black is only dark text.
constexpr std::uint8_t kUnderlineColours = 0x01;

// By brightness (see Palette). On a monochrome adapter two more MDA rules
// hold: its underline attribute is underlined, and black on black shows
// nothing even with the intensity bit (00h, 08h, 80h, 88h).
CellStyle brightness_style(std::uint8_t a, bool monochrome_adapter) {
    CellStyle s;
    const int fg = a & 0x0F;
    const int bg = (a >> 4) & 0x07;
    if (fg == bg || (monochrome_adapter && (fg & 0x07) == 0 && bg == 0)) {
        s.blank = true;  // the text is in its own background colour
        return s;
    }
    if (kLuma[static_cast<std::size_t>(bg)] > kLuma[static_cast<std::size_t>(fg)]) s.attrs |= A_REVERSE;
    if (fg & 0x08) s.attrs |= A_BOLD;
    if (monochrome_adapter && (a & 0x77) == kUnderlineColours) s.attrs |= A_UNDERLINE;
    if (a & 0x80) s.attrs |= A_BLINK;
    return s;
}

}  // namespace

short curses_colour(int dos_colour) {
    const short base = kCursesForDos[static_cast<std::size_t>(dos_colour & 7)];
    return static_cast<short>((dos_colour & 8) ? base + 8 : base);
}

CellStyle style_for_attribute(std::uint8_t a, Palette palette) {
    switch (palette) {
        case Palette::Monochrome: return brightness_style(a, true);
        case Palette::NoColours: return brightness_style(a, false);
        case Palette::Colours16:
        case Palette::Colours8: break;
    }
    CellStyle s;
    const int fg = a & 0x0F;
    s.background = curses_colour((a >> 4) & 0x07);
    if (palette == Palette::Colours16) {
        s.foreground = curses_colour(fg);
    } else {
        s.foreground = curses_colour(fg & 7);
        if (fg & 8) s.attrs |= A_BOLD;
    }
    if (a & 0x80) s.attrs |= A_BLINK;
    return s;
}

bool no_colour_requested(const char* no_color_value) { return no_color_value != nullptr && no_color_value[0] != '\0'; }

bool shows_colours(const TerminalColourSupport& terminal) {
    return terminal.has_colours && terminal.colours >= 8 && !terminal.no_colour;
}

Palette palette_for(bool monochrome_adapter, const TerminalColourSupport& terminal) {
    if (monochrome_adapter) return Palette::Monochrome;
    if (!shows_colours(terminal)) return Palette::NoColours;
    // Pair 0 is the terminal's default and cannot be set, so 16 x 8
    // combinations need 129 pairs.
    if (terminal.colours >= 16 && terminal.colour_pairs > 16 * 8) return Palette::Colours16;
    return Palette::Colours8;
}

void reset_colour_pairs(ColourPairs& pairs, int colour_pairs) {
    pairs = ColourPairs{};
    pairs.limit = colour_pairs - 1;
    if (pairs.limit > 16 * 8) pairs.limit = 16 * 8;
}

short colour_pair(ColourPairs& pairs, const CellStyle& style) {
    if (style.foreground < 0 || style.background < 0) return 0;
    const std::size_t key = static_cast<std::size_t>(style.background * 16 + style.foreground);
    if (key >= pairs.pair.size()) return 0;
    if (pairs.pair[key] != 0) return pairs.pair[key];
    const auto next = static_cast<short>(pairs.next);
    if (pairs.next <= pairs.limit && init_pair(next, style.foreground, style.background) == OK) {
        pairs.pair[key] = static_cast<short>(pairs.next++);
        return pairs.pair[key];
    }
    // Out of pairs: keep the background, let the foreground be wrong.
    for (int fg = 0; fg < 16; ++fg) {
        const short p = pairs.pair[static_cast<std::size_t>(style.background * 16 + fg)];
        if (p != 0) return p;
    }
    return 0;
}

}  // namespace pc

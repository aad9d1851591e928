// PC text attributes as terminal styles. An attribute byte (bits 0-3
// foreground, 4-6 background, 7 blink; DOS colour order 0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 their bright
// forms) becomes curses colour numbers and video attributes, by the rules of
// the adapter being shown and what the terminal can do. This file also owns
// the colour pairs, made on first use. terminal_backend.cpp draws the cells.
#pragma once

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include <array>
#include <cstdint>

namespace pc {

// The two palettes without colours draw in the terminal's own colours by
// brightness, so that whatever colours a screen uses, a bar or a field
// stands out from the text around it as it did in colour: reverse video
// where the background is brighter than the foreground, bold for a bright
// foreground, blink for blink, a blank where the text is in its own
// background colour.
enum class Palette : std::uint8_t {
    Monochrome,  // a monochrome adapter: by brightness, and the MDA's underline and invisible attributes
    Colours16,   // 16 foregrounds as curses colours 0-15
    Colours8,    // 8 colours; a bright foreground is the base colour in bold
    NoColours,   // a colour adapter on a terminal without colours (or with NO_COLOR): by brightness
};

// How one attribute looks. Colour -1 means the terminal's default (pair 0).
struct CellStyle {
    short foreground = -1;
    short background = -1;
    attr_t attrs = A_NORMAL;
    bool blank = false;  // the character does not show: draw a blank
    bool operator==(const CellStyle&) const = default;
};

// The curses colour for a DOS colour 0-15 (8-15 are the bright colours 8-15,
// which only terminals with 16 colours or more have).
short curses_colour(int dos_colour);

CellStyle style_for_attribute(std::uint8_t attribute, Palette palette);

// What the terminal can do with colours (its terminfo entry, as ncurses
// reads it) and whether the user wants them at all.
struct TerminalColourSupport {
    bool has_colours = false;  // has_colors()
    int colours = 0;           // COLORS
    int colour_pairs = 0;      // COLOR_PAIRS
    bool no_colour = false;    // NO_COLOR is set and not empty
};

// NO_COLOR's convention (no-color.org): set to anything but the empty string.
bool no_colour_requested(const char* no_color_value);

// Whether colours are drawn at all: a terminal with fewer than 8 has none
// worth the name (xterm-mono, vt100), and NO_COLOR makes any terminal one
// without colours. Such a terminal also gets the monochrome adapter by
// default (terminal_backend.cpp).
bool shows_colours(const TerminalColourSupport& terminal);

// The palette for an adapter on a terminal: a monochrome adapter always
// gets the monochrome rules; a colour adapter on a terminal that shows no
// colours gets brightness; otherwise 16 colours when the terminal has them
// and enough pairs for all 16 x 8 combinations, else 8 colours and bold.
Palette palette_for(bool monochrome_adapter, const TerminalColourSupport& terminal);

// The colour pairs made so far, one per (foreground, background) in use.
// Pairs are made on first use so that a terminal with fewer pairs than
// combinations (64 on the Linux console, where pair 0 is taken) runs short
// only if a screen really uses them all; then a pair with the same
// background stands in, so the cell's background stays right.
struct ColourPairs {
    std::array<short, 16 * 8> pair{};  // by background * 16 + foreground; 0 = not made yet
    int next = 1;
    int limit = 0;  // highest pair number the terminal allows
};
void reset_colour_pairs(ColourPairs& pairs, int colour_pairs);
// The pair for a style's colours, made with init_pair when new. Needs
// ncurses started with colours.
short colour_pair(ColourPairs& pairs, const CellStyle& style);

}  // namespace pc

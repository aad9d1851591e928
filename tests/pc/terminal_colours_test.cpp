// The terminal backend's attribute rules: DOS colours to curses colours,
// bright foregrounds, blink, the looks by brightness on a terminal without
// colours and of the monochrome adapter, NO_COLOR, the palette chosen for a
// terminal, and the colour pairs made on first use.
#include <gtest/gtest.h>

#include "pc/terminal_colours.h"
#include "tests/pc/terminfo_screen.h"

using namespace pc;

namespace {

TEST(TerminalColours, DosColoursInDosOrderBecomeCursesColours) {
    // DOS order is blue-green-red in bits 0-2, curses order red-green-blue.
    const short expected[16] = {
        COLOR_BLACK,     COLOR_BLUE,     COLOR_GREEN,     COLOR_CYAN,     COLOR_RED,     COLOR_MAGENTA,
        COLOR_YELLOW,    COLOR_WHITE,    COLOR_BLACK + 8, COLOR_BLUE + 8, COLOR_GREEN + 8, COLOR_CYAN + 8,
        COLOR_RED + 8,   COLOR_MAGENTA + 8, COLOR_YELLOW + 8, COLOR_WHITE + 8,
    };
    for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(curses_colour(dos), expected[dos]) << "DOS colour " << dos;
}

struct StyleCase {
    std::uint8_t attribute;
    Palette palette;
    CellStyle expected;
};

TEST(TerminalColours, AttributesBecomeStyles) {
    const StyleCase cases[] = {
        // 16 colours: bright foregrounds are colours 8-15.
        {0x07, Palette::Colours16, {COLOR_WHITE, COLOR_BLACK, A_NORMAL, false}},
        {0x1E, Palette::Colours16, {COLOR_YELLOW + 8, COLOR_BLUE, A_NORMAL, false}},
        {0x9E, Palette::Colours16, {COLOR_YELLOW + 8, COLOR_BLUE, A_BLINK, false}},  // yellow on blue, blinking
        {0x4F, Palette::Colours16, {COLOR_WHITE + 8, COLOR_RED, A_NORMAL, false}},
        {0x70, Palette::Colours16, {COLOR_BLACK, COLOR_WHITE, A_NORMAL, false}},
        {0x68, Palette::Colours16, {COLOR_BLACK + 8, COLOR_YELLOW, A_NORMAL, false}},  // dark grey on brown
        // 8 colours: a bright foreground is its base colour in bold.
        {0x1E, Palette::Colours8, {COLOR_YELLOW, COLOR_BLUE, A_BOLD, false}},
        {0x9E, Palette::Colours8, {COLOR_YELLOW, COLOR_BLUE, A_BOLD | A_BLINK, false}},
        {0x19, Palette::Colours8, {COLOR_BLUE, COLOR_BLUE, A_BOLD, false}},
        {0x31, Palette::Colours8, {COLOR_BLUE, COLOR_CYAN, A_NORMAL, false}},
        // Monochrome adapter: by brightness in the terminal's own colours,
        // with the MDA's underline and invisible attributes.
        {0x07, Palette::Monochrome, {-1, -1, A_NORMAL, false}},
        {0x0F, Palette::Monochrome, {-1, -1, A_BOLD, false}},
        {0x87, Palette::Monochrome, {-1, -1, A_BLINK, false}},
        {0x70, Palette::Monochrome, {-1, -1, A_REVERSE, false}},
        {0x78, Palette::Monochrome, {-1, -1, A_REVERSE | A_BOLD, false}},
        {0xF0, Palette::Monochrome, {-1, -1, A_REVERSE | A_BLINK, false}},
        {0x01, Palette::Monochrome, {-1, -1, A_UNDERLINE, false}},
        {0x09, Palette::Monochrome, {-1, -1, A_UNDERLINE | A_BOLD, false}},
        {0x00, Palette::Monochrome, {-1, -1, A_NORMAL, true}},
        {0x88, Palette::Monochrome, {-1, -1, A_NORMAL, true}},  // black on black shows nothing, bright or blinking
        {0x08, Palette::Monochrome, {-1, -1, A_NORMAL, true}},
        {0x17, Palette::Monochrome, {-1, -1, A_NORMAL, false}},  // light on dark: normal
        // Blue on light grey was normal under the MDA's own rules; by
        // brightness it is dark on light, so a bar in these colours shows.
        {0x71, Palette::Monochrome, {-1, -1, A_REVERSE, false}},
        {0x31, Palette::Monochrome, {-1, -1, A_REVERSE, false}},  // a colour file's text on a monochrome adapter
        {0x1B, Palette::Monochrome, {-1, -1, A_BOLD, false}},     // ... and its bar
        {0x02, Palette::Monochrome, {-1, -1, A_NORMAL, false}},   // a new file's monochrome text
        {0x0A, Palette::Monochrome, {-1, -1, A_BOLD, false}},     // ... and its title
        {0x66, Palette::Monochrome, {-1, -1, A_NORMAL, true}},    // text in its own background colour
        // Colour adapter, terminal without colours: dark on light is reverse.
        {0x31, Palette::NoColours, {-1, -1, A_REVERSE, false}},
        {0x1B, Palette::NoColours, {-1, -1, A_BOLD, false}},
        {0x70, Palette::NoColours, {-1, -1, A_REVERSE, false}},
        {0xCF, Palette::NoColours, {-1, -1, A_BOLD | A_BLINK, false}},
        {0x11, Palette::NoColours, {-1, -1, A_NORMAL, true}},
        {0x71, Palette::NoColours, {-1, -1, A_REVERSE, false}},  // a new colour file's bar
        {0x17, Palette::NoColours, {-1, -1, A_NORMAL, false}},   // ... and its text
        {0x78, Palette::NoColours, {-1, -1, A_REVERSE | A_BOLD, false}},
        {0x47, Palette::NoColours, {-1, -1, A_NORMAL, false}},   // light grey on red: the grey is brighter
        {0x74, Palette::NoColours, {-1, -1, A_REVERSE, false}},  // red on light grey
        {0x62, Palette::NoColours, {-1, -1, A_REVERSE, false}},  // green on brown: brown is a shade brighter
        // A colour adapter's blue on black is dark text, not underlined, and
        // dark grey on black is text, not the MDA's invisible attribute.
        {0x01, Palette::NoColours, {-1, -1, A_NORMAL, false}},
        {0x08, Palette::NoColours, {-1, -1, A_BOLD, false}},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "attribute 0x" << std::hex << int{c.attribute} << " palette "
                                          << static_cast<int>(c.palette));
        const CellStyle got = style_for_attribute(c.attribute, c.palette);
        EXPECT_EQ(got.foreground, c.expected.foreground);
        EXPECT_EQ(got.background, c.expected.background);
        EXPECT_EQ(got.attrs, c.expected.attrs);
        EXPECT_EQ(got.blank, c.expected.blank);
    }
}

struct PaletteCase {
    bool monochrome_adapter;
    TerminalColourSupport terminal;
    bool shows_colours;
    Palette expected;
};

TEST(TerminalColours, PaletteFollowsAdapterAndTerminal) {
    const PaletteCase cases[] = {
        {true, {true, 256, 65536, false}, true, Palette::Monochrome},  // PC_PROFILE=mda on a colour terminal
        {true, {false, 0, 0, false}, false, Palette::Monochrome},
        {false, {false, 0, 0, false}, false, Palette::NoColours},      // PC_PROFILE=vga on vt100
        {false, {true, 2, 2, false}, false, Palette::NoColours},
        {false, {true, 8, 64, false}, true, Palette::Colours8},        // xterm, linux, screen
        {false, {true, 16, 256, false}, true, Palette::Colours16},
        {false, {true, 256, 65536, false}, true, Palette::Colours16},  // xterm-256color
        {false, {true, 16, 128, false}, true, Palette::Colours8},      // pair 0 is not ours: 128 usable pairs are one short
        {false, {true, 16, 129, false}, true, Palette::Colours16},
        // NO_COLOR: the colour terminal is one without colours.
        {false, {true, 256, 65536, true}, false, Palette::NoColours},
        {false, {true, 8, 64, true}, false, Palette::NoColours},
        {true, {true, 256, 65536, true}, false, Palette::Monochrome},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "adapter " << (c.monochrome_adapter ? "mono" : "colour") << ", colours "
                                          << c.terminal.has_colours << " " << c.terminal.colours << " "
                                          << c.terminal.colour_pairs << ", NO_COLOR " << c.terminal.no_colour);
        EXPECT_EQ(shows_colours(c.terminal), c.shows_colours);
        EXPECT_EQ(palette_for(c.monochrome_adapter, c.terminal), c.expected);
    }
}

// Set to anything but the empty string (no-color.org).
TEST(TerminalColours, NoColorCountsWhenSetAndNotEmpty) {
    const std::pair<const char*, bool> cases[] = {
        {nullptr, false}, {"", false}, {"1", true}, {"0", true}, {"no", true},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(no_colour_requested(value), expected) << (value != nullptr ? value : "(unset)");
}

// Pairs are made once per combination; when the terminal has no more, the
// stand-in keeps the background.
TEST(TerminalColours, PairsAreMadeOnceAndRunOutGracefully) {
    pc::testing::TerminfoScreen screen("xterm-256color");
    ASSERT_TRUE(screen.started());
    ASSERT_EQ(start_color(), OK);
    ColourPairs pairs;
    reset_colour_pairs(pairs, 4);  // room for pairs 1-3 only

    const CellStyle white_on_blue = style_for_attribute(0x1F, Palette::Colours16);
    const CellStyle yellow_on_blue = style_for_attribute(0x1E, Palette::Colours16);
    const CellStyle black_on_grey = style_for_attribute(0x70, Palette::Colours16);
    const CellStyle red_on_grey = style_for_attribute(0x74, Palette::Colours16);
    const CellStyle grey_on_red = style_for_attribute(0x47, Palette::Colours16);

    const short p1 = colour_pair(pairs, white_on_blue);
    const short p2 = colour_pair(pairs, black_on_grey);
    EXPECT_EQ(colour_pair(pairs, white_on_blue), p1);
    EXPECT_NE(p1, p2);
    short fg = 0, bg = 0;
    ASSERT_EQ(pair_content(p1, &fg, &bg), OK);
    EXPECT_EQ(fg, COLOR_WHITE + 8);
    EXPECT_EQ(bg, COLOR_BLUE);

    const short p3 = colour_pair(pairs, yellow_on_blue);
    EXPECT_EQ(p3, 3);
    // Full now: red on grey borrows the grey-background pair, grey on red has
    // nothing with its background and gets the default pair.
    EXPECT_EQ(colour_pair(pairs, red_on_grey), p2);
    EXPECT_EQ(colour_pair(pairs, grey_on_red), 0);
    // Styles without colours always use the default pair.
    EXPECT_EQ(colour_pair(pairs, style_for_attribute(0x70, Palette::Monochrome)), 0);
}

}  // namespace

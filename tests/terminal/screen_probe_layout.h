// Where screen_probe draws what, shared by the probe (screen_probe.cpp), its
// whole-program tests (screen_probe_test.cpp) and the benchmark
// (bench/terminal_bench.cpp), so that the three cannot drift apart. Only
// positions, video attributes and code page 437 bytes live here; what the
// terminal must show for them is written out in the tests.
//
// Positions are (row, column) on the 80 x 25 text screen, 0-based.
#pragma once

#include <array>
#include <cstdint>

namespace probe {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// Command-line options of the probe.
inline constexpr const char* kBenchOption = "--bench";    // no echo rows; 'b' and 'r'/'R' act
inline constexpr const char* kCursorOption = "--cursor";  // leave the cursor shown at kCursorRow/Column
inline constexpr const char* kChildOption = "--child";    // 'c' runs a child program on the terminal
inline constexpr const char* kBlankWaitOption = "--blank-wait";  // wait for a key before drawing anything
inline constexpr const char* kReadingOption = "--reading";  // a reading point on the bar; 'n', 'a', 'g', 'h' change row kChangeRow

// The frames: one window per frame set, corners at these bounds.
struct FrameSample {
    int set;
    int top, left, bottom, right;
    const char* title;  // empty: no title
    bool through_open_window;  // else draw_frame directly
};
inline constexpr std::array<FrameSample, 5> kFrames = {{
    {0, 1, 2, 5, 20, "Set0", true},
    {1, 1, 24, 5, 40, "Set1", false},
    {2, 1, 44, 5, 60, "", true},
    {3, 1, 64, 5, 78, "", false},
    {4, 7, 2, 9, 12, "", false},
}};
static_assert(kFrames.size() == 5);
inline constexpr std::uint8_t kFrameAttribute = 0x1F;
inline constexpr std::uint8_t kTitleAttribute = 0x1E;

// The shade characters in a row, then a run of other code page 437 graphics.
inline constexpr int kShadeRow = 11, kShadeColumn = 2;
inline constexpr std::array<std::uint8_t, 4> kShades = {0xB0, 0xB1, 0xB2, 0xDB};
static_assert(kShades.size() == 4);
inline constexpr int kGlyphRow = 12, kGlyphColumn = 2;
inline constexpr std::array<std::uint8_t, 12> kGlyphs = {
    0x01, 0x03, 0x0D, 0x10, 0x1E, 0xE1, 0xF8, 0xFB, 0x9B, 0xAE, 0xC9, 0xCE,
};
static_assert(kGlyphs.size() == 12);
inline constexpr std::uint8_t kGlyphAttribute = 0x07;

// Text in several attributes on one row, each sample `kSampleWidth` cells
// of the letter 'X' from its column.
struct AttributeSample {
    std::uint8_t attribute;
    int column;
};
inline constexpr int kSampleRow = 14, kSampleWidth = 4;
inline constexpr std::array<AttributeSample, 6> kSamples = {{
    {0x1E, 2}, {0x9E, 8}, {0x4F, 14}, {0x30, 20}, {0x6C, 26}, {0x8A, 32},
}};
static_assert(kSamples.size() == 6);

// A list of items with a highlight bar, as a menu shows it.
inline constexpr int kListTop = 16, kListItems = 6, kListColumn = 50, kListWidth = 20;
inline constexpr std::uint8_t kListAttribute = 0x31, kBarAttribute = 0x1B;

inline constexpr int kCursorRow = 15, kCursorColumn = 40;

// With --reading: a letter and a frame line on row kChangeRow. 'n' and 'a'
// make the letter B and A (plain text only), 'g' makes the line a double one
// (a frame character, which ncurses's update sends), 'h' makes the letter B
// and the line a double vertical one.
inline constexpr int kChangeRow = 13, kChangeLetterColumn = 2, kChangeLineColumn = 10;
inline constexpr std::uint8_t kChangeAttribute = 0x1E;

// The echo rows (not drawn in bench mode): the last key event as
// "event N: kind=K code=0xCC" (N counts events from 1, 0 before any), and the
// mouse direction counters as "mouse up=U down=D left=L right=R".
inline constexpr int kEventRow = 23, kMouseRow = 24;
inline constexpr const char* kEventFormat = "event %u: kind=%d code=0x%02X";
inline constexpr const char* kMouseFormat = "mouse up=%u down=%u left=%u right=%u";

// Full-screen repaints of bench mode: repaint n fills every row with the
// same run of letters, shifted from the previous repaint's, so that no new
// row matches any old one and the terminal cannot be brought up to date by
// scrolling; 'r' gives each row one attribute (as a filled screen has few
// colour runs), 'R' changes the attribute from cell to cell (the worst case).
constexpr std::uint8_t repaint_char(unsigned n, int column) {
    return static_cast<std::uint8_t>('A' + (n * 7 + static_cast<unsigned>(column)) % 26);
}
constexpr std::uint8_t repaint_attribute(unsigned n, int row, int column, bool per_cell) {
    const unsigned k = per_cell ? n + static_cast<unsigned>(row + column) : n + static_cast<unsigned>(row);
    const unsigned bg = k % 8, fg = (k * 5 + 9) % 16;
    return static_cast<std::uint8_t>(bg << 4 | (fg == bg ? fg ^ 8 : fg));
}

}  // namespace probe

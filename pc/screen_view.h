// What the display shows, read back from video memory and the CRT
// controller: the terminal backend draws from it, tests read it. Rows 0-24,
// columns 0-79 (0-39 in 40-column modes) of the page that starts at the BIOS
// regen offset.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pc {

inline constexpr int kScreenRows = 25;

std::uint16_t video_segment();
int screen_columns();

// The visible page as it is now, character and attribute bytes of rows 0-24
// one after the other: 25 x screen_columns() cells from the BIOS regen
// start, wrapping inside the 32 KiB video window as the CRT controller does.
// Returns how many bytes of `out` it filled.
inline constexpr int kMaxScreenBytes = kScreenRows * 80 * 2;
using ScreenBytes = std::array<std::uint8_t, kMaxScreenBytes>;
int read_visible_page(ScreenBytes& out);

std::uint8_t screen_char(int row, int column);
std::uint8_t screen_attribute(int row, int column);
// The row's characters as code page 437 bytes, and as UTF-8 for readable fixtures.
std::string screen_row_bytes(int row);
std::string screen_row_text(int row);
// All 25 rows as UTF-8, each ended by a newline.
std::string screen_text();

// The hardware cursor as the CRT controller shows it: its cell, and whether
// it is visible (start line below 16 and the disable bit clear, and on screen).
struct ShownCursor {
    int row = 0;
    int column = 0;
    bool visible = false;
};
ShownCursor shown_cursor();
inline bool operator==(const ShownCursor& a, const ShownCursor& b) {
    return a.row == b.row && a.column == b.column && a.visible == b.visible;
}

// Where a screen reader or a braille display should look while the program
// waits for a key with the PC's cursor hidden: the start of the highlighted
// entry of a list. Not the PC's: video memory and the CRT controller's
// cursor stay as the program left them; the terminal backend rests the
// terminal's own cursor there, hidden or not, at the end of every update.
// Set by the list that waits, cleared when it ends.
struct ReadingPoint {
    bool set = false;
    int row = 0;
    int column = 0;
};
void set_reading_point(int row, int column);
void clear_reading_point();
ReadingPoint reading_point();
inline bool operator==(const ReadingPoint& a, const ReadingPoint& b) {
    return a.set == b.set && (!a.set || (a.row == b.row && a.column == b.column));
}

}  // namespace pc

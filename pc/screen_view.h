// What the display shows, read back from video memory and the CRT
// controller: the terminal backend draws from it, tests read it. Rows 0-24,
// columns 0-79 (0-39 in 40-column modes) of the page that starts at the BIOS
// regen offset.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

inline constexpr int kScreenRows = 25;

std::uint16_t video_segment();
int screen_columns();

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

}  // namespace pc

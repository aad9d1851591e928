// Video output and text windows: every character the menu program shows goes
// through here. Cells are written straight into video memory (with the CGA
// retrace rule), the hardware cursor is kept in ScreenState, the BIOS cursor
// word and the CRT controller, and framed, titled windows save what lies
// beneath them and give it back when they close.
//
// Positions are (row, column), 0-based, rows 0-24, columns 0-79 (0-39 in
// 40-column modes). Colours come either as a packed attribute byte (bits 0-3
// foreground, 4-6 background, 7 blink) or as a pair: foreground 0-31, where
// 16-31 blink, and background 0-7.
//
// The screen size that windows are laid out on (kScreenRows of
// kScreenColumns) is menu/state/screen_size.h's; the colour slots
// (`colours`) and the frame style that windows are drawn in are
// menu/state/working_settings.h's: the toolkit reads them, the menu data
// sets them.
#pragma once

#include <array>
#include <cstdint>

#include "menu/state/screen_size.h"

// Filled once by init_video from the BIOS data area; never refreshed.
struct ScreenState {
    std::uint16_t video_segment = 0xB800;
    std::uint8_t snow_free = 1;      // 1: EGA/VGA active (or monochrome never waits): no retrace waits
    std::uint8_t video_mode = 3;
    std::uint8_t active_page = 0;
    std::uint16_t page_offset = 0;   // BIOS regen start
    std::uint16_t crtc_port = 0x3D4; // status register is crtc_port + 6
    std::uint16_t columns = 80;
    std::uint16_t cursor = 0;        // high byte row, low byte column
    std::uint16_t cell_offset = 0;   // byte offset in video memory of the cursor cell
};
extern ScreenState screen_state;

// Top-left, top-right, bottom-left, bottom-right, vertical, horizontal,
// left title bracket, right title bracket.
extern const std::array<std::array<std::uint8_t, 8>, 9> FRAME_SETS;

inline constexpr int kWindowSlots = 6;
inline constexpr int kWindowBufferBytes = 2 * kScreenCells;  // a whole screen: character and attribute per cell
// Each slot empty (nullptr) or owning one 4000-byte save buffer; the index is the handle.
extern std::array<std::uint8_t*, kWindowSlots> window_slots;

// Back to the state before init_video: windows freed, colour slots and frame
// style (reset_colour_slots) at their initial values. For tests.
void reset_video_state();

void init_video();
void move_cursor(int row, int column);
void get_cursor(int& row, int& column);
void get_video_info(int& mode, int& columns, int& page);

void put_text(const char* text, int attribute);
void put_char(std::uint8_t character, int attribute);
void put_string(const char* text, int fg, int bg);
void put_cell(std::uint8_t character, int fg, int bg);
void set_cell(std::uint8_t character, int fg, int bg);
void repeat_cell(int count, std::uint8_t character, int fg, int bg);
void repeat_char(int count, std::uint8_t character);
void put_tty(std::uint8_t character);
void advance_cursor();
int read_cell(std::uint8_t& character, int& fg, int& bg);

std::uint8_t make_attribute(int fg, int bg);
// Packed attribute to colour pair: fg + 16 when the blink bit is set.
void attribute_to_pair(int attribute, int& fg, int& bg);

void paint_attribute(int row, int column, int attribute, int count);
void fill_row(int row, int column, std::uint8_t character, int attribute, int count);
void fill_rect(int row, int column, int rows, int width, std::uint8_t character, int attribute);
void clear_screen(int attribute);
void reset_screen();
void read_bios_cursor(int& row, int& column);
int get_video_mode();
int set_cursor_shape(bool hidden, int start_line, int end_line);
void cursor_off();
void cursor_on();

struct Equipment {
    int printers = 0;
    int game_port = 0;
    int serial_ports = 0;
    int floppy_drives = 0;
    int colour = 1;
    int memory_kb = 0;
};
Equipment read_equipment();
bool is_monochrome();

int save_region(int top, int left, int bottom, int right, std::uint8_t* buffer);
int restore_region(int top, int left, int bottom, int right, const std::uint8_t* buffer);
void save_cells(int count, std::uint16_t video_offset, std::uint8_t* buffer);
void restore_cells(int count, std::uint16_t video_offset, const std::uint8_t* buffer);

// The title is cut in the caller's string when it is longer than
// right - left (to right - left - 4 characters), so it stays cut. A null
// title counts as empty.
int open_window(int top, int left, int bottom, int right, char* title, int title_attribute, int frame_attribute,
                int shadow_flag);
void close_window(int top, int left, int bottom, int right, int handle);
void draw_frame(int top, int left, int bottom, int right, char* title, int title_attribute, int frame_attribute,
                int shadow_flag, int style);
void draw_box(int top, int left, int bottom, int right, int fg, int bg, bool double_line);
// The screen background from (row, column) on: `count` cells of the
// background character, or, with a fill string (at most its first 19
// characters count; null or empty: none), the string and a blank repeated
// to the bottom-right corner. In the background colour slot.
void paint_background(int row, int column, int count, const char* fill);
int set_border_colour(int colour);
int clear_to_eol();
int cursor_left();
void print_fmt(int interpret, int fg, int bg, const char* format, ...) __attribute__((format(printf, 4, 5)));

// Pieces shared by the two halves of this toolkit (video_output.cpp and
// text_windows.cpp); other parts of the program use the operations above.
namespace video_detail {
// Bytes of text memory at a video segment: 4 KiB on a monochrome adapter
// (0xB000), 32 KiB on colour ones. Nothing is ever written at or past it.
std::uint32_t video_memory_bytes(std::uint16_t segment);
// Positions and sizes are 16-bit signed numbers: larger values saturate
// (never wrap), so a far-off position stays far off and sums cannot overflow.
int saturate16(int value);
// Waits on the display status register (crtc_port + 6) while the bit is 1,
// then until it is 1: the start of a retrace. Bounded, so a status port that
// never changes cannot hang the program.
void wait_for_retrace(std::uint8_t status_bit);
inline constexpr std::uint8_t kHorizontalRetrace = 0x01;
inline constexpr std::uint8_t kVerticalRetrace = 0x08;
}  // namespace video_detail

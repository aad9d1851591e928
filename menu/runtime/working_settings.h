// The working settings: 16-bit copies of the menu file header's configuration
// bytes that every screen reads, loaded at start-up and changed by the system
// configuration. The mouse sensitivity lives with the mouse (`mouse` in
// menu/screen/keyboard.h) and the colour slots and frame style with the video
// toolkit (`colours`, `frame_style` in menu/screen/video.h); this file loads
// those too. The values here are the ones in force before the header is read.
// Rows and columns are 0-based screen cells.
#pragma once

#include <cstdint>

#include "menu/data/menu_file_format.h"
#include "menu/screen/video.h"

struct WorkingSettings {
    std::int16_t blank_minutes = 0;    // 0: never blank
    std::int16_t log_enabled = 0;      // "Create Log File": program runs and returns
    std::int16_t clock_mode = -1;      // 0 12-hour, 1 no clock, anything else 24-hour
    std::int16_t extended_log = 0;     // "Extended Log": everything else (the header keeps the whole word)
    std::int16_t time_on_banner = -1;  // nonzero: date and time on the banner
    // Where the menu screens draw the clock: row 5, column 52 with the time on
    // the banner, else row 21, column 65.
    std::int16_t clock_row = 5;
    std::int16_t clock_column = 52;
};
extern WorkingSettings settings;

// Back to the values before the header is read. For tests.
void reset_working_settings();

// Start-up's load: the mouse sensitivity (zero-extended), blank minutes, log
// switch, clock mode, extended log (the whole word), time on banner and frame
// style (sign-extended: 0xFF becomes -1) from menu_header, the ten colour
// slots from current_menu, and the clock position that follows from time on
// banner.
void load_working_settings();

// Record bytes 22-31 as colour slot values, and the slots' low bytes back
// into them, each byte by its name. The record keeps its ten colour bytes
// as named fields of its own rather than one nested struct: the converter
// and the dormek tool name them one by one.
ColourSlots record_colours(const MenuRecord& record);
void set_record_colours(MenuRecord& record, const ColourSlots& slots);

// Copies record bytes 22-31 into the ten colour slots; true when any slot
// now holds another value than before.
bool load_colour_slots(const MenuRecord& record);
// The other way: the ten colour slots (their low bytes) into record bytes
// 22-31.
void store_colour_slots(MenuRecord& record);

// Row 5, column 52 when time on banner is on, else row 21, column 65.
void set_clock_position();

// The working settings: 16-bit copies of the menu file header's configuration
// bytes that every screen reads, loaded at start-up and changed by the system
// configuration, and the colour slots and frame style that every window is
// drawn in. They are plain values here, on the bottom floor: the screen
// toolkit (menu/screen/) reads them, and their loading from the header and
// the current menu is menu/data/record_settings.h's. The values here are the
// ones in force before the header is read. Rows and columns are 0-based
// screen cells.
#pragma once

#include <cstdint>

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
    // 0-9: how many mouse motion events the mouse reader lets pass before one
    // arrow fires (menu/screen/mouse.cpp).
    std::int16_t mouse_sensitivity = 3;
};
extern WorkingSettings settings;

// Whether the lines of extended logging (everything but program runs and
// returns) are written.
inline bool extended_logging() { return settings.extended_log != 0; }

// Back to the values before the header is read. For tests.
void reset_working_settings();

// Row 5, column 52 when time on banner is on, else row 21, column 65.
void set_clock_position();

// The colour slots: the current menu's colour bytes 22-31, reloaded whenever
// a menu is read; the initial values are those in force before any menu.
struct ColourSlots {
    std::uint16_t shadow_flag = 0xB0;
    std::uint16_t background_char = 0xB0;
    std::uint16_t title_colour = 0x3E;
    std::uint16_t text_colour = 0x31;
    std::uint16_t highlight_colour = 0x1B;
    std::uint16_t frame_colour = 0x3B;
    std::uint16_t input_colour = 0x7B;
    std::uint16_t prompt_colour = 0x3F;
    std::uint16_t background_colour = 0x19;
    std::uint16_t screen_border_colour = 1;

    bool operator==(const ColourSlots&) const = default;
};
extern ColourSlots colours;

// Frame set 0-8 from the menu file header (FRAME_SETS in
// menu/screen/video.h); any other value draws as 0.
extern std::int16_t frame_style;

// The colour slots and the frame style back to their initial values; the
// video toolkit's reset (reset_video_state) calls it. For tests.
void reset_colour_slots();

// The working settings', the colour slots' and the frame style's one
// instance each; see working_settings.h.
#include "menu/state/working_settings.h"

WorkingSettings settings{};
ColourSlots colours{};
std::int16_t frame_style = 0;

void reset_working_settings() { settings = WorkingSettings{}; }

void reset_colour_slots() {
    colours = ColourSlots{};
    frame_style = 0;
}

void set_clock_position() {
    settings.clock_row = settings.time_on_banner != 0 ? 5 : 21;
    settings.clock_column = settings.time_on_banner != 0 ? 52 : 65;
}

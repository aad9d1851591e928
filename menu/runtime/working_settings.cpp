// The working settings' one instance and their loading from the header and
// the current menu; see working_settings.h.
#include "menu/runtime/working_settings.h"

#include <array>
#include <cstddef>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"

// The defaults agree with one another: time_on_banner starts at -1, which counts as on, and the
// clock starts at the banner position.
WorkingSettings settings{};

namespace {

// The ten colour slots, in record order (bytes 22 to 31).
constexpr std::array<std::uint16_t ColourSlots::*, 10> kSlots{
    &ColourSlots::shadow_flag,      &ColourSlots::background_char,   &ColourSlots::title_colour,
    &ColourSlots::text_colour,      &ColourSlots::highlight_colour,  &ColourSlots::frame_colour,
    &ColourSlots::input_colour,     &ColourSlots::prompt_colour,     &ColourSlots::background_colour,
    &ColourSlots::screen_border_colour,
};
constexpr std::size_t kFirstColourByte = offsetof(MenuRecord, shadow_flag);
// Loading and storing walk the record bytes by index, so the ten fields must span exactly ten
// bytes: 31 - 22 + 1. A swapped pair would still pass, so their order must match kSlots.
static_assert(offsetof(MenuRecord, screen_border_colour) - kFirstColourByte + 1 == kSlots.size());

}  // namespace

void reset_working_settings() { settings = WorkingSettings{}; }

bool load_colour_slots(const MenuRecord& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record) + kFirstColourByte;
    bool changed = false;
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        std::uint16_t& slot = colours.*kSlots[i];
        // Compared before the overwrite and at 16 bits: a slot of 0x0107 differs from a byte of
        // 0x07.
        if (slot != bytes[i]) changed = true;
        slot = bytes[i];
    }
    return changed;
}

void store_colour_slots(MenuRecord& record) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record) + kFirstColourByte;
    for (std::size_t i = 0; i < kSlots.size(); ++i) bytes[i] = static_cast<std::uint8_t>(colours.*kSlots[i]);
}

// Works from settings.time_on_banner alone, so it has to run again after that changes.
void set_clock_position() {
    settings.clock_row = settings.time_on_banner != 0 ? 5 : 21;
    settings.clock_column = settings.time_on_banner != 0 ? 52 : 65;
}

// Needs menu_header and current_menu filled: start_up calls it once the menu file is read or the
// default menu built.
void load_working_settings() {
    mouse.mouse_sensitivity = menu_header.mouse_sensitivity;
    load_colour_slots(current_menu);
    settings.blank_minutes = menu_header.blank_minutes;
    settings.log_enabled = static_cast<std::int8_t>(menu_header.log_enabled);
    settings.clock_mode = menu_header.clock_mode;
    settings.extended_log = menu_header.extended_log;
    settings.time_on_banner = static_cast<std::int8_t>(menu_header.time_on_banner);
    frame_style = menu_header.frame_style;
    // Comes after time_on_banner is set, or the clock would take its place from the old value.
    set_clock_position();
}

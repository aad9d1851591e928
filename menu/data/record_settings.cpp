// The working settings and colour slots to and from the header and the
// records in memory; see record_settings.h.
#include "menu/data/record_settings.h"

#include <cstddef>
#include <cstdint>

namespace {

// The pair below names each of the ten bytes; a byte added to the record's
// colours, or a slot to the struct, must be added there too.
static_assert(offsetof(MenuRecord, description) - offsetof(MenuRecord, shadow_flag) == 10);
static_assert(sizeof(ColourSlots) == 10 * sizeof(std::uint16_t));

// Keeps bits 0 to 7 of a 16-bit slot: 0x01C5 is stored as 0xC5, so a high byte does not survive a
// store and reload.
std::uint8_t low_byte(std::uint16_t slot) { return static_cast<std::uint8_t>(slot); }

}  // namespace

// Each unsigned byte widens without a sign, so 0xC5 becomes 197 and every slot returned lies in 0
// to 255.
ColourSlots record_colours(const MenuRecord& record) {
    ColourSlots slots;
    slots.shadow_flag = record.shadow_flag;
    slots.background_char = record.background_char;
    slots.title_colour = record.title_colour;
    slots.text_colour = record.text_colour;
    slots.highlight_colour = record.highlight_colour;
    slots.frame_colour = record.frame_colour;
    slots.input_colour = record.input_colour;
    slots.prompt_colour = record.prompt_colour;
    slots.background_colour = record.background_colour;
    slots.screen_border_colour = record.screen_border_colour;
    return slots;
}

// Touches just the ten colour bytes; the record's texts, counts and kinds stay as they were.
void set_record_colours(MenuRecord& record, const ColourSlots& slots) {
    record.shadow_flag = low_byte(slots.shadow_flag);
    record.background_char = low_byte(slots.background_char);
    record.title_colour = low_byte(slots.title_colour);
    record.text_colour = low_byte(slots.text_colour);
    record.highlight_colour = low_byte(slots.highlight_colour);
    record.frame_colour = low_byte(slots.frame_colour);
    record.input_colour = low_byte(slots.input_colour);
    record.prompt_colour = low_byte(slots.prompt_colour);
    record.background_colour = low_byte(slots.background_colour);
    record.screen_border_colour = low_byte(slots.screen_border_colour);
}

// The comparison has to come before the assignment, or the result would be false every time. Whole
// slots are compared, so 0x01C5 held against 0xC5 loaded counts as a change.
bool load_colour_slots(const MenuRecord& record) {
    const ColourSlots loaded = record_colours(record);
    const bool changed = loaded != colours;
    colours = loaded;
    return changed;
}

void store_colour_slots(MenuRecord& record) { set_record_colours(record, colours); }

// Reads current_menu and menu_header, so both must be filled first; before that they are zero.
// Whether the colours changed is not passed on.
void load_working_settings() {
    load_colour_slots(current_menu);
    load_header_settings();
}

void load_header_settings() {
    settings.mouse_sensitivity = menu_header.mouse_sensitivity;
    settings.blank_minutes = menu_header.blank_minutes;
    // The flag byte 0xFF turns into -1 here, so a set flag is nonzero rather than 1.
    settings.log_enabled = static_cast<std::int8_t>(menu_header.log_enabled);
    settings.clock_mode = menu_header.clock_mode;
    settings.extended_log = menu_header.extended_log;
    settings.time_on_banner = static_cast<std::int8_t>(menu_header.time_on_banner);
    frame_style = menu_header.frame_style;
    // Comes after the copies, so that the header's values are already in place when it runs.
    set_clock_position();
}

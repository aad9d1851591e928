// Help screens: show_help and the coded-line printer it uses. The topics'
// texts, titles and positions are the table in help_topics.cpp; the window
// is text_windows.cpp's, the wait is wait_key_box (message_boxes.cpp) without
// its box.
//
// Positions are (row, column) on the 80 x 25 screen. Colours go out as
// put_cell pairs: foreground 0-15 and background 0-7 taken from a colour slot,
// whose blink bit is dropped on the way, so help text never blinks.
#include "menu/screen/help_screens.h"

#include <array>
#include <cstdint>

#include "menu/data/text_fields.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"

namespace {

struct Colour {
    int fg = 0;
    int bg = 0;
};

// A slot's packed colour split for put_cell; the background keeps three bits.
Colour slot_colour(std::uint16_t slot) { return {slot & 0x0F, (slot >> 4) & 0x07}; }

struct SlotCode {
    char code;
    std::uint16_t ColourSlots::*slot;
};
constexpr std::array<SlotCode, 6> kSlotCodes = {{
    {'1', &ColourSlots::title_colour},
    {'2', &ColourSlots::text_colour},
    {'3', &ColourSlots::highlight_colour},
    {'4', &ColourSlots::frame_colour},
    {'5', &ColourSlots::input_colour},
    {'6', &ColourSlots::prompt_colour},
}};
static_assert(kSlotCodes.size() == 6, "codes ~1 to ~6");

// Grey and white keep the text background: they stand out from body text
// without a colour slot of their own.
struct FixedCode {
    char code;
    int fg;
};
constexpr std::array<FixedCode, 2> kFixedCodes = {{{'N', 7}, {'W', 15}}};
static_assert(kFixedCodes.size() == 2, "codes ~N and ~W");

// The colour after a code; a character that is no code leaves it as it was.
Colour apply_code(char code, Colour current) {
    for (const SlotCode& c : kSlotCodes)
        if (c.code == code) return slot_colour(colours.*c.slot);
    for (const FixedCode& c : kFixedCodes)
        if (c.code == code) return {c.fg, slot_colour(colours.text_colour).bg};
    return current;
}

}  // namespace

void print_coded_line(const char* line) {
    if (line == nullptr) return;
    Colour colour = slot_colour(colours.text_colour);
    // The same walk as code_width, so the window measured for a line is the
    // room it takes: a tilde or a code at the very end writes nothing more.
    for (int i = 0; line[i] != '\0'; ++i) {
        if (line[i] == '~') {
            if (line[i + 1] == '\0' || line[i + 2] == '\0') return;
            colour = apply_code(line[i + 1], colour);
            i += 2;  // the character after a code is written whatever it is
        }
        put_cell(static_cast<std::uint8_t>(line[i]), colour.fg, colour.bg);
    }
}

void measure_help(const char* const* lines, int& count, int& width) {
    count = 0;
    width = 0;
    if (lines == nullptr) return;
    for (; lines[count] != nullptr; ++count) {
        const int w = code_width(lines[count]);
        if (w > width) width = w;
    }
}

void print_help_lines(int row, int column, const char* const* lines) {
    if (lines == nullptr) return;
    for (int i = 0; lines[i] != nullptr; ++i) {
        move_cursor(row + i, column);
        print_coded_line(lines[i]);
    }
}

void show_help(int topic) {
    // Topic numbers come from the program's own tables; one without a topic
    // (14, or anything outside 0-20) is ignored rather than shown empty.
    if (topic < 0 || topic >= kHelpTopicCount) return;
    const HelpTopic& help = HELP_TOPICS[static_cast<std::size_t>(topic)];
    if (help.lines == nullptr) return;

    int cursor_row = 0, cursor_column = 0;
    read_bios_cursor(cursor_row, cursor_column);
    int count = 0, width = 0;
    measure_help(help.lines, count, width);
    const int top = help.top_row, left = help.left_column;
    const int bottom = top + count + 1, right = left + width + 1;

    // The window may cut its title in place: it gets a copy, never the table.
    // Every topic's title fits its window (checked with the table).
    auto title = bounded_copy<kScreenColumns>(help.title);
    const int handle =
        open_window(top, left, bottom, right, title.data(), colours.title_colour, colours.frame_colour, colours.shadow_flag);
    // Without a window the lines are written all the same and stay on the
    // screen until it is repainted.
    print_help_lines(top + 1, left + 1, help.lines);
    wait_key_box(false);  // a key typed ahead closes the help at once
    close_window(top, left, bottom, right, handle);
    move_cursor(cursor_row, cursor_column);
}

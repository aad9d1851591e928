// The menu screen; see menu_screen.h. draw_menu_screen paints the
// background, the banner and the date and clock windows; pick_selection
// shows the framed list with its bar and short-cut letters through the list
// widget (menu/screen/list_view.h), with the clock and the blanker's count as
// its idle work (menu/launch/screen_blanker.h).
//
// Positions are (row, column), 0-based, on the 80 x 25 screen; colours are
// packed attribute bytes, taken from the colour slots
// (menu/state/working_settings.h) unless a caller passes its own. The current
// menu and the header are the in-memory copies of
// menu/data/menu_file_format.h; menus are read with read_menu
// (menu/data/menu_file.h).
#include "menu/view/menu_screen.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/text_fields.h"
#include "menu/launch/screen_blanker.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/keys.h"
#include "menu/screen/list_view.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/cpu.h"

namespace {

// A description holds 40 characters and its NUL, a title 15, the billboard
// 50. A record read from a damaged file may lack the NUL: every such text is
// read as at most that many characters (field_copy and field_length,
// menu/data/text_fields.h).
constexpr std::size_t kDescriptionLength = sizeof current_menu.description[0] - 1;

// ------------------------------------------------------------------ banner

constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static_assert(kMonthNames.size() == 12);

// " Jan 5, 1991 ": today's date from DOS (INT 21h function 2Ah). At most 16
// characters for any date DOS can hold (1980-2099).
struct DateText {
    char text[24] = {};
    int length = 0;
};

DateText dos_date_text() {
    pc::RegisterBlock in{}, out{};
    in.ah = 0x2A;  // get date: CX year, DH month, DL day
    pc::call_interrupt(0x21, in, out);
    const int year = static_cast<int>((out.ch << 8) | (out.cl & 0xFF));
    const int month = out.dh & 0xFF;
    const int day = out.dl & 0xFF;
    // DOS answers months 1-12; anything else would index past the table, so
    // it is shown as January rather than read from outside it.
    const char* name = kMonthNames[static_cast<std::size_t>(month >= 1 && month <= 12 ? month - 1 : 0)];
    DateText date;
    const int n = std::snprintf(date.text, sizeof date.text, " %s %d, %4d ", name, day, year);
    date.length = std::clamp(n, 0, static_cast<int>(sizeof date.text) - 1);
    return date;
}

void write_at(int row, int column, const char* text, int attribute) {
    move_cursor(row, column);
    put_text(text, attribute);
}

// --------------------------------------------------------------- the list

// Titles come in as the menu's own (15 characters) or the setup chooser's
// (" With that one... "); one longer than 70 is cut, so the widened list
// (title + 5 wide, plus frame and the shadow columns) still fits the row.
constexpr std::size_t kMaxListTitle = 70;

// The longest of the record's first n descriptions.
int longest_in(const MenuRecord& menu, int n) {
    int longest = 0;
    for (int i = 0; i < selections_in(n); ++i)
        longest = std::max(longest, static_cast<int>(field_length(menu.description[i])));
    return longest;
}

// Keys that end the menu's list besides the list's own: Insert (the setup
// menu) and Ctrl-Home (back to the main menu). Only their codes count, so
// 'R' and 'w' typed as characters do the same when no letter takes them.
constexpr ListEnding kMenuEndings[] = {{scan::kIns, kPickInsert}, {scan::kCtrlHome, kPickCtrlHome}};
static_assert(scan::kIns == 'R' && scan::kCtrlHome == 'w', "the code-only rule: these scan codes are also characters");

constexpr int kMenuHelpTopic = 15;  // " Menu Help "

}  // namespace

int selections_in(int count) { return std::clamp(count, 0, kMaxSelections); }

Shortcut shortcut_letter(const char* description) {
    const std::size_t n = text_length(description, kDescriptionLength);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = description[i];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '+')
            return {c, static_cast<int>(i)};
    }
    return {n > 0 ? description[0] : '\0', 0};
}

int longest_description(int n) { return longest_in(current_menu, n); }

int display_column(int n) { return (kScreenColumns - longest_description(n)) / 2; }

void draw_menu_screen() {
    set_border_colour(colours.screen_border_colour);
    paint_background(0, 0, kScreenCells, field_copy(current_menu.fill_string).data());

    // The banner box: rows 1-5, columns 10-70, its inside blank.
    fill_rect(1, 10, 5, 60, ' ', colours.text_colour);
    draw_frame(1, 10, 5, 70, nullptr, colours.title_colour, colours.frame_colour, colours.shadow_flag, frame_style);
    const auto billboard = field_copy(menu_header.billboard);
    const int billboard_length = static_cast<int>(field_length(menu_header.billboard));
    write_at(3, (kScreenColumns - billboard_length) / 2, billboard.data(), colours.title_colour);

    const DateText date = dos_date_text();
    if (settings.time_on_banner != 0) {
        // On the banner's lower edge; the clock runs at (5, 52).
        write_at(5, 15, date.text, colours.title_colour);
        return;
    }
    if (settings.clock_mode == 1) return;  // no clock, and then no date either
    fill_row(21, 65, ' ', colours.frame_colour, 12);
    draw_frame(20, 64, 22, 77, nullptr, colours.title_colour, colours.frame_colour, colours.shadow_flag, frame_style);
    draw_frame(20, 3, 22, date.length + 4, nullptr, colours.title_colour, colours.frame_colour, colours.shadow_flag,
               frame_style);
    write_at(21, 4, date.text, colours.title_colour);
}

int pick_selection(int top, int left, int count, const char* title, const MenuRecord& menu, std::uint8_t* save_buffer,
                   const ListLook& look, bool (*changed_elsewhere)(bool acting)) {
    const auto title_copy = bounded_copy<kMaxListTitle>(title);
    const int title_length = static_cast<int>(text_length(title, kMaxListTitle));

    ListView v;
    v.top = top;
    v.left = left;
    const int n = selections_in(count);
    v.width = longest_in(menu, n);
    if (title_length + 5 > v.width) {
        v.width = title_length + 5;
        v.left = (kScreenColumns - v.width) / 2;
    }
    std::array<std::array<char, kDescriptionLength + 1>, kMaxSelections> texts{};
    std::array<ListEntry, kMaxSelections> entries{};
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        texts[k] = field_copy(menu.description[i]);
        const Shortcut s = shortcut_letter(texts[k].data());
        entries[k] = {texts[k].data(), s.letter, s.position, menu.kind[i] == SubMenu};
    }
    v.entries = std::span<const ListEntry>(entries.data(), static_cast<std::size_t>(n));
    v.title = title_copy.data();
    v.look = look;
    v.show_letters = true;
    v.help_topic = kMenuHelpTopic;
    v.help_context = kMainMenuList;  // the right mouse button gives no Esc here
    v.endings = kMenuEndings;
    // Ctrl-Home on the main menu: already there.
    v.ignored_extended = menu.menu_number == 0 ? scan::kCtrlHome : 0;
    // A list that looks for changes made elsewhere wakes once a second to
    // look, also with no clock shown and no blanking to count for.
    v.idle = menu_screen_list_idle(changed_elsewhere != nullptr);
    v.idle.changed_elsewhere = changed_elsewhere;
    const int result = choose_from_list(v, save_buffer);
    if (result == kListChangedElsewhere) return kPickChangedElsewhere;
    return result == kListEscape ? kPickEscape : result;
}

int open_menu(std::int16_t n) {
    bool repaint = false;
    if (read_menu(n, &repaint) != 0) return -1;
    if (repaint) draw_menu_screen();
    return 0;
}

// The menu screen and selection loop: draw_menu_screen (background, banner,
// date and clock windows), pick_selection (the framed list, its bar and
// short-cut letters, the key loop with the clock and the blanker's count),
// and EXECMENU, which dispatches the chosen selection: sub-menu links,
// information selections, the quit question.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen; colours are
// packed attribute bytes, taken from the colour slots (menu/screen/video.h)
// unless a caller passes its own. The current menu and the header are the
// in-memory copies of menu/data/menu_file_format.h; menus are read with
// read_menu (menu/data/menu_file.h), lines logged with write_log
// (menu/runtime/activity_log.h), the clock and the blanker are
// menu/launch/screen_blanker.h's, the status screen menu/status/'s.
#include "menu/runtime/menu_loop.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/text_fields.h"
#include "menu/launch/run_selection.h"
#include "menu/launch/screen_blanker.h"
#include "menu/runtime/activity_log.h"
#include "menu/runtime/startup.h"
#include "menu/runtime/working_settings.h"
#include "menu/screen/help_screens.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/list_view.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/setup/password_prompt.h"
#include "menu/setup/setup_menu.h"
#include "menu/status/system_status.h"
#include "pc/cpu.h"

namespace {

// A description holds 40 characters and its NUL, a title 15, the billboard
// 50, a link's file name 12. A record read from a damaged file may lack the
// NUL: every such text is read as at most that many characters (field_copy
// and field_length, menu/data/text_fields.h).
constexpr std::size_t kDescriptionLength = sizeof current_menu.description[0] - 1;

// A menu shows at most 15 selections; a count outside 0-15 (a damaged
// record) is read as the nearest of them, so no list runs off the screen or
// past the record's arrays.
int selections_in(int count) { return std::clamp(count, 0, kMaxSelections); }

bool extended_logging() { return settings.extended_log != 0; }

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

// ------------------------------------------------------- the selections

// The pause after a selection whose kind asks for a repaint, then the repaint.
void repaint_after(int index) {
    if (current_menu.pause_on_return[index] != 0) wait_key_box(true);
    draw_menu_screen();
}

// The selection's own password as at most 8 characters; empty when it has none.
std::array<char, kPasswordLength + 1> selection_password(int index) {
    return field_copy(current_menu.password[index]);
}

bool valid_index(int index) { return index >= 0 && index < selections_in(current_menu.selection_count); }

void leave_or_stay(bool& leave) {
    if (ask_yes_no(" Quit ", "Return to DOS (Y/N)? ") != 'Y') return;
    const auto master = field_copy(menu_header.master_password);
    if (master[0] == '\0' || password_prompt(master.data()) == 0) {
        leave = true;
        return;
    }
    if (extended_logging()) write_log("SECURITY Password Failed: Exit To DOS");
}

}  // namespace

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

void draw_menu_screen() {
    set_border_colour(colours.screen_border_colour);
    paint_background(0, 0, kScreenCells);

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
                   int shadow_flag, int title_colour, int text_colour, int highlight_colour, int frame_colour) {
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
    v.title_attribute = title_colour;
    v.text_attribute = text_colour;
    v.highlight_attribute = highlight_colour;
    v.frame_attribute = frame_colour;
    v.shadow_flag = shadow_flag;
    v.show_letters = true;
    v.help_topic = kMenuHelpTopic;
    v.help_context = 4;  // the right mouse button gives no Esc here
    v.endings = kMenuEndings;
    // Ctrl-Home on the main menu: already there.
    v.ignored_extended = menu.menu_number == 0 ? scan::kCtrlHome : 0;
    v.idle = menu_screen_list_idle();
    const int result = choose_from_list(v, save_buffer);
    return result == kListEscape ? kPickEscape : result;
}

int open_menu(std::int16_t n) {
    bool repaint = false;
    if (read_menu(n, &repaint) != 0) return -1;
    if (repaint) draw_menu_screen();
    return 0;
}

int follow_link(int index) {
    if (index == -1) {
        cursor_off();
        open_menu(0);
        if (extended_logging()) write_log("Returned to TOP menu");
        return -1;
    }
    if (!valid_index(index)) return 0;

    const auto description = field_copy(current_menu.description[index]);
    if (extended_logging()) write_log("Entered Menu: %s", description.data());
    cursor_off();
    const auto password = selection_password(index);
    if (password[0] != '\0' && password_prompt(password.data()) != 0) {
        if (extended_logging()) write_log("SECURITY Password Failed: %s", description.data());
        return 0;
    }

    // The link is the target's menu number as decimal text, read as atoi
    // reads it. Only the menus in use can be opened: a number outside
    // 0 .. menu_count - 1 would read a deleted menu's leftovers or past the
    // file's end, so it is refused here and the current menu stays.
    const auto link = field_copy(current_menu.file_name[index]);
    const long target = std::strtol(link.data(), nullptr, 10);
    if (target < 0 || target >= menu_header.menu_count) {
        error_beep();
        message_box(" Error ", "Menu not found!");
        return 0;
    }
    return open_menu(static_cast<std::int16_t>(target)) == 0 ? -1 : 0;
}

void show_information(int index) {
    if (!valid_index(index)) return;
    const auto password = selection_password(index);
    if (password[0] != '\0' && password_prompt(password.data()) != 0) return;
    cursor_off();
    system_status();
    cursor_off();
}

void EXECMENU() {
    draw_menu_screen();
    bool leave = false;
    while (!leave) {
        cursor_off();
        const int count = selections_in(current_menu.selection_count);
        const int longest = longest_description(count);
        const int display_column = (kScreenColumns - longest) / 2;
        const int top = count == kMaxSelections ? 7 : 8;
        const int left = display_column + (longest > 38 ? 2 : 0);
        const auto title = field_copy(current_menu.title);
        const int choice = pick_selection(top, left, count, title.data(), current_menu, screen_save_buffer,
                                          static_cast<std::int8_t>(colours.shadow_flag), colours.title_colour,
                                          colours.text_colour, colours.highlight_colour, colours.frame_colour);
        cursor_on();

        if (choice == kPickInsert) {
            // Back to the list afterwards; the actions that change what the
            // screen shows repaint it themselves.
            if (extended_logging()) write_log("Entered System Setup");
            setup_menu();
            continue;
        }
        if (choice == kPickCtrlHome) {
            follow_link(-1);
            continue;
        }
        if (choice == kPickEscape) {
            leave_or_stay(leave);
            continue;
        }
        if (choice < 1 || choice > count) continue;

        const int i = choice - 1;
        switch (current_menu.kind[i]) {
            case Direct:
            case Batch:
                // SAFERUN comes back only when nothing was started; its
                // status is not needed here.
                SAFERUN(i, current_menu.kind[i]);
                repaint_after(i);
                break;
            case Information: show_information(i); break;
            case SubMenu: follow_link(i); break;
            default:
                message_box(" Error ", "An error has occured in EXECMENU()");
                repaint_after(i);
                break;
        }
    }
}

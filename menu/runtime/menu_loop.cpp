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
#include <cstring>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/launch/run_selection.h"
#include "menu/launch/screen_blanker.h"
#include "menu/runtime/activity_log.h"
#include "menu/runtime/startup.h"
#include "menu/runtime/working_settings.h"
#include "menu/screen/help_screens.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/setup/password_prompt.h"
#include "menu/status/system_status.h"
#include "pc/cpu.h"

namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenCells = 2000;

// A description holds 40 characters and its NUL, a title 15, the billboard
// 50, a link's file name 12. A record read from a damaged file may lack the
// NUL: every such text is read as at most that many characters.
constexpr std::size_t kDescriptionLength = sizeof current_menu.description[0] - 1;
constexpr std::size_t kMenuTitleLength = sizeof current_menu.title - 1;
constexpr std::size_t kBillboardLength = sizeof menu_header.billboard - 1;
constexpr std::size_t kFileNameLength = sizeof current_menu.file_name[0] - 1;

// A menu shows at most 15 selections; a count outside 0-15 (a damaged
// record) is read as the nearest of them, so no list runs off the screen or
// past the record's arrays.
int selections_in(int count) { return std::clamp(count, 0, kMaxSelections); }

template <std::size_t N>
std::array<char, N + 1> bounded_copy(const char* text, std::size_t limit) {
    std::array<char, N + 1> out{};
    const std::size_t n = text != nullptr ? strnlen(text, std::min(limit, N)) : 0;
    if (n > 0) std::memcpy(out.data(), text, n);
    return out;
}

int length_of(const char* text, std::size_t limit) {
    return static_cast<int>(text != nullptr ? strnlen(text, limit) : 0);
}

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

struct ListGeometry {
    int top = 0;
    int left = 0;
    int count = 0;
    int width = 0;
};

struct ListColours {
    int title = 0;
    int text = 0;
    int highlight = 0;
};

// The longest of the record's first n descriptions.
int longest_in(const MenuRecord& menu, int n) {
    int longest = 0;
    for (int i = 0; i < selections_in(n); ++i)
        longest = std::max(longest, length_of(menu.description[i], kDescriptionLength));
    return longest;
}

void paint_row(const ListGeometry& g, const std::array<Shortcut, 16>& shortcuts, int index, int attribute,
               int letter_attribute) {
    const int row = g.top + 1 + index;
    paint_attribute(row, g.left + 1, attribute, g.width);
    const Shortcut& s = shortcuts[static_cast<std::size_t>(index)];
    // An empty description has no letter to show (its short-cut is its NUL).
    if (s.letter == '\0') return;
    move_cursor(row, g.left + 1 + s.position);
    put_char(static_cast<std::uint8_t>(s.letter), letter_attribute);
}

void paint_plain(const ListGeometry& g, const std::array<Shortcut, 16>& shortcuts, int index, const ListColours& c) {
    paint_row(g, shortcuts, index, c.text, c.title);
}

// The bar's short-cut letter is the highlight colour made bright.
void paint_bar(const ListGeometry& g, const std::array<Shortcut, 16>& shortcuts, int index, const ListColours& c) {
    paint_row(g, shortcuts, index, c.highlight, c.highlight | 0x08);
}

char upper(std::uint16_t code) {
    return static_cast<char>(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code);
}

// Key codes of the list: only the code counts, whether it came as a
// character or as an extended key, so 'P', ' ', 'H', ';', '\r', 27, 'R' and
// 'w' do what Down, Space, Up, F1, Enter, Esc, Insert and Ctrl+Home do.
enum ListKey : std::uint16_t {
    kKeyDown = scan::kDown,
    kKeySpace = ' ',
    kKeyUp = scan::kUp,
    kKeyF1 = scan::kF1,
    kKeyEnter = '\r',
    kKeyEsc = 0x1B,
    kKeyInsert = scan::kIns,
    kKeyCtrlHome = scan::kCtrlHome,
};
static_assert(kKeyDown == 'P' && kKeyUp == 'H' && kKeyF1 == ';' && kKeyInsert == 'R' && kKeyCtrlHome == 'w',
              "the code-only rule: these scan codes are also these characters");

constexpr int kMenuHelpTopic = 15;  // " Menu Help "

// ------------------------------------------------------- the selections

// The pause after a selection whose kind asks for a repaint, then the repaint.
void repaint_after(int index) {
    if (current_menu.pause_on_return[index] != 0) wait_key_box(true);
    draw_menu_screen();
}

// The selection's own password as at most 8 characters; empty when it has none.
std::array<char, kPasswordLength + 1> selection_password(int index) {
    return bounded_copy<kPasswordLength>(current_menu.password[index], sizeof current_menu.password[0] - 1);
}

bool valid_index(int index) { return index >= 0 && index < selections_in(current_menu.selection_count); }

void leave_or_stay(bool& leave) {
    if (ask_yes_no(" Quit ", "Return to DOS (Y/N)? ") != 'Y') return;
    const auto master = bounded_copy<kPasswordLength>(menu_header.master_password, kPasswordLength);
    if (master[0] == '\0' || password_prompt(master.data()) == 0) {
        leave = true;
        return;
    }
    if (extended_logging()) write_log("SECURITY Password Failed: Exit To DOS");
}

}  // namespace

Shortcut shortcut_letter(const char* description) {
    const std::size_t n = description != nullptr ? strnlen(description, kDescriptionLength) : 0;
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
    const auto billboard = bounded_copy<kBillboardLength>(menu_header.billboard, kBillboardLength);
    const int billboard_length = length_of(billboard.data(), kBillboardLength);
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
    help_context = 4;  // the right mouse button gives no Esc here
    std::array<Shortcut, 16> shortcuts{};
    auto title_copy = bounded_copy<kMaxListTitle>(title, kMaxListTitle);
    const int title_length = length_of(title_copy.data(), kMaxListTitle);

    ListGeometry g{top, left, selections_in(count), 0};
    g.width = longest_in(menu, g.count);
    if (title_length + 5 > g.width) {
        g.width = title_length + 5;
        g.left = (kScreenColumns - g.width) / 2;
    }
    const ListColours c{title_colour, text_colour, highlight_colour};

    // The list, its frame and shadow, and two columns of margin either side.
    const int save_top = g.top, save_left = g.left - 2;
    const int save_bottom = g.top + g.count + 3, save_right = g.left + g.width + 2;
    save_region(save_top, save_left, save_bottom, save_right, save_buffer);

    const int bottom = g.top + g.count + 1;
    fill_rect(g.top, g.left, g.count + 2, g.width + 2, ' ', c.text);
    draw_frame(g.top, g.left, bottom, g.left + g.width + 1, title_copy.data(), c.title, frame_colour, shadow_flag,
               frame_style);
    write_at(bottom, g.left + g.width / 2 - 4, " F1=HELP ", c.title);

    for (int i = 0; i < g.count; ++i) {
        const int row = g.top + 1 + i;
        if (menu.kind[i] == SubMenu) {
            move_cursor(row, g.left);
            put_char(0x10, c.title);  // a right-pointing triangle, over the frame
        }
        const auto description = bounded_copy<kDescriptionLength>(menu.description[i], kDescriptionLength);
        write_at(row, g.left + 1, description.data(), c.text);
        shortcuts[static_cast<std::size_t>(i)] = shortcut_letter(description.data());
        paint_plain(g, shortcuts, i, c);
    }
    // An empty list has no row for the bar: painting one would colour the
    // bottom frame line, so the bar is left out, and Enter chooses nothing.
    int current = 0;
    if (g.count > 0) paint_bar(g, shortcuts, current, c);

    // The clock belongs to the list's drawing: it is drawn at once, before
    // the first poll, because the terminal shows the screen at every poll and
    // a poll that finds no key waits for the next timer tick; drawn after it,
    // the clock would come a tick or two after the rest of the screen. Its
    // first second counts for the blanker as it would on the first idle pass.
    clock_state.redraw = -1;
    int idle_seconds = 0;
    key_wait_idle(idle_seconds, settings.clock_row, settings.clock_column);

    // A key typed while the list was being drawn is lost.
    std::uint16_t code = 0;
    get_key(code);

    int result = 0;
    bool chosen = false;
    while (!chosen) {
        const int kind = get_key(code);
        if (kind == -1) {
            key_wait_idle(idle_seconds, settings.clock_row, settings.clock_column);
            continue;
        }
        idle_seconds = 0;

        if (kind == 0 && upper(code) >= 32 && upper(code) <= 126) {
            for (int i = 0; i < g.count; ++i) {
                if (upper(code) != upper(static_cast<std::uint8_t>(shortcuts[static_cast<std::size_t>(i)].letter)))
                    continue;
                help_context = 0;
                restore_region(save_top, save_left, save_bottom, save_right, save_buffer);
                return i + 1;
            }
        }
        if (kind == 1 && code == kKeyCtrlHome && menu.menu_number == 0) continue;  // already the main menu

        switch (code) {
            case kKeyDown:
            case kKeySpace:
                if (g.count == 0) break;
                paint_plain(g, shortcuts, current, c);
                current = (current + 1) % g.count;
                paint_bar(g, shortcuts, current, c);
                break;
            case kKeyUp:
                if (g.count == 0) break;
                paint_plain(g, shortcuts, current, c);
                current = (current + g.count - 1) % g.count;
                paint_bar(g, shortcuts, current, c);
                break;
            case kKeyF1:
                show_help(kMenuHelpTopic);
                cursor_off();
                break;
            case kKeyEnter:
                if (g.count == 0) break;
                result = current + 1;
                chosen = true;
                break;
            case kKeyEsc: result = kPickEscape; chosen = true; break;
            case kKeyInsert: result = kPickInsert; chosen = true; break;
            case kKeyCtrlHome: result = kPickCtrlHome; chosen = true; break;
            default: break;
        }
    }
    help_context = 0;
    restore_region(save_top, save_left, save_bottom, save_right, save_buffer);
    return result;
}

int follow_link(int index) {
    if (index == -1) {
        cursor_off();
        read_menu(0, -1);
        if (extended_logging()) write_log("Returned to TOP menu");
        return -1;
    }
    if (!valid_index(index)) return 0;

    const auto description = bounded_copy<kDescriptionLength>(current_menu.description[index], kDescriptionLength);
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
    const auto link = bounded_copy<kFileNameLength>(current_menu.file_name[index], kFileNameLength);
    const long target = std::strtol(link.data(), nullptr, 10);
    if (target < 0 || target >= menu_header.menu_count) {
        error_beep();
        message_box(" Error ", "Menu not found!");
        return 0;
    }
    return read_menu(static_cast<std::int16_t>(target), -1) == 0 ? -1 : 0;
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
        const auto title = bounded_copy<kMenuTitleLength>(current_menu.title, kMenuTitleLength);
        const int choice = pick_selection(top, left, count, title.data(), current_menu, screen_save_buffer,
                                          static_cast<std::int8_t>(colours.shadow_flag), colours.title_colour,
                                          colours.text_colour, colours.highlight_colour, colours.frame_colour);
        cursor_on();

        if (choice == kPickInsert) {
            // The setup menu is not built yet: Insert comes back to the list
            // and nothing is logged, since no setup was entered.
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

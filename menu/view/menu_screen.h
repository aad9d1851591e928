// The menu screen: the full screen repaint (background, banner, date and
// clock windows), opening a menu with the repaint it needs, and the framed
// selection list with its bar and short-cut letters. The menu loop
// (menu/runtime/menu_loop.h) shows the current menu with these, and the setup
// actions use the same screen and list to choose a selection.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen; colours are
// packed attribute bytes from the colour slots (menu/state/working_settings.h).
// The menu data are the one header and current menu in memory
// (menu/data/menu_file_format.h), read through menu/data/menu_file.h; the
// clock and blanker are menu/launch/screen_blanker.h's.
#pragma once

#include <cstdint>

#include "menu/screen/list_view.h"

struct MenuRecord;

// Repaints the whole menu screen: background, banner, date and clock windows.
void draw_menu_screen();
// Makes menu n the current one (read_menu) and repaints the screen when the
// new menu needs it. 0, or -1 with the current menu unchanged.
int open_menu(std::int16_t n);

// What pick_selection returns besides a selection's index + 1.
inline constexpr int kPickEscape = -1;
inline constexpr int kPickInsert = 82;
inline constexpr int kPickCtrlHome = 119;
// The menu file was changed elsewhere while the list waited, or before the
// key pressed could act (see `changed_elsewhere` below).
inline constexpr int kPickChangedElsewhere = -2;

// The framed list of the first `count` selections of `menu` (at most 15) with
// its bar, in `look` (menu_list_look(), as a rule); returns the chosen selection's index + 1, kPickEscape, kPickInsert
// or kPickCtrlHome. The region under the list is kept in save_buffer (4000
// bytes) and given back before it returns. The title may widen the list, and
// then the list is centred and `left` is not used. With `changed_elsewhere`
// (the menu loop's, which looks at the menu file), the list also ends with
// kPickChangedElsewhere once it says so (menu/screen/list_view.h).
int pick_selection(int top, int left, int count, const char* title, const MenuRecord& menu,
                   std::uint8_t* save_buffer, const ListLook& look, bool (*changed_elsewhere)(bool acting) = nullptr);

// The number of selections a record's count stands for: a menu shows at
// most 15, and a count outside 0-15 (a damaged record) is read as the
// nearest of them, so no list runs off the screen or past the record's
// arrays.
int selections_in(int count);

// Length of the longest of the current menu's first n descriptions; 0 for
// n <= 0.
int longest_description(int n);
// The column that centres the current menu's first n descriptions:
// (80 - longest_description(n)) / 2. The menu loop and the setup pickers
// place their lists from it.
int display_column(int n);

// A description's short-cut: the first upper-case letter, digit, '-' or '+',
// else its first character at position 0.
struct Shortcut {
    char letter = '\0';
    int position = 0;
};
Shortcut shortcut_letter(const char* description);

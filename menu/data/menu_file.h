// Access to DORMEK.DAT: its creation at the first start, and the moves of
// the header and of single menu records between the file and the two
// in-memory copies (menu_header, current_menu in menu_file_format.h). Every
// operation opens the file, positions, transfers one header or one record
// and closes it again; no handle stays open. Record layouts are
// menu_file_format.h's, record offsets, a new file's contents and the limits
// for a damaged one menu_file_content.h's; the messages come through
// menu/screen/message_boxes.h, and the repaint after a menu with other
// colours is the caller's (open_menu, menu/view/menu_screen.h).
//
// Units: menu numbers are record indexes (16-bit).
#pragma once

#include <cstdint>
#include <string>

#include "menu/data/menu_file_format.h"

// The menu file, resolved once at start-up: the full path found in the
// current directory or along PATH, else the bare name.
extern std::string menu_file_path;

// What menu file access remembers between calls besides the path.
struct MenuFileState {
    // On while the current menu is the default main menu that start-up put
    // in memory because neither the start menu nor menu 0 could be read from
    // an existing file. The file then still holds the user's menus (perhaps
    // only cut short, or on a drive that came back late), and nothing built
    // in memory may go over them: every write of a record or of the header
    // is refused while it is on. Start-up sets it where it takes that
    // fallback; the next menu read whole from the file clears it, since the
    // current menu is then the file's own again. A file that could not be
    // created at the first start leaves it off: there is nothing to protect,
    // and the writes fail quietly on their own.
    bool default_menu_in_memory = false;
};
extern MenuFileState menu_file_state;

// Back to the bare default name and the state above as it starts. For tests.
void reset_menu_file();

// First start: asks whether to create the file and writes it, or ends the
// program with status 255 when the user declines. Refused with a box, and
// nothing asked, while menu_file_state.default_menu_in_memory is on.
void create_menu_file();
// Reads the header into menu_header, or ends the program with status 255
// after "Error Reading menu file!" when the file cannot be opened.
void load_header();
// Replaces current_menu with record n and refreshes the colour slots. 0, or
// -1 with current_menu unchanged. *repaint, when asked for, tells whether
// the screen must be drawn anew for the new menu (its colours differ from
// the last ones, or it has a fill string); drawing is the caller's
// (open_menu in menu/view/menu_screen.h), since the file knows no screens.
int read_menu(std::int16_t n, bool* repaint = nullptr);
// Writes current_menu to record n / menu_header at offset 0. 0 or -1;
// -1 after a box, and the file untouched, while
// menu_file_state.default_menu_in_memory is on.
int UPDATE_MENU(std::int16_t n);
int UPDATE_HEAD();

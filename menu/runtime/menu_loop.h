// The menu program's selection loop: EXECMENU shows the current menu's list
// (pick_selection, menu/view/menu_screen.h) until the user leaves, and
// dispatches each choice: a Direct or Batch run (menu/launch/), a sub-menu
// link, the information selection, the setup menu (menu/setup/), the quit
// question.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen; colours are
// packed attribute bytes from the colour slots (menu/state/working_settings.h).
// The menu data are the one header and current menu in memory
// (menu/data/menu_file_format.h).
#pragma once

// Runs the menu loop on the current menu until the user leaves for DOS.
void EXECMENU();

// Index -1 opens the main menu; any other index opens the target of that
// SubMenu selection of the current menu after its password. -1 when the
// current menu was replaced or the index was -1, 0 when it stays (wrong
// password, a target that does not exist or cannot be read).
int follow_link(int index);
// The Information selection with that index: its password, then the system
// status screen.
void show_information(int index);

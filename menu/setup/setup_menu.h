// The setup menu: the administrator's list of setup actions behind the
// master password, the list itself (pick_list, the list widget of
// menu/screen/list_view.h in the setup's looks), and the action that sets
// the master password. The actions are the other files of this folder and
// menu/launch/dos_shell.h's DOS shell.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen; colours are
// packed attribute bytes, the colour slots of the current menu.
#pragma once

#include <cstdint>

#include "menu/screen/list_view.h"

// Insert on a menu: the master password when one is set, then the setup
// list and its actions until Esc.
void setup_menu();

// The framed list of n entry texts with its bar, its frame's top-left corner
// at (top, left): the chosen entry's number (1-based), or -1 for Esc. A
// character whose upper-case form is a letter chooses the first entry that
// starts with it. The screen under it is kept in save_buffer (4000 bytes)
// and given back. Its colours are `look` (menu_list_look(), as a rule).
int pick_list(int top, int left, int n, const char* title, const char* const* entries, std::uint8_t* save_buffer,
              const ListLook& look);

// The master password dialog: Enter keeps what the field holds (an empty
// field removes the password), Esc changes nothing.
void change_master_password();

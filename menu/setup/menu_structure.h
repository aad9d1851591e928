// The menu tree and the order of selections: creating a sub-menu (a new
// menu and a link to it), zapping the current sub-menu (its links removed,
// the later menus moved down one record, every link renumbered), deleting a
// selection (with a kept copy for inserting elsewhere), swapping two, and
// sorting a menu by description. Each writes what it changed before it
// returns; the sort alone writes nothing.
//
// A menu's number is its record's index and travels to the launcher as an
// exit status, where 255 means "leave": menu numbers stay below 255.
#pragma once

void create_sub_menu();
void zap_menu();
// index -1 asks which one; 0 or more deletes that selection without asking.
void delete_selection(int index);
void move_selection();
// Stable, by description with A-Z read as a-z; in memory only.
void sort_menu();
// One record more in the file, written from the current menu (see the
// definition); the caller reads the current menu back afterwards.
void append_menu_record();

// The most menus a file may hold: numbers 0 to 254.
inline constexpr int kMaxMenus = 255;

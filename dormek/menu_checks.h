// The rules a menu file meets whatever it was read from, so that import and
// check say the same things in the same words: every field's value within
// what the menu program takes (menu_fields.h), and the menus together: a
// selection's description and program, links to menus that exist, and the
// return entry of every sub-menu leading back to a menu that opens it. What
// only a text can get wrong (its syntax, keys and menu numbers) is
// menu_text_reader.cpp's, what only a binary file can, menu_binary.cpp's.
#pragma once

#include <cstdint>

#include "dormek/menu_document.h"

// The selections a record counts, as the menu program takes them: 0 to 15.
int selections_in(const MenuRecord& record);
// The menu a submenu selection opens, as the menu loop follows its link.
std::int64_t link_of(const MenuRecord& record, int selection);

// The value checks of every field of the settings, the menus and their
// selections.
void check_fields(const MenuDocument& document, Problems& problems);
// The rules between fields and between menus.
void check_structure(const MenuDocument& document, Problems& problems);

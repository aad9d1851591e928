// The text form of a menu file, written: TOML with a [settings] table and a
// [[menu]] table for every menu in use, each followed by a
// [[menu.selection]] table for each of its selections, every field of
// menu_fields.h in the order of its table. The same document always gives
// the same text, so that a text taken back and written again is the text it
// was, and two exports differ where the menus do.
#pragma once

#include <string>

#include "dormek/menu_document.h"

std::string write_menu_text(const MenuDocument& document);

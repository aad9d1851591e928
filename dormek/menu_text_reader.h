// The text form of a menu file, read and checked whole: toml++ parses it,
// and every key and value is held to the menu file's limits (menu_fields.h)
// and the menus together to menu_checks.h's rules; what only a text can get
// wrong is checked here: its syntax, unknown keys and values of the wrong
// type, a missing kind or link, more than 15 selections on a menu or 255
// menus in the file, and menu numbers that are not 0 to N-1, each once.
//
// Keys a text leaves out take the value a new menu file has for them (the
// settings and colours of the first start, empty texts, no to every flag);
// only a menu's number, a selection's kind and a submenu selection's menu
// must be there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dormek/menu_document.h"

// Fills `document` from the text. Returns 0 when nothing is wrong; or -1
// with `messages` listing every problem, in the order of the text, each as
// "NAME:LINE:COLUMN: what is wrong" after `name`, the file's name as the
// user gave it. `document` is unusable then.
int read_menu_text(std::string_view text, const std::string& name, MenuDocument& document,
                   std::vector<std::string>& messages);

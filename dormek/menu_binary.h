// DORMEK.DAT's bytes as the menu program reads them, and what only a binary
// file can have wrong: a length that is not the header and the records it
// counts, counts out of range or at odds with each other, menu numbers that
// are not the record's, fields without a terminator, links that are not
// plain numbers. Check also finds what a deletion cut short leaves (a menu
// in use marked deleted, links to it); import does not, since a text
// carries a menu's deleted_mark as the file had it. The readers' own rules
// for damaged files (menu/data/menu_file_content.h: make_header_safe,
// make_record_safe) decide what the document holds, so the text shows what
// the menu program shows.
#pragma once

#include <string>
#include <string_view>

#include "dormek/menu_document.h"

// Fills `document` with the header and every menu in use that the file
// holds whole. Returns 0; or -1 when the bytes are fewer than a header, and
// nothing can be read.
int read_menu_file(std::string_view bytes, MenuDocument& document);

// The menus the header counts that the file does not hold whole: 0 for a
// file that holds them all.
int missing_menus(std::string_view bytes);

// Everything wrong with the file, each named "NAME: menu 2, selection 3,
// kind (byte 6861)" after `name`: the binary file's own problems, then the
// rules of menu_checks.h on what the menu program reads, then what a
// deletion cut short left; and the warnings of restricted_menu_checks.h,
// which are not problems (Problems::empty does not count them).
Problems check_menu_file(std::string_view bytes, const std::string& name);

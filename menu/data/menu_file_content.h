// What DORMEK.DAT holds, apart from reading and writing it: where each
// record lies, the header and main menu of a new file, and the limits that
// make a header or record read from a damaged file safe for every reader in
// memory. Pure values and rules over menu_file_format.h's records, shared by
// the menu program's file access (menu_file.h), the dormek tool and the
// tests; nothing here opens a file or draws.
//
// Units: menu numbers are record indexes (16-bit); offsets are bytes from
// the start of the file, 87 + n x 3352, in 32 bits.
#pragma once

#include <cstdint>

#include "menu/data/menu_file_format.h"

// The byte offset of menu n.
constexpr std::int32_t menu_offset(std::int16_t n) {
    return static_cast<std::int32_t>(sizeof(MenuFileHeader)) + std::int32_t{n} * static_cast<std::int32_t>(sizeof(MenuRecord));
}

// What a new file holds: the header, and the main menu in the colours for a
// colour display or for video mode 7 or 2 (monochrome, black and white).
MenuFileHeader default_menu_header();
MenuRecord default_main_menu(bool monochrome);
// Puts both into menu_header and current_menu, the colours chosen by the
// video mode in use (get_video_mode, menu/screen/video.h): the caller asks
// the screen, so that the file's contents need none.
void build_default_menu_file(int video_mode);

// What a header or record read from the file may hold, made safe for every
// reader in memory: see menu_file_content.cpp for the limits. load_header
// and read_menu (menu_file.h) apply them to everything they read.
void make_header_safe(MenuFileHeader& header);
void make_record_safe(MenuRecord& record, std::int16_t n);

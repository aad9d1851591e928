// One selection as a value: the nine fields that index i of a menu record's
// parallel arrays hold. Forms and operations work on such copies and write
// them back whole, never through references into the packed record.
#pragma once

#include <cstdint>

#include "menu/data/menu_file_format.h"

struct Selection {
    char description[41] = {};
    char file_name[13] = {};
    char program_path[51] = {};
    char working_directory[51] = {};
    char command_line[51] = {};
    char password[9] = {};
    std::uint8_t prompt_command_line = 0;
    std::uint8_t pause_on_return = 0;
    std::int16_t kind = Direct;
};

// Index i of the record (0 <= i < kMaxSelections).
Selection selection_at(const MenuRecord& record, int i);
void put_selection(MenuRecord& record, int i, const Selection& s);
// Writes the selection into index i as an editor stores what was typed:
// each text its characters and NUL (store_text), the password with the rest
// of its field cleared, both flags and the kind. put_selection moves a
// selection whole, every byte, as deleting, moving and sorting do.
void store_selection(MenuRecord& record, int i, const Selection& s);
// Exchanges all nine fields of selections i and j.
void swap_selections(MenuRecord& record, int i, int j);

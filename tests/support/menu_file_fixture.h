// Small DORMEK.DAT files for whole-program tests and benchmarks: a header
// and one menu of a few selections in the colour set of a new file, written
// as the programs read them. Texts are cut to their fields, so a fixture can
// never write a field without its NUL.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "menu/data/menu_file_format.h"

namespace menu_fixture {

struct Entry {
    const char* description = "";
    std::int16_t kind = Direct;
    const char* program_path = "";
    const char* file_name = "";
    const char* command_line = "";
    const char* working_directory = "";
    bool pause = false;
    bool prompt = false;  // "Prompt for Cmdln"
};

struct MenuFile {
    const char* billboard = "TEST";
    const char* title = " MAIN MENU ";
    std::uint8_t mouse_sensitivity = 3;
};

template <std::size_t N>
void copy_field(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text != nullptr ? text : "");
}

// Writes the header (one menu, one record, 24-hour clock) and the menu with
// at most kMaxSelections of the entries.
inline void write_menu_file(const std::filesystem::path& file, const MenuFile& m, std::span<const Entry> entries) {
    MenuFileHeader header{};
    copy_field(header.billboard, m.billboard);
    header.record_count = 1;
    header.menu_count = 1;
    header.clock_mode = -1;
    header.mouse_sensitivity = m.mouse_sensitivity;
    copy_field(header.editor_name, "EDLIN");
    MenuRecord menu{};
    copy_field(menu.title, m.title);
    const std::uint8_t colours[10] = {0xC5, 0xC5, 0x1E, 0x17, 0x71, 0x14, 0x71, 0x1F, 0x19, 0};
    std::memcpy(&menu.shadow_flag, colours, sizeof colours);
    int i = 0;
    for (const Entry& e : entries) {
        if (i == kMaxSelections) break;
        copy_field(menu.description[i], e.description);
        copy_field(menu.file_name[i], e.file_name);
        copy_field(menu.program_path[i], e.program_path);
        copy_field(menu.working_directory[i], e.working_directory);
        copy_field(menu.command_line[i], e.command_line);
        menu.pause_on_return[i] = e.pause ? 0xFF : 0;
        menu.prompt_command_line[i] = e.prompt ? 0xFF : 0;
        menu.kind[i] = e.kind;
        ++i;
    }
    menu.selection_count = static_cast<std::int16_t>(i);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&menu), sizeof menu);
}

}  // namespace menu_fixture

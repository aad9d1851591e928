// A DORMEK.DAT as the menu program leaves it after a while of use, for the
// text form's tests: four menus in a tree (main menu; Games and Tools below
// it; Deep below Tools) with a selection of every kind, passwords on a
// program, on a sub-menu's link and on the setup menu, fill strings, each
// menu in colours of its own, and the leftovers the system's writers leave:
// bytes after every text's terminator (a writer copies only the text and
// its NUL), old selections beyond selection_count, and a free record after
// the last menu (a zapped menu's, deleted_mark -1) that record_count still
// counts. The main menu starts as the first start builds it
// (default_main_menu). One menu has no shadows and background character 0,
// which shows as a blank as 32 does.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "menu/data/menu_file_content.h"
#include "menu/data/menu_file_format.h"

namespace dormek_test {

// What an older, longer text left in a field before the current one was
// written over it.
constexpr char kStale = 'Q';

// Writes `text` and its NUL over an older text that filled the field.
template <std::size_t N>
void put_text(char (&field)[N], std::string_view text) {
    std::memset(field, kStale, N);
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
}

struct SystemSelection {
    const char* description;
    std::int16_t kind;
    const char* file_name;  // for a submenu selection, the menu's number
    const char* program_path = "";
    const char* working_directory = "";
    const char* command_line = "";
    const char* password = "";
    bool prompt = false;
    bool pause = false;
};

inline void put_selection(MenuRecord& record, int i, const SystemSelection& s) {
    put_text(record.description[i], s.description);
    put_text(record.file_name[i], s.file_name);
    put_text(record.program_path[i], s.program_path);
    put_text(record.working_directory[i], s.working_directory);
    put_text(record.command_line[i], s.command_line);
    put_text(record.password[i], s.password);
    record.prompt_command_line[i] = s.prompt ? 0xFF : 0;
    record.pause_on_return[i] = s.pause ? 0xFF : 0;
    record.kind[i] = s.kind;
}

// Code page 437 texts: 0x82 is é, 0xB0-0xB2 the shades, 0xCD a double line.
inline MenuRecord menu_record(std::int16_t number, const char* title, std::initializer_list<SystemSelection> selections,
                              const char* fill, std::uint8_t tint) {
    MenuRecord r = default_main_menu(false);
    r.menu_number = number;
    put_text(r.title, title);
    put_text(r.fill_string, fill);
    // Colours of its own per menu.
    r.title_colour = static_cast<std::uint8_t>(0x1E + tint);
    r.text_colour = static_cast<std::uint8_t>(0x17 + tint);
    r.background_colour = static_cast<std::uint8_t>(0x19 + tint);
    r.background_char = static_cast<std::uint8_t>(0xB0 + tint);
    r.screen_border_colour = tint;
    // Older selections beyond the count: these must not reach the text.
    for (int i = 0; i < kMaxSelections; ++i)
        put_selection(r, i, {"stale selection", Direct, "STALE.EXE", "C:\\STALE", "", "", "STALE"});
    int i = 0;
    for (const SystemSelection& s : selections) put_selection(r, i++, s);
    r.selection_count = static_cast<std::int16_t>(i);
    return r;
}

inline std::string system_menu_file() {
    MenuFileHeader h = default_menu_header();
    put_text(h.billboard, "* Ann's menus \x82 \xCD\xCD *");
    h.log_enabled = 0xFF;
    put_text(h.master_password, "BOSS");
    h.blank_minutes = 12;
    h.clock_mode = -1;
    h.mouse_sensitivity = 4;
    h.extended_log = 0xFFFF;
    put_text(h.editor_name, "EDIT");
    h.time_on_banner = 0xFF;
    h.frame_style = 3;
    h.menu_count = 4;
    h.record_count = 5;

    MenuRecord main_menu = default_main_menu(false);
    const MenuRecord first = main_menu;  // the first start's information entry
    main_menu = menu_record(0, " MAIN MENU ",
                            {
                                {"Word processor", Direct, "WP.EXE", "C:\\APPS\\WP", "C:\\DOCS",
                                 "/n ^Name of the file^", "WRITE", true, true},
                                {"Backup tonight", Batch, "BACKUP.BAT", "C:\\BIN", "", "C:\\ ~23:30", "", false, true},
                                {"Old payroll", Locked, "PAY.EXE", "C:\\PAY"},
                                {"Games", SubMenu, "1", "", "", "", "PLAY"},
                                {"Tools", SubMenu, "2"},
                            },
                            "", 0);
    // The first start's information entry, where it was, as selection 5.
    put_selection(main_menu, 5, {first.description[0], Information, "", "", "", "", "", true, false});
    main_menu.selection_count = 6;

    const MenuRecord games =
        menu_record(1, "Games",
                    {{"- Return To Previous Menu", SubMenu, "0"},
                     {"Caf\x82 chess", Direct, "CHESS.EXE", "C:\\GAMES", "C:\\GAMES", "@08:00", "", false, false}},
                    "\xB0\xB1\xB2 GAMES", 1);
    const MenuRecord tools = menu_record(
        2, "Tools",
        {{"- Return To Previous Menu", SubMenu, "0"}, {"Deeper", SubMenu, "3"}, {"System status", Information, "*"}},
        "", 2);
    MenuRecord deep = menu_record(3, "Deep",
                                  {{"- Return To Previous Menu", SubMenu, "2"},
                                   {"Edit \"it\" 'now'", Batch, "E.COM", "", "", "it.txt", "", true, false}},
                                  "~ ", 3);
    // No shadows, and the background character that shows as a blank but
    // is not one.
    deep.shadow_flag = 0;
    deep.background_char = 0;
    MenuRecord zapped = menu_record(3, "Zapped", {{"- Return To Previous Menu", SubMenu, "2"}}, "gone", 4);
    zapped.deleted_mark = -1;

    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    for (const MenuRecord* r : std::initializer_list<const MenuRecord*>{&main_menu, &games, &tools, &deep, &zapped})
        bytes.append(reinterpret_cast<const char*>(r), sizeof *r);
    return bytes;
}

// The file of a first start: the default header and main menu.
inline std::string first_start_menu_file() {
    const MenuFileHeader h = default_menu_header();
    const MenuRecord r = default_main_menu(false);
    return std::string(reinterpret_cast<const char*>(&h), sizeof h) +
           std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

}  // namespace dormek_test

// The record layouts of DORMEK.DAT: one 87-byte MenuFileHeader at offset 0,
// then 3352-byte MenuRecords, menu n at 87 + n * 3352. Plain structs with the
// exact byte layout of the file (no padding; little-endian integers, so the
// structs are read and written as they stand on a little-endian host). Texts
// are fixed-size, NUL-terminated code page 437 arrays; flag bytes are 0xFF/0.
// Shared by the menu program and the converter.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file layouts are little-endian");

inline constexpr int kMaxSelections = 15;

#pragma pack(push, 1)
struct MenuFileHeader {
    char billboard[51];
    std::uint8_t log_enabled;
    std::uint8_t record_count;
    std::int16_t menu_count;
    char master_password[9];
    std::int8_t blank_minutes;
    std::int8_t clock_mode;
    std::uint8_t mouse_sensitivity;
    std::uint16_t extended_log;
    char editor_name[14];
    std::uint16_t reserved;
    std::uint8_t time_on_banner;
    std::int8_t frame_style;
};

struct MenuRecord {
    char title[16];
    std::int16_t deleted_mark;
    std::int16_t menu_number;
    std::int16_t selection_count;
    std::uint8_t shadow_flag;
    std::uint8_t background_char;
    std::uint8_t title_colour;
    std::uint8_t text_colour;
    std::uint8_t highlight_colour;
    std::uint8_t frame_colour;
    std::uint8_t input_colour;
    std::uint8_t prompt_colour;
    std::uint8_t background_colour;
    std::uint8_t screen_border_colour;
    char description[kMaxSelections][41];
    char file_name[kMaxSelections][13];
    char program_path[kMaxSelections][51];
    char working_directory[kMaxSelections][51];
    char command_line[kMaxSelections][51];
    char password[kMaxSelections][9];
    std::uint8_t prompt_command_line[kMaxSelections];
    std::uint8_t pause_on_return[kMaxSelections];
    std::int16_t kind[kMaxSelections];
    char fill_string[20];
};
#pragma pack(pop)

static_assert(sizeof(MenuFileHeader) == 87);
static_assert(offsetof(MenuFileHeader, billboard) == 0);
static_assert(offsetof(MenuFileHeader, log_enabled) == 51);
static_assert(offsetof(MenuFileHeader, record_count) == 52);
static_assert(offsetof(MenuFileHeader, menu_count) == 53);
static_assert(offsetof(MenuFileHeader, master_password) == 55);
static_assert(offsetof(MenuFileHeader, blank_minutes) == 64);
static_assert(offsetof(MenuFileHeader, clock_mode) == 65);
static_assert(offsetof(MenuFileHeader, mouse_sensitivity) == 66);
static_assert(offsetof(MenuFileHeader, extended_log) == 67);
static_assert(offsetof(MenuFileHeader, editor_name) == 69);
static_assert(offsetof(MenuFileHeader, reserved) == 83);
static_assert(offsetof(MenuFileHeader, time_on_banner) == 85);
static_assert(offsetof(MenuFileHeader, frame_style) == 86);

static_assert(sizeof(MenuRecord) == 3352);
static_assert(offsetof(MenuRecord, title) == 0);
static_assert(offsetof(MenuRecord, deleted_mark) == 16);
static_assert(offsetof(MenuRecord, menu_number) == 18);
static_assert(offsetof(MenuRecord, selection_count) == 20);
static_assert(offsetof(MenuRecord, shadow_flag) == 22);
static_assert(offsetof(MenuRecord, background_char) == 23);
static_assert(offsetof(MenuRecord, title_colour) == 24);
static_assert(offsetof(MenuRecord, text_colour) == 25);
static_assert(offsetof(MenuRecord, highlight_colour) == 26);
static_assert(offsetof(MenuRecord, frame_colour) == 27);
static_assert(offsetof(MenuRecord, input_colour) == 28);
static_assert(offsetof(MenuRecord, prompt_colour) == 29);
static_assert(offsetof(MenuRecord, background_colour) == 30);
static_assert(offsetof(MenuRecord, screen_border_colour) == 31);
static_assert(offsetof(MenuRecord, description) == 32);
static_assert(offsetof(MenuRecord, file_name) == 647);
static_assert(offsetof(MenuRecord, program_path) == 842);
static_assert(offsetof(MenuRecord, working_directory) == 1607);
static_assert(offsetof(MenuRecord, command_line) == 2372);
static_assert(offsetof(MenuRecord, password) == 3137);
static_assert(offsetof(MenuRecord, prompt_command_line) == 3272);
static_assert(offsetof(MenuRecord, pause_on_return) == 3287);
static_assert(offsetof(MenuRecord, kind) == 3302);
static_assert(offsetof(MenuRecord, fill_string) == 3332);

enum SelectionKind : std::int16_t {
    Direct = 100,
    Batch = 150,
    Locked = 200,
    Information = 300,
    SubMenu = 400,
};

// The one header and the one menu record the menu program holds for its
// whole run; every screen and action works on these copies, and each one
// that changes them writes them back itself.
// Zero until the header and a menu are read.
extern MenuFileHeader menu_header;
extern MenuRecord current_menu;

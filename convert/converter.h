// The menu file converter: DORMEK.OLD, a menu file of the previous format,
// into a new DORMEK.DAT in the layout of menu/data/menu_file_format.h. Owns
// the old layouts and the conversion; convdat.cpp is only the entry point,
// which boots the machine and ends with the status. Files are named through
// the DOS view of the host (pc/dos_filesystem.h), in the DOS current
// directory; what DOS cannot do for them (tell a device from a file, replace
// a file in one step) is pc/host_files.h's. The streams variant takes open
// files, for tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pc/host_files.h"
#include "menu/data/menu_file_format.h"

inline constexpr int kOldMaxSelections = 10;

// The most records a new file holds: its header's record_count is one byte.
inline constexpr int kMaxNewRecords = 255;

#pragma pack(push, 1)
// At offset 0 of DORMEK.OLD. The colours, one set for every menu, and the
// mouse sensitivity are 16-bit here; only their low bytes are carried over.
struct OldMenuFileHeader {
    char billboard[51];
    std::uint8_t log_enabled;
    std::uint8_t record_count;
    std::int16_t menu_count;
    char master_password[9];
    std::int8_t blank_minutes;
    std::int8_t clock_mode;
    std::uint8_t shadow_flag;
    std::uint8_t background_char;
    std::uint16_t mouse_sensitivity;
    std::uint16_t title_colour;
    std::uint16_t text_colour;
    std::uint16_t highlight_colour;
    std::uint16_t frame_colour;
    std::uint16_t input_colour;
    std::uint16_t prompt_colour;
    std::uint16_t background_colour;
    std::uint16_t screen_border_colour;
};

// Menu n at 86 + n * 2222: ten selections, no colours, no fill string.
struct OldMenuRecord {
    char title[16];
    std::int16_t deleted_mark;
    std::int16_t menu_number;
    std::int16_t selection_count;
    char description[kOldMaxSelections][41];
    char file_name[kOldMaxSelections][13];
    char program_path[kOldMaxSelections][51];
    char working_directory[kOldMaxSelections][51];
    char command_line[kOldMaxSelections][51];
    char password[kOldMaxSelections][9];
    std::uint8_t prompt_command_line[kOldMaxSelections];
    std::uint8_t pause_on_return[kOldMaxSelections];
    std::int16_t kind[kOldMaxSelections];
};
#pragma pack(pop)

static_assert(sizeof(OldMenuFileHeader) == 86);
static_assert(offsetof(OldMenuFileHeader, billboard) == 0);
static_assert(offsetof(OldMenuFileHeader, log_enabled) == 51);
static_assert(offsetof(OldMenuFileHeader, record_count) == 52);
static_assert(offsetof(OldMenuFileHeader, menu_count) == 53);
static_assert(offsetof(OldMenuFileHeader, master_password) == 55);
static_assert(offsetof(OldMenuFileHeader, blank_minutes) == 64);
static_assert(offsetof(OldMenuFileHeader, clock_mode) == 65);
static_assert(offsetof(OldMenuFileHeader, shadow_flag) == 66);
static_assert(offsetof(OldMenuFileHeader, background_char) == 67);
static_assert(offsetof(OldMenuFileHeader, mouse_sensitivity) == 68);
static_assert(offsetof(OldMenuFileHeader, title_colour) == 70);
static_assert(offsetof(OldMenuFileHeader, text_colour) == 72);
static_assert(offsetof(OldMenuFileHeader, highlight_colour) == 74);
static_assert(offsetof(OldMenuFileHeader, frame_colour) == 76);
static_assert(offsetof(OldMenuFileHeader, input_colour) == 78);
static_assert(offsetof(OldMenuFileHeader, prompt_colour) == 80);
static_assert(offsetof(OldMenuFileHeader, background_colour) == 82);
static_assert(offsetof(OldMenuFileHeader, screen_border_colour) == 84);

static_assert(sizeof(OldMenuRecord) == 2222);
static_assert(offsetof(OldMenuRecord, title) == 0);
static_assert(offsetof(OldMenuRecord, deleted_mark) == 16);
static_assert(offsetof(OldMenuRecord, menu_number) == 18);
static_assert(offsetof(OldMenuRecord, selection_count) == 20);
static_assert(offsetof(OldMenuRecord, description) == 22);
static_assert(offsetof(OldMenuRecord, file_name) == 432);
static_assert(offsetof(OldMenuRecord, program_path) == 562);
static_assert(offsetof(OldMenuRecord, working_directory) == 1072);
static_assert(offsetof(OldMenuRecord, command_line) == 1582);
static_assert(offsetof(OldMenuRecord, password) == 2092);
static_assert(offsetof(OldMenuRecord, prompt_command_line) == 2182);
static_assert(offsetof(OldMenuRecord, pause_on_return) == 2192);
static_assert(offsetof(OldMenuRecord, kind) == 2202);

// The new header from the old one: the fields the two share, every other
// byte 0 (extended logging off, no editor name, time on banner off, frame
// style 0).
MenuFileHeader convert_header(const OldMenuFileHeader& old_header);

// Fills `record` from an old record and the old header's colours. The record
// is the converter's reused buffer: selections not copied, and the bytes
// after each copied terminator, keep what was there. Returns the number of
// selections converted, which is also the new record's selection_count.
int convert_record(const OldMenuFileHeader& old_header, const OldMenuRecord& old_record, MenuRecord& record);

// The conversion on open streams: reads the old file from its current
// position, writes the new one, and says on `out` what the program says on
// standard output (progress lines, the note that the record limit was
// reached, the final line) and on `err` what goes wrong. At most
// kMaxNewRecords records are converted. Closes nothing. Returns the
// program's exit status, 0 or 1.
int convert_menu_streams(std::FILE* old_file, std::FILE* new_file, std::FILE* out, std::FILE* err);

// The whole program on the booted machine: "dormek.old" and "dormek.dat" in
// the DOS current directory. The new file is written beside DORMEK.DAT under
// a temporary name and takes its place only when all of it is on the disk,
// so status 1 always means DORMEK.DAT is as it was (or still absent), and a
// kill or a crash at any moment leaves it whole. `steps` makes the host
// calls of the replacement; a test passes steps that fail. Returns the exit
// status, 0 or 1.
int run_convdat(std::FILE* out, std::FILE* err, ReplacementSteps& steps);
int run_convdat(std::FILE* out, std::FILE* err);

// The menu program's start-up and end: what it takes from its command line
// (start menu, hand-off block address, last action), where its files are
// (DKVBAT, the current directory and PATH), the display adapter, the DOS
// version, the first start that creates the menu file, and the exit status
// that tells the launcher what to do next. The menu loop itself is
// menu_loop.cpp's, the file access menu_file.cpp's, the block handoff.cpp's,
// the log activity_log.cpp's.
//
// Command line: argv[1] the start menu ("-1" the first time), argv[2] the
// block address as "%lp" text, argv[3] the last action (absent when empty).
// Exit status: 0-254 a Direct command was handed over and this is the menu
// to come back to; 255 the end (the launcher ends too).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "menu/screen/video.h"

// The start-up globals: what start-up finds out once and the rest of the
// program reads by these names. The menu file path is menu_file.h's and the
// log file path activity_log.h's.
//
// The batch file of Batch selections: the bare batch name found in the
// current directory or along PATH, else the bare name itself.
extern std::string batch_file_path;
// What is typed into the keyboard buffer to run the batch file.
extern std::string bare_batch_name;
// DOS 3.30 to 4.x: the batch file may CALL another one.
extern bool new_dos;
// "VGA", "EGA", "HERC", "MONO", "CGA", "COMPAQ" or "OTHER", for the status
// screen; empty before start-up.
extern const char* video_type_name;
// On for a CGA: video memory is touched only in a retrace.
extern bool snow_avoidance;
// One 80 x 25 screen of character and attribute pairs (4000 bytes) for the
// whole run; the selection list, the setup menu and the DOS shell take turns
// with it. Null before start-up.
inline constexpr int kScreenSaveBytes = 2 * kScreenCells;
extern std::uint8_t* screen_save_buffer;

// Back to the state before start-up, the buffer freed; also the menu file
// path, the log file path, the block address and the working settings. For
// tests.
void reset_startup();

// The three file names DKVBAT gives (bare, not yet searched for).
struct DkvbatNames {
    std::string bare_batch_name;
    std::string data_file_name;
    std::string log_file_name;
};
// `value` is DKVBAT's value, none when it is not set.
DkvbatNames names_from_dkvbat(const std::optional<std::string>& value);

// DOS 3.30 to 3.99, or any 4.x.
bool is_new_dos(int major, int minor);

// Finds the display adapter through the BIOS and the monochrome status port;
// sets snow_avoidance for a CGA.
const char* detect_video_adapter();

// The menu to show first, from the first argument (null when there is
// none): see startup.cpp for the rule.
std::int16_t start_menu_number(const char* argument, std::int16_t menu_count);

// Steps up to the menu loop: everything main does before EXECMENU. Ends the
// program (pc::exit_program) on a fatal error or a declined first start.
void start_up(int argc, char** argv);

// The menu program's main: start_up, the menu loop, the end. Never returns.
[[noreturn]] void dormek_main(int argc, char** argv);

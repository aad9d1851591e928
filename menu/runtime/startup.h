// The menu program's start-up and end: what it takes from its command line
// (start menu, hand-off block address, last action), where its files are
// (DKVBAT, the current directory and PATH), the display adapter, the DOS
// version, the first start that creates the menu file, and the exit status
// that tells the launcher what to do next. What start-up finds out is kept
// in the start-up globals (menu/state/startup_globals.h), where the rest of
// the program reads it. The menu loop itself is menu_loop.cpp's, the file
// access menu/data/menu_file.cpp's, the block and the log menu/state/'s.
//
// Command line: argv[1] the start menu ("-1" the first time), argv[2] the
// block address as "%lp" text, argv[3] the last action (absent when empty).
// Exit status: 0-254 a Direct command was handed over and this is the menu
// to come back to; 255 the end (the launcher ends too).
#pragma once

#include <cstdint>

// Back to the state before start-up: the start-up globals (the buffer
// freed), the menu file path, the log file path, the block address and the
// working settings. For tests.
void reset_startup();

// Finds the display adapter through the BIOS and the monochrome status port;
// sets snow_avoidance for a CGA.
const char* detect_video_adapter();

// The menu to show first, from the first argument (null when there is
// none): see startup.cpp for the rule.
std::int16_t start_menu_number(const char* argument, std::int16_t menu_count);

// First start: asks whether to create the file and writes it, or ends the
// program with status 255 when the user declines or the writing fails.
// Refused with a box, and nothing asked, while
// menu_file_state.default_menu_in_memory is on.
void create_menu_file();

// Steps up to the menu loop: everything main does before EXECMENU. Ends the
// program (pc::exit_program) on a fatal error or a declined first start.
void start_up(int argc, char** argv);

// The menu program's main: start_up, the menu loop, the end. Never returns.
[[noreturn]] void dormek_main(int argc, char** argv);

// Running a selection: the password, the command-line prompts, the start
// time, the composed command, the drive checks and the working directory,
// then the hand-over: a Direct command into the launcher's hand-off block,
// or a Batch file whose name is left in the BIOS keyboard buffer. The start
// time is timed_execution.cpp's, the drive checks drive_checks.cpp's, the
// block and the log menu/state/'s (handoff.h, activity_log.h).
#pragma once

#include <cstddef>
#include <string>

// The longest composed command: what the hand-off block's `command` holds.
// A longer one is refused whole, in both modes: cut short it would run
// something other than what the selection says.
inline constexpr std::size_t kComposedCommandMax = 119;

// Runs selection index of the current menu in mode Direct (100) or Batch
// (150). Ends the menu program when something was started; returns only
// when nothing was (0 after an abort or an empty command, -1 after a
// failure).
int SAFERUN(int index, int mode);

// The parameter prompts for a command part (NUL-terminated, at most 50
// characters). Returns text itself with text[0] = 0x7F and text[1] = NUL
// (no "@" at all: ask for the whole command line), text with text[0] = 0x1B
// (Escape, or answers too long to run), text with every backslash before an
// "@" turned into a blank (no marker), or the answers, each followed by a
// blank, in a buffer of this file's that the next call reuses.
const char* ask_parameters(char* text);
// That buffer emptied, as before start-up. For tests.
void reset_parameter_answers();

// The longest text stuff_keyboard leaves: 15 keystrokes, what the BIOS
// buffer's 16 slots hold with head and tail apart.
inline constexpr std::size_t kStuffedKeysMax = 15;
// Empties the keyboard buffer, then leaves the text's characters in it as
// pending keystrokes. A text longer than kStuffedKeysMax is refused (-1,
// nothing written) rather than left half-typed; 0 otherwise.
int stuff_keyboard(const char* text);

// The batch file a Batch selection writes, exactly as its bytes go to disk:
// CR LF after every line but the last, which ends in 0x1A.
std::string batch_file_text(const char* working_directory, const char* composed, const std::string& menu_directory,
                            bool pause, int menu_number);

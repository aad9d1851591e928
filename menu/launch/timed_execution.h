// Timed starts: a selection's command line that ends in "~hh:mm:ss" waits for
// that time of day, one that ends in "~~" asks for the time first. This file
// owns the time field, the check of a typed time, the split of a time text
// and the waiting screen with its jumping clock; running the selection
// (the caller, and what happens after the wait) is run_selection.cpp's, the
// clock itself screen_blanker.cpp's.
//
// Positions are (row, column) on the 80 x 25 screen. Times are hours 0-23,
// minutes and seconds 0-59 as DOS gives them (INT 21h 2Ch); a wanted time
// outside those ranges is taken as typed and never comes.
#pragma once

#include <cstddef>

// Help topic " Time Execution " (help_screens.h), shown by F1 in the time field.
inline constexpr int kTimeExecutionHelpTopic = 17;

// Takes the start time off command_line (capacity bytes, NUL-terminated),
// asking for it first when the text after the first tilde begins with a
// second one, and waits for it. 0: go on with the run; -1: the user pressed
// Escape in the field or during the wait. Whenever a time was found the
// command line is left cut at its first tilde, trailing blanks removed.
int run_at_time(char* command_line, std::size_t capacity);

// The typed-time check: false for an hour of 25-29, 35-39, ... (first
// character above '1' and second above '4') and for tens of minutes or of
// seconds above '6'.
bool time_text_passes(const char* text);

// Splits text at colons as a tokenizer does (a run of colons is one
// separator, leading ones are skipped); each of the first three parts is
// read as decimal digits up to the first other character, and a missing
// part gives 0.
void parse_time(const char* text, int& hour, int& minute, int& second);

// The waiting screen until DOS's time of day is exactly hour:minute:second.
// 0 when the time came or a key other than Escape was pressed, -1 on Escape.
int wait_until(int hour, int minute, int second);

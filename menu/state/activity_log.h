// The activity log: write_log appends one dated line to DORMEK.LOG (or the
// log file DKVBAT names) and copies the message, quoted, into the launcher's
// last_action. Which events are logged, and under which switch, each caller
// decides; write_log looks at no switch. The hand-off block is handoff.cpp's,
// the date and time come from DOS (INT 21h 2Ah, 2Ch), the file from the DOS
// view of the host (pc/dos_filesystem.h). Each line is one append under the
// log's lock, so that terminals sharing a log never mix their lines.
//
// A line: MM/DD/YY, two blanks, HH:MM:SS (24-hour), two blanks, then "-> "
// and the message, or the message alone when it begins with "<"; CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Where the lines go, fixed at start-up (choose_log_file_path) and read
// through log_file(), which first finishes start-up's search. Until then the
// bare name: relative to whatever directory is current when a line is
// written.
extern std::string log_file_path;
const std::string& log_file();

// The longest message, in characters; a longer one is cut at this length
// (the line and last_action are then written from the cut message).
inline constexpr std::size_t kLogMessageMax = 161;

// Back to the bare default name. For tests.
void reset_activity_log();

// Start-up's rule: with `search` (log_enabled or extended_log set in the
// header at start-up) the name is looked for in the current directory and
// along PATH as they are at start-up, when the first line is written, and the
// full path found is used. Otherwise, or when the search
// finds nothing, the log goes beside the menu file (`data_file_path`, the
// DOS path where DORMEK.DAT was found or is made) for the whole run: a bare
// name would follow the current directory, and a selection that changes to
// its working directory would leave one log's lines in many places (and a
// stray log along PATH that a later start would take for the log).
void choose_log_file_path(std::string_view log_file_name, bool search, std::string_view data_file_path);

void write_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Finding the program a command names, by DOS rules, and starting a host
// program once found. Batch files are interpreted by batch_files.cpp; the
// host process is pc/dos_exec.cpp's; the DOS view of the files is
// pc/dos_filesystem.cpp's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace command {

struct FoundProgram {
    std::string dos_path;  // full DOS path, in the host's case
    bool batch = false;    // ends in .BAT: interpreted, not started
};

// In each directory in turn, the current one (or the one the name itself
// gives, for a name with a drive or a directory, which is then the only
// place looked at) and then each directory of PATH in order: the name as
// given, then with .COM, .EXE and .BAT appended. Names match ignoring case.
// A file that is not a batch file counts only when the host may execute it:
// a data file of the same name is not a program. None: nothing found.
std::optional<FoundProgram> find_program(std::string_view name);

// Starts a found host program with the words of `arguments` (quotes
// removed) as its argv and waits. Returns its exit status; a program that
// cannot be started is reported ("Cannot execute") and gives none, since it
// left no status of its own for ERRORLEVEL.
std::optional<int> start_host_program(const FoundProgram& program, std::string_view name_as_typed,
                                      std::string_view arguments);

// The same program in this process's place (pc::dos_exec_in_place), with
// `just_before` run first. Returns only when it could not be started: after
// the report, with the status a program that was not started leaves.
int replace_with_host_program(const FoundProgram& program, std::string_view name_as_typed,
                              std::string_view arguments, void (*just_before)());

}  // namespace command

// What a started program receives as argv[1..]. This system's own programs
// (the launcher, the menu program, the converter, the command processor)
// read their arguments through the DOS view and get them as given. Any other
// program is a host program, which knows nothing of drive letters: an
// argument that is an absolute DOS path on a mapped drive reaches it as the
// host path it names, so `touch C:\tmp\made` makes /tmp/made and not a file
// called "C:\tmp\made" in the current directory. Every other argument
// reaches it as typed.
//
// Starting the program is dos_exec.cpp's; resolving DOS paths (drives,
// case-insensitive names) is dos_filesystem.cpp's.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// True when the host file is one of this system's own programs, known by its
// file name: dkv, dormek.ovl, convdat or command.com.
bool is_own_program(std::string_view host_program);

// What a host program receives for one argument: for "X:\..." or "X:/..."
// on a mapped drive X (either letter case), the host path it names, each
// part matched ignoring case while the parts before it exist and kept as
// typed from the first one that does not; anything else as typed.
std::string host_argument(std::string_view argument);

// argv[1..] for the program at host_program: the arguments unchanged for
// our own programs, each through host_argument for any other.
std::vector<std::string> program_arguments(std::string_view host_program, std::span<const std::string> arguments);

}  // namespace pc

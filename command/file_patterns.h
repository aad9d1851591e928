// File names with DOS's wildcards, `*` and `?`, matched against the DOS view
// of one directory: what FOR's set and IF EXIST expand. Resolving the
// directory is pc/dos_filesystem.cpp's; the commands that use the matches
// are batch_commands.cpp's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace command {

// True when the name holds `*` or `?`.
bool has_wildcards(std::string_view name);

// The files a pattern names (quotes already removed). Only its last part may
// hold wildcards, as in DOS; the part before it (a drive, a directory, both
// or nothing for the current directory) is kept as typed in front of each
// name found, which is in the host's case. Sorted by name, so a set runs in
// the same order on every host; empty when nothing matches or the directory
// cannot be read.
std::vector<std::string> matching_files(std::string_view pattern);

}  // namespace command

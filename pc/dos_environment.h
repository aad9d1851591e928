// The environment as DOS programs see it. It is the host process's own
// environment, so host programs started by ours inherit it unchanged; the one
// variable whose form differs is PATH, which the host keeps as ':'-separated
// host directories and DOS programs see as a ';'-separated list of DOS paths
// (/usr/bin:/bin reads as C:\usr\bin;C:\bin). The conversion happens here, at
// the boundary, in both directions; the paths themselves are
// dos_filesystem.cpp's.
//
// Unlike DOS's environment segment, the host environment has no fixed size,
// so nothing here runs out of room.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The value of a variable, none when it is not set. PATH (in any case, as
// DOS's SET would have stored it upper-cased) comes back in DOS form.
std::optional<std::string> dos_getenv(std::string_view name);

// Sets a variable; an empty value removes it, as SET NAME= does. PATH is
// stored in host form. Returns 0, or -1 for a name that is empty or holds '='
// or a NUL.
int dos_setenv(std::string_view name, std::string_view value);

// PATH lists between the two forms. Host to DOS: each absolute directory on
// the drive that holds it, a relative one with '\' separators, an empty entry
// (the host's way of naming the current directory) as "."; entries no drive
// holds, or that contain ';', are left out because DOS could not use them.
// DOS to host: empty entries are skipped as DOS skips them; absolute and
// drive-relative entries are resolved as DOS paths, names matched ignoring
// case; relative ones keep their names with '/' separators; entries on an
// invalid drive, or whose host form contains ':', are left out.
std::string path_list_to_dos(std::string_view host_list);
std::string path_list_to_host(std::string_view dos_list);

}  // namespace pc

// What the file commands (COPY, DEL and ERASE, REN, MD, RD) share: their
// words and switches, the files a name stands for, DOS's messages for a
// drive that cannot be read, the Yes/No questions they ask, and DOS's rule
// for a name made from another through a wildcard pattern. The commands
// themselves are file_commands.cpp's and copy_command.cpp's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_filesystem.h"

namespace command {

// A command's words: names (quotes removed) and switches. A switch is a
// word that starts with '/' as typed (a quoted "/A" is a name); "/V/Y" is
// two. Switches are kept in capitals without their '/': "P", "-Y".
struct CommandWords {
    std::vector<std::string> names;
    std::vector<std::string> switches;
};
CommandWords split_command_words(std::string_view rest);
// The switches of a word that starts with '/': "/a/-y" gives "A", "-Y".
std::vector<std::string> switches_of(std::string_view word);

// The message, on standard error, and the failed status.
int report_failure(std::string_view message);

// DOS's message when a drive cannot be read ("Invalid drive", "Not ready
// reading drive X", "General failure reading drive X", ...); none when it
// can. The PC layer answers "Fail" to the critical error itself, so what
// is left is the message DOS shows after that answer.
std::optional<std::string> drive_problem(pc::PathStatus status, int drive);
// The same for the drive a path names.
std::optional<std::string> drive_problem(const pc::ResolvedPath& path);

// One file a name stands for.
struct FoundFile {
    std::string shown;       // the name's directory part as typed, then the DOS name: "SUB\A.TXT"
    std::string host;        // the host path
    std::string host_name;   // the host's spelling of the last part
    bool read_only = false;  // is_read_only
};
struct FileSearch {
    pc::PathStatus status = pc::PathStatus::Ok;  // of the name's directory
    std::vector<FoundFile> files;
};
// The files a name stands for: with wildcards every matching file of the
// directory, in its order; without, the one file the DOS view resolves it
// to. Directories and hidden files are never among them.
FileSearch find_files(std::string_view name);


// True when both host paths name one file (the same inode).
bool same_file(const std::string& a, const std::string& b);

// The host directory a host path is in ("/" for one at the root).
std::string host_directory_of(const std::string& host);

// The name with "\*.*" after it: what a directory named stands for in COPY
// and DEL.
std::string all_files_in(std::string_view directory);

// The name a wildcard pattern makes of an existing one, as DOS's REN and
// COPY make it: the name and its extension (after the last '.') are done
// apart; in each, a '?' keeps the old character at that place, a '*' keeps
// the rest of the old part, any other character replaces the old one.
std::string wildcard_name(std::string_view pattern, std::string_view name);

// The questions. ask_key shows the question and takes one key: Y or N
// (with all_allowed, also A), in either case; other keys are ignored. The
// key is echoed, then a line end. The end of the input answers No.
enum class Answer { Yes, No, All };
Answer ask_key(std::string_view question, bool all_allowed = false);
// "Are you sure (Y/N)?", answered with a line (a Y or an N and Enter), as
// DOS asks before it deletes a whole directory; asked again until the line
// starts with one of them. The end of the input answers No.
bool ask_are_you_sure();

}  // namespace command

// DEL and ERASE, REN and RENAME, MD and MKDIR, RD and RMDIR; see
// file_commands.h. COPY is copy_command.cpp's. Each handler returns 0, or 1
// when it reported a failure; a question answered No is no failure.
#include "command/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "command/file_command_support.h"
#include "command/file_patterns.h"
#include "command/standard_streams.h"
#include "pc/dos_filesystem.h"

namespace command {
namespace {

constexpr std::string_view kRequiredParameterMissing = "Required parameter missing";

// The first switch that is not one of `allowed` (each without its '/').
std::optional<std::string> unknown_switch(const CommandWords& words, std::initializer_list<std::string_view> allowed) {
    for (const std::string& s : words.switches) {
        bool known = false;
        for (std::string_view a : allowed) known = known || s == a;
        if (!known) return "Invalid switch - /" + s;
    }
    return std::nullopt;
}

// The checks every one of these commands starts with: its switches, at
// least `least` names, and no more than `most`.
std::optional<std::string> argument_problem(const CommandWords& words, std::initializer_list<std::string_view> allowed,
                                            std::size_t least, std::size_t most) {
    if (auto bad = unknown_switch(words, allowed)) return bad;
    if (words.names.size() < least) return std::string(kRequiredParameterMissing);
    if (words.names.size() > most) return "Too many parameters - " + words.names[most];
    return std::nullopt;
}

// Renames without ever replacing a file that is there: the DOS view would
// find the other file by the new name, so DOS's answer is a duplicate.
bool rename_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: link and unlink refuse an existing
    // name as well.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    return ::unlink(from.c_str()) == 0;
}

// "*.*" and "*" both name every file here (a lone "*" matches names with
// and without an extension), so both are asked about.
bool names_every_file(std::string_view pattern) {
    const std::string_view last = pattern.substr(pattern_directory(pattern).size());
    return last == "*.*" || last == "*";
}

}  // namespace

// DEL [drive:][path]name [/P]. A directory named means all its files. DOS
// leaves hidden files alone and refuses read-only ones; here a hidden file
// is one whose host name starts with '.', and read-only one this user may
// not write. One "Access denied" tells that some files stayed (chosen: DOS
// did not name each of them).
int del_command(Processor&, const CommandCall& call) {
    const CommandWords words = split_command_words(call.rest);
    if (auto problem = argument_problem(words, {"P"}, 1, 1)) return report_failure(*problem);
    const bool ask_each = !words.switches.empty();
    const std::string& name = words.names.front();
    if (auto problem = drive_problem(pc::resolve_dos_path(name))) return report_failure(*problem);
    const std::string pattern = !has_wildcards(name) && names_directory(name) ? all_files_in(name) : name;
    // The directory itself missing is DOS's "Path not found", told before
    // any question about its files.
    const std::string_view directory = pattern_directory(pattern);
    if (!directory.empty() && !names_directory(std::string(directory) + ".")) return report_failure("Path not found");
    if (names_every_file(pattern) && !ask_each) {
        write_output("All files in directory will be deleted!\n");
        if (!ask_are_you_sure()) return kStatusOk;
    }
    const FileSearch search = find_files(pattern);
    if (search.files.empty()) return report_failure("File not found");
    bool denied = false;
    for (const FoundFile& file : search.files) {
        if (ask_each) {
            const std::string question = dos_name(pc::resolve_dos_path(file.shown).dos) + ",    Delete (Y/N)?";
            if (ask_key(question) != Answer::Yes) continue;
        }
        if (file.read_only || ::unlink(file.host.c_str()) != 0) denied = true;
    }
    return denied ? report_failure("Access denied") : kStatusOk;
}

// REN [drive:][path]old new. The new name is a name only (DOS's "Invalid
// parameter" for one with a drive or a directory); with wildcards it is
// made from each old name by wildcard_name, which keeps the host's spelling
// of what the pattern does not change. A file renamed only in its case is
// renamed: the host keeps the case DOS would not.
int ren_command(Processor&, const CommandCall& call) {
    const CommandWords words = split_command_words(call.rest);
    if (auto problem = argument_problem(words, {}, 2, 2)) return report_failure(*problem);
    const std::string& old_name = words.names[0];
    const std::string& new_name = words.names[1];
    if (new_name.find_first_of("\\/:") != std::string::npos) return report_failure("Invalid parameter");
    if (auto problem = drive_problem(pc::resolve_dos_path(old_name))) return report_failure(*problem);
    const FileSearch search = find_files(old_name);
    constexpr std::string_view kDuplicate = "Duplicate file name or file not found";
    if (search.files.empty()) return report_failure(kDuplicate);
    const std::string directory(pattern_directory(old_name));
    bool failed = false;
    for (const FoundFile& file : search.files) {
        const std::string made = has_wildcards(new_name) ? wildcard_name(new_name, file.host_name) : new_name;
        const pc::ResolvedPath there = pc::resolve_dos_path(directory + made);
        if (made.empty() || has_wildcards(made) || there.status != pc::PathStatus::Ok) {
            failed = true;
            continue;
        }
        const std::string target = host_directory_of(file.host) + "/" + made;
        if (there.found && same_file(there.host, file.host)) {
            if (made != file.host_name && std::rename(file.host.c_str(), target.c_str()) != 0) failed = true;
            continue;
        }
        if (there.found || !rename_without_replacing(file.host, target)) failed = true;
    }
    return failed ? report_failure(kDuplicate) : kStatusOk;
}

// MD [drive:]path: one directory, its parent there already, as DOS makes
// them; the name as typed.
int md_command(Processor&, const CommandCall& call) {
    const CommandWords words = split_command_words(call.rest);
    if (auto problem = argument_problem(words, {}, 1, 1)) return report_failure(*problem);
    const std::string& name = words.names.front();
    const pc::ResolvedPath resolved = pc::resolve_dos_path(name);
    if (auto problem = drive_problem(resolved)) return report_failure(*problem);
    if (resolved.status != pc::PathStatus::Ok || resolved.found || has_wildcards(name) || is_dos_device(name) ||
        ::mkdir(resolved.host.c_str(), 0777) != 0)
        return report_failure("Unable to create directory");
    return kStatusOk;
}

// RD [drive:]path: an empty directory, never the current one of its drive.
// A hidden entry keeps a directory from being empty, as in DOS; a symbolic
// link to a directory is not one, and is left.
int rd_command(Processor&, const CommandCall& call) {
    const CommandWords words = split_command_words(call.rest);
    if (auto problem = argument_problem(words, {}, 1, 1)) return report_failure(*problem);
    const std::string& name = words.names.front();
    const pc::ResolvedPath resolved = pc::resolve_dos_path(name);
    if (auto problem = drive_problem(resolved)) return report_failure(*problem);
    constexpr std::string_view kCannotRemove = "Invalid path, not directory,\nor directory not empty";
    struct stat st {};
    if (resolved.status != pc::PathStatus::Ok || !resolved.found || ::lstat(resolved.host.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return report_failure(kCannotRemove);
    const pc::ResolvedPath current =
        pc::resolve_dos_path(std::string(1, static_cast<char>('A' + resolved.drive)) + ":.");
    if (same_file(current.host, resolved.host)) return report_failure("Attempt to remove current directory - " + name);
    if (::rmdir(resolved.host.c_str()) != 0) return report_failure(kCannotRemove);
    return kStatusOk;
}

}  // namespace command

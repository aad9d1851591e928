// What the file commands share; see file_command_support.h.
#include "command/file_command_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "command/command_processor.h"
#include "command/console_input.h"
#include "command/dos_text.h"
#include "command/file_patterns.h"
#include "command/standard_streams.h"
#include "pc/dos_exec.h"
#include "pc/int24_critical.h"

namespace command {
namespace {

std::string_view last_part(std::string_view path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string host_child(const std::string& directory, std::string_view name) {
    return directory.ends_with('/') ? directory + std::string(name) : directory + "/" + std::string(name);
}

// One part of wildcard_name: the name before the last '.', or the extension.
std::string apply_part(std::string_view pattern, std::string_view old) {
    std::string made;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '*') {
            if (i < old.size()) made += old.substr(i);
            break;
        }
        if (pattern[i] != '?')
            made += pattern[i];
        else if (i < old.size())
            made += old[i];
    }
    return made;
}

}  // namespace

std::vector<std::string> switches_of(std::string_view word) {
    std::vector<std::string> found;
    while (!word.empty() && word.front() == '/') {
        word.remove_prefix(1);
        const std::size_t next = word.find('/');
        std::string one(word.substr(0, next));
        for (char& c : one) c = ascii_upper(c);
        found.push_back(std::move(one));
        word = next == std::string_view::npos ? std::string_view() : word.substr(next);
    }
    return found;
}

CommandWords split_command_words(std::string_view rest) {
    CommandWords words;
    for (const std::string& word : pc::command_tail_words(rest)) {
        if (word.front() == '/') {
            for (std::string& s : switches_of(word)) words.switches.push_back(std::move(s));
        } else {
            words.names.push_back(pc::unquoted(word));
        }
    }
    return words;
}

int report_failure(std::string_view message) {
    write_error(std::string(message) + "\n");
    return kStatusFailed;
}

namespace {

// DOS's words for the critical errors a host drive raises (pc/int24_critical.h).
struct CriticalMessage {
    std::uint8_t code;
    std::string_view text;
};
constexpr std::array kCriticalMessages = {
    CriticalMessage{pc::critical_error::kUnknownUnit, "Invalid unit"},
    CriticalMessage{pc::critical_error::kDriveNotReady, "Not ready"},
    CriticalMessage{pc::critical_error::kUnknownMedia, "Invalid media type"},
    CriticalMessage{pc::critical_error::kReadFault, "Read fault error"},
    CriticalMessage{pc::critical_error::kGeneralFailure, "General failure"},
};

}  // namespace

std::optional<std::string> drive_problem(pc::PathStatus status, int drive) {
    if (status == pc::PathStatus::InvalidDrive) return "Invalid drive";
    std::optional<std::uint8_t> code = pc::drive_critical_error(drive);
    if (!code && status == pc::PathStatus::NotReady) code = pc::critical_error::kDriveNotReady;
    if (!code) return std::nullopt;
    std::string_view text = "General failure";
    for (const CriticalMessage& m : kCriticalMessages)
        if (m.code == *code) text = m.text;
    return std::string(text) + " reading drive " + static_cast<char>('A' + drive);
}

std::optional<std::string> drive_problem(const pc::ResolvedPath& path) {
    return drive_problem(path.status, path.drive);
}

FileSearch find_files(std::string_view name) {
    FileSearch search;
    const std::string_view directory = pattern_directory(name);
    if (has_wildcards(name)) {
        const DirectoryListing listing = list_directory(name);
        search.status = listing.status;
        for (const DirectoryEntry& e : listing.entries) {
            if (e.directory || e.hidden) continue;
            const std::string host = host_child(listing.host_directory, e.host_name);
            search.files.push_back(FoundFile{std::string(directory) + e.name, host, e.host_name, e.read_only});
        }
        return search;
    }
    const pc::ResolvedPath resolved = pc::resolve_dos_path(name);
    search.status = resolved.status;
    struct stat st {};
    if (resolved.status != pc::PathStatus::Ok || !resolved.found || ::stat(resolved.host.c_str(), &st) != 0 ||
        S_ISDIR(st.st_mode))
        return search;
    const std::string_view host_name = last_part(resolved.host);
    if (host_name.empty() || host_name.front() == '.') return search;
    search.files.push_back(FoundFile{std::string(directory) + dos_name(host_name), resolved.host,
                                     std::string(host_name), is_read_only(resolved.host)});
    return search;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string host_directory_of(const std::string& host) {
    const std::size_t cut = host.find_last_of('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : host.substr(0, cut);
}

std::string all_files_in(std::string_view directory) {
    std::string pattern(directory);
    if (!pattern.ends_with('\\') && !pattern.ends_with('/') && !pattern.ends_with(':')) pattern += '\\';
    return pattern + "*.*";
}

std::string wildcard_name(std::string_view pattern, std::string_view name) {
    const std::size_t pattern_dot = pattern.find_last_of('.');
    const std::size_t name_dot = name.find_last_of('.');
    const std::string_view old_base = name.substr(0, name_dot);
    const std::string_view old_extension =
        name_dot == std::string_view::npos ? std::string_view() : name.substr(name_dot + 1);
    std::string made = apply_part(pattern.substr(0, pattern_dot), old_base);
    if (pattern_dot == std::string_view::npos) return made;
    const std::string extension = apply_part(pattern.substr(pattern_dot + 1), old_extension);
    return extension.empty() ? made : made + "." + extension;
}

Answer ask_key(std::string_view question, bool all_allowed) {
    write_output(question);
    while (true) {
        const std::optional<char> key = read_key(STDIN_FILENO);
        if (!key) {
            write_output("\n");
            return Answer::No;
        }
        const char c = ascii_upper(*key);
        if (c != 'Y' && c != 'N' && (c != 'A' || !all_allowed)) continue;
        write_output(std::string(1, *key) + "\n");
        return c == 'Y' ? Answer::Yes : c == 'N' ? Answer::No : Answer::All;
    }
}

bool ask_are_you_sure() {
    while (true) {
        write_output("Are you sure (Y/N)?");
        std::string line;
        const LineRead r = read_console_line(STDIN_FILENO, line, true);
        if (r == LineRead::EndOfInput || r == LineRead::Interrupted) {
            write_output("\n");
            return false;
        }
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const char c = ascii_upper(line[first]);
        if (c == 'Y' || c == 'N') return c == 'Y';
    }
}

}  // namespace command

// Wildcard names against the DOS view of a directory; see file_patterns.h.
//
// The host's names are long, so a pattern is matched against the whole name
// rather than DOS's padded eight-and-three fields: `*` stands for any run of
// characters (none included), `?` for exactly one, letters match in either
// case. Two of DOS's field rules are kept because batch files lean on them:
// a pattern ending in ".*" also matches names without an extension ("*.*"
// is every file, "README.*" finds README), and a pattern ending in a bare
// "." matches only names without one ("*." is the files with no extension).
#include "command/file_patterns.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "pc/dos_filesystem.h"

namespace command {
namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The classic two-pointer match with one step back to the last `*`: linear
// in practice, and no recursion for a pattern of many stars to exhaust.
bool glob_match(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ascii_upper(pattern[p]) == ascii_upper(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool name_matches(std::string_view pattern, std::string_view name) {
    const bool has_extension = name.find('.') != std::string_view::npos;
    if (pattern.ends_with(".*") && !has_extension) return glob_match(pattern.substr(0, pattern.size() - 2), name);
    if (pattern.ends_with('.') && !pattern.ends_with("..")) return !has_extension && glob_match(pattern.substr(0, pattern.size() - 1), name);
    return glob_match(pattern, name);
}

// What DOS would list: files, not directories. A host name starting with
// "." is hidden, as DOS's find skips hidden files; one holding a backslash
// cannot be named from DOS at all.
bool listed(const std::string& directory, const std::string& name) {
    if (name.empty() || name.front() == '.' || name.find('\\') != std::string::npos) return false;
    struct stat st {};
    return ::stat((directory + "/" + name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

std::vector<std::string> matching_files(std::string_view pattern) {
    const std::size_t cut = pattern.find_last_of("\\/:");
    const std::string_view directory = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
    const std::string_view name_pattern = pattern.substr(directory.size());
    std::vector<std::string> found;
    if (name_pattern.empty() || has_wildcards(directory)) return found;
    const pc::ResolvedPath dir = pc::resolve_dos_path(std::string(directory) + ".");
    if (dir.status != pc::PathStatus::Ok || !dir.found) return found;
    DIR* d = ::opendir(dir.host.c_str());
    if (d == nullptr) return found;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name_matches(name_pattern, name) && listed(dir.host, name)) found.push_back(name);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    for (std::string& name : found) name.insert(0, directory);
    return found;
}

}  // namespace command

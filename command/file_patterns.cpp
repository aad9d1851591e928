// Wildcard names and directory listings over the DOS view; see
// file_patterns.h.
//
// The host's names are long, so a pattern is matched against the whole name
// rather than DOS's padded eight-and-three fields: `*` stands for any run of
// characters (none included), `?` for exactly one, letters match in either
// case. Two of DOS's field rules are kept because batch files lean on them:
// a pattern ending in ".*" also matches names without an extension ("*.*"
// is every file, "README.*" finds README), and a pattern ending in a bare
// "." matches only names without one ("*." is the files with no extension).
#include "command/file_patterns.h"
#include "command/dos_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/dos_filesystem.h"

namespace command {
namespace {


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

// The host names DOS can spell: '\\' would split the name in two.
bool listable(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('\\') == std::string_view::npos;
}

struct Ordered {
    DirectoryEntry entry;
    std::int64_t born_sec = 0;
    std::int64_t born_nsec = 0;
    std::uint64_t inode = 0;
};

// Birth time where the file system keeps one; 0 where it does not, which
// leaves the inode number (allocated in creation order on the usual file
// systems) to order the entries.
Ordered describe(int directory_fd, const std::string& name) {
    Ordered o;
    o.entry.host_name = name;
    o.entry.name = dos_name(name);
    o.entry.hidden = name.front() == '.';
    struct statx sx {};
    if (::statx(directory_fd, name.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return o;
    o.entry.directory = S_ISDIR(sx.stx_mode);
    o.entry.size = o.entry.directory ? 0 : sx.stx_size;
    o.entry.modified = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
    o.entry.read_only = (sx.stx_mode & 0222) == 0 ||
                        (::faccessat(directory_fd, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES);
    if ((sx.stx_mask & STATX_BTIME) != 0) {
        o.born_sec = sx.stx_btime.tv_sec;
        o.born_nsec = sx.stx_btime.tv_nsec;
    }
    o.inode = sx.stx_ino;
    return o;
}

}  // namespace

bool is_read_only(const std::string& host_path) {
    struct stat st {};
    if (::stat(host_path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return true;
    return ::faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool name_matches(std::string_view pattern, std::string_view name) {
    const bool has_extension = name.find('.') != std::string_view::npos;
    if (pattern.ends_with(".*") && !has_extension) return glob_match(pattern.substr(0, pattern.size() - 2), name);
    if (pattern.ends_with('.') && !pattern.ends_with("..")) return !has_extension && glob_match(pattern.substr(0, pattern.size() - 1), name);
    return glob_match(pattern, name);
}

std::string dos_name(std::string_view host_name) {
    std::string name(host_name);
    for (char& c : name) c = ascii_upper(c);
    return name;
}

bool names_directory(std::string_view name) {
    const pc::ResolvedPath resolved = pc::resolve_dos_path(name);
    struct stat st {};
    return resolved.status == pc::PathStatus::Ok && resolved.found && ::stat(resolved.host.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode);
}

std::string_view pattern_directory(std::string_view pattern) {
    const std::size_t cut = pattern.find_last_of("\\/:");
    return cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
}

DirectoryListing list_directory(std::string_view pattern) {
    DirectoryListing listing;
    const std::string_view directory = pattern_directory(pattern);
    const std::string_view name_pattern = pattern.substr(directory.size());
    if (name_pattern.empty() || has_wildcards(directory)) return listing;
    const pc::ResolvedPath dir = pc::resolve_dos_path(std::string(directory) + ".");
    listing.status = dir.status;
    if (dir.status != pc::PathStatus::Ok) return listing;
    listing.status = pc::PathStatus::BadPath;
    if (!dir.found) return listing;
    const int fd = ::open(dir.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return listing;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
        ::close(fd);
        return listing;
    }
    std::vector<Ordered> found;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (listable(name) && name_matches(name_pattern, name)) found.push_back(describe(fd, name));
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(), [](const Ordered& a, const Ordered& b) {
        if (a.born_sec != b.born_sec) return a.born_sec < b.born_sec;
        if (a.born_nsec != b.born_nsec) return a.born_nsec < b.born_nsec;
        if (a.inode != b.inode) return a.inode < b.inode;
        return a.entry.host_name < b.entry.host_name;
    });
    listing.status = pc::PathStatus::Ok;
    listing.dos_directory = dir.dos;
    listing.host_directory = dir.host;
    listing.entries.reserve(found.size());
    for (Ordered& o : found) listing.entries.push_back(std::move(o.entry));
    return listing;
}

std::vector<DirectoryEntry> dot_entries(const DirectoryListing& listing) {
    std::vector<DirectoryEntry> entries;
    // "D:\" is a root: nothing of the drive lies above it.
    if (listing.status != pc::PathStatus::Ok || listing.dos_directory.size() <= 3) return entries;
    const int fd = ::open(listing.host_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return entries;
    for (const char* name : {".", ".."}) {
        DirectoryEntry e = describe(fd, name).entry;
        e.hidden = false;
        entries.push_back(std::move(e));
    }
    ::close(fd);
    return entries;
}

std::vector<std::string> matching_files(std::string_view pattern) {
    std::vector<std::string> found;
    const std::string_view directory = pattern_directory(pattern);
    for (const DirectoryEntry& e : list_directory(pattern).entries)
        if (!e.directory && !e.hidden) found.push_back(std::string(directory) + e.name);
    return found;
}

}  // namespace command

// File names with DOS's wildcards, `*` and `?`, and the listing of one
// directory as DOS shows it: what DIR, COPY, DEL, REN, FOR's set and IF
// EXIST read. Resolving the directory is pc/dos_filesystem.cpp's; the
// commands that use the entries are theirs.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos_filesystem.h"

namespace command {

// True when the name holds `*` or `?`.
bool has_wildcards(std::string_view name);

// Whether a host name matches a pattern's last part (no directory in it);
// see file_patterns.cpp for the rules.
bool name_matches(std::string_view pattern, std::string_view name);

// DOS's read-only attribute of a host file: nobody may write it (which
// even root heeds here, as DOS heeds the attribute), or this user may not.
bool is_read_only(const std::string& host_path);

// A host name as DOS shows it: in capitals (the ASCII letters; other bytes
// as they are). The DOS view finds a file by this name too, since it matches
// names ignoring case.
std::string dos_name(std::string_view host_name);

// One entry of a directory, as DOS lists it.
struct DirectoryEntry {
    std::string name;       // as DOS shows it (dos_name)
    std::string host_name;  // the host's own
    bool directory = false;
    bool hidden = false;     // a host name starting with ".", which host tools hide too
    bool read_only = false;  // is_read_only
    std::uint64_t size = 0;  // 0 for a directory
    std::time_t modified = 0;
};

struct DirectoryListing {
    // Ok when the directory was read; else why not (an invalid drive, a
    // drive not ready, a path that is no directory: BadPath).
    pc::PathStatus status = pc::PathStatus::BadPath;
    std::string dos_directory;   // the directory in full, DOS form: "C:\home\ann"
    std::string host_directory;  // the host directory read
    // The directory's order: the order the entries were made in (birth
    // time, then inode number where the file system keeps none), as a DOS
    // directory lists its files in the order they were written into it.
    // Every host entry but "." and ".." and names DOS cannot spell
    // (holding '\'); hidden ones are flagged, not dropped.
    std::vector<DirectoryEntry> entries;
};

// True when the DOS name resolves to an existing directory.
bool names_directory(std::string_view name);

// The directory part of a pattern, as typed: everything up to its last
// '\', '/' or ':' (empty for the current directory).
std::string_view pattern_directory(std::string_view pattern);

// The entries of the directory a pattern names whose names match the
// pattern's last part ("*.*" for all of them). Only the last part may hold
// wildcards, as in DOS: a wildcard before it reads nothing (BadPath).
DirectoryListing list_directory(std::string_view pattern);

// The "." and ".." entries of a listed directory, which DOS keeps first in
// every directory but a drive's root (none there), as directories that are
// not hidden, with the times and access of the directory itself and of its
// parent. Empty too when the listing was not read.
std::vector<DirectoryEntry> dot_entries(const DirectoryListing& listing);

// The files a pattern names (quotes already removed): the listing's files
// that are neither directories nor hidden, in the listing's order, each
// with the pattern's directory part as typed in front of its DOS name
// ("SUB\REPORT.TXT"). Empty when nothing matches or the directory cannot be
// read.
std::vector<std::string> matching_files(std::string_view pattern);

}  // namespace command

// The host files of the dormek command: which file DAT is when none is
// named, reading a file whole, and writing one whole through
// pc/host_files.h (a temporary file beside it, flushed, synced and renamed
// over it; a new file readable by its owner only, since menu files and
// their text hold passwords; an old one's mode and owner kept). Paths are
// host paths, as the user typed them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "menu/data/menu_store.h"
#include "pc/host_files.h"

// DORMEK.DAT in the current directory: an existing file of that name in any
// case (the exact name first, as the DOS view matches names), else the name
// a new file gets, "DORMEK.DAT".
std::string default_menu_file_path();

// The most a file read whole may hold. A menu file is at most 855 kB and its
// text a few megabytes; anything larger is not one.
inline constexpr std::size_t kMaxReadBytes = 16u << 20;

// What reading a file whole found.
enum class ReadResult { Read, Missing, Failed };

// Reads the regular file at `path` into `bytes`. Missing when there is
// nothing there; Failed with `error` saying why ("it is a directory, not a
// file", "Permission denied", ...) otherwise. Only regular files are read:
// a named pipe would wait for ever.
ReadResult read_host_file(const std::string& path, std::string& bytes, std::string& error);
// A stream read to its end, at most kMaxReadBytes; false with `error` set.
bool read_stream(std::FILE* stream, std::string& bytes, std::string& error);

// What writing a menu file found.
enum class MenuWrite { Written, Failed, Changed };

// Puts `bytes` in place of the menu file at `path` through the menu file
// store (menu/data/menu_store.h): under its lock, so that no menu program's
// change goes in between, and whole or not at all. With `expected`, a file
// that no longer holds what it held is Changed and left alone. Failed
// with `error` saying what failed, why, and what became of the old file.
MenuWrite write_menu_file(const std::string& path, std::string_view bytes, ReplacementSteps& steps,
                          std::string& error, const ExpectedFile* expected = nullptr);

// Puts `bytes` in place of the file at `path` (creating it when there is
// none). Returns 0; or -1 with `error` saying what failed, why, and that the
// old file was left as it was (or that none was written).
int write_host_file(const std::string& path, std::string_view bytes, ReplacementSteps& steps, std::string& error);

// The DOS view of the host's files: drive letters, DOS path names and the
// current drive and directories, and the standard library's file I/O through
// that view. INT 21h (int21_dos.cpp) and our programs' C++ code both come
// here; the environment and its PATH are dos_environment.cpp's.
//
// Drives: C: is the host root "/"; another letter X: exists only when the
// environment variable PC_DRIVE_X names a host directory (PC_DRIVE_C may move
// C: elsewhere). A mapped drive whose directory is missing, not a directory or
// unreadable is "not ready", the answer a floppy drive with its door open
// gives; an unmapped letter is an invalid drive. The mapping is read from the
// environment at each use, so a program and its children agree on it.
//
// Names: '\' and '/' both separate path parts. Each part matches a host entry
// of exactly that name, else the first entry (in byte order of the names)
// equal to it ignoring ASCII case; a part that matches nothing is kept as
// typed, so a new file gets the name it was given. "." is skipped and ".."
// goes up, stopping at the drive's root: a DOS path never leaves its drive.
// Paths come back in the host's case ("C:\home\ann\menu"). A host name that
// contains '\' cannot be named from DOS.
//
// The current drive and each drive's current directory live in machine
// memory (dos_data_area.h); after boot the host process's own working
// directory plays no part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace pc {

// DOS error codes, as INT 21h returns them in AX with carry set.
namespace dos_error {
inline constexpr std::uint16_t kInvalidFunction = 0x01;
inline constexpr std::uint16_t kFileNotFound = 0x02;
inline constexpr std::uint16_t kPathNotFound = 0x03;
inline constexpr std::uint16_t kInvalidDrive = 0x0F;
inline constexpr std::uint16_t kDriveNotReady = 0x15;  // the extended error a failed critical error leaves
}  // namespace dos_error

enum class PathStatus : std::uint8_t {
    Ok,
    InvalidDrive,  // no such drive letter, or the letter is not mapped
    NotReady,      // mapped, but its host directory cannot be read
    BadPath,       // empty, or longer than kMaxDosPathLength
};

// Longest DOS path accepted as input, in characters. The host refuses longer
// paths anyway (PATH_MAX); this only keeps a runaway string from being walked.
inline constexpr std::size_t kMaxDosPathLength = 4095;

// Drives, 0 = A .. 25 = Z.
std::optional<std::string> drive_root(int drive);  // the host directory, none when unmapped
PathStatus drive_status(int drive);                 // Ok, InvalidDrive or NotReady
int dos_current_drive();
// Makes a mapped drive current (ready or not, as DOS selects a drive without
// reading it); false, and nothing changes, for an invalid drive.
bool dos_select_drive(int drive);
// The drive's current directory as function 47h gives it: no drive letter, no
// leading backslash, empty at the root.
std::string dos_current_directory(int drive);
// The current drive and directory in full: "C:\home\ann\menu".
std::string dos_getcwd();
// Changes the current directory of the drive the path names (or of the
// current drive); the current drive stays. Returns 0, kPathNotFound (no such
// directory, an invalid drive, or a result longer than the 255 characters a
// directory slot holds) or kDriveNotReady.
std::uint16_t dos_change_directory(std::string_view dos_path);

struct ResolvedPath {
    PathStatus status = PathStatus::BadPath;
    int drive = 0;
    std::string host;    // the host path; with NotReady, composed without looking at the disk
    std::string dos;     // the full DOS path in the host's case: "C:\home\ann\DORMEK.DAT"
    bool found = false;  // every part named an existing host entry
};
// The full DOS path, made as DOS makes it without reading any disk: the
// current drive when none is given, that drive's current directory before a
// relative path, "." and ".." taken out, the case as typed. Empty for an
// empty or too long path or a drive that is not a letter.
std::string full_dos_path(std::string_view dos_path);
// Resolves a DOS path (relative ones against the drive's current directory).
// The path ends at its first NUL.
ResolvedPath resolve_dos_path(std::string_view dos_path);
// The host path, or none with the reason in *status.
std::optional<std::string> dos_to_host_path(std::string_view dos_path, PathStatus* status = nullptr);
// The DOS form of a host path: absolute paths on C: when C: holds them, else
// on the mapped drive with the longest root that does; empty when no drive
// holds the path. A relative host path stays relative, with '\' separators.
std::string host_to_dos_path(std::string_view host_path);

// Who may read and write a file that dos_fopen creates. OwnerOnly (mode 0600)
// is for files that hold secrets, such as the menu file's passwords; a file
// that already exists keeps the permissions it has.
enum class FileAccess : std::uint8_t { Shared, OwnerOnly };

// fopen through the DOS view. Modes as the DOS C library takes them: "r",
// "w", "a", each with an optional "+", and "b" for binary or "t" (the
// default) for text. A text stream, as under DOS, writes "\n" as CR LF,
// reads CR LF as "\n" and ends at a Ctrl-Z byte (1Ah); positions on a text
// stream are exact at the start and the end, where a program seeks, but not
// in the middle of translated lines. Fails with errno ENODEV for an invalid
// drive, EIO for a drive that is not ready, EINVAL for a bad mode or path.
std::FILE* dos_fopen(std::string_view dos_path, const char* mode, FileAccess access = FileAccess::Shared);

// Appends `bytes` to the file the DOS path names, exactly as given (no line
// ends are translated: the caller writes its own CR LF), in one write under
// the file's lock (append_whole, pc/locked_file.h), so that lines of
// programs sharing the file, on this host or another, never interleave. A
// missing file is created with `access` as dos_fopen creates one. 0, or -1
// with errno: ENODEV, EIO and EINVAL for the path as dos_fopen gives them,
// the host's otherwise.
int dos_append_whole(std::string_view dos_path, std::string_view bytes, FileAccess access = FileAccess::Shared);

// True when the path names an existing file (a directory is not a file).
bool dos_file_exists(std::string_view dos_path);

// The standard search for a file: the name in the current directory (or
// where its own drive and directory say), then, for a bare name only, in each
// directory of PATH in order. Returns the full DOS path of the first file
// found, empty when there is none.
std::string dos_search(std::string_view name);

// The directories the standard search looks in for a name: "" (where the
// name points) first, then every PATH entry with a separator appended; only
// "" for a name with a drive or directory of its own.
std::vector<std::string> dos_search_directories(std::string_view name);

// Boot state: C: current, and its current directory the host's working
// directory in DOS form (or, when PC_DRIVE_C moves C: away from it, the drive
// that holds it); every other drive at its root. A working directory longer
// than a directory slot leaves its drive at the root.
void reset_dos_filesystem();

}  // namespace pc

// The menu file store: the one way every program reads and changes
// DORMEK.DAT (the menu program through menu_file.h, convdat, dormek). It
// opens, locks, reads and commits; it draws nothing and says nothing: each
// caller turns what it reports into its own words (the menu program into
// its boxes, the host tools into lines on standard error).
//
// A change names what it was made from (the header and the records as they
// were read) and what it makes of them. Its commit runs under the file's
// exclusive lock (pc/locked_file.h): the file is read again, and a change
// made from a copy that someone else has changed since is refused whole
// (Conflict), except in the header, whose fields are merged when the two
// changes touched different ones (a configuration save beside a new
// sub-menu of another terminal). What passes becomes the new file in one
// commit: old or new, never a mixture.
//
// Paths are host paths; menu numbers are record indexes; offsets bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu/data/menu_file_format.h"
#include "pc/host_files.h"
#include "pc/locked_file.h"

// The byte offset of menu n.
constexpr std::int64_t menu_record_offset(std::int64_t n) {
    return static_cast<std::int64_t>(sizeof(MenuFileHeader)) + n * static_cast<std::int64_t>(sizeof(MenuRecord));
}

// The most a menu file read whole may hold: 255 records are 855 kB, and a
// file far beyond that is not one.
inline constexpr std::size_t kMaxMenuFileBytes = 4u << 20;

enum class StoreStatus {
    Ok,
    Missing,      // no file at the path
    Unopenable,   // it cannot be opened as the step needs (error: read-only, a directory, a drive gone)
    Short,        // the header or the record asked for is not whole in the file
    Busy,         // another writer held the lock for the whole wait
    Conflict,     // someone else changed what the change was made from; nothing written
    WriteFailed,  // a step of the commit failed (step, error); the file is as it was, unless in_place
};

struct StoreOutcome {
    StoreStatus status = StoreStatus::Ok;
    int error = 0;                                 // errno of Unopenable and WriteFailed
    pc::CommitStep step = pc::CommitStep::None;    // the step of WriteFailed
    bool in_place = false;                         // the commit wrote in place
    pc::FileIdentity identity;                     // the file after a read or a commit
    // A commit's: the file as it was under the lock before the commit, so
    // that a caller can tell whether anyone else wrote it since it last
    // looked.
    pc::FileIdentity previous;

    bool ok() const { return status == StoreStatus::Ok; }
};

// A whole-file read: the file's bytes as they are, with its identity.
StoreOutcome read_menu_file_image(const std::string& host_path, std::string& bytes);
// The header / record n out of an image; false when the image does not hold
// it whole.
bool image_header(std::string_view bytes, MenuFileHeader& header);
bool image_record(std::string_view bytes, std::int64_t n, MenuRecord& record);

// The header and one record read from one open file, so that the two
// belong to the same state of it (a commit between two opens could pair a
// header with another file's record).
struct HeaderAndRecord {
    MenuFileHeader header{};
    MenuRecord record{};
    bool header_whole = false;  // a file shorter than a header reads the rest as 0
    bool record_whole = false;
};
StoreOutcome read_header_and_record(const std::string& host_path, std::int64_t n, HeaderAndRecord& out);

// One record a change read, or writes, or both.
struct RecordChange {
    std::int16_t number = 0;
    // What it was when it was read, none when the file did not hold it:
    // the commit goes on only while the file still holds exactly this.
    std::optional<MenuRecord> base;
    // What it becomes, none when the change only read it.
    std::optional<MenuRecord> result;
};

struct MenuFileChange {
    // The header it was made from, and what it becomes (none: unchanged).
    // The base counts also for a change of records alone: a record written
    // that was a menu in use then and is not now is a Conflict.
    std::optional<MenuFileHeader> header_base;
    std::optional<MenuFileHeader> header;
    std::vector<RecordChange> records;
};

// Commits `change` to the file at `host_path`: lock, read, check, merge,
// write. `merged_header`, when given, gets the header as the file now holds
// it (ours with what others changed meanwhile). With Conflict, Busy,
// Unopenable, Missing and every failure before the rename, the file is as
// it was. `wait` bounds the wait for the lock.
StoreOutcome commit_menu_file_change(const std::string& host_path, const MenuFileChange& change,
                                     ReplacementSteps& steps, MenuFileHeader* merged_header = nullptr,
                                     std::chrono::milliseconds wait = pc::kLockWait);

// The three-way merge of a header: the fields that `ours` changed against
// `base`, on what the file holds now. False when both changed one field:
// the menu counts even to the same values, since two new sub-menus are two
// menus, not one.
bool merge_header(const MenuFileHeader& base, const MenuFileHeader& ours, const MenuFileHeader& now,
                  MenuFileHeader& merged);

// What a whole replacement was made from, when it must not go over a
// change made meanwhile (dormek edit): the file as it was read, or none.
struct ExpectedFile {
    bool exists = false;
    std::string bytes;
};

// `bytes` become the whole file, made anew when there is none (mode 0600
// less the umask), under the lock when there is one: the converter and an
// import, which replace every menu at once. With `expected`, a file that
// no longer holds what it did is a Conflict, and nothing is written.
StoreOutcome replace_menu_file(const std::string& host_path, std::string_view bytes, ReplacementSteps& steps,
                               const ExpectedFile* expected = nullptr, std::chrono::milliseconds wait = pc::kLockWait);

// The same with the content from a writer (the converter's).
StoreOutcome replace_menu_file_with(const std::string& host_path, const ContentWriter& writer,
                                    ReplacementSteps& steps, const ExpectedFile* expected = nullptr,
                                    std::chrono::milliseconds wait = pc::kLockWait);

// A first file at `host_path`, mode 0600 less the umask, written beside
// and renamed in place, so that a full disk or a kill leaves no file at all
// rather than a part of one. Two first starts at once both write the same
// new file; the later one stays.
StoreOutcome create_menu_file_whole(const std::string& host_path, std::string_view bytes, ReplacementSteps& steps);

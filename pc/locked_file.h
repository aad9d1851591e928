// Host files that several programs change, one at a time, on one host or
// over a network file system: an exclusive POSIX record lock on the whole
// file, a bounded wait for it, the file's identity for telling that it was
// changed or replaced, and the commit of a new content under the lock. The
// menu file store (menu/data/menu_store.h) is the one user for the menu file
// (the menu program, convdat and dormek all go through it); the activity log
// appends its lines here.
//
// Locks are fcntl record locks: open-file-description locks where the
// kernel has them, the classic per-process ones otherwise. NFSv4 and SMB
// servers honour both across machines; flock(2) is not used, since NFS only
// emulates it and a local_lock mount keeps it on one client.
//
// A commit writes the new content to a file beside the old one, syncs it,
// renames it over the old name and syncs the directory: a reader sees the
// old file or the new one, never a mixture, whatever happens meanwhile. A
// writer that waited for the lock while the file was replaced holds a lock
// on a file that has no name any more; lock() therefore checks, once it has
// the lock, that the name still leads to the file it locked, and starts
// again when it does not. Where the directory takes no new file, a commit
// writes the changed ranges in place, each in one pwrite, which is not safe
// against a crash halfway (the caller is told).
//
// Paths are host paths; sizes and offsets bytes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/host_files.h"

namespace pc {

// What tells one state of a file from another without reading it: a
// replacement gives another inode, a write in place another size or
// modification time. stat(2) is all it costs, so it works on network file
// systems where change notification does not.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileIdentity&) const = default;
};
// The identity of what the path leads to (symbolic links followed).
FileIdentity file_identity(const std::string& host_path);

enum class LockMode { Shared, Exclusive };

enum class LockResult {
    Locked,
    Missing,  // nothing at the path
    Busy,     // another program held the lock for the whole wait
    Failed,   // the file cannot be opened as asked (error() says why: a read-only file, a directory...)
};

// How long a writer waits for another one to finish before it gives up. A
// commit takes milliseconds; a wait of seconds means a program hangs with
// the lock, and the user is better told than kept waiting.
inline constexpr std::chrono::milliseconds kLockWait{5000};

// One file opened and locked; the lock and the descriptor go when it goes.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Opens `host_path` (read-only for Shared, read-write for Exclusive) and
    // locks the whole file, waiting at most `wait`. The path's symbolic
    // links are followed: target() is the file itself, which a commit
    // replaces, so that the link goes on naming it.
    LockResult lock(const std::string& host_path, LockMode mode, std::chrono::milliseconds wait = kLockWait);
    // Opens the file as lock() does but takes no lock: a reader whose wait
    // for a writer in place ran out reads all the same.
    LockResult open_unlocked(const std::string& host_path);
    // Gives the lock up and closes the file.
    void release();

    bool locked() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    const std::string& target() const { return target_; }
    // errno of a Failed lock().
    int error() const { return error_; }
    // The identity of the locked file.
    FileIdentity identity() const;
    // The whole file from its start; false with errno set on a read error,
    // or EFBIG when it holds more than `limit` bytes.
    bool read_all(std::string& bytes, std::size_t limit) const;

private:
    int fd_ = -1;
    int error_ = 0;
    std::string target_;
};

// A part of the content that a commit in place writes, in one pwrite.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// What a commit did, or the step at which it failed.
enum class CommitStep {
    None,
    Create,   // no file could be made beside the old one (a full disk, a directory that takes no file)
    Write,    // writing, flushing, syncing or closing the new file, or keeping the old one's owner and mode
    Rename,   // putting it in the old one's place
    InPlace,  // a write or sync in place (the file may now be partly written)
};
struct CommitOutcome {
    CommitStep failed = CommitStep::None;
    int error = 0;
    bool in_place = false;   // written in place (the directory took no new file)
    FileIdentity identity;  // the file as it is after a successful commit
};

// `bytes` become the content of the file that `file` holds locked
// exclusively. A whole new file beside it, given the old one's owner,
// group and mode, synced and renamed over it, the directory synced. Files
// left beside it by a writer that was killed are removed first (under the
// lock nobody else can be writing one). When the directory refuses a new
// file (EACCES, EPERM) but the file itself is open for writing, each
// range of `changed` is written in place in one write, the file cut to the
// new size and synced; `changed` must cover every byte that differs. The
// termination signals (SIGTERM, SIGHUP, SIGINT) wait until the commit is
// over. 0 or -1; `outcome` says which step failed.
int commit_locked_file(LockedFile& file, std::string_view bytes, std::span<const ByteRange> changed,
                       ReplacementSteps& steps, CommitOutcome& outcome);

// The same with the content from a writer (the converter's, record by
// record); in place, what it writes is made in memory first.
int commit_locked_file_with(LockedFile& file, const ContentWriter& writer, ReplacementSteps& steps,
                            CommitOutcome& outcome);

// A new file at `host_path` (none may be there, or the one there is
// replaced), with mode 0600 less the umask: menu files hold passwords.
// Written beside, synced and renamed in place as a commit is. 0 or -1.
int create_file_whole(const std::string& host_path, std::string_view bytes, ReplacementSteps& steps,
                      CommitOutcome& outcome);
int create_file_with(const std::string& host_path, const ContentWriter& writer, ReplacementSteps& steps,
                     CommitOutcome& outcome);

// Removes what a killed writer left beside `target`: names made of the
// target's name, ".new-" and six characters.
void remove_stale_replacements(const std::string& target);

// For writers that take no lock on their target (the command processor's
// COPY): a temporary file that its writer holds a lock on for as long as it
// writes. mark_in_use locks the descriptor (false when it cannot); and
// remove_abandoned removes the files of `directory` named `prefix` and six
// characters that no process holds that lock on and that nobody has
// written for a minute (so a writer between its mkostemp and its lock is
// never taken for a dead one), which is what a writer killed halfway left.
bool mark_in_use(int fd);
void remove_abandoned(const std::string& directory, std::string_view prefix);

// Appends `bytes` to the file (created with `mode` less the umask when it
// is missing) in one write(2) on a descriptor opened with O_APPEND, under an
// exclusive lock of the file so that lines of programs on other machines
// never interleave either. Waits for the lock at most `wait`, then writes
// all the same: a line is worth more than its order. 0 or -1 with errno.
int append_whole(const std::string& host_path, std::string_view bytes, mode_t mode,
                 std::chrono::milliseconds wait = kLockWait);

// Holds SIGTERM, SIGHUP and SIGINT off for its scope: they are acted on
// when it ends.
class TerminationHeld {
public:
    TerminationHeld();
    ~TerminationHeld();
    TerminationHeld(const TerminationHeld&) = delete;
    TerminationHeld& operator=(const TerminationHeld&) = delete;

private:
    sigset_t old_{};
};

}  // namespace pc

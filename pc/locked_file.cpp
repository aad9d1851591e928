// The host calls behind locked_file.h: fcntl record locks, stat(2) for a
// file's identity, the commit through host_files.cpp's whole-file
// replacement or pwrite in place, and sigprocmask for holding the
// termination signals off.
#include "pc/locked_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace pc {
namespace {

// How often a waiting writer tries the lock again. Commits take a few
// milliseconds, so a waiter rarely tries more than once or twice.
constexpr std::chrono::milliseconds kLockRetry{10};

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileIdentity identity_of(const struct stat& st) {
    FileIdentity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified_ns = nanoseconds(st.st_mtim);
    id.changed_ns = nanoseconds(st.st_ctim);
    return id;
}

// One attempt at the lock, without waiting. Open-file-description locks
// first: they belong to this descriptor alone, so closing another
// descriptor of the same file somewhere in the process cannot drop them.
// A kernel without them answers EINVAL, and the classic lock does.
bool try_lock(int fd, LockMode mode, int& error) {
    struct flock fl {};
    fl.l_type = mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;  // the whole file, also as it grows
#ifdef F_OFD_SETLK
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINVAL) {
        error = errno;
        return false;
    }
    fl.l_pid = 0;
#endif
    if (::fcntl(fd, F_SETLK, &fl) == 0) return true;
    error = errno;
    return false;
}

bool held_by_another(int error) { return error == EAGAIN || error == EACCES; }

// Whether `host_path` still leads to the file open on `fd`.
bool still_named(int fd, const std::string& host_path) {
    struct stat open_st {}, named_st {};
    if (::fstat(fd, &open_st) != 0 || ::stat(host_path.c_str(), &named_st) != 0) return false;
    return open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

std::string resolved(const std::string& host_path) {
    char* real = ::realpath(host_path.c_str(), nullptr);
    if (real == nullptr) return host_path;
    std::string path = real;
    std::free(real);
    return path;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The replacement steps in place: every changed range in one write, the
// file cut to its new length, then synced.
bool write_in_place(int fd, std::string_view bytes, std::span<const ByteRange> changed, ReplacementSteps& steps) {
    for (const ByteRange& range : changed) {
        const std::size_t end = std::min(bytes.size(), range.offset + range.size);
        if (range.offset >= end) continue;
        if (!steps.write_at(fd, bytes.data() + range.offset, end - range.offset, static_cast<off_t>(range.offset)))
            return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(bytes.size()) &&
        !steps.truncate(fd, static_cast<off_t>(bytes.size())))
        return false;
    return steps.sync_descriptor(fd);
}

}  // namespace

FileIdentity file_identity(const std::string& host_path) {
    struct stat st {};
    if (::stat(host_path.c_str(), &st) != 0) return FileIdentity{};
    return identity_of(st);
}

LockedFile::~LockedFile() { release(); }

void LockedFile::release() {
    // Closing the descriptor gives the lock up with it.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

LockResult LockedFile::lock(const std::string& host_path, LockMode mode, std::chrono::milliseconds wait) {
    release();
    error_ = 0;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const int flags = (mode == LockMode::Exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    for (;;) {
        target_ = resolved(host_path);
        const int fd = ::open(target_.c_str(), flags);
        if (fd < 0) {
            error_ = errno;
            return errno == ENOENT ? LockResult::Missing : LockResult::Failed;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            ::close(fd);
            return LockResult::Failed;
        }
        int error = 0;
        if (try_lock(fd, mode, error)) {
            // Replaced while we waited: the lock is on a file nobody can see
            // any more. Start again on the one that took its name.
            if (still_named(fd, target_)) {
                fd_ = fd;
                return LockResult::Locked;
            }
            ::close(fd);
            continue;
        }
        ::close(fd);
        if (!held_by_another(error)) {
            // A file system without record locks (some FUSE and old NFS
            // mounts answer ENOLCK) is used without them, as a single
            // writer would; refusing every change there would help no one.
            if (error != ENOLCK && error != EOPNOTSUPP) {
                error_ = error;
                return LockResult::Failed;
            }
            const int again = ::open(target_.c_str(), flags);
            if (again < 0) {
                error_ = errno;
                return LockResult::Failed;
            }
            fd_ = again;
            return LockResult::Locked;
        }
        if (std::chrono::steady_clock::now() >= deadline) return LockResult::Busy;
        std::this_thread::sleep_for(kLockRetry);
    }
}

LockResult LockedFile::open_unlocked(const std::string& host_path) {
    release();
    error_ = 0;
    target_ = resolved(host_path);
    const int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error_ = errno;
        return errno == ENOENT ? LockResult::Missing : LockResult::Failed;
    }
    fd_ = fd;
    return LockResult::Locked;
}

FileIdentity LockedFile::identity() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return FileIdentity{};
    return identity_of(st);
}

bool LockedFile::read_all(std::string& bytes, std::size_t limit) const {
    bytes.clear();
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer, sizeof buffer, at);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return true;
        if (bytes.size() + static_cast<std::size_t>(got) > limit) {
            errno = EFBIG;
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
}

void remove_stale_replacements(const std::string& target) {
    const std::string prefix = name_of(target) + ".new-";
    DIR* dir = ::opendir(directory_of(target).c_str());
    if (dir == nullptr) return;
    const std::string base = directory_of(target) + "/";
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        // mkostemp's six characters after the prefix, nothing else.
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
            ::unlink((base + std::string(name)).c_str());
    }
    ::closedir(dir);
}

bool mark_in_use(int fd) {
    int error = 0;
    return try_lock(fd, LockMode::Exclusive, error);
}

void remove_abandoned(const std::string& directory, std::string_view prefix) {
    constexpr std::int64_t kQuietSeconds = 60;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return;
    const std::string base = directory.ends_with('/') ? directory : directory + "/";
    const std::time_t now = std::time(nullptr);
    while (const struct dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        const std::string path = base + std::string(name);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        int error = 0;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kQuietSeconds &&
            try_lock(fd, LockMode::Exclusive, error))
            ::unlink(path.c_str());
        ::close(fd);  // the lock goes with it
    }
    ::closedir(dir);
}

namespace {

// The commit of either kind of content: `writer` for the new file beside,
// `in_place` for the write in place where the directory takes no new file.
int commit_locked(LockedFile& file, const ContentWriter& writer, const std::function<bool()>& in_place,
                  ReplacementSteps& steps, CommitOutcome& outcome) {
    outcome = CommitOutcome{};
    const TerminationHeld held;
    struct stat st {};
    if (::fstat(file.descriptor(), &st) != 0) {
        outcome.failed = CommitStep::Create;
        outcome.error = errno;
        return -1;
    }
    ReplacementTarget target;
    target.path = file.target();
    target.exists = true;
    target.owner = st.st_uid;
    target.group = st.st_gid;
    target.mode = st.st_mode & 07777;
    remove_stale_replacements(target.path);
    ReplacementFailure failure = ReplacementFailure::None;
    if (replace_file_with(target, writer, steps, &failure) == 0) {
        outcome.identity = file_identity(target.path);
        return 0;
    }
    outcome.error = errno;
    // A directory that takes no new file (a shared directory where only the
    // file was made writable for its users) leaves writing in place.
    if (failure == ReplacementFailure::Create && (outcome.error == EACCES || outcome.error == EPERM)) {
        outcome.in_place = true;
        if (in_place()) {
            outcome.error = 0;
            outcome.identity = file.identity();
            return 0;
        }
        outcome.failed = CommitStep::InPlace;
        outcome.error = errno;
        return -1;
    }
    outcome.failed = failure == ReplacementFailure::Create   ? CommitStep::Create
                     : failure == ReplacementFailure::Rename ? CommitStep::Rename
                                                             : CommitStep::Write;
    return -1;
}

// What a writer writes, in memory, for a commit in place.
bool render(const ContentWriter& writer, std::string& bytes) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* memory = ::open_memstream(&buffer, &size);
    if (memory == nullptr) return false;
    ReplacementSteps plain;
    const bool written = writer(memory, plain);
    std::fclose(memory);
    if (written) bytes.assign(buffer, size);
    std::free(buffer);
    return written;
}

}  // namespace

int commit_locked_file(LockedFile& file, std::string_view bytes, std::span<const ByteRange> changed,
                       ReplacementSteps& steps, CommitOutcome& outcome) {
    return commit_locked(
        file, [bytes](std::FILE* f, ReplacementSteps& s) { return s.write(f, bytes.data(), bytes.size()); },
        [&] { return write_in_place(file.descriptor(), bytes, changed, steps); }, steps, outcome);
}

int commit_locked_file_with(LockedFile& file, const ContentWriter& writer, ReplacementSteps& steps,
                            CommitOutcome& outcome) {
    return commit_locked(
        file, writer,
        [&] {
            std::string bytes;
            if (!render(writer, bytes)) return false;
            const ByteRange whole{0, bytes.size()};
            return write_in_place(file.descriptor(), bytes, std::span<const ByteRange>(&whole, 1), steps);
        },
        steps, outcome);
}

int create_file_with(const std::string& host_path, const ContentWriter& writer, ReplacementSteps& steps,
                     CommitOutcome& outcome) {
    outcome = CommitOutcome{};
    const TerminationHeld held;
    ReplacementTarget target;
    target.path = host_path;  // a new file: mkostemp's mode 0600 stays
    // Something there already that is not a file (a device, a directory)
    // is never renamed over: the name is taken.
    struct stat st {};
    if (::stat(host_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        outcome.failed = CommitStep::Create;
        outcome.error = EEXIST;
        return -1;
    }
    target.path = resolved(host_path);
    ReplacementFailure failure = ReplacementFailure::None;
    if (replace_file_with(target, writer, steps, &failure) == 0) {
        outcome.identity = file_identity(host_path);
        return 0;
    }
    outcome.error = errno;
    outcome.failed = failure == ReplacementFailure::Create   ? CommitStep::Create
                     : failure == ReplacementFailure::Rename ? CommitStep::Rename
                                                             : CommitStep::Write;
    return -1;
}

int create_file_whole(const std::string& host_path, std::string_view bytes, ReplacementSteps& steps,
                      CommitOutcome& outcome) {
    return create_file_with(
        host_path, [bytes](std::FILE* f, ReplacementSteps& s) { return s.write(f, bytes.data(), bytes.size()); },
        steps, outcome);
}

int append_whole(const std::string& host_path, std::string_view bytes, mode_t mode, std::chrono::milliseconds wait) {
    const int fd = ::open(host_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int error = 0;
    while (!try_lock(fd, LockMode::Exclusive, error) && held_by_another(error) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kLockRetry);
    ssize_t put = 0;
    do put = ::write(fd, bytes.data(), bytes.size());
    while (put < 0 && errno == EINTR);
    const int saved = errno;
    ::close(fd);
    if (put == static_cast<ssize_t>(bytes.size())) return 0;
    errno = put < 0 ? saved : ENOSPC;
    return -1;
}

TerminationHeld::TerminationHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    sigaddset(&held, SIGINT);
    ::sigprocmask(SIG_BLOCK, &held, &old_);
}

TerminationHeld::~TerminationHeld() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace pc

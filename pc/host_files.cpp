// The host calls behind host_files.h: stat(2) for what a name is, and
// mkostemp, fsync and rename(2) for replacing a file whole.
#include "pc/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

const char* kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return nullptr;
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISBLK(st.st_mode)) return "a block device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a special file";
}

constexpr mode_t kGroupBits = S_IRWXG;

}  // namespace

const char* non_file_kind(const std::string& host_path) {
    struct stat st {};
    if (::stat(host_path.c_str(), &st) != 0) return nullptr;
    return kind_of(st);
}

const char* non_file_kind(std::FILE* file) {
    const int fd = ::fileno(file);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return nullptr;
    return kind_of(st);
}

int find_replacement_target(const std::string& host_path, ReplacementTarget& target, const char** kind) {
    target = ReplacementTarget{};
    struct stat link {};
    if (::lstat(host_path.c_str(), &link) != 0) {
        if (errno != ENOENT) return -1;
        target.path = host_path;  // a new file, under the name as given
        return 0;
    }
    target.path = host_path;
    if (S_ISLNK(link.st_mode)) {
        // A link that leads nowhere (or round in a circle) is refused rather
        // than replaced by a file: whoever made it meant the file to
        // live elsewhere.
        char* real = ::realpath(host_path.c_str(), nullptr);
        if (real == nullptr) return -1;
        target.path = real;
        std::free(real);
    }
    struct stat st {};
    if (::stat(target.path.c_str(), &st) != 0) return -1;
    if (const char* k = kind_of(st)) {
        *kind = k;
        return -1;
    }
    // Replacing goes by the directory's permissions, not the file's; but a
    // file that we may not write was made so to keep it as it is (as
    // DOS's read-only attribute keeps a file from being opened for writing),
    // so it is not replaced either. The effective ids decide, as they would
    // for opening it.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return -1;
    target.exists = true;
    target.owner = st.st_uid;
    target.group = st.st_gid;
    target.mode = st.st_mode & 07777;
    return 0;
}

std::FILE* ReplacementSteps::create(std::string& pattern) {
    // mkostemp opens with O_EXCL and mode 0600 (less the umask): the name is
    // new, and until the mode is set nobody else can read what is written.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int saved = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        errno = saved;
    }
    return file;
}

bool ReplacementSteps::keep_owner_and_mode(std::FILE* file, const ReplacementTarget& old) {
    if (!old.exists) return true;  // a first file keeps the mode it was created with
    const int fd = ::fileno(file);
    struct stat now {};
    if (fd < 0 || ::fstat(fd, &now) != 0) return false;
    mode_t mode = old.mode;
    if (now.st_uid != old.owner || now.st_gid != old.group) {
        // Only root may give a file to another owner, and only a member may
        // give it a group. A file we could not give back stays ours, which is
        // no wider than before: we could write the old one. A group we could
        // not give it loses the group's permissions, so that the passwords in
        // the file never become readable by a group that could not read them.
        if (::fchown(fd, old.owner, old.group) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.group) != 0)
            mode &= ~kGroupBits;
    }
    if (::fchmod(fd, mode) == 0) return true;
    // Some disks (FAT, mounted with fixed permissions) refuse every change
    // of mode and give each file the same one; the mode is then kept when it
    // is the one the old file had.
    const int saved = errno;
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) == mode) return true;
    errno = saved;
    return false;
}

bool ReplacementSteps::write(std::FILE* file, const void* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

bool ReplacementSteps::flush(std::FILE* file) { return std::fflush(file) == 0 && std::ferror(file) == 0; }

bool ReplacementSteps::sync(std::FILE* file) {
    const int fd = ::fileno(file);
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    return ::fsync(fd) == 0;
}

bool ReplacementSteps::close(std::FILE* file) { return std::fclose(file) == 0; }

bool ReplacementSteps::rename(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    // The new name on the disk as well. Whether this succeeds changes
    // nothing that can be undone: the rename is made, and after a crash the
    // directory holds the old file or the new one, each of them whole.
    const std::size_t slash = to.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

bool ReplacementSteps::write_at(int fd, const void* data, std::size_t size, off_t offset) {
    const ssize_t put = ::pwrite(fd, data, size, offset);
    if (put < 0) return false;
    if (static_cast<std::size_t>(put) == size) return true;
    errno = ENOSPC;  // a short write is a full disk's
    return false;
}

bool ReplacementSteps::truncate(int fd, off_t size) { return ::ftruncate(fd, size) == 0; }

bool ReplacementSteps::sync_descriptor(int fd) { return ::fsync(fd) == 0; }

void remove_host_file(const std::string& host_path) { ::unlink(host_path.c_str()); }

int replace_file_whole(const ReplacementTarget& target, std::string_view bytes, ReplacementSteps& steps,
                       ReplacementFailure* failure) {
    return replace_file_with(
        target, [bytes](std::FILE* file, ReplacementSteps& s) { return s.write(file, bytes.data(), bytes.size()); },
        steps, failure);
}

int replace_file_with(const ReplacementTarget& target, const ContentWriter& writer, ReplacementSteps& steps,
                      ReplacementFailure* failure) {
    *failure = ReplacementFailure::None;
    std::string temporary = target.path + ".new-XXXXXX";
    std::FILE* file = steps.create(temporary);
    if (file == nullptr) {
        *failure = ReplacementFailure::Create;
        return -1;
    }
    bool written = steps.keep_owner_and_mode(file, target) && writer(file, steps) && steps.flush(file) &&
                   steps.sync(file);
    int error = errno;
    // A close that fails loses what the stream still held, so it fails the
    // whole file even after a successful sync.
    if (!steps.close(file) && written) {
        written = false;
        error = errno;
    }
    if (written) {
        if (steps.rename(temporary, target.path)) return 0;
        error = errno;
        *failure = ReplacementFailure::Rename;
    } else {
        *failure = ReplacementFailure::Write;
    }
    remove_host_file(temporary);
    errno = error;
    return -1;
}

// The DOS view of the host's files; see dos_filesystem.h. Drive mapping, path
// resolution, the current drive and directories in machine memory, and DOS
// text-mode streams for dos_fopen; appends under a lock are
// locked_file.cpp's. PATH comes from dos_environment.cpp.
#include "pc/dos_filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// Names are compared with the case of ASCII letters only folded
// (same_ignoring_case): the host's names are bytes (UTF-8 on most systems),
// and DOS code page 437 letters beyond ASCII have no agreed upper and lower
// case on the host side.
#include "pc/ascii.h"
#include "pc/dos_data_area.h"
#include "pc/dos_environment.h"
#include "pc/locked_file.h"
#include "pc/machine_memory.h"

namespace pc {
namespace {

using namespace dos_area;

constexpr int kDriveC = 2;

char drive_letter(int drive) { return static_cast<char>('A' + drive); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::vector<std::string> split_parts(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            if (i > start) parts.emplace_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts, char separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string host_child(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The host directory a letter maps to. A relative setting is taken from the
// host working directory at the moment of use; an empty one leaves the letter
// unmapped (for C:, the default "/").
std::optional<std::string> mapped_root(int drive) {
    if (drive < 0 || drive >= kDriveCount) return std::nullopt;
    const std::string name = std::string("PC_DRIVE_") + drive_letter(drive);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') {
        if (drive == kDriveC) return std::string("/");
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(value, ec);
    if (ec) return std::nullopt;
    std::string root = p.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

bool root_ready(const std::string& root) {
    struct stat st {};
    return ::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(root.c_str(), R_OK | X_OK) == 0;
}

// A directory's names, read once and kept while the directory is the same
// one unchanged (device, inode and modification time): a search along PATH
// looks for the data file, the batch file and the log file in the same
// directories, and /bin is often /usr/bin through a link, with a thousand
// entries or more. A few directories are kept; the oldest goes first.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    std::vector<std::string> names;
};
constexpr std::size_t kListingsKept = 16;
std::vector<Listing> g_listings;

bool same_directory(const Listing& l, const struct stat& st) {
    return l.device == st.st_dev && l.inode == st.st_ino && l.modified.tv_sec == st.st_mtim.tv_sec &&
           l.modified.tv_nsec == st.st_mtim.tv_nsec;
}

// `st` is the directory's.
const std::vector<std::string>* names_in(const std::string& dir, const struct stat& st) {
    for (const Listing& l : g_listings)
        if (same_directory(l, st)) return &l.names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return nullptr;
    Listing listing{st.st_dev, st.st_ino, st.st_mtim, {}};
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") listing.names.emplace_back(name);
    }
    ::closedir(d);
    if (g_listings.size() >= kListingsKept) g_listings.erase(g_listings.begin());
    g_listings.push_back(std::move(listing));
    return &g_listings.back().names;
}

// A name with at most this many ASCII letters has at most 2^n spellings
// that differ only in case, few enough to ask for each one by name.
constexpr int kMostLettersToProbe = 6;
// ... and it is worth it in a directory of this size or more: reading a
// directory of a thousand names (/usr/bin) costs the kernel far more than
// 64 look-ups of names that are not there, while a small one is read at
// once and then kept (names_in). Sizes are the host's: blocks of entries on
// ext4, about 20 bytes a name on tmpfs.
constexpr off_t kLeastDirectoryToProbe = 16 * 1024;

// The spellings of `part` that differ from it only in the case of its
// ASCII letters that exist in `dir`, by asking for each; none when it has
// too many letters to try.
std::optional<std::vector<std::string>> probed_spellings(const std::string& dir, const std::string& part) {
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < part.size(); ++i)
        if (is_ascii_letter(part[i])) letters.push_back(i);
    if (letters.size() > kMostLettersToProbe) return std::nullopt;
    std::vector<std::string> found;
    std::string spelling = part;
    for (unsigned mask = 0; mask < (1u << letters.size()); ++mask) {
        for (std::size_t bit = 0; bit < letters.size(); ++bit) {
            const char c = part[letters[bit]];
            const char lower = ascii_lower(c);
            spelling[letters[bit]] = (mask >> bit & 1) ? static_cast<char>(lower - 'a' + 'A') : lower;
        }
        struct stat st {};
        if (::lstat(host_child(dir, spelling).c_str(), &st) == 0) found.push_back(spelling);
    }
    return found;
}

// What the look-ups found for a name in a directory, kept as listings are
// (and for the same reason: /bin is /usr/bin through a link).
struct Probe {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    std::string part;
    std::optional<std::string> entry;
};
constexpr std::size_t kProbesKept = 16;
std::vector<Probe> g_probes;

// The entry found by asking for each spelling (none when none exists), or
// nothing at all when the part has too many letters for that.
std::optional<std::optional<std::string>> probed_entry(const std::string& dir, const struct stat& st,
                                                       const std::string& part) {
    for (const Probe& p : g_probes)
        if (p.device == st.st_dev && p.inode == st.st_ino && p.modified.tv_sec == st.st_mtim.tv_sec &&
            p.modified.tv_nsec == st.st_mtim.tv_nsec && p.part == part)
            return p.entry;
    const auto spellings = probed_spellings(dir, part);
    if (!spellings) return std::nullopt;
    std::optional<std::string> entry;
    if (!spellings->empty()) entry = *std::min_element(spellings->begin(), spellings->end());
    if (g_probes.size() >= kProbesKept) g_probes.erase(g_probes.begin());
    g_probes.push_back({st.st_dev, st.st_ino, st.st_mtim, part, entry});
    return entry;
}

// The entry of `dir` that a DOS name part means: the exact name when it
// exists, else the smallest (byte order) name equal to it ignoring case, so
// the choice does not depend on the order the host lists a directory in.
// The other spellings are looked for by name in a large directory when the
// part has few letters, else among the directory's names; both find the
// same entries (the look-ups also in a directory that may be searched but
// not read).
std::optional<std::string> match_entry(const std::string& dir, const std::string& part) {
    struct stat st {};
    if (::lstat(host_child(dir, part).c_str(), &st) == 0) return part;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    if (st.st_size >= kLeastDirectoryToProbe)
        if (auto probed = probed_entry(dir, st, part)) return *probed;
    const std::vector<std::string>* names = names_in(dir, st);
    if (names == nullptr) return std::nullopt;
    std::optional<std::string> best;
    for (const std::string& name : *names)
        if (same_ignoring_case(name, part) && (!best || name < *best)) best = name;
    return best;
}

// How many leading parts name host entries spelled exactly as typed, found
// without walking: when the whole path (or else the directory it is in)
// exists as typed, every part up to there does, and each is the exact
// match that match_entry would have taken first. One look-up instead of one
// a part, and nothing kept between calls, so nothing here can go stale when
// directories change: the answer is the walk's. 0 when neither exists.
std::size_t parts_found_as_typed(const std::string& root, const std::vector<std::string>& parts) {
    if (parts.empty()) return 0;
    std::string path = root;
    for (const std::string& part : parts) path = host_child(path, part);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return parts.size();
    if (parts.size() < 3) return 0;  // the walk costs no more than the look-up
    path.resize(path.size() - parts.back().size() - 1);
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return parts.size() - 1;
    return 0;
}

// A directory slot holds at most kMaxDirectoryLength characters; a slot a
// program has scribbled over is read no further than that.
std::string read_slot(int drive) {
    std::string out;
    const std::uint16_t slot = directory_slot(drive);
    for (std::uint16_t i = 0; i < kMaxDirectoryLength; ++i) {
        const std::uint8_t b = read_byte(kSegment, static_cast<std::uint16_t>(slot + i));
        if (b == 0) break;
        out += static_cast<char>(b);
    }
    return out;
}

// The caller has checked the length.
void write_slot(int drive, std::string_view dir) {
    const std::uint16_t slot = directory_slot(drive);
    for (std::uint16_t i = 0; i < kDirectorySlotSize; ++i)
        write_byte(kSegment, static_cast<std::uint16_t>(slot + i),
                   i < dir.size() ? static_cast<std::uint8_t>(dir[i]) : 0);
}

bool host_under(const std::string& path, const std::string& root) {
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string dos_form(int drive, std::string_view below_root) {
    std::string out{drive_letter(drive), ':', '\\'};
    for (char c : below_root) out += c == '/' ? '\\' : c;
    return out;
}

// ---- DOS text mode ----------------------------------------------------------
// A cookie stream over a host descriptor that translates as the DOS C library
// does in text mode. Reads keep their own look-ahead (one CR may wait to see
// whether an LF follows), which a seek or a write gives back first.

struct TextStream {
    int fd = -1;
    std::array<char, 4096> raw{};
    std::size_t raw_pos = 0, raw_len = 0;
    bool pending_cr = false;
    bool at_ctrl_z = false;
};

constexpr char kCtrlZ = 0x1A;

std::size_t unconsumed(const TextStream& t) { return (t.raw_len - t.raw_pos) + (t.pending_cr ? 1 : 0); }

void drop_lookahead(TextStream& t) {
    t.raw_pos = t.raw_len = 0;
    t.pending_cr = false;
    t.at_ctrl_z = false;
}

ssize_t text_read(void* cookie, char* buf, std::size_t size) {
    auto& t = *static_cast<TextStream*>(cookie);
    std::size_t out = 0;
    while (out < size && !t.at_ctrl_z) {
        if (t.raw_pos == t.raw_len) {
            if (out > 0) break;  // hand over what there is rather than wait for more
            const ssize_t n = ::read(t.fd, t.raw.data(), t.raw.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            if (n == 0) {
                if (t.pending_cr) {
                    buf[out++] = '\r';  // a CR at the very end is kept
                    t.pending_cr = false;
                }
                break;
            }
            t.raw_pos = 0;
            t.raw_len = static_cast<std::size_t>(n);
        }
        const char b = t.raw[t.raw_pos];
        if (t.pending_cr) {
            t.pending_cr = false;
            if (b == '\n') {
                ++t.raw_pos;
                buf[out++] = '\n';
            } else {
                buf[out++] = '\r';  // a lone CR; b is looked at next round
            }
            continue;
        }
        ++t.raw_pos;
        if (b == '\r') {
            t.pending_cr = true;
        } else if (b == kCtrlZ) {
            t.at_ctrl_z = true;
        } else {
            buf[out++] = b;
        }
    }
    return static_cast<ssize_t>(out);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

ssize_t text_write(void* cookie, const char* buf, std::size_t size) {
    auto& t = *static_cast<TextStream*>(cookie);
    if (unconsumed(t) > 0) ::lseek(t.fd, -static_cast<off_t>(unconsumed(t)), SEEK_CUR);
    drop_lookahead(t);
    std::string out;
    out.reserve(size + size / 16 + 2);
    for (std::size_t i = 0; i < size; ++i) {
        if (buf[i] == '\n') out += '\r';
        out += buf[i];
    }
    if (!write_all(t.fd, out.data(), out.size())) return -1;
    return static_cast<ssize_t>(size);
}

int text_seek(void* cookie, off64_t* offset, int whence) {
    auto& t = *static_cast<TextStream*>(cookie);
    off64_t target = *offset;
    if (whence == SEEK_CUR) target -= static_cast<off64_t>(unconsumed(t));
    const off_t result = ::lseek(t.fd, static_cast<off_t>(target), whence);
    if (result < 0) return -1;
    drop_lookahead(t);
    *offset = result;
    return 0;
}

int text_close(void* cookie) {
    auto* t = static_cast<TextStream*>(cookie);
    const int rc = ::close(t->fd);
    delete t;
    return rc;
}

struct OpenMode {
    int flags = 0;
    const char* host_mode = "r";
    bool text = true;
};

// A DOS C library mode: r, w or a, then any of "+", "b", "t". Anything else
// (including a mode longer than three letters) is refused, not guessed at.
std::optional<OpenMode> parse_mode(const char* mode) {
    if (mode == nullptr) return std::nullopt;
    const std::size_t length = ::strnlen(mode, 4);
    if (length == 0 || length > 3) return std::nullopt;
    bool plus = false, binary = false;
    for (std::size_t i = 1; i < length; ++i) {
        switch (mode[i]) {
            case '+': plus = true; break;
            case 'b': binary = true; break;
            case 't': binary = false; break;
            default: return std::nullopt;
        }
    }
    OpenMode m;
    m.text = !binary;
    switch (mode[0]) {
        case 'r':
            m.flags = plus ? O_RDWR : O_RDONLY;
            m.host_mode = plus ? "r+" : "r";
            break;
        case 'w':
            m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            m.host_mode = plus ? "w+" : "w";
            break;
        case 'a':
            m.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            m.host_mode = plus ? "a+" : "a";
            break;
        default: return std::nullopt;
    }
    return m;
}

}  // namespace

std::optional<std::string> drive_root(int drive) { return mapped_root(drive); }

PathStatus drive_status(int drive) {
    const auto root = mapped_root(drive);
    if (!root) return PathStatus::InvalidDrive;
    return root_ready(*root) ? PathStatus::Ok : PathStatus::NotReady;
}

// A current-drive byte a program has scribbled past Z reads as C:, the drive
// that always exists by default.
int dos_current_drive() {
    const int drive = read_byte(kSegment, kCurrentDrive);
    return drive < kDriveCount ? drive : kDriveC;
}

bool dos_select_drive(int drive) {
    if (!mapped_root(drive)) return false;
    write_byte(kSegment, kCurrentDrive, static_cast<std::uint8_t>(drive));
    return true;
}

std::string dos_current_directory(int drive) {
    if (drive < 0 || drive >= kDriveCount) return {};
    return read_slot(drive);
}

std::string dos_getcwd() {
    const int drive = dos_current_drive();
    return dos_form(drive, read_slot(drive));
}

namespace {

// The drive a DOS path names and its parts from that drive's root, made
// full against the drive's current directory with "." and ".." taken out;
// nothing is looked up on the host. The status is BadPath for an empty or
// too long path, InvalidDrive for a drive letter that is not a letter, else Ok.
struct DosPathParts {
    PathStatus status = PathStatus::BadPath;
    int drive = 0;
    std::vector<std::string> parts;
};
DosPathParts split_dos_path(std::string_view dos_path) {
    DosPathParts out;
    dos_path = dos_path.substr(0, dos_path.find('\0'));
    if (dos_path.empty() || dos_path.size() > kMaxDosPathLength) return out;
    std::string_view rest = dos_path;
    out.drive = dos_current_drive();
    if (dos_path.size() >= 2 && dos_path[1] == ':') {
        const char letter = dos_path[0];
        if (letter >= 'a' && letter <= 'z')
            out.drive = letter - 'a';
        else if (letter >= 'A' && letter <= 'Z')
            out.drive = letter - 'A';
        else {
            out.status = PathStatus::InvalidDrive;
            return out;
        }
        rest = dos_path.substr(2);
    }
    if (rest.empty() || !is_separator(rest.front())) out.parts = split_parts(read_slot(out.drive));
    for (std::string& part : split_parts(rest)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!out.parts.empty()) out.parts.pop_back();  // at the root, ".." stays there
            continue;
        }
        out.parts.push_back(std::move(part));
    }
    out.status = PathStatus::Ok;
    return out;
}

}  // namespace

std::string full_dos_path(std::string_view dos_path) {
    const DosPathParts split = split_dos_path(dos_path);
    if (split.status != PathStatus::Ok) return {};
    return dos_form(split.drive, join(split.parts, '\\'));
}

ResolvedPath resolve_dos_path(std::string_view dos_path) {
    ResolvedPath r;
    DosPathParts split = split_dos_path(dos_path);
    r.status = split.status;
    if (split.status == PathStatus::BadPath) return r;
    r.drive = split.drive;
    if (split.status != PathStatus::Ok) return r;
    std::vector<std::string>& parts = split.parts;
    const auto root = mapped_root(r.drive);
    if (!root) {
        r.status = PathStatus::InvalidDrive;
        return r;
    }
    const bool ready = root_ready(*root);
    r.status = ready ? PathStatus::Ok : PathStatus::NotReady;

    // Each part is looked up only while the parts before it were found: below
    // a missing directory there is nothing to match, and the rest stays as typed.
    r.host = *root;
    r.found = ready;
    const std::size_t exact = ready ? parts_found_as_typed(*root, parts) : 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::string& part = parts[i];
        if (r.found && i >= exact) {
            if (auto match = match_entry(r.host, part))
                part = std::move(*match);
            else
                r.found = false;
        }
        r.host = host_child(r.host, part);
    }
    r.dos = dos_form(r.drive, join(parts, '\\'));
    return r;
}

std::optional<std::string> dos_to_host_path(std::string_view dos_path, PathStatus* status) {
    ResolvedPath r = resolve_dos_path(dos_path);
    if (status) *status = r.status;
    if (r.status != PathStatus::Ok) return std::nullopt;
    return std::move(r.host);
}

std::string host_to_dos_path(std::string_view host_path) {
    host_path = host_path.substr(0, host_path.find('\0'));
    if (host_path.empty()) return {};
    if (host_path.front() != '/') {
        std::string out(host_path);
        for (char& c : out)
            if (c == '/') c = '\\';
        return out;
    }
    std::string path = std::filesystem::path(host_path).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();

    int best = -1;
    std::string best_root;
    for (int drive = 0; drive < kDriveCount; ++drive) {
        const auto root = mapped_root(drive);
        if (!root || !host_under(path, *root)) continue;
        if (drive == kDriveC) {  // the host's own drive reads as the host does
            best = drive;
            best_root = *root;
            break;
        }
        if (best < 0 || root->size() > best_root.size()) {
            best = drive;
            best_root = *root;
        }
    }
    if (best < 0) return {};
    std::string_view below = path;
    below.remove_prefix(best_root == "/" ? 1 : std::min(path.size(), best_root.size() + 1));
    return dos_form(best, below);
}

std::uint16_t dos_change_directory(std::string_view dos_path) {
    const ResolvedPath r = resolve_dos_path(dos_path);
    if (r.status == PathStatus::NotReady) return dos_error::kDriveNotReady;
    if (r.status != PathStatus::Ok || !r.found) return dos_error::kPathNotFound;
    struct stat st {};
    if (::stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dos_error::kPathNotFound;
    const std::string_view below = std::string_view(r.dos).substr(3);  // after "X:\"
    if (below.size() > kMaxDirectoryLength) return dos_error::kPathNotFound;
    write_slot(r.drive, below);
    return 0;
}

namespace {

// The errno of a path that names no host file: an invalid drive is no
// device, a drive that is not ready an I/O error; 0 for a usable path.
int path_error(PathStatus status) {
    switch (status) {
        case PathStatus::Ok: return 0;
        case PathStatus::InvalidDrive: return ENODEV;
        case PathStatus::NotReady: return EIO;
        case PathStatus::BadPath: return EINVAL;
    }
    return EINVAL;
}

// The mode a created file gets, less the umask.
mode_t creation_mode(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0666; }

}  // namespace

std::FILE* dos_fopen(std::string_view dos_path, const char* mode, FileAccess access) {
    const auto m = parse_mode(mode);
    if (!m) {
        errno = EINVAL;
        return nullptr;
    }
    const ResolvedPath r = resolve_dos_path(dos_path);
    if (const int error = path_error(r.status); error != 0) {
        errno = error;
        return nullptr;
    }
    const int fd = ::open(r.host.c_str(), m->flags | O_CLOEXEC, creation_mode(access));
    if (fd < 0) return nullptr;
    std::FILE* f = nullptr;
    if (m->text) {
        auto* t = new TextStream{};
        t->fd = fd;
        f = ::fopencookie(t, m->host_mode, cookie_io_functions_t{text_read, text_write, text_seek, text_close});
        if (f == nullptr) delete t;
    } else {
        f = ::fdopen(fd, m->host_mode);
    }
    if (f == nullptr) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return f;
}

int dos_append_whole(std::string_view dos_path, std::string_view bytes, FileAccess access) {
    const ResolvedPath r = resolve_dos_path(dos_path);
    if (const int error = path_error(r.status); error != 0) {
        errno = error;
        return -1;
    }
    return append_whole(r.host, bytes, creation_mode(access));
}

bool dos_file_exists(std::string_view dos_path) {
    const ResolvedPath r = resolve_dos_path(dos_path);
    if (r.status != PathStatus::Ok || !r.found) return false;
    struct stat st {};
    return ::stat(r.host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A name with a drive or directory of its own says where it is; searching
// PATH directories for "SUB\NAME" would find files nobody meant.
std::vector<std::string> dos_search_directories(std::string_view name) {
    std::vector<std::string> dirs{""};
    if (name.find_first_of(":\\/") != std::string_view::npos) return dirs;
    const auto path = dos_getenv("PATH");
    if (!path) return dirs;
    std::size_t start = 0;
    while (start <= path->size()) {
        std::size_t end = path->find(';', start);
        if (end == std::string::npos) end = path->size();
        std::string dir = path->substr(start, end - start);
        start = end + 1;
        if (dir.empty()) continue;  // DOS skips empty PATH entries
        if (!is_separator(dir.back()) && dir.back() != ':') dir += '\\';
        dirs.push_back(std::move(dir));
    }
    return dirs;
}

std::string dos_search(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    if (name.empty()) return {};
    for (const std::string& dir : dos_search_directories(name)) {
        const std::string candidate = dir + std::string(name);
        if (dos_file_exists(candidate)) return resolve_dos_path(candidate).dos;
    }
    return {};
}

void reset_dos_filesystem() {
    for (int drive = 0; drive < kDriveCount; ++drive) write_slot(drive, "");
    write_byte(kSegment, kCurrentDrive, kDriveC);

    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    if (ec) return;
    const std::string dos = host_to_dos_path(cwd);
    if (dos.size() < 3) return;
    const int drive = dos[0] - 'A';
    const std::string_view below = std::string_view(dos).substr(3);
    if (below.size() > kMaxDirectoryLength) return;
    write_slot(drive, below);
    write_byte(kSegment, kCurrentDrive, static_cast<std::uint8_t>(drive));
}

}  // namespace pc

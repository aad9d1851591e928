// The command processor's standard streams; see standard_streams.h. DOS file
// names become host paths through pc/dos_filesystem.h.
#include "command/standard_streams.h"
#include "command/dos_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <optional>

#include "pc/dos_filesystem.h"

namespace command {
namespace {

// Descriptors we keep for ourselves sit above the standard three and above
// what a test harness or a shell typically leaves open, and never reach a
// child (close-on-exec).
constexpr int kFirstPrivateFd = 10;

// Descriptor 1 is a regular file that a redirection opened: write_output
// writes DOS text there.
bool g_dos_text_output = false;

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}


// DOS's reserved device names. DOS finds them whatever directory or
// extension the name carries ("C:\TMP\NUL.TXT" is NUL as well).
enum class Device { Null, Console, Absent };
struct DeviceName {
    std::string_view name;
    Device device;
};
constexpr std::array kDevices = {
    DeviceName{"NUL", Device::Null},     DeviceName{"CON", Device::Console}, DeviceName{"PRN", Device::Absent},
    DeviceName{"AUX", Device::Absent},   DeviceName{"LPT1", Device::Absent}, DeviceName{"LPT2", Device::Absent},
    DeviceName{"LPT3", Device::Absent},  DeviceName{"COM1", Device::Absent}, DeviceName{"COM2", Device::Absent},
    DeviceName{"COM3", Device::Absent},  DeviceName{"COM4", Device::Absent},
};
static_assert(kDevices.size() == 11, "NUL, CON, PRN, AUX, LPT1-3, COM1-4");

const DeviceName* device_named(std::string_view dos_name) {
    const std::size_t slash = dos_name.find_last_of("\\/:");
    std::string_view base = slash == std::string_view::npos ? dos_name : dos_name.substr(slash + 1);
    base = base.substr(0, base.find('.'));
    for (const DeviceName& d : kDevices) {
        if (d.name.size() != base.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < base.size() && same; ++i) same = ascii_upper(base[i]) == d.name[i];
        if (same) return &d;
    }
    return nullptr;
}

int open_flags(RedirectKind kind) {
    switch (kind) {
        case RedirectKind::Input: return O_RDONLY | O_CLOEXEC;
        case RedirectKind::Output: return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        case RedirectKind::Append: return O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC;
    }
    return O_RDONLY | O_CLOEXEC;
}

std::string failure_message(RedirectKind kind) {
    return kind == RedirectKind::Input ? "File not found" : "File creation error";
}

// The Ctrl-Z that ended a DOS text file, dropped before more is appended.
void drop_end_mark(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return;
    char last = 0;
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last == 0x1A) {
        if (::ftruncate(fd, st.st_size - 1) != 0) return;
    }
}

}  // namespace

void write_output(std::string_view text) {
    if (!g_dos_text_output || text.find('\n') == std::string_view::npos) return write_all(STDOUT_FILENO, text);
    std::string dos;
    dos.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') dos += '\r';
        dos += c;
    }
    write_all(STDOUT_FILENO, dos);
}

void write_error(std::string_view text) { write_all(STDERR_FILENO, text); }

bool is_dos_device(std::string_view dos_name) { return device_named(dos_name) != nullptr; }

std::string_view dos_device_name(std::string_view dos_name) {
    const DeviceName* d = device_named(dos_name);
    return d != nullptr ? d->name : std::string_view();
}

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

std::variant<UniqueFd, std::string> open_redirection(std::string_view dos_name, RedirectKind kind) {
    std::string host;
    if (const DeviceName* d = device_named(dos_name)) {
        switch (d->device) {
            case Device::Null: host = "/dev/null"; break;
            // The console is the terminal the processor runs on, whatever
            // its own streams are redirected to at the moment.
            case Device::Console: host = "/dev/tty"; break;
            // The printer and serial ports of this PC carry no data (the
            // BIOS answers only a printer's status), so DOS's critical
            // error follows, answered "Fail" as the PC layer answers it.
            case Device::Absent:
                return std::string(kind == RedirectKind::Input ? "Read fault error reading device "
                                                               : "Write fault error writing device ") +
                       std::string(d->name);
        }
    } else {
        const std::optional<std::string> path = pc::dos_to_host_path(dos_name);
        if (!path) return failure_message(kind);
        host = *path;
    }
    const int fd = ::open(host.c_str(), open_flags(kind), 0666);
    if (fd < 0) return failure_message(kind);
    if (kind == RedirectKind::Append) drop_end_mark(fd);
    return UniqueFd(fd);
}

UniqueFd make_pipe_file() {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/command-pipe-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return UniqueFd();
    ::unlink(pattern.c_str());
    return UniqueFd(fd);
}

ScopedRedirection::Saved ScopedRedirection::swap_in(int target, int fd) {
    Saved s;
    if (fd < 0) return s;
    s.active = true;
    s.saved = ::fcntl(target, F_DUPFD_CLOEXEC, kFirstPrivateFd);
    ::dup2(fd, target);
    return s;
}

void ScopedRedirection::put_back(int target, const Saved& s) {
    if (!s.active) return;
    if (s.saved >= 0) {
        ::dup2(s.saved, target);
        ::close(s.saved);
    } else {
        ::close(target);
    }
}

ScopedRedirection::ScopedRedirection(int in_fd, int out_fd, bool named_output) : saved_dos_text_(g_dos_text_output) {
    // What the processor wrote through stdio so far belongs to the old stream.
    std::fflush(stdout);
    in_ = swap_in(STDIN_FILENO, in_fd);
    out_ = swap_in(STDOUT_FILENO, out_fd);
    if (out_fd >= 0) {
        // NUL and CON are devices: only a file holds text that DOS reads back.
        struct stat st {};
        g_dos_text_output = named_output && ::fstat(out_fd, &st) == 0 && S_ISREG(st.st_mode);
    }
}

ScopedRedirection::~ScopedRedirection() {
    std::fflush(stdout);
    put_back(STDOUT_FILENO, out_);
    put_back(STDIN_FILENO, in_);
    g_dos_text_output = saved_dos_text_;
}

}  // namespace command

// Frames written whole; see terminal_frame.h. The buffer is fixed, so that
// collecting never allocates (a signal handler may write while a frame is
// collected): a frame larger than it goes out in more than one write, the
// first ones full.
#include "pc/terminal_frame.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace pc {
namespace {

// A whole 80 x 25 screen with a colour change at every cell needs about
// 40 KiB; the menu's screens need far less.
constexpr std::size_t kFrameBytes = 64 * 1024;

struct Frame {
    volatile std::sig_atomic_t collecting = 0;
    int depth = 0;  // frames begun and not yet ended
    int fd = -1;
    std::size_t used = 0;
    char bytes[kFrameBytes];
};
Frame g_frame;

ssize_t raw_write(int fd, const void* bytes, std::size_t size) {
    return static_cast<ssize_t>(syscall(SYS_write, fd, bytes, size));
}

// All of it, as ncurses's own flush does: a terminal may take a large
// frame in parts.
void write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = raw_write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;  // the terminal has gone; the next poll finds out
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void write_kept() {
    write_all(g_frame.fd, g_frame.bytes, g_frame.used);
    g_frame.used = 0;
}

}  // namespace

void begin_terminal_frame(int fd) {
    if (g_frame.depth++ > 0) return;
    g_frame.fd = fd;
    g_frame.collecting = 1;
}

void end_terminal_frame() {
    if (g_frame.depth == 0 || --g_frame.depth > 0) return;
    g_frame.collecting = 0;
    const int saved = errno;
    write_kept();
    errno = saved;
}

void drop_terminal_frame() {
    g_frame.collecting = 0;
    g_frame.depth = 0;
    g_frame.used = 0;
}

ssize_t write_to_terminal_now(int fd, const void* bytes, std::size_t size) { return raw_write(fd, bytes, size); }

}  // namespace pc

// Every write() of a program linked with --wrap=write. Written to the
// terminal during a frame, the bytes are kept; they count as written.
extern "C" ssize_t __wrap_write(int fd, const void* bytes, std::size_t size) {
    using pc::g_frame;
    if (!g_frame.collecting || fd != g_frame.fd) return pc::raw_write(fd, bytes, size);
    const char* from = static_cast<const char*>(bytes);
    std::size_t left = size;
    while (left > 0) {
        if (g_frame.used == pc::kFrameBytes) pc::write_kept();
        const std::size_t n = std::min(left, pc::kFrameBytes - g_frame.used);
        std::memcpy(g_frame.bytes + g_frame.used, from, n);
        g_frame.used += n;
        from += n;
        left -= n;
    }
    return static_cast<ssize_t>(size);
}

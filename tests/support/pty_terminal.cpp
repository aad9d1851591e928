// The pseudo-terminal harness (see pty_terminal.h): forkpty for the child,
// a non-blocking master read into libvterm, and libvterm's own encoders for
// what the "user" types. Nothing here knows about our programs; the tests in
// tests/terminal/ decide what a screen should show.
#include "tests/support/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace termtest {
namespace {

// Variables the harness decides for the child so that results do not depend
// on the shell the tests were started from: the terminal type, the locale
// (ncursesw needs a UTF-8 one to print code page 437 glyphs), the screen size
// (from the pty, never from the caller's LINES/COLUMNS), ESCDELAY, which
// would otherwise hide whether the program sets its own, and NO_COLOR, which
// would take every colour off the screen.
constexpr std::array<const char*, 8> kOverriddenVariables = {
    "TERM", "LINES", "COLUMNS", "LC_ALL", "LANG", "ESCDELAY", "TERMINFO", "NO_COLOR",
};
static_assert(kOverriddenVariables.size() == 8);

std::string variable_name(std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); }

std::vector<std::string> child_environment(const LaunchOptions& options) {
    std::vector<std::string> env;
    auto overridden = [&](const std::string& name) {
        if (std::find(kOverriddenVariables.begin(), kOverriddenVariables.end(), name) != kOverriddenVariables.end())
            return true;
        return std::any_of(options.environment.begin(), options.environment.end(),
                           [&](const auto& kv) { return kv.first == name; });
    };
    for (char** e = environ; e && *e; ++e) {
        if (!overridden(variable_name(*e))) env.emplace_back(*e);
    }
    auto set = [&](const std::string& name, const std::string& value) {
        std::erase_if(env, [&](const std::string& entry) { return variable_name(entry) == name; });
        env.push_back(name + "=" + value);
    };
    set("TERM", "xterm-256color");
    set("LC_ALL", "C.UTF-8");
    for (const auto& [name, value] : options.environment) set(name, value);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (auto& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Malformed input becomes U+FFFD one byte at a time; test text is ours, so
// this only keeps a typo from reading past the end.
std::vector<std::uint32_t> decode_utf8(std::string_view s) {
    std::vector<std::uint32_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        const std::size_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 9;
        bool ok = extra <= 3 && i + extra < s.size();
        std::uint32_t c = extra == 0 ? b : b & (0x3Fu >> extra);
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += extra + 1;
    }
    return out;
}

TermColour convert(const VTermScreen* screen, const VTermColor& raw, bool foreground) {
    TermColour c;
    const bool is_default = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&raw) : VTERM_COLOR_IS_DEFAULT_BG(&raw);
    if (is_default) {
        c.kind = TermColour::Kind::Default;
    } else if (VTERM_COLOR_IS_INDEXED(&raw)) {
        c.kind = TermColour::Kind::Indexed;
        c.index = raw.indexed.idx;
    } else {
        c.kind = TermColour::Kind::Rgb;
    }
    VTermColor rgb = raw;
    vterm_screen_convert_color_to_rgb(screen, &rgb);
    c.red = rgb.rgb.red;
    c.green = rgb.rgb.green;
    c.blue = rgb.rgb.blue;
    return c;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000 * 60 * 60));
}

}  // namespace

std::string DecModeSplitter::feed(std::string_view bytes) {
    const std::string data = pending + std::string(bytes);
    pending.clear();
    std::string out;
    std::size_t i = 0;
    while (i < data.size()) {
        if (data[i] != '\x1b') {
            out += data[i++];
            continue;
        }
        // ESC [ ? digits-and-semicolons, then the final byte.
        std::size_t j = i + 1;
        const char* const shape = "[?";
        bool mismatch = false;
        for (int k = 0; k < 2 && j < data.size(); ++k, ++j) {
            if (data[j] != shape[k]) {
                mismatch = true;
                break;
            }
        }
        if (!mismatch && j < data.size()) {
            const std::size_t params = j;
            while (j < data.size() && ((data[j] >= '0' && data[j] <= '9') || data[j] == ';')) ++j;
            if (j < data.size()) {
                const char final = data[j];
                const std::string_view list(data.data() + params, j - params);
                if ((final == 'h' || final == 'l') && list.find(';') != std::string_view::npos) {
                    std::size_t start = 0;
                    while (start <= list.size()) {
                        const std::size_t end = std::min(list.find(';', start), list.size());
                        if (end > start) out += "\x1b[?" + std::string(list.substr(start, end - start)) + final;
                        start = end + 1;
                    }
                    i = j + 1;
                    continue;
                }
                mismatch = true;
            }
        }
        if (!mismatch && data.size() - i < 64) {
            pending = data.substr(i);  // may still become such a sequence
            break;
        }
        out += data[i++];
    }
    return out;
}

FdOwner::~FdOwner() {
    if (fd >= 0) ::close(fd);
}

PtyTerminal::PtyTerminal(const LaunchOptions& options)
    : rows_(options.rows), columns_(options.columns), record_output_(options.record_output) {
    // Everything the child needs is built before fork, so the child only
    // calls chdir and exec.
    std::vector<std::string> args = options.argv;
    if (args.empty()) args.emplace_back("/bin/true");
    std::vector<std::string> env = child_environment(options);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    const std::string dir = options.working_directory;

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    int master = -1;
    started_ = Clock::now();
    last_output_ = started_;
    pid_ = forkpty(&master, nullptr, nullptr, &size);
    if (pid_ == 0) {
        if (!dir.empty() && chdir(dir.c_str()) != 0) {
            std::fprintf(stderr, "pty_terminal: cannot enter %s: %s\r\n", dir.c_str(), std::strerror(errno));
            _exit(126);
        }
        execvpe(argv[0], argv.data(), envp.data());
        std::fprintf(stderr, "pty_terminal: cannot run %s: %s\r\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    if (pid_ < 0) {
        std::fprintf(stderr, "pty_terminal: forkpty failed: %s\n", std::strerror(errno));
        closed_ = true;
        exit_ = ChildExit{};
    } else {
        master_.fd = master;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        fcntl(master, F_SETFD, FD_CLOEXEC);
    }

    vt_.reset(vterm_new(rows_, columns_));
    vterm_set_utf8(vt_.get(), 1);
    state_ = vterm_obtain_state(vt_.get());
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_enable_altscreen(screen_, 1);
    callbacks_.settermprop = &PtyTerminal::on_settermprop;
    callbacks_.bell = &PtyTerminal::on_bell;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
    if (pid_ > 0 && !exit_) {
        // The child is a session leader (forkpty), so its group id is its pid;
        // the group takes any helper it started along with it.
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        reap(0);
    }
}

int PtyTerminal::on_settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursor_visible_ = val->boolean != 0; break;
    case VTERM_PROP_ALTSCREEN: self->alt_screen_ = val->boolean != 0; break;
    case VTERM_PROP_MOUSE: self->mouse_mode_ = val->number; break;
    default: break;
    }
    return 1;  // accepted: libvterm only stores a property the user agreed to
}

int PtyTerminal::on_bell(void* user) {
    ++static_cast<PtyTerminal*>(user)->bells_;
    return 1;
}

void PtyTerminal::flush_terminal_output() {
    char buffer[4096];
    for (;;) {
        const std::size_t n = vterm_output_read(vt_.get(), buffer, sizeof buffer);
        if (n == 0) break;
        write_all(std::string_view(buffer, n));
    }
}

void PtyTerminal::write_all(std::string_view bytes) {
    while (!bytes.empty() && master_.fd >= 0) {
        const ssize_t n = ::write(master_.fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // The program is not reading; keep taking its output meanwhile so
            // that neither side waits for the other forever.
            pollfd p{master_.fd, POLLOUT | POLLIN, 0};
            ::poll(&p, 1, 100);
            if (p.revents & POLLIN) read_available(0);
            if (closed_) return;
            continue;
        }
        return;  // EIO: the program has gone; the test will see that
    }
}

std::size_t PtyTerminal::read_available(int timeout_ms) {
    if (master_.fd < 0 || closed_) return 0;
    pollfd p{master_.fd, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    if (ready <= 0) return 0;
    std::size_t total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(master_.fd, buffer, sizeof buffer);
        if (n > 0) {
            const std::string split = splitter_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            vterm_input_write(vt_.get(), split.data(), split.size());
            bytes_received_ += static_cast<std::uint64_t>(n);
            if (record_output_) output_.append(buffer, static_cast<std::size_t>(n));
            total += static_cast<std::size_t>(n);
            last_output_ = Clock::now();
            // Answers to the program's queries (device attributes, cursor
            // position) go back at once, as a terminal's would.
            flush_terminal_output();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // 0 or EIO: no process holds the slave side open now. While the
        // program lives that may pass, as with a real terminal: one whose
        // standard streams all went elsewhere opens /dev/tty later.
        reap(WNOHANG);
        if (!exit_) {
            ::usleep(2000);  // the hang-up is reported at once: do not spin on it
            break;
        }
        closed_ = true;  // the slave side is closed and drained
        if (!splitter_.pending.empty()) {
            vterm_input_write(vt_.get(), splitter_.pending.data(), splitter_.pending.size());
            splitter_.pending.clear();
        }
        break;
    }
    return total;
}

bool PtyTerminal::pump(Millis timeout) {
    read_available(static_cast<int>(timeout.count()));
    return !closed_;
}

bool PtyTerminal::wait_until(const std::function<bool()>& predicate, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (predicate()) return true;
        if (closed_ || Clock::now() >= deadline) return predicate();
        read_available(std::min(remaining_ms(deadline), 100));
    }
}

bool PtyTerminal::wait_quiet(Millis quiet, Millis timeout) {
    const auto begin = Clock::now();
    const auto deadline = begin + timeout;
    for (;;) {
        const auto now = Clock::now();
        const auto since = now - std::max(begin, last_output_);
        if (since >= quiet) return true;
        if (now >= deadline) return false;
        const auto until_quiet = std::chrono::duration_cast<Millis>(quiet - since).count() + 1;
        read_available(static_cast<int>(std::min<long long>(until_quiet, remaining_ms(deadline))));
        if (closed_) return true;
    }
}

void PtyTerminal::reap(int options) {
    if (pid_ <= 0 || exit_) return;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, options);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return;
    ChildExit e;
    if (WIFEXITED(status)) {
        e.exited = true;
        e.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signal = WTERMSIG(status);
    }
    exit_ = e;
}

std::optional<ChildExit> PtyTerminal::wait_exit(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        reap(WNOHANG);
        if (exit_) {
            // What it wrote before it ended is already in the pty: take it all,
            // without waiting on helpers that might keep the slave open.
            while (read_available(0) > 0) {
            }
            return exit_;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        if (closed_) {
            ::usleep(2000);
        } else {
            read_available(std::min(remaining_ms(deadline), 20));
        }
    }
}

void PtyTerminal::send_text(std::string_view utf8) {
    for (std::uint32_t c : decode_utf8(utf8)) vterm_keyboard_unichar(vt_.get(), c, VTERM_MOD_NONE);
    flush_terminal_output();
}

void PtyTerminal::send_char(std::uint32_t code_point, VTermModifier mod) {
    vterm_keyboard_unichar(vt_.get(), code_point, mod);
    flush_terminal_output();
}

void PtyTerminal::send_key(VTermKey key, VTermModifier mod) {
    vterm_keyboard_key(vt_.get(), key, mod);
    flush_terminal_output();
}

void PtyTerminal::mouse_move(int row, int column, VTermModifier mod) {
    vterm_mouse_move(vt_.get(), row, column, mod);
    flush_terminal_output();
}

void PtyTerminal::mouse_button(int button, bool pressed, VTermModifier mod) {
    vterm_mouse_button(vt_.get(), button, pressed, mod);
    flush_terminal_output();
}

void PtyTerminal::send_raw(std::string_view bytes) { write_all(bytes); }

void PtyTerminal::paste(std::string_view bytes) {
    vterm_keyboard_start_paste(vt_.get());
    flush_terminal_output();
    write_all(bytes);
    vterm_keyboard_end_paste(vt_.get());
    flush_terminal_output();
}

TermCell PtyTerminal::cell(int row, int column) const {
    TermCell out;
    VTermScreenCell c{};
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_ ||
        !vterm_screen_get_cell(screen_, VTermPos{row, column}, &c)) {
        out.text = " ";
        return out;
    }
    if (c.chars[0] == 0) {
        out.text = " ";
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0 && c.chars[i] <= 0x10FFFF; ++i)
            append_utf8(out.text, c.chars[i]);
    }
    out.foreground = convert(screen_, c.fg, true);
    out.background = convert(screen_, c.bg, false);
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    out.italic = c.attrs.italic;
    out.underline = c.attrs.underline;
    return out;
}

std::string PtyTerminal::row_text(int row) const {
    std::string text;
    for (int col = 0; col < columns_; ++col) text += cell(row, col).text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string PtyTerminal::screen_text() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) text += row_text(row) + "\n";
    return text;
}

bool PtyTerminal::row_contains(int row, std::string_view text) const {
    return row_text(row).find(text) != std::string::npos;
}

termios PtyTerminal::terminal_modes() const {
    termios modes{};
    // On Linux the master answers for the pair.
    tcgetattr(master_.fd, &modes);
    return modes;
}

TermCursor PtyTerminal::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(state_, &pos);
    return TermCursor{pos.row, pos.col, cursor_visible_};
}

int PtyTerminal::standard_colour_index(const TermColour& colour) const {
    if (colour.kind == TermColour::Kind::Default) return -1;
    if (colour.kind == TermColour::Kind::Indexed && colour.index < 16) return colour.index;
    for (int i = 0; i < 16; ++i) {
        VTermColor p{};
        vterm_state_get_palette_color(state_, i, &p);
        vterm_state_convert_color_to_rgb(state_, &p);
        if (p.rgb.red == colour.red && p.rgb.green == colour.green && p.rgb.blue == colour.blue) return i;
    }
    return -1;
}

std::string describe(const TermColour& colour) {
    char text[48];
    switch (colour.kind) {
    case TermColour::Kind::Default: return "default";
    case TermColour::Kind::Indexed: std::snprintf(text, sizeof text, "idx %d", colour.index); return text;
    case TermColour::Kind::Rgb:
        std::snprintf(text, sizeof text, "rgb(%d,%d,%d)", colour.red, colour.green, colour.blue);
        return text;
    }
    return "?";
}

}  // namespace termtest

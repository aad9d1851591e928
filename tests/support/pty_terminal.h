// Whole-program test harness: one program runs in a pseudo-terminal, and
// everything it writes goes into a libvterm terminal emulator, whose screen
// the test reads back (cell text, colours, attributes, cursor, alternate
// screen). Keys and mouse actions are encoded by libvterm's own keyboard and
// mouse code, so the program gets the bytes an xterm-like terminal sends.
//
// Coordinates are (row, column), 0-based, as libvterm counts them. Times are
// std::chrono::steady_clock. The programs under test live elsewhere; the
// tests in tests/terminal/ and the benchmarks in bench/ use this.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vterm.h>

namespace termtest {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct LaunchOptions {
    std::vector<std::string> argv;  // argv[0] is looked up along PATH when it has no '/'
    // Added to (or replacing in) the harness's own environment. The harness
    // sets TERM=xterm-256color and a UTF-8 locale first and removes LINES,
    // COLUMNS and NO_COLOR, so the program sizes itself from the pty and
    // draws in colour; entries here win.
    std::vector<std::pair<std::string, std::string>> environment;
    std::string working_directory;  // empty: the harness's own
    int rows = 25;
    int columns = 80;
    bool record_output = false;  // keep every byte the program writes (output())
};

// Options for a program with only its command line.
inline LaunchOptions command_line(std::vector<std::string> argv) {
    LaunchOptions o;
    o.argv = std::move(argv);
    return o;
}

// VTERM_KEY_FUNCTION(n) is an int; the keyboard takes a VTermKey.
constexpr VTermKey function_key(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n); }

// A colour as libvterm holds it: the terminal's default, a palette index
// (0-255) or direct RGB.
struct TermColour {
    enum class Kind { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    int index = -1;  // Indexed only
    std::uint8_t red = 0, green = 0, blue = 0;  // Rgb, and for every kind the RGB libvterm resolves it to
};

struct TermCell {
    std::string text;  // UTF-8; a cell never written reads as " "
    TermColour foreground;
    TermColour background;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool italic = false;
    int underline = 0;  // VTERM_UNDERLINE_*
};

struct TermCursor {
    int row = 0;
    int column = 0;
    bool visible = true;
};

// Exit of the child as waitpid reports it.
struct ChildExit {
    bool exited = false;  // normal exit: status is valid
    int status = -1;
    int signal = 0;       // killed by this signal
};

// File descriptor, child process and VTerm, each owned once and released in
// the reverse order of creation.
struct FdOwner {
    int fd = -1;
    FdOwner() = default;
    explicit FdOwner(int f) : fd(f) {}
    FdOwner(const FdOwner&) = delete;
    FdOwner& operator=(const FdOwner&) = delete;
    ~FdOwner();
};

// libvterm 0.1.4 acts only on the first mode of a DEC private mode set or
// reset with several (CSI ? 1006;1000 h, which ncurses sends to switch the
// mouse on); xterm acts on all. This splits such a sequence into one per
// mode before libvterm sees it, keeping a sequence cut between two reads
// until its end arrives.
struct DecModeSplitter {
    std::string pending;
    std::string feed(std::string_view bytes);
};

struct VTermDeleter {
    void operator()(VTerm* vt) const { vterm_free(vt); }
};

class PtyTerminal {
public:
    explicit PtyTerminal(const LaunchOptions& options);
    ~PtyTerminal();  // kills the child's process group if it still runs, and reaps it
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    pid_t pid() const { return pid_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // Input, as the terminal would send it. Characters go through
    // vterm_keyboard_unichar one code point at a time (UTF-8 in).
    void send_text(std::string_view utf8);
    void send_char(std::uint32_t code_point, VTermModifier mod = VTERM_MOD_NONE);
    void send_key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
    // The pointer moves to a cell; reported only if the program asked for
    // motion (or drag) tracking, as a real terminal does.
    void mouse_move(int row, int column, VTermModifier mod = VTERM_MOD_NONE);
    // button 1 left, 2 middle, 3 right, 4/5 wheel.
    void mouse_button(int button, bool pressed, VTermModifier mod = VTERM_MOD_NONE);
    // Bytes as they are, for what libvterm does not encode the way we want.
    void send_raw(std::string_view bytes);
    // A paste, as the terminal pastes: the bytes as they are, between
    // ESC [ 200 ~ and ESC [ 201 ~ when the program has turned bracketed
    // paste on (mode 2004, which libvterm keeps), alone when it has not.
    void paste(std::string_view bytes);

    // Reads whatever output arrives within the timeout (0: only what is
    // already there) and feeds it to the emulator. False once the program's
    // side of the pty is closed and drained.
    bool pump(Millis timeout = Millis(0));
    // Pumps until the predicate holds (checked first, and after every chunk
    // of output) or the timeout runs out; the predicate's last answer.
    bool wait_until(const std::function<bool()>& predicate, Millis timeout);
    // Pumps until no output has come for `quiet` or the timeout runs out;
    // true when it went quiet.
    bool wait_quiet(Millis quiet, Millis timeout);
    // Pumps until the pty closes, then reaps the child. Empty when it has
    // not ended within the timeout (it keeps running).
    std::optional<ChildExit> wait_exit(Millis timeout);
    bool output_closed() const { return closed_; }

    // Screen, as libvterm's screen layer shows it now.
    TermCell cell(int row, int column) const;
    std::string row_text(int row) const;  // the row's cells joined, trailing blanks removed
    std::string screen_text() const;      // every row, each ended by '\n'
    bool row_contains(int row, std::string_view text) const;
    TermCursor cursor() const;
    // The pseudo-terminal's modes (echo, canonical input, ...) as the
    // program's side has them now.
    termios terminal_modes() const;
    bool alternate_screen() const { return alt_screen_; }
    int mouse_mode() const { return mouse_mode_; }  // VTERM_PROP_MOUSE_*
    int bell_count() const { return bells_; }
    // Which of the emulator's 16 standard palette colours a cell colour is:
    // its index when it is one of them (by index or by exact RGB), else -1
    // (the terminal default, or any other colour).
    int standard_colour_index(const TermColour& colour) const;

    // Every byte the program wrote so far, as it wrote it, when the launch
    // options asked for it (for what the screen cannot tell: which bytes).
    const std::string& output() const { return output_; }

    // Output accounting for benchmarks.
    std::uint64_t bytes_received() const { return bytes_received_; }
    void mark() { mark_ = bytes_received_; }
    std::uint64_t bytes_since_mark() const { return bytes_received_ - mark_; }
    Clock::time_point last_output_time() const { return last_output_; }
    Clock::time_point start_time() const { return started_; }

private:
    void flush_terminal_output();  // what libvterm wants to send goes to the pty
    void write_all(std::string_view bytes);
    std::size_t read_available(int timeout_ms);
    void reap(int options);

    static int on_settermprop(VTermProp prop, VTermValue* val, void* user);
    static int on_bell(void* user);

    int rows_;
    int columns_;
    FdOwner master_;
    pid_t pid_ = -1;
    std::optional<ChildExit> exit_;
    std::unique_ptr<VTerm, VTermDeleter> vt_;
    VTermScreen* screen_ = nullptr;
    VTermState* state_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    DecModeSplitter splitter_;

    bool record_output_ = false;
    std::string output_;
    bool closed_ = false;
    bool alt_screen_ = false;
    bool cursor_visible_ = true;
    int mouse_mode_ = 0;
    int bells_ = 0;
    std::uint64_t bytes_received_ = 0;
    std::uint64_t mark_ = 0;
    Clock::time_point started_;
    Clock::time_point last_output_;
};

// For failure messages: the colour as "idx 11", "rgb(255,255,85)" or "default".
std::string describe(const TermColour& colour);

}  // namespace termtest

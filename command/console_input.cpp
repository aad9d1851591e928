// The command processor's input: the BIOS keyboard buffer through INT 16h,
// lines from the terminal, a key for PAUSE, Ctrl-C at the prompt; see
// console_input.h.
#include "command/console_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "command/command_processor.h"
#include "command/standard_streams.h"
#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace command {
namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kTab = 9;

volatile std::sig_atomic_t g_break = 0;

extern "C" void on_break(int) { g_break = 1; }

// One keystroke through INT 16h function 00h. Called only while a key
// waits, so it never sits in the BIOS's wait for one.
struct Keystroke {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
};
Keystroke read_keystroke() {
    pc::RegisterBlock in{};
    pc::RegisterBlock out{};
    in.ah = 0x00;  // read a keystroke
    pc::call_interrupt(0x16, in, out);
    return {static_cast<std::uint8_t>(out.al), static_cast<std::uint8_t>(out.ah)};
}

// The mode one key needs, and the prompt's own line editor too: no line
// editing and no echo by the driver, but Ctrl-C still a signal (the
// prompt's break).
void single_key(termios& t) {
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}


void echo(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

// What a key sequence the terminal sends (CSI parameters up to the final
// byte, or SS3 and its byte) still needs after its Esc: the prompt has no
// use for them, and they are read whole so that none of their bytes lands
// in the line.
struct SequenceSkip {
    enum class State { None, Escape, Csi, Ss3 } state = State::None;
    // True while `c` belongs to a sequence (and is dropped).
    bool take(unsigned char c) {
        switch (state) {
            case State::None:
                if (c != kEscape) return false;
                state = State::Escape;
                return true;
            case State::Escape:
                state = c == '[' ? State::Csi : c == 'O' ? State::Ss3 : State::None;
                return true;  // Esc and one other byte: Alt with a key, nothing here
            case State::Csi:
                if (c >= 0x40 && c <= 0x7E) state = State::None;  // the final byte
                return true;
            case State::Ss3:
                state = State::None;
                return true;
        }
        return false;
    }
};

// The line, edited here: printable bytes echoed and kept, the erase key
// (and Backspace) takes the last character (a UTF-8 character whole),
// Enter ends the line, and the sequences of cursor and function keys are
// dropped. A byte that breaks off a sequence is taken as itself.
LineRead edit_terminal_line(int fd, std::string& line, const TerminalModeScope& mode) {
    bool too_long = line.size() > kMaxLineLength;
    SequenceSkip skip;
    while (true) {
        unsigned char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR) {
                if (take_break()) return LineRead::Interrupted;
                continue;
            }
            return line.empty() ? LineRead::EndOfInput : LineRead::Line;
        }
        if (n == 0) return line.empty() ? LineRead::EndOfInput : LineRead::Line;
        if (skip.take(c)) continue;
        if (c == '\r' || c == '\n') {
            echo("\r\n");
            break;
        }
        if (c == static_cast<unsigned char>(mode.erase()) || c == kBackspace || c == 0x7F) {
            if (line.empty()) continue;
            // A UTF-8 character's continuation bytes go with it.
            while (line.size() > 1 && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
            line.pop_back();
            echo("\b \b");
            continue;
        }
        if (c < 0x20 && c != kTab) continue;  // other control characters mean nothing here
        if (line.size() < kMaxLineLength) {
            line += static_cast<char>(c);
            echo(std::string_view(reinterpret_cast<const char*>(&c), 1));
        } else {
            too_long = true;
        }
    }
    return too_long ? LineRead::TooLong : LineRead::Line;
}

}  // namespace

KeyboardText take_keyboard_text() {
    KeyboardText k;
    while (pc::keyboard_count() > 0) {
        const Keystroke key = read_keystroke();
        const std::uint8_t c = key.character;
        if (c == kCarriageReturn) {
            k.complete = true;
            break;
        }
        if (c == kBackspace) {
            if (!k.text.empty()) k.text.pop_back();
        } else if (c == kEscape) {
            k.text.clear();
        } else if (c == kTab || c >= 0x20) {
            // 0x00, and 0xE0 with a scan code, mark extended keys (arrows,
            // F-keys): not text. 0xE0 typed on its own (Alt and 224) is text.
            if (c != 0xE0 || key.scan == 0) k.text += static_cast<char>(c);
        }
    }
    return k;
}

bool keyboard_line_waiting() {
    using namespace pc::bda;
    int count = pc::keyboard_count();  // also puts scribbled pointers right
    std::uint16_t slot = pc::read_word(kSegment, kKeyboardHead);
    for (; count > 0; --count) {
        if (pc::read_byte(kSegment, slot) == kCarriageReturn) return true;
        slot = static_cast<std::uint16_t>(slot + 2);
        if (slot >= kKeyboardBufferEnd) slot = kKeyboardBufferStart;
    }
    return false;
}

// A paste at the prompt is text typed into the line, as at a shell's
// prompt: bracketed paste is off here (the program that drew the screen
// turns it off before it hands the terminal to a child, and the command
// processor never turns it on), so pasted bytes come as typed ones. A
// pasted line end ends the line like Enter, so a pasted list of commands
// runs one by one, as DOS ran keys typed ahead.
LineRead read_terminal_line(int fd, std::string& line) {
    // At a terminal the line is edited here, not by the driver, whose
    // cooked mode would put End, the arrows and the F-keys into the line as
    // ^[[4~ and the like. From a file or a pipe the bytes are the line.
    if (const TerminalModeScope mode(fd, single_key); mode.active()) return edit_terminal_line(fd, line, mode);
    bool too_long = line.size() > kMaxLineLength;
    bool any = !line.empty();
    while (true) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR) {
                if (take_break()) return LineRead::Interrupted;
                continue;
            }
            return any ? LineRead::Line : LineRead::EndOfInput;
        }
        if (n == 0) {
            if (too_long) return LineRead::TooLong;
            return any ? LineRead::Line : LineRead::EndOfInput;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxLineLength)
            line += c;
        else
            too_long = true;
    }
    if (too_long) return LineRead::TooLong;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::Line;
}

void show_keyboard_text(const KeyboardText& typed) {
    write_output(typed.complete ? typed.text + "\n" : typed.text);
}

LineRead read_console_line(int fd, std::string& line, bool show_piped) {
    KeyboardText typed = take_keyboard_text();
    show_keyboard_text(typed);
    line = std::move(typed.text);
    if (typed.complete) return LineRead::Line;
    const std::size_t from_keyboard = line.size();
    const LineRead r = read_terminal_line(fd, line);
    if (r == LineRead::Line && show_piped && ::isatty(fd) != 1) write_output(line.substr(from_keyboard) + "\n");
    return r;
}

void wait_for_key(int fd) { read_key(fd); }

std::optional<char> read_key(int fd) {
    if (pc::keyboard_count() > 0) return static_cast<char>(read_keystroke().character);
    const TerminalModeScope mode(fd, single_key);
    char c = 0;
    while (true) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR && !take_break()) continue;
        return std::nullopt;
    }
}

BreakCatcher::BreakCatcher() {
    struct sigaction catcher {};
    catcher.sa_handler = on_break;
    sigemptyset(&catcher.sa_mask);
    catcher.sa_flags = 0;  // no SA_RESTART: a read waiting for a line must end
    sigaction(SIGINT, &catcher, &old_);
}

BreakCatcher::~BreakCatcher() { sigaction(SIGINT, &old_, nullptr); }

bool break_pending() { return g_break != 0; }

TerminalModeScope::TerminalModeScope(int fd, void (*change)(termios&)) : fd_(fd) {
    if (::isatty(fd_) != 1 || ::tcgetattr(fd_, &old_) != 0) return;
    termios t = old_;
    change(t);
    active_ = ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

TerminalModeScope::~TerminalModeScope() {
    if (active_) ::tcsetattr(fd_, TCSANOW, &old_);
}

bool take_break() {
    if (g_break == 0) return false;
    g_break = 0;
    return true;
}

}  // namespace command

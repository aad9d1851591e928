// The command processor's input: the BIOS keyboard buffer through INT 16h,
// lines from the terminal, a key for PAUSE, Ctrl-C at the prompt; see
// console_input.h.
#include "command/console_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "command/command_processor.h"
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

// The terminal in the mode one key needs (no line, no echo), put back after.
class SingleKeyMode {
public:
    explicit SingleKeyMode(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &old_) != 0) return;
        termios raw = old_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~SingleKeyMode() {
        if (active_) ::tcsetattr(fd_, TCSANOW, &old_);
    }
    SingleKeyMode(const SingleKeyMode&) = delete;
    SingleKeyMode& operator=(const SingleKeyMode&) = delete;

private:
    int fd_;
    termios old_{};
    bool active_ = false;
};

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
// prompt: the terminal here is the shell's, in its cooked modes, with
// bracketed paste off (the program that drew the screen turns it off before
// it hands the terminal to a child, and the command processor never turns
// it on), so pasted bytes come as typed ones and the terminal driver's line
// editing is the field's. A pasted line end ends the line like Enter, so a
// pasted list of commands runs one by one, as DOS ran keys typed ahead.
LineRead read_terminal_line(int fd, std::string& line) {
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

void wait_for_key(int fd) {
    if (pc::keyboard_count() > 0) {
        read_keystroke();
        return;
    }
    SingleKeyMode mode(fd);
    char c = 0;
    while (::read(fd, &c, 1) < 0 && errno == EINTR) {
        if (take_break()) return;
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

bool take_break() {
    if (g_break == 0) return false;
    g_break = 0;
    return true;
}

}  // namespace command

// The console backend; see console_backend.h. The host clock is
// host_clock.cpp's; booting the machine is machine.cpp's; characters to BIOS
// keystrokes are bios_keys.cpp's.
#include "pc/console_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "pc/bios_data_area.h"
#include "pc/bios_keys.h"
#include "pc/host_clock.h"
#include "pc/machine.h"
#include "pc/machine_profile.h"
#include "pc/services.h"

namespace pc {
namespace {

// Back-to-back tones (the error signal is nine of one tick each) ring the
// bell at most once in this many ticks, as on the terminal backend.
constexpr std::uint32_t kBellSpacingTicks = 3;

// The keyboard, for a program that waits for a key (the launcher's "any
// key"). The terminal is put in raw mode only while such a wait finds the
// BIOS buffer empty, and back in the modes it had as soon as a key came: the
// rest of the time the terminal is the shell's (a command processor reads
// whole lines from it, a child program gets it as it is). Input typed while
// the modes are cooked waits in the tty and is read at the next raw wait.
// Ctrl-C is a keystroke then, not a signal (ISIG off): a program waiting for
// a key ignores breaks, as the launcher's must. Escape sequences arrive as
// their separate bytes: nothing here needs to tell one function key from
// another.
class RawKeyboard {
public:
    RawKeyboard() = default;
    RawKeyboard(const RawKeyboard&) = delete;
    RawKeyboard& operator=(const RawKeyboard&) = delete;
    ~RawKeyboard() {
        restore();
        if (fd_ > STDERR_FILENO) close(fd_);
    }

    static constexpr std::uint64_t kUntilInput = UINT64_MAX;

    // Moves what is waiting at the terminal into the BIOS buffer, waiting
    // up to `micros` for it (0: only what is there; kUntilInput: as long as
    // it takes); false when there is no terminal (then there is no keyboard
    // at all).
    bool poll(std::uint64_t micros) {
        if (!enter()) return false;
        const bool may_wait = micros != 0;
        pollfd fd{.fd = fd_, .events = POLLIN, .revents = 0};
        timespec timeout{.tv_sec = static_cast<time_t>(micros / 1'000'000),
                         .tv_nsec = static_cast<long>((micros % 1'000'000) * 1000)};
        const int ready = ppoll(&fd, 1, micros == kUntilInput ? nullptr : &timeout, nullptr);
        if (ready <= 0) return true;
        // Only as many bytes as the BIOS buffer has room for: the rest of a
        // fast burst stays in the terminal's input for a later poll rather
        // than being lost.
        const int room = bda::kKeyboardBufferKeys - keyboard_count();
        if (room <= 0) {
            if (may_wait) sleep_until_next_host_tick();
            return true;
        }
        unsigned char bytes[bda::kKeyboardBufferKeys];
        const ssize_t n = read(fd_, bytes, static_cast<std::size_t>(room));
        if (n <= 0) {
            // End of input or a hung-up terminal: no key will ever come, so
            // the wait becomes a sleep, never a spin.
            if (may_wait) sleep_until_next_host_tick();
            return true;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const BiosKey key = key_for_character(bytes[i]);
            keyboard_push(key.scan, key.character);
        }
        restore();
        return true;
    }

    void restore() {
        if (!raw_) return;
        tcsetattr(fd_, TCSANOW, &saved_);
        raw_ = false;
    }

private:
    // The keys are the controlling terminal's, whatever standard input was
    // redirected from; standard input only when there is no such terminal
    // but it is one.
    bool open_terminal() {
        if (fd_ >= 0) return true;
        fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 && isatty(STDIN_FILENO) != 0) fd_ = STDIN_FILENO;
        return fd_ >= 0;
    }

    bool enter() {
        if (raw_) return true;
        if (!open_terminal() || tcgetattr(fd_, &saved_) != 0) return false;
        termios raw = saved_;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(fd_, TCSANOW, &raw) != 0) return false;
        raw_ = true;
        return true;
    }

    int fd_ = -1;
    termios saved_{};
    bool raw_ = false;
};

// The controlling terminal, or standard input when there is none but it is
// a terminal; -1 without either. Opened once.
int terminal_fd() {
    static int fd = -2;
    if (fd != -2) return fd;
    fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && isatty(STDIN_FILENO) != 0) fd = STDIN_FILENO;
    return fd;
}

// The terminal as it was when a child was handed it, put back after the
// child whatever the child did to it: a program killed outright (SIGKILL, a
// crash) undoes nothing, and the next line written here, or the shell after
// us, would get a terminal without echo and carriage returns. The modes,
// and the foreground when this process had it: a job-control shell run as a
// child gives the terminal to a group of its own and may die before it
// gives it back. A shell does the same for the jobs it runs.
class ChildTerminal {
public:
    void save() {
        fd_ = terminal_fd();
        saved_ = fd_ >= 0 && tcgetattr(fd_, &modes_) == 0;
        foreground_ = saved_ && tcgetpgrp(fd_) == getpgrp();
    }

    void restore() {
        if (!saved_) return;
        saved_ = false;
        // Done from a background group, both would stop this process with
        // SIGTTOU unless it is held.
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        if (foreground_ && tcgetpgrp(fd_) != getpgrp()) tcsetpgrp(fd_, getpgrp());
        tcsetattr(fd_, TCSANOW, &modes_);
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }

    // What a full-screen program of ours may have left on, turned off in
    // one write, in the forms of the xterm family, which terminals of other
    // families ignore (the program's own TERM entry is not at hand here):
    // CAN first, for a sequence the program was killed in the middle of;
    // the normal screen last, which puts the cursor back where the program
    // found it.
    void give_back_full_screen() const {
        static constexpr char kGiveBack[] =
            "\030"                                           // CAN
            "\033[?1003l\033[?1002l\033[?1000l\033[?1006l"  // mouse reports: motion, drag, buttons, SGR form
            "\033[?2004l"                                    // bracketed paste
            "\033[>4;0m"                                     // modifyOtherKeys
            "\033[?1l\033>"                                  // cursor and keypad keys in their normal modes
            "\033(B\033[m"                                   // ASCII, attributes off
            "\033[?12l\033[?25h"                             // cursor steady and shown
            "\033[?1049l";                                   // the normal screen, the cursor as it was there
        const int fd = terminal_fd();
        if (fd < 0) return;
        [[maybe_unused]] const ssize_t written = write(fd, kGiveBack, sizeof kGiveBack - 1);
    }

private:
    int fd_ = -1;
    termios modes_{};
    bool saved_ = false;
    bool foreground_ = false;
};

class ConsoleBackend final : public Backend {
public:
    // Nothing is drawn: what the program says goes to its standard streams.
    void present() override {}

    // A poll for a key reads the terminal (RawKeyboard); without one it only
    // lets time pass, one tick at a time, without spinning.
    void keyboard_idle(bool may_wait) override {
        const std::uint64_t micros = may_wait ? host_micros_until_next_tick() : 0;
        if (!keyboard_.poll(micros) && may_wait) sleep_until_next_host_tick();
    }
    // The launcher's "any key" sleeps until the key comes; the idle word of
    // a program is taken as the terminal backend takes it.
    void keyboard_wait(std::optional<std::uint32_t> until_tick) override {
        const std::uint64_t micros = until_tick ? host_micros_until_tick(*until_tick) : RawKeyboard::kUntilInput;
        if (!keyboard_.poll(micros)) sleep_until_next_host_tick();
    }
    void halt() override { sleep_until_next_host_tick(); }
    void poll_input() override {}

    std::uint32_t ticks_since_midnight() override { return host_ticks_since_midnight(); }

    // A tone rings the terminal bell on standard error, so a beep is heard
    // where the program's messages are read. Only when standard error is a
    // terminal: a BEL byte in a log file or a pipe tells nobody anything.
    void speaker(std::uint32_t frequency_hz) override {
        const bool starts = frequency_hz != 0 && !sounding_;
        sounding_ = frequency_hz != 0;
        if (!starts || isatty(STDERR_FILENO) == 0) return;
        const std::uint32_t now = ticks_since_midnight();
        const std::uint32_t since = (now + bda::kTicksPerDay - bell_tick_) % bda::kTicksPerDay;
        if (bell_rang_ && since < kBellSpacingTicks) return;
        std::fputc('\a', stderr);
        std::fflush(stderr);
        bell_rang_ = true;
        bell_tick_ = now;
    }

    // The terminal is in the shell's modes except during a wait for a key;
    // a child gets it so, and this program gets it back so, whatever
    // happened to the child.
    void release_terminal() override {
        keyboard_.restore();
        child_terminal_.save();
    }
    void reclaim_terminal() override { child_terminal_.restore(); }
    void give_back_full_screen() override { child_terminal_.give_back_full_screen(); }

    [[noreturn]] void exit_program(int status) override {
        keyboard_.restore();
        // std::exit flushes and closes the standard streams, so the last
        // line the program wrote is not lost in a buffer.
        std::exit(status);
    }

private:
    RawKeyboard keyboard_;
    ChildTerminal child_terminal_;
    bool sounding_ = false;
    bool bell_rang_ = false;
    std::uint32_t bell_tick_ = 0;
};

}  // namespace

void boot_console() { boot(MachineProfile{}, std::make_unique<ConsoleBackend>()); }

std::unique_ptr<Backend> make_console_backend() { return std::make_unique<ConsoleBackend>(); }

}  // namespace pc

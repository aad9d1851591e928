// Where the command processor's input comes from: keystrokes waiting in the
// BIOS keyboard buffer (left there by a program that ended, as the menu
// program leaves the batch file's name), read through INT 16h; lines from
// the terminal's standard input; one key for PAUSE; and Ctrl-C at the
// prompt. The buffer itself is pc/int16_keyboard.cpp's; what the lines do is
// prompt.cpp's and command_processor.cpp's.
#pragma once

#include <termios.h>

#include <csignal>
#include <optional>
#include <string>

namespace command {

// The keystrokes waiting in the BIOS buffer, read up to and including a
// carriage return, edited as DOS's line input edits them: backspace takes
// the last character back, Esc drops what came before it, extended keys and
// other control characters are ignored. complete: a carriage return ended
// them; otherwise the buffer ran out first (and the line goes on at the
// terminal).
struct KeyboardText {
    std::string text;
    bool complete = false;
};
KeyboardText take_keyboard_text();

// True when a carriage return is among the keystrokes waiting: a whole line
// is there. Nothing is read.
bool keyboard_line_waiting();

enum class LineRead { Line, EndOfInput, Interrupted, TooLong };

// Reads the rest of a line from the descriptor into `line` (which may hold
// the start of it already), one byte at a time so that nothing meant for the
// programs the line starts is read ahead; the line feed ends it and a CR
// before it is dropped. The end of the input after some text still gives
// that text as a line. A line longer than kMaxLineLength is read to its end
// and refused (TooLong). Ctrl-C while waiting gives Interrupted.
LineRead read_terminal_line(int fd, std::string& line);

// The keyboard's part of a line, shown after the question or the prompt as
// typing it would have shown it (with its line end when it was whole); the
// terminal echoes its own part.
void show_keyboard_text(const KeyboardText& typed);

// A whole line as DOS's buffered input reads it: the keystrokes waiting in
// the BIOS buffer first (shown), then the rest from the descriptor. What
// comes from input that is not a terminal echoes nothing by itself; with
// show_piped it is shown with its line end, so that the output reads as a
// session. The prompt and the questions of DATE and TIME read this way.
LineRead read_console_line(int fd, std::string& line, bool show_piped);

// PAUSE: a keystroke waiting in the BIOS buffer, else one key at the
// terminal (taken without waiting for Enter and without echo), else one
// byte of the input.
void wait_for_key(int fd);

// One key for a question (COPY's and DEL's): as wait_for_key takes it, and
// the character it gives; none at the end of the input or on Ctrl-C.
std::optional<char> read_key(int fd);

// Ctrl-C at the interactive prompt ends the line being typed and the batch
// files that run, instead of the processor. Installed for the lifetime of
// an object; while a program runs, dos_exec ignores Ctrl-C here in any case.
class BreakCatcher {
public:
    BreakCatcher();
    ~BreakCatcher();
    BreakCatcher(const BreakCatcher&) = delete;
    BreakCatcher& operator=(const BreakCatcher&) = delete;

private:
    struct sigaction old_ {};
};
// A terminal's mode changed for a while (`change` edits a copy of the
// current one) and put back after; nothing happens where fd is no terminal.
class TerminalModeScope {
public:
    TerminalModeScope(int fd, void (*change)(termios&));
    ~TerminalModeScope();
    TerminalModeScope(const TerminalModeScope&) = delete;
    TerminalModeScope& operator=(const TerminalModeScope&) = delete;
    bool active() const { return active_; }
    // The driver's own erase character (DEL or Backspace, as stty has it).
    char erase() const { return static_cast<char>(old_.c_cc[VERASE]); }

private:
    int fd_;
    termios old_{};
    bool active_ = false;
};

// True once after each Ctrl-C that BreakCatcher caught.
bool take_break();
// Whether a Ctrl-C is waiting to be taken, leaving it there: a long command
// stops at it and the batch loop or the prompt still sees it.
bool break_pending();

}  // namespace command

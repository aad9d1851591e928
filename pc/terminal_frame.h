// One write() per frame: what ncurses and the terminal backend write to the
// terminal while a frame is drawn is collected here and handed to the
// terminal whole when the frame ends, so the terminal never shows half a
// screen and a frame costs one system call. ncurses alone cannot promise
// that: a program that never called endwin gets its output flushed after
// every cursor move, one write for each row the update touches.
//
// The collecting is done by the programs linked with the linker's
// `--wrap=write` (pc/CMakeLists.txt, dormek_static_program): every write()
// in them, ncurses's included, comes to __wrap_write, which keeps what goes
// to the terminal during a frame and passes everything else on. Without the
// wrap (tests, sanitizer builds) nothing is collected and ncurses writes as
// it always does; the bytes are the same either way.
//
// The terminal backend (terminal_backend.cpp) marks the frames.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace pc {

// From now on, what is written to `fd` is kept instead of written. Frames
// nest: a frame begun inside another ends with the outer one.
void begin_terminal_frame(int fd);
// Writes what was kept in one write() and stops keeping, at the end of the
// outermost frame.
void end_terminal_frame();
// Forgets what was kept without writing it; for a signal handler that gives
// the terminal back on its own (async-signal-safe).
void drop_terminal_frame();

// A frame for the scope it lives in.
class TerminalFrame {
public:
    explicit TerminalFrame(int fd) { begin_terminal_frame(fd); }
    ~TerminalFrame() { end_terminal_frame(); }
    TerminalFrame(const TerminalFrame&) = delete;
    TerminalFrame& operator=(const TerminalFrame&) = delete;
};

// write() itself, past the collecting: for what must reach the terminal at
// once whatever is being drawn (a signal handler's restore bytes).
ssize_t write_to_terminal_now(int fd, const void* bytes, std::size_t size);

}  // namespace pc

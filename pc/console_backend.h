// The console backend: the emulated PC for programs that only write lines to
// standard output and never draw on the screen (convdat). Video memory stays
// in machine memory and is never shown; the clock is the host's; keys come
// from the terminal on standard input, read raw only while a program waits
// for one. A child gets the terminal in the modes the shell gave it, and
// this program gets them back after it, whatever became of the child. The
// terminal backend (terminal_backend.h) is for programs
// that draw, the scripted one (scripted_backend.h) for tests.
#pragma once

#include <memory>

#include "pc/backend.h"

namespace pc {

// Boots the default machine profile with the console backend. The program's
// standard streams stay as the host gave them.
void boot_console();
// The backend alone, for the machine session (machine_session.cpp), which
// boots or attaches the machine itself.
std::unique_ptr<Backend> make_console_backend();

}  // namespace pc

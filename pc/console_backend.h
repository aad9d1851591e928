// The console backend: the emulated PC for programs that only write lines to
// standard output and never draw on the screen (convdat). Video memory stays
// in machine memory and is never shown; the clock is the host's; there is no
// keyboard input. The terminal backend (terminal_backend.h) is for programs
// that draw, the scripted one (scripted_backend.h) for tests.
#pragma once

namespace pc {

// Boots the default machine profile with the console backend. The program's
// standard streams stay as the host gave them.
void boot_console();

}  // namespace pc

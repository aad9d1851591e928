// The launcher: the small resident program that starts the menu program in a
// loop, runs the Direct commands it hands over, and keeps Ctrl-C and
// Ctrl-Break away from both meanwhile. The hand-off block's layout is the
// menu program's (menu/state/handoff.h: the launcher only reads the fields
// by their offsets, so it does not link the menu); starting programs, the
// arena, the vectors and the keyboard are the PC layer's (pc/), reached
// through its interrupts and dos_exec.
#pragma once

#include <cstdio>

// The launcher's main after the machine is up: argv[1] the menu number to
// show first, argv[2] the text to log on return. Returns the exit status: 1
// when the menu program cannot be started, else 255. Messages go to `out`
// (standard output) and `err` (standard error).
int launcher_main(int argc, char** argv, std::FILE* out, std::FILE* err);

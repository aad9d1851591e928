// The command processor in session mode: what the machine session's first
// program does after its first command (pc/machine_session.h), as DOS's
// command processor reads what was left typed in the keyboard buffer. The
// loop itself is prompt.cpp's run_keyboard_lines.
#pragma once

namespace command {

// Runs every whole line waiting in the BIOS keyboard buffer, and the lines
// that those leave in turn, until none waits; returns the final status,
// first_status when no line waited.
int run_session_commands(int first_status);

}  // namespace command

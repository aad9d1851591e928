// The terminal backend: the emulated PC on an ordinary terminal through
// ncursesw. Video memory is drawn by diffing it with what the terminal shows,
// terminal keys become BIOS keystrokes, pasted text becomes typed characters
// while a field is edited (pc::set_text_entry in services.h) and nothing
// otherwise, terminal mouse reports feed the mouse driver, the speaker rings
// the bell, and the clock is the host's.
#pragma once

#include "pc/machine_profile.h"

namespace pc {

// The exit status of a program that finds no terminal it can draw on (none
// at all, TERM unset or unknown): DOS's "leave" for the launcher, so it
// stops instead of starting the menu program again.
inline constexpr int kTerminalUnusableStatus = 255;

// Boots the machine on the terminal: the profile named by PC_PROFILE, else
// VGA colour, or the monochrome adapter when the terminal has no colours
// (fewer than 8, or NO_COLOR set and not empty); the DOS version PC_DOS
// names, else 6.22.
void boot_terminal();
// Inside a machine session: takes the terminal and draws the machine that is
// already there (machine_session.cpp), with the session's profile.
void attach_terminal(const MachineProfile& profile);
// The profile boot_terminal would choose, read from PC_PROFILE, PC_DOS and the
// terminal's description without taking the terminal: the session's, when
// the session is created by a program that does not draw itself.
MachineProfile host_terminal_profile();

}  // namespace pc

// The terminal backend: the emulated PC on an ordinary terminal through
// ncursesw. Video memory is drawn by diffing it with what the terminal shows,
// terminal keys become BIOS keystrokes, terminal mouse reports feed the mouse
// driver, the speaker rings the bell, and the clock is the host's.
#pragma once

namespace pc {

// Boots the machine on the terminal: the profile named by PC_PROFILE, else
// VGA colour, or the monochrome adapter when the terminal has no colours.
void boot_terminal();

}  // namespace pc

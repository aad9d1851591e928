// The DOS shell reached from the setup menu and with F10 in a field: a
// secondary command processor under a saved and restored screen.
#pragma once

void dos_shell();
void save_cursor();
void restore_cursor();

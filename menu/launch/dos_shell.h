// The DOS shell reached from the setup menu and with F10 in a field: a
// secondary command processor under a saved and restored screen.
#pragma once

void dos_shell();
// Runs the selection editor's editor command (the text editor on the
// selection's file) under the same saved and restored screen and cursor;
// an empty command does nothing.
void edit_batch_file(const char* editor_command);
void save_cursor();
void restore_cursor();
// The saved cursor back to (0, 0), as before start-up. For tests.
void reset_dos_shell();

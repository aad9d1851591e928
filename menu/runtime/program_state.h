// The menu program's state as one thing: what start-up installs besides the
// data it reads (the hooks the screen toolkit calls for F1, F9 and F10), and
// the one reset that puts every subsystem back as before start-up, which
// every test calls before it runs a piece of the program.
#pragma once

// F1 opens the field's help topic, F9 the selection editor's editor
// command, F10 the DOS shell.
void install_field_key_hooks();

// Every subsystem back to its state before start-up (the video toolkit, the
// input state and its hooks, the clock, the drive checks' saved INT 24h
// vector, the DOS shell's saved cursor, the parameter answers, the start-up
// globals, the menu file access, the log, the hand-off block, the working
// settings, the header and menu in memory, the selection and colour
// editors), then the hooks installed as start-up installs them.
// The machine itself is the caller's: boot it first.
void reset_menu_program();

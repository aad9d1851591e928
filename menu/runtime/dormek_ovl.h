// dormek.ovl, the menu program, as a program: its options, the machine
// session on the terminal and the menu program's own main (startup.h). Its
// main is programs/programs_main.cpp's, which runs it when the program is
// started by the name dormek.ovl.
#pragma once

// Ends the process with the status the launcher reads; returns only for
// --help, --version or a wrong option, with the status to end with.
int dormek_ovl_main(int argc, char** argv);

// Entry point of dormek.ovl: the machine on the terminal, then the menu
// program's own main (startup.cpp), which ends the process with the exit
// status the launcher reads.
#include "menu/runtime/startup.h"
#include "pc/terminal_backend.h"

int main(int argc, char** argv) {
    pc::boot_terminal();
    dormek_main(argc, argv);
}

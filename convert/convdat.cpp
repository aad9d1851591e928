// Entry point of convdat: boots the machine on the console (it writes lines,
// it never draws), converts DORMEK.OLD in the current directory into
// DORMEK.DAT (converter.cpp) and ends with the conversion's exit status.
// Arguments are not read: the program takes none.
#include <cstdio>

#include "convert/converter.h"
#include "pc/console_backend.h"
#include "pc/machine.h"

int main() {
    pc::boot_console();
    pc::exit_program(run_convdat(stdout, stderr));
}

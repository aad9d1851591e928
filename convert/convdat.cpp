// Entry point of convdat: boots the machine on the console (it writes lines,
// it never draws), converts DORMEK.OLD in the current directory into
// DORMEK.DAT (converter.cpp) and ends with the conversion's exit status.
// Arguments are not read: the program takes none. Like every program of
// ours it runs inside the machine session (pc/machine_session.h).
#include <cstdio>

#include "command/session_commands.h"
#include "convert/converter.h"
#include "pc/machine.h"
#include "pc/machine_session.h"

int main(int argc, char** argv) {
    pc::start_machine(argc, argv, pc::BackendKind::Console, command::run_session_commands);
    pc::exit_program(run_convdat(stdout, stderr));
}

// Entry point of dkv: the machine session on the console (the launcher only
// writes lines and reads one key), then the launcher (launcher.cpp).
#include <cstdio>

#include "command/session_commands.h"
#include "launcher/launcher.h"
#include "pc/machine.h"
#include "pc/machine_session.h"

int main(int argc, char** argv) {
    pc::start_machine(argc, argv, pc::BackendKind::Console, command::run_session_commands);
    pc::exit_program(launcher_main(argc, argv, stdout, stderr));
}

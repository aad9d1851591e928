// Entry point of dormek.ovl: the machine session's memory on the terminal
// (pc/machine_session.h), then the menu program's own main (startup.cpp),
// which ends the process with the exit status the launcher reads.
#include "command/session_commands.h"
#include "menu/runtime/startup.h"
#include "pc/machine_session.h"

int main(int argc, char** argv) {
    pc::start_machine(argc, argv, pc::BackendKind::Terminal, command::run_session_commands);
    dormek_main(argc, argv);
}

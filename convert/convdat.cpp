// Entry point of convdat: its own options (--help, --version), then the
// machine on the console (it writes lines, it never draws), then the
// conversion of DORMEK.OLD in the current directory into DORMEK.DAT
// (converter.cpp), ending with the conversion's exit status. Like every
// program of ours it runs inside the machine session (pc/machine_session.h).
//
// The conversion takes no arguments, so any other word is refused before
// anything is read or written: someone who types "convdat old.dat" expects
// that file to be converted, and must not find DORMEK.DAT replaced from
// DORMEK.OLD instead. The options are read before the machine starts, so
// asking for the usage creates no session file.

#include <cstdio>

#include "command/session_commands.h"
#include "convert/converter.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/machine_session.h"

namespace {

// Beside the conversion's 0 and 1, as dormek's wrong command line.
constexpr int kUsageStatus = 2;

constexpr char kUsage[] =
    "Usage: convdat\n"
    "       convdat --help | --version\n"
    "Converts DORMEK.OLD, a menu file of the previous format in the current\n"
    "directory, into DORMEK.DAT beside it. An existing DORMEK.DAT is replaced\n"
    "only once the whole new file is on the disk, keeping its permissions; a new\n"
    "one is readable by you alone (it holds the passwords). At most 255 menus\n"
    "are converted.\n"
    "\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "\n"
    "Environment:\n"
    "  PC_DRIVE_X  host directory that drive X: stands for (C: is / by default)\n"
    "  PC_SESSION  the session to join (set by dkv); without one convdat runs\n"
    "              in a session of its own, whose file is in $XDG_RUNTIME_DIR\n"
    "              (else /dev/shm or /tmp) while it runs\n"
    "\n"
    "Files: reads DORMEK.OLD, writes DORMEK.DAT (through a temporary file\n"
    "beside it).\n"
    "\n"
    "Exit status: 0 converted, 1 not converted (DORMEK.DAT is as it was),\n"
    "2 a wrong command line (nothing read or written).\n"
    "See convdat(1).\n";

int usage_error(const char* what) {
    std::fprintf(stderr, "convdat: %s\nTry 'convdat --help' for more.\n", what);
    return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
    const pc::OptionsRead options = pc::read_host_options(argc, argv, {"convdat", kUsage, DORMEK_VERSION, kUsageStatus});
    if (options.end_now) return options.status;
    if (options.first_argument < argc)
        return usage_error("takes no arguments: it converts DORMEK.OLD in the current directory");
    pc::start_machine(pc::BackendKind::Console, command::run_session_commands);
    pc::exit_program(run_convdat(stdout, stderr));
}

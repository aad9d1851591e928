// Entry point of dkv: its own options (--help, --version), then the machine
// session on the console (the launcher only writes lines and reads one
// key), then the launcher (launcher.cpp).
//
// The options are read before the machine starts: asking for the usage
// creates no session file and starts nothing. Only the words in front of
// the first argument are options, so the menu number and the text after it
// reach the launcher as they were typed ("dkv 3 WP.EXE", "dkv 3 --help"
// logs "--help"); a negative number is an argument too, since "-1" is how
// the launcher itself says "no menu asked for". "--" ends the options.

#include <cstdio>
#include <string_view>
#include <vector>

#include "command/session_commands.h"
#include "launcher/dkv.h"
#include "launcher/launcher.h"
#include "pc/host_options.h"
#include "pc/machine.h"
#include "pc/machine_session.h"

namespace {

// Not 1 or 255: a batch file that reads dkv's ERRORLEVEL can tell a typing
// mistake from the menu's own ends.
constexpr int kUsageStatus = 2;

constexpr char kUsage[] =
    "Usage: dkv [MENU [TEXT]]\n"
    "       dkv --help | --version\n"
    "The program menu: shows the menus of DORMEK.DAT on the terminal and runs\n"
    "what is chosen. Run it in a directory of its own, where its files are kept.\n"
    "\n"
    "  MENU           the menu to show first (0, the main menu, when missing)\n"
    "  TEXT           logged as \"<- TEXT\" when the menu comes back\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "Only options in front of MENU are read as options.\n"
    "\n"
    "Keys: Up and Down to choose, Enter or a selection's letter to run it, Esc\n"
    "to leave, Insert for the setup menu, F1 for help.\n"
    "\n"
    "Environment:\n"
    "  PC_PROFILE  video adapter shown: vga (default), ega, cga, mda, hercules\n"
    "  PC_DOS      DOS version programs are told: 6.22 (default), 5.00, 4.01, 3.30\n"
    "  PC_DRIVE_X  host directory that drive X: stands for (C: is / by default)\n"
    "  NO_COLOR    set and not empty: no colours\n"
    "  DKVBAT      BATCH;DATA: names of the batch file and of the menu file and\n"
    "              log, without extension (_dkv, DORMEK by default)\n"
    "  PATH        where dormek.ovl, command.com and the menus' programs are found\n"
    "  PC_SESSION  set by dkv: the session file, for the programs it runs\n"
    "  COMSPEC     set by dkv: the command processor, command.com beside dkv\n"
    "\n"
    "Files (in the current directory unless found along PATH):\n"
    "  DORMEK.DAT  menus, settings and passwords; created readable by you alone\n"
    "  DORMEK.LOG  the activity log, when logging is on\n"
    "  _dkv.bat    written for a Batch selection\n"
    "  pc-session-*  the session while dkv runs, in $XDG_RUNTIME_DIR (else\n"
    "              /dev/shm, else /tmp)\n"
    "\n"
    "Exit status: 255 the menu was left (the normal end), 1 dormek.ovl could\n"
    "not be started or was killed, 2 an option dkv does not know.\n"
    "See dkv(1).\n";

}  // namespace

int dkv_main(int argc, char** argv) {
    // A login shell is started with -c and a command when sshd or su is
    // asked to run one; a menu used as the login shell runs only what its
    // menus offer, so that command is refused, in one line, and nothing runs.
    if (argc >= 2 && std::string_view(argv[1]) == "-c") {
        std::fputs("dkv: -c: dkv runs only what its menus offer, not a command given to it; nothing was run\n",
                   stderr);
        return kUsageStatus;
    }
    const pc::OptionsRead options = pc::read_host_options(
        argc, argv, {"dkv", kUsage, DORMEK_VERSION, kUsageStatus, /*numbers_end_options=*/true});
    if (options.end_now) return options.status;
    // The session's first command is this program going on from here with
    // the options already read (machine_session.cpp).
    pc::start_machine(pc::BackendKind::Console, command::run_session_commands);
    std::vector<char*> arguments = pc::arguments_after_options(argc, argv, options);
    const int count = static_cast<int>(arguments.size()) - 1;
    pc::exit_program(launcher_main(count, arguments.data(), stdout, stderr));
}

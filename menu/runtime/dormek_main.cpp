// Entry point of dormek.ovl: its own options (--help, --version), then the
// machine session's memory on the terminal (pc/machine_session.h), then the
// menu program's own main (startup.cpp), which ends the process with the
// exit status the launcher reads.
//
// The launcher starts this program with a menu number that may be "-1",
// the block address and a text, so only the words in front of the first
// argument are options and a negative number is an argument. The exit
// status is the launcher's protocol: 0 to 254 would read as a Direct
// selection handed over, so a wrong option ends with 255, the status of a
// start-up that failed. The options are read before the machine starts:
// asking for the usage creates no session file and draws nothing.

#include <cstdio>
#include <vector>

#include "command/session_commands.h"
#include "menu/runtime/dormek_ovl.h"
#include "menu/runtime/startup.h"
#include "pc/host_options.h"
#include "pc/machine_session.h"

namespace {

constexpr int kFailedStartStatus = 255;

constexpr char kUsage[] =
    "Usage: dormek.ovl MENU ADDRESS [TEXT]\n"
    "       dormek.ovl --help | --version\n"
    "The menu program, started by dkv (see dkv --help): it shows the menus of\n"
    "DORMEK.DAT, creating the file on a first start, and hands the program\n"
    "chosen to dkv. Started by hand it shows the menus, but a Direct selection\n"
    "runs nothing: only dkv runs them.\n"
    "\n"
    "  MENU           the menu to show first; -1, or a number that is no menu, is 0\n"
    "  ADDRESS        where dkv's hand-off block is, as SSSS:OOOO\n"
    "  TEXT           logged as \"<- TEXT\": the program that ran last\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "Only options in front of MENU are read as options.\n"
    "\n"
    "Environment:\n"
    "  PC_PROFILE  video adapter shown: vga (default), ega, cga, mda, hercules\n"
    "  PC_DOS      DOS version programs are told: 6.22 (default), 5.00, 4.01, 3.30\n"
    "  PC_DRIVE_X  host directory that drive X: stands for (C: is / by default)\n"
    "  NO_COLOR    set and not empty: no colours\n"
    "  DKVBAT      BATCH;DATA: names of the batch file and of the menu file and\n"
    "              log, without extension (_dkv, DORMEK by default)\n"
    "  PATH        searched for DORMEK.DAT, its log, the batch file and programs\n"
    "  PC_SESSION  the session to join (set by dkv)\n"
    "  COMSPEC     the command processor of the DOS shell and the editor command\n"
    "\n"
    "Files (in the current directory unless found along PATH):\n"
    "  DORMEK.DAT  menus, settings and passwords; created readable by you alone\n"
    "  DORMEK.LOG  the activity log, when logging is on\n"
    "  _dkv.bat    written for a Batch selection\n"
    "\n"
    "Exit status: 0 to 254 a Direct selection was handed to dkv (the status is\n"
    "the menu to come back to), 255 the menu was left, a Batch selection was\n"
    "handed over, or the program could not start (a wrong option included).\n"
    "See dkv(1).\n";

}  // namespace

int dormek_ovl_main(int argc, char** argv) {
    const pc::OptionsRead options = pc::read_host_options(
        argc, argv, {"dormek.ovl", kUsage, DORMEK_VERSION, kFailedStartStatus, /*numbers_end_options=*/true});
    if (options.end_now) return options.status;
    pc::start_machine(pc::BackendKind::Terminal, command::run_session_commands);
    // "--" is the only word the options may have taken.
    std::vector<char*> arguments = pc::arguments_after_options(argc, argv, options);
    const int count = static_cast<int>(arguments.size()) - 1;
    dormek_main(count, arguments.data());
}

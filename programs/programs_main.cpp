// One executable for the three programs of ours that start one another: dkv
// (the launcher), dormek.ovl (the menu program) and command.com (the
// command processor), told apart by the name each is started by. The build
// and an installation make dormek.ovl and command.com links to dkv, so the
// launcher finds the menu program along PATH and COMSPEC names the command
// processor as before.
//
// Each is linked statically (pc/CMakeLists.txt says why), and three files
// would each carry their own copy of the C and C++ runtimes, ncurses and the
// PC layer: the pages of code a session's launcher, menu program and
// command processor have in common would be in memory once for each. As one
// file they are shared, as a shared library's pages would be (the idle
// menu's process tree about 3.6 to 2.3 MB of proportional set size).
#include <string_view>

#include "command/command_com.h"
#include "launcher/dkv.h"
#include "menu/runtime/dormek_ovl.h"
#include "pc/ascii.h"
#include "pc/dos_exec.h"

namespace {

// The name's last part, compared as DOS would: a file system that keeps
// names in another case, or a link named COMMAND.COM, is the same program.
bool started_as(std::string_view path, std::string_view name) {
    const std::size_t slash = path.rfind('/');
    return pc::same_ignoring_case(slash == std::string_view::npos ? path : path.substr(slash + 1), name);
}

}  // namespace

int main(int argc, char** argv) {
    // One of the three starting another (the launcher the menu program, a
    // selection's command processor, a batch file's last line dkv) need not
    // load this file again: the child goes on as that program (dos_exec.h).
    pc::add_own_program("dormek.ovl", dormek_ovl_main);
    pc::add_own_program("command.com", command_com_main);
    pc::add_own_program("dkv", dkv_main);
    const std::string_view name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (started_as(name, "dormek.ovl")) return dormek_ovl_main(argc, argv);
    if (started_as(name, "command.com")) return command_com_main(argc, argv);
    // dkv by any other name: a copy of the file renamed is still the
    // launcher, the program users start.
    return dkv_main(argc, argv);
}

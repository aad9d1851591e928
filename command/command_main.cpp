// Entry point of command.com: `command.com /c LINE` runs one command line
// and ends with its status; without /C it is the interactive prompt until
// EXIT or the end of its input. The machine is the session's
// (pc/machine_session.h), on the console backend:
// the processor only writes lines, and reads the BIOS keyboard buffer and
// its standard input. Everything else is the command_processor library's.
//
// The line after /C is the rest of the command line as DOS passes it on:
// the arguments after the switch joined by blanks. A caller that passes the
// whole line as one argument (the launcher, the menu's shell) gets it as it
// is; "/Cline" with the line glued to the switch works too, as in DOS.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "command/command_processor.h"
#include "command/session_commands.h"
#include "command/standard_streams.h"
#include "pc/machine.h"
#include "pc/machine_session.h"

namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// /P (stay resident), /E:n (environment size) and /MSG concern DOS's own
// memory and are accepted and ignored; so is a first argument that names
// the directory COMSPEC would point at. Anything else is reported and
// ignored, as DOS does.
bool ignored_switch(std::string_view arg) {
    if (arg.size() == 2 && ascii_upper(arg[1]) == 'P') return true;
    if (arg.size() > 3 && ascii_upper(arg[1]) == 'E' && arg[2] == ':') return true;
    return arg.size() == 4 && ascii_upper(arg[1]) == 'M' && ascii_upper(arg[2]) == 'S' && ascii_upper(arg[3]) == 'G';
}

std::optional<std::string> line_after_switch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.size() >= 2 && arg[0] == '/' && ascii_upper(arg[1]) == 'C') {
            std::string line(arg.substr(2));
            for (int j = i + 1; j < argc; ++j) {
                if (!line.empty()) line += ' ';
                line += argv[j];
            }
            return line;
        }
        if (arg.empty() || arg[0] != '/' || ignored_switch(arg)) continue;
        command::write_error("Invalid switch - " + std::string(arg) + "\n");
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    pc::start_machine(argc, argv, pc::BackendKind::Console, command::run_session_commands);
    command::Processor processor;
    int status = 0;
    if (const std::optional<std::string> line = line_after_switch(argc, argv)) {
        command::run_line(processor, *line, command::LineOrigin::Typed);
        status = command::final_status(processor);
    } else {
        status = command::run_interactive(processor, STDIN_FILENO);
    }
    pc::shutdown();
    return status;
}

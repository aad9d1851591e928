// The internal commands; see internal_commands.h. Each handler gets the
// text after its name as typed (redirections already applied and cut out)
// and returns the command's status: 0, or 1 when it failed. Messages go to
// standard error, what a command shows to standard output.
#include "command/internal_commands.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "command/batch_commands.h"
#include "command/clock_commands.h"
#include "command/console_input.h"
#include "command/dir_command.h"
#include "command/file_commands.h"
#include "command/file_patterns.h"
#include "command/prompt.h"
#include "command/standard_streams.h"
#include "command/system_commands.h"
#include "command/dos_text.h"
#include "pc/cpu.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"

extern char** environ;

namespace command {
namespace {


int failed(std::string_view message) {
    write_error(std::string(message) + "\n");
    return kStatusFailed;
}

// "D:" as a whole word: a drive letter and nothing else. 0 = A, else -1.
int drive_word(std::string_view s) {
    if (s.size() != 2 || s[1] != ':') return -1;
    const char letter = ascii_upper(s[0]);
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

std::string not_ready(int drive) { return std::string("Not ready reading drive ") + static_cast<char>('A' + drive); }

// What ends a command's name where it runs straight into its arguments:
// DOS's file name separators ("ECHO." "CD\" "CD.." "GOTO:end" "PATH;"
// "VER,"), of which a file name can hold none but the dot of its extension.
constexpr std::string_view kNameEnds = ".\\/:;,=+[]\"";

// ---- the handlers -------------------------------------------------------------

// The delimiter right after ECHO is not part of the text: "ECHO  x" shows
// " x"; "ECHO." and the other separators ("ECHO:", "ECHO,", "ECHO[", ...)
// alone show an empty line, and ON and OFF after one are text ("ECHO.OFF"
// shows OFF). A double quote ends the name but stays in the text, as
// ECHO shows every quote it is given: ECHO"x" shows "x" with its quotes.
int echo_command(Processor& p, const CommandCall& call) {
    const std::string_view word = trim_blanks(call.rest);
    bool& echo = echo_flag(p, call.origin);
    if (word.empty() && (call.rest.empty() || is_blank(call.rest.front()))) {
        write_output(echo ? "ECHO is on\n" : "ECHO is off\n");
        return kStatusOk;
    }
    if (same_ignoring_case(word, "ON") || same_ignoring_case(word, "OFF")) {
        echo = same_ignoring_case(word, "ON");
        return kStatusOk;
    }
    std::string_view text = call.rest;
    if (!text.empty() && text.front() != '"' &&
        (is_blank(text.front()) || kNameEnds.find(text.front()) != std::string_view::npos))
        text.remove_prefix(1);
    // write_output gives the line DOS's CR LF where it goes into a file.
    write_output(std::string(text) + "\n");
    return kStatusOk;
}

// The screen the machine keeps is cleared through the BIOS, and the terminal
// the processor writes on with the usual sequence (only when it is one: in a
// file the bytes would mean nothing).
int cls_command(Processor&, const CommandCall&) {
    pc::RegisterBlock in{};
    pc::RegisterBlock out{};
    in.ah = 0x06;  // scroll up; AL = 0 clears the window
    in.bh = 0x07;  // light grey on black
    in.dh = 24;
    in.dl = 79;
    pc::call_interrupt(0x10, in, out);
    if (::isatty(STDOUT_FILENO) == 1) write_output("\x1B[H\x1B[2J");
    return kStatusOk;
}

int cd_command(Processor&, const CommandCall& call) {
    const std::string target = pc::unquoted(trim_blanks(call.rest));
    if (target.empty()) {
        write_output(pc::dos_getcwd() + "\n");
        return kStatusOk;
    }
    if (const int drive = drive_word(target); drive >= 0) {
        switch (pc::drive_status(drive)) {
            case pc::PathStatus::Ok: break;
            case pc::PathStatus::NotReady: return failed(not_ready(drive));
            default: return failed("Invalid drive");
        }
        write_output(std::string(1, static_cast<char>('A' + drive)) + ":\\" + pc::dos_current_directory(drive) + "\n");
        return kStatusOk;
    }
    const std::uint16_t error = pc::dos_change_directory(target);
    if (error == 0) return kStatusOk;
    if (error == pc::dos_error::kDriveNotReady) return failed(not_ready(pc::resolve_dos_path(target).drive));
    return failed("Invalid directory");
}

int call_command(Processor& p, const CommandCall& call) {
    if (trim_blanks(call.rest).empty()) return p.status;
    return run_command(p, call.rest, call.origin, call.redirected, BatchStart::Call);
}

// COMMAND [drive:path] [/E:nnnnn] [/P] [/C line]: only /C means anything
// here; the directory names where COMSPEC would be found, /E sizes DOS's
// environment, /P makes the processor permanent, none of which a host
// process needs.
int command_command(Processor& p, const CommandCall& call) {
    const std::string_view rest = call.rest;
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && is_blank(rest[i])) ++i;
        if (i + 1 < rest.size() && rest[i] == '/' && ascii_upper(rest[i + 1]) == 'C') {
            const std::string line(trim_left(rest.substr(i + 2)));
            return run_secondary(p, &line);
        }
        while (i < rest.size() && !is_blank(rest[i])) ++i;
    }
    return run_secondary(p, nullptr);
}

int exit_command(Processor& p, const CommandCall& call) {
    // DOS's EXIT takes no status: the processor ends with 0 whatever the last
    // command returned, so a shell left after a failing command is not taken
    // for one that could not be loaded. EXIT n (0..255) is ours, for batch
    // files and tests that want a status; other text after EXIT is ignored.
    const std::string_view arg = trim_blanks(call.rest);
    int status = 0;
    if (!arg.empty() && arg.size() <= 3 && arg.find_first_not_of("0123456789") == std::string_view::npos) {
        const int n = std::stoi(std::string(arg));
        if (n <= 255) status = n;
    }
    p.exit_requested = true;
    p.exit_status = status;
    return status;
}

int path_command(Processor&, const CommandCall& call) {
    const std::string_view arg = trim_blanks(call.rest);
    if (arg.empty()) {
        const auto path = pc::dos_getenv("PATH");
        write_output(path && !path->empty() ? "PATH=" + *path + "\n" : "No Path\n");
        return kStatusOk;
    }
    // "PATH ;" clears it, as in DOS.
    return pc::dos_setenv("PATH", arg == ";" ? std::string_view() : arg) == 0 ? kStatusOk : failed("Syntax error");
}

int pause_command(Processor&, const CommandCall&) {
    write_output("Press any key to continue . . .");
    wait_for_key(STDIN_FILENO);
    write_output("\n");
    return kStatusOk;
}

int prompt_command(Processor&, const CommandCall& call) {
    // Without text PROMPT goes back to the default.
    return pc::dos_setenv("PROMPT", trim_left(call.rest)) == 0 ? kStatusOk : failed("Syntax error");
}

int rem_command(Processor& p, const CommandCall&) { return p.status; }

void list_environment() {
    std::string out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (same_ignoring_case(entry.substr(0, 5), "PATH=")) {
            out += "PATH=" + pc::dos_getenv("PATH").value_or("") + "\n";
            continue;
        }
        out += entry;
        out += '\n';
    }
    write_output(out);
}

// SET NAME=value: the name in capitals, as DOS stores it; the value exactly
// as typed, blanks included. An empty value removes the variable.
int set_command(Processor&, const CommandCall& call) {
    const std::string_view text = trim_left(call.rest);
    if (trim_blanks(text).empty()) {
        list_environment();
        return kStatusOk;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) return failed("Syntax error");
    std::string name(text.substr(0, eq));
    for (char& c : name) c = ascii_upper(c);
    return pc::dos_setenv(name, text.substr(eq + 1)) == 0 ? kStatusOk : failed("Syntax error");
}

// TYPE shows one file as DOS text: read as a text stream, where CR LF is a
// line end and a Ctrl-Z ends the text, and written with the output's own
// line ends (write_output), so the terminal shows plain lines and a file
// that TYPE's output is redirected to holds DOS text again. Wildcards are
// refused, as in DOS. A device is read as DOS reads one, up to its end or a
// Ctrl-Z: NUL is empty (so "TYPE NUL > E.TXT" makes an empty file), CON
// the console.
int type_device(std::string_view name) {
    auto opened = open_redirection(name, RedirectKind::Input);
    if (auto* message = std::get_if<std::string>(&opened)) return failed(*message);
    const UniqueFd device = std::move(std::get<UniqueFd>(opened));
    std::array<char, 4096> buffer;
    ssize_t n = 0;
    while ((n = ::read(device.get(), buffer.data(), buffer.size())) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const std::string_view got(buffer.data(), static_cast<std::size_t>(n));
        const std::size_t end = got.find('\x1A');
        write_output(got.substr(0, end));
        if (end != std::string_view::npos) break;
    }
    return kStatusOk;
}

int type_command(Processor&, const CommandCall& call) {
    const std::vector<std::string> words = pc::command_tail_words(call.rest);
    if (words.empty()) return failed("Required parameter missing");
    if (words.size() > 1) return failed("Too many parameters - " + words[1]);
    const std::string name = pc::unquoted(words.front());
    if (is_dos_device(name)) return type_device(name);
    const std::string not_found = "File not found - " + name;
    if (has_wildcards(name) || !pc::dos_file_exists(name)) return failed(not_found);
    std::FILE* f = pc::dos_fopen(name, "rt");
    if (f == nullptr) return failed(not_found);
    std::array<char, 16384> buffer;
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) write_output(std::string_view(buffer.data(), n));
    std::fclose(f);
    return kStatusOk;
}

int ver_command(Processor&, const CommandCall&) {
    write_output("\n" + version_text() + "\n\n");
    return kStatusOk;
}

struct InternalCommand {
    std::string_view name;
    InternalHandler run;
};
// COMMAND.COM by its file name is this processor too: the menu's DOS shell
// runs "COMMAND.COM" through us, and a secondary processor of our own is
// what it wants, wherever PATH points.
constexpr std::array kInternalCommands = {
    InternalCommand{"CALL", call_command},       InternalCommand{"CD", cd_command},
    InternalCommand{"CHDIR", cd_command},        InternalCommand{"CLS", cls_command},
    InternalCommand{"COMMAND", command_command}, InternalCommand{"COMMAND.COM", command_command},
    InternalCommand{"DIR", dir_command},
    InternalCommand{"ECHO", echo_command},       InternalCommand{"EXIT", exit_command},
    InternalCommand{"FOR", for_command},         InternalCommand{"GOTO", goto_command},
    InternalCommand{"IF", if_command},           InternalCommand{"PATH", path_command},
    InternalCommand{"PAUSE", pause_command},     InternalCommand{"PROMPT", prompt_command},
    InternalCommand{"REM", rem_command},         InternalCommand{"SET", set_command},
    InternalCommand{"SHIFT", shift_command},     InternalCommand{"TYPE", type_command},
    InternalCommand{"VER", ver_command},
    InternalCommand{"BREAK", break_command},     InternalCommand{"CTTY", ctty_command},
    InternalCommand{"DATE", date_command},       InternalCommand{"LH", loadhigh_command},
    InternalCommand{"LOADHIGH", loadhigh_command}, InternalCommand{"TIME", time_command},
    InternalCommand{"VERIFY", verify_command},   InternalCommand{"VOL", vol_command},
    InternalCommand{"COPY", copy_command},       InternalCommand{"DEL", del_command},
    InternalCommand{"ERASE", del_command},       InternalCommand{"REN", ren_command},
    InternalCommand{"RENAME", ren_command},      InternalCommand{"MD", md_command},
    InternalCommand{"MKDIR", md_command},        InternalCommand{"RD", rd_command},
    InternalCommand{"RMDIR", rd_command},
};

// The extensions of program files, which end a word that is a file name.
constexpr std::array<std::string_view, 3> kProgramExtensions = {".COM", ".EXE", ".BAT"};
static_assert(kProgramExtensions.size() == 3);

bool names_program_file(std::string_view tail) {
    for (std::string_view ext : kProgramExtensions)
        if (same_ignoring_case(tail, ext)) return true;
    return false;
}

}  // namespace

std::optional<InternalMatch> find_internal_command(std::string_view word) {
    for (const InternalCommand& c : kInternalCommands)
        if (same_ignoring_case(word, c.name)) return InternalMatch{c.run, c.name.size()};
    for (const InternalCommand& c : kInternalCommands) {
        if (word.size() <= c.name.size() || !same_ignoring_case(word.substr(0, c.name.size()), c.name)) continue;
        if (kNameEnds.find(word[c.name.size()]) == std::string_view::npos) continue;
        if (names_program_file(word.substr(c.name.size()))) continue;
        return InternalMatch{c.run, c.name.size()};
    }
    return std::nullopt;
}

}  // namespace command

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
//
// /? among the switches in front of /C shows the usage, as DOS's does; a /?
// after /C belongs to the line. --help and --version, the host's way of
// asking, count as the first argument only. All three are read before the
// machine starts, so asking creates no session file and runs nothing.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "command/command_com.h"
#include "command/command_processor.h"
#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "command/session_commands.h"
#include "command/standard_streams.h"
#include "command/dos_text.h"
#include "pc/machine.h"
#include "pc/machine_session.h"

namespace {

constexpr char kUsage[] =
    "Runs command lines the DOS way: the command processor of dkv's session.\n"
    "\n"
    "COMMAND.COM [/C LINE] [/P] [/E:n] [/MSG]\n"
    "command.com --help | --version\n"
    "\n"
    "  /C LINE       run LINE (the rest of the command line), end with its status\n"
    "  /P /E:n /MSG  accepted and ignored\n"
    "  /?, --help    show this help and end\n"
    "  --version     show the version and end\n"
    "Without /C it shows the prompt and reads command lines until EXIT or the end\n"
    "of its input. Blanks separate words, double quotes group them; < > >> and |\n"
    "redirect and pipe; no host shell is involved. Internal commands: BREAK,\n"
    "CALL, CD, CLS, COMMAND, COPY, CTTY, DATE, DEL, DIR, ECHO, ERASE, EXIT, FOR,\n"
    "GOTO, IF, LH, MD, PATH, PAUSE, PROMPT, RD, REM, REN, SET, SHIFT, TIME,\n"
    "TYPE, VER, VERIFY, VOL and drive changes (D:). Other words name programs:\n"
    "with .COM, .EXE or .BAT added, in the current directory, then along PATH.\n"
    "\n"
    "Environment:\n"
    "  PATH        where programs are found (shown the DOS way, ; between parts)\n"
    "  PROMPT      the prompt: $P path, $G >, $N drive, $_ new line, $$ $\n"
    "  COMSPEC     set in a session: this program\n"
    "  PC_SESSION  the session to join (set by dkv); without one command.com runs\n"
    "              in a session of its own, whose file is in $XDG_RUNTIME_DIR\n"
    "              (else /dev/shm or /tmp) while it runs\n"
    "  PC_DRIVE_X  host directory that drive X: stands for (C: is / by default)\n"
    "  PC_DOS      DOS version VER shows: 6.22 (default), 5.00, 4.01, 3.30\n"
    "  DIRCMD      switches DIR applies first\n"
    "  COPYCMD     /Y or /-Y: whether COPY asks before it replaces a file\n"
    "  TMPDIR      where a pipe's data waits (else /tmp)\n"
    "\n"
    "Files: those its command lines name (COPY, DEL, REN, MD, RD, > and >>).\n"
    "\n"
    "Exit status: EXIT's number, else the last command's (with /C, the line's):\n"
    "a program's own, 1 for an internal command that failed, 126 for a program\n"
    "found but not started, 127 for \"Bad command or file name\".\n"
    "See command.com(1).\n";

using command::ascii_upper;

// /P (stay resident), /E:n (environment size) and /MSG concern DOS's own
// memory and are accepted and ignored; so is a first argument that names
// the directory COMSPEC would point at. Anything else is reported and
// ignored, as DOS does.
bool ignored_switch(std::string_view arg) {
    if (arg.size() == 2 && ascii_upper(arg[1]) == 'P') return true;
    if (arg.size() > 3 && ascii_upper(arg[1]) == 'E' && arg[2] == ':') return true;
    return arg.size() == 4 && ascii_upper(arg[1]) == 'M' && ascii_upper(arg[2]) == 'S' && ascii_upper(arg[3]) == 'G';
}

// True when the command line asks for the usage or the version, which is
// then shown.
bool shows_usage(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("command.com %s\n", DORMEK_VERSION);
        return true;
    }
    bool asked = argc > 1 && std::strcmp(argv[1], "--help") == 0;
    for (int i = 1; i < argc && !asked; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.size() >= 2 && arg[0] == '/' && ascii_upper(arg[1]) == 'C') break;
        asked = arg == "/?";
    }
    if (asked) std::fputs(kUsage, stdout);
    return asked;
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

// The command processor takes Ctrl-C for itself while it runs, as DOS's
// does: the INT 23h vector points at DOS's own handling, so what it starts
// can be stopped with Ctrl-C even when the program that started the
// processor ignores it (the menu's DOS shell under the launcher). The
// vector is put back when the processor ends, as DOS restores it from the
// program's PSP.
class OwnBreakVector {
public:
    OwnBreakVector() {
        pc::RegisterBlock in{}, out{};
        in.ah = 0x35;  // get interrupt vector
        in.al = kCtrlC;
        pc::call_interrupt(0x21, in, out);
        saved_ = {out.es, static_cast<std::uint16_t>((out.bh << 8) | out.bl)};
        set({pc::kRomSegment, pc::kRomIretOffset});
    }
    ~OwnBreakVector() { put_back(); }
    void put_back() const { set(saved_); }
    OwnBreakVector(const OwnBreakVector&) = delete;
    OwnBreakVector& operator=(const OwnBreakVector&) = delete;

private:
    static constexpr std::uint8_t kCtrlC = 0x23;
    static void set(pc::FarAddress to) {
        pc::RegisterBlock in{}, out{};
        in.ah = 0x25;  // set interrupt vector
        in.al = kCtrlC;
        in.ds = to.segment;
        in.dh = static_cast<std::uint16_t>(to.offset >> 8);
        in.dl = static_cast<std::uint16_t>(to.offset & 0xFF);
        pc::call_interrupt(0x21, in, out);
    }
    pc::FarAddress saved_{};
};

const OwnBreakVector* g_break_vector = nullptr;

// Before a program replaces the processor: DOS gives the vector back when
// the processor ends, and the processor ends here.
void put_back_break_vector() {
    if (g_break_vector != nullptr) g_break_vector->put_back();
}

}  // namespace

int command_com_main(int argc, char** argv) {
    if (shows_usage(argc, argv)) return 0;
    pc::start_machine(pc::BackendKind::Console, command::run_session_commands);
    command::Processor processor;
    int status = 0;
    {
        const OwnBreakVector break_vector;
        g_break_vector = &break_vector;
        if (const std::optional<std::string> line = line_after_switch(argc, argv)) {
            // Nothing is left to do after the line's program: it takes this
            // process's place (one process fewer for every Direct command).
            processor.replace_with_program = put_back_break_vector;
            command::run_line(processor, *line, command::LineOrigin::Typed);
            status = command::final_status(processor);
        } else {
            status = command::run_interactive(processor, STDIN_FILENO);
        }
        g_break_vector = nullptr;
    }
    pc::shutdown();
    return status;
}

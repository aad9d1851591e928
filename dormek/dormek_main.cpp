// Entry point of dormek, the host command that turns DORMEK.DAT into text and
// back: reads the command line (getopt_long) and runs one command of
// commands.h or edit_command.h. A plain host program: it draws nothing and
// takes no part in the machine session, so it runs from any shell, cron
// job or script. Exit status: 0 done, 1 a problem found or nothing written,
// 2 a command line it does not understand.
#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dormek/commands.h"
#include "dormek/edit_command.h"
#include "dormek/host_file_io.h"

namespace {

constexpr int kUsageStatus = 2;

constexpr char kUsage[] =
    "Usage: dormek COMMAND [ARGUMENT...]\n"
    "The menu file DORMEK.DAT as text (TOML), to read, keep and edit.\n"
    "\n"
    "  dormek export [DAT] [-o FILE]  write DAT as text, on standard output or into FILE\n"
    "  dormek import FILE [DAT]       check the text in FILE (- for standard input)\n"
    "                                 and write DAT from it; nothing is written on a problem\n"
    "  dormek edit [DAT]              edit DAT as text with $VISUAL or $EDITOR (else vi)\n"
    "  dormek check [DAT]             list what is wrong with DAT, and warn of the\n"
    "                                 selections that hand out a shell when DAT has\n"
    "                                 a master password\n"
    "\n"
    "DAT is DORMEK.DAT in the current directory when not given.\n"
    "\n"
    "  -o, --output=FILE  (export) write the text into FILE\n"
    "  -h, --help         show this help and end\n"
    "  -V, --version      show the version and end\n"
    "\n"
    "Exit status: 0 done (check: nothing wrong, warnings aside), 1 a problem was\n"
    "found or a file could not be read or written (DAT is then as it was), 2 a\n"
    "wrong command line.\n"
    "See dormek(1), and dormek.toml(5) for the keys of the text.\n";

int usage_error(const std::string& what) {
    std::fprintf(stderr, "dormek: %s\nTry 'dormek --help' for more.\n", what.c_str());
    return kUsageStatus;
}

// The options of every command: those that a command does not take are
// refused after parsing, with a message that names the command.
constexpr option kOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// What a command is given: its words after the command's name, and -o.
struct Arguments {
    std::vector<std::string> words;
    std::string output;
    // The DAT argument at `i`, or the default one when it is not there.
    std::string dat(std::size_t i) const { return words.size() > i ? words[i] : default_menu_file_path(); }
};

int run_export(const Arguments& a, ReplacementSteps& steps) { return export_command(a.dat(0), a.output, {}, steps); }
int run_import(const Arguments& a, ReplacementSteps& steps) { return import_command(a.words[0], a.dat(1), {}, steps); }
int run_edit(const Arguments& a, ReplacementSteps& steps) { return edit_command(a.dat(0), {}, steps); }
int run_check(const Arguments& a, ReplacementSteps&) { return check_command(a.dat(0), {}); }

struct Command {
    const char* name;
    std::size_t min_words;
    std::size_t max_words;
    bool takes_output;
    int (*run)(const Arguments&, ReplacementSteps&);
};

constexpr Command kCommands[] = {
    {"export", 0, 1, true, run_export},
    {"import", 1, 2, false, run_import},
    {"edit", 0, 1, false, run_edit},
    {"check", 0, 1, false, run_check},
};

const Command* find_command(const char* name) {
    for (const Command& c : kCommands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // The options may stand before the command or anywhere after it, as
    // GNU getopt permutes them; the first word that is no option is the
    // command, the rest its arguments.
    std::string output;
    bool have_output = false;
    opterr = 0;
    int c = 0;
    while ((c = getopt_long(argc, argv, ":o:hV", kOptions, nullptr)) != -1) {
        switch (c) {
            case 'o':
                output = optarg;
                have_output = true;
                break;
            case 'h':
                std::fputs(kUsage, stdout);
                return 0;
            case 'V':
                std::printf("dormek %s\n", DORMEK_VERSION);
                return 0;
            case ':':
                return usage_error(std::string("option ") + argv[optind - 1] + " needs a file name");
            default:
                return usage_error(optopt != 0 ? std::string("there is no option -") + static_cast<char>(optopt)
                                               : std::string("there is no option ") + argv[optind - 1]);
        }
    }
    if (optind >= argc) return usage_error("which command: export, import, edit or check?");
    const Command* command = find_command(argv[optind]);
    if (command == nullptr) return usage_error(std::string("there is no command \"") + argv[optind] + "\"");
    Arguments arguments{{argv + optind + 1, argv + argc}, output};
    if (arguments.words.size() < command->min_words)
        return usage_error(std::string(command->name) + " needs the text's file name");
    if (arguments.words.size() > command->max_words)
        return usage_error(std::string("too many arguments for ") + command->name);
    if (have_output && !command->takes_output)
        return usage_error(std::string("-o is for export, not ") + command->name);
    ReplacementSteps host;
    return command->run(arguments, host);
}

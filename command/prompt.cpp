// The prompt and the interactive loop: PROMPT's expansion, each line taken
// from the BIOS keyboard buffer first and then from the terminal, EXIT to
// return; and the session's loop over keyboard lines. Reading the input is
// console_input.cpp's; running a line is command_processor.cpp's.
#include "command/prompt.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>

#include "command/clock_commands.h"
#include "command/command_processor.h"
#include "command/console_input.h"
#include "command/dos_call.h"
#include "command/standard_streams.h"
#include "command/system_commands.h"
#include "pc/cpu.h"
#include "pc/dos_environment.h"
#include "pc/dos_filesystem.h"

namespace command {
namespace {

void append_path(std::string& out) { out += pc::dos_getcwd(); }
void append_drive(std::string& out) { out += static_cast<char>('A' + pc::dos_current_drive()); }

// DOS shows the time as " 9:05:07.42" (24 hours) and the date as "Tue 03-05-2024".
void append_time(std::string& out) {
    const DosTime t = read_dos_time();
    char text[16];
    std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u", t.hour, t.minute, t.second, t.hundredths);
    out += text;
}

void append_date(std::string& out) { out += dos_date_text(read_dos_date()); }

void append_version(std::string& out) { out += version_text(); }
void take_back(std::string& out) {
    if (!out.empty()) out.pop_back();
}

struct PromptCode {
    char code;  // upper case; the code matches in either case
    void (*append)(std::string&);
};
constexpr std::array kPromptCodes = {
    PromptCode{'P', append_path},
    PromptCode{'G', [](std::string& o) { o += '>'; }},
    PromptCode{'L', [](std::string& o) { o += '<'; }},
    PromptCode{'B', [](std::string& o) { o += '|'; }},
    PromptCode{'Q', [](std::string& o) { o += '='; }},
    PromptCode{'$', [](std::string& o) { o += '$'; }},
    PromptCode{'_', [](std::string& o) { o += '\n'; }},
    PromptCode{'N', append_drive},
    PromptCode{'T', append_time},
    PromptCode{'D', append_date},
    PromptCode{'V', append_version},
    PromptCode{'E', [](std::string& o) { o += '\x1B'; }},
    PromptCode{'H', take_back},
};
static_assert(kPromptCodes.size() == 13, "P G L B Q $ _ N T D V E H");

const PromptCode* prompt_code(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const PromptCode& entry : kPromptCodes)
        if (entry.code == c) return &entry;
    return nullptr;
}

}  // namespace

std::string expand_prompt(std::string_view prompt) {
    std::string out;
    for (std::size_t i = 0; i < prompt.size(); ++i) {
        if (prompt[i] != '$') {
            out += prompt[i];
            continue;
        }
        if (++i == prompt.size()) break;
        if (const PromptCode* code = prompt_code(prompt[i])) code->append(out);
    }
    return out;
}

std::string version_text() {
    const pc::RegisterBlock v = dos_call(0x30);  // get DOS version
    char text[32];
    std::snprintf(text, sizeof text, "MS-DOS Version %u.%02u", v.al & 0xFFu, v.ah & 0xFFu);
    return text;
}

std::string current_prompt() {
    const std::optional<std::string> prompt = pc::dos_getenv("PROMPT");
    return expand_prompt(prompt ? std::string_view(*prompt) : kDefaultPrompt);
}

int run_interactive(Processor& p, int input_fd) {
    BreakCatcher break_catcher;
    const bool terminal = ::isatty(input_fd) == 1;
    while (!p.exit_requested) {
        take_break();  // a Ctrl-C that came while the last line ran is spent
        release_console(p);
        if (p.echo) write_output(current_prompt());
        // Lines fed from a file are shown as DOS shows them, with the prompt.
        std::string line;
        const LineRead r = read_console_line(input_fd, line, p.echo);
        if (r == LineRead::EndOfInput) {
            if (terminal) write_output("\n");
            break;
        }
        if (r == LineRead::Interrupted) {
            // A terminal has shown the ^C itself.
            write_output(terminal ? "\n" : "^C\n");
            continue;
        }
        if (r == LineRead::TooLong) {
            write_error("Line too long\n");
            continue;
        }
        run_line(p, line, LineOrigin::Typed);
    }
    return final_status(p);
}

int run_keyboard_lines(Processor& p) {
    while (!p.exit_requested && keyboard_line_waiting()) {
        release_console(p);
        if (p.echo) write_output(current_prompt());
        const KeyboardText typed = take_keyboard_text();
        show_keyboard_text(typed);
        run_line(p, typed.text, LineOrigin::Typed);
    }
    return final_status(p);
}

}  // namespace command

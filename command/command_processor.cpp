// Running one command line: its pipe and redirections, then for each
// command a drive change, an internal command, a batch file or a host
// program; and COMMAND's secondary processor. Splitting the line is
// command_line.cpp's, the internal commands internal_commands.cpp's, batch
// files batch_files.cpp's, finding and starting programs
// program_lookup.cpp's; the streams are standard_streams.cpp's.
//
// A pipe runs as DOS runs it: one command after the other, each one's
// output kept in a temporary file that is the next one's input. A command
// in a pipe therefore sees all of its input at once, and a first command
// that never ends never hands anything on; in exchange an internal command
// or a batch file can stand anywhere in a pipe without waiting on a reader.
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

#include "command/batch_commands.h"
#include "command/command_line.h"
#include "command/command_processor.h"
#include "command/console_input.h"
#include "command/internal_commands.h"
#include "command/program_lookup.h"
#include "command/standard_streams.h"
#include "command/system_commands.h"
#include "command/dos_text.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"

extern char** environ;

namespace command {
namespace {



// The end of the first word: the first blank outside double quotes.
std::size_t first_word_end(std::string_view text) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && is_blank(text[i])) return i;
    }
    return text.size();
}

// REM and labels are not commands: nothing on their line is parsed, so a
// `|` or `>` in a remark starts nothing and creates nothing.
bool is_remark(std::string_view text) {
    if (!text.empty() && text.front() == ':') return true;
    const std::string_view word = text.substr(0, first_word_end(text));
    return word.size() == 3 && ascii_upper(word[0]) == 'R' && ascii_upper(word[1]) == 'E' &&
           ascii_upper(word[2]) == 'M';
}

// "D:" alone changes the current drive. A drive whose directory cannot be
// read stays unselected: DOS would stop at its critical-error question here.
int change_drive(char letter) {
    const int drive = ascii_upper(letter) - 'A';
    switch (pc::drive_status(drive)) {
        case pc::PathStatus::Ok: break;
        case pc::PathStatus::NotReady:
            write_error(std::string("Not ready reading drive ") + static_cast<char>('A' + drive) + "\n");
            return kStatusFailed;
        default: write_error("Invalid drive\n"); return kStatusFailed;
    }
    pc::dos_select_drive(drive);
    return kStatusOk;
}

bool is_drive_word(std::string_view word) {
    if (word.size() != 2 || word[1] != ':') return false;
    const char letter = ascii_upper(word[0]);
    return letter >= 'A' && letter <= 'Z';
}

// Opens a stage's redirections and runs its command with them on the
// standard streams; pipe_in and pipe_out carry the pipe (-1: none). A file
// named by the stage itself wins over the pipe, as in DOS.
int run_stage(Processor& p, const Stage& stage, LineOrigin origin, int pipe_in, int pipe_out) {
    UniqueFd input;
    UniqueFd output;
    if (stage.input) {
        auto opened = open_redirection(*stage.input, RedirectKind::Input);
        if (auto* message = std::get_if<std::string>(&opened)) {
            write_error(*message + "\n");
            return kStatusFailed;
        }
        input = std::move(std::get<UniqueFd>(opened));
    }
    if (stage.output) {
        auto opened = open_redirection(*stage.output, stage.append ? RedirectKind::Append : RedirectKind::Output);
        if (auto* message = std::get_if<std::string>(&opened)) {
            write_error(*message + "\n");
            return kStatusFailed;
        }
        output = std::move(std::get<UniqueFd>(opened));
    }
    const int in_fd = input ? input.get() : pipe_in;
    const int out_fd = output ? output.get() : pipe_out;
    ScopedRedirection redirection(in_fd, out_fd, static_cast<bool>(output));
    return run_command(p, stage.text, origin, in_fd >= 0 || out_fd >= 0);
}

int run_pipeline(Processor& p, const std::vector<Stage>& stages, LineOrigin origin) {
    UniqueFd previous;
    int status = p.status;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        UniqueFd next;
        if (i + 1 < stages.size()) {
            next = make_pipe_file();
            if (!next) {
                write_error("Intermediate file error during pipe\n");
                return kStatusFailed;
            }
        }
        status = run_stage(p, stages[i], origin, previous ? previous.get() : -1, next ? next.get() : -1);
        if (p.exit_requested) break;
        if (next) ::lseek(next.get(), 0, SEEK_SET);
        previous = std::move(next);
    }
    return status;
}

// A secondary processor works on a copy of the environment: what it SETs is
// gone when it ends, as with DOS's COMMAND /C.
class EnvironmentCopy {
public:
    EnvironmentCopy() {
        for (char** e = environ; e != nullptr && *e != nullptr; ++e) saved_.emplace_back(*e);
    }
    ~EnvironmentCopy() {
        ::clearenv();
        for (const std::string& entry : saved_) {
            const std::size_t eq = entry.find('=');
            if (eq == 0 || eq == std::string::npos) continue;
            ::setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
        }
    }
    EnvironmentCopy(const EnvironmentCopy&) = delete;
    EnvironmentCopy& operator=(const EnvironmentCopy&) = delete;

private:
    std::vector<std::string> saved_;
};

}  // namespace

int final_status(const Processor& p) { return p.exit_requested ? p.exit_status : p.status; }

bool& echo_flag(Processor& p, LineOrigin origin) { return origin == LineOrigin::Typed ? p.echo : p.batch_echo; }

int run_line(Processor& p, std::string_view line, LineOrigin origin) {
    if (line.size() > kMaxLineLength) {
        write_error("Line too long\n");
        return p.status = kStatusFailed;
    }
    // A leading @ only keeps a batch line from being echoed, which the batch
    // loop has seen to; here it is dropped.
    while (!line.empty() && (is_blank(line.front()) || line.front() == '@')) line.remove_prefix(1);
    if (line.empty() || is_remark(line)) return p.status;
    if (starts_with_for(line)) {
        p.replace_with_program = nullptr;  // its command runs once for each member of the set
        return p.status = run_for(p, line.substr(3), origin);
    }
    const ParsedLine parsed = parse_command_line(line);
    if (!parsed.ok()) {
        write_error(parsed.error + "\n");
        return p.status = kStatusFailed;
    }
    if (parsed.stages.empty()) return p.status;
    if (parsed.stages.size() == 1) return p.status = run_stage(p, parsed.stages.front(), origin, -1, -1);
    p.replace_with_program = nullptr;  // a pipe's commands each hand something on
    return p.status = run_pipeline(p, parsed.stages, origin);
}

int run_command(Processor& p, std::string_view text, LineOrigin origin, bool redirected, BatchStart how) {
    void (*const replace)() = std::exchange(p.replace_with_program, nullptr);
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (text.empty()) return p.status;
    const std::size_t end = first_word_end(text);
    const std::string_view word = text.substr(0, end);
    const std::string_view rest = text.substr(end);

    if (is_drive_word(word) && rest.find_first_not_of(" \t") == std::string_view::npos)
        return p.status = change_drive(word[0]);

    if (const auto internal = find_internal_command(word)) {
        const CommandCall call{
            .name = word.substr(0, internal->name_length),
            .rest = text.substr(internal->name_length),
            .origin = origin,
            .redirected = redirected,
        };
        return p.status = internal->run(p, call);
    }

    const std::string name = pc::unquoted(word);
    const std::optional<FoundProgram> found = find_program(name);
    if (!found) {
        write_error("Bad command or file name\n");
        return p.status = kStatusNotFound;
    }
    if (found->batch) {
        BatchFile file{.dos_path = found->dos_path, .parameters = {std::string(word)}, .offset = 0};
        for (std::string& w : batch_parameters(rest)) file.parameters.push_back(std::move(w));
        return p.status = start_batch_file(p, std::move(file), how, origin, redirected);
    }
    if (replace != nullptr) return p.status = replace_with_host_program(*found, name, rest, replace);
    const std::optional<int> status = start_host_program(*found, name, rest);
    if (!status) return p.status = kStatusCannotStart;
    p.errorlevel = *status;
    return p.status = *status;
}

int run_secondary(Processor& parent, const std::string* line) {
    if (parent.depth + 1 >= kMaxProcessorDepth) {
        write_error("Too many command processors\n");
        return kStatusFailed;
    }
    EnvironmentCopy environment;
    Processor secondary;
    secondary.depth = parent.depth + 1;
    // ERRORLEVEL belongs to DOS, not to one processor: the secondary starts
    // with the parent's, and since COMMAND is a program too, what it ends
    // with is the parent's ERRORLEVEL afterwards.
    secondary.errorlevel = parent.errorlevel;
    if (line != nullptr)
        run_line(secondary, *line, LineOrigin::Typed);
    else
        run_interactive(secondary, STDIN_FILENO);
    release_console(secondary);  // the parent's streams, which a CTTY NUL may hold
    parent.errorlevel = final_status(secondary);
    return parent.errorlevel;
}

}  // namespace command

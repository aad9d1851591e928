// Splitting a command line the DOS way: `|` separates the commands of a
// pipe, `<`, `>` and `>>` with a file name redirect a command's input and
// output, and a double quote starts or ends a stretch in which none of these
// (nor a blank) counts. Nothing else is special: `$`, backquotes, `;`, `&`
// and `$(...)` stay in the text as typed. The words of each command are
// pc/dos_exec.h's (command_tail_words); running the commands is
// command_processor.cpp's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command {

struct Stage {
    // The command as typed with its redirections cut out.
    std::string text;
    // The file names after `<` and after `>` / `>>`, their quotes removed.
    // When a command has several of one kind the last one counts, as in DOS.
    std::optional<std::string> input;
    std::optional<std::string> output;
    bool append = false;  // `>>`
};

struct ParsedLine {
    std::vector<Stage> stages;  // more than one: a pipe
    std::string error;          // empty when the line is well formed
    bool ok() const { return error.empty(); }
};

// A redirection without a file name, or a command missing before or after a
// `|`, is "Syntax error" and nothing of the line runs. A blank line parses to
// no stages.
ParsedLine parse_command_line(std::string_view line);

// A batch file's parameters (%1, %2, ...) from the text after its name, as
// DOS splits them: at blanks, tabs, commas, semicolons and equals signs.
// Double quotes are characters like any other ("x y" gives "x and y"), so
// that IF "%1"=="" reads the same whatever was typed; the grouping by quotes
// is kept for what it was made for, the arguments of a host program.
std::vector<std::string> batch_parameters(std::string_view tail);

}  // namespace command

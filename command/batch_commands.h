// The batch language's control commands, with DOS's rules: IF (ERRORLEVEL,
// EXIST, string comparison, each with NOT), GOTO and its labels, SHIFT, and
// FOR over a set of words and wildcard names. They are internal commands
// (internal_commands.cpp's table names them); jumping inside a batch file
// is batch_files.cpp's find_label, wildcard names file_patterns.cpp's.
#pragma once

#include <string_view>

#include "command/command_processor.h"
#include "command/internal_commands.h"

namespace command {

int if_command(Processor& p, const CommandCall& call);
int goto_command(Processor& p, const CommandCall& call);
int shift_command(Processor& p, const CommandCall& call);
int for_command(Processor& p, const CommandCall& call);

// FOR takes its line before the line's redirections and pipes are split off:
// they belong to the command after DO, which runs once for every word of
// the set, so "> %v.TXT" names each word's file. True when the line's first
// word is FOR.
bool starts_with_for(std::string_view line);
// Runs FOR on the text after its name; the line's own origin is the
// commands' origin.
int run_for(Processor& p, std::string_view rest, LineOrigin origin);

}  // namespace command

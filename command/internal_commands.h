// The internal commands, as a table of name to handler: the batch files the
// menu writes and the ones people write (ECHO and its OFF/ON, CLS,
// CD/CHDIR, CALL, COMMAND [/C ...], PAUSE, REM, SET, EXIT, VER, TYPE, and
// the batch language's IF, GOTO, SHIFT and FOR, which are
// batch_commands.cpp's), PROMPT and PATH, which set what the prompt and
// the program search read, DATE and TIME (clock_commands.cpp's), and
// BREAK, VERIFY, CTTY and LH/LOADHIGH (system_commands.cpp's). Drive changes ("C:"), batch files and programs
// are command_processor.cpp's.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "command/command_processor.h"

namespace command {

struct CommandCall {
    std::string_view name;  // the command's name as typed
    std::string_view rest;  // everything after the name, as typed, its leading delimiter included
    LineOrigin origin = LineOrigin::Typed;
    bool redirected = false;
};

using InternalHandler = int (*)(Processor&, const CommandCall&);

struct InternalMatch {
    InternalHandler run = nullptr;
    std::size_t name_length = 0;  // how much of the word is the name
};

// The internal command a line's first word names, in any case. As in DOS
// the name may run straight into its arguments with one of DOS's file name
// separators (. \ / : ; , = + [ ] and the double quote: "ECHO." shows an
// empty line, "CD.." goes up, "GOTO:END" jumps), except where the word is a
// program file's name ("CALL.BAT", "ECHO.EXE"), which is looked up as one.
std::optional<InternalMatch> find_internal_command(std::string_view word);

}  // namespace command

// The command processor's state and its entry points, for command.com's main
// and for every later program of ours that runs the machine session loop.
// Running one line (pipes, redirection, internal commands, programs) is
// command_processor.cpp's; batch files are batch_files.cpp's and the batch
// language's IF, GOTO, SHIFT and FOR batch_commands.cpp's; the interactive
// prompt and the keyboard lines are prompt.cpp's; finding programs is
// program_lookup.cpp's; starting host programs is pc/dos_exec.cpp's.
//
// A Processor is one DOS command processor: the first one, or a secondary
// one that COMMAND starts. Its output goes to the host's standard output and
// its messages to standard error, through whatever redirection is in force.
#pragma once

#include "pc/dos_exec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace command {

// The longest command line, typed or read from a batch file, after %
// expansion. DOS took 127 characters; host paths are longer, so the room is
// generous. A longer line is refused whole with "Line too long", never cut:
// a cut line is another command.
inline constexpr std::size_t kMaxLineLength = 4096;
// Batch files running inside one another (CALL, or a batch run with its
// output redirected). A batch that CALLs itself without end would otherwise
// eat the host's memory; DOS ran out of its own much sooner.
inline constexpr std::size_t kMaxBatchDepth = 32;
// COMMAND started inside COMMAND, each a level of the host's stack.
inline constexpr int kMaxProcessorDepth = 8;

// Exit statuses of our own making. A status is what the last command left:
// a program's exit status, or these.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusFailed = 1;        // an internal command failed, a syntax error
inline constexpr int kStatusCannotStart = pc::kCommandCannotStart;  // found, but the host could not start it
inline constexpr int kStatusNotFound = pc::kCommandNotFound;        // "Bad command or file name"
// 126 and 127 are what host shells answer in the same two cases, so a
// caller on the host reads them the way it already does.

// One running batch file. Like DOS, the processor opens the file for each
// line and reads on from where the last line ended, so a batch file that a
// program rewrites goes on from the same place.
struct BatchFile {
    std::string dos_path;                // full DOS path, found when it started
    std::vector<std::string> parameters; // %0 (the name as typed), %1, ...: words with their quotes
    std::uint64_t offset = 0;            // where the next line starts
};

// Where a line came from decides what a batch file named on it does.
enum class LineOrigin : std::uint8_t {
    Typed,          // the prompt, /C, the keyboard buffer, COMMAND /C, CALL
    Batch,          // the innermost running batch file, which goes on after the line
    LastBatchLine,  // the last line of a batch file, which ended before the line ran
};

// How a batch file named on a line starts: CALL runs it and comes back; a
// plain name on a batch line replaces the running batch file, as in DOS.
enum class BatchStart : std::uint8_t { Chain, Call };

struct Processor {
    // Echo at the prompt: with it off no prompt is shown (ECHO OFF typed).
    bool echo = true;
    // Echo of batch lines, shared by nested batch files; on again whenever a
    // batch file starts with none running.
    bool batch_echo = true;
    // The last command's exit status, 0..255: what command.com /C ends with.
    int status = kStatusOk;
    // DOS's ERRORLEVEL, which IF ERRORLEVEL reads: the exit status of the
    // last program that ran (a host program, or COMMAND). Internal commands
    // and names that found nothing leave it as it was, as in DOS, so that
    // a batch file can ECHO between a program and the test of its status.
    int errorlevel = kStatusOk;
    // EXIT was run: every loop of this processor ends, batch files included.
    bool exit_requested = false;
    int exit_status = kStatusOk;
    // Innermost last.
    std::vector<BatchFile> batches;
    // Batch loops running inside one another, each a level of the host's
    // stack. A CALL on a batch file's last line runs after that file ended,
    // so `batches` alone does not show how deep the calls go.
    std::size_t batch_loops = 0;
    // 0 for the first processor, one more for each COMMAND inside it.
    int depth = 0;
    // Set for the line of command.com /C: when that line is one host
    // program (no pipe, not a batch file, no FOR), the program replaces the
    // processor instead of running as its child, since nothing is left to
    // do after it (pc::dos_exec_in_place); this runs just before, to put
    // back what the processor changed. Taken by the first command it reaches.
    void (*replace_with_program)() = nullptr;
    // The batch file whose last line is running: it is off `batches` already
    // (the line ends it), but a GOTO on that line takes it up again, which is
    // how a loop written as ":again ... GOTO again" goes round. Owned by the
    // batch loop that read the line; null when no last line runs.
    const BatchFile* ending_batch = nullptr;
    // Counts the times the running batch file was left for another place:
    // a GOTO, or a plain batch name that took over. FOR stops its set there,
    // as the rest of its line belongs to a position that is gone.
    std::uint64_t batch_transfers = 0;
    // A FOR's command is running: FOR cannot be nested. A batch file CALLed
    // from that command runs lines of its own, where FOR may stand again.
    bool in_for = false;
    // The standard streams (input, output, messages) that CTTY NUL took,
    // each kept as a private descriptor until it is given back; -1 where
    // none is taken (system_commands.h).
    std::array<int, 3> console_taken = {-1, -1, -1};
};

// What a processor ends with: EXIT's status, else the last command's.
int final_status(const Processor& p);

// The echo that a line of this origin reads and ECHO ON/OFF sets: the
// prompt's for typed lines, the batch files' for batch lines (the last one
// included, though its file has ended).
bool& echo_flag(Processor& p, LineOrigin origin);

// Runs one command line (a pipeline of commands with their redirections). A
// batch file it starts from a typed line runs to its end before this returns.
// Returns the status, also left in p.status.
int run_line(Processor& p, std::string_view line, LineOrigin origin = LineOrigin::Typed);

// Runs one command with its redirections already applied: text is the
// command and its arguments as typed. Internal commands, drive changes,
// batch files and host programs.
int run_command(Processor& p, std::string_view text, LineOrigin origin, bool redirected,
                BatchStart how = BatchStart::Chain);

// Batch files (batch_files.cpp). Starts the batch file as `how` and the
// line's origin say; returns the status (the batch's when it ran here).
int start_batch_file(Processor& p, BatchFile file, BatchStart how, LineOrigin origin, bool redirected);
// Runs the lines of the running batch files while more than `floor` of them
// run (0: until none does).
void run_batch_files(Processor& p, std::size_t floor);
// Where the line after the batch file's first label of this name starts
// (DOS compares the first 8 characters, ignoring case); none when the file
// has no such label or cannot be read.
std::optional<std::uint64_t> find_label(const BatchFile& file, std::string_view label);
// Whether a line, as the batch loop echoes it, shows: not blank, not
// hidden by a leading @, not a label.
bool shows_in_echo(std::string_view line);
// How an echoed batch line shows: a blank line, the prompt, the line.
std::string echoed_line(std::string_view line);

// COMMAND: a secondary processor runs the line (or, without one, the
// interactive prompt until EXIT) with its own copy of the environment, which
// is put back when it ends. Returns its final status.
int run_secondary(Processor& parent, const std::string* line);

// The prompt (prompt.cpp). The interactive loop: each line from the BIOS
// keyboard buffer first (keystrokes up to a carriage return), then from the
// input descriptor (the terminal), until EXIT or the end of the input.
int run_interactive(Processor& p, int input_fd);
// The session's loop: while the BIOS keyboard buffer holds a whole line, run
// it. Returns the final status.
int run_keyboard_lines(Processor& p);
// PROMPT's text expanded, or the default $P$G when PROMPT is not set.
std::string current_prompt();

}  // namespace command

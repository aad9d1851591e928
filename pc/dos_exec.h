// Starting a program the DOS way (EXEC) on the host: the file a DOS path
// names is started as a host process with an argument vector, in the host
// directory behind DOS's current drive and directory, and waited for. No host
// shell is ever involved: the words of a DOS command tail become argv as they
// are, so `$`, backquotes, `;` and `&` reach the program as typed. Also INT
// 21h functions 4Bh (load and execute) and 4Dh (get return code) on top of it.
// Which programs are ours and how a host program's DOS path arguments become
// host paths is host_arguments.cpp's.
//
// Finding a program by DOS rules (.COM, .EXE, .BAT, PATH) and interpreting
// batch files is the command processor's (command/); the DOS view of the
// files is dos_filesystem.cpp's; the environment (PATH already in host form)
// is dos_environment.cpp's.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cpu.h"

namespace pc {

// The words of a DOS command tail: split at blanks (space and tab); a double
// quote starts or ends a stretch in which blanks do not split. The quotes
// stay in the word (batch parameters keep them, as typed); an unclosed quote
// runs to the end of the tail. Nothing else is special.
std::vector<std::string> command_tail_words(std::string_view tail);
// A word as a program receives it: the double quotes that grouped it removed
// (a"b c"d is ab cd; "" is the empty argument).
std::string unquoted(std::string_view word);
// argv[1..] of a host program started with this command tail.
std::vector<std::string> command_tail_arguments(std::string_view tail);

struct ExecResult {
    // 0..255 once the program ran and ended; -1 when it could not be started.
    int status = -1;
    // Why it could not be started, as a host errno (ENOENT, EACCES, ENOEXEC,
    // ENODEV for an invalid drive, EIO for a drive that is not ready, EINVAL
    // for an argument holding a NUL).
    int error = 0;
    // The signal that ended the program, else 0. The status is then 128 plus
    // the signal, as host shells report it: DOS has no such ending, and this
    // keeps it from looking like a clean exit.
    int signal = 0;
    bool started() const { return status >= 0; }
};

// Starts the file the DOS path names (relative to the current drive and
// directory; the caller has found it) with argv[1..] the arguments, and waits
// for it: as given to one of our own programs, with absolute DOS paths made
// host paths for any other (host_arguments.h). argv[0] is the file's host
// path. The child starts in the host directory of DOS's current directory
// with the host environment as it is (PATH is kept there in host form by
// dos_setenv; COMSPEC is the caller's business). While it runs, this process ignores SIGINT and SIGQUIT, as
// system(3) does. The child starts with every signal at its default but
// for Ctrl-C, which follows the INT 23h vector: a vector that a program
// pointed at a do-nothing handler makes the child ignore SIGINT, any other
// gives it the default. A request to end this process (host_signals.h)
// while the child runs is passed on to it; once the child has gone this
// process ends of the same signal and dos_exec does not return. The display is
// brought up to date before the child starts. As DOS's EXEC does, the child
// is a new DOS process for the memory arena (dos_memory.h) while it runs.
// Nothing a child starts outlives this process by way of it: the child is
// sent SIGHUP should this process die first (host_process.h's
// end_with_parent), and in a subreaper (every program of a session) what
// the child left behind is reaped as it ends, and ended with the child when
// this process is asked to end.
ExecResult dos_exec(std::string_view dos_program, std::span<const std::string> arguments);

// The same start for this program itself, without starting its file again:
// the process forks, and the child goes on from the call as the new program
// (the answer is empty there) while this process waits for it as dos_exec
// waits (the answer is its ending). The child gets what a spawned one gets:
// default signals but Ctrl-C as the INT 23h vector says, nothing blocked,
// DOS's current directory, a DOS process of its own; what else of this
// process it must not keep is the caller's to drop (machine_session.cpp).
std::optional<ExecResult> dos_exec_continuing();

// A program that this very executable also is, under another name
// (programs/programs_main.cpp): dos_exec of a file that is this process's
// own executable and bears this name (the file's name, in any case) does not
// load the file again. The child is forked as dos_exec_continuing's is,
// drops what it inherited of this program (its signals' clean-ups), takes
// the name for ps and the like, and runs `entry` with the arguments an exec
// would have given it, ending with what it returns. What it does is what the
// same file started anew would do; a start skipped is a start's cost saved.
using ProgramEntry = int (*)(int argc, char** argv);
void add_own_program(const char* name, ProgramEntry entry);

// The same start in this process's place: the program replaces this one,
// which has nothing left to do after it (the command processor's last
// command under /C), so whoever waits for this process waits for the
// program, and one process fewer is made and ended. The program gets what
// dos_exec gives a child (its arguments, directory, signals, the terminal
// handed over), but this process's DOS process rather than one of its own:
// the memory it holds is the caller's caller's to free, as this process's
// would have been. `just_before` runs after the signals are chosen and
// before the program starts, for what this process must put back on the way
// out. Returns only when the program could not be started, with the error;
// this process is then in no state to go on and should end.
int dos_exec_in_place(std::string_view dos_program, std::span<const std::string> arguments,
                      void (*just_before)());

// Runs a command line through the command processor, as DOS programs do:
// the program COMSPEC names, or when COMSPEC is unset or names no file,
// "command.com" found along PATH, started with "/c" and the text, waited
// for. Result: the command processor's exit status, or -1 when none could be
// started. A Ctrl-C that ended it (or the program it ran) leaves the
// terminal's "^C" where it stopped; what is written next starts on a line
// of its own.
int run_command_processor(std::string_view command_text);

// What the command processor answers when it could not run the program of
// its line: found but not started, or "Bad command or file name" (the
// statuses host shells give in the same two cases).
inline constexpr int kCommandCannotStart = 126;
inline constexpr int kCommandNotFound = 127;
// Whether a run_command_processor result means the program never ran: one
// of those two, or no command processor at all (-1).
inline bool command_not_started(int status) {
    return status == kCommandCannotStart || status == kCommandNotFound || status < 0;
}

// For a caller whose child drew on the whole screen (the launcher's menu
// program) and ended by a signal, so it could undo nothing it did to the
// terminal: the backend gives the screen back as the child found it
// (Backend::give_back_full_screen). Only the caller knows what its child
// drew: for one that never left the normal screen, the same would move the
// cursor.
void give_back_full_screen();

// INT 21h 4Bh, AL = 00h: DS:DX the program's ASCIIZ name (a file name with
// its extension, no PATH search, as DOS takes it), ES:BX the parameter block
// (word environment segment, dword command tail, two dword FCBs). The
// environment segment is not read: the child gets the host environment. The
// command tail (count byte, text, CR) is split as command_tail_arguments
// does. Failure: carry and AX = 1 (AL other than 0), 2 (file not found), 5
// (access denied) or 0Bh (bad format).
void int21_exec(Registers& regs);
// INT 21h 4Dh: AL the last child's exit status, AH how it ended (0 normally,
// 1 by Ctrl-C); read once, as DOS clears it.
void int21_return_code(Registers& regs);
// Forgets the last child's ending; at boot.
void reset_exec();

}  // namespace pc

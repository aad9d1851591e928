// The machine session: how every program of ours starts. Machine memory is a
// shared mapping of a file that outlives each program, as a PC's memory
// outlives the programs that run on it, so the hand-off block, the keystrokes
// left in the BIOS keyboard buffer and the DOS drive and directory pass from
// one program to the next. The PC_SESSION environment variable names the
// file; the session's first program creates it and serves as the command
// processor that runs what the others leave typed.
//
// Mapping memory is machine_memory.cpp's, booting machine.cpp's, the
// backends terminal_backend.cpp's and console_backend.cpp's; the command
// processor's loop over the keyboard lines is command/'s, passed in, since
// the PC layer cannot depend on it.
#pragma once

namespace pc {

// The environment variable that names the session's mapping file.
inline constexpr const char* kSessionVariable = "PC_SESSION";

enum class BackendKind {
    Terminal,  // the program draws on the screen (dormek.ovl)
    Console,   // the program writes lines only (dkv, convdat, command.com)
};

// What the session's command processor does once its first command ended:
// runs the command lines waiting in the BIOS keyboard buffer, one after the
// other, and returns the final exit status. first_status is the first
// command's, the answer when no line waits.
using SessionCommands = int (*)(int first_status);

// The entry of every program of ours. Inside a session (PC_SESSION names a
// live session file) it maps that memory, installs the backend and returns:
// the program then runs as it would on a PC that other programs used before
// it. Outside one it creates the session (an owner-only file in
// $XDG_RUNTIME_DIR, else /dev/shm, else /tmp, where the files of hosts that
// died without removing theirs are removed first), boots the machine and
// sets PC_SESSION and COMSPEC (the command.com beside this program's file);
// then the process forks. The child returns, as the session's first command: this same
// program with the words it was started with, joined to the session. The
// parent is the session's host and never returns: it waits for that
// command, runs next_commands, removes the file and exits with the last
// status. Either way the program is a child subreaper and puts the
// terminal's modes back when a signal ends it (machine_session.cpp says
// why), and what it starts ends when it dies (dos_exec.h).
void start_machine(BackendKind kind, SessionCommands next_commands);

// For a forked child that goes on as another program of the session: the
// session's file is the host's to remove, never the child's; and the memory
// the child has mapped is the session's already, inherited from a program
// that joined it, so the child's start_machine joins without opening and
// checking the file again (the host's pid and start time in /proc, the
// file's owner and mode) and without mapping it anew.
void continue_session_in_fork();

}  // namespace pc

// How a program of ours ends when the host asks it to: SIGTERM and SIGHUP
// (and SIGINT and SIGQUIT, which reach a program reading raw keys only from
// kill). Every program of a session is a process waiting for the next one
// down, so the request travels down the chain: a program running a child
// passes the signal on and ends only once the child has gone, and with it
// whatever the child left running (each program of a session is a child
// subreaper, so those come to it: dos_exec.cpp), so that nothing of the
// session is left behind; a program with no child undoes what it did to
// the host (the terminal, the session file) and dies of the signal, so that
// whoever started it sees why (anything it left running goes up to the
// program above it, which ends it so).
//
// The waiting itself is dos_exec.cpp's, which tells this file which child
// runs; what is undone is registered by the terminal backend and the session
// (machine_session.cpp).
#pragma once

#include <sys/types.h>

#include <chrono>

namespace pc {

// Undoes something this process did to the host. Called from a signal
// handler as well as from ordinary code, so it may do only what a handler
// may (write, tcsetattr, unlink on fixed buffers).
using SignalCleanup = void (*)();

// Registers a clean-up; they run in the reverse order of registration, once.
// At most a few are needed (the terminal, the session file and its tty
// modes); a registration beyond the table is refused with false.
bool add_signal_cleanup(SignalCleanup cleanup);

// Catches SIGTERM and SIGHUP, and with `break_signals` SIGINT and SIGQUIT as
// well, unless the process started with one ignored (nohup): it stays so.
// Calling it again adds signals, never removes one.
void install_termination_handlers(bool break_signals);

// The child this process waits for now (0: none). Set by dos_exec with the
// termination signals blocked, so a request is never lost between the two.
void set_running_child(pid_t pid);

// The signal that asked this process to end, 0 while none did.
int termination_requested();

// Runs the clean-ups and dies of the requested signal.
[[noreturn]] void end_by_requested_signal();

// How long a child is given to end after the request was passed on to it
// before it and everything it started are killed outright.
inline constexpr std::chrono::milliseconds kChildGraceTime{2000};

// Forgets the request and the child, for tests.
void reset_termination_state();

// Forgets the clean-ups and the request: a forked child that goes on as
// another program undoes nothing of its parent's (machine_session.cpp).
void forget_signal_cleanups();

}  // namespace pc

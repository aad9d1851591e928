// What the host tells about its processes, read from /proc: a process's
// parent, when it started, whether it is an ancestor of this one, and
// killing a process with everything it started; and the two Linux process
// attributes by which nothing a session started outlives it: the signal a
// child gets when its parent dies, and this process as the one that orphans
// below it come to (a child subreaper). The session uses these to attach
// only to its own host (machine_session.cpp), the signal handling and
// dos_exec.cpp to leave nothing behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace pc {

// The parent of a process; nullopt when it does not exist (or /proc cannot
// tell).
std::optional<pid_t> parent_process(pid_t pid);

// When the process started, in clock ticks since boot: with the pid it names
// one process for good, since a pid is reused only by a later start.
std::optional<std::uint64_t> process_start_time(pid_t pid);

// True when `pid` is this process or one of its ancestors.
bool is_self_or_ancestor(pid_t pid);

// SIGKILL to a process and every descendant of it, so that a child that will
// not end takes nothing of its own with it into orphanhood.
void kill_process_tree(pid_t pid);

// The processes whose parent is `pid`, as /proc shows them now.
std::vector<pid_t> child_processes(pid_t pid);

// For a child just forked from `parent`: it is sent SIGHUP when its parent
// dies, as a terminal's hang-up would end it, and it keeps that across
// execve, so a host program gets it too. A parent that died before the
// request was made would never send it: then SIGHUP is raised at once (the
// caller decides when it is delivered by what it has blocked). Without the
// Linux attribute, nothing.
void end_with_parent(pid_t parent);

// Makes this process the one that every orphan below it comes to, rather
// than init (Linux's child subreaper), so that what a program it started
// left behind stays within reach until this process ends it
// (end_child_processes). False where the host has no such attribute.
bool become_child_subreaper();
// Whether become_child_subreaper succeeded in this process. A forked child
// is no subreaper, and execve keeps the attribute: dos_exec drops it in a
// child before a host program starts, which does not expect orphans.
bool is_child_subreaper();
void stop_being_child_subreaper();

// Ends every child this process still has, and so, for a subreaper,
// everything below it: each gets `signal_number` (and SIGCONT, so that a
// stopped one can take it), orphans arriving meanwhile too; what is still
// there after `grace` is killed with all it started. Reaps every one and
// returns when none is left (or, should some process not die even of
// SIGKILL, after twice the grace time).
void end_child_processes(int signal_number, std::chrono::milliseconds grace);

}  // namespace pc

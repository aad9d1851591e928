// What the host tells about its processes, read from /proc: a process's
// parent, when it started, whether it is an ancestor of this one, and
// killing a process with everything it started. The session uses these to
// attach only to its own host (machine_session.cpp), the signal handling to
// leave nothing behind (host_signals.cpp).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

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

}  // namespace pc

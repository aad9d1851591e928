// Processes as /proc shows them; see host_process.h. /proc/PID/stat reads
// "pid (comm) state ppid pgrp ... starttime ...", where comm may hold blanks
// and parentheses: fields are counted after the last ')'.
#include "pc/host_process.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pc {
namespace {

// The fields after "(comm)", the first being the state (field 3).
std::optional<std::string> stat_fields(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* f = std::fopen(path, "re");
    if (f == nullptr) return std::nullopt;
    char buffer[1024];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    const char* close = std::strrchr(buffer, ')');
    if (close == nullptr) return std::nullopt;
    return std::string(close + 1);
}

// Field `number` (as proc(5) counts them, from 1) as an unsigned number.
std::optional<std::uint64_t> stat_field(pid_t pid, int number) {
    const std::optional<std::string> fields = stat_fields(pid);
    if (!fields) return std::nullopt;
    const char* p = fields->c_str();
    // Field 3 is the first after ')'.
    for (int field = 3; field < number; ++field) {
        while (*p == ' ') ++p;
        while (*p != ' ' && *p != '\0') ++p;
    }
    while (*p == ' ') ++p;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(p, &end, 10);
    if (end == p) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

// Calls `visit` with every pid /proc lists now.
template <typename Visit>
void for_each_process(Visit visit) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long n = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || n <= 0) continue;
        visit(static_cast<pid_t>(n));
    }
    closedir(proc);
}

bool contains(const std::vector<pid_t>& pids, pid_t pid) { return std::find(pids.begin(), pids.end(), pid) != pids.end(); }

bool g_child_subreaper = false;

}  // namespace

std::optional<pid_t> parent_process(pid_t pid) {
    const std::optional<std::uint64_t> ppid = stat_field(pid, 4);
    if (!ppid) return std::nullopt;
    return static_cast<pid_t>(*ppid);
}

std::optional<std::uint64_t> process_start_time(pid_t pid) { return stat_field(pid, 22); }

bool is_self_or_ancestor(pid_t pid) {
    if (pid <= 0) return false;
    if (pid == getpid()) return true;
    // This process's parent without reading /proc: each program of a
    // session asks this as it starts, and the host is mostly one or two
    // steps up.
    pid_t p = getppid();
    // The chain up to init is short; the bound only guards against a /proc
    // that answers in a circle.
    for (int depth = 0; depth < 4096 && p > 0; ++depth) {
        if (p == pid) return true;
        const std::optional<pid_t> parent = parent_process(p);
        if (!parent || *parent == p) return false;
        p = *parent;
    }
    return false;
}

void kill_process_tree(pid_t pid) {
    // Stopped first, so that none of them starts another process while the
    // tree is read; then killed.
    std::vector<pid_t> tree{pid};
    kill(pid, SIGSTOP);
    for (bool grew = true; grew;) {
        grew = false;
        for_each_process([&](pid_t candidate) {
            if (contains(tree, candidate)) return;
            const std::optional<pid_t> parent = parent_process(candidate);
            if (!parent || !contains(tree, *parent)) return;
            kill(candidate, SIGSTOP);
            tree.push_back(candidate);
            grew = true;
        });
    }
    for (pid_t p : tree) kill(p, SIGKILL);
}

std::vector<pid_t> child_processes(pid_t pid) {
    std::vector<pid_t> children;
    for_each_process([&](pid_t candidate) {
        if (parent_process(candidate) == pid) children.push_back(candidate);
    });
    return children;
}

void end_with_parent(pid_t parent) {
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGHUP);
#endif
    // The parent may have died between the fork and the request; the child
    // then belongs to a subreaper or init already.
    if (getppid() != parent) raise(SIGHUP);
}

bool become_child_subreaper() {
#if defined(__linux__)
    g_child_subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
#endif
    return g_child_subreaper;
}

bool is_child_subreaper() { return g_child_subreaper; }

void stop_being_child_subreaper() {
#if defined(__linux__)
    if (g_child_subreaper) prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
    g_child_subreaper = false;
}

void end_child_processes(int signal_number, std::chrono::milliseconds grace) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::vector<pid_t> asked;
    for (;;) {
        // What has ended is reaped first: a zombie is no process left to end.
        int raw = 0;
        pid_t reaped = 0;
        while ((reaped = waitpid(-1, &raw, WNOHANG)) > 0) {
        }
        if (reaped < 0 && errno == ECHILD) return;
        const Clock::duration waited = Clock::now() - start;
        if (waited >= 2 * grace) return;
        for (pid_t child : child_processes(getpid())) {
            if (waited >= grace) {
                kill_process_tree(child);
            } else if (!contains(asked, child)) {
                kill(child, signal_number);
                kill(child, SIGCONT);
                asked.push_back(child);
            }
        }
        const timespec pause{.tv_sec = 0, .tv_nsec = 5'000'000};
        nanosleep(&pause, nullptr);
    }
}

}  // namespace pc

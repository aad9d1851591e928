// Processes as /proc shows them; see host_process.h. /proc/PID/stat reads
// "pid (comm) state ppid pgrp ... starttime ...", where comm may hold blanks
// and parentheses: fields are counted after the last ')'.
#include "pc/host_process.h"

#include <dirent.h>
#include <unistd.h>

#include <csignal>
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
        DIR* proc = opendir("/proc");
        if (proc == nullptr) break;
        while (const dirent* entry = readdir(proc)) {
            char* end = nullptr;
            const long n = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || n <= 0) continue;
            const auto candidate = static_cast<pid_t>(n);
            bool known = false;
            for (pid_t p : tree) known = known || p == candidate;
            if (known) continue;
            const std::optional<pid_t> parent = parent_process(candidate);
            if (!parent) continue;
            for (pid_t p : tree) {
                if (p != *parent) continue;
                kill(candidate, SIGSTOP);
                tree.push_back(candidate);
                grew = true;
                break;
            }
        }
        closedir(proc);
    }
    for (pid_t p : tree) kill(p, SIGKILL);
}

}  // namespace pc

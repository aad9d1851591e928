// Nothing a program of ours started outlives it (pc/host_process.h): a
// subreaper's end_child_processes ends every process left below it,
// whatever it does with SIGTERM and whatever group or session it is in, and
// a child tied to its parent by end_with_parent ends as on a hang-up when
// the parent dies, also when the parent died before the child asked.
//
// Each case runs in a forked helper that is the subreaper, so that neither
// the attribute nor the orphans reach the test process; the helper answers
// with its exit status (0: as expected, else the step that failed).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pc/host_process.h"
#include "tests/support/temp_directory.h"

using namespace pc;

namespace {

namespace fs = std::filesystem;

// Runs `body` in a forked helper that is a child subreaper; its answer, or
// 100 + the signal that ended the helper.
int in_subreaper(const std::function<int()>& body) {
    const pid_t helper = fork();
    if (helper == 0) {
        if (!become_child_subreaper() || !is_child_subreaper()) _exit(90);
        _exit(body());
    }
    int status = 0;
    if (waitpid(helper, &status, 0) != helper) return 91;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// The pids a script wrote, one a line.
std::vector<pid_t> pids_in(const fs::path& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (long pid = 0; in >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

bool process_exists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

struct LeftBehind {
    const char* what;
    // Run by /bin/sh in the directory; writes each job's pid to `pids` once
    // the job is as the case wants it.
    const char* script;
    std::size_t jobs;
    bool asked_first;    // the job records in `asked` that it got SIGTERM before it went
};

TEST(HostProcess, ASubreaperEndsEverythingLeftBelowIt) {
    const LeftBehind cases[] = {
        {"a script and its background jobs", "sleep 300 & echo $! >> pids; sleep 300 & echo $! >> pids; wait", 2,
         false},
        {"a job that ignores SIGTERM", "trap '' TERM; sleep 300 & echo $! >> pids; wait", 1, false},
        {"a stopped job", "sleep 300 & kill -STOP $!; echo $! >> pids; wait", 1, false},
        {"a job in a session of its own", "setsid sleep 300 & echo $! >> pids; wait", 1, false},
        {"a job that is asked before it is killed",
         "sh -c 'trap \"echo asked > asked; exit 0\" TERM; echo $$ >> pids; while :; do sleep 0.05; done' & wait", 1,
         true},
    };
    for (const LeftBehind& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        const fs::path pids = dir.path / "pids";
        const int answer = in_subreaper([&]() -> int {
            const pid_t script = fork();
            if (script == 0) {
                if (chdir(dir.path.c_str()) != 0) _exit(127);
                execl("/bin/sh", "sh", "-c", c.script, static_cast<char*>(nullptr));
                _exit(127);
            }
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (pids_in(pids).size() < c.jobs) {
                if (std::chrono::steady_clock::now() > deadline) return 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const std::vector<pid_t> jobs = pids_in(pids);
            for (pid_t job : jobs)
                if (!process_exists(job)) return 2;
            end_child_processes(SIGTERM, std::chrono::milliseconds(1000));
            if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) return 3;
            if (process_exists(script)) return 4;
            for (pid_t job : jobs)
                if (process_exists(job)) return 5;
            return 0;
        });
        EXPECT_EQ(answer, 0) << "1: the jobs did not start, 2: a job was gone before, 3: a child is left, "
                                "4: the script is left, 5: a job is left";
        if (c.asked_first) {
            EXPECT_TRUE(fs::exists(dir.path / "asked")) << "killed without being asked";
        }
    }
}

// How a child that asked to end with its parent ends.
struct ParentDeath {
    const char* what;
    bool parent_gone_before;  // the parent has died before the child asks
};

TEST(HostProcess, AChildTiedToItsParentEndsAsOnAHangUpWhenTheParentDies) {
    const ParentDeath cases[] = {
        {"the parent dies after the child asked", false},
        {"the parent died before the child asked", true},
    };
    for (const ParentDeath& c : cases) {
        SCOPED_TRACE(c.what);
        const int answer = in_subreaper([&]() -> int {
            int ready[2];
            if (pipe(ready) != 0) return 1;
            const pid_t parent = fork();
            if (parent == 0) {
                const pid_t me = getpid();
                const pid_t child = fork();
                if (child == 0) {
                    signal(SIGHUP, SIG_DFL);
                    if (c.parent_gone_before)
                        while (getppid() == me) usleep(1000);
                    end_with_parent(me);
                    [[maybe_unused]] const ssize_t n = write(ready[1], "x", 1);
                    // Only a signal ends this: 0 would say the tie did not hold.
                    for (int i = 0; i < 10000; ++i) usleep(1000);
                    _exit(0);
                }
                if (!c.parent_gone_before) {
                    char b = 0;
                    [[maybe_unused]] const ssize_t n = read(ready[0], &b, 1);
                }
                _exit(0);
            }
            if (waitpid(parent, nullptr, 0) != parent) return 2;
            // The child came to this subreaper when its parent went.
            int status = 0;
            const pid_t child = waitpid(-1, &status, 0);
            if (child <= 0) return 3;
            if (!WIFSIGNALED(status)) return 4;
            return WTERMSIG(status) == SIGHUP ? 0 : 5;
        });
        EXPECT_EQ(answer, 0) << "3: no child came, 4: the child was not ended by a signal, 5: not by SIGHUP";
    }
}

}  // namespace

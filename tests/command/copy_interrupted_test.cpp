// A COPY killed halfway: the destination is the old file or nothing, and
// the hidden file it was writing is removed by a later COPY into the same
// directory once nobody writes it, never while its writer lives.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/command/command_test_support.h"

using namespace command_test;

namespace {

std::vector<std::string> copy_files_in(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(directory))
        if (e.path().filename().string().starts_with(".copy-")) names.push_back(e.path().filename().string());
    return names;
}

// Sets a file's times a number of seconds back.
void age(const std::string& path, int seconds) {
    const std::time_t then = std::time(nullptr) - seconds;
    const timespec times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// command.com /c "COPY CON OUT.TXT" reading a pipe that is kept open: it
// sits in the middle of its copy, its hidden file made, until killed.
struct CopyInProgress {
    pid_t pid = -1;
    int input = -1;
};

CopyInProgress start_copy_from_pipe(const std::string& directory) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<std::string> argv_text{COMMAND_COM_PATH, "/c", "copy con out.txt"};
    std::vector<std::string> env_text{"PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    CopyInProgress c;
    EXPECT_EQ(posix_spawn(&c.pid, COMMAND_COM_PATH, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    c.input = fds[1];
    const std::string some = "half of it\r\n";
    EXPECT_EQ(::write(c.input, some.data(), some.size()), static_cast<ssize_t>(some.size()));
    return c;
}

TEST(CopyInterrupted, TheHiddenFileOfAKilledCopyIsRemovedOnlyOnceNobodyWritesIt) {
    TempTree tree;
    tree.dir("work");
    tree.file("work/src.txt", "source\r\n");
    const std::string work = tree.path("work");

    const CopyInProgress copy = start_copy_from_pipe(work);
    std::vector<std::string> left;
    for (int i = 0; i < 500 && left.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = copy_files_in(work);
    }
    ASSERT_EQ(left.size(), 1u) << "the copy in progress writes one hidden file";
    const std::string hidden = work + "/" + left.front();

    // Its writer lives: however old it looks, another COPY leaves it.
    age(hidden, 600);
    ProgramRun r = run_command_com({"/c", "copy src.txt a.txt"}, work, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(copy_files_in(work), left);

    ::kill(copy.pid, SIGKILL);
    int raw = 0;
    ::waitpid(copy.pid, &raw, 0);
    ::close(copy.input);
    EXPECT_FALSE(tree.exists("work/out.txt")) << "the destination appears only when the copy is whole";

    // Dead, but written a moment ago: still left, since a writer may be
    // between making its file and locking it.
    age(hidden, 5);
    r = run_command_com({"/c", "copy src.txt b.txt"}, work, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(copy_files_in(work), left);

    // Dead and quiet for a minute: the next COPY into the directory removes
    // it. A name that only looks like one (another length) is no copy's.
    tree.file("work/.copy-notours", "keep");
    age(tree.path("work/.copy-notours"), 600);
    age(hidden, 61);
    r = run_command_com({"/c", "copy src.txt c.txt"}, work, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(copy_files_in(work), std::vector<std::string>{".copy-notours"});
    EXPECT_EQ(tree.read("work/c.txt"), "source\r\n");
}

}  // namespace

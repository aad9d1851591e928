// Helpers for the command processor's tests: a temporary tree with drive D:
// mapped onto it and tiny host programs (shell scripts written by the test,
// which are only ever the programs being started), the processor's standard
// streams caught in files, keystrokes left in the BIOS keyboard buffer the
// way the menu program leaves them, command.com itself started with an argv
// for the whole-program tests, and tables of scripts run by it with what
// they must write and leave behind.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios_data_area.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

namespace command_test {

using dos_test::ScopedEnv;
using dos_test::TempTree;

// Writes an executable shell script (the #! line is added).
inline void write_script(const TempTree& tree, std::string_view relative, std::string_view body) {
    tree.file(relative, "#!/bin/sh\n" + std::string(body));
    ::chmod(tree.path(relative).c_str(), 0755);
}

// The host programs most tests start: `log` appends its arguments as one
// line to log.txt, `argdump` appends each argument in brackets to args.txt,
// `marker` leaves marker-ran behind (it must never run when a test says so).
inline void write_common_programs(const TempTree& tree) {
    write_script(tree, "bin/log", "printf '%s\\n' \"$*\" >> '" + tree.path("log.txt") + "'\n");
    write_script(tree, "bin/argdump",
                 "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" + tree.path("args.txt") + "'\n");
    write_script(tree, "bin/marker", "touch '" + tree.path("marker-ran") + "'\n");
    write_script(tree, "bin/upper", "tr a-z A-Z\n");
    write_script(tree, "bin/exitwith", "exit \"$1\"\n");
}

// What a command wrote to its standard output and standard error.
struct Output {
    std::string out;
    std::string err;
};

inline std::string read_fd(int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

inline int temp_fd() {
    char name[] = "/tmp/command-test-XXXXXX";
    const int fd = ::mkstemp(name);
    ::unlink(name);
    return fd;
}

// Runs fn with descriptors 1 and 2 caught in files and descriptor 0 reading
// `input`, then puts all three back.
inline Output captured(const std::function<void()>& fn, std::string_view input = "") {
    const int in = temp_fd(), out = temp_fd(), err = temp_fd();
    if (::write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) ADD_FAILURE() << "input";
    ::lseek(in, 0, SEEK_SET);
    const int saved_in = ::dup(0), saved_out = ::dup(1), saved_err = ::dup(2);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    fn();
    ::dup2(saved_in, 0);
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_in);
    ::close(saved_out);
    ::close(saved_err);
    Output o{read_fd(out), read_fd(err)};
    ::close(in);
    ::close(out);
    ::close(err);
    return o;
}

// What the menu program's stuff_keyboard does: empty the buffer, write each
// character into the low byte of slot k at 0040:001E + 2k, head to 1Eh and
// tail past the last character.
inline void stuff_keyboard(std::string_view text) {
    using namespace pc::bda;
    pc::write_word(kSegment, kKeyboardHead, kKeyboardBufferStart);
    pc::write_word(kSegment, kKeyboardTail, kKeyboardBufferStart);
    for (std::size_t k = 0; k < text.size(); ++k)
        pc::write_byte(kSegment, static_cast<std::uint16_t>(kKeyboardBufferStart + 2 * k),
                       static_cast<std::uint8_t>(text[k]));
    pc::write_byte(kSegment, kKeyboardHead, kKeyboardBufferStart);
    pc::write_byte(kSegment, kKeyboardTail, static_cast<std::uint8_t>(kKeyboardBufferStart + 2 * text.size()));
}

// A tree with bin/ on PATH (before the host's own directories, which the
// scripts need), drive D: on the tree's root, and the processor started in
// D:\work.
class ProcessorTest : public testing::Test {
protected:
    void SetUp() override {
        tree.dir("work");
        write_common_programs(tree);
        pc::boot_scripted();
        pc::dos_select_drive(3);
        ASSERT_EQ(pc::dos_change_directory("D:\\work"), 0);
    }
    void TearDown() override { pc::shutdown(); }

    std::string log() const { return tree.exists("log.txt") ? tree.read("log.txt") : ""; }
    std::string args() const { return tree.exists("args.txt") ? tree.read("args.txt") : ""; }

    TempTree tree;
    ScopedEnv drive_c{"PC_DRIVE_C", std::nullopt};
    ScopedEnv drive_d{"PC_DRIVE_D", tree.root()};
    ScopedEnv path{"PATH", tree.path("bin") + ":/usr/bin:/bin"};
    ScopedEnv prompt{"PROMPT", std::nullopt};
};

// ---- command.com as a program ---------------------------------------------

struct ProgramRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Starts the built command.com with the arguments, in the host directory,
// with the environment given (nothing else of the test's), standard input
// reading `input`; waits for it.
inline ProgramRun run_command_com(const std::vector<std::string>& args, const std::string& directory,
                                  const std::vector<std::string>& environment, std::string_view input = "") {
    const int in = temp_fd(), out = temp_fd(), err = temp_fd();
    if (::write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size())) ADD_FAILURE() << "input";
    ::lseek(in, 0, SEEK_SET);
    std::vector<std::string> argv_text{COMMAND_COM_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment;
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, COMMAND_COM_PATH, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int raw = 0;
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(raw)) run.status = WEXITSTATUS(raw);
    } else {
        ADD_FAILURE() << "command.com did not start";
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = read_fd(out);
    run.err = read_fd(err);
    ::close(in);
    ::close(out);
    ::close(err);
    return run;
}

// ---- batch scripts run by command.com /C, compared byte for byte ---------------

// Waits until the file system's clock has moved on from the entry's birth
// time, so that the next entry is born later (timestamps come from a
// coarse clock that ticks every few milliseconds).
inline void wait_for_next_tick(const std::string& host_path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, host_path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
        (sx.stx_mask & STATX_BTIME) == 0)
        return;  // no birth times: the inode numbers give the order
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > sx.stx_btime.tv_sec ||
            (now.tv_sec == sx.stx_btime.tv_sec && now.tv_nsec > static_cast<long>(sx.stx_btime.tv_nsec)))
            return;
    }
}

// Lines joined with CR LF, each ended with one.
inline std::string dos_lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

struct FileText {
    const char* path;  // below work/
    std::string text;
};

struct Script {
    const char* what;
    std::vector<FileText> files;  // written before the run
    const char* line;             // what /C runs, in work/
    std::string out;
    std::string err;
    int status = 0;
    std::vector<FileText> after = {};  // files the run must leave, byte for byte
};

// A fresh tree per script: work/ (the current directory) with an empty
// work/sub, and the tiny programs of command_test_support.h along PATH.
inline void run_scripts(const std::vector<Script>& scripts, const std::vector<std::string>& extra_environment = {}) {
    for (const Script& s : scripts) {
        SCOPED_TRACE(s.what);
        TempTree tree;
        tree.dir("work/sub");
        write_common_programs(tree);
        // One clock tick apart, so that a directory lists them in this order.
        for (const FileText& f : s.files) {
            tree.file(std::string("work/") + f.path, f.text);
            wait_for_next_tick(tree.path(std::string("work/") + f.path));
        }
        std::vector<std::string> environment = {"PATH=" + tree.path("bin") + ":/usr/bin:/bin", "HOME=/home/nobody"};
        environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
        const ProgramRun r = run_command_com({"/c", s.line}, tree.path("work"), environment);
        EXPECT_EQ(r.out, s.out);
        EXPECT_EQ(r.err, s.err);
        EXPECT_EQ(r.status, s.status);
        for (const FileText& f : s.after) EXPECT_EQ(tree.read(std::string("work/") + f.path), f.text) << f.path;
    }
}

// C: is the host's root, so the tree's work directory reads as C:\tmp\...
inline std::string prompt_of(const TempTree& tree) {
    std::string dos = "C:" + tree.path("work");
    for (char& c : dos)
        if (c == '/') c = '\\';
    return dos + ">";
}

}  // namespace command_test

// What the tests of tests/install/ share: running a program or script as a
// user's shell would (its own argv, an environment the test edits, its
// streams into files), and temporary directories. Each run is a session
// leader without a controlling terminal, so none of our programs can draw on
// the terminal the tests were started from, whatever it is asked to do.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_directory.h"

extern char** environ;

namespace install_test {

namespace fs = std::filesystem;
using test_support::TempDir;

struct ProgramRun {
    int status = -1;  // the exit status, or -1 when it did not exit normally
    std::string out, err;
};

// A change of the test's own environment for the run: a value, or nullopt
// to remove the variable.
using EnvChange = std::pair<std::string, std::optional<std::string>>;

struct Launch {
    std::vector<std::string> argv;  // argv[0] is the file that is run
    fs::path directory;             // the working directory
    std::vector<EnvChange> environment;
};

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& p, const std::string& text, fs::perms perms = fs::perms::owner_read |
                                                                                   fs::perms::owner_write) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, perms);
}

inline void write_script(const fs::path& p, const std::string& body) {
    write_file(p, "#!/bin/sh\n" + body, fs::perms::owner_all);
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

// The names in a directory, recursively, as paths relative to it.

// The menu program and the command processor are dkv's file by other
// names (programs/programs_main.cpp): links beside it.
inline const char* const kLinkedPrograms[] = {"dormek.ovl", "command.com"};
inline std::set<std::string> files_under(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        // Lexically: fs::relative would follow a link to the file it names.
        if (!it->is_directory()) names.insert(it->path().lexically_relative(dir).string());
    return names;
}

inline std::vector<std::string> environment_with(const std::vector<EnvChange>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const auto& [n, value] : changes) changed = changed || n == name;
        if (!changed) env.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) env.push_back(name + "=" + *value);
    return env;
}

// Runs the launch and waits for it: standard input from /dev/null, the
// output streams into files of a directory of their own.
inline ProgramRun run_program(const Launch& launch) {
    TempDir streams("install_test_streams");
    const std::string out = (streams.path / "out").string(), err = (streams.path / "err").string();
    std::vector<std::string> args = launch.argv;
    std::vector<std::string> env = environment_with(launch.environment);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string directory = launch.directory.string();

    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int in_fd = open("/dev/null", O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(directory.c_str()) != 0) _exit(126);
        dup2(in_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ProgramRun run;
    int wstatus = 0;
    if (pid > 0) {
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    }
    run.out = read_file(out);
    run.err = read_file(err);
    return run;
}

// The directory of a program on PATH, or empty.
inline fs::path on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return dir;
    return {};
}

}  // namespace install_test

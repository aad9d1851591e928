// The machine session; see machine_session.h. The file holds machine memory
// (1 MiB) and then the session area of session_file.h, which also decides
// whether a file may be joined.
#include "pc/machine_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pc/console_backend.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"
#include "pc/host_process.h"
#include "pc/host_signals.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/machine_profile.h"
#include "pc/session_file.h"
#include "pc/terminal_backend.h"

namespace pc {
namespace {

// The file this process mapped (or created), for PC_SESSION.
std::string g_session_file;

// The mapping is the session's, inherited by a fork (continue_session_in_fork).
bool g_mapping_inherited = false;

// What a program of the session undoes when a signal ends it: the terminal
// gets the modes it had when the program started (whatever a child killed
// outright left), and the host's file is removed. Fixed buffers, since a
// handler may use nothing else; a path that does not fit is refused when the
// session is created.
char g_unlink_path[4096] = {};
int g_host_tty = -1;
termios g_host_modes{};
bool g_have_host_modes = false;

// Joins the session PC_SESSION names when its file passes every check of
// session_file.h; otherwise nothing of it is mapped or used, and the program
// starts a session of its own, as one started outside any would.
bool map_existing_session(const char* path, MachineProfile& profile) {
    // O_NOFOLLOW: a link planted where the file was is not followed.
    const int fd = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    SessionArea area;
    const bool joinable = check_session_file(fd, area, profile) == SessionRefusal::None;
    const bool mapped = joinable && map_memory_file(fd);
    close(fd);
    if (!mapped) return false;
    g_session_file = path;
    return true;
}

// The session a fork inherited, when PC_SESSION still names its file (the
// environment is the parent's, so it does unless a program changed it).
bool use_inherited_session(const char* path, MachineProfile& profile) {
    if (!g_mapping_inherited || !memory_mapped() || g_session_file != path) return false;
    SessionArea area;
    std::memcpy(&area, session_area(), sizeof area);
    const std::optional<MachineProfile> decoded = decode_profile(area.profile);
    if (!decoded) return false;
    profile = *decoded;
    return true;
}

void attach_backend(BackendKind kind, const MachineProfile& profile) {
    if (kind == BackendKind::Terminal)
        attach_terminal(profile);
    else
        attach(profile, make_console_backend());
}

// $XDG_RUNTIME_DIR is private to the user and cleared at logout. Without
// it, /dev/shm: the file is the machine's memory, written at every poll, and
// in a memory file system no page of it is read from or written back to a
// disk (/tmp is often on one). /tmp when neither can be used.
std::string session_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && access(runtime, W_OK | X_OK) == 0) return runtime;
    if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    return "/tmp";
}

void remove_session_file() {
    if (g_unlink_path[0] != '\0') unlink(g_unlink_path);
    g_unlink_path[0] = '\0';
}

// A signal ends a program of ours only once the command it runs has gone
// (host_signals.h); whatever that command did to the terminal's modes is
// undone here, then the host's file goes. SIGTTOU is held: a program left
// in a background group by a child's job control would be stopped by it
// instead of ending.
void cleanup_on_signal() {
    if (g_have_host_modes) {
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        tcsetattr(g_host_tty, TCSANOW, &g_host_modes);
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    if (g_unlink_path[0] != '\0') unlink(g_unlink_path);
}

void remember_terminal_modes() {
    if (g_host_tty < 0) g_host_tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    g_have_host_modes = g_host_tty >= 0 && tcgetattr(g_host_tty, &g_host_modes) == 0;
}

// Every program of a session is a child subreaper (host_process.h): what a
// command it runs leaves behind (a script's background job, and what that
// one started) comes to it rather than to init, so a request to end it ends
// those too (dos_exec.cpp), grandchildren and all. A subreaper rather than
// a process group of the session's own: a group is left by any program that
// makes its own (a job-control shell run from a menu, a daemon), while
// every orphan comes to a subreaper whatever group it is in; and the
// session's programs stay in the group the user's shell made them, as the
// foreground job of the terminal, so the shell's job control and the
// programs' own hand-over of the terminal work as before.
void join_as_program() {
    become_child_subreaper();
    remember_terminal_modes();
    add_signal_cleanup(cleanup_on_signal);
}

void install_cleanup() {
    std::atexit(remove_session_file);
    join_as_program();
    install_termination_handlers(true);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "cannot start the machine session: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// Creates the file, owner-only (mkstemp makes it 0600), sized for memory
// and the session area, and maps it. Files of hosts that were killed
// outright before are removed first: nobody else would.
void create_session_file() {
    const std::string directory = session_directory();
    remove_abandoned_sessions(directory.c_str());
    std::string path = directory + "/" + kSessionFilePrefix + "XXXXXX";
    if (path.size() >= sizeof g_unlink_path) {
        errno = ENAMETOOLONG;
        fail("session file");
    }
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) fail(path.c_str());
    path = name.data();
    std::memcpy(g_unlink_path, path.c_str(), path.size() + 1);
    install_cleanup();
    if (ftruncate(fd, static_cast<off_t>(kMappedSize)) != 0 || !map_memory_file(fd)) {
        close(fd);
        fail(path.c_str());
    }
    close(fd);
    g_session_file = path;
}

// This program's own file, as the host knows it: command.com is looked for
// beside it.
std::string own_file() {
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "/proc/self/exe";
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// COMSPEC names our command.com when it is beside this program, as the
// build and an installation put them; otherwise COMSPEC is left as it was
// and the command processor is looked for along PATH (dos_exec.cpp).
void set_comspec(const std::string& own) {
    const std::string directory = own.substr(0, own.rfind('/') + 1);
    const std::string processor = directory + "command.com";
    if (access(processor.c_str(), X_OK) != 0) return;
    const std::string dos_path = host_to_dos_path(processor);
    if (!dos_path.empty()) dos_setenv("COMSPEC", dos_path);
}

// The child of the fork below, which goes on as the session's first
// program: it keeps nothing of the host's own (the session file to remove,
// the clean-ups of its signals) and starts as a program that has just
// joined the session. The terminal's modes it remembers as the host did,
// a moment ago, on the same terminal.
void become_first_program(BackendKind kind, const MachineProfile& profile) {
    g_unlink_path[0] = '\0';
    forget_signal_cleanups();
    // A fork is no subreaper, whatever its parent is.
    become_child_subreaper();
    add_signal_cleanup(cleanup_on_signal);
    install_termination_handlers(false);
    attach_backend(kind, profile);
}

// The area goes into the file with its magic last: a start that looks for
// abandoned files meanwhile (remove_abandoned_sessions) takes a file
// without it for one still being made, never for a dead host's.
void publish_session_area(const SessionArea& area) {
    static_assert(offsetof(SessionArea, magic) == 0);
    SessionArea unmarked = area;
    unmarked.magic = {};
    std::memcpy(session_area(), &unmarked, sizeof unmarked);
    std::atomic_thread_fence(std::memory_order_release);
    std::memcpy(session_area(), area.magic.data(), area.magic.size());
}

// Ends the host once the first command and the lines after it are done.
[[noreturn]] void end_session(int first_status, SessionCommands next_commands) {
    int status = first_status;
    if (next_commands != nullptr) status = next_commands(status);
    std::fflush(nullptr);
    shutdown();
    remove_session_file();
    std::exit(status & 0xFF);
}

// The session's first command is this program with the words it was given.
// It is not started from its file again: the host forks and the child goes
// on from here, where the program would be after joining the session, so the
// first command costs no second start of the same file (loading it, the C
// library's start, the session file's checks), and it is this very
// program, not one looked up along PATH. Returns in the child only.
void run_first_command(BackendKind kind, const MachineProfile& profile, SessionCommands next_commands) {
    const std::string own = own_file();
    set_comspec(own);
    const std::optional<ExecResult> first = dos_exec_continuing();
    if (!first) {
        become_first_program(kind, profile);
        return;
    }
    int status = first->status;
    if (!first->started()) {
        std::fprintf(stderr, "cannot start %s: %s\n", own.c_str(), std::strerror(first->error));
        status = 1;
    }
    end_session(status, next_commands);
}

}  // namespace

void continue_session_in_fork() {
    g_unlink_path[0] = '\0';
    g_mapping_inherited = memory_mapped() && !g_session_file.empty();
}

void start_machine(BackendKind kind, SessionCommands next_commands) {
    if (const char* path = std::getenv(kSessionVariable); path != nullptr && path[0] != '\0') {
        MachineProfile profile;
        if (use_inherited_session(path, profile) || map_existing_session(path, profile)) {
            // A program of the session passes a request to end on to what it
            // runs, as the host does (the terminal backend adds Ctrl-C).
            join_as_program();
            install_termination_handlers(false);
            attach_backend(kind, profile);
            return;
        }
    }
    create_session_file();
    const MachineProfile profile = host_terminal_profile();
    publish_session_area(new_session_area(profile));
    // The session's own processor only runs commands and writes lines: the
    // console backend, whatever kind of program the user started.
    boot_mapped(profile, make_console_backend());
    if (setenv(kSessionVariable, g_session_file.c_str(), 1) != 0) fail("environment");
    run_first_command(kind, profile, next_commands);
}

}  // namespace pc

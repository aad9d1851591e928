// The machine session; see machine_session.h. The file holds machine memory
// (1 MiB) and then the session area with the state below; the programs of
// one session are all built from this source, so they agree on its layout,
// and the magic and size fields turn away a file of another build.
#include "pc/machine_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "pc/console_backend.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/machine_profile.h"
#include "pc/terminal_backend.h"

namespace pc {
namespace {

constexpr std::array<char, 8> kMagic = {'P', 'C', 'S', 'E', 'S', 'S', '1', '\0'};

// What the session area holds. The profile is chosen once, by the program
// that creates the session, so that every later program reports the same
// machine.
struct SessionArea {
    std::array<char, 8> magic{};
    std::uint32_t area_size = 0;  // sizeof(SessionArea) of the build that wrote it
    MachineProfile profile{};
};
static_assert(std::is_trivially_copyable_v<SessionArea>);
static_assert(sizeof(SessionArea) <= kSessionAreaSize);

// The file this process mapped (or created), for PC_SESSION.
std::string g_session_file;

// Where the file is removed from when the session host dies of a signal:
// a fixed buffer, since a handler may use nothing else. A path that does not
// fit is refused when the session is created.
char g_unlink_path[4096] = {};

SessionArea read_area() {
    SessionArea area;
    std::memcpy(&area, session_area(), sizeof area);
    return area;
}

void write_area(const MachineProfile& profile) {
    SessionArea area;
    area.magic = kMagic;
    area.area_size = sizeof(SessionArea);
    area.profile = profile;
    std::memcpy(session_area(), &area, sizeof area);
}

// Maps the session file PC_SESSION names; false (nothing mapped) when there
// is none or it is not one of ours: the program then starts a session of its
// own, as one started outside any would.
bool map_existing_session(const char* path) {
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(kMappedSize);
    const bool mapped = sized && map_memory_file(fd);
    close(fd);
    if (!mapped) return false;
    const SessionArea area = read_area();
    if (area.magic != kMagic || area.area_size != sizeof(SessionArea)) {
        unmap_memory();
        return false;
    }
    g_session_file = path;
    return true;
}

void attach_backend(BackendKind kind, const MachineProfile& profile) {
    if (kind == BackendKind::Terminal)
        attach_terminal(profile);
    else
        attach(profile, make_console_backend());
}

// $XDG_RUNTIME_DIR is private to the user and cleared at logout; /tmp when
// it is unset or not an absolute path.
std::string session_directory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && access(runtime, W_OK | X_OK) == 0) return runtime;
    return "/tmp";
}

void remove_session_file() {
    if (g_unlink_path[0] != '\0') unlink(g_unlink_path);
    g_unlink_path[0] = '\0';
}

extern "C" void remove_session_on_signal(int signal_number) {
    if (g_unlink_path[0] != '\0') unlink(g_unlink_path);
    // SA_RESETHAND made the default action current again.
    raise(signal_number);
}

void install_cleanup() {
    std::atexit(remove_session_file);
    struct sigaction action{};
    action.sa_handler = remove_session_on_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        struct sigaction old{};
        sigaction(signal_number, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // started ignoring it (nohup): keep it so
        sigaction(signal_number, &action, nullptr);
    }
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "cannot start the machine session: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// Creates the file, owner-only (mkstemp makes it 0600), sized for memory
// and the session area, and maps it.
void create_session_file() {
    std::string path = session_directory() + "/pc-session-XXXXXX";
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

// This program's own file, as the host knows it: the session's first
// command is the same file, not one found again along PATH.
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

[[noreturn]] void run_session(int argc, char** argv, SessionCommands next_commands) {
    const std::string own = own_file();
    set_comspec(own);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    std::string program = host_to_dos_path(own);
    if (program.empty()) program = own;
    const ExecResult first = dos_exec(program, arguments);
    int status = first.status;
    if (!first.started()) {
        std::fprintf(stderr, "cannot start %s: %s\n", own.c_str(), std::strerror(first.error));
        status = 1;
    }
    if (next_commands != nullptr) status = next_commands(status);
    std::fflush(nullptr);
    shutdown();
    remove_session_file();
    std::exit(status & 0xFF);
}

}  // namespace

void start_machine(int argc, char** argv, BackendKind kind, SessionCommands next_commands) {
    if (const char* path = std::getenv(kSessionVariable); path != nullptr && path[0] != '\0') {
        if (map_existing_session(path)) {
            attach_backend(kind, read_area().profile);
            return;
        }
    }
    create_session_file();
    const MachineProfile profile = host_terminal_profile();
    write_area(profile);
    // The session's own processor only runs commands and writes lines: the
    // console backend, whatever kind of program the user started.
    boot_mapped(profile, make_console_backend());
    if (setenv(kSessionVariable, g_session_file.c_str(), 1) != 0) fail("environment");
    run_session(argc, argv, next_commands);
}

}  // namespace pc

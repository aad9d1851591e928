// Starting a program the DOS way on the host; see dos_exec.h. The program is
// found by the caller (command/program_lookup.cpp, or DOS's own rule for 4Bh:
// the name as given); paths are dos_filesystem.cpp's; the arena's process ids
// are dos_memory.cpp's; int21_dos.cpp dispatches 4Bh and 4Dh here.
#include "pc/dos_exec.h"

#include "pc/dos_environment.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/ascii.h"
#include "pc/backend.h"
#include "pc/bios_data_area.h"
#include "pc/dos_filesystem.h"
#include "pc/dos_memory.h"
#include "pc/host_arguments.h"
#include "pc/host_process.h"
#include "pc/host_signals.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/machine_session.h"

extern char** environ;

namespace pc {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// DOS error codes of function 4Bh.
constexpr std::uint16_t kExecInvalidFunction = 0x01;
constexpr std::uint16_t kExecFileNotFound = 0x02;
constexpr std::uint16_t kExecAccessDenied = 0x05;
constexpr std::uint16_t kExecBadFormat = 0x0B;

// A command tail holds at most 127 bytes after its count byte (the PSP's
// 80h-FFh); a count beyond that is a scribbled block and is cut there.
constexpr std::size_t kMaxCommandTail = 127;
// DOS program names are short; this only bounds the walk along a name that
// never ends.
constexpr std::size_t kMaxProgramName = 260;

// The last child's ending, for 4Dh.
struct ReturnCode {
    std::uint8_t status = 0;
    std::uint8_t how = 0;  // 0 normal, 1 Ctrl-C
};
ReturnCode g_return_code;

// ---- Ctrl-C while the child runs ----------------------------------------

// INT 23h is the Ctrl-C vector. At boot every vector points into the BIOS
// ROM (machine.cpp), which stands for DOS's own handler: end the program. A
// program that wants Ctrl-C ignored (the launcher) points it at an IRET of
// its own, outside the ROM.
bool ctrl_c_ignored_by_vector() {
    constexpr std::uint16_t kCtrlCVector = 0x23 * 4;
    const std::uint16_t offset = read_word(0, kCtrlCVector);
    const std::uint16_t segment = read_word(0, static_cast<std::uint16_t>(kCtrlCVector + 2));
    constexpr std::uint8_t kIret = 0xCF;
    return segment != kRomSegment && read_byte(segment, offset) == kIret;
}

// Ignores SIGINT and SIGQUIT for its lifetime, as system(3) does while it
// waits: a Ctrl-C at the terminal is the child's business.
class IgnoredBreaks {
public:
    IgnoredBreaks() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int_);
        sigaction(SIGQUIT, &ignore, &old_quit_);
    }
    ~IgnoredBreaks() {
        if (!restore_) return;
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
    }
    IgnoredBreaks(const IgnoredBreaks&) = delete;
    IgnoredBreaks& operator=(const IgnoredBreaks&) = delete;

    // A forked child sets its own dispositions (enter_forked_child).
    void leave_to_child() { restore_ = false; }

private:
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
    bool restore_ = true;
};

// ---- the terminal around the child ----------------------------------------

// What the user sees must be up to date before another program writes to
// the same terminal, and the terminal must be in the state the child expects
// of a shell's: the backend does both (release_terminal). Buffered output of
// ours goes first, so it does not land after the child's.
void before_child() {
    backend().release_terminal();
    std::fflush(nullptr);
}

// The screen is whatever the child left: the backend takes the terminal back
// and repaints it whole from video memory.
void after_child() { backend().reclaim_terminal(); }

// ---- spawning ---------------------------------------------------------------

int error_for(PathStatus status) {
    switch (status) {
        case PathStatus::InvalidDrive: return ENODEV;
        case PathStatus::NotReady: return EIO;
        case PathStatus::BadPath:
        case PathStatus::Ok: break;
    }
    return ENOENT;
}

ExecResult failed(int error) { return ExecResult{.status = -1, .error = error, .signal = 0}; }

// Waits for the child. When this process is asked to end meanwhile, the
// request has been passed on to the child (host_signals.cpp); a child that
// has not gone after the grace time is killed with all it started. A
// subreaper (host_process.h) is the parent of the orphans below it as well:
// they are reaped as they end, so that none stays a zombie while the child
// runs.
ExecResult wait_for(pid_t pid) {
    int raw = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    const pid_t which = is_child_subreaper() ? -1 : pid;
    for (;;) {
        const bool ending = termination_requested() != 0;
        const pid_t r = waitpid(which, &raw, ending ? WNOHANG : 0);
        if (r == pid) break;
        if (r > 0) continue;  // an orphan
        if (r < 0 && errno != EINTR) return failed(errno);
        if (!ending) continue;
        const auto now = std::chrono::steady_clock::now();
        if (!deadline) deadline = now + kChildGraceTime;
        if (now >= *deadline) {
            kill_process_tree(pid);
            deadline = std::chrono::steady_clock::time_point::max();
        }
        const timespec pause{.tv_sec = 0, .tv_nsec = 5'000'000};
        nanosleep(&pause, nullptr);
    }
    if (WIFEXITED(raw)) return ExecResult{.status = WEXITSTATUS(raw), .error = 0, .signal = 0};
    const int sig = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    return ExecResult{.status = (128 + sig) & 0xFF, .error = 0, .signal = sig};
}

// The termination signals held back while a child is started and named to
// host_signals.cpp, so that a request in between is passed on, not lost.
class HeldTermination {
public:
    HeldTermination() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGTERM, SIGHUP}) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &old_);
    }
    ~HeldTermination() {
        if (restore_) sigprocmask(SIG_SETMASK, &old_, nullptr);
    }
    HeldTermination(const HeldTermination&) = delete;
    HeldTermination& operator=(const HeldTermination&) = delete;

    // A forked child sets its own mask (enter_forked_child).
    void leave_to_child() { restore_ = false; }

private:
    sigset_t old_{};
    bool restore_ = true;
};

// Every signal back at its default in the child, whatever this process does
// with it, except SIGINT when the INT 23h vector says Ctrl-C is ignored: a
// program started from a menu or a shell must be stoppable with Ctrl-C
// unless the program above it asked otherwise the DOS way.
sigset_t child_default_signals() {
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    if (ctrl_c_ignored_by_vector()) sigdelset(&defaults, SIGINT);
    return defaults;
}

std::optional<std::string> read_name(std::uint16_t segment, std::uint16_t offset) {
    std::string out;
    for (std::size_t i = 0; i < kMaxProgramName; ++i) {
        const std::uint8_t b = read_byte(segment, static_cast<std::uint16_t>(offset + i));
        if (b == 0) return out;
        out += static_cast<char>(b);
    }
    return std::nullopt;
}

std::uint16_t dos_code_for(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENAMETOOLONG: return kExecFileNotFound;
        case ENOEXEC:
        case EISDIR:
        case ELIBBAD: return kExecBadFormat;
        default: return kExecAccessDenied;
    }
}

}  // namespace

std::vector<std::string> command_tail_words(std::string_view tail) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && is_blank(tail[i])) ++i;
        if (i == tail.size()) break;
        std::string word;
        bool quoted = false;
        for (; i < tail.size() && (quoted || !is_blank(tail[i])); ++i) {
            if (tail[i] == '"') quoted = !quoted;
            word += tail[i];
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string unquoted(std::string_view word) {
    std::string out;
    for (char c : word)
        if (c != '"') out += c;
    return out;
}

std::vector<std::string> command_tail_arguments(std::string_view tail) {
    std::vector<std::string> args;
    for (const std::string& w : command_tail_words(tail)) args.push_back(unquoted(w));
    return args;
}

namespace {

// The host directory a child starts in: DOS's current directory.
std::optional<std::string> child_directory(int& error) {
    PathStatus status = PathStatus::Ok;
    const std::optional<std::string> directory = dos_to_host_path(dos_getcwd(), &status);
    if (!directory) {
        error = error_for(status);
        return std::nullopt;
    }
    if (status == PathStatus::NotReady) {
        error = EIO;
        return std::nullopt;
    }
    return directory;
}

// What every start shares around the call that makes the child: the
// terminal handed over and the new DOS process before it; after it the wait,
// the end of the DOS process and the terminal taken back.
class ChildRun {
public:
    ChildRun() {
        before_child();
        parent_ = dos_current_process();
        dos_start_process();
    }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // pid -1: the child could not be made, for `error`.
    ExecResult finish(pid_t pid, int error) {
        const ExecResult result = pid > 0 ? wait_for(pid) : failed(error);
        set_running_child(0);
        // Asked to end while the child ran: it has gone, and so do we, without
        // taking the terminal back; but first what it left behind, which a
        // subreaper has as its own children now (a program that a script
        // started in the background, and what that one started).
        if (termination_requested() != 0) {
            if (is_child_subreaper()) end_left_behind();
            end_by_requested_signal();
        }
        dos_end_process(parent_);
        after_child();
        return result;
    }

private:
    // With every request to end held: the first one is being answered, and
    // a second must not end this process from its handler half-way.
    static void end_left_behind() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, nullptr);
        end_child_processes(termination_requested(), kChildGraceTime);
    }

    std::uint16_t parent_ = 0;
};

// In a forked child: the signals of `defaults` at their defaults, the
// child's end tied to its parent's (end_with_parent: so that a session's
// programs do not outlive a host that was killed outright), then none
// blocked, and the directory entered. The termination signals are still
// held up to there, so none reaches a handler of the parent's in between,
// and a parent that died meanwhile ends the child as soon as they are let
// through.
bool enter_forked_child(const sigset_t& defaults, const char* directory, pid_t parent) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    // glibc refuses its own reserved signals: nothing to do for those.
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&defaults, s) == 1) sigaction(s, &by_default, nullptr);
    end_with_parent(parent);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    return chdir(directory) == 0;
}

// What the child of start_child needs, and where it says why its start
// failed (0 while it has not).
struct StartRequest {
    const char* program = nullptr;
    char* const* argv = nullptr;
    const char* directory = nullptr;
    const sigset_t* defaults = nullptr;
    pid_t parent = 0;
    int error = 0;
};

// The child of start_child, up to its execve. It runs in this process's
// memory, on a stack of its own, while this process waits: so it does only
// what posix_spawn's child does, system calls through their plain wrappers,
// nothing that allocates or keeps per-thread state (raise would signal the
// parent's thread: the child's own pid is asked for instead). Every signal is
// blocked when it begins, so no handler of the parent's can run in it before
// the dispositions are back at their defaults.
int started_child(void* argument) {
    StartRequest& r = *static_cast<StartRequest*>(argument);
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    // glibc refuses its own reserved signals: nothing to do for those.
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(r.defaults, s) == 1) sigaction(s, &by_default, nullptr);
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGHUP);
#endif
    // The parent may have died since; SIGHUP, at its default, ends the
    // child as soon as the mask lets it through (as end_with_parent does).
    if (getppid() != r.parent) kill(getpid(), SIGHUP);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (chdir(r.directory) == 0) execve(r.program, r.argv, environ);
    r.error = errno != 0 ? errno : ENOEXEC;
    _exit(127);
}

// Starts the program in a child; its pid, or -1 with `error`. The child
// shares this process's memory until its execve (CLONE_VM | CLONE_VFORK,
// what posix_spawn does): a fork would copy this process's page tables only
// for the child to throw them away, and that copy was the larger part of
// every start (a menu program, a command, the command processor). Not
// posix_spawn itself, because the child must ask for its parent's death
// signal (posix_spawn has no attribute for it). A program that could not
// be started is told apart from one that ran by the error the child leaves
// in the request; execve never falls back to running a file through /bin/sh.
pid_t start_child(const char* program, char* const* argv, const char* directory, const sigset_t& defaults,
                  int& error) {
    // The child's stack; only one child is being started at a time, and this
    // process waits while it runs on it.
    alignas(64) static char stack[64 * 1024];
    StartRequest request{program, argv, directory, &defaults, getpid(), 0};
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const int saved_errno = errno;
    const pid_t pid = clone(started_child, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &request);
    const int clone_error = errno;
    errno = saved_errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) {
        error = clone_error;
        return -1;
    }
    if (request.error == 0) return pid;  // replaced by the program
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = request.error;
    return -1;
}

// The fork of dos_exec_continuing and of an own program's start: empty in
// the child, which goes on from here in `directory`; the child's ending in
// this process.
std::optional<ExecResult> continue_in_child(const std::string& directory) {
    IgnoredBreaks breaks;
    const sigset_t defaults = child_default_signals();
    ChildRun run;
    pid_t pid = 0;
    int error = 0;
    {
        HeldTermination held;
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            breaks.leave_to_child();
            held.leave_to_child();
            // The directory was there a moment ago; one gone since leaves the
            // child nowhere to start, as a failed spawn would.
            if (!enter_forked_child(defaults, directory.c_str(), parent)) _exit(127);
            return std::nullopt;  // ChildRun's ending is the parent's
        }
        if (pid > 0) set_running_child(pid);
        error = errno;
    }
    return run.finish(pid, error);
}

struct OwnProgram {
    const char* name;
    ProgramEntry entry;
};
std::vector<OwnProgram>& own_programs() {
    static std::vector<OwnProgram> programs;
    return programs;
}

std::string_view file_name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The own program the host file is: this process's executable itself
// (whatever links lead to it) under a name added; none otherwise, and so for
// a file of that name that is another program (a wrapper first on PATH).
const OwnProgram* own_program_at(const std::string& host_path) {
    const OwnProgram* found = nullptr;
    for (const OwnProgram& p : own_programs())
        if (same_ignoring_case(file_name_of(host_path), p.name)) found = &p;
    if (found == nullptr) return nullptr;
    struct stat file {}, self {};
    if (::stat(host_path.c_str(), &file) != 0 || ::stat("/proc/self/exe", &self) != 0) return nullptr;
    return file.st_dev == self.st_dev && file.st_ino == self.st_ino ? found : nullptr;
}

// In the child of an own program's start: nothing of the program it was is
// undone at a signal any more, the process answers to the program's name,
// and the program runs as if started from its file with `argv`.
[[noreturn]] void run_own_program(const OwnProgram& program, std::vector<char*>& argv) {
    forget_signal_cleanups();
    continue_session_in_fork();
    // The name messages begin with, as the C library keeps it from argv[0].
    program_invocation_name = argv[0];
    program_invocation_short_name = argv[0] + (file_name_of(argv[0]).data() - argv[0]);
#if defined(__linux__)
    prctl(PR_SET_NAME, program.name);
#endif
    std::exit(program.entry(static_cast<int>(argv.size()) - 1, argv.data()));
}

}  // namespace

ExecResult dos_exec(std::string_view dos_program, std::span<const std::string> arguments) {
    PathStatus status = PathStatus::Ok;
    const std::optional<std::string> program = dos_to_host_path(dos_program, &status);
    if (!program) return failed(error_for(status));
    int error = 0;
    const std::optional<std::string> directory = child_directory(error);
    if (!directory) return failed(error);

    // A host argument ends at its first NUL; cutting one short would hand the
    // program another argument than the one it was given, so it is refused.
    for (const std::string& a : arguments)
        if (a.find('\0') != std::string::npos) return failed(EINVAL);
    // Done here, where every start passes (the command processor, INT 21h
    // 4Bh, the launcher), so no caller can hand a host program a DOS path.
    const std::vector<std::string> given = program_arguments(*program, arguments);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program->c_str()));
    for (const std::string& a : given) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // This very executable under another name: the child goes on as that
    // program from here instead of loading the same file again (a fork of a
    // small process costs far less than an exec and the C library's start).
    if (const OwnProgram* own = own_program_at(*program)) {
        if (const std::optional<ExecResult> ended = continue_in_child(*directory)) return *ended;
        run_own_program(*own, argv);
    }

    IgnoredBreaks breaks;
    const sigset_t defaults = child_default_signals();
    ChildRun run;
    pid_t pid = 0;
    {
        HeldTermination held;
        // The file is the one found: no lookup along PATH.
        pid = start_child(program->c_str(), argv.data(), directory->c_str(), defaults, error);
        if (pid > 0) set_running_child(pid);
    }
    return run.finish(pid, error);
}

std::optional<ExecResult> dos_exec_continuing() {
    int error = 0;
    const std::optional<std::string> directory = child_directory(error);
    if (!directory) return failed(error);
    return continue_in_child(*directory);
}

void add_own_program(const char* name, ProgramEntry entry) { own_programs().push_back({name, entry}); }

int dos_exec_in_place(std::string_view dos_program, std::span<const std::string> arguments,
                      void (*just_before)()) {
    PathStatus status = PathStatus::Ok;
    const std::optional<std::string> program = dos_to_host_path(dos_program, &status);
    if (!program) return error_for(status);
    int error = 0;
    const std::optional<std::string> directory = child_directory(error);
    if (!directory) return error;
    for (const std::string& a : arguments)
        if (a.find('\0') != std::string::npos) return EINVAL;
    const std::vector<std::string> given = program_arguments(*program, arguments);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program->c_str()));
    for (const std::string& a : given) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const sigset_t defaults = child_default_signals();
    if (just_before != nullptr) just_before();
    before_child();
    // From here on a request to end this process is the program's: it is
    // held until the program has replaced this one, which then gets it.
    sigset_t termination;
    sigemptyset(&termination);
    for (int s : {SIGTERM, SIGHUP}) sigaddset(&termination, s);
    sigprocmask(SIG_BLOCK, &termination, nullptr);
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&defaults, s) == 1) sigaction(s, &by_default, nullptr);
    if (chdir(directory->c_str()) != 0) return errno;
    // A host program does not expect the orphans of what it starts to come
    // to it; execve would keep the attribute. Its own parent's death signal
    // (end_with_parent) it keeps.
    const bool was_subreaper = is_child_subreaper();
    stop_being_child_subreaper();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program->c_str(), argv.data(), environ);
    if (was_subreaper) become_child_subreaper();
    return errno;
}

void int21_exec(Registers& regs) {
    if (regs.al() != 0x00) {  // only "load and execute"; overlays and "load only" need a real loader
        regs.carry = true;
        regs.ax = kExecInvalidFunction;
        return;
    }
    const std::optional<std::string> name = read_name(regs.ds, regs.dx);
    if (!name || name->empty()) {
        regs.carry = true;
        regs.ax = kExecFileNotFound;
        return;
    }
    const std::uint16_t tail_offset = read_word(regs.es, static_cast<std::uint16_t>(regs.bx + 2));
    const std::uint16_t tail_segment = read_word(regs.es, static_cast<std::uint16_t>(regs.bx + 4));
    const std::size_t count = std::min<std::size_t>(read_byte(tail_segment, tail_offset), kMaxCommandTail);
    std::string tail;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(read_byte(tail_segment, static_cast<std::uint16_t>(tail_offset + 1 + i)));
        if (c == '\r' || c == '\0') break;
        tail += c;
    }
    // DOS runs only a file that exists under the name given, extension and all.
    if (!dos_file_exists(*name)) {
        regs.carry = true;
        regs.ax = kExecFileNotFound;
        return;
    }
    const std::vector<std::string> args = command_tail_arguments(tail);
    const ExecResult r = dos_exec(*name, args);
    if (!r.started()) {
        regs.carry = true;
        regs.ax = dos_code_for(r.error);
        return;
    }
    // A program that Ctrl-C ended returns 0 with the ending "by Ctrl-C", as under DOS.
    g_return_code = r.signal == SIGINT ? ReturnCode{0, 1} : ReturnCode{static_cast<std::uint8_t>(r.status), 0};
    regs.carry = false;
}

void int21_return_code(Registers& regs) {
    regs.ax = static_cast<std::uint16_t>((g_return_code.how << 8) | g_return_code.status);
    g_return_code = {};
}

void reset_exec() { g_return_code = {}; }

void give_back_full_screen() { backend().give_back_full_screen(); }

int run_command_processor(std::string_view command_text) {
    std::string processor;
    if (const auto comspec = dos_getenv("COMSPEC"); comspec && !comspec->empty() && dos_file_exists(*comspec))
        processor = *comspec;
    else
        processor = dos_search("command.com");
    if (processor.empty()) return -1;
    const std::string arguments[] = {"/c", std::string(command_text)};
    const ExecResult r = dos_exec(processor, arguments);
    if (r.signal == SIGINT && isatty(STDOUT_FILENO) == 1) {
        [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, "\n", 1);
    }
    return r.status;
}

}  // namespace pc

// BREAK, VERIFY, CTTY and LH / LOADHIGH; see system_commands.h.
#include "command/system_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command/dos_call.h"
#include "command/dos_text.h"
#include "command/program_lookup.h"
#include "command/standard_streams.h"
#include "pc/cpu.h"
#include "pc/dos_exec.h"

namespace command {
namespace {

int failed(std::string_view message) {
    write_error(std::string(message) + "\n");
    return kStatusFailed;
}

// ---- BREAK and VERIFY -------------------------------------------------------------

// One of DOS's on/off flags, kept by DOS (INT 21h), so that every program
// of the session reads what the command set.
struct DosFlag {
    std::string_view name;
    bool (*get)();
    void (*set)(bool on);
};
constexpr DosFlag kBreak{
    "BREAK",
    [] { return dos_call(0x33, 0x00).dl != 0; },
    [](bool on) { dos_call(0x33, 0x01, on ? 1 : 0); },
};
constexpr DosFlag kVerify{
    "VERIFY",
    [] { return dos_call(0x54).al != 0; },
    [](bool on) { dos_call(0x2E, on ? 1 : 0); },
};

// The argument after the blanks, or the , ; = that DOS takes for blanks
// between words ("BREAK=ON").
std::string_view flag_argument(std::string_view rest) {
    while (!rest.empty() && (is_blank(rest.front()) || rest.front() == ',' || rest.front() == ';' ||
                             rest.front() == '='))
        rest.remove_prefix(1);
    return trim_blanks(rest);
}

int flag_command(const DosFlag& flag, const CommandCall& call) {
    const std::string_view arg = flag_argument(call.rest);
    if (arg.empty()) {
        write_output(std::string(flag.name) + (flag.get() ? " is on\n" : " is off\n"));
        return kStatusOk;
    }
    if (same_ignoring_case(arg, "ON") || same_ignoring_case(arg, "OFF")) {
        flag.set(same_ignoring_case(arg, "ON"));
        return kStatusOk;
    }
    return failed("Must specify ON or OFF");
}

// ---- CTTY ---------------------------------------------------------------------------

constexpr int kStreams = 3;  // input, output, messages
// Where the taken streams wait: above the standard three and what a shell
// or a test harness leaves open, and never inherited by a child.
constexpr int kFirstPrivateFd = 10;

bool is_null_device(int fd) {
    struct stat now {};
    struct stat null {};
    return ::fstat(fd, &now) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(now.st_mode) &&
           now.st_rdev == null.st_rdev;
}

void take_console(Processor& p) {
    std::fflush(stdout);  // what went through stdio so far belongs to the console
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (int fd = 0; fd < kStreams; ++fd) {
        int& taken = p.console_taken[static_cast<std::size_t>(fd)];
        if (taken < 0) taken = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstPrivateFd);
        if (taken >= 0) ::dup2(null, fd);  // a stream that was closed stays closed
    }
    ::close(null);
}

// Gives back each taken stream that is NUL now; with `all`, forgets the
// others too.
void give_back_console(Processor& p, bool all) {
    std::fflush(stdout);
    for (int fd = 0; fd < kStreams; ++fd) {
        int& taken = p.console_taken[static_cast<std::size_t>(fd)];
        if (taken < 0) continue;
        const bool null_now = is_null_device(fd);
        if (!null_now && !all) continue;
        if (null_now) ::dup2(taken, fd);
        ::close(taken);
        taken = -1;
    }
}

// ---- LH / LOADHIGH ------------------------------------------------------------------

// /L:region[,size][;region[,size]...] and /S place the program in a real
// PC's upper memory blocks; a host program has no such place, so they are
// accepted and mean nothing.
bool is_loadhigh_switch(std::string_view word) {
    if (word.size() < 2 || word[0] != '/') return false;
    const char letter = ascii_upper(word[1]);
    if (letter == 'S') return word.size() == 2;
    return letter == 'L' && word.size() > 3 && word[2] == ':';
}

}  // namespace

int break_command(Processor&, const CommandCall& call) { return flag_command(kBreak, call); }
int verify_command(Processor&, const CommandCall& call) { return flag_command(kVerify, call); }

// CTTY NUL and CTTY CON are what batch files use it for: hiding what the
// commands between them show. The other devices are consoles on a PC's
// serial ports and printers, which this PC has no data path for: they and a
// name that is no device are "Invalid device", and nothing changes.
int ctty_command(Processor& p, const CommandCall& call) {
    std::string_view name = flag_argument(call.rest);
    if (name.empty()) return failed("Required parameter missing");
    if (name.back() == ':') name.remove_suffix(1);  // "CTTY CON:", as DOS writes device names
    const std::string_view device = dos_device_name(name);
    if (device == "NUL") {
        take_console(p);
        return kStatusOk;
    }
    if (device == "CON") {
        give_back_console(p, false);
        return kStatusOk;
    }
    return failed("Invalid device");
}

void release_console(Processor& p) { give_back_console(p, true); }

// LH loads a program, and only a program: DOS's LH passes the name to the
// program loader, which knows no internal command and no batch file, so
// "LH DIR" and "LH SETUP.BAT" are "Bad command or file name" there, as here.
int loadhigh_command(Processor& p, const CommandCall& call) {
    std::string_view rest = call.rest;
    while (true) {
        while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
        if (rest.empty() || rest.front() != '/') break;
        std::size_t end = 0;
        while (end < rest.size() && !is_blank(rest[end])) ++end;
        const std::string_view word = rest.substr(0, end);
        if (!is_loadhigh_switch(word)) return failed("Invalid switch - " + std::string(word));
        rest.remove_prefix(end);
    }
    const std::vector<std::string> words = pc::command_tail_words(rest);
    if (words.empty()) return failed("Required parameter missing");
    const std::optional<FoundProgram> found =
        find_internal_command(words.front()) ? std::nullopt : find_program(pc::unquoted(words.front()));
    if (!found || found->batch) {
        write_error("Bad command or file name\n");
        return kStatusNotFound;
    }
    return run_command(p, rest, call.origin, call.redirected);
}

}  // namespace command

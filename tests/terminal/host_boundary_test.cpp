// The system where it meets the host, as a user meets it: started from
// `dkv` in a pseudo-terminal behind libvterm (dkv_system.h), killed,
// started without a usable terminal, with its standard streams redirected,
// signalled while a command runs, stopped with Ctrl-C at the DOS shell, and
// with a PC_SESSION taken from another terminal. What is checked is what
// only real processes show: which processes are left, what the terminal's
// modes and screen are, what reached the files.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

struct HostProcess {
    pid_t pid = 0;
    std::string name;
    pid_t parent = 0;
};

// The processes of a terminal session (forkpty makes the program started in
// the pseudo-terminal the leader of one): what is left of the system.
std::vector<HostProcess> session_processes(pid_t session) {
    std::vector<HostProcess> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        // Read with plain stdio: a process that ends between the open and
        // the read makes the read fail (ESRCH), which a stream buffer
        // iterator throws for; such a process is simply gone.
        std::string stat;
        if (std::FILE* in = std::fopen(("/proc/" + std::string(e->d_name) + "/stat").c_str(), "r")) {
            char buffer[1024];
            const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
            stat.assign(buffer, got);
            std::fclose(in);
        }
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        long ppid = 0, pgrp = 0, sid = 0;
        fields >> state >> ppid >> pgrp >> sid;
        // A zombie still waiting for its parent is gone for the user.
        if (sid == session && state != "Z")
            found.push_back({pid, stat.substr(open + 1, close - open - 1), static_cast<pid_t>(ppid)});
    }
    closedir(proc);
    return found;
}

std::optional<pid_t> process_named(pid_t session, const std::string& name) {
    for (const HostProcess& p : session_processes(session))
        if (p.name == name) return p.pid;
    return std::nullopt;
}

std::string names(const std::vector<HostProcess>& processes) {
    std::string out;
    for (const HostProcess& p : processes) out += p.name + "(" + std::to_string(p.pid) + ") ";
    return out;
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program for the selections: appends a line to ran.txt in the directory
// it runs in, so each run can be counted.
fs::path write_recorder(const fs::path& dir) {
    const fs::path script = dir / "record";
    std::ofstream(script) << "#!/bin/sh\necho ran >> ran.txt\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// A menu killed behind the launcher's back hands nothing over; the launcher
// must not take the last Direct command for a new one.
TEST(HostBoundary, AKilledMenuProgramRunsNothingAgainAndTheLauncherSaysHowItEnded) {
    TempDir bin_dir;
    write_recorder(bin_dir.path);
    const std::string bin = dos_path(bin_dir.path);
    const Selection record[] = {{"Record", Direct, bin.c_str(), "record", "", false}};
    System s(record);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(s.work_dir / "ran.txt"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(menu_shown(t));

    const std::optional<pid_t> menu = process_named(t.pid(), "dormek.ovl");
    ASSERT_TRUE(menu) << names(session_processes(t.pid()));
    ASSERT_EQ(kill(*menu, SIGTERM), 0);
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e) << t.screen_text();
    ASSERT_TRUE(e->exited) << "signal " << e->signal;
    EXPECT_EQ(e->status, 1);
    EXPECT_EQ(file_text(s.work_dir / "ran.txt"), "ran\n") << "the command ran again";
    EXPECT_EQ(count_of(t.screen_text(), "dkv: dormek.ovl ended by signal 15"), 1u) << t.screen_text();
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_TRUE(s.session_files().empty());
}

// A terminal description of our own making: xterm-256color without cursor
// addressing, compiled into `dir` (a TERMINFO directory) by tic.
bool compile_entry_without_cup(const fs::path& dir) {
    const fs::path source = dir / "nocup.src";
    std::ofstream(source) << "xterm-256color-nocup|xterm-256color without cursor addressing,\n"
                             "\tcup@, use=xterm-256color,\n";
    const std::string command = "tic -x -o '" + dir.string() + "' '" + source.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// No usable terminal: one message that names TERM, and the end, with
// nothing drawn (not one escape sequence reaches the terminal). The launcher
// takes the menu program's 255 for "leave" and starts nothing more. A
// terminal that cannot place the cursor counts as unusable, whatever its
// name: the entry made here is xterm's in all but cup.
TEST(HostBoundary, WithoutAUsableTerminalOneMessageAndTheEnd) {
    TempDir terminfo;
    ASSERT_TRUE(compile_entry_without_cup(terminfo.path)) << "tic could not compile the entry";
    struct Case {
        const char* what;
        std::vector<std::string> argv_prefix;  // before dkv
        std::string term;                      // empty: as the prefix leaves it
        const char* says;
        std::string terminfo = {};             // TERMINFO, when not empty
    };
    const Case cases[] = {
        {"TERM unset", {"/usr/bin/env", "-u", "TERM"}, "", "TERM is not set"},
        {"TERM unknown", {}, "foobar", "TERM=foobar is not a terminal type known here"},
        {"TERM dumb", {}, "dumb", "TERM=dumb cannot place the cursor"},
        {"an entry without cup", {}, "xterm-256color-nocup", "TERM=xterm-256color-nocup cannot place",
         terminfo.path.string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr Selection kNone[] = {{"Nothing", Direct, "", "true", "", false}};
        System s(kNone);
        LaunchOptions o = s.dkv();
        o.argv = c.argv_prefix;
        o.argv.push_back(DKV_PATH);
        o.record_output = true;
        if (!c.term.empty()) o.environment.push_back({"TERM", c.term});
        if (!c.terminfo.empty()) o.environment.push_back({"TERMINFO", c.terminfo});
        PtyTerminal t(o);
        const auto e = t.wait_exit(kWait);
        ASSERT_TRUE(e) << "still running:\n" << t.screen_text();
        ASSERT_TRUE(e->exited);
        EXPECT_EQ(e->status, 255);
        std::string joined = t.screen_text();
        std::erase(joined, '\n');
        EXPECT_EQ(count_of(joined, "dormek.ovl: cannot use the terminal"), 1u) << t.screen_text();
        EXPECT_EQ(count_of(joined, c.says), 1u) << t.screen_text();
        EXPECT_NE(joined.find("(for example TERM=xterm-256color)"), std::string::npos) << "what to do is missing";
        EXPECT_EQ(t.output().find('\033'), std::string::npos) << "something was drawn:\n" << t.screen_text();
        EXPECT_FALSE(t.alternate_screen());
        EXPECT_TRUE(s.session_files().empty());
    }
}

// No controlling terminal at all (setsid, streams from and to files).
TEST(HostBoundary, WithoutAControllingTerminalOneMessageAndTheEnd) {
    constexpr Selection kNone[] = {{"Nothing", Direct, "", "true", "", false}};
    System s(kNone);
    const fs::path out = s.dir.path / "out.txt", err = s.dir.path / "err.txt";
    const std::string bin = fs::path(DKV_PATH).parent_path().string();
    const std::string command = "cd '" + s.menu_dir.string() + "' && PATH='" + bin + ":/usr/bin:/bin' XDG_RUNTIME_DIR='" +
                                s.runtime_dir.string() + "' PC_SESSION= DKVBAT= COMSPEC= TERM=xterm setsid -w '" +
                                DKV_PATH + "' < /dev/null > '" + out.string() + "' 2> '" + err.string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 255);
    const std::string said = file_text(err);
    EXPECT_EQ(count_of(said, "dormek.ovl: cannot use the terminal: there is no terminal to draw on"), 1u) << said;
    EXPECT_EQ(file_text(out), "");
    EXPECT_TRUE(s.session_files().empty());
}

// The screen and the keys are the terminal's whatever the standard streams
// were redirected to.
TEST(HostBoundary, RedirectedStandardStreamsChangeNothingOnTheScreen) {
    for (const char* redirection : {"> out.txt", "< /dev/null", "< /dev/null > out.txt 2> err.txt"}) {
        SCOPED_TRACE(redirection);
        constexpr Selection kNone[] = {{"Nothing", Direct, "", "true", "", false}};
        System s(kNone);
        LaunchOptions o = s.dkv();
        o.argv = {"/bin/sh", "-c", std::string("exec \"$0\" ") + redirection, DKV_PATH};
        PtyTerminal t(o);
        ASSERT_TRUE(menu_shown(t)) << file_text(s.menu_dir / "err.txt");
        ASSERT_TRUE(return_to_dos(t, s));
        if (fs::exists(s.menu_dir / "out.txt")) {
            EXPECT_EQ(file_text(s.menu_dir / "out.txt"), "");
        }
    }
}

// SIGTERM to the session's host while a Direct command runs ends it all:
// the command, the launcher, the host; the terminal has the modes it had
// before, and the session file is gone.
TEST(HostBoundary, SigtermToTheHostEndsTheRunningCommandAndGivesTheTerminalBack) {
    constexpr Selection kSleep[] = {{"Sleep", Direct, "", "sleep", "30", false}};
    System s(kSleep);
    PtyTerminal t(s.dkv());
    const termios before = t.terminal_modes();
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return process_named(t.pid(), "sleep").has_value(); }, kWait))
        << names(session_processes(t.pid()));
    ASSERT_EQ(kill(t.pid(), SIGTERM), 0);
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e) << names(session_processes(t.pid()));
    EXPECT_FALSE(e->exited);
    EXPECT_EQ(e->signal, SIGTERM);
    EXPECT_TRUE(session_processes(t.pid()).empty()) << names(session_processes(t.pid()));
    const termios after = t.terminal_modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.mouse_mode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(s.session_files().empty());
}

// The same while the menu itself is on the screen: its raw modes, hidden
// cursor, mouse tracking and alternate screen are undone.
TEST(HostBoundary, SigtermToTheHostAtTheMenuGivesTheTerminalBack) {
    constexpr Selection kNone[] = {{"Nothing", Direct, "", "true", "", false}};
    System s(kNone);
    PtyTerminal t(s.dkv());
    const termios before = t.terminal_modes();
    ASSERT_TRUE(menu_shown(t));
    ASSERT_EQ(kill(t.pid(), SIGTERM), 0);
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->signal, SIGTERM);
    EXPECT_TRUE(session_processes(t.pid()).empty()) << names(session_processes(t.pid()));
    EXPECT_EQ(t.terminal_modes().c_lflag, before.c_lflag);
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.mouse_mode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_FALSE(t.alternate_screen());
    EXPECT_TRUE(s.session_files().empty());
}

// At the DOS shell (F10 in the start-time field): Ctrl-C ends what was
// typed there and the prompt comes back; EXIT after a failing command
// brings the pause box, not "Error Loading COMMAND.COM".
TEST(HostBoundary, CtrlCAtTheDosShellEndsTheProgramAndExitAfterAFailureShowsThePauseBox) {
    constexpr Selection kTimed[] = {{"Touch Later", Direct, "C:\\usr\\bin", "touch", "timed.txt ~~", false}};
    System s(kTimed);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "F1=HELP"));
    settle(t);
    t.send_key(termtest::function_key(10));
    ASSERT_TRUE(shows(t, "Type EXIT to return to DORMEK"));
    settle(t);

    t.send_text("sleep 30\r");
    ASSERT_TRUE(t.wait_until([&] { return process_named(t.pid(), "sleep").has_value(); }, kWait))
        << t.screen_text();
    t.send_char(3);  // Ctrl-C, as the terminal sends it
    ASSERT_TRUE(t.wait_until([&] { return !process_named(t.pid(), "sleep").has_value(); }, kWait))
        << "sleep survived Ctrl-C";
    ASSERT_TRUE(t.wait_until([&] { return count_of(t.screen_text(), "Type EXIT to return to DORMEK") == 2; }, kWait))
        << t.screen_text();
    settle(t);

    t.send_text("false\r");
    settle(t);
    t.send_text("EXIT\r");
    ASSERT_TRUE(shows(t, "Press any key to return to menu. . ."));
    EXPECT_FALSE(screen_has(t, "Error Loading COMMAND.COM"));
    settle(t);
    t.send_text("x");
    settle(t);
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(t));
    EXPECT_TRUE(return_to_dos(t, s));
}

// A Direct program starts on a cleared terminal with the cursor at the top
// left, whatever the terminal showed before dkv, and its output is all
// there is until the launcher's own lines.
TEST(HostBoundary, ADirectProgramSeesAClearedScreen) {
    constexpr Selection kEcho[] = {{"Echo", Direct, "C:\\bin", "echo", "hello from the program", true}};
    System s(kEcho);
    LaunchOptions o = s.dkv();
    o.argv = {"/bin/sh", "-c", "printf 'OLD SHELL LINE\\n%.0s' 1 2 3 4 5; exec \"$0\"", DKV_PATH};
    PtyTerminal t(o);
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "Press Any Key To Continue..."));
    EXPECT_EQ(t.row_text(0), "hello from the program");
    EXPECT_EQ(t.row_text(1), "DKV program menu launcher v3.10a");
    EXPECT_EQ(t.row_text(2), "Press Any Key To Continue...");
    for (int row = 3; row < t.rows(); ++row) EXPECT_EQ(t.row_text(row), "") << "row " << row;
    settle(t);
    t.send_text("x");
    // The progress line goes to the terminal, which standard output is here.
    ASSERT_TRUE(shows(t, "Loading. . .")) << t.screen_text();
    ASSERT_TRUE(menu_shown(t));
    EXPECT_TRUE(return_to_dos(t, s));
    EXPECT_FALSE(screen_has(t, "OLD SHELL LINE"));
}

// A session belongs to the terminal it was started in: a dkv elsewhere
// given its PC_SESSION starts a session of its own instead of running its
// commands inside the other one.
TEST(HostBoundary, APcSessionFromAnotherTerminalIsNotJoined) {
    constexpr Selection kNone[] = {{"Nothing", Direct, "", "true", "", false}};
    System s(kNone);
    PtyTerminal first(s.dkv());
    ASSERT_TRUE(menu_shown(first));
    const auto files = s.session_files();
    ASSERT_EQ(files.size(), 1u);

    LaunchOptions o = s.dkv();
    for (auto& [name, value] : o.environment)
        if (name == "PC_SESSION") value = files[0].string();
    PtyTerminal second(o);
    ASSERT_TRUE(menu_shown(second));
    EXPECT_EQ(s.session_files().size(), 2u);
    ASSERT_TRUE(second.wait_until([&] { return screen_has(second, kTitle); }, kWait));
    second.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(second.wait_until([&] { return screen_has(second, "Return to DOS (Y/N)?"); }, kWait));
    second.send_text("Y");
    const auto e = second.wait_exit(kWait);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->status, 255);
    EXPECT_EQ(s.session_files().size(), 1u);
    EXPECT_TRUE(return_to_dos(first, s));
}

// What echo, line editing, carriage returns and the like depend on.
::testing::AssertionResult same_modes(const termios& before, const termios& after) {
    if (after.c_lflag != before.c_lflag || after.c_iflag != before.c_iflag || after.c_oflag != before.c_oflag ||
        after.c_cflag != before.c_cflag || std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc) != 0)
        return ::testing::AssertionFailure() << std::hex << "lflag " << before.c_lflag << " -> " << after.c_lflag
                                             << ", iflag " << before.c_iflag << " -> " << after.c_iflag << ", oflag "
                                             << before.c_oflag << " -> " << after.c_oflag;
    return ::testing::AssertionSuccess();
}

// The normal screen, the cursor shown, no mouse reports: as a shell wants it.
::testing::AssertionResult screen_given_back(const PtyTerminal& t) {
    if (t.alternate_screen()) return ::testing::AssertionFailure() << "the alternate screen is still on";
    if (!t.cursor().visible) return ::testing::AssertionFailure() << "the cursor is still hidden";
    if (t.mouse_mode() != VTERM_PROP_MOUSE_NONE)
        return ::testing::AssertionFailure() << "mouse reporting is still on (" << t.mouse_mode() << ")";
    return ::testing::AssertionSuccess();
}

// dkv typed at a shell that waits for it, as a user's does: the session's
// host is then not the terminal's session leader, whose end would hang the
// terminal up for every process on it and so hide whether the session ends
// its own. The shell says when it has the terminal again, reads a line and
// shows what it read.
LaunchOptions from_a_shell(LaunchOptions o) {
    o.argv = {"/bin/sh", "-c", "\"$0\"; echo SHELL AGAIN; read line; echo \"SHELL READ $line\"", DKV_PATH};
    return o;
}

// A line typed at that shell reaches it as typed, whole.
::testing::AssertionResult shell_reads_a_line(PtyTerminal& t) {
    t.send_text("typed\r");
    if (!t.wait_until([&] { return screen_has(t, "SHELL READ typed"); }, kWait))
        return ::testing::AssertionFailure() << "the shell did not read the line:\n" << t.screen_text();
    const auto e = t.wait_exit(kWait);
    if (!e || !e->exited || e->status != 0) return ::testing::AssertionFailure() << "the shell did not end well";
    return ::testing::AssertionSuccess();
}

// The session's host: the dkv that the shell started (the launcher, its
// child, has the same name).
std::optional<pid_t> host_of(const PtyTerminal& t) {
    for (const HostProcess& p : session_processes(t.pid()))
        if (p.name == "dkv" && p.parent == t.pid()) return p.pid;
    return std::nullopt;
}

// Every process on the terminal but the shell.
std::vector<HostProcess> left_of_the_session(const PtyTerminal& t) {
    std::vector<HostProcess> left = session_processes(t.pid());
    std::erase_if(left, [&](const HostProcess& p) { return p.pid == t.pid(); });
    return left;
}

constexpr Millis kGone{2000};  // what the session started is gone within this

// A menu program killed outright (SIGKILL) undoes nothing of what it did to
// the terminal: the launcher does, before it says how the program ended, so
// its line stands on the screen the menu program found, below the lines
// that were there, not over the menu.
TEST(HostBoundary, AMenuProgramKilledOutrightLeavesTheTerminalAsItWasBeforeTheLaunchersLine) {
    constexpr Selection kNone[] = {{"Nothing", Direct, "", "true", "", false}};
    System s(kNone);
    LaunchOptions o = s.dkv();
    o.record_output = true;
    PtyTerminal t(o);
    const termios before = t.terminal_modes();
    ASSERT_TRUE(menu_shown(t));
    // What there is to undo.
    ASSERT_FALSE(t.cursor().visible);
    ASSERT_NE(t.mouse_mode(), VTERM_PROP_MOUSE_NONE);
    ASSERT_FALSE(same_modes(before, t.terminal_modes()));
    const std::size_t mark = t.output().size();

    const std::optional<pid_t> menu = process_named(t.pid(), "dormek.ovl");
    ASSERT_TRUE(menu) << names(session_processes(t.pid()));
    ASSERT_EQ(kill(*menu, SIGKILL), 0);
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e) << t.screen_text();
    ASSERT_TRUE(e->exited) << "signal " << e->signal;
    EXPECT_EQ(e->status, 1);

    EXPECT_TRUE(same_modes(before, t.terminal_modes()));
    EXPECT_TRUE(screen_given_back(t));
    const std::string line = "dkv: dormek.ovl ended by signal 9";
    EXPECT_EQ(count_of(t.screen_text(), line), 1u) << t.screen_text();
    EXPECT_FALSE(screen_has(t, kTitle)) << "written over the menu:\n" << t.screen_text();
    // The normal screen as the menu program found it, and the line below.
    EXPECT_EQ(t.row_text(0), "DKV program menu launcher v3.10a") << t.screen_text();
    EXPECT_EQ(t.row_text(1), "Loading. . .") << t.screen_text();
    EXPECT_EQ(t.row_text(2).rfind(line, 0), 0u) << t.screen_text();
    // Bracketed paste and modified key reports, which libvterm does not
    // show, were turned off too, and before the line.
    const std::string after = t.output().substr(mark);
    const std::size_t said = after.find("dkv: dormek.ovl ended");
    ASSERT_NE(said, std::string::npos);
    for (const char* off : {"\033[?2004l", "\033[>4;0m", "\033[?1049l", "\033[?25h", "\033[?1003l"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(off)));
        EXPECT_LT(after.find(off), said);
    }
    EXPECT_TRUE(s.session_files().empty());
}

// How many processes on the terminal have this name.
std::size_t count_named(const PtyTerminal& t, const std::string& name) {
    std::size_t n = 0;
    for (const HostProcess& p : session_processes(t.pid())) n += p.name == name ? 1 : 0;
    return n;
}

// A Direct selection whose shell leaves a background job: the job, orphaned
// when the shell goes, is no child of any program of ours.
constexpr Selection kBackgroundJob[] = {{"Spawn", Direct, "", "sh", "-c \"sleep 300 & sleep 300\"", false}};

// A host killed outright cannot end what it started: its programs notice
// that it died and end as on a hang-up (the menu program giving the
// terminal back as it goes, the launcher ending what its command left
// running), and the file it could not remove is removed by the next start.
TEST(HostBoundary, AHostKilledOutrightTakesItsProgramsAlongAndTheNextStartRemovesItsFile) {
    struct Case {
        const char* what;
        bool run_the_command;  // else the menu is on the screen
    };
    for (const Case c : {Case{"at the menu", false}, Case{"while a Direct command's jobs run", true}}) {
        SCOPED_TRACE(c.what);
        System s(kBackgroundJob);
        PtyTerminal t(from_a_shell(s.dkv()));
        const termios before = t.terminal_modes();
        ASSERT_TRUE(menu_shown(t));
        ASSERT_TRUE(one_private_session_file(s));
        const fs::path left_file = s.session_files()[0];
        if (c.run_the_command) {
            t.send_key(VTERM_KEY_ENTER);
            ASSERT_TRUE(t.wait_until([&] { return count_named(t, "sleep") == 2; }, kWait))
                << names(session_processes(t.pid()));
        } else {
            ASSERT_TRUE(process_named(t.pid(), "dormek.ovl"));
        }
        const std::optional<pid_t> host = host_of(t);
        ASSERT_TRUE(host) << names(session_processes(t.pid()));

        ASSERT_EQ(kill(*host, SIGKILL), 0);
        EXPECT_TRUE(t.wait_until([&] { return left_of_the_session(t).empty(); }, kGone))
            << names(left_of_the_session(t));
        // The shell goes on as soon as the host has gone, and what it says
        // first may land on the menu program's screen before that goes; what
        // counts is that the terminal is the shell's again.
        t.wait_quiet(Millis(300), kWait);
        EXPECT_TRUE(screen_given_back(t));
        EXPECT_TRUE(same_modes(before, t.terminal_modes()));
        ASSERT_TRUE(fs::exists(left_file)) << "a killed host removed its file";

        {
            PtyTerminal next(s.dkv());
            ASSERT_TRUE(menu_shown(next));
            EXPECT_FALSE(fs::exists(left_file)) << "the dead host's file is still there";
            EXPECT_TRUE(one_private_session_file(s));
            EXPECT_TRUE(return_to_dos(next, s));
        }
        EXPECT_TRUE(shell_reads_a_line(t));
    }
}

// A signal that ends the host ends everything the session started, also
// what a Direct command started and left running on its own.
TEST(HostBoundary, SigtermOrSighupToTheHostEndsWhatADirectCommandStartedInTheBackground) {
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        System s(kBackgroundJob);
        PtyTerminal t(from_a_shell(s.dkv()));
        const termios before = t.terminal_modes();
        ASSERT_TRUE(menu_shown(t));
        t.send_key(VTERM_KEY_ENTER);
        ASSERT_TRUE(t.wait_until([&] { return count_named(t, "sleep") == 2; }, kWait))
            << names(session_processes(t.pid()));
        const std::optional<pid_t> host = host_of(t);
        ASSERT_TRUE(host) << names(session_processes(t.pid()));

        ASSERT_EQ(kill(*host, signal_number), 0);
        ASSERT_TRUE(shows(t, "SHELL AGAIN"));
        EXPECT_TRUE(t.wait_until([&] { return left_of_the_session(t).empty(); }, kGone))
            << names(left_of_the_session(t));
        EXPECT_TRUE(screen_given_back(t));
        EXPECT_TRUE(same_modes(before, t.terminal_modes()));
        EXPECT_TRUE(s.session_files().empty());
        EXPECT_TRUE(shell_reads_a_line(t));
    }
}

}  // namespace

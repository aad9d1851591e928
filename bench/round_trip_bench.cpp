// Round-trip benchmark: the whole system started as a user starts it (dkv
// in a directory with a prepared DORMEK.DAT, the built programs along PATH)
// in an 80 x 25 pty behind libvterm (tests/support/pty_terminal). Measured
// from outside: the time from Enter on a selection that runs a program doing
// nothing (/usr/bin/true) until the menu is drawn again, for a Direct and a
// Batch selection; and the resident memory (VmRSS) of the launcher, and of
// the session's command processor, while a Direct command runs. Figures
// only; nothing here passes or fails on them.
//
// Run: make -C build round_trip_bench dkv dormek_ovl command_com && build/bin/round_trip_bench [RUNS]
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "menu/data/menu_file_format.h"
#include "tests/support/menu_file_fixture.h"
#include "tests/support/pty_terminal.h"

namespace {

namespace fs = std::filesystem;
using termtest::Clock;
using termtest::Millis;
using termtest::PtyTerminal;

constexpr Millis kWait{15000};  // bounds every wait for the programs
constexpr Millis kQuiet{200};   // no output for this long: the frame is complete
constexpr const char* kTitle = "┤ ROUND TRIP ├";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

fs::path own_directory() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = '\0';
    return fs::path(self).parent_path();
}

// One selection: kind, program file and its command line, no working directory.
void write_menu(const fs::path& file, std::int16_t kind, const char* program, const char* line) {
    const menu_fixture::Entry entry{"Run It", kind, "C:\\usr\\bin", program, line};
    menu_fixture::write_menu_file(file, {"BENCH", " ROUND TRIP ", 3}, std::span(&entry, 1));
}

struct Run {
    fs::path dir;
    fs::path bin;
    Run(std::int16_t kind, const char* program, const char* line) : bin(own_directory()) {
        char pattern[] = "/tmp/round_trip_bench.XXXXXX";
        if (mkdtemp(pattern) != nullptr) dir = pattern;
        write_menu(dir / "DORMEK.DAT", kind, program, line);
    }
    ~Run() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    termtest::LaunchOptions options() const {
        termtest::LaunchOptions o;
        o.argv = {(bin / "dkv").string()};
        o.working_directory = dir.string();
        o.environment = {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"DKVBAT", ""}, {"PC_SESSION", ""}};
        return o;
    }
};

// `frame_end`: the last byte of the frame that showed the menu, and what
// followed within a few milliseconds (a large write may reach the terminal
// in more than one read), but not the clock's next second, which may come
// while the output is watched for stopping.
bool menu_shown(PtyTerminal& t, Clock::time_point* frame_end = nullptr) {
    const bool shown = t.wait_until(
        [&] { return t.alternate_screen() && t.screen_text().find(kTitle) != std::string::npos; }, kWait);
    const Clock::time_point completed = t.last_output_time();
    t.wait_quiet(Millis(5), Millis(20));
    if (frame_end != nullptr) *frame_end = std::min(t.last_output_time(), completed + Millis(20));
    t.wait_quiet(kQuiet, kWait);
    return shown;
}

// Enter on the selection until the menu is complete again: the time to the
// last byte of the new frame.
std::vector<double> round_trips(std::int16_t kind, int runs) {
    Run r(kind, "true", "");
    PtyTerminal t(r.options());
    std::vector<double> times;
    if (!menu_shown(t)) return times;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        t.send_key(VTERM_KEY_ENTER);
        if (!t.wait_until([&] { return !t.alternate_screen(); }, kWait)) break;
        Clock::time_point frame_end = start;
        if (!menu_shown(t, &frame_end)) break;
        times.push_back(ms(frame_end - start));
    }
    t.send_key(VTERM_KEY_ESCAPE);
    t.wait_until([&] { return t.screen_text().find("Return to DOS") != std::string::npos; }, kWait);
    t.send_text("Y");
    t.wait_exit(kWait);
    return times;
}

std::vector<pid_t> children(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> out;
    for (pid_t c; in >> c;) out.push_back(c);
    return out;
}

std::string status_field(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field + ":", 0) == 0) {
            std::string v = line.substr(field.size() + 1);
            v.erase(0, v.find_first_not_of(" \t"));
            return v;
        }
    return "?";
}

std::string name_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string s;
    std::getline(in, s);
    return s;
}

// The process tree while a Direct command (sleep) runs: the session's
// command processor (the pty's child, started as dkv), the launcher, the
// command processor it started, the command.
void resident_memory() {
    Run r(Direct, "sleep", "3");
    PtyTerminal t(r.options());
    if (!menu_shown(t)) {
        std::printf("resident memory: the menu did not show\n");
        return;
    }
    t.send_key(VTERM_KEY_ENTER);
    // Until the command itself runs: four levels below the pty's child.
    pid_t levels[4] = {t.pid(), 0, 0, 0};
    const bool found = t.wait_until(
        [&] {
            for (int i = 1; i < 4; ++i) {
                const auto c = children(levels[i - 1]);
                if (c.empty()) return false;
                levels[i] = c.front();
            }
            return name_of(levels[3]) == "sleep";
        },
        kWait);
    if (!found) {
        std::printf("resident memory: the Direct command was not seen running\n");
        return;
    }
    const char* roles[4] = {"session command processor", "launcher (dkv)", "command processor (/c)", "the command"};
    for (int i = 0; i < 4; ++i)
        std::printf("VmRSS while a Direct command runs, %-26s %s (pid %d, %s)\n", roles[i],
                    status_field(levels[i], "VmRSS").c_str(), static_cast<int>(levels[i]), name_of(levels[i]).c_str());
    menu_shown(t);
    t.send_key(VTERM_KEY_ESCAPE);
    t.wait_until([&] { return t.screen_text().find("Return to DOS") != std::string::npos; }, kWait);
    t.send_text("Y");
    t.wait_exit(kWait);
}

void report(const char* what, const std::vector<double>& times) {
    if (times.empty()) {
        std::printf("%-36s no round trip completed\n", what);
        return;
    }
    const auto [lo, hi] = std::minmax_element(times.begin(), times.end());
    std::printf("%-36s %8.1f ms median (%.1f..%.1f) of %zu\n", what, median(times), *lo, *hi, times.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    report("Direct round trip of /usr/bin/true", round_trips(Direct, runs));
    report("Batch round trip of /usr/bin/true", round_trips(Batch, runs));
    resident_memory();
}

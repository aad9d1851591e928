// Menu benchmark: dormek.ovl on a menu of 15 selections (a DORMEK.DAT the
// benchmark writes into a temporary directory) in an 80 x 25 pty behind
// libvterm (tests/support/pty_terminal), measured from outside as a user's
// terminal sees it, and beside it `dialog --menu` with the same 15 items:
// time and terminal bytes from exec to the first complete frame, bytes and
// latency of one Down key, and CPU and wake-ups per second while the program
// idles (the menu with its clock running). Figures only; nothing here passes
// or fails on them.
//
// Units: bytes are terminal output bytes; times are wall-clock milliseconds
// on std::chrono::steady_clock; CPU is percent of one core; wake-ups are
// voluntary context switches per second, from /proc.
//
// Run: make -C build menu_bench dormek_ovl && build/bin/menu_bench [--idle-seconds N] [DORMEK.OVL]
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "tests/support/pty_terminal.h"

namespace {

using termtest::Clock;
using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;

constexpr Millis kWait{10000};  // bounds every wait for a program
constexpr Millis kQuiet{150};   // no output for this long: the frame is complete
constexpr int kItems = 15;
constexpr int kStartRuns = 5;
constexpr int kDownKeys = 10;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string item_text(int i) { return "Item " + std::to_string(i + 1) + " of the benchmark"; }

// ---- what each program is, and how to read its screen

struct Subject {
    const char* name;
    LaunchOptions options;
    // The first frame is complete when this holds (and output has stopped).
    std::function<bool(const PtyTerminal&)> frame_complete;
    // The item under the bar, 0-based; -1 when it cannot be told.
    std::function<int(const PtyTerminal&)> bar_item;
    std::function<void(PtyTerminal&)> quit;
};

// The row on which an item's text shows, or -1.
int row_of(const PtyTerminal& t, const std::string& text) {
    for (int row = 0; row < t.rows(); ++row)
        if (t.row_contains(row, text)) return row;
    return -1;
}

int column_of(const PtyTerminal& t, int row, const std::string& text) {
    const std::string line = t.row_text(row);
    const auto at = line.find(text);
    if (at == std::string::npos) return -1;
    int column = 0;  // count cells, not bytes: the row may hold box-drawing characters
    for (std::size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return column;
}

// The bar is the one item whose text has a background of its own.
int odd_background_item(const PtyTerminal& t) {
    std::vector<int> backgrounds;
    for (int i = 0; i < kItems; ++i) {
        const int row = row_of(t, item_text(i));
        const int column = row < 0 ? -1 : column_of(t, row, item_text(i));
        if (column < 0) return -1;
        const auto bg = t.cell(row, column + 1).background;
        backgrounds.push_back(bg.red << 16 | bg.green << 8 | bg.blue);
    }
    for (int i = 0; i < kItems; ++i) {
        const int others = static_cast<int>(std::count(backgrounds.begin(), backgrounds.end(), backgrounds[i]));
        if (others == 1) return i;
    }
    return -1;
}

std::string clock_text(const PtyTerminal& t) {
    std::string text;
    for (int col = 65; col <= 76; ++col) text += t.cell(21, col).text;
    return text;
}

void write_menu_file(const std::filesystem::path& file) {
    MenuFileHeader header = default_menu_header();
    header.clock_mode = -1;  // 24-hour
    header.blank_minutes = 0;
    MenuRecord menu = default_main_menu(false);
    menu.selection_count = kItems;
    for (int i = 0; i < kItems; ++i) {
        std::snprintf(menu.description[i], sizeof menu.description[i], "%s", item_text(i).c_str());
        menu.kind[i] = Direct;
        menu.prompt_command_line[i] = 0;
    }
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&menu), sizeof menu);
}

Subject menu_subject(const std::string& program, const std::filesystem::path& dir) {
    LaunchOptions o;
    o.argv = {program};
    o.working_directory = dir.string();
    o.environment = {{"PATH", "/usr/bin:/bin"}, {"DKVBAT", ""}};
    return {
        "dormek.ovl",
        o,
        [](const PtyTerminal& t) {
            return row_of(t, item_text(kItems - 1)) >= 0 && clock_text(t).find(':') != std::string::npos;
        },
        odd_background_item,
        [](PtyTerminal& t) {
            t.send_key(VTERM_KEY_ESCAPE);
            t.wait_until([&] { return t.screen_text().find("Return to DOS") != std::string::npos; }, kWait);
            t.send_text("Y");
            t.wait_exit(kWait);
        },
    };
}

Subject dialog_subject() {
    LaunchOptions o;
    o.argv = {"dialog", "--menu", "Choose one", "24", "60", std::to_string(kItems)};
    for (int i = 0; i < kItems; ++i) {
        o.argv.push_back(std::to_string(i + 1));
        o.argv.push_back(item_text(i));
    }
    return {
        "dialog --menu",
        o,
        [](const PtyTerminal& t) { return row_of(t, item_text(kItems - 1)) >= 0; },
        odd_background_item,
        [](PtyTerminal& t) {
            t.send_key(VTERM_KEY_ESCAPE);
            t.wait_exit(kWait);
        },
    };
}

// ---- /proc readings of the program: CPU time in ns and context switches,
// summed over its threads.

struct ProcSample {
    double cpu_ns = 0;
    long long voluntary = 0;
};

ProcSample sample(pid_t pid) {
    ProcSample s;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(base.c_str());
    if (d == nullptr) return s;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string dir = base + "/" + e->d_name;
        double on_cpu = 0;
        if (std::ifstream sched(dir + "/schedstat"); sched >> on_cpu) s.cpu_ns += on_cpu;
        std::ifstream status(dir + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.voluntary += std::atoll(line.c_str() + 24);
    }
    closedir(d);
    return s;
}

// ---- the measurements

struct Figures {
    bool ran = false;
    double frame_ms = 0, frame_bytes = 0;
    double down_ms = 0, down_bytes = 0;
    double idle_cpu = 0, idle_wakeups = 0, idle_bytes = 0;
    std::string note;
};

bool first_frame(const Subject& s, Figures& f) {
    std::vector<double> times, bytes;
    for (int run = 0; run < kStartRuns; ++run) {
        PtyTerminal t(s.options);
        if (!t.wait_until([&] { return s.frame_complete(t); }, kWait)) {
            f.note = "no complete frame:\n" + t.screen_text();
            return false;
        }
        t.wait_quiet(kQuiet, kWait);
        times.push_back(ms(t.last_output_time() - t.start_time()));
        bytes.push_back(static_cast<double>(t.bytes_received()));
        s.quit(t);
    }
    f.frame_ms = median(times);
    f.frame_bytes = median(bytes);
    return true;
}

bool down_keys(const Subject& s, PtyTerminal& t, bool has_clock, Figures& f) {
    std::vector<double> times, bytes;
    for (int n = 1; n <= kDownKeys; ++n) {
        // Just after the clock has moved on, so that its next second does
        // not fall into the measurement.
        if (has_clock) {
            const std::string shown = clock_text(t);
            t.wait_until([&] { return clock_text(t) != shown; }, Millis(1500));
            t.wait_quiet(Millis(20), kWait);
        }
        t.mark();
        const auto sent = Clock::now();
        t.send_key(VTERM_KEY_DOWN);
        if (!t.wait_until([&] { return s.bar_item(t) == n % kItems; }, kWait)) {
            f.note = "the bar did not move to item " + std::to_string(n % kItems + 1) + ":\n" + t.screen_text();
            return false;
        }
        const auto moved = t.last_output_time();
        const auto before_quiet = t.bytes_since_mark();
        t.wait_quiet(Millis(has_clock ? 60 : kQuiet.count()), kWait);
        // With the clock, only what arrived up to the bar's move counts.
        bytes.push_back(static_cast<double>(has_clock ? before_quiet : t.bytes_since_mark()));
        times.push_back(ms(moved - sent));
    }
    f.down_ms = median(times);
    f.down_bytes = median(bytes);
    return true;
}

void idle(PtyTerminal& t, int seconds, Figures& f) {
    const ProcSample first = sample(t.pid());
    const auto begin = Clock::now();
    const auto bytes_before = t.bytes_received();
    const auto until = begin + std::chrono::seconds(seconds);
    while (Clock::now() < until) t.pump(std::chrono::duration_cast<Millis>(until - Clock::now()) + Millis(1));
    const ProcSample last = sample(t.pid());
    const double wall_s = std::chrono::duration<double>(Clock::now() - begin).count();
    f.idle_cpu = 100.0 * (last.cpu_ns - first.cpu_ns) / (wall_s * 1e9);
    f.idle_wakeups = static_cast<double>(last.voluntary - first.voluntary) / wall_s;
    f.idle_bytes = static_cast<double>(t.bytes_received() - bytes_before) / wall_s;
}

Figures measure(const Subject& s, bool has_clock, int idle_seconds) {
    Figures f;
    if (!first_frame(s, f)) return f;
    PtyTerminal t(s.options);
    if (!t.wait_until([&] { return s.frame_complete(t) && s.bar_item(t) == 0; }, kWait)) {
        f.note = "the bar is not on the first item:\n" + t.screen_text();
        return f;
    }
    // The menu drops one key waiting when its list has been drawn; a user
    // never types that fast, and the benchmark waits for the screen to settle.
    t.wait_quiet(Millis(300), kWait);
    if (!down_keys(s, t, has_clock, f)) return f;
    t.wait_quiet(kQuiet, kWait);
    idle(t, idle_seconds, f);
    s.quit(t);
    f.ran = true;
    return f;
}

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

std::string default_menu_path() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "dormek.ovl";
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "dormek.ovl";
}

void print_row(const char* what, const char* unit, double a, const std::optional<double>& b) {
    if (b)
        std::printf("  %-34s %12.2f %-8s %12.2f %s\n", what, a, unit, *b, unit);
    else
        std::printf("  %-34s %12.2f %-8s %12s\n", what, a, unit, "-");
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = default_menu_path();
    int idle_seconds = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc)
            idle_seconds = std::max(1, std::atoi(argv[++i]));
        else
            program = argv[i];
    }
    if (access(program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "menu_bench: no menu program at %s (build the dormek_ovl target)\n", program.c_str());
        return 1;
    }
    char pattern[] = "/tmp/menu_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("menu_bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    write_menu_file(dir / "DORMEK.DAT");

    std::printf("menu benchmark: 15 selections in an 80x25 pty behind libvterm (TERM=xterm-256color)\n");
    std::printf("aims: first frame under 20 ms, a bar move under 200 bytes, idle at most 20 wake-ups/s and under "
                "0.5%% of one core\n");
    const Figures menu = measure(menu_subject(program, dir), true, idle_seconds);
    std::optional<Figures> dialog;
    if (on_path("dialog"))
        dialog = measure(dialog_subject(), false, idle_seconds);
    else
        std::printf("dialog is not installed (Debian package \"dialog\": apt-get install -y dialog); its column is "
                    "skipped\n");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);

    if (!menu.ran) {
        std::fprintf(stderr, "menu_bench: dormek.ovl: %s\n", menu.note.c_str());
        return 1;
    }
    if (dialog && !dialog->ran) {
        std::printf("dialog --menu could not be measured: %s\n", dialog->note.c_str());
        dialog.reset();
    }
    auto other = [&](double Figures::*field) -> std::optional<double> {
        if (!dialog) return std::nullopt;
        return (*dialog).*field;
    };
    std::printf("\n  %-34s %21s %21s\n", "", "dormek.ovl", dialog ? "dialog --menu" : "");
    print_row("first complete frame, time", "ms", menu.frame_ms, other(&Figures::frame_ms));
    print_row("first complete frame, bytes", "bytes", menu.frame_bytes, other(&Figures::frame_bytes));
    print_row("one Down key, bytes", "bytes", menu.down_bytes, other(&Figures::down_bytes));
    print_row("one Down key, latency", "ms", menu.down_ms, other(&Figures::down_ms));
    print_row("idle, CPU", "% core", menu.idle_cpu, other(&Figures::idle_cpu));
    print_row("idle, wake-ups", "per s", menu.idle_wakeups, other(&Figures::idle_wakeups));
    print_row("idle, terminal output", "bytes/s", menu.idle_bytes, other(&Figures::idle_bytes));
    std::printf("\n  medians of %d starts and %d Down keys; idle over %d s (the menu's clock running)\n", kStartRuns,
                kDownKeys, idle_seconds);
    return 0;
}

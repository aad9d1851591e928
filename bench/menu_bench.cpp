// Menu benchmark: the whole system as a user starts it (dkv in a directory
// with a DORMEK.DAT of 15 selections, the built programs along PATH), the
// menu program started by hand, and beside them `dialog --menu` and
// `whiptail --menu` with the same 15 items, each in an 80 x 25 and in a
// 200 x 60 pty behind libvterm (tests/support/pty_terminal), measured from
// outside as a user's terminal sees it, with the whole process tree counted:
//   - the first complete frame: time from exec (min, median, max), bytes,
//     write() calls;
//   - one Down key and a burst of 50 Down/Up pairs: time, bytes, write()
//     calls, and the CPU of one Down;
//   - idle at the menu (its clock running): wake-ups, CPU and bytes a second,
//     beside the floor under them on this machine now: idle_floor, a static
//     program that only wakes each second and writes the clock's bytes;
//   - resident memory of each process at the idle menu (RSS), and the
//     tree's proportional set size (PSS: shared pages split between the
//     processes that map them, so a tree's PSS is what it costs the machine);
//   - Direct and Batch round trips of /usr/bin/true (Enter until the menu is
//     complete again), and /usr/bin/true alone, min, median and max of 20;
//   - resident memory of each process while a Direct command runs;
//   - 1,000 Direct round trips: open files, resident memory and the DOS
//     arena's free memory (the status screen's MEMORY FREE) before and after;
// and then the figures beside the aims, as ratios. Figures only: nothing
// here passes or fails on them.
//
// dialog and whiptail are Debian's packages "dialog" and "whiptail"
// (apt-get install -y dialog whiptail); a column whose program is not
// installed is skipped with a note.
//
// Units: times are wall-clock milliseconds on std::chrono::steady_clock;
// bytes are terminal output bytes; CPU is microseconds on a core (per key,
// or per second of idling) from /proc/PID/task/TID/schedstat; wake-ups are voluntary context switches
// (/proc/PID/task/TID/status); write() calls are syscw (/proc/PID/io); all
// summed over the program and every process below it.
//
// Run: make -C build menu_bench dkv && build/bin/menu_bench (dkv's target
// also makes dormek.ovl and command.com, links to it)
//      [--runs N] [--idle-seconds N] [--round-trips N] [--soak N]
#include <dirent.h>
#include <sys/wait.h>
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
#include <vector>

#include "menu/data/menu_file_content.h"
#include "menu/data/menu_file_format.h"
#include "tests/support/menu_file_fixture.h"
#include "tests/support/pty_terminal.h"

namespace {

namespace fs = std::filesystem;
using termtest::Clock;
using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;

constexpr Millis kWait{15000};  // bounds every wait for a program
constexpr Millis kQuiet{150};   // no output for this long: the frame is complete
constexpr int kItems = 15;
constexpr int kDownKeys = 10;
constexpr int kBurstPairs = 50;

struct Settings {
    int runs = 11;          // first frames
    int idle_seconds = 10;  // idle
    int round_trips = 20;   // each kind
    int soak = 1000;        // Direct round trips for the growth check
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string item_text(int i) { return "Item " + std::to_string(i + 1) + " of the benchmark"; }

fs::path own_directory() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = '\0';
    return fs::path(self).parent_path();
}

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// ---- the process tree under the pty's child, from /proc

std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> out;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(base.c_str());
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(base + "/" + e->d_name + "/children");
        for (pid_t c; in >> c;) out.push_back(c);
    }
    closedir(d);
    return out;
}

std::vector<pid_t> process_tree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (pid_t c : children_of(tree[i])) tree.push_back(c);
    return tree;
}

std::string proc_text(pid_t pid, const char* file) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

long long field_value(const std::string& text, const std::string& name) {
    const auto at = text.find(name + ":");
    if (at == std::string::npos) return 0;
    return std::atoll(text.c_str() + at + name.size() + 1);
}

std::string name_of(pid_t pid) {
    std::string s = proc_text(pid, "comm");
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

struct TreeSample {
    double cpu_ns = 0;
    long long wakeups = 0;  // voluntary context switches
    long long writes = 0;   // write() calls
};

TreeSample sample_tree(pid_t root) {
    TreeSample s;
    for (pid_t pid : process_tree(root)) {
        s.writes += field_value(proc_text(pid, "io"), "syscw");
        const std::string base = "/proc/" + std::to_string(pid) + "/task";
        DIR* d = opendir(base.c_str());
        if (d == nullptr) continue;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            const std::string dir = base + "/" + e->d_name;
            double on_cpu = 0;
            if (std::ifstream sched(dir + "/schedstat"); sched >> on_cpu) s.cpu_ns += on_cpu;
            std::ifstream status(dir + "/status");
            const std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
            s.wakeups += field_value(text, "voluntary_ctxt_switches");
        }
        closedir(d);
    }
    return s;
}

struct ProcessMemory {
    std::string name;
    long long rss_kb = 0;
    int open_files = 0;
};

int open_files(pid_t pid) {
    int n = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

long long pss_kb(pid_t pid) { return field_value(proc_text(pid, "smaps_rollup"), "Pss"); }

long long tree_pss_kb(pid_t root) {
    long long total = 0;
    for (pid_t pid : process_tree(root)) total += pss_kb(pid);
    return total;
}

ProcessMemory memory_of(pid_t pid) {
    return {name_of(pid), field_value(proc_text(pid, "status"), "VmRSS"), open_files(pid)};
}

std::vector<ProcessMemory> tree_memory(pid_t root) {
    std::vector<ProcessMemory> out;
    for (pid_t pid : process_tree(root)) out.push_back(memory_of(pid));
    return out;
}

std::string describe(const std::vector<ProcessMemory>& tree) {
    std::string out;
    for (const ProcessMemory& p : tree) {
        if (!out.empty()) out += ", ";
        out += p.name + " " + std::to_string(p.rss_kb) + " kB";
    }
    return out;
}

// ---- reading the screen

int row_of(const PtyTerminal& t, const std::string& text) {
    for (int row = 0; row < t.rows(); ++row)
        if (t.row_contains(row, text)) return row;
    return -1;
}

int column_of(const PtyTerminal& t, int row, const std::string& text) {
    const std::string line = t.row_text(row);
    const auto at = line.find(text);
    if (at == std::string::npos) return -1;
    int column = 0;  // cells, not bytes: the row may hold box-drawing characters
    for (std::size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    return column;
}

// The bar is the one item whose text has a background of its own.
int bar_item(const PtyTerminal& t) {
    std::vector<int> backgrounds;
    for (int i = 0; i < kItems; ++i) {
        const int row = row_of(t, item_text(i));
        const int column = row < 0 ? -1 : column_of(t, row, item_text(i));
        if (column < 0) return -1;
        const auto bg = t.cell(row, column + 1).background;
        backgrounds.push_back(bg.red << 16 | bg.green << 8 | bg.blue);
    }
    for (int i = 0; i < kItems; ++i)
        if (std::count(backgrounds.begin(), backgrounds.end(), backgrounds[i]) == 1) return i;
    return -1;
}

bool screen_has(const PtyTerminal& t, const std::string& text) {
    return t.screen_text().find(text) != std::string::npos;
}

// The menu's clock: the cells of row 21 from column 65 (the clock's place
// with the time not on the banner).
std::string clock_text(const PtyTerminal& t) {
    std::string text;
    for (int col = 65; col <= 76; ++col) text += t.cell(21, col).text;
    return text;
}

// ---- what each program is

struct Subject {
    std::string name;
    LaunchOptions options;
    bool has_clock = false;
    std::function<bool(const PtyTerminal&)> frame_complete;
    std::function<void(PtyTerminal&)> quit;
};

void quit_menu(PtyTerminal& t) {
    t.send_key(VTERM_KEY_ESCAPE);
    t.wait_until([&] { return screen_has(t, "Return to DOS"); }, kWait);
    t.send_text("Y");
    t.wait_exit(kWait);
}

LaunchOptions in_directory(std::vector<std::string> argv, const fs::path& dir, const fs::path& bin) {
    LaunchOptions o;
    o.argv = std::move(argv);
    o.working_directory = dir.string();
    o.environment = {{"PATH", bin.string() + ":/usr/bin:/bin"}, {"DKVBAT", ""}, {"PC_SESSION", ""}};
    return o;
}

struct TerminalSize {
    int rows = 25;
    int columns = 80;
};

Subject menu_subject(const std::string& name, const fs::path& program, const fs::path& dir, const fs::path& bin,
                     TerminalSize size) {
    LaunchOptions o = in_directory({program.string()}, dir, bin);
    o.rows = size.rows;
    o.columns = size.columns;
    return {name, o, true,
            [](const PtyTerminal& t) {
                return row_of(t, item_text(kItems - 1)) >= 0 && clock_text(t).find(':') != std::string::npos;
            },
            quit_menu};
}

Subject peer_subject(const std::string& program, TerminalSize size) {
    LaunchOptions o;
    o.rows = size.rows;
    o.columns = size.columns;
    o.argv = {program, "--menu", "Choose one", "24", "60", std::to_string(kItems)};
    for (int i = 0; i < kItems; ++i) {
        o.argv.push_back(std::to_string(i + 1));
        o.argv.push_back(item_text(i));
    }
    return {program + " --menu", o, false,
            [](const PtyTerminal& t) { return row_of(t, item_text(kItems - 1)) >= 0; },
            [](PtyTerminal& t) {
                t.send_key(VTERM_KEY_ESCAPE);
                t.wait_exit(kWait);
            }};
}

// ---- the screen measurements

struct Series {
    std::vector<double> values;
    double med() const { return median(values); }
};

struct Figures {
    bool ran = false;
    std::string note;
    Series frame_ms, frame_bytes, frame_writes;
    Series down_ms, down_bytes, down_writes, down_cpu_us;
    double burst_ms = 0, burst_bytes = 0, burst_writes = 0;
    double idle_cpu_us = 0, idle_wakeups = 0, idle_bytes = 0;  // a second
    std::string memory;
    long long pss_kb = 0;  // the whole tree's, at the idle menu
};

// The last byte of the frame that has just completed the screen. Only what
// follows within a few milliseconds still belongs to that frame (a large
// write may reach the terminal in more than one read): the clock's next
// second, which comes within the quiet wait after about one start in seven,
// does not, nor do its bytes.
Clock::time_point end_of_frame(PtyTerminal& t) {
    const Clock::time_point completed = t.last_output_time();
    t.wait_quiet(Millis(5), Millis(5 * 4));
    return std::min(t.last_output_time(), completed + Millis(5 * 4));
}

bool first_frames(const Subject& s, int runs, Figures& f) {
    for (int run = 0; run < runs; ++run) {
        PtyTerminal t(s.options);
        if (!t.wait_until([&] { return s.frame_complete(t); }, kWait)) {
            f.note = "no complete frame:\n" + t.screen_text();
            return false;
        }
        // The counters while every process of the first frame still runs.
        const TreeSample at_frame = sample_tree(t.pid());
        const Clock::time_point end = end_of_frame(t);
        f.frame_ms.values.push_back(ms(end - t.start_time()));
        f.frame_bytes.values.push_back(static_cast<double>(t.bytes_received()));
        f.frame_writes.values.push_back(static_cast<double>(at_frame.writes));
        t.wait_quiet(kQuiet, kWait);
        s.quit(t);
    }
    return true;
}

// Just after the clock has moved on, so that its next second does not fall
// into a measurement of keys.
void after_clock_tick(PtyTerminal& t, bool has_clock) {
    if (!has_clock) return;
    const std::string shown = clock_text(t);
    t.wait_until([&] { return clock_text(t) != shown; }, Millis(1500));
    t.wait_quiet(Millis(20), kWait);
}

bool down_keys(const Subject& s, PtyTerminal& t, Figures& f) {
    for (int n = 1; n <= kDownKeys; ++n) {
        after_clock_tick(t, s.has_clock);
        const TreeSample before = sample_tree(t.pid());
        t.mark();
        const auto sent = Clock::now();
        t.send_key(VTERM_KEY_DOWN);
        if (!t.wait_until([&] { return bar_item(t) == n % kItems; }, kWait)) {
            f.note = "the bar did not move to item " + std::to_string(n % kItems + 1) + ":\n" + t.screen_text();
            return false;
        }
        const auto moved = t.last_output_time();
        const auto bytes = t.bytes_since_mark();
        t.wait_quiet(Millis(s.has_clock ? 60 : kQuiet.count()), kWait);
        const TreeSample after = sample_tree(t.pid());
        f.down_ms.values.push_back(ms(moved - sent));
        // With the clock, only what arrived up to the bar's move counts.
        f.down_bytes.values.push_back(static_cast<double>(s.has_clock ? bytes : t.bytes_since_mark()));
        f.down_writes.values.push_back(static_cast<double>(after.writes - before.writes));
        f.down_cpu_us.values.push_back((after.cpu_ns - before.cpu_ns) / 1e3);
    }
    return true;
}

// 50 Down/Up pairs typed at once: the bar ends where it started.
bool burst(const Subject& s, PtyTerminal& t, Figures& f) {
    after_clock_tick(t, s.has_clock);
    const int start = bar_item(t);
    const TreeSample before = sample_tree(t.pid());
    t.mark();
    const auto sent = Clock::now();
    for (int i = 0; i < kBurstPairs; ++i) {
        t.send_key(VTERM_KEY_DOWN);
        t.send_key(VTERM_KEY_UP);
    }
    t.wait_quiet(Millis(100), kWait);
    if (bar_item(t) != start) {
        f.note = "after the burst the bar is not on item " + std::to_string(start + 1) + ":\n" + t.screen_text();
        return false;
    }
    const TreeSample after = sample_tree(t.pid());
    f.burst_ms = ms(t.last_output_time() - sent);
    f.burst_bytes = static_cast<double>(t.bytes_since_mark());
    f.burst_writes = static_cast<double>(after.writes - before.writes);
    return true;
}

void idle(PtyTerminal& t, int seconds, Figures& f) {
    t.wait_quiet(kQuiet, kWait);
    const TreeSample first = sample_tree(t.pid());
    const auto begin = Clock::now();
    const auto bytes_before = t.bytes_received();
    const auto until = begin + std::chrono::seconds(seconds);
    while (Clock::now() < until) t.pump(std::chrono::duration_cast<Millis>(until - Clock::now()) + Millis(1));
    const TreeSample last = sample_tree(t.pid());
    const double wall_s = std::chrono::duration<double>(Clock::now() - begin).count();
    f.idle_cpu_us = (last.cpu_ns - first.cpu_ns) / 1e3 / wall_s;
    f.idle_wakeups = static_cast<double>(last.wakeups - first.wakeups) / wall_s;
    f.idle_bytes = static_cast<double>(t.bytes_received() - bytes_before) / wall_s;
    f.memory = describe(tree_memory(t.pid()));
    f.pss_kb = tree_pss_kb(t.pid());
}

Figures measure(const Subject& s, const Settings& settings) {
    Figures f;
    if (!first_frames(s, settings.runs, f)) return f;
    PtyTerminal t(s.options);
    if (!t.wait_until([&] { return s.frame_complete(t) && bar_item(t) == 0; }, kWait)) {
        f.note = "the bar is not on the first item:\n" + t.screen_text();
        return f;
    }
    // The menu drops one key waiting when its list has been drawn; a user
    // never types that fast, and the benchmark waits for the screen to settle.
    t.wait_quiet(Millis(300), kWait);
    if (!down_keys(s, t, f) || !burst(s, t, f)) return f;
    idle(t, settings.idle_seconds, f);
    s.quit(t);
    f.ran = true;
    return f;
}

// ---- round trips

constexpr const char* kRoundTripTitle = "┤ ROUND TRIP ├";

struct RoundTripSystem {
    fs::path dir;
    fs::path bin;
    RoundTripSystem(std::int16_t kind, const char* program, const char* line) : bin(own_directory()) {
        char pattern[] = "/tmp/menu_bench_trip.XXXXXX";
        if (mkdtemp(pattern) != nullptr) dir = pattern;
        // "Run It" runs the program; "Status" shows the system status
        // screen, whose MEMORY FREE is the DOS arena's largest free block.
        const menu_fixture::Entry entries[] = {{"Run It", kind, "C:\\usr\\bin", program, line},
                                               {"Status", Information, "", "", ""}};
        menu_fixture::write_menu_file(dir / "DORMEK.DAT", {"BENCH", " ROUND TRIP ", 3}, entries);
    }
    ~RoundTripSystem() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    RoundTripSystem(const RoundTripSystem&) = delete;
    RoundTripSystem& operator=(const RoundTripSystem&) = delete;
    LaunchOptions options() const { return in_directory({(bin / "dkv").string()}, dir, bin); }
};

// The menu is complete: the title and the clock are there.
bool menu_complete(const PtyTerminal& t) {
    return t.alternate_screen() && t.screen_text().find(kRoundTripTitle) != std::string::npos &&
           clock_text(t).find(':') != std::string::npos;
}

// Until the menu is complete and the output has stopped; `frame_end` is
// the last byte of the frame that completed it (end_of_frame).
bool menu_shown(PtyTerminal& t, Clock::time_point* frame_end = nullptr) {
    const bool shown = t.wait_until([&] { return menu_complete(t); }, kWait);
    const Clock::time_point end = end_of_frame(t);
    if (frame_end != nullptr) *frame_end = end;
    t.wait_quiet(kQuiet, kWait);
    return shown;
}

// R runs "Run It" until the menu is complete again: the time to the last
// byte of the new frame. `settle` waits for the output to stop after each
// (the figures); without it the next trip starts as soon as the menu is
// complete (the soak).
bool one_round_trip(PtyTerminal& t, bool settle, double* took = nullptr) {
    const Clock::time_point start = Clock::now();
    // A key that comes while the list is being drawn is dropped, as the
    // menu does; sent again, it starts the trip.
    bool left = false;
    for (int attempt = 0; attempt < 4 && !left; ++attempt) {
        t.send_text("R");
        left = t.wait_until([&] { return !t.alternate_screen(); }, Millis(attempt < 3 ? 250 : kWait.count()));
    }
    if (!left) return false;
    Clock::time_point frame_end = start;
    if (settle) {
        if (!menu_shown(t, &frame_end)) return false;
    } else if (!t.wait_until([&] { return menu_complete(t); }, kWait)) {
        return false;
    }
    if (took != nullptr) *took = ms(frame_end - start);
    return true;
}

std::vector<double> round_trips(std::int16_t kind, int runs) {
    RoundTripSystem r(kind, "true", "");
    PtyTerminal t(r.options());
    std::vector<double> times;
    if (!menu_shown(t)) return times;
    for (int i = 0; i < runs; ++i) {
        double took = 0;
        if (!one_round_trip(t, true, &took)) break;
        times.push_back(took);
    }
    quit_menu(t);
    return times;
}

// /usr/bin/true started and waited for, as a shell would.
std::vector<double> true_alone(int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/usr/bin/true", "true", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        times.push_back(ms(Clock::now() - start));
    }
    return times;
}

struct Spread {
    double min = 0, med = 0, max = 0;
    std::size_t n = 0;
};

Spread spread(const std::vector<double>& v) {
    if (v.empty()) return {};
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return {*lo, median(v), *hi, v.size()};
}

void print_spread(const char* what, const Spread& s) {
    if (s.n == 0) {
        std::printf("  %-44s no run completed\n", what);
        return;
    }
    std::printf("  %-44s %8.2f ms median (%.2f .. %.2f) of %zu\n", what, s.med, s.min, s.max, s.n);
}

// The tree while a Direct command (sleep) runs: the session's host (the
// pty's child, started as dkv), the launcher, and the command, which took
// the place of the command processor the launcher started.
void memory_during_direct() {
    RoundTripSystem r(Direct, "sleep", "2");
    PtyTerminal t(r.options());
    if (!menu_shown(t)) {
        std::printf("  resident memory: the menu did not show\n");
        return;
    }
    t.send_text("R");
    std::vector<pid_t> tree;
    const bool found = t.wait_until(
        [&] {
            tree = process_tree(t.pid());
            return std::any_of(tree.begin(), tree.end(), [](pid_t p) { return name_of(p) == "sleep"; });
        },
        kWait);
    if (!found) {
        std::printf("  resident memory: the Direct command was not seen running\n");
        return;
    }
    std::printf("  while a Direct command runs:");
    for (pid_t p : tree) {
        const ProcessMemory m = memory_of(p);
        std::printf("  %s %lld kB", m.name.c_str(), m.rss_kb);
    }
    std::printf("\n");
    menu_shown(t);
    quit_menu(t);
}

// ---- growth over many round trips

struct Snapshot {
    std::vector<ProcessMemory> tree;  // host, launcher, menu program
    std::string memory_free;          // as the status screen shows it
};

std::string status_memory_free(PtyTerminal& t) {
    t.send_text("S");
    std::string value;
    t.wait_until(
        [&] {
            const int row = row_of(t, "MEMORY FREE");
            if (row < 0) return false;
            const std::string line = t.row_text(row);
            const auto at = line.find("MEMORY FREE");
            std::string digits;
            for (std::size_t i = at; i < line.size(); ++i)
                if (line[i] >= '0' && line[i] <= '9') digits += line[i];
                else if (!digits.empty()) break;
            value = digits;
            return !digits.empty();
        },
        kWait);
    t.send_text(" ");
    menu_shown(t);
    return value;
}

Snapshot snapshot(PtyTerminal& t) {
    Snapshot s;
    s.memory_free = status_memory_free(t);
    s.tree = tree_memory(t.pid());
    return s;
}

void soak(int trips) {
    RoundTripSystem r(Direct, "true", "");
    PtyTerminal t(r.options());
    if (!menu_shown(t)) {
        std::printf("  soak: the menu did not show\n");
        return;
    }
    const Snapshot before = snapshot(t);
    int done = 0;
    const auto start = Clock::now();
    for (; done < trips; ++done)
        if (!one_round_trip(t, false)) break;
    menu_shown(t);
    const double took_s = std::chrono::duration<double>(Clock::now() - start).count();
    const Snapshot after = snapshot(t);
    quit_menu(t);
    std::printf("  %d Direct round trips in %.1f s (the next one sent as soon as the menu was complete)\n", done,
                took_s);
    std::printf("  %-14s %10s %10s %10s %10s\n", "process", "kB before", "kB after", "fds before", "fds after");
    const std::size_t n = std::min(before.tree.size(), after.tree.size());
    for (std::size_t i = 0; i < n; ++i)
        std::printf("  %-14s %10lld %10lld %10d %10d\n", before.tree[i].name.c_str(), before.tree[i].rss_kb,
                    after.tree[i].rss_kb, before.tree[i].open_files, after.tree[i].open_files);
    std::printf("  MEMORY FREE on the status screen: %s before, %s after\n", before.memory_free.c_str(),
                after.memory_free.c_str());
}

// ---- the report

void print_row(const char* what, const char* format, const std::vector<std::optional<double>>& values) {
    std::printf("  %-36s", what);
    for (const auto& v : values) {
        if (v) {
            char cell[32];
            std::snprintf(cell, sizeof cell, format, *v);
            std::printf(" %14s", cell);
        } else {
            std::printf(" %14s", "-");
        }
    }
    std::printf("\n");
}

void print_ratio(const char* aim, double value, double limit, const char* how) {
    std::printf("  %-62s %8.2f  (%s)\n", aim, value / limit, how);
}

// Every subject measured at one terminal size.
struct SizeResults {
    TerminalSize size;
    std::vector<Subject> subjects;
    std::vector<Figures> figures;
    const Figures* find(const std::string& name) const {
        for (std::size_t i = 0; i < subjects.size() && i < figures.size(); ++i)
            if (subjects[i].name == name && figures[i].ran) return &figures[i];
        return nullptr;
    }
};

void print_screen_figures(const SizeResults& r, const Settings& settings) {
    auto column = [&](auto get) {
        std::vector<std::optional<double>> out;
        for (const Figures& f : r.figures) out.push_back(f.ran ? std::optional<double>(get(f)) : std::nullopt);
        return out;
    };
    const std::string title = std::to_string(r.size.columns) + "x" + std::to_string(r.size.rows) + " terminal";
    std::printf("\n  %-36s", title.c_str());
    for (const Subject& s : r.subjects) std::printf(" %14s", s.name.c_str());
    std::printf("\n");
    print_row("first complete frame, ms", "%.2f", column([](const Figures& f) { return f.frame_ms.med(); }));
    print_row("  fastest start, ms", "%.2f", column([](const Figures& f) { return spread(f.frame_ms.values).min; }));
    print_row("  slowest start, ms", "%.2f", column([](const Figures& f) { return spread(f.frame_ms.values).max; }));
    print_row("first paint, bytes", "%.0f", column([](const Figures& f) { return f.frame_bytes.med(); }));
    print_row("first paint, write() calls", "%.0f", column([](const Figures& f) { return f.frame_writes.med(); }));
    print_row("one Down, ms", "%.2f", column([](const Figures& f) { return f.down_ms.med(); }));
    print_row("one Down, bytes", "%.0f", column([](const Figures& f) { return f.down_bytes.med(); }));
    print_row("one Down, write() calls", "%.0f", column([](const Figures& f) { return f.down_writes.med(); }));
    print_row("one Down, CPU us", "%.0f", column([](const Figures& f) { return f.down_cpu_us.med(); }));
    print_row("50 Down/Up pairs at once, ms", "%.1f", column([](const Figures& f) { return f.burst_ms; }));
    print_row("50 Down/Up pairs at once, bytes", "%.0f", column([](const Figures& f) { return f.burst_bytes; }));
    print_row("50 Down/Up pairs, write() calls", "%.0f", column([](const Figures& f) { return f.burst_writes; }));
    print_row("idle, wake-ups per s", "%.2f", column([](const Figures& f) { return f.idle_wakeups; }));
    print_row("idle, CPU us per s", "%.1f", column([](const Figures& f) { return f.idle_cpu_us; }));
    print_row("idle, terminal bytes per s", "%.1f", column([](const Figures& f) { return f.idle_bytes; }));
    print_row("idle, PSS of the tree, kB", "%.0f",
              column([](const Figures& f) { return static_cast<double>(f.pss_kb); }));
    std::printf("  medians of %d starts and %d Down keys; idle over %d s (the menu's clock running)\n", settings.runs,
                kDownKeys, settings.idle_seconds);
    std::printf("  resident memory at the idle menu:\n");
    for (std::size_t i = 0; i < r.subjects.size(); ++i)
        if (r.figures[i].ran) std::printf("    %-16s %s\n", r.subjects[i].name.c_str(), r.figures[i].memory.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (argc % 2 == 0) {  // options come in pairs; --help or a lone word
        std::fprintf(argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr,
                     "usage: menu_bench [--runs N] [--idle-seconds N] [--round-trips N] [--soak N]\n");
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const int n = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--runs") == 0) settings.runs = std::max(1, n);
        else if (std::strcmp(argv[i], "--idle-seconds") == 0) settings.idle_seconds = std::max(1, n);
        else if (std::strcmp(argv[i], "--round-trips") == 0) settings.round_trips = std::max(1, n);
        else if (std::strcmp(argv[i], "--soak") == 0) settings.soak = n;
        else {
            std::fprintf(stderr, "menu_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const fs::path bin = own_directory();
    for (const char* program : {"dkv", "dormek.ovl", "command.com"}) {
        if (access((bin / program).c_str(), X_OK) != 0) {
            std::fprintf(stderr, "menu_bench: no %s beside the benchmark (build the dkv target, which "
                                 "makes dormek.ovl and command.com too)\n", program);
            return 1;
        }
    }
    char pattern[] = "/tmp/menu_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("menu_bench: mkdtemp");
        return 1;
    }
    const fs::path dir = pattern;
    {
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
        std::ofstream out(dir / "DORMEK.DAT", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        out.write(reinterpret_cast<const char*>(&menu), sizeof menu);
    }

    std::printf("menu benchmark: 15 items in a pty behind libvterm (TERM=xterm-256color), the whole process tree "
                "counted\n");
    std::vector<std::string> peers;
    for (const char* peer : {"dialog", "whiptail"}) {
        if (on_path(peer))
            peers.push_back(peer);
        else
            std::printf("%s is not installed (Debian package \"%s\": apt-get install -y %s); its column is "
                        "skipped\n",
                        peer, peer, peer);
    }
    const TerminalSize sizes[] = {{25, 80}, {60, 200}};
    std::vector<SizeResults> results;
    for (const TerminalSize size : sizes) {
        SizeResults r{size, {menu_subject("dkv", bin / "dkv", dir, bin, size),
                             menu_subject("dormek.ovl", bin / "dormek.ovl", dir, bin, size)}, {}};
        for (const std::string& peer : peers) r.subjects.push_back(peer_subject(peer, size));
        for (const Subject& s : r.subjects) {
            r.figures.push_back(measure(s, settings));
            if (!r.figures.back().ran)
                std::printf("%s at %dx%d could not be measured: %s\n", s.name.c_str(), size.columns, size.rows,
                            r.figures.back().note.c_str());
        }
        print_screen_figures(r, settings);
        results.push_back(std::move(r));
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);

    // What waking each second and writing the clock costs on this machine
    // now: the 90 us aim is a figure of another day's machine, and the
    // ratio to this floor is the menu's own work.
    Figures floor;
    if (const fs::path program = bin / "idle_floor"; fs::exists(program)) {
        LaunchOptions o;
        o.argv = {program.string()};
        PtyTerminal t(o);
        if (t.wait_until([&] { return t.bytes_received() > 0; }, kWait)) {
            idle(t, settings.idle_seconds, floor);
            floor.ran = true;
            std::printf("\n  idle floor (idle_floor: wakes each second and writes the clock's bytes, nothing "
                        "else):\n    %.1f us of CPU a second, %.2f wake-ups a second, %.1f bytes a second\n",
                        floor.idle_cpu_us, floor.idle_wakeups, floor.idle_bytes);
        }
    } else {
        std::printf("\n  no idle_floor beside the benchmark: the idle floor is not measured\n");
    }

    std::printf("\n  round trips (R on a selection until the menu is complete again):\n");
    const Spread alone = spread(true_alone(settings.round_trips));
    const Spread direct = spread(round_trips(Direct, settings.round_trips));
    const Spread batch = spread(round_trips(Batch, settings.round_trips));
    print_spread("/usr/bin/true alone (fork, exec, wait)", alone);
    print_spread("Direct round trip of /usr/bin/true", direct);
    print_spread("Batch round trip of /usr/bin/true", batch);
    memory_during_direct();
    if (settings.soak > 0) {
        std::printf("\n  growth over many round trips:\n");
        soak(settings.soak);
    }

    std::printf("\n  the aims (a ratio of 1.00 or less meets the aim):\n");
    const SizeResults& small = results[0];
    const SizeResults& large = results[1];
    const Figures* dkv_small = small.find("dkv");
    const Figures* dkv_large = large.find("dkv");
    const Figures* dialog_small = small.find("dialog --menu");
    const Figures* dialog_large = large.find("dialog --menu");
    const Figures* whiptail_small = small.find("whiptail --menu");
    if (dkv_small != nullptr && dialog_small != nullptr) {
        print_ratio("80x25: first complete frame through dkv / 0.90 x dialog's", dkv_small->frame_ms.med(),
                    0.90 * dialog_small->frame_ms.med(), "medians");
        print_ratio("80x25: tree's PSS at the idle menu / 2 x dialog's", static_cast<double>(dkv_small->pss_kb),
                    2.0 * static_cast<double>(dialog_small->pss_kb), "kB");
    } else {
        std::printf("  (dialog not measured at 80x25: no ratios to it)\n");
    }
    if (dkv_small != nullptr && whiptail_small != nullptr)
        print_ratio("80x25: first complete frame through dkv / whiptail's", dkv_small->frame_ms.med(),
                    whiptail_small->frame_ms.med(), "medians");
    if (dkv_large != nullptr && dialog_large != nullptr)
        print_ratio("200x60: first complete frame through dkv / dialog's", dkv_large->frame_ms.med(),
                    dialog_large->frame_ms.med(), "medians");
    for (const SizeResults* r : {&small, &large}) {
        const Figures* dkv = r->find("dkv");
        if (dkv == nullptr) continue;
        char aim[80];
        std::snprintf(aim, sizeof aim, "%dx%d: idle CPU of the whole tree / 90 us a second", r->size.columns,
                      r->size.rows);
        print_ratio(aim, dkv->idle_cpu_us, 90.0, "per second");
        if (floor.ran && floor.idle_cpu_us > 0) {
            std::snprintf(aim, sizeof aim, "%dx%d: idle CPU of the whole tree / idle_floor's", r->size.columns,
                          r->size.rows);
            print_ratio(aim, dkv->idle_cpu_us, floor.idle_cpu_us, "a comparison, not an aim");
        }
        std::snprintf(aim, sizeof aim, "%dx%d: idle wake-ups of the whole tree / 1 a second", r->size.columns,
                      r->size.rows);
        print_ratio(aim, dkv->idle_wakeups, 1.0, "per second");
        std::snprintf(aim, sizeof aim, "%dx%d: write() calls for one Down / 1", r->size.columns, r->size.rows);
        print_ratio(aim, dkv->down_writes.med(), 1.0, "median");
    }
    if (dkv_small != nullptr && dkv_large != nullptr)
        print_ratio("CPU of one Down at 200x60 / at 80x25", dkv_large->down_cpu_us.med(),
                    dkv_small->down_cpu_us.med(), "medians");
    if (direct.n > 0 && alone.n > 0)
        print_ratio("80x25: Direct round trip minus /usr/bin/true alone / 2 ms", direct.med - alone.med, 2.0,
                    "medians");
    if (batch.n > 0 && direct.n > 0)
        print_ratio("80x25: Batch round trip minus Direct's / 2 ms", batch.med - direct.med, 2.0, "medians");
    if (settings.soak > 0)
        std::printf("  growth over %d Direct round trips: the soak's table above (kB, fds, MEMORY FREE)\n",
                    settings.soak);
    return 0;
}

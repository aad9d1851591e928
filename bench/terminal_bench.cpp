// Terminal benchmark: screen_probe (tests/terminal/) in an 80 x 25 pty behind
// libvterm (tests/support/pty_terminal), measured from outside as a user's
// terminal sees it: bytes and time to the first complete frame, for a
// highlight-bar move (two paint_attribute calls) and for full-screen
// repaints, and the CPU time and wake-ups of the probe idling in its get_key
// loop. Figures only; nothing here passes or fails on them.
//
// Run: make -C build terminal_bench screen_probe && build/bin/terminal_bench [--idle-seconds N] [PROBE]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_terminal.h"
#include "tests/terminal/screen_probe_layout.h"

namespace {

using termtest::Clock;
using termtest::Millis;
using termtest::PtyTerminal;

constexpr Millis kWait{10000};   // bounds every wait for the probe
constexpr Millis kQuiet{150};    // no output for this long: the frame is complete
constexpr int kStartRuns = 5;
constexpr int kBarMoves = 20;
constexpr int kRepaints = 10;
constexpr int kBlue = 4, kCyan = 6;  // terminal colour numbers of the bar and list backgrounds

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy, since the sort reorders it. An even count gives the upper of the two middle
// values, not their mean: the 20 bar moves yield index 10, the 11th smallest. An empty vector
// gives a zero value.
template <typename T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

struct Series {
    std::vector<double> bytes;
    std::vector<double> millis;
};

// The series must hold at least one run, because the minimum and maximum iterators are
// dereferenced. The range is printed for bytes alone; time gets only its median.
void print_series(const char* what, const Series& s) {
    const auto [bmin, bmax] = std::minmax_element(s.bytes.begin(), s.bytes.end());
    std::printf("%-34s bytes %8.0f (%.0f..%.0f)   time %7.2f ms   median of %zu\n", what, median(s.bytes), *bmin,
                *bmax, median(s.millis), s.bytes.size());
}

std::string default_probe_path() {
    char self[4096];
    // readlink writes no terminating NUL, so the string below is built from the returned length. A
    // failure falls back to a bare name relative to the current directory.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "screen_probe";
    std::string path(self, static_cast<std::size_t>(n));
    // Keeps the slash and swaps the last component: /x/bin/terminal_bench becomes
    // /x/bin/screen_probe.
    return path.substr(0, path.rfind('/') + 1) + "screen_probe";
}

termtest::LaunchOptions bench_probe(const std::string& path) {
    termtest::LaunchOptions o;
    o.argv = {path, probe::kBenchOption};
    return o;
}

// True only when the bar is on this item and every other list row has the list background. A
// half-drawn move, with the old row still blue or the new one not yet blue, therefore does not
// count. Only the first and last column of each row are looked at.
bool bar_on(const PtyTerminal& t, int item) {
    const int row = probe::kListTop + item;
    for (int item_row = probe::kListTop; item_row < probe::kListTop + probe::kListItems; ++item_row) {
        const int want = item_row == row ? kBlue : kCyan;
        for (int col : {probe::kListColumn, probe::kListColumn + probe::kListWidth - 1})
            if (t.standard_colour_index(t.cell(item_row, col).background) != want) return false;
    }
    return true;
}

// Compares the first byte of every cell with the pattern of repaint n, so one stale cell keeps the
// frame from counting as arrived.
bool shows_repaint(const PtyTerminal& t, unsigned n) {
    for (int row = 0; row < probe::kRows; ++row)
        for (int col = 0; col < probe::kColumns; ++col)
            if (t.cell(row, col).text[0] != static_cast<char>(probe::repaint_char(n, col))) return false;
    return true;
}

[[noreturn]] void fail(const char* what, const PtyTerminal& t) {
    std::fprintf(stderr, "terminal_bench: %s\nscreen:\n%s", what, t.screen_text().c_str());
    std::exit(1);
}

void quit(PtyTerminal& t) {
    t.send_char('q');
    t.wait_exit(kWait);
}

// ---- /proc readings of the probe: CPU time in ns and context switches,
// summed over its threads.

struct ProcSample {
    double cpu_ns = 0;
    long long voluntary = 0;
    long long involuntary = 0;
};

std::vector<std::string> task_dirs(pid_t pid) {
    std::vector<std::string> dirs;
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(base.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') dirs.push_back(base + "/" + e->d_name);
        closedir(d);
    }
    return dirs;
}

// Adds up the threads that exist at this moment; when the task directory cannot be opened, all the
// sums stay zero.
ProcSample sample(pid_t pid) {
    ProcSample s;
    static const long ticks_per_second = sysconf(_SC_CLK_TCK);
    for (const auto& dir : task_dirs(pid)) {
        // schedstat: time on the CPU in ns (exact); stat's utime + stime
        // (clock ticks) when the kernel has no schedstat.
        std::ifstream sched(dir + "/schedstat");
        double on_cpu = -1;
        if (sched >> on_cpu) {
            s.cpu_ns += on_cpu;
        } else {
            std::ifstream stat(dir + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            // The program name in parentheses may itself hold blanks or parentheses, so counting
            // starts after the last one. Skipping ") " leaves the text at field 3, the state.
            std::istringstream fields(text.substr(text.rfind(')') + 2));
            std::string field;
            long long utime = 0, stime = 0;
            // Starting at 3 keeps i equal to the field numbers of proc's stat, where 14 is utime
            // and 15 is stime.
            for (int i = 3; i <= 15 && fields >> field; ++i) {
                if (i == 14) utime = std::atoll(field.c_str());
                if (i == 15) stime = std::atoll(field.c_str());
            }
            // At 100 ticks a second, 7 ticks become 70,000,000 ns.
            s.cpu_ns += static_cast<double>(utime + stime) * 1e9 / static_cast<double>(ticks_per_second);
        }
        std::ifstream status(dir + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // rfind with position 0 is a prefix test, so the nonvoluntary line, which contains
            // this name further in, is not counted here. 24 and 27 are the lengths of the two
            // labels.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.voluntary += std::atoll(line.c_str() + 24);
            if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) s.involuntary += std::atoll(line.c_str() + 27);
        }
    }
    return s;
}

// ---- the measurements

void first_frame(const std::string& path) {
    Series s;
    for (int run = 0; run < kStartRuns; ++run) {
        PtyTerminal t(bench_probe(path));
        if (!t.wait_until([&] { return bar_on(t, 0); }, kWait)) fail("the probe did not draw its list", t);
        // The list can look right while the rest of the frame is still on its way; waiting for
        // silence lets the byte count take in the tail.
        t.wait_quiet(kQuiet, kWait);
        s.bytes.push_back(static_cast<double>(t.bytes_received()));
        // Measured to the last output, not to now, which would add the quiet period to every
        // figure.
        s.millis.push_back(ms(t.last_output_time() - t.start_time()));
        quit(t);
    }
    print_series("first complete frame (from exec)", s);
}

// Expects the bar on item 0 at entry: move k must land on item k modulo the list length, so the
// bar wraps to the top after the last item.
void bar_moves(PtyTerminal& t) {
    Series s;
    for (int move = 1; move <= kBarMoves; ++move) {
        // The mark and the clock reading come before the key is sent, so that no part of the
        // response is missed.
        t.mark();
        const auto sent = Clock::now();
        t.send_char('b');
        if (!t.wait_until([&] { return bar_on(t, move % probe::kListItems); }, kWait)) fail("the bar did not move", t);
        t.wait_quiet(kQuiet, kWait);
        s.bytes.push_back(static_cast<double>(t.bytes_since_mark()));
        s.millis.push_back(ms(t.last_output_time() - sent));
    }
    print_series("bar move, one row", s);
}

// The key carries no repaint number, so count must stay in step with the repaints asked of this
// probe. The caller passes one counter to both series: the first expects patterns 1 to 10, the
// second 11 to 20.
void repaints(PtyTerminal& t, unsigned& count, bool per_cell) {
    Series s;
    for (int run = 0; run < kRepaints; ++run) {
        const unsigned n = ++count;
        t.mark();
        const auto sent = Clock::now();
        t.send_char(per_cell ? 'R' : 'r');
        if (!t.wait_until([&] { return shows_repaint(t, n); }, kWait)) fail("the repaint did not arrive", t);
        t.wait_quiet(kQuiet, kWait);
        s.bytes.push_back(static_cast<double>(t.bytes_since_mark()));
        s.millis.push_back(ms(t.last_output_time() - sent));
    }
    print_series(per_cell ? "full repaint, colour per cell" : "full repaint, one colour per row", s);
}

// Needs at least one second, since the totals are divided by the elapsed time.
void idle(PtyTerminal& t, int seconds) {
    const auto first = sample(t.pid());
    const auto begin = Clock::now();
    const auto bytes_before = t.bytes_received();
    std::vector<double> cpu_per_second, wakeups_per_second;
    ProcSample previous = first;
    auto previous_time = begin;
    for (int second = 1; second <= seconds; ++second) {
        // Deadlines are counted from the start, so a late round does not push back the ones after
        // it. The extra millisecond makes up for the cast rounding down: 0.4 ms left would
        // otherwise become a wait of zero.
        const auto until = begin + std::chrono::seconds(second);
        while (Clock::now() < until) t.pump(std::chrono::duration_cast<Millis>(until - Clock::now()) + Millis(1));
        const auto now_sample = sample(t.pid());
        const auto now = Clock::now();
        // Rates use the measured interval, which can overrun a second. 2,000,000 ns of CPU over
        // 1,000,000,000 ns of wall time is 0.2%.
        const double wall_ns = std::chrono::duration<double, std::nano>(now - previous_time).count();
        cpu_per_second.push_back(100.0 * (now_sample.cpu_ns - previous.cpu_ns) / wall_ns);
        // Voluntary switches stand in for wake-ups: a thread makes one each time it blocks, and
        // must be woken to go on.
        wakeups_per_second.push_back(static_cast<double>(now_sample.voluntary - previous.voluntary) * 1e9 / wall_ns);
        previous = now_sample;
        previous_time = now;
    }
    // Ends at the last sample, so the time covers the same span as the counters it divides.
    const double wall_s = std::chrono::duration<double>(previous_time - begin).count();
    std::printf("idle %d s in get_key: cpu %.3f%% of one core (per second: median %.3f%%), wake-ups %.1f/s "
                "(per second: median %.0f), involuntary switches %.1f/s, terminal bytes %llu\n",
                seconds, 100.0 * (previous.cpu_ns - first.cpu_ns) / (wall_s * 1e9), median(cpu_per_second),
                static_cast<double>(previous.voluntary - first.voluntary) / wall_s, median(wakeups_per_second),
                static_cast<double>(previous.involuntary - first.involuntary) / wall_s,
                static_cast<unsigned long long>(t.bytes_received() - bytes_before));
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = default_probe_path();
    int idle_seconds = 10;
    for (int i = 1; i < argc; ++i) {
        // Without a value after it, the option is taken as the probe's path. A value that is not a
        // number reads as 0 and is raised to 1.
        if (std::strcmp(argv[i], "--idle-seconds") == 0 && i + 1 < argc)
            idle_seconds = std::max(1, std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (access(path.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "terminal_bench: no probe at %s (build the screen_probe target)\n", path.c_str());
        return 1;
    }
    std::printf("terminal benchmark: %s in an 80x25 pty behind libvterm (TERM=xterm-256color)\n", path.c_str());
    std::printf("aims: bar move well under 200 bytes; idle at most 20 wake-ups/s and under 0.5%% of one core\n");

    first_frame(path);
    // One probe serves all the remaining measurements, so their order matters.
    PtyTerminal t(bench_probe(path));
    if (!t.wait_until([&] { return bar_on(t, 0); }, kWait)) fail("the probe did not draw its list", t);
    t.wait_quiet(kQuiet, kWait);
    // Runs before the repaints, which write over every cell of the screen, the list's included.
    bar_moves(t);
    unsigned count = 0;
    repaints(t, count, false);
    repaints(t, count, true);
    // Lets the last repaint's output run out before idle takes its starting byte count.
    t.wait_quiet(kQuiet, kWait);
    idle(t, idle_seconds);
    quit(t);
    return 0;
}

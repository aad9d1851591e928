// The system from `dkv` on a terminal larger than the PC's screen: the
// screen is drawn in the top-left corner exactly as on an 80 x 25 terminal,
// nothing is drawn beside or below it, and that holds again after the DOS
// shell has had the terminal. The terminal backend tells ncurses the
// terminal is no larger than the screen (pc/terminal_backend.cpp) without
// setting LINES or COLUMNS, so a program run from the shell sees neither.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;
using termtest::TermCell;
using termtest::TermColour;

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
// The row of the date and the clock: its seconds move between two runs.
constexpr int kClockRow = 21;

std::string colour_text(const TermColour& c) {
    std::ostringstream o;
    o << static_cast<int>(c.kind) << ':' << c.index << ':' << int{c.red} << ',' << int{c.green} << ','
      << int{c.blue};
    return o.str();
}

std::string cell_text(const TermCell& c) {
    return c.text + " fg " + colour_text(c.foreground) + " bg " + colour_text(c.background) +
           (c.bold ? " bold" : "") + (c.reverse ? " reverse" : "") + (c.blink ? " blink" : "");
}

// Every cell of the PC's screen but the clock's row, one line each.
std::vector<std::string> pc_screen_cells(const PtyTerminal& t) {
    std::vector<std::string> cells;
    for (int row = 0; row < kScreenRows; ++row) {
        if (row == kClockRow) continue;
        for (int column = 0; column < kScreenColumns; ++column)
            cells.push_back(std::to_string(row) + "," + std::to_string(column) + " " + cell_text(t.cell(row, column)));
    }
    return cells;
}

// The cells beside and below the PC's screen that show a character. Their
// colours are whatever clearing the terminal gave them.
std::vector<std::string> cells_outside_the_screen(const PtyTerminal& t) {
    std::vector<std::string> drawn;
    for (int row = 0; row < t.rows(); ++row)
        for (int column = 0; column < t.columns(); ++column) {
            if (row < kScreenRows && column < kScreenColumns) continue;
            const TermCell c = t.cell(row, column);
            if (c.text != " ") drawn.push_back(std::to_string(row) + "," + std::to_string(column) + " " + c.text);
        }
    return drawn;
}

// A selection that asks for its start time ("~~"), where F10 opens the DOS
// shell: the menu program gives the terminal to the command processor and
// takes it back. From the shell the test runs showenv, which writes its
// environment to env.out in the current directory (the menu's).
struct ShellSystem : System {
    fs::path bin;
    ShellSystem() : System(std::span<const Selection>{}) {
        bin = dir.path / "bin";
        fs::create_directories(bin);
        std::ofstream(bin / "showenv") << "#!/bin/sh\nenv > env.out\n";
        fs::permissions(bin / "showenv", fs::perms::owner_all);
        constexpr Selection kTimed[] = {{"Touch Later", Direct, "C:\\usr\\bin", "touch", "timed.txt ~~", false}};
        write_menu(menu_dir / "DORMEK.DAT", kTimed, dos_path(work_dir));
    }
};

std::vector<std::string> size_variables(const fs::path& file) {
    std::vector<std::string> found;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("LINES=", 0) == 0 || line.rfind("COLUMNS=", 0) == 0) found.push_back(line);
    return found;
}

// How many times the terminal's screen was cleared in `bytes`.
int clears_in(const std::string& bytes) {
    constexpr std::string_view kClear = "\033[H\033[2J";  // xterm-256color's clear
    int n = 0;
    for (auto at = bytes.find(kClear); at != std::string::npos; at = bytes.find(kClear, at + 1)) ++n;
    return n;
}

// What one run shows: the PC's screen (the menu, then the time prompt
// before F10 and after the shell) and anything outside it, the clears from
// EXIT until the prompt is back, and the size variables the program saw.
struct SizedRun {
    std::vector<std::string> menu, prompt, prompt_after, outside_menu, outside_after, size_seen;
    int clears_on_return = 0;
};

void run_once(ShellSystem& s, int rows, int columns, SizedRun& run) {
    LaunchOptions o = s.dkv();
    o.rows = rows;
    o.columns = columns;
    o.record_output = true;
    PtyTerminal t(o);
    ASSERT_TRUE(menu_shown(t));
    run.menu = pc_screen_cells(t);
    run.outside_menu = cells_outside_the_screen(t);
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "┤ Time ├"));
    settle(t);
    run.prompt = pc_screen_cells(t);

    t.send_key(termtest::function_key(10));
    ASSERT_TRUE(shows(t, "Type EXIT to return to DORMEK"));
    settle(t);
    const fs::path out = s.menu_dir / "env.out";
    t.send_text(dos_path(s.bin / "showenv") + "\r");
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(out); }, kWait)) << t.screen_text();
    settle(t);
    run.size_seen = size_variables(out);
    fs::remove(out);

    const std::size_t exit_at = t.output().size();
    t.send_text("EXIT\r");
    ASSERT_TRUE(shows(t, "Press any key to return to menu. . ."));
    settle(t);
    t.send_text("x");
    ASSERT_TRUE(t.wait_until([&] { return pc_screen_cells(t) == run.prompt; }, kWait)) << t.screen_text();
    settle(t);
    run.clears_on_return = clears_in(t.output().substr(exit_at));
    run.prompt_after = pc_screen_cells(t);
    run.outside_after = cells_outside_the_screen(t);

    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_until([&] { return !screen_has(t, "┤ Time ├"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(menu_shown(t));
    EXPECT_TRUE(return_to_dos(t, s));
}

TEST(LargeTerminal, TheScreenIsDrawnAsOnAnEightyByTwentyFiveTerminalAndAgainAfterTheShell) {
    ShellSystem s;
    SizedRun small, large;
    ASSERT_NO_FATAL_FAILURE(run_once(s, 25, 80, small));
    ASSERT_NO_FATAL_FAILURE(run_once(s, 60, 200, large));
    EXPECT_EQ(large.menu, small.menu);
    EXPECT_EQ(large.prompt, small.prompt);
    EXPECT_EQ(large.prompt_after, small.prompt);
    EXPECT_EQ(large.outside_menu, std::vector<std::string>{});
    EXPECT_EQ(large.outside_after, std::vector<std::string>{});
    // Back from the shell the screen is repainted once, as on the small
    // terminal, and not a second time when ncurses finds the terminal's size.
    EXPECT_EQ(large.clears_on_return, small.clears_on_return);
    EXPECT_EQ(large.size_seen, std::vector<std::string>{});
    EXPECT_EQ(small.size_seen, std::vector<std::string>{});
}

}  // namespace

// The menu program's first run in a real terminal: dormek.ovl started in an
// empty directory in a pseudo-terminal behind libvterm, driven by keys and
// the mouse as an xterm sends them. What only a real run shows: the first
// start's help and question, the file it creates, the main menu with its
// banner, date and running clock, the status screen, the mouse moving the
// bar, and the end with status 255 and the terminal given back.
//
// Positions are (row, column) on the 80 x 25 screen. The fresh main menu's
// list is at rows 8-10, columns 29-52 (one selection of 22 characters); the
// clock window's inside is row 21, columns 65-76. Colours are checked as the
// terminal's standard palette indexes, which follow the PC colours in the
// ANSI order (PC blue 1 is ANSI 4, light grey 7 is 7).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "menu/data/menu_file_format.h"
#include "tests/support/menu_file_fixture.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace {

using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;

constexpr Millis kWait{8000};  // bounds each wait for the program; nothing is timed

// A directory of its own for each run, removed afterwards.
using test_support::TempDir;

LaunchOptions menu_program(const TempDir& dir) {
    LaunchOptions o;
    o.argv = {DORMEK_OVL_PATH};
    o.working_directory = dir.path.string();
    // Nothing along PATH may hold a menu file of its own: this is a first start.
    o.environment = {{"PATH", "/usr/bin:/bin"}, {"DKVBAT", ""}};
    return o;
}

bool screen_has(const PtyTerminal& t, const std::string& text) {
    return t.screen_text().find(text) != std::string::npos;
}

::testing::AssertionResult shows(PtyTerminal& t, const std::string& text) {
    if (t.wait_until([&] { return screen_has(t, text); }, kWait)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" did not appear:\n" << t.screen_text();
}

::testing::AssertionResult gone(PtyTerminal& t, const std::string& text) {
    if (t.wait_until([&] { return !screen_has(t, text); }, kWait)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" did not go away:\n" << t.screen_text();
}

// The selection list drops one key that is already waiting when it has
// been drawn, and the program presents the screen at that very poll: a key
// sent the moment the list shows would be the dropped one. A user never
// types that fast; the test waits until the screen has been still a while.
void settle(PtyTerminal& t) { t.wait_quiet(Millis(300), kWait); }

// Today as the banner writes it, " Jan 5, 1991 ", for the day before and
// the day itself, in case the run crosses midnight.
std::vector<std::string> date_texts() {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::vector<std::string> texts;
    const std::time_t now = std::time(nullptr);
    for (std::time_t t : {now - 60, now + 60}) {
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::snprintf(text, sizeof text, " %s %d, %4d ", kMonths[local.tm_mon], local.tm_mday, local.tm_year + 1900);
        texts.emplace_back(text);
    }
    return texts;
}

std::string clock_text(const PtyTerminal& t) {
    std::string text;
    for (int col = 65; col <= 76; ++col) text += t.cell(21, col).text;
    return text;
}

// The bar's row: the list row whose first inside cell has the bar's light
// grey background (the highlight colour 71h); -1 when none has.
int bar_row(const PtyTerminal& t, int top, int count, int column) {
    for (int row = top + 1; row <= top + count; ++row)
        if (t.standard_colour_index(t.cell(row, column).background) == 7) return row;
    return -1;
}

::testing::AssertionResult ends_cleanly(PtyTerminal& t) {
    const auto e = t.wait_exit(kWait);
    if (!e) return ::testing::AssertionFailure() << "the program did not end:\n" << t.screen_text();
    if (!e->exited) return ::testing::AssertionFailure() << "killed by signal " << e->signal;
    if (e->status != 255) return ::testing::AssertionFailure() << "exit status " << e->status;
    if (t.alternate_screen()) return ::testing::AssertionFailure() << "the alternate screen is still on";
    if (!t.cursor().visible) return ::testing::AssertionFailure() << "the cursor is still hidden";
    if (t.mouse_mode() != VTERM_PROP_MOUSE_NONE)
        return ::testing::AssertionFailure() << "mouse reporting is still on (" << t.mouse_mode() << ")";
    return ::testing::AssertionSuccess();
}

TEST(FirstRun, CreatesTheMenuFileShowsTheMainMenuAndEndsWith255) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    PtyTerminal t(menu_program(dir));

    ASSERT_TRUE(shows(t, "Something Maybe Wrong"));
    settle(t);
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "No Menu File"));
    ASSERT_TRUE(shows(t, "Can not locate DORMEK's files, create them?"));
    t.send_text("Y");

    ASSERT_TRUE(shows(t, "* SYSTEM INFORMATION *"));
    EXPECT_TRUE(shows(t, "* DORMEK MENU SYSTEM  -  PRESS INSERT FOR SETUP *"));
    EXPECT_TRUE(shows(t, "┤ MAIN MENU ├"));
    const auto dates = date_texts();
    EXPECT_TRUE(t.wait_until([&] { return t.row_contains(21, dates[0]) || t.row_contains(21, dates[1]); }, kWait))
        << t.row_text(21);
    EXPECT_EQ(std::filesystem::file_size(dir.path / "DORMEK.DAT"), 3439u);

    // The clock runs: 12-hour form in the new file, and it moves on.
    const std::regex clock_form(R"( [ 1]\d:\d\d:\d\d[ap]m )");
    ASSERT_TRUE(t.wait_until([&] { return std::regex_match(clock_text(t), clock_form); }, kWait)) << clock_text(t);
    const std::string first = clock_text(t);
    EXPECT_TRUE(t.wait_until([&] { return clock_text(t) != first && std::regex_match(clock_text(t), clock_form); },
                             kWait))
        << first;
    EXPECT_EQ(bar_row(t, 8, 1, 30), 9);

    settle(t);
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "System Status"));
    EXPECT_TRUE(shows(t, "DOS VERSION"));
    settle(t);
    t.send_text("x");
    ASSERT_TRUE(gone(t, "System Status"));
    ASSERT_TRUE(shows(t, "* SYSTEM INFORMATION *"));

    settle(t);
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(shows(t, "Return to DOS (Y/N)?"));
    t.send_text("y");
    EXPECT_TRUE(ends_cleanly(t));
}

// ---------------------------------------------------------------- the mouse

// A menu file with three selections and mouse sensitivity 1: each third
// report of motion in one direction that the program sees moves the bar.
void write_three_selection_menu(const std::filesystem::path& file) {
    constexpr menu_fixture::Entry kEntries[] = {
        {"Alpha", Direct}, {"Beta", Direct}, {"* SYSTEM INFORMATION *", Information}};
    menu_fixture::write_menu_file(file, {"MOUSE TEST", " MAIN MENU ", 1}, kEntries);
}

TEST(FirstRun, MouseMovesTheBarWithTheSensitivityAndTheLeftButtonChooses) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    write_three_selection_menu(dir.path / "DORMEK.DAT");
    PtyTerminal t(menu_program(dir));
    // The list: 22 characters wide at (80 - 22) / 2 = 29, rows 8 to 12.
    constexpr int kTop = 8, kCount = 3, kColumn = 30;
    ASSERT_TRUE(shows(t, "* SYSTEM INFORMATION *"));
    ASSERT_TRUE(t.wait_until([&] { return t.mouse_mode() == VTERM_PROP_MOUSE_MOVE; }, kWait)) << t.mouse_mode();
    settle(t);
    ASSERT_EQ(bar_row(t, kTop, kCount, kColumn), 9);

    // The first report only tells the program where the pointer is. Then one
    // row down per report, each given time to be seen by a poll of its own
    // (a poll comes at least every timer tick, 55 ms).
    int pointer_row = 2;
    t.mouse_move(pointer_row, 40);
    auto move_down = [&] {
        std::this_thread::sleep_for(Millis(250));
        t.mouse_move(++pointer_row, 40);
        std::this_thread::sleep_for(Millis(250));
        t.pump();
    };
    move_down();
    move_down();
    EXPECT_EQ(bar_row(t, kTop, kCount, kColumn), 9) << "two reports are not yet a step at sensitivity 1";
    move_down();
    EXPECT_TRUE(t.wait_until([&] { return bar_row(t, kTop, kCount, kColumn) == 10; }, kWait))
        << bar_row(t, kTop, kCount, kColumn);
    move_down();
    move_down();
    move_down();
    EXPECT_TRUE(t.wait_until([&] { return bar_row(t, kTop, kCount, kColumn) == 11; }, kWait))
        << bar_row(t, kTop, kCount, kColumn);

    // The right button does nothing on the main menu: no quit question.
    t.mouse_button(3, true);
    t.mouse_button(3, false);
    t.wait_quiet(Millis(400), kWait);
    EXPECT_FALSE(screen_has(t, "Return to DOS")) << t.screen_text();
    EXPECT_EQ(bar_row(t, kTop, kCount, kColumn), 11);

    // The left button chooses the selection under the bar.
    t.mouse_button(1, true);
    t.mouse_button(1, false);
    ASSERT_TRUE(shows(t, "System Status"));
    settle(t);
    t.send_text("x");
    ASSERT_TRUE(gone(t, "System Status"));

    ASSERT_TRUE(shows(t, "* SYSTEM INFORMATION *"));
    settle(t);
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(shows(t, "Return to DOS (Y/N)?"));
    t.send_text("Y");
    EXPECT_TRUE(ends_cleanly(t));
}

}  // namespace

// Handing the terminal to a child process and taking it back, as a real
// terminal shows it: screen_probe (screen_probe.cpp) started with --child
// runs /usr/bin/head -n 1 through pc::dos_exec when 'c' is typed. While the
// child runs, the terminal is the shell's again (normal screen, cursor
// shown, no mouse reports, a line typed is echoed and read whole); after it,
// the probe has its alternate screen, mouse tracking and whole screen back,
// and what was typed for the child never reached the probe.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_terminal.h"
#include "tests/terminal/screen_probe_layout.h"

namespace {

using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;

constexpr Millis kWait{5000};  // bounds each wait; nothing is timed

bool has(const PtyTerminal& t, const std::string& text) { return t.screen_text().find(text) != std::string::npos; }

TEST(TerminalHandover, ChildGetsTheShellsTerminalAndTheProgramGetsItsScreenBack) {
    LaunchOptions o;
    o.argv = {SCREEN_PROBE_PATH, probe::kChildOption};
    PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return t.alternate_screen() && has(t, "Set0"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(t.wait_until([&] { return t.mouse_mode() == VTERM_PROP_MOUSE_MOVE; }, kWait)) << t.mouse_mode();
    t.wait_quiet(Millis(300), kWait);
    const std::string events_before = t.row_text(probe::kEventRow);

    t.send_char('c');
    ASSERT_TRUE(t.wait_until([&] { return !t.alternate_screen(); }, kWait)) << "the terminal was not handed back";
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.mouse_mode(), VTERM_PROP_MOUSE_NONE);

    // Echoed by the terminal driver before Enter: cooked modes, as a shell
    // leaves them (the probe's raw, no-echo modes would show nothing).
    t.send_text("hello");
    ASSERT_TRUE(t.wait_until([&] { return has(t, "hello"); }, kWait)) << t.screen_text();
    EXPECT_TRUE(!t.alternate_screen());
    t.send_key(VTERM_KEY_ENTER);

    ASSERT_TRUE(t.wait_until([&] { return t.alternate_screen() && has(t, "Set0"); }, kWait))
        << "the probe's screen did not come back:\n" << t.screen_text();
    EXPECT_TRUE(t.wait_until([&] { return t.mouse_mode() == VTERM_PROP_MOUSE_MOVE; }, kWait)) << t.mouse_mode();
    t.wait_quiet(Millis(300), kWait);
    EXPECT_FALSE(has(t, "hello")) << t.screen_text();
    EXPECT_EQ(t.row_text(probe::kEventRow), events_before) << "the child's input reached the probe";

    // And the probe still reads keys.
    t.send_char('z');
    EXPECT_TRUE(t.wait_until([&] { return t.row_text(probe::kEventRow) != events_before; }, kWait));
    t.send_char('q');
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 0);
    EXPECT_FALSE(t.alternate_screen());
}

}  // namespace

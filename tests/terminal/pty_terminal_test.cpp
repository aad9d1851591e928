// The harness itself, against ordinary programs (sh, printf, od, cat, sleep):
// that what a program prints lands on the emulated screen with its colours,
// that keys and mouse reports reach the program as an xterm sends them, and
// that the child's environment, size, exit and death are what the tests
// around it rely on. screen_probe_test.cpp runs our own program.
#include <signal.h>

#include <cerrno>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/pty_terminal.h"

namespace {

using termtest::command_line;
using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;
using termtest::TermColour;

constexpr Millis kWait{5000};  // bounds each wait; nothing here is timed

LaunchOptions shell(const std::string& script) {
    LaunchOptions o;
    o.argv = {"/bin/sh", "-c", script};
    return o;
}

TEST(PtyTerminal, ShowsPrintedTextWithItsAttributesAndTerminalModes) {
    // Alternate screen on, cursor hidden, then "A" bold yellow on blue, "B"
    // blinking reverse, "░" in 256-colour index 196, cursor left at row 3
    // column 7 (1-based 4;8).
    PtyTerminal term(shell("printf '\\033[?1049h\\033[?25l\\033[1;33;44mA\\033[0;5;7mB\\033[0;38;5;196m\\342\\226\\221"
                           "\\033[0m\\033[4;8H'; sleep 30"));
    ASSERT_TRUE(term.wait_until([&] { return term.cursor().row == 3 && term.cell(0, 2).text == "░"; }, kWait))
        << term.screen_text();
    EXPECT_TRUE(term.alternate_screen());
    EXPECT_FALSE(term.cursor().visible);
    EXPECT_EQ(term.cursor().column, 7);

    const auto a = term.cell(0, 0);
    EXPECT_EQ(a.text, "A");
    EXPECT_TRUE(a.bold);
    EXPECT_EQ(a.foreground.kind, TermColour::Kind::Indexed);
    EXPECT_EQ(term.standard_colour_index(a.foreground), 3);
    EXPECT_EQ(term.standard_colour_index(a.background), 4);

    const auto b = term.cell(0, 1);
    EXPECT_TRUE(b.blink);
    EXPECT_TRUE(b.reverse);
    EXPECT_FALSE(b.bold);
    EXPECT_EQ(b.foreground.kind, TermColour::Kind::Default);
    EXPECT_EQ(term.standard_colour_index(b.foreground), -1);

    const auto shade = term.cell(0, 2);
    EXPECT_EQ(shade.foreground.index, 196);
    EXPECT_EQ(term.standard_colour_index(shade.foreground), -1);
    EXPECT_EQ(term.cell(0, 3).text, " ");  // never written
    EXPECT_EQ(term.row_text(0), "AB░");
}

TEST(PtyTerminal, ChildGetsSizeEnvironmentAndDirectory) {
    LaunchOptions o = shell("stty size; echo \"$TERM/$PROBE_VALUE/${LINES:-none}\"; pwd; sleep 30");
    o.rows = 30;
    o.columns = 100;
    o.environment = {{"PROBE_VALUE", "x y"}};
    o.working_directory = "/tmp";
    PtyTerminal term(o);
    ASSERT_TRUE(term.wait_until([&] { return term.row_text(2) == "/tmp"; }, kWait)) << term.screen_text();
    EXPECT_EQ(term.row_text(0), "30 100");
    EXPECT_EQ(term.row_text(1), "xterm-256color/x y/none");
    EXPECT_EQ(term.rows(), 30);
    EXPECT_EQ(term.columns(), 100);
}

// What an xterm sends for each key (its terminfo entry for xterm-256color
// says the same: kf1 \EOP, kcbt \E[Z, kLFT5 \E[1;5D, kdch1 \E[3~ ...); the
// program under test puts the keypad in application mode first, as
// ncurses does, so unmodified arrows and Home come as SS3.
struct EncodedKey {
    const char* name;
    VTermKey key;         // VTERM_KEY_NONE: a character instead
    std::uint32_t ch;
    VTermModifier mod;
    const char* hex;      // as od -tx1 prints it
};
constexpr EncodedKey kEncodedKeys[] = {
    {"F1", termtest::function_key(1), 0, VTERM_MOD_NONE, " 1b 4f 50"},
    {"F10", termtest::function_key(10), 0, VTERM_MOD_NONE, " 1b 5b 32 31 7e"},
    {"Shift-Tab", VTERM_KEY_TAB, 0, VTERM_MOD_SHIFT, " 1b 5b 5a"},
    {"Ctrl-Left", VTERM_KEY_LEFT, 0, VTERM_MOD_CTRL, " 1b 5b 31 3b 35 44"},
    {"Up (application mode)", VTERM_KEY_UP, 0, VTERM_MOD_NONE, " 1b 4f 41"},
    {"Home (application mode)", VTERM_KEY_HOME, 0, VTERM_MOD_NONE, " 1b 4f 48"},
    {"Del", VTERM_KEY_DEL, 0, VTERM_MOD_NONE, " 1b 5b 33 7e"},
    {"Backspace", VTERM_KEY_BACKSPACE, 0, VTERM_MOD_NONE, " 7f"},
    {"Esc", VTERM_KEY_ESCAPE, 0, VTERM_MOD_NONE, " 1b"},
    {"Ctrl-C", VTERM_KEY_NONE, 'c', VTERM_MOD_CTRL, " 03"},
    {"a", VTERM_KEY_NONE, 'a', VTERM_MOD_NONE, " 61"},
};
static_assert(std::size(kEncodedKeys) == 11);

TEST(PtyTerminal, KeysAndMouseReachTheProgramAsAnXtermSendsThem) {
    std::string expected;
    for (const auto& k : kEncodedKeys) expected += k.hex;
    // A left click at row 2, column 4 in SGR mouse mode: ESC [ < 0 ; 5 ; 3 M,
    // and its release with a final 'm'.
    const std::string click = " 1b 5b 3c 30 3b 35 3b 33 4d 1b 5b 3c 30 3b 35 3b 33 6d";
    expected += click;
    const std::size_t total = expected.size() / 3;

    // Wide enough for od's one line; in raw mode a line feed does not return
    // the carriage, hence "\r\n".
    LaunchOptions o = shell("printf '\\033[?1h\\033=\\033[?1000h\\033[?1006h'; stty raw -echo; printf 'ready\\r\\n'; "
                            "head -c " + std::to_string(total) + " | od -An -tx1 -v -w" + std::to_string(total) +
                            "; sleep 30");
    o.columns = 200;
    PtyTerminal term(o);
    ASSERT_TRUE(term.wait_until([&] { return term.row_contains(0, "ready"); }, kWait)) << term.screen_text();
    EXPECT_EQ(term.mouse_mode(), VTERM_PROP_MOUSE_CLICK);
    for (const auto& k : kEncodedKeys) {
        if (k.key != VTERM_KEY_NONE)
            term.send_key(k.key, k.mod);
        else
            term.send_char(k.ch, k.mod);
    }
    term.mouse_move(2, 4);  // click-only tracking: the move itself is not reported
    term.mouse_button(1, true);
    term.mouse_button(1, false);
    ASSERT_TRUE(term.wait_until([&] { return term.row_text(1).size() >= expected.size(); }, kWait))
        << term.screen_text();
    EXPECT_EQ(term.row_text(1), expected);
}

TEST(PtyTerminal, EveryModeOfAMultiModeSetReachesTheEmulator) {
    // The mouse switched on the way ncurses does it, the second time with the
    // sequence cut between two writes, and off again with two modes at once.
    PtyTerminal term(shell("printf '\\033[?1006;1000h'; sleep 0.3; printf '\\033[?1006;'; sleep 0.3; printf '1003h'; "
                           "read line; printf '\\033[?1003;1006lok'; sleep 30"));
    EXPECT_TRUE(term.wait_until([&] { return term.mouse_mode() == VTERM_PROP_MOUSE_CLICK; }, kWait));
    EXPECT_TRUE(term.wait_until([&] { return term.mouse_mode() == VTERM_PROP_MOUSE_MOVE; }, kWait));
    term.send_raw("\r");
    EXPECT_TRUE(term.wait_until([&] { return term.row_text(1) == "ok"; }, kWait)) << term.screen_text();
    EXPECT_EQ(term.mouse_mode(), VTERM_PROP_MOUSE_NONE);
}

TEST(PtyTerminal, TypedUnicodeTextIsSentAsUtf8) {
    PtyTerminal term(command_line({"/bin/cat"}));
    term.send_text("h\xC3\xA9llo \xE2\x98\xBA\r");  // "héllo ☺", Enter
    ASSERT_TRUE(term.wait_until([&] { return term.row_text(1) == "héllo ☺"; }, kWait)) << term.screen_text();
    EXPECT_EQ(term.row_text(0), "héllo ☺");  // the pty's own echo
}

TEST(PtyTerminal, ReportsExitStatusAndSignal) {
    {
        PtyTerminal term(shell("printf done; exit 3"));
        const auto e = term.wait_exit(kWait);
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(e->exited);
        EXPECT_EQ(e->status, 3);
        EXPECT_EQ(term.row_text(0), "done");  // output written just before the exit is kept
        EXPECT_EQ(term.bytes_received(), 4u);
    }
    {
        PtyTerminal term(shell("kill -TERM $$"));
        const auto e = term.wait_exit(kWait);
        ASSERT_TRUE(e.has_value());
        EXPECT_FALSE(e->exited);
        EXPECT_EQ(e->signal, SIGTERM);
    }
    {
        PtyTerminal term(command_line({"/nonexistent/program"}));
        const auto e = term.wait_exit(kWait);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->status, 127);
    }
}

TEST(PtyTerminal, DestructionEndsARunningChild) {
    pid_t pid = -1;
    {
        PtyTerminal term(command_line({"sleep", "60"}));
        pid = term.pid();
        ASSERT_GT(pid, 0);
        EXPECT_FALSE(term.wait_exit(Millis(100)).has_value());
        EXPECT_EQ(::kill(pid, 0), 0);
    }
    // Killed and reaped: the pid no longer names a process of ours.
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(PtyTerminal, CountsBytesSinceAMarkAndWaitsForQuiet) {
    PtyTerminal term(shell("printf 12345; read line; printf abc; sleep 30"));
    ASSERT_TRUE(term.wait_until([&] { return term.row_text(0) == "12345"; }, kWait));
    ASSERT_TRUE(term.wait_quiet(Millis(100), kWait));
    term.mark();
    term.send_raw("x\r");  // echoed as "x\r\n" by the pty, then "abc"
    ASSERT_TRUE(term.wait_until([&] { return term.row_text(1) == "abc"; }, kWait)) << term.screen_text();
    EXPECT_TRUE(term.wait_quiet(Millis(100), kWait));
    EXPECT_EQ(term.bytes_since_mark(), 6u);
    EXPECT_EQ(term.bytes_received(), 11u);
}

}  // namespace

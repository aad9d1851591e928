// For screen readers and braille displays, which follow the terminal's
// cursor: while the menu waits for a key, the terminal's cursor rests at the
// start of the highlighted selection, hidden as it is, after the bar moves
// and after the clock's update (which draws elsewhere on the screen).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

// The cell where `text` begins on the screen, cell by cell (the frame's
// line glyphs are several bytes each in a row's text).
std::optional<std::pair<int, int>> find_text(const PtyTerminal& t, const std::string& text) {
    for (int row = 0; row < t.rows(); ++row)
        for (int column = 0; column + static_cast<int>(text.size()) <= t.columns(); ++column) {
            bool here = true;
            for (std::size_t i = 0; i < text.size() && here; ++i)
                here = t.cell(row, column + static_cast<int>(i)).text == std::string(1, text[i]);
            if (here) return std::make_pair(row, column);
        }
    return std::nullopt;
}

::testing::AssertionResult cursor_at(const PtyTerminal& t, const std::string& text) {
    const auto at = find_text(t, text);
    if (!at) return ::testing::AssertionFailure() << "\"" << text << "\" is not on the screen:\n" << t.screen_text();
    const termtest::TermCursor c = t.cursor();
    if (c.row != at->first || c.column != at->second)
        return ::testing::AssertionFailure() << "the cursor is at " << c.row << "," << c.column << ", \"" << text
                                             << "\" begins at " << at->first << "," << at->second;
    return ::testing::AssertionSuccess();
}

TEST(ReadingPoint, TheTerminalsCursorRestsOnTheBarAfterAKeyAndAfterTheClock) {
    constexpr Selection kThree[] = {
        {"Alpha", Direct, "", "true", "", false},
        {"Beta", Direct, "", "true", "", false},
        {"Gamma", Direct, "", "true", "", false},
    };
    System s(kThree);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    EXPECT_TRUE(cursor_at(t, "Alpha"));
    EXPECT_FALSE(t.cursor().visible) << "the PC's cursor is hidden at the menu, and so is the terminal's";

    t.send_key(VTERM_KEY_DOWN);
    ASSERT_TRUE(t.wait_until([&] { return static_cast<bool>(cursor_at(t, "Beta")); }, kWait)) << cursor_at(t, "Beta");

    // The clock's next second: drawn at the bottom right, and the cursor
    // back on the bar at the end of that update.
    const std::string before = t.screen_text();
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text() != before; }, kWait)) << "the clock did not tick";
    t.wait_quiet(Millis(100), kWait);
    EXPECT_TRUE(cursor_at(t, "Beta"));
    EXPECT_TRUE(return_to_dos(t, s));
}

}  // namespace

// The colour configuration's grid as a real terminal shows it: the system
// started from `dkv` in a pseudo-terminal behind libvterm (dkv_system.h),
// Insert, then C in the setup list. Each of the 128 cells must read as its
// number and stand in its own attribute's colours, as the emulator holds
// them, on a terminal with 256 colours and on one with 8, where a bright
// foreground is its base colour in bold.
//
// Grid row r (1-8) is screen row r + 1, grid column c (1-16) starts at
// column 4c + 5: the cell of attribute a is at row a / 16 + 2, column
// 4 (a % 16) + 9, "%03d " over four cells.
#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

constexpr Selection kOne[] = {{"Touch Direct", Direct, "C:\\usr\\bin", "touch", "direct.txt", false}};

// The terminal's colour numbers of the PC colours 0-7 (ANSI order: the PC
// counts blue as 1 and red as 4; brown is the terminal's yellow).
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Terminal {
    const char* term;
    bool bright_colours;  // 16 foregrounds; else 8 and bold
};
constexpr Terminal kTerminals[] = {{"xterm-256color", true}, {"xterm", false}};
void PrintTo(const Terminal& t, std::ostream* os) { *os << "TERM=" << t.term; }

// What is wrong with the cell of attribute a, or empty.
std::string cell_fault(const PtyTerminal& t, int a, bool bright_colours) {
    const int row = a / 16 + 2, column = 4 * (a % 16) + 9;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d ", a);
    const int fg = a & 0x0F, bg = a >> 4;
    const int want_fg = kAnsiOf[fg & 7] + (bright_colours && (fg & 8) ? 8 : 0);
    const bool want_bold = !bright_colours && (fg & 8);
    for (int i = 0; i < 4; ++i) {
        const termtest::TermCell cell = t.cell(row, column + i);
        const std::string at = "cell " + std::to_string(a) + " column " + std::to_string(column + i) + ": ";
        if (cell.text != std::string(1, digits[i])) return at + "reads \"" + cell.text + "\"";
        if (t.standard_colour_index(cell.foreground) != want_fg)
            return at + "foreground " + termtest::describe(cell.foreground) + ", not " + std::to_string(want_fg);
        if (t.standard_colour_index(cell.background) != kAnsiOf[bg])
            return at + "background " + termtest::describe(cell.background) + ", not " + std::to_string(kAnsiOf[bg]);
        if (cell.bold != want_bold) return at + (cell.bold ? "bold" : "not bold");
        if (cell.blink || cell.reverse) return at + "blinks or is reversed";
    }
    return "";
}

class ColourGrid : public ::testing::TestWithParam<Terminal> {};

TEST_P(ColourGrid, EveryAttributeShowsInItsOwnColours) {
    const Terminal& term = GetParam();
    System s(kOne);
    LaunchOptions o = s.dkv();
    o.environment.push_back({"TERM", term.term});
    PtyTerminal t(o);
    ASSERT_TRUE(menu_shown(t));

    t.send_key(VTERM_KEY_INS);
    ASSERT_TRUE(shows(t, "┤ Setup Menu ├"));
    settle(t);
    t.send_text("c");
    ASSERT_TRUE(t.wait_until([&] { return t.row_contains(9, "127") && screen_has(t, "Set the menu Title color"); },
                             kWait))
        << t.screen_text();
    settle(t);

    int faults = 0;
    for (int a = 0; a < 128; ++a) {
        const std::string fault = cell_fault(t, a, term.bright_colours);
        if (!fault.empty() && ++faults <= 8) ADD_FAILURE() << fault;
    }
    EXPECT_EQ(faults, 0);

    // Nothing was changed: Esc leaves without a question, back to the list
    // over the menu screen, and the system ends as usual.
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(shows(t, "┤ Setup Menu ├"));
    EXPECT_FALSE(screen_has(t, "Save Color Changes"));
    settle(t);
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(t));
    EXPECT_TRUE(return_to_dos(t, s));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ColourGrid, ::testing::ValuesIn(kTerminals),
                         [](const ::testing::TestParamInfo<Terminal>& info) {
                             return std::string(info.param.bright_colours ? "Colours256" : "Colours8");
                         });

}  // namespace

// The help screens on the scripted machine: every topic's window where the
// topic table puts it and exactly around its lines, the colour codes, what a
// help window gives back when it closes, what closes it, and the F1 hook of
// the field editor. A show_help whose script runs out is stopped inside its
// wait (ScriptExhausted), so the open window can be read. Colours are the
// slots' values before any menu is read: title 0x3E, text 0x31, highlight
// 0x1B, frame 0x3B, input 0x7B, prompt 0x3F; frame set 0.
#include "menu/screen/help_screens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/prompt_machine.h"
#include "menu/state/working_settings.h"
#include "pc/bios_keys.h"

namespace {

using prompt_test::bytes_at;
using prompt_test::capture;
using prompt_test::cells_changed;
using prompt_test::cursor_moved;
using prompt_test::Screen;
using prompt_test::text_at;
namespace keys = pc::keys;

constexpr std::uint8_t kTitle = 0x3E, kFrame = 0x3B;

// The topic table: title, top row and left column of the window, lines and
// their displayed width.
struct TopicRow {
    int topic;
    const char* title;
    int top, left;
    // Both count the inside of the window only, so its far edges are top + lines + 1 and left +
    // width + 1. Topic 4 with 3 lines of 42 cells spans rows 15 to 19 and columns 24 to 67.
    int lines, width;
};
// The numbers are written out here instead of being taken from HELP_TOPICS, so a changed help text
// or position fails until its row is changed too. Topic 14 has no row because its entry holds no
// lines.
const TopicRow kTopicTable[] = {
    {0, " Time ", 15, 36, 4, 41},
    {1, " Pause ", 17, 34, 5, 42},
    {2, " Prompt For Command ", 17, 24, 5, 35},
    {3, " Batch/Direct ", 13, 24, 9, 47},
    {4, " Password ", 15, 24, 3, 42},
    {5, " Command Line ", 10, 24, 10, 41},
    {6, " Working Directory ", 11, 24, 5, 37},
    {7, " Program Path ", 9, 24, 4, 37},
    {8, " Program Name ", 7, 24, 8, 34},
    {9, " Menu Description ", 5, 24, 4, 35},
    {10, " Create Log File ", 14, 42, 5, 33},
    {11, " Blank Screen ", 13, 42, 5, 35},
    {12, " Something Maybe Wrong ", 3, 3, 17, 73},
    {13, " System Operators Help ", 5, 5, 17, 69},
    {15, " Menu Help ", 3, 4, 15, 71},
    {16, " Mouse Help ", 10, 35, 9, 37},
    {17, " Time Execution ", 12, 21, 4, 43},
    {18, " Extended Logging ", 15, 34, 4, 42},
    {19, " Text Editor ", 15, 30, 6, 47},
    {20, " Time/Date Display ", 13, 25, 8, 52},
};
static_assert(std::size(kTopicTable) == 20, "topics 0-13 and 15-20");

// A help line as the screen shows it: every tilde and the character after it dropped.
std::string shown(const char* line) {
    std::string text;
    for (const char* p = line; *p != '\0'; ++p) {
        // "~6Y~2 x" becomes "Y x". The check on p[1] matters because a match advances p twice,
        // here and in the loop, which at the end of a line would step over the terminator.
        if (*p == '~' && p[1] != '\0') {
            ++p;
            continue;
        }
        text += *p;
    }
    return text;
}

// The path starts from __FILE__, so the fixtures are looked for beside this source file. A file
// that cannot be opened yields an empty string, which then shows up as a failed comparison and not
// as an exception.
std::string read_fixture(const std::string& name) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class HelpScreens : public prompt_test::PromptMachine {
protected:
    // Opens windows until every slot is taken and leaves them open, so the next open_window has
    // none to use. The function returns void because ASSERT_NE leaves it with a plain return.
    static void use_every_window() {
        for (int i = 0; i < kWindowSlots; ++i) ASSERT_NE(open_window(0, 2, 2, 8, nullptr, kTitle, kFrame, 0), -1);
    }
};

TEST_F(HelpScreens, EveryTopicMeasuresAsTheTableSays) {
    for (const TopicRow& row : kTopicTable) {
        const HelpTopic& topic = HELP_TOPICS[static_cast<std::size_t>(row.topic)];
        ASSERT_NE(topic.lines, nullptr) << row.topic;
        EXPECT_STREQ(topic.title, row.title) << row.topic;
        EXPECT_EQ(topic.top_row, row.top) << row.topic;
        EXPECT_EQ(topic.left_column, row.left) << row.topic;
        // No row holds -1, so an output that measure_help leaves unset cannot pass by chance.
        int count = -1, width = -1;
        measure_help(topic.lines, count, width);
        EXPECT_EQ(count, row.lines) << row.topic;
        EXPECT_EQ(width, row.width) << row.topic;
        // It is not enough that the widest line fits: the window tests compare exactly row.width
        // cells of each line with its text, so every line has to be padded to the same displayed
        // width.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(code_width(topic.lines[i]), row.width) << "topic " << row.topic << " line " << i + 1;
    }
    EXPECT_EQ(HELP_TOPICS[14].lines, nullptr);
}

// Each topic is shown twice. The first call has no script and throws while the window is still
// open, so its cells can be read; the second gets a key and returns, so the restored screen can be
// compared.
TEST_F(HelpScreens, EveryHelpWindowEnclosesExactlyItsLinesAndIsGivenBack) {
    for (const TopicRow& row : kTopicTable) {
        const std::string what = "topic " + std::to_string(row.topic);
        const int top = row.top, left = row.left;
        // Topic 0 starts at row 15, column 36 with 4 lines of 41 cells, which puts its bottom edge
        // on row 20 and its right edge in column 78.
        const int bottom = top + row.lines + 1, right = left + row.width + 1;
        boot();
        const Screen before = capture();
        // A captured cell takes two bytes, the character and then its attribute, at 80 cells a
        // row. Row 15, column 24 has its character at (15 * 80 + 24) * 2 = 2448 and its attribute
        // at 2449.
        auto before_char = [&](int r, int c) { return before.cells[static_cast<std::size_t>((r * 80 + c) * 2)]; };
        EXPECT_THROW(show_help(row.topic), pc::ScriptExhausted) << what;

        // In code page 437 these four corners join double vertical sides to single horizontal
        // edges, which agrees with the 0xBA sides and the 0xC4 bottom edge checked below.
        EXPECT_EQ(pc::screen_char(top, left), 0xD6) << what;
        EXPECT_EQ(pc::screen_char(top, right), 0xB7) << what;
        EXPECT_EQ(pc::screen_char(bottom, left), 0xD3) << what;
        EXPECT_EQ(pc::screen_char(bottom, right), 0xBD) << what;
        EXPECT_EQ(bytes_at(bottom, left + 1, row.width), std::string(static_cast<std::size_t>(row.width), '\xC4'))
            << what;
        // The title begins two cells right of the corner, so one cell of the frame's top edge
        // stays in front of it. For topic 4 that is column 26.
        EXPECT_EQ(bytes_at(top, left + 2, static_cast<int>(std::strlen(row.title))), row.title) << what;
        EXPECT_EQ(pc::screen_attribute(top, left + 2), kTitle) << what;
        // Nothing beyond the frame: the row above and the column to the right
        // keep their characters (the shadow changes attributes only).
        if (right + 1 < 80) {
            EXPECT_EQ(pc::screen_char(top, right + 1), before_char(top, right + 1)) << what;
        }
        for (int c = left; top > 0 && c <= right; ++c) {
            EXPECT_EQ(pc::screen_char(top - 1, c), before_char(top - 1, c)) << what;
        }
        const char* const* lines = HELP_TOPICS[static_cast<std::size_t>(row.topic)].lines;
        for (int i = 0; i < row.lines; ++i) {
            EXPECT_EQ(pc::screen_char(top + 1 + i, left), 0xBA) << what << " line " << i + 1;
            EXPECT_EQ(pc::screen_char(top + 1 + i, right), 0xBA) << what << " line " << i + 1;
            EXPECT_EQ(bytes_at(top + 1 + i, left + 1, row.width), shown(lines[i])) << what << " line " << i + 1;
        }

        // The throwing call left its window open, so the closing run needs a fresh machine.
        // Comparing it with the capture from the first boot relies on both boots giving the same
        // screen and cursor.
        boot();
        script().type("k");
        show_help(row.topic);
        EXPECT_EQ(cells_changed(before), "") << what << ": the screen is given back";
        EXPECT_EQ(cursor_moved(before), "") << what << ": the cursor is back";
    }
}

// The fixtures show a whole window: its characters as UTF-8, and beside them
// the colour of every cell named by the help code that gives it (4 for the
// frame and 1 for the title, as ~4 and ~1 would).
TEST_F(HelpScreens, WholeWindowsShowAsTheFixturesSay) {
    struct Case {
        int topic;
        int top, left, bottom, right;
    };
    // These corners follow from the topic table and must move with it: topic 12 has 17 lines of 73
    // cells from row 3, column 3, so it ends at row 3 + 17 + 1 = 21 and column 3 + 73 + 1 = 77.
    const Case cases[] = {{12, 3, 3, 21, 77}, {13, 5, 5, 23, 75}, {15, 3, 4, 19, 76}};
    // Order matters, since code_of returns the first match: '6' and 'W' are both 0x3F, so such a
    // cell is always written as '6' and the colour fixtures must use '6' for it.
    const std::pair<char, std::uint8_t> kCodeColours[] = {{'1', 0x3E}, {'2', 0x31}, {'3', 0x1B}, {'4', 0x3B},
                                                          {'5', 0x7B}, {'6', 0x3F}, {'N', 0x37}, {'W', 0x3F}};
    auto code_of = [&](std::uint8_t attribute) {
        for (const auto& [code, colour] : kCodeColours)
            if (colour == attribute) return code;
        // A colour that no code gives still takes one character, so the rows keep their length and
        // the mismatch appears at the cell concerned.
        return '?';
    };
    for (const auto& c : cases) {
        boot();
        EXPECT_THROW(show_help(c.topic), pc::ScriptExhausted);
        std::string window, colours_shown;
        for (int r = c.top; r <= c.bottom; ++r) {
            // Every row ends in a newline, the last one included, and blanks at the right are
            // kept. A fixture edited by a tool that trims either will no longer match.
            window += text_at(r, c.left, c.right - c.left + 1) + "\n";
            for (int col = c.left; col <= c.right; ++col) colours_shown += code_of(pc::screen_attribute(r, col));
            colours_shown += "\n";
        }
        const std::string name = "help_topic_" + std::to_string(c.topic);
        EXPECT_EQ(window, read_fixture(name + ".txt")) << "topic " << c.topic;
        EXPECT_EQ(colours_shown, read_fixture(name + "_colours.txt")) << "topic " << c.topic;
    }
}

TEST_F(HelpScreens, ColourCodesChooseTheColourOfWhatFollows) {
    struct Case {
        const char* name;
        const char* line;
        ColourSlots slots;
        std::vector<std::pair<char, std::uint8_t>> cells;
    };
    // In the blinking case the top bit is cleared: text 0x9E shows as 0x1E and prompt 0xF0 as
    // 0x70. ~N then keeps background 1 of the text colour and sets foreground 7, giving 0x17.
    const Case cases[] = {
        {"a code and a blank", "~6Y~2 x", {}, {{'Y', 0x3F}, {' ', 0x31}, {'x', 0x31}}},
        {"every slot code",
         "a~1b~3c~4d~5e~6f~2g",
         {},
         {{'a', 0x31}, {'b', 0x3E}, {'c', 0x1B}, {'d', 0x3B}, {'e', 0x7B}, {'f', 0x3F}, {'g', 0x31}}},
        {"grey and white on the text background", "~Ng~Ww", {}, {{'g', 0x37}, {'w', 0x3F}}},
        {"other codes leave the colour", "~6a~Zb~?c~nd", {}, {{'a', 0x3F}, {'b', 0x3F}, {'c', 0x3F}, {'d', 0x3F}}},
        {"help text never blinks",
         "a~6b~Nc",
         {.text_colour = 0x9E, .prompt_colour = 0xF0},
         {{'a', 0x1E}, {'b', 0x70}, {'c', 0x17}}},
        {"the character after a code is written, even a tilde", "~6~x", {}, {{'~', 0x3F}, {'x', 0x3F}}},
        {"a tilde at the end writes nothing", "ab~", {}, {{'a', 0x31}, {'b', 0x31}}},
        {"a code at the end writes nothing", "ab~6", {}, {{'a', 0x31}, {'b', 0x31}}},
        {"an empty line", "", {}, {}},
    };
    for (const auto& c : cases) {
        boot();
        // Each case assigns the whole set of slots, so the unusual colours of one case cannot
        // reach the next; {} stands for the default slots.
        colours = c.slots;
        const Screen before = capture();
        move_cursor(4, 10);
        print_coded_line(c.line);
        const int n = static_cast<int>(c.cells.size());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(pc::screen_char(4, 10 + i), static_cast<std::uint8_t>(c.cells[static_cast<std::size_t>(i)].first))
                << c.name << " cell " << i;
            EXPECT_EQ(pc::screen_attribute(4, 10 + i), c.cells[static_cast<std::size_t>(i)].second)
                << c.name << " cell " << i;
        }
        // This is the cell just after the expected text. With three cells written from column 10
        // of row 4 it is (320 + 10 + 3) * 2 = 666, and both of its bytes must be as they were
        // before printing.
        const std::size_t next = static_cast<std::size_t>((4 * 80 + 10 + n) * 2);
        EXPECT_EQ(pc::screen_char(4, 10 + n), before.cells[next]) << c.name << ": nothing more written";
        EXPECT_EQ(pc::screen_attribute(4, 10 + n), before.cells[next + 1]) << c.name;
        EXPECT_EQ(pc::shown_cursor().column, 10 + n) << c.name;
        // Measuring and printing have to treat the codes alike, or a line would not fill the width
        // measured for it: "~6~x" counts as 2 and "ab~" also as 2.
        EXPECT_EQ(code_width(c.line), n) << c.name << ": measured as written";
    }
}

TEST_F(HelpScreens, TheCursorIsBackWhereItWas) {
    // Inside topic 4's window, where the lines are written over it.
    move_cursor(16, 30);
    cursor_on();
    script().key(keys::kEnter);
    show_help(4);
    int row = -1, column = -1;
    // The position is held by the BIOS and by the display, and both are checked because restoring
    // one does not show that the other was restored.
    read_bios_cursor(row, column);
    EXPECT_EQ(row, 16);
    EXPECT_EQ(column, 30);
    EXPECT_EQ(pc::shown_cursor().row, 16);
    EXPECT_EQ(pc::shown_cursor().column, 30);
}

TEST_F(HelpScreens, AnyKeyOrButtonClosesAHelpWindowButMotionDoesNot) {
    struct Case {
        const char* name;
        std::function<void()> steps;
    };
    const Case cases[] = {
        {"a key typed ahead closes it at once", [] { type_ahead_now("a"); }},
        {"Esc", [] { script().key(keys::kEsc); }},
        {"an extended key", [] { script().key(keys::kF5); }},
        {"left button", [] { script().mouse_click(0); }},
        {"right button", [] { script().mouse_click(1); }},
        {"motion, then a button",
         [] {
             // If motion closed the window, show_help would return with steps still unplayed, and
             // the script_finished() check below would fail.
             for (int i = 0; i < 12; ++i) script().mouse_move(0, 1);
             script().mouse_click(1);
         }},
    };
    for (const auto& c : cases) {
        boot();
        enable_mouse();
        const Screen before = capture();
        c.steps();
        show_help(15);
        EXPECT_TRUE(script().script_finished()) << c.name << ": every step was needed";
        // The key that closes the window must be used up by it, or the next reader would receive
        // it as its own input.
        EXPECT_EQ(key_waiting(), 0) << c.name;
        EXPECT_EQ(cells_changed(before), "") << c.name;
        EXPECT_EQ(cursor_moved(before), "") << c.name;
    }
}

TEST_F(HelpScreens, ANumberWithoutATopicShowsNothingAndDoesNotWait) {
    const Screen before = capture();
    // 14 is the gap inside the table, while -1, 21 and 1000 lie outside it and must be turned away
    // before they are used as an index.
    for (const int topic : {14, -1, 21, 1000}) {
        show_help(topic);  // nothing scripted: a wait would run out of script
        EXPECT_EQ(cells_changed(before), "") << topic;
        EXPECT_EQ(cursor_moved(before), "") << topic;
    }
}

TEST_F(HelpScreens, WithoutAWindowTheLinesAreWrittenAnywayAndStay) {
    use_every_window();
    // Captured after the slots are filled, so the frame positions are compared with the screen as
    // those open windows left it.
    const Screen before = capture();
    script().type("k");
    show_help(4);
    EXPECT_TRUE(script().script_finished()) << "the wait happened";
    const char* const* lines = HELP_TOPICS[4].lines;
    // Text starts one row and one column inside the position of the window that could not be
    // opened: 15 + 1 and 24 + 1, for 3 lines of 42 cells.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bytes_at(16 + i, 25, 42), shown(lines[i])) << "line " << i + 1;
    EXPECT_EQ(pc::screen_char(15, 24), before.cells[(15 * 80 + 24) * 2]) << "no frame";
    EXPECT_EQ(pc::screen_char(16, 24), before.cells[(16 * 80 + 24) * 2]) << "no frame";
}

TEST_F(HelpScreens, F1InAFieldOpensTheFormsTopicInHelpContextsOneAndTwo) {
    struct Case {
        std::int16_t context;
        bool shows_help;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {4, false}};
    for (const auto& c : cases) {
        const std::string what = "help_context " + std::to_string(c.context);
        // F1 alone: a help window would still be waiting when the script runs out.
        boot();
        const Screen before = capture();
        help_context = c.context;
        help_topic = 4;
        script().key(keys::kF1);
        if (c.shows_help) {
            EXPECT_THROW(field_key(), pc::ScriptExhausted) << what;
            EXPECT_EQ(bytes_at(15, 26, 10), " Password ") << what;
            EXPECT_EQ(pc::screen_char(15, 24), 0xD6) << what;
        } else {
            // Extended keys come back negated, and F1 has code 0x3B, which is 59. The caller gets
            // this value whether or not help was shown.
            EXPECT_EQ(field_key(), -59) << what;
            EXPECT_EQ(cells_changed(before), "") << what;
            EXPECT_EQ(cursor_moved(before), "") << what;
        }

        // F1 and a key: the help window takes the key, the field gets F1.
        boot();
        help_context = c.context;
        help_topic = 4;
        // Hidden beforehand so that the last check proves field_key itself turns the cursor on
        // again.
        cursor_off();
        script().key(keys::kF1).type("k");
        EXPECT_EQ(field_key(), -59) << what;
        // Where help opens, its wait takes the "k" and the script is finished. In contexts 0 and 4
        // field_key returns after F1 and the "k" remains unplayed.
        EXPECT_EQ(script().script_finished(), c.shows_help) << what;
        EXPECT_EQ(cells_changed(before), "") << what;
        EXPECT_EQ(cursor_moved(before), "") << what;
        EXPECT_TRUE(pc::shown_cursor().visible) << what;
    }
}

}  // namespace

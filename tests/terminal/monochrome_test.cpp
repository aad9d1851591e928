// Terminals without colours, and NO_COLOR on one with them, in a real
// terminal emulator: whatever colours a screen uses, it is drawn by
// brightness (reverse video where the background is brighter than the
// foreground, bold for a bright foreground, blink for blink), and no cell
// carries a colour. screen_probe's test card shows each rule; the system
// started from `dkv` (dkv_system.h) shows that the menu's bar, drawn from
// the menu file's colours, stands out and moves with Down, from a file with
// a colour display's colours and from one with a monochrome display's.
//
// The expected looks are worked out from the PC's colours: their
// brightness is the CGA's (luma, 0-255): black 0, blue 19, cyan 119, red
// 51, brown 101, light grey 170, and the bright colours above 100 but for
// dark grey (85).
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"
#include "tests/terminal/screen_probe_layout.h"

namespace {

using namespace dkvtest;
using termtest::TermCell;
using termtest::TermColour;

// A terminal without colours, as a user has one.
struct Colourless {
    const char* name;
    const char* term;
    const char* no_color;  // the NO_COLOR value, empty for none
    bool blinks;           // the terminfo entry has blink
};
constexpr Colourless kColourless[] = {
    {"XtermMono", "xterm-mono", "", false},
    {"Vt100", "vt100", "", true},
    {"NoColorOnXterm256", "xterm-256color", "1", true},
};
void PrintTo(const Colourless& c, std::ostream* os) { *os << "TERM=" << c.term << " NO_COLOR=" << c.no_color; }

void use_terminal(LaunchOptions& o, const Colourless& c) {
    o.environment.push_back({"TERM", c.term});
    o.environment.push_back({"NO_COLOR", c.no_color});
}

// Where a cell has a colour, or empty when none has.
std::string first_coloured_cell(const PtyTerminal& t) {
    for (int row = 0; row < t.rows(); ++row) {
        for (int column = 0; column < t.columns(); ++column) {
            const TermCell c = t.cell(row, column);
            if (c.foreground.kind != TermColour::Kind::Default || c.background.kind != TermColour::Kind::Default)
                return "row " + std::to_string(row) + " column " + std::to_string(column) + ": fg " +
                       termtest::describe(c.foreground) + ", bg " + termtest::describe(c.background);
        }
    }
    return "";
}

struct Look {
    bool reverse, bold, blink;
};

std::string look_fault(const TermCell& c, const Look& want) {
    std::string fault;
    if (c.reverse != want.reverse) fault += c.reverse ? " reversed" : " not reversed";
    if (c.bold != want.bold) fault += c.bold ? " bold" : " not bold";
    if (c.blink != want.blink) fault += c.blink ? " blinking" : " not blinking";
    if (c.underline != 0) fault += " underlined";
    return fault;
}

// ---------------------------------------------------------------- the probe

struct ProbeCells {
    const char* what;
    int row, column, count;
    Look look;
};
constexpr ProbeCells kProbeCells[] = {
    // The attribute samples (probe::kSamples), left to right.
    {"0x1E yellow on blue", probe::kSampleRow, 2, 4, {false, true, false}},
    {"0x9E blinking yellow on blue", probe::kSampleRow, 8, 4, {false, true, true}},
    {"0x4F white on red", probe::kSampleRow, 14, 4, {false, true, false}},
    {"0x30 black on cyan", probe::kSampleRow, 20, 4, {true, false, false}},
    {"0x6C light red on brown", probe::kSampleRow, 26, 4, {false, true, false}},
    {"0x8A blinking light green on black", probe::kSampleRow, 32, 4, {false, true, true}},
    // Window parts: frame 0x1F, title 0x1E, interior 0x31 (blue on cyan).
    {"frame 0x1F", 1, 2, 1, {false, true, false}},
    {"title 0x1E", 1, 4, 4, {false, true, false}},
    {"window interior 0x31", 2, 3, 17, {true, false, false}},
    // The list: items 0x31 are reversed, and so the bar 0x1B (light cyan on
    // blue) over the first item stands out by not being.
    {"bar 0x1B", probe::kListTop, probe::kListColumn, probe::kListWidth, {false, true, false}},
    {"list item 0x31", probe::kListTop + 1, probe::kListColumn, probe::kListWidth, {true, false, false}},
    // Plain text 0x07.
    {"echo row 0x07", probe::kEventRow, 0, 5, {false, false, false}},
};
static_assert(std::size(kProbeCells) == 12);

class ColourlessProbe : public ::testing::TestWithParam<Colourless> {};

TEST_P(ColourlessProbe, AttributesShowByBrightnessAndNoCellHasAColour) {
    LaunchOptions o;
    o.argv = {SCREEN_PROBE_PATH};
    use_terminal(o, GetParam());
    PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return t.row_text(probe::kEventRow) == "event 0: kind=-1 code=0x00"; }, kWait))
        << t.screen_text();
    t.wait_quiet(Millis(100), kWait);

    for (const ProbeCells& c : kProbeCells) {
        const Look want{c.look.reverse, c.look.bold, c.look.blink && GetParam().blinks};
        for (int column = c.column; column < c.column + c.count; ++column) {
            const std::string fault = look_fault(t.cell(c.row, column), want);
            EXPECT_TRUE(fault.empty()) << c.what << " at column " << column << ":" << fault;
        }
    }
    EXPECT_EQ(first_coloured_cell(t), "");
    EXPECT_EQ(t.cell(probe::kSampleRow, 20).text, "X");

    t.send_char('q');
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ColourlessProbe, ::testing::ValuesIn(kColourless),
                         [](const ::testing::TestParamInfo<Colourless>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the menu

constexpr Selection kTwo[] = {
    {"First Choice", Direct, "C:\\usr\\bin", "true", "", false},
    {"Second Choice", Direct, "C:\\usr\\bin", "true", "", false},
};

// A menu record's colour bytes from the shadow flag on, as a new file has
// them for each display (title, text, highlight, frame, input, prompt,
// background, border after the shadow flag and fill character).
// Either way the bar is dark on light, so reversed, and the text light on
// dark: the shortcut letters (the highlight or text with the intensity bit)
// are bold besides, so only reverse video tells the bar.
struct MenuColours {
    const char* name;
    std::uint8_t bytes[10];
};
constexpr MenuColours kMenuColours[] = {
    // Bar 0x71 blue on light grey; text 0x17 light grey on blue.
    {"ColourFile", {0xC5, 0xC5, 0x1E, 0x17, 0x71, 0x14, 0x71, 0x1F, 0x19, 0}},
    // Bar 0x78 dark grey on light grey; text 0x02 green on black.
    {"MonochromeFile", {0xC5, 0xC5, 0x0A, 0x02, 0x78, 0x02, 0x70, 0x0A, 0x02, 0}},
};

void set_menu_colours(const fs::path& file, const MenuColours& colours) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(sizeof(MenuFileHeader) + offsetof(MenuRecord, shadow_flag)));
    f.write(reinterpret_cast<const char*>(colours.bytes), sizeof colours.bytes);
}

// The cells of a selection's description as the menu shows it.
struct Shown {
    int row = -1, column = -1;
};
Shown find_text(const PtyTerminal& t, const std::string& text) {
    const int width = static_cast<int>(text.size());
    for (int row = 0; row < t.rows(); ++row) {
        if (!t.row_contains(row, text)) continue;
        // Cell by cell: glyphs before it on the row may be several bytes long.
        for (int column = 0; column + width <= t.columns(); ++column) {
            int i = 0;
            while (i < width && t.cell(row, column + i).text == std::string(1, text[static_cast<std::size_t>(i)])) ++i;
            if (i == width) return {row, column};
        }
    }
    return {};
}

// Every cell of the text is reversed (or every one is not), or what is wrong.
std::string reverse_fault(const PtyTerminal& t, const std::string& text, bool reverse) {
    const Shown at = find_text(t, text);
    if (at.row < 0) return "\"" + text + "\" is not on the screen";
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        const TermCell c = t.cell(at.row, at.column + i);
        if (c.reverse != reverse)
            return "\"" + text + "\" column " + std::to_string(at.column + i) + (c.reverse ? " reversed" : " not reversed");
        if (c.blink || c.underline != 0) return "\"" + text + "\" column " + std::to_string(at.column + i) + " blinks or is underlined";
    }
    return "";
}

// The bar is on `on` and not on `off`.
std::string bar_fault(const PtyTerminal& t, const std::string& on, const std::string& off) {
    std::string fault = reverse_fault(t, on, true);
    if (fault.empty()) fault = reverse_fault(t, off, false);
    return fault;
}

struct BarCase {
    Colourless terminal;
    MenuColours colours;
};
void PrintTo(const BarCase& c, std::ostream* os) { PrintTo(c.terminal, os); *os << " " << c.colours.name; }

class ColourlessMenu : public ::testing::TestWithParam<BarCase> {};

TEST_P(ColourlessMenu, TheBarStandsOutAndMovesWithDown) {
    const BarCase& c = GetParam();
    System s(kTwo);
    set_menu_colours(s.menu_dir / "DORMEK.DAT", c.colours);
    LaunchOptions o = s.dkv();
    use_terminal(o, c.terminal);
    PtyTerminal t(o);
    // vt100 has no alternate screen, so the menu is known by its title alone.
    ASSERT_TRUE(shows(t, kTitle));
    ASSERT_TRUE(shows(t, "Second Choice"));
    settle(t);

    EXPECT_EQ(bar_fault(t, "First Choice", "Second Choice"), "") << t.screen_text();
    EXPECT_EQ(first_coloured_cell(t), "");

    t.send_key(VTERM_KEY_DOWN);
    EXPECT_TRUE(t.wait_until([&] { return bar_fault(t, "Second Choice", "First Choice").empty(); }, kWait))
        << bar_fault(t, "Second Choice", "First Choice") << "\n" << t.screen_text();
    settle(t);
    EXPECT_EQ(first_coloured_cell(t), "");
    EXPECT_TRUE(return_to_dos(t, s));
}

std::vector<BarCase> bar_cases() {
    std::vector<BarCase> cases;
    for (const Colourless& terminal : kColourless)
        for (const MenuColours& colours : kMenuColours) cases.push_back({terminal, colours});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(TerminalsAndFiles, ColourlessMenu, ::testing::ValuesIn(bar_cases()),
                         [](const ::testing::TestParamInfo<BarCase>& info) {
                             return std::string(info.param.terminal.name) + info.param.colours.name;
                         });

}  // namespace

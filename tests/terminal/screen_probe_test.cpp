// screen_probe in a real terminal emulator: what only a real terminal and a
// real process show. The video toolkit's cells must reach the screen as the
// right Unicode glyphs and colours, keys typed as an xterm sends them must
// arrive through get_key as the right BIOS events, the mouse must imitate
// keys, and the program must end with its status and give the terminal back.
// The probe's layout is in screen_probe_layout.h; what the cells must look
// like is written out here, from code page 437 and the PC's colour order.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_terminal.h"
#include "tests/terminal/screen_probe_layout.h"

namespace {

using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;
using termtest::TermCell;

// Bounds each wait for the probe to react; generous so that a loaded
// machine does not fail a test. Nothing is timed.
constexpr Millis kWait{5000};

LaunchOptions probe_options(std::vector<std::string> extra = {}) {
    LaunchOptions o;
    o.argv = {SCREEN_PROBE_PATH};
    for (auto& arg : extra) o.argv.push_back(std::move(arg));
    return o;
}

std::string event_text(unsigned n, int kind, unsigned code) {
    char text[80];
    std::snprintf(text, sizeof text, probe::kEventFormat, n, kind, code);
    return text;
}

std::string mouse_text(unsigned up, unsigned down, unsigned left, unsigned right) {
    char text[80];
    std::snprintf(text, sizeof text, probe::kMouseFormat, up, down, left, right);
    return text;
}

// The number of the last event the probe shows, or -1 when the row does not
// read as an event.
int shown_event_number(const PtyTerminal& term) {
    unsigned n = 0;
    if (std::sscanf(term.row_text(probe::kEventRow).c_str(), "event %u:", &n) != 1) return -1;
    return static_cast<int>(n);
}

// Starts the probe and waits for its test card with the echo rows drawn.
struct RunningProbe {
    PtyTerminal term;
    explicit RunningProbe(std::vector<std::string> extra = {}) : term(probe_options(std::move(extra))) {}
    ::testing::AssertionResult ready() {
        const bool ok = term.wait_until(
            [&] {
                return term.row_text(probe::kEventRow) == event_text(0, -1, 0) &&
                       term.row_text(probe::kMouseRow) == mouse_text(0, 0, 0, 0);
            },
            Millis(10000));
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the probe did not draw its screen:\n" << term.screen_text();
    }
};

// ---------------------------------------------------------------- glyphs

// Each frame set as the terminal must show it (code page 437 bytes of the
// frame set, as Unicode): corners top-left, top-right, bottom-left,
// bottom-right, then vertical, horizontal, left and right title bracket.
struct FrameGlyphs {
    int set;
    const char* glyph[8];
};
constexpr FrameGlyphs kFrameGlyphs[] = {
    {0, {"╓", "╖", "╙", "╜", "║", "─", "┤", "├"}},
    {1, {"╒", "╕", "╘", "╛", "│", "═", "╡", "╞"}},
    {2, {"╔", "╗", "╚", "╝", "║", "═", "╣", "╠"}},
    {3, {"┌", "┐", "└", "┘", "│", "─", "┤", "├"}},
    {4, {"░", "░", "░", "░", "░", "░", "░", "░"}},
};
static_assert(std::size(kFrameGlyphs) == probe::kFrames.size());

TEST(ScreenProbe, FramesOfEachSetShowAsBoxDrawingCharacters) {
    RunningProbe p;
    ASSERT_TRUE(p.ready());
    const PtyTerminal& t = p.term;
    for (std::size_t i = 0; i < probe::kFrames.size(); ++i) {
        const auto& f = probe::kFrames[i];
        const auto& g = kFrameGlyphs[i];
        ASSERT_EQ(f.set, g.set);
        SCOPED_TRACE("frame set " + std::to_string(f.set));
        EXPECT_EQ(t.cell(f.top, f.left).text, g.glyph[0]);
        EXPECT_EQ(t.cell(f.top, f.right).text, g.glyph[1]);
        EXPECT_EQ(t.cell(f.bottom, f.left).text, g.glyph[2]);
        EXPECT_EQ(t.cell(f.bottom, f.right).text, g.glyph[3]);
        for (int row = f.top + 1; row < f.bottom; ++row) {
            EXPECT_EQ(t.cell(row, f.left).text, g.glyph[4]) << "row " << row;
            EXPECT_EQ(t.cell(row, f.right).text, g.glyph[4]) << "row " << row;
        }
        for (int col = f.left + 1; col < f.right; ++col)
            EXPECT_EQ(t.cell(f.bottom, col).text, g.glyph[5]) << "bottom, column " << col;

        // Top row: [bracket title bracket] then horizontals, or horizontals only.
        const std::string title = f.title;
        int col = f.left + 1;
        if (!title.empty()) {
            EXPECT_EQ(t.cell(f.top, col).text, g.glyph[6]);
            for (char c : title) EXPECT_EQ(t.cell(f.top, ++col).text, std::string(1, c));
            EXPECT_EQ(t.cell(f.top, ++col).text, g.glyph[7]);
            ++col;
        }
        for (; col < f.right; ++col) EXPECT_EQ(t.cell(f.top, col).text, g.glyph[5]) << "top, column " << col;
    }
}

TEST(ScreenProbe, ShadesAndCodePage437GraphicsShowAsTheirUnicodeCharacters) {
    RunningProbe p;
    ASSERT_TRUE(p.ready());
    // B0 B1 B2 DB
    constexpr const char* kShadeGlyphs[] = {"░", "▒", "▓", "█"};
    static_assert(std::size(kShadeGlyphs) == probe::kShades.size());
    for (std::size_t i = 0; i < probe::kShades.size(); ++i)
        EXPECT_EQ(p.term.cell(probe::kShadeRow, probe::kShadeColumn + static_cast<int>(i)).text, kShadeGlyphs[i])
            << "shade " << i;

    // 01 03 0D 10 1E E1 F8 FB 9B AE C9 CE: control codes show their PC glyphs.
    constexpr const char* kGlyphs[] = {"☺", "♥", "♪", "►", "▲", "ß", "°", "√", "¢", "«", "╔", "╬"};
    static_assert(std::size(kGlyphs) == probe::kGlyphs.size());
    for (std::size_t i = 0; i < probe::kGlyphs.size(); ++i)
        EXPECT_EQ(p.term.cell(probe::kGlyphRow, probe::kGlyphColumn + static_cast<int>(i)).text, kGlyphs[i])
            << "byte " << std::hex << int(probe::kGlyphs[i]);
}

// ---------------------------------------------------------------- colours

// Terminal colour numbers (ANSI order). A PC foreground 8-15 is the bright
// form of 0-7: a terminal shows it as colour 8-15 or as bold 0-7; a PC
// background is 0-7 only, bit 7 being blink.
enum Ansi { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite };

struct ColouredCells {
    const char* what;
    int attribute;
    int row, column, count;
    int foreground;  // Ansi
    bool bright;
    int background;  // Ansi
    bool blink;
};
constexpr ColouredCells kColouredCells[] = {
    // The attribute samples, left to right (probe::kSamples).
    {"0x1E yellow on blue", 0x1E, probe::kSampleRow, 2, 4, kYellow, true, kBlue, false},
    {"0x9E blinking yellow on blue", 0x9E, probe::kSampleRow, 8, 4, kYellow, true, kBlue, true},
    {"0x4F white on red", 0x4F, probe::kSampleRow, 14, 4, kWhite, true, kRed, false},
    {"0x30 black on cyan", 0x30, probe::kSampleRow, 20, 4, kBlack, false, kCyan, false},
    {"0x6C light red on brown", 0x6C, probe::kSampleRow, 26, 4, kRed, true, kYellow, false},
    {"0x8A blinking light green on black", 0x8A, probe::kSampleRow, 32, 4, kGreen, true, kBlack, true},
    // Window parts: frame 0x1F, title 0x1E, interior in the text colour 0x31.
    {"frame 0x1F", 0x1F, 1, 2, 1, kWhite, true, kBlue, false},
    {"title 0x1E", 0x1E, 1, 4, 4, kYellow, true, kBlue, false},
    {"window interior 0x31", 0x31, 2, 3, 17, kBlue, false, kCyan, false},
    // The list: bar 0x1B over the first item, the others 0x31.
    {"bar 0x1B", 0x1B, probe::kListTop, probe::kListColumn, probe::kListWidth, kCyan, true, kBlue, false},
    {"list item 0x31", 0x31, probe::kListTop + 1, probe::kListColumn, probe::kListWidth, kBlue, false, kCyan, false},
};
static_assert(std::size(kColouredCells) == 11);

TEST(ScreenProbe, DosAttributesShowAsTerminalColours) {
    // The first rows of the table must be the samples the probe draws.
    for (std::size_t i = 0; i < probe::kSamples.size(); ++i) {
        EXPECT_EQ(kColouredCells[i].column, probe::kSamples[i].column);
        EXPECT_EQ(kColouredCells[i].attribute, probe::kSamples[i].attribute);
    }

    RunningProbe p;
    ASSERT_TRUE(p.ready());
    for (const auto& c : kColouredCells) {
        for (int col = c.column; col < c.column + c.count; ++col) {
            const TermCell cell = p.term.cell(c.row, col);
            const int fg = p.term.standard_colour_index(cell.foreground);
            const int bg = p.term.standard_colour_index(cell.background);
            SCOPED_TRACE(std::string(c.what) + " at column " + std::to_string(col) + ": fg " +
                         termtest::describe(cell.foreground) + (cell.bold ? " bold" : "") + ", bg " +
                         termtest::describe(cell.background));
            if (c.bright)
                EXPECT_TRUE(fg == c.foreground + 8 || (fg == c.foreground && cell.bold));
            else
                EXPECT_TRUE(fg == c.foreground && !cell.bold);
            EXPECT_EQ(bg, c.background);
            EXPECT_EQ(cell.blink, c.blink);
            EXPECT_FALSE(cell.reverse);
        }
    }
    EXPECT_EQ(p.term.cell(probe::kSampleRow, 2).text, "X");
}

// ---------------------------------------------------------------- keys

// A key as the user presses it: a terminal key with modifiers, or a
// character (VTERM_KEY_NONE) with modifiers; libvterm encodes it as xterm
// does. The expected event is what get_key returns for the BIOS keystroke.
struct TypedKey {
    const char* name;
    VTermKey key;
    std::uint32_t character;
    VTermModifier mod;
    int kind;
    unsigned code;
};
constexpr TypedKey kTypedKeys[] = {
    {"F1", termtest::function_key(1), 0, VTERM_MOD_NONE, 1, 0x3B},
    {"F5", termtest::function_key(5), 0, VTERM_MOD_NONE, 1, 0x3F},
    {"F10", termtest::function_key(10), 0, VTERM_MOD_NONE, 1, 0x44},
    {"Shift-Tab", VTERM_KEY_TAB, 0, VTERM_MOD_SHIFT, 1, 0x0F},
    {"Tab", VTERM_KEY_TAB, 0, VTERM_MOD_NONE, 0, 0x09},
    {"Enter", VTERM_KEY_ENTER, 0, VTERM_MOD_NONE, 0, 0x0D},
    // Ctrl-Enter is typed as Ctrl-J, which an xterm sends as a line feed.
    // (libvterm would encode Ctrl-J as CSI 106;5u, which xterm does not.)
    {"Ctrl-Enter (Ctrl-J)", VTERM_KEY_NONE, 0x0A, VTERM_MOD_NONE, 0, 0x0A},
    {"Backspace", VTERM_KEY_BACKSPACE, 0, VTERM_MOD_NONE, 0, 0x08},
    // Esc alone: must arrive by itself, before the next key is sent.
    {"Esc", VTERM_KEY_ESCAPE, 0, VTERM_MOD_NONE, 0, 0x1B},
    {"Up", VTERM_KEY_UP, 0, VTERM_MOD_NONE, 1, 0x48},
    {"Down", VTERM_KEY_DOWN, 0, VTERM_MOD_NONE, 1, 0x50},
    {"Left", VTERM_KEY_LEFT, 0, VTERM_MOD_NONE, 1, 0x4B},
    {"Right", VTERM_KEY_RIGHT, 0, VTERM_MOD_NONE, 1, 0x4D},
    {"Home", VTERM_KEY_HOME, 0, VTERM_MOD_NONE, 1, 0x47},
    {"End", VTERM_KEY_END, 0, VTERM_MOD_NONE, 1, 0x4F},
    {"PgUp", VTERM_KEY_PAGEUP, 0, VTERM_MOD_NONE, 1, 0x49},
    {"PgDn", VTERM_KEY_PAGEDOWN, 0, VTERM_MOD_NONE, 1, 0x51},
    {"Ins", VTERM_KEY_INS, 0, VTERM_MOD_NONE, 1, 0x52},
    {"Del", VTERM_KEY_DEL, 0, VTERM_MOD_NONE, 1, 0x53},
    {"Ctrl-Left", VTERM_KEY_LEFT, 0, VTERM_MOD_CTRL, 1, 0x73},
    {"Ctrl-Right", VTERM_KEY_RIGHT, 0, VTERM_MOD_CTRL, 1, 0x74},
    {"Ctrl-Home", VTERM_KEY_HOME, 0, VTERM_MOD_CTRL, 1, 0x77},
    {"Ctrl-End", VTERM_KEY_END, 0, VTERM_MOD_CTRL, 1, 0x75},
    {"Ctrl-C", VTERM_KEY_NONE, 'c', VTERM_MOD_CTRL, 1, 0x03},
    {"a", VTERM_KEY_NONE, 'a', VTERM_MOD_NONE, 0, 0x61},
    {"Z", VTERM_KEY_NONE, 'Z', VTERM_MOD_NONE, 0, 0x5A},
    {"5", VTERM_KEY_NONE, '5', VTERM_MOD_NONE, 0, 0x35},
    {"Space", VTERM_KEY_NONE, ' ', VTERM_MOD_NONE, 0, 0x20},
};
static_assert(std::size(kTypedKeys) == 28);

void press(PtyTerminal& term, const TypedKey& k) {
    if (k.key != VTERM_KEY_NONE)
        term.send_key(k.key, k.mod);
    else
        term.send_char(k.character, k.mod);
}

TEST(ScreenProbe, KeysTypedAtTheTerminalArriveAsBiosEvents) {
    RunningProbe p;
    ASSERT_TRUE(p.ready());
    int last = 0;
    for (const auto& k : kTypedKeys) {
        press(p.term, k);
        const bool arrived = p.term.wait_until([&] { return shown_event_number(p.term) > last; }, kWait);
        // A key that became more than one event shows up as a jump in the
        // numbers; let all of them land before comparing.
        p.term.wait_quiet(Millis(30), kWait);
        const int now = shown_event_number(p.term);
        EXPECT_TRUE(arrived) << k.name << " gave no event before the next key";
        if (arrived) {
            EXPECT_EQ(p.term.row_text(probe::kEventRow), event_text(static_cast<unsigned>(last + 1), k.kind, k.code))
                << k.name;
        }
        if (now > last) last = now;
    }
    EXPECT_EQ(last, static_cast<int>(std::size(kTypedKeys))) << "some keys gave no event or more than one";
}

// ---------------------------------------------------------------- mouse

// The terminal reports the mouse in the given mode or more (libvterm's
// modes grow: clicks, drags, any motion).
::testing::AssertionResult mouse_tracking(PtyTerminal& term, int at_least) {
    if (term.wait_until([&] { return term.mouse_mode() >= at_least; }, kWait)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the terminal was asked for mouse mode " << term.mouse_mode()
                                         << ", not " << at_least << " (1 clicks, 2 drags, 3 any motion)";
}

struct Click {
    const char* name;
    int button;  // libvterm's: 1 left, 3 right
    int kind;
    unsigned code;
};
constexpr Click kClicks[] = {
    {"left button", 1, 0, 0x0D},   // Enter
    {"right button", 3, 0, 0x1B},  // Esc (outside the main menu)
};
static_assert(std::size(kClicks) == 2);

TEST(ScreenProbe, MouseClicksArriveAsKeys) {
    RunningProbe p;
    ASSERT_TRUE(p.ready());
    ASSERT_TRUE(mouse_tracking(p.term, VTERM_PROP_MOUSE_CLICK));
    unsigned n = 0;
    for (const auto& c : kClicks) {
        // Where the pointer already is, so that the click comes without motion.
        p.term.mouse_button(c.button, true);
        p.term.mouse_button(c.button, false);
        ++n;
        EXPECT_TRUE(p.term.wait_until(
            [&] { return p.term.row_text(probe::kEventRow) == event_text(n, c.kind, c.code); }, kWait))
            << c.name << ": " << p.term.row_text(probe::kEventRow);
        n = static_cast<unsigned>(std::max(shown_event_number(p.term), 0));
    }
}

TEST(ScreenProbe, MouseMovedDownFiresDownOnTheFifthPollThatSeesMotion) {
    RunningProbe p;
    ASSERT_TRUE(p.ready());
    ASSERT_TRUE(mouse_tracking(p.term, VTERM_PROP_MOUSE_MOVE));
    // A first report, sideways, so that the program knows where the pointer
    // is; whatever it makes of it counts left or right, never down.
    p.term.mouse_move(0, 1);
    p.term.wait_quiet(Millis(300), kWait);
    const std::string before = p.term.row_text(probe::kMouseRow);
    unsigned up = 0, down = 0, left = 0, right = 0;
    ASSERT_EQ(std::sscanf(before.c_str(), "mouse up=%u down=%u left=%u right=%u", &up, &down, &left, &right), 4)
        << before;
    ASSERT_EQ(down, 0u);

    // One row down per step, each step seen by its own poll: sensitivity 3
    // counts 1, 2, 3, 4 and fires on the 5th, which restarts the counter.
    for (unsigned step = 1; step <= 5; ++step) {
        p.term.mouse_move(static_cast<int>(step), 1);
        if (step < 5) {
            EXPECT_TRUE(p.term.wait_until(
                [&] { return p.term.row_text(probe::kMouseRow) == mouse_text(up, step, left, right); }, kWait))
                << "step " << step << ": " << p.term.row_text(probe::kMouseRow);
            EXPECT_EQ(p.term.row_text(probe::kEventRow), event_text(0, -1, 0)) << "step " << step;
        } else {
            // Both rows change in one update, which may reach us in two reads.
            EXPECT_TRUE(p.term.wait_until(
                [&] {
                    return p.term.row_text(probe::kEventRow) == event_text(1, 1, 0x50) &&
                           p.term.row_text(probe::kMouseRow) == mouse_text(up, 0, left, right);
                },
                kWait))
                << p.term.row_text(probe::kEventRow) << " / " << p.term.row_text(probe::kMouseRow);
        }
    }
}

// ---------------------------------------------------------------- updates

// A few changed cells of plain text go to the terminal past ncurses's update
// while the terminal's cursor rests on a reading point (the idle menu's
// clock). ncurses's screens must hold them as sent, or its next update of the
// same row goes wrong: with the letter left as it was in what is to be shown
// (newscr), that update ('g') sends the old letter again; left as it was in
// its picture of the terminal (curscr), an update that makes the letter what
// that picture holds ('h') leaves it out as already shown.
TEST(ScreenProbe, CellsSentPastNcursesStayAsSentThroughItsNextUpdates) {
    RunningProbe p({probe::kReadingOption});
    ASSERT_TRUE(p.ready());
    const auto shows = [&](const char* letter, const char* line) {
        return p.term.cell(probe::kChangeRow, probe::kChangeLetterColumn).text == letter &&
               p.term.cell(probe::kChangeRow, probe::kChangeLineColumn).text == line;
    };
    const auto on_the_bar = [&] {
        const auto c = p.term.cursor();
        return !c.visible && c.row == probe::kListTop && c.column == probe::kListColumn;
    };
    ASSERT_TRUE(p.term.wait_until([&] { return shows("A", "─") && on_the_bar(); }, kWait)) << p.term.screen_text();
    constexpr struct {
        char key;
        const char* letter;
        const char* line;
    } kSteps[] = {{'n', "B", "─"}, {'g', "B", "═"}, {'a', "A", "═"}, {'h', "B", "║"}};
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.key);
        p.term.send_char(step.key);
        EXPECT_TRUE(p.term.wait_until([&] { return shows(step.letter, step.line) && on_the_bar(); }, kWait))
            << "letter " << p.term.cell(probe::kChangeRow, probe::kChangeLetterColumn).text << ", line "
            << p.term.cell(probe::kChangeRow, probe::kChangeLineColumn).text << ", cursor at "
            << p.term.cursor().row << "," << p.term.cursor().column;
    }
}

// ---------------------------------------------------------------- lifetime

TEST(ScreenProbe, EndsWithStatusZeroAndGivesTheTerminalBack) {
    RunningProbe p;
    ASSERT_TRUE(p.ready());
    EXPECT_TRUE(p.term.alternate_screen());
    EXPECT_FALSE(p.term.cursor().visible);  // the probe hides it with cursor_off

    p.term.send_char('q');
    const auto e = p.term.wait_exit(kWait);
    ASSERT_TRUE(e.has_value()) << "the probe did not end on 'q'";
    EXPECT_TRUE(e->exited) << "killed by signal " << e->signal;
    EXPECT_EQ(e->status, 0);
    EXPECT_FALSE(p.term.alternate_screen());
    EXPECT_TRUE(p.term.cursor().visible);
    EXPECT_EQ(p.term.mouse_mode(), VTERM_PROP_MOUSE_NONE);
}

// A program that waits for a key before it draws anything is shown the
// screen the mode set left (grey on black), though the look for type-ahead
// before it sent nothing; the key then lets it draw.
TEST(ScreenProbe, AProgramWaitingOnTheUntouchedScreenIsShownIt) {
    RunningProbe p({probe::kBlankWaitOption});
    const auto untouched = [&] {
        for (const auto& [row, column] : {std::pair{0, 0}, std::pair{24, 79}}) {
            const TermCell c = p.term.cell(row, column);
            if (c.text != " " || p.term.standard_colour_index(c.background) != 0) return false;
        }
        return true;
    };
    ASSERT_TRUE(p.term.wait_until(untouched, kWait)) << p.term.screen_text();
    p.term.send_char('x');
    ASSERT_TRUE(p.ready());
}

TEST(ScreenProbe, ShownCursorSitsAtItsCell) {
    RunningProbe p({probe::kCursorOption});
    ASSERT_TRUE(p.ready());
    EXPECT_TRUE(p.term.wait_until(
        [&] {
            const auto c = p.term.cursor();
            return c.visible && c.row == probe::kCursorRow && c.column == probe::kCursorColumn;
        },
        kWait))
        << "cursor at " << p.term.cursor().row << "," << p.term.cursor().column
        << (p.term.cursor().visible ? " shown" : " hidden");
}

}  // namespace

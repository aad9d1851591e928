// The colour configuration on the scripted machine: the screen it draws
// (labels, grid, key help, sample), choosing an item against only making it
// current, the grid cursor (where it starts, blink bits, its moves, what it
// leaves behind), the live sample for every item, F7-F10 in both loops, the
// background character, the save question on this and later visits, and
// what Y and N leave in memory and in DORMEK.DAT, byte by byte.
//
// Positions are (row, column) on the 80 x 25 screen. Grid row r (1-8) is
// screen row r + 1 and grid column c (1-16) starts at column 4c + 5, so the
// cell of attribute a is at row a / 16 + 2, column 4 (a % 16) + 9. The
// colours are the default main menu's (title 1Eh, text 17h, highlight 71h,
// frame 14h, input 71h, prompt 1Fh, background 19h, background character
// C5h, border 0) unless a test sets a slot itself.
#include "menu/setup/colour_configuration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menu/setup/setup_menu.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "tests/menu/data/fixtures/menu_machine.h"
#include "tests/menu/setup/fixtures/setup_machine.h"

namespace {

using namespace setup_test;

class ColourConfiguration : public SetupMachine {};

pc::BiosKey letter(char c) { return pc::key_for_character(static_cast<std::uint8_t>(c)); }

void press(const std::vector<pc::BiosKey>& ks) {
    for (const pc::BiosKey& k : ks) pc::scripted().key(k);
}

int border_colour() { return pc::read_byte(pc::bda::kSegment, pc::bda::kCrtPalette) & 0x0F; }

// Where the grid cursor's box stands, as the grid cell it frames; none when
// no box is on rows 1-10. The box is single-line, white on black, three
// rows by five columns.
std::optional<std::pair<int, int>> boxed_cell() {
    std::optional<std::pair<int, int>> found;
    for (int row = 1; row <= 8; ++row)
        for (int col = 8; col <= 68; col += 4) {
            if (pc::screen_char(row, col) != 0xDA || pc::screen_attribute(row, col) != 0x0F) continue;
            if (pc::screen_char(row + 2, col + 4) != 0xD9 || pc::screen_char(row + 1, col) != 0xB3) continue;
            if (found) return std::pair{-1, -1};  // two boxes
            found = std::pair{row, (col - 4) / 4};
        }
    return found;
}

// The grid as it must be: every cell "%03d " in its own attribute.
::testing::AssertionResult grid_intact() {
    for (int a = 0; a < 128; ++a) {
        const int row = a / 16 + 2, col = 4 * (a % 16) + 9;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d ", a);
        if (text_at(row, col, 4) != digits)
            return ::testing::AssertionFailure() << "cell " << a << " reads \"" << text_at(row, col, 4) << "\"";
        for (int i = 0; i < 4; ++i)
            if (pc::screen_attribute(row, col + i) != a)
                return ::testing::AssertionFailure() << "cell " << a << " has attribute "
                                                     << int(pc::screen_attribute(row, col + i));
    }
    return ::testing::AssertionSuccess();
}

// Row 1 without its trailing blanks.
std::string line_text() {
    std::string text = pc::screen_row_text(1);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

constexpr char kLabels[] = " TITLE  MENU  BORDER  PROMPT  HIGHLIGHT  INPUT  BACKGROUND  CHARACTER  FILLER ";
constexpr char kPickLine[] = "Position BOX cursor using arrow keys or mouse.  Press ENTER to select.";

// The label row: every label in 07h but the current one in 70h, which
// spans [from, to).
::testing::AssertionResult labels_with_current(int from, int to) {
    if (text_at(0, 1, 78) != kLabels) return ::testing::AssertionFailure() << "row 0: " << pc::screen_row_text(0);
    for (int col = 1; col < 79; ++col) {
        const int expected = col >= from && col < to ? 0x70 : 0x07;
        if (pc::screen_attribute(0, col) != expected)
            return ::testing::AssertionFailure() << "column " << col << " has " << int(pc::screen_attribute(0, col));
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ColourConfiguration, DrawsLabelsGridKeyHelpAndTheSampleInTheSlotsColours) {
    use_file();
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_TRUE(labels_with_current(1, 8));  // " TITLE "
    EXPECT_EQ(line_text(), " Set the menu Title color");
    EXPECT_EQ(pc::screen_attribute(1, 1), 0x0F);
    EXPECT_TRUE(grid_intact());
    EXPECT_FALSE(boxed_cell());
    // The line from column 0, the 64 characters of key help from column 9.
    std::string lines;
    for (int i = 0; i < 80; ++i) lines += "─";
    const std::string help = " F7-F8 = WINDOW BORDER,  F9-F10 = SCREEN BORDER,  ESCape = EXIT ";
    ASSERT_EQ(help.size(), 64u);
    EXPECT_EQ(pc::screen_row_text(10), lines.substr(0, 9 * 3) + help + lines.substr(0, 7 * 3));
    EXPECT_EQ(pc::screen_attribute(10, 8), 0x0F);
    EXPECT_EQ(pc::screen_attribute(10, 9), 0x0E);
    // The background: character C5h in 19h, around the sample window.
    EXPECT_EQ(pc::screen_char(11, 0), 0xC5);
    EXPECT_EQ(pc::screen_attribute(11, 0), 0x19);
    EXPECT_EQ(pc::screen_char(24, 79), 0xC5);

    struct Shown {
        int row, column;
        const char* text;
        int attribute;
    };
    const Shown sample[] = {
        {14, 24, "╓┤", 0x14},  // frame set 0 in the frame colour
        {14, 26, " TITLE ", 0x1E},
        {20, 58, "╜", 0x14},
        {15, 26, "PROMPT ATTRIBUTE:", 0x1F},
        {15, 44, "INPUT FIELD", 0x71},
        {17, 25, "M", 0x1E},
        {17, 26, "ENU NORMAL COLOR ATTRIBUTE", 0x17},
        {18, 25, "H", 0x79},  // the highlight made bright
        {18, 26, "IGHLIGHTED MENU COLOR ATTRIBUTE", 0x71},
        {19, 25, "M", 0x1E},
        {19, 26, "ENU NORMAL COLOR ATTRIBUTE", 0x17},
        {16, 25, " ", 0x17},  // the window's inside in the text colour
    };
    for (const Shown& s : sample) {
        const std::string utf8 = s.text;
        int cells = 0;  // code points: one cell each
        for (unsigned char byte : utf8) cells += (byte & 0xC0) != 0x80;
        EXPECT_EQ(text_at(s.row, s.column, cells), utf8) << s.row << "," << s.column;
        for (int i = 0; i < cells; ++i)
            EXPECT_EQ(pc::screen_attribute(s.row, s.column + i), s.attribute) << s.text << " cell " << i;
    }
    EXPECT_FALSE(pc::shown_cursor().visible);
}

TEST_F(ColourConfiguration, ALetterMakesItsItemCurrentAndEnterChoosesIt) {
    use_file();
    colours.highlight_colour = 0x1B;
    script().key(letter('h'));
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_TRUE(labels_with_current(30, 41));  // " HIGHLIGHT "
    EXPECT_EQ(line_text(), " Set the highlight color for menu selections");
    EXPECT_FALSE(boxed_cell()) << "a letter does not choose";

    boot();
    use_file();
    colours.highlight_colour = 0x1B;
    press({letter('h'), keys::kEnter});
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_EQ(line_text(), std::string(" ") + kPickLine);
    // 1Bh = 27: grid row 2, column 12, the box from (2, 52) to (4, 56).
    EXPECT_EQ(boxed_cell(), (std::pair{2, 12}));
    EXPECT_EQ(text_at(3, 53, 3), "027");
    EXPECT_EQ(colours.highlight_colour, 0x1B);
}

// Right and Space move the current item on, Left back, both wrapping; Up
// and Down do nothing here; the instruction line follows the item's kind.
TEST_F(ColourConfiguration, ItemRowMovesAndEachKindsInstruction) {
    struct Case {
        const char* what;
        std::vector<pc::BiosKey> keys;
        int from, to;  // the current label's columns
        const char* line;
    };
    const Case cases[] = {
        {"Left from TITLE wraps to FILLER", {keys::kLeft}, 71, 79, "Set the screen background filler string"},
        {"Right, Space, Right", {keys::kRight, keys::kSpace, keys::kRight}, 22, 30,
         "Set the input message prompt color"},
        {"Up and Down stay", {keys::kUp, keys::kDown}, 1, 8, "Set the menu Title color"},
        {"Right from FILLER wraps to TITLE", {letter('F'), keys::kRight}, 1, 8, "Set the menu Title color"},
        {"CHARACTER chosen", {letter('c'), keys::kEnter}, 60, 71,
         "Use left and right arrows to change background. Press ENTER to select."},
        {"a letter no item has does nothing", {letter('x'), letter('G'), letter('z')}, 48, 60,
         "Set the screens background color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_file();
        press(c.keys);
        ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
        EXPECT_TRUE(labels_with_current(c.from, c.to));
        EXPECT_EQ(line_text(), std::string(" ") + c.line);
    }
}

// Title 9Eh blinks; its cell is 030 (1Eh), where the cursor starts.
TEST_F(ColourConfiguration, ABlinkingColourStartsOnItsCellWithoutTheBlink) {
    use_file();
    colours.title_colour = 0x9E;
    press({letter('T'), keys::kEnter});
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_EQ(boxed_cell(), (std::pair{2, 15}));
    EXPECT_EQ(text_at(3, 65, 3), "030");

    struct Case {
        const char* what;
        pc::BiosKey key;
        int title;
    };
    const Case cases[] = {{"Enter stores the cell's value", keys::kEnter, 0x1E},
                          {"Esc keeps the old one", keys::kEsc, 0x9E}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_file();
        colours.title_colour = 0x9E;
        press({letter('T'), keys::kEnter, c.key});
        ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
        EXPECT_EQ(colours.title_colour, c.title);
        // The sample shows what the slot holds, and the box is gone.
        EXPECT_EQ(pc::screen_attribute(14, 26), c.title);
        EXPECT_FALSE(boxed_cell());
        EXPECT_TRUE(grid_intact());
    }
}

// Every key but Enter and Esc puts the cell under the cursor into the slot
// at once, so the slot tells where the cursor went.
TEST_F(ColourConfiguration, GridCursorMovesWrapAndJump) {
    struct Case {
        const char* what;
        int start;
        pc::BiosKey key;
        int to;
    };
    const Case cases[] = {
        {"Up on row 1 goes to row 8", 0x05, keys::kUp, 0x75},
        {"Down on row 8 goes to row 1", 0x75, keys::kDown, 0x05},
        {"Left on column 1 goes to column 16", 0x10, keys::kLeft, 0x1F},
        {"Right on column 16 goes to column 1", 0x1F, keys::kRight, 0x10},
        {"Space is Right", 0x1F, keys::kSpace, 0x10},
        {"Home", 0x1B, keys::kHome, 0x10},
        {"End", 0x1B, keys::kEnd, 0x1F},
        {"PgUp", 0x1B, keys::kPgUp, 0x0B},
        {"PgDn", 0x1B, keys::kPgDn, 0x7B},
        {"a blinking start moves from its plain cell", 0x9B, keys::kDown, 0x2B},
        {"a key that does not move takes the cell under the cursor", 0x9B, letter('x'), 0x1B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_file();
        colours.input_colour = static_cast<std::uint16_t>(c.start);
        press({letter('I'), keys::kEnter, c.key});
        ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
        EXPECT_EQ(colours.input_colour, c.to);
        EXPECT_EQ(boxed_cell(), (std::pair{c.to / 16 + 1, c.to % 16 + 1}));
    }
}

// Moving the box gives back what it covered: after a walk over the grid's
// edges (on grid row 1 it covers the line on row 1, on row 8 the key help
// on row 10) both rows are whole again, and after Enter so is the grid.
TEST_F(ColourConfiguration, TheBoxLeavesNothingBehind) {
    const std::vector<pc::BiosKey> walk = {letter('P'), keys::kEnter, keys::kPgUp, keys::kHome,
                                           keys::kPgDn, keys::kEnd,   keys::kUp};
    use_file();
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    const std::string key_help = pc::screen_row_text(10);

    boot();
    use_file();
    press(walk);
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_EQ(boxed_cell(), (std::pair{7, 16}));
    EXPECT_EQ(colours.prompt_colour, 0x6F);
    EXPECT_EQ(line_text(), std::string(" ") + kPickLine);
    EXPECT_EQ(pc::screen_row_text(10), key_help);

    boot();
    use_file();
    press(walk);
    script().key(keys::kEnter);
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_FALSE(boxed_cell());
    EXPECT_TRUE(grid_intact());
    EXPECT_EQ(pc::screen_row_text(10), key_help);
}

// One step right from each item's default colour, and where the sample
// shows it.
TEST_F(ColourConfiguration, TheSampleShowsEachItemsNewColourAtOnce) {
    struct Case {
        char item;
        std::uint16_t ColourSlots::*slot;
        int value;        // the slot after one step right
        int row, column;  // a cell of the sample in that colour
        int shown;        // its attribute then
    };
    const Case cases[] = {
        {'T', &ColourSlots::title_colour, 0x1F, 14, 26, 0x1F},       // " TITLE " on the frame
        {'T', &ColourSlots::title_colour, 0x1F, 19, 25, 0x1F},       // a first letter
        {'M', &ColourSlots::text_colour, 0x18, 17, 30, 0x18},        // a menu line
        {'M', &ColourSlots::text_colour, 0x18, 16, 40, 0x18},        // the window's inside
        {'B', &ColourSlots::frame_colour, 0x15, 20, 24, 0x15},       // the frame
        {'P', &ColourSlots::prompt_colour, 0x10, 15, 30, 0x10},      // 1Fh is on column 16: it wraps
        {'H', &ColourSlots::highlight_colour, 0x72, 18, 30, 0x72},   // the bar line
        {'H', &ColourSlots::highlight_colour, 0x72, 18, 25, 0x7A},   // its first letter, bright
        {'I', &ColourSlots::input_colour, 0x72, 15, 45, 0x72},       // "INPUT FIELD"
        {'G', &ColourSlots::background_colour, 0x1A, 12, 5, 0x1A},   // the background
        {'G', &ColourSlots::background_colour, 0x1A, 24, 79, 0x1A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.item) + " at " + std::to_string(c.row) + "," + std::to_string(c.column));
        boot();
        use_file();
        press({letter(c.item), keys::kEnter, keys::kRight});
        ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
        EXPECT_EQ(colours.*c.slot, c.value);
        EXPECT_EQ(pc::screen_attribute(c.row, c.column), c.shown);
    }
}

// MENU chosen, the cursor moved twice, then Esc: the old colour is back in
// the slot and on the sample; leaving then still asks, since an item was
// chosen.
TEST_F(ColourConfiguration, EscInTheGridRestoresTheSampleAndLeavingStillAsks) {
    use_file();
    press({letter('M'), keys::kEnter, keys::kRight, keys::kRight});
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    ASSERT_EQ(pc::screen_attribute(17, 30), 0x19);

    boot();
    use_file();
    press({letter('M'), keys::kEnter, keys::kRight, keys::kRight, keys::kEsc});
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_EQ(colours.text_colour, 0x17);
    EXPECT_EQ(pc::screen_attribute(17, 30), 0x17);
    EXPECT_EQ(pc::screen_attribute(16, 40), 0x17);
    EXPECT_FALSE(boxed_cell());

    boot();
    use_file();
    press({letter('M'), keys::kEnter, keys::kRight, keys::kEsc, keys::kEsc});
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("Save Color Changes (Y/N)?")) << pc::screen_text();
    EXPECT_TRUE(screen_shows(" Color "));
}

// The save question by what this and earlier visits did: once any visit
// chose an item or pressed F7-F10, every later one asks, even one that
// changes nothing. N answers every question.
TEST_F(ColourConfiguration, TheQuestionComesAfterAnyVisitWithChanges) {
    struct Case {
        const char* what;
        std::vector<pc::BiosKey> first_visit;  // ends with leaving the editor
        bool first_asks;
    };
    const Case cases[] = {
        {"only moving the current item", {keys::kRight, letter('H'), keys::kEsc}, false},
        {"an item chosen and left with Esc", {letter('T'), keys::kEnter, keys::kEsc, keys::kEsc}, true},
        {"the background character chosen", {letter('C'), keys::kEnter, keys::kEnter, keys::kEsc}, true},
        {"F7", {keys::kF7, keys::kEsc}, true},
        {"F10", {keys::kF10, keys::kEsc}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_file();
        press(c.first_visit);
        if (c.first_asks) script().key(letter('N'));
        ASSERT_EQ(run(colour_configuration), Ended::Returned);
        EXPECT_EQ(colour_editor.colour_changed, c.first_asks);

        // The second visit only leaves.
        script().key(keys::kEsc);
        ASSERT_EQ(run(colour_configuration), c.first_asks ? Ended::ScriptRanOut : Ended::Returned);
        EXPECT_EQ(screen_shows("Save Color Changes (Y/N)?"), c.first_asks) << pc::screen_text();
    }
}

TEST_F(ColourConfiguration, TheEditorOpensOnTheItemLeftLast) {
    use_file();
    press({letter('P'), keys::kEsc});
    ASSERT_EQ(run(colour_configuration), Ended::Returned);
    ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
    EXPECT_TRUE(labels_with_current(22, 30));
    EXPECT_EQ(line_text(), " Set the input message prompt color");
}

// F7/F8 step the frame style round 0-8, F9/F10 the border round 0-15, in
// the item row and in the grid; the sample's frame shows the style at once.
TEST_F(ColourConfiguration, FunctionKeysStepFrameStyleAndBorder) {
    struct Case {
        const char* what;
        bool in_grid;
        pc::BiosKey key;
        int presses;
        int start;
        int frame_style, border;  // expected afterwards
    };
    const Case cases[] = {
        {"F7 once", false, keys::kF7, 1, 0, 1, 0},
        {"F7 eight times", false, keys::kF7, 8, 0, 8, 0},
        {"F7 nine times is back to 0", false, keys::kF7, 9, 0, 0, 0},
        {"F8 from 0 to 8", false, keys::kF8, 1, 0, 8, 0},
        {"F7 in the grid", true, keys::kF7, 3, 0, 3, 0},
        {"F8 in the grid", true, keys::kF8, 2, 0, 7, 0},
        {"F9 from 15 to 0", false, keys::kF9, 1, 15, 0, 0},
        {"F9 in the grid", true, keys::kF9, 2, 14, 0, 0},
        {"F10 from 0 to 15", false, keys::kF10, 1, 0, 0, 15},
        {"F10 in the grid", true, keys::kF10, 3, 1, 0, 14},
        // A style the header may hold but no set has counts as 0, as it draws.
        {"F7 from style 9", false, keys::kF7, 1, 9, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_file();
        const bool border_case = c.key == keys::kF9 || c.key == keys::kF10;
        if (border_case)
            colours.screen_border_colour = static_cast<std::uint16_t>(c.start);
        else
            frame_style = static_cast<std::int16_t>(c.start);
        if (c.in_grid) press({letter('B'), keys::kEnter});
        for (int i = 0; i < c.presses; ++i) script().key(c.key);
        ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
        if (border_case) {
            EXPECT_EQ(colours.screen_border_colour, c.border);
            EXPECT_EQ(border_colour(), c.border);
        } else {
            EXPECT_EQ(frame_style, c.frame_style);
            // The sample window's corners and title brackets in that set.
            const auto& set = FRAME_SETS[static_cast<std::size_t>(c.frame_style)];
            EXPECT_EQ(pc::screen_char(14, 24), set[0]);
            EXPECT_EQ(pc::screen_char(20, 58), set[3]);
            EXPECT_EQ(pc::screen_char(14, 25), set[6]);
        }
        EXPECT_TRUE(colour_editor.colour_changed);
        EXPECT_EQ(boxed_cell().has_value(), c.in_grid);
    }
}

TEST_F(ColourConfiguration, CharacterStepsRedrawTheBackground) {
    struct Case {
        const char* what;
        int start;
        std::vector<pc::BiosKey> keys;
        int shown;
    };
    const Case cases[] = {
        {"Right once from B0h", 0xB0, {keys::kRight}, 0xB1},
        {"Left from 0 wraps to 255", 0x00, {keys::kLeft}, 0xFF},
        {"Right from 255 wraps to 0", 0xFF, {keys::kRight}, 0x00},
        {"other keys change nothing", 0xB0, {keys::kUp, letter('x'), keys::kRight, keys::kRight}, 0xB2},
        {"Esc keeps the steps", 0xB0, {keys::kRight, keys::kEsc}, 0xB1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_file();
        colours.background_char = static_cast<std::uint16_t>(c.start);
        press({letter('C'), keys::kEnter});
        press(c.keys);
        ASSERT_EQ(run(colour_configuration), Ended::ScriptRanOut);
        EXPECT_EQ(colours.background_char, c.shown);
        for (const auto& [row, col] : {std::pair{11, 0}, std::pair{13, 40}, std::pair{21, 10}, std::pair{24, 79}}) {
            EXPECT_EQ(pc::screen_char(row, col), c.shown) << row << "," << col;
            EXPECT_EQ(pc::screen_attribute(row, col), 0x19) << row << "," << col;
        }
        // The sample stands on it, and the grid stays.
        EXPECT_EQ(text_at(14, 26, 7), " TITLE ");
        EXPECT_EQ(text_at(2, 9, 3), "000");
    }
}

// A change of every kind, then Y: exactly record bytes 23-31 and header
// byte 86 change in the file, to the values chosen; then the menu screen
// is drawn with them.
TEST_F(ColourConfiguration, YesWritesRecordBytes23To31AndHeaderByte86Only) {
    use_file();
    // A canary: the shadow slot unlike record byte 22 (both still cast a
    // shadow), which the editor does not edit and must not write.
    colours.shadow_flag = 0xC4;
    const std::string before = file();
    for (char item : std::string("TMBPHIG")) press({letter(item), keys::kEnter, keys::kRight, keys::kEnter});
    press({letter('C'), keys::kEnter, keys::kRight, keys::kEnter});
    press({keys::kF7, keys::kF7, keys::kF9, keys::kEsc, letter('Y')});
    ASSERT_EQ(run(colour_configuration), Ended::Returned);

    // Bytes 23-31 in record order: character, title, text, highlight,
    // frame, input, prompt, background, border; each default one step
    // right (prompt 1Fh is on column 16 and wraps to 10h), the border 0 + 1.
    const std::uint8_t in_record_order[9] = {0xC6, 0x1F, 0x18, 0x72, 0x15, 0x72, 0x10, 0x1A, 1};
    std::string expected = before;
    const std::size_t first = sizeof(MenuFileHeader) + offsetof(MenuRecord, background_char);
    for (std::size_t i = 0; i < 9; ++i) expected[first + i] = static_cast<char>(in_record_order[i]);
    expected[offsetof(MenuFileHeader, frame_style)] = 2;  // two F7 from 0
    EXPECT_EQ(changed_bytes(expected, file()), std::vector<std::size_t>{});
    EXPECT_EQ(changed_bytes(before, file()).size(), 10u);

    // The menu screen in the new colours, the border set from the slot.
    EXPECT_EQ(border_colour(), 1);
    EXPECT_EQ(pc::screen_char(0, 0), 0xC6);
    EXPECT_EQ(pc::screen_attribute(0, 0), 0x1A);
    EXPECT_EQ(pc::screen_char(1, 10), FRAME_SETS[2][0]);
    for (auto* slot : window_slots) EXPECT_EQ(slot, nullptr) << "a window was left open";
}

// N after changes of every kind: the eight values back from the visit's
// start, the frame style from the header, the border from the record; the
// fill string set meanwhile was written at once and stays, and nothing else
// of the file changed.
TEST_F(ColourConfiguration, NoPutsEverythingBackButTheFillString) {
    use_file();
    // A border in the record other than the slot's, to tell where N takes
    // it from; and a frame style in the header.
    current_menu.screen_border_colour = 3;
    menu_header.frame_style = 4;
    ASSERT_EQ(UPDATE_MENU(0), 0);
    ASSERT_EQ(UPDATE_HEAD(), 0);
    colours.screen_border_colour = 5;
    frame_style = 4;
    const ColourSlots at_start = colours;
    const std::string before = file();

    for (char item : std::string("TMBPHIG")) press({letter(item), keys::kEnter, keys::kDown, keys::kEnter});
    press({letter('C'), keys::kEnter, keys::kLeft, keys::kEnter});
    press({letter('F'), keys::kEnter, keys::kCtrlEnd});
    script().type("AB").key(keys::kEnter);
    press({keys::kF8, keys::kF9, keys::kF9, keys::kEsc, letter('N')});
    ASSERT_EQ(run(colour_configuration), Ended::Returned);

    EXPECT_EQ(colours.background_char, at_start.background_char);
    EXPECT_EQ(colours.title_colour, at_start.title_colour);
    EXPECT_EQ(colours.text_colour, at_start.text_colour);
    EXPECT_EQ(colours.highlight_colour, at_start.highlight_colour);
    EXPECT_EQ(colours.frame_colour, at_start.frame_colour);
    EXPECT_EQ(colours.input_colour, at_start.input_colour);
    EXPECT_EQ(colours.prompt_colour, at_start.prompt_colour);
    EXPECT_EQ(colours.background_colour, at_start.background_colour);
    EXPECT_EQ(colours.screen_border_colour, 3);
    EXPECT_EQ(border_colour(), 3);
    EXPECT_EQ(frame_style, 4);

    const std::size_t fill = sizeof(MenuFileHeader) + offsetof(MenuRecord, fill_string);
    EXPECT_EQ(file().substr(fill, 3), std::string("AB\0", 3));
    EXPECT_EQ(std::string(current_menu.fill_string), "AB");
    for (std::size_t at : changed_bytes(before, file())) {
        EXPECT_GE(at, fill) << "byte " << at;
        EXPECT_LT(at, fill + 20) << "byte " << at;
    }
    // The menu screen is drawn with the fill string.
    EXPECT_EQ(text_at(0, 0, 6), "AB AB ");
}

// A menu file that cannot be written: Y tells that the colours were not
// saved, the program goes on, and the file stays as it was. The menu's
// colours and the frame style go in as one commit, so one box tells of both.
TEST_F(ColourConfiguration, YesOnAFileThatCannotBeWrittenTellsTheColoursWereNotSaved) {
    struct Case {
        int boxes_dismissed;
        const char* shown;  // the box waiting then; null when the editor returned
    };
    const Case cases[] = {
        {0, "Error updating menu file, aborting..."},
        {1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxes_dismissed);
        boot();
        use_file();
        const std::string before = file();
        {
            menu_test::RestrictedFile read_only((std::filesystem::current_path() / "DORMEK.DAT").string());
            press({keys::kF7, keys::kEsc, letter('Y')});
            for (int i = 0; i < c.boxes_dismissed; ++i) script().key(keys::kEnter);
            const Ended e = run(colour_configuration);
            if (c.shown != nullptr) {
                EXPECT_EQ(e, Ended::ScriptRanOut);
                EXPECT_TRUE(screen_shows(c.shown)) << pc::screen_text();
            } else {
                EXPECT_EQ(e, Ended::Returned);
                EXPECT_EQ(frame_style, 1);  // still in force for the rest of the run
            }
        }
        EXPECT_EQ(file(), before);
    }
}

// From the setup list: C opens the editor, and leaving it (nothing changed)
// goes back to the list over the repainted menu screen; nothing is logged.
TEST_F(ColourConfiguration, TheSetupMenuOpensItWithC) {
    std::filesystem::remove("DORMEK.LOG");
    use_file(extended_log_on);
    press({letter('c')});
    ASSERT_EQ(run(setup_menu), Ended::ScriptRanOut);
    EXPECT_TRUE(labels_with_current(1, 8));
    EXPECT_TRUE(grid_intact());

    boot();
    std::filesystem::remove("DORMEK.LOG");
    use_file(extended_log_on);
    press({letter('c'), keys::kEsc});
    ASSERT_EQ(run(setup_menu), Ended::ScriptRanOut);
    EXPECT_EQ(text_at(8, 29, 15), "╓┤ Setup Menu ├");
    EXPECT_EQ(pc::screen_char(0, 0), 0xC5);  // the menu's background again
    EXPECT_TRUE(log_messages().empty());
}

}  // namespace

// Video output on the scripted machine: the screen model, cells at the
// cursor and its rules, teletype output, the hardware cursor (BIOS word and
// CRT controller), the BIOS video and equipment services, formatted output,
// and what off-screen positions and oversized counts may and may not touch.
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/video_machine.h"
#include "pc/cpu.h"

namespace {

using namespace video_test;
using pc::VideoAdapter;

// Coordinates are signed ints, wider than the bytes the BIOS keeps, so that a case can name a
// position such as (-1, 3) or (300, 3). The defaulted comparison lets one EXPECT_EQ check row and
// column together.
struct Position {
    int row;
    int column;
    bool operator==(const Position&) const = default;
};

// Found by argument-dependent lookup because it sits in the same namespace as Position; failure
// messages then read "(3,78)" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Position& p) { return os << "(" << p.row << "," << p.column << ")"; }

// Unpacks the model's word, row in the high byte and column in the low one: 0x0C28 gives (12, 40).
// A row of -1 is held as 0xFF, so it would come back from here as 255.
Position cursor() { return {screen_state.cursor >> 8, screen_state.cursor & 0xFF}; }
// Reads the first cursor word, the one for page 0, whatever page is active. A test on another page
// has to add two bytes per page itself.
Position bios_cursor_word() {
    const std::uint16_t w = pc::read_word(pc::bda::kSegment, pc::bda::kCursorPositions);
    return {w >> 8, w & 0xFF};
}
// Where the cursor appears on the display, which can differ from cursor(): after a move to (5, 80)
// the model holds (5, 80) but the display shows (6, 0). Check the visible flag separately, as it
// is dropped here.
Position shown() {
    const pc::ShownCursor c = pc::shown_cursor();
    return {c.row, c.column};
}

class VideoOutput : public VideoMachine {};

// ---------------------------------------------------------------------------
// The screen model

struct InitCase {
    VideoAdapter adapter;
    std::uint16_t segment;
    // 1 for EGA and VGA, 0 for the other three adapters, including the monochrome ones.
    std::uint8_t snow_free;
    std::uint8_t mode;
    // Index port of the CRT controller: 0x3D4 on the colour adapters and 0x3B4 on the monochrome
    // ones, in step with the segment.
    std::uint16_t crtc;
};

TEST_F(VideoOutput, InitVideoReadsTheAdapterFromTheBiosDataArea) {
    const InitCase cases[] = {
        {VideoAdapter::Vga, 0xB800, 1, 3, 0x3D4},      {VideoAdapter::Ega, 0xB800, 1, 3, 0x3D4},
        {VideoAdapter::Cga, 0xB800, 0, 3, 0x3D4},      {VideoAdapter::Mda, 0xB000, 0, 7, 0x3B4},
        {VideoAdapter::Hercules, 0xB000, 0, 7, 0x3B4},
    };
    for (const auto& c : cases) {
        boot(c.adapter);
        SCOPED_TRACE(pc::adapter_name(c.adapter));
        EXPECT_EQ(screen_state.video_segment, c.segment);
        EXPECT_EQ(screen_state.snow_free, c.snow_free);
        EXPECT_EQ(screen_state.video_mode, c.mode);
        EXPECT_EQ(screen_state.crtc_port, c.crtc);
        EXPECT_EQ(screen_state.columns, 80);
        // Starting from -1, which is not an expected value for any of the three, exposes an output
        // that get_video_info leaves unset.
        int mode = -1, columns = -1, page = -1;
        get_video_info(mode, columns, page);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(columns, 80);
        EXPECT_EQ(page, 0);
        EXPECT_EQ(get_video_mode(), c.mode);
    }
}

// Each case plants values in the BIOS data area and then has init_video rebuild the model from
// them. The expected offset is regen start + (row * columns + column) * 2, two bytes to a cell:
// for page 1 at (3, 2) that is 4096 + 242 * 2 = 4580.
TEST_F(VideoOutput, InitVideoComputesTheCursorCellFromPageColumnsAndCursorWord) {
    struct Case {
        const char* name;
        // Kept apart from the expected column count below because the two differ when the BIOS
        // reports 132, which the model takes as 80.
        std::uint16_t bios_columns;
        std::uint8_t page;
        std::uint16_t regen_start;
        int row, column;
        std::uint16_t columns;
        std::uint16_t cell_offset;
    };
    const Case cases[] = {
        {"80 columns", 80, 0, 0, 5, 7, 80, (5 * 80 + 7) * 2},
        {"40 columns halve the row stride", 40, 0, 0, 5, 7, 40, (5 * 40 + 7) * 2},
        {"page 1 adds its regen start", 80, 1, 4096, 3, 2, 80, 4096 + (3 * 80 + 2) * 2},
        {"132 reported columns count as 80", 132, 0, 0, 1, 1, 80, (80 + 1) * 2},
    };
    for (const auto& c : cases) {
        boot(VideoAdapter::Vga);
        pc::write_word(pc::bda::kSegment, pc::bda::kColumns, c.bios_columns);
        pc::write_byte(pc::bda::kSegment, pc::bda::kActivePage, c.page);
        pc::write_word(pc::bda::kSegment, pc::bda::kRegenStart, c.regen_start);
        // Each page has its own two-byte cursor word, so page 1's lies two bytes after page 0's.
        // Writing the wrong slot would leave init_video reading a position the case did not set.
        pc::write_word(pc::bda::kSegment, static_cast<std::uint16_t>(pc::bda::kCursorPositions + 2 * c.page),
                       static_cast<std::uint16_t>(c.row << 8 | c.column));
        // The model was filled from the BIOS area earlier, so the values written above count only
        // once init_video reads them again.
        init_video();
        EXPECT_EQ(screen_state.columns, c.columns) << c.name;
        EXPECT_EQ(screen_state.active_page, c.page) << c.name;
        EXPECT_EQ(screen_state.page_offset, c.regen_start) << c.name;
        EXPECT_EQ(screen_state.cell_offset, c.cell_offset) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Cursor

TEST_F(VideoOutput, MoveCursorSetsTheBiosWordAndProgramsTheCrtController) {
    // A column equal to the width is legal here and means "just past the last cell"; 81 is off the
    // screen. The table separates these two, since the first still gets a real controller location
    // and the second gets 0x7FFF.
    struct Case {
        Position to;
        // Row in the high byte, column in the low one. A coordinate that a byte cannot hold is
        // stored as 0xFF: both -1 and 300 give 0xFF, whereas plain truncation would turn 300 into
        // 44, a row number that looks ordinary.
        std::uint16_t word;
        std::uint16_t crtc_location;  // cell index the controller is given
        bool visible;
    };
    const Case cases[] = {
        {{0, 0}, 0x0000, 0, true},
        {{12, 40}, 0x0C28, 12 * 80 + 40, true},
        {{24, 79}, 0x184F, 24 * 80 + 79, true},
        {{5, 80}, 0x0550, 6 * 80, true},        // just past the edge: shown at the next row's start
        {{24, 80}, 0x1850, 25 * 80, false},     // below the last row: nothing shown
        {{-1, 3}, 0xFF03, 0x7FFF, false},       // off the screen: nothing shown
        {{25, 0}, 0x1900, 0x7FFF, false},
        {{3, 81}, 0x0351, 0x7FFF, false},
        {{300, 3}, 0xFF03, 0x7FFF, false},      // no byte holds 300: it does not become row 44
    };
    // With the shape switched on first, a hidden cursor in the loop can only be due to its
    // position.
    cursor_on();
    for (const auto& c : cases) {
        move_cursor(c.to.row, c.to.column);
        SCOPED_TRACE(testing::Message() << "to " << c.to);
        EXPECT_EQ(pc::read_word(pc::bda::kSegment, pc::bda::kCursorPositions), c.word);
        EXPECT_EQ(screen_state.cursor, c.word);
        // Register 0x0E holds the high byte of the location and 0x0F the low byte. For (12, 40)
        // the cell is 1000, or 0x03E8, so they hold 0x03 and 0xE8.
        EXPECT_EQ(pc::crtc_register(0x0E) << 8 | pc::crtc_register(0x0F), c.crtc_location);
        EXPECT_EQ(pc::shown_cursor().visible, c.visible);
        // The expected place comes from the cell index, not from the requested position: (5, 80)
        // is cell 480, and 480 / 80 and 480 % 80 give (6, 0). A hidden cursor has no position
        // worth comparing.
        if (c.visible) {
            EXPECT_EQ(shown(), (Position{c.crtc_location / 80, c.crtc_location % 80}));
        }
    }
}

TEST_F(VideoOutput, MoveCursorOnPageOneProgramsThePageOffsetAndItsOwnWord) {
    pc::write_byte(pc::bda::kSegment, pc::bda::kActivePage, 1);
    pc::write_word(pc::bda::kSegment, pc::bda::kRegenStart, 4096);
    // Has to follow the two writes, so that the model takes up page 1 and its regen start before
    // the cursor moves.
    init_video();
    cursor_on();
    move_cursor(7, 3);
    EXPECT_EQ(pc::read_word(pc::bda::kSegment, pc::bda::kCursorPositions + 2), 0x0703);
    EXPECT_EQ(pc::read_word(pc::bda::kSegment, pc::bda::kCursorPositions), 0);  // page 0's word untouched
    // The controller counts cells while the regen start is in bytes, so 4096 becomes 2048. Adding
    // 7 * 80 + 3 gives 2611.
    EXPECT_EQ(pc::crtc_register(0x0E) << 8 | pc::crtc_register(0x0F), 2048 + 7 * 80 + 3);
    // The shown row is relative to the active page, so the page offset must not appear in it.
    EXPECT_EQ(shown(), (Position{7, 3}));
}

TEST_F(VideoOutput, GetCursorResynchronisesFromTheBiosWord) {
    move_cursor(1, 1);
    pc::write_word(pc::bda::kSegment, pc::bda::kCursorPositions, 0x0709);  // someone else moved it
    int row = -1, column = -1;
    // read_bios_cursor only reports the BIOS word; the check on cursor() below proves that the
    // model still holds the old (1, 1).
    read_bios_cursor(row, column);
    EXPECT_EQ((Position{row, column}), (Position{7, 9}));
    EXPECT_EQ(cursor(), (Position{1, 1}));  // not noticed yet
    // Unlike the call above, get_cursor also adopts what it reads: the packed cursor, the cell
    // offset (569 cells, 1138 bytes) and the displayed cursor must all agree with (7, 9)
    // afterwards. Without that, the next write would land at the old cell.
    get_cursor(row, column);
    EXPECT_EQ((Position{row, column}), (Position{7, 9}));
    EXPECT_EQ(cursor(), (Position{7, 9}));
    EXPECT_EQ(screen_state.cell_offset, (7 * 80 + 9) * 2);
    EXPECT_EQ(shown(), (Position{7, 9}));
}

TEST_F(VideoOutput, CursorOnAndOffSetTheShapeForTheAdapter) {
    struct Case {
        VideoAdapter adapter;
        std::uint8_t start, end;
    };
    const Case cases[] = {{VideoAdapter::Vga, 6, 7}, {VideoAdapter::Cga, 6, 7}, {VideoAdapter::Mda, 11, 12},
                          {VideoAdapter::Hercules, 11, 12}};
    // Hiding comes before showing in each round, so cursor_on has to restore the start line and
    // cannot pass on a shape left over from boot.
    for (const auto& c : cases) {
        boot(c.adapter);
        SCOPED_TRACE(pc::adapter_name(c.adapter));
        cursor_off();
        EXPECT_EQ(pc::crtc_register(0x0A), 0x10);  // start line 16: below the cell
        EXPECT_FALSE(pc::shown_cursor().visible);
        cursor_on();
        EXPECT_EQ(pc::crtc_register(0x0A), c.start);
        EXPECT_EQ(pc::crtc_register(0x0B), c.end);
        EXPECT_EQ(pc::read_word(pc::bda::kSegment, pc::bda::kCursorShape), c.start << 8 | c.end);
        EXPECT_TRUE(pc::shown_cursor().visible);
    }
}

TEST_F(VideoOutput, SetCursorShapeRefusesLinesOutsideTheCell) {
    struct Case {
        bool hidden;
        int start, end;
        int result;
        std::uint8_t ch, cl;  // the controller afterwards
    };
    const Case cases[] = {
        {false, 2, 13, 0, 2, 13},  {true, 5, 6, 0, 0x15, 6},  {false, 0, 0, 0, 0, 0},
        {false, -1, 5, -1, 3, 4},  {false, 14, 5, -1, 3, 4},  {false, 5, 14, -1, 3, 4},
        {false, 5, -1, -1, 3, 4},  {true, 99, 99, -1, 3, 4},
    };
    for (const auto& c : cases) {
        // A known shape before each case, so that a refused call can be shown to leave both
        // registers at 3 and 4 and not just to return -1.
        ASSERT_EQ(set_cursor_shape(false, 3, 4), 0);
        EXPECT_EQ(set_cursor_shape(c.hidden, c.start, c.end), c.result) << c.start << "," << c.end;
        EXPECT_EQ(pc::crtc_register(0x0A), c.ch) << c.start << "," << c.end;
        EXPECT_EQ(pc::crtc_register(0x0B), c.cl) << c.start << "," << c.end;
    }
}

// Moving left never goes back to the previous row, unlike a teletype backspace. Column 80 is a
// valid start and steps to 79; a refusal at column 0 returns -1 and moves neither the model's
// cursor nor the BIOS word.
TEST_F(VideoOutput, CursorLeftStaysOnTheRowAndRefusesColumnZero) {
    struct Case {
        Position from;
        int result;
        Position to;
    };
    const Case cases[] = {{{3, 5}, 0, {3, 4}}, {{3, 0}, -1, {3, 0}}, {{3, 80}, 0, {3, 79}},
                          {{0, 0}, -1, {0, 0}}, {{24, 1}, 0, {24, 0}}};
    for (const auto& c : cases) {
        move_cursor(c.from.row, c.from.column);
        EXPECT_EQ(cursor_left(), c.result) << c.from;
        EXPECT_EQ(cursor(), c.to) << c.from;
        EXPECT_EQ(bios_cursor_word(), c.to) << c.from;
    }
}

// ---------------------------------------------------------------------------
// Text at the cursor

TEST_F(VideoOutput, PutTextPlacesTheCursorByItsArithmetic) {
    // The end column is start + length. Up to and including 80 it stays on the row; beyond that it
    // is divided by 80, so 70 + 20 = 90 gives one row down, column 10, and 160 gives (2, 0), not
    // (1, 80). A result below row 24 becomes (24, 0), as with 70 + 11 from the last row.
    struct Case {
        const char* name;
        Position from;
        int length;
        Position to;
    };
    const Case cases[] = {
        {"a full row stays on its row, one past the edge", {0, 0}, 80, {0, 80}},
        {"a longer text wraps the cursor", {0, 0}, 100, {1, 20}},
        {"from mid-row", {3, 70}, 20, {4, 10}},
        {"two full rows", {0, 0}, 160, {2, 0}},
        {"nothing", {10, 5}, 0, {10, 5}},
        {"to the end of the last row", {24, 70}, 10, {24, 80}},
        {"one past the last cell", {24, 70}, 11, {24, 0}},
        {"far past the last cell", {23, 0}, 200, {24, 0}},
    };
    for (const auto& c : cases) {
        move_cursor(c.from.row, c.from.column);
        // Only the length matters to the cursor here. The temporary string lives until the end of
        // the full expression, so the pointer stays valid during the call.
        put_text(std::string(static_cast<std::size_t>(c.length), 'x').c_str(), 0x1E);
        EXPECT_EQ(cursor(), c.to) << c.name;
        EXPECT_EQ(bios_cursor_word(), c.to) << c.name;
    }
}

TEST_F(VideoOutput, PutTextRunsOnIntoTheNextRowAndNeverScrolls) {
    // Dots in 0x07 mark cells that were not written; the text below uses neither, so the exact end
    // of a run shows in both characters and attributes.
    fill_plain('.', 0x07);
    move_cursor(3, 70);
    // Twenty characters from column 70: ten fill the row and ten go on into row 4, columns 0 to 9,
    // which is why the attribute changes between columns 9 and 10.
    put_text("0123456789ABCDEFGHIJ", 0x1E);
    EXPECT_EQ(pc::screen_row_text(3), repeat(".", 70) + "0123456789");
    EXPECT_EQ(pc::screen_row_text(4), "ABCDEFGHIJ" + repeat(".", 70));
    EXPECT_EQ(pc::screen_attribute(4, 9), 0x1E);
    EXPECT_EQ(pc::screen_attribute(4, 10), 0x07);

    // A full row at column 0: the cursor shows at the start of the next row.
    cursor_on();
    move_cursor(6, 0);
    put_text(repeat("=", 80).c_str(), 0x1E);
    // The model keeps column 80 while the display is already on row 7, so the two are checked
    // separately.
    EXPECT_EQ(cursor(), (Position{6, 80}));
    EXPECT_EQ(shown(), (Position{7, 0}));

    // Past the last cell the text goes on below the page, and nothing moves up.
    move_cursor(24, 75);
    put_text("bottom-row", 0x1E);
    EXPECT_EQ(pc::screen_row_text(24), repeat(".", 75) + "botto");
    EXPECT_EQ(pc::screen_row_text(0), repeat(".", 80));
    EXPECT_EQ(pc::read_byte(0xB800, 4000), 'm');  // the cell after (24, 79), off the page
    EXPECT_EQ(cursor(), (Position{24, 0}));
}

TEST_F(VideoOutput, PutTextInFortyColumnsWrapsAtForty) {
    pc::write_word(pc::bda::kSegment, pc::bda::kColumns, 40);
    init_video();
    move_cursor(0, 30);
    // Columns 30 to 39 take a to j, so k opens the next row. 30 + 15 = 45 is past 40 and leaves
    // the cursor at column 5 of row 1.
    put_text("abcdefghijklmno", 0x1E);
    EXPECT_EQ(cursor(), (Position{1, 5}));
    EXPECT_EQ(pc::screen_char(1, 0), 'k');
    EXPECT_EQ(screen_state.cell_offset, (40 + 5) * 2);
}

TEST_F(VideoOutput, EveryPackedAttributeSurvivesPutTextUnchanged) {
    // The 256 values fill rows 0 to 3, and the copies made through the colour pair go ten rows
    // lower, so neither set overwrites the other.
    for (int a = 0; a < 256; ++a) {
        move_cursor(a / 80, a % 80);
        put_text("\xDB", a);
        EXPECT_EQ(pc::screen_attribute(a / 80, a % 80), a) << a;
        int fg = 0, bg = 0;
        // Splitting a value and writing the pair back must give the same byte for all 256 values,
        // blink bit included; code that saves and redraws a colour through a pair depends on it.
        attribute_to_pair(a, fg, bg);
        move_cursor(10 + a / 80, a % 80);
        put_string("\xDB", fg, bg);
        EXPECT_EQ(pc::screen_attribute(10 + a / 80, a % 80), a) << a;
    }
    // 0x9E: yellow (14) on blue (1), blinking.
    move_cursor(20, 0);
    // Blinking travels in the foreground number as an added 16: 30 is 14 + 16. The 16 becomes bit
    // 7 of the attribute, giving 0x80 + 0x10 + 0x0E = 0x9E.
    put_string("x", 30, 1);
    EXPECT_EQ(pc::screen_attribute(20, 0), 0x9E);
}

// The entries differ in three ways: whether colours are a packed byte, a pair or left alone, how
// many cells they write, and whether the cursor advances. The put_ calls end at column 6; set_cell
// and the repeat_ calls leave it at 5, even after writing three cells.
TEST_F(VideoOutput, SingleCellOperationsWriteTheirCellsAndMoveTheCursorOrNot) {
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* row_text;        // columns 3 to 9 of row 2 afterwards
        std::vector<std::uint8_t> attributes;  // of columns 5 to 8
        Position cursor_after;
    };
    const Case cases[] = {
        {"put_char", [] { put_char('A', 0x1E); }, "zzAzzzz", {0x1E, 0x5A, 0x5A, 0x5A}, {2, 6}},
        {"put_cell", [] { put_cell('A', 14, 1); }, "zzAzzzz", {0x1E, 0x5A, 0x5A, 0x5A}, {2, 6}},
        {"put_cell blinking", [] { put_cell('A', 30, 1); }, "zzAzzzz", {0x9E, 0x5A, 0x5A, 0x5A}, {2, 6}},
        {"set_cell", [] { set_cell('A', 14, 1); }, "zzAzzzz", {0x1E, 0x5A, 0x5A, 0x5A}, {2, 5}},
        {"repeat_cell", [] { repeat_cell(3, 'B', 15, 4); }, "zzBBBzz", {0x4F, 0x4F, 0x4F, 0x5A}, {2, 5}},
        {"repeat_cell of 0", [] { repeat_cell(0, 'B', 15, 4); }, "zzzzzzz", {0x5A, 0x5A, 0x5A, 0x5A}, {2, 5}},
        {"repeat_char keeps colours", [] { repeat_char(3, 'C'); }, "zzCCCzz", {0x5A, 0x5A, 0x5A, 0x5A}, {2, 5}},
        {"put_tty keeps colours", [] { put_tty('D'); }, "zzDzzzz", {0x5A, 0x5A, 0x5A, 0x5A}, {2, 6}},
    };
    for (const auto& c : cases) {
        // Neither z nor 0x5A is written by a case, so a cell that still has them was left alone.
        // Refilling each round removes what the previous case drew.
        fill_plain('z', 0x5A);
        move_cursor(2, 5);
        c.run();
        // Cutting by bytes matches columns only because this row is plain ASCII; codes such as 9
        // come back as longer glyphs in the row text.
        EXPECT_EQ(pc::screen_row_text(2).substr(3, 7), c.row_text) << c.name;
        std::vector<std::uint8_t> attributes;
        for (int col = 5; col <= 8; ++col) attributes.push_back(pc::screen_attribute(2, col));
        EXPECT_EQ(attributes, c.attributes) << c.name;
        EXPECT_EQ(cursor(), c.cursor_after) << c.name;
    }
}

// The pair for a blinking cell carries the blink bit twice: 0x9E reads as foreground 30 (14 + 16)
// and background 9, the whole high half of the byte. make_attribute must accept that form and
// return 0x9E again.
TEST_F(VideoOutput, ReadCellGivesCharacterAndColourPair) {
    poke_cell(4, 4, 'Q', 0x9E);
    move_cursor(4, 4);
    std::uint8_t character = 0;
    int fg = -1, bg = -1;
    EXPECT_EQ(read_cell(character, fg, bg), 0);
    EXPECT_EQ(character, 'Q');
    EXPECT_EQ(fg, 30);
    EXPECT_EQ(bg, 9);
    EXPECT_EQ(make_attribute(fg, bg), 0x9E);
    EXPECT_EQ(cursor(), (Position{4, 4}));
    // Off the screen there is no cell to read, so the call must report -1 and not return whatever
    // memory lies at a computed address.
    move_cursor(-1, 4);
    EXPECT_EQ(read_cell(character, fg, bg), -1);
}

// ---------------------------------------------------------------------------
// Advancing, scrolling and teletype output

TEST_F(VideoOutput, AdvanceCursorMovesRightAndWraps) {
    // Column 79 and column 80 both lead to the start of the next row, so a cursor left just past
    // the edge by a full row does not skip a cell or a row.
    const std::pair<Position, Position> cases[] = {
        {{3, 10}, {3, 11}}, {{5, 79}, {6, 0}}, {{5, 80}, {6, 0}}, {{0, 0}, {0, 1}}, {{23, 79}, {24, 0}}};
    for (const auto& [from, to] : cases) {
        move_cursor(from.row, from.column);
        advance_cursor();
        EXPECT_EQ(cursor(), to) << from;
        EXPECT_EQ(bios_cursor_word(), to) << from;
    }
}

TEST_F(VideoOutput, AdvanceCursorAtTheLastCellScrollsAndBlanksTheBottomRowInItsFirstColour) {
    fill_recognisably();
    // The first cell of the bottom row decides the colour of the row that scrolling opens up. Its
    // 0x4E is checked across all 80 columns below. The poke comes before the snapshot so that row
    // 23 is compared with the q in place.
    poke_cell(24, 0, 'q', 0x4E);
    std::vector<std::string> before;
    for (int r = 0; r < 25; ++r) before.push_back(pc::screen_row_text(r));
    std::vector<std::uint8_t> row_one_attributes;
    for (int c = 0; c < 80; ++c) row_one_attributes.push_back(pc::screen_attribute(1, c));
    cursor_on();
    move_cursor(24, 79);
    advance_cursor();
    // After scrolling by one, row r must hold what row r + 1 held, which covers rows 0 to 23; row
    // 24 is the new blank one.
    for (int r = 0; r < 24; ++r) EXPECT_EQ(pc::screen_row_text(r), before[static_cast<std::size_t>(r + 1)]) << r;
    // Attributes have to move with their characters, so row 0 is compared with the colours row 1
    // had before.
    for (int c = 0; c < 80; ++c) EXPECT_EQ(pc::screen_attribute(0, c), row_one_attributes[static_cast<std::size_t>(c)]);
    EXPECT_EQ(pc::screen_row_text(24), repeat(" ", 80));
    for (int c = 0; c < 80; ++c) EXPECT_EQ(pc::screen_attribute(24, c), 0x4E) << c;
    EXPECT_EQ(cursor(), (Position{24, 0}));
    EXPECT_EQ(shown(), (Position{24, 0}));
}

// Control codes only act; they draw nothing. Backspace moves without erasing and can climb to the
// end of the previous row, and a line feed keeps its column, so (5, 10) goes to (6, 10). An
// ordinary character at column 79 moves straight on to (6, 0), where put_text would stop at column
// 80.
TEST_F(VideoOutput, PutTtyHandlesBellBackspaceReturnAndLineFeed) {
    struct Case {
        const char* name;
        std::uint8_t character;
        Position from;
        Position to;
        bool scrolls;
        bool beeps;
    };
    const Case cases[] = {
        {"bell", 7, {5, 5}, {5, 5}, false, true},
        {"backspace", 8, {5, 10}, {5, 9}, false, false},
        {"backspace at column 0", 8, {5, 0}, {4, 79}, false, false},
        {"backspace at the top-left corner", 8, {0, 0}, {0, 0}, false, false},
        {"carriage return", 13, {5, 10}, {5, 0}, false, false},
        {"line feed", 10, {5, 10}, {6, 10}, false, false},
        {"line feed on the bottom row", 10, {24, 10}, {24, 10}, true, false},
        {"a character", 'k', {5, 79}, {6, 0}, false, false},
    };
    for (const auto& c : cases) {
        fill_recognisably();
        // Rows are saved afresh after each fill: 5 and 24 to show that nothing was drawn, and 6
        // because a scroll moves it up into row 5.
        const std::string row_24 = pc::screen_row_text(24);
        const std::string row_5 = pc::screen_row_text(5);
        const std::string row_6 = pc::screen_row_text(6);
        // Tones pile up on the scripted machine, so they are cleared for each case; otherwise the
        // bell would count against the silent cases after it.
        pc::scripted().clear_tones();
        move_cursor(c.from.row, c.from.column);
        put_tty(c.character);
        EXPECT_EQ(cursor(), c.to) << c.name;
        if (c.scrolls) {
            EXPECT_EQ(pc::screen_row_text(23), row_24) << c.name;
            EXPECT_EQ(pc::screen_row_text(24), repeat(" ", 80)) << c.name;
        } else {
            EXPECT_EQ(pc::screen_row_text(24), row_24) << c.name;
        }
        // The k replaces the last cell of row 5, so that row can no longer equal its saved text
        // and just the one cell is checked.
        if (c.character == 'k')
            EXPECT_EQ(pc::screen_char(5, 79), 'k');
        else
            EXPECT_EQ(pc::screen_row_text(5), c.scrolls ? row_6 : row_5) << c.name;
        if (c.beeps) {
            ASSERT_EQ(pc::scripted().tones().size(), 1u) << c.name;
            EXPECT_EQ(pc::scripted().tones()[0].frequency_hz, 500u);
            EXPECT_EQ(pc::scripted().tones()[0].ticks, 4u);
        } else {
            EXPECT_TRUE(pc::scripted().tones().empty()) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------
// Runs, rectangles and the BIOS services

TEST_F(VideoOutput, PaintAttributeRewritesColoursOnly) {
    // The run is counted in cells, not columns: four cells from (3, 78) cover the last two of row
    // 3 and the first two of row 4.
    fill_plain('p', 0x07);
    paint_attribute(3, 78, 0x70, 4);
    EXPECT_EQ(pc::screen_row_text(3), repeat("p", 80));
    EXPECT_EQ(pc::screen_attribute(3, 77), 0x07);
    EXPECT_EQ(pc::screen_attribute(3, 78), 0x70);
    EXPECT_EQ(pc::screen_attribute(3, 79), 0x70);
    EXPECT_EQ(pc::screen_attribute(4, 0), 0x70);  // the run goes on into the next row
    EXPECT_EQ(pc::screen_attribute(4, 1), 0x70);
    EXPECT_EQ(pc::screen_attribute(4, 2), 0x07);
    // Five cells from column -2 cover columns -2 to 2, so 0, 1 and 2 are painted. Plain offset
    // arithmetic would put the first two at the end of row 5, which the next two checks rule out.
    paint_attribute(6, -2, 0x4F, 5);  // the two cells left of the screen are dropped
    EXPECT_EQ(pc::screen_attribute(5, 78), 0x07);
    EXPECT_EQ(pc::screen_attribute(5, 79), 0x07);
    EXPECT_EQ(pc::screen_attribute(6, 2), 0x4F);
    EXPECT_EQ(pc::screen_attribute(6, 3), 0x07);
}

TEST_F(VideoOutput, FillRowRunsFromThePositionAndLeavesTheCursorThere) {
    fill_plain('.', 0x07);
    // Two cells fit on row 3 and three continue on row 4. The cursor goes to the start of the run,
    // not to its end.
    fill_row(3, 78, 'x', 0x1F, 5);
    EXPECT_EQ(pc::screen_row_text(3), repeat(".", 78) + "xx");
    EXPECT_EQ(pc::screen_row_text(4), "xxx" + repeat(".", 77));
    EXPECT_EQ(pc::screen_attribute(4, 2), 0x1F);
    EXPECT_EQ(cursor(), (Position{3, 78}));
    // Of columns -3 to 1 just 0 and 1 exist, so the count is used up by the dropped cells and two
    // y remain.
    fill_row(6, -3, 'y', 0x1F, 5);  // cells left of the screen are dropped
    EXPECT_EQ(pc::screen_row_text(5), repeat(".", 80));
    EXPECT_EQ(pc::screen_row_text(6), "yy" + repeat(".", 78));
}

TEST_F(VideoOutput, FillRectFillsItsRowsAndStopsAtTheScreenEdge) {
    fill_plain('.', 0x07);
    // The arguments are row, column, height and width: rows 2 to 4, columns 5 to 8. Cell (4, 8),
    // checked below, is the last corner.
    fill_rect(2, 5, 3, 4, '#', 0x2A);
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(pc::screen_row_text(r), r >= 2 && r <= 4 ? "....." + repeat("#", 4) + repeat(".", 71) : repeat(".", 80))
            << r;
    EXPECT_EQ(pc::screen_attribute(4, 8), 0x2A);
    fill_rect(10, 76, 2, 10, '#', 0x2A);  // past the right edge: clipped, not wrapped
    EXPECT_EQ(pc::screen_row_text(10), repeat(".", 76) + "####");
    EXPECT_EQ(pc::screen_row_text(11), repeat(".", 76) + "####");
    EXPECT_EQ(pc::screen_row_text(12), repeat(".", 80));
}

TEST_F(VideoOutput, ClearAndResetScreen) {
    fill_recognisably();
    clear_screen(0x1F);
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(pc::screen_row_text(r), repeat(" ", 80));
        // ASSERT stops at the first wrong cell, as a screen in the wrong colour would otherwise
        // report 2000 failures.
        for (int c = 0; c < 80; ++c) ASSERT_EQ(pc::screen_attribute(r, c), 0x1F);
    }
    fill_recognisably();
    // Starting away from the corner shows that reset_screen homes the cursor, in the model and in
    // the BIOS word, besides blanking the page in 0x07.
    move_cursor(10, 10);
    reset_screen();
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(pc::screen_row_text(r), repeat(" ", 80));
        for (int c = 0; c < 80; ++c) ASSERT_EQ(pc::screen_attribute(r, c), 0x07);
    }
    EXPECT_EQ(cursor(), (Position{0, 0}));
    EXPECT_EQ(bios_cursor_word(), (Position{0, 0}));
}

TEST_F(VideoOutput, ClearToEndOfLineBlanksCharactersAndKeepsColours) {
    struct Case {
        const char* name;
        // Modes 5 and 6 are refused with -1 and change nothing, while mode 4 is handled like text.
        // At column 80 the call succeeds with nothing to blank.
        std::uint8_t mode;
        Position at;
        int result;
        int blanked_from;  // first blanked column of row 2, 80 for none
    };
    const Case cases[] = {
        {"mid-row", 3, {2, 70}, 0, 70},
        {"row start", 3, {2, 0}, 0, 0},
        {"last column", 3, {2, 79}, 0, 79},
        {"past the last column", 3, {2, 80}, 0, 80},
        {"graphics mode 5", 5, {2, 70}, -1, 80},
        {"graphics mode 6", 6, {2, 70}, -1, 80},
        {"graphics mode 4 has characters", 4, {2, 70}, 0, 70},
    };
    for (const auto& c : cases) {
        // A fresh machine per case keeps the mode byte of one case out of the next. init_video
        // must follow the mode write, since the model takes the mode from there.
        boot(VideoAdapter::Vga);
        pc::write_byte(pc::bda::kSegment, pc::bda::kVideoMode, c.mode);
        init_video();
        fill_recognisably();
        const std::string row_2 = pc::screen_row_text(2);
        const std::string row_3 = pc::screen_row_text(3);
        std::vector<std::uint8_t> attributes;
        for (int col = 0; col < 80; ++col) attributes.push_back(pc::screen_attribute(2, col));
        move_cursor(c.at.row, c.at.column);
        EXPECT_EQ(clear_to_eol(), c.result) << c.name;
        // Expected text is the old row up to blanked_from and spaces after it; with 80 the space
        // part is empty and the row must be unchanged.
        EXPECT_EQ(pc::screen_row_text(2),
                  row_2.substr(0, static_cast<std::size_t>(c.blanked_from)) + repeat(" ", 80 - c.blanked_from))
            << c.name;
        EXPECT_EQ(pc::screen_row_text(3), row_3) << c.name;
        for (int col = 0; col < 80; ++col)
            EXPECT_EQ(pc::screen_attribute(2, col), attributes[static_cast<std::size_t>(col)]) << c.name;
        EXPECT_EQ(cursor(), c.at) << c.name;
    }
}

TEST_F(VideoOutput, SetBorderColourTakesZeroToFifteen) {
    const std::pair<int, int> cases[] = {{0, 0}, {7, 0}, {15, 0}, {16, -1}, {-1, -1}, {255, -1}};
    for (const auto& [colour, result] : cases) {
        // Setting 9 first makes a refusal visible: after 16, -1 or 255 the stored colour must
        // still be 9.
        ASSERT_EQ(set_border_colour(9), 0);
        EXPECT_EQ(set_border_colour(colour), result) << colour;
        const int expected = result == 0 ? colour : 9;
        // The low four bits of the palette byte hold the border colour; the rest is masked off so
        // that other settings in it do not matter.
        EXPECT_EQ(pc::read_byte(pc::bda::kSegment, pc::bda::kCrtPalette) & 0x0F, expected) << colour;
    }
}

TEST_F(VideoOutput, ReadEquipmentDecodesTheEquipmentWordAndMemorySize) {
    struct Case {
        const char* name;
        pc::MachineProfile profile;
        Equipment expected;
    };
    // Each count differs from the default profile's, so a field decoded from the wrong bits of the
    // equipment word shows up.
    pc::MachineProfile rich;
    rich.printers = 3;
    rich.game_port = true;
    rich.serial_ports = 4;
    rich.floppy_drives = 2;
    rich.conventional_kb = 512;
    pc::MachineProfile bare;
    // The default profile has no game port, so zeroing these three is enough to empty the machine;
    // memory and the colour display remain.
    bare.printers = 0;
    bare.serial_ports = 0;
    bare.floppy_drives = 0;
    const Case cases[] = {
        {"default", pc::MachineProfile{}, {1, 0, 2, 1, 1, 640}},
        {"everything", rich, {3, 1, 4, 2, 1, 512}},
        {"nothing", bare, {0, 0, 0, 0, 1, 640}},
        {"monochrome", pc::profile_for(VideoAdapter::Mda), {1, 0, 2, 1, 0, 640}},
    };
    for (const auto& c : cases) {
        boot(c.profile);
        const Equipment e = read_equipment();
        EXPECT_EQ(e.printers, c.expected.printers) << c.name;
        EXPECT_EQ(e.game_port, c.expected.game_port) << c.name;
        EXPECT_EQ(e.serial_ports, c.expected.serial_ports) << c.name;
        EXPECT_EQ(e.floppy_drives, c.expected.floppy_drives) << c.name;
        EXPECT_EQ(e.colour, c.expected.colour) << c.name;
        EXPECT_EQ(e.memory_kb, c.expected.memory_kb) << c.name;
        // is_monochrome must be the exact opposite of the colour field, since both describe the
        // same adapter.
        EXPECT_EQ(is_monochrome(), c.expected.colour == 0) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Formatted output

TEST_F(VideoOutput, PrintFmtWithoutInterpretingWritesTheTextAsIs) {
    // With a first argument of 0 each character, control codes included, takes one cell: 42-ab,
    // the tab and the bar make seven columns. The colours 14 on 1 pack to 0x1E.
    fill_plain('.', 0x07);
    move_cursor(1, 0);
    print_fmt(0, 14, 1, "%d-%s\t|", 42, "ab");
    EXPECT_EQ(pc::screen_row_text(1), "42-ab○|" + repeat(".", 73));  // the tab is character 9
    EXPECT_EQ(pc::screen_attribute(1, 6), 0x1E);
    EXPECT_EQ(cursor(), (Position{1, 7}));
}

TEST_F(VideoOutput, PrintFmtInterpretingExpandsTabsAndGivesControlsToTheTeletype) {
    fill_plain('.', 0x5A);
    move_cursor(4, 0);
    // The tab runs to the next multiple of 8, so from column 2 it writes six blanks and c lands at
    // column 8. The newline also returns to column 0, unlike put_tty(10), which keeps the column.
    // Passing e through %c keeps it out of the \x82 escape, which would otherwise take it as
    // another hex digit.
    print_fmt(1, 14, 1, "ab\tc\nd\x82%c", 'e');
    EXPECT_EQ(pc::screen_row_text(4), "ab      c" + repeat(".", 71));
    EXPECT_EQ(pc::screen_row_text(5), "dée" + repeat(".", 77));  // 0x82 is é
    // Columns 2 to 7 are included on purpose: the blanks of an expanded tab are painted in the
    // given colours, not just skipped.
    for (int col = 0; col < 9; ++col) EXPECT_EQ(pc::screen_attribute(4, col), 0x1E) << col;
    EXPECT_EQ(pc::screen_attribute(5, 1), 0x5A);  // codes above 127 keep the cell's colour
    EXPECT_EQ(pc::screen_attribute(5, 2), 0x1E);
    EXPECT_EQ(cursor(), (Position{5, 3}));

    pc::scripted().clear_tones();
    print_fmt(1, 7, 0, "\a");
    ASSERT_EQ(pc::scripted().tones().size(), 1u);
    EXPECT_EQ(pc::scripted().tones()[0].frequency_hz, 500u);
}

TEST_F(VideoOutput, PrintFmtCutsTheResultToItsBuffer) {
    fill_plain('.', 0x07);
    move_cursor(0, 0);
    const std::string long_text(300, 'L');
    // Of 300 characters 149 survive: 80 on row 0 and 69 on row 1. The cursor follows the shortened
    // text, so it ends at (1, 69).
    print_fmt(0, 7, 0, "%s", long_text.c_str());
    EXPECT_EQ(pc::screen_row_text(0), repeat("L", 80));
    EXPECT_EQ(pc::screen_row_text(1), repeat("L", 69) + repeat(".", 11));  // 149 characters in all
    EXPECT_EQ(cursor(), (Position{1, 69}));
}

// ---------------------------------------------------------------------------
// Adapters

TEST_F(VideoOutput, MonochromeWritesGoToSegmentB000) {
    boot(VideoAdapter::Mda);
    move_cursor(0, 0);
    put_text("Mono", 0x0F);
    // Recolours just the M, so that byte 1 changes while byte 7, the attribute of the fourth cell,
    // keeps 0x0F. Characters sit at even addresses and attributes at odd ones.
    paint_attribute(0, 0, 0x70, 1);
    EXPECT_EQ(pc::read_byte(0xB000, 0), 'M');
    EXPECT_EQ(pc::read_byte(0xB000, 1), 0x70);
    EXPECT_EQ(pc::read_byte(0xB000, 7), 0x0F);
    EXPECT_EQ(pc::read_byte(0xB800, 0), 0);  // nothing where a colour adapter's memory would be
    EXPECT_EQ(pc::screen_row_text(0).substr(0, 4), "Mono");
}

TEST_F(VideoOutput, CgaWritesTheSameCellsAsVga) {
    // The same script is run on both adapters, covering cells with given colours, cells that keep
    // theirs, runs that cross a row end, rectangles, formatted output and scrolling. A new drawing
    // function belongs in here too if it treats the CGA differently.
    auto draw = [] {
        fill_recognisably();
        move_cursor(2, 3);
        put_text("Snow-free or not", 0x1E);
        put_string(" pair", 30, 2);
        put_char('!', 0x4F);
        put_cell('?', 12, 3);
        set_cell('*', 1, 7);
        repeat_cell(5, '-', 2, 0);
        repeat_char(90, '+');
        paint_attribute(10, 75, 0x2F, 12);
        fill_row(12, 0, 'f', 0x31, 100);
        fill_rect(15, 10, 3, 20, 'r', 0x52);
        move_cursor(20, 76);
        print_fmt(1, 10, 0, "tab\there\nnext %d", 7);
        // From the last cell this scrolls the page once; the line feed after the t then scrolls it
        // again from the bottom row.
        move_cursor(24, 79);
        advance_cursor();
        put_tty('t');
        put_tty(10);
        move_cursor(22, 5);
        clear_to_eol();
        // The bytes are returned by value, so the VGA result survives the boot of the second
        // machine.
        return video_memory();
    };
    boot(VideoAdapter::Vga);
    const std::vector<std::uint8_t> vga = draw();
    boot(VideoAdapter::Cga);
    // The comparison proves something only if the model is not in its snow-free state here, so the
    // test stops if it is.
    ASSERT_EQ(screen_state.snow_free, 0);
    const std::vector<std::uint8_t> cga = draw();
    EXPECT_TRUE(vga == cga);
}

// ---------------------------------------------------------------------------
// Bad input: positions off the screen and counts past video memory

struct BadCase {
    const char* name;
    // Includes the cursor move where one is needed, so the positioning itself runs under the
    // memory guard as well.
    std::function<void()> run;
    bool screen_unchanged;  // the visible page must stay as it was
};

// TestWithParam is itself the fixture base here, so booting and shutting down are done in this
// class and not inherited from VideoMachine. Each adapter gets its own run of the whole table.
class VideoOutputBadInput : public testing::TestWithParam<VideoAdapter> {
protected:
    void SetUp() override { boot(GetParam()); }
    void TearDown() override {
        reset_video_state();
        pc::shutdown();
    }
};

TEST_P(VideoOutputBadInput, NothingIsWrittenOutsideVideoMemory) {
    // 40000 characters need 80000 bytes of cells, more than a 64 KB segment can address, so an
    // offset kept in 16 bits would wrap around within the run.
    const std::string huge(40000, 'h');
    // The machine is booted once for the table, so entries that depend on the cursor place it
    // themselves. Several draw again after moving from an off-screen position, which would reveal
    // a cursor pulled back onto the page. Some stop just short: 999 cells from column -1000 end at
    // column -2. "%0140d" stays under the 149-character cut, so ten digits land on row 24 and the
    // other 130 run past it.
    const BadCase cases[] = {
        {"put_text above the screen", [] { move_cursor(-1, 10); put_text("hello", 0x1F); }, true},
        {"put_text below the screen", [] { move_cursor(25, 0); put_text("hello", 0x1F); }, true},
        {"put_text left of the screen", [] { move_cursor(3, -1); put_text("hello", 0x1F); }, true},
        {"put_text right of the screen", [] { move_cursor(3, 81); put_text("hello", 0x1F); }, true},
        {"put_text far off", [] { move_cursor(INT_MAX, INT_MIN); put_text("hello", 0x1F); }, true},
        {"row 256 is not row 0", [] { move_cursor(256, 0); put_text("hello", 0x1F); }, true},
        {"put_text of nothing", [] { move_cursor(3, 3); put_text(nullptr, 0x1F); }, true},
        {"put_char off the screen", [] { move_cursor(-5, -5); put_char('c', 0x1F); put_char('c', 0x1F); }, true},
        {"put_cell off the screen", [] { move_cursor(40, 2); put_cell('c', 1, 2); }, true},
        {"set_cell off the screen", [] { move_cursor(2, 200); set_cell('c', 1, 2); }, true},
        {"repeat_cell off the screen", [] { move_cursor(-1, -1); repeat_cell(INT_MAX, 'c', 1, 2); }, true},
        {"repeat_char off the screen", [] { move_cursor(99, 0); repeat_char(500, 'c'); }, true},
        {"put_tty off the screen", [] { move_cursor(-1, 0); put_tty('c'); put_tty(10); put_tty(8); put_tty(13); }, true},
        {"advance_cursor off the screen", [] { move_cursor(25, 79); advance_cursor(); put_char('c', 0x1F); }, true},
        {"clear_to_eol off the screen", [] { move_cursor(30, 0); clear_to_eol(); }, true},
        {"cursor_left off the screen", [] { move_cursor(30, 5); cursor_left(); put_char('c', 0x1F); }, true},
        {"repeat_cell of a negative count", [] { move_cursor(0, 0); repeat_cell(-5, 'c', 1, 2); }, true},
        {"repeat_char of INT_MIN", [] { move_cursor(0, 0); repeat_char(INT_MIN, 'c'); }, true},
        {"fill_row above", [] { fill_row(-1, 0, 'f', 0x1F, 80); }, true},
        {"fill_row below", [] { fill_row(25, 0, 'f', 0x1F, 80); }, true},
        {"fill_row right", [] { fill_row(0, 80, 'f', 0x1F, 80); }, true},
        {"fill_row far left", [] { fill_row(3, -1000, 'f', 0x1F, 999); }, true},
        {"fill_row far off", [] { fill_row(INT_MIN, INT_MAX, 'f', 0x1F, INT_MAX); }, true},
        {"fill_rect outside", [] { fill_rect(25, 0, 5, 80, 'f', 0x1F); fill_rect(0, 80, 25, 5, 'f', 0x1F); }, true},
        {"fill_rect of negative size", [] { fill_rect(2, 2, -3, 10, 'f', 0x1F); fill_rect(2, 2, 3, -10, 'f', 0x1F); }, true},
        {"fill_rect far off", [] { fill_rect(INT_MAX, INT_MAX, INT_MAX, INT_MAX, 'f', 0x1F); }, true},
        {"paint_attribute above", [] { paint_attribute(-3, 0, 0x70, 100); }, true},
        {"paint_attribute far left", [] { paint_attribute(0, -100000, 0x70, 5); }, true},
        {"paint_attribute right", [] { paint_attribute(3, 80, 0x70, 5); }, true},
        {"paint_attribute negative count", [] { paint_attribute(3, 3, 0x70, -5); }, true},
        {"print_fmt off the screen", [] { move_cursor(-2, 0); print_fmt(1, 7, 0, "%s\tx\n", "text"); }, true},
        {"a long text from the last cell", [&huge] { move_cursor(24, 79); put_text(huge.c_str(), 0x1F); }, false},
        {"repeat_cell of INT_MAX", [] { move_cursor(0, 0); repeat_cell(INT_MAX, 'c', 1, 2); }, false},
        {"repeat_char of INT_MAX from the last cell", [] { move_cursor(24, 79); repeat_char(INT_MAX, 'c'); }, false},
        {"fill_row of INT_MAX", [] { fill_row(0, 0, 'f', 0x1F, INT_MAX); }, false},
        {"fill_row from the last cell", [] { fill_row(24, 79, 'f', 0x1F, 100000); }, false},
        {"fill_rect larger than the screen", [] { fill_rect(-5, -5, 100, 200, 'f', 0x1F); }, false},
        {"paint_attribute of INT_MAX", [] { paint_attribute(24, 79, 0x70, INT_MAX); }, false},
        {"print_fmt at the end", [] { move_cursor(24, 70); print_fmt(0, 7, 0, "%0140d", 1); }, false},
        {"clear_screen", [] { clear_screen(0x1F); }, false},
        {"reset_screen", [] { reset_screen(); }, false},
    };
    for (const auto& c : cases) {
        fill_recognisably();
        // Taken after the fill and before the guard and the call, so that any difference found
        // later comes from the case itself.
        const std::vector<std::uint8_t> page = visible_page();
        const MemoryGuard guard;
        c.run();
        EXPECT_TRUE(guard.canaries_intact()) << c.name;
        // Compared with an empty list, not just tested for emptiness, so that a failure prints
        // which writes went astray.
        EXPECT_EQ(guard.stray_writes(), std::vector<std::string>{}) << c.name;
        if (c.screen_unchanged) {
            EXPECT_TRUE(visible_page() == page) << c.name;
        } else {
            // Rejecting every oversized count would satisfy the memory checks, so these cases must
            // also change the page: the part of the run that fits has to be drawn.
            EXPECT_FALSE(visible_page() == page) << c.name << " should have drawn something";
        }
    }
}

// These three cover both values of the snow flag and both video segments: VGA is snow-free at
// 0xB800, CGA is not, and MDA writes at 0xB000.
INSTANTIATE_TEST_SUITE_P(Adapters, VideoOutputBadInput,
                         testing::Values(VideoAdapter::Vga, VideoAdapter::Cga, VideoAdapter::Mda),
                         [](const testing::TestParamInfo<VideoAdapter>& info) {
                             // Used as the suffix of the test name, where GoogleTest accepts only
                             // letters, digits and underscores, and each adapter's name must be
                             // different.
                             return std::string(pc::adapter_name(info.param));
                         });

}  // namespace

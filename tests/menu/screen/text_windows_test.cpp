// Text windows on the scripted machine: frames with titles and shadows, the
// frame sets, the six window slots, closing in any order, copying cells and
// rectangles (with the CGA burst rules giving the same bytes), plain boxes,
// the screen background with and without a fill string, and windows and
// copies reaching past the screen or past video memory.
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/video_machine.h"
#include "menu/state/working_settings.h"
#include "tests/support/screen_snapshot.h"

namespace {

using namespace video_test;
using pc::VideoAdapter;

class TextWindows : public VideoMachine {};

// Both ends are included, so columns 20 to 21 give two attributes, and `from` greater than `to`
// gives an empty vector.
std::vector<std::uint8_t> row_attributes(int row, int from, int to) {
    std::vector<std::uint8_t> a;
    for (int c = from; c <= to; ++c) a.push_back(pc::screen_attribute(row, c));
    return a;
}
// The expected counterpart of row_attributes: n must be to - from + 1, or the vectors differ in
// length and the comparison fails. The parentheses matter, since braces would select the
// initializer-list constructor.
std::vector<std::uint8_t> same(int n, std::uint8_t value) { return std::vector<std::uint8_t>(static_cast<std::size_t>(n), value); }

// ---------------------------------------------------------------------------
// Frames, titles, shadows

TEST_F(TextWindows, WindowWithShadowAndTitleDrawsFrameTitleAndShadowWhereExpected) {
    // The fill colour 0x1E differs from the frame, title, text and shadow colours used below, so
    // each cell shows whether it was painted and by which part.
    fill_plain('.', 0x1E);
    const std::vector<std::uint8_t> before = video_memory();
    // open_window takes the title and frame colours as arguments, but the inside is painted in
    // this slot's colour.
    colours.text_colour = 0x17;
    // The title is a writable array because drawing may cut it in place; a string literal could
    // not be passed.
    char title[] = "Twelve chars";
    ASSERT_EQ(std::strlen(title), 12u);
    const int handle = open_window(8, 20, 10, 60, title, 0x1F, 0x1B, 1);
    EXPECT_EQ(handle, 0);

    // The frame is 41 columns wide, 20 to 60, which leaves 20 dots before it and 19 after it. The
    // top row adds up as corner, bracket, 12 title characters, bracket, 25 horizontals and corner.
    const std::string dots20 = repeat(".", 20), dots19 = repeat(".", 19);
    EXPECT_EQ(pc::screen_row_text(7), repeat(".", 80));
    EXPECT_EQ(pc::screen_row_text(8), dots20 + "╓┤Twelve chars├" + repeat("─", 25) + "╖" + dots19);
    EXPECT_EQ(pc::screen_row_text(9), dots20 + "║" + repeat(" ", 39) + "║" + dots19);
    EXPECT_EQ(pc::screen_row_text(10), dots20 + "╙" + repeat("─", 39) + "╜" + dots19);
    EXPECT_EQ(pc::screen_row_text(11), repeat(".", 80));  // the shadow keeps the characters
    EXPECT_EQ(pc::screen_row_text(12), repeat(".", 80));

    // Brackets from column 21, horizontals from 35 to 59.
    EXPECT_EQ(row_attributes(8, 20, 21), same(2, 0x1B));
    EXPECT_EQ(row_attributes(8, 22, 33), same(12, 0x1F));
    EXPECT_EQ(row_attributes(8, 34, 60), same(27, 0x1B));
    EXPECT_EQ(row_attributes(9, 21, 59), same(39, 0x17));
    EXPECT_EQ(pc::screen_attribute(9, 20), 0x1B);
    EXPECT_EQ(pc::screen_attribute(9, 60), 0x1B);

    // Shadow: columns 18-19 of rows 9-11 and row 11 from 20 to 58, foreground
    // AND 7 on black; nowhere else.
    const std::uint8_t shade = 0x1E & 0x07;
    // The cells around the shadow are checked as well: the row of the top edge, column 17 on the
    // left, the columns right of the window and row 12. A shadow on the wrong side or one cell too
    // large would show there.
    EXPECT_EQ(row_attributes(8, 16, 19), same(4, 0x1E));
    for (int r = 9; r <= 11; ++r) {
        EXPECT_EQ(pc::screen_attribute(r, 17), 0x1E) << r;
        EXPECT_EQ(row_attributes(r, 18, 19), same(2, shade)) << r;
        EXPECT_EQ(row_attributes(r, 61, 63), same(3, 0x1E)) << r;
    }
    EXPECT_EQ(row_attributes(11, 20, 58), same(39, shade));
    EXPECT_EQ(row_attributes(11, 59, 62), same(4, 0x1E));
    EXPECT_EQ(row_attributes(12, 16, 62), same(47, 0x1E));

    // Closing needs the same rectangle as opening, since the handle is passed beside it. The
    // comparison covers all of video memory, so the shadow outside the frame must be undone too.
    close_window(8, 20, 10, 60, handle);
    EXPECT_TRUE(video_memory() == before);
    EXPECT_EQ(window_slots[0], nullptr);
}

TEST_F(TextWindows, ShadowTurnsBlinkAndBrightOffAndOnlyDrawsWhenAsked) {
    // 0xFE is the blink bit, background 7 and foreground 14. The AND with 7 leaves 0x06, so blink,
    // background and bright all go.
    fill_plain(0xB0, 0xFE);  // bright yellow on white, blinking
    draw_frame(5, 10, 7, 30, nullptr, 0x1F, 0x1B, 0, 0);
    EXPECT_EQ(pc::screen_attribute(6, 8), 0xFE);
    EXPECT_EQ(pc::screen_attribute(8, 15), 0xFE);
    draw_frame(5, 10, 7, 30, nullptr, 0x1F, 0x1B, 0xB0, 0);  // any nonzero flag
    // The two cells stand for the two parts of the shadow: (6, 8) is two columns left of the frame
    // and one row below its top, and (8, 15) lies in the row below its bottom.
    EXPECT_EQ(pc::screen_attribute(6, 8), 0x06);
    EXPECT_EQ(pc::screen_attribute(8, 15), 0x06);
    EXPECT_EQ(pc::screen_char(8, 15), 0xB0);
}

TEST_F(TextWindows, LongTitlesAreCutInTheCallersStringAndStayCut) {
    struct Case {
        const char* name;
        int right;  // of a window from (5, 10) to (7, right)
        const char* title;
        const char* after;
        std::string top_row;  // from column 10
    };
    // The width is right - left, here 20. A title of 21 is over it and is cut to 16: brackets at
    // 11 and 28, one horizontal at 29, corner at 30. With right 13 the width is 3, so four
    // characters are too many and width - 4 is negative, which leaves an empty title.
    const Case cases[] = {
        // As long as the width is not cut; the corner then lands after the
        // right bracket, past `right`.
        {"as long as the width: kept", 30, "abcdefghijklmnopqrst", "abcdefghijklmnopqrst",
         "╓┤abcdefghijklmnopqrst├╖"},
        {"one longer: cut to width - 4", 30, "abcdefghijklmnopqrstu", "abcdefghijklmnop",
         "╓┤abcdefghijklmnop├─╖"},
        {"far longer", 30, "abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnop", "╓┤abcdefghijklmnop├─╖"},
        {"short", 30, "Hi", "Hi", "╓┤Hi├" + repeat("─", 15) + "╖"},
        {"empty", 30, "", "", "╓" + repeat("─", 19) + "╖"},
        {"narrow window keeps no title", 13, "abcd", "", "╓──╖"},
    };
    for (const auto& c : cases) {
        fill_plain(' ', 0x07);
        // Each case gets its own copy, since the cut writes into the string and the table holds
        // literals.
        char title[64];
        std::strcpy(title, c.title);
        draw_frame(5, 10, 7, c.right, title, 0x1F, 0x1B, 0, 0);
        EXPECT_STREQ(title, c.after) << c.name;
        const std::string top = pc::screen_row_text(5);
        EXPECT_EQ(top.substr(0, 10), repeat(" ", 10)) << c.name;
        // Offsets and sizes here are bytes of UTF-8. The first ten columns are single-byte blanks,
        // so byte 10 is column 10, and from there the expected string's own byte length is
        // compared.
        EXPECT_EQ(top.substr(10, c.top_row.size()), c.top_row) << c.name;
        // The same string drawn again shows the same: the cut stays.
        const std::string first = pc::screen_row_text(5);
        // The second drawing goes through open_window, which must treat the title as draw_frame
        // did. A title cut to 16 is now under the width of 20, so it must not shrink again.
        fill_plain(' ', 0x07);
        const int handle = open_window(5, 10, 7, c.right, title, 0x1F, 0x1B, 0);
        EXPECT_STREQ(title, c.after) << c.name;
        EXPECT_EQ(pc::screen_row_text(5), first) << c.name;
        close_window(5, 10, 7, c.right, handle);
    }
}

TEST_F(TextWindows, ANullTitleDrawsAsEmpty) {
    fill_plain(' ', 0x07);
    const int handle = open_window(2, 0, 4, 10, nullptr, 0x1F, 0x1B, 0);
    // The window covers columns 0-10, and each of its eleven frame characters takes three bytes in
    // UTF-8, hence 11 * 3.
    EXPECT_EQ(pc::screen_row_text(2).substr(0, 11 * 3), "╓" + repeat("─", 9) + "╖");
    close_window(2, 0, 4, 10, handle);
}

TEST_F(TextWindows, EachFrameStyleDrawsItsSetAndOthersDrawSetZero) {
    // The nine sets, in the order top-left, top-right, bottom-left,
    // bottom-right, vertical, horizontal, left bracket, right bracket.
    const std::uint8_t sets[9][8] = {
        {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4, 0xB4, 0xC3}, {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD, 0xB5, 0xC6},
        {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xB9, 0xCC}, {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4, 0xB4, 0xC3},
        {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0}, {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
        {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2}, {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
        {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    };
    // Each pair is a style and the set it must draw. The styles just outside the range, 9 and -1,
    // and the extreme ones fall back to set 0.
    const std::pair<int, int> styles[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6},
                                          {7, 7}, {8, 8}, {9, 0}, {-1, 0}, {100, 0}, {INT_MIN, 0}};
    for (const auto& [style, set_index] : styles) {
        const std::uint8_t* set = sets[set_index];
        // The same check follows both ways of drawing, because the style reaches them differently:
        // draw_frame gets it as an argument and open_window reads frame_style.
        auto check = [&](const char* how) {
            // Frame (2, 2)-(6, 20) titled "T": brackets at 3 and 5.
            const std::pair<int, int> cells[8] = {{2, 2}, {2, 20}, {6, 2}, {6, 20}, {3, 2}, {2, 6}, {2, 3}, {2, 5}};
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(pc::screen_char(cells[i].first, cells[i].second), set[i])
                    << how << " style " << style << " piece " << i;
            EXPECT_EQ(pc::screen_char(3, 20), set[4]) << how << " style " << style;
            EXPECT_EQ(pc::screen_char(6, 10), set[5]) << how << " style " << style;
            EXPECT_EQ(pc::screen_char(2, 4), 'T') << how << " style " << style;
        };
        fill_plain('.', 0x07);
        char title[] = "T";
        draw_frame(2, 2, 6, 20, title, 0x1F, 0x1B, 0, style);
        check("draw_frame");
        fill_plain('.', 0x07);
        // frame_style has 16 bits. A plain cast of INT_MIN would keep its low bits, which are 0,
        // and so select a valid style; the clamp to -32768 keeps it out of range.
        frame_style = static_cast<std::int16_t>(std::clamp(style, -32768, 32767));
        const int handle = open_window(2, 2, 6, 20, title, 0x1F, 0x1B, 0);
        check("open_window");
        // There are thirteen styles and six slots, so without this close the opening would be
        // refused from the seventh round on.
        close_window(2, 2, 6, 20, handle);
        EXPECT_EQ(FRAME_SETS[static_cast<std::size_t>(set_index)][0], set[0]);
    }
}

TEST_F(TextWindows, DrawBoxDrawsSingleOrDoubleLinesAndPutsTheCursorBack) {
    struct Case {
        bool double_line;
        const char* top;
        const char* middle;
        const char* bottom;
    };
    const Case cases[] = {
        {false, "┌───────┐", "│.......│", "└───────┘"},
        {true, "╔═══════╗", "║.......║", "╚═══════╝"},
    };
    for (const auto& c : cases) {
        fill_plain('.', 0x07);
        // The cursor is parked away from the box, so that a box that left it at one of its own
        // corners would be noticed.
        move_cursor(20, 30);
        draw_box(2, 2, 5, 10, 15, 0, c.double_line);
        EXPECT_EQ(pc::screen_row_text(2), ".." + std::string(c.top) + repeat(".", 69));
        EXPECT_EQ(pc::screen_row_text(3), ".." + std::string(c.middle) + repeat(".", 69));
        EXPECT_EQ(pc::screen_row_text(4), ".." + std::string(c.middle) + repeat(".", 69));
        EXPECT_EQ(pc::screen_row_text(5), ".." + std::string(c.bottom) + repeat(".", 69));
        EXPECT_EQ(pc::screen_row_text(6), repeat(".", 80));
        // The colour arguments 15 and 0 are foreground and background and make the attribute 0x0F.
        EXPECT_EQ(row_attributes(2, 2, 10), same(9, 0x0F));
        EXPECT_EQ(pc::screen_attribute(3, 3), 0x07);  // the inside is not touched
        // The saved cursor holds the row in the high byte and the column in the low byte.
        EXPECT_EQ(screen_state.cursor, (20 << 8) | 30);
    }
}

// ---------------------------------------------------------------------------
// Window slots

TEST_F(TextWindows, TheSeventhWindowIsRefusedAndDrawsNothing) {
    fill_recognisably();
    const std::vector<std::uint8_t> original = video_memory();
    // Slots are handed out from 0 upwards. The windows stand directly below each other and have
    // shadows, so each one saves cells on which the shadow of the one before already lies.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(open_window(i * 3, 2, i * 3 + 2, 30, nullptr, 0x1F, 0x1B, 1), i);
    const std::vector<std::uint8_t> six_open = video_memory();
    EXPECT_EQ(open_window(5, 40, 10, 70, nullptr, 0x1F, 0x1B, 1), -1);
    EXPECT_TRUE(video_memory() == six_open);

    // -1 is among the ignored handles, and it is also what a refused opening returns. A caller may
    // therefore pass the result of open_window to close_window unchecked.
    for (int bad : {-1, 6, 100, INT_MIN}) {
        close_window(5, 40, 10, 70, bad);
        EXPECT_TRUE(video_memory() == six_open) << bad;
    }
    // A freed slot is the next one taken.
    close_window(6, 2, 8, 30, 2);
    EXPECT_EQ(window_slots[2], nullptr);
    close_window(6, 2, 8, 30, 2);  // an empty slot: nothing
    EXPECT_EQ(open_window(6, 2, 8, 30, nullptr, 0x1F, 0x1B, 1), 2);
    // The reverse order is needed for the original screen to return. Window 1 saved row 3 with the
    // shadow of window 0 on it, so closing window 0 first and window 1 later would put that shadow
    // back.
    for (int i = 5; i >= 0; --i) close_window(i * 3, 2, i * 3 + 2, 30, i);
    EXPECT_TRUE(video_memory() == original);
}

TEST_F(TextWindows, WindowsClosedOutOfOrderEachRestoreTheirOwnRectangle) {
    struct Window {
        int top, left, bottom, right;
        int handle = -1;
        std::vector<std::uint8_t> before{};  // video memory just before it opened
    };
    // The first two windows overlap in rows 5-8 and columns 20-30. The third is clear of both
    // frames, but its saved rectangle begins at row 15, the last row that the second one saved.
    Window windows[] = {{2, 5, 8, 30}, {5, 20, 12, 50}, {15, 40, 18, 70}};
    fill_recognisably();
    char title[] = "W";
    for (auto& w : windows) {
        w.before = video_memory();
        w.handle = open_window(w.top, w.left, w.bottom, w.right, title, 0x1F, 0x1B, 1);
    }
    // The saved rectangle: the window, two columns either side, three rows below.
    auto inside = [](const Window& w, int row, int column) {
        // The margins are part of the rule: the window at (2, 5)-(8, 30) gives back rows 2-11 and
        // columns 3-32, including cells that no frame or shadow touched.
        return row >= w.top && row <= w.bottom + 3 && column >= w.left - 2 && column <= w.right + 2;
    };
    // Window 0 is closed while window 1 still covers a part of it, which wipes that part of window
    // 1. When window 1 closes last, its saved cells bring back a piece of window 0, because they
    // were taken while window 0 was open.
    for (const int order : {0, 2, 1}) {
        const Window& w = windows[order];
        const std::vector<std::uint8_t> open = video_memory();
        close_window(w.top, w.left, w.bottom, w.right, w.handle);
        const std::vector<std::uint8_t> now = video_memory();
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                const std::size_t at = static_cast<std::size_t>((r * 80 + c) * 2);
                // Cells inside the saved rectangle return to what they were before this window
                // opened, not to what lies below it now. Cells outside must be as they were just
                // before the close.
                const auto& expected = inside(w, r, c) ? w.before : open;
                ASSERT_EQ(now[at], expected[at]) << "window " << order << " cell " << r << "," << c;
                ASSERT_EQ(now[at + 1], expected[at + 1]) << "window " << order << " cell " << r << "," << c;
            }
    }
}

// ---------------------------------------------------------------------------
// Copying cells and rectangles

class CellCopies : public testing::TestWithParam<VideoAdapter> {
protected:
    void SetUp() override { boot(GetParam()); }
    void TearDown() override {
        reset_video_state();
        pc::shutdown();
    }
};

TEST_P(CellCopies, SaveAndRestoreCopyExactlyTheirCells) {
    // Around the CGA's phases: 94 cells byte by byte, bursts of 240 words.
    const int counts[] = {1, 93, 94, 95, 239, 240, 241, 334, 335, 336, 574, 575, 1000, 1999, 2000, 2001, 5000};
    // The last offset is 482, which is row 3, column 1, so the copy does not start at the
    // beginning of a row.
    const std::uint16_t offsets[] = {0, 14, 3 * 160 + 2};
    constexpr std::size_t kCanary = 64;
    for (const int count : counts) {
        for (const std::uint16_t offset : offsets) {
            SCOPED_TRACE(testing::Message() << "count " << count << " offset " << offset);
            fill_recognisably();
            const std::vector<std::uint8_t> screen = video_memory();
            // The smallest of three limits decides: the count asked for, one page, and the cells
            // between the offset and the end of video memory. Doubling turns cells into bytes, so
            // a count of 5000 from offset 0 copies at most 4000.
            const std::size_t copied =
                std::min<std::size_t>({static_cast<std::size_t>(count), 2000, (screen.size() - offset) / 2}) * 2;
            std::vector<std::uint8_t> buffer(kCanary + 4000 + kCanary, 0xC3);
            save_cells(count, offset, buffer.data() + kCanary);
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                // The canaries on both sides and the unused rest of the buffer must still hold
                // 0xC3, so one loop catches a copy that is too long, too short or shifted.
                const bool in = i >= kCanary && i < kCanary + copied;
                ASSERT_EQ(buffer[i], in ? screen[offset + i - kCanary] : 0xC3) << "buffer byte " << i;
            }
            // The screen is overwritten between the two copies. Without this, a restore that did
            // nothing would leave the right bytes and pass.
            fill_plain('-', 0x70);
            const std::vector<std::uint8_t> blank = video_memory();
            restore_cells(count, offset, buffer.data() + kCanary);
            const std::vector<std::uint8_t> restored = video_memory();
            for (std::size_t i = 0; i < restored.size(); ++i) {
                const bool in = i >= offset && i < offset + copied;
                ASSERT_EQ(restored[i], in ? screen[i] : blank[i]) << "video byte " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, CellCopies,
                         testing::Values(VideoAdapter::Vga, VideoAdapter::Cga, VideoAdapter::Mda),
                         [](const testing::TestParamInfo<VideoAdapter>& info) {
                             // The name of the adapter replaces the index in the test's name, so a
                             // failure says which adapter it belongs to.
                             return std::string(pc::adapter_name(info.param));
                         });

TEST_F(TextWindows, SaveRegionCopiesRowAfterRow) {
    struct Case {
        const char* name;
        int top, left, bottom, right;
        // These are the values after clipping. Rows -2 to 1 and columns 75 to 90 leave rows 0-1
        // and columns 75-79, so two rows of five cells are expected.
        int first_row, first_column, rows, width;  // what lands in the buffer
    };
    const Case cases[] = {
        {"a rectangle", 3, 10, 5, 14, 3, 10, 3, 5},
        {"full rows in one copy", 3, 0, 5, 79, 3, 0, 3, 80},
        {"one cell", 24, 79, 24, 79, 24, 79, 1, 1},
        {"clipped at the edges", -2, 75, 1, 90, 0, 75, 2, 5},
        {"the whole screen and more", -5, -5, 40, 100, 0, 0, 25, 80},
    };
    for (const auto& c : cases) {
        fill_recognisably();
        std::vector<std::uint8_t> buffer(4000 + 64, 0xC3);
        EXPECT_EQ(save_region(c.top, c.left, c.bottom, c.right, buffer.data()), 0) << c.name;
        // `at` runs on without gaps from row to row, so the buffer must be packed. Cells clipped
        // away leave no hole, and the first visible cell is at byte 0 even if the rectangle starts
        // off the screen.
        std::size_t at = 0;
        for (int r = c.first_row; r < c.first_row + c.rows; ++r)
            for (int col = c.first_column; col < c.first_column + c.width; ++col) {
                ASSERT_EQ(buffer[at++], pc::screen_char(r, col)) << c.name << " " << r << "," << col;
                ASSERT_EQ(buffer[at++], pc::screen_attribute(r, col)) << c.name << " " << r << "," << col;
            }
        // Bytes after the last copied cell keep their fill. For the whole screen that starts at
        // byte 4000, so larger coordinates do not need a larger buffer.
        for (; at < buffer.size(); ++at) ASSERT_EQ(buffer[at], 0xC3) << c.name << " byte " << at;

        const std::vector<std::uint8_t> saved_screen = video_memory();
        fill_plain('-', 0x70);
        // The restore gets the same unclipped rectangle as the save. It has to clip in the same
        // way, or the packed rows would land in the wrong columns.
        EXPECT_EQ(restore_region(c.top, c.left, c.bottom, c.right, buffer.data()), 0) << c.name;
        for (int r = 0; r < 25; ++r)
            for (int col = 0; col < 80; ++col) {
                const bool in = r >= c.first_row && r < c.first_row + c.rows && col >= c.first_column &&
                                col < c.first_column + c.width;
                const std::size_t i = static_cast<std::size_t>((r * 80 + col) * 2);
                ASSERT_EQ(pc::screen_char(r, col), in ? saved_screen[i] : '-') << c.name << " " << r << "," << col;
            }
    }
}

TEST_F(TextWindows, SaveRegionUsesTheActivePage) {
    pc::write_byte(pc::bda::kSegment, pc::bda::kActivePage, 1);
    pc::write_word(pc::bda::kSegment, pc::bda::kRegenStart, 4096);
    // init_video must run after the two writes, since it takes the page from the BIOS data area;
    // the program would otherwise go on using page 0.
    init_video();
    // Page 1 starts at byte 4096, not 4000, because a page occupies more than its visible cells. A
    // different letter at the same position of page 0 reveals a copy that ignores the page.
    pc::write_byte(0xB800, 4096 + (2 * 80 + 3) * 2, 'P');  // page 1, (2, 3)
    pc::write_byte(0xB800, (2 * 80 + 3) * 2, 'Z');         // page 0, (2, 3)
    std::uint8_t buffer[2] = {0, 0};
    EXPECT_EQ(save_region(2, 3, 2, 3, buffer), 0);
    EXPECT_EQ(buffer[0], 'P');
}

TEST_F(TextWindows, GraphicsModesRefuseRegionsAndCopyNothing) {
    for (const std::uint8_t mode : {4, 5, 6}) {
        boot(VideoAdapter::Vga);
        // The mode byte is changed behind the program's back, and init_video then has to pick it
        // up. Modes 4, 5 and 6 are the CGA graphics modes, whose memory holds pixels and not
        // cells.
        pc::write_byte(pc::bda::kSegment, pc::bda::kVideoMode, mode);
        init_video();
        fill_recognisably();
        const std::vector<std::uint8_t> screen = video_memory();
        std::vector<std::uint8_t> buffer(4000, 0xC3);
        // A refusal must come before the first byte is copied, so both the buffer and the video
        // memory are compared with their earlier contents. int{mode} makes the message print a
        // number instead of a control character.
        EXPECT_EQ(save_region(0, 0, 24, 79, buffer.data()), -1) << int{mode};
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(4000, 0xC3)) << int{mode};
        EXPECT_EQ(restore_region(0, 0, 24, 79, buffer.data()), -1) << int{mode};
        EXPECT_TRUE(video_memory() == screen) << int{mode};
    }
    // Text mode is set again by the boot, so the null buffer is the one reason left for a refusal.
    boot(VideoAdapter::Vga);
    EXPECT_EQ(save_region(0, 0, 1, 1, nullptr), -1);
    EXPECT_EQ(restore_region(0, 0, 1, 1, nullptr), -1);
}

// ---------------------------------------------------------------------------
// The background

TEST_F(TextWindows, BackgroundWithoutFillStringIsTheBackgroundCharacterForCountCells) {
    struct Case {
        int row, column, count;
        const char* fill;  // null and empty both mean none
        int first, last;   // cells painted, as row * 80 + column
    };
    // Without a fill string the count decides where painting ends: last is first + count - 1. Row
    // 11 starts at 880, and 880 + 1120 - 1 is 1999, the corner; ten cells from (3, 5) run from 245
    // to 254.
    const Case cases[] = {{0, 0, 2000, nullptr, 0, 1999}, {11, 0, 1120, "", 880, 1999}, {3, 5, 10, nullptr, 245, 254}};
    for (const auto& c : cases) {
        fill_plain('.', 0x07);
        // Both slots are set after the boot and differ from the plain fill, so painted cells
        // differ in character and in attribute.
        colours.background_char = 0xB0;
        colours.background_colour = 0x19;
        paint_background(c.row, c.column, c.count, c.fill);
        for (int i = 0; i < 2000; ++i) {
            const bool painted = i >= c.first && i <= c.last;
            ASSERT_EQ(pc::screen_char(i / 80, i % 80), painted ? 0xB0 : '.') << c.row << ": " << i;
            ASSERT_EQ(pc::screen_attribute(i / 80, i % 80), painted ? 0x19 : 0x07) << c.row << ": " << i;
        }
    }
}

TEST_F(TextWindows, FillStringRepeatsToTheBottomRightCornerAndNoFurther) {
    struct Case {
        const char* fill;
        int row, column, count;
    };
    // The bottom-row rule writes copies while a copy and its blank fit and
    // then one last copy cut at the corner: the screen shows one unbroken
    // repetition of "fill " from the start to (24, 79), whatever the count.
    const Case cases[] = {
        {"Dormek", 0, 0, 2000}, {"Dormek", 11, 0, 1120}, {"A", 0, 0, 2000},
        {"ABCDEFGHIJKLMNOPQRS", 0, 0, 2000},  // 19 characters, the longest
        {"x y", 7, 33, 1}, {"Corner", 24, 70, 5}, {"ABC", 0, 0, 2000},  // 1920 = 480 x 4: row 24 starts a copy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.fill << "\" from " << c.row << "," << c.column);
        fill_plain('.', 0x07);
        // A visible page is 4000 bytes, so this byte is the first one that a copy not cut at the
        // corner would overwrite.
        pc::write_byte(0xB800, 4000, 'o');  // the first byte past the visible page
        colours.background_colour = 0x19;
        // With a fill string the count does not limit the result: "x y" is given a count of 1 and
        // still has to fill everything from (7, 33) to the corner.
        paint_background(c.row, c.column, c.count, c.fill);
        const std::string pattern = std::string(c.fill) + " ";
        const int start = c.row * 80 + c.column;
        std::string expected;
        // The repetition is counted from the start cell and not from column 0. A fill of six
        // letters has a period of 7, so a start at 880 puts the second copy at 887, and copies run
        // on across the ends of rows.
        for (int i = 0; i < 2000; ++i)
            expected += i < start ? '.' : pattern[static_cast<std::size_t>(i - start) % pattern.size()];
        for (int r = 0; r < 25; ++r) EXPECT_EQ(pc::screen_row_text(r), expected.substr(static_cast<std::size_t>(r * 80), 80)) << r;
        for (int i = start; i < 2000; ++i) ASSERT_EQ(pc::screen_attribute(i / 80, i % 80), 0x19) << i;
        EXPECT_EQ(pc::read_byte(0xB800, 4000), 'o');
    }
}

TEST_F(TextWindows, AFillStringWithoutItsTerminatorCountsNineteenCharacters) {
    char fill[20];  // a menu record's fill string field, all 20 bytes used
    std::memset(fill, 'Q', sizeof fill);
    fill_plain('.', 0x07);
    paint_background(0, 0, 2000, fill);
    // At most 19 characters are taken, so the twentieth Q is not read as text. With its blank a
    // copy is 20 columns wide, and four of them fill a row exactly.
    EXPECT_EQ(pc::screen_row_text(0), repeat(repeat("Q", 19) + " ", 4));
}

// ---------------------------------------------------------------------------
// Adapters: every adapter shows the same screen; a CGA writes the same bytes

std::vector<std::uint8_t> draw_a_session() {
    // Both the screen and the colour slots are set to known values first, because the results of
    // several runs are compared byte for byte.
    fill_recognisably();
    colours = ColourSlots{};
    paint_background(0, 0, 2000, "Dormek");
    char title[] = " A title that is far too long for it ";
    // The title has 37 characters and the window a width of 30, so it is cut to 26 in the array.
    // The third window below gets that shortened title and, with a width of 19, cuts it again to
    // 15.
    const int a = open_window(3, 10, 12, 40, title, colours.title_colour, colours.frame_colour, 1);
    move_cursor(5, 12);
    put_text("inside the first window", colours.text_colour);
    const int b = open_window(8, 30, 20, 75, nullptr, colours.title_colour, colours.frame_colour, 1);
    draw_box(10, 33, 14, 60, 15, 0, true);
    std::vector<std::uint8_t> screen(4000);
    save_cells(2000, 0, screen.data());
    // Clearing the screen between save and restore makes the result depend on both copies; the
    // region copy below is treated in the same way with fill_rect.
    clear_screen(0x07);
    restore_cells(2000, 0, screen.data());
    std::uint8_t region[4000];
    save_region(2, 5, 22, 70, region);
    fill_rect(0, 0, 25, 80, ' ', 0x07);
    restore_region(2, 5, 22, 70, region);
    // The first window is closed while the second, which overlaps it, is still open, so closing
    // out of order is part of what the adapters must agree on.
    close_window(3, 10, 12, 40, a);
    const int c = open_window(18, 60, 23, 79, title, colours.title_colour, colours.frame_colour, 1);
    close_window(18, 60, 23, 79, c);
    close_window(8, 30, 20, 75, b);
    // The session ends by stepping the cursor off the last cell, where neither the row nor the
    // screen has a next column.
    move_cursor(24, 79);
    advance_cursor();
    return video_memory();
}

std::vector<std::uint8_t> visible_cells() { return test_support::snapshot_screen().cells; }

TEST_F(TextWindows, CgaWritesTheSameVideoMemoryAsVga) {
    boot(VideoAdapter::Vga);
    const std::vector<std::uint8_t> vga = draw_a_session();
    const std::vector<std::uint8_t> vga_cells = visible_cells();
    // CGA and EGA are compared with VGA over the whole of video memory, not just the visible page,
    // so a stray write past the screen on one of them counts as a difference.
    for (const VideoAdapter adapter : {VideoAdapter::Cga, VideoAdapter::Ega}) {
        boot(adapter);
        EXPECT_TRUE(draw_a_session() == vga) << pc::adapter_name(adapter);
    }
    // The monochrome adapters keep their text at segment 0xB000 instead of 0xB800, so for them the
    // comparison is limited to the visible cells.
    for (const VideoAdapter adapter : {VideoAdapter::Mda, VideoAdapter::Hercules}) {
        boot(adapter);
        draw_a_session();
        EXPECT_EQ(screen_state.video_segment, 0xB000);
        EXPECT_TRUE(visible_cells() == vga_cells) << pc::adapter_name(adapter);
    }
}

// ---------------------------------------------------------------------------
// Bad input: windows, frames and copies past the screen and past memory

struct EdgeWindow {
    const char* name;
    int top, left, bottom, right;
    bool refused;
    bool visible;  // some of it is on the screen
};

class WindowsBadInput : public testing::TestWithParam<VideoAdapter> {
protected:
    void SetUp() override { boot(GetParam()); }
    void TearDown() override {
        reset_video_state();
        pc::shutdown();
    }
};

TEST_P(WindowsBadInput, WindowsPastTheEdgesDrawOnlyOnScreenAndGiveEverythingBack) {
    // The saved rectangle reaches past the window by three rows and two columns. With coordinates
    // at INT_MAX or INT_MIN those sums do not fit an int, so the extreme cases also test the
    // arithmetic done before clipping.
    const EdgeWindow cases[] = {
        {"past the bottom right", 20, 70, 26, 85, false, true},
        {"above the top", -3, 10, 2, 40, false, true},
        {"left of the screen", 5, -5, 10, 20, false, true},
        {"the whole screen, more than a buffer's rule allows", 0, 0, 24, 79, false, true},
        {"far larger than the screen", -100, -100, 100, 100, false, true},
        {"entirely below", 30, 0, 40, 10, false, false},
        {"entirely right", 5, 100, 10, 120, false, false},
        {"at the extremes", INT_MIN, INT_MIN, INT_MAX, INT_MAX, false, true},
        {"far off", INT_MAX, INT_MAX, INT_MAX, INT_MAX, false, false},
        {"upside down", 10, 10, 5, 40, true, false},
        {"back to front", 5, 40, 10, 10, true, false},
    };
    for (const auto& c : cases) {
        fill_recognisably();
        const std::vector<std::uint8_t> before = video_memory();
        // The guard is made after the screen has been filled, so that the test's own writes come
        // before it and the call's come after.
        const MemoryGuard guard;
        // The title is created anew in each round; otherwise a narrow window would leave a cut or
        // empty title for the cases after it.
        char title[] = "A title longer than some of these windows are wide";
        const int handle = open_window(c.top, c.left, c.bottom, c.right, title, 0x1F, 0x1B, 1);
        EXPECT_EQ(handle == -1, c.refused) << c.name;
        // The screen must change exactly when some of the window is visible, which catches both a
        // missing drawing and one that was clipped to the wrong place.
        EXPECT_EQ(video_memory() != before, c.visible) << c.name;
        // Nothing below the visible page: everything drawn lies on the screen.
        const std::vector<std::uint8_t> open = video_memory();
        EXPECT_TRUE(std::equal(open.begin() + 4000, open.end(), before.begin() + 4000)) << c.name;
        // This also runs for refused windows, whose handle is -1, and must then do nothing.
        close_window(c.top, c.left, c.bottom, c.right, handle);
        EXPECT_TRUE(video_memory() == before) << c.name;
        EXPECT_TRUE(guard.canaries_intact()) << c.name;
        EXPECT_EQ(guard.stray_writes(), std::vector<std::string>{}) << c.name;
    }
    // Nine of the windows are accepted and there are six slots, so windows that kept their slots
    // would also make later openings fail.
    for (auto* slot : window_slots) EXPECT_EQ(slot, nullptr);
}

TEST_P(WindowsBadInput, FramesBoxesBackgroundsAndCopiesStayInsideMemoryAndBuffers) {
    constexpr std::size_t kCanary = 256;
    std::vector<std::uint8_t> buffer(kCanary + 4000 + kCanary);
    // The copies get a pointer to the middle part, exactly one page of 4000 bytes with 256 canary
    // bytes on either side.
    std::uint8_t* const inside = buffer.data() + kCanary;
    auto reset_buffer = [&] {
        // The value depends on the position, so canary bytes that were moved by a shifted copy are
        // noticed, which a constant fill would hide.
        for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(0x3C ^ i);
    };
    auto buffer_canaries_intact = [&] {
        for (std::size_t i = 0; i < buffer.size(); ++i)
            if ((i < kCanary || i >= kCanary + 4000) && buffer[i] != static_cast<std::uint8_t>(0x3C ^ i)) return false;
        return true;
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        // False for the restore_cells cases, whose offsets lead past the visible page by
        // themselves. Those may write there, but still have to stay inside video memory.
        bool page_only;  // every write lands on the visible page
    };
    // The array is shared by the cases through their captures. Drawing may cut it, and a cut made
    // by one case stays for the next, so the order of the table can matter.
    char long_title[] = "a title of some length for the frames below";
    const Case cases[] = {
        {"draw_frame past every edge", [&] { draw_frame(-5, -5, 30, 90, long_title, 0x1F, 0x1B, 1, 2); }, true},
        {"draw_frame at the extremes",
         [&] { draw_frame(INT_MIN, INT_MIN, INT_MAX, INT_MAX, long_title, 0x1F, 0x1B, 1, 0); }, true},
        {"draw_frame far off", [&] { draw_frame(INT_MAX, INT_MAX, INT_MIN, INT_MIN, long_title, 0x1F, 0x1B, 1, 0); },
         true},
        {"draw_frame with a null title outside", [] { draw_frame(20, 70, 30, 99, nullptr, 0x1F, 0x1B, 1, 0); }, true},
        {"draw_box past every edge", [] { draw_box(-3, -3, 27, 82, 15, 0, true); }, true},
        {"draw_box at the extremes", [] { draw_box(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 15, 0, false); }, true},
        {"paint_background from the last cell", [] { paint_background(24, 79, INT_MAX, nullptr); }, true},
        {"paint_background off the screen", [] { paint_background(-1, 0, INT_MAX, nullptr); }, true},
        {"paint_background with a fill string from the last cell",
         [] {
             paint_background(24, 79, INT_MAX, "ABCDEFGHIJKLMNOPQRS");
         },
         true},
        {"paint_background with a fill string off the screen",
         [] {
             // A start outside the screen paints nothing, whether the row is too large, both
             // coordinates are extreme or just the column is negative.
             paint_background(25, 0, 2000, "fill");
             paint_background(INT_MIN, INT_MAX, 2000, "fill");
             paint_background(3, -1, 2000, "fill");
         },
         true},
        {"save_region of more than the screen",
         [&] { save_region(-10, -10, 100, 200, inside); restore_region(-10, -10, 100, 200, inside); }, true},
        {"save_region at the extremes",
         [&] {
             // Clipped to the screen, the largest possible rectangle is 25 x 80 cells, or 4000
             // bytes, which fills the buffer to its last byte and must not touch the canaries.
             save_region(INT_MIN, INT_MIN, INT_MAX, INT_MAX, inside);
             restore_region(INT_MIN, INT_MIN, INT_MAX, INT_MAX, inside);
         },
         true},
        {"save_cells of INT_MAX", [&] { save_cells(INT_MAX, 0, inside); }, true},
        {"save_cells near the end of memory", [&] { save_cells(2000, 0x7FF0, inside); save_cells(9, 0xFFFF, inside); },
         true},
        {"save_cells of negative counts", [&] { save_cells(-1, 0, inside); save_cells(INT_MIN, 0, inside); }, true},
        {"restore_cells of INT_MAX near the end",
         [&] { restore_cells(INT_MAX, 0x7F00, inside); restore_cells(2000, 0x0FFF, inside); }, false},
        {"restore_cells past the end", [&] { restore_cells(50, 0xFFF0, inside); restore_cells(3, 0x7FFF, inside); },
         false},
        {"copies with no buffer",
         [] {
             save_cells(10, 0, nullptr);
             restore_cells(10, 0, nullptr);
         },
         true},
    };
    for (const auto& c : cases) {
        fill_recognisably();
        // The pattern is renewed for each case because the saves before it have overwritten the
        // middle part, from which the restore cases then read.
        reset_buffer();
        const std::vector<std::uint8_t> before = video_memory();
        const MemoryGuard guard;
        c.run();
        // Three checks cover different targets: the canaries around the caller's buffer, those of
        // the machine's memory, and the guard's list of writes that landed where none belong.
        EXPECT_TRUE(buffer_canaries_intact()) << c.name;
        EXPECT_TRUE(guard.canaries_intact()) << c.name;
        EXPECT_EQ(guard.stray_writes(), std::vector<std::string>{}) << c.name;
        // For these cases the bytes from 4000 on must be unchanged. The guard alone would not show
        // this, as they are still part of video memory.
        if (c.page_only) {
            const std::vector<std::uint8_t> after = video_memory();
            EXPECT_TRUE(std::equal(after.begin() + 4000, after.end(), before.begin() + 4000)) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, WindowsBadInput,
                         testing::Values(VideoAdapter::Vga, VideoAdapter::Cga, VideoAdapter::Mda),
                         [](const testing::TestParamInfo<VideoAdapter>& info) {
                             return std::string(pc::adapter_name(info.param));
                         });

}  // namespace

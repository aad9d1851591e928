// The clock and the screen blanker on the scripted machine's virtual clock:
// the clock's text for tick counts across the day, when it draws and when it
// answers 0, when a key-waiting screen blanks, and the blanker's box: where
// it stands, when it jumps, what ends it and what it leaves behind.
//
// Expected clock texts and ticks come from the clock's own arithmetic on the
// BIOS tick count: hour = ticks / 65543, minute = rest / 1092, second =
// (rest mod 1092) x 100 / 1821. Positions are (row, column); colours are the
// slots before any menu is read (title 0x3E, frame 0x3B, prompt 0x3F,
// border 1).
#include "menu/launch/screen_blanker.h"
#include "menu/runtime/program_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "pc/bios_keys.h"
#include "pc/cp437.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"
#include "pc/services.h"
#include "tests/pc/dos_test_tree.h"
#include "tests/support/screen_snapshot.h"

namespace {

constexpr std::uint8_t kTitle = 0x3E, kFrame = 0x3B, kPrompt = 0x3F;
constexpr int kClockRow = 21, kClockColumn = 65;

// The first tick at which the clock shows h:m:s.
std::uint32_t clock_tick(int hour, int minute, int second) {
    return static_cast<std::uint32_t>(hour * 65543 + minute * 1092 + (second * 1821 + 99) / 100);
}

using test_support::text_at;

std::uint32_t bios_ticks() { return pc::read_dword(pc::bda::kSegment, pc::bda::kTickCount); }
int border_colour() { return pc::read_byte(pc::bda::kSegment, pc::bda::kCrtPalette) & 0x0F; }

using Cells = std::vector<std::uint8_t>;
Cells cells() { return test_support::snapshot_screen().cells; }

class Blanker : public testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        reset_menu_program();
        pc::shutdown();
    }

    // A fresh machine at 10:05:00 by the clock's arithmetic, the toolkits and
    // settings as before any menu is read, the generator unseeded, and a
    // screen whose every cell differs from its neighbours.
    static void boot() {
        test_support::boot_recognisable_screen();
        set_clock(clock_tick(10, 5, 0));
        set_border_colour(colours.screen_border_colour);
        cursor_on();
    }
    static pc::ScriptedBackend& script() { return pc::scripted(); }
    static void set_clock(std::uint32_t ticks) {
        script().set_clock(ticks);
        pc::sync_clock();
    }

    // The blanker's box with its top-left corner at (row, column), the
    // frame's corners and title, and its text; everything else on the screen
    // blank (the box's shadow aside).
    static void expect_box_at(int row, int column, const std::string& what) {
        EXPECT_EQ(pc::screen_char(row, column), 0xD6) << what;
        EXPECT_EQ(pc::screen_attribute(row, column), kFrame) << what;
        EXPECT_EQ(pc::screen_char(row + 3, column + 20), 0xBD) << what;
        EXPECT_NE(pc::screen_row_text(row).find(" Screen Blanked "), std::string::npos) << what;
        EXPECT_EQ(text_at(row + 2, column + 3, 15), " Press Any Key ") << what;
        EXPECT_EQ(pc::screen_attribute(row + 2, column + 3), kPrompt) << what;
        int stray = 0;
        for (int r = 0; r < pc::kScreenRows; ++r)
            for (int c = 0; c < 80; ++c) {
                const bool box = r >= row && r <= row + 4 && c >= column - 2 && c <= column + 22;
                if (!box && (pc::screen_char(r, c) != ' ' || pc::screen_attribute(r, c) != 0x07)) ++stray;
            }
        EXPECT_EQ(stray, 0) << what << ": cells outside the box not blank";
    }
};

// ---- show_clock ------------------------------------------------------------

TEST_F(Blanker, ClockTextFollowsTheTickCount) {
    struct Case {
        std::uint32_t ticks;
        const char* twelve;
        const char* twenty_four;
    };
    const Case cases[] = {
        {0, " 12:00:00am ", "  00:00:00  "},
        {clock_tick(9, 59, 59), "  9:59:59am ", "  09:59:59  "},
        {clock_tick(11, 0, 0), " 11:00:00am ", "  11:00:00  "},
        {clock_tick(12, 0, 0), " 12:00:00pm ", "  12:00:00  "},
        {clock_tick(13, 5, 1), "  1:05:01pm ", "  13:05:01  "},
        {clock_tick(23, 59, 59), " 11:59:59pm ", "  23:59:59  "},
        // The last 23 ticks of every hour make minute 60 (65520 = 60 x 1092),
        // carried into the next hour: 65542 ticks into hour 23 are minute 60,
        // second 22 x 100 / 1821 = 1, shown as 00:00:01 of the next day.
        {23 * 65543 + 65542, " 12:00:01am ", "  00:00:01  "},
        {9 * 65543 + 65530, " 10:00:00am ", "  10:00:00  "},
        // The day's last eight ticks make hour 24: shown as midnight.
        {1573032, " 12:00:00am ", "  00:00:00  "},
        {1573036, " 12:00:00am ", "  00:00:00  "},
        {1573039, " 12:00:00am ", "  00:00:00  "},
    };
    for (const Case& c : cases) {
        for (const int form : {0, -1}) {
            const std::string what = std::to_string(c.ticks) + " form " + std::to_string(form);
            set_clock(c.ticks);
            clock_state.redraw = -1;
            EXPECT_EQ(show_clock(kClockRow, kClockColumn, kTitle, form), -1) << what;
            EXPECT_EQ(text_at(kClockRow, kClockColumn, 12), form == 0 ? c.twelve : c.twenty_four) << what;
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(pc::screen_attribute(kClockRow, kClockColumn + i), kTitle) << what << " column " << i;
        }
    }
}

TEST_F(Blanker, ClockColourIsSplitIntoForegroundAndBackground) {
    // 0xCE: foreground 14, background 12, of which an attribute keeps the
    // three low bits: 0x4E, the blink bit lost.
    show_clock(0, 0, 0xCE, -1);
    EXPECT_EQ(pc::screen_attribute(0, 0), 0x4E);
}

TEST_F(Blanker, ClockDrawsOncePerSecondUnlessAScreenAsksForIt) {
    struct Step {
        std::uint32_t ticks;  // from 10:05:00
        bool redraw;          // the screen has just drawn itself
        int result;
        bool drawn;
    };
    const Step steps[] = {
        {0, false, -1, true},   // nothing drawn yet
        {5, false, 0, false},   // still second 0
        {5, true, -1, true},    // the same second, but asked for
        {18, false, 0, false},  // 18 x 100 / 1821: second 0
        {19, false, -1, true},  // second 1
    };
    const std::uint32_t start = clock_tick(10, 5, 0);
    for (const int form : {0, -1, 1}) {
        boot();
        for (const Step& s : steps) {
            const std::string what = "form " + std::to_string(form) + " tick +" + std::to_string(s.ticks);
            set_clock(start + s.ticks);
            if (s.redraw) clock_state.redraw = -1;
            const std::string before = text_at(kClockRow, kClockColumn, 12);
            move_cursor(0, 0);
            EXPECT_EQ(show_clock(kClockRow, kClockColumn, kTitle, form), s.result) << what;
            EXPECT_EQ(clock_state.redraw, 0) << what;
            const pc::ShownCursor cursor = pc::shown_cursor();
            EXPECT_EQ(cursor.row, kClockRow) << what;
            const int column_after = form == 1 || !s.drawn ? kClockColumn : kClockColumn + 12;
            EXPECT_EQ(cursor.column, column_after) << what;
            const bool changed = text_at(kClockRow, kClockColumn, 12) != before;
            // Form 1 never writes, though it answers as if it had.
            EXPECT_EQ(changed, s.drawn && form != 1) << what;
            // Draw over the clock so that the next step shows whether it writes.
            move_cursor(kClockRow, kClockColumn);
            put_text("############", 0x07);
        }
    }
}

// ---- the key-waiting contract ----------------------------------------------

// A key-waiting screen's loop, as the menu and setup lists run it: poll, on
// no key let key_wait_idle have its pass, on a key start the count again.
// Runs until the script is used up. `blanking` says the script ran out
// inside the blanker (it waits for a key with its box on the screen);
// `tick` is the BIOS tick count of the last idle pass.
struct WaitingEnd {
    bool blanking = false;
    std::uint32_t tick = 0;
    int idle_seconds = 0;
};
WaitingEnd run_waiting_screen() {
    WaitingEnd end;
    try {
        for (;;) {
            std::uint16_t code = 0;
            if (get_key(code) != -1) {
                end.idle_seconds = 0;
                continue;
            }
            end.tick = bios_ticks();
            end.blanking = true;
            key_wait_idle(end.idle_seconds, kClockRow, kClockColumn);
            end.blanking = false;
        }
    } catch (const pc::ScriptExhausted&) {
    }
    return end;
}

TEST_F(Blanker, WaitingScreenBlanksOnTheSixtySecondSecondWithoutAKey) {
    struct Case {
        int blank_minutes;
        std::uint32_t wait_ticks;  // each idle poll is one tick, from 10:05:00
        bool blanks;
    };
    // 10:05:00 is the first second counted; one minute on, 10:06:00 is the
    // 61st, 10:06:01 the 62nd, and so on.
    const std::uint32_t start = clock_tick(10, 5, 0);
    const std::uint32_t sixty_second = clock_tick(10, 6, 1) - start;
    const std::uint32_t hundred_twenty_second = clock_tick(10, 7, 1) - start;
    const Case cases[] = {
        {1, sixty_second - 1, false},
        {1, sixty_second, true},
        {2, sixty_second, false},
        {2, hundred_twenty_second - 1, false},
        {2, hundred_twenty_second, true},
        {0, clock_tick(10, 25, 0) - start, false},  // twenty minutes: never
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.blank_minutes) + " minutes, " + std::to_string(c.wait_ticks) + " ticks";
        boot();
        settings.blank_minutes = static_cast<std::int16_t>(c.blank_minutes);
        script().wait_ticks(c.wait_ticks);
        const WaitingEnd end = run_waiting_screen();
        EXPECT_EQ(end.blanking, c.blanks) << what;
        EXPECT_EQ(end.tick, start + c.wait_ticks) << what << ": the loop did not wait as long as the script";
        if (c.blanks) {
            expect_box_at(0, 3, what);
            EXPECT_EQ(border_colour(), 0) << what;
        } else {
            EXPECT_EQ(border_colour(), 1) << what;
        }
    }
}

TEST_F(Blanker, AKeyStartsTheIdleCountAgain) {
    settings.blank_minutes = 1;
    const std::uint32_t start = clock_tick(10, 5, 0);
    // The key comes 600 ticks on, in second 32 (600 x 100 / 1821), which was
    // drawn already. Counting starts again with second 33, so the 62nd second
    // is second 94: 10:06:34. Without the key it would have been 10:06:01.
    script().wait_ticks(600).type("a").wait_ticks(clock_tick(10, 6, 34) - start - 600);
    WaitingEnd end = run_waiting_screen();
    EXPECT_TRUE(end.blanking);
    EXPECT_EQ(end.tick, clock_tick(10, 6, 34));

    boot();
    settings.blank_minutes = 1;
    script().wait_ticks(600).type("a").wait_ticks(clock_tick(10, 6, 34) - start - 600 - 1);
    end = run_waiting_screen();
    EXPECT_FALSE(end.blanking);
}

TEST_F(Blanker, AfterBlankingTheScreenAndBorderAreBackAndTheCountStartsAgain) {
    // Blanking at 10:06:01 ends at once with a key. The count is 0 again,
    // and the blanker leaves the redraw flag set, so the clock is drawn anew
    // on the next pass, still 10:06:01: the first second counted. The 62nd
    // is 10:07:02.
    const std::uint32_t start = clock_tick(10, 5, 0);
    const std::uint32_t first = clock_tick(10, 6, 1);
    const std::uint32_t second = clock_tick(10, 7, 2);
    for (const std::uint32_t until : {second - 1, second}) {
        boot();
        settings.blank_minutes = 1;
        settings.clock_mode = 1;  // no clock on the screen, so it must come back exactly as it was
        const Cells before = cells();
        script().wait_ticks(first - start).type("x").wait_ticks(until - first);
        const WaitingEnd end = run_waiting_screen();
        EXPECT_EQ(end.tick, until);
        EXPECT_EQ(end.blanking, until == second);
        if (end.blanking) continue;
        EXPECT_TRUE(cells() == before);
        EXPECT_EQ(border_colour(), 1);
        EXPECT_FALSE(pc::shown_cursor().visible);
        EXPECT_EQ(pc::keyboard_count(), 0) << "the key that ended blanking reached the screen";
    }
}

// ---- blank_screen ------------------------------------------------------------

TEST_F(Blanker, BoxJumpsOnItsTwelfthSecondToThePlacesTheGeneratorGives) {
    // The generator from seed 1 gives 41, 18467, 6334, 26500, 19169, 15724,
    // 11478, 29358, 26962, 24464, 5705, 28145; each jump takes two of them,
    // row = r AND 13h, column = c AND 3Bh (at least 3). The first box shows
    // seconds 0-11 of 10:05 and jumps at 10:05:11; each later box shows its
    // jump second again (it asks for the clock at once) and jumps eleven
    // seconds on: 10:05:22, :33, :44, :55, 10:06:06.
    struct Case {
        std::uint32_t ticks;  // from 10:05:00
        int row, column;
    };
    const std::uint32_t start = clock_tick(10, 5, 0);
    auto at = [&](int minute, int second) { return clock_tick(10, minute, second) - start; };
    const Case cases[] = {
        {1, 0, 3},
        {at(5, 11) - 1, 0, 3},
        {at(5, 11), 1, 35},
        {at(5, 22) - 1, 1, 35},
        {at(5, 22), 18, 3},
        {at(5, 33), 1, 40},
        {at(5, 44) - 1, 1, 40},
        {at(5, 44), 18, 42},
        {at(5, 55), 18, 16},
        {at(6, 6) - 1, 18, 16},
        {at(6, 6), 1, 49},
    };
    for (const Case& c : cases) {
        const std::string what = "tick +" + std::to_string(c.ticks);
        boot();
        script().wait_ticks(c.ticks);
        EXPECT_THROW(blank_screen(), pc::ScriptExhausted) << what;
        expect_box_at(c.row, c.column, what);
        EXPECT_EQ(border_colour(), 1) << what << ": the border is the caller's";
    }
}

TEST_F(Blanker, BoxCarriesTheClockInThePromptColour) {
    settings.clock_mode = 0;
    script().wait_ticks(1);
    EXPECT_THROW(blank_screen(), pc::ScriptExhausted);
    EXPECT_EQ(text_at(1, 7, 12), " 10:05:00am ");
    EXPECT_EQ(pc::screen_attribute(1, 7), kPrompt);
    EXPECT_FALSE(pc::shown_cursor().visible);
}

TEST_F(Blanker, AKeyOrAMouseButtonEndsBlankingAndIsDropped) {
    struct Case {
        const char* what;
        void (*steps)(pc::ScriptedBackend&);
        bool ends;
    };
    const Case cases[] = {
        {"a key at once", [](pc::ScriptedBackend& s) { s.type("q"); }, true},
        {"a key in the eleventh second", [](pc::ScriptedBackend& s) { s.wait_ticks(190).key(pc::keys::kF1); }, true},
        {"type-ahead", [](pc::ScriptedBackend& s) { s.wait_ticks(3).type_ahead("abc"); }, true},
        {"the left button", [](pc::ScriptedBackend& s) { s.wait_ticks(3).mouse_click(0); }, true},
        {"the right button", [](pc::ScriptedBackend& s) { s.mouse_click(1); }, true},
        {"mouse motion", [](pc::ScriptedBackend& s) { s.mouse_move(0, -3).mouse_move(5, 0).mouse_move(0, 4); }, false},
    };
    for (const Case& c : cases) {
        boot();
        mouse.mouse_enabled = detect_mouse();
        ASSERT_TRUE(mouse.mouse_enabled);
        const Cells before = cells();
        c.steps(script());
        script().idle();
        bool ended = true;
        try {
            blank_screen();
        } catch (const pc::ScriptExhausted&) {
            ended = false;
        }
        EXPECT_EQ(ended, c.ends) << c.what;
        if (ended) {
            EXPECT_TRUE(cells() == before) << c.what << ": the screen was not given back";
            EXPECT_TRUE(pc::shown_cursor().visible) << c.what;
            EXPECT_EQ(pc::keyboard_count(), 0) << c.what << ": keys typed during blanking are still waiting";
        } else {
            expect_box_at(0, 3, c.what);
        }
    }
}

// ---- dkvblank.bat ------------------------------------------------------------

TEST_F(Blanker, BatchFileIsLookedForInTheCurrentDirectoryThenAlongPath) {
    struct Case {
        bool in_current, on_path;
        const char* found;
    };
    const Case cases[] = {
        {false, false, ""},
        {true, false, "C:\\WORK\\dkvblank.bat"},  // WORK is not on PATH
        {false, true, "C:\\TOOLS\\dkvblank.bat"},
        {true, true, "C:\\WORK\\dkvblank.bat"},
    };
    for (const Case& c : cases) {
        dos_test::TempTree tree;
        tree.dir("WORK");
        tree.dir("TOOLS");
        if (c.in_current) tree.file("WORK/dkvblank.bat", "@echo off\r\n");
        if (c.on_path) tree.file("TOOLS/dkvblank.bat", "@echo off\r\n");
        dos_test::ScopedEnv drive("PC_DRIVE_C", tree.root());
        dos_test::ScopedEnv path("PATH", tree.path("TOOLS"));
        ASSERT_EQ(pc::dos_change_directory("C:\\WORK"), 0);
        EXPECT_EQ(find_blanker_batch(), c.found) << c.in_current << c.on_path;
    }
}

TEST_F(Blanker, FoundBatchFileRunsThroughTheCommandProcessorInsteadOfTheBox) {
    // The command processor is a script that records its arguments and the
    // directory it was started in; the batch file is only there to be found.
    dos_test::TempTree tree;
    tree.file("dkvblank.bat", "@echo off\r\n");
    tree.file("shell.sh", "#!/bin/sh\npwd > '" + tree.path("ran.txt") + "'\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> '" +
                              tree.path("ran.txt") + "'\nexit 7\n");
    ::chmod(tree.path("shell.sh").c_str(), 0755);
    dos_test::ScopedEnv drive("PC_DRIVE_C", tree.root());
    dos_test::ScopedEnv comspec("COMSPEC", "C:\\shell.sh");
    ASSERT_EQ(pc::dos_change_directory("C:\\"), 0);
    const Cells before = cells();
    // One quiet poll for flush_keys; a box would wait on and run the script out.
    script().idle();
    EXPECT_NO_THROW(blank_screen());
    EXPECT_EQ(tree.read("ran.txt"), tree.root() + "\n[/c][dkvblank.bat]");
    EXPECT_TRUE(cells() == before);  // the failing status is not looked at
    EXPECT_TRUE(pc::shown_cursor().visible);
}

}  // namespace

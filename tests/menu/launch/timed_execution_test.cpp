// Timed starts on the scripted machine: the split of a time text, the check
// of a typed time, the "~~" field with its help, the waiting screen that
// wanders every eleven seconds, waits through midnight on the virtual clock,
// and the keys that end a wait. SAFERUN's part (putting the command part
// back after an abort) is in run_selection_test.cpp.
//
// The virtual clock runs 18.2 ticks a second; a wait step lets one tick pass
// per idle keyboard poll, and a finished script stops the program inside
// its wait (ScriptExhausted), so the screen can be read as the user sees it.
#include "menu/launch/timed_execution.h"
#include "menu/runtime/program_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "menu/launch/screen_blanker.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "pc/bios_keys.h"
#include "pc/machine.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"

namespace {

namespace keys = pc::keys;

constexpr std::uint32_t kTicksPerSecond = 18;  // a little under 18.2: "n seconds" waits at least n - 1

class TimedExecution : public testing::Test {
protected:
    void SetUp() override { boot(); }
    void TearDown() override {
        reset_menu_program();
        pc::shutdown();
    }
    static void boot() {
        pc::boot_scripted(pc::MachineProfile{});
        reset_menu_program();
        init_video();
        script().set_time(10, 30, 0);
    }
    static pc::ScriptedBackend& script() { return pc::scripted(); }

    // run_at_time on a copy of `line`; the result, or 1000 when the script
    // ran out first.
    int run(const char* line) {
        std::memset(line_, 0, sizeof line_);
        std::strncpy(line_, line, sizeof line_ - 1);
        try {
            return run_at_time(line_, sizeof line_);
        } catch (const pc::ScriptExhausted&) {
            return 1000;
        }
    }
    char line_[64] = {};
};

// Which row of the screen holds the "Waiting for" line, or -1.
int waiting_row() {
    for (int row = 0; row < pc::kScreenRows; ++row)
        if (pc::screen_row_text(row).find("Waiting for") != std::string::npos) return row;
    return -1;
}

TEST(ParseTime, ColonsSplitLikeATokenizerAndMissingPartsAreZero) {
    struct Case {
        const char* text;
        int hour, minute, second;
    };
    const Case cases[] = {
        {"12:30:45", 12, 30, 45},
        {"07", 7, 0, 0},
        {"07:05", 7, 5, 0},
        {"07::05", 7, 5, 0},      // a doubled colon: the next number is the minute
        {"::7:5:9", 7, 5, 9},     // leading colons are skipped
        {"12:3x:4", 12, 3, 4},    // conversion stops at the first non-digit
        {"1a:2", 1, 2, 0},
        {"", 0, 0, 0},
        {"99999999999:1", 99999, 1, 0},  // capped, never overflowing: never a time of day
    };
    for (const auto& c : cases) {
        int h = -1, m = -1, s = -1;
        parse_time(c.text, h, m, s);
        EXPECT_EQ(h, c.hour) << c.text;
        EXPECT_EQ(m, c.minute) << c.text;
        EXPECT_EQ(s, c.second) << c.text;
    }
}

TEST(TimeCheck, RefusesHoursFrom25WithinEachTenAndTensAboveSix) {
    struct Case {
        const char* text;
        bool passes;
    };
    const Case cases[] = {
        {"24:00:00", true},  {"25:00:00", false}, {"29:59:59", false}, {"30:00:00", true},
        {"34:00:00", true},  {"35:00:00", false}, {"19:00:00", true},  {"12:69:00", true},
        {"12:70:00", false}, {"12:00:70", false}, {"00:00:00", true},  {"2", true},
    };
    for (const auto& c : cases) EXPECT_EQ(time_text_passes(c.text), c.passes) << c.text;
}

TEST_F(TimedExecution, AStoredTimeIsCutOffAndWaitedFor) {
    script().wait_ticks(10 * kTicksPerSecond);
    EXPECT_EQ(run("PROG /X   ~10:30:05"), 0);
    EXPECT_STREQ(line_, "PROG /X");
    // The lines under the clock at (21, 56), black on light grey.
    EXPECT_EQ(pc::screen_row_text(22).substr(52, 21), "Waiting for 10:30:05 ");
    EXPECT_EQ(pc::screen_row_text(23).substr(52, 21), "Press Escape to Abort");
    EXPECT_EQ(pc::screen_attribute(22, 52), 0x70);
}

TEST_F(TimedExecution, AnEarlierTimeWaitsThroughMidnight) {
    script().set_time(23, 59, 58);
    script().wait_ticks(30 * kTicksPerSecond);
    EXPECT_EQ(run("PROG~00:00:02"), 0);
    // The time came after the clock wrapped, not through the script running out.
    EXPECT_LT(script().ticks_since_midnight(), 5 * kTicksPerSecond);
    EXPECT_FALSE(script().script_finished());
}

TEST_F(TimedExecution, KeysEndTheWaitEscapeAborts) {
    struct Case {
        pc::BiosKey key;
        int result;
    };
    const Case cases[] = {{keys::kEsc, -1}, {keys::kEnter, 0}, {pc::BiosKey{0x1E, 'a'}, 0}, {keys::kF1, 0}};
    for (const auto& c : cases) {
        boot();
        script().wait_ticks(3).key(c.key);
        // 24:00:00 never comes: only the key ends the wait.
        EXPECT_EQ(run("PROG ~24:00:00"), c.result) << int(c.key.character);
        EXPECT_STREQ(line_, "PROG");
    }
}

TEST_F(TimedExecution, ALoneTildeIsNoTimeAndStays) {
    EXPECT_EQ(run("PROG ~"), 0);
    EXPECT_STREQ(line_, "PROG ~");
    EXPECT_EQ(run("PROG"), 0);
    EXPECT_STREQ(line_, "PROG");
}

TEST_F(TimedExecution, TheDisplayMovesEveryElevenSecondsWithOrWithoutTheClock) {
    struct Case {
        int clock_mode;
        std::uint32_t ticks;
        int row;  // of "Waiting for": one below the clock
        bool clock_shown;
    };
    // Eleven new seconds in one place (the first drawn counts) and it moves.
    // From 10:30:00 the clock's eleventh new second comes at tick 168 and
    // the twenty-second at tick 368 (18.2 ticks a second, the clock's own
    // seconds); the cases stand either side of both, a second away from the
    // next and the previous second's boundary. Right after a move the
    // screen is cleared and the clock comes back with the next second.
    const Case cases[] = {{-1, 140, 22, true}, {-1, 178, 2, false}, {-1, 357, 2, true}, {-1, 378, 22, false},
                          {1, 140, 22, false}, {1, 178, 2, false},  {1, 357, 2, false}, {1, 378, 22, false}};
    for (const auto& c : cases) {
        boot();
        settings.clock_mode = static_cast<std::int16_t>(c.clock_mode);
        script().wait_ticks(c.ticks);
        EXPECT_EQ(run("PROG ~24:00:00"), 1000);
        EXPECT_EQ(waiting_row(), c.row) << c.clock_mode << " " << c.ticks;
        const int column = c.row == 22 ? 52 : 6;
        EXPECT_EQ(pc::screen_row_text(c.row).substr(column, 21), "Waiting for 24:00:00 ");
        // The clock, when drawn, sits a row above, four columns right.
        const std::string clock = pc::screen_row_text(c.row - 1).substr(column + 4, 12);
        if (c.clock_shown) {
            EXPECT_EQ(clock.substr(0, 5), "  10:") << c.ticks;
        } else {
            EXPECT_EQ(clock, std::string(12, ' ')) << c.ticks;
        }
    }
}

TEST_F(TimedExecution, TypedTimesAreCheckedAndAnEmptyFieldIsMidnight) {
    struct Case {
        const char* name;
        const char* typed;  // digits; the mask adds the colons
        pc::BiosKey close;
        const char* waits_for;
    };
    const Case cases[] = {
        {"a typed time", "123456", keys::kEnter, "Waiting for 12:34:56 "},
        {"Ctrl-Enter closes too", "0815", keys::kCtrlEnter, "Waiting for 08:15:00 "},
        {"an empty field", "", keys::kEnter, "Waiting for 00:00:00 "},
        {"hour 24 passes", "24", keys::kEnter, "Waiting for 24:00:00 "},
    };
    for (const auto& c : cases) {
        boot();
        script().type(c.typed).key(c.close).wait_ticks(2);
        EXPECT_EQ(run("PROG ~~"), 1000) << c.name;
        EXPECT_STREQ(line_, "PROG") << c.name;
        EXPECT_EQ(pc::screen_row_text(22).substr(52, 21), c.waits_for) << c.name;
    }
}

TEST_F(TimedExecution, HourTwentyFiveIsAskedAgainEvenAfterEscape) {
    for (const pc::BiosKey close : {keys::kEnter, keys::kEsc}) {
        boot();
        script().type("25").key(close);
        EXPECT_EQ(run("PROG ~~"), 1000);
        // The field is open again, empty, and nothing was cut.
        EXPECT_NE(pc::screen_row_text(8).find("Time"), std::string::npos);
        EXPECT_EQ(pc::screen_row_bytes(9).substr(37, 8), "  :  :  ");
        EXPECT_STREQ(line_, "PROG ~");  // the reopened field starts empty
        EXPECT_EQ(waiting_row(), -1);
    }
    // 25 refused, then 23 with Escape: aborted.
    boot();
    script().type("25").key(keys::kEnter).type("23").key(keys::kEsc);
    EXPECT_EQ(run("PROG ~~"), -1);
    EXPECT_EQ(help_context, 0);
    EXPECT_EQ(help_topic, 0);
}

TEST_F(TimedExecution, F1InTheTimeFieldShowsTheTimeExecutionHelp) {
    script().key(keys::kF1);
    EXPECT_EQ(run("PROG ~~"), 1000);
    const std::string screen = pc::screen_text();
    EXPECT_NE(screen.find(" Time Execution "), std::string::npos);
    EXPECT_NE(screen.find("Enter the time in 24 hour (military) format"), std::string::npos);
}

TEST_F(TimedExecution, F10InTheTimeFieldReachesTheDosShellAndComesBackToTheField) {
    // A command processor that cannot be started shows the shell's own
    // error box: proof enough that F10 got there from this field.
    const char* old = std::getenv("COMSPEC");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("COMSPEC", "/nonexistent/command.com", 1);
    script().key(keys::kF10);
    EXPECT_EQ(run("PROG ~~"), 1000);
    EXPECT_NE(pc::screen_text().find("Error Loading COMMAND.COM"), std::string::npos);

    boot();
    script().key(keys::kF10).key(keys::kEnter).idle().type("1200").key(keys::kEnter).wait_ticks(2);
    EXPECT_EQ(run("PROG ~~"), 1000);
    EXPECT_EQ(pc::screen_row_text(22).substr(52, 21), "Waiting for 12:00:00 ");
    if (old != nullptr) {
        ::setenv("COMSPEC", saved.c_str(), 1);
    } else {
        ::unsetenv("COMSPEC");
    }
}

}  // namespace

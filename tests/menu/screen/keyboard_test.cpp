// Key events from the BIOS keyboard, the mouse as keys, the field editor's key
// reader and the speaker's signals, on the scripted machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/runtime/program_state.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/bios_keys.h"
#include "pc/machine.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"

namespace {

using pc::BiosKey;
namespace keys = pc::keys;

// Every test starts on a freshly booted scripted machine. Tests that loop over cases call boot
// again, so that motion counts, help context and queued input from one case do not carry over to
// the next.
class InputTest : public testing::Test {
protected:
    void SetUp() override { boot(pc::MachineProfile{}); }
    void TearDown() override { pc::shutdown(); }

    pc::ScriptedBackend& boot(const pc::MachineProfile& profile) {
        // The machine is booted before the program state is reset and the video set up. The mouse
        // stays off after this; a test that wants it sets mouse.mouse_enabled itself.
        pc::ScriptedBackend& s = pc::boot_scripted(profile);
        reset_menu_program();
        init_video();
        return s;
    }
    pc::ScriptedBackend& script() { return pc::scripted(); }

    // Calls get_key until the script runs out and records every event that
    // is not "no key", as "k<kind>:<code>".
    std::vector<std::string> drain_get_key() {
        std::vector<std::string> events;
        try {
            // The loop has no other way out: running out of script is the normal end here. Polls
            // that return -1 are dropped, so the result shows the order of events but not how many
            // polls lay between them.
            for (;;) {
                std::uint16_t code = 0;
                const int kind = get_key(code);
                if (kind != -1) events.push_back(event(kind, code));
            }
        } catch (const pc::ScriptExhausted&) {
        }
        return events;
    }
    // Codes are written in decimal, so Enter is "k0:13" and F1, code 0x3B, is "k1:59".
    static std::string event(int kind, std::uint16_t code) {
        return "k" + std::to_string(kind) + ":" + std::to_string(code);
    }
};

struct ReadKeyCase {
    const char* name;
    BiosKey key;
    // 0 means code holds a character, 1 means it holds an extended key's code. The polling readers
    // also return -1 when there is no key.
    int kind;
    std::uint16_t code;
};

TEST_F(InputTest, ReadKeyClassifiesBiosKeystrokes) {
    const ReadKeyCase cases[] = {
        {"Ctrl-C is extended code 3", keys::kCtrlC, 1, 3},
        {"both bytes 0 is extended code 3", {0, 0}, 1, 3},
        {"F1", keys::kF1, 1, 0x3B},
        {"Ctrl-Home", keys::kCtrlHome, 1, 0x77},
        {"Shift-Tab", keys::kShiftTab, 1, 0x0F},
        {"letter", pc::key_for_character('a'), 0, 'a'},
        {"Enter", keys::kEnter, 0, 13},
        {"Ctrl-Enter", keys::kCtrlEnter, 0, 10},
        {"Esc", keys::kEsc, 0, 27},
        {"character above 127", {0, 0xE9}, 0, 0xE9},
    };
    // All keys are queued before the first is read, so the test also shows that each read_key
    // takes exactly one keystroke and keeps their order.
    for (const auto& c : cases) script().key(c.key);
    for (const auto& c : cases) {
        // No case expects 0xFFFF, so a code left unwritten is noticed.
        std::uint16_t code = 0xFFFF;
        EXPECT_EQ(read_key(code), c.kind) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST_F(InputTest, PollKeyLeavesTheCodeAloneWhenNothingWaits) {
    std::uint16_t code = 1234;
    EXPECT_EQ(poll_key(code), -1);
    EXPECT_EQ(code, 1234);
}

TEST_F(InputTest, FlushKeysDiscardsTypeAheadOnly) {
    script().type_ahead("abc").type("z");
    EXPECT_EQ(key_waiting(), 0);  // the program is seen waiting
    EXPECT_EQ(key_waiting(), 1);  // then three keys arrive at once
    flush_keys();
    std::uint16_t code = 0;
    EXPECT_EQ(read_key(code), 0);
    EXPECT_EQ(code, 'z');
}

struct FieldKeyCase {
    const char* name;
    BiosKey key;
    // A character comes back as itself, an extended key as its negated code, and 0 means the key
    // was refused. Characters above 127 stay positive, so character 200 cannot be mistaken for an
    // extended key.
    int value;
    bool beeps;
};

TEST_F(InputTest, FieldKeyFiltersCharactersAndNegatesExtendedKeys) {
    const FieldKeyCase cases[] = {
        {"Backspace", keys::kBackspace, 8, false},
        {"Tab", keys::kTab, 9, false},
        {"Ctrl-Enter", keys::kCtrlEnter, 10, false},
        {"Enter", keys::kEnter, 13, false},
        {"Esc", keys::kEsc, 27, false},
        {"blank", keys::kSpace, 32, false},
        {"digit", pc::key_for_character('7'), '7', false},
        {"letter", pc::key_for_character('Q'), 'Q', false},
        {"tilde", pc::key_for_character('~'), '~', false},
        {"exclamation mark", pc::key_for_character('!'), '!', false},
        {"DEL character 127", {0x0E, 127}, 0, true},
        // The upper half of code page 437, as the terminal delivers a typed
        // character it has (C cedilla, a box corner, the last byte).
        {"character 128", {0, 128}, 128, false},
        {"character 200", {0, 200}, 200, false},
        {"character 255", {0, 255}, 255, false},
        {"Ctrl-A", {0x1E, 1}, 0, true},
        {"Ctrl-Z", {0x2C, 26}, 0, true},
        {"Ctrl-C", keys::kCtrlC, -3, false},
        {"F1", keys::kF1, -59, false},
        {"F5", keys::kF5, -63, false},
        {"F10", keys::kF10, -68, false},
        {"Del", keys::kDel, -83, false},
        {"Ctrl-End", keys::kCtrlEnd, -117, false},
    };
    for (const auto& c : cases) {
        // Tones add up on the backend, so they are cleared for each key; otherwise a beep from an
        // earlier case would be counted against this one.
        script().clear_tones();
        script().key(c.key);
        EXPECT_EQ(field_key(), c.value) << c.name;
        if (c.beeps) {
            ASSERT_EQ(script().tones().size(), 1u) << c.name;
            EXPECT_EQ(script().tones()[0].frequency_hz, 500u) << c.name;
            EXPECT_EQ(script().tones()[0].ticks, 4u) << c.name;
        } else {
            EXPECT_TRUE(script().tones().empty()) << c.name;
        }
    }
}

TEST_F(InputTest, FieldKeyF1WithoutHelpContextOnlyShowsTheCursorAgain) {
    cursor_off();
    ASSERT_FALSE(pc::shown_cursor().visible);
    // Only F1 is scripted. If a help window opened, its wait would run out of script and the
    // exception would fail the test.
    script().key(keys::kF1);
    EXPECT_EQ(field_key(), -59);
    EXPECT_TRUE(pc::shown_cursor().visible);
}

// With sensitivity s, the (s + 2)-th poll that sees motion in one direction
// fires its arrow. A marker key after every motion step shows which poll fired.
TEST_F(InputTest, MouseMotionFiresAnArrowOnEverySensitivityPlusSecondPoll) {
    struct Case {
        int sensitivity;
        int dx, dy;
        std::uint16_t arrow;
    };
    const Case cases[] = {
        {0, 0, 1, scan::kDown}, {3, 0, 1, scan::kDown},  {9, 0, 1, scan::kDown},
        {3, 0, -1, scan::kUp},  {3, 1, 0, scan::kRight}, {3, -1, 0, scan::kLeft},
    };
    for (const auto& c : cases) {
        boot(pc::MachineProfile{});
        mouse.mouse_enabled = detect_mouse();
        ASSERT_TRUE(mouse.mouse_enabled);
        settings.mouse_sensitivity = static_cast<std::int16_t>(c.sensitivity);
        std::vector<std::string> expected;
        // Three full rounds show that the count starts again after each arrow. Sensitivity 3 gives
        // 15 polls with arrows at 5, 10 and 15; sensitivity 0 gives 6 with arrows at 2, 4 and 6.
        const int polls = 3 * (c.sensitivity + 2);
        for (int i = 1; i <= polls; ++i) {
            const char marker = static_cast<char>('A' + (i % 26));
            script().mouse_move(c.dx, c.dy).type(std::string(1, marker));
            // The arrow is expected before the marker of the same step, because the motion is seen
            // by a poll that comes before the marker key is read.
            if (i % (c.sensitivity + 2) == 0) expected.push_back(event(1, c.arrow));
            expected.push_back(event(0, static_cast<std::uint16_t>(marker)));
        }
        EXPECT_EQ(drain_get_key(), expected) << "sensitivity " << c.sensitivity;
    }
}

TEST_F(InputTest, MouseButtonsBecomeKeys) {
    struct Case {
        const char* name;
        std::int16_t context;
        void (*steps)(pc::ScriptedBackend&);
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"left click is Enter", 0, [](pc::ScriptedBackend& s) { s.mouse_click(0); }, {"k0:13"}},
        {"right click is Esc", 0, [](pc::ScriptedBackend& s) { s.mouse_click(1); }, {"k0:27"}},
        {"right click in the main menu is nothing", 4, [](pc::ScriptedBackend& s) { s.mouse_click(1); }, {}},
    };
    for (const auto& c : cases) {
        boot(pc::MachineProfile{});
        mouse.mouse_enabled = detect_mouse();
        // Set after boot, which resets the program state. Context 4 is the one in which a right
        // click must produce no event at all.
        help_context = c.context;
        c.steps(script());
        EXPECT_EQ(drain_get_key(), c.events) << c.name;
    }
}

// Both buttons give Ins on every poll while they are held, in every context;
// once released, their counted presses were already taken and nothing follows.
TEST_F(InputTest, BothButtonsHeldGiveInsUntilReleased) {
    for (std::int16_t context : {0, 4}) {
        boot(pc::MachineProfile{});
        mouse.mouse_enabled = detect_mouse();
        help_context = context;
        // The two idle steps after the release allow further polls, in which a press still counted
        // would turn up as an Enter or Esc event.
        script().mouse_buttons(true, true).mouse_buttons(false, false).idle().idle();
        const auto events = drain_get_key();
        // The number of Ins events is left open, but there has to be at least one, since the loop
        // below would pass on an empty list.
        ASSERT_FALSE(events.empty()) << context;
        for (const auto& e : events) EXPECT_EQ(e, event(1, scan::kIns)) << context;
    }
}

TEST_F(InputTest, AnswerKeyTakesButtonsAsYesAndNoWhileMotionStillCounts) {
    mouse.mouse_enabled = detect_mouse();
    script().mouse_click(0).mouse_click(1);
    // Four steps stay one short of an arrow: the next one fires as the fifth, which by the
    // sensitivity + 2 rule means a sensitivity of 3. Booting again before that step would lose the
    // count.
    for (int i = 0; i < 4; ++i) script().mouse_move(0, 1);
    std::vector<std::string> answers;
    try {
        for (;;) {
            std::uint16_t code = 0;
            const int kind = get_answer_key(code);
            if (kind != -1) answers.push_back(event(kind, code));
        }
    } catch (const pc::ScriptExhausted&) {
    }
    EXPECT_EQ(answers, (std::vector<std::string>{event(0, 'Y'), event(0, 'N')}));
    // Four motion polls went by during the answer; the fifth fires at once.
    script().mouse_move(0, 1);
    EXPECT_EQ(drain_get_key(), std::vector<std::string>{event(1, scan::kDown)});
}

TEST_F(InputTest, WithoutAMouseDriverNothingIsAskedOrProduced) {
    pc::MachineProfile profile;
    profile.mouse_present = false;
    boot(profile);
    mouse.mouse_enabled = detect_mouse();
    EXPECT_FALSE(mouse.mouse_enabled);
    // With a working mouse the click would give Enter and the five motions would reach the arrow
    // at sensitivity 3, so an empty result shows that both were ignored.
    script().mouse_click(0).mouse_move(0, 1).mouse_move(0, 1).mouse_move(0, 1).mouse_move(0, 1).mouse_move(0, 1);
    EXPECT_TRUE(drain_get_key().empty());
}

TEST_F(InputTest, MouseIsIgnoredUntilEnabled) {
    script().mouse_click(0);
    EXPECT_TRUE(drain_get_key().empty());
}

TEST_F(InputTest, SignalsPlayTheirTonesForWholeTicks) {
    error_beep();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> heard;
    for (const auto& t : script().tones()) heard.emplace_back(t.frequency_hz, t.ticks);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    // The error signal is three rounds of high, low, high, nine tones of one tick each.
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), {{1000, 1}, {500, 1}, {1000, 1}});
    EXPECT_EQ(heard, expected);

    // Without this the nine tones above would still be in the list and the size check would see
    // ten.
    script().clear_tones();
    key_beep();
    ASSERT_EQ(script().tones().size(), 1u);
    EXPECT_EQ(script().tones()[0].frequency_hz, 500u);
    EXPECT_EQ(script().tones()[0].ticks, 4u);
}

TEST_F(InputTest, SilenceAndUnplayableFrequenciesOnlyPause) {
    // Only the difference is compared, so ticks spent before this point do not matter. The silent
    // calls must still last their full time, 5 + 3 = 8 ticks.
    const std::uint32_t before = script().elapsed_ticks();
    sound_tone(0, 5);
    // The PC timer runs at about 1,193,182 Hz: divided by 18 that is about 66,288, above the limit
    // of 65,535, while divided by 19 it is about 62,799 and fits.
    sound_tone(18, 3);  // the divisor would not fit 16 bits
    EXPECT_TRUE(script().tones().empty());
    EXPECT_EQ(script().elapsed_ticks() - before, 8u);
    // A length of zero does not suppress a playable tone; it is still recorded, with 0 ticks.
    sound_tone(19, 0);  // the lowest playable tone, for no time at all
    ASSERT_EQ(script().tones().size(), 1u);
    EXPECT_EQ(script().tones()[0].frequency_hz, 19u);
    EXPECT_EQ(script().tones()[0].ticks, 0u);
}

}  // namespace

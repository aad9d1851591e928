// How INT 16h lets the backend wait: which empty polls may sleep, how long
// a program's word about its idle work lets them sleep, and that a wait for
// a keystroke sleeps until input. A backend that only records what it was
// asked stands in for the terminal: each wait it is asked for is a line.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/screen_view.h"
#include "pc/services.h"

using namespace pc;

namespace {

class RecordingBackend final : public Backend {
public:
    explicit RecordingBackend(std::vector<std::string>& log) : log_(log) {}
    void present() override {}
    void keyboard_idle(bool may_wait) override { log_.push_back(may_wait ? "tick" : "look"); }
    void keyboard_wait(std::optional<std::uint32_t> until_tick) override {
        log_.push_back(until_tick ? "until " + std::to_string(*until_tick) : "until input");
        // Each wait for input brings the key a test queued for it.
        if (!until_tick && !keys_.empty()) {
            keyboard_push(0x1C, keys_.back());
            keys_.pop_back();
        }
    }
    void halt() override {}
    void poll_input() override {}
    std::uint32_t ticks_since_midnight() override { return 1000; }
    void speaker(std::uint32_t) override {}
    void release_terminal() override {}
    void reclaim_terminal() override {}
    [[noreturn]] void exit_program(int) override { std::abort(); }

    std::vector<std::uint8_t> keys_;

private:
    std::vector<std::string>& log_;
};

bool key_waiting() {
    Registers regs;
    regs.set_ah(0x01);
    raise_interrupt(0x16, regs);
    return !regs.zero;
}

std::uint8_t read_key() {
    RegisterBlock in{}, out{};
    in.ah = 0x00;
    call_interrupt(0x16, in, out);
    return static_cast<std::uint8_t>(out.al);
}

class KeyboardWaits : public testing::Test {
protected:
    void SetUp() override {
        auto b = std::make_unique<RecordingBackend>(log);
        backend = b.get();
        boot(MachineProfile{}, std::move(b));
    }
    void TearDown() override { shutdown(); }

    std::vector<std::string> polls(int n) {
        log.clear();
        for (int i = 0; i < n; ++i) EXPECT_FALSE(key_waiting());
        return log;
    }

    std::vector<std::string> log;
    RecordingBackend* backend = nullptr;
};

using Log = std::vector<std::string>;

// The first two empty polls after a key only look for input (a flush of the
// type-ahead, twice in a row, must not lose a tick); from the third on the
// program is waiting and each poll sleeps a tick.
TEST_F(KeyboardWaits, TwoEmptyPollsAreFreeAndTheRestSleepATick) {
    EXPECT_EQ(polls(4), (Log{"look", "look", "tick", "tick"}));
    keyboard_push(0x1E, 'a');
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(polls(3), (Log{"look", "look", "tick"}));
}

// The program's word is taken by the next poll alone, and only by one that
// would sleep anyway: until the tick it names, or until input.
TEST_F(KeyboardWaits, AWordAboutTheIdleWorkSetsHowLongAWaitingPollSleeps) {
    keyboard_idle_until(1018);
    EXPECT_EQ(polls(1), (Log{"look"})) << "a free poll stays free";
    polls(2);
    keyboard_idle_until(1018);
    EXPECT_EQ(polls(2), (Log{"until 1018", "tick"})) << "the word holds for one poll";
    keyboard_idle_until(std::nullopt);
    EXPECT_EQ(polls(1), (Log{"until input"}));
}

// A word given before the program drew something else is not taken: the
// screen it spoke of is no longer the one shown.
TEST_F(KeyboardWaits, AWordIsDroppedWhenTheScreenChangedSinceIt) {
    polls(2);
    keyboard_idle_until(1018);
    write_byte(video_segment(), 0, 'X');
    EXPECT_EQ(polls(1), (Log{"tick"}));
    keyboard_idle_until(1018);
    write_byte(0, 0x200, 0x55);  // an interrupt vector: not the screen
    EXPECT_EQ(polls(1), (Log{"until 1018"}));
}

// Function 00h waits for the key itself: until input, not tick by tick.
TEST_F(KeyboardWaits, AWaitForAKeystrokeSleepsUntilInput) {
    backend->keys_ = {'k'};
    log.clear();
    EXPECT_EQ(read_key(), 'k');
    EXPECT_EQ(log, (Log{"until input"}));
}

}  // namespace

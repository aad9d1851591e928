// The scripted backend, for tests: a virtual clock, a script of keystrokes,
// mouse events and time steps, the speaker's tones recorded, and the
// program's exit caught with its status. Nothing here sleeps.
//
// The script is consumed only when the program polls the keyboard and finds
// the BIOS buffer empty (keyboard_idle): a key step puts its keys into the
// buffer (several at once make type-ahead), a mouse step feeds the driver, a
// wait step lets one tick pass per idle poll until its ticks are used up.
// Before every step but a wait, one empty poll goes by with nothing
// happening: the user acts only after the program has been seen waiting, so
// a loop that drains the buffer ("while a key waits, read it") ends instead
// of swallowing the script. A poll that finds the script finished throws
// ScriptExhausted, which ends the program's loop and returns to the test. A
// halt (a wait on the tick count) always lets one tick pass and never
// touches the script.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "pc/backend.h"
#include "pc/bios_keys.h"

namespace pc {

struct ScriptExhausted {};
struct ProgramExit {
    int status;
};

struct Tone {
    std::uint32_t frequency_hz;
    std::uint32_t start_tick;  // virtual ticks since boot
    std::uint32_t ticks;       // how long it sounded
};

class ScriptedBackend final : public Backend {
public:
    // Script building: each call appends one step.
    ScriptedBackend& key(BiosKey k);
    ScriptedBackend& keys_at_once(std::initializer_list<BiosKey> ks);  // type-ahead: all in one step
    ScriptedBackend& type(std::string_view text);       // one step per character
    ScriptedBackend& type_ahead(std::string_view text); // all characters in one step
    ScriptedBackend& mouse_move(int dx_cells, int dy_cells);
    ScriptedBackend& mouse_motion_mickeys(int dx, int dy);
    ScriptedBackend& mouse_buttons(bool left, bool right);  // the buttons' new state
    ScriptedBackend& mouse_click(int button);               // press and release before the next poll
    ScriptedBackend& wait_ticks(std::uint32_t ticks);
    // A step that does nothing but end one idle poll: the program sees "no key".
    ScriptedBackend& idle();

    // The virtual clock: ticks since midnight (advances by halts and waits).
    void set_clock(std::uint32_t ticks_since_midnight);
    void set_time(int hour, int minute, int second);
    std::uint32_t elapsed_ticks() const { return elapsed_; }

    bool script_finished() const { return steps_.empty(); }
    std::size_t steps_left() const { return steps_.size(); }
    const std::vector<Tone>& tones() const { return tones_; }
    void clear_tones() { tones_.clear(); }
    int presents() const { return presents_; }
    int idle_polls() const { return idle_polls_; }
    // Hand-overs to child processes: how many, and whether one is under way
    // (released and not yet reclaimed).
    int terminal_releases() const { return releases_; }
    bool terminal_released() const { return released_; }
    // Screens given back after a full-screen child ended by a signal.
    int full_screen_givebacks() const { return full_screen_givebacks_; }

    // Backend
    void present() override { ++presents_; }
    // may_wait is ignored: the script decides what an empty poll brings.
    void keyboard_idle(bool may_wait) override;
    void halt() override { advance(1); }
    void poll_input() override {}
    std::uint32_t ticks_since_midnight() override { return clock_; }
    void speaker(std::uint32_t frequency_hz) override;
    // There is no terminal: the display is brought up to date, as a real
    // backend does before a child, and the hand-over is counted.
    void release_terminal() override {
        ++presents_;
        ++releases_;
        released_ = true;
    }
    void reclaim_terminal() override { released_ = false; }
    void give_back_full_screen() override { ++full_screen_givebacks_; }
    [[noreturn]] void exit_program(int status) override { throw ProgramExit{status}; }

private:
    struct Step {
        enum class Kind { Keys, Motion, Buttons, Click, Wait, Idle } kind;
        std::vector<BiosKey> keys{};
        int dx = 0, dy = 0;
        bool left = false, right = false;
        int button = 0;
        std::uint32_t ticks = 0;
    };
    void advance(std::uint32_t ticks);

    std::deque<Step> steps_;
    std::uint32_t clock_ = 0;
    std::uint32_t elapsed_ = 0;
    std::vector<Tone> tones_;
    bool sounding_ = false;
    bool quiet_poll_due_ = true;  // the next non-wait step waits for one empty poll first
    int presents_ = 0;
    int idle_polls_ = 0;
    int releases_ = 0;
    bool released_ = false;
    int full_screen_givebacks_ = 0;
};

// Boots a machine with a scripted backend for the profile and returns the
// backend, which the machine owns until the next boot or shutdown.
ScriptedBackend& boot_scripted(const struct MachineProfile& profile);
ScriptedBackend& boot_scripted();
// The backend of the machine booted by boot_scripted.
ScriptedBackend& scripted();

}  // namespace pc

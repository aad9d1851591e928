// The scripted backend; see scripted_backend.h.
#include "pc/scripted_backend.h"

#include "pc/bios_data_area.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace pc {
namespace {
// Plays a test's script to the program as if a user sat at the machine. The builder calls append
// to steps_, and keyboard_idle works the queue off from the front as empty polls come in, feeding
// the BIOS buffer and the mouse driver. Waits and halts both pass through advance, which moves the
// clock the program reads and the elapsed count that dates the recorded tones. The machine owns
// the backend; this pointer only lets scripted() find it.
ScriptedBackend* g_scripted = nullptr;
}

ScriptedBackend& ScriptedBackend::key(BiosKey k) {
    steps_.push_back({.kind = Step::Kind::Keys, .keys = {k}});
    return *this;
}

ScriptedBackend& ScriptedBackend::keys_at_once(std::initializer_list<BiosKey> ks) {
    steps_.push_back({.kind = Step::Kind::Keys, .keys = ks});
    return *this;
}

ScriptedBackend& ScriptedBackend::type(std::string_view text) {
    for (char c : text) key(key_for_character(static_cast<std::uint8_t>(c)));
    return *this;
}

// One poll delivers the whole text, so it has to fit the 15 keystrokes the BIOS buffer holds. An
// empty text still appends a step, which brings no key.
ScriptedBackend& ScriptedBackend::type_ahead(std::string_view text) {
    Step step{.kind = Step::Kind::Keys};
    for (char c : text) step.keys.push_back(key_for_character(static_cast<std::uint8_t>(c)));
    steps_.push_back(step);
    return *this;
}

ScriptedBackend& ScriptedBackend::mouse_move(int dx_cells, int dy_cells) {
    return mouse_motion_mickeys(dx_cells * kMickeysPerCell, dy_cells * kMickeysPerCell);
}

ScriptedBackend& ScriptedBackend::mouse_motion_mickeys(int dx, int dy) {
    steps_.push_back({.kind = Step::Kind::Motion, .dx = dx, .dy = dy});
    return *this;
}

ScriptedBackend& ScriptedBackend::mouse_buttons(bool left, bool right) {
    steps_.push_back({.kind = Step::Kind::Buttons, .left = left, .right = right});
    return *this;
}

ScriptedBackend& ScriptedBackend::mouse_click(int button) {
    steps_.push_back({.kind = Step::Kind::Click, .button = button});
    return *this;
}

ScriptedBackend& ScriptedBackend::wait_ticks(std::uint32_t ticks) {
    // A wait of 0 must stay out of the queue: keyboard_idle decrements before it tests, so 0 would
    // wrap to 4294967295 and hold up the steps behind it.
    if (ticks > 0) steps_.push_back({.kind = Step::Kind::Wait, .ticks = ticks});
    return *this;
}

ScriptedBackend& ScriptedBackend::idle() {
    steps_.push_back({.kind = Step::Kind::Idle});
    return *this;
}

void ScriptedBackend::set_clock(std::uint32_t ticks_since_midnight) {
    clock_ = ticks_since_midnight % bda::kTicksPerDay;
}

void ScriptedBackend::set_time(int hour, int minute, int second) {
    // The BIOS counts 1193180 / 65536 ticks per second. The first tick at
    // which the clock reads that time (rounded up), so that DOS's own
    // conversion back shows exactly the time that was set.
    const std::uint64_t seconds = static_cast<std::uint64_t>(hour) * 3600 + static_cast<std::uint64_t>(minute) * 60 +
                                  static_cast<std::uint64_t>(second);
    // The product needs 64 bits from 01:00:00 on (3600 x 1193180 is 4295448000). For 00:00:01 the
    // sum is 1258715, giving tick 19; tick 18 would still read as second 0.
    set_clock(static_cast<std::uint32_t>((seconds * 1193180 + 65535) / 65536));
}

void ScriptedBackend::advance(std::uint32_t ticks) {
    clock_ = (clock_ + ticks) % bda::kTicksPerDay;
    elapsed_ += ticks;
}

void ScriptedBackend::keyboard_idle(bool /*may_wait*/) {
    ++idle_polls_;
    const bool waiting = !steps_.empty() && steps_.front().kind == Step::Kind::Wait;
    // Two key steps take four polls: quiet, first key, quiet, second key. A wait of 3 and then a
    // key also take four: three of one tick each, then the key.
    if (!waiting && quiet_poll_due_) {
        quiet_poll_due_ = false;
        return;
    }
    // Comes after the quiet poll, so a script ending in a key grants one more empty poll before
    // the throw, while one ending in a wait throws at the next poll.
    if (steps_.empty()) throw ScriptExhausted{};
    Step& step = steps_.front();
    // During a wait the program is seen polling, so the step after it needs no quiet poll.
    quiet_poll_due_ = step.kind != Step::Kind::Wait;
    switch (step.kind) {
        case Step::Kind::Keys:
            for (const BiosKey& k : step.keys) keyboard_push(k.scan, k.character);
            steps_.pop_front();
            break;
        case Step::Kind::Motion:
            mouse_motion(step.dx, step.dy);
            steps_.pop_front();
            break;
        case Step::Kind::Buttons:
            mouse_button(0, step.left);
            mouse_button(1, step.right);
            steps_.pop_front();
            break;
        case Step::Kind::Click:
            mouse_button(step.button, true);
            mouse_button(step.button, false);
            steps_.pop_front();
            break;
        case Step::Kind::Wait:
            advance(1);
            if (--step.ticks == 0) steps_.pop_front();
            break;
        case Step::Kind::Idle:
            steps_.pop_front();
            break;
    }
}

void ScriptedBackend::speaker(std::uint32_t frequency_hz) {
    // A tone's length is known only when the next call ends it; until then it reads 0. Calls with
    // 440 at tick 10, 880 at 12 and 0 at 15 record lengths 2 and 3. The list can be empty while
    // sounding, after clear_tones.
    if (sounding_ && !tones_.empty()) tones_.back().ticks = elapsed_ - tones_.back().start_tick;
    sounding_ = frequency_hz != 0;
    if (sounding_) tones_.push_back({frequency_hz, elapsed_, 0});
}

ScriptedBackend& boot_scripted(const MachineProfile& profile) {
    auto backend = std::make_unique<ScriptedBackend>();
    ScriptedBackend* raw = backend.get();
    boot(profile, std::move(backend));
    g_scripted = raw;
    return *raw;
}

ScriptedBackend& boot_scripted() { return boot_scripted(MachineProfile{}); }

ScriptedBackend& scripted() { return *g_scripted; }

}  // namespace pc

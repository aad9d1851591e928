// The mouse half of the input toolkit: one poll of the mouse driver (INT 33h)
// turned into an event code. The mouse never shows a pointer; motion only
// imitates arrow keys, and the direction counters make it take several polls
// that see motion (mouse_sensitivity + 2) before one arrow fires; the
// sensitivity is a working setting (menu/state/working_settings.h).
#include "menu/screen/keyboard.h"
#include "menu/state/working_settings.h"
#include "pc/cpu.h"

MouseState mouse{};

namespace {

pc::RegisterBlock mouse_call(std::uint8_t function, std::uint8_t button = 0) {
    pc::RegisterBlock in{}, out{};
    in.ah = 0;
    in.al = function;
    in.bl = button;
    pc::call_interrupt(0x33, in, out);
    return out;
}

std::int16_t word_of(std::uint16_t high, std::uint16_t low) {
    return static_cast<std::int16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

// Takes the counter's value and adds one; fires (and restarts at 0) when the
// value taken was above the sensitivity.
bool direction_fires(std::uint16_t& counter) {
    const std::uint16_t taken = counter++;
    if (taken > settings.mouse_sensitivity) {
        counter = 0;
        return true;
    }
    return false;
}

}  // namespace

bool detect_mouse() {
    const pc::RegisterBlock out = mouse_call(0x00);
    return word_of(out.ah, out.al) != 0;
}

int read_mouse() {
    const pc::RegisterBlock motion = mouse_call(0x0B);
    const std::int16_t h = word_of(motion.ch, motion.cl);
    const std::int16_t v = word_of(motion.dh, motion.dl);
    if (v < 0 && direction_fires(mouse.up)) return kMouseUp;
    if (v > 0 && direction_fires(mouse.down)) return kMouseDown;
    if (h < 0 && direction_fires(mouse.left)) return kMouseLeft;
    if (h > 0 && direction_fires(mouse.right)) return kMouseRight;

    const pc::RegisterBlock left = mouse_call(0x05, 0);
    const pc::RegisterBlock right = mouse_call(0x05, 1);
    const pc::RegisterBlock state = mouse_call(0x03);
    const bool left_pressed = word_of(left.bh, left.bl) != 0;
    const bool right_pressed = word_of(right.bh, right.bl) != 0;
    if ((state.bl & 0x03) == 0x03) return kMouseBothButtons;
    if (left_pressed) return kMouseLeftButton;
    if (right_pressed && help_context != kMainMenuList) return kMouseRightButton;
    return kMouseNothing;
}

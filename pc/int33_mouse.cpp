// INT 33h, the mouse driver: reset, button status, press counts and motion
// counters. The backends report motion in mickeys and button changes; the
// driver keeps what a real one keeps between polls. Positions are in virtual
// pixels (640 x 200, 8 per text cell), as a text-mode driver reports them.
#include <algorithm>
#include <array>

#include "pc/services.h"

namespace pc {
namespace {

struct ButtonCounts {
    std::uint16_t presses = 0;
    std::uint16_t last_x = 0, last_y = 0;
};

struct MouseDriver {
    bool present = false;
    std::int32_t motion_x = 0, motion_y = 0;  // mickeys since the last function 0Bh
    std::uint16_t buttons = 0;                // bit 0 left, bit 1 right, bit 2 middle
    std::array<ButtonCounts, 3> counts{};
    std::int32_t x = 320, y = 96;
};
MouseDriver g_mouse;

std::int16_t clamp16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); }

void reset_state() {
    const bool present = g_mouse.present;
    g_mouse = MouseDriver{};
    g_mouse.present = present;
}

}  // namespace

void reset_mouse_driver(bool present) {
    g_mouse = MouseDriver{};
    g_mouse.present = present;
}

void mouse_motion(int dx_mickeys, int dy_mickeys) {
    if (!g_mouse.present) return;
    g_mouse.motion_x += dx_mickeys;
    g_mouse.motion_y += dy_mickeys;
    g_mouse.x = std::clamp(g_mouse.x + dx_mickeys, 0, 639);
    g_mouse.y = std::clamp(g_mouse.y + dy_mickeys, 0, 199);
}

void mouse_button(int button, bool down) {
    if (!g_mouse.present || button < 0 || button > 2) return;
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << button);
    if (down && !(g_mouse.buttons & bit)) {
        auto& c = g_mouse.counts[static_cast<std::size_t>(button)];
        ++c.presses;
        c.last_x = static_cast<std::uint16_t>(g_mouse.x);
        c.last_y = static_cast<std::uint16_t>(g_mouse.y);
    }
    g_mouse.buttons = down ? (g_mouse.buttons | bit) : (g_mouse.buttons & ~bit);
}

void int33_mouse(Registers& regs) {
    if (!g_mouse.present) return;  // no driver: the vector leads to an IRET and AX stays as it was
    switch (regs.ax) {
        case 0x0000:  // reset driver and read status
            reset_state();
            regs.ax = 0xFFFF;
            regs.bx = 2;
            break;
        case 0x0003:  // button status and position
            regs.bx = g_mouse.buttons;
            regs.cx = static_cast<std::uint16_t>(g_mouse.x);
            regs.dx = static_cast<std::uint16_t>(g_mouse.y);
            break;
        case 0x0005: {  // press data for button BX: count since the last call
            const std::size_t b = std::min<std::size_t>(regs.bx, 2);
            auto& c = g_mouse.counts[b];
            regs.ax = g_mouse.buttons;
            regs.bx = c.presses;
            regs.cx = c.last_x;
            regs.dx = c.last_y;
            c.presses = 0;
            break;
        }
        case 0x000B:  // motion counters since the last call
            regs.cx = static_cast<std::uint16_t>(clamp16(g_mouse.motion_x));
            regs.dx = static_cast<std::uint16_t>(clamp16(g_mouse.motion_y));
            g_mouse.motion_x = 0;
            g_mouse.motion_y = 0;
            break;
        default: break;
    }
}

}  // namespace pc

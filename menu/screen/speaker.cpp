// The PC speaker through PIT channel 2 (ports 42h, 43h) and the gate at port
// 61h, and the system's two signals. Durations are BIOS timer ticks (about
// 18.2 a second) counted on the tick count at 0040:006C.
#include "menu/screen/keyboard.h"
#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"

namespace {
constexpr std::uint32_t kPitClockHz = 1193180;
// Below this the divisor no longer fits 16 bits, so such a tone is not played.
constexpr int kLowestFrequency = 19;

std::uint32_t tick_count() { return pc::read_dword(pc::bda::kSegment, pc::bda::kTickCount); }
}  // namespace

void speaker_set(std::uint16_t divisor) {
    pc::port_out(0x61, static_cast<std::uint8_t>(pc::port_in(0x61) & ~0x03));
    pc::port_out(0x43, 0xB6);  // channel 2, low byte then high byte, mode 3 square wave
    if (divisor != 0) {
        pc::port_out(0x42, static_cast<std::uint8_t>(divisor & 0xFF));
        pc::port_out(0x42, static_cast<std::uint8_t>(divisor >> 8));
        pc::port_out(0x61, static_cast<std::uint8_t>(pc::port_in(0x61) | 0x03));
    }
}

void sound_tone(int frequency, int ticks) {
    if (frequency >= kLowestFrequency) speaker_set(static_cast<std::uint16_t>(kPitClockHz / static_cast<std::uint32_t>(frequency)));
    if (ticks > 0) {
        // Count changes of the tick count; the first tick may be partial. The
        // CPU halts until the next timer interrupt instead of spinning.
        std::uint32_t seen = tick_count();
        for (int i = 0; i < ticks; ++i) {
            while (tick_count() == seen) pc::wait_for_interrupt();
            seen = tick_count();
        }
    }
    speaker_set(0);
}

void error_beep() {
    for (int i = 0; i < 3; ++i) {
        sound_tone(1000, 1);
        sound_tone(500, 1);
        sound_tone(1000, 1);
    }
}

void key_beep() { sound_tone(500, 4); }

// Port I/O: the CRT controller, the display status registers, PIT channel 2
// and the speaker gate at port 61h. The status registers' retrace bits change
// from one read to the next, so every retrace wait of the video code ends
// after a few reads; the speaker reaches the backend as a frequency.
#include <array>

#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {
namespace {

constexpr std::uint32_t kPitClockHz = 1193180;

struct PortState {
    std::uint16_t crtc_base = 0x3D4;  // index port; data is base + 1, status base + 6
    std::uint8_t crtc_index = 0;
    std::array<std::uint8_t, 32> crtc{};
    std::uint32_t status_reads = 0;  // drives the retrace bits
    bool hercules = false;           // bit 7 of 3BAh toggles only on a Hercules card
    // PIT channel 2: the divisor is written low byte then high byte after 0B6h.
    std::uint16_t pit_divisor = 0;
    bool pit_expect_high = false;
    std::uint8_t pit_low = 0;
    std::uint8_t port61 = 0;
    std::uint32_t sounding_hz = 0;   // what the backend was last told
};
PortState g_ports;

void update_speaker() {
    const bool gate = (g_ports.port61 & 0x03) == 0x03;
    std::uint32_t hz = 0;
    if (gate && g_ports.pit_divisor != 0) hz = kPitClockHz / g_ports.pit_divisor;
    if (gate && g_ports.pit_divisor == 0) hz = kPitClockHz / 65536;  // a zero divisor counts 65536
    if (hz != g_ports.sounding_hz) {
        g_ports.sounding_hz = hz;
        backend().speaker(hz);
    }
}

std::uint8_t read_status() {
    // Bit 0: display disabled / horizontal retrace; bit 3: vertical retrace.
    // Both alternate, so "wait while 1, then until 1" finishes in a few reads.
    const std::uint32_t n = g_ports.status_reads++;
    std::uint8_t value = static_cast<std::uint8_t>((n & 1) | ((n & 2) << 2));
    if (g_ports.hercules && (n & 4)) value |= 0x80;
    return value;
}

}  // namespace

void reset_ports(const MachineProfile& profile) {
    g_ports = PortState{};
    const bool mono = is_monochrome_adapter(profile.adapter);
    g_ports.crtc_base = mono ? 0x3B4 : 0x3D4;
    g_ports.hercules = profile.adapter == VideoAdapter::Hercules;
    g_ports.crtc[0x0A] = mono ? 0x0B : 0x06;  // cursor start line
    g_ports.crtc[0x0B] = mono ? 0x0C : 0x07;  // cursor end line
}

std::uint8_t crtc_register(std::uint8_t index) { return g_ports.crtc[index & 0x1F]; }
void set_crtc_register(std::uint8_t index, std::uint8_t value) { g_ports.crtc[index & 0x1F] = value; }

std::uint8_t port_in(std::uint16_t port) {
    if (port == g_ports.crtc_base) return g_ports.crtc_index;
    if (port == g_ports.crtc_base + 1) return g_ports.crtc[g_ports.crtc_index & 0x1F];
    if (port == g_ports.crtc_base + 6) return read_status();
    switch (port) {
        case 0x61: return g_ports.port61;
        case 0x42: return 0;  // the counter's current value is of no use to anyone here
        default: return 0xFF;
    }
}

void port_out(std::uint16_t port, std::uint8_t value) {
    if (port == g_ports.crtc_base) {
        g_ports.crtc_index = value;
        return;
    }
    if (port == g_ports.crtc_base + 1) {
        g_ports.crtc[g_ports.crtc_index & 0x1F] = value;
        return;
    }
    switch (port) {
        case 0x43:  // PIT control word
            if ((value & 0xC0) == 0x80) g_ports.pit_expect_high = false;  // channel 2: low byte comes first
            break;
        case 0x42:  // PIT channel 2 counter
            if (!g_ports.pit_expect_high) {
                g_ports.pit_low = value;
                g_ports.pit_expect_high = true;
            } else {
                g_ports.pit_divisor = static_cast<std::uint16_t>(g_ports.pit_low | (value << 8));
                g_ports.pit_expect_high = false;
                update_speaker();
            }
            break;
        case 0x61:
            g_ports.port61 = value;
            update_speaker();
            break;
        default: break;
    }
}

}  // namespace pc

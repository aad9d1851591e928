// Booting the machine for a profile and keeping its clock; see machine.h.
#include "pc/machine.h"

#include "pc/screen_view.h"

#include <array>
#include <cstdlib>

#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/dos_exec.h"
#include "pc/dos_memory.h"
#include "pc/int24_critical.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {
namespace {

struct MachineState {
    MachineProfile profile{};
    std::unique_ptr<Backend> backend;
    std::uint32_t last_ticks = 0;  // tick count last copied into the BIOS data area
};
MachineState g_machine;

// Every vector points at the ROM's IRET (bios_data_area.h); the services
// themselves are host functions dispatched by number (cpu.cpp).
constexpr std::uint16_t kIretOffset = kRomIretOffset;

std::uint16_t equipment_word(const MachineProfile& p) {
    std::uint16_t w = 0;
    if (p.floppy_drives > 0) w |= 0x0001 | static_cast<std::uint16_t>(((p.floppy_drives - 1) & 3) << 6);
    if (p.processor != Processor::I8086) w |= 0x0002;  // maths coprocessor on 386 boards; harmless elsewhere
    w |= is_monochrome_adapter(p.adapter) ? 0x0030 : 0x0020;
    w |= static_cast<std::uint16_t>((p.serial_ports & 7) << 9);
    if (p.game_port) w |= 0x1000;
    w |= static_cast<std::uint16_t>((p.printers & 3) << 14);
    return w;
}

void fill_bios_data_area(const MachineProfile& p) {
    using namespace bda;
    const bool mono = is_monochrome_adapter(p.adapter);
    const bool ega_class = p.adapter == VideoAdapter::Vga || p.adapter == VideoAdapter::Ega;
    write_word(kSegment, kEquipment, equipment_word(p));
    write_word(kSegment, kMemorySizeKb, p.conventional_kb);
    write_word(kSegment, kKeyboardHead, kKeyboardBufferStart);
    write_word(kSegment, kKeyboardTail, kKeyboardBufferStart);
    write_word(kSegment, kKeyboardBufferStartPtr, kKeyboardBufferStart);
    write_word(kSegment, kKeyboardBufferEndPtr, kKeyboardBufferEnd);
    write_byte(kSegment, kVideoMode, mono ? 7 : 3);
    write_word(kSegment, kColumns, 80);
    write_word(kSegment, kRegenLength, 4096);
    write_word(kSegment, kRegenStart, 0);
    for (int page = 0; page < 8; ++page) write_word(kSegment, kCursorPositions + 2 * page, 0);
    write_word(kSegment, kCursorShape, mono ? 0x0B0C : 0x0607);
    write_byte(kSegment, kActivePage, 0);
    write_word(kSegment, kCrtcPort, mono ? 0x3B4 : 0x3D4);
    write_byte(kSegment, kCrtModeControl, mono ? 0x29 : 0x29);
    write_byte(kSegment, kCrtPalette, mono ? 0x00 : 0x30);
    if (ega_class) {
        write_byte(kSegment, kRows, 24);
        write_word(kSegment, kCharHeight, p.adapter == VideoAdapter::Vga ? 16 : 14);
        write_byte(kSegment, kEgaInfo, 0x60);  // EGA active (bit 3 clear), 256 KiB on board
    }
}

void clear_video_memory(const MachineProfile& p) {
    const std::uint16_t segment = is_monochrome_adapter(p.adapter) ? kMonoVideoSegment : kColourVideoSegment;
    // 32 KiB of text memory: eight pages of 4 KiB on colour adapters, each
    // blanks in grey on black.
    static constexpr auto kBlankPage = [] {
        std::array<std::uint8_t, 0x1000> page{};
        for (std::size_t i = 0; i < page.size(); i += 2) {
            page[i] = 0x20;
            page[i + 1] = 0x07;
        }
        return page;
    }();
    for (std::uint32_t off = 0; off < 0x8000; off += kBlankPage.size())
        copy_to_machine(linear(segment, static_cast<std::uint16_t>(off)), kBlankPage);
}

}  // namespace

void boot(const MachineProfile& profile, std::unique_ptr<Backend> backend) {
    if (g_machine.backend) shutdown();
    map_memory();
    boot_mapped(profile, std::move(backend));
}

void attach(const MachineProfile& profile, std::unique_ptr<Backend> backend) {
    g_machine.profile = profile;
    reset_ports(profile);
    reset_mouse_driver(profile.mouse_present);
    reset_keyboard_polls();
    set_text_entry(false);
    clear_reading_point();
    g_machine.backend = std::move(backend);
    sync_clock();
}

void boot_mapped(const MachineProfile& profile, std::unique_ptr<Backend> backend) {
    g_machine.profile = profile;
    for (int n = 0; n < 256; ++n) {
        write_word(0, static_cast<std::uint16_t>(n * 4), kIretOffset);
        write_word(0, static_cast<std::uint16_t>(n * 4 + 2), kRomSegment);
    }
    write_byte(kRomSegment, kIretOffset, 0xCF);  // IRET
    write_byte(kRomSegment, kModelByteOffset, profile.model_byte);
    fill_bios_data_area(profile);
    clear_video_memory(profile);
    reset_ports(profile);
    reset_mouse_driver(profile.mouse_present);
    reset_keyboard_polls();
    set_text_entry(false);
    clear_reading_point();
    reset_ems(profile);
    g_machine.backend = std::move(backend);
    g_machine.last_ticks = g_machine.backend->ticks_since_midnight();
    write_dword(bda::kSegment, bda::kTickCount, g_machine.last_ticks);
    reset_dos();
    reset_dos_memory();
    // What a process keeps of the last boot's programs would leak into the
    // new machine: the registers between calls, the last child's ending, the
    // critical-error entries.
    reset_cpu();
    reset_exec();
    reset_critical_handlers();
}

void shutdown() {
    g_machine.backend.reset();
    unmap_memory();
}

bool booted() { return g_machine.backend != nullptr; }

const MachineProfile& profile() { return g_machine.profile; }

Backend& backend() { return *g_machine.backend; }

void sync_clock() {
    const std::uint32_t now = g_machine.backend->ticks_since_midnight();
    if (now < g_machine.last_ticks) write_byte(bda::kSegment, bda::kMidnightFlag, 1);
    g_machine.last_ticks = now;
    write_dword(bda::kSegment, bda::kTickCount, now);
}

void wait_for_interrupt() {
    g_machine.backend->present();
    g_machine.backend->halt();
    sync_clock();
}

void exit_program(int status) {
    g_machine.backend->present();
    g_machine.backend->exit_program(status & 0xFF);
    std::abort();  // a backend's exit never returns; this only tells the compiler
}

}  // namespace pc

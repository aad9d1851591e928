// Interrupt dispatch, the generic interrupt caller and far copies; see cpu.h.
#include "pc/cpu.h"

#include <cstdio>

#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {
namespace {

// Where the running program's real-mode-visible data live. One fixed block in
// low memory for now: the transfer buffer is its first 512 bytes.
constexpr std::uint16_t kProgramDataSegment = 0x0800;

// The registers a program has between calls: DS is its data segment and ES
// points there too, as after start-up; ES then keeps what the last service
// returned in it, as a real program's would. Back to start-up state at boot.
constexpr Registers kStartupRegisters{.ds = kProgramDataSegment, .es = kProgramDataSegment};
Registers g_current = kStartupRegisters;

void unknown_interrupt([[maybe_unused]] std::uint8_t n, Registers& regs) {
#ifndef NDEBUG
    std::fprintf(stderr, "pc: INT %02Xh function %02Xh not served\n", n, regs.ah());
#endif
    regs.carry = true;
}

}  // namespace

void raise_interrupt(std::uint8_t n, Registers& regs) {
    switch (n) {
        case 0x10: int10_video(regs); break;
        case 0x11: int11_equipment(regs); break;
        case 0x12: int12_memory_size(regs); break;
        case 0x15: int15_system(regs); break;
        case 0x16: int16_keyboard(regs); break;
        case 0x17: int17_printer(regs); break;
        case 0x21: int21_dos(regs); break;
        case 0x33: int33_mouse(regs); break;
        case 0x67: int67_ems(regs); break;
        default: unknown_interrupt(n, regs); break;
    }
}

void reset_cpu() { g_current = kStartupRegisters; }

std::uint16_t program_data_segment() { return kProgramDataSegment; }

FarAddress transfer_buffer() { return {kProgramDataSegment, 0}; }

int call_interrupt(int n, const RegisterBlock& in, RegisterBlock& out) {
    Registers regs = g_current;
    regs.di = in.di;
    regs.si = in.si;
    regs.ax = static_cast<std::uint16_t>(((in.ah & 0xFF) << 8) | (in.al & 0xFF));
    regs.bx = static_cast<std::uint16_t>(((in.bh & 0xFF) << 8) | (in.bl & 0xFF));
    regs.cx = static_cast<std::uint16_t>(((in.ch & 0xFF) << 8) | (in.cl & 0xFF));
    regs.dx = static_cast<std::uint16_t>(((in.dh & 0xFF) << 8) | (in.dl & 0xFF));
    if (in.es != 0) regs.es = in.es;
    if (in.ds != 0) regs.ds = in.ds;
    regs.carry = false;
    int result = 0;
    if (n != 0) {
        raise_interrupt(static_cast<std::uint8_t>(n), regs);
        if (regs.carry) result = regs.ax != 0 ? regs.ax : 99;
    }
    // DS comes back as the program's own; ES keeps what the service returned.
    g_current.es = regs.es;
    out = RegisterBlock{};
    out.ds = kProgramDataSegment;
    out.es = regs.es;
    out.si = regs.si;
    out.di = regs.di;
    out.ah = regs.ah();
    out.al = regs.al();
    out.bh = regs.bh();
    out.bl = regs.bl();
    out.ch = regs.ch();
    out.cl = regs.cl();
    out.dh = regs.dh();
    out.dl = regs.dl();
    return result;
}

void far_copy(std::size_t count, FarPointer source, FarPointer destination) {
    const std::uint32_t src = linear(source.address);
    const std::uint32_t dst = linear(destination.address);
    for (std::size_t i = 0; i < count; ++i) {
        const auto k = static_cast<std::uint32_t>(i);
        const std::uint8_t b = source.host ? source.host[i] : read_linear(src + k);
        if (destination.host)
            destination.host[i] = b;
        else
            write_linear(dst + k, b);
    }
}

}  // namespace pc

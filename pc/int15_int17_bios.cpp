// INT 15h (system services: only the extended memory size, function 88h) and
// INT 17h (printer: only the status, function 02h), both answered from the
// machine profile. Sizes are in KiB; printer ports are numbered 0-2 as the
// BIOS numbers LPT1-LPT3. The equipment word that counts the printers is
// machine.cpp's.
#include <cstdio>

#include "pc/machine.h"
#include "pc/services.h"

namespace pc {
namespace {

// What an AT-class BIOS answers for a function it does not have, and what a
// PC or XT BIOS answers for every INT 15h function: carry, AH = 86h.
constexpr std::uint8_t kFunctionNotSupported = 0x86;

// A port the profile has no printer on: time-out and I/O error, what the
// BIOS reads from an adapter with nothing attached after its wait.
constexpr std::uint8_t kNoPrinter = 0x09;

// The BIOS has three printer ports.
constexpr std::uint16_t kPrinterPorts = 3;

void unsupported([[maybe_unused]] std::uint8_t n, Registers& regs) {
#ifndef NDEBUG
    std::fprintf(stderr, "pc: INT %02Xh function %02Xh not served\n", n, regs.ah());
#endif
    regs.set_ah(kFunctionNotSupported);
    regs.carry = true;
}

// 88h: AX = KiB of memory above 1 MiB. The 8086 and 80186 have none to
// address and their BIOS has no such function.
void extended_memory_size(Registers& regs) {
    const Processor cpu = profile().processor;
    if (cpu == Processor::I8086 || cpu == Processor::I80186) {
        unsupported(0x15, regs);
        return;
    }
    regs.ax = profile().extended_kb;
    regs.carry = false;
}

// 02h: DX = port; AH = status (bit 7 not busy, 6 acknowledge, 5 out of
// paper, 4 selected, 3 I/O error, 0 time-out).
void printer_status(Registers& regs) {
    const bool installed = regs.dx < kPrinterPorts && regs.dx < profile().printers;
    regs.set_ah(installed ? profile().printer_status : kNoPrinter);
}

}  // namespace

void int15_system(Registers& regs) {
    switch (regs.ah()) {
        case 0x88: extended_memory_size(regs); break;  // extended memory size
        default: unsupported(0x15, regs); break;
    }
}

void int17_printer(Registers& regs) {
    switch (regs.ah()) {
        case 0x02: printer_status(regs); break;  // printer status
        default:
#ifndef NDEBUG
            std::fprintf(stderr, "pc: INT 17h function %02Xh not served\n", regs.ah());
#endif
            regs.carry = true;
            break;
    }
}

}  // namespace pc

// INT 67h, the expanded memory manager, as far as a program asks it about
// itself: status (40h), page frame (41h) and page counts (42h), answered from
// the machine profile. Pages are 16 KiB; the page frame is a segment. No page
// is ever mapped: nothing here holds expanded memory, only its description.
//
// Whether a manager is loaded shows the way programs look for one: with none
// (the default profile) the interrupt 67h vector is 0000:0000, as on a PC
// whose BIOS leaves the vectors above 60h empty, and reset_ems clears it at
// boot. With one, the vector keeps the non-null value boot gave it; services
// are dispatched by number (cpu.cpp), so it needs to point at nothing.
#include <cstdio>

#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {
namespace {

constexpr std::uint8_t kEmsVector = 0x67;
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kFunctionUndefined = 0x84;  // the manager's own "function code not defined"

void unknown_function(Registers& regs) {
#ifndef NDEBUG
    std::fprintf(stderr, "pc: INT 67h function %02Xh not served\n", regs.ah());
#endif
    regs.set_ah(kFunctionUndefined);
    regs.carry = true;
}

}  // namespace

void reset_ems(const MachineProfile& profile) {
    if (profile.ems_present) return;
    write_word(0, kEmsVector * 4, 0);
    write_word(0, kEmsVector * 4 + 2, 0);
}

void int67_ems(Registers& regs) {
    const MachineProfile& p = profile();
    // No manager loaded: a program that raised the interrupt anyway reached
    // no handler. It gets what an interrupt nothing serves gets (cpu.cpp):
    // carry, every register as it was, so AH still holds the function.
    if (!p.ems_present) {
        regs.carry = true;
        return;
    }
    switch (regs.ah()) {
        case 0x40:  // get status
            regs.set_ah(kOk);
            break;
        case 0x41:  // get page frame segment
            regs.set_ah(kOk);
            regs.bx = p.ems_page_frame;
            break;
        case 0x42:  // get page counts: BX free, DX total
            regs.set_ah(kOk);
            regs.bx = p.ems_free_pages;
            regs.dx = p.ems_total_pages;
            break;
        default: unknown_function(regs); break;
    }
}

}  // namespace pc

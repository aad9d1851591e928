// INT 21h functions 25h and 35h, set and get interrupt vector: the far
// address a vector of the table at 0000:0000 holds (four bytes per interrupt,
// offset first). Who put it there (boot, reset_ems, a program) and what
// answers at that address (int24_critical.cpp for INT 24h) is no concern of
// this file; int21_dos.cpp dispatches here.
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {

// AL = interrupt number; DS:DX = the new vector. Nothing is returned, as in DOS.
void int21_set_vector(Registers& regs) {
    const auto entry = static_cast<std::uint16_t>(regs.al() * 4);
    write_word(0, entry, regs.dx);
    write_word(0, static_cast<std::uint16_t>(entry + 2), regs.ds);
}

// AL = interrupt number; ES:BX = its vector.
void int21_get_vector(Registers& regs) {
    const auto entry = static_cast<std::uint16_t>(regs.al() * 4);
    regs.bx = read_word(0, entry);
    regs.es = read_word(0, static_cast<std::uint16_t>(entry + 2));
}

}  // namespace pc

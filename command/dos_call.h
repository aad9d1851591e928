// One INT 21h call as the commands make it: AH the function, AL and DL its
// usual inputs; the registers that came back.
#pragma once

#include <cstdint>

#include "pc/cpu.h"

namespace command {

inline pc::RegisterBlock dos_call(std::uint8_t function, std::uint8_t al = 0, std::uint8_t dl = 0) {
    pc::RegisterBlock in{};
    pc::RegisterBlock out{};
    in.ah = function;
    in.al = al;
    in.dl = dl;
    pc::call_interrupt(0x21, in, out);
    return out;
}

}  // namespace command

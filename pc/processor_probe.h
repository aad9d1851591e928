// The two instruction sequences a program uses to tell processors apart,
// answered as the profile's processor (machine_profile.h) would answer them:
// loading the flags register and reading it back, and a 16-bit shift by a
// count of 32 or more. The program's own probe decides from these answers
// what it runs on; nothing here names a processor type to it.
//
// Units: 16-bit register values, real mode. The interrupt services are in
// the int*.cpp files; this is the CPU's own behaviour.
#pragma once

#include <cstdint>

namespace pc {

// PUSH value, POPF, PUSHF, POP: the flags register as it reads back after
// being loaded with `value`.
std::uint16_t load_flags(std::uint16_t value);

// SHL with a 16-bit operand and the count in CL.
std::uint16_t shift_left(std::uint16_t value, std::uint8_t count);

}  // namespace pc

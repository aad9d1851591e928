// The flags register and the shifter of each processor the profile can name;
// see processor_probe.h. Only real-mode behaviour matters: our programs never
// leave real mode.
#include "pc/processor_probe.h"

#include "pc/machine.h"
#include "pc/machine_profile.h"

namespace pc {
namespace {

// The flags a program can set and clear on every processor from the 8086 on:
// CF, PF, AF, ZF, SF, TF, IF, DF and OF. Bit 1 always reads as 1; bits 3 and 5
// always as 0.
constexpr std::uint16_t kArithmeticFlags = 0x0FD5;
constexpr std::uint16_t kAlwaysOne = 0x0002;
// Bits 12-15 have no flag on the 8086 and 80186, which read them as 1.
constexpr std::uint16_t kUpperNibble = 0xF000;
// IOPL (12-13) and NT (14): the 80286 keeps them at 0 in real mode, the 80386
// and later let a real-mode program set them. Bit 15 stays 0 on both.
constexpr std::uint16_t kIoplAndNt = 0x7000;

}  // namespace

std::uint16_t load_flags(std::uint16_t value) {
    const std::uint16_t kept = value & kArithmeticFlags;
    switch (profile().processor) {
        case Processor::I8086:
        case Processor::I80186: return kept | kAlwaysOne | kUpperNibble;
        case Processor::I80286: return kept | kAlwaysOne;
        case Processor::I80386:
        case Processor::I80486: return kept | kAlwaysOne | (value & kIoplAndNt);
    }
    return kept | kAlwaysOne;
}

std::uint16_t shift_left(std::uint16_t value, std::uint8_t count) {
    // The 8086 shifts as many times as CL says, so 16 or more clears the
    // operand; from the 80186 on only the low five bits of the count are used.
    const unsigned n = profile().processor == Processor::I8086 ? count : (count & 0x1Fu);
    return n >= 16 ? std::uint16_t{0} : static_cast<std::uint16_t>(value << n);
}

}  // namespace pc

// The flags register and the 16-bit shifter as each processor of the profile
// answers them in real mode: what the 8086 family, the 80286 and the 80386
// and later read back after loading the flags, and how they take a shift
// count of 16 or more.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/machine.h"
#include "pc/processor_probe.h"
#include "pc/scripted_backend.h"

using namespace pc;

namespace {

TEST(ProcessorProbe, FlagsAndShiftsAnswerAsEachProcessorDoes) {
    struct Case {
        Processor cpu;
        std::uint16_t flags_0000, flags_7000, flags_ffff;
        std::uint16_t shift_ffff_by_33, shift_1_by_15, shift_1_by_32;
    };
    // Bit 1 always reads 1, bits 3 and 5 always 0. The 8086 and 80186 read
    // bits 12-15 as 1; the 80286 as 0 in real mode; the 80386 and later let
    // IOPL and NT (12-14) be set, bit 15 still 0. The 8086 shifts by the
    // whole count; later processors by its low five bits (33 is 1, 32 is 0).
    const Case cases[] = {
        {Processor::I8086, 0xF002, 0xF002, 0xFFD7, 0x0000, 0x8000, 0x0000},
        {Processor::I80186, 0xF002, 0xF002, 0xFFD7, 0xFFFE, 0x8000, 0x0001},
        {Processor::I80286, 0x0002, 0x0002, 0x0FD7, 0xFFFE, 0x8000, 0x0001},
        {Processor::I80386, 0x0002, 0x7002, 0x7FD7, 0xFFFE, 0x8000, 0x0001},
        {Processor::I80486, 0x0002, 0x7002, 0x7FD7, 0xFFFE, 0x8000, 0x0001},
    };
    for (const Case& c : cases) {
        MachineProfile p;
        p.processor = c.cpu;
        boot_scripted(p);
        SCOPED_TRACE(testing::Message() << "processor " << static_cast<int>(c.cpu));
        EXPECT_EQ(load_flags(0x0000), c.flags_0000);
        EXPECT_EQ(load_flags(0x7000), c.flags_7000);
        EXPECT_EQ(load_flags(0xFFFF), c.flags_ffff);
        EXPECT_EQ(shift_left(0xFFFF, 33), c.shift_ffff_by_33);
        EXPECT_EQ(shift_left(1, 15), c.shift_1_by_15);
        EXPECT_EQ(shift_left(1, 32), c.shift_1_by_32);
        shutdown();
    }
}

}  // namespace

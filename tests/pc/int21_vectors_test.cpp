// INT 21h function 35h reads the interrupt vector table at 0000:0000: what
// boot put there, and what was written since.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;

namespace {

FarAddress get_vector(std::uint8_t n) {
    RegisterBlock in{}, out{};
    in.al = n;
    EXPECT_EQ(dos_test::dos_call(0x35, in, &out), 0);
    return {out.es, static_cast<std::uint16_t>((out.bh << 8) | out.bl)};
}

TEST(GetInterruptVector, ReadsTheVectorTable) {
    boot_scripted();
    // Boot points every vector at the ROM's IRET, INT 67h aside (no manager).
    const FarAddress video = get_vector(0x10);
    EXPECT_EQ(video.segment, 0xF000);
    EXPECT_EQ(video.offset, 0xFF53);
    const FarAddress ems = get_vector(0x67);
    EXPECT_EQ(ems.segment, 0);
    EXPECT_EQ(ems.offset, 0);
    write_word(0, 0x24 * 4, 0x1234);
    write_word(0, 0x24 * 4 + 2, 0xABCD);
    const FarAddress critical = get_vector(0x24);
    EXPECT_EQ(critical.segment, 0xABCD);
    EXPECT_EQ(critical.offset, 0x1234);
    const FarAddress last = get_vector(0xFF);  // the table's last entry, at 03FCh
    EXPECT_EQ(last.segment, 0xF000);
    shutdown();
}

}  // namespace

// INT 67h, the expanded memory manager described by the profile: its
// functions when one is present, the interrupt vector that tells whether it
// is, and what a call reaches when none is loaded.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"

using namespace pc;

namespace {

struct Ems {
    int result;
    std::uint8_t ah, al;
    std::uint16_t bx, dx;
};
Ems ems(std::uint8_t ah) {
    RegisterBlock in{}, out{};
    in.ah = ah;
    const int result = call_interrupt(0x67, in, out);
    return {result, static_cast<std::uint8_t>(out.ah), static_cast<std::uint8_t>(out.al),
            static_cast<std::uint16_t>((out.bh << 8) | out.bl), static_cast<std::uint16_t>((out.dh << 8) | out.dl)};
}

MachineProfile with_ems() {
    MachineProfile p;
    p.ems_present = true;
    p.ems_total_pages = 128;
    p.ems_free_pages = 100;
    p.ems_page_frame = 0xD000;
    return p;
}

TEST(Ems, PresentManagerReportsTheProfile) {
    boot_scripted(with_ems());
    EXPECT_NE(read_word(0, 0x67 * 4 + 2), 0) << "a loaded manager's vector is not null";
    const Ems status = ems(0x40);
    EXPECT_EQ(status.result, 0);
    EXPECT_EQ(status.ah, 0);
    const Ems frame = ems(0x41);
    EXPECT_EQ(frame.ah, 0);
    EXPECT_EQ(frame.bx, 0xD000);
    const Ems pages = ems(0x42);
    EXPECT_EQ(pages.ah, 0);
    EXPECT_EQ(pages.bx, 100);
    EXPECT_EQ(pages.dx, 128);
    const Ems unknown = ems(0x43);  // allocate pages: not built
    EXPECT_NE(unknown.result, 0);
    EXPECT_EQ(unknown.ah, 0x84);
    shutdown();
}

TEST(Ems, NoManagerLeavesTheVectorNullAndAnswersNothing) {
    boot_scripted();
    EXPECT_EQ(read_word(0, 0x67 * 4), 0);
    EXPECT_EQ(read_word(0, 0x67 * 4 + 2), 0);
    // A call made anyway: carry, and AH still the function asked for.
    const Ems status = ems(0x40);
    EXPECT_NE(status.result, 0);
    EXPECT_EQ(status.ah, 0x40);
    shutdown();
}

}  // namespace

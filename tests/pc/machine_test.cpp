// The machine's memory, boot state, keyboard buffer and interrupt caller.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/int24_critical.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"
#include "pc/services.h"

using namespace pc;

namespace {

// One adapter and the BIOS data area values expected after booting with it. The video bits are
// compared after masking the equipment word with 30h, so they hold bits 4 and 5 in place: 20h for
// 80-column colour, 30h for monochrome.
struct BootCase {
    VideoAdapter adapter;
    std::uint16_t equipment_video_bits;
    std::uint8_t mode;
    std::uint16_t crtc;
    std::uint8_t ega_info;
};

class BootTest : public testing::TestWithParam<BootCase> {};

TEST_P(BootTest, BiosDataAreaMatchesTheAdapter) {
    const BootCase& c = GetParam();
    boot_scripted(profile_for(c.adapter));
    EXPECT_EQ(read_word(bda::kSegment, bda::kEquipment) & 0x30, c.equipment_video_bits);
    EXPECT_EQ(read_byte(bda::kSegment, bda::kVideoMode), c.mode);
    EXPECT_EQ(read_word(bda::kSegment, bda::kCrtcPort), c.crtc);
    EXPECT_EQ(read_byte(bda::kSegment, bda::kEgaInfo), c.ega_info);
    EXPECT_EQ(read_word(bda::kSegment, bda::kColumns), 80);
    // The model byte lies in ROM, not in the data area, and is the same for every adapter in the
    // table.
    EXPECT_EQ(read_byte(kRomSegment, kModelByteOffset), 0xFC);
    shutdown();
}

// The colour adapters start in mode 3 with the CRTC at 3D4h, the monochrome ones in mode 7 at
// 3B4h. Only VGA and EGA have a nonzero EGA information byte, which is how a program tells them
// from CGA.
INSTANTIATE_TEST_SUITE_P(Adapters, BootTest,
                         testing::Values(BootCase{VideoAdapter::Vga, 0x20, 3, 0x3D4, 0x60},
                                         BootCase{VideoAdapter::Ega, 0x20, 3, 0x3D4, 0x60},
                                         BootCase{VideoAdapter::Cga, 0x20, 3, 0x3D4, 0x00},
                                         BootCase{VideoAdapter::Mda, 0x30, 7, 0x3B4, 0x00},
                                         BootCase{VideoAdapter::Hercules, 0x30, 7, 0x3B4, 0x00}));

TEST(MachineMemory, WordsAreLittleEndianAndWrapAtOneMegabyte) {
    boot_scripted();
    write_word(0xFFFF, 0x000F, 0xBEEF);  // linear 0xFFFFF and then 0x00000
    EXPECT_EQ(read_linear(0xFFFFF), 0xEF);
    EXPECT_EQ(read_linear(0x00000), 0xBE);
    EXPECT_EQ(read_word(0xFFFF, 0x000F), 0xBEEF);
    shutdown();
}

// Bulk copies wrap as single bytes do, and the boot leaves every page of
// text memory blanks in grey on black.
TEST(MachineMemory, CopiesWrapAtOneMegabyteAndTheBootBlanksTextMemory) {
    boot_scripted();
    const std::uint8_t in[] = {1, 2, 3, 4};
    // Four bytes from FFFFEh land at FFFFEh, FFFFFh, 00000h and 00001h, so the wrap falls in the
    // middle of the copy.
    copy_to_machine(0xFFFFE, in);
    EXPECT_EQ(read_linear(0xFFFFF), 2);
    EXPECT_EQ(read_linear(0x00000), 3);
    EXPECT_EQ(read_linear(0x00001), 4);
    std::uint8_t out[4] = {};
    copy_from_machine(0xFFFFE, out);
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(out), std::end(out)), std::vector<std::uint8_t>({1, 2, 3, 4}));

    // The first and last cells of page 0, the first of page 1 and the last of page 7: eight pages
    // of 1000h bytes end at 7FFFh. In 0720h the low byte is the blank and the high byte its
    // attribute.
    for (std::uint32_t off : {0x0000u, 0x0FFEu, 0x1000u, 0x7FFEu})
        EXPECT_EQ(read_word(0xB800, static_cast<std::uint16_t>(off)), 0x0720) << off;
    EXPECT_NE(read_word(0xB800, 0x8000), 0x0720) << "past the eight pages";
    shutdown();
}

TEST(KeyboardBuffer, HoldsFifteenKeysAndKeepsTheirOrder) {
    boot_scripted();
    // As in the BIOS's ring of sixteen words, one slot stays empty so that a full buffer differs
    // from an empty one.
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard_push(0x1E, static_cast<std::uint8_t>('a' + i)));
    // The refused key must not displace a stored one; the reads below still expect 'a' to 'o'.
    EXPECT_FALSE(keyboard_push(0x1E, 'z'));
    EXPECT_EQ(keyboard_count(), 15);
    for (int i = 0; i < 15; ++i) {
        Registers r;
        r.set_ah(0x00);
        raise_interrupt(0x16, r);
        EXPECT_EQ(r.al(), 'a' + i);
    }
    EXPECT_EQ(keyboard_count(), 0);
    shutdown();
}

TEST(KeyboardBuffer, StatusPollReportsWithoutRemoving) {
    auto& script = boot_scripted();
    // Scan code 1Ch with ASCII 0Dh is Enter, which the poll reports as AX = 1C0Dh.
    script.key({0x1C, 0x0D});
    Registers r;
    r.set_ah(0x01);
    raise_interrupt(0x16, r);  // the program is first seen waiting: nothing yet
    EXPECT_TRUE(r.zero);
    r.set_ah(0x01);
    raise_interrupt(0x16, r);  // the next empty poll takes the script step
    EXPECT_FALSE(r.zero);
    EXPECT_EQ(r.ax, 0x1C0D);
    EXPECT_EQ(keyboard_count(), 1);
    shutdown();
}

TEST(KeyboardBuffer, AnEmptyPollWithTheScriptFinishedEndsTheRun) {
    boot_scripted();
    Registers r;
    r.set_ah(0x01);
    raise_interrupt(0x16, r);
    EXPECT_TRUE(r.zero);
    // The second empty poll asks the script for a step and there is none, so a program polling in
    // a loop is stopped by the exception instead of spinning for ever.
    EXPECT_THROW(raise_interrupt(0x16, r), ScriptExhausted);
    shutdown();
}

TEST(CallInterrupt, CarryGivesAxOr99AndOutputShowsProgramDs) {
    boot_scripted();
    RegisterBlock in{}, out{};
    in.ah = 0x7F;  // a video function that is not served
    // With carry set the result is AX, here still AH = 7Fh and AL = 0 as passed in.
    EXPECT_EQ(call_interrupt(0x10, in, out), 0x7F00);
    in.ah = 0;
    in.al = 0;
    // A failed call with AX 0 would look like success if AX were returned, so 99 takes its place.
    EXPECT_EQ(call_interrupt(0x99, in, out), 99);  // unknown interrupt, AX 0
    EXPECT_EQ(out.ds, program_data_segment());
    in = RegisterBlock{};
    EXPECT_EQ(call_interrupt(0x11, in, out), 0);
    EXPECT_EQ((out.ah << 8 | out.al), read_word(bda::kSegment, bda::kEquipment));
    shutdown();
}

TEST(CallInterrupt, NumberZeroRaisesNothingAndEchoesTheRegisters) {
    boot_scripted();
    RegisterBlock in{}, out{};
    in.bh = 0x12;
    in.dl = 0x34;
    in.si = 0x5678;
    EXPECT_EQ(call_interrupt(0, in, out), 0);
    EXPECT_EQ(out.bh, 0x12);
    EXPECT_EQ(out.dl, 0x34);
    EXPECT_EQ(out.si, 0x5678);
    shutdown();
}

// A process that boots a second machine (every test does) must not carry the
// first one's programs into it: the ES a service returned, the critical-error
// entries handed out.
CriticalAction fail_handler(CriticalErrorFrame&) { return CriticalAction::Fail; }
// A handler asked for twice gets the same entry, so filling the table takes a different function
// for each slot.
template <int N>
CriticalAction other_handler(CriticalErrorFrame&) { return CriticalAction::Fail; }

TEST(Boot, ForgetsWhatTheLastMachinesProgramsLeft) {
    boot_scripted();
    RegisterBlock in{}, out{};
    in.es = 0x1234;
    call_interrupt(0, in, out);
    ASSERT_EQ(out.es, 0x1234);
    for (auto handler : {other_handler<1>, other_handler<2>, other_handler<3>, other_handler<4>})
        critical_handler_entry(handler);
    ASSERT_EQ(critical_handler_entry(fail_handler).segment, 0) << "the table should be full";

    // There is no shutdown before this boot, so the boot itself has to clear what the first
    // machine left behind.
    boot_scripted();
    call_interrupt(0, RegisterBlock{}, out);
    EXPECT_EQ(out.es, program_data_segment());
    EXPECT_NE(critical_handler_entry(fail_handler).segment, 0);
    shutdown();
}

TEST(FarCopy, CopiesBetweenProgramVariablesAndMachineMemory) {
    boot_scripted();
    std::uint8_t model = 0;
    // The arguments are count, source, destination.
    far_copy(1, FarPointer::machine(kRomSegment, kModelByteOffset), FarPointer::near(&model));
    EXPECT_EQ(model, 0xFC);
    const char text[] = "abc";
    // The count of 4 takes in the terminating null, which lands at offset 0013h after 'c' at
    // 0012h.
    far_copy(4, FarPointer::near(text), FarPointer::machine(0x2000, 0x0010));
    EXPECT_EQ(read_byte(0x2000, 0x0012), 'c');
    EXPECT_EQ(read_byte(0x2000, 0x0013), 0);
    shutdown();
}

TEST(Speaker, PitAndGateReachTheBackendAsATone) {
    auto& script = boot_scripted();
    // B6h sets timer channel 2 to a square wave and to expect its divisor low byte first, so the
    // order of the next two writes matters. The timer's 1193182 Hz divided by 1193 gives about
    // 1000 Hz.
    port_out(0x43, 0xB6);
    port_out(0x42, 1193 & 0xFF);
    port_out(0x42, 1193 >> 8);
    // Bits 0 and 1 open the timer gate and connect the speaker; the port is read first to keep its
    // other bits.
    port_out(0x61, port_in(0x61) | 3);
    wait_for_interrupt();
    wait_for_interrupt();
    // Closing the gate ends the tone, whose length is the two timer ticks waited for above.
    port_out(0x61, port_in(0x61) & ~3);
    ASSERT_EQ(script.tones().size(), 1u);
    EXPECT_EQ(script.tones()[0].frequency_hz, 1000u);
    EXPECT_EQ(script.tones()[0].ticks, 2u);
    shutdown();
}

}  // namespace

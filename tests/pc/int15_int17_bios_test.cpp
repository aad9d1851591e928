// INT 15h function 88h (extended memory) and INT 17h function 02h (printer
// status) answered from the machine profile, and what both answer for
// functions they do not have.
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"

using namespace pc;

namespace {

struct Call {
    int result;  // call_interrupt's: 0 when carry came back clear
    std::uint16_t ax;
};
Call bios(int n, std::uint8_t ah, std::uint8_t dl = 0, std::uint8_t al = 0) {
    RegisterBlock in{}, out{};
    in.ah = ah;
    in.al = al;
    in.dl = dl;
    const int result = call_interrupt(n, in, out);
    return {result, static_cast<std::uint16_t>((out.ah << 8) | out.al)};
}

TEST(ExtendedMemory, SizeFromTheProfileWhereTheProcessorHasAny) {
    struct Case {
        Processor cpu;
        std::uint16_t kb;
        bool served;
    };
    for (const Case& c : {Case{Processor::I80286, 1024, true}, Case{Processor::I80386, 15360, true},
                          Case{Processor::I80486, 0xFFFF, true}, Case{Processor::I8086, 15360, false},
                          Case{Processor::I80186, 15360, false}}) {
        MachineProfile p;
        p.processor = c.cpu;
        p.extended_kb = c.kb;
        boot_scripted(p);
        const Call r = bios(0x15, 0x88, 0, 0x88);
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.cpu));
        if (c.served) {
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.ax, c.kb);
        } else {
            // Carry, AH = 86h: the answer of a PC or XT BIOS.
            EXPECT_NE(r.result, 0);
            EXPECT_EQ(r.ax >> 8, 0x86);
        }
        shutdown();
    }
}

TEST(ExtendedMemory, OtherFunctionsAreNotSupported) {
    boot_scripted();
    const Call r = bios(0x15, 0x87);
    EXPECT_NE(r.result, 0);
    EXPECT_EQ(r.ax >> 8, 0x86);
    shutdown();
}

TEST(PrinterStatus, InstalledPortsAnswerTheProfilesStatus) {
    struct Case {
        std::uint8_t printers, status, port, expected;
    };
    const Case cases[] = {
        {1, 0x90, 0, 0x90},
        {1, 0x18, 0, 0x18},
        {1, 0x90, 1, 0x09},  // no printer there: time-out and I/O error
        {3, 0x90, 2, 0x90},
        {3, 0x90, 3, 0x09},  // the BIOS has three ports
        {0, 0x90, 0, 0x09},
    };
    for (const Case& c : cases) {
        MachineProfile p;
        p.printers = c.printers;
        p.printer_status = c.status;
        boot_scripted(p);
        const Call r = bios(0x17, 0x02, c.port);
        EXPECT_EQ(r.ax >> 8, c.expected) << int{c.printers} << " printers, port " << int{c.port};
        shutdown();
    }
}

TEST(PrinterStatus, OtherFunctionsSetCarry) {
    boot_scripted();
    EXPECT_NE(bios(0x17, 0x00).result, 0);  // print a character: not built
    shutdown();
}

}  // namespace

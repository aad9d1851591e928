// INT 21h version, date and time on the scripted machine's virtual clock, and
// the answer to a function DOS does not have here. Drive and directory
// functions are in dos_filesystem_test.cpp.
#include <cstdint>

#include "pc/bios_data_area.h"
#include "pc/dos_data_area.h"
#include "pc/machine.h"
#include "pc/machine_profile.h"
#include "pc/scripted_backend.h"
#include "pc/services.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;
using namespace dos_test;

namespace {

// The first BIOS tick at which the clock has reached h:m:s (1193180 / 65536
// ticks per second), so that DOS's truncating conversion reads back that second.
std::uint32_t first_tick_at(int hour, int minute, int second) {
    // The arithmetic is 64-bit because the product with 1193180 outgrows 32 bits from 1:00:00 on
    // (3600 x 1193180 = 4295448000).
    const std::uint64_t seconds = std::uint64_t(hour) * 3600 + std::uint64_t(minute) * 60 + std::uint64_t(second);
    // Adding 65535 before the division rounds up. For 12:00:00 the quotient is just above 786520,
    // so the result is 786521, about 0.05 s into that second; rounding down would land in
    // 11:59:59.
    return static_cast<std::uint32_t>((seconds * 1193180 + 65535) / 65536);
}

struct Date {
    int year, month, day;
    bool operator==(const Date&) const = default;
};

// Function 2Ah returns the year in CX, the month in DH, the day in DL and the weekday in AL. The
// call is not a pure read: after midnight it also takes the BIOS midnight flag, which the rollover
// test relies on.
Date dos_date(int* weekday = nullptr) {
    RegisterBlock out{};
    dos_call(0x2A, {}, &out);
    if (weekday) *weekday = out.al;
    // CH and CL are the halves of one binary year: 07h and E8h give 1792 + 232 = 2024.
    return {out.ch << 8 | out.cl, out.dh, out.dl};
}

struct Time {
    int hour, minute, second, hundredths;
};

Time dos_time() {
    RegisterBlock out{};
    dos_call(0x2C, {}, &out);
    return {out.ch, out.cl, out.dh, out.dl};
}

struct VersionCase {
    std::uint8_t major, minor;
};

TEST(DosVersion, ComesFromTheProfile) {
    for (const VersionCase& c : {VersionCase{6, 22}, VersionCase{3, 30}, VersionCase{4, 1}, VersionCase{5, 0}}) {
        SCOPED_TRACE(testing::Message() << int{c.major} << "." << int{c.minor});
        MachineProfile p;
        p.dos_major = c.major;
        p.dos_minor = c.minor;
        // The profile has to be filled in before the boot, so each version gets a machine of its
        // own, shut down before the next.
        boot_scripted(p);
        RegisterBlock out{};
        EXPECT_EQ(dos_call(0x30, {}, &out), 0);
        // The major number is in the low byte and the minor in the high one, so 6.22 reads back as
        // AX = 1606h.
        EXPECT_EQ(out.al, c.major);
        EXPECT_EQ(out.ah, c.minor);
        shutdown();
    }
}

TEST(DosTime, ComesFromTheBiosTickCount) {
    struct Case {
        std::uint32_t ticks;
        Time time;
    };
    // Hundredths by hand: 18 ticks are 18 x 65536 / 1193180 = 0.988 s; the last
    // tick of the day, 1573039, is 86399.947 s.
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {18, {0, 0, 0, 98}},
        {bda::kTicksPerDay - 1, {23, 59, 59, 94}},
        {first_tick_at(13, 45, 30), {13, 45, 30, 5}},
        {first_tick_at(12, 0, 0), {12, 0, 0, 5}},
        {first_tick_at(13, 45, 30) - 1, {13, 45, 29, 99}},  // a tick earlier: still the second before
    };
    auto& script = boot_scripted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        script.set_clock(c.ticks);
        // A single call supplies all four fields, so they belong to the same reading of the clock.
        const Time t = dos_time();
        EXPECT_EQ(t.hour, c.time.hour);
        EXPECT_EQ(t.minute, c.time.minute);
        EXPECT_EQ(t.second, c.time.second);
        EXPECT_EQ(t.hundredths, c.time.hundredths);
    }
    shutdown();
}

TEST(DosDate, ReportsTheDateSetWithItsWeekday) {
    struct Case {
        Date date;
        int weekday;  // 0 = Sunday
    };
    const Case cases[] = {{{2024, 3, 15}, 5}, {{2000, 1, 1}, 6}, {{1980, 1, 1}, 2}, {{2099, 12, 31}, 4},
                          {{2000, 2, 29}, 2}};
    boot_scripted();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day);
        ASSERT_TRUE(set_dos_date(c.date.year, c.date.month, c.date.day));
        int weekday = -1;
        EXPECT_EQ(dos_date(&weekday), c.date);
        EXPECT_EQ(weekday, c.weekday);
    }
    shutdown();
}

TEST(DosDate, RefusesDaysThatDoNotExist) {
    const Date refused[] = {{1979, 12, 31}, {2100, 1, 1}, {2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 4, 31},
                            {2024, 1, 0}};
    boot_scripted();
    ASSERT_TRUE(set_dos_date(2024, 6, 1));
    for (const Date& d : refused) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
        EXPECT_FALSE(set_dos_date(d.year, d.month, d.day));
        EXPECT_EQ(dos_date(), (Date{2024, 6, 1}));
    }
    shutdown();
}

// The date and the time are the host's: a program's 2Bh or 2Dh changes
// neither, whether the value is one DOS would take or not.
TEST(DosDate, ProgramsCannotSetTheDateOrTheTime) {
    const Date dates[] = {{2024, 6, 2}, {1980, 1, 1}, {2024, 2, 30}, {2100, 1, 1}};
    auto& script = boot_scripted();
    ASSERT_TRUE(set_dos_date(2024, 6, 1));
    script.set_clock(first_tick_at(10, 0, 0));
    for (const Date& d : dates) {
        SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
        RegisterBlock in{}, out{};
        in.ch = static_cast<std::uint8_t>(d.year >> 8);
        in.cl = static_cast<std::uint8_t>(d.year & 0xFF);
        in.dh = static_cast<std::uint8_t>(d.month);
        in.dl = static_cast<std::uint8_t>(d.day);
        dos_call(0x2B, in, &out);
        EXPECT_EQ(out.al, 0xFF);
        EXPECT_EQ(dos_date(), (Date{2024, 6, 1}));
    }
    RegisterBlock in{}, out{};
    in.ch = 11;  // 11:30:00.00, a time DOS would take
    in.cl = 30;
    dos_call(0x2D, in, &out);
    EXPECT_EQ(out.al, 0xFF);
    EXPECT_EQ(dos_time().hour, 10);
    shutdown();
}

// BREAK (33h) and VERIFY (2Eh, 54h): off at boot, kept as set, and kept in
// machine memory, where every program of a session reads them.
TEST(Int21, KeepsTheBreakAndVerifyFlags) {
    boot_scripted();
    RegisterBlock in{}, out{};
    in.al = 0x00;
    dos_call(0x33, in, &out);
    EXPECT_EQ(out.dl, 0);
    dos_call(0x54, {}, &out);
    EXPECT_EQ(out.al, 0);
    for (const std::uint8_t on : {1, 0, 1}) {
        SCOPED_TRACE(int{on});
        in = {};
        in.al = 0x01;
        in.dl = on;
        dos_call(0x33, in, &out);
        in = {};
        in.al = 0x00;
        dos_call(0x33, in, &out);
        EXPECT_EQ(out.dl, on);
        in = {};
        in.al = on;
        dos_call(0x2E, in, &out);
        dos_call(0x54, {}, &out);
        EXPECT_EQ(out.al, on);
    }
    EXPECT_EQ(read_byte(dos_area::kSegment, dos_area::kBreakFlag), 1);
    EXPECT_EQ(read_byte(dos_area::kSegment, dos_area::kVerifyFlag), 1);
    in = {};
    in.al = 0x07;  // a subfunction not served
    dos_call(0x33, in, &out);
    EXPECT_EQ(out.al, 0xFF);
    shutdown();
}

TEST(DosDate, MovesOnWhenTheTickCountPassesMidnight) {
    struct Case {
        Date before, after;
    };
    const Case cases[] = {
        {{1999, 12, 31}, {2000, 1, 1}},
        {{2000, 2, 28}, {2000, 2, 29}},
        {{2001, 2, 28}, {2001, 3, 1}},
        {{2024, 4, 30}, {2024, 5, 1}},
        {{2024, 5, 17}, {2024, 5, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before.year << "-" << c.before.month << "-" << c.before.day);
        // A fresh machine for each case keeps the date and midnight flag of one rollover out of
        // the next.
        auto& script = boot_scripted();
        ASSERT_TRUE(set_dos_date(c.before.year, c.before.month, c.before.day));
        script.set_clock(bda::kTicksPerDay - 2);
        EXPECT_EQ(dos_date(), c.before);  // late in the evening: no midnight yet
        // Starting from 1573038, the three ticks give 1573039, 0 and 1; the wrap to 0 raises the
        // midnight flag.
        for (int i = 0; i < 3; ++i) wait_for_interrupt();  // the count wraps to 0 and goes on to 1
        EXPECT_EQ(dos_date(), c.after);
        // This must follow a date call, since that call clears the flag when it moves the date on.
        // A flag left set would add a second day at the next call.
        EXPECT_EQ(read_byte(bda::kSegment, bda::kMidnightFlag), 0);
        EXPECT_EQ(dos_time().hour, 0);
        EXPECT_EQ(dos_date(), c.after);  // the flag was taken once
        shutdown();
    }
}

TEST(DosDate, StaysWhileTheDayGoesOn) {
    auto& script = boot_scripted();
    ASSERT_TRUE(set_dos_date(2024, 5, 17));
    script.set_clock(first_tick_at(8, 0, 0));
    EXPECT_EQ(dos_date(), (Date{2024, 5, 17}));
    // This is tick 1573022, still 18 short of the wrap, so a large jump forward within one day
    // must not move the date.
    script.set_clock(first_tick_at(23, 59, 59));
    EXPECT_EQ(dos_date(), (Date{2024, 5, 17}));
    shutdown();
}

TEST(Int21, UnknownFunctionsAnswerInvalidFunction) {
    boot_scripted();
    for (std::uint8_t ah : {0x99, 0xC0, 0xFF}) {
        RegisterBlock out{};
        EXPECT_EQ(dos_call(ah, {}, &out), 1);
        EXPECT_EQ(out.al, 1);
        // AH went in holding the function number, so 0 here shows that the error code replaced the
        // whole of AX.
        EXPECT_EQ(out.ah, 0);
    }
    shutdown();
}

}  // namespace

// The critical-error path on the scripted machine: which mapped drives raise
// which critical error, what DOS's default answer makes of a call, what a
// handler installed with INT 21h 25h is handed and how its answer becomes the
// call's result. Expected error codes are DOS's: the critical-error code in
// DI, and 13h + that code after "Fail" (15h for a drive that is not ready).
#include "pc/int24_critical.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;
using namespace dos_test;

namespace {

FarAddress get_vector(std::uint8_t n) {
    RegisterBlock in{}, out{};
    in.al = n;
    EXPECT_EQ(dos_call(0x35, in, &out), 0);
    return {out.es, static_cast<std::uint16_t>((out.bh << 8) | out.bl)};
}

void set_vector(std::uint8_t n, FarAddress v) {
    RegisterBlock in{};
    in.al = n;
    in.ds = v.segment;
    in.dh = static_cast<std::uint16_t>(v.offset >> 8);
    in.dl = static_cast<std::uint16_t>(v.offset & 0xFF);
    EXPECT_EQ(dos_call(0x25, in), 0);
}

// What the recording handlers saw, and how they answer.
struct Seen {
    int calls = 0;
    Registers dos{};
    Registers caller{};
};
Seen g_seen;
CriticalAction g_answer = CriticalAction::Fail;

CriticalAction recording_handler(CriticalErrorFrame& frame) {
    ++g_seen.calls;
    g_seen.dos = frame.dos;
    g_seen.caller = frame.caller;
    return g_answer;
}

// Returns to the program itself with a result of its own making.
CriticalAction returning_handler(CriticalErrorFrame& frame) {
    ++g_seen.calls;
    frame.caller.ax = 0x1234;
    frame.caller.carry = true;
    frame.returned_to_caller = true;
    return CriticalAction::Ignore;
}

class CriticalErrors : public testing::Test {
protected:
    void SetUp() override {
        boot_scripted();
        reset_critical_handlers();
        g_seen = {};
        g_answer = CriticalAction::Fail;
        tree.dir("floppy");
    }
    void TearDown() override {
        reset_critical_handlers();
        shutdown();
    }
    TempTree tree;
};

TEST_F(CriticalErrors, SetVectorIsReadBackByGetVector) {
    set_vector(0x24, {0xABCD, 0x1234});
    const FarAddress v = get_vector(0x24);
    EXPECT_EQ(v.segment, 0xABCD);
    EXPECT_EQ(v.offset, 0x1234);
    // Its neighbours are untouched: still boot's ROM IRET.
    EXPECT_EQ(get_vector(0x23).segment, 0xF000);
    EXPECT_EQ(get_vector(0x25).offset, 0xFF53);
}

TEST_F(CriticalErrors, DriveErrorsAsMappedAndForced) {
    struct Case {
        const char* directory;  // relative to the tree; nullptr leaves A: unmapped
        const char* forced;     // PC_DRIVE_A_ERROR, nullptr for unset
        std::optional<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"floppy", nullptr, std::nullopt},
        {"missing", nullptr, critical_error::kDriveNotReady},
        {"floppy", "unformatted", critical_error::kUnknownMedia},
        {"floppy", "READ-FAULT", critical_error::kReadFault},
        {"floppy", "not-ready", critical_error::kDriveNotReady},
        {"floppy", "general-failure", critical_error::kGeneralFailure},
        {"floppy", "unknown-unit", critical_error::kUnknownUnit},
        {"floppy", "unformated", std::nullopt},  // a typo does not turn a good drive bad
        {"floppy", "", std::nullopt},
        {"missing", "unformatted", critical_error::kUnknownMedia},  // the setting wins
        {nullptr, "unformatted", std::nullopt},  // unmapped: invalid drive, no critical error
    };
    for (const Case& c : cases) {
        ScopedEnv drive("PC_DRIVE_A", c.directory ? std::optional<std::string>(tree.path(c.directory)) : std::nullopt);
        ScopedEnv forced("PC_DRIVE_A_ERROR", c.forced ? std::optional<std::string>(c.forced) : std::nullopt);
        EXPECT_EQ(drive_critical_error(0), c.expected)
            << (c.directory ? c.directory : "(unmapped)") << " / " << (c.forced ? c.forced : "(unset)");
    }
}

TEST_F(CriticalErrors, DefaultHandlerFailsTheCallWithTheExtendedError) {
    struct Case {
        const char* forced;
        int expected;
    };
    const Case cases[] = {
        {nullptr, 0x15},  // the directory is missing: not ready
        {"unformatted", 0x1A},
        {"read-fault", 0x1E},
        {"general-failure", 0x1F},
    };
    for (const Case& c : cases) {
        ScopedEnv drive("PC_DRIVE_A", tree.path(c.forced ? "floppy" : "missing"));
        ScopedEnv forced("PC_DRIVE_A_ERROR", c.forced ? std::optional<std::string>(c.forced) : std::nullopt);
        EXPECT_EQ(current_directory(1), c.expected) << "47h " << (c.forced ? c.forced : "missing");
        EXPECT_EQ(change_directory("A:\\"), c.expected) << "3Bh " << (c.forced ? c.forced : "missing");
    }
    // A vector with nothing of ours behind it is DOS's default too.
    set_vector(0x24, {0x1234, 0x5678});
    ScopedEnv drive("PC_DRIVE_A", tree.path("missing"));
    EXPECT_EQ(current_directory(1), 0x15);
}

TEST_F(CriticalErrors, InstalledHandlerIsHandedDosRegistersAndItsFailAnswerFailsTheCall) {
    const FarAddress entry = critical_handler_entry(recording_handler);
    ASSERT_NE(entry.segment, 0);
    set_vector(0x24, entry);
    ScopedEnv drive("PC_DRIVE_B", tree.path("floppy"));
    ScopedEnv forced("PC_DRIVE_B_ERROR", "unformatted");
    EXPECT_EQ(current_directory(2), 0x1A);
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.dos.ah() & critical_error::kNotDiskError, 0);  // a disk error
    EXPECT_EQ(g_seen.dos.al(), 1);                                  // drive B, 0 = A
    EXPECT_EQ(g_seen.dos.di & 0xFF, critical_error::kUnknownMedia);
    EXPECT_EQ(g_seen.caller.ah(), 0x47);  // the program's own call, as DOS saved it
    EXPECT_EQ(g_seen.caller.dl(), 2);

    // Retry and Ignore cannot change what the host drive answers: Fail.
    for (CriticalAction a : {CriticalAction::Retry, CriticalAction::Ignore, CriticalAction::Abort}) {
        g_answer = a;
        EXPECT_EQ(current_directory(2), 0x1A) << static_cast<int>(a);
    }
}

TEST_F(CriticalErrors, HandlerThatReturnsToTheProgramSetsTheResult) {
    set_vector(0x24, critical_handler_entry(returning_handler));
    ScopedEnv drive("PC_DRIVE_A", tree.path("missing"));
    EXPECT_EQ(current_directory(1), 0x1234);
    EXPECT_EQ(g_seen.calls, 1);
}

TEST_F(CriticalErrors, ReadyAndInvalidDrivesNeverReachTheHandler) {
    set_vector(0x24, critical_handler_entry(recording_handler));
    ScopedEnv drive("PC_DRIVE_A", tree.path("floppy"));
    ScopedEnv no_q("PC_DRIVE_Q", std::nullopt);
    EXPECT_EQ(current_directory(1), 0);
    EXPECT_EQ(current_directory(17), 0x0F);  // Q:, unmapped
    EXPECT_EQ(current_directory(33), 0x0F);  // beyond Z:
    EXPECT_EQ(g_seen.calls, 0);
}

// Distinct handlers for the entry table.
template <int N>
CriticalAction numbered_handler(CriticalErrorFrame&) {
    return CriticalAction::Fail;
}

TEST_F(CriticalErrors, EntriesAreStablePerHandlerAndLimited) {
    const FarAddress a = critical_handler_entry(recording_handler);
    const FarAddress again = critical_handler_entry(recording_handler);
    EXPECT_EQ(a.segment, again.segment);
    EXPECT_EQ(a.offset, again.offset);
    const std::vector<FarAddress> more = {critical_handler_entry(numbered_handler<1>),
                                          critical_handler_entry(numbered_handler<2>),
                                          critical_handler_entry(numbered_handler<3>)};
    static_assert(kMaxCriticalHandlers == 4, "the table below fills it exactly");
    for (const FarAddress& m : more) {
        EXPECT_NE(m.segment, 0);
        EXPECT_NE(m.offset, a.offset);
    }
    const FarAddress full = critical_handler_entry(numbered_handler<4>);
    EXPECT_EQ(full.segment, 0);
    EXPECT_EQ(full.offset, 0);
    EXPECT_EQ(read_byte(a.segment, a.offset), 0xCF);  // an IRET stands at every entry
}

}  // namespace

// The drive checks on the scripted machine, through drives mapped to
// directories of a temporary tree: the box each critical error gives (a box
// waits for a key, so a script that ends while it waits leaves it on the
// screen to be read), the failures that give none, the INT 24h vector put
// back after every check, and the handler's own answers. How a mapped drive
// is made to fail (a missing directory, PC_DRIVE_x_ERROR) is the PC layer's
// (pc/int24_critical.h).
#include "menu/launch/drive_checks.h"
#include "menu/runtime/program_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "pc/bios_keys.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

namespace {

// What a command processor would have left in the vector: anything but ours.
constexpr pc::FarAddress kShellsHandler{0x1234, 0x0567};

pc::FarAddress critical_vector() {
    pc::RegisterBlock in{}, out{};
    in.al = 0x24;
    EXPECT_EQ(dos_test::dos_call(0x35, in, &out), 0);
    return {out.es, static_cast<std::uint16_t>((out.bh << 8) | out.bl)};
}

void set_critical_vector(pc::FarAddress v) {
    pc::write_word(0, 0x24 * 4, v.offset);
    pc::write_word(0, 0x24 * 4 + 2, v.segment);
}

bool box_shows(const std::string& text) { return pc::screen_row_text(9).find(text) != std::string::npos; }

class DriveChecks : public testing::Test {
protected:
    void SetUp() override {
        boot();
        tree.dir("floppy");
    }
    void TearDown() override {
        reset_menu_program();
        pc::shutdown();
    }
    static void boot() {
        pc::boot_scripted();
        reset_menu_program();
        init_video();
        set_critical_vector(kShellsHandler);
    }
    dos_test::TempTree tree;
};

TEST_F(DriveChecks, KnownCriticalErrorsGiveTheirBoxAndTheVectorIsBack) {
    struct Case {
        const char* directory;  // A:'s directory in the tree
        const char* forced;     // PC_DRIVE_A_ERROR
        const char* text;
    };
    const Case cases[] = {
        {"missing", nullptr, "Drive not ready, make sure disk door is closed"},
        {"floppy", "unformatted", "Unknown media type. Disk not formated?"},
        {"floppy", "read-fault", "Error reading drive"},
        {"floppy", "general-failure", "General failure reading drive"},
        {"floppy", "unknown-unit", "Unknown drive selected"},
    };
    for (const Case& c : cases) {
        boot();
        dos_test::ScopedEnv drive("PC_DRIVE_A", tree.path(c.directory));
        dos_test::ScopedEnv forced("PC_DRIVE_A_ERROR", c.forced ? std::optional<std::string>(c.forced) : std::nullopt);
        // No key: the box is still up when the script runs out.
        EXPECT_THROW(check_drive('A' - 64), pc::ScriptExhausted) << c.text;
        EXPECT_TRUE(box_shows(c.text)) << c.text << ": row 9 is " << pc::screen_row_text(9);
        EXPECT_NE(pc::screen_text().find(" Error "), std::string::npos) << c.text;
        const pc::FarAddress after = critical_vector();
        EXPECT_EQ(after.segment, kShellsHandler.segment) << c.text;
        EXPECT_EQ(after.offset, kShellsHandler.offset) << c.text;

        // With a key the box goes and the check fails.
        boot();
        pc::scripted().key(pc::keys::kEnter);
        EXPECT_EQ(check_drive('A' - 64), -1) << c.text;
        EXPECT_TRUE(pc::scripted().script_finished()) << c.text << ": the box did not wait for its key";
        EXPECT_FALSE(box_shows(c.text)) << c.text;
        EXPECT_EQ(critical_vector().offset, kShellsHandler.offset) << c.text;
    }
}

TEST_F(DriveChecks, OtherFailuresAndReadyDrivesShowNoBox) {
    struct Case {
        int drive;
        int expected;
        const char* what;
    };
    dos_test::ScopedEnv a("PC_DRIVE_A", tree.path("floppy"));
    dos_test::ScopedEnv no_error("PC_DRIVE_A_ERROR", std::nullopt);
    dos_test::ScopedEnv q("PC_DRIVE_Q", std::nullopt);
    const Case cases[] = {
        {'A' - 64, 0, "a ready drive"},
        {'C' - 64, 0, "C:, the host root"},
        {'Q' - 64, -1, "Q:, no drive behind it"},
        {'a' - 64, -1, "a lower-case letter: drive 33"},
        {0x1FF, -1, "a number DL cannot hold"},
    };
    for (const Case& c : cases) {
        boot();
        const std::string before = pc::screen_text();
        // An empty script: a box would throw ScriptExhausted.
        EXPECT_EQ(check_drive(c.drive), c.expected) << c.what;
        EXPECT_EQ(pc::screen_text(), before) << c.what;
        EXPECT_EQ(critical_vector().segment, kShellsHandler.segment) << c.what;
        EXPECT_EQ(critical_vector().offset, kShellsHandler.offset) << c.what;
    }
}

TEST_F(DriveChecks, FailureCodesOfTheDirectoryCall) {
    dos_test::ScopedEnv a("PC_DRIVE_A", tree.path("missing"));
    dos_test::ScopedEnv b("PC_DRIVE_B", tree.path("floppy"));
    dos_test::ScopedEnv q("PC_DRIVE_Q", std::nullopt);
    char buffer[64];
    // Without our handler DOS's default answers: the extended error.
    EXPECT_EQ(get_drive_directory(1, buffer), 0x15);
    trap_critical_errors(0);
    EXPECT_EQ(get_drive_directory(1, buffer), 0x82);
    EXPECT_EQ(get_drive_directory(17, buffer), 0x0F);
    tree.dir("floppy/games");
    ASSERT_EQ(pc::dos_change_directory("B:\\games"), 0);
    EXPECT_EQ(get_drive_directory(2, buffer), 0);
    EXPECT_STREQ(buffer, "games");
    trap_critical_errors(1);
    EXPECT_EQ(critical_vector().offset, kShellsHandler.offset);
}

TEST_F(DriveChecks, LongDirectoryIsCutToTheBuffer) {
    const std::string deep(100, 'd');
    tree.dir("floppy/" + deep);
    dos_test::ScopedEnv b("PC_DRIVE_B", tree.path("floppy"));
    ASSERT_EQ(pc::dos_change_directory("B:\\" + deep), 0);
    char buffer[64 + 8];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(get_drive_directory(2, buffer), 0);
    EXPECT_EQ(std::string(buffer), std::string(63, 'd'));
    EXPECT_EQ(buffer[64], '#');  // nothing written past the 64 bytes
}

// What the handler does with what DOS hands it, and where it chains.
int g_chained = 0;
pc::CriticalAction chained_handler(pc::CriticalErrorFrame&) {
    ++g_chained;
    return pc::CriticalAction::Retry;
}

TEST_F(DriveChecks, HandlerFailsDiskErrorsAndChainsTheRest) {
    g_chained = 0;
    const pc::FarAddress previous = pc::critical_handler_entry(chained_handler);
    set_critical_vector(previous);
    trap_critical_errors(0);
    trap_critical_errors(0);  // a second install keeps the first saved vector

    pc::CriticalErrorFrame disk;
    disk.dos.ax = 0x1800;  // a read, disk error, drive A
    disk.dos.di = 0x0007;
    disk.caller.ax = 0x4700;
    critical_error_handler(disk);
    EXPECT_TRUE(disk.returned_to_caller);
    EXPECT_TRUE(disk.caller.carry);
    EXPECT_EQ(disk.caller.ax, 0x87);
    EXPECT_EQ(g_chained, 0);

    pc::CriticalErrorFrame other;
    other.dos.ax = 0x8000;  // not a disk error
    EXPECT_EQ(critical_error_handler(other), pc::CriticalAction::Retry);
    EXPECT_FALSE(other.returned_to_caller);
    EXPECT_EQ(g_chained, 1);

    trap_critical_errors(1);
    EXPECT_EQ(critical_vector().offset, previous.offset);
    EXPECT_EQ(critical_vector().segment, previous.segment);
    trap_critical_errors(1);  // nothing saved any more: the vector stays
    EXPECT_EQ(critical_vector().offset, previous.offset);
    pc::reset_critical_handlers();
}

}  // namespace

// The hand-off block: the "%lp" address text, the writes into a block the
// launcher allocated, and every address that must not be written (malformed
// text, free memory, the menu program's own block, a block too small, the
// control block, memory outside the arena): checked against a snapshot of
// all machine memory, and once more across the whole start-up.
#include "menu/state/handoff.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/launcher_block.h"
#include "menu/state/activity_log.h"
#include "tests/menu/data/fixtures/menu_machine.h"

namespace {

using menu_test::far_text;
using menu_test::first_difference;
using menu_test::header_for;
using menu_test::launcher_allocates;
using menu_test::machine_bytes;
using menu_test::memory_snapshot;
using menu_test::numbered_menu;

// Only the exact nine-character form parses, in either letter case and over the full range 0000 to
// FFFF. The refused texts include ones a lenient number reader would take: a leading blank, a plus
// sign, a 0x prefix, a digit too many or too few.
TEST(HandoffAddress, OnlyFourHexDigitsAColonAndFourMore) {
    struct Case {
        const char* text;
        bool ok;
        std::uint16_t segment, offset;
    } cases[] = {
        {"1A2B:3C4D", true, 0x1A2B, 0x3C4D}, {"1a2b:3c4d", true, 0x1A2B, 0x3C4D}, {"0000:0000", true, 0, 0},
        {"FFFF:FFFF", true, 0xFFFF, 0xFFFF}, {nullptr, false, 0, 0},           {"", false, 0, 0},
        {"1A2B3C4D", false, 0, 0},           {"1A2B:3C4", false, 0, 0},         {"1A2B:3C4D5", false, 0, 0},
        {"1A2:3C4D", false, 0, 0},           {" 1A2:3C4D", false, 0, 0},        {"+1A2:3C4D", false, 0, 0},
        {"1A2B-3C4D", false, 0, 0},          {"G000:0000", false, 0, 0},        {"1A2B:3C4 ", false, 0, 0},
        {"0x12:3456", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // Preloaded with values no case expects, so a refused text must leave both halves of the
        // caller's address as they were, not zeroed or half filled.
        pc::FarAddress a{0x5555, 0x6666};
        EXPECT_EQ(parse_handoff_address(c.text, a), c.ok);
        EXPECT_EQ(a.segment, c.ok ? c.segment : 0x5555);
        EXPECT_EQ(a.offset, c.ok ? c.offset : 0x6666);
    }
}

class Handoff : public menu_test::MenuMachine {};

// The offsets used below: the command with its NUL takes bytes 0 to 119, the pause flag byte 120,
// and last_action bytes 121 to 201, 202 bytes in all. The launcher's memory starts as 0xAA
// throughout, so a byte still 0xAA was not written.
TEST_F(Handoff, TheLaunchersBlockReceivesLastActionCommandAndPause) {
    const auto block = launcher_allocates();
    set_handoff_address(block.address.c_str());
    ASSERT_TRUE(handoff_block_usable());

    // Logging alone fills last_action: five letters, two quotes and the NUL make the 8 bytes
    // compared.
    write_log("Hello");
    EXPECT_EQ(machine_bytes(block.segment, 121, 8), std::string("\"Hello\"\0", 8));
    EXPECT_EQ(machine_bytes(block.segment, 0, 121), std::string(121, '\xAA')) << "command and pause untouched";

    // 15 characters and the NUL end at byte 15, so byte 16 must still be 0xAA: the rest of the
    // field is not padded. A true pause is stored as 0xFF, a false one as 0.
    ASSERT_TRUE(handoff_write_command("C:\\WP\\WP.EXE /X", true));
    EXPECT_EQ(machine_bytes(block.segment, 0, 16), std::string("C:\\WP\\WP.EXE /X\0", 16));
    EXPECT_EQ(machine_bytes(block.segment, 16, 1), "\xAA") << "nothing past the terminator";
    EXPECT_EQ(static_cast<std::uint8_t>(machine_bytes(block.segment, 120, 1)[0]), 0xFF);
    // An empty command is accepted, not refused: it puts a NUL at byte 0 and still sets the pause
    // flag.
    ASSERT_TRUE(handoff_write_command("", false));
    EXPECT_EQ(machine_bytes(block.segment, 0, 1), std::string(1, '\0'));
    EXPECT_EQ(machine_bytes(block.segment, 120, 1), std::string(1, '\0'));

    // The longest command fits; one more character is refused whole.
    const std::string longest(119, 'c');
    // 119 characters and the NUL fill the 120-byte field right up to the pause flag.
    ASSERT_TRUE(handoff_write_command(longest.c_str(), false));
    EXPECT_EQ(machine_bytes(block.segment, 0, 120), longest + '\0');
    // Pause is true here while the flag holds 0 from the call before, so the two NULs expected
    // next, terminator and flag, show that a refused command leaves the flag alone too.
    EXPECT_FALSE(handoff_write_command((longest + "d").c_str(), true));
    EXPECT_EQ(machine_bytes(block.segment, 0, 121), longest + std::string(2, '\0'));
    EXPECT_EQ(machine_bytes(block.segment, 202, 6), std::string(6, '\xAA')) << "past the block";

    // The block may start anywhere in the launcher's memory, and its segment
    // need not be the allocation's.
    const auto wider = launcher_allocates(20);
    // One paragraph and 7 bytes in, the block starts 23 bytes into the 320 allocated and ends at
    // byte 225, so it fits. Its last_action is then at 16 + 7 + 121 = 144.
    set_handoff_address(far_text(static_cast<std::uint16_t>(wider.segment + 1), 0x0007).c_str());
    write_log("There");
    EXPECT_EQ(machine_bytes(wider.segment, 16 + 7 + 121, 8), std::string("\"There\"\0", 8));
}

// Everything the menu program could be handed that is not the launcher's
// block: none of it may change a byte of machine memory.
TEST_F(Handoff, NoOtherAddressIsEverWritten) {
    // The two size cases sit just under the 202 bytes needed: 12 paragraphs give 192, and offset 7
    // in a 208-byte block leaves 201.
    struct Case {
        const char* what;
        std::function<std::string()> address;  // set up the machine, give the argument (or "(none)")
    } cases[] = {
        {"no argument", [] { return std::string("(none)"); }},
        {"empty", [] { return std::string(); }},
        {"no colon", [] { return std::string("18010000"); }},
        {"not hexadecimal", [] { return std::string("zzzz:0000"); }},
        {"free arena memory", [] { return far_text(0x2000, 0); }},
        {"the menu program's own block",
         [] {
             launcher_allocates();
             return far_text(menu_test::allocate_paragraphs(menu_test::kBlockParagraphs), 0);
         }},
        {"a block of 192 bytes", [] { return launcher_allocates(12).address; }},
        {"201 bytes left of the block", [] { return far_text(launcher_allocates().segment, 7); }},
        {"the block's control block", [] { return far_text(launcher_allocates().segment - 1, 0); }},
        {"a freed block",
         [] {
             const std::uint16_t segment = menu_test::allocate_paragraphs(menu_test::kBlockParagraphs);
             pc::RegisterBlock in{}, out{};
             // DOS function 49h frees the block whose segment is in ES, so the address returned is
             // well formed but stale.
             in.ah = 0x49;
             in.es = segment;
             pc::call_interrupt(0x21, in, out);
             pc::dos_start_process();
             return far_text(segment, 0);
         }},
        {"the program's data segment", [] { return far_text(0x0800, 0); }},
        {"video memory", [] { return far_text(0xB800, 0); }},
        {"the BIOS data area", [] { return far_text(0x0040, 0); }},
        {"the interrupt vectors", [] { return far_text(0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        // Called only after boot(), because several cases allocate memory in the machine under
        // test.
        const std::string address = c.address();
        // The marker keeps a missing argument (null) apart from an empty one, which is a case of
        // its own.
        set_handoff_address(address == "(none)" ? nullptr : address.c_str());
        // Taken after the case has set up its memory, so only the writes attempted below could
        // show as a difference.
        const auto before = memory_snapshot();
        EXPECT_FALSE(handoff_block_usable());
        // write_log reports nothing back, so only the snapshot can show that it left memory alone;
        // the two direct writers must also return false.
        write_log("Hello");
        EXPECT_FALSE(handoff_write_last_action("\"x\""));
        EXPECT_FALSE(handoff_write_command("C:\\WP\\WP.EXE", true));
        EXPECT_EQ(first_difference(before, memory_snapshot()), -1);
    }
}

TEST_F(Handoff, StartUpLogsTheReturnIntoTheBlockAndWritesNothingWhenTheAddressIsForged) {
    MenuFileHeader h = header_for(1);
    h.log_enabled = 0xFF;
    write_menus(h, {numbered_menu(0)});

    const auto block = launcher_allocates();
    // The third argument comes back as the logged return, "<- WP.EXE": 9 characters, two quotes
    // and the NUL are the 12 bytes compared.
    ASSERT_FALSE(run({"0", block.address, "WP.EXE"}).script_ran_out);
    EXPECT_EQ(machine_bytes(block.segment, 121, 12), std::string("\"<- WP.EXE\"\0", 12));

    boot();
    const auto other = launcher_allocates();
    const auto before = memory_snapshot(menu_test::kArenaFrom, menu_test::kArenaTo);
    // Offset 100 leaves 108 of the block's 208 bytes, too few for 202, although the segment is
    // truly the launcher's.
    ASSERT_FALSE(run({"0", far_text(other.segment, 100), "WP.EXE"}).script_ran_out);
    EXPECT_EQ(first_difference(before, memory_snapshot(menu_test::kArenaFrom, menu_test::kArenaTo),
                               menu_test::kArenaFrom),
              -1);
    EXPECT_NE(read_file("DORMEK.LOG").find("<- WP.EXE"), std::string::npos) << "the line is logged all the same";
}

}  // namespace

// DORMEK.DAT access on the scripted machine: reading records at their
// offsets and what a failed read leaves, rewriting exactly the addressed
// record or the header, a read-only file, the repaint rule of read_menu, and
// files of any length and content read safely. Boxes are checked by their
// text on the screen; the " Error " boxes stand on rows 8 to 10.
#include "menu/data/menu_file.h"
#include "menu/data/menu_file_content.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixtures/menu_machine.h"
#include "menu/data/record_settings.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "menu/runtime/startup.h"
#include "tests/support/failing_steps.h"
#include "pc/bios_keys.h"
#include "pc/machine_memory.h"

namespace {

using menu_test::bytes_of;
using menu_test::header_for;
using menu_test::menu_file_bytes;
using menu_test::numbered_menu;
using menu_test::RestrictedFile;
namespace keys = pc::keys;

class MenuFile : public menu_test::MenuMachine {
protected:
    // read_menu with a key ready for any box it shows.
    static int read_dismissing(std::int16_t n) {
        script().key(keys::kEnter);
        return read_menu(n);
    }
    static std::string record_bytes(const std::string& file, int n) {
        return file.substr(static_cast<std::size_t>(menu_offset(static_cast<std::int16_t>(n))), sizeof(MenuRecord));
    }
    // Start-up on a file of three menus cut short inside menu 0, asked for
    // menu 2: neither it nor menu 0 reads (a box each), and the default main
    // menu stands in. The file's bytes, for comparing.
    std::string start_on_unreadable_menus() {
        const std::string damaged =
            menu_file_bytes(header_for(3), {numbered_menu(0)}).substr(0, sizeof(MenuFileHeader) + 1000);
        write_file("DORMEK.DAT", damaged);
        script().key(keys::kEnter).key(keys::kEnter);
        const menu_test::Outcome started = run({"2"});
        EXPECT_FALSE(started.script_ran_out);
        EXPECT_FALSE(started.status.has_value());
        EXPECT_STREQ(current_menu.title, " MAIN MENU ") << "not the default main menu";
        script().clear_tones();
        return damaged;
    }
    // Every text field of a record and of the header ends inside its field.
    static void expect_terminated(const MenuRecord& r, const MenuFileHeader& h) {
        EXPECT_NE(std::memchr(h.billboard, 0, sizeof h.billboard), nullptr);
        EXPECT_NE(std::memchr(h.master_password, 0, sizeof h.master_password), nullptr);
        EXPECT_NE(std::memchr(h.editor_name, 0, sizeof h.editor_name), nullptr);
        EXPECT_NE(std::memchr(r.title, 0, sizeof r.title), nullptr);
        EXPECT_NE(std::memchr(r.fill_string, 0, sizeof r.fill_string), nullptr);
        for (int i = 0; i < kMaxSelections; ++i) {
            EXPECT_NE(std::memchr(r.description[i], 0, sizeof r.description[i]), nullptr) << i;
            EXPECT_NE(std::memchr(r.file_name[i], 0, sizeof r.file_name[i]), nullptr) << i;
            EXPECT_NE(std::memchr(r.program_path[i], 0, sizeof r.program_path[i]), nullptr) << i;
            EXPECT_NE(std::memchr(r.working_directory[i], 0, sizeof r.working_directory[i]), nullptr) << i;
            EXPECT_NE(std::memchr(r.command_line[i], 0, sizeof r.command_line[i]), nullptr) << i;
            EXPECT_NE(std::memchr(r.password[i], 0, sizeof r.password[i]), nullptr) << i;
        }
    }
};

TEST_F(MenuFile, ReadsEachRecordAtItsOffsetWithItsColours) {
    write_menus(header_for(3), {numbered_menu(0), numbered_menu(1, 15), numbered_menu(2, 0)});
    for (int n : {2, 0, 1}) {
        ASSERT_EQ(read_menu(static_cast<std::int16_t>(n)), 0) << n;
        EXPECT_EQ(bytes_of(current_menu), bytes_of(numbered_menu(n, n == 1 ? 15 : n == 2 ? 0 : 2))) << n;
        EXPECT_EQ(colours.shadow_flag, current_menu.shadow_flag) << n;
        EXPECT_EQ(colours.title_colour, current_menu.title_colour) << n;
        EXPECT_EQ(colours.screen_border_colour, current_menu.screen_border_colour) << n;
    }
}

TEST_F(MenuFile, AMenuAtOrPastTheEndIsReportedAndChangesNothing) {
    write_menus(header_for(3), {numbered_menu(0), numbered_menu(1), numbered_menu(2)});
    ASSERT_EQ(read_menu(1), 0);
    const std::string before = bytes_of(current_menu);
    const ColourSlots colours_before = colours;
    struct Case {
        std::int16_t n;
        const char* message;
    } cases[] = {
        {3, "Error Reading menu file!"},  // record_count: one past the last record
        {200, "Error Reading menu file!"},
        {-1, "Error seeking > -1, position -3265"},  // 87 - 3352
        {-32768, "Error seeking > -32768, position -109838249"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        script().clear_tones();
        const auto shown = screen_when_waiting([&] { read_menu(c.n); });
        ASSERT_TRUE(shown.has_value());
        EXPECT_NE(shown->find(c.message), std::string::npos) << *shown;
        EXPECT_NE(shown->find(" Error "), std::string::npos);
        EXPECT_FALSE(script().tones().empty()) << "no beep";
        EXPECT_EQ(read_dismissing(c.n), -1);
        EXPECT_EQ(bytes_of(current_menu), before);
        EXPECT_EQ(std::memcmp(&colours, &colours_before, sizeof colours), 0);
    }
}

TEST_F(MenuFile, AMissingFileFailsQuietly) {
    menu_file_path = "DORMEK.DAT";
    current_menu = numbered_menu(4);
    for (auto op : {+[] { return read_menu(0); }, +[] { return UPDATE_MENU(0); }, +[] { return UPDATE_HEAD(); }}) {
        const auto shown = screen_when_waiting([&] { EXPECT_EQ(op(), -1); });
        EXPECT_FALSE(shown.has_value()) << "a box was shown";
    }
    EXPECT_EQ(bytes_of(current_menu), bytes_of(numbered_menu(4)));
    EXPECT_FALSE(tree_.exists("DORMEK.DAT"));
    EXPECT_TRUE(script().tones().empty());
}

TEST_F(MenuFile, UpdateMenuWritesOnlyTheAddressedRecord) {
    const std::vector<MenuRecord> records{numbered_menu(0), numbered_menu(1), numbered_menu(2)};
    write_menus(header_for(3), records);
    const std::string before = read_file("DORMEK.DAT");
    ASSERT_EQ(read_menu(1), 0);
    std::strcpy(current_menu.title, "CHANGED");
    current_menu.text_colour = 0x4E;
    ASSERT_EQ(UPDATE_MENU(1), 0);
    const std::string after = read_file("DORMEK.DAT");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, sizeof(MenuFileHeader)), before.substr(0, sizeof(MenuFileHeader)));
    EXPECT_EQ(record_bytes(after, 0), record_bytes(before, 0));
    EXPECT_EQ(record_bytes(after, 1), bytes_of(current_menu));
    EXPECT_EQ(record_bytes(after, 2), record_bytes(before, 2));

    // A record past the end is appended, the way a new sub-menu grows the file.
    current_menu = numbered_menu(3);
    ASSERT_EQ(UPDATE_MENU(3), 0);
    const std::string grown = read_file("DORMEK.DAT");
    ASSERT_EQ(grown.size(), before.size() + sizeof(MenuRecord));
    EXPECT_EQ(grown.substr(0, after.size()), after);
    EXPECT_EQ(record_bytes(grown, 3), bytes_of(numbered_menu(3)));
}

TEST_F(MenuFile, UpdateHeadRewritesTheHeaderWithTheReservedWordAndNothingElse) {
    MenuFileHeader header = header_for(2);
    header.reserved = 0xBEEF;
    write_menus(header, {numbered_menu(0), numbered_menu(1)});
    const std::string before = read_file("DORMEK.DAT");
    load_header();
    std::strcpy(menu_header.billboard, "NEW BANNER");
    menu_header.blank_minutes = 12;
    ASSERT_EQ(UPDATE_HEAD(), 0);
    const std::string after = read_file("DORMEK.DAT");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, sizeof(MenuFileHeader)), bytes_of(menu_header));
    EXPECT_EQ(static_cast<std::uint8_t>(after[83]), 0xEF);
    EXPECT_EQ(static_cast<std::uint8_t>(after[84]), 0xBE);
    EXPECT_EQ(after.substr(sizeof(MenuFileHeader)), before.substr(sizeof(MenuFileHeader)));
}

TEST_F(MenuFile, ANegativeRecordNumberCannotBeWritten) {
    write_menus(header_for(1), {numbered_menu(0)});
    const std::string before = read_file("DORMEK.DAT");
    const auto shown = screen_when_waiting([] { UPDATE_MENU(-1); });
    ASSERT_TRUE(shown.has_value());
    EXPECT_NE(shown->find("Error seeking in UPDATE_MENU()"), std::string::npos);
    script().key(keys::kEnter);
    EXPECT_EQ(UPDATE_MENU(-1), -1);
    EXPECT_EQ(read_file("DORMEK.DAT"), before);
}

TEST_F(MenuFile, AReadOnlyFileKeepsReadingAndRefusesEveryWriteSilently) {
    write_menus(header_for(2), {numbered_menu(0), numbered_menu(1)});
    const std::string before = read_file("DORMEK.DAT");
    RestrictedFile read_only(tree_.path("DORMEK.DAT"));
    load_header();
    EXPECT_EQ(read_menu(1), 0);
    EXPECT_EQ(bytes_of(current_menu), bytes_of(numbered_menu(1)));
    std::strcpy(current_menu.title, "CHANGED");
    const auto shown = screen_when_waiting([] {
        EXPECT_EQ(UPDATE_MENU(1), -1);
        EXPECT_EQ(UPDATE_HEAD(), -1);
    });
    EXPECT_FALSE(shown.has_value()) << *shown;
    EXPECT_TRUE(script().tones().empty());
    EXPECT_EQ(read_file("DORMEK.DAT"), before);
}

// The default main menu in memory stands in for menus the file still holds:
// every way of writing the file is refused with a beep and a box, and the
// file keeps every byte. Each write is tried once to see the box and once
// with a key for it.
TEST_F(MenuFile, NoWriteReachesAFileWhoseMenusCouldNotBeRead) {
    const std::string damaged = start_on_unreadable_menus();
    const char* const kRefused = "The menu file could not be read; nothing was written";
    auto expect_refused_box = [&](auto&& write) {
        script().clear_tones();
        const auto shown = screen_when_waiting(write);
        ASSERT_TRUE(shown.has_value()) << "no box";
        EXPECT_NE(shown->find(kRefused), std::string::npos) << *shown;
        EXPECT_NE(shown->find(" Error "), std::string::npos);
        EXPECT_FALSE(script().tones().empty()) << "no beep";
    };
    struct Case {
        const char* what;
        int (*write)();
    } cases[] = {
        {"UPDATE_MENU, the main menu", [] { return UPDATE_MENU(0); }},
        {"UPDATE_MENU, a menu the file has", [] { return UPDATE_MENU(1); }},
        {"UPDATE_MENU, a record appended", [] { return UPDATE_MENU(3); }},
        {"UPDATE_HEAD", [] { return UPDATE_HEAD(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused_box([&] { c.write(); });
        script().key(keys::kEnter);
        EXPECT_EQ(c.write(), -1);
        EXPECT_EQ(read_file("DORMEK.DAT"), damaged);
    }
    // Creating the file would empty it first: refused before the question.
    expect_refused_box([] { create_menu_file(); });
    script().key(keys::kEnter);
    create_menu_file();
    EXPECT_EQ(read_file("DORMEK.DAT"), damaged);
    EXPECT_STREQ(current_menu.title, " MAIN MENU ");
}

// Writes are refused only while the stand-in is current: not when start-up
// fell back to the file's own menu 0, and no longer once a menu has been
// read whole from the file again.
TEST_F(MenuFile, WritesGoThroughWhileAMenuOfTheFileIsCurrent) {
    write_menus(header_for(3), {numbered_menu(0)});  // three menus, one record
    script().key(keys::kEnter);                       // menu 2 does not read
    ASSERT_FALSE(run({"2"}).script_ran_out);
    ASSERT_EQ(bytes_of(current_menu), bytes_of(numbered_menu(0)));
    std::strcpy(current_menu.title, "SAVED");
    EXPECT_EQ(UPDATE_MENU(0), 0);
    EXPECT_EQ(record_bytes(read_file("DORMEK.DAT"), 0), bytes_of(current_menu));

    boot();
    start_on_unreadable_menus();
    write_menus(header_for(2), {numbered_menu(0), numbered_menu(1)});  // the file mended meanwhile
    ASSERT_EQ(read_menu(1), 0);
    std::strcpy(current_menu.title, "SAVED");
    EXPECT_EQ(UPDATE_MENU(1), 0);
    EXPECT_EQ(UPDATE_HEAD(), 0);
    const std::string file = read_file("DORMEK.DAT");
    EXPECT_EQ(record_bytes(file, 1), bytes_of(current_menu));
    EXPECT_EQ(file.substr(0, sizeof(MenuFileHeader)), bytes_of(menu_header));
}

// The file knows no screens: read_menu says when the new menu needs the
// screen drawn anew and leaves the drawing to its caller. A cell nothing
// else writes (row 24, column 0) tells that it drew nothing itself.
TEST_F(MenuFile, ReportsARepaintWhenTheColoursChangedOrTheMenuHasAFillString) {
    struct Case {
        const char* what;
        bool same_colours;
        const char* fill;
        bool repaint;
    } cases[] = {
        {"same colours, no fill string", true, "", false},
        {"same colours, fill string", true, "<>", true},
        {"other colours", false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuRecord menu = numbered_menu(1);
        std::strcpy(menu.fill_string, c.fill);
        write_menus(header_for(2), {numbered_menu(0), menu});
        if (c.same_colours) load_colour_slots(menu);
        else load_colour_slots(numbered_menu(0));
        pc::write_byte(screen_state.video_segment, 24 * 160, 'Q');
        pc::write_byte(screen_state.video_segment, 24 * 160 + 1, 0x00);
        bool repaint = !c.repaint;
        ASSERT_EQ(read_menu(1, &repaint), 0);
        EXPECT_EQ(repaint, c.repaint);
        EXPECT_EQ(pc::screen_char(24, 0), 'Q');
        EXPECT_EQ(pc::screen_attribute(24, 0), 0x00);
    }
}

// A damaged file is read within the layout's limits: what each case leaves
// in memory, or the message it gives.
TEST_F(MenuFile, DamagedFilesAreReadSafely) {
    const std::string record_size_of_a(sizeof(MenuFileHeader) + sizeof(MenuRecord), 'A');
    auto with_counts = [](std::int16_t selections, std::int16_t menus, std::uint8_t records) {
        MenuFileHeader h = header_for(1);
        h.menu_count = menus;
        h.record_count = records;
        MenuRecord r = numbered_menu(0);
        r.selection_count = selections;
        r.menu_number = 7;  // not its index
        return menu_file_bytes(h, {r});
    };
    struct Case {
        const char* what;
        std::string file;
        bool readable;
        std::int16_t selection_count;  // in memory after the read
        std::int16_t menu_count;       // in memory after load_header
    } cases[] = {
        {"empty", "", false, 0, 1},
        {"half a header", std::string(40, '\x01'), false, 0, 1},
        {"the header alone", bytes_of(header_for(1)), false, 0, 1},
        {"a record cut short", bytes_of(header_for(1)) + std::string(3000, '\x02'), false, 0, 1},
        {"texts without a NUL", record_size_of_a, true, 15, 255},  // counts 0x4141
        {"selection count -5", with_counts(-5, 1, 1), true, 0, 1},
        {"selection count 16", with_counts(16, 1, 1), true, 15, 1},
        {"selection count 15", with_counts(15, 1, 1), true, 15, 1},
        {"menu count 0", with_counts(2, 0, 1), true, 2, 1},
        {"menu count -3", with_counts(2, -3, 1), true, 2, 1},
        {"menu count 1000", with_counts(2, 1000, 1), true, 2, 255},
        {"record count 0 with a record present", with_counts(2, 1, 0), true, 2, 1},
        {"menu count above record count", with_counts(2, 9, 3), true, 2, 9},
    };
    const MenuRecord sentinel = numbered_menu(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("DORMEK.DAT", c.file);
        menu_file_path = "DORMEK.DAT";
        current_menu = sentinel;
        load_header();
        EXPECT_EQ(+menu_header.menu_count, c.menu_count);
        if (!c.readable) {
            const auto shown = screen_when_waiting([] { read_menu(0); });
            ASSERT_TRUE(shown.has_value());
            EXPECT_NE(shown->find("Error Reading menu file!"), std::string::npos);
            EXPECT_EQ(read_dismissing(0), -1);
            EXPECT_EQ(bytes_of(current_menu), bytes_of(sentinel)) << "a partly read record reached memory";
            continue;
        }
        ASSERT_EQ(read_menu(0), 0);
        EXPECT_EQ(+current_menu.selection_count, c.selection_count);
        EXPECT_EQ(+current_menu.menu_number, 0);
        expect_terminated(current_menu, menu_header);
    }
    EXPECT_EQ(std::string(current_menu.title), "MENU 0");
    write_file("DORMEK.DAT", record_size_of_a);
    load_header();
    ASSERT_EQ(read_menu(0), 0);
    EXPECT_EQ(std::string(current_menu.title), std::string(15, 'A'));
    EXPECT_EQ(std::string(current_menu.description[14]), std::string(40, 'A'));
    EXPECT_EQ(std::string(menu_header.billboard), std::string(50, 'A'));
}

// Random files of random lengths, read at a few menu numbers: nothing may
// crash or reach past a buffer (the sanitizer build watches), and whatever
// is read keeps to the limits.
TEST_F(MenuFile, RandomFilesAreReadWithinTheLimits) {
    std::mt19937 random(1991);
    for (int round = 0; round < 60; ++round) {
        std::string file(random() % (sizeof(MenuFileHeader) + 3 * sizeof(MenuRecord)), '\0');
        for (char& b : file) b = static_cast<char>(random());
        write_file("DORMEK.DAT", file);
        menu_file_path = "DORMEK.DAT";
        load_header();
        ASSERT_GE(+menu_header.menu_count, 1);
        ASSERT_LE(+menu_header.menu_count, 255);
        for (std::int16_t n : {0, 1, 2, 3}) {
            const bool whole = file.size() >= static_cast<std::size_t>(menu_offset(n)) + sizeof(MenuRecord);
            int result = 1;
            const auto shown = screen_when_waiting([&] { result = read_menu(n); });
            ASSERT_EQ(shown.has_value(), !whole) << "round " << round << ", menu " << n;
            if (!whole) continue;
            ASSERT_EQ(result, 0);
            EXPECT_GE(+current_menu.selection_count, 0);
            EXPECT_LE(+current_menu.selection_count, kMaxSelections);
            EXPECT_EQ(+current_menu.menu_number, n);
            expect_terminated(current_menu, menu_header);
        }
    }
}

// A full or broken disk at any step of a commit: the step's box, -1, and
// the file keeps every byte; the new file's temporary never stays behind.
// Each step is failed in turn until a write has none left to fail.
TEST_F(MenuFile, AWriteTheDiskRefusesIsReported) {
    write_menus(header_for(2), {numbered_menu(0), numbered_menu(1)});
    const std::string before = read_file("DORMEK.DAT");
    struct Case {
        const char* what;
        int (*write)();
        const char* message;
    } cases[] = {
        {"UPDATE_MENU", [] { return UPDATE_MENU(1); }, "Error Writing menu file!"},
        {"UPDATE_HEAD", [] { return UPDATE_HEAD(); }, "Error writing in UPDATE_HEAD()"},
    };
    std::optional<std::string> shown;
    int result = 0;
    std::string failed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int fail_at = 1;; ++fail_at) {
            SCOPED_TRACE("step " + std::to_string(fail_at));
            const auto change_and_write = [&](bool answer_box) {
                load_header();
                ASSERT_EQ(read_menu(1), 0);
                std::strcpy(current_menu.title, "CHANGED");
                std::strcpy(menu_header.billboard, "CHANGED");
                test_support::FailingSteps steps(fail_at);
                menu_file_state.steps = &steps;
                if (answer_box) script().key(keys::kEnter);
                shown = screen_when_waiting([&] { result = c.write(); });
                menu_file_state.steps = nullptr;
                failed = steps.failed;
            };
            change_and_write(false);
            if (failed.empty()) {
                EXPECT_FALSE(shown.has_value()) << *shown;
                EXPECT_EQ(result, 0);
                EXPECT_NE(read_file("DORMEK.DAT"), before) << "nothing left to fail: the write goes in";
                write_menus(header_for(2), {numbered_menu(0), numbered_menu(1)});
                break;
            }
            ASSERT_TRUE(shown.has_value()) << failed;
            EXPECT_NE(shown->find(c.message), std::string::npos) << *shown;
            // Again with the box answered: -1, the file as it was, no
            // temporary beside it, and the failed change gone from memory
            // too, so what is shown is what the file holds.
            change_and_write(true);
            EXPECT_FALSE(shown.has_value()) << *shown;
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(read_file("DORMEK.DAT") == before) << failed;
            EXPECT_EQ(test_support::names_in(tree_.root()), (std::set<std::string>{"DORMEK.DAT", "bin"}));
            EXPECT_TRUE(bytes_of(current_menu) == bytes_of(numbered_menu(1)));
            ASSERT_LT(fail_at, 20) << "the steps never run out";
        }
    }

    // Creating the file: writing it fails, nothing of it is left, and the
    // program ends.
    std::filesystem::remove(tree_.path("DORMEK.DAT"));
    build_default_menu_file(get_video_mode());
    test_support::FailingSteps steps(3);  // create, owner and mode, then the write
    menu_file_state.steps = &steps;
    script().type("Y");
    shown = screen_when_waiting([] { create_menu_file(); });
    ASSERT_TRUE(shown.has_value());
    EXPECT_NE(shown->find("Error writing file, aborting. . ."), std::string::npos);
    script().type("Y").key(keys::kEnter);
    test_support::FailingSteps again(3);
    menu_file_state.steps = &again;
    try {
        create_menu_file();
        ADD_FAILURE() << "went on after the failed write";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.status, 255);
    }
    menu_file_state.steps = nullptr;
    EXPECT_FALSE(std::filesystem::exists(tree_.path("DORMEK.DAT")));
}

}  // namespace

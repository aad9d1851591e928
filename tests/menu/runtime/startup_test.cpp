// The menu program's start-up on the scripted machine: the first start in an
// empty directory (its two screens, the new file byte by byte, and the
// refusal), where the searches find the files DKVBAT names (the names
// themselves are tests/menu/state/startup_globals_test.cpp's), the DOS
// versions that count as new, the display adapters, the start menu taken
// from the first argument, what a menu file that cannot be read leaves, the
// "<- " line, and the way back to DOS.
#include "menu/runtime/startup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "menu/data/menu_file.h"
#include "menu/screen/video.h"
#include "menu/state/activity_log.h"
#include "menu/state/startup_globals.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "pc/bios_keys.h"
#include "pc/dos_filesystem.h"
#include "pc/machine_memory.h"
#include "tests/menu/data/fixtures/menu_machine.h"

namespace {

using menu_test::bytes_of;
using menu_test::header_for;
using menu_test::numbered_menu;
using menu_test::Outcome;
namespace keys = pc::keys;

// Record bytes 22 to 31 of a new main menu: colour display, and video mode 7 or 2.
constexpr std::array<std::uint8_t, 10> kColourDefaults{0xC5, 0xC5, 0x1E, 0x17, 0x71, 0x14, 0x71, 0x1F, 0x19, 0};
// Entry i is compared with record byte 22 + i, and the first-start test also reads entries 2 and 8
// as the title and background colours. Reordering the array breaks both uses.
constexpr std::array<std::uint8_t, 10> kMonochromeDefaults{0xC5, 0xC5, 0x0A, 0x02, 0x78, 0x02, 0x70, 0x0A, 0x02, 0};

// The new file written out by hand, field by field at its offset in the
// record layout; every byte not named is 0.
std::string expected_new_file(const std::array<std::uint8_t, 10>& colour_bytes) {
    // 87 bytes of header and one record of 3352 make 3439. Comparing the whole string therefore
    // checks the length of the new file as well as its bytes.
    std::string file(3439, '\0');
    // Copies the characters without their terminating zero, since the zero fill already supplies
    // it. Nothing checks the bounds, so offset plus length must stay inside the string.
    auto text = [&](std::size_t offset, const char* s) { std::memcpy(&file[offset], s, std::strlen(s)); };
    // Low byte first, as the file stores its words: 300 is 0x012C and becomes 2C 01.
    auto word = [&](std::size_t offset, int v) {
        file[offset] = static_cast<char>(v & 0xFF);
        file[offset + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    text(0, "* DORMEK MENU SYSTEM  -  PRESS INSERT FOR SETUP *");  // billboard
    file[52] = 1;                                                // record_count
    word(53, 1);                                                 // menu_count
    file[64] = 5;                                                // blank_minutes
    text(69, "EDLIN");                                           // editor_name
    // The offsets below count from the start of the record, so r + 3302 is byte 3389 of the file.
    // Tests that compare only the record cut the string at the same 87.
    constexpr std::size_t r = 87;                                // the main menu's record
    text(r + 0, " MAIN MENU ");                                  // title
    word(r + 20, 1);                                             // selection_count
    for (std::size_t i = 0; i < colour_bytes.size(); ++i) file[r + 22 + i] = static_cast<char>(colour_bytes[i]);
    text(r + 32, "* SYSTEM INFORMATION *");  // description of selection 0
    file[r + 3272] = static_cast<char>(0xFF);  // prompt_command_line of selection 0
    word(r + 3302, 300);                       // kind of selection 0: Information
    return file;
}

// A test lays out files in the tree, boots, queues keys and calls run. The outcome carries a
// status if the program ended, and script_ran_out if it wanted a key the script did not have. With
// neither, start-up went through and the globals can be examined. A run that runs out of keys
// leaves its last screen standing, which is how the message boxes are read.
class Startup : public menu_test::MenuMachine {
protected:
    std::string dos_root() const { return pc::host_to_dos_path(tree_.root()); }
    // With {R} standing for the tree's root in DOS form.
    std::string in_tree(std::string text) const {
        // Searches from the front again after each replacement, so a value with two stems gets
        // both filled in. It ends only because the root's own name does not contain {R}.
        for (std::size_t at; (at = text.find("{R}")) != std::string::npos;) text.replace(at, 3, dos_root());
        return text;
    }
    // Writes as many records as the header announces, so each menu number below the count can be
    // read. Tests that need a short file build it themselves.
    void write_default_file(int menus = 1, bool log_enabled = false, bool extended_log = false) {
        MenuFileHeader h = header_for(menus);
        // On is written as all ones: 0xFF here and 0xFFFF in the wider field below.
        h.log_enabled = log_enabled ? 0xFF : 0;
        h.extended_log = extended_log ? 0xFFFF : 0;
        std::vector<MenuRecord> records;
        for (int i = 0; i < menus; ++i) records.push_back(numbered_menu(i));
        write_menus(h, records);
    }
};

// ---- the first start -----------------------------------------------------

TEST_F(Startup, AFirstStartShowsTheHelpThenAsksAndCreatesTheDefaultFile) {
    // The colours member is a reference, which stays valid because both arrays live at namespace
    // scope.
    struct Case {
        const char* what;
        pc::VideoAdapter adapter;
        int forced_mode;  // -1: the adapter's own
        const std::array<std::uint8_t, 10>& colours;
    } cases[] = {
        {"colour display", pc::VideoAdapter::Vga, -1, kColourDefaults},
        {"monochrome adapter", pc::VideoAdapter::Mda, -1, kMonochromeDefaults},
        {"black and white mode 2", pc::VideoAdapter::Cga, 2, kMonochromeDefaults},
    };
    // Each case plays the start three times from an empty directory, with no key, with Enter, and
    // with Enter and Y. The first two stop at the screen that waits for the next key, so that it
    // can be read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file has to go first, because the last run of the case before created one and its
        // presence would skip these screens. The video mode is poked in after the boot, which sets
        // up the machine afresh.
        auto fresh = [&] {
            std::filesystem::remove(tree_.path("DORMEK.DAT"));
            boot(pc::profile_for(c.adapter));
            if (c.forced_mode >= 0) pc::write_byte(pc::bda::kSegment, pc::bda::kVideoMode, static_cast<std::uint8_t>(c.forced_mode));
        };
        fresh();
        // With no key queued the run stops at the first box.
        ASSERT_TRUE(run({"3"}).script_ran_out);
        EXPECT_TRUE(screen_shows(" Something Maybe Wrong "));
        EXPECT_TRUE(screen_shows("This is the first time you have run the program."));

        fresh();
        script().key(keys::kEnter);
        // The single Enter closes the help, and the question then finds the script empty.
        ASSERT_TRUE(run({"3"}).script_ran_out);
        EXPECT_TRUE(screen_shows(" No Menu File "));
        EXPECT_TRUE(screen_shows("Can not locate DORMEK's files, create them? "));
        EXPECT_FALSE(screen_shows(" Something Maybe Wrong ")) << "the help has closed";

        fresh();
        script().key(keys::kEnter).type("Y");
        const Outcome r = run({"3"});
        ASSERT_FALSE(r.status.has_value());
        ASSERT_FALSE(r.script_ran_out);
        const std::string expected = expected_new_file(c.colours);
        EXPECT_EQ(read_file("DORMEK.DAT"), expected);
        EXPECT_EQ(tree_.permissions("DORMEK.DAT"), 0600u) << "it holds passwords";
        // The first argument is ignored: the new main menu is current, in its colours.
        EXPECT_EQ(bytes_of(current_menu), expected.substr(87));
        // Shows that the colours were put to use and not just stored in the record. On a colour
        // display these are 0x1E and 0x19, on the other two 0x0A and 0x02.
        EXPECT_EQ(colours.title_colour, c.colours[2]);
        EXPECT_EQ(colours.background_colour, c.colours[8]);
    }
}

TEST_F(Startup, DecliningTheFirstStartEndsWithStatus255AndNoFile) {
    // No key is queued for the error box, so the run stops there with the box and the screen
    // behind it still to be seen.
    script().key(keys::kEnter).type("N");
    ASSERT_TRUE(run({}).script_ran_out);
    EXPECT_TRUE(screen_shows(" Error "));
    EXPECT_TRUE(screen_shows("Error creating \"DORMEK.DAT\"!"));
    // The screen behind the box was cleared to attribute 7.
    EXPECT_EQ(pc::screen_char(0, 0), ' ');
    EXPECT_EQ(pc::screen_attribute(0, 0), 0x07);

    // The same answers once more, with an Enter for the error box, so that the program can reach
    // its end and give a status.
    boot();
    script().key(keys::kEnter).type("N").key(keys::kEnter);
    EXPECT_EQ(run({}).status, 255);
    EXPECT_FALSE(tree_.exists("DORMEK.DAT"));
}

TEST_F(Startup, AFileThatCannotBeCreatedLeavesTheDefaultsInMemory) {
    dos_test::ScopedEnv dkvbat("DKVBAT", "BATCH;Q:\\MYDATA");  // a drive that does not exist
    script().key(keys::kEnter).type("Y");
    const Outcome r = run({});
    EXPECT_FALSE(r.status.has_value());
    EXPECT_FALSE(r.script_ran_out) << "no message for it";
    EXPECT_EQ(menu_file_path, "Q:\\MYDATA.DAT");
    // The record that would have gone to disk is the current menu all the same, and the two calls
    // below fail because there is no file behind it.
    EXPECT_EQ(bytes_of(current_menu), expected_new_file(kColourDefaults).substr(87));
    EXPECT_EQ(read_menu(0), -1) << "quietly";
    EXPECT_EQ(UPDATE_MENU(0), -1);
}

// ---- file names and searches ---------------------------------------------

TEST_F(Startup, DkvbatGivesTheFileNamesAndTheSearchesFindThem) {
    for (const char* f : {"MENU/MYBAT.BAT", "bin/_DKV.BAT", "DORMEK.LOG", "MENU/MYDATA.LOG"}) write_file(f, "");
    MenuFileHeader h = header_for(1);
    h.log_enabled = 0xFF;  // so that the log file is searched for too
    // Both menu files carry the same header with the log switch on, so the log search takes place
    // whichever of them is chosen.
    write_file("DORMEK.DAT", menu_test::menu_file_bytes(h, {numbered_menu(0)}));
    write_file("MENU/MYDATA.DAT", menu_test::menu_file_bytes(h, {numbered_menu(5)}));
    // The first path is the name start-up leaves, the second what found_batch_file makes of it. In
    // the case of a leading ; no MYDATA.BAT exists, and the name comes back unchanged. There the
    // one stem names the batch file, so the menu file is still DORMEK.DAT.
    struct Case {
        const char* what;
        std::optional<std::string> dkvbat;
        const char* bare_batch_name;
        const char* batch_file_path;
        const char* menu_file_path;
        const char* log_file_path;
    } cases[] = {
        {"two stems", "{R}\\MENU\\MYBAT;{R}\\MENU\\MYDATA", "{R}\\MENU\\MYBAT.BAT", "{R}\\MENU\\MYBAT.BAT",
         "{R}\\MENU\\MYDATA.DAT", "{R}\\MENU\\MYDATA.LOG"},
        {"a leading ;", ";{R}\\MENU\\MYDATA", "{R}\\MENU\\MYDATA.BAT", "{R}\\MENU\\MYDATA.BAT", "{R}\\DORMEK.DAT",
         "{R}\\DORMEK.LOG"},
        {"a single stem", "{R}\\MENU\\MYBAT", "{R}\\MENU\\MYBAT.BAT", "{R}\\MENU\\MYBAT.BAT", "{R}\\DORMEK.DAT",
         "{R}\\DORMEK.LOG"},
        {"only ;", ";;", "_DKV.BAT", "{R}\\bin\\_DKV.BAT", "{R}\\DORMEK.DAT", "{R}\\DORMEK.LOG"},
        {"unset", std::nullopt, "_dkv.bat", "{R}\\bin\\_DKV.BAT", "{R}\\DORMEK.DAT", "{R}\\DORMEK.LOG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Left empty for the last case, so that the variable is absent. That differs from a value
        // of ;; which gives the batch name in capitals.
        std::optional<std::string> value;
        if (c.dkvbat) value = in_tree(*c.dkvbat);
        dos_test::ScopedEnv dkvbat("DKVBAT", value);
        boot();
        const Outcome r = run({});
        ASSERT_FALSE(r.status.has_value());
        ASSERT_FALSE(r.script_ran_out);
        EXPECT_EQ(bare_batch_name, in_tree(c.bare_batch_name));
        // Has to be asked before the call below, which makes the search.
        EXPECT_EQ(batch_file_path, "") << "searched only when a Batch selection needs it";
        EXPECT_EQ(found_batch_file(), in_tree(c.batch_file_path));
        EXPECT_EQ(menu_file_path, in_tree(c.menu_file_path));
        EXPECT_EQ(log_file(), in_tree(c.log_file_path));
    }
}

TEST_F(Startup, TheLogFileIsSearchedForOnlyWhenASwitchWasOnAtStart) {
    // Placed in bin and not beside DORMEK.DAT, so that a log that was found and one that was not
    // looked for give different paths.
    write_file("bin/DORMEK.LOG", "");
    struct Case {
        bool log, extended;
        const char* log_file_path;
    } cases[] = {
        {true, false, "{R}\\bin\\DORMEK.LOG"},
        {false, true, "{R}\\bin\\DORMEK.LOG"},
        {false, false, "{R}\\DORMEK.LOG"},  // not looked for: beside DORMEK.DAT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.log << c.extended);
        write_default_file(1, c.log, c.extended);
        boot();
        ASSERT_FALSE(run({}).script_ran_out);
        EXPECT_EQ(log_file(), in_tree(c.log_file_path));
    }
    // With a switch on but no log anywhere, the search does run and comes back with nothing.
    std::filesystem::remove(tree_.path("bin/DORMEK.LOG"));
    write_default_file(1, true, false);
    boot();
    ASSERT_FALSE(run({}).script_ran_out);
    EXPECT_EQ(log_file(), in_tree("{R}\\DORMEK.LOG")) << "nothing found: beside DORMEK.DAT, not the bare name";
}

// ---- the machine -----------------------------------------------------------

TEST_F(Startup, NewDosIsSetFor330To4x) {
    write_default_file();
    // The minor number matters only under major 3: 4.0 counts as new although 0 is below 30, while
    // 3.20 does not. 5.0 and 6.22 lie beyond the upper end.
    struct Case {
        std::uint8_t major, minor;
        bool new_dos;
    } cases[] = {{5, 0, false}, {3, 30, true}, {4, 1, true}, {3, 20, false},
                 {4, 0, true},  {3, 99, true}, {6, 22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.major} << "." << int{c.minor});
        pc::MachineProfile p;
        p.dos_major = c.major;
        p.dos_minor = c.minor;
        boot(p);
        ASSERT_FALSE(run({}).script_ran_out);
        EXPECT_EQ(new_dos, c.new_dos);
    }
}

TEST_F(Startup, TheAdapterIsFoundThroughTheBiosAndTheStatusPort) {
    write_default_file();
    // One CGA profile gives three names, depending on what the BIOS data area holds: mode 2 makes
    // it COMPAQ, initial mode bits of 1 make it OTHER, and bits of 0 leave it CGA. Snow avoidance
    // is expected only under the name CGA.
    struct Case {
        pc::VideoAdapter adapter;
        int mode;                 // -1: as booted
        int initial_mode_bits;    // equipment bits 4-5, -1: as booted
        const char* name;
        bool snow_avoidance;
    } cases[] = {
        {pc::VideoAdapter::Vga, -1, -1, "VGA", false},   {pc::VideoAdapter::Ega, -1, -1, "EGA", false},
        {pc::VideoAdapter::Cga, -1, -1, "CGA", true},    {pc::VideoAdapter::Mda, -1, -1, "MONO", false},
        {pc::VideoAdapter::Hercules, -1, -1, "HERC", false}, {pc::VideoAdapter::Cga, 2, -1, "COMPAQ", false},
        {pc::VideoAdapter::Cga, -1, 1, "OTHER", false},  {pc::VideoAdapter::Cga, -1, 0, "CGA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot(pc::profile_for(c.adapter));
        // Both changes to the BIOS data area come after the boot and before the run, which reads
        // them while it looks for the adapter.
        if (c.mode >= 0) pc::write_byte(pc::bda::kSegment, pc::bda::kVideoMode, static_cast<std::uint8_t>(c.mode));
        if (c.initial_mode_bits >= 0) {
            // Only bits 4 and 5 (mask 0x30) are replaced and the rest of the equipment word is
            // kept. A value of 1 sets 0x10, and 0 clears both bits.
            const std::uint16_t w = pc::read_word(pc::bda::kSegment, pc::bda::kEquipment);
            pc::write_word(pc::bda::kSegment, pc::bda::kEquipment,
                           static_cast<std::uint16_t>((w & ~0x30) | (c.initial_mode_bits << 4)));
        }
        ASSERT_FALSE(run({}).script_ran_out);
        EXPECT_STREQ(video_type_name, c.name);
        EXPECT_EQ(snow_avoidance, c.snow_avoidance);
        if (c.snow_avoidance) {
            // The two flags are opposites, so avoidance being on must leave this one at 0.
            EXPECT_EQ(screen_state.snow_free, 0);
        }
    }
}

// ---- the first menu --------------------------------------------------------

TEST_F(Startup, TheFirstArgumentChoosesTheMenuAndAnythingOutOfRangeGivesMenuZero) {
    write_default_file(3);
    // The file has menus 0 to 2, so 3 is the first number out of range. 1x counts as 1 because the
    // leading digits are taken. 65537 is 65536 + 1 and would pass for menu 1 if it were cut to 16
    // bits before the range check.
    struct Case {
        std::vector<std::string> args;
        int menu;
    } cases[] = {
        {{}, 0},         {{""}, 0},        {{"-1"}, 0},         {{"2"}, 2},     {{"1"}, 1},
        {{"3"}, 0},      {{"-5"}, 0},      {{"99999999999"}, 0}, {{"abc"}, 0},   {{"1x"}, 1},
        {{"65537"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : "\"" + c.args[0] + "\"");
        boot();
        const Outcome r = run(c.args);
        // No key was queued, so any box that waits for one would show up here.
        ASSERT_FALSE(r.script_ran_out) << "a message was shown";
        ASSERT_FALSE(r.status.has_value());
        EXPECT_EQ(bytes_of(current_menu), bytes_of(numbered_menu(c.menu)));
        EXPECT_EQ(colours.text_colour, current_menu.text_colour);
    }
}

TEST_F(Startup, AMenuThatCannotBeReadFallsBackToTheMainMenuThenToTheDefault) {
    // The header makes 2 a valid choice, so the argument passes the range check and it is the
    // reading of the record that fails.
    MenuFileHeader h = header_for(3);  // three menus, but one record
    std::strcpy(h.billboard, "KEPT");
    write_menus(h, {numbered_menu(0)});
    script().key(keys::kEnter);  // for "Error Reading menu file!"
    Outcome r = run({"2"});
    ASSERT_FALSE(r.script_ran_out);
    EXPECT_EQ(bytes_of(current_menu), bytes_of(numbered_menu(0)));

    // Now even menu 0 has no record, which leaves only the built-in default to fall back on.
    write_file("DORMEK.DAT", bytes_of(h));  // the header alone
    const std::string before = read_file("DORMEK.DAT");
    boot();
    ASSERT_TRUE(run({}).script_ran_out);
    EXPECT_TRUE(screen_shows("Error Reading menu file!"));
    // The run above stopped at the message to read it. This one answers it, and a single Enter
    // must be enough.
    boot();
    script().key(keys::kEnter);
    r = run({});
    ASSERT_FALSE(r.script_ran_out);
    ASSERT_FALSE(r.status.has_value());
    EXPECT_EQ(bytes_of(current_menu), expected_new_file(kColourDefaults).substr(87));
    // Only the record is replaced by the default. The header read from the file stays, and the
    // file itself is not rewritten.
    EXPECT_STREQ(menu_header.billboard, "KEPT");
    EXPECT_EQ(read_file("DORMEK.DAT"), before);
}

TEST_F(Startup, AMenuFileThatCannotBeOpenedEndsWithStatus255) {
    write_default_file();
    menu_test::RestrictedFile unreadable(tree_.path("DORMEK.DAT"), 0);
    // One Enter, for one message. Had the file been taken for a missing one, that key would have
    // closed the help and the question after it would have run out of keys, with no 255.
    script().key(keys::kEnter);
    EXPECT_EQ(run({}).status, 255);
}

// ---- the log and the end -------------------------------------------------------

TEST_F(Startup, TheReturnOfTheLastProgramIsLoggedWhenTheLogSwitchIsOn) {
    struct Case {
        const char* what;
        bool log, extended;
        std::vector<std::string> args;
        bool logged;
    } cases[] = {
        {"log on, third argument", true, false, {"0", "0000:0000", "WP.EXE"}, true},
        {"log on, no third argument", true, false, {"0", "0000:0000"}, false},
        {"only extended log", false, true, {"0", "0000:0000", "WP.EXE"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A log left by the case before would spoil both the check for absence and the exact
        // length.
        std::filesystem::remove(tree_.path("DORMEK.LOG"));
        write_default_file(1, c.log, c.extended);
        boot();
        ASSERT_FALSE(run(c.args).script_ran_out);
        if (!c.logged) {
            EXPECT_FALSE(tree_.exists("DORMEK.LOG"));
            continue;
        }
        const std::string log = read_file("DORMEK.LOG");
        // Exactly one line: 18 bytes that are not compared, two spaces, the 9 characters of the
        // entry, and CR LF, 31 in all. Checking the length first also keeps substr from throwing
        // on a shorter log.
        ASSERT_EQ(log.size(), 8 + 2 + 8 + 2 + 9 + 2u) << log;
        EXPECT_EQ(log.substr(18), "  <- WP.EXE\r\n");
    }
}

TEST_F(Startup, LeavingTheMenuLogsTheExitAndHandsAClearScreenBackWithStatus255) {
    // Only the extended switch is on. That is enough for the exit line, though not for the "<- "
    // line of the test above.
    write_default_file(1, false, true);
    // The list drops one key that is waiting when it appears; the idle step
    // is what it finds, then Esc and the answer to " Quit ".
    script().idle().key(keys::kEsc).type("Y");
    const Outcome r = run({}, true);
    ASSERT_EQ(r.status, 255) << r.script_ran_out << "\n" << pc::screen_text();
    const std::string log = read_file("DORMEK.LOG");
    // substr throws when its start lies past the end, so a missing or short log has to stop the
    // test here.
    ASSERT_GE(log.size(), 20u);
    // Compares all the rest of the log, so a second entry would fail too.
    EXPECT_EQ(log.substr(18), "  -> Exited Menu To DOS\r\n");
    // First, middle and last row and column of the 80 by 25 screen stand for the whole of it.
    for (int row : {0, 12, 24})
        for (int column : {0, 40, 79}) {
            EXPECT_EQ(pc::screen_char(row, column), ' ');
            EXPECT_EQ(pc::screen_attribute(row, column), 0x07);
        }
    const pc::ShownCursor cursor = pc::shown_cursor();
    EXPECT_EQ(cursor.row, 0);
    EXPECT_EQ(cursor.column, 0);
    EXPECT_TRUE(cursor.visible);
    // The mask keeps the low four bits, which hold the border colour. The other bits of the byte
    // are left out of the check.
    EXPECT_EQ(pc::read_byte(pc::bda::kSegment, pc::bda::kCrtPalette) & 0x0F, 0) << "border colour";
}

}  // namespace

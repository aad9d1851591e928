// The menu loop on the scripted machine: where the list goes and how wide
// it is, the quit question with the master password, Insert and the setup
// menu, Ctrl+Home, sub-menu links with their passwords and the refusal of a
// link to a menu that does not exist, information selections, selections of
// an unknown kind, and whole screens against fixtures. The machine, its
// fixed date and clock and the menus are
// tests/menu/view/fixtures/menu_screen_machine.h's; the list itself (keys,
// bar, mouse) is the menu screen's tests' (tests/menu/view/).
#include "menu/runtime/menu_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "menu/data/menu_file_content.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/menu_store.h"
#include "menu/data/record_settings.h"
#include "menu/screen/video.h"
#include "pc/bios_keys.h"
#include "pc/cp437.h"
#include "pc/screen_view.h"
#include "tests/menu/view/fixtures/menu_screen_machine.h"
#include "tests/support/log_messages.h"

namespace {

using namespace menu_screen_test;

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_fixture(const std::string& name) {
    return read_file((std::filesystem::path(__FILE__).parent_path() / "fixtures" / name).string());
}

// Empty when the screen is the fixture; otherwise the rows that differ, and
// the whole screen as shown is left beside the temporary directories
// (<tmp>/<fixture>.actual) for a look.
std::string differs_from_fixture(const std::string& shown, const std::string& fixture) {
    const std::string expected = read_fixture(fixture);
    if (shown == expected) return "";
    const auto actual = std::filesystem::temp_directory_path() / (fixture + ".actual");
    std::ofstream(actual, std::ios::binary) << shown;
    std::istringstream a(shown), e(expected);
    std::string report, row_a, row_e;
    for (int row = 0, reported = 0; row < pc::kScreenRows; ++row) {
        row_a.clear();
        row_e.clear();
        std::getline(a, row_a);
        std::getline(e, row_e);
        if (row_a == row_e || ++reported > 3) continue;
        report += "row " + std::to_string(row) + ": shown    " + row_a + "\n        expected " + row_e + "\n";
    }
    return report + "(the screen as shown: " + actual.string() + ")";
}

using test_support::log_messages;

// ------------------------------------------------------------ the machine

class MenuLoop : public MenuScreenMachine {
protected:
    // Runs EXECMENU until it returns (true) or its script runs out (false).
    static bool run_menu() {
        try {
            EXECMENU();
            return true;
        } catch (const pc::ScriptExhausted&) {
            return false;
        }
    }
};

// ------------------------------------------------------------ geometry

TEST_F(MenuLoop, ListIsPlacedAndSizedByItsSelectionsAndTitle) {
    struct Case {
        const char* name;
        int count, longest;
        const char* title;
        int top, left, width;
    };
    // left = (80 - longest) / 2, + 2 above 38 characters; a title whose
    // length + 5 is more than the longest description sets the width and
    // centres the list: (80 - width) / 2.
    const Case cases[] = {
        {"15 selections start on row 7", 15, 20, " T ", 7, 30, 20},
        {"14 selections start on row 8", 14, 20, " T ", 8, 30, 20},
        {"39 characters: two columns right", 3, 39, " T ", 8, 22, 39},
        {"38 characters: the display column", 3, 38, " T ", 8, 21, 38},
        {"40 characters, the longest", 3, 40, " T ", 8, 22, 40},
        {"a long title widens and centres", 3, 10, "ABCDEFGHIJKLMNO", 8, 30, 20},
        {"a title just short enough does not", 3, 10, "ABCDE", 8, 35, 10},
    };
    for (const auto& c : cases) {
        boot();
        use_menus({make_menu(0, c.title, items(c.count, c.longest))});
        script().idle();
        EXPECT_FALSE(run_menu());
        const int bottom = c.top + c.count + 1, right = c.left + c.width + 1;
        EXPECT_EQ(pc::screen_char(c.top, c.left), 0xD6) << c.name;
        EXPECT_EQ(pc::screen_char(c.top, right), 0xB7) << c.name;
        EXPECT_EQ(pc::screen_char(bottom, c.left), 0xD3) << c.name;
        EXPECT_EQ(pc::screen_char(bottom, right), 0xBD) << c.name;
        EXPECT_EQ(text_at(c.top + 1, c.left + 1, 4), "Item") << c.name;
        // The bar covers exactly the list's inside on the first selection.
        EXPECT_EQ(pc::screen_attribute(c.top + 1, c.left + 1), kHighlight | 0x08) << c.name;  // its short-cut I
        EXPECT_EQ(pc::screen_attribute(c.top + 1, c.left + c.width), kHighlight) << c.name;
        EXPECT_NE(pc::screen_attribute(c.top + 1, right), kHighlight) << c.name;
        // " F1=HELP " on the bottom line at left + width / 2 - 4.
        EXPECT_EQ(text_at(bottom, c.left + c.width / 2 - 4, 9), " F1=HELP ") << c.name;
    }
}

// ------------------------------------------------------------ the menu loop

TEST_F(MenuLoop, EscAndYesLeavesOnlyWithTheMasterPasswordWhenOneIsSet) {
    struct Case {
        const char* name;
        const char* master;
        Steps steps;
        bool leaves;
        std::vector<std::string> log;
    };
    const std::string failed = "-> SECURITY Password Failed: Exit To DOS";
    const Case cases[] = {
        {"no master password: Y leaves", "", [](auto& s) { s.key(keys::kEsc).type("y"); }, true, {}},
        {"N stays", "", [](auto& s) { s.key(keys::kEsc).type("n"); }, false, {}},
        {"the right password leaves", "SECRET",
         [](auto& s) { s.key(keys::kEsc).type("Y").type("secret").key(keys::kEnter); }, true, {}},
        {"a wrong password stays", "SECRET",
         [](auto& s) { s.key(keys::kEsc).type("Y").type("secre").key(keys::kEnter); }, false, {failed}},
        {"Esc at the password stays", "SECRET",
         [](auto& s) { s.key(keys::kEsc).type("Y").type("secret").key(keys::kEsc); }, false, {failed}},
        {"the right password after a wrong one", "SECRET",
         [](auto& s) {
             s.key(keys::kEsc).type("Y").type("x").key(keys::kEnter);
             s.key(keys::kEsc).type("Y").type("secret").key(keys::kEnter);
         },
         true, {failed}},
    };
    for (const auto& c : cases) {
        boot();
        use_menus({make_menu(0, " M ", {{"Alpha"}})}, 0, [&](MenuFileHeader& h) {
            set_text(h.master_password, c.master);
            extended_log_on(h);
        });
        c.steps(script());
        EXPECT_EQ(run_menu(), c.leaves) << c.name;
        EXPECT_TRUE(script().script_finished()) << c.name;
        EXPECT_EQ(log_messages(), c.log) << c.name;
        std::filesystem::remove("DORMEK.LOG");
    }
}

TEST_F(MenuLoop, AFailedExitPasswordIsNotLoggedWithoutExtendedLogging) {
    use_menus({make_menu(0, " M ", {{"Alpha"}})}, 0, [](MenuFileHeader& h) { set_text(h.master_password, "SECRET"); });
    script().key(keys::kEsc).type("Y").type("no").key(keys::kEnter);
    EXPECT_FALSE(run_menu());
    EXPECT_FALSE(std::filesystem::exists("DORMEK.LOG"));
}

// Insert (or both mouse buttons) logs its line before the master password
// is asked, opens the setup menu, and Esc there comes back to the list.
TEST_F(MenuLoop, InsertOpensTheSetupMenuBehindTheMasterPassword) {
    use_menus({make_menu(0, " M ", {{"Alpha"}})}, 0, [](MenuFileHeader& h) {
        set_text(h.master_password, "SECRET");
        extended_log_on(h);
    });
    script().key(keys::kIns).type("secret").key(keys::kEnter);
    EXPECT_FALSE(run_menu());
    EXPECT_NE(pc::screen_row_text(8).find("┤ Setup Menu ├"), std::string::npos) << pc::screen_text();
    EXPECT_EQ(log_messages(), std::vector<std::string>{"-> Entered System Setup"});

    boot();
    use_menus({make_menu(0, " M ", {{"Alpha"}})});
    script().key(keys::kIns).key(keys::kEsc).idle();
    EXPECT_FALSE(run_menu());
    EXPECT_NE(pc::screen_row_text(8).find("┤ M ├"), std::string::npos) << pc::screen_text();
}

TEST_F(MenuLoop, CtrlHomeOpensTheMainMenuFromASubMenuOnly) {
    const std::vector<MenuRecord> menus = {
        make_menu(0, " MAIN ", {{"Tools", SubMenu, "1"}}),
        make_menu(1, " TOOLS ", {{"- Return To Previous Menu", SubMenu, "0"}, {"Editor"}}),
    };
    // On the main menu: nothing happens, nothing is logged.
    use_menus(menus, 0, extended_log_on);
    script().key(keys::kCtrlHome);
    EXPECT_FALSE(run_menu());
    EXPECT_EQ(current_menu.menu_number, 0);
    EXPECT_TRUE(log_messages().empty());

    // In the sub-menu: the main menu, logged.
    boot();
    use_menus(menus, 1, extended_log_on);
    script().key(keys::kCtrlHome).idle();
    EXPECT_FALSE(run_menu());
    EXPECT_EQ(current_menu.menu_number, 0);
    EXPECT_EQ(log_messages(), std::vector<std::string>{"-> Returned to TOP menu"});
    EXPECT_NE(pc::screen_row_text(8).find("┤ MAIN ├"), std::string::npos) << pc::screen_row_text(8);
}

TEST_F(MenuLoop, SubMenuLinksAndTheReturnEntry) {
    const std::vector<MenuRecord> menus = {
        make_menu(0, " MAIN ", {{"Tools", SubMenu, "1"}, {"Games", SubMenu, "2", "KEY"}}),
        make_menu(1, " TOOLS ", {{"- Return To Previous Menu", SubMenu, "0"}, {"Deeper", SubMenu, "3"}}),
        make_menu(2, " GAMES ", {{"- Return To Previous Menu", SubMenu, "0"}}),
        make_menu(3, " DEEPER ", {{"- Return To Previous Menu", SubMenu, "1"}}),
    };
    struct Case {
        const char* name;
        int from;
        Steps steps;
        int lands_on;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a link opens its menu", 0, [](auto& s) { s.type("t"); }, 1, {"-> Entered Menu: Tools"}},
        {"the return entry opens the parent", 3, [](auto& s) { s.type("-"); }, 1,
         {"-> Entered Menu: - Return To Previous Menu"}},
        {"the right password opens", 0, [](auto& s) { s.type("g").type("key").key(keys::kEnter); }, 2,
         {"-> Entered Menu: Games"}},
        {"a wrong password stays", 0, [](auto& s) { s.type("g").type("kez").key(keys::kEnter); }, 0,
         {"-> Entered Menu: Games", "-> SECURITY Password Failed: Games"}},
        {"two levels down and back", 0, [](auto& s) { s.type("t").type("d").type("-").type("-"); }, 0,
         {"-> Entered Menu: Tools", "-> Entered Menu: Deeper", "-> Entered Menu: - Return To Previous Menu",
          "-> Entered Menu: - Return To Previous Menu"}},
    };
    for (const auto& c : cases) {
        boot();
        use_menus(menus, c.from, extended_log_on);
        c.steps(script());
        script().idle();
        EXPECT_FALSE(run_menu()) << c.name;
        EXPECT_EQ(current_menu.menu_number, c.lands_on) << c.name;
        EXPECT_EQ(log_messages(), c.log) << c.name;
        // The list shown is the menu landed on.
        const std::string title = pc::cp437_to_utf8(current_menu.title);
        EXPECT_NE(pc::screen_text().find("┤" + title + "├"), std::string::npos) << c.name;
        std::filesystem::remove("DORMEK.LOG");
    }
}

// Each script runs from the start of the loop: the first stops with the
// error box open, the second goes on past it.
TEST_F(MenuLoop, ALinkToAMenuThatIsNotInUseIsRefused) {
    for (const char* link : {"2", "7", "-1", "99999999999"}) {
        for (const bool close_box : {false, true}) {
            boot();
            // Three records, two menus in use: record 2 is a spare.
            use_menus({make_menu(0, " MAIN ", {{"Nowhere", SubMenu, link}, {"Other"}}), make_menu(1, " ONE ", {}),
                       make_menu(2, " SPARE ", {})});
            menu_header.menu_count = 2;
            script().key(keys::kEnter);
            if (close_box) script().key(keys::kEnter).idle();
            EXPECT_FALSE(run_menu()) << link;
            const std::string screen = pc::screen_text();
            EXPECT_EQ(screen.find("┤ Error ├") != std::string::npos, !close_box) << link;
            EXPECT_EQ(screen.find("Menu not found!") != std::string::npos, !close_box) << link;
            EXPECT_EQ(current_menu.menu_number, 0) << link;
            if (close_box) {
                EXPECT_NE(pc::screen_row_text(8).find("┤ MAIN ├"), std::string::npos) << link;
            }
        }
    }
}

TEST_F(MenuLoop, ALinkWithoutDigitsOpensTheMainMenu) {
    use_menus({make_menu(0, " MAIN ", {{"Alpha"}}), make_menu(1, " ONE ", {{"Home", SubMenu, "abc"}})}, 1);
    script().key(keys::kEnter).idle();
    EXPECT_FALSE(run_menu());
    EXPECT_EQ(current_menu.menu_number, 0);
}

TEST_F(MenuLoop, AnEmptyMenuShowsAnEmptyListAndEnterDoesNothing) {
    use_menus({make_menu(0, " MAIN MENU ", {})});
    script().key(keys::kEnter).key(keys::kDown).key(keys::kUp).key(keys::kEnter);
    EXPECT_FALSE(run_menu());
    EXPECT_TRUE(script().script_finished());
    // Width 16 (the title's 11 + 5), at column 32, rows 8 and 9: the frame
    // only, and no bar painted over its bottom line.
    EXPECT_EQ(pc::screen_char(8, 32), 0xD6);
    EXPECT_EQ(pc::screen_char(9, 32), 0xD3);
    EXPECT_EQ(pc::screen_char(9, 49), 0xBD);
    for (int col = 33; col < 36; ++col) EXPECT_EQ(pc::screen_attribute(9, col), kFrame) << col;
}

TEST_F(MenuLoop, InformationSelectionShowsTheStatusScreenAfterItsPassword) {
    struct Case {
        const char* name;
        const char* password;
        Steps steps;
        bool shown;
    };
    const Case cases[] = {
        {"no password", "", [](auto& s) { s.key(keys::kEnter); }, true},
        {"the right password", "PW", [](auto& s) { s.key(keys::kEnter).type("pw").key(keys::kEnter); }, true},
        {"a wrong password", "PW", [](auto& s) { s.key(keys::kEnter).type("px").key(keys::kEnter).idle(); }, false},
    };
    for (const auto& c : cases) {
        boot();
        use_menus({make_menu(0, " MAIN ", {{"* SYSTEM INFORMATION *", Information, "", c.password}})}, 0,
                  extended_log_on);
        c.steps(script());
        EXPECT_FALSE(run_menu()) << c.name;
        EXPECT_EQ(pc::screen_text().find("System Status") != std::string::npos, c.shown) << c.name;
        // Nothing is logged for an information selection, even a failed password.
        EXPECT_TRUE(log_messages().empty()) << c.name;
    }
}

TEST_F(MenuLoop, ASelectionOfAnUnknownKindIsAnError) {
    struct Case {
        const char* name;
        std::int16_t kind;
        bool pause;
        int keys;  // Enters typed: the first chooses, the next close what opened
        const char* shown;
        const char* not_shown;
    };
    const char* error = "An error has occured in EXECMENU()";
    const char* pause_text = "Press any key to return to menu. . .";
    const Case cases[] = {
        {"Locked: the error box", Locked, false, 1, error, pause_text},
        {"an unknown kind: the error box", 0, false, 1, error, pause_text},
        {"closed, without a pause: the list again", Locked, false, 2, "┤ MAIN ├", error},
        {"closed, with a pause: the pause box", Locked, true, 2, pause_text, error},
        {"after the pause: the list again", Locked, true, 3, "┤ MAIN ├", pause_text},
    };
    for (const auto& c : cases) {
        boot();
        use_menus({make_menu(0, " MAIN ", {{"Locked one", c.kind, "", "", c.pause}})});
        for (int i = 0; i < c.keys; ++i) script().key(keys::kEnter);
        script().idle();
        EXPECT_FALSE(run_menu()) << c.name;
        const std::string screen = pc::screen_text();
        EXPECT_NE(screen.find(c.shown), std::string::npos) << c.name << "\n" << screen;
        EXPECT_EQ(screen.find(c.not_shown), std::string::npos) << c.name << "\n" << screen;
    }
}

// ------------------------------------------------------------ whole screens

// Attributes of a screen as one letter per cell, by what they are on the
// default main menu; '?' for anything else.
std::string attribute_map() {
    struct Legend {
        std::uint8_t attribute;
        char letter;
    };
    constexpr Legend kLegend[] = {
        {0x19, 'b'},  // background
        {0x1E, 'T'},  // title colour: titles, banner text, date, clock, short-cut letters
        {0x17, 't'},  // text colour
        {0x71, 'H'},  // highlight bar
        {0x79, 'h'},  // the bar's short-cut letter: highlight made bright
        {0x14, 'F'},  // frame colour
        {0x01, 's'},  // shadow over the background (its foreground kept, on black)
        {0x06, 'S'},  // shadow over the text or title colour (likewise)
        {0x04, 'f'},  // shadow over a frame
    };
    std::string map;
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            char letter = '?';
            for (const Legend& l : kLegend)
                if (l.attribute == pc::screen_attribute(r, c)) letter = l.letter;
            map += letter;
        }
        map += '\n';
    }
    return map;
}

TEST_F(MenuLoop, FreshMainMenuScreen) {
    build_default_menu_file(get_video_mode());
    load_working_settings();
    script().idle();
    EXPECT_FALSE(run_menu());
    EXPECT_EQ(differs_from_fixture(pc::screen_text(), "fresh_main_menu.txt"), "");
    EXPECT_EQ(differs_from_fixture(attribute_map(), "fresh_main_menu_colours.txt"), "");
}

TEST_F(MenuLoop, DateAndTimeOnTheBannerScreen) {
    build_default_menu_file(get_video_mode());
    menu_header.time_on_banner = 0xFF;
    menu_header.clock_mode = -1;
    load_working_settings();
    script().idle();
    EXPECT_FALSE(run_menu());
    EXPECT_EQ(differs_from_fixture(pc::screen_text(), "banner_time_main_menu.txt"), "");
}

TEST_F(MenuLoop, WithoutAClockThereIsNoDateEither) {
    build_default_menu_file(get_video_mode());
    menu_header.clock_mode = 1;
    load_working_settings();
    script().idle();
    EXPECT_FALSE(run_menu());
    const std::string screen = pc::screen_text();
    EXPECT_EQ(screen.find("1991"), std::string::npos);
    EXPECT_EQ(screen.find("10:30"), std::string::npos);
    // The bottom rows are background only.
    std::string background;
    for (int c = 0; c < 80; ++c) background += "┼";  // background character C5h
    for (int r = 19; r < 25; ++r) EXPECT_EQ(pc::screen_row_text(r), background) << r;
}

}  // namespace

// ------------------------------------------------ changes made elsewhere

namespace {

// What another terminal's commit, or dormek import, makes of the file: a
// new file in the old one's place.
void replace_file_elsewhere(const std::vector<MenuRecord>& menus) {
    MenuFileHeader header = default_menu_header();
    header.record_count = static_cast<std::uint8_t>(menus.size());
    header.menu_count = static_cast<std::int16_t>(menus.size());
    header.blank_minutes = 0;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const MenuRecord& m : menus) bytes.append(reinterpret_cast<const char*>(&m), sizeof m);
    ReplacementSteps steps;
    ASSERT_TRUE(replace_menu_file("DORMEK.DAT", bytes, steps).ok());
}

}  // namespace

// The idle menu looks at the file once a second and shows what changed
// within two seconds: the menu as it is now, or the main menu when the one
// shown is gone.
TEST_F(MenuLoop, AnIdleMenuShowsAChangeMadeElsewhereWithinTwoSeconds) {
    const MenuRecord main_menu = make_menu(0, " MAIN ", {{"Tools", SubMenu, "1"}});
    const MenuRecord tools = make_menu(1, " TOOLS ", {{"- Return To Previous Menu", SubMenu, "0"}, {"Editor"}});
    struct Case {
        const char* what;
        std::vector<MenuRecord> after;
        const char* title;  // the list's frame then
    } cases[] = {
        {"the menu renamed", {main_menu, make_menu(1, " RENAMED ", {{"- Return To Previous Menu", SubMenu, "0"}})},
         "┤ RENAMED ├"},
        {"the menu gone", {make_menu(0, " ONLY MAIN ", {{"Editor"}})}, "┤ ONLY MAIN ├"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_menus({main_menu, tools}, 1);
        replace_file_elsewhere(c.after);
        script().wait_ticks(37);  // two seconds of the BIOS clock
        EXPECT_FALSE(run_menu());
        EXPECT_NE(pc::screen_row_text(8).find(c.title), std::string::npos) << pc::screen_text();
    }
}

// A key meant for what the screen showed does not act on a menu that
// changed meanwhile: the first look finds the change, the key is dropped
// and the menu is shown as it is now. Enter on the bar's first selection
// would otherwise run whatever took its place.
TEST_F(MenuLoop, AKeyOnAStaleScreenIsDroppedAndTheMenuShownAnew) {
    use_menus({make_menu(0, " MAIN ", {{"Editor"}, {"Games"}})}, 0,
              [](MenuFileHeader& h) { h.log_enabled = 0xFF; });
    replace_file_elsewhere({make_menu(0, " MAIN ", {{"Format the disk"}, {"Games"}})});
    script().key(keys::kEnter).idle();
    try {
        EXPECT_FALSE(run_menu());
    } catch (const pc::ProgramExit&) {
        ADD_FAILURE() << "a selection ran from a stale screen";
    }
    EXPECT_TRUE(log_messages().empty());
    EXPECT_NE(pc::screen_row_text(9).find("Format the disk"), std::string::npos) << pc::screen_text();
}

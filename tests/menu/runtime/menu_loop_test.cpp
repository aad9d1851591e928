// The menu screen and selection loop on the scripted machine: where the list
// goes and how wide it is, short-cut letters and the code-only key rule, the
// bar and the mouse, Ctrl+Home, sub-menu links with their passwords and the
// refusal of a link to a menu that does not exist, information selections,
// the quit question, and the whole fresh main menu screen against a fixture.
//
// Each test runs in a temporary directory of its own with a DORMEK.DAT built
// here; the DOS date is 5 January 1991 and the virtual clock 10:30:00, so the
// banner's date and the running clock are fixed. A loop whose script runs
// out stops inside its key wait (ScriptExhausted), so the screen can be read
// as the user would see it then. Positions are (row, column) on the 80 x 25
// screen. The colours are the default main menu's: title 0x1E, text 0x17,
// highlight 0x71, frame 0x14, background 0x19.
#include "menu/runtime/program_state.h"
#include "menu/runtime/menu_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/launch/screen_blanker.h"
#include "menu/runtime/activity_log.h"
#include "menu/runtime/handoff.h"
#include "menu/runtime/startup.h"
#include "menu/runtime/working_settings.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "pc/bios_keys.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "pc/screen_view.h"
#include "pc/services.h"
#include "tests/support/log_messages.h"
#include "tests/support/temp_directory.h"

namespace {

namespace keys = pc::keys;
using Steps = std::function<void(pc::ScriptedBackend&)>;

constexpr std::uint8_t kTitle = 0x1E, kText = 0x17, kHighlight = 0x71, kFrame = 0x14;

// ------------------------------------------------------------ menu data

struct Sel {
    Sel(std::string d, std::int16_t k = Direct, std::string l = "", std::string p = "", bool pa = false)
        : description(std::move(d)), kind(k), link(std::move(l)), password(std::move(p)), pause(pa) {}
    std::string description;
    std::int16_t kind;
    std::string link;  // file_name: a SubMenu's target number
    std::string password;
    bool pause;
};

template <std::size_t N>
void set_text(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A menu in the default main menu's colours.
MenuRecord make_menu(int number, const std::string& title, const std::vector<Sel>& selections) {
    MenuRecord m = default_main_menu(false);
    set_text(m.title, title);
    m.menu_number = static_cast<std::int16_t>(number);
    m.selection_count = static_cast<std::int16_t>(selections.size());
    for (std::size_t i = 0; i < selections.size() && i < kMaxSelections; ++i) {
        set_text(m.description[i], selections[i].description);
        set_text(m.file_name[i], selections[i].link);
        set_text(m.password[i], selections[i].password);
        m.kind[i] = selections[i].kind;
        m.prompt_command_line[i] = 0;
        m.pause_on_return[i] = selections[i].pause ? 0xFF : 0;
    }
    return m;
}

// n selections "Item 1", "Item 2", ...; the first one padded with dots to
// `longest` characters.
std::vector<Sel> items(int n, int longest) {
    std::vector<Sel> s;
    for (int i = 0; i < n; ++i) s.push_back({"Item " + std::to_string(i + 1)});
    if (n > 0) s[0].description.resize(static_cast<std::size_t>(longest), '.');
    return s;
}

// Characters of a row from a column on, as UTF-8.
std::string text_at(int row, int column, int count) {
    return pc::cp437_to_utf8(
        pc::screen_row_bytes(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(count)));
}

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

class MenuLoop : public testing::Test {
protected:
    void SetUp() override {
        work_.emplace("menu_loop_test");
        ASSERT_FALSE(work_->path.empty());
        dir_ = work_->path;
        boot();
    }
    void TearDown() override {
        reset_menu_program();
        pc::shutdown();
        work_.reset();
    }

    static void boot(const pc::MachineProfile& profile = pc::MachineProfile{}) {
        pc::boot_scripted(profile);
        reset_menu_program();
        init_video();
        ASSERT_TRUE(pc::set_dos_date(1991, 1, 5));
        script().set_time(10, 30, 0);
        screen_save_buffer = new std::uint8_t[kScreenSaveBytes]();
    }
    static pc::ScriptedBackend& script() { return pc::scripted(); }

    // Writes DORMEK.DAT with these menus, and makes menu `current` the one in
    // memory with the header and the working settings loaded, as start-up
    // leaves them.
    static void use_menus(const std::vector<MenuRecord>& menus, int current = 0,
                          const std::function<void(MenuFileHeader&)>& change = {}) {
        MenuFileHeader header = default_menu_header();
        header.record_count = static_cast<std::uint8_t>(menus.size());
        header.menu_count = static_cast<std::int16_t>(menus.size());
        header.blank_minutes = 0;
        if (change) change(header);
        std::ofstream out("DORMEK.DAT", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        for (const MenuRecord& m : menus) out.write(reinterpret_cast<const char*>(&m), sizeof m);
        out.close();
        menu_header = header;
        current_menu = menus[static_cast<std::size_t>(current)];
        load_working_settings();
    }
    static void extended_log_on(MenuFileHeader& h) { h.extended_log = 0xFFFF; }

    // Runs EXECMENU until it returns (true) or its script runs out (false).
    static bool run_menu() {
        try {
            EXECMENU();
            return true;
        } catch (const pc::ScriptExhausted&) {
            return false;
        }
    }

    // pick_selection on the current menu as the menu loop places it; -1000
    // when the script ran out first.
    static int pick() {
        const int count = current_menu.selection_count;
        try {
            return pick_selection(8, (80 - longest_description(count)) / 2, count, current_menu.title, current_menu,
                                  screen_save_buffer, 0, kTitle, kText, kHighlight, kFrame);
        } catch (const pc::ScriptExhausted&) {
            return -1000;
        }
    }

    std::optional<test_support::ScopedWorkingDirectory> work_;
    std::filesystem::path dir_;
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

TEST_F(MenuLoop, LongestDescriptionAndShortcutLetters) {
    use_menus({make_menu(0, " M ", {{"ab"}, {"abcde"}, {"abc"}})});
    EXPECT_EQ(longest_description(0), 0);
    EXPECT_EQ(longest_description(-3), 0);
    EXPECT_EQ(longest_description(1), 2);
    EXPECT_EQ(longest_description(3), 5);

    struct Case {
        const char* description;
        char letter;
        int position;
    };
    const Case cases[] = {
        {"- Return To Previous Menu", '-', 0},
        {"* SYSTEM INFORMATION *", 'S', 2},
        {"word Processor", 'P', 5},
        {"run 2 programs", '2', 4},
        {"add + more", '+', 4},
        {"lower case only", 'l', 0},
        {"; notes", ';', 0},
        {"", '\0', 0},
    };
    for (const auto& c : cases) {
        const Shortcut s = shortcut_letter(c.description);
        EXPECT_EQ(s.letter, c.letter) << c.description;
        EXPECT_EQ(s.position, c.position) << c.description;
    }
}

// ------------------------------------------------------------ keys

TEST_F(MenuLoop, KeysAreTakenByTheirCodeUnlessAShortcutClaimsThem) {
    struct Case {
        const char* name;
        std::vector<std::string> descriptions;
        int menu_number;
        Steps steps;
        int result;
    };
    const std::vector<std::string> abg = {"Alpha", "Beta", "Gamma"};
    const std::vector<std::string> claimed = {"Alpha", "Print", "Help", "Run", "; notes", "west"};
    const Case cases[] = {
        {"Enter chooses the first", abg, 0, [](auto& s) { s.key(keys::kEnter); }, 1},
        {"a short-cut, either case", abg, 0, [](auto& s) { s.type("g"); }, 3},
        {"Down", abg, 0, [](auto& s) { s.key(keys::kDown).key(keys::kEnter); }, 2},
        {"Space is Down", abg, 0, [](auto& s) { s.key(keys::kSpace).key(keys::kEnter); }, 2},
        {"Down from the last to the first", abg, 0,
         [](auto& s) { s.key(keys::kDown).key(keys::kDown).key(keys::kDown).key(keys::kEnter); }, 1},
        {"Up from the first to the last", abg, 0, [](auto& s) { s.key(keys::kUp).key(keys::kEnter); }, 3},
        {"Esc", abg, 0, [](auto& s) { s.key(keys::kEsc); }, kPickEscape},
        {"Insert", abg, 0, [](auto& s) { s.key(keys::kIns); }, kPickInsert},
        {"an unclaimed letter does nothing", abg, 0, [](auto& s) { s.type("x").key(keys::kEnter); }, 1},
        {"P is Down", abg, 0, [](auto& s) { s.type("P").key(keys::kEnter); }, 2},
        {"H is Up", abg, 0, [](auto& s) { s.type("H").key(keys::kEnter); }, 3},
        {"R is Insert", abg, 0, [](auto& s) { s.type("R"); }, kPickInsert},
        {"w is Ctrl+Home in a sub-menu", abg, 1, [](auto& s) { s.type("w"); }, kPickCtrlHome},
        // Only the extended key is ignored on the main menu; the character
        // that shares its code is not.
        {"w is Ctrl+Home on the main menu too", abg, 0, [](auto& s) { s.type("w"); }, kPickCtrlHome},
        {"Ctrl+Home in a sub-menu", abg, 1, [](auto& s) { s.key(keys::kCtrlHome); }, kPickCtrlHome},
        {"Ctrl+Home on the main menu is ignored", abg, 0,
         [](auto& s) { s.key(keys::kCtrlHome).key(keys::kEnter); }, 1},
        {"P claimed", claimed, 0, [](auto& s) { s.type("p"); }, 2},
        {"H claimed", claimed, 0, [](auto& s) { s.type("H"); }, 3},
        {"R claimed", claimed, 0, [](auto& s) { s.type("R"); }, 4},
        {"; claimed", claimed, 0, [](auto& s) { s.type(";"); }, 5},
        {"w claimed", claimed, 1, [](auto& s) { s.type("W"); }, 6},
        {"duplicates: the first", {"Alpha", "Another", "Beta"}, 0, [](auto& s) { s.type("A"); }, 1},
        {"duplicates: the first, wherever the bar is", {"Beta", "Alpha", "Another"}, 0,
         [](auto& s) { s.key(keys::kUp).type("a"); }, 2},
    };
    for (const auto& c : cases) {
        boot();
        std::vector<Sel> sels;
        for (const auto& d : c.descriptions) sels.push_back({d});
        use_menus({make_menu(0, " M ", sels), make_menu(1, " S ", sels)}, c.menu_number);
        c.steps(script());
        EXPECT_EQ(pick(), c.result) << c.name;
        EXPECT_TRUE(script().script_finished()) << c.name;
        EXPECT_EQ(help_context, 0) << c.name;
    }
}

TEST_F(MenuLoop, F1AndTheSemicolonShowTheMenuHelp) {
    for (const pc::BiosKey key : {keys::kF1, pc::key_for_character(';')}) {
        boot();
        use_menus({make_menu(0, " M ", {{"Alpha"}, {"Beta"}})});
        script().key(key);
        EXPECT_EQ(pick(), -1000);
        EXPECT_NE(pc::screen_text().find("┤ Menu Help ├"), std::string::npos) << pc::screen_text();
        // The help closes on a key, and the list goes on where it was.
        boot();
        use_menus({make_menu(0, " M ", {{"Alpha"}, {"Beta"}})});
        script().key(key).type("x").key(keys::kDown).key(keys::kEnter);
        EXPECT_EQ(pick(), 2);
    }
}

TEST_F(MenuLoop, BarMoveRepaintsBothRowsAndTheirShortcutLetters) {
    use_menus({make_menu(0, " M ", {{"alpha One"}, {"Beta"}, {"Gamma", SubMenu, "1"}})});
    const int left = (80 - 9) / 2, top = 8;
    script().key(keys::kDown);
    EXPECT_EQ(pick(), -1000);
    // A sub-menu's row is marked with a triangle over the frame, in the title colour.
    EXPECT_EQ(pc::screen_char(top + 3, left), 0x10);
    EXPECT_EQ(pc::screen_attribute(top + 3, left), kTitle);
    EXPECT_EQ(pc::screen_char(top + 1, left), 0xBA);
    // Row of "alpha One": text colour, its short-cut O (position 6) in the title colour.
    for (int col = left + 1; col <= left + 9; ++col)
        EXPECT_EQ(pc::screen_attribute(top + 1, col), col == left + 7 ? kTitle : kText) << col;
    // Row of "Beta" under the bar, its B bright.
    for (int col = left + 1; col <= left + 9; ++col)
        EXPECT_EQ(pc::screen_attribute(top + 2, col), col == left + 1 ? (kHighlight | 0x08) : kHighlight) << col;
    EXPECT_EQ(text_at(top + 1, left + 1, 9), "alpha One");
}

// Every cell, character and attribute, but the clock's inside (row 21,
// columns 65-76), which the list draws as soon as it is shown.
std::vector<std::uint16_t> cells_but_the_clock() {
    std::vector<std::uint16_t> cells;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const bool clock = r == 21 && c >= 65 && c <= 76;
            cells.push_back(clock ? 0 : static_cast<std::uint16_t>(pc::screen_char(r, c) << 8 | pc::screen_attribute(r, c)));
        }
    return cells;
}

// "" when equal, else where the first difference is.
std::string first_difference(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return "(" + std::to_string(i / 80) + ", " + std::to_string(i % 80) + ")";
    return a.size() == b.size() ? "" : "sizes differ";
}

TEST_F(MenuLoop, TheListGivesBackWhatItCovered) {
    use_menus({make_menu(0, " M ", {{"Alpha"}, {"Beta"}})});
    draw_menu_screen();
    const auto before = cells_but_the_clock();
    script().key(keys::kEnter);
    ASSERT_EQ(pick(), 1);
    EXPECT_EQ(first_difference(before, cells_but_the_clock()), "");
}

TEST_F(MenuLoop, AKeyTypedWhileTheListIsDrawnIsLost) {
    use_menus({make_menu(0, " M ", {{"Alpha"}, {"Beta"}})});
    script().type_ahead("b");
    while (!key_waiting()) {
    }
    script().key(keys::kEnter);
    EXPECT_EQ(pick(), 1);
}

TEST_F(MenuLoop, MouseMovesTheBarWithTheSensitivityAndTheLeftButtonChooses) {
    struct Case {
        const char* name;
        int sensitivity;
        int moves;
        Steps then;
        int result;
    };
    // With sensitivity s, every (s + 2)-th poll that sees motion is one step.
    const Case cases[] = {
        {"two moves at sensitivity 0", 0, 2, [](auto& s) { s.mouse_click(0); }, 2},
        {"four moves at sensitivity 3 are not yet a step", 3, 4, [](auto& s) { s.mouse_click(0); }, 1},
        {"five moves at sensitivity 3", 3, 5, [](auto& s) { s.mouse_click(0); }, 2},
        {"upward motion", 0, -2, [](auto& s) { s.mouse_click(0); }, 3},
        {"the right button does nothing here", 0, 0, [](auto& s) { s.mouse_click(1).key(keys::kEnter); }, 1},
        {"both buttons are Insert", 0, 0, [](auto& s) { s.mouse_buttons(true, true); }, kPickInsert},
    };
    for (const auto& c : cases) {
        boot();
        use_menus({make_menu(0, " M ", {{"Alpha"}, {"Beta"}, {"Gamma"}})});
        mouse.mouse_enabled = detect_mouse();
        mouse.mouse_sensitivity = static_cast<std::int16_t>(c.sensitivity);
        for (int i = 0; i < std::abs(c.moves); ++i) script().mouse_move(0, c.moves > 0 ? 1 : -1);
        c.then(script());
        EXPECT_EQ(pick(), c.result) << c.name;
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
    build_default_menu_file();
    load_working_settings();
    script().idle();
    EXPECT_FALSE(run_menu());
    EXPECT_EQ(differs_from_fixture(pc::screen_text(), "fresh_main_menu.txt"), "");
    EXPECT_EQ(differs_from_fixture(attribute_map(), "fresh_main_menu_colours.txt"), "");
}

TEST_F(MenuLoop, DateAndTimeOnTheBannerScreen) {
    build_default_menu_file();
    menu_header.time_on_banner = 0xFF;
    menu_header.clock_mode = -1;
    load_working_settings();
    script().idle();
    EXPECT_FALSE(run_menu());
    EXPECT_EQ(differs_from_fixture(pc::screen_text(), "banner_time_main_menu.txt"), "");
}

TEST_F(MenuLoop, WithoutAClockThereIsNoDateEither) {
    build_default_menu_file();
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

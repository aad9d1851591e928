// The menu screen on the scripted machine: the longest description and the
// short-cut letters, the keys of the selection list and the code-only key
// rule, F1's help, the bar and its repaint, the mouse, and the list giving
// back what it covered. The machine, its fixed date and clock and the menus
// are fixtures/menu_screen_machine.h's; where the menu loop places the list,
// and the whole screens, are the menu loop's tests (tests/menu/runtime/).
#include "menu/view/menu_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "menu/screen/keyboard.h"
#include "menu/state/working_settings.h"
#include "pc/bios_keys.h"
#include "pc/screen_view.h"
#include "tests/menu/view/fixtures/menu_screen_machine.h"
#include "tests/support/screen_snapshot.h"

namespace {

using namespace menu_screen_test;

class MenuScreen : public MenuScreenMachine {};

// ------------------------------------------------------------ geometry

TEST_F(MenuScreen, LongestDescriptionAndShortcutLetters) {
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

TEST_F(MenuScreen, KeysAreTakenByTheirCodeUnlessAShortcutClaimsThem) {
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

TEST_F(MenuScreen, F1AndTheSemicolonShowTheMenuHelp) {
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

TEST_F(MenuScreen, BarMoveRepaintsBothRowsAndTheirShortcutLetters) {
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
    const std::vector<std::uint8_t> shown = test_support::snapshot_screen().cells;
    std::vector<std::uint16_t> cells;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const bool clock = r == 21 && c >= 65 && c <= 76;
            const std::size_t at = static_cast<std::size_t>((r * 80 + c) * 2);
            cells.push_back(clock ? 0 : static_cast<std::uint16_t>(shown[at] << 8 | shown[at + 1]));
        }
    return cells;
}

// "" when equal, else where the first difference is.
std::string first_difference(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return "(" + std::to_string(i / 80) + ", " + std::to_string(i % 80) + ")";
    return a.size() == b.size() ? "" : "sizes differ";
}

TEST_F(MenuScreen, TheListGivesBackWhatItCovered) {
    use_menus({make_menu(0, " M ", {{"Alpha"}, {"Beta"}})});
    draw_menu_screen();
    const auto before = cells_but_the_clock();
    script().key(keys::kEnter);
    ASSERT_EQ(pick(), 1);
    EXPECT_EQ(first_difference(before, cells_but_the_clock()), "");
}

TEST_F(MenuScreen, AKeyTypedWhileTheListIsDrawnIsLost) {
    use_menus({make_menu(0, " M ", {{"Alpha"}, {"Beta"}})});
    script().type_ahead("b");
    while (!key_waiting()) {
    }
    script().key(keys::kEnter);
    EXPECT_EQ(pick(), 1);
}

TEST_F(MenuScreen, MouseMovesTheBarWithTheSensitivityAndTheLeftButtonChooses) {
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
        settings.mouse_sensitivity = static_cast<std::int16_t>(c.sensitivity);
        for (int i = 0; i < std::abs(c.moves); ++i) script().mouse_move(0, c.moves > 0 ? 1 : -1);
        c.then(script());
        EXPECT_EQ(pick(), c.result) << c.name;
    }
}

}  // namespace

// Two terminals on one DORMEK.DAT: two `dkv` sessions, each in a
// pseudo-terminal of its own behind libvterm (dkv_system.h), started in one
// directory, with `dormek` beside them. What only whole programs show:
// a change made from a screen that another session made stale is refused
// and told, and the menu shown afterwards is the file's; a change that
// does not touch what the other changed goes in beside it; a session whose
// menu moved under it writes nothing over another menu; and an idle menu
// shows what `dormek import` wrote.
//
// "Stale" is made certain, not raced: the session that must be stale has
// its form (or the setup list) open before the other one commits, since
// only the idle menu looks at the file. The idle case is a row of its own,
// where the other session waits until its screen shows the change first.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

constexpr const char* kChangedElsewhere = "The menu was changed elsewhere; nothing was saved.";
constexpr Selection kStart[] = {{"Start Here", Direct, "C:\\usr\\bin", "true", "", false}};

fs::path built(const char* program) { return fs::path(DKV_PATH).parent_path() / program; }

// One more dkv in the same menu directory, with a runtime directory of its
// own, so that each session's mapping file is its own business.
LaunchOptions session(const System& s, const std::string& name) {
    LaunchOptions o = s.dkv();
    const fs::path run = s.dir.path / ("run-" + name);
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    for (auto& [key, value] : o.environment)
        if (key == "XDG_RUNTIME_DIR") value = run.string();
    return o;
}

// The file as the programs left it: the header and every whole record.
struct FileImage {
    MenuFileHeader header{};
    std::vector<MenuRecord> records;
};

FileImage read_image(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FileImage image;
    if (bytes.size() < sizeof(MenuFileHeader)) return image;
    std::memcpy(&image.header, bytes.data(), sizeof image.header);
    for (std::size_t at = sizeof(MenuFileHeader); at + sizeof(MenuRecord) <= bytes.size(); at += sizeof(MenuRecord)) {
        MenuRecord r{};
        std::memcpy(&r, bytes.data() + at, sizeof r);
        image.records.push_back(r);
    }
    return image;
}

std::vector<std::string> descriptions(const MenuRecord& r) {
    std::vector<std::string> out;
    for (int i = 0; i < r.selection_count && i < kMaxSelections; ++i) out.emplace_back(r.description[i]);
    return out;
}

// `dormek ARGS...` in the menu directory, as a user types it; success is
// exit status 0, and the failure message carries what it said.
::testing::AssertionResult dormek(const System& s, std::vector<std::string> args) {
    LaunchOptions o;
    o.argv = {built("dormek").string()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.working_directory = s.menu_dir.string();
    PtyTerminal t(o);
    const auto e = t.wait_exit(kWait);
    if (!e) return ::testing::AssertionFailure() << "dormek did not end:\n" << t.screen_text();
    if (!e->exited || e->status != 0)
        return ::testing::AssertionFailure() << "dormek ended with status " << e->status << " (signal " << e->signal
                                             << "):\n" << t.screen_text();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult import_text(const System& s, const std::string& toml) {
    const fs::path text = s.dir.path / "menus.toml";
    std::ofstream(text) << toml;
    return dormek(s, {"import", text.string()});
}

::testing::AssertionResult list_titled(PtyTerminal& t, const std::string& title) {
    if (!t.wait_until([&] { return t.alternate_screen() && screen_has(t, "┤" + title + "├"); }, kWait))
        return ::testing::AssertionFailure() << "no list titled " << title << ":\n" << t.screen_text();
    settle(t);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult setup_list_shown(PtyTerminal& t) { return list_titled(t, " Setup Menu "); }

void open_setup(PtyTerminal& t) {
    t.send_key(VTERM_KEY_INS);
    ASSERT_TRUE(setup_list_shown(t));
}

// "Add a menu selection" from the setup list, up to a filled form that
// waits for its save key.
void fill_add_form(PtyTerminal& t, const std::string& description) {
    t.send_text("a");
    ASSERT_TRUE(shows(t, "MENU ADD/EDIT"));
    settle(t);
    t.send_text(description);
    t.send_key(VTERM_KEY_ENTER);
    t.send_text("true");
    settle(t);
}

// Ctrl-Enter (Ctrl-J) saves the form; the sort question comes before the
// write and is answered No.
void save_form(PtyTerminal& t) {
    t.send_char(0x0A);
    ASSERT_TRUE(shows(t, "Sort Menu (Y/N)?"));
    settle(t);
    t.send_text("N");
}

// "New sub-menu, Create" from the current menu, back to the setup list.
void create_sub_menu(PtyTerminal& t, const std::string& description, const std::string& title) {
    t.send_text("n");
    // Without a free record the file grows by one first, and says so.
    ASSERT_TRUE(t.wait_until(
        [&] { return screen_has(t, "Menu description?") || screen_has(t, "Increasing Menu Count by ONE!"); }, kWait));
    settle(t);
    if (screen_has(t, "Increasing Menu Count by ONE!")) {
        t.send_key(VTERM_KEY_ENTER);
        ASSERT_TRUE(shows(t, "Menu description?"));
        settle(t);
    }
    t.send_text(description);
    t.send_key(VTERM_KEY_ENTER);
    t.send_text(title);
    ASSERT_NO_FATAL_FAILURE(save_form(t));
    ASSERT_TRUE(setup_list_shown(t));
}

// The error box of a refused change, then any key closes it.
::testing::AssertionResult told_changed_elsewhere(PtyTerminal& t) {
    if (!t.wait_until([&] { return screen_has(t, "┤ Error ├") && screen_has(t, kChangedElsewhere); }, kWait))
        return ::testing::AssertionFailure() << "no \"changed elsewhere\" box:\n" << t.screen_text();
    settle(t);
    t.send_key(VTERM_KEY_ENTER);
    return ::testing::AssertionSuccess();
}

// Esc, Y: the session ends with the menu's normal status.
::testing::AssertionResult leave(PtyTerminal& t) {
    t.send_key(VTERM_KEY_ESCAPE);
    if (!t.wait_until([&] { return screen_has(t, "Return to DOS (Y/N)?"); }, kWait))
        return ::testing::AssertionFailure() << "no quit question:\n" << t.screen_text();
    t.send_text("Y");
    const auto e = t.wait_exit(kWait);
    if (!e) return ::testing::AssertionFailure() << "the session did not end:\n" << t.screen_text();
    if (!e->exited || e->status != 255) return ::testing::AssertionFailure() << "exit status " << e->status;
    return ::testing::AssertionSuccess();
}

// ------------------------------------------------------------ two additions

struct TwoAdditions {
    const char* name;
    // B opens its add form before A saves: what B saves is made from the
    // menu as it was. Otherwise B idles on the menu until it shows A's
    // addition, and adds to that.
    bool b_form_open_before_a_saves;
};

class TwoAdditionsToOneMenu : public ::testing::TestWithParam<TwoAdditions> {};

TEST_P(TwoAdditionsToOneMenu, TheSecondGoesInOnlyWhenMadeFromTheMenuAsItIs) {
    const TwoAdditions& row = GetParam();
    System s(kStart);
    PtyTerminal a(session(s, "a"));
    PtyTerminal b(session(s, "b"));
    ASSERT_TRUE(menu_shown(a));
    ASSERT_TRUE(menu_shown(b));

    if (row.b_form_open_before_a_saves) {
        ASSERT_NO_FATAL_FAILURE(open_setup(b));
        ASSERT_NO_FATAL_FAILURE(fill_add_form(b, "Bravo from B"));
    }

    ASSERT_NO_FATAL_FAILURE(open_setup(a));
    ASSERT_NO_FATAL_FAILURE(fill_add_form(a, "Alpha from A"));
    ASSERT_NO_FATAL_FAILURE(save_form(a));
    ASSERT_TRUE(setup_list_shown(a));
    EXPECT_EQ(descriptions(read_image(s.menu_dir / "DORMEK.DAT").records.at(0)),
              (std::vector<std::string>{"Start Here", "Alpha from A"}));

    if (row.b_form_open_before_a_saves) {
        ASSERT_NO_FATAL_FAILURE(save_form(b));
        ASSERT_TRUE(told_changed_elsewhere(b));
    } else {
        // The idle menu has read A's change and shows it.
        ASSERT_TRUE(shows(b, "Alpha from A"));
        settle(b);
        ASSERT_NO_FATAL_FAILURE(open_setup(b));
        ASSERT_NO_FATAL_FAILURE(fill_add_form(b, "Bravo from B"));
        ASSERT_NO_FATAL_FAILURE(save_form(b));
    }
    ASSERT_TRUE(setup_list_shown(b));
    EXPECT_FALSE(screen_has(b, kChangedElsewhere)) << b.screen_text();
    b.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(b));
    // Whichever way it went, B's menu is the file's: A's addition on it,
    // B's own only when it went in.
    EXPECT_TRUE(screen_has(b, "Alpha from A")) << b.screen_text();
    EXPECT_EQ(screen_has(b, "Bravo from B"), !row.b_form_open_before_a_saves) << b.screen_text();

    const FileImage image = read_image(s.menu_dir / "DORMEK.DAT");
    EXPECT_EQ(+image.header.menu_count, 1);
    const std::vector<std::string> expected =
        row.b_form_open_before_a_saves ? std::vector<std::string>{"Start Here", "Alpha from A"}
                                       : std::vector<std::string>{"Start Here", "Alpha from A", "Bravo from B"};
    EXPECT_EQ(descriptions(image.records.at(0)), expected);

    a.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(a));
    EXPECT_TRUE(leave(a));
    EXPECT_TRUE(leave(b));
}

INSTANTIATE_TEST_SUITE_P(Sessions, TwoAdditionsToOneMenu,
                         ::testing::Values(TwoAdditions{"FormOpenedBeforeTheOtherSaved", true},
                                           TwoAdditions{"AddedAfterTheIdleMenuShowedTheOther", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------- configuration beside a sub-menu

// The main menu and one sub-menu, GAMES.
constexpr char kTwoMenus[] = R"(
[[menu]]
number = 0
title = " MAIN MENU "

[[menu.selection]]
description = "Start Here"
kind = "direct"
file_name = "TRUE"
program_path = 'C:\usr\bin'

[[menu.selection]]
description = "Games"
kind = "submenu"
menu = 1

[[menu]]
number = 1
title = " GAMES "

[[menu.selection]]
description = "- Return To Previous Menu"
kind = "submenu"
menu = 0
)";

enum class OtherChange { NewSubMenu, Billboard };

struct ConfigurationBeside {
    const char* name;
    OtherChange a_makes;
    bool b_on_games;  // B configures from GAMES, not from the main menu
};

class AConfigurationSave : public ::testing::TestWithParam<ConfigurationBeside> {};

TEST_P(AConfigurationSave, KeepsWhatTheOtherSessionChangedMeanwhile) {
    const ConfigurationBeside& row = GetParam();
    System s(kStart);
    ASSERT_TRUE(import_text(s, kTwoMenus));
    PtyTerminal a(session(s, "a"));
    PtyTerminal b(session(s, "b"));
    ASSERT_TRUE(list_titled(a, " MAIN MENU "));
    ASSERT_TRUE(list_titled(b, " MAIN MENU "));
    if (row.b_on_games) {
        b.send_text("G");
        ASSERT_TRUE(list_titled(b, " GAMES "));
    }

    // B's configuration form is open before A's change: Screen Blanking,
    // the second field, becomes 7 minutes.
    ASSERT_NO_FATAL_FAILURE(open_setup(b));
    b.send_text("s");
    ASSERT_TRUE(shows(b, "┤ System Configuration ├"));
    settle(b);
    b.send_key(VTERM_KEY_DOWN);
    b.send_key(VTERM_KEY_END, VTERM_MOD_CTRL);  // clears the field
    b.send_text("7");
    settle(b);

    ASSERT_NO_FATAL_FAILURE(open_setup(a));
    if (row.a_makes == OtherChange::NewSubMenu) {
        ASSERT_NO_FATAL_FAILURE(create_sub_menu(a, "Tools", " TOOLS "));
        ASSERT_EQ(+read_image(s.menu_dir / "DORMEK.DAT").header.menu_count, 3);
    } else {
        a.send_text("b");
        ASSERT_TRUE(shows(a, "┤ Billboard Edit ├"));
        settle(a);
        a.send_key(VTERM_KEY_END, VTERM_MOD_CTRL);
        a.send_text("NEW BANNER");
        a.send_key(VTERM_KEY_ENTER);
        ASSERT_TRUE(setup_list_shown(a));
        ASSERT_STREQ(read_image(s.menu_dir / "DORMEK.DAT").header.billboard, "NEW BANNER");
    }

    b.send_char(0x0A);  // Ctrl-Enter: save
    ASSERT_TRUE(b.wait_until(
        [&] { return screen_has(b, "┤ Setup Menu ├") || screen_has(b, kChangedElsewhere); }, kWait))
        << b.screen_text();
    settle(b);
    const bool refused = screen_has(b, kChangedElsewhere);
    EXPECT_FALSE(refused) << "the configuration was not saved:\n" << b.screen_text();
    if (refused) b.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(setup_list_shown(b));

    // Both changes stand, each as its session made it.
    const FileImage image = read_image(s.menu_dir / "DORMEK.DAT");
    EXPECT_EQ(+image.header.blank_minutes, 7);
    if (row.a_makes == OtherChange::NewSubMenu) {
        EXPECT_EQ(+image.header.menu_count, 3);
        ASSERT_GE(image.records.size(), 3u);
        ASSERT_EQ(descriptions(image.records[0]), (std::vector<std::string>{"Start Here", "Games", "Tools"}));
        EXPECT_EQ(image.records[0].kind[2], SubMenu);
        EXPECT_STREQ(image.records[0].file_name[2], "2");
        EXPECT_STREQ(image.records[2].title, " TOOLS ");
    } else {
        EXPECT_EQ(+image.header.menu_count, 2);
        EXPECT_STREQ(image.header.billboard, "NEW BANNER");
    }
    EXPECT_STREQ(image.records.at(1).title, " GAMES ");
    EXPECT_TRUE(dormek(s, {"check"}));

    // B's screen is the file's once it is back on its menu.
    b.send_key(VTERM_KEY_ESCAPE);
    if (row.b_on_games) {
        ASSERT_TRUE(list_titled(b, " GAMES "));
        b.send_text("-");  // the return entry
        ASSERT_TRUE(list_titled(b, " MAIN MENU "));
    } else {
        ASSERT_TRUE(list_titled(b, " MAIN MENU "));
    }
    EXPECT_TRUE(shows(b, row.a_makes == OtherChange::NewSubMenu ? "Tools" : "NEW BANNER"));
    a.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(list_titled(a, " MAIN MENU "));
    EXPECT_TRUE(leave(a));
    EXPECT_TRUE(leave(b));
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, AConfigurationSave,
    ::testing::Values(ConfigurationBeside{"BesideANewSubMenuOfItsOwnMenu", OtherChange::NewSubMenu, false},
                      ConfigurationBeside{"BesideANewSubMenuOfAnotherMenu", OtherChange::NewSubMenu, true},
                      ConfigurationBeside{"BesideABillboardChange", OtherChange::Billboard, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------- a menu moved away

// The main menu opens ONE and TWO; TWO has a selection of its own, so its
// record can be told from ONE's.
constexpr char kThreeMenus[] = R"(
[[menu]]
number = 0
title = " MAIN MENU "

[[menu.selection]]
description = "One"
kind = "submenu"
menu = 1

[[menu.selection]]
description = "Two"
kind = "submenu"
menu = 2

[[menu]]
number = 1
title = " ONE "

[[menu.selection]]
description = "- Return To Previous Menu"
kind = "submenu"
menu = 0

[[menu]]
number = 2
title = " TWO "

[[menu.selection]]
description = "- Return To Previous Menu"
kind = "submenu"
menu = 0

[[menu.selection]]
description = "Only in Two"
kind = "direct"
file_name = "TRUE"
program_path = 'C:\usr\bin'
)";

struct MovedMenu {
    const char* name;
    // B opens its setup list on TWO before A zaps ONE, so it still holds
    // TWO as menu 2. Otherwise B idles on TWO through the zap.
    bool b_setup_open_before_the_zap;
};

class AMenuMovedAway : public ::testing::TestWithParam<MovedMenu> {};

TEST_P(AMenuMovedAway, ASessionOnItWritesOverNoOtherMenu) {
    const MovedMenu& row = GetParam();
    System s(kStart);
    ASSERT_TRUE(import_text(s, kThreeMenus));
    PtyTerminal a(session(s, "a"));
    PtyTerminal b(session(s, "b"));
    ASSERT_TRUE(list_titled(a, " MAIN MENU "));
    ASSERT_TRUE(list_titled(b, " MAIN MENU "));

    b.send_text("T");  // into Two by its letter
    ASSERT_TRUE(list_titled(b, " TWO "));
    if (row.b_setup_open_before_the_zap) {
        ASSERT_NO_FATAL_FAILURE(open_setup(b));
    }

    // A zaps ONE: TWO moves down to record 1.
    a.send_text("O");
    ASSERT_TRUE(list_titled(a, " ONE "));
    ASSERT_NO_FATAL_FAILURE(open_setup(a));
    a.send_text("z");
    ASSERT_TRUE(shows(a, "Delete this menu?"));
    settle(a);
    a.send_text("Y");
    ASSERT_TRUE(shows(a, "Keep a copy"));  // of the main menu's link to ONE
    settle(a);
    a.send_text("N");
    ASSERT_TRUE(setup_list_shown(a));
    {
        const FileImage image = read_image(s.menu_dir / "DORMEK.DAT");
        ASSERT_EQ(+image.header.menu_count, 2);
        ASSERT_GE(image.records.size(), 2u);
        ASSERT_STREQ(image.records[1].title, " TWO ");
    }

    std::string title_expected_on_main = " MAIN MENU ";
    if (row.b_setup_open_before_the_zap) {
        // B's copy of TWO is menu 2, which is no menu any more: its title
        // change must not land, and is told.
        b.send_text("t");
        ASSERT_TRUE(shows(b, "Enter title:"));
        settle(b);
        b.send_key(VTERM_KEY_END, VTERM_MOD_CTRL);
        b.send_text(" STALE ");
        b.send_key(VTERM_KEY_ENTER);
        EXPECT_TRUE(told_changed_elsewhere(b));
        ASSERT_TRUE(setup_list_shown(b));
        b.send_key(VTERM_KEY_ESCAPE);
    } else {
        // The idle look finds that B's menu 2 is gone and shows the main
        // menu; the title change is then the main menu's.
        ASSERT_TRUE(list_titled(b, " MAIN MENU "));
        EXPECT_FALSE(screen_has(b, "One")) << b.screen_text();
        ASSERT_NO_FATAL_FAILURE(open_setup(b));
        b.send_text("t");
        ASSERT_TRUE(shows(b, "Enter title:"));
        settle(b);
        b.send_key(VTERM_KEY_END, VTERM_MOD_CTRL);
        b.send_text(" RENAMED ");
        b.send_key(VTERM_KEY_ENTER);
        ASSERT_TRUE(setup_list_shown(b));
        EXPECT_FALSE(screen_has(b, kChangedElsewhere)) << b.screen_text();
        b.send_key(VTERM_KEY_ESCAPE);
        title_expected_on_main = " RENAMED ";
    }
    ASSERT_TRUE(list_titled(b, title_expected_on_main));

    const FileImage image = read_image(s.menu_dir / "DORMEK.DAT");
    EXPECT_EQ(+image.header.menu_count, 2);
    ASSERT_GE(image.records.size(), 2u);
    EXPECT_STREQ(image.records[0].title, title_expected_on_main.c_str());
    EXPECT_EQ(descriptions(image.records[0]), (std::vector<std::string>{"Two"}));
    EXPECT_STREQ(image.records[0].file_name[0], "1");
    EXPECT_STREQ(image.records[1].title, " TWO ");
    EXPECT_EQ(descriptions(image.records[1]),
              (std::vector<std::string>{"- Return To Previous Menu", "Only in Two"}));
    // B's typed title is in no record at all, spare ones included: a title
    // written where no menu reads it would be a change lost without a word.
    for (std::size_t i = 0; i < image.records.size(); ++i)
        EXPECT_STRNE(image.records[i].title, " STALE ") << "record " << i;
    EXPECT_TRUE(dormek(s, {"check"}));

    a.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(list_titled(a, title_expected_on_main));
    EXPECT_TRUE(leave(a));
    EXPECT_TRUE(leave(b));
}

INSTANTIATE_TEST_SUITE_P(Sessions, AMenuMovedAway,
                         ::testing::Values(MovedMenu{"SetupOpenedBeforeTheZap", true},
                                           MovedMenu{"IdleThroughTheZap", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------- an import seen idling

TEST(SharedMenuFile, AnIdleMenuShowsWhatAnImportWrote) {
    System s(kStart);
    PtyTerminal t(session(s, "a"));
    ASSERT_TRUE(menu_shown(t));

    const std::string text = R"(
[[menu]]
number = 0
title = " IMPORTED "

[[menu.selection]]
description = "Start Here"
kind = "direct"
file_name = "TRUE"
program_path = 'C:\usr\bin'

[[menu.selection]]
description = "Fresh from the text"
kind = "direct"
file_name = "TOUCH"
program_path = 'C:\usr\bin'
command_line = "fresh.txt"
working_directory = ')" + dos_path(s.work_dir) + "'\n";
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(import_text(s, text));
    // The menu looks once a second; two seconds is what dkv(1) promises.
    // The deadline is a functional bound with room for a loaded machine;
    // the time it took is recorded, not judged.
    const bool seen = t.wait_until(
        [&] { return screen_has(t, "┤ IMPORTED ├") && screen_has(t, "Fresh from the text"); }, Millis(5000));
    const auto latency =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    RecordProperty("import_start_to_screen_ms", static_cast<int>(latency.count()));
    ASSERT_TRUE(seen) << t.screen_text();
    EXPECT_FALSE(screen_has(t, kTitle)) << t.screen_text();
    settle(t);

    // What the screen shows is what the keys act on: the new selection
    // runs by its letter, with the command line the text gave it.
    t.send_text("F");
    EXPECT_TRUE(t.wait_until([&] { return fs::exists(s.work_dir / "fresh.txt"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(list_titled(t, " IMPORTED "));
    EXPECT_TRUE(leave(t));
}

}  // namespace

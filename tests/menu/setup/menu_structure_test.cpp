// The structure operations on the scripted machine, checked against every
// record of DORMEK.DAT: creating sub-menus (the file growing by one record
// only when no free record is left, the new menu's return entry and its
// parent's colours), zapping a middle menu of five (its links gone with one
// keep-copy question each, the later menus moved down, every link and
// return entry renumbered, the count lowered and the length kept), deleting
// with a kept copy and inserting it elsewhere, the swap and its refusals,
// the stable sort, and the 256th menu refused.
#include "menu/setup/menu_structure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/data/selection.h"
#include "menu/setup/selection_editor.h"
#include "menu/view/menu_screen.h"
#include "tests/menu/setup/fixtures/setup_machine.h"

namespace {

using namespace setup_test;

class MenuStructure : public SetupMachine {
protected:
    // A file of these menus, all live, menu `current` in memory.
    static void use_menus(const std::vector<MenuRecord>& menus, int current = 0) {
        MenuFileHeader header = default_menu_header();
        header.record_count = static_cast<std::uint8_t>(menus.size());
        header.menu_count = static_cast<std::int16_t>(menus.size());
        header.blank_minutes = 0;
        std::ofstream out("DORMEK.DAT", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&header), sizeof header);
        for (const MenuRecord& m : menus) out.write(reinterpret_cast<const char*>(&m), sizeof m);
        out.close();
        menu_file_path = "DORMEK.DAT";
        menu_header = header;
        current_menu = menus[static_cast<std::size_t>(current)];
        load_working_settings();
    }
    static std::size_t records_in(const std::string& f) { return (f.size() - sizeof(MenuFileHeader)) / sizeof(MenuRecord); }
};

Selection entry(const std::string& description, std::int16_t kind = Direct, const std::string& file = "RUN") {
    Selection s;
    set_text(s.description, description);
    set_text(s.file_name, file);
    set_text(s.program_path, "C:\\BIN");
    set_text(s.working_directory, "C:\\WORK");
    set_text(s.command_line, "-x " + description);
    set_text(s.password, "PW");
    s.prompt_command_line = 0xFF;
    s.pause_on_return = 0;
    s.kind = kind;
    return s;
}

// Menu n with these selections and colours of its own.
MenuRecord menu(int n, const std::vector<Selection>& selections) {
    MenuRecord m = default_main_menu(false);
    set_text(m.title, "MENU " + std::to_string(n));
    m.menu_number = static_cast<std::int16_t>(n);
    m.selection_count = static_cast<std::int16_t>(selections.size());
    for (std::size_t i = 0; i < selections.size(); ++i) put_selection(m, static_cast<int>(i), selections[i]);
    m.text_colour = static_cast<std::uint8_t>(0x10 + n);
    return m;
}

Selection link(const std::string& description, int target) { return entry(description, SubMenu, std::to_string(target)); }
Selection back_to(int parent) { return link("- Return To Previous Menu", parent); }

std::vector<std::string> descriptions(const MenuRecord& m) {
    std::vector<std::string> d;
    for (int i = 0; i < m.selection_count; ++i) d.emplace_back(m.description[i]);
    return d;
}
std::vector<std::string> links(const MenuRecord& m) {
    std::vector<std::string> l;
    for (int i = 0; i < m.selection_count; ++i)
        if (m.kind[i] == SubMenu) l.emplace_back(m.file_name[i]);
    return l;
}

void create(pc::ScriptedBackend& s, const std::string& description, const std::string& title, bool sort = false) {
    s.type(description).key(keys::kEnter).type(title).key(keys::kCtrlEnter);
    s.key(pc::key_for_character(sort ? 'Y' : 'N'));
}

// On a fresh file (one menu, one record) the first sub-menu grows the file
// by one record, with the message; after a zap the free record is reused
// without it and the file keeps its size.
TEST_F(MenuStructure, ASubMenuTakesAFreeRecordAndGrowsTheFileOnlyWithoutOne) {
    use_menus({menu(0, {entry("Alpha")})});
    const std::size_t fresh = file().size();
    script().key(keys::kEnter);  // the " Information " box
    create(script(), "Games", "GAMES");
    ASSERT_EQ(run(create_sub_menu), Ended::Returned);
    std::string f = file();
    EXPECT_EQ(f.size(), fresh + sizeof(MenuRecord));
    EXPECT_EQ(+header_in(f).record_count, 2);
    EXPECT_EQ(+header_in(f).menu_count, 2);
    EXPECT_EQ(+current_menu.menu_number, 0) << "the parent is the current menu again";

    const MenuRecord parent = record_in(f, 0);
    EXPECT_EQ(descriptions(parent), (std::vector<std::string>{"Alpha", "Games"}));
    EXPECT_EQ(links(parent), std::vector<std::string>{"1"});
    const MenuRecord child = record_in(f, 1);
    EXPECT_STREQ(child.title, "GAMES");
    EXPECT_EQ(+child.menu_number, 1);
    EXPECT_EQ(+child.deleted_mark, 0);
    EXPECT_EQ(descriptions(child), std::vector<std::string>{"- Return To Previous Menu"});
    EXPECT_EQ(links(child), std::vector<std::string>{"0"});
    // The parent's colour slots, all ten.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&child.shadow_flag), 10),
              std::string(reinterpret_cast<const char*>(&parent.shadow_flag), 10));

    // Zap it, create another: no message this time, the same length.
    ASSERT_EQ(read_menu(1), 0);
    script().key(pc::key_for_character('Y')).key(pc::key_for_character('N'));  // delete it; keep no copy of the link
    ASSERT_EQ(run(zap_menu), Ended::Returned);
    EXPECT_EQ(file().size(), fresh + sizeof(MenuRecord));
    EXPECT_EQ(+header_in(file()).menu_count, 1);
    script().clear_tones();
    create(script(), "Tools", "TOOLS");
    ASSERT_EQ(run(create_sub_menu), Ended::Returned);
    f = file();
    EXPECT_EQ(f.size(), fresh + sizeof(MenuRecord));
    EXPECT_EQ(+header_in(f).menu_count, 2);
    EXPECT_STREQ(record_in(f, 1).title, "TOOLS");
    EXPECT_FALSE(screen_shows("Increasing Menu Count"));
}

// Esc, or an empty description or title: the menus stay as they were; only
// a record appended for the new menu remains, free.
TEST_F(MenuStructure, AnAbandonedSubMenuChangesNoMenu) {
    struct Case {
        const char* what;
        std::string description, title;
        bool escape;
    };
    const Case cases[] = {
        {"Esc", "Games", "GAMES", true},
        {"empty description", "", "GAMES", false},
        {"empty title", "Games", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_menus({menu(0, {entry("Alpha")}), menu(1, {back_to(0)})});
        menu_header.record_count = 3;  // a free record: nothing is appended
        const std::string before = file();
        script().type(c.description).key(keys::kEnter).type(c.title).key(c.escape ? keys::kEsc : keys::kCtrlEnter);
        ASSERT_EQ(run(create_sub_menu), Ended::Returned);
        EXPECT_EQ(file(), before);
    }
}

TEST_F(MenuStructure, ZappingAMiddleMenuMovesTheLaterOnesDownAndRenumbersEveryLink) {
    // 0 links to 1 and 3; 1 links to 2 and 4; 2 is zapped; 3 and 4 move
    // down to 2 and 3, and so do the links to them and their return entries.
    use_menus({
                  menu(0, {entry("Alpha"), link("One", 1), link("Three", 3)}),
                  menu(1, {back_to(0), link("Two", 2), link("Four", 4), entry("Beta")}),
                  menu(2, {back_to(1), entry("Gamma")}),
                  menu(3, {back_to(0), entry("Delta")}),
                  menu(4, {back_to(1), entry("Epsilon")}),
              },
              2);
    // A second link to menu 2, right after the first: both go.
    {
        std::string f = file();
        MenuRecord m1 = record_in(f, 1);
        put_selection(m1, 4, selection_at(m1, 3));
        put_selection(m1, 3, selection_at(m1, 2));
        put_selection(m1, 2, link("Two again", 2));
        m1.selection_count = 5;
        f.replace(sizeof(MenuFileHeader) + sizeof(MenuRecord), sizeof m1, std::string(reinterpret_cast<const char*>(&m1), sizeof m1));
        std::ofstream(std::string("DORMEK.DAT"), std::ios::binary) << f;
    }
    const std::size_t length = file().size();
    script().key(pc::key_for_character('Y'));  // delete this menu
    script().key(pc::key_for_character('N')).key(pc::key_for_character('N'));  // no copy, twice: one per link
    ASSERT_EQ(run(zap_menu), Ended::Returned);
    EXPECT_TRUE(script().script_finished()) << "the keep-copy question was not asked once per link";

    const std::string f = file();
    EXPECT_EQ(f.size(), length);
    EXPECT_EQ(+header_in(f).menu_count, 4);
    EXPECT_EQ(+header_in(f).record_count, 5);
    EXPECT_EQ(descriptions(record_in(f, 1)), (std::vector<std::string>{"- Return To Previous Menu", "Four", "Beta"}));
    EXPECT_EQ(links(record_in(f, 0)), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(links(record_in(f, 1)), (std::vector<std::string>{"0", "3"}));
    EXPECT_EQ(descriptions(record_in(f, 2)), (std::vector<std::string>{"- Return To Previous Menu", "Delta"}));
    EXPECT_EQ(links(record_in(f, 2)), std::vector<std::string>{"0"});
    EXPECT_EQ(+record_in(f, 2).menu_number, 2);
    EXPECT_EQ(descriptions(record_in(f, 3)), (std::vector<std::string>{"- Return To Previous Menu", "Epsilon"}));
    EXPECT_EQ(links(record_in(f, 3)), std::vector<std::string>{"1"});
    EXPECT_EQ(+record_in(f, 3).menu_number, 3);
    EXPECT_EQ(+current_menu.menu_number, 0);
}

TEST_F(MenuStructure, ZapRefusesTheMainMenuAndAMenuWithSubMenus) {
    use_menus({menu(0, {entry("Alpha"), link("One", 1)}), menu(1, {back_to(0), link("Two", 2)}), menu(2, {back_to(1)})});
    const std::string before = file();
    ASSERT_EQ(run(zap_menu), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("Sorry, you cannot delete the MAIN menu."));
    boot();
    use_menus({menu(0, {entry("Alpha"), link("One", 1)}), menu(1, {back_to(0), link("Two", 2)}), menu(2, {back_to(1)})}, 1);
    ASSERT_EQ(run(zap_menu), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("Menu contains sub-menus, delete leafs first."));
    EXPECT_EQ(file(), before);
}

// Delete selection 3 of 5 keeping a copy; the next addition on another menu
// offers it, and Y twice inserts all nine fields and empties the buffer.
TEST_F(MenuStructure, ADeletedSelectionKeptIsInsertedElsewhereWithAllItsFields) {
    const std::vector<Selection> five = {entry("A1"), entry("A2"), entry("A3", Batch), entry("A4"), entry("A5")};
    use_menus({menu(0, five), menu(1, {back_to(0)})});
    const Selection deleted = five[2];
    script().key(keys::kDown).key(keys::kDown).key(keys::kEnter);  // " Delete " picker: the third
    script().key(pc::key_for_character('Y'));                     // confirm
    script().key(pc::key_for_character('Y'));                     // keep a copy
    ASSERT_EQ(run([] { delete_selection(-1); }), Ended::Returned);
    const MenuRecord m0 = record_in(file(), 0);
    EXPECT_EQ(descriptions(m0), (std::vector<std::string>{"A1", "A2", "A4", "A5"}));
    EXPECT_STREQ(selection_editor.selection_buffer.description, "A3");

    ASSERT_EQ(open_menu(1), 0);
    script().key(pc::key_for_character('Y')).key(pc::key_for_character('Y'));  // insert; clear the buffer
    script().key(keys::kCtrlEnter);                                           // save as it is
    script().key(pc::key_for_character('N'));                                  // no sort
    ASSERT_EQ(run(add_selection), Ended::Returned);
    const MenuRecord m1 = record_in(file(), 1);
    ASSERT_EQ(+m1.selection_count, 2);
    const Selection inserted = selection_at(m1, 1);
    EXPECT_STREQ(inserted.description, deleted.description);
    EXPECT_STREQ(inserted.file_name, deleted.file_name);
    EXPECT_STREQ(inserted.program_path, deleted.program_path);
    EXPECT_STREQ(inserted.working_directory, deleted.working_directory);
    EXPECT_STREQ(inserted.command_line, deleted.command_line);
    EXPECT_STREQ(inserted.password, deleted.password);
    EXPECT_EQ(inserted.prompt_command_line, deleted.prompt_command_line);
    EXPECT_EQ(inserted.pause_on_return, deleted.pause_on_return);
    EXPECT_EQ(inserted.kind, Batch);
    EXPECT_EQ(selection_editor.selection_buffer.description[0], '\0');
}

TEST_F(MenuStructure, DeletingALinkOrTheOnlySelectionDoesNothing) {
    for (const auto& m : {menu(0, {entry("Only")}), menu(0, {entry("Alpha"), link("One", 1)})}) {
        boot();
        use_menus({m, menu(1, {back_to(0)})});
        const std::string before = file();
        script().key(keys::kUp).key(keys::kEnter);  // the last selection
        ASSERT_EQ(run([] { delete_selection(-1); }), Ended::Returned);
        EXPECT_EQ(file(), before);
    }
}

TEST_F(MenuStructure, TheSwapExchangesAllNineFieldsAndRefusesWhatCannotBeSwapped) {
    use_menus({menu(0, {entry("Alpha"), entry("Beta", Batch), entry("Gamma")})});
    script().key(keys::kEnter);                          // swap this one: Alpha
    script().key(keys::kDown).key(keys::kEnter);         // with that one: Beta
    script().key(pc::key_for_character('Y'));
    ASSERT_EQ(run(move_selection), Ended::Returned);
    const MenuRecord m = record_in(file(), 0);
    EXPECT_EQ(descriptions(m), (std::vector<std::string>{"Beta", "Alpha", "Gamma"}));
    EXPECT_EQ(+m.kind[0], Batch);
    EXPECT_STREQ(m.command_line[0], "-x Beta");
    EXPECT_EQ(+m.kind[1], Direct);

    struct Refusal {
        std::vector<Selection> selections;
        std::vector<pc::BiosKey> keys;
        const char* message;
    };
    const Refusal refusals[] = {
        {{entry("Only")}, {}, "Nothing to move on this menu!"},
        {{entry("Alpha"), entry("Beta")}, {keys::kEnter, keys::kEnter}, "Menu selections are the same!"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.message);
        boot();
        use_menus({menu(0, r.selections)});
        const std::string before = file();
        for (const pc::BiosKey& k : r.keys) script().key(k);
        ASSERT_EQ(run(move_selection), Ended::ScriptRanOut);
        EXPECT_TRUE(screen_shows(r.message)) << pc::screen_text();
        EXPECT_EQ(file(), before);
    }
}

TEST_F(MenuStructure, TheSortIsStableAndReadsCapitalsAsSmallLetters) {
    use_menus({menu(0, {entry("beta"), entry("Alpha"), entry("alpha"), entry(" blank"), back_to(0)})});
    sort_menu();
    EXPECT_EQ(descriptions(current_menu),
              (std::vector<std::string>{" blank", "- Return To Previous Menu", "Alpha", "alpha", "beta"}));
    EXPECT_STREQ(current_menu.command_line[2], "-x Alpha") << "the other fields move with the description";
}

// Menu numbers travel as the launcher's exit status, where 255 is "leave":
// a file of 255 menus takes no 256th, and nothing is written.
TEST_F(MenuStructure, The256thMenuIsRefused) {
    use_menus({menu(0, {entry("Alpha")})});
    menu_header.menu_count = 255;
    menu_header.record_count = 255;
    const std::string before = file();
    ASSERT_EQ(run(create_sub_menu), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows(" Error ")) << pc::screen_text();
    EXPECT_EQ(file(), before);
}

}  // namespace

namespace {

// A copy kept during a zap of the link to the zapped menu would, after the
// renumbering, open the menu that took that number: it is dropped, so the
// next addition on another menu offers nothing to insert.
TEST_F(MenuStructure, ACopyKeptOfALinkToTheZappedMenuIsNotOfferedForInsertion) {
    use_menus({
                  menu(0, {entry("Alpha"), link("One", 1), link("Two", 2)}),
                  menu(1, {back_to(0), entry("Beta")}),
                  menu(2, {back_to(0), entry("Gamma")}),
              },
              1);
    script().key(pc::key_for_character('Y'));  // delete this menu
    script().key(pc::key_for_character('Y'));  // keep a copy of the link "One"
    ASSERT_EQ(run(zap_menu), Ended::Returned);
    ASSERT_EQ(links(record_in(file(), 0)), std::vector<std::string>{"1"}) << "the zap itself";
    EXPECT_EQ(selection_editor.selection_buffer.description[0], '\0');

    // Adding on the main menu goes straight to the form: no " Insert "
    // question, whose Y would have made a link "1" to Two.
    script().type("Delta").key(keys::kEnter).type("RUN").key(keys::kCtrlEnter).key(pc::key_for_character('N'));
    ASSERT_EQ(run(add_selection), Ended::Returned);
    EXPECT_TRUE(script().script_finished());
    EXPECT_EQ(descriptions(record_in(file(), 0)), (std::vector<std::string>{"Alpha", "Two", "Delta"}));
}

}  // namespace

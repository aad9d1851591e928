// The selection editor on the scripted machine: the nine-field form's
// refusals and messages, the program path found along PATH on the first
// visit only, the Batch/Direct and Y/N fields, a "*" file name saving an
// information selection, the small form for links and information
// selections, a locked selection refused, a full menu refused, and what is
// saved and logged, checked against DORMEK.DAT.
//
// The full form's fields start at column 24: description row 5, file name
// 7, program path 9, working directory 11, command line 13, password 15,
// Batch/Direct 17, the two flags on row 19 (columns 24 and 47).
#include "menu/setup/selection_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/data/selection.h"
#include "pc/dos_filesystem.h"
#include "tests/menu/setup/fixtures/setup_machine.h"
#include "tests/pc/dos_test_tree.h"

namespace {

using namespace setup_test;

pc::BiosKey ch(char c) { return pc::key_for_character(static_cast<std::uint8_t>(c)); }

class SelectionEditor : public SetupMachine {
protected:
    // The default file's menu 0 with these selections.
    static void use_selections(const std::vector<Selection>& selections, bool extended = false) {
        use_file([&](MenuFileHeader& h) {
            if (extended) extended_log_on(h);
        });
        current_menu.selection_count = static_cast<std::int16_t>(selections.size());
        for (std::size_t i = 0; i < selections.size(); ++i) put_selection(current_menu, static_cast<int>(i), selections[i]);
        ASSERT_EQ(UPDATE_MENU(0), 0);
    }
};

Selection plain(const std::string& description, std::int16_t kind = Direct, const std::string& file = "RUN") {
    Selection s;
    set_text(s.description, description);
    set_text(s.file_name, file);
    s.kind = kind;
    return s;
}

TEST_F(SelectionEditor, AddingSavesEveryFieldAndLogsIt) {
    use_selections({plain("First")}, true);
    script().type("Editor").key(keys::kEnter);              // description
    script().type("vi").key(keys::kEnter);                  // file name, upper-cased
    script().key(keys::kCtrlEnd).type("c:\\usr").key(keys::kEnter);  // program path, over what PATH gave
    script().key(keys::kCtrlEnd).type("c:\\tmp").key(keys::kEnter);  // working directory
    script().type("-R notes.txt").key(keys::kEnter);       // command line, as typed
    script().type("pw").key(keys::kEnter);                  // password, upper-cased
    script().key(ch('x')).key(ch('b'));                     // x does nothing; b is Batch and moves on
    script().key(ch('y')).key(ch('y'));                     // both flags
    script().key(keys::kCtrlEnter);
    script().key(ch('N'));                                  // no sort
    ASSERT_EQ(run(add_selection), Ended::Returned);
    const MenuRecord m = record_in(file(), 0);
    ASSERT_EQ(+m.selection_count, 2);
    const Selection s = selection_at(m, 1);
    EXPECT_STREQ(s.description, "Editor");
    EXPECT_STREQ(s.file_name, "VI");
    EXPECT_STREQ(s.program_path, "C:\\USR");
    EXPECT_STREQ(s.working_directory, "C:\\TMP");
    EXPECT_STREQ(s.command_line, "-R notes.txt");
    EXPECT_STREQ(s.password, "PW");
    EXPECT_EQ(s.kind, Batch);
    EXPECT_EQ(s.prompt_command_line, 0xFF);
    EXPECT_EQ(s.pause_on_return, 0xFF);
    EXPECT_EQ(log_messages(), std::vector<std::string>{"-> Added Menu Entry: Editor"});
}

TEST_F(SelectionEditor, TheFormsRefusalsAndMessages) {
    struct Case {
        const char* what;
        std::vector<pc::BiosKey> keys;
        const char* message;
    };
    const Case cases[] = {
        {"Ctrl-Enter with nothing typed", {keys::kCtrlEnter}, "Description and Filename MUST each contain at least one character."},
        {"... and then the abort box", {keys::kCtrlEnter, keys::kEnter}, "Aborting, record not saved. Press any key..."},
        {"Enter on an empty description", {keys::kEnter}, "Description MUST be at least one character long."},
        {"Up on an empty description", {keys::kUp}, "Description MUST be at least one character long."},
        {"Enter on an empty file name", {ch('D'), keys::kEnter, keys::kEnter}, "File name MUST be at least one character long."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        use_selections({plain("First")});
        const std::string before = file();
        for (const pc::BiosKey& k : c.keys) script().key(k);
        ASSERT_EQ(run(add_selection), Ended::ScriptRanOut);
        EXPECT_TRUE(screen_shows(c.message)) << pc::screen_text();
        EXPECT_EQ(file(), before);
        EXPECT_EQ(+current_menu.selection_count, 1);
    }
}

// Up on a description that is not empty goes round to the last field,
// "Pause on return".
TEST_F(SelectionEditor, UpFromTheFirstFieldGoesToTheLast) {
    use_selections({plain("First")});
    script().type("Desc").key(keys::kUp).key(ch('y'));  // pause: Y, and round to field 1
    script().key(keys::kDown).type("PROG").key(keys::kCtrlEnter).key(ch('N'));
    ASSERT_EQ(run(add_selection), Ended::Returned);
    const Selection s = selection_at(record_in(file(), 0), 1);
    EXPECT_EQ(s.pause_on_return, 0xFF);
    EXPECT_EQ(s.prompt_command_line, 0);
    EXPECT_STREQ(s.file_name, "PROG");
}

// The program path is looked for along PATH on the first visit to its field
// when adding, and the working directory takes it on its first visit; a
// second visit searches nothing.
TEST_F(SelectionEditor, TheProgramPathIsFoundAlongPathOnTheFirstVisitOnly) {
    dos_test::TempTree tree;
    tree.dir("tools");
    tree.file("tools/COMMAND.COM", "");
    const dos_test::ScopedEnv path{"PATH", tree.path("tools")};
    use_selections({plain("First")});
    const std::string directory = pc::host_to_dos_path(tree.path("tools"));
    script().type("Shell").key(keys::kEnter).type("command.com").key(keys::kEnter);
    script().idle();  // the program path field, filled
    ASSERT_EQ(run(add_selection), Ended::ScriptRanOut);
    EXPECT_EQ(text_at(9, 24, static_cast<int>(directory.size()) + 1), directory + " ") << pc::screen_text();

    boot();
    use_selections({plain("First")});
    script().type("Shell").key(keys::kEnter).type("command.com").key(keys::kEnter);
    script().key(keys::kEnter);                                         // keep the path found
    script().key(keys::kUp).key(keys::kCtrlEnd).key(keys::kEnter);      // back, clear it, on
    script().key(keys::kUp);                                            // and back again: no search
    script().key(keys::kCtrlEnter).key(ch('N'));
    ASSERT_EQ(run(add_selection), Ended::Returned);
    const Selection s = selection_at(record_in(file(), 0), 1);
    EXPECT_STREQ(s.program_path, "");
    EXPECT_EQ(std::string(s.working_directory), directory) << "the working directory took the path found";
}

TEST_F(SelectionEditor, AStarFileNameSavesAnInformationSelectionEditedInTheSmallForm) {
    use_selections({plain("First")});
    script().type("Status").key(keys::kEnter).type("*").key(keys::kCtrlEnter).key(ch('N'));
    ASSERT_EQ(run(add_selection), Ended::Returned);
    EXPECT_EQ(record_in(file(), 0).kind[1], Information);

    script().key(keys::kDown).key(keys::kEnter);  // the " Edit " picker: the second
    ASSERT_EQ(run(edit_selection), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("┤ SYS INFO EDIT ├")) << pc::screen_text();
}

// A link is edited in the small form, which never shows its file name (the
// menu it opens); Esc there changes nothing, yet the sort question follows
// and the menu is written.
TEST_F(SelectionEditor, TheSmallFormForALink) {
    use_selections({plain("First"), plain("Games", SubMenu, "7")});
    script().key(keys::kDown).key(keys::kEnter);
    ASSERT_EQ(run(edit_selection), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("┤ SUB-MENU EDIT ├"));
    EXPECT_EQ(text_at(12, 8, 23), "Menu Description: Games");
    EXPECT_FALSE(screen_shows("7")) << pc::screen_text();

    boot();
    use_selections({plain("First"), plain("Games", SubMenu, "7")});
    const MenuRecord before = record_in(file(), 0);
    script().key(keys::kDown).key(keys::kEnter).type("xx").key(keys::kEsc);
    ASSERT_EQ(run(edit_selection), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("Sort Menu (Y/N)?"));
    script().key(ch('N'));
    boot();
    use_selections({plain("First"), plain("Games", SubMenu, "7")});
    script().key(keys::kDown).key(keys::kEnter).key(keys::kCtrlEnd).type("Arcade").key(keys::kCtrlEnter).key(ch('N'));
    ASSERT_EQ(run(edit_selection), Ended::Returned);
    const MenuRecord m = record_in(file(), 0);
    EXPECT_STREQ(m.description[1], "Arcade");
    EXPECT_STREQ(m.file_name[1], "7");
    EXPECT_EQ(+m.kind[1], SubMenu);
    EXPECT_STREQ(before.description[1], "Games");

    // A password typed with a trailing blank is stored without it: the
    // prompt drops trailing blanks from what is typed.
    boot();
    use_selections({plain("First"), plain("Games", SubMenu, "7")});
    script().key(keys::kDown).key(keys::kEnter).key(keys::kDown).type("ab ").key(keys::kCtrlEnter).key(ch('N'));
    ASSERT_EQ(run(edit_selection), Ended::Returned);
    EXPECT_EQ(std::string(record_in(file(), 0).password[1], 9), std::string("AB\0\0\0\0\0\0\0", 9));

    // An empty description is refused even with Ctrl-Enter.
    boot();
    use_selections({plain("First"), plain("Games", SubMenu, "7")});
    script().key(keys::kDown).key(keys::kEnter).key(keys::kCtrlEnd).key(keys::kCtrlEnter);
    ASSERT_EQ(run(edit_selection), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("NULL descriptions not allowed!"));
}

TEST_F(SelectionEditor, ALockedSelectionAndAFullMenuAreRefused) {
    use_selections({plain("First"), plain("Locked", Locked)});
    const std::string before = file();
    script().key(keys::kDown).key(keys::kEnter);
    ASSERT_EQ(run(edit_selection), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("This menu selection may not be edited."));
    EXPECT_EQ(file(), before);

    boot();
    std::vector<Selection> fifteen;
    for (int i = 0; i < kMaxSelections; ++i) fifteen.push_back(plain("Entry " + std::to_string(i)));
    use_selections(fifteen);
    ASSERT_EQ(run(add_selection), Ended::ScriptRanOut);
    EXPECT_TRUE(screen_shows("Sorry, no more selections allowed on this menu."));
    EXPECT_FALSE(screen_shows("MENU ADD/EDIT"));
}

TEST_F(SelectionEditor, EditingShowsTheFieldsAndLogsTheSave) {
    Selection s = plain("Old", Batch, "EDIT");
    set_text(s.password, "SECRET");
    s.prompt_command_line = 0xFF;
    use_selections({s}, true);
    script().key(keys::kEnter);  // the only selection
    ASSERT_EQ(run(edit_selection), Ended::ScriptRanOut);
    EXPECT_EQ(text_at(5, 24, 3), "Old");
    EXPECT_EQ(text_at(7, 24, 4), "EDIT");
    EXPECT_EQ(text_at(15, 24, 7), "XXXXXX ") << "the password as an X per character";
    EXPECT_EQ(text_at(17, 24, 1), "B");
    EXPECT_EQ(text_at(19, 24, 1), "Y");
    EXPECT_EQ(text_at(19, 47, 1), "N");

    boot();
    use_selections({s}, true);
    script().key(keys::kEnter).key(keys::kCtrlEnd).type("New").key(keys::kCtrlEnter).key(ch('N'));
    ASSERT_EQ(run(edit_selection), Ended::Returned);
    EXPECT_STREQ(record_in(file(), 0).description[0], "New");
    EXPECT_EQ(log_messages(), std::vector<std::string>{"-> Edited Menu Entry: New"});
}

// F9's command: the configured editor, a blank, the path with a backslash
// unless it ends in one, and the file; kept as it was without an editor.
TEST_F(SelectionEditor, TheEditorCommand) {
    use_file([](MenuFileHeader& h) { set_text(h.editor_name, "EDLIN"); });
    build_editor_command("RUN.BAT", "C:\\MENU");
    EXPECT_STREQ(selection_editor.editor_command, "EDLIN C:\\MENU\\RUN.BAT");
    build_editor_command("RUN.BAT", "C:\\");
    EXPECT_STREQ(selection_editor.editor_command, "EDLIN C:\\RUN.BAT");
    build_editor_command("RUN.BAT", "");
    EXPECT_STREQ(selection_editor.editor_command, "EDLIN \\RUN.BAT");
    menu_header.editor_name[0] = '\0';
    build_editor_command("OTHER.BAT", "C:\\X");
    EXPECT_STREQ(selection_editor.editor_command, "EDLIN \\RUN.BAT");
}

}  // namespace

namespace {

// An edited selection's texts go into the record as the file's writers store
// a text: the characters typed and their NUL, the older bytes behind it
// kept; its password's field is cleared behind the new one, so no older
// password stays readable in the file.
TEST_F(SelectionEditor, AnEditedTextKeepsTheBytesBehindItsNulAndAPasswordDoesNot) {
    Selection s = plain("Alpha Beta Gamma");
    set_text(s.password, "LONGPASS");
    use_selections({s});
    script().key(keys::kEnter);                                    // the " Edit " picker: Alpha Beta Gamma
    script().key(keys::kCtrlEnd).type("Alpha").key(keys::kEnter);   // description
    for (int field = 2; field <= 5; ++field) script().key(keys::kEnter);
    script().key(keys::kCtrlEnd).type("AB").key(keys::kCtrlEnter);  // password
    script().key(ch('N'));                                         // no sort
    ASSERT_EQ(run(edit_selection), Ended::Returned);
    const MenuRecord r = record_in(file(), 0);
    EXPECT_EQ(std::string(r.description[0], 17), std::string("Alpha\0Beta Gamma\0", 17));
    EXPECT_EQ(std::string(r.password[0], 9), std::string("AB\0\0\0\0\0\0\0", 9));
}

}  // namespace

namespace {

// A new selection's Y/N fields are blank until visited; a key that leaves
// one without setting it (an arrow), not only Y or N, shows what it holds.
TEST_F(SelectionEditor, ANewSelectionsYesNoFieldsShowTheirValueAfterAnyKey) {
    use_selections({plain("Alpha")});
    script().type("New").key(keys::kEnter).type("RUN").key(keys::kEnter);  // description, file name
    for (int field = 3; field <= 6; ++field) script().key(keys::kEnter);
    script().key(ch('d'));      // Batch / Direct: Direct, on to field 8
    script().key(keys::kDown);  // field 8 left unset, on to field 9
    script().key(keys::kUp);    // field 9 left unset, back to field 8
    ASSERT_EQ(run(add_selection), Ended::ScriptRanOut);
    EXPECT_EQ(text_at(19, 24, 1), "N");
    EXPECT_EQ(text_at(19, 47, 1), "N");
}

}  // namespace

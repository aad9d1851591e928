// A menu tree built through the setup menu alone, as a user builds one: from
// the file a first start creates, `dkv` in a pseudo-terminal behind libvterm
// (dkv_system.h); two levels of sub-menus made with "New sub-menu", a
// Direct selection added in the deepest one whose program the form finds
// along PATH, run from there and the same menu back; F9 in the form opens
// the selection's file in an editor stand-in (a small script along PATH),
// which receives it as the host path it is; the middle menu zapped; and the
// tree checked in DORMEK.DAT.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_script(const fs::path& p, const std::string& body) {
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
}

::testing::AssertionResult list_titled(PtyTerminal& t, const std::string& title) {
    if (!t.wait_until([&] { return screen_has(t, "┤" + title + "├"); }, kWait))
        return ::testing::AssertionFailure() << "no list titled " << title << ":\n" << t.screen_text();
    settle(t);
    return ::testing::AssertionSuccess();
}

void insert_then(PtyTerminal& t, const char* letter) {
    t.send_key(VTERM_KEY_INS);
    ASSERT_TRUE(list_titled(t, " Setup Menu "));
    t.send_text(letter);
}

// "New sub-menu, Create" from the current menu, leaving the setup list.
void create_sub_menu(PtyTerminal& t, const std::string& description, const std::string& title) {
    insert_then(t, "n");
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
    t.send_char(0x0A);  // Ctrl-Enter: save
    ASSERT_TRUE(shows(t, "Sort Menu (Y/N)?"));
    settle(t);
    t.send_text("N");
    ASSERT_TRUE(list_titled(t, " Setup Menu "));
    t.send_key(VTERM_KEY_ESCAPE);
}

TEST(MenuTree, ATreeBuiltThroughTheSetupMenuAlone) {
    constexpr Selection kNone[] = {{"Start Here", Direct, "C:\\usr\\bin", "true", "", false}};
    System s(kNone);
    const fs::path bin = s.dir.path / "bin";
    fs::create_directories(bin);
    write_script(bin / "hello", "echo ran > ran.txt\n");
    // The editor stand-in: what it was given, one argument per line.
    write_script(bin / "fakeedit", "for a in \"$@\"; do echo \"$a\"; done > '" + (s.dir.path / "edited.txt").string() + "'\n");
    LaunchOptions o = s.dkv();
    for (auto& [name, value] : o.environment)
        if (name == "PATH") value = bin.string() + ":" + value;
    PtyTerminal t(o);
    ASSERT_TRUE(menu_shown(t));

    // The editor the form's F9 runs.
    insert_then(t, "s");
    ASSERT_TRUE(shows(t, "┤ System Configuration ├"));
    settle(t);
    for (int i = 0; i < 5; ++i) t.send_key(VTERM_KEY_DOWN);
    t.send_key(VTERM_KEY_END, VTERM_MOD_CTRL);
    t.send_text("fakeedit");
    t.send_char(0x0A);
    ASSERT_TRUE(list_titled(t, " Setup Menu "));
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(t));

    create_sub_menu(t, "Level One", " ONE ");
    ASSERT_TRUE(menu_shown(t));
    t.send_text("L");  // into Level One by its letter
    ASSERT_TRUE(list_titled(t, " ONE "));
    create_sub_menu(t, "Level Two", " TWO ");
    ASSERT_TRUE(list_titled(t, " ONE "));
    t.send_text("L");
    ASSERT_TRUE(list_titled(t, " TWO "));

    // A Direct selection whose program the form finds along PATH.
    insert_then(t, "a");
    ASSERT_TRUE(shows(t, "MENU ADD/EDIT"));
    settle(t);
    t.send_text("Hello");
    t.send_key(VTERM_KEY_ENTER);
    t.send_text("hello");
    t.send_key(VTERM_KEY_ENTER);
    const std::string bin_dos = dos_path(bin);
    ASSERT_TRUE(t.wait_until([&] { return t.row_text(9).find(bin_dos) != std::string::npos; }, kWait))
        << "the program path was not found along PATH:\n" << t.screen_text();
    settle(t);
    // On to the working directory (the program path field rebuilds the
    // editor command as it is left), then F9: the editor on the
    // selection's file, given as the host path.
    t.send_key(VTERM_KEY_ENTER);
    settle(t);
    t.send_key(termtest::function_key(9));
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(s.dir.path / "edited.txt"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(shows(t, "MENU ADD/EDIT"));
    settle(t);
    EXPECT_EQ(read_all(s.dir.path / "edited.txt"), (bin / "hello").string() + "\n");
    t.send_char(0x0A);  // save
    ASSERT_TRUE(shows(t, "Sort Menu (Y/N)?"));
    settle(t);
    t.send_text("N");
    ASSERT_TRUE(list_titled(t, " Setup Menu "));
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(list_titled(t, " TWO "));

    // Run it from the deepest menu: it runs in its working directory (the
    // program's, which the form copied), and the same menu comes back.
    t.send_text("H");
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(bin / "ran.txt"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(list_titled(t, " TWO "));

    // Back to ONE and zap it: TWO has no sub-menu but its return entry, so
    // ONE may not go while TWO hangs under it; zap TWO first, then ONE.
    insert_then(t, "z");
    ASSERT_TRUE(shows(t, "Delete this menu?"));
    settle(t);
    t.send_text("Y");
    ASSERT_TRUE(shows(t, "Keep a copy"));
    settle(t);
    t.send_text("N");
    ASSERT_TRUE(list_titled(t, " Setup Menu "));
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(t));

    // The tree in the file: the main menu links to ONE, which has its
    // return entry alone now, and TWO's record is free.
    const std::string bytes = read_all(s.menu_dir / "DORMEK.DAT");
    MenuFileHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(+h.menu_count, 2);
    EXPECT_EQ(+h.record_count, 3);
    EXPECT_EQ(bytes.size(), sizeof(MenuFileHeader) + 3 * sizeof(MenuRecord));
    MenuRecord main{}, one{};
    std::memcpy(&main, bytes.data() + sizeof h, sizeof main);
    std::memcpy(&one, bytes.data() + sizeof h + sizeof(MenuRecord), sizeof one);
    ASSERT_EQ(+main.selection_count, 2);
    EXPECT_STREQ(main.description[1], "Level One");
    EXPECT_STREQ(main.file_name[1], "1");
    EXPECT_STREQ(one.title, " ONE ");
    ASSERT_EQ(+one.selection_count, 1);
    EXPECT_STREQ(one.description[0], "- Return To Previous Menu");
    EXPECT_STREQ(one.file_name[0], "0");
    EXPECT_TRUE(return_to_dos(t, s));
}

}  // namespace

// A menu with a master password, as its users meet it in a terminal: an
// answer typed at a prompt carries no pipe to the command processor, and F10
// at a selection's time prompt asks the master password before any shell.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

// The fixture's file with a master password in its header.
void set_master_password(const System& s, const char* password) {
    const fs::path file = s.menu_dir / "DORMEK.DAT";
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    char field[9] = {};
    std::strncpy(field, password, 8);
    f.seekp(55);  // MenuFileHeader::master_password
    f.write(field, sizeof field);
}

TEST(RestrictedMenu, APipeTypedAtAPromptRunsNothingMore) {
    constexpr Selection kEcho[] = {{"Echo", Direct, "", "echo", "", true, /*prompt=*/true}};
    System s(kEcho);
    set_master_password(s, "SECRET");
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "Command Line:"));
    t.send_text("x | touch F");
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "Press Any Key To Continue..."));
    EXPECT_TRUE(screen_has(t, "x  touch F")) << t.screen_text();
    EXPECT_FALSE(fs::exists(s.work_dir / "F"));
    EXPECT_FALSE(fs::exists(s.menu_dir / "F"));
    t.send_text(" ");
    ASSERT_TRUE(menu_shown(t));
}

TEST(RestrictedMenu, F10AtTheTimePromptAsksTheMasterPassword) {
    constexpr Selection kTimed[] = {{"Timed", Direct, "", "true", "~~", false}};
    System s(kTimed);
    set_master_password(s, "SECRET");
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "┤ Time ├"));
    settle(t);
    t.send_key(termtest::function_key(10));
    ASSERT_TRUE(shows(t, " Password "));
    t.send_text("WRONG");
    t.send_key(VTERM_KEY_ENTER);
    settle(t);
    EXPECT_FALSE(screen_has(t, "Type EXIT to return")) << t.screen_text();
    EXPECT_FALSE(screen_has(t, " Password ")) << "back at the field:\n" << t.screen_text();
    // The right one opens the shell.
    t.send_key(termtest::function_key(10));
    ASSERT_TRUE(shows(t, " Password "));
    t.send_text("SECRET");
    t.send_key(VTERM_KEY_ENTER);
    EXPECT_TRUE(shows(t, "Type EXIT to return"));
}

}  // namespace

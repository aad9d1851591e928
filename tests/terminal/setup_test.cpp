// The setup menu as a user meets it: started from `dkv` in a pseudo-terminal
// behind libvterm (dkv_system.h), Insert opens it; a master password set
// there guards it at the next visit and the way out to DOS; the banner, the
// menu's title and its fill string changed there, and the clock moved onto
// the banner and switched to 12 hours in the configuration, all show on the
// menu screen at once and stand in DORMEK.DAT afterwards.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

constexpr Selection kOne[] = {{"Touch Direct", Direct, "C:\\usr\\bin", "touch", "direct.txt", false}};

void type_in_field(PtyTerminal& t, const std::string& text) {
    t.send_key(VTERM_KEY_END, VTERM_MOD_CTRL);  // clears the field
    t.send_text(text);
    t.send_key(VTERM_KEY_ENTER);
}

::testing::AssertionResult setup_list_shown(PtyTerminal& t) {
    if (!t.wait_until([&] { return screen_has(t, "┤ Setup Menu ├"); }, kWait))
        return ::testing::AssertionFailure() << "no setup list:\n" << t.screen_text();
    settle(t);
    return ::testing::AssertionSuccess();
}

TEST(Setup, ChangesMadeInTheSetupMenuShowAtOnceAndStayInTheFile) {
    System s(kOne);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));

    // No master password yet: Insert opens the list at once.
    t.send_key(VTERM_KEY_INS);
    ASSERT_TRUE(setup_list_shown(t));
    t.send_text("p");
    ASSERT_TRUE(shows(t, "Enter New Password:"));
    settle(t);
    type_in_field(t, "abc");
    ASSERT_TRUE(setup_list_shown(t));
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(t));

    // Now it is asked, and typed in lower case it lets the user in.
    t.send_key(VTERM_KEY_INS);
    ASSERT_TRUE(shows(t, "┤ Password ├"));
    settle(t);
    t.send_text("abc");
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(setup_list_shown(t));

    t.send_text("b");
    ASSERT_TRUE(shows(t, "┤ Billboard Edit ├"));
    settle(t);
    type_in_field(t, "WELCOME TO THE TEST");
    ASSERT_TRUE(setup_list_shown(t));
    EXPECT_TRUE(screen_has(t, "WELCOME TO THE TEST"));

    t.send_text("t");
    ASSERT_TRUE(shows(t, "Enter title:"));
    settle(t);
    type_in_field(t, " NEW TITLE ");
    ASSERT_TRUE(setup_list_shown(t));

    t.send_text("f");
    ASSERT_TRUE(shows(t, "New Fill String:"));
    settle(t);
    type_in_field(t, "<>");
    ASSERT_TRUE(setup_list_shown(t));
    EXPECT_EQ(t.row_text(0).substr(0, 6), "<> <> ") << t.row_text(0);

    // The configuration: the clock to 12 hours (its field is the fourth),
    // then round to the seventh, "Time On Banner", and on; Ctrl-Enter
    // (Ctrl-J) saves.
    t.send_text("s");
    ASSERT_TRUE(shows(t, "┤ System Configuration ├"));
    settle(t);
    for (int i = 0; i < 3; ++i) t.send_key(VTERM_KEY_DOWN);
    t.send_text("n");  // 12-hour, and on to the next field
    t.send_key(VTERM_KEY_DOWN);
    t.send_key(VTERM_KEY_DOWN);
    t.send_text("y");
    t.send_char(0x0A);
    ASSERT_TRUE(setup_list_shown(t));

    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, "┤ NEW TITLE ├"); }, kWait)) << t.screen_text();
    settle(t);
    // The clock runs on the banner's lower edge now, in 12-hour form.
    const std::string banner_edge = t.row_text(5);
    EXPECT_TRUE(banner_edge.find("am") != std::string::npos || banner_edge.find("pm") != std::string::npos)
        << banner_edge;
    EXPECT_NE(t.row_text(3).find("WELCOME TO THE TEST"), std::string::npos);

    // Leaving asks for the master password too.
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(shows(t, "Return to DOS (Y/N)?"));
    t.send_text("Y");
    ASSERT_TRUE(shows(t, "┤ Password ├"));
    settle(t);
    t.send_text("abc");
    t.send_key(VTERM_KEY_ENTER);
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e) << t.screen_text();
    EXPECT_EQ(e->status, 255);

    std::ifstream in(s.menu_dir / "DORMEK.DAT", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), sizeof(MenuFileHeader) + sizeof(MenuRecord));
    MenuFileHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    MenuRecord r{};
    std::memcpy(&r, bytes.data() + sizeof h, sizeof r);
    EXPECT_STREQ(h.billboard, "WELCOME TO THE TEST");
    EXPECT_STREQ(h.master_password, "ABC");
    EXPECT_EQ(+h.clock_mode, 0);
    EXPECT_EQ(+h.time_on_banner, 0xFF);
    EXPECT_STREQ(r.title, " NEW TITLE ");
    EXPECT_STREQ(r.fill_string, "<>");
}

}  // namespace

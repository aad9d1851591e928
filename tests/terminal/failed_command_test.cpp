// A Direct selection whose program cannot be started: the command
// processor's "Bad command or file name" stays on the screen with the
// launcher's "Press Any Key To Continue...", as after a selection that
// pauses, and the menu comes back only after a key.
#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

TEST(FailedCommand, AProgramThatCannotBeFoundWaitsForAKeyWithTheMessageOnScreen) {
    constexpr Selection kMissing[] = {{"Missing", Direct, "", "NOSUCHPROGRAM", "", false}};
    System s(kMissing);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "Press Any Key To Continue..."));
    EXPECT_TRUE(screen_has(t, "Bad command or file name")) << t.screen_text();
    // It waits: the menu is not back on its own.
    t.wait_quiet(Millis(500), kWait);
    EXPECT_FALSE(screen_has(t, kTitle)) << t.screen_text();
    t.send_text(" ");
    ASSERT_TRUE(menu_shown(t));
    EXPECT_TRUE(return_to_dos(t, s));
}

}  // namespace

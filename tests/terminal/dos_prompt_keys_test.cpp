// The DOS prompt at a terminal edits its own line: the cursor and function
// keys a terminal sends as sequences (End as ESC[4~, an arrow, F1) are read
// whole and dropped instead of landing in the line as ^[[4~, Backspace takes
// the last character, and Enter runs the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

TEST(DosPromptKeys, SequencesAreDroppedAndBackspaceErases) {
    const TempDir dir("dos_prompt_keys");
    LaunchOptions o;
    o.argv = {(std::filesystem::path(DKV_PATH).parent_path() / "command.com").string()};
    o.working_directory = dir.path.string();
    o.environment = {{"PC_SESSION", ""}, {"XDG_RUNTIME_DIR", dir.path.string()}, {"PROMPT", "$P$G"}};
    PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, ">"); }, kWait)) << t.screen_text();
    t.send_text("echo a");
    t.send_raw("\033[4~");   // End, as tmux's xterm-256color sends it
    t.send_raw("\033[1;5D");  // Ctrl-Left
    t.send_raw("\033OP");    // F1
    t.send_text("bx");
    t.send_key(VTERM_KEY_BACKSPACE);
    t.send_text("c");
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, "\nabc\n") || t.row_contains(1, "abc"); }, kWait))
        << t.screen_text();
    EXPECT_FALSE(screen_has(t, "^[")) << t.screen_text();
    EXPECT_FALSE(screen_has(t, "[4~")) << t.screen_text();
    t.send_text("exit");
    t.send_key(VTERM_KEY_ENTER);
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->exited);
}

}  // namespace

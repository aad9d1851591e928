// COPY and DEL at a real terminal: COPY CON reads typed lines until Ctrl-Z
// and Enter (which the terminal would otherwise take as its suspend key),
// the overwrite question takes one key without Enter, and DEL's question
// for a whole directory takes a line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DosFileCommands, CopyConAndTheQuestionsAtATerminal) {
    const TempDir dir("dos_file_commands");
    LaunchOptions o;
    o.argv = {(std::filesystem::path(DKV_PATH).parent_path() / "command.com").string()};
    o.working_directory = dir.path.string();
    o.environment = {{"PC_SESSION", ""}, {"XDG_RUNTIME_DIR", dir.path.string()}, {"PROMPT", "$G"}, {"COPYCMD", ""}};
    PtyTerminal t(o);
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, ">"); }, kWait)) << t.screen_text();

    // Each key once COPY reads, as a person types them: keys typed ahead
    // reach the prompt's line editor, and a Ctrl-Z there is still the
    // terminal's suspend key.
    t.send_text("copy con x.txt");
    t.send_key(VTERM_KEY_ENTER);
    settle(t);
    t.send_text("typed line");
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, "typed line"); }, kWait)) << t.screen_text();
    t.send_raw("\x1A");
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, "1 file(s) copied"); }, kWait)) << t.screen_text();
    EXPECT_EQ(read_file(dir.path / "x.txt"), "typed line\r\n");

    t.send_text("copy x.txt y.txt");
    t.send_key(VTERM_KEY_ENTER);
    t.send_text("copy x.txt y.txt");
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, "(Yes/No/All)?"); }, kWait)) << t.screen_text();
    t.send_text("n");  // no Enter: one key answers
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, "0 file(s) copied"); }, kWait)) << t.screen_text();

    t.send_text("del *.*");
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return screen_has(t, "Are you sure (Y/N)?"); }, kWait)) << t.screen_text();
    t.send_text("y");
    t.send_key(VTERM_KEY_ENTER);
    const auto gone = [&] {
        return !std::filesystem::exists(dir.path / "x.txt") && !std::filesystem::exists(dir.path / "y.txt");
    };
    EXPECT_TRUE(t.wait_until(gone, kWait)) << t.screen_text();

    t.send_text("exit");
    t.send_key(VTERM_KEY_ENTER);
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e) << t.screen_text();
    EXPECT_TRUE(e->exited);
}

}  // namespace

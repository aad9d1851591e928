// The menu file's text form end to end: `dormek edit` typed in the menu's
// directory, with an editor that changes one description, and then `dkv`
// started there, which shows the menu with the new description. Both run in
// a pseudo-terminal as a user types them; dormek is the built program beside
// dkv in bin/.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

constexpr Selection kSelections[] = {
    {"Old description", Direct, "C:\\usr\\bin", "true", "", false},
    {"Another one", Direct, "C:\\usr\\bin", "true", "", false},
};

TEST(DormekEdit, ADescriptionChangedInTheTextIsWhatTheMenuShows) {
    System s(kSelections);
    const fs::path editor = s.dir.path / "editor.sh";
    std::ofstream(editor) << "#!/bin/sh\nsed -i 's/Old description/New description/' \"$1\"\n";
    fs::permissions(editor, fs::perms::owner_all);
    const fs::path tmp = s.dir.path / "tmp";
    fs::create_directories(tmp);

    LaunchOptions edit;
    edit.argv = {(fs::path(DKV_PATH).parent_path() / "dormek").string(), "edit"};
    edit.working_directory = s.menu_dir.string();
    edit.environment = {{"EDITOR", editor.string()}, {"VISUAL", ""}, {"TMPDIR", tmp.string()}};
    {
        PtyTerminal t(edit);
        const auto e = t.wait_exit(kWait);
        ASSERT_TRUE(e) << t.screen_text();
        ASSERT_TRUE(e->exited && e->status == 0) << t.screen_text();
        EXPECT_TRUE(screen_has(t, "wrote 1 menu to DORMEK.DAT")) << t.screen_text();
    }
    EXPECT_TRUE(fs::is_empty(tmp));

    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    EXPECT_TRUE(screen_has(t, "New description")) << t.screen_text();
    EXPECT_TRUE(screen_has(t, "Another one")) << t.screen_text();
    EXPECT_FALSE(screen_has(t, "Old description")) << t.screen_text();
    EXPECT_TRUE(return_to_dos(t, s));
}

}  // namespace

// F10 in a field of a menu with a master password: the password first, as
// the setup menu's gate asks it; a wrong one or Esc opens nothing and goes
// back to the field, a wrong one logged with its place. Without a master
// password F10 opens the shell at once. A script stands in for the command
// processor (COMSPEC) and leaves a mark when it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menu/data/menu_file_format.h"
#include "menu/data/text_fields.h"
#include "menu/runtime/program_state.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/activity_log.h"
#include "menu/state/working_settings.h"
#include "pc/bios_keys.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"
#include "tests/support/log_messages.h"

namespace {

namespace keys = pc::keys;

class RestrictedShell : public testing::Test {
protected:
    void SetUp() override {
        tree.file("shell.sh", "#!/bin/sh\n: > '" + tree.path("ran") + "'\n");
        ::chmod(tree.path("shell.sh").c_str(), 0755);
        ::setenv("COMSPEC", tree.path("shell.sh").c_str(), 1);
    }
    void TearDown() override {
        reset_menu_program();
        pc::shutdown();
    }
    void boot(const char* master) {
        pc::boot_scripted();
        reset_menu_program();
        init_video();
        set_field(menu_header.master_password, master);
        settings.extended_log = -1;
        log_file_path = pc::host_to_dos_path(tree.path("DORMEK.LOG"));
        std::filesystem::remove(tree.path("ran"));
        std::filesystem::remove(tree.path("DORMEK.LOG"));
    }
    bool shell_ran() const { return std::filesystem::exists(tree.path("ran")); }

    dos_test::TempTree tree;
    dos_test::ScopedEnv comspec{"COMSPEC", std::nullopt};
};

TEST_F(RestrictedShell, F10AsksTheMasterPasswordFirst) {
    struct Case {
        const char* what;
        const char* master;
        std::vector<pc::BiosKey> keys;
        bool runs;
        std::vector<std::string> logged;
    };
    const auto typed = [](const std::string& text) {
        std::vector<pc::BiosKey> k;
        for (const char c : text) k.push_back(pc::key_for_character(static_cast<std::uint8_t>(c)));
        k.push_back(keys::kEnter);
        return k;
    };
    std::vector<pc::BiosKey> right = typed("secret");
    right.push_back(keys::kSpace);  // the pause after the shell
    const Case cases[] = {
        {"a wrong password", "SECRET", typed("WRONG"), false, {"-> SECURITY Password Failed: DOS Shell"}},
        {"Esc", "SECRET", {keys::kEsc}, false, {"-> SECURITY Password Failed: DOS Shell"}},
        {"the password, typed in lower case", "SECRET", right, true, {"-> Dropped To DOS Level"}},
        {"no master password", "", {keys::kSpace}, true, {"-> Dropped To DOS Level"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot(c.master);
        for (const pc::BiosKey& k : c.keys) pc::scripted().key(k);
        field_key_hooks.dos_shell();
        EXPECT_TRUE(pc::scripted().script_finished());
        EXPECT_EQ(shell_ran(), c.runs);
        EXPECT_EQ(test_support::log_messages(tree.path("DORMEK.LOG")), c.logged);
    }
}

}  // namespace

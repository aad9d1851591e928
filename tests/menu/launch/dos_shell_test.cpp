// The DOS shell on the scripted machine, with tiny shell scripts standing in
// for the command processor (COMSPEC names one): what it is started with and
// sees in its environment, the screen it gets and gets back (cells and
// cursor), the pause box after it and the error box when none can be run,
// the log line, and F10 in a field reaching it only from the forms that
// allow it. A box waits for a key, so a script that ends while one waits
// leaves it on the screen to be read.
#include "menu/launch/dos_shell.h"
#include "menu/runtime/program_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/activity_log.h"
#include "menu/state/handoff.h"
#include "menu/state/working_settings.h"
#include "pc/bios_keys.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"
#include "tests/support/screen_snapshot.h"

extern char** environ;

namespace {

constexpr const char* kPrompt = "Type EXIT to return to DORMEK$_$P$G";
constexpr const char* kPause = "Press any key to return to menu. . .";
constexpr const char* kLoadError = "Error Loading COMMAND.COM";
constexpr int kCursorRow = 7, kCursorColumn = 13;

struct Screen {
    std::vector<std::uint8_t> cells;
    int row = 0, column = 0;
    bool operator==(const Screen&) const = default;
};
Screen screen() {
    Screen s;
    s.cells = test_support::snapshot_screen().cells;
    get_cursor(s.row, s.column);
    return s;
}

int prompt_entries() {
    int n = 0;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "PROMPT=", 7) == 0) ++n;
    return n;
}

class DosShell : public testing::Test {
protected:
    void SetUp() override {
        boot();
        // Records its arguments and the prompt it was given, then ends with
        // the status in exit_status.txt (0 when there is none). Shell
        // built-ins only: some tests point PATH nowhere.
        tree.file("shell.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + tree.path("args.txt") +
                                  "'\nprintf '%s' \"$PROMPT\" > '" + tree.path("prompt.txt") + "'\ns=0\n[ -f '" +
                                  tree.path("exit_status.txt") + "' ] && read s < '" + tree.path("exit_status.txt") +
                                  "'\nexit $s\n");
        ::chmod(tree.path("shell.sh").c_str(), 0755);
    }
    void TearDown() override {
        reset_menu_program();
        pc::shutdown();
    }
    void boot() {
        test_support::boot_recognisable_screen();
        move_cursor(kCursorRow, kCursorColumn);
    }
    static pc::ScriptedBackend& script() { return pc::scripted(); }
    static void press_a_key() { script().key(pc::keys::kSpace); }

    dos_test::TempTree tree;
    dos_test::ScopedEnv comspec{"COMSPEC", std::nullopt};
    dos_test::ScopedEnv path{"PATH", std::nullopt};
    dos_test::ScopedEnv prompt{"PROMPT", std::nullopt};
};

TEST_F(DosShell, RunsCommandComThroughTheCommandProcessorWithItsPrompt) {
    ::setenv("COMSPEC", tree.path("shell.sh").c_str(), 1);
    EXPECT_THROW(dos_shell(), pc::ScriptExhausted);  // waiting in the pause box
    EXPECT_EQ(tree.read("args.txt"), "[/c][COMMAND.COM]");
    EXPECT_EQ(tree.read("prompt.txt"), kPrompt);
    // The shell got a reset screen: blank but for the pause box.
    EXPECT_EQ(pc::screen_row_text(0), std::string(80, ' '));
    EXPECT_EQ(pc::screen_row_text(12), std::string(80, ' '));
    EXPECT_NE(pc::screen_row_text(22).find(kPause), std::string::npos);
}

TEST_F(DosShell, ResultDecidesBetweenPauseAndErrorAndTheScreenComesBackExactly) {
    struct Case {
        const char* what;
        bool comspec_is_script;
        const char* status;  // what the script ends with
        const char* box;     // the text the box shows, and its row
        int box_row;
    };
    const Case cases[] = {
        {"ran and returned 0", true, "0", kPause, 22},
        {"ran and returned 3", true, "3", kLoadError, 9},
        {"nothing to run", false, "0", kLoadError, 9},
    };
    for (const Case& c : cases) {
        boot();
        tree.file("exit_status.txt", c.status);
        // Nothing to run: COMSPEC names no file and PATH holds no command.com.
        ::setenv("COMSPEC", c.comspec_is_script ? tree.path("shell.sh").c_str() : tree.path("absent.com").c_str(), 1);
        ::setenv("PATH", tree.path("nowhere").c_str(), 1);
        const Screen before = screen();
        EXPECT_THROW(dos_shell(), pc::ScriptExhausted) << c.what;
        EXPECT_NE(pc::screen_row_text(c.box_row).find(c.box), std::string::npos)
            << c.what << ": row " << c.box_row << " is " << pc::screen_row_text(c.box_row);
        EXPECT_EQ(pc::screen_text().find(c.box == kPause ? kLoadError : kPause), std::string::npos) << c.what;

        boot();
        press_a_key();
        dos_shell();
        EXPECT_TRUE(script().script_finished()) << c.what << ": the box did not wait for its key";
        EXPECT_TRUE(screen() == before) << c.what << ": screen or cursor not restored";
    }
}

TEST_F(DosShell, SecondShellReplacesThePromptEntry) {
    ::setenv("COMSPEC", tree.path("shell.sh").c_str(), 1);
    ::setenv("PROMPT", "$P$G", 1);
    press_a_key();
    dos_shell();
    press_a_key();
    dos_shell();
    EXPECT_EQ(prompt_entries(), 1);
    EXPECT_STREQ(std::getenv("PROMPT"), kPrompt);
}

TEST_F(DosShell, ExtendedLogRecordsTheDrop) {
    ::setenv("COMSPEC", tree.path("shell.sh").c_str(), 1);
    for (const int extended : {1, 0}) {
        const std::string name = extended ? "on.log" : "off.log";
        log_file_path = pc::host_to_dos_path(tree.path(name));
        settings.extended_log = static_cast<std::uint16_t>(extended);
        press_a_key();
        dos_shell();
        if (extended)
            EXPECT_NE(tree.read(name).find("-> Dropped To DOS Level\r\n"), std::string::npos) << tree.read(name);
        else
            EXPECT_FALSE(tree.exists(name));
    }
}

TEST_F(DosShell, F10InAFieldOpensTheShellOnlyWhereTheFormAllowsIt) {
    struct Case {
        int context;
        bool shell;
    };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {4, false}};
    ::setenv("COMSPEC", tree.path("shell.sh").c_str(), 1);
    for (const Case& c : cases) {
        boot();
        std::remove(tree.path("args.txt").c_str());
        help_context = static_cast<std::int16_t>(c.context);
        const Screen before = screen();
        script().key(pc::keys::kF10);
        if (c.shell) press_a_key();  // for the pause box
        EXPECT_EQ(field_key(), -0x44) << c.context;
        EXPECT_EQ(tree.exists("args.txt"), c.shell) << c.context;
        EXPECT_TRUE(script().script_finished()) << c.context;
        EXPECT_TRUE(screen() == before) << c.context;
    }
}

}  // namespace

namespace {

// F9's editor command: one the command processor could not start, or that
// failed, is told in a box that waits for a key before the form comes
// back; one that went well comes back at once. The script's status stands
// for what the command processor answered.
TEST_F(DosShell, AnEditorCommandThatFailedIsToldAndWaitsForAKey) {
    struct Case {
        const char* status;
        const char* told;  // null: nothing
    } cases[] = {
        {"0", nullptr},
        {"127", "Bad command or file name: EDLIN"},
        {"126", "The editor EDLIN could not be started."},
        {"2", "The editor EDLIN ended with status 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        boot();
        tree.file("exit_status.txt", c.status);
        ::setenv("COMSPEC", tree.path("shell.sh").c_str(), 1);
        const Screen before = screen();
        if (c.told == nullptr) {
            edit_batch_file("EDLIN C:\\RUN.BAT");
            EXPECT_TRUE(screen() == before) << "the form did not come back at once";
            continue;
        }
        EXPECT_THROW(edit_batch_file("EDLIN C:\\RUN.BAT"), pc::ScriptExhausted) << "no box waited";
        EXPECT_NE(pc::screen_text().find(c.told), std::string::npos) << pc::screen_text();
        boot();
        press_a_key();
        edit_batch_file("EDLIN C:\\RUN.BAT");
        EXPECT_TRUE(script().script_finished()) << "the box did not wait for its key";
        EXPECT_TRUE(screen() == before) << "screen or cursor not restored";
    }
}

}  // namespace

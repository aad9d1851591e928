// Every way DORMEK.DAT changes, failed and killed at each host step of its
// commit (create, owner and mode, write, flush, sync, close, rename): the
// file afterwards is byte for byte the old one or the new one, never a
// mixture, and a failure is always told (a box in the menu program, a
// status and a line on standard error in the tools). The setup actions run
// as the user drives them, by keys on the scripted machine; dormek import
// and convdat through their own entry points. A kill is a forked child
// ending at that step with no clean-up at all, as SIGKILL ends a process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/converter.h"
#include "dormek/commands.h"
#include "menu/data/menu_file.h"
#include "menu/setup/banner_title_fill.h"
#include "menu/setup/colour_configuration.h"
#include "menu/setup/menu_structure.h"
#include "menu/setup/selection_editor.h"
#include "menu/setup/setup_menu.h"
#include "menu/setup/system_configuration.h"
#include "tests/menu/setup/fixtures/setup_machine.h"
#include "tests/support/failing_steps.h"
#include "tests/support/memory_streams.h"

namespace {

using namespace setup_test;
using test_support::FailingSteps;
using test_support::StepEnd;

pc::BiosKey ch(char c) { return pc::key_for_character(static_cast<std::uint8_t>(c)); }
pc::ScriptedBackend& script() { return pc::scripted(); }

MenuRecord menu_of(int number, const char* title, const std::vector<std::pair<const char*, const char*>>& entries) {
    MenuRecord m = default_main_menu(false);
    set_text(m.title, title);
    m.menu_number = static_cast<std::int16_t>(number);
    m.selection_count = static_cast<std::int16_t>(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        set_text(m.description[i], entries[i].first);
        const char* link = entries[i].second;
        set_text(m.file_name[i], link != nullptr ? link : "PROG.EXE");
        m.kind[i] = link != nullptr ? SubMenu : Direct;
        m.prompt_command_line[i] = 0;
    }
    return m;
}

// Three menus, no spare record (a new sub-menu appends one): the main menu
// with three programs and two links, and its two sub-menus.
void write_tree() {
    MenuFileHeader header = default_menu_header();
    header.record_count = 3;
    header.menu_count = 3;
    header.blank_minutes = 0;
    const std::vector<MenuRecord> menus = {
        menu_of(0, " MAIN ", {{"Alpha", nullptr}, {"Beta", nullptr}, {"Gamma", nullptr}, {"Tools", "1"}, {"Games", "2"}}),
        menu_of(1, " TOOLS ", {{"- Return To Previous Menu", "0"}, {"Editor", nullptr}}),
        menu_of(2, " GAMES ", {{"- Return To Previous Menu", "0"}, {"Chess", nullptr}}),
    };
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (const MenuRecord& m : menus) bytes.append(reinterpret_cast<const char*>(&m), sizeof m);
    std::ofstream("DORMEK.DAT", std::ios::binary | std::ios::trunc) << bytes;
}

// What an action is told with when its commit fails: in the menu program a
// box (the " Error " frame is on the screen when the script runs out at
// it); in a tool its status and its message.
struct Told {
    bool told = false;
    std::string what;
};

struct Action {
    const char* name;
    int menu;                              // the current menu it starts on
    std::function<void()> keys;            // what the user types
    std::function<Told(ReplacementSteps&)> run;  // the action on those steps
};

class OneCommit : public SetupMachine {
protected:
    // Boots afresh on the tree, as start-up reads it, with menu `menu`
    // current, the keys typed ahead, and the action run on `steps`.
    static Told run_action(const Action& a, ReplacementSteps& steps) {
        boot();
        write_tree();
        load_header();
        EXPECT_EQ(read_menu(static_cast<std::int16_t>(a.menu)), 0);
        load_working_settings();
        menu_file_state.steps = &steps;
        a.keys();
        const Told told = a.run(steps);
        menu_file_state.steps = nullptr;
        return told;
    }
};

// A setup routine run to its end or to the script's: told when it stopped
// at an error box, or ended the program.
std::function<Told(ReplacementSteps&)> setup(void (*routine)()) {
    return [routine](ReplacementSteps&) {
        Told t;
        try {
            routine();
        } catch (const pc::ScriptExhausted&) {
            t.told = pc::screen_text().find(" Error ") != std::string::npos;
            t.what = "stopped at a box";
        } catch (const pc::ProgramExit& e) {
            t.told = true;
            t.what = "ended with " + std::to_string(e.status);
        }
        return t;
    };
}

const std::vector<Action>& actions() {
    static const std::vector<Action> all = {
        {"add", 0, [] { script().type("Delta").key(keys::kEnter).type("VI").key(keys::kCtrlEnter).key(ch('N')); },
         setup(add_selection)},
        {"sort", 0, [] { script().type("Aardvark").key(keys::kEnter).type("VI").key(keys::kCtrlEnter).key(ch('Y')); },
         setup(add_selection)},
        {"edit", 0,
         [] {
             script().key(keys::kEnter).key(keys::kCtrlEnd).type("Alpha Two").key(keys::kCtrlEnter).key(ch('N'));
         },
         setup(edit_selection)},
        {"delete with a kept copy", 0,
         [] { script().key(keys::kDown).key(keys::kEnter).key(ch('Y')).key(ch('Y')); },
         setup([] { delete_selection(-1); })},
        {"move", 0, [] { script().key(keys::kEnter).key(keys::kDown).key(keys::kEnter).key(ch('Y')); },
         setup(move_selection)},
        {"create sub-menu", 0,
         [] {
             script().key(keys::kEnter);  // "Increasing Menu Count by ONE!"
             script().type("Music").key(keys::kEnter).type("MUSIC").key(keys::kCtrlEnter).key(ch('N'));
         },
         setup(create_sub_menu)},
        {"zap", 1, [] { script().key(ch('Y')).key(ch('N')); }, setup(zap_menu)},
        {"system configuration", 0,
         [] { script().key(ch('7')).key(keys::kEnter).type("12").key(keys::kEnter).key(keys::kCtrlEnter); },
         setup([] { system_configuration(); })},
        {"colours", 0, [] { script().key(keys::kF7).key(keys::kEsc).key(ch('Y')); }, setup(colour_configuration)},
        {"banner", 0, [] { script().key(keys::kCtrlEnd).type("NEW BANNER").key(keys::kEnter); },
         setup(edit_billboard)},
        {"title", 0, [] { script().key(keys::kCtrlEnd).type("NEW TITLE").key(keys::kEnter); }, setup(change_title)},
        {"fill string", 0, [] { script().type("XY").key(keys::kEnter); }, setup(edit_fill_string)},
        {"master password", 0, [] { script().type("SECRET").key(keys::kEnter); }, setup(change_master_password)},
        {"dormek import", 0, [] {},
         [](ReplacementSteps& steps) {
             std::ofstream("menus.toml") << "[[menu]]\nnumber = 0\ntitle = \" IMPORTED \"\n\n"
                                            "[[menu.selection]]\ndescription = \"Write a letter\"\n"
                                            "kind = \"direct\"\nfile_name = \"EDIT.COM\"\n";
             test_support::MemoryIn in("");
             test_support::MemoryOut out, err;
             const int status = import_command("menus.toml", "DORMEK.DAT", {in.file(), out.file(), err.file()}, steps);
             return Told{status != 0 && !err.text().empty(), err.text()};
         }},
        {"convdat", 0, [] {},
         [](ReplacementSteps& steps) {
             OldMenuFileHeader header{};
             std::snprintf(header.billboard, sizeof header.billboard, "OLD");
             header.record_count = 1;
             header.menu_count = 1;
             OldMenuRecord record{};
             std::snprintf(record.title, sizeof record.title, " OLD MAIN ");
             record.selection_count = 1;
             std::snprintf(record.description[0], sizeof record.description[0], "Old program");
             std::snprintf(record.file_name[0], sizeof record.file_name[0], "OLD.EXE");
             record.kind[0] = Direct;
             std::ofstream old("DORMEK.OLD", std::ios::binary);
             old.write(reinterpret_cast<const char*>(&header), sizeof header);
             old.write(reinterpret_cast<const char*>(&record), sizeof record);
             old.close();
             test_support::MemoryOut out, err;
             const int status = run_convdat(out.file(), err.file(), steps);
             return Told{status != 0 && !err.text().empty(), err.text()};
         }},
    };
    return all;
}

TEST_F(OneCommit, EveryActionFailedOrKilledAtAnyStepLeavesTheOldOrTheNewFile) {
    for (const Action& a : actions()) {
        SCOPED_TRACE(a.name);
        // The action as it goes through, counting the steps of its commit.
        FailingSteps counting(0);
        const Told clean = run_action(a, counting);
        ASSERT_FALSE(clean.told) << "the action itself failed: " << clean.what;
        const std::string new_bytes = file();
        write_tree();
        const std::string old_bytes = file();
        ASSERT_NE(new_bytes, old_bytes) << "the action changed nothing";
        const int steps = static_cast<int>(counting.calls.size());

        ASSERT_GE(steps, 7) << "create, owner and mode, write, flush, sync, close, rename";
        EXPECT_EQ(std::count(counting.calls.begin(), counting.calls.end(), std::string("rename")), 1)
            << "one commit, one rename";

        for (int at = 1; at <= steps; ++at) {
            SCOPED_TRACE("step " + std::to_string(at) + ": " + counting.calls[static_cast<std::size_t>(at - 1)]);
            FailingSteps failing(at);
            const Told told = run_action(a, failing);
            EXPECT_TRUE(told.told) << "a failed " << failing.failed << " was not told";
            EXPECT_TRUE(file() == old_bytes) << "the file changed although the commit failed";

            const pid_t child = ::fork();
            if (child == 0) {
                FailingSteps killing(at, StepEnd::Kill);
                run_action(a, killing);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == test_support::kKilledStatus)
                << "the child was not killed at that step";
            const std::string left = file();
            EXPECT_TRUE(left == old_bytes || left == new_bytes) << "a torn file after a kill";
        }
    }
}

}  // namespace

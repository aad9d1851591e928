// What the whole-program tests that start the system from `dkv` share: a
// temporary directory with a prepared DORMEK.DAT (one menu, titled
// " SESSION TEST "), the options that start dkv in it as a user would (the
// built programs along PATH, a runtime directory of its own so the session's
// mapping file can be watched), and the waits on the libvterm screen that
// every such test makes: the menu shown, a text shown, Return to DOS.
//
// Used by session_test.cpp and cycle_test.cpp; DKV_PATH comes from
// tests/terminal/CMakeLists.txt.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/data/menu_file_format.h"
#include "tests/support/menu_file_fixture.h"
#include "tests/support/pty_terminal.h"
#include "tests/support/temp_directory.h"

namespace dkvtest {

namespace fs = std::filesystem;
using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;

inline constexpr Millis kWait{10000};  // bounds each wait for the programs; nothing is timed
inline constexpr const char* kTitle = "┤ SESSION TEST ├";

using test_support::TempDir;

// The DOS form of a host path on C:, which is the host root.
inline std::string dos_path(const fs::path& p) {
    std::string s = "C:" + p.string();
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

struct Selection {
    const char* description;
    std::int16_t kind;
    const char* program_path;
    const char* file_name;
    const char* command_line;
    bool pause;
    bool prompt = false;  // "Prompt for Cmdln"
};

// work: the working directory of every selection; empty for none.
inline void write_menu(const fs::path& file, std::span<const Selection> selections, const std::string& work) {
    std::vector<menu_fixture::Entry> entries;
    for (const Selection& s : selections)
        entries.push_back({s.description, s.kind, s.program_path, s.file_name, s.command_line, work.c_str(), s.pause,
                           s.prompt});
    menu_fixture::write_menu_file(file, {"SESSION", " SESSION TEST ", 3}, entries);
}

// A run of the system: a menu directory with DORMEK.DAT, a working
// directory for the selections, and a runtime directory of its own, so that
// the session's mapping file can be watched.
struct System {
    TempDir dir;
    fs::path menu_dir, work_dir, runtime_dir;
    explicit System(std::span<const Selection> selections) {
        menu_dir = dir.path / "menu";
        work_dir = dir.path / "work";
        runtime_dir = dir.path / "run";
        fs::create_directories(menu_dir);
        fs::create_directories(work_dir);
        fs::create_directories(runtime_dir);
        fs::permissions(runtime_dir, fs::perms::owner_all);
        write_menu(menu_dir / "DORMEK.DAT", selections, dos_path(work_dir));
    }
    LaunchOptions dkv() const {
        LaunchOptions o;
        // The harness looks argv[0] up along its own PATH, not the child's.
        o.argv = {DKV_PATH};
        o.working_directory = menu_dir.string();
        const std::string bin = fs::path(DKV_PATH).parent_path().string();
        o.environment = {{"PATH", bin + ":/usr/bin:/bin"},
                         {"DKVBAT", ""},
                         {"XDG_RUNTIME_DIR", runtime_dir.string()},
                         {"PC_SESSION", ""},
                         {"COMSPEC", ""}};
        return o;
    }
    std::vector<fs::path> session_files() const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(runtime_dir)) files.push_back(e.path());
        return files;
    }
};

inline bool screen_has(const PtyTerminal& t, const std::string& text) {
    return t.screen_text().find(text) != std::string::npos;
}

inline ::testing::AssertionResult shows(PtyTerminal& t, const std::string& text) {
    if (t.wait_until([&] { return screen_has(t, text); }, kWait)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" did not appear:\n" << t.screen_text();
}

// Keys are sent once the screen has been still a while: the selection list
// drops a key already waiting when it is drawn (first_run_test.cpp).
inline void settle(PtyTerminal& t) { t.wait_quiet(Millis(300), kWait); }

inline ::testing::AssertionResult menu_shown(PtyTerminal& t) {
    if (!t.wait_until([&] { return t.alternate_screen() && screen_has(t, kTitle); }, kWait))
        return ::testing::AssertionFailure() << "the menu did not show:\n" << t.screen_text();
    settle(t);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult one_private_session_file(const System& s) {
    const auto files = s.session_files();
    if (files.size() != 1) return ::testing::AssertionFailure() << files.size() << " files in the runtime directory";
    struct stat st{};
    if (stat(files[0].c_str(), &st) != 0) return ::testing::AssertionFailure() << "cannot stat " << files[0];
    if ((st.st_mode & 0777) != 0600)
        return ::testing::AssertionFailure() << files[0] << " has mode " << std::oct << (st.st_mode & 0777);
    if (files[0].filename().string().rfind("pc-session-", 0) != 0)
        return ::testing::AssertionFailure() << "unexpected file " << files[0];
    return ::testing::AssertionSuccess();
}

// Esc, Y: the menu program ends with 255, the launcher too, the session
// ends with the launcher's status, the mapping file is gone and the terminal
// is as the shell left it.
inline ::testing::AssertionResult return_to_dos(PtyTerminal& t, const System& s) {
    t.send_key(VTERM_KEY_ESCAPE);
    if (!t.wait_until([&] { return screen_has(t, "Return to DOS (Y/N)?"); }, kWait))
        return ::testing::AssertionFailure() << "no quit question:\n" << t.screen_text();
    t.send_text("Y");
    const auto e = t.wait_exit(kWait);
    if (!e) return ::testing::AssertionFailure() << "the session did not end:\n" << t.screen_text();
    if (!e->exited) return ::testing::AssertionFailure() << "killed by signal " << e->signal;
    if (e->status != 255) return ::testing::AssertionFailure() << "exit status " << e->status;
    if (t.alternate_screen()) return ::testing::AssertionFailure() << "the alternate screen is still on";
    if (!t.cursor().visible) return ::testing::AssertionFailure() << "the cursor is still hidden";
    if (t.mouse_mode() != VTERM_PROP_MOUSE_NONE)
        return ::testing::AssertionFailure() << "mouse reporting is still on (" << t.mouse_mode() << ")";
    if (!s.session_files().empty()) return ::testing::AssertionFailure() << "the mapping file was left behind";
    return ::testing::AssertionSuccess();
}

}  // namespace dkvtest

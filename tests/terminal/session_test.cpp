// The whole system as a user starts it: `dkv` typed in a directory that
// holds a prepared DORMEK.DAT, in a pseudo-terminal behind libvterm, with the
// built programs along PATH. What only real processes show: the machine
// session (one owner-only mapping file while it runs, none after), the
// terminal handed to children and taken back, a Direct selection's command
// run by the launcher in its working directory and the same menu coming
// back, a Batch selection's file run by the session's command processor
// whose last line starts DKV again, and the end with status 255.
//
// The selections run /usr/bin/touch, a real host program that leaves a file
// in the directory it was started in.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/data/menu_file_format.h"
#include "tests/support/pty_terminal.h"

namespace {

namespace fs = std::filesystem;
using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;

constexpr Millis kWait{10000};  // bounds each wait for the programs; nothing is timed
constexpr const char* kTitle = "┤ SESSION TEST ├";

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/session_test.XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The DOS form of a host path on C:, which is the host root.
std::string dos_path(const fs::path& p) {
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
};

// touch's argument is the file it makes in the working directory.
constexpr Selection kSelections[] = {
    {"Touch Direct", Direct, "C:\\usr\\bin", "touch", "direct.txt", false},
    {"Touch Pause", Direct, "C:\\usr\\bin", "touch", "paused.txt", true},
    {"Touch Batch", Batch, "C:\\usr\\bin", "touch", "batch.txt", false},
};

// work: the working directory of every selection; empty for none.
void write_menu(const fs::path& file, std::span<const Selection> selections, const std::string& work) {
    MenuFileHeader header{};
    std::strcpy(header.billboard, "SESSION");
    header.record_count = 1;
    header.menu_count = 1;
    header.clock_mode = -1;
    header.mouse_sensitivity = 3;
    std::strcpy(header.editor_name, "EDLIN");
    MenuRecord menu{};
    std::strcpy(menu.title, " SESSION TEST ");
    const std::uint8_t colours[10] = {0xC5, 0xC5, 0x1E, 0x17, 0x71, 0x14, 0x71, 0x1F, 0x19, 0};
    std::memcpy(&menu.shadow_flag, colours, sizeof colours);
    int i = 0;
    for (const Selection& s : selections) {
        std::strcpy(menu.description[i], s.description);
        std::strcpy(menu.file_name[i], s.file_name);
        std::strcpy(menu.program_path[i], s.program_path);
        std::strcpy(menu.working_directory[i], work.c_str());
        std::strcpy(menu.command_line[i], s.command_line);
        menu.pause_on_return[i] = s.pause ? 0xFF : 0;
        menu.kind[i] = s.kind;
        ++i;
    }
    menu.selection_count = static_cast<std::int16_t>(i);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&menu), sizeof menu);
}

// A run of the system: a menu directory with DORMEK.DAT, a working
// directory for the selections, and a runtime directory of its own, so that
// the session's mapping file can be watched.
struct System {
    TempDir dir;
    fs::path menu_dir, work_dir, runtime_dir;
    System() {
        menu_dir = dir.path / "menu";
        work_dir = dir.path / "work";
        runtime_dir = dir.path / "run";
        fs::create_directories(menu_dir);
        fs::create_directories(work_dir);
        fs::create_directories(runtime_dir);
        fs::permissions(runtime_dir, fs::perms::owner_all);
        write_menu(menu_dir / "DORMEK.DAT", kSelections, dos_path(work_dir));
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

bool screen_has(const PtyTerminal& t, const std::string& text) {
    return t.screen_text().find(text) != std::string::npos;
}

::testing::AssertionResult shows(PtyTerminal& t, const std::string& text) {
    if (t.wait_until([&] { return screen_has(t, text); }, kWait)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" did not appear:\n" << t.screen_text();
}

// Keys are sent once the screen has been still a while: the selection list
// drops a key already waiting when it is drawn (first_run_test.cpp).
void settle(PtyTerminal& t) { t.wait_quiet(Millis(300), kWait); }

::testing::AssertionResult menu_shown(PtyTerminal& t) {
    if (!t.wait_until([&] { return t.alternate_screen() && screen_has(t, kTitle); }, kWait))
        return ::testing::AssertionFailure() << "the menu did not show:\n" << t.screen_text();
    settle(t);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult one_private_session_file(const System& s) {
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
::testing::AssertionResult return_to_dos(PtyTerminal& t, const System& s) {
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

// A PC_SESSION left over from a session that has ended (its file gone) or
// naming a file that is no session is not joined: dkv starts a session of its
// own, as when the variable is not set.
TEST(Session, DkvShowsTheMenuAndReturnToDosEndsTheSessionWith255) {
    for (const char* stale : {"", "/nonexistent/pc-session-gone", "/etc/hostname"}) {
        SCOPED_TRACE(stale);
        System s;
        LaunchOptions o = s.dkv();
        for (auto& [name, value] : o.environment)
            if (name == "PC_SESSION") value = stale;
        PtyTerminal t(o);
        ASSERT_TRUE(menu_shown(t));
        EXPECT_TRUE(one_private_session_file(s));
        ASSERT_TRUE(return_to_dos(t, s));
        // What the launcher wrote before the menu took the screen is there again.
        EXPECT_TRUE(screen_has(t, "v3.10a")) << t.screen_text();
        EXPECT_TRUE(screen_has(t, "Loading. . .")) << t.screen_text();
    }
}

TEST(Session, WithoutTheMenuProgramTheLauncherSaysSoAndEndsWith1) {
    System s;
    LaunchOptions o = s.dkv();
    // dkv alone in a directory along PATH, without dormek.ovl beside it.
    const fs::path lone = s.dir.path / "lone";
    fs::create_directories(lone);
    fs::copy_file(DKV_PATH, lone / "dkv");
    o.argv = {(lone / "dkv").string()};
    o.environment[0] = {"PATH", lone.string() + ":/usr/bin:/bin"};
    PtyTerminal t(o);
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e) << t.screen_text();
    ASSERT_TRUE(e->exited);
    EXPECT_EQ(e->status, 1);
    EXPECT_TRUE(screen_has(t, "Cannot find the file DORMEK.OVL")) << t.screen_text();
    // The second and third lines follow each other without a line end, as
    // they stand; together they are 81 characters, so the terminal wraps
    // them, and the rows are read joined.
    std::string joined = t.screen_text();
    std::erase(joined, '\n');
    EXPECT_NE(joined.find("Please place a copy in somewhere in the DOS PATHThis should correct this problem."),
              std::string::npos)
        << t.screen_text();
    EXPECT_TRUE(s.session_files().empty());
}

// Each selection's cycle: chosen with the bar, its program runs in the
// working directory (the file appears there and nowhere else), the same menu
// comes back on the alternate screen, and Return to DOS still ends it all
// with 255. A pause waits for a key read raw by the launcher.
TEST(Session, EachSelectionRunsItsProgramInItsDirectoryAndTheMenuComesBack) {
    for (std::size_t index = 0; index < std::size(kSelections); ++index) {
        const Selection& sel = kSelections[index];
        SCOPED_TRACE(sel.description);
        System s;
        PtyTerminal t(s.dkv());
        ASSERT_TRUE(menu_shown(t));
        for (std::size_t i = 0; i < index; ++i) {
            t.send_key(VTERM_KEY_DOWN);
            settle(t);
        }
        t.send_key(VTERM_KEY_ENTER);
        const fs::path made = s.work_dir / sel.command_line;
        if (sel.pause) {
            ASSERT_TRUE(shows(t, "Press Any Key To Continue...")) << "while running " << sel.description;
            EXPECT_TRUE(fs::exists(made));
            EXPECT_FALSE(t.alternate_screen()) << "the menu has the terminal while the launcher waits";
            settle(t);
            t.send_text("x");
        }
        ASSERT_TRUE(t.wait_until([&] { return fs::exists(made); }, kWait)) << t.screen_text();
        EXPECT_FALSE(fs::exists(s.menu_dir / sel.command_line)) << "ran in the menu's directory";
        ASSERT_TRUE(menu_shown(t));
        EXPECT_TRUE(one_private_session_file(s));
        EXPECT_TRUE(return_to_dos(t, s));
    }
}

// A Direct command that changes the directory (CD \, run by the command
// processor, which keeps DOS's current directory in the session's memory)
// does not leave the next menu run there: had the launcher not gone back,
// the menu program would start at the root, find no DORMEK.DAT and show
// its first-start help instead of the menu.
TEST(Session, TheLauncherGoesBackToItsDirectoryAfterADirectCommandLeftIt) {
    System s;
    constexpr Selection kChangeDirectory[] = {{"Go To Root", Direct, "", "CD", "\\", false}};
    write_menu(s.menu_dir / "DORMEK.DAT", kChangeDirectory, "");
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    // The menu program leaves the screen for the command and comes back.
    ASSERT_TRUE(t.wait_until([&] { return !t.alternate_screen(); }, kWait)) << t.screen_text();
    ASSERT_TRUE(menu_shown(t));
    EXPECT_FALSE(screen_has(t, "Something Maybe Wrong"));
    EXPECT_TRUE(return_to_dos(t, s));
}

}  // namespace

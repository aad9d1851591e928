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
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

// touch's argument is the file it makes in the working directory.
constexpr Selection kSelections[] = {
    {"Touch Direct", Direct, "C:\\usr\\bin", "touch", "direct.txt", false},
    {"Touch Pause", Direct, "C:\\usr\\bin", "touch", "paused.txt", true},
    {"Touch Batch", Batch, "C:\\usr\\bin", "touch", "batch.txt", false},
};

// A run of the system on the selections above.
struct SessionSystem : System {
    SessionSystem() : System(kSelections) {}
};

// A PC_SESSION left over from a session that has ended (its file gone) or
// naming a file that is no session is not joined: dkv starts a session of its
// own, as when the variable is not set.
TEST(Session, DkvShowsTheMenuAndReturnToDosEndsTheSessionWith255) {
    for (const char* stale : {"", "/nonexistent/pc-session-gone", "/etc/hostname"}) {
        SCOPED_TRACE(stale);
        SessionSystem s;
        LaunchOptions o = s.dkv();
        for (auto& [name, value] : o.environment)
            if (name == "PC_SESSION") value = stale;
        PtyTerminal t(o);
        ASSERT_TRUE(menu_shown(t));
        EXPECT_TRUE(one_private_session_file(s));
        ASSERT_TRUE(return_to_dos(t, s));
        // The menu program cleared the PC's screen before it ended, and the
        // terminal shows it so: nothing of the launcher's lines or the menu.
        EXPECT_EQ(t.screen_text(), std::string(static_cast<std::size_t>(t.rows()), '\n'));
        EXPECT_EQ(t.cursor().row, 0);
        EXPECT_EQ(t.cursor().column, 0);
    }
}

TEST(Session, WithoutTheMenuProgramTheLauncherSaysSoAndEndsWith1) {
    SessionSystem s;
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
        SessionSystem s;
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

// The menu program looks for type-ahead before it draws: the screen as the
// mode set left it (grey blanks) would then be a whole frame sent and at
// once drawn over. The first screen the terminal is sent is the menu, at
// the start and when the menu comes back after a Direct command. On a
// terminal that cannot clear to a background colour (tmux's entry, no bce)
// such a frame is rows of blanks.
TEST(Session, TheFirstScreenSentIsTheMenuNotABlankOne) {
    SessionSystem s;
    LaunchOptions o = s.dkv();
    o.environment.emplace_back("TERM", "tmux-256color");
    o.record_output = true;
    PtyTerminal t(o);
    ASSERT_TRUE(menu_shown(t));
    const std::string blank_row(80, ' ');
    EXPECT_EQ(t.output().find(blank_row), std::string::npos) << "a row of blanks before the menu";
    const std::size_t first_menu = t.output().size();
    t.send_key(VTERM_KEY_ENTER);  // Touch Direct
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(s.work_dir / "direct.txt"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(menu_shown(t));
    // From where the new menu program takes the terminal (the old one
    // cleared its screen as it ended, which is a screen it drew).
    const std::size_t restart = t.output().find("\033[?1049h", first_menu);
    ASSERT_NE(restart, std::string::npos);
    EXPECT_EQ(t.output().find(blank_row, restart), std::string::npos) << "a row of blanks before the menu came back";
    EXPECT_TRUE(return_to_dos(t, s));
}

// The batch file of a Batch selection runs our own command.com (the same
// file as dkv, so the session's host goes on as it in a forked child rather
// than loading it): when that child ends, the session's file stays the
// host's, and the DKV at the batch file's end joins the same session.
TEST(Session, OurCommandProcessorRunFromABatchFileLeavesTheSessionsFile) {
    const std::string bin = dos_path(fs::path(DKV_PATH).parent_path());
    const Selection batch_ver[] = {{"Batch Ver", Batch, bin.c_str(), "command.com", "/C VER", false}};
    System s(batch_ver);
    LaunchOptions o = s.dkv();
    o.record_output = true;
    PtyTerminal t(o);
    ASSERT_TRUE(menu_shown(t));
    ASSERT_TRUE(one_private_session_file(s));
    const fs::path before = s.session_files().front();
    const std::size_t from = t.output().size();
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return t.output().find("MS-DOS Version", from) != std::string::npos; }, kWait))
        << t.screen_text();
    ASSERT_TRUE(t.wait_until([&] { return t.output().find("\033[?1049h", from) != std::string::npos; }, kWait));
    ASSERT_TRUE(menu_shown(t));
    EXPECT_TRUE(one_private_session_file(s));
    EXPECT_EQ(s.session_files(), std::vector<fs::path>{before}) << "a session of its own for the DKV after the command";
    EXPECT_TRUE(return_to_dos(t, s));
}

// The menu program the launcher starts again after a Direct command is the
// same file, continued in a fork: it joins the session by the memory it
// inherited, not by opening the file PC_SESSION names. With that file gone
// meanwhile (a cleaner of the runtime directory), the menu that comes back
// is still the session's: had it looked for the file, it would have started
// a session of its own, with a file of its own.
TEST(Session, TheMenuAfterADirectCommandJoinsByTheMemoryItInherited) {
    SessionSystem s;
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    ASSERT_TRUE(one_private_session_file(s));
    fs::remove(s.session_files().front());
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(s.work_dir / "direct.txt"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(menu_shown(t));
    EXPECT_EQ(s.session_files(), std::vector<fs::path>{}) << "a session of its own for the menu after the command";
    EXPECT_TRUE(return_to_dos(t, s));
}

// A Direct command that changes the directory (CD \, run by the command
// processor, which keeps DOS's current directory in the session's memory)
// does not leave the next menu run there: had the launcher not gone back,
// the menu program would start at the root, find no DORMEK.DAT and show
// its first-start help instead of the menu.
TEST(Session, TheLauncherGoesBackToItsDirectoryAfterADirectCommandLeftIt) {
    SessionSystem s;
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

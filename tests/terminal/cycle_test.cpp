// Two more whole-program cycles started from `dkv`, in a pseudo-terminal
// behind libvterm (the system as dkv_system.h prepares it):
//
// - The parameter prompt of a Direct selection: what the user types is
//   handed to the program as its argument words, split at blanks the DOS
//   way, and nothing in it is read by a host shell. The program is a small
//   #! script the test writes, which puts each argument it gets on a line of
//   its own in args.out in its working directory.
// - The DOS shell opened with F10 from the "~~" start-time field: its own
//   prompt, a host command run from it, EXIT, the pause box, and the screen
//   back as it was.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"

namespace {

using namespace dkvtest;

// Written by the user at the prompt. Every piece of it would start a
// program, or end one, if a host shell ever read the command line.
constexpr const char* kHostileAnswer = "a;b & c $(touch PWNED) `touch PWNED2`";
// The same text split at blanks: the words the program is to get.
const std::vector<std::string> kHostileWords = {"a;b", "&", "c", "$(touch", "PWNED)", "`touch", "PWNED2`"};

// Every file below root whose name is one of the names the answer would
// create; empty when nothing ran it.
std::vector<fs::path> planted_files(const fs::path& root) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (name == "PWNED" || name == "PWNED2") found.push_back(e.path());
    }
    return found;
}

std::vector<std::string> lines_of(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The host program of the parameter tests, in a directory of its own
// (bin/ of the test directory), named without an extension, which the
// command processor's lookup finds as given.
fs::path write_argument_writer(const fs::path& root) {
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    const fs::path script = bin / "args";
    std::ofstream(script) << "#!/bin/sh\n"
                             "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > args.out\n";
    fs::permissions(script, fs::perms::owner_all);
    return bin;
}

// One Direct selection that prompts; its program path is filled in once the
// test directory exists.
struct PromptSystem : System {
    explicit PromptSystem(const char* command_line)
        : System(std::span<const Selection>{}) {
        const std::string bin = dos_path(write_argument_writer(dir.path));
        const Selection sel[] = {{"Ask Arguments", Direct, bin.c_str(), "args", command_line, false, true}};
        write_menu(menu_dir / "DORMEK.DAT", sel, dos_path(work_dir));
    }
};

// The answer goes in as typed, the program runs from the working directory
// and the menu comes back; then the arguments and the absence of any file
// the answer names are checked.
void run_with_answer(PromptSystem& s, PtyTerminal& t, const std::string& window_text) {
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, window_text));
    settle(t);
    t.send_text(kHostileAnswer);
    ASSERT_TRUE(shows(t, kHostileAnswer)) << "the field did not take the answer as typed";
    t.send_key(VTERM_KEY_ENTER);
    const fs::path out = s.work_dir / "args.out";
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(out); }, kWait)) << t.screen_text();
    ASSERT_TRUE(menu_shown(t));
    EXPECT_EQ(lines_of(out), kHostileWords);
    EXPECT_EQ(planted_files(s.dir.path), std::vector<fs::path>{});
    EXPECT_TRUE(return_to_dos(t, s));
    // The session has ended: anything it started has ended too, so a file
    // made late would be here by now.
    EXPECT_EQ(planted_files(s.dir.path), std::vector<fs::path>{});
}

// A label and a marker: one parameter window showing the label, whose
// answer becomes the command line.
TEST(Cycle, AParameterAnswerReachesTheProgramAsItsWordsAndRunsNothingElse) {
    PromptSystem s("Words:@");
    PtyTerminal t(s.dkv());
    run_with_answer(s, t, "Words:");
}

// No marker: the command-line window asks for the whole command line.
TEST(Cycle, AWholeCommandLineTypedAtThePromptRunsNothingElse) {
    PromptSystem s("");
    PtyTerminal t(s.dkv());
    run_with_answer(s, t, "Command Line:");
}

// The screen as a test compares it: the text of every row and the cursor.
std::string screen_and_cursor(const PtyTerminal& t) {
    const auto c = t.cursor();
    std::ostringstream o;
    o << t.screen_text() << "cursor " << c.row << "," << c.column << (c.visible ? " shown" : " hidden") << '\n';
    return o.str();
}

// F10 in the start-time field (help context 1) opens the DOS shell on a
// cleared screen; what the user types there runs in DOS's current
// directory, the menu's; EXIT brings the pause box, and a key the screen
// exactly as it was. Esc then leaves the field without running anything.
TEST(Cycle, F10InTheTimeFieldOpensTheDosShellAndTheScreenComesBackAsItWas) {
    constexpr Selection kTimed[] = {{"Touch Later", Direct, "C:\\usr\\bin", "touch", "timed.txt ~~", false}};
    System s(kTimed);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_ENTER);
    ASSERT_TRUE(shows(t, "┤ Time ├"));
    ASSERT_TRUE(shows(t, "F1=HELP"));
    settle(t);
    const std::string before = screen_and_cursor(t);

    t.send_key(termtest::function_key(10));
    ASSERT_TRUE(shows(t, "Type EXIT to return to DORMEK"));
    // The prompt's second line: the current path and ">", the menu's
    // directory, which SAFERUN has not left before the time is asked.
    const std::string path_prompt = dos_path(s.menu_dir) + ">";
    ASSERT_TRUE(t.wait_until(
        [&] {
            for (int r = 0; r + 1 < t.rows(); ++r)
                if (t.row_text(r) == "Type EXIT to return to DORMEK" && t.row_text(r + 1) == path_prompt) return true;
            return false;
        },
        kWait))
        << "expected the prompt line \"" << path_prompt << "\" below:\n"
        << t.screen_text();
    EXPECT_FALSE(screen_has(t, kTitle)) << "the shell did not get a cleared screen";
    settle(t);

    t.send_text("touch SHELLRAN\r");
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(s.menu_dir / "SHELLRAN"); }, kWait)) << t.screen_text();
    settle(t);
    t.send_text("echo hi > out.txt\r");
    ASSERT_TRUE(t.wait_until([&] { return fs::exists(s.menu_dir / "out.txt"); }, kWait)) << t.screen_text();
    settle(t);
    // ECHO writes everything after its blank up to the redirection, the
    // blank before ">" included, as DOS's does, and ends the line in a
    // file with DOS's CR LF.
    EXPECT_EQ(lines_of(s.menu_dir / "out.txt"), std::vector<std::string>{"hi \r"});

    t.send_text("EXIT\r");
    ASSERT_TRUE(shows(t, "┤ The Dormek Menu ├"));
    ASSERT_TRUE(shows(t, "Press any key to return to menu. . ."));
    settle(t);
    t.send_text("x");
    ASSERT_TRUE(t.wait_until([&] { return screen_and_cursor(t) == before; }, kWait))
        << "before F10:\n" << before << "now:\n" << screen_and_cursor(t);
    settle(t);
    EXPECT_EQ(screen_and_cursor(t), before);

    // Still in the time field: Esc leaves it and the run is abandoned.
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(t.wait_until([&] { return !screen_has(t, "┤ Time ├"); }, kWait)) << t.screen_text();
    ASSERT_TRUE(menu_shown(t));
    EXPECT_FALSE(fs::exists(s.work_dir / "timed.txt"));
    EXPECT_FALSE(fs::exists(s.menu_dir / "timed.txt"));
    EXPECT_TRUE(return_to_dos(t, s));
}

}  // namespace

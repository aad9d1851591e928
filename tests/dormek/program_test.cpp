// The built dormek program, for what only a real process shows: its command
// line and exit status, the file it takes when none is named, and edit's
// editor, questions, temporary file and signals. The editors are small shell
// scripts written by each test; TMPDIR is a directory of the test's own, so
// a temporary file left behind shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/dormek/command_fixture.h"
#include "tests/dormek/system_menu_file.h"
#include "tests/pc/dos_test_tree.h"

namespace {

using dormek_test::names_in;

struct ProgramRun {
    int status = -1;  // the exit status, or -1 when ended by a signal
    int signal = 0;
    std::string out, err;
};

struct Launch {
    std::vector<std::string> arguments;
    std::string directory;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string input;  // standard input
};

// Runs dormek; its streams go to files in a directory of their own.
ProgramRun run_dormek(const Launch& launch) {
    dos_test::TempTree streams;
    streams.file("in", launch.input);
    const std::string in = streams.path("in"), out = streams.path("out"), err = streams.path("err");
    std::vector<std::string> words = {DORMEK_PATH};
    words.insert(words.end(), launch.arguments.begin(), launch.arguments.end());
    const pid_t pid = fork();
    if (pid == 0) {
        const int in_fd = open(in.c_str(), O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(launch.directory.c_str()) != 0) _exit(126);
        dup2(in_fd, STDIN_FILENO);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        unsetenv("VISUAL");
        unsetenv("EDITOR");
        for (const auto& [name, value] : launch.environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(DORMEK_PATH, argv.data());
        _exit(127);
    }
    ProgramRun run;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
    }
    run.out = streams.read("out");
    run.err = streams.read("err");
    return run;
}

TEST(DormekProgram, TheCommandLineIsReadAsUsual) {
    dos_test::TempTree dir;
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* out;  // found in standard output
        const char* err;  // found in standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: dormek COMMAND", ""},
        {{"export", "-h"}, 0, "dormek import FILE [DAT]", ""},
        {{"--version"}, 0, "dormek ", ""},
        {{}, 2, "", "which command"},
        {{"frob"}, 2, "", "there is no command \"frob\""},
        {{"import"}, 2, "", "import needs the text's file name"},
        {{"check", "a", "b"}, 2, "", "too many arguments for check"},
        {{"check", "-o", "x"}, 2, "", "-o is for export, not check"},
        {{"export", "-o"}, 2, "", "needs a file name"},
        {{"--frob"}, 2, "", "there is no option --frob"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.arguments));
        const ProgramRun run = run_dormek({k.arguments, dir.root(), {}, ""});
        EXPECT_EQ(run.status, k.status);
        EXPECT_NE(run.out.find(k.out), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(k.err), std::string::npos) << run.err;
    }
}

// Without a DAT, the commands take DORMEK.DAT in the current directory, in
// whatever case it is written; export writes into a file of its owner's.
TEST(DormekProgram, TheMenuFileOfTheCurrentDirectoryIsTakenInAnyCase) {
    dos_test::TempTree dir;
    dir.file("Dormek.Dat", dormek_test::system_menu_file());
    const ProgramRun shown = run_dormek({{"export"}, dir.root(), {}, ""});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("title = 'Games'"), std::string::npos);

    const ProgramRun saved = run_dormek({{"export", "-o", "menus.toml"}, dir.root(), {}, ""});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(dir.read("menus.toml"), shown.out);
    EXPECT_EQ(dir.permissions("menus.toml"), 0600u);  // it holds the passwords

    const ProgramRun checked = run_dormek({{"check"}, dir.root(), {}, ""});
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out, "Dormek.Dat: no problems found in its 4 menus\n");

    // The text and the menu file are never written over each other.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"export", "-o", "Dormek.Dat"}, {"import", "menus.toml", "menus.toml"}}) {
        SCOPED_TRACE(testing::PrintToString(words));
        const ProgramRun refused = run_dormek({words, dir.root(), {}, ""});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("itself"), std::string::npos) << refused.err;
    }
    EXPECT_EQ(dir.read("Dormek.Dat"), dormek_test::system_menu_file());
    EXPECT_EQ(dir.read("menus.toml"), shown.out);
}

// An edit session: DORMEK.DAT of a menu file in use in `dir`, the editor
// script `editor` (its body), and TMPDIR where the text goes.
class Edit : public testing::Test {
protected:
    void SetUp() override {
        dir.file("DORMEK.DAT", original);
        dir.dir("tmp");
    }
    ProgramRun edit(const std::string& editor_body, const std::string& answers = "",
                    std::vector<std::pair<std::string, std::string>> environment = {}) {
        dir.file("editor.sh", "#!/bin/sh\n" + editor_body + "\n");
        ::chmod(dir.path("editor.sh").c_str(), 0755);
        environment.emplace_back("EDITOR", dir.path("editor.sh"));
        environment.emplace_back("TMPDIR", dir.path("tmp"));
        return run_dormek({{"edit"}, dir.root(), environment, answers});
    }
    // The menu file as text now.
    std::string text_now() { return run_dormek({{"export"}, dir.root(), {}, ""}).out; }
    bool no_temporary_file() { return names_in(dir.path("tmp")).empty(); }

    dos_test::TempTree dir;
    const std::string original = dormek_test::system_menu_file();
};

TEST_F(Edit, AnEditedTextIsCheckedAndWritten) {
    const ProgramRun run = edit("sed -i 's/Word processor/Word wizard/' \"$1\"");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("wrote 4 menus to DORMEK.DAT"), std::string::npos) << run.err;
    EXPECT_NE(text_now().find("description = 'Word wizard'"), std::string::npos);
    EXPECT_TRUE(no_temporary_file());
}

TEST_F(Edit, AnUnchangedTextWritesNothing) {
    const ProgramRun run = edit("true");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("no changes were made; DORMEK.DAT was left as it was"), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("DORMEK.DAT"), original);
    EXPECT_TRUE(no_temporary_file());
}

TEST_F(Edit, ABadTextIsShownAndTheUserMayGiveUp) {
    for (const char* answers : {"n\n", "", "what?\nno\n"}) {
        SCOPED_TRACE(testing::PrintToString(answers));
        const ProgramRun run = edit("sed -i 's/^blank_minutes = 12$/blank_minutes = 120/' \"$1\"", answers);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(".toml:13:17: blank_minutes is 120; it is 0 to 99"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Edit again? (y/n) "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(dir.read("DORMEK.DAT"), original);
        EXPECT_TRUE(no_temporary_file());
    }
}

// Edited again, the text is the one the user left, problems and all.
TEST_F(Edit, ABadTextMayBeEditedAgainUntilItIsClean) {
    const std::string editor =
        "if [ -e \"$1.seen\" ]; then sed -i 's/^blank_minutes = 120$/blank_minutes = 30/' \"$1\"; rm \"$1.seen\";\n"
        "else sed -i 's/^blank_minutes = 12$/blank_minutes = 120/' \"$1\"; touch \"$1.seen\"; fi";
    const ProgramRun run = edit(editor, "y\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("blank_minutes is 120"), std::string::npos) << run.err;
    EXPECT_NE(text_now().find("blank_minutes = 30\n"), std::string::npos);
    EXPECT_TRUE(no_temporary_file());
}

TEST_F(Edit, AnEditorThatFailsWritesNothing) {
    const ProgramRun run = edit("sed -i 's/Word processor/Word wizard/' \"$1\"; exit 3");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ended with status 3; DORMEK.DAT was left as it was"), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("DORMEK.DAT"), original);
    EXPECT_TRUE(no_temporary_file());
}

// What the menu program saved while the text was being edited is not
// written over unasked.
TEST_F(Edit, AMenuFileChangedMeanwhileIsNotWrittenOver) {
    const std::string other = dormek_test::first_start_menu_file();
    dir.file("other.dat", other);
    const ProgramRun run = edit("sed -i 's/Word processor/Word wizard/' \"$1\"; cp other.dat DORMEK.DAT", "n\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DORMEK.DAT was changed by another program while its text was being edited"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.read("DORMEK.DAT"), other);
    EXPECT_TRUE(no_temporary_file());
}

TEST_F(Edit, WithoutAMenuFileTheTextOfANewOneIsEditedAndSavedForItsOwner) {
    std::filesystem::remove(dir.path("DORMEK.DAT"));
    const ProgramRun run = edit("sed -i 's/^title = . MAIN MENU .$/title = \"Home\"/' \"$1\"");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("there is no DORMEK.DAT yet"), std::string::npos) << run.err;
    EXPECT_NE(text_now().find("title = 'Home'"), std::string::npos);
    EXPECT_EQ(dir.permissions("DORMEK.DAT"), 0600u);
    EXPECT_TRUE(no_temporary_file());
}

// A signal that ends dormek while the editor runs still takes the text
// away; the editor finds dormek among its ancestors by name, and waits
// until it is gone. An editor that does not find it signals nothing and
// fails, so that the test fails rather than ending whatever it reached.
TEST_F(Edit, ASignalEndsTheEditButTheTemporaryFileGoesWithIt) {
    const std::string editor =
        "p=$PPID\n"
        "while [ \"$p\" -gt 1 ] && [ \"$(cat /proc/$p/comm)\" != dormek ]; do p=$(cut -d' ' -f4 /proc/$p/stat); done\n"
        "if [ \"$p\" -le 1 ] || [ \"$(cat /proc/$p/comm)\" != dormek ]; then\n"
        "  echo 'no dormek above the editor' >&2; exit 3\n"
        "fi\n"
        "kill -TERM $p\n"
        "while kill -0 $p 2>/dev/null; do sleep 0.05; done";
    const ProgramRun run = edit(editor);
    EXPECT_EQ(run.signal, SIGTERM) << run.err;
    EXPECT_EQ(dir.read("DORMEK.DAT"), original);
    EXPECT_TRUE(no_temporary_file());
}

}  // namespace

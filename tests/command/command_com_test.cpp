// command.com as a program: started with an argv (never through a shell)
// in a temporary tree, with only the environment the test gives it. What
// only the real program shows: /C and its status, the batch file a Batch
// selection writes run to its end, redirection and pipes between real
// processes, the prompt on its input, and the shell's characters reaching a
// program untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/command/command_test_support.h"

using namespace command_test;

namespace {

// C: is the host's root, so a host path on it reads as C:\tmp\...
std::string on_drive_c(std::string host) {
    for (char& c : host)
        if (c == '/') c = '\\';
    return "C:" + host;
}

class CommandCom : public testing::Test {
protected:
    void SetUp() override {
        tree.dir("work/sub");
        tree.dir("menu");
        write_common_programs(tree);
    }
    std::vector<std::string> environment() const {
        return {"PATH=" + tree.path("bin") + ":/usr/bin:/bin", "PC_DRIVE_D=" + tree.root(), "HOME=/home/nobody"};
    }
    ProgramRun run(const std::vector<std::string>& args, std::string_view directory = "work", std::string_view input = "") {
        return run_command_com(args, tree.path(directory), environment(), input);
    }
    TempTree tree;
};

TEST_F(CommandCom, SlashCRunsAProgramInTheCurrentDirectory) {
    write_script(tree, "bin/writer", "printf '%s\\n' \"$*\" >> here.txt\n");
    const std::vector<std::vector<std::string>> forms = {
        {"/c", "writer one"},       // the line as one argument, as the launcher passes it
        {"/C", "writer", "two"},    // the rest of the arguments joined
        {"/cwriter three"},         // glued to the switch, as DOS allows
        {"/P", "/E:1024", "/c", "writer four"},
    };
    for (const auto& args : forms) EXPECT_EQ(run(args).status, 0);
    EXPECT_EQ(tree.read("work/here.txt"), "one\ntwo\nthree\nfour\n");
}

TEST_F(CommandCom, ExitStatusPassesThrough) {
    for (int status : {0, 1, 42, 255}) {
        SCOPED_TRACE(status);
        EXPECT_EQ(run({"/c", "exitwith " + std::to_string(status)}).status, status);
    }
    EXPECT_EQ(run({"/c", "COMMAND /C EXIT 17"}).status, 17);
}

TEST_F(CommandCom, BadCommandOrFileName) {
    const ProgramRun r = run({"/c", "nosuchprogram with args"});
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.err, "Bad command or file name\n");
    EXPECT_EQ(r.out, "");
}

// The batch file a Batch selection writes, line by line as the menu program
// writes it: new_dos is the DOS 3.30 to 4.x form.
struct BatchSelection {
    bool new_dos;
    const char* composed;
    bool pause;
    bool log_enabled;
    const char* expected_tool_line;
};

std::string batch_selection_file(const BatchSelection& s, const std::string& working_directory,
                                 const std::string& menu_directory, int menu_number) {
    std::vector<std::string> lines;
    lines.push_back(s.new_dos ? "@ECHO OFF" : "ECHO OFF");
    lines.push_back("CLS");
    if (working_directory.size() > 1 && working_directory[1] == ':') lines.push_back(working_directory.substr(0, 1) + ":");
    lines.push_back("CD " + working_directory);
    const bool names_batch = std::string(s.composed).find(".BAT") != std::string::npos;
    lines.push_back((names_batch ? (s.new_dos ? "CALL " : "COMMAND /C ") : "") + std::string(s.composed));
    lines.push_back("CD " + menu_directory);
    lines.push_back(menu_directory.substr(0, 1) + ":");
    if (s.pause) lines.push_back("PAUSE");
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    text += "DKV " + std::to_string(menu_number);
    if (s.log_enabled) text += " \"" + std::string(s.composed) + "\"";
    text += '\x1A';
    return text;
}

TEST_F(CommandCom, BatchSelectionFileRunsToItsEndInBothDosForms) {
    write_script(tree, "progs/tool.exe", "printf '%s in %s\\n' \"$1\" \"$(pwd)\" >> '" + tree.path("tool.txt") + "'\n");
    tree.file("progs/RUN.BAT", "@ECHO OFF\r\nD:\\progs\\tool.exe %1\r\n");
    // The launcher, as the last line finds it along PATH.
    write_script(tree, "bin/dkv",
                 "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + tree.path("dkv.txt") + "'\npwd >> '" +
                     tree.path("dkv.txt") + "'\n");
    const std::string menu_dos = on_drive_c(tree.path("menu"));
    const std::vector<BatchSelection> cases = {
        {false, "D:\\progs\\RUN.BAT one", false, true, "one"},
        {true, "D:\\progs\\RUN.BAT two", true, false, "two"},
        {false, "D:\\progs\\tool.exe three", false, true, "three"},
        {true, "d:\\progs\\run.bat four", false, true, "four"},  // lower case: no CALL, the batch replaces this one
    };
    for (const BatchSelection& c : cases) {
        SCOPED_TRACE(c.composed);
        tree.file("tool.txt", "");
        // Bytes after the end mark are never read.
        tree.file("menu/_dkv.bat", batch_selection_file(c, "D:\\work", menu_dos, 3) + "\r\nmarker\r\n");
        const ProgramRun r = run({"/c", "_dkv.bat"}, "menu", "x");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(tree.read("tool.txt"), std::string(c.expected_tool_line) + " in " + tree.path("work") + "\n");
        if (std::string(c.composed).find("four") != std::string::npos) {
            // The plain batch name on a batch line ends this batch file there:
            // DKV is never reached, as under DOS.
            EXPECT_FALSE(tree.exists("dkv.txt"));
        } else {
            const std::string quoted = c.log_enabled ? "[" + std::string(c.composed) + "]\n" : "";
            EXPECT_EQ(tree.read("dkv.txt"), "[3]\n" + quoted + tree.path("menu") + "\n");
        }
        // Only the DOS 5 form's first line echoes (echo is on until it ran).
        EXPECT_EQ(r.out.find(menu_dos + ">ECHO OFF\n") != std::string::npos, !c.new_dos) << r.out;
        EXPECT_EQ(r.out.find("CLS"), std::string::npos);
        EXPECT_EQ(r.out.find("DKV"), std::string::npos);
        EXPECT_EQ(r.out.find("Press any key to continue . . .") != std::string::npos, c.pause) << r.out;
        EXPECT_FALSE(tree.exists("marker-ran"));
        std::remove(tree.path("dkv.txt").c_str());
    }
}

TEST_F(CommandCom, RedirectionAndAPipeBetweenTwoPrograms) {
    write_script(tree, "bin/produce", "echo alpha; echo beta\n");
    write_script(tree, "bin/number", "n=0; while read l; do n=$((n+1)); echo \"$n $l\"; done\n");
    EXPECT_EQ(run({"/c", "produce | upper > out.txt"}).status, 0);
    EXPECT_EQ(run({"/c", "ECHO gamma>>out.txt"}).status, 0);
    EXPECT_EQ(run({"/c", "number < out.txt > numbered.txt"}).status, 0);
    // ECHO's line is DOS text, and the host programs pass its CR on.
    EXPECT_EQ(tree.read("work/numbered.txt"), "1 ALPHA\n2 BETA\n3 gamma\r\n");
    const ProgramRun r = run({"/c", "number<out.txt|upper"});
    EXPECT_EQ(r.out, "1 ALPHA\n2 BETA\n3 GAMMA\r\n");
}

TEST_F(CommandCom, ShellCharactersReachTheProgramAsTyped) {
    const ProgramRun r =
        run({"/c", "argdump $(marker) `marker` x;marker y&marker && $HOME ${HOME} 'q' \\b* \"$(marker) z\""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree.read("args.txt"),
              "[$(marker)]\n[`marker`]\n[x;marker]\n[y&marker]\n[&&]\n[$HOME]\n[${HOME}]\n['q']\n[\\b*]\n[$(marker) z]\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
}

// With nothing left to do after it, the program of a /C line that is one
// program takes command.com's place rather than running as its child: its
// parent is then the session's host, whose parent is this test. A pipe, a
// batch file, FOR and a secondary COMMAND run their programs as children,
// and a program that cannot be started is reported as before.
TEST_F(CommandCom, TheOneProgramOfASlashCLineTakesTheProcessorsPlace) {
    write_script(tree, "bin/whose",
                 "gp=$(cut -d' ' -f4 /proc/$PPID/stat); "
                 "if [ \"$gp\" = \"$TEST_PID\" ]; then echo replaced; else echo child; fi\n");
    tree.file("bin/onebatch.bat", "whose\r\n");
    tree.file("bin/nonsense", "not a program\n");
    ::chmod(tree.path("bin/nonsense").c_str(), 0755);
    std::vector<std::string> env = environment();
    env.push_back("TEST_PID=" + std::to_string(::getpid()));

    const struct {
        const char* line;
        const char* out;  // its last line (FOR and batch files show their commands first)
    } cases[] = {
        {"whose", "replaced\n"},
        {"whose > here.txt", ""},
        {"whose | upper", "CHILD\n"},
        {"FOR %v IN (1) DO whose", "child\n"},
        {"onebatch", "child\n"},
        {"COMMAND /C whose", "child\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramRun r = run_command_com({"/c", c.line}, tree.path("work"), env);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::size_t start = r.out.rfind('\n', r.out.size() >= 2 ? r.out.size() - 2 : 0);
        EXPECT_EQ(start == std::string::npos ? r.out : r.out.substr(start + 1), c.out) << r.out;
    }
    EXPECT_EQ(tree.read("work/here.txt"), "replaced\n");
    EXPECT_EQ(run({"/c", "exitwith 42"}).status, 42);

    const ProgramRun bad = run({"/c", "nonsense"});
    EXPECT_EQ(bad.status, 126);
    EXPECT_EQ(bad.err, "Cannot execute nonsense: Exec format error\n");
}

TEST_F(CommandCom, InteractivePromptReadsItsInputUntilExit) {
    const std::string work = on_drive_c(tree.path("work"));
    const ProgramRun r = run({}, "work", "PROMPT [$P]$G\nCD sub\nEXIT 6\nmarker\n");
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, work + ">PROMPT [$P]$G\n[" + work + "]>CD sub\n[" + work + "\\sub]>EXIT 6\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
}

}  // namespace

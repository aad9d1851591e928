// Running command lines in-process on the scripted machine: finding programs
// by DOS rules, the internal commands, redirection and pipes, and COMMAND's
// secondary processor. The programs started are the tiny scripts of
// command_test_support.h; D: is the test's tree and the processor starts in
// D:\work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "command/command_processor.h"
#include "command/program_lookup.h"
#include "pc/dos_environment.h"
#include "pc/dos_filesystem.h"
#include "tests/command/command_test_support.h"

using namespace command;
using namespace command_test;

namespace {

class Lines : public ProcessorTest {
protected:
    // Runs each line in one processor; returns what they wrote.
    Output run(std::initializer_list<std::string_view> lines, std::string_view input = "") {
        return captured(
            [&] {
                for (std::string_view line : lines) run_line(processor, line);
            },
            input);
    }
    Processor processor;
};

// ---- finding programs ----------------------------------------------------------

struct LookupCase {
    const char* name;
    std::optional<const char*> found;  // DOS path below D:, none when nothing is found
    bool batch = false;
};

TEST_F(Lines, ProgramsAreFoundByDosRules) {
    write_script(tree, "work/here", "");
    write_script(tree, "bin/here", "");      // the current directory comes before PATH
    write_script(tree, "work/both", "");
    write_script(tree, "work/both.com", "");  // the name as given comes before the extensions
    write_script(tree, "work/kind.exe", "");
    write_script(tree, "work/kind.com", "");  // .COM before .EXE
    write_script(tree, "bin/kind2.exe", "");
    tree.file("bin/kind2.bat", "");           // .EXE before .BAT
    tree.file("work/only.bat", "");           // a batch file needs no execute bit
    tree.file("work/data", "not a program");  // not executable: not a program...
    write_script(tree, "bin/data", "");       // ...so PATH's one is found
    write_script(tree, "work/sub/deep", "");
    write_script(tree, "bin/deep", "");
    tree.dir("work/adir");

    const std::vector<LookupCase> cases = {
        {"here", "D:\\work\\here"},
        {"HERE", "D:\\work\\here"},
        {"both", "D:\\work\\both"},
        {"kind", "D:\\work\\kind.com"},
        {"kind2", "PATH\\kind2.exe"},
        {"only", "D:\\work\\only.bat", true},
        {"ONLY.BAT", "D:\\work\\only.bat", true},
        {"data", "PATH\\data"},
        {"sub\\deep", "D:\\work\\sub\\deep"},
        {"D:\\bin\\deep", "D:\\bin\\deep"},
        {"sub\\here", std::nullopt},  // a name with a directory is looked for there only
        {"adir", std::nullopt},       // a directory is no program
        {"nowhere", std::nullopt},
        {"he*", std::nullopt},
        {"", std::nullopt},
    };
    // PATH names its directories on C:, where the host keeps them.
    const std::string path_dir = pc::host_to_dos_path(tree.path("bin"));
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FoundProgram> found = find_program(c.name);
        ASSERT_EQ(found.has_value(), c.found.has_value());
        if (!found) continue;
        std::string expected = *c.found;
        if (expected.starts_with("PATH")) expected.replace(0, 4, path_dir);
        EXPECT_EQ(found->dos_path, expected);
        EXPECT_EQ(found->batch, c.batch);
    }
}

TEST_F(Lines, NothingFoundIsBadCommandWithItsStatus) {
    const Output o = run({"nosuchprogram arg"});
    EXPECT_EQ(o.err, "Bad command or file name\n");
    EXPECT_EQ(processor.status, kStatusNotFound);
}

TEST_F(Lines, AFileThatCannotBeStartedIsReportedAndNotRunThroughAShell) {
    // Executable but neither a binary nor a #! script: a shell would run it.
    tree.file("work/plain.exe", "touch '" + tree.path("ran") + "'\n");
    ::chmod(tree.path("work/plain.exe").c_str(), 0755);
    const Output o = run({"plain"});
    EXPECT_NE(o.err.find("Cannot execute plain"), std::string::npos) << o.err;
    EXPECT_EQ(processor.status, kStatusCannotStart);
    EXPECT_FALSE(tree.exists("ran"));
}

TEST_F(Lines, ProgramStatusAndArgumentsReachTheCaller) {
    run({"exitwith 42"});
    EXPECT_EQ(processor.status, 42);
    run({"argdump one \"two three\" \"\""});
    EXPECT_EQ(args(), "[one]\n[two three]\n[]\n");
}

// ---- internal commands -----------------------------------------------------------

struct InternalCase {
    std::vector<std::string_view> lines;
    const char* out;
    const char* err;
    int status;
};

TEST_F(Lines, InternalCommands) {
    tree.dir("work/sub");
    const std::vector<InternalCase> cases = {
        {{"CD"}, "D:\\work\n", "", 0},
        {{"cd sub", "CD"}, "D:\\work\\sub\n", "", 0},
        {{"CD..", "chdir"}, "D:\\\n", "", 0},
        {{"CD \\nowhere"}, "", "Invalid directory\n", 1},
        {{"CD sub", "CD D:"}, "D:\\work\\sub\n", "", 0},  // a drive's own current directory
        {{"Q:"}, "", "Invalid drive\n", 1},
        {{"c:", "d:", "CD"}, "D:\\work\n", "", 0},
        {{"ECHO hello  world"}, "hello  world\n", "", 0},
        {{"ECHO  lead"}, " lead\n", "", 0},
        {{"ECHO."}, "\n", "", 0},
        {{"ECHO"}, "ECHO is on\n", "", 0},
        {{"ECHO OFF", "echo", "ECHO on", "ECHO"}, "ECHO is off\nECHO is on\n", "", 0},
        {{"@ECHO at"}, "at\n", "", 0},
        {{"VER"}, "\nMS-DOS Version 6.22\n\n", "", 0},
        {{"REM anything | nosuch > made"}, "", "", 0},
        {{":label | nosuch"}, "", "", 0},
        {{"SET novalue"}, "", "Syntax error\n", 1},
        {{"SET =x"}, "", "Syntax error\n", 1},
        {{"EXIT 7"}, "", "", 7},
        // DOS's EXIT has no status: a failing command before it does not
        // make the processor look as if it had failed to load.
        {{"nosuch", "EXIT"}, "", "Bad command or file name\n", 0},
    };
    for (const InternalCase& c : cases) {
        std::string trace;
        for (auto l : c.lines) trace += std::string(l) + " / ";
        SCOPED_TRACE(trace);
        ASSERT_EQ(pc::dos_change_directory("D:\\work"), 0);
        pc::dos_select_drive(3);
        processor = Processor{};
        Output o = captured([&] {
            for (std::string_view line : c.lines) run_line(processor, line);
        });
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(final_status(processor), c.status);
    }
    EXPECT_FALSE(tree.exists("work/made"));
}

TEST_F(Lines, SetStoresNamesInCapitalsAndValuesAsTyped) {
    ScopedEnv clean{"DKVBAT", std::nullopt};
    run({"SET dkvbat=menu ;data "});
    EXPECT_EQ(pc::dos_getenv("DKVBAT"), "menu ;data ");
    const Output listed = run({"SET"});
    EXPECT_NE(listed.out.find("DKVBAT=menu ;data \n"), std::string::npos);
    run({"SET DKVBAT="});
    EXPECT_FALSE(pc::dos_getenv("DKVBAT").has_value());
}

TEST_F(Lines, PathAndPromptSetWhatTheSearchAndThePromptRead) {
    tree.dir("other");
    write_script(tree, "other/elsewhere", "");
    run({"PATH D:\\other;C:\\usr\\bin;C:\\bin"});
    EXPECT_EQ(std::string(std::getenv("PATH")), tree.path("other") + ":/usr/bin:/bin");
    EXPECT_TRUE(find_program("elsewhere").has_value());
    // Back in DOS form, each directory on the drive the host keeps it on.
    EXPECT_EQ(run({"PATH"}).out, "PATH=" + pc::host_to_dos_path(tree.path("other")) + ";C:\\usr\\bin;C:\\bin\n");
    run({"PROMPT $N$G"});
    EXPECT_EQ(current_prompt(), "D>");
    run({"PROMPT"});
    EXPECT_EQ(current_prompt(), "D:\\work>");
}

TEST_F(Lines, CommandRunsASecondaryProcessorWithItsOwnEnvironment) {
    ScopedEnv clean{"INNER", std::nullopt};
    tree.dir("work/sub");
    run({"COMMAND /C SET INNER=1"});
    EXPECT_FALSE(pc::dos_getenv("INNER").has_value());
    // The current directory is DOS's, shared by every processor.
    run({"command /c cd sub"});
    EXPECT_EQ(pc::dos_getcwd(), "D:\\work\\sub");
    // EXIT ends the secondary only; its status is COMMAND's.
    run({"COMMAND /C EXIT 9"});
    EXPECT_EQ(processor.status, 9);
    EXPECT_FALSE(processor.exit_requested);
    // Without /C it is a prompt reading the input until EXIT.
    const Output o = run({"COMMAND.COM", "log after"}, "log inner\nEXIT\n");
    EXPECT_EQ(log(), "inner\nafter\n");
    EXPECT_NE(o.out.find("D:\\work\\sub>log inner\n"), std::string::npos) << o.out;
}

// ---- redirection and pipes ---------------------------------------------------------

TEST_F(Lines, RedirectionOfInternalCommandsAndPrograms) {
    // What internal commands write into a file is DOS text, CR LF; what a
    // host program writes there is its own.
    run({"ECHO first> out.txt", "ECHO second >>out.txt", "argdump <out.txt", "upper < out.txt > up.txt"});
    EXPECT_EQ(tree.read("work/out.txt"), "first\r\nsecond \r\n");
    EXPECT_EQ(tree.read("work/up.txt"), "FIRST\r\nSECOND \r\n");
    // >> onto a DOS text file drops its Ctrl-Z end mark first.
    tree.file("work/dos.txt", "old\r\n\x1A");
    run({"ECHO new>>dos.txt"});
    EXPECT_EQ(tree.read("work/dos.txt"), "old\r\nnew\r\n");
    // Names go through the DOS view: another drive's directory, any case.
    tree.dir("Target");
    run({"ECHO there> d:\\TARGET\\x.txt"});
    EXPECT_EQ(tree.read("Target/x.txt"), "there\r\n");
}

TEST_F(Lines, RedirectionToDevicesAndFailures) {
    Output o = run({"ECHO gone > NUL", "ECHO gone too > c:\\any\\nul.txt"});
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(tree.exists("work/NUL"));
    o = run({"marker < missing.txt"});
    EXPECT_EQ(o.err, "File not found\n");
    EXPECT_EQ(processor.status, kStatusFailed);
    o = run({"marker > Q:\\x.txt"});
    EXPECT_EQ(o.err, "File creation error\n");
    o = run({"marker > PRN", "marker > d:\\work\\lpt1.txt", "marker < com2"});
    EXPECT_EQ(o.err, "Write fault error writing device PRN\nWrite fault error writing device LPT1\n"
                     "Read fault error reading device COM2\n");
    o = run({"marker >"});
    EXPECT_EQ(o.err, "Syntax error\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
}

TEST_F(Lines, PipesCarryOutputFromCommandToCommand) {
    write_script(tree, "bin/produce", "echo one; echo two\n");
    write_script(tree, "bin/number", "n=0; while read l; do n=$((n+1)); echo \"$n $l\"; done\n");
    run({"produce | upper | number > piped.txt"});
    EXPECT_EQ(tree.read("work/piped.txt"), "1 ONE\n2 TWO\n");
    const Output o = run({"ECHO internal | upper"});
    EXPECT_EQ(o.out, "INTERNAL \n");
    // The pipe's status is its last command's.
    run({"produce | exitwith 5"});
    EXPECT_EQ(processor.status, 5);
}

TEST_F(Lines, StandardStreamsAreBackAfterARedirectedCommand) {
    const Output o = run({"ECHO to file > f.txt", "ECHO to screen"});
    EXPECT_EQ(o.out, "to screen\n");
}

TEST_F(Lines, SecondaryProcessorsNestOnlySoDeep) {
    std::string line;
    for (int i = 0; i < kMaxProcessorDepth + 2; ++i) line += "COMMAND /C ";
    const Output o = run({line + "marker"});
    EXPECT_EQ(o.err, "Too many command processors\n");
    EXPECT_EQ(processor.status, kStatusFailed);
    EXPECT_FALSE(tree.exists("marker-ran"));
}

TEST_F(Lines, OverlongLinesAreRefusedWhole) {
    const std::string line = "marker " + std::string(kMaxLineLength, 'x');
    const Output o = run({line});
    EXPECT_EQ(o.err, "Line too long\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
}

}  // namespace

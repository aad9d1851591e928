// BREAK, VERIFY, CTTY, LH / LOADHIGH and ECHO run into punctuation, in
// process on the scripted machine, and internal names that a host program
// of the same name on PATH never takes over. The programs are the tiny
// scripts of command_test_support.h; the processor starts in D:\work.
#include <gtest/gtest.h>

#include "command/command_processor.h"
#include "pc/cpu.h"
#include "tests/command/command_test_support.h"

using namespace command;
using namespace command_test;

namespace {

struct LinesCase {
    std::vector<std::string_view> lines;
    std::string out;
    std::string err;
    int status;
};

class System : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        write_script(tree, "bin/say", "echo said; echo grumbled >&2\n");
    }
    // Each case on a fresh machine state: BREAK and VERIFY live in DOS.
    void run_cases(const std::vector<LinesCase>& cases, std::string_view input = "") {
        for (const LinesCase& c : cases) {
            std::string trace;
            for (auto l : c.lines) trace += std::string(l) + " / ";
            SCOPED_TRACE(trace);
            pc::shutdown();
            pc::boot_scripted();
            pc::dos_select_drive(3);
            ASSERT_EQ(pc::dos_change_directory("D:\\work"), 0);
            processor = Processor{};
            const Output o = captured(
                [&] {
                    for (std::string_view line : c.lines) run_line(processor, line);
                },
                input);
            EXPECT_EQ(o.out, c.out);
            EXPECT_EQ(o.err, c.err);
            EXPECT_EQ(processor.status, c.status);
        }
    }
    Processor processor;
};

TEST_F(System, BreakAndVerify) {
    run_cases({
        {{"BREAK"}, "BREAK is off\n", "", 0},
        {{"BREAK ON", "BREAK"}, "BREAK is on\n", "", 0},
        {{"break on", "break Off", "Break"}, "BREAK is off\n", "", 0},
        {{"BREAK=ON", "BREAK,"}, "BREAK is on\n", "", 0},
        {{"BREAK ON  ", "BREAK maybe", "BREAK"}, "BREAK is on\n", "Must specify ON or OFF\n", 0},
        {{"BREAK ON OFF"}, "", "Must specify ON or OFF\n", 1},
        {{"BREAK.ON"}, "", "Must specify ON or OFF\n", 1},
        {{"VERIFY"}, "VERIFY is off\n", "", 0},
        {{"VERIFY on", "VERIFY", "BREAK"}, "VERIFY is on\nBREAK is off\n", "", 0},
        {{"VERIFY ON", "VERIFY OFF", "VERIFY"}, "VERIFY is off\n", "", 0},
        {{"VERIFY 1"}, "", "Must specify ON or OFF\n", 1},
        // DOS keeps them, not the processor: a secondary one sees them.
        {{"BREAK ON", "VERIFY ON", "COMMAND /C BREAK", "COMMAND /C VERIFY"}, "BREAK is on\nVERIFY is on\n", "", 0},
    });
}

TEST_F(System, BreakIsDosFunction33h) {
    captured([&] { run_line(processor, "BREAK ON"); });
    pc::RegisterBlock in{}, out{};
    in.ah = 0x33;
    in.al = 0x00;
    pc::call_interrupt(0x21, in, out);
    EXPECT_EQ(out.dl, 1);
    in.al = 0x01;
    in.dl = 0;
    pc::call_interrupt(0x21, in, out);
    EXPECT_EQ(captured([&] { run_line(processor, "BREAK"); }).out, "BREAK is off\n");
}

TEST_F(System, CttyNulHidesWhatCommandsShowUntilCttyCon) {
    tree.file("work/only.bat", "ECHO in batch\n");
    run_cases({
        {{"CTTY NUL", "ECHO hidden", "nosuch", "say", "CTTY CON", "ECHO shown", "say"}, "shown\nsaid\n",
         "grumbled\n", 0},
        {{"ctty nul:", "echo x", "ctty con:", "echo y"}, "y\n", "", 0},
        {{"CTTY \\DEV\\NUL", "echo x", "CTTY CON", "echo y"}, "y\n", "", 0},
        {{"CTTY NUL", "CTTY NUL", "echo x", "CTTY CON", "echo y"}, "y\n", "", 0},
        {{"CTTY CON", "echo y"}, "y\n", "", 0},
        // What reads the console reads NUL, which ends at once, and the
        // input is there again after CTTY CON.
        {{"CTTY NUL", "PAUSE", "DATE", "CTTY CON", "DATE x"},
         "Enter new date (mm-dd-yy): 1-1-27\n",
         "Invalid date\nDate not changed - the date is the host's, set it there\n",
         1},
        {{"CTTY"}, "", "Required parameter missing\n", 1},
        {{"CTTY AUX", "ECHO still"}, "still\n", "Invalid device\n", 0},
        {{"CTTY COM1"}, "", "Invalid device\n", 1},
        {{"CTTY PRN"}, "", "Invalid device\n", 1},
        {{"CTTY nowhere"}, "", "Invalid device\n", 1},
        // A secondary processor's CTTY NUL ends with it.
        {{"COMMAND /C CTTY NUL", "ECHO after"}, "after\n", "", 0},
    }, "1-1-27\n");
}

// The prompt gives the console back before it asks for the next line, so
// CTTY NUL, typed or left behind by a batch file (even one whose output
// went to a file), never leaves the user without a prompt, and the end of
// the input still ends the processor.
TEST_F(System, ThePromptTakesTheConsoleBack) {
    tree.file("work/quiet.bat", "@ECHO OFF\r\nECHO before\r\nCTTY NUL\r\nECHO hidden\r\n");
    const Output o = captured([&] { run_interactive(processor, 0); },
                              "echo off\nctty nul\necho seen\nquiet > log.txt\necho back\nnosuch\nquiet\necho end\n");
    EXPECT_EQ(o.out, "D:\\work>echo off\nseen\nback\nbefore\nend\n");
    EXPECT_EQ(o.err, "Bad command or file name\n");
    EXPECT_EQ(tree.read("work/log.txt"), "before\r\n");
}

TEST_F(System, LoadHighRunsTheProgram) {
    tree.file("work/only.bat", "ECHO batch ran\n");
    run_cases({
        {{"LH log one two"}, "", "", 0},
        {{"LOADHIGH /L:1,2000;2 /S log three"}, "", "", 0},
        {{"lh/l:1 log four"}, "", "", 0},
        {{"LH exitwith 3", "IF ERRORLEVEL 3 ECHO three"}, "three\n", "", 0},
        {{"LH argdump \"a b\" > out.txt", "TYPE out.txt"}, "", "", 0},
        {{"LH"}, "", "Required parameter missing\n", 1},
        {{"LH /S"}, "", "Required parameter missing\n", 1},
        {{"LH /X log five"}, "", "Invalid switch - /X\n", 1},
        {{"LH /L log five"}, "", "Invalid switch - /L\n", 1},
        {{"LH nosuch"}, "", "Bad command or file name\n", kStatusNotFound},
        // It loads programs: no internal command, no batch file.
        {{"LH ECHO hi"}, "", "Bad command or file name\n", kStatusNotFound},
        {{"LH only"}, "", "Bad command or file name\n", kStatusNotFound},
        {{"LH D:"}, "", "Bad command or file name\n", kStatusNotFound},
    });
    EXPECT_EQ(log(), "one two\nthree\nfour\n");
    EXPECT_EQ(args(), "[a b]\n");
}

TEST_F(System, EchoRunIntoPunctuation) {
    tree.file("work/echo.bat", "@ECHO the batch file\r\n");
    run_cases({
        {{"ECHO."}, "\n", "", 0},
        {{"ECHO,", "ECHO:", "ECHO;", "ECHO/", "ECHO\\", "ECHO[", "ECHO]", "ECHO+", "ECHO="}, std::string(9, '\n'), "",
         0},
        {{"ECHO.text"}, "text\n", "", 0},
        {{"ECHO:a  b"}, "a  b\n", "", 0},
        {{"ECHO..."}, "..\n", "", 0},
        {{"ECHO/?"}, "?\n", "", 0},
        {{"ECHO\"x\""}, "\"x\"\n", "", 0},
        {{"ECHO\"a | b\""}, "\"a | b\"\n", "", 0},
        {{"ECHO.OFF", "ECHO"}, "OFF\nECHO is on\n", "", 0},
        {{"ECHO ."}, ".\n", "", 0},
        {{"ECHO  x"}, " x\n", "", 0},
        {{"ECHO.>dot.txt", "TYPE dot.txt"}, "\n", "", 0},
        // Not separators: the word is a name to look for.
        {{"ECHO("}, "", "Bad command or file name\n", kStatusNotFound},
        {{"ECHO-x"}, "", "Bad command or file name\n", kStatusNotFound},
        {{"ECHOx"}, "", "Bad command or file name\n", kStatusNotFound},
        {{"ECHO.BAT"}, "the batch file\n", "", 0},
        // The other commands end their names the same way.
        {{"VER,"}, "\nMS-DOS Version 6.22\n\n", "", 0},
        {{"BREAK;ON", "BREAK"}, "BREAK is on\n", "", 0},
    });
}

// An internal command's name never runs a host program, whatever PATH
// holds; the program is still reached by its path.
TEST_F(System, InternalNamesWinOverHostPrograms) {
    for (const char* name : {"date", "time", "ver", "break", "verify", "ctty", "lh", "loadhigh"})
        write_script(tree, std::string("bin/") + name, "echo host " + std::string(name) + "\n");
    processor = Processor{};
    const Output internal = captured(
        [&] {
            for (const char* line : {"date 1-1-27", "time 1:00", "ver", "break", "verify", "ctty nowhere", "lh",
                                     "loadhigh"})
                run_line(processor, line);
        },
        "");
    EXPECT_EQ(internal.out.find("host"), std::string::npos) << internal.out;
    const Output by_path = captured([&] {
        run_line(processor, "D:\\bin\\date");
        run_line(processor, "..\\bin\\time");
    });
    EXPECT_EQ(by_path.out, "host date\nhost time\n");
}

// command.com itself: a batch file that hides its middle with CTTY, and the
// version VER and $V show.
TEST(SystemProgram, CttyInABatchFileAndTheVersion) {
    TempTree tree;
    tree.file("work/hide.bat", "@echo off\r\necho one\r\nctty nul\r\necho two\r\nnosuch\r\nctty con\r\necho three\r\n");
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
    const ProgramRun hide = run_command_com({"/c", "hide"}, tree.path("work"), env);
    EXPECT_EQ(hide.out, "one\nthree\n");
    EXPECT_EQ(hide.err, "");
    EXPECT_EQ(hide.status, 0);

    const ProgramRun prompt = run_command_com({}, tree.path("work"), {"PATH=/usr/bin:/bin", "PROMPT=[$V]"}, "ver\n");
    EXPECT_EQ(prompt.out, "[MS-DOS Version 6.22]ver\n\nMS-DOS Version 6.22\n\n[MS-DOS Version 6.22]");
}

}  // namespace

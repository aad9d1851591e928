// Batch files in-process on the scripted machine: CALL and its return, a
// plain name replacing the running file, %0-%9 and %NAME%, the Ctrl-Z end,
// the last line ending the file before it runs, echo, and the limits. The
// files are written with CR LF line ends, as DOS programs write them.
#include <gtest/gtest.h>

#include <algorithm>

#include "command/command_processor.h"
#include "tests/command/command_test_support.h"

using namespace command;
using namespace command_test;

namespace {

class Batches : public ProcessorTest {
protected:
    void batch(std::string_view relative, std::string_view content) { tree.file(relative, content); }
    Output run(std::string_view line, std::string_view input = "") {
        return captured([&] { run_line(processor, line); }, input);
    }
    Processor processor;
};

TEST_F(Batches, CallReturnsAndAPlainNameReplacesTheRunningFile) {
    batch("work/inner.bat", "@log inner %1\r\n");
    batch("work/calls.bat", "@ECHO OFF\r\nCALL inner.bat one\r\nlog after call\r\n");
    batch("work/chains.bat", "@ECHO OFF\r\ninner two\r\nlog never\r\n");
    run("calls");
    run("chains.bat");
    EXPECT_EQ(log(), "inner one\nafter call\ninner two\n");
    EXPECT_TRUE(processor.batches.empty());
}

TEST_F(Batches, ChainingFromTheLastLineGoesOnInTheCallersBatch) {
    // outer CALLs middle, whose last line chains to last: when last ends,
    // outer goes on, as in DOS.
    batch("work/last.bat", "log last\r\n");
    batch("work/middle.bat", "log middle\r\nlast");
    batch("work/outer.bat", "@ECHO OFF\r\nCALL middle\r\nlog outer again\r\n");
    run("outer");
    EXPECT_EQ(log(), "middle\nlast\nouter again\n");
}

TEST_F(Batches, ParametersAndVariablesAreExpanded) {
    ScopedEnv clean{"GREETING", std::nullopt};
    batch("work/params.bat", "@ECHO %0/%1/%2/%3/%4/%5/%6/%7/%8 %% 50%\r\n@ECHO %no end\r\n");
    batch("work/vars.bat", "@SET greeting=hello there\r\n@argdump %GREETING% %greeting% [%UNSET%] \"%GREETING%\"\r\n");
    struct Case {
        const char* line;
        const char* shown;
    };
    // Parameters split at blanks, tabs, commas, semicolons and equals signs;
    // quotes are characters of the parameter. A lone % is dropped.
    for (const Case& c : {
             Case{"CALL params.BAT x \"y z\" a,b;c=d", "params.BAT/x/\"y/z\"/a/b/c/d/ % 50\nno end\n"},
             Case{"params ,;=\tone==two", "params/one/two////// % 50\nno end\n"},
             Case{"params \"\"", "params/\"\"/////// % 50\nno end\n"},
         })
        EXPECT_EQ(run(c.line).out, c.shown) << c.line;
    run("vars");
    // What a host program receives is its own command line, quotes grouping.
    EXPECT_EQ(args(), "[hello]\n[there]\n[hello]\n[there]\n[[]]\n[hello there]\n");
}

TEST_F(Batches, CtrlZEndsTheFile) {
    batch("work/z.bat", "@log before\r\n@log same line\x1A@marker\r\nmarker\r\n");
    run("z");
    EXPECT_EQ(log(), "before\nsame line\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
}

TEST_F(Batches, TheLastLineEndsTheFileBeforeItRuns) {
    // Its program rewrites the batch file: empty lines past where the old
    // one ended, then a program. Reading on would run it. With or without a
    // line end after the last line.
    write_script(tree, "bin/rewrite",
                 "for i in $(seq 40); do printf '\\r\\n'; done > '" + tree.path("work/self.bat") + "'\n"
                 "echo marker >> '" + tree.path("work/self.bat") + "'\n");
    for (const char* ending : {"", "\r\n", "\x1A"}) {
        SCOPED_TRACE(testing::PrintToString(ending));
        batch("work/self.bat", std::string("@ECHO OFF\r\nlog one\r\nrewrite") + ending);
        run("self");
        EXPECT_TRUE(processor.batches.empty());
    }
    EXPECT_EQ(log(), "one\none\none\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
}

TEST_F(Batches, LinesAreEchoedWithThePromptUntilEchoOff) {
    batch("work/echo.bat", "ECHO first\r\n@ECHO hidden\r\n:label\r\nECHO OFF\r\nECHO last\r\n");
    const Output o = run("echo.bat");
    // Each echoed line comes after a blank line, as DOS shows its prompt.
    EXPECT_EQ(o.out, "\nD:\\work>ECHO first\nfirst\nhidden\n\nD:\\work>ECHO OFF\nlast\n");
    // A new batch file starts with echo on again; the prompt's echo was never off.
    EXPECT_TRUE(processor.echo);
    batch("work/again.bat", "log x\r\n");
    EXPECT_EQ(run("again").out, "\nD:\\work>log x\n");
}

TEST_F(Batches, BatchOutputCanBeRedirectedWhole) {
    batch("work/talk.bat", "@ECHO OFF\r\nECHO one\r\nECHO two\r\n");
    const Output o = run("talk > talk.txt");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(tree.read("work/talk.txt"), "one\r\ntwo\r\n");
}

TEST_F(Batches, ExitInANestedBatchEndsEverything) {
    batch("work/inner.bat", "@EXIT 5\r\n@log never\r\n");
    batch("work/outer.bat", "@CALL inner\r\n@log never either\r\n");
    run("outer");
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(processor.exit_requested);
    EXPECT_EQ(final_status(processor), 5);
}

TEST_F(Batches, AMissingFileEndsItsBatch) {
    write_script(tree, "bin/remove", "rm '" + tree.path("work/gone.bat") + "'\n");
    batch("work/gone.bat", "@remove\r\n@marker\r\n");
    const Output o = run("gone");
    EXPECT_EQ(o.err, "Batch file missing\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
}

TEST_F(Batches, LimitsAreEnforcedWithoutCrashing) {
    // A file that CALLs itself for ever stops at the nesting limit.
    batch("work/deep.bat", "@log level\r\n@CALL deep\r\n");
    Output o = run("deep");
    EXPECT_NE(o.err.find("Batch files nested too deeply"), std::string::npos);
    const std::string levels = log();
    EXPECT_EQ(std::count(levels.begin(), levels.end(), '\n'), static_cast<long>(kMaxBatchDepth));
    EXPECT_TRUE(processor.batches.empty());
    // A line too long is refused whole; the next one runs.
    batch("work/long.bat", "@marker " + std::string(kMaxLineLength, 'x') + "\r\n@log next\r\n");
    o = run("long");
    EXPECT_EQ(o.err, "Line too long\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
    EXPECT_NE(log().find("next\n"), std::string::npos);
}

TEST_F(Batches, PauseWaitsForAKeyFromTheInput) {
    batch("work/waits.bat", "@PAUSE\r\n@log after\r\n");
    const Output o = run("waits", "x");
    EXPECT_EQ(o.out, "Press any key to continue . . .\n");
    EXPECT_EQ(log(), "after\n");
}

}  // namespace

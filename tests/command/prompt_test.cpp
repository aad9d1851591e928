// The prompt and the interactive loop on the scripted machine: PROMPT's
// codes, lines taken from the BIOS keyboard buffer (left there as the menu
// program leaves a Batch selection's file name) before the terminal's
// input, DOS's editing keys in those keystrokes, EXIT, and the session's
// loop over keyboard lines.
#include <gtest/gtest.h>

#include "command/command_processor.h"
#include "command/prompt.h"
#include "pc/services.h"
#include "tests/command/command_test_support.h"

using namespace command;
using namespace command_test;

namespace {

class Prompt : public ProcessorTest {
protected:
    Output interactive(std::string_view input) {
        return captured([&] { status = run_interactive(processor, 0); }, input);
    }
    Processor processor;
    int status = -1;
};

struct PromptCase {
    const char* prompt;
    const char* shown;
};

TEST_F(Prompt, CodesExpand) {
    pc::scripted().set_time(13, 5, 9);
    ASSERT_TRUE(pc::set_dos_date(2024, 3, 5));  // a Tuesday
    const std::vector<PromptCase> cases = {
        {"$P$G", "D:\\work>"},
        {"$p$g", "D:\\work>"},
        {"$N$G", "D>"},
        {"Type EXIT to return to DORMEK$_$P$G", "Type EXIT to return to DORMEK\nD:\\work>"},
        {"$$ $Q $L $B", "$ = < |"},
        {"$E[1m", "\x1B[1m"},
        {"ab$Hc", "ac"},
        {"$H", ""},
        {"$X$1end$", "end"},
        {"$V", "MS-DOS Version 6.22"},
        {"$D", "Tue 03-05-2024"},
        {"", ""},
    };
    for (const PromptCase& c : cases) EXPECT_EQ(expand_prompt(c.prompt), c.shown) << c.prompt;
    // The time's hundredths depend on where the tick falls; the rest is exact.
    EXPECT_EQ(expand_prompt("$T").substr(0, 9), "13:05:09.");
}

TEST_F(Prompt, DefaultPromptIsPathAndGreaterThan) {
    EXPECT_EQ(current_prompt(), "D:\\work>");
    ScopedEnv set{"PROMPT", "[$N]"};
    EXPECT_EQ(current_prompt(), "[D]");
}

TEST_F(Prompt, KeyboardBufferComesBeforeTheTerminal) {
    tree.file("work/_dkv.bat", "@ECHO OFF\r\nlog from batch\r\n");
    stuff_keyboard("_dkv.bat\r");  // 9 keystrokes, as a Batch selection leaves them
    const Output o = interactive("log typed\nEXIT 3\nlog never\n");
    EXPECT_EQ(log(), "from batch\ntyped\n");
    EXPECT_EQ(status, 3);
    EXPECT_EQ(pc::keyboard_count(), 0);
    // The keystrokes show after the prompt as if typed; lines from a file are
    // shown the same way.
    EXPECT_EQ(o.out, "D:\\work>_dkv.bat\nD:\\work>log typed\nD:\\work>EXIT 3\n");
}

TEST_F(Prompt, KeystrokesWithoutCarriageReturnStartTheLineTheTerminalEnds) {
    stuff_keyboard("log pa");
    interactive("rt\n");
    EXPECT_EQ(log(), "part\n");
}

TEST_F(Prompt, KeystrokesAreEditedAsDosLineInputEditsThem) {
    stuff_keyboard("log ab\bc\r");
    interactive("");
    stuff_keyboard("marker\x1Blog z\r");
    interactive("");
    EXPECT_EQ(log(), "ac\nz\n");
    EXPECT_FALSE(tree.exists("marker-ran"));
}

TEST_F(Prompt, EndOfInputEndsThePromptWithTheLastStatus) {
    interactive("exitwith 4\n");
    EXPECT_EQ(status, 4);
    EXPECT_FALSE(processor.exit_requested);
}

TEST_F(Prompt, EchoOffHidesThePrompt) {
    const Output o = interactive("ECHO OFF\nlog quiet\n");
    EXPECT_EQ(o.out, "D:\\work>ECHO OFF\n");
    EXPECT_EQ(log(), "quiet\n");
}

TEST_F(Prompt, SessionLoopRunsOnlyWholeKeyboardLines) {
    stuff_keyboard("log one\r");
    captured([&] { status = run_keyboard_lines(processor); });
    EXPECT_EQ(log(), "one\n");
    EXPECT_EQ(pc::keyboard_count(), 0);
    // A line still being typed stays where it is for whoever reads next.
    stuff_keyboard("log two");
    captured([&] { run_keyboard_lines(processor); });
    EXPECT_EQ(log(), "one\n");
    EXPECT_EQ(pc::keyboard_count(), 7);
}

TEST_F(Prompt, PauseTakesAKeyFromTheKeyboardBufferFirst) {
    stuff_keyboard("k");
    const Output o = captured([&] { run_line(processor, "PAUSE"); }, "left\n");
    EXPECT_EQ(o.out, "Press any key to continue . . .\n");
    EXPECT_EQ(pc::keyboard_count(), 0);
}

}  // namespace

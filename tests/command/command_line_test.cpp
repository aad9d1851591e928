// Splitting command lines the DOS way: the commands of a pipe, their
// redirections, and the argv a host program gets from the words. Only `|`,
// `<`, `>`, `>>`, blanks and double quotes mean anything; the shell's
// characters stay as typed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command/command_line.h"
#include "pc/dos_exec.h"

using command::parse_command_line;

namespace {

struct ExpectedStage {
    ExpectedStage(std::vector<std::string> a, const char* in = nullptr, const char* out = nullptr, bool app = false)
        : argv(std::move(a)), input(in), output(out), append(app) {}
    std::vector<std::string> argv;  // the words after the command name, as the program gets them
    const char* input;              // nullptr: none
    const char* output;
    bool append;
};

std::optional<std::string> named(const char* file) {
    return file != nullptr ? std::optional<std::string>(file) : std::nullopt;
}

struct LineCase {
    const char* line;
    std::vector<ExpectedStage> stages;
};

// The first word is the command's name; argv is what follows it.
std::vector<std::string> argv_of(const command::Stage& s) {
    std::vector<std::string> args = pc::command_tail_arguments(s.text);
    if (!args.empty()) args.erase(args.begin());
    return args;
}

TEST(CommandLine, SplitsIntoStagesRedirectionsAndArguments) {
    const std::vector<LineCase> cases = {
        {"prog a  b", {{{"a", "b"}}}},
        {"prog \"a  b\" c", {{{"a  b", "c"}}}},
        {"prog a\"b c\"d \"\"", {{{"ab cd", ""}}}},
        {"prog \"unclosed > x", {{{"unclosed > x"}}}},
        {"prog>out", {{{}, nullptr, "out"}}},
        {"prog a > out b", {{{"a", "b"}, nullptr, "out"}}},
        {"prog >> \"my file\" < in", {{{}, "in", "my file", true}}},
        {"prog > first > second", {{{}, nullptr, "second"}}},
        {"prog \"a>b\" \"c|d\"", {{{"a>b", "c|d"}}}},
        {"prog 2>err", {{{"2"}, nullptr, "err"}}},
        {"a x | b y | c", {{{"x"}}, {{"y"}}, {{}}}},
        {"a|b>out", {{{}}, {{}, nullptr, "out"}}},
        {"prog $(rm -rf x) `id` a;b c&d $HOME %PATH%", {{{"$(rm", "-rf", "x)", "`id`", "a;b", "c&d", "$HOME", "%PATH%"}}}},
        {"prog \t tab", {{{"tab"}}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const command::ParsedLine parsed = parse_command_line(c.line);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        ASSERT_EQ(parsed.stages.size(), c.stages.size());
        for (std::size_t i = 0; i < c.stages.size(); ++i) {
            EXPECT_EQ(argv_of(parsed.stages[i]), c.stages[i].argv);
            EXPECT_EQ(parsed.stages[i].input, named(c.stages[i].input));
            EXPECT_EQ(parsed.stages[i].output, named(c.stages[i].output));
            EXPECT_EQ(parsed.stages[i].append, c.stages[i].append);
        }
    }
}

TEST(CommandLine, TextKeepsTheCommandAsTypedWithoutItsRedirections) {
    // ECHO and SET take their text as typed, so spacing must survive.
    EXPECT_EQ(parse_command_line("ECHO  two   blanks >out").stages.at(0).text, "ECHO  two   blanks ");
    EXPECT_EQ(parse_command_line("SET A=x y|more").stages.at(0).text, "SET A=x y");
}

TEST(CommandLine, MalformedLinesAreSyntaxErrors) {
    for (const char* line : {"prog >", "prog <", "prog >>", "prog > \"\"", "| prog", "prog |", "a || b", "> out"}) {
        SCOPED_TRACE(line);
        const command::ParsedLine parsed = parse_command_line(line);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error, "Syntax error");
        EXPECT_TRUE(parsed.stages.empty());
    }
}

TEST(CommandLine, BlankLineHasNoStages) {
    for (const char* line : {"", "   ", "\t"}) {
        const command::ParsedLine parsed = parse_command_line(line);
        EXPECT_TRUE(parsed.ok());
        EXPECT_TRUE(parsed.stages.empty());
    }
}

TEST(CommandTailWords, KeepQuotesForBatchParameters) {
    // %1 of a batch file is the word with its quotes, so that passing it on
    // groups the same way again.
    EXPECT_EQ(pc::command_tail_words(" x \"y z\"  a\"b c\""),
              (std::vector<std::string>{"x", "\"y z\"", "a\"b c\""}));
}

}  // namespace

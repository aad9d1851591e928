// DATE and TIME on the scripted machine's clock: what they show, the
// values they take and refuse, where their answers are read from (the BIOS
// keyboard buffer, then standard input) and that the end of the input ends
// them. The date is Saturday 2 January 2027 unless a case says otherwise.
#include <gtest/gtest.h>

#include <regex>

#include "command/clock_commands.h"
#include "command/command_processor.h"
#include "pc/scripted_backend.h"
#include "pc/services.h"
#include "tests/command/command_test_support.h"

using namespace command;
using namespace command_test;

namespace {

constexpr char kDateShown[] = "Current date is Sat 01-02-2027\n";
constexpr char kDateQuestion[] = "Enter new date (mm-dd-yy): ";
constexpr char kTimeQuestion[] = "Enter new time: ";
constexpr char kDateRefused[] = "Date not changed - the date is the host's, set it there\n";
constexpr char kTimeRefused[] = "Time not changed - the time is the host's, set it there\n";

class Clock : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        ASSERT_TRUE(pc::set_dos_date(2027, 1, 2));
        pc::scripted().set_time(12, 45, 31);
    }
    Processor processor;
};

struct ClockCase {
    const char* line;
    const char* input;  // standard input
    std::string out;
    std::string err;
    int status;
};

void run_cases(Processor& processor, const std::vector<ClockCase>& cases) {
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " < " + c.input);
        processor = Processor{};
        const Output o = captured([&] { run_line(processor, c.line); }, c.input);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(processor.status, c.status);
        // Whatever was answered, DOS's date and time are the host's still.
        const DosDate d = read_dos_date();
        EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 20270102u);
        EXPECT_EQ(read_dos_time().hour, 12u);
    }
}

TEST_F(Clock, DateShowsAsksAndRefuses) {
    const std::string q = kDateQuestion;
    run_cases(processor, {
        // An answer from a file or a pipe is shown after the question.
        {"DATE", "\n", kDateShown + q + "\n", "", 0},
        {"date", "   \n", kDateShown + q + "   \n", "", 0},
        {"DATE", "13-1-27\n\n", kDateShown + q + "13-1-27\n" + q + "\n", "Invalid date\n", 1},
        {"DATE", "1-3-27\n", kDateShown + q + "1-3-27\n", kDateRefused, 1},
        {"DATE", "2-29-27\nfoo\n1/3/2027\n", kDateShown + q + "2-29-27\n" + q + "foo\n" + q + "1/3/2027\n",
         std::string("Invalid date\nInvalid date\n") + kDateRefused, 1},
        // On the line: no current date, and a question only after a bad one.
        {"DATE 1-2-27", "", "", kDateRefused, 1},
        {"DATE 12/31/1999", "", "", kDateRefused, 1},
        {"DATE 13-1-27", "1-2-27\n", q + "1-2-27\n", std::string("Invalid date\n") + kDateRefused, 1},
        // The end of the input ends the questions.
        {"DATE", "", kDateShown + q + "\n", "", 0},
        {"DATE 2-30-2027", "", q + "\n", "Invalid date\n", 1},
        {"DATE x", "y", q + "y\n" + q + "\n", "Invalid date\nInvalid date\n", 1},
    });
}

TEST_F(Clock, TimeShowsTwelveHoursAsksAndRefuses) {
    const std::string q = kTimeQuestion;
    run_cases(processor, {
        {"TIME", "\n", "Current time is 12:45:31.00p\n" + q + "\n", "", 0},
        {"TIME", "25:00\n\n", "Current time is 12:45:31.00p\n" + q + "25:00\n" + q + "\n", "Invalid time\n", 1},
        {"TIME", "1:00p\n", "Current time is 12:45:31.00p\n" + q + "1:00p\n", kTimeRefused, 1},
        {"TIME 13:00", "", "", kTimeRefused, 1},
        {"TIME 13:00p", "", q + "\n", "Invalid time\n", 1},
    });
}

// The first tick of each second, whose hundredths are worked out by hand
// (ticks x 65536 x 100 / 1193180, truncated).
TEST_F(Clock, TimeIsShownInTheUsFormat) {
    struct Shown {
        int hour, minute, second;
        const char* text;
    };
    const Shown cases[] = {
        {0, 5, 9, "12:05:09.01a"},  {9, 5, 7, " 9:05:07.03a"},  {12, 0, 0, "12:00:00.05p"},
        {13, 5, 9, " 1:05:09.04p"}, {23, 59, 59, "11:59:59.00p"},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.text);
        pc::scripted().set_time(c.hour, c.minute, c.second);
        const Output o = captured([&] { run_line(processor, "TIME"); }, "\n");
        EXPECT_EQ(o.out, std::string("Current time is ") + c.text + "\n" + kTimeQuestion + "\n");
    }
}

TEST(ClockValues, DatesDosTakes) {
    for (const char* good : {"1-2-27", "01-02-2027", "12/31/99", "2.29.2000", "1-1-80", "12-31-79", "12-31-2099",
                             "2-29-2024"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(is_dos_date_text(good));
    }
    for (const char* bad : {"2-29-2027", "2-29-1900", "13-1-27", "0-1-27", "1-0-27", "4-31-27", "1-2", "1-2-3",
                            "1-2-027", "1-2-1979", "1-1-2100", "a-b-c", "1--27", "1-2-27-4", "001-2-27", "1 2 27",
                            "1-2-27x", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(is_dos_date_text(bad));
    }
}

TEST(ClockValues, TimesDosTakes) {
    for (const char* good : {"13:45", "1:45p", "12:00a", "23:59:59.99", "0", "7", "7:05:09", "11:59:59.99 pm",
                             "1p", "12AM", "0:00:00.0"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(is_dos_time_text(good));
    }
    for (const char* bad : {"24:00", "13:00p", "0:30a", "12:60", "1:2:3:4", "12:30:61", "12:", "abc", "12:30x",
                            "12:30 pmx", ":30", "1:30:00.", "123", "12:30.5", "1-30", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(is_dos_time_text(bad));
    }
}

// As DOS reads a line: keystrokes left in the BIOS buffer first, and only
// what they leave unfinished from standard input, which keeps the rest.
TEST_F(Clock, TheAnswerComesFromTheKeyboardBufferFirst) {
    stuff_keyboard("12-32-27\r\r");
    Output o = captured([&] { run_line(processor, "DATE"); }, "1-3-27\n");
    EXPECT_EQ(o.out, kDateShown + std::string(kDateQuestion) + "12-32-27\n" + kDateQuestion + "\n");
    EXPECT_EQ(o.err, "Invalid date\n");

    stuff_keyboard("1-");  // the line goes on at the terminal
    o = captured([&] { run_line(processor, "DATE"); }, "3-27\n");
    EXPECT_EQ(o.out, kDateShown + std::string(kDateQuestion) + "1-3-27\n");
    EXPECT_EQ(o.err, kDateRefused);
}

// The prompt and the question read the same input one line each: DATE
// takes its answer and leaves the next line to the prompt.
TEST_F(Clock, AtThePromptTheQuestionTakesOneLine) {
    ScopedEnv prompt_text{"PROMPT", "$G"};
    const Output o = captured([&] { run_interactive(processor, 0); }, "date\n\necho next\n");
    EXPECT_EQ(o.out, std::string(">date\n") + kDateShown + kDateQuestion + "\n>echo next\nnext\n>");
    EXPECT_EQ(o.err, "");
}

// command.com's own TIME, even with a host `time` on PATH: an empty line
// from the pipe keeps the time.
TEST(ClockProgram, EchoDotIntoTimeIsTheInternalTime) {
    TempTree tree;
    tree.dir("work");
    write_script(tree, "bin/time", "touch '" + tree.path("host-time-ran") + "'\n");
    const ProgramRun r = run_command_com({"/c", "echo.|time"}, tree.path("work"),
                                         {"PATH=" + tree.path("bin") + ":/usr/bin:/bin"});
    EXPECT_TRUE(std::regex_match(r.out, std::regex("Current time is [ 1][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{2}[ap]\n"
                                                   "Enter new time: \n")))
        << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(tree.exists("host-time-ran"));

    const ProgramRun date = run_command_com({"/c", "date 1-2-2027"}, tree.path("work"), {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(date.out, "");
    EXPECT_EQ(date.err, kDateRefused);
    EXPECT_EQ(date.status, 1);
}

}  // namespace

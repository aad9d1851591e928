// The activity log on the virtual clock and a date set through DOS: the
// bytes of each line (date, two blanks, time, two blanks, the arrow or not,
// CR LF), appending, long messages cut in the line and in last_action
// without touching a byte around either, a log that cannot be opened, the
// bare log name following the DOS current directory, and a log shared by
// several processes: each line whole, and none written past another's lock.
#include "menu/state/activity_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/launcher_block.h"
#include "pc/dos_filesystem.h"
#include "pc/locked_file.h"
#include "pc/services.h"
#include "tests/menu/data/fixtures/menu_machine.h"

namespace {

using menu_test::launcher_allocates;
using menu_test::machine_bytes;

class ActivityLog : public menu_test::MenuMachine {
protected:
    // A fresh machine whose DOS says this date and time.
    void at(int year, int month, int day, int hour, int minute, int second) {
        boot();
        ASSERT_TRUE(pc::set_dos_date(year, month, day));
        script().set_time(hour, minute, second);
    }
};

TEST_F(ActivityLog, EachLineIsDateTimeAndTheMessageWithOrWithoutTheArrow) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* message;
        const char* line;
    } cases[] = {
        {1991, 1, 5, 13, 4, 9, "Entered System Setup", "01/05/91  13:04:09  -> Entered System Setup\r\n"},
        {2000, 12, 31, 0, 0, 0, "<- WP.EXE", "12/31/00  00:00:00  <- WP.EXE\r\n"},
        {2099, 7, 14, 23, 59, 59, "<x", "07/14/99  23:59:59  <x\r\n"},
        {1980, 1, 1, 9, 30, 0, "", "01/01/80  09:30:00  -> \r\n"},
        {1995, 2, 28, 12, 0, 1, " <not first", "02/28/95  12:00:01  ->  <not first\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove(tree_.path("DORMEK.LOG"));
        at(c.year, c.month, c.day, c.hour, c.minute, c.second);
        write_log("%s", c.message);
        EXPECT_EQ(read_file("DORMEK.LOG"), c.line);
    }
}

TEST_F(ActivityLog, LinesAreAppendedToWhatTheLogHolds) {
    write_file("DORMEK.LOG", "earlier line\r\n");
    at(1991, 1, 5, 8, 0, 0);
    write_log("Entered Menu: %s", "Games");
    script().set_time(8, 0, 30);
    write_log("<- %s", "WP.EXE");
    EXPECT_EQ(read_file("DORMEK.LOG"),
              "earlier line\r\n"
              "01/05/91  08:00:00  -> Entered Menu: Games\r\n"
              "01/05/91  08:00:30  <- WP.EXE\r\n");
}

TEST_F(ActivityLog, LongMessagesAreCutInTheLineAndInLastActionWithinTheirBuffers) {
    at(1991, 1, 5, 8, 0, 0);
    const auto block = launcher_allocates();  // every byte 0xAA
    set_handoff_address(block.address.c_str());
    std::string message;
    for (int i = 0; i < 200; ++i) message += static_cast<char>('a' + i % 26);
    write_log("%s", message.c_str());

    EXPECT_EQ(read_file("DORMEK.LOG"), "01/05/91  08:00:00  -> " + message.substr(0, 161) + "\r\n");
    // 80 characters with both quotes, then the NUL: the field's 81 bytes exactly.
    EXPECT_EQ(machine_bytes(block.segment, 121, 81), '"' + message.substr(0, 78) + '"' + '\0');
    EXPECT_EQ(machine_bytes(block.segment, 0, 121), std::string(121, '\xAA'));
    EXPECT_EQ(machine_bytes(block.segment, 202, 6), std::string(6, '\xAA')) << "past the block";

    // A short message leaves the rest of the field as it was.
    write_log("abc");
    EXPECT_EQ(machine_bytes(block.segment, 121, 81), "\"abc\"" + std::string(1, '\0') + message.substr(5, 73) + '"' + '\0');
}

TEST_F(ActivityLog, ALogThatCannotBeOpenedDropsTheLineButNotLastAction) {
    tree_.dir("DORMEK.LOG");  // a directory: no file can be opened under that name
    at(1991, 1, 5, 8, 0, 0);
    const auto block = launcher_allocates();
    set_handoff_address(block.address.c_str());
    write_log("Dropped To DOS Level");
    EXPECT_TRUE(std::filesystem::is_directory(tree_.path("DORMEK.LOG")));
    EXPECT_EQ(machine_bytes(block.segment, 121, 23), std::string("\"Dropped To DOS Level\"\0", 23));
}

// Not found (or not looked for), the log goes beside the menu file for
// the whole run, whatever directory a selection makes current; found along
// PATH, it stays the one found.
TEST_F(ActivityLog, TheLogStaysBesideTheMenuFileAndAFoundPathIsKept) {
    tree_.dir("sub");
    write_file("bin/DORMEK.LOG", "");
    at(1991, 1, 5, 8, 0, 0);
    choose_log_file_path("DORMEK.LOG", false, "DORMEK.DAT");  // made in the current directory, the root
    EXPECT_EQ(log_file_path, pc::host_to_dos_path(tree_.path("DORMEK.LOG")));
    ASSERT_EQ(pc::dos_change_directory("sub"), 0);
    write_log("Changed Billboard");
    EXPECT_EQ(read_file("DORMEK.LOG"), "01/05/91  08:00:00  -> Changed Billboard\r\n");
    EXPECT_FALSE(std::filesystem::exists(tree_.path("sub/DORMEK.LOG"))) << "a line in the directory a selection made current";
    EXPECT_EQ(read_file("bin/DORMEK.LOG"), "") << "the one along PATH is not the one beside the menu file";

    // DKVBAT's stems: the log goes where the data stem's file is.
    choose_log_file_path("C:\\NOWHERE\\MYDATA.LOG", false, pc::host_to_dos_path(tree_.path("sub")) + "\\MYDATA.DAT");
    EXPECT_EQ(log_file_path, pc::host_to_dos_path(tree_.path("sub")) + "\\MYDATA.LOG");

    ASSERT_EQ(pc::dos_change_directory(".."), 0);
    std::filesystem::remove(tree_.path("DORMEK.LOG"));
    choose_log_file_path("DORMEK.LOG", true, "DORMEK.DAT");  // none in the root: the one along PATH
    // The search is made when the first line is written, but from where
    // start-up stood: a log in the directory a selection made current
    // meanwhile is not the one.
    write_file("sub/DORMEK.LOG", "");
    ASSERT_EQ(pc::dos_change_directory("sub"), 0);
    write_log("Changed Fill String");
    EXPECT_EQ(read_file("bin/DORMEK.LOG"), "01/05/91  08:00:00  -> Changed Fill String\r\n");
    EXPECT_EQ(read_file("sub/DORMEK.LOG"), "");
    EXPECT_EQ(log_file(), pc::host_to_dos_path(tree_.path("bin/DORMEK.LOG")));
}

// A message of the longest length a line carries, telling its writer and
// its number, the rest its writer's letter: a line made of two writers'
// parts cannot pass for either.
std::string long_message(int writer, int line) {
    char head[32];
    std::snprintf(head, sizeof head, "writer %d line %d ", writer, line);
    std::string message = head;
    message.resize(kLogMessageMax, static_cast<char>('a' + writer));
    return message;
}

TEST_F(ActivityLog, ProcessesSharingOneLogEachAddWholeLines) {
    at(1991, 1, 5, 8, 0, 0);
    constexpr int kWriters = 6, kLines = 200;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0; i < kLines; ++i) write_log("%s", long_message(w, i).c_str());
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::string log = read_file("DORMEK.LOG");
    const std::string stamp = "01/05/91  08:00:00  -> ";
    std::set<std::pair<int, int>> seen;
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "the log ends inside a line";
        const std::string line = log.substr(start, end - start);
        start = end + 2;
        int writer = -1, number = -1;
        ASSERT_EQ(line.compare(0, stamp.size(), stamp), 0) << line.substr(0, 40);
        ASSERT_EQ(std::sscanf(line.c_str() + stamp.size(), "writer %d line %d ", &writer, &number), 2) << line;
        EXPECT_EQ(line, stamp + long_message(writer, number));
        EXPECT_TRUE(seen.emplace(writer, number).second) << "twice: " << line.substr(0, 40);
    }
    EXPECT_EQ(seen.size(), std::size_t{kWriters * kLines});
}

TEST_F(ActivityLog, ALineWaitsForTheLockAnotherTerminalHolds) {
    // Another terminal's program holds the log locked and adds its own line
    // before it lets go; ours, written meanwhile, must come after it.
    write_file("DORMEK.LOG", "");
    at(1991, 1, 5, 8, 0, 0);
    const std::string host = tree_.path("DORMEK.LOG");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        pc::LockedFile file;
        if (file.lock(host, pc::LockMode::Exclusive) != pc::LockResult::Locked) ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::usleep(300 * 1000);  // long enough for the parent's write_log to reach the lock
        const std::string theirs = "their line\r\n";
        if (::pwrite(file.descriptor(), theirs.data(), theirs.size(), 0) != static_cast<ssize_t>(theirs.size()))
            ::_exit(2);
        ::_exit(0);
    }
    ASSERT_GT(holder, 0);
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    write_log("Entered System Setup");
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file("DORMEK.LOG"), "their line\r\n01/05/91  08:00:00  -> Entered System Setup\r\n");
}

}  // namespace

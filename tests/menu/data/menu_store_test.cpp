// The menu file store on real files: a change made from a copy that someone
// else changed is refused and writes nothing; the header's fields of two
// changes merge where they differ; a failure or a kill at any step of a
// commit leaves the old file or the new one, byte for byte; a writer waits
// for the lock a bounded time and finds the file that replaced the one it
// waited on; a directory that takes no new file is written in place; log
// lines of many writers stay whole.
#include "menu/data/menu_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/failing_steps.h"
#include "tests/support/temp_directory.h"

namespace {

using test_support::FailingSteps;
using test_support::StepEnd;

MenuFileHeader header_of(int menus, const char* billboard = "BANNER") {
    MenuFileHeader h{};
    std::snprintf(h.billboard, sizeof h.billboard, "%s", billboard);
    h.record_count = static_cast<std::uint8_t>(menus);
    h.menu_count = static_cast<std::int16_t>(menus);
    h.blank_minutes = 5;
    std::snprintf(h.editor_name, sizeof h.editor_name, "EDLIN");
    return h;
}

MenuRecord menu_titled(int n, const char* title) {
    MenuRecord r{};
    std::snprintf(r.title, sizeof r.title, "%s", title);
    r.menu_number = static_cast<std::int16_t>(n);
    r.selection_count = 1;
    std::snprintf(r.description[0], sizeof r.description[0], "Entry of %d", n);
    r.kind[0] = Direct;
    return r;
}

std::string image_of(const MenuFileHeader& h, const std::vector<MenuRecord>& records) {
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    for (const MenuRecord& r : records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class MenuStore : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.path.empty());
        ::chmod(dir_.path.c_str(), 0755);
        path_ = (dir_.path / "DORMEK.DAT").string();
        records_ = {menu_titled(0, "MAIN"), menu_titled(1, "ONE"), menu_titled(2, "TWO")};
        write_file(path_, image_of(header_of(3), records_));
        ::chmod(path_.c_str(), 0600);
    }

    // A change of menu `n` made from the records as written in SetUp.
    MenuFileChange retitle(int n, const char* title) const {
        MenuFileChange change;
        RecordChange record;
        record.number = static_cast<std::int16_t>(n);
        record.base = records_[static_cast<std::size_t>(n)];
        MenuRecord next = *record.base;
        std::snprintf(next.title, sizeof next.title, "%s", title);
        record.result = next;
        change.records.push_back(record);
        return change;
    }

    test_support::TempDir dir_{"menu_store_test"};
    std::string path_;
    std::vector<MenuRecord> records_;
    ReplacementSteps steps_;
};

TEST_F(MenuStore, AChangeFromAnUnchangedCopyIsWrittenAndOneFromAStaleCopyIsRefused) {
    const StoreOutcome first = commit_menu_file_change(path_, retitle(1, "FIRST"), steps_);
    ASSERT_EQ(first.status, StoreStatus::Ok);
    MenuRecord r{};
    const std::string after_first = read_file(path_);
    ASSERT_TRUE(image_record(after_first, 1, r));
    EXPECT_STREQ(r.title, "FIRST");
    EXPECT_EQ(first.identity, pc::file_identity(path_));

    // The second change was made from the same copy as the first: it would
    // put its title over FIRST without anyone knowing.
    const StoreOutcome second = commit_menu_file_change(path_, retitle(1, "SECOND"), steps_);
    EXPECT_EQ(second.status, StoreStatus::Conflict);
    EXPECT_EQ(read_file(path_), after_first);

    // Another menu was not changed meanwhile, so a change of it goes in.
    EXPECT_EQ(commit_menu_file_change(path_, retitle(2, "OTHER"), steps_).status, StoreStatus::Ok);
}

TEST_F(MenuStore, ARecordOnlyReadCountsAsWhatTheChangeWasMadeFrom) {
    MenuFileChange change = retitle(1, "NEW");
    RecordChange read_only;
    read_only.number = 2;
    read_only.base = records_[2];
    change.records.push_back(read_only);
    ASSERT_EQ(commit_menu_file_change(path_, retitle(2, "MOVED"), steps_).status, StoreStatus::Ok);
    const std::string before = read_file(path_);
    EXPECT_EQ(commit_menu_file_change(path_, change, steps_).status, StoreStatus::Conflict);
    EXPECT_EQ(read_file(path_), before);
}

TEST_F(MenuStore, ARecordBeyondTheEndIsAppendedWhileNobodyElseAppendedOne) {
    MenuFileChange change;
    change.header_base = header_of(3);
    MenuFileHeader grown = header_of(3);
    grown.record_count = 4;
    change.header = grown;
    RecordChange added;
    added.number = 3;  // no base: the file does not hold it
    added.result = menu_titled(3, "THREE");
    change.records.push_back(added);
    ASSERT_EQ(commit_menu_file_change(path_, change, steps_).status, StoreStatus::Ok);
    EXPECT_EQ(read_file(path_).size(), sizeof(MenuFileHeader) + 4 * sizeof(MenuRecord));
    // The same append again now finds record 3 there.
    EXPECT_EQ(commit_menu_file_change(path_, change, steps_).status, StoreStatus::Conflict);
}

TEST(HeaderMerge, FieldsThatOnlyOneSideChangedAreMergedAndOneFieldChangedByBothIsAConflict) {
    const MenuFileHeader base = header_of(3);
    struct Case {
        const char* what;
        void (*ours)(MenuFileHeader&);
        void (*theirs)(MenuFileHeader&);
        bool merges;
    } cases[] = {
        {"settings beside a new sub-menu", [](MenuFileHeader& h) { h.blank_minutes = 9; },
         [](MenuFileHeader& h) {
             h.menu_count = 4;
             h.record_count = 4;
         },
         true},
        {"banner beside a password", [](MenuFileHeader& h) { std::strcpy(h.billboard, "MINE"); },
         [](MenuFileHeader& h) { std::strcpy(h.master_password, "SECRET"); }, true},
        {"both the banner", [](MenuFileHeader& h) { std::strcpy(h.billboard, "MINE"); },
         [](MenuFileHeader& h) { std::strcpy(h.billboard, "THEIRS"); }, false},
        {"both the same clock form", [](MenuFileHeader& h) { h.clock_mode = 1; },
         [](MenuFileHeader& h) { h.clock_mode = 1; }, true},
        {"two new sub-menus to the same count", [](MenuFileHeader& h) { h.menu_count = 4; },
         [](MenuFileHeader& h) { h.menu_count = 4; }, false},
        {"a zap beside a new sub-menu", [](MenuFileHeader& h) { h.menu_count = 2; },
         [](MenuFileHeader& h) { h.menu_count = 4; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuFileHeader ours = base, theirs = base, merged{};
        c.ours(ours);
        c.theirs(theirs);
        ASSERT_EQ(merge_header(base, ours, theirs, merged), c.merges);
        if (!c.merges) continue;
        // Every field as whichever side changed it.
        MenuFileHeader expected = theirs;
        c.ours(expected);
        EXPECT_EQ(std::memcmp(&merged, &expected, sizeof merged), 0);
    }
}

TEST_F(MenuStore, AHeaderChangeKeepsWhatAnotherChangeMadeMeanwhile) {
    MenuFileChange other;
    other.header_base = header_of(3);
    MenuFileHeader grown = header_of(3);
    grown.menu_count = 2;  // someone zapped a menu
    other.header = grown;
    ASSERT_EQ(commit_menu_file_change(path_, other, steps_).status, StoreStatus::Ok);

    MenuFileChange ours;
    ours.header_base = header_of(3);
    MenuFileHeader mine = header_of(3);
    mine.blank_minutes = 12;
    ours.header = mine;
    MenuFileHeader merged{};
    ASSERT_EQ(commit_menu_file_change(path_, ours, steps_, &merged).status, StoreStatus::Ok);
    MenuFileHeader in_file{};
    ASSERT_TRUE(image_header(read_file(path_), in_file));
    EXPECT_EQ(+in_file.menu_count, 2);
    EXPECT_EQ(+in_file.blank_minutes, 12);
    EXPECT_EQ(std::memcmp(&merged, &in_file, sizeof merged), 0);
}

// Every step of the commit failed in turn, and then killed in turn (in a
// child, which ends there as SIGKILL ends it): the file is the old one or
// the new one, byte for byte, and the next commit finds nothing left over
// beside it.
TEST_F(MenuStore, AFailureOrAKillAtAnyStepLeavesTheOldOrTheNewFile) {
    const std::string old_bytes = read_file(path_);
    ASSERT_EQ(commit_menu_file_change(path_, retitle(1, "PROBE"), steps_).status, StoreStatus::Ok);
    const std::string new_bytes = read_file(path_);
    FailingSteps counting(0);
    write_file(path_, old_bytes);
    ASSERT_EQ(commit_menu_file_change(path_, retitle(1, "PROBE"), counting).status, StoreStatus::Ok);
    const int steps = static_cast<int>(counting.calls.size());
    ASSERT_GE(steps, 5) << "create, owner and mode, write, flush, sync, close, rename";

    for (int at = 1; at <= steps; ++at) {
        SCOPED_TRACE("step " + std::to_string(at));
        write_file(path_, old_bytes);
        FailingSteps failing(at);
        const StoreOutcome out = commit_menu_file_change(path_, retitle(1, "PROBE"), failing);
        EXPECT_EQ(out.status, StoreStatus::WriteFailed) << failing.failed;
        EXPECT_EQ(read_file(path_), old_bytes) << failing.failed;
        EXPECT_EQ(test_support::names_in(dir_.path.string()), std::set<std::string>{"DORMEK.DAT"});

        write_file(path_, old_bytes);
        const pid_t child = ::fork();
        if (child == 0) {
            FailingSteps killing(at, StepEnd::Kill);
            commit_menu_file_change(path_, retitle(1, "PROBE"), killing);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), test_support::kKilledStatus);
        const std::string left = read_file(path_);
        EXPECT_TRUE(left == old_bytes || left == new_bytes) << "a torn file after a kill at step " << at;
        // The next writer clears what the killed one left beside the file.
        MenuRecord in_file{};
        ASSERT_TRUE(image_record(left, 1, in_file));
        MenuFileChange change = retitle(1, "AGAIN");
        change.records[0].base = in_file;
        EXPECT_EQ(commit_menu_file_change(path_, change, steps_).status, StoreStatus::Ok);
        EXPECT_EQ(test_support::names_in(dir_.path.string()), std::set<std::string>{"DORMEK.DAT"});
    }
}

TEST_F(MenuStore, TheFileKeepsItsModeAndASymbolicLinkKeepsLeadingToIt) {
    const std::string real = (dir_.path / "menus.dat").string();
    ASSERT_EQ(std::rename(path_.c_str(), real.c_str()), 0);
    ASSERT_EQ(::symlink("menus.dat", path_.c_str()), 0);
    ::chmod(real.c_str(), 0640);
    ASSERT_EQ(commit_menu_file_change(path_, retitle(1, "LINKED"), steps_).status, StoreStatus::Ok);
    struct stat link {}, st {};
    ASSERT_EQ(::lstat(path_.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    MenuRecord r{};
    ASSERT_TRUE(image_record(read_file(real), 1, r));
    EXPECT_STREQ(r.title, "LINKED");
}

// Another process holds the lock (a child with a lock of its own, as
// another terminal's menu program would).
class LockHolder {
public:
    LockHolder(const std::string& path, int hold_ms, const std::string& replace_with = {}) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            pc::LockedFile file;
            if (file.lock(path, pc::LockMode::Exclusive) != pc::LockResult::Locked) ::_exit(1);
            (void)!::write(ready[1], "x", 1);
            ::usleep(static_cast<useconds_t>(hold_ms) * 1000);
            if (!replace_with.empty()) {
                const std::string next = path + ".other";
                write_file(next, replace_with);
                std::rename(next.c_str(), path.c_str());
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

TEST_F(MenuStore, AWriterGivesUpOnALockHeldTooLongAndWritesNothing) {
    const std::string before = read_file(path_);
    const LockHolder holder(path_, 1500);
    const StoreOutcome out =
        commit_menu_file_change(path_, retitle(1, "LATE"), steps_, nullptr, std::chrono::milliseconds{200});
    EXPECT_EQ(out.status, StoreStatus::Busy);
    EXPECT_EQ(read_file(path_), before);
}

TEST_F(MenuStore, AWriterThatWaitedOnAFileReplacedMeanwhileJudgesTheNewOne) {
    // The holder commits a new title of menu 1 while this writer waits: the
    // lock this writer gets must be the new file's, and its change, made
    // from the old title, must be refused rather than written over it.
    std::vector<MenuRecord> replaced = records_;
    std::strcpy(replaced[1].title, "BY OTHER");
    const std::string theirs = image_of(header_of(3), replaced);
    {
        const LockHolder holder(path_, 300, theirs);
        EXPECT_EQ(commit_menu_file_change(path_, retitle(1, "MINE"), steps_).status, StoreStatus::Conflict);
    }
    EXPECT_EQ(read_file(path_), theirs);
}

// `body` in a child acting as another user than the files' owner, so that
// their modes count; its answer is the child's exit status.
int as_another_user(int (*body)(const std::string&), const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && ::seteuid(65534) != 0) ::_exit(100);
        ::_exit(body(path));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(MenuStore, AReadOnlyFileIsNeverReplaced) {
    ::chmod(path_.c_str(), 0644);
    const std::string before = read_file(path_);
    const int status = as_another_user(
        [](const std::string& path) {
            ReplacementSteps steps;
            MenuFileChange change;
            RecordChange record;
            record.number = 0;
            record.result = MenuRecord{};
            change.records.push_back(record);
            const StoreOutcome out = commit_menu_file_change(path, change, steps);
            return out.status == StoreStatus::Unopenable && out.error == EACCES ? 0 : 1;
        },
        path_);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(path_), before);
}

// A shared directory where only the file was opened to its users: as
// another user than the directory's owner, nothing new can be made beside
// it, so the records go in place.
TEST_F(MenuStore, ADirectoryThatTakesNoNewFileIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(path_.c_str(), 0666);
    static std::vector<MenuRecord> records;
    records = records_;
    const int status = as_another_user(
        [](const std::string& path) {
            ReplacementSteps steps;
            MenuFileChange change;
            RecordChange record;
            record.number = 2;
            record.base = records[2];
            record.result = records[2];
            std::strcpy(record.result->title, "IN PLACE");
            change.records.push_back(record);
            const StoreOutcome out = commit_menu_file_change(path, change, steps);
            return out.ok() && out.in_place ? 0 : 1;
        },
        path_);
    EXPECT_EQ(status, 0);
    MenuRecord r{};
    const std::string after = read_file(path_);
    ASSERT_TRUE(image_record(after, 2, r));
    EXPECT_STREQ(r.title, "IN PLACE");
    EXPECT_EQ(after.size(), sizeof(MenuFileHeader) + 3 * sizeof(MenuRecord));
}

TEST_F(MenuStore, AReplacementWholeTakesTheLockAndKeepsTheMode) {
    ::chmod(path_.c_str(), 0640);
    const std::string next = image_of(header_of(1, "IMPORTED"), {menu_titled(0, "ONLY")});
    ASSERT_EQ(replace_menu_file(path_, next, steps_).status, StoreStatus::Ok);
    EXPECT_EQ(read_file(path_), next);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    {
        const LockHolder holder(path_, 1500);
        EXPECT_EQ(replace_menu_file(path_, image_of(header_of(2), records_), steps_, nullptr, std::chrono::milliseconds{200})
                      .status,
                  StoreStatus::Busy);
    }
    EXPECT_EQ(read_file(path_), next);
}

TEST(AppendWhole, LinesOfManyWritersNeverInterleave) {
    test_support::TempDir dir("append_test");
    const std::string log = (dir.path / "DORMEK.LOG").string();
    constexpr int kWriters = 6, kLines = 200;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0; i < kLines; ++i) {
                // Long lines, so that a write of a line in two parts would show.
                const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(i) + " " +
                                         std::string(300, static_cast<char>('a' + w)) + "\r\n";
                if (pc::append_whole(log, line, 0600) != 0) ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream lines(read_file(log));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        const char letter = line.size() > 300 ? line[line.size() - 2] : '?';
        EXPECT_EQ(line.back(), '\r');
        EXPECT_EQ(line.substr(line.size() - 301, 300), std::string(300, letter)) << line.substr(0, 30);
    }
    EXPECT_EQ(count, kWriters * kLines);
}

}  // namespace

namespace {

// A terminal hung up (SIGHUP), a kill (SIGTERM) or a Ctrl-C in the middle of
// the write: the request waits until the commit is over, so the file is the
// new one whole, and then it is acted on.
class SignalledDuringWrite : public ReplacementSteps {
public:
    explicit SignalledDuringWrite(int signal) : signal_(signal) {}
    bool write(std::FILE* file, const void* data, std::size_t size) override {
        ::raise(signal_);
        return ReplacementSteps::write(file, data, size);
    }

private:
    int signal_;
};

}  // namespace

TEST_F(MenuStore, TerminationRequestsWaitUntilTheCommitIsOver) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        write_file(path_, image_of(header_of(3), records_));
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(signal, SIG_DFL);
            SignalledDuringWrite steps(signal);
            commit_menu_file_change(path_, retitle(1, "WHOLE"), steps);
            ::_exit(0);  // not reached: the signal is acted on as the commit ends
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        MenuRecord r{};
        ASSERT_TRUE(image_record(read_file(path_), 1, r));
        EXPECT_STREQ(r.title, "WHOLE");
    }
}

// A deletion elsewhere moved menu 2 down to record 1 and left record 2 a
// spare one, byte for byte as it was: a change of "menu 2" made before
// would pass the record's own check and land where no menu reads it.
TEST_F(MenuStore, AMenuNoLongerInUseIsNotWritten) {
    MenuFileHeader shrunk = header_of(3);
    shrunk.menu_count = 2;
    std::vector<MenuRecord> moved = records_;
    moved[1] = records_[2];
    moved[1].menu_number = 1;
    write_file(path_, image_of(shrunk, moved));
    const std::string before = read_file(path_);
    MenuFileChange change = retitle(2, "STALE");
    change.header_base = header_of(3);
    EXPECT_EQ(commit_menu_file_change(path_, change, steps_).status, StoreStatus::Conflict);
    EXPECT_EQ(read_file(path_), before);
}

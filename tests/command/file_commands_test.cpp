// COPY, DEL and ERASE, REN and RENAME, MD and MKDIR, RD and RMDIR in-process
// on the scripted machine, as tables: the files before, the lines run (with
// the keys their questions read from standard input), then what the
// commands wrote, their status and every file after, byte for byte. D: is
// the test's tree and each case starts in an empty D:\work. The messages
// are DOS's; "A" is "hello" CR LF "world" Ctrl-Z "junk", so that text and
// binary copies differ.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "command/command_processor.h"
#include "command/file_command_support.h"
#include "command/file_patterns.h"
#include "command/standard_streams.h"
#include "tests/command/command_test_support.h"

using namespace command;
using namespace command_test;

namespace {

// The Ctrl-Z stands inside the bytes, not at their end, so the length tells how a file was read:
// 17 bytes as binary, 12 as text. The escape ends by itself at the j, which is no hex digit.
const std::string kA = "hello\r\nworld\x1Ajunk";
const std::string kAText = "hello\r\nworld";  // kA up to its Ctrl-Z
const std::string kZ = "\x1A";

// A file below work/ and its bytes; a trailing '/' makes a directory.
using Files = std::vector<std::pair<std::string, std::string>>;
// After: each path below work/ with its bytes, or none when it must be gone.
using Expected = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The lines of a case run in order on one Processor and share one input, so a "cd" in the first
// line holds for the second. The status is the one the last line leaves. Only the paths named in
// after are checked; an empty list checks output and status alone.
struct FileCase {
    const char* what;
    Files before;
    std::vector<const char*> lines;
    std::string input;  // the keys the questions read
    std::string out;
    std::string err;
    int status = 0;
    Expected after;
};

// The number counts files written, not files read: two sources joined into one give 1.
std::string copied(int n) { return "        " + std::to_string(n) + " file(s) copied\n"; }

// Holds the tree and the processor the commands act on. run_cases takes a table through the whole
// round: reset_work builds the files with make_listed_last, the lines run with their output
// captured, and the results are compared. Tests that need dates, links, permissions or limits call
// reset_work themselves and set the rest by hand before running their lines.
class FileCommands : public ProcessorTest {
protected:
    // Must stay a void function, since ASSERT_EQ leaves it with a plain return. Files are made in
    // the order given, and the listings and joined copies the tests expect depend on that order.
    void reset_work(const Files& files) {
        std::filesystem::remove_all(tree.path("work"));
        tree.dir("work");
        for (const auto& [name, bytes] : files) make_listed_last(name, bytes);
        // Drives count from A: as 0, so 3 is D:. Both calls are needed for each case because an
        // earlier one may have moved away, as "cd sub" does, into a directory that has just been
        // removed.
        pc::dos_select_drive(3);
        ASSERT_EQ(pc::dos_change_directory("D:\\work"), 0);
        // A new processor starts with status 0, so a failure in one case can't show up as the
        // status of the next.
        processor = Processor{};
    }

    // A case's files list in the order they are given, as a DOS directory
    // lists them in the order they were made. The host's birth times are
    // as coarse as its clock's tick, and between entries of one tick the
    // inode numbers decide, which a tree emptied by the last case hands out
    // in no order: an entry is made again until it lists last.
    void make_listed_last(const std::string& name, const std::string& bytes) {
        const std::string relative = "work/" + name;
        const std::string plain = name.ends_with('/') ? name.substr(0, name.size() - 1) : name;
        const std::size_t cut = plain.find_last_of('/');
        // The part up to and including the last slash is kept, so the directory ends in a
        // backslash and "*" can be added straight to it.
        std::string directory = "D:\\work\\" + (cut == std::string::npos ? "" : plain.substr(0, cut + 1));
        for (char& c : directory)
            if (c == '/') c = '\\';
        const std::string last = plain.substr(cut == std::string::npos ? 0 : cut + 1);
        // The limit turns an order that never comes right into a reported failure instead of an
        // endless loop.
        for (int attempt = 0; attempt < 100000; ++attempt) {
            if (name.ends_with('/'))
                tree.dir(relative);
            else
                tree.file(relative, bytes);
            // Only the directory that holds the entry is listed, so files in different directories
            // are not ordered against each other.
            const DirectoryListing listing = list_directory(directory + "*");
            if (!listing.entries.empty() && listing.entries.back().host_name == last) return;
            // The entry has to go before the next try: writing over a file that exists would leave
            // its birth time as it was. remove throws on a directory that holds something, so an
            // entry such as "sub/" belongs ahead of the files inside it.
            std::filesystem::remove(tree.path("work/" + plain));
        }
        ADD_FAILURE() << name << " never listed last";
    }

    // Each case starts from its own files, so the order of a table doesn't matter and one list of
    // files can serve many cases.
    void run_cases(const std::vector<FileCase>& cases) {
        for (const FileCase& c : cases) {
            SCOPED_TRACE(c.what);
            reset_work(c.before);
            const Output o = captured(
                [&] {
                    for (std::string_view line : c.lines) run_line(processor, line);
                },
                c.input);
            // These three checks go on after a mismatch, so a failing case shows its output, its
            // errors and its status together, under the name given by the trace.
            EXPECT_EQ(o.out, c.out);
            EXPECT_EQ(o.err, c.err);
            EXPECT_EQ(processor.status, c.status);
            // The expected value has three forms: none means the path must be gone, a text ending
            // in '/' means a directory, and anything else is the file's exact bytes. A file whose
            // own bytes end in '/' therefore can't be expected here.
            for (const auto& [name, bytes] : c.after) {
                SCOPED_TRACE(name);
                const std::string path = "work/" + name;
                if (!bytes) {
                    EXPECT_FALSE(tree.exists(path));
                } else if (bytes->ends_with('/')) {
                    EXPECT_TRUE(std::filesystem::is_directory(tree.path(path)));
                } else {
                    // A missing file can't be read, so this check returns from run_cases at once
                    // and the later cases of the table don't run.
                    ASSERT_TRUE(tree.exists(path));
                    EXPECT_EQ(tree.read(path), *bytes);
                }
            }
            // No copy in progress is ever left behind.
            for (const auto& e : std::filesystem::recursive_directory_iterator(tree.path("work")))
                EXPECT_FALSE(e.path().filename().string().starts_with(".copy-")) << e.path();
        }
    }

    // Each test gets its own fixture and so its own processor; within a test, reset_work replaces
    // it.
    Processor processor;
};

// ---- COPY ----------------------------------------------------------------------

TEST_F(FileCommands, CopyFilesTextAndBinary) {
    // With a.txt as kA, 17 bytes, the results differ by length. A plain copy gives 17; /A gives 12
    // and a Ctrl-Z, 13; /A on the source with /B on the destination gives the bare 12. Joining "B"
    // as text gives 12 + 1 + 1 = 14, and joining with /B gives 17 + 1 = 18. The sources of a join
    // are listed by name, while a single file shows only the count.
    run_cases({
        {"one file, every byte", {{"a.txt", kA}}, {"copy a.txt c.txt"}, "", copied(1), "", 0,
         {{"c.txt", kA}, {"a.txt", kA}}},
        {"any case finds the source; the new name is as typed", {{"a.txt", kA}}, {"COPY A.TXT New.Txt"}, "", copied(1),
         "", 0, {{"New.Txt", kA}}},
        {"/A before the names: read to the Ctrl-Z, one written at the end", {{"a.txt", kA}}, {"copy /a a.txt c.txt"},
         "", copied(1), "", 0, {{"c.txt", kAText + kZ}}},
        {"/A on the source only, /B on the destination", {{"a.txt", kA}}, {"copy a.txt /a c.txt /b"}, "", copied(1),
         "", 0, {{"c.txt", kAText}}},
        {"joined: each read as text, a Ctrl-Z at the end", {{"a.txt", kA}, {"b.txt", "B"}}, {"copy a.txt+b.txt c.txt"},
         "", "A.TXT\nB.TXT\n" + copied(1), "", 0, {{"c.txt", kAText + "B" + kZ}}},
        {"joined /B: every byte, no Ctrl-Z", {{"a.txt", kA}, {"b.txt", "B"}}, {"copy /b a.txt + b.txt c.txt"}, "",
         "A.TXT\nB.TXT\n" + copied(1), "", 0, {{"c.txt", kA + "B"}}},
        {"a+b appends to a", {{"a.txt", kA}, {"b.txt", "B"}}, {"copy a.txt+b.txt"}, "", "A.TXT\nB.TXT\n" + copied(1),
         "", 0, {{"a.txt", kAText + "B" + kZ}, {"b.txt", "B"}}},
        {"a later source that is the destination", {{"a.txt", kA}, {"b.txt", "B"}}, {"copy a.txt+b.txt b.txt /y"}, "",
         "A.TXT\nB.TXT\n" + copied(1), "Content of destination lost before copy\n", 0, {{"b.txt", kAText + kZ}}},
        {"a wildcard into one file joins", {{"a.txt", kA}, {"b.txt", "B"}}, {"copy *.txt all.dat"}, "",
         "A.TXT\nB.TXT\n" + copied(1), "", 0, {{"all.dat", kAText + "B" + kZ}}},
        {"quotes group a name with blanks", {{"my file.txt", "m"}}, {"copy \"my file.txt\" \"your file.txt\""}, "",
         copied(1), "", 0, {{"your file.txt", "m"}}},
    });
}

TEST_F(FileCommands, CopyWildcardsDirectoriesAndNames) {
    // Names are listed when a wildcard or a directory picks the files, and not when one file is
    // named. Listed names are in capitals, but the files made keep the host's letters: Mixed.Txt
    // copied to *.bak becomes Mixed.bak. In the "d:" case the current directory is D:\work\sub, so
    // source and destination are the same file and nothing is copied.
    run_cases({
        {"into a directory, each name listed, the host's spelling kept",
         {{"a.txt", kA}, {"Mixed.Txt", "M"}, {"c.doc", "C"}, {".hidden.txt", "H"}, {"sub/", ""}}, {"copy *.txt sub"},
         "", "A.TXT\nMIXED.TXT\n" + copied(2), "", 0,
         {{"sub/a.txt", kA}, {"sub/Mixed.Txt", "M"}, {"sub/c.doc", std::nullopt}, {"sub/.hidden.txt", std::nullopt}}},
        {"a directory as the source is its files, listed with the directory as typed",
         {{"sub/x.txt", "X"}, {"sub/y.txt", "Y"}}, {"copy sub"}, "", "sub\\X.TXT\nsub\\Y.TXT\n" + copied(2), "", 0,
         {{"x.txt", "X"}, {"y.txt", "Y"}}},
        {"a directory by its full path", {{"sub/x.txt", "X"}}, {"copy sub\\x.txt D:\\WORK"}, "", copied(1), "", 0,
         {{"x.txt", "X"}}},
        {"a drive as the destination is its current directory", {{"sub/x.txt", "X"}}, {"cd sub", "copy x.txt d:"},
         "", copied(0), "File cannot be copied onto itself\n", 1, {{"sub/x.txt", "X"}}},
        {"a wildcard destination renames each", {{"a.txt", kA}, {"Mixed.Txt", "M"}}, {"copy *.txt *.bak"}, "",
         "A.TXT\nMIXED.TXT\n" + copied(2), "", 0, {{"a.bak", kA}, {"Mixed.bak", "M"}}},
        {"onto itself", {{"a.txt", kA}}, {"copy a.txt"}, "", copied(0), "File cannot be copied onto itself\n", 1,
         {{"a.txt", kA}}},
        {"onto itself by another case", {{"a.txt", kA}}, {"copy a.txt A.TXT"}, "", copied(0),
         "File cannot be copied onto itself\n", 1, {{"a.txt", kA}}},
        {"an existing destination is found in any case", {{"a.txt", kA}, {"B.TXT", "old"}}, {"copy a.txt b.txt /y"},
         "", copied(1), "", 0, {{"B.TXT", kA}, {"b.txt", std::nullopt}}},
    });
}

TEST_F(FileCommands, CopyMessages) {
    // Errors in the command itself, such as a bad switch, drive or directory, stop it before any
    // copying and give no count. A source that isn't found still ends with a count of 0 on
    // standard output, beside its message on standard error. Either way the status is 1.
    run_cases({
        {"nothing named", {}, {"copy"}, "", "", "Required parameter missing\n", 1, {}},
        {"a missing source", {}, {"copy none.txt x.txt"}, "", copied(0), "File not found - none.txt\n", 1,
         {{"x.txt", std::nullopt}}},
        {"a wildcard that matches nothing", {{"a.doc", ""}}, {"copy *.txt x"}, "", copied(0),
         "File not found - *.txt\n", 1, {{"x", std::nullopt}}},
        {"an unknown switch", {{"a.txt", kA}}, {"copy a.txt b.txt /q"}, "", "", "Invalid switch - /Q\n", 1,
         {{"b.txt", std::nullopt}}},
        {"three names", {{"a.txt", kA}}, {"copy a.txt b.txt c.txt"}, "", "", "Too many parameters - c.txt\n", 1, {}},
        {"a destination directory that is not there", {{"a.txt", kA}}, {"copy a.txt nodir\\b.txt"}, "", "",
         "Invalid directory\n", 1, {{"nodir", std::nullopt}}},
        {"an invalid drive", {{"a.txt", kA}}, {"copy a.txt q:\\b.txt"}, "", "", "Invalid drive\n", 1, {}},
        {"/V is taken", {{"a.txt", kA}}, {"copy a.txt b.txt /v"}, "", copied(1), "", 0, {{"b.txt", kA}}},
    });
}

TEST_F(FileCommands, CopyAsksBeforeReplacing) {
    const std::string question = "Overwrite D:\\WORK\\B.TXT (Yes/No/All)?";
    const Files two = {{"a.txt", kA}, {"b.txt", "old"}};
    // A COPYCMD set on the host would change which cases ask, so it is taken away before the first
    // table.
    ScopedEnv no_copycmd{"COPYCMD", std::nullopt};
    // Only the key that answers is echoed: from "x\nY" the x and the line end vanish and Y is
    // shown. At the end of the input there is no key, so only a line end follows the question. A
    // refusal is no error: the count is 0 and the status stays 0. In the first batch case the "n"
    // must go unread; had it been taken, b.txt would still hold "old".
    run_cases({
        {"No keeps it", two, {"copy a.txt b.txt"}, "n", question + "n\n" + copied(0), "", 0, {{"b.txt", "old"}}},
        {"other keys are passed over; Yes replaces it", two, {"copy a.txt b.txt"}, "x\nY",
         question + "Y\n" + copied(1), "", 0, {{"b.txt", kA}}},
        {"the end of the input is No", two, {"copy a.txt b.txt"}, "", question + "\n" + copied(0), "", 0,
         {{"b.txt", "old"}}},
        {"/Y asks nothing", two, {"copy a.txt b.txt /y"}, "", copied(1), "", 0, {{"b.txt", kA}}},
        {"All answers the rest", {{"a.txt", kA}, {"b.txt", "B"}, {"sub/a.txt", "1"}, {"sub/b.txt", "2"}},
         {"copy *.txt sub"}, "a", "A.TXT\nOverwrite D:\\WORK\\SUB\\A.TXT (Yes/No/All)?a\nB.TXT\n" + copied(2), "", 0,
         {{"sub/a.txt", kA}, {"sub/b.txt", "B"}}},
        {"a batch file is not asked", {{"a.txt", kA}, {"b.txt", "old"}, {"go.bat", "@copy a.txt b.txt\r\n"}}, {"go"},
         "n", copied(1), "", 0, {{"b.txt", kA}}},
        {"unless /-Y says so", {{"a.txt", kA}, {"b.txt", "old"}, {"go.bat", "@copy a.txt b.txt /-y\r\n"}}, {"go"}, "n",
         question + "n\n" + copied(0), "", 0, {{"b.txt", "old"}}},
    });
    // Set only after the first table has run, because those cases expect the question. Declared
    // last, it is also destroyed first, ahead of no_copycmd.
    ScopedEnv copycmd{"COPYCMD", "/Y"};
    run_cases({
        {"COPYCMD=/Y asks nothing", two, {"copy a.txt b.txt"}, "n", copied(1), "", 0, {{"b.txt", kA}}},
        {"the command's /-Y wins over COPYCMD", two, {"copy a.txt b.txt /-y"}, "n", question + "n\n" + copied(0), "",
         0, {{"b.txt", "old"}}},
    });
}

TEST_F(FileCommands, CopyToAndFromDevices) {
    // The message for a printer that can't be opened is asked from the same code the commands
    // redirect with, so the last case doesn't fix its wording here.
    const auto refusal = open_redirection("PRN", RedirectKind::Output);
    // The result holds a text only when the device was refused. On a machine where PRN opens, the
    // test stops here, since the last case would have nothing to expect and std::get would throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(refusal)) << "this PC has a printer";
    // The Ctrl-Z and "after" are two literals because a is a hex digit and would be read into the
    // escape. In that case the lone line end after "one" becomes CR LF, while the CR LF after
    // "two" is not doubled. The cases with nul also check that no host file of that name appears.
    run_cases({
        {"CON in: to its Ctrl-Z, line ends made DOS's", {}, {"copy con x.txt"}, "one\ntwo\r\n\x1A" "after", copied(1),
         "", 0, {{"x.txt", "one\r\ntwo\r\n"}}},
        {"CON in ends at the end of the input too", {}, {"copy con x.txt"}, "last", copied(1), "", 0,
         {{"x.txt", "last"}}},
        {"CON out: the bytes as they are", {{"a.txt", kA}}, {"copy a.txt con"}, "", kA + copied(1), "", 0, {}},
        {"NUL out counts as copied", {{"a.txt", kA}}, {"copy a.txt nul"}, "", copied(1), "", 0,
         {{"nul", std::nullopt}}},
        {"NUL in makes an empty file", {}, {"copy nul empty.txt"}, "", copied(1), "", 0, {{"empty.txt", ""}}},
        {"a device in any directory", {{"a.txt", kA}, {"sub/", ""}}, {"copy a.txt sub\\nul.txt"}, "", copied(1), "", 0,
         {{"sub/nul.txt", std::nullopt}}},
        {"a printer this PC has not", {{"a.txt", kA}}, {"copy a.txt prn"}, "", copied(0),
         std::get<std::string>(refusal) + "\n", 1, {}},
    });
}

// Runs command.com as a program of its own, because the point is how one input is shared between
// COPY and the reader of command lines.
TEST_F(FileCommands, CopyConLeavesTheRestOfTheInputToTheProcessor) {
    // command.com reading its lines from the same input: after the Ctrl-Z
    // the next line is its own again.
    const ProgramRun r = run_command_com({}, tree.path("work"), {"PATH=/usr/bin:/bin", "PC_DRIVE_D=" + tree.root()},
                                         "copy con x.txt\nfirst\n\x1A\ncopy x.txt y.txt\nexit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree.read("work/x.txt"), "first\r\n");
    // This file is the proof: had COPY read past the Ctrl-Z and kept what it read, the second copy
    // line would be lost and y.txt never made.
    EXPECT_EQ(tree.read("work/y.txt"), "first\r\n");
}

TEST_F(FileCommands, CopyKeepsTheDateAndTimeOfWhatItCopies) {
    reset_work({{"a.txt", kA}, {"b.txt", "B"}});
    // 400 days back against a limit of 300 days later leaves a gap of 100 days on either side, so
    // a date that was kept can't be taken for one of now, however slow the run.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time(tree.path("work/a.txt"), old);
    captured([&] {
        run_line(processor, "copy a.txt c.txt");
        run_line(processor, "copy a.txt+b.txt d.txt");
    });
    // Compared exactly: the copy must carry the host's full time, not one rounded to the two
    // seconds of a DOS directory entry.
    EXPECT_EQ(std::filesystem::last_write_time(tree.path("work/c.txt")), old);
    // A joined copy is a new file, of now.
    EXPECT_GT(std::filesystem::last_write_time(tree.path("work/d.txt")), old + std::chrono::hours(24 * 300));
    // "+,," appends nothing: the same bytes, of now.
    const Output touched = captured([&] { run_line(processor, "copy /b a.txt+,,"); });
    EXPECT_EQ(touched.out, "A.TXT\n" + copied(1));
    // The /b matters: a "+" makes the copy a join, which reads as text by default and would cut
    // these bytes at the Ctrl-Z.
    EXPECT_EQ(tree.read("work/a.txt"), kA);
    EXPECT_GT(std::filesystem::last_write_time(tree.path("work/a.txt")), old + std::chrono::hours(24 * 300));
}

TEST_F(FileCommands, AFailedWriteIsToldAndLeavesTheOldFile) {
    // A file size limit makes the host refuse the write as a full disk does.
    const std::string big(64 * 1024, 'x');
    // The sizes stand on both sides of the limit set below: big.txt has 64 KB and can't be written
    // under 16 KB, so the join fails on its first source.
    reset_work({{"big.txt", big}, {"small.txt", "s"}, {"old.txt", "keep me"}});
    // The word struct is needed because sigaction is also the name of a function. The braces clear
    // both objects, so the handler is set up with an empty mask and no flags.
    struct sigaction ignore {
    }, old_action{};
    ignore.sa_handler = SIG_IGN;
    // Has to come before the limit: by default SIGXFSZ ends the process, and the whole test
    // program with it. Once ignored, the write past the limit returns an error that COPY can
    // report.
    sigaction(SIGXFSZ, &ignore, &old_action);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit goes down. A process without privileges can raise that again up to the
    // hard limit, but could not undo a lowered hard limit.
    small.rlim_cur = 16 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const Output o = captured([&] { run_line(processor, "copy big.txt+small.txt old.txt /y"); });
    // The limit and the signal belong to the whole process, so both are put back before any check,
    // and in reverse order: the signal stays ignored as long as the limit holds.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &old_action, nullptr);
    EXPECT_EQ(o.out, "BIG.TXT\nSMALL.TXT\n" + copied(0));
    EXPECT_EQ(o.err, "Insufficient disk space\n");
    EXPECT_EQ(processor.status, kStatusFailed);
    // The destination was given with /Y, so it was free to be replaced, and yet a copy that fails
    // halfway must not cost its old bytes.
    EXPECT_EQ(tree.read("work/old.txt"), "keep me");
    for (const auto& e : std::filesystem::directory_iterator(tree.path("work")))
        EXPECT_FALSE(e.path().filename().string().starts_with(".copy-")) << e.path();
}

// ---- DEL and ERASE --------------------------------------------------------------

TEST_F(FileCommands, Del) {
    const std::string sure = "All files in directory will be deleted!\nAre you sure (Y/N)?";
    const Files some = {{"a.txt", "A"}, {"b.txt", "B"}, {"c.doc", "C"}, {".h.txt", "H"}, {"sub/s.txt", "S"}};
    // The question comes for *.*, for * and for a directory, but not for *.txt. It takes a whole
    // line: "maybe" is echoed and only the second line of the question is asked again. /P takes
    // single keys instead, so "yn" answers two files and each answer gets its own line end. A No
    // leaves status 0. The "y" given to nodir\*.* must go unread, which the empty output shows.
    run_cases({
        {"one file, named in any case", some, {"del A.TXT"}, "", "", "", 0, {{"a.txt", std::nullopt}, {"b.txt", "B"}}},
        {"a wildcard; hidden files stay", some, {"erase *.txt"}, "", "", "", 0,
         {{"a.txt", std::nullopt}, {"b.txt", std::nullopt}, {"c.doc", "C"}, {".h.txt", "H"}}},
        {"*.* answered No", some, {"del *.*"}, "n\n", sure + "n\n", "", 0, {{"a.txt", "A"}, {"c.doc", "C"}}},
        {"*.* asked again, then Yes: files go, directories and hidden files stay", some, {"del *.*"}, "maybe\ny\n",
         sure + "maybe\nAre you sure (Y/N)?y\n", "", 0,
         {{"a.txt", std::nullopt}, {"c.doc", std::nullopt}, {".h.txt", "H"}, {"sub/s.txt", "S"}}},
        {"the end of the input is No", some, {"del *"}, "", sure + "\n", "", 0, {{"a.txt", "A"}}},
        {"a directory named is its files", some, {"del sub"}, "y\n", sure + "y\n", "", 0,
         {{"sub/", "/"}, {"sub/s.txt", std::nullopt}, {"a.txt", "A"}}},
        {"/P asks for each", some, {"del *.txt /p"}, "yn",
         "D:\\WORK\\A.TXT,    Delete (Y/N)?y\nD:\\WORK\\B.TXT,    Delete (Y/N)?n\n", "", 0,
         {{"a.txt", std::nullopt}, {"b.txt", "B"}}},
        {"nothing matches", some, {"del *.bak"}, "", "", "File not found\n", 1, {}},
        {"the directory is not there", some, {"del nodir\\*.txt"}, "", "", "Path not found\n", 1, {}},
        {"the directory is not there: told before any question", some, {"del nodir\\*.*"}, "y\n", "",
         "Path not found\n", 1, {}},
        {"a hidden file by its name", some, {"del .h.txt"}, "", "", "File not found\n", 1, {{".h.txt", "H"}}},
        {"nothing named", some, {"del"}, "", "", "Required parameter missing\n", 1, {}},
        {"an unknown switch", some, {"del a.txt /s"}, "", "", "Invalid switch - /S\n", 1, {{"a.txt", "A"}}},
        {"two names", some, {"del a.txt b.txt"}, "", "", "Too many parameters - b.txt\n", 1, {{"a.txt", "A"}}},
        {"an invalid drive", some, {"del q:*.*"}, "", "", "Invalid drive\n", 1, {}},
    });
}

// On a POSIX host the right to remove a file comes from its directory, not from the file's own
// mode, so the refusal has to be made by DEL itself.
TEST_F(FileCommands, DelRefusesReadOnlyFiles) {
    reset_work({{"ro.txt", "R"}, {"rw.txt", "W"}});
    ::chmod(tree.path("work/ro.txt").c_str(), 0444);
    const Output one = captured([&] { run_line(processor, "del ro.txt"); });
    EXPECT_EQ(one.err, "Access denied\n");
    EXPECT_EQ(processor.status, kStatusFailed);
    // ro.txt was made first and so is met first. The refusal is told once and DEL goes on to
    // rw.txt, which must be gone afterwards.
    const Output all = captured([&] { run_line(processor, "del *.txt"); });
    EXPECT_EQ(all.err, "Access denied\n");
    EXPECT_TRUE(tree.exists("work/ro.txt"));
    EXPECT_FALSE(tree.exists("work/rw.txt"));
}

// ---- REN and RENAME -------------------------------------------------------------

TEST_F(FileCommands, Ren) {
    // One message serves both failures, a new name that is taken and an old name that isn't found,
    // so the files afterwards are what tells them apart.
    const std::string duplicate = "Duplicate file name or file not found\n";
    const Files some = {{"a.txt", "A"}, {"Mixed.Txt", "M"}, {"c.doc", "C"}, {"sub/s.txt", "S"}};
    // In "ren ?.txt ?x.*" only a.txt has a one-letter name, so Mixed.Txt is left alone. A change
    // of case only must not count the file itself as the name already taken. With "*.txt same.txt"
    // a.txt comes first and gets the name; Mixed.Txt then finds it taken and stays, and the first
    // rename is not undone though the status is 1.
    run_cases({
        {"one file", some, {"ren a.txt b.txt"}, "", "", "", 0, {{"a.txt", std::nullopt}, {"b.txt", "A"}}},
        {"in another directory, the new name as typed", some, {"rename sub\\S.TXT New.Txt"}, "", "", "", 0,
         {{"sub/s.txt", std::nullopt}, {"sub/New.Txt", "S"}}},
        {"wildcards keep the host's spelling", some, {"ren *.txt *.bak"}, "", "", "", 0,
         {{"a.bak", "A"}, {"Mixed.bak", "M"}, {"c.doc", "C"}}},
        {"? keeps the old character", some, {"ren ?.txt ?x.*"}, "", "", "", 0, {{"ax.txt", "A"}}},
        {"only the case", some, {"ren a.txt A.TXT"}, "", "", "", 0, {{"A.TXT", "A"}}},
        {"the new name is taken", some, {"ren a.txt MIXED.TXT"}, "", "", duplicate, 1,
         {{"a.txt", "A"}, {"Mixed.Txt", "M"}}},
        {"two made into one name: the second stays", some, {"ren *.txt same.txt"}, "", "", duplicate, 1,
         {{"same.txt", "A"}, {"Mixed.Txt", "M"}}},
        {"nothing found", some, {"ren none.txt x.txt"}, "", "", duplicate, 1, {{"x.txt", std::nullopt}}},
        {"a path in the new name", some, {"ren a.txt sub\\a.txt"}, "", "", "Invalid parameter\n", 1,
         {{"a.txt", "A"}, {"sub/a.txt", std::nullopt}}},
        {"one name", some, {"ren a.txt"}, "", "", "Required parameter missing\n", 1, {}},
        {"an invalid drive", some, {"ren q:a.txt b.txt"}, "", "", "Invalid drive\n", 1, {}},
    });
}

// Needs no tree or processor: wildcard_name works on the two strings alone, so the rules can be
// tried without files.
TEST(WildcardName, MakesNamesAsDosRenameDoes) {
    // Name and extension are matched separately, place by place. For "a?c.*" on xyz, a replaces x,
    // ? keeps y and c replaces z, giving ayc; there is no extension, so no dot is added. For
    // "b*.*" on Alpha.Txt, b replaces A and * keeps lpha. A letter past the end of the old name is
    // added, as the x in ax.txt.
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"*.bak", "report.txt", "report.bak"},
        {"*.*", "archive.tar.gz", "archive.tar.gz"},  // the extension is after the last '.'
        {"?x.*", "a.txt", "ax.txt"},
        {"new*.txt", "old.doc", "new.txt"},  // '*' keeps what is left after its place
        {"a?c.*", "xyz", "ayc"},
        {"*", "a.txt", "a"},  // no extension in the pattern, none made
        {"*.?", "notes", "notes"},
        {"b*.*", "Alpha.Txt", "blpha.Txt"},
    };
    for (const auto& [pattern, name, made] : cases)
        EXPECT_EQ(wildcard_name(pattern, name), made) << pattern << " " << name;
}

// ---- MD and RD ------------------------------------------------------------------

TEST_F(FileCommands, MdAndRd) {
    // RD gives this one text for a full directory, a file and a name that isn't there. Only the
    // current directory has a message of its own.
    const std::string cannot = "Invalid path, not directory,\nor directory not empty\n";
    const Files some = {{"full/x", "X"}, {"hid/.h", ""}, {"empty/", ""}, {"file", "F"}};
    // MD makes one level only, so no\deeper fails and must not leave "no" behind. A name that
    // exists in other letters counts as taken. "rmdir\work\empty" shows that the command's name
    // ends at the backslash, and the rest is a path from the root of D:. A directory with just a
    // hidden file is still not empty, though DEL would not touch that file.
    run_cases({
        {"MD as typed", some, {"md NewDir", "mkdir empty\\In"}, "", "", "", 0, {{"NewDir/", "/"}, {"empty/In/", "/"}}},
        {"MD of what is there", some, {"md FULL"}, "", "", "Unable to create directory\n", 1, {}},
        {"MD without its parent", some, {"md no\\deeper"}, "", "", "Unable to create directory\n", 1,
         {{"no", std::nullopt}}},
        {"MD nothing", some, {"md"}, "", "", "Required parameter missing\n", 1, {}},
        {"MD on an invalid drive", some, {"md q:\\x"}, "", "", "Invalid drive\n", 1, {}},
        {"RD an empty directory, any case", some, {"rd EMPTY"}, "", "", "", 0, {{"empty", std::nullopt}}},
        {"RMDIR glued to its name", some, {"rmdir\\work\\empty"}, "", "", "", 0, {{"empty", std::nullopt}}},
        {"RD a full one", some, {"rd full"}, "", "", cannot, 1, {{"full/x", "X"}}},
        {"RD one that holds only a hidden file", some, {"rd hid"}, "", "", cannot, 1, {{"hid/.h", ""}}},
        {"RD a file", some, {"rd file"}, "", "", cannot, 1, {{"file", "F"}}},
        {"RD what is not there", some, {"rd none"}, "", "", cannot, 1, {}},
        {"RD the current directory", some, {"cd empty", "rd \\work\\empty"}, "", "",
         "Attempt to remove current directory - \\work\\empty\n", 1, {{"empty/", "/"}}},
        {"RD nothing", some, {"rd"}, "", "", "Required parameter missing\n", 1, {}},
        {"RD on an invalid drive", some, {"rd q:\\x"}, "", "", "Invalid drive\n", 1, {}},
    });
}

TEST_F(FileCommands, RdLeavesALinkToADirectoryAndWhatItPointsTo) {
    // The target is empty, so it can't be its contents that make RD refuse; the link alone must be
    // the reason.
    reset_work({{"target/", ""}});
    // Made through the host directly, since the file tables know only plain files and directories.
    std::filesystem::create_directory_symlink(tree.path("work/target"), tree.path("work/link"));
    const Output o = captured([&] { run_line(processor, "rd link"); });
    EXPECT_EQ(o.err, "Invalid path, not directory,\nor directory not empty\n");
    EXPECT_TRUE(std::filesystem::is_symlink(tree.path("work/link")));
    EXPECT_TRUE(std::filesystem::is_directory(tree.path("work/target")));
}

// ---- the names are ours ----------------------------------------------------------

TEST_F(FileCommands, HostProgramsOfTheSameNamesNeverRun) {
    // All nine scripts touch the same marker by its full path, so a run of any one of them shows,
    // whatever the current directory is.
    for (const char* name : {"copy", "del", "erase", "ren", "rename", "md", "mkdir", "rd", "rmdir"})
        write_script(tree, std::string("bin/") + name, "touch '" + tree.path("marker-ran") + "'\n");
    // Clears only work, so the scripts written to bin just before stay in place.
    reset_work({{"a.txt", "A"}});
    captured([&] {
        // Each of the nine names is used once and the lines build on each other: a.txt is copied
        // to b.txt, which becomes c.txt and then d.txt and is deleted, while x and y are each made
        // and removed. The order can't be changed.
        for (const char* line : {"copy a.txt b.txt", "ren b.txt c.txt", "rename c.txt d.txt", "del d.txt", "mkdir x",
                                 "rmdir x", "md y", "rd y", "erase a.txt"})
            run_line(processor, line);
    });
    EXPECT_FALSE(tree.exists("marker-ran"));
    // The missing marker alone would also fit commands that did nothing. a.txt was there at the
    // start, so its absence shows that ERASE really ran.
    EXPECT_FALSE(tree.exists("work/a.txt"));
    EXPECT_FALSE(tree.exists("work/d.txt"));
    EXPECT_FALSE(tree.exists("work/y"));
}

}  // namespace

// DIR and VOL in-process on the scripted machine, output compared byte for
// byte. The fixture's entries get fixed modification times (in UTC, which
// the test makes the local zone) and are made one clock tick apart, so
// their birth times give the directory order they were made in. The serial
// number is worked out here from the host as it is defined (statvfs's
// f_fsid of the drive's root, folded to 32 bits); the free space changes
// while tests run, so its line is checked by its shape.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "command/command_processor.h"
#include "pc/dos_environment.h"
#include "tests/command/command_test_support.h"

using namespace command;
using namespace command_test;

namespace {

// The local zone for the test's lifetime, put back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied into a string because the pointer from getenv may no longer be
        // valid once setenv replaces the variable.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts back one of two states: the earlier value, or no TZ at all. The final tzset is needed
    // in both, since the C library keeps the zone it last read until told to look again.
    ~ScopedTimeZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // A copy would restore TZ a second time, possibly while another zone is meant to be in force,
    // so copying is ruled out.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    // Empty when TZ was not set, which differs from TZ set to an empty string.
    std::optional<std::string> old_;
};

// Turns a calendar date into seconds since the epoch. timegm reads the fields as UTC whatever TZ
// says, so the result does not depend on a ScopedTimeZone being alive.
std::time_t utc(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0, so May 1994 is stored as 94 and 4.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return ::timegm(&tm);
}

// On failure the returned text cannot look like a serial number, so the comparisons that use it
// fail and show the cause.
std::string serial_of(const std::string& host_root) {
    struct statvfs fs {};
    if (::statvfs(host_root.c_str(), &fs) != 0) return "statvfs failed";
    const std::uint64_t id = fs.f_fsid;
    // The shift brings the high half down onto the low half and the cast drops everything above 32
    // bits. An id of 0x1234567800000001 gives 0x12345679, shown as 1234-5679.
    const auto serial = static_cast<std::uint32_t>(id ^ (id >> 32));
    // Four digits, a hyphen, four digits and the terminating null take exactly 10 characters.
    char text[10];
    std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFF));
    return text;
}

// The output with its "bytes free" line replaced by "<free>" once that
// line is seen to be a count with thousands separators, right-aligned so
// that it ends in column 32. A line that does not have the shape stays.
std::string with_free_line_checked(const std::string& out) {
    // Groups 1 and 2 hold the leading blanks and the number, whose lengths are added below. The
    // pattern includes the newline, so an unfinished last line never matches.
    static const std::regex free_line(R"(( *)([0-9]{1,3}(,[0-9]{3})*) bytes free\n)");
    std::string result;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        // The newline stays with its line, and a last line without one runs to the end of the
        // text. Either way end lies beyond start, so the loop moves on.
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(start, end - start);
        std::smatch m;
        // The blanks and the number together must fill 32 columns: 1,234,567 is 9 characters long
        // and needs 23 blanks before it.
        if (std::regex_match(line, m, free_line) && m[1].length() + m[2].length() == 32)
            result += "<free>\n";
        else
            result += line;
        start = end;
    }
    return result;
}

// One command line with everything it must produce. An out of "=" alone demands no output at all,
// while an empty out demands the volume lines and nothing more.
struct DirCase {
    const char* line;
    const char* out;  // what follows the volume lines; after a '=', the whole output
    const char* err;
    int status;
};

// The fixture's own members are built after those of ProcessorTest, so tree already exists when
// serial asks for its root, and all of them are in place before SetUp makes the entries.
class Dir : public ProcessorTest {
protected:
    void SetUp() override {
        // Must come first: it makes work and then bin, boots the machine and changes to D:\work.
        // That order of creation is why a listing of the root shows WORK before BIN.
        ProcessorTest::SetUp();
        // D:\work, made in this order:
        entry_dir("work/Sub", utc(1994, 5, 31, 6, 22));
        // Making this file moves the modification time of Sub, so the time given to Sub one line
        // earlier does not last and is set again at the end.
        entry_file("work/Sub/inner.dat", 1234, utc(1994, 6, 1, 0, 5));
        entry_file("work/ReadMe.txt", 3, utc(1999, 12, 31, 23, 59));
        entry_file("work/Long Report.text", 12345, utc(2003, 1, 2, 12, 0));
        entry_file("work/big.dat", 1234567, utc(1994, 5, 31, 6, 22));
        entry_file("work/.hidden", 7, utc(2001, 2, 3, 4, 5));
        entry_file("work/Makefile", 0, utc(2010, 10, 10, 10, 10));
        entry_file("work/a.b.c", 42, utc(2020, 7, 4, 13, 30));
        entry_dir("work/A very long directory name", utc(2021, 1, 1, 0, 0));
        entry_dir("work/.cache", utc(2021, 1, 1, 0, 0));
        entry_file("work/.cache/deep.txt", 5, utc(2021, 1, 1, 0, 0));
        // The times of the directories, now that nothing more is made in them.
        set_time("work/Sub", utc(1994, 5, 31, 6, 22));
        set_time("work/A very long directory name", utc(2021, 1, 1, 0, 0));
        set_time("work/.cache", utc(2021, 1, 1, 0, 0));
        // Each entry made in work moved its time. This one shows on the "." line of D:\work and on
        // the ".." line of its subdirectories.
        set_time("work", utc(1995, 8, 24, 9, 30));
        set_time("bin", utc(1996, 3, 4, 17, 45));
        // The empty path is the tree's root, whose time appears on the ".." line of D:\work.
        set_time("", utc(1990, 1, 1, 8, 0));
    }

    // Sets access and modification time together. Birth times are not touched, so the dates can be
    // chosen freely without changing the order of the directory. The ASSERT leaves only this
    // helper on failure; the calling test goes on.
    void set_time(const std::string& relative, std::time_t t) {
        const timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, tree.path(relative).c_str(), times, 0), 0) << relative;
    }
    // The order of steps matters: resizing updates the modification time, so the wanted time is
    // set after it, and the wait comes last so that the next entry is born later.
    void entry_file(const std::string& relative, std::uintmax_t size, std::time_t t) {
        tree.file(relative);
        // Growing the file gives it its size without composing any content; the added bytes read
        // as zero.
        std::filesystem::resize_file(tree.path(relative), size);
        set_time(relative, t);
        wait_for_next_tick(tree.path(relative));
    }
    // The time holds only until something is made inside the directory, after which the caller has
    // to set it again.
    void entry_dir(const std::string& relative, std::time_t t) {
        tree.dir(relative);
        set_time(relative, t);
        wait_for_next_tick(tree.path(relative));
    }

    // Uses the fixture's one processor, so its state carries over from one run to the next within
    // a test. The exit status is read from processor.status afterwards, not from the returned
    // Output.
    Output run(std::string_view line, std::string_view input = "") {
        return captured([&] { run_line(processor, line); }, input);
    }
    // Runs each case in a processor of its own.
    void run_cases(const std::vector<DirCase>& cases);
    // The lines DIR starts with on drive D:.
    std::string volume() const { return "\n Volume in drive D has no label\n Volume Serial Number is " + serial + "\n"; }

    // With no offset from UTC, an entry made with utc(1994, 5, 31, 6, 22) is listed as 6:22a on
    // any host.
    ScopedTimeZone zone{"UTC0"};
    // Removes a DIRCMD set on the host, whose switches would otherwise change every listing here.
    ScopedEnv dircmd{"DIRCMD", std::nullopt};
    std::string serial = serial_of(tree.root());
    Processor processor;
};

// The visible entries in the order they were made; .hidden and .cache are left out. Names that do
// not fit the name and extension columns are written whole and push the rest to the right. The
// times cover the edges of the 12-hour clock: noon is 12:00p, midnight 12:00a and 23:59 is 11:59p.
const char* const kWorkEntries =
    ".            <DIR>         08-24-95   9:30a\n"
    "..           <DIR>         01-01-90   8:00a\n"
    "SUB          <DIR>         05-31-94   6:22a\n"
    "README   TXT             3 12-31-99  11:59p\n"
    "LONG REPORT.TEXT         12,345 01-02-03  12:00p\n"
    "BIG      DAT     1,234,567 05-31-94   6:22a\n"
    "MAKEFILE                 0 10-10-10  10:10a\n"
    "A.B.C                   42 07-04-20   1:30p\n"
    "A VERY LONG DIRECTORY NAME  <DIR>         01-01-21  12:00a\n";

// The count of 9 includes ".", ".." and the two directories, while the bytes come from the files
// alone: 3 + 12,345 + 1,234,567 + 0 + 42 = 1,246,957.
TEST_F(Dir, ListsTheCurrentDirectoryInItsOwnOrder) {
    const Output o = run("DIR");
    EXPECT_EQ(with_free_line_checked(o.out), volume() +
                                                 " Directory of D:\\work\n"
                                                 "\n" +
                                                 kWorkEntries +
                                                 "        9 file(s)      1,246,957 bytes\n"
                                                 "<free>\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(processor.status, kStatusOk);
}

void Dir::run_cases(const std::vector<DirCase>& cases) {
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh processor keeps the status of a failed case from being taken for the result of
        // the next one.
        processor = Processor{};
        const Output o = run(c.line);
        const std::string_view out = c.out;
        // The mark itself is cut off before comparing; without it the volume lines are put in
        // front, so the table does not need to know the serial number.
        const std::string expected = out.starts_with('=') ? std::string(out.substr(1)) : volume() + std::string(out);
        EXPECT_EQ(with_free_line_checked(o.out), expected);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(processor.status, c.status);
    }
}

// Entries that compare equal keep their directory order, as SUB, MAKEFILE and the long directory
// do under /OE, where none has an extension. Plain /O puts directories first, /ON mixes them in.
// /W uses five cells of 16 columns: LONG REPORT.TEXT fills its cell, so it takes two and starts a
// new row after four names. A bad switch or drive stops DIR before the volume lines, whereas a
// name that is not found comes after them unless /B is given.
TEST_F(Dir, SwitchesAndNames) {
    const std::vector<DirCase> cases = {
        {"DIR /B", "=SUB\nREADME.TXT\nLONG REPORT.TEXT\nBIG.DAT\nMAKEFILE\nA.B.C\nA VERY LONG DIRECTORY NAME\n", "", 0},
        {"dir/b/l", "=sub\nreadme.txt\nlong report.text\nbig.dat\nmakefile\na.b.c\na very long directory name\n", "", 0},
        {"DIR *.TXT/B", "=README.TXT\n", "", 0},
        {"DIR readme /B", "=README.TXT\n", "", 0},  // no extension: any extension
        {"DIR \"long report.text\" /B", "=LONG REPORT.TEXT\n", "", 0},
        {"DIR /A /B", "=SUB\nREADME.TXT\nLONG REPORT.TEXT\nBIG.DAT\n.HIDDEN\nMAKEFILE\nA.B.C\nA VERY LONG DIRECTORY NAME\n.CACHE\n", "", 0},
        {"DIR /AH /B", "=.HIDDEN\n.CACHE\n", "", 0},
        {"DIR /A:D /B", "=SUB\nA VERY LONG DIRECTORY NAME\n.CACHE\n", "", 0},
        {"DIR /AD-H /B", "=SUB\nA VERY LONG DIRECTORY NAME\n", "", 0},
        {"DIR /A-D /B", "=README.TXT\nLONG REPORT.TEXT\nBIG.DAT\n.HIDDEN\nMAKEFILE\nA.B.C\n", "", 0},
        {"DIR /AA /B", "=README.TXT\nLONG REPORT.TEXT\nBIG.DAT\n.HIDDEN\nMAKEFILE\nA.B.C\n", "", 0},
        {"DIR /AS /B", "=", "File not found\n", 1},
        {"DIR /ON /B", "=A VERY LONG DIRECTORY NAME\nA.B.C\nBIG.DAT\nLONG REPORT.TEXT\nMAKEFILE\nREADME.TXT\nSUB\n", "", 0},
        {"DIR /O /B", "=A VERY LONG DIRECTORY NAME\nSUB\nA.B.C\nBIG.DAT\nLONG REPORT.TEXT\nMAKEFILE\nREADME.TXT\n", "", 0},
        {"DIR /O-G /B", "=README.TXT\nLONG REPORT.TEXT\nBIG.DAT\nMAKEFILE\nA.B.C\nSUB\nA VERY LONG DIRECTORY NAME\n", "", 0},
        {"DIR /OE /B", "=SUB\nMAKEFILE\nA VERY LONG DIRECTORY NAME\nA.B.C\nBIG.DAT\nLONG REPORT.TEXT\nREADME.TXT\n", "", 0},
        {"DIR /O-S /A-D /B", "=BIG.DAT\nLONG REPORT.TEXT\nA.B.C\n.HIDDEN\nREADME.TXT\nMAKEFILE\n", "", 0},
        {"DIR /OD /A-D /B", "=BIG.DAT\nREADME.TXT\n.HIDDEN\nLONG REPORT.TEXT\nMAKEFILE\nA.B.C\n", "", 0},
        {"DIR /S /B *.DAT", "=D:\\work\\BIG.DAT\nD:\\work\\Sub\\INNER.DAT\n", "", 0},
        {"DIR /S /B /L *.DAT", "=d:\\work\\big.dat\nd:\\work\\sub\\inner.dat\n", "", 0},
        // Hidden directories are searched only when /A shows hidden entries.
        {"DIR /S /B *.TXT", "=D:\\work\\README.TXT\n", "", 0},
        {"DIR /S /B /A *.TXT", "=D:\\work\\README.TXT\nD:\\work\\.cache\\DEEP.TXT\n", "", 0},
        {"DIR sub /B", "=INNER.DAT\n", "", 0},
        {"DIR /W",
         " Directory of D:\\work\n"
         "\n"
         "[.]             [..]            [SUB]           README.TXT\n"
         "LONG REPORT.TEXT                BIG.DAT         MAKEFILE        A.B.C\n"
         "[A VERY LONG DIRECTORY NAME]\n"
         "        9 file(s)      1,246,957 bytes\n"
         "<free>\n",
         "", 0},
        {"DIR SUB",
         " Directory of D:\\work\\Sub\n"
         "\n"
         ".            <DIR>         05-31-94   6:22a\n"
         "..           <DIR>         08-24-95   9:30a\n"
         "INNER    DAT         1,234 06-01-94  12:05a\n"
         "        3 file(s)          1,234 bytes\n"
         "<free>\n",
         "", 0},
        // The drive's root has no "." and "..".
        {"DIR ..\\*.",
         " Directory of D:\\\n"
         "\n"
         "WORK         <DIR>         08-24-95   9:30a\n"
         "BIN          <DIR>         03-04-96   5:45p\n"
         "        2 file(s)              0 bytes\n"
         "<free>\n",
         "", 0},
        {"DIR D:\\work\\BIG.DAT",
         " Directory of D:\\work\n"
         "\n"
         "BIG      DAT     1,234,567 05-31-94   6:22a\n"
         "        1 file(s)      1,234,567 bytes\n"
         "<free>\n",
         "", 0},
        {"DIR nothing", " Directory of D:\\work\n\n", "File not found\n", 1},
        {"DIR \\nowhere\\*.*", " Directory of D:\\nowhere\n\n", "File not found\n", 1},
        {"DIR /S nothing", "\n", "File not found\n", 1},
        {"DIR /B nothing", "=", "File not found\n", 1},
        {"DIR /X", "=", "Invalid switch - /X\n", 1},
        {"DIR /Wide", "=", "Invalid switch - /Wide\n", 1},
        {"DIR /AQ", "=", "Parameter format not correct - /AQ\n", 1},
        {"DIR /O:NZ", "=", "Parameter format not correct - /O:NZ\n", 1},
        {"DIR /A-", "=", "Parameter format not correct - /A-\n", 1},
        {"DIR one two", "=", "Too many parameters - two\n", 1},
        {"DIR Q:", "=", "Invalid drive\n", 1},
        {"DIR Q:\\x /W", "=", "Invalid drive\n", 1},
    };
    run_cases(cases);
}

// The empty directory with the long name gets no heading, as nothing in it matches. The total adds
// both directories, 1,234,567 + 1,234 = 1,235,801, and the free space is shown once, after it.
TEST_F(Dir, SubdirectoriesEachGetAHeadingAndTheTotalsFollow) {
    const Output o = run("DIR /S *.DAT");
    EXPECT_EQ(with_free_line_checked(o.out), volume() +
                                                 " Directory of D:\\work\n"
                                                 "\n"
                                                 "BIG      DAT     1,234,567 05-31-94   6:22a\n"
                                                 "        1 file(s)      1,234,567 bytes\n"
                                                 "\n"
                                                 " Directory of D:\\work\\Sub\n"
                                                 "\n"
                                                 "INNER    DAT         1,234 06-01-94  12:05a\n"
                                                 "        1 file(s)          1,234 bytes\n"
                                                 "\n"
                                                 "Total files listed:\n"
                                                 "        2 file(s)      1,235,801 bytes\n"
                                                 "<free>\n");
    EXPECT_EQ(o.err, "");
}

// Run from Sub so that D: alone, meaning the drive's current directory, can be told from the root
// and from work. The last two forms have no blank after DIR, and \WORK is shown with the spelling
// on disk.
TEST_F(Dir, TheDirectoryCanBeNamedInEveryDosWay) {
    ASSERT_EQ(pc::dos_change_directory("D:\\work\\Sub"), 0);
    const std::string sub = volume() + " Directory of D:\\work\\Sub\n";
    const std::string work = volume() + " Directory of D:\\work\n";
    for (const auto& [line, heading] : std::vector<std::pair<const char*, std::string>>{
             {"DIR", sub}, {"DIR .", sub}, {"DIR D:", sub}, {"DIR ..", work}, {"DIR \\WORK", work},
             {"DIR D:\\work\\", work}, {"dir..", work}, {"DIR\\work", work}}) {
        SCOPED_TRACE(line);
        const Output o = run(line);
        // Only the beginning is compared, since the entries are checked elsewhere. Output shorter
        // than the heading gives a plain mismatch.
        EXPECT_EQ(o.out.substr(0, heading.size()), heading);
        EXPECT_EQ(o.err, "");
    }
}

TEST_F(Dir, DircmdSwitchesComeFirstAndTheLineCanUndoThem) {
    pc::dos_setenv("DIRCMD", "/B /ON /A-D");
    // .HIDDEN is listed because an /A switch that does not mention H lets hidden entries through;
    // /-A below hides them again.
    EXPECT_EQ(run("DIR").out, ".HIDDEN\nA.B.C\nBIG.DAT\nLONG REPORT.TEXT\nMAKEFILE\nREADME.TXT\n");
    // The default is back once /-O and /-A undo the presets.
    EXPECT_EQ(run("DIR /-O /-A").out, "SUB\nREADME.TXT\nLONG REPORT.TEXT\nBIG.DAT\nMAKEFILE\nA.B.C\nA VERY LONG DIRECTORY NAME\n");
    // Undoing /B brings back the full listing, recognised here by its volume lines alone.
    EXPECT_EQ(run("DIR /-B /-O/-A").out.substr(0, volume().size()), volume());
    pc::dos_setenv("DIRCMD", "/W /Z");
    // Starts from a clean status, so that the failure checked below comes from this run.
    processor = Processor{};
    const Output bad = run("DIR");
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "Invalid switch - /Z\n(Error occurred in environment variable)\n");
    EXPECT_EQ(processor.status, kStatusFailed);
}

TEST_F(Dir, PauseWaitsAfterEachScreenful) {
    tree.dir("work/many");
    std::string entries;
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%02d.TXT", i);
        entry_file(std::string("work/many/") + name, 1, utc(1994, 5, 31, 6, 22));
    }
    set_time("work/many", utc(1994, 5, 31, 6, 22));
    // Making many changed the time of work, which is the ".." line of this listing.
    set_time("work", utc(1995, 8, 24, 9, 30));
    std::vector<std::string> lines = {"", " Volume in drive D has no label", " Volume Serial Number is " + serial,
                                      " Directory of D:\\work\\many", "", ".            <DIR>         05-31-94   6:22a",
                                      "..           <DIR>         08-24-95   9:30a"};
    for (int i = 0; i < 30; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "F%02d      TXT             1 05-31-94   6:22a", i);
        lines.push_back(line);
    }
    // 30 files of one byte each, with "." and ".." added to the count but not to the bytes.
    lines.push_back("       32 file(s)             30 bytes");
    lines.push_back("<free>");
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first 23 lines are the seven above the files and F00 to F15, so the pause falls
        // before F16. The 16 lines left over bring no second pause, and the single "x" on the
        // input is enough.
        if (i == 23) expected += "Press any key to continue . . .\n(continuing D:\\work\\many)\n";
        expected += lines[i] + "\n";
    }
    const Output o = run("DIR many /P", "x");
    EXPECT_EQ(with_free_line_checked(o.out), expected);
}

// A file nobody may write is read-only even for root, as DEL and COPY see
// it too.
TEST_F(Dir, ReadOnlyEntriesAreTheOnesNobodyMayWrite) {
    ::chmod(tree.path("work/big.dat").c_str(), 0444);
    EXPECT_EQ(run("DIR /AR /B").out, "BIG.DAT\n");
    // Both conditions must hold: -R drops BIG.DAT and -D drops the directories.
    EXPECT_EQ(run("DIR /A-R-D /B").out, "README.TXT\nLONG REPORT.TEXT\n.HIDDEN\nMAKEFILE\nA.B.C\n");
}

TEST_F(Dir, DrivesThatCannotBeReadAreReported) {
    ScopedEnv missing{"PC_DRIVE_E", tree.path("no-such-directory")};
    // F: is mapped to a directory that exists, so its failure can only come from the error
    // variable, unlike E:, whose directory is missing.
    ScopedEnv failing{"PC_DRIVE_F", tree.path("work")};
    ScopedEnv failure{"PC_DRIVE_F_ERROR", "general-failure"};
    run_cases({
        {"DIR E:", "=", "Not ready reading drive E\n", 1},
        {"DIR E:\\*.TXT /S", "=", "Not ready reading drive E\n", 1},
        {"VOL E:", "=", "Not ready reading drive E\n", 1},
        {"DIR F:", "=", "General failure reading drive F\n", 1},
        {"VOL F:", "=", "General failure reading drive F\n", 1},
    });
}

// VOL takes a bare drive and nothing else: a path after the drive is refused as an invalid drive,
// and a second drive is one parameter too many.
TEST_F(Dir, VolShowsTheVolumeLines) {
    run_cases({
        {"VOL", "", "", 0},
        {"vol d:", "", "", 0},
        {"VOL Q:", "=", "Invalid drive\n", 1},
        {"VOL D:\\work", "=", "Invalid drive\n", 1},
        {"VOL D: C:", "=", "Too many parameters - C:\n", 1},
    });
    // C: is the host's root, on its own file system.
    EXPECT_EQ(run("VOL C:").out, "\n Volume in drive C has no label\n Volume Serial Number is " + serial_of("/") + "\n");
}

TEST_F(Dir, AHostProgramNamedDirNeverRuns) {
    // bin comes first on PATH, so a processor that searched for programs before its own commands
    // would run these and leave the marker.
    write_script(tree, "bin/dir", "touch '" + tree.path("marker-ran") + "'\n");
    write_script(tree, "bin/vol", "touch '" + tree.path("marker-ran") + "'\n");
    EXPECT_EQ(run("dir /b sub").out, "INNER.DAT\n");
    EXPECT_EQ(run("VOL").out, volume());
    EXPECT_FALSE(tree.exists("marker-ran"));
}

}  // namespace

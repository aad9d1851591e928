// The DOS view of the host: drives, name matching, current directories (INT
// 21h 0Eh, 19h, 3Bh, 47h), dos_fopen with its text mode, whole appends, and
// the file search.
// Each test builds its own small tree in a temporary directory; drive D: is
// mapped to the tree's root so that DOS paths there are short and exact.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;
using namespace dos_test;

namespace {

// Drives count from 0 here, as function 0Eh takes them in DL. Function 47h counts from 1 and uses
// 0 for the current drive, which is why queries below pass kDriveD + 1.
constexpr int kDriveC = 2, kDriveD = 3;

std::string backslashed(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// Returns the exact host spellings, so a test can show that opening a file under another case did
// not leave a second file beside the first.
std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Reads until fread returns 0. The buffer is smaller than the 4095-character text cases, so those
// are gathered over several calls.
std::string read_stream(std::FILE* f) {
    std::string out;
    char buf[1000];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    return out;
}

class DosFiles : public testing::Test {
protected:
    void SetUp() override {
        tree.file("Data/DORMEK.DAT", "menu");
        tree.file("Data/Sub Dir/x.txt", "x");
        // Two directories that differ only in case, so the tests need a host file system that
        // tells case apart.
        tree.dir("Mixed");
        tree.dir("MIXED");
        boot_scripted();
    }
    void TearDown() override { shutdown(); }

    // Declared before the drive mappings because drive_d asks it for its root while the fixture is
    // being constructed.
    TempTree tree;
    ScopedEnv drive_c{"PC_DRIVE_C", std::nullopt};
    ScopedEnv drive_d{"PC_DRIVE_D", tree.root()};
    ScopedEnv drive_q{"PC_DRIVE_Q", std::nullopt};
};

// One lookup with its results. When found is false, host and full still hold a usable path: the
// components that matched in the host's spelling, the rest as typed.
struct ResolveCase {
    const char* dos;
    const char* host;  // relative to the tree
    const char* full;
    bool found;
};

TEST_F(DosFiles, NamesMatchIgnoringCaseWithTheExactNameFirst) {
    const ResolveCase cases[] = {
        {"D:\\DATA\\DORMEK.DAT", "Data/DORMEK.DAT", "D:\\Data\\DORMEK.DAT", true},
        {"d:/data/dormek.dat", "Data/DORMEK.DAT", "D:\\Data\\DORMEK.DAT", true},
        {"D:\\Data/sub dir\\X.TXT", "Data/Sub Dir/x.txt", "D:\\Data\\Sub Dir\\x.txt", true},
        // The directory as typed, the file in another case; a file taken for a directory.
        {"D:\\Data\\Sub Dir\\X.TXT", "Data/Sub Dir/x.txt", "D:\\Data\\Sub Dir\\x.txt", true},
        {"D:\\Data\\DORMEK.DAT\\x.txt", "Data/DORMEK.DAT/x.txt", "D:\\Data\\DORMEK.DAT\\x.txt", false},
        // Two entries differ in case only: the exact one wins, else the first in byte order.
        {"D:\\Mixed", "Mixed", "D:\\Mixed", true},
        {"D:\\MIXED", "MIXED", "D:\\MIXED", true},
        {"D:\\mixed", "MIXED", "D:\\MIXED", true},
        {"D:\\Data\\.\\..\\data\\\\dormek.dat", "Data/DORMEK.DAT", "D:\\Data\\DORMEK.DAT", true},
        {"D:\\..\\..\\data", "Data", "D:\\Data", true},
        {"D:\\data\\", "Data", "D:\\Data", true},
        {"D:\\", "", "D:\\", true},
        {"D:\\data\\NewFile.Txt", "Data/NewFile.Txt", "D:\\Data\\NewFile.Txt", false},
        {"D:\\NoDir\\data\\f.txt", "NoDir/data/f.txt", "D:\\NoDir\\data\\f.txt", false},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.dos);
        const ResolvedPath r = resolve_dos_path(c.dos);
        EXPECT_EQ(r.status, PathStatus::Ok);
        EXPECT_EQ(r.host, tree.path(c.host));
        EXPECT_EQ(r.dos, c.full);
        EXPECT_EQ(r.found, c.found);
    }
}

// A directory's names are read once and kept while it is unchanged: a name
// that appears, goes or is renamed afterwards is seen at the next lookup.
TEST_F(DosFiles, ANameAddedOrRemovedIsSeenAtTheNextLookup) {
    EXPECT_FALSE(resolve_dos_path("D:\\DATA\\LATER.TXT").found);
    tree.file("Data/later.txt", "x");
    ResolvedPath r = resolve_dos_path("D:\\DATA\\LATER.TXT");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.dos, "D:\\Data\\later.txt");
    ASSERT_EQ(std::rename(tree.path("Data/later.txt").c_str(), tree.path("Data/Later2.txt").c_str()), 0);
    EXPECT_FALSE(resolve_dos_path("D:\\DATA\\LATER.TXT").found);
    EXPECT_EQ(resolve_dos_path("D:\\DATA\\LATER2.TXT").dos, "D:\\Data\\Later2.txt");
    // A path found as typed, and then, its exact spelling gone, in another case.
    tree.file("Mixed/In.txt", "m");
    tree.file("MIXED/In.txt", "M");
    EXPECT_EQ(resolve_dos_path("D:\\Mixed\\In.txt").host, tree.path("Mixed/In.txt"));
    std::filesystem::remove_all(tree.path("Mixed"));
    r = resolve_dos_path("D:\\Mixed\\In.txt");
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.host, tree.path("MIXED/In.txt"));
}

// In a large directory (a /usr/bin) a name with few letters is found by
// asking for each spelling rather than by reading the directory: the same
// entries match, the smallest in byte order wins, and a name added or
// removed is seen at the next lookup. Long names there are still matched
// among the directory's names.
TEST_F(DosFiles, ALargeDirectoryMatchesAsASmallOneDoes) {
    tree.dir("Big");
    struct stat st {};
    // Adds files until the directory's own size reaches 32 KiB, asking for the size only once in a
    // hundred files and giving up after 4000.
    for (int i = 0; i < 4000; ++i) {
        tree.file("Big/filler-entry-with-a-long-name-" + std::to_string(i), "");
        if (i % 100 == 99 && ::stat(tree.path("Big").c_str(), &st) == 0 && st.st_size >= 32 * 1024) break;
    }
    ASSERT_EQ(::stat(tree.path("Big").c_str(), &st), 0);
    // On a file system that reports small directory sizes the lookups below would take the
    // ordinary route, so the test fails here instead of passing without having tried the large
    // case.
    ASSERT_GE(st.st_size, 16 * 1024) << "the directory is not large on this file system";
    tree.file("Big/Run.Bat", "r");
    tree.file("Big/RUN.BAT", "r");
    tree.file("Big/Longer-Name.Txt", "l");
    // Six letters in run.bat give 2^6 = 64 spellings to ask for, while the thirteen in
    // longer-name.txt would give 8192. The two names therefore stand for the two ways of matching,
    // and both must give the same kind of answer.
    const ResolveCase cases[] = {
        {"D:\\BIG\\run.bat", "Big/RUN.BAT", "D:\\Big\\RUN.BAT", true},  // "RUN.BAT" < "Run.Bat"
        {"D:\\BIG\\Run.Bat", "Big/Run.Bat", "D:\\Big\\Run.Bat", true},
        {"D:\\BIG\\longer-name.txt", "Big/Longer-Name.Txt", "D:\\Big\\Longer-Name.Txt", true},
        {"D:\\BIG\\_none.bat", "Big/_none.bat", "D:\\Big\\_none.bat", false},
    };
    for (const ResolveCase& c : cases) {
        SCOPED_TRACE(c.dos);
        const ResolvedPath r = resolve_dos_path(c.dos);
        EXPECT_EQ(r.host, tree.path(c.host));
        EXPECT_EQ(r.dos, c.full);
        EXPECT_EQ(r.found, c.found);
    }
    // The same name was looked up without success just above, so this shows that a miss is not
    // remembered.
    tree.file("Big/_NONE.BAT", "n");
    EXPECT_EQ(resolve_dos_path("D:\\BIG\\_none.bat").dos, "D:\\Big\\_NONE.BAT");
    // With the smallest spelling gone, the same request has to fall through to the next one,
    // Run.Bat.
    ASSERT_EQ(std::remove(tree.path("Big/RUN.BAT").c_str()), 0);
    EXPECT_EQ(resolve_dos_path("D:\\BIG\\run.bat").dos, "D:\\Big\\Run.Bat");
}

TEST_F(DosFiles, RelativePathsFollowTheDosCurrentDirectory) {
    // Kept for the check at the end: DOS directory changes are the machine's own state and must
    // not move the host process.
    const auto host_cwd = std::filesystem::current_path();
    RegisterBlock in{};
    in.dl = kDriveD;
    dos_call(0x0E, in);
    ASSERT_EQ(current_drive(), kDriveD);

    std::string dir;
    EXPECT_EQ(change_directory("data"), 0);
    EXPECT_EQ(current_directory(0, &dir), 0);
    // The directory comes back in the host's spelling, not as typed, and without a drive or a
    // leading backslash; the root is therefore the empty string.
    EXPECT_EQ(dir, "Data");
    EXPECT_EQ(dos_to_host_path("dormek.dat"), tree.path("Data/DORMEK.DAT"));

    EXPECT_EQ(change_directory("SUB DIR"), 0);
    EXPECT_EQ(current_directory(0, &dir), 0);
    EXPECT_EQ(dir, "Data\\Sub Dir");
    EXPECT_EQ(dos_to_host_path("x.txt"), tree.path("Data/Sub Dir/x.txt"));
    EXPECT_EQ(dos_to_host_path("..\\DORMEK.DAT"), tree.path("Data/DORMEK.DAT"));
    EXPECT_EQ(dos_getcwd(), "D:\\Data\\Sub Dir");

    EXPECT_EQ(change_directory(".."), 0);
    EXPECT_EQ(current_directory(0, &dir), 0);
    EXPECT_EQ(dir, "Data");
    EXPECT_EQ(change_directory("\\"), 0);
    EXPECT_EQ(current_directory(0, &dir), 0);
    EXPECT_EQ(dir, "");

    EXPECT_EQ(std::filesystem::current_path(), host_cwd);
}

TEST_F(DosFiles, ADriveInThePathChangesThatDrivesDirectoryOnly) {
    ASSERT_EQ(current_drive(), kDriveC);
    std::string c_before, c_after, d_dir;
    // C:'s directory depends on where the process was started, so it is recorded and compared
    // rather than written out.
    ASSERT_EQ(current_directory(0, &c_before), 0);

    EXPECT_EQ(change_directory("D:\\DATA"), 0);
    EXPECT_EQ(current_drive(), kDriveC);
    EXPECT_EQ(current_directory(kDriveD + 1, &d_dir), 0);
    EXPECT_EQ(d_dir, "Data");
    EXPECT_EQ(current_directory(0, &c_after), 0);
    EXPECT_EQ(c_after, c_before);

    EXPECT_EQ(dos_to_host_path("D:dormek.dat"), tree.path("Data/DORMEK.DAT"));
    // Starts from D:\Data, goes up to the root and finds no entry spelled "mixed". Of the two
    // candidates MIXED comes first, since 'I' sorts before 'i'.
    EXPECT_EQ(dos_to_host_path("D:..\\mixed"), tree.path("MIXED"));
    EXPECT_EQ(change_directory("D:sub dir"), 0);  // relative to D:'s own directory
    EXPECT_EQ(current_directory(kDriveD + 1, &d_dir), 0);
    EXPECT_EQ(d_dir, "Data\\Sub Dir");
}

// A full path is made from the drives' current directories alone: names
// stay as typed, and a directory that is not there is no error.
TEST_F(DosFiles, AFullPathIsMadeWithoutReadingTheDisk) {
    ASSERT_EQ(change_directory("D:\\DATA"), 0);
    ASSERT_EQ(change_directory("C:\\"), 0);
    RegisterBlock in{};
    in.dl = kDriveD;
    dos_call(0x0E, in);
    struct Case {
        const char* path;
        const char* full;
    } cases[] = {
        {"dormek.dat", "D:\\Data\\dormek.dat"},
        {"..\\nowhere\\.\\x", "D:\\nowhere\\x"},
        {"\\..\\top", "D:\\top"},
        {"c:bin", "C:\\bin"},
        {"D:sub", "D:\\Data\\sub"},
        {"", ""},
        {"1:\\x", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::full_dos_path(c.path), c.full) << c.path;
}

TEST_F(DosFiles, FailedChangesLeaveTheDirectoryAlone) {
    ASSERT_EQ(change_directory("D:\\Data"), 0);
    struct Case {
        std::string path;
        int error;
    };
    // The cases share one machine and run in order, so a change that wrongly took effect would
    // show in the check after its own case and could upset the later ones.
    const Case cases[] = {
        {"D:\\Nope", 3},
        {"D:\\Data\\DORMEK.DAT", 3},  // a file is not a directory
        {"D:\\Nope\\Data", 3},
        {"Q:\\", 3},
        {"", 3},
        {std::string(600, 'x'), 3},  // no NUL within the 512 bytes a string may use
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        EXPECT_EQ(change_directory(c.path), c.error);
        std::string dir;
        EXPECT_EQ(current_directory(kDriveD + 1, &dir), 0);
        EXPECT_EQ(dir, "Data");
    }
}

TEST_F(DosFiles, ADirectorySlotHoldsTwoHundredFiftyFiveCharacters) {
    // Four names of 50 and one of 51 with their four separators: exactly 255.
    const std::string deep = std::string(50, 'a') + "\\" + std::string(50, 'b') + "\\" + std::string(50, 'c') + "\\" +
                             std::string(50, 'd') + "\\" + std::string(51, 'e');
    ASSERT_EQ(deep.size(), 255u);
    std::string deep_host = deep;
    for (char& c : deep_host)
        if (c == '\\') c = '/';
    // Creates the 255-character directory and one more level, so the refusal further down is due
    // to length and not to a missing directory.
    tree.dir(deep_host + "/f");

    EXPECT_EQ(change_directory("D:\\" + deep), 0);
    const FarAddress b = transfer_buffer();
    // Fills the buffer with a marker so that the extent of the write can be seen: the text takes
    // offsets 0 to 254, its NUL lands on 255, and offset 256 must still hold the marker.
    for (std::uint16_t i = 0; i < kTransferBufferSize; ++i) write_byte(b.segment, b.offset + i, 0xEE);
    std::string dir;
    EXPECT_EQ(current_directory(kDriveD + 1, &dir), 0);
    EXPECT_EQ(dir, deep);  // all of it, not cut at DOS's 63
    EXPECT_EQ(read_byte(b.segment, b.offset + 255), 0);
    EXPECT_EQ(read_byte(b.segment, b.offset + 256), 0xEE);

    EXPECT_EQ(change_directory("D:\\" + deep + "\\f"), 3);  // 257 characters do not fit
    // The refused change must leave the long directory whole, not cut short or cleared.
    EXPECT_EQ(dos_current_directory(kDriveD), deep);
}

TEST_F(DosFiles, CurrentDirectoryWritesWrapWithinTheSegment) {
    ASSERT_EQ(change_directory("D:\\Data\\Sub Dir"), 0);  // "Data\Sub Dir": 12 characters
    RegisterBlock in{};
    in.ds = 0x2000;
    // Six bytes fit from FFFA to FFFF: "Data\S". The offset then wraps to 0000 in the same
    // segment, where "ub Dir" takes 0000 to 0005 and the NUL 0006. Carrying into the next segment
    // would put the 'u' at 3000:0000 instead.
    in.si = 0xFFFA;
    in.dl = kDriveD + 1;
    EXPECT_EQ(dos_call(0x47, in), 0);
    EXPECT_EQ(read_byte(0x2000, 0xFFFA), 'D');
    EXPECT_EQ(read_byte(0x2000, 0xFFFE), '\\');
    EXPECT_EQ(read_byte(0x2000, 0xFFFF), 'S');
    EXPECT_EQ(read_byte(0x2000, 0x0000), 'u');
    EXPECT_EQ(read_byte(0x2000, 0x0006), 0);
}

TEST_F(DosFiles, UnmappedDrivesAreInvalidAndUnreadableOnesNotReady) {
    ScopedEnv e{"PC_DRIVE_E", tree.path("gone")};
    ScopedEnv f{"PC_DRIVE_F", tree.path("Data/DORMEK.DAT")};
    // The two calls report an unmapped drive differently: 0Fh when asked for its directory, 3 when
    // told to change it. A drive that is not ready gives 15h from both.
    struct Case {
        int drive;
        PathStatus status;
        int current_directory_result;
        int change_directory_result;
    };
    const Case cases[] = {
        {kDriveD, PathStatus::Ok, 0, 0},
        {'Q' - 'A', PathStatus::InvalidDrive, 0x0F, 3},
        {'E' - 'A', PathStatus::NotReady, 0x15, 0x15},  // directory missing
        {'F' - 'A', PathStatus::NotReady, 0x15, 0x15},  // a file, not a directory
    };
    for (const Case& c : cases) {
        const std::string letter(1, static_cast<char>('A' + c.drive));
        SCOPED_TRACE(letter);
        EXPECT_EQ(drive_status(c.drive), c.status);
        PathStatus why{};
        const auto host = dos_to_host_path(letter + ":\\x.txt", &why);
        EXPECT_EQ(why, c.status);
        EXPECT_EQ(host.has_value(), c.status == PathStatus::Ok);
        EXPECT_EQ(current_directory(static_cast<std::uint8_t>(c.drive + 1)), c.current_directory_result);
        EXPECT_EQ(change_directory(letter + ":\\"), c.change_directory_result);
    }
    EXPECT_EQ(current_directory(27), 0x0F);  // beyond Z:
    // Cleared first so that the value checked below can only come from this open.
    errno = 0;
    EXPECT_EQ(dos_fopen("E:\\new.txt", "w"), nullptr);
    EXPECT_EQ(errno, EIO);
    // Opening for writing on a drive that is not ready must not create the directory the drive is
    // mapped to.
    EXPECT_FALSE(tree.exists("gone"));
    errno = 0;
    EXPECT_EQ(dos_fopen("Q:\\new.txt", "w"), nullptr);
    EXPECT_EQ(errno, ENODEV);
}

TEST_F(DosFiles, SelectingAnInvalidDriveKeepsTheCurrentOne) {
    ScopedEnv e{"PC_DRIVE_E", tree.path("gone")};
    struct Case {
        std::uint8_t dl;
        int current_after;
    };
    // A drive that is not ready can still be selected: DOS does not read it to select it.
    const Case cases[] = {{kDriveD, kDriveD}, {'Q' - 'A', kDriveD}, {200, kDriveD}, {'E' - 'A', 'E' - 'A'},
                          {kDriveC, kDriveC}};
    // The order of the cases matters: the first selects D:, and the two invalid ones after it are
    // expected to leave exactly that selection in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.dl});
        RegisterBlock in{}, out{};
        in.dl = c.dl;
        EXPECT_EQ(dos_call(0x0E, in, &out), 0);
        // AL is the same whether or not the drive was accepted, so only the current drive tells a
        // refused selection from a good one.
        EXPECT_EQ(out.al, 26);
        EXPECT_EQ(current_drive(), c.current_after);
    }
}

TEST_F(DosFiles, HostPathsReadOnTheDriveThatHoldsThem) {
    struct Case {
        std::string host, dos;
    };
    // With PC_DRIVE_C unset C: covers the whole host, so every absolute path lands there. "." and
    // ".." are worked out and a trailing slash goes; a relative path only has its slashes turned.
    const Case default_c[] = {
        {"/", "C:\\"},
        {"/usr/./lib/../bin/", "C:\\usr\\bin"},
        {tree.path("Data"), "C:" + backslashed(tree.path("Data"))},  // C: first, though D: holds it too
        {"bin/tools", "bin\\tools"},
        {"", ""},
    };
    for (const Case& c : default_c) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(host_to_dos_path(c.host), c.dos);
    }
    ScopedEnv c_moved{"PC_DRIVE_C", tree.path("Data")};
    // Once C: covers only Data, paths outside it go on to D:. Nothing named Database exists in the
    // tree, so the answer rests on the path's text and not on a lookup.
    const Case moved_c[] = {
        {tree.path("Data/Sub Dir"), "C:\\Sub Dir"},
        {tree.path("Data"), "C:\\"},
        {tree.path("Mixed"), "D:\\Mixed"},
        {tree.path("Database"), "D:\\Database"},  // a longer name is not inside C:'s root
        {"/etc", ""},                            // no drive holds it
    };
    for (const Case& c : moved_c) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(host_to_dos_path(c.host), c.dos);
    }
}

TEST_F(DosFiles, EveryCaseAndTheFullPathReachTheSameFile) {
    ASSERT_EQ(change_directory("D:\\Data"), 0);
    // A bare drive letter names that drive's current directory, so this succeeds and leaves D: in
    // Data; the plain names below depend on it.
    ASSERT_EQ(change_directory("D:"), 0);
    RegisterBlock in{};
    in.dl = kDriveD;
    dos_call(0x0E, in);
    for (const char* name : {"DORMEK.DAT", "dormek.dat", "D:\\DATA\\DORMEK.DAT", "d:/data/Dormek.Dat", "D:dormek.dat"}) {
        SCOPED_TRACE(name);
        std::FILE* f = dos_fopen(name, "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(read_stream(f), "menu");
        std::fclose(f);
    }
    // Writes through a spelling the host does not have. The contents must change in DORMEK.DAT
    // itself, and the listing below shows that no dormek.dat was created.
    std::FILE* f = dos_fopen("dormek.dat", "r+b");
    ASSERT_NE(f, nullptr);
    std::fputs("MENU", f);
    std::fclose(f);
    EXPECT_EQ(tree.read("Data/DORMEK.DAT"), "MENU");
    EXPECT_EQ(listing(tree.path("Data")), (std::set<std::string>{"DORMEK.DAT", "Sub Dir"}));
}

TEST_F(DosFiles, NewFilesTakeTheNameAsTypedInTheDirectoryThatMatches) {
    ASSERT_EQ(change_directory("D:\\data"), 0);
    RegisterBlock in{};
    in.dl = kDriveD;
    dos_call(0x0E, in);
    for (const char* name : {"NewFile.DAT", "sub dir\\Created.Txt", "D:\\DATA\\log.txt"}) {
        SCOPED_TRACE(name);
        // Only the full D: path starts with 'D', so it alone is opened for appending; the other
        // two are created with "w+b".
        std::FILE* f = dos_fopen(name, name[0] == 'D' ? "a" : "w+b");
        ASSERT_NE(f, nullptr);
        std::fputs("1", f);
        std::fclose(f);
    }
    std::FILE* again = dos_fopen("LOG.TXT", "a");  // appends to log.txt, creates nothing new
    ASSERT_NE(again, nullptr);
    std::fputs("2", again);
    std::fclose(again);

    EXPECT_EQ(listing(tree.path("Data")), (std::set<std::string>{"DORMEK.DAT", "NewFile.DAT", "Sub Dir", "log.txt"}));
    EXPECT_EQ(listing(tree.path("Data/Sub Dir")), (std::set<std::string>{"Created.Txt", "x.txt"}));
    // The "1" was written as log.txt and the "2" as LOG.TXT, so "12" proves that both names
    // reached one file.
    EXPECT_EQ(tree.read("Data/log.txt"), "12");
    // An open may create the file but not the directory it would be in.
    EXPECT_EQ(dos_fopen("nodir\\x.txt", "w"), nullptr);
}

TEST_F(DosFiles, OwnerOnlyAppliesToFilesTheOpenCreates) {
    // Fixes the mask so that the expected modes do not depend on who runs the test: 0666 without
    // 022 is 0644, while OwnerOnly gives 0600.
    const mode_t old_mask = ::umask(022);
    std::fclose(dos_fopen("D:\\shared.dat", "w+b"));
    std::fclose(dos_fopen("D:\\private.dat", "w+b", FileAccess::OwnerOnly));
    std::fclose(dos_fopen("D:\\shared.dat", "w+b", FileAccess::OwnerOnly));  // exists: keeps its mode
    ::umask(old_mask);
    EXPECT_EQ(tree.permissions("shared.dat"), 0644u);
    EXPECT_EQ(tree.permissions("private.dat"), 0600u);
}

// dos_append_whole takes the DOS view's names, modes and refusals as
// dos_fopen does, and puts the bytes as given at the end of the file.
TEST_F(DosFiles, AppendsWholeGoThroughTheDosViewAndKeepTheirBytes) {
    ScopedEnv e{"PC_DRIVE_E", tree.path("gone")};
    tree.file("Data/log.txt", "old\r\n");
    const mode_t old_mask = ::umask(022);
    struct Case {
        const char* dos;
        FileAccess access;
        int result, error;
        const char* file;  // in the tree, after the append; nullptr: none there
        const char* content;
        unsigned mode;
    };
    const Case cases[] = {
        {"d:\\DATA\\LOG.TXT", FileAccess::Shared, 0, 0, "Data/log.txt", "old\r\nline\n\r\n", 0},
        {"D:\\new.log", FileAccess::Shared, 0, 0, "new.log", "line\n\r\n", 0644},
        {"D:\\secret.log", FileAccess::OwnerOnly, 0, 0, "secret.log", "line\n\r\n", 0600},
        {"D:\\Data", FileAccess::Shared, -1, EISDIR, nullptr, nullptr, 0},
        {"D:\\nodir\\x.log", FileAccess::Shared, -1, ENOENT, nullptr, nullptr, 0},
        {"E:\\x.log", FileAccess::Shared, -1, EIO, nullptr, nullptr, 0},
        {"Q:\\x.log", FileAccess::Shared, -1, ENODEV, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        errno = 0;
        EXPECT_EQ(dos_append_whole(c.dos, "line\n\r\n", c.access), c.result);
        if (c.result != 0) {
            EXPECT_EQ(errno, c.error);
        }
        if (c.file == nullptr) continue;
        EXPECT_EQ(tree.read(c.file), c.content);
        if (c.mode != 0) {
            EXPECT_EQ(tree.permissions(c.file), c.mode);
        }
    }
    ::umask(old_mask);
    EXPECT_FALSE(tree.exists("gone"));
    EXPECT_EQ(listing(tree.path("Data")), (std::set<std::string>{"DORMEK.DAT", "Sub Dir", "log.txt"}));
}

TEST_F(DosFiles, TextStreamsReadLineEndsAsDosDoes) {
    struct Case {
        std::string raw, text;
    };
    // With 4095 characters in front, the CR is byte 4096 and the next character starts a new
    // 4096-byte block. The CR must therefore wait until that character is known: dropped before
    // LF, kept before 'z'. The literal with Ctrl-Z is split in two because "\x1A" would otherwise
    // take the 'a' and 'f' of "after" as more hex digits.
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"lone\rcr\r", "lone\rcr\r"},
        {"before\x1A" "after", "before"},  // Ctrl-Z ends a text file
        {std::string(4095, 'x') + "\r\ny", std::string(4095, 'x') + "\ny"},  // CR LF across a read
        {std::string(4095, 'x') + "\rz", std::string(4095, 'x') + "\rz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        tree.file("t.txt", c.raw);
        std::FILE* f = dos_fopen("D:\\T.TXT", "r");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(read_stream(f), c.text);
        std::fclose(f);
        // The same file in binary mode must give every byte back, the CRs and whatever follows a
        // Ctrl-Z included.
        f = dos_fopen("D:\\T.TXT", "rb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(read_stream(f), c.raw);
        std::fclose(f);
    }
}

TEST_F(DosFiles, TextStreamsWriteCrLfAndReadBackAfterASeek) {
    std::FILE* f = dos_fopen("D:\\log.txt", "a+");
    ASSERT_NE(f, nullptr);
    std::fputs("one\ntwo\n", f);
    // C requires a seek or flush between writing and reading on one stream; here it also returns
    // to the start, so the text just written is read back with its CR LF pairs turned into '\n'
    // again.
    std::fseek(f, 0, SEEK_SET);
    EXPECT_EQ(read_stream(f), "one\ntwo\n");
    std::fclose(f);
    f = dos_fopen("D:\\log.txt", "a");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%s\n", "three");
    std::fclose(f);
    // Read from the host side, where the CR LF pairs actually stored can be seen.
    EXPECT_EQ(tree.read("log.txt"), "one\r\ntwo\r\nthree\r\n");

    f = dos_fopen("D:\\data.bin", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("raw\n", f);
    std::fclose(f);
    EXPECT_EQ(tree.read("data.bin"), "raw\n");
}

TEST_F(DosFiles, ModesOutsideTheDosSetAreRefused) {
    // Each string breaks the form in its own way, for instance "r+b+" repeats the '+' and "wbt+"
    // asks for binary and text at once.
    for (const char* mode : {"", "x", "rw", "wx", "r+b+", "wbt+"}) {
        SCOPED_TRACE(mode);
        errno = 0;
        EXPECT_EQ(dos_fopen("D:\\m.txt", mode), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(dos_fopen("D:\\m.txt", nullptr), nullptr);
    // Several of the refused modes begin with 'w', so the mode has to be checked before the file
    // is touched.
    EXPECT_FALSE(tree.exists("m.txt"));
}

TEST_F(DosFiles, ExistenceIsForFilesOnly) {
    ScopedEnv e{"PC_DRIVE_E", tree.path("gone")};
    struct Case {
        const char* path;
        bool exists;
    };
    const Case cases[] = {{"D:\\data\\dormek.dat", true}, {"D:\\Data", false},    {"D:\\Data\\missing", false},
                          {"Q:\\x", false},               {"E:\\x.txt", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dos_file_exists(c.path), c.exists);
    }
}

TEST_F(DosFiles, SearchTriesTheCurrentDirectoryThenEachPathDirectory) {
    tree.file("Data/Prog.Bat");
    tree.file("Bin1/Prog.Bat");
    tree.file("Bin2/Prog.Bat");
    tree.file("Bin2/Only.Com");
    tree.file("Bin2/Sub/Tool.Com");
    // Nope is never created: a PATH directory that is missing must be passed over without ending
    // the search before Bin2.
    ScopedEnv path{"PATH", tree.path("Bin1") + ":" + tree.path("Nope") + ":" + tree.path("Bin2")};
    RegisterBlock in{};
    in.dl = kDriveD;
    dos_call(0x0E, in);
    ASSERT_EQ(change_directory("D:\\data"), 0);

    struct Case {
        const char* name;
        std::string found;
    };
    // PATH's directories read on C:, the drive that holds the host's paths.
    const std::string bin1 = "C:" + backslashed(tree.path("Bin1"));
    const std::string bin2 = "C:" + backslashed(tree.path("Bin2"));
    // Data has its own Prog.Bat, so the current directory wins over Bin1 and Bin2 and the result
    // is given on D:. Names found along PATH come back on C: instead.
    const Case in_data[] = {
        {"prog.bat", "D:\\Data\\Prog.Bat"},
        {"ONLY.COM", bin2 + "\\Only.Com"},
        {"none.exe", ""},
        {"sub\\tool.com", ""},  // a name with a directory is not looked for along PATH
        {"D:\\Bin2\\only.com", "D:\\Bin2\\Only.Com"},
        {"", ""},
    };
    for (const Case& c : in_data) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dos_search(c.name), c.found);
    }
    // Mixed is empty, so the same name now has to be found along PATH, where both Bin1 and Bin2
    // have it.
    ASSERT_EQ(change_directory("D:\\Mixed"), 0);
    EXPECT_EQ(dos_search("PROG.BAT"), bin1 + "\\Prog.Bat");  // the first PATH directory that has it
}

TEST_F(DosFiles, OddPathsAreRefusedOrStayInsideTheDrive) {
    RegisterBlock in{};
    in.dl = kDriveD;
    dos_call(0x0E, in);
    ASSERT_EQ(change_directory("Data"), 0);
    struct Case {
        std::string path;
        PathStatus status;
        std::string host;  // relative to the tree, when Ok
    };
    // The explicit lengths keep the NULs inside the strings. The 14 characters of the Mixed case
    // are eight for D:\Mixed, the NUL and five for \Data, and only the first eight count. A path
    // that starts with its NUL is therefore as empty as "". '1' and '@' are not drive letters,
    // hence an invalid drive and not a bad path.
    const Case cases[] = {
        {std::string(5000, 'a'), PathStatus::BadPath, ""},
        {"", PathStatus::BadPath, ""},
        {std::string("\0D:\\x", 5), PathStatus::BadPath, ""},
        {"1:\\x", PathStatus::InvalidDrive, ""},
        {"@:", PathStatus::InvalidDrive, ""},
        {"D:..\\..\\..\\..\\..", PathStatus::Ok, ""},
        {"..\\..\\mixed", PathStatus::Ok, "MIXED"},
        {std::string("D:\\Mixed\0\\Data", 14), PathStatus::Ok, "Mixed"},  // a path ends at its NUL
        {"D:", PathStatus::Ok, "Data"},
        {"\\\\\\", PathStatus::Ok, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 20));
        PathStatus why{};
        const auto host = dos_to_host_path(c.path, &why);
        EXPECT_EQ(why, c.status);
        if (c.status == PathStatus::Ok) {
            EXPECT_EQ(host, tree.path(c.host));
        }
        // Holds for the valid cases too, since each of them names a directory.
        EXPECT_FALSE(dos_file_exists(c.path));
    }
}

// Boots after moving the host process into a directory, then puts it back.
struct BootCase {
    // An empty string and no value differ: "" maps the drive to the tree's root, while nullopt
    // leaves the variable unset.
    std::optional<std::string> drive_c, drive_d;  // relative to the tree
    std::string cwd;                              // relative to the tree
    int drive;
    std::string expected;  // the DOS current directory, "" = C: + the tree's own DOS form
};

// Uses no fixture because DosFiles boots in SetUp, before a test body could move the process or
// set the drives.
TEST(DosBoot, TheHostWorkingDirectoryBecomesTheDosOne) {
    TempTree tree;
    tree.dir("Data/Sub Dir");
    tree.dir("Mixed");
    const std::string tree_on_c = "C:" + backslashed(tree.root());
    const BootCase cases[] = {
        {std::nullopt, std::nullopt, "Data/Sub Dir", kDriveC, tree_on_c + "\\Data\\Sub Dir"},
        {"", std::nullopt, "Data", kDriveC, "C:\\Data"},
        {"Data", "", "Mixed", kDriveD, "D:\\Mixed"},  // C: elsewhere: the drive that holds it
    };
    const auto host_cwd = std::filesystem::current_path();
    for (const BootCase& c : cases) {
        SCOPED_TRACE(c.expected);
        ScopedEnv drive_c{"PC_DRIVE_C", c.drive_c ? std::optional(tree.path(*c.drive_c)) : std::nullopt};
        ScopedEnv drive_d{"PC_DRIVE_D", c.drive_d ? std::optional(tree.path(*c.drive_d)) : std::nullopt};
        // Booting is what takes over the host's directory, so the move has to come before it. The
        // process goes back right afterwards, and the checks then see what was recorded at boot,
        // not where the process is now.
        std::filesystem::current_path(tree.path(c.cwd));
        boot_scripted();
        std::filesystem::current_path(host_cwd);
        EXPECT_EQ(current_drive(), c.drive);
        EXPECT_EQ(dos_getcwd(), c.expected);
        std::string dir;
        EXPECT_EQ(current_directory(0, &dir), 0);
        // The query answers without the drive and root, so the first three characters are dropped:
        // "D:\Mixed" leaves "Mixed".
        EXPECT_EQ(dir, c.expected.substr(3));
        shutdown();
    }
}

}  // namespace

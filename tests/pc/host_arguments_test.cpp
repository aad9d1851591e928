// What a started program finds in its argv: DOS paths made host paths for
// host programs, everything as given for our own. The program is a tiny
// shell script that writes its arguments one to a line into the test's
// tree, which is drive D: and also reached through C:, the host root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;
using namespace dos_test;

namespace {

class HostArguments : public testing::Test {
protected:
    void SetUp() override {
        tree.file("Docs/Report.TXT");
        tree.dir("Docs/Old");
        tree.dir("work");
        boot_scripted();
        dos_select_drive(3);
        ASSERT_EQ(dos_change_directory("D:\\work"), 0);
    }
    void TearDown() override { shutdown(); }

    void reporter(std::string_view relative) {
        tree.file(relative, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + tree.path("argv.txt") +
                                "'\n");
        ::chmod(tree.path(relative).c_str(), 0755);
    }
    // The arguments the program at D:\relative received, one per line.
    std::vector<std::string> received(std::string_view relative, const std::vector<std::string>& args) {
        std::filesystem::remove(tree.path("argv.txt"));
        const ExecResult r = dos_exec("D:\\" + std::string(relative), args);
        EXPECT_TRUE(r.started()) << r.error;
        std::vector<std::string> lines;
        const std::string text = tree.read("argv.txt");
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(text.substr(start, nl - start));
        return lines;
    }

    TempTree tree;
    ScopedEnv drive_c{"PC_DRIVE_C", std::nullopt};
    ScopedEnv drive_d{"PC_DRIVE_D", tree.root()};
    ScopedEnv drive_e{"PC_DRIVE_E", tree.path("gone")};  // mapped, but its directory is missing
    ScopedEnv drive_q{"PC_DRIVE_Q", std::nullopt};
};

struct ArgumentCase {
    std::string given;
    std::string received;
};

TEST_F(HostArguments, AbsoluteDosPathsOnMappedDrivesBecomeHostPaths) {
    const std::string& root = tree.root();
    // The tree as C: shows it, "C:\tmp\dos-test-..." in the host's case,
    // and the same with forward slashes and a lower-case letter.
    const std::string on_c = host_to_dos_path(root);
    ASSERT_EQ(on_c.substr(0, 3), "C:\\");
    std::string on_c_forward = on_c;
    for (char& ch : on_c_forward)
        if (ch == '\\') ch = '/';
    on_c_forward[0] = 'c';

    const std::vector<ArgumentCase> cases = {
        {"C:\\", "/"},
        // An existing file typed in another case is the file itself.
        {on_c + "\\DOCS\\report.txt", root + "/Docs/Report.TXT"},
        {on_c_forward + "/docs/REPORT.txt", root + "/Docs/Report.TXT"},
        // A new file: what exists is matched, the rest is kept as typed,
        // blanks and all.
        {on_c + "\\docs/OLD\\New File.txt", root + "/Docs/Old/New File.txt"},
        {on_c + "\\DOCS\\NEWDIR\\Report.txt", root + "/Docs/NEWDIR/Report.txt"},
        // Another mapped drive; its root is never left.
        {"D:\\DOCS\\REPORT.TXT", root + "/Docs/Report.TXT"},
        {"d:/docs/old/", root + "/Docs/Old/"},
        {"D:\\", root + "/"},
        {"D:\\..\\..\\docs", root + "/Docs"},
        // A drive that is mapped but not ready still names its host path.
        {"E:\\Any\\File", root + "/gone/Any/File"},
        // Everything else reaches the program as typed.
        {"Q:\\docs\\report.txt", "Q:\\docs\\report.txt"},  // unmapped drive
        {"docs\\report.txt", "docs\\report.txt"},
        {"..\\Docs", "..\\Docs"},
        {"\\docs\\report.txt", "\\docs\\report.txt"},
        {"/c", "/c"},
        {"-x", "-x"},
        {"/usr/bin", "/usr/bin"},
        {"http://x", "http://x"},
        {"a:b", "a:b"},
        {"C:", "C:"},
        {"C:docs", "C:docs"},
        {"1:\\x", "1:\\x"},
        {"--out=C:\\x", "--out=C:\\x"},
        {"", ""},
    };
    reporter("report.sh");
    std::vector<std::string> args;
    for (const ArgumentCase& c : cases) args.push_back(c.given);
    const std::vector<std::string> got = received("report.sh", args);
    ASSERT_EQ(got.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].given);
        EXPECT_EQ(got[i], cases[i].received);
    }
}

struct ProgramCase {
    const char* file;
    const char* link_to;  // the file is a symbolic link to this one; null: the reporter itself
    bool own;
};

TEST_F(HostArguments, OurOwnProgramsGetTheirArgumentsAsGiven) {
    const std::vector<ProgramCase> cases = {
        {"own/dkv", nullptr, true},
        {"own/dormek.ovl", nullptr, true},
        {"own/convdat", nullptr, true},
        {"own/command.com", nullptr, true},
        {"upper/COMMAND.COM", nullptr, true},  // DOS cannot tell it from command.com
        {"host/dormek", nullptr, false},       // the menu file's text tool is a host program
        {"host/dkv.sh", nullptr, false},
        {"alias/menu", "own/dkv", true},       // a link is the program it points at
        {"alias/dkv", "host/dkv.sh", false},
    };
    for (const ProgramCase& c : cases) {
        if (c.link_to == nullptr) {
            reporter(c.file);
        } else {
            tree.dir(std::filesystem::path(c.file).parent_path().string());
            std::filesystem::create_symlink(tree.path(c.link_to), tree.path(c.file));
        }
    }
    const std::vector<std::string> given = {"D:\\DOCS\\REPORT.TXT", "C:\\", "/c"};
    const std::vector<std::string> translated = {tree.path("Docs/Report.TXT"), "/", "/c"};
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(received(c.file, given), c.own ? given : translated);
    }
}

}  // namespace

// The environment as DOS programs see it: PATH between the host's ':' form
// and DOS's ';' form, and variables read and set through the DOS view.
#include <cstdlib>

#include "pc/dos_environment.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;
using namespace dos_test;

namespace {

// Gives the form a host path takes while C: stands for the host's root: /a/b becomes C:\a\b.
// Expected values built with it hold only while PC_DRIVE_C is unset, as the fixture leaves it.
std::string on_c(const std::string& host) {
    std::string s = "C:" + host;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

class DosEnvironment : public testing::Test {
protected:
    void SetUp() override {
        tree.dir("Bin");
        tree.dir("Tools/Sub");
        boot_scripted();
    }
    void TearDown() override { shutdown(); }

    // Must stay the first member: the drive mappings below call it in their initializers, and
    // members are initialized in the order they are declared.
    TempTree tree;
    ScopedEnv drive_c{"PC_DRIVE_C", std::nullopt};
    ScopedEnv drive_d{"PC_DRIVE_D", tree.root()};
    // Nothing creates "gone", so E: is mapped but not ready, which is a different case from the
    // unmapped Q:.
    ScopedEnv drive_e{"PC_DRIVE_E", tree.path("gone")};
    ScopedEnv drive_q{"PC_DRIVE_Q", std::nullopt};
    ScopedEnv path{"PATH", std::nullopt};
};

struct ListCase {
    std::string from, to;
};

TEST_F(DosEnvironment, HostPathListsReadAsDosPaths) {
    const ListCase cases[] = {
        {"/usr/bin:/bin", "C:\\usr\\bin;C:\\bin"},
        {tree.path("Tools/Sub") + ":" + tree.path("Bin"), on_c(tree.path("Tools/Sub")) + ";" + on_c(tree.path("Bin"))},
        {"/a::bin/x", "C:\\a;.;bin\\x"},       // an empty host entry is the current directory
        {"/x;y:/z", "C:\\z"},                  // ';' cannot be in a DOS list
        {"", ""},
        {":", ".;."},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(path_list_to_dos(c.from), c.to);
    }
    // With C: narrowed to Tools, /usr/bin lies on no drive and drops out of the list. Tools/Sub
    // becomes C:\Sub, and Bin, outside C:'s root, falls to D:.
    ScopedEnv c_moved{"PC_DRIVE_C", tree.path("Tools")};
    EXPECT_EQ(path_list_to_dos("/usr/bin:" + tree.path("Tools/Sub") + ":" + tree.path("Bin")), "C:\\Sub;D:\\Bin");
}

TEST_F(DosEnvironment, DosPathListsGoBackToHostDirectories) {
    const ListCase cases[] = {
        {"D:\\BIN;d:\\tools\\SUB", tree.path("Bin") + ":" + tree.path("Tools/Sub")},
        {";;D:\\Bin;", tree.path("Bin")},                 // DOS skips empty entries
        {"Q:\\BIN;D:\\Bin", tree.path("Bin")},             // no drive Q:
        {"E:\\Bin", tree.path("gone") + "/Bin"},           // not ready: kept for when it is back
        {"bin\\x;.", "bin/x:."},
        {"D:Tools", tree.path("Tools")},
        {"D:\\a:b", ""},                                   // a ':' would split the host list
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(path_list_to_host(c.from), c.to);
    }
}

TEST_F(DosEnvironment, PathSurvivesTheRoundTrip) {
    // The relative entry has to come back relative, not joined to a current directory.
    const std::string host = tree.path("Bin") + ":/usr/bin:tools/local:" + tree.path("Tools/Sub");
    EXPECT_EQ(path_list_to_host(path_list_to_dos(host)), host);
}

TEST_F(DosEnvironment, PathIsReadAndSetInDosForm) {
    ::setenv("PATH", (tree.path("Bin") + ":/bin").c_str(), 1);
    const std::string dos = on_c(tree.path("Bin")) + ";C:\\bin";
    EXPECT_EQ(dos_getenv("PATH"), dos);
    EXPECT_EQ(dos_getenv("path"), dos);

    EXPECT_EQ(dos_setenv("Path", "D:\\TOOLS\\SUB;D:\\bin"), 0);
    EXPECT_STREQ(std::getenv("PATH"), (tree.path("Tools/Sub") + ":" + tree.path("Bin")).c_str());
    // The value read differs from the value set: the host's PATH keeps only host directories, and
    // on the way back C: is the first drive that holds them, so D:\TOOLS\SUB returns as a C: path.
    EXPECT_EQ(dos_getenv("PATH"), on_c(tree.path("Tools/Sub")) + ";" + on_c(tree.path("Bin")));
}

TEST_F(DosEnvironment, OtherVariablesPassUnchanged) {
    ScopedEnv dkvbat{"DKVBAT", std::nullopt};
    EXPECT_EQ(dos_getenv("DKVBAT"), std::nullopt);
    // The value looks like a DOS path list on purpose: only PATH is converted, so neither the ';'
    // nor the drive letters may change.
    EXPECT_EQ(dos_setenv("DKVBAT", "C:\\MENU\\MYBAT;C:\\MENU\\MYDATA"), 0);
    EXPECT_EQ(dos_getenv("DKVBAT"), "C:\\MENU\\MYBAT;C:\\MENU\\MYDATA");
    EXPECT_STREQ(std::getenv("DKVBAT"), "C:\\MENU\\MYBAT;C:\\MENU\\MYDATA");
    EXPECT_EQ(dos_setenv("DKVBAT", ""), 0);  // SET DKVBAT= removes it
    EXPECT_EQ(std::getenv("DKVBAT"), nullptr);

    // The explicit length 3 keeps the NUL inside the last name; built from the literal alone, the
    // view would end after "A".
    for (std::string_view bad : {std::string_view(""), std::string_view("A=B"), std::string_view("A\0B", 3)}) {
        EXPECT_EQ(dos_setenv(bad, "x"), -1);
        EXPECT_EQ(dos_getenv(bad), std::nullopt);
    }
}

}  // namespace

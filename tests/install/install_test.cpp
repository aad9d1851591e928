// The installed system: `cmake --install` of this build into a prefix of
// the test's own gives the five programs in bin/, their manual pages in
// share/man/, the bash completion, and the README, the copyright notice and
// the examples in share/doc/dormek/, and nothing else; the installed
// programs run from there.
// The pages render with man without a warning from groff.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "tests/install/program_run.h"

using namespace install_test;

namespace {

const fs::path kSource = SOURCE_DIR;

struct Installed {
    const char* file;    // under the prefix
    const char* source;  // the page it is a copy of; null for a program
};

const Installed kInstalled[] = {
    {"bin/dkv", nullptr},
    {"bin/dormek.ovl", nullptr},
    {"bin/convdat", nullptr},
    {"bin/command.com", nullptr},
    {"bin/dormek", nullptr},
    {"share/man/man1/dkv.1", "launcher/dkv.1"},
    {"share/man/man1/convdat.1", "convert/convdat.1"},
    {"share/man/man1/command.com.1", "command/command.com.1"},
    {"share/man/man1/dormek.1", "dormek/dormek.1"},
    {"share/man/man1/dormek.ovl.1", "launcher/dormek.ovl.1"},
    {"share/man/man5/dormek.toml.5", "dormek/dormek.toml.5"},
    {"share/bash-completion/completions/dkv", "packaging/bash-completion/dkv"},
    {"share/bash-completion/completions/dormek", "packaging/bash-completion/dormek"},
    {"share/doc/dormek/README.md", "README.md"},
    {"share/doc/dormek/copyright", "packaging/copyright"},
    {"share/doc/dormek/examples/office.toml", "examples/office.toml"},
    {"share/doc/dormek/examples/BACKUP.BAT", "examples/BACKUP.BAT"},
    {"share/lintian/overrides/dormek", "packaging/lintian-overrides"},
};

TEST(Install, TheProgramsAndTheirPagesGoUnderThePrefix) {
    const TempDir prefix("install_test_prefix");
    const ProgramRun install =
        run_program({{CMAKE_COMMAND_PATH, "--install", BUILD_DIR, "--prefix", prefix.path.string()}, prefix.path, {}});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    std::set<std::string> expected;
    for (const Installed& i : kInstalled) {
        SCOPED_TRACE(i.file);
        expected.insert(i.file);
        const fs::path file = prefix.path / i.file;
        ASSERT_TRUE(fs::is_regular_file(file));
        if (i.source != nullptr) {
            EXPECT_EQ(read_file(file), read_file(kSource / i.source));
        } else {
            EXPECT_EQ(access(file.c_str(), X_OK), 0) << "not executable";
        }
    }
    EXPECT_EQ(files_under(prefix.path), expected);
    for (const char* name : kLinkedPrograms) EXPECT_EQ(fs::read_symlink(prefix.path / "bin" / name), "dkv") << name;

    // Each installed program answers from the prefix, where nothing of the
    // build directory is on its PATH.
    const TempDir runtime("install_test_runtime");
    for (const char* program : {"dkv", "dormek.ovl", "convdat", "command.com", "dormek"}) {
        SCOPED_TRACE(program);
        const ProgramRun run = run_program({{(prefix.path / "bin" / program).string(), "--version"},
                                            prefix.path,
                                            {{"PATH", (prefix.path / "bin").string() + ":/usr/bin:/bin"},
                                             {"XDG_RUNTIME_DIR", runtime.path.string()},
                                             {"PC_SESSION", std::nullopt}}});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(program) + " " + DORMEK_VERSION_TEXT + "\n");
    }
}

// The test set of scripts/packages.txt installs man-db: a machine without
// man is one ./test did not set up, not a page that needs no check.
constexpr const char* kNoMan = "man is not installed (man-db, of scripts/packages.txt's test set)";

// man with groff's warnings on (--warnings), at a fixed width, in the C
// locale, never through a pager. Its standard error holds what groff says.
ProgramRun render(const fs::path& page) {
    const fs::path man = on_path("man") / "man";
    return run_program({{man.string(), "--warnings", "-l", page.string()},
                        page.parent_path(),
                        {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}, {"LC_ALL", "C"},
                         {"MANROFFOPT", std::nullopt}}});
}

TEST(ManualPages, RenderWithoutWarnings) {
    ASSERT_FALSE(on_path("man").empty()) << kNoMan;
    struct Page {
        const char* source;
        const char* name_line;  // the NAME section's line, as man shows it
    };
    const Page pages[] = {
        {"launcher/dkv.1", "dkv - a full-screen menu of programs for the terminal"},
        {"convert/convdat.1", "convdat - convert a menu file of the previous format into DORMEK.DAT"},
        {"command/command.com.1", "command.com - the command processor of the Dormek menu system"},
        {"dormek/dormek.1", "dormek - the menu file DORMEK.DAT as text"},
        {"dormek/dormek.toml.5", "dormek.toml - the menus and settings of DORMEK.DAT as text"},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.source);
        const ProgramRun run = render(kSource / p.source);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("NAME"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(p.name_line), std::string::npos) << run.out;
        for (const char* section : {"SYNOPSIS", "DESCRIPTION"})
            EXPECT_NE(run.out.find(section), std::string::npos) << section;
        // A command's page says how it ends; a file format's has no status.
        if (fs::path(p.source).extension() == ".1") {
            EXPECT_NE(run.out.find("EXIT STATUS"), std::string::npos) << run.out;
        }
    }
}

// What the check above would see of a page with mistakes in it: a macro
// that does not exist and an escape that means nothing.
TEST(ManualPages, AWarningWouldShow) {
    ASSERT_FALSE(on_path("man").empty()) << kNoMan;
    const TempDir dir("install_test_page");
    write_file(dir.path / "broken.1", ".TH BROKEN 1\n.SH NAME\nbroken \\- a page\n.XY nothing\n\\*[nosuchstring]\n");
    const ProgramRun run = render(dir.path / "broken.1");
    EXPECT_NE(run.err, "");
}

}  // namespace

// The Debian package, made by CPack from this build as scripts/package.sh
// makes it from its own: the files it holds and where, each a copy of its
// source (compressed where Debian's policy has it), its version the
// programs' own, a Depends field that names exactly the packages of the
// libraries the programs link (found here independently of dpkg-shlibdeps:
// each program's NEEDED entries, the library each resolves to, and the
// package that owns it), none of the build or test packages, and no error
// from lintian. Skipped, saying which, where the Debian tools are missing.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/install/program_run.h"

using namespace install_test;

namespace {

const fs::path kSource = SOURCE_DIR;

ProgramRun run_tool(const std::vector<std::string>& argv, const fs::path& directory = "/") {
    std::vector<std::string> args = argv;
    if (args[0].find('/') == std::string::npos) args[0] = (on_path(args[0]) / args[0]).string();
    return run_program({args, directory, {{"LC_ALL", "C"}}});
}

// The package, made once for every test here.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg", "file", "objdump"})
            if (on_path(tool).empty()) missing_ += std::string(missing_.empty() ? "" : ", ") + tool;
        if (!missing_.empty()) return;
        dir_ = std::make_unique<TempDir>("install_test_package");
        made_ = run_program({{CPACK_COMMAND_PATH, "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B",
                              dir_->path.string()},
                             dir_->path,
                             {}});
        for (const auto& entry : fs::directory_iterator(dir_->path))
            if (entry.path().extension() == ".deb") debs_.push_back(entry.path());
        if (debs_.size() == 1) {
            tree_ = dir_->path / "tree";
            extracted_ = run_tool({"dpkg-deb", "-x", debs_[0].string(), tree_.string()});
        }
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override {
        if (!missing_.empty()) GTEST_SKIP() << "the Debian package tools are missing: " << missing_;
        ASSERT_EQ(made_.status, 0) << made_.out << made_.err;
        ASSERT_EQ(debs_.size(), 1u) << made_.out;
        ASSERT_EQ(extracted_.status, 0) << extracted_.err;
    }

    static std::string field(const char* name) {
        const ProgramRun run = run_tool({"dpkg-deb", "--field", debs_[0].string(), name});
        EXPECT_EQ(run.status, 0) << run.err;
        std::string value = run.out;
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    static std::string missing_;
    static std::unique_ptr<TempDir> dir_;
    static ProgramRun made_, extracted_;
    static std::vector<fs::path> debs_;
    static fs::path tree_;
};

std::string Package::missing_;
std::unique_ptr<TempDir> Package::dir_;
ProgramRun Package::made_, Package::extracted_;
std::vector<fs::path> Package::debs_;
fs::path Package::tree_;

const char* const kPrograms[] = {"dkv", "dormek.ovl", "convdat", "command.com", "dormek"};

struct Shipped {
    const char* file;    // in the package
    const char* source;  // what it is a copy of
    bool compressed;
};

const Shipped kShipped[] = {
    {"usr/share/man/man1/dkv.1.gz", "launcher/dkv.1", true},
    {"usr/share/man/man1/dormek.ovl.1.gz", "launcher/dormek.ovl.1", true},
    {"usr/share/man/man1/convdat.1.gz", "convert/convdat.1", true},
    {"usr/share/man/man1/command.com.1.gz", "command/command.com.1", true},
    {"usr/share/man/man1/dormek.1.gz", "dormek/dormek.1", true},
    {"usr/share/man/man5/dormek.toml.5.gz", "dormek/dormek.toml.5", true},
    {"usr/share/bash-completion/completions/dkv", "packaging/bash-completion/dkv", false},
    {"usr/share/bash-completion/completions/dormek", "packaging/bash-completion/dormek", false},
    {"usr/share/doc/dormek/README.md.gz", "README.md", true},
    {"usr/share/doc/dormek/copyright", "packaging/copyright", false},
    {"usr/share/doc/dormek/examples/office.toml", "examples/office.toml", false},
    {"usr/share/doc/dormek/examples/BACKUP.BAT", "examples/BACKUP.BAT", false},
    {"usr/share/lintian/overrides/dormek", "packaging/lintian-overrides", false},
};

std::string uncompressed(const fs::path& file) {
    const ProgramRun run = run_tool({"gzip", "-dc", file.string()});
    EXPECT_EQ(run.status, 0) << file << ": " << run.err;
    return run.out;
}

TEST_F(Package, HoldsTheProgramsTheirPagesTheCompletionAndTheDocuments) {
    EXPECT_EQ(debs_[0].filename().string().rfind(std::string("dormek_") + DORMEK_VERSION_TEXT + "_", 0), 0u)
        << debs_[0];
    EXPECT_EQ(field("Package"), "dormek");
    EXPECT_EQ(field("Version"), DORMEK_VERSION_TEXT);
    EXPECT_NE(field("Description").find('\n'), std::string::npos) << "a summary and a long description";

    std::set<std::string> expected{"usr/share/doc/dormek/changelog.gz"};
    const TempDir runtime("install_test_package_run");
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const std::string file = std::string("usr/bin/") + program;
        expected.insert(file);
        EXPECT_EQ(access((tree_ / file).c_str(), X_OK), 0) << "not executable";
        const ProgramRun run = run_program({{(tree_ / file).string(), "--version"},
                                            runtime.path,
                                            {{"PATH", (tree_ / "usr/bin").string() + ":/usr/bin:/bin"},
                                             {"XDG_RUNTIME_DIR", runtime.path.string()},
                                             {"PC_SESSION", std::nullopt}}});
        EXPECT_EQ(run.out, std::string(program) + " " + DORMEK_VERSION_TEXT + "\n") << run.err;
    }
    for (const Shipped& s : kShipped) {
        SCOPED_TRACE(s.file);
        expected.insert(s.file);
        ASSERT_TRUE(fs::is_regular_file(tree_ / s.file));
        const std::string content = s.compressed ? uncompressed(tree_ / s.file) : read_file(tree_ / s.file);
        EXPECT_EQ(content, read_file(kSource / s.source));
    }
    EXPECT_EQ(files_under(tree_), expected);
    for (const char* name : kLinkedPrograms) EXPECT_EQ(fs::read_symlink(tree_ / "usr/bin" / name), "dkv") << name;

    // The changelog's entry is this version's, as dpkg-parsechangelog
    // would read its first line.
    const std::string changelog = uncompressed(tree_ / "usr/share/doc/dormek/changelog.gz");
    EXPECT_EQ(changelog.substr(0, changelog.find('\n')),
              std::string("dormek (") + DORMEK_VERSION_TEXT + ") unstable; urgency=medium");
}

// The package that installed a file. With /lib a link to /usr/lib (merged
// /usr), the loader may name a library by the path that the package does
// not list, so the other one is asked too.
std::string owner_of(const std::string& path) {
    std::vector<std::string> paths{path};
    if (path.rfind("/lib", 0) == 0) paths.push_back("/usr" + path);
    if (path.rfind("/usr/lib", 0) == 0) paths.push_back(path.substr(4));
    for (const std::string& p : paths) {
        const ProgramRun owner = run_tool({"dpkg", "-S", p});
        if (owner.status == 0) return owner.out.substr(0, owner.out.find(':'));
    }
    return "";
}

// What a program loads at run time: its NEEDED libraries, resolved as the
// dynamic loader resolves them (ldd), each to the package that installed it.
std::set<std::string> packages_of_linked_libraries(const fs::path& program) {
    std::set<std::string> packages;
    const ProgramRun needed = run_tool({"objdump", "-p", program.string()});
    EXPECT_EQ(needed.status, 0) << needed.err;
    std::set<std::string> names;
    const std::regex needed_line(R"(^\s*NEEDED\s+(\S+)$)");
    std::smatch m;
    for (const std::string& line : lines_of(needed.out))
        if (std::regex_match(line, m, needed_line)) names.insert(m[1]);
    if (names.empty()) return packages;
    const ProgramRun resolved = run_tool({"ldd", program.string()});
    EXPECT_EQ(resolved.status, 0) << resolved.err;
    const std::regex ldd_line(R"(^\s*(\S+) => (/\S+) \(0x[0-9a-f]+\)$)");
    for (const std::string& line : lines_of(resolved.out)) {
        if (!std::regex_match(line, m, ldd_line) || names.count(m[1]) == 0) continue;
        const std::string package = owner_of(m[2]);
        EXPECT_NE(package, "") << m[2] << " belongs to no package";
        packages.insert(package);
        names.erase(m[1]);
    }
    EXPECT_TRUE(names.empty()) << program << " links libraries that ldd did not find";
    return packages;
}

// The packages of scripts/packages.txt: what building and testing need.
std::set<std::string> build_and_test_packages() {
    std::set<std::string> packages;
    for (const std::string& line : lines_of(read_file(kSource / "scripts/packages.txt"))) {
        std::stringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#') continue;
        while (words >> word) packages.insert(word);
    }
    return packages;
}

TEST_F(Package, DependsOnWhatTheProgramsLinkAndNothingElse) {
    std::set<std::string> linked;
    for (const char* program : kPrograms) {
        const std::set<std::string> p = packages_of_linked_libraries(tree_ / "usr/bin" / program);
        linked.insert(p.begin(), p.end());
    }
    ASSERT_FALSE(linked.empty()) << "dormek links the C and C++ runtimes";

    // "libc6 (>= 2.34), libgcc-s1 (>= 3.0), ...": names with at most a
    // version each, no alternatives.
    std::set<std::string> depends;
    const std::regex entry(R"(^([a-z0-9][a-z0-9+.-]+)( \((>=|=|>>) [^)]+\))?$)");
    std::stringstream list(field("Depends"));
    const std::set<std::string> build_and_test = build_and_test_packages();
    for (std::string item; std::getline(list, item, ',');) {
        item.erase(0, item.find_first_not_of(' '));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(item, m, entry)) << item;
        depends.insert(m[1]);
        EXPECT_EQ(build_and_test.count(m[1]), 0u) << m[1] << " is needed to build or test, not to run";
        EXPECT_FALSE(m[1].str().ends_with("-dev")) << m[1];
    }
    EXPECT_EQ(depends, linked);
}

TEST_F(Package, LintianFindsNoError) {
    if (on_path("lintian").empty()) GTEST_SKIP() << "lintian is not installed";
    const ProgramRun run = run_tool({"lintian", "--fail-on", "error", debs_[0].string()}, dir_->path);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const std::string& line : lines_of(run.out)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

}  // namespace

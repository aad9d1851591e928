// What ./start, ./test and scripts/package.sh install and ask CMake for. The scripts run for
// real, from a copy of them in a directory of the test's own, with the
// commands they call replaced by stand-ins first on PATH: dpkg-query
// answers from a list of installed packages that the test chooses and
// apt-get adds to, and apt-get, cmake, ctest, cpack and dkv only note how
// they were called (cpack says what it made, as CPack does). Nothing is
// installed or built.
//
// Then the configuration that ./start asks for is made for real, with the
// real cmake: it must not look for GoogleTest or libvterm, which ./start
// does not install.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/install/program_run.h"

using namespace install_test;

namespace {

const fs::path kSource = SOURCE_DIR;

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::stringstream s(line);
    for (std::string w; s >> w;) words.push_back(w);
    return words;
}

// The package sets of scripts/packages.txt: name to packages.
std::map<std::string, std::vector<std::string>> package_sets() {
    std::map<std::string, std::vector<std::string>> sets;
    for (const std::string& line : lines_of(read_file(kSource / "scripts/packages.txt"))) {
        std::vector<std::string> words = words_of(line);
        if (words.empty() || words[0][0] == '#') continue;
        sets[words[0]] = {words.begin() + 1, words.end()};
    }
    return sets;
}

// A copy of the set-up scripts with the stand-ins beside them.
struct Checkout {
    TempDir dir{"install_test_checkout"};
    fs::path top = dir.path / "checkout";
    fs::path stand_ins = dir.path / "stand-ins";
    fs::path notes = dir.path / "notes";

    explicit Checkout(const std::vector<std::string>& installed) {
        for (const char* file :
             {"start", "test", "scripts/build.sh", "scripts/fuzz.sh", "scripts/package.sh", "scripts/packages.txt"}) {
            fs::create_directories((top / file).parent_path());
            fs::copy_file(kSource / file, top / file);
        }
        fs::create_directories(notes);
        std::string list;
        for (const std::string& p : installed) list += p + "\n";
        write_file(notes / "installed", list);

        const std::string n = notes.string();
        // dpkg-query -W -f='${Status}' PACKAGE
        write_script(stand_ins / "dpkg-query",
                     "for p; do :; done\n"
                     "grep -qx \"$p\" '" + n + "/installed' || exit 1\n"
                     "printf 'install ok installed'\n");
        write_script(stand_ins / "apt-get",
                     "echo \"$*\" >> '" + n + "/apt-get'\n"
                     "[ \"$1\" = install ] || exit 0\n"
                     "for p; do case \"$p\" in install|-*) ;; *) echo \"$p\" >> '" + n + "/installed';; esac; done\n");
        write_script(stand_ins / "sudo", "exec \"$@\"\n");
        for (const char* noted : {"cmake", "ctest", "dkv"})
            write_script(stand_ins / noted, "echo \"$*\" >> '" + n + "/" + noted + "'\n");
        write_script(stand_ins / "cpack", "echo \"$*\" >> '" + n + "/cpack'\n"
                                          "echo 'CPack: Create package'\n"
                                          "echo 'CPack: - package: /somewhere/dormek_9.9_amd64.deb generated.'\n");

        // The fuzzing round runs what the fuzz build made: the seed writer
        // and each target that scripts/fuzz.sh lists, reporting as
        // libFuzzer does.
        const fs::path fuzz_bin = top / "build-fuzz/bin";
        write_script(fuzz_bin / "fuzz_seeds", "exit 0\n");
        std::smatch m;
        const std::string fuzz_script = read_file(top / "scripts/fuzz.sh");
        if (std::regex_search(fuzz_script, m, std::regex("\ntargets=\\(([^)]*)\\)")))
            for (const std::string& t : words_of(m[1].str()))
                write_script(fuzz_bin / (t + "_fuzz"), "echo 'Done 1 runs in 0 second(s)'\n");
    }

    // A benchmark of bench/ (its source, empty) and, unless `built` is
    // false, a stand-in for it in the normal build's bin/ with that body.
    void add_benchmark(const std::string& name, const std::string& body, bool built = true) const {
        write_file(top / "bench" / (name + ".cpp"), "");
        if (built) write_script(top / "build/bin" / name, body);
    }

    ProgramRun run(const std::vector<std::string>& argv) const {
        return run_program({argv, dir.path, {{"PATH", stand_ins.string() + ":/usr/bin:/bin"}}});
    }
    std::vector<std::string> noted(const char* command) const {
        return fs::exists(notes / command) ? lines_of(read_file(notes / command)) : std::vector<std::string>{};
    }
    // The packages of each "apt-get install" in order.
    std::vector<std::vector<std::string>> installs() const {
        std::vector<std::vector<std::string>> all;
        for (const std::string& line : noted("apt-get")) {
            std::vector<std::string> words = words_of(line);
            if (words.empty() || words[0] != "install") continue;
            std::vector<std::string> packages;
            for (const std::string& w : words)
                if (w != "install" && w[0] != '-') packages.push_back(w);
            all.push_back(packages);
        }
        return all;
    }
    // The -D arguments of each configuring call of cmake, in order.
    std::vector<std::vector<std::string>> configurations() const {
        std::vector<std::vector<std::string>> all;
        for (const std::string& line : noted("cmake")) {
            const std::vector<std::string> words = words_of(line);
            if (words.empty() || words[0] != "-S") continue;
            std::vector<std::string> defines;
            for (const std::string& w : words)
                if (w.rfind("-D", 0) == 0) defines.push_back(w);
            all.push_back(defines);
        }
        return all;
    }
};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

bool holds(const std::vector<std::string>& v, const std::string& word) {
    return std::find(v.begin(), v.end(), word) != v.end();
}

TEST(SetupScripts, EachInstallsOnlyWhatItNeeds) {
    auto sets = package_sets();
    const std::vector<std::string> run = sets["run"], tests = sets["test"], fuzz = sets["fuzz"],
                                   package = sets["package"];
    ASSERT_FALSE(run.empty());
    ASSERT_FALSE(tests.empty());
    ASSERT_FALSE(fuzz.empty());
    ASSERT_FALSE(package.empty());

    struct Case {
        const char* what;
        std::vector<std::string> argv;       // relative to the checkout
        std::vector<std::string> installed;  // before the script runs
        std::vector<std::vector<std::string>> installs;
    };
    const Case cases[] = {
        {"./start on a machine without the packages", {"start", "3", "WP.EXE"}, {}, {run}},
        {"./start once they are there", {"start"}, run, {}},
        {"./test --fast after ./start", {"test", "--fast"}, run, {tests}},
        {"./test on a machine without the packages", {"test"}, {}, {joined({run, tests}), fuzz}},
        {"./test after ./start", {"test"}, run, {tests, fuzz}},
        {"scripts/package.sh on a machine without the packages", {"scripts/package.sh"}, {}, {joined({run, package})}},
        {"scripts/package.sh after ./start", {"scripts/package.sh"}, run, {package}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Checkout checkout(c.installed);
        std::vector<std::string> argv = c.argv;
        argv[0] = (checkout.top / argv[0]).string();
        const ProgramRun result = checkout.run(argv);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(checkout.installs(), c.installs);
    }
}

// Nothing that only the tests, the benchmarks or the fuzzer use: no test
// framework, no terminal emulator library, no second compiler.
TEST(SetupScripts, StartNeedsNoTestPackages) {
    const auto sets = package_sets();
    ASSERT_TRUE(sets.count("run"));
    for (const std::string& p : sets.at("run")) {
        SCOPED_TRACE(p);
        for (const char* test_only : {"gtest", "vterm", "clang"}) EXPECT_EQ(p.find(test_only), std::string::npos);
    }
}

TEST(SetupScripts, StartBuildsTheProgramsAloneAndStartsDkv) {
    const Checkout checkout({});
    const ProgramRun result = checkout.run({(checkout.top / "start").string(), "3", "WP.EXE"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto configurations = checkout.configurations();
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_TRUE(holds(configurations[0], "-DDORMEK_TESTS=OFF"));
    EXPECT_TRUE(holds(configurations[0], "-DDORMEK_BENCH=OFF"));
    EXPECT_EQ(checkout.noted("ctest"), std::vector<std::string>{});
    EXPECT_EQ(checkout.noted("dkv"), std::vector<std::string>{"3 WP.EXE"});

    // The same configuration made for real: CMake's cache then holds no
    // trace of GoogleTest or libvterm, which a default one looks for.
    const auto cache_of = [](const std::vector<std::string>& defines) {
        const TempDir build("install_test_configure");
        std::vector<std::string> argv{CMAKE_COMMAND_PATH, "-S", kSource.string(), "-B", build.path.string()};
        argv.insert(argv.end(), defines.begin(), defines.end());
        const ProgramRun configure = run_program({argv, build.path, {}});
        EXPECT_EQ(configure.status, 0) << configure.err;
        return read_file(build.path / "CMakeCache.txt");
    };
    const std::string start_cache = cache_of(configurations[0]);
    const std::string default_cache = cache_of({});
    // The benchmarks follow the tests: switching the tests off alone asks
    // for nothing that only they need either.
    const std::string tests_off_cache = cache_of({"-DDORMEK_TESTS=OFF"});
    for (const char* needed_by_tests : {"GTest_DIR", "VTERM"}) {
        SCOPED_TRACE(needed_by_tests);
        EXPECT_EQ(start_cache.find(needed_by_tests), std::string::npos);
        EXPECT_EQ(tests_off_cache.find(needed_by_tests), std::string::npos);
        EXPECT_NE(default_cache.find(needed_by_tests), std::string::npos);
    }
}

// The package is made from the programs that ./start builds, in its build
// directory, by CPack from that build's configuration; the script's output
// is the package's path alone, so that a shell can take it.
TEST(SetupScripts, PackageBuildsWhatStartBuildsAndPrintsThePackage) {
    const Checkout checkout({});
    const ProgramRun result = checkout.run({(checkout.top / "scripts/package.sh").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "/somewhere/dormek_9.9_amd64.deb\n");
    const auto configurations = checkout.configurations();
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_TRUE(holds(configurations[0], "-DDORMEK_TESTS=OFF"));
    EXPECT_TRUE(holds(configurations[0], "-DDORMEK_BENCH=OFF"));
    const std::string build = (checkout.top / "build").string();
    EXPECT_EQ(checkout.noted("cpack"),
              std::vector<std::string>{"--config " + build + "/CPackConfig.cmake -B " + build + "/package"});
}

TEST(SetupScripts, TestSwitchesTheTestsAndBenchmarksOn) {
    const Checkout checkout({});
    const ProgramRun result = checkout.run({(checkout.top / "test").string(), "--fast"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto configurations = checkout.configurations();
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_TRUE(holds(configurations[0], "-DDORMEK_TESTS=ON"));
    EXPECT_TRUE(holds(configurations[0], "-DDORMEK_BENCH=ON"));
    EXPECT_EQ(checkout.noted("ctest").size(), 1u);
}

}  // namespace

namespace {

std::string last_line(const std::string& text) {
    const std::vector<std::string> lines = lines_of(text);
    return lines.empty() ? std::string() : lines.back();
}

}  // namespace

// ./start ends as a shell expects of a command that went well when the menu
// was left (dkv's own 255), and passes any other status on.
TEST(SetupScripts, StartEndsWithZeroWhenTheMenuWasLeft) {
    const struct {
        int dkv;
        int start;
    } cases[] = {{255, 0}, {0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dkv ends with " + std::to_string(c.dkv));
        const Checkout checkout({});
        write_script(checkout.stand_ins / "dkv", "exit " + std::to_string(c.dkv) + "\n");
        EXPECT_EQ(checkout.run({(checkout.top / "start").string()}).status, c.start);
    }
}

// ./test runs every round even after one failed, and its last line counts
// the tests of all of them: ctest's summaries and the fuzz targets.
TEST(SetupScripts, TestCountsWhatPassedAndFailedOverEveryRound) {
    const struct {
        const char* what;
        const char* ctest;  // the stand-in's body
        bool fast;
        const char* last;
        bool ok;
    } cases[] = {
        {"all passed, fast", "echo '100% tests passed, 0 tests failed out of 7'\n", true, "7 passed, 0 failed", true},
        {"two failed, fast", "echo '80% tests passed, 2 tests failed out of 10'\nexit 8\n", true, "8 passed, 2 failed",
         false},
        // Both ctest rounds and the three fuzz targets.
        {"all rounds", "echo '100% tests passed, 0 tests failed out of 7'\n", false, "17 passed, 0 failed", true},
        {"a failed first round does not stop the others", "echo '50% tests passed, 1 test failed out of 2'\nexit 8\n",
         false, "5 passed, 2 failed", false},
        {"a ctest that gives no summary", "exit 1\n", true, "0 passed, 1 failed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Checkout checkout(joined({package_sets()["run"], package_sets()["test"], package_sets()["fuzz"]}));
        write_script(checkout.stand_ins / "ctest", c.ctest);
        std::vector<std::string> argv{(checkout.top / "test").string()};
        if (c.fast) argv.push_back("--fast");
        const ProgramRun result = checkout.run(argv);
        EXPECT_EQ(last_line(result.out), c.last) << result.out << result.err;
        EXPECT_EQ(result.status == 0, c.ok);
    }
}

namespace {

// Whatever kind of round fails, ./test fails and says so in its count, and
// the rounds after it still run. The stand-in ctest passes its 7 tests
// unless a case says otherwise; a fuzz round passes its three targets.
TEST(SetupScripts, AnyFailedRoundFailsTest) {
    const std::string passing_ctest = "echo '100% tests passed, 0 tests failed out of 7'\n";
    const struct {
        const char* what;
        std::function<void(const Checkout&)> arrange;
        bool fast;
        const char* last;
    } cases[] = {
        {"the sanitizer build fails",
         [](const Checkout& c) {
             write_script(c.stand_ins / "cmake",
                          "case \"$*\" in *build-sanitize*) exit 1;; esac\n"
                          "echo \"$*\" >> '" + c.notes.string() + "/cmake'\n");
         },
         false, "10 passed, 1 failed"},
        {"a fuzz target fails",
         [](const Checkout& c) { write_script(c.top / "build-fuzz/bin/menu_text_fuzz", "exit 1\n"); }, false,
         "16 passed, 1 failed"},
        // ctest ends well when it finds no tests unless it is told not to.
        {"ctest finds no tests",
         [](const Checkout& c) {
             write_script(c.stand_ins / "ctest",
                          "echo 'No tests were found!!!'\n"
                          "case \" $* \" in *' --no-tests=error '*) exit 8;; esac\n");
         },
         true, "0 passed, 1 failed"},
        {"a benchmark crashes",
         [](const Checkout& c) {
             c.add_benchmark("quick_bench", "echo 'one figure 1.00'\n");
             c.add_benchmark("broken_bench", "kill -SEGV $$\n");
         },
         true, "8 passed, 1 failed"},
        {"a benchmark was not built",
         [](const Checkout& c) { c.add_benchmark("missing_bench", "", false); }, true, "7 passed, 1 failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Checkout checkout(joined({package_sets()["run"], package_sets()["test"], package_sets()["fuzz"]}));
        write_script(checkout.stand_ins / "ctest", passing_ctest);
        c.arrange(checkout);
        std::vector<std::string> argv{(checkout.top / "test").string()};
        if (c.fast) argv.push_back("--fast");
        const ProgramRun result = checkout.run(argv);
        EXPECT_EQ(last_line(result.out), c.last) << result.out << result.err;
        EXPECT_NE(result.status, 0) << result.out;
    }
}

// Each benchmark runs once, briefly, after the normal build's tests, and
// what it prints is shown.
TEST(SetupScripts, TestRunsEachBenchmarkOnceAndShowsItsFigures) {
    const Checkout checkout(joined({package_sets()["run"], package_sets()["test"]}));
    write_script(checkout.stand_ins / "ctest", "echo '100% tests passed, 0 tests failed out of 7'\n");
    const std::string runs = (checkout.notes / "bench-runs").string();
    for (const char* name : {"menu_bench", "store_bench"})
        checkout.add_benchmark(name,
                               std::string("echo \"$0 $*\" >> '") + runs + "'\necho '" + name + " figure 4.20'\n");
    const ProgramRun result = checkout.run({(checkout.top / "test").string(), "--fast"});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(last_line(result.out), "9 passed, 0 failed");
    for (const char* figure : {"menu_bench figure 4.20", "store_bench figure 4.20"})
        EXPECT_NE(result.out.find(figure), std::string::npos) << result.out;
    std::vector<std::string> lines = lines_of(read_file(runs));
    std::sort(lines.begin(), lines.end());
    const std::string bin = (checkout.top / "build/bin/").string();
    EXPECT_EQ(lines, (std::vector<std::string>{bin + "menu_bench --runs 1 --idle-seconds 1 --round-trips 1 --soak 0",
                                               bin + "store_bench --runs 1"}));
}

}  // namespace

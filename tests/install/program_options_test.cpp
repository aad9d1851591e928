// The built programs' own command lines: --help and --version (and /? of
// command.com) end with status 0 and a usage that names the arguments, the
// environment, the files and the exit statuses, without starting anything;
// the arguments that the system gives a meaning reach the programs as typed.
//
// "Nothing started" is seen in the runtime directory: every start of the
// machine makes its session file there, and removes it again at the end, so
// the test gives each run an empty directory of its own with an old
// modification time. A run that started a session leaves it empty but with
// a new time; a run that started nothing leaves both as they were. The rows
// that do start something show that this check sees it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/install/program_run.h"

using namespace install_test;

namespace {

const fs::path kBin = fs::path(DKV_PATH).parent_path();

// The runtime directory and the working directory of one run.
struct Directories {
    TempDir root{"install_test_run"};
    fs::path runtime = root.path / "run";
    fs::path work = root.path / "work";
    timespec runtime_time{};
    bool prepared = false;  // the runtime directory has its old time

    Directories() {
        fs::create_directories(runtime);
        fs::create_directories(work);
        fs::permissions(runtime, fs::perms::owner_all);
        // A day ago, to the nanosecond: any entry made or removed since
        // moves it to now.
        timespec times[2]{};
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 86400;
        times[1] = times[0];
        prepared = utimensat(AT_FDCWD, runtime.c_str(), times, 0) == 0;
        runtime_time = modified(runtime);
    }
    static timespec modified(const fs::path& p) {
        struct stat st{};
        stat(p.c_str(), &st);
        return st.st_mtim;
    }
    bool runtime_untouched() const {
        const timespec now = modified(runtime);
        return now.tv_sec == runtime_time.tv_sec && now.tv_nsec == runtime_time.tv_nsec;
    }
};

// The environment of a user's shell with the programs on PATH, outside any
// session and without a terminal type.
std::vector<EnvChange> outside_a_session(const Directories& d, const fs::path& first_on_path = kBin) {
    return {{"PATH", first_on_path.string() + ":" + kBin.string() + ":/usr/bin:/bin"},
            {"XDG_RUNTIME_DIR", d.runtime.string()},
            {"PC_SESSION", std::nullopt},
            {"COMSPEC", std::nullopt},
            {"DKVBAT", std::nullopt},
            {"TERM", std::nullopt}};
}

std::string version_line(const char* program) { return std::string(program) + " " + DORMEK_VERSION_TEXT + "\n"; }

struct OptionCase {
    const char* path;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;  // each found in standard output
    std::string err;               // found in standard error
    bool starts = false;           // a session is started (the rows that show the check works)
};

// What every usage names, beside its own lines.
const std::vector<std::string> kDkvUsage = {
    "Usage: dkv [MENU [TEXT]]", "PC_PROFILE", "PC_DOS", "PC_DRIVE_X", "PC_SESSION", "COMSPEC",
    "NO_COLOR    set and not empty: no colours", "DKVBAT", "DORMEK.DAT", "DORMEK.LOG", "_dkv.bat",
    "pc-session-", "Exit status: 255"};
const std::vector<std::string> kMenuProgramUsage = {
    "Usage: dormek.ovl MENU ADDRESS [TEXT]", "PC_PROFILE", "PC_DOS", "PC_DRIVE_X", "PC_SESSION", "COMSPEC",
    "NO_COLOR    set and not empty: no colours", "DKVBAT", "DORMEK.DAT", "DORMEK.LOG", "_dkv.bat",
    "Exit status: 0 to 254"};
const std::vector<std::string> kConvdatUsage = {"Usage: convdat\n", "PC_DRIVE_X", "PC_SESSION", "DORMEK.OLD",
                                                "DORMEK.DAT", "Exit status: 0 converted"};
const std::vector<std::string> kCommandUsage = {"COMMAND.COM [/C LINE]", "PATH", "PROMPT", "COMSPEC", "PC_SESSION",
                                                "PC_DRIVE_X", "PC_DOS", "Exit status"};

TEST(ProgramOptions, HelpAndVersionStartNothing) {
    const OptionCase cases[] = {
        {DKV_PATH, {"--help"}, 0, kDkvUsage, ""},
        {DKV_PATH, {"-h"}, 0, kDkvUsage, ""},
        {DKV_PATH, {"--version"}, 0, {version_line("dkv")}, ""},
        {DKV_PATH, {"-V", "3"}, 0, {version_line("dkv")}, ""},
        {DKV_PATH, {"-x"}, 2, {}, "dkv: there is no option -x"},
        {DKV_PATH, {"--frob", "3"}, 2, {}, "dkv: there is no option --frob"},
        // A login shell's forced command (ssh host command, su -c): runs nothing.
        {DKV_PATH, {"-c", "touch F"}, 2, {}, "dkv: -c: dkv runs only what its menus offer"},
        {DORMEK_OVL_PATH, {"--help"}, 0, kMenuProgramUsage, ""},
        {DORMEK_OVL_PATH, {"--version"}, 0, {version_line("dormek.ovl")}, ""},
        // 0 to 254 would tell the launcher a Direct selection was handed over.
        {DORMEK_OVL_PATH, {"-x", "0000:0000"}, 255, {}, "dormek.ovl: there is no option -x"},
        {CONVDAT_PATH, {"--help"}, 0, kConvdatUsage, ""},
        {CONVDAT_PATH, {"--version"}, 0, {version_line("convdat")}, ""},
        {CONVDAT_PATH, {"dormek.old"}, 2, {}, "convdat: takes no arguments"},
        {CONVDAT_PATH, {"-x"}, 2, {}, "convdat: there is no option -x"},
        {COMMAND_COM_PATH, {"/?"}, 0, kCommandUsage, ""},
        {COMMAND_COM_PATH, {"/P", "/?", "/C", "VER"}, 0, kCommandUsage, ""},
        {COMMAND_COM_PATH, {"--help"}, 0, kCommandUsage, ""},
        {COMMAND_COM_PATH, {"--version"}, 0, {version_line("command.com")}, ""},
        // The rows that start a session, for the check of the others.
        {CONVDAT_PATH, {}, 1, {}, "Cannot open \"DORMEK.OLD\"", true},
        // A /? after /C is the line's: ECHO writes it.
        {COMMAND_COM_PATH, {"/C", "ECHO", "/?"}, 0, {"/?"}, "", true},
        // "-1" is the launcher's "no menu asked for", not an option: the
        // menu program starts, and finds no terminal to draw on.
        {DORMEK_OVL_PATH, {"-1", "0000:0000"}, 255, {}, "cannot use the terminal", true},
        {DKV_PATH, {"-1"}, 255, {}, "cannot use the terminal", true},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(fs::path(c.path).filename().string() + " " + testing::PrintToString(c.args));
        const Directories d;
        ASSERT_TRUE(d.prepared);
        std::vector<std::string> argv{c.path};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramRun run = run_program({argv, d.work, outside_a_session(d)});
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& text : c.out) EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        if (c.status == 0 && !c.starts) {
            EXPECT_EQ(run.err, "");
        }
        EXPECT_TRUE(files_under(d.runtime).empty()) << "a session file was left behind";
        EXPECT_EQ(d.runtime_untouched(), !c.starts) << (c.starts ? "no session was started" : "a session was started");
        if (!c.starts) {
            EXPECT_TRUE(files_under(d.work).empty()) << "the program wrote into its working directory";
        }
    }
}

// dkv's file is the program its name says: the menu program and the
// command processor by their names in any case (a link named COMMAND.COM),
// dkv by any other (a copy renamed).
TEST(ProgramOptions, TheSharedFileIsTheProgramItsNameSays) {
    const Directories d;
    ASSERT_TRUE(d.prepared);
    struct Case {
        const char* name;
        const char* version_of;
    } cases[] = {
        {"dormek.ovl", "dormek.ovl"}, {"DORMEK.OVL", "dormek.ovl"}, {"COMMAND.COM", "command.com"},
        {"command.com", "command.com"}, {"dkv", "dkv"}, {"menu-launcher", "dkv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path link = d.work / c.name;
        fs::create_symlink(DKV_PATH, link);
        const ProgramRun run = run_program({{link.string(), "--version"}, d.work, outside_a_session(d)});
        fs::remove(link);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, version_line(c.version_of));
    }
}

// The launcher's arguments as the batch file and the user type them reach
// the menu program as the launcher gives them on, whatever they look like;
// a stand-in for the menu program, first on PATH, reports them and ends the
// launcher with 255.
TEST(ProgramOptions, TheLaunchersArgumentsKeepTheirMeaning) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> menu_program;  // its arguments; ADDR for the block address
    };
    const Case cases[] = {
        {{}, {"-1", "ADDR"}},
        {{"3"}, {"3", "ADDR"}},
        {{"3", "WP.EXE"}, {"3", "ADDR", "WP.EXE"}},
        {{"-1"}, {"-1", "ADDR"}},
        {{"-1", "WP.EXE"}, {"-1", "ADDR", "WP.EXE"}},
        {{"3", "--help"}, {"3", "ADDR", "--help"}},
        {{"3", "-V"}, {"3", "ADDR", "-V"}},
        {{"--", "-h"}, {"-h", "ADDR"}},
        {{"--", "3", "--version"}, {"3", "ADDR", "--version"}},
    };
    const std::regex address("[0-9A-F]{4}:[0-9A-F]{4}");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Directories d;
        const fs::path stand_in = d.root.path / "stand-in";
        const fs::path report = d.root.path / "report";
        write_script(stand_in / "dormek.ovl",
                     "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + report.string() + "'; done\nexit 255\n");
        std::vector<std::string> argv{DKV_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramRun run = run_program({argv, d.work, outside_a_session(d, stand_in)});
        EXPECT_EQ(run.status, 255) << run.err;

        std::vector<std::string> got;
        std::stringstream lines(read_file(report));
        for (std::string line; std::getline(lines, line);) got.push_back(line);
        ASSERT_GE(got.size(), 2u) << run.err;
        EXPECT_TRUE(std::regex_match(got[1], address)) << got[1];
        got[1] = "ADDR";
        EXPECT_EQ(got, c.menu_program);
    }
}

// The session's file is the machine's memory: in $XDG_RUNTIME_DIR when that
// is an absolute path, otherwise in the memory file system /dev/shm (no page
// of it read from or written to a disk), and in /tmp only without one.
TEST(ProgramOptions, TheSessionsFileIsMadeInTheRuntimeDirectoryElseInSharedMemory) {
    const bool shm = access("/dev/shm", W_OK | X_OK) == 0;
    const std::string fallback = shm ? "/dev/shm/" : "/tmp/";
    const Directories d;
    const struct {
        std::optional<std::string> runtime;
        std::string directory;  // where PC_SESSION points
    } cases[] = {
        {d.runtime.string(), d.runtime.string() + "/"},
        {std::nullopt, fallback},
        {"", fallback},
        {"relative/run", fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime.value_or("(unset)"));
        std::vector<EnvChange> env = outside_a_session(d);
        for (auto& [name, value] : env)
            if (name == "XDG_RUNTIME_DIR") value = c.runtime;
        const ProgramRun run = run_program({{COMMAND_COM_PATH, "/c", "SET"}, d.work, env});
        EXPECT_EQ(run.status, 0) << run.err;
        static const std::regex line(R"(PC_SESSION=(.*)pc-session-[A-Za-z0-9]{6}\r?\n)");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(run.out, m, line)) << run.out;
        EXPECT_EQ(m[1].str(), c.directory);
    }
}

}  // namespace

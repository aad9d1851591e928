// The launcher on the scripted machine: launcher_main with a stand-in for
// the menu program, a small shell script named dormek.ovl that the test
// writes into a directory mapped as drive D:. The stand-in reports each start
// (its arguments, and whether it ignores SIGINT) and ends with the status
// the test lists for that start. The Direct and Batch cycles with the real
// menu program are the whole-program tests' (tests/terminal/session_test.cpp),
// since only a real session lets the menu program write into the block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "menu/state/handoff.h"
#include "pc/bios_data_area.h"
#include "pc/dos_filesystem.h"
#include "pc/dos_memory.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace dos_test;

namespace {

// A captured standard stream: a temporary file read back whole.
struct Captured {
    std::FILE* file = std::tmpfile();
    ~Captured() {
        if (file) std::fclose(file);
    }
    std::string text() const {
        std::fflush(file);
        std::rewind(file);
        std::string s;
        for (int c; (c = std::fgetc(file)) != EOF;) s += static_cast<char>(c);
        return s;
    }
};

class Launcher : public testing::Test {
protected:
    void SetUp() override {
        tree.dir("menu");
        pc::boot_scripted();
        pc::dos_select_drive(3);
        ASSERT_EQ(pc::dos_change_directory("D:\\menu"), 0);
    }
    void TearDown() override { pc::shutdown(); }

    // The stand-in: start n (counted by the lines of starts.txt) ends with
    // statuses[n], the last one repeated.
    void write_menu_program(std::string_view where, const std::vector<int>& statuses) {
        std::string list;
        for (int s : statuses) list += std::to_string(s) + " ";
        const std::string report = tree.path("report.txt");
        const std::string starts = tree.path("starts.txt");
        tree.file(where,
                  "#!/bin/sh\n"
                  "n=$(cat '" + starts + "' 2>/dev/null | wc -l)\n"
                  "echo x >> '" + starts + "'\n"
                  "printf 'start' >> '" + report + "'\n"
                  "for a in \"$@\"; do printf ' [%s]' \"$a\" >> '" + report + "'; done\n"
                  "mask=$(grep SigIgn /proc/$$/status | cut -f2)\n"
                  "if [ $(( (0x$mask >> 1) & 1 )) -eq 1 ]; then echo ' int-ignored' >> '" + report + "';"
                  " else echo ' int-default' >> '" + report + "'; fi\n"
                  "set -- " + list + "\n"
                  "i=0; s=255\n"
                  "for v in \"$@\"; do s=$v; [ $i -eq $n ] && break; i=$((i+1)); done\n"
                  "exit $s\n");
        ::chmod(tree.path(where).c_str(), 0755);
    }

    int run(std::vector<std::string> args) {
        std::vector<char*> argv;
        args.insert(args.begin(), "dkv");
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return launcher_main(static_cast<int>(args.size()), argv.data(), out.file, err.file);
    }

    // The report's lines with the block address replaced by "ADDR", after
    // checking it is "%lp" text.
    std::vector<std::string> starts() {
        std::vector<std::string> lines;
        std::string all = tree.read("report.txt");
        std::size_t at = 0;
        while (at < all.size()) {
            const std::size_t end = all.find('\n', at);
            std::string line = all.substr(at, end - at);
            const std::size_t open = line.find("] [");
            if (open != std::string::npos && line.size() > open + 12 && line[open + 7] == ':') {
                address = line.substr(open + 3, 9);
                line.replace(open + 3, 9, "ADDR");
            }
            lines.push_back(line);
            at = end == std::string::npos ? all.size() : end + 1;
        }
        return lines;
    }

    pc::FarAddress vector(int n) {
        return {pc::read_word(0, static_cast<std::uint16_t>(n * 4 + 2)), pc::read_word(0, static_cast<std::uint16_t>(n * 4))};
    }

    TempTree tree;
    ScopedEnv drive_c{"PC_DRIVE_C", std::nullopt};
    ScopedEnv drive_d{"PC_DRIVE_D", tree.root()};
    ScopedEnv path{"PATH", "/usr/bin:/bin"};
    Captured out, err;
    std::string address;
};

constexpr const char* kBanner = "DKV program menu launcher v3.10a\n";

TEST_F(Launcher, ArgumentsOfTheMenuProgram) {
    const std::string long_text(100, 'w');
    struct Case {
        std::vector<std::string> args;
        std::string expected;  // the stand-in's report line
    };
    const Case cases[] = {
        {{}, "start [-1] [ADDR] int-ignored"},
        {{""}, "start [-1] [ADDR] int-ignored"},
        {{"3"}, "start [3] [ADDR] int-ignored"},
        // The quotes make it one argument; the menu program gets it without them.
        {{"3", "WP.EXE"}, "start [3] [ADDR] [WP.EXE] int-ignored"},
        {{"0", "A B C"}, "start [0] [ADDR] [A B C] int-ignored"},
        // last_action holds 80 characters with both quotes: 78 of the text.
        {{"2", long_text}, "start [2] [ADDR] [" + std::string(78, 'w') + "] int-ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::remove(tree.path("report.txt").c_str());
        std::remove(tree.path("starts.txt").c_str());
        write_menu_program("menu/dormek.ovl", {255});
        EXPECT_EQ(run(c.args), 255);
        const auto lines = starts();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expected);
    }
}

TEST_F(Launcher, TheBlockIsTheLaunchersOwnInTheArenaAndClearedAtStart) {
    write_menu_program("menu/dormek.ovl", {255});
    EXPECT_EQ(run({"1", "X"}), 255);
    starts();
    ASSERT_EQ(address.size(), 9u);
    // "%lp": four upper-case hexadecimal digits, a colon, four more.
    unsigned segment = 0, offset = 0;
    char tail = 0;
    ASSERT_EQ(std::sscanf(address.c_str(), "%4X:%4X%c", &segment, &offset, &tail), 2) << address;
    EXPECT_EQ(address.find_first_of("abcdef"), std::string::npos) << address;
    const pc::FarAddress a{static_cast<std::uint16_t>(segment), static_cast<std::uint16_t>(offset)};
    // The block is freed with the launcher's process only; here the launcher
    // ran in the test's own process, so it is still there to inspect.
    const auto block = pc::dos_allocated_block_at(a);
    ASSERT_TRUE(block);
    EXPECT_GE(block->bytes_from_address, sizeof(HandoffBlock));
    EXPECT_EQ(block->owner, pc::dos_current_process());
    EXPECT_EQ(pc::read_byte(a.segment, a.offset), 0) << "command not cleared";
    std::string last;
    for (std::uint16_t i = 0; pc::read_byte(a.segment, static_cast<std::uint16_t>(a.offset + 121 + i)) != 0; ++i)
        last += static_cast<char>(pc::read_byte(a.segment, static_cast<std::uint16_t>(a.offset + 121 + i)));
    EXPECT_EQ(last, "\"X\"");
}

// The loop: each status 0-254 starts the menu program again with that
// number (no command was handed over, so nothing runs between), 255 ends.
// Ctrl-C stays ignored by the first start only: without a command the
// launcher does not suppress breaks again, as it says.
TEST_F(Launcher, StatusesDriveTheLoopAndBreaksComeBackAtTheEnd) {
    const pc::FarAddress break_before = vector(0x1B), ctrl_c_before = vector(0x23);
    write_menu_program("menu/dormek.ovl", {4, 0, 254, 255});
    EXPECT_EQ(run({}), 255);
    const std::vector<std::string> expected = {
        "start [-1] [ADDR] int-ignored",
        "start [4] [ADDR] int-default",
        "start [0] [ADDR] int-default",
        "start [254] [ADDR] int-default",
    };
    EXPECT_EQ(starts(), expected);
    EXPECT_EQ(err.text(), kBanner);
    // Standard output is a file here: the progress line is for a terminal.
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(vector(0x1B).segment, break_before.segment);
    EXPECT_EQ(vector(0x1B).offset, break_before.offset);
    EXPECT_EQ(vector(0x23).segment, ctrl_c_before.segment);
    EXPECT_EQ(vector(0x23).offset, ctrl_c_before.offset);
    EXPECT_EQ(vector(0x23).segment, pc::kRomSegment);
    // A menu program that ended by itself gave the terminal back itself.
    EXPECT_EQ(pc::scripted().full_screen_givebacks(), 0);
}

// Found along PATH when not in the current directory. (That the launcher
// restores its directory after a command changed it needs a real session:
// session_test.cpp.)
TEST_F(Launcher, FoundAlongPathWhenNotInTheCurrentDirectory) {
    tree.dir("bin");
    tree.dir("elsewhere");
    write_menu_program("bin/dormek.ovl", {255});
    const ScopedEnv dos_path{"PATH", tree.path("bin") + ":/usr/bin:/bin"};
    EXPECT_EQ(run({"5"}), 255);
    EXPECT_EQ(starts(), std::vector<std::string>{"start [5] [ADDR] int-ignored"});
    EXPECT_EQ(pc::dos_getcwd(), "D:\\menu");
}

TEST_F(Launcher, WithoutTheMenuProgramThreeLinesAndStatus1) {
    const pc::FarAddress ctrl_c_before = vector(0x23);
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(err.text(), std::string(kBanner) +
                              "\n\nCannot find the file DORMEK.OVL\n"
                              "Please place a copy in somewhere in the DOS PATH"
                              "This should correct this problem.");
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(vector(0x23).segment, ctrl_c_before.segment);
    EXPECT_EQ(vector(0x23).offset, ctrl_c_before.offset);
    EXPECT_EQ(pc::dos_getcwd(), "D:\\menu");
}

// A menu program that was killed or crashed handed nothing over: nothing is
// started after it, the launcher gives its screen back (it could not) and
// says how it ended, and ends with 1.
// (That the command of an earlier run is not run again needs the real menu
// program writing into the block: session_test.cpp.)
TEST_F(Launcher, AMenuProgramEndedByASignalStartsNothing) {
    for (const char* ending : {"kill -TERM $$", "kill -SEGV $$"}) {
        SCOPED_TRACE(ending);
        std::remove(tree.path("starts.txt").c_str());
        tree.file("menu/dormek.ovl", "#!/bin/sh\necho x >> '" + tree.path("starts.txt") + "'\n" + ending + "\n");
        ::chmod(tree.path("menu/dormek.ovl").c_str(), 0755);
        Captured fresh_err;
        std::vector<char*> argv{const_cast<char*>("dkv"), nullptr};
        const int givebacks = pc::scripted().full_screen_givebacks();
        EXPECT_EQ(launcher_main(1, argv.data(), out.file, fresh_err.file), 1);
        EXPECT_EQ(pc::scripted().full_screen_givebacks(), givebacks + 1);
        EXPECT_EQ(tree.read("starts.txt"), "x\n");
        const std::string text = fresh_err.text();
        const std::string line = text.substr(std::string(kBanner).size());
        EXPECT_EQ(line.rfind("dkv: dormek.ovl ended by signal ", 0), 0u) << text;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << text;
        EXPECT_EQ(pc::dos_getcwd(), "D:\\menu");
    }
}

}  // namespace

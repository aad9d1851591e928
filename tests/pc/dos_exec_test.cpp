// Starting programs the DOS way (dos_exec, INT 21h 4Bh and 4Dh) on the
// scripted machine. The programs are tiny shell scripts the test writes;
// they report what they saw (arguments, directory, PATH, which signals they
// ignore) into files of the test's tree, mapped as drive D:.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"
#include "pc/dos_environment.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;
using namespace dos_test;

namespace {

class DosExec : public testing::Test {
protected:
    void SetUp() override {
        tree.dir("work");
        boot_scripted();
        dos_select_drive(3);
        ASSERT_EQ(dos_change_directory("D:\\work"), 0);
    }
    void TearDown() override { shutdown(); }

    void script(std::string_view relative, std::string_view body) {
        tree.file(relative, "#!/bin/sh\n" + std::string(body));
        ::chmod(tree.path(relative).c_str(), 0755);
    }
    ExecResult exec(std::string_view program, std::vector<std::string> args = {}) { return dos_exec(program, args); }

    TempTree tree;
    ScopedEnv drive_c{"PC_DRIVE_C", std::nullopt};
    ScopedEnv drive_d{"PC_DRIVE_D", tree.root()};
    ScopedEnv path{"PATH", "/usr/bin:/bin"};
};

TEST_F(DosExec, StatusOfTheProgram) {
    script("exit.sh", "exit \"$1\"\n");
    for (int status : {0, 7, 255}) {
        const ExecResult r = exec("D:\\exit.sh", {std::to_string(status)});
        EXPECT_TRUE(r.started());
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.signal, 0);
    }
    script("killed.sh", "kill -TERM $$\n");
    const ExecResult k = exec("D:\\killed.sh");
    EXPECT_EQ(k.signal, SIGTERM);
    EXPECT_EQ(k.status, 128 + SIGTERM);
}

TEST_F(DosExec, ArgumentsArriveAsGivenAndTheDirectoryIsDossCurrentOne) {
    tree.dir("Work/Deeper");
    script("report.sh", "pwd > '" + tree.path("report.txt") + "'\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" +
                            tree.path("report.txt") + "'\n");
    ASSERT_EQ(dos_change_directory("\\WORK\\deeper"), 0);
    const int presents = scripted().presents();
    const ExecResult r = exec("..\\..\\report.sh", {"a b", "$(x)", "", ";&`"});
    ASSERT_TRUE(r.started());
    EXPECT_EQ(tree.read("report.txt"), tree.path("Work/Deeper") + "\n[a b]\n[$(x)]\n[]\n[;&`]\n");
    // The display was brought up to date before the child wrote on it.
    EXPECT_GT(scripted().presents(), presents);
    // The terminal was handed to the child once and taken back after it.
    EXPECT_EQ(scripted().terminal_releases(), 1);
    EXPECT_FALSE(scripted().terminal_released());
}

TEST_F(DosExec, ChildGetsPathInHostForm) {
    tree.dir("bin");
    script("path.sh", "printf '%s' \"$PATH\" > '" + tree.path("path.txt") + "'\n");
    ASSERT_EQ(dos_setenv("PATH", "D:\\bin;C:\\usr\\bin;C:\\bin"), 0);
    ASSERT_TRUE(exec("D:\\path.sh").started());
    EXPECT_EQ(tree.read("path.txt"), tree.path("bin") + ":/usr/bin:/bin");
}

struct StartFailure {
    const char* program;
    int error;
};

TEST_F(DosExec, ProgramsThatCannotBeStartedFailVisibly) {
    // Executable text without #!: a shell would run it; EXEC must not.
    tree.file("noshebang", "touch '" + tree.path("ran") + "'\n");
    ::chmod(tree.path("noshebang").c_str(), 0755);
    tree.file("notexec", "#!/bin/sh\ntouch '" + tree.path("ran") + "'\n");
    const std::vector<StartFailure> cases = {
        {"D:\\noshebang", ENOEXEC},
        {"D:\\notexec", EACCES},
        {"D:\\missing", ENOENT},
        {"Q:\\anything", ENODEV},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.program);
        const ExecResult r = exec(c.program);
        EXPECT_FALSE(r.started());
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.error, c.error);
    }
    script("ok.sh", "touch '" + tree.path("ran") + "'\n");
    EXPECT_EQ(exec("D:\\ok.sh", {std::string("a\0b", 3)}).error, EINVAL);
    EXPECT_FALSE(tree.exists("ran"));
}

TEST_F(DosExec, CtrlCIsIgnoredHereWhileTheChildRunsAndFollowsInt23hThere) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGINT, &dfl, nullptr);
    sigaction(SIGQUIT, &dfl, nullptr);
    // The child reports its ignored-signal mask (bit 1 is SIGINT) and
    // whether the parent ignores SIGINT meanwhile.
    script("sig.sh",
           "grep SigIgn /proc/$$/status | cut -f2 > '" + tree.path("sigign.txt") + "'\n"
           "grep SigIgn /proc/$PPID/status | cut -f2 > '" + tree.path("parent.txt") + "'\n");
    const auto int_ignored = [&](const std::string& file) {
        const unsigned long mask = std::stoul(tree.read(file), nullptr, 16);
        return (mask >> (SIGINT - 1) & 1) != 0;
    };

    ASSERT_TRUE(exec("D:\\sig.sh").started());
    EXPECT_FALSE(int_ignored("sigign.txt"));  // DOS's own vector: Ctrl-C ends the child
    EXPECT_TRUE(int_ignored("parent.txt"));

    // A program's do-nothing handler: an IRET of its own, outside the ROM.
    write_byte(0x0900, 0x0010, 0xCF);
    write_word(0, 0x23 * 4, 0x0010);
    write_word(0, 0x23 * 4 + 2, 0x0900);
    ASSERT_TRUE(exec("D:\\sig.sh").started());
    EXPECT_TRUE(int_ignored("sigign.txt"));

    // And this process has its own handling back.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGQUIT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// What this process ignores is not the child's business: a shell started
// from a program that ignores Ctrl-C itself must still let Ctrl-C end what
// it runs. Only the vector decides.
TEST_F(DosExec, TheChildStartsWithDefaultSignalsWhateverThisProcessIgnores) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_int {}, old_pipe {}, old_hup {};
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGPIPE, &ignore, &old_pipe);
    sigaction(SIGHUP, &ignore, &old_hup);
    // ... and none blocked, whatever this process blocks.
    sigset_t usr1, old_mask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &old_mask);
    script("sig.sh", "grep SigIgn /proc/$$/status | cut -f2 > '" + tree.path("sigign.txt") + "'\n" +
                         "grep SigBlk /proc/$$/status | cut -f2 > '" + tree.path("sigblk.txt") + "'\n");
    const ExecResult r = exec("D:\\sig.sh");
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    ASSERT_TRUE(r.started());
    // The standard signals 1-31; glibc's own real-time signals (32, 33)
    // cannot be set from here and are the C library's business.
    const unsigned long standard = std::stoul(tree.read("sigign.txt"), nullptr, 16) & 0x7FFFFFFFul;
    EXPECT_EQ(standard, 0u) << tree.read("sigign.txt");
    EXPECT_EQ(std::stoul(tree.read("sigblk.txt"), nullptr, 16), 0u) << tree.read("sigblk.txt");
}

// A program this executable also is (as dkv's file is dormek.ovl and
// command.com): its entry runs in a forked child, in DOS's current
// directory, with the arguments and the name an exec would have given it;
// its status is the child's ending. The entry writes what it sees.
int own_program_entry(int argc, char** argv) {
    std::ifstream comm("/proc/self/comm");
    std::string process_name;
    std::getline(comm, process_name);
    char directory[4096] = {};
    if (getcwd(directory, sizeof directory) == nullptr) return 1;
    std::ofstream out(argv[1]);
    out << argc << " " << program_invocation_short_name << " " << process_name << " " << directory << "\n";
    return 42;
}

TEST_F(DosExec, ThisExecutableUnderAnAddedNameGoesOnAsThatProgramInAChild) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    std::filesystem::create_symlink(self, tree.path("OWN.PRG"), ec);
    ASSERT_FALSE(ec);
    add_own_program("own.prg", own_program_entry);
    const pid_t before = getpid();
    const ExecResult r = exec("D:\\OWN.PRG", {"D:\\seen.txt"});
    ASSERT_TRUE(r.started());
    EXPECT_EQ(r.status, 42);
    EXPECT_EQ(getpid(), before);
    EXPECT_EQ(tree.read("seen.txt"), "2 OWN.PRG own.prg " + tree.path("work") + "\n");
}

// ---- INT 21h 4Bh and 4Dh ----------------------------------------------------------

struct ExecCall {
    int result;            // call_interrupt's: 0, or AX after carry
    std::uint16_t return_code;  // 4Dh's AX afterwards
};

ExecCall int21_exec_call(std::string_view name, std::string_view tail, std::uint8_t al = 0, bool read_code = true) {
    const FarAddress buf = transfer_buffer();
    const std::uint16_t seg = buf.segment;
    const std::uint16_t name_at = buf.offset, block_at = buf.offset + 0x100, tail_at = buf.offset + 0x120;
    for (std::size_t i = 0; i <= name.size(); ++i)
        write_byte(seg, static_cast<std::uint16_t>(name_at + i), i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    write_byte(seg, tail_at, static_cast<std::uint8_t>(tail.size()));
    for (std::size_t i = 0; i < tail.size(); ++i)
        write_byte(seg, static_cast<std::uint16_t>(tail_at + 1 + i), static_cast<std::uint8_t>(tail[i]));
    write_byte(seg, static_cast<std::uint16_t>(tail_at + 1 + tail.size()), '\r');
    write_word(seg, block_at, 0);  // the parent's environment
    write_word(seg, static_cast<std::uint16_t>(block_at + 2), tail_at);
    write_word(seg, static_cast<std::uint16_t>(block_at + 4), seg);

    RegisterBlock in{}, out{};
    in.ah = 0x4B;
    in.al = al;
    in.dh = static_cast<std::uint8_t>(name_at >> 8);
    in.dl = static_cast<std::uint8_t>(name_at & 0xFF);
    in.es = seg;
    in.bh = static_cast<std::uint8_t>(block_at >> 8);
    in.bl = static_cast<std::uint8_t>(block_at & 0xFF);
    ExecCall call{};
    call.result = call_interrupt(0x21, in, out);
    if (!read_code) return call;
    RegisterBlock rc_in{}, rc_out{};
    rc_in.ah = 0x4D;
    call_interrupt(0x21, rc_in, rc_out);
    call.return_code = static_cast<std::uint16_t>((rc_out.ah << 8) | rc_out.al);
    return call;
}

TEST_F(DosExec, Int21LoadAndExecuteAndReturnCode) {
    script("work/child.com", "printf '[%s]' \"$@\" > '" + tree.path("tail.txt") + "'\nexit 9\n");
    const ExecCall ok = int21_exec_call("child.com", " one \"two three\"");
    EXPECT_EQ(ok.result, 0);
    EXPECT_EQ(ok.return_code, 9);
    EXPECT_EQ(tree.read("tail.txt"), "[one][two three]");

    // DOS reads the return code once.
    RegisterBlock in{}, out{};
    in.ah = 0x4D;
    call_interrupt(0x21, in, out);
    EXPECT_EQ(out.al, 0);

    // Nor does a new machine see the last one's child.
    ASSERT_EQ(int21_exec_call("child.com", "", 0, false).result, 0);
    boot_scripted();
    dos_select_drive(3);
    ASSERT_EQ(dos_change_directory("D:\\work"), 0);
    in = RegisterBlock{};
    in.ah = 0x4D;
    call_interrupt(0x21, in, out);
    EXPECT_EQ(out.al, 0);

    EXPECT_EQ(int21_exec_call("child", "").result, 2);  // no PATH search, no extension added
    EXPECT_EQ(int21_exec_call("child.com", "", 0x03).result, 1);
    tree.file("work/bad.exe", "not a program");
    ::chmod(tree.path("work/bad.exe").c_str(), 0755);
    EXPECT_EQ(int21_exec_call("bad.exe", "").result, 0x0B);
}

}  // namespace

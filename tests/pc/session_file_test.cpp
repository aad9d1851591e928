// Which session files a program joins (pc/session_file.h): a good file of
// this process's own making is joined; a file of another owner or mode, of
// another build, of a host that has gone or is no ancestor, or with a bad
// profile byte is refused before anything of it is mapped, so the program
// starts a session of its own and reads nothing from the old file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "pc/host_process.h"
#include "pc/machine_memory.h"
#include "pc/machine_profile.h"
#include "pc/session_file.h"
#include "tests/support/temp_directory.h"

using namespace pc;

namespace {

// A pid that no process has now: a child that has been reaped.
pid_t dead_pid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

class SessionFile : public testing::Test {
protected:
    // A session file as its host writes it (this process is the host), then
    // changed by `spoil`, then checked.
    SessionRefusal check(const std::function<void(SessionArea&)>& spoil = {},
                         const std::function<void(const std::string&)>& spoil_file = {}) {
        const std::string path = (dir.path / "pc-session-test").string();
        ::unlink(path.c_str());
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, kMappedSize), 0);
        SessionArea area = new_session_area(profile_for(VideoAdapter::Ega));
        if (spoil) spoil(area);
        EXPECT_EQ(::pwrite(fd, &area, sizeof area, kMemorySize), static_cast<ssize_t>(sizeof area));
        if (spoil_file) spoil_file(path);
        SessionArea read{};
        MachineProfile profile{};
        const SessionRefusal r = check_session_file(fd, read, profile);
        if (r == SessionRefusal::None) joined_profile = profile;
        ::close(fd);
        return r;
    }

    test_support::TempDir dir;
    MachineProfile joined_profile{};
};

TEST_F(SessionFile, TheHostsOwnFileIsJoinedWithItsProfile) {
    ASSERT_EQ(check(), SessionRefusal::None);
    EXPECT_EQ(joined_profile.adapter, VideoAdapter::Ega);
}

TEST_F(SessionFile, EveryFaultOfTheFileOrItsHostIsRefused) {
    struct Case {
        const char* what;
        std::function<void(SessionArea&)> spoil;
        std::function<void(const std::string&)> spoil_file;
        SessionRefusal expected;
    };
    const Case cases[] = {
        {"readable by the group", {}, [](const std::string& p) { ::chmod(p.c_str(), 0640); }, SessionRefusal::OpenMode},
        {"executable", {}, [](const std::string& p) { ::chmod(p.c_str(), 0700); }, SessionRefusal::OpenMode},
        {"cut short", {}, [](const std::string& p) { ::truncate(p.c_str(), kMemorySize); }, SessionRefusal::WrongSize},
        {"another build", [](SessionArea& a) { a.magic[6] = '1'; }, {}, SessionRefusal::OtherBuild},
        {"another area size", [](SessionArea& a) { a.area_size += 8; }, {}, SessionRefusal::OtherBuild},
        {"another user's host", [](SessionArea& a) { a.host_uid += 1; }, {}, SessionRefusal::OtherUser},
        {"a host that has gone", [](SessionArea& a) { a.host_pid = dead_pid(); }, {}, SessionRefusal::HostGone},
        {"a pid taken by a later process", [](SessionArea& a) { a.host_start_time += 1; }, {},
         SessionRefusal::HostGone},
        {"a bool byte of 0x7F", [](SessionArea& a) { a.profile[kProfileBytes - 1] = 0x7F; }, {},
         SessionRefusal::BadProfile},
        {"an adapter that does not exist", [](SessionArea& a) { a.profile[0] = 9; }, {}, SessionRefusal::BadProfile},
        {"more conventional memory than a PC has",
         [](SessionArea& a) {
             a.profile[3] = 0xFF;
             a.profile[4] = 0xFF;
         },
         {}, SessionRefusal::BadProfile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.spoil, c.spoil_file), c.expected) << refusal_text(c.expected);
    }
}

// A host that lives, of this user, but in another terminal's process tree:
// a child of this test stands for it (a child is no ancestor).
TEST_F(SessionFile, ALiveHostThatIsNoAncestorIsRefused) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = fork();
    if (other == 0) {
        ::close(ready[1]);
        char b;
        [[maybe_unused]] const ssize_t n = ::read(ready[0], &b, 1);
        _exit(0);
    }
    ::close(ready[0]);
    const std::optional<std::uint64_t> started = process_start_time(other);
    ASSERT_TRUE(started);
    const SessionRefusal r = check([&](SessionArea& a) {
        a.host_pid = other;
        a.host_start_time = *started;
    });
    ::close(ready[1]);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_EQ(r, SessionRefusal::NotOurHost) << refusal_text(r);
}

// Another user's file: chown needs root; elsewhere the case is skipped.
TEST_F(SessionFile, AFileOfAnotherOwnerIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    EXPECT_EQ(check({}, [](const std::string& p) { ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0); }),
              SessionRefusal::OtherOwner);
}

// What a start finds in its session directory (remove_abandoned_sessions):
// only a session file of this user and build whose host has gone is
// removed. A file still being made (no magic yet), one of another user's
// host, one readable by others, of the wrong size, not named as a session
// file, or reached through a link, stays, whatever host it names; so does
// the file of a host that lives.
TEST_F(SessionFile, TheNextStartRemovesOnlyTheFilesOfHostsThatHaveGone) {
    const pid_t gone = dead_pid();
    struct Case {
        const char* name;
        std::function<void(SessionArea&)> spoil;
        mode_t mode;
        off_t size;
        bool removed;
    };
    const auto host_gone = [gone](SessionArea& a) { a.host_pid = gone; };
    const Case cases[] = {
        {"pc-session-gone", host_gone, 0600, kMappedSize, true},
        {"pc-session-pid-reused", [](SessionArea& a) { a.host_start_time += 1; }, 0600, kMappedSize, true},
        {"pc-session-alive", {}, 0600, kMappedSize, false},
        {"pc-session-being-made",
         [&](SessionArea& a) {
             host_gone(a);
             a.magic = {};
         },
         0600, kMappedSize, false},
        {"pc-session-other-user",
         [&](SessionArea& a) {
             host_gone(a);
             a.host_uid += 1;
         },
         0600, kMappedSize, false},
        {"pc-session-open", host_gone, 0644, kMappedSize, false},
        {"pc-session-long", host_gone, 0600, kMappedSize + 4096, false},
        {"not-a-session-gone", host_gone, 0600, kMappedSize, false},
    };
    int expected_removed = 0;
    for (const Case& c : cases) {
        const std::string path = (dir.path / c.name).string();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_EQ(::ftruncate(fd, c.size), 0);
        SessionArea area = new_session_area(profile_for(VideoAdapter::Vga));
        if (c.spoil) c.spoil(area);
        ASSERT_EQ(::pwrite(fd, &area, sizeof area, kMemorySize), static_cast<ssize_t>(sizeof area));
        ::close(fd);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        expected_removed += c.removed ? 1 : 0;
    }
    // A link by a session file's name to a dead host's file elsewhere: the
    // link is not followed, so neither goes.
    test_support::TempDir elsewhere;
    const std::string target = (elsewhere.path / "pc-session-target").string();
    std::filesystem::copy_file(dir.path / "pc-session-gone", target);
    ASSERT_EQ(::symlink(target.c_str(), (dir.path / "pc-session-link").c_str()), 0);

    EXPECT_EQ(remove_abandoned_sessions(dir.path.c_str()), expected_removed);
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.path / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "pc-session-link"));
    EXPECT_TRUE(std::filesystem::exists(target));
    // A directory that cannot be read removes nothing and says so.
    EXPECT_EQ(remove_abandoned_sessions((dir.path / "missing").c_str()), 0);
}

TEST_F(SessionFile, AProfileSurvivesItsBytesAndEveryFieldIsChecked) {
    MachineProfile p = profile_for(VideoAdapter::Hercules);
    p.dos_major = 3;
    p.dos_minor = 30;
    p.ems_present = true;
    p.ems_total_pages = 64;
    p.ems_free_pages = 10;
    p.game_port = true;
    p.mouse_present = false;
    const auto bytes = encode_profile(p);
    const std::optional<MachineProfile> back = decode_profile(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(encode_profile(*back), bytes);
    EXPECT_EQ(back->adapter, VideoAdapter::Hercules);
    EXPECT_EQ(back->dos_minor, 30);
    EXPECT_TRUE(back->ems_present);
    EXPECT_FALSE(back->mouse_present);

    auto spoiled = bytes;
    // The layout: adapter, DOS major and minor, conventional and extended
    // memory (words), EMS present, total and free pages, page frame, ...
    spoiled[7] = 2;  // ems_present is a flag
    EXPECT_FALSE(decode_profile(spoiled));
    spoiled = bytes;
    spoiled[10] = 65;  // ems_free_pages above ems_total_pages (64)
    EXPECT_FALSE(decode_profile(spoiled));
    spoiled = bytes;
    spoiled[1] = 1;  // DOS 1.x
    EXPECT_FALSE(decode_profile(spoiled));
}

}  // namespace

// The session file's own area: what a program checks before it joins a
// session (machine_session.cpp). The file holds machine memory (1 MiB) and
// then this area, which names the session's host process and user and holds
// the machine profile that every program of the session reports.
//
// A session is joined only when its file is a regular file of this user,
// mode 0600, of the right size, written by this build, its host alive and an
// ancestor of the joining program (so a PC_SESSION copied to another
// terminal, or left in an environment after its session ended, joins
// nothing), and its profile valid field by field. The profile is kept as
// bytes with a layout of its own, so a tampered byte is refused, never read
// into a bool or an enum. The same checks tell which files a host killed
// outright left behind, for the next session's start to remove.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "pc/machine_profile.h"

namespace pc {

inline constexpr std::size_t kProfileBytes = 22;

struct SessionArea {
    std::array<char, 8> magic{};
    std::uint32_t area_size = 0;  // sizeof(SessionArea) of the build that wrote it
    std::int32_t host_pid = 0;
    std::uint32_t host_uid = 0;
    std::uint64_t host_start_time = 0;  // clock ticks since boot (host_process.h)
    std::array<std::uint8_t, kProfileBytes> profile{};
};

// The area a new session's host writes: this process, this user, the profile.
SessionArea new_session_area(const MachineProfile& profile);

std::array<std::uint8_t, kProfileBytes> encode_profile(const MachineProfile& profile);
// nullopt when any field is outside what a profile can hold.
std::optional<MachineProfile> decode_profile(std::span<const std::uint8_t, kProfileBytes> bytes);

enum class SessionRefusal {
    None,          // the session may be joined
    NotRegular,    // a directory, FIFO, device...
    OtherOwner,    // the file is not this user's
    OpenMode,      // anything but 0600
    WrongSize,
    Unreadable,
    OtherBuild,    // magic or area size
    OtherUser,     // the host named is another user's
    HostGone,      // the host process has ended (or its pid was reused)
    NotOurHost,    // the host lives, but this program is not of its session
    BadProfile,
};
const char* refusal_text(SessionRefusal refusal);

// Checks an open session file without mapping it; on None, `area` holds
// what it says and `profile` the decoded profile.
SessionRefusal check_session_file(int fd, SessionArea& area, MachineProfile& profile);

// How every session file's name begins; mkstemp makes the rest.
inline constexpr const char* kSessionFilePrefix = "pc-session-";

// Removes from `directory` the session files whose host has gone without
// removing its own (killed outright, or a crash): those whose checks above
// pass up to the host and then find it ended (HostGone), this user's,
// 0600, of this build. Anything else is left as it is: a file whose host is
// still making it has no magic yet (the host writes it last), and another
// build's or user's file is not ours to judge. Returns how many went.
int remove_abandoned_sessions(const char* directory);

}  // namespace pc

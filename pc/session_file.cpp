// The session file's area and its checks; see session_file.h.
#include "pc/session_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <type_traits>

#include "pc/host_process.h"
#include "pc/machine_memory.h"

namespace pc {
namespace {

// Builds and vets the record that lets a program join a running session. A host fills the area
// with new_session_area, which packs the profile into bytes; a joining program hands its open file
// to check_session_file, which reads the area back, tests it step by step and unpacks the profile
// last. remove_abandoned_sessions runs the same check over a directory and deletes on a single
// verdict. The packing and unpacking share no field table, so encode_profile and decode_profile
// must keep the same fields, order and widths.
constexpr std::array<char, 8> kMagic = {'P', 'C', 'S', 'E', 'S', 'S', '2', '\0'};
// check_session_file reads file bytes straight over the struct, which is defined only for a
// trivially copyable type.
static_assert(std::is_trivially_copyable_v<SessionArea>);
static_assert(sizeof(SessionArea) <= kSessionAreaSize);

// The profile's bytes, one field after the other, words little-endian.
class ProfileWriter {
public:
    // There is no bounds check: encode_profile must write exactly kProfileBytes, now 12 single
    // bytes and 5 words, 22 in all.
    void byte(std::uint8_t v) { bytes_[at_++] = v; }
    // 640 (0x0280) is stored as 0x80, 0x02 whatever the host's byte order.
    void word(std::uint16_t v) {
        byte(static_cast<std::uint8_t>(v & 0xFF));
        byte(static_cast<std::uint8_t>(v >> 8));
    }
    void flag(bool v) { byte(v ? 1 : 0); }
    std::size_t size() const { return at_; }
    const std::array<std::uint8_t, kProfileBytes>& bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, kProfileBytes> bytes_{};
    std::size_t at_ = 0;
};

// A bad value does not stop the reading. It clears valid_, which nothing sets again, so
// decode_profile can read all fields in a row and ask once at the end.
class ProfileReader {
public:
    explicit ProfileReader(std::span<const std::uint8_t, kProfileBytes> bytes) : bytes_(bytes) {}
    std::uint8_t byte() { return bytes_[at_++]; }
    std::uint16_t word() {
        // The low byte needs a statement of its own: the operands of | have no fixed evaluation
        // order, so two byte() calls in one expression could swap.
        const std::uint8_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
    // A flag is 0 or 1; anything else spoils the profile.
    bool flag() {
        const std::uint8_t v = byte();
        valid_ = valid_ && v <= 1;
        return v == 1;
    }
    // At most `max`, else the profile is spoiled.
    std::uint8_t at_most(std::uint8_t max) {
        const std::uint8_t v = byte();
        valid_ = valid_ && v <= max;
        return v;
    }
    void require(bool condition) { valid_ = valid_ && condition; }
    // Demanding that all bytes were consumed also catches a field that is written but not read
    // back.
    bool valid() const { return valid_ && at_ == kProfileBytes; }

private:
    std::span<const std::uint8_t, kProfileBytes> bytes_;
    std::size_t at_ = 0;
    bool valid_ = true;
};

}  // namespace

// A new field needs a larger kProfileBytes and a matching read at the same place in
// decode_profile.
std::array<std::uint8_t, kProfileBytes> encode_profile(const MachineProfile& p) {
    ProfileWriter w;
    w.byte(static_cast<std::uint8_t>(p.adapter));
    w.byte(p.dos_major);
    w.byte(p.dos_minor);
    w.word(p.conventional_kb);
    w.word(p.extended_kb);
    w.flag(p.ems_present);
    w.word(p.ems_total_pages);
    w.word(p.ems_free_pages);
    w.word(p.ems_page_frame);
    w.byte(static_cast<std::uint8_t>(p.processor));
    w.byte(p.model_byte);
    w.byte(p.printers);
    w.byte(p.printer_status);
    w.byte(p.serial_ports);
    w.byte(p.floppy_drives);
    w.flag(p.game_port);
    w.flag(p.mouse_present);
    return w.bytes();
}

// The limits are what the layer's services can represent: the equipment
// word's bit fields (printers 0-3, serial ports 0-7, floppy drives 0-4),
// 640 KiB of conventional memory, DOS versions 2.00-9.99.
std::optional<MachineProfile> decode_profile(std::span<const std::uint8_t, kProfileBytes> bytes) {
    ProfileReader r(bytes);
    MachineProfile p;
    // The bound is the named enumerator's value, so an adapter with a higher value is refused
    // until this line changes; the processor line below works the same way.
    p.adapter = static_cast<VideoAdapter>(r.at_most(static_cast<std::uint8_t>(VideoAdapter::Hercules)));
    p.dos_major = r.at_most(9);
    r.require(p.dos_major >= 2);
    p.dos_minor = r.at_most(99);
    p.conventional_kb = r.word();
    r.require(p.conventional_kb <= 640);
    p.extended_kb = r.word();
    p.ems_present = r.flag();
    p.ems_total_pages = r.word();
    p.ems_free_pages = r.word();
    r.require(p.ems_free_pages <= p.ems_total_pages);
    p.ems_page_frame = r.word();
    p.processor = static_cast<Processor>(r.at_most(static_cast<std::uint8_t>(Processor::I80486)));
    p.model_byte = r.byte();
    p.printers = r.at_most(3);
    p.printer_status = r.byte();
    p.serial_ports = r.at_most(7);
    p.floppy_drives = r.at_most(4);
    p.game_port = r.flag();
    p.mouse_present = r.flag();
    if (!r.valid()) return std::nullopt;
    return p;
}

SessionArea new_session_area(const MachineProfile& profile) {
    SessionArea area;
    area.magic = kMagic;
    area.area_size = sizeof(SessionArea);
    area.host_pid = static_cast<std::int32_t>(getpid());
    area.host_uid = static_cast<std::uint32_t>(geteuid());
    // Kept beside the pid because a pid can be reused; check_session_file compares both.
    area.host_start_time = process_start_time(getpid()).value_or(0);
    area.profile = encode_profile(profile);
    return area;
}

const char* refusal_text(SessionRefusal refusal) {
    switch (refusal) {
        case SessionRefusal::None: return "none";
        case SessionRefusal::NotRegular: return "not a regular file";
        case SessionRefusal::OtherOwner: return "owned by another user";
        case SessionRefusal::OpenMode: return "readable or writable by others";
        case SessionRefusal::WrongSize: return "of the wrong size";
        case SessionRefusal::Unreadable: return "unreadable";
        case SessionRefusal::OtherBuild: return "not a session file of this build";
        case SessionRefusal::OtherUser: return "another user's session";
        case SessionRefusal::HostGone: return "its session has ended";
        case SessionRefusal::NotOurHost: return "another terminal's session";
        case SessionRefusal::BadProfile: return "its machine profile is damaged";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, compilers
    // can warn when a new refusal has no text.
    return "refused";
}

// The first failing test decides the verdict, so the order matters: HostGone means that owner,
// mode, size, build and user have already passed, and remove_abandoned_sessions deletes on that
// basis. `area` may be filled even on a refusal, but `profile` is assigned only on success.
SessionRefusal check_session_file(int fd, SessionArea& area, MachineProfile& profile) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return SessionRefusal::Unreadable;
    if (!S_ISREG(st.st_mode)) return SessionRefusal::NotRegular;
    if (st.st_uid != geteuid()) return SessionRefusal::OtherOwner;
    // The mask includes the setuid, setgid and sticky bits, so 04600 is refused as well as 0644.
    if ((st.st_mode & 07777) != 0600) return SessionRefusal::OpenMode;
    if (st.st_size != static_cast<off_t>(kMappedSize)) return SessionRefusal::WrongSize;
    // The area follows machine memory in the file. pread leaves the descriptor's offset alone, and
    // a short read counts as unreadable.
    if (pread(fd, &area, sizeof area, kMemorySize) != static_cast<ssize_t>(sizeof area)) return SessionRefusal::Unreadable;
    if (area.magic != kMagic || area.area_size != sizeof(SessionArea)) return SessionRefusal::OtherBuild;
    if (area.host_uid != static_cast<std::uint32_t>(geteuid())) return SessionRefusal::OtherUser;
    const auto host = static_cast<pid_t>(area.host_pid);
    // Zero and negative pids would make kill address process groups, so they are ruled out first.
    // Signal 0 delivers nothing and only tests for the process.
    if (host <= 0 || kill(host, 0) != 0) return SessionRefusal::HostGone;
    const std::optional<std::uint64_t> started = process_start_time(host);
    // If the area names pid 500 started at tick 1000 and pid 500 now reports 9000, the number
    // belongs to a later process and the host has ended.
    if (!started || *started != area.host_start_time) return SessionRefusal::HostGone;
    // Tested after the host is known to be alive, so another terminal's running session gets this
    // verdict and its file survives the cleanup.
    if (!is_self_or_ancestor(host)) return SessionRefusal::NotOurHost;
    const std::optional<MachineProfile> decoded = decode_profile(area.profile);
    if (!decoded) return SessionRefusal::BadProfile;
    profile = *decoded;
    return SessionRefusal::None;
}

// A directory that cannot be opened gives 0, the same as one with nothing to remove.
int remove_abandoned_sessions(const char* directory) {
    DIR* listing = opendir(directory);
    if (listing == nullptr) return 0;
    const std::size_t prefix = std::strlen(kSessionFilePrefix);
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, kSessionFilePrefix, prefix) != 0) continue;
        // Not through a link, and without waiting on a FIFO planted there:
        // either is refused by the checks as it is.
        const int fd = openat(dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        SessionArea area;
        MachineProfile profile;
        // Every other verdict, a damaged profile included, leaves the file in place.
        const bool abandoned = check_session_file(fd, area, profile) == SessionRefusal::HostGone;
        close(fd);
        // The name is resolved against the open directory, and a failed unlink, such as when
        // another program removed the file first, is not counted.
        if (abandoned && unlinkat(dirfd(listing), entry->d_name, 0) == 0) ++removed;
    }
    closedir(listing);
    return removed;
}

}  // namespace pc

// The menu file store; see menu_store.h. The locks, the identity and the
// commit itself are pc/locked_file.cpp's; here is what a menu file's change
// is: which bytes it was made from, which it writes, and which header
// fields two changes may both have made.
#include "menu/data/menu_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// A reader waits this long for a writer in place to finish its ranges; a
// commit by rename never makes a reader wait at all, since readers then do
// not need the lock.
constexpr std::chrono::milliseconds kReaderWait{1000};

template <typename T>
bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The header's fields as a merge sees them: each changes alone, except the
// two counts, which change together with the records they count.
struct HeaderPart {
    std::size_t offset;
    std::size_t size;
};
constexpr std::array<HeaderPart, 12> kHeaderParts{{
    {offsetof(MenuFileHeader, billboard), sizeof MenuFileHeader::billboard},
    {offsetof(MenuFileHeader, log_enabled), 1},
    {offsetof(MenuFileHeader, record_count), 3},  // record_count and menu_count
    {offsetof(MenuFileHeader, master_password), sizeof MenuFileHeader::master_password},
    {offsetof(MenuFileHeader, blank_minutes), 1},
    {offsetof(MenuFileHeader, clock_mode), 1},
    {offsetof(MenuFileHeader, mouse_sensitivity), 1},
    {offsetof(MenuFileHeader, extended_log), 2},
    {offsetof(MenuFileHeader, editor_name), sizeof MenuFileHeader::editor_name},
    {offsetof(MenuFileHeader, reserved), 2},
    {offsetof(MenuFileHeader, time_on_banner), 1},
    {offsetof(MenuFileHeader, frame_style), 1},
}};
constexpr std::size_t kCountsPart = 2;
constexpr std::size_t covered() {
    std::size_t n = 0;
    for (const HeaderPart& p : kHeaderParts) n += p.size;
    return n;
}
static_assert(covered() == sizeof(MenuFileHeader), "every header byte belongs to one part");

StoreOutcome lock_failure(pc::LockResult result, int error) {
    StoreOutcome out;
    switch (result) {
        case pc::LockResult::Locked: break;
        case pc::LockResult::Missing: out.status = StoreStatus::Missing; break;
        case pc::LockResult::Busy: out.status = StoreStatus::Busy; break;
        case pc::LockResult::Failed:
            out.status = StoreStatus::Unopenable;
            out.error = error;
            break;
    }
    return out;
}

// Opens for reading under a shared lock when one can be had soon; a reader
// that cannot have it reads all the same (a hung writer must not stop the
// menu from showing).
pc::LockResult open_for_reading(pc::LockedFile& file, const std::string& host_path) {
    const pc::LockResult result = file.lock(host_path, pc::LockMode::Shared, kReaderWait);
    if (result != pc::LockResult::Busy) return result;
    return file.open_unlocked(host_path);
}

// What a commit of the PC layer's did, as the store says it.
StoreOutcome outcome_of(int result, const pc::CommitOutcome& commit) {
    StoreOutcome out;
    out.in_place = commit.in_place;
    out.identity = commit.identity;
    if (result != 0) {
        out.status = StoreStatus::WriteFailed;
        out.step = commit.failed;
        out.error = commit.error;
    }
    return out;
}

StoreOutcome commit_bytes(pc::LockedFile& file, const std::string& now, const std::string& next,
                          const std::vector<pc::ByteRange>& changed, ReplacementSteps& steps) {
    StoreOutcome out;
    if (next == now) {
        out.identity = file.identity();
        return out;  // what it would write is there already
    }
    pc::CommitOutcome commit;
    const int result = pc::commit_locked_file(file, next, changed, steps, commit);
    return outcome_of(result, commit);
}

void put_at(std::string& bytes, std::size_t offset, const void* data, std::size_t size) {
    // A record beyond the end of the file lands where a seek and a write
    // put it: the bytes between stay 0.
    if (bytes.size() < offset + size) bytes.resize(offset + size, '\0');
    std::memcpy(bytes.data() + offset, data, size);
}

}  // namespace

bool image_header(std::string_view bytes, MenuFileHeader& header) {
    if (bytes.size() < sizeof header) return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    return true;
}

bool image_record(std::string_view bytes, std::int64_t n, MenuRecord& record) {
    if (n < 0) return false;
    const auto offset = static_cast<std::size_t>(menu_record_offset(n));
    if (bytes.size() < offset + sizeof record) return false;
    std::memcpy(&record, bytes.data() + offset, sizeof record);
    return true;
}

StoreOutcome read_menu_file_image(const std::string& host_path, std::string& bytes) {
    bytes.clear();
    pc::LockedFile file;
    const pc::LockResult result = open_for_reading(file, host_path);
    if (result != pc::LockResult::Locked) return lock_failure(result, file.error());
    StoreOutcome out;
    out.identity = file.identity();
    if (!file.read_all(bytes, kMaxMenuFileBytes)) {
        out.status = StoreStatus::Unopenable;
        out.error = errno;
    }
    return out;
}

StoreOutcome read_header_and_record(const std::string& host_path, std::int64_t n, HeaderAndRecord& out) {
    out = HeaderAndRecord{};
    pc::LockedFile file;
    const pc::LockResult result = open_for_reading(file, host_path);
    if (result != pc::LockResult::Locked) return lock_failure(result, file.error());
    StoreOutcome outcome;
    outcome.identity = file.identity();
    const ssize_t header = ::pread(file.descriptor(), &out.header, sizeof out.header, 0);
    out.header_whole = header == static_cast<ssize_t>(sizeof out.header);
    if (header < static_cast<ssize_t>(sizeof out.header))
        std::memset(reinterpret_cast<char*>(&out.header) + std::max<ssize_t>(header, 0), 0,
                    sizeof out.header - static_cast<std::size_t>(std::max<ssize_t>(header, 0)));
    if (n >= 0) {
        MenuRecord record{};
        const ssize_t got = ::pread(file.descriptor(), &record, sizeof record, menu_record_offset(n));
        out.record_whole = got == static_cast<ssize_t>(sizeof record);
        if (out.record_whole) out.record = record;
    }
    if (!out.header_whole || (n >= 0 && !out.record_whole)) outcome.status = StoreStatus::Short;
    return outcome;
}

bool merge_header(const MenuFileHeader& base, const MenuFileHeader& ours, const MenuFileHeader& now,
                  MenuFileHeader& merged) {
    const auto* b = reinterpret_cast<const unsigned char*>(&base);
    const auto* o = reinterpret_cast<const unsigned char*>(&ours);
    const auto* n = reinterpret_cast<const unsigned char*>(&now);
    MenuFileHeader result = now;
    auto* r = reinterpret_cast<unsigned char*>(&result);
    for (std::size_t i = 0; i < kHeaderParts.size(); ++i) {
        const HeaderPart& part = kHeaderParts[i];
        const bool ours_changed = std::memcmp(o + part.offset, b + part.offset, part.size) != 0;
        if (!ours_changed) continue;
        const bool theirs_changed = std::memcmp(n + part.offset, b + part.offset, part.size) != 0;
        if (theirs_changed &&
            (i == kCountsPart || std::memcmp(o + part.offset, n + part.offset, part.size) != 0))
            return false;
        std::memcpy(r + part.offset, o + part.offset, part.size);
    }
    merged = result;
    return true;
}

StoreOutcome commit_menu_file_change(const std::string& host_path, const MenuFileChange& change,
                                     ReplacementSteps& steps, MenuFileHeader* merged_header,
                                     std::chrono::milliseconds wait) {
    pc::LockedFile file;
    const pc::LockResult locked = file.lock(host_path, pc::LockMode::Exclusive, wait);
    if (locked != pc::LockResult::Locked) return lock_failure(locked, file.error());
    std::string now;
    if (!file.read_all(now, kMaxMenuFileBytes)) {
        StoreOutcome out;
        out.status = StoreStatus::Unopenable;
        out.error = errno;
        return out;
    }
    const pc::FileIdentity previous = file.identity();
    StoreOutcome conflict;
    conflict.status = StoreStatus::Conflict;
    conflict.identity = previous;
    conflict.previous = previous;

    MenuFileHeader now_header{};
    const bool have_header = image_header(now, now_header);
    MenuFileHeader header = now_header;
    if (change.header.has_value()) {
        if (!have_header) return conflict;
        if (!merge_header(change.header_base.value_or(now_header), *change.header, now_header, header))
            return conflict;
    }
    for (const RecordChange& record : change.records) {
        MenuRecord in_file{};
        const bool there = image_record(now, record.number, in_file);
        if (there != record.base.has_value() || (there && !same_bytes(in_file, *record.base))) return conflict;
        // A menu that was in use and no longer is (a deletion elsewhere moved
        // the later menus down and left its record spare, byte for byte as
        // it was): a change of it would land where no menu reads it.
        if (record.result.has_value() && change.header_base.has_value() && have_header &&
            record.number < change.header_base->menu_count && record.number >= now_header.menu_count)
            return conflict;
    }

    std::string next = now;
    std::vector<pc::ByteRange> changed;
    for (const RecordChange& record : change.records) {
        if (!record.result.has_value()) continue;
        const auto offset = static_cast<std::size_t>(menu_record_offset(record.number));
        put_at(next, offset, &*record.result, sizeof(MenuRecord));
        changed.push_back({offset, sizeof(MenuRecord)});
    }
    // The header last: written in place, a record that its new count takes
    // in is already there when the count says so.
    if (change.header.has_value()) {
        put_at(next, 0, &header, sizeof header);
        changed.push_back({0, sizeof header});
    }
    StoreOutcome out = commit_bytes(file, now, next, changed, steps);
    out.previous = previous;
    if (out.ok() && merged_header != nullptr) *merged_header = header;
    return out;
}

StoreOutcome replace_menu_file(const std::string& host_path, std::string_view bytes, ReplacementSteps& steps,
                               const ExpectedFile* expected, std::chrono::milliseconds wait) {
    return replace_menu_file_with(
        host_path, [bytes](std::FILE* f, ReplacementSteps& s) { return s.write(f, bytes.data(), bytes.size()); },
        steps, expected, wait);
}

StoreOutcome replace_menu_file_with(const std::string& host_path, const ContentWriter& writer,
                                    ReplacementSteps& steps, const ExpectedFile* expected,
                                    std::chrono::milliseconds wait) {
    StoreOutcome out;
    pc::LockedFile file;
    const pc::LockResult locked = file.lock(host_path, pc::LockMode::Exclusive, wait);
    if (expected != nullptr && (locked == pc::LockResult::Locked || locked == pc::LockResult::Missing)) {
        std::string now;
        const bool exists = locked == pc::LockResult::Locked;
        if (exists && !file.read_all(now, kMaxMenuFileBytes)) {
            out.status = StoreStatus::Unopenable;
            out.error = errno;
            return out;
        }
        if (exists != expected->exists || now != expected->bytes) {
            out.status = StoreStatus::Conflict;
            return out;
        }
    }
    pc::CommitOutcome commit;
    int result = 0;
    if (locked == pc::LockResult::Missing) {
        // A symbolic link that leads nowhere is no place for a new file:
        // whoever made it meant the menus to live elsewhere.
        struct stat link {};
        if (::lstat(host_path.c_str(), &link) == 0) {
            out.status = StoreStatus::Unopenable;
            out.error = ENOENT;
            return out;
        }
        result = pc::create_file_with(host_path, writer, steps, commit);
    } else if (locked == pc::LockResult::Locked) {
        result = pc::commit_locked_file_with(file, writer, steps, commit);
    } else {
        return lock_failure(locked, file.error());
    }
    return outcome_of(result, commit);
}

StoreOutcome create_menu_file_whole(const std::string& host_path, std::string_view bytes, ReplacementSteps& steps) {
    pc::CommitOutcome commit;
    const int result = pc::create_file_whole(host_path, bytes, steps, commit);
    return outcome_of(result, commit);
}

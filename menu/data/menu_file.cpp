// The menu program's DORMEK.DAT through the menu file store; see
// menu_file.h. What a new file holds and the limits for a damaged one are
// menu_file_content.cpp's; locking, reading and committing are
// menu_store.cpp's. The DOS path is resolved at each operation, as DOS
// resolves a name at each open, so a bare name follows the current
// directory as it did.
#include "menu/data/menu_file.h"

#include <cstdio>
#include <cstring>

#include "menu/data/menu_file_content.h"
#include "menu/data/menu_store.h"
#include "menu/data/record_settings.h"
#include "pc/bios_data_area.h"
#include "pc/dos_filesystem.h"
#include "pc/machine_memory.h"
#include "pc/machine.h"

std::string menu_file_path = "DORMEK.DAT";
MenuFileState menu_file_state;
MenuFileHooks menu_file_hooks;

namespace {

// The boxes of what this file finds itself. A write that is not made is
// always said: a change that silently went nowhere would be lost without a
// word.
constexpr char kNotReadText[] = "The menu file could not be read; nothing was written";
constexpr char kChangedText[] = "The menu was changed elsewhere; nothing was saved.";
constexpr char kBusyText[] = "The menu file is in use elsewhere; nothing was saved.";
constexpr char kReadErrorText[] = "Error Reading menu file!";
constexpr char kMenuWriteText[] = "Error Writing menu file!";
constexpr char kHeadWriteText[] = "Error writing in UPDATE_HEAD()";

void error_box(const char* text, bool beep) {
    if (menu_file_hooks.error_box != nullptr) menu_file_hooks.error_box(text, beep);
}

ReplacementSteps& commit_steps() {
    static ReplacementSteps host;
    return menu_file_state.steps != nullptr ? *menu_file_state.steps : host;
}

// The host file the DOS path names now; none for an invalid drive or one
// that is not ready, which no open could reach either.
std::optional<std::string> host_path() {
    const pc::ResolvedPath r = pc::resolve_dos_path(menu_file_path);
    if (r.status != pc::PathStatus::Ok) return std::nullopt;
    return r.host;
}

// Every routine that writes the file asks this first, before it opens
// anything, so no later caller can save the stand-in default menu (or the
// header that came with it) over the records the file still holds.
bool writes_refused() {
    if (!menu_file_state.default_menu_in_memory) return false;
    error_box(kNotReadText, true);
    return true;
}

template <typename T>
bool same_bytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The header as the file holds it becomes this program's: the base of the
// next change, and, made safe, the copy in memory with the settings that
// mirror it.
void adopt_header(const MenuFileHeader& in_file) {
    menu_file_state.header_base = in_file;
    menu_file_state.header_known = true;
    MenuFileHeader header = in_file;
    make_header_safe(header);
    menu_header = header;
}

// The record as the file holds it becomes the current menu. True when the
// colour slots changed with it.
bool adopt_record(const MenuRecord& in_file, std::int16_t n) {
    menu_file_state.record_bases[n] = in_file;
    MenuRecord record = in_file;
    make_record_safe(record, n);
    current_menu = record;
    menu_file_state.default_menu_in_memory = false;
    return load_colour_slots(current_menu);
}

// After a change that was not saved: what the file holds, in place of what
// the action left in memory. The menu that was current when it began, or
// the main menu when that one is gone.
void read_again(std::int16_t n) {
    current_menu.menu_number = n;
    menu_file_state.read_again = true;
    reread_menu_file(nullptr);
}

// The change as the store takes it, from what was collected.
MenuFileChange as_store_change(const PendingChange& pending) {
    MenuFileChange change;
    if (menu_file_state.header_known) change.header_base = menu_file_state.header_base;
    if (pending.header.has_value()) change.header = *pending.header;
    for (const auto& [n, base] : pending.bases) {
        // A record the change neither wrote nor read is none of its business.
        if (pending.records.count(n) == 0 && pending.read.count(n) == 0) continue;
        RecordChange record;
        record.number = n;
        record.base = base;
        if (const auto it = pending.records.find(n); it != pending.records.end()) record.result = it->second;
        change.records.push_back(record);
    }
    return change;
}

// The one commit of a change; the answer UPDATE_MENU, UPDATE_HEAD and
// MenuFileCommit::commit give.
int commit_pending(const PendingChange& pending) {
    const auto host = host_path();
    if (!host) return -1;
    MenuFileHeader merged{};
    const StoreOutcome out = commit_menu_file_change(*host, as_store_change(pending), commit_steps(), &merged,
                                                     menu_file_state.lock_wait);
    switch (out.status) {
        case StoreStatus::Ok:
            // Nobody else wrote since this program last looked: the file is
            // now what this program knows. Otherwise the identity stays,
            // and the idle menu's look reads the others' change.
            if (out.previous == menu_file_state.identity) menu_file_state.identity = out.identity;
            if (pending.header.has_value()) {
                const bool others_too = !same_bytes(merged, *pending.header);
                adopt_header(merged);
                if (others_too) load_header_settings();
            }
            for (const auto& [n, record] : pending.records) menu_file_state.record_bases[n] = record;
            return 0;
        case StoreStatus::Missing:
        case StoreStatus::Unopenable:
        case StoreStatus::Short:
            // Not there, or not to be written (a file made read-only): the
            // caller says so, as it does for a file that will not open.
            return -1;
        case StoreStatus::Busy:
            error_box(kBusyText, true);
            read_again(pending.menu_at_start);
            return kNotSaved;
        case StoreStatus::Conflict:
            error_box(kChangedText, true);
            read_again(pending.menu_at_start);
            return kNotSaved;
        case StoreStatus::WriteFailed:
            error_box(pending.records.empty() ? kHeadWriteText : kMenuWriteText, true);
            read_again(pending.menu_at_start);
            return -1;
    }
    return -1;
}

PendingChange& pending() { return menu_file_state.pending; }
bool collecting() { return menu_file_state.open_commits > 0; }

// The file as the open change first found it, read once.
const std::string* change_snapshot() {
    PendingChange& p = pending();
    if (!p.snapshot_taken) {
        const auto host = host_path();
        if (!host) return nullptr;
        if (!read_menu_file_image(*host, p.snapshot).ok()) return nullptr;
        p.snapshot_taken = true;
    }
    return &p.snapshot;
}

// The base of record n in the open change: what it was when first seen.
bool note_base(std::int16_t n) {
    PendingChange& p = pending();
    if (p.bases.count(n) != 0) return true;
    const std::string* snapshot = change_snapshot();
    if (snapshot == nullptr) return false;
    MenuRecord record{};
    if (image_record(*snapshot, n, record))
        p.bases[n] = record;
    else
        p.bases[n] = std::nullopt;
    return true;
}

void seek_error_box(std::int16_t n) {
    char text[64];
    std::snprintf(text, sizeof text, "Error seeking > %d, position %ld", n, static_cast<long>(menu_offset(n)));
    error_box(text, true);
}

}  // namespace

void reset_menu_file() {
    menu_file_path = "DORMEK.DAT";
    menu_file_state = MenuFileState{};
    menu_file_hooks = MenuFileHooks{};
}

int write_new_menu_file() {
    const auto host = host_path();
    if (!host) return -1;
    std::string bytes(reinterpret_cast<const char*>(&menu_header), sizeof menu_header);
    for (int i = 0; i < menu_header.record_count; ++i)
        bytes.append(reinterpret_cast<const char*>(&current_menu), sizeof current_menu);
    const StoreOutcome out = create_menu_file_whole(*host, bytes, commit_steps());
    if (!out.ok()) return out.step == pc::CommitStep::Create ? -1 : -2;
    menu_file_state.identity = out.identity;
    menu_file_state.header_base = menu_header;
    menu_file_state.header_known = true;
    menu_file_state.record_bases.clear();
    menu_file_state.record_bases[current_menu.menu_number] = current_menu;
    return 0;
}

// A short header (a file of fewer than 87 bytes) is not reported: the bytes
// the file does not have read as 0, and the first menu read reports the
// file instead.
void load_header() {
    const auto host = host_path();
    HeaderAndRecord read;
    StoreOutcome out;
    out.status = StoreStatus::Missing;
    if (host) out = read_header_and_record(*host, -1, read);
    if (out.status == StoreStatus::Missing || out.status == StoreStatus::Unopenable) {
        error_box(kReadErrorText, false);
        pc::exit_program(255);
    }
    adopt_header(read.header);
    menu_file_state.header_known = read.header_whole;
    menu_file_state.identity = out.identity;
}

// The record becomes the current menu only when it was read whole: a
// record that could be read only in part leaves the current menu as it was,
// so nothing of it can ever be written back.
int read_menu(std::int16_t n, bool* repaint) {
    if (n < 0) {
        const auto host = host_path();
        if (host && pc::file_identity(*host).exists) seek_error_box(n);
        return -1;
    }
    bool changed = false;
    if (collecting()) {
        PendingChange& p = pending();
        if (const auto it = p.records.find(n); it != p.records.end()) {
            current_menu = it->second;
            menu_file_state.default_menu_in_memory = false;
            changed = load_colour_slots(current_menu);
        } else {
            if (!note_base(n)) return -1;
            p.read.insert(n);
            const auto& base = p.bases[n];
            if (!base.has_value()) {
                error_box(kReadErrorText, true);
                return -1;
            }
            MenuRecord record = *base;
            make_record_safe(record, n);
            current_menu = record;
            menu_file_state.default_menu_in_memory = false;
            changed = load_colour_slots(current_menu);
        }
    } else {
        const auto host = host_path();
        if (!host) return -1;
        HeaderAndRecord read;
        const StoreOutcome out = read_header_and_record(*host, n, read);
        if (out.status == StoreStatus::Missing || out.status == StoreStatus::Unopenable) return -1;
        if (!read.record_whole) {
            error_box(kReadErrorText, true);
            return -1;
        }
        // Changed since this program last looked: the header, which the
        // others' change may have touched too (a new sub-menu counts one
        // menu more), goes with the record read from that same file.
        if (out.identity != menu_file_state.identity && read.header_whole) {
            const bool header_changed =
                !menu_file_state.header_known || !same_bytes(read.header, menu_file_state.header_base);
            menu_file_state.record_bases.clear();
            adopt_header(read.header);
            if (header_changed) load_header_settings();
        }
        menu_file_state.identity = out.identity;
        changed = adopt_record(read.record, n);
    }
    if (repaint != nullptr) *repaint = changed || current_menu.fill_string[0] != '\0';
    return 0;
}

int UPDATE_MENU(std::int16_t n) {
    if (writes_refused()) return -1;
    if (n < 0) {
        error_box("Error seeking in UPDATE_MENU()", true);
        return -1;
    }
    if (collecting()) {
        if (!note_base(n)) return -1;
        pending().records[n] = current_menu;
        return 0;
    }
    PendingChange one;
    one.menu_at_start = current_menu.menu_number;
    if (const auto it = menu_file_state.record_bases.find(n); it != menu_file_state.record_bases.end()) {
        one.bases[n] = it->second;
    } else {
        // A record this program never read: made from what the file holds
        // now, since there is nothing older to hold it to.
        const auto host = host_path();
        if (!host) return -1;
        std::string bytes;
        const StoreOutcome out = read_menu_file_image(*host, bytes);
        if (!out.ok()) return -1;
        MenuRecord record{};
        if (image_record(bytes, n, record))
            one.bases[n] = record;
        else
            one.bases[n] = std::nullopt;
    }
    one.records[n] = current_menu;
    return commit_pending(one);
}

int UPDATE_HEAD() {
    if (writes_refused()) return -1;
    if (collecting()) {
        pending().header = menu_header;
        return 0;
    }
    PendingChange one;
    one.menu_at_start = current_menu.menu_number;
    one.header = menu_header;
    return commit_pending(one);
}

MenuFileCommit::MenuFileCommit() {
    outermost_ = menu_file_state.open_commits++ == 0;
    if (!outermost_) return;
    PendingChange& p = pending();
    p = PendingChange{};
    p.menu_at_start = current_menu.menu_number;
    // The current menu was made from what the screen showed: that, not the
    // file as the action finds it, is what the change must still match.
    if (const auto it = menu_file_state.record_bases.find(p.menu_at_start);
        it != menu_file_state.record_bases.end())
        p.bases[p.menu_at_start] = it->second;
}

MenuFileCommit::~MenuFileCommit() { drop(); }

void MenuFileCommit::drop() {
    if (done_) return;
    done_ = true;
    if (outermost_) pending() = PendingChange{};
    --menu_file_state.open_commits;
}

int MenuFileCommit::commit() {
    if (done_) return 0;
    if (!outermost_) return 0;  // the outermost scope commits the whole action
    PendingChange p = std::move(pending());
    drop();
    if (!p.header.has_value() && p.records.empty()) return 0;
    if (menu_file_state.default_menu_in_memory) {
        error_box(kNotReadText, true);
        return -1;
    }
    return commit_pending(p);
}

bool menu_file_changed(bool acting) {
    if (!acting) {
        // 18.2 ticks a second: ticks x 10 / 182 counts the seconds.
        const std::uint32_t second = pc::read_dword(pc::bda::kSegment, pc::bda::kTickCount) * 10 / 182;
        if (second == menu_file_state.last_look_second) return false;
        menu_file_state.last_look_second = second;
        if (!menu_file_state.looked_at.empty()) {
            const pc::FileIdentity now = pc::file_identity(menu_file_state.looked_at);
            if (now.exists) return now != menu_file_state.identity;
        }
    }
    const auto host = host_path();
    if (!host) return false;
    const pc::FileIdentity now = pc::file_identity(*host);
    menu_file_state.looked_at = now.exists ? *host : std::string();
    return now != menu_file_state.identity;
}

int reread_menu_file(bool* current_changed) {
    if (current_changed != nullptr) *current_changed = false;
    const auto host = host_path();
    if (!host) return -1;
    std::int16_t n = current_menu.menu_number;
    HeaderAndRecord read;
    StoreOutcome out = read_header_and_record(*host, n, read);
    if (out.status == StoreStatus::Missing || out.status == StoreStatus::Unopenable || !read.header_whole) {
        // Gone or unreadable: the menu goes on as it is, and looks again
        // only when the file changes once more.
        menu_file_state.identity = pc::file_identity(*host);
        return -1;
    }
    MenuFileHeader header = read.header;
    make_header_safe(header);
    if (n >= header.menu_count || !read.record_whole) {
        n = 0;
        out = read_header_and_record(*host, n, read);
        if (!read.header_whole || !read.record_whole) {
            menu_file_state.identity = out.identity;
            return -1;
        }
    }
    const auto base = menu_file_state.record_bases.find(n);
    const bool changed = n != current_menu.menu_number || !menu_file_state.header_known ||
                         !same_bytes(read.header, menu_file_state.header_base) ||
                         base == menu_file_state.record_bases.end() || !same_bytes(read.record, base->second);
    menu_file_state.record_bases.clear();
    adopt_header(read.header);
    load_header_settings();
    adopt_record(read.record, n);
    menu_file_state.identity = out.identity;
    if (current_changed != nullptr) *current_changed = changed;
    return 0;
}

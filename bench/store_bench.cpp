// Store benchmark: what the menu file store (menu/data/menu_store.h) costs
// one terminal.
//   - one commit of a one-record change, a selection added to a menu, through
//     commit_menu_file_change on files of 1, 15 and 255 menus: lock, read,
//     check, the new image written beside, synced, renamed, the directory
//     synced. Once with the host's steps (the real cost, fsync included) and
//     once with steps whose syncs do nothing, so that the difference is what
//     the disk costs;
//   - the idle menu's change check, made once a second: pc::file_identity of
//     the file compared with the last one, alone and with the DOS path
//     resolved first (pc::resolve_dos_path), as the menu program looks.
// Every commit starts from the same file: the original bytes are put back,
// untimed, before each run, and the record the change is made from is read
// then, as the menu program reads it before the user edits. Figures only:
// nothing here passes or fails on them.
//
// Units: commits in microseconds of steady_clock wall time, the median with
// the quartiles and the extremes of --runs runs after a few untimed ones;
// checks in nanoseconds a call, the median (and quartiles) of batches of
// kChecksPerBatch calls.
//
// The files go in a new directory under --dir (default: the temporary
// directory, TMPDIR or /tmp). Where that is a tmpfs, fsync costs nothing and
// the two commit series agree; give --dir on the disk the menu file lives on
// for the disk's share.
//
// Run: make -C build store_bench && build/bin/store_bench [--runs N] [--dir DIR]
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menu/data/menu_file_content.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/menu_store.h"
#include "menu/data/selection.h"
#include "pc/dos_filesystem.h"
#include "pc/host_files.h"
#include "pc/locked_file.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMenuCounts[] = {1, 15, 255};
constexpr int kSelectionsEach = 8;  // a menu in use, with room for the one added
constexpr int kWarmUpRuns = 3;
constexpr int kChecksPerBatch = 1000;
constexpr int kCheckBatches = 101;

struct Settings {
    int runs = 51;
    std::string dir;  // empty: the temporary directory
};

struct Spread {
    double median = 0, low_quartile = 0, high_quartile = 0, min = 0, max = 0;
    std::size_t n = 0;
};

Spread spread_of(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)]; };
    s.median = at(0.5);
    s.low_quartile = at(0.25);
    s.high_quartile = at(0.75);
    s.min = v.front();
    s.max = v.back();
    s.n = v.size();
    return s;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "store_bench: %s\n", what.c_str());
    std::exit(1);
}

// The host's steps with every sync made a no-op: the file's fsync, the
// directory's after the rename (ReplacementSteps::rename does it), and the
// one of a write in place. Everything else is the host's.
class NoSyncSteps : public ReplacementSteps {
public:
    bool sync(std::FILE*) override { return true; }
    bool sync_descriptor(int) override { return true; }
    bool rename(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) == 0;
    }
};

// What the directory's file system is, by statfs's magic number, for
// reading the sync figures.
std::string file_system_of(const std::string& dir) {
    struct statfs st {};
    if (::statfs(dir.c_str(), &st) != 0) return "unknown file system";
    struct Known {
        unsigned long magic;
        const char* name;
    };
    static constexpr Known kKnown[] = {
        {0x01021994, "tmpfs: fsync costs nothing here"},
        {0xEF53, "ext2/3/4"},
        {0x9123683E, "btrfs"},
        {0x58465342, "xfs"},
        {0x794C7630, "overlayfs"},
        {0x6969, "nfs"},
        {0xFF534D42, "cifs"},
        {0x2FC12FC1, "zfs"},
    };
    for (const Known& k : kKnown)
        if (static_cast<unsigned long>(st.f_type) == k.magic) return k.name;
    char other[48];
    std::snprintf(other, sizeof other, "file system 0x%lx", static_cast<unsigned long>(st.f_type));
    return other;
}

// A menu file of `menus` menus: a new file's header and main menu, then
// sub-menus of kSelectionsEach selections each.
std::string menu_file_image(int menus) {
    MenuFileHeader header = default_menu_header();
    header.record_count = static_cast<std::uint8_t>(menus);
    header.menu_count = static_cast<std::int16_t>(menus);
    std::string image(reinterpret_cast<const char*>(&header), sizeof header);
    for (int n = 0; n < menus; ++n) {
        MenuRecord record = default_main_menu(false);
        std::snprintf(record.title, sizeof record.title, " MENU %u ", static_cast<unsigned>(n) & 0xFFu);
        record.menu_number = static_cast<std::int16_t>(n);
        record.selection_count = kSelectionsEach;
        for (int i = 0; i < kSelectionsEach; ++i) {
            Selection s;
            std::snprintf(s.description, sizeof s.description, "Word processor %d.%d", n, i);
            std::snprintf(s.program_path, sizeof s.program_path, "C:\\APPS\\WP%d", i);
            std::snprintf(s.file_name, sizeof s.file_name, "WP%d.EXE", i);
            std::snprintf(s.working_directory, sizeof s.working_directory, "C:\\DOCS");
            s.kind = Direct;
            put_selection(record, i, s);
        }
        image.append(reinterpret_cast<const char*>(&record), sizeof record);
    }
    return image;
}

void put_back(const std::string& path, const std::string& image) {
    ReplacementSteps host;
    if (!replace_menu_file(path, image, host).ok()) fail("could not put the menu file back at " + path);
}

// The change a user makes in the setup menu: one selection appended to
// menu n, made from the record as read.
MenuFileChange selection_added(const std::string& path, std::int16_t n) {
    HeaderAndRecord read;
    if (!read_header_and_record(path, n, read).ok() || !read.record_whole) fail("could not read menu " + std::to_string(n));
    MenuRecord result = read.record;
    Selection s;
    std::snprintf(s.description, sizeof s.description, "Spreadsheet");
    std::snprintf(s.program_path, sizeof s.program_path, "C:\\APPS\\CALC");
    std::snprintf(s.file_name, sizeof s.file_name, "CALC.EXE");
    s.kind = Direct;
    put_selection(result, result.selection_count, s);
    ++result.selection_count;
    MenuFileChange change;
    change.records.push_back(RecordChange{n, read.record, result});
    return change;
}

// Microseconds of each of `runs` commits, after kWarmUpRuns untimed ones.
std::vector<double> commit_times(const std::string& path, const std::string& image, int menus, ReplacementSteps& steps,
                                 int runs) {
    const auto n = static_cast<std::int16_t>(menus / 2);
    std::vector<double> us;
    for (int run = -kWarmUpRuns; run < runs; ++run) {
        put_back(path, image);
        const MenuFileChange change = selection_added(path, n);
        const auto begin = Clock::now();
        const StoreOutcome out = commit_menu_file_change(path, change, steps);
        const auto end = Clock::now();
        if (!out.ok()) fail("a commit failed (status " + std::to_string(static_cast<int>(out.status)) + ")");
        if (run >= 0) us.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    return us;
}

void print_commits(const char* what, const std::vector<std::vector<double>>& by_size) {
    std::printf("%s\n", what);
    for (std::size_t i = 0; i < by_size.size(); ++i) {
        const int menus = kMenuCounts[i];
        const Spread s = spread_of(by_size[i]);
        char size[40];
        std::snprintf(size, sizeof size, "%3d menu%s (%zu bytes)", menus, menus == 1 ? " " : "s",
                      static_cast<std::size_t>(menu_record_offset(menus)));
        std::printf("  %-26s median %9.1f us   quartiles %9.1f .. %9.1f   range %9.1f .. %9.1f   of %zu\n", size,
                    s.median, s.low_quartile, s.high_quartile, s.min, s.max, s.n);
    }
}

// Nanoseconds a call of `look`, one figure per batch.
template <typename Look>
std::vector<double> check_times(Look look) {
    std::vector<double> ns;
    unsigned long same = 0;
    for (int batch = 0; batch < kCheckBatches; ++batch) {
        const auto begin = Clock::now();
        for (int i = 0; i < kChecksPerBatch; ++i) same += look() ? 1 : 0;
        const auto end = Clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(end - begin).count() / kChecksPerBatch);
    }
    // Every look must have found the file unchanged; it also keeps the
    // compiler from dropping the calls.
    if (same != static_cast<unsigned long>(kCheckBatches) * kChecksPerBatch) fail("the file changed during the check");
    return ns;
}

void print_check(const char* what, const std::vector<double>& ns) {
    const Spread s = spread_of(ns);
    std::printf("  %-56s median %7.0f ns   quartiles %7.0f .. %7.0f   (%zu batches of %d)\n", what, s.median,
                s.low_quartile, s.high_quartile, s.n, kChecksPerBatch);
}

Settings parse(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            settings.runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            settings.dir = argv[++i];
        } else {
            const bool help = std::strcmp(argv[i], "--help") == 0;
            std::fprintf(help ? stdout : stderr, "usage: store_bench [--runs N] [--dir DIR]\n");
            std::exit(help ? 0 : 2);
        }
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = parse(argc, argv);
    std::error_code ec;
    const fs::path base = settings.dir.empty() ? fs::temp_directory_path(ec) : fs::path(settings.dir);
    std::string pattern = (base / "store_bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a directory under " + base.string());
    const std::string dir = pattern;
    const std::string path = dir + "/DORMEK.DAT";

    // The DOS view needs a machine; the scripted one draws nothing.
    pc::boot_scripted();

    std::printf("store benchmark: one commit of a one-record change (a selection added) through "
                "commit_menu_file_change, and the idle menu's once-a-second change check\n");
    std::printf("directory: %s (%s)\n", dir.c_str(), file_system_of(dir).c_str());

    std::vector<std::vector<double>> synced, unsynced;
    ReplacementSteps host;
    NoSyncSteps no_sync;
    for (const int menus : kMenuCounts) {
        const std::string image = menu_file_image(menus);
        synced.push_back(commit_times(path, image, menus, host, settings.runs));
        unsynced.push_back(commit_times(path, image, menus, no_sync, settings.runs));
    }
    print_commits("commit with the host's steps (the file and its directory synced: the real cost):", synced);
    print_commits("commit with syncs that do nothing (the difference is what the disk costs):", unsynced);

    std::printf("change check of the idle menu, on the file of 255 menus:\n");
    const pc::FileIdentity last = pc::file_identity(path);
    print_check("pc::file_identity compared with the last one", check_times([&] {
                    return pc::file_identity(path) == last;
                }));
    const std::string dos_path = pc::host_to_dos_path(path);
    print_check("the same after resolving the DOS path, as the menu does", check_times([&] {
                    const pc::ResolvedPath r = pc::resolve_dos_path(dos_path);
                    return r.status == pc::PathStatus::Ok && pc::file_identity(r.host) == last;
                }));
    std::printf(
        "  wake-ups added: none while the clock or the blanker wakes the idle menu each second (the check runs\n"
        "  inside that wake-up); a menu with neither wakes once a second for the check alone\n");

    pc::shutdown();
    fs::remove_all(dir, ec);
    return 0;
}

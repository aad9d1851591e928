// The system status screen on the scripted machine: the whole window for the
// default profile and for one with expanded memory against text fixtures,
// its width and place for paths of every length, each line's value for the
// profiles that change it, the probes themselves, and the keys that close it.
//
// The current path is controlled: drive D: is mapped to a temporary
// directory and D:\MENU made current. The free disk space is the host's (the
// file system the temporary directory is on) and changes while tests run, so
// the fixtures show that value's cells masked with '~' and the value is
// checked on its own against the host's figure. Positions are (row, column);
// colours are the slots before any menu is read: labels 0x31, values 0x3F.
#include "menu/runtime/program_state.h"
#include "menu/status/system_status.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "menu/runtime/startup.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/startup_globals.h"
#include "pc/bios_keys.h"
#include "pc/cp437.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/screen_view.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

namespace {

constexpr std::uint8_t kLabel = 0x31, kValue = 0x3F;
// 65535 clusters of 32 KiB: the most function 36h reports (pc/int21_disk.h).
constexpr std::uint64_t kLargestDisk = 2147450880;

std::string read_fixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string row_text(int row, int column, int count) {
    return pc::cp437_to_utf8(
        pc::screen_row_bytes(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(count)));
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Where the window stands: lines from row T at columns L to L + W - 1.
struct Geometry {
    int top, height, left, width;
};
Geometry geometry(std::size_t path_length, bool ems) {
    const int width = std::max(static_cast<int>(path_length) + 19, 31);
    return {ems ? 5 : 8, ems ? 17 : 13, (80 - width) / 2, width};
}

class StatusScreen : public testing::Test {
protected:
    void SetUp() override { tree_.dir("MENU"); }
    void TearDown() override {
        reset_menu_program();
        if (pc::booted()) pc::shutdown();
    }

    // A fresh machine for the profile with start-up's video type name, D:\MENU
    // (or the directory given) current.
    void boot(const pc::MachineProfile& profile = pc::MachineProfile{}, const std::string& directory = "D:\\MENU") {
        pc::boot_scripted(profile);
        reset_menu_program();
        init_video();
        video_type_name = detect_video_adapter();
        ASSERT_TRUE(pc::dos_select_drive(3));
        ASSERT_EQ(pc::dos_change_directory(directory), 0) << directory;
    }
    // The screen with the window open: the script runs out while it waits.
    void open(const pc::MachineProfile& profile = pc::MachineProfile{}, const std::string& directory = "D:\\MENU") {
        boot(profile, directory);
        EXPECT_THROW(system_status(), pc::ScriptExhausted);
    }
    // Line k's text from column L to the window's inner edge, trailing blanks cut.
    static std::string line(const Geometry& g, int k) { return trimmed(row_text(g.top + k, g.left, g.width)); }

    dos_test::TempTree tree_;
    dos_test::ScopedEnv drive_{"PC_DRIVE_D", tree_.root()};
};

// ---- the whole window ----------------------------------------------------------

// The whole screen as UTF-8 rows, with the disk space value's cells on
// line 0 (from L + 19 to the window's inner edge) masked with '~'. Those
// cells must hold digits and then blanks; the digits go to *digits.
std::string masked_screen(const Geometry& g, std::string* digits) {
    std::string screen;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        std::string bytes = pc::screen_row_bytes(row);
        if (row == g.top) {
            const auto from = static_cast<std::size_t>(g.left + 19);
            const auto count = static_cast<std::size_t>(g.width - 19);
            *digits = trimmed(bytes.substr(from, count));
            bytes.replace(from, count, std::string(count, '~'));
        }
        screen += pc::cp437_to_utf8(bytes) + "\n";
    }
    EXPECT_FALSE(digits->empty());
    EXPECT_EQ(digits->find_first_not_of("0123456789"), std::string::npos) << *digits;
    return screen;
}

void expect_disk_space_is_the_hosts(const std::string& shown, const std::string& host_dir) {
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(host_dir.c_str(), &fs), 0);
    const std::uint64_t host_free = std::uint64_t{fs.f_bavail} * fs.f_frsize;
    const std::uint64_t value = std::stoull(shown);
    // Other programs write to the host's disk while the test runs: far from
    // the limit the figure may have moved a little between the two readings.
    constexpr std::uint64_t kDrift = 64ull << 20;
    if (host_free > kLargestDisk + kDrift)
        EXPECT_EQ(value, kLargestDisk);
    else
        EXPECT_NEAR(static_cast<double>(value), static_cast<double>(host_free), static_cast<double>(kDrift));
}

TEST_F(StatusScreen, DefaultMachineShowsTheShortWindow) {
    open();
    const Geometry g = geometry(7, false);  // "D:\MENU"
    std::string shown;
    EXPECT_EQ(masked_screen(g, &shown), read_fixture("status_default.txt"));
    expect_disk_space_is_the_hosts(shown, tree_.root());
    for (int k = 0; k <= 12; ++k) {
        EXPECT_EQ(pc::screen_attribute(g.top + k, g.left), kLabel) << "line " << k;
        EXPECT_EQ(pc::screen_attribute(g.top + k, g.left + 19), kValue) << "line " << k;
    }
}

TEST_F(StatusScreen, ExpandedMemoryAddsFourLinesAndMovesTheWindowUp) {
    pc::MachineProfile p;
    p.ems_present = true;
    p.ems_total_pages = 64;
    p.ems_free_pages = 40;
    p.ems_page_frame = 0xD000;
    open(p);
    const Geometry g = geometry(7, true);
    std::string shown;
    EXPECT_EQ(masked_screen(g, &shown), read_fixture("status_ems.txt"));
}

// ---- geometry -------------------------------------------------------------------

TEST_F(StatusScreen, WindowWidthFollowsThePathAndStaysCentred) {
    struct Case {
        std::size_t path_length;  // "D:\" and the directories under it
        bool ems;
    };
    // W = length + 19, at least 31: 31 up to 12 characters, 32 for 13, 59
    // for 40, 78 (the most that fits) for 59.
    const Case cases[] = {{3, false}, {12, false}, {12, true}, {13, false}, {40, false}, {40, true}, {59, false}};
    for (const Case& c : cases) {
        // A directory whose DOS path has exactly the length wanted: parts of
        // eight letters and a backslash, the last part what is left.
        std::string dir = "D:\\";
        std::string host;
        std::size_t left = c.path_length - dir.size();
        for (char letter = 'A'; left > 0; ++letter) {
            const std::size_t n = left > 9 ? 8 : left;
            dir += std::string(n, letter);
            host += std::string(n, letter);
            left -= n;
            if (left > 0) {
                dir += '\\';
                host += '/';
                --left;
            }
        }
        ASSERT_EQ(dir.size(), c.path_length) << dir;
        if (!host.empty()) tree_.dir(host);
        pc::MachineProfile p;
        p.ems_present = c.ems;
        open(p, dir);
        const Geometry g = geometry(c.path_length, c.ems);
        const std::string what = dir + (c.ems ? " with EMS" : "");
        EXPECT_EQ(pc::screen_char(g.top - 1, g.left - 1), 0xD6) << what;
        EXPECT_EQ(pc::screen_char(g.top + g.height, g.left + g.width), 0xBD) << what;
        EXPECT_EQ(pc::screen_char(g.top - 1, g.left - 2), ' ') << what << ": the window is wider than it should be";
        EXPECT_EQ(pc::screen_char(g.top - 1, g.left + g.width), 0xB7) << what;
        EXPECT_EQ(line(g, 10), "CURRENT PATH......." + dir) << what;
        const int right_margin = 80 - (g.left + g.width + 1);
        EXPECT_LE(std::abs((g.left - 1) - right_margin), 1) << what << ": not centred";
        reset_video_state();
        pc::shutdown();
    }
}

TEST_F(StatusScreen, PathTooLongForTheScreenKeepsItsDriveAndItsEnd) {
    std::string host = "first-directory/second-directory/third-directory/fourth/MENU";
    tree_.dir(host);
    const std::string full = "D:\\first-directory\\second-directory\\third-directory\\fourth\\MENU";
    ASSERT_GT(full.size(), kMaxStatusPath);
    open(pc::MachineProfile{}, full);
    const std::string shown = "D:\\..." + full.substr(full.size() - 53);
    ASSERT_EQ(shown.size(), kMaxStatusPath);
    const Geometry g = geometry(kMaxStatusPath, false);
    EXPECT_EQ(g.width, 78);
    EXPECT_EQ(pc::screen_char(g.top - 1, 0), 0xD6);
    EXPECT_EQ(pc::screen_char(g.top - 1, 79), 0xB7);
    EXPECT_EQ(line(g, 10), "CURRENT PATH......." + shown);
}

// ---- the lines ------------------------------------------------------------------

TEST_F(StatusScreen, EachLineShowsWhatItsProbeFinds) {
    struct Case {
        const char* what;
        std::function<void(pc::MachineProfile&)> change;
        int k;
        const char* text;  // the line from column L
    };
    using P = pc::MachineProfile&;
    const Case cases[] = {
        {"DOS 3.30", [](P p) { p.dos_major = 3, p.dos_minor = 30; }, 1, "DOS VERSION........3.30"},
        // DOS 4.01 reports itself as 4.00.
        {"DOS 4.01", [](P p) { p.dos_major = 4, p.dos_minor = 0; }, 1, "DOS VERSION........4.0"},
        {"two printers", [](P p) { p.printers = 2; }, 2, "PARALLEL PORTS.....2"},
        {"game port", [](P p) { p.game_port = true; }, 3, "GAMES PORTS........1"},
        {"four serial", [](P p) { p.serial_ports = 4; }, 4, "SERIAL PORTS.......4"},
        {"CGA", [](P p) { p.adapter = pc::VideoAdapter::Cga; }, 5, "VIDEO TYPE.........CGA"},
        {"256k", [](P p) { p.conventional_kb = 256; }, 6, "MEMORY INSTALLED...256k"},
        // The arena from 1800h to 4000h: one block of 27FFh paragraphs, plus 6375.
        {"256k free", [](P p) { p.conventional_kb = 256; }, 7, "MEMORY FREE........265824"},
        {"model FF", [](P p) { p.model_byte = 0xFF; }, 8, "COMPUTER TYPE......IBM PC"},
        {"model FE", [](P p) { p.model_byte = 0xFE; }, 8, "COMPUTER TYPE......IBM XT"},
        {"model FD", [](P p) { p.model_byte = 0xFD; }, 8, "COMPUTER TYPE......IBM JR"},
        {"model FC", [](P p) { p.model_byte = 0xFC; }, 8, "COMPUTER TYPE......IBM AT"},
        {"model FB", [](P p) { p.model_byte = 0xFB; }, 8, "COMPUTER TYPE......IBM PC CLONE"},
        {"printer I/O error", [](P p) { p.printer_status = 0x18; }, 9, "PRINTER IS.........NOT READY"},
        {"printer out of paper", [](P p) { p.printer_status = 0xB0; }, 9, "PRINTER IS.........READY"},
        {"no printer", [](P p) { p.printers = 0; }, 9, ""},
        {"8086", [](P p) { p.processor = pc::Processor::I8086; }, 11, "PROCESSOR TYPE.....8086"},
        {"80186", [](P p) { p.processor = pc::Processor::I80186; }, 11, "PROCESSOR TYPE.....80186"},
        {"80286", [](P p) { p.processor = pc::Processor::I80286; }, 11, "PROCESSOR TYPE.....80286"},
        {"80486", [](P p) { p.processor = pc::Processor::I80486; }, 11, "PROCESSOR TYPE.....80386"},
        {"1 MiB extended", [](P p) { p.extended_kb = 1024; }, 12, "EXTENDED MEMORY....1024k"},
        // No extended memory service, and a size with the top bit set: 0k,
        // and the label's last dot stays behind the short value.
        {"XT extended", [](P p) { p.processor = pc::Processor::I8086; }, 12, "EXTENDED MEMORY....0k."},
        {"32 MiB extended", [](P p) { p.extended_kb = 0x8000; }, 12, "EXTENDED MEMORY....0k."},
    };
    for (const Case& c : cases) {
        pc::MachineProfile p;
        c.change(p);
        open(p);
        EXPECT_EQ(line(geometry(7, false), c.k), c.text) << c.what;
        reset_video_state();
        pc::shutdown();
    }
}

TEST_F(StatusScreen, ExpandedMemoryLines) {
    struct Case {
        std::uint16_t total, free, frame;
        const char* lines[4];
    };
    const Case cases[] = {
        {64, 40, 0xD000, {"FRAME ADDRESS......D000", "EXPANDED (TOTAL)...1024k", "EXPANDED (USED)....384k",
                          "EXPANDED (FREE)....640k"}},
        // All pages free: the used line's value is short, dots stay behind it.
        {8, 8, 0xE000, {"FRAME ADDRESS......E000", "EXPANDED (TOTAL)...128k", "EXPANDED (USED)....0k.",
                        "EXPANDED (FREE)....128k"}},
        {0, 0, 0xC400, {"FRAME ADDRESS......C400", "EXPANDED (TOTAL)...0k.", "EXPANDED (USED)....0k.",
                        "EXPANDED (FREE)....0k."}},
    };
    for (const Case& c : cases) {
        pc::MachineProfile p;
        p.ems_present = true;
        p.ems_total_pages = c.total;
        p.ems_free_pages = c.free;
        p.ems_page_frame = c.frame;
        open(p);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(line(geometry(7, true), 13 + i), c.lines[i]) << c.total << "/" << c.free;
        reset_video_state();
        pc::shutdown();
    }
}

// ---- the probes -----------------------------------------------------------------

TEST_F(StatusScreen, DiskSpaceOfTheCurrentAndOfANamedDrive) {
    boot();
    expect_disk_space_is_the_hosts(std::to_string(disk_free_bytes(0)), tree_.root());
    expect_disk_space_is_the_hosts(std::to_string(disk_free_bytes(4)), tree_.root());  // D: by letter
    // No drive F: answers FFFFh sectors per cluster and leaves the others 0.
    EXPECT_EQ(disk_free_bytes(6), 0u);
}

TEST_F(StatusScreen, MemoryFreeFollowsTheLargestFreeBlock) {
    boot();
    const long before = show_memory_free();
    pc::RegisterBlock in{}, out{};
    in.ah = 0x48;
    in.bh = 0x10;  // 1000h paragraphs
    ASSERT_EQ(pc::call_interrupt(0x21, in, out), 0);
    // The block and its control block's paragraph are gone from the largest.
    EXPECT_EQ(show_memory_free(), before - (0x1000 + 1) * 16);
}

TEST_F(StatusScreen, ExpandedMemoryNeedsAVectorAndAWorkingManager) {
    enum class Vector { AsBooted, SetByHand, ClearedByHand };
    struct Case {
        const char* what;
        bool present;
        Vector vector;
        int expected;
    };
    const Case cases[] = {
        {"no manager", false, Vector::AsBooted, 0},
        {"no manager, vector set", false, Vector::SetByHand, 0},  // nothing answers the status call
        {"manager", true, Vector::AsBooted, 1},
        // A null vector is never called, whatever would answer it.
        {"manager, vector cleared", true, Vector::ClearedByHand, 0},
    };
    for (const Case& c : cases) {
        pc::MachineProfile p;
        p.ems_present = c.present;
        p.ems_total_pages = 32;
        boot(p);
        if (c.vector == Vector::SetByHand) pc::write_word(0, 0x67 * 4 + 2, 0xC800);
        if (c.vector == Vector::ClearedByHand) {
            pc::write_word(0, 0x67 * 4, 0);
            pc::write_word(0, 0x67 * 4 + 2, 0);
        }
        EXPECT_EQ(ems_present(), c.expected) << c.what;
        EXPECT_EQ(ems_total_pages(), c.expected ? 32 : 0) << c.what;
        pc::shutdown();
    }
}

TEST_F(StatusScreen, PrinterStatusOnlyForPortsZeroToTwo) {
    pc::MachineProfile p;
    p.printers = 3;
    p.printer_status = 0x90;
    boot(p);
    for (const int port : {0, 1, 2}) EXPECT_EQ(printer_status(port), 0x90) << port;
    for (const int port : {-1, 3, 256}) EXPECT_EQ(printer_status(port), -1) << port;
}

// ---- closing ----------------------------------------------------------------------

TEST_F(StatusScreen, CharacterKeyOrMouseButtonClosesExtendedKeysDoNot) {
    struct Case {
        const char* what;
        std::function<void(pc::ScriptedBackend&)> steps;
        bool closes;
    };
    const Case cases[] = {
        {"Enter", [](pc::ScriptedBackend& s) { s.key(pc::keys::kEnter); }, true},
        {"a letter", [](pc::ScriptedBackend& s) { s.type("x"); }, true},
        {"Escape", [](pc::ScriptedBackend& s) { s.key(pc::keys::kEsc); }, true},
        {"left button", [](pc::ScriptedBackend& s) { s.mouse_click(0); }, true},
        {"F1 and arrows", [](pc::ScriptedBackend& s) { s.key(pc::keys::kF1).key(pc::keys::kDown).key(pc::keys::kUp); },
         false},
        {"mouse motion", [](pc::ScriptedBackend& s) { s.mouse_move(0, 5); }, false},
    };
    for (const Case& c : cases) {
        boot();
        mouse.mouse_enabled = detect_mouse();
        const std::string before = pc::screen_text();
        c.steps(pc::scripted());
        bool closed = true;
        try {
            system_status();
        } catch (const pc::ScriptExhausted&) {
            closed = false;
        }
        EXPECT_EQ(closed, c.closes) << c.what;
        if (closed) {
            EXPECT_EQ(pc::screen_text(), before) << c.what << ": the window left something behind";
        }
        reset_video_state();
        pc::shutdown();
    }
}

}  // namespace

// The system status screen and its probes; see system_status.h. The window
// is worked out before it opens: width W from the current path (at least 31),
// top row T and height H from whether expanded memory is present, left
// column L centring it; labels start at column L, values at L + 19, one line
// per row from T on. Labels are in text_colour, values in prompt_colour,
// each split into foreground (low four bits) and background (attribute / 16).
#include "menu/status/system_status.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/startup_globals.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/dos_filesystem.h"
#include "pc/processor_probe.h"

namespace {

constexpr int kValueColumn = 19;  // from L
constexpr int kLeastWidth = 31;
// The widest window that fits the screen, frame included (columns 0-79).
constexpr int kMostWidth = 78;
static_assert(kMaxStatusPath + kValueColumn == kMostWidth);

constexpr int kTallTop = 5, kTallHeight = 17;   // with expanded memory
constexpr int kShortTop = 8, kShortHeight = 13;  // without: rows 13-16 left out

// The paragraphs this program occupies on a PC, added to the largest free
// block so that the line tells what a program started instead would have.
constexpr std::uint32_t kOwnParagraphs = 6375;
constexpr std::uint8_t kPrinterIoError = 0x08;
constexpr int kPrinterPorts = 3;
constexpr std::uint8_t kEmsInterrupt = 0x67;
constexpr int kKilobytesPerPage = 16;

struct Split {
    int fg = 0;
    int bg = 0;
};
Split split(int attribute) { return {attribute % 16, attribute / 16}; }

pc::RegisterBlock call(int interrupt, std::uint8_t ah, std::uint8_t al = 0) {
    pc::RegisterBlock in{}, out{};
    in.ah = ah;
    in.al = al;
    pc::call_interrupt(interrupt, in, out);
    return out;
}

std::uint16_t word(std::uint16_t high, std::uint16_t low) {
    return static_cast<std::uint16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

// The vector test the expanded memory probes share: a manager that is not
// loaded leaves interrupt 67h pointing at 0000:0000, where calling it would
// run whatever lies at address 0.
bool ems_vector_set() {
    const pc::RegisterBlock out = call(0x21, 0x35, kEmsInterrupt);
    return out.es != 0 || word(out.bh, out.bl) != 0;
}

struct ModelName {
    int model;
    const char* name;
};
constexpr std::array<ModelName, 5> kModelNames{{
    {0, "IBM PC"},
    {1, "IBM XT"},
    {2, "IBM JR"},
    {3, "IBM AT"},
    {-1, "IBM PC CLONE"},
}};
static_assert(kModelNames.size() == 5);

const char* model_name(int model) {
    for (const ModelName& m : kModelNames)
        if (m.model == model) return m.name;
    return kModelNames.back().name;
}

}  // namespace

std::uint32_t disk_free_bytes(int drive) {
    pc::RegisterBlock in{}, out{};
    in.ah = 0x36;
    in.dl = static_cast<std::uint16_t>(drive & 0xFF);
    pc::call_interrupt(0x21, in, out);
    const std::uint32_t sectors_per_cluster = word(out.ah, out.al);
    const std::uint32_t bytes_per_sector = word(out.ch, out.cl);
    const std::uint32_t free_clusters = word(out.bh, out.bl);
    return sectors_per_cluster * bytes_per_sector * free_clusters;
}

// The C library reads the version once when the program starts; DOS cannot
// change it while the program runs, so asking again gives that same answer.
DosVersion dos_version() {
    const pc::RegisterBlock out = call(0x21, 0x30);
    return {out.al, out.ah};
}

long show_memory_free() {
    pc::RegisterBlock in{}, out{};
    in.ah = 0x48;
    in.bh = 0xFF;
    in.bl = 0xFF;
    // The request cannot succeed (the arena never holds FFFFh paragraphs),
    // and its failure leaves the largest free block in BX.
    pc::call_interrupt(0x21, in, out);
    const std::uint32_t largest = word(out.bh, out.bl);
    return static_cast<long>((largest + kOwnParagraphs) * 16);
}

int machine_model() {
    std::uint8_t model = 0;
    pc::far_copy(1, pc::FarPointer::machine(pc::kRomSegment, pc::kModelByteOffset), pc::FarPointer::near(&model));
    switch (model) {
        case 0xFF: return 0;  // PC
        case 0xFE: return 1;  // XT
        case 0xFD: return 2;  // PCjr
        case 0xFC: return 3;  // AT and every AT-class machine
        default: return -1;
    }
}

int printer_status(int port) {
    if (port < 0 || port >= kPrinterPorts) return -1;
    pc::RegisterBlock in{}, out{};
    in.ah = 0x02;
    in.dl = static_cast<std::uint16_t>(port);
    pc::call_interrupt(0x17, in, out);
    return out.ah;
}

int cpu_type() {
    // Bits 12-15 of the flags cannot be cleared before the 80286.
    if ((pc::load_flags(0x0000) & 0x8000) != 0) {
        // The 80186 uses only the low five bits of a shift count, so a shift
        // by 33 is one by 1; the 8086 shifts all 33 times.
        return pc::shift_left(0xFFFF, 0x21) != 0 ? 186 : 86;
    }
    // IOPL and NT cannot be set in real mode on the 80286.
    return (pc::load_flags(0x7000) & 0x7000) == 0 ? 286 : 386;
}

int extended_memory_kb() {
    const pc::RegisterBlock out = call(0x15, 0x88);
    const auto kb = static_cast<std::int16_t>(word(out.ah, out.al));
    return kb < 0 ? 0 : kb;
}

int ems_present() {
    if (!ems_vector_set()) return 0;
    return call(kEmsInterrupt, 0x40).ah == 0 ? 1 : 0;
}

int ems_total_pages() {
    if (!ems_vector_set()) return 0;
    const pc::RegisterBlock out = call(kEmsInterrupt, 0x42);
    return out.ah == 0 ? word(out.dh, out.dl) : 0;
}

int ems_free_pages() {
    const pc::RegisterBlock out = call(kEmsInterrupt, 0x42);
    return word(out.bh, out.bl);
}

int ems_page_frame() {
    const pc::RegisterBlock out = call(kEmsInterrupt, 0x41);
    return word(out.bh, out.bl);
}

// DOS's paths have at most 63 characters after "C:\", which a window of
// 82 columns would be needed for; a host directory can be much longer. The
// window is kept to the screen's width, and a path that would not fit shows
// its drive and root, "...", and as much of its end as fits: the end names
// the directory the user is in.
std::string status_path() {
    const std::string path = pc::dos_getcwd();
    if (path.size() <= kMaxStatusPath) return path;
    const std::string head = path.substr(0, 3) + "...";
    return head + path.substr(path.size() - (kMaxStatusPath - head.size()));
}

void system_status() {
    const Split label = split(colours.text_colour);
    const Split value = split(colours.prompt_colour);
    const std::string path = status_path();
    const int width = std::max(static_cast<int>(path.size()) + kValueColumn, kLeastWidth);
    const bool ems = ems_present() == 1;
    const int top = ems ? kTallTop : kShortTop;
    const int height = ems ? kTallHeight : kShortHeight;
    const int left = (kScreenColumns - width) / 2;

    char title[] = " System Status ";  // open_window may cut a title in place
    const int handle = open_window(top - 1, left - 1, top + height, left + width, title, colours.title_colour,
                                   colours.frame_colour, colours.shadow_flag);

    // The label from column L, then the value over it from L + 19: the dots
    // of a 22-character label that a short value does not reach stay.
    int k = 0;
    auto line = [&](const char* text) {
        move_cursor(top + k, left);
        put_string(text, label.fg, label.bg);
        move_cursor(top + k, left + kValueColumn);
        ++k;
    };

    line("DISK SPACE.........");
    print_fmt(0, value.fg, value.bg, "%lu", static_cast<unsigned long>(disk_free_bytes(0)));
    const DosVersion version = dos_version();
    line("DOS VERSION........");
    print_fmt(0, value.fg, value.bg, "%d.%d", version.major, version.minor);
    const Equipment equipment = read_equipment();
    line("PARALLEL PORTS.....");
    print_fmt(0, value.fg, value.bg, "%d", equipment.printers);
    line("GAMES PORTS........");
    print_fmt(0, value.fg, value.bg, "%d", equipment.game_port);
    line("SERIAL PORTS.......");
    print_fmt(0, value.fg, value.bg, "%d", equipment.serial_ports);
    line("VIDEO TYPE.........");
    print_fmt(0, value.fg, value.bg, "%s", video_type_name != nullptr ? video_type_name : "");
    line("MEMORY INSTALLED...");
    print_fmt(0, value.fg, value.bg, "%dk", equipment.memory_kb);
    line("MEMORY FREE........");
    print_fmt(0, value.fg, value.bg, "%ld", show_memory_free());
    line("COMPUTER TYPE......");
    print_fmt(0, value.fg, value.bg, "%s", model_name(machine_model()));
    if (equipment.printers != 0) {
        line("PRINTER IS.........");
        const bool io_error = (printer_status(0) & kPrinterIoError) != 0;
        print_fmt(0, value.fg, value.bg, "%s", io_error ? "NOT READY" : "READY");
    } else {
        ++k;  // no printer: the row stays empty
    }
    line("CURRENT PATH..........");
    print_fmt(0, value.fg, value.bg, "%s", path.c_str());
    line("PROCESSOR TYPE........");
    print_fmt(0, value.fg, value.bg, "80%d", cpu_type());
    line("EXTENDED MEMORY.......");
    print_fmt(0, value.fg, value.bg, "%dk", extended_memory_kb());
    if (ems) {
        const int total = ems_total_pages();
        const int free = ems_free_pages();
        line("FRAME ADDRESS.........");
        print_fmt(0, value.fg, value.bg, "%X", static_cast<unsigned>(ems_page_frame()));
        line("EXPANDED (TOTAL)......");
        print_fmt(0, value.fg, value.bg, "%dk", total * kKilobytesPerPage);
        line("EXPANDED (USED).......");
        print_fmt(0, value.fg, value.bg, "%dk", (total - free) * kKilobytesPerPage);
        line("EXPANDED (FREE).......");
        print_fmt(0, value.fg, value.bg, "%dk", free * kKilobytesPerPage);
    }

    // A character key or a mouse button; extended keys are read and ignored.
    std::uint16_t code = 0;
    while (get_answer_key(code) != 0) idle_until_input();
    close_window(top - 1, left - 1, top + height, left + width, handle);
}

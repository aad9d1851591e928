// Creating DORMEK.DAT and moving its header and records; see menu_file.h.
// Open modes: "rb" to read, "r+b" to rewrite in place without truncating,
// "w+b" to create. The file holds the passwords in the clear (the layout
// has no other place for them), so a file created here is readable and
// writable by its owner only; an existing file keeps its permissions.
#include "menu/data/menu_file.h"

#include <array>
#include <cstddef>
#include <cstdio>

#include "menu/data/dos_file.h"
#include "menu/data/text_fields.h"
#include "menu/runtime/working_settings.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"

std::string menu_file_path = "DORMEK.DAT";
MenuFileState menu_file_state;

namespace {

constexpr char kDefaultBillboard[] = "* DORMEK MENU SYSTEM  -  PRESS INSERT FOR SETUP *";
constexpr char kDefaultEditor[] = "EDLIN";
constexpr char kMainMenuTitle[] = " MAIN MENU ";
constexpr char kInformationEntry[] = "* SYSTEM INFORMATION *";
static_assert(sizeof kDefaultBillboard <= sizeof MenuFileHeader::billboard);
static_assert(sizeof kMainMenuTitle <= sizeof MenuRecord::title);
static_assert(sizeof kInformationEntry <= sizeof MenuRecord::description[0]);

// Record bytes 22 to 31 of a new main menu, by display, in record order.
enum DisplayKind { kColourDisplay, kMonochromeDisplay, kDisplayKinds };
constexpr std::array<ColourSlots, kDisplayKinds> kDefaultColours{{
    {0xC5, 0xC5, 0x1E, 0x17, 0x71, 0x14, 0x71, 0x1F, 0x19, 0},  // colour display
    {0xC5, 0xC5, 0x0A, 0x02, 0x78, 0x02, 0x70, 0x0A, 0x02, 0},  // video mode 7 or 2
}};

// The video modes that get the monochrome colours: 7 (monochrome adapter)
// and 2 (80-column black and white on a colour adapter).
constexpr std::array<int, 2> kMonochromeModes{7, 2};

void show_error(const char* text) {
    char title[] = " Error ";
    message_box(title, text);
}

void beep_error(const char* text) {
    error_beep();
    show_error(text);
}

// A stream's write error often shows only when its buffer goes out, so the
// writes here count as done only once the buffer is flushed.
bool written(std::FILE* f, const void* data, std::size_t size) {
    return std::fwrite(data, size, 1, f) == 1 && std::fflush(f) == 0;
}

// Every routine that writes the file asks this first, before it opens
// anything, so no later caller can save the stand-in default menu (or the
// header that came with it) over the records the file still holds. The
// refusal is said, unlike a file that will not open: the user is looking at
// a menu that seems to work, and a change that silently went nowhere would
// be lost without a word.
bool writes_refused() {
    if (!menu_file_state.default_menu_in_memory) return false;
    beep_error("The menu file could not be read; nothing was written");
    return true;
}

}  // namespace

void reset_menu_file() {
    menu_file_path = "DORMEK.DAT";
    menu_file_state = MenuFileState{};
}

MenuFileHeader default_menu_header() {
    MenuFileHeader h{};
    set_field(h.billboard, kDefaultBillboard);
    h.log_enabled = 0;
    h.record_count = 1;
    h.menu_count = 1;
    h.blank_minutes = 5;
    h.clock_mode = 0;
    h.mouse_sensitivity = 0;
    h.extended_log = 0;
    set_field(h.editor_name, kDefaultEditor);
    h.time_on_banner = 0;
    h.frame_style = 0;
    return h;
}

MenuRecord default_main_menu(bool monochrome) {
    MenuRecord r{};
    set_field(r.title, kMainMenuTitle);
    r.deleted_mark = 0;
    r.menu_number = 0;
    r.selection_count = 1;
    set_record_colours(r, kDefaultColours[monochrome ? kMonochromeDisplay : kColourDisplay]);
    set_field(r.description[0], kInformationEntry);
    r.prompt_command_line[0] = 0xFF;
    r.pause_on_return[0] = 0;
    r.kind[0] = Information;
    return r;
}

void build_default_menu_file() {
    const int mode = get_video_mode();
    bool monochrome = false;
    for (const int m : kMonochromeModes) monochrome = monochrome || mode == m;
    menu_header = default_menu_header();
    current_menu = default_main_menu(monochrome);
}

void create_menu_file() {
    // The fallback is only ever taken over a file that exists, and "w+b"
    // would empty it: start-up goes on with what it holds in memory.
    if (writes_refused()) return;
    char title[] = " No Menu File ";
    if (ask_yes_no(title, "Can not locate DORMEK's files, create them? ") != 'Y') {
        clear_screen(7);
        move_cursor(0, 0);
        show_error("Error creating \"DORMEK.DAT\"!");
        pc::exit_program(255);
    }
    DosFile f(menu_file_path, "w+b", pc::FileAccess::OwnerOnly);
    // Not even created: start-up goes on with the defaults in memory, and
    // every later read or write of the file fails on its own.
    if (!f) return;
    if (!written(f.get(), &menu_header, sizeof menu_header)) {
        show_error("Error writing file, aborting. . .");
        f.close();
        pc::exit_program(255);
    }
    const Window window(8, 25, 10, 57, " Creating ");
    put_label(9, 27, "Creating DORMEK.DAT menu file");
    // The record writes' results are not looked at: a short file shows
    // itself at the next read, and the first change rewrites the record.
    for (int i = 0; i < menu_header.record_count; ++i) std::fwrite(&current_menu, sizeof current_menu, 1, f.get());
    f.close();
}

// menu_count is made to lie in 1 to 255: menu 0 always exists, and menu
// numbers stay below 255 for the launcher's exit-status protocol.
// record_count is the file's own business and stays as read.
void make_header_safe(MenuFileHeader& header) {
    terminate_field(header.billboard);
    terminate_field(header.master_password);
    terminate_field(header.editor_name);
    if (header.menu_count < 1) header.menu_count = 1;
    if (header.menu_count > 255) header.menu_count = 255;
}

// A record read from a damaged file shows what its bytes say, within the
// layout's limits: selection_count is brought into 0 to 15, every text field
// ends at its last byte at the latest, and menu_number is the record's index
// (the current menu is always written back to its own number, so a wrong one
// would overwrite another menu). Kinds outside the table stay: the menu loop
// reports them.
void make_record_safe(MenuRecord& record, std::int16_t n) {
    terminate_field(record.title);
    for (int i = 0; i < kMaxSelections; ++i) {
        terminate_field(record.description[i]);
        terminate_field(record.file_name[i]);
        terminate_field(record.program_path[i]);
        terminate_field(record.working_directory[i]);
        terminate_field(record.command_line[i]);
        terminate_field(record.password[i]);
    }
    terminate_field(record.fill_string);
    if (record.selection_count < 0) record.selection_count = 0;
    if (record.selection_count > kMaxSelections) record.selection_count = kMaxSelections;
    record.menu_number = n;
}

// A short header (a file of fewer than 87 bytes) is not reported: the bytes
// the file does not have read as 0, and the first menu read reports the
// file instead.
void load_header() {
    DosFile f(menu_file_path, "rb");
    if (!f) {
        show_error("Error Reading menu file!");
        pc::exit_program(255);
    }
    MenuFileHeader header{};
    [[maybe_unused]] const std::size_t got = std::fread(&header, 1, sizeof header, f.get());
    f.close();
    make_header_safe(header);
    menu_header = header;
}

// The record is read into a copy and becomes the current menu only when it
// was read whole: a record that could be read only in part leaves the
// current menu as it was, so nothing of it can ever be written back.
int read_menu(std::int16_t n, bool* repaint) {
    DosFile f(menu_file_path, "rb");
    if (!f) return -1;
    const std::int32_t offset = menu_offset(n);
    if (std::fseek(f.get(), offset, SEEK_SET) != 0) {
        f.close();
        char text[64];
        std::snprintf(text, sizeof text, "Error seeking > %d, position %ld", n, static_cast<long>(offset));
        beep_error(text);
        return -1;
    }
    MenuRecord record{};
    const std::size_t got = std::fread(&record, sizeof record, 1, f.get());
    f.close();
    if (got != 1) {
        beep_error("Error Reading menu file!");
        return -1;
    }
    make_record_safe(record, n);
    current_menu = record;
    menu_file_state.default_menu_in_memory = false;
    const bool changed = load_colour_slots(current_menu);
    if (repaint != nullptr) *repaint = changed || current_menu.fill_string[0] != '\0';
    return 0;
}

int UPDATE_MENU(std::int16_t n) {
    if (writes_refused()) return -1;
    DosFile f(menu_file_path, "r+b");
    if (!f) return -1;
    if (std::fseek(f.get(), menu_offset(n), SEEK_SET) != 0) {
        f.close();
        beep_error("Error seeking in UPDATE_MENU()");
        return -1;
    }
    if (!written(f.get(), &current_menu, sizeof current_menu)) {
        f.close();
        beep_error("Error Writing menu file!");
        return -1;
    }
    return 0;
}

int UPDATE_HEAD() {
    if (writes_refused()) return -1;
    DosFile f(menu_file_path, "r+b");
    if (!f) return -1;
    if (std::fseek(f.get(), 0, SEEK_SET) != 0) {
        beep_error("Error seeking in UPDATE_HEAD()");
        return -1;
    }
    if (!written(f.get(), &menu_header, sizeof menu_header)) {
        beep_error("Error writing in UPDATE_HEAD()");
        return -1;
    }
    return 0;
}

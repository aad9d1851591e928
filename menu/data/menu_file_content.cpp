// The contents of a new DORMEK.DAT and the limits for what a damaged one
// may hold; see menu_file_content.h.
#include "menu/data/menu_file_content.h"

#include <array>

#include "menu/data/record_settings.h"
#include "menu/data/text_fields.h"
#include "menu/state/working_settings.h"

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

}  // namespace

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

void build_default_menu_file(int video_mode) {
    bool monochrome = false;
    for (const int m : kMonochromeModes) monochrome = monochrome || video_mode == m;
    menu_header = default_menu_header();
    current_menu = default_main_menu(monochrome);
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

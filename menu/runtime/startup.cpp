// The menu program's start-up steps and its main; see startup.h. The order
// of the steps matters: the adapter is known before the screen is set up,
// the screen before any message can be shown, the file names before the
// menu file is looked for, and the block address before anything is logged.
#include "menu/runtime/startup.h"

#include "menu/runtime/program_state.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_content.h"
#include "menu/data/record_settings.h"
#include "menu/runtime/menu_loop.h"
#include "menu/screen/form.h"
#include "menu/screen/help_screens.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/state/activity_log.h"
#include "menu/state/handoff.h"
#include "menu/state/startup_globals.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/dos_environment.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"

namespace {

// The help topic of a first start, " Something Maybe Wrong ".
constexpr int kFirstStartHelpTopic = 12;

// How often the monochrome status port is read for the Hercules retrace bit.
constexpr int kHerculesProbeReads = 4097;
constexpr std::uint16_t kMonochromeStatusPort = 0x3BA;

std::string found_or_bare(const std::string& name) {
    const std::string found = pc::dos_search(name);
    return found.empty() ? name : found;
}

int dos_version(int& minor) {
    pc::RegisterBlock in{}, out{};
    in.ah = 0x30;
    pc::call_interrupt(0x21, in, out);
    minor = out.ah;
    return out.al;
}

// Where the menu program goes back to DOS: the screen as DOS expects it,
// then the end. Status 255 ends the launcher too.
[[noreturn]] void leave_to_dos() {
    cursor_on();
    clear_screen(7);
    move_cursor(0, 0);
    set_border_colour(0);
    pc::exit_program(255);
}

// A start menu whose record cannot be read (read_menu reports it) gives way
// to the main menu, as a number out of range would.
void read_first_menu(const char* argument) {
    const std::int16_t n = start_menu_number(argument, menu_header.menu_count);
    if (read_menu(n) == 0) return;
    if (n != 0 && read_menu(0) == 0) return;
    // Not even the main menu can be read (a file cut short, say): read_menu
    // has said so, and the menu program goes on with the default main menu
    // in memory, as after a file that could not be created. The file still
    // holds the user's menus, so every write is refused from here on (see
    // MenuFileState) until a menu is read from it whole.
    const MenuFileHeader header = menu_header;
    build_default_menu_file(get_video_mode());
    menu_header = header;
    menu_file_state.default_menu_in_memory = true;
}

}  // namespace

void create_menu_file() {
    // The fallback is only ever taken over a file that exists, which a new
    // one would replace: start-up goes on with what it holds in memory.
    if (menu_file_state.default_menu_in_memory) {
        error_beep();
        message_box(" Error ", "The menu file could not be read; nothing was written");
        return;
    }
    char title[] = " No Menu File ";
    if (ask_yes_no(title, "Can not locate DORMEK's files, create them? ") != 'Y') {
        clear_screen(7);
        move_cursor(0, 0);
        message_box(" Error ", "Error creating \"DORMEK.DAT\"!");
        pc::exit_program(255);
    }
    int written = 0;
    {
        const Window window(8, 25, 10, 57, " Creating ");
        put_label(9, 27, "Creating DORMEK.DAT menu file");
        written = write_new_menu_file();
    }
    // Not even created (a directory that takes no file): start-up goes on
    // with the defaults in memory, and every later write fails on its own.
    // Written in part it is not: the file goes in whole or not at all.
    if (written == -2) {
        message_box(" Error ", "Error writing file, aborting. . .");
        pc::exit_program(255);
    }
}

void reset_startup() {
    reset_startup_globals();
    reset_menu_file();
    reset_activity_log();
    reset_handoff();
    reset_working_settings();
}

const char* detect_video_adapter() {
    snow_avoidance = false;
    // A VGA BIOS answers its functionality/state query with AL = 1Bh; the
    // 64-byte state it fills goes into the transfer buffer and is not used.
    const pc::FarAddress buffer = pc::transfer_buffer();
    pc::RegisterBlock in{}, out{};
    in.ah = 0x1B;
    in.es = buffer.segment;
    in.di = buffer.offset;
    pc::call_interrupt(0x10, in, out);
    if (out.al == 0x1B) return "VGA";

    in = {};
    pc::call_interrupt(0x11, in, out);
    const int initial_mode = (out.al >> 4) & 3;  // equipment bits 4-5
    const int mode = pc::read_byte(pc::bda::kSegment, pc::bda::kVideoMode);
    if (pc::read_byte(pc::bda::kSegment, pc::bda::kEgaInfo) != 0) return "EGA";
    switch (initial_mode) {
        case 3:  // 80 x 25 monochrome: a Hercules card's status port shows a retrace bit 7
            for (int i = 0; i < kHerculesProbeReads; ++i)
                if (pc::port_in(kMonochromeStatusPort) & 0x80) return "HERC";
            return "MONO";
        case 2:  // 80 x 25 colour
        case 0:  // an adapter with a BIOS of its own, which without EGA information counts as colour
            if (mode == 2) return "COMPAQ";
            snow_avoidance = true;
            return "CGA";
        case 1:  // 40 x 25 colour
        default: return "OTHER";
    }
}

// Missing, empty, "-1" and every other negative number, a number at or above
// menu_count, and a number too large for 16 bits all give menu 0 without a
// word; text without leading digits reads as 0, as the standard conversion
// reads it.
std::int16_t start_menu_number(const char* argument, std::int16_t menu_count) {
    if (argument == nullptr || argument[0] == '\0') return 0;
    errno = 0;
    const long value = std::strtol(argument, nullptr, 10);
    if (errno == ERANGE || value < 0 || value >= menu_count) return 0;
    return static_cast<std::int16_t>(value);
}

void start_up(int argc, char** argv) {
    const char* first = argc > 1 ? argv[1] : nullptr;
    const char* second = argc > 2 ? argv[2] : nullptr;
    const char* third = argc > 3 ? argv[3] : nullptr;

    install_field_key_hooks();
    video_type_name = detect_video_adapter();
    init_video();
    if (snow_avoidance) screen_state.snow_free = 0;

    delete[] screen_save_buffer;
    screen_save_buffer = new (std::nothrow) std::uint8_t[kScreenSaveBytes]();
    if (screen_save_buffer == nullptr) {
        char title[] = " Error ";
        message_box(title, " Out of memory error ");
        pc::exit_program(255);
    }

    int minor = 0;
    const int major = dos_version(minor);
    new_dos = is_new_dos(major, minor);

    mouse.mouse_enabled = detect_mouse();

    const DkvbatNames names = names_from_dkvbat(pc::dos_getenv("DKVBAT"));
    bare_batch_name = names.bare_batch_name;
    menu_file_path = found_or_bare(names.data_file_name);
    batch_file_path.clear();  // found when a Batch selection first needs it

    set_handoff_address(second);

    flush_keys();

    if (!pc::dos_file_exists(menu_file_path)) {
        // First start: the first argument is ignored and menu 0 is current.
        show_help(kFirstStartHelpTopic);
        build_default_menu_file(get_video_mode());
        create_menu_file();
    } else {
        load_header();
        read_first_menu(first);
    }

    choose_log_file_path(names.log_file_name, menu_header.log_enabled != 0 || menu_header.extended_log != 0,
                         menu_file_path);

    load_working_settings();

    if (settings.log_enabled != 0 && third != nullptr) write_log("<- %s", third);
}

void dormek_main(int argc, char** argv) {
    start_up(argc, argv);
    EXECMENU();
    if (extended_logging()) write_log("Exited Menu To DOS");
    leave_to_dos();
}

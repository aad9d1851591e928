// The selection loop; see menu_loop.h. EXECMENU shows the current menu's
// list and dispatches the chosen selection: a run (SAFERUN,
// menu/launch/run_selection.h), sub-menu links, information selections (the
// status screen, menu/status/), the setup menu (menu/setup/setup_menu.h) and
// the quit question.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen; colours are
// packed attribute bytes from the colour slots
// (menu/state/working_settings.h). The current menu and the header are the
// in-memory copies of menu/data/menu_file_format.h; the screen and the list
// are menu/view/menu_screen.h's, lines logged with write_log
// (menu/state/activity_log.h).
#include "menu/runtime/menu_loop.h"

#include <array>
#include <cstdlib>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/text_fields.h"
#include "menu/launch/run_selection.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/password_prompt.h"
#include "menu/screen/video.h"
#include "menu/setup/setup_menu.h"
#include "menu/state/activity_log.h"
#include "menu/state/startup_globals.h"
#include "menu/state/working_settings.h"
#include "menu/status/system_status.h"
#include "menu/view/menu_screen.h"
#include "pc/services.h"

namespace {


// The pause after a selection whose kind asks for a repaint, then the repaint.
void repaint_after(int index) {
    if (current_menu.pause_on_return[index] != 0) wait_key_box(true);
    draw_menu_screen();
}

// The selection's own password as at most 8 characters; empty when it has none.
std::array<char, kPasswordLength + 1> selection_password(int index) {
    return field_copy(current_menu.password[index]);
}

bool valid_index(int index) { return index >= 0 && index < selections_in(current_menu.selection_count); }

void leave_or_stay(bool& leave) {
    if (ask_yes_no(" Quit ", "Return to DOS (Y/N)? ") != 'Y') return;
    const auto master = field_copy(menu_header.master_password);
    if (master[0] == '\0' || password_prompt(master.data()) == 0) {
        leave = true;
        return;
    }
    if (extended_logging()) write_log("SECURITY Password Failed: Exit To DOS");
}

}  // namespace

int follow_link(int index) {
    if (index == -1) {
        cursor_off();
        open_menu(0);
        if (extended_logging()) write_log("Returned to TOP menu");
        return -1;
    }
    if (!valid_index(index)) return 0;

    const auto description = field_copy(current_menu.description[index]);
    if (extended_logging()) write_log("Entered Menu: %s", description.data());
    cursor_off();
    const auto password = selection_password(index);
    if (password[0] != '\0' && password_prompt(password.data()) != 0) {
        if (extended_logging()) write_log("SECURITY Password Failed: %s", description.data());
        return 0;
    }

    // The link is the target's menu number as decimal text, read as atoi
    // reads it. Only the menus in use can be opened: a number outside
    // 0 .. menu_count - 1 would read a deleted menu's leftovers or past the
    // file's end, so it is refused here and the current menu stays.
    const auto link = field_copy(current_menu.file_name[index]);
    const long target = std::strtol(link.data(), nullptr, 10);
    if (target < 0 || target >= menu_header.menu_count) {
        error_beep();
        message_box(" Error ", "Menu not found!");
        return 0;
    }
    return open_menu(static_cast<std::int16_t>(target)) == 0 ? -1 : 0;
}

void show_information(int index) {
    if (!valid_index(index)) return;
    const auto password = selection_password(index);
    if (password[0] != '\0' && password_prompt(password.data()) != 0) return;
    cursor_off();
    system_status();
    cursor_off();
}

void EXECMENU() {
    draw_menu_screen();
    bool leave = false;
    while (!leave) {
        cursor_off();
        const int count = selections_in(current_menu.selection_count);
        const int longest = longest_description(count);
        const int top = count == kMaxSelections ? 7 : 8;
        const int left = display_column(count) + (longest > 38 ? 2 : 0);
        const auto title = field_copy(current_menu.title);
        const int choice = pick_selection(top, left, count, title.data(), current_menu, screen_save_buffer,
                                          menu_list_look(), menu_file_changed);
        cursor_on();

        if (choice == kPickChangedElsewhere) {
            // Another terminal, or dormek import, changed the file: the
            // menu as it is now, or the main menu when this one is gone. The
            // key that was pressed is dropped: it was meant for what the
            // screen showed, which may now be another selection.
            bool changed = false;
            if (reread_menu_file(&changed) == 0 && changed) draw_menu_screen();
            // The list drops a key typed while it is drawn, with one poll
            // right after drawing. Found by the idle look, with no key for a
            // while, that poll would sleep to the clock's next second and
            // take the first key typed on the new screen; its first polls
            // are made free again, as after a key.
            pc::reset_keyboard_polls();
            continue;
        }

        if (choice == kPickInsert) {
            // Back to the list afterwards; the actions that change what the
            // screen shows repaint it themselves.
            if (extended_logging()) write_log("Entered System Setup");
            setup_menu();
            continue;
        }
        if (choice == kPickCtrlHome) {
            follow_link(-1);
            continue;
        }
        if (choice == kPickEscape) {
            leave_or_stay(leave);
            continue;
        }
        if (choice < 1 || choice > count) continue;

        const int i = choice - 1;
        switch (current_menu.kind[i]) {
            case Direct:
            case Batch:
                // SAFERUN comes back only when nothing was started; its
                // status is not needed here.
                SAFERUN(i, current_menu.kind[i]);
                repaint_after(i);
                break;
            case Information: show_information(i); break;
            case SubMenu: follow_link(i); break;
            default:
                message_box(" Error ", "An error has occured in EXECMENU()");
                repaint_after(i);
                break;
        }
    }
}

// The menu program's hooks and its one reset; see program_state.h.
#include "menu/runtime/program_state.h"

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/text_fields.h"
#include "menu/screen/message_boxes.h"
#include "menu/launch/dos_shell.h"
#include "menu/launch/drive_checks.h"
#include "menu/launch/run_selection.h"
#include "menu/launch/screen_blanker.h"
#include "menu/runtime/startup.h"
#include "menu/screen/help_screens.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/password_prompt.h"
#include "menu/screen/video.h"
#include "menu/setup/selection_editor.h"
#include "menu/setup/colour_configuration.h"
#include "menu/state/activity_log.h"
#include "menu/state/working_settings.h"

namespace {

// With a master password the menu is a restricted one: F10 in any field
// (the Time prompt of a run, outside the setup menu, among them) is a way to
// a prompt, so it asks that password first, as the setup menu does, and
// logs a wrong one as the setup menu's gate does, naming the place. Esc or
// a wrong password goes back to the field.
void dos_shell_behind_master_password() {
    const auto master = field_copy(menu_header.master_password);
    if (master[0] != '\0') {
        const int answer = password_prompt(master.data());
        cursor_on();  // the field's cursor, which the prompt hid
        if (answer != 0) {
            if (extended_logging()) write_log("SECURITY Password Failed: DOS Shell");
            return;
        }
    }
    dos_shell();
}

}  // namespace

void install_field_key_hooks() {
    field_key_hooks.help = show_help;
    field_key_hooks.edit_batch_file = edit_batch_file_hook;
    field_key_hooks.dos_shell = dos_shell_behind_master_password;
    menu_file_hooks.error_box = [](const char* text, bool beep) {
        if (beep) error_beep();
        message_box(" Error ", text);
    };
}

void reset_menu_program() {
    reset_video_state();
    reset_input_state();
    reset_clock_state();
    reset_drive_checks();
    reset_dos_shell();
    reset_parameter_answers();
    reset_startup();
    reset_selection_editor();
    menu_header = MenuFileHeader{};
    current_menu = MenuRecord{};
    reset_colour_editor();
    install_field_key_hooks();
}

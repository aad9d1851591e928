// The menu program's hooks and its one reset; see program_state.h.
#include "menu/runtime/program_state.h"

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/screen/message_boxes.h"
#include "menu/launch/dos_shell.h"
#include "menu/launch/screen_blanker.h"
#include "menu/runtime/startup.h"
#include "menu/screen/help_screens.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/setup/selection_editor.h"
#include "menu/setup/colour_configuration.h"

void install_field_key_hooks() {
    field_key_hooks.help = show_help;
    field_key_hooks.edit_batch_file = edit_batch_file_hook;
    field_key_hooks.dos_shell = dos_shell;
    menu_file_hooks.error_box = [](const char* text, bool beep) {
        if (beep) error_beep();
        message_box(" Error ", text);
    };
}

void reset_menu_program() {
    reset_video_state();
    reset_input_state();
    reset_clock_state();
    reset_startup();
    reset_selection_editor();
    menu_header = MenuFileHeader{};
    current_menu = MenuRecord{};
    reset_colour_editor();
    install_field_key_hooks();
}

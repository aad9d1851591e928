// The system configuration form; see system_configuration.h. The form is a
// table of seven fields on the working settings (menu/state/
// working_settings.h, the mouse sensitivity among them) and a private copy
// of the editor name; F1 and F10 in them are the field hooks (help context
// kHelpAndShell).
//
// Positions are (row, column), 0-based: labels at column 22 and values at
// column 39 of rows 9 to 15.
#include "menu/setup/system_configuration.h"

#include <cstring>
#include <iterator>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/record_settings.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/state/activity_log.h"
#include "menu/state/working_settings.h"
#include "menu/view/menu_screen.h"

namespace {

constexpr int kLabelColumn = 22, kValueColumn = 39, kFirstRow = 9;
constexpr int kEditorNameWidth = 12;

// "Y" 24-hour (-1), "N" 12-hour (0), "O" no clock (1).
constexpr Choice kClockForms[] = {{'Y', -1}, {'N', 0}, {'O', 1}};

// Help topics, by field.
constexpr int kMouseHelp = 16, kBlankHelp = 11, kLogHelp = 10, kClockHelp = 0, kExtendedLogHelp = 18,
              kEditorHelp = 19, kBannerHelp = 20;

FieldSpec at_row(int field, int width, int help_topic) {
    return {.row = kFirstRow + field, .column = kValueColumn, .width = width, .help_topic = help_topic};
}
FormText label(int field, const char* text) { return {kFirstRow + field, kLabelColumn, text}; }

// A number shown with `format`, or a switch's letter.
FormField number(int field, int width, int help_topic, const char* text, std::int16_t& value, const char* format) {
    return {.spec = at_row(field, width, help_topic), .editor = FieldEditor::Number, .number = &value,
            .label = label(field, text), .shown = ShownValue::Formatted, .format = format};
}
FormField switch_field(int field, int help_topic, const char* text, std::int16_t& value,
                       std::span<const Choice> choices) {
    return {.spec = at_row(field, 1, help_topic), .editor = FieldEditor::Switch, .number = &value,
            .choices = choices, .label = label(field, text), .shown = ShownValue::Letter};
}

std::uint8_t low_byte(std::int16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

void save(const char* editor_name) {
    menu_header.mouse_sensitivity = low_byte(settings.mouse_sensitivity);
    menu_header.blank_minutes = static_cast<std::int8_t>(low_byte(settings.blank_minutes));
    menu_header.log_enabled = low_byte(settings.log_enabled);
    menu_header.clock_mode = static_cast<std::int8_t>(low_byte(settings.clock_mode));
    menu_header.extended_log = static_cast<std::uint16_t>(settings.extended_log);
    menu_header.time_on_banner = low_byte(settings.time_on_banner);
    std::memcpy(menu_header.editor_name, editor_name, sizeof menu_header.editor_name);
    // The menu's border goes with the settings; only when it differs is
    // the menu written, so that a save of settings alone is not refused
    // when another terminal changed this menu meanwhile (a new sub-menu).
    const auto border = static_cast<std::uint8_t>(colours.screen_border_colour);
    const bool border_changed = current_menu.screen_border_colour != border;
    current_menu.screen_border_colour = border;
    set_clock_position();
    // One commit for both, so that the settings and the menu's border go in
    // together or not at all. A save that did not go in is told (a file
    // made read-only says nothing of its own), and not logged as saved; the
    // settings stay in force for the rest of the run unless the file was
    // read again.
    MenuFileCommit commit;
    UPDATE_HEAD();
    if (border_changed) UPDATE_MENU(current_menu.menu_number);
    const int written = commit.commit();
    if (written < 0) {
        error_beep();
        message_box(" Error ", "Error Updating menu header!");
    }
    if (written != 0) return;
    if (extended_logging()) write_log("Saved System Configuration Information");
}

void abandon() {
    load_colour_slots(current_menu);
    settings.mouse_sensitivity = menu_header.mouse_sensitivity;
    settings.blank_minutes = menu_header.blank_minutes;
    settings.log_enabled = static_cast<std::int8_t>(menu_header.log_enabled);
    settings.clock_mode = menu_header.clock_mode;
    settings.extended_log = static_cast<std::int16_t>(menu_header.extended_log);
    settings.time_on_banner = static_cast<std::int8_t>(menu_header.time_on_banner);
    if (extended_logging()) write_log("Abandoned System Configuration Information");
}

}  // namespace

int system_configuration() {
    char editor_name[sizeof menu_header.editor_name] = {};
    std::memcpy(editor_name, menu_header.editor_name, sizeof editor_name - 1);
    const FormField fields[] = {
        number(0, 1, kMouseHelp, "Mouse          :", settings.mouse_sensitivity, "%1d"),
        number(1, 2, kBlankHelp, "Screen Blanking:", settings.blank_minutes, "%02d"),
        switch_field(2, kLogHelp, "Create Log File:", settings.log_enabled, kYesNo),
        switch_field(3, kClockHelp, "  24 Hour Clock:", settings.clock_mode, kClockForms),
        switch_field(4, kExtendedLogHelp, "   Extended Log:", settings.extended_log, kYesNo),
        {.spec = {.row = kFirstRow + 5, .column = kValueColumn, .width = kEditorNameWidth,
                  .flags = {.auto_exit = true, .upper_case = true}, .help_topic = kEditorHelp},
         .text = editor_name, .label = label(5, "  Wordprocessor:"), .shown = ShownValue::Formatted, .format = "%s"},
        switch_field(6, kBannerHelp, " Time On Banner:", settings.time_on_banner, kYesNo),
    };
    static_assert(std::size(fields) == 7);
    const Form form{.top = 8, .left = 20, .bottom = 16, .right = 60, .title = " System Configuration ",
                    .keys = {16, 22, " F1=Help F10=DOS ESC=Quit ^ENTER=Save "}, .help_context = kHelpAndShell,
                    .fields = fields};

    OpenForm open(form);
    open.show_values();
    const int ending = open.run();
    const bool saved = ending == key::kCtrlEnter;
    if (saved)
        save(editor_name);
    else
        abandon();
    open.close();
    if (saved) draw_menu_screen();  // the clock and the date may have moved
    return 0;
}

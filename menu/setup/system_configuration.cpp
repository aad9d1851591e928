// The system configuration form; see system_configuration.h. The form is a
// table of seven fields on the working settings (menu/state/
// working_settings.h, the mouse sensitivity among them) and a private copy
// of the editor name; F1 and F10 in them are the field hooks (help context
// 1).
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

constexpr const char* kLabels[] = {
    "Mouse          :", "Screen Blanking:", "Create Log File:", "  24 Hour Clock:",
    "   Extended Log:", "  Wordprocessor:", " Time On Banner:",
};
constexpr int kFields = static_cast<int>(std::size(kLabels));
static_assert(kFields == 7);

// Help topics, by field.
constexpr int kMouseHelp = 16, kBlankHelp = 11, kLogHelp = 10, kClockHelp = 0, kExtendedLogHelp = 18,
              kEditorHelp = 19, kBannerHelp = 20;

FieldSpec at_row(int field, int width, int help_topic) {
    return {.row = kFirstRow + field, .column = kValueColumn, .width = width, .help_topic = help_topic};
}

// Values are shown as the form shows them: the input colour's low four bits
// as the foreground, its high bits as the background.
template <class... Args>
void show_value(int field, const char* format, Args... values) {
    move_cursor(kFirstRow + field, kValueColumn);
    print_fmt(0, colours.input_colour & 0x0F, colours.input_colour >> 4, format, values...);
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
    if (settings.extended_log != 0) write_log("Saved System Configuration Information");
}

void abandon() {
    load_colour_slots(current_menu);
    settings.mouse_sensitivity = menu_header.mouse_sensitivity;
    settings.blank_minutes = menu_header.blank_minutes;
    settings.log_enabled = static_cast<std::int8_t>(menu_header.log_enabled);
    settings.clock_mode = menu_header.clock_mode;
    settings.extended_log = static_cast<std::int16_t>(menu_header.extended_log);
    settings.time_on_banner = static_cast<std::int8_t>(menu_header.time_on_banner);
    if (settings.extended_log != 0) write_log("Abandoned System Configuration Information");
}

}  // namespace

int system_configuration() {
    char editor_name[sizeof menu_header.editor_name] = {};
    std::memcpy(editor_name, menu_header.editor_name, sizeof editor_name - 1);
    help_context = 1;
    help_topic = 0;

    const FormField fields[] = {
        {at_row(0, 1, kMouseHelp), FieldEditor::Number, nullptr, &settings.mouse_sensitivity, {}},
        {at_row(1, 2, kBlankHelp), FieldEditor::Number, nullptr, &settings.blank_minutes, {}},
        {at_row(2, 1, kLogHelp), FieldEditor::Switch, nullptr, &settings.log_enabled, kYesNo},
        {at_row(3, 1, kClockHelp), FieldEditor::Switch, nullptr, &settings.clock_mode, kClockForms},
        {at_row(4, 1, kExtendedLogHelp), FieldEditor::Switch, nullptr, &settings.extended_log, kYesNo},
        {{.row = kFirstRow + 5, .column = kValueColumn, .width = kEditorNameWidth,
          .flags = {.auto_exit = true, .upper_case = true}, .help_topic = kEditorHelp},
         FieldEditor::Text, editor_name, nullptr, {}},
        {at_row(6, 1, kBannerHelp), FieldEditor::Switch, nullptr, &settings.time_on_banner, kYesNo},
    };
    static_assert(std::size(fields) == kFields);

    Window window(8, 20, 16, 60, " System Configuration ");
    move_cursor(16, 22);
    put_text(" F1=Help F10=DOS ESC=Quit ^ENTER=Save ", colours.title_colour);
    for (int i = 0; i < kFields; ++i) put_label(kFirstRow + i, kLabelColumn, kLabels[i]);
    show_value(0, "%1d", static_cast<int>(settings.mouse_sensitivity));
    show_value(1, "%02d", static_cast<int>(settings.blank_minutes));
    for (const FormField& f : fields)
        if (f.editor == FieldEditor::Switch) show_switch(f);
    paint_field(fields[5].spec);
    show_value(5, "%s", editor_name);

    const int ending = run_form(fields);
    const bool saved = ending == key::kCtrlEnter;
    if (saved)
        save(editor_name);
    else
        abandon();
    window.close();
    if (saved) draw_menu_screen();  // the clock and the date may have moved
    help_context = 0;
    help_topic = 0;
    return 0;
}

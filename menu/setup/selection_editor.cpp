// The selection editor; see selection_editor.h. Both forms are tables of
// fields on the form layer (menu/screen/form.h) over a working copy of one
// selection; the rules that belong to single fields (an empty description
// refused, the program path looked for on the first visit, the editor
// command rebuilt) are the fields' before and after hooks. The picker is
// the menu screen's pick_selection (menu/view/menu_screen.h), the sort the
// structure operations'.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen: the full
// form's labels at column 5, its brackets at column 23 and its fields from
// column 24 (the pause flag's at 46 and 47 on row 19).
#include "menu/setup/selection_editor.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/text_fields.h"
#include "menu/launch/dos_shell.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/setup/menu_structure.h"
#include "menu/state/activity_log.h"
#include "menu/state/working_settings.h"
#include "menu/view/menu_screen.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"

SelectionEditorState selection_editor;

void reset_selection_editor() { selection_editor = SelectionEditorState{}; }

namespace {

constexpr char kPasswordMask[] = "PPPPPPPP";
constexpr std::size_t kPickerBufferBytes = 8000;

// Help topics of the full form's fields.
enum HelpTopic : int {
    kDescriptionHelp = 9,       // " Menu Description "
    kProgramNameHelp = 8,       // " Program Name "
    kProgramPathHelp = 7,       // " Program Path "
    kWorkingDirectoryHelp = 6,  // " Working Directory "
    kCommandLineHelp = 5,       // " Command Line "
    kPasswordHelp = 4,          // " Password "
    kBatchDirectHelp = 3,       // " Batch/Direct "
    kPromptHelp = 2,            // " Prompt For Command "
    kPauseHelp = 1,             // " Pause "
};

// "B" Batch, "D" Direct; any kind but Direct shows as B.
constexpr Choice kBatchOrDirect[] = {{'B', Batch}, {'D', Direct}};

// The full form's working copy. The flags and the kind are 16-bit while
// they are edited, as the form's switches are; the first-visit rules of the
// program path and the working directory start anew with every form.
struct FormCopy {
    Selection selection{};
    std::int16_t kind = Direct;
    std::int16_t prompt = 0;
    std::int16_t pause = 0;
    bool adding = false;
    bool path_searched = false;
    bool directory_copied = false;
};
FormCopy g_form;

bool extended_logging() { return settings.extended_log != 0; }
bool ends_form(int key) { return key == key::kEscape || key == key::kCtrlEnter; }

// A field's value as the form shows it: the text, blank-padded to the
// field's width, or an X per character for a masked field.
void show_text(const FieldSpec& field, const char* text) {
    std::string shown(static_cast<std::size_t>(field.width), ' ');
    const std::size_t n = std::min(std::strlen(text), shown.size());
    for (std::size_t i = 0; i < n; ++i) shown[i] = field.kind == kMaskedField ? 'X' : text[i];
    move_cursor(field.row, field.column);
    put_text(shown.c_str(), colours.input_colour);
}

// The full form's nine fields, as the table of the form.
FieldSpec full_field(int row, int column, int width, bool upper, int help) {
    return {.row = row, .column = column, .width = width, .flags = {.upper_case = upper}, .help_topic = help};
}
const FieldSpec kDescriptionField = full_field(5, 24, 40, false, kDescriptionHelp);
const FieldSpec kFileNameField = full_field(7, 24, 12, true, kProgramNameHelp);
const FieldSpec kProgramPathField = full_field(9, 24, 50, true, kProgramPathHelp);
const FieldSpec kWorkingDirectoryField = full_field(11, 24, 50, true, kWorkingDirectoryHelp);
const FieldSpec kCommandLineField = full_field(13, 24, 50, false, kCommandLineHelp);
const FieldSpec kPasswordField{.row = 15, .column = 24, .width = 8, .kind = kMaskedField, .mask = kPasswordMask,
                               .flags = {.upper_case = true}, .help_topic = kPasswordHelp};
const FieldSpec kKindField = full_field(17, 24, 1, false, kBatchDirectHelp);
const FieldSpec kPromptField = full_field(19, 24, 1, false, kPromptHelp);
const FieldSpec kPauseField = full_field(19, 47, 1, false, kPauseHelp);

struct Label {
    const char* text;
    int row, column;
    int bracket_column;
    int width;
};
constexpr Label kLabels[] = {
    {"Menu Description", 5, 5, 23, 40}, {"File Name", 7, 5, 23, 12},      {"Program Path", 9, 5, 23, 50},
    {"Working Directory", 11, 5, 23, 50}, {"Command Line", 13, 5, 23, 50}, {"Password", 15, 5, 23, 8},
    {"Batch / Direct", 17, 5, 23, 1},     {"Prompt for Cmdln", 19, 5, 23, 1}, {"Pause on return", 19, 30, 46, 1},
};

void draw_full_form() {
    for (const Label& l : kLabels) {
        put_label(l.row, l.column, l.text);
        // A colon, as many blanks as the field is wide, and a colon.
        const std::string brackets = ":" + std::string(static_cast<std::size_t>(l.width), ' ') + ":";
        move_cursor(l.row, l.bracket_column);
        put_text(brackets.c_str(), colours.input_colour);
    }
    move_cursor(17, 29);
    put_text("( Batch = Non-resident / Direct = Resident )", colours.title_colour);
}

// ---------------------------------------------------------------- hooks

int check_description(int ending) {
    trim_right(g_form.selection.description);
    if (g_form.selection.description[0] == '\0' && !ends_form(ending)) {
        error_beep();
        message_box(" Error ", "Description MUST be at least one character long.");
        return 0;
    }
    return ending;
}

int check_file_name(int ending) {
    trim_right(g_form.selection.file_name);
    if (g_form.selection.file_name[0] == '\0' && !ends_form(ending)) {
        error_beep();
        message_box(" Error ", "File name MUST be at least one character long.");
        return 0;
    }
    build_editor_command(g_form.selection.file_name, g_form.selection.program_path);
    return ending;
}

// Adding, on the first visit: the directory of the file name as the
// standard search finds it, so that a program along PATH needs no typing.
void search_program_path() {
    if (!g_form.adding || g_form.path_searched) return;
    g_form.path_searched = true;
    const std::string found = pc::dos_search(g_form.selection.file_name);
    const std::size_t slash = found.rfind('\\');
    set_field(g_form.selection.program_path, slash == std::string::npos ? "" : found.substr(0, slash).c_str());
    show_text(kProgramPathField, g_form.selection.program_path);
}

int after_program_path(int ending) {
    trim_right(g_form.selection.program_path);
    build_editor_command(g_form.selection.file_name, g_form.selection.program_path);
    return ending;
}

void copy_program_path() {
    if (!g_form.adding || g_form.directory_copied) return;
    g_form.directory_copied = true;
    if (g_form.selection.program_path[0] == '\0') return;
    copy_field(g_form.selection.working_directory, g_form.selection.program_path);
    show_text(kWorkingDirectoryField, g_form.selection.working_directory);
}

int trim_working_directory(int ending) {
    trim_right(g_form.selection.working_directory);
    return ending;
}
int trim_command_line(int ending) {
    trim_right(g_form.selection.command_line);
    return ending;
}
int trim_password(int ending) {
    trim_right(g_form.selection.password);
    return ending;
}

void show_working_copy(const FormField (&fields)[9]) {
    for (int i = 0; i < 6; ++i) show_text(fields[i].spec, fields[i].text);
    for (int i = 6; i < 9; ++i) show_switch(fields[i]);
}

std::int16_t flag_value(std::uint8_t flag) { return flag != 0 ? -1 : 0; }

// ------------------------------------------------------------ the small form

const FieldSpec kShortDescriptionField{.row = 12, .column = 26, .width = 40};
const FieldSpec kShortPasswordField{.row = 14, .column = 23, .width = 8, .kind = kMaskedField, .mask = kPasswordMask,
                                    .flags = {.upper_case = true}};
// The log line of a saved form, written once the menu is (after_form); the
// description is at most 40 characters.
char g_saved_log_line[64];
char g_short_description[41];
char g_short_password[9];

// An empty description is refused whatever ended the edit: the form cannot
// be left with one.
int check_short_description(int ending) {
    if (g_short_description[0] != '\0') return ending;
    error_beep();
    message_box(" Error ", "NULL descriptions not allowed!");
    return 0;
}

int after_form(int result, bool beep_on_failure) {
    const std::string log_line = g_saved_log_line;
    g_saved_log_line[0] = '\0';
    if (result != -1) return result;
    if (ask_yes_no(" Sort ", "Sort Menu (Y/N)? ") == 'Y') sort_menu();
    // kNotSaved: another program changed the menu meanwhile, the user was
    // told and the menu was read again; nothing more to do here.
    const int written = UPDATE_MENU(current_menu.menu_number);
    if (written < 0) {
        if (beep_on_failure) error_beep();
        message_box(" Error ", "Error updating menu file, aborting...");
        pc::exit_program(255);
    }
    if (written == 0 && !log_line.empty()) write_log("%s", log_line.c_str());
    return result;
}

}  // namespace

void clear_selection_buffer() { selection_editor.selection_buffer = Selection{}; }

void build_editor_command(const char* file_name, const char* program_path) {
    if (menu_header.editor_name[0] == '\0') return;
    std::string command = field_text(menu_header.editor_name) + " " + program_path;
    if (command.back() != '\\') command += '\\';
    command += file_name;
    set_field(selection_editor.editor_command, command.c_str());
}

void edit_batch_file_hook() { edit_batch_file(selection_editor.editor_command); }

void add_selection() { after_form(open_selection_editor(1), false); }

void edit_selection() { after_form(open_selection_editor(0), true); }

int open_selection_editor(int mode) {
    // Owned, so that it goes however the editor ends.
    const std::unique_ptr<std::uint8_t[]> owner(new (std::nothrow) std::uint8_t[kPickerBufferBytes]);
    std::uint8_t* buffer = owner.get();
    if (buffer == nullptr) {
        message_box(" Error ", " Out of memory error ");
        return 0;
    }
    const int count = current_menu.selection_count;
    int index = count;
    if (mode == 1) {
        if (count >= kMaxSelections) {
            message_box(" Error ", "Sorry, no more selections allowed on this menu.");
            return 0;
        }
    } else {
        cursor_off();
        const int choice =
            pick_selection(8, display_column(current_menu.selection_count), count, " Edit ", current_menu, buffer,
                           static_cast<std::int8_t>(colours.shadow_flag), colours.title_colour, colours.text_colour,
                           colours.highlight_colour, colours.frame_colour);
        if (choice < 1 || choice > count) {
            return 0;
        }
        index = choice - 1;
        switch (current_menu.kind[index]) {
            case Locked:
                message_box(" Error ", "This menu selection may not be edited.");
                return 0;
            case Information:
            case SubMenu:
                short_edit_form(index);
                return -1;
            default: break;
        }
    }

    Window window(3, 3, 20, 76, "MENU ADD/EDIT");
    move_cursor(20, 13);
    put_text(" F1=HELP F9=EDITOR F10=DOS ESC=Abort ^RETURN=Save ", colours.title_colour);
    help_context = 2;
    draw_full_form();
    cursor_on();
    const int result = run_selection_form(index, mode);
    window.close();
    help_context = 0;
    return result;
}

int run_selection_form(int index, int mode) {
    g_form = FormCopy{};
    g_form.adding = mode == 1;
    const FormField fields[9] = {
        {kDescriptionField, FieldEditor::Text, g_form.selection.description, nullptr, {}, nullptr, check_description},
        {kFileNameField, FieldEditor::Text, g_form.selection.file_name, nullptr, {}, nullptr, check_file_name},
        {kProgramPathField, FieldEditor::Text, g_form.selection.program_path, nullptr, {}, search_program_path,
         after_program_path},
        {kWorkingDirectoryField, FieldEditor::Text, g_form.selection.working_directory, nullptr, {}, copy_program_path,
         trim_working_directory},
        {kCommandLineField, FieldEditor::Text, g_form.selection.command_line, nullptr, {}, nullptr, trim_command_line},
        {kPasswordField, FieldEditor::Text, g_form.selection.password, nullptr, {}, nullptr, trim_password},
        {kKindField, FieldEditor::Letters, nullptr, &g_form.kind, kBatchOrDirect, nullptr, nullptr},
        {kPromptField, FieldEditor::Switch, nullptr, &g_form.prompt, kYesNo, nullptr, nullptr},
        {kPauseField, FieldEditor::Switch, nullptr, &g_form.pause, kYesNo, nullptr, nullptr},
    };
    if (!g_form.adding) {
        g_form.selection = selection_at(current_menu, index);
        g_form.kind = g_form.selection.kind;
        g_form.prompt = flag_value(g_form.selection.prompt_command_line);
        g_form.pause = flag_value(g_form.selection.pause_on_return);
        show_working_copy(fields);
    } else if (selection_editor.selection_buffer.description[0] != '\0' &&
               ask_yes_no(" Insert ", "Insert previous deleted menu selection (Y/N)? ") == 'Y') {
        g_form.selection = selection_editor.selection_buffer;
        g_form.kind = g_form.selection.kind;
        g_form.prompt = flag_value(g_form.selection.prompt_command_line);
        g_form.pause = flag_value(g_form.selection.pause_on_return);
        if (ask_yes_no(" Remove ", "Do you want to clear previous deleted menu from buffer (Y/N)? ") == 'Y')
            clear_selection_buffer();
        show_working_copy(fields);
    }
    build_editor_command(g_form.selection.file_name, g_form.selection.program_path);

    const int ending = run_form(fields);
    help_topic = 0;
    if (ending == key::kEscape) return 0;
    if (g_form.selection.description[0] == '\0' || g_form.selection.file_name[0] == '\0') {
        error_beep();
        message_box(" Error ", "Description and Filename MUST each contain at least one character.");
        message_box(" Aborting ", "Aborting, record not saved. Press any key...");
        return 0;
    }
    Selection saved = g_form.selection;
    saved.prompt_command_line = static_cast<std::uint8_t>(g_form.prompt & 0xFF);
    saved.pause_on_return = static_cast<std::uint8_t>(g_form.pause & 0xFF);
    // A file name starting with "*" is the system information screen.
    saved.kind = saved.file_name[0] == '*' ? static_cast<std::int16_t>(Information) : g_form.kind;
    store_selection(current_menu, index, saved);
    // Logged once the menu is written (after_form): a save that another
    // terminal's change refused is not logged as done.
    if (extended_logging())
        std::snprintf(g_saved_log_line, sizeof g_saved_log_line,
                      g_form.adding ? "Added Menu Entry: %s" : "Edited Menu Entry: %s", saved.description);
    if (g_form.adding) ++current_menu.selection_count;
    return -1;
}

void short_edit_form(int index) {
    Window window(10, 6, 16, 70, current_menu.kind[index] == Information ? " SYS INFO EDIT " : " SUB-MENU EDIT ");
    move_cursor(16, 26);
    put_text("ESC = Abort, ^RETURN = Save", colours.title_colour);
    const Selection original = selection_at(current_menu, index);
    copy_field(g_short_description, original.description);
    copy_field(g_short_password, original.password);
    put_label(12, 8, "Menu Description:");
    paint_field(kShortDescriptionField);
    show_text(kShortDescriptionField, g_short_description);
    put_label(14, 8, "Menu Password:");
    paint_field(kShortPasswordField);
    show_text(kShortPasswordField, g_short_password);
    cursor_on();
    const FormField fields[] = {
        {kShortDescriptionField, FieldEditor::Text, g_short_description, nullptr, {}, nullptr, check_short_description},
        {kShortPasswordField, FieldEditor::Text, g_short_password, nullptr, {}, nullptr, nullptr},
    };
    const int ending = run_form(fields);
    if (ending != key::kEscape) {
        Selection changed = original;
        copy_field(changed.description, g_short_description);
        // The description is stored as typed; the password loses its
        // trailing blanks, as every other password field's does: the prompt
        // drops them from what is typed, so a stored one could never be
        // matched and the link or the status screen would be shut for good.
        trim_right(g_short_password);
        copy_field(changed.password, g_short_password);
        store_selection(current_menu, index, changed);
    }
    window.close();
    cursor_off();
}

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

#include <array>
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
#include "menu/screen/password_prompt.h"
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

// What a run of the editor leaves for after_form: -1 when the menu in
// memory changed, else 0; and the line to log once the menu is written
// (empty for none), so that a save that another terminal's change refused
// is not logged as done.
struct EditorResult {
    int result = 0;
    std::string log_line{};
};

bool ends_form(int key) { return key == key::kEscape || key == key::kCtrlEnter; }

// ------------------------------------------------------------ the full form

// Its labels stand at column 5 (the pause flag's at 30), each field between
// two colons.
FormField full_field(FieldSpec spec, const char* label, int label_column = 5) {
    return {.spec = spec, .label = {spec.row, label_column, label}, .marks = FieldMarks::Colons};
}
FormField full_text(int row, int width, bool upper, int help, const char* label, char* text) {
    FormField f = full_field(
        {.row = row, .column = 24, .width = width, .flags = {.upper_case = upper}, .help_topic = help}, label);
    f.text = text;
    f.shown = ShownValue::Padded;
    return f;
}
FormField full_switch(int row, int column, int help, const char* label, int label_column, std::int16_t& value) {
    FormField f = full_field({.row = row, .column = column, .width = 1, .help_topic = help}, label, label_column);
    f.editor = FieldEditor::Switch;
    f.number = &value;
    f.choices = kYesNo;
    f.shown = ShownValue::Letter;
    return f;
}

// An empty text refused with its message unless the form is being left.
int refuse_empty(const char* text, int ending, const char* message) {
    if (text[0] != '\0' || ends_form(ending)) return ending;
    error_beep();
    message_box(" Error ", message);
    return 0;
}

// The nine fields on `copy`, with the rules that belong to single fields
// as their hooks.
std::array<FormField, 9> full_form_fields(FormCopy& copy) {
    Selection& s = copy.selection;
    std::array<FormField, 9> f = {
        full_text(5, 40, false, kDescriptionHelp, "Menu Description", s.description),
        full_text(7, 12, true, kProgramNameHelp, "File Name", s.file_name),
        full_text(9, 50, true, kProgramPathHelp, "Program Path", s.program_path),
        full_text(11, 50, true, kWorkingDirectoryHelp, "Working Directory", s.working_directory),
        full_text(13, 50, false, kCommandLineHelp, "Command Line", s.command_line),
        full_text(15, 8, true, kPasswordHelp, "Password", s.password),
        full_switch(17, 24, kBatchDirectHelp, "Batch / Direct", 5, copy.kind),
        full_switch(19, 24, kPromptHelp, "Prompt for Cmdln", 5, copy.prompt),
        full_switch(19, 47, kPauseHelp, "Pause on return", 30, copy.pause),
    };
    FormField& password = f[5];
    password.spec.kind = kMaskedField;
    password.spec.mask = kPasswordMask;
    FormField& kind = f[6];
    kind.editor = FieldEditor::Letters;
    kind.choices = kBatchOrDirect;

    f[0].after = [&s](int ending) {
        trim_right(s.description);
        return refuse_empty(s.description, ending, "Description MUST be at least one character long.");
    };
    f[1].after = [&s](int ending) {
        trim_right(s.file_name);
        const int move = refuse_empty(s.file_name, ending, "File name MUST be at least one character long.");
        if (move != 0) build_editor_command(s.file_name, s.program_path);
        return move;
    };
    // Adding, on the first visit: the directory of the file name as the
    // standard search finds it, so that a program along PATH needs no
    // typing.
    f[2].before = [&copy, spec = f[2].spec] {
        if (!copy.adding || copy.path_searched) return;
        copy.path_searched = true;
        const std::string found = pc::dos_search(copy.selection.file_name);
        const std::size_t slash = found.rfind('\\');
        set_field(copy.selection.program_path, slash == std::string::npos ? "" : found.substr(0, slash).c_str());
        show_padded(spec, copy.selection.program_path);
    };
    f[2].after = [&s](int ending) {
        trim_right(s.program_path);
        build_editor_command(s.file_name, s.program_path);
        return ending;
    };
    // Adding, on the first visit: the program's directory.
    f[3].before = [&copy, spec = f[3].spec] {
        if (!copy.adding || copy.directory_copied) return;
        copy.directory_copied = true;
        if (copy.selection.program_path[0] == '\0') return;
        copy_field(copy.selection.working_directory, copy.selection.program_path);
        show_padded(spec, copy.selection.working_directory);
    };
    f[3].after = [&s](int ending) {
        trim_right(s.working_directory);
        return ending;
    };
    f[4].after = [&s](int ending) {
        trim_right(s.command_line);
        return ending;
    };
    f[5].after = [&s](int ending) {
        trim_right(s.password);
        return ending;
    };
    return f;
}

std::int16_t flag_value(std::uint8_t flag) { return flag != 0 ? -1 : 0; }

void take_into_copy(FormCopy& copy, const Selection& selection) {
    copy.selection = selection;
    copy.kind = selection.kind;
    copy.prompt = flag_value(selection.prompt_command_line);
    copy.pause = flag_value(selection.pause_on_return);
}

// The full form, open: the working copy filled and shown (a selection
// edited, or the kept one inserted), the fields run, and the selection
// stored into the menu in memory.
EditorResult run_selection_form(const OpenForm& form, FormCopy& copy, int index) {
    if (!copy.adding) {
        take_into_copy(copy, selection_at(current_menu, index));
        form.show_values();
    } else if (selection_editor.selection_buffer.description[0] != '\0' &&
               ask_yes_no(" Insert ", "Insert previous deleted menu selection (Y/N)? ") == 'Y') {
        take_into_copy(copy, selection_editor.selection_buffer);
        if (ask_yes_no(" Remove ", "Do you want to clear previous deleted menu from buffer (Y/N)? ") == 'Y')
            clear_selection_buffer();
        form.show_values();
    }
    build_editor_command(copy.selection.file_name, copy.selection.program_path);

    const int ending = form.run();
    if (ending == key::kEscape) return {};
    if (copy.selection.description[0] == '\0' || copy.selection.file_name[0] == '\0') {
        error_beep();
        message_box(" Error ", "Description and Filename MUST each contain at least one character.");
        message_box(" Aborting ", "Aborting, record not saved. Press any key...");
        return {};
    }
    Selection saved = copy.selection;
    saved.prompt_command_line = static_cast<std::uint8_t>(copy.prompt & 0xFF);
    saved.pause_on_return = static_cast<std::uint8_t>(copy.pause & 0xFF);
    // A file name starting with "*" is the system information screen.
    saved.kind = saved.file_name[0] == '*' ? static_cast<std::int16_t>(Information) : copy.kind;
    store_selection(current_menu, index, saved);
    EditorResult done{.result = -1};
    if (extended_logging())
        done.log_line = (copy.adding ? "Added Menu Entry: " : "Edited Menu Entry: ") + field_text(saved.description);
    if (copy.adding) ++current_menu.selection_count;
    return done;
}

// ------------------------------------------------------------ the small form

// A sub-menu link's or an information selection's description and
// password.
void short_edit_form(int index) {
    const Selection original = selection_at(current_menu, index);
    char description[sizeof original.description] = {};
    char password[sizeof original.password] = {};
    copy_field(description, original.description);
    copy_field(password, original.password);
    const FormField fields[] = {
        {.spec = {.row = 12, .column = 26, .width = 40},
         .text = description,
         .label = {12, 8, "Menu Description:"},
         .shown = ShownValue::Padded,
         // An empty description is refused whatever ended the edit: the
         // form cannot be left with one.
         .after =
             [&description](int ending) {
                 if (description[0] != '\0') return ending;
                 error_beep();
                 message_box(" Error ", "NULL descriptions not allowed!");
                 return 0;
             }},
        {.spec = password_field(14, 23),
         .text = password,
         .label = {14, 8, "Menu Password:"},
         .shown = ShownValue::Padded},
    };
    const Form form{.top = 10, .left = 6, .bottom = 16, .right = 70,
                    .title = current_menu.kind[index] == Information ? " SYS INFO EDIT " : " SUB-MENU EDIT ",
                    .keys = {16, 26, "ESC = Abort, ^RETURN = Save"}, .fields = fields};
    OpenForm open(form);
    open.show_values();
    cursor_on();
    const int ending = open.run();
    if (ending != key::kEscape) {
        Selection changed = original;
        copy_field(changed.description, description);
        // The description is stored as typed; the password loses its
        // trailing blanks, as every other password field's does: the prompt
        // drops them from what is typed, so a stored one could never be
        // matched and the link or the status screen would be shut for good.
        trim_right(password);
        copy_field(changed.password, password);
        store_selection(current_menu, index, changed);
    }
    open.close();
    cursor_off();
}

// mode 1 adds, 0 edits.
EditorResult open_selection_editor(int mode) {
    // Owned, so that it goes however the editor ends.
    const std::unique_ptr<std::uint8_t[]> owner(new (std::nothrow) std::uint8_t[kPickerBufferBytes]);
    std::uint8_t* buffer = owner.get();
    if (buffer == nullptr) {
        message_box(" Error ", " Out of memory error ");
        return {};
    }
    const int count = current_menu.selection_count;
    int index = count;
    if (mode == 1) {
        if (count >= kMaxSelections) {
            message_box(" Error ", "Sorry, no more selections allowed on this menu.");
            return {};
        }
    } else {
        cursor_off();
        const int choice = pick_selection(8, display_column(current_menu.selection_count), count, " Edit ",
                                          current_menu, buffer, menu_list_look());
        if (choice < 1 || choice > count) {
            return {};
        }
        index = choice - 1;
        switch (current_menu.kind[index]) {
            case Locked:
                message_box(" Error ", "This menu selection may not be edited.");
                return {};
            case Information:
            case SubMenu:
                short_edit_form(index);
                return {.result = -1};
            default: break;
        }
    }

    FormCopy copy;
    copy.adding = mode == 1;
    const std::array<FormField, 9> fields = full_form_fields(copy);
    const Form form{.top = 3, .left = 3, .bottom = 20, .right = 76, .title = "MENU ADD/EDIT",
                    .keys = {20, 13, " F1=HELP F9=EDITOR F10=DOS ESC=Abort ^RETURN=Save "},
                    .note = {17, 29, "( Batch = Non-resident / Direct = Resident )"},
                    .help_context = kHelpEditorAndShell, .fields = fields};
    OpenForm open(form);
    cursor_on();
    EditorResult result = run_selection_form(open, copy, index);
    open.close();
    return result;
}

void after_form(const EditorResult& done, bool beep_on_failure) {
    if (done.result != -1) return;
    if (ask_yes_no(" Sort ", "Sort Menu (Y/N)? ") == 'Y') sort_menu();
    // kNotSaved: another program changed the menu meanwhile, the user was
    // told and the menu was read again; nothing more to do here.
    const int written = UPDATE_MENU(current_menu.menu_number);
    if (written < 0) {
        if (beep_on_failure) error_beep();
        message_box(" Error ", "Error updating menu file, aborting...");
        pc::exit_program(255);
    }
    if (written == 0 && !done.log_line.empty()) write_log("%s", done.log_line.c_str());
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

// The banner, title and fill string dialogs; see banner_title_fill.h. One
// routine walks the three rows of a table: the window, the label, the
// field, the text in memory, the write, whether the window closes before
// or after it, and what is said when it fails. Texts are stored as typed:
// letters keep their case and trailing blanks stay.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen.
#include "menu/setup/banner_title_fill.h"

#include <cstring>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/view/menu_screen.h"
#include "pc/machine.h"

namespace {

enum class Write { Header, CurrentMenu };

struct TextDialogFlags {
    bool close_before_write = false;  // the window goes before the write, not after it
    bool beep_on_failure = false;     // a failed write beeps before its box
};

struct TextDialog {
    int top, left, bottom, right;
    const char* title;
    FormText label;  // no text: none
    FieldSpec field;
    char* text;  // the stored text, field.width + 1 bytes
    Write write;
    TextDialogFlags flags;
    const char* failure_text;
};

int write_text(Write what) { return what == Write::Header ? UPDATE_HEAD() : UPDATE_MENU(current_menu.menu_number); }

// Returns true when the text was stored and written.
bool run_dialog(const TextDialog& d) {
    char edited[kMaxFieldLength + 1] = {};
    std::memcpy(edited, d.text, static_cast<std::size_t>(d.field.width));
    const FormField field{.spec = d.field, .text = edited, .label = d.label};
    // After an arrow or Tab the edit goes on with the text so far.
    const Form form{.top = d.top, .left = d.left, .bottom = d.bottom, .right = d.right, .title = d.title,
                    .fields = {&field, 1}, .rule = FormRule::OneLine};
    OpenForm open(form);
    open.show_values();
    const int key = open.run();
    if (key == key::kEscape) return false;

    // Stored as the file's writers store a text: its characters and their
    // NUL; what lies behind the NUL stays (it means nothing, and a record
    // rewritten keeps it).
    const std::size_t length = std::strlen(edited);
    std::memcpy(d.text, edited, length);
    d.text[length] = '\0';
    if (d.flags.close_before_write) open.close();
    const int written = write_text(d.write);
    if (written < 0) {
        if (d.flags.beep_on_failure) error_beep();
        message_box(" Error ", d.failure_text);
        pc::exit_program(255);
    }
    open.close();
    // kNotSaved: changed elsewhere meanwhile; told, and read again.
    return written == 0;
}

static_assert(sizeof menu_header.billboard == 51 && sizeof current_menu.title == 16 &&
                  sizeof current_menu.fill_string == 20,
              "the fields' widths below are the texts' sizes less their NUL");

}  // namespace

void edit_billboard() {
    const TextDialog d{.top = 8, .left = 8, .bottom = 12, .right = 72, .title = " Billboard Edit ", .label = {},
                       .field = {.row = 10, .column = 16, .width = 50}, .text = menu_header.billboard,
                       .write = Write::Header, .flags = {.close_before_write = true, .beep_on_failure = true},
                       .failure_text = "Error Updating menu header!"};
    // The new banner shows on the whole screen, which is drawn anew.
    if (run_dialog(d)) draw_menu_screen();
}

void change_title() {
    // No follow-up: the menu loop draws the list, and the title, anew.
    const TextDialog d{.top = 8, .left = 25, .bottom = 10, .right = 57, .title = " Change Title ",
                       .label = {9, 27, "Enter title:"}, .field = {.row = 9, .column = 40, .width = 15},
                       .text = current_menu.title, .write = Write::CurrentMenu, .flags = {},
                       .failure_text = "Error updating menu file, aborting..."};
    run_dialog(d);
}

void edit_fill_string() {
    // The caller repaints: the setup menu the whole screen, the colour
    // configuration its sample.
    const TextDialog d{.top = 8, .left = 20, .bottom = 10, .right = 60, .title = " Fill String ",
                       .label = {9, 22, "New Fill String:"}, .field = {.row = 9, .column = 39, .width = 19},
                       .text = current_menu.fill_string, .write = Write::CurrentMenu,
                       .flags = {.close_before_write = true, .beep_on_failure = true},
                       .failure_text = "Error updating menu file, aborting..."};
    run_dialog(d);
}

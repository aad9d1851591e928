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

struct TextDialog {
    int top, left, bottom, right;
    const char* title;
    int label_row, label_column;
    const char* label;  // null for none
    FieldSpec field;
    char* text;          // the stored text, field.width + 1 bytes
    Write write;
    bool close_before_write;
    bool beep_on_failure;
    const char* failure_text;
};

int write_text(Write what) { return what == Write::Header ? UPDATE_HEAD() : UPDATE_MENU(current_menu.menu_number); }

// Returns true when the text was stored and written.
bool run_dialog(const TextDialog& d) {
    Window window(d.top, d.left, d.bottom, d.right, d.title);
    if (d.label != nullptr) put_label(d.label_row, d.label_column, d.label);
    paint_field(d.field);
    char edited[kMaxFieldLength + 1] = {};
    std::memcpy(edited, d.text, static_cast<std::size_t>(d.field.width));
    // After an arrow or Tab the edit goes on with the text so far.
    const int key = edit_until_closed(d.field, edited, AfterOtherKey::KeepText);
    if (key == key::kEscape) return false;

    // Stored as the file's writers store a text: its characters and their
    // NUL; what lies behind the NUL stays (it means nothing, and a record
    // rewritten keeps it).
    const std::size_t length = std::strlen(edited);
    std::memcpy(d.text, edited, length);
    d.text[length] = '\0';
    if (d.close_before_write) window.close();
    const int written = write_text(d.write);
    if (written < 0) {
        if (d.beep_on_failure) error_beep();
        message_box(" Error ", d.failure_text);
        pc::exit_program(255);
    }
    window.close();
    // kNotSaved: changed elsewhere meanwhile; told, and read again.
    return written == 0;
}

static_assert(sizeof menu_header.billboard == 51 && sizeof current_menu.title == 16 &&
                  sizeof current_menu.fill_string == 20,
              "the fields' widths below are the texts' sizes less their NUL");

}  // namespace

void edit_billboard() {
    const TextDialog d{8,  8, 12, 72, " Billboard Edit ", 0, 0, nullptr, {.row = 10, .column = 16, .width = 50},
                       menu_header.billboard, Write::Header, true, true, "Error Updating menu header!"};
    // The new banner shows on the whole screen, which is drawn anew.
    if (run_dialog(d)) draw_menu_screen();
}

void change_title() {
    // No follow-up: the menu loop draws the list, and the title, anew.
    const TextDialog d{8,
                       25,
                       10,
                       57,
                       " Change Title ",
                       9,
                       27,
                       "Enter title:",
                       {.row = 9, .column = 40, .width = 15},
                       current_menu.title,
                       Write::CurrentMenu,
                       false,
                       false,
                       "Error updating menu file, aborting..."};
    run_dialog(d);
}

void edit_fill_string() {
    // The caller repaints: the setup menu the whole screen, the colour
    // configuration its sample.
    const TextDialog d{8,
                       20,
                       10,
                       60,
                       " Fill String ",
                       9,
                       22,
                       "New Fill String:",
                       {.row = 9, .column = 39, .width = 19},
                       current_menu.fill_string,
                       Write::CurrentMenu,
                       true,
                       true,
                       "Error updating menu file, aborting..."};
    run_dialog(d);
}

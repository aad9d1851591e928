// Forms; see form.h. The window is open_window's, the edits the field
// editor's, the keys keyboard.cpp's (read_key, and the F1/F10 hooks).
#include "menu/screen/form.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "menu/data/text_fields.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/ascii.h"

namespace {

// open_window may cut a long title in the caller's string: a copy of ours
// is cut instead. Every title of the program fits in 79 characters.
constexpr std::size_t kMaxTitle = kScreenColumns - 1;

// Compares letters exactly, so the choices must hold capitals: both callers pass an upper-cased
// letter. A field without choices gives null.
const Choice* choice_for_letter(const FormField& field, char letter) {
    for (const Choice& c : field.choices)
        if (c.letter == letter) return &c;
    return nullptr;
}

// Returns a key for next_field. yes_no_move proposes the move first, and a letter found among the
// field's own choices then overrides it with Enter.
int edit_switch(const FormField& field) {
    std::uint16_t code = 0;
    const int result = read_yes_no(code);
    int move = 0;
    yes_no_move(move, result, code);
    // A letter of the field's own sets it and moves on; another letter (O
    // in a Y/N field) leaves it as it is, on the same field.
    if (result == 0) {
        // Result 0 also covers Enter, Ctrl-Enter and Esc. Their codes match no letter, so the move
        // already set by yes_no_move stands.
        if (const Choice* c = choice_for_letter(field, static_cast<char>(code)); c != nullptr && field.number != nullptr) {
            *field.number = c->value;
            move = key::kEnter;
        }
    }
    // The field shows its value after every key, so that a new selection's
    // Y/N fields, blank until then, show what they hold.
    if (field.number != nullptr) show_switch(field);
    return move;
}

// Loops without redrawing until a key ends the edit. After F1 or F10 move is still 0, which
// next_field takes as staying on the field.
int edit_letters(const FormField& field) {
    int move = 0;
    for (bool done = false; !done;) {
        std::uint16_t code = 0;
        if (read_key(code) == 1) {
            switch (code) {
                case scan::kDown: move = key::kDown; done = true; break;
                case scan::kUp: move = key::kUp; done = true; break;
                case scan::kF1:
                case scan::kF10:
                    field_function_key(code);
                    done = true;  // and stays on the field
                    break;
                default: break;
            }
            // A scan code must not reach the letter test below, where its number could pass for a
            // character: Down's scan code is 80, which is also 'P' in ASCII.
            continue;
        }
        const Choice* c = choice_for_letter(field, pc::ascii_upper(static_cast<char>(code)));
        if (c != nullptr && field.number != nullptr) {
            *field.number = c->value;
            move = key::kEnter;
            done = true;
        } else if (code == key::kEnter || code == key::kCtrlEnter || code == key::kEscape) {
            move = code;
            done = true;
        }
    }
    show_switch(field);
    return move;
}

void put_text_at(const FormText& t, int attribute) {
    if (t.text == nullptr) return;
    move_cursor(t.row, t.column);
    put_text(t.text, attribute);
}

// The format must suit the editor: it receives a string for a Text field and an int for the
// others, whose number must not be null. The colour byte is split by nibbles, so 0x1F gives
// foreground 15 on background 1.
void show_formatted(const FormField& field) {
    const int fg = colours.input_colour & 0x0F, bg = colours.input_colour >> 4;
    if (field.editor == FieldEditor::Text) paint_field(field.spec);
    move_cursor(field.spec.row, field.spec.column);
    if (field.editor == FieldEditor::Text)
        print_fmt(0, fg, bg, field.format, field.text);
    else
        print_fmt(0, fg, bg, field.format, static_cast<int>(*field.number));
}

void show_value(const FormField& field) {
    switch (field.shown) {
        case ShownValue::Cells: paint_field(field.spec); break;
        case ShownValue::Padded: show_padded(field.spec, field.text); break;
        case ShownValue::Formatted: show_formatted(field); break;
        case ShownValue::Letter: show_switch(field); break;
    }
}

// Walks the fields from the first, with next_field, until an edit ends with
// Esc or Ctrl-Enter; returns that key. help_topic follows the field edited.
int run_fields(std::span<const FormField> fields) {
    const int count = static_cast<int>(fields.size());
    // With no fields, next_field would still answer 1 and the index below would run past the empty
    // span.
    if (count == 0) return key::kEscape;
    int current = 1;
    int ending = 0;
    while (ending != key::kEscape && ending != key::kCtrlEnter) {
        // The first pass has ending 0 and current 1, so it stays on field 1. Later, with three
        // fields, Enter on field 3 makes 4, which wraps to 1.
        current = next_field(ending, current, count);
        const FormField& field = fields[static_cast<std::size_t>(current - 1)];
        // Runs ahead of the cursor move and the help topic, so the hook may move the cursor or
        // change the topic without disturbing the edit.
        if (field.before) field.before();
        move_cursor(field.spec.row, field.spec.column);
        help_topic = static_cast<std::int16_t>(field.spec.help_topic);
        switch (field.editor) {
            case FieldEditor::Text: ending = edit_text_field(field.spec, field.text); break;
            case FieldEditor::Number:
                ending = edit_number(field.spec.width, *field.number, field.spec.flags.start_empty,
                                     field.spec.flags.auto_exit);
                break;
            case FieldEditor::Switch: ending = edit_switch(field); break;
            case FieldEditor::Letters: ending = edit_letters(field); break;
        }
        // The hook's answer replaces the key before the loop tests it: returning 0 for Esc keeps
        // the form open, and returning Esc ends it.
        if (field.after) ending = field.after(ending);
    }
    return ending;
}

}  // namespace

Window::Window(int top, int left, int bottom, int right, const char* title)
    : top_(top), left_(left), bottom_(bottom), right_(right) {
    auto copy = bounded_copy<kMaxTitle>(title);
    handle_ = open_window(top, left, bottom, right, copy.data(), colours.title_colour, colours.frame_colour,
                          colours.shadow_flag);
}

// Resetting the handle makes a second call do nothing, so the destructor can follow an explicit
// close. The corners are kept because close_window needs the same rectangle again.
void Window::close() {
    if (handle_ < 0) return;
    close_window(top_, left_, bottom_, right_, handle_);
    handle_ = -1;
}

void paint_field(const FieldSpec& field) {
    paint_attribute(field.row, field.column, colours.input_colour, field.width);
}

void put_label(int row, int column, const char* text) {
    move_cursor(row, column);
    put_text(text, colours.prompt_colour);
}

// The cursor has to be placed first, since edit_field takes its first cell from it; OpenForm::run
// relies on this for each repeated edit.
int edit_text_field(const FieldSpec& field, char* buffer) {
    move_cursor(field.row, field.column);
    return edit_field(field.width, buffer, field.flags.start_empty, field.flags.auto_exit, field.flags.upper_case,
                      field.kind, field.mask);
}

// A count of 1 always gives 1. The count must be at least 1 for the result to be a valid field
// number.
int next_field(int ending_key, int current, int count) {
    switch (ending_key) {
        case key::kTab:
        case key::kEnter:
        case key::kDown: ++current; break;
        case key::kUp:
        case key::kShiftTab: --current; break;
        default: break;
    }
    if (current > count) current = 1;
    if (current < 1) current = count;
    return current;
}

// The return value tells the caller how to read code: -1 means a scan code, 0 a character. Letters
// come back as capitals, so a typed y is returned as 'Y'.
int read_yes_no(std::uint16_t& code) {
    for (;;) {
        const int kind = read_key(code);
        if (kind == 1) {
            if (code == scan::kDown || code == scan::kUp || code == scan::kF1 || code == scan::kF10) return -1;
            continue;
        }
        const char c = pc::ascii_upper(static_cast<char>(code));
        if (c == 'Y' || c == 'N' || c == 'O') {
            code = static_cast<std::uint16_t>(c);
            return 0;
        }
        if (code == key::kEnter || code == key::kCtrlEnter || code == key::kEscape) return 0;
    }
}

// Sets move on every path. The scan codes are dealt with first and return, so that they are never
// compared with characters in the second switch.
void yes_no_move(int& move, int result, std::uint16_t code) {
    if (result == -1) {
        switch (code) {
            case scan::kDown: move = key::kDown; return;
            case scan::kUp: move = key::kUp; return;
            default:
                field_function_key(code);
                move = -1;
                return;
        }
    }
    switch (code) {
        case key::kEnter:
        case key::kCtrlEnter:
        case key::kEscape: move = code; return;
        case 'Y':
        case 'N': move = key::kEnter; return;
        default: move = 0; return;  // 'O': stay
    }
}

// Text longer than the width is cut, and shorter text gets blanks that cover what stood there:
// with width 5, "AB" becomes "AB" and three blanks, or "XX" and three blanks in a masked field.
void show_padded(const FieldSpec& field, const char* text) {
    std::string shown(static_cast<std::size_t>(field.width), ' ');
    const std::size_t n = std::min(std::strlen(text), shown.size());
    for (std::size_t i = 0; i < n; ++i) shown[i] = field.kind == kMaskedField ? 'X' : text[i];
    move_cursor(field.row, field.column);
    put_text(shown.c_str(), colours.input_colour);
}

// A stored value that matches no choice shows the first letter but is not changed: with kYesNo, a
// number of 1 shows Y and stays 1.
void show_switch(const FormField& field) {
    if (field.choices.empty()) return;
    char letter = field.choices.front().letter;
    for (const Choice& c : field.choices)
        if (field.number != nullptr && c.value == *field.number) {
            letter = c.letter;
            break;
        }
    move_cursor(field.spec.row, field.spec.column);
    print_fmt(0, colours.input_colour & 0x0F, colours.input_colour >> 4, "%c", letter);
    // Puts the cursor back on the letter, where it stands while the next key is awaited.
    move_cursor(field.spec.row, field.spec.column);
}

// Restores once only, so the destructor after an explicit close does not overwrite help values set
// in between.
void HelpScope::restore() {
    if (restored_) return;
    restored_ = true;
    help_context = context_;
    help_topic = topic_;
}

// Keeps a reference to the form, which must outlive this object. The members are built in
// declaration order, so the help values are saved and set before the window opens.
OpenForm::OpenForm(const Form& form)
    : form_(form), help_(form.help_context), window_(form.top, form.left, form.bottom, form.right, form.title) {
    put_text_at(form.keys, colours.title_colour);
    for (const FormField& f : form.fields) {
        put_text_at(f.label, colours.prompt_colour);
        if (f.marks == FieldMarks::Colons) {
            // The string starts one column before the field: for column 10 and width 3 it covers
            // columns 9 to 13, with the colons at 9 and 13.
            const std::string colons = ":" + std::string(static_cast<std::size_t>(f.spec.width), ' ') + ":";
            move_cursor(f.spec.row, f.spec.column - 1);
            put_text(colons.c_str(), colours.input_colour);
        }
    }
    put_text_at(form.note, colours.title_colour);
}

void OpenForm::show_values() const {
    for (const FormField& f : form_.fields) show_value(f);
}

// The one-line rules edit only the first field, and always as text whatever its editor says, so
// its text buffer must be set.
int OpenForm::run() const {
    if (form_.rule == FormRule::Fields) return run_fields(form_.fields);
    if (form_.fields.empty()) return key::kEscape;
    const FormField& field = form_.fields.front();
    // A copy, because start_empty changes between edits while the form stays constant; another run
    // begins with the field's own flag again.
    FieldSpec spec = field.spec;
    for (;;) {
        if (field.before) field.before();
        int key = edit_text_field(spec, field.text);
        if (field.after) key = field.after(key);
        if (closes_dialog(key)) return key;
        // The field's own flag governs only the first edit; from here the rule decides. Under
        // OneLine this keeps the typed text even in a field that starts empty.
        spec.flags.start_empty = form_.rule == FormRule::OneLineStartingEmpty;
    }
}

// Same order as the destructors: the window goes first, then the help values return. Both steps do
// nothing when repeated at the end of the scope.
void OpenForm::close() {
    window_.close();
    help_.restore();
}

// The window is still open while run works, and closes as the function returns, after the ending
// key has been taken.
int run_form(const Form& form) {
    const OpenForm open(form);
    open.show_values();
    return open.run();
}

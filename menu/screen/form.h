// Forms: the dialogs that edit texts, numbers and switches, as data. A form
// is a window that closes itself when its scope ends, and a table of field
// specs walked by one loop with one navigation rule (next_field). The field
// editor (field_editor.h) edits each text or number; the Y/N reader here
// reads the switches; F1, F9 and F10 inside them are keyboard.h's hooks.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen; colours are
// the colour slots of the current menu (menu/state/working_settings.h).
#pragma once

#include <cstdint>
#include <exception>
#include <span>

#include "menu/screen/field_editor.h"
#include "menu/screen/keys.h"

// A framed, titled window in the colour slots (open_window), closed when the
// scope ends unless close() did it earlier (a dialog that must close before
// it writes, say). A window that could not be opened (-1) closes nothing.
// The program itself never throws; only a test's scripted backend unwinds
// a run whose script is spent, and then the window stays on the screen as
// the program showed it while it waited, for the test to read.
class Window {
public:
    Window(int top, int left, int bottom, int right, const char* title);
    ~Window() {
        if (std::uncaught_exceptions() == exceptions_at_open_) close();
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    void close();

private:
    int top_, left_, bottom_, right_;
    int handle_ = -1;
    int exceptions_at_open_ = std::uncaught_exceptions();
};

// How the field editor treats a field's text.
struct EditFlags {
    bool start_empty = false;  // the field is cleared before the edit
    bool auto_exit = false;    // a character typed into the last position ends the edit
    bool upper_case = false;   // typed a-z become A-Z
};

// Where a field is and how it is edited.
struct FieldSpec {
    int row = 0;
    int column = 0;
    int width = 0;
    int kind = kFreeTextField;  // field_editor.h's editor kinds
    const char* mask = nullptr;  // the masked kinds only
    EditFlags flags{};
    int help_topic = 0;  // help_topic while the field is edited (F1)
};

// Paints the field's cells in the input colour; the characters stay.
void paint_field(const FieldSpec& field);
// Writes a label in the prompt colour.
void put_label(int row, int column, const char* text);

// One edit of a text field: the cursor to the field's start, then
// edit_field on buffer (width + 1 bytes). Returns the ending key.
int edit_text_field(const FieldSpec& field, char* buffer);

// What a one-line dialog does when an edit ends with a key that does not
// close it (an arrow, Tab): edit again with the text typed so far, or
// with the field emptied (the password prompt's rule).
enum class AfterOtherKey { KeepText, StartEmpty };
// The edit repeated until Enter, Ctrl-Enter or Esc ends it; that key.
int edit_until_closed(const FieldSpec& field, char* buffer, AfterOtherKey rule);

// The forms' navigation rule. Tab, Enter and Down go to the next field, Up
// and Shift-Tab to the previous one, wrapping at both ends; any other key
// (and 0, which is how a form starts) stays on the current field. Fields
// are numbered from 1.
int next_field(int ending_key, int current, int count);

// A Y/N field's key: 0 with code 'Y', 'N' or 'O' (either case typed), 13,
// 10 or 27; or -1 with the scan code of Down, Up, F1 or F10. Waits for it,
// ignoring every other key.
int read_yes_no(std::uint16_t& code);
// read_yes_no's answer as next_field's ending key in `move`: Down -80 and
// Up -72; F1 and F10 run their hooks and leave move at -1 (no move); Enter,
// Ctrl-Enter and Esc as they are; Y and N 13 (the next field); O 0 (stay).
void yes_no_move(int& move, int result, std::uint16_t code);

// A switch's letters and the values they stand for.
struct Choice {
    char letter;
    std::int16_t value;
};
// "Y" -1 and "N" 0: every on/off setting.
inline constexpr Choice kYesNo[] = {{'Y', -1}, {'N', 0}};

// How a field of a form is edited.
enum class FieldEditor {
    Text,     // edit_field on `text`
    Number,   // edit_number on `number`
    Switch,   // read_yes_no: a letter of `choices` sets `number` and moves on
    Letters,  // single keys: a letter of `choices` (either case) sets `number`
              // and moves on; Enter moves on, Up and Down move, Ctrl-Enter
              // and Esc end the form, F1 and F10 run their hooks; any other
              // key stays
};

struct FormField {
    FieldSpec spec;
    FieldEditor editor = FieldEditor::Text;
    char* text = nullptr;             // Text: spec.width + 1 bytes
    std::int16_t* number = nullptr;   // Number, Switch, Letters
    std::span<const Choice> choices;  // Switch, Letters
    // Runs before every edit of the field (a first-visit default, say).
    void (*before)() = nullptr;
    // Runs after every edit with its ending key and returns the key the
    // form moves by (0 stays on the field): a check that refuses an empty
    // text, say.
    int (*after)(int ending_key) = nullptr;
};

// Shows a switch's letter at its field (the first choice whose value is
// `value`, else the first choice) as the forms show their values: the input
// colour's low four bits as the foreground and its high bits as the
// background, which print_fmt packs without the blink bit.
void show_switch(const FormField& field);

// Walks the fields from the first, with next_field, until an edit ends with
// Esc or Ctrl-Enter; returns that key. help_topic follows the field edited;
// help_context is the caller's.
int run_form(std::span<const FormField> fields);

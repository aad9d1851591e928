// Forms: the dialogs that edit texts, numbers and switches, as data. A form
// is one value (Form): its window, its key line, its fields (each with its
// label, position, the way its value is shown and its help topic) and the
// rule its edits end by. Opened (OpenForm), it draws its window, labels and
// values, sets help_context for as long as it is open, and closes itself
// when its scope ends; one loop with one navigation rule (next_field) walks
// its fields. The field editor (field_editor.h) edits each text or number;
// the Y/N reader here reads the switches; F1, F9 and F10 inside them are
// keyboard.h's hooks.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen; colours are
// the colour slots of the current menu (menu/state/working_settings.h).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>

#include "menu/screen/field_editor.h"
#include "menu/screen/keyboard.h"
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

// A text that a form draws as it opens: a field's label (in the prompt
// colour) or a line on its frame (in the title colour). No text: none.
struct FormText {
    int row = 0;
    int column = 0;
    const char* text = nullptr;
};

// How a field's value is drawn when the form shows its values.
enum class ShownValue {
    Cells,      // the field's cells in the input colour; the characters stay
    Padded,     // the text blank-padded to the width (an X per character of
                // a masked field) in the input colour
    Formatted,  // `format` with the number or the text, as print_fmt packs the
                // input colour (without the blink bit); a text's cells are
                // painted first, so that the rest of the field shows
    Letter,     // a switch's letter (show_switch)
};

// What stands around a field: nothing, or a colon on each side with the
// field's cells blank between them, all in the input colour.
enum class FieldMarks { None, Colons };

struct FormField {
    FieldSpec spec;
    FieldEditor editor = FieldEditor::Text;
    char* text = nullptr;             // Text: spec.width + 1 bytes
    std::int16_t* number = nullptr;   // Number, Switch, Letters
    std::span<const Choice> choices{};  // Switch, Letters
    FormText label{};
    ShownValue shown = ShownValue::Cells;
    const char* format = nullptr;  // Formatted
    FieldMarks marks = FieldMarks::None;
    // Runs before every edit of the field (a first-visit default, say),
    // with whatever state of its dialog it was given.
    std::function<void()> before{};
    // Runs after every edit with its ending key and returns the key the
    // form moves by (0 stays on the field): a check that refuses an empty
    // text, say.
    std::function<int(int ending_key)> after{};
};

// Shows a text at its field as the forms show their texts: blank-padded to
// the width, an X per character for a masked field, in the input colour.
void show_padded(const FieldSpec& field, const char* text);

// Shows a switch's letter at its field (the first choice whose value is
// `value`, else the first choice) as the forms show their values: the input
// colour's low four bits as the foreground and its high bits as the
// background, which print_fmt packs without the blink bit.
void show_switch(const FormField& field);

// How a form's edits end.
enum class FormRule {
    // next_field walks the fields until an edit ends with Esc or Ctrl-Enter.
    Fields,
    // Its one field is edited until Enter, Ctrl-Enter or Esc; after any
    // other ending key (an arrow, Tab) again with the text typed so far...
    OneLine,
    // ...or with the field emptied (the password prompt's rule).
    OneLineStartingEmpty,
    // A one-line form leaves help_topic as it found it: the password prompt
    // opens over another field (F10 in a restricted menu) and F1 in it is
    // that field's help. A one-line form with a topic of its own sets it in
    // its field's `before`.
};

// help_context as the form found it: the form leaves it alone.
inline constexpr std::int16_t kKeepHelpContext = -1;

struct Form {
    int top = 0, left = 0, bottom = 0, right = 0;
    const char* title = "";
    FormText keys{};  // the key line, in the title colour
    FormText note{};  // another line in the title colour
    std::int16_t help_context = kKeepHelpContext;  // keyboard.h's HelpContext while the form is open
    std::span<const FormField> fields{};
    FormRule rule = FormRule::Fields;
};

// help_context set to `context` (unless it is kKeepHelpContext) for as long
// as the scope lasts; help_context and help_topic as they were when it ends.
class HelpScope {
public:
    explicit HelpScope(std::int16_t context = kKeepHelpContext) {
        if (context != kKeepHelpContext) help_context = context;
    }
    ~HelpScope() { restore(); }
    HelpScope(const HelpScope&) = delete;
    HelpScope& operator=(const HelpScope&) = delete;
    void restore();

private:
    std::int16_t context_ = help_context;
    std::int16_t topic_ = help_topic;
    bool restored_ = false;
};

// A form on the screen. Opening it sets its help_context (for as long as it
// is open), opens its window and draws its key line, its labels with their
// marks and its note; show_values draws the fields' values; run edits them
// by the form's rule and returns the key that ended it (Esc, when the form
// has no fields). The window closes, and help_context and help_topic are
// as before, when the scope ends unless close() did it earlier.
class OpenForm {
public:
    explicit OpenForm(const Form& form);
    OpenForm(const OpenForm&) = delete;
    OpenForm& operator=(const OpenForm&) = delete;
    void show_values() const;
    int run() const;
    void close();

private:
    const Form& form_;
    HelpScope help_;
    Window window_;
};

// The whole of a form that needs nothing between its steps: opened, its
// values shown, run and closed. The ending key.
int run_form(const Form& form);

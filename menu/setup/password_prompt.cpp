// password_prompt: the " Password " window and its masked field. The window
// is the video toolkit's (open_window / close_window, which give the screen
// back as it was); the field is the field editor's masked kind, which shows
// an X for every character typed, so the password never appears on the
// screen. The setup menu and its other actions live beside this file.
//
// Positions are (row, column) on the 80 x 25 screen; colours are the colour
// slots of the current menu.
#include "menu/setup/password_prompt.h"

#include <cstddef>

#include "menu/screen/field_editor.h"
#include "menu/screen/video.h"

namespace {

constexpr int kTop = 8, kLeft = 33, kBottom = 10, kRight = 48;
constexpr int kFieldRow = 9, kFieldColumn = 37;
// One P per position: any character 32-126, shown as X.
constexpr char kPasswordMask[] = "PPPPPPPP";
static_assert(sizeof kPasswordMask - 1 == kPasswordLength, "one mask letter per password character");

// Field-key values that end the prompt; any other ending key (an arrow, Tab)
// starts the field again, empty.
constexpr int kCtrlEnter = 10, kEnter = 13, kEsc = 27;

void drop_trailing_blanks(char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

// Byte for byte up to and including the terminating NUL, so a prefix of the
// password is no match. The stored text is read as at most 8 characters and
// its NUL: a damaged record without the NUL cannot be matched (the typed text
// always ends by position 8) and is never read past its 9 bytes.
bool same_password(const char* typed, const char* stored) {
    if (stored == nullptr) stored = "";
    for (int i = 0; i <= kPasswordLength; ++i) {
        if (typed[i] != stored[i]) return false;
        if (typed[i] == '\0') return true;
    }
    return false;
}

}  // namespace

int password_prompt(const char* password) {
    char title[] = " Password ";
    const int handle =
        open_window(kTop, kLeft, kBottom, kRight, title, colours.title_colour, colours.frame_colour, colours.shadow_flag);
    paint_attribute(kFieldRow, kFieldColumn, colours.input_colour, kPasswordLength);

    char typed[kPasswordLength + 1] = {};
    int key = 0;
    do {
        move_cursor(kFieldRow, kFieldColumn);
        cursor_on();
        key = edit_field(kPasswordLength, typed, true, false, true, kMaskedField, kPasswordMask);
    } while (key != kEnter && key != kCtrlEnter && key != kEsc);

    cursor_off();
    close_window(kTop, kLeft, kBottom, kRight, handle);
    drop_trailing_blanks(typed);
    return key != kEsc && same_password(typed, password) ? 0 : -1;
}

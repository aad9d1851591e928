// password_prompt: the " Password " window and its masked field, a form of
// one field (form.h): the window gives the screen back as it was, and the
// field editor's masked kind shows an X for every character typed, so the
// password never appears on the screen. Its callers (the setup menu, the
// menu loop, running a selection) hold the password it is compared with.
//
// Positions are (row, column) on the 80 x 25 screen; colours are the colour
// slots of the current menu.
#include "menu/screen/password_prompt.h"

#include <cstddef>

#include "menu/data/text_fields.h"
#include "menu/screen/form.h"
#include "menu/screen/video.h"

namespace {

// Letters are upper case as they are typed, so a password is matched
// whatever case it is typed in; every edit starts empty.
constexpr FieldSpec prompt_field() {
    FieldSpec f = password_field(9, 37);
    f.flags.start_empty = true;
    return f;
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
    char typed[kPasswordLength + 1] = {};
    const FormField field{.spec = prompt_field(), .text = typed};
    // Any other ending key (an arrow, Tab) starts the field again, empty.
    const Form form{.top = 8, .left = 33, .bottom = 10, .right = 48, .title = " Password ", .fields = {&field, 1},
                    .rule = FormRule::OneLineStartingEmpty};
    OpenForm open(form);
    open.show_values();
    cursor_on();
    const int key = open.run();
    cursor_off();
    open.close();
    trim_right(typed);
    return key != key::kEscape && same_password(typed, password) ? 0 : -1;
}

// The field editor: every text the user types is entered through this one
// single-line editor, free text or against a mask, and numbers through a
// numeric field built on it. It edits the caller's buffer in place and
// returns the key that ended the edit, as a field-key value (keyboard.h).
//
// Units and coordinates: positions in the field are 0-based character
// positions, one screen cell each. The field's cells start at the cursor the
// caller set and follow one another in video memory, so a field that reaches
// past the right edge runs on into the next row, as text does on a PC. The
// caller paints the attributes and shows the cursor; the editor writes only
// character bytes. Keys come from field_key (keyboard.cpp), cells and the
// cursor go through the video toolkit (video.h).
#pragma once

#include <cstdint>

// Longest field: the working copy holds at most 79 characters.
inline constexpr int kMaxFieldLength = 79;

// Editor kinds.
inline constexpr int kFreeTextField = 0;  // no mask: any character 32-126 anywhere
inline constexpr int kMaskedField = 1;    // the mask decides; Backspace inside the text, Del and Ins ignored
inline constexpr int kNumericField = 2;   // masked, plus the number rules; Backspace, Del and Ins work

// What the editor holds during one call. Rules, kept after every key:
// 0 <= pos <= n <= len <= kMaxFieldLength; text[n] and everything after it
// is NUL. pos == len only when n == len too (the end state), and the screen
// cursor then stays on the last cell. mask is non-null only in the masked
// kinds, and then holds at least len characters.
struct FieldEdit {
    int len = 0;                    // field width after the clamp and the mask
    int kind = kFreeTextField;
    const char* mask = nullptr;
    bool auto_exit = false;
    bool upper_case = false;
    long first_cell = 0;            // page index of the first cell (row x columns + column); -1: the caller's
                                    // cursor was off the screen, and no cell is drawn
    int pos = 0;                    // logical cursor, 0 ... len
    int n = 0;                      // text length, 0 ... len
    bool modified = false;          // typed characters (not literals), Backspace, Del, Ins, Ctrl-End
    char text[kMaxFieldLength + 1] = {};  // the working copy
};

// Called with the editor's state once the field is drawn and after every key
// it handled, the screen cursor already placed. Null (the default) in the
// program; tests set it to watch the rules above hold.
using FieldEditObserver = void (*)(const FieldEdit&);
extern FieldEditObserver field_edit_observer;

// Edits buffer (len + 1 bytes) in place at the cursor. start_empty clears it
// first; auto_exit ends the edit when a typed character fills the last
// position (returning that character); upper_case turns typed a-z into A-Z;
// kind is one of the three above; mask is used by the masked kinds only.
int edit_field(int len, char* buffer, bool start_empty, bool auto_exit, bool upper_case, int kind,
               const char* mask);

// Characters that no key types into a field while this lives: typed (or
// pasted) they are refused with the error beep, as a character the field
// cannot use is. The parameter prompts of a menu with a master password
// refuse | < and >, which would reach the command processor as a pipe or a
// redirection. Scopes nest; null refuses nothing.
class RefusedCharacters {
public:
    explicit RefusedCharacters(const char* characters);
    ~RefusedCharacters();
    RefusedCharacters(const RefusedCharacters&) = delete;
    RefusedCharacters& operator=(const RefusedCharacters&) = delete;

private:
    const char* before_;
};

// Edits a signed 16-bit number in a numeric field of width cells at the
// cursor. Returns the ending key, or -1 (value untouched) when the work
// buffers cannot be had.
int edit_number(int width, std::int16_t& value, bool start_empty, bool auto_exit);

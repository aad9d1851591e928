// The one password prompt of the system: a small " Password " window in the
// middle of the screen with a masked eight-character field. It guards the
// setup menu, leaving for DOS, password-protected sub-menus, information
// selections and the running of protected selections, so it belongs to the
// toolkit that all of those share. The window comes from the video toolkit
// (video.h), the typing from the form and field editor (form.h); which
// password is asked and what a failure means is the caller's business.
//
// Positions are (row, column) on the 80 x 25 screen: the window spans rows 8
// to 10 and columns 33 to 48, the field starts at (9, 37).
#pragma once

#include "menu/screen/form.h"

// The longest password a menu file holds (MenuFileHeader::master_password and
// MenuRecord::password are 9 bytes with their NUL).
inline constexpr int kPasswordLength = 8;

// The mask of every password field: one P per position (any character
// 32-126, shown as X).
inline constexpr char kPasswordMask[] = "PPPPPPPP";
static_assert(sizeof kPasswordMask - 1 == kPasswordLength, "one mask letter per password character");

// A password field at (row, column): eight masked characters, letters made
// upper case as they are typed, since the prompt compares them so.
constexpr FieldSpec password_field(int row, int column) {
    return {.row = row, .column = column, .width = kPasswordLength, .kind = kMaskedField, .mask = kPasswordMask,
            .flags = {.upper_case = true}};
}

// Asks for the stored password. 0 when the user typed it (letters become
// upper case as they are typed, trailing blanks do not count) and confirmed
// with Enter or Ctrl-Enter; -1 when the text differs or the user pressed Esc.
// Nothing is logged here.
int password_prompt(const char* password);

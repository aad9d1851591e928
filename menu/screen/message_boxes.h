// Message boxes and prompts: the four small modal boxes that carry every
// error message, yes/no question and press-any-key pause of the system. Each
// opens a window (text_windows.cpp) centred on its text or at its fixed
// place, waits through get_answer_key (keyboard.cpp: any key, or a mouse
// button as 'Y'/'N'), closes the window and returns. No state of their own.
//
// Positions are (row, column) on the 80 x 25 screen. Colours are the colour
// slots: title_colour, frame_colour, shadow_flag for the window, text_colour
// inside it, prompt_colour for the box text.
#pragma once

// 0 after a key; -1 when the title is longer than the text (nothing shown).
int message_box(const char* title, const char* text);
// 'Y' or 'N'; -1 when the title is longer than the question (nothing shown).
int ask_yes_no(const char* title, const char* question);
// 'Y' or 'N' for deleting the selection with this description (at most its
// first 40 characters are shown); a null description names no selection and
// is answered 'N' without asking.
int confirm_delete(const char* description);
// The code of the key that ended the wait: the character, the scan code of an
// extended key, or 'Y'/'N' for a mouse button. With show_box the type-ahead
// is discarded first and a "Press any key" box stands over the wait.
int wait_key_box(bool show_box);

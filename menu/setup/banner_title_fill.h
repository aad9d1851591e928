// The three one-line dialogs of the setup menu: the banner line shared by
// every menu (the billboard in the header), the current menu's title and
// its fill string. Each edits a copy of its text in a small window and, on
// Enter, stores it as typed and writes it to DORMEK.DAT at once; Esc changes
// and writes nothing. A failing write ends the menu program with 255.
#pragma once

void edit_billboard();
void change_title();
void edit_fill_string();

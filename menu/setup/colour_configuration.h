// The colour configuration: the setup action "Color configuration", a
// full-screen editor of the current menu's colour slots (`colours` in
// menu/state/working_settings.h), the background character and fill
// string, the frame style of every window and the screen border colour.
// Changes are live in memory and on a sample window; leaving asks whether to
// save them into the current menu's record and the header, or puts them back
// as they were.
//
// What the editor remembers between visits for the whole run is here; the
// screen and its loops are colour_configuration.cpp's.
#pragma once

// Kept from one visit of the editor to the next until the program ends.
// colour_item is the item the editor opens on: the one chosen or moved to
// last, 0-8 in the order of the labels. colour_changed is set whenever an
// item is chosen and whenever F7-F10 steps the frame style or the border;
// nothing clears it, so once set every later visit asks whether to save,
// even one that changed nothing.
struct ColourEditorState {
    int colour_item = 0;
    bool colour_changed = false;
};
extern ColourEditorState colour_editor;

// Back to the state before the first visit. For tests, through
// reset_menu_program.
void reset_colour_editor();

// The editor on the current menu, then the whole menu screen repainted.
void colour_configuration();

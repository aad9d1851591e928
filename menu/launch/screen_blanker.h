// The clock of the key-waiting screens and the screen blanker: show_clock
// draws the time of day from the BIOS tick count; blank_screen runs the
// user's dkvblank.bat or shows a small moving box until a key.
//
// Positions are (row, column) on the 80 x 25 screen; colours are packed
// attribute bytes. The screens that wait for keys (the menu loop, the setup
// list) own their loops and call key_wait_idle between polls.
#pragma once

#include <cstdint>
#include <string>

#include "menu/screen/list_view.h"

// Shared by every caller: the second last drawn, and the redraw flag that a
// screen sets (-1) when it has just drawn itself.
struct ClockState {
    std::int16_t last_second = -1;
    std::int16_t redraw = 0;
};
extern ClockState clock_state;

// Back to the state at start-up (the generator's seed included). For tests.
void reset_clock_state();

// Returns -1 when a new second was drawn (or would have been, with form 1),
// 0 when the second has not changed and the redraw flag is clear.
// Form 0 draws " hh:mm:ssam " with the hour blank-padded, form 1 nothing,
// any other "  hh:mm:ss  "; both forms are 12 characters, from (row, column).
int show_clock(int row, int column, int colour, int form);
// Returns when a key or a mouse button was pressed; the screen and the
// cursor are as before, the type-ahead gone. The caller sets the border.
void blank_screen();
// The dkvblank.bat that blanking is meant for: its full DOS path, from the
// current directory and then PATH; empty when there is none.
std::string find_blanker_batch();

// One pass of a key-waiting screen's loop on which get_key reported nothing:
// the clock at (row, column) in title_colour, then the blanker once
// idle_seconds has passed 60 x blank_minutes. The caller sets idle_seconds
// to 0 whenever a key or mouse event arrives.
void key_wait_idle(int& idle_seconds, int row, int column);

// The idle work of the lists shown over the menu screen (the selection list
// and the setup list): the clock drawn anew once the list is drawn, then
// key_wait_idle at the menu screen's clock position. With
// `wake_each_second` the list also wakes once a second when no clock is
// shown and no blanking counts (its caller looks at something each second).
ListIdle menu_screen_list_idle(bool wake_each_second = false);

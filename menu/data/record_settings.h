// The working settings and the colour slots (menu/state/working_settings.h)
// to and from the menu file's records in memory: start-up's load from the
// header and the current menu, and the ten colour bytes of a record as slot
// values and back. The values themselves live on the floor below; which
// record is current, and reading it, are menu_file.h's.
#pragma once

#include "menu/data/menu_file_format.h"
#include "menu/state/working_settings.h"

// Start-up's load: the mouse sensitivity (zero-extended), blank minutes, log
// switch, clock mode, extended log (the whole word), time on banner and frame
// style (sign-extended: 0xFF becomes -1) from menu_header, the ten colour
// slots from current_menu, and the clock position that follows from time on
// banner.
void load_working_settings();
// The same without the colour slots: the settings the header alone holds,
// for a header read again while a menu is shown.
void load_header_settings();

// Record bytes 22-31 as colour slot values, and the slots' low bytes back
// into them, each byte by its name. The record keeps its ten colour bytes
// as named fields of its own rather than one nested struct: the converter
// and the dormek tool name them one by one.
ColourSlots record_colours(const MenuRecord& record);
void set_record_colours(MenuRecord& record, const ColourSlots& slots);

// Copies record bytes 22-31 into the ten colour slots; true when any slot
// now holds another value than before.
bool load_colour_slots(const MenuRecord& record);
// The other way: the ten colour slots (their low bytes) into record bytes
// 22-31.
void store_colour_slots(MenuRecord& record);

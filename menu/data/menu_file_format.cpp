// The menu program's in-memory copies of the header and the current menu.
#include "menu/data/menu_file_format.h"

MenuFileHeader menu_header{};
MenuRecord current_menu{};

// The warnings of dormek check about a restricted menu: a file whose header
// has a master password is a menu its users may only run what it offers, so
// a selection that hands them a shell (a shell itself, an interpreter, an
// editor or pager with a shell command, the command processor, or one of
// those named on the command line of a program that runs other programs)
// is a way out the administrator should know of. They are warnings, not
// problems: the menu program runs such a selection as it is, and a menu
// may mean to offer one. A file without a master password is open on
// purpose and gets none. The problems of a menu file are menu_checks.h's
// and menu_binary.h's.
#pragma once

#include "dormek/menu_document.h"

// Warns, in `problems`, of every Direct and Batch selection of `document`
// that hands out a shell, and of an F9 editor (the header's editor_name)
// that does, when the header has a master password.
void warn_of_ways_out(const MenuDocument& document, Problems& problems);

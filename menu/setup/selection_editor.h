// The selection editor: adding a selection to the current menu and editing
// one, in the nine-field form "MENU ADD/EDIT", or, for a sub-menu link or an
// information selection, in a small form of description and password. It
// also keeps the one deleted selection that can be inserted on another menu
// (selection_buffer, filled by the structure operations) and the command F9
// runs in the full form (editor_command).
#pragma once

#include "menu/data/selection.h"

struct SelectionEditorState {
    // The deleted selection held for inserting; empty when its description
    // is.
    Selection selection_buffer{};
    // The configured editor, a blank and the selection's file with its path;
    // rebuilt only while an editor is configured.
    char editor_command[130] = {};
};
extern SelectionEditorState selection_editor;
// Empty buffer and command, as at start-up. Part of reset_menu_program.
void reset_selection_editor();

void add_selection();
void edit_selection();
void build_editor_command(const char* file_name, const char* program_path);
void clear_selection_buffer();

// F9 in the full form: the editor command under a saved screen.
void edit_batch_file_hook();

// The DOS shell and the editor command: a secondary command processor
// started from the setup menu or with F10 in a field, and the selection
// editor's command run with F9 (keyboard.cpp's field_key hooks), each under
// the screen saved into start-up's screen save buffer
// (menu/state/startup_globals.h) and restored exactly afterwards, cursor
// included. Finding and starting the command processor is the PC layer's
// (pc/dos_exec.h), the environment too (pc/dos_environment.h); the boxes are
// message_boxes.cpp's. Positions are (row, column) on the 80 x 25 screen.
#include "menu/launch/dos_shell.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/state/activity_log.h"
#include "menu/state/startup_globals.h"
#include "menu/state/working_settings.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"

namespace {

// The one saved position; a second save_cursor overwrites it.
struct SavedCursor {
    int row = 0;
    int column = 0;
};
SavedCursor g_saved_cursor;

// The secondary shell's prompt: "Type EXIT to return to DORMEK", a new
// line, the current path and ">".
constexpr const char* kShellPrompt = "Type EXIT to return to DORMEK$_$P$G";
constexpr const char* kShellCommand = "COMMAND.COM";

// The program of a command line, at most 40 characters of it: what a box
// can name.
std::string first_word(const char* command) {
    std::string word;
    for (const char* c = command; *c != '\0' && *c != ' ' && word.size() < 40; ++c) word += *c;
    return word;
}

}  // namespace

void save_cursor() { get_cursor(g_saved_cursor.row, g_saved_cursor.column); }

void restore_cursor() { move_cursor(g_saved_cursor.row, g_saved_cursor.column); }

void reset_dos_shell() { g_saved_cursor = SavedCursor{}; }

void dos_shell() {
    save_cursor();
    // The host environment has no fixed size, so this fails only for a name
    // it cannot hold; the box is kept for that case all the same.
    if (pc::dos_setenv("PROMPT", kShellPrompt) != 0) {
        error_beep();
        message_box(" Error ", "Out of Environment Space");
    }
    if (extended_logging()) write_log("Dropped To DOS Level");

    // Before start-up there is no screen save buffer (a test, or a caller
    // too early); a buffer of our own then keeps the screen all the same.
    std::uint8_t fallback[kScreenSaveBytes];
    std::uint8_t* saved = screen_save_buffer != nullptr ? screen_save_buffer : fallback;
    save_cells(kScreenCells, 0, saved);
    reset_screen();
    move_cursor(0, 0);

    if (pc::run_command_processor(kShellCommand) != 0) {
        error_beep();
        message_box(" Error ", "Error Loading COMMAND.COM");
    } else {
        wait_key_box(true);
    }

    restore_cells(kScreenCells, 0, saved);
    restore_cursor();
}

void edit_batch_file(const char* editor_command) {
    if (editor_command == nullptr || editor_command[0] == '\0') return;
    save_cursor();
    std::uint8_t fallback[kScreenSaveBytes];
    std::uint8_t* saved = screen_save_buffer != nullptr ? screen_save_buffer : fallback;
    save_cells(kScreenCells, 0, saved);
    reset_screen();
    move_cursor(0, 0);
    // What the command processor said of an editor it could not start, or
    // that failed, is gone once the form comes back over it, and F9 would
    // seem to do nothing: it is said again here, and waits for a key,
    // before the form comes back.
    const int status = pc::run_command_processor(editor_command);
    if (status != 0) {
        const std::string editor = first_word(editor_command);
        char text[96];
        if (status == pc::kCommandNotFound)
            std::snprintf(text, sizeof text, "Bad command or file name: %s", editor.c_str());
        else if (pc::command_not_started(status))
            std::snprintf(text, sizeof text, "The editor %s could not be started.", editor.c_str());
        else
            std::snprintf(text, sizeof text, "The editor %s ended with status %d.", editor.c_str(), status);
        error_beep();
        message_box(" Error ", text);
    }
    restore_cells(kScreenCells, 0, saved);
    // The fill string is not written at the cursor the editor left: it
    // would be a stray pattern in the middle of the form.
    restore_cursor();
}

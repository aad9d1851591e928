// Keyboard, mouse and speaker: the BIOS keyboard and an optional mouse as one
// stream of key events, the field editor's key reader, and the beeps.
//
// A key event is a kind and a 16-bit code: kind -1 no key (code unchanged),
// 0 a character (the BIOS character byte, never 3), 1 an extended key (its
// BIOS scan code; 3 for Ctrl-C and for a key whose bytes are both 0). The
// field editor takes one signed value per key instead: a character as its
// code, an extended key as its scan code negated, 0 for a refused key.
#pragma once

#include <cstdint>

#include "menu/screen/keys.h"

// Mouse state. mouse_enabled is set once at start-up by detect_mouse; the
// sensitivity that the direction counters are measured against is a working
// setting (settings.mouse_sensitivity, menu/state/working_settings.h). The
// four direction counters only ever restart at 0 when their direction fires.
struct MouseState {
    bool mouse_enabled = false;
    std::uint16_t up = 0, down = 0, left = 0, right = 0;
};
extern MouseState mouse;

// What F1, F9 and F10 do in field_key (help_context). Set by the form that
// edits fields for as long as it is open (form.h), and by the menu's list
// while it waits.
enum HelpContext : std::int16_t {
    kNoFieldKeys = 0,         // F1, F9 and F10 do nothing
    kHelpAndShell = 1,        // F1 help and F10 the DOS shell
    kHelpEditorAndShell = 2,  // and F9 the batch-file edit (the selection form)
    kMainMenuList = 4,        // the menu's list: the right mouse button gives nothing
};
extern std::int16_t help_context;
extern std::int16_t help_topic;

// What F1, F9 and F10 run inside a field. The toolkit knows nothing of
// help texts' owners, batch files or the DOS shell: the menu program
// installs these at start-up (menu/runtime/program_state.h); a null hook
// does nothing.
struct FieldKeyHooks {
    void (*help)(int topic) = nullptr;   // F1, with help_topic
    void (*edit_batch_file)() = nullptr;  // F9
    void (*dos_shell)() = nullptr;        // F10
};
extern FieldKeyHooks field_key_hooks;

// F1, F9 or F10 (a scan code) as field_key acts on it, by help_context;
// any other code does nothing. The forms' own key readers call it too.
void field_function_key(std::uint16_t scan_code);

// Mouse event codes of read_mouse.
enum MouseEvent : int {
    kMouseUp = 1,
    kMouseDown = 2,
    kMouseRightButton = 3,
    kMouseLeftButton = 4,
    kMouseNothing = 5,
    kMouseBothButtons = 6,
    kMouseRight = 7,
    kMouseLeft = 8,
};

// Back to the state before start-up: the mouse, the help context and
// topic, the field hooks and the field editor's observer. For tests.
void reset_input_state();

int key_waiting();
int read_key(std::uint16_t& code);
int poll_key(std::uint16_t& code);
void flush_keys();
int get_key(std::uint16_t& code);
int get_answer_key(std::uint16_t& code);
bool detect_mouse();
int read_mouse();
int field_key();
void idle_hook();
// Said on each pass of a loop that polls for a key and has nothing else to
// do meanwhile: its next poll may sleep until a key or the mouse comes
// (pc::keyboard_idle_until), where it would otherwise wake at every tick.
void idle_until_input();
void sound_tone(int frequency, int ticks);
void speaker_set(std::uint16_t divisor);
void error_beep();
void key_beep();
